/*
 * Records changes as transactions and replays them backwards or forwards to a chosen position.
 * AddChange joins a change to the newest transaction or starts a new one, guided by time windows,
 * gestures and explicit transaction boundaries. GoTo sets the target, may skip to a preset load,
 * and hands over to ContinueReplay, which moves mCurrent one transaction at a time while each
 * transaction's applied count marks progress inside it. A change that is not ready suspends the
 * replay, and PostRetry resumes it later from the same place. Recording is blocked while a replay
 * runs.
 */
#include "wrapperlib/src/VST3/UndoSystem.h"

#include "basictools/log/Log.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace Kestova::WrapperLib {

namespace {

// Later calls go through JUCE's timer list, so a change that is not ready does not spin the loop.
void PostOnJuceLoop(std::function<void()> call)
{
    // PostRetry catches this exception and ends the replay; otherwise mReplaying would stay set
    // and recording would stay blocked.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        throw std::runtime_error("no message loop to resume the replay on");
    juce::Timer::callAfterDelay(UndoSystem::kRetryDelayMs, std::move(call));
}

} // namespace

// A steady clock never runs backwards, so changing the system time does not stretch or cut the
// merge windows.
std::int64_t UndoSystem::SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

UndoSystem::UndoSystem() : UndoSystem(Clock(), Poster()) {}

// Posted retries hold only a weak reference to mAlive, which is how one that fires after
// destruction finds out that there is nothing left to resume.
UndoSystem::UndoSystem(Clock clock, Poster poster) : mAlive(std::make_shared<UndoSystem*>(this))
{
    SetClock(std::move(clock));
    SetPoster(std::move(poster));
}

UndoSystem::~UndoSystem()
{
    *mAlive = nullptr;
}

void UndoSystem::SetClock(Clock clock)
{
    mClock = clock ? std::move(clock) : Clock(&UndoSystem::SteadyNanoseconds);
}

void UndoSystem::SetPoster(Poster poster)
{
    mPoster = poster ? std::move(poster) : Poster(&PostOnJuceLoop);
}

// ---- Transactions -----------------------------------------------------------------------------

void UndoSystem::Transaction::Add(std::unique_ptr<UndoableChange> change)
{
    // Offers the change to the recorded ones from newest to oldest; the first that accepts it
    // absorbs it.
    bool merged = false;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if ((*it)->TryMerge(*change)) {
            merged = true;
            // A drag back to the start value leaves nothing to undo.
            if ((*it)->IsNoOp())
                changes.erase(std::next(it).base());
            // Leaving the loop here is required, because the erase above invalidates the iterator.
            break;
        }
    }
    if (!merged)
        changes.push_back(std::move(change));
    // Changes arrive already carried out, so the transaction counts as fully applied, also after
    // an erase has shortened it.
    applied = Count();
}

bool UndoSystem::Transaction::HasPresetLoad() const
{
    return FirstPresetLoad() >= 0;
}

std::int32_t UndoSystem::Transaction::FirstPresetLoad() const
{
    for (std::int32_t i = 0; i < Count(); ++i)
        if (changes[static_cast<std::size_t>(i)]->IsPresetLoad())
            return i;
    return -1;
}

std::int32_t UndoSystem::Transaction::LastPresetLoad() const
{
    for (std::int32_t i = Count() - 1; i >= 0; --i)
        if (changes[static_cast<std::size_t>(i)]->IsPresetLoad())
            return i;
    return -1;
}

// ---- Recording --------------------------------------------------------------------------------

bool UndoSystem::IsBlocked() const
{
    const std::int64_t now = Now();
    // A change reported during any of these states is dropped, not queued: a running replay, the
    // time just after a replay step, recording switched off, and the time just after Clear.
    return mReplaying || now - mLastReplay < kMergeWindowNs || !mEnabled || now - mLastClear < kClearGuardNs;
}

void UndoSystem::AddLambdaChange(StepFunction redo, StepFunction undo, const std::string& description)
{
    AddChange(std::make_unique<LambdaUndoableChange>(std::move(redo), std::move(undo), description));
}

void UndoSystem::AddChange(std::unique_ptr<UndoableChange> change)
{
    if (change == nullptr || IsBlocked())
        return;
    const std::int64_t now = Now();
    // Must be computed before mLastChange is overwritten, or every change would seem to fall
    // within the window.
    const bool withinWindow = now - mLastChange < kMergeWindowNs;
    mLastChange = now;
    // A recent pending description starts a new transaction under its name; it is used up or
    // discarded by this change either way.
    if (mHasPendingName && now - mPendingNameTime < kMergeWindowNs) {
        mForceNew = true;
        mOpenName = mPendingName;
    }
    mHasPendingName = false;

    // In a slow drag, the first change starts a transaction unless it falls within the merge
    // window. That clears mGestureStarted, so the later changes join however far apart they come.
    const bool join = CanUndo() && !CanRedo() && !mForceNew
                      && (mTransactionOpen || withinWindow || (!mGestures.empty() && !mGestureStarted));
    if (join) {
        mHistory[static_cast<std::size_t>(mCurrent - 1)]->Add(std::move(change));
    } else {
        // Recording below the end loses the redo history.
        mHistory.resize(static_cast<std::size_t>(mCurrent));
        auto transaction = std::make_unique<Transaction>();
        transaction->name = mOpenName;
        // Outside an explicit transaction the changes are undone last to first.
        transaction->reverseUndo = mTransactionOpen ? mPendingReverse : true;
        transaction->Add(std::move(change));
        mHistory.push_back(std::move(transaction));
        mCurrent = GetSize();
        // Cleared by the first change, so the following ones in the same open transaction can join
        // it.
        mForceNew = false;
        mOpenName.clear();
    }
    // From here on EndGesture and the join test know that the current gesture has produced a
    // change.
    mGestureStarted = false;
    PurgeEmptyTransactions();
    NotifyListeners();
}

void UndoSystem::PurgeEmptyTransactions()
{
    // Not under a replay either: its positions must keep pointing at the same transactions.
    if (!mGestures.empty() || mReplaying)
        return;
    for (std::int32_t i = 0; i < mCurrent && i < GetSize(); ++i)
        if (mHistory[static_cast<std::size_t>(i)]->changes.empty())
            --mCurrent;
    const auto before = mHistory.size();
    std::erase_if(mHistory, [](const std::unique_ptr<Transaction>& t) { return t->changes.empty(); });
    if (mHistory.size() != before)
        NotifyListeners();
}

void UndoSystem::BeginGesture(std::uint32_t paramId)
{
    // Only the first of several overlapping gestures sets the flag, so parameters grabbed later
    // share its transaction.
    if (mGestures.empty())
        mGestureStarted = true;
    mGestures.insert(paramId);
}

void UndoSystem::EndGesture(std::uint32_t paramId)
{
    mGestures.erase(paramId);
    // A gesture that produced a change keeps the merge window open from its end.
    if (!mGestureStarted)
        mLastChange = Now();
    // Purging waits for the last gesture to end: a transaction emptied by dragging back to the
    // start stays available for the rest of the drag.
    PurgeEmptyTransactions();
}

// ---- Transaction boundaries -------------------------------------------------------------------

void UndoSystem::BeginTransaction(const std::string& name, bool reverseUndo)
{
    // Only sets state; the transaction itself is created by the first recorded change, so a begin
    // and end without changes leaves no entry.
    mTransactionOpen = true;
    mForceNew = true;
    mPendingReverse = reverseUndo;
    mOpenName = name;
    mHasPendingName = false;
}

void UndoSystem::EndTransaction(bool allowMerge)
{
    mTransactionOpen = false;
    // Without merging, the next change starts its own transaction even if it comes at once; with
    // merging, it can still join within the window.
    mForceNew = !allowMerge;
    mOpenName.clear();
}

void UndoSystem::SetPendingDescription(const std::string& name)
{
    // Accepting a name here would split the open transaction at its next change.
    if (mTransactionOpen)
        return;
    mPendingName = name;
    mHasPendingName = true;
    mPendingNameTime = Now();
}

std::int64_t UndoSystem::StampTime()
{
    // Restarts the merge window without recording anything.
    mLastChange = Now();
    return mLastChange;
}

bool UndoSystem::HasRecentDescription() const
{
    return mHasPendingName && Now() - mPendingNameTime < kMergeWindowNs;
}

// Returns true when the next change would start a new transaction, and false when it would join
// the newest one or recording is blocked. A pending description is not considered.
bool UndoSystem::ShouldMergeChange() const
{
    if (IsBlocked())
        return false;
    if (!CanUndo() || CanRedo() || mForceNew)
        return true;
    if (mTransactionOpen || Now() - mLastChange < kMergeWindowNs || (!mGestures.empty() && !mGestureStarted))
        return false;
    return true;
}

void UndoSystem::SetLastChangeFlag(std::int32_t reverseUndo)
{
    if (IsBlocked())
        return;
    // While a new transaction is due the value is held for it, and AddChange reads it if a
    // transaction is open; otherwise the newest recorded one is altered.
    if (mForceNew)
        mPendingReverse = reverseUndo != 0;
    else if (!mHistory.empty())
        mHistory.back()->reverseUndo = reverseUndo != 0;
}

// ---- Reading ----------------------------------------------------------------------------------

std::string UndoSystem::GetTransactionText(std::int32_t index) const
{
    // Index 0 is the state before the first transaction, so index n describes mHistory[n - 1].
    if (index == 0)
        return "Initial State";
    if (index < 0 || index > GetSize())
        return {};
    const Transaction& t = *mHistory[static_cast<std::size_t>(index - 1)];
    if (!t.name.empty())
        return t.name;
    if (t.changes.empty())
        return "<Empty Transaction>";
    std::string text;
    // An unnamed transaction with changes "A" and "B" reads "A | B".
    for (const auto& change : t.changes) {
        if (!text.empty())
            text += " | ";
        text += change->GetDescription();
    }
    return text;
}

std::int32_t UndoSystem::GetChangeCount(std::int32_t index) const
{
    // -1 tells a missing transaction apart from an empty one, which gives 0.
    if (index < 1 || index > GetSize())
        return -1;
    return mHistory[static_cast<std::size_t>(index - 1)]->Count();
}

// ---- Replay -----------------------------------------------------------------------------------

void UndoSystem::Undo()
{
    if (CanUndo())
        GoTo(mCurrent - 1);
}

void UndoSystem::Redo()
{
    if (CanRedo())
        GoTo(mCurrent + 1);
}

void UndoSystem::Clear()
{
    // A replay waiting for a retry is abandoned with the history it walked.
    ++mReplayGeneration;
    // Blocks recording while the changes are destroyed, so nothing is added to the list being
    // cleared.
    mReplaying = true;
    mHistory.clear();
    mCurrent = 0;
    mTarget = 0;
    mReplaying = false;
    mLastClear = Now();
    NotifyListeners();
}

void UndoSystem::GoTo(std::int32_t index)
{
    // The index is the number of transactions to be left applied. A request during a replay,
    // including one waiting for a retry, is ignored.
    if (index < 0 || index > GetSize() || mReplaying)
        return;
    mTarget = index;
    mReplaying = true;
    mRetries = 0;
    SkipToNearestPresetLoad();
    ContinueReplay(++mReplayGeneration);
}

// Moves the starting point without running any change. Undoing from 5 to 1 with a load in
// mHistory[2] marks mHistory[4] and mHistory[3] as undone and leaves mCurrent at 3, so the replay
// starts in the transaction with the load.
void UndoSystem::SkipToNearestPresetLoad()
{
    if (mTarget < mCurrent) {
        // The preset load nearest above the target restores everything the later ones changed.
        for (std::int32_t i = mTarget; i < mCurrent; ++i) {
            Transaction& t = *mHistory[static_cast<std::size_t>(i)];
            if (!t.HasPresetLoad())
                continue;
            // Makes the load the first change undone. In reverse order, a first load at index 2
            // gives 3, so 2, 1, 0 are undone. In forward order, with 5 changes and the last load
            // at 3, it gives 2, so 3 and 4 are undone.
            t.applied = t.reverseUndo ? t.FirstPresetLoad() + 1 : t.Count() - t.LastPresetLoad();
            while (mCurrent - 1 > i) {
                mHistory[static_cast<std::size_t>(mCurrent - 1)]->applied = 0;
                --mCurrent;
            }
            return;
        }
    } else if (mTarget > mCurrent) {
        // The last preset load below the target replaces everything the earlier ones set.
        for (std::int32_t i = mTarget - 1; i >= mCurrent; --i) {
            Transaction& t = *mHistory[static_cast<std::size_t>(i)];
            if (!t.HasPresetLoad())
                continue;
            // Redoing from 0 to 4 with the last load in mHistory[2] marks the first two
            // transactions as applied without running them.
            while (mCurrent < i) {
                Transaction& skipped = *mHistory[static_cast<std::size_t>(mCurrent)];
                skipped.applied = skipped.Count();
                ++mCurrent;
            }
            // Changes before the load count as done, so the redo begins with the load itself.
            t.applied = t.LastPresetLoad();
            return;
        }
    }
}

void UndoSystem::ContinueReplay(std::uint64_t generation)
{
    // Drops a retry that belongs to a replay since finished, cleared or superseded.
    if (generation != mReplayGeneration || !mReplaying)
        return;
    if (mCurrent < 0 || mCurrent > GetSize() || mTarget < 0 || mTarget > GetSize()) {
        LogError("undo", "undo/redo stopped: the history changed under the replay\n");
        mCurrent = std::clamp(mCurrent, 0, GetSize());
        FinishReplay();
        return;
    }
    try {
        while (mCurrent > mTarget) {
            Transaction& t = *mHistory[static_cast<std::size_t>(mCurrent - 1)];
            while (t.applied > 0) {
                // With three changes applied, reverse order visits 2, 1, 0 and forward order
                // visits 0, 1, 2.
                const std::int32_t at = t.reverseUndo ? t.applied - 1 : t.Count() - t.applied;
                // False means not done yet. The applied count is left alone, so the retry calls
                // the same change again.
                if (!t.changes[static_cast<std::size_t>(at)]->Undo()) {
                    PostRetry(generation);
                    return;
                }
                // The retry limit counts per change, not for the whole replay.
                mRetries = 0;
                --t.applied;
            }
            mLastReplay = Now();
            --mCurrent;
        }
        while (mCurrent < mTarget) {
            Transaction& t = *mHistory[static_cast<std::size_t>(mCurrent)];
            // Redo follows recording order whatever reverseUndo says.
            while (t.applied < t.Count()) {
                if (!t.changes[static_cast<std::size_t>(t.applied)]->Redo()) {
                    PostRetry(generation);
                    return;
                }
                mRetries = 0;
                ++t.applied;
            }
            mLastReplay = Now();
            ++mCurrent;
        }
    } catch (const std::exception& error) {
        LogError("undo", std::string("undo/redo stopped: a change failed: ") + error.what() + "\n");
        // mCurrent and the applied count keep the progress made up to the failing change.
        FinishReplay();
        return;
    } catch (...) {
        LogError("undo", "undo/redo stopped: a change failed\n");
        FinishReplay();
        return;
    }
    FinishReplay();
}

void UndoSystem::PostRetry(std::uint64_t generation)
{
    // Renews the period after a replay step in which recording is blocked.
    mLastReplay = Now();
    if (++mRetries > kMaxReplayRetries) {
        LogError("undo", "undo/redo stopped: a change was still not done after " + std::to_string(kMaxReplayRetries)
                             + " retries\n");
        FinishReplay();
        return;
    }
    std::weak_ptr<UndoSystem*> alive = mAlive;
    try {
        mPoster([alive, generation] {
            if (const auto self = alive.lock(); self && *self != nullptr)
                (*self)->ContinueReplay(generation);
        });
    } catch (const std::exception& error) {
        LogError("undo", std::string("undo/redo stopped: cannot resume: ") + error.what() + "\n");
        FinishReplay();
    }
}

void UndoSystem::FinishReplay()
{
    // Whatever stopped the replay, recording works again and the widgets show where it stands.
    mReplaying = false;
    // Target and position agree again even when the replay stopped early.
    mTarget = mCurrent;
    mRetries = 0;
    // Comes last, so listeners see the final state and may already start another replay.
    NotifyListeners();
}

} // namespace Kestova::WrapperLib
