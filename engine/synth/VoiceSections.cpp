#include "engine/synth/VoiceSections.h"

#include "engine/dsp/VectorUnits.h"

#include <bit>
#include <cassert>
#include <numeric>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Kestova::Processor {

Osc::Osc(std::string name) : ModuleCloner(std::move(name))
{
    for (std::uint32_t voice = 0; voice < kSynthVoices; ++voice) {
        GetCopy(voice).GetCopyA().SetNoiseWords(&mNoise);
        GetCopy(voice).GetCopyB().SetNoiseWords(&mNoise);
    }
}

void Osc::Reset(bool markAllChanged)
{
    // Before the voices' resets: they draw their start phases from the words.
    if (markAllChanged)
        mNoise = dsp::NoiseWords{};
    Cloner::Reset(markAllChanged);
}

bool Osc::Groupable(std::span<const std::uint32_t> voices)
{
    if (!mGroupingAllowed)
        return false;
    // A lone oscillator gains nothing from a group.
    if (voices.size() == 1 && voices[0] < kSynthVoices && !GetCopy(voices[0]).IsActive())
        return false;
    std::uint32_t seen = 0;
    for (const std::uint32_t voice : voices) {
        if (voice < kSynthVoices) {
            if ((seen >> voice) & 1u)
                return false;
            seen |= 1u << voice;
        }
    }
    return true;
}

bool Osc::ProcessVoices(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
{
    if (!Groupable(voices))
        return Cloner::ProcessVoices(context, voices);
    if (!UpdateParameters(context))
        return false;
    const bool processed = ProcessGroup(context, voices);
    ClearChangedFlags();
    return processed;
}

bool Osc::DoProcess(const dsp::ProcessContext& context)
{
    if (!mGroupingAllowed)
        return Cloner::DoProcess(context);
    std::array<std::uint32_t, kSynthVoices> all{};
    std::iota(all.begin(), all.end(), 0u);
    return ProcessGroup(context, all);
}

bool Osc::ProcessGroup(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
{
    constexpr std::uint32_t in = ZephOscSpreaded::kInputCount;
    constexpr std::uint32_t out = ZephOscSpreaded::kOutputCount;
    if (context.mInputsNb != kSynthVoices * in || context.mOutputsNb != kSynthVoices * out ||
        context.mInputs == nullptr || context.mOutputs == nullptr)
        return false;
    bool allProcessed = true;
    mGroup.Begin();
    for (const std::uint32_t voice : voices) {
        if (voice >= kSynthVoices) {
            allProcessed = false;
            continue;
        }
        dsp::ProcessContext slice = context;
        slice.mInputs = context.mInputs + voice * in;
        slice.mInputsNb = in;
        slice.mOutputs = context.mOutputs + voice * out;
        slice.mOutputsNb = out;
        allProcessed = GetCopy(voice).ProcessInGroup(slice, mGroup) && allProcessed;
    }
    mGroupedBlocks += mGroup.GroupedCount();
    mGroup.Finish();
    return allProcessed;
}

void FunctionSection::SetSampleRate(float sampleRate)
{
    WriteBackReferences();
    ++mWrites;
    Cloner::SetSampleRate(sampleRate);
}

void FunctionSection::Clear()
{
    WriteBackReferences();
    ++mWrites;
    Cloner::Clear();
}

void FunctionSection::Reset(bool markAllChanged)
{
    WriteBackReferences();
    ++mWrites;
    Cloner::Reset(markAllChanged);
}

bool FunctionSection::SetParameter(std::uint32_t index, float normalized)
{
    // A repeated write (the display hands the focus voice's feedback back every few blocks)
    // changes no record, so the parked voices need not run. Only a coasted render can change a
    // record it reads: with none waiting, the reference positions stay where they are.
    const bool rendersWait = RendersWait();
    if (rendersWait)
        PrepareForWrite(index);
    if (WriteChangesNothing(index, normalized))
        return true;
    if (!rendersWait)
        PrepareForWrite(index);
    if (!OnlyRenderedOver(index))
        ++mWrites;
    return Cloner::SetParameter(index, normalized);
}

bool FunctionSection::OnlyRenderedOver(std::uint32_t index)
{
    const std::uint32_t local = index % Functions::kParametersPerFunction;
    const std::uint32_t function = index / Functions::kParametersPerFunction;
    if (index >= GetParameterCount() ||
        (local != ZephFunction::Generator::kFeedbackNextPoint && local != ZephFunction::Generator::kFeedbackPositionInSegment))
        return false;
    // No block reads these records; every block of a running curve writes them again, and a
    // coasted block's render does. A held block leaves them, so a parked voice whose function
    // holds must run its next block in full (as the write's changed flag makes it).
    for (std::uint32_t voice = 0; voice < kSynthVoices; ++voice) {
        const Functions& copy = Cloner::GetCopy(voice);
        if (copy.IsParked() && !IsStandIn(voice) && !copy.IsCoasting(function))
            return false;
    }
    return true;
}

bool FunctionSection::WriteChangesNothing(std::uint32_t index, float normalized)
{
    const std::uint32_t local = index % Functions::kParametersPerFunction;
    const std::uint32_t function = index / Functions::kParametersPerFunction;
    // Only the curve generator's own records: a function's switches may carry links.
    if (index >= GetParameterCount() || local >= ZephFunction::Generator::kParameterCount)
        return false;
    const auto bits = std::bit_cast<std::uint32_t>(dsp::SanitizeNormalized(normalized));
    const auto holds = [bits](const dsp::ModuleParameter& record) {
        return record.mSyncState == dsp::ModuleParameter::kNormalizedNewer &&
               std::bit_cast<std::uint32_t>(record.mNormalized) == bits;
    };
    if (!holds(*FindParameter(index)))
        return false;
    for (std::uint32_t voice = 0; voice < kSynthVoices; ++voice) {
        ZephFunction::Generator& generator = Cloner::GetCopy(voice).GetFunction(function).GetGenerator();
        // A stand-in's records are the leader's, checked there.
        if (generator.HasObservers() || (!IsStandIn(voice) && !holds(generator.Parameter(local))))
            return false;
    }
    return true;
}

bool FunctionSection::SetPlainParameter(std::uint32_t index, float plain)
{
    PrepareForWrite(index);
    ++mWrites;
    return Cloner::SetPlainParameter(index, plain);
}

void FunctionSection::InitParameter(std::uint32_t index, std::int32_t kind, float min, float max, float argument1,
                                    float argument2, bool inverted)
{
    PrepareForWrite(index);
    ++mWrites;
    Cloner::InitParameter(index, kind, min, max, argument1, argument2, inverted);
}

void FunctionSection::SetParameterDiscreteRange(std::uint32_t index, std::uint32_t count, float start, float step)
{
    PrepareForWrite(index);
    ++mWrites;
    Cloner::SetParameterDiscreteRange(index, count, start, step);
}

void FunctionSection::SetLoopRange(std::uint32_t function, bool on, std::uint32_t start, std::uint32_t end)
{
    if (function >= Functions::kFunctionCount)
        return;
    PrepareForWrite(function * Functions::kParametersPerFunction);
    ++mWrites;
    // As a parameter write: a stand-in takes it from the copy that carries it.
    for (std::uint32_t voice = 0; voice < kSynthVoices; ++voice)
        if (!IsStandIn(voice))
            Cloner::GetCopy(voice).GetFunction(function).GetGenerator().SetLoopRange(on, start, end);
}

Functions& FunctionSection::GetCopy(std::uint32_t voice)
{
    FinishCoasting(VoiceBit(voice));
    LeaveTwins(voice);
    Functions& copy = Cloner::GetCopy(voice);
    copy.Unpark();
    mAllParked = false;
    return copy;
}

dsp::ProcessContext FunctionSection::SliceFor(const dsp::ProcessContext& context, std::uint32_t voice) const
{
    dsp::ProcessContext slice = context;
    slice.mInputs = context.mInputs + voice * Functions::kInputCount;
    slice.mInputsNb = Functions::kInputCount;
    slice.mOutputs = context.mOutputs + voice * Functions::kOutputCount;
    slice.mOutputsNb = Functions::kOutputCount;
    return slice;
}

bool FunctionSection::RunVoice(const dsp::ProcessContext& context, std::uint32_t voice)
{
    Functions& copy = Cloner::GetCopy(voice);
    const dsp::ProcessContext slice = SliceFor(context, voice);
    if (copy.TryParkedBlock(slice, mWrites)) {
        ++mParkedInBlock;
        if (copy.IsCoasting()) {
            mCoastPending |= 1u << voice;
            ++mCoastedBlocks;
        }
        return true;
    }
    FinishCoasting(1u << voice);
    const bool ran = copy.Process(slice);
    if (ran)
        copy.NoteBlockRan(slice, mWrites);
    else
        copy.Unpark();
    return ran;
}

bool FunctionSection::ProcessVoices(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
{
    if (!UpdateParameters(context))
        return false;
    if (mRecordsKept && mPassWroteOutputs && TryRestStep(context, voices)) {
        mRecordsKept = false;
        ClearChangedFlags();
        return true;
    }
    if (context.mInputsNb != kSynthVoices * Functions::kInputCount ||
        context.mOutputsNb != kSynthVoices * Functions::kOutputCount || context.mInputs == nullptr ||
        context.mOutputs == nullptr)
        return false;
    // Only a whole-section pass leaves the outputs as the next one would write them.
    const bool kept = mRecordsKept && mPassWroteOutputs;
    mRecordsKept = false;
    mPassWroteOutputs = false;
    if (bool allProcessed = true; TryTwinPass(context, voices, allProcessed)) {
        ClearChangedFlags();
        return allProcessed;
    }
    if (TrySectionPass(context, voices, kept)) {
        mPassWroteOutputs = true;
        ClearChangedFlags();
        return true;
    }
    // Listed voices are no stand-ins here (the twins' pass took them, or none is listed).
    WriteBackParkedReferences();
    mAllParked = false;
    mParkedInBlock = 0;
    bool allProcessed = true;
    for (const std::uint32_t voice : voices) {
        if (voice >= kSynthVoices) {
            allProcessed = false;
            continue;
        }
        allProcessed = RunVoice(context, voice) && allProcessed;
    }
    if (allProcessed && mParkedInBlock == voices.size())
        RecordSectionPass(context, voices);
    ClearChangedFlags();
    return allProcessed;
}

namespace {

std::uint32_t FloatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Calls f(i) for each set bit i of `mask`, lowest first.
template <typename Mask, typename F>
void ForEachBit(Mask mask, F&& f)
{
    for (; mask != 0; mask &= mask - 1)
        f(static_cast<std::uint32_t>(std::countr_zero(mask)));
}

// As Functions::TryParkedBlock reads an amount input: a missing channel has no float's bits.
std::uint32_t AmountBits(const float* channel) { return channel != nullptr ? FloatBits(channel[0]) : 0xFFFFFFFFu; }

// `times` times reference[i] = reference[i] + step[i], one double addition after the other in
// each lane; sixteen lanes side by side in eight registers (the sums stay in registers, each
// lane's chain of additions waits only on itself).
void AddSteps(double* reference, const double* step, std::uint32_t lanes, std::uint32_t times)
{
    std::uint32_t lane = 0;
#if defined(__SSE2__)
    for (; lane + 16 <= lanes; lane += 16) {
        double* r = reference + lane;
        const double* a = step + lane;
        __m128d r0 = _mm_loadu_pd(r), r1 = _mm_loadu_pd(r + 2), r2 = _mm_loadu_pd(r + 4), r3 = _mm_loadu_pd(r + 6);
        __m128d r4 = _mm_loadu_pd(r + 8), r5 = _mm_loadu_pd(r + 10), r6 = _mm_loadu_pd(r + 12),
                r7 = _mm_loadu_pd(r + 14);
        for (std::uint32_t t = 0; t < times; ++t) {
            r0 = _mm_add_pd(r0, _mm_loadu_pd(a));
            r1 = _mm_add_pd(r1, _mm_loadu_pd(a + 2));
            r2 = _mm_add_pd(r2, _mm_loadu_pd(a + 4));
            r3 = _mm_add_pd(r3, _mm_loadu_pd(a + 6));
            r4 = _mm_add_pd(r4, _mm_loadu_pd(a + 8));
            r5 = _mm_add_pd(r5, _mm_loadu_pd(a + 10));
            r6 = _mm_add_pd(r6, _mm_loadu_pd(a + 12));
            r7 = _mm_add_pd(r7, _mm_loadu_pd(a + 14));
        }
        _mm_storeu_pd(r, r0);
        _mm_storeu_pd(r + 2, r1);
        _mm_storeu_pd(r + 4, r2);
        _mm_storeu_pd(r + 6, r3);
        _mm_storeu_pd(r + 8, r4);
        _mm_storeu_pd(r + 10, r5);
        _mm_storeu_pd(r + 12, r6);
        _mm_storeu_pd(r + 14, r7);
    }
#endif
    for (; lane < lanes; ++lane) {
        double sum = reference[lane];
        for (std::uint32_t t = 0; t < times; ++t)
            sum = sum + step[lane];
        reference[lane] = sum;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same additions, thirty-two lanes in eight registers.
[[gnu::target("avx")]] void AddStepsAvx(double* reference, const double* step, std::uint32_t lanes,
                                        std::uint32_t times)
{
    std::uint32_t lane = 0;
    for (; lane + 32 <= lanes; lane += 32) {
        double* r = reference + lane;
        const double* a = step + lane;
        __m256d r0 = _mm256_loadu_pd(r), r1 = _mm256_loadu_pd(r + 4), r2 = _mm256_loadu_pd(r + 8),
                r3 = _mm256_loadu_pd(r + 12);
        __m256d r4 = _mm256_loadu_pd(r + 16), r5 = _mm256_loadu_pd(r + 20), r6 = _mm256_loadu_pd(r + 24),
                r7 = _mm256_loadu_pd(r + 28);
        for (std::uint32_t t = 0; t < times; ++t) {
            r0 = _mm256_add_pd(r0, _mm256_loadu_pd(a));
            r1 = _mm256_add_pd(r1, _mm256_loadu_pd(a + 4));
            r2 = _mm256_add_pd(r2, _mm256_loadu_pd(a + 8));
            r3 = _mm256_add_pd(r3, _mm256_loadu_pd(a + 12));
            r4 = _mm256_add_pd(r4, _mm256_loadu_pd(a + 16));
            r5 = _mm256_add_pd(r5, _mm256_loadu_pd(a + 20));
            r6 = _mm256_add_pd(r6, _mm256_loadu_pd(a + 24));
            r7 = _mm256_add_pd(r7, _mm256_loadu_pd(a + 28));
        }
        _mm256_storeu_pd(r, r0);
        _mm256_storeu_pd(r + 4, r1);
        _mm256_storeu_pd(r + 8, r2);
        _mm256_storeu_pd(r + 12, r3);
        _mm256_storeu_pd(r + 16, r4);
        _mm256_storeu_pd(r + 20, r5);
        _mm256_storeu_pd(r + 24, r6);
        _mm256_storeu_pd(r + 28, r7);
    }
    for (; lane + 4 <= lanes; lane += 4) {
        __m256d sum = _mm256_loadu_pd(reference + lane);
        const __m256d add = _mm256_loadu_pd(step + lane);
        for (std::uint32_t t = 0; t < times; ++t)
            sum = _mm256_add_pd(sum, add);
        _mm256_storeu_pd(reference + lane, sum);
    }
    for (; lane < lanes; ++lane) {
        double sum = reference[lane];
        for (std::uint32_t t = 0; t < times; ++t)
            sum = sum + step[lane];
        reference[lane] = sum;
    }
}
#endif

} // namespace

bool FunctionSection::TrySectionPass(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices,
                                     bool kept)
{
    if (!mAllParked || mWrites != mAllWrites || context.mFrames != mAllFrames || context.mPlaying ||
        FloatBits(context.mTempo) != mAllTempoBits || FloatBits(context.mSongPosition) != mAllSongPositionBits ||
        context.mInputs != mAllInputs || context.mOutputs != mAllOutputs || voices.size() != mAllCount)
        return false;
    constexpr std::uint32_t functions = Functions::kFunctionCount;
    for (std::uint32_t i = 0; i < mAllCount; ++i)
        if (voices[i] != mAllVoices[i])
            return false;
    // Kept records: the last pass found the inputs as recorded and wrote the held outputs, and
    // nothing has written either since.
    for (std::uint32_t i = 0; i < mAllCount && !kept; ++i) {
        float* const* amounts = context.mInputs + voices[i] * Functions::kInputCount + functions;
        for (std::uint32_t k = 0; k < functions; ++k)
            if (AmountBits(amounts[k]) != mAmountBits[i * functions + k])
                return false;
    }
    // Coasting functions: the same rate inputs, and no step that would finish a one-shot.
    // Each lane's wrap test is kept for its step below (the state does not change in between).
    bool coastOn = true;
    std::uint64_t wrapping = 0;
    ForEachBit(mCoastLanes, [&](std::uint32_t lane) {
        const std::uint32_t voice = mAllVoices[lane / functions];
        const dsp::IGenerator::CoastState& state = mCoast[lane];
        const bool wraps = dsp::IGenerator::CoastWraps(state);
        // CoastsNext, with the wrap test done once
        coastOn = coastOn &&
                  (kept ||
                   AmountBits(context.mInputs[voice * Functions::kInputCount + lane % functions]) == mRateBits[lane]) &&
                  (!state.oneShot || !(state.counter + 1.0f > 0.0f) || !wraps);
        wrapping |= static_cast<std::uint64_t>(wraps) << lane;
    });
    if (!coastOn)
        return false;
    // Each voice's parked block: the same addition to each reference position (kept here until
    // something reads or changes a generator), the same held outputs.
    StepReferences();
    ForEachBit(mCoastLanes, [this, wrapping](std::uint32_t lane) {
        dsp::IGenerator::StepCoastState(mCoast[lane], ((wrapping >> lane) & 1u) != 0);
    });
    mCoastedBlocks += mCoastVoiceCount;
    for (std::uint32_t i = 0; i < mAllCount && !kept; ++i) {
        float* const* outputs = context.mOutputs + mAllVoices[i] * Functions::kOutputCount;
        for (std::uint32_t k = 0; k < functions; ++k)
            outputs[k][0] = mHeld[i * functions + k];
    }
    mKeptRecordPasses += kept ? 1u : 0u;
    ++mSectionPassBlocks;
    return true;
}

namespace {

// Whether the first `count` entries of both lists are the same, four at a time.
bool SameVoices(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t count)
{
    std::uint32_t i = 0;
#if defined(__SSE2__)
    __m128i difference = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4)
        difference = _mm_or_si128(difference,
                                  _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(difference, _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    for (; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

bool FunctionSection::TryRestStep(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
{
    // TrySectionPass's block with the records kept and no coasting lane: what is left of it is
    // the context test and the count of the reference positions' additions. (No twin: the twins'
    // pass would come first.)
    if (!mAllParked || !mRestable || mWrites != mAllWrites)
        return false;
    // The same nonzero change count as the last block that passed the whole test below: the
    // frames, tempo, song position and transport are that block's. The channel arrays and the
    // voice list are the synthesizer's own and move only with a counted write, but a caller may
    // hand other ones, so their addresses and sizes are still compared.
    const bool counted = context.mChangeCount != 0 && context.mChangeCount == mRestChangeCount &&
                         context.mInputs == mAllInputs && context.mOutputs == mAllOutputs &&
                         context.mInputsNb == kSynthVoices * Functions::kInputCount &&
                         context.mOutputsNb == kSynthVoices * Functions::kOutputCount &&
                         voices.data() == mRestVoices && voices.size() == mAllCount;
    if (!counted) {
        if (context.mFrames != mAllFrames || context.mPlaying || FloatBits(context.mTempo) != mAllTempoBits ||
            FloatBits(context.mSongPosition) != mAllSongPositionBits || context.mInputs != mAllInputs ||
            context.mOutputs != mAllOutputs || context.mInputsNb != kSynthVoices * Functions::kInputCount ||
            context.mOutputsNb != kSynthVoices * Functions::kOutputCount || voices.size() != mAllCount)
            return false;
        if (!SameVoices(voices.data(), mAllVoices.data(), mAllCount))
            return false;
        mRestChangeCount = context.mChangeCount;
        mRestVoices = voices.data();
    }
    StepReferences();
    ++mRestSteps; // a kept-record pass of the section too
    return true;
}

void FunctionSection::ReplayPendingSteps()
{
    if (mPendingSteps == 0)
        return;
    const std::uint32_t lanes = mAllCount * Functions::kFunctionCount;
#if defined(__x86_64__) || defined(__i386__)
    if (dsp::UseAvx())
        AddStepsAvx(mReference.data(), mStep.data(), lanes, mPendingSteps);
    else
#endif
        AddSteps(mReference.data(), mStep.data(), lanes, mPendingSteps);
    mPendingSteps = 0;
}

void FunctionSection::WriteBackParkedReferences()
{
    if (!mReferencesPending)
        return;
    ReplayPendingSteps();
    for (std::uint32_t lane = 0; lane < mAllCount * Functions::kFunctionCount; ++lane)
        mGenerators[lane]->SetHeldReferencePosition(mReference[lane]);
    // Coasted steps: their renders wait, as after any coasted block.
    ForEachBit(mCoastLanes, [this](std::uint32_t lane) { mGenerators[lane]->TakeCoastState(mCoast[lane]); });
    mCoastPending |= mCoastVoices;
    mReferencesPending = false;
}

void FunctionSection::RecordSectionPass(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
{
    if (!mSectionPassAllowed || voices.size() > kSynthVoices)
        return;
    std::uint32_t seen = 0;
    for (const std::uint32_t voice : voices) {
        // A voice listed twice steps twice per block: voice by voice only.
        if (voice >= kSynthVoices || ((seen >> voice) & 1u) != 0)
            return;
        seen |= 1u << voice;
    }
    assert(mPendingSteps == 0); // written back before the voice-by-voice block
    constexpr std::uint32_t functions = Functions::kFunctionCount;
    static_assert(kLanes <= 64, "one bit per lane");
    mCoastLanes = 0;
    mCoastVoices = 0;
    mAllCount = static_cast<std::uint32_t>(voices.size());
    for (std::uint32_t i = 0; i < mAllCount; ++i) {
        Functions& copy = Cloner::GetCopy(voices[i]);
        mAllVoices[i] = voices[i];
        for (std::uint32_t k = 0; k < functions; ++k) {
            const std::uint32_t lane = i * functions + k;
            ZephFunction& function = copy.GetFunction(k);
            mGenerators[lane] = &function.GetGenerator();
            mReference[lane] = mGenerators[lane]->GetReferencePosition();
            mStep[lane] = mGenerators[lane]->HeldReferenceStep(context.mFrames);
            mHeld[lane] = function.HeldScaled();
            mAmountBits[lane] = copy.ParkedAmountBits(k);
            if (copy.IsCoasting(k)) {
                // Disabled: its scaled output is 0.
                mHeld[lane] = 0.0f;
                mCoast[lane] = mGenerators[lane]->GetCoastState();
                mRateBits[lane] = copy.ParkedRateBits(k);
                mCoastLanes |= std::uint64_t{1} << lane;
                mCoastVoices |= 1u << voices[i];
            }
        }
    }
    mCoastVoiceCount = static_cast<std::uint32_t>(std::popcount(mCoastVoices));
    mAllWrites = mWrites;
    mAllFrames = context.mFrames;
    mAllTempoBits = FloatBits(context.mTempo);
    mAllSongPositionBits = FloatBits(context.mSongPosition);
    mAllInputs = context.mInputs;
    mAllOutputs = context.mOutputs;
    mAllParked = true;
    mRestable = mCoastLanes == 0 && mTwins == 0;
    mRestChangeCount = 0; // the next rest step tests the whole context once
    mRestVoices = nullptr;
}

void FunctionSection::FinishCoasting(std::uint32_t voices)
{
    WriteBackParkedReferences(); // the steps the section pass keeps come first
    voices &= mCoastPending;
    mCoastPending &= ~voices;
    ForEachBit(voices, [this](std::uint32_t voice) { Cloner::GetCopy(voice).FinishCoasting(); });
}

void FunctionSection::PrepareForWrite(std::uint32_t index)
{
    // A write reaches one function of each copy: only that function's render must come first
    // (the others' wait on; the copies stay pending).
    const std::uint32_t function = index / Functions::kParametersPerFunction;
    if (index >= GetParameterCount() || function >= Functions::kFunctionCount) {
        FinishCoasting(mCoastPending);
        return;
    }
    WriteBackParkedReferences();
    ForEachBit(mCoastPending, [this, function](std::uint32_t voice) { Cloner::GetCopy(voice).FinishCoasting(function); });
}

std::uint32_t FunctionSection::LeaderOf(std::uint32_t voice) const
{
    std::uint32_t found = voice;
    ForEachBit(mLeaders, [&](std::uint32_t leader) {
        if (((mGroup[leader] >> voice) & 1u) != 0)
            found = leader;
    });
    return found;
}

void FunctionSection::BringUpToDateFrom(std::uint32_t voice, std::uint32_t leader)
{
    if (!IsStandIn(voice))
        return;
    FinishCoasting(1u << leader);
    Cloner::GetCopy(voice).CopyStateFrom(Cloner::GetCopy(leader));
    SetStandIns(GetStandIns() & ~(1u << voice));
}

void FunctionSection::BringUpToDate(std::uint32_t voice)
{
    if (voice < kSynthVoices)
        BringUpToDateFrom(voice, LeaderOf(voice));
}

void FunctionSection::BringAllUpToDate()
{
    for (std::uint32_t voice = 0; GetStandIns() != 0 && voice < kSynthVoices; ++voice)
        BringUpToDate(voice);
}

void FunctionSection::MakeGroup(std::uint32_t members)
{
    if (members == 0)
        return;
    // The lowest member leads; it stands in for nothing, so it is brought up to date first.
    const auto leader = static_cast<std::uint32_t>(std::countr_zero(members));
    BringUpToDate(leader);
    if (std::popcount(members) < 2) {
        mTwins &= ~members; // one copy alone is no twin
        return;
    }
    mGroup[leader] = members;
    mLeaders |= 1u << leader;
}

void FunctionSection::SplitGroup(std::uint32_t leader, std::uint32_t part)
{
    const std::uint32_t group = mGroup[leader];
    const std::uint32_t withLeader = ((part >> leader) & 1u) != 0 ? part & group : group & ~part;
    const std::uint32_t other = group & ~withLeader;
    // The other part's copies still stand in for this leader: its new leader takes the state
    // from here, then the others stand in for that one (the same state).
    mGroup[leader] = 0;
    mLeaders &= ~(1u << leader);
    if (other != 0) {
        const auto next = static_cast<std::uint32_t>(std::countr_zero(other));
        BringUpToDateFrom(next, leader);
        MakeGroup(other);
    }
    MakeGroup(withLeader);
}

void FunctionSection::DissolveGroup(std::uint32_t leader)
{
    const std::uint32_t group = mGroup[leader];
    ForEachBit(group, [this, leader](std::uint32_t voice) { BringUpToDateFrom(voice, leader); });
    mGroup[leader] = 0;
    mLeaders &= ~(1u << leader);
    mTwins &= ~group;
}

void FunctionSection::LeaveTwins(std::uint32_t voice)
{
    if ((mTwins & VoiceBit(voice)) == 0)
        return;
    // The group goes on without it: a leaving leader hands its state and role to the next twin.
    SplitGroup(LeaderOf(voice), 1u << voice);
}

void FunctionSection::LeaveTwinsIn(std::uint32_t voices)
{
    ForEachBit(voices & ((1u << kSynthVoices) - 1u), [this](std::uint32_t voice) { LeaveTwins(voice); });
}

void FunctionSection::EndTwins()
{
    BringAllUpToDate();
    mGroup = {};
    mLeaders = 0;
    mTwins = 0;
}

namespace {

// A channel as a block of functions sees it: a missing input as kMissingChannel (no first
// value's bits), a present one as its first value's bits; an output as missing or not.
constexpr std::uint64_t kMissingChannel = std::uint64_t{1} << 32;

std::uint64_t InputKey(const float* channel)
{
    return channel != nullptr ? std::bit_cast<std::uint32_t>(channel[0]) : kMissingChannel;
}

// Written out channel by channel: a block of twins runs this for every follower.
template <std::size_t... C>
std::uint64_t InputDifference(float* const* in, const std::array<std::uint64_t, sizeof...(C)>& keys,
                              std::index_sequence<C...>)
{
    return ((InputKey(in[C]) ^ keys[C]) | ...);
}

template <std::size_t... C>
std::uint32_t MissingOutputs(float* const* out, std::index_sequence<C...>)
{
    return ((out[C] == nullptr ? 1u << C : 0u) | ...);
}

} // namespace

std::uint32_t FunctionSection::FollowersSeeingOtherBlocks(const dsp::ProcessContext& context,
                                                          std::uint32_t leader) const
{
    constexpr auto inputs = std::make_index_sequence<Functions::kInputCount>();
    constexpr auto outputs = std::make_index_sequence<Functions::kOutputCount>();
    std::array<std::uint64_t, Functions::kInputCount> leaderKeys{};
    float* const* leaderIn = context.mInputs + leader * Functions::kInputCount;
    for (std::uint32_t c = 0; c < Functions::kInputCount; ++c)
        leaderKeys[c] = InputKey(leaderIn[c]);
    const std::uint32_t leaderMissing = MissingOutputs(context.mOutputs + leader * Functions::kOutputCount, outputs);
    std::uint32_t others = 0;
    ForEachBit(mGroup[leader] & ~(1u << leader), [&](std::uint32_t voice) {
        const std::uint64_t difference =
            InputDifference(context.mInputs + voice * Functions::kInputCount, leaderKeys, inputs) |
            (MissingOutputs(context.mOutputs + voice * Functions::kOutputCount, outputs) ^ leaderMissing);
        others |= (difference != 0 ? 1u : 0u) << voice;
    });
    return others;
}

bool FunctionSection::TryTwinPass(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices,
                                  bool& allProcessed)
{
    if (mTwins == 0)
        return false;
    // A copy listed twice, a voice outside the section, an empty block or one longer than the
    // functions' scratch: voice by voice, as separate copies from now on.
    std::uint32_t listed = 0;
    bool plain = context.mFrames > 0 &&
                 context.mFrames <= Cloner::GetCopy(static_cast<std::uint32_t>(std::countr_zero(mTwins))).GetBlockLength();
    for (const std::uint32_t voice : voices) {
        plain = plain && voice < kSynthVoices && ((listed >> voice) & 1u) == 0;
        if (voice < kSynthVoices)
            listed |= 1u << voice;
    }
    if (!plain) {
        EndTwins();
        return false;
    }
    // Twins left out keep their state while the listed ones move on: a group that is listed in
    // part splits in two, each part a group of its own (a part of one copy is no group).
    ForEachBit(mLeaders, [this, listed](std::uint32_t leader) {
        const std::uint32_t group = mGroup[leader];
        if ((group & listed) != 0 && (group & ~listed) != 0)
            SplitGroup(leader, group & listed);
    });
    // A follower that would see another block than its leader runs its own from now on.
    std::uint32_t others = 0;
    ForEachBit(mLeaders & listed, [&](std::uint32_t leader) { others |= FollowersSeeingOtherBlocks(context, leader); });
    LeaveTwinsIn(others);
    const std::uint32_t listedLeaders = mLeaders & listed;
    if (listedLeaders == 0)
        return false;

    // The other listed voices run their own blocks: the whole-section pass's positions go back
    // into their generators first, and that pass starts afresh.
    WriteBackParkedReferences();
    mAllParked = false;
    const std::uint32_t followers = mTwins & ~mLeaders;
    allProcessed = true;
    for (const std::uint32_t voice : voices)
        if (((followers >> voice) & 1u) == 0)
            allProcessed = RunVoice(context, voice) && allProcessed;
    ForEachBit(listedLeaders, [&](std::uint32_t leader) {
        float* const* leaderOut = context.mOutputs + leader * Functions::kOutputCount;
        ForEachBit(mGroup[leader] & ~(1u << leader), [&](std::uint32_t voice) {
            float* const* out = context.mOutputs + voice * Functions::kOutputCount;
            for (std::uint32_t c = 0; c < Functions::kOutputCount; ++c)
                if (out[c] != nullptr)
                    out[c][0] = leaderOut[c][0];
        });
    });
    SetStandIns(followers);
    ++mTwinBlocks;
    // A leader whose functions all hold parks its group: the whole-section pass does better from
    // here on. A coasting leader goes on leading (its steps cost as little as any copy's).
    ForEachBit(listedLeaders, [this](std::uint32_t leader) {
        const Functions& leaderCopy = Cloner::GetCopy(leader);
        if (leaderCopy.IsParked() && !leaderCopy.IsCoasting())
            DissolveGroup(leader);
    });
    return true;
}

bool FunctionSection::DoProcess(const dsp::ProcessContext& context)
{
    std::array<std::uint32_t, kSynthVoices> all{};
    std::iota(all.begin(), all.end(), 0u);
    return ProcessVoices(context, all);
}

bool FilterSection::ProcessVoices(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
{
    if (!UpdateParameters(context))
        return false;
    const bool processed = ProcessGroup(context, voices);
    // The cloner's changed flags go whenever its parameter update let the block through.
    ClearChangedFlags();
    return processed;
}

bool FilterSection::DoProcess(const dsp::ProcessContext& context)
{
    std::array<std::uint32_t, kSynthVoices> all{};
    std::iota(all.begin(), all.end(), 0u);
    return ProcessGroup(context, all);
}

bool FilterSection::ProcessGroup(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
{
    constexpr std::uint32_t in = FilterSpreaded::kInputCount;
    constexpr std::uint32_t out = FilterSpreaded::kOutputCount;
    if (context.mInputsNb != kSynthVoices * in || context.mOutputsNb != kSynthVoices * out ||
        context.mInputs == nullptr || context.mOutputs == nullptr)
        return false;

    bool allProcessed = true;
    std::uint32_t filterCount = 0;
    std::uint32_t gatheredCount = 0;
    std::uint32_t seen = 0;
    for (const std::uint32_t voice : voices) {
        if (voice >= kSynthVoices) {
            allProcessed = false;
            continue;
        }
        if ((seen >> voice) & 1u)
            continue;
        seen |= 1u << voice;
        dsp::ProcessContext& slice = mSlices[voice];
        slice = context;
        slice.mInputs = context.mInputs + voice * in;
        slice.mInputsNb = in;
        slice.mOutputs = context.mOutputs + voice * out;
        slice.mOutputsNb = out;
        const std::uint32_t added =
            GetCopy(voice).AddToGroup(slice, mFilters.data() + filterCount, mContexts.data() + filterCount);
        if (added == 0) {
            allProcessed = false;
            continue;
        }
        filterCount += added;
        mGathered[gatheredCount++] = voice;
    }
    Filter::ProcessGroup(mFilters.data(), static_cast<int>(filterCount), mContexts.data());
    for (std::uint32_t k = 0; k < gatheredCount; ++k)
        GetCopy(mGathered[k]).FinishGroup();
    return allProcessed;
}

} // namespace Kestova::Processor
