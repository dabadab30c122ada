#include "zeph/src/controller/ZephController.h"

#include "basictools/log/Log.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <new>

namespace Kestova::Zeph {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int32 kMaxHostBlock = 1 << 20;

void SilenceBus(AudioBusBuffers& bus, int32 numSamples, int32 sampleSize)
{
    if (bus.numChannels <= 0)
        return;
    for (int32 channel = 0; channel < bus.numChannels; ++channel)
    {
        if (sampleSize == kSample64)
        {
            if (bus.channelBuffers64 != nullptr && bus.channelBuffers64[channel] != nullptr)
                std::memset(bus.channelBuffers64[channel], 0, sizeof(Sample64) * static_cast<size_t>(numSamples));
        }
        else if (bus.channelBuffers32 != nullptr && bus.channelBuffers32[channel] != nullptr)
        {
            std::memset(bus.channelBuffers32[channel], 0, sizeof(Sample32) * static_cast<size_t>(numSamples));
        }
    }
    bus.silenceFlags = bus.numChannels >= 64 ? ~uint64(0) : ((uint64(1) << bus.numChannels) - 1);
}

} // namespace

ZephController::ZephController() = default;

ZephController::~ZephController()
{
    // A host that skipped terminate still must not leave JUCE running for nobody.
    ReleaseHostServices();
}

FUnknown* ZephController::CreateInstance(void*)
{
    ZephController* controller = nullptr;
    try
    {
        controller = new ZephController();
    }
    catch (...)
    {
        LogError("internal", "could not create instance of controller\n");
        return nullptr;
    }
    return static_cast<IEditController*>(controller);
}

tresult PLUGIN_API ZephController::initialize(FUnknown* context)
{
    const tresult base = SingleComponentEffect::initialize(context);
    if (base != kResultOk)
        return base;
    try
    {
        addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
        addEventInput(STR16("Midi In"), 0);
        mJuceUser = std::make_unique<WrapperLib::JuceMessageThread::User>();
        // A host that hands its run loop with the context lets it drive JUCE from the start.
        Linux::IRunLoop* loop = nullptr;
        if (context != nullptr && context->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) == kResultOk && loop != nullptr)
        {
            mHostRunLoop = owned(loop);
            WrapperLib::JuceMessageThread::AttachHostRunLoop(loop);
        }
    }
    catch (const std::exception& error)
    {
        LogError("init", std::string("initialize failed: ") + error.what() + "\n");
        terminate();
        return kResultFalse;
    }
    catch (...)
    {
        LogError("init", "initialize failed: unknown exception\n");
        terminate();
        return kResultFalse;
    }
    return kResultOk;
}

void ZephController::ReleaseHostServices()
{
    if (mHostRunLoop)
    {
        WrapperLib::JuceMessageThread::DetachHostRunLoop(mHostRunLoop.get());
        mHostRunLoop = nullptr;
    }
    mJuceUser.reset();
}

tresult PLUGIN_API ZephController::terminate()
{
    mProcessing.store(false);
    mActive.store(false);
    ReleaseHostServices();
    return SingleComponentEffect::terminate();
}

tresult PLUGIN_API ZephController::setActive(TBool state)
{
    mActive.store(state != 0);
    if (state == 0)
        mProcessing.store(false);
    return kResultOk;
}

// The plug-in keeps no state of its own yet: an empty stream, read and written whole.
tresult PLUGIN_API ZephController::setState(IBStream* state)
{
    return state != nullptr ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API ZephController::getState(IBStream* state)
{
    return state != nullptr ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API ZephController::setupProcessing(ProcessSetup& setup)
{
    if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0 || setup.maxSamplesPerBlock <= 0 ||
        setup.maxSamplesPerBlock > kMaxHostBlock)
        return kResultFalse;
    return SingleComponentEffect::setupProcessing(setup);
}

tresult PLUGIN_API ZephController::setProcessing(TBool state)
{
    mProcessing.store(state != 0);
    return kResultOk;
}

tresult PLUGIN_API ZephController::process(ProcessData& data)
{
    // Silence on every output the host gave; a parameter flush (0 frames) touches no buffer.
    if (data.numSamples <= 0 || data.outputs == nullptr || data.numOutputs <= 0)
        return kResultOk;
    for (int32 bus = 0; bus < data.numOutputs; ++bus)
        SilenceBus(data.outputs[bus], data.numSamples, data.symbolicSampleSize);
    return kResultOk;
}

tresult PLUGIN_API ZephController::getMidiControllerAssignment(int32, int16, CtrlNumber, ParamID& id)
{
    id = kNoParamId;
    return kResultFalse;
}

} // namespace Kestova::Zeph
