/*
 * Computes the modulation of one block: a routing matrix and three LFOs (main, vibrato, spread)
 * are combined into per-voice pitch, pulse-width, cutoff and filter-spread values and one pair of
 * volume values. DoProcess runs the matrix first, hands its global destinations to the LFOs,
 * glides the two depths and then writes the outputs. The vibrato's value goes back into the matrix
 * as a source. When no voice plays and the matrix values read here stand still, ArmRest records
 * the block's constants, and RestBlock can then do the block's work from them. OnSampleRateChanged
 * has to come first, because it sizes the buffer the LFOs share.
 */
#include "engine/modulation/ModulationManager.h"

#include "engine/framework/BlockSize.h"
#include "engine/voice/gen/IGenerator.h"

#include <bit>


namespace Kestova::Processor {

namespace {

constexpr std::int32_t kKindExponential = 4;
constexpr std::int32_t kKindBipolarExponential = 5;

// Routing amounts are bipolar, so a route can subtract from its destination as well as add to it.
Modulations::Setup MatrixSetup()
{
    MappingTools::MappedRange amountRange;
    amountRange.minimum = -1.0f;
    amountRange.maximum = 1.0f;
    return {kContinuousSources, amountRange, kMonoSources, kMonoDestinations, "Modulations"};
}

// A NaN fails both comparisons and is returned unchanged; the bounds are only applied to ordered
// values.
float Clamp(float x, float low, float high)
{
    return x < low ? low : x > high ? high : x;
}

// One LFO's context for a block: the manager's block fields, its own channel tables.
dsp::ProcessContext MemberContext(const dsp::ProcessContext& block, const float** inputs, std::uint32_t inputCount,
                                  float** outputs, std::uint32_t outputCount)
{
    // Only the channel tables are replaced; frames, tempo and song position stay those of the
    // block. The context keeps the table pointers, so the caller's arrays must outlive it.
    // Side-chain and feedback channels are removed so that a member does not see the ones meant
    // for the whole section.
    dsp::ProcessContext context = block;
    context.mInputs = const_cast<float**>(inputs); // the LFOs only read their inputs
    context.mInputsNb = inputCount;
    context.mOutputs = outputs;
    context.mOutputsNb = outputCount;
    context.mSideChainInputs = nullptr;
    context.mSideChainInputsNb = 0;
    context.mFeedbacks = nullptr;
    context.mFeedbacksNb = 0;
    return context;
}

} // namespace

// The list is built on the first call and lives until the program ends. The constructor can
// therefore pass it to the base class before any member of this object exists.
const std::vector<std::string>& ModulationManager::OwnParameterNames()
{
    static const std::vector<std::string> names{
        "Frequency_Depth",      "LFO_Modulation_Depth",  "Osc1_FreqMod",          "Osc2_FreqMod",
        "Filter_FreqMod",       "Osc1_PWMod",            "Osc2_PWMod",            "LFO_VolumeMod",
        "Vibrato_Wave",         "Vibrato_Osc1",          "Vibrato_Osc2",          "LFO_KeyRetrig",
        "LFO_Quantize",         "Movement_Amount_Left",  "Movement_Amount_Right", "Movement_Amount_Filter",
        "Global_Spread_Amount_Internal"};
    return names;
}

ModulationManager::ModulationManager(const VoiceList* voices)
    : Container("", 0, 0, OwnParameterNames(), MatrixSetup(), "LFO", "Vibrato", "LFOSpread"), mVoices(voices)
{
    OwnParameter(kFrequencyDepth).SetMapping(kKindExponential, 0.0f, 1.0f, 6.5f, 0.5f, false);
    OwnParameter(kLfoModulationDepth).SetMapping(kKindExponential, 0.0f, 1.0f, 6.5f, 0.5f, false);
    // Three steps here match the three entries of the waveform table in UpdateParameters; change
    // both together.
    OwnParameter(kVibratoWave).SetDiscreteRange(3, 0.0f, 1.0f);
    for (const OwnIndex p : {kVibratoOsc1, kVibratoOsc2, kLfoKeyRetrig, kLfoQuantize})
        OwnParameter(p).SetDiscreteRange(2, 0.0f, 1.0f);
    SetUpMembers();
    SetIdleShortcutsAllowed(mIdleShortcuts);
}

// Gives the three LFOs and the two vibrato routes their starting state. For each LFO the rate's
// range is set before its plain value, since a plain value only has meaning within its range.
void ModulationManager::SetUpMembers()
{
    using Generator = dsp::IGenerator;

    Processor::LFO& main = MainLfo();
    main.InitParameter(Generator::kRateUnSynced, kKindExponential, 0.067f, 50.0f, 6.5f, 0.5f, false);
    main.SetPlainParameter(Generator::kRateUnSynced, 0.067f);
    main.SetParameter(Generator::kGateIn, 1.0f);
    main.SetParameter(Generator::kControlRate, 1.0f);
    main.SetSyncedRates(Generator::TripletSyncedRates());
    // The number of steps is taken from the table installed just above, so the synced rates must
    // be set first.
    main.SetParameterDiscreteRange(Generator::kRateSynced, static_cast<std::uint32_t>(main.GetSyncedRates().size()),
                                   0.0f, 1.0f);

    dsp::LFO& vibrato = VibratoLfo();
    vibrato.InitParameter(Generator::kRateUnSynced, kKindBipolarExponential, 0.063f, 13.5f, -4.5f, 0.5f, false);
    vibrato.SetPlainParameter(Generator::kRateUnSynced, 0.063f);
    // The vibrato starts with its stereo switch off; DoProcess still copes with two channels when
    // it picks the value to feed back.
    vibrato.SetParameter(dsp::LFO::kStereo, 0.0f);
    vibrato.SetParameter(Generator::kGateIn, 1.0f);
    vibrato.SetParameter(Generator::kControlRate, 1.0f);

    dsp::LFO& spread = SpreadLfo();
    spread.InitParameter(Generator::kRateUnSynced, kKindExponential, 0.0f, 3.0f, 5.0f, 0.5f, false);
    spread.SetPlainParameter(Generator::kRateUnSynced, 0.0f);
    spread.SetParameter(dsp::LFO::kStereo, 1.0f);
    spread.SetParameter(Generator::kGateIn, 1.0f);
    spread.SetParameter(Generator::kControlRate, 1.0f);
    spread.SetParameter(dsp::LFO::kAmp, 0.5f);

    // Starting amounts only: once a block size is known, DoProcess overwrites both cells in each
    // block from the oscillator switches.
    Matrix().SetAmount(kVibratoCell1, 1.0f);
    Matrix().SetAmount(kVibratoCell2, 1.0f);
}

void ModulationManager::OnSampleRateChanged(float sampleRate)
{
    // Everything that depends on the block size is rebuilt here: the LFO buffer, the channel
    // pointers into it and the depth glides. Until this has run, mBlockSize is 0 and DoProcess
    // does nothing.
    const std::uint32_t b = dsp::GetBlockSizeForSampleRate(sampleRate);
    mBlockSize = b;
    mRest.armed = false; // the buffers move
    // Main LFO, vibrato and spread LFO: two channels of B values each. The vibrato and spread
    // LFOs write here too rather than into their single-value targets, so that a host that
    // switches off their control-rate mode cannot make them write a whole block there.
    dsp::ResizeZeroed(mLfoBuffer, std::size_t{6} * b);
    // The channel pointers must be taken after the resize, which may move the storage. With b = 64
    // the buffer holds 384 floats: main LFO at 0 and 64, vibrato at 128 and 192, spread at 256 and
    // 320.
    float* buffer = mLfoBuffer.data();
    mLfoOutputs = {buffer, buffer + b};
    mVibratoOutputs = {buffer + 2 * b, buffer + 3 * b};
    mSpreadOutputs = {buffer + 4 * b, buffer + 5 * b};
    for (dsp::SmootherLPF* smoother : {&mPitchDepth, &mLfoDepth}) {
        // DoProcess advances each depth once per block, so one smoother step has to cover b
        // samples. The coefficients depend on both fields and are updated last.
        smoother->mStepCount = b;
        smoother->mSampleRate = sampleRate;
        smoother->UpdateCoefficients();
    }
}

void ModulationManager::OnReset(bool)
{
    mRest.armed = false;
    const float pitchDepth = OwnParameter(kFrequencyDepth).GetPlain();
    const float lfoDepth = OwnParameter(kLfoModulationDepth).GetPlain();
    // Target and current value are set together, so playback starts at the depth itself and not
    // with a glide towards it. Matrix modulation of the depths is left out here and joins with the
    // next DoProcess.
    mPitchDepth.mTarget = mPitchDepth.mCurrent = pitchDepth;
    mLfoDepth.mTarget = mLfoDepth.mCurrent = lfoDepth;
}

bool ModulationManager::UpdateParameters(const dsp::ProcessContext&)
{
    if (!IsOwnChanged(kVibratoWave))
        return true;
    // Indexed by the parameter's step: 0, 1 and 2 select waveform codes 2, 0 and 4. The limit of 2
    // in the next line keeps the index within the table.
    static constexpr float kWaveformCodes[3] = {2.0f, 0.0f, 4.0f};
    const std::int32_t w = dsp::IGenerator::PlainToIndex(OwnParameter(kVibratoWave).GetPlain(), 2);
    VibratoLfo().SetPlainParameter(dsp::LFO::kWaveform, kWaveformCodes[w]);
    return true;
}


void ModulationManager::UpdateDepthTarget(dsp::SmootherLPF& smoother, dsp::PlainValueMemo& memo, OwnIndex depth,
                                           std::uint32_t destination)
{
    dsp::ModuleParameter& parameter = OwnParameter(depth);
    const float y = Clamp(parameter.GetNormalized() + *Matrix().GlobalDestinationValue(destination), 0.0f, 1.0f);
    // Keeps the glide's threshold when unchanged; both depth smoothers are SmootherLPF members.
    smoother.dsp::SmootherLPF::SetTarget(memo.ToPlain(parameter, y));
}

bool ModulationManager::DoProcess(const dsp::ProcessContext& context)
{
    if (mBlockSize == 0) // no sample rate yet: nothing is wired
        return true;
    Modulations& matrix = Matrix();

    // Written before the matrix pass, so a switch change takes effect in the same block.
    matrix.SetAmount(kVibratoCell1, OwnSwitch(kVibratoOsc1) ? kVibratoAmount : 0.0f);
    matrix.SetAmount(kVibratoCell2, OwnSwitch(kVibratoOsc2) ? kVibratoAmount : 0.0f);

    // Destination 33 is rebuilt each block: a route from an event source lasts one block.
    const VoiceList noVoices;
    // Without a voice list the section runs as if no voice played: the LFOs, depths and volumes
    // are still computed.
    const VoiceList& voices = mVoices != nullptr ? *mVoices : noVoices;
    for (const std::uint8_t v : voices)
        if (v < kVoices) {
            *matrix.VoiceDestinationValue(v, kDestinationFilterSpread) = 0.0f;
            matrix.NoteVoiceRecordWrite();
        }

    // Runs ahead of the LFOs because their inputs below are its results. Its own vibrato source is
    // written only afterwards, so this pass reads the value left by the previous block.
    matrix.Process(MemberContext(context, nullptr, 0, nullptr, 0));

    const float* vibratoInputs[2] = {ConnectedGlobal(kDestinationVibratoRate), ConnectedGlobal(kDestinationVibratoAmp)};
    dsp::LFO& vibrato = VibratoLfo();
    const dsp::ProcessContext vibratoContext = MemberContext(context, vibratoInputs, 2, mVibratoOutputs.data(), 2);
    if (!vibrato.ProcessSteady(vibratoContext))
        vibrato.Process(vibratoContext);
    // Both vibrato outputs stand for source 8: the last channel written wins.
    *matrix.GlobalSourceSlot(kSourceVibrato) = mVibratoOutputs[vibrato.GetChannelCount() == 2 ? 1 : 0][0];

    // The empty middle entry keeps stereo spread at input 2; the position in the table decides
    // which input a pointer drives.
    const float* mainInputs[3] = {ConnectedGlobal(kDestinationMainLfoRate), nullptr,
                                  ConnectedGlobal(kDestinationMainLfoStereoSpread)};
    Processor::LFO& main = MainLfo();
    // Every block's values are rendered, heard or not: the editor's LFO display shows the first
    // (the synthesizer writes it each block), whether or not a voice or the volume rows take it.
    const float volume = *matrix.GlobalDestinationValue(kDestinationVolume);
    const dsp::ProcessContext mainContext = MemberContext(context, mainInputs, 3, mLfoOutputs.data(), 2);
    if (!main.ProcessSteady(mainContext))
        main.Process(mainContext);
    const float stereo = main.Parameter(Processor::LFO::kStereo).GetNormalized();

    const float* spreadInputs[2] = {nullptr, nullptr};
    const dsp::ProcessContext spreadContext = MemberContext(context, spreadInputs, 2, mSpreadOutputs.data(), 2);
    if (!SpreadLfo().ProcessSteady(spreadContext))
        SpreadLfo().Process(spreadContext);
    // The left spread value serves twice: for the left movement, and with this amount for every
    // sounding voice's filter spread.
    const float a = OwnNormalized(kMovementAmountFilter);
    const float sL = mSpreadOutputs[0][0];
    mMovementLeft = OwnNormalized(kMovementAmountLeft) * sL;
    mMovementRight = OwnNormalized(kMovementAmountRight) * mSpreadOutputs[1][0];

    UpdateDepthTarget(mPitchDepth, mPitchDepthMemo, kFrequencyDepth, kDestinationFrequencyDepth);
    UpdateDepthTarget(mLfoDepth, mLfoDepthMemo, kLfoModulationDepth, kDestinationLfoModulationDepth);
    // Call Next exactly once per block and after the targets are set; a second call would make the
    // glide run twice as fast.
    const float n = mPitchDepth.Next();
    const float o = mLfoDepth.Next();

    // Only the first sample of each channel is used, as one value for the whole block. With stereo
    // off, the second side repeats the first, so both outputs of a pair get the same LFO part.
    const float e = mLfoOutputs[0][0];
    const float f = stereo > 0.5f ? mLfoOutputs[1][0] : e;
    // Switches become factors of 0 or 1, so a switched-off row still carries its matrix modulation
    // and loses only the LFO part.
    const float s1 = OwnSwitch(kOsc1FreqMod) ? 1.0f : 0.0f;
    const float s2 = OwnSwitch(kOsc2FreqMod) ? 1.0f : 0.0f;
    const float sf = OwnSwitch(kFilterFreqMod) ? 1.0f : 0.0f;
    const float p1 = OwnSwitch(kOsc1PWMod) ? 1.0f : 0.0f;
    const float p2 = OwnSwitch(kOsc2PWMod) ? 1.0f : 0.0f;
    const float sv = OwnSwitch(kLfoVolumeMod) ? 1.0f : 0.0f;
    const float g = OwnNormalized(kGlobalSpreadAmountInternal);

    // Per-voice values lie in rows of kVoices entries, one row per output. Only listed voices are
    // written; the entries of the others keep their earlier values.
    float* r = mOutputs.data();
    for (const std::uint8_t v : voices) {
        if (v >= kVoices)
            continue;
        const auto dst = [&](std::uint32_t d) { return *matrix.VoiceDestinationValue(v, d); };
        const float pitch1 = dst(kDestinationOsc1Pitch);
        const float pitch2 = dst(kDestinationOsc2Pitch);
        const float pitchBoth = dst(kDestinationBothOscPitch);
        // With s1 = 1, e = 0.5, n = 0.2, pitch1 = 0.1 and pitchBoth = 0.05 the result is 0.1 +
        // 0.15 = 0.25.
        r[kOsc1PitchFirst * kVoices + v] = s1 * e * n + pitch1 + pitchBoth;
        r[kOsc1PitchSecond * kVoices + v] = s1 * f * n + pitch1 + pitchBoth;
        r[kOsc2PitchFirst * kVoices + v] = s2 * e * n + pitch2 + pitchBoth;
        r[kOsc2PitchSecond * kVoices + v] = s2 * f * n + pitch2 + pitchBoth;
        r[kOsc1PulseWidthFirst * kVoices + v] = p1 * e * o + dst(kDestinationOsc1PulseWidth);
        r[kOsc1PulseWidthSecond * kVoices + v] = p1 * f * o + dst(kDestinationOsc1PulseWidth);
        r[kOsc2PulseWidthFirst * kVoices + v] = p2 * e * o + dst(kDestinationOsc2PulseWidth);
        r[kOsc2PulseWidthSecond * kVoices + v] = p2 * f * o + dst(kDestinationOsc2PulseWidth);
        r[kFilterCutoffFirst * kVoices + v] = sf * e * n + dst(kDestinationFilterCutoff);
        r[kFilterCutoffSecond * kVoices + v] = sf * f * n + dst(kDestinationFilterCutoff);
        // Changed in place: the slot holds the matrix's sum on entry and the finished spread on
        // exit, which is why it is cleared before the next pass. With a = 0.5, sL = 0.4, a sum of
        // 0.1 and g = 0.5 it becomes (0.2 + 0.1) * 0.5 = 0.15.
        float* spread = matrix.VoiceDestinationValue(v, kDestinationFilterSpread);
        *spread = (a * sL + *spread) * g;
    }
    // The volume indices are direct positions in the output array, not rows to multiply by
    // kVoices. An LFO part of 0.8 plus a volume of 0.5 is limited to 1.
    r[kLeftVolume] = Clamp(sv * e * o + volume, -1.0f, 1.0f);
    r[kRightVolume] = Clamp(sv * f * o + volume, -1.0f, 1.0f);
    // Comes last because it judges the depths after their step, and while the input tables the
    // contexts point to are still in scope.
    ArmRest(context, vibratoContext, mainContext, spreadContext);
    return true;
}

// Decides whether the block just rendered can be continued from stored constants, and stores them
// if so. One failed condition is enough to keep DoProcess in charge.
void ModulationManager::ArmRest(const dsp::ProcessContext& block, const dsp::ProcessContext& vibrato,
                                const dsp::ProcessContext& main, const dsp::ProcessContext& spread)
{
    // Cleared first, so that each early return below leaves no older plan in force.
    mRest.armed = false;
    if (!mIdleShortcuts || (mVoices != nullptr && mVoices->count != 0))
        return;
    // The matrix values read here stand still: a pass in the same state recomputes none of them.
    using Mask = Modulations::DestinationMask;
    // The global destinations DoProcess reads. If the matrix recomputes one of them in each pass,
    // a stored copy would go stale, so the plan is refused; recomputed destinations outside this
    // set only require the pass itself to go on.
    constexpr Mask kRead = Mask{1} << kDestinationVolume | Mask{1} << kDestinationMainLfoRate |
                           Mask{1} << kDestinationFrequencyDepth | Mask{1} << kDestinationLfoModulationDepth |
                           Mask{1} << kDestinationVibratoRate | Mask{1} << kDestinationVibratoAmp |
                           Mask{1} << kDestinationMainLfoStereoSpread;
    Modulations& matrix = Matrix();
    const Mask recomputed = matrix.ContinuousDestinations();
    if ((recomputed & kRead) != 0 || !matrix.PassAsLast(block.mFrames))
        return;
    // Both depths settled: the next block sets the same targets, and a step of 0 keeps them.
    const auto settled = [](const dsp::SmootherLPF& s) {
        // Compares bits, not values: 0.0 and -0.0 count as different, and the smoother must have
        // landed exactly on its target, since being close would still leave steps to take.
        return std::bit_cast<std::uint64_t>(s.mCurrent) == std::bit_cast<std::uint64_t>(s.mTarget);
    };
    if (!settled(mPitchDepth) || !settled(mLfoDepth))
        return;
    // In the members' order; each keeps its block's constants from the inputs just handed.
    if (!VibratoLfo().ArmRest(vibrato) || !MainLfo().ArmRest(main) || !SpreadLfo().ArmRest(spread))
        return;
    RestPlan& r = mRest;
    r.matrixPass = recomputed != 0;
    // These fields describe the state the plan was made in. RestBlock checks neither them nor the
    // armed flag, so its caller must have made sure that the plan still holds.
    r.frames = block.mFrames;
    r.tempo = block.mTempo;
    r.songPosition = block.mSongPosition;
    r.focusVoice = matrix.GetFocusVoice();
    r.activeVoices = matrix.GetActiveVoices();
    r.movementLeft = OwnNormalized(kMovementAmountLeft);
    r.movementRight = OwnNormalized(kMovementAmountRight);
    r.volumeSwitch = OwnSwitch(kLfoVolumeMod) ? 1.0f : 0.0f;
    // The pitch depth needs no copy: it only enters the per-voice rows, and no voice is listed
    // while a plan is armed.
    r.lfoDepth = static_cast<float>(mLfoDepth.mCurrent);
    r.volume = *matrix.GlobalDestinationValue(kDestinationVolume);
    r.stereo = MainLfo().Parameter(Processor::LFO::kStereo).GetNormalized() > 0.5f;
    // Points into mLfoBuffer, so the plan must not outlive a resize of that buffer.
    r.vibratoValue = mVibratoOutputs[VibratoLfo().GetChannelCount() == 2 ? 1 : 0];
    r.armed = true;
}

// The whole section's block in the state ArmRest found, with nothing changed since: the matrix
// pass when it recomputes anything, the three LFOs' steps and renders, and the values that follow
// from their outputs. The per-voice values, the matrix amounts and the depths hold their bits.
bool ModulationManager::RestBlock(const dsp::ProcessContext& context)
{
    dsp::LFO& vibrato = VibratoLfo();
    Processor::LFO& main = MainLfo();
    dsp::LFO& spread = SpreadLfo();
    // All wraps and finishes are asked before any LFO is stepped. If one LFO would finish, the
    // function returns false with no output written and no LFO rendered, and the block is left to
    // the full path.
    const bool vibratoWraps = vibrato.RestWraps();
    const bool mainWraps = main.RestWraps();
    const bool spreadWraps = spread.RestWraps();
    if (vibrato.RestFinishes(vibratoWraps) || main.RestFinishes(mainWraps) || spread.RestFinishes(spreadWraps))
        return false;
    Modulations& matrix = Matrix();
    // Stays ahead of the vibrato's write to its source slot, as in DoProcess, so the matrix sees
    // the previous block's vibrato in both paths.
    if (mRest.matrixPass)
        matrix.Process(MemberContext(context, nullptr, 0, nullptr, 0));
    // The main LFO first: its value is the longest chain of the block (two libm calls and the
    // smoother), and the vibrato's and spread's independent work overlaps it.
    main.RestBlock(mainWraps, mLfoOutputs.data());
    vibrato.RestBlock(vibratoWraps, mVibratoOutputs.data());
    *matrix.GlobalSourceSlot(kSourceVibrato) = *mRest.vibratoValue;
    spread.RestBlock(spreadWraps, mSpreadOutputs.data());
    // Uses the amounts stored by ArmRest with this block's fresh spread values; only the LFO side
    // moves during rest.
    mMovementLeft = mRest.movementLeft * mSpreadOutputs[0][0];
    mMovementRight = mRest.movementRight * mSpreadOutputs[1][0];
    const float e = mLfoOutputs[0][0];
    const float f = mRest.stereo ? mLfoOutputs[1][0] : e;
    const float sv = mRest.volumeSwitch;
    const float o = mRest.lfoDepth;
    // Same expression and order of operations as in DoProcess, so that switching between the two
    // paths makes no step in the volume.
    mOutputs[kLeftVolume] = Clamp(sv * e * o + mRest.volume, -1.0f, 1.0f);
    mOutputs[kRightVolume] = Clamp(sv * f * o + mRest.volume, -1.0f, 1.0f);
    ++mRestBlocks;
    return true;
}

} // namespace Kestova::Processor
