/*
 * Exercises the way of a preset to disk and back: the ZIP container, single preset files, and
 * archives that carry presets together with their sample files. Each file test works in a scratch
 * folder of its own and builds its input with MakePreset, EntryBytes or raw bytes. On export a
 * callback names the files that go with a preset; on import a callback turns stored relative paths
 * into real destinations before anything is written. The failure cases check both the returned
 * result and what is left on disk.
 */
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "jucekestovalib/src/Preset/ZipFile.h"
#include "basictools/Exception.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using namespace Kestova::JuceKestovaLib;
namespace zip = Kestova::zip;
namespace fs = std::filesystem;

// Instrument 51 is the product's own number here and becomes the first part of an entry name in an
// export, as in 51\User\Pack A\One. The string value holds a zero byte, so a save that stopped at
// the first zero would be noticed.
PresetData MakePreset(const std::string& pack, const std::string& name)
{
    PresetData preset;
    preset.mId.mInstrumentId = 51;
    preset.mId.mPackName = pack;
    preset.mId.mName = name;
    preset.mId.mType = "Bass";
    preset.mId.mSubtype = "Sub Bass";
    preset.mValues = {{"Cutoff", 0.25f}, {"Resonance", 0.75f}};
    preset.mStringValues = {{"Blob", std::string("a\0b", 3)}};
    return preset;
}

// Adds the creation of the parent folders to the shared helper, so a test can name a deep path
// directly.
void WriteFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    ZephTest::WriteFile(path, content);
}

// Writes the record straight to the path, without the checks and the temporary file of
// WritePresetFile. This lets a test store a name that disagrees with the file's place. The preset
// is a copy, so the caller's record is not touched by saving.
void WriteRaw(const fs::path& path, PresetData preset)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    preset.SaveToStream(file);
}

// ---- ZIP archive --------------------------------------------------------------------------------

TEST(ZipFile, OneEntryArchiveHasTheExactLayout)
{
    zip::ZipFile archive;
    std::istringstream data("abc");
    ASSERT_TRUE(archive.AddFile("a", data));
    std::stringstream out;
    archive.Write(out);
    const std::string bytes = out.str();
    // The local header takes 30 bytes plus 1 for the name and 3 for the data, giving 34. The
    // directory record takes 46 plus the name, giving 47, and the end record 22. The end record
    // therefore starts at 34 + 47 = 81.
    ASSERT_EQ(bytes.size(), 34u + 47u + 22u);
    EXPECT_EQ(archive.GetCentralDirectory().at(0).mCrc32, 0x352441C2u);
    // Reads a little-endian number. Each char goes through uint8_t first, because a signed char of
    // 0x80 or more would otherwise extend its sign into the higher bytes.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(u32(0), 0x04034B50u);
    EXPECT_EQ(u32(34), 0x02014B50u);
    EXPECT_EQ(u32(81), 0x06054B50u);
    EXPECT_EQ(u32(81 + 12), 47u); // directory size
    EXPECT_EQ(u32(81 + 16), 34u); // directory offset

    zip::ZipFile back;
    // Taking str() above did not move the read position, so the same stream can still be read from
    // its start.
    back.Read(out);
    EXPECT_EQ(back.GetEntries(), (std::map<std::string, std::string>{{"a", "abc"}}));
}

TEST(ZipFile, ASecondEntryOfTheSameNameKeepsTheFirst)
{
    zip::ZipFile archive;
    std::istringstream first("one"), second("two");
    EXPECT_TRUE(archive.AddFile("x", first));
    // The refusal must also leave the central directory alone; a second record would point to an
    // entry that the map does not hold.
    EXPECT_FALSE(archive.AddFile("x", second));
    EXPECT_EQ(archive.GetEntries().at("x"), "one");
    EXPECT_EQ(archive.GetCentralDirectory().size(), 1u);
}

TEST(ZipFile, DamagedArchivesFailClearlyOrReadEmpty)
{
    zip::ZipFile archive;
    std::istringstream a("abc"), b("defg");
    archive.AddFile("a", a);
    archive.AddFile("b", b);
    std::stringstream out;
    archive.Write(out);
    const std::string bytes = out.str();

    std::istringstream notZip("hello, this is text");
    zip::ZipFile empty;
    // Data with no archive structure counts as an empty archive and raises nothing. An archive
    // that begins properly and then breaks off throws instead.
    EXPECT_NO_THROW(empty.Read(notZip));
    EXPECT_TRUE(empty.GetEntries().empty());

    // Cut inside the central directory.
    std::istringstream truncated(bytes.substr(0, bytes.size() - 40));
    // The whole archive has 34 + 35 + 2 * 47 + 22 = 185 bytes. Without the last 40 it ends at 145,
    // which is 29 bytes into the second directory record.
    zip::ZipFile cut;
    EXPECT_THROW(cut.Read(truncated), Kestova::CException);

    // A central record that claims far more data than the file holds is refused before any
    // allocation of that size.
    std::string lying = bytes;
    // The local entries take 34 and 35 bytes, so the directory starts at 69. Offsets 20 and 24 of
    // its first record hold the compressed and uncompressed sizes; both become 0x7F7F7F7F, about
    // 2.1 billion, in a file of 185 bytes.
    const std::size_t central = 30 + 1 + 3 + 30 + 1 + 4;
    for (std::size_t at : {central + 20, central + 24})
        for (int i = 0; i < 4; ++i)
            lying[at + static_cast<std::size_t>(i)] = '\x7F';
    std::istringstream lyingStream(lying);
    zip::ZipFile refused;
    EXPECT_THROW(refused.Read(lyingStream), Kestova::CException);
}

// ---- Preset files ---------------------------------------------------------------------------------

// A host preset stored without its parts' instruments reads them from its parts; one that names
// them keeps its own, and a preset of this product gets none.
TEST(PresetFiles, AHostPresetWithoutPartInstrumentsTakesThemFromItsParts)
{
    ZephTest::ScratchFolder folder;
    const fs::path path = folder.Path() / "User" / "Pack" / "Host";
    PresetData host = MakePreset("Pack", "Host");
    host.mId.mInstrumentId = 60;
    host.mParts.resize(2);
    host.mParts[0].mInstrumentId = 51;
    host.mParts[0].mVariationIndex = 2;
    host.mParts[1].mInstrumentId = 22;
    // A part with no variation stores -1, but the host field derived from it reads back as 0.
    host.mParts[1].mVariationIndex = -1;
    ASSERT_TRUE(PresetData::WritePresetFile(path, host));
    PresetData back;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, back, false, false));
    EXPECT_EQ(back.mId.mInstrumentPart1, 51);
    EXPECT_EQ(back.mId.mInstrumentPart2, 22);
    EXPECT_EQ(back.mId.mInstrumentPart1VariationIdx, 2);
    EXPECT_EQ(back.mId.mInstrumentPart2VariationIdx, 0);

    // Naming just one part is enough to keep the stored fields. Part 2 then stays 0 although
    // mParts[1] names instrument 22, so the fields are filled together or not at all.
    host.mId.mInstrumentPart1 = 7;
    ASSERT_TRUE(PresetData::WritePresetFile(path, host));
    ASSERT_TRUE(PresetData::ReadPresetFile(path, back, false, false));
    EXPECT_EQ(back.mId.mInstrumentPart1, 7) << "named parts are kept";
    EXPECT_EQ(back.mId.mInstrumentPart2, 0);

    PresetData single = MakePreset("Pack", "Single");
    // These are the same two parts under instrument 51. That number, not the presence of parts,
    // decides whether the fields are filled.
    single.mParts = host.mParts;
    ASSERT_TRUE(PresetData::WritePresetFile(folder.Path() / "User" / "Pack" / "Single", single));
    ASSERT_TRUE(PresetData::ReadPresetFile(folder.Path() / "User" / "Pack" / "Single", back, false, false));
    EXPECT_EQ(back.mId.mInstrumentPart1, 0) << "not a host preset";
}

TEST(PresetFiles, WriteVerifiesCreatesFoldersOverwritesAndStoresNaNAsZero)
{
    ZephTest::ScratchFolder folder;
    const fs::path path = folder.Path() / "User" / "Pack" / "Name";
    PresetData preset = MakePreset("Pack", "Name");
    preset.mValues["Broken"] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(PresetData::WritePresetFile(path, preset));
    // The write replaces NaN in the caller's record as well as in the file. NaN never compares
    // equal to itself, so a record that kept it could not match what is read back.
    EXPECT_EQ(preset.mValues.at("Broken"), 0.0f);
    preset.mValues["Cutoff"] = 0.5f;
    // The second write goes to a path that already holds a file, and the new value must win.
    ASSERT_TRUE(PresetData::WritePresetFile(path, preset));
    PresetData back;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, back, true, false));
    EXPECT_EQ(back.mValues.at("Cutoff"), 0.5f);
    // This includes the blob with the zero byte, which must come back at its full length of three.
    EXPECT_EQ(back.mStringValues, preset.mStringValues);
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST(PresetFiles, AWriteThatCannotHappenLeavesThePreviousFile)
{
    ZephTest::ScratchFolder folder;
    const fs::path path = folder.Path() / "User" / "Pack" / "Name";
    PresetData preset = MakePreset("Pack", "Name");
    ASSERT_TRUE(PresetData::WritePresetFile(path, preset));
    const std::string before = ZephTest::ReadFile(path);
    // A folder in the way of the temporary file makes the write fail.
    fs::create_directories(path.parent_path() / (".Name.tmp" + std::to_string(::getpid())) / "x");
    preset.mValues["Cutoff"] = 0.9f;
    EXPECT_FALSE(PresetData::WritePresetFile(path, preset));
    // The old file must be intact byte for byte, which holds as long as nothing touches it before
    // the temporary file is complete.
    EXPECT_EQ(ZephTest::ReadFile(path), before);
}

TEST(PresetFiles, NameAndPackFollowTheFilesPlaceOnDisk)
{
    ZephTest::ScratchFolder folder;
    const fs::path path = folder.Path() / "User" / "MyPack" / "New";
    // The record says OldPack and Old while the path says MyPack and New. The path wins, so a file
    // moved or renamed by hand shows up under its new name.
    WriteRaw(path, MakePreset("OldPack", "Old"));
    const std::string before = ZephTest::ReadFile(path);

    PresetDataId identity;
    ASSERT_TRUE(PresetData::ReadPresetId(path, identity));
    EXPECT_EQ(identity.mName, "New");
    EXPECT_EQ(identity.mPackName, "MyPack");
    EXPECT_EQ(ZephTest::ReadFile(path), before); // reading the identity never rewrites

    PresetData preset;
    // Unlike reading the identity, this call also updates the file. The raw load below shows it,
    // since LoadFromStream gets only a stream and cannot take the names from a path.
    ASSERT_TRUE(PresetData::ReadPresetFile(path, preset, true, false));
    EXPECT_EQ(preset.mId.mName, "New");
    PresetData rewritten;
    std::ifstream file(path, std::ios::binary);
    rewritten.LoadFromStream(file);
    EXPECT_EQ(rewritten.mId.mName, "New");
    EXPECT_EQ(rewritten.mId.mPackName, "MyPack");
}

TEST(PresetFiles, DamagedFilesReadAsFalseAndStayUntouched)
{
    ZephTest::ScratchFolder folder;
    const fs::path path = folder.Path() / "User" / "Pack" / "Bad";
    std::string bytes;
    {
        // Half of a valid record begins correctly and breaks off later, so the reader has already
        // accepted the start when it fails. The failure must come back as false, not as an
        // exception.
        std::ostringstream out;
        MakePreset("Pack", "Bad").SaveToStream(out);
        bytes = out.str().substr(0, out.str().size() / 2);
    }
    WriteFile(path, bytes);
    PresetData preset;
    PresetDataId identity;
    EXPECT_FALSE(PresetData::ReadPresetFile(path, preset, true, true));
    EXPECT_FALSE(PresetData::ReadPresetFile(folder.Path() / "missing", preset, true, true));
    // This text opens with the header of a serialization archive, so it is the content after it
    // that has to be rejected.
    WriteFile(path.parent_path() / "Garbage", "22 serialization::archive 10 garbage");
    EXPECT_FALSE(PresetData::ReadPresetId(path.parent_path() / "Garbage", identity));
    EXPECT_EQ(ZephTest::ReadFile(path), bytes);
}

TEST(PresetFiles, SaveToFileRefusesEmptyAndPathLikeNames)
{
    ZephTest::ScratchFolder folder;
    // Pack and name each become one path component, so an empty text, a dot-dot or a separator in
    // either is refused before saving.
    for (const auto& [pack, name] : std::vector<std::pair<std::string, std::string>>{
             {"", "Name"}, {"Pack", ""}, {"..", "Name"}, {"Pack", "../../escape"}, {"a/b", "Name"}}) {
        PresetData preset = MakePreset(pack, name);
        EXPECT_FALSE(preset.SaveToFile(folder.Path() / "lib")) << pack << " / " << name;
    }
    EXPECT_FALSE(fs::exists(folder.Path() / "escape"));
    PresetData good = MakePreset("Pack", "Name");
    // The factory flag selects the Factory folder in the path checked below.
    good.mId.mIsFactory = true;
    EXPECT_TRUE(good.SaveToFile(folder.Path() / "lib"));
    EXPECT_TRUE(fs::is_regular_file(folder.Path() / "lib" / "Factory" / "Pack" / "Name"));
}

// ---- Export and import ------------------------------------------------------------------------------

TEST(PresetExport, ExportPassesUnzipAndImportsBackWithItsFiles)
{
    ZephTest::ScratchFolder folder;
    const fs::path samples = folder.Path() / "samples";
    // The explicit length of 11 keeps the zero byte and all that follows it; the literal alone
    // would stop after RIFF.
    WriteFile(samples / "kick.wav", std::string("RIFF\0\1\2kick", 11));
    WriteFile(samples / "snare.wav", "snare bytes");
    std::vector<PresetData> presets{MakePreset("Pack A", "One"), MakePreset("Pack A", "Two"),
                                    MakePreset("Pack B", "Ünïcødé")};
    presets[0].mId.mIsFactory = true;
    presets.push_back(MakePreset("Pack A", "Two")); // same entry name: only the first is kept
    // A single held as part 1 of a multi-instrument host preset leaves as the plug-in's own.
    PresetData hosted = MakePreset("Pack B", "Hosted");
    // The conversion turns the single into a preset of instrument 60 with its values named for the
    // part. Export has to undo this, which the 51 in the listing and the values after the import
    // confirm.
    ASSERT_TRUE(hosted.ConvertPresetToOrvaneSlot(1, 0));
    ASSERT_EQ(hosted.mId.mInstrumentId, 60);
    presets.push_back(hosted);
    const fs::path archive = folder.Path() / "export.zip";
    // The callback is asked per preset and fills in the files to go with it. One of them,
    // missing.wav, does not exist, and the export still succeeds.
    ASSERT_TRUE(Export(archive, presets, [&](PresetData& preset, std::vector<FileToExport>& files) {
        if (preset.mId.mName == "One")
            files = {{samples / "kick.wav", "Samples/kick.wav", samples},
                     {samples / "missing.wav", "Samples/missing.wav", samples}};
        if (preset.mId.mName == "Two")
            files = {{samples / "snare.wav", "Samples/snare.wav", samples}};
    }));
    // Export changes the caller's records too: a factory preset leaves as a user preset and
    // remembers the pack it came from.
    EXPECT_FALSE(presets[0].mId.mIsFactory);
    EXPECT_EQ(presets[0].mId.mOriginalPackName, "Pack A");
    // An independent tool tests the archive, so an error made alike by the writer and the reader
    // here would still be found. The test needs unzip on the machine.
    EXPECT_EQ(std::system(("unzip -tqq '" + archive.string() + "' > /dev/null").c_str()), 0);
    const std::string listing = [&] {
        std::string out;
        // Prints bare entry names, one per line. Should the pipe not open, the listing stays empty
        // and the searches below fail.
        FILE* pipe = popen(("unzip -Z1 '" + archive.string() + "'").c_str(), "r");
        char line[512];
        while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr)
            out += line;
        if (pipe != nullptr)
            pclose(pipe);
        return out;
    }();
    EXPECT_NE(listing.find("51\\User\\Pack A\\One"), std::string::npos) << listing;
    EXPECT_NE(listing.find("51\\User\\Pack B\\Hosted"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("60\\"), std::string::npos) << listing;

    const fs::path target = folder.Path() / "imported";
    std::vector<PresetData> imported;
    // The stored paths are relative, such as Samples/kick.wav. The callback must put the target in
    // front, because the files are written to whatever mPath holds afterwards.
    EXPECT_TRUE(Import(archive, imported, [&](PresetData&, std::vector<FileToImport>& files) {
        for (FileToImport& file : files)
            file.mPath = target / file.mPath;
    }));
    // Five presets went in, and the second "Two" was dropped for its repeated entry name.
    ASSERT_EQ(imported.size(), 4u);
    const auto hostedBack = std::find_if(imported.begin(), imported.end(),
                                         [](const PresetData& p) { return p.mId.mName == "Hosted"; });
    ASSERT_NE(hostedBack, imported.end());
    EXPECT_EQ(hostedBack->mId.mInstrumentId, 51);
    EXPECT_EQ(hostedBack->mValues, MakePreset("Pack B", "Hosted").mValues) << "its values lose the part's naming";
    // With this preset removed, the indices below do not depend on where it stood in the import
    // order.
    imported.erase(hostedBack);
    EXPECT_EQ(imported[0].mId.mName, "One");
    EXPECT_EQ(imported[0].mId.mOriginalPresetName, "One");
    EXPECT_EQ(imported[2].mId.mName, "Ünïcødé");
    EXPECT_EQ(imported[1].mValues, presets[1].mValues);
    EXPECT_EQ(ZephTest::ReadFile(target / "Samples" / "kick.wav"), std::string("RIFF\0\1\2kick", 11));
    EXPECT_EQ(ZephTest::ReadFile(target / "Samples" / "snare.wav"), "snare bytes");
}

// Builds the content of one archive entry: the preset record, directly followed by the record of
// its files if there are any. The reader must continue in the same stream where the preset ends.
std::string EntryBytes(PresetData preset, const std::vector<FileToImport>& files)
{
    std::ostringstream out;
    preset.SaveToStream(out);
    if (!files.empty())
        SaveFilesToStream(out, files);
    return out.str();
}

TEST(PresetExport, HostileArchivesWriteNothingOutsideTheTarget)
{
    ZephTest::ScratchFolder folder;
    const fs::path target = folder.Path() / "target";
    const fs::path outside = folder.Path() / "outside";
    zip::ZipFile archive;
    auto add = [&](const std::string& name, const std::string& bytes) {
        std::istringstream stream(bytes);
        archive.AddFile(name, stream);
    };
    add("../x", EntryBytes(MakePreset("P", "DotDot"), {}));
    add("/abs", EntryBytes(MakePreset("P", "Absolute"), {}));
    // Joined with the target, the first path climbs out to the outside folder, and the second
    // replaces the target entirely because joining with an absolute path keeps only that path. The
    // callback's prefix alone therefore does not confine a file.
    add("51\\User\\P\\Files", EntryBytes(MakePreset("P", "Files"),
                                         {{"../outside/evil", "bad"}, {(outside / "abs").string(), "bad"},
                                          {"Samples/good.wav", "good"}, {"bare.wav", "bare"}}));
    // Here the entry names are ordinary and the stored identity is the problem: a pack of dot-dot,
    // trailing spaces, and empty names. Only the spaces can be repaired, by trimming.
    add("51\\User\\P\\Named", EntryBytes(MakePreset("..", "Named"), {}));
    add("51\\User\\P\\Spaces", EntryBytes(MakePreset("Pack  ", "Name "), {}));
    add("51\\User\\P\\Empty", EntryBytes(MakePreset("", ""), {}));
    const fs::path file = folder.Path() / "hostile.zip";
    {
        std::ofstream out(file, std::ios::binary);
        archive.Write(out);
    }
    std::vector<PresetData> imported;
    EXPECT_FALSE(Import(file, imported, [&](PresetData&, std::vector<FileToImport>& files) {
        for (FileToImport& f : files)
            f.mPath = target / f.mPath;
    }));
    std::vector<std::string> names;
    for (const PresetData& preset : imported)
        names.push_back(preset.mId.mPackName + "/" + preset.mId.mName);
    // The result is false, yet two presets are still handed out. A caller must not read a filled
    // vector as success.
    EXPECT_EQ(names, (std::vector<std::string>{"P/Files", "Pack/Name"}));
    EXPECT_FALSE(fs::exists(outside));
    // The archive is refused, so not even its plain files are written.
    EXPECT_FALSE(fs::exists(target));

    // Without a callback relative destinations are refused rather than written into the
    // working folder.
    std::vector<PresetData> again;
    EXPECT_FALSE(Import(file, again, {}));
    EXPECT_FALSE(fs::exists(fs::current_path() / "Samples" / "good.wav"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "bare.wav"));

    std::vector<PresetData> none;
    WriteFile(folder.Path() / "text.zip", "not an archive");
    // A text file reads as an archive without entries, so the import succeeds with nothing in it.
    // A folder given as the archive cannot be read and fails.
    EXPECT_TRUE(Import(folder.Path() / "text.zip", none, {}));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(Import(folder.Path(), none, {}));
}

// A file whose destination names no folder is left out with a logged line; the entry, its other
// files and the import's result are not affected.
TEST(PresetExport, AFileWithoutAFolderIsLeftOutAndTheImportGoesOn)
{
    ZephTest::ScratchFolder folder;
    const fs::path target = folder.Path() / "target";
    zip::ZipFile archive;
    std::istringstream entry(EntryBytes(MakePreset("P", "Kit"), {{"Kit/good.wav", "good"}, {"bare.wav", "bare"}}));
    archive.AddFile("51\\User\\P\\Kit", entry);
    const fs::path file = folder.Path() / "bare.zip";
    {
        std::ofstream out(file, std::ios::binary);
        archive.Write(out);
    }
    ZephTest::LogCapture log({"preset"});
    std::vector<PresetData> imported;
    EXPECT_TRUE(Import(file, imported, [&](PresetData&, std::vector<FileToImport>& files) {
        for (FileToImport& f : files)
            if (f.mPath.has_parent_path())
                f.mPath = target / f.mPath;
    }));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].mId.mName, "Kit");
    EXPECT_EQ(ZephTest::ReadFile(target / "Kit" / "good.wav"), "good");
    // Neither the target nor the working folder may receive the file, since a bare relative name
    // would otherwise resolve against the latter.
    EXPECT_FALSE(fs::exists(target / "bare.wav"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "bare.wav"));
    EXPECT_EQ(log.LevelOf("Additional file: bare.wav has an empty parent directory"), "error");
}

// An archive whose later entry is refused, or one of whose files cannot be written, keeps none of
// the files of the entries before it, nor the folders made for them; what was there stays.
TEST(PresetExport, ARefusedOrUnwritableLaterEntryKeepsNoneOfTheArchivesFiles)
{
    struct Case
    {
        const char* what;
        std::string laterPack;  // the later entry's bank
        std::string laterFiles; // the bytes following its preset
        bool blocked;           // its file placed below a regular file
    };
    std::ostringstream plainFiles;
    SaveFilesToStream(plainFiles, {{"Samples/later.wav", "later"}});
    // Each case breaks the second entry at a different point: while writing its file, at its pack
    // name, and while decoding its file record.
    const Case cases[] = {
        {"a file that cannot be written", "P", plainFiles.str(), true},
        {"an entry whose bank is no file name", "..", plainFiles.str(), false},
        {"an entry whose files are damaged", "P", "\x01 not a files record at all", false},
    };
    for (const Case& c : cases) {
        ZephTest::ScratchFolder folder;
        const fs::path target = folder.Path() / "target";
        WriteFile(target / "old.wav", "there before");
        WriteFile(folder.Path() / "file.txt", "a file, not a folder");
        zip::ZipFile archive;
        const auto add = [&](const std::string& name, const std::string& bytes) {
            std::istringstream stream(bytes);
            archive.AddFile(name, stream);
        };
        // The first entry is valid and needs two new folder levels, Kits and Deep. Its old.wav
        // exists already with the same content, so taking the import back must not delete it as if
        // the import had created it.
        add("51\\User\\P\\A", EntryBytes(MakePreset("P", "A"), {{"Kits/Deep/first.wav", "first"}, {"old.wav", "there before"}}));
        std::ostringstream later;
        MakePreset(c.laterPack, "B").SaveToStream(later);
        // The file bytes are appended by hand, not through EntryBytes, so that a case can supply a
        // damaged record.
        add("51\\User\\P\\B", later.str() + c.laterFiles);
        const fs::path file = folder.Path() / "archive.zip";
        {
            std::ofstream out(file, std::ios::binary);
            archive.Write(out);
        }
        std::vector<PresetData> imported;
        EXPECT_FALSE(Import(file, imported, [&](PresetData& preset, std::vector<FileToImport>& files) {
            for (FileToImport& f : files)
                f.mPath = (preset.mId.mName == "B" && c.blocked ? folder.Path() / "file.txt" : target) / f.mPath;
        })) << c.what;
        EXPECT_FALSE(fs::exists(target / "Kits")) << c.what << ": the first entry's file and folders are taken back";
        EXPECT_EQ(ZephTest::ReadFile(target / "old.wav"), "there before") << c.what;
        EXPECT_EQ(ZephTest::ReadFile(folder.Path() / "file.txt"), "a file, not a folder") << c.what;
        // Listing the whole scratch folder also catches leftover temporary files and empty
        // folders. It is sorted because directory iteration has no defined order.
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
            left.push_back(entry.path().lexically_relative(folder.Path()).generic_string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"archive.zip", "file.txt", "target", "target/old.wav"})) << c.what;
    }
}

TEST(PresetExport, ATargetThatCannotBeWrittenFailsAndKeepsTheOldFile)
{
    ZephTest::ScratchFolder folder;
    std::vector<PresetData> presets{MakePreset("P", "N")};
    // Export does not create the missing folder, whereas WritePresetFile makes the folders it
    // needs.
    EXPECT_FALSE(Export(folder.Path() / "missing" / "x.zip", presets, {}));
    const fs::path existing = folder.Path() / "old.zip";
    WriteFile(existing, "old");
    // A folder occupies the temporary name that Export uses for old.zip, so the new archive cannot
    // be written and the old one must remain. The name has to follow the same pattern as in
    // Export.
    fs::create_directories(folder.Path() / (".old.zip.tmp" + std::to_string(::getpid())));
    EXPECT_FALSE(Export(existing, presets, {}));
    EXPECT_EQ(ZephTest::ReadFile(existing), "old");
}

} // namespace
