// Malformed MIDI, non-finite and random parameter values and inputs, and no allocation while
// processing.

#include "ArpRig.h"
#include "../support/CountingAllocatorHooks.inl"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ZephTest {
namespace {

// Every output event is a note-on or note-off with 7-bit data; note-ons are never velocity 0.
void ExpectWellFormed(const ArpRig& rig, const std::string& where)
{
    // An ASSERT in a helper returns from the helper alone, so the calling test carries on with its
    // own checks after a failure here.
    for (const ArpEvent& e : rig.log) {
        const int kind = e.status & 0xF0;
        ASSERT_TRUE(kind == 0x80 || kind == 0x90) << where << ": status " << int(e.status);
        ASSERT_LE(e.note, 127) << where;
        ASSERT_LE(e.velocity, 127) << where;
        if (kind == 0x80) {
            ASSERT_EQ(e.velocity, 0) << where;
        }
    }
    // Checks the peak over all blocks of the run against the output list's limit.
    ASSERT_LE(rig.maxOutput, 254u) << where;
}

// Statuses that are not notes, and events of another type, are ignored without being counted. A
// note number above 127 drops the event and counts it as malformed, while a velocity above 127 is
// counted too but the note still plays, limited to 127.
TEST(ArpRobustness, MalformedMidiIsIgnoredOrRepaired)
{
    struct Case
    {
        const char* name;
        std::uint32_t type;
        std::uint8_t status, data1, data2;
        // Status, note and velocity in decimal, so 144 is 0x90 and 145 is 0x91; an empty string
        // means that no event may come out.
        const char* expected; // pass-through output
        std::uint32_t malformed;
    };
    const Case cases[] = {
        {"data byte as status", 1, 0x3C, 60, 100, "", 0},
        {"control change", 1, 0xB0, 7, 100, "", 0},
        {"system exclusive", 1, 0xF0, 60, 100, "", 0},
        {"pitch bend", 1, 0xE0, 0, 64, "", 0},
        {"not a MIDI event", 7, 0x90, 60, 100, "", 0},
        {"note above 127", 1, 0x90, 200, 100, "", 1},
        {"note-off above 127", 1, 0x80, 200, 0, "", 1},
        {"velocity above 127 reads as 127", 1, 0x90, 60, 200, "144 60 127", 1},
        {"plain note-on", 1, 0x91, 60, 100, "145 60 100", 0},
    };
    for (const Case& c : cases) {
        ArpRig rig;
        rig.Set(Arp::kArpSeqMode, 0.0f);
        // Pushes a whole event record instead of using the rig's note helpers, because the rows
        // need to choose the event type and the raw bytes.
        rig.input.Push({c.type, 0, c.status, c.data1, c.data2, 0});
        rig.Run(1);
        std::string out;
        // Nothing separates one event from the next, so an unexpected second event makes the text
        // differ from the expected one.
        for (const ArpEvent& e : rig.log)
            out += std::to_string(e.status) + " " + std::to_string(e.note) + " " + std::to_string(e.velocity);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(rig.arp->GetMalformedEventCount(), c.malformed) << c.name;
        EXPECT_LE(rig.arp->Held().Count(), 1u) << c.name;
    }
}

TEST(ArpRobustness, ReleasingAKeyNeverPressedChangesNothing)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.NoteOn(60);
    rig.Run(1);
    rig.NoteOff(61);
    // The same note on another channel: a key is identified by channel and note together, so this
    // must not release the one held on channel 0.
    rig.NoteOff(60, 5);
    rig.Run(1);
    EXPECT_EQ(rig.arp->Held().Count(), 1u);
    EXPECT_EQ(rig.arp->Arrivals().Count(), 1u);
}

TEST(ArpRobustness, NonFiniteParameterValuesAreSafe)
{
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    for (const float value : wild) {
        ArpRig rig;
        rig.ArpOn(2);
        // Writes the value through both the normalized and the plain path, for every parameter in
        // turn. This also overwrites what ArpOn() set, so the test makes no claim about which
        // notes play, just that events are well formed and that lanes and outputs stay finite.
        for (std::uint32_t i = 0; i < rig.arp->GetParameterCount(); ++i) {
            rig.arp->SetParameter(i, value);
            rig.arp->SetPlainParameter(i, value);
        }
        // Tempo and song position come from the host side and not from parameters, so they need
        // the same treatment separately.
        rig.context.mTempo = value;
        rig.context.mSongPosition = value;
        for (int n = 50; n < 60; ++n)
            rig.NoteOn(static_cast<std::uint8_t>(n));
        rig.Run(500);
        ExpectWellFormed(rig, "value " + std::to_string(value));
        for (std::uint32_t lane = 0; lane < 6; ++lane)
            EXPECT_TRUE(std::isfinite(rig.arp->GetLaneValue(lane))) << value << " lane " << lane;
        for (const std::uint32_t index : {Arp::kGateClockOut, Arp::kGateStartOut, Arp::kRealignFeedback,
                                          Arp::kRandomFeedback, Arp::kPitch1})
            EXPECT_TRUE(std::isfinite(rig.Plain(index))) << value << " parameter " << index;
    }
}

// Random parameters, keys (including malformed bytes), transports and input signals; every
// note the module starts is stopped once all keys are up and Hold is off.
TEST(ArpRobustness, RandomExtremeInputStaysWellFormedAndLeavesNoNoteSounding)
{
    // A fixed seed makes a failing run repeatable, and the run number in the messages tells which
    // of the twelve it was.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Draws ints and casts them later, because the standard does not allow
    // uniform_int_distribution on 8-bit character types.
    std::uniform_int_distribution<int> byte(0, 255);
    const float signals[] = {0.0f, 1.0f, -1.0f, 1e9f, -1e9f, std::numeric_limits<float>::quiet_NaN()};
    for (int run = 0; run < 12; ++run) {
        ArpRig rig;
        rig.arp->SeedRandom(static_cast<std::uint32_t>(run + 1));
        std::vector<float> rate(rig.frames), transpose(rig.frames);
        float* inputs[2] = {rate.data(), transpose.data()};
        rig.context.mInputs = inputs;
        rig.context.mInputsNb = 2;
        for (int block = 0; block < 2000; ++block) {
            if (block % 50 == 0) {
                for (int k = 0; k < 6; ++k) {
                    const std::uint32_t index = static_cast<std::uint32_t>(random() % rig.arp->GetParameterCount());
                    const float r = unit(random);
                    // Pushes values to the ends of the range: a draw below 0.2 becomes 0 and one
                    // above 0.8 becomes 1, so about two in five writes hit an extreme; 0.5 stays
                    // 0.5.
                    rig.arp->SetParameter(index, r < 0.2f ? 0.0f : (r > 0.8f ? 1.0f : r));
                }
                // The random writes above may have hit these two parameters, so they are set again
                // to keep the arpeggiator on with a quick free-running rate.
                rig.Set(Kestova::dsp::IGenerator::kRateUnSynced, 50.0f);
                rig.Set(Arp::kArpSeqMode, 1.0f);
                std::fill(rate.begin(), rate.end(), signals[random() % 6]);
                std::fill(transpose.begin(), transpose.end(), signals[random() % 6]);
                rig.context.mPlaying = random() % 2 == 0;
                // Advances with the block number but is written once in 50 blocks, so the module
                // sees it stand still and then jump by 5.
                rig.context.mSongPosition = static_cast<float>(block) * 0.1f;
            }
            if (random() % 8 == 0) {
                const int count = 1 + static_cast<int>(random() % 20);
                // Status bytes are random as well, so most of these are not note events at all,
                // and some carry data bytes above 127.
                for (int e = 0; e < count; ++e)
                    rig.input.PushMidi(static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)),
                                       static_cast<std::uint8_t>(byte(random)));
            }
            rig.Run(1);
        }
        ExpectWellFormed(rig, "run " + std::to_string(run));
        // Release everything: Hold off, pass-through, all keys up on every channel.
        rig.Set(Arp::kHold, 0.0f);
        // Lets the module see Hold go off before the releases arrive, so they are not latched.
        rig.Run(1);
        for (int ch = 0; ch < 16; ++ch)
            for (int n = 0; n < 128; n += 1) {
                rig.NoteOff(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(ch));
                // 16 channels of 128 notes are 2048 releases, so the queue is emptied into a block
                // whenever it is full; without this, later releases could not be queued. The
                // Run(1) after the loops delivers the rest.
                if (rig.input.IsFull())
                    rig.Run(1);
            }
        rig.Run(1);
        rig.Set(Arp::kArpSeqMode, 0.0f);
        rig.Run(200);
        rig.arp->Reset(false);
        rig.Run(2);
        EXPECT_EQ(rig.arp->Playing().Count(), 0u) << "run " << run;
        EXPECT_EQ(rig.arp->Held().Count(), 0u) << "run " << run;
        // The signal buffers are declared after the rig and are destroyed before it, so the
        // context lets go of its pointers to them first.
        rig.context.mInputs = nullptr;
        rig.context.mInputsNb = 0;
    }
}

TEST(ArpRobustness, MissingListsAndOversizedBlocksAreSafe)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.NoteOn(60);
    // The key still arrives through the input, but there is no list to write events to; the next
    // stage takes the input away as well.
    rig.context.mOutputEvents = nullptr;
    rig.Run(100);
    rig.context.mMidiInput = nullptr;
    rig.Run(100);
    rig.context.mFrames = rig.frames * 8; // longer than the clock's work buffers: no step
    rig.Run(10);
    EXPECT_LE(rig.arp->Playing().Count(), 1u);
    rig.context.mFrames = 0;
    rig.Run(10);
    rig.context.mInputsNb = 5; // more inputs than the module takes: refused
    // Calls Process() directly because Run() ignores its return value, and the refusal is what is
    // being tested.
    EXPECT_FALSE(rig.arp->Process(rig.context));
}

TEST(ArpRobustness, ProcessingNeverAllocates)
{
    ArpRig rig;
    rig.ArpOn(5);
    rig.Set(Arp::kOctaveRepeat, 6.0f);
    rig.Set(Arp::kRandomizeRate, 5.0f);
    rig.Set(Arp::kRealign, 4.0f);
    for (std::uint32_t lane = 0; lane < 6; ++lane)
        rig.Set(Arp::kRandom1Amount + lane, 0.7f);
    rig.Set(Kestova::dsp::IGenerator::kMidiSync, 0.0f);
    rig.Set(Kestova::dsp::IGenerator::kRateUnSynced, 50.0f);
    // The rig's own log grows inside Run(), so its memory is set aside beforehand; otherwise its
    // growth would be counted against the module.
    rig.log.reserve(100000);
    rig.Run(1);
    // Declared outside the counting scope so that the result is checked after the counter is gone,
    // and anything the test framework allocates stays out of the count.
    std::size_t allocations = 0;
    {
        ScopedAllocationCounter counter;
        for (int n = 0; n < 128; ++n)
            rig.NoteOn(static_cast<std::uint8_t>(n), 90);
        // Passes through all seven orders, changing scale and retrigger mode along the way; the
        // retrigger values run 0, 1, 2, 0, 1, 2, 0.
        for (float mode = 0; mode <= 6; mode += 1) {
            rig.Set(Arp::kArpMode, mode);
            rig.Set(Arp::kRandomize, 1.0f);
            rig.Set(Arp::kApply, mode > 3 ? 1.0f : 0.0f);
            rig.Set(Arp::kPitchScale, mode * 2);
            rig.Set(Arp::kRetriggerMode, static_cast<float>(static_cast<int>(mode) % 3));
            rig.Run(200);
            // Returned to 0 so that the next pass raises both parameters from 0 again instead of
            // rewriting a value they already hold.
            rig.Set(Arp::kRandomize, 0.0f);
            rig.Set(Arp::kApply, 0.0f);
        }
        // Hold goes on before the keys are lifted, so the full chord stays latched through the
        // change to pass-through, and clearing Hold then releases it while allocations are still
        // counted.
        rig.Set(Arp::kHold, 1.0f);
        for (int n = 0; n < 128; ++n)
            rig.NoteOff(static_cast<std::uint8_t>(n));
        rig.Run(100);
        rig.Set(Arp::kArpSeqMode, 0.0f);
        rig.Run(10);
        rig.Set(Arp::kHold, 0.0f);
        rig.Run(10);
        rig.arp->Reset(false);
        rig.Run(10);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(rig.log.size(), 300u) << "the run played too little to prove anything";
}

} // namespace
} // namespace ZephTest
