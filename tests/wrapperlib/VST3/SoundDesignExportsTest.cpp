// The sound design manager's exports of a pack whose names hold ":", "#", ",", quotes and
// non-ASCII text: the store description, the spreadsheet, the comments and the spelling findings
// against golden files (ZEPH_UPDATE_GOLDEN=1 writes them anew), read back by Python's YAML and CSV
// readers; the in-app package checked by unzip; the pack's own files untouched by all of them.

#include "SoundDesignSupport.h"

#include <cstdio>
#include <regex>

namespace {

using namespace SoundDesignTest;

const std::string kPack = "Caf\xc3\xa9 \"Noir\": #1, B";
// The literal is split because a hex escape takes in all the hex digits that follow it: written in
// one piece, the "c" of "code" would be read as part of \xaf.
const std::string kBell = "\xc3\x9c" "n" "\xc3\xaf" "code Bell";

// The standard output of a command, and whether it exited with 0.
std::pair<std::string, bool> RunCommand(const std::string& command)
{
    std::string out;
    // Only standard output comes through the pipe. A command whose error messages should appear in
    // a failed check has to redirect them itself, as the unzip call does.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {"", false};
    char buffer[512];
    // Reads to the end of the output; a line longer than the buffer arrives in pieces that are
    // simply joined.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    // pclose waits for the command and returns its wait status, which is 0 only after a normal
    // exit with 0.
    return {out, ::pclose(pipe) == 0};
}

// Fixture with one pack of four presets whose names and comments hold the characters that YAML,
// CSV, the shell and zip names treat specially. Tests export it to Folder() and check the result
// by golden file, by an outside reader, or both.
class SoundDesignExports : public DesignFixture
{
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        // The misspelling given here also stands in the comment of the first preset, so the
        // spelling export has something to report.
        Make({{"roond", {"round", "rond"}}});
        const struct
        {
            std::string name;
            const char* designer;
            const char* type;
            const char* comment;
        } presets[] = {
            {"Lead: \"One\"", "Kestova", "Pad", "Warm, \"round\" and roond."},
            {"Pad #2", "Ada Brightwell", "Keys", "Line one\nline two."},
            {"Keys, Soft", "Kestova", "Pad", "Plain comment here, long enough."},
            {kBell, "Ada", "keys", "Caf\xc3\xa9 bell, \xe2\x82\xac 5."},
        };
        std::vector<PresetData> records;
        for (const auto& p : presets) {
            PresetData preset = CleanPreset(kPack, p.name);
            preset.mId.mSoundDesigner = p.designer;
            preset.mId.mType = p.type;
            preset.mId.mComment = p.comment;
            records.push_back(preset);
        }
        // Index 2 is "Keys, Soft". It alone gets a Genres entry, with two values, which is why its
        // spreadsheet row differs from the others.
        records[2].mId.mCharacteristics = {{"Genres", {"Ambient", "Cinematic"}}, {"Styles", {"Dark"}}};
        WritePack(records);
        ASSERT_TRUE(Select(kPack));
    }
    fs::path Folder() const { return UserFolder() / "SoundDesign"; }
    // Compares an export with its golden file byte for byte. The assertion on the file ends only
    // this helper, so a caller's loop goes on to its next export.
    void ExpectGolden(const fs::path& written, const std::string& golden)
    {
        const fs::path expected = fs::path(ZEPH_SOUNDDESIGN_TEST_DATA) / golden;
        ASSERT_TRUE(fs::is_regular_file(written)) << written;
        const std::string bytes = ZephTest::ReadFile(written);
        // Being set is enough, whatever the value. The golden file is then replaced first, so the
        // comparison below passes and the new bytes have to be checked by eye.
        if (std::getenv("ZEPH_UPDATE_GOLDEN") != nullptr)
            ZephTest::WriteFile(expected, bytes);
        EXPECT_EQ(bytes, ZephTest::ReadFile(expected)) << golden;
    }
    // A copy with a plain name, for the command line.
    fs::path Plain(const fs::path& file, const std::string& name)
    {
        // The path goes into the command unquoted, so the name passed in must not hold blanks,
        // quotes or other characters the shell acts on.
        const fs::path copy = mScratch.Path() / name;
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        return copy;
    }
};

TEST_F(SoundDesignExports, TextExportsMatchTheirGoldenFilesAndReadBack)
{
    // Digest of the packs before the exports; it is compared at the end to show that none of them
    // changed a source file.
    const std::string sources = SoundStoreTest::TreeDigest(Root(), "db.db3");
    RunTask([&] { designer->ValidatePack(); });
    const struct
    {
        const char* name;
        std::function<void()> run;
        std::string file;
        const char* golden;
        const char* status;
    } cases[] = {
        {"yaml", [&] { designer->ExportYaml(); }, kPack + "_info.yml", "pack_info.yml", "Successfully exported to .YAML"},
        {"csv", [&] { designer->ExportCsv(); }, kPack + ".csv", "pack.csv", "Successfully exported to CSV"},
        {"comments", [&] { designer->ExportComments(); }, kPack + "_COMMENTS.txt", "pack_COMMENTS.txt",
         "Successfully exported comments to text"},
        {"spelling", [&] { designer->ExportSpellIssues(); }, "preset_spell_issues.txt", "preset_spell_issues.txt",
         "Successfully exported spell issues to text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunTask(c.run);
        EXPECT_EQ(designer->GetStatus().mMessage, c.status);
        // Progress must have reached its end by the time the task is over, for all four exports.
        EXPECT_DOUBLE_EQ(designer->GetProgress(), 1.0);
        ExpectGolden(Folder() / c.file, c.golden);
    }

    const fs::path yaml = Plain(Folder() / (kPack + "_info.yml"), "info.yml");
    // The script stands in single quotes for the shell, so it may use only double quotes itself.
    // The encoding variable makes Python print UTF-8 whatever the locale is. This check needs
    // Python's yaml module.
    const auto [names, yamlRead] = RunCommand("PYTHONIOENCODING=utf-8 python3 -c 'import sys, yaml\n"
                                       "d = yaml.safe_load(open(sys.argv[1], encoding=\"utf-8\"))\n"
                                       "print(d[\"name\"]); print(d[\"sound_designer\"]); print(d[\"preset_count\"])\n"
                                       "print(\"|\".join(d[\"all_presets\"]))\n"
                                       "print(\"|\".join(t[\"type\"] + \"=\" + str(t[\"nb\"]) for t in d[\"sounds_distribution\"]))' " +
                                       yaml.string());
    EXPECT_TRUE(yamlRead) << names;
    // The expected text pins the order as well: presets are sorted by name, with the one starting
    // with a non-ASCII letter last. "Keys" and "keys" are counted as two types, and both are
    // printed in small letters.
    EXPECT_EQ(names, kPack + "\nKestova , Ada Brightwell , \n4\n"
                             "Keys, Soft|Lead: \"One\"|Pad #2|" + kBell + "\n"
                             "keys=1|pad=2|keys=1\n");

    const fs::path csv = Plain(Folder() / (kPack + ".csv"), "pack.csv");
    // Prints the number of fields and then the fields joined by "|". A line break inside a field
    // is shown as "~", so one record stays one line of output. The file is opened with an empty
    // newline setting so that the CSV reader handles line ends itself.
    const auto [rows, csvRead] = RunCommand("PYTHONIOENCODING=utf-8 python3 -c 'import csv, sys\n"
                                     "for row in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")):\n"
                                     "    print(len(row), \"|\".join(row).replace(\"\\n\", \"~\"))' " +
                                     csv.string());
    EXPECT_TRUE(csvRead) << rows;
    // The number in front is the field count: 8 for the preset with a Genres entry, 7 for the
    // header and the other three.
    EXPECT_EQ(rows, "7 Preset|Designer|Bank|Instrument|Type|Comment|Styles\n"
                    "8 Keys, Soft|Kestova|" + kPack + "|Zeph|Pad|Plain comment here, long enough.|Ambient,Cinematic|Dark\n"
                    "7 Lead: \"One\"|Kestova|" + kPack + "|Zeph|Pad|Warm, \"round\" and roond.|Dark\n"
                    "7 Pad #2|Ada Brightwell|" + kPack + "|Zeph|Keys|Line one~line two.|Dark\n"
                    "7 " + kBell + "|Ada|" + kPack + "|Zeph|keys|Caf\xc3\xa9 bell, \xe2\x82\xac 5.|Dark\n");
    EXPECT_EQ(SoundStoreTest::TreeDigest(Root(), "db.db3"), sources);
}

TEST_F(SoundDesignExports, TheInAppPackageIsAZipOfCopiesInTheStampLayout)
{
    const std::string sources = SoundStoreTest::TreeDigest(Root(), "db.db3");
    RunTask([&] { designer->ExportInApp(); });
    EXPECT_EQ(designer->GetStatus().mMessage,
              "Successfully exported " + kPack + " to InApp");
    const fs::path zip = Plain(Folder() / (kPack + "_InApp.zip"), "inapp.zip");
    // Tests the archive's checksums without unpacking it, and brings error messages into the
    // output for the trace.
    const auto [tested, ok] = RunCommand("unzip -tq " + zip.string() + " 2>&1");
    EXPECT_TRUE(ok) << tested;
    // Names are UTF-8 and flagged so (bit 11): Python decodes them as such only then.
    const auto [listing, listed] = RunCommand("PYTHONIOENCODING=utf-8 python3 -c 'import sys, zipfile\n"
                                              "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                              "    print(i.filename if i.flag_bits & 0x800 else \"not flagged \" + i.filename)' " +
                                              zip.string());
    ASSERT_TRUE(listed);
    std::vector<std::string> entries;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        entries.push_back(line);
    std::sort(entries.begin(), entries.end());
    // One bank file and four presets. This must stop the test when it fails, because the stamp is
    // taken from the first entry.
    ASSERT_EQ(entries.size(), 5u) << listing;
    // The stamp depends on the clock, so it is read from the first entry, up to the first slash,
    // checked for its form only, and then used to build the expected names.
    const std::string stamp = entries[0].substr(0, entries[0].find('/'));
    EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9]{8}_[0-9]{2}h[0-9]{2}"))) << stamp;
    const std::string slug = GetInstrumentColumn4(kInstrumentZeph);
    // Listed in byte order to match the sorted entries: the capital of the bank file comes before
    // the "p" of "presets", and the name starting with byte 0xc3 comes after the ASCII ones.
    const std::vector<std::string> expected{stamp + "/" + kPack + ".orvx",
                                            stamp + "/presets/" + slug + "/Keys, Soft",
                                            stamp + "/presets/" + slug + "/Lead: \"One\"",
                                            stamp + "/presets/" + slug + "/Pad #2",
                                            stamp + "/presets/" + slug + "/" + kBell};
    EXPECT_EQ(entries, expected);
    // The copies are the pack's files byte for byte.
    EXPECT_EQ(ZephTest::ReadFile(Folder() / (kPack + "_InApp") / stamp / "presets" / slug / "Pad #2"),
              ZephTest::ReadFile(PathOf(CleanPreset(kPack, "Pad #2").mId)));
    EXPECT_EQ(SoundStoreTest::TreeDigest(Root(), "db.db3"), sources);

    // A second export in the same minute finds the bank file there and says so.
    RunTask([&] { designer->ExportInApp(); });
    // The minute may change between the two exports, and then the second one succeeds under a new
    // stamp. Both outcomes are accepted, but one that is not a success must be reported as an
    // error.
    if (designer->GetStatus().mMessage.find("Successfully") == std::string::npos) {
        EXPECT_EQ(designer->GetStatus().mLevel, kStatusError);
    }
    EXPECT_EQ(SoundStoreTest::TreeDigest(Root(), "db.db3"), sources);
}

TEST_F(SoundDesignExports, ExportsGoToTheChosenFolderKeptAsAPreferenceAndFallBackWhenItIsUnusable)
{
    // Nothing chosen: the user folder's own, and the status says so.
    std::string folder;
    // Asking for the folder also sets the status, which is why the message can be checked right
    // after it.
    OnMessageThread([&] { folder = designer->GetExportFolder(); });
    EXPECT_EQ(folder, Folder().string());
    EXPECT_EQ(designer->GetStatus().mMessage, "Can't set export path ! " + Folder().string() + " by default");

    // The test does not make this folder; it has to be there by the time the export writes into
    // it.
    const fs::path chosen = mScratch.Path() / "Chosen Exports";
    OnMessageThread([&] { designer->SetExportFolder(chosen.string()); });
    EXPECT_EQ(designer->GetStatus().mMessage, "New path : " + chosen.string());
    std::string kept;
    OnMessageThread([&] {
        EXPECT_TRUE(controller->mPresetManager->GetStringPreference(ControllerSoundDesigner::kExportFolderPreference, kept));
    });
    EXPECT_EQ(kept, chosen.string());
    RunTask([&] { designer->ExportComments(); });
    EXPECT_EQ(designer->GetStatus().mMessage, "Successfully exported comments to text");
    EXPECT_TRUE(fs::is_regular_file(chosen / (kPack + "_COMMENTS.txt")));
    // The file must go to the chosen folder alone, with no second copy in the default one.
    EXPECT_FALSE(fs::exists(Folder() / (kPack + "_COMMENTS.txt")));

    // A relative folder, or one that cannot be made, is not used: the default is, and said so.
    const fs::path blocker = mScratch.Path() / "a file";
    // A regular file where a parent folder would have to be, so the folder "below" cannot be made.
    ZephTest::WriteFile(blocker, "x");
    for (const std::string& bad : {std::string("relative/exports"), (blocker / "below").string()}) {
        SCOPED_TRACE(bad);
        OnMessageThread([&] { designer->SetExportFolder(bad); });
        // A refused folder leads back to the default one, not to the folder chosen before, and the
        // status names the folder in use.
        EXPECT_EQ(designer->GetStatus().mMessage, "New path : " + Folder().string());
        RunTask([&] { designer->ExportComments(); });
        EXPECT_TRUE(fs::is_regular_file(Folder() / (kPack + "_COMMENTS.txt")));
        // Without this the second round would find the file of the first and pass even if its
        // export wrote nothing.
        fs::remove(Folder() / (kPack + "_COMMENTS.txt"));
    }
}

} // namespace
