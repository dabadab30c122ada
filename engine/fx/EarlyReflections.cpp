/*
 * Turns a stereo block into two channels of early echoes: each output is the weighted sum of eight
 * reads from its own delay line, and each line is fed a blend of both inputs. Line lengths and tap
 * delays both derive from the scale, so a new scale has to go to Resize and SetSize alike.
 * Clearing empties the lines but keeps delays and gains.
 */
#include "engine/fx/EarlyReflections.h"

#include "engine/fx/ReverbElements.h"

#include <algorithm>
#include <cstdint>

namespace Kestova::dsp {

namespace {

// Delays in samples at 29761 Hz, per line, and the gains both lines share.
constexpr std::array<std::array<float, EarlyReflections::kTaps>, 2> kTableDelays{
    {{0.0f, 592.0f, 652.0f, 1054.0f, 1158.0f, 1232.0f, 2059.0f, 2649.0f},
     {0.0f, 295.0f, 327.0f, 542.0f, 562.0f, 634.0f, 1283.0f, 2053.0f}}};
constexpr std::array<float, EarlyReflections::kTaps> kTableGains{1.0f, 0.6f, 0.5f, 0.4f, 0.3f, 0.3f, 0.1f, 0.1f};
// The longest delay of each table row. Resize sizes the lines from these, so they must follow any
// change to the table.
constexpr std::array<float, 2> kLineBases{2649.0f, 2053.0f};

} // namespace

void EarlyReflections::Resize(float scale)
{
    for (std::uint32_t j = 0; j < 2; ++j)
        mLines[j].Resize(5 * (static_cast<std::int32_t>(kLineBases[j] * scale) + 2));
}

void EarlyReflections::Clear()
{
    for (DelayLine& line : mLines)
        line.Clear();
}

void EarlyReflections::SetSize(float size, float scale)
{
    for (std::uint32_t j = 0; j < 2; ++j)
        for (std::uint32_t k = 0; k < kTaps; ++k) {
            // Truncates to whole samples. A delay of 0 becomes 1, the newest sample, because y(0)
            // is the oldest in the ring.
            const auto delay = static_cast<std::int32_t>(kTableDelays[j][k] * size * scale);
            mDelays[j][k] = delay == 0 ? 1 : delay;
        }
}

void EarlyReflections::SetInverted(bool inverted)
{
    // Only the gains reverse: inverted, the longest tap gets 1.0 and the shortest 0.1.
    for (std::uint32_t j = 0; j < 2; ++j)
        for (std::uint32_t k = 0; k < kTaps; ++k)
            mGains[j][k] = kTableGains[inverted ? kTaps - 1 - k : k];
}

void EarlyReflections::Process(const float* left, const float* right, float* earlyLeft, float* earlyRight,
                               std::uint32_t n)
{
    float* outputs[2] = {earlyLeft, earlyRight};
    // With delay + n inside the ring, the block's writes spare even the sample frame 0 needs. An
    // empty line fails this test.
    bool readableAfter = true;
    for (std::uint32_t j = 0; j < 2; ++j)
        for (const std::int32_t delay : mDelays[j])
            readableAfter = readableAfter && delay >= 1 &&
                            static_cast<std::int64_t>(delay) + n <= static_cast<std::int64_t>(mLines[j].GetLength());
    if (readableAfter) {
        // Frame i read y(delay) before its write, which is y(delay + n - i) after the block: the
        // writes go first and each tap is read in one pass, summed in tap order as a frame does.
        for (std::uint32_t i = 0; i < n; ++i) {
            mLines[0].Write(reverb::FlushTiny(0.5f * left[i] + 0.3f * right[i]));
            mLines[1].Write(reverb::FlushTiny(0.5f * right[i] + 0.3f * left[i]));
        }
        for (std::uint32_t j = 0; j < 2; ++j) {
            float* out = outputs[j];
            std::fill(out, out + n, 0.0f);
            const float* data = mLines[j].GetData();
            const auto length = static_cast<std::int32_t>(mLines[j].GetLength());
            for (std::uint32_t k = 0; k < kTaps; ++k) {
                // Where frame 0 reads. The test above keeps it at -length or higher, so one
                // addition wraps it.
                std::int32_t start = mLines[j].GetWritePosition() - mDelays[j][k] - static_cast<std::int32_t>(n);
                if (start < 0)
                    start += length;
                const float gain = mGains[j][k];
                // Splits the read at the ring's end: length 100, start 95 and n 8 give 5 samples
                // from index 95, then 3 from index 0.
                const auto first = std::min(n, static_cast<std::uint32_t>(length - start));
                const float* head = data + start;
                for (std::uint32_t i = 0; i < first; ++i)
                    out[i] += head[i] * gain;
                const float* wrapped = data + start - length;
                for (std::uint32_t i = first; i < n; ++i)
                    out[i] += wrapped[i] * gain;
            }
        }
        return;
    }
    // Blocks too long for the ring go frame by frame, reading before writing. Outputs must not
    // share the input buffers here, since each frame stores its outputs before reading its inputs.
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < 2; ++j) {
            float sum = 0.0f;
            for (std::uint32_t k = 0; k < kTaps; ++k)
                sum += mLines[j].At(mDelays[j][k]) * mGains[j][k];
            outputs[j][i] = sum;
        }
        mLines[0].Write(reverb::FlushTiny(0.5f * left[i] + 0.3f * right[i]));
        mLines[1].Write(reverb::FlushTiny(0.5f * right[i] + 0.3f * left[i]));
    }
}

} // namespace Kestova::dsp
