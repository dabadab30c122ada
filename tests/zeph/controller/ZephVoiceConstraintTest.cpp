// The product's actions file on the built plug-in: unison and polyphony set through the host's
// setParamNormalized constrain each other, and the polyphony the rule leaves is the one the
// engine plays (a three-note chord sounds three fundamentals, or one).

#include "support/SoundAnalysis.h"
#include "support/vst3/ProcessingRate.h"
#include "BundleTestSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace fs = std::filesystem;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::ProcessDataBuilder;
using ZephTest::Vst3::Query;

using ZephTest::kClassId;
using ZephTest::kRate;
using ZephTest::kBlock;

const auto TitleText = ZephTest::HostText;

// The host's side: what the plug-in reports through performEdit, kept as the host's value of
// each parameter (the plug-in calls it on its message thread).
class HostHandler : public ZephTest::Vst3::ComponentHandlerBase
{
public:
    tresult PLUGIN_API performEdit(ParamID id, Vst::ParamValue value) override
    {
        std::lock_guard lock(mutex);
        values[id] = value;
        ++performs[id];
        return kResultOk;
    }

    std::mutex mutex;
    std::map<ParamID, Vst::ParamValue> values;
    std::map<ParamID, int> performs;
};

class VoiceConstraint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A private bundle copy and data folder: what the plug-in writes stays in the test.
        ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, scratch.Path() / "zeph_vst3.vst3");
        module = std::make_unique<PluginModule>((scratch.Path() / "zeph_vst3.vst3/Contents/x86_64-linux/zeph_vst3.so").string());
        ASSERT_TRUE(module->IsLoaded()) << module->Error();
        component = module->Create<IComponent>(kClassId);
        ASSERT_TRUE(component);
        ASSERT_EQ(component->initialize(&host), kResultOk);
        controller = Query<IEditController>(component);
        ASSERT_TRUE(controller);
        ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
        for (int32 i = 0; i < controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            if (controller->getParameterInfo(i, info) == kResultOk)
                ids[TitleText(info.title)] = info.id;
        }
        ASSERT_EQ(ids.count("Unison Voices"), 1u);
        ASSERT_EQ(ids.count("Polyphony"), 1u);
    }
    void TearDown() override
    {
        if (controller)
            controller->setComponentHandler(nullptr);
        if (component)
            component->terminate();
        controller = nullptr;
        component = nullptr;
        module.reset();
    }

    // The host's own change: the controller's value, and the host's.
    void Set(const std::string& title, double value)
    {
        ASSERT_EQ(controller->setParamNormalized(ids.at(title), value), kResultOk);
        std::lock_guard lock(handler.mutex);
        handler.values[ids.at(title)] = value;
    }
    // The host's value of `title` once the plug-in reported `expected` for it (bounded wait);
    // -1 when it never reported anything.
    double AwaitHostValue(const std::string& title, double expected)
    {
        for (int i = 0; i < 1000; ++i) {
            // The host keeps calling meanwhile (it reads its values): its calls deliver the edits
            // the plug-in's own thread made, on the host's thread.
            controller->getParamNormalized(ids.at(title));
            {
                std::lock_guard lock(handler.mutex);
                const auto found = handler.values.find(ids.at(title));
                if (found != handler.values.end() && std::abs(found->second - expected) <= 1e-6)
                    return found->second;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(handler.mutex);
        const auto found = handler.values.find(ids.at(title));
        return found != handler.values.end() ? found->second : -1.0;
    }
    double Get(const std::string& title) { return controller->getParamNormalized(ids.at(title)); }
    // Changes from the host's thread reach the parameters through the controller's message
    // queue: wait (bounded) for `title` to read `expected`, and answer what it reads.
    double Await(const std::string& title, double expected)
    {
        for (int i = 0; i < 1000 && std::abs(Get(title) - expected) > 1e-6; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Get(title);
    }

    // The host's values sent to the audio side, a C4-E4-G4 chord held, then how many of its three fundamentals sound (each within 20 dB
    // of the strongest).
    int SoundingFundamentals()
    {
        auto processor = Query<IAudioProcessor>(component);
        ProcessDataBuilder data(kBlock);
        ZephTest::Sound::Signal left;
        const int blocks = static_cast<int>(1.2 * kRate / kBlock);
        for (int block = 0; block < blocks + 40; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            // What the host sends the audio side: its own values, the partner the plug-in
            // reported through performEdit included.
            if (block == 0) {
                std::lock_guard lock(handler.mutex);
                for (const auto& [id, value] : handler.values)
                    data.inputChanges.Set(id, 0, value);
            }
            if (block == 10) {
                data.inputEvents.AddNoteOn(0, 60, 0.8f);
                data.inputEvents.AddNoteOn(1, 64, 0.8f);
                data.inputEvents.AddNoteOn(2, 67, 0.8f);
            }
            if (block == blocks) {
                for (int16 pitch : {60, 64, 67})
                    data.inputEvents.AddNoteOff(0, pitch);
            }
            EXPECT_EQ(processor->process(data.Block(kBlock, true, kRate)), kResultOk);
            if (block > 30 && block < blocks)
                for (int32 frame = 0; frame < kBlock; ++frame)
                    left.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        {
            const ZephTest::Sound::FloatScan scan = ZephTest::Sound::Scan(left);
            EXPECT_EQ(scan.nans + scan.infinities, 0u) << "no NaN or infinity";
        }
        const std::size_t n = ZephTest::Sound::PowerOfTwoAtMost(left.size());
        const ZephTest::Sound::Spectrum spectrum = ZephTest::Sound::PowerSpectrum(left, kRate, 0, n);
        std::vector<double> powers;
        for (double hz : {261.63, 329.63, 392.0})
            powers.push_back(spectrum.PowerAround(hz, 4));
        const double strongest = *std::max_element(powers.begin(), powers.end());
        int sounding = 0;
        for (double power : powers)
            sounding += power > strongest * 0.01 ? 1 : 0;
        return strongest > 1e-8 ? sounding : 0;
    }

    ZephTest::ScratchFolder scratch;
    ZephTest::ScopedEnv programData{"ZEPH_PROGRAMDATA", nullptr};
    ZephTest::ScopedEnv dataHome{"XDG_DATA_HOME", (scratch.Path() / "datahome").c_str()};
    HostContext host;
    HostHandler handler;
    std::unique_ptr<PluginModule> module;
    IPtr<IComponent> component;
    IPtr<IEditController> controller;
    std::map<std::string, ParamID> ids;
};

} // namespace

TEST_F(VoiceConstraint, UnisonAndPolyphonyFollowEachOtherThroughTheHost)
{
    auto processor = Query<IAudioProcessor>(component);
    ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);

    // 16 voices, then 8 unison voices: nothing to constrain (and the constraint has seen a
    // unison change, so it acts from now on).
    Set("Polyphony", 1.0);
    Set("Unison Voices", 1.0);
    EXPECT_DOUBLE_EQ(Await("Unison Voices", 1.0), 1.0);
    EXPECT_DOUBLE_EQ(Await("Polyphony", 1.0), 1.0);

    // Polyphony down to 1 voice takes the unison down to 1 voice, and the host hears of it.
    Set("Polyphony", 0.0);
    EXPECT_NEAR(Await("Unison Voices", 0.0), 0.0, 1e-6);
    EXPECT_NEAR(AwaitHostValue("Unison Voices", 0.0), 0.0, 1e-6);

    // 8 unison voices lift the polyphony to its "8" item, step 7 of 9.
    Set("Unison Voices", 1.0);
    EXPECT_NEAR(Await("Polyphony", 7.0 / 9.0), 7.0 / 9.0, 1e-6);
    EXPECT_NEAR(AwaitHostValue("Polyphony", 7.0 / 9.0), 7.0 / 9.0, 1e-6);
    EXPECT_EQ(SoundingFundamentals(), 3) << "8 voices play the whole chord";

    // Back to one voice of polyphony: the unison follows, and the chord plays one note.
    Set("Polyphony", 0.0);
    EXPECT_NEAR(AwaitHostValue("Unison Voices", 0.0), 0.0, 1e-6);
    EXPECT_EQ(SoundingFundamentals(), 1) << "1 voice plays one note of the chord";

    ASSERT_EQ(processor->setProcessing(false), kResultOk);
    ASSERT_EQ(component->setActive(false), kResultOk);
}
