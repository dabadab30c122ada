/*
 * Passes the view's resize requests to the host's container and adapts its descriptor handlers and
 * timers to clients of the host's loop. A registration creates a small client that holds a
 * reference on the handler; the frame owns the client while the loop gets only a raw pointer, so a
 * client leaves the loop before it is destroyed. Detach cuts both links although the view may
 * still hold the frame: later resize requests succeed without effect, and registrations are
 * refused.
 */
#include "hostbridge/src/vst3/CPlugFrame.h"

#include "basictools/log/Log.h"

#include <algorithm>

namespace Kestova::HostBridge {

using namespace Steinberg;

// One registered handler of the view, with the fd the host watches for it.
class CPlugFrame::FdClient final : public AAX_IFdClient
{
public:
    // This reference, given back in the destructor, keeps the handler alive for as long as the
    // loop can call it through the client.
    FdClient(Linux::IEventHandler* handler, int fd) : handler(handler), fd(fd) { handler->addRef(); }
    ~FdClient() override { handler->release(); }
    void OnFdReadable(int readable) override { handler->onFDIsSet(readable); }
    Linux::IEventHandler* handler;
    int fd;
};

class CPlugFrame::TimerClient final : public AAX_ITimerClient
{
public:
    explicit TimerClient(Linux::ITimerHandler* handler) : handler(handler) { handler->addRef(); }
    ~TimerClient() override { handler->release(); }
    void OnHostTimer() override { handler->onTimer(); }
    Linux::ITimerHandler* handler;
};

CPlugFrame::CPlugFrame(AAX_IViewContainer* container, AAX_IRunLoop* loop) : mContainer(container), mLoop(loop) {}

// Reached through release() only, since the destructor is private. After an earlier Detach the
// lists are empty and the call changes nothing.
CPlugFrame::~CPlugFrame()
{
    Detach();
}

void CPlugFrame::Detach()
{
    mContainer = nullptr;
    if (mLoop != nullptr) {
        // The loop must forget the raw pointers before the lists are cleared below, or it would
        // call destroyed clients.
        for (const auto& client : mFdClients)
            mLoop->RemoveFdClient(client.get());
        for (const auto& client : mTimerClients)
            mLoop->RemoveTimer(client.get());
    }
    mFdClients.clear();
    mTimerClients.clear();
    mLoop = nullptr;
}

tresult PLUGIN_API CPlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)) {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    // Only a frame whose host has a loop can run the view's handlers.
    if (mLoop != nullptr && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        addRef();
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API CPlugFrame::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API CPlugFrame::release()
{
    // The count is kept in a local because the member no longer exists after the delete.
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API CPlugFrame::resizeView(IPlugView*, ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;
    // Only the extent counts, not the origin: left 10 and right 410 give a width of 400.
    const int32 width = newSize->right - newSize->left;
    const int32 height = newSize->bottom - newSize->top;
    CLog::LogMessage("gui", LOG_INFO, "Plugin ask to resize width=", width, " height=", height);
    if (width <= 0 || height <= 0) {
        CLog::LogMessage("gui", LOG_ERROR, "The plug-in's view asked for an empty size: the container keeps its own");
        return kInvalidArgument;
    }
    if (mContainer != nullptr) {
        AAX_Point size;
        size.vert = static_cast<float>(height);
        size.horz = static_cast<float>(width);
        mContainer->SetViewSize(size);
    }
    return kResultOk;
}

tresult PLUGIN_API CPlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0 || mLoop == nullptr)
        return kInvalidArgument;
    auto client = std::make_unique<FdClient>(handler, fd);
    // The client is stored only once the loop has accepted it; on refusal the unique_ptr destroys
    // it, which also returns the handler's reference.
    if (mLoop->AddFdClient(client.get(), fd) != AAX_SUCCESS)
        return kResultFalse;
    mFdClients.push_back(std::move(client));
    return kResultOk;
}

tresult PLUGIN_API CPlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    bool found = false;
    // One handler may be registered for several descriptors, so the search does not stop at the
    // first match. erase returns the next element, hence no step forward in that branch.
    for (auto it = mFdClients.begin(); it != mFdClients.end();) {
        if ((*it)->handler == handler) {
            if (mLoop != nullptr)
                mLoop->RemoveFdClient(it->get());
            it = mFdClients.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API CPlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0 || mLoop == nullptr)
        return kInvalidArgument;
    auto client = std::make_unique<TimerClient>(handler);
    // The interval is capped before it is narrowed to 32 bits: 4294967296 ms would otherwise wrap
    // to 0.
    if (mLoop->AddTimer(client.get(), static_cast<std::uint32_t>(std::min<Linux::TimerInterval>(milliseconds, 0xFFFFFFFFu)))
        != AAX_SUCCESS)
        return kResultFalse;
    mTimerClients.push_back(std::move(client));
    return kResultOk;
}

tresult PLUGIN_API CPlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    bool found = false;
    // Removes all timers of this handler, whatever their intervals.
    for (auto it = mTimerClients.begin(); it != mTimerClients.end();) {
        if ((*it)->handler == handler) {
            if (mLoop != nullptr)
                mLoop->RemoveTimer(it->get());
            it = mTimerClients.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? kResultOk : kInvalidArgument;
}

} // namespace Kestova::HostBridge
