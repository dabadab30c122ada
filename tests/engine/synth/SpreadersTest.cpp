/*
 * Tests voices built from two copies, A and B, whose frequencies are moved apart around one common
 * value, and the section that runs 16 such filter voices. Values are written to the voice and read
 * back from its copies: the amount times the global amount is subtracted in A and added in B. The
 * section tests then feed generated blocks to two sections set up alike, one using the section's
 * own processing and one the base class's, and require the same bits from both.
 */
#include "engine/synth/VoiceSections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Kestova::Processor;
using Kestova::dsp::ProcessContext;

// Both copies have to start out alike, so the loop checks the same ranges and values on each.
// Indices 21 to 24 follow the oscillator's own parameters and belong to the spread: two amounts,
// the global amount and the switch.
TEST(ZephOscSpreaded, Defaults)
{
    auto voice = std::make_unique<ZephOscSpreaded>();
    EXPECT_EQ(voice->GetName(), "Osc");
    EXPECT_EQ(voice->GetParameterCount(), 25u);
    EXPECT_EQ(voice->GetMaxInputs(), 21u);
    EXPECT_EQ(voice->GetMaxOutputs(), 5u);
    for (ZephOsc* copy : {&voice->GetCopyA(), &voice->GetCopyB()}) {
        EXPECT_EQ(copy->Parameter(ZephOsc::kKeyCV1).mMappingKind, 1);
        EXPECT_EQ(copy->Parameter(ZephOsc::kKeyCV2).mRangeMin, -2.0f);
        EXPECT_EQ(copy->Parameter(ZephOsc::kKeyCV2).mRangeMax, 9.0f);
        EXPECT_EQ(copy->Parameter(ZephOsc::kVoiceIndex).mValueCount, 8.0f);
        EXPECT_EQ(copy->Parameter(ZephOsc::kUnisonNb).mLowerBound, 1.0f);
        EXPECT_EQ(copy->GetParameter(ZephOsc::kFenv), 0.5f);
        EXPECT_EQ(copy->GetParameter(ZephOsc::kUnison), 1.0f);
        EXPECT_TRUE(copy->IsChanged(ZephOsc::kVoiceIndex));
    }
    EXPECT_EQ(voice->GetParameterName(21), "Osc_SpreadAmount1");
    EXPECT_EQ(voice->GetParameterName(24), "Osc_Spread_Activated");
    // Amount 1 starts at plain -0.03 and not at zero, so a test that needs a known spread has to
    // set it first.
    EXPECT_FLOAT_EQ(voice->FindParameter(21)->GetPlain(), -0.03f);
    EXPECT_FLOAT_EQ(voice->FindParameter(22)->mRangeMax, 0.03f);
    EXPECT_FLOAT_EQ(voice->FindParameter(23)->mRangeMax, 0.25f);
}

TEST(ZephOscSpreaded, PitchSpreadAroundTheCommonValue)
{
    struct Case
    {
        const char* name;
        float global; // normalized; 1 is plain 0.25, 0 is plain -0.25
        float freq1;
        float a;
        float b;
    };
    // The shift is 0.03 * 0.25 = 0.0075, which gives A 0.5 - 0.0075 = 0.4925 and B 0.5075. A
    // negative global amount turns the sign and so swaps the sides. With Freq1 at 0, A would land
    // at -0.0075 and is held at 0, while B keeps its full shift, so the pair is no longer centred.
    const Case cases[] = {
        {"positive global amount", 1.0f, 0.5f, 0.4925f, 0.5075f},
        {"negative global amount swaps the sides", 0.0f, 0.5f, 0.5075f, 0.4925f},
        {"clamped at the bottom", 1.0f, 0.0f, 0.0f, 0.0075f},
    };
    for (const Case& c : cases) {
        // A new voice for each case, so no amount or frequency carries over from the case before.
        auto voice = std::make_unique<ZephOscSpreaded>();
        voice->SetParameter(ZephOscSpreaded::kSpreadAmount1, 1.0f); // plain 0.03
        voice->SetParameter(ZephOscSpreaded::kSpreadGlobalAmount, c.global);
        voice->SetParameter(ZephOsc::kFreq1, c.freq1);
        EXPECT_NEAR(voice->GetCopyA().GetParameter(ZephOsc::kFreq1), c.a, 1e-6f) << c.name;
        EXPECT_NEAR(voice->GetCopyB().GetParameter(ZephOsc::kFreq1), c.b, 1e-6f) << c.name;
        voice->SetParameter(ZephOsc::kFreq2, 0.5f);
        // Amount 2 sits at plain -0.03 (normalized 0): Freq2 spreads too, around its own value.
        EXPECT_NEAR(voice->GetCopyA().GetParameter(ZephOsc::kFreq2) + voice->GetCopyB().GetParameter(ZephOsc::kFreq2),
                    1.0f, 1e-6f)
            << c.name << ": Freq2 stays centred on its own value";
    }
}

TEST(FilterSpreaded, WorkedExample)
{
    auto voice = std::make_unique<FilterSpreaded>();
    EXPECT_EQ(voice->GetParameterName(6), "Filter_SpreadAmount1");
    EXPECT_EQ(voice->GetParameterName(7), "Filter_SpreadGlobalAmount");
    EXPECT_EQ(voice->GetParameterName(8), "Filter_Spread_Activated");
    EXPECT_EQ(voice->GetParameter(FilterSpreaded::kSpreadAmount1), 1.0f);
    EXPECT_FLOAT_EQ(voice->FindParameter(FilterSpreaded::kSpreadAmount1)->GetPlain(), 1.0f);
    EXPECT_FLOAT_EQ(voice->FindParameter(FilterSpreaded::kSpreadGlobalAmount)->GetPlain(), -1.0f);
    EXPECT_EQ(voice->GetCopyA().Parameter(Filter::kKeyCV).mRangeMax, 9.0f);
    // Amount 1 is at plain 1, so the global amount is the whole shift: 0.5 - 0.2 = 0.3 in A and
    // 0.5 + 0.2 = 0.7 in B.
    voice->SetPlainParameter(FilterSpreaded::kSpreadGlobalAmount, 0.2f);
    voice->SetParameter(Filter::kFreq, 0.5f);
    EXPECT_NEAR(voice->GetCopyA().GetParameter(Filter::kFreq), 0.3f, 1e-6f);
    EXPECT_NEAR(voice->GetCopyB().GetParameter(Filter::kFreq), 0.7f, 1e-6f);
}

// The filter section's channels for 16 voices: 13 inputs and 2 outputs each, every voice with
// buffers of its own, inputs filled with distinct saw-like signals.
struct FilterBlock
{
    static constexpr std::uint32_t kFrames = 48;
    std::vector<std::vector<float>> in = std::vector<std::vector<float>>(16 * 13, std::vector<float>(kFrames, 0.0f));
    std::vector<std::vector<float>> out = std::vector<std::vector<float>>(16 * 2, std::vector<float>(kFrames, 0.0f));
    // These point into the buffers of in and out, and the context points at these arrays in turn.
    // A copied FilterBlock would still refer to the buffers of its source, and resizing a channel
    // would leave its pointer dangling.
    std::vector<float*> inputs;
    std::vector<float*> outputs;
    ProcessContext context;

    FilterBlock()
    {
        for (auto& channel : in)
            inputs.push_back(channel.data());
        for (auto& channel : out)
            outputs.push_back(channel.data());
        context.mInputs = inputs.data();
        context.mInputsNb = 16 * 13;
        context.mOutputs = outputs.data();
        context.mOutputsNb = 16 * 2;
        context.mFrames = kFrames;
    }

    void Fill(std::uint32_t block)
    {
        for (std::uint32_t v = 0; v < 16; ++v) {
            for (std::uint32_t f = 0; f < kFrames; ++f) {
                // Time runs on from block to block, so the signals have no jump at a block's start
                // that comes only from the test.
                const float t = static_cast<float>(block * kFrames + f);
                for (std::uint32_t channel : {0u, 1u, 6u, 7u})
                    in[v * 13 + channel][f] =
                        4.0f * std::sin(0.01f * static_cast<float>(v + 1 + channel) * t) + 0.5f * std::sin(0.3f * t);
                in[v * 13 + 5][f] = 0.1f * std::sin(1.7f * t + static_cast<float>(v)); // noise stand-in
                in[v * 13 + 4][f] = 0.2f * std::sin(0.002f * t); // envelope
            }
            // The modulation channels get a value in their first frame only; the other frames stay
            // at zero from construction. The values differ between voices, so a group that mixed
            // up its members would give different output.
            in[v * 13 + 2][0] = 0.05f * static_cast<float>(v % 3); // cutoff modulation
            in[v * 13 + 8][0] = -0.04f;
            in[v * 13 + 9][0] = v == 5 ? 0.3f : 0.0f; // global-amount modulation for one block
            in[v * 13 + 10][0] = v == 2 ? 0.2f : 0.0f; // amount modulation
        }
    }
};

void SetUpSection(FilterSection& section)
{
    section.SetSampleRate(48000.0f);
    section.SetParameter(Filter::kRes, 0.7f);
    section.SetPlainParameter(FilterSpreaded::kSpreadGlobalAmount, 0.15f);
    // With the global amount of 0.15 and amount 1 at its default of 1, B is asked for 0.92 + 0.15
    // = 1.07, which is 0.07 over the top.
    section.SetParameter(Filter::kFreq, 0.92f); // B above 1: an excess rides on its input
    section.SetParameter(FilterSpreaded::kSpreadActivated, 1.0f);
    // Two voices run one pole count, the rest the other, so groups of both kinds form.
    section.GetCopy(4).SetParameter(Filter::k4PoleMode, 1.0f);
    section.GetCopy(9).SetParameter(Filter::k4PoleMode, 1.0f);
    // One voice with its spread off, so the lists that name voice 12 mix spread and unspread
    // voices.
    section.GetCopy(12).SetParameter(FilterSpreaded::kSpreadActivated, 0.0f);
}

TEST(FilterSection, GroupedProcessingEqualsVoiceByVoiceBitForBit)
{
    using Base = Kestova::engine::ModuleCloner<FilterSpreaded, 16>;
    auto grouped = std::make_unique<FilterSection>();
    // The reference: the test calls the base class's ProcessVoices on it by qualified name, which
    // bypasses the section's own version.
    auto single = std::make_unique<FilterSection>();
    SetUpSection(*grouped);
    SetUpSection(*single);
    FilterBlock a;
    FilterBlock b;
    // Covers voices out of order, all 16, none, a single one, and a short list that joins the
    // unspread voice 12, voice 4 with its other pole count, and voices 2 and 5 with their extra
    // modulation. Over 40 blocks each list comes up eight times, so filter state also has to
    // survive blocks in which a voice is left out.
    const std::vector<std::vector<std::uint32_t>> voiceLists = {
        {3, 0, 7, 4, 9, 12, 5, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}, {9}, {12, 4, 2, 5}};
    for (std::uint32_t block = 0; block < 40; ++block) {
        const std::vector<std::uint32_t>& voices = voiceLists[block % voiceLists.size()];
        a.Fill(block);
        b.Fill(block);
        // Taken after Fill and before processing, because the excess is put onto the input buffers
        // themselves and has to be gone again afterwards.
        const auto inputsBefore = a.in;
        ASSERT_EQ(grouped->ProcessVoices(a.context, voices), single->Base::ProcessVoices(b.context, voices));
        // Goes over all 32 output channels, also those of voices not in the list, so a write to a
        // foreign channel shows. Comparing bytes tells 0.0 from -0.0, which a float comparison
        // would not.
        for (std::size_t channel = 0; channel < a.out.size(); ++channel)
            ASSERT_EQ(std::memcmp(a.out[channel].data(), b.out[channel].data(), sizeof(float) * FilterBlock::kFrames), 0)
                << "block " << block << ", output channel " << channel;
        EXPECT_EQ(a.in, inputsBefore) << "block " << block << ": the excess was not taken off the inputs";
        for (std::uint32_t v = 0; v < 16; ++v) {
            EXPECT_EQ(grouped->GetCopy(v).GetCopyB().GetParameter(Filter::kFreq),
                      single->GetCopy(v).GetCopyB().GetParameter(Filter::kFreq))
                << "block " << block << ", voice " << v;
            // Voice 2 gets 0.2 on its amount input in each block. The stored parameter must still
            // read 1 afterwards, or the modulation would add up from block to block.
            EXPECT_EQ(grouped->GetCopy(v).GetParameter(FilterSpreaded::kSpreadAmount1), 1.0f)
                << "the amount modulation lasts one block";
        }
    }
    // The output carries sound: the filters are not silently skipped.
    float energy = 0.0f;
    // The last block, 39, uses the fifth list, which leaves voice 0 out. Its channel was last due
    // in block 36, so this check also relies on unlisted voices' outputs being left as they are.
    for (const float x : a.out[0])
        energy += x * x;
    EXPECT_GT(energy, 1e-3f);
}

TEST(FilterSection, RefusesWrongLayoutsAndSkipsUnknownVoices)
{
    auto section = std::make_unique<FilterSection>();
    section->SetSampleRate(44100.0f);
    FilterBlock block;
    block.Fill(0);
    // Copies the context but not the buffers, so a write through it would still show in block.out.
    // One input fewer than 16 * 13 = 208 must be refused before any output is touched.
    ProcessContext narrow = block.context;
    narrow.mInputsNb = 207;
    EXPECT_FALSE(section->ProcessVoices(narrow, std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(std::all_of(block.out[0].begin(), block.out[0].end(), [](float x) { return x == 0.0f; }));
    // A false result does not mean that nothing ran: index 16 is past the last voice and is
    // skipped, while voice 1 still writes its first output, channel 1 * 2 = 2.
    EXPECT_FALSE(section->ProcessVoices(block.context, std::vector<std::uint32_t>{16, 1}));
    EXPECT_TRUE(std::any_of(block.out[2].begin(), block.out[2].end(), [](float x) { return x != 0.0f; }))
        << "voice 1 still runs";
    // A voice listed twice is accepted and does not count as a failure.
    EXPECT_TRUE(section->ProcessVoices(block.context, std::vector<std::uint32_t>{1, 1}));
}

} // namespace
