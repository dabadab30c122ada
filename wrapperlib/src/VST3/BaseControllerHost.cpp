#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/resources/Paths.h"
#include "basictools/resources/Resources.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/HardwareDisplayText.h"
#include "wrapperlib/src/VST3/HostDetection.h"
#include "wrapperlib/src/VST3/HostName.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/SoundStore/CatalogueSource.h"
#include "jucekestovalib/src/SoundStore/SoundStoreController.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/VST3/SlotControllerTable.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>


namespace Kestova::WrapperLib {

using namespace Steinberg;

namespace {

constexpr std::int32_t kProgramCount = 128;
// The multi-instrument host whose resources folder also holds per-instrument MIDI-learn files.
constexpr unsigned kHostInstrumentIndex = 60;

std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true)
    {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

} // namespace

// Whole, case-sensitive comparisons: a name with anything added is another host.
bool BaseController::IsVST2WrapperHost() const
{
    return IsVST2WrapperHostName(mHostName);
}

bool BaseController::IsStandaloneHost() const
{
    return IsStandaloneHostName(mHostName);
}

bool BaseController::IsHostBridgeHost() const
{
    return IsHostBridgeHostName(mHostName);
}

bool BaseController::SetupBrowserDatabase()
{
    XmlDocument document;
    std::string text;
    XmlNode* root = nullptr;
    try
    {
        root = mGUIXML.empty() ? nullptr : xml_tools::ReadXMLFileRoot(mGUIXML, document, text, false);
    }
    catch (const std::exception& error)
    {
        LogError("init", std::string("GUI XML file does not parse: ") + error.what() + "\n");
        root = nullptr;
    }
    // Without a preset folder there is no database: never a relative path into the host's folder.
    std::string databasePath = mPresetManager ? mPresetManager->GetPresetRootFolder() : std::string();
    if (!databasePath.empty())
        databasePath += databasePath.back() == '/' ? "db.db3" : "/db.db3";
    const std::string defaultName = JuceKestovaLib::GetInstrumentName(kProductInstrumentIndex);

    if (root == nullptr)
    {
        LogError("init", "GUI XML file not found for database initialization " + mGUIXML + "\n");
        // Program changes and hardware browsing need a browser even before the editor's file
        // exists: one on the product's own instrument.
        CreateBrowserController(databasePath, {defaultName}, UsesSoundStoreBrowser());
        return false;
    }

    std::vector<std::string> names;
    std::vector<std::int32_t> indexes;
    const XmlNode* database = xml_tools::FindFirstChildNamed(root, "database").node;
    if (database == nullptr)
    {
        if (defaultName.empty())
            databasePath.clear();
        else
            names.push_back(defaultName);
        indexes.push_back(kProductInstrumentIndex);
    }
    else if (const XmlAttribute* instruments = xml_tools::FindAttribute(database, "instruments"))
    {
        for (const std::string& part : SplitAtCommas(xml_tools::AttributeText(instruments)))
        {
            std::int32_t index = JuceKestovaLib::GetInstrumentIndexFromName(part);
            if (index <= 0)
                index = JuceKestovaLib::GetInstrumentIndexFromFullName(part);
            if (index <= 0)
                throw CException("Error: Unknown instrument name '" + part + "' in gui xml. ",
                                 "Kestova::WrapperLib::BaseController::SetupBrowserDatabase", __LINE__);
            names.push_back(part);
            indexes.push_back(index);
        }
    }
    else
    {
        const std::int32_t index = JuceKestovaLib::GetInstrumentIndexFromName(defaultName);
        if (defaultName.empty() || index <= 0)
            throw CException("Error: Unknown default instrument name '" + defaultName + "' for browser config. ",
                             "Kestova::WrapperLib::BaseController::SetupBrowserDatabase", __LINE__);
        names.push_back(defaultName);
        indexes.push_back(index);
    }
    CreateBrowserController(databasePath, names, UsesSoundStoreBrowser());
    return true;
}

void BaseController::CreateBrowserController(const std::string& databasePath,
                                             const std::vector<std::string>& instrumentNames, bool useSoundStore)
{
    if (!mPresetManager)
        return;
    std::unique_ptr<PluginBrowserController> browser;
    std::string notice;
    try {
        if (useSoundStore)
            browser = MakeSoundStoreController(databasePath, instrumentNames);
        else
            browser = std::make_unique<PluginBrowserController>(databasePath, *mPresetManager, instrumentNames);
    } catch (const std::exception& error) {
        // The editor and the browser still work: the presets are indexed into a stand-in database
        // of this session, and the browser says why.
        LogError("preset", "The preset database " + databasePath + " could not be opened: " + error.what() + "\n");
        // Short: it follows the count in the browser's header; the log has the reason.
        notice = "database unavailable";
        const std::string standIn = PluginBrowserController::MakeStandInDatabasePath();
        if (!standIn.empty()) {
            try {
                browser = std::make_unique<PluginBrowserController>(standIn, *mPresetManager, instrumentNames);
                browser->AdoptStandInDatabase();
            } catch (const std::exception& standInError) {
                LogError("preset", std::string("No stand-in preset database either: ") + standInError.what() + "\n");
                std::error_code ignored;
                std::filesystem::remove_all(std::filesystem::path(standIn).parent_path(), ignored);
            }
        }
        if (!browser)
            return;
    }
    if (!mPresetManager->GetPresetRootFolder().empty())
        browser->SetPresetRoot(mPresetManager->GetPresetRootFolder());
    browser->SetFactoryFolder(mPresetManager->GetFactoryPresetFolder());
    browser->SetDatabaseNotice(notice);
    PluginBrowserController& created = *browser;
    mPresetManager->SetBrowserController(std::move(browser));
    // The songs' folder lies beside the user's preference folder: "<parent of resources>/User/Playlist".
    created.CreatePlaylistController(
        mUserFolder.empty() ? std::string()
                            : (std::filesystem::path(mUserFolder).parent_path() / "User" / "Playlist").string());
    ConnectBrowserProgress(created);
    // The folders are brought up to date in the background, so the host's start is not held.
    created.InitFilters(1, true, 0);
    if (auto* store = dynamic_cast<SoundStore::SoundStoreController*>(&created))
        store->StartStore();
}

void BaseController::ConnectBrowserProgress(PluginBrowserController& browser)
{
    // Internal ids have their top bit set: only -1 means "none".
    const std::int32_t progressId = ResolveParamName("Browser Progress");
    const std::int32_t statusId = ResolveParamName("Browser Status");
    if (progressId == -1 && statusId == -1)
        return;
    // The status first: the bar then shows the new text with the new fraction in one go.
    browser.GetProgress().SetWriter([this, progressId, statusId](double progress, const std::string& status) {
        if (IsTerminating())
            return;
        if (statusId != -1) {
            const auto id = static_cast<std::uint32_t>(statusId);
            const std::uint64_t capacity = mParamDescProxy.GetDescriptor(id).mDefaultValue.GetByteCount();
            std::vector<char> bytes(static_cast<std::size_t>(capacity), 0);
            // Cut on a character boundary, one zero byte kept at the end.
            std::size_t n = std::min(status.size(), bytes.empty() ? 0 : bytes.size() - 1);
            if (n < status.size())
                while (n > 0 && (static_cast<unsigned char>(status[n]) & 0xC0u) == 0x80u)
                    --n;
            std::copy_n(status.begin(), n, bytes.begin());
            ParamValue text;
            text.SetData(bytes.data(), bytes.size());
            SetParamValue(kChangeNoMacroNoMark, id, text);
        }
        if (progressId != -1) {
            ParamValue fraction;
            fraction.SetFloat(static_cast<float>(std::clamp(progress, 0.0, 1.0)));
            SetParamValue(kChangeNoMacroNoMark, static_cast<std::uint32_t>(progressId), fraction);
        }
    });
}

std::unique_ptr<PluginBrowserController> BaseController::MakeSoundStoreController(
    const std::string& databasePath, const std::vector<std::string>& instrumentNames)
{
    // The store's settings (the catalogue server's address) sit with the user's preferences; its
    // temporary folders beside them, under the per-user product folder.
    SoundStore::StoreSettings settings;
    std::string settingsFile;
    if (!mUserFolder.empty()) {
        settings.temporaryBase = std::filesystem::path(mUserFolder).parent_path();
        settingsFile = (std::filesystem::path(mUserFolder) / "SoundStore.json").string();
    }
    try {
        settings.samplesFolder = GetSamplesFolder("");
        // The bundle's own sample folder is read-only factory data: packs never write there.
        const std::string resources = GetParentDirectory(mParamXML);
        const std::string bundle = resources.empty() ? std::string() : GetParentDirectory(resources);
        if (!bundle.empty() && settings.samplesFolder.string().rfind(bundle, 0) == 0)
            settings.samplesFolder.clear();
    } catch (const std::exception& error) {
        LogWarning("preset", std::string("The store installs no samples: ") + error.what() + "\n");
    }
    auto source = std::make_unique<SoundStore::CatalogueSource>(
        SoundStore::ReadCatalogueSourceSettings(settingsFile),
        [](std::function<void()> job) { juce::MessageManager::callAsync(std::move(job)); });
    return std::make_unique<SoundStore::SoundStoreController>(databasePath, *mPresetManager, instrumentNames, settings,
                                                              std::move(source));
}

void BaseController::CreateUnitsAndProgramList()
{
    addUnit(new Vst::Unit(STR16("Root"), Vst::kRootUnitId, Vst::kNoParentUnitId, Vst::kNoProgramListId));
    addUnit(new Vst::Unit(STR16("Program"), 1, Vst::kRootUnitId, 0));
    auto* list = new Vst::ProgramList(STR16("ProgramList"), 0, 1);
    for (std::int32_t program = 1; program <= kProgramCount; ++program)
    {
        const std::string name = "ProgramChange" + std::to_string(program);
        Vst::String128 title{};
        for (std::size_t i = 0; i < name.size() && i < 127; ++i)
            title[i] = static_cast<Vst::TChar>(name[i]);
        list->addProgram(title);
    }
    addProgramList(list);
}

bool BaseController::ApplySlotPreferences(std::int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return true;
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    if (slot != 0 && data.mInstrumentIndex <= 0)
        return true;

    // Before initialize has finished the values also go straight into slot 0's engine, which
    // the host has not started yet.
    const bool direct = slot == 0 && !IsControllerInitialised();
    PlugInHandler* handler = nullptr;
    if (direct && mProcessing && mProcessing->GetPlugInsManager() != nullptr)
        handler = mProcessing->GetPlugInsManager()->GetHandler(0);
    bool missingHandlerLogged = false;

    auto apply = [&](const std::string& name, const ParamValue& value) {
        std::uint32_t index = 0;
        if (!mParamDescProxy.GetParamIndexFromName(slot, name, index))
            return;
        const std::uint32_t id = MakeParamId(slot, index);
        SetParamValue(kOriginAction, id, value);
        if (!direct)
            return;
        const ParamDescriptor& descriptor = mParamDescProxy.GetDescriptor(id);
        if (descriptor.mEngineBinding < 0)
            return;
        if (handler == nullptr)
        {
            if (!missingHandlerLogged)
                LogError("process", "invalid processor slot id\n");
            missingHandlerLogged = true;
            return;
        }
        if (value.HoldsData())
        {
            const auto size = static_cast<std::uint32_t>(value.GetByteCount());
            handler->SetParameterData(descriptor.mEngineBinding, value.GetDataBytes(), &size);
        }
        else
        {
            // The engine takes its own scale: convert through the bound parameter's range.
            const auto& infos = handler->GetParamInfos();
            const auto info = infos.find(descriptor.mEngineBinding);
            float engineValue = 0.0f;
            if (info != infos.end() &&
                handler->ScaleParamValueToIProcessor(descriptor, value.GetFloat(), info->second, engineValue))
                handler->SetParameter(descriptor.mEngineBinding, engineValue);
        }
    };
    for (const Preferences::FloatEntry& entry : data.mPreferences.GetFloatPrefs())
        apply(entry.name, ParamValue(entry.value));
    for (const Preferences::DataEntry& entry : data.mPreferences.GetDataPrefs())
    {
        ParamValue value;
        value.SetData(entry.bytes.data(), entry.bytes.size());
        apply(entry.name, value);
    }
    return true;
}

bool BaseController::StoreSlotPreferences(std::int32_t slot, std::uint32_t paramId)
{
    if (slot < 0 || slot >= kSlotCount)
        return true;
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    if (slot != 0 && data.mInstrumentIndex <= 0)
        return true;

    auto store = [&](BaseParameter& param) {
        const ParamDescriptor* descriptor = nullptr;
        try
        {
            descriptor = &mParamDescProxy.GetDescriptor(param.GetId());
        }
        catch (const std::exception&)
        {
            return;
        }
        if (!descriptor->HasStorageFlag(kSavedInPrefFile))
            return;
        const ParamValue& value = param.GetValue();
        // A value the user never set (its default, and no entry for it yet) adds nothing to the
        // file: a session that changes nothing writes nothing of the user's.
        if (value.HoldsData())
        {
            const ParamValue& fallback = descriptor->mDefaultValue;
            if (!data.mPreferences.HasDataPref(descriptor->mName) && fallback.HoldsData()
                && fallback.GetByteCount() == value.GetByteCount()
                && std::memcmp(fallback.GetDataBytes(), value.GetDataBytes(),
                               static_cast<std::size_t>(value.GetByteCount())) == 0)
                return;
            data.mPreferences.SetDataPref(descriptor->mName, value.GetDataBytes(),
                                          static_cast<std::size_t>(value.GetByteCount()));
            return;
        }
        const float number = value.GetFloat();
        if (!data.mPreferences.HasFloatPref(descriptor->mName) && !descriptor->mDefaultValue.HoldsData()
            && number == descriptor->mDefaultValue.GetFloat())
            return;
        if (descriptor->HasStorageFlag(kOptimizeSave) && !descriptor->mDefaultValue.HoldsData() &&
            number == descriptor->mDefaultValue.GetFloat())
            return;
        data.mPreferences.SetFloatPref(descriptor->mName, number);
    };

    if (paramId == kNoParamId)
    {
        for (const auto& param : data.mInternalParameters)
        {
            if (param)
                store(*param);
        }
        if (slot == 0)
        {
            const int32 count = getParameterCount();
            for (int32 index = 0; index < count; ++index)
            {
                if (HostParam* vst = HostParameterAt(index))
                    store(*vst);
            }
        }
        else
        {
            for (HostParam* param : data.mHostParameters)
            {
                if (param)
                    store(*param);
            }
        }
    }
    else if (BaseParameter* param = FindExistingParameter(paramId))
    {
        store(*param);
    }
    // Without a file and without a value to put in one, nothing is written.
    std::error_code missing;
    if (!data.mPreferences.HasNewValues() && !std::filesystem::exists(data.mPreferences.GetFilePath(), missing))
        return true;
    // One value changed while playing (or restoring a project: hundreds of them) is written
    // without waiting for the disk; the store of the whole slot (at the end of the session, or
    // when its instrument goes) syncs what was written so.
    return data.mPreferences.Save(paramId == kNoParamId ? xml_tools::WriteSync::kDurable
                                                        : xml_tools::WriteSync::kUnsynced);
}

void BaseController::OnSlotPresetLoaded(std::int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    // The loaded values hold the mappings: the macro model reads them again (a preset made
    // before macros existed holds none and leaves the macros empty).
    if (mParamMappingMgr)
    {
        const bool wasMarking = mDontMarkModified;
        mDontMarkModified = true;
        try
        {
            mParamMappingMgr->ReloadSlots(static_cast<std::uint32_t>(slot));
        }
        catch (...)
        {
            mDontMarkModified = wasMarking;
            throw;
        }
        mDontMarkModified = wasMarking;
    }
    if (slot == 1 || slot == 2)
    {
        ApplySlotPreferences(slot);
    }
    else
    {
        // The new preset's values are where the hardware's knobs must catch up again.
        ResetAllTakeoverStates();
        ResetSplitLearning();
    }
    if (!mPresetManager)
        return;
    // While a part is shown, the editor shows the one part that holds an instrument.
    if (const std::int32_t shown = mPresetManager->GetEditedPart(); shown != 0)
    {
        const bool first = mSlots[1].mInstrumentIndex != 0;
        const bool second = mSlots[2].mInstrumentIndex != 0;
        mPresetManager->SetEditedPart(first && !second ? 1 : (!first && second ? 2 : shown));
    }
    PluginBrowserController& browser = RequireBrowser();
    if (slot != 0)
        return;
    // The browser's list selects the loaded preset's row (none when the list does not hold it).
    const JuceKestovaLib::PresetDataId& current = mPresetManager->GetCurrentPresetId();
    const std::string path = browser.FindPresetFilePath(current, true);
    JuceKestovaLib::PresetBrowserModel& model = browser.GetModel();
    std::int32_t row = -1;
    for (std::size_t i = 0; i < model.mResults.size() && !path.empty(); ++i)
        if (model.mResults[i].mFilePath == path)
        {
            row = static_cast<std::int32_t>(i);
            break;
        }
    model.mSelectedRow = row;
    if (!current.mName.empty())
    {
        model.mCurrentPreset = current;
        model.mCurrentPresetPath = path;
    }
}

void BaseController::SetSlotActive(std::int32_t slot, std::int32_t active)
{
    // "SlotActive1" is slot 0's first switch; the switch of part n follows it.
    const std::uint32_t first = mMandatoryParamIds[0][kMandatorySlotActive];
    if (first == kNoParamId)
        return;
    CLog::LogMessage("audio_engine", LOG_NOTICE, "[Controller] set param SlotActive to ", active, " on slot ", slot);
    const std::uint32_t id = first + static_cast<std::uint32_t>(slot - 1);
    SetParamValue(kOriginAction, id, ParamValue(active != 0 ? 1.0f : 0.0f));
}

void BaseController::BuildSlotTransfer(std::int32_t slot)
{
    if (slot < 1 || slot >= kSlotCount)
        return;
    const SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    const bool hasInstrument = data.mInstrumentIndex > 0 && mParamDescProxy.GetInstrumentIndexForSlot(slot) >= 0;
    // The slot's performance-controller table must be current before the entries are
    // re-targeted from it; otherwise every controller target stays unresolved.
    if (hasInstrument && !data.mInstrumentName.empty())
        ReadSlotControllerTable(slot, data.mInstrumentName,
                                MakeSlotControllerSources(mParamDescProxy, Resources::GetInstance()->GetResourcesFolder(),
                                                          JuceKestovaLib::GetInstrumentFullName(kHostInstrumentIndex)),
                                mSlotTransfer.GetPerformanceControllerTable(slot));
    mSlotTransfer.BuildSlotTransfer(slot, hasInstrument, [this](std::int32_t inSlot, const std::string& name) {
        return mParamDescProxy.FindParamIndex(inSlot, name);
    });
}

void BaseController::GetTransferTargets(std::uint32_t paramId, std::vector<std::uint32_t>& targets)
{
    targets.clear();
    if (mSlotTransfer.IsBuilt())
        mSlotTransfer.GetTransferTargets(paramId, targets, *this);
}

bool BaseController::GetTransferTargets(std::uint32_t paramId, TransferTargets& targets)
{
    targets.clear();
    if (mSlotTransfer.IsBuilt())
        mSlotTransfer.GetTransferTargets(paramId, targets, *this);
    return !targets.empty();
}

void BaseController::SetHardwareDisplayText(const std::string& text)
{
    const std::uint32_t id = GetReservedInternalParamId(0, kReservedInternalHardwareDisplay);
    BaseParameter* param = id != kNoParamId ? FindExistingParameter(id) : nullptr;
    if (param == nullptr || !param->GetValue().HoldsData())
        return;
    // The parameter's own size is the longest text the display takes.
    const auto capacity = static_cast<std::size_t>(mParamDescProxy.GetDescriptor(id).mDefaultValue.GetByteCount());
    const std::string cut = CutToUtf8Bytes(text, capacity);
    ParamValue value;
    value.SetData(cut.data(), cut.size());
    SetParamValue(kOriginAction, id, value);
}

std::string BaseController::GetHostDescription() const
{
    const std::int32_t kind = DetectHostType();
    if (kind != kHostUnknown)
        return GetHostTypeDisplayName(kind);
    return GetFileName(GetHostFullPath());
}

} // namespace Kestova::WrapperLib
