#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "wrapperlib/src/Params/InternalParam.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/ParamObjectFactory.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/VST3/ReservedParamTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <sstream>
#include <stdexcept>

// The controller's parameter side: creation from the descriptors, the host's normalised values,
// the central setter with its origin rules, listeners and the reserved tables. Message thread
// unless stated otherwise; the host's getParamNormalized/setParamNormalized run on its UI thread
// and only touch the SDK's value before SetParamValue re-posts the rest.

namespace Kestova::WrapperLib {

// The actions name the controller's origin for unmarked changes by number (they sit below it).
static_assert(kOriginNoMacroNoMark == static_cast<std::int32_t>(kChangeNoMacroNoMark));

using namespace Steinberg;

static_assert(kMandatoryNameCount == static_cast<std::size_t>(kMandatoryParamCount));
static_assert(kReservedVstNameCount == static_cast<std::size_t>(kReservedVstParamCount));
static_assert(kReservedInternalNameCount == static_cast<std::size_t>(kReservedInternalParamCount));

namespace {

// Maker flag bit 7 (set for sample-path parameters) forwards a change whatever its origin.
constexpr std::uint32_t kForcesForwarding = kIsAudioSamplePath;
constexpr std::uint32_t kKeyboardNoteCount = 128;

bool IsInternalId(std::uint32_t paramId)
{
    return (paramId & kInternalParamBit) != 0;
}

bool ValuesDiffer(const ParamValue& a, const ParamValue& b)
{
    if (a.HoldsData() != b.HoldsData())
        return true;
    if (!a.HoldsData())
        return a.GetFloat() != b.GetFloat();
    return a.GetByteCount() != b.GetByteCount()
           || std::memcmp(a.GetDataBytes(), b.GetDataBytes(), static_cast<std::size_t>(a.GetByteCount())) != 0;
}

// A float as stored, or the float in a 4-byte block; -1 for anything else.
float StoredFloat(const ParamValue& value)
{
    if (!value.HoldsData())
        return value.GetFloat();
    if (value.GetByteCount() != sizeof(float))
        return -1.0f;
    float result = 0.0f;
    std::memcpy(&result, value.GetDataBytes(), sizeof(float));
    return result;
}

std::string ValueText(const ParamValue& value)
{
    if (value.HoldsData())
        return {};
    std::ostringstream text;
    text << value.GetFloat();
    return text.str();
}

} // namespace

// ---- Look-ups ---------------------------------------------------------------------------------

BaseParameter* BaseController::FindBaseParameter(std::uint32_t paramId)
{
    if (BaseParameter* param = FindExistingParameter(paramId))
        return param;
    const std::uint32_t inParamId = paramId;
    KLOG_WHEN_ENABLED("internal", LOG_ERROR, "Error on read parameters ", KLOG_VAR(inParamId),
                      LogForms::MakeVariable("InternalParamIds::GetParamIndex(inParamId)", paramId & ~kInternalParamBit),
                      LogForms::MakeVariable("mSlots[0].mInternalParameters.size()", mSlots[0].mInternalParameters.size()),
                      LogForms::MakeVariable("parameters.getParameterCount()", parameters.getParameterCount()));
    return nullptr;
}

HostParam* BaseController::GetVstParam(std::uint32_t paramId)
{
    if (IsInternalId(paramId)) {
        KLOG_ASSERT(false, "This id is Not a vst ParamId");
        return nullptr;
    }
    return dynamic_cast<HostParam*>(FindBaseParameter(paramId));
}

MidiHelperParam* BaseController::FindHelperParam(std::uint32_t paramId) const
{
    const auto& helpers = mSlots[0].mHelperParameters;
    if (helpers.empty() || IsInternalId(paramId))
        return nullptr;
    const std::uint32_t offset = paramId - helpers.front()->GetId();
    return offset < helpers.size() ? helpers[offset].get() : nullptr;
}

Steinberg::int32 BaseController::ContainerIndex(Steinberg::int32 hostIndex, MidiHelperParam*& helper) const
{
    // Slot 0's ids are its host indices, so the first helper's id is where the helpers sit in
    // the host's list; the container holds everything else in the same order.
    helper = nullptr;
    const auto& helpers = mSlots[0].mHelperParameters;
    if (helpers.empty() || hostIndex < static_cast<int32>(helpers.front()->GetId()))
        return hostIndex;
    const auto offset = static_cast<std::size_t>(hostIndex - static_cast<int32>(helpers.front()->GetId()));
    if (offset < helpers.size()) {
        helper = helpers[offset].get();
        return -1;
    }
    return hostIndex - static_cast<int32>(helpers.size());
}

HostParam* BaseController::HostParameterAt(Steinberg::int32 hostIndex)
{
    MidiHelperParam* helper = nullptr;
    const int32 index = ContainerIndex(hostIndex, helper);
    if (helper != nullptr)
        return helper;
    return dynamic_cast<VstParam*>(parameters.getParameterByIndex(index));
}

ParamInterface& BaseController::GetParam(std::uint32_t paramId)
{
    if (BaseParameter* param = FindBaseParameter(paramId))
        return *param;
    throw std::out_of_range("ParamInterface " + std::to_string(paramId) + " not found");
}

std::int32_t BaseController::ResolveParamName(const std::string& name) const
{
    const std::optional<std::uint32_t> index =
        SlotHasDescriptorSet(mParamDescProxy, 0) ? mParamDescProxy.FindParamIndex(0, name) : std::nullopt;
    return index ? static_cast<std::int32_t>(MakeParamId(0, *index)) : -1;
}

Vst::ParamID BaseController::GetProgramChangeParamId(std::int32_t channel) const
{
    const std::uint32_t first = mReservedVstParamIds[0][kReservedVstProgramChange];
    if (first == kNoParamId || channel < 0 || channel >= 16)
        return Vst::kNoParamId;
    return first + static_cast<std::uint32_t>(channel);
}

// ---- Creation ---------------------------------------------------------------------------------

std::int32_t BaseController::PartDescriptorIndex(std::int32_t instrumentIndex)
{
    if (instrumentIndex <= 0)
        return -1;
    // The plug-in's own instrument in a part: the description slot 0 read (set 0), unless a set
    // of its own index was made.
    if (instrumentIndex == kProductInstrumentIndex)
    {
        const InstrumentParamDesc* own = InstrumentParamDescArray::GetInstance()->At(static_cast<std::size_t>(instrumentIndex));
        if (own == nullptr || own->GetVstParamCount() + own->GetInternalParamCount() == 0)
            return 0;
    }
    return instrumentIndex;
}

bool BaseController::CreateAndAddAllParameters(std::int32_t slot, std::int32_t instrumentIndex)
{
    if (slot < 0 || slot >= kSlotCount) {
        KLOG_AT("internal", LOG_ERROR, "Bad slot id ", slot);
        return false;
    }
    // The macro model of the slot goes with the parameter objects it reads.
    mParamMappingMgr->ClearSlot(static_cast<std::uint32_t>(slot));
    if (slot != 0)
        mParamDescProxy.SetInstrumentIndexForSlot(slot, PartDescriptorIndex(instrumentIndex));
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    const bool hasSet = SlotHasDescriptorSet(mParamDescProxy, slot);

    data.mInternalParameters.clear();
    const std::size_t internalCount = hasSet ? mParamDescProxy.GetInternalParamCount(slot) : 0;
    const std::size_t vstCount = hasSet ? mParamDescProxy.GetVstParamCount(slot) : 0;
    // The MIDI controller helpers (slot 0's, and a part's that plays the product's own set) are
    // small objects of their own: slot 0's the host lists, never the SDK's container.
    std::size_t helperFirst = 0;
    std::size_t helperCount = 0;
    if (hasSet) {
        const InstrumentParamDesc& set = mParamDescProxy.GetInstrumentParamDesc(slot);
        if (set.IsFirstMIDICCHelperVstIndexKnown() && set.GetFirstMIDICCHelperVstIndex() < vstCount) {
            helperFirst = set.GetFirstMIDICCHelperVstIndex();
            helperCount = std::min<std::size_t>(kMidiCCHelperCount, vstCount - helperFirst);
        }
    }
    // One resident block for every kind of the slot's parameter objects.
    const ParamArena::Scope arena(VstParam::ArenaBytes(vstCount - helperCount)
                                  + MidiHelperParam::ArenaBytes(helperCount)
                                  + InternalParam::ArenaBytes(internalCount));
    data.mInternalParameters.reserve(internalCount);
    for (std::uint32_t i = 0; i < internalCount; ++i) {
        const std::uint32_t id = MakeParamId(slot, i | kInternalParamBit);
        data.mInternalParameters.push_back(MakeInternalParam(id, mParamDescProxy.GetDescriptor(slot, i | kInternalParamBit)));
    }

    data.mHostParameters.clear();
    if (slot == 0)
        parameters.removeAll();
    else
        data.mVstParameters.clear();
    data.mHelperParameters.clear();
    data.mHelperParameters.reserve(helperCount);
    if (slot != 0)
        data.mVstParameters.reserve(vstCount - helperCount);
    data.mHostParameters.reserve(vstCount);
    for (std::uint32_t j = 0; j < vstCount; ++j) {
        if (j >= helperFirst && j - helperFirst < helperCount) {
            data.mHelperParameters.push_back(MakeMidiHelperParam(MakeParamId(slot, j), mParamDescProxy.GetDescriptor(slot, j)));
            data.mHostParameters.push_back(data.mHelperParameters.back().get());
            continue;
        }
        VstParam* param = MakeVstParam(MakeParamId(slot, j), mParamDescProxy.GetDescriptor(slot, j));
        if (slot == 0)
            parameters.addParameter(param); // the container adopts the reference
        else
            data.mVstParameters.emplace_back(param, false);
        data.mHostParameters.push_back(param);
    }

    // A part that changes instrument starts its macro-mappable part controls from their defaults.
    if (IsControllerInitialised() && !mEngineOff) {
        const std::string prefix = "Part" + std::to_string(slot);
        const int32 count = parameters.getParameterCount();
        for (int32 index = 0; index < count; ++index) {
            auto* param = dynamic_cast<VstParam*>(parameters.getParameterByIndex(index));
            if (param == nullptr)
                continue;
            const ParamDescriptor& d = mParamDescProxy.GetDescriptor(param->GetId());
            if (d.mMappable && d.mMappingCount == 1 && d.mMapAssignable && d.mName.compare(0, 5, prefix) == 0) {
                param->SetValue(d.mDefaultValue, static_cast<std::int32_t>(kChangeReset), BaseParameter::kNotifyNever);
                param->NotifyListeners(static_cast<std::int32_t>(kChangeReset));
            }
        }
    }

    BindReservedParams(slot);
    InitializeSlotMacros(slot);
    return true;
}

void BaseController::InitializeSlotMacros(std::int32_t slot)
{
    if (!mPresetManager)
        return;
    // A mapping file or a description the macro model refuses is logged and leaves the slot
    // without macros: the instrument plays on.
    mParamMappingMgr->Init(mPresetManager.get(), mSlots[0].mInstrumentIndex);
    try {
        mParamMappingMgr->InitializeSlot(static_cast<std::uint32_t>(slot),
                                         JuceKestovaLib::GetInstrumentIndexFromFullName(
                                             mSlots[static_cast<std::size_t>(slot)].mInstrumentName));
    } catch (const std::exception& error) {
        KLOG_AT("parameters", LOG_ERROR, "The macros of slot ", slot, " are left out: ", error.what());
        mParamMappingMgr->ClearSlot(static_cast<std::uint32_t>(slot));
    }
}

void BaseController::BindReservedParams(std::int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    const auto at = static_cast<std::size_t>(slot);
    ResolveReservedNames(mMandatoryParamIds[at], MandatoryParamNames(), mParamDescProxy, slot);
    ResolveReservedNames(mReservedVstParamIds[at], ReservedVstParamNames(), mParamDescProxy, slot);
    ResolveReservedNames(mReservedInternalParamIds[at], ReservedInternalParamNames(), mParamDescProxy, slot);
    // A part without instrument takes no performance controllers from slot 0.
    if (!SlotHasDescriptorSet(mParamDescProxy, slot))
        BuildSlotTransfer(slot);
}

// ---- The host's values ------------------------------------------------------------------------

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID id)
{
    FlushHostCalls();
    const HostParam* param = GetVstParam(id);
    // The value as the float it is stored as, read without touching the parameter's shared copy.
    return param != nullptr ? static_cast<double>(static_cast<float>(param->LoadNormalized())) : 0.0;
}

int32 PLUGIN_API BaseController::getParameterCount()
{
    return parameters.getParameterCount() + static_cast<int32>(mSlots[0].mHelperParameters.size());
}

tresult PLUGIN_API BaseController::getParameterInfo(int32 paramIndex, Vst::ParameterInfo& info)
{
    if (paramIndex < 0 || paramIndex >= getParameterCount())
        return kResultFalse;
    MidiHelperParam* helper = nullptr;
    const int32 index = ContainerIndex(paramIndex, helper);
    if (helper != nullptr) {
        helper->FillHostInfo(info);
        return kResultTrue;
    }
    return SingleComponentEffect::getParameterInfo(index, info);
}

tresult PLUGIN_API BaseController::getParamStringByValue(Vst::ParamID id, Vst::ParamValue valueNormalized,
                                                         Vst::String128 string)
{
    if (const MidiHelperParam* helper = FindHelperParam(id)) {
        helper->GetValueFormat().ToString(valueNormalized, string);
        return kResultTrue;
    }
    return SingleComponentEffect::getParamStringByValue(id, valueNormalized, string);
}

tresult PLUGIN_API BaseController::getParamValueByString(Vst::ParamID id, Vst::TChar* string,
                                                         Vst::ParamValue& valueNormalized)
{
    if (const MidiHelperParam* helper = FindHelperParam(id))
        return helper->GetValueFormat().FromString(string, valueNormalized) ? kResultTrue : kResultFalse;
    return SingleComponentEffect::getParamValueByString(id, string, valueNormalized);
}

Vst::ParamValue PLUGIN_API BaseController::normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    if (const MidiHelperParam* helper = FindHelperParam(id))
        return helper->GetValueFormat().ToPlain(valueNormalized);
    return SingleComponentEffect::normalizedParamToPlain(id, valueNormalized);
}

Vst::ParamValue PLUGIN_API BaseController::plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plainValue)
{
    if (const MidiHelperParam* helper = FindHelperParam(id))
        return helper->GetValueFormat().ToNormalized(plainValue);
    return SingleComponentEffect::plainParamToNormalized(id, plainValue);
}

tresult PLUGIN_API BaseController::setParamNormalized(Vst::ParamID id, Vst::ParamValue value)
{
    FlushHostCalls();
    if (mPresetManager && mPresetManager->IsPresetLoading()) {
        KLOG_WHEN_ENABLED("parameters", LOG_WARNING, "Preset is loading : do not process host event.");
        return kResultFalse;
    }
    KLOG_WHEN_ENABLED("parameters", LOG_INFO, "Controller::setParamNormalized(cc:", id, ") ", value);
    try {
        // NaN fails both comparisons: refuse it here rather than let it through.
        if (!(value >= 0.0 && value <= 1.0))
            return value == -1.0 ? kResultOk : kResultFalse;

        const std::int32_t channelFilter = MidiChannelFilter();

        const std::int32_t firstHelper = mParamDescProxy.GetFirstMIDICCHelperVstIndex();
        if (firstHelper >= 0 && !IsInternalId(id)
            && InstrumentParamDescProxy::IsMIDICCHelperIndex(static_cast<std::uint32_t>(firstHelper), id)) {
            // Offline, the processor hands a controller assigned to a preset-loading button to
            // this thread at its own frame and the render waits for the load: the host's copy
            // of the move, which comes some blocks later, would load a second preset.
            if (IsHelperLoadedByProcessor(id)) {
                if (MidiHelperParam* helper = FindHelperParam(id))
                    helper->StoreHostNormalized(value);
                return kResultOk;
            }
            // Learn and the RPN assembly keep state on the message thread: a host thread's change
            // is handled there, in arrival order, while the host waits; what it makes the host
            // do (a restart, the learned parameter's edit) then reaches the host on its thread.
            if (!IsOnMessageThread() && mMessageListener) {
                if (MidiHelperParam* helper = FindHelperParam(id))
                    helper->StoreHostNormalized(value);
                tresult result = kResultOk;
                OnMessageThread([&] {
                    try {
                        result = HandleMidiHelperChange(id, static_cast<float>(value), channelFilter);
                    } catch (const std::exception& error) {
                        KLOG_ASSERT(false, error.what());
                        result = kResultFalse;
                    }
                });
                FlushHostCalls();
                return result;
            }
            return HandleMidiHelperChange(id, static_cast<float>(value), channelFilter);
        }

        if (IsProgramChangeParam(id)) {
            // A host that sets the program from its own thread expects that program to be the
            // one playing when the call returns (a VST 2 host's set-program works so): the load
            // runs on the message thread while the host waits (what it throws comes back here),
            // and what it makes the host do then reaches the host on its thread. A change the
            // MIDI channel filter passes by is an ordinary value.
            bool handled = false;
            if (!IsOnMessageThread() && mMessageListener) {
                const auto change = [&] { handled = HandleProgramChange(id, static_cast<float>(value), channelFilter); };
                // A real-time host that sets the program on the thread it processes on (the
                // bridge's timer) plays nothing while it waits: the voices the load silences
                // then end in a tail rendered meanwhile, not with a cut.
                if (mProcessing != nullptr && mProcessing->IsProcessThread() && !mProcessing->IsOffline())
                    mProcessing->RunBetweenBlocks(change);
                else
                    OnMessageThread(change);
                FlushHostCalls();
            } else {
                handled = HandleProgramChange(id, static_cast<float>(value), channelFilter);
            }
            if (handled)
                return kResultOk;
        }

        // The host's echo of a value the controller is handing it: nothing to do (a controller
        // assigned to it keeps its place).
        if (static_cast<std::int64_t>(id) == mPerformedParamId) {
            const BaseParameter* sent = FindExistingParameter(id);
            if (sent != nullptr && StoredFloat(sent->GetValue()) == static_cast<float>(value))
                return kResultOk;
        }

        std::int32_t controller = -1;
        std::int32_t midiChannel = -1;
        if (firstHelper >= 0 && GetControllerForParam(static_cast<std::int32_t>(id), controller, midiChannel, false)) {
            KLOG_WHEN_ENABLED("midi", LOG_INFO, "Kestova::WrapperLib::BaseController::setParamNormalized[1874] Unassigned param id ",
                              id, " cc ", controller, " chan ", midiChannel);
            if (controller >= 0 && controller < static_cast<std::int32_t>(kMidiCCHelperControllers) && midiChannel >= 0
                && midiChannel < 16)
                SetParamValue(static_cast<std::int32_t>(kChangeFromHost),
                              MidiCCHelperVstIndex(static_cast<std::uint32_t>(firstHelper),
                                                   static_cast<std::uint32_t>(midiChannel),
                                                   static_cast<std::uint32_t>(controller)),
                              ParamValue(-1.0f));
        }

        BaseParameter* param = FindExistingParameter(id);
        if (param == nullptr)
            return kResultFalse;
        if (StoredFloat(param->GetValue()) == static_cast<float>(value))
            return kResultOk;
        auto* vst = IsInternalId(id) ? nullptr : dynamic_cast<VstParam*>(getParameterObject(id));
        if (vst == nullptr)
            return kResultFalse;
        // The SDK value first, so the host reads its own value back even while the rest is posted.
        vst->setNormalized(value);
        SetParamValue(static_cast<std::int32_t>(kChangeFromHost), id, ParamValue(static_cast<float>(value)));
        return kResultOk;
    } catch (const std::exception& error) {
        KLOG_ASSERT(false, error.what());
    } catch (...) {
        KLOG_ASSERT(false, "Unknown exception");
    }
    return kResultFalse;
}

bool BaseController::IsHelperLoadedByProcessor(std::uint32_t helperId) const
{
    const ProcessDataManager* manager = mProcessing != nullptr ? mProcessing->GetProcessDataManager() : nullptr;
    const std::int32_t first = mParamDescProxy.GetFirstMIDICCHelperVstIndex();
    if (manager == nullptr || !mProcessing->IsOffline() || IsMidiLearnArmed() || first < 0
        || helperId < static_cast<std::uint32_t>(first))
        return false;
    const auto offset = static_cast<std::int32_t>(helperId - static_cast<std::uint32_t>(first));
    std::int32_t target = -1;
    float lo = 0.0f;
    float hi = 1.0f;
    bool relative = false;
    std::int32_t mode = 0;
    GetAssignmentInfo(offset % static_cast<std::int32_t>(kMidiCCHelperControllers),
                      offset / static_cast<std::int32_t>(kMidiCCHelperControllers), target, lo, hi, relative, mode, true);
    return manager->IsPresetLoadButton(target);
}

std::int32_t BaseController::MidiChannelFilter()
{
    const std::uint32_t channelId = mReservedInternalParamIds[0][kReservedInternalMidiChannel];
    if (BaseParameter* channel = channelId != kNoParamId ? FindExistingParameter(channelId) : nullptr) {
        const auto items = static_cast<std::int32_t>(channel->GetItemCount());
        if (items > 0) {
            const float scaled = std::floor(static_cast<float>(items) * StoredFloat(channel->GetValue()));
            return std::clamp(static_cast<std::int32_t>(std::clamp(scaled, -1.0f, 1.0e6f)), 0, items - 1);
        }
    }
    return 0;
}

void BaseController::HandleMidiHelperFromProcess(std::uint32_t helperId, float value, bool drivenOnAudio)
{
    if (!IsControllerInitialised() || IsTerminating())
        return;
    if (!drivenOnAudio) {
        HandleMidiHelperChange(helperId, value, MidiChannelFilter());
        return;
    }
    // The audio thread already drove the assigned parameter: only learning is left.
    const std::int32_t first = mParamDescProxy.GetFirstMIDICCHelperVstIndex();
    if (first < 0 || helperId < static_cast<std::uint32_t>(first))
        return;
    const auto offset = static_cast<std::int32_t>(helperId - static_cast<std::uint32_t>(first));
    LearnController(offset % static_cast<std::int32_t>(kMidiCCHelperControllers),
                    offset / static_cast<std::int32_t>(kMidiCCHelperControllers));
}

bool BaseController::IsProgramChangeParam(std::uint32_t paramId) const
{
    const std::uint32_t first = mReservedVstParamIds[0][kReservedVstProgramChange];
    if (first == kNoParamId || IsInternalId(paramId))
        return false;
    return (mParamDescProxy.GetDescriptor(paramId).mHostFlags & kHostIsProgramChange) != 0;
}

bool BaseController::HandleProgramChange(std::uint32_t paramId, float value, std::int32_t channelFilter)
{
    if (!IsProgramChangeParam(paramId))
        return false;
    const std::uint32_t first = mReservedVstParamIds[0][kReservedVstProgramChange];
    const auto channel = static_cast<std::int32_t>(paramId - first);
    KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "Program Change message catch to select a preset chan ", channel, " val ", value);
    if (channelFilter != 0 && channelFilter != channel + 1)
        return false;
    const auto program = static_cast<std::int32_t>(std::lround(value * 127.0f));
    if (mPresetManager)
        mPresetManager->CountUsage("Preset", "CC Program Change");
    SelectProgram(program);
    return true;
}

void BaseController::HandleProgramChangeFromProcess(std::int32_t program, std::int32_t channel)
{
    if (!IsControllerInitialised() || IsTerminating())
        return;
    const std::int32_t channelFilter = MidiChannelFilter();
    if (channelFilter != 0 && channelFilter != channel + 1)
        return;
    KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "Program Change event to select a preset chan ", channel, " val ", program);
    if (mPresetManager)
        mPresetManager->CountUsage("Preset", "Program Change");
    SelectProgram(program);
}

void BaseController::SelectProgram(std::int32_t program)
{
    // A host sends program changes from its audio or MIDI thread: the load runs on the message
    // thread, in arrival order, and the host learns of the new values on its next call.
    if (!IsOnMessageThread()) {
        if (mMessageListener)
            mMessageListener->Post(eProgramChange, program, 0, ParamValue());
        return;
    }
    PluginBrowserController* browser = mPresetManager ? mPresetManager->GetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // A program number counts rows of the whole list: while the folders' pass still indexes the
    // presets the list is partial (or ordered otherwise), so the pass (tens of ms) ends first.
    if (browser->IsBackgroundPassRunning())
        browser->WaitForBackgroundPass();
    if (PlaylistController* playlist = browser->FindPlaylistController(); playlist != nullptr && playlist->GetEntryCount() > 0)
        playlist->SelectItemByProgramChange(program);
    else
        browser->SelectProgram(program);
}

// ---- The central setter -----------------------------------------------------------------------

bool BaseController::SetParamValue(std::int32_t origin, std::uint32_t paramId, const ParamValue& value)
{
    ParamValue copy(value);
    return SetParamValueInOut(origin, paramId, copy);
}

bool BaseController::SetParamValueInOut(std::int32_t origin, std::uint32_t paramId, ParamValue& value)
{
    if (!IsOnMessageThread()) {
        if (mMessageListener)
            mMessageListener->Post(eSetParamValue, origin, static_cast<std::int32_t>(paramId), value);
        else
            KLOG_WHEN_ENABLED("parameters", LOG_WARNING, "SetParamValue(", paramId, ") dropped: no message queue");
        return true;
    }

    BaseParameter* param = FindBaseParameter(paramId);
    if (param == nullptr)
        return false;
    // What a host change moves in turn (a macro's targets) reaches the host through the restart
    // that change brings, not as gestures of its own.
    struct HostChangeScope
    {
        std::int32_t& depth;
        const bool counted;
        HostChangeScope(std::int32_t& d, bool fromHost) : depth(d), counted(fromHost) { depth += counted ? 1 : 0; }
        ~HostChangeScope() { depth -= counted ? 1 : 0; }
    } hostChange(mHostChangeDepth, static_cast<std::uint32_t>(origin) == kChangeFromHost);
    const ParamDescriptor& d = mParamDescProxy.GetDescriptor(paramId);
    // Checked before anything is recorded, so a refused value never enters the undo history.
    if (value.HoldsData() != d.mDefaultValue.HoldsData()) {
        KLOG_WHEN_ENABLED("parameters", LOG_ERROR, "SetParamValue(", d.mName, ") refused: a ",
                          value.HoldsData() ? "data" : "float", " value for a ",
                          d.mDefaultValue.HoldsData() ? "data" : "float", " parameter");
        return false;
    }
    if (value.HoldsData() && value.GetByteCount() > d.mDefaultValue.GetByteCount() && !d.HasStorageFlag(kVariableSize)) {
        KLOG_WHEN_ENABLED("parameters", LOG_ERROR, "SetParamValue(", d.mName, ") refused: ", value.GetByteCount(),
                          " bytes for a parameter of ", d.mDefaultValue.GetByteCount());
        return false;
    }
    if (!value.HoldsData() && !IsInternalId(paramId)) {
        // What the host parameter would refuse or clamp, settled before the history sees it.
        if (std::isnan(value.GetFloat())) {
            KLOG_WHEN_ENABLED("parameters", LOG_ERROR, "SetParamValue(", d.mName, ") refused: not a number");
            return false;
        }
        if (static_cast<std::uint32_t>(origin) > kChangeStoreSilently)
            value.SetFloat(std::clamp(value.GetFloat(), 0.0f, 1.0f));
    }
    RecordUndoableParamChange(origin, paramId, value, false);

    if (!d.mEngineListener && d.mName != "CPU" && d.mName != "TOOLTIP_TEXT" && d.mName != "TOOLTIP_UPDATE")
        KLOG_WHEN_ENABLED("parameters", LOG_INFO, "Controller::SetParamValue(", d.mName, ") ", ValueText(value),
                          " ControllerId:", origin);

    std::int32_t slot = 0;
    const bool slotKnown = mParamDescProxy.GetSlotIdFromParamId(paramId, slot);
    const OriginRules rules = RulesForOrigin(origin);

    if (mPresetManager && rules.mayMarkModified
        && (d.HasStorageFlag(kSavedInState) || d.HasStorageFlag(kSavedInPreset) || d.HasStorageFlag(kSavedInPrefFile))
        && !d.HasStorageFlag(kNotSetModified) && !mPresetManager->IsPresetLoading() && !mDontMarkModified
        && std::none_of(mSlots.begin(), mSlots.end(), [](const SlotData& s) { return s.mBuildingView; })
        && ValuesDiffer(param->GetValue(), value))
        mPresetManager->CurrentPresetChanged(slotKnown ? slot : 0, -1);

    if (!rules.stored) {
        param->NotifyListenersWithValue(value, origin);
    } else {
        param->SetValue(value, origin, rules.notified ? BaseParameter::kNotifyAlways : BaseParameter::kNotifyNever);
        value = param->GetValue();
    }

    // Slot 0's performance controllers reach the matching parameters of the parts in slots 1 and 2.
    if (slotKnown && slot == 0 && !(mParamMappingMgr && mParamMappingMgr->IsAnySuspended())) {
        std::vector<std::uint32_t> targets;
        GetTransferTargets(paramId, targets);
        for (const std::uint32_t target : targets)
            SetParamValue(origin, target, value);
    }

    // A new MIDI input channel from the editor: silence what the old channel left sounding.
    const std::uint32_t midiChannelId = mReservedInternalParamIds[0][kReservedInternalMidiChannel];
    if (static_cast<std::uint32_t>(origin) >= kFirstListenerOrigin && midiChannelId != kNoParamId && paramId == midiChannelId)
        ReleaseSoundingNotes();

    if (!rules.stored)
        return false;

    // A macro, a mapping's helper or a mapped source: the macro model recomputes what it drives.
    if (rules.routedToMacros && mParamMappingMgr && IsControllerInitialised() && !IsTerminating()
        && mParamMappingMgr->RouteParamChange(origin, paramId, value) && d.mMappable
        && mParamMappingMgr->DrivesHostParameter(paramId))
        // The targets changed here only (the processor computes its own): the host reads the
        // values it shows again.
        NotifyHostRestart(Vst::kParamValuesChanged);

    const bool forced = (d.mStorageFlags & kForcesForwarding) != 0;
    const bool running = IsControllerInitialised() && !IsTerminating();
    if (!forced && !(rules.forwarded && running)) {
        // A learned controller and the macro manager move host parameters behind the host's
        // back: the host hears of it afterwards, as a gesture (the engine has the value already).
        // Not a macro's target: the processor computes it from its sources in the block they
        // move in, where an edit of its own would override them (the host reads it again).
        const auto kind = static_cast<std::uint32_t>(origin);
        if (running && mHostChangeDepth == 0 && slotKnown && slot == 0 && !IsInternalId(paramId) && !value.HoldsData()
            && !mApplyingState && !(mPresetManager && mPresetManager->IsPresetLoading())
            && (d.mHostFlags & (kHostCanAutomate | kHostIsReadOnly)) == kHostCanAutomate
            && (kind == kChangeFromMidiController || IsLearnedEngineReport(origin, paramId)
                || (kind == kChangeNoMacroNoMark && !(mParamMappingMgr && mParamMappingMgr->IsMappedParam(paramId)))))
            ForwardAsHostGesture(paramId);
        return true;
    }
    if (IsControllerInitialised() && d.HasStorageFlag(kSavedInPrefFile) && slotKnown)
        StoreSlotPreferences(slot, paramId);
    if (IsInternalId(paramId) || !slotKnown || slot != 0) {
        // An editor's move of a part's macro source reaches the part's engine as the values the
        // macro engine computes for its targets; the source's own value would come on top.
        const bool macroDriven = static_cast<std::uint32_t>(origin) >= kFirstListenerOrigin && slotKnown
                                 && (slot == 1 || slot == 2) && d.mMappable && IsMacroSourceWithTargets(paramId);
        if (!macroDriven)
            PushParamDataToEngine(paramId, value);
        return true;
    }
    const float normalized = value.GetFloat();
    KLOG_WHEN_ENABLED("parameters", LOG_INFO, "Controller::performEdit(", d.mName, ") ", normalized);
    if (mProcessing)
        mProcessing->PrepareForHostValue(d, normalized);
    mPerformedParamId = paramId;
    const tresult answer = performEdit(paramId, normalized);
    mPerformedParamId = -1;
    if (answer != kResultOk && !mDontMarkModified)
        KLOG_WHEN_ENABLED("message", LOG_WARNING, "could not send vst param perform edit : id ", paramId, " name ",
                          d.mName, " value ", normalized);
    return true;
}

bool BaseController::IsMacroSourceWithTargets(std::uint32_t paramId) const
{
    return mParamMappingMgr && mParamMappingMgr->SourceHasTargets(static_cast<std::int32_t>(paramId));
}

bool BaseController::IsLearnedEngineReport(std::int32_t origin, std::uint32_t paramId)
{
    // A controller assigned to a parameter drives the engine on the audio thread; the value comes
    // back here as the engine's report.
    std::int32_t controller = -1;
    std::int32_t channel = -1;
    return static_cast<std::uint32_t>(origin) == kChangeFromEngine && mParamDescProxy.GetFirstMIDICCHelperVstIndex() >= 0
           && GetControllerForParam(static_cast<std::int32_t>(paramId), controller, channel, false);
}

void BaseController::ReleaseSoundingNotes()
{
    const std::int32_t allSoundsOff = ResolveParamName("VST3_CtrlAllSoundsOff");
    if (allSoundsOff >= 0) {
        SetParamValue(static_cast<std::int32_t>(kChangeFromController), static_cast<std::uint32_t>(allSoundsOff), 1.0f);
        SetParamValue(static_cast<std::int32_t>(kChangeFromController), static_cast<std::uint32_t>(allSoundsOff), 0.0f);
    }
    const std::uint32_t firstNote = mMandatoryParamIds[0][0];
    if (firstNote == kNoParamId)
        return;
    const auto origin = static_cast<std::int32_t>(kChangeFromController);
    for (std::uint32_t note = 0; note < kKeyboardNoteCount; ++note) {
        const std::uint32_t id = firstNote + note;
        BaseParameter* key = FindExistingParameter(id);
        if (key == nullptr)
            continue;
        const ParamValue& held = key->GetValue();
        if (!held.HoldsData() && held.GetFloat() == 0.0f)
            continue;
        BeginEdit(origin, id);
        SetParamValue(origin, id, 0.0f);
        EndEdit(origin, id);
    }
}

void BaseController::PushParamDataToEngine(std::uint32_t paramId, const ParamValue& value)
{
    PlugInsManager* engines = mProcessing ? mProcessing->GetPlugInsManager() : nullptr;
    ProcessDataManager* queues = mProcessing ? mProcessing->GetProcessDataManager() : nullptr;
    if (engines == nullptr || queues == nullptr) {
        KLOG_WHEN_ENABLED("parameters", LOG_ERROR, "Processor: could not process internal paramdata (id:", paramId,
                          ") PluginManager or ProcessDataMgr not initialized");
        return;
    }
    if (!queues->PushParamDataFromProcessorNotify(static_cast<std::int32_t>(paramId), value.GetDataBytes(),
                                                  value.GetByteCount(), *engines))
        KLOG_WHEN_ENABLED("parameters", LOG_ERROR, "Processor: could not process internal paramdata (id:", paramId, ")");
}

// ---- Edit gestures ----------------------------------------------------------------------------

void BaseController::BeginEdit(std::int32_t origin, std::uint32_t paramId)
{
    beginEdit(paramId);
    if (IsParamChangeUndoable(origin, paramId))
        mUndoSystem->BeginGesture(paramId);
}

void BaseController::EndEdit(std::int32_t origin, std::uint32_t paramId)
{
    endEdit(paramId);
    // Also when the check changed its answer since the gesture began: no gesture stays open.
    if (IsParamChangeUndoable(origin, paramId) || mUndoSystem->IsInGesture(paramId))
        mUndoSystem->EndGesture(paramId);
}

// ---- Metadata ---------------------------------------------------------------------------------

void BaseController::SetParamTitle(std::uint32_t paramId, const std::string& title)
{
    if (title.empty()) {
        // Nothing names the parameter any more (a control no longer mapped): its own title again.
        const auto own = mOwnParamTitles.find(paramId);
        if (own != mOwnParamTitles.end())
            RenameParam(paramId, own->second);
        return;
    }
    if (const BaseParameter* param = FindBaseParameter(paramId); param != nullptr)
        mOwnParamTitles.emplace(paramId, param->GetName());
    RenameParam(paramId, title);
}

std::int32_t BaseController::RenameParam(std::uint32_t paramId, const std::string& title)
{
    BaseParameter* param = FindBaseParameter(paramId);
    if (param == nullptr || param->GetName() == title)
        return 0;
    param->SetName(title);
    if (componentHandler != nullptr && IsControllerInitialised() && !IsInternalId(paramId))
        return NotifyHostRestart(Vst::kParamTitlesChanged);
    return 1;
}

void BaseController::SetParamDefault(std::uint32_t paramId, float normalizedDefault)
{
    BaseParameter* param = FindBaseParameter(paramId);
    if (param == nullptr)
        return;
    param->SetDefaultValue(normalizedDefault);
    if (auto* host = dynamic_cast<HostParam*>(param); host != nullptr && !std::isnan(normalizedDefault))
        host->SetHostDefault(std::clamp(static_cast<double>(normalizedDefault), 0.0, 1.0));
}

void BaseController::SetParamValueMapping(std::uint32_t paramId, const MappingTools::MappedRange& range)
{
    BaseParameter* param = FindBaseParameter(paramId);
    if (param == nullptr)
        return;
    if (auto* host = dynamic_cast<HostParam*>(param))
        host->SetValueMapping(range);
    if (ParamDescriptor* d = FindWritableDescriptor(paramId))
        d->mValueMapping = range;
}

void BaseController::SetParamUnit(std::uint32_t paramId, const std::string& unit)
{
    BaseParameter* param = FindBaseParameter(paramId);
    if (param == nullptr)
        return;
    if (auto* host = dynamic_cast<HostParam*>(param))
        host->SetUnitText(unit);
    else
        param->SetUnit(unit);
    if (ParamDescriptor* d = FindWritableDescriptor(paramId))
        d->mUnit = unit;
}

ParamDescriptor* BaseController::FindWritableDescriptor(std::uint32_t paramId)
{
    std::int32_t slot = 0;
    if (!mParamDescProxy.GetSlotIdFromParamId(paramId, slot) || !SlotHasDescriptorSet(mParamDescProxy, slot))
        return nullptr;
    const std::uint32_t index =
        ((paramId & ~kInternalParamBit) - static_cast<std::uint32_t>(slot) * kParamIdsPerSlot) | (paramId & kInternalParamBit);
    if (mParamDescProxy.IsIndexOutOfRange(slot, index, !IsInternalId(paramId)))
        return nullptr;
    return &mParamDescProxy.GetInstrumentParamDesc(slot).GetDescriptor(index);
}

// ---- Listeners --------------------------------------------------------------------------------

std::int32_t BaseController::RegisterParamListener(std::uint32_t paramId, IParamListener* listener)
{
    return AddParamListener(paramId, listener);
}

void BaseController::UnregisterParamListener(std::uint32_t paramId, IParamListener* listener)
{
    RemoveParamListener(paramId, listener);
}

std::int32_t BaseController::AddParamListener(std::uint32_t paramId, IParamListener* listener)
{
    if (BaseParameter* param = FindBaseParameter(paramId))
        param->AddListener(listener);
    const std::uint32_t origin = mNextListenerOrigin;
    mNextListenerOrigin = NextListenerOrigin(origin);
    return static_cast<std::int32_t>(origin);
}

void BaseController::RemoveParamListener(std::uint32_t paramId, IParamListener* listener)
{
    BaseParameter* param = FindExistingParameter(paramId);
    KLOG_ASSERT(param != nullptr, "RemoveParamListener: no parameter ", paramId);
    if (param != nullptr)
        param->RemoveListener(listener);
}

void BaseController::MoveParamListener(IParamListener* listener, std::uint32_t oldParamId, std::uint32_t newParamId)
{
    BaseParameter* from = FindExistingParameter(oldParamId);
    KLOG_ASSERT(from != nullptr, "MoveParamListener: no parameter ", oldParamId);
    if (from != nullptr) {
        const bool removed = from->RemoveListener(listener);
        KLOG_ASSERT(removed, "MoveParamListener: listener not registered on ", oldParamId);
    }
    BaseParameter* to = FindExistingParameter(newParamId);
    KLOG_ASSERT(to != nullptr, "MoveParamListener: no parameter ", newParamId);
    if (to != nullptr)
        to->AddListener(listener);
}

// ---- Reserved tables --------------------------------------------------------------------------

namespace {

template <std::size_t N>
std::uint32_t TableId(const std::array<std::array<std::uint32_t, N>, kSlotCount>& tables, std::int32_t slot,
                      std::int32_t index)
{
    if (slot < 0 || slot >= kSlotCount || index < 0 || static_cast<std::size_t>(index) >= N)
        return kNoParamId;
    return tables[static_cast<std::size_t>(slot)][static_cast<std::size_t>(index)];
}

template <std::size_t N>
const char* TableName(const std::array<std::string_view, N>& names, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[static_cast<std::size_t>(index)].data() : "";
}

std::string EntryName(const char* name, std::int32_t index)
{
    return *name != '\0' ? std::string(name) : "index " + std::to_string(index);
}

} // namespace

const char* BaseController::GetMandatoryParamName(std::int32_t index)
{
    return TableName(MandatoryParamNames(), index);
}

const char* BaseController::GetReservedVstParamName(std::int32_t index)
{
    return TableName(ReservedVstParamNames(), index);
}

const char* BaseController::GetReservedInternalParamName(std::int32_t index)
{
    return TableName(ReservedInternalParamNames(), index);
}

std::uint32_t BaseController::GetMandatoryParamId(std::int32_t slot, std::int32_t which)
{
    return TableId(mMandatoryParamIds, slot, which);
}

std::uint32_t BaseController::GetReservedVstParamId(std::int32_t slot, std::int32_t index) const
{
    return TableId(mReservedVstParamIds, slot, index);
}

std::uint32_t BaseController::GetReservedInternalParamId(std::int32_t slot, std::int32_t index) const
{
    return TableId(mReservedInternalParamIds, slot, index);
}

bool BaseController::HasReservedVstParam(std::int32_t index, std::int32_t slot) const
{
    return TableId(mReservedVstParamIds, slot, index) != kNoParamId;
}

bool BaseController::HasReservedInternalParam(std::int32_t index, std::int32_t slot) const
{
    return TableId(mReservedInternalParamIds, slot, index) != kNoParamId;
}

ParamInterface* BaseController::GetMandatoryParam(std::int32_t index, std::int32_t slot)
{
    const std::uint32_t id = TableId(mMandatoryParamIds, slot, index);
    return id != kNoParamId ? FindBaseParameter(id) : nullptr;
}

ParamInterface* BaseController::GetReservedVstParam(std::int32_t index, std::int32_t slot)
{
    const std::uint32_t id = TableId(mReservedVstParamIds, slot, index);
    BaseParameter* param = id != kNoParamId ? FindBaseParameter(id) : nullptr;
    if (param == nullptr)
        throw std::out_of_range("ParamInterface for reserved vst " + EntryName(GetReservedVstParamName(index), index)
                                + " not found");
    return param;
}

ParamInterface* BaseController::GetReservedInternalParam(std::int32_t index, std::int32_t slot)
{
    const std::uint32_t id = TableId(mReservedInternalParamIds, slot, index);
    BaseParameter* param = id != kNoParamId ? FindBaseParameter(id) : nullptr;
    if (param == nullptr)
        throw std::out_of_range("ParamInterface for reserved internal "
                                + EntryName(GetReservedInternalParamName(index), index) + " not found");
    return param;
}

// ---- Reads for actions and the engine host (also the audio thread: no logging on a miss) --------

float BaseController::GetParamFloat(std::uint32_t paramId)
{
    bool changed = false;
    return GetParamFloat(paramId, changed);
}

float BaseController::GetParamFloat(std::uint32_t paramId, bool& changed)
{
    BaseParameter* param = FindExistingParameter(paramId);
    if (param == nullptr) {
        changed = false;
        return -1.0f;
    }
    changed = param->IsChanged();
    return param->GetValue().GetFloat();
}

void BaseController::GetParamValueBytes(std::uint32_t paramId, std::uint64_t& byteCount, const std::uint8_t*& bytes)
{
    BaseParameter* param = FindExistingParameter(paramId);
    if (param == nullptr) {
        byteCount = 0;
        bytes = nullptr;
        return;
    }
    const ParamValue& value = param->GetValue();
    byteCount = value.GetByteCount();
    bytes = value.GetDataBytes();
}

std::vector<std::uint8_t> BaseController::CopyParamValueBytes(std::uint32_t paramId)
{
    std::vector<std::uint8_t> copy;
    const auto take = [&] {
        std::uint64_t count = 0;
        const std::uint8_t* bytes = nullptr;
        GetParamValueBytes(paramId, count, bytes);
        if (bytes != nullptr)
            copy.assign(bytes, bytes + count);
    };
    // Without JUCE's message layer no timer or message writes a value behind the caller's back.
    if (IsOnMessageThread() || !JuceMessageThread::CallOnMessageThread(take))
        take();
    return copy;
}

void BaseController::GetParamData(std::uint32_t paramId, std::uint32_t& size, const void*& data, bool& changed)
{
    BaseParameter* param = FindExistingParameter(paramId);
    if (param == nullptr) {
        size = 0;
        data = nullptr;
        changed = false;
        return;
    }
    const ParamValue& value = param->GetValue();
    size = static_cast<std::uint32_t>(value.GetByteCount());
    data = value.GetDataBytes();
    changed = param->IsChanged();
}

} // namespace Kestova::WrapperLib
