#include "jucekestovalib/src/Preset/PresetData.h"

#include "PresetTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kestova::JuceKestovaLib;

namespace {

const char* const kCompressors[] = {"FX1_Compressor_InputGain", "FX2_Compressor_InputGain", "FX3_Compressor_InputGain"};

PresetData ZephPreset(const char* version)
{
    PresetData preset;
    preset.mId.mInstrumentId = 51;
    preset.mId.mInstrumentVersion = version;
    return preset;
}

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
    const Case cases[] = {{"0.90.1.B", true, true}, {"0.90.2.B", false, true}, {"0.90.10.B", false, true},
                          {"0.90.5.B", false, true}, {"0.90.6.B", false, false}, {"1.1.1.1263", false, false},
                          {"", true, true}};
    for (const Case& c : cases) {
        PresetData preset = ZephPreset(c.version);
        preset.mValues = {{"FX1_Compressor_InputGain", 0.8f}, {"Vibrato_Depth", 0.75f}};
        EXPECT_TRUE(preset.ApplyCompatibilityUpgrades());
        EXPECT_EQ(preset.mValues.at("FX1_Compressor_InputGain"), c.compressor ? 1.0f : 0.8f) << c.version;
        EXPECT_NEAR(preset.mValues.at("Vibrato_Depth"), c.vibrato ? VibratoUpgrade(0.75f) : 0.75f, 1e-5f) << c.version;
        EXPECT_EQ(preset.mValues.count("FX2_Compressor_InputGain"), c.compressor ? 1u : 0u) << c.version;
    }
}

TEST(PresetUpgrades, CompressorGainsAndVibratoValues)
{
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
        PresetData preset = ZephPreset("0.90.5.B");
        preset.mValues["Vibrato_Depth"] = before;
        preset.UpgradeLegacyParameters(0);
        EXPECT_NEAR(preset.mValues.at("Vibrato_Depth"), after, 2e-4f) << before;
    }
}

TEST(PresetUpgrades, MissingValuesAreCreatedAtZeroThenUpgraded)
{
    PresetData preset = ZephPreset("");
    preset.ApplyCompatibilityUpgrades();
    for (const char* key : kCompressors)
        EXPECT_EQ(preset.mValues.at(key), 0.0f) << key;
    EXPECT_NEAR(preset.mValues.at("Vibrato_Depth"), 0.0f, 1e-4f);
}

TEST(PresetUpgrades, ValuesOutsideTheRangeDoNotBecomeNaN)
{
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
    for (const std::int32_t host : {60, 1}) {
        PresetData old;
        old.mId.mInstrumentId = host;
        old.mId.mInstrumentVersion = "4.1.0";
        old.mValues["Macro2"] = 0.3f;
        old.mStringValues["Macro2_Name"] = "Filter";
        old.mValues["Macro5"] = 0.1f;
        EXPECT_TRUE(old.ApplyCompatibilityUpgrades());
        EXPECT_EQ(old.mValues, (std::map<std::string, float>{{"Macro5", 0.1f}, {"__Macro2", 0.3f}}));
        EXPECT_EQ(old.mStringValues, (std::map<std::string, std::string>{{"__Macro2_Name", "Filter"}}));
    }
    PresetData current;
    current.mId.mInstrumentId = 60;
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
    EXPECT_EQ(host.mValues.count("_Slot1_Vibrato_Depth"), 1u);
}

TEST(PresetUpgrades, TaxonomyRunsOnTheIdentityAndEveryPart)
{
    PresetData single = ZephPreset("1.1.1.1263");
    single.mId.mLegacyType = "Lead";
    EXPECT_TRUE(single.ApplyCompatibilityUpgrades());
    EXPECT_EQ(single.mId.mType, "Synth Lead");
    EXPECT_TRUE(single.mValues.empty());

    PresetData multi = ZephPreset("1.1.1.1263");
    PresetDataId part;
    part.mLegacyType = "SFX";
    multi.mParts = {part, part};
    EXPECT_TRUE(multi.ApplyCompatibilityUpgrades());
    EXPECT_EQ(multi.mParts[0].mType, "Sound Effects");
    EXPECT_EQ(multi.mParts[1].mType, "Sound Effects");
}

TEST(PresetUpgrades, ABadPartVariationLeavesThePresetAsRead)
{
    PresetData preset = ZephPreset("");
    preset.mId.mLegacyType = "Lead";
    PresetDataId piano;
    piano.mInstrumentId = 28;
    piano.mVariationIndex = 9;
    preset.mParts = {piano};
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
        preset.mValues = {{"Slot1_LowNote", c.low}, {"Slot1_HighNote", c.high}, {"Slot2_LowNote", 0.9f}};
        ZephTest::LogCapture log{"preset"};
        EXPECT_TRUE(preset.ApplyCompatibilityUpgrades());
        EXPECT_FLOAT_EQ(preset.mValues.at("Slot1_LowNote"), c.repairedLow) << c.name;
        EXPECT_FLOAT_EQ(preset.mValues.at("Slot1_HighNote"), c.repairedHigh) << c.name;
        EXPECT_FLOAT_EQ(preset.mValues.at("Slot2_LowNote"), 0.9f) << c.name << ": a zone end alone is left";
        const bool repaired = c.low != c.repairedLow || c.high != c.repairedHigh || std::isnan(c.low) || std::isnan(c.high);
        bool logged = false;
        for (const std::string& line : log.Messages())
            logged = logged || line.find("key zone") != std::string::npos || line.find("swapped") != std::string::npos;
        EXPECT_EQ(logged, repaired) << c.name;
    }
}
