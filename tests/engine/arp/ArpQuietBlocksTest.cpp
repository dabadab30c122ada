// The idle arpeggiator's quiet blocks against the same arpeggiator running every block: through
// every kind of call that can end the quiet (notes, writes, record set-ups, resets, a rate
// change, transport, scale weights and scale changes that make the module write its pitch lane),
// each block hands out the same events and lane writes and leaves every parameter record the
// same; after each change the quiet blocks come back.
#include "ArpRig.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/framework/ModuleParameter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using ZephTest::Arp;
using ZephTest::ArpRig;
using Kestova::dsp::ModuleParameter;

::testing::AssertionResult SameRecords(ArpRig& quiet, ArpRig& full)
{
    for (std::uint32_t i = 0; i < quiet.arp->GetParameterCount(); ++i) {
        // Reads the records through FindParameter() and not through a normalized read, since such
        // a read is itself one of the changes that end the quiet and would disturb what is being
        // compared.
        const ModuleParameter& a = *quiet.arp->FindParameter(i);
        const ModuleParameter& b = *full.arp->FindParameter(i);
        // Compares bit patterns, so +0 and -0 count as different and a NaN matches an identical
        // NaN; a plain float comparison would get both the other way round.
        if (a.mSyncState != b.mSyncState || std::bit_cast<std::uint32_t>(a.mPlain) != std::bit_cast<std::uint32_t>(b.mPlain) ||
            std::bit_cast<std::uint32_t>(a.mNormalized) != std::bit_cast<std::uint32_t>(b.mNormalized))
            return ::testing::AssertionFailure() << "record " << i << " holds " << a.mPlain << " against " << b.mPlain;
    }
    return ::testing::AssertionSuccess();
}

// Two identical rigs receive the same calls in step, one allowed to take the short path for idle
// blocks and one forced to run in full. Any difference in events, lane writes or records shows
// that a quiet block skipped work that mattered.
TEST(ArpQuietBlocks, EveryChangeRunsTheNextBlockAsAFullOne)
{
    struct Change
    {
        const char* name;
        std::function<void(ArpRig&)> apply;
    };
    // The order matters, because the rigs are not rebuilt between entries: "release" lifts the key
    // that "note" pressed, and "arpeggiator" undoes "pass-through". The transport entries change
    // the context alone, without a call on the module.
    const std::vector<Change> changes = {
        {"note", [](ArpRig& r) { r.NoteOn(62); }},
        {"release", [](ArpRig& r) { r.NoteOff(62); }},
        {"plain write", [](ArpRig& r) { r.Set(Arp::kGateLength1, 0.3f); }},
        {"normalized write", [](ArpRig& r) { r.arp->SetParameter(Arp::kVelocityAmount, 0.7f); }},
        {"scale weight", [](ArpRig& r) { r.Set(Arp::kUserScaleWeight1 + 2, 1.0f); }},
        {"pitch scale", [](ArpRig& r) { r.Set(Arp::kPitchScale, 3.0f); }},
        {"pitch lane range", [](ArpRig& r) { r.arp->SetParameterDiscreteRange(Arp::kPitch1, 5, 0.0f, 1.0f); }},
        {"octave lane mapping",
         [](ArpRig& r) {
             r.arp->InitParameter(Arp::kOctave1, Kestova::MappingTools::kMappingLinear, -2.0f, 2.0f, 1.0f, 0.5f,
                                  false);
         }},
        {"pass-through", [](ArpRig& r) { r.Set(Arp::kArpSeqMode, 0.0f); }},
        {"arpeggiator", [](ArpRig& r) { r.Set(Arp::kArpSeqMode, 1.0f); }},
        {"transport on", [](ArpRig& r) { r.context.mPlaying = true; }},
        {"transport off", [](ArpRig& r) { r.context.mPlaying = false; }},
        {"reset", [](ArpRig& r) { r.arp->Reset(false); }},
        {"full reset", [](ArpRig& r) { r.arp->Reset(true); }},
        {"rate", [](ArpRig& r) { r.arp->SetSampleRate(44100.0f); }},
        {"read", [](ArpRig& r) { (void)r.Normalized(Arp::kCurrentStep1); }},
    };
    ArpRig quiet;
    ArpRig full;
    full.arp->SetQuietBlocksAllowed(false);
    for (ArpRig* r : {&quiet, &full})
        r->ArpOn(0.0f);
    std::uint32_t block = 0;
    // Returns a result instead of asserting inside, so that ASSERT_TRUE at the call ends the whole
    // test at the first difference. `block` lives outside and keeps counting across calls for the
    // messages.
    auto run = [&](std::uint32_t blocks) -> ::testing::AssertionResult {
        for (; blocks > 0; --blocks, ++block) {
            quiet.Run(1);
            full.Run(1);
            // The sizes are compared first because the loop below indexes both logs by the same
            // position.
            if (quiet.log.size() != full.log.size())
                return ::testing::AssertionFailure() << "block " << block << ": other events";
            for (std::size_t e = 0; e < quiet.log.size(); ++e)
                if (quiet.log[e].status != full.log[e].status || quiet.log[e].note != full.log[e].note ||
                    quiet.log[e].velocity != full.log[e].velocity)
                    return ::testing::AssertionFailure() << "block " << block << ": event " << e << " differs";
            // Taken from both rigs after every block, so that the two are always drained alike.
            if (quiet.arp->TakeLaneWrites() != full.arp->TakeLaneWrites())
                return ::testing::AssertionFailure() << "block " << block << ": other lane writes";
            if (auto same = SameRecords(quiet, full); !same)
                return same << " after block " << block;
        }
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(run(20));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // The counter is read before the change is applied. If it has not moved one block later,
        // that block ran in full.
        const std::uint64_t before = quiet.arp->QuietBlocks();
        change.apply(quiet);
        change.apply(full);
        ASSERT_TRUE(run(1));
        EXPECT_EQ(quiet.arp->QuietBlocks(), before) << "the block after the change runs in full";
        ASSERT_TRUE(run(200)); // a held note's arpeggio, then idle again
        // After "note" the key is still down and the arpeggio keeps running through all 200
        // blocks, so quiet is not expected back until the next entry releases it. In the other
        // cases more than 100 of the 201 blocks must be quiet.
        if (std::string(change.name) != "note") {
            EXPECT_GT(quiet.arp->QuietBlocks(), before + 100u) << "quiet again";
        }
    }
    // Confirms that the reference rig never took the short path; otherwise the test would have
    // compared quiet blocks with quiet blocks.
    EXPECT_EQ(full.arp->QuietBlocks(), 0u);
}

} // namespace
