// A new user's first start, as the JUCE host runs the plug-in: a copy of the built bundle that
// nobody may write (a system-wide install), a second, writable copy, and a data folder with
// nothing in it. The editor opens,
// the per-user preset root is made and holds the database, the factory bank is listed from the
// bundle, and the bundle's files stay as they were. A second copy of the bundle lists each preset
// once, and a database path that cannot be opened still leaves an editor.

#include "HostRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

namespace fs = std::filesystem;
using namespace ZephTest::Host;

// Open to any local client: the plug-in may run as another user than the server.
const char* const kScreenWithoutAccessControl = "-screen 0 1920x1200x24 +extension GLX -ac";
constexpr uid_t kOrdinaryUser = 65534;

// Every file of `folder` with its bytes and mode, folders with their mode.
std::map<std::string, std::string> Tree(const fs::path& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).string();
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::string record = std::to_string(status.st_mode) + ":";
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            record += bytes.str();
        }
        tree[relative] = record;
    }
    return tree;
}

// The shipped bundle without what earlier runs of the build's own tree left in its preset folder.
void CopyBundle(const fs::path& to)
{
    fs::create_directories(to);
    const fs::path from = ZEPH_VST3_BUNDLE;
    for (auto entry = fs::recursive_directory_iterator(from); entry != fs::recursive_directory_iterator(); ++entry) {
        const fs::path relative = entry->path().lexically_relative(from);
        const std::string name = relative.filename().string();
        if (name.rfind("db.db3", 0) == 0 || name == "FactoryEdit" || (relative.begin()->string() == "Contents" && name == "tmp")) {
            if (entry->is_directory())
                entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_directory())
            fs::create_directories(to / relative);
        else
            fs::copy(entry->path(), to / relative);
    }
}

void SetWritable(const fs::path& folder, bool writable)
{
    const auto bits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        fs::permissions(entry.path(), bits, writable ? fs::perm_options::add : fs::perm_options::remove);
    fs::permissions(folder, bits, writable ? fs::perm_options::add : fs::perm_options::remove);
}

// Rows of the database whose file lies under `prefix` (all rows with an empty prefix), as the
// sqlite3 tool reads them (the scratch paths hold no quote); -1 when it cannot be read.
long Rows(const fs::path& database, const std::string& prefix)
{
    const std::string command = "sqlite3 -readonly '" + database.string() +
                                "' \"SELECT COUNT(*) FROM Preset_Id WHERE substr(file_path, 1, " +
                                std::to_string(prefix.size()) + ") = '" + prefix + "' OR " +
                                (prefix.empty() ? "1" : "0") + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    char* end = nullptr;
    const long count = read ? std::strtol(line, &end, 10) : -1;
    return read && end != line ? count : -1;
}

// The copies are made writable again whatever the test's outcome, so that they can be removed.
struct WritableAgain
{
    std::vector<fs::path> mFolders;
    ~WritableAgain()
    {
        for (const fs::path& folder : mFolders)
            SetWritable(folder, true);
    }
};

long FactoryPresets(const fs::path& bundle)
{
    long count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(bundle / "Contents/preset/Zeph V/Factory"))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

TEST(PresetRootHost, ANewUserOnAReadOnlyCopiedBundleGetsAPresetRootAndEachPresetOnce)
{
    ZephTest::ScratchFolder work;
    const fs::path data = work.Path() / "data";
    // Run by the superuser, whom no file mode stops, the host runs as an ordinary user: the
    // bundle's copies are then the superuser's, and not writable for it.
    const bool superuser = ::geteuid() == 0;
    const std::string asUser = superuser ? "setpriv --reuid=" + std::to_string(kOrdinaryUser) + " --regid=" +
                                               std::to_string(kOrdinaryUser) + " --clear-groups "
                                         : "";
    const fs::path bundleA = work.Path() / "a" / "zeph_vst3.vst3";
    const fs::path bundleB = work.Path() / "b" / "zeph_vst3.vst3";
    CopyBundle(bundleA);
    CopyBundle(bundleB);
    // The first copy nobody may write; the second one may be written, and nothing is written into it.
    WritableAgain writable{{bundleA}};
    SetWritable(bundleA, false);
    fs::create_directories(data);
    if (superuser) {
        fs::permissions(work.Path(), fs::perms::all);
        ASSERT_EQ(::chown(data.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
        for (const auto& entry : fs::recursive_directory_iterator(bundleB))
            ASSERT_EQ(::lchown(entry.path().c_str(), kOrdinaryUser, kOrdinaryUser), 0);
        ASSERT_EQ(::chown(bundleB.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    const auto treeA = Tree(bundleA);
    const auto treeB = Tree(bundleB);
    const long factory = FactoryPresets(bundleA);
    ASSERT_GT(factory, 10);

    ZephTest::ScopedEnv programData("ZEPH_PROGRAMDATA", data.c_str());
    ZephTest::ScopedEnv dataHome("XDG_DATA_HOME", (data / "datahome").c_str());
    const fs::path root = data / "Kestova" / "Presets";
    const fs::path database = root / "db.db3";
    auto openEditor = [&](const fs::path& bundle, const std::string& shot) {
        const HostRun run = RunHost(work.Path(), "editor " + Quote(bundle.string()) + " --screenshot " +
                                                     Quote((work.Path() / shot).string()) + " --idle 4",
                                    kScreenWithoutAccessControl, XServer::kPrivate, asUser);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(fs::exists(work.Path() / shot)) << "the editor did not open\n" << run.output;
    };

    openEditor(bundleA, "a.png");
    EXPECT_TRUE(fs::is_directory(root));
    ASSERT_TRUE(fs::is_regular_file(database)) << "no database in the per-user root";
    const std::string underA = fs::canonical(bundleA).string() + "/";
    EXPECT_EQ(Rows(database, underA), factory) << "the factory bank is listed from the bundle";
    EXPECT_EQ(Rows(database, ""), factory);
    EXPECT_TRUE(Tree(bundleA) == treeA) << "the bundle changed";

    // The second copy, the first one still in place: every preset once, from the copy in use.
    openEditor(bundleB, "b.png");
    EXPECT_EQ(Rows(database, fs::canonical(bundleB).string() + "/"), factory);
    EXPECT_EQ(Rows(database, ""), factory);
    EXPECT_TRUE(Tree(bundleB) == treeB) << "the bundle changed";

    // A folder where the database should be: the editor still opens.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(database.string() + suffix);
    fs::create_directories(database);
    openEditor(bundleA, "c.png");
    EXPECT_TRUE(fs::is_directory(database));
    EXPECT_TRUE(Tree(bundleA) == treeA) << "the bundle changed";
}

} // namespace
