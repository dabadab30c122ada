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

using ZephTest::kClassId;

// ZEPH_TEARDOWN_ROUNDS sets the number of rounds (the sanitizer runs use more).
int Rounds()
{
    const char* text = std::getenv("ZEPH_TEARDOWN_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 4;
}

// A host run loop that holds a reference to each event and timer handler registered with it and
// drops the references only later, as a loop that finalizes its sources on a later turn does.
class HoldingRunLoop : public RunLoop
{
public:
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        Hold(handler);
        return RunLoop::registerEventHandler(handler, fd);
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        Hold(handler);
        return RunLoop::registerTimer(handler, milliseconds);
    }
    // Releases every held reference and answers what the last release answered (0 once the
    // handler has no owner left).
    uint32 ReleaseHeld()
    {
        uint32 last = 1;
        for (FUnknown* handler : mHeld)
            last = handler->release();
        mHeld.clear();
        return last;
    }
    std::size_t Held() const { return mHeld.size(); }

private:
    void Hold(FUnknown* handler)
    {
        if (handler == nullptr)
            return;
        handler->addRef();
        mHeld.push_back(handler);
    }
    std::vector<FUnknown*> mHeld;
};

// The handler the plug-in registered stays alive until the host's last reference goes, also when
// that is after terminate and after the component's release (under the sanitizer a use after
// free otherwise; the heap damage a host then reports at its exit).
TEST(ZephTeardownLoop, AHostReleasingItsHandlerReferencesLateFindsThemAlive)
{
    BundleCopy bundle;
    for (int round = 0; round < 2; ++round)
    {
        HoldingRunLoop loop;
        HostContext host("Zeph Probe", &loop);
        PluginModule module(bundle.Module().string());
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        IPtr<IComponent> component = module.Create<IComponent>(kClassId);
        ASSERT_TRUE(component);
        ASSERT_EQ(component->initialize(&host), kResultOk);
        for (int i = 0; i < 3; ++i)
            loop.Pump(0);
        EXPECT_GE(loop.Held(), 1u);
        ASSERT_EQ(component->terminate(), kResultOk);
        component = nullptr;
        EXPECT_EQ(loop.ReleaseHeld(), 0u) << "the host's references are the last ones";
        // Whatever the loop still calls after its references went must find nothing to do.
        loop.Pump(0);
    }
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

namespace {

// A host that ends its process with the module still loaded: the module's own objects are
// destroyed by the process's exit, after the host's (no ModuleExit, no dlclose). The instance is
// terminated and released first, or (a careless host) left initialised and active.
// Left loaded on purpose; held here so that leak checkers see them reachable.
PluginModule* gLeftLoaded[4] = {};

void PlayAndLeaveLoaded(bool terminate)
{
    static BundleCopy bundle;
    static HostContext host;
    auto* module = new PluginModule(bundle.Module().string()); // never deleted: the process ends with it
    gLeftLoaded[terminate ? 0 : 1] = module;
    ASSERT_TRUE(module->IsLoaded()) << module->Error();
    IPtr<IComponent> component = module->Create<IComponent>(kClassId);
    ASSERT_TRUE(component);
    ASSERT_EQ(component->initialize(&host), kResultOk);
    auto processor = Query<IAudioProcessor>(component);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);
    ProcessDataBuilder data(512);
    data.inputEvents.AddNoteOn(0, 60, 0.8f);
    for (int block = 0; block < 20; ++block)
    {
        processor->process(data.Block(512, true, 48000.0));
        data.inputEvents.Clear();
    }
    if (!terminate)
    {
        component->addRef(); // kept past the end of the test, as the host keeps it
        return;
    }
    processor->setProcessing(false);
    component->setActive(false);
    component->terminate();
}

TEST(ZephTeardownAtExit, TerminatedInstanceWithTheModuleLeftLoaded)
{
    PlayAndLeaveLoaded(true);
}

TEST(ZephTeardownAtExit, ActiveInstanceWithTheModuleLeftLoaded)
{
    PlayAndLeaveLoaded(false);
}

} // namespace
