#include "basictools/resources/Paths.h"

#include "platform/ModulePath.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kestova;

TEST(Paths, PureFunctionsOnSlashSeparatedPaths)
{
    struct Case
    {
        const char* name;
        std::function<std::string(const std::string&)> function;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"parent drops trailing separators", GetParentDirectory, "/a/b/", "/a"},
        {"parent of a file", GetParentDirectory, "/a/b/c.so", "/a/b"},
        {"parent of several trailing separators", GetParentDirectory, "/a/b///", "/a"},
        {"parent of a bare file name", GetParentDirectory, "file.txt", ""},
        {"parent of a top-level entry", GetParentDirectory, "/a", ""},
        {"parent of empty", GetParentDirectory, "", ""},
        {"file name", GetFileName, "/x/y/zeph_vst3.so", "zeph_vst3.so"},
        {"file name without folder", GetFileName, "plain", "plain"},
        {"file name of a folder path", GetFileName, "/x/y/", ""},
        {"remove last extension", RemoveExtension, "a.b.c", "a.b"},
        {"remove extension keeps folder dots", RemoveExtension, "a/b.c/d", "a/b.c/d"},
        {"remove extension without dot", RemoveExtension, "/a/b", "/a/b"},
        {"remove extension in bundle", RemoveExtension, "/p/Zeph V.vst3/Zeph V.so", "/p/Zeph V.vst3/Zeph V"},
        {"extension of a file", GetFileExtension, "a.txt", ".txt"},
        {"extension with dot only in folder", GetFileExtension, "/dir.d/file", "/dir.d/file"},
        {"extension without dot", GetFileExtension, "file", "file"},
        {"extension of a dotted name", GetFileExtension, "/x/archive.tar.gz", ".gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.function(c.input), c.expected) << c.name << " (" << c.input << ")";
}

TEST(Paths, FolderAboveData)
{
    struct Case
    {
        const char* name;
        std::string path;
        bool answer;
        std::string folder;
    };
    const Case cases[] = {
        {"file inside data", "/w/data/gui.xml", true, "/w"},
        {"file inside another folder", "/w/skins/gui.xml", false, "/w/skins"},
        {"folder named like data", "/w/database/gui.xml", false, "/w/database"},
        {"data folder itself with slash", "/w/data/", false, "/w"},
        {"file in a nested data folder", "/w/data/data/x", true, "/w/data"},
    };
    for (const auto& c : cases) {
        std::string folder = "untouched";
        EXPECT_EQ(GetFolderAboveData(c.path, folder), c.answer) << c.name;
        EXPECT_EQ(folder, c.folder) << c.name;
    }
}

TEST(Paths, ModuleAndHostPathsOfATestProgram)
{
    const std::string module = GetDyLibFullPath();
    EXPECT_EQ(module, Platform::CurrentModulePath());
    EXPECT_EQ(GetFileName(module), "test_basictools_resources");
    EXPECT_EQ(GetHostFullPath(), Platform::ExecutablePath());
}

TEST(Paths, KnownProgramDataFolderFollowsTheOverride)
{
    ZephTest::ScopedEnv programData("ZEPH_PROGRAMDATA", "/tmp/zeph-pd/");
    std::string folder = "before";
    ASSERT_TRUE(GetKnownFolderPath(KnownFolder::ProgramData, folder));
    EXPECT_EQ(folder, "/tmp/zeph-pd");
}

TEST(Paths, TestModulePredicates)
{
    struct Case
    {
        const char* name;
        std::string path;
        bool ui;
        bool wrapper;
    };
    const Case cases[] = {
        {"ui test program", "/b/tests/test_uilib", true, false},
        {"ui test library with lib prefix", "/b/libtest_uilib.so", true, false},
        {"wrapper test program", "/b/test_wrapperlib", false, true},
        {"the plug-in", "/p/zeph_vst3.vst3/Contents/x86_64-linux/zeph_vst3.so", false, false},
        {"similar name", "/b/test_uilib_extra", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUILibTestModule(c.path), c.ui) << c.name;
        EXPECT_EQ(IsWrapperLibTestModule(c.path), c.wrapper) << c.name;
    }
    EXPECT_FALSE(IsUILibTestModule());
    EXPECT_FALSE(IsWrapperLibTestModule());
}
