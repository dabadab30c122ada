#pragma once

#include <array>
#include <cstdint>

namespace Kestova::dsp {

// A musical scale for the arpeggiator's pitch lane: which scale pitch every pitch class
// quantises to, the scale's pitch classes and how likely a random pitch lands on each of them
// (cumulative weights). Pitches are in semitones above the root. Empty (no notes) until the
// first Build. Plain data, audio thread.
class ArpScale
{
public:
    static constexpr std::int32_t kNoteCount = 12;
    static constexpr std::int32_t kUserScale = 14; // the "PitchScale" value of the user mask
    static constexpr std::int32_t kScaleCount = 15;

    // The pitch-class mask of "PitchScale" value `scale` (0..13); the user mask for 14.
    static std::uint32_t MaskOf(std::int32_t scale, std::uint32_t userMask);

    // Map and note list from a 12-bit mask (bit k = pitch class k, the root always counts);
    // a mask outside 1..4095 is the root alone. Weights become uniform until chosen.
    void Build(std::uint32_t mask);
    // The built-in weights of degree 1, 2, ... for the scale's number of notes.
    void ApplyBuiltInWeights();
    // Weight of each listed note = weights[its pitch class] (values at or below 0 count as 1).
    void ApplyUserWeights(const std::array<std::int32_t, kNoteCount>& weights);

    // Quantises a pitch of any octave (x may be negative or fractional; the integer part counts).
    // Not-a-number counts as 0.
    std::int32_t Quantise(float x) const;
    // Quantise, then clamped into [lowest, highest] in-octave scale pitch.
    std::int32_t QuantiseClamped(float x) const;
    // The centre of the weight band of scale pitch class p (0 when p is not listed).
    float PositionOf(std::int32_t p) const;
    // The listed pitch class whose weight band holds y; beyond the last band the last note.
    std::int32_t PitchClassAt(float y) const;

    std::int32_t Count() const { return mCount; }
    std::int32_t Map(std::int32_t pitchClass) const { return mMap[static_cast<std::size_t>(pitchClass)]; }
    std::int32_t Listed(std::int32_t j) const { return mList[static_cast<std::size_t>(j)]; }
    float Cumulative(std::int32_t j) const { return mCumulative[static_cast<std::size_t>(j)]; }
    float Lowest() const { return mLowest; }
    float Highest() const { return mHighest; }

private:
    void SetWeights(const std::array<std::int32_t, kNoteCount>& perDegree);

    std::array<std::int32_t, kNoteCount> mMap{}; // 12 added where the nearest note lies above the octave
    std::int32_t mCount = 0;
    std::array<std::int32_t, kNoteCount> mList{}; // ascending scale pitch classes
    std::array<float, kNoteCount> mCumulative{}; // last listed entry is 1
    float mLowest = 0.0f;
    float mHighest = 0.0f;
};

} // namespace Kestova::dsp
