/*
 * Checks that every section of the synthesizer tree reads from and writes to the right memory.
 * ExpectedConnections pairs each entry of the sections' pointer tables with the address it should
 * hold, worked out from the signal slots, the buses, the modulation outputs and the matrix. The
 * first test changes the sample rate of one tree several times, and after each change compares the
 * pairs and reads through the pointers. The pairs hold raw addresses into buffers that a rate
 * change lays out anew, so they have to be collected again after each one. The second test checks
 * the tables' sizes and the block data as the sections receive them in their contexts.
 */
#include "TreeSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Kestova::Processor;
using Tree = SynthTree;

// One expected connection: the table entry and where it must point.
struct Connection
{
    std::string what;
    const float* actual;
    // Null where the input is meant to stay unconnected; the table entry must then be null as
    // well.
    const float* expected;
};

// The tables are flat, one voice after another, so voice 3's oscillator input 4 is entry 3 * 21 +
// 4 = 67 and must point to signal slot 99. Each of the 16 voices adds 70 pairs and the shared
// sections add 16, which makes 1136. Call it only once a sample rate is set.
std::vector<Connection> ExpectedConnections(ZephTree& tree)
{
    Modulations& m = tree.Modulation().Matrix();
    // The modulation outputs lie in banks of 16, one value per voice, up to r + 159. The two after
    // them, 160 and 161, are single values for the left and right VCA.
    const float* r = tree.Modulation().OutputValues().data();
    auto T = [&](std::uint32_t k) { return tree.SignalSlot(k); };
    std::vector<Connection> c;
    for (std::uint32_t v = 0; v < 16; ++v) {
        const std::string voice = " voice " + std::to_string(v);
        float* const* oi = tree.Inputs(Tree::kOscSection) + v * 21;
        float* const* oo = tree.Outputs(Tree::kOscSection) + v * 5;
        // The r banks are not taken in rising order: inputs 0 to 3 use the banks at 0, 32, 64 and
        // 96, inputs 12 to 15 those at 16, 48, 80 and 112. Input 4 is the slot that the same
        // voice's envelope output 0 writes. Entries without v are shared by all voices.
        const float* oscIn[21] = {r + v,      r + 32 + v, r + 64 + v, r + 96 + v,
                                  T(96 + v),  m.GlobalDestinationValue(1), m.VoiceDestinationValue(v, 2),
                                  m.VoiceDestinationValue(v, 5), m.VoiceDestinationValue(v, 11),
                                  m.VoiceDestinationValue(v, 12), m.VoiceDestinationValue(v, 13),
                                  m.GlobalDestinationValue(30), r + 16 + v, r + 48 + v, r + 80 + v, r + 112 + v,
                                  m.VoiceDestinationValue(v, 32), tree.Modulation().MovementLeft(),
                                  tree.Modulation().MovementRight(), nullptr, nullptr};
        for (std::uint32_t i = 0; i < 21; ++i)
            c.push_back({"osc in " + std::to_string(i) + voice, oi[i], oscIn[i]});
        const float* oscOut[5] = {T(v), T(32 + v), T(64 + v), T(16 + v), T(48 + v)};
        for (std::uint32_t i = 0; i < 5; ++i)
            c.push_back({"osc out " + std::to_string(i) + voice, oo[i], oscOut[i]});

        float* const* fi = tree.Inputs(Tree::kFilterSection) + v * 13;
        float* const* fo = tree.Outputs(Tree::kFilterSection) + v * 2;
        // Inputs 0, 1, 5, 6 and 7 are the slots of oscillator outputs 0 to 4 in that order, and
        // input 4 is envelope output 0. A changed slot number has to change on both the writing
        // and the reading side.
        const float* filterIn[13] = {T(v),      T(32 + v), r + 128 + v, m.VoiceDestinationValue(v, 9), T(96 + v),
                                     T(64 + v), T(16 + v), T(48 + v),   r + 144 + v, m.VoiceDestinationValue(v, 33),
                                     nullptr,   nullptr,   nullptr};
        for (std::uint32_t i = 0; i < 13; ++i)
            c.push_back({"filter in " + std::to_string(i) + voice, fi[i], filterIn[i]});
        c.push_back({"filter out 0" + voice, fo[0], T(112 + v)});
        c.push_back({"filter out 1" + voice, fo[1], T(128 + v)});

        float* const* ei = tree.Inputs(Tree::kEnvelopeSection) + v * 10;
        float* const* eo = tree.Outputs(Tree::kEnvelopeSection) + v * 3;
        // Indexed by envelope input, with the matrix destination as the value: input 2 reads
        // destination 19.
        const std::uint32_t envDestinations[10] = {14, 10, 19, 20, 21, 22, 15, 16, 17, 18};
        for (std::uint32_t i = 0; i < 10; ++i)
            c.push_back({"env in " + std::to_string(i) + voice, ei[i], m.VoiceDestinationValue(v, envDestinations[i])});
        c.push_back({"env out 0" + voice, eo[0], T(96 + v)});
        c.push_back({"env out 1" + voice, eo[1], T(80 + v)});
        // This output skips the signal slots and writes straight into a matrix source, so the
        // envelope can itself modulate.
        c.push_back({"env out 2" + voice, eo[2], m.VoiceSourceSlot(v, 9)});

        float* const* ki = tree.Inputs(Tree::kVoiceKillerSection) + v * 2;
        float* const* ko = tree.Outputs(Tree::kVoiceKillerSection) + v * 2;
        // The killer works in place: input and output are the same slot, and that slot is a filter
        // output. For voice 3, i = 1 gives 112 + 16 + 3 = 131, the slot of filter output 1.
        for (std::uint32_t i = 0; i < 2; ++i) {
            c.push_back({"killer in " + std::to_string(i) + voice, ki[i], T(112 + 16 * i + v)});
            c.push_back({"killer out " + std::to_string(i) + voice, ko[i], T(112 + 16 * i + v)});
        }

        float* const* ui = tree.Inputs(Tree::kFunctionSection) + v * 8;
        float* const* uo = tree.Outputs(Tree::kFunctionSection) + v * 4;
        // The two groups of inputs are crossed against the destination numbers: inputs 0 to 3 read
        // 39 to 42, inputs 4 to 7 read 35 to 38.
        for (std::uint32_t k = 0; k < 4; ++k) {
            c.push_back({"func in " + std::to_string(k) + voice, ui[k], m.VoiceDestinationValue(v, 39 + k)});
            c.push_back({"func in " + std::to_string(4 + k) + voice, ui[4 + k], m.VoiceDestinationValue(v, 35 + k)});
            c.push_back({"func out " + std::to_string(k) + voice, uo[k], m.VoiceSourceSlot(v, k)});
        }
    }
    c.push_back({"VCA_Left in 0", tree.Inputs(Tree::kVcaLeftSection)[0], tree.BusBuffer(Tree::kLeftSum)});
    c.push_back({"VCA_Left in 1", tree.Inputs(Tree::kVcaLeftSection)[1], r + 160});
    c.push_back({"VCA_Left out", tree.Outputs(Tree::kVcaLeftSection)[0], tree.BusBuffer(Tree::kVcaLeftOutput)});
    c.push_back({"VCA_Right in 0", tree.Inputs(Tree::kVcaRightSection)[0], tree.BusBuffer(Tree::kRightSum)});
    c.push_back({"VCA_Right in 1", tree.Inputs(Tree::kVcaRightSection)[1], r + 161});
    c.push_back({"VCA_Right out", tree.Outputs(Tree::kVcaRightSection)[0], tree.BusBuffer(Tree::kVcaRightOutput)});
    // The rack takes up what the two VCAs write. Its outputs are not listed because they are the
    // host's channels, which MakeContext receives per call.
    c.push_back({"rack in 0", tree.Inputs(Tree::kEffectsSection)[0], tree.BusBuffer(Tree::kVcaLeftOutput)});
    c.push_back({"rack in 1", tree.Inputs(Tree::kEffectsSection)[1], tree.BusBuffer(Tree::kVcaRightOutput)});
    for (std::uint32_t k = 0; k < 6; ++k)
        c.push_back({"rack in " + std::to_string(2 + k), tree.Inputs(Tree::kEffectsSection)[2 + k],
                     m.GlobalDestinationValue(43 + k)});
    c.push_back({"arp in 0", tree.Inputs(Tree::kArpSection)[0], m.GlobalDestinationValue(24)});
    c.push_back({"arp in 1", tree.Inputs(Tree::kArpSection)[1], nullptr});
    return c;
}

// The end is exclusive, so a pointer just past the last float is outside, and an empty buffer
// contains nothing. Only the start of a slice is tested, not its length.
bool Inside(const float* p, const Kestova::dsp::AlignedFloats& buffer)
{
    return p >= buffer.data() && p < buffer.data() + buffer.size();
}

TEST(TreeWiring, EveryTableFollowsEachRateChange)
{
    struct Case
    {
        const char* name;
        float rate;
        std::uint32_t blockSize;
    };
    // Block sizes are about one millisecond and all multiples of four, so 22.05 kHz gives 24
    // frames and not 22. The rates go up and down so that the buffer both grows and shrinks.
    const Case cases[] = {{"44.1 kHz", 44100.0f, 44}, {"96 kHz", 96000.0f, 96}, {"8 kHz", 8000.0f, 8},
                          {"192 kHz", 192000.0f, 192}, {"22.05 kHz", 22050.0f, 24}, {"back to 48 kHz", 48000.0f, 48}};
    // One tree serves all cases; a new one per rate could never show a pointer left over from the
    // rate before.
    ZephTest::TreeUnderTest t;
    ZephTree& tree = *t.tree;
    for (const Case& c : cases) {
        // Dirty the old buffer so that a slice left unzeroed would show.
        for (std::uint32_t k = 0; k < Tree::kSignalCount && tree.GetBlockSize() != 0; ++k)
            std::fill_n(tree.SignalSlot(k), tree.GetBlockSize(), 1.0f);
        tree.SetSampleRate(c.rate);
        ASSERT_EQ(tree.GetBlockSize(), c.blockSize) << c.name;
        const Kestova::dsp::AlignedFloats& work = tree.WorkBuffer();
        ASSERT_EQ(work.size(), static_cast<std::size_t>(Tree::kSignalCount) * c.blockSize) << c.name;
        // With blocks of a multiple of four floats, an aligned start aligns each slot too: at 24
        // frames slot 1 begins 96 bytes in.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(work.data()) % 16, 0u) << c.name;
        EXPECT_TRUE(std::all_of(work.begin(), work.end(), [](float x) { return x == 0.0f; }))
            << c.name << ": a slice is not zero after the rate change";
        for (std::uint32_t k = 0; k < Tree::kSignalCount; ++k)
            ASSERT_EQ(tree.SignalSlot(k), work.data() + k * c.blockSize) << c.name << ": slot " << k;

        Modulations& m = tree.Modulation().Matrix();
        for (const Connection& connection : ExpectedConnections(tree)) {
            EXPECT_EQ(connection.actual, connection.expected) << c.name << ": " << connection.what;
            // Unconnected inputs have been compared by now and must not reach the read below.
            if (connection.actual == nullptr)
                continue;
            // Every pointer lies in a live buffer; reading it is what the sanitizer build checks.
            const bool known = Inside(connection.actual, work) || Inside(connection.actual, m.VoiceDestinationBuffer()) ||
                               Inside(connection.actual, m.GlobalDestinationBuffer()) ||
                               Inside(connection.actual, m.VoiceSourceBuffer()) ||
                               (connection.actual >= tree.Modulation().OutputValues().data() &&
                                connection.actual < tree.Modulation().OutputValues().data() +
                                                        ModulationManager::kOutputCount) ||
                               connection.actual == tree.Modulation().MovementLeft() ||
                               connection.actual == tree.Modulation().MovementRight();
            EXPECT_TRUE(known) << c.name << ": " << connection.what << " points outside every live buffer";
            // The volatile target keeps the compiler from dropping a read whose value is not used.
            volatile float first = *connection.actual;
            (void)first;
        }
    }
}

TEST(TreeWiring, ContextsCarryTheTablesAndTheBlock)
{
    ZephTest::TreeUnderTest t;
    ZephTree& tree = *t.tree;
    tree.SetSampleRate(48000.0f);
    Kestova::dsp::ProcessContext block;
    block.mFrames = tree.GetBlockSize();
    block.mTempo = 128.0f;
    std::vector<float> left(block.mFrames), right(block.mFrames);
    float* host[2] = {left.data(), right.data()};
    struct Case
    {
        const char* name;
        Tree::Section section;
        std::uint32_t inputs;
        std::uint32_t outputs;
    };
    // The voice sections count all 16 voices: 16 * 21 = 336 oscillator inputs and 16 * 5 = 80
    // outputs. The other sections exist once, so their counts are plain.
    const Case cases[] = {
        {"oscillators", Tree::kOscSection, 336, 80},  {"filters", Tree::kFilterSection, 208, 32},
        {"envelopes", Tree::kEnvelopeSection, 160, 48}, {"functions", Tree::kFunctionSection, 128, 64},
        {"killers", Tree::kVoiceKillerSection, 32, 32}, {"VCA_Left", Tree::kVcaLeftSection, 2, 1},
        {"VCA_Right", Tree::kVcaRightSection, 2, 1},   {"arpeggiator", Tree::kArpSection, 2, 0},
        {"rack", Tree::kEffectsSection, 8, 2},
    };
    for (const Case& c : cases) {
        const Kestova::dsp::ProcessContext context = tree.MakeContext(c.section, block, host);
        EXPECT_EQ(context.mInputsNb, c.inputs) << c.name;
        EXPECT_EQ(context.mOutputsNb, c.outputs) << c.name;
        EXPECT_EQ(context.mFrames, block.mFrames) << c.name;
        EXPECT_EQ(context.mTempo, 128.0f) << c.name;
    }
    // The rack writes straight into the host's channels, so its second output must be the very
    // address of the right vector.
    const Kestova::dsp::ProcessContext rack = tree.MakeContext(Tree::kEffectsSection, block, host);
    EXPECT_EQ(rack.mOutputs[1], right.data());
    EXPECT_EQ(tree.MakeContext(Tree::kEffectsSection, block).mOutputsNb, 0u) << "no host channels, no outputs";
}

} // namespace
