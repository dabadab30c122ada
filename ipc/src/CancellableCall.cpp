/*
 * Runs one piece of work through the poster and blocks the caller until it finishes or is
 * cancelled. Run, the posted function and Cancel meet in one shared state, whose mutex guards the
 * flag, the running count and the end time, and whose condition variable wakes each waiter.
 */
#include "ipc/src/CancellableCall.h"

#include <algorithm>
#include <exception>

namespace Kestova::IPC {

CancellableCall::CancellableCall(Poster poster, int gapMs)
    : mState(std::make_shared<State>()), mPoster(std::move(poster)), mGap(std::max(gapMs, 0))
{
}

std::optional<std::string> CancellableCall::Run(std::function<std::string()> work)
{
    struct Outcome
    {
        bool finished = false;
        std::string answer;
    };
    auto outcome = std::make_shared<Outcome>();
    // The posted function holds its own references to state and outcome, since Run may return on
    // cancellation before the function is called.
    const std::shared_ptr<State> state = mState;
    {
        std::unique_lock lock(state->mutex);
        // With a gap of 20 ms and work that ended 5 ms ago, this waits 15 ms unless cancelled.
        state->changed.wait_until(lock, state->lastEnd + mGap, [&] { return state->cancelled; });
        if (state->cancelled)
            return std::nullopt;
    }
    const bool posted = mPoster && mPoster([state, outcome, work = std::move(work)] {
        {
            std::lock_guard lock(state->mutex);
            // Checked under the same lock that raises the count, so Cancel finds the work either
            // barred or counted.
            if (state->cancelled)
                return;
            ++state->running;
            state->runner = std::this_thread::get_id();
        }
        std::string answer;
        try {
            answer = work();
        } catch (const std::exception& error) {
            // Exceptions become answers; otherwise the count would stay raised and Cancel would
            // keep waiting.
            answer = std::string("Error: ") + error.what();
        } catch (...) {
            answer = "Error: the command failed unexpectedly.";
        }
        std::lock_guard lock(state->mutex);
        --state->running;
        state->lastEnd = std::chrono::steady_clock::now();
        outcome->answer = std::move(answer);
        outcome->finished = true;
        state->changed.notify_all();
    });
    if (!posted)
        return std::nullopt;
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return outcome->finished || state->cancelled; });
    // An answer that is finished wins over a cancellation that arrived meanwhile.
    if (!outcome->finished)
        return std::nullopt;
    return std::move(outcome->answer);
}

void CancellableCall::Cancel()
{
    std::unique_lock lock(mState->mutex);
    mState->cancelled = true;
    mState->changed.notify_all();
    // Work running elsewhere finishes first (it may use what the caller destroys next); the
    // work's own thread cannot wait for itself.
    mState->changed.wait(lock, [&] { return mState->running == 0 || mState->runner == std::this_thread::get_id(); });
}

bool CancellableCall::Cancelled() const
{
    std::lock_guard lock(mState->mutex);
    return mState->cancelled;
}

} // namespace Kestova::IPC
