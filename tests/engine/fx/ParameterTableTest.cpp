// Every slot parameter's mapping, range and starting value after the effects' own set-up and the
// slot's tuning. The plug-in's description and stored presets rely on these ranges.
#include "engine/fx/FXVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Kestova::Processor::FXVariant;

// These numbers are compared with mMappingKind as plain integers, so renumbering a mapping in the
// engine fails the rows that use it until the constant here follows.
constexpr std::int32_t I = 0;   // identity, plain = normalized over 0..1
constexpr std::int32_t L = 1;   // linear
constexpr std::int32_t E = 4;   // exponential
constexpr std::int32_t B = 5;   // bipolar exponential
constexpr std::int32_t R = 13;  // reversed
constexpr std::int32_t D = 17;  // discrete

// Rows are brace-initialised by position, so a field moved or inserted here changes what the
// table's numbers mean. A new field belongs at the end, with a default.
struct Row
{
    std::uint32_t index;
    const char* name; // the end of the reported name
    std::int32_t kind;
    // The value at normalized 0, except in a reversed row, where it is the value at normalized 1.
    float lower;
    float upper;
    float plain; // starting plain value
    // The length of the list with both ends counted: index 133 with 12, 36 and 3 values stands for
    // 12, 24, 36, a step of (36 - 12) / (3 - 1) = 12.
    std::uint32_t values = 0; // discrete only
};

// Indexes are local to the slot and have gaps (59, 60 and 62 to 65, for instance); an index
// without a row is not looked at by the range test. The starting value need not be the lower end:
// index 50 starts at 10000 within 20 to 20000. Names that begin with "FX1" fit a slot built under
// that name.
const Row kRows[] = {
    {0, "FX1_BypassUselessParam", I, 0, 1, 0},
    {1, "Dattorro_Predelay", E, 0, 0.2f, 0},
    {2, "Dattorro_E_Id1", I, 0, 1, 0.75f},
    {3, "Dattorro_E_Id2", I, 0, 1, 0.625f},
    {4, "Dattorro_Decay", L, 0, 0.925f, 0},
    {5, "Dattorro_E_Dd1", I, 0, 1, 0.7f},
    {6, "Dattorro_E_Dd2", I, 0, 1, 0.5f},
    {7, "Dattorro_Damping", I, 0, 1, 0.0005f},
    {8, "Dattorro_E_Excursion", I, 0, 1, 0.8f},
    {9, "Dattorro_E_MKFosc", I, 0, 1, 1.0f},
    {10, "Dattorro_E_MDFosc", I, 0, 1, 0.02f},
    {11, "Dattorro_E_Size", L, 0.1f, 1.9f, 0.1f},
    {12, "Dattorro_SmoothTimeDelay", I, 0, 1, 0.5f},
    {13, "Dattorro_Freeze", I, 0, 1, 0},
    {14, "Dattorro_InterpType", D, 0, 3, 1, 4},
    {15, "Dattorro_LPBandWith", E, 100, 20000, 100},
    {16, "Dattorro_HPBandWith", E, 30, 10000, 30},
    {17, "Dattorro_Wet", B, 0, 1, 0},
    {18, "Dattorro_EarlyON", I, 0, 1, 0},
    {19, "Dattorro_EarlySize", I, 0, 1, 1.0f},
    {20, "Dattorro_EarlyMix", I, 0, 1, 0},
    {21, "Dattorro_InvertEarly", I, 0, 1, 0},
    {22, "Dattorro_OutputGain", L, -20, 20, 0},
    {23, "Dattorro_MSMix", L, 0, 0.5f, 0.5f},
    {24, "Dattorro_SmoothTimeDelayCont", I, 0, 1, 0.4f},
    {25, "Delay_DelayTimeMs", E, 2, 2000, 2},
    {26, "Delay_Feedback", I, 0, 1, 0},
    {27, "Delay_Wet", I, 0, 1, 0},
    {28, "Delay_HPFreq", E, 20, 10000, 20},
    {29, "Delay_LPFreq", E, 250, 20000, 250},
    {30, "Delay_StereoWidth", L, 0, 0.2f, 0},
    {31, "Delay_StereoWidthPP", I, 0, 1, 0},
    {32, "Delay_StereoMode", D, 0, 1, 0, 2},
    {33, "Delay_MidiSync", I, 0, 1, 0},
    {34, "Delay_RateSyncedType", D, 0, 2, 0, 3},
    {35, "Delay_DelayTimeSynced", D, 0, 8, 0, 9},
    {36, "Delay_DelayFineMs", I, 0, 1, 0},
    {37, "Delay_VibratoMaxAmount", L, 0, 100, 100},
    {38, "FX1_Chorus_DryWet", I, 0, 1, 0},
    {39, "FX1_Chorus_Delay", L, 0.6f, 20, 0.6f},
    {40, "FX1_Chorus_Depth", L, 0, 10, 0},
    {41, "FX1_Chorus_Freq", E, 0.1f, 5, 0.1f},
    {42, "FX1_Chorus_Feedback", L, 0, 0.9f, 0},
    {43, "FX1_Chorus_FBPolarity", D, 0, 1, 0, 2},
    {44, "FX1_Chorus_StereoMode", I, 0, 1, 0},
    {45, "FX1_Chorus_Voices", D, 1, 3, 1, 3},
    {46, "FX1_Chorus_LFOShape", D, 0, 1, 0, 2},
    {47, "FX1_Chorus_MidiSync", I, 0, 1, 0},
    {48, "FX1_Chorus_RateSyncedType", D, 0, 2, 0, 3},
    {49, "FX1_Chorus_RateSynced", D, 0, 8, 0, 9},
    {50, "FX1_Chorus_LPFfc", L, 20, 20000, 10000},
    {51, "FX1_Chorus_HPFfc", I, 0, 1, 0},
    {52, "FX1_Chorus_LPFOn", I, 0, 1, 1},
    {53, "FX1_Chorus_HPFOn", I, 0, 1, 0},
    {54, "Flanger_Chorus_DryWet", L, 0, 1, 0},
    {55, "Flanger_Chorus_Delay", L, 0, 30, 0},
    {56, "Flanger_Chorus_Depth", L, 0, 10, 0},
    {57, "Flanger_Chorus_Freq", E, 0.005f, 10, 0.005f},
    {58, "Flanger_Chorus_Feedback", E, 0, 0.99f, 0},
    {61, "Flanger_Chorus_Voices", D, 1, 8, 1, 8},
    {66, "Flanger_Chorus_LPFfc", E, 1000, 20000, 1000},
    {67, "Flanger_Chorus_HPFfc", E, 30, 800, 30},
    {68, "Flanger_Chorus_LPFOn", I, 0, 1, 1},
    {69, "Flanger_Chorus_HPFOn", I, 0, 1, 1},
    {70, "Flanger_MinDelay", L, 0.001f, 10, 0.001f},
    {71, "Flanger_DepthFlanger", L, 0, 10, 0},
    {74, "Phaser_LFO_RateUnSynced", E, 0.05f, 10, 0.05f},
    {75, "Phaser_LFO_RateSynced", D, 0, 10, 0, 11},
    {77, "Phaser_LFO_PhaseInit", L, 0, 360, 0},
    {82, "Phaser_LFO_ControlRate", I, 0, 1, 1},
    {90, "Phaser_LFO_Stereo", I, 0, 1, 1},
    {94, "Phaser_Gain", I, 0, 1, 0},
    {95, "Phaser_Freq", E, 30, 15000, 30},
    {96, "Phaser_NPoles", D, 2, 12, 2, 6},
    {97, "Phaser_Feedback", L, 0, 0.99f, 0},
    {98, "Phaser_LFOAmount", E, 0, 1, 0},
    {99, "Phaser_Stereo", L, 0, 180, 0},
    {100, "Phaser_LFOWaveform", D, 0, 5, 0, 6},
    {101, "TS808_DryWet", I, 0, 1, 0},
    {102, "TS808_Drive", I, 0, 1, 0},
    {103, "TS808_Tone", I, 0, 1, 0},
    {104, "TS808_Level", I, 0, 1, 0},
    {105, "TS808_Stereo", I, 0, 1, 1},
    {106, "TS808_InGainCompensated", L, -40, 40, 16},
    {107, "TS808_ClippingLED", I, 0, 1, 0},
    {108, "Compressor_Wet", I, 0, 1, 0},
    {109, "Compressor_InGainCompensated", L, -36, 36, 0},
    {110, "Compressor_InputGain", L, -18, 18, -18},
    {111, "Compressor_OutputGain", B, -36, 36, -36},
    {112, "Compressor_Attack", E, 0.01f, 1000, 0.01f},
    {113, "Compressor_Release", E, 1, 2000, 1},
    {114, "Compressor_Threshold", L, -80, 0, -80},
    {115, "Compressor_Ratio", E, 1, 100, 1},
    {116, "Compressor_KneeWidth", I, 0, 1, 0},
    {117, "Compressor_Makeup", I, 0, 1, 0},
    {118, "Compressor_StereoMode", D, 0, 1, 0, 2},
    {119, "Compressor_RMS", D, 0, 1, 0, 2},
    {120, "Compressor_OutGainReduction", I, 0, 1, 0},
    {121, "Compressor_LevelMeasureSmoothAR", D, 0, 1, 0, 2},
    {122, "Compressor_LevelMeasureAtMs", L, 0.01f, 1000, 0.1f},
    {123, "Compressor_LevelMeasureReMs", L, 0.01f, 1000, 1},
    {124, "BitCrusher_Wet", I, 0, 1, 0},
    {125, "BitCrusher_Bitdepth", R, 1.5f, 16, 1.5f},
    {126, "BitCrusher_Downsample", E, 1, 80, 1},
    {127, "BitCrusher_InGainCompensated", L, -40, 40, 36},
    {128, "BitCrusher_StereoBC", I, 0, 1, 1},
    {129, "MultiModeFilter_Wet", L, 0, 1, 0},
    {130, "MultiModeFilter_Mode", D, 0, 4, 0, 5},
    {131, "MultiModeFilter_Freq", E, 20, 20000, 20},
    {132, "MultiModeFilter_Q", E, 0.5f, 15, 0.5f},
    {133, "MultiModeFilter_Slope", D, 12, 36, 12, 3},
    {134, "MultiModeFilter_CombFreq", E, 20, 2000, 20},
    {135, "FX1_ModuleType", D, 0, 9, 0, 10},
    {136, "FX1_Bypass", D, 0, 1, 0, 2},
    {137, "FX1_CopyOnBypass", D, 0, 1, 1, 2},
    {138, "FX1_CrossfadeOnBypass", D, 0, 1, 0, 2},
    {139, "FX1_Dry_Wet", I, 0, 1, 0},
};

// The size test has to come first: size() is unsigned, so with a text shorter than the ending the
// subtraction would wrap and compare would throw. Equal strings match, at offset 0.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Absolute up to 1 and relative above it: 20000 may be off by 0.2, while 0.0005 may be off by
// 1e-5. A purely relative limit would shrink to 0 for the rows that expect 0.
float Tolerance(float value) { return 1e-5f * std::max(1.0f, std::fabs(value)); }

// Nothing is written to the slot, so GetPlain answers the starting value. ToPlain is asked at both
// ends of the normalized range; what lies between is covered through mMappingKind alone, which
// tells a linear row from an exponential one with the same ends.
TEST(FxParameterTable, RangesCurvesAndStartingValuesAfterTuning)
{
    FXVariant slot("FX1");
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string("slot index ") + std::to_string(row.index) + " " + row.name);
        EXPECT_TRUE(EndsWith(slot.GetParameterName(row.index), row.name)) << slot.GetParameterName(row.index);
        auto* parameter = slot.FindParameter(row.index);
        // The checks below dereference the pointer, so a null ends the test here, while the EXPECT
        // lines let the remaining rows report as well.
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->mMappingKind, row.kind);
        EXPECT_NEAR(parameter->GetPlain(), row.plain, Tolerance(row.plain));
        if (row.kind == D) {
            // The count is held as a float; whole numbers this small are exact in one, so plain
            // equality will do.
            EXPECT_EQ(parameter->mValueCount, static_cast<float>(row.values));
            EXPECT_NEAR(parameter->ToPlain(0.0f), row.lower, Tolerance(row.lower));
            EXPECT_NEAR(parameter->ToPlain(1.0f), row.upper, Tolerance(row.upper));
        } else if (row.kind == R) {
            // The ends change places: index 125 gives 16 at normalized 0 and 1.5 at normalized 1,
            // so its starting value of 1.5 sits at the normalized top.
            EXPECT_NEAR(parameter->ToPlain(0.0f), row.upper, Tolerance(row.upper)) << "reversed: 0 is the top";
            EXPECT_NEAR(parameter->ToPlain(1.0f), row.lower, Tolerance(row.lower));
        } else {
            EXPECT_NEAR(parameter->ToPlain(0.0f), row.lower, Tolerance(row.lower));
            EXPECT_NEAR(parameter->ToPlain(1.0f), row.upper, Tolerance(row.upper));
        }
    }
}

// Callers form an index as the first index of an effect's block plus the effect's own local index.
// If a block moved without its entry in kMemberFirst, such sums would reach a parameter of another
// effect.
TEST(FxParameterTable, EveryMemberBlockStartsWhereTheLayoutSays)
{
    FXVariant slot("FX2");
    EXPECT_EQ(slot.GetParameterCount(), FXVariant::kParameterCount);
    EXPECT_EQ(slot.GetInputCount(), FXVariant::kInputCount);
    for (std::uint32_t type = 0; type < FXVariant::kTypeCount; ++type)
        EXPECT_EQ(slot.MemberBase(type), FXVariant::kMemberFirst[type]) << "type " << type;
    // The effects' parameters fill the indexes below the slot's own ones: in the table above, 134
    // is the last effect row and 135 the module type.
    EXPECT_EQ(slot.MemberParameterCount(), FXVariant::kModuleTypeIndex);
}

TEST(FxParameterTable, DiscreteValuesStepThroughTheirLists)
{
    struct Case { std::uint32_t index; float normalized; float plain; };
    // Inner positions are tried beside the ends: 0.2 on the six stage counts 2 to 12 reaches the
    // second, 2 + 1 x 2 = 4; 0.5 on 12, 24, 36 reaches the middle; 0.55 on the ten module types
    // lands on 5.
    const Case cases[] = {
        {135, 1.0f, 9}, {135, 0.55f, 5}, {135, 0.0f, 0}, {96, 1.0f, 12}, {96, 0.2f, 4}, {133, 0.5f, 24},
        {133, 1.0f, 36}, {45, 1.0f, 3}, {61, 1.0f, 8}, {75, 1.0f, 10},
    };
    FXVariant slot("FX1");
    for (const Case& c : cases) {
        // SetParameter takes the normalized value. One slot serves all cases because each writes
        // its index just before reading it back.
        slot.SetParameter(c.index, c.normalized);
        EXPECT_EQ(slot.FindParameter(c.index)->GetPlain(), c.plain) << "index " << c.index << " at " << c.normalized;
    }
}

} // namespace
