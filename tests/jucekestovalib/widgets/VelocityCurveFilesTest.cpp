// The stored velocity curves: a save and a load give the points back to six decimals, the
// file is replaced whole, the names a user may give, the folder listing and damaged files.

#include "jucekestovalib/src/widgets/editors/VelocityCurveFiles.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Kestova::JuceKestovaLib::VelocityCurveFiles;
using Points = std::vector<VelocityCurveFiles::Point>;
using Status = VelocityCurveFiles::LoadStatus;

// Checks how velocity curves are stored as XML files under a Factory and a User folder, working on
// a scratch folder for each test. The fixture plants files directly with Put, so that the listing
// and loading can be tested on content the save would never produce, and lists folders to show
// what a save leaves behind. Curves go through save, scan, load and delete by name, and the
// captured log tells which failures are reported. Scan returns nothing without a Factory folder,
// which is why several tests create one first.
class VelocityFiles : public ::testing::Test
{
protected:
    // The root is handed over with its closing slash, as the per-user folder is in the last test.
    std::string Folder() const { return folder.Path().string() + "/"; }
    // Creates the folders on the way first, so a test can name a file in Factory or User without
    // preparing either.
    void Put(const std::string& relative, const std::string& text)
    {
        fs::create_directories((folder.Path() / relative).parent_path());
        ZephTest::WriteFile(folder.Path() / relative, text);
    }
    // The names come in the order the file system gives, and a folder that does not exist makes
    // the iterator throw.
    std::vector<std::string> FilesIn(const std::string& relative) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path() / relative))
            names.push_back(entry.path().filename().string());
        return names;
    }

    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"midi", "description"};
};

} // namespace

TEST_F(VelocityFiles, ASaveThenALoadGivesThePointsBackToSixDecimals)
{
    // The third y has seven decimals on purpose: 0.1234567 is stored as 0.123457, which is off by
    // 3e-7 and so within the 5e-7 allowed below, half of the last decimal.
    const Points points{{0.0f, 0.0f}, {0.25f, 0.125f}, {0.503937f, 0.1234567f}, {1.0f, 1.0f}};
    std::string error;
    ASSERT_TRUE(VelocityCurveFiles::SaveUserCurve(Folder(), "Soft Touch", points, error)) << error;
    EXPECT_EQ(FilesIn("User"), std::vector<std::string>{"Soft Touch.vel"}) << "no temporary file is left";
    const std::string text = ZephTest::ReadFile(folder.Path() / "User" / "Soft Touch.vel");
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string::npos) << text;
    EXPECT_NE(text.find("<velocity-curve-point x=\"0.250000\" y=\"0.125000\""), std::string::npos) << text;
    EXPECT_NE(text.find("y=\"0.123457\""), std::string::npos) << "six decimals, rounded: " << text;

    Put("Factory/Linear.vel", "<rootnode/>");
    Points back;
    // The flag selects the user's curves; the later tests pass false to load from Factory.
    ASSERT_EQ(VelocityCurveFiles::Load(Folder(), "Soft Touch", true, back), Status::kLoaded) << log.All();
    ASSERT_EQ(back.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(back[i].first, points[i].first, 5e-7f) << i;
        EXPECT_NEAR(back[i].second, points[i].second, 5e-7f) << i;
    }
}

TEST_F(VelocityFiles, SavingUnderAnExistingNameReplacesTheFileWhole)
{
    std::string error;
    ASSERT_TRUE(VelocityCurveFiles::SaveUserCurve(Folder(), "Mine", {{0.0f, 0.0f}, {0.5f, 0.9f}, {1.0f, 1.0f}}, error));
    // The second curve is shorter than the first, so a file that was only partly overwritten would
    // show up as extra points or broken XML.
    ASSERT_TRUE(VelocityCurveFiles::SaveUserCurve(Folder(), "Mine", {{0.0f, 0.2f}, {1.0f, 0.8f}}, error));
    Points back;
    // Read takes the full path of a file, so this test needs neither the listing nor a Factory
    // folder.
    ASSERT_EQ(VelocityCurveFiles::Read((folder.Path() / "User" / "Mine.vel").string(), back), Status::kLoaded);
    EXPECT_EQ(back, (Points{{0.0f, 0.2f}, {1.0f, 0.8f}}));
    EXPECT_EQ(FilesIn("User").size(), 1u);
}

TEST_F(VelocityFiles, NamesTheDialogRefusesWriteNothing)
{
    struct Case
    {
        std::string name;
        bool valid;
        const char* message;
    };
    // The length limit includes 32 itself. Dots are allowed characters, so names such as '..' pass
    // the character check and need a rule of their own; a single dot at the end of a longer name
    // is accepted. Letters outside ASCII are refused.
    const Case cases[] = {
        {"Hard (v2) [live] & {x} - 'b'.", true, ""},
        {std::string(32, 'a'), true, ""},
        {std::string(33, 'a'), false, "The name's length cannot exceed 32 characters"},
        {"", false, "Please enter a name for this config"},
        {"sub/name", false, "Please use alphanumeric characters or any of ' _-.&(){}[]'"},
        {"/etc/passwd", false, "Please use alphanumeric characters or any of ' _-.&(){}[]'"},
        {"back\\slash", false, "Please use alphanumeric characters or any of ' _-.&(){}[]'"},
        {"..", false, "Please use a name that is not made of dots or holds no '..'"},
        {"a..b", false, "Please use a name that is not made of dots or holds no '..'"},
        {".", false, "Please use a name that is not made of dots or holds no '..'"},
        {"caf\xC3\xA9", false, "Please use alphanumeric characters or any of ' _-.&(){}[]'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(VelocityCurveFiles::IsValidName(c.name, error), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(error, c.message) << c.name;
            // The save checks the name again by itself and reports the same message, so a caller
            // that skipped IsValidName still writes nothing.
            std::string saveError;
            EXPECT_FALSE(VelocityCurveFiles::SaveUserCurve(Folder(), c.name, {{0.0f, 0.0f}, {1.0f, 1.0f}}, saveError))
                << c.name;
            EXPECT_EQ(saveError, c.message) << c.name;
        }
    }
    // Shows that the name is checked before any folder is created.
    EXPECT_FALSE(fs::exists(folder.Path() / "User")) << "no refused name made the user folder";
    EXPECT_FALSE(fs::exists(folder.Path().parent_path() / "passwd.vel"));
}

TEST_F(VelocityFiles, TheListingNeedsTheFactoryFolderAndTheExactExtension)
{
    Put("User/Mine.vel", "<rootnode/>");
    EXPECT_TRUE(VelocityCurveFiles::Scan(Folder()).empty()) << "no Factory folder: not even user curves";
    Put("Factory/Linear.vel", "<rootnode/>");
    // None of the next three may be listed: the extension in capitals, another extension, and a
    // folder whose name ends in .vel.
    Put("Factory/Loud.VEL", "<rootnode/>");
    Put("Factory/notes.txt", "");
    fs::create_directories(folder.Path() / "Factory" / "Sub.vel");
    const auto entries = VelocityCurveFiles::Scan(Folder());
    ASSERT_EQ(entries.size(), 2u);
    // Factory curves come before the user's, and names are given without their extension.
    EXPECT_EQ(entries[0].name, "Linear");
    EXPECT_FALSE(entries[0].user);
    EXPECT_EQ(entries[1].name, "Mine");
    EXPECT_TRUE(entries[1].user);

    // The result tells whether a file was really removed, so the second call for the same name
    // returns false.
    EXPECT_TRUE(VelocityCurveFiles::DeleteUserCurve(Folder(), "Mine"));
    EXPECT_EQ(VelocityCurveFiles::Scan(Folder()).size(), 1u);
    EXPECT_FALSE(VelocityCurveFiles::DeleteUserCurve(Folder(), "Mine")) << "gone already";
    // The slash and the two dots make this name invalid, which keeps a deletion inside the User
    // folder.
    EXPECT_FALSE(VelocityCurveFiles::DeleteUserCurve(Folder(), "../Factory/Linear")) << "a refused name deletes nothing";
    EXPECT_TRUE(fs::exists(folder.Path() / "Factory" / "Linear.vel"));
}

TEST_F(VelocityFiles, DamagedFilesLoadNothing)
{
    // The output starts out filled, so the test can see that a failed load leaves the caller's
    // points untouched.
    const Points kept{{0.0f, 0.5f}, {1.0f, 0.5f}};
    struct Case
    {
        const char* name;
        const char* text;
        Status status;
        bool logged;
    };
    // In the first case a complete point comes before the broken one, yet it is not handed over
    // either. That incomplete file is the one failure here that is not logged. A file without a
    // rootnode gives the same status as a missing file.
    const Case cases[] = {
        {"a point without y", R"(<rootnode><velocity-curve-point x="0.1" y="0.2"/><velocity-curve-point x="0.5"/></rootnode>)",
         Status::kIncomplete, false},
        {"not XML", "<rootnode><velocity-curve-point x=", Status::kMalformed, true},
        {"a number that is not one", R"(<rootnode><velocity-curve-point x="half" y="0.2"/></rootnode>)", Status::kMalformed,
         true},
        {"no rootnode", "<other/>", Status::kNotFound, true},
    };
    for (const Case& c : cases) {
        Put("Factory/Bad.vel", c.text);
        // Without this, an entry from the previous case would be counted for the current one.
        log.Clear();
        Points points = kept;
        EXPECT_EQ(VelocityCurveFiles::Load(Folder(), "Bad", false, points), c.status) << c.name;
        EXPECT_EQ(points, kept) << c.name << ": the curve stays";
        EXPECT_EQ(log.Count("Kestova::JuceKestovaLib::BrowsableVelocityEditor::LoadProfile") > 0, c.logged)
            << c.name << "\n" << log.All();
    }
    Points points = kept;
    EXPECT_EQ(VelocityCurveFiles::Load(Folder(), "Missing", false, points), Status::kNotFound);
}

TEST_F(VelocityFiles, CoordinatesOutsideZeroToOneAreLimited)
{
    Put("Factory/Wide.vel", R"(<rootnode><velocity-curve-point x="1.5" y="-0.2"/></rootnode>)");
    Points points;
    // Values out of range do not fail the load: 1.5 becomes 1 and -0.2 becomes 0. A file with a
    // single point is loaded as well.
    ASSERT_EQ(VelocityCurveFiles::Load(Folder(), "Wide", false, points), Status::kLoaded);
    EXPECT_EQ(points, (Points{{1.0f, 0.0f}}));
}

// The shipped curves stay in the bundle's folder, the user's live in the per-user folder: the
// listing takes each from its own, and the curves an earlier version saved in the bundle are
// copied over once, while the per-user folder has no "User" of its own.
TEST_F(VelocityFiles, FactoryCurvesComeFromTheBundleAndTheUsersFromTheirOwnFolderTakenOverOnce)
{
    ZephTest::ScratchFolder perUser;
    const std::string own = perUser.Path().string() + "/";
    Put("Factory/Linear.vel", "<rootnode/>");
    Put("User/Old.vel", "<rootnode/>");
    // The result is the number of curves copied. The copy also creates the User folder in the
    // per-user place, and its presence is what stops a second run.
    EXPECT_EQ(VelocityCurveFiles::AdoptUserCurves(Folder(), own), 1);
    EXPECT_TRUE(fs::exists(perUser.Path() / "User" / "Old.vel"));
    EXPECT_TRUE(fs::exists(folder.Path() / "User" / "Old.vel")) << "the bundle's copy stays";
    // A curve added to the bundle after the take-over is not copied, and it is absent from the
    // listing at the end.
    Put("User/Later.vel", "<rootnode/>");
    EXPECT_EQ(VelocityCurveFiles::AdoptUserCurves(Folder(), own), 0) << "once only";

    std::string error;
    ASSERT_TRUE(VelocityCurveFiles::SaveUserCurve(own, "Mine", {{0.0f, 0.0f}, {1.0f, 1.0f}}, error)) << error;
    EXPECT_FALSE(fs::exists(folder.Path() / "User" / "Mine.vel")) << "nothing is saved into the bundle";
    std::vector<std::string> names;
    // With two folders given, the first supplies only the factory curves and the second only the
    // user's.
    for (const auto& entry : VelocityCurveFiles::Scan(Folder(), own))
        names.push_back(entry.name + (entry.user ? " (user)" : ""));
    // The factory curve is left in first place, which the comparison checks; only the user's
    // curves are sorted, so their order in the listing does not matter.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Linear", "Mine (user)", "Old (user)"}));
}
