#pragma once

// The VST 3 host proper: creates the plug-in's processor and controller from its factory,
// initialises and connects them, learns the parameters that need routing (program change,
// bypass, MIDI controller assignments, the index of each parameter id), prepares the process data
// and feeds the processor per block. It is also the host application, component handler and unit
// handler the plug-in sees, and owns the 50 ms timer (on the host's run loop) that brings the
// processor's output parameter changes to the controller.
//
// Threads: construction, set-up and destruction on the host's data-model thread; Process and
// SetupBuffers on the audio thread; the component handler from the plug-in's editor thread; the
// timer on the host's loop. Cross-thread values go through ChangeRing (lock-free, allocated at
// initialisation); nothing on the audio path allocates or locks.

#include "hostbridge/src/aax/AAX_Host.h"
#include "hostbridge/src/vst3/ChangeRing.h"
#include "hostbridge/src/vst3/HostEventList.h"
#include "hostbridge/src/vst3/HostParameterChanges.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class HostBridge_Parameters;

namespace Kestova::HostBridge {

constexpr int kMidiChannels = 16;
constexpr int kMidiMapControllers = 130; // 0-127, 128 channel aftertouch, 129 pitch bend

class CVST3Loader : public Steinberg::Vst::IHostApplication,
                    public Steinberg::Vst::IComponentHandler,
                    public Steinberg::Vst::IUnitHandler,
                    public AAX_ITimerClient
{
public:
    CVST3Loader(Steinberg::IPluginFactory* factory, const Steinberg::TUID classId, HostBridge_Parameters* parameters);
    ~CVST3Loader() override;
    CVST3Loader(const CVST3Loader&) = delete;
    CVST3Loader& operator=(const CVST3Loader&) = delete;

    bool setupProcessing();
    // Layout 0 (mono in, mono out) or 2 (mono in, stereo out): the plug-in's buses follow.
    bool SetMonoInputLayout(std::int32_t layout);
    // Audio thread: points the buses at the host's channels for this block.
    void SetupBuffers(float** inputs, float** outputs, void* auxBlock);
    void Process(std::int32_t frames);

    // The plug-in's parameter id of an index and back (-1 / null when unknown).
    Steinberg::Vst::ParamID IdOfIndex(std::int32_t index, bool& found) const;
    std::int32_t IndexOfId(Steinberg::Vst::ParamID id) const;
    std::int32_t ParameterCount() const;

    // Data-model or editor thread: a change for the next block (id is the plug-in's own).
    bool QueueForProcessor(Steinberg::Vst::ParamID id, double value, std::int32_t offset);

    // Audio thread: the channel's program-change parameter id (-1 none) and its step count.
    std::int32_t ProgramChangeParam(int channel) const { return mProgramChangeParams[static_cast<std::size_t>(channel & 15)]; }
    std::int32_t ProgramChangeSteps(int channel) const { return mProgramChangeSteps[static_cast<std::size_t>(channel & 15)]; }
    // The controller id a MIDI controller number is mapped to, -1 none; false when the map is absent.
    bool MidiMapped(int channel, int controller, std::int32_t& id) const;

    Steinberg::Vst::IEditController* Controller() const { return mController; }
    Steinberg::Vst::IComponent* Component() const { return mComponent; }
    HostEventList* InputEvents() const { return mInputEvents.get(); }
    HostParameterChanges& InputChanges() { return mInputChanges; }
    Steinberg::Vst::ProcessContext& ProcessContext() { return mProcessContext; }
    std::int32_t ChannelLayout() const { return mChannelLayout; }
    std::int32_t BypassParamIndex() const { return mBypassParamIndex; }
    const std::string& BypassParamIndexText() const { return mBypassParamIndexText; }
    bool HasTimer() const { return mTimerRunning; }
    // Full rings and lists since the loader was made: changes for the processor, from the
    // processor, input events, input parameter changes.
    std::uint64_t DroppedChanges() const;

    // Audio thread: a controller message no parameter is mapped to (logged by the timer).
    void CountUnmappedController() { mUnmappedControllers.fetch_add(1, std::memory_order_relaxed); }

    // AAX_ITimerClient: the host's loop, every 50 ms.
    void OnHostTimer() override;

    // IHostApplication
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
    // IComponentHandler
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    // IUnitHandler
    Steinberg::tresult PLUGIN_API notifyUnitSelection(Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API notifyProgramListChange(Steinberg::Vst::ProgramListID, Steinberg::int32) override
    {
        return Steinberg::kResultOk;
    }
    // FUnknown: the owner deletes the loader; counting is not used.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    bool Initialize();
    void ScanParameters();
    void PrepareProcessData();
    void BuildMidiMap();
    void ReportLatency();
    void LogDroppedChanges();
    Steinberg::FUnknown* HostContext() { return static_cast<Steinberg::Vst::IHostApplication*>(this); }

    HostBridge_Parameters* mParameters;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IUnitInfo* mUnitInfo = nullptr;
    Steinberg::Vst::IMidiMapping* mMidiMapping = nullptr;
    Steinberg::Vst::IConnectionPoint* mProcessorConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* mControllerConnection = nullptr;
    bool mComponentInitialized = false;
    bool mControllerSeparate = false;
    bool mConnected = false;
    std::atomic<bool> mIsProcessing{false};
    // A bus change the plug-in announced while processing: applied at the next set-up.
    std::atomic<bool> mBusChangePending{false};
    bool mActive = false;

    Steinberg::Vst::ProcessData mProcessData{};
    Steinberg::Vst::ProcessContext mProcessContext{};
    HostParameterChanges mInputChanges;
    HostParameterChanges mOutputChanges;
    ChangeRing mToProcessor;
    ChangeRing mFromProcessor;
    std::unique_ptr<HostEventList> mInputEvents;
    std::unique_ptr<HostEventList> mOutputEvents;
    std::vector<Steinberg::Vst::AudioBusBuffers> mInputBuses;
    std::vector<Steinberg::Vst::AudioBusBuffers> mOutputBuses;
    // Channel pointer arrays of every bus, and silent / scratch channels for what the host does not feed.
    std::vector<std::vector<float*>> mInputChannels;
    std::vector<std::vector<float*>> mOutputChannels;
    std::vector<float> mSilence;
    std::vector<float> mScratch;
    std::uint64_t mMainInputMask = 0;
    std::uint64_t mAuxInputMask = 0;
    std::uint64_t mMainOutputMask = 0;

    std::vector<Steinberg::Vst::ParamID> mIdOfIndex;
    std::unordered_map<Steinberg::Vst::ParamID, std::int32_t> mIndexOfId;
    // Rebuilt on the plug-in's request while the audio thread reads it: entries are atomics.
    std::unique_ptr<std::array<std::atomic<std::int32_t>, kMidiChannels * kMidiMapControllers>> mMidiMap;
    std::array<std::int32_t, kMidiChannels> mProgramChangeParams{};
    std::array<std::int32_t, kMidiChannels> mProgramChangeSteps{};
    std::int32_t mBypassParamId = -1;
    std::int32_t mBypassParamIndex = -1;
    std::string mBypassParamIndexText;
    std::atomic<std::int32_t> mChannelLayout{1};
    bool mTimerRunning = false;
    // The loop the timer was added to: the host's loop outlives its controller's use by the instance.
    AAX_IRunLoop* mTimerLoop = nullptr;
    std::uint64_t mLoggedDrops = 0;
    std::atomic<std::uint64_t> mUnmappedControllers{0};
    std::uint64_t mLoggedUnmapped = 0;
};

} // namespace Kestova::HostBridge
