// The built module loaded, played and unloaded over and over, as a host that opens and closes a
// session per render does: create, initialize, play on an audio thread while the host's thread
// reads the state, then the ways hosts end (terminate before or after setActive(false), the
// component released after the factory, a host run loop or JUCE's own message thread), the
// factory released, ModuleExit and dlclose. Run under AddressSanitizer this is the loop that
// looks for heap damage at teardown; in the plain build it checks that every round plays.

#include "BundleTestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ZephTest::BundleCopy;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::ProcessDataBuilder;
using ZephTest::Vst3::Query;
using ZephTest::Vst3::RunLoop;

const char kClassId[] = "vtsKVASIZephProc";

// ZEPH_TEARDOWN_ROUNDS sets the number of rounds (the sanitizer runs use more).
int Rounds()
{
    const char* text = std::getenv("ZEPH_TEARDOWN_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 4;
}

TEST(ZephTeardownLoop, CreatePlayTerminateUnloadRepeatedly)
{
    BundleCopy bundle;
    for (int round = 0; round < Rounds(); ++round)
    {
        const int way = round % 4;
        RunLoop loop;
        HostContext host("Zeph Probe", way == 3 ? &loop : nullptr);
        auto module = std::make_unique<PluginModule>(bundle.Module().string());
        ASSERT_TRUE(module->IsLoaded()) << module->Error();
        IPtr<IComponent> component = module->Create<IComponent>(kClassId);
        ASSERT_TRUE(component);
        ASSERT_EQ(component->initialize(&host), kResultOk) << "round " << round;
        auto processor = Query<IAudioProcessor>(component);
        ASSERT_TRUE(processor);
        ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(true), kResultOk);
        ASSERT_EQ(processor->setProcessing(true), kResultOk);

        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0};
        double peak = 0.0;
        std::thread audio([&] {
            // Buffers of exactly each block's length, as hosts that split blocks give them: a
            // write past the block's end is a heap overflow the sanitizer reports.
            const int32 sizes[] = {512, 17, 1, 300, 511, 64};
            std::vector<std::unique_ptr<ProcessDataBuilder>> builders;
            for (const int32 size : sizes)
                builders.push_back(std::make_unique<ProcessDataBuilder>(size));
            while (!stop.load() || blocks.load() < 60)
            {
                const std::size_t which = static_cast<std::size_t>(blocks.load()) % builders.size();
                ProcessDataBuilder& data = *builders[which];
                data.inputEvents.Clear();
                if (blocks.load() == 0)
                    for (int16 pitch : {57, 64, 69})
                        data.inputEvents.AddNoteOn(0, pitch, 0.8f);
                processor->process(data.Block(sizes[which], true, 48000.0));
                for (int32 i = 0; i < sizes[which]; ++i)
                    peak = std::max(peak, std::fabs(static_cast<double>(data.OutputSample(0, 0, static_cast<std::size_t>(i)))));
                ++blocks;
            }
        });
        for (int i = 0; i < 3; ++i)
        {
            MemoryStream state;
            EXPECT_EQ(component->getState(&state), kResultOk);
            if (way == 3)
                loop.Pump(1);
        }
        stop.store(true);
        audio.join();
        EXPECT_GT(peak, 1e-3) << "round " << round;

        switch (way)
        {
        case 0: // by the rules
            processor->setProcessing(false);
            component->setActive(false);
            component->terminate();
            break;
        case 1: // terminate while still active
            component->terminate();
            break;
        case 2: // the factory released before the component
            processor->setProcessing(false);
            component->setActive(false);
            module->ReleaseFactory();
            component->terminate();
            break;
        case 3: // a host run loop drives JUCE
            processor->setProcessing(false);
            component->setActive(false);
            component->terminate();
            for (int i = 0; i < 3; ++i)
                loop.Pump(0);
            break;
        }
        processor = nullptr;
        component = nullptr;
        module.reset(); // ModuleExit and dlclose
    }
}

} // namespace
