// Filters processed side by side through Filter::ProcessGroup against the same set-ups
// rendered alone through Process: every lane of every group size must match bit for bit,
// with its own parameters and inputs, also when the group mixes topologies, levels and rates
// and when one member switches topology while playing.
#include "FilterRenders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ZephTest;

struct Member
{
    const RenderCase* setUp;
    int variant;
};

std::string Describe(const Member& m)
{
    return std::string(m.setUp->name) + " (variant " + std::to_string(m.variant) + ")";
}

// Renders the members together (one ProcessGroup call per block, block counts permitting) and
// checks each against its render alone.
void ExpectGroupMatchesAlone(const std::vector<Member>& members, const std::string& label)
{
    std::vector<std::unique_ptr<RenderLane>> together;
    for (const Member& m : members)
        together.push_back(std::make_unique<RenderLane>(*m.setUp, Variant{m.variant}));
    std::uint32_t blocks = 0;
    for (const auto& lane : together)
        blocks = std::max(blocks, lane->Blocks());
    for (std::uint32_t block = 0; block < blocks; ++block) {
        std::vector<Filter*> filters;
        std::vector<const Kestova::dsp::ProcessContext*> contexts;
        std::vector<RenderLane*> running;
        for (const auto& lane : together)
            if (block < lane->Blocks()) {
                lane->Prepare(block);
                filters.push_back(&lane->GetFilter());
                contexts.push_back(&lane->Context());
                running.push_back(lane.get());
            }
        Filter::ProcessGroup(filters.data(), static_cast<int>(filters.size()), contexts.data());
        for (RenderLane* lane : running)
            lane->Collect();
    }
    for (std::size_t l = 0; l < members.size(); ++l) {
        const std::vector<float> alone = RenderLane(*members[l].setUp, Variant{members[l].variant}).RenderAlone();
        const RenderDifference d = CompareBits(together[l]->Result(), alone);
        EXPECT_EQ(d.count, 0u) << label << ", lane " << l << ": " << Describe(members[l]) << ": first at frame "
                               << d.first << ", largest difference " << d.largest;
    }
}

// Groups of 1 to 8 of every set-up with different cutoff, resonance, key and input level per
// lane; the set-up itself sits in a different lane each time.
TEST(FilterGroup, EveryLaneMatchesTheFilterAloneBitForBit)
{
    for (const RenderCase& c : RenderCases())
        for (int size = 1; size <= Filter::kMaxLanes; ++size) {
            std::vector<Member> members;
            for (int l = 0; l < size; ++l)
                members.push_back({&c, (l + size - 1) % size});
            ExpectGroupMatchesAlone(members, std::string(c.name) + ", group of " + std::to_string(size));
        }
}

// One call with all set-ups at once (different topologies, levels, factors and block sizes)
// and each set-up twice: the call sorts them into kernel passes and lone filters.
TEST(FilterGroup, MixedCallMatchesEachFilterAlone)
{
    std::vector<Member> members;
    for (const RenderCase& c : RenderCases()) {
        members.push_back({&c, 0});
        members.push_back({&c, 3});
    }
    ExpectGroupMatchesAlone(members, "mixed");
}

// The voice-cloner layout: 16 voices with a unison partner each, all of one set-up.
TEST(FilterGroup, ThirtyTwoFiltersOfOneKind)
{
    const RenderCase& c = RenderCases()[1];
    std::vector<Member> members;
    for (int l = 0; l < 32; ++l)
        members.push_back({&c, l % 4});
    ExpectGroupMatchesAlone(members, "32 filters");
}

// Process's channel checks hold in a group: a member without an output channel or with too many
// inputs writes nothing and does not disturb the others.
TEST(FilterGroup, MembersWithoutOutputOrWithTooManyInputs)
{
    const RenderCase& c = RenderCases()[0];
    RenderLane a(c), b(c), reference(c);
    Filter noOutput("F");
    noOutput.SetSampleRate(c.rate);
    const float resetVa = noOutput.GetTwoPoleState().va;
    Filter tooMany("F");
    tooMany.SetSampleRate(c.rate);
    Kestova::dsp::ProcessContext empty = a.Context();
    empty.mOutputsNb = 0;
    Kestova::dsp::ProcessContext wide = a.Context();
    wide.mInputsNb = Filter::kInputCount + 1;
    for (std::uint32_t block = 0; block < a.Blocks(); ++block) {
        a.Prepare(block);
        b.Prepare(block);
        reference.Prepare(block);
        Filter* filters[] = {&noOutput, &a.GetFilter(), &tooMany, &b.GetFilter()};
        const Kestova::dsp::ProcessContext* contexts[] = {&empty, &a.Context(), &wide, &b.Context()};
        Filter::ProcessGroup(filters, 4, contexts);
        reference.GetFilter().Process(reference.Context());
        a.Collect();
        b.Collect();
        reference.Collect();
    }
    EXPECT_EQ(CompareBits(a.Result(), reference.Result()).count, 0u);
    EXPECT_EQ(CompareBits(b.Result(), reference.Result()).count, 0u);
    EXPECT_EQ(noOutput.GetTwoPoleState().va, resetVa) << "a filter without output stays at its reset state";
}

} // namespace
