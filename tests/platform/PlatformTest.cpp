#include "platform/DynamicLibrary.h"
#include "platform/KnownFolders.h"
#include "platform/ModulePath.h"
#include "platform/Thread.h"
#include "platform/Utf16.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

using namespace Kestova::Platform;
using ZephTest::ScopedEnv;

TEST(ModulePath, TestProgramIsItsOwnModuleAndTheHost)
{
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    EXPECT_TRUE(std::filesystem::exists(exe));
    EXPECT_EQ(CurrentModulePath(), exe);
}

TEST(ModulePath, AddressInASharedLibraryNamesThatLibrary)
{
    DynamicLibrary libm;
    ASSERT_TRUE(libm.Open("libm.so.6")) << libm.LastError();
    void* cosine = libm.Symbol("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_NE(ModulePathOf(cosine).find("libm"), std::string::npos) << ModulePathOf(cosine);
}

TEST(DynamicLibrary, MissingLibraryReportsTheLoaderMessage)
{
    DynamicLibrary lib;
    EXPECT_FALSE(lib.Open("/nonexistent/libnothing.so"));
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_NE(lib.LastError().find("libnothing.so"), std::string::npos) << lib.LastError();
}

TEST(DynamicLibrary, MissingSymbolIsNullWithAMessage)
{
    DynamicLibrary libm;
    ASSERT_TRUE(libm.Open("libm.so.6"));
    EXPECT_EQ(libm.Symbol("no_such_symbol_here"), nullptr);
    EXPECT_FALSE(libm.LastError().empty());
    using Cos = double (*)(double);
    EXPECT_DOUBLE_EQ(libm.SymbolAs<Cos>("cos")(0.0), 1.0);
}

TEST(DynamicLibrary, MovedLibraryStaysLoadedOnce)
{
    DynamicLibrary a;
    ASSERT_TRUE(a.Open("libm.so.6"));
    DynamicLibrary b = std::move(a);
    EXPECT_FALSE(a.IsOpen()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(b.IsOpen());
    b.Close();
    EXPECT_EQ(b.Symbol("cos"), nullptr);
}

struct FolderCase
{
    const char* name;
    const char* zephProgramData;
    const char* xdgDataHome;
    const char* home;
    std::string expected;
};

TEST(KnownFolders, ProgramDataFollowsOverrideThenXdgThenHome)
{
    const FolderCase cases[] = {
        {"override wins", "/tmp/pd/", "/xdg", "/home/u", "/tmp/pd"},
        {"xdg data home", nullptr, "/xdg/data", "/home/u", "/xdg/data"},
        {"empty xdg ignored", nullptr, "", "/home/u", "/home/u/.local/share"},
        {"home default", nullptr, nullptr, "/home/u", "/home/u/.local/share"},
        {"relative override ignored", "pd", "/xdg", "/home/u", "/xdg"},
        {"dot override ignored", ".", nullptr, "/home/u", "/home/u/.local/share"},
        {"relative xdg ignored", nullptr, "xdg/data", "/home/u", "/home/u/.local/share"},
        {"empty override ignored", "", "/xdg", "/home/u", "/xdg"},
    };
    for (const auto& c : cases) {
        ScopedEnv a("ZEPH_PROGRAMDATA", c.zephProgramData);
        ScopedEnv b("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnv h("HOME", c.home);
        EXPECT_EQ(ProgramDataFolder(), c.expected) << c.name;
    }
}

TEST(KnownFolders, RelativeOrEmptyValuesAreIgnoredAndNamed)
{
    ScopedEnv a("ZEPH_PROGRAMDATA", "presets");
    ScopedEnv b("XDG_DATA_HOME", "");
    ScopedEnv h("HOME", "u");
    std::vector<std::string> ignored;
    const std::string folder = ProgramDataFolder(&ignored);
    EXPECT_TRUE(folder.empty() || folder.front() == '/') << "from the password database, or none: " << folder;
    EXPECT_EQ(ignored, (std::vector<std::string>{"$ZEPH_PROGRAMDATA is not an absolute path (\"presets\"): ignored",
                                                 "$XDG_DATA_HOME is empty: ignored",
                                                 "$HOME is not an absolute path (\"u\"): ignored"}));
    ScopedEnv d("XDG_DESKTOP_DIR", "desk");
    const std::string desktop = DesktopFolder();
    EXPECT_TRUE(desktop.empty() || desktop.front() == '/') << desktop;
}

TEST(KnownFolders, DesktopIsXdgThenDesktopFolderThenHome)
{
    ZephTest::ScratchFolder home;
    ScopedEnv h("HOME", home.Path().c_str());
    {
        ScopedEnv d("XDG_DESKTOP_DIR", "/some/desk");
        EXPECT_EQ(DesktopFolder(), "/some/desk");
    }
    ScopedEnv d("XDG_DESKTOP_DIR", nullptr);
    EXPECT_EQ(DesktopFolder(), home.Path().string());
    std::filesystem::create_directory(home.Path() / "Desktop");
    EXPECT_EQ(DesktopFolder(), (home.Path() / "Desktop").string());
}

TEST(Thread, IdsDifferBetweenThreadsAndAreStable)
{
    const auto mine = CurrentThreadId();
    EXPECT_EQ(CurrentThreadId(), mine);
    std::uint32_t other = 0;
    std::thread([&] { other = CurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(Utf16, RoundTripsAndRepairsBadInput)
{
    EXPECT_EQ(ToUtf16("Zeph \xC3\xA9 \xF0\x9F\x8E\xB9"), u"Zeph \u00e9 \U0001F3B9");
    EXPECT_EQ(FromUtf16(u"Zeph \u00e9 \U0001F3B9"), "Zeph \xC3\xA9 \xF0\x9F\x8E\xB9");
    EXPECT_EQ(ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(FromUtf16(lone), "a\xEF\xBF\xBD" "b");
}

TEST(DynamicLibrary, ResourceLayerNamesMatchOpenAndLastError)
{
    DynamicLibrary lib;
    EXPECT_FALSE(lib.LoadLib("/nonexistent/libnothing.so"));
    EXPECT_EQ(&lib.GetErrorText(), &lib.LastError());
    EXPECT_NE(lib.GetErrorText().find("libnothing.so"), std::string::npos);
    EXPECT_TRUE(lib.LoadLib("libm.so.6")) << lib.GetErrorText();
    EXPECT_TRUE(lib.IsOpen());
}
