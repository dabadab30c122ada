#pragma once

#include "engine/dsp/DcBlocker.h"
#include "engine/framework/EventQueue.h"
#include "engine/framework/Smoother.h"
#include "engine/synth/FunctionLoops.h"
#include "engine/synth/NoteUtils.h"
#include "engine/synth/SynthProcessor.h"
#include "engine/synth/ZephTree.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

namespace Kestova::Processor {

// The product's synthesizer: the module tree, the note path (chord memory, arpeggiator, voice
// allocation), the per-block processing of the active voices, the stereo voice mix (pan mode,
// or mono/stereo spread with a width ramp and a 0.1 s mono/stereo crossfade), the effect rack
// and the master gain. One engine block per ProcessSynth call, at most GetBlockSize() frames.
//
// Voice allocation: round robin over free voices, unison stacks of U voices (or one mono stack
// that glides legato between held keys), stealing whole stacks with a 3 ms fade, hand-over of a
// released voice to a held key that lost its voice, MPE channel lists with their bends, and
// polyphonic aftertouch.
//
// Engine thread only; after SetSampleRate nothing allocates.
class ZephProcessor : public SynthProcessor<ZephTree, 256, 10>, public INoteUtils<kSynthVoices>
{
public:
    static constexpr std::uint32_t kVoices = kSynthVoices;
    static constexpr float kOutputGain = 238.86f;
    static constexpr float kMaxSampleRate = 192000.0f;

    ZephProcessor();

    float GetMaxSampleRate() const override { return kMaxSampleRate; }
    // The container's block; with no synth-level parameter marked (and no spread change) the
    // parameter pass, which would find nothing to do, is passed by.
    bool Process(const dsp::ProcessContext& context) override;
    void Clear() override;
    // Synth-level writes follow their links; "Panic" at 0.5 or more resets at once. "PresetLoading"
    // falling back below 0.5 ends a patch load: the whole patch is in place, and a full reset
    // leaves the synthesizer as a newly built one given it (voices and effect tails gone,
    // smoothers on the new values, every random sequence back at its seed).
    // "VST3_CtrlAllNotesOff" going from below 0.5 to 0.5 or more lets every key go at the next
    // block, as their note-offs would (releases play; the pedal still holds what it holds); the
    // value itself is only stored.
    bool SetParameter(std::uint32_t index, float normalized) override;
    bool SetPlainParameter(std::uint32_t index, float plain) override;
    void GetParameterDisplayText(std::uint32_t index, std::uint32_t bufferSize, char* text) override;

    // The MIDI handler called as each event arrives, before the block runs; only polyphonic
    // aftertouch acts at once: it makes the aftertouch source per voice ("Aftertouch Type" 1)
    // and sets (pressure / 127)^3 on the first playing voice of the note. Answers true.
    bool HandleMidiEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    // The processor adapter runs a block with Process: the block preparation, then (when it
    // agrees and the channels fit) the block, then the synth-level changed flags are cleared.

    void NoteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) override;
    void NoteOff(std::uint8_t note, bool force, bool repeat) override;

    // The velocity response: the level (0..1) the velocity source takes for each note-on
    // velocity 0..127; a freshly made synthesizer holds velocity / 127. The block is the 128
    // levels and then a mark of 1.0: a block of exactly 129 finite floats that ends with the mark
    // replaces the whole table (levels limited to 0..1) and answers true. The all-zero block is
    // the table not given yet (what a controller holds before it first writes one): it changes
    // nothing and answers true. Any other block changes nothing and answers false. Voices started
    // afterwards read the new table.
    static constexpr std::uint32_t kVelocityCurveSize = 128;
    static constexpr std::uint32_t kVelocityCurveBlockFloats = kVelocityCurveSize + 1;
    static constexpr float kVelocityCurveMark = 1.0f;
    bool SetVelocityCurve(const void* data, std::uint64_t size);
    std::span<const float, kVelocityCurveSize> VelocityCurve() const
    {
        return std::span<const float, kVelocityCurveSize>(mVelocityCurve.data(), kVelocityCurveSize);
    }
    // The levels and the mark, as the data parameter carries them.
    const float* VelocityCurveBlock() const { return mVelocityCurve.data(); }

    // The functions' loop ranges (FunctionLoops): parameters the processor adapter numbers after
    // its own. A write reaches every voice's function at once.
    static constexpr std::uint32_t kLoopParameterCount = FunctionLoops::kParameterCount;
    std::string GetLoopParameterName(std::uint32_t index) const { return mLoops.GetName(index); }
    bool SetLoopParameter(std::uint32_t index, float normalized);
    float GetLoopParameter(std::uint32_t index) { return mLoops.Get(index); }
    dsp::ModuleParameter* FindLoopParameter(std::uint32_t index) { return mLoops.Find(index); }

    // Voice state for tests and displays.
    std::span<const std::uint32_t> ActiveVoices() const { return {mActive.data(), mActiveCount}; }
    std::span<const std::uint32_t> VoicePool() const { return {mPool.data(), mVoiceCount}; }
    std::uint32_t VoiceCount() const { return mVoiceCount; }
    bool IsGateOn(std::uint32_t v);
    float EnvelopeLevel(std::uint32_t v);
    float GlidePitch(std::uint32_t v) const { return static_cast<float>(mGlide[v].mCurrent); }
    float MasterGain() const { return static_cast<float>(mMasterVolume.mCurrent); }
    float Width() const { return static_cast<float>(mWidth.mCurrent); }
    float Crossfade() const { return static_cast<float>(mCrossfade.mCurrent); }
    bool IsCrossfadeRunning() const { return mCrossfadeRunning; }
    // Blocks whose VCAs and widening were not run: the buses held what they would have written.
    std::uint64_t QuietMixBlocks() const { return mQuietMixBlocks; }
    // Blocks with no voice to run in which no voice section had a changed mark: none was called.
    std::uint64_t PassedVoiceSectionBlocks() const { return mPassedVoiceSectionBlocks; }
    // Whether the last block left both outputs holding +0 in every frame, known without reading
    // them (the silent path: the buses, the rack, the DC blockers and the gain left +0 as it
    // was); cleared by the call. False when unknown.
    bool TakePositiveZeroOutputs() { return std::exchange(mPositiveZeroOutputs, false); }
    // Told by the caller before a block whose two output buffers it has zeroed (+0 in every frame):
    // the rack, which writes them first, need not clear them again when it writes +0. Taken by
    // the next block only.
    void SetOutputsZeroedByCaller() { mOutputsZeroedByCaller = true; }
    // Blocks whose DC blockers were passed by: their input known +0, their state +0.
    std::uint64_t PassedDcBlocks() const { return mPassedDcBlocks; }
    float VoiceRandomValue(std::uint32_t v) const { return mRandomValues[v]; }
    // Counts the changes a block cannot know from its own state: parameter writes from outside
    // a block (and the synthesizer's own writes of values other sections read), MIDI, voice
    // starts and stops, resets, rate changes and a context unlike the last block's. Never 0;
    // each block's contexts carry it (ProcessContext::mChangeCount).
    std::uint64_t ChangeCount() const { return mChangeCount; }
    // Blocks that found no change since the start of the previous one, no voice and the
    // shortcuts on: they reuse what that block worked out (displays, spread, gain, glide).
    std::uint64_t SteadyBlocks() const { return mSteadyBlocks; }
    // Off: idle blocks take no shortcut (the voice sums are cleared every block, the main LFO
    // renders unheard values), for tests.
    void SetIdleShortcutsAllowed(bool allowed)
    {
        mIdleShortcuts = allowed;
        mClearSumFrames = 0;
        mQuietMix.valid = false;
        Arpeggiator().SetQuietBlocksAllowed(allowed);
        Modulation().SetIdleShortcutsAllowed(allowed);
        Effects().SetRestShortcutsAllowed(allowed);
        NoteChange();
    }
    // The voice random values (filter spread) come from a generator seeded at construction; a
    // full reset starts it over from the last seed given here.
    void SeedRandom(std::uint32_t seed);

protected:
    void OnSynthSampleRateChanged(float sampleRate) override;
    void OnSynthReset(bool markAllChanged) override;
    bool UpdateSynthParameters(const dsp::ProcessContext& context) override;
    bool ProcessSynth(const dsp::ProcessContext& context) override;

private:
    // Parameter access by engine index (synth-level).
    bool Changed(std::uint32_t index) const { return IsOwnChanged(index - MemberParameterCount()); }
    // The synth-level record of engine index `index` (one of SynthParam's, which are all
    // synth-level: no range check on the block's path).
    dsp::ModuleParameter& Own(std::uint32_t index)
    {
        assert(index >= MemberParameterCount() && index - MemberParameterCount() < OwnParameterCount());
        return OwnParameter(index - MemberParameterCount());
    }
    float Norm(std::uint32_t index) { return Own(index).GetNormalized(); }
    float Plain(std::uint32_t index) { return Own(index).GetPlain(); }

    // The "PresetLoading" edge: whether a write to `index` may end a patch load, and the full
    // reset once it has.
    bool IsLoadingPatch(std::uint32_t index);
    void EndPatchLoad(bool wasLoading);

    void ReleaseAllKeys();
    void TakeArpeggiatorOutput(const dsp::EventQueue& queue);
    void ReportArpeggiatorWrites();
    // single: one voice even with unison on (a stolen stack restarts voice by voice).
    void StartVoice(std::uint32_t voice, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, bool add,
                    bool legato, bool single = false);
    void StealVoice(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);
    // Gives released voice a (a stack start) to the most recent held key without a voice.
    bool HandOverVoice(std::uint32_t a);
    bool FindNoteToRelease(std::uint8_t note, std::uint32_t& found);
    void MarkStolen(std::uint32_t v);
    void SetPending(std::uint32_t v, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);
    // Turning unison off fades every active voice that no longer starts a stack.
    void DissolveStacks(std::uint32_t oldCount);
    void RerangeUnisonSpread();
    std::uint32_t StackSize() const;
    bool IsMonoUnison() const;
    // Stack starts are the multiples of the stack size below this.
    std::uint32_t StackStartLimit() const;
    void ReleaseFinishedVoices();
    void RemoveActiveVoice(std::uint32_t position);
    void InsertActiveVoice(std::uint32_t v);
    void SyncSoundingVoices();
    void SetGate(std::uint32_t v, float gate);
    void UpdateVoicePitch(std::uint32_t v, bool quantize);
    // Restarts voice v's oscillators: in spread mode 1 the second instance starts a tenth of a
    // cycle ahead of the first, so the pair does not begin in phase.
    void StartOscillators(std::uint32_t v);
    void ApplyGlide();
    void UpdateVoiceFilterSpread(std::uint32_t v);
    void UpdateOscillatorSpread();
    void UpdateUnisonVoiceIndex();
    void RebuildVoicePool();
    void UpdatePolyphony(bool allowRaise);
    float BendSemitones();

    void MixVoices(std::uint32_t frames, const dsp::ProcessContext& block);
    void MixPanMode(std::uint32_t frames, const dsp::ProcessContext& block);
    void MixSpreadMode(std::uint32_t frames, const dsp::ProcessContext& block);
    // The VCAs' outputs after a block that mixed no voice, as the last such block left them:
    // answers true when this block's would hold the same bits (the same settled VCAs and
    // modulation inputs, the same width, and both buses still holding that block's values),
    // so that the VCAs and the widening need not run. RecordQuietMix keeps what it compares.
    bool KeepsQuietMix(std::uint32_t frames, bool spread);
    void RecordQuietMix(std::uint32_t frames, bool spread);
    // Right after KeepsQuietMix or RecordQuietMix: both VCA buses hold +0 in every frame.
    bool HoldsPositiveZeroMix() const;
    void WriteSpreadDisplays();
    // SetPlainParameter for an output shown to the editor, in a block (after the parameter pass).
    void ShowPlain(std::uint32_t index, float plain);
    void UpdateSpreadWithModulation();
    // silent: both channels hold +0 only. Answers true when it left such a block as it was.
    bool ApplyOutputGain(float* left, float* right, std::uint32_t frames, bool silent);
    void RunVca(dsp::VCA& vca, Section section, const dsp::ProcessContext& block);
    // A section's context carrying the change count as it stands when the section runs. The
    // count goes into each copy rather than into the block's context: a narrow store there,
    // read back at once by the next copy's wide loads, would stall that copy.
    dsp::ProcessContext SectionContext(Section section, const dsp::ProcessContext& block,
                                       float* const* effectOutputs = nullptr)
    {
        dsp::ProcessContext context = MakeContext(section, block, effectOutputs);
        context.mChangeCount = mChangeCount;
        return context;
    }
    // Every function's "OutputValue" and "GateOut" as the host reads them: those of the focus
    // voice for a function per voice, else voice 0's (the one the shared function runs in).
    void ReportFunctionOutputs();
    float GlobalDestination(std::uint32_t d);
    void NoteChange() { ++mChangeCount; }
    // A steady block in which nothing has changed so far (a note the arpeggiator played ends it).
    bool StillSteady() const { return mSteady && mChangeCount == mLastBlockChanges; }
    // Bumps the count when this block's frames, tempo, song position or transport differ from
    // the last block's or MIDI is queued.
    void NoteContextChanges(const dsp::ProcessContext& block);

    float mSampleRate = 0.0f;
    std::uint32_t mVoiceCount = 8; // N
    std::uint32_t mUnisonCount = 2; // U until the first parameter update
    bool mUnisonOn = false;
    std::uint8_t mRoundRobin = 0;
    std::uint32_t mFocusVoice = 0;
    std::array<std::uint32_t, kVoices> mActive{};
    std::uint32_t mActiveCount = 0;
    std::array<std::uint32_t, kVoices> mPool{};
    float mLastNote = -1.0f;
    bool mGlideTimeChanged = false;
    bool mGlidesSettled = false; // every glide sat on its target after the last update
    std::array<float, kVoices> mRandomValues{};
    FunctionLoops mLoops;
    std::uint32_t mRandomSeed = 0x12345678u;
    std::uint32_t mRandomState = 0x12345678u;
    bool mSustainRelease = true;
    bool mPolyAftertouchSwitched = false; // a polyphonic aftertouch message made source 6 per voice

    // A slew limiter with the 0.1 s time of the pan and spread ramps; the glide sets its own.
    struct BlockSmoother : dsp::SmootherSRL
    {
        BlockSmoother() : SmootherSRL(0.1f) {}
    };

    std::array<BlockSmoother, kVoices> mGlide;
    std::array<BlockSmoother, 8> mPan;
    dsp::SmootherSRL mSpread{0.1f};
    dsp::SmootherSRL mWidth{0.01f};
    dsp::SmootherSRL mCrossfade{0.1f};
    dsp::SmootherLPF mMasterVolume{0.008f};
    // What leaves the effect rack passes these before the output gain: an offset the voices'
    // circuits or the effects leave in the sum never reaches the host.
    std::array<dsp::DcBlocker, 2> mDcBlockers;
    // Blocker c's last block found it at +0 with a +0 block and left it so: another +0 block
    // would again change nothing.
    std::array<bool, 2> mDcAtZero{};
    std::uint64_t mPassedDcBlocks = 0;
    // This block's VCA buses were checked (or recorded) holding +0 in every frame.
    bool mBusesPositiveZero = false;
    bool mPositiveZeroOutputs = false;
    bool mOutputsZeroedByCaller = false; // for the next block only
    // The master volume (dB) whose linear gain mMasterGainTarget holds; NaN until first computed.
    float mMasterVolumeDb = std::numeric_limits<float>::quiet_NaN();
    float mMasterGainTarget = 1.0f;
    bool mCrossfadeRunning = false;
    float mPreviousSpread = 0.0f;
    bool mSpreadChanged = false;
    std::uint32_t mDisplayCounter = 0;
    dsp::ModuleParameter* mMainLfoSpreadRecord = nullptr; // the main LFO's stereo spread
    bool mIdleShortcuts = true;
    std::uint64_t mPassedVoiceSectionBlocks = 0;
    std::uint64_t mFunctionRecordChanges = ~std::uint64_t{0}; // the matrix's count at the functions' last block
    std::uint32_t mClearSumFrames = 0; // the voice sums hold +0 in their first this many frames
    // What the last block that mixed no voice gave the VCA buses, and from what.
    struct QuietMix
    {
        bool valid = false;
        bool spread = false;
        std::uint32_t frames = 0;
        std::uint32_t leftVolumeBits = 0;
        std::uint32_t rightVolumeBits = 0;
        std::uint32_t widthBits = 0;
        std::uint32_t leftBits = 0;
        std::uint32_t rightBits = 0;
        std::uint64_t keptSerial = 0; // the last block that kept the buses
    };
    QuietMix mQuietMix;
    std::uint64_t mQuietMixBlocks = 0;

    // ---- what a steady block reuses -------------------------------------------------------
    std::uint64_t mChangeCount = 1;
    std::uint64_t mLastBlockChanges = 0; // the count at the last block's start
    std::uint64_t mBlockSerial = 0; // blocks run
    std::uint64_t mSteadyBlocks = 0;
    bool mSteady = false; // this block: no change since the last block's start
    bool mShowingDisplay = false; // ShowPlain's write: a display nobody in the engine reads
    // The last block's context, to tell a changed one.
    std::uint32_t mLastFrames = 0;
    std::uint32_t mLastTempoBits = 0;
    std::uint32_t mLastSongPositionBits = 0;
    bool mLastPlaying = false;
    std::uint32_t mLastTransportFlag = 0;
    // A memo holds for a steady block when taken in the block just before it (serial).
    struct SpreadMemo
    {
        std::uint64_t serial = 0;
        std::uint32_t destinationBits = 0; // the spread destination that left the amount as it was
    };
    SpreadMemo mSpreadMemo;
    struct DisplayMemo
    {
        std::uint64_t serial = 0;
        std::uint32_t movementBits = 0;
        std::array<std::uint32_t, 3> shownBits{}; // what the three spread displays were given
    };
    DisplayMemo mDisplayMemo;
    std::uint64_t mGainKeptSerial = 0; // the block whose settled gain left a silent block as it was
    std::uint64_t mGlideSettledSerial = 0; // the block whose glides were all settled and unmodulated
    std::uint64_t mModeSerial = 0; // the block that read the spread mode into mPanModeMix
    bool mPanModeMix = false;

    dsp::EventQueue mArpOutput;
    dsp::EventQueue mNoInput; // stands in when the block brings no MIDI queue
    std::array<float, kVelocityCurveBlockFloats> mVelocityCurve{};
};

} // namespace Kestova::Processor
