// What a host reads of the built plug-in's parameters, compared with digests recorded from the
// build before the hidden MIDI controller helpers left the SDK's parameter container: every
// ParameterInfo field in list order, the values, texts and plain values of a few positions, the
// MIDI mapping's answers, and the values after host edits of helpers and of ordinary parameters.
// A changed digest names the block of 128 host indices it covers; ZEPH_TEST_BUNDLE runs the same
// reading against another build's bundle. The blocks from host index 512 on were recorded again
// when the eight macros joined the list after the instrument's own parameters (index 553 on):
// the framework's hidden and read-only parameters behind them moved by eight, the first 553 kept
// their place. Blocks 128 to 383 were recorded again when the compressors' ratios (host indices
// 149, 208 and 267) gained their unit, ": 1". The blocks from 512 on (list and values) and the
// MIDI mapping were recorded again when the three slots' comb frequencies joined the list after
// the macros (host indices 561 to 563): the framework's parameters behind them moved by three.
// Block 0 (list and values) was recorded again when the LFO's synced rate gained the triplet rates
// (12 values, its default 1/4 at 5/11).

#include "BundleTestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ZephTest::BundleCopy;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::Query;

constexpr int32 kBlock128 = 128;
constexpr int32 kExpectedCount = 2724;
// The helpers close the list: 16 channels of 130 controllers.
constexpr int32 kFirstHelper = kExpectedCount - 16 * 130;

// FNV-1a over what the host was told, in the order it asked.
class Digest
{
public:
    void Add(const void* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            mValue = (mValue ^ static_cast<const unsigned char*>(bytes)[i]) * 0x100000001b3ull;
    }
    template <typename T>
    void Add(const T& value)
    {
        Add(&value, sizeof(value));
    }
    void AddText(const TChar* text)
    {
        std::size_t length = 0;
        while (length < 128 && text[length] != 0)
            ++length;
        Add(text, length * sizeof(TChar));
        Add(length);
    }
    std::uint64_t Value() const { return mValue; }

private:
    std::uint64_t mValue = 0xcbf29ce484222325ull;
};

std::string Hex(const std::vector<std::uint64_t>& values)
{
    std::string out;
    for (std::uint64_t value : values) {
        char text[32];
        std::snprintf(text, sizeof(text), "0x%016llxull,\n", static_cast<unsigned long long>(value));
        out += text;
    }
    return out;
}

// Blocks that differ from the recorded ones, with the whole list to record when they all moved
// on purpose.
void ExpectDigests(const std::vector<std::uint64_t>& actual, const std::vector<std::uint64_t>& recorded,
                   const char* what)
{
    ASSERT_EQ(actual.size(), recorded.size()) << what << "\n" << Hex(actual);
    for (std::size_t block = 0; block < actual.size(); ++block)
        EXPECT_EQ(actual[block], recorded[block]) << what << ": host indices " << block * kBlock128 << " to "
                                                  << (block + 1) * kBlock128 - 1 << " differ; now\n" << Hex(actual);
}

struct ParameterListInstance
{
    explicit ParameterListInstance(const BundleCopy& bundle) : module(bundle.Module().string()) {}

    bool Start()
    {
        if (!module.IsLoaded())
            return false;
        component = module.Create<IComponent>("vtsKVASIZephProc");
        if (!component || component->initialize(&host) != kResultOk)
            return false;
        controller = Query<IEditController>(component);
        return static_cast<bool>(controller);
    }
    ~ParameterListInstance()
    {
        if (component)
            component->terminate();
    }
    // Served on the message thread after every edit posted before it.
    void Settle()
    {
        MemoryStream stream;
        component->getState(&stream);
    }

    PluginModule module;
    HostContext host;
    IPtr<IComponent> component;
    IPtr<IEditController> controller;
};

// Per block of host indices: every field, the value, and at four positions and the default the
// text, its parse back, and the plain value both ways.
std::vector<std::uint64_t> ReadList(IEditController& controller)
{
    std::vector<std::uint64_t> blocks;
    Digest digest;
    const int32 count = controller.getParameterCount();
    for (int32 index = 0; index < count; ++index) {
        ParameterInfo info{};
        digest.Add(controller.getParameterInfo(index, info));
        digest.Add(info.id);
        digest.AddText(info.title);
        digest.AddText(info.shortTitle);
        digest.AddText(info.units);
        digest.Add(info.stepCount);
        digest.Add(info.defaultNormalizedValue);
        digest.Add(info.unitId);
        digest.Add(info.flags);
        digest.Add(controller.getParamNormalized(info.id));
        for (ParamValue position : {0.0, 0.25, 0.5, 1.0, info.defaultNormalizedValue}) {
            String128 text{};
            digest.Add(controller.getParamStringByValue(info.id, position, text));
            digest.AddText(text);
            ParamValue parsed = -7.0;
            digest.Add(controller.getParamValueByString(info.id, text, parsed));
            digest.Add(parsed);
            const ParamValue plain = controller.normalizedParamToPlain(info.id, position);
            digest.Add(plain);
            digest.Add(controller.plainParamToNormalized(info.id, plain));
        }
        if (index % kBlock128 == kBlock128 - 1 || index == count - 1) {
            blocks.push_back(digest.Value());
            digest = Digest();
        }
    }
    return blocks;
}

std::vector<std::uint64_t> ReadValues(IEditController& controller)
{
    std::vector<std::uint64_t> blocks;
    Digest digest;
    const int32 count = controller.getParameterCount();
    for (int32 index = 0; index < count; ++index) {
        ParameterInfo info{};
        controller.getParameterInfo(index, info);
        digest.Add(controller.getParamNormalized(info.id));
        if (index % kBlock128 == kBlock128 - 1 || index == count - 1) {
            blocks.push_back(digest.Value());
            digest = Digest();
        }
    }
    return blocks;
}

ParamID Helper(int32 channel, int32 controllerNumber)
{
    return static_cast<ParamID>(kFirstHelper + channel * 130 + controllerNumber);
}

class ZephHostParameters : public ::testing::Test
{
protected:
    BundleCopy bundle;
};

TEST_F(ZephHostParameters, TheListIsWhatHostsWereShownBefore)
{
    ParameterListInstance instance(bundle);
    ASSERT_TRUE(instance.Start()) << instance.module.Error();
    IEditController& controller = *instance.controller;
    ASSERT_EQ(controller.getParameterCount(), kExpectedCount);

    // The helpers keep their place in the list: the first, the last and their neighbours.
    const struct
    {
        int32 index;
        const char* title;
    } places[] = {
        {kFirstHelper, "MIDI CC helper 0 [1]"},
        {kFirstHelper + 129, "MIDI CC helper 129 [1]"},
        {kFirstHelper + 130, "MIDI CC helper 0 [2]"},
        {kFirstHelper + 16 * 130 - 1, "MIDI CC helper 129 [16]"},
    };
    for (const auto& place : places) {
        ParameterInfo info{};
        ASSERT_EQ(controller.getParameterInfo(place.index, info), kResultTrue) << place.index;
        EXPECT_EQ(ZephTest::HostText(info.title), place.title);
        EXPECT_EQ(info.id, static_cast<ParamID>(place.index));
        EXPECT_NE(info.flags & ParameterInfo::kIsHidden, 0);
    }
    for (int32 index : {0, kFirstHelper - 1}) {
        ParameterInfo info{};
        ASSERT_EQ(controller.getParameterInfo(index, info), kResultTrue) << index;
        EXPECT_EQ(ZephTest::HostText(info.title).rfind("MIDI CC helper", 0), std::string::npos) << index;
        EXPECT_EQ(info.id, static_cast<ParamID>(index));
    }
    ParameterInfo beyond{};
    EXPECT_EQ(controller.getParameterInfo(kExpectedCount, beyond), kResultFalse);
    EXPECT_EQ(controller.getParameterInfo(-1, beyond), kResultFalse);

    ExpectDigests(ReadList(controller),
                  {
                      0x447225e72c56de28ull,
                      0x5b620a20e140df10ull,
                      0x9cfa5e65f03f08d9ull,
                      0x66d6f9d0131349afull,
                      0x215264e4169eda4eull,
                      0xa05669ac67cbf3c9ull,
                      0x0d08a6514d849b1dull,
                      0x2b831f787ca2272dull,
                      0xc15a05ab8875664dull,
                      0x97f176bbcba4292dull,
                      0x2ef406ce0f8ccb5dull,
                      0xf2ea7e8ac0bfbbddull,
                      0xdecbb1358fcbe82dull,
                      0x17504bdb80d7cabdull,
                      0x6a89377cff042585ull,
                      0x93654e59a743ea7dull,
                      0xc250fcfaebd9995dull,
                      0x72023e62a59f972dull,
                      0x4e3d2fade25cb635ull,
                      0xbd080fce4745ec85ull,
                      0x90176683953b0565ull,
                      0x2e34e65d878115e9ull,
                  },
                  "parameter list");
}

TEST_F(ZephHostParameters, MidiMappingAnswersWhatItDidBefore)
{
    ParameterListInstance instance(bundle);
    ASSERT_TRUE(instance.Start()) << instance.module.Error();
    auto mapping = Query<IMidiMapping>(instance.controller);
    ASSERT_TRUE(mapping);
    Digest digest;
    for (int16 channel = -1; channel <= 16; ++channel) {
        for (CtrlNumber number = -1; number <= kCountCtrlNumber; ++number) {
            ParamID id = 0xdeadbeef;
            digest.Add(mapping->getMidiControllerAssignment(0, channel, number, id));
            digest.Add(id);
        }
    }
    ParamID id = 0xdeadbeef;
    digest.Add(mapping->getMidiControllerAssignment(1, 0, 7, id));
    digest.Add(id);
    ExpectDigests({digest.Value()}, {0xc60b3ecf4b784d78ull}, "MIDI mapping");
}

// Edits of helpers (in range, out of range, NaN, the "unset" -1) and of ordinary parameters, and
// the values a host reads back afterwards.
TEST_F(ZephHostParameters, HostEditsReadBackAsBefore)
{
    ParameterListInstance instance(bundle);
    ASSERT_TRUE(instance.Start()) << instance.module.Error();
    IEditController& controller = *instance.controller;
    Digest results;
    const struct
    {
        ParamID id;
        ParamValue value;
    } edits[] = {
        {Helper(0, 7), 0.3},
        {Helper(0, 7), 0.3},
        {Helper(3, 1), 1.0},
        {Helper(15, 129), 0.75},
        {Helper(2, 74), -1.0},
        {Helper(2, 74), 1.5},
        {Helper(4, 11), std::numeric_limits<double>::quiet_NaN()},
        {Helper(5, 64), 0.0},
        {Helper(0, 101), 0.0},
        {Helper(0, 100), 0.0},
        {Helper(0, 6), 2.0 / 127.0},
        {Helper(0, 38), 0.0},
        {static_cast<ParamID>(kFirstHelper - 1), 0.4},
        {0, 0.6},
        {1, 0.55},
        {3, 1.0},
        {static_cast<ParamID>(kExpectedCount), 0.2},
    };
    for (const auto& edit : edits) {
        results.Add(controller.setParamNormalized(edit.id, edit.value));
        results.Add(controller.getParamNormalized(edit.id));
    }
    instance.Settle();
    for (const auto& edit : edits)
        results.Add(controller.getParamNormalized(edit.id));
    ExpectDigests({results.Value()}, {0xacafbbd6046b9e7cull}, "edit results");
    ExpectDigests(ReadValues(controller),
                  {
                      0x02c97ac5ea4f0b61ull,
                      0xc7a444eed3a40d08ull,
                      0x9473c7053949f0f3ull,
                      0x326d57c6f6eb5f38ull,
                      0x1676fa31040d38daull,
                      0x22c409c001ef02e7ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x192ddc4e0249f818ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x51d88627df287325ull,
                      0x69c19912810e6c50ull,
                  },
                  "values after the edits");
}

} // namespace
