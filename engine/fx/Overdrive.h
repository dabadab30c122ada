#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"
#include "engine/fx/PassThrough.h"

#include <array>
#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The slot's overdrive: a component model of a pedal circuit (input high-pass, two first-order
// stages, an op-amp gain stage with a diode pair in its feedback, a two-pole tone network),
// discretised with the bilinear transform at the sample rate, then an output coupling (a
// second-order Butterworth high-pass at kOutputCouplingHz, as two coupling capacitors with their
// loads) that takes away the offset the clipper rectifies. "InGainCompensated" drives the
// circuit harder and is divided out after it, so it changes the distortion, not the clean
// level. Inputs: 0, 1 audio; 2-5 modulation of "DryWet", "Drive", "Tone", "Level".
// "ClippingLED" is an output parameter written every block from the left input's envelope.
// With "Stereo" below 0.5 only the left channel runs and output 1 is a copy of output 0.
class Overdrive : public UnitModule
{
public:
    enum Index : std::uint32_t { kDryWet, kDrive, kTone, kLevel, kStereo, kInGainCompensated, kClippingLED, kParameterCount };

    // 2 Hz and below fall by more than 30 dB (the offset a note's start rectifies and its swell),
    // 30 Hz loses 0.26 dB, 40 Hz 0.09 dB.
    static constexpr double kOutputCouplingHz = 15.0;

    explicit Overdrive(std::string name = "TS808");

    // The envelope of |left input| the indicator is computed from.
    float GetClipEnvelope() const { return mClipEnvelope; }

    // Rest: the diode pair holds a small offset for ever, so the circuit never decays to zeros;
    // it rests instead once the last block's input was all +0 and left every stage bit for bit as
    // it found it (the output coupling's decay flushed to 0 too, so every later such block then
    // writes what that one wrote: zeros, the coupling passing no offset), the indicator's
    // envelope is 0 and every smoother sits on its target. Rest(frames) stands for such a block:
    // nothing moves, and the owner writes +0 instead.
    bool CanRest() const;
    void Rest(std::uint32_t frames);

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    struct ChannelState
    {
        float inputHighPass = 0.0f;
        float firstStage = 0.0f;
        float secondStage = 0.0f;
        float clipper = 0.0f;
        float tone1 = 0.0f;
        float tone2 = 0.0f;
        float couplingIn1 = 0.0f; // output coupling: the tone network's last two outputs
        float couplingIn2 = 0.0f;
        double couplingOut1 = 0.0; // and its own (in double: see RunChannel)
        double couplingOut2 = 0.0;
    };

    void ComputeClipper(float drive);
    void ComputeTone(float tone);
    void RunChannel(ChannelState& state, const float* in, float* out, std::uint32_t frames, float dryWet, bool envelope);

    EffectRate mRate;
    double mA = 88200.0; // 2 fs, the bilinear transform's constant

    // Input high-pass.
    float mB0In = 0.0f;
    float mA1In = 0.0f;
    // First and second stage.
    float mK4 = 0.0f;
    float mK5 = 0.0f;
    float mK6 = 0.0f;
    float mV = 0.0f; // 51 pF feedback capacitor as an impedance constant
    // Clipper, for the drive in use.
    float mFeedbackResistance = 51000.0f;
    float mK8 = 0.0f;
    float mK9 = 0.0f;
    float mK10 = 0.0f;
    float mK11 = 0.0f;
    // Tone network: the polynomials in a, then the coefficients for the tone in use.
    std::array<double, 12> mTonePoly{}; // P24 .. P35
    float mT0 = 0.0f;
    float mT1 = 0.0f;
    float mT2 = 0.0f;
    float mA1 = 0.0f;
    float mA2 = 0.0f;
    double mCouplingB0 = 1.0; // output coupling: b0 (1 - 2/z + 1/z^2) / (1 + a1/z + a2/z^2)
    double mCouplingA1 = 0.0;
    double mCouplingA2 = 0.0;

    float mInputGain = 1.0f;
    float mInverseInputGain = 1.0f;
    std::uint32_t mChannels = 2;
    float mClipEnvelope = 0.0f;
    float mClipCoefficient = 0.0f;
    float mDrive = 0.0f;
    float mTone = 0.0f;
    float mComputedDrive = 0.0f;
    float mComputedTone = 0.0f;
    float mLevel = 0.0f;

    SmootherLPF mDryWetSmoother{0.25f};
    SmootherLPF mDriveSmoother{0.25f};
    SmootherLPF mToneSmoother{0.25f};
    SmootherLPF mLevelSmoother{0.25f};
    std::array<ChannelState, 2> mState{};
    bool mStationary = false; // the last block: +0 input, every stage unchanged
};

} // namespace Kestova::dsp
