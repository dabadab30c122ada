#include "PresetTestSupport.h"

#include "basictools/strings/ScopedCommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <streambuf>

using namespace Kestova::JuceKestovaLib;
using namespace PresetTest;

namespace {

const std::string kDefaultRecordLine =
    "22 serialization::archive 10 0 7 0 7 0  0  0 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0 0 0 0 0 0 7 "
    "0 0 0 0 0 0 0 0 0 0\n";

std::string LoadError(const std::string& bytes)
{
    std::istringstream in(bytes);
    PresetData preset;
    std::string error;
    EXPECT_FALSE(PresetData::TryLoadFromStream(in, preset, error));
    return error;
}

} // namespace

TEST(PresetArchive, DefaultRecordWritesTheWorkedExampleExactly)
{
    EXPECT_EQ(Save(PresetData()), kDefaultRecordLine);
    ExpectSameRecord(Load(kDefaultRecordLine), PresetData());
}

TEST(PresetArchive, DefaultRecordIsTheSameUnderACommaLocale)
{
    ZephTest::ScopedCommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    PresetData preset;
    preset.mValues["Level"] = 0.5f;
    preset.mId.mTimeLastSave = 1234567;
    std::ostringstream out; // takes the comma locale as its own
    preset.SaveToStream(out);
    EXPECT_NE(out.str().find(" 1234567 "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" 0.5 "), std::string::npos) << out.str();
    std::istringstream in(out.str());
    PresetData read;
    read.LoadFromStream(in);
    EXPECT_EQ(read.mValues.at("Level"), 0.5f);
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(out.getloc()).decimal_point(), ',') << "stream locale restored";
}

TEST(PresetArchive, PopulatedRecordRoundTripsEqual)
{
    PresetData written = PopulatedRecord();
    std::ostringstream out;
    written.SaveToStream(out);
    const PresetData read = Load(out.str());
    ExpectSameRecord(read, written);
    EXPECT_EQ(read.mStringValues.at("Text").size(), 12u);
    EXPECT_EQ(read.mId.mMetadata.at("Zz Unknown Entry"), "passes through");
    EXPECT_EQ(read.mId.mMetadata.at("Characteristics"), "Characteristics,Dark|Long;Genres,Techno;Styles,;");
    // Written again, the read record gives the same bytes.
    EXPECT_EQ(Save(read), out.str());
}

// The factory and favourite flags sit side by side in the archive: each comes back on its own.
TEST(PresetArchive, FactoryAndFavouriteFlagsComeBackApart)
{
    for (const auto& [factory, favourite] : {std::pair{true, false}, std::pair{false, true}}) {
        PresetData preset = PopulatedRecord();
        preset.mId.mIsFactory = factory;
        preset.mId.mIsFavorite = favourite;
        const PresetData read = Load(Save(preset));
        EXPECT_EQ(read.mId.mIsFactory, factory) << "factory " << factory;
        EXPECT_EQ(read.mId.mIsFavorite, favourite) << "favourite " << favourite;
    }
}

TEST(PresetArchive, MetadataTextForms)
{
    PresetData preset;
    preset.mId.mPlaylistPreset = -3;
    preset.mId.mTags = {"b", "a", "b", ""};
    preset.mId.mInstrumentPart1 = 60;
    preset.mId.mInstrumentPart2VariationIdx = -5;
    const std::string bytes = Save(preset);
    EXPECT_NE(bytes.find(T("Tags") + " " + T("b|a|b|")), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("PlaylistPreset"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(T("InstrumentPart1") + " " + T("60")), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(T("InstrumentPart2VariationIdx") + " " + T("-5")), std::string::npos) << bytes;

    const PresetData read = Load(bytes);
    EXPECT_EQ(read.mId.mPlaylistPreset, 0);
    EXPECT_EQ(read.mId.mTags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(read.mId.mInstrumentPart1, 60);
    EXPECT_EQ(read.mId.mInstrumentPart2VariationIdx, -5);
    EXPECT_EQ(read.mId.mInstrumentPart1VariationIdx, -1);
}

// A version-7 identity whose metadata holds the given entries (texts in key order).
std::string Version7WithMetadata(std::initializer_list<std::pair<std::string, std::string>> entries)
{
    std::string items;
    for (const auto& [key, value] : entries)
        items += " " + T(key) + " " + T(value);
    std::string count = std::to_string(entries.size());
    return Archive({"0 7 0 7", T(""), T(""), "0", T(""), T("Unknown"), "0 0 0 0", "0 0", T(""), "0", T(""),
                    "0 0 0 0 -1 0 0", T(""), "0 0", count, "0 0 0" + items, "0 0 0 7 0 0 0 0 0 0 0 0 0 0"});
}

// Tags and characteristics as another writer spelled them (empty items, any order): every
// read-then-save cycle gives the same bytes, and the text stays as the file held it.
TEST(PresetArchive, ReadThenSaveCyclesKeepTagsAndCharacteristicsByteIdentical)
{
    const std::pair<std::string, std::string> spellings[][2] = {
        {{"Characteristics", "Genres,Pop||Rock;;Styles,;Mood"}, {"Tags", "b||a|"}},
        {{"Characteristics", "A,|x|;B,"}, {"Tags", "|"}},
        {{"Characteristics", ";"}, {"Tags", "z|y|y"}},
    };
    for (const auto& entries : spellings) {
        const std::string first = Save(Load(Version7WithMetadata({entries[0], entries[1]})));
        std::string bytes = first;
        for (int cycle = 0; cycle < 3; ++cycle) {
            bytes = Save(Load(bytes));
            EXPECT_EQ(bytes, first) << entries[1].second << ", cycle " << cycle;
        }
        const PresetData read = Load(first);
        for (const auto& [key, text] : entries) {
            const auto found = read.mId.mMetadata.find(key);
            if (found != read.mId.mMetadata.end()) {
                EXPECT_EQ(found->second, text) << key;
            }
        }
    }
}

TEST(PresetArchive, MetadataEntriesAreRead)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::function<void(const PresetDataId&)> check;
    };
    const Case cases[] = {
        {"characteristics with empty pieces",
         Version7WithMetadata({{"Characteristics", "Genres,Pop|Rock;;Styles,;Mood"}}),
         [](const PresetDataId& id) {
             const std::map<std::string, std::vector<std::string>> expected{
                 {"Genres", {"Pop", "Rock"}}, {"Mood", {}}, {"Styles", {}}};
             EXPECT_EQ(id.mCharacteristics, expected);
         }},
        {"a category given twice keeps the later values",
         Version7WithMetadata({{"Characteristics", "A,x;A,y|z,ignored"}}),
         [](const PresetDataId& id) { EXPECT_EQ(id.mCharacteristics.at("A"), (std::vector<std::string>{"y", "z"})); }},
        {"integers skip blanks and stop at the first non-digit",
         Version7WithMetadata({{"InstrumentPart1", "  +51x"}, {"InstrumentPart2VariationIdx", "-2"},
                               {"PlaylistPresetMappingInitialized", "7"}}),
         [](const PresetDataId& id) {
             EXPECT_EQ(id.mInstrumentPart1, 51);
             EXPECT_EQ(id.mInstrumentPart2VariationIdx, -2);
             EXPECT_TRUE(id.mPlaylistPresetMappingInitialized);
         }},
        {"at most 100 tags, sorted without duplicates",
         Version7WithMetadata({{"Tags", [] {
                                    std::string tags;
                                    for (int i = 0; i < 120; ++i)
                                        tags += "t" + std::to_string(1000 - i % 110) + "|";
                                    return tags;
                                }()}}),
         [](const PresetDataId& id) {
             EXPECT_EQ(id.mTags.size(), 100u);
             EXPECT_TRUE(std::is_sorted(id.mTags.begin(), id.mTags.end()));
         }},
        {"texts are taken as they are",
         Version7WithMetadata({{"OVVersionFirst", "4.0"}, {"Subtype", "Hard Bass"}, {"Type", "Bass"}}),
         [](const PresetDataId& id) {
             EXPECT_EQ(id.mOVVersionFirst, "4.0");
             EXPECT_EQ(id.mSubtype, "Hard Bass");
             EXPECT_EQ(id.mType, "Bass");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(Load(c.bytes).mId);
    }
}

TEST(PresetArchive, BadIntegerMetadataFailsTheRead)
{
    for (const char* value : {"abc", "", "-", "2147483648", "-2147483649", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        const std::string error = LoadError(Version7WithMetadata({{"InstrumentPart1", value}}));
        EXPECT_NE(error.find("InstrumentPart1"), std::string::npos) << error;
    }
}

TEST(PresetArchive, NonFiniteValuesAreWrittenAsZero)
{
    PresetData preset;
    preset.mValues = {{"Inf", std::numeric_limits<float>::infinity()}, {"NaN", std::nanf("")}, {"Ok", 0.75f}};
    const PresetData read = Load(Save(preset));
    EXPECT_EQ(read.mValues.at("Inf"), 0.0f);
    EXPECT_EQ(read.mValues.at("NaN"), 0.0f);
    EXPECT_EQ(read.mValues.at("Ok"), 0.75f);
    std::ostringstream out;
    preset.SaveToStream(out);
    EXPECT_EQ(preset.mValues.at("NaN"), 0.0f) << "the record itself is mended";
}

// Small hand-made files, one per class version, each read to the expected members.
TEST(PresetArchive, EveryClassVersionReadsToItsMembers)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::function<void(const PresetData&)> check;
    };
    const Case cases[] = {
        {"version 0",
         Archive({"0 0", "3 4 5 2 1", "0 0", T("Lead"), T("Bob"), T("Bass"), "0", "0 0 0 0", "0 0 1 0 0 0", T("Cut"),
                  "0.25", "0 0 2 0 0 0", T("Num"), T("0.5"), T("Txt"), T("abc")}),
         [](const PresetData& p) {
             EXPECT_EQ(p.mId.mName, "Lead");
             EXPECT_EQ(p.mId.mSoundDesigner, "Bob");
             EXPECT_EQ(p.mId.mLegacyType, "Bass");
             EXPECT_EQ(p.mId.mPackName, "User");
             EXPECT_EQ(p.mId.mReserved2, 3);
             EXPECT_EQ(p.mId.mReserved1, 4);
             EXPECT_EQ(p.mId.mReserved3, 5);
             EXPECT_EQ(p.mId.mMode, 1) << "a stored mode of 2 reads as multi";
             EXPECT_EQ(p.mValues, (std::map<std::string, float>{{"Cut", 0.25f}, {"Num", 0.5f}}));
             EXPECT_EQ(p.mStringValues, (std::map<std::string, std::string>{{"Txt", "abc"}}));
         }},
        {"version 0 factory",
         Archive({"0 0", "0 0 0 1 0", "0 0", T("F"), T(""), T("Pad"), "1", "0 0 0 0", "0 0 0 0", "0 0 0 0"}),
         [](const PresetData& p) {
             EXPECT_EQ(p.mId.mPackName, "Factory");
             EXPECT_EQ(p.mId.mMode, 1);
         }},
        {"version 1",
         Archive({"0 1 0 1", T("Keys"), T("MyPack"), "51", T("Ann"), T("Lead"), "0 0 2 0", T("Dark"), T("Funky"), "1 1",
                  T("Hello"), "1600000000", T("0.90.1.B"), "0 0 0 1", "0 0 0 0", "0 0 0 0"}),
         [](const PresetData& p) {
             EXPECT_EQ(p.mId.mPackName, "MyPack");
             EXPECT_EQ(p.mId.mInstrumentId, 51);
             EXPECT_EQ(p.mId.mLegacyCharacteristics, (std::vector<std::string>{"Dark", "Funky"}));
             EXPECT_TRUE(p.mId.mIsFactory);
             EXPECT_TRUE(p.mId.mIsFavorite);
             EXPECT_EQ(p.mId.mComment, "Hello");
             EXPECT_EQ(p.mId.mTimeLastSave, 1600000000u);
             EXPECT_EQ(p.mId.mInstrumentVersion, "0.90.1.B");
             EXPECT_EQ(p.mId.mMode, 0);
             EXPECT_EQ(p.mId.mVariationIndex, -1);
         }},
        {"version 2 with a part",
         Archive({"0 2 0 2", T("Keys"), T("MyPack"), "60", T("Ann"), T("Lead"), "0 0 0 0", "0 0", T(""), "0",
                  T("5.01"), "7 8 9 1", "0 0 1 2", T("Part1"), T("Pk"), "51", T(""), T("Pad"), "0 0", "0 0", T(""),
                  "0", T(""), "0 0 0 0", "0 0 1 0 0 0", T("_Slot1_Cut"), "0.5", "0 0 0 0"}),
         [](const PresetData& p) {
             EXPECT_EQ(p.mId.mReserved1, 7);
             EXPECT_EQ(p.mId.mReserved2, 8);
             EXPECT_EQ(p.mId.mReserved3, 9);
             EXPECT_EQ(p.mId.mMode, 1);
             ASSERT_EQ(p.mParts.size(), 1u);
             EXPECT_EQ(p.mParts[0].mName, "Part1");
             EXPECT_EQ(p.mParts[0].mInstrumentId, 51);
             EXPECT_TRUE(p.mPartChildren.empty());
             EXPECT_EQ(p.mValues.at("_Slot1_Cut"), 0.5f);
         }},
        {"version 3 with part children",
         Archive({"0 3 0 3", T("Multi"), T("P"), "60", T(""), T("Pad"), "0 0 0 0", "0 0", T(""), "0", T(""), "0 0 0 1",
                  "0 0 1 3", T("A"), T("P"), "51", T(""), T("Bass"), "0 0", "0 0", T(""), "0", T(""), "0 0 0 0",
                  "0 0 1 0", "1 3", T("Child"), T("C"), "16", T(""), T("Keys"), "0 0", "0 0", T(""), "0", T(""),
                  "0 0 0 0", "0 0 0 0", "0 0 0 0"}),
         [](const PresetData& p) {
             ASSERT_EQ(p.mPartChildren.size(), 1u);
             ASSERT_EQ(p.mPartChildren[0].size(), 1u);
             EXPECT_EQ(p.mPartChildren[0][0].mName, "Child");
             EXPECT_EQ(p.mPartChildren[0][0].mInstrumentId, 16);
         }},
        {"version 4",
         Archive({"0 4 0 4", T("Grand"), T("P"), "16", T(""), T("Unknown"), "0 0 0 0", "1 0", T(""), "0", T(""),
                  "0 0 0 0", "1", "0 0 0 4", "0 0 0 0", "0 0 0 0 0 0 0 0"}),
         [](const PresetData& p) {
             EXPECT_EQ(p.mId.mVariationIndex, 1);
             EXPECT_TRUE(p.mId.mReservedIds.empty());
         }},
        {"version 5",
         Archive({"0 5 0 5", T("N"), T("P"), "51", T(""), T("Unknown"), "0 0 0 0", "0 0", T(""), "0", T(""),
                  "0 0 0 0", "-1", "2 0 10 -20", T("note"), "0 0 0 5", "0 0 0 0", "0 0 0 0", "0 0 0 0"}),
         [](const PresetData& p) {
             EXPECT_EQ(p.mId.mReservedIds, (std::vector<std::int32_t>{10, -20}));
             EXPECT_EQ(p.mId.mReservedText, "note");
             EXPECT_TRUE(p.mId.mMetadata.empty());
         }},
        {"version 6",
         Archive({"0 6 0 6", T("N"), T("P"), "51", T(""), T("Unknown"), "0 0 0 0", "0 0", T(""), "0", T(""),
                  "0 0 0 0", "-1", "0 0", T(""), "48000", "0 0 0 6", "0 0 0 0", "0 0 0 0", "0 0 0 0"}),
         [](const PresetData& p) {
             EXPECT_EQ(p.mId.mMetadata, (std::map<std::string, std::string>{{"SampleDuration", "48000"}}));
         }},
        {"version 7",
         Archive({"0 7 0 7", T("N"), T("P"), "51", T(""), T("Unknown"), "0 0 0 0", "0 0", T(""), "0", T(""),
                  "0 0 0 0", "-1", "0 0", T(""), "0 0 2 0 0 0", T("Tags"), T("z|y"), T("Type"), T("Bass"),
                  "0 0 0 7", "0 0 0 0", "0 0 0 0", "0 0"}),
         [](const PresetData& p) {
             EXPECT_EQ(p.mId.mTags, (std::vector<std::string>{"y", "z"}));
             EXPECT_EQ(p.mId.mType, "Bass");
         }},
        {"version 8",
         Archive({"0 8 0 8", T("N"), T("P"), "51", T(""), T("Unknown"), "0 0 0 0", "0 0", T(""), "0", T(""),
                  "0 0 0 0", "-1", "0 0", T(""), "0 0 1 0 0 0", T("Tags"), T("old"), "2 0", T("x"), T("y"),
                  "0 0 0 8", "0 0 0 0", "0 0 0 0", "0 0"}),
         [](const PresetData& p) { EXPECT_EQ(p.mId.mTags, (std::vector<std::string>{"x", "y"})); }},
        {"version 9",
         Archive({"0 9 0 9", T("N"), T("P"), "51", T(""), T("Unknown"), "0 0 0 0", "0 0", T(""), "0", T(""),
                  "0 0 0 0", "-1", "0 0", T(""), "0 0 1 0 0 0", T("PlaylistPreset"), T("2"), "1 0", T("t"), "5",
                  "0 0 0 9", "0 0 0 0", "0 0 0 0", "0 0"}),
         [](const PresetData& p) {
             EXPECT_EQ(p.mId.mTags, (std::vector<std::string>{"t"}));
             EXPECT_EQ(p.mId.mPlaylistPreset, 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        PresetData preset;
        std::string error;
        ASSERT_TRUE(PresetData::TryLoadFromStream(in, preset, error)) << error << "\n" << c.bytes;
        c.check(preset);
        PresetDataId identity;
        std::istringstream idIn(c.bytes);
        PresetData::LoadIdFromStream(idIn, identity);
        EXPECT_EQ(identity, preset.mId) << "the identity alone reads the same";
        EXPECT_EQ(identity.mMode, preset.mId.mMode);
    }
}

TEST(PresetArchive, VersionsAboveNineFailWithTheirText)
{
    EXPECT_EQ(LoadError(Archive({"0 7 0 10", T("N")})), "PresetDataId version 10 is too high. Can't read preset.");
    EXPECT_EQ(LoadError(Archive({"0 4294967295"})), "PresetData version 4294967295 is too high. Can't read preset.");
}

TEST(PresetArchive, DamagedStreamsFailAndLeaveTheRecordUnchanged)
{
    const std::string good = Save(PopulatedRecord());
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"other signature", "22 serialization::archivf 10 0 7"},
        {"library version 11", "22 serialization::archive 11 0 7"},
        {"text longer than the stream", Archive({"0 7 0 7 99999 abc"})},
        {"text shorter than its length", good.substr(0, good.rfind("line")) + "li"},
        {"bad boolean", Archive({"0 7 0 7", T(""), T(""), "0", T(""), T("Unknown"), "0 0 0 0 2"})},
        {"missing number", Archive({"0 7 0 7", T(""), T(""), "x"})},
        {"huge count", Archive({"0 7 0 7", T(""), T(""), "0", T(""), T("Unknown"), "0 0 4000000000 0"})},
        {"negative count", Archive({"0 7 0 7", T(""), T(""), "0", T(""), T("Unknown"), "0 0 -1 0"})},
        {"tracked object", Archive({"0 7 1 7 0", T(""), T("")})},
        {"truncated", good.substr(0, good.size() / 2)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::istringstream in(bytes);
        PresetData preset = PopulatedRecord();
        std::string error;
        EXPECT_FALSE(PresetData::TryLoadFromStream(in, preset, error));
        EXPECT_FALSE(error.empty());
        ExpectSameRecord(preset, PopulatedRecord());
    }
}

TEST(PresetArchive, OlderLibraryVersionsAreRead)
{
    std::string bytes = kDefaultRecordLine;
    bytes.replace(bytes.find(" 10 "), 4, " 9 ");
    ExpectSameRecord(Load(bytes), PresetData());
}

TEST(PresetArchive, ArchivesFollowEachOtherInOneStream)
{
    PresetData first = PopulatedRecord();
    std::vector<FileToImport> files{{"Samples\\Kick one.wav", std::string("RIFF\0\x01\n", 7)}, {"b/c.aif", ""}};
    std::stringstream stream;
    first.SaveToStream(stream);
    SaveFilesToStream(stream, files);
    EXPECT_NE(stream.str().find(T("Samples/Kick one.wav")), std::string::npos) << "paths are stored with '/'";

    PresetData read;
    read.LoadFromStream(stream);
    ExpectSameRecord(read, first);
    std::vector<FileToImport> readFiles;
    LoadFilesFromStream(stream, readFiles);
    ASSERT_EQ(readFiles.size(), 2u);
    EXPECT_EQ(readFiles[0].mPath, std::filesystem::path("Samples/Kick one.wav"));
    EXPECT_EQ(readFiles[0].mData, files[0].mData);
    EXPECT_EQ(readFiles[1].mPath, std::filesystem::path("b/c.aif"));
    EXPECT_NE(stream.str().find("archive 10 0 0 2 1 0 1 "), std::string::npos)
        << "file list: list preamble, count, item version 1, element preamble";
}

TEST(PresetArchive, PresetStateRoundTrips)
{
    SPresetState state{PopulatedRecord(), true};
    std::stringstream stream;
    SavePresetStateToStream(stream, state);
    EXPECT_EQ(stream.str().rfind("22 serialization::archive 10 0 0 0 7 0 7 ", 0), 0u) << stream.str().substr(0, 60);
    SPresetState read;
    LoadPresetStateFromStream(stream, read);
    EXPECT_TRUE(read.mIsModified);
    ExpectSameRecord(read.mPreset, state.mPreset);
}

namespace {
// A stream buffer that cannot seek, like a pipe.
class OneWayBuffer : public std::streambuf
{
public:
    explicit OneWayBuffer(std::string bytes) : mBytes(std::move(bytes))
    {
        setg(mBytes.data(), mBytes.data(), mBytes.data() + mBytes.size());
    }

private:
    std::string mBytes;
};
} // namespace

TEST(PresetArchive, StreamsThatCannotSeekAreRead)
{
    PresetData written = PopulatedRecord();
    std::ostringstream out;
    written.SaveToStream(out);
    OneWayBuffer buffer(out.str());
    std::istream in(&buffer);
    PresetData read;
    read.LoadFromStream(in);
    ExpectSameRecord(read, written);
}

TEST(PresetArchive, ATextBeyondTheSizeLimitIsRefusedBeforeItIsRead)
{
    const std::string big(static_cast<std::size_t>(kPresetArchiveMaxBytes) + 16, 'x');
    const std::string bytes = Archive({"0 7 0 7", T(big)});
    EXPECT_NE(LoadError(bytes).find("longer than the archive"), std::string::npos);
}
