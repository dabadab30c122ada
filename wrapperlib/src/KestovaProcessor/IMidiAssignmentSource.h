#pragma once

// What a slot's per-block work asks of MIDI learn: which parameter a MIDI-controller helper
// drives, in what range and mode, and the take-over step of an incoming value. The controller
// answers it from its MIDI-learn manager.
//
// Threads: audio thread; neither call locks or allocates.

#include <cstdint>

namespace Kestova::WrapperLib {

class IMidiAssignmentSource
{
public:
    // The take-over records the audio thread owns.
    static constexpr std::int32_t kAudioThreadBank = 1;
    // The relative (encoder) mode.
    static constexpr std::int32_t kRelativeMode = 3;

    virtual ~IMidiAssignmentSource() = default;

    // Controller 0..129 on channel 0..15; none assigned: target -1, range 0..1, no increment,
    // mode 0. `useDefault`: look in the default configuration when the current one has none.
    virtual void GetAssignmentInfo(std::int32_t controller, std::int32_t channel, std::int32_t& target, float& min,
                                   float& max, bool& increment, std::int32_t& mode, bool useDefault) const noexcept = 0;
    // Whether the incoming (range-scaled) value is applied, and as what: `current` holds the
    // parameter's value and receives the value to set.
    virtual bool ConvertMidiValue(std::int32_t bank, std::int32_t controller, std::int32_t channel, std::int32_t mode,
                                  float incoming, float& current) noexcept = 0;
};

} // namespace Kestova::WrapperLib
