#include "engine/synth/ZephProcessor.h"

#include "engine/dsp/PositiveZero.h"
#include "engine/dsp/StereoBlock.h"
#include "engine/framework/Clock.h"
#include "engine/modulation/ModulationSources.h"
#include "engine/synth/ParameterLayout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Kestova::Processor {

namespace {

constexpr std::uint32_t kOscMasterTune = ParameterLayout::kOscFirst + ZephOsc::kMasterTune; // 15
constexpr std::uint32_t kOscUnison = ParameterLayout::kOscFirst + ZephOsc::kUnison; // 17
constexpr std::uint32_t kOscSpreadGlobal = ParameterLayout::kOscFirst + ZephOscSpreaded::kSpreadGlobalAmount; // 23
constexpr std::uint32_t kFilterFreq = ParameterLayout::kFilterFirst + Filter::kFreq; // 25
constexpr std::uint32_t kFilter4Pole = ParameterLayout::kFilterFirst + Filter::k4PoleMode;
constexpr std::uint32_t kArpMode = dsp::ArpSeqCore::kArpMode; // the arpeggiator's own index 14
constexpr std::uint32_t kArpSeqMode = dsp::ArpSeqCore::kArpSeqMode; // 13
constexpr std::uint32_t kMainLfoStereoSpread = ParameterLayout::kMainLfoFirst + LFO::kStereoSpread;
constexpr std::uint32_t kEnv2Gate = VoiceEnvelopes::kParametersPerEnvelope + dsp::LoudnessEnvelope::kMidiNoteOn;
constexpr std::uint32_t kEnv1Gate = dsp::LoudnessEnvelope::kMidiNoteOn;
constexpr std::uint32_t kLfoKeyRetrig = ParameterLayout::kManagerOwnFirst + ModulationManager::kLfoKeyRetrig;
constexpr std::uint32_t kSpreadDestination = 23; // matrix destination added to the spread amount
constexpr std::uint32_t kGlideTimeDestination = 31;
constexpr std::uint32_t kFunctionFeedbackFirst = 64; // "FeedbackNextPoint" of function 1
constexpr std::uint32_t kFunctionStride = 107;
constexpr float kOneTwelfth = 0.083333336f;
constexpr float kOscSpreadDisplay = 6.8493f;
constexpr float kFilterSpreadDisplay = 6.4935f;
constexpr std::array<float, 9> kBendRanges = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f, 11.0f, 12.0f, 24.0f};

float Clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// 0 for NaN: the index and time computations below never see a non-number.
float Finite(float x) { return std::isfinite(x) ? x : 0.0f; }

std::uint32_t BitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }

} // namespace

ZephProcessor::ZephProcessor()
{
    mCrossfade.mTarget = 1.0;
    mCrossfade.mCurrent = 0.0;
    for (BlockSmoother& glide : mGlide) {
        glide.mTime = dsp::Smoother::kMinTime; // the first "Portamento" update sets the real time
        glide.mRange = 12.0;
    }
    mRandomValues.fill(1.0f);
    SeedRandom(dsp::SoundSeed("ZephProcessor"));
    RebuildVoicePool();
    for (std::uint32_t i = 0; i < kVelocityCurveSize; ++i)
        mVelocityCurve[i] = 0.007874016f * static_cast<float>(i);
    mVelocityCurve[kVelocityCurveSize] = kVelocityCurveMark;
    mMainLfoSpreadRecord = FindParameter(kMainLfoStereoSpread);
}

bool ZephProcessor::SetVelocityCurve(const void* data, std::uint64_t size)
{
    if (data == nullptr || size != kVelocityCurveBlockFloats * sizeof(float))
        return false;
    std::array<float, kVelocityCurveBlockFloats> levels{};
    std::memcpy(levels.data(), data, sizeof(levels));
    if (std::all_of(levels.begin(), levels.end(), [](float level) { return level == 0.0f; }))
        return true; // no table given yet: the current one stays
    // Checked whole before anything changes: a damaged block leaves the curve as it was.
    if (levels[kVelocityCurveSize] != kVelocityCurveMark
        || !std::all_of(levels.begin(), levels.end(), [](float level) { return std::isfinite(level); }))
        return false;
    for (std::uint32_t i = 0; i < kVelocityCurveSize; ++i)
        mVelocityCurve[i] = std::clamp(levels[i], 0.0f, 1.0f);
    NoteChange();
    return true;
}

void ZephProcessor::SeedRandom(std::uint32_t seed)
{
    mRandomSeed = seed != 0 ? seed : 0x12345678u; // xorshift never leaves 0
    mRandomState = mRandomSeed;
}

void ZephProcessor::Clear()
{
    NoteChange();
    for (std::uint32_t v = 0; v < kVoices; ++v)
        Oscillators().GetCopy(v).Clear();
    SynthProcessor::Clear();
}

bool ZephProcessor::SetParameter(std::uint32_t index, float normalized)
{
    NoteChange();
    const bool wasLoading = IsLoadingPatch(index);
    const bool notesOffWasLow = index == SynthParam::kAllNotesOff && GetParameter(SynthParam::kAllNotesOff) < 0.5f;
    if (index < ParameterLayout::kOscFirst + ZephOscSpreaded::kParameterCount)
        Oscillators().SetParameter(index - ParameterLayout::kOscFirst, normalized);
    SynthProcessor::SetParameter(index, normalized);
    if (index == SynthParam::kPanic && GetParameter(SynthParam::kPanic) >= 0.5f) {
        Reset(true);
        AllNotesOff();
    }
    if (notesOffWasLow && GetParameter(SynthParam::kAllNotesOff) >= 0.5f)
        ReleaseAllKeys();
    EndPatchLoad(wasLoading);
    return true;
}

bool ZephProcessor::SetLoopParameter(std::uint32_t index, float normalized)
{
    NoteChange();
    if (!mLoops.Set(index, normalized))
        return false;
    const std::uint32_t function = index / FunctionLoops::kFieldCount;
    const FunctionLoops::Range range = mLoops.RangeOf(function);
    VoiceFunctions().SetLoopRange(function, range.on, range.start, range.end);
    return true;
}

bool ZephProcessor::SetPlainParameter(std::uint32_t index, float plain)
{
    if (!mShowingDisplay)
        NoteChange();
    const bool wasLoading = IsLoadingPatch(index);
    const bool result = SynthProcessor::SetPlainParameter(index, plain);
    EndPatchLoad(wasLoading);
    return result;
}

bool ZephProcessor::IsLoadingPatch(std::uint32_t index)
{
    return index == SynthParam::kPresetLoading && GetParameter(SynthParam::kPresetLoading) >= 0.5f;
}

void ZephProcessor::EndPatchLoad(bool wasLoading)
{
    // The reset of the load's start ("Panic") ran on the previous patch's values, and whatever
    // ran since drew from random sequences wherever this instance's history had left them.
    if (wasLoading && GetParameter(SynthParam::kPresetLoading) < 0.5f) {
        Reset(true);
        EnableOutputs();
    }
}

void ZephProcessor::GetParameterDisplayText(std::uint32_t index, std::uint32_t bufferSize, char* text)
{
    if (bufferSize == 0 || text == nullptr)
        return;
    text[0] = '\0';
    if (index != kFilterFreq)
        return;
    const double x = GetParameter(kFilterFreq);
    const bool fourPole = GetParameter(kFilter4Pole) >= 0.5f;
    const double hz = fourPole ? std::min(0.9 * std::exp(3.65 * x - 4.9615383), 3.0) * 5835.681
                               : std::exp(3.8550234 * x + 3.3703325);
    std::snprintf(text, bufferSize, "%.*lf Hz", 1, hz);
}

bool ZephProcessor::HandleMidiEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    NoteChange();
    if ((status & 0xF0) != 0xA0)
        return true;
    Modulations& matrix = Modulation().Matrix();
    if (matrix.IsSourceMono(kSourceAftertouch)) {
        matrix.SetSourceMono(kSourceAftertouch, false);
        SetPlainParameter(SynthParam::kAftertouchType, 1.0f);
        // The type change this writes must not zero the value written below at the next block.
        mPolyAftertouchSwitched = true;
    }
    const std::uint8_t note = data1 & 0x7F;
    const float pressure = static_cast<float>(data2 & 0x7F);
    const float x = 4.881899e-7f * pressure * pressure * pressure; // (pressure / 127)^3
    for (std::uint32_t v = 0; v < mVoiceCount; ++v) {
        if (mVoices[v].state != VoiceRecord::kPlaying || mVoices[v].note != note)
            continue;
        float* slot = matrix.VoiceSourceSlot(v, kSourceAftertouch);
        if (slot[0] != x)
            slot[0] = x;
        matrix.MarkSourcesChanged(1u << kSourceAftertouch);
        break;
    }
    return true;
}

bool ZephProcessor::IsGateOn(std::uint32_t v) { return VoiceEnvelopes().GetCopy(v).GetParameter(kEnv2Gate) != 0.0f; }

float ZephProcessor::EnvelopeLevel(std::uint32_t v) { return VoiceEnvelopes().GetCopy(v).GetEnv2FirstValue(); }

void ZephProcessor::SetGate(std::uint32_t v, float gate)
{
    VoiceEnvelopes().GetCopy(v).SetParameter(kEnv1Gate, gate);
    VoiceEnvelopes().GetCopy(v).SetParameter(kEnv2Gate, gate);
}

// ---- rate, reset ----------------------------------------------------------------------------

void ZephProcessor::OnSynthSampleRateChanged(float sampleRate)
{
    NoteChange();
    mBlockCounter = 0;
    mClearSumFrames = 0; // the signals were laid out anew
    mQuietMix.valid = false;
    mSampleRate = sampleRate;
    const std::uint32_t block = GetBlockSize();
    auto setUp = [&](dsp::Smoother& s, std::uint32_t steps) {
        s.mStepCount = steps;
        s.mSampleRate = sampleRate;
        s.UpdateCoefficients();
    };
    for (BlockSmoother& glide : mGlide)
        setUp(glide, block);
    mGlidesSettled = false;
    for (BlockSmoother& pan : mPan)
        setUp(pan, block);
    setUp(mSpread, block);
    setUp(mWidth, 1);
    setUp(mCrossfade, 1);
    setUp(mMasterVolume, 1);
    for (dsp::DcBlocker& blocker : mDcBlockers)
        blocker.SetSampleRate(sampleRate);
    mDcAtZero = {};
}

void ZephProcessor::OnSynthReset(bool markAllChanged)
{
    NoteChange();
    if (markAllChanged) {
        mRandomState = mRandomSeed;
        mRandomValues.fill(1.0f);
        // The focus voice stays active in the matrix after its release (mono destinations read
        // it): without this, its old sources would hold until that voice next starts and it would
        // not be evaluated afresh then.
        Modulations& matrix = Modulation().Matrix();
        for (std::uint32_t v = 0; v < kVoices; ++v)
            matrix.SetVoiceActive(v, false);
        matrix.SetFocusVoice(-1);
        mFocusVoice = 0;
    }
    mActiveCount = 0;
    mQuietMix.valid = false;
    SyncSoundingVoices();
    mHeld.Clear();
    mVoices.fill(VoiceRecord{});
    for (ChannelVoiceList& list : mChannelVoices)
        list.Clear();
    mLastNote = -1.0f;
    mRoundRobin = 0;
    const float spread = Norm(SynthParam::kSpreadGlobalAmount);
    mWidth.mTarget = mWidth.mCurrent = 0.5f * spread;
    mSpread.mTarget = mSpread.mCurrent = spread;
    for (std::uint32_t j = 0; j < mPan.size(); ++j)
        mPan[j].mTarget = mPan[j].mCurrent = Plain(SynthParam::kPanVoice1 + j);
    const float gain = static_cast<float>(std::pow(10.0, 0.05 * Plain(SynthParam::kMasterVolume)));
    mMasterVolume.SetTarget(gain);
    mMasterVolume.mCurrent = gain;
    for (dsp::DcBlocker& blocker : mDcBlockers)
        blocker.Reset();
    mDcAtZero = {};
    for (std::uint32_t j = 0; j < 8; ++j)
        AppendOutputParameter(SynthParam::kVoicePlaying1 + j, 0.0f);
}

// ---- parameter reactions --------------------------------------------------------------------

bool ZephProcessor::UpdateSynthParameters(const dsp::ProcessContext& /*context*/)
{
    using namespace SynthParam;
    Modulations& matrix = Modulation().Matrix();

    // Every reaction below waits for a changed parameter or a spread change.
    if (mIdleShortcuts && !mSpreadChanged && !AnyOwnChanged()) {
        mPolyAftertouchSwitched = false;
        return true;
    }
    if (Changed(kPanic) && Norm(kPanic) > 0.5f) {
        Reset(true);
        AllNotesOff();
    }
    if (Changed(kSustain) && Norm(kSustain) < 0.5f)
        mSustainRelease = false;
    if (Changed(kPresetLoading) && Norm(kPresetLoading) < 0.5f) {
        SetParameter(kSustain, 0.0f);
        AppendOutputParameter(kSustain, 0.0f);
    }
    if (Changed(kArpModeInternal)) {
        const float mode = Plain(kArpModeInternal);
        if (mode >= 0.0f && mode <= 5.0f && mode == std::floor(mode))
            Arpeggiator().SetPlainParameter(kArpMode, mode == 0.0f ? 0.0f : mode + 1.0f);
    }
    const bool unisonChanged = Changed(kUnisonOn) || Changed(kUnisonNb);
    if (unisonChanged) {
        const bool wasOn = mUnisonOn;
        const std::uint32_t oldCount = mUnisonCount;
        mUnisonOn = Norm(kUnisonOn) > 0.5f;
        mUnisonCount = static_cast<std::uint32_t>(Clamp(Finite(Plain(kUnisonNb)), 1.0f, 8.0f));
        if (Changed(kUnisonOn)) {
            // The oscillators spread their pitches only while unison is on: with it off every
            // voice plays the key's own pitch, whatever "Unison Detune" says.
            SetParameter(kOscUnison, mUnisonOn ? 1.0f : 0.0f);
            RerangeUnisonSpread();
        }
        if (wasOn && !mUnisonOn)
            DissolveStacks(oldCount);
        UpdateUnisonVoiceIndex();
        RebuildVoicePool();
    }
    if (Changed(kPolyphony)) {
        UpdatePolyphony(true);
        UpdateUnisonVoiceIndex();
        RebuildVoicePool();
    }
    if (Changed(kPolyphony) || Changed(kUnisonNb) || (Changed(kUnisonOn) && mUnisonOn))
        Reset(false);
    if (Changed(kModWheel)) {
        matrix.GlobalSourceSlot(kSourceModWheel)[0] = Norm(kModWheel);
        matrix.MarkSourcesChanged(1u << kSourceModWheel);
    }
    if (Changed(kPitchBend) || Changed(kPitchBendRange))
        for (std::uint32_t i = 0; i < mActiveCount; ++i)
            UpdateVoicePitch(mActive[i], false);
    if (Changed(kMasterTune))
        SetParameter(kOscMasterTune, Norm(kMasterTune));
    if (Changed(kAfterTouch)) {
        if (Plain(kAftertouchType) != 0.0f)
            SetPlainParameter(kAftertouchType, 0.0f);
        // Shared at once: switching later, on the type change, would zero the value written here.
        matrix.SetSourceMono(kSourceAftertouch, true);
        const float v = Norm(kAfterTouch);
        float* slot = matrix.GlobalSourceSlot(kSourceAftertouch);
        if (slot[0] != v * v * v)
            slot[0] = v * v * v;
        matrix.MarkSourcesChanged(1u << kSourceAftertouch);
    }
    if (Changed(kAftertouchType)) {
        const bool perVoice = Plain(kAftertouchType) == 1.0f;
        matrix.SetSourceMono(kSourceAftertouch, !perVoice);
        if (perVoice && !mPolyAftertouchSwitched)
            for (std::uint32_t i = 0; i < mActiveCount; ++i)
                matrix.VoiceSourceSlot(mActive[i], kSourceAftertouch)[0] = 0.0f;
    }
    mPolyAftertouchSwitched = false;
    if (Changed(kChord)) {
        if (mChordOn && Norm(kChord) <= 0.5f)
            for (const std::uint8_t interval : mChordIntervals)
                mRemovedIntervals.Add(interval);
        mChordOn = Norm(kChord) > 0.5f;
    }
    for (std::uint8_t interval = 1; interval <= 12; ++interval) {
        const std::uint32_t key = kChordKey1 + interval;
        if (!Changed(key))
            continue;
        if (Norm(key) > 0.5f) {
            mChordIntervals.Add(interval);
        } else if (mChordIntervals.Contains(interval)) {
            mChordIntervals.Remove(interval);
            mRemovedIntervals.Add(interval);
        }
    }
    if (Changed(kArpSeqOn))
        Arpeggiator().SetParameter(kArpSeqMode, Norm(kArpSeqOn) >= 0.5f ? 1.0f : 0.0f);
    for (std::uint32_t j = 0; j < 4; ++j)
        if (Changed(kFunc1Poly + j))
            matrix.SetSourceMono(kSourceFunction1 + j, Norm(kFunc1Poly + j) < 0.5f);
    if (Changed(kPortamento))
        mGlideTimeChanged = true;
    if ((Changed(kSpreadMode) || Changed(kSpreadGlobalAmount)) && Plain(kSpreadMode) == 0.0f)
        mSpread.SetTarget(Norm(kSpreadGlobalAmount));
    for (std::uint32_t j = 0; j < mPan.size(); ++j)
        if (Changed(kPanVoice1 + j))
            mPan[j].SetTarget(Plain(kPanVoice1 + j));
    if (mSpreadChanged) {
        const float a = Norm(kSpreadWithModulation);
        UpdateOscillatorSpread();
        for (std::uint32_t i = 0; i < mActiveCount; ++i)
            UpdateVoiceFilterSpread(mActive[i]);
        if (mPreviousSpread != 0.0f && a == 0.0f) {
            mCrossfadeRunning = true;
            mCrossfade.SetTarget(0.0f);
        } else if (mPreviousSpread == 0.0f && a != 0.0f) {
            mCrossfadeRunning = true;
            mCrossfade.SetTarget(1.0f);
        }
        mPreviousSpread = a;
        mSpreadChanged = false;
        mWidth.SetTarget(0.5f * a);
    }
    if (Changed(kOscSpreadGlobalAmount))
        UpdateOscillatorSpread();
    if (Changed(kFilterSpreadGlobalAmount))
        for (std::uint32_t i = 0; i < mActiveCount; ++i)
            UpdateVoiceFilterSpread(mActive[i]);
    if (Norm(kMpeEnabled) > 0.5f)
        for (std::uint32_t channel = 0; channel < 16; ++channel)
            if (Changed(kMpePitchBend0 + channel) || Changed(kMpePitchRange))
                for (const std::uint8_t v : mChannelVoices[channel])
                    UpdateVoicePitch(v, false);
    return true;
}

void ZephProcessor::UpdateOscillatorSpread()
{
    const float a = Norm(SynthParam::kSpreadWithModulation);
    dsp::ModuleParameter* target = FindParameter(kOscSpreadGlobal);
    if (target == nullptr)
        return;
    SetParameter(kOscSpreadGlobal, target->ToNormalized(a * Plain(SynthParam::kOscSpreadGlobalAmount)));
}

void ZephProcessor::UpdateVoiceFilterSpread(std::uint32_t v)
{
    FilterSpreaded& spreader = Filters().GetCopy(v);
    dsp::ModuleParameter* record = Filters().FindParameter(FilterSpreaded::kSpreadGlobalAmount);
    if (record == nullptr)
        return;
    const float amount =
        Norm(SynthParam::kSpreadWithModulation) * Plain(SynthParam::kFilterSpreadGlobalAmount) * mRandomValues[v];
    spreader.SetParameter(FilterSpreaded::kSpreadGlobalAmount, record->ToNormalized(amount));
}

void ZephProcessor::UpdatePolyphony(bool allowRaise)
{
    const float p = Finite(Plain(SynthParam::kPolyphony));
    std::uint32_t n = p < 8.0f ? static_cast<std::uint32_t>(std::max(p, 0.0f)) + 1 : (p == 8.0f ? 12u : 16u);
    if (allowRaise && mUnisonOn && mUnisonCount > n) {
        // A stack never holds more voices than are in use: the count rises to U, and the host
        // learns both values.
        n = mUnisonCount;
        AppendOutputParameter(SynthParam::kPolyphony,
                              OwnParameterAt(SynthParam::kPolyphony).ToNormalized(static_cast<float>(n - 1)));
        AppendOutputParameter(SynthParam::kUnisonNb,
                              OwnParameterAt(SynthParam::kUnisonNb).ToNormalized(static_cast<float>(n)));
    }
    mVoiceCount = std::min(n, kVoices);
}

void ZephProcessor::RerangeUnisonSpread()
{
    // Unison off keeps only a narrow detune range: 0..1 with unison on, 0..0.16 off; the knob's
    // position (normalized value) stays where it was.
    constexpr std::int32_t kKindLinear = 1;
    constexpr std::uint32_t index = ParameterLayout::kOscFirst + ZephOsc::kUnisonSpread;
    const float normalized = GetParameter(index);
    Oscillators().InitParameter(ZephOsc::kUnisonSpread, kKindLinear, 0.0f, mUnisonOn ? 1.0f : 0.16f, 1.0f, 0.5f,
                                false);
    dsp::ModuleParameter* own = FindParameter(index);
    if (own != nullptr)
        own->SetMapping(kKindLinear, 0.0f, mUnisonOn ? 1.0f : 0.16f, 1.0f, 0.5f, false);
    SetParameter(index, normalized);
}

std::uint32_t ZephProcessor::StackSize() const { return mUnisonOn ? mUnisonCount : 1u; }

bool ZephProcessor::IsMonoUnison() const { return mUnisonOn && mUnisonCount >= mVoiceCount; }

std::uint32_t ZephProcessor::StackStartLimit() const
{
    if (!mUnisonOn)
        return mVoiceCount;
    if (IsMonoUnison())
        return 1;
    return mVoiceCount % mUnisonCount == 0 ? mVoiceCount : mVoiceCount - mUnisonCount;
}

void ZephProcessor::MarkStolen(std::uint32_t v)
{
    VoiceRecord& voice = mVoices[v];
    if (voice.state == VoiceRecord::kBeingStolen)
        return;
    VoiceKillers().GetCopy(v).SetPlainParameter(VoiceKiller::kState, 1.0f);
    SetGate(v, 0.0f);
    voice.state = VoiceRecord::kBeingStolen;
}

void ZephProcessor::DissolveStacks(std::uint32_t oldCount)
{
    for (std::uint32_t i = 0; i < mActiveCount; ++i) {
        const std::uint32_t v = mActive[i];
        if (v % std::max(oldCount, 1u) == 0)
            continue;
        MarkStolen(v);
        mVoices[v].hasPending = false;
    }
}

void ZephProcessor::UpdateUnisonVoiceIndex()
{
    const std::uint32_t a = mUnisonOn ? mUnisonCount : std::min(mVoiceCount, 8u);
    Oscillators().SetPlainParameter(ZephOsc::kUnisonNb, static_cast<float>(a));
    for (std::uint32_t i = 0; i < kVoices; ++i)
        Oscillators().GetCopy(i).SetVoiceIndex(i % std::max(a, 1u));
}

void ZephProcessor::RebuildVoicePool()
{
    for (std::uint32_t v = 0; v < kVoices; ++v)
        mPool[v] = v;
}

// ---- notes --------------------------------------------------------------------------------

void ZephProcessor::ReleaseAllKeys()
{
    // The chord notes were keys the arpeggiator took in: they go with the others.
    mChordSources.Clear();
    Arpeggiator().ReleaseKeys();
}

void ZephProcessor::TakeArpeggiatorOutput(const dsp::EventQueue& queue)
{
    ++mBlockCounter;
    for (const dsp::QueuedEvent& event : queue) {
        const std::uint8_t kind = event.mStatus & 0xF0;
        const std::uint8_t channel = event.mStatus & 0x0F;
        if (kind == 0x90 && event.mData2 != 0) {
            mHeld.Add(NoteEntry{event.mData1, event.mData2, channel});
            NoteOn(event.mData1, event.mData2, channel);
        } else if (kind == 0x80 || kind == 0x90) {
            mHeld.Remove(event.mData1);
            NoteOff(event.mData1, false, false);
        }
    }
}

void ZephProcessor::ReportArpeggiatorWrites()
{
    // The arpeggiator quantises, draws and applies its lane values inside its parameter update;
    // what it wrote goes to the host like any value the engine reports.
    dsp::ArpSeqCore& arp = Arpeggiator();
    std::uint32_t written = arp.TakeLaneWrites();
    while (written != 0) {
        const auto k = static_cast<std::uint32_t>(std::countr_zero(written));
        written &= written - 1;
        const std::uint32_t local = dsp::ArpSeqCore::kPitch1 + k;
        AppendOutputParameter(ParameterLayout::kArpFirst + local, arp.GetParameter(local));
    }
}

void ZephProcessor::NoteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    const std::uint32_t n = mVoiceCount;
    if (!mUnisonOn) {
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t v = (mRoundRobin + k) % n;
            if (mVoices[v].state == VoiceRecord::kFree) {
                StartVoice(v, note, velocity, channel, true, false);
                return;
            }
        }
        StealVoice(note, velocity, channel);
        return;
    }
    if (!IsMonoUnison()) {
        const std::uint32_t u = mUnisonCount;
        for (std::uint32_t s = 0; s < StackStartLimit(); s += u) {
            bool free = true;
            for (std::uint32_t v = s; v < s + u && free; ++v)
                free = mVoices[v].state == VoiceRecord::kFree;
            if (free) {
                StartVoice(s, note, velocity, channel, true, false);
                return;
            }
        }
        StealVoice(note, velocity, channel);
        return;
    }
    // Mono unison: one stack from voice 0; a key pressed while another holds it glides there.
    if (mVoices[0].state == VoiceRecord::kFree) {
        StartVoice(0, note, velocity, channel, true, false);
    } else if (IsGateOn(0)) {
        StartVoice(0, note, velocity, channel, false, true);
    } else if (EnvelopeLevel(0) == 0.0f) {
        StartVoice(0, note, velocity, channel, true, false);
    } else {
        for (std::uint32_t v = 0; v < n; ++v) {
            MarkStolen(v);
            SetPending(v, note, velocity, channel);
        }
    }
}

void ZephProcessor::SetPending(std::uint32_t v, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    VoiceRecord& voice = mVoices[v];
    voice.hasPending = true;
    voice.pendingNote = note;
    voice.pendingVelocity = velocity;
    voice.pendingChannel = channel;
}

bool ZephProcessor::FindNoteToRelease(std::uint8_t note, std::uint32_t& found)
{
    const std::uint32_t last = std::min(kVoices, mUnisonCount * mVoiceCount);
    for (std::uint32_t v = 0; v < last; ++v) {
        const VoiceRecord& voice = mVoices[v];
        if (voice.state != VoiceRecord::kPlaying || voice.note != note || !IsGateOn(v))
            continue;
        if (mUnisonOn && v % mUnisonCount != 0)
            continue;
        found = v;
        return true;
    }
    return false;
}

void ZephProcessor::NoteOff(std::uint8_t note, bool force, bool repeat)
{
    std::uint32_t v = 0;
    while (FindNoteToRelease(note, v)) {
        const std::uint32_t stack = StackSize();
        if (!mUnisonOn) {
            if (force || !HandOverVoice(v))
                SetGate(v, 0.0f);
        } else if (IsMonoUnison() && mHeld.count > 0) {
            const NoteEntry& key = mHeld.entries[mHeld.count - 1];
            bool playing = false;
            for (std::uint32_t i = 0; i < mActiveCount; i += stack)
                playing = playing || (mVoices[mActive[i]].note == key.note &&
                                      mVoices[mActive[i]].state == VoiceRecord::kPlaying);
            if (playing) {
                for (std::uint32_t w = v; w < v + stack && w < kVoices; ++w)
                    SetGate(w, 0.0f);
            } else {
                StartVoice(v, key.note, key.velocity, key.channel, false, true);
            }
        } else if (force || !HandOverVoice(v)) {
            for (std::uint32_t w = v; w < v + stack && w < kVoices; ++w)
                SetGate(w, 0.0f);
        }
        if (!repeat)
            return;
    }
}

bool ZephProcessor::HandOverVoice(std::uint32_t a)
{
    if (Norm(SynthParam::kSustain) > 0.5f || !mSustainRelease)
        return false;
    const std::uint32_t step = StackSize();
    const std::uint32_t limit = std::max(StackStartLimit(), 1u);
    for (std::uint32_t i = mHeld.count; i-- > 0;) {
        const NoteEntry key = mHeld.entries[i];
        bool waiting = false;
        bool played = false;
        for (std::uint32_t s = 0; s < limit; s += step) {
            const VoiceRecord& voice = mVoices[s];
            waiting = waiting || (voice.hasPending && voice.pendingNote == key.note);
            played = played || (s != a && voice.state == VoiceRecord::kPlaying && voice.note == key.note);
        }
        if (waiting || played)
            continue;
        StartVoice(a, key.note, key.velocity, key.channel, false, true);
        return true;
    }
    return false;
}

void ZephProcessor::StealVoice(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    const std::uint32_t step = StackSize();
    const std::uint32_t limit = StackStartLimit();
    std::uint32_t winner = kVoices;
    float best = std::numeric_limits<float>::infinity();
    for (std::uint32_t v = 0; v < limit; v += step) {
        float score = IsGateOn(v) ? static_cast<float>(mVoices[v].startStamp) : EnvelopeLevel(v);
        if (mVoices[v].state == VoiceRecord::kBeingStolen)
            score += std::numeric_limits<float>::max();
        if (winner == kVoices || score < best) {
            winner = v;
            best = score;
        }
    }
    if (winner == kVoices)
        return;
    // The waiting note keeps its own channel: it restarts where it was played (MPE lists).
    for (std::uint32_t v = winner; v < winner + step && v < kVoices; ++v) {
        MarkStolen(v);
        SetPending(v, note, velocity, channel);
    }
}

void ZephProcessor::StartVoice(std::uint32_t a, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel,
                               bool add, bool legato, bool single)
{
    if (note > 127 || a >= kVoices)
        return;
    NoteChange();
    Modulations& matrix = Modulation().Matrix();
    const std::uint32_t stack = single ? 1u : StackSize();
    for (std::uint32_t v = a; v < a + stack && v < kVoices; ++v) {
        VoiceRecord& record = mVoices[v];
        // The pitch below reads the channel bend: the record carries the new channel first. A
        // voice restarted from a steal leaves the list of the channel it played before.
        if (record.state != VoiceRecord::kFree)
            mChannelVoices[record.channel & 0x0F].Remove(v);
        record.channel = channel & 0x0F;
        if (Norm(SynthParam::kMpeEnabled) > 0.5f)
            mChannelVoices[record.channel].Add(v);
        if (mLastNote < 0.0f) {
            mLastNote = note;
            for (BlockSmoother& glide : mGlide)
                glide.mTarget = glide.mCurrent = note;
        }
        mGlidesSettled = false;
        dsp::SmootherSRL& glide = mGlide[v];
        glide.SetTarget(note);
        glide.mTime = std::max(static_cast<double>(Finite(Plain(SynthParam::kPortamento))), dsp::Smoother::kMinTime);
        glide.UpdateCoefficients();
        UpdateVoicePitch(v, false);
        if (!legato) {
            SetGate(v, 1.0f);
            Functions& functions = VoiceFunctions().GetCopy(v);
            functions.RetriggerFunction(-1);
            for (std::uint32_t i = 0; i < 4; ++i)
                if (Norm(SynthParam::kFunc1Poly + i) < 0.5f)
                    VoiceFunctions().GetCopy(0).RetriggerFunction(static_cast<std::int32_t>(i));
            Filters().GetCopy(v).Reset(false);
            StartOscillators(v);
            ++mRoundRobin;
        }
        if (GetParameter(kLfoKeyRetrig) > 0.5f)
            static_cast<dsp::IGenerator&>(Modulation().MainLfo()).ResetPhase(); // virtual: the LFO's own restart
        record.note = note;
        record.velocity = velocity;
        record.hasPending = false;
        record.state = VoiceRecord::kPlaying;
        record.startStamp = mBlockCounter;
        if (add)
            InsertActiveVoice(v);
        mRandomState ^= mRandomState << 13;
        mRandomState ^= mRandomState >> 17;
        mRandomState ^= mRandomState << 5;
        mRandomValues[v] = static_cast<float>(mRandomState * 2.3283064365386963e-10 * 2.0 - 1.0);
        UpdateVoiceFilterSpread(v);
        matrix.VoiceSourceSlot(v, kSourceVelocity)[0] = mVelocityCurve[velocity & 0x7F];
        matrix.MarkSourcesChanged(1u << kSourceVelocity);
        matrix.SetVoiceActive(v, true);
        // Zeroed at every start, also when another voice's pressure changed earlier in the
        // block: skipping it then would leave the second voice of a chord its last note's pressure.
        matrix.VoiceSourceSlot(v, kSourceAftertouch)[0] = 0.0f;
        matrix.MarkSourcesChanged(1u << kSourceAftertouch);
        AppendOutputParameter(SynthParam::kVoicePlaying1 + v % 8, 1.0f);
    }
    if (!(Norm(SynthParam::kLegatoModulationsMode) >= 0.5f && mHeld.count > 1)) {
        mFocusVoice = a;
        matrix.SetFocusVoice(static_cast<std::int32_t>(a));
    }
}

void ZephProcessor::ReleaseFinishedVoices()
{
    Modulations& matrix = Modulation().Matrix();
    std::uint32_t i = 0;
    while (i < mActiveCount) {
        const std::uint32_t v = mActive[i];
        VoiceRecord& voice = mVoices[v];
        const bool released = !IsGateOn(v) && EnvelopeLevel(v) == 0.0f;
        const bool faded = voice.state == VoiceRecord::kBeingStolen &&
                           VoiceKillers().GetCopy(v).GetState() == VoiceKiller::kSilent;
        if (!released && !faded) {
            ++i;
            continue;
        }
        if (v != mFocusVoice)
            matrix.SetVoiceActive(v, false);
        VoiceEnvelopes().GetCopy(v).Reset(false);
        if (voice.state == VoiceRecord::kBeingStolen) {
            VoiceKillers().GetCopy(v).Reset(false);
            if (voice.hasPending && mHeld.Contains(voice.pendingNote)) {
                SetGate(v, 0.0f);
                StartVoice(v, voice.pendingNote, voice.pendingVelocity, voice.pendingChannel, false, false, true);
                ++i;
                continue;
            }
        }
        voice.state = VoiceRecord::kFree;
        voice.hasPending = false;
        mChannelVoices[voice.channel & 0x0F].Remove(v);
        RemoveActiveVoice(i);
    }
}

void ZephProcessor::InsertActiveVoice(std::uint32_t v)
{
    std::uint32_t at = 0;
    while (at < mActiveCount && mActive[at] < v)
        ++at;
    if (at < mActiveCount && mActive[at] == v)
        return;
    for (std::uint32_t j = mActiveCount; j > at; --j)
        mActive[j] = mActive[j - 1];
    mActive[at] = v;
    ++mActiveCount;
    SyncSoundingVoices();
}

void ZephProcessor::RemoveActiveVoice(std::uint32_t position)
{
    if (position >= mActiveCount)
        return;
    const std::uint32_t v = mActive[position];
    const std::uint32_t w = v % 8;
    if (mVoices[w].state == VoiceRecord::kFree && mVoices[w + 8].state == VoiceRecord::kFree)
        AppendOutputParameter(SynthParam::kVoicePlaying1 + w, 0.0f);
    for (std::uint32_t j = position + 1; j < mActiveCount; ++j)
        mActive[j - 1] = mActive[j];
    --mActiveCount;
    SyncSoundingVoices();
}

void ZephProcessor::SyncSoundingVoices()
{
    NoteChange(); // a voice started or stopped
    mSoundingVoices.Clear();
    for (std::uint32_t i = 0; i < mActiveCount; ++i)
        mSoundingVoices.Add(mActive[i]);
}

float ZephProcessor::BendSemitones()
{
    const float index = Clamp(Finite(Plain(SynthParam::kPitchBendRange)), 0.0f, 8.0f);
    return kBendRanges[static_cast<std::uint32_t>(index)] * Plain(SynthParam::kPitchBend);
}

void ZephProcessor::StartOscillators(std::uint32_t v)
{
    ZephOscSpreaded& oscillators = Oscillators().GetCopy(v);
    if (Plain(SynthParam::kSpreadMode) != 1.0f) {
        oscillators.Reset(false);
        return;
    }
    ZephOsc& first = oscillators.GetCopyA();
    ZephOsc& second = oscillators.GetCopyB();
    first.Reset(false);
    second.Reset(false);
    second.SetStartPhases(first.GetPhase1() + 0.1f, first.GetPhase2() + 0.1f);
}

void ZephProcessor::UpdateVoicePitch(std::uint32_t v, bool quantize)
{
    float p = static_cast<float>(mGlide[v].mCurrent);
    if (quantize)
        p = std::floor(p);
    float b = BendSemitones();
    if (Norm(SynthParam::kMpeEnabled) > 0.5f)
        b += Finite(Plain(SynthParam::kMpePitchRange)) *
             Finite(Plain(SynthParam::kMpePitchBend0 + (mVoices[v].channel & 0x0F)));
    const float b1 = Norm(SynthParam::kBendOsc2Only) > 0.5f ? 0.0f : b;
    ZephOscSpreaded& osc = Oscillators().GetCopy(v);
    osc.SetPlainParameter(ZephOsc::kKeyCV1, Clamp(p * kOneTwelfth + b1 * kOneTwelfth - 2.0f, -2.0f, 9.0f));
    osc.SetPlainParameter(ZephOsc::kKeyCV2, Clamp(p * kOneTwelfth + b * kOneTwelfth - 2.0f, -2.0f, 9.0f));
    Filters().GetCopy(v).SetPlainParameter(Filter::kKeyCV, Clamp(p * kOneTwelfth - 2.0f, -2.0f, 9.0f));
    WriteKeySource(Modulation().Matrix(), v, p + b);
}

void ZephProcessor::ApplyGlide()
{
    Modulations& matrix = Modulation().Matrix();
    dsp::ModuleParameter& portamento = Own(SynthParam::kPortamento);
    // Settled and unmodulated in the last block, and nothing changed since (the matrix's routes
    // change only with parameter writes).
    if (StillSteady() && mGlideSettledSerial + 1 == mBlockSerial) {
        mGlideSettledSerial = mBlockSerial;
        return;
    }
    const bool modulated = matrix.IsDestinationModulated(kGlideTimeDestination);
    // Every glide on its target with an unchanged time: the loop below would change nothing.
    if (mGlidesSettled && !modulated && !mGlideTimeChanged && mIdleShortcuts) {
        mGlideSettledSerial = mBlockSerial;
        return;
    }
    for (std::uint32_t k = 0; k < mVoiceCount; ++k) {
        const std::uint32_t v = mPool[k];
        dsp::SmootherSRL& glide = mGlide[v];
        if (modulated || mGlideTimeChanged) {
            float seconds = portamento.GetPlain();
            if (modulated)
                seconds = portamento.ToPlain(
                    Clamp(portamento.GetNormalized() + Finite(*matrix.GlobalDestinationValue(kGlideTimeDestination)),
                          0.0f, 1.0f));
            glide.mTime = std::max(static_cast<double>(Finite(seconds)), dsp::Smoother::kMinTime);
            glide.UpdateCoefficients();
        }
        if (glide.mCurrent != glide.mTarget) {
            glide.Next();
            UpdateVoicePitch(v, Norm(SynthParam::kPortamentoQuantized) > 0.5f);
        }
    }
    mGlideTimeChanged = false;
    mGlidesSettled = std::all_of(mGlide.begin(), mGlide.end(),
                                 [](const BlockSmoother& glide) { return glide.mCurrent == glide.mTarget; });
}

// ---- the block ----------------------------------------------------------------------------

float ZephProcessor::GlobalDestination(std::uint32_t d)
{
    return Finite(*Modulation().Matrix().GlobalDestinationValue(d));
}

bool ZephProcessor::Process(const dsp::ProcessContext& context)
{
    // The pass's own switches ("PresetLoading", "GuiVisible") and every reaction wait for a mark.
    if (!mIdleShortcuts || mSpreadChanged || AnyOwnChanged() || !AcceptsChannels(context)) {
        const bool processed = SynthProcessor::Process(context);
        mOutputsZeroedByCaller = false; // also when the block was refused before it could take it
        return processed;
    }
    mPolyAftertouchSwitched = false;
    const bool processed = ProcessSynth(context);
    SetNeedsUpdate(false);
    ClearOwnMarks();
    return processed;
}

void ZephProcessor::NoteContextChanges(const dsp::ProcessContext& block)
{
    const std::uint32_t tempoBits = BitsOf(block.mTempo);
    const std::uint32_t positionBits = BitsOf(block.mSongPosition);
    if (block.mFrames != mLastFrames || tempoBits != mLastTempoBits || positionBits != mLastSongPositionBits ||
        block.mPlaying != mLastPlaying || block.mTransportFlag != mLastTransportFlag || block.mMidiInput->Size() != 0)
        NoteChange();
    mLastFrames = block.mFrames;
    mLastTempoBits = tempoBits;
    mLastSongPositionBits = positionBits;
    mLastPlaying = block.mPlaying;
    mLastTransportFlag = block.mTransportFlag;
}

bool ZephProcessor::ProcessSynth(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    mPositiveZeroOutputs = false;
    const bool outputsZeroed = std::exchange(mOutputsZeroedByCaller, false);
    const bool usable = frames > 0 && frames % 4 == 0 && frames <= GetBlockSize() && context.mOutputsNb >= 2 &&
                        context.mOutputs != nullptr && context.mOutputs[0] != nullptr && context.mOutputs[1] != nullptr;
    if (!usable) {
        // A block this synthesizer was not laid out for: the given outputs stay silent.
        for (std::uint32_t c = 0; context.mOutputs != nullptr && c < context.mOutputsNb; ++c)
            if (context.mOutputs[c] != nullptr)
                std::fill(context.mOutputs[c], context.mOutputs[c] + std::min(frames, GetBlockSize()), 0.0f);
        return true;
    }
    dsp::ProcessContext block = context;
    if (block.mMidiInput == nullptr) {
        mNoInput.Clear();
        block.mMidiInput = &mNoInput;
    }
    NoteContextChanges(block);
    ++mBlockSerial;
    mSteady = mIdleShortcuts && mActiveCount == 0 && mChangeCount == mLastBlockChanges;
    mLastBlockChanges = mChangeCount;
    mSteadyBlocks += mSteady ? 1u : 0u;
    mDisplayCounter = mDisplayCounter >= 30 ? 0 : mDisplayCounter + 1;
    // With nothing queued and no interval to release the chord memory adds nothing.
    if (block.mMidiInput->Size() != 0 || mRemovedIntervals.count != 0)
        ApplyChordMemory(*block.mMidiInput);

    mArpOutput.Clear();
    dsp::ProcessContext arp = SectionContext(kArpSection, block);
    arp.mOutputs = nullptr;
    arp.mOutputsNb = 0;
    arp.mOutputEvents = &mArpOutput;
    const std::uint64_t quietBlocks = Arpeggiator().QuietBlocks();
    Arpeggiator().Process(arp);
    if (Arpeggiator().QuietBlocks() == quietBlocks) {
        TakeArpeggiatorOutput(mArpOutput);
        ReportArpeggiatorWrites();
    } else {
        ++mBlockCounter; // a quiet block hands out no note and writes no lane
    }

    Modulations& matrix = Modulation().Matrix();
    // The functions read and write only voice records of the matrix: when none changed since
    // their last block, their inputs and outputs hold what that block left.
    const std::uint64_t recordChanges = matrix.VoiceRecordChanges();
    VoiceFunctions().SetVoiceRecordsKept(mIdleShortcuts && recordChanges == mFunctionRecordChanges);
    mFunctionRecordChanges = recordChanges;
    VoiceFunctions().ProcessVoices(SectionContext(kFunctionSection, block), VoicePool());
    for (std::uint32_t s = 0; s < 4; ++s)
        matrix.GlobalSourceSlot(kSourceFunction1 + s)[0] = matrix.VoiceSourceSlot(0, kSourceFunction1 + s)[0];
    if (mDisplayCounter == 0) {
        const std::uint32_t m = static_cast<std::uint32_t>(Clamp(Finite(Plain(SynthParam::kSelectedFunc)), 0.0f, 3.0f));
        const std::uint32_t w = Norm(SynthParam::kFunc1Poly + m) >= 0.5f ? mFocusVoice : 0;
        const std::uint32_t first = kFunctionFeedbackFirst + kFunctionStride * m;
        const std::uint32_t local = first - ParameterLayout::kFunctionFirst;
        const float nextPoint = VoiceFunctions().ReadCopyParameter(w, local);
        const float position = VoiceFunctions().ReadCopyParameter(w, local + 1);
        SetParameter(first, nextPoint);
        SetParameter(first + 1, position);
        ReportFunctionOutputs();
    }
    // Steady: the pedal's value is the last block's, which already set what it sets.
    if (!StillSteady() && Norm(SynthParam::kSustain) < 0.5f)
        mSustainRelease = true;

    const std::span<const std::uint32_t> active = ActiveVoices();
    // With no voice to run, a voice section's block only clears its changed marks: a section
    // that has none is passed by.
    // (Each section is asked just before its turn, as the sections before it may mark it.)
    const bool runAll = !mIdleShortcuts || !active.empty();
    const bool runEnvelopes = runAll || VoiceEnvelopes().AnyChangedMark();
    if (runEnvelopes)
        VoiceEnvelopes().ProcessVoices(SectionContext(kEnvelopeSection, block), active);
    if (mDisplayCounter == 0) {
        // The editor's view of the mod envelope: where the focus voice's one runs.
        VoiceEnvelopes().ShowCopyValue(mFocusVoice, dsp::LoudnessEnvelope::kOutState);
        VoiceEnvelopes().ShowCopyValue(mFocusVoice, dsp::LoudnessEnvelope::kOutStatePhase);
    }
    dsp::ProcessContext bare = block;
    bare.mInputs = bare.mOutputs = nullptr;
    bare.mInputsNb = bare.mOutputsNb = 0;
    bare.mChangeCount = mChangeCount;
    Modulation().Process(bare);
    // The editor's view of the main LFO: the block's first value, the one the modulations used.
    ShowPlain(SynthParam::kOutLfoValue, Clamp(Finite(*Modulation().MainLfoOutput(0)), -1.0f, 1.0f));
    const bool runOscillators = runAll || Oscillators().AnyChangedMark();
    if (runOscillators)
        Oscillators().ProcessVoices(SectionContext(kOscSection, block), active);
    const bool runFilters = runAll || Filters().AnyChangedMark();
    if (runFilters)
        Filters().ProcessVoices(SectionContext(kFilterSection, block), active);
    const bool runKillers = runAll || VoiceKillers().AnyChangedMark();
    if (runKillers)
        VoiceKillers().ProcessVoices(SectionContext(kVoiceKillerSection, block), active);
    if (!runEnvelopes && !runOscillators && !runFilters && !runKillers)
        ++mPassedVoiceSectionBlocks;

    MixVoices(frames, block);
    ReleaseFinishedVoices();

    dsp::ProcessContext effects = SectionContext(kEffectsSection, block, context.mOutputs);
    Effects().ForgetOutputs();
    Effects().SetInputsPositiveZero(mBusesPositiveZero); // the rack's inputs are the VCA buses
    Effects().SetOutputsPositiveZero(outputsZeroed); // nothing in this block wrote them before the rack
    Effects().Process(effects);
    // The rack's outputs are +0 throughout when it rested, or when it was off and passed on
    // buses that held +0.
    const FXContainer::Outputs rack = Effects().LastOutputs();
    const bool zeroInput = mIdleShortcuts && (rack == FXContainer::Outputs::kPositiveZero ||
                                              (rack == FXContainer::Outputs::kInputs && mBusesPositiveZero));
    bool silent = true;
    bool passed = true;
    if (!(zeroInput && mDcAtZero[0]) && !(zeroInput && mDcAtZero[1])) {
        mDcAtZero = dsp::DcBlocker::ProcessPair(mDcBlockers[0], context.mOutputs[0], mDcBlockers[1],
                                                context.mOutputs[1], frames);
        passed = false;
        silent = mDcAtZero[0] && mDcAtZero[1];
    } else {
        for (std::uint32_t c = 0; c < 2; ++c) {
            // A blocker at +0 given a +0 block answers true and changes nothing.
            if (!(zeroInput && mDcAtZero[c])) {
                mDcAtZero[c] = mDcBlockers[c].Process(context.mOutputs[c], frames);
                passed = false;
            }
            silent = silent && mDcAtZero[c];
        }
    }
    mPassedDcBlocks += passed ? 1u : 0u;
    mPositiveZeroOutputs = ApplyOutputGain(context.mOutputs[0], context.mOutputs[1], frames, mIdleShortcuts && silent);
    ApplyGlide();
    return true;
}

void ZephProcessor::ReportFunctionOutputs()
{
    // The generators write "OutputValue" and "GateOut" inside their voice's copy; what the host
    // reads is the section's own record, which no block writes. Only the record changes: the
    // copies, parked or not, keep their state.
    FunctionSection& section = VoiceFunctions();
    for (std::uint32_t m = 0; m < Functions::kFunctionCount; ++m) {
        const std::uint32_t w = Norm(SynthParam::kFunc1Poly + m) >= 0.5f ? mFocusVoice : 0;
        for (const std::uint32_t field : {ZephFunction::Generator::kOutputValue, ZephFunction::Generator::kGateOut}) {
            const std::uint32_t local = kFunctionStride * m + field;
            if (dsp::ModuleParameter* record = section.FindParameter(local)) {
                record->mNormalized = section.ReadCopyParameter(w, local);
                record->mSyncState = dsp::ModuleParameter::kNormalizedNewer;
            }
        }
    }
}

void ZephProcessor::RunVca(dsp::VCA& vca, Section section, const dsp::ProcessContext& block)
{
    vca.Process(SectionContext(section, block));
}

void ZephProcessor::MixVoices(std::uint32_t frames, const dsp::ProcessContext& block)
{
    mBusesPositiveZero = false;
    // Only the mix below writes the two sums; after a block that mixed no voice they still hold
    // the +0 of their last clear.
    if (!mIdleShortcuts || frames > mClearSumFrames) {
        std::fill(BusBuffer(kLeftSum), BusBuffer(kLeftSum) + frames, 0.0f);
        std::fill(BusBuffer(kRightSum), BusBuffer(kRightSum) + frames, 0.0f);
        mClearSumFrames = frames;
    }
    if (mActiveCount != 0)
        mClearSumFrames = 0;
    // Steady: the mode the last block read.
    if (!(StillSteady() && mModeSerial + 1 == mBlockSerial))
        mPanModeMix = Plain(SynthParam::kSpreadMode) == 0.0f;
    mModeSerial = mBlockSerial;
    if (mPanModeMix) {
        MixPanMode(frames, block);
        return;
    }
    MixSpreadMode(frames, block);
    UpdateSpreadWithModulation();
}

void ZephProcessor::MixPanMode(std::uint32_t frames, const dsp::ProcessContext& block)
{
    float* left = BusBuffer(kLeftSum);
    float* right = BusBuffer(kRightSum);
    const float spread = static_cast<float>(mSpread.mCurrent);
    for (std::uint32_t i = 0; i < mActiveCount; ++i) {
        const std::uint32_t v = mActive[i];
        const float pan = mPan[v % 8].Next() * spread;
        const float toLeft = 1.0f - pan;
        const float toRight = 1.0f + pan;
        const float* a = Signal(kFilterFirst, v);
        const float* e = Signal(kAmplitude, v);
        for (std::uint32_t f = 0; f < frames; ++f) {
            const float x = a[f] * e[f];
            left[f] += x * toLeft;
            right[f] += x * toRight;
        }
    }
    if (KeepsQuietMix(frames, false)) {
        ++mQuietMixBlocks;
    } else {
        RunVca(VcaLeft(), kVcaLeftSection, block);
        RunVca(VcaRight(), kVcaRightSection, block);
        RecordQuietMix(frames, false);
    }
    mBusesPositiveZero = HoldsPositiveZeroMix();
    mSpread.SetTarget(Clamp(Norm(SynthParam::kSpreadGlobalAmount) + GlobalDestination(kSpreadDestination), 0.0f, 1.0f));
    mSpread.Next();
}

void ZephProcessor::MixSpreadMode(std::uint32_t frames, const dsp::ProcessContext& block)
{
    float* left = BusBuffer(kLeftSum);
    float* right = BusBuffer(kRightSum);
    float* outLeft = BusBuffer(kVcaLeftOutput);
    float* outRight = BusBuffer(kVcaRightOutput);
    if (mPreviousSpread == 0.0f && !mCrossfadeRunning) {
        for (std::uint32_t i = 0; i < mActiveCount; ++i) {
            const std::uint32_t v = mActive[i];
            const float* a = Signal(kFilterFirst, v);
            const float* e = Signal(kAmplitude, v);
            for (std::uint32_t f = 0; f < frames; ++f)
                left[f] += a[f] * e[f];
        }
        RunVca(VcaLeft(), kVcaLeftSection, block);
        std::copy(outLeft, outLeft + frames, outRight);
        mQuietMix.valid = false;
        return;
    }
    for (std::uint32_t i = 0; i < mActiveCount; ++i) {
        const std::uint32_t v = mActive[i];
        const float* a = Signal(kFilterFirst, v);
        const float* b = Signal(kFilterSecond, v);
        const float* e = Signal(kAmplitude, v);
        for (std::uint32_t f = 0; f < frames; ++f) {
            left[f] += a[f] * e[f];
            right[f] += b[f] * e[f];
        }
    }
    float* monoCopy = BusBuffer(kMixScratch0);
    if (KeepsQuietMix(frames, true)) {
        ++mQuietMixBlocks;
    } else {
        RunVca(VcaLeft(), kVcaLeftSection, block);
        RunVca(VcaRight(), kVcaRightSection, block);
        if (mCrossfadeRunning)
            std::copy(outLeft, outLeft + frames, monoCopy);
        if (mWidth.mCurrent == mWidth.mTarget) {
            // A settled width: the same per-sample arithmetic with one w, free of the ramp's branch.
            dsp::WidenStereo(outLeft, outRight, frames, static_cast<float>(mWidth.mCurrent));
        } else {
            for (std::uint32_t f = 0; f < frames; ++f) {
                const float w = mWidth.Next();
                const float sum = outLeft[f] + outRight[f];
                const float difference = outLeft[f] - outRight[f];
                outLeft[f] = sum * (1.0f - w) + difference * w;
                outRight[f] = sum * (1.0f - w) - difference * w;
            }
        }
        RecordQuietMix(frames, true);
    }
    mBusesPositiveZero = HoldsPositiveZeroMix();
    WriteSpreadDisplays();
    if (!mCrossfadeRunning)
        return;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const float c = mCrossfade.Next();
        outLeft[f] = c * outLeft[f] + (1.0f - c) * monoCopy[f];
        outRight[f] = c * outRight[f] + (1.0f - c) * monoCopy[f];
    }
    if (mCrossfade.mCurrent == mCrossfade.mTarget)
        mCrossfadeRunning = false;
}

bool ZephProcessor::KeepsQuietMix(std::uint32_t frames, bool spread)
{
    // With no voice mixed the sums hold +0; a settled VCA then writes its curve's value at +0
    // into every frame and changes no state when its modulation input is the one it last took
    // (its target stays), and the settled width maps that pair of values onto the same pair.
    const std::array<float, ModulationManager::kOutputCount>& modulation = Modulation().OutputValues();
    // Kept in the last block, and nothing changed since: the VCAs, the width and the sums are
    // as they were then; only the modulation inputs may have moved.
    if (StillSteady() && mQuietMix.valid && mQuietMix.keptSerial + 1 == mBlockSerial && mQuietMix.spread == spread &&
        BitsOf(modulation[ModulationManager::kLeftVolume]) == mQuietMix.leftVolumeBits &&
        BitsOf(modulation[ModulationManager::kRightVolume]) == mQuietMix.rightVolumeBits) {
        mQuietMix.keptSerial = mBlockSerial;
        return true;
    }
    if (!mIdleShortcuts || !mQuietMix.valid || mQuietMix.spread != spread || mQuietMix.frames != frames ||
        mActiveCount != 0 || frames > mClearSumFrames || mCrossfadeRunning || !VcaLeft().IsSettled() ||
        !VcaRight().IsSettled() || BitsOf(modulation[ModulationManager::kLeftVolume]) != mQuietMix.leftVolumeBits ||
        BitsOf(modulation[ModulationManager::kRightVolume]) != mQuietMix.rightVolumeBits)
        return false;
    if (spread &&
        (mWidth.mCurrent != mWidth.mTarget || BitsOf(static_cast<float>(mWidth.mCurrent)) != mQuietMix.widthBits))
        return false;
    // The buses still hold the recorded values: every writer of them (the VCAs, the mono copy,
    // the widening, the crossfade) runs only in a block that records anew or drops the record,
    // as does a rate change that lays them out again, and the rack only reads them.
    assert(dsp::HoldsOnlyBits(BusBuffer(kVcaLeftOutput), frames, mQuietMix.leftBits) &&
           dsp::HoldsOnlyBits(BusBuffer(kVcaRightOutput), frames, mQuietMix.rightBits));
    mQuietMix.keptSerial = mBlockSerial;
    return true;
}

bool ZephProcessor::HoldsPositiveZeroMix() const
{
    // Valid here only when this block kept the buses or recorded them (a recording starts
    // invalid): they hold these bits in every frame.
    return mIdleShortcuts && mQuietMix.valid && mQuietMix.leftBits == 0u && mQuietMix.rightBits == 0u;
}

void ZephProcessor::RecordQuietMix(std::uint32_t frames, bool spread)
{
    mQuietMix.valid = false;
    if (!mIdleShortcuts || mActiveCount != 0 || frames > mClearSumFrames || mCrossfadeRunning ||
        !VcaLeft().IsSettled() || !VcaRight().IsSettled() || (spread && mWidth.mCurrent != mWidth.mTarget))
        return;
    const float* left = BusBuffer(kVcaLeftOutput);
    const float* right = BusBuffer(kVcaRightOutput);
    // A block whose gain or width still moved may have ended on them: its values are those of a
    // settled block only when they are one value throughout (the last frame's is the settled one).
    const std::uint32_t leftBits = BitsOf(left[0]);
    const std::uint32_t rightBits = BitsOf(right[0]);
    if (!dsp::HoldsOnlyBits(left, frames, leftBits) || !dsp::HoldsOnlyBits(right, frames, rightBits))
        return;
    const std::array<float, ModulationManager::kOutputCount>& modulation = Modulation().OutputValues();
    mQuietMix.spread = spread;
    mQuietMix.frames = frames;
    mQuietMix.leftVolumeBits = BitsOf(modulation[ModulationManager::kLeftVolume]);
    mQuietMix.rightVolumeBits = BitsOf(modulation[ModulationManager::kRightVolume]);
    mQuietMix.widthBits = BitsOf(static_cast<float>(mWidth.mCurrent));
    mQuietMix.leftBits = leftBits;
    mQuietMix.rightBits = rightBits;
    mQuietMix.valid = true;
}

void ZephProcessor::WriteSpreadDisplays()
{
    using namespace SynthParam;
    const float movement = *Modulation().MovementLeft();
    // Only the spread LFO moves in a steady block: the same movement gives the same values.
    if (StillSteady() && mDisplayMemo.serial + 1 == mBlockSerial && BitsOf(movement) == mDisplayMemo.movementBits) {
        mDisplayMemo.serial = mBlockSerial;
        ShowPlain(kOutOscSpread, std::bit_cast<float>(mDisplayMemo.shownBits[0]));
        ShowPlain(kOutFilterSpread, std::bit_cast<float>(mDisplayMemo.shownBits[1]));
        ShowPlain(kOutLfoSpread, std::bit_cast<float>(mDisplayMemo.shownBits[2]));
        return;
    }
    const float g = Plain(kSpreadWithModulation);
    const float m = movement + 0.5f;
    const float oscSpread = m * g * Plain(kOscSpreadGlobalAmount) * kOscSpreadDisplay;
    ShowPlain(kOutOscSpread, oscSpread);
    const float filterSpread =
        mRandomValues[mFocusVoice] * Plain(kFilterSpreadGlobalAmount) * m * g * kFilterSpreadDisplay;
    ShowPlain(kOutFilterSpread, filterSpread);
    // The record GetParameter reads, kept from construction (the tables never move).
    const float lfoSpread =
        mMainLfoSpreadRecord != nullptr ? mMainLfoSpreadRecord->GetNormalized() : GetParameter(kMainLfoStereoSpread);
    const float shownLfoSpread = (2.0f * lfoSpread - 1.0f) * g;
    ShowPlain(kOutLfoSpread, shownLfoSpread);
    mDisplayMemo = {mBlockSerial, BitsOf(movement), {BitsOf(oscSpread), BitsOf(filterSpread), BitsOf(shownLfoSpread)}};
}

void ZephProcessor::ShowPlain(std::uint32_t index, float plain)
{
    // A display that already holds these very bits as its newest plain value, with no links,
    // would take the write unchanged: no changed mark, the same value and state.
    dsp::ModuleParameter& display = Own(index);
    if (mIdleShortcuts && GetParameterLinks(index - MemberParameterCount()).empty()) {
        // What the write would leave past this block: the plain value, newest. (Its changed
        // mark would be cleared at the block's end unread: the parameter pass ran before.)
        display.mPlain = dsp::detail::SanitizePlainValue(display, plain);
        display.mSyncState = dsp::ModuleParameter::kPlainNewer;
        return;
    }
    mShowingDisplay = true; // no section reads a display: not a change
    SetPlainParameter(index, plain);
    mShowingDisplay = false;
}

void ZephProcessor::UpdateSpreadWithModulation()
{
    const float destination = GlobalDestination(kSpreadDestination);
    // The same destination as in the last block, which left the amount as it was.
    if (StillSteady() && mSpreadMemo.serial + 1 == mBlockSerial && BitsOf(destination) == mSpreadMemo.destinationBits) {
        mSpreadMemo.serial = mBlockSerial;
        return;
    }
    const float value = Clamp(Norm(SynthParam::kSpreadGlobalAmount) + destination, 0.0f, 1.0f);
    if (value == Norm(SynthParam::kSpreadWithModulation)) {
        mSpreadMemo = {mBlockSerial, BitsOf(destination)};
        return;
    }
    SetParameter(SynthParam::kSpreadWithModulation, value); // a change: the next block reacts
    mSpreadChanged = true;
}

bool ZephProcessor::ApplyOutputGain(float* left, float* right, std::uint32_t frames, bool silent)
{
    // The same volume and a settled gain as in the last block, which left its silence as it was.
    if (silent && StillSteady() && mGainKeptSerial + 1 == mBlockSerial) {
        mGainKeptSerial = mBlockSerial;
        return true;
    }
    const float volumeDb = Finite(Plain(SynthParam::kMasterVolume));
    if (!(volumeDb == mMasterVolumeDb)) {
        mMasterGainTarget = static_cast<float>(std::pow(10.0, 0.05 * volumeDb));
        mMasterVolumeDb = volumeDb;
    }
    mMasterVolume.SetTarget(mMasterGainTarget);
    if (mMasterVolume.mCurrent == mMasterVolume.mTarget) {
        const float gain = kOutputGain * static_cast<float>(mMasterVolume.mCurrent);
        // +0 times a finite gain that is not negative stays +0.
        if (silent && std::isfinite(gain) && !std::signbit(gain)) {
            mGainKeptSerial = mBlockSerial;
            return true;
        }
        dsp::ScaleStereo(left, right, frames, gain);
        return false;
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
        const float gain = kOutputGain * mMasterVolume.Next();
        left[f] *= gain;
        right[f] *= gain;
    }
    return false;
}

} // namespace Kestova::Processor
