// The built module's MIDI mapping as a host sees it: controllers map to their helper parameters,
// the description's own pitch bend keeps its parameter, and a controller that the user's MIDI
// learn file assigns moves its parameter when the host sends it as a helper change.

#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include "platform/Utf16.h"
#include "support/TestSupport.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <gtest/gtest.h>

#include <chrono>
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
        std::filesystem::copy(ZEPH_VST3_BUNDLE, bundle, std::filesystem::copy_options::recursive);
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

// Waits (a bounded number of short sleeps) until the plug-in's message thread has applied a value.
bool WaitForValue(IEditController& controller, ParamID id, double value)
{
    for (int tries = 0; tries < 1000; ++tries) {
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

} // namespace
