// The info viewer's refusals before an edit is written: names that cannot be files (and a user
// bank called "Factory"), and a move of several presets into a bank that already holds one of
// them, whether the database knows the other preset or only the disk does.

#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"
#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetInfoEditRules.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Kestova::JuceKestovaLib;
using DatabaseTest::Query;
namespace fs = std::filesystem;

TEST(PresetInfoEditRules, BankAndPresetNamesThatCannotBeFilesAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* bank;
        const char* name;
        bool soundDesign;
        const char* message; // empty: allowed
    };
    const Case cases[] = {
        {"My Bank", "Warm Pad", false, ""},
        {"Factory", "Warm Pad", false, "This bank name is not allowed."},
        {"Factory", "Warm Pad", true, ""},
        {"My/Bank", "Warm Pad", false, "This bank name is not allowed."},
        {" My Bank", "Warm Pad", false, "This bank name is not allowed."},
        {"My Bank", "CON", false, "This preset name is not allowed."},
        {"My Bank", "..", false, "This preset name is not allowed."},
        {"My Bank", "Pad.", false, "This preset name is not allowed."},
        {"My Bank", "", false, "This preset name is not allowed."},
    };
    for (const Case& c : cases) {
        const std::optional<EditRefusal> refusal = CheckSingleEditNames(c.bank, c.name, c.soundDesign);
        if (std::string(c.message).empty()) {
            EXPECT_FALSE(refusal.has_value()) << c.bank << " / " << c.name;
        } else {
            ASSERT_TRUE(refusal.has_value()) << c.bank << " / " << c.name;
            EXPECT_EQ(refusal->mTitle, "Action canceled");
            EXPECT_EQ(refusal->mMessage, c.message);
        }
    }
}

class PresetInfoMove : public testing::Test
{
protected:
    void SetUp() override
    {
        // "Preset i" in "Pack i%12", user when i is odd, instrument 22 when i%4 == 3.
        PresetRootTest::GenerateRoot(mRoot, 26);
        mController.InitFilters(false);
    }
    std::string KeyOf(std::size_t i)
    {
        const fs::path path = PresetRootTest::PresetPath(mRoot, PresetRootTest::MakeIdentity(i));
        return Query(mDb, "SELECT key_id FROM Preset_Id WHERE file_path = '" + NormalizePresetPath(path.string()) + "'");
    }
    // A user preset of this product named `name` in `pack`, written at `folder` (default: the
    // pack's own folder), and with `indexed` also given a database row.
    void AddUserPreset(const std::string& name, const std::string& pack, const fs::path& folder = {},
                       bool indexed = false)
    {
        PresetData preset;
        preset.mId = PresetRootTest::MakeIdentity(1);
        preset.mId.mName = name;
        preset.mId.mPackName = pack;
        const fs::path path = folder.empty() ? PresetRootTest::PresetPath(mRoot, preset.mId) : folder / name;
        PresetRootTest::WritePreset(path, preset);
        if (indexed) {
            ASSERT_GT(mController.addPresetFromFile(preset.mId, path.string(), 1, true, false), 0);
        }
    }

    ZephTest::ScratchFolder mFolder;
    fs::path mRoot = mFolder.Path();
    fs::path mDb = mRoot / "db.db3";
    PresetBrowserController mController{mDb.string(), {"Zeph V", "Poly Synth V"}, kInstrumentZeph, ""};
};

TEST_F(PresetInfoMove, AMoveIntoABankWithoutThoseNamesGoesAhead)
{
    const std::vector<std::string> keys = {KeyOf(1), KeyOf(5)};
    ASSERT_FALSE(keys[0].empty());
    ASSERT_FALSE(keys[1].empty());
    EXPECT_FALSE(FindMoveConflict(mController, keys, "Pack 9", false).has_value());
    EXPECT_FALSE(FindMoveConflict(mController, keys, "A New Bank", false).has_value());
    EXPECT_FALSE(FindMoveConflict(mController, {"999999", "not a key"}, "Pack 9", false).has_value())
        << "keys without a preset move nothing";
}

TEST_F(PresetInfoMove, ANameTakenInTheTargetBankOnDiskOrInTheDatabaseRefusesTheWholeMove)
{
    const std::vector<std::string> keys = {KeyOf(1), KeyOf(5)};
    // Only on disk: the second preset's name already lies in the target bank's folder.
    AddUserPreset("Preset 5", "Pack 9");
    std::optional<EditRefusal> refusal = FindMoveConflict(mController, keys, "Pack 9", false);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->mTitle, "Overwriting");
    EXPECT_EQ(refusal->mMessage, "You are trying to move a multiple selection, but one of the preset is already "
                                 "existing.\nOperation not permitted.");

    // Only in the database: a preset of the first one's name that says it is in "Pack 7" while its
    // file lies elsewhere.
    AddUserPreset("Preset 1", "Pack 7", mRoot / "Zeph V" / "User" / "Elsewhere", true);
    ASSERT_EQ(Query(mDb, "SELECT COUNT(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE "
                         "pi.name = 'Preset 1' AND p.name = 'Pack 7'"),
              "1");
    refusal = FindMoveConflict(mController, {KeyOf(1)}, "Pack 7", false);
    ASSERT_TRUE(refusal.has_value()) << "the database holds that name in the bank";
    EXPECT_EQ(refusal->mTitle, "Overwriting");
    EXPECT_FALSE(FindMoveConflict(mController, {KeyOf(5)}, "Pack 7", false).has_value());
}

} // namespace
