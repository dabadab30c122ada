// The README and docs/ as a newcomer follows them: the README's two commands are the ones CI runs,
// and every file or folder of the working copy or of the build they name exists.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include "support/Regex.h"
#include <sstream>
#include <string>
#include <vector>

#ifndef ZEPH_SOURCE_DIR
#error "ZEPH_SOURCE_DIR must name the working copy"
#endif
#ifndef ZEPH_BINARY_DIR
#error "ZEPH_BINARY_DIR must name the build folder"
#endif
#ifndef ZEPH_BENCH_BUILT
#error "ZEPH_BENCH_BUILT must say whether bench/ is built (0 or 1)"
#endif
#ifndef ZEPH_RACK_IMAGES_BUILT
#error "ZEPH_RACK_IMAGES_BUILT must say whether the rack test screen's pictures are drawn (0 or 1)"
#endif

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> DocumentFiles()
{
    const fs::path source = ZEPH_SOURCE_DIR;
    std::vector<fs::path> files{source / "README.md"};
    for (const auto& entry : fs::directory_iterator(source / "docs"))
        if (entry.path().extension() == ".md")
            files.push_back(entry.path());
    std::sort(files.begin() + 1, files.end());
    return files;
}

// The shell lines of the fenced block under the README's "## Two commands", comments removed,
// each split at "&&" into single commands.
std::vector<std::string> ReadmeCommands(const std::string& readme)
{
    std::vector<std::string> commands;
    const auto heading = readme.find("\n## Two commands");
    if (heading == std::string::npos)
        return commands;
    const auto open = readme.find("```sh\n", heading);
    const auto close = open == std::string::npos ? open : readme.find("```", open + 6);
    if (close == std::string::npos)
        return commands;
    std::istringstream block(readme.substr(open + 6, close - open - 6));
    for (std::string line; std::getline(block, line);)
    {
        line = line.substr(0, line.find('#'));
        for (std::size_t start = 0; start <= line.size();)
        {
            const auto end = std::min(line.find("&&", start), line.size());
            std::string command = line.substr(start, end - start);
            command.erase(0, command.find_first_not_of(' '));
            command.erase(command.find_last_not_of(' ') + 1);
            if (!command.empty())
                commands.push_back(command);
            start = end + 2;
        }
    }
    return commands;
}

// The commands of CI's stages ("stage NAME COMMAND...") in the order it runs them.
std::vector<std::string> CiCommands(const std::string& script)
{
    std::vector<std::string> commands;
    const std::regex stage(R"(^stage\s+\S+\s+(.+?)\s*$)");
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch match;
        if (std::regex_match(line, match, stage))
            commands.push_back(match[1]);
    }
    return commands;
}

// Paths into the working copy or the build: a known top folder, then at least one more name. A path
// that opens a code span may go on past a space ("resources/Zeph V_gui.xml"): then both the span
// and its first word are candidates, and either may exist.
struct NamedPath
{
    std::string first;
    std::string span;
};

std::string WithoutTrailingPunctuation(std::string path)
{
    while (!path.empty() && (path.back() == '.' || path.back() == ',' || path.back() == ':'))
        path.pop_back();
    return path;
}

std::vector<NamedPath> NamedPaths(const std::string& text)
{
    static const std::regex path(
        R"((?:^|[\s`(\[|"'])((?:build|tools|tests|bench|docs|cmake|engine|basictools|platform|wrapperlib|jucekestovalib|zeph|resources)/[A-Za-z0-9_.%+\-/]*))");
    std::vector<NamedPath> paths;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it)
    {
        const auto start = static_cast<std::size_t>(it->position(1));
        const auto after = start + static_cast<std::size_t>(it->length(1));
        // "folder/<name>" and "folder/..." name a kind of file, not one file.
        if (after < text.size() && (text[after] == '<' || text[after] == '*'))
            continue;
        NamedPath named{WithoutTrailingPunctuation((*it)[1]), {}};
        if (named.first.find("..") != std::string::npos || named.first.back() == '-')
            continue;
        if (start > 0 && text[start - 1] == '`')
        {
            const auto close = text.find('`', start);
            if (close != std::string::npos)
                named.span = WithoutTrailingPunctuation(text.substr(start, close - start));
        }
        paths.push_back(named);
    }
    return paths;
}

// What a run writes rather than what the build makes: the demo's files, CTest's folders and the
// debug files the installer keeps beside the build.
bool IsRunOutput(const std::string& path)
{
    static const char* const outputs[] = {"build/demo.wav", "build/demo.mid", "build/demo.params", "build/Testing",
                                          "build/zeph_vst3.vst3.debug"};
    for (const char* output : outputs)
        if (path.rfind(output, 0) == 0)
            return true;
    return false;
}

bool Exists(const fs::path& path)
{
    std::error_code error;
    if (fs::exists(path, error))
        return true;
    // A class named by its file's stem ("widgets/ADSREnvelope").
    for (const char* extension : {".h", ".cpp", ".py"})
        if (fs::exists(fs::path(path.string() + extension), error))
            return true;
    return false;
}

} // namespace

TEST(Docs, TheReadmesTwoCommandsAreWhatCiRunsFirst)
{
    const auto readme = ReadmeCommands(ReadText(fs::path(ZEPH_SOURCE_DIR) / "README.md"));
    const auto ci = CiCommands(ReadText(fs::path(ZEPH_SOURCE_DIR) / ".ci" / "run"));
    ASSERT_EQ(readme, (std::vector<std::string>{"tools/setup", "tools/demo", "tools/test"}));
    ASSERT_GE(ci.size(), readme.size());
    EXPECT_EQ(std::vector<std::string>(ci.begin(), ci.begin() + static_cast<long>(readme.size())), readme);
}

TEST(Docs, EveryNamedFileOfTheWorkingCopyOrTheBuildExists)
{
    const fs::path source = ZEPH_SOURCE_DIR;
    const fs::path build = ZEPH_BINARY_DIR;
    int checked = 0;
    for (const auto& file : DocumentFiles())
    {
        for (const auto& named : NamedPaths(ReadText(file)))
        {
            const bool inBuild = named.first.rfind("build/", 0) == 0;
            if (inBuild &&
                (IsRunOutput(named.first) || (!ZEPH_BENCH_BUILT && named.first.rfind("build/bench/", 0) == 0)
                 || (!ZEPH_RACK_IMAGES_BUILT && named.first.rfind("build/tests/rack-images", 0) == 0)))
                continue;
            const auto place = [&](const std::string& path) { return inBuild ? build / path.substr(6) : source / path; };
            const bool found = Exists(place(named.first)) || (!named.span.empty() && Exists(place(named.span)));
            EXPECT_TRUE(found) << fs::relative(file, source).string() << " names " << named.first
                               << ", which is not at " << place(named.first).string();
            ++checked;
        }
    }
    // The documents name a few hundred paths: far fewer means the scan itself broke.
    EXPECT_GT(checked, 100);
}

TEST(Docs, TheReadmeLinksOnlyToPagesThatExist)
{
    const fs::path source = ZEPH_SOURCE_DIR;
    const std::string readme = ReadText(source / "README.md");
    const std::regex link(R"(\]\(([^)#]+)\))");
    int links = 0;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), link); it != std::sregex_iterator(); ++it, ++links)
        EXPECT_TRUE(fs::exists(source / (*it)[1].str())) << "README links to " << (*it)[1];
    EXPECT_GT(links, 5);
}
