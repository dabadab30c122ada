// Sample files travelling with presets through real export archives: where a sample goes inside
// the archive and how its reference is rewritten, how an import on another machine places it
// (the same content used again, a different one under a numbered name), and hostile entry paths,
// bank names and references that must land nowhere outside the samples folder.

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::FileToExport;
using Kestova::JuceKestovaLib::FileToImport;
using Kestova::JuceKestovaLib::PresetData;
using AudioSample = Kestova::JuceKestovaLib::ISamplesManager::AudioSample;
namespace fs = std::filesystem;

// Built afresh on each call, so a test can add ignore lists to its own copy without affecting
// another. The only accepted extension is .wav, and the presets in these tests fill in SampleA
// alone.
SamplesConfig Config()
{
    SamplesConfig config;
    config.mIndexerParams = {"Index0"};
    config.mSampleParams = {"SampleA", "SampleB"};
    config.mProcessorParams = {"PathA", "PathB"};
    config.mExtensions = {".wav"};
    config.mExportSubfolders = {"Drums", ""};
    return config;
}

// Goes through AudioSample::Save, so the stored text form is not spelled out here and Load can
// read it back. The path is passed on as given, which lets the tests use absolute paths and paths
// that step upwards.
std::string Reference(const std::string& path, std::int32_t node = 0)
{
    AudioSample sample;
    sample.SetPath(path);
    sample.mIndexerId = 0;
    sample.mNodeIndex = node;
    return sample.Save();
}

// The bank ends up in mPackName and reappears as a folder in the archive path: bank B gives
// User/Drums/B. A bank name such as .. therefore bears on where a file goes, just as the sample
// path does.
PresetData MakePreset(const std::string& bank, const std::string& name, const std::string& sampleA)
{
    PresetData preset;
    preset.mId.mInstrumentId = 15;
    preset.mId.mPackName = bank;
    preset.mId.mName = name;
    preset.mId.mType = "Drums";
    preset.mId.mSubtype = "Kit";
    preset.mStringValues["SampleA"] = Reference(sampleA);
    return preset;
}

// Loads the stored reference and returns only its path. at() throws on a missing key, so a
// parameter that got lost fails the test instead of reading as an empty path.
std::string StoredPath(const PresetData& preset, const std::string& key = "SampleA")
{
    return AudioSample::Load(preset.mStringValues.at(key)).PathText();
}

// Two samples folders under one scratch root play two machines: A exports, B imports, and the zip
// in the root is how samples get from one to the other. The helpers run the real Export and Import
// and plug the sample functions in as callbacks.
class SampleArchives : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Links in the scratch path are resolved up front, because later checks compare canonical
        // paths with paths built from root.
        root = fs::weakly_canonical(scratch.Path());
        here = (root / "A" / "Samples").string();
        there = (root / "B" / "Samples").string();
        fs::create_directories(here + "/Kits");
        fs::create_directories(there);
        ZephTest::WriteFile(here + "/Kits/Kick.wav", "RIFF the kick");
    }

    // Exports `presets` from machine A into an archive; the files each preset listed.
    std::vector<std::vector<FileToExport>> ExportFromHere(std::vector<PresetData>& presets)
    {
        std::vector<std::vector<FileToExport>> listed;
        // presets is taken by reference because the callback rewrites the sample references inside
        // it, and tests read them afterwards. The file list is copied only once the preparation
        // has filled it. Failure is reported with EXPECT, since ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(Kestova::JuceKestovaLib::Export(archive(), presets, [&](PresetData& preset, std::vector<FileToExport>& files) {
            PrepareSamplesForExport(preset, files, Config(), here, "", false);
            listed.push_back(files);
        }));
        return listed;
    }
    // Imports the archive on machine B; the presets read.
    std::vector<PresetData> ImportThere(bool expectWhole = true)
    {
        std::vector<PresetData> imported;
        EXPECT_EQ(Kestova::JuceKestovaLib::Import(archive(), imported,
                                                  [&](PresetData& preset, std::vector<FileToImport>& files) {
                                                      ImportSamplesFromArchive(preset, files, Config(), there, "");
                                                  }),
                  expectWhole);
        return imported;
    }
    // Worked out on each call because root stays empty until SetUp has run.
    fs::path archive() const { return root / "export.zip"; }

    ZephTest::ScratchFolder scratch;
    ZephTest::LogCapture log{"preset", "internal"};
    fs::path root;
    std::string here;
    std::string there;
};

} // namespace

TEST_F(SampleArchives, ASampleTravelsToItsArchivePlaceAndIsUsedAgainOrNumbered)
{
    std::vector<PresetData> presets{MakePreset("B", "Groove", "Kits/Kick.wav")};
    // The source folder Kits does not travel. Only the file name is kept, placed under User, Drums
    // and the bank.
    const auto listed = ExportFromHere(presets);
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(listed[0].size(), 1u);
    EXPECT_EQ(listed[0][0].mSourcePath, fs::path(here) / "Kits/Kick.wav");
    EXPECT_EQ(listed[0][0].mStoredPath, "User/Drums/B/Kick.wav");
    EXPECT_EQ(listed[0][0].mRootFolder, fs::path(here));
    // Export changed the preset in place: the path now names the archive entry, while the indexer
    // and node numbers are as MakePreset set them.
    const AudioSample exported = AudioSample::Load(presets[0].mStringValues.at("SampleA"));
    EXPECT_EQ(exported.PathText(), "User/Drums/B/Kick.wav");
    EXPECT_EQ(exported.mIndexerId, 0);
    EXPECT_EQ(exported.mNodeIndex, 0);

    // First import: the file lands at its archive place under this machine's samples folder.
    auto imported = ImportThere();
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(StoredPath(imported[0]), "User/Drums/B/Kick.wav");
    EXPECT_EQ(ZephTest::ReadFile(there + "/User/Drums/B/Kick.wav"), "RIFF the kick");

    // Again: the same content is there already; nothing new is written.
    imported = ImportThere();
    EXPECT_EQ(StoredPath(imported[0]), "User/Drums/B/Kick.wav");
    EXPECT_FALSE(fs::exists(there + "/User/Drums/B/Kick_1.wav"));

    // A different file under that name: the sample arrives as Kick_1.wav and the reference says so.
    ZephTest::WriteFile(there + "/User/Drums/B/Kick.wav", "RIFF another kick");
    imported = ImportThere();
    EXPECT_EQ(StoredPath(imported[0]), "User/Drums/B/Kick_1.wav");
    EXPECT_EQ(ZephTest::ReadFile(there + "/User/Drums/B/Kick_1.wav"), "RIFF the kick");
    EXPECT_EQ(ZephTest::ReadFile(there + "/User/Drums/B/Kick.wav"), "RIFF another kick");
    // And once more: Kick_1.wav holds it now, so it is used, not Kick_2.wav.
    imported = ImportThere();
    // Contents have to be compared at Kick_1.wav too and not just at the plain name, or repeated
    // imports would pile up numbered copies of one sample.
    EXPECT_EQ(StoredPath(imported[0]), "User/Drums/B/Kick_1.wav");
    EXPECT_FALSE(fs::exists(there + "/User/Drums/B/Kick_2.wav"));
}

TEST_F(SampleArchives, HostileEntriesBankNamesAndReferencesLandNowhereOutside)
{
    // Sentinels where an escape would write.
    const std::string sentinelB = (root / "B" / "x.wav").string();
    // Seen from B/Samples, one step up leads to B/x.wav and two steps up lead here, which is where
    // the stepping entries in the table point.
    const std::string sentinelRoot = (root / "sentinel.wav").string();
    ZephTest::WriteFile(sentinelB, "sentinel");
    ZephTest::WriteFile(sentinelRoot, "sentinel");
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    // A path through Linked reads as if it stayed below the samples folder, but it resolves to the
    // folder outside.
    fs::create_directory_symlink(outside, fs::path(there) / "Linked");

    // User/Drums/B/../../../../x.wav goes down three folders and up four, so it ends at B/x.wav.
    // The absolute entry is a case of its own because std::filesystem, when joining a folder with
    // an absolute path, drops the folder and keeps the absolute path.
    struct Case
    {
        const char* name;
        std::string bank;
        std::string entry;     // the path inside the archive
        std::string reference; // what the preset's sample names
    } cases[] = {
        {"an entry stepping up", "B", "../x.wav", "../x.wav"},
        {"an entry stepping up twice", "B", "../../sentinel.wav", "../../sentinel.wav"},
        {"an entry stepping up inside", "B", "User/Drums/B/../../../../x.wav", "User/Drums/B/../../../../x.wav"},
        {"an absolute entry", "B", sentinelRoot, sentinelRoot},
        {"a bank stepping up twice", "../..", "Kick.wav", "Kick.wav"},
        {"a bank stepping up", "..", "Kick.wav", "Kick.wav"},
        {"a bank with a separator", "a/../../..", "Kick.wav", "Kick.wav"},
        {"an entry through a link out of the folder", "B", "Linked/x.wav", "Linked/x.wav"},
        {"an empty entry", "B", "", ""},
    };
    for (const Case& c : cases) {
        PresetData preset = MakePreset(c.bank, "Groove", c.reference);
        // The entries are handed over directly, with no zip in between. The second has an ordinary
        // path, but the preset holds no reference to it.
        std::vector<FileToImport> files{{fs::path(c.entry), "hostile bytes"}, {fs::path("User/extra.wav"), "extra"}};
        ImportSamplesFromArchive(preset, files, Config(), there, "");
        // Both entries are expected to be dropped. If one survives, these checks show where it was
        // headed before the emptiness check fails.
        for (const FileToImport& file : files) {
            EXPECT_TRUE(file.mPath.is_absolute()) << c.name;
            EXPECT_TRUE(IsPathWithin(there, file.mPath.string())) << c.name << " -> " << file.mPath;
            // rfind with position 0 looks for the prefix at the very start only, so 0 means the
            // path begins with the samples folder. Links are resolved first, which is what would
            // expose Linked/x.wav.
            EXPECT_EQ(fs::weakly_canonical(file.mPath).string().rfind(fs::weakly_canonical(there).string(), 0), 0u)
                << c.name << " -> " << file.mPath;
        }
        EXPECT_TRUE(files.empty()) << c.name << ": " << (files.empty() ? "" : files[0].mPath.string());
    }
    // Checked once after all rows: the sentinels keep their content, nothing went through the
    // link, and no Kick.wav appeared in the folders above B/Samples.
    EXPECT_EQ(ZephTest::ReadFile(sentinelB), "sentinel");
    EXPECT_EQ(ZephTest::ReadFile(sentinelRoot), "sentinel");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(root / "Kick.wav"));
    EXPECT_FALSE(fs::exists(root / "B" / "Kick.wav"));
}

TEST_F(SampleArchives, ExportPacksOnlySampleFilesOfTheSamplesFolderOrAcceptedAbsoluteOnes)
{
    ZephTest::WriteFile(root / "outside.wav", "RIFF outside");
    ZephTest::WriteFile(root / "secret.txt", "secret");
    ZephTest::WriteFile(here + "/Kits/Kick.tmp", "temporary");
    struct Case
    {
        const char* name;
        std::string reference;
        // ../../outside.wav leads from A/Samples to the same existing file that the absolute row
        // packs. It is left out because it leaves the samples folder, not because the file is
        // missing or of the wrong kind.
        bool packed;
    } cases[] = {
        {"relative under the samples folder", "Kits/Kick.wav", true},
        {"absolute with an accepted extension", (root / "outside.wav").string(), true},
        {"absolute of another kind", (root / "secret.txt").string(), false},
        {"absolute that is missing", (root / "gone.wav").string(), false},
        {"relative stepping out", "../../outside.wav", false},
        {"an ignored extension", "Kits/Kick.tmp", false},
    };
    for (const Case& c : cases) {
        SamplesConfig config = Config();
        config.mIgnoreExportExtensions = {".tmp"};
        PresetData preset = MakePreset("B", "Groove", c.reference);
        std::vector<FileToExport> files;
        PrepareSamplesForExport(preset, files, config, here, "", false);
        EXPECT_EQ(files.size(), c.packed ? 1u : 0u) << c.name;
        // A packed sample is renamed to its archive place by file name alone, so the absolute path
        // to outside.wav becomes User/Drums/B/outside.wav.
        EXPECT_EQ(StoredPath(preset), c.packed ? "User/Drums/B/" + fs::path(c.reference).filename().string() : c.reference)
            << c.name << ": a sample left out keeps its reference";
    }
    // An in-app export with full-inapp-export packs what the ignore lists leave out.
    SamplesConfig config = Config();
    config.mIgnoreExportExtensions = {".wav"};
    config.mFullInAppExport = true;
    PresetData preset = MakePreset("B", "Groove", "Kits/Kick.wav");
    std::vector<FileToExport> files;
    // The preset and the list serve for both calls. The first packs nothing and, as the rows above
    // show, leaves the reference alone, so the second starts from the same state and differs only
    // in its last argument.
    PrepareSamplesForExport(preset, files, config, here, "", false);
    EXPECT_TRUE(files.empty());
    PrepareSamplesForExport(preset, files, config, here, "", true);
    EXPECT_EQ(files.size(), 1u);
}

TEST(SampleArchiveHelpers, NumberedNamesAndContentComparison)
{
    // The number goes in front of the extension, and folders in the path stay as they are.
    EXPECT_EQ(NumberedSamplePath("Kick.wav", 2), "Kick_2.wav");
    EXPECT_EQ(NumberedSamplePath("User/Drums/B/Kick.wav", 1), "User/Drums/B/Kick_1.wav");
    std::istringstream empty("");
    // An empty stream still yields a digest of 32 lowercase hex digits and not an error.
    EXPECT_EQ(ComputeStreamMD5(empty), "d41d8cd98f00b204e9800998ecf8427e");
    std::istringstream fox("The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(ComputeStreamMD5(fox), "9e107d9d372bb6826bd81d3542a419d6");
    ZephTest::ScratchFolder scratch;
    ZephTest::WriteFile(scratch.Path() / "a.wav", "same bytes");
    std::istringstream same("same bytes"), other("other bytes"), shorter("same");
    // The last argument is the claimed size of the stream. The file has 10 bytes, so with 10 given
    // for the second stream the sizes agree and the content has to decide. The third is a true
    // prefix of the file and is refused all the same.
    EXPECT_TRUE(IsSameFileContent(scratch / "a.wav", same, 10));
    EXPECT_FALSE(IsSameFileContent(scratch / "a.wav", other, 10));
    EXPECT_FALSE(IsSameFileContent(scratch / "a.wav", shorter, 4));
    // file_size with an error code returns -1 as an unsigned number for a missing file. Comparing
    // sizes alone could therefore take a missing file and a size of -1 for equal.
    EXPECT_FALSE(IsSameFileContent(scratch / "missing.wav", shorter, -1)) << "a failed size is no match";
}
