// The unpacker for archives from outside: hostile names and types refused before anything is
// written, the caps on count, size and ratio, sizes that lie, and a good archive unpacked whole.

#include "jucekestovalib/src/Preset/SafeUnpack.h"

#include "support/HandMadeZip.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace {

namespace fs = std::filesystem;
using Kestova::zip::UnpackArchiveSafely;
using Kestova::zip::UnpackLimits;
using ZephTest::HandMadeEntry;

// Every path below `root`, as text relative to it.
std::vector<std::string> Tree(const fs::path& root)
{
    std::vector<std::string> names;
    // A missing root gives an empty list; without this check the directory iterator would throw.
    if (!fs::exists(root))
        return names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.push_back(entry.path().lexically_relative(root).generic_string());
    // The order of directory iteration is unspecified, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SafeUnpack, EntryNamesAreJudgedByTheirPathElements)
{
    // The check looks at whole elements between slashes. "a..b/c" passes because its dots are only
    // part of a name, and the slash that ends "Show.kplst/" marks a folder and does not count as
    // an empty element. "a/.." is refused although it would only lead back to the root.
    const struct
    {
        const char* name;
        const char* refusal; // "" when accepted
    } cases[] = {
        {"Show.kplst/", ""},
        {"Show.kplst/Playlist/plugin.concert.xml", ""},
        {"a..b/c", ""},
        {"", "empty entry name"},
        {"../x", "climbs out"},
        {"a/../../x", "climbs out"},
        {"a/..", "climbs out"},
        {"/abs", "absolute entry name"},
        {"C:\\x", "drive letter"},
        {"c:x", "drive letter"},
        {"a\\b", "backslash"},
        {"a//b", "empty or \".\" element"},
        {"./a", "empty or \".\" element"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty result means the name is accepted; otherwise it is the reason for the refusal.
        const std::string why = Kestova::zip::CheckEntryName(c.name);
        if (std::string(c.refusal).empty())
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    }
}

TEST(SafeUnpack, HostileArchivesAreRefusedAndLeaveNothing)
{
    ZephTest::ScratchFolder work;
    std::vector<HandMadeEntry> many;
    // One entry more than the cap of 10000, so the count alone must lead to the refusal.
    for (int i = 0; i < 10001; ++i)
        many.push_back({"Big.kplst/f" + std::to_string(i), "x"});
    const std::string zeros(200 * 1024, '\0');
    // The third member of an entry is its Unix mode: 0120777 is a symbolic link, 0020644 a
    // character device and 0100644 a plain file. The fourth is the size the entry declares,
    // whatever it really holds: 2 << 30 is 2147483648 bytes for the text "tiny". Some archives
    // begin with a harmless entry, so a refusal must also cover what came before the bad one.
    const struct
    {
        const char* label;
        std::vector<HandMadeEntry> entries;
        const char* message;
    } cases[] = {
        {"climbs", {{"ok/", ""}, {"../x", "escaped"}}, "entry climbs out of the folder: ../x"},
        {"absolute", {{"/tmp/zeph-unpack-abs", "escaped"}}, "absolute entry name: /tmp/zeph-unpack-abs"},
        {"drive", {{"C:\\x", "escaped"}}, "drive letter in entry name"},
        {"backslash", {{"a\\..\\..\\x", "escaped"}}, "backslash in entry name"},
        {"link", {{"Show.kplst/", ""}, {"Show.kplst/link", "/etc", 0120777}}, "symbolic link entry: Show.kplst/link"},
        {"device", {{"Show.kplst/dev", "", 0020644}}, "special file entry: Show.kplst/dev"},
        {"count", many, "too many entries: 10001 (at most 10000)"},
        {"2 GiB", {{"Show.kplst/huge", "tiny", 0100644, std::int64_t(2) << 30}}, "entry declares 2147483648 bytes"},
        {"duplicate", {{"a", "1"}, {"a", "2"}}, "duplicate entry: a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path archive = work.Path() / (std::string(c.label) + ".zip");
        ZephTest::WriteHandMadeZip(archive, c.entries);
        // The same destination serves all cases. That works only because a refusal leaves nothing
        // there; otherwise the next case would meet an existing folder.
        const fs::path destination = work.Path() / "out";
        const auto result = UnpackArchiveSafely(archive, destination);
        EXPECT_FALSE(result.mOk);
        EXPECT_NE(result.mMessage.find(c.message), std::string::npos) << result.mMessage;
        EXPECT_FALSE(fs::exists(destination));
        // The neighbouring folder "out.unpacking" must be gone as well, not just the final one.
        EXPECT_FALSE(fs::exists(work.Path() / "out.unpacking"));
        // This is where "../x" would land when resolved from the destination folder.
        EXPECT_FALSE(fs::exists(work.Path() / "x"));
        EXPECT_FALSE(fs::exists("/tmp/zeph-unpack-abs"));
    }
    // The ratio cap: 200 KiB of zeros deflated to a few hundred bytes.
    {
        juce::ZipFile::Builder builder;
        // The stream does not copy its data (the `false`), so `zeros` must live until the archive
        // is written. The builder takes ownership of the stream and deletes it.
        builder.addEntry(new juce::MemoryInputStream(zeros.data(), zeros.size(), false), 9, "Show.kplst/zeros",
                         juce::Time::getCurrentTime());
        const fs::path archive = work.Path() / "ratio.zip";
        {
            // The inner block closes the output stream, and with it flushes the file, before the
            // unpacker opens the archive.
            juce::FileOutputStream output(juce::File(archive.string()));
            ASSERT_TRUE(builder.writeToStream(output, nullptr));
        }
        const auto refused = UnpackArchiveSafely(archive, work.Path() / "out");
        EXPECT_FALSE(refused.mOk);
        EXPECT_NE(refused.mMessage.find("compressed more than 100:1"), std::string::npos) << refused.mMessage;
        // The same archive passes once the ratio limit is raised, which shows that the ratio alone
        // caused the refusal. The destination can be used again because the first attempt left
        // nothing.
        UnpackLimits generous;
        generous.mMaxRatio = 10000;
        EXPECT_TRUE(UnpackArchiveSafely(archive, work.Path() / "out", generous).mOk);
        EXPECT_EQ(ZephTest::ReadFile(work.Path() / "out" / "Show.kplst" / "zeros"), zeros);
    }
}

TEST(SafeUnpack, AnEntryThatInflatesPastItsDeclaredSizeIsCutOffAndNothingStays)
{
    ZephTest::ScratchFolder work;
    const fs::path archive = work.Path() / "liar.zip";
    // Entry b declares 10 bytes but holds 5000. The declared size is within the limits, so the lie
    // comes to light only while the entry is being inflated, and the entry a in front of it must
    // disappear too.
    ZephTest::WriteHandMadeZip(archive, {{"Show.kplst/a", "honest"}, {"Show.kplst/b", std::string(5000, 'b'), 0100644, 10}});
    const auto result = UnpackArchiveSafely(archive, work.Path() / "out");
    EXPECT_FALSE(result.mOk);
    EXPECT_NE(result.mMessage.find("past its declared size: Show.kplst/b"), std::string::npos) << result.mMessage;
    // Listing the whole scratch folder also catches leftovers under a name the test does not
    // foresee.
    EXPECT_EQ(Tree(work.Path()), std::vector<std::string>{"liar.zip"});
}

TEST(SafeUnpack, AGoodArchiveIsUnpackedWholeAndTheDestinationMustBeNew)
{
    ZephTest::ScratchFolder work;
    const fs::path archive = work.Path() / "good.zip";
    // The mode 040755 marks a folder. "Set" has no entry of its own and must be created from the
    // path of p.zeph.
    ZephTest::WriteHandMadeZip(archive, {{"Show.kplst/", "", 040755},
                                         {"Show.kplst/Playlist/", "", 040755},
                                         {"Show.kplst/Playlist/plugin.concert.xml", "<rootnode/>"},
                                         {"Show.kplst/Playlist/Set/p.zeph", std::string("\0\1\2", 3)}});
    const auto result = UnpackArchiveSafely(archive, work.Path() / "out");
    ASSERT_TRUE(result.mOk) << result.mMessage;
    // Counts the entries of the archive, not the paths on disk: four entries produce the five
    // paths listed below.
    EXPECT_EQ(result.mEntries, 4u);
    EXPECT_EQ(Tree(work.Path() / "out"),
              (std::vector<std::string>{"Show.kplst", "Show.kplst/Playlist", "Show.kplst/Playlist/Set",
                                        "Show.kplst/Playlist/Set/p.zeph", "Show.kplst/Playlist/plugin.concert.xml"}));
    EXPECT_EQ(ZephTest::ReadFile(work.Path() / "out" / "Show.kplst" / "Playlist" / "Set" / "p.zeph"), std::string("\0\1\2", 3));
    // Even a good archive is refused when the destination is there already, so an earlier
    // unpacking is not merged with or overwritten.
    const auto again = UnpackArchiveSafely(archive, work.Path() / "out");
    EXPECT_FALSE(again.mOk);
    EXPECT_NE(again.mMessage.find("exists already"), std::string::npos);
    ZephTest::WriteFile(work.Path() / "junk.zip", "not an archive at all, long enough to be looked at");
    EXPECT_NE(UnpackArchiveSafely(work.Path() / "junk.zip", work.Path() / "junk").mMessage.find("not a ZIP archive"),
              std::string::npos);
}

} // namespace
