#pragma once

// The frame the bridge gives the plug-in's view: the view asks it for a new size, which becomes
// the host's view container size, and on Linux it is also the view's run loop: the view's file
// descriptor handlers and timers are served by the host's own loop (the GUI thread), so the
// plug-in's editor runs on the host's GUI thread. Without a host loop the frame offers none.
//
// Reference counted (starts at 1); GUI thread only.

#include "hostbridge/src/aax/AAX_Host.h"

#include <pluginterfaces/gui/iplugview.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Kestova::HostBridge {

class CPlugFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    CPlugFrame(AAX_IViewContainer* container, AAX_IRunLoop* loop);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // Linux::IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // The container goes before the frame may (the view can keep a reference): nothing more
    // reaches it, and the host loop forgets every handler and timer of the view.
    void Detach();

private:
    class FdClient;
    class TimerClient;
    ~CPlugFrame();

    AAX_IViewContainer* mContainer;
    AAX_IRunLoop* mLoop;
    std::atomic<Steinberg::uint32> mRefCount{1};
    std::vector<std::unique_ptr<FdClient>> mFdClients;
    std::vector<std::unique_ptr<TimerClient>> mTimerClients;
};

} // namespace Kestova::HostBridge
