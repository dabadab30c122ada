// The function section's parked voices against the same section whose copies are handed out
// every block (so none ever parks): through long holds, writes, retriggers, amount inputs, tempo
// and transport changes, every output and every function's state stay bit for bit the same, and
// voices do park.
#include "engine/framework/BlockSize.h"
#include "engine/synth/VoiceSections.h"
#include "tests/engine/synth/FunctionSectionRig.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using Kestova::Processor::FunctionSection;
using Kestova::Processor::Functions;
using Kestova::Processor::ZephFunction;
using Generator = ZephFunction::Generator;
constexpr std::uint32_t kVoices = Kestova::Processor::kSynthVoices;
constexpr float kParkingRate = 48000.0f;

using Lane = ZephTest::FunctionSectionRig;

// Outputs, and with `states` every function's state (which first writes back the positions the
// section pass keeps: comparing states every block would hide a missing write-back).
std::string Difference(Lane& a, Lane& b, bool states = true)
{
    for (std::size_t c = 0; c < a.outputs.size(); ++c)
        if (std::bit_cast<std::uint32_t>(a.outputs[c][0]) != std::bit_cast<std::uint32_t>(b.outputs[c][0]))
            return "output " + std::to_string(c);
    if (!states)
        return {};
    // The positions the whole-section pass keeps, written back without unparking anything.
    a.section->WriteBackReferences();
    b.section->WriteBackReferences();
    for (std::uint32_t v = 0; v < kVoices; ++v)
        for (std::uint32_t k = 0; k < 4; ++k) {
            // Reads through the base cloner: the parked lane must stay parked.
            auto& fa = static_cast<FunctionSection::ModuleCloner&>(*a.section).GetCopy(v).GetFunction(k);
            auto& fb = static_cast<FunctionSection::ModuleCloner&>(*b.section).GetCopy(v).GetFunction(k);
            Generator& ga = fa.GetGenerator();
            Generator& gb = fb.GetGenerator();
            if (std::bit_cast<std::uint64_t>(ga.GetReferencePosition()) !=
                    std::bit_cast<std::uint64_t>(gb.GetReferencePosition()) ||
                ga.GetCurrentOutput() != gb.GetCurrentOutput() || ga.IsOneShotDone() != gb.IsOneShotDone() ||
                fa.GetCurrentAmount() != fb.GetCurrentAmount())
                return "voice " + std::to_string(v) + " function " + std::to_string(k);
        }
    return {};
}

TEST(FunctionParking, ParkedVoicesMatchVoicesThatAlwaysRun)
{
    struct Event
    {
        std::uint32_t block;
        std::function<void(Lane&)> apply;
    };
    const std::vector<Event> events = {
        {500, [](Lane& l) { l.Amount(3, 0, 0.25f); }},
        {800, [](Lane& l) { l.context.mTempo = 140.0f; }},
        {1100, [](Lane& l) { l.section->SetPlainParameter(Generator::kPointY + 2, 0.6f); }},
        {1400, [](Lane& l) {
             l.section->SetParameter(Generator::kGateIn, 0.0f);
             l.section->SetParameter(Generator::kGateIn, 1.0f);
         }},
        {1800, [](Lane& l) { l.context.mPlaying = true; }},
        {1850, [](Lane& l) { l.context.mPlaying = false; }},
        {2200, [](Lane& l) { l.section->SetParameter(Functions::kParametersPerFunction + ZephFunction::kEnable, 1.0f); }},
        {2500, [](Lane& l) { l.section->SetParameter(ZephFunction::kRealAmount, 0.3f); }},
        {2900, [](Lane& l) { l.Amount(7, 2, -0.5f); }},
    };
    Lane parked;
    Lane running;
    std::vector<std::uint32_t> voices(kVoices);
    std::iota(voices.begin(), voices.end(), 0u);
    std::size_t next = 0;
    std::uint32_t parkedVoiceBlocks = 0;
    for (std::uint32_t block = 0; block < 3500; ++block) {
        for (; next < events.size() && events[next].block == block; ++next) {
            events[next].apply(parked);
            events[next].apply(running);
        }
        SCOPED_TRACE("block " + std::to_string(block));
        for (std::uint32_t v = 0; v < kVoices; ++v)
            running.section->GetCopy(v); // handed out: never parked
        ASSERT_TRUE(parked.section->ProcessVoices(parked.context, voices));
        ASSERT_TRUE(running.section->ProcessVoices(running.context, voices));
        const std::string difference = Difference(parked, running);
        ASSERT_TRUE(difference.empty()) << difference;
        for (std::uint32_t v = 0; v < kVoices; ++v)
            parkedVoiceBlocks +=
                static_cast<FunctionSection::ModuleCloner&>(*parked.section).GetCopy(v).IsParked() ? 1 : 0;
    }
    EXPECT_GT(parkedVoiceBlocks, 16u * 1500u) << "voices park for most of the run";
}

} // namespace

namespace {

// The whole-section pass against the same section going voice by voice: both park, only one
// takes the compact pass. Through key retriggers (a note waking voices), writes, a function
// rate change, a sample-rate change, amount inputs, tempo, transport, a shorter voice list and
// a block length change, outputs and every function's state stay bit for bit the same.
TEST(FunctionParking, SectionPassMatchesVoiceByVoiceBlocks)
{
    struct Event
    {
        std::uint32_t block;
        std::function<void(Lane&)> apply;
    };
    const auto keyTrigger = [](Lane& l) {
        l.section->SetParameter(ZephFunction::kKeyTrig, 1.0f);
        l.section->SetParameter(2 * Functions::kParametersPerFunction + ZephFunction::kKeyTrig, 1.0f);
    };
    const std::vector<Event> events = {
        {0, keyTrigger},
        {400, [](Lane& l) { l.section->GetCopy(5).RetriggerFunction(-1); }},
        {700, [](Lane& l) { l.Amount(9, 2, 0.125f); }},
        {900, [](Lane& l) { l.section->SetPlainParameter(Generator::kRateUnSynced, 9.0f); }},
        {1300, [](Lane& l) { l.context.mTempo = 97.0f; }},
        {1600, [](Lane& l) { l.section->SetSampleRate(kParkingRate); }},
        {2000, [](Lane& l) { l.context.mPlaying = true; }},
        {2010, [](Lane& l) { l.context.mPlaying = false; }},
        {2300, [](Lane& l) { l.context.mSongPosition = 8.0f; }},
        {2600, [](Lane& l) { l.section->GetCopy(0).RetriggerFunction(0); }},
        {2900, [](Lane& l) { l.context.mFrames = l.frames / 2; }},
        {3300, [](Lane& l) { l.Amount(15, 0, -0.75f); }},
    };
    Lane pass;
    Lane voiceByVoice;
    voiceByVoice.section->SetSectionPassAllowed(false);
    std::vector<std::uint32_t> all(kVoices);
    std::iota(all.begin(), all.end(), 0u);
    const std::vector<std::uint32_t> some = {3, 1, 4, 9, 15};
    std::size_t next = 0;
    for (std::uint32_t block = 0; block < 3800; ++block) {
        for (; next < events.size() && events[next].block == block; ++next) {
            events[next].apply(pass);
            events[next].apply(voiceByVoice);
        }
        SCOPED_TRACE("block " + std::to_string(block));
        const std::vector<std::uint32_t>& voices = block >= 1000 && block < 1200 ? some : all;
        ASSERT_TRUE(pass.section->ProcessVoices(pass.context, voices));
        ASSERT_TRUE(voiceByVoice.section->ProcessVoices(voiceByVoice.context, voices));
        const std::string difference = Difference(pass, voiceByVoice, block % 64 == 63);
        ASSERT_TRUE(difference.empty()) << difference;
    }
    EXPECT_EQ(voiceByVoice.section->SectionPassBlocks(), 0u);
    EXPECT_GT(pass.section->SectionPassBlocks(), 2500u) << "most blocks take the section pass";
}

} // namespace

namespace {

// A write that changes no record (as the display's periodic hand-back of the focus voice's
// feedback mostly is) leaves the voices parked; against a section whose voices run every
// block, every output, state and written record stays bit for bit the same, also when the
// written value does change.
TEST(FunctionParking, WritesThatChangeNothingKeepVoicesParked)
{
    Lane parked;
    Lane running;
    std::vector<std::uint32_t> voices(kVoices);
    std::iota(voices.begin(), voices.end(), 0u);
    const std::uint32_t feedback = Functions::kParametersPerFunction * 2 + Generator::kFeedbackNextPoint;
    using Record = Kestova::dsp::ModuleParameter;
    const auto sameRecord = [](Record& a, Record& b) {
        return std::bit_cast<std::uint32_t>(a.mNormalized) == std::bit_cast<std::uint32_t>(b.mNormalized) &&
               std::bit_cast<std::uint32_t>(a.mPlain) == std::bit_cast<std::uint32_t>(b.mPlain) &&
               a.mSyncState == b.mSyncState;
    };
    std::uint32_t parkedVoiceBlocks = 0;
    for (std::uint32_t block = 0; block < 2500; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        if (block % 31 == 0) {
            // Read back from voice 0 and written to every voice, now and then a new value.
            const float value = block % 620 == 0 ? 0.25f + 0.001f * static_cast<float>(block % 7)
                                                 : parked.section->PeekCopy(0).GetParameter(feedback);
            parked.section->SetParameter(feedback, value);
            running.section->SetParameter(feedback, value);
            ASSERT_TRUE(
                sameRecord(*parked.section->FindParameter(feedback), *running.section->FindParameter(feedback)));
            ASSERT_EQ(parked.section->IsChanged(feedback), running.section->IsChanged(feedback));
        }
        for (std::uint32_t v = 0; v < kVoices; ++v)
            running.section->GetCopy(v);
        ASSERT_TRUE(parked.section->ProcessVoices(parked.context, voices));
        ASSERT_TRUE(running.section->ProcessVoices(running.context, voices));
        const std::string difference = Difference(parked, running);
        ASSERT_TRUE(difference.empty()) << difference;
        auto& parkedCopies = static_cast<FunctionSection::ModuleCloner&>(*parked.section);
        auto& runningCopies = static_cast<FunctionSection::ModuleCloner&>(*running.section);
        for (std::uint32_t v = 0; v < kVoices; ++v) {
            Generator& a = parkedCopies.GetCopy(v).GetFunction(2).GetGenerator();
            Generator& b = runningCopies.GetCopy(v).GetFunction(2).GetGenerator();
            ASSERT_TRUE(
                sameRecord(a.Parameter(Generator::kFeedbackNextPoint), b.Parameter(Generator::kFeedbackNextPoint)))
                << "voice " << v;
            parkedVoiceBlocks += parkedCopies.GetCopy(v).IsParked() ? 1 : 0;
        }
    }
    EXPECT_GT(parkedVoiceBlocks, 16u * 2250u);
    EXPECT_GT(parked.section->SectionPassBlocks(), 2200u) << "repeated writes do not wake the parked voices";
}

} // namespace

namespace {

// Every running value of every function of every voice, bit for bit: phase, counters, flags,
// outputs, amounts, parking (unless told not to) and all the generator's parameter values and changed flags. Reads through the base
// cloner after WriteBackReferences (which brings every stand-in up to date).
std::string FullStateDifference(Lane& a, Lane& b, bool parking = true)
{
    a.section->WriteBackReferences();
    b.section->WriteBackReferences();
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (std::uint32_t v = 0; v < kVoices; ++v) {
        Functions& ca = static_cast<FunctionSection::ModuleCloner&>(*a.section).GetCopy(v);
        Functions& cb = static_cast<FunctionSection::ModuleCloner&>(*b.section).GetCopy(v);
        const std::string where = "voice " + std::to_string(v);
        if (parking && ca.IsParked() != cb.IsParked())
            return where + " parking";
        for (std::uint32_t k = 0; k < 4; ++k) {
            ZephFunction& fa = ca.GetFunction(k);
            ZephFunction& fb = cb.GetFunction(k);
            Generator& ga = fa.GetGenerator();
            Generator& gb = fb.GetGenerator();
            const std::string here = where + " function " + std::to_string(k);
            if (std::bit_cast<std::uint64_t>(ga.GetReferencePosition()) !=
                    std::bit_cast<std::uint64_t>(gb.GetReferencePosition()) ||
                bits(ga.GetCurrentOutput()) != bits(gb.GetCurrentOutput()) ||
                bits(ga.PhaseBuffer()[0]) != bits(gb.PhaseBuffer()[0]) ||
                bits(ga.GetCycleCounter()) != bits(gb.GetCycleCounter()) || ga.IsOneShotDone() != gb.IsOneShotDone() ||
                std::bit_cast<std::uint64_t>(ga.GetSlewTime()) != std::bit_cast<std::uint64_t>(gb.GetSlewTime()) ||
                bits(fa.GetCurrentAmount()) != bits(fb.GetCurrentAmount()) ||
                bits(fa.HeldScaled()) != bits(fb.HeldScaled()) || fa.IsSteadyHeld() != fb.IsSteadyHeld() ||
                bits(ca.GetUnscaled(k)[0]) != bits(cb.GetUnscaled(k)[0]))
                return here;
            // Values as read (a record keeps a stale side until it is read: that side is no state).
            for (std::uint32_t i = 0; i < ga.GetParameterCount(); ++i) {
                auto& ra = ga.Parameter(i);
                auto& rb = gb.Parameter(i);
                if (bits(ra.GetNormalized()) != bits(rb.GetNormalized()) || bits(ra.GetPlain()) != bits(rb.GetPlain()) ||
                    ga.IsChanged(i) != gb.IsChanged(i))
                    return here + " parameter " + std::to_string(i);
            }
        }
    }
    return {};
}

// The twins' lane and the lane whose copies run apart (twins ended), with slow first cycles:
// function k at base + step k Hz.
void SlowTwinsAndApart(Lane& twins, Lane& apart, float base, float step)
{
    apart.section->EndTwins();
    for (Lane* lane : {&twins, &apart})
        for (std::uint32_t k = 0; k < 4; ++k)
            lane->section->SetPlainParameter(Functions::kParametersPerFunction * k + Generator::kRateUnSynced,
                                             base + step * static_cast<float>(k));
}

class WriteCount : public Kestova::dsp::GeneratorObserver<Kestova::dsp::IGenerator>
{
public:
    void OnParameterWritten(std::uint32_t, float) override { ++writes; }
    std::uint64_t writes = 0;
};

// Twin voices run as one against the same section whose copies all run: from construction
// (a one-voice pool first, as before a patch sets the polyphony) through a follower read, writes
// that change records (a level, a slew time) and writes that do not, a voice with its own
// amount input, notes on a follower and on the leader, an observer on a follower, tempo and
// transport, a voice pool that leaves twins out, a sample-rate change, a shorter block and a
// reset, until the functions' first cycles end: every output each block and every state now and
// then stay bit for bit the same, and the twins do run as one.
TEST(FunctionTwins, TwinsMatchCopiesThatRunApart)
{
    struct Event
    {
        std::uint32_t block;
        std::function<void(Lane&)> apply;
    };
    const std::uint32_t pointY = Generator::kPointY + 1;
    const std::uint32_t feedback = Functions::kParametersPerFunction + Generator::kFeedbackNextPoint;
    std::array<WriteCount, 2> counts;
    std::size_t lane = 0; // which count the observer event attaches (0: twins, 1: apart)
    const auto slow = [](Lane& l) {
        // Slow first cycles (2 s to 10 s), two of them curved, so that the twins last.
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t base = Functions::kParametersPerFunction * k;
            l.section->SetPlainParameter(base + Generator::kRateUnSynced, 0.1f + 0.15f * static_cast<float>(k));
            l.section->SetPlainParameter(base + Generator::kTension, k % 2 == 0 ? 4.0f : 0.0f);
        }
    };
    const std::vector<Event> events = {
        {0, slow},
        {800, [](Lane& l) { (void)l.section->PeekCopy(7).GetParameter(Generator::kOutputValue); }},
        {1000, [pointY](Lane& l) { l.section->SetPlainParameter(pointY, 0.35f); }},
        {1100, [](Lane& l) { l.section->SetPlainParameter(2 * Functions::kParametersPerFunction + Generator::kSmooth, 0.4f); }},
        {1200, [feedback](Lane& l) { l.section->SetParameter(feedback, l.section->PeekCopy(1).GetParameter(feedback)); }},
        {1500, [](Lane& l) { l.Amount(9, 0, 0.25f); }},
        {1800, [](Lane& l) { l.section->GetCopy(4).RetriggerFunction(-1); }},
        {2000, [](Lane& l) { l.section->GetCopy(1).RetriggerFunction(0); }},
        {2300,
         [&counts, &lane](Lane& l) {
             l.section->PeekCopy(12).GetFunction(1).GetGenerator().AddObserver(counts[lane]);
             lane = 1 - lane;
         }},
        {2600, [](Lane& l) { l.context.mTempo = 133.0f; }},
        {2800, [](Lane& l) { l.context.mPlaying = true; }},
        {2850, [](Lane& l) { l.context.mPlaying = false; }},
        {3400, [](Lane& l) { l.section->SetSampleRate(kParkingRate); }},
        {3600, [](Lane& l) { l.context.mFrames = l.frames / 2; }},
        {4200, [](Lane& l) { l.context.mFrames = l.frames; }},
        {4400, [](Lane& l) { l.section->Reset(false); }},
    };
    Lane twins;
    Lane apart;
    apart.section->EndTwins();
    std::vector<std::uint32_t> all(kVoices);
    std::iota(all.begin(), all.end(), 0u);
    const std::vector<std::uint32_t> one = {0};
    const std::vector<std::uint32_t> some = {2, 3, 5, 6, 8, 10, 11, 13, 14, 15, 7};
    std::size_t next = 0;
    std::uint64_t twinBlocksBeforeReset = 0;
    for (std::uint32_t block = 0; block < 16000; ++block) {
        for (; next < events.size() && events[next].block == block; ++next) {
            events[next].apply(twins);
            events[next].apply(apart);
        }
        if (block == 4400)
            twinBlocksBeforeReset = twins.section->TwinBlocks();
        SCOPED_TRACE("block " + std::to_string(block));
        const std::vector<std::uint32_t>& voices = block < 300 ? one : (block >= 3000 && block < 3100 ? some : all);
        ASSERT_EQ(twins.section->ProcessVoices(twins.context, voices), apart.section->ProcessVoices(apart.context, voices));
        std::string difference = Difference(twins, apart, false);
        if (difference.empty() && block % 250 == 249)
            difference = FullStateDifference(twins, apart);
        ASSERT_TRUE(difference.empty()) << difference;
    }
    EXPECT_EQ(apart.section->TwinBlocks(), 0u);
    EXPECT_GT(twinBlocksBeforeReset, 4000u) << "the twins run as one until the reset";
    EXPECT_EQ(twins.section->Twins(), 0u) << "the first cycles have ended: the section pass takes over";
    EXPECT_GT(twins.section->SectionPassBlocks(), 1000u);
    EXPECT_EQ(counts[0].writes, counts[1].writes) << "the observed follower is told every write";
    EXPECT_GT(counts[0].writes, 0u);
}

} // namespace

namespace {

// Twins left out of a short voice pool stay twins while the listed voices park and take the
// whole-section pass; when the pool grows again, the twins' block must first write back the
// positions that pass keeps. Against copies that run apart, bit for bit.
TEST(FunctionTwins, TwinsListedAgainAfterTheSectionPass)
{
    Lane twins;
    Lane apart;
    apart.section->EndTwins();
    std::vector<std::uint32_t> all(kVoices);
    std::iota(all.begin(), all.end(), 0u);
    const std::vector<std::uint32_t> few = {0, 1, 2, 3};
    for (std::uint32_t block = 0; block < 3000; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        const std::vector<std::uint32_t>& voices = block < 1500 ? few : all;
        ASSERT_EQ(twins.section->ProcessVoices(twins.context, voices), apart.section->ProcessVoices(apart.context, voices));
        std::string difference = Difference(twins, apart, false);
        // Not in the block before the pool grows: the check writes the positions back itself.
        if (difference.empty() && (block % 250 == 100 || block == 1501))
            difference = FullStateDifference(twins, apart);
        ASSERT_TRUE(difference.empty()) << difference;
        if (block == 1499) {
            ASSERT_GT(twins.section->SectionPassBlocks(), 500u) << "the short pool takes the section pass";
            ASSERT_NE(twins.section->Twins(), 0u) << "the voices left out are twins";
        }
    }
    EXPECT_GT(twins.section->TwinBlocks(), 0u);
}

} // namespace

namespace {

// A voice pool of one copy, then of eight, then of all: each part the pool leaves out goes on as
// a group of twins of its own (copy 0 alone, 1-7, 8-15), and the groups, each led by one copy,
// match copies that run apart, bit for bit, also when a member of either group gets an amount
// input of its own or is read.
TEST(FunctionTwins, EachPartOfTheVoicePoolRunsAsOne)
{
    Lane twins;
    Lane apart;
    SlowTwinsAndApart(twins, apart, 0.3f, 0.2f);
    std::vector<std::uint32_t> all(kVoices);
    std::iota(all.begin(), all.end(), 0u);
    const std::vector<std::uint32_t> one = {0};
    const std::vector<std::uint32_t> eight(all.begin(), all.begin() + 8);
    for (std::uint32_t block = 0; block < 1200; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        const std::vector<std::uint32_t>& voices = block < 2 ? one : (block < 400 ? eight : all);
        for (Lane* lane : {&twins, &apart}) {
            if (block == 600)
                lane->Amount(10, 1, 0.3f);
            if (block == 700)
                (void)lane->section->PeekCopy(12).GetParameter(Generator::kOutputValue);
            if (block == 800)
                lane->Amount(3, 2, -0.2f);
        }
        ASSERT_EQ(twins.section->ProcessVoices(twins.context, voices), apart.section->ProcessVoices(apart.context, voices));
        std::string difference = Difference(twins, apart, false);
        if (difference.empty() && block % 100 == 99)
            difference = FullStateDifference(twins, apart);
        ASSERT_TRUE(difference.empty()) << difference;
        if (block == 399) {
            ASSERT_EQ(twins.section->Twins(), 0xFFFEu) << "1-7 and 8-15 are twins, copy 0 runs alone";
        }
    }
    EXPECT_EQ(twins.section->Twins(), 0xFFFEu & ~(1u << 3) & ~(1u << 10) & ~(1u << 12)) << "told apart, three left";
    EXPECT_GT(twins.section->TwinBlocks(), 1100u);
}

} // namespace

namespace {

// Seeded random events against copies that run apart: notes on random voices, reads, writes to
// curve and function parameters (some repeating the value held), per-voice amount inputs,
// random voice pools, tempo, transport, block length, rate changes and resets. The functions'
// first cycles are slow and the first 3000 blocks touch mostly voice 0, so that the twins run
// long and break one by one.
TEST(FunctionTwins, RandomEventsMatchCopiesThatRunApart)
{
    Lane twins;
    Lane apart;
    SlowTwinsAndApart(twins, apart, 0.2f, 0.1f);
    std::mt19937 random(20261217u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto pick = [&random](std::uint32_t count) {
        return std::uniform_int_distribution<std::uint32_t>(0, count - 1)(random);
    };
    std::vector<std::uint32_t> all(kVoices);
    std::iota(all.begin(), all.end(), 0u);
    std::vector<std::uint32_t> voices = all;
    std::uint64_t twinBlocks = 0;
    for (std::uint32_t block = 0; block < 8000; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        // The first 3000 blocks only tell the copies apart now and then; the rest at random.
        const bool gentle = block < 3000;
        const float roll = unit(random);
        const std::uint32_t v = gentle && unit(random) < 0.9f ? 0u : pick(kVoices);
        const std::uint32_t k = pick(4);
        const float value = unit(random);
        const std::uint32_t base = Functions::kParametersPerFunction * k;
        std::function<void(Lane&)> event;
        if (roll < 0.004f)
            event = [v, k](Lane& l) { l.section->GetCopy(v).RetriggerFunction(static_cast<std::int32_t>(k) - 1); };
        else if (roll < 0.008f)
            event = [v](Lane& l) { (void)l.section->PeekCopy(v).GetParameter(Generator::kOutputValue); };
        else if (roll < 0.014f)
            event = [base, value](Lane& l) { l.section->SetPlainParameter(base + Generator::kPointY + 1, value); };
        else if (roll < 0.018f)
            event = [base](Lane& l) {
                const std::uint32_t index = base + Generator::kFeedbackNextPoint;
                l.section->SetParameter(index, l.section->PeekCopy(0).GetParameter(index));
            };
        else if (roll < 0.021f)
            event = [v, k, value](Lane& l) { l.Amount(v, k, value - 0.5f); };
        else if (roll < 0.023f)
            event = [base, value](Lane& l) { l.section->SetParameter(base + ZephFunction::kEnable, value); };
        else if (roll < 0.025f)
            event = [base, value](Lane& l) { l.section->SetPlainParameter(base + Generator::kSmooth, value); };
        else if (roll < 0.027f)
            event = [value](Lane& l) { l.context.mTempo = 60.0f + 120.0f * value; };
        else if (roll < 0.029f)
            event = [](Lane& l) { l.context.mPlaying = !l.context.mPlaying; };
        else if (roll < 0.030f)
            event = [value](Lane& l) { l.context.mFrames = value < 0.5f ? l.frames / 2 : l.frames; };
        else if (roll < 0.0305f)
            event = [](Lane& l) { l.section->SetSampleRate(kParkingRate); };
        else if (roll < 0.031f)
            event = [](Lane& l) { l.section->Reset(false); };
        if (event) {
            event(twins);
            event(apart);
        }
        if (roll > 0.995f && !gentle) {
            voices.clear();
            for (std::uint32_t voice = 0; voice < kVoices; ++voice)
                if (unit(random) < 0.4f)
                    voices.push_back(voice);
        } else if (roll > 0.99f) {
            voices = all;
        }
        ASSERT_EQ(twins.section->ProcessVoices(twins.context, voices), apart.section->ProcessVoices(apart.context, voices));
        std::string difference = Difference(twins, apart, false);
        if (difference.empty() && block % 97 == 96)
            difference = FullStateDifference(twins, apart);
        ASSERT_TRUE(difference.empty()) << difference;
        twinBlocks = twins.section->TwinBlocks();
    }
    EXPECT_GT(twinBlocks, 500u) << "twins formed";
}

} // namespace

namespace {

// Disabled looping functions (as a patch that loops its functions but switches them off has in
// every voice slot that has played) coast: against the same section whose functions never
// coast, through seeded random events (the display's read and write-back, retriggers, reads,
// observers, switching a function on and off, loop and one-shot, slew, swing, key tracking,
// sync, phase, rate and amount inputs per voice, tempo, transport, block length, rate changes
// and resets), every output each block, every value a read gets, and every state now and then
// stay bit for bit the same, and the functions do coast.
// `twins`: the copies start as twins (else each runs its own blocks from the start, so that the
// parked copies take the whole-section pass, which steps the coasting functions too).
void CoastAgainstRunning(bool twins)
{
    Lane coasting;
    Lane running;
    running.section->SetCoastingAllowed(false);
    if (!twins) {
        coasting.section->EndTwins();
        running.section->EndTwins();
    }
    for (Lane* lane : {&coasting, &running})
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t base = Functions::kParametersPerFunction * k;
            lane->section->SetParameter(base + ZephFunction::kEnable, 0.0f);
            lane->section->SetParameter(base + ZephFunction::kLoop, 1.0f);
            lane->section->SetParameter(base + ZephFunction::kKeyTrig, 1.0f);
            // 0.7 Hz to 40 Hz: some wrap every few blocks.
            lane->section->SetPlainParameter(base + Generator::kRateUnSynced, 0.7f * std::pow(3.8f, float(k)));
            lane->section->SetPlainParameter(base + Generator::kTension + 1, k % 2 == 0 ? -3.0f : 0.0f);
        }
    std::array<std::vector<std::unique_ptr<WriteCount>>, 2> observers; // coasting, running
    std::mt19937 random(4412u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto pick = [&random](std::uint32_t count) {
        return std::uniform_int_distribution<std::uint32_t>(0, count - 1)(random);
    };
    std::vector<std::uint32_t> all(kVoices);
    std::iota(all.begin(), all.end(), 0u);
    const std::vector<std::uint32_t> eight(all.begin(), all.begin() + 8);
    std::vector<std::uint32_t> voices = eight;
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (std::uint32_t block = 0; block < 12000; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        if (block % 31 == 0) {
            // The display: voice 0's feedback of one function, read and written back to all.
            const std::uint32_t index = Functions::kParametersPerFunction * (block / 31 % 4) + Generator::kFeedbackNextPoint;
            const float shown = coasting.section->PeekCopy(0).GetParameter(index);
            const float position = coasting.section->PeekCopy(0).GetParameter(index + 1);
            ASSERT_EQ(bits(shown), bits(running.section->PeekCopy(0).GetParameter(index)));
            ASSERT_EQ(bits(position), bits(running.section->PeekCopy(0).GetParameter(index + 1)));
            for (Lane* lane : {&coasting, &running}) {
                lane->section->SetParameter(index, shown);
                lane->section->SetParameter(index + 1, position);
            }
        }
        const float roll = unit(random);
        const std::uint32_t v = pick(kVoices);
        const std::uint32_t k = pick(4);
        const float value = unit(random);
        const std::uint32_t base = Functions::kParametersPerFunction * k;
        std::function<void(Lane&)> event;
        if (roll < 0.01f)
            event = [v, k](Lane& l) { l.section->GetCopy(v).RetriggerFunction(static_cast<std::int32_t>(k) - 1); };
        else if (roll < 0.014f) {
            const float a = coasting.section->PeekCopy(v).GetFunction(k).GetGenerator().GetParameter(Generator::kOutputValue);
            const float b = running.section->PeekCopy(v).GetFunction(k).GetGenerator().GetParameter(Generator::kOutputValue);
            ASSERT_EQ(bits(a), bits(b)) << "a read of voice " << v;
        } else if (roll < 0.017f)
            event = [base, value](Lane& l) { l.section->SetParameter(base + ZephFunction::kEnable, value < 0.3f ? 1.0f : 0.0f); };
        else if (roll < 0.019f)
            event = [base, value](Lane& l) { l.section->SetParameter(base + ZephFunction::kLoop, value < 0.3f ? 0.0f : 1.0f); };
        else if (roll < 0.021f)
            event = [base, value](Lane& l) {
                l.section->SetPlainParameter(base + Generator::kSmooth, value < 0.4f ? 0.02f : 1e-5f);
            };
        else if (roll < 0.022f)
            event = [base, value](Lane& l) { l.section->SetParameter(base + Generator::kSwing, value < 0.5f ? 0.3f : 0.0f); };
        else if (roll < 0.023f)
            event = [base, value](Lane& l) { l.section->SetParameter(base + Generator::kKbTracking, value < 0.5f ? 1.0f : 0.0f); };
        else if (roll < 0.024f)
            event = [base, value](Lane& l) { l.section->SetParameter(base + Generator::kMidiSync, value < 0.3f ? 1.0f : 0.0f); };
        else if (roll < 0.025f)
            event = [base, value](Lane& l) { l.section->SetParameter(base + Generator::kPhaseInit, value); };
        else if (roll < 0.028f)
            event = [v, k, value](Lane& l) {
                std::fill(l.inputs[v * Functions::kInputCount + k].begin(), l.inputs[v * Functions::kInputCount + k].end(),
                          value < 0.5f ? 0.0f : value - 0.75f);
            };
        else if (roll < 0.031f)
            event = [v, k, value](Lane& l) { l.Amount(v, k, value < 0.5f ? 0.0f : value - 0.5f); };
        else if (roll < 0.032f && observers[0].size() < 12)
            event = [v, k, &observers, &coasting](Lane& l) {
                auto& list = observers[&l == &coasting ? 0 : 1];
                list.push_back(std::make_unique<WriteCount>());
                l.section->PeekCopy(v).GetFunction(k).GetGenerator().AddObserver(*list.back());
            };
        else if (roll < 0.034f)
            event = [value](Lane& l) { l.context.mTempo = 60.0f + 120.0f * value; };
        else if (roll < 0.036f)
            event = [value](Lane& l) { l.context.mPlaying = value < 0.2f; };
        else if (roll < 0.037f)
            event = [value](Lane& l) {
                // Also a position before the song's start with the transport stopped (the
                // generators clamp what they keep to 0, so each block sees it jump back).
                l.context.mSongPosition = l.context.mPlaying ? 8.0f * value : (value < 0.5f ? -2.0f * value : 0.0f);
            };
        else if (roll < 0.038f)
            event = [value](Lane& l) { l.context.mFrames = value < 0.5f ? l.frames / 2 : l.frames; };
        else if (roll < 0.0385f)
            event = [](Lane& l) { l.section->SetSampleRate(kParkingRate); };
        else if (roll < 0.039f)
            event = [](Lane& l) { l.section->Reset(false); };
        else if (roll < 0.045f)
            event = [](Lane& l) {
                // Back to functions that may coast, the slew, swing, key tracking and sync off.
                for (std::uint32_t f = 0; f < 4; ++f) {
                    const std::uint32_t first = Functions::kParametersPerFunction * f;
                    l.section->SetParameter(first + ZephFunction::kEnable, 0.0f);
                    l.section->SetPlainParameter(first + Generator::kSmooth, 1e-5f);
                    l.section->SetParameter(first + Generator::kSwing, 0.0f);
                    l.section->SetParameter(first + Generator::kKbTracking, 0.0f);
                    l.section->SetParameter(first + Generator::kMidiSync, 0.0f);
                }
            };
        else if (roll > 0.997f)
            voices = value < 0.5f ? eight : all;
        if (event) {
            event(coasting);
            event(running);
        }
        ASSERT_EQ(coasting.section->ProcessVoices(coasting.context, voices),
                  running.section->ProcessVoices(running.context, voices));
        std::string difference = Difference(coasting, running, false);
        if (difference.empty() && block % 97 == 96)
            difference = FullStateDifference(coasting, running, false); // the running lane parks less
        ASSERT_TRUE(difference.empty()) << difference;
    }
    ASSERT_FALSE(observers[0].empty());
    for (std::size_t i = 0; i < observers[0].size(); ++i)
        EXPECT_EQ(observers[0][i]->writes, observers[1][i]->writes) << "observer " << i << " is told every write";
    EXPECT_EQ(running.section->CoastedBlocks(), 0u);
    EXPECT_GT(coasting.section->CoastedBlocks(), 8u * 5000u) << "the disabled functions coast";
    if (!twins) {
        EXPECT_GT(coasting.section->SectionPassBlocks(), 1000u) << "the section pass steps them";
    }
}

TEST(FunctionCoasting, CoastingMatchesFunctionsThatRun) { CoastAgainstRunning(true); }

// An observer attached through a read while the whole-section pass steps the coasting copies
// is told every write the copy's blocks make from then on, as on a copy that never coasts.
TEST(FunctionCoasting, ObserverOnACoastingCopyIsToldEveryWrite)
{
    Lane coasting;
    Lane running;
    running.section->SetCoastingAllowed(false);
    std::array<WriteCount, 2> counts;
    for (Lane* lane : {&coasting, &running}) {
        lane->section->EndTwins();
        for (std::uint32_t k = 0; k < 4; ++k) {
            lane->section->SetParameter(Functions::kParametersPerFunction * k + ZephFunction::kEnable, 0.0f);
            lane->section->SetParameter(Functions::kParametersPerFunction * k + ZephFunction::kLoop, 1.0f);
        }
    }
    std::vector<std::uint32_t> voices(kVoices);
    std::iota(voices.begin(), voices.end(), 0u);
    for (std::uint32_t block = 0; block < 400; ++block) {
        if (block == 200) {
            ASSERT_GT(coasting.section->SectionPassBlocks(), 150u) << "the section pass steps the copies";
            coasting.section->PeekCopy(3).GetFunction(2).GetGenerator().AddObserver(counts[0]);
            running.section->PeekCopy(3).GetFunction(2).GetGenerator().AddObserver(counts[1]);
        }
        ASSERT_TRUE(coasting.section->ProcessVoices(coasting.context, voices));
        ASSERT_TRUE(running.section->ProcessVoices(running.context, voices));
        const std::string difference = Difference(coasting, running, false);
        ASSERT_TRUE(difference.empty()) << difference;
    }
    EXPECT_EQ(counts[0].writes, counts[1].writes);
    EXPECT_GE(counts[1].writes, 200u * 4u) << "each block writes the feedback, the gate and the value";
    EXPECT_EQ(FullStateDifference(coasting, running, false), "");
}

TEST(FunctionCoasting, SectionPassCoastingMatchesFunctionsThatRun) { CoastAgainstRunning(false); }

} // namespace
