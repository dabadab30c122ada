// What the synthesizer reports of its arpeggiator's lanes, as the host reads it: a pitch the
// scale moves, the deviations a randomise draws and the values an apply folds in come back as
// output parameters holding the engine's own values; a pitch the scale keeps is not reported.
#include "SynthRig.h"

#include "engine/synth/ParameterLayout.h"
#include "engine/voice/arp/ArpSeqCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

using namespace ZephTest;
using Kestova::Processor::ParameterPacket;
using Kestova::Processor::ZephProcessor;
using Arp = Kestova::dsp::ArpSeqCore;
using Kestova::Processor::ParameterLayout::kArpFirst;
namespace SynthParam = Kestova::Processor::SynthParam;

std::uint32_t ArpIndex(std::uint32_t local)
{
    return kArpFirst + local;
}

// The last value reported per engine index since the previous call.
std::map<std::uint32_t, float> Reported(ZephProcessor& synth)
{
    const ParameterPacket* packets = nullptr;
    std::int32_t count = 0;
    synth.GetOutputParameters(packets, count);
    std::map<std::uint32_t, float> last;
    for (std::int32_t i = 0; i < count; ++i)
        last[packets[i].mIndex] = packets[i].mValue;
    return last;
}

// A synthesizer whose first preset load has ended, so that it reports to the host.
struct ReportingRig : SynthRig
{
    ReportingRig()
    {
        Set(SynthParam::kPresetLoading, 1.0f);
        Block();
        Set(SynthParam::kPresetLoading, 0.0f);
        Block();
        Reported(*synth);
    }
    void Plain(std::uint32_t local, float plain) { synth->SetPlainParameter(ArpIndex(local), plain); }
    float PlainOf(std::uint32_t local) { return synth->FindParameter(ArpIndex(local))->GetPlain(); }
};

TEST(ArpReports, APitchTheScaleMovesIsReportedWithTheEnginesValue)
{
    ReportingRig rig;
    rig.Plain(Arp::kPitch1, 1.0f);
    rig.Block();
    EXPECT_EQ(Reported(*rig.synth).count(ArpIndex(Arp::kPitch1)), 0u) << "chromatic: 1 stays";

    rig.Plain(Arp::kPitchScale, 1.0f); // major: 1 goes down to 0
    rig.Block();
    std::map<std::uint32_t, float> reported = Reported(*rig.synth);
    ASSERT_EQ(reported.count(ArpIndex(Arp::kPitch1)), 1u);
    EXPECT_EQ(reported[ArpIndex(Arp::kPitch1)], rig.synth->GetParameter(ArpIndex(Arp::kPitch1)));
    EXPECT_EQ(rig.PlainOf(Arp::kPitch1), 0.0f);

    rig.Plain(Arp::kPitch1, 6.0f); // a tie between 5 and 7 goes down
    rig.Block();
    reported = Reported(*rig.synth);
    ASSERT_EQ(reported.count(ArpIndex(Arp::kPitch1)), 1u);
    EXPECT_EQ(reported[ArpIndex(Arp::kPitch1)], rig.synth->GetParameter(ArpIndex(Arp::kPitch1)));
    EXPECT_EQ(rig.PlainOf(Arp::kPitch1), 5.0f);

    rig.Plain(Arp::kPitch1, 7.0f);
    rig.Block();
    EXPECT_EQ(Reported(*rig.synth).count(ArpIndex(Arp::kPitch1)), 0u) << "an in-scale pitch is the host's own";
}

TEST(ArpReports, RandomizeAndApplyReportEveryLaneTheyWrite)
{
    ReportingRig rig;
    rig.Plain(Arp::kPitchScale, 1.0f);
    for (std::uint32_t lane = 0; lane < Arp::kLaneCount; ++lane)
        rig.synth->SetParameter(ArpIndex(Arp::kRandom1Amount + lane), 1.0f);
    rig.Block();
    Reported(*rig.synth);

    rig.Plain(Arp::kRandomize, 1.0f);
    rig.Block();
    std::map<std::uint32_t, float> reported = Reported(*rig.synth);
    for (std::uint32_t lane = 0; lane < Arp::kLaneCount; ++lane) {
        const std::uint32_t index = ArpIndex(Arp::LaneDeviationIndex(lane));
        ASSERT_EQ(reported.count(index), 1u) << "lane " << lane;
        EXPECT_EQ(reported[index], rig.synth->GetParameter(index)) << "lane " << lane;
        EXPECT_NE(rig.synth->GetParameter(index), 0.0f) << "lane " << lane << ": drawn, not the initial -1";
    }

    rig.Plain(Arp::kApply, 1.0f);
    rig.Block();
    reported = Reported(*rig.synth);
    for (std::uint32_t lane = 0; lane < Arp::kLaneCount; ++lane) {
        for (const std::uint32_t local : {Arp::LaneValueIndex(lane), Arp::LaneDeviationIndex(lane)}) {
            const std::uint32_t index = ArpIndex(local);
            ASSERT_EQ(reported.count(index), 1u) << "parameter " << local;
            EXPECT_EQ(reported[index], rig.synth->GetParameter(index)) << "parameter " << local;
        }
        EXPECT_EQ(rig.PlainOf(Arp::LaneDeviationIndex(lane)), 0.0f) << "lane " << lane;
    }
}

} // namespace
