/*
 * Checks which compatibility upgrades a stored preset receives and what they do to its values. A
 * test builds a PresetData with an instrument number and a version, stores a few values and runs
 * ApplyCompatibilityUpgrades, or UpgradeLegacyParameters where only the parameter step matters.
 * The version decides which steps run, and for a host preset each part is judged by its own
 * version with its values behind a "_SlotN_" prefix. Repairs and losses that the user should hear
 * of are checked through the captured log. The last test takes the same path through preset files
 * on disk.
 */
#include "jucekestovalib/src/Preset/PresetData.h"

#include "PresetTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kestova::JuceKestovaLib;

namespace {

// The keys that the compressor upgrade creates at zero when a preset lacks them.
const char* const kCompressors[] = {"FX1_Compressor_InputGain", "FX2_Compressor_InputGain", "FX3_Compressor_InputGain"};

// A preset of instrument 51 holding nothing but its version. An empty version counts as older than
// the gates tested here.
PresetData ZephPreset(const char* version)
{
    PresetData preset;
    preset.mId.mInstrumentId = 51;
    preset.mId.mInstrumentVersion = version;
    return preset;
}

// At v = 0.5 the exponent is 0, so g is 0 and the result is log(333.07083) * 0.15384616, about
// 0.8936. At v = 0 and v = 1, g is about 332.07 and -332.07, which gives 0 and 1.
float VibratoUpgrade(float v)
{
    // The remapping in double precision, as a reference for the single-precision upgrade.
    const double g = v > 0.5 ? (std::exp((2.0 * v - 1.0) * -3.5) - 1.0) * 342.41077
                             : (std::exp((1.0 - 2.0 * v) * -3.5) - 1.0) * -342.41077;
    return static_cast<float>(std::log(332.07083 - g + 1.0) * 0.15384616);
}

} // namespace

TEST(PresetUpgrades, VersionGatesOfThisPlugIn)
{
    struct Case
    {
        const char* version;
        bool compressor;
        bool vibrato;
    };
    // The compressor upgrade stops before "0.90.2.B" and the vibrato upgrade before "0.90.6.B".
    // "0.90.10.B" lies between the two gates, where a comparison character by character puts it:
    // after "0.90.1.B" because '0' sorts behind '.', and before "0.90.6.B" because '1' sorts
    // before '6'. Comparing the numbers instead would change the outcome of this row.
    const Case cases[] = {{"0.90.1.B", true, true}, {"0.90.2.B", false, true}, {"0.90.10.B", false, true},
                          {"0.90.5.B", false, true}, {"0.90.6.B", false, false}, {"1.1.1.1263", false, false},
                          {"", true, true}};
    for (const Case& c : cases) {
        PresetData preset = ZephPreset(c.version);
        preset.mValues = {{"FX1_Compressor_InputGain", 0.8f}, {"Vibrato_Depth", 0.75f}};
        EXPECT_TRUE(preset.ApplyCompatibilityUpgrades());
        EXPECT_EQ(preset.mValues.at("FX1_Compressor_InputGain"), c.compressor ? 1.0f : 0.8f) << c.version;
        EXPECT_NEAR(preset.mValues.at("Vibrato_Depth"), c.vibrato ? VibratoUpgrade(0.75f) : 0.75f, 1e-5f) << c.version;
        // FX2 was not stored, so its key appears only if the compressor step ran; below the gate
        // the step creates missing keys, above it the map stays as read.
        EXPECT_EQ(preset.mValues.count("FX2_Compressor_InputGain"), c.compressor ? 1u : 0u) << c.version;
    }
}

TEST(PresetUpgrades, CompressorGainsAndVibratoValues)
{
    // The pairs follow 2 * v - 0.5 held to 0..1: 0.6 gives 0.7, 0.8 would give 1.1 and is held at
    // 1, 0.1 would give -0.3 and is held at 0.
    const std::pair<float, float> gains[] = {{0.25f, 0.0f}, {0.5f, 0.5f}, {0.8f, 1.0f}, {0.1f, 0.0f}, {0.6f, 0.7f}};
    for (const auto& [before, after] : gains) {
        PresetData preset = ZephPreset("0.90.1.B");
        preset.mValues["FX2_Compressor_InputGain"] = before;
        preset.UpgradeLegacyParameters(0);
        EXPECT_NEAR(preset.mValues.at("FX2_Compressor_InputGain"), after, 1e-6f) << before;
    }
    // Vibrato: the ends stay the ends, the middle moves up.
    const std::pair<float, float> depths[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.8936f}, {0.25f, VibratoUpgrade(0.25f)}};
    for (const auto& [before, after] : depths) {
        // This version is past the compressor gate but still before the vibrato gate, so the
        // vibrato step is tested by itself.
        PresetData preset = ZephPreset("0.90.5.B");
        preset.mValues["Vibrato_Depth"] = before;
        preset.UpgradeLegacyParameters(0);
        // The tolerance is wide enough for the expected 0.8936, which is written with four digits
        // only.
        EXPECT_NEAR(preset.mValues.at("Vibrato_Depth"), after, 2e-4f) << before;
    }
}

TEST(PresetUpgrades, MissingValuesAreCreatedAtZeroThenUpgraded)
{
    PresetData preset = ZephPreset("");
    preset.ApplyCompatibilityUpgrades();
    // Created at 0, the gains compute to -0.5 and are held at exactly 0. Vibrato passes through
    // exp and log, so it only comes close to 0 and needs a tolerance.
    for (const char* key : kCompressors)
        EXPECT_EQ(preset.mValues.at(key), 0.0f) << key;
    EXPECT_NEAR(preset.mValues.at("Vibrato_Depth"), 0.0f, 1e-4f);
}

TEST(PresetUpgrades, ValuesOutsideTheRangeDoNotBecomeNaN)
{
    // Outside 0..1 the vibrato formula can take the logarithm of a negative number: for -1, g is
    // about 342.4 and the argument about -9.3, which gives NaN. Only finiteness is asked for here,
    // not a particular value.
    for (const float stored : {-1.0f, 2.0f, std::nanf("")}) {
        PresetData preset = ZephPreset("0.90.1.B");
        preset.mValues["Vibrato_Depth"] = stored;
        preset.mValues["FX1_Compressor_InputGain"] = stored;
        preset.UpgradeLegacyParameters(0);
        EXPECT_TRUE(std::isfinite(preset.mValues.at("Vibrato_Depth"))) << stored;
        EXPECT_TRUE(std::isfinite(preset.mValues.at("FX1_Compressor_InputGain"))) << stored;
    }
}

TEST(PresetUpgrades, HostMacrosMoveBelowVersion4_90)
{
    // Both instrument numbers, 60 and 1, are handled as hosts and must behave alike.
    for (const std::int32_t host : {60, 1}) {
        PresetData old;
        old.mId.mInstrumentId = host;
        old.mId.mInstrumentVersion = "4.1.0";
        old.mValues["Macro2"] = 0.3f;
        old.mStringValues["Macro2_Name"] = "Filter";
        old.mValues["Macro5"] = 0.1f;
        EXPECT_TRUE(old.ApplyCompatibilityUpgrades());
        // Comparing the whole maps shows that the old key is gone, that "Macro5" is not moved and
        // that no plug-in parameters were created for a host.
        EXPECT_EQ(old.mValues, (std::map<std::string, float>{{"Macro5", 0.1f}, {"__Macro2", 0.3f}}));
        EXPECT_EQ(old.mStringValues, (std::map<std::string, std::string>{{"__Macro2_Name", "Filter"}}));
    }
    PresetData current;
    current.mId.mInstrumentId = 60;
    // The first version that keeps its macros: the gate is exclusive, so 4.90.0 itself is not
    // changed.
    current.mId.mInstrumentVersion = "4.90.0";
    current.mValues["Macro2"] = 0.3f;
    current.ApplyCompatibilityUpgrades();
    EXPECT_EQ(current.mValues, (std::map<std::string, float>{{"Macro2", 0.3f}}));
}

TEST(PresetUpgrades, PartsOfAHostPresetUpgradeBehindTheirPrefix)
{
    PresetData host;
    host.mId.mInstrumentId = 60;
    host.mId.mInstrumentVersion = "5.0.0";
    // The two parts hold the same stored gain and differ only in version, so slot 1 must change
    // and slot 2 must not. The host's own version, 5.0.0, has no say in it.
    PresetDataId part1;
    part1.mInstrumentId = 51;
    part1.mInstrumentVersion = "0.90.1.B";
    PresetDataId part2;
    part2.mInstrumentId = 51;
    part2.mInstrumentVersion = "1.1.1.1263";
    host.mParts = {part1, part2};
    host.mValues = {{"_Slot1_FX1_Compressor_InputGain", 0.8f}, {"_Slot2_FX1_Compressor_InputGain", 0.8f}};
    EXPECT_TRUE(host.ApplyCompatibilityUpgrades());
    EXPECT_EQ(host.mValues.at("_Slot1_FX1_Compressor_InputGain"), 1.0f);
    EXPECT_EQ(host.mValues.at("_Slot2_FX1_Compressor_InputGain"), 0.8f);
    EXPECT_EQ(host.mValues.count("FX1_Compressor_InputGain"), 0u) << "the host's own keys are left alone";
    // Creation of missing values also works behind the prefix: slot 1 had no vibrato value and
    // gets one.
    EXPECT_EQ(host.mValues.count("_Slot1_Vibrato_Depth"), 1u);
}

TEST(PresetUpgrades, TaxonomyRunsOnTheIdentityAndEveryPart)
{
    // This version is past the compressor and vibrato gates, so the type is filled in while the
    // value map stays empty; the type upgrade does not depend on those gates.
    PresetData single = ZephPreset("1.1.1.1263");
    single.mId.mLegacyType = "Lead";
    EXPECT_TRUE(single.ApplyCompatibilityUpgrades());
    EXPECT_EQ(single.mId.mType, "Synth Lead");
    EXPECT_TRUE(single.mValues.empty());

    PresetData multi = ZephPreset("1.1.1.1263");
    // The part has neither a version nor an instrument number set here, and its type is upgraded
    // all the same.
    PresetDataId part;
    part.mLegacyType = "SFX";
    multi.mParts = {part, part};
    EXPECT_TRUE(multi.ApplyCompatibilityUpgrades());
    EXPECT_EQ(multi.mParts[0].mType, "Sound Effects");
    EXPECT_EQ(multi.mParts[1].mType, "Sound Effects");
}

TEST(PresetUpgrades, ABadPartVariationLeavesThePresetAsRead)
{
    // The empty version and the legacy type would both cause changes if the upgrade went ahead.
    // The refusal comes from a part, so the identity, the other parts and the values must not have
    // been altered before it, or must be put back.
    PresetData preset = ZephPreset("");
    preset.mId.mLegacyType = "Lead";
    PresetDataId piano;
    piano.mInstrumentId = 28;
    piano.mVariationIndex = 9;
    preset.mParts = {piano};
    // The copy has to be taken before the call, which works on the preset in place.
    const PresetData before = preset;
    EXPECT_FALSE(preset.ApplyCompatibilityUpgrades());
    PresetTest::ExpectSameRecord(preset, before);
}

// A part's key zone read with its low note above its high note is swapped back (logged); values
// that are no normalised number are taken as the nearest end first. Zones in order stay as read.
TEST(PresetUpgrades, KeyZonesAboveThemselvesAreSwapped)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        float low;
        float high;
        float repairedLow;
        float repairedHigh;
    };
    // Limiting comes before swapping. In "past the ends" 1.5 becomes 1 and -0.5 becomes 0, and
    // only then are they exchanged to 0 and 1. A NaN takes the end that leaves the zone widest: 0
    // for the low note, 1 for the high one.
    const Case cases[] = {
        {"in order", 50.0f / 127, 60.0f / 127, 50.0f / 127, 60.0f / 127},
        {"one note", 60.0f / 127, 60.0f / 127, 60.0f / 127, 60.0f / 127},
        {"low above high", 72.0f / 127, 48.0f / 127, 48.0f / 127, 72.0f / 127},
        {"NaN low", nan, 0.5f, 0.0f, 0.5f},
        {"NaN high", 0.25f, nan, 0.25f, 1.0f},
        {"past the ends", 1.5f, -0.5f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        PresetData preset = ZephPreset("1.1.1.1263");
        // Slot 2 has a low note but no high note, so there is nothing to compare it with and it
        // must stay at 0.9.
        preset.mValues = {{"Slot1_LowNote", c.low}, {"Slot1_HighNote", c.high}, {"Slot2_LowNote", 0.9f}};
        // Made anew for each case and before the upgrade, so that the messages of an earlier case
        // are not counted.
        ZephTest::LogCapture log{"preset"};
        EXPECT_TRUE(preset.ApplyCompatibilityUpgrades());
        EXPECT_FLOAT_EQ(preset.mValues.at("Slot1_LowNote"), c.repairedLow) << c.name;
        EXPECT_FLOAT_EQ(preset.mValues.at("Slot1_HighNote"), c.repairedHigh) << c.name;
        EXPECT_FLOAT_EQ(preset.mValues.at("Slot2_LowNote"), 0.9f) << c.name << ": a zone end alone is left";
        const bool repaired = c.low != c.repairedLow || c.high != c.repairedHigh || std::isnan(c.low) || std::isnan(c.high);
        bool logged = false;
        // A repair may be reported as a limited key zone or as a swap; either wording counts, and
        // a zone left in order must produce neither.
        for (const std::string& line : log.Messages())
            logged = logged || line.find("key zone") != std::string::npos || line.find("swapped") != std::string::npos;
        EXPECT_EQ(logged, repaired) << c.name;
    }
}

// The main LFO's synced rate of a preset saved before its list grew from 9 rates to 12: each old
// rate moves to the same rate in the new list, 8 bars (gone) to 4 bars with a notice. Presets of
// the current version, and presets without the value, are left as they are.
TEST(PresetUpgrades, MainLfoSyncedRateMovesToTheSameRateOfTheLongerList)
{
    struct Case
    {
        float stored;
        int newIndex; // of 4 bars, 2 bars, 1 bar, 1/2, 1/3, 1/4, 1/6, 1/8, 1/12, 1/16, 1/24, 1/32
        bool notice;
    };
    // The old list had 9 rates and so 8 steps: 0.625 * 8 = 5 is 1/4, which is index 5 of the new
    // list and is stored as 5/11. 0.6249 * 8 = 4.9992 rounds to the same rate, and 1.5 is held at
    // the last one. 0 and 0.125 both end at 4 bars, but only the first was 8 bars and is
    // announced.
    const Case cases[] = {{0.0f, 0, true},       {0.125f, 0, false}, {0.25f, 1, false},
                          {0.375f, 2, false},    {0.5f, 3, false},   {0.625f, 5, false},
                          {0.75f, 7, false},     {0.875f, 9, false}, {1.0f, 11, false},
                          {0.6249f, 5, false},   {1.5f, 11, false}};
    // An empty version, an early one and the last one before the change must all give the same
    // result.
    for (const char* version : {"", "0.90.1.B", "1.1.1.1263"})
        for (const Case& c : cases) {
            PresetData preset = ZephPreset(version);
            preset.mValues["LFO_RateSynced"] = c.stored;
            ZephTest::LogCapture log{"preset"};
            EXPECT_TRUE(preset.ApplyCompatibilityUpgrades());
            // Twelve rates make eleven steps, hence the division by 11.
            EXPECT_FLOAT_EQ(preset.mValues.at("LFO_RateSynced"), static_cast<float>(c.newIndex) / 11.0f)
                << version << " " << c.stored;
            bool noticed = false;
            for (const std::string& line : log.Messages())
                noticed = noticed || line.find("8 bars") != std::string::npos;
            EXPECT_EQ(noticed, c.notice) << version << " " << c.stored;
        }
    for (const float stored : {0.0f, 5.0f / 11.0f, 1.0f}) {
        PresetData current = ZephPreset("1.1.1.1264");
        current.mValues["LFO_RateSynced"] = stored;
        EXPECT_TRUE(current.ApplyCompatibilityUpgrades());
        // Compared exactly, since a value that is not touched cannot pick up a rounding
        // difference.
        EXPECT_EQ(current.mValues.at("LFO_RateSynced"), stored) << "a preset of this version is left alone";
    }
    PresetData without = ZephPreset("1.1.1.1263");
    EXPECT_TRUE(without.ApplyCompatibilityUpgrades());
    EXPECT_EQ(without.mValues.count("LFO_RateSynced"), 0u) << "a missing rate keeps its default";

    // A part of a host preset moves behind its prefix, by the part's own version.
    PresetData host;
    host.mId.mInstrumentId = 60;
    host.mId.mInstrumentVersion = "5.0.0";
    PresetDataId older;
    older.mInstrumentId = 51;
    older.mInstrumentVersion = "1.1.1.1263";
    // A copy that differs only in its version, so the same stored 0.625 must move in slot 1 and
    // stay in slot 2.
    PresetDataId newer = older;
    newer.mInstrumentVersion = "1.1.1.1264";
    host.mParts = {older, newer};
    host.mValues = {{"_Slot1_LFO_RateSynced", 0.625f}, {"_Slot2_LFO_RateSynced", 0.625f}};
    EXPECT_TRUE(host.ApplyCompatibilityUpgrades());
    EXPECT_FLOAT_EQ(host.mValues.at("_Slot1_LFO_RateSynced"), 5.0f / 11.0f);
    EXPECT_EQ(host.mValues.at("_Slot2_LFO_RateSynced"), 0.625f);
}

// A user's preset file saved by the build before the longer list loads with the rates it was
// saved with: 1/4, 1/32 and 8 bars (now 4 bars); one saved by this version loads as stored.
TEST(PresetUpgrades, UserPresetFilesOfTheOlderVersionLoadTheirSyncedRates)
{
    ZephTest::ScratchFolder folder;
    struct Case
    {
        const char* version;
        float stored;
        float loaded;
    };
    // The last row shows why the version matters: 3/11 is 1/2 in the new list, but read as an old
    // value it would be 3/11 * 8 = 2.18, rounded to 2 bars, and would move to 1/11.
    const Case cases[] = {{"1.1.1.1263", 0.625f, 5.0f / 11.0f}, {"1.1.1.1263", 1.0f, 1.0f},
                          {"1.1.1.1263", 0.0f, 0.0f},           {"1.1.1.1264", 0.625f, 0.625f},
                          {"1.1.1.1264", 3.0f / 11.0f, 3.0f / 11.0f}};
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case a file of its own, so no case reads what an earlier one
        // wrote.
        const std::filesystem::path path = folder.Path() / "Zeph V" / "User" / "User" / ("Mine " + std::to_string(++n));
        std::filesystem::create_directories(path.parent_path());
        PresetData saved = ZephPreset(c.version);
        saved.mId.mName = path.filename().string();
        saved.mId.mPackName = "User";
        // The waveform is a control value: it has to come back unchanged whether the rate was
        // moved or not.
        saved.mValues = {{"LFO_RateSynced", c.stored}, {"LFO_Waveform", 0.5f}};
        ASSERT_TRUE(PresetData::WritePresetFile(path, saved));
        PresetData loaded;
        // No upgrade is called here; the moved rate shows that reading the file applies it.
        ASSERT_TRUE(PresetData::ReadPresetFile(path, loaded, false, true)) << path;
        EXPECT_FLOAT_EQ(loaded.mValues.at("LFO_RateSynced"), c.loaded) << c.version << " " << c.stored;
        EXPECT_EQ(loaded.mValues.at("LFO_Waveform"), 0.5f);
    }
}
