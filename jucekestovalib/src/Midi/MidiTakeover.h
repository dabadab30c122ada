#pragma once

// Takeover of incoming controller values: whether a controller that moves changes its parameter
// yet, so that a parameter changed elsewhere (preset, mouse, automation) does not jump.

#include "jucekestovalib/src/Midi/MidiAssignmentConfig.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Kestova::JuceKestovaLib {

enum MidiTakeoverMode : std::int32_t
{
    kTakeoverNone = 0,
    kTakeoverHook = 1,
    kTakeoverScale = 2,
    kTakeoverLegacyRelative = 3,
    kTakeoverKnob = 4,
    kTakeoverGlobal = 5,
};

struct MidiTakeoverRecord
{
    float lastControllerValue = -1.0f; // -1 = none
    float lastParamValue = -1.0f;      // -1 = none
    std::int32_t hooked = 0;

    void Reset() { *this = MidiTakeoverRecord{}; }
};

// Mode 3: an encoder's relative step (w × 128 as a 7-bit two's-complement count) as a value
// centred on 64/127.
float LegacyRelativeValue(float incoming) noexcept;

// Modes 0, 1, 2 and 4 on one record (mode 5 already replaced by the global mode). Answers true
// with `paramValue` set to the value to apply; false leaves `paramValue` as it was.
bool ApplyTakeover(MidiTakeoverRecord& record, std::int32_t mode, float incoming, float& paramValue) noexcept;

// The takeover records of one thread, one per controller key. Only the owner thread reads or
// changes a record; a reset asked from any thread is a flag the owner applies before it next
// uses the record, so neither thread waits or races on the records themselves.
class MidiTakeoverBank
{
public:
    static constexpr std::int32_t kSize = MidiAssignmentConfig::kNbAssignableControllers;

    // Any thread.
    void RequestReset(std::int32_t key) noexcept;
    void RequestResetAll() noexcept;

    // Owner thread only; `key` in 0..kSize-1.
    MidiTakeoverRecord& Acquire(std::int32_t key) noexcept;

private:
    std::array<MidiTakeoverRecord, kSize> mRecords{};
    std::array<std::uint32_t, kSize> mSeenResetAll{};                // owner only
    std::array<std::atomic<std::uint8_t>, kSize> mResetRequested{}; // set anywhere, cleared by the owner
    std::atomic<std::uint32_t> mResetAllCount{0};
};

} // namespace Kestova::JuceKestovaLib
