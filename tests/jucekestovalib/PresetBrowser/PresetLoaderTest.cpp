// The preset loader reads and checks a file whole before the manager sees it: a missing, damaged
// or too new preset changes nothing, answers why, and leaves no undo step open.

#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using namespace Kestova::JuceKestovaLib;
namespace fs = std::filesystem;

struct LoaderLoadTarget : IPresetLoadTarget
{
    void BeginPresetUndoStep(std::int32_t) override { ++begun; }
    void CancelPresetUndoStep() override { ++cancelled; }
    bool Load(const PresetData& preset, std::int32_t) override
    {
        loaded.push_back(preset);
        return true;
    }
    void SetModified(bool) override {}
    void NotifyCurrentPresetChanged() override {}
    int begun = 0;
    int cancelled = 0;
    std::vector<PresetData> loaded;
};

TEST(PresetLoader, ADamagedOrMissingPresetChangesNothingAndSaysWhy)
{
    ZephTest::ScratchFolder folder;
    const std::string major = std::to_string(GetInstrumentMajorVersion(kInstrumentZeph));
    const std::string tooNew = std::to_string(GetInstrumentMajorVersion(kInstrumentZeph) + 1) + ".0.0";
    auto preset = [&](const std::string& name, const std::string& version) {
        PresetData data;
        data.mId.mName = name;
        data.mId.mPackName = "Pack";
        data.mId.mInstrumentId = kInstrumentZeph;
        data.mId.mInstrumentVersion = version;
        data.mValues = {{"Cutoff", 0.3f}};
        const fs::path path = folder.Path() / "Zeph V" / "User" / "Pack" / name;
        PresetRootTest::WritePreset(path, data);
        return path;
    };
    auto write = [&](const std::string& name, const std::string& bytes) {
        const fs::path path = folder.Path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const fs::path good = preset("Good", major + ".2.1");
    std::string truncated;
    {
        std::ifstream file(good, std::ios::binary);
        truncated.assign(std::istreambuf_iterator<char>(file), {});
        truncated.resize(truncated.size() / 2);
    }
    struct Case
    {
        const char* what;
        fs::path path;
        int expected;
        const char* logged;
    };
    const Case cases[] = {
        {"a readable preset", good, PresetLoader::kPrepared, nullptr},
        {"a version without a dot is not checked", preset("NoDot", "3"), PresetLoader::kPrepared, nullptr},
        {"a missing file", folder.Path() / "none", PresetLoader::kNotFound, "The preset can't be found"},
        {"a folder", folder.Path(), PresetLoader::kNotFound, "The preset can't be found"},
        {"garbage", write("garbage", "not a preset at all"), PresetLoader::kUnreadable, "Invalid preset"},
        {"a truncated preset", write("truncated", truncated), PresetLoader::kUnreadable, "Invalid preset"},
        {"a newer major version", preset("Newer", tooNew), PresetLoader::kUnreadable, "needs version"},
        {"an unparsable version", preset("Letters", "abc.1"), PresetLoader::kUnreadable,
         "Error while checking if the current plugin's version is compatible with the preset's version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZephTest::LogCapture log{"preset"};
        LoaderLoadTarget target;
        PresetLoader loader(target);
        const int result = loader.InitPresetToLoad(0, c.path.string(), kInstrumentZeph, true, false);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(loader.HasPendingPreset(), c.expected == PresetLoader::kPrepared);
        EXPECT_EQ(loader.LoadInitializedPreset(), c.expected == PresetLoader::kPrepared);
        EXPECT_EQ(target.loaded.size(), c.expected == PresetLoader::kPrepared ? 1u : 0u);
        EXPECT_FALSE(loader.HasPendingPreset());
        EXPECT_EQ(target.begun, 1);
        EXPECT_EQ(target.cancelled, c.expected == PresetLoader::kPrepared ? 0 : 1) << "a failed load leaves no step open";
        if (c.logged != nullptr) {
            EXPECT_GE(log.Count(c.logged), 1u) << log.All();
        }
    }
}

TEST(PresetLoader, TheLoadedRecordIsTheFilesAndFollowsItsPlaceOnDisk)
{
    ZephTest::ScratchFolder folder;
    PresetData data;
    data.mId.mName = "Inside Name";
    data.mId.mPackName = "Inside Pack";
    data.mId.mInstrumentId = kInstrumentZeph;
    data.mValues = {{"Cutoff", 0.3f}, {"Resonance", 0.7f}};
    const fs::path path = folder.Path() / "Zeph V" / "User" / "Bank" / "Lead";
    PresetRootTest::WritePreset(path, data);
    std::string before;
    {
        std::ifstream file(path, std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(file), {});
    }
    LoaderLoadTarget target;
    PresetLoader loader(target);
    ASSERT_EQ(loader.InitPresetToLoad(0, path.string(), kInstrumentZeph, true, false), PresetLoader::kPrepared);
    ASSERT_TRUE(loader.LoadInitializedPreset());
    ASSERT_EQ(target.loaded.size(), 1u);
    EXPECT_EQ(target.loaded[0].mId.mName, "Lead");
    EXPECT_EQ(target.loaded[0].mId.mPackName, "Bank");
    EXPECT_EQ(target.loaded[0].mValues.at("Resonance"), 0.7f);
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), before) << "loading never rewrites the file";
    EXPECT_FALSE(loader.LoadInitializedPreset()) << "nothing is pending after a load";
}

} // namespace

namespace {

// A manager whose sound is a two-part host preset, for loads into its parts.
struct PartTarget : IPresetLoadTarget
{
    void BeginPresetUndoStep(std::int32_t) override {}
    void CancelPresetUndoStep() override { ++cancelled; }
    bool Load(const PresetData&, std::int32_t) override { return true; }
    void SetModified(bool) override {}
    void NotifyCurrentPresetChanged() override {}
    const PresetData* GetCurrentPreset() const override { return &current; }
    void OnPartPrepared(std::int32_t part) override { prepared.push_back(part); }
    PresetData current;
    std::vector<std::int32_t> prepared;
    int cancelled = 0;
};

} // namespace

TEST(PresetLoader, APartLoadMakesThePresetThatPartOrEmptiesItWithoutAFile)
{
    ZephTest::ScratchFolder folder;
    PresetData stored;
    stored.mId = PresetRootTest::MakeIdentity(0);
    stored.mValues["Cutoff"] = 0.3f;
    const fs::path file = PresetRootTest::PresetPath(folder.Path(), stored.mId);
    PresetRootTest::WritePreset(file, stored);

    PartTarget target;
    target.current.mId = PresetDataId("Songs", "Two Parts", "Pad", "Me");
    target.current.mId.mInstrumentId = kInstrumentZeph;
    target.current.mValues["Cutoff"] = 0.9f;
    ASSERT_TRUE(target.current.ConvertPresetToOrvaneSlot(1, 1));
    target.current.mValues["_Slot2_Cutoff"] = 0.7f;
    PresetLoader loader(target);

    ASSERT_EQ(loader.InitPresetToLoad(2, file.string(), kInstrumentZeph, false, false), PresetLoader::kPrepared);
    EXPECT_EQ(loader.GetPendingPreset().mId.mInstrumentId, kInstrumentHostV5);
    EXPECT_EQ(loader.GetPendingPreset().mValues.at("_Slot2_Cutoff"), 0.3f);
    EXPECT_EQ(loader.GetPendingPreset().mId.mInstrumentPart2, stored.mId.mInstrumentId);

    ASSERT_EQ(loader.InitPresetToLoad(2, (folder.Path() / "none").string(), kInstrumentZeph, false, false),
              PresetLoader::kPrepared);
    const PresetData& emptied = loader.GetPendingPreset();
    EXPECT_EQ(emptied.mValues.count("_Slot2_Cutoff"), 0u) << "part 2 emptied";
    EXPECT_EQ(emptied.mValues.at("_Slot1_Cutoff"), 0.9f) << "part 1 kept";
    EXPECT_EQ(emptied.mId.mMode, 1);
    EXPECT_EQ(target.prepared, (std::vector<std::int32_t>{2, 2}));

    EXPECT_EQ(loader.InitPresetToLoad(3, file.string(), kInstrumentZeph, false, false), PresetLoader::kUnreadable);
    EXPECT_FALSE(loader.HasPendingPreset());
    EXPECT_EQ(target.cancelled, 1) << "a refused part leaves no undo step open";
}
