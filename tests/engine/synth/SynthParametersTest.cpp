/*
 * Builds a fresh synthesizer tree in each test and checks its flat parameter index space: built
 * values, mapping kinds, ranges, links, and the owner that an index reaches. Table rows pass
 * through one loop, and a failure prints the row it came from. Writes go in through the tree's
 * index, in normalized or plain form, and are read back through the same index or from the voice
 * copy, effects rack or modulation manager that should have received them. No tree outlives its
 * test, so values left by one test never reach another.
 */
#include "TreeSupport.h"

#include "engine/synth/ParameterLayout.h"
#include "engine/synth/SynthParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Kestova::Processor;
namespace SP = SynthParam;

// The normalized value is compared exactly, while the plain one passes through the parameter's
// mapping and gets a tolerance of 1e-6. Normalized 0 is the bottom of the range, so Master_Volume
// starts at -60 and UnisonNb at 1; pitch bend runs from -1 to 1 and needs 0.5 to start at plain 0.
TEST(SynthParameters, BuiltValues)
{
    struct Case
    {
        const char* name;
        std::uint32_t index;
        float normalized;
        float plain;
    };
    const Case cases[] = {
        // Centred: a fresh engine plays in tune before the host sends a bend.
        {"VST3_PitchBend", SP::kPitchBend, 0.5f, 0.0f},
        {"VST3_CtrlSustainOnOff", SP::kSustain, 0.0f, 0.0f},
        {"MPE_PitchRange", SP::kMpePitchRange, 0.0f, 2.0f},
        {"MPE_PitchBend_0", SP::kMpePitchBend0, 0.5f, 0.0f},
        {"MPE_PitchBend_15", SP::kMpePitchBend0 + 15, 0.5f, 0.0f},
        {"MPE_Aftertouch_3", SP::kMpeAftertouch0 + 3, 0.0f, 0.0f},
        {"Master_Volume", SP::kMasterVolume, 0.0f, -60.0f},
        {"UnisonNb", SP::kUnisonNb, 0.0f, 1.0f},
        {"Portamento", SP::kPortamento, 0.0f, 0.0f},
        {"Osc_Spread_Global_Amount", SP::kOscSpreadGlobalAmount, 0.0f, -0.25f},
        {"Filter_Spread_Global_Amount", SP::kFilterSpreadGlobalAmount, 0.0f, -0.25f},
        {"Pan_Voice1", SP::kPanVoice1, 0.0f, -1.0f},
        {"Pan_Voice8", SP::kPanVoice1 + 7, 0.0f, -1.0f},
        {"OutLFOSpread", SP::kOutLfoSpread, 0.0f, -1.0f},
        {"OutLFOValue", SP::kOutLfoValue, 0.0f, -1.0f},
        {"Modulation_Depth", SP::kModulationDepth, 0.0f, 0.0f},
    };
    ZephTest::TreeUnderTest t;
    for (const Case& c : cases) {
        EXPECT_EQ(t.tree->GetParameter(c.index), c.normalized) << c.name;
        EXPECT_NEAR(t.tree->FindParameter(c.index)->GetPlain(), c.plain, 1e-6f) << c.name;
    }
}

// Kind 17 is the discrete one and keeps its limits in mLowerBound and mUpperBound, next to a count
// of values; the other kinds are checked through mRangeMin and mRangeMax. In the discrete rows the
// count is upper - lower + 1: PitchBendRange runs from 0 to 8 and has 9 values, UnisonNb runs from
// 1 to 8 and has 8.
TEST(SynthParameters, KindsAndRanges)
{
    struct Case
    {
        const char* name;
        std::uint32_t index;
        std::int32_t kind;
        float lower;
        float upper;
        float valueCount; // discrete only
    };
    const Case cases[] = {
        {"VST3_PitchBend", SP::kPitchBend, 1, -1.0f, 1.0f, 0.0f},
        {"Panic", SP::kPanic, 17, 0.0f, 1.0f, 2.0f},
        {"MPE_SlideMode", SP::kMpeSlideMode, 17, 0.0f, 2.0f, 3.0f},
        {"MPE_PitchRange", SP::kMpePitchRange, 1, 2.0f, 96.0f, 0.0f},
        {"Master_Volume", SP::kMasterVolume, 1, -60.0f, 0.0f, 0.0f},
        {"PitchBendRange", SP::kPitchBendRange, 17, 0.0f, 8.0f, 9.0f},
        {"UnisonNb", SP::kUnisonNb, 17, 1.0f, 8.0f, 8.0f},
        {"Polyphony", SP::kPolyphony, 17, 0.0f, 9.0f, 10.0f},
        {"ArpSeq_ArpModeInternal", SP::kArpModeInternal, 17, 0.0f, 5.0f, 6.0f},
        {"Portamento", SP::kPortamento, 4, 0.0f, 3.8f, 0.0f},
        {"Osc_Spread_Global_Amount", SP::kOscSpreadGlobalAmount, 5, -0.25f, 0.25f, 0.0f},
        {"Modulation_Depth", SP::kModulationDepth, 4, 0.0f, 1.0f, 0.0f},
        {"SelectedFunc", SP::kSelectedFunc, 17, 0.0f, 3.0f, 4.0f},
        {"Chord_Key13", SP::kChordKey1 + 12, 17, 0.0f, 1.0f, 2.0f},
        {"GUI Visible", SP::kGuiVisible, 0, 0.0f, 1.0f, 2.0f},
    };
    ZephTest::TreeUnderTest t;
    for (const Case& c : cases) {
        const Kestova::dsp::ModuleParameter& p = *t.tree->FindParameter(c.index);
        EXPECT_EQ(p.mMappingKind, c.kind) << c.name;
        // The count is compared on this branch only, so the 2 in the kind 0 row of "GUI Visible"
        // plays no part.
        if (c.kind == 17) {
            EXPECT_EQ(p.mLowerBound, c.lower) << c.name;
            EXPECT_EQ(p.mUpperBound, c.upper) << c.name;
            EXPECT_EQ(p.mValueCount, c.valueCount) << c.name;
        } else {
            EXPECT_FLOAT_EQ(p.mRangeMin, c.lower) << c.name;
            EXPECT_FLOAT_EQ(p.mRangeMax, c.upper) << c.name;
        }
    }
    // Plain 9 of "Polyphony" is its top: normalized 1.
    t.tree->SetPlainParameter(SP::kPolyphony, 9.0f);
    EXPECT_EQ(t.tree->GetParameter(SP::kPolyphony), 1.0f);
    // The opposite direction: 5/8 of a range from 0 to 8 is plain 5, and the exact comparison
    // shows that it lands on the step itself.
    t.tree->SetParameter(SP::kPitchBendRange, 5.0f / 8.0f);
    EXPECT_EQ(t.tree->FindParameter(SP::kPitchBendRange)->GetPlain(), 5.0f);
}

// The lists are compared as vectors, so links in another order fail just as a missing or extra
// link does. The bare numbers are tree indices of the linked parameters.
TEST(SynthParameters, LinkLists)
{
    struct Case
    {
        const char* name;
        std::uint32_t index;
        std::vector<std::uint32_t> links;
    };
    const Case cases[] = {
        {"VST3_CtrlSustainOnOff", SP::kSustain, {500}},
        {"Spread_Mode", SP::kSpreadMode, {24, 33, 2585}},
        {"Spread_Global_Amount", SP::kSpreadGlobalAmount, {2648}},
        {"Modulation_Depth", SP::kModulationDepth, {2633, 477, 479}},
        {"VolumeMod", SP::kVolumeMod, {2639, 478, 480}},
    };
    ZephTest::TreeUnderTest t;
    std::uint32_t linked = 0;
    for (const Case& c : cases)
        EXPECT_EQ(t.tree->LinkedIndices(c.index), c.links) << c.name;
    // Counting the non-empty lists over the whole synth range catches a link on a parameter that
    // the table doesn't name.
    for (std::uint32_t i = SP::kPitchBend; i < SP::kEnd; ++i)
        linked += t.tree->LinkedIndices(i).empty() ? 0 : 1;
    EXPECT_EQ(linked, 5u) << "no other synth-level parameter has links";
    // Index 24 is one of Spread_Mode's targets. With no list of its own, a write to it ends there
    // and can't travel back to its source.
    EXPECT_TRUE(t.tree->LinkedIndices(24).empty()) << "member parameters have no link list";
}

TEST(SynthParameters, WritesFollowTheLinksOneWay)
{
    struct Case
    {
        const char* name;
        std::uint32_t source;
        float value;
        std::vector<std::uint32_t> reached;
    };
    const Case cases[] = {
        {"sustain holds the arpeggiator", SP::kSustain, 1.0f, {500}},
        {"spread mode switches the three spreads", SP::kSpreadMode, 1.0f, {24, 33, 2585}},
        {"spread amount", SP::kSpreadGlobalAmount, 0.7f, {2648}},
        {"LFO to volume", SP::kVolumeMod, 1.0f, {2639, 478, 480}},
    };
    for (const Case& c : cases) {
        // A new tree for each row keeps values written for an earlier row from satisfying this
        // one.
        ZephTest::TreeUnderTest t;
        t.tree->SetParameter(c.source, c.value);
        // Links pass on the normalized value unchanged: 0.7 written to Spread_Global_Amount must
        // read exactly 0.7 at 2648.
        for (const std::uint32_t index : c.reached)
            EXPECT_EQ(t.tree->GetParameter(index), c.value) << c.name << ": index " << index;
    }
    ZephTest::TreeUnderTest t;
    // Writing a target moves neither its source nor the source's other targets: 24 goes to 1 while
    // Spread_Mode and 33 keep their 0.
    t.tree->SetParameter(24, 1.0f);
    EXPECT_EQ(t.tree->GetParameter(SP::kSpreadMode), 0.0f) << "Osc_Spread_Activated alone leaves Spread_Mode";
    EXPECT_EQ(t.tree->GetParameter(33), 0.0f);
    // Spread_Mode reaches every voice's spreaders, not only the sections' shared records.
    t.tree->SetParameter(SP::kSpreadMode, 0.0f);
    // Spread_Mode already reads 0 before it is written above, yet the write matters: the spreaders
    // are built running, and it is the write that brings them in line with the switch.
    EXPECT_FALSE(t.tree->Oscillators().GetCopy(11).IsActive());
    EXPECT_FALSE(t.tree->Filters().GetCopy(11).IsActive());
    t.tree->SetParameter(SP::kSpreadMode, 1.0f);
    EXPECT_TRUE(t.tree->Oscillators().GetCopy(11).IsActive());
    EXPECT_TRUE(t.tree->Filters().GetCopy(11).IsActive());
}

// Links carry normalized values, so the targets give the same plain depth only if their mapping
// agrees with the source's. Kind, mapping and range are compared one by one, then a converted
// value confirms the result at half travel.
TEST(SynthParameters, ModulationDepthCurveReachesItsLinks)
{
    ZephTest::TreeUnderTest t;
    const Kestova::dsp::ModuleParameter& depth = *t.tree->FindParameter(SP::kModulationDepth);
    for (const std::uint32_t index : {2633u, 477u, 479u}) {
        const Kestova::dsp::ModuleParameter& p = *t.tree->FindParameter(index);
        EXPECT_EQ(p.mMappingKind, 4) << "index " << index;
        EXPECT_EQ(p.mMapping, depth.mMapping) << "index " << index << " has another curve";
        EXPECT_EQ(p.mRangeMin, 0.0f);
        EXPECT_EQ(p.mRangeMax, 1.0f);
        EXPECT_FLOAT_EQ(p.ToPlain(0.5f), depth.ToPlain(0.5f)) << "index " << index;
    }
    EXPECT_LT(depth.ToPlain(0.5f), 0.1f) << "an exponential curve with argument 6.5 is low at half travel";
    // The LFO-to-volume switches keep their own ranges: VolumeMod has no curve of its own.
    EXPECT_EQ(t.tree->FindParameter(478)->mMappingKind, t.tree->VcaLeft().Parameter(1).mMappingKind);
}

// Sixteen voices share eight index values through v % 8, so voice 11 carries 3 just as voice 3
// does. Both oscillator copies and the voice's own record have to agree.
TEST(SynthParameters, VoiceIndexRunsZeroToSevenTwice)
{
    ZephTest::TreeUnderTest t;
    for (std::uint32_t v = 0; v < 16; ++v) {
        ZephOscSpreaded& voice = t.tree->Oscillators().GetCopy(v);
        const float expected = static_cast<float>(v % 8);
        EXPECT_EQ(voice.GetCopyA().Parameter(ZephOsc::kVoiceIndex).GetPlain(), expected) << "voice " << v;
        EXPECT_EQ(voice.GetCopyB().Parameter(ZephOsc::kVoiceIndex).GetPlain(), expected) << "voice " << v;
        EXPECT_EQ(voice.FindParameter(ZephOsc::kVoiceIndex)->GetPlain(), expected) << "voice " << v;
    }
    EXPECT_EQ(t.tree->Oscillators().GetCopy(11).GetCopyA().Parameter(ZephOsc::kVoiceIndex).GetPlain(), 3.0f);
    // One shared record can't hold a different value for each voice, so the indices go straight to
    // the voices and tree index 20 still reads 0.
    EXPECT_EQ(t.tree->GetParameter(20), 0.0f) << "written past the section's shared record";
}

TEST(SynthParameters, ArpeggiatorSetUp)
{
    using Arp = Kestova::dsp::ArpSeqCore;
    // The Arp constants are offsets inside the arpeggiator; adding this first index turns them
    // into tree indices.
    const std::uint32_t a = ParameterLayout::kArpFirst;
    ZephTest::TreeUnderTest t;
    ZephTree& tree = *t.tree;
    EXPECT_EQ(tree.FindParameter(a + 2)->mMappingKind, 2);
    EXPECT_FLOAT_EQ(tree.FindParameter(a + 2)->mRangeMin, 0.1f);
    EXPECT_FLOAT_EQ(tree.FindParameter(a + 2)->mRangeMax, 50.0f);
    EXPECT_EQ(tree.FindParameter(a + Arp::kArpSeqMode)->mValueCount, 2.0f);
    EXPECT_EQ(tree.Arpeggiator().Clock().GetSyncedRates(), ParameterLayout::ArpeggiatorClockRates());
    // ASSERT ends the test here if the length is wrong, because back() on an empty vector is
    // undefined.
    ASSERT_EQ(ParameterLayout::ArpeggiatorClockRates().size(), 12u);
    EXPECT_EQ(ParameterLayout::ArpeggiatorClockRates().back(), 1.0f / 64.0f);
    for (std::uint32_t lane = 0; lane < Arp::kLaneCount; ++lane) {
        EXPECT_EQ(tree.FindParameter(a + Arp::kSeqLength1 + lane)->GetPlain(), 1.0f) << "lane " << lane;
        EXPECT_EQ(tree.FindParameter(a + Arp::kCurrentStep1 + lane)->GetPlain(), 0.0f) << "lane " << lane;
    }
    EXPECT_EQ(tree.FindParameter(a + Arp::kTrigProba1)->GetPlain(), 1.0f);
    EXPECT_EQ(tree.FindParameter(a + Arp::kVelocity1)->GetPlain(), 99.0f);
    EXPECT_EQ(tree.FindParameter(a + Arp::kOctave1)->GetPlain(), 0.0f);
    EXPECT_FLOAT_EQ(tree.GetParameter(a + Arp::kGateLength1), 0.9f);
    // The gate's plain range runs from 0.06 to 1, so normalized 0.9 gives 0.06 + 0.846 = 0.906.
    EXPECT_NEAR(tree.FindParameter(a + Arp::kGateLength1)->GetPlain(), 0.06f + 0.9f * 0.94f, 1e-5f);
    EXPECT_EQ(tree.FindParameter(a + Arp::kOctaveRepeat)->mLowerBound, 1.0f);
    EXPECT_EQ(tree.FindParameter(a + Arp::kOctaveRepeat)->mValueCount, 6.0f);
}

// IsOwnChanged counts from the first synth parameter, hence the subtraction. Volume and depth come
// out of construction with their changed flags raised, while Panic shows that the flags aren't
// simply raised for everything.
TEST(SynthParameters, ConstructionMarksTheSetUpChanged)
{
    ZephTest::TreeUnderTest t;
    const std::uint32_t own = ParameterLayout::kSynthFirst;
    EXPECT_TRUE(t.tree->IsOwnChanged(SP::kMasterVolume - own));
    EXPECT_TRUE(t.tree->IsOwnChanged(SP::kModulationDepth - own));
    EXPECT_FALSE(t.tree->IsOwnChanged(SP::kPanic - own));
}

// The owners' index ranges lie end to end, and each owner counts from its own start. Tree index
// 3070 is 421 in the rack, which puts the rack's start at 2649, right after the manager's last
// index; 3071 is then the first of the tree's own parameters.
TEST(TreeRouting, IndicesReachTheirOwners)
{
    ZephTest::TreeUnderTest t;
    ZephTree& tree = *t.tree;
    tree.SetParameter(3070, 1.0f);
    EXPECT_EQ(tree.Effects().GetParameter(421), 1.0f) << "3070 is the rack's FX_Enable";
    tree.SetParameter(2648, 0.25f);
    EXPECT_EQ(tree.Modulation().GetParameter(2080), 0.25f) << "2648 is the manager's last own parameter";
    tree.SetParameter(3071, 0.75f);
    EXPECT_EQ(tree.OwnParameterAt(3071).GetNormalized(), 0.75f);
    tree.SetParameter(3160, 1.0f);
    EXPECT_EQ(tree.OwnParameterAt(3160).mName, "SelectedFunc") << "product parameters follow the tree's 60";
    EXPECT_EQ(tree.GetParameter(3160), 1.0f);
    EXPECT_EQ(tree.OwnParameterCount(), 123u);
    // The 123 own parameters take 3071 to 3193, so 3194 is the first index outside. Writes there
    // still return true, but the read gives 0 and not the 0.5 written. The largest 32-bit index is
    // included because adding an offset to it would wrap round.
    for (const std::uint32_t outside : {3194u, 5000u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(tree.SetParameter(outside, 0.5f)) << outside;
        EXPECT_TRUE(tree.SetPlainParameter(outside, 0.5f)) << outside;
        EXPECT_EQ(tree.GetParameter(outside), 0.0f) << outside;
    }
}

TEST(TreeRouting, OscillatorWritesReachBothOscillatorsOfEveryVoice)
{
    ZephTest::TreeUnderTest t;
    ZephTree& tree = *t.tree;
    tree.SetParameter(4, 0.3f); // PW: not spread
    // This comes before the write of Freq1 so that both oscillators take the same 0.6; a global
    // amount would move them apart.
    tree.SetPlainParameter(23, 0.0f); // global spread amount: none
    tree.SetPlainParameter(2, 0.6f); // Freq1, spread, with no global amount
    for (std::uint32_t v = 0; v < 16; ++v) {
        ZephOscSpreaded& voice = tree.Oscillators().GetCopy(v);
        EXPECT_EQ(voice.GetCopyA().GetParameter(4), 0.3f) << "voice " << v;
        EXPECT_EQ(voice.GetCopyB().GetParameter(4), 0.3f) << "voice " << v;
        EXPECT_FLOAT_EQ(voice.GetCopyA().GetParameter(2), 0.6f) << "voice " << v;
        EXPECT_FLOAT_EQ(voice.GetCopyB().GetParameter(2), 0.6f) << "voice " << v;
    }
}

TEST(TreeRouting, SpreadSaturatesAtTheTopOfTheRange)
{
    ZephTest::TreeUnderTest t;
    ZephTree& tree = *t.tree;
    const std::uint32_t filter = ParameterLayout::kFilterFirst;
    // The amount pushes the two copies in opposite directions: 0.95 - 0.1 = 0.85 for the first,
    // and 0.95 + 0.1 = 1.05 for the second, which is held at the top of the range, 1.
    tree.SetPlainParameter(filter + FilterSpreaded::kSpreadGlobalAmount, 0.1f); // amount 1 is at plain 1
    tree.SetPlainParameter(filter + Filter::kFreq, 0.95f);
    for (const std::uint32_t v : {0u, 15u}) {
        FilterSpreaded& voice = tree.Filters().GetCopy(v);
        EXPECT_NEAR(voice.GetCopyA().GetParameter(Filter::kFreq), 0.85f, 1e-6f) << "voice " << v;
        EXPECT_EQ(voice.GetCopyB().GetParameter(Filter::kFreq), 1.0f) << "voice " << v;
    }
    // The section's shared record keeps the value as it was written; the split exists only in the
    // voices' copies.
    EXPECT_FLOAT_EQ(tree.Filters().FindParameter(Filter::kFreq)->GetPlain(), 0.95f);
}

} // namespace
