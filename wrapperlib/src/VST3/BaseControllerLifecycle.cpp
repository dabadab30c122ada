#include "ZephVersion.h"
#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/resources/Paths.h"
#include "basictools/resources/Resources.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/NKSColorUpdaterTimer.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/ControllerConsole.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"

#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/HostName.h"
#include "wrapperlib/src/VST3/SharedLookAndFeel.h"
#include "wrapperlib/src/Midi/AlsaMidiPorts.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/VST3/BaseControllerDisplayHost.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/VST3/XErrorGuard.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace Kestova::WrapperLib {

using namespace Steinberg;

namespace {

// Guards the instance counter and the one-time log configuration.
std::mutex& InstanceMutex()
{
    static std::mutex mutex;
    return mutex;
}
int gInstanceCount = 0;

// The controllers using JUCE's GUI layer; only initialize and terminate touch it, on the host
// thread that manages components.
std::vector<BaseController*>& GuiUsers()
{
    static std::vector<BaseController*> users;
    return users;
}

std::string AddressText(const void* address)
{
    std::ostringstream text;
    text << address;
    return text.str();
}

// A regular file only: opening a FIFO planted in a data file's place would never return.
bool CanOpen(const std::string& path)
{
    if (!xml_tools::IsReadableDataFile(path, std::uintmax_t(64) << 20))
        return false;
    std::ifstream file(path);
    return file.good();
}

// The per-user folders this process made at start-up (a folder, then its parents), for the
// last instance to remove again while they hold nothing: a host that only scans the plug-in
// leaves no empty folders behind. Guarded by InstanceMutex.
std::vector<std::filesystem::path>& FoldersMadeAtStart()
{
    static std::vector<std::filesystem::path> folders;
    return folders;
}

// Notes `folder` and those of its parents that do not exist yet, before they are made.
void NoteFoldersToMake(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/')
        return;
    std::error_code error;
    std::lock_guard lock(InstanceMutex());
    auto& made = FoldersMadeAtStart();
    for (std::filesystem::path at = std::filesystem::path(folder).lexically_normal();
         at.has_relative_path() && !std::filesystem::exists(at, error); at = at.parent_path())
    {
        if (at.filename().empty())
            continue;
        if (std::find(made.begin(), made.end(), at) == made.end())
            made.push_back(at);
    }
}

// The last instance: the noted folders that are still empty go, the deepest first (removing a
// folder never touches one that holds anything).
void RemoveEmptyFoldersMade()
{
    auto& made = FoldersMadeAtStart();
    std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.native().size() > b.native().size(); });
    for (const std::filesystem::path& folder : made)
    {
        std::error_code error;
        if (std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error) && !error)
            std::filesystem::remove(folder, error);
    }
    made.clear();
}

// Whether files can be created in `folder` (created first when missing).
bool IsWritableFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error))
        return false;
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void LogAssertion(const std::string& category, const std::string& expression, const std::string& message = {})
{
    std::string text = "assert fail  => " + expression + "\nat file : BaseControllerLifecycle.cpp\n";
    if (!message.empty())
        text += message + "\n";
    LogError(category, text);
}

} // namespace

SlotData::SlotData() = default;
SlotData::~SlotData() = default;

BaseController::BaseController()
    // The system's MIDI ports, made when the plug-in is first really used (StartMidiDeviceSearch):
    // a host that only scans the plug-in never opens the sequencer.
    : mOutputMidiManager(std::make_unique<OutputMidiManager>(
          *this, OutputMidiManager::PortsMaker([] { return std::make_shared<AlsaMidiPorts>(); })))
    , mUndoSystem(std::make_unique<UndoSystem>())
{
    mParamMappingMgr = std::make_unique<ParamMappingMgr>(this, this, &mParamDescProxy, mOutputMidiManager.get());
    mOutputMidiManager->SetDescriptorLookup(
        [this](std::uint32_t paramId) { return &mParamDescProxy.GetDescriptor(paramId); });
    mOutputMidiManager->SetLoadingCheck([this] { return IsPresetLoading(); });
    mOutputMidiManager->SetControlChangeSink([this](std::int32_t controller, double normalized) {
        const std::int32_t first = mParamDescProxy.GetFirstMIDICCHelperVstIndex();
        if (first >= 0)
            setParamNormalized(static_cast<Steinberg::Vst::ParamID>(first + controller), normalized);
    });
    ClearReservedParamTables();

    CLog::LogMessage("init", LOG_DEBUG, "Kestova::WrapperLib::BaseController::BaseController ", AddressText(this));
    {
        std::lock_guard lock(InstanceMutex());
        if (gInstanceCount == 0)
        {
            std::string folder;
            if (Resources::GetInstance()->FindResourceFile("log.conf", folder, true))
                CLog::GetInstance()->Init(folder + "log.conf", "");
        }
        ++gInstanceCount;
    }
    // JUCE's GUI support: the first controller in the process starts it, the last one stops it.
    mJuceUser = std::make_unique<JuceMessageThread::User>();
    mProcessing = std::make_unique<ControllerProcessing>(*this);

    std::string baseName = GetFileName(GetDyLibFullPath());
    if (baseName.rfind("lib", 0) == 0)
        baseName.erase(0, 3);
    InitDataFilePaths(baseName);
}

BaseController::~BaseController()
{
    CLog::LogMessage("exit", LOG_DEBUG, "Kestova::WrapperLib::BaseController::~BaseController ", AddressText(this),
                     " FirstCtorLastDtor::Id ", gInstanceCount);
    if (mPlugView != nullptr)
        LogAssertion("internal", "mPlugView == 0", "PlugView should have been reset in terminate");
    mPlugView = nullptr;
    // The console's clients reach the controller: it goes first.
    mConsole.reset();

    ReleaseBeforeDestruction();
    mProcessing.reset();
    if (mPresetManager)
        mPresetManager->RemoveListener(this);
    mPresetManager.reset();
    mMessageListener.reset();

    bool last = false;
    {
        std::lock_guard lock(InstanceMutex());
        last = --gInstanceCount == 0;
    }
    // The last controller shuts JUCE's GUI support down, and only then the log goes, so that
    // nothing JUCE's shutdown logs reaches a deleted log.
    mJuceUser.reset();
    if (last)
    {
        std::lock_guard lock(InstanceMutex());
        if (gInstanceCount == 0)
        {
            RemoveEmptyFoldersMade();
            CLog::DestroyInstance();
        }
    }
}

void BaseController::ReleaseBeforeDestruction()
{
    if (mReleasedForDestruction)
        return;
    mReleasedForDestruction = true;
    // A host that skipped terminate still gets everything released in the safe order: the audio
    // side first, then whatever listens to parameters, then the parameters.
    // On the message thread: a message or timer being handled there finishes first, and later
    // ones find no controller.
    OnMessageThread([this] {
        try
        {
            if (mMessageListener)
                mMessageListener->DetachController();
            ReleaseProcessing();
            ListenToReservedParams(false);
            ReleaseEditor();
            ReleaseSlots();
            mProcessing.reset();
            // The listener is a JUCE object: it goes while JUCE still runs.
            mMessageListener.reset();
            LeaveGuiUsers();
        }
        catch (...)
        {
            LogError("internal", "could not release the controller\n");
        }
    });
    ReleaseHostRunLoop();
}

void BaseController::InitDataFilePaths(const std::string& moduleBaseName)
{
    const std::string stem = RemoveExtension(moduleBaseName);
    Resources& resources = *Resources::GetInstance();
    std::string folder;

    const std::string description = stem + ".xml";
    if (resources.FindResourceFile(description, folder, true))
        mParamXML = folder + description;
    else
        LogError("description", "assert fail  => fileStatus\n[XML] File not found, unlock and exit.\n[LOG] ## filename = " +
                                    description + "\n[LOG] ## mParamXML = " + mParamXML + "\n");

    folder.clear();
    const std::string actions = stem + "_actions.xml";
    if (resources.FindResourceFile(actions, folder, false))
        mActionsXML = folder + actions;
    else
        LogNotice("description", "There's no parameter actions XML.\n");

    mControllersXML.clear();
    if (!GetParentDirectory(mParamXML).empty())
    {
        const std::string controllers = GetParentDirectory(mParamXML) + "/controllers/";
        if (CanOpen(controllers + "controllers.prefmidi.xml"))
            mControllersXML = controllers + "controllers.prefmidi.xml";
        else if (CanOpen(controllers + "controllers-common.prefmidi.xml"))
            mControllersXML = controllers + "controllers-common.prefmidi.xml";
    }

    folder.clear();
    const std::string gui = stem + "_gui.xml";
    if (resources.FindResourceFile(gui, folder, true))
        mGUIXML = folder + gui;
    else
        LogError("description", "assert fail  => fileStatus\n[XML] File not found, unlock and exit.\n[LOG] ## filename_gui = " +
                                    gui + "\n[LOG] ## mGUIXML = " + mGUIXML + "\n");
}

tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    CLog::LogMessage("init", LOG_DEBUG, "Kestova::WrapperLib::BaseController::initialize");
    LogNotice("description", "VST3 64 bits\n");
    try
    {
        // A host that hands its run loop with the context lets it drive JUCE from the start: the
        // host's thread then is JUCE's message thread.
        Linux::IRunLoop* loop = nullptr;
        if (!isInitialized() && !mHostRunLoop && context != nullptr &&
            context->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) == kResultOk && loop != nullptr)
        {
            mHostRunLoop = owned(loop);
            JuceMessageThread::AttachHostRunLoop(loop, false);
        }
        // The controller's objects belong to JUCE's message thread; run there, the steps also
        // come after every message posted earlier.
        bool ok = false;
        std::exception_ptr failure;
        OnMessageThread([&] {
            try
            {
                ok = InitializeSteps(context);
            }
            catch (...)
            {
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
        FlushHostCalls();
        return ok ? kResultOk : kResultFalse;
    }
    catch (const std::exception& error)
    {
        LogAssertion("internal", error.what());
    }
    catch (...)
    {
        LogAssertion("internal", "false");
    }
    return kResultFalse;
}

bool BaseController::InitializeSteps(FUnknown* context)
{
    // A second initialize changes nothing: the listener and the messages queued for it stay.
    if (isInitialized())
        return false;
    // A new listener replaces the one of an earlier session; messages still queued for it are dropped.
    if (mMessageListener)
        mMessageListener->DetachController();
    mMessageListener = std::make_unique<BaseControllerMessageListener>(this);

    if (SingleComponentEffect::initialize(context) != kResultOk)
        return false;

    const std::string resourcesFolder = GetParentDirectory(mParamXML);
    LogNotice("description", "Set Resources Folder to : " + resourcesFolder + "\n");
    Resources::GetInstance()->SetResourcesFolder(resourcesFolder);
    ChooseUserFolder();
    // Preferences live in "<parent of the folder given>/tmp": hand the user folder's sibling.
    mSlots[0].mPreferences.SetFilePath(GetParentDirectory(mUserFolder) + "/resources");

    mPresetManager = std::make_unique<PresetManager>(*this);
    mPresetManager->AddListener(this);
    try
    {
        const std::string programData = Resources::GetInstance()->GetProgramDataFolder();
        if (!programData.empty())
            NoteFoldersToMake(programData + "/Kestova/Presets");
        const std::string root = JuceKestovaLib::GetPresetRootFolder();
        mPresetManager->SetPresetRootFolder(root);
        // The shipped presets stay in the bundle, which may not be writable: they are read there,
        // and their favourite marks go under the user's root.
        const std::string factory = JuceKestovaLib::GetFactoryPresetFolder(root);
        mPresetManager->SetFactoryPresetFolder(factory);
        JuceKestovaLib::RegisterFactoryPresetFolder(factory, root);
    }
    catch (const std::exception& error)
    {
        LogError("init", std::string("no preset folder: ") + error.what() + "\n");
    }
    // The browser's database, songs and folder pass wait for their first use (the editor, a
    // program change, a save): most loads of a project never browse.
    // A browser the editor's file cannot name is logged there and left out: the plug-in plays on.
    mPresetManager->SetBrowserMaker([this] {
        try
        {
            SetupBrowserDatabase();
        }
        catch (const std::exception& error)
        {
            LogError("preset", std::string("no preset browser: ") + error.what() + "\n");
        }
    });
    mSlots[0].mPreferences.Load();

    std::vector<std::string> controllerNames;
    if (!mControllersXML.empty())
        controllerNames = mOutputMidiManager->ParseControllerNames(mControllersXML);

    ReadHostName(context);
    RegisterSampleParamDefaults();
    ContentLoader loader(0, controllerNames, false);
    // The engine loads on a worker from the moment the description has named it, while the rest
    // of the description is read and the parameters are made; InitProcessing takes it. Nothing
    // changes the processor table until then.
    loader.SetProcessorsReadHandler([this] { mProcessing->StartEngineLoad(); });
    if (loader.Load(mParamXML, &mHostName) == MultiThreadLoader::kFailed)
        return false;
    // A description this process read before: its table is there already.
    if (!mProcessing->IsEngineLoadStarted())
        mProcessing->StartEngineLoad();
    mParamDescProxy.SetInstrumentIndexForSlot(0, 0);
    if (InstrumentParamDesc* set = InstrumentParamDescArray::GetInstance()->At(0))
        mResourcesVersion = set->GetGeneratedVersion();

    mSlots[0].mInstrumentIndex = kProductInstrumentIndex;
    mSlots[0].mInstrumentName = JuceKestovaLib::GetInstrumentName(kProductInstrumentIndex);

    if (!CreateAndAddAllParameters(0, kProductInstrumentIndex))
        return false;
    for (std::int32_t slot = 1; slot < kSlotCount; ++slot)
    {
        BindReservedParams(slot);
        BuildSlotTransfer(slot);
    }
    CreateUnitsAndProgramList();
    if (!mActionsXML.empty())
        CreateAndAddAllParamActions(0, mSlots[0].mInstrumentName);
    BuildLinkGroups();

    // The default preset (the featured list's, else the first factory file) is read now and
    // applied once the engine runs; without one the engine takes the description's defaults.
    LoadFeaturedPreset(std::string());
    // Made here, before the audio side starts: the audio thread only reads it.
    GetMidiAssignmentSource();
    if (!mProcessing->InitProcessing(*this))
        return false;
    if (!ApplyDefaultPreset())
    {
        mPresetLoading.store(true);
        mProcessing->BindSlotParameters(0);
        mPresetLoading.store(false);
    }
    ApplySlotPreferences(0);
    ListenToReservedParams(true);
    LoadMidiLearnFiles();

    if (!mControllersXML.empty())
    {
        const ParamNameResolver resolve = [this](const std::string& name) { return ResolveParamName(name); };
        if (!LoadControllerMIDIConfigs(mControllersXML, resolve))
            throw CException("Failed to load controller MIDI Config on file " + mControllersXML,
                             "Kestova::WrapperLib::BaseController::initialize", __LINE__);
        mOutputMidiManager->LoadControllersFile(mControllersXML, resolve);
        // Assignments of the default MIDI-learn configuration that are sent by action go to the
        // controller of the same name as RPN and NRPN actions.
        const std::string configName = GetDefaultConfigName();
        const JuceKestovaLib::MidiAssignmentConfig& config = GetCurrentConfig(true);
        mOutputMidiManager->AddRpnActionsFromAssignments(config.GetRPNTable(false), configName, false);
        mOutputMidiManager->AddRpnActionsFromAssignments(config.GetRPNTable(true), configName, true);
        mOutputMidiManager->StartListening();
        // The devices are searched once the plug-in is really used (StartMidiDeviceSearch): until
        // then the selection names the file's default controller, with no device open.
        SelectControllerParam(mOutputMidiManager->GetCurrentControllerName());
    }

    // The MIDI learn file is written again only when this session changed what it holds: a
    // host that only scans (or plays without learning) leaves the user's file alone.
    mMidiLearnFileText = MIDIConfigsText();
    mPresetManager->SetHardwareFilterDisplay(0);
    mTerminating.store(false);
    mInitialised.store(true, std::memory_order_release);
    mParamMappingMgr->SetInitialised(true);
    mDontMarkModified = true;
    mParamMappingMgr->ApplyAllMappings();
    mDontMarkModified = false;
    for (std::int32_t slot = 1; slot < kSlotCount; ++slot)
        SetSlotActive(slot, mSlots[static_cast<std::size_t>(slot)].mInstrumentIndex);

    // What initialize wrote itself (the actions settling their targets, the preferences) is no
    // edit of the initial sound: the editor shows its name without the modified mark.
    mPresetManager->SetModified(false);
    mPresetManager->SetSessionValue("Session", "AppName", "Zeph V");
    mPresetManager->SetSessionValue("Session", "HostName", mHostName);
    mPresetManager->SetSessionValue("Session", "HostDescription", GetHostDescription());
    mPresetManager->SetSessionValue("Session", "Controller", std::string());
    mPresetManager->SetSessionValue("Session", "Version_Id", ZEPH_PRODUCT_VERSION_TEXT);
    // A state given before the controller ran (no message queue yet) is applied now.
    ApplyStoredState();
    CLog::LogMessage("init", LOG_DEBUG, "Kestova::WrapperLib::BaseController::initialize done");
    return true;
}

void BaseController::SelectControllerParam(const std::string& name, std::int32_t origin)
{
    const std::uint32_t id = GetReservedInternalParamId(0, kReservedInternalMidiController);
    BaseParameter* param = id != kNoParamId ? FindBaseParameter(id) : nullptr;
    if (param == nullptr)
        return;
    const auto& items = param->GetItemNames();
    const auto found = std::find(items.begin(), items.end(), name);
    if (found == items.end())
        return;
    const auto position = static_cast<float>(found - items.begin());
    const float value = items.size() > 1 ? position / static_cast<float>(items.size() - 1) : 0.0f;
    SetParamValue(origin < 0 ? kOriginAction : origin, id, ParamValue(value));
}

void BaseController::StartMidiDeviceSearch()
{
    if (!mOutputMidiManager || mControllersXML.empty() || !IsControllerInitialised() ||
        mOutputMidiManager->IsDeviceSearchStarted())
        return;
    OnMessageThread([this] {
        try
        {
            if (!IsControllerInitialised() || mTerminating.load())
                return;
            const std::optional<std::string> connected = mOutputMidiManager->StartDeviceSearch();
            if (!connected)
                return;
            const std::string wanted = connected->empty() ? mOutputMidiManager->GetCurrentControllerName() : *connected;
            // Choosing the controller is no edit of the sound.
            struct NoModifiedMark
            {
                bool& flag;
                const bool was = flag;
                ~NoModifiedMark() { flag = was; }
            } unmarked{mDontMarkModified};
            mDontMarkModified = true;
            SelectControllerParam(wanted);
            // The parameter may have named that controller already: it is selected again, now
            // with the devices in sight.
            if (mOutputMidiManager->GetCurrentControllerName() != wanted || !mOutputMidiManager->HasOutput())
                mOutputMidiManager->SetCurrentControllerByName(wanted);
            if (mPresetManager)
                mPresetManager->SetSessionValue("Session", "Controller", *connected);
        }
        catch (const std::exception& error)
        {
            LogError("midi", std::string("the MIDI device search failed: ") + error.what() + "\n");
        }
    });
}

void BaseController::ReadHostName(FUnknown* context)
{
    mHostName = QueryHostApplicationName(context);
}

void BaseController::ChooseUserFolder()
{
    // The user's files (preferences, MIDI learn, and beside them the songs) go to the per-user
    // product folder: the bundle holds what was shipped, whoever installed it. Only without a
    // per-user folder (no absolute data folder) do they stay in "<parent of resources>/tmp".
    const std::string resources = GetParentDirectory(mParamXML);
    const std::string bundleContents = resources.empty() ? std::string() : GetParentDirectory(resources);
    const std::string inBundle = bundleContents.empty() ? std::string() : bundleContents + "/tmp";
    std::string perUser = Resources::GetInstance()->GetProgramDataFolder().empty()
                              ? std::string()
                              : Resources::GetInstance()->GetProductDataFolder();
    while (!perUser.empty() && perUser.back() == '/')
        perUser.pop_back();
    if (perUser.empty() || perUser.front() != '/')
    {
        mUserFolder = inBundle;
        LogWarning("init", "No per-user data folder: user files go to " + mUserFolder + "\n");
        return;
    }
    mUserFolder = perUser + "/tmp";
    NoteFoldersToMake(mUserFolder);
    if (!IsWritableFolder(mUserFolder))
        LogError("init", "The user folder " + mUserFolder + " cannot be written\n");
    else if (!bundleContents.empty())
        AdoptBundleUserFiles(bundleContents, perUser);
    LogNotice("init", "User files go to " + mUserFolder + "\n");
}

void BaseController::AdoptBundleUserFiles(const std::string& bundleContents, const std::string& perUser)
{
    // An earlier version kept the user's files in a writable bundle: copied over once, while the
    // per-user folder has none of its own; the bundle's copies are left where they are.
    namespace fs = std::filesystem;
    std::error_code error;
    for (const char* name : {"plugin.pref.xml", "plugin.prefmidi.xml"})
    {
        const fs::path from = fs::path(bundleContents) / "tmp" / name;
        const fs::path to = fs::path(perUser) / "tmp" / name;
        if (fs::is_regular_file(from, error) && !fs::exists(to, error))
        {
            // Under a temporary name first: a copy cut short never stands for the user's file.
            const fs::path part = to.string() + ".tmp";
            fs::copy_file(from, part, fs::copy_options::overwrite_existing, error);
            if (!error)
                fs::rename(part, to, error);
            if (error)
                LogError("init", "Could not copy " + from.string() + " to " + to.string() + ": " + error.message() + "\n");
            else
                LogNotice("init", "Copied " + from.string() + " to " + to.string() + "\n");
        }
    }
    const fs::path songs = fs::path(bundleContents) / "User";
    const fs::path ownSongs = fs::path(perUser) / "User";
    if (fs::is_directory(songs, error) && !fs::exists(ownSongs, error))
    {
        const fs::path part = ownSongs.string() + ".tmp";
        fs::remove_all(part, error);
        fs::copy(songs, part, fs::copy_options::recursive, error);
        if (!error)
            fs::rename(part, ownSongs, error);
        if (error)
            LogError("init", "Could not copy " + songs.string() + " to " + ownSongs.string() + ": " + error.message() + "\n");
        else
            LogNotice("init", "Copied " + songs.string() + " to " + ownSongs.string() + "\n");
    }
}

void BaseController::LoadMidiLearnFiles()
{
    const ParamNameResolver resolve = [this](const std::string& name) { return ResolveParamName(name); };
    // Without a description folder the name would resolve at the file-system root.
    const std::string descriptionFolder = GetParentDirectory(mParamXML);
    const std::string factory = descriptionFolder + "/plugin.prefmidi.xml";
    if (!descriptionFolder.empty() && CanOpen(factory))
        LoadMIDIConfigs(factory, false, resolve);
    const std::string user = mUserFolder + "/plugin.prefmidi.xml";
    if (!CanOpen(user) || !LoadMIDIConfigs(user, false, resolve))
        StartWithoutUserFile();
}

void BaseController::SaveMidiLearnFile()
{
    if (mUserFolder.empty())
        return;
    const std::string text = MIDIConfigsText();
    if (text.empty() || text == mMidiLearnFileText)
        return;
    if (SaveMIDIConfigs(mUserFolder + "/plugin.prefmidi.xml"))
        mMidiLearnFileText = text;
}

void BaseController::ListenToReservedParams(bool listen)
{
    // The first entries of the tables stand for blocks of consecutive ids.
    static constexpr std::array<std::uint32_t, 4> kMandatoryBlocks{128, 128, 2, 3};
    static constexpr std::array<std::uint32_t, 4> kVstBlocks{16, 16, 16, 16};
    static constexpr std::array<std::uint32_t, 2> kInternalBlocks{20, 20};
    auto each = [&](std::uint32_t first, std::uint32_t count) {
        if (first == kNoParamId)
            return;
        for (std::uint32_t id = first; id < first + count; ++id)
        {
            BaseParameter* param = FindExistingParameter(id);
            if (param == nullptr)
                continue;
            if (listen)
                param->AddListener(this);
            else
                param->RemoveListener(this);
        }
    };
    auto table = [&](const auto& ids, const auto& blocks) {
        for (std::size_t index = 0; index < ids.size(); ++index)
            each(ids[index], index < blocks.size() ? blocks[index] : 1u);
    };
    table(mMandatoryParamIds[0], kMandatoryBlocks);
    table(mReservedVstParamIds[0], kVstBlocks);
    table(mReservedInternalParamIds[0], kInternalBlocks);
    each(2, 1);
}

BaseParameter* BaseController::FindExistingParameter(std::uint32_t paramId)
{
    std::int32_t slot = 0;
    if (!mParamDescProxy.GetSlotIdFromParamId(paramId, slot) || slot < 0 || slot >= kSlotCount)
        return nullptr;
    const std::uint32_t index = (paramId & ~kInternalParamBit) - static_cast<std::uint32_t>(slot) * kParamIdsPerSlot;
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    if ((paramId & kInternalParamBit) != 0)
        return index < data.mInternalParameters.size() ? data.mInternalParameters[index].get() : nullptr;
    if (slot == 0)
    {
        // By index through the borrowed list while it matches the container; else through the
        // container's id map, never its index: the SDK's index lookup copies a counted pointer,
        // so host, message and audio threads would all write the parameter's reference count.
        const std::vector<HostParam*>& byIndex = data.mHostParameters;
        if (index < byIndex.size()
            && byIndex.size() == static_cast<std::size_t>(parameters.getParameterCount()) + data.mHelperParameters.size())
            return byIndex[index];
        if (MidiHelperParam* helper = FindHelperParam(paramId))
            return helper;
        return dynamic_cast<VstParam*>(getParameterObject(paramId));
    }
    return index < data.mHostParameters.size() ? data.mHostParameters[index] : nullptr;
}

void BaseController::ReleaseProcessing()
{
    if (mProcessing)
        mProcessing->Release();
}

void BaseController::ReleaseSlots()
{
    // The console's commands reach the parameters and the preset manager: it goes first. Actions
    // leave the parameters they watch, so they go next; then the preset manager with its
    // browser; then the parameters themselves.
    mConsole.reset();
    for (SlotData& data : mSlots)
    {
        data.mParamActions.clear();
        data.mSamplesManager.reset();
        data.mSamplesConfig.reset();
    }
    if (mPresetManager)
        mPresetManager->RemoveListener(this);
    mPresetManager.reset();
    for (SlotData& data : mSlots)
    {
        data.mHostParameters.clear();
        data.mHelperParameters.clear();
        data.mVstParameters.clear();
        data.mInternalParameters.clear();
        data.mInstrumentName.clear();
    }
}

tresult PLUGIN_API BaseController::terminate()
{
    CLog::LogMessage("exit", LOG_DEBUG, "Kestova::WrapperLib::BaseController::terminate");
    mTerminating.store(true);
    tresult result = kResultOk;
    try
    {
        std::exception_ptr failure;
        OnMessageThread([&] {
            try
            {
                TerminateSteps();
                CLog::LogMessage("exit", LOG_DEBUG, "Kestova::WrapperLib::BaseController::terminate done");
                result = SingleComponentEffect::terminate();
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            // The GUI user list lives on the message thread, as initialize joined it there.
            mInitialised.store(false, std::memory_order_release);
            LeaveGuiUsers();
        });
        ReleaseHostRunLoop();
        if (failure)
            std::rethrow_exception(failure);
    }
    catch (const std::exception& error)
    {
        LogError("internal", std::string("could not terminate with exception : ") + error.what() + "\n");
        result = kResultFalse;
    }
    catch (...)
    {
        LogError("internal", "could not terminate\n");
        result = kResultFalse;
    }
    mInitialised.store(false, std::memory_order_release);
    return result;
}

void BaseController::TerminateSteps()
{
    mHardwareDisplay.reset();
    SetHardwareDisplayText("");
    // The audio side goes first: no process call can reach what follows.
    ReleaseProcessing();
    mLinkGroups.clear();
    ListenToReservedParams(false);
    mOutputMidiManager->StopListening();
    mParamMappingMgr->DetachParamListeners();
    // The host owns its view: the controller only forgets it, and the host releases it. The
    // editor's widgets listen to parameters: they go before the parameters do.
    ReleaseEditor();
    SaveMidiLearnFile();
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
        StoreSlotPreferences(slot, kNoParamId);
    ReleaseSlots();
    // The history names parameters and presets of this session only.
    mUndoSystem->Clear();
    mUndoBaseline = {};
    units.clear();
    programLists.clear();
    programIndexMap.clear();
    if (mMessageListener)
        mMessageListener->DetachController();
    ClearReservedParamTables();
}

void BaseController::ClearReservedParamTables()
{
    for (auto& row : mMandatoryParamIds)
        row.fill(kNoParamId);
    for (auto& row : mReservedVstParamIds)
        row.fill(kNoParamId);
    for (auto& row : mReservedInternalParamIds)
        row.fill(kNoParamId);
}

void BaseController::OnMessageThread(const std::function<void()>& call)
{
    // Without JUCE (never started, or already gone) the caller's thread is the only one.
    if (!JuceMessageThread::CallOnMessageThread(call))
        call();
}

void BaseController::ReleaseHostRunLoop()
{
    if (!mHostRunLoop)
        return;
    JuceMessageThread::DetachHostRunLoop(mHostRunLoop.get(), false);
    mHostRunLoop = nullptr;
}

int BaseController::GetGuiUserCount()
{
    return static_cast<int>(GuiUsers().size());
}

void BaseController::JoinGuiUsers()
{
    // Joined once per instance: a second initialize must not keep the list from emptying.
    if (mInGuiUsers)
        return;
    auto& users = GuiUsers();
    if (!users.empty())
    {
        LogError("gui", "JUCE already initialized, " + std::to_string(users.size()) + " running.\n");
    }
    else
    {
        LogNotice("gui", "JUCE INITIALIZE GUI\n");
        JuceMessageThread::CallOnMessageThread([] {
            try
            {
                // The host keeps the X error handler; the errors of JUCE's own connection stay ours.
                XErrorGuard::PrepareForJuceDisplay();
                juce::LookAndFeel& lookAndFeel = SharedLookAndFeel::GetInstance();
                juce::Desktop& desktop = juce::Desktop::getInstance();
                XErrorGuard::AdoptJuceDisplay();
                desktop.setDefaultLookAndFeel(&lookAndFeel);
                for (int index = desktop.getNumComponents() - 1; index >= 0; --index)
                {
                    if (juce::Component* component = desktop.getComponent(index))
                        component->sendLookAndFeelChange();
                }
            }
            catch (const std::exception& error)
            {
                LogError("gui", std::string("look-and-feel set-up failed: ") + error.what() + "\n");
            }
            catch (...)
            {
                LogError("gui", "look-and-feel set-up failed\n");
            }
        });
    }
    users.push_back(this);
    mInGuiUsers = true;
}

void BaseController::LeaveGuiUsers()
{
    if (!mInGuiUsers)
        return;
    mInGuiUsers = false;
    auto& users = GuiUsers();
    const auto found = std::find(users.begin(), users.end(), this);
    if (found != users.end())
        users.erase(found);
    if (!users.empty())
    {
        LogError("gui", "JUCE shutdowned asked, still " + std::to_string(users.size()) + " running.\n");
        return;
    }
    LogNotice("gui", "JUCE SHUTDOWN GUI " + std::to_string(users.size()) + " instance\n");
    const bool ran = JuceMessageThread::CallOnMessageThread([] {
        try
        {
            juce::Desktop::getInstance().setDefaultLookAndFeel(nullptr);
        }
        catch (...)
        {
            LogError("gui", "look-and-feel release failed\n");
        }
        SharedLookAndFeel::DeleteInstance();
    });
    if (!ran)
        SharedLookAndFeel::DeleteInstance();
}

} // namespace Kestova::WrapperLib
