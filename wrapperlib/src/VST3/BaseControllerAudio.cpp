#include "basictools/log/Log.h"
#include "wrapperlib/src/KestovaProcessor/IMidiAssignmentSource.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <cmath>
#include <exception>

// The controller's IAudioProcessor and IComponent calls, handed to its audio side, and what the
// engine host asks of the controller.

namespace Kestova::WrapperLib {

using namespace Steinberg;

namespace {

// Whatever a host sends, a rate the engine cannot run at or a block larger than this is refused.
constexpr int32 kMaxHostBlock = 1 << 20;

// MIDI learn's tables as the audio thread reads them.
class MidiAssignmentSourceAdapter final : public IMidiAssignmentSource
{
public:
    explicit MidiAssignmentSourceAdapter(JuceKestovaLib::IMidiAssignmentManager& tables) : mTables(tables) {}

    void GetAssignmentInfo(std::int32_t controller, std::int32_t channel, std::int32_t& target, float& min, float& max,
                           bool& increment, std::int32_t& mode, bool useDefault) const noexcept override
    {
        mTables.GetAssignmentInfo(controller, channel, target, min, max, increment, mode, useDefault);
    }
    bool ConvertMidiValue(std::int32_t bank, std::int32_t controller, std::int32_t channel, std::int32_t mode,
                          float incoming, float& current) noexcept override
    {
        return mTables.ConvertMidiValue(bank, controller, channel, mode, incoming, current);
    }

private:
    JuceKestovaLib::IMidiAssignmentManager& mTables;
};

} // namespace

tresult PLUGIN_API BaseController::setActive(TBool state)
{
    mActive.store(state != 0, std::memory_order_release);
    try
    {
        if (mProcessing)
            mProcessing->SetActive(state != 0);
    }
    catch (const std::exception& error)
    {
        LogError("process", std::string("setActive failed: ") + error.what() + "\n");
    }
    // A host activates what it plays (a scan does not): the hardware controllers are looked for
    // then, on the message thread once the activation returned. Opening the MIDI system takes
    // about a millisecond that preparing to play need not wait for.
    if (state != 0 && !PostForLater(eStartMidiDeviceSearch))
        StartMidiDeviceSearch();
    return kResultOk;
}

tresult PLUGIN_API BaseController::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                      Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr) || numIns < 0 || numOuts < 0)
        return kResultFalse;
    return mProcessing ? mProcessing->SetBusArrangements(inputs, numIns, outputs, numOuts) : kResultFalse;
}

tresult PLUGIN_API BaseController::setupProcessing(Vst::ProcessSetup& setup)
{
    // A rate or block size no engine can run with never reaches it.
    if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0 || setup.maxSamplesPerBlock <= 0 ||
        setup.maxSamplesPerBlock > kMaxHostBlock)
    {
        LogError("init", "setupProcessing refused: invalid sample rate or block size\n");
        return kResultFalse;
    }
    // An unsupported sample size is refused, yet the audio side still takes the new rate.
    tresult result = kResultFalse;
    if (canProcessSampleSize(setup.symbolicSampleSize) == kResultTrue)
        result = SingleComponentEffect::setupProcessing(setup);
    try
    {
        if (mProcessing)
            mProcessing->SetupProcessing(setup, result == kResultOk);
    }
    catch (const std::exception& error)
    {
        LogError("init", std::string("setupProcessing failed: ") + error.what() + "\n");
        return kResultFalse;
    }
    return result;
}

tresult PLUGIN_API BaseController::setProcessing(TBool)
{
    return kResultOk;
}

tresult PLUGIN_API BaseController::process(Vst::ProcessData& data)
{
    // The audio side lives as long as the controller; it renders silence without its engine.
    const ProcessCallScope audioThread;
    return mProcessing ? mProcessing->Process(data) : kResultFalse;
}

uint32 PLUGIN_API BaseController::getLatencySamples()
{
    return mProcessing ? mProcessing->GetLatencySamples() : 0;
}

void BaseController::ClearProcessCalled()
{
    if (mProcessing)
        mProcessing->ClearProcessCalled();
}

void BaseController::DeliverEngineParamUpdates()
{
    // Called from a JUCE timer: nothing may escape into JUCE's loop.
    try
    {
        if (mProcessing)
        {
            mProcessing->PrepareEngineMemory();
            mProcessing->PumpEngineOutputs();
        }
    }
    catch (const std::exception& error)
    {
        LogError("message", std::string("engine output delivery failed: ") + error.what() + "\n");
    }
    catch (...)
    {
        LogError("message", "engine output delivery failed\n");
    }
}

bool BaseController::IsDeferredDelivery() const
{
    // From activation on the audio thread may be inside an engine: values go through its queues.
    return mActive.load(std::memory_order_acquire) || (mProcessing && mProcessing->WasProcessCalled());
}

IParamMappingMgr* BaseController::GetParamMappingMgr()
{
    return mParamMappingMgr.get();
}

IMidiAssignmentSource* BaseController::GetMidiAssignmentSource()
{
    if (!mMidiAssignmentSource)
        mMidiAssignmentSource = std::make_unique<MidiAssignmentSourceAdapter>(*this);
    return mMidiAssignmentSource.get();
}

std::int32_t BaseController::GetSlotInstrumentKind(std::int32_t slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return 0;
    return mSlots[static_cast<std::size_t>(slot)].mInstrumentIndex;
}

bool BaseController::IsPresetLoading() const
{
    if (mPresetLoading.load(std::memory_order_acquire))
        return true;
    return mPresetManager && mPresetManager->IsPresetLoading();
}

bool BaseController::IsSlotGuiBeingBuilt(std::int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount && mSlots[static_cast<std::size_t>(slot)].mBuildingView;
}

bool BaseController::IsSlotGuiVisible(std::int32_t slot)
{
    return mProcessing && mProcessing->IsSlotGuiVisible(slot);
}

tresult PLUGIN_API BaseController::setKnobMode(Vst::KnobMode)
{
    return kResultOk;
}

tresult PLUGIN_API BaseController::openHelp(TBool)
{
    return kResultFalse;
}

tresult PLUGIN_API BaseController::openAboutBox(TBool)
{
    return kResultOk;
}

tresult PLUGIN_API BaseController::getUnitByBus(Vst::MediaType, Vst::BusDirection, int32, int32, Vst::UnitID& unitId)
{
    unitId = 1;
    return kResultOk;
}

std::string BaseController::GetParamName(std::int32_t paramId) const
{
    try
    {
        return mParamDescProxy.GetDescriptor(static_cast<std::uint32_t>(paramId)).mName;
    }
    catch (const std::exception&)
    {
        return {};
    }
}

tresult PLUGIN_API BaseController::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, Vst::IMidiMapping::iid, Vst::IMidiMapping)
    QUERY_INTERFACE(iid, obj, IMidiLearnControl::iid, IMidiLearnControl)
    QUERY_INTERFACE(iid, obj, ISoundStoreControl::iid, ISoundStoreControl)
    QUERY_INTERFACE(iid, obj, IEditorTextQuery::iid, IEditorTextQuery)
    QUERY_INTERFACE(iid, obj, IEditorFrameQuery::iid, IEditorFrameQuery)
    QUERY_INTERFACE(iid, obj, IStandaloneHost::iid, IStandaloneHost)
    return SingleComponentEffect::queryInterface(iid, obj);
}

} // namespace Kestova::WrapperLib
