/*
 * Sweeps a chain of allpass stages per channel and mixes it back with the dry input. A block is
 * processed in slices: gain and feedback are smoothed into row buffers, the LFO and "Freq" give
 * one corner target per channel, a slew limiter spreads that over the frames, and then the
 * recursion runs. LayOut carves the row buffers from a single allocation and has to run before any
 * slice; the constructor does so with the default rate. At rest the sweep still moves through the
 * same MoveCorners, so the corners are where a running phaser would have them when sound returns.
 */
#include "engine/fx/Phaser.h"

#include "engine/dsp/PositiveZero.h"
#include "engine/fx/EffectInputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kestova::dsp {

namespace {

// The LFO's synced lengths in whole notes.
const std::vector<float>& PhaserSyncedRates()
{
    // 1/6, 1/12 and 1/24 are the triplet lengths of a quarter, an eighth and a sixteenth, for
    // example 1/4 x 2/3 = 1/6.
    static const std::vector<float> rates{4.0f,         2.0f,         1.0f,         0.5f,        0.25f,       1.0f / 6.0f,
                                          0.125f,       1.0f / 12.0f, 1.0f / 16.0f, 1.0f / 24.0f, 1.0f / 32.0f};
    return rates;
}

struct Breakpoint
{
    int entry;
    double decibels;
};

// Level correction by feedback x 100, linear in dB between the points.
constexpr Breakpoint kCompensationCurve[] = {
    {0, 0.5},        {25, 1.0 / 3.0},    {50, -0.22},       {60, -11.0 / 15.0}, {70, -4.0 / 3.0},
    {75, -1.8},      {80, -7.0 / 3.0},   {82, -2.6},        {83, -2.76},        {85, -47.0 / 15.0},
    {87, -3.4533},   {88, -11.0 / 3.0},  {90, -4.2},        {92, -29.0 / 6.0},  {94, -17.0 / 3.0},
    {95, -37.0 / 6.0}, {96, -6.8},       {97, -7.6},        {98, -8.8},         {99, -65.0 / 6.0},
};

// Expands the breakpoints to one gain per hundredth of feedback. Entry 55 lies halfway between the
// points at 50 and 60: -0.22 and -0.7333 dB give -0.4767 dB, a gain of about 0.9466. Neighbouring
// segments both write the point they share.
std::array<float, Phaser::kCompensationSize> BuildCompensation()
{
    std::array<float, Phaser::kCompensationSize> table{};
    const std::size_t points = std::size(kCompensationCurve);
    for (std::size_t p = 0; p + 1 < points; ++p) {
        const Breakpoint& from = kCompensationCurve[p];
        const Breakpoint& to = kCompensationCurve[p + 1];
        for (int k = from.entry; k <= to.entry; ++k) {
            const double t = static_cast<double>(k - from.entry) / (to.entry - from.entry);
            const double decibels = from.decibels + (to.decibels - from.decibels) * t;
            table[static_cast<std::size_t>(k)] =
                static_cast<float>(std::round(std::pow(10.0, decibels / 20.0) * 1e5) / 1e5);
        }
    }
    // The curve ends at 99. This entry is read only as the upper neighbour of entry 99, with a
    // weight near 0 because feedback stops at kMaxFeedback.
    table[100] = 0.0f;
    return table;
}

// Writes one smoother step per frame, which is why LayOut sets the step count to 1. A smoother
// exactly on its target fills the row with a constant and is not stepped.
void FillFrom(Smoother& smoother, float* out, std::uint32_t frames)
{
    if (smoother.mCurrent == smoother.mTarget) {
        std::fill(out, out + frames, static_cast<float>(smoother.mCurrent));
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i)
        out[i] = smoother.Next();
}

// FillFrom's moves of a slew-rate limiter without the buffer, for a block nobody reads: the steps
// stop where the value reaches its target, as Next does.
void AdvanceUnread(SmootherSRL& slew, std::uint32_t frames)
{
    for (std::uint32_t i = 0; i < frames && slew.mCurrent != slew.mTarget; ++i)
        slew.Next();
}

} // namespace

Phaser::Phaser(std::string name)
    : ModuleContainer(std::move(name), 6, 2, {"Gain", "Freq", "NPoles", "Feedback", "LFOAmount", "Stereo", "LFOWaveform"},
                      "LFO")
{
    // Six values from 2 in steps of 2, so the largest is 12, equal to kMaxStages. Raising one
    // means raising the other.
    SetParameterDiscreteRange(kNPoles, 6, 2.0f, 2.0f);
    SetParameterDiscreteRange(kLFOWaveform, kWaveformCount, 0.0f, 1.0f);
    LFO& lfo = GetLfo();
    lfo.SetParameter(LFO::kStereo, 1.0f);
    lfo.SetParameter(LFO::kControlRate, 1.0f);
    lfo.SetPlainParameter(LFO::kPhaseInit, 0.0f);
    lfo.SetSyncedRates(PhaserSyncedRates());
    LayOut(mRate.mSampleRate); // usable before the first rate set-up
}

const std::array<float, Phaser::kCompensationSize>& Phaser::CompensationTable()
{
    static const std::array<float, kCompensationSize> table = BuildCompensation();
    return table;
}

// 0 Hz or below gives 1, and the value falls towards -1 as hz grows: 1000 Hz at 44100 gives about
// 0.867. The frequency is not prewarped, so the real corner lies lower near the top of the band;
// 10 kHz at 44100 lands at about 8.7 kHz.
float Phaser::CornerCoefficient(double hz, double sampleRate)
{
    const double w = 2.0 * std::numbers::pi * std::max(hz, 0.0);
    const double twiceRate = 2.0 * sampleRate;
    return static_cast<float>((twiceRate - w) / (twiceRate + w));
}

void Phaser::OnSampleRateChanged(float sampleRate)
{
    LayOut(sampleRate);
    GetLfo().SetSampleRate(sampleRate);
}

void Phaser::LayOut(float sampleRate)
{
    mRate.Set(sampleRate);
    const std::uint32_t block = mRate.mBlockSize;
    // The factor 8 has to match the number of pointers in the loop below. Assigning may move the
    // storage, so every pointer is set again on each call.
    mWork.assign(8 * static_cast<std::size_t>(block), 0.0f);
    float* next = mWork.data();
    for (float** buffer : {&mLfoLeft, &mLfoRight, &mFeedbackBuffer, &mCompensation, &mGainBuffer, &mNormalisation,
                           &mCoefficient[0], &mCoefficient[1]}) {
        *buffer = next;
        next += block;
    }
    for (SmootherLPF* smoother : {&mGainSmoother, &mFeedbackSmoother}) {
        smoother->mSampleRate = sampleRate;
        smoother->mStepCount = 1;
        smoother->UpdateCoefficients();
    }
    for (SmootherSRL& slew : mCoefficientSlew) {
        slew.mSampleRate = sampleRate;
        slew.mStepCount = 1;
        slew.SetRange(1.0f);
    }
}

void Phaser::ClearStages()
{
    for (ChannelState& channel : mChannels)
        channel = ChannelState();
}

// Puts each smoother and slew directly on its target, so the first block does not glide from old
// values. Stage count, swing and LFO settings are not read here; they follow the change flags in
// UpdateParameters.
void Phaser::OnReset(bool /*markAllChanged*/)
{
    mGainSmoother.SetTarget(Own(kGain));
    mGainSmoother.mCurrent = mGainSmoother.mTarget;
    const float feedback = Own(kFeedback);
    // The same clamp as in ProcessSlice, so without modulation the first slice finds the smoother
    // already on its target.
    mFeedbackSmoother.SetTarget(feedback > 0.0f ? std::min(feedback, kMaxFeedback) : 0.0f);
    mFeedbackSmoother.mCurrent = mFeedbackSmoother.mTarget;
    mStaticCoefficient = CornerCoefficient(Own(kFreq), mRate.mSampleRate);
    for (SmootherSRL& slew : mCoefficientSlew)
        slew.mTarget = slew.mCurrent = mStaticCoefficient;
    ClearStages();
}

bool Phaser::UpdateParameters(const ProcessContext& /*context*/)
{
    if (OwnChanged(kFreq))
        mStaticCoefficient = CornerCoefficient(Own(kFreq), mRate.mSampleRate);
    if (OwnChanged(kNPoles)) {
        const float poles = Own(kNPoles);
        // The comparison also sends NaN to 2 before the cast, since converting NaN to an integer
        // is undefined.
        mStages = poles >= 2.0f ? std::min(static_cast<std::uint32_t>(poles), kMaxStages) : 2u;
        // The feedback tap moves to another stage, and stages beyond the old count may hold
        // samples from when they last ran; starting from zero keeps both out of the loop.
        ClearStages();
    }
    if (OwnChanged(kLFOAmount)) {
        // An amount of 1 gives a swing of 0.5, so an LFO value of 1 moves normalized "Freq" by
        // half its range. At 0 the LFO is not run, and its phase stands still.
        mSwing = Own(kLFOAmount) * 0.5f;
        mLfoOn = mSwing != 0.0f;
    }
    if (OwnChanged(kStereo))
        GetLfo().SetPlainParameter(LFO::kStereoSpread, Own(kStereo));
    if (OwnChanged(kLFOWaveform))
        GetLfo().SetPlainParameter(LFO::kWaveform, Own(kLFOWaveform));
    return true;
}

bool Phaser::DoProcess(const ProcessContext& context)
{
    ForEachSlice(context, mRate.mBlockSize, 2, [this](const ProcessContext& slice) { ProcessSlice(slice); });
    return true;
}

// Gives one target per channel for the whole slice: only the first frame of the LFO rows and of
// the offset row is used, and the slews supply the movement between slices. Offsets are added in
// normalized units, so the sweep follows the parameter's own mapping: "Freq" at 0.6, a swing of
// 0.2 and an LFO value of -1 convert 0.4 to hertz.
void Phaser::FillCoefficientTargets(const ProcessContext& context, std::uint32_t frames, float targets[2])
{
    const float* offsetRow = ActiveModulation(context, 5);
    if (!mLfoOn && offsetRow == nullptr) {
        targets[0] = targets[1] = mStaticCoefficient;
        return;
    }
    float offsets[2] = {0.0f, 0.0f};
    if (mLfoOn) {
        // The cast only fits the row into the context's non-const array. The entry is null when
        // the LFO rate has no live modulation.
        float* rateRow[1] = {const_cast<float*>(ActiveModulation(context, 3))};
        float* outputs[2] = {mLfoLeft, mLfoRight};
        ProcessContext lfoContext;
        lfoContext.mInputs = rateRow;
        lfoContext.mInputsNb = 1;
        lfoContext.mOutputs = outputs;
        lfoContext.mOutputsNb = 2;
        lfoContext.mFrames = frames;
        lfoContext.mTempo = context.mTempo;
        lfoContext.mSongPosition = context.mSongPosition;
        lfoContext.mPlaying = context.mPlaying;
        lfoContext.mTransportFlag = context.mTransportFlag;
        GetLfo().Process(lfoContext);
        offsets[0] = mSwing * mLfoLeft[0];
        offsets[1] = mSwing * mLfoRight[0];
    }
    if (offsetRow != nullptr) {
        offsets[0] += offsetRow[0];
        offsets[1] += offsetRow[0];
    }
    ModuleParameter& freq = OwnRecord(kFreq);
    const float normalized = freq.GetNormalized();
    for (int c = 0; c < 2; ++c)
        targets[c] = CornerCoefficient(freq.ToPlain(SanitizeNormalized(normalized + offsets[c])), mRate.mSampleRate);
}

void Phaser::MoveCorners(const ProcessContext& context, std::uint32_t frames, bool heard)
{
    float targets[2];
    FillCoefficientTargets(context, frames, targets);
    for (int c = 0; c < 2; ++c) {
        mCoefficientSlew[c].SetTarget(targets[c]);
        if (heard)
            FillFrom(mCoefficientSlew[c], mCoefficient[c], frames);
        else
            AdvanceUnread(mCoefficientSlew[c], frames);
    }
}

bool Phaser::CanRest() const
{
    // All kMaxStages entries are checked, not just those in use. The unused ones cannot hold rest
    // back, because a change of stage count clears them.
    for (const ChannelState& state : mChannels) {
        if (!IsInaudible(static_cast<double>(state.previousInput)))
            return false;
        for (const float stage : state.stage)
            if (!IsInaudible(static_cast<double>(stage)))
                return false;
    }
    return mGainSmoother.mCurrent == mGainSmoother.mTarget && mFeedbackSmoother.mCurrent == mFeedbackSmoother.mTarget;
}

void Phaser::Rest(const ProcessContext& block)
{
    mChannels = {};
    // Chains of zeros fed +0 write +0 whatever their corners: only the sweep and the corner slews
    // move on, in the slices a running block takes, with no row (a live row wakes the rack); no
    // corner is written, as no stage reads one.
    ForEachSlice(block, mRate.mBlockSize, 0,
                 [this](const ProcessContext& slice) { MoveCorners(slice, slice.mFrames, false); });
}

void Phaser::ProcessSlice(const ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    float* outputs[2] = {AudioOutput(context, 0), AudioOutput(context, 1)};
    const float* inputs[2] = {AudioInput(context, 0), AudioInput(context, 1)};
    if (inputs[1] == nullptr)
        inputs[1] = inputs[0]; // a mono source feeds both chains

    mGainSmoother.SetTarget(ModulatedPlain(OwnRecord(kGain), ActiveModulation(context, 2)));
    FillFrom(mGainSmoother, mGainBuffer, frames);
    // Divides by the summed weights of dry and phased signal: a gain of 0 leaves the input
    // unchanged, and a gain of 1 scales the sum by 0.5.
    for (std::uint32_t i = 0; i < frames; ++i)
        mNormalisation[i] = 1.0f / (mGainBuffer[i] + 1.0f);
    const float feedback = ModulatedPlain(OwnRecord(kFeedback), ActiveModulation(context, 4));
    mFeedbackSmoother.SetTarget(feedback > 0.0f ? std::min(feedback, kMaxFeedback) : 0.0f); // NaN: 0
    FillFrom(mFeedbackSmoother, mFeedbackBuffer, frames);
    const std::array<float, kCompensationSize>& table = CompensationTable();
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Linear lookup between hundredths: feedback 0.505 gives h = 50.5, k = 50 and t = 0.5, the
        // middle of entries 50 and 51. The clamp on the target keeps h from going negative, which
        // the unsigned cast relies on, and the limit on k keeps k + 1 inside the table.
        const float h = mFeedbackBuffer[i] * 100.0f;
        const auto k = std::min(static_cast<std::size_t>(h), kCompensationSize - 2);
        const float t = h - static_cast<float>(k);
        mCompensation[i] = (1.0f - t) * table[k] + t * table[k + 1];
    }

    // Runs ahead of the channel loop and its null checks, so the LFO and both slews advance once
    // per slice even if an output is missing.
    MoveCorners(context, frames, true);

    const std::uint32_t stages = mStages;
    for (int c = 0; c < 2; ++c) {
        const float* in = inputs[c];
        float* out = outputs[c];
        if (out == nullptr)
            continue;
        if (in == nullptr) {
            std::fill(out, out + frames, 0.0f);
            continue;
        }
        ChannelState& state = mChannels[c];
        const float* coefficient = mCoefficient[c];
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float a = coefficient[i];
            const float x = in[i];
            // Feedback uses the last stage's output from the previous frame, as this frame's is
            // not known yet. That one-frame delay makes the loop computable.
            const float u = state.stage[stages - 1] * mFeedbackBuffer[i] + x;
            float stageInput = u;
            float stageInputBefore = state.previousInput;
            // A stage's previous output is also the next stage's previous input, so one array
            // holds both, and the old value has to be saved before it is overwritten. From zero
            // state with a = 0.5 and an input of 1, the first stage gives -0.5 and the second
            // 0.25.
            for (std::uint32_t j = 0; j < stages; ++j) {
                const float before = state.stage[j];
                const float y = FlushTiny(stageInputBefore - a * stageInput + a * before);
                state.stage[j] = y;
                stageInputBefore = before;
                stageInput = y;
            }
            // Stores the sum with feedback, not the raw input, because that is what the first
            // stage received.
            state.previousInput = u;
            out[i] = (mCompensation[i] * mGainBuffer[i] * stageInput + x) * mNormalisation[i];
        }
    }
}

} // namespace Kestova::dsp
