// The build never links an object made from other headers than the working copy's:
// - every object ninja knows lists, among its dependencies, the project headers its sources include
//   (a unity batch those of each source it names), so that editing one rebuilds its users;
// - a header edited while a compile reads it (an editor saving, a checkout during a build) never
//   leaves a cache entry that hands that object out for the header's other text.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef ZEPH_SOURCE_DIR
#error "ZEPH_SOURCE_DIR must name the working copy"
#endif
#ifndef ZEPH_BINARY_DIR
#error "ZEPH_BINARY_DIR must name the build folder"
#endif

namespace fs = std::filesystem;

namespace {

using ZephTest::ReadFile;
using ZephTest::WriteFile;

// The standard output of a shell command, and whether it exited with 0.
bool RunCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return pclose(pipe) == 0;
}

std::string Quoted(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

fs::path Normal(const fs::path& path)
{
    return path.lexically_normal();
}

// `ninja -t deps`: each object with the files its last compile read.
std::map<fs::path, std::set<fs::path>> NinjaDeps(const fs::path& build)
{
    std::map<fs::path, std::set<fs::path>> deps;
    std::string text;
    if (!RunCommand("ninja -C " + Quoted(build.string()) + " -t deps 2>/dev/null", text))
        return deps;
    std::istringstream lines(text);
    std::set<fs::path>* current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            current = nullptr;
        } else if (line[0] != ' ') {
            const auto colon = line.find(": #deps");
            current = colon == std::string::npos ? nullptr : &deps[Normal(build / line.substr(0, colon))];
        } else if (current != nullptr) {
            const auto start = line.find_first_not_of(' ');
            const fs::path file = line.substr(start);
            current->insert(Normal(file.is_absolute() ? file : build / file));
        }
    }
    return deps;
}

// The quoted includes a source makes outside any conditional block: `#include "x"` lines and
// the sources a unity batch names.
std::vector<std::string> PlainIncludes(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream lines(text);
    int depth = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line[hash] != '#')
            continue;
        const auto word = line.find_first_not_of(" \t", hash + 1);
        const std::string directive = word == std::string::npos ? std::string() : line.substr(word);
        if (directive.rfind("if", 0) == 0)
            ++depth;
        else if (directive.rfind("endif", 0) == 0)
            --depth;
        else if (depth == 0 && directive.rfind("include", 0) == 0) {
            const auto open = directive.find('"');
            const auto close = open == std::string::npos ? open : directive.find('"', open + 1);
            if (close != std::string::npos)
                names.push_back(directive.substr(open + 1, close - open - 1));
        }
    }
    return names;
}

// Where the compiler finds a quoted include of `from`: beside it, then in the project's include
// folders.
fs::path FindInclude(const fs::path& from, const std::string& name)
{
    const fs::path asWritten = name;
    if (asWritten.is_absolute())
        return fs::exists(asWritten) ? Normal(asWritten) : fs::path();
    for (const fs::path& folder : {from.parent_path(), fs::path(ZEPH_SOURCE_DIR),
                                   fs::path(ZEPH_BINARY_DIR) / "generated"}) {
        const fs::path candidate = folder / asWritten;
        if (fs::is_regular_file(candidate))
            return Normal(candidate);
    }
    return {};
}

bool InsideSources(const fs::path& file)
{
    const auto source = Normal(fs::path(ZEPH_SOURCE_DIR)).string() + "/";
    const auto build = Normal(fs::path(ZEPH_BINARY_DIR)).string() + "/";
    const auto text = file.string();
    return text.rfind(source, 0) == 0 && text.rfind(build, 0) != 0;
}

TEST(BuildDependencies, EveryObjectListsTheHeadersItsSourcesInclude)
{
    const fs::path build = Normal(fs::path(ZEPH_BINARY_DIR));
    if (!fs::exists(build / "build.ninja"))
        GTEST_SKIP() << "not a Ninja build folder";
    const auto deps = NinjaDeps(build);
    ASSERT_FALSE(deps.empty()) << "ninja -t deps listed nothing in " << build;

    size_t objects = 0, unityObjects = 0, checked = 0;
    std::vector<std::string> missing;
    for (const auto& [object, files] : deps) {
        if (object.extension() != ".o")
            continue;
        // The object's own source: a unity batch in the build folder, or one of ours.
        std::vector<fs::path> sources;
        for (const auto& file : files) {
            const auto extension = file.extension();
            if (extension == ".cxx" && file.filename().string().rfind("unity_", 0) == 0) {
                ++unityObjects;
                // The build's batches name their sources relative to the batch file.
                for (const auto& name : PlainIncludes(ReadFile(file)))
                    sources.push_back(Normal(fs::path(name).is_absolute() ? fs::path(name) : file.parent_path() / name));
                break;
            }
            if (extension == ".cpp" && InsideSources(file)) {
                sources.push_back(file);
                break;
            }
        }
        if (sources.empty())
            continue;
        ++objects;
        for (const auto& source : sources) {
            if (files.count(source) == 0) {
                missing.push_back(object.string() + " does not list its source " + source.string());
                continue;
            }
            for (const auto& name : PlainIncludes(ReadFile(source))) {
                const auto header = FindInclude(source, name);
                if (header.empty() || !InsideSources(header))
                    continue;
                ++checked;
                if (files.count(header) == 0)
                    missing.push_back(object.string() + " does not list " + header.string() + " (included by "
                                      + source.string() + ")");
            }
        }
    }
    // A build of this tree has hundreds of our objects, unity batches among them, and thousands of
    // includes: far fewer means the listing was not read.
    EXPECT_GT(objects, 200u);
    EXPECT_GT(unityObjects, 100u);
    EXPECT_GT(checked, 2000u);
    EXPECT_TRUE(missing.empty()) << missing.size() << " headers missing, the first: " << missing.front();
}

// The build's compiler launcher, one argument a line (written at configure time; empty without
// ccache).
std::vector<std::string> CompilerLauncher()
{
    std::vector<std::string> words;
    std::istringstream lines(ReadFile(fs::path(ZEPH_BINARY_DIR) / "compiler-launcher.txt"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            words.push_back(line);
    return words;
}

struct EditDuringCompile {
    const char* name;
    // The compiler, as a shell script: the edit is made before or after it reads the header.
    bool editBeforeRead;
};

void PrintTo(const EditDuringCompile& edit, std::ostream* out)
{
    *out << edit.name;
}

class CompilerCache : public ::testing::TestWithParam<EditDuringCompile> {};

// A header is edited in the middle of a compile through the build's own launcher (with a cache
// of its own). Whatever the object holds, compiling again with the header's text as it is now,
// and again after putting back its first text, must each give the object of that text.
TEST_P(CompilerCache, HeaderEditedDuringCompileNeverServesTheWrongObject)
{
    const auto launcher = CompilerLauncher();
    if (launcher.empty())
        GTEST_SKIP() << "the build uses no compiler cache";
    const fs::path folder = fs::temp_directory_path()
        / ("zeph-cache-race-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(folder);
    fs::create_directories(folder / "src");
    fs::create_directories(folder / "obj");
    const fs::path header = folder / "src" / "value.h";
    const fs::path source = folder / "src" / "value.cpp";
    const fs::path marker = folder / "edit";
    WriteFile(source, "#include \"value.h\"\nint value() { return VALUE; }\n");
    const auto setValue = [&](int value) {
        WriteFile(header, "#define VALUE " + std::to_string(value) + "\n");
        // An old header, as one that has not been touched for a day.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(header, old);
        fs::last_write_time(source, old);
    };
    // Named like the compiler so that the cache treats it as one.
    const fs::path compiler = folder / "g++";
    const std::string edit = "if [ -f " + Quoted(marker.string()) + " ]; then echo '#define VALUE 2' > "
        + Quoted(header.string()) + "; fi\n";
    WriteFile(compiler, std::string("#!/bin/sh\n") + "for a in \"$@\"; do [ \"$a\" = -E ] && exec c++ \"$@\"; done\n"
                                + (GetParam().editBeforeRead ? edit : "") + "c++ \"$@\" || exit $?\n"
                                + (GetParam().editBeforeRead ? "" : edit));
    fs::permissions(compiler, fs::perms::owner_all);

    std::string command = "cd " + Quoted((folder / "obj").string()) + " && CCACHE_DIR="
        + Quoted((folder / "cache").string());
    for (const auto& word : launcher)
        command += " " + Quoted(word);
    command += " " + Quoted(compiler.string()) + " -O2 -MD -MT value.o -MF value.o.d -c " + Quoted(source.string())
        + " -o value.o 2>&1 && objdump -d value.o";
    // The constant the object returns.
    const auto compiled = [&]() {
        std::string output;
        EXPECT_TRUE(RunCommand(command, output)) << output;
        const auto at = output.find("mov    $0x");
        return at == std::string::npos ? -1 : std::atoi(output.substr(at + 10, 1).c_str());
    };
    const auto headerValue = [&]() {
        const auto text = ReadFile(header);
        return std::atoi(text.substr(text.rfind(' ') + 1).c_str());
    };

    setValue(1);
    WriteFile(marker, "");
    const int first = compiled();
    fs::remove(marker);
    EXPECT_TRUE(first == 1 || first == 2) << "the object returns " << first;
    EXPECT_EQ(compiled(), headerValue()) << "compiled again with the header as it is now";
    setValue(1);
    EXPECT_EQ(compiled(), 1) << "compiled again after putting back the header's first text";
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Edits, CompilerCache,
                         ::testing::Values(EditDuringCompile{"BeforeTheCompilerReadsIt", true},
                                           EditDuringCompile{"AfterTheCompilerReadIt", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
