// Filters processed side by side through Filter::ProcessGroup against the same set-ups
// rendered alone through Process: every lane of every group size must match bit for bit,
// with its own parameters and inputs, also when the group mixes topologies, levels and rates
// and when one member switches topology while playing.
#include "FilterRenders.h"
#include "../support/VectorUnitsScope.h"

#include "engine/dsp/VectorUnits.h"

#include <gtest/gtest.h>

#include <cstdio>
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

struct KernelSet
{
    const char* name;
    bool avx;
    bool avx512;
};
constexpr KernelSet kKernelSets[] = {{"SSE2", false, false}, {"AVX", true, false}, {"AVX-512", true, true}};

// Groups of 1 to 32 of every set-up with different cutoff, resonance, key and input level per
// lane; the set-up itself sits in a different lane each time. Every kernel set: SSE2 runs 4
// lanes per vector and splits groups above 8 into passes, AVX 8 lanes (passes of up to 16),
// AVX-512 16 lanes (one pass of up to 32).
TEST(FilterGroup, EveryLaneMatchesTheFilterAloneBitForBit)
{
    for (const KernelSet& kernels : kKernelSets) {
        const VectorUnitsScope scope(kernels.avx, kernels.avx512);
        if ((kernels.avx && !Kestova::dsp::UseAvx()) || (kernels.avx512 && !Kestova::dsp::UseAvx512())) {
            std::printf("not on this processor: %s kernels not tested\n", kernels.name);
            continue;
        }
        for (const RenderCase& c : RenderCases())
            for (int size = 1; size <= Filter::kMaxLanes; ++size) {
                std::vector<Member> members;
                for (int l = 0; l < size; ++l)
                    members.push_back({&c, (l + size - 1) % size});
                ExpectGroupMatchesAlone(members, std::string(kernels.name) + ", " + c.name + ", group of " +
                                                     std::to_string(size));
            }
    }
}

TEST(FilterGroup, WideUnitsCanBeTurnedOff)
{
    {
        const VectorUnitsScope scope(false, true);
        EXPECT_FALSE(Kestova::dsp::UseAvx());
        EXPECT_FALSE(Kestova::dsp::UseAvx512()) << "the AVX-512 forms stay off whenever AVX is off";
    }
    {
        const VectorUnitsScope scope(true, false);
        EXPECT_FALSE(Kestova::dsp::UseAvx512());
    }
    EXPECT_EQ(Kestova::dsp::UseAvx(), __builtin_cpu_supports("avx") != 0);
    EXPECT_EQ(Kestova::dsp::UseAvx512(), __builtin_cpu_supports("avx512f") != 0);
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
    for (const KernelSet& kernels : kKernelSets) {
        const VectorUnitsScope scope(kernels.avx, kernels.avx512);
        const RenderCase& c = RenderCases()[1];
        std::vector<Member> members;
        for (int l = 0; l < 32; ++l)
            members.push_back({&c, l % 4});
        ExpectGroupMatchesAlone(members, std::string(kernels.name) + ", 32 filters");
    }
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

namespace {

// A filter fed saw, square and noise sources with a per-sample exponential modulation and no
// block-rate modulation, so that its output cannot depend on how the frames are cut into blocks.
class PartitionRig
{
public:
    explicit PartitionRig(float freq) : mFilter("F")
    {
        mFilter.SetParameter(Filter::kFreq, freq);
        mFilter.SetParameter(Filter::kRes, 0.7f);
        mFilter.SetSampleRate(48000.0f);
        mFilter.Reset(true);
        mInputs.assign(Filter::kInputCount, std::vector<float>(kTotal, 0.0f));
        for (std::uint32_t i = 0; i < kTotal; ++i) {
            mInputs[0][i] = static_cast<float>(i % 97) / 97.0f * 6.0f - 3.0f;
            mInputs[1][i] = (i / 41) % 2 != 0 ? 2.0f : -2.0f;
            mInputs[4][i] = 0.5f * std::sin(0.003f * static_cast<float>(i));
            mInputs[5][i] = static_cast<float>((i * 2654435761u) >> 20) / 2048.0f - 1.0f;
        }
        mOutput.assign(kTotal, 0.0f);
    }

    static constexpr std::uint32_t kTotal = 52 * 40;

    // Points the context at frames [first, first + frames).
    const Kestova::dsp::ProcessContext& Slice(std::uint32_t first, std::uint32_t frames)
    {
        for (std::uint32_t c = 0; c < Filter::kInputCount; ++c)
            mInputPointers[c] = mInputs[c].data() + first;
        mOutputPointer = mOutput.data() + first;
        mContext.mInputs = mInputPointers;
        mContext.mOutputs = &mOutputPointer;
        mContext.mInputsNb = Filter::kInputCount;
        mContext.mOutputsNb = 1;
        mContext.mFrames = frames;
        return mContext;
    }

    Filter& GetFilter() { return mFilter; }
    const std::vector<float>& Output() const { return mOutput; }

private:
    Filter mFilter;
    std::vector<std::vector<float>> mInputs;
    std::vector<float> mOutput;
    float* mInputPointers[Filter::kInputCount] = {};
    float* mOutputPointer = nullptr;
    Kestova::dsp::ProcessContext mContext;
};

// Block lengths that are not a multiple of four leave the control values' last group of four
// partly unused: blocks of 13 and of 7 frames must give what blocks of 52 give, alone and in a
// group of three.
TEST(FilterGroup, BlockLengthsThatAreNotMultiplesOfFour)
{
    const float freqs[] = {0.35f, 0.5f, 0.65f};
    std::vector<std::vector<float>> reference;
    for (const float freq : freqs) {
        PartitionRig rig(freq);
        for (std::uint32_t first = 0; first < PartitionRig::kTotal; first += 52)
            rig.GetFilter().Process(rig.Slice(first, 52));
        reference.push_back(rig.Output());
    }
    for (const std::uint32_t blockLength : {13u, 7u}) {
        for (bool grouped : {false, true}) {
            std::vector<std::unique_ptr<PartitionRig>> rigs;
            for (const float freq : freqs)
                rigs.push_back(std::make_unique<PartitionRig>(freq));
            for (std::uint32_t first = 0; first < PartitionRig::kTotal; first += blockLength) {
                const std::uint32_t frames = std::min(blockLength, PartitionRig::kTotal - first);
                if (grouped) {
                    Filter* filters[3];
                    const Kestova::dsp::ProcessContext* contexts[3];
                    for (int f = 0; f < 3; ++f) {
                        filters[f] = &rigs[f]->GetFilter();
                        contexts[f] = &rigs[f]->Slice(first, frames);
                    }
                    Filter::ProcessGroup(filters, 3, contexts);
                } else {
                    for (auto& rig : rigs)
                        rig->GetFilter().Process(rig->Slice(first, frames));
                }
            }
            for (int f = 0; f < 3; ++f) {
                const RenderDifference d = CompareBits(rigs[f]->Output(), reference[f]);
                EXPECT_EQ(d.count, 0u) << "blocks of " << blockLength << (grouped ? ", grouped" : ", alone")
                                       << ", filter " << f << ": first at frame " << d.first << ", largest difference "
                                       << d.largest;
            }
            EXPECT_GT(Sound::Rms(rigs[0]->Output()), 0.01f) << "the rig must sound";
        }
    }
}

} // namespace
