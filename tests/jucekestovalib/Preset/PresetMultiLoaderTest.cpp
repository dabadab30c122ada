// The multi preset loader's behaviour on recording loaders and a recording preset side: groups by
// preset name, loads onto a whole group as one undo step, moves between groups (name suffixes,
// copied values), stepping through a loader's list, the group menu, and a history that outlives
// the loader.

#include "jucekestovalib/src/Preset/PresetMultiLoader.h"
#include "support/LogCapture.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;

PresetDataId DataId(const std::string& name, std::int32_t mode = 0)
{
    PresetDataId id;
    id.mName = name;
    id.mPackName = "Pack";
    id.mInstrumentId = 51;
    id.mMode = mode;
    return id;
}

class FakeVoice : public IMultiLoaderVoice
{
public:
    FakeVoice(std::string name, bool group) : mName(std::move(name)), mGroup(group) {}
    std::string GetLoaderName() const override { return mName; }
    PresetDataId GetSelectedIdentity() const override { return selected; }
    void SetSelectedIdentity(const PresetDataId& identity) override { selected = identity; }
    std::int32_t GetSelectedPart() const override { return part; }
    void SetSelectedPart(std::int32_t value) override { part = value; }
    void SetPreset(const PresetDataId& identity, bool) override
    {
        selected = identity;
        text = identity.mName;
    }
    bool DisplaysNames() const override { return true; }
    std::string GetText() const override { return text; }
    void SetText(const std::string& value) override { text = value; }
    void UpdateDisplayedName() override { ++nameUpdates; }
    bool IsLoaderEnabled() const override { return enabled; }
    void SetLoaderEnabled(bool value) override { enabled = value; }
    std::vector<MultiLoaderEntry> GetEntries() override { return entries; }
    bool IsSingleMode() const override { return true; }
    std::int32_t GetInstrumentFilter() const override { return 51; }
    bool HasSingleButton() const override { return hasSingle; }
    bool IsSingleOn() const override { return singleOn; }
    bool HasGroupComponent() const override { return mGroup; }
    void SetGroupText(const std::string& value) override { groupText = value; }
    void ShowControls(bool shown) override { controlsShown = shown; }

    PresetDataId selected;
    std::int32_t part = 0;
    std::string text;
    std::string groupText;
    bool enabled = true;
    bool controlsShown = true;
    bool hasSingle = false;
    bool singleOn = true;
    int nameUpdates = 0;
    std::vector<MultiLoaderEntry> entries;

private:
    std::string mName;
    bool mGroup;
};

class FakeHost : public IMultiLoaderHost
{
public:
    PresetDataId GetViewIdentity() const override { return view; }
    std::vector<PresetDataId> GetViewChildren() const override { return children; }
    std::vector<PresetDataId>& GetEditedChildren() override { return children; }
    bool LoadPresetOnPart(const PresetDataId& identity, std::int32_t child, std::int32_t voice) override
    {
        loads.push_back(identity.mName + "/" + std::to_string(child) + "->" + std::to_string(voice));
        // As the preset side does: each part load is an undoable change.
        if (undo != nullptr)
            undo->AddLambdaChange([] { return true; }, [] { return true; }, "part " + std::to_string(voice));
        return true;
    }
    bool CopyPart(std::int32_t from, std::int32_t to) override
    {
        copies.push_back(std::to_string(from) + "->" + std::to_string(to));
        if (whileCopying)
            whileCopying();
        return true;
    }
    void SetChildName(const std::string& name, std::int32_t child) override
    {
        if (child >= 0 && static_cast<std::size_t>(child) < children.size())
            children[static_cast<std::size_t>(child)].mName = name;
    }
    void MarkModified() override { ++modified; }
    std::string GetModifiedMark() const override { return modified > 0 ? "*" : ""; }
    IUndoSystem* GetUndoSystem() const override { return undo; }
    void ResetVoice(std::int32_t voice, const std::string& name) override
    {
        resets.push_back(std::to_string(voice) + ":" + name);
    }

    PresetDataId view;
    std::vector<PresetDataId> children;
    std::vector<std::string> loads;
    std::vector<std::string> copies;
    std::vector<std::string> resets;
    int modified = 0;
    IUndoSystem* undo = nullptr;
    std::function<void()> whileCopying;
};

class MultiLoader : public ::testing::Test
{
protected:
    void Make(std::size_t count, bool groups, const std::vector<std::string>& names, std::int32_t mode = 1)
    {
        host.view = DataId("Multi", mode);
        host.children.clear();
        for (const std::string& name : names)
            host.children.push_back(DataId(name));
        voices.clear();
        std::vector<IMultiLoaderVoice*> pointers;
        for (std::size_t i = 0; i < count; ++i)
        {
            voices.push_back(std::make_unique<FakeVoice>("PresetMultiLoader_Preset_Single" + std::to_string(i + 1), groups));
            pointers.push_back(voices.back().get());
        }
        PresetMultiLoader::Signals signals;
        signals.childrenStateChanged = [this](std::int32_t voice, std::int32_t state) {
            states.push_back(std::to_string(voice) + "=" + std::to_string(state));
        };
        signals.currentGroupId = [this](const std::string& id) { groupIds.push_back(id); };
        signals.currentGroupPresetName = [this](const std::string& name) { groupNames.push_back(name); };
        loader = std::make_unique<PresetMultiLoader>(host, pointers, signals);
        loader->OnCurrentPresetChanged();
    }
    std::vector<std::int32_t> Groups() const
    {
        std::vector<std::int32_t> groups;
        for (const auto& voice : loader->GetVoices())
            groups.push_back(voice.group);
        return groups;
    }

    std::int64_t now = 0;
    Kestova::WrapperLib::UndoSystem history{[this] { return now; }, [](std::function<void()> call) { call(); }};
    FakeHost host;
    std::vector<std::unique_ptr<FakeVoice>> voices;
    std::unique_ptr<PresetMultiLoader> loader;
    std::vector<std::string> states;
    std::vector<std::string> groupIds;
    std::vector<std::string> groupNames;
};

TEST_F(MultiLoader, VoicesWithoutGroupComponentsTakeTheViewsModeForTheirGroups)
{
    struct Case
    {
        std::int32_t mode;
        std::vector<std::int32_t> groups;
        std::vector<std::string> states;
    };
    const Case cases[] = {
        {0, {0, 0, 0}, {"0=1", "1=0", "2=0"}}, // a single: voice 0 alone is shown as current
        {1, {0, 1, 2}, {"0=1", "1=0", "2=0"}}, // a multi: each voice is a group of its own
    };
    for (const Case& c : cases)
    {
        states.clear();
        Make(3, false, {"A", "A", "A"}, c.mode);
        EXPECT_EQ(Groups(), c.groups) << c.mode;
        EXPECT_EQ(states, c.states) << c.mode;
        EXPECT_EQ(voices[1]->text, "A");
    }
}

TEST_F(MultiLoader, AGroupIsLoadedThroughEitherLoaderAsOneUndoStep)
{
    host.undo = &history;
    Make(3, true, {"Pad", "Bass", "Pad"});
    EXPECT_EQ(Groups(), (std::vector<std::int32_t>{0, 1, 0})) << "the same preset name makes one group";
    EXPECT_EQ(voices[0]->groupText, "1");
    EXPECT_EQ(voices[1]->groupText, "2");

    voices[2]->selected = DataId("Lead");
    voices[2]->part = 0;
    const std::int32_t before = history.GetSize();
    loader->LoadOntoGroup("PresetMultiLoader_Preset_Single3");
    EXPECT_EQ(host.loads, (std::vector<std::string>{"Lead/0->0", "Lead/0->2"}));
    EXPECT_EQ(history.GetSize(), before + 1) << "both part loads are one step";
    EXPECT_EQ(history.GetTransactionText(history.GetCurrentIndex()), "Group 1 Load : Lead");
    EXPECT_EQ(host.children[0].mName, "Lead");
    EXPECT_EQ(host.children[1].mName, "Bass");
    EXPECT_EQ(host.children[2].mName, "Lead");
    EXPECT_EQ(voices[0]->text, "Lead");
    EXPECT_EQ(groupNames.back(), "Lead*");

    // A whole multi preset cannot go onto a part.
    ZephTest::LogCapture log({"gui"});
    host.loads.clear();
    voices[1]->selected = DataId("Whole", 1);
    voices[1]->part = -1;
    loader->LoadOntoGroup("PresetMultiLoader_Preset_Single2");
    EXPECT_TRUE(host.loads.empty());
    EXPECT_NE(log.All().find("Cannot copy a complete multi into a part of a multi"), std::string::npos);
}

TEST_F(MultiLoader, MovesBetweenGroupsRenameOrCopyAndUndo)
{
    host.undo = &history;
    Make(4, true, {"Pad", "Pad", "Bass", "Keys"});
    ASSERT_EQ(Groups(), (std::vector<std::int32_t>{0, 0, 1, 2}));

    // To the empty index 3 while its name still names group 0: a suffix keeps the groups apart.
    loader->AssignVoiceToGroup(1, 3);
    EXPECT_EQ(loader->GetVoices()[1].group, 3);
    EXPECT_EQ(loader->GetVoices()[1].identity.mName, "Pad (3)");
    EXPECT_EQ(host.children[1].mName, "Pad (3)");
    EXPECT_TRUE(host.copies.empty());

    // To an existing group: the group's first voice's preset and values (a step of its own, well
    // after the last one).
    now += 10'000'000'000;
    const std::int32_t steps = history.GetSize();
    loader->AssignVoiceToGroup(3, 1);
    EXPECT_EQ(loader->GetVoices()[3].identity.mName, "Bass");
    EXPECT_EQ(host.copies, (std::vector<std::string>{"2->3"}));
    EXPECT_EQ(history.GetSize(), steps + 1);
    EXPECT_EQ(history.GetTransactionText(history.GetCurrentIndex()), "Assign Voice 4 to Group : 3 --> 2");

    // A dismissed menu changes nothing and records nothing.
    loader->AssignVoiceToGroup(3, -1);
    EXPECT_EQ(history.GetSize(), steps + 1);
    EXPECT_EQ(loader->GetVoices()[3].group, 1);

    history.Undo();
    EXPECT_EQ(loader->GetVoices()[3].group, 2) << "the move is undone";
}

TEST_F(MultiLoader, AMoveWhoseCopyOutlastsTheMergeWindowIsStillOneStep)
{
    host.undo = &history;
    Make(3, true, {"Pad", "Bass", "Keys"});
    now += 10'000'000'000;
    // As the preset side does: the copied values are recorded as one change when the copy ends,
    // here later than the merge window after the move began (a slow, busy machine).
    host.whileCopying = [this] {
        now += 2 * Kestova::WrapperLib::UndoSystem::kMergeWindowNs;
        history.AddLambdaChange([] { return true; }, [] { return true; }, "copied values");
    };
    const std::int32_t steps = history.GetSize();
    loader->AssignVoiceToGroup(2, 1);
    ASSERT_EQ(host.copies, (std::vector<std::string>{"1->2"}));
    EXPECT_EQ(history.GetSize(), steps + 1) << history.GetTransactionText(history.GetSize());
    EXPECT_EQ(history.GetTransactionText(steps + 1), "Assign Voice 3 to Group : 3 --> 2");

    // The next edit, however soon, is a step of its own.
    host.whileCopying = {};
    history.AddLambdaChange([] { return true; }, [] { return true; }, "next edit");
    EXPECT_EQ(history.GetSize(), steps + 2);

    // Undone, the move goes back as a whole; no step is recorded by its replay.
    history.Undo();
    history.Undo();
    EXPECT_EQ(loader->GetVoices()[2].group, 2);
    EXPECT_EQ(history.GetSize(), steps + 2);
}

TEST_F(MultiLoader, ASecondMoveToAnEmptyGroupReplacesTheSuffix)
{
    Make(5, true, {"Pad", "Pad", "Bass", "Pad", "Pad"});
    ASSERT_EQ(Groups(), (std::vector<std::int32_t>{0, 0, 1, 0, 0}));
    loader->AssignVoiceToGroup(1, 2);
    EXPECT_EQ(loader->GetVoices()[1].identity.mName, "Pad (2)");
    loader->AssignVoiceToGroup(1, 3);
    EXPECT_EQ(loader->GetVoices()[1].identity.mName, "Pad (3)") << "the old suffix goes";
    EXPECT_EQ(voices[1]->groupText, "4");
}

TEST_F(MultiLoader, EditNextGroupWrapsAndASingleGroupStays)
{
    Make(3, false, {"A", "B", "C"});
    ASSERT_EQ(loader->GetCurrentGroup(), 0);
    loader->EditGroup(1);
    loader->EditGroup(1);
    EXPECT_EQ(loader->GetCurrentGroup(), 2);
    loader->EditGroup(1);
    EXPECT_EQ(loader->GetCurrentGroup(), 0) << "wraps to the first enabled group";
    loader->EditGroup(-1);
    EXPECT_EQ(loader->GetCurrentGroup(), 2) << "and back to the last";

    // Disabled groups are passed over; the current group's single off moves on.
    voices[1]->hasSingle = true;
    voices[1]->singleOn = false;
    loader->EditGroup(1);
    EXPECT_EQ(loader->GetCurrentGroup(), 0);
    loader->EditGroup(1);
    EXPECT_EQ(loader->GetCurrentGroup(), 2);

    Make(2, true, {"Same", "Same"});
    groupIds.clear();
    loader->EditGroup(1);
    EXPECT_EQ(loader->GetCurrentGroup(), 0);
    EXPECT_EQ(groupIds, (std::vector<std::string>{"1"})) << "the signals are sent again";
}

TEST_F(MultiLoader, TheGroupMenuListsGroupsAndTheFirstFreeIndex)
{
    Make(3, true, {"Pad", "Pad", "Bass"});
    std::int32_t free = -9;
    const auto items = loader->GetGroupMenuItems(free);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (std::pair<std::int32_t, std::string>{1, "G1: Pad"}));
    EXPECT_EQ(items[1], (std::pair<std::int32_t, std::string>{2, "G2: Bass"}));
    EXPECT_EQ(free, 2);

    Make(2, true, {"A", "B"});
    loader->GetGroupMenuItems(free);
    EXPECT_EQ(free, -1) << "no index left: choosing \"Create New group\" gives -1 and changes nothing";
    loader->AssignVoiceToGroup(0, free);
    EXPECT_EQ(Groups(), (std::vector<std::int32_t>{0, 1}));
}

TEST_F(MultiLoader, SteppingMovesToTheNeighbourAndLoadsItOntoTheGroup)
{
    Make(2, false, {"B", "X"});
    voices[0]->entries = {{DataId("A"), -1}, {DataId("B"), -1}, {DataId("C"), -1}};
    loader->StepVoice(0, 1);
    EXPECT_EQ(voices[0]->selected.mName, "C");
    EXPECT_EQ(host.loads, (std::vector<std::string>{"C/0->0"}));
    loader->StepVoice(0, 1);
    EXPECT_EQ(host.loads.size(), 1u) << "nothing after the last";
    loader->StepVoice(0, -1);
    loader->StepVoice(0, -1);
    EXPECT_EQ(voices[0]->selected.mName, "A");
    loader->StepVoice(0, -1);
    EXPECT_EQ(host.loads.size(), 3u) << "nothing before the first";
}

TEST_F(MultiLoader, AViewWithoutChildrenDisablesEveryLoader)
{
    Make(2, true, {});
    EXPECT_FALSE(voices[0]->enabled);
    EXPECT_FALSE(voices[1]->controlsShown);
    host.children = {DataId("A"), DataId("B")};
    loader->OnCurrentPresetChanged();
    EXPECT_TRUE(voices[0]->enabled);
    EXPECT_TRUE(voices[1]->controlsShown);
}

TEST_F(MultiLoader, RenamingToTheSameNameRecordsNoStepAndAHistoryOutlivesTheLoader)
{
    host.undo = &history;
    Make(2, true, {"Pad", "Bass"});
    const std::int32_t steps = history.GetSize();
    loader->SetSingleName("Pad", 0);
    EXPECT_EQ(history.GetSize(), steps);
    EXPECT_EQ(host.children[0].mName, "Pad");
    now += 10'000'000'000;
    loader->SetSingleName("Warm Pad", 0);
    EXPECT_EQ(host.children[0].mName, "Warm Pad");
    EXPECT_EQ(history.GetSize(), steps + 1);

    loader.reset();
    history.Undo(); // the loader is gone: its step does nothing
    EXPECT_EQ(host.children[0].mName, "Warm Pad");
}

TEST_F(MultiLoader, AResetTellsTheHostAndSignals)
{
    Make(2, true, {"Pad", "Bass"});
    std::vector<std::int32_t> reset;
    PresetMultiLoader::Signals signals;
    signals.singleWasReset = [&](std::int32_t voice) { reset.push_back(voice); };
    PresetMultiLoader resetting(host, {voices[0].get(), voices[1].get()}, signals);
    resetting.OnCurrentPresetChanged();
    EXPECT_TRUE(resetting.ResetVoice(1, ""));
    EXPECT_EQ(host.resets, (std::vector<std::string>{"1:"}));
    EXPECT_EQ(reset, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(voices[1]->text, "");
}

} // namespace
