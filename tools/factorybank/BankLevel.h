#pragma once

// How the factory bank is level-matched: the standard phrase every preset plays, the playing
// level measured from it and the window it must land in. The bank generator and the tests of
// the shipped bank share this header, so both measure the same way.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <string>
#include <vector>

namespace Zeph::FactoryBank {

// The phrase: a C major chord (C3 G3 C4 E4) held for two seconds at 120 beats per minute.
inline constexpr int kPhraseNotes[] = {48, 55, 60, 64};
inline constexpr double kPhraseHeld = 2.0;
inline constexpr double kPhraseRender = 2.5;
inline constexpr int kPhraseVelocity = 100;
inline constexpr int kPeakVelocity = 127; // the peak is checked on the same chord struck hard
inline constexpr double kTempo = 120.0;
inline constexpr int kRate = 48000;
inline constexpr int kBlock = 512;

// The bank's playing level (gated loudness below) and how far a preset may lie from it.
inline constexpr double kTargetDb = -20.0;
inline constexpr double kWindowDb = 1.5;
// Peaks of the hard-struck chord stay below this.
inline constexpr double kPeakCeilingDb = -1.0;

// The host's note options for the phrase at `velocity`.
inline std::string PhraseNotes(int velocity)
{
    std::string notes;
    for (const int note : kPhraseNotes)
        notes += " --note " + std::to_string(note) + ":" + std::to_string(velocity) + ":0:" +
                 std::to_string(kPhraseHeld);
    return notes;
}

// The whole check, as the bank's tests play it: the phrase at kPhraseVelocity; after the release
// and the preset's tail an A4 held 0.8 s; after another tail the chord struck at kPeakVelocity,
// `strikes` times (each after a tail: the voices it takes, and with them their detune and
// spread, differ from strike to strike). Answers the host's note options; `a4Start`,
// `hardStart` (the first strike) and `seconds` (the length to render) are set.
inline std::string CheckSequence(double tail, int strikes, double& a4Start, double& hardStart, double& seconds)
{
    a4Start = kPhraseHeld + tail;
    hardStart = a4Start + 0.8 + tail;
    std::string notes = PhraseNotes(kPhraseVelocity);
    char text[64];
    std::snprintf(text, sizeof(text), " --note 69:%d:%.3f:%.3f", kPhraseVelocity, a4Start, a4Start + 0.8);
    notes += text;
    double start = hardStart;
    for (int strike = 0; strike < strikes; ++strike) {
        for (const int note : kPhraseNotes) {
            std::snprintf(text, sizeof(text), " --note %d:%d:%.3f:%.3f", note, kPeakVelocity, start, start + kPhraseHeld);
            notes += text;
        }
        seconds = start + kPhraseRender;
        start += kPhraseHeld + tail;
    }
    return notes;
}

// Gated loudness in dBFS of a stereo take over [0, kPhraseHeld + 0.5 s): the mean square of both
// channels in 100 ms blocks, leaving out blocks below -70 dBFS and then those more than 20 dB
// under the mean of the rest (the silence before a slow attack and after a release would
// otherwise count). -200 for silence.
inline double GatedLoudnessDb(const std::vector<float>& left, const std::vector<float>& right, int rate)
{
    const auto block = static_cast<std::size_t>(rate / 10);
    const std::size_t end = std::min(left.size(), static_cast<std::size_t>((kPhraseHeld + 0.5) * rate));
    std::vector<double> powers;
    for (std::size_t start = 0; block > 0 && start + block <= end; start += block) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + block; ++i)
            sum += 0.5 * (static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i]);
        powers.push_back(sum / static_cast<double>(block));
    }
    auto gatedMean = [&](double floor) {
        double sum = 0.0;
        std::size_t count = 0;
        for (const double p : powers)
            if (p > floor) {
                sum += p;
                ++count;
            }
        return count == 0 ? 0.0 : sum / static_cast<double>(count);
    };
    const double absolute = gatedMean(1e-7);
    if (absolute <= 0.0)
        return -200.0;
    const double relative = gatedMean(absolute * 0.01);
    return relative > 0.0 ? 10.0 * std::log10(relative) : -200.0;
}

} // namespace Zeph::FactoryBank
