#include "basictools/log/Log.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/ControllerProcessing.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <algorithm>

#include <string>
#include <utility>

// Calls to the host's component handler. Hosts expect them on a thread of their own (their UI
// thread, or whichever thread made the call that caused them); JUCE-based hosts assert on any
// other. The module's own shared thread (JUCE's message thread while the host offers no run
// loop) therefore never calls the host: it queues the call, and the next call the host makes
// into the controller delivers the queue in order, on the host's thread. The audio thread never
// delivers (it marks itself while inside process).

namespace Kestova::WrapperLib {

using namespace Steinberg;

namespace {

// Initial-exec: the plug-in's modules keep their few thread-locals in the static TLS block, so an
// access costs no lookup call and nothing is left behind in a thread's table when a host unloads
// the module.
[[gnu::tls_model("initial-exec")]] thread_local bool tInsideProcess = false;

} // namespace

BaseController::ProcessCallScope::ProcessCallScope()
{
    tInsideProcess = true;
}

BaseController::ProcessCallScope::~ProcessCallScope()
{
    tInsideProcess = false;
}

bool BaseController::MustQueueHostCalls()
{
    return JuceMessageThread::IsSharedThread();
}

tresult BaseController::beginEdit(Vst::ParamID id)
{
    if (!MustQueueHostCalls())
    {
        FlushHostCalls();
        return SingleComponentEffect::beginEdit(id);
    }
    QueueHostCall({QueuedHostCall::kBegin, id, 0.0, 0});
    return kResultOk;
}

tresult BaseController::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    if (!MustQueueHostCalls())
    {
        FlushHostCalls();
        return SingleComponentEffect::performEdit(id, value);
    }
    QueueHostCall({QueuedHostCall::kPerform, id, value, 0});
    return kResultOk;
}

tresult BaseController::endEdit(Vst::ParamID id)
{
    if (!MustQueueHostCalls())
    {
        FlushHostCalls();
        return SingleComponentEffect::endEdit(id);
    }
    QueueHostCall({QueuedHostCall::kEnd, id, 0.0, 0});
    return kResultOk;
}

tresult BaseController::NotifyHostRestart(int32 flags)
{
    if (flags == 0)
        return kResultOk;
    QueueHostCall({QueuedHostCall::kRestart, 0, 0.0, flags});
    if (!MustQueueHostCalls())
        FlushHostCalls();
    return kResultOk;
}

void BaseController::QueueHostCall(const QueuedHostCall& call)
{
    std::lock_guard lock(mHostCallLock);
    // Restarts in a row are one restart with every flag.
    if (call.kind == QueuedHostCall::kRestart && !mQueuedHostCalls.empty()
        && mQueuedHostCalls.back().kind == QueuedHostCall::kRestart)
    {
        mQueuedHostCalls.back().flags |= call.flags;
        return;
    }
    if (mQueuedHostCalls.size() >= kMaxQueuedHostCalls)
    {
        // A host that never calls back while the module edits: the oldest edits go, restarts stay.
        LogWarning("host", "too many calls queued for the host; the oldest edit is dropped\n");
        for (auto it = mQueuedHostCalls.begin(); it != mQueuedHostCalls.end(); ++it)
        {
            if (it->kind != QueuedHostCall::kRestart)
            {
                mQueuedHostCalls.erase(it);
                break;
            }
        }
    }
    mQueuedHostCalls.push_back(call);
    mHostCallsQueued.store(true, std::memory_order_release);
}

void BaseController::ForwardAsHostGesture(std::uint32_t paramId)
{
    const auto pending = mHostGestureIds.begin() + static_cast<std::ptrdiff_t>(mHostGestureCount);
    if (std::find(mHostGestureIds.begin(), pending, paramId) != pending)
        return;
    if (mHostGestureCount == kMaxHostGestures)
    {
        // More values than gestures make sense for: the host reads them all again.
        NotifyHostRestart(Vst::kParamValuesChanged);
        return;
    }
    mHostGestureIds[mHostGestureCount++] = paramId;
    if (mHostGestureDeliveryPosted)
        return;
    // Posted even on the message thread: the gesture must not reach the host inside the host's
    // own call (a setParamNormalized, a process) that moved the value.
    mHostGestureDeliveryPosted = PostForLater(eDeliverHostGestures);
    if (!mHostGestureDeliveryPosted)
        DeliverHostGestures();
}

void BaseController::DeliverHostGestures()
{
    mHostGestureDeliveryPosted = false;
    const std::size_t count = std::exchange(mHostGestureCount, 0);
    // A load moves many values and ends in one restart: its values are not sent one by one.
    if (!IsControllerInitialised() || IsTerminating() || mApplyingState
        || (mPresetManager && mPresetManager->IsPresetLoading()))
        return;
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::uint32_t id = mHostGestureIds[k];
        auto* param = dynamic_cast<VstParam*>(getParameterObject(id));
        if (param == nullptr || param->GetValue().HoldsData())
            continue;
        const float normalized = param->GetValue().GetFloat();
        if (mProcessing)
            mProcessing->PrepareForHostValue(mParamDescProxy.GetDescriptor(id), normalized);
        // A controller assigned to it drove the engine already: the host's echo is not played.
        std::int32_t controller = -1;
        std::int32_t channel = -1;
        ProcessDataManager* queues = mProcessing ? mProcessing->GetProcessDataManager() : nullptr;
        if (queues != nullptr && GetControllerForParam(static_cast<std::int32_t>(id), controller, channel, false))
            queues->GetHostEchoFilter().Expect(id, normalized);
        beginEdit(id);
        mPerformedParamId = id;
        performEdit(id, normalized);
        mPerformedParamId = -1;
        endEdit(id);
    }
}

void BaseController::SetParamValueAsGesture(std::int32_t origin, std::uint32_t paramId, float value)
{
    BeginEdit(origin, paramId);
    SetParamValue(origin, paramId, ParamValue(value));
    EndEdit(origin, paramId);
}

void BaseController::DiscardQueuedEdits()
{
    // The waiting gestures would carry values of the sound being replaced.
    mHostGestureCount = 0;
    std::lock_guard lock(mHostCallLock);
    std::erase_if(mQueuedHostCalls, [](const QueuedHostCall& call) { return call.kind == QueuedHostCall::kPerform; });
    mHostCallsQueued.store(!mQueuedHostCalls.empty(), std::memory_order_release);
}

void BaseController::FlushHostCalls()
{
    if (tInsideProcess || MustQueueHostCalls() || !mHostCallsQueued.load(std::memory_order_acquire))
        return;
    std::vector<QueuedHostCall> calls;
    {
        std::lock_guard lock(mHostCallLock);
        calls.swap(mQueuedHostCalls);
        mHostCallsQueued.store(false, std::memory_order_release);
    }
    // The handler may call back into the controller (a restart makes hosts read values): no
    // lock is held while it runs, and a nested flush finds the queue empty.
    for (const QueuedHostCall& call : calls)
    {
        switch (call.kind)
        {
        case QueuedHostCall::kBegin:
            SingleComponentEffect::beginEdit(call.id);
            break;
        case QueuedHostCall::kPerform:
            // The host's answer arrives only now: a refusal is logged here.
            mPerformedParamId = call.id;
            if (SingleComponentEffect::performEdit(call.id, call.value) != kResultOk)
                LogWarning("message", "could not send vst param perform edit : id " + std::to_string(call.id) + "\n");
            break;
        case QueuedHostCall::kEnd:
            mPerformedParamId = -1;
            SingleComponentEffect::endEdit(call.id);
            break;
        case QueuedHostCall::kRestart:
            if (componentHandler != nullptr)
                componentHandler->restartComponent(call.flags);
            break;
        }
    }
}

tresult PLUGIN_API BaseController::setComponentHandler(Vst::IComponentHandler* handler)
{
    const tresult result = SingleComponentEffect::setComponentHandler(handler);
    FlushHostCalls();
    return result;
}

} // namespace Kestova::WrapperLib
