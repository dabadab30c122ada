// JUCE declares its X11 display access only when its X headers are asked for (this file is
// built without a precompiled header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "wrapperlib/src/VST3/XErrorGuard.h"

#include "basictools/log/Log.h"
#include "platform/LazyLibrary.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace Kestova::WrapperLib::XErrorGuard {

namespace {

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);

Platform::LazyLibrary& X11()
{
    static Platform::LazyLibrary library("libX11.so.6");
    return library;
}

std::mutex gLock;
std::atomic<Display*> gOwnDisplay{nullptr};
std::atomic<XErrorHandler> gPrevious{nullptr};
std::atomic<bool> gInstalled{false};
std::atomic<long> gDropped{0};
std::atomic<std::thread::id> gOpeningThread{};

bool IsOwn(Display* display)
{
    if (display != nullptr && display == gOwnDisplay.load())
        return true;
    return gOpeningThread.load() == std::this_thread::get_id();
}

int HandleError(Display* display, XErrorEvent* event)
{
    if (IsOwn(display)) {
        // A few lines only: a server without a window manager answers every window with some.
        const long count = gDropped.fetch_add(1) + 1;
        if (count <= 8)
            CLog::LogMessage("gui", LOG_NOTICE,
                             "X error " + std::to_string(event->error_code) + " of request " +
                                 std::to_string(event->request_code) + " on the editor's own display, ignored");
        return 0;
    }
    const XErrorHandler previous = gPrevious.load();
    return previous != nullptr ? previous(display, event) : 0;
}

// Puts the earlier handler back when the module goes, whoever forgot to.
struct RemoveAtUnload
{
    ~RemoveAtUnload() { Remove(); }
} gRemoveAtUnload;

} // namespace

void PrepareForJuceDisplay()
{
    std::lock_guard<std::mutex> lock(gLock);
    gOpeningThread.store(std::this_thread::get_id());
    if (gInstalled.load())
        return;
    auto set = X11().SymbolAs<SetErrorHandler>("XSetErrorHandler");
    if (set == nullptr)
        return;
    gPrevious.store(set(HandleError));
    gInstalled.store(true);
}

void AdoptJuceDisplay()
{
    std::lock_guard<std::mutex> lock(gLock);
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    gOwnDisplay.store(system != nullptr ? system->getDisplay() : nullptr);
    gOpeningThread.store(std::thread::id());
}

void Remove()
{
    std::lock_guard<std::mutex> lock(gLock);
    if (!gInstalled.load())
        return;
    auto set = X11().SymbolAs<SetErrorHandler>("XSetErrorHandler");
    if (set == nullptr)
        return;
    const XErrorHandler current = set(gPrevious.load());
    // A handler the host installed after the guard stays in place.
    if (current != HandleError)
        set(current);
    gInstalled.store(false);
    gOwnDisplay.store(nullptr);
}

long DroppedErrorCount()
{
    return gDropped.load();
}

} // namespace Kestova::WrapperLib::XErrorGuard
