// The effect slots' delay memory: a slot holds rings only for the effect it runs, the processing
// thread never allocates for a newly selected effect, which sounds from the first block after
// the host's PrepareMemory, and an effect prepared before its first block sounds exactly as one
// selected at the rate set-up.
#include "FxRig.h"

#include "engine/factory/ZephSynthesizer.h"
#include "engine/fx/FXContainer.h"
#include "engine/fx/FXVariant.h"

#include "../support/CountingAllocator.h"

#include "basictools/memory/ResidentMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kestova::Processor::FXContainer;
using Kestova::Processor::FXVariant;
using ZephTest::Fx::Channels;

// Heap allocations and resident blocks (the rings' own allocator) taken on this thread.
class SlotAllocationCounter
{
public:
    std::size_t Count() const
    {
        return mHeap.Count() + static_cast<std::size_t>(Kestova::ResidentBlocksTakenOnThisThread() - mResidentBefore);
    }

private:
    ZephTest::ScopedAllocationCounter mHeap;
    std::uint64_t mResidentBefore = Kestova::ResidentBlocksTakenOnThisThread();
};

constexpr float kMemoryRate = 48000.0f;
constexpr std::uint32_t kReverb = 1, kDelay = 2, kChorus = 3, kFlanger = 4, kFilter = 9;
// The effects that have delay lines.
constexpr std::uint32_t kLineTypes[] = {kReverb, kDelay, kChorus, kFlanger, kFilter};

std::uint32_t MemorySlotIndex(std::uint32_t slot, std::uint32_t index)
{
    return slot * FXContainer::kSlotParameterCount + index;
}

// Every slot's ring bytes by effect type.
std::vector<std::size_t> RingBytes(FXContainer& rack)
{
    std::vector<std::size_t> bytes;
    for (std::uint32_t s = 0; s < FXContainer::kSlotCount; ++s)
        for (std::uint32_t type = 0; type < FXVariant::kTypeCount; ++type)
            bytes.push_back(rack.GetSlot(s).GetRingBytes(type));
    return bytes;
}

// An audible setting of each effect with lines: fully wet, short times.
void Voice(FXContainer& rack, std::uint32_t slot, std::uint32_t type)
{
    rack.SetParameter(FXContainer::kEnableIndex, 1.0f);
    rack.SetPlainParameter(MemorySlotIndex(slot, FXVariant::kModuleTypeIndex), static_cast<float>(type));
    rack.SetPlainParameter(MemorySlotIndex(slot, FXVariant::kDryWetIndex), 1.0f);
    if (type == kDelay)
        rack.SetPlainParameter(MemorySlotIndex(slot, FXVariant::kDelayFirst + Kestova::dsp::Delay::kDelayTimeMs), 5.0f);
}

bool SameBits(const Channels& a, const Channels& b)
{
    for (std::size_t c = 0; c < 2; ++c)
        if (std::memcmp(a.out[c].data(), b.out[c].data(), a.out[c].size() * sizeof(float)) != 0)
            return false;
    return true;
}

bool PassesInputThrough(const Channels& channels)
{
    for (std::uint32_t c = 0; c < 2; ++c)
        if (std::memcmp(channels.out[c].data(), channels.inputs[c], channels.frames * sizeof(float)) != 0)
            return false;
    return true;
}

TEST(FxSlotMemory, TheDefaultPatchHoldsNoDelayRings)
{
    auto synth = std::make_unique<Kestova::Processor::ZephSynthesizer>();
    synth->SetSampleRate(kMemoryRate);
    FXContainer& rack = synth->Effects();
    for (std::uint32_t s = 0; s < FXContainer::kSlotCount; ++s) {
        EXPECT_EQ(rack.GetSlot(s).SelectedMember(), 0u) << "slot " << s << " is off by default";
        for (std::uint32_t type = 0; type < FXVariant::kTypeCount; ++type)
            EXPECT_EQ(rack.GetSlot(s).GetRingBytes(type), 0u) << "slot " << s << ", type " << type;
    }
}

TEST(FxSlotMemory, ASetUpTakesTheRingsOfTheSelectedEffectsOnly)
{
    struct Case { std::uint32_t slot; std::uint32_t type; };
    for (const Case c : {Case{0, kReverb}, Case{1, kDelay}, Case{2, kChorus}, Case{0, kFlanger}, Case{1, kFilter}}) {
        auto rack = std::make_unique<FXContainer>();
        rack->SetPlainParameter(MemorySlotIndex(c.slot, FXVariant::kModuleTypeIndex), static_cast<float>(c.type));
        rack->SetSampleRate(kMemoryRate);
        const std::vector<std::size_t> bytes = RingBytes(*rack);
        for (std::uint32_t s = 0; s < FXContainer::kSlotCount; ++s)
            for (std::uint32_t type = 0; type < FXVariant::kTypeCount; ++type) {
                const std::size_t held = bytes[s * FXVariant::kTypeCount + type];
                if (s == c.slot && type == c.type)
                    EXPECT_GT(held, 0u) << "the selected effect " << type << " in slot " << s;
                else
                    EXPECT_EQ(held, 0u) << "slot " << s << ", type " << type << " (selected: " << c.type << ")";
            }
        EXPECT_TRUE(rack->GetSlot(c.slot).IsSelectedReady());

        // A second set-up at another rate, with another effect selected, keeps nothing of the first.
        rack->SetPlainParameter(MemorySlotIndex(c.slot, FXVariant::kModuleTypeIndex), 0.0f);
        rack->SetSampleRate(96000.0f);
        for (const std::size_t held : RingBytes(*rack))
            EXPECT_EQ(held, 0u);
    }
}

// Host automation: the type changes in the block's parameter writes on the processing thread.
TEST(FxSlotMemory, AnEffectSwitchedMidPlayAllocatesNothingThereAndSoundsAfterTheNextPreparation)
{
    for (const std::uint32_t type : kLineTypes) {
        auto rack = std::make_unique<FXContainer>();
        rack->SetSampleRate(kMemoryRate);
        Channels channels(FXContainer::kInputCount, 2, Kestova::dsp::GetBlockSizeForSampleRate(kMemoryRate));
        for (int block = 0; block < 10; ++block) {
            channels.NextBlock();
            rack->Process(channels.context);
        }

        std::size_t allocations = 0;
        {
            SlotAllocationCounter counter;
            Voice(*rack, 0, type);
            for (int block = 0; block < 4; ++block) {
                channels.NextBlock();
                rack->Process(channels.context);
                EXPECT_TRUE(PassesInputThrough(channels)) << "type " << type << ": no rings yet, block " << block;
            }
            allocations += counter.Count();
        }
        EXPECT_EQ(rack->GetSlot(0).GetRingBytes(type), 0u);
        EXPECT_NE(rack->GetSlot(0).GetPendingRequests(), 0u) << "type " << type << " asked for its rings";

        // The host's other thread, between two blocks.
        std::thread([&rack] { rack->PrepareMemory(); }).join();
        {
            SlotAllocationCounter counter;
            channels.NextBlock();
            rack->Process(channels.context);
            allocations += counter.Count();
        }
        EXPECT_TRUE(rack->GetSlot(0).IsSelectedReady()) << "type " << type;
        EXPECT_GT(rack->GetSlot(0).GetRingBytes(type), 0u) << "type " << type;
        EXPECT_FALSE(PassesInputThrough(channels)) << "type " << type << " sounds in the first block after it";

        // Leaving it gives its rings back at once; the next preparation releases them.
        {
            SlotAllocationCounter counter;
            rack->SetPlainParameter(MemorySlotIndex(0, FXVariant::kModuleTypeIndex), 6.0f); // the overdrive: no lines
            channels.NextBlock();
            rack->Process(channels.context);
            allocations += counter.Count();
        }
        EXPECT_EQ(rack->GetSlot(0).GetRingBytes(type), 0u) << "type " << type;
        EXPECT_TRUE(rack->GetSlot(0).IsSelectedReady());
        rack->PrepareMemory();
        EXPECT_EQ(allocations, 0u) << "allocations on the processing thread, type " << type;
    }
}

// Automation that moves through the types faster than the host prepares: nothing allocated, the
// queues never overflow into a release on the processing thread, and the last effect sounds
// after one preparation.
TEST(FxSlotMemory, TypesMovingEveryBlockWithoutPreparationStaySafe)
{
    auto rack = std::make_unique<FXContainer>();
    rack->SetSampleRate(kMemoryRate);
    Channels channels(FXContainer::kInputCount, 2, Kestova::dsp::GetBlockSizeForSampleRate(kMemoryRate));
    std::size_t allocations = 0;
    for (int round = 0; round < 6; ++round) {
        {
            SlotAllocationCounter counter;
            for (int block = 0; block < 40; ++block) {
                for (std::uint32_t s = 0; s < FXContainer::kSlotCount; ++s)
                    Voice(*rack, s, kLineTypes[(block + s + round) % 5]);
                channels.NextBlock();
                rack->Process(channels.context);
            }
            allocations += counter.Count();
        }
        if (round % 2 == 1)
            rack->PrepareMemory(); // only now and then
    }
    for (std::uint32_t s = 0; s < FXContainer::kSlotCount; ++s)
        Voice(*rack, s, kDelay);
    {
        SlotAllocationCounter counter;
        channels.NextBlock();
        rack->Process(channels.context);
        allocations += counter.Count();
    }
    {
        SlotAllocationCounter counter;
        rack->PrepareMemory();
        rack->PrepareMemory(); // the first may have found the arrival queue still full
        EXPECT_GT(counter.Count(), 0u) << "the counter sees the rings made on this thread";
    }
    for (int block = 0; block < 3; ++block) {
        SlotAllocationCounter counter;
        channels.NextBlock();
        rack->Process(channels.context);
        allocations += counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    for (std::uint32_t s = 0; s < FXContainer::kSlotCount; ++s) {
        EXPECT_TRUE(rack->GetSlot(s).IsSelectedReady()) << "slot " << s;
        for (std::uint32_t type = 0; type < FXVariant::kTypeCount; ++type) {
            if (type != kDelay) {
                EXPECT_EQ(rack->GetSlot(s).GetRingBytes(type), 0u) << "slot " << s << ", type " << type;
            }
        }
    }
}

// A patch (a preset load, a restored state) selects the effect and the host prepares before the
// next block: the rack then plays exactly as one set up with that effect, also after it played
// another effect.
TEST(FxSlotMemory, AnEffectPreparedBeforeItsFirstBlockSoundsAsOneSelectedAtTheSetUp)
{
    for (const std::uint32_t type : kLineTypes) {
        auto fresh = std::make_unique<FXContainer>();
        Voice(*fresh, 1, type);
        fresh->SetSampleRate(kMemoryRate);

        auto later = std::make_unique<FXContainer>();
        later->SetSampleRate(kMemoryRate);
        Voice(*later, 1, type);
        later->PrepareMemory();

        auto switched = std::make_unique<FXContainer>();
        Voice(*switched, 1, type == kDelay ? kReverb : kDelay);
        switched->SetSampleRate(kMemoryRate);
        {
            Channels played(FXContainer::kInputCount, 2, Kestova::dsp::GetBlockSizeForSampleRate(kMemoryRate));
            for (int block = 0; block < 50; ++block) {
                played.NextBlock();
                switched->Process(played.context);
            }
        }
        // The end of a patch load: the new values, then the full reset.
        Voice(*switched, 1, type);
        switched->Reset(true);
        switched->PrepareMemory();

        const std::uint32_t frames = Kestova::dsp::GetBlockSizeForSampleRate(kMemoryRate);
        Channels a(FXContainer::kInputCount, 2, frames), b(FXContainer::kInputCount, 2, frames),
            c(FXContainer::kInputCount, 2, frames);
        for (int block = 0; block < 400; ++block) {
            a.NextBlock();
            b.NextBlock();
            c.NextBlock();
            fresh->Process(a.context);
            later->Process(b.context);
            switched->Process(c.context);
            ASSERT_TRUE(SameBits(a, b)) << "type " << type << ", prepared after the set-up, block " << block;
            ASSERT_TRUE(SameBits(a, c)) << "type " << type << ", after another effect, block " << block;
        }
        EXPECT_FALSE(PassesInputThrough(a)) << "type " << type << " is heard";
    }
}

} // namespace
