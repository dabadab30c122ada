#pragma once

// A VST 2 plug-in made of a VST 3 plug-in: one effect record whose dispatcher, process and
// parameter calls are answered by a VST 3 component (and its edit controller) taken from a
// VST 3 factory. The layer is the host's VST 3 host: it gives the plug-in a host context, a
// component handler (edits become the VST 2 host's automation calls) and a plug frame (resizes
// become size-window requests).
//
// A product derives from it for its own answers (see the hooks below); everything else is the
// layer's. Only single-component plug-ins (component and controller are one object) are taken.
//
// Threads, as VST 2 hosts use them: the dispatcher and getParameter on the host's UI thread;
// processReplacing, kOpProcessEvents and setParameter also on its audio thread (or all of them on
// one thread, as an offline render does). Inside process and kOpProcessEvents nothing locks,
// allocates or logs: setParameter's values reach the processor through one fixed-capacity queue
// (ParameterInbox, drained at the start of each block) and the controller through another,
// drained by the next dispatcher or getParameter call made outside the audio callbacks; errors
// met inside the audio callbacks are raised as bits and logged by that next call too.

#include "platform/vst2/Vst2Abi.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Vst2 {

// The most frames the plug-in is given at once; a longer host block is split into pieces.
constexpr std::int32_t kMaxBlockFrames = 4096;

// Parameter values on their way to the processor from any thread: a bounded lock-free queue
// (many producers, the audio thread as consumer). Full: the value is dropped and counted.
class ParameterInbox
{
public:
    static constexpr std::size_t kCapacity = 4096; // every parameter of a large plug-in at once
    ParameterInbox();
    bool Push(Steinberg::Vst::ParamID id, double value);
    bool Pop(Steinberg::Vst::ParamID& id, double& value);
    std::uint32_t TakeDropped() { return mDropped.exchange(0, std::memory_order_relaxed); }

private:
    struct Cell
    {
        std::atomic<std::size_t> sequence;
        Steinberg::Vst::ParamID id;
        double value;
    };
    std::array<Cell, kCapacity> mCells;
    alignas(64) std::atomic<std::size_t> mHead{0};
    alignas(64) std::atomic<std::size_t> mTail{0};
    std::atomic<std::uint32_t> mDropped{0};
};

// One block's events for the processor, with a fixed capacity (kOpProcessEvents fills it).
class BlockEventList final : public Steinberg::Vst::IEventList
{
public:
    static constexpr std::int32_t kCapacity = 1024;
    void Clear() { mCount = 0; }
    bool Add(const Steinberg::Vst::Event& event);
    Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::array<Steinberg::Vst::Event, kCapacity> mEvents{};
    Steinberg::int32 mCount = 0;
};

// One block's parameter changes, fixed capacity: kQueues parameters of kPoints points each.
class BlockParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    static constexpr std::int32_t kQueues = 128;
    static constexpr std::int32_t kPoints = 32;
    void Clear() { mCount = 0; }
    bool Full() const { return mCount >= kQueues; }
    bool Add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value);
    Steinberg::int32 PLUGIN_API getParameterCount() override { return mCount; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                 Steinberg::int32& index) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Steinberg::Vst::ParamID id = 0;
        Steinberg::int32 count = 0;
        std::array<std::pair<Steinberg::int32, double>, kPoints> points{};
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return count; }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                               Steinberg::int32& index) override;
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };
    std::array<Queue, kQueues> mQueues{};
    Steinberg::int32 mCount = 0;
};

class Layer
{
public:
    // `classId` is the component's 16-byte class id; the layer keeps its own reference to `factory`.
    Layer(Steinberg::IPluginFactory* factory, const char classId[16], std::int32_t uniqueId, HostCallback host);
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Makes and initialises the plug-in and fills the effect record. False (logged) when the
    // factory cannot make the class or the plug-in refuses to initialise; the layer is then
    // deleted by its creator.
    virtual bool Init();

    Effect* GetEffect() { return &mEffect; }
    static Layer* FromEffect(Effect* effect);

    // The host's answer to a capability text (kHostCanDo): true when it is above 0.
    bool HostCanDo(const char* capability);
    HostCallback GetHostCallback() const { return mHost; }
    std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);

protected:
    // ---- Hooks for a product ------------------------------------------------------------------
    // Called inside Init once the plug-in is initialised, before the record is filled.
    virtual void OnPluginInitialised() {}
    // Called by kOpClose before the plug-in is terminated.
    virtual void OnPluginClosing() {}
    // The host-application name the plug-in is given. Here: the host's product string
    // (kHostGetProductString); false when it reports none.
    virtual bool HostApplicationName(std::string& name);
    // The unit label of parameter `index` (its units text, cut to the format's 8 characters).
    virtual std::string ParameterLabel(std::int32_t index, const std::string& units);
    // kOpVendorSpecific: here the class-id ('stCA'/'stCa' with 'FUID') and wheel ('Whee') requests.
    virtual std::intptr_t VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt);
    // kOpCanDo for a text the layer does not know itself: 0 here.
    virtual std::intptr_t CanDoUnknown(const char* text);
    // kOpEditIdle, on the host's UI thread.
    virtual void OnIdle() {}

    // ---- For the hooks -------------------------------------------------------------------------
    Steinberg::Vst::IEditController* Controller() const { return mController; }
    Steinberg::Vst::IComponent* Component() const { return mComponent; }
    // The class's subcategories as the factory lists them ("Instrument|Synth"); empty when unknown.
    std::string ClassSubCategories() const;
    std::int32_t ProgramCount() const { return mProgramCount; }
    // Asks the controller for an editor view of `type`; the caller owns the reference.
    Steinberg::IPlugView* CreateView(const char* type);
    // Whether kOpEditGetRect/EditOpen make an editor.
    void SetEditorEnabled(bool enabled);
    bool EditorEnabled() const { return mEditorEnabled; }

private:
    friend class LayerAccess;
    class HostContext;
    class ComponentHandler;
    class PlugFrame;

    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);
    void Process(float** inputs, float** outputs, std::int32_t frames, bool accumulate);
    // At most kMaxBlockFrames, with that piece's lists (cleared after it).
    void ProcessPiece(float** inputs, float** outputs, std::int32_t frames, bool accumulate, BlockEventList& events,
                      BlockParameterChanges& changes);
    void SetParameter(std::int32_t index, float value);
    float GetParameter(std::int32_t index);
    std::intptr_t ProcessEvents(const Events* events);
    void AddMidiEvent(const MidiEvent& event);

    // Dispatcher parts (Vst2LayerDispatch.cpp).
    std::intptr_t Close();
    std::intptr_t SetMains(bool on);
    std::intptr_t GetChunk(void** data);
    std::intptr_t SetChunk(const void* data, std::intptr_t size);
    std::intptr_t SetProgram(std::int32_t program);
    std::intptr_t ProgramName(std::int32_t program, char* text, std::size_t size);
    std::intptr_t EditorRect(Rect** rect);
    std::intptr_t EditorOpen(void* window);
    std::intptr_t EditorClose();
    std::intptr_t CanDo(const char* text);
    void ReadPrograms();
    void ReadMidiMapping();
    void LogRaisedErrors();
    // Hands the controller the values setParameter queued for it (outside the audio callbacks).
    void SyncController();
    static bool InAudioCallback();
    bool CheckIndex(std::int32_t index, const char* what);

    // Host-side objects' calls (Vst2LayerHost.cpp).
    void HostBeginEdit(Steinberg::Vst::ParamID id);
    void HostPerformEdit(Steinberg::Vst::ParamID id, double value);
    void HostEndEdit(Steinberg::Vst::ParamID id);
    void HostRestart(Steinberg::int32 flags);
    bool HostResize(Steinberg::IPlugView* view, Steinberg::ViewRect* size);
    std::int32_t IndexOf(Steinberg::Vst::ParamID id) const;

    // Errors the audio thread raises for the UI thread to log.
    enum RaisedError : std::uint32_t
    {
        kErrorNullChannels = 1u << 1,
        kErrorBadParameter = 1u << 2,
        kErrorEventsDropped = 1u << 3,
        kErrorNullEvents = 1u << 4,
    };
    void Raise(RaisedError error) { mRaised.fetch_or(error, std::memory_order_relaxed); }

    Effect mEffect{};
    HostCallback mHost;
    Steinberg::IPluginFactory* mFactory;
    char mClassId[16];
    std::unique_ptr<HostContext> mHostContext;
    std::unique_ptr<ComponentHandler> mHandler;
    std::unique_ptr<PlugFrame> mFrame;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IMidiMapping* mMidiMapping = nullptr;
    Steinberg::Vst::IUnitInfo* mUnitInfo = nullptr;
    Steinberg::IPlugView* mView = nullptr;
    bool mEditorEnabled = false;
    bool mEditorOpen = false;
    Rect mRect{};

    struct ParamEntry
    {
        Steinberg::Vst::ParamID id;
        std::int32_t flags;
    };
    std::vector<ParamEntry> mParams;
    std::unordered_map<Steinberg::Vst::ParamID, std::int32_t> mIndexById;
    Steinberg::Vst::ParamID mProgramParam = Steinberg::Vst::kNoParamId;
    std::int32_t mProgramCount = 0;
    Steinberg::Vst::ProgramListID mProgramList = Steinberg::Vst::kNoProgramListId;
    std::vector<std::string> mProgramNames;
    std::atomic<std::int32_t> mCurrentProgram{0}; // also set by a MIDI program change on the audio thread

    // [channel][controller 0..129] -> parameter, kNoParamId for none; read by the audio thread.
    static constexpr std::int32_t kMappedControllers = 130;
    std::unique_ptr<std::atomic<Steinberg::Vst::ParamID>[]> mMidiMap;

    double mSampleRate = 44100.0;
    std::int32_t mBlockSize = 1024;
    std::atomic<bool> mActive{false};
    std::int32_t mInputChannels = 0;
    std::int32_t mOutputChannels = 2;
    std::int64_t mFramesPlayed = 0;
    // Audio thread: the host said it renders offline (asked at each block), so the processor
    // processes in VST 3's offline mode.
    bool mOffline = false;
    std::atomic<std::uint32_t> mRaised{0};

    ParameterInbox mInbox;           // to the processor
    ParameterInbox mControllerInbox; // to the controller
    BlockEventList mEvents;
    BlockParameterChanges mChanges;
    // One piece of a block longer than kMaxBlockFrames: its lists and channel pointers.
    BlockEventList mPieceEvents;
    BlockParameterChanges mPieceChanges;
    std::vector<float*> mPieceOutputs;
    std::vector<float*> mPieceInputs;
    Steinberg::Vst::ProcessContext mContext{};
    std::vector<float> mScratch; // accumulating process: kMaxBlockFrames per output channel
    std::vector<float*> mScratchChannels;
    std::vector<float> mSilence; // inputs the host did not give
    std::vector<std::uint8_t> mChunk;
};

} // namespace Vst2
