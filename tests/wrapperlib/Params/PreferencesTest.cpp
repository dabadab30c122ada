/*
 * Writes, reads and merges a preferences XML file in a scratch folder and checks both the values
 * and the text on disk. A Preferences object gets its path first; setters change only the object,
 * Save brings its values together with those already in the file, and Load fills an object from
 * the file. Several objects may share one file, so the tests use fresh objects to see what was
 * really stored. Damaged input, failing writes and saves with nothing new are covered too, with
 * the log showing which failure was reported.
 */
#include "wrapperlib/src/Params/Preferences.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "tests/basictools/strings/ScopedCommaLocale.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

using Kestova::WrapperLib::Preferences;

namespace {

class Prefs : public ::testing::Test
{
protected:
    // The controller passes its resources folder; the file goes beside it, under "tmp".
    std::string Resources() const { return (folder.Path() / "resources").string() + "/"; }
    // Spells out the expected path separately from Preferences, so a change in how the class
    // derives it makes the tests fail.
    std::string File() const { return (folder.Path() / "tmp" / "plugin.pref.xml").string(); }

    // Sets only the path and loads nothing, so the object starts without values even when the file
    // exists.
    Preferences Make() const
    {
        Preferences preferences;
        preferences.SetFilePath(Resources());
        return preferences;
    }
    void WriteFile(const std::string& content) const
    {
        // Makes the folder for tests that write the file before any save has run; an existing
        // folder is no error.
        std::filesystem::create_directories(folder.Path() / "tmp");
        ZephTest::WriteFile(File(), content);
    }

    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"gui", "Preferences "};
};

} // namespace

TEST_F(Prefs, RoundTripInTheFileOrder)
{
    Preferences out = Make();
    EXPECT_EQ(out.GetFilePath(), File());
    out.SetFloatPref("MIDI Channel", 0.5f);
    const std::uint8_t bytes[] = {1, 2, 3, 250};
    out.SetDataPref("Blob", bytes, sizeof(bytes));
    // An entry without bytes is still an entry and has to come back from the file, not disappear.
    out.SetDataPref("Empty", nullptr, 0);
    // The ampersand and the quotes have a meaning in XML, so they survive only if they are escaped
    // on writing and restored on reading.
    out.SetGuiStringPref("Skin", "Dark & \"quoted\"");
    out.SetGuiPref("Zoom", 1.25f);
    out.SetFloatPref("MIDI Channel", 0.25f); // replaces
    ASSERT_TRUE(out.Save()) << log.All();

    const std::string text = ZephTest::ReadFile(File());
    EXPECT_NE(text.find("name=\"MIDI Channel\" value=\"0.250000\""), std::string::npos) << text;
    // Base64 of the four bytes: 1, 2, 3 give AQID, and the single 250 left over gives +g with two
    // padding signs.
    EXPECT_NE(text.find("data=\"AQID+g==\""), std::string::npos) << text;
    // Entries are written by kind, not in the order they were set: float values, GUI numbers, GUI
    // texts, then data. Blob was set before Skin and Zoom but comes after both.
    const auto at = [&](const char* what) { return text.find(what); };
    EXPECT_LT(at("<param name=\"MIDI Channel\""), at("<gui "));
    EXPECT_LT(at("<gui "), at("<guiStr "));
    EXPECT_LT(at("<guiStr "), at("<param name=\"Blob\""));

    Preferences in = Make();
    ASSERT_TRUE(in.Load()) << log.All();
    ASSERT_EQ(in.GetFloatPrefs().size(), 1u);
    EXPECT_EQ(in.GetFloatPrefs()[0].value, 0.25f);
    ASSERT_EQ(in.GetDataPrefs().size(), 2u);
    EXPECT_EQ(in.GetDataPrefs()[0].bytes, (std::vector<std::uint8_t>{1, 2, 3, 250}));
    EXPECT_TRUE(in.GetDataPrefs()[1].bytes.empty());
    EXPECT_EQ(in.GetGuiStringPrefs().at("Skin"), "Dark & \"quoted\"");
    EXPECT_EQ(in.GetGuiPrefs().at("Zoom"), 1.25f);
}

TEST_F(Prefs, ReadingRules)
{
    // Puts an unreadable number, repeated names, an entry with both data and value, and an unknown
    // element into one file.
    WriteFile("<rootnode><param name=\"A\" value=\"abc\"/><param name=\"B\" value=\"0.1\"/><param name=\"B\" value=\"0.2\"/>"
              "<param name=\"D\" data=\"AQI=\" value=\"0.7\"/><other name=\"O\" value=\"1\"/>"
              "<gui name=\"G\" value=\"1\"/><gui name=\"G\" value=\"2\"/></rootnode>");
    Preferences p = Make();
    ASSERT_TRUE(p.Load());
    // A and the two B entries; D counts as data and the unknown element is skipped.
    ASSERT_EQ(p.GetFloatPrefs().size(), 3u) << "duplicates kept in order";
    EXPECT_EQ(p.GetFloatPrefs()[0].value, 0.0f) << "\"abc\" reads 0";
    EXPECT_EQ(p.GetFloatPrefs()[2].value, 0.2f);
    ASSERT_EQ(p.GetDataPrefs().size(), 1u) << "data wins over value";
    EXPECT_EQ(p.GetDataPrefs()[0].bytes, (std::vector<std::uint8_t>{1, 2}));
    // GUI values are kept by name, so the later of two equal names replaces the earlier one,
    // unlike the float list above.
    EXPECT_EQ(p.GetGuiPrefs().at("G"), 2.0f);
}

TEST_F(Prefs, FailuresAndTheirLines)
{
    struct Case
    {
        const char* name;
        const char* content; // null: no file
        bool loads;
        std::string logged;
        std::size_t floatsKept;
    };
    // A missing attribute ends the read with false but keeps the entries read before it, hence one
    // float in the "no name" row. Bad data costs only its own entry, and the load still succeeds.
    const Case cases[] = {
        {"no file", nullptr, false, " xml pref file not found : ", 0},
        {"no rootnode", "<other/>", false, " Error on opening preferences XML file : ", 0},
        {"no name", "<rootnode><param name=\"A\" value=\"1\"/><param value=\"1\"/></rootnode>", false,
         "[XML] Error on parse preferences file ", 1},
        {"no value", "<rootnode><param name=\"A\"/></rootnode>", false, "Attribute (value) required not defined", 0},
        {"bad data", "<rootnode><param name=\"D\" data=\"!!!\"/></rootnode>", true,
         " Error while reading preference (bad data for data pref D)", 0},
    };
    for (const Case& c : cases) {
        // Removes the file of the row before, so each row sees only its own content or no file at
        // all.
        std::filesystem::remove_all(folder.Path() / "tmp");
        if (c.content != nullptr)
            WriteFile(c.content);
        log.Clear();
        Preferences p = Make();
        EXPECT_EQ(p.Load(), c.loads) << c.name;
        EXPECT_EQ(log.Count(c.logged), 1u) << c.name << "\n" << log.All();
        EXPECT_EQ(p.GetFloatPrefs().size(), c.floatsKept) << c.name;
    }
    EXPECT_EQ(log.Count("Attribute (name) required not defined"), 0u);
}

TEST_F(Prefs, NumbersDoNotFollowTheProcessLocale)
{
    Preferences out = Make();
    out.SetFloatPref("A", 0.5f);
    // In force until the test ends, so the save and the load both run under it; a writer that
    // followed the locale would produce 0,500000.
    const ZephTest::ScopedCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale available";
    ASSERT_TRUE(out.Save());
    EXPECT_NE(ZephTest::ReadFile(File()).find("value=\"0.500000\""), std::string::npos);
    Preferences in = Make();
    ASSERT_TRUE(in.Load());
    EXPECT_EQ(in.GetFloatPrefs().at(0).value, 0.5f);
}

TEST_F(Prefs, SlotsSharingTheFileKeepEachOthersNewestValues)
{
    Preferences slot1 = Make();
    Preferences slot2 = Make();
    slot1.SetFloatPref("X", 0.1f);
    ASSERT_TRUE(slot1.Save());
    slot2.SetFloatPref("Y", 0.2f);
    ASSERT_TRUE(slot2.Save());
    slot1.SetFloatPref("X", 0.3f);
    ASSERT_TRUE(slot1.Save());
    slot2.SetFloatPref("Y", 0.4f); // slot 2 still holds X = 0.1 from its merge
    // Only values a slot has set itself may replace what the file holds. Slot 2 took X over
    // without setting it, so the newer 0.3 from slot 1 has to stay.
    ASSERT_TRUE(slot2.Save());

    Preferences reader = Make();
    ASSERT_TRUE(reader.Load());
    std::map<std::string, float> values;
    for (const auto& entry : reader.GetFloatPrefs())
        values[entry.name] = entry.value;
    EXPECT_EQ(values, (std::map<std::string, float>{{"X", 0.3f}, {"Y", 0.4f}}));
}

TEST_F(Prefs, AFailedSaveKeepsTheOldFile)
{
    Preferences p = Make();
    p.SetFloatPref("A", 0.5f);
    ASSERT_TRUE(p.Save());
    const std::string before = ZephTest::ReadFile(File());

    // A full disk, as the process sees it: no file may grow past a few bytes.
    for (int i = 0; i < 100; ++i)
        p.SetFloatPref("Name number " + std::to_string(i), 0.25f);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default; once it is
    // ignored, the write fails with an error that Save can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit tiny = previous;
    // Lowers the soft limit only: a process may raise that again up to the hard limit without
    // special rights, so the old value can be restored.
    tiny.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    // Nothing but the save runs under the small limit; the checks wait until it is lifted, because
    // test output going to a file would be cut off as well.
    const bool saved = p.Save();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ZephTest::ReadFile(File()), before) << "the old file is untouched";
    EXPECT_EQ(log.Count(" Failed to save preferences on file "), 1u) << log.All();
    // Counts whatever is in the folder, so a leftover is noticed under any name.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "tmp")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(Prefs, WithoutAResourcesFolderTheFileStaysInTheUsersOwnFolder)
{
    Preferences p;
    p.SetFilePath("");
    EXPECT_NE(p.GetFilePath(), "/tmp/plugin.pref.xml");
    // The ending is 20 characters long, so its last occurrence has to start 20 before the end: the
    // path ends with it, and the check above rules out that it is the whole path.
    EXPECT_EQ(p.GetFilePath().rfind("/tmp/plugin.pref.xml"), p.GetFilePath().size() - 20);
    EXPECT_NE(p.GetFilePath().find("Kestova"), std::string::npos) << p.GetFilePath();
}

// A name that is not UTF-8 (another program wrote the file) is dropped on read, a text value is
// cleaned: the writer refuses neither, so later saves keep working.
TEST_F(Prefs, NamesThatAreNotUtf8AreDroppedSoLaterSavesStillWork)
{
    // The bytes ff and fe never occur in UTF-8, and c3 opens a two-byte character that the
    // following r does not complete.
    WriteFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rootnode>"
              "<param name=\"Bad\xff\xfe\" value=\"0.500000\"/>"
              "<gui name=\"Zoom\" value=\"1.250000\"/>"
              "<guiStr name=\"Skin\" value=\"Da\xc3rk\"/>"
              "</rootnode>\n");
    Preferences p = Make();
    p.Load();
    EXPECT_TRUE(p.GetFloatPrefs().empty());
    // Gives the object something new, so that the save has a reason to write.
    p.SetFloatPref("MIDI Channel", 0.25f);
    ASSERT_TRUE(p.Save()) << log.All();
    ASSERT_TRUE(p.Save()) << log.All();
    const std::string text = ZephTest::ReadFile(File());
    EXPECT_NE(text.find("name=\"MIDI Channel\" value=\"0.250000\""), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"Zoom\""), std::string::npos) << text;
    // The bad name was in the file when the save began, so its absence shows that saving does not
    // carry it over from there.
    EXPECT_EQ(text.find("Bad"), std::string::npos) << text;
}

// What the file holds comes back byte for byte after a read and a save; a number a float cannot
// hold is refused on read rather than saved as "inf".
TEST_F(Prefs, AReadThenSaveLeavesTheFileByteIdenticalAndRefusesNonFiniteNumbers)
{
    Preferences out = Make();
    // Has no more than the six decimals the file stores, so reading it and writing it again gives
    // the same digits.
    out.SetFloatPref("MIDI Channel", 0.123457f);
    out.SetGuiPref("Zoom", 1.25f);
    out.SetGuiStringPref("Skin", "Dark");
    const std::uint8_t bytes[] = {1, 2, 3};
    out.SetDataPref("Blob", bytes, sizeof(bytes));
    ASSERT_TRUE(out.Save()) << log.All();
    const std::string written = ZephTest::ReadFile(File());
    {
        Preferences again = Make();
        again.Load();
        ASSERT_TRUE(again.Save()) << log.All();
        EXPECT_EQ(ZephTest::ReadFile(File()), written);
    }

    // The largest float is about 3.4e38, so 1e39 would turn into infinity; the last two are texts
    // that common number parsers accept as non-finite values.
    for (const char* number : {"1e39", "-1e39", "inf", "nan"})
    {
        WriteFile(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rootnode>"
                              "<param name=\"Huge\" value=\"") + number + "\"/><gui name=\"Zoom\" value=\"" + number +
                  "\"/></rootnode>\n");
        Preferences p = Make();
        p.Load();
        EXPECT_TRUE(p.GetFloatPrefs().empty()) << number;
        p.SetFloatPref("MIDI Channel", 0.25f);
        ASSERT_TRUE(p.Save()) << log.All();
        const std::string text = ZephTest::ReadFile(File());
        // Searches the whole text, so the GUI number is covered along with the float entry.
        EXPECT_EQ(text.find("inf"), std::string::npos) << number << ": " << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << number << ": " << text;
        EXPECT_EQ(text.find("Huge"), std::string::npos) << number << ": " << text;
    }
}

// The store at the end of every session sets each value again: with nothing new the file is
// left alone (no write, no wait for the disk); unsynced writes are followed by one synced write.
TEST_F(Prefs, ASaveWithNothingNewLeavesTheFileAloneAndASyncedSaveFollowsUnsyncedOnes)
{
    using Kestova::xml_tools::WriteSync;
    // A write replaces the file by a new one (a rename): its inode tells whether one happened.
    const auto inode = [&] {
        struct stat status{};
        // 0 stands for a missing file.
        return ::stat(File().c_str(), &status) == 0 ? status.st_ino : ino_t{0};
    };
    Preferences p = Make();
    p.SetFloatPref("A", 0.5f);
    p.SetGuiPref("Zoom", 1.0f);
    p.SetGuiStringPref("Skin", "Dark");
    const std::uint8_t bytes[] = {1, 2};
    p.SetDataPref("Blob", bytes, sizeof(bytes));
    EXPECT_TRUE(p.HasUnsavedChanges());
    ASSERT_TRUE(p.Save()) << log.All();
    const auto written = inode();

    // The same values again: nothing to write.
    p.SetFloatPref("A", 0.5f);
    p.SetGuiPref("Zoom", 1.0f);
    p.SetGuiStringPref("Skin", "Dark");
    p.SetDataPref("Blob", bytes, sizeof(bytes));
    // What counts is whether a value differs from the stored one, not whether a setter was called.
    EXPECT_FALSE(p.HasUnsavedChanges());
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(inode(), written);

    // A read file holds the content; the same file under another path does not.
    Preferences reader = Make();
    ASSERT_TRUE(reader.Load());
    // Loading leaves the object in step with the file, so it has nothing to save.
    EXPECT_FALSE(reader.HasUnsavedChanges());
    ASSERT_TRUE(reader.Save());
    EXPECT_EQ(inode(), written);

    // A new value written unsynced is in the file at once; the next durable save writes again
    // though nothing changed since, and the one after that does not.
    p.SetFloatPref("A", 0.75f);
    ASSERT_TRUE(p.Save(WriteSync::kUnsynced));
    const auto unsynced = inode();
    // The new file is made while the old one still exists, so the two cannot share an inode
    // number.
    EXPECT_NE(unsynced, written);
    EXPECT_NE(ZephTest::ReadFile(File()).find("name=\"A\" value=\"0.750000\""), std::string::npos);
    // The content is already in the file and no sync is asked for, so this save has nothing to do.
    ASSERT_TRUE(p.Save(WriteSync::kUnsynced));
    EXPECT_EQ(inode(), unsynced);
    // Without an argument the save is a synced one, so the object has to remember that its last
    // write was not, even though the values are equal.
    ASSERT_TRUE(p.Save());
    const auto synced = inode();
    EXPECT_NE(synced, unsynced);
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(inode(), synced);
}
