#pragma once

// The controller's audio side: the buses it declares, the engine host's objects (engine slots,
// process-data manager, mixer), the host's IAudioProcessor calls, the per-slot hold states, the
// binding of each slot's parameters to its engine, the stream parameters and the hand-over of
// the engine's output values to the controller's parameters.
//
// Threads: Process runs on the host's audio thread and neither locks nor allocates; every other
// call comes from the host's UI thread or JUCE's message thread, never while the object is
// being replaced.

#include "wrapperlib/src/KestovaProcessor/EngineSlotsLoader.h"
#include "wrapperlib/src/KestovaProcessor/IProcessDataController.h"
#include "wrapperlib/src/KestovaProcessor/OutputTaps.h"
#include "wrapperlib/src/VST3/HostBlockPieces.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <utility>

namespace Kestova::WrapperLib {

class PlugInHandler;
class PlugInsManager;
class PlugInsMixer;
class InstrumentParamDesc;
struct ParamDescriptor;
class ProcessDataManager;
class SingleComponentEffect;

// What the audio side asks of the controller that owns it, beyond what the engine host asks.
class IProcessingOwner : public IProcessDataController
{
public:
    // Audio thread too: while false every block is silence.
    virtual bool IsControllerInitialised() const = 0;
    // Audio thread too: while true the mixer is not called and slots bind without sending.
    virtual bool IsStateRestoring() const = 0;
    // While true engine output values are not applied to parameters.
    virtual bool IsPresetLoading() const = 0;
    // The instrument kind loaded in the slot, 0 when the slot is empty.
    virtual std::int32_t GetSlotInstrumentKind(std::int32_t slot) const = 0;
    // An id of the slot's reserved internal table ("CPU" is index 6), kNoParamId when unset.
    virtual std::uint32_t GetReservedInternalParamId(std::int32_t slot, std::int32_t index) const = 0;
    // The host tests that shape the optional buses.
    virtual bool IsHostBridgeHost() const = 0;
    virtual bool IsVST2WrapperHost() const = 0;
    virtual bool IsStandaloneHost() const = 0;
};

class ControllerProcessing
{
public:
    // Per-slot hold state around a preset load: idle, waiting for 50 ms of audio, released.
    enum HoldState : std::int32_t
    {
        kHoldIdle = 0,
        kHoldWaiting = 1,
        kHoldReleased = 2,
    };

    explicit ControllerProcessing(IProcessingOwner& owner);
    ~ControllerProcessing();
    ControllerProcessing(const ControllerProcessing&) = delete;
    ControllerProcessing& operator=(const ControllerProcessing&) = delete;

    // Declares "Stereo Out" and "Midi In" on `effect`, creates the engine host's objects, loads
    // the engine (only from the plug-in's own bundle) and adds the optional buses slot 0's engine
    // asks for. False when the engine host could not be set up; the objects stay created.
    bool InitProcessing(SingleComponentEffect& effect);
    // Starts loading the engines on a worker thread, from the processor table the description
    // filled, for the next InitProcessing to take (which otherwise loads them itself). Until then
    // nothing may change that table or the engine folder.
    void StartEngineLoad();
    bool IsEngineLoadStarted() const { return mSlotsLoader.IsStarted(); }
    // Deletes the process-data manager, the mixer and the engine slots, in that order, and what
    // a load started and not taken made.
    void Release();

    // IAudioProcessor and IComponent::setActive, as the controller forwards them. Arrangements
    // are taken only for exactly the declared audio buses, each with its declared channel count.
    Steinberg::tresult SetBusArrangements(const Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                          const Steinberg::Vst::SpeakerArrangement* outputs,
                                          Steinberg::int32 numOuts) const;
    // `accepted` tells whether the controller stored the setup; the rate is forwarded either way.
    void SetupProcessing(const Steinberg::Vst::ProcessSetup& setup, bool accepted);
    // Audio thread. An exception inside the block zeroes every output and answers kResultFalse;
    // the hold states count at the set-up's rate, so the process context may be missing. A block
    // longer than the mixer takes runs as consecutive pieces of at most 4096 frames.
    Steinberg::tresult Process(Steinberg::Vst::ProcessData& data) noexcept;
    Steinberg::uint32 GetLatencySamples() const;
    void SetActive(bool active);

    bool BindSlotParameters(std::int32_t slot);
    void SetSlotDisabled(bool disabled, std::int32_t slot);
    // Hands each stream parameter its buffer's address and makes it transient. Throws CException
    // when two parameters of the slot name the same stream.
    void ConnectParameterStreams(std::int32_t slot);
    // Message thread, from the process-data manager's 20 ms tick (the owner's
    // DeliverEngineParamUpdates).
    void PumpEngineOutputs();
    // JUCE timer (every 20 ms): the engines make the memory their processing asked for since the
    // last tick (an effect selected by host automation sounds from the first engine block after
    // it) and release what they gave up.
    void PrepareEngineMemory();
    // Controller's thread, before an edit of slot 0's host parameter `desc` goes to the host (which
    // sends it back with a coming block): slot 0's engine makes now what the value needs (an
    // effect's delay memory), so that it is heard from that block on.
    void PrepareForHostValue(const ParamDescriptor& desc, float normalized);

    // The preset manager's side of the hold state.
    std::int32_t GetHoldState(std::int32_t slot) const;
    void SetHoldState(std::int32_t slot, std::int32_t state);
    // The audio processed since the slot was held (frames; 0 once released or idle).
    std::uint32_t GetHeldFrames(std::int32_t slot) const;
    bool WasProcessCalled() const { return mProcessCalled.load(std::memory_order_relaxed); }
    // Whether a load holds its slot for 50 ms of played audio first: once the host has processed,
    // except while an offline render waits for the load (no audio plays meanwhile).
    bool HoldsSlotsForLoads() const
    {
        return WasProcessCalled()
               && (!mFinishingOffline.load(std::memory_order_acquire)
                   || mOfflineWaitReleasesHolds.load(std::memory_order_acquire));
    }
    void ClearProcessCalled() { mProcessCalled.store(false, std::memory_order_relaxed); }
    // Whether the host set processing up, or last processed, in its offline mode.
    bool IsOffline() const noexcept { return mOffline.load(std::memory_order_relaxed); }
    // Whether the calling thread is the one the host processed the last block on.
    bool IsProcessThread() const noexcept
    {
        return mProcessThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // The processing thread, between two blocks: runs `call` on the message thread and waits for
    // it (what it throws comes back here). A load it starts holds slot 0 for audio that this
    // wait keeps from being played: the voices the load silences play their fade into the tail
    // that the next blocks add, and the hold is released (a part's is released at once).
    void RunBetweenBlocks(const std::function<void()>& call);
    void SetSlotGuiVisible(std::int32_t slot, bool visible);
    bool IsSlotGuiVisible(std::int32_t slot) const;

    // The folder the engine library is loaded from (absolute); empty: the plug-in module's own
    // folder. Set before InitProcessing.
    void SetEngineFolder(std::string folder) { mEngineFolder = std::move(folder); }
    // A stream parameter carries a buffer address of this process: never saved, loaded or undone.
    static void MakeStreamParametersTransient(InstrumentParamDesc& set, std::uint32_t paramIndex);

    PlugInsManager* GetPlugInsManager() const { return mPlugInsManager.get(); }
    ProcessDataManager* GetProcessDataManager() const { return mProcessDataManager.get(); }
    PlugInsMixer* GetMixer() const { return mMixer.get(); }
    OutputTaps& GetOutputTaps() { return *mOutputTaps; }

    // The output views' parameters (data parameters of the plug-in's own, absent from a
    // description without them): the two tap streams' addresses and the held notes' frequencies.
    static constexpr const char* kStreamParams[OutputTaps::kStreamCount] = {
        "Output Scope Stream", "Output Spectrum Stream", "Output Trace Stream", "Output Level Stream"};
    static constexpr const char* kScopeFrequenciesParam = "Scope Frequencies";
    // The functions' traces: at each tick that brought the engine's values, the reported
    // "Func<k>_OutputValue" (0..1, 0.5 for 0) joins the function's recent values, and
    // "Func<k>_OutputTrace" gets the whole window of them as floats, oldest first: the last
    // kTraceHistory + 1 (a trace of kTraceHistory samples starts its line from the oldest, the one
    // just before its window). So a trace bound to another function (the function tabs) shows
    // that function's last seconds at the next tick instead of filling from empty. The window
    // starts full of the first value when the editor shows (a steady output is a full flat line,
    // drawn once).
    static constexpr std::int32_t kTracedFunctions = 4;
    static constexpr std::size_t kTraceHistory = 150;
    static constexpr std::size_t kTraceWindow = kTraceHistory + 1;

private:
    void ApplyEngineOutputValue(PlugInHandler& handler, std::int32_t slot, std::uint32_t engineParamId,
                                const ParamValue& value);
    void AdvanceHoldStates(std::int32_t frames) noexcept;
    // Offline processing, after a block: what the block's events handed to the message thread
    // (program and bank changes, the preset loads they start) is finished before the host's next
    // block, so that a bounce hears a program change at the same place every time. A real-time
    // host is never held here.
    void FinishControllerEventsOffline() noexcept;
    // An offline block, cut at its program changes: the frames before each change play, the
    // change (with the bank selects before it) is handed to the message thread and its load
    // finished, and the frames from the change on play the new program.
    Steinberg::tresult ProcessOffline(Steinberg::Vst::ProcessData& data) noexcept;
    // The frames [start, end) of the host block, in pieces the mixer takes; `pieced` is set
    // when the block's buffers were handed out in pieces.
    Steinberg::tresult ProcessFrames(Steinberg::Vst::ProcessData& data, Steinberg::int32 start, Steinberg::int32 end,
                                     bool& pieced) noexcept;
    // Offline, when a load holds slot 0 before it silences the voices: what they play on over the
    // fade time, without new events, faded out, becomes the tail added after the load.
    void CaptureLoadTail(const Steinberg::Vst::ProcessData* block, Steinberg::int32 at) noexcept;
    // Processing thread: keeps the block's layout as mLastBlock.
    void KeepBlockLayout(const Steinberg::Vst::ProcessData& data) noexcept;
    // Adds what is left of the tail to the block's first output bus.
    void AddLoadTail(Steinberg::Vst::ProcessData& data) noexcept;
    // Fades the output out while slot 0 is held for a load (the load then silences nothing
    // audible) and back to full once the load has ended.
    void FadeForLoad(Steinberg::Vst::ProcessData& data) noexcept;
    // Tells the mixer which part slots a load holds: their output fades out meanwhile.
    void MarkFadingSlots(Steinberg::int32 frames) noexcept;
    // Waiting to released, unless the preset manager moved the state on meanwhile.
    void ReleaseHold(std::int32_t slot) noexcept;
    // One block of at most the mixer's frames.
    Steinberg::tresult ProcessBlock(Steinberg::Vst::ProcessData& data) noexcept;
    // Hands the output views' stream parameters the taps' addresses.
    void ConnectOutputTaps();
    // From the keyboard's note values: the frequencies parameter, set only when they changed.
    void PublishScopeFrequencies();
    // Slot 0's function outputs of this tick into their trace parameters (while its editor shows).
    void PublishFunctionTraces();

    IProcessingOwner& mOwner;
    std::unique_ptr<PlugInsManager> mPlugInsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
    std::unique_ptr<PlugInsMixer> mMixer;
    std::unique_ptr<HostBlockPieces> mPieces = std::make_unique<HostBlockPieces>();
    // Made once with the object: its streams' addresses stay valid for the controller's life.
    std::unique_ptr<OutputTaps> mOutputTaps = std::make_unique<OutputTaps>();
    std::array<float, OutputTaps::kFrequencyCount> mPublishedFrequencies{};
    bool mFrequenciesPublished = false;
    bool mTracesStarted = false;
    // Each traced function's window as a ring: the newest value at mTraceNewest[k].
    std::array<std::array<float, kTraceWindow>, kTracedFunctions> mTraceValues{};
    std::array<std::size_t, kTracedFunctions> mTraceNewest{};
    std::array<bool, kTracedFunctions> mTraceFilled{};
    std::string mEngineFolder;
    EngineSlotsLoader mSlotsLoader;
    // The audio buses InitProcessing declared, in order.
    std::vector<Steinberg::Vst::SpeakerArrangement> mDeclaredInputs;
    std::vector<Steinberg::Vst::SpeakerArrangement> mDeclaredOutputs;
    Steinberg::Vst::ProcessSetup mSetup{};
    // The last rate the host set up (Hz), also when it refused the sample size; read by Process.
    std::atomic<double> mSampleRate{0.0};
    std::atomic<bool> mProcessCalled{false};
    std::atomic<bool> mFinishingOffline{false};
    std::atomic<bool> mOffline{false};
    std::atomic<std::thread::id> mProcessThread{};
    // The last block's layout (its buses, no samples; processing thread only), the template of a
    // tail rendered between blocks.
    Steinberg::Vst::ProcessData mLastBlock{};
    std::array<Steinberg::Vst::AudioBusBuffers, HostBlockPieces::kMaxBuses> mLastInputs{};
    std::array<Steinberg::Vst::AudioBusBuffers, HostBlockPieces::kMaxBuses> mLastOutputs{};
    Steinberg::Vst::ProcessContext mLastContext{};
    // While an offline wait on the processing thread releases the holds of the loads it waits for.
    std::atomic<bool> mOfflineWaitReleasesHolds{false};
    // The offline block being cut at its program changes, and the frame of the current cut.
    Steinberg::Vst::ProcessData* mOfflineBlock = nullptr;
    Steinberg::int32 mOfflineCut = 0;
    // The load tail: per output channel, samples ready to add (already faded), from mTailRead
    // to mTailLength. Made with the object: the processing thread only copies into it.
    static constexpr std::int32_t kTailFrames = 4096;
    std::array<std::vector<float>, 2> mTail;
    std::array<std::vector<float>, 2> mTailScratch;
    std::vector<float> mTailSilence; // an input of silence, and a sink for outputs beyond two
    std::vector<float> mTailSink;
    std::array<Steinberg::Vst::AudioBusBuffers, HostBlockPieces::kMaxBuses> mTailInputs{};
    std::array<Steinberg::Vst::AudioBusBuffers, HostBlockPieces::kMaxBuses> mTailOutputs{};
    std::array<float*, HostBlockPieces::kMaxChannels> mTailInputChannels{};
    std::array<float*, HostBlockPieces::kMaxChannels> mTailOutputChannels{};
    Steinberg::Vst::ProcessContext mTailContext{};
    std::int32_t mTailRead = 0;
    std::int32_t mTailLength = 0;
    // The output's gain around a load of slot 0, and how long the slot has been held (frames).
    float mLoadGain = 1.0f;
    std::int64_t mLoadHeldFrames = 0;
    // How long each part slot has been held for a load (frames; entry 0 unused).
    std::array<std::int64_t, 3> mPartHeldFrames{};
    std::uint64_t mOfflineGivenUpAt = 0; // processing thread: the controller events a wait gave up on
    std::atomic<bool> mMultiCore{false};
    std::array<std::atomic<bool>, 3> mGuiVisible{};
    // State in the low word, sample count in the high word: stored in one 64-bit write.
    std::array<std::atomic<std::uint64_t>, 3> mHold{};
};

} // namespace Kestova::WrapperLib
