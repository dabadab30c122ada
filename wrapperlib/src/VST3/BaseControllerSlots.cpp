// The part slots 1 and 2: changing the instrument a part holds (its parameters, actions, samples
// declaration and engine).

#include "basictools/log/Log.h"
#include "basictools/log/Timing.h"
#include "basictools/resources/Paths.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/ControllerConsole.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <algorithm>
#include <filesystem>

namespace Kestova::WrapperLib {

namespace {

bool IsPartSlot(std::int32_t slot) { return slot == 1 || slot == 2; }

} // namespace

std::int32_t BaseController::FindPartProcessor(const std::string& name) const
{
    PlugInsManager* engines = mProcessing ? mProcessing->GetPlugInsManager() : nullptr;
    const std::int32_t found = engines != nullptr ? engines->FindProcessorByFullName(name) : -1;
    if (found >= 0)
        return found;
    CLog::LogMessage("description", LOG_ERROR,
                     "The processor fullname has not been found in any libpath xml tags for " + name);
    return -1;
}

std::int32_t BaseController::ReadPartDescription(std::int32_t kind, const std::string& name)
{
    // The plug-in's own instrument as a part draws from the description read at initialisation:
    // reading it again would declare its processor twice.
    if (kind == kProductInstrumentIndex)
        return PartDescriptorIndex(kind);
    if (InstrumentParamDesc* set = InstrumentParamDescArray::GetInstance()->At(static_cast<std::size_t>(kind)))
        if (set->GetVstParamCount() + set->GetInternalParamCount() > 0)
            return kind;
    const std::string fileName = name + ".xml";
    std::string folder;
    if (!Resources::GetInstance()->FindResourceFile(fileName, folder, false))
        return -1;
    const std::string path = folder + fileName;
    RegisterSampleParamDefaults();
    ContentLoader loader(static_cast<std::uint32_t>(kind), {}, false);
    if (loader.Load(path, &mHostName) == MultiThreadLoader::kFailed)
    {
        CLog::LogMessage("param", LOG_ERROR, "The parameter file '" + path + "' has not been parsed correctly");
        return -2;
    }
    // A part's parameters are reached by controllers through the main slot's own: none of them is
    // offered to MIDI learn.
    if (InstrumentParamDesc* set = InstrumentParamDescArray::GetInstance()->At(static_cast<std::size_t>(kind))) {
        for (std::uint32_t i = 0; i < set->GetVstParamCount(); ++i)
            set->GetDescriptor(i).mStorageFlags &= ~static_cast<std::uint32_t>(kMidiAssignable);
        for (std::uint32_t i = 0; i < set->GetInternalParamCount(); ++i)
            set->GetDescriptor(i | kInternalParamBit).mStorageFlags &= ~static_cast<std::uint32_t>(kMidiAssignable);
    }
    return kind;
}

void BaseController::ForgetConsoleParamNames(std::int32_t slot)
{
    // The console's name completion offers the new instrument's parameters, not the old one's.
    if (mConsole != nullptr)
        mConsole->ForgetParamNames(slot);
}

namespace {

// Puts the folder of a part's description first in the resource search list for as long as it
// lives (or until Restore), then the main folder again. Nothing happens when the file is not found.
class PartResourcesFirst
{
public:
    explicit PartResourcesFirst(const std::string& fileName)
    {
        Resources* resources = Resources::GetInstance();
        std::string folder;
        if (fileName.empty() || !resources->FindResourceFile(fileName, folder, false))
            return;
        mRemembered = resources->GetResourcesFolder();
        mMoved = true;
        resources->AddNewResourcesPath(folder);
    }
    ~PartResourcesFirst() { Restore(); }
    PartResourcesFirst(const PartResourcesFirst&) = delete;
    PartResourcesFirst& operator=(const PartResourcesFirst&) = delete;
    void Restore()
    {
        if (!mMoved)
            return;
        mMoved = false;
        Resources::GetInstance()->AddNewResourcesPath(mRemembered);
    }

private:
    std::string mRemembered;
    bool mMoved = false;
};

} // namespace

void BaseController::PreloadEngine(std::int32_t slot, std::int32_t kind)
{
    if (!IsPartSlot(slot))
        return;
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    const std::string name = kind > 0 ? JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(kind)) : std::string();
    // An index the instrument table does not know holds nothing.
    const std::int32_t wanted = name.empty() ? 0 : kind;
    if (name == data.mInstrumentName && wanted == data.mInstrumentIndex)
    {
        SetSlotActive(slot, wanted);
        return;
    }
    const CTiming timing("Preload Engine " + name, 2, CTiming::Milliseconds);
    // The instrument leaving keeps its preferences for its next time.
    if (!data.mInstrumentName.empty())
        StoreSlotPreferences(slot, kNoParamId);
    std::int32_t processor = wanted != 0 ? FindPartProcessor(name) : -1;

    // The old engine goes first, off the audio thread, while the slot is disabled.
    ProcessDataManager* queues = mProcessing ? mProcessing->GetProcessDataManager() : nullptr;
    PlugInsManager* engines = mProcessing ? mProcessing->GetPlugInsManager() : nullptr;
    // Inside a preset load slot 0 is disabled, and its enabling enables the parts again once
    // their values are in place.
    const bool wasDisabled = engines != nullptr && (engines->GetSlotState(slot) == PlugInsManager::kSlotDisabled
                                                    || engines->GetSlotState(0) == PlugInsManager::kSlotDisabled);
    if (engines != nullptr)
    {
        mProcessing->SetSlotDisabled(true, slot);
        if (queues != nullptr)
            queues->ClearSlotQueues(static_cast<std::uint32_t>(slot));
        engines->InitSlot(-1, slot, 0);
        if (queues != nullptr)
            queues->SetUpFeedbackStreams(static_cast<std::uint32_t>(slot), 0, engines->GetSampleRate());
    }
    // The preset manager hears of the change while the part's view and parameters are still the
    // leaving instrument's.
    if (mPresetManager != nullptr)
        mPresetManager->OnSlotInstrumentChanging(slot);
    DeleteSlotView(slot);
    data.mParamActions.clear();
    // The editor's sample-missing popup stops following the manager before it goes.
    DetachSamplesManagerFromPopup(slot);
    data.mSamplesManager.reset();
    data.mSamplesConfig.reset();

    // While the part loads, the files beside its description are found before the plug-in's own.
    PartResourcesFirst partFolder(wanted != 0 ? name + ".xml" : std::string());
    const std::int32_t descriptors = wanted != 0 ? ReadPartDescription(wanted, name) : -1;
    // Neither a processor nor a description: nothing here can play the instrument.
    const bool unplayable = wanted != 0 && processor < 0 && descriptors == -1;
    if (unplayable)
        CLog::LogMessage("process", LOG_ERROR, "part ", slot, " cannot play ", name, ": it stays empty");
    if (descriptors == -2 || unplayable)
    {
        // A part whose description does not read is left empty, not half made: a later preload of
        // the same instrument tries again.
        data.mInstrumentName.clear();
        data.mInstrumentIndex = 0;
        partFolder.Restore();
        CreateAndAddAllParameters(slot, 0);
        BuildSlotTransfer(slot);
        ForgetConsoleParamNames(slot);
        // An empty slot has nothing to keep from the audio thread (and a load's enabling would
        // not reach it once it no longer counts).
        if (engines != nullptr)
            mProcessing->SetSlotDisabled(false, slot);
        SetSlotActive(slot, 0);
        return;
    }
    // An instrument no processor names plays on the main processor when it has a description of
    // its own.
    if (processor < 0 && wanted != 0 && descriptors >= 0)
        processor = ProcessorDescriptors::GetInstance()->GetMainProcessor().mProcessorId;
    data.mInstrumentName = name;
    data.mInstrumentIndex = wanted;
    CreateAndAddAllParameters(slot, descriptors == 0 ? kProductInstrumentIndex : std::max(descriptors, 0));

    if (!name.empty())
    {
        CreateAndAddAllParamActions(slot, name);
        if (engines != nullptr && processor >= 0)
        {
            if (queues != nullptr)
                queues->ClearSlotQueues(static_cast<std::uint32_t>(slot));
            if (!engines->InitSlot(processor, slot, wanted))
                CLog::LogMessage("process", LOG_ERROR, "could not make the engine of part ", slot, " (", name, ")");
            if (PlugInHandler* handler = engines->GetHandler(slot))
            {
                const Processor::ProcessorInfo* info = handler->GetInfo();
                const std::int32_t streams = info != nullptr && info->mFeedbacksNb > 0 ? info->mFeedbacksNb : 0;
                if (queues != nullptr)
                    queues->SetUpFeedbackStreams(static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(streams),
                                                 engines->GetSampleRate());
                try
                {
                    mProcessing->ConnectParameterStreams(slot);
                }
                catch (const std::exception& error)
                {
                    CLog::LogMessage("parameters", LOG_ERROR, error.what());
                }
            }
        }
        // A part keeps its preferences beside slot 0's, in a folder of its own: the same file
        // would have two writers when the part holds the plug-in's own instrument.
        if (!mUserFolder.empty())
            data.mPreferences.SetFilePath(mUserFolder + "/Part" + std::to_string(slot) + "/resources");
    }
    partFolder.Restore();
    BuildSlotTransfer(slot);
    ForgetConsoleParamNames(slot);
    // The new engine takes the part's current values before it plays (a preset load binds again
    // with the preset's values).
    if (engines != nullptr && engines->GetHandler(slot) != nullptr)
    {
        const bool loading = mPresetLoading.exchange(true);
        mProcessing->BindSlotParameters(slot);
        mPresetLoading.store(loading);
    }
    if (engines != nullptr && (!wasDisabled || engines->GetHandler(slot) == nullptr))
        mProcessing->SetSlotDisabled(false, slot);
    SetSlotActive(slot, wanted);
}

} // namespace Kestova::WrapperLib
