#pragma once

#include "engine/fx/DelayLine.h"

#include <array>
#include <cstdint>

namespace Kestova::dsp {

// The plate reverb's early-reflection stage: two lines (left, right), each read at eight taps.
// Line 0 is fed 0.5 left + 0.3 right, line 1 0.5 right + 0.3 left. Tap delays are the table's
// delays at 29761 Hz scaled by the early size and by fs / 29761. Audio thread only; Resize is
// the one call that allocates.
class EarlyReflections
{
public:
    static constexpr std::uint32_t kTaps = 8;
    using Taps = std::array<std::array<std::int32_t, kTaps>, 2>;
    using Gains = std::array<std::array<float, kTaps>, 2>;

    // Lines of 5 x (truncate(base x scale) + 2) samples, base 2649 and 2053; contents cleared.
    void Resize(float scale);
    // Zeroes both lines and their write positions.
    void Clear();
    // delay = truncate(table delay x size x scale), and 1 where that gives 0.
    void SetSize(float size, float scale);
    // Inverted: each line's gains in reverse order; the delays stay.
    void SetInverted(bool inverted);

    // For each frame: the taps are read first (delay 1 is the previous frame), then the frame
    // is written.
    void Process(const float* left, const float* right, float* earlyLeft, float* earlyRight, std::uint32_t n);

    // Rest tracking of both lines (see DelayLine): NoteWrites after each block, Silence to
    // clear an inaudible tail.
    void NoteWrites(std::uint32_t n)
    {
        for (DelayLine& line : mLines)
            line.NoteWrites(n);
    }
    bool IsInaudible() const { return mLines[0].IsInaudible() && mLines[1].IsInaudible(); }
    void Silence()
    {
        for (DelayLine& line : mLines)
            line.Silence();
    }

    const Taps& GetTapDelays() const { return mDelays; }
    const Gains& GetTapGains() const { return mGains; }
    template <typename F>
    void ForEachLine(F&& f)
    {
        for (DelayLine& line : mLines)
            f(line);
    }

private:
    std::array<DelayLine, 2> mLines;
    Taps mDelays{};
    Gains mGains{};
};

} // namespace Kestova::dsp
