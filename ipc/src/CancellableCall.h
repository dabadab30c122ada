#pragma once

// A message handler's way to run work on another thread (the plug-in's message thread) and wait
// for its answer without ever holding up the server's owner: Cancel ends every wait at once, and
// work that has not started by then never runs (so it may use what the owner destroys next).
// Cancel returns only once work running on another thread has finished; called from within the
// work (on the thread it runs on), it returns at once. Works follow each other with a gap.
//
// Threads: Run on the server's loop thread (or any thread but the one the poster hands work to);
// Cancel on any thread; the posted work on the poster's thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Kestova::IPC {

class CancellableCall
{
public:
    // Hands a function to the other thread; false when it cannot (that thread is gone).
    using Poster = std::function<bool(std::function<void()>)>;

    // `gapMs`: the least time between one work's end and the next one's posting, so that a
    // stream of requests never keeps the other thread's loop from its own events.
    explicit CancellableCall(Poster poster, int gapMs = 0);
    ~CancellableCall() { Cancel(); }
    CancellableCall(const CancellableCall&) = delete;
    CancellableCall& operator=(const CancellableCall&) = delete;

    // The work's answer; none when cancelled first or when the work could not be posted.
    std::optional<std::string> Run(std::function<std::string()> work);
    void Cancel();
    bool Cancelled() const;

private:
    struct State
    {
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool cancelled = false;
        int running = 0;
        std::thread::id runner;
        std::chrono::steady_clock::time_point lastEnd{};
    };
    std::shared_ptr<State> mState;
    Poster mPoster;
    std::chrono::milliseconds mGap;
};

} // namespace Kestova::IPC
