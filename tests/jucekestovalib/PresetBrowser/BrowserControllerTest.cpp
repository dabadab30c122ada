#include "jucekestovalib/PresetBrowser/BrowserFixture.h"
#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace BrowserTest;
namespace fs = std::filesystem;

std::unique_ptr<PresetBrowserController> MakeBrowserController(const fs::path& root)
{
    return std::make_unique<PresetBrowserController>((root / "db.db3").string(), Instruments(), kInstrumentZeph, "");
}

bool Lists(PresetBrowserController& controller, const std::string& presetName)
{
    for (const auto& row : controller.GetModel().mResults)
        if (row.mIdentity.mName == presetName)
            return true;
    return false;
}

bool Holds(const TextList& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A preset row another instance adds through its own connection, as a save does.
void AddPreset(PresetBrowserController& controller, const fs::path& root, const std::string& name,
               const std::string& bank)
{
    PresetDataId id = PresetRootTest::MakeIdentity(7);
    id.mName = name;
    id.mPackName = bank;
    id.mType = "Keys";
    controller.AddOrUpdatePreset(id, (root / "elsewhere" / name).string(), 0, true);
    controller.IncrementUpdateCounter();
}

TEST(BrowserController, TwoControllersOnOneDatabaseSeeEachOthersChanges)
{
    ZephTest::ScratchFolder folder;
    PresetRootTest::GenerateRoot(folder.Path(), 20);
    auto first = MakeBrowserController(folder.Path());
    first->InitFilters(false);
    auto second = MakeBrowserController(folder.Path());
    second->InitFilters(false);
    ASSERT_EQ(first->GetModel().mResults.size(), 20u);
    ASSERT_EQ(second->GetModel().mResults.size(), 20u);
    EXPECT_EQ(first->GetTimerPeriod(0), 0); // the pass ran at once

    // Nothing changed: a tick leaves the lists as they are.
    second->GetPacks().SetSelection({"Pack 1"}, false);
    second->timerCallback(0);
    EXPECT_EQ(second->GetModel().mResults.size(), 20u);

    AddPreset(*first, folder.Path(), "From First", "Bank Of First");
    EXPECT_FALSE(Holds(second->GetPacks().GetValues(), "Bank Of First"));
    second->GetPacks().SetSelection({}, false);
    second->timerCallback(0);
    EXPECT_TRUE(Holds(second->GetPacks().GetValues(), "Bank Of First"));
    EXPECT_TRUE(Lists(*second, "From First"));
    EXPECT_EQ(second->GetModel().mResults.size(), 21u);

    AddPreset(*second, folder.Path(), "From Second", "Bank Of Second");
    first->timerCallback(0);
    EXPECT_TRUE(Holds(first->GetPacks().GetValues(), "Bank Of Second"));
    EXPECT_TRUE(Lists(*first, "From Second"));
    EXPECT_TRUE(Lists(*first, "From First"));

    // The first controller's own change is seen by it at its next tick too (the counter moved).
    second->timerCallback(0);
    EXPECT_TRUE(Lists(*second, "From Second"));
}

// A refresh asked for while one runs (here by the view told of the new rows) does nothing: the
// rows are read and shown once.
TEST(BrowserController, ARefreshAskedForDuringARefreshDoesNothing)
{
    ZephTest::ScratchFolder folder;
    PresetRootTest::GenerateRoot(folder.Path(), 5);
    auto controller = MakeBrowserController(folder.Path());
    controller->InitFilters(false);
    int shown = 0;
    controller->SetResultsChangedHandler([&](bool) {
        ++shown;
        controller->RefreshResults(true, true);
    });
    controller->RefreshResults(true, true);
    EXPECT_EQ(shown, 1);
    controller->RefreshResults(false, false);
    EXPECT_EQ(shown, 2) << "the guard is released after each refresh";
    controller->SetResultsChangedHandler({});
}

// Ages keep a second clear of the 120-second limit: the clock may tick between the two reads.
struct ClaimCase
{
    const char* mName;
    const char* mValue;
    long mAgeSeconds;
    bool mWaits;
};

class BrowserControllerClaim : public testing::TestWithParam<ClaimCase>
{
};

TEST_P(BrowserControllerClaim, WaitsForAnotherInstancesFreshPassOnly)
{
    const ClaimCase& test = GetParam();
    ZephTest::ScratchFolder folder;
    PresetRootTest::GenerateRoot(folder.Path(), 3);
    {
        auto setUp = MakeBrowserController(folder.Path());
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        setUp->GetModel().GetDatabase().execute("INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES "
                                                "('DBUpdate', ?, ?)",
                                                {std::string(test.mValue), std::to_string(now - test.mAgeSeconds)});
    }
    auto controller = MakeBrowserController(folder.Path());
    controller->InitFilters(false);
    EXPECT_EQ(controller->GetTimerPeriod(0), test.mWaits ? 5000 : 0) << test.mName;
    EXPECT_EQ(controller->GetModel().mResults.size(), test.mWaits ? 0u : 3u) << test.mName;
    if (test.mWaits) {
        // The other instance ends its pass: the watch takes over the result.
        auto other = MakeBrowserController(folder.Path());
        other->populateDatabase(true);
        controller->timerCallback(0);
        EXPECT_EQ(controller->GetModel().mResults.size(), 3u) << test.mName;
        EXPECT_FALSE(controller->GetState().mWaitingForUpdate.load());
    }
}

// A claim lives two minutes: the young one is a few seconds short of it, since a loaded machine
// can take more than one between writing the claim and the second instance reading it.
INSTANTIATE_TEST_SUITE_P(Claims, BrowserControllerClaim,
                         testing::Values(ClaimCase{"Fresh", "1", 10, true}, ClaimCase{"At115Seconds", "1", 115, true},
                                         ClaimCase{"At122Seconds", "1", 122, false},
                                         ClaimCase{"Released", "0", 5, false}),
                         [](const auto& info) { return std::string(info.param.mName); });

TEST(BrowserController, BackgroundPassIsTakenUpByTheWatch)
{
    ZephTest::ScratchFolder folder;
    PresetRootTest::GenerateRoot(folder.Path(), 40);
    auto controller = MakeBrowserController(folder.Path());
    controller->InitFilters(true);
    EXPECT_EQ(controller->GetTimerPeriod(0), 100);
    controller->WaitForBackgroundPass();
    controller->timerCallback(0);
    EXPECT_EQ(controller->GetTimerPeriod(0), 5000);
    EXPECT_EQ(controller->GetModel().mResults.size(), 40u);
    EXPECT_EQ(controller->GetPacks().GetValues().size(), 12u);
}

TEST(BrowserController, AWatchTickOnAnUnusableDatabaseThrowsNothing)
{
    ZephTest::ScratchFolder folder;
    auto controller = MakeBrowserController(folder.Path());
    controller->InitFilters(false);
    controller->GetModel().GetDatabase().execute("DROP TABLE Preset_Id");
    EXPECT_NO_THROW(controller->timerCallback(0));
    controller->filterPresetList({});
    EXPECT_TRUE(controller->GetModel().mResults.empty());
}

} // namespace
