#include "jucekestovalib/src/DeclarativeUI/HeldXEvents.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <string_view>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

bool IsXServerConnection(int fd)
{
    sockaddr_un peer{};
    socklen_t length = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || length <= sizeof(sa_family_t))
        return false;
    if (peer.sun_family == AF_INET || peer.sun_family == AF_INET6)
        return true;
    if (peer.sun_family != AF_UNIX)
        return false;
    // An abstract address begins with a zero byte; a path one with '/'. JUCE's own queue and the
    // web view's descriptors are unnamed socket pairs.
    const std::string_view path(peer.sun_path, length - offsetof(sockaddr_un, sun_path));
    return path.find(".X11-unix/") != std::string_view::npos;
}

void DispatchHeldXEvents()
{
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (IsXServerConnection(fd))
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
}

namespace {

// One per watched window; deletes itself with the window. A turn may run the window's own
// deletion (a held release chooses a menu's item), so the deletion waits for the turn to end.
class HeldXEventsTimer final : public juce::Timer, private juce::ComponentListener
{
public:
    // Short beside a menu's 50 ms poll of the buttons, long enough to cost nothing measurable.
    static constexpr int kTurnMs = 15;

    explicit HeldXEventsTimer(juce::Component& window)
    {
        window.addComponentListener(this);
        startTimer(kTurnMs);
    }

private:
    void timerCallback() override
    {
        mInTurn = true;
        DispatchHeldXEvents();
        mInTurn = false;
        if (mWindowGone)
            delete this;
    }

    void componentBeingDeleted(juce::Component& window) override
    {
        window.removeComponentListener(this);
        stopTimer();
        if (mInTurn)
            mWindowGone = true;
        else
            delete this;
    }

    bool mInTurn = false;
    bool mWindowGone = false;
};

} // namespace

void DispatchHeldXEventsWhileAlive(juce::Component& window)
{
    new HeldXEventsTimer(window); // deletes itself with the window
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
