#include "basictools/resources/DynamicLibrary.h"
#include "basictools/resources/Resources.h"

#include "basictools/log/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace Kestova;
namespace fs = std::filesystem;

namespace {

struct Line
{
    std::int32_t level;
    std::string text;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& line)
{
    return os << "{" << line.level << ", \"" << line.text << "\"}";
}

// A plug-in bundle laid out as hosts install it:
//   <root>/zeph_vst3.vst3/Contents/x86_64-linux/zeph_vst3.so, data in Contents/resources/,
// next to a working copy's data/resources and a per-user program-data folder.
struct Bundle
{
    ZephTest::ScratchFolder scratch;
    std::string root = scratch.Path().string();
    std::string contents = root + "/zeph_vst3.vst3/Contents";
    std::string moduleFolder = contents + "/x86_64-linux";
    std::string module = moduleFolder + "/zeph_vst3.so";
    std::string programData = root + "/programdata";
    std::string workingCopy = root + "/zeph_vst3.vst3/data/resources";
    std::vector<Line> lines;

    Bundle()
    {
        fs::create_directories(moduleFolder);
        fs::create_directories(contents + "/resources");
        fs::create_directories(programData);
        ZephTest::WriteFile(module, "not really a library");
    }

    std::string developerFolder = root + "/dev";

    Resources::Location location(bool developer = false) const
    {
        return {module, programData, true, developer ? developerFolder : std::string()};
    }

    Resources make(bool developer = false)
    {
        return Resources(location(developer), [this](std::int32_t level, const std::string& text) {
            lines.push_back({level, text});
        });
    }
};

// Runs the body with the process's current folder set to `folder`.
class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const fs::path& folder) : mPrevious(fs::current_path()) { fs::current_path(folder); }
    ~ScopedCurrentFolder() { fs::current_path(mPrevious); }

private:
    fs::path mPrevious;
};

} // namespace

TEST(Resources, ConstructionLogsProgramDataModuleAndProductName)
{
    Bundle b;
    Resources r = b.make();
    const std::vector<Line> expected = {
        {LOG_INFO, "[CONF] ProgramData Path : " + b.programData},
        {LOG_NOTICE, "[CONF] GetDyLibFullPath filename:" + b.module},
        {LOG_NOTICE, "[CONF] productname:zeph_vst3"},
    };
    EXPECT_EQ(b.lines, expected);
    EXPECT_EQ(r.GetProductName(), "zeph_vst3");
    EXPECT_EQ(r.GetProductDataFolder(), b.programData + "/Kestova/zeph_vst3/");
}

TEST(Resources, ConstructionEdgeCases)
{
    struct Case
    {
        const char* name;
        Resources::Location location;
        std::vector<Line> expected;
        std::string product;
    };
    const Case cases[] = {
        {"missing program data and module",
         {"", "", false, ""},
         {{LOG_INFO, "[CONF] ProgramData Path : "},
          {LOG_ERROR, "[CONF] ProgramData not found - Path : "},
          {LOG_NOTICE, "[CONF] GetDyLibFullPath filename:"},
          {LOG_NOTICE, "[CONF] DyLibFullPath not found - Path : "}},
         ""},
        {"trailing separators removed after logging",
         {"/p/Zeph V.vst3/Contents/x86_64-linux/Zeph V.so", "/pd//", true, ""},
         {{LOG_INFO, "[CONF] ProgramData Path : /pd//"},
          {LOG_NOTICE, "[CONF] GetDyLibFullPath filename:/p/Zeph V.vst3/Contents/x86_64-linux/Zeph V.so"},
          {LOG_NOTICE, "[CONF] productname:Zeph V"}},
         "Zeph V"},
        {"legacy product name", {"/p/Orvane 3.so", "/pd", true, ""},
         {{LOG_INFO, "[CONF] ProgramData Path : /pd"},
          {LOG_NOTICE, "[CONF] GetDyLibFullPath filename:/p/Orvane 3.so"},
          {LOG_NOTICE, "[CONF] productname:Orvane 4"}},
         "Orvane 4"},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines;
        Resources r(c.location, [&](std::int32_t level, const std::string& text) { lines.push_back({level, text}); });
        EXPECT_EQ(lines, c.expected) << c.name;
        EXPECT_EQ(r.GetProductName(), c.product) << c.name;
    }
}

TEST(Resources, RowsComeOnlyFromAbsoluteFolders)
{
    // Relative or empty module and program-data paths would make rows that resolve against the
    // host's current folder (an empty module path gave rows "/" and "/resources/").
    struct Case
    {
        const char* name;
        Resources::Location location;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        // A module right below the root has no bundle folder: no rows at the root itself.
        {"no program data", {"/p/Zeph V.so", "", false, ""}, {"/p/", "/p/resources/"}},
        {"relative program data", {"/p/Zeph V.so", "pd", true, ""}, {"/p/", "/p/resources/"}},
        {"empty module path", {"", "/pd", true, ""}, {"/pd/Kestova//", "/pd/Kestova//resources/"}},
        {"relative module path", {"x86_64-linux/zeph.so", "/pd", true, ""},
         {"/pd/Kestova/zeph/", "/pd/Kestova/zeph/resources/"}},
        {"relative module path, developer folder", {"zeph.so", "/pd", true, "/dev"},
         {"/dev/", "/pd/Kestova/zeph/", "/pd/Kestova/zeph/resources/"}},
        {"developer switch that is not an absolute folder", {"zeph.so", "/pd", true, "1"},
         {"/pd/Kestova/zeph/", "/pd/Kestova/zeph/resources/"}},
        {"developer switch relative", {"zeph.so", "/pd", true, "dev"},
         {"/pd/Kestova/zeph/", "/pd/Kestova/zeph/resources/"}},
        {"nothing absolute", {"zeph.so", "", false, ""}, {}},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines;
        Resources r(c.location, [&](std::int32_t level, const std::string& text) { lines.push_back({level, text}); });
        EXPECT_EQ(r.GetSearchFolders(), c.folders) << c.name;
        std::string folder;
        EXPECT_FALSE(r.FindLibraryFile("zeph.so", folder, false)) << c.name;
    }
}

TEST(Resources, SearchListForAModuleInsideABundle)
{
    Bundle b;
    Resources r = b.make();
    b.lines.clear();
    const std::vector<std::string> expected = {
        b.moduleFolder + "/",
        b.moduleFolder + "/resources/",
        b.contents + "/resources/",
        b.contents + "/",
        b.programData + "/Kestova/zeph_vst3/",
        b.programData + "/Kestova/zeph_vst3/resources/",
    };
    EXPECT_EQ(r.GetSearchFolders(), expected);
    const std::vector<Line> lines = {
        {LOG_NOTICE, "[CONF] Get Current Binary Folder absolute path:" + b.moduleFolder + "/"},
        {LOG_NOTICE, "[CONF] Get Program Data Product Absolute path:" + b.programData + "/Kestova/zeph_vst3/"},
    };
    EXPECT_EQ(b.lines, lines);
}

TEST(Resources, DeveloperSwitchAddsItsFolderAndWorkingCopyRows)
{
    Bundle b;
    Resources r = b.make(true);
    b.lines.clear();
    const std::vector<std::string> expected = {
        b.moduleFolder + "/",
        b.moduleFolder + "/resources/",
        b.contents + "/resources/",
        b.contents + "/",
        b.developerFolder + "/",
        b.root + "/zeph_vst3.vst3/data/resources/",
        b.programData + "/Kestova/zeph_vst3/",
        b.programData + "/Kestova/zeph_vst3/resources/",
    };
    EXPECT_EQ(r.GetSearchFolders(), expected);
    ASSERT_EQ(b.lines.size(), 3u);
    EXPECT_EQ(b.lines[1], (Line{LOG_NOTICE, "[CONF] Get Working copy resources folder:" + b.workingCopy + "/"}));
}

TEST(Resources, DeveloperSwitchIsPassedAsSetAndTakenOnlyAsAnAbsoluteFolder)
{
    struct Case
    {
        const char* name;
        const char* value;
        bool row; // the folder is searched
    };
    const Case cases[] = {{"unset", nullptr, false}, {"one", "1", false}, {"relative", "dev/res", false},
                          {"absolute", "/opt/zeph-dev", true}};
    for (const auto& c : cases) {
        ZephTest::ScopedEnv dev("ZEPH_DEV_RESOURCES", c.value);
        const Resources::Location location = Resources::SystemLocation();
        EXPECT_EQ(location.developerFolder, c.value != nullptr ? c.value : "") << c.name;
        std::vector<Line> lines;
        Resources r(location, [&](std::int32_t level, const std::string& text) { lines.push_back({level, text}); });
        const auto folders = r.GetSearchFolders();
        EXPECT_EQ(std::count(folders.begin(), folders.end(), "/opt/zeph-dev/"), c.row ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(folders.begin(), folders.end(), ""), 0) << c.name;
        const bool warned = std::any_of(lines.begin(), lines.end(), [](const Line& l) {
            return l.level == LOG_WARNING && l.text.find("ZEPH_DEV_RESOURCES") != std::string::npos;
        });
        EXPECT_EQ(warned, c.value != nullptr && !c.row) << c.name;
    }
}

// With the developer switch on and no main folder yet, a data file in the host's current folder
// never wins over the bundle's: the current folder is not searched at all.
TEST(Resources, TheCurrentFolderIsNeverSearched)
{
    Bundle b;
    ZephTest::ScratchFolder elsewhere;
    ZephTest::WriteFile(elsewhere.Path() / "zeph_vst3.xml", "<planted/>");
    ZephTest::WriteFile(elsewhere.Path() / "only-here.xml", "<planted/>");
    ZephTest::WriteFile(b.contents + "/resources/zeph_vst3.xml", "<bundle/>");
    ScopedCurrentFolder cwd(elsewhere.Path());
    for (const bool developer : {false, true}) {
        Resources r = b.make(developer);
        std::string folder;
        EXPECT_TRUE(r.FindResourceFile("zeph_vst3.xml", folder)) << developer;
        EXPECT_EQ(folder, b.contents + "/resources/") << developer;
        folder = "unchanged";
        EXPECT_FALSE(r.FindResourceFile("only-here.xml", folder)) << developer;
    }
}

TEST(Resources, SystemLocationIsThisModuleAndTheProgramDataOverride)
{
    ZephTest::ScratchFolder pd;
    ZephTest::ScopedEnv programData("ZEPH_PROGRAMDATA", pd.Path().c_str());
    Resources r;
    EXPECT_EQ(r.GetProductName(), "test_basictools_resources");
    EXPECT_EQ(r.GetProductDataFolder(), pd.Path().string() + "/Kestova/test_basictools_resources/");
}

TEST(Resources, AddNewResourcesPathGoesInFrontOnceAndBecomesTheMainFolder)
{
    Bundle b;
    Resources r = b.make();
    b.lines.clear();
    r.AddNewResourcesPath("/d/x");
    EXPECT_EQ(b.lines.front(), (Line{LOG_INFO, "AddNewResourcesPath : /d/x"}));
    EXPECT_EQ(r.GetSearchFolders().front(), "/d/x/");
    EXPECT_EQ(r.GetResourcesFolder(), "/d/x/");
    const auto sizeAfterFirst = r.GetSearchFolders().size();
    EXPECT_EQ(sizeAfterFirst, 7u);

    r.AddNewResourcesPath("/e");
    r.AddNewResourcesPath("/d/x/");
    const auto folders = r.GetSearchFolders();
    EXPECT_EQ(folders.size(), 8u);
    EXPECT_EQ(folders[0], "/d/x/");
    EXPECT_EQ(folders[1], "/e/");
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "/d/x/"), 1);
    EXPECT_EQ(r.GetResourcesFolder(), "/d/x/");

    b.lines.clear();
    r.AddNewResourcesPath("");
    EXPECT_EQ(r.GetSearchFolders().size(), 8u);
    EXPECT_EQ(b.lines, (std::vector<Line>{{LOG_INFO, "AddNewResourcesPath : "}}));
}

TEST(Resources, MainFolderIsSetWithASeparatorAndItsAbsenceIsLogged)
{
    Bundle b;
    Resources r = b.make();
    b.lines.clear();
    EXPECT_EQ(r.GetResourcesFolder(), "");
    EXPECT_EQ(b.lines, (std::vector<Line>{{LOG_ERROR, "Resources Folder not yet defined"}}));

    struct Case
    {
        const char* name;
        std::string folder;
        std::string expected;
    };
    const Case cases[] = {{"separator appended", "/r", "/r/"}, {"kept", "/r/", "/r/"}, {"empty stays empty", "", ""}};
    for (const auto& c : cases) {
        r.SetResourcesFolder(c.folder);
        b.lines.clear();
        EXPECT_EQ(r.GetResourcesFolder(), c.expected) << c.name;
    }
}

TEST(Resources, FindsAFileInTheBundleResourcesFolder)
{
    const char* testData = std::getenv("ZEPH_TEST_DATA");
    ASSERT_NE(testData, nullptr) << "run through ctest";
    Bundle b;
    const std::string conf = ZephTest::ReadFile(fs::path(testData) / "resources" / "log.conf");
    ZephTest::WriteFile(b.contents + "/resources/log.conf", conf);
    Resources r = b.make();
    b.lines.clear();
    std::string folder = "unchanged";
    EXPECT_TRUE(r.FindResourceFile("log.conf", folder));
    EXPECT_EQ(folder, b.contents + "/resources/");
    ASSERT_EQ(b.lines.size(), 3u); // two list-building lines, then the find
    EXPECT_EQ(b.lines.back(), (Line{LOG_INFO, "[CONF] File found on " + b.contents + "/resources/log.conf"}));
    EXPECT_EQ(ZephTest::ReadFile(folder + "log.conf"), conf);
}

TEST(Resources, MissListsEveryTriedPathAtInfoOrWarning)
{
    Bundle b;
    for (bool loud : {false, true}) {
        Resources r = b.make();
        r.SetResourcesFolder(b.root + "/main");
        r.GetSearchFolders();
        b.lines.clear();
        std::string folder = "unchanged";
        EXPECT_FALSE(r.FindResourceFile("log.conf", folder, loud));
        EXPECT_EQ(folder, "unchanged");
        std::string misses;
        for (const auto& f : r.GetSearchFolders())
            misses += f + "log.conf\n";
        EXPECT_EQ(b.lines, (std::vector<Line>{{loud ? LOG_WARNING : LOG_INFO, "[CONF] File not found on " + misses}}))
            << "loud " << loud;
    }
}

TEST(Resources, MainFolderWinsAndAbsolutePathsAreCheckedAsTheyAre)
{
    Bundle b;
    fs::create_directories(b.root + "/main");
    ZephTest::WriteFile(b.root + "/main/gui.xml", "<a/>");
    ZephTest::WriteFile(b.moduleFolder + "/gui.xml", "<b/>");
    Resources r = b.make();
    r.SetResourcesFolder(b.root + "/main");
    r.GetSearchFolders();

    struct Case
    {
        const char* name;
        std::string path;
        bool loud;
        bool found;
        std::string folder;
        Line line;
    };
    const Case cases[] = {
        {"main folder first", "gui.xml", false, true, b.root + "/main/",
         {LOG_INFO, "[CONF] File found on " + b.root + "/main/gui.xml"}},
        {"absolute existing", b.module, false, true, "", {-1, ""}},
        {"absolute folder exists too", b.contents, false, true, "", {-1, ""}},
        {"absolute missing", b.root + "/none.xml", false, false, "unchanged",
         {LOG_INFO, "[CONF] File not found: " + b.root + "/none.xml"}},
        {"absolute missing loud", b.root + "/none.xml", true, false, "unchanged",
         {LOG_WARNING, "[CONF] File not found: " + b.root + "/none.xml"}},
    };
    for (const auto& c : cases) {
        b.lines.clear();
        std::string folder = "unchanged";
        EXPECT_EQ(r.FindResourceFile(c.path, folder, c.loud), c.found) << c.name;
        EXPECT_EQ(folder, c.folder) << c.name;
        if (c.line.level >= 0)
            EXPECT_EQ(b.lines, std::vector<Line>{c.line}) << c.name;
        else
            EXPECT_TRUE(b.lines.empty()) << c.name;
    }
}

TEST(Resources, LibrariesAreNeverTakenFromTheCurrentFolderOrTheWorkingCopy)
{
    Bundle b;
    ZephTest::ScratchFolder project; // a folder a host might be started in
    ZephTest::WriteFile(project / "planted.so", "code");
    fs::create_directories(b.workingCopy);
    ZephTest::WriteFile(b.workingCopy + "/planted.so", "code");
    ZephTest::WriteFile(b.workingCopy + "/skin.xml", "<a/>");
    ScopedCurrentFolder cwd(project.Path());

    struct Case
    {
        const char* name;
        bool developer;
        std::string file;
        bool library;
        bool found;
        std::string folder;
    };
    const Case cases[] = {
        {"data from current folder, switch off", false, "planted.so", false, false, "unchanged"},
        // The current folder is never searched: the working copy's file is found.
        {"data from current folder, switch on", true, "planted.so", false, true, b.workingCopy + "/"},
        {"data from working copy, switch off", false, "skin.xml", false, false, "unchanged"},
        {"data from working copy, switch on", true, "skin.xml", false, true, b.workingCopy + "/"},
        {"library, switch off", false, "planted.so", true, false, "unchanged"},
        {"library, switch on", true, "planted.so", true, false, "unchanged"},
        {"library climbing out of its folder", true, "../planted.so", true, false, "unchanged"},
    };
    for (const auto& c : cases) {
        Resources r = b.make(c.developer);
        std::string folder = "unchanged";
        const bool found = c.library ? r.FindLibraryFile(c.file, folder) : r.FindResourceFile(c.file, folder);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(folder, c.folder) << c.name;
    }
}

TEST(Resources, LibrariesComeFromModuleAndInstalledRowsNotFromAddedFolders)
{
    Bundle b;
    ZephTest::ScratchFolder added;
    ZephTest::WriteFile(added / "engine.so", "code");
    fs::create_directories(b.programData + "/Kestova/zeph_vst3/resources");
    ZephTest::WriteFile(b.programData + "/Kestova/zeph_vst3/resources/codec.so", "code");
    fs::create_directories(b.moduleFolder + "/resources");
    ZephTest::WriteFile(b.moduleFolder + "/resources/engine.so", "code");

    Resources r = b.make();
    r.AddNewResourcesPath(added.Path().string());
    r.AddNewResourcesPath(b.moduleFolder + "/resources"); // a library row stays one when re-added
    std::string folder;
    EXPECT_TRUE(r.FindLibraryFile("engine.so", folder));
    EXPECT_EQ(folder, b.moduleFolder + "/resources/");
    EXPECT_TRUE(r.FindLibraryFile("codec.so", folder));
    EXPECT_EQ(folder, b.programData + "/Kestova/zeph_vst3/resources/");

    fs::remove(b.moduleFolder + "/resources/engine.so");
    folder = "unchanged";
    EXPECT_FALSE(r.FindLibraryFile("engine.so", folder));
    EXPECT_TRUE(r.FindResourceFile("engine.so", folder));
    EXPECT_EQ(folder, added.Path().string() + "/");
}

TEST(DynamicLibrary, MissingLibraryAnswersFalseWithTheLoaderMessage)
{
    DynamicLibrary lib;
    EXPECT_FALSE(lib.LoadLib("/nonexistent/zeph_missing.so"));
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_NE(lib.GetErrorText().find("/nonexistent/zeph_missing.so"), std::string::npos) << lib.GetErrorText();
    EXPECT_NE(lib.GetErrorText().find("No such file or directory"), std::string::npos) << lib.GetErrorText();
}

TEST(DynamicLibrary, LoadsATestLibraryAndResolvesItsSymbol)
{
    DynamicLibrary lib;
    ASSERT_TRUE(lib.LoadLib(ZEPH_FIXTURE_LIBRARY)) << lib.GetErrorText();
    using Answer = int (*)();
    auto answer = lib.SymbolAs<Answer>("zeph_fixture_answer");
    ASSERT_NE(answer, nullptr) << lib.GetErrorText();
    EXPECT_EQ(answer(), 42);
}

TEST(DynamicLibrary, LoadedFromTheBundleThroughTheResourceRows)
{
    Bundle b;
    fs::copy_file(ZEPH_FIXTURE_LIBRARY, b.moduleFolder + "/zeph_fixture.so");
    Resources r = b.make();
    DynamicLibrary lib;
    ASSERT_TRUE(LoadLibraryFromResources("zeph_fixture.so", lib, r)) << lib.GetErrorText();
    EXPECT_EQ(lib.SymbolAs<int (*)()>("zeph_fixture_answer")(), 42);

    DynamicLibrary broken;
    EXPECT_FALSE(LoadLibraryFromResources("zeph_vst3.so", broken, r)); // exists, not a library
    EXPECT_FALSE(broken.GetErrorText().empty());
    DynamicLibrary missing;
    EXPECT_FALSE(LoadLibraryFromResources("nothing.so", missing, r));
}
