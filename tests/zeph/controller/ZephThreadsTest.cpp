// The built plug-in with three threads at once, as a host runs it: the host's thread moving
// parameters (ordinary ones and MIDI-controller helpers) and reading them back, the audio thread
// processing with automation and notes, and the plug-in's message thread pumping its queues.
// Run in the ThreadSanitizer tree, it proves the paths between them free of data races; in every
// tree, that the output stays finite and the host reads its own values back.

#include "BundleTestSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"
#include "wrapperlib/src/VST3/IMidiLearnControl.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::ProcessDataBuilder;
using ZephTest::Vst3::Query;

using ZephTest::kClassId;

TEST(ZephThreads, HostAudioAndMessageThreadsTogether)
{
    ZephTest::BundleCopy bundle;
    PluginModule module{bundle.Module().string()};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    ZephTest::Vst3::HostContext host;
    IPtr<IComponent> component = module.Create<IComponent>(kClassId);
    ASSERT_TRUE(component);
    ASSERT_EQ(component->initialize(&host), kResultOk);
    auto controller = Query<IEditController>(component);
    auto processor = Query<IAudioProcessor>(component);
    ASSERT_TRUE(controller && processor);
    ZephTest::Vst3::ComponentHandlerBase handler;
    controller->setComponentHandler(&handler);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);

    // Automatable parameters the host moves, and the helper of controller 74 on channel 1.
    std::vector<ParamID> moved;
    for (int32 index = 0; index < controller->getParameterCount() && moved.size() < 24; ++index) {
        ParameterInfo info{};
        if (controller->getParameterInfo(index, info) == kResultOk && (info.flags & ParameterInfo::kCanAutomate) != 0
            && (info.flags & (ParameterInfo::kIsProgramChange | ParameterInfo::kIsReadOnly)) == 0)
            moved.push_back(info.id);
    }
    ASSERT_EQ(moved.size(), 24u);
    // The host moves the first half and automates the second half in process.
    const std::size_t half = moved.size() / 2;
    const auto helper74 = static_cast<ParamID>(controller->getParameterCount() - 2080 + 74);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        ProcessDataBuilder data(256);
        for (int block = 0; !stop.load() || block < 8; ++block) {
            data.inputChanges.Clear();
            data.inputEvents.Clear();
            data.inputChanges.Set(moved[half + static_cast<std::size_t>(block) % half], 0, (block % 7) / 6.0);
            data.inputChanges.Set(helper74, 0, (block % 5) / 4.0);
            if (block % 16 == 0)
                data.inputEvents.AddNoteOn(0, static_cast<int16>(48 + block % 24), 0.7f);
            if (block % 16 == 8)
                data.inputEvents.AddNoteOff(0, static_cast<int16>(48 + (block - 8) % 24));
            processor->process(data.Block(256, true, 48000.0));
            for (std::size_t frame = 0; frame < 256; ++frame)
                if (!std::isfinite(data.OutputSample(0, 0, frame)))
                    finite.store(false);
            blocks.fetch_add(1);
        }
    });

    // The host's thread: values set, read back at once, and controllers through their helper;
    // midway MIDI learn is armed (controllers inside process then go to the message thread) and
    // a state is given back.
    auto learn = Query<Kestova::WrapperLib::IMidiLearnControl>(component);
    ASSERT_TRUE(learn);
    std::string state;
    for (int round = 0; round < 400; ++round) {
        if (round == 100) {
            EXPECT_EQ(learn->armMidiLearn(moved[half]), kResultOk);
        }
        if (round == 200) {
            Steinberg::MemoryStream saved;
            ASSERT_EQ(component->getState(&saved), kResultOk);
            state.assign(saved.getData(), static_cast<std::size_t>(saved.getSize()));
        }
        if (round == 300) {
            Steinberg::MemoryStream given(state.data(), static_cast<TSize>(state.size()));
            EXPECT_EQ(component->setState(&given), kResultOk);
            EXPECT_EQ(learn->armMidiLearn(Steinberg::Vst::kNoParamId), kResultOk);
        }
        const ParamID id = moved[static_cast<std::size_t>(round) % half];
        const double value = (round % 11) / 10.0;
        EXPECT_EQ(controller->setParamNormalized(id, value), kResultOk);
        EXPECT_NEAR(controller->getParamNormalized(id), value, 1e-6) << "parameter " << id;
        controller->setParamNormalized(helper74, (round % 3) / 2.0);
    }
    // The message thread's pump has run meanwhile (every 20 ms): wait for the audio side's blocks.
    while (blocks.load() < 64)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite.load()) << "non-finite output";

    controller->setComponentHandler(nullptr);
    processor->setProcessing(false);
    component->setActive(false);
    EXPECT_EQ(component->terminate(), kResultOk);
}

// One parameter as the host's scan sees it.
struct HostParameter
{
    ParamID id = 0;
    std::u16string title;
    std::u16string units;
    double defaultValue = 0.0;
    int32 steps = 0;
    int32 flags = 0;
    bool operator==(const HostParameter&) const = default;
};

std::vector<HostParameter> HostParameters(IEditController& controller)
{
    std::vector<HostParameter> table;
    for (int32 index = 0; index < controller.getParameterCount(); ++index) {
        ParameterInfo info{};
        if (controller.getParameterInfo(index, info) != kResultOk)
            continue;
        table.push_back({info.id, std::u16string(reinterpret_cast<const char16_t*>(info.title)),
                         std::u16string(reinterpret_cast<const char16_t*>(info.units)), info.defaultNormalizedValue,
                         info.stepCount, info.flags});
    }
    return table;
}

// Two instances made at once from two host threads share the description read once per
// process; each gets the whole parameter table, the same one.
TEST(ZephThreads, TwoInstancesMadeAtOnceGetTheSameParameters)
{
    ZephTest::BundleCopy bundle;
    PluginModule module{bundle.Module().string()};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    std::vector<HostParameter> tables[2];
    bool ready[2] = {false, false};
    std::atomic<int> waiting{2};
    auto make = [&](int which) {
        ZephTest::Vst3::HostContext host;
        waiting.fetch_sub(1);
        while (waiting.load() > 0)
            std::this_thread::yield();
        IPtr<IComponent> component = module.Create<IComponent>(kClassId);
        if (!component || component->initialize(&host) != kResultOk)
            return;
        if (auto controller = Query<IEditController>(component)) {
            tables[which] = HostParameters(*controller);
            ready[which] = true;
        }
        component->terminate();
    };
    std::thread first(make, 0);
    std::thread second(make, 1);
    first.join();
    second.join();
    ASSERT_TRUE(ready[0] && ready[1]);
    EXPECT_GT(tables[0].size(), 2000u); // the whole table (2713 host parameters today), not a part
    ASSERT_EQ(tables[0].size(), tables[1].size());
    for (std::size_t i = 0; i < tables[0].size(); ++i)
        ASSERT_EQ(tables[0][i], tables[1][i]) << "parameter " << i << " (id " << tables[0][i].id << ")";
}

// Two instances of one process share the engine's parameter tables and nothing they edit: a
// value set on one is not the other's, and the one made second goes on working after the first's end.
TEST(ZephThreads, InstancesOfOneProcessKeepTheirOwnValues)
{
    ZephTest::BundleCopy bundle;
    PluginModule module{bundle.Module().string()};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    ZephTest::Vst3::HostContext host;
    IPtr<IComponent> first = module.Create<IComponent>(kClassId);
    IPtr<IComponent> second = module.Create<IComponent>(kClassId);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->initialize(&host), kResultOk);
    ASSERT_EQ(second->initialize(&host), kResultOk);
    auto one = Query<IEditController>(first);
    auto two = Query<IEditController>(second);
    ASSERT_TRUE(one && two);
    ASSERT_EQ(HostParameters(*one), HostParameters(*two));

    // The first automatable continuous parameter: set on one instance only.
    ParamID id = 0;
    bool found = false;
    for (int32 index = 0; index < one->getParameterCount() && !found; ++index) {
        ParameterInfo info{};
        if (one->getParameterInfo(index, info) == kResultOk && info.stepCount == 0
            && (info.flags & ParameterInfo::kCanAutomate) != 0) {
            id = info.id;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    const double untouched = two->getParamNormalized(id);
    const double wanted = untouched < 0.5 ? 0.875 : 0.125;
    ASSERT_EQ(one->setParamNormalized(id, wanted), kResultOk);
    EXPECT_NEAR(one->getParamNormalized(id), wanted, 1e-6);
    EXPECT_EQ(two->getParamNormalized(id), untouched);

    first->terminate();
    first = nullptr;
    EXPECT_EQ(two->getParamNormalized(id), untouched);
    ASSERT_EQ(two->setParamNormalized(id, wanted), kResultOk);
    EXPECT_NEAR(two->getParamNormalized(id), wanted, 1e-6);
    auto processor = Query<IAudioProcessor>(second);
    ASSERT_TRUE(processor);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(second->setActive(true), kResultOk);
    EXPECT_EQ(second->setActive(false), kResultOk);
    second->terminate();
}

} // namespace
