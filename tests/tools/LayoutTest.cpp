// The layering of the working copy's libraries as their includes show it: a library includes
// nothing of the libraries built on top of it, and the editor builder none of the widgets it makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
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
        // Widgets register with the builder's factory; the builder owns only the message line and
        // wires every parameter widget's tooltip.
        {"the builder includes no widget", "jucekestovalib/src/DeclarativeUI", "jucekestovalib/src/widgets/",
         {"jucekestovalib/src/widgets/MessageManager.h", "jucekestovalib/src/widgets/Tooltip.h"}},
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

} // namespace
