#include "SynthRig.h"

#include "engine/modulation/ModulationSources.h"
#include "engine/synth/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace Kestova::Processor;
using ZephTest::SynthRig;

float KeyCV(ZephProcessor& synth, std::uint32_t v, std::uint32_t which)
{
    return synth.Oscillators().GetCopy(v).FindParameter(which)->GetPlain();
}

float VoiceAftertouch(ZephProcessor& synth, std::uint32_t v)
{
    return synth.Modulation().Matrix().VoiceSourceSlot(v, kSourceAftertouch)[0];
}

float PlainOf(ZephProcessor& synth, std::uint32_t index) { return synth.FindParameter(index)->GetPlain(); }

TEST(Expression, PolyAftertouchReachesOnlyTheMatchingVoice)
{
    SynthRig rig;
    rig.NoteOn(60);
    rig.NoteOn(64);
    rig.NoteOn(67);
    rig.Block(false);
    ASSERT_EQ(rig.synth->Voice(1).note, 64);
    ASSERT_EQ(PlainOf(*rig.synth, SynthParam::kAftertouchType), 0.0f);
    rig.synth->HandleMidiEvent(0xA3, 64, 100);
    const float expected = std::pow(100.0f / 127.0f, 3.0f);
    EXPECT_EQ(PlainOf(*rig.synth, SynthParam::kAftertouchType), 1.0f) << "switched to polyphonic";
    EXPECT_TRUE(!rig.synth->Modulation().Matrix().IsSourceMono(kSourceAftertouch));
    EXPECT_NEAR(VoiceAftertouch(*rig.synth, 1), expected, 1e-6);
    EXPECT_EQ(VoiceAftertouch(*rig.synth, 0), 0.0f);
    EXPECT_EQ(VoiceAftertouch(*rig.synth, 2), 0.0f);
    // The block that applies the type change keeps the message's value.
    rig.Blocks(2, false);
    EXPECT_NEAR(VoiceAftertouch(*rig.synth, 1), expected, 1e-6) << "lost at the next block";
    EXPECT_EQ(VoiceAftertouch(*rig.synth, 0), 0.0f);
    rig.synth->HandleMidiEvent(0xA0, 60, 127);
    EXPECT_NEAR(VoiceAftertouch(*rig.synth, 0), 1.0f, 1e-6);
    EXPECT_NEAR(VoiceAftertouch(*rig.synth, 1), expected, 1e-6) << "another voice's message moved voice 1";
    rig.synth->HandleMidiEvent(0xA0, 72, 50); // no voice plays 72
    for (std::uint32_t v = 2; v < ZephProcessor::kVoices; ++v)
        EXPECT_EQ(VoiceAftertouch(*rig.synth, v), 0.0f) << "voice " << v;
}

TEST(Expression, ChannelAftertouchIsCubedAndSharedAgain)
{
    const float values[] = {0.25f, 0.5f, 0.8f, 1.0f, 0.0f}; // each differs from the last
    SynthRig rig;
    rig.NoteOn(60);
    rig.Block(false);
    rig.synth->HandleMidiEvent(0xA0, 60, 90);
    rig.Block(false);
    for (const float v : values) {
        rig.Set(SynthParam::kAfterTouch, v);
        rig.Blocks(2, false);
        Modulations& matrix = rig.synth->Modulation().Matrix();
        EXPECT_EQ(PlainOf(*rig.synth, SynthParam::kAftertouchType), 0.0f) << "aftertouch " << v;
        EXPECT_TRUE(matrix.IsSourceMono(kSourceAftertouch)) << "aftertouch " << v;
        EXPECT_NEAR(matrix.GlobalSourceSlot(kSourceAftertouch)[0], v * v * v, 1e-6) << "aftertouch " << v;
    }
}

struct BendCase
{
    const char* name;
    float range; // plain "PitchBendRange"
    float bend; // plain "VST3_PitchBend"
    bool osc2Only;
    float shift1; // expected KeyCV1 change
    float shift2; // expected KeyCV2 change
};

TEST(Expression, PitchBendTableAndSecondOscillatorOnly)
{
    const BendCase cases[] = {
        {"range 8, full up", 8.0f, 1.0f, false, 2.0f, 2.0f},
        {"range 8, full up, osc 2 only", 8.0f, 1.0f, true, 0.0f, 2.0f},
        {"range 0, full down", 0.0f, -1.0f, false, -1.0f / 12.0f, -1.0f / 12.0f},
        {"range 5, half up", 5.0f, 0.5f, false, 3.5f / 12.0f, 3.5f / 12.0f},
        {"range 6, full up, osc 2 only", 6.0f, 1.0f, true, 0.0f, 11.0f / 12.0f},
        {"range 7, full down", 7.0f, -1.0f, false, -1.0f, -1.0f},
        {"range 1, centred", 1.0f, 0.0f, false, 0.0f, 0.0f},
    };
    for (const BendCase& c : cases) {
        SynthRig rig;
        rig.NoteOn(60);
        rig.Blocks(2, false);
        const float base1 = KeyCV(*rig.synth, 0, ZephOsc::kKeyCV1);
        const float base2 = KeyCV(*rig.synth, 0, ZephOsc::kKeyCV2);
        ASSERT_NEAR(base1, 60.0f / 12.0f - 2.0f, 1e-5) << c.name;
        rig.synth->SetPlainParameter(SynthParam::kBendOsc2Only, c.osc2Only ? 1.0f : 0.0f);
        rig.synth->SetPlainParameter(SynthParam::kPitchBendRange, c.range);
        rig.synth->SetPlainParameter(SynthParam::kPitchBend, c.bend);
        rig.Block(false);
        EXPECT_NEAR(KeyCV(*rig.synth, 0, ZephOsc::kKeyCV1) - base1, c.shift1, 1e-5) << c.name << " KeyCV1";
        EXPECT_NEAR(KeyCV(*rig.synth, 0, ZephOsc::kKeyCV2) - base2, c.shift2, 1e-5) << c.name << " KeyCV2";
    }
}

} // namespace
