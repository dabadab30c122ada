// The installation of a downloaded pack into the user's folders: the pack's presets merged into
// the library (the user's other files kept, files of the same name replaced), its shared folder
// and its samples placed, the host's preset folders of every version gathered into the current
// one, the marker last; and a pack that cannot be placed whole (a link, a file where a folder is
// or the reverse, a file that cannot be written) refused with every user folder as it was and
// the download kept for another try.

#include "support/LogCapture.h"
#include "support/SoundStoreSupport.h"
#include "support/TestSupport.h"

#include "jucekestovalib/src/SoundStore/PackInstaller.h"

#include <gtest/gtest.h>

namespace {

using namespace SoundStoreTest;

class PackInstallTest : public ::testing::Test
{
protected:
    fs::path Root() const { return mFolder.Path(); }
    fs::path Library() const { return Root() / "Presets"; }
    fs::path Shared() const { return Root() / "Shared"; }
    fs::path Samples() const { return Root() / "Samples"; }
    fs::path Download(const std::string& pack) const { return Root() / "tmp" / pack; }
    PackInstaller Installer() const { return PackInstaller({Library(), Shared(), Samples(), Root() / "tmp"}); }

    // A downloaded pack: its marker, and `files` (paths inside the download folder).
    void Downloaded(const std::string& pack, const std::map<std::string, std::string>& files)
    {
        WriteFile(Download(pack) / "Presets" / (pack + ".json"), "{}");
        for (const auto& [path, bytes] : files)
            WriteFile(Download(pack) / path, bytes);
    }
    std::string UserFolders() const
    {
        return TreeDigest(Library()) + TreeDigest(Shared()) + TreeDigest(Samples());
    }

    ZephTest::ScratchFolder mFolder;
};

TEST_F(PackInstallTest, APackMergesIntoTheUsersFoldersAndReplacesOnlyItsOwnFiles)
{
    WriteFile(Library() / "Zeph V" / "User" / "Dusk" / "Mine", "the user's own preset");
    WriteFile(Library() / "Zeph V" / "User" / "Dusk" / "Bright", "an older Bright");
    WriteFile(Samples() / "Dusk" / "kept.wav", "the user's sample");
    Downloaded("Dusk", {{"Presets/Zeph V/User/Dusk/Bright", "new Bright"},
                        {"Presets/Zeph V/User/Dusk/Dark", "new Dark"},
                        {"Shared/Dusk/about.txt", "about"},
                        {"Samples/Dusk/pad.wav", "pad samples"}});
    ASSERT_TRUE(Installer().InstallDownloadedPack("Dusk"));
    EXPECT_EQ(ReadFile(Library() / "Zeph V" / "User" / "Dusk" / "Mine"), "the user's own preset");
    EXPECT_EQ(ReadFile(Library() / "Zeph V" / "User" / "Dusk" / "Bright"), "new Bright");
    EXPECT_EQ(ReadFile(Library() / "Zeph V" / "User" / "Dusk" / "Dark"), "new Dark");
    EXPECT_EQ(ReadFile(Shared() / "Dusk" / "about.txt"), "about");
    EXPECT_EQ(ReadFile(Samples() / "Dusk" / "pad.wav"), "pad samples");
    EXPECT_EQ(ReadFile(Samples() / "Dusk" / "kept.wav"), "the user's sample");
    EXPECT_TRUE(Installer().IsPackInstalled("Dusk"));
    // Nothing of the copy's own (staged or set-aside files) is left anywhere, and the download is used up.
    for (const fs::path& folder : {Library(), Shared(), Samples()})
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    EXPECT_FALSE(fs::exists(Download("Dusk") / "Presets"));
    EXPECT_FALSE(fs::exists(Download("Dusk") / "Shared"));
    EXPECT_FALSE(fs::exists(Download("Dusk") / "Samples"));
}

TEST_F(PackInstallTest, TheHostsPresetFoldersOfEveryVersionEndInTheCurrentOne)
{
    Downloaded("Tour", {{"Presets/Orvane 5/User/Tour/a", "own a"},
                        {"Presets/Orvane 5/User/Tour/c", "own c"},
                        {"Presets/Orvane/User/Tour/a", "unversioned a"},
                        {"Presets/Orvane/User/Tour/d", "unversioned d"},
                        {"Presets/Orvane 4/User/Tour/a", "older a"},
                        {"Presets/Orvane 4/User/Tour/b", "older b"},
                        {"Presets/Zeph V/User/Tour/z", "zeph"}});
    ASSERT_TRUE(Installer().InstallDownloadedPack("Tour", {"Orvane", "Orvane 5"}));
    const fs::path current = Library() / "Orvane 5" / "User" / "Tour";
    // The union, the other folders (by name: "Orvane", then "Orvane 4") over the current one's own.
    EXPECT_EQ(ReadFile(current / "a"), "older a");
    EXPECT_EQ(ReadFile(current / "b"), "older b");
    EXPECT_EQ(ReadFile(current / "c"), "own c");
    EXPECT_EQ(ReadFile(current / "d"), "unversioned d");
    EXPECT_FALSE(fs::exists(Library() / "Orvane"));
    EXPECT_FALSE(fs::exists(Library() / "Orvane 4"));
    EXPECT_EQ(ReadFile(Library() / "Zeph V" / "User" / "Tour" / "z"), "zeph");

    // Without a host name the folders go in as they are.
    Downloaded("Plain", {{"Presets/Orvane 4/User/Plain/a", "a"}});
    ASSERT_TRUE(Installer().InstallDownloadedPack("Plain"));
    EXPECT_TRUE(fs::exists(Library() / "Orvane 4" / "User" / "Plain" / "a"));
}

TEST_F(PackInstallTest, APackThatCannotBePlacedWholeChangesNothing)
{
    WriteFile(Library() / "Zeph V" / "User" / "Mine" / "Keep", "the user's preset");
    WriteFile(Library() / "Zeph V" / "User" / "Held" / "Bright", "the user's Bright");
    WriteFile(Samples() / "Taken", "a file where a pack wants a folder");
    const std::string longName(240, 'n'); // fits, but the copy's staging name beside it does not
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> files;
        bool link;        // a link to /etc at "Presets/Zeph V/User/<pack>/link"
        const char* why;  // in the logged refusal
    };
    const Case cases[] = {
        {"a link in the download", {{"Presets/Zeph V/User/Linked/a", "a"}}, true, "neither a regular file"},
        {"a file over the user's folder", {{"Presets/Zeph V/User/Mine", "a file"}}, false, "cannot replace it"},
        {"a folder over the user's file", {{"Samples/Taken/x.wav", "x"}}, false, "cannot go there"},
        {"a file that cannot be written",
         {{"Presets/Zeph V/User/Held/Bright", "the pack's Bright"}, {"Presets/Zeph V/User/Held/new", "new"},
          {"Shared/Held/about.txt", "about"}, {"Samples/Held/" + longName, "too long to stage"}},
         false, "File name too long"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pack = "Pack" + std::to_string(++n);
        Downloaded(pack, c.files);
        if (c.link) {
            fs::create_directories(Download(pack) / "Presets" / "Zeph V" / "User" / "Linked");
            fs::create_directory_symlink("/etc", Download(pack) / "Presets" / "Zeph V" / "User" / "Linked" / "link");
        }
        const std::string before = UserFolders();
        const std::string download = TreeDigest(Download(pack));
        ZephTest::LogCapture log({"internal"});
        EXPECT_FALSE(Installer().InstallDownloadedPack(pack));
        EXPECT_EQ(UserFolders(), before);
        EXPECT_FALSE(Installer().IsPackInstalled(pack));
        EXPECT_GE(log.Count(c.why), 1u) << "no line says \"" << c.why << "\"";
        EXPECT_GE(log.Count("Error when installing downloaded preset pack:"), 1u);
        // The download stays as it came, for another try.
        EXPECT_EQ(TreeDigest(Download(pack)), download);
    }
    EXPECT_EQ(ReadFile(Library() / "Zeph V" / "User" / "Held" / "Bright"), "the user's Bright");
    EXPECT_FALSE(fs::exists(Shared() / "Held"));
}

TEST_F(PackInstallTest, CopiesIntoAFolderAreAllOrNothingToo)
{
    WriteFile(Root() / "from" / "a", "a");
    WriteFile(Root() / "from" / "sub" / "b", "b");
    ASSERT_TRUE(Installer().CopyIntoFolder(Root() / "from", Root() / "to" / "deep"));
    EXPECT_EQ(ReadFile(Root() / "to" / "deep" / "from" / "sub" / "b"), "b");
    ASSERT_TRUE(Installer().CopyFolderContents(Root() / "from", Root() / "flat"));
    EXPECT_EQ(ReadFile(Root() / "flat" / "a"), "a");

    WriteFile(Root() / "bad" / "ok", "ok");
    WriteFile(Root() / "bad" / std::string(240, 'x'), "cannot be staged");
    EXPECT_FALSE(Installer().CopyFolderContents(Root() / "bad", Root() / "made" / "here"));
    EXPECT_FALSE(fs::exists(Root() / "made")) << "the folders the failed copy made stay";
    EXPECT_FALSE(Installer().CopyFolderContents(Root() / "bad" / "ok", Root() / "flat"));
}

} // namespace
