// Seeded mutations of a real state given to the built plug-in: bit flips, truncations, huge
// counts, wrong archive versions, values out of range and streams that give a few bytes per
// read. A refused state leaves every parameter and the saved state exactly as they were, and the
// sound afterwards is the sound of an instance that never saw one; an accepted state leaves every
// parameter within 0…1, and the baseline given after it sounds as in a fresh instance.

#include "BundleInstance.h"
#include "support/vst3/ProcessingRate.h"
#include "BundleTestSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ZephTest::BundleCopy;
using ZephTest::Scramble;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::ProcessDataBuilder;
using ZephTest::Vst3::Query;

using ZephTest::kRate;
using ZephTest::kBlock;

using ZephTest::ShortReadStream;

struct FuzzInstance : ZephTest::BundleInstance
{
    FuzzInstance(PluginModule& module, HostContext& host) : BundleInstance(module, host, kBlock, kRate) {}

    // A chord of half a second and its release, every sample of the left channel.
    std::vector<float> Chord()
    {
        ProcessDataBuilder data(kBlock);
        std::vector<float> samples;
        const int blocks = static_cast<int>(kRate / kBlock);
        for (int block = 0; block < blocks; ++block)
        {
            data.inputEvents.Clear();
            for (int16 pitch : {57, 64, 69})
            {
                if (block == 0)
                    data.inputEvents.AddNoteOn(0, pitch, 0.8f);
                if (block == blocks / 2)
                    data.inputEvents.AddNoteOff(0, pitch);
            }
            processor->process(data.Block(kBlock, true, kRate));
            for (int32 i = 0; i < kBlock; ++i)
                samples.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(i)));
        }
        return samples;
    }
};

// The positions and lengths of the archive's number tokens.
std::vector<std::pair<std::size_t, std::size_t>> NumberTokens(const std::string& bytes)
{
    std::vector<std::pair<std::size_t, std::size_t>> tokens;
    std::size_t i = 0;
    while (i < bytes.size())
    {
        const bool starts = (i == 0 || bytes[i - 1] == ' ') &&
                            (std::isdigit(static_cast<unsigned char>(bytes[i])) != 0 || bytes[i] == '-');
        if (!starts)
        {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < bytes.size() && bytes[end] != ' ')
            ++end;
        tokens.emplace_back(i, end - i);
        i = end;
    }
    return tokens;
}

enum class Mutation
{
    kBitFlips,
    kTruncation,
    kHugeCount,
    kWrongVersion,
    kValueOutOfRange,
    kShortReads,
    kCount
};

struct FuzzCase
{
    std::string bytes;
    int32 piece = 0; // bytes per read; 0: the whole stream at once
};

FuzzCase Mutate(const std::string& state, std::mt19937& random, Mutation kind)
{
    FuzzCase c{state};
    const auto tokens = NumberTokens(state);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto replaceToken = [&](std::size_t token, const std::string& text) {
        const auto [at, length] = tokens[token];
        c.bytes.replace(at, length, text);
    };
    switch (kind)
    {
    case Mutation::kBitFlips:
        for (std::size_t n = 1 + pick(4); n > 0; --n)
            c.bytes[pick(c.bytes.size())] ^= static_cast<char>(1u << pick(8));
        break;
    case Mutation::kTruncation:
        c.bytes.resize(pick(c.bytes.size()));
        break;
    case Mutation::kHugeCount:
    {
        static const char* const kHuge[] = {"18446744073709551615", "4294967295", "2147483648", "99999999",
                                            "-1"};
        replaceToken(pick(std::min<std::size_t>(tokens.size(), 400)), kHuge[pick(std::size(kHuge))]);
        break;
    }
    case Mutation::kWrongVersion:
    {
        static const char* const kVersions[] = {"0", "3", "4", "9", "11", "12", "255", "4294967295"};
        replaceToken(0, kVersions[pick(std::size(kVersions))]);
        break;
    }
    case Mutation::kValueOutOfRange:
    {
        static const char* const kValues[] = {"2.51", "-0.5", "1e39", "-1e30", "nan", "inf", "1.0000001"};
        // One of the tokens that are floats (they hold a decimal point).
        std::vector<std::size_t> floats;
        for (std::size_t t = 0; t < tokens.size(); ++t)
            if (state.substr(tokens[t].first, tokens[t].second).find('.') != std::string::npos)
                floats.push_back(t);
        if (!floats.empty())
            replaceToken(floats[pick(floats.size())], kValues[pick(std::size(kValues))]);
        break;
    }
    case Mutation::kShortReads:
        c.piece = static_cast<int32>(1 + pick(64));
        break;
    case Mutation::kCount:
        break;
    }
    return c;
}

TEST(ZephStateFuzz, RefusedStatesChangeNothingAndAcceptedOnesStayWithinRange)
{
    BundleCopy bundle;
    PluginModule module{bundle.Module().string()};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    HostContext host;

    // The state of another instance with moved parameters, given to this one as its first state
    // (as it is given to the fresh instance the sound is compared with at the end).
    std::string given;
    {
        FuzzInstance source(module, host);
        ASSERT_TRUE(source.ready);
        // A seed whose scrambled patch sounds (many random patches are all but silent).
        Scramble(*source.controller, 3);
        given = source.SaveState();
    }
    // Every case goes to `judge`, which restores the baseline after each accepted one.
    FuzzInstance judge(module, host);
    ASSERT_TRUE(judge.ready);
    ASSERT_EQ(judge.LoadState(given), kResultOk);
    const std::string baseline = judge.SaveState();
    const std::vector<ParamValue> before = judge.Values();
    ASSERT_GT(NumberTokens(baseline).size(), 100u);

    const auto give = [](FuzzInstance& instance, FuzzCase& c) {
        if (c.piece > 0)
        {
            ShortReadStream stream(c.bytes, c.piece);
            return instance.Load(stream);
        }
        return instance.LoadState(c.bytes);
    };
    std::mt19937 random(2024);
    std::vector<FuzzCase> refusedCases;
    int accepted = 0;
    for (int round = 0; round < 300; ++round)
    {
        const auto kind = static_cast<Mutation>(round % static_cast<int>(Mutation::kCount));
        FuzzCase c = Mutate(baseline, random, kind);
        const std::string label = "round " + std::to_string(round) + ", mutation " + std::to_string(static_cast<int>(kind));
        if (give(judge, c) != kResultOk)
        {
            ASSERT_EQ(judge.Values(), before) << label;
            ASSERT_EQ(judge.SaveState(), baseline) << label;
            refusedCases.push_back(std::move(c));
            continue;
        }
        ++accepted;
        std::size_t outside = 0;
        for (const ParamValue value : judge.Values())
            outside += value >= 0.0 && value <= 1.0 ? 0 : 1;
        EXPECT_EQ(outside, 0u) << label;
        if (kind == Mutation::kShortReads)
        {
            EXPECT_EQ(judge.SaveState(), baseline) << label << ": a state read in pieces is the whole state";
        }
        ASSERT_EQ(judge.LoadState(baseline), kResultOk) << label;
        ASSERT_EQ(judge.Values(), before) << label << ": the baseline restored";
    }
    EXPECT_GT(refusedCases.size(), 50u);
    EXPECT_GT(accepted, 50);

    // The sound: an instance given the baseline and then every refused case plays exactly as one
    // given only the baseline, and so does `judge`, which took every accepted case and the
    // baseline after each: a load leaves nothing of what was loaded before.
    FuzzInstance a(module, host);
    ASSERT_TRUE(a.ready);
    ASSERT_EQ(a.LoadState(given), kResultOk);
    for (FuzzCase& c : refusedCases)
        ASSERT_NE(give(a, c), kResultOk);
    ASSERT_EQ(a.Values(), before);
    FuzzInstance fresh(module, host);
    ASSERT_TRUE(fresh.ready);
    ASSERT_EQ(fresh.LoadState(given), kResultOk);
    ASSERT_EQ(fresh.SaveState(), baseline);
    const std::vector<float> expected = fresh.Chord();
    const std::vector<float> heard = a.Chord();
    ASSERT_EQ(heard.size(), expected.size());
    double energy = 0.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(heard[i])) << i;
        energy += static_cast<double>(expected[i]) * expected[i];
        differing += heard[i] == expected[i] ? 0 : 1;
    }
    ASSERT_GT(energy, 1e-6) << "the chord is heard";
    EXPECT_EQ(differing, 0u) << "samples that differ from the untouched instance's";

    const std::vector<float> judged = judge.Chord();
    ASSERT_EQ(judged.size(), expected.size());
    differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        differing += judged[i] == expected[i] ? 0 : 1;
    EXPECT_EQ(differing, 0u) << "samples that differ after " << accepted << " accepted states and the baseline";
}

} // namespace
