#include "wrapperlib/KestovaProcessor/HostRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace ZephTest;
using Kestova::WrapperLib::Rebufferizer;

FakeEngineSettings Engine(std::int32_t blockSize)
{
    FakeEngineSettings settings;
    settings.blockSize = blockSize;
    settings.feedbacks = 1;
    return settings;
}

// The identity engine behind the re-blocker: every output frame is the input frame exactly one
// engine block earlier (silence before), bit for bit, whatever the host's block sizes.
class IdentityDelay : public ::testing::TestWithParam<std::int32_t>
{
};

TEST_P(IdentityDelay, OutputIsInputDelayedByOneEngineBlock)
{
    const std::int32_t block = GetParam();
    FakeEngineSettings settings = Engine(block);
    settings.record = false;
    HostRig rig(settings);
    ASSERT_TRUE(rig.setUp);

    std::mt19937 random(1234u + static_cast<unsigned>(block));
    std::uniform_int_distribution<std::int32_t> anySize(0, 600);
    std::vector<std::int32_t> sizes{0, 1, block - 1, block, block + 1, 4096, 0, 1, 1, block + 1, block - 1};
    for (int i = 0; i < 40; ++i)
        sizes.push_back(anySize(random));
    sizes.push_back(4096);

    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> in[2], out[2], feedback;
    for (std::int32_t frames : sizes) {
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::int32_t i = 0; i < frames; ++i)
                rig.inputs[c][static_cast<std::size_t>(i)] = sample(random) * (c == 0 ? 1.0f : 1e-39f); // denormals too
            in[c].insert(in[c].end(), rig.inputs[c].begin(), rig.inputs[c].begin() + frames);
        }
        ASSERT_TRUE(rig.Run(frames)) << frames;
        for (std::size_t c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), rig.outputs[c].begin(), rig.outputs[c].begin() + frames);
        feedback.insert(feedback.end(), rig.feedbacks[0].begin(), rig.feedbacks[0].begin() + frames);
    }

    const std::size_t total = in[0].size();
    ASSERT_GT(total, static_cast<std::size_t>(block));
    const std::size_t delay = static_cast<std::size_t>(block);
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        for (std::size_t t = 0; t < delay; ++t)
            ASSERT_EQ(out[c][t], 0.0f) << t;
        EXPECT_EQ(std::memcmp(out[c].data() + delay, in[c].data(), (total - delay) * sizeof(float)), 0);
    }
    for (std::size_t t = delay; t < total; ++t)
        ASSERT_EQ(feedback[t], -in[0][t - delay]) << t;
    EXPECT_EQ(rig.engine->v4Calls, static_cast<std::int64_t>(total / delay));
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, IdentityDelay, ::testing::Values(1, 44, 64, 441, 4095),
                         [](const auto& info) { return "Block" + std::to_string(info.param); });

TEST(Rebufferizer, FirstHostBlocksAndEngineCalls)
{
    HostRig rig(Engine(44));
    for (std::int32_t i = 0; i < 64; ++i)
        rig.inputs[0][static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    ASSERT_TRUE(rig.Run(20));
    EXPECT_EQ(rig.engine->v4Calls, 0); // nothing complete yet
    EXPECT_EQ(rig.handler->GetRebufferizer().GetFillPosition(), 20);
    for (std::int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(rig.outputs[0][static_cast<std::size_t>(i)], 0.0f);

    HostRig fresh(Engine(44));
    for (std::int32_t i = 0; i < 64; ++i)
        fresh.inputs[0][static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    ASSERT_TRUE(fresh.Run(64));
    EXPECT_EQ(fresh.engine->v4Calls, 1);
    for (std::int32_t i = 0; i < 44; ++i)
        EXPECT_EQ(fresh.outputs[0][static_cast<std::size_t>(i)], 0.0f) << i;
    for (std::int32_t i = 44; i < 64; ++i)
        EXPECT_EQ(fresh.outputs[0][static_cast<std::size_t>(i)], static_cast<float>(i - 44 + 1)) << i;
}

TEST(Rebufferizer, RampIsSampledAtEngineBlockStartsAndItsEndIsCarried)
{
    HostRig rig(Engine(50));
    std::vector<ParameterPacket> ramp{{3, 0, 0.0f}, {3, 99, 1.0f}};
    ASSERT_TRUE(rig.Run(100, &ramp));
    ASSERT_TRUE(rig.Run(100)); // no point for the parameter: the carried end value arrives
    const auto& blocks = rig.engine->blocks;
    ASSERT_EQ(blocks.size(), 4u);
    ASSERT_EQ(blocks[0].parameters.size(), 1u);
    EXPECT_EQ(blocks[0].parameters[0].mValue, 0.0f);
    ASSERT_EQ(blocks[1].parameters.size(), 1u);
    EXPECT_FLOAT_EQ(blocks[1].parameters[0].mValue, 50.0f / 99.0f);
    ASSERT_EQ(blocks[2].parameters.size(), 1u);
    EXPECT_EQ(blocks[2].parameters[0].mIndex, 3u);
    EXPECT_EQ(blocks[2].parameters[0].mValue, 1.0f);
    EXPECT_TRUE(blocks[3].parameters.empty());
}

TEST(Rebufferizer, SinglePointStartsFromTheEngineValueOrTheCarriedOne)
{
    // Nothing carried: the first engine block gets the engine's current value (0.25).
    {
        HostRig rig(Engine(44));
        std::vector<ParameterPacket> point{{2, 10, 1.0f}};
        ASSERT_TRUE(rig.Run(88, &point));
        const auto& blocks = rig.engine->blocks;
        ASSERT_EQ(blocks.size(), 2u);
        ASSERT_EQ(blocks[0].parameters.size(), 1u);
        EXPECT_EQ(blocks[0].parameters[0].mValue, 0.25f);
        ASSERT_EQ(blocks[1].parameters.size(), 1u);
        EXPECT_EQ(blocks[1].parameters[0].mValue, 1.0f);
    }
    // Carried c = 0.5 from the previous host block: c + (1 - c) / 11.
    {
        HostRig rig(Engine(44));
        std::vector<ParameterPacket> before{{2, 43, 0.5f}};
        ASSERT_TRUE(rig.Run(44, &before));
        std::vector<ParameterPacket> point{{2, 10, 1.0f}};
        ASSERT_TRUE(rig.Run(88, &point));
        const auto& blocks = rig.engine->blocks;
        ASSERT_EQ(blocks.size(), 3u);
        ASSERT_EQ(blocks[1].parameters.size(), 1u);
        const float c = 0.5f;
        EXPECT_EQ(blocks[1].parameters[0].mValue, c + (1.0f - c) / 11.0f * 1.0f);
        ASSERT_EQ(blocks[2].parameters.size(), 1u);
        EXPECT_EQ(blocks[2].parameters[0].mValue, 1.0f);
    }
}

TEST(Rebufferizer, QueuedValuesAtOffsetZeroAllReachTheFirstBlockInOrder)
{
    HostRig rig(Engine(44));
    std::vector<ParameterPacket> queued{{1, 0, 1.0f}, {1, 0, 0.0f}, {2, 0, 0.75f}};
    ASSERT_TRUE(rig.Run(44, &queued));
    const auto& parameters = rig.engine->blocks.at(0).parameters;
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].mValue, 1.0f);
    EXPECT_EQ(parameters[1].mValue, 0.0f);
    EXPECT_EQ(parameters[2].mIndex, 2u);
}

TEST(Rebufferizer, MidiOffsetsAreCarriedIntoTheEngineBlockTheyFallIn)
{
    HostRig rig(Engine(44));
    ASSERT_TRUE(rig.Run(20));
    std::vector<KestovaMIDIPacket> midi{{0x90, 60, 100, 0, 30, 3}};
    ASSERT_TRUE(rig.Run(64, nullptr, &midi));
    ASSERT_TRUE(rig.Run(4)); // completes the block that the event started in
    const auto& blocks = rig.engine->blocks;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].midi.empty());
    ASSERT_EQ(blocks[1].midi.size(), 1u);
    EXPECT_EQ(blocks[1].midi[0].mSampleOffset, 6);
    EXPECT_EQ(blocks[1].midi[0].mData1, 60);
}

// An event of a host block that starts inside a partly filled engine block keeps its own frame:
// its host offset plus the frames the engine block already held.
TEST(Rebufferizer, AnEventInAPartlyFilledEngineBlockLandsOnItsOwnFrame)
{
    struct Case
    {
        std::int32_t before;   // host frames given first
        std::int32_t offset;   // the event's offset in the next host block
        std::int32_t frames;   // that block's length
        std::int32_t expected; // the event's frame in the first engine block
    };
    const Case cases[] = {{20, 10, 64, 30}, {20, 0, 64, 20}, {43, 0, 10, 43}, {20, 100, 10, 29}, {1, 42, 43, 43}};
    for (const Case& c : cases) {
        HostRig rig(Engine(44));
        ASSERT_TRUE(rig.Run(c.before));
        std::vector<KestovaMIDIPacket> midi{{0x90, 60, 100, 0, c.offset, 3}};
        ASSERT_TRUE(rig.Run(c.frames, nullptr, &midi));
        ASSERT_TRUE(rig.Run(44));
        const auto& blocks = rig.engine->blocks;
        ASSERT_GE(blocks.size(), 1u);
        ASSERT_EQ(blocks[0].midi.size(), 1u) << c.before << " then offset " << c.offset;
        EXPECT_EQ(blocks[0].midi[0].mSampleOffset, c.expected) << c.before << " then offset " << c.offset;
    }
}

TEST(Rebufferizer, EventBeyondTheHostBlockLandsOnItsLastFrame)
{
    HostRig rig(Engine(44));
    std::vector<KestovaMIDIPacket> midi{{0x90, 61, 100, 0, 100, 3}};
    ASSERT_TRUE(rig.Run(64, nullptr, &midi));
    ASSERT_TRUE(rig.Run(24));
    const auto& blocks = rig.engine->blocks;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].midi.empty());
    ASSERT_EQ(blocks[1].midi.size(), 1u);
    EXPECT_EQ(blocks[1].midi[0].mSampleOffset, 19); // host frame 63, engine block from frame 44
}

TEST(Rebufferizer, ZeroFrameBlockKeepsItsChangesForTheNextEngineBlock)
{
    HostRig rig(Engine(44));
    std::vector<ParameterPacket> change{{1, 0, 0.2f}, {1, 5, 0.9f}};
    std::vector<KestovaMIDIPacket> midi{{0x90, 62, 100, 0, 0, 3}};
    ASSERT_TRUE(rig.Run(0, &change, &midi));
    ASSERT_TRUE(rig.Run(44));
    const auto& block = rig.engine->blocks.at(0);
    ASSERT_EQ(block.parameters.size(), 1u);
    EXPECT_EQ(block.parameters[0].mValue, 0.9f);
    ASSERT_EQ(block.midi.size(), 1u);
    EXPECT_EQ(block.midi[0].mSampleOffset, 0);
}

TEST(Rebufferizer, BlockSizeLimit)
{
    LogCapture log({"process"});
    HostRig rig(Engine(44));
    Rebufferizer& rebufferizer = rig.handler->GetRebufferizer();
    EXPECT_TRUE(rebufferizer.SetBlockSize(4095));
    EXPECT_EQ(rebufferizer.GetBlockSize(), 4095);
    EXPECT_FALSE(rebufferizer.SetBlockSize(4096));
    EXPECT_EQ(rebufferizer.GetBlockSize(), 4095);
    EXPECT_EQ(log.Count("New buffer size (4096) is bigger than max allowed (4096)"), 1u) << log.All();
    EXPECT_FALSE(rebufferizer.SetBlockSize(0)); // an empty engine block would never complete
    EXPECT_EQ(rebufferizer.GetBlockSize(), 4095);

    FakeEngineSettings tooBig = Engine(4096);
    HostRig refused(tooBig);
    EXPECT_TRUE(refused.initialised);
    EXPECT_FALSE(refused.setUp);
}

TEST(Rebufferizer, BlocksWithMoreChannelsThanDeclaredAreRefusedUntouched)
{
    HostRig rig(Engine(44));
    std::vector<float> extra(64, 1.0f);
    struct Case
    {
        const char* name;
        const char* message;
        std::function<void(KestovaProcessData&)> spoil;
    };
    float* threeOutputs[] = {rig.outputPointers[0], rig.outputPointers[1], extra.data()};
    float* threeInputs[] = {rig.inputPointers[0], rig.inputPointers[1], extra.data()};
    const std::vector<Case> cases{
        {"outputs", "Data output (3) bigger than rebufferizer init (2)",
         [&](KestovaProcessData& d) { d.mOutputs = threeOutputs, d.mOutputsNb = 3; }},
        {"inputs", "Data input (3) bigger than rebufferizer init (2)",
         [&](KestovaProcessData& d) { d.mInputs = threeInputs, d.mInputsNb = 3; }},
        {"feedback", "Data feedback (0) not equal to rebufferizer init (1)",
         [&](KestovaProcessData& d) { d.mFeedbacksNb = 0; }},
    };
    for (const Case& c : cases) {
        KestovaProcessData data = rig.Block(64);
        c.spoil(data);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(rig.handler->Process(&data)) << c.name;
        EXPECT_NE(::testing::internal::GetCapturedStdout().find(c.message), std::string::npos) << c.name;
    }
    EXPECT_EQ(rig.handler->GetRebufferizer().GetFillPosition(), 0);
    EXPECT_EQ(rig.engine->v4Calls, 0);
}

TEST(Rebufferizer, MissingOutputsAreReportedThroughTheEngineHandler)
{
    LogCapture log({"external"});
    HostRig rig(Engine(44));
    KestovaProcessData data = rig.Block(64);
    data.mOutputs = nullptr;
    EXPECT_FALSE(rig.handler->Process(&data));
    float* oneMissing[] = {rig.outputPointers[0], nullptr};
    data.mOutputs = oneMissing;
    EXPECT_FALSE(rig.handler->Process(&data));
    EXPECT_EQ(log.Count("Ctor failed or no output channel"), 1u) << log.All();
    EXPECT_EQ(log.Count("Output channel 1 empty (2 should have been allocated)"), 1u) << log.All();
}

TEST(Rebufferizer, EngineOutputMidiIsRetimedToHostFrames)
{
    FakeEngineSettings settings = Engine(44);
    settings.outputMidiPerBlock = 2;
    HostRig rig(settings);
    KestovaProcessData data = rig.Block(100);
    data.mOutputMidi = rig.hostOutputMidi.data();
    data.mOutputMidiNb = 0;
    ASSERT_TRUE(rig.handler->Process(&data));
    ASSERT_EQ(data.mOutputMidiNb, 4u);
    const std::int32_t expected[] = {0, 1, 44, 45};
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(data.mOutputMidi[i].mSampleOffset, expected[i]) << i;
    EXPECT_EQ(rig.engine->outputMidiQueries, 1);
}

TEST(Rebufferizer, TransportIsCapturedWhereEachEngineBlockStarts)
{
    HostRig rig(Engine(44));
    KestovaProcessData data = rig.Block(100);
    data.mPlaying = 1;
    data.mTempo = 120.0f;
    data.mSampleRate = 48000.0f;
    data.mSongPosition = 4.0f;
    ASSERT_TRUE(rig.handler->Process(&data));
    const auto& blocks = rig.engine->blocks;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].songPosition, 4.0f);
    EXPECT_FLOAT_EQ(blocks[1].songPosition, 4.0f + 44.0f * 120.0f / (60.0f * 48000.0f));
    EXPECT_EQ(blocks[1].playing, 1);
    EXPECT_EQ(blocks[1].tempo, 120.0f);
    EXPECT_EQ(blocks[1].frames, 44);
}

// One-frame host blocks with 1,024 events each: the engine-block list fills up, the rest is
// dropped and counted, nothing is written past the list, and the drops are reported later.
TEST(Rebufferizer, FullListsDropAndCountInsteadOfOverflowing)
{
    LogCapture log({"process"});
    FakeEngineSettings settings = Engine(44);
    settings.record = false;
    HostRig rig(settings);
    std::vector<KestovaMIDIPacket> midi(1024, KestovaMIDIPacket{0x90, 64, 90, 0, 0, 3});
    const std::int32_t hostBlocks = 44 * 3;
    for (std::int32_t i = 0; i < hostBlocks; ++i)
        ASSERT_TRUE(rig.Run(1, nullptr, &midi));
    const std::uint64_t sent = 1024u * static_cast<std::uint64_t>(hostBlocks);
    const auto drops = rig.handler->GetRebufferizer().GetDrops();
    EXPECT_EQ(rig.engine->midiPushed, 3 * 16384);
    EXPECT_EQ(static_cast<std::uint64_t>(rig.engine->midiPushed) + drops.midiEvents, sent);

    std::vector<ParameterPacket> many;
    for (std::uint32_t i = 0; i < 20000; ++i)
        many.push_back({i, 0, 0.5f});
    ASSERT_TRUE(rig.Run(44, &many));
    const auto after = rig.handler->GetRebufferizer().GetDrops();
    EXPECT_GE(after.parameterPackets, 20000u - 16384u);

    EXPECT_TRUE(rig.handler->ReportDroppedEvents());
    EXPECT_EQ(log.Count("Rebufferizer of FakeEngine dropped " + std::to_string(after.parameterPackets) +
                        " parameter changes, " + std::to_string(after.midiEvents) + " MIDI events"),
              1u)
        << log.All();
    EXPECT_FALSE(rig.handler->ReportDroppedEvents()); // only what is new
}

// Drops are counted on the processing thread and reported from another one while it runs.
TEST(Rebufferizer, DropsAreReportedFromAnotherThreadWhileProcessing)
{
    LogCapture log({"process"});
    FakeEngineSettings settings = Engine(44);
    settings.record = false;
    HostRig rig(settings);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<KestovaMIDIPacket> midi(1024, KestovaMIDIPacket{0x90, 64, 90, 0, 0, 3});
        for (int i = 0; i < 44 * 20; ++i)
            rig.Run(1, nullptr, &midi);
        done = true;
    });
    int reports = 0;
    while (!done)
        reports += rig.handler->ReportDroppedEvents() ? 1 : 0;
    audio.join();
    reports += rig.handler->ReportDroppedEvents() ? 1 : 0;
    EXPECT_GE(reports, 1);
    const auto drops = rig.handler->GetRebufferizer().GetDrops();
    EXPECT_EQ(drops.midiEvents, 1024u * 44u * 20u - 16384u * 20u);
    std::uint64_t reported = 0;
    for (const auto& message : log.Messages()) {
        const std::size_t at = message.find(" parameter changes, ");
        if (at != std::string::npos)
            reported += std::stoull(message.substr(at + 20));
    }
    EXPECT_EQ(reported, drops.midiEvents);
}


namespace AlignedToTheSong {

// A host that rolls from `first` (a project sample, negative before the song's start) in blocks
// of `hostBlock` frames, feeding the song sample + 1 as input (0 before the song) and two notes.
// Quarters equal samples (tempo 60 x rate), so each engine block's song position is its first
// project sample.
struct Take
{
    std::vector<float> output; // from project sample 0
    std::vector<std::int64_t> blockStarts;
    std::vector<std::pair<std::int64_t, std::int32_t>> notes; // engine block start, offset
};

Take Roll(std::int64_t first, std::int32_t hostBlock, std::int64_t end, std::int32_t engineBlock,
          const std::vector<std::int64_t>& noteSamples)
{
    HostRig rig(Engine(engineBlock));
    Take take;
    const float rate = 44100.0f;
    for (std::int64_t at = first; at < end; at += hostBlock) {
        std::vector<KestovaMIDIPacket> midi;
        for (std::int64_t note : noteSamples)
            if (note >= at && note < at + hostBlock)
                midi.push_back({0x90, 60, 100, 0, static_cast<std::int32_t>(note - at), 3});
        for (std::int32_t i = 0; i < hostBlock; ++i)
            rig.inputs[0][static_cast<std::size_t>(i)] = at + i >= 0 ? static_cast<float>(at + i + 1) : 0.0f;
        KestovaProcessData data = rig.Block(hostBlock, nullptr, &midi);
        data.mPlaying = 1;
        data.mSampleRate = rate;
        data.mTempo = 60.0f * rate;
        data.mSongPosition = static_cast<float>(at);
        rig.handler->SetSongPosition({true, at, static_cast<double>(at)});
        if (!rig.handler->Process(&data))
            ADD_FAILURE() << "block at " << at;
        for (std::int32_t i = 0; i < hostBlock; ++i)
            if (at + i >= 0)
                take.output.push_back(rig.outputs[0][static_cast<std::size_t>(i)]);
    }
    for (const FakeBlock& block : rig.engine->blocks) {
        take.blockStarts.push_back(static_cast<std::int64_t>(block.songPosition));
        for (const KestovaMIDIPacket& event : block.midi)
            take.notes.emplace_back(static_cast<std::int64_t>(block.songPosition), event.mSampleOffset);
    }
    return take;
}

// Processing started 0 to 47 frames before the song (and in host blocks of several sizes): the
// engine blocks start on multiples of the block size in the song, notes land at their own
// offset in them, and what the host gets once the roll is steady is the same to the bit.
TEST(Rebufferizer, EngineBlocksFollowTheSongWhereverProcessingStarted)
{
    constexpr std::int32_t kEngineBlock = 48;
    const std::vector<std::int64_t> notes{24000, 24047};
    const Take reference = Roll(0, 512, 26000, kEngineBlock, notes);
    for (std::int32_t hostBlock : {512, 100, 47}) {
        for (std::int64_t preRoll = 0; preRoll < 48; ++preRoll) {
            SCOPED_TRACE("pre-roll " + std::to_string(preRoll) + ", host blocks of " + std::to_string(hostBlock));
            const Take take = Roll(-preRoll, hostBlock, 26000, kEngineBlock, notes);
            ASSERT_GE(take.blockStarts.size(), 2u);
            // Every block from the second host block of the roll on starts on the song's grid.
            for (const std::int64_t start : take.blockStarts) {
                if (start >= 2 * hostBlock) {
                    ASSERT_EQ(start % kEngineBlock, 0) << start;
                }
            }
            ASSERT_EQ(take.notes.size(), 2u);
            EXPECT_EQ(take.notes[0], (std::pair<std::int64_t, std::int32_t>{24000, 0}));
            EXPECT_EQ(take.notes[1], (std::pair<std::int64_t, std::int32_t>{24000, 47}));
            const std::size_t n = std::min(take.output.size(), reference.output.size());
            ASSERT_GT(n, 25000u);
            // From the realignment on (the roll's second host block), the same to the bit.
            const std::size_t from = static_cast<std::size_t>(2 * hostBlock + 2 * kEngineBlock);
            EXPECT_EQ(std::memcmp(take.output.data() + from, reference.output.data() + from, (n - from) * sizeof(float)), 0);
        }
    }
    // The identity engine: the song's frame s comes out at s + one engine block.
    for (std::size_t s = kEngineBlock; s < reference.output.size(); ++s)
        ASSERT_EQ(reference.output[s], static_cast<float>(s - kEngineBlock + 1)) << s;
}

// A transport that starts rolling mid-block realigns once; a steady roll never again; a jump
// (a loop back) realigns again; without a position the blocks run on where they stood.
TEST(Rebufferizer, ARollingTransportRealignsOnlyWhereTheSongJumps)
{
    HostRig rig(Engine(44));
    Rebufferizer& reblocker = rig.handler->GetRebufferizer();
    ASSERT_TRUE(rig.Run(30)); // stopped: no position
    EXPECT_EQ(reblocker.GetFillPosition(), 30);
    EXPECT_EQ(reblocker.GetRealignments(), 0u);

    const auto rollAt = [&](std::int64_t sample, std::int32_t frames) {
        KestovaProcessData data = rig.Block(frames);
        data.mPlaying = 1;
        data.mSampleRate = 44100.0f;
        data.mTempo = 120.0f;
        rig.handler->SetSongPosition({true, sample, static_cast<double>(sample) * 2.0 / 44100.0});
        return rig.handler->Process(&data);
    };
    ASSERT_TRUE(rollAt(88, 64)); // the roll starts: its first block runs on where it stood
    EXPECT_EQ(reblocker.GetRealignments(), 0u);
    EXPECT_EQ(reblocker.GetFillPosition(), (30 + 64) % 44);
    ASSERT_TRUE(rollAt(88 + 64, 100)); // steady: the song wants fill 152 % 44 = 20, 6 stood
    EXPECT_EQ(reblocker.GetRealignments(), 1u);
    EXPECT_EQ(reblocker.GetLastRealignment(), 20 - 6);
    EXPECT_EQ(reblocker.GetFillPosition(), (88 + 164) % 44);
    ASSERT_TRUE(rollAt(88 + 164, 7));
    EXPECT_EQ(reblocker.GetRealignments(), 1u);
    ASSERT_TRUE(rollAt(10, 50)); // looped back: runs on for a block, then realigns
    ASSERT_TRUE(rollAt(60, 50));
    EXPECT_EQ(reblocker.GetRealignments(), 2u);
    EXPECT_EQ(reblocker.GetFillPosition(), 110 % 44);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(rollAt(500, 10)); // a position that stands still: never realigned
    EXPECT_EQ(reblocker.GetRealignments(), 2u);
    ASSERT_TRUE(rig.Run(5)); // no position: runs on
    EXPECT_EQ(reblocker.GetRealignments(), 2u);
}

} // namespace AlignedToTheSong

} // namespace

// A switch the host gives and takes back at one offset (1.0, then 0.0) reaches the engine once,
// both values in order in one engine block, wherever the offset lies: at an engine block's
// start, between two starts, after the host block's last start (carried over), in a host block
// shorter than the engine block, or in a block of no frames.
TEST(Rebufferizer, APulseAtOneOffsetReachesOneEngineBlockWhole)
{
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> hostBlocks; // the pulse goes with the block at `pulseBlock`
        std::size_t pulseBlock;
        std::int32_t offset;
        bool hostGivesItAgain; // the next host block brings another value of the parameter
    };
    const Case cases[] = {
        {"at offset 0", {44, 44, 44}, 0, 0, false},
        {"between engine block starts", {100, 100, 100}, 0, 60, false},
        {"after the last start, carried", {100, 100, 100}, 0, 99, false},
        {"carried while the host gives the parameter again", {100, 100, 100}, 0, 95, true},
        {"in a short host block after another change", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 2, 0, false},
        {"in a block of no frames", {30, 0, 44, 44}, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostRig rig(Engine(44));
        for (std::size_t b = 0; b < c.hostBlocks.size(); ++b) {
            std::vector<ParameterPacket> changes;
            if (b == c.pulseBlock)
                changes = {{1, c.offset, 1.0f}, {1, c.offset, 0.0f}};
            if (b + 1 == c.pulseBlock || (c.hostGivesItAgain && b == c.pulseBlock + 1))
                changes.push_back({1, 0, 0.0f}); // another change of the same parameter
            changes.push_back({2, 0, static_cast<float>(b) / 100.0f}); // and one of another
            ASSERT_TRUE(rig.Run(c.hostBlocks[b], &changes));
        }
        std::size_t pulses = 0;
        for (const auto& block : rig.engine->blocks) {
            for (std::size_t i = 0; i < block.parameters.size(); ++i) {
                const ParameterPacket& p = block.parameters[i];
                if (p.mIndex != 1 || p.mValue != 1.0f)
                    continue;
                ++pulses;
                bool fallsBack = false;
                for (std::size_t j = i + 1; j < block.parameters.size(); ++j)
                    fallsBack = fallsBack || (block.parameters[j].mIndex == 1 && block.parameters[j].mValue == 0.0f);
                EXPECT_TRUE(fallsBack) << "the 0.0 follows in the same engine block";
            }
        }
        EXPECT_EQ(pulses, 1u);
    }
}
