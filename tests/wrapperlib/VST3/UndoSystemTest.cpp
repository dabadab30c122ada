// The edit history on its own, with a clock and a poster the test drives: grouping by the merge
// window, gestures and transactions; names; the replay and clear guards; replay across preset
// loads; and replays that fail or keep answering "not done yet".

#include "support/LogCapture.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Kestova::WrapperLib;

// One millisecond in the unit of the test clock, which therefore counts nanoseconds: 120 ms is
// 120'000'000.
constexpr std::int64_t kMs = 1'000'000;

// A value of one target going from `from` to `to`; changes of the same target merge.
class ValueChange : public UndoableChange
{
public:
    ValueChange(std::vector<std::string>& journal, int target, int from, int to, bool presetLoad = false)
        : mJournal(journal), mTarget(target), mFrom(from), mTo(to), mPresetLoad(presetLoad)
    {
        Describe();
    }
    bool Redo() override
    {
        mJournal.push_back("redo " + mDescription);
        return true;
    }
    bool Undo() override
    {
        mJournal.push_back("undo " + mDescription);
        return true;
    }
    // The merged change keeps its own start and takes the newer end: 2 to 5 followed by 5 to 7
    // becomes 2 to 7. The description has to be rebuilt with it, since the journal and the
    // transaction texts use it. A preset load on either side prevents merging.
    bool TryMerge(const UndoableChange& newer) override
    {
        const auto* other = dynamic_cast<const ValueChange*>(&newer);
        if (mPresetLoad || other == nullptr || other->mPresetLoad || other->mTarget != mTarget)
            return false;
        mTo = other->mTo;
        Describe();
        return true;
    }
    // Merging can bring a change back to its start, such as 2 to 2. A preset load is exempt
    // whatever its numbers, as it stands for more than one value.
    bool IsNoOp() const override { return !mPresetLoad && mFrom == mTo; }
    bool IsPresetLoad() const override { return mPresetLoad; }

private:
    void Describe()
    {
        mDescription = (mPresetLoad ? "load" : "p") + std::to_string(mTarget) + " : " + std::to_string(mFrom)
                       + " --> " + std::to_string(mTo);
    }
    std::vector<std::string>& mJournal;
    int mTarget;
    int mFrom;
    int mTo;
    bool mPresetLoad;
};

class CountingListener : public Kestova::JuceKestovaLib::IUndoSystem::Listener
{
public:
    void OnUndoSystemChanged() override { ++calls; }
    int calls = 0;
};

class UndoHistory : public ::testing::Test
{
protected:
    // The listener is declared after undo and so destroyed before it; TearDown detaches it while
    // both are alive.
    void SetUp() override { undo.AddListener(&listener); }
    void TearDown() override { undo.RemoveListener(&listener); }

    void Advance(std::int64_t ms) { now += ms * kMs; }
    void Change(int target, int from, int to) { undo.AddChange(std::make_unique<ValueChange>(journal, target, from, to)); }
    void Load(int target) { undo.AddChange(std::make_unique<ValueChange>(journal, target, 0, 1, true)); }
    // One transaction per call: each starts well after the merge window.
    void Transaction(int target)
    {
        // 500 ms is also longer than the time after a replay in which changes are dropped, so this
        // may directly follow Undo. It is not enough after Clear.
        Advance(500);
        Change(target, 0, 1);
    }
    // Runs what the history posted, as the message loop would, until nothing is left.
    void RunPosted()
    {
        // The call is taken off the queue before it runs because it may post another. The loop
        // ends only when the history stops posting, so a change that never finishes relies on the
        // history's own bound.
        while (!posted.empty()) {
            auto call = std::move(posted.front());
            posted.pop_front();
            Advance(10);
            call();
        }
    }

    // The clock and the queue come before undo because its two callbacks use them: members are
    // built in this order and destroyed in reverse, so both outlive the history.
    std::int64_t now = 10'000 * kMs;
    std::deque<std::function<void()>> posted;
    UndoSystem undo{[this] { return now; }, [this](std::function<void()> call) { posted.push_back(std::move(call)); }};
    std::vector<std::string> journal;
    CountingListener listener;
    ZephTest::LogCapture log{"undo"};
};

TEST_F(UndoHistory, EditsWithinTheMergeWindowFormOneTransaction)
{
    struct Case { const char* what; std::int64_t gapMs; std::int32_t transactions; };
    // The window is exclusive at its end: a gap of 119 ms still joins, 120 ms opens a new
    // transaction. The two changes have different targets, so they cannot merge into one and only
    // the grouping is counted.
    const Case cases[] = {
        {"50 ms apart", 50, 1},
        {"119 ms apart", 119, 1},
        {"120 ms apart", 120, 2},
        {"200 ms apart", 200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UndoSystem history([this] { return now; }, {});
        Advance(1000);
        history.AddChange(std::make_unique<ValueChange>(journal, 1, 0, 1));
        Advance(c.gapMs);
        history.AddChange(std::make_unique<ValueChange>(journal, 2, 0, 1));
        EXPECT_EQ(history.GetSize(), c.transactions);
        EXPECT_EQ(history.GetCurrentIndex(), c.transactions);
    }
}

TEST_F(UndoHistory, ADragThatReturnsToItsStartLeavesNothingOnceTheGestureEnds)
{
    undo.BeginGesture(7);
    Change(7, 2, 5);
    // Far apart in time: the open gesture, not the window, keeps them together.
    Advance(400);
    Change(7, 5, 7);
    Advance(400);
    // The merged change now runs from 2 to 2 and is a no-op, so it is taken out, but its
    // transaction stays in place, empty, until EndGesture removes it.
    Change(7, 7, 2);
    EXPECT_EQ(undo.GetSize(), 1) << "kept while the gesture is open";
    EXPECT_EQ(undo.GetChangeCount(1), 0);
    EXPECT_EQ(undo.GetTransactionText(1), "<Empty Transaction>");
    undo.EndGesture(7);
    EXPECT_EQ(undo.GetSize(), 0);
    EXPECT_EQ(undo.GetCurrentIndex(), 0);
    EXPECT_FALSE(undo.CanUndo());

    // A drag that ends elsewhere is one step from its start to its end.
    Advance(500);
    undo.BeginGesture(7);
    Change(7, 2, 5);
    Advance(400);
    Change(7, 5, 6);
    undo.EndGesture(7);
    ASSERT_EQ(undo.GetSize(), 1);
    EXPECT_EQ(undo.GetTransactionText(1), "p7 : 2 --> 6");
}

TEST_F(UndoHistory, TransactionsAreNamedByTheirNameOrTheirChanges)
{
    EXPECT_EQ(undo.GetTransactionText(0), "Initial State");
    Transaction(1);
    Advance(50);
    Change(2, 3, 4);
    Advance(500);
    // The second argument chooses the undo order: true runs the changes last first, false in the
    // order they were recorded.
    undo.BeginTransaction("Randomize", true);
    Change(3, 0, 1);
    Advance(1000);
    Change(4, 0, 1);
    undo.EndTransaction(false);
    Change(5, 0, 1);
    Advance(500);
    // The pending name waits for the next transaction and does not rename the one holding p5. The
    // change below comes 550 ms after p5 and so opens that transaction.
    undo.SetPendingDescription("Init Part");
    Advance(50);
    Change(6, 0, 1);

    ASSERT_EQ(undo.GetSize(), 4);
    EXPECT_EQ(undo.GetTransactionText(1), "p1 : 0 --> 1 | p2 : 3 --> 4");
    EXPECT_EQ(undo.GetTransactionText(2), "Randomize");
    EXPECT_EQ(undo.GetChangeCount(2), 2) << "an open transaction holds changes whatever the time";
    EXPECT_EQ(undo.GetTransactionText(3), "p5 : 0 --> 1") << "EndTransaction(false) forces a new one";
    EXPECT_EQ(undo.GetTransactionText(4), "Init Part");
    EXPECT_EQ(undo.GetTransactionText(5), "");
}

TEST_F(UndoHistory, ChangesRightAfterAReplayOrAClearAreDropped)
{
    Transaction(1);
    Transaction(2);
    undo.Undo();
    ASSERT_EQ(undo.GetCurrentIndex(), 1);
    Advance(100);
    Change(3, 0, 1);
    EXPECT_EQ(undo.GetSize(), 2) << "100 ms after the undo: dropped, the redo step is kept";
    Advance(100);
    Change(3, 0, 1);
    EXPECT_EQ(undo.GetSize(), 2);
    EXPECT_EQ(undo.GetCurrentIndex(), 2) << "200 ms after: recorded, replacing the undone step";
    EXPECT_EQ(undo.GetTransactionText(2), "p3 : 0 --> 1");

    undo.Clear();
    EXPECT_EQ(undo.GetSize(), 0);
    // The steps add up to 100, 1100 and 2999 ms after the clear. The dropped attempts do not
    // restart the wait, or the change at 3000 ms would be dropped too.
    for (const std::int64_t ms : {100, 1000, 1899}) {
        Advance(ms);
        Change(4, 0, 1);
    }
    EXPECT_EQ(undo.GetSize(), 0) << "2999 ms after the clear";
    EXPECT_FALSE(undo.ShouldMergeChange()) << "blocked";
    Advance(1);
    Change(4, 0, 1);
    EXPECT_EQ(undo.GetSize(), 1) << "3000 ms after the clear";
}

TEST_F(UndoHistory, NothingIsRecordedWhileDisabled)
{
    undo.SetEnabled(false);
    Transaction(1);
    EXPECT_EQ(undo.GetSize(), 0);
    // The answer is true when the next change would open a new transaction. False therefore has
    // several meanings: the change would join, recording is disabled, or it is blocked after a
    // clear.
    EXPECT_FALSE(undo.ShouldMergeChange());
    undo.SetEnabled(true);
    Transaction(1);
    EXPECT_EQ(undo.GetSize(), 1);
    Advance(10);
    EXPECT_FALSE(undo.ShouldMergeChange()) << "within the window the next change joins";
    Advance(200);
    EXPECT_TRUE(undo.ShouldMergeChange()) << "after it, the next change opens a new transaction";
}

TEST_F(UndoHistory, UndoRunsChangesLastFirstOrInRecordingOrder)
{
    Advance(500);
    Change(1, 0, 1);
    Change(2, 0, 1);
    Advance(500);
    undo.BeginTransaction("forward", false);
    Change(3, 0, 1);
    Change(4, 0, 1);
    undo.EndTransaction(false);
    Advance(500);
    // The transactions are undone newest first, and each follows its own order inside: "forward"
    // gives p3 then p4, the earlier one p2 then p1. Redo uses the recording order for both.
    undo.GoTo(0);
    const std::vector<std::string> expected = {"undo p3 : 0 --> 1", "undo p4 : 0 --> 1", "undo p2 : 0 --> 1",
                                               "undo p1 : 0 --> 1"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(undo.GetCurrentIndex(), 0);
    EXPECT_FALSE(undo.IsNavigating());
    journal.clear();
    undo.GoTo(2);
    const std::vector<std::string> redone = {"redo p1 : 0 --> 1", "redo p2 : 0 --> 1", "redo p3 : 0 --> 1",
                                             "redo p4 : 0 --> 1"};
    EXPECT_EQ(journal, redone);
    EXPECT_EQ(undo.GetCurrentIndex(), 2);
    const int notified = listener.calls;
    undo.GoTo(3);
    undo.Redo();
    EXPECT_EQ(undo.GetCurrentIndex(), 2) << "beyond the end: nothing";
    EXPECT_EQ(listener.calls, notified);
}

TEST_F(UndoHistory, ReplayAcrossAPresetLoadSkipsWhatTheLoadReplaces)
{
    Transaction(1);                // T1
    Transaction(2);                // T2
    Advance(500);                  // T3: an edit, a preset load, an edit
    Change(30, 0, 1);
    Load(31);
    Change(32, 0, 1);
    Transaction(4);                // T4
    Transaction(5);                // T5
    ASSERT_EQ(undo.GetSize(), 5);

    // Undoing the load brings back the state before it, so the later edits p32, p4 and p5 need no
    // undo of their own. What came before the load, p30 and then p2, is still undone step by step.
    undo.GoTo(1);
    const std::vector<std::string> undone = {"undo load31 : 0 --> 1", "undo p30 : 0 --> 1", "undo p2 : 0 --> 1"};
    EXPECT_EQ(journal, undone) << "T5 and T4 are not run; T3 is undone from its preset load";
    EXPECT_EQ(undo.GetCurrentIndex(), 1);

    journal.clear();
    // Forward, the load replaces what p2 and p30 would set, so the replay starts at the load
    // itself and runs only what follows it.
    undo.GoTo(5);
    const std::vector<std::string> redone = {"redo load31 : 0 --> 1", "redo p32 : 0 --> 1", "redo p4 : 0 --> 1",
                                             "redo p5 : 0 --> 1"};
    EXPECT_EQ(journal, redone) << "T2 is not run; T3 is redone from its preset load";
    EXPECT_EQ(undo.GetCurrentIndex(), 5);
}

TEST_F(UndoHistory, RecordingBelowTheEndDropsTheRedoHistory)
{
    Transaction(1);
    Transaction(2);
    Transaction(3);
    undo.Undo();
    EXPECT_EQ(journal.back(), "undo p3 : 0 --> 1");
    EXPECT_TRUE(undo.CanRedo());
    Transaction(4);
    EXPECT_EQ(undo.GetSize(), 3);
    EXPECT_EQ(undo.GetCurrentIndex(), 3);
    EXPECT_EQ(undo.GetTransactionText(3), "p4 : 0 --> 1");
    EXPECT_FALSE(undo.CanRedo());
}

TEST_F(UndoHistory, AFailingChangeEndsTheReplayAndRecordingGoesOn)
{
    Transaction(1);
    Advance(500);
    undo.AddLambdaChange([] { return true; }, [] () -> bool { throw std::runtime_error("sample folder gone"); },
                         "broken");
    Advance(500);
    // The first function is the redo and the second the undo. An empty undo counts as a failure,
    // just as one that throws does.
    undo.AddLambdaChange([] { return true; }, {}, "empty undo");
    const int notified = listener.calls;

    undo.Undo();
    EXPECT_FALSE(undo.IsNavigating());
    EXPECT_EQ(undo.GetCurrentIndex(), 3) << "the failed step stays applied";
    EXPECT_EQ(listener.calls, notified + 1);
    EXPECT_EQ(log.Count("undo/redo stopped"), 1u);

    // The replay starts from step 3 again and stops at the same empty undo, before it reaches the
    // throwing one at step 2.
    undo.GoTo(1);
    EXPECT_FALSE(undo.IsNavigating()) << "GoTo is not ignored after a failure";
    EXPECT_EQ(log.Count("undo/redo stopped"), 2u);
    Transaction(9);
    EXPECT_EQ(undo.GetTransactionText(undo.GetCurrentIndex()), "p9 : 0 --> 1") << "recording goes on";
}

TEST_F(UndoHistory, AChangeNotDoneYetIsRetriedLaterAndGivenUpAfterABound)
{
    int answersLeft = 3;
    Transaction(1);
    Advance(500);
    // The counter goes 2, 1, 0, -1, so the undo answers false three times and true on the fourth:
    // once in Undo itself, then in three posted retries.
    undo.AddLambdaChange([] { return true; }, [&] { return --answersLeft < 0; }, "slow");
    undo.Undo();
    EXPECT_TRUE(undo.IsNavigating()) << "waiting for the change";
    EXPECT_EQ(posted.size(), 1u);
    Change(5, 0, 1);
    EXPECT_EQ(undo.GetSize(), 2) << "nothing recorded meanwhile";
    RunPosted();
    EXPECT_FALSE(undo.IsNavigating());
    EXPECT_EQ(undo.GetCurrentIndex(), 1);

    Advance(500);
    undo.AddLambdaChange([] { return true; }, [] { return false; }, "never");
    ASSERT_EQ(undo.GetCurrentIndex(), 2) << "recorded in place of the undone step";
    undo.Undo();
    // This returns only because the history gives up after a bounded number of retries. The step
    // it gave up on stays applied, so the index remains 2.
    RunPosted();
    EXPECT_FALSE(undo.IsNavigating());
    EXPECT_EQ(log.Count("undo/redo stopped"), 1u);
    EXPECT_EQ(undo.GetCurrentIndex(), 2);
}

TEST(UndoHistoryLife, ARetryPostedForADestroyedHistoryDoesNothing)
{
    // The queue is outside the block so that the posted retry outlives the history. The clock's
    // variable dies with the block as well, so the retry must touch neither.
    std::deque<std::function<void()>> posted;
    {
        std::int64_t now = 10'000 * kMs;
        UndoSystem undo([&] { return now; }, [&](std::function<void()> call) { posted.push_back(std::move(call)); });
        undo.AddLambdaChange([] { return true; }, [] { return false; }, "never");
        undo.Undo();
        ASSERT_EQ(posted.size(), 1u);
    }
    posted.front()();
    SUCCEED();
}

TEST_F(UndoHistory, ReverseFlagGoesToTheTransactionBeingFormed)
{
    Transaction(1);
    undo.SetLastChangeFlag(0);
    Advance(500);
    Change(2, 0, 1);
    Advance(10);
    Change(3, 0, 1);
    // Zero turns off the last-first order for the whole transaction, including the changes already
    // in it. The earlier call applied to the first transaction, which GoTo(1) leaves alone.
    undo.SetLastChangeFlag(0);
    undo.GoTo(1);
    const std::vector<std::string> expected = {"undo p2 : 0 --> 1", "undo p3 : 0 --> 1"};
    EXPECT_EQ(journal, expected);
}

} // namespace
