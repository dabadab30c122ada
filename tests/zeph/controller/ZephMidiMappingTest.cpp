// The built module's MIDI mapping as a host sees it: controllers map to their helper parameters,
// the description's own pitch bend keeps its parameter, and a controller that the user's MIDI
// learn file assigns moves its parameter when the host sends it as a helper change.

#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include "BundleTestSupport.h"
#include "platform/Utf16.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/VST3/IMidiLearnControl.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>
#include <filesystem>
#include <string>
#include <thread>

#ifndef ZEPH_VST3_MODULE
#error "ZEPH_VST3_MODULE must name the built zeph_vst3.so"
#endif

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::Query;

const char kClassId[] = "vtsKVASIZephProc";

// A copy of the built bundle whose user folder holds a MIDI learn file: controller 7 of channel 1
// drives the filter cutoff over 0.2 .. 0.6.
class LearnedBundle
{
public:
    LearnedBundle()
    {
        const std::filesystem::path bundle = folder.Path() / "zeph_vst3.vst3";
        ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, bundle);
        std::filesystem::create_directories(bundle / "Contents" / "tmp");
        ZephTest::WriteFile(bundle / "Contents" / "tmp" / "plugin.prefmidi.xml",
                            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<defaultmidiconfig name=\"Desk\"/>\n"
                            "<midiconfig name=\"Desk\">\n"
                            "<assignment controller=\"7\" channel=\"0\" param=\"Filter_Freq\" min=\"0.2\" max=\"0.6\"/>\n"
                            "</midiconfig>\n</rootnode>\n");
        module = (bundle / "Contents" / "x86_64-linux" / "zeph_vst3.so").string();
    }

    ZephTest::ScratchFolder folder;
    std::string module;
};

ParamID FindByTitle(IEditController& controller, const std::u16string& title)
{
    for (int32 index = 0; index < controller.getParameterCount(); ++index) {
        ParameterInfo info{};
        if (controller.getParameterInfo(index, info) == kResultOk
            && std::u16string(reinterpret_cast<const char16_t*>(info.title)) == title)
            return info.id;
    }
    return kNoParamId;
}

// Waits (up to 10 s of short sleeps) until the plug-in's message thread has applied a value.
bool WaitForValue(IEditController& controller, ParamID id, double value)
{
    for (int tries = 0; tries < 2000; ++tries) {
        if (std::abs(controller.getParamNormalized(id) - value) < 1e-4)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(ZephMidiMapping, ALearnedControllerSentByTheHostMovesItsParameter)
{
    LearnedBundle bundle;
    PluginModule module{bundle.module};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    IPtr<IComponent> component = module.Create<IComponent>(reinterpret_cast<const char*>(kClassId));
    ASSERT_TRUE(component);
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    auto controller = Query<IEditController>(component);
    auto mapping = Query<IMidiMapping>(component);
    ASSERT_TRUE(controller && mapping);

    const auto firstHelper = static_cast<ParamID>(controller->getParameterCount() - 2080);
    ParamID id = kNoParamId;
    struct Case { int16 channel; CtrlNumber number; ParamID expected; };
    const Case cases[] = {{0, 7, firstHelper + 7}, {15, 7, firstHelper + 15 * 130 + 7}, {15, kAfterTouch, kNoParamId},
                          {3, 74, firstHelper + 3 * 130 + 74}};
    for (const Case& c : cases) {
        ASSERT_EQ(mapping->getMidiControllerAssignment(0, c.channel, c.number, id), kResultOk) << c.number;
        if (c.expected != kNoParamId) {
            EXPECT_EQ(id, c.expected) << c.channel << " " << c.number;
        } else {
            EXPECT_LT(id, firstHelper) << "the description's own aftertouch parameter";
        }
    }
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, kCountCtrlNumber, id), kResultFalse);

    const ParamID cutoff = FindByTitle(*controller, u"Filter Cutoff");
    ASSERT_NE(cutoff, kNoParamId);
    // The range is kept in 7-bit steps: 25/127 .. 76/127.
    const double low = 25.0 / 127.0;
    const double high = 76.0 / 127.0;
    for (const double x : {1.0, 0.0, 0.5}) {
        ASSERT_EQ(controller->setParamNormalized(firstHelper + 7, x), kResultOk);
        const double expected = low + (high - low) * x;
        EXPECT_TRUE(WaitForValue(*controller, cutoff, expected))
            << "controller at " << x << ": cutoff " << controller->getParamNormalized(cutoff) << ", expected " << expected;
    }

    EXPECT_EQ(component->terminate(), kResultOk);
}

// The host's component handler that keeps the plug-in's edits for the next block, as a host
// hands performEdit values to the processor.
class ForwardingHandler : public ZephTest::Vst3::ComponentHandlerBase
{
public:
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
    {
        std::lock_guard lock(mLock);
        mEdits.emplace_back(id, value);
        return kResultOk;
    }
    std::vector<std::pair<ParamID, ParamValue>> Take()
    {
        std::lock_guard lock(mLock);
        return std::exchange(mEdits, {});
    }

private:
    std::mutex mLock;
    std::vector<std::pair<ParamID, ParamValue>> mEdits;
};

// A host that delivers controllers through setParamNormalized (and, as VST 3 hosts do, the same
// change to the processor): with learn armed on the cutoff the first controller 74 binds it; the
// next values move the cutoff at once and the sound (power above 2 kHz of a held A2).
TEST(ZephMidiMapping, ALearnedControllerFromSetParamNormalizedMovesTheCutoffAndTheSound)
{
    ZephTest::BundleCopy bundle;
    PluginModule module{bundle.Module().string()};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    ZephTest::Vst3::HostContext host;
    IPtr<IComponent> component = module.Create<IComponent>(reinterpret_cast<const char*>(kClassId));
    ASSERT_TRUE(component);
    ASSERT_EQ(component->initialize(&host), kResultOk);
    auto controller = Query<IEditController>(component);
    auto processor = Query<IAudioProcessor>(component);
    auto learn = Query<Kestova::WrapperLib::IMidiLearnControl>(component);
    ASSERT_TRUE(controller && processor && learn);
    ForwardingHandler handler;
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);

    const ParamID cutoff = FindByTitle(*controller, u"Filter Cutoff");
    ASSERT_NE(cutoff, kNoParamId);
    const auto helper74 = static_cast<ParamID>(controller->getParameterCount() - 2080 + 74);
    ASSERT_EQ(learn->armMidiLearn(cutoff), kResultOk);
    ASSERT_EQ(controller->setParamNormalized(helper74, 64.0 / 127.0), kResultOk);
    int32 number = -1;
    int32 channel = -1;
    ASSERT_EQ(learn->getMidiLearnAssignment(cutoff, number, channel), kResultOk);
    EXPECT_EQ(number, 74);
    EXPECT_EQ(channel, 0);
    ASSERT_EQ(learn->armMidiLearn(kNoParamId), kResultOk);

    // Half a second of a held A2 after the controller moved to x; the power above 2 kHz in dB.
    ZephTest::Vst3::ProcessDataBuilder data(512);
    const auto play = [&](double x) {
        EXPECT_EQ(controller->setParamNormalized(helper74, x), kResultOk);
        EXPECT_NEAR(controller->getParamNormalized(cutoff), x, 1e-6) << "the cutoff follows at once";
        ZephTest::Sound::Signal left;
        for (int block = 0; block < 48; ++block) {
            data.inputChanges.Clear();
            data.inputEvents.Clear();
            if (block == 0) {
                // As a VST 3 host does: the controller's change also goes to the processor.
                data.inputChanges.Set(helper74, 0, x);
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, 45, 0.8f);
            }
            EXPECT_EQ(processor->process(data.Block(512, true, 48000.0)), kResultOk);
            for (std::size_t frame = 0; frame < 512; ++frame)
                left.push_back(data.OutputSample(0, 0, frame));
        }
        data.inputEvents.Clear();
        data.inputEvents.AddNoteOff(0, 45);
        processor->process(data.Block(512, true, 48000.0));
        const auto spectrum = ZephTest::Sound::PowerSpectrum(left, 48000.0, left.size() - 16384, 16384,
                                                             ZephTest::Sound::Window::Hann);
        double above = 0.0;
        for (std::size_t k = spectrum.BinOf(2000.0) + 1; k < spectrum.power.size(); ++k)
            above += spectrum.power[k];
        return 10.0 * std::log10(std::max(above, 1e-30));
    };
    const double open = play(1.0);
    const double closed = play(0.0);
    EXPECT_GT(open, -60.0) << "the open filter passes the upper partials";
    EXPECT_GE(open - closed, 20.0) << "open " << open << " dB, closed " << closed << " dB";

    controller->setComponentHandler(nullptr);
    processor->setProcessing(false);
    component->setActive(false);
    EXPECT_EQ(component->terminate(), kResultOk);
}

} // namespace
