// JUCE declares its X11 display access only when its X headers are asked for (this file is
// built without a precompiled header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "wrapperlib/src/VST3/XErrorGuard.h"

#include "basictools/log/Log.h"
#include "platform/LazyLibrary.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace Kestova::WrapperLib::XErrorGuard {

namespace {

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
using Sync = int (*)(Display*, Bool);

// Looked up once, while the library opens: the at-unload removal runs under the loader's lock.
constexpr std::array<const char*, 2> kX11Names{"XSetErrorHandler", "XSync"};
std::array<void*, kX11Names.size()> gX11Functions{};

// Made before the at-unload removal below, so it is still there when that runs.
Platform::LazyLibrary gX11("libX11.so.6", kX11Names, gX11Functions);

SetErrorHandler SetFunction()
{
    return reinterpret_cast<SetErrorHandler>(gX11.Function(0));
}

std::mutex gLock;
int gHolds = 0; // under gLock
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

// Caller holds gLock.
void InstallLocked()
{
    if (gInstalled.load())
        return;
    const SetErrorHandler set = SetFunction();
    if (set == nullptr)
        return;
    gPrevious.store(set(HandleError));
    gInstalled.store(true);
}

// Caller holds gLock.
void UninstallLocked()
{
    if (!gInstalled.load())
        return;
    const SetErrorHandler set = SetFunction();
    if (set == nullptr)
        return;
    const XErrorHandler current = set(gPrevious.load());
    // A handler the host installed after the guard stays in place.
    if (current != HandleError)
        set(current);
    gInstalled.store(false);
}

void HoldLocked()
{
    if (gHolds++ == 0)
        InstallLocked();
}

void ReleaseLocked()
{
    if (gHolds == 0)
        return;
    if (--gHolds > 0)
        return;
    // What the plug-in's connection still has in flight fails to our handler, not the host's.
    Display* own = gOwnDisplay.load();
    const auto sync = reinterpret_cast<Sync>(gX11.Function(1));
    if (own != nullptr && sync != nullptr && gInstalled.load())
        sync(own, False);
    UninstallLocked();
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
    HoldLocked();
}

void AdoptJuceDisplay()
{
    std::lock_guard<std::mutex> lock(gLock);
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    gOwnDisplay.store(system != nullptr ? system->getDisplay() : nullptr);
    gOpeningThread.store(std::thread::id());
    ReleaseLocked();
}

void PrepareForJuceDisplayEnd()
{
    std::lock_guard<std::mutex> lock(gLock);
    HoldLocked();
}

void ForgetJuceDisplay()
{
    std::lock_guard<std::mutex> lock(gLock);
    // Another holder of JUCE may keep it (and its display) running.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    gOwnDisplay.store(system != nullptr ? system->getDisplay() : nullptr);
    ReleaseLocked();
}

void Hold()
{
    std::lock_guard<std::mutex> lock(gLock);
    HoldLocked();
}

void Release()
{
    std::lock_guard<std::mutex> lock(gLock);
    ReleaseLocked();
}

void Remove()
{
    std::lock_guard<std::mutex> lock(gLock);
    UninstallLocked();
    gHolds = 0;
    gOwnDisplay.store(nullptr);
}

bool IsInstalled()
{
    return gInstalled.load();
}

long DroppedErrorCount()
{
    return gDropped.load();
}

} // namespace Kestova::WrapperLib::XErrorGuard
