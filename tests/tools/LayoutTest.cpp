// The layering of the working copy's libraries as their includes show it: a library includes
// nothing of the libraries built on top of it, and the editor builder none of the widgets it makes;
// tools/layers finds no cycle between folders in the working copy and finds one that is planted.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef ZEPH_SOURCE_DIR
#error "ZEPH_SOURCE_DIR must name the working copy"
#endif

namespace fs = std::filesystem;

namespace {

struct IncludeRule
{
    const char* name;
    const char* folder;    // scanned, relative to the working copy
    const char* forbidden; // an include path starting with this breaks the rule
    std::vector<std::string> allowed = {}; // headers under `forbidden` the folder may still include
};

struct IncludeBreach
{
    std::string file;
    int line = 0;
    std::string text;
};

bool IsSourceFile(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".in" || extension == ".mm";
}

// The include path of an `#include "..."` or `#include <...>` line; empty for any other line.
std::string IncludedPath(const std::string& line)
{
    const auto hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#')
        return {};
    const auto word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 7, "include") != 0)
        return {};
    const auto open = line.find_first_of("\"<", word + 7);
    if (open == std::string::npos)
        return {};
    const auto close = line.find(line[open] == '"' ? '"' : '>', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

std::vector<IncludeBreach> Breaches(const IncludeRule& rule, int& scanned)
{
    std::vector<IncludeBreach> breaches;
    const fs::path source = ZEPH_SOURCE_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(source / rule.folder))
    {
        if (!entry.is_regular_file() || !IsSourceFile(entry.path()))
            continue;
        ++scanned;
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);)
        {
            ++number;
            const std::string included = IncludedPath(line);
            if (included.rfind(rule.forbidden, 0) == 0 &&
                std::find(rule.allowed.begin(), rule.allowed.end(), included) == rule.allowed.end())
                breaches.push_back({fs::relative(entry.path(), source).string(), number, line});
        }
    }
    return breaches;
}

TEST(Layout, NoLibraryIncludesALibraryAboveIt)
{
    const IncludeRule rules[] = {
        // Except the two headers the editor's sample widgets are built on: the samples manager's
        // interface and the sample file reader (standard types only).
        {"the editor library includes nothing of the plug-in framework", "jucekestovalib", "wrapperlib/",
         {"wrapperlib/src/actions/SamplesManager/ISamplesManager.h",
          "wrapperlib/src/actions/SamplesManager/SampleFile.h"}},
        // Widgets, the message line among them, register with the builder's factory.
        {"the builder includes no widget", "jucekestovalib/src/DeclarativeUI", "jucekestovalib/src/widgets/"},
        {"the builder includes no action", "jucekestovalib/src/DeclarativeUI", "jucekestovalib/src/actions/"},
        {"the builder includes no tutorial", "jucekestovalib/src/DeclarativeUI", "jucekestovalib/src/Tutorials/"},
        {"the builder includes no preset browser view", "jucekestovalib/src/DeclarativeUI",
         "jucekestovalib/src/PresetBrowserViews/"},
        {"the builder includes no dialog", "jucekestovalib/src/DeclarativeUI", "jucekestovalib/src/dialogs/"},
    };
    for (const IncludeRule& rule : rules)
    {
        int scanned = 0;
        for (const IncludeBreach& breach : Breaches(rule, scanned))
            ADD_FAILURE() << rule.name << ": " << breach.file << ":" << breach.line << ": " << breach.text;
        // Each folder holds dozens of sources: far fewer means the scan itself broke.
        EXPECT_GT(scanned, 20) << rule.name << ": only " << scanned << " files under " << rule.folder;
    }
}

TEST(Layout, TheIncludeScanSeesBothSpellings)
{
    struct Case
    {
        const char* name;
        const char* line;
        const char* included;
    };
    const Case cases[] = {
        {"quoted", "#include \"wrapperlib/src/VST3/BaseController.h\"", "wrapperlib/src/VST3/BaseController.h"},
        {"angled", "#include <wrapperlib/src/Params/ParamValue.h>", "wrapperlib/src/Params/ParamValue.h"},
        {"indented directive", "  #  include \"wrapperlib/x.h\" // why", "wrapperlib/x.h"},
        {"a comment naming one", "// #include \"wrapperlib/x.h\"", ""},
        {"not an include", "#define INCLUDE \"wrapperlib/x.h\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IncludedPath(c.line), c.included) << c.name;
}

// ---- tools/layers ------------------------------------------------------------------------------

struct ToolRun
{
    int status = -1;
    std::string output; // standard output and error together
};

ToolRun RunLayers(const fs::path& root)
{
    const std::string command = "python3 '" + (fs::path(ZEPH_SOURCE_DIR) / "tools/layers").string() +
                                "' --quiet --root '" + root.string() + "' 2>&1";
    ToolRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;)
        run.output.append(buffer.data(), got);
    const int status = pclose(pipe.release());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A scratch copy of the folders the tool reads, removed at the end.
class LayersFixture
{
public:
    LayersFixture()
    {
        char pattern[] = "/tmp/zeph-layers-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            return;
        mRoot = made;
        const fs::path source = ZEPH_SOURCE_DIR;
        for (const char* folder : {"jucekestovalib", "basictools", "platform"})
            fs::copy(source / folder, mRoot / folder, fs::copy_options::recursive);
        fs::create_directories(mRoot / "docs");
        fs::copy_file(source / "docs/architecture.md", mRoot / "docs/architecture.md");
    }
    ~LayersFixture()
    {
        std::error_code ignored;
        if (!mRoot.empty())
            fs::remove_all(mRoot, ignored);
    }
    const fs::path& Root() const { return mRoot; }

    void Append(const std::string& file, const std::string& text) const
    {
        std::ofstream(mRoot / file, std::ios::app) << "\n" << text << "\n";
    }
    // Removes the first line of `file` that holds `text`; false when none does.
    bool RemoveLine(const std::string& file, const std::string& text) const
    {
        std::ifstream in(mRoot / file);
        std::ostringstream kept;
        bool removed = false;
        for (std::string line; std::getline(in, line);) {
            if (!removed && line.find(text) != std::string::npos) {
                removed = true;
                continue;
            }
            kept << line << "\n";
        }
        in.close();
        std::ofstream(mRoot / file, std::ios::trunc) << kept.str();
        return removed;
    }

private:
    fs::path mRoot;
};

TEST(Layout, TheLayersToolFindsNoCycleBetweenTheWorkingCopysFolders)
{
    const ToolRun run = RunLayers(ZEPH_SOURCE_DIR);
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(Layout, TheLayersToolFailsOnAPlantedBreach)
{
    struct Case
    {
        const char* name;
        const char* file;        // relative to the copy
        const char* planted;     // appended to the file; empty: `removed` names a line to remove instead
        const char* removed;
        const char* reported;    // what the tool's report must say
    };
    const Case cases[] = {
        {"the builder includes a widget", "jucekestovalib/src/DeclarativeUI/UIBuilder.cpp",
         "#include \"jucekestovalib/src/widgets/Button.h\"", "", "DeclarativeUI -> widgets"},
        {"the builder includes an action", "jucekestovalib/src/DeclarativeUI/UIBuilderActions.cpp",
         "#include \"jucekestovalib/src/actions/ActionFactory.h\"", "", "DeclarativeUI -> actions"},
        {"the widget set includes a browser view", "jucekestovalib/src/widgets/Button.cpp",
         "#include \"jucekestovalib/src/PresetBrowserViews/PresetBrowser.h\"", "", "widgets -> "},
        {"the editor library includes the controller", "jucekestovalib/src/widgets/Button.cpp",
         "#include \"wrapperlib/src/VST3/BaseController.h\"", "", "includes the plug-in framework"},
        {"a named pair left out of the table", "docs/architecture.md", "", "| `dialogs` ↔ `widgets` |",
         "dialogs -> widgets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayersFixture fixture;
        ASSERT_FALSE(fixture.Root().empty());
        // The copy as it stands is clean: the breach below is what fails it.
        ASSERT_EQ(RunLayers(fixture.Root()).status, 0);
        if (*c.planted != '\0')
            fixture.Append(c.file, c.planted);
        else
            ASSERT_TRUE(fixture.RemoveLine(c.file, c.removed));
        const ToolRun run = RunLayers(fixture.Root());
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.reported), std::string::npos) << run.output;
    }
}

} // namespace
