#pragma once

// JUCE's message thread inside a Linux VST 3 plug-in. A Linux host has no message loop that
// JUCE could join until it offers its IRunLoop (through the view's frame or the host context).
// Until then a shared thread of the module is JUCE's message thread; once a host run loop is
// attached, the host's UI thread becomes the message thread: the loop's timer runs JUCE's events,
// and while an editor's frame has attached a loop JUCE's event fds (its message queue, which also
// carries its timers, and the X11 display) are registered with that loop instead.
// When the last host loop goes, the shared thread takes over again.
//
// Threads: User, AttachHostRunLoop and DetachHostRunLoop are for the host's UI thread (the
// calls that bring them: initialize, terminate, IPlugView::setFrame); CallOnMessageThread is for
// any thread.

#include <pluginterfaces/gui/iplugview.h>

#include <functional>

namespace Kestova::WrapperLib {

class JuceMessageThread
{
public:
    // One per plug-in instance that needs JUCE's message layer. The first starts JUCE and the
    // shared thread; the last stops them and shuts JUCE's message layer down.
    class User
    {
    public:
        User();
        ~User();
        User(const User&) = delete;
        User& operator=(const User&) = delete;
    };

    // Both are counted: a loop attached twice must be detached twice. Null is ignored. `withFds`
    // (an editor's frame): JUCE's fds are registered with the loop, so that the editor's events
    // run at once; without (the host context's loop at initialize) the loop's timer runs JUCE's
    // events, and no fd of ours is left with the host (see RunLoopHandler for why). Detach with
    // the flag the loop was attached with.
    static void AttachHostRunLoop(Steinberg::Linux::IRunLoop* loop, bool withFds = true);
    static void DetachHostRunLoop(Steinberg::Linux::IRunLoop* loop, bool withFds = true);

    // Runs `call` on JUCE's message thread: at once when the caller is that thread, otherwise
    // posted and waited for. Answers false (without running it) when JUCE is not started. What
    // `call` throws reaches the caller.
    static bool CallOnMessageThread(const std::function<void()>& call);

    // The module is being unloaded (or the process ends) while instances still use JUCE: a
    // careless host never released them, so JUCE's own end will not come. Stops the shared thread,
    // makes the host's loop forget our handler and deletes JUCE's background singletons (its timer
    // thread among them), so that no thread runs on in the module's code. Does nothing when no
    // instance is left.
    static void StopForUnload();

    // Whether the caller is the module's own shared thread (not a thread of the host): calls to
    // the host's component handler must not come from it.
    static bool IsSharedThread();

    static int UserCount();
    static bool IsHostDriven();
    static bool IsSharedThreadRunning();
};

} // namespace Kestova::WrapperLib
