// The rack's 422 parameter names are the engine's interface: the plug-in binds to them and
// presets store them. The expected table is composed here from the published layout, not from
// the modules.
#include "engine/fx/FXContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kestova::Processor::FXContainer;

// Order matters: the position of a name is its parameter index inside the block. The list is used
// twice, for the chorus and for the chorus settings inside the flanger.
const std::vector<std::string> kChorusNames{"DryWet",     "Delay",          "Depth",      "Freq",  "Feedback", "FBPolarity",
                                            "StereoMode", "Voices",         "LFOShape",   "MidiSync", "RateSyncedType",
                                            "RateSynced", "LPFfc",          "HPFfc",      "LPFOn", "HPFOn"};
const std::vector<std::string> kLfoNames{"Mode",        "MidiSync",       "RateUnSynced", "RateSynced",     "RateSyncedType",
                                         "PhaseInit",   "KbTracking",     "KbTrackingAmount", "KbTrackingFreq", "GateIn",
                                         "ControlRate", "SppHardFollow",  "Swing",        "Waveform",       "Amp",
                                         "Smooth",      "SmoothRateLinked", "Fade",       "Stereo",         "StereoSpread",
                                         "SnHStereoMode", "Unipolar"};

// Builds the names of one slot in index order, so the position in the vector is the offset within
// the slot. Block lengths add up to the later offsets: 1 bypass entry, 24 Dattorro and 13 delay
// entries put Chorus_DryWet at 38, which is engine index 2827 in the second slot (2649 + 140 +
// 38). Inserting a name shifts everything after it.
std::vector<std::string> SlotEntries()
{
    std::vector<std::string> entries{"BypassUselessParam"};
    auto add = [&](const std::string& prefix, const std::vector<std::string>& names) {
        for (const auto& name : names)
            entries.push_back(prefix + name);
    };
    add("Dattorro_", {"Predelay", "E_Id1", "E_Id2", "Decay", "E_Dd1", "E_Dd2", "Damping", "E_Excursion", "E_MKFosc",
                      "E_MDFosc", "E_Size", "SmoothTimeDelay", "Freeze", "InterpType"});
    add("Dattorro_", {"LPBandWith", "HPBandWith", "Wet", "EarlyON", "EarlySize", "EarlyMix", "InvertEarly", "OutputGain",
                      "MSMix", "SmoothTimeDelayCont"});
    add("Delay_", {"DelayTimeMs", "Feedback", "Wet", "HPFreq", "LPFreq", "StereoWidth", "StereoWidthPP", "StereoMode",
                   "MidiSync", "RateSyncedType", "DelayTimeSynced", "DelayFineMs", "VibratoMaxAmount"});
    add("Chorus_", kChorusNames);
    // The flanger holds a full chorus block first (offsets 54 to 69) and then its own two entries.
    add("Flanger_Chorus_", kChorusNames);
    add("Flanger_", {"MinDelay", "DepthFlanger"});
    add("Phaser_LFO_", kLfoNames);
    add("Phaser_", {"Gain", "Freq", "NPoles", "Feedback", "LFOAmount", "Stereo", "LFOWaveform"});
    add("TS808_", {"DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED"});
    add("Compressor_", {"Wet", "InGainCompensated", "InputGain", "OutputGain", "Attack", "Release", "Threshold", "Ratio",
                        "KneeWidth", "Makeup", "StereoMode", "RMS", "OutGainReduction", "LevelMeasureSmoothAR",
                        "LevelMeasureAtMs", "LevelMeasureReMs"});
    add("BitCrusher_", {"Wet", "Bitdepth", "Downsample", "InGainCompensated", "StereoBC"});
    add("MultiModeFilter_", {"Wet", "Mode", "Freq", "Q", "Slope", "CombFreq"});
    // Slot-wide entries without an effect prefix, at offsets 135 to 139.
    add("", {"ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "Dry_Wet"});
    return entries;
}

TEST(FxNames, EveryRackParameterHasItsPublishedName)
{
    const auto entries = SlotEntries();
    // Checked with ASSERT because the loop below indexes entries with p % 140 and would read past
    // the end of a shorter table.
    ASSERT_EQ(entries.size(), 140u);
    FXContainer rack;
    ASSERT_EQ(rack.GetParameterCount(), FXContainer::kParameterCount);
    for (std::uint32_t p = 0; p < 420; ++p) {
        // Rack index 337 is in slot 337 / 140 + 1 = 3 at offset 57, which gives
        // FX3_Flanger_Chorus_Freq.
        const std::string expected = "FX" + std::to_string(p / 140 + 1) + "_" + entries[p % 140];
        EXPECT_EQ(rack.GetParameterName(p), expected) << "rack index " << p << ", engine index " << 2649 + p;
    }
    // The two rack-wide parameters follow the three slots: 3 x 140 = 420.
    EXPECT_EQ(rack.GetParameterName(420), "FX_Routing");
    EXPECT_EQ(rack.GetParameterName(421), "FX_Enable");
}

TEST(FxNames, EngineIndicesNamedInTheInterface)
{
    struct Case { std::uint32_t engineIndex; const char* name; };
    // Literal pairs that do not go through SlotEntries, so a shift in that table cannot hide here.
    // The engine index is the rack index plus 2649; 3070 is rack index 421, the last one.
    const Case cases[] = {
        {2649, "FX1_BypassUselessParam"}, {2650, "FX1_Dattorro_Predelay"}, {2703, "FX1_Flanger_Chorus_DryWet"},
        {2721, "FX1_Phaser_LFO_Mode"},    {2784, "FX1_ModuleType"},         {2827, "FX2_Chorus_DryWet"},
        {3068, "FX3_Dry_Wet"},            {3069, "FX_Routing"},             {3070, "FX_Enable"},
        {2750, "FX1_TS808_DryWet"},       {2674, "FX1_Delay_DelayTimeMs"},  {2757, "FX1_Compressor_Wet"},
        {2778, "FX1_MultiModeFilter_Wet"}, {2788, "FX1_Dry_Wet"},           {2789, "FX2_BypassUselessParam"},
        {2929, "FX3_BypassUselessParam"}, {2986, "FX3_Flanger_Chorus_Freq"}, {3011, "FX3_Phaser_LFO_ControlRate"},
    };
    FXContainer rack;
    for (const Case& c : cases)
        EXPECT_EQ(rack.GetParameterName(c.engineIndex - 2649), c.name) << "engine index " << c.engineIndex;
}

TEST(FxNames, IndicesPastTheRackAreIgnoredAndReadAsZero)
{
    FXContainer rack;
    // Snapshot of every value, to show that the ignored writes below land nowhere, for example by
    // wrapping into another slot.
    std::vector<float> before;
    for (std::uint32_t p = 0; p < FXContainer::kParameterCount; ++p)
        before.push_back(rack.GetParameter(p));
    // 422 is the first index past the end and 0xFFFFFFFF the largest the type holds, where adding
    // an offset would wrap round to a small number.
    for (const std::uint32_t index : {422u, 423u, 1000u, 0xFFFFFFFFu}) {
        // Writes past the end report true although nothing is stored; reads give 0 and an empty
        // name.
        EXPECT_TRUE(rack.SetParameter(index, 0.7f)) << index;
        EXPECT_TRUE(rack.SetPlainParameter(index, 3.0f)) << index;
        EXPECT_EQ(rack.GetParameter(index), 0.0f) << index;
        EXPECT_EQ(rack.GetParameterName(index), "") << index;
    }
    for (std::uint32_t p = 0; p < FXContainer::kParameterCount; ++p)
        EXPECT_EQ(rack.GetParameter(p), before[p]) << "rack index " << p << " moved";
}

} // namespace
