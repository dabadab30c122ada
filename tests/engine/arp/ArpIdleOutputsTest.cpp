// The idle arpeggiator's feedback outputs (lane steps, realign and random feedback, gate clock
// and start): after every idle block each holds a written +0 (plain value newer, bits of +0),
// exactly what writing 0 every block leaves, whatever happened to it in between: a running
// arpeggio, a write of another value or of -0, a normalized write, a normalized read.
#include "ArpRig.h"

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

std::vector<std::uint32_t> IdleOutputs()
{
    std::vector<std::uint32_t> indices;
    for (std::uint32_t lane = 0; lane < Arp::kLaneCount; ++lane)
        indices.push_back(Arp::kCurrentStep1 + lane);
    for (std::uint32_t index : {Arp::kRealignFeedback, Arp::kRandomFeedback, Arp::kGateClockOut, Arp::kGateStartOut})
        indices.push_back(index);
    return indices;
}

::testing::AssertionResult HoldWrittenZeros(ArpRig& rig)
{
    for (const std::uint32_t index : IdleOutputs()) {
        const ModuleParameter& p = *rig.arp->FindParameter(index);
        if (p.mSyncState != ModuleParameter::kPlainNewer || std::bit_cast<std::uint32_t>(p.mPlain) != 0u)
            return ::testing::AssertionFailure() << "output " << index << " holds " << p.mPlain << " in state "
                                                 << p.mSyncState;
    }
    return ::testing::AssertionSuccess();
}

TEST(ArpIdleOutputs, EveryIdleBlockLeavesAWrittenPositiveZero)
{
    struct Case
    {
        const char* name;
        std::function<void(ArpRig&, std::uint32_t)> touch;
    };
    const std::vector<Case> cases = {
        {"untouched", [](ArpRig&, std::uint32_t) {}},
        {"another value", [](ArpRig& r, std::uint32_t i) { r.arp->SetPlainParameter(i, 1.0f); }},
        {"negative zero", [](ArpRig& r, std::uint32_t i) { r.arp->SetPlainParameter(i, -0.0f); }},
        {"normalized write", [](ArpRig& r, std::uint32_t i) { r.arp->SetParameter(i, 0.0f); }},
        {"normalized read", [](ArpRig& r, std::uint32_t i) { r.Normalized(i); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArpRig rig;
        rig.ArpOn(0.0f);
        rig.Run(5);
        ASSERT_TRUE(HoldWrittenZeros(rig));
        // An arpeggio moves the outputs; released, the arpeggiator goes idle again.
        rig.NoteOn(60);
        rig.NoteOn(64);
        rig.Run(300);
        rig.NoteOff(60);
        rig.NoteOff(64);
        rig.Run(200);
        ASSERT_TRUE(HoldWrittenZeros(rig));
        const std::uint64_t quiet = rig.arp->QuietBlocks();
        for (std::uint32_t block = 0; block < 50; ++block) {
            for (const std::uint32_t index : IdleOutputs())
                if ((block + index) % 3 == 0)
                    c.touch(rig, index);
            rig.Run(1);
            ASSERT_TRUE(HoldWrittenZeros(rig)) << "after idle block " << block;
        }
        // Untouched idle blocks return at once; a read makes the next block write again in full.
        if (std::string(c.name) == "untouched") {
            EXPECT_EQ(rig.arp->QuietBlocks(), quiet + 50);
        }
        if (std::string(c.name) == "normalized read") { // a read before every block here
            EXPECT_EQ(rig.arp->QuietBlocks(), quiet);
        }
    }
}

} // namespace
