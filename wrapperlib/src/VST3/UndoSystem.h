#pragma once

// The controller's edit history: transactions of undoable changes, oldest first, and the current
// position in them (0 = the initial state). Decides when a change joins the last transaction
// (merge window, open transactions, host edit gestures) and replays undo and redo to any
// position, resuming later when a change is not done yet.
//
// Times come from an injectable monotonic clock in nanoseconds (the steady clock by default);
// later calls of an unfinished replay go through an injectable poster (JUCE's message loop by
// default). Message thread only: nothing here locks.

#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "wrapperlib/src/VST3/UndoableChanges.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class UndoSystem final : public JuceKestovaLib::IUndoSystem
{
public:
    // Monotonic nanoseconds.
    using Clock = std::function<std::int64_t()>;
    // Runs a call later on the message thread.
    using Poster = std::function<void(std::function<void()>)>;

    // Changes less than this apart join one transaction; a change less than this after a replayed
    // transaction is dropped.
    static constexpr std::int64_t kMergeWindowNs = 120'000'000;
    // Nothing is recorded for this long after Clear.
    static constexpr std::int64_t kClearGuardNs = 3'000'000'000;
    // A replay whose change keeps answering "not done yet" is given up after this many retries,
    // spaced by kRetryDelayMs on the message loop (about five seconds).
    static constexpr std::int32_t kMaxReplayRetries = 500;
    static constexpr int kRetryDelayMs = 10;

    UndoSystem();
    UndoSystem(Clock clock, Poster poster);
    ~UndoSystem();
    UndoSystem(const UndoSystem&) = delete;
    UndoSystem& operator=(const UndoSystem&) = delete;

    static std::int64_t SteadyNanoseconds();
    // Replaces the time source / the poster (an empty one restores the default).
    void SetClock(Clock clock);
    void SetPoster(Poster poster);

    // IUndoSystem
    void AddLambdaChange(StepFunction redo, StepFunction undo, const std::string& description) override;
    bool IsEnabled() const override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    std::int32_t GetCurrentIndex() const override { return mCurrent; }
    std::int32_t GetSize() const override { return static_cast<std::int32_t>(mHistory.size()); }
    std::string GetTransactionText(std::int32_t index) const override;
    void Undo() override;
    bool CanUndo() const override { return mCurrent > 0; }
    void Redo() override;
    bool CanRedo() const override { return mCurrent < GetSize(); }
    bool IsNavigating() const override { return mReplaying; }
    void Clear() override;
    void GoTo(std::int32_t index) override;
    void BeginTransaction(const std::string& name, bool reverseUndo) override;
    void EndTransaction(bool allowMerge) override;
    void SetPendingDescription(const std::string& name) override;
    void MarkInTransaction() override { mTransactionOpen = true; }
    std::int64_t StampTime() override;
    bool IsInTransaction() const override { return mTransactionOpen; }
    bool HasRecentDescription() const override;
    bool ShouldMergeChange() const override;
    void SetLastChangeFlag(std::int32_t reverseUndo) override;

    // Records a change: dropped while recording is blocked, else merged into the last transaction
    // or opening a new one. Takes ownership in every case.
    void AddChange(std::unique_ptr<UndoableChange> change);
    // Removes the transactions without changes (not while a gesture is open).
    void PurgeEmptyTransactions();

    // Host edit gestures of undoable edits: a drag forms one transaction however long it lasts.
    void BeginGesture(std::uint32_t paramId);
    void EndGesture(std::uint32_t paramId);
    bool IsInGesture(std::uint32_t paramId) const { return mGestures.count(paramId) != 0; }
    bool HasOpenGesture() const { return !mGestures.empty(); }

    // Replaying, just replayed, disabled, or just cleared: a change now would be dropped.
    bool IsBlocked() const;
    // Number of changes in transaction `index` (1-based, as GetTransactionText); -1 out of range.
    std::int32_t GetChangeCount(std::int32_t index) const;

private:
    struct Transaction
    {
        // Merges into an existing change of the same target or appends; all changes applied.
        void Add(std::unique_ptr<UndoableChange> change);
        std::int32_t Count() const { return static_cast<std::int32_t>(changes.size()); }
        bool HasPresetLoad() const;
        std::int32_t FirstPresetLoad() const;
        std::int32_t LastPresetLoad() const;

        std::vector<std::unique_ptr<UndoableChange>> changes;
        std::int32_t applied = 0;
        std::string name;
        bool reverseUndo = true;
    };

    // "Never" for the time stamps: far enough in the past that no guard applies, without overflow.
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min() / 4;

    std::int64_t Now() const { return mClock(); }
    void SkipToNearestPresetLoad();
    // Runs changes until the target is reached, a change is not done yet (posted again) or fails.
    void ContinueReplay(std::uint64_t generation);
    void FinishReplay();
    void PostRetry(std::uint64_t generation);

    Clock mClock;
    Poster mPoster;
    // Cleared on destruction so that a posted retry never reaches a dead object.
    std::shared_ptr<UndoSystem*> mAlive;

    std::vector<std::unique_ptr<Transaction>> mHistory;
    std::int32_t mCurrent = 0;
    std::int32_t mTarget = 0;
    bool mReplaying = false;
    // Tells a posted retry whether it still belongs to the replay that posted it.
    std::uint64_t mReplayGeneration = 0;
    std::int32_t mRetries = 0;

    bool mTransactionOpen = false;
    bool mPendingReverse = true;
    bool mForceNew = false;
    bool mEnabled = true;
    std::string mOpenName;

    std::set<std::uint32_t> mGestures;
    bool mGestureStarted = false;

    std::int64_t mLastChange = kNever;
    std::int64_t mLastReplay = kNever;
    std::int64_t mLastClear = kNever;
    std::string mPendingName;
    bool mHasPendingName = false;
    std::int64_t mPendingNameTime = kNever;
};

} // namespace Kestova::WrapperLib
