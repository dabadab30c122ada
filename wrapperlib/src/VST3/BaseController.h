#pragma once

// The plug-in object of every product: one VST 3 audio processor and edit controller, the owner
// of the three engine slots' parameters, parameter actions and preferences, the preset manager
// and the audio side. A product derives from it and adds only its identity.
//
// Threads: the host calls the constructor, initialize, terminate and the destructor on the thread
// that manages the component, and initialize, terminate and the destructor's release run their
// work on JUCE's message thread (waiting for it); getParamNormalized/setParamNormalized come on
// the host's UI thread; process() on its audio thread (through ControllerProcessing). Parameter
// objects, actions, preferences and the preset manager are touched only on JUCE's message
// thread: calls from elsewhere are posted through the controller's message queue.
//
// Source files: BaseControllerLifecycle.cpp (construction, initialize, terminate, GUI users),
// BaseControllerHost.cpp (host tests, units, program list, preferences, slot activity),
// BaseControllerMessages.cpp (message queue), BaseControllerParams.cpp (parameters),
// BaseControllerAudio.cpp (the IAudioProcessor calls handed to ControllerProcessing),
// BaseControllerUndo.cpp (what is undoable, recording edits, preset loads as undo steps),
// BaseControllerMidi.cpp (the host's MIDI mapping, MIDI-CC helpers, MIDI learn),
// BaseControllerReactions.cpp (reactions to the reserved parameters, hardware controls),
// BaseControllerState.cpp (state stream, stored state, default preset), BaseControllerSlots.cpp
// (the part slots' instruments and engines), BaseControllerSlotViews.cpp (the part slots' editor
// views), BaseControllerServices.cpp (parameter listing and small services).

#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/KestovaProcessor/IMidiAssignmentSource.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/Params/MidiHelperParam.h"
#include "wrapperlib/src/Params/Preferences.h"
#include "wrapperlib/src/VST3/BankReader.h"
#include "wrapperlib/src/VST3/ControllerProcessing.h"
#include "wrapperlib/src/VST3/IMidiLearnControl.h"
#include "wrapperlib/src/VST3/IEditorFrameQuery.h"
#include "wrapperlib/src/VST3/IEditorTextQuery.h"
#include "wrapperlib/src/VST3/ISoundStoreControl.h"
#include "wrapperlib/src/VST3/IStandaloneHost.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/SlotTransferTable.h"
#include "wrapperlib/src/VST3/SingleComponentEffect.h"
#include "wrapperlib/src/VST3/UndoSystem.h"
#include "wrapperlib/src/actions/IParamAction.h"
#include "wrapperlib/src/actions/SamplesConfig.h"
#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct FrameRequests;
class SmartComponent;
class UIBuilder;
} // namespace Kestova::JuceKestovaLib::DeclarativeUI

namespace Kestova::WrapperLib {
class SamplesManager;

class BaseControllerMessageListener;
class ControllerConsole;
class JucedGuiParamControllerFactory;
class JucedUIBuilder;
class JucedViewComp;
class ParamLinked;
class OutputMidiManager;
class OutputHWDisplay;
class ParamMappingMgr;
class PluginBrowserController;
class PresetManager;
class VstParam;

// Sizes of the three per-slot tables of framework parameters found by name.
constexpr std::int32_t kReservedVstParamCount = 20;
constexpr std::int32_t kReservedInternalParamCount = 16;
// Positions in the reserved tables that the controller itself uses.
enum ReservedVstParam : std::int32_t
{
    kReservedVstProgramChange = 3, // the first of 16, one per MIDI channel
};
enum ReservedInternalParam : std::int32_t
{
    kReservedInternalMidiChannel = 5,
    kReservedInternalCpu = 6,
    kReservedInternalMidiController = 7,
    kReservedInternalMidiControllerName = 8,
    kReservedInternalHardwareDisplay = 9,
    kReservedInternalMidiAssign = 2,
    kReservedInternalHardwareFilterMode = 11,
    kReservedInternalHardwareFilterDisplay = 12,
    kReservedInternalMinimalisticView = 14,
};
enum MandatoryParamIndex : std::int32_t
{
    kMandatorySlotActive = 2, // "SlotActive1": first of the per-slot "slot in use" switches
};

// The controller's record of one engine slot.
struct SlotData
{
    SlotData();
    ~SlotData();
    SlotData(const SlotData&) = delete;
    SlotData& operator=(const SlotData&) = delete;

    std::int32_t mInstrumentIndex = 0; // 0: the slot holds no instrument
    std::string mInstrumentName;
    std::string mViewInstrumentName;
    // Owned parameter objects, internal ones in descriptor index order. Slot 0's VST parameters
    // live in the SDK's parameter container instead (the host lists them); a part's here, but
    // for the MIDI controller helpers.
    std::vector<std::unique_ptr<BaseParameter>> mInternalParameters;
    std::vector<Steinberg::IPtr<VstParam>> mVstParameters;
    // The hidden MIDI controller helpers, kept out of the SDK's container: the controller answers
    // the host for slot 0's.
    std::vector<std::unique_ptr<MidiHelperParam>> mHelperParameters;
    // The slot's VST parameters by index, borrowed from their owners above (and for slot 0 the
    // SDK's container): a lookup without the container's id map. Slot 0's list is valid while the
    // container holds exactly these many besides the helpers.
    std::vector<HostParam*> mHostParameters;
    ParamActionList mParamActions;
    // The slot's samples declaration ("samplesmanager" of its actions file); null when none.
    std::unique_ptr<SamplesConfig> mSamplesConfig;
    // The slot's samples manager, made from that declaration for an instrument that may use
    // samples; null otherwise (the plug-in's own instrument has none). Goes before the slot's
    // parameters, which it listens to.
    std::unique_ptr<SamplesManager> mSamplesManager;
    Preferences mPreferences;
    // Set by a slot-refresh post, cleared when the slot's parameters are notified again.
    std::atomic<bool> mParamsDirty{false};
    // Set while the slot's editor view is built: edits then do not mark the preset modified.
    bool mBuildingView = false;
    // The builder of a part slot's view (its widgets live in the main editor's "Slot <n> View"
    // container); null while the part has no view. Slot 0's builder lives with its screen.
    std::unique_ptr<JuceKestovaLib::DeclarativeUI::UIBuilder> mUIBuilder;
};

class BaseController : public SingleComponentEffect,
                       public Steinberg::Vst::IMidiMapping,
                       public IMidiLearnControl,
                       public ISoundStoreControl,
                       public IEditorTextQuery,
                       public IEditorFrameQuery,
                       public IStandaloneHost,
                       public IProcessingOwner,
                       public IParamActionController,
                       public IParamListener,
                       public IPresetManager::IListener,
                       public JuceKestovaLib::IMidiAssignmentManager
{
public:
    // Message kinds of the controller's queue.
    enum MessageKind : std::int32_t
    {
        eSetParamValue = 0,
        eApplyStoredState = 1,
        eRefreshSlotParams = 2,
        eShowSampleRateWarning = 3,
        eLoadMonoStereoDefaultPreset = 4,
        eMidiHelperChange = 5, // first: helper id, second: "MIDI Channel" item, value: 0..1
        eProgramChange = 6,    // first: the program
        eDeliverHostGestures = 7,
        eStartMidiDeviceSearch = 8,
    };
    // Posts `kind` to the controller's queue even on the message thread, so that it runs after the
    // current call returns; false (nothing posted) without JUCE's message loop.
    bool PostForLater(std::int32_t kind);
    // Notification reasons of a slot refresh with a meaning of their own. A load's refresh (a
    // preset's, or a host state's: kRefreshReasonState) tells the views of what the load held.
    static constexpr std::int32_t kRefreshReasonState = 1;
    static constexpr std::int32_t kRefreshReasonView = 2;
    static constexpr std::int32_t kRefreshReasonPresetLoaded = 4;
    static constexpr std::int32_t kProductInstrumentIndex = 51;

    BaseController();
    ~BaseController() override;
    BaseController(const BaseController&) = delete;
    BaseController& operator=(const BaseController&) = delete;

    // ---- Life cycle (BaseControllerLifecycle.cpp) -------------------------------------------
    // Finds the description, actions, controllers and GUI files for the module's base name.
    virtual void InitDataFilePaths(const std::string& moduleBaseName);
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    const std::string& GetDescriptionPath() const { return mParamXML; }
    const std::string& GetActionsPath() const { return mActionsXML; }
    const std::string& GetControllersConfigPath() const { return mControllersXML; }
    const std::string& GetGuiPath() const { return mGUIXML; }
    const std::string& GetHostName() const { return mHostName; }
    const std::string& GetResourcesVersion() const { return mResourcesVersion; }
    // The folder of the user's preference files ("<parent of resources>/tmp", or the per-user
    // product folder when that is not writable). Empty before initialize.
    const std::string& GetUserFolder() const { return mUserFolder; }
    std::int32_t GetInitialPresetResult() const { return mInitialPresetResult; }
    bool IsTerminating() const { return mTerminating.load(std::memory_order_relaxed); }
    void ClearProcessCalled();
    PresetManager* GetPresetManager() const { return mPresetManager.get(); }
    ControllerProcessing* GetProcessing() const { return mProcessing.get(); }
    SlotData& GetSlot(std::int32_t slot) { return mSlots.at(static_cast<std::size_t>(slot)); }
    // The process-wide count of controllers in the JUCE GUI user list.
    static int GetGuiUserCount();
    // JUCE's GUI layer (the desktop, an X display, the look and feel) starts only for an editor:
    // the view's creation calls this (message thread); initialize never does, so a host that
    // opens no editor gets no display connection and no desktop-settings process.
    void StartGuiServices() { JoinGuiUsers(); }

    // ---- Host tests, units, program list, preferences (BaseControllerHost.cpp) ---------------
    bool IsVST2WrapperHost() const override;
    bool IsStandaloneHost() const override;
    bool IsHostBridgeHost() const override;
    // The session's description of the host: the detected host kind's name, or the file name of
    // the host program when the kind is unknown.
    virtual std::string GetHostDescription() const;
    bool SetupBrowserDatabase();
    virtual void CreateBrowserController(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                                         bool useSoundStore);
    virtual bool UsesSoundStoreBrowser() const { return false; }
    // The browser's progress feed writes "Browser Progress" and "Browser Status" (message thread).
    void ConnectBrowserProgress(PluginBrowserController& browser);
    // A reader for another synthesizer's sound bank file; none (this product converts no banks)
    // unless a controller supplies one.
    virtual std::unique_ptr<IBankReader> CreateBankReader(const std::string& /*file*/) const { return nullptr; }
    // A hook beside the bank reader's, for a controller that runs the instrument inside another
    // host of its own: this product's controller has none, so false.
    virtual bool IsAlternateHostActive() const { return false; }
    // The browser with the sound store, its data source the catalogue server the user's store
    // settings name.
    std::unique_ptr<PluginBrowserController> MakeSoundStoreController(const std::string& databasePath,
                                                                      const std::vector<std::string>& instrumentNames);
    void CreateUnitsAndProgramList();
    bool ApplySlotPreferences(std::int32_t slot);
    // paramId -1 (all bits set): every "savedinpreffile" parameter of the slot.
    bool StoreSlotPreferences(std::int32_t slot, std::uint32_t paramId);
    // Sets part `slot`'s "slot in use" switch of slot 0: on for a non-zero `active`.
    void SetSlotActive(std::int32_t slot, std::int32_t active);
    // ---- Part slots (BaseControllerSlots.cpp) ---------------------------------------------------
    // Makes part `slot` (1 or 2) hold instrument `kind` (0: nothing): the old engine, actions,
    // samples declaration and view go, then the instrument's parameters (from its description;
    // the plug-in's own kind from the one read at initialisation), actions and engine are made,
    // the engine bound to the part's values, and the part's "slot in use" switch is set. The same
    // instrument again only sets the switch. Any other slot does nothing. Message thread; the
    // engine is made and deleted here while the audio thread leaves the slot alone.
    void PreloadEngine(std::int32_t slot, std::int32_t kind);
    // ---- Part views (BaseControllerSlotViews.cpp) -----------------------------------------------
    // Shows part `slot` (1 or 2) in the editor: tells the tree which part is edited, and builds
    // the part's view when it does not show the part's instrument already (not in the
    // minimalistic view, not for an empty part). A failed build is logged and signalled
    // ("CurrentGuiBuildInvalid"). Throws std::runtime_error while there is no browser controller.
    void BuildSlotGUI(std::int32_t slot);
    // Builds `name` + "_gui.xml" (found through the resource search list) into the editor's
    // "Slot <n> View" container with a builder of the slot's own, whose widgets bind the slot's
    // parameters. False without an editor, without the file, without the container or when the
    // build fails.
    bool BuildSlotView(std::int32_t slot, const std::string& name, bool checkMode);
    // Takes part `slot`'s view down: its builder and the container's children go, and its "GUI
    // Visible" says so (not while the controller terminates).
    void DeleteSlotView(std::int32_t slot);
    void DeleteAllSlotViews();
    // Hands each slot's samples service the folder of the sound store's current product. The
    // plug-in's browser is not a store, so no slot has one to take.
    virtual void UpdateSampleFolders();
    // Makes the builder of part `slot`'s view on `root` and leaves it in the slot's record. Here
    // the controller layer's builder; the product's controller makes its own.
    virtual void CreateSlotUIBuilder(std::int32_t slot, const std::string& name,
                                     JuceKestovaLib::DeclarativeUI::SmartComponent* root);
    // The identifier of `name` in `slot`'s descriptor set, -1 when there is none.
    std::int32_t ResolveSlotParamName(std::int32_t slot, const std::string& name) const;
    // The main editor's tree (slot 0's screen), null without an editor.
    JuceKestovaLib::DeclarativeUI::SmartComponent* GetEditorTree() const;

private:
    bool MovePartSections(std::int32_t slot);
    void ReturnPartSections(std::int32_t slot);

public:
    // The descriptor set a part slot of instrument `instrumentIndex` draws from; -1 for none.
    static std::int32_t PartDescriptorIndex(std::int32_t instrumentIndex);

    // ---- Small services (BaseControllerServices.cpp) --------------------------------------------
    // The host parameter's type, item count and name; false for an internal id or an unknown one.
    bool GetVstParamInfo(std::uint32_t paramId, std::uint32_t& type, std::size_t& itemCount, std::string& name);
    // Writes "[VST] <name>" then "[Internal] <name>" lines for every parameter of the slot into
    // "<desktop>/<instrument>_ParamNames.txt" (the home folder without a desktop); false for a
    // slot above 2 or when the file could not be written.
    bool WriteParamNamesFile(std::int32_t slot);
    std::string GetParamNamesFilePath(std::int32_t slot) const;
    // Sets slot 0's "Variations" parameters to `value` (0..1) and, for an instrument with listed
    // variations, the current identity's variation index.
    void ApplyVariation(float value);
    // The variation index `value` (0..1) picks among `count` variations.
    static std::int32_t VariationIndexFor(std::size_t count, float value);
    // Every macro of "Macro Edited" drives at least one parameter (true without macros).
    bool AreAllMacrosMapped();
    // The macros of part `mode` (0: the preset's own) take their default names.
    bool ResetMacroNames(std::int32_t mode);
    // A copy of the preset manager's current sound; an empty record without a manager.
    JuceKestovaLib::PresetData GetCurrentPresetData();

    // Re-targets the forwarding of slot 0's performance controllers into slot 1 or 2 (after the
    // slot's parameters changed); transfers into an empty slot go inactive. Slot 0 does nothing.
    void BuildSlotTransfer(std::int32_t slot);
    // The slot-1/2 parameters that a change of slot-0 parameter `paramId` is forwarded to (gates
    // read now). Message thread.
    void GetTransferTargets(std::uint32_t paramId, std::vector<std::uint32_t>& targets);
    SlotTransferTable& GetSlotTransferTable() { return mSlotTransfer; }
    // Writes the controller keyboard's display text into slot 0's "Hardware Display" parameter.
    virtual void SetHardwareDisplayText(const std::string& text);
    // A parameter a MIDI controller moved through MIDI learn: its name and value go to the
    // editor's message line and, when the selected keyboard shows values, to its display
    // (BaseControllerDisplay.cpp). Message thread.
    void ShowMidiControlledParam(std::uint32_t paramId, float value);
    // The editor's message line; nothing without an editor.
    virtual void ShowEditorDisplayText(const std::string& text);
    OutputHWDisplay* GetHardwareDisplay() const { return mHardwareDisplay.get(); }

    // ---- Message queue (BaseControllerMessages.cpp) ------------------------------------------
    virtual void PostControllerMessage(std::int32_t kind, std::int32_t argument, float value);
    void PostSlotRefresh(std::int32_t reason, std::int32_t slot);
    void NotifySlotParams(std::int32_t slot, std::int32_t reason);
    // The handler of every kind, on the message thread (called by the listener).
    void HandleControllerMessage(std::int32_t kind, std::int32_t first, std::int32_t second, const ParamValue& value);
    // True on JUCE's message thread, and while no JUCE message manager exists.
    static bool IsOnMessageThread();
    // Hooks the queue calls; ApplyStoredState and LoadMonoStereoDefaultPreset are the state
    // code's (BaseControllerState.cpp).
    // A preset was loaded into `slot`: a part slot takes its preferences again; slot 0 forgets
    // the incoming controllers' take-over positions and the learned split point. While a part is
    // shown the editor shows the part that holds an instrument; slot 0's load selects the loaded
    // preset's row in the browser. Throws std::runtime_error while there is no browser
    // controller (the message queue catches and logs it).
    virtual void OnSlotPresetLoaded(std::int32_t slot);
    // The preset manager tells the controller, as one of its listeners, that the current preset
    // changed; nothing here, a product controller may react.
    void OnCurrentPresetChanged() override {}
    // The engine runs above the rates it supports: the editor's message popup says so (now, when
    // slot 0's editor is built, and at every later createView), and the host is asked to read the
    // latency again. Throws std::runtime_error when the built editor has no "MessagePopup".
    virtual void ShowSampleRateWarning();
    bool IsSampleRateSupported() const { return mSampleRateSupported; }

    // ---- State save and restore, the default preset (BaseControllerState.cpp) ---------------
    // The state stream of both roles is one preset archive. setState parses on the host's
    // thread into a record of its own and hands only a complete record over; the message thread
    // applies the latest one (message 1) while the audio side renders silence.
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    // Reads one record from the stream's position to its end into `target` (replaced only on
    // success): 0 read, kInvalidArgument for a null or empty stream, 1 for a damaged one.
    Steinberg::tresult readState(Steinberg::IBStream* state, JuceKestovaLib::PresetData& target);
    // Message thread: applies the record the latest successful setState handed over.
    virtual bool ApplyStoredState();
    // Message thread: loads the record into the preset manager with the engine held off.
    bool setStateFromPresetData(const JuceKestovaLib::PresetData& record, bool applyModified);
    // Message thread: the default preset of a bus layout (1.0 mono, 0.5 mono to stereo).
    virtual void LoadMonoStereoDefaultPreset(float variation);
    // Whole-record transfer; false (logged) on a short write or a record that does not parse.
    static bool WritePresetDataToStream(Steinberg::IBStream* stream, JuceKestovaLib::PresetData& record);
    static bool ReadPresetDataFromStream(JuceKestovaLib::PresetData& record, Steinberg::IBStream* stream);
    // The default preset: the featured list's item for the pack, else the first visible file of
    // the pack's factory folder; a path relative to the root, empty when none.
    static std::string FindDefaultPresetPath(const std::string& productName, const std::string& presetRoot,
                                             const std::string& listFileName, const std::string& packName);
    static bool LoadPresetFile(const std::string& relativePath, const std::string& presetRoot,
                               JuceKestovaLib::PresetData& target);
    // Reads the pack's default preset into the default-preset record.
    bool LoadFeaturedPreset(const std::string& packName);
    // Debug copies of state streams and records into the resources folder ("state" at debug).
    static void DumpStateStream(Steinberg::IBStream* stream, const std::string& fileName);
    static void DumpPresetData(JuceKestovaLib::PresetData& record, const std::string& fileName);
    virtual void OnStateWritten(const JuceKestovaLib::PresetData& /*record*/) {}
    bool HasReadState() const { return mStateRead.load(std::memory_order_acquire); }
    std::uint32_t GetSetStateCount() const { return mSetStateCount.load(std::memory_order_acquire); }
    const JuceKestovaLib::PresetData& GetDefaultPresetRecord() const { return mDefaultPresetRecord; }
    // Streams longer than this are refused before anything is read.
    static constexpr std::int64_t kMaxStateStreamBytes = std::int64_t(64) << 20;

    // ---- Parameter actions and samples declarations (BaseControllerActions.cpp) --------------
    // The slot's actions file into its action list and samples declaration: slot 0's found at
    // initialisation, a part slot's "<instrumentName>_actions.xml" in the resource folders (none
    // found: no actions, no message). Errors are logged and passed on; the actions made before
    // them stay.
    void CreateAndAddAllParamActions(std::int32_t slot, const std::string& instrumentName);
    // The same for the file at `path`.
    void ReadParamActionsFile(std::int32_t slot, const std::string& path);
    // The product's action for an element name the framework does not know; null: none.
    virtual std::unique_ptr<IParamAction> CreateControllerObject(std::int32_t slot, const XmlNode* element,
                                                                 const JuceKestovaLib::DeclarativeUI::ConstantTables& constants,
                                                                 const WrapperLib::ParamNameResolver& resolve);
    // The samples declaration of instrument `kind`: the live one of the slot holding it (the
    // product's own kind: slot 0), else the "samplesmanager" of "<full name>_actions.xml". False
    // (logged on a read error, `config` untouched) when there is none.
    bool GetSamplesConfigForInstrument(std::int32_t kind, SamplesConfig& config);
    // The preset archive hooks: the declaration for the preset's instrument kind handed to the
    // samples service's export or import routine; nothing happens (false) without one.
    using PresetSamplesRoutine = std::function<void(const SamplesConfig&)>;
    bool ExportPresetSamples(std::int32_t presetKind, const PresetSamplesRoutine& exportRoutine);
    bool ImportPresetSamples(std::int32_t presetKind, const PresetSamplesRoutine& importRoutine);
    // The two hooks as the preset manager's export and import use them: the preset's sample
    // references pointed into the archive and its files listed, or the imported files placed
    // under the instrument's samples folder. Nothing happens for an instrument without samples.
    void PreparePresetSamplesForExport(JuceKestovaLib::PresetData& preset,
                                       std::vector<JuceKestovaLib::FileToExport>& files, bool inAppExport);
    void PlacePresetSamplesFromArchive(JuceKestovaLib::PresetData& preset,
                                       std::vector<JuceKestovaLib::FileToImport>& files);
    // The samples folder preset archives use for instrument `kind`; "" for none.
    std::string GetPresetSamplesFolder(std::int32_t kind);
    SamplesManager* GetSamplesManager(std::int32_t slot) const;
    // Origins of the samples managers' own writes: 10, 12, 14...
    std::int32_t TakeSamplesManagerOrigin();

    // ---- Parameters (BaseControllerParams.cpp) -----------------------------------------------
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    // The SDK's answer, with an index outside the list refused instead of thrown into the host.
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    // The helpers, which the SDK's container does not hold, are counted and answered here.
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) override;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue plainValue) override;

    // (Re)creates one slot's parameter objects from its descriptors; false for a slot above 2.
    bool CreateAndAddAllParameters(std::int32_t slot, std::int32_t instrumentIndex);
    // The macro model of a slot whose parameters were just made (the mapping file on the first).
    void InitializeSlotMacros(std::int32_t slot);
    // Null (logged) for an unknown id.
    BaseParameter* FindBaseParameter(std::uint32_t paramId);
    // A slot's host parameter (a VstParam, or a helper of slot 0); null for internal ids.
    HostParam* GetVstParam(std::uint32_t paramId);
    // Slot 0's helper of that id, else null; any thread.
    MidiHelperParam* FindHelperParam(std::uint32_t paramId) const;
    // Slot 0's host parameter at a host index (message thread): a helper, or the container's.
    HostParam* HostParameterAt(Steinberg::int32 hostIndex);
    // The container's index of a host index; -1 with `helper` set for a helper.
    Steinberg::int32 ContainerIndex(Steinberg::int32 hostIndex, MidiHelperParam*& helper) const;
    void PushParamDataToEngine(std::uint32_t paramId, const ParamValue& value);
    bool IsProgramChangeParam(std::uint32_t paramId) const;
    bool HandleProgramChange(std::uint32_t paramId, float value, std::int32_t channelFilter);
    // Loads program `program` of the current playlist bank, or else row `program` of the current
    // filtered preset list; posted to the message thread from any other thread.
    void SelectProgram(std::int32_t program);
    void BindReservedParams(std::int32_t slot);
    // Silences what a changed MIDI input channel left sounding (all-sounds-off, held keyboard notes).
    void ReleaseSoundingNotes();
    // The descriptor behind an id, for the metadata setters; null when there is none.
    ParamDescriptor* FindWritableDescriptor(std::uint32_t paramId);

    // IParamManager
    std::int32_t RegisterParamListener(std::uint32_t paramId, IParamListener* listener) override;
    void UnregisterParamListener(std::uint32_t paramId, IParamListener* listener) override;
    ParamInterface& GetParam(std::uint32_t paramId) override;
    bool SetParamValue(std::int32_t origin, std::uint32_t paramId, const ParamValue& value) override;
    void BeginEdit(std::int32_t origin, std::uint32_t paramId) override;
    void EndEdit(std::int32_t origin, std::uint32_t paramId) override;
    void SetParamTitle(std::uint32_t paramId, const std::string& title) override;
    void SetParamDefault(std::uint32_t paramId, float normalizedDefault) override;
    void SetParamValueMapping(std::uint32_t paramId, const MappingTools::MappedRange& range) override;
    void SetParamUnit(std::uint32_t paramId, const std::string& unit) override;
    bool NotifyParamTouched(std::uint32_t paramId) override;
    std::int32_t GetEngineBinding(std::uint32_t paramId) const override;

    // The central setter with the stored (possibly clamped) value copied back into `value`.
    bool SetParamValueInOut(std::int32_t origin, std::uint32_t paramId, ParamValue& value);
    // SetParamTitle with the result: the host's answer to the restart, or the rename's.
    std::int32_t RenameParam(std::uint32_t paramId, const std::string& title);
    // Answers a fresh listener origin: 10, 12, 14, ...
    std::int32_t AddParamListener(std::uint32_t paramId, IParamListener* listener);
    void RemoveParamListener(std::uint32_t paramId, IParamListener* listener);
    void MoveParamListener(IParamListener* listener, std::uint32_t oldParamId, std::uint32_t newParamId);
    // Null when unset or out of range.
    ParamInterface* GetMandatoryParam(std::int32_t index, std::int32_t slot);
    // Throw std::out_of_range when unset or out of range.
    ParamInterface* GetReservedVstParam(std::int32_t index, std::int32_t slot);
    ParamInterface* GetReservedInternalParam(std::int32_t index, std::int32_t slot);
    // Whether the table entry is set (false out of range).
    bool HasReservedVstParam(std::int32_t index, std::int32_t slot) const;
    bool HasReservedInternalParam(std::int32_t index, std::int32_t slot) const;
    // The ids of the three tables; kNoParamId when unset or out of range.
    std::uint32_t GetReservedVstParamId(std::int32_t slot, std::int32_t index) const;
    static const char* GetMandatoryParamName(std::int32_t index);
    static const char* GetReservedVstParamName(std::int32_t index);
    static const char* GetReservedInternalParamName(std::int32_t index);

    // IParamActionController
    void RecordUndoableParamChange(std::int32_t origin, std::uint32_t paramId, const ParamValue& value,
                                   bool force) override;
    float GetParamFloat(std::uint32_t paramId) override;
    // Message thread only: the bytes stay valid until the value is next written (see the interface).
    void GetParamValueBytes(std::uint32_t paramId, std::uint64_t& byteCount, const std::uint8_t*& bytes) override;
    // A copy of those bytes, taken on the message thread (empty for an unknown id): for any other
    // thread but the audio thread, which must not wait for the message thread as this does.
    std::vector<std::uint8_t> CopyParamValueBytes(std::uint32_t paramId);
    InstrumentParamDescProxy& GetParamDescProxy() override { return mParamDescProxy; }
    bool IsPresetLoading() const override;
    bool IsSlotGuiBeingBuilt(std::int32_t slot) const override;
    bool IsApplyingUndoRedo() const override;
    // The message line is the editor's: a notice from another thread is dropped.
    void ShowEditorNotice(const std::string& text) override
    {
        if (IsOnMessageThread())
            ShowEditorDisplayText(text);
    }

    // IParametersModifier (engine host)
    float GetParamFloat(std::uint32_t paramId, bool& changed) override;
    void GetParamData(std::uint32_t paramId, std::uint32_t& size, const void*& data, bool& changed) override;
    bool IsSlotGuiVisible(std::int32_t slot) override;
    std::uint32_t GetMandatoryParamId(std::int32_t slot, std::int32_t which) override;

    // IParamListener: the controller's own reactions to the reserved parameters.
    void OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override;

    // ---- Engine host and audio side (BaseControllerAudio.cpp) --------------------------------
    // IProcessDataController
    void DeliverEngineParamUpdates() override;
    bool IsDeferredDelivery() const override;
    IParamMappingMgr* GetParamMappingMgr() override;
    // The macro model of this instance (message thread).
    ParamMappingMgr* GetMacroManager() { return mParamMappingMgr.get(); }
    // Whether the user changed a macro name, a base value or a mapping since the last reload.
    bool IsMacroUserChanged() const;
    // "Automap": the current slot's mappings and macros take the mapping file's defaults.
    void AutomapMacros();
    // In assignment mode, a touched host parameter becomes a target of the edited macro (or of
    // the single-mapping source being assigned). False outside assignment mode.
    bool AssignTouchedParamToMacro(std::uint32_t paramId);
    IMidiAssignmentSource* GetMidiAssignmentSource() override;
    bool IsMidiLearnArmed() const noexcept override { return mLearnArmed.load(std::memory_order_acquire); }
    void OnTransportStarted() noexcept override { ResetAllTakeoverStates(); }
    void HandleMidiHelperFromProcess(std::uint32_t helperId, float value, bool drivenOnAudio) override;
    void HandleProgramChangeFromProcess(std::int32_t program, std::int32_t channel) override;
    // The "MIDI Channel" item: 0 for every channel, else channel + 1 (message thread).
    std::int32_t MidiChannelFilter();
    // Whether the processor hands this helper's moves over itself (offline, assigned to a
    // preset-loading button), so that the host's copy only updates the helper.
    bool IsHelperLoadedByProcessor(std::uint32_t helperId) const;
    bool GetTransferTargets(std::uint32_t paramId, TransferTargets& targets) override;
    // Audio thread, no lock or allocation: the members of slot 0's parameter links that a host
    // change of `paramId` also drives in the same block (switched-off links and members mirrored
    // the other way left out). BaseControllerLinks.cpp.
    void GetLinkedParameters(std::uint32_t paramId, std::vector<std::int32_t>& linkedIds) override;
    // IProcessingOwner
    bool IsControllerInitialised() const override { return mInitialised.load(std::memory_order_acquire); }
    bool IsStateRestoring() const override { return mStateRestoring.load(std::memory_order_acquire); }
    std::int32_t GetSlotInstrumentKind(std::int32_t slot) const override;
    std::uint32_t GetReservedInternalParamId(std::int32_t slot, std::int32_t index) const override;

    // IComponent / IAudioProcessor, forwarded to the audio side.
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;

    // IEditController2 / IUnitInfo answers fixed by the controller.
    Steinberg::tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode mode) override;
    Steinberg::tresult PLUGIN_API openHelp(Steinberg::TBool onlyCheck) override;
    Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;
    // The host's view is never owned: the controller only forgets it.
    Steinberg::IPlugView* GetPlugView() const { return mPlugView; }
    void ForgetPlugView() { mPlugView = nullptr; }

    // ---- The editor (BaseControllerEditor.cpp) -------------------------------------------------
    // Every view type name gets the same editor: a new host view around the root view, which is
    // built once and kept while the host closes and reopens its window. Null when no view could
    // be made. Host UI thread; the work runs on JUCE's message thread.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;
    // Slot 0's editor is in a host window (and the "GUI Visible" parameter says so).
    virtual void SetGUIVisible(bool visible);
    // A new root view replaces the old one (message thread).
    virtual void CreateViewComp();
    // Builds the editor's tree for `slot` into `root`. Here nothing: the product's controller
    // builds its screens (message thread).
    virtual void CreateUIBuilder(std::int32_t slot, const std::string& name, JucedViewComp* root);
    // What a builder of `slot`'s tree learns before it builds: whether the host takes vendor
    // callbacks or is the maker's stand-alone host, the slot's samples manager, whether it builds
    // a part's view, and in check mode the check's build flags and the images' letter-case check
    // (EndBuilderChecks switches that off after the build).
    void PrepareUIBuilder(JuceKestovaLib::DeclarativeUI::UIBuilder& builder, std::int32_t slot, bool checkMode);
    static void EndBuilderChecks();
    // A new host view shows the editor: the editor takes the largest of its sizes that fits the
    // screen (the one the size preference names when that fits). Here nothing: the product's
    // builder knows its sizes (message thread).
    virtual void FitEditorToScreen() {}
    // A new root and its tree; true when the tree was built.
    bool BuildGUI(bool checkMode);
    // Builds the editor again into the open host view (which then shows the new tree); false
    // without a host view. What the editor's rebuild buttons run (message thread).
    bool RebuildGUI();
    // The GUI XML file the next build reads: the small-view file of the "Minimalistic View"
    // variant while that parameter is above 0, else the editor's own; empty when not found.
    std::string ChooseGuiXml() const;
    // The file the build in progress reads (ChooseGuiXml at the start of BuildGUI).
    const std::string& GetBuildGuiXml() const { return mBuildGuiXml; }
    // What the last build of `slot`'s editor left to say (a version mismatch); throws
    // std::runtime_error for a slot without a built editor.
    std::string GetUIBuilderMessage(std::int32_t slot) const;
    // Writes "Minimalistic View" (1 or 0) without building anything; the next build picks the
    // file. False when slot 0 has no such parameter or the write failed.
    bool SetMinimalisticView(bool on);
    // The plug-in's version text ("major.minor.patch.build").
    static std::string GetVersionString();
    // The message a build leaves when the description's generated version differs from ours
    // (empty when they agree).
    static std::string VersionMismatchMessage(const std::string& version, const std::string& resourcesVersion);
    JucedViewComp* GetViewComp() const { return mViewComp.get(); }
    // Makes the parameter controllers of the editor's widgets.
    JucedGuiParamControllerFactory& GetGuiParamFactory();
    // The editor's objects, before the parameters they listen to go (message thread).
    void ReleaseEditor();
    // Builds of the editor's tree since construction.
    std::int32_t GetGuiBuildCount() const { return mGuiBuildCount; }
    // True while a BuildGUI in check mode makes the builders.
    bool IsBuildingInCheckMode() const { return mBuildCheckMode; }

    // ---- Undo (BaseControllerUndo.cpp) -------------------------------------------------------
    // The edit history, for the controller's whole life.
    UndoSystem& GetUndoSystem() { return *mUndoSystem; }
    // Whether an edit of `paramId` by `origin` belongs in the history: not while replaying,
    // disabled or applying a state; the descriptor saved in presets (or a sample path) and not a
    // file indexer or stream; origin 3 unless "historyignorefromprocessor", origins from 10 up
    // unless "historyignorefromUI". Every other origin never.
    bool IsParamChangeUndoable(std::int32_t origin, std::uint32_t paramId);
    // The value the history knows for the parameter (by its name); false when it knows none.
    bool GetBaselineValue(std::uint32_t paramId, ParamValue& value) const;
    const JuceKestovaLib::PresetData& GetUndoBaseline() const { return mUndoBaseline; }
    // The bracket the preset manager puts around a load so that it becomes one undo step
    // (part 0 = the whole preset). Cancel closes an open bracket without recording it.
    void BeginPresetUndoStep(std::int32_t part);
    void EndPresetUndoStep();
    void CancelPresetUndoStep();
    bool IsPresetUndoStepOpen() const { return mPresetUndoStepOpen; }

    // IMidiAssignmentManager (the MIDI-learn tables are a base; answers until MIDI learn lands)
    // ---- MIDI controllers and MIDI learn (BaseControllerMidi.cpp) ------------------------------
    // IMidiMapping: every (channel, controller) of bus 0 maps onto its MIDI-CC helper parameter,
    // except the host controllers the description binds to parameters of its own.
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;
    // IMidiLearnControl (BaseControllerLearnControl.cpp): learn without the editor.
    Steinberg::tresult PLUGIN_API armMidiLearn(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API getMidiLearnAssignment(Steinberg::Vst::ParamID id, Steinberg::int32& controller,
                                                         Steinberg::int32& channel) override;
    // IStandaloneHost (BaseControllerStandaloneHost.cpp): a stand-alone host's listener and events.
    Steinberg::tresult PLUGIN_API setStandaloneHost(IStandaloneHostListener* host) override;
    Steinberg::tresult PLUGIN_API onStandaloneHostEvent(Steinberg::int32 kind, const char* text) override;
    // Asks the registered stand-alone host (nothing without one); message thread.
    void NotifyStandaloneHost(Steinberg::int32 kind, const void* data);
    bool HasStandaloneHost() const { return mStandaloneHost != nullptr; }
    bool StandaloneHostAnnounced() const { return mStandaloneHostAnnounced; }
    ControllerConsole* GetConsole() const { return mConsole.get(); }
    // Joins the built tree's widgets that offer the audio settings ("OpenAudioSettings" signal,
    // "SetAudioSettingsEnabled" slot) to the root, and tells them whether a host offers them.
    void ConnectAudioSettings();
    // ISoundStoreControl (BaseControllerStoreControl.cpp): the store without its page.
    Steinberg::tresult PLUGIN_API getStorePackState(const char* name, Steinberg::int32& state, double& progress) override;
    Steinberg::tresult PLUGIN_API pressStorePackAction(const char* name) override;
    // IEditorTextQuery (BaseControllerEditorText.cpp): a widget's text for a host-side test tool.
    Steinberg::tresult PLUGIN_API getEditorText(const char* name, char* text, Steinberg::int32 capacity,
                                                Steinberg::int32& length) override;
    // IEditorFrameQuery (BaseControllerEditorText.cpp): how far the editor has drawn, for the same
    // tool (any thread).
    Steinberg::tresult PLUGIN_API requestEditorFrame(Steinberg::int32& ticket) override;
    Steinberg::tresult PLUGIN_API getEditorFrames(Steinberg::int32& drawn, Steinberg::int32& openGLFrames) override;
    Steinberg::tresult PLUGIN_API getEditorOpenGLState(Steinberg::int32& samples, Steinberg::int32& swapInterval) override;
    // A MIDI-CC helper moved to `value` (0..1): RPN/NRPN assembly, bank select, learn, then the
    // assigned parameter through its range and take-over. `channelFilter` is the "MIDI Channel"
    // item (0 = every channel). Message thread; may throw when the browser is missing.
    Steinberg::tresult HandleMidiHelperChange(std::uint32_t helperId, float value, std::int32_t channelFilter);
    // A completed RPN or NRPN: 14-bit number and value.
    struct RpnMessage
    {
        std::int32_t number = 0;
        std::int32_t value = 0;
        bool nrpn = false;
        std::int32_t channel = 0;
    };
    // Finds the parameter the selected controller's default configuration assigns to the message
    // and its normalised value; resets the assembly bytes when found.
    bool HandleRpnMessage(std::int32_t& paramId, float& value, const RpnMessage& message);
    // The parameter assigned to (controller, channel): selector 0 reads the user's configuration,
    // any other the selected controller's default configuration. -1 when none.
    std::int32_t GetAssignedParamForController(std::int32_t controller, std::int32_t channel,
                                               std::int32_t selector) const;
    virtual bool IsControllerLearnable(std::int32_t /*controller*/, std::int32_t /*channel*/) const { return true; }
    // Binds the learn target to (controller, channel); false when nothing changed.
    bool LearnController(std::int32_t controller, std::int32_t channel);
    // -1, 0 or +1 for a hardware encoder's value (relative encoders are set back to 64/127).
    std::int32_t HostEncoderStep(std::uint32_t paramId, float value);
    // The editor selected a parameter: learn target, unassignment (clear) or learn switch (toggle).
    void SetLastSelectedParameterId(std::int32_t paramId, bool clear, bool toggleLearn) override;
    void ClearLastSelectedParameterId();
    // The learn target held in "CurrentParamIdSelectedForMidiCCAssignment"; -1 for none.
    std::int32_t MIDICCAssignmentParamChanged() const;
    // The base assignment, then the 24-byte change record in "ParamIdMidiAssignmentChanged" and,
    // with `notifyHost`, the host's MIDI mapping restarted. Controller -1 unassigns.
    bool SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel, std::int32_t selector,
                           bool notifyHost);
    // Byte layout of the change record.
    struct AssignmentChangeRecord
    {
        std::int32_t paramId;
        std::int32_t controller;
        std::int32_t channel;
        float min;
        float max;
        std::uint8_t relative;
        std::uint8_t selector;
        std::uint8_t padding[2];
    };
    static_assert(sizeof(AssignmentChangeRecord) == 24);

    // MidiConfigManager, with the controller's additions.
    int DeleteConfig(const std::string& name) override;
    bool SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel) override;
    // IMidiAssignmentManager
    bool IsAftertouchController(std::int32_t controller) const override { return controller == 128; }
    bool IsPitchBendController(std::int32_t controller) const override { return controller == 129; }
    bool CheckAssignmentDimensions(std::int32_t channels, std::int32_t controllersPerChannel) const override
    {
        return channels == 16 && controllersPerChannel == static_cast<std::int32_t>(kMidiCCHelperControllers);
    }
    // Learn is on while "MIDI Assign" is above 0.
    bool IsMIDILearnOn() const override;
    void SetMIDILearn(bool on) override;
    std::int32_t GetLearnTarget() const override { return MIDICCAssignmentParamChanged(); }
    void SetLearnTarget(std::int32_t paramId) override;
    std::int32_t GetMIDILearnParamId() const override;
    std::int32_t GetAssignmentDataParamId() const override;
    std::int32_t GetLearnTargetParamId() const override;
    std::string GetParamName(std::int32_t paramId) const override;
    std::string GetCurrentMIDIConfigName() const { return GetCurrentConfigName(); }
    // Slot 0 parameter name -> slot x 60000 + index, -1 when none.
    std::int32_t ResolveParamName(const std::string& name) const;

    // ---- Parameter reactions and hardware controls (BaseControllerReactions.cpp) -------------
    // Shifts part 1's or 2's transpose octave by `step` and shows it on the keyboard's display.
    void ShiftPartOctave(std::int32_t part, std::int32_t step);
    // Presses (100/127) or releases the on-screen keyboard's note.
    void PlayKeyboardNote(std::int32_t note, bool on);
    // The maker's own keyboards.
    bool IsTesselKeyboard() const;
    // Under one host a "Vindle" keyboard's buttons send the same value each press: toggled here.
    float ApplyToggleQuirk(std::uint32_t paramId, float value);
    // The host kind the reactions depend on (detected once from the host program).
    virtual std::int32_t GetHostKind() const;
    // Sends the key colours that a change of `paramId` decides (split, bass keys, MIDI mode, ...).
    void SendKeyColours(std::uint32_t paramId);
    // "Anti-aliasing" (multisampling from 0.5 up) and "FrameLimiter" (its item index, "Off" and
    // the first item both one frame per swap) as the root view's OpenGL settings: the one named
    // by `paramId`, or both for kNoParamId. False when `paramId` is neither.
    bool ApplyEditorRenderSetting(std::uint32_t paramId);
    // Forgets the learned split point (a preset loaded into slot 0 brings its own split).
    void ResetSplitLearning()
    {
        mSplitLearnSet = false;
        mSplitLearnNote = 255;
        mSplitLearnValue = 0.0f;
    }
    // The note name a display shows: "C-2" for 0 .. "G8" for 127, empty above.
    static std::string MidiNoteName(std::int32_t note);

protected:
    // The reactions once origin and learn are checked; these may throw when the browser is missing
    // (OnParamChanged catches and logs, so nothing reaches the host).
    void ReactToParamChange(std::uint32_t paramId, const ParamValue& value, std::int32_t origin);
    void ReactToKeyboardNote(std::int32_t note, float value);
    void ReactToControllerChoice(const ParamValue& value, std::int32_t origin);
    // The hardware buttons (origin 5 only); false when `paramId` is none of them.
    bool ReactToHardwareButton(std::uint32_t paramId, float value);
    // The browser, or std::runtime_error.
    PluginBrowserController& RequireBrowser() const;

public:
    // A host keyboard that takes vendor key colours (codes 1, 6, 10, 16, 17) and key states: the
    // VST 2 layer's notifier for hosts with vendor-specific callbacks.
    class IHostKeyNotifier
    {
    public:
        virtual ~IHostKeyNotifier() = default;
        virtual void SendKeyColour(std::int32_t note, std::int32_t colour) = 0;
        virtual void SendKeyState(std::int32_t note, bool on) = 0;
        // Whether the host takes the vendor-specific callbacks at all.
        virtual bool TakesVendorCallbacks() const { return false; }
    };
    // Not owned; null (the default) sends nothing. Set by the VST 2 layer at initialisation.
    void SetHostKeyNotifier(IHostKeyNotifier* notifier) { mKeyNotifier = notifier; }
    IHostKeyNotifier* GetHostKeyNotifier() const { return mKeyNotifier; }
    // A VST 2 host that answers the vendor-specific callbacks' capability query.
    bool HasVendorCallbacksHost() const { return mKeyNotifier != nullptr && mKeyNotifier->TakesVendorCallbacks(); }

    // ---- Calls to the host's component handler (BaseControllerHostCalls.cpp) --------------------
    // Made at once on a thread of the host; queued when the module's own thread makes them and
    // delivered, in order, by the next call the host makes into the controller (FlushHostCalls).
    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult NotifyHostRestart(Steinberg::int32 flags);
    void FlushHostCalls();
    // Drops the edits queued for the host and not delivered yet (gestures and restarts stay):
    // a whole sound applied now replaces their values, and delivered after it they would undo
    // part of it (a host answers an edit it did not expect by setting that value back).
    void DiscardQueuedEdits();
    // A host-listed value that the plug-in moved itself (a learned controller, the macro
    // manager): the host hears it as one gesture (begin, perform, end) carrying the value the
    // parameter holds then, sent from the message thread once the call that moved it returned.
    void ForwardAsHostGesture(std::uint32_t paramId);
    void DeliverHostGestures();
    // An engine report (origin 3) of a parameter a MIDI controller is assigned to: that
    // controller's move, made on the audio thread.
    bool IsLearnedEngineReport(std::int32_t origin, std::uint32_t paramId);
    // BeginEdit, SetParamValue and EndEdit with one origin: a single value as a whole gesture.
    void SetParamValueAsGesture(std::int32_t origin, std::uint32_t paramId, float value);
    Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    // Marks the audio thread for the length of a process call: it never calls the host.
    class ProcessCallScope
    {
    public:
        ProcessCallScope();
        ~ProcessCallScope();
        ProcessCallScope(const ProcessCallScope&) = delete;
        ProcessCallScope& operator=(const ProcessCallScope&) = delete;
    };

public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(SingleComponentEffect)

protected:
    Steinberg::Vst::ParamID GetProgramChangeParamId(std::int32_t channel) const;
    // What terminate would have released, for a host that destroys the object without it. The
    // most-derived destructor calls it first, so no timer or message reaches a half-destroyed
    // object; later calls do nothing.
    void ReleaseBeforeDestruction();

    // Undo hooks: called after an edit was recorded (nothing here), and the parameter whose next
    // edit a macro causes after a host edit of `paramId` (false: none).
    virtual void OnUndoableParamChangeRecorded(std::int32_t /*origin*/, std::uint32_t /*paramId*/,
                                               const ParamValue& /*value*/)
    {
    }
    virtual bool GetMacroFollower(std::uint32_t paramId, std::uint32_t& follower);
    // Whether `paramId` is a macro source that drives at least one target: the macro engine then
    // sends a part's engine the values it computes, not the source's own.
    virtual bool IsMacroSourceWithTargets(std::uint32_t paramId) const;

    // Data-file paths, filled by InitDataFilePaths.
    std::string mParamXML;
    std::string mActionsXML;
    std::string mControllersXML;
    std::string mGUIXML;
    std::string mUserFolder;
    // The MIDI learn file's text as this session last read or wrote it.
    std::string mMidiLearnFileText;
    std::string mHostName;
    std::string mResourcesVersion;
    Steinberg::IPlugView* mPlugView = nullptr; // not owned
    std::unique_ptr<JucedViewComp> mViewComp;
    // The built view's frame requests (IEditorFrameQuery), reached from any thread; set and
    // cleared with the view.
    std::mutex mFrameRequestsLock;
    std::shared_ptr<JuceKestovaLib::DeclarativeUI::FrameRequests> mFrameRequests;
    std::unique_ptr<JucedGuiParamControllerFactory> mGuiParamFactory;
    bool mCreatingView = false;
    bool mGuiBuilt = false;
    // The check mode of the BuildGUI that runs (read by the product's CreateUIBuilder).
    bool mBuildCheckMode = false;
    bool mSampleRateSupported = true;
    std::string mBuildGuiXml;
    // After a build: the message of a version mismatch; the parts' samples managers with the
    // tree's sample-missing popup. Before a part's samples manager goes: out of the popup.
    void CheckResourcesVersion();
    void AttachSamplesManagersToPopup();
    // One slot's manager, registered only: what it reports from then on reaches the popup.
    void AttachSamplesManagerToPopup(std::int32_t slot);
    void DetachSamplesManagerFromPopup(std::int32_t slot);
    void ForgetConsoleParamNames(std::int32_t slot);
    // Slot 0's build message (the version check's).
    std::string mUIBuilderMessage;
    // Re-notifies slot 0's parameters once, 500 ms after a view opened in a host that takes the
    // vendor callbacks (such a host reads the key colours late).
    class NKSColorUpdaterTimer;
    std::unique_ptr<NKSColorUpdaterTimer> mNKSColorUpdaterTimer;
    std::int32_t mGuiBuildCount = 0;

    InstrumentParamDescProxy mParamDescProxy;
    std::array<SlotData, kSlotCount> mSlots;
    std::unique_ptr<PresetManager> mPresetManager;
    std::uint32_t mSamplesManagerOrigin = 10;
    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    std::unique_ptr<ParamMappingMgr> mParamMappingMgr;
    std::unique_ptr<OutputMidiManager> mOutputMidiManager;
    IStandaloneHostListener* mStandaloneHost = nullptr;
    bool mStandaloneHostAnnounced = false;
    // The command console, from a stand-alone host's announcement on (ControllerConsole.h).
    std::unique_ptr<ControllerConsole> mConsole;
    // What the hardware display reads from the controller, and the display (made on first use).
    class DisplayHost;
    std::unique_ptr<DisplayHost> mDisplayHost;
    std::unique_ptr<OutputHWDisplay> mHardwareDisplay;
    // Lives as long as the controller, so process() never meets a replaced object.
    std::unique_ptr<ControllerProcessing> mProcessing;
    std::unique_ptr<IMidiAssignmentSource> mMidiAssignmentSource;
    SlotTransferTable mSlotTransfer;
    std::unique_ptr<JuceMessageThread::User> mJuceUser;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> mHostRunLoop;

    // Reserved tables per slot: parameter ids, kNoParamId where the slot has no such parameter.
    std::array<std::array<std::uint32_t, kMandatoryParamCount>, kSlotCount> mMandatoryParamIds{};
    std::array<std::array<std::uint32_t, kReservedVstParamCount>, kSlotCount> mReservedVstParamIds{};
    std::array<std::array<std::uint32_t, kReservedInternalParamCount>, kSlotCount> mReservedInternalParamIds{};

    // Parameter bookkeeping (message thread).
    std::uint32_t mNextListenerOrigin = 10;
    std::int64_t mPerformedParamId = -1;
    bool mDontMarkModified = false;
    bool mEngineOff = false;
    // MIDI learn without its reserved parameters (a description that lacks them).
    bool mMidiLearnOn = false;
    // The learn switch as the audio thread reads it (kept by OnParamChanged and SetMIDILearn).
    std::atomic<bool> mLearnArmed{false};
    std::int32_t mLearnTarget = -1;
    // RPN/NRPN assembly (0xFF: byte not received).
    std::uint8_t mRpnNumberMsb = 0xFF;
    std::uint8_t mRpnNumberLsb = 0xFF;
    std::uint8_t mRpnDataMsb = 0xFF;
    std::uint8_t mRpnDataLsb = 0xFF;
    std::int32_t mRpnChannel = 0;
    std::uint8_t mRpnIsNrpn = 0;
    // Reactions: split-point learning, remembered MPE and latency switches.
    bool mSplitLearnSet = false;
    std::uint8_t mSplitLearnNote = 255;
    float mSplitLearnValue = 0.0f;
    float mMpeEnabledValue = 0.0f;
    bool mLatencyUpdated = false;
    mutable std::int32_t mHostKind = -1;
    IHostKeyNotifier* mKeyNotifier = nullptr;

    // Undo state (message thread). The baseline is the current preset as the history knows it.
    std::unique_ptr<UndoSystem> mUndoSystem;
    JuceKestovaLib::PresetData mUndoBaseline;
    JuceKestovaLib::PresetData mPresetBeforeLoad;
    std::set<std::uint32_t> mMacroFollowUps;
    bool mPresetUndoStepOpen = false;
    bool mUndoEnabledBeforeLoad = true;
    std::int32_t mPresetUndoPart = 0;
    bool mPresetModifiedBeforeLoad = false;
    std::string mPlaylistKeyBeforeLoad;

    std::int32_t mInitialPresetResult = 1;
    std::atomic<bool> mInitialised{false};
    std::atomic<bool> mTerminating{false};
    std::atomic<bool> mStateRestoring{false};
    std::atomic<bool> mPresetLoading{false};
    std::atomic<bool> mActive{false};

    // State records (BaseControllerState.cpp). The default preset and the applied stored state
    // belong to the message thread; the latest parsed state and the pending component state
    // are handed between threads under mStateHandoverLock.
    JuceKestovaLib::PresetData mDefaultPresetRecord;
    JuceKestovaLib::PresetData mStoredStateRecord;
    std::mutex mStateHandoverLock;
    std::unique_ptr<JuceKestovaLib::PresetData> mLatestStateRecord;
    std::unique_ptr<JuceKestovaLib::PresetData> mPendingComponentState;
    std::atomic<bool> mStateRead{false};
    std::atomic<std::uint32_t> mSetStateCount{0};
    // Applies the latest record on the message thread and waits for it (setState).
    void ApplyStoredStateNow();
    // Set while a host state is applied: its own restart tells the host, not each slot's load.
    bool mApplyingState = false;
    // Message thread: the values that getState saves; false without a preset manager.
    bool CollectStateRecord(JuceKestovaLib::PresetData& record);
    // Message thread: the MIDI configuration the restored "MidiControllerName" names.
    void ResetMidiControllerAfterState();
    // initialize: applies the default-preset record when it holds a preset; false otherwise.
    bool ApplyDefaultPreset();

private:
    // The titles parameters had before their first rename: an empty title gives one back.
    std::map<std::uint32_t, std::string> mOwnParamTitles;
    // Life-cycle steps (BaseControllerLifecycle.cpp).
    bool InitializeSteps(Steinberg::FUnknown* context);
    void TerminateSteps();
    void ReadHostName(Steinberg::FUnknown* context);
    // Sets the controller-selection parameter to the item of that name (none when it has none),
    // with `origin` (by default the controller's own actions').
    void SelectControllerParam(const std::string& name, std::int32_t origin = -1);
    // The stand-alone host's MIDI input chose `controller`: the selection parameter shows it, set
    // as the host sets values (an empty name writes -0).
    void ShowControllerChoice(const std::string& controller);
    // The first real use of the plug-in (activation, the editor): the MIDI devices are searched
    // and the controller found (else the current one) is selected. Once per instance.
    void StartMidiDeviceSearch();
    void ChooseUserFolder();
    void AdoptBundleUserFiles(const std::string& bundleContents, const std::string& perUser);
    void LoadMidiLearnFiles();
    // Writes the MIDI learn file when its text differs from what the session started with.
    void SaveMidiLearnFile();
    void ListenToReservedParams(bool listen);
    void ReleaseProcessing();
    void ReleaseSlots();
    // The parameter object of an id, without logging a miss.
    BaseParameter* FindExistingParameter(std::uint32_t paramId);
    void JoinGuiUsers();
    void LeaveGuiUsers();
    // PreloadEngine's steps: the processor whose engine plays the instrument (the main one, logged,
    // when none names it); the descriptor set of a part's instrument: its index, -1 when it has no
    // description, -2 when the description does not read.
    std::int32_t FindPartProcessor(const std::string& name) const;
    std::int32_t ReadPartDescription(std::int32_t kind, const std::string& name);
    void ReleaseHostRunLoop();
    bool mReleasedForDestruction = false;
    // Every reserved-id table entry back to "none".
    void ClearReservedParamTables();
    // Slot 0's parameter links as the audio thread reads them: made by initialize before the
    // audio side starts, emptied by terminate after it stopped.
    struct LinkGroupForAudio
    {
        const ParamLinked* link = nullptr; // lives in slot 0's actions
        std::vector<std::pair<std::uint32_t, bool>> members; // id, reversed
    };
    void BuildLinkGroups();
    std::vector<LinkGroupForAudio> mLinkGroups;
    // Runs `call` on JUCE's message thread and waits (at once when already there).
    static void OnMessageThread(const std::function<void()>& call);
    struct QueuedHostCall
    {
        enum Kind : std::uint8_t
        {
            kBegin,
            kPerform,
            kEnd,
            kRestart
        } kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
        Steinberg::int32 flags;
    };
    static constexpr std::size_t kMaxQueuedHostCalls = 4096;
    static bool MustQueueHostCalls();
    void QueueHostCall(const QueuedHostCall& call);
    std::mutex mHostCallLock;
    std::vector<QueuedHostCall> mQueuedHostCalls;
    std::atomic<bool> mHostCallsQueued{false};
    // Message thread: the ids waiting for their gesture (each once), and whether the delivery
    // message is on its way. Fixed capacity; past it the host is told to read every value.
    static constexpr std::size_t kMaxHostGestures = 512;
    std::array<std::uint32_t, kMaxHostGestures> mHostGestureIds{};
    std::size_t mHostGestureCount = 0;
    bool mHostGestureDeliveryPosted = false;
    // Message thread: how deep the controller is inside a change the host made (origin 0); what
    // such a change moves in turn reaches the host through its restart, not as gestures.
    std::int32_t mHostChangeDepth = 0;
    bool mInGuiUsers = false;
};

} // namespace Kestova::WrapperLib
