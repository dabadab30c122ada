// The controller's parameter actions and samples declarations: reading a slot's actions file with
// the product's own objects, and finding an instrument's samples declaration. Message thread.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/actions/ParamActionsReader.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

namespace Kestova::WrapperLib {

namespace {

// A declaration naming a parameter the slot lacks is refused like any other bad action.
void CheckSamplesParams(const SamplesConfig& config, const ParamNameResolver& resolve)
{
    // The three lists are checked in turn and the first unknown name ends the check by throwing,
    // so a declaration is taken whole or not at all.
    for (const auto* list : {&config.mIndexerParams, &config.mSampleParams, &config.mProcessorParams}) {
        for (const std::string& name : *list) {
            if (resolve(name) == kUnknownParamId)
                throw CException("[SAMPLES MANAGER] unknown parameter " + name, "SamplesManager::Create", __LINE__);
        }
    }
}

} // namespace

// Chooses the file and leaves the reading to ReadParamActionsFile. Slot 0 reads mActionsXML and
// ignores instrumentName; any other slot looks for instrumentName + "_actions.xml" among the
// resources. An empty instrument name or a file that is not found leaves path empty, and the
// slot's actions are then left as they are.
void BaseController::CreateAndAddAllParamActions(std::int32_t slot, const std::string& instrumentName)
{
    if (slot < 0 || slot >= kSlotCount) {
        LogError("internal", "Bad slot id " + std::to_string(slot) + "\n");
        return;
    }
    std::string path;
    if (slot == 0) {
        path = mActionsXML;
    } else if (!instrumentName.empty()) {
        const std::string name = instrumentName + "_actions.xml";
        std::string folder;
        // The path is a plain concatenation, so folder has to end in its own separator.
        if (Resources::GetInstance()->FindResourceFile(name, folder, false))
            path = folder + name;
    }
    if (!path.empty())
        ReadParamActionsFile(slot, path);
}

// Runs ParamActionsReader over the file with two callbacks: one turns product elements into action
// objects, the other installs a samples declaration in the slot. Both work on the slot number the
// reader passes them, while the finished actions go to the mParamActions of the slot asked for.
void BaseController::ReadParamActionsFile(std::int32_t slot, const std::string& path)
{
    if (slot < 0 || slot >= kSlotCount) {
        LogError("internal", "Bad slot id " + std::to_string(slot) + "\n");
        return;
    }
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    const auto product = [this](const XmlNode* element, std::int32_t actionSlot,
                                JuceKestovaLib::DeclarativeUI::ConstantTables& constants,
                                const WrapperLib::ParamNameResolver& resolve) {
        return CreateControllerObject(actionSlot, element, constants, resolve);
    };
    const auto samples = [this](const XmlNode* element, std::int32_t actionSlot) {
        // The declaration is read and checked in a local object first. If either step throws, the
        // slot still has its former manager and declaration.
        auto config = std::make_unique<SamplesConfig>();
        GetAllParametersAndExtensions(element, *config);
        CheckSamplesParams(*config, MakeParamNameResolver(mParamDescProxy, actionSlot));
        SlotData& slotData = mSlots[static_cast<std::size_t>(actionSlot)];
        // A second declaration replaces the first (the open editor's sample-missing popup lets go
        // of it before it goes).
        DetachSamplesManagerFromPopup(actionSlot);
        // The old manager goes before the early return below, so a slot changing to an instrument
        // without samples does not keep the manager of the previous one. The declaration is stored
        // in either case, because GetSamplesConfigForInstrument answers from it.
        slotData.mSamplesManager.reset();
        slotData.mSamplesConfig = std::move(config);
        // Slot 0 stands for the product itself, so its kind is the constant and not the slot's
        // mInstrumentIndex. The test for kind <= 0 comes first, which keeps a negative number from
        // being cast to a huge unsigned one.
        const std::int32_t kind = actionSlot == 0 ? kProductInstrumentIndex : slotData.mInstrumentIndex;
        if (kind <= 0 || !InstrumentUsesSamples(static_cast<std::uint32_t>(kind))) {
            CLog::LogMessage("description", LOG_INFO, "[SAMPLES MANAGER] instrument ", kind,
                             " uses no samples manager; its declaration only describes preset archives");
            return;
        }
        PresetListenerHooks hooks;
        // Without a preset manager both hooks stay empty. Otherwise they hold a plain pointer that
        // owns nothing, so they may be called only while the preset manager exists.
        if (mPresetManager != nullptr) {
            PresetManager* presets = mPresetManager.get();
            hooks.add = [presets](IPresetManager::IListener* listener) { presets->AddListener(listener); };
            hooks.remove = [presets](IPresetManager::IListener* listener) { presets->RemoveListener(listener); };
        }
        // Each new manager takes a fresh origin number, so it does not share one with the manager
        // it replaces.
        slotData.mSamplesManager = SamplesManager::Create(element, MakeParamNameResolver(mParamDescProxy, actionSlot),
                                                          this, std::move(hooks), TakeSamplesManagerOrigin(),
                                                          static_cast<std::uint32_t>(kind));
        // An editor open while a part changes instrument: its popup follows the new manager.
        AttachSamplesManagerToPopup(actionSlot);
    };
    ParamActionsReader(*this, product, samples).CreateAndAddAllParamActions(slot, path, data.mParamActions);
}

// Builds nothing here: the product callback in ReadParamActionsFile gets null for the elements it
// passes on.
std::unique_ptr<IParamAction> BaseController::CreateControllerObject(std::int32_t, const XmlNode*,
                                                                     const JuceKestovaLib::DeclarativeUI::ConstantTables&,
                                                                     const WrapperLib::ParamNameResolver&)
{
    return nullptr;
}

// Looks for a live declaration in the slots first, then for the instrument's actions file. config
// is assigned only on success, so after false the caller's object is unchanged. A declaration read
// from the file is not checked against parameter names, since no slot holds that instrument.
bool BaseController::GetSamplesConfigForInstrument(std::int32_t kind, SamplesConfig& config)
{
    // An instrument a slot holds answers with that slot's live declaration (the product's own
    // kind always with slot 0's), and reads no file.
    const SlotData* holder = nullptr;
    if (kind == kProductInstrumentIndex) {
        holder = &mSlots[0];
    } else {
        for (const SlotData& data : mSlots) {
            // The test for 0 keeps a request for kind 0 from matching a slot whose index is 0.
            if (data.mInstrumentIndex == kind && kind != 0) {
                holder = &data;
                break;
            }
        }
    }
    if (holder != nullptr) {
        // A slot that holds the instrument has the last word: if it has no declaration the answer
        // is false, and the file is not tried.
        if (holder->mSamplesConfig == nullptr)
            return false;
        // The caller gets a copy, so it can outlive the slot's own declaration, which a later read
        // may replace.
        config = holder->mSamplesConfig->Clone();
        return true;
    }

    if (kind < 0)
        return false;
    const std::string fullName = JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(kind));
    if (fullName.empty())
        return false;
    const std::string name = fullName + "_actions.xml";
    // Starts as the bare file name so that the handlers below have something to report if the
    // search itself throws.
    std::string path = name;
    try {
        std::string folder;
        if (!Resources::GetInstance()->FindResourceFile(name, folder, false))
            return false;
        path = folder + name;
        // document and text are declared ahead of root and stay alive until the element has been
        // read, as the nodes belong to the document.
        XmlDocument document;
        std::string text;
        const XmlNode* root = xml_tools::ReadXMLFileRoot(path, document, text, false);
        if (root == nullptr)
            return false;
        const XmlNode* element = root->first_node("samplesmanager");
        if (element == nullptr)
            return false;
        // Read into a local first: an exception halfway through must not leave the caller with a
        // partly filled config.
        SamplesConfig read;
        GetAllParametersAndExtensions(element, read);
        config = std::move(read);
        return true;
    } catch (const std::exception& error) {
        LogError("description", "[XML] Error on parse file " + path + " : " + error.what() + "\n");
    } catch (...) {
        LogError("description", "[XML] Error on parse file " + path + "\n");
    }
    return false;
}

// The result tells whether a declaration was found, not whether the routine succeeded. An empty
// routine is skipped and still gives true. The config passed on is a local copy, so the routine
// must not keep a reference to it.
bool BaseController::ExportPresetSamples(std::int32_t presetKind, const PresetSamplesRoutine& exportRoutine)
{
    SamplesConfig config;
    if (!GetSamplesConfigForInstrument(presetKind, config))
        return false;
    if (exportRoutine)
        exportRoutine(config);
    return true;
}

// Same lookup and same meaning of the result as ExportPresetSamples, for the import direction.
bool BaseController::ImportPresetSamples(std::int32_t presetKind, const PresetSamplesRoutine& importRoutine)
{
    SamplesConfig config;
    if (!GetSamplesConfigForInstrument(presetKind, config))
        return false;
    if (importRoutine)
        importRoutine(config);
    return true;
}

std::int32_t BaseController::TakeSamplesManagerOrigin()
{
    // The stored number is handed out and the next one prepared. From 10: (10 - 9) + 11 = 12. From
    // 4294967294 the remainder is 0, which gives 11, and the odd numbers follow.
    const std::uint32_t taken = mSamplesManagerOrigin;
    // 10, 12, 14 ... wrapping back to 11 before the unsigned range ends.
    mSamplesManagerOrigin = ((mSamplesManagerOrigin - 9u) % 4294967285u) + 11u;
    // Numbers above 2147483647 come out negative, so callers should compare origins for equality
    // and not by size.
    return static_cast<std::int32_t>(taken);
}

SamplesManager* BaseController::GetSamplesManager(std::int32_t slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return mSlots[static_cast<std::size_t>(slot)].mSamplesManager.get();
}

// Asks the first slot that has a manager for this kind. A slot holding the kind without a manager
// is passed over, and the folder is then worked out from the instrument's full name. A negative
// kind gives an empty string.
std::string BaseController::GetPresetSamplesFolder(std::int32_t kind)
{
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        const SlotData& data = mSlots[static_cast<std::size_t>(slot)];
        const std::int32_t held = slot == 0 ? kProductInstrumentIndex : data.mInstrumentIndex;
        if (data.mSamplesManager != nullptr && held == kind)
            return data.mSamplesManager->GetFactorySamplesFolder();
    }
    if (kind < 0)
        return std::string();
    return GetSamplesFolder(JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(kind)));
}

namespace {

// The sound's own values under their plain names (its instrument), then each part's under
// "_Slot<n>_" (the part's instrument): every holder of sample references of one preset.
template <typename Visit>
void ForEachSampleHolder(const JuceKestovaLib::PresetData& preset, Visit&& visit)
{
    visit(preset.mId.mInstrumentId, std::string());
    // Parts count from 1, because slot 0 is the sound itself, and the loop stops at the smaller of
    // the slot range and the preset's part list. Parts with no instrument are skipped.
    for (std::int32_t part = 1; part < kSlotCount && static_cast<std::size_t>(part) <= preset.mParts.size(); ++part) {
        const std::int32_t kind = preset.GetPartInstrument(part);
        if (kind > 0)
            visit(kind, JuceKestovaLib::MakeSlotParamName(part, std::string()));
    }
}

} // namespace

// Holders whose instrument has no declaration are passed over. The others add to the same files
// list, and the prefix keeps two parts with the same instrument apart.
void BaseController::PreparePresetSamplesForExport(JuceKestovaLib::PresetData& preset,
                                                   std::vector<JuceKestovaLib::FileToExport>& files, bool inAppExport)
{
    ForEachSampleHolder(preset, [&](std::int32_t kind, const std::string& prefix) {
        ExportPresetSamples(kind, [&](const SamplesConfig& config) {
            PrepareSamplesForExport(preset, files, config, GetPresetSamplesFolder(kind), prefix, inAppExport);
        });
    });
}

// Example: the archive has A, B and C, the sound names A, and part 1 names A and B. The sound is
// given A, part 1 is given A and B, and C is only logged.
void BaseController::PlacePresetSamplesFromArchive(JuceKestovaLib::PresetData& preset,
                                                   std::vector<JuceKestovaLib::FileToImport>& files)
{
    // Each holder is given the entries its own references name, so that it places them under
    // its instrument's samples folder; an entry no holder names is no sample of the preset.
    const std::vector<JuceKestovaLib::FileToImport> entries = std::move(files);
    // Shared by all holders, so an entry counts as named once a single one of them refers to it.
    std::vector<bool> named(entries.size(), false);
    // A moved-from vector has no guaranteed content, so it is emptied before the holders refill
    // it.
    files.clear();
    ForEachSampleHolder(preset, [&](std::int32_t kind, const std::string& prefix) {
        ImportPresetSamples(kind, [&](const SamplesConfig& config) {
            std::vector<JuceKestovaLib::FileToImport> own;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const std::string entryPath = NormalisePath(entries[i].mPath.generic_string());
                for (const std::string& name : config.mSampleParams) {
                    const auto value = preset.mStringValues.find(prefix + name);
                    if (value == preset.mStringValues.end())
                        continue;
                    // Both paths are normalised, so a different spelling of the same path still
                    // matches. The break after a match gives the holder one copy even if several
                    // of its parameters name the file.
                    if (NormalisePath(ISamplesManager::AudioSample::Load(value->second).PathText()) == entryPath) {
                        // Copied and not moved, because a later holder may name the same entry.
                        own.push_back(entries[i]);
                        named[i] = true;
                        break;
                    }
                }
            }
            // A machine without this instrument's samples folder gets it in its data folder.
            std::string folder = GetPresetSamplesFolder(kind);
            if (folder.empty() && kind > 0)
                folder = ImportSamplesFolder(JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(kind)));
            ImportSamplesFromArchive(preset, own, config, folder, prefix);
            for (JuceKestovaLib::FileToImport& file : own)
                files.push_back(std::move(file));
        });
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!named[i])
            CLog::LogMessage("preset", LOG_WARNING, "Import : the file ", entries[i].mPath.generic_string(),
                             " is no sample of the preset, not imported");
}

} // namespace Kestova::WrapperLib
