// The sound design manager's working list: the browser's result list taken as a pack (its rows in
// their order, unreadable rows skipped, an empty list said so) and the background selection of a
// pack's presets, finished or cancelled while it waited for the message thread.

#include "SoundDesignSupport.h"

namespace {

using namespace SoundDesignTest;

class SoundDesignPacks : public DesignFixture
{
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        Make();
        WritePack({CleanPreset("Night Drive", "B Two"), CleanPreset("Night Drive", "A One"),
                   CleanPreset("Night Drive", "D Four"), CleanPreset("Other Pack", "C Three")});
    }
    static std::vector<std::string> Names(const std::vector<PresetDataId>& list)
    {
        std::vector<std::string> names;
        for (const PresetDataId& id : list)
            names.push_back(id.mName);
        return names;
    }
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        OnMessageThread([&] {
            for (const PresetResultRow& row : Browser().GetModel().mResults) {
                PresetDataId id;
                if (PresetData::ReadPresetId(row.mFilePath, id))
                    names.push_back(id.mName);
            }
        });
        return names;
    }
    std::vector<PresetDataId> Working()
    {
        std::vector<PresetDataId> list;
        OnMessageThread([&] { list = designer->GetPresetsOfSelectedPack(); });
        return list;
    }
};

TEST_F(SoundDesignPacks, TheResultListIsAPackOfTheBrowsersRowsInTheirOrder)
{
    ASSERT_TRUE(Select("Night Drive"));
    bool found = false;
    OnMessageThread([&] { found = designer->LoadPack(""); });
    EXPECT_TRUE(found);
    EXPECT_EQ(designer->GetStatus().mMessage, "Selected Pack ");
    EXPECT_EQ(designer->GetSelectedPackName(), "");

    // Without a pack the browser lists every preset; the working list is its rows, in row order.
    const std::vector<std::string> rows = RowNames();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Names(Working()), rows);

    // A row whose file went away is left out; the others keep their order.
    const fs::path gone = PathOf(CleanPreset("Night Drive", "A One").mId);
    ASSERT_TRUE(fs::remove(gone));
    std::vector<std::string> expected;
    for (const std::string& name : rows)
        if (name != "A One")
            expected.push_back(name);
    EXPECT_EQ(Names(Working()), expected);

    // An empty result list: said with the pseudo-pack's name, and loading it answers false.
    OnMessageThread([&] { Browser().GetModel().ClearResults(); });
    EXPECT_TRUE(Working().empty());
    EXPECT_EQ(designer->GetStatus().mMessage, "No Preset in bank Result List");
    OnMessageThread([&] { found = designer->LoadPack(""); });
    EXPECT_FALSE(found);
    EXPECT_EQ(designer->GetStatus().mMessage, "No Preset in bank ");
    EXPECT_EQ(designer->GetStatus().mLevel, kStatusError);
}

TEST_F(SoundDesignPacks, SelectingAPacksPresetsEndsAtThreeQuartersAndACancelWhileWaitingSaysSo)
{
    ASSERT_TRUE(Select("Night Drive"));
    RunTask([&] { designer->SelectPresetsOfPack(); });
    EXPECT_EQ(Names(designer->GetSelectedPresets()), (std::vector<std::string>{"A One", "B Two", "D Four"}));
    EXPECT_NEAR(designer->GetProgress(), 0.75, 1e-9);
    EXPECT_EQ(designer->GetStatus().mMessage, "Selected presets from Night Drive");
    EXPECT_EQ(designer->GetStatus().mLevel, kStatusDone);

    // The message thread is busy, so the selection waits for it to read the pack; the cancel ends
    // that wait, and the task must not report a selection it never made.
    MessageThreadHold hold;
    ControllerSoundDesigner* manager = designer.get();
    manager->RunTask([manager] { manager->SelectPresetsOfPack(); }, true);
    for (int i = 0; i < 2000 && manager->GetTaskState() != TaskRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    manager->RequestCancel();
    for (int i = 0; i < 2000 && manager->GetTaskState() != TaskFinished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const TaskState ended = static_cast<TaskState>(manager->GetTaskState());
    hold.Release();
    ASSERT_EQ(ended, TaskFinished);
    OnMessageThread([&] { designer->AcknowledgeTaskEnd(); });
    EXPECT_EQ(designer->GetStatus().mMessage, "Selection cancelled");
    EXPECT_EQ(designer->GetStatus().mLevel, kStatusBusy);
    EXPECT_DOUBLE_EQ(designer->GetProgress(), 1.0);
    EXPECT_TRUE(designer->GetSelectedPresets().empty());
}

} // namespace
