/*
 * Simulates an op-amp overdrive circuit sample by sample: input coupling, two capacitor stages, a
 * diode clipper in the feedback path, a tone network and output coupling. OnSampleRateChanged
 * turns the component values into coefficients. DoProcess smooths the four controls once per call
 * and recomputes the clipper or tone when its control has moved. RunChannel carries the signal
 * through one channel's state, while the left channel alone feeds the envelope behind the clipping
 * indicator. Resting depends on a silent block having left all channel state unchanged.
 */
#include "engine/fx/Overdrive.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/dsp/PositiveZero.h"
#include "engine/fx/EffectInputs.h"
#include "engine/fx/WrightOmega.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Kestova::dsp {

namespace {

constexpr float kLevelScale = 0.9783966f;
constexpr float kMinFeedbackResistance = 51000.0f; // ohm, drive 0
constexpr float kDriveResistance = 500000.0f; // ohm added at drive 1
// Indicator = drive x envelope x slope - offset: 0 below drive x envelope = offset / slope.
constexpr float kLedSlope = 3.1565657f;
constexpr float kLedOffset = 0.010101011f;

// Names the slots of mTonePoly, which hold the parts of the tone coefficients that depend on the
// sample rate alone.
enum TonePoly { P24, P25, P26, P27, P28, P29, P30, P31, P32, P33, P34, P35 };

} // namespace

Overdrive::Overdrive(std::string name) : UnitModule(std::move(name), 6, 2, {"DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED"})
{
    SetParameter(kStereo, 1.0f);
    InitParameter(kInGainCompensated, MappingTools::kMappingLinear, -40.0f, 40.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kInGainCompensated, 0.0f);
}

void Overdrive::OnSampleRateChanged(float sampleRate)
{
    mRate.Set(sampleRate);
    // Twice the sample rate is the bilinear transform's factor. A capacitor C then acts as a
    // resistance of 1 / (a x C): at 48 kHz, 47 nF becomes about 221.6 ohm and 51 pF about 204248
    // ohm.
    const double a = 2.0 * sampleRate;
    mA = a;
    // The two time constants of the input coupling network differ on purpose.
    mB0In = static_cast<float>(0.01377 * a / (1.0 + 0.013797 * a));
    mA1In = static_cast<float>((1.0 - 0.013797 * a) / (1.0 + 0.013797 * a));
    mK4 = static_cast<float>((1e6 / a) / (1e6 / a + 10000.0));
    const double c = 21276596.0 / a; // 47 nF
    mK5 = static_cast<float>(2.0 * c / (c + 4700.0));
    mK6 = static_cast<float>(0.5 / c);
    mV = static_cast<float>(1.9607843e10 / a); // 51 pF

    const double a2 = a * a;
    mTonePoly[P24] = (1.0648e-4 * a + 4.9324) * a + 11000.0;
    mTonePoly[P25] = (0.0121 * a + 58.3) * a;
    mTonePoly[P26] = (-60.5 - 0.0121 * a) * a;
    mTonePoly[P27] = 0.484 * a + 10000.0;
    mTonePoly[P28] = 57.2 * a;
    mTonePoly[P29] = -55.0 * a;
    mTonePoly[P30] = 10000.0 - 0.484 * a;
    mTonePoly[P31] = 22000.0 - 2.1296e-4 * a2;
    mTonePoly[P32] = 0.0242 * a2;
    mTonePoly[P33] = (1.0648e-4 * a - 4.9324) * a + 11000.0;
    mTonePoly[P34] = (0.0121 * a - 58.3) * a;
    mTonePoly[P35] = (60.5 - 0.0121 * a) * a;
    // Both are recomputed here because DoProcess compares drive and tone but not the rate, and
    // would otherwise keep coefficients of the old one. They need mV and mTonePoly from above.
    ComputeTone(mTone);
    ComputeClipper(mDrive);

    // The cap holds w at a quarter turn or less when the rate is very low.
    const double w = 2.0 * std::numbers::pi * std::min(kOutputCouplingHz / sampleRate, 0.25);
    const double alpha = std::sin(w) / std::numbers::sqrt2; // sin w / (2 Q), Q = 1 / sqrt 2
    const double a0 = 1.0 + alpha;
    mCouplingB0 = 0.5 * (1.0 + std::cos(w)) / a0;
    mCouplingA1 = -2.0 * std::cos(w) / a0;
    mCouplingA2 = (1.0 - alpha) / a0;
    mClipCoefficient = static_cast<float>(1.0 - std::exp(-5.0 / sampleRate)); // 0.2 s
    for (SmootherLPF* smoother : {&mDryWetSmoother, &mDriveSmoother, &mToneSmoother, &mLevelSmoother}) {
        smoother->mSampleRate = sampleRate;
        // Control smoothers advance once per processing call, so one step covers a block.
        smoother->mStepCount = mRate.mBlockSize;
        smoother->UpdateCoefficients();
    }
}

// Derives the clipper from the feedback resistance, which runs from 51 kohm to 551 kohm with
// drive. At 48 kHz mK8 goes from about 0.20 to 0.73. mK9 and mK10 belong together: WrightOmega(x +
// ln x) is x, so with q = 0 the diode term in RunChannel cancels to zero and the curve has no step
// where q changes sign.
void Overdrive::ComputeClipper(float drive)
{
    const double feedback = kMinFeedbackResistance + kDriveResistance * static_cast<double>(drive);
    const double v = mV;
    const double k8 = feedback / (v + feedback);
    const double gain = v * k8 + 0.568;
    mFeedbackResistance = static_cast<float>(feedback);
    mK8 = static_cast<float>(k8);
    mK9 = static_cast<float>(5.04e-9 * gain);
    mK10 = static_cast<float>(std::log(5.5620887e-8 * gain) + 5.5620887e-8 * gain);
    mK11 = static_cast<float>(0.5 * v * k8 / gain);
    mComputedDrive = drive;
}

// Evaluates quadratics in tone and divides by the leading denominator term. At DC the tone and
// rate terms cancel, leaving 40000 / 44000, about 0.909, at any tone; an edit to one polynomial
// has to preserve that balance.
void Overdrive::ComputeTone(float tone)
{
    const double t = tone;
    const auto& p = mTonePoly;
    const double b = (p[P29] * t + p[P28]) * t;
    const double g = 1.0 / ((p[P26] * t + p[P25]) * t + p[P24]);
    mT0 = static_cast<float>((b + p[P27]) * g);
    mT1 = static_cast<float>(20000.0 * g);
    mT2 = static_cast<float>((p[P30] - b) * g);
    mA1 = static_cast<float>(((t - 1.0) * p[P32] * t + p[P31]) * g);
    mA2 = static_cast<float>(((p[P35] * t + p[P34]) * t + p[P33]) * g);
    mComputedTone = tone;
}

void Overdrive::OnReset(bool)
{
    // Coefficients restart at zero drive and tone, while the smoothers below jump to the
    // parameters' values. The first processing call sees the difference and recomputes.
    mDrive = 0.0f;
    mStationary = false;
    ComputeClipper(0.0f);
    mTone = 0.0f;
    ComputeTone(0.0f);
    mComputedDrive = 0.0f;
    mComputedTone = 0.0f;
    mLevel = 0.0f;
    mState = {};
    mClipEnvelope = 0.0f;
    const std::array<std::pair<SmootherLPF*, Index>, 4> smoothers{
        {{&mDryWetSmoother, kDryWet}, {&mDriveSmoother, kDrive}, {&mToneSmoother, kTone}, {&mLevelSmoother, kLevel}}};
    for (const auto& [smoother, index] : smoothers) {
        const float value = Parameter(index).GetNormalized();
        smoother->mCurrent = value;
        smoother->mTarget = value;
    }
    SetParameter(kClippingLED, 0.0f);
}

bool Overdrive::UpdateParameters(const ProcessContext&)
{
    if (IsChanged(kStereo))
        mChannels = Parameter(kStereo).GetNormalized() >= 0.5f ? 2 : 1;
    if (IsChanged(kInGainCompensated)) {
        // The wet path is divided by the same gain after clipping, so this changes how hard the
        // diodes are driven. At 20 dB the circuit sees 10 times the input and its output is scaled
        // by 0.1.
        mInputGain = std::pow(10.0f, GetPlain(kInGainCompensated) / 20.0f);
        mInverseInputGain = 1.0f / mInputGain;
    }
    return true;
}

void Overdrive::RunChannel(ChannelState& s, const float* in, float* out, std::uint32_t frames, float dryWet, bool envelope)
{
    const float wetGain = dryWet * mInverseInputGain * mLevel;
    const float dryGain = 1.0f - dryWet;
    const float inputGain = mInputGain * mB0In;
    // The envelope is shared by the object, so the flag lets one channel update it; running it for
    // both would advance it twice per block.
    float clipEnvelope = mClipEnvelope;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float x = in[i];
        if (envelope)
            clipEnvelope += (std::fabs(x) - clipEnvelope) * mClipCoefficient;
        // Input coupling high-pass.
        const float h = inputGain * x;
        const float y1 = h + s.inputHighPass;
        s.inputHighPass = -(mA1In * y1 + h);
        // First stage.
        const float t = s.firstStage + y1;
        // The state loses twice the capacitor's share, which is the trapezoidal update.
        const float r1 = mK4 * t;
        const float u = t - r1;
        s.firstStage -= 2.0f * r1;
        // Second stage into the op-amp's feedback network.
        const float w = mK5 * (s.secondStage + u);
        s.secondStage -= w;
        const float p = w * mK6 * mFeedbackResistance;
        // Diode pair in the feedback path, solved explicitly.
        const float q = mK8 * (p - s.clipper) - p;
        // The Wright omega function gives the diode response in closed form, without iteration. It
        // is evaluated on the magnitude and the sign restored afterwards, so both polarities clip
        // alike.
        const float magnitude = 0.09061344f * WrightOmega(mK10 + 22.071781f * std::fabs(q)) - mK9;
        const float r = q >= 0.0f ? magnitude : -magnitude;
        // The diode term has the sign of q and so works against -q, holding back the growth of v
        // at high level.
        const float v = mK11 * r - q;
        s.clipper = 2.0f * v - s.clipper;
        // Adding u back gives the non-inverting amplifier's output.
        const float o = v + u;
        // Tone network.
        const float z = mT0 * o + s.tone1;
        // tone1 has to be updated before tone2, as it uses the previous value of tone2.
        s.tone1 = mT1 * o - mA1 * z + s.tone2;
        s.tone2 = mT2 * o - mA2 * z;
        // Output coupling, on the second difference of z: a held offset gives exact zeros. Its
        // poles sit within 1e-4 of z = 1, where float rounding of the recursion would come out
        // amplified as a low rumble: it runs in double.
        const double difference = (static_cast<double>(z) - s.couplingIn1) - (static_cast<double>(s.couplingIn1) - s.couplingIn2);
        const double coupled = mCouplingB0 * difference - mCouplingA1 * s.couplingOut1 - mCouplingA2 * s.couplingOut2;
        s.couplingIn2 = s.couplingIn1;
        s.couplingIn1 = z;
        s.couplingOut2 = s.couplingOut1;
        s.couplingOut1 = coupled;
        // Dry signal is taken from the raw input, before input gain and level.
        out[i] = wetGain * static_cast<float>(coupled) + dryGain * x;
    }
    if (envelope)
        mClipEnvelope = clipEnvelope;
    // Decaying states are flushed once per call, after the loop, rather than at each sample.
    for (float* state : {&s.inputHighPass, &s.firstStage, &s.secondStage, &s.clipper, &s.tone1, &s.tone2})
        FlushTinyState(*state);
    s.couplingOut1 = FlushTiny(s.couplingOut1);
    s.couplingOut2 = FlushTiny(s.couplingOut2);
    FlushTinyState(mClipEnvelope);
}

bool Overdrive::DoProcess(const ProcessContext& context)
{
    mDryWetSmoother.SetTarget(ModulatedPlain(context, 2, Parameter(kDryWet)));
    mDriveSmoother.SetTarget(ModulatedPlain(context, 3, Parameter(kDrive)));
    mToneSmoother.SetTarget(ModulatedPlain(context, 4, Parameter(kTone)));
    mLevelSmoother.SetTarget(ModulatedPlain(context, 5, Parameter(kLevel)));
    const float dryWet = mDryWetSmoother.Next();
    mDrive = mDriveSmoother.Next();
    // An exact comparison skips the logarithm and divisions while the control is steady.
    if (mDrive != mComputedDrive)
        ComputeClipper(mDrive);
    mTone = mToneSmoother.Next();
    if (mTone != mComputedTone)
        ComputeTone(mTone);
    mLevel = mLevelSmoother.Next() * kLevelScale;

    // Cleared before the buffer check, so a call without audio cannot leave an old result for
    // CanRest.
    mStationary = false;
    const float* left = AudioInput(context, 0);
    float* leftOut = AudioOutput(context, 0);
    if (left == nullptr || leftOut == nullptr)
        return true;
    // A copy of the state from before the block, compared with the result below.
    const std::array<ChannelState, 2> before = mState;
    RunChannel(mState[0], left, leftOut, context.mFrames, dryWet, true);
    const float* right = AudioInput(context, 1);
    float* rightOut = AudioOutput(context, 1);
    const bool stereo = mChannels == 2 && right != nullptr && rightOut != nullptr;
    if (stereo)
        RunChannel(mState[1], right, rightOut, context.mFrames, dryWet, false);
    else
        CopyLeftToRight(context);
    // The comparison is bitwise, so +0 and -0 count as different. Unchanged state after +0 input
    // means another such block would repeat it, provided the controls are settled, which CanRest
    // checks.
    mStationary = std::memcmp(&before, &mState, sizeof(mState)) == 0 && IsPositiveZero(left, context.mFrames) &&
                  (!stereo || IsPositiveZero(right, context.mFrames));

    // Uses the drive parameter without modulation; the negative offset is cut to 0.
    const float led = Parameter(kDrive).GetNormalized() * mClipEnvelope * kLedSlope - kLedOffset;
    SetParameter(kClippingLED, std::max(0.0f, led));
    return true;
}

bool Overdrive::CanRest() const
{
    auto settled = [](const SmootherLPF& smoother) { return smoother.mCurrent == smoother.mTarget; };
    // The envelope must be exactly zero because Rest does not decay it.
    return mStationary && mClipEnvelope == 0.0f && settled(mDryWetSmoother) && settled(mDriveSmoother) &&
           settled(mToneSmoother) && settled(mLevelSmoother);
}

void Overdrive::Rest(std::uint32_t)
{
    // With the envelope at zero the expression is about -0.0101, so the indicator is written as 0.
    const float led = Parameter(kDrive).GetNormalized() * mClipEnvelope * kLedSlope - kLedOffset;
    SetParameter(kClippingLED, std::max(0.0f, led));
}

} // namespace Kestova::dsp
