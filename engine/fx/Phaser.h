#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/framework/Smoother.h"
#include "engine/fx/PassThrough.h"
#include "engine/voice/lfo/LFO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// Chain of 2-12 first-order allpass stages per channel with feedback around the chain and a
// corner frequency swept by an LFO with a stereo phase offset; the phased signal is mixed with
// the input and the sum normalised by the amount. Indices 0-21 are the LFO member's, 22-28 the
// phaser's own. Inputs: 0, 1 audio; 2 "Gain", 3 LFO rate, 4 "Feedback" modulation, 5 corner
// offset in normalized "Freq" units. Audio thread only; nothing allocates after
// OnSampleRateChanged.
class Phaser : public ModuleContainer<LFO>
{
public:
    enum Own : std::uint32_t {
        kGain = LFO::kParameterCount, kFreq, kNPoles, kFeedback, kLFOAmount, kStereo, kLFOWaveform,
        kParameterCount
    };
    static constexpr std::uint32_t kWaveformCount = 6;
    static constexpr std::uint32_t kMaxStages = 12;
    static constexpr float kMaxFeedback = 0.99f; // the compensation table ends at 1, the loop before it
    static constexpr std::size_t kCompensationSize = 101; // feedback 0, 0.01, ..., 1

    explicit Phaser(std::string name = "Phaser");

    LFO& GetLfo() { return GetMember<0>(); }

    // Output gain that keeps the level steady as feedback deepens the notches; entry k is for
    // feedback k / 100.
    static const std::array<float, kCompensationSize>& CompensationTable();
    // Allpass coefficient of corner `hz`: (2 fs - w) / (2 fs + w), w = 2 pi hz.
    static float CornerCoefficient(double hz, double sampleRate);

    // Inspection for tests: the stage count in use and a channel's coefficient after the last
    // frame processed.
    std::uint32_t GetStageCount() const { return mStages; }
    float GetCoefficient(std::uint32_t channel) const { return static_cast<float>(mCoefficientSlew[channel].mCurrent); }

    // Rest: true when both chains hold only an inaudible tail (see PositiveZero.h) and the gain
    // and feedback smoothers sit on their targets: a block of +0 input then writes +0 whatever
    // the sweep does. Rest(frames) clears that tail to +0 and stands for such a block: the LFO
    // and the corner slews move as that block would move them, the chains do not run.
    // The context is the rack's block (frames and transport), with no rows.
    bool CanRest() const;
    void Rest(const ProcessContext& context);

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    struct ChannelState
    {
        float previousInput = 0.0f; // the chain's input one frame ago
        std::array<float, kMaxStages> stage{}; // each stage's output one frame ago
    };

    float Own(std::uint32_t index) { return GetOwnPlain(index - MemberParameterCount()); }
    ModuleParameter& OwnRecord(std::uint32_t index) { return OwnParameter(index - MemberParameterCount()); }
    bool OwnChanged(std::uint32_t index) const { return IsOwnChanged(index - MemberParameterCount()); }
    void LayOut(float sampleRate);
    void ClearStages();
    void ProcessSlice(const ProcessContext& context);
    void FillCoefficientTargets(const ProcessContext& context, std::uint32_t frames, float targets[2]);
    // The LFO and the corner slews over one slice: the coefficients of its frames when `heard`,
    // else the slews' moves alone.
    void MoveCorners(const ProcessContext& context, std::uint32_t frames, bool heard);

    EffectRate mRate;
    std::uint32_t mStages = 2;
    std::array<ChannelState, 2> mChannels;

    float mStaticCoefficient = 0.0f;
    float mSwing = 0.0f; // "LFOAmount" x 0.5, in normalized "Freq" units
    bool mLfoOn = false;

    SmootherLPF mGainSmoother{0.01f};
    SmootherLPF mFeedbackSmoother{0.01f};
    std::array<SmootherSRL, 2> mCoefficientSlew{SmootherSRL(0.01f), SmootherSRL(0.01f)}; // range 1

    // Block buffers: LFO left and right, feedback, compensation, gain, normalisation and the two
    // channels' coefficients.
    std::vector<float> mWork;
    float* mLfoLeft = nullptr;
    float* mLfoRight = nullptr;
    float* mFeedbackBuffer = nullptr;
    float* mCompensation = nullptr;
    float* mGainBuffer = nullptr;
    float* mNormalisation = nullptr;
    std::array<float*, 2> mCoefficient{};
};

} // namespace Kestova::dsp
