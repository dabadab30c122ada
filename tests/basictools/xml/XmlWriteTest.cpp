#include "XmlTestSupport.h"

#include "basictools/xml/XmlTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <cerrno>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Kestova;
using namespace ZephTest;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<XmlDocument> Preferences(const std::string& value)
{
    auto document = std::make_unique<XmlDocument>();
    XmlNode* root = xml_tools::AddDeclarationAndRoot(document.get());
    xml_tools::AppendChildNodeWithAttributes(*document, "pref", root, "name", "volume", "value", value);
    return document;
}

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const char* const kOldContent = "old content that must survive";

} // namespace

TEST(XmlWrite, WritesTheExactPrintedDocument)
{
    ScratchFolder folder;
    const std::string path = folder / "prefs.xml";
    ASSERT_TRUE(xml_tools::WriteDocumentToFile(path, Preferences("0.5").get()));
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                              "\t<pref name=\"volume\" value=\"0.5\"/>\n</rootnode>\n\n");
    ASSERT_TRUE(xml_tools::WriteDocumentToFile(path, Preferences("0.75").get()));
    EXPECT_NE(ReadFile(path).find("value=\"0.75\""), std::string::npos);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"prefs.xml"}) << "no temporary file left";
}

TEST(XmlWrite, FailuresReturnFalseAndKeepTheOldFile)
{
    ScratchFolder folder;
    const std::string path = folder / "prefs.xml";
    fs::create_directory(folder.Path() / "a_folder");
    fs::create_directory(folder.Path() / "a_folder" / "inside");

    struct Case
    {
        const char* name;
        std::string path;
        std::unique_ptr<XmlDocument> document;
    };
    Case cases[] = {
        {"no document", path, nullptr},
        {"invalid UTF-8 in a value", path, Preferences("caf\xE9")},
        {"cut UTF-8 sequence at the end", path, Preferences("caf\xC3")},
        {"folder does not exist", folder / "missing/prefs.xml", Preferences("1")},
        {"target is a folder", folder / "a_folder", Preferences("1")},
    };
    for (Case& c : cases) {
        WriteFile(path, kOldContent);
        EXPECT_FALSE(xml_tools::WriteDocumentToFile(c.path, c.document.get())) << c.name;
        EXPECT_EQ(ReadFile(path), kOldContent) << c.name;
        EXPECT_TRUE(fs::is_directory(folder.Path() / "a_folder" / "inside")) << c.name;
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"a_folder", "prefs.xml"})) << c.name;
    }
}

TEST(XmlWrite, UnwritableFolderReturnsFalseAndKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    ScratchFolder folder;
    const fs::path locked = folder.Path() / "locked";
    fs::create_directory(locked);
    const std::string path = (locked / "prefs.xml").string();
    WriteFile(path, kOldContent);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(xml_tools::WriteDocumentToFile(path, Preferences("1").get()));
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(path), kOldContent);
}

TEST(XmlWrite, FolderThatRefusesNewFilesReturnsFalse)
{
    // /proc refuses new files even for the superuser, so this runs where the test above skips.
    EXPECT_FALSE(xml_tools::WriteDocumentToFile("/proc/zeph-prefs.xml", Preferences("1").get()));
    EXPECT_FALSE(fs::exists("/proc/zeph-prefs.xml"));
}

TEST(XmlWrite, KeepsPermissionsAndFollowsSymbolicLinks)
{
    ScratchFolder folder;
    const std::string path = folder / "prefs.xml";
    WriteFile(path, kOldContent);
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(xml_tools::WriteDocumentToFile(path, Preferences("1").get()));
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const std::string link = folder / "link.xml";
    fs::create_symlink(path, link);
    ASSERT_TRUE(xml_tools::WriteDocumentToFile(link, Preferences("2").get()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(ReadFile(path).find("value=\"2\""), std::string::npos);
}

TEST(XmlWrite, AWriteThatMovesNoBytesFailsInsteadOfRepeating)
{
    static int calls = 0;
    calls = 0;
    const auto stuck = [](int, const void*, std::size_t) -> std::ptrdiff_t { return ++calls > 1000 ? -1 : 0; };
    const auto halves = [](int, const void*, std::size_t size) -> std::ptrdiff_t {
        ++calls;
        return static_cast<std::ptrdiff_t>((size + 1) / 2);
    };
    errno = 0;
    EXPECT_FALSE(xml_tools::detail::WriteAll(-1, "abc", stuck));
    EXPECT_EQ(calls, 1) << "a write that answers 0 is not tried again";
    EXPECT_EQ(errno, EIO);
    calls = 0;
    EXPECT_TRUE(xml_tools::detail::WriteAll(-1, "abcdefgh", halves));
    EXPECT_EQ(calls, 4) << "short writes continue where they stopped";
}

TEST(XmlWrite, TemporariesOfAWriterThatDiedAreRemoved)
{
    ScratchFolder folder;
    const std::string path = folder / "prefs.xml";
    // A process id that is certainly gone: a child that has exited and been reaped.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string abandoned = "prefs.xml.tmp" + std::to_string(child) + "-0";
    const std::string alive = "prefs.xml.tmp1-3"; // process 1 lives: its writer may be busy
    const std::string other = "other.xml.tmp" + std::to_string(child) + "-0";
    for (const std::string& name : {abandoned, alive, other})
        WriteFile(folder / name, "<half");
    ASSERT_TRUE(xml_tools::WriteDocumentToFile(path, Preferences("1").get()));
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{other, "prefs.xml", alive}));
}

TEST(XmlWrite, ConcurrentWritersLeaveOneWholeDocument)
{
    ScratchFolder folder;
    const std::string path = folder / "prefs.xml";
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&path, t] {
            const auto document = Preferences(std::to_string(t));
            for (int i = 0; i < 25; ++i)
                EXPECT_TRUE(xml_tools::WriteDocumentToFile(path, document.get()));
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    const std::string content = ReadFile(path);
    bool whole = false;
    for (int t = 0; t < 4; ++t) {
        std::string expected;
        xml_tools::PrintNode(expected, Preferences(std::to_string(t)).get(), 0, 0);
        whole = whole || content == expected;
    }
    EXPECT_TRUE(whole) << content;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"prefs.xml"});
}
