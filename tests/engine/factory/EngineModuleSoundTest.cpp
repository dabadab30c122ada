// The built zephProcessor.so, loaded as the plug-in loads it and driven block by block as the
// plug-in's engine host drives it, plays in tune, at a sensible level and falls silent after the
// release: the whole path from the exported factory to the output buffers.

#include "../support/SoundKit.h"
#include "../support/TestPatch.h"

#include "engine/factory/ModuleEntry.h"
#include "tools/enginehost/EngineHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_ENGINE_MODULE
#error "ZEPH_ENGINE_MODULE must name the built zephProcessor.so"
#endif

namespace ZephTest {
namespace {

using namespace Kestova::Processor;

struct SoundModuleCloser
{
    void operator()(void* handle) const
    {
        if (handle != nullptr)
            dlclose(handle);
    }
};

struct Take
{
    Sound::Signal left;
    Sound::Signal right;
};

class ModuleSound : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        module.reset(dlopen(ZEPH_ENGINE_MODULE, RTLD_NOW | RTLD_LOCAL));
        ASSERT_NE(module, nullptr) << dlerror();
        const auto getFactory =
            reinterpret_cast<GetProcessorFactoryFunction>(dlsym(module.get(), kProcessorFactoryExportName));
        ASSERT_NE(getFactory, nullptr) << dlerror();
        host = std::make_unique<Zeph::Host::EngineHost>(std::unique_ptr<IProcessorFactory>(getFactory()), GetParam());
        // The documented test patch, by name, inside a preset load as the plug-in writes one.
        SetByName("PresetLoading", 1.0f);
        host->RunBlock();
        for (const PatchValue& value : kTestPatch)
            SetByName(value.name, value.normalized);
        SetByName("PresetLoading", 0.0f);
        host->RunBlock();
    }

    void SetByName(const std::string& name, float normalized)
    {
        const auto index = host->FindParameter(name);
        ASSERT_TRUE(index.has_value()) << "the module has no parameter " << name;
        host->SetParameter(*index, normalized);
    }

    void Render(double seconds, Take& take)
    {
        const auto blocks = static_cast<int>(std::ceil(seconds * host->SampleRate() / host->Frames()));
        for (int b = 0; b < blocks; ++b) {
            host->RunBlock();
            take.left.insert(take.left.end(), host->Left(), host->Left() + host->Frames());
            take.right.insert(take.right.end(), host->Right(), host->Right() + host->Frames());
        }
    }

    // Declared first so that it closes after the host and its factory are gone.
    std::unique_ptr<void, SoundModuleCloser> module;
    std::unique_ptr<Zeph::Host::EngineHost> host;
};

TEST_P(ModuleSound, A4PlaysInTuneAndStopsAfterTheRelease)
{
    const double rate = GetParam();
    Take held;
    host->NoteOn(69, 100);
    Render(1.0, held);
    const auto settled = static_cast<std::size_t>(0.4 * rate);
    const std::size_t span = Sound::PowerOfTwoAtMost(held.left.size() - settled);
    const double hz = Sound::EstimateFrequency(held.left, rate, settled, span, 300.0, 600.0);
    EXPECT_NEAR(Sound::Cents(hz, 440.0), 0.0, 1.2) << rate << " Hz: " << hz;
    const double level = Sound::Rms(held.left, settled);
    EXPECT_GT(level, 0.01) << rate << " Hz";
    EXPECT_LT(Sound::Peak(held.left, settled), 1.0f) << rate << " Hz";
    EXPECT_NEAR(Sound::Rms(held.right, settled), level, 0.05 * level) << "both channels carry the voice";
    EXPECT_TRUE(Sound::Scan(held.left).Clean());

    Take released;
    host->NoteOff(69);
    Render(3.0, released);
    const auto tail = released.left.size() - static_cast<std::size_t>(0.1 * rate);
    EXPECT_LT(Sound::Peak(released.left, tail), 1e-4f) << rate << " Hz: silent after the release";
    EXPECT_TRUE(Sound::Scan(released.left).Clean()) << "no NaN, infinity or subnormal on the way out";
}

INSTANTIATE_TEST_SUITE_P(Rates, ModuleSound, ::testing::Values(44100.0f, 48000.0f, 96000.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

// A host can announce any positive rate. Far below audio rates a per-sample phase step grows
// past what a float can wrap; the module sets itself up for 44100 Hz instead and plays.
class TinyRateSound : public ModuleSound
{
};

TEST_P(TinyRateSound, ARateFarBelowAudioRatesPlaysAsTheFallbackRate)
{
    host->NoteOn(69, 100);
    Take held;
    for (int b = 0; b < 4000; ++b) {
        host->RunBlock();
        held.left.insert(held.left.end(), host->Left(), host->Left() + host->Frames());
    }
    EXPECT_TRUE(Sound::Scan(held.left).Clean());
    EXPECT_GT(Sound::Rms(held.left, held.left.size() / 2), 0.01) << "the voice sounds";
}

INSTANTIATE_TEST_SUITE_P(Rates, TinyRateSound, ::testing::Values(1e-30f, 1e-5f, 1e-3f, 4000.0f),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A plug-in sets its engine up once when it loads and the host sets it up again before playing,
// often at the same rate, with the sound's values applied in between. The second set-up, which
// then lays nothing out again, plays what a full one plays, sample for sample: with a delay and
// a reverb in the rack, a held chord and its tail.
TEST(ModuleSetUp, ASecondSetUpAtTheSameRateBeforeAnyBlockPlaysAsAFullOne)
{
    std::unique_ptr<void, SoundModuleCloser> module(dlopen(ZEPH_ENGINE_MODULE, RTLD_NOW | RTLD_LOCAL));
    ASSERT_NE(module, nullptr) << dlerror();
    const auto getFactory =
        reinterpret_cast<GetProcessorFactoryFunction>(dlsym(module.get(), kProcessorFactoryExportName));
    ASSERT_NE(getFactory, nullptr) << dlerror();
    constexpr float kRate = 48000.0f;
    constexpr float kOtherRate = 96000.0f;
    std::vector<std::pair<std::string, float>> values;
    for (const PatchValue& value : kTestPatch)
        values.emplace_back(value.name, value.normalized);
    for (const auto& value : std::vector<std::pair<std::string, float>>{{"FX_Enable", 1.0f}, {"FX_Routing", 0.0f},
                                                                        {"FX1_ModuleType", 2.0f / 9.0f}, {"FX1_Bypass", 0.0f},
                                                                        {"FX1_Dry_Wet", 1.0f}, {"FX1_Delay_Feedback", 0.5f},
                                                                        {"FX2_ModuleType", 1.0f / 9.0f}, {"FX2_Bypass", 0.0f},
                                                                        {"FX2_Dry_Wet", 1.0f}})
        values.push_back(value);
    // reference: set up at another rate before the values, so that its last set-up is a full one;
    // playedFirst: a chord sounds into the rack before the values and the second set-up, which
    // must then clear it.
    auto play = [&](bool reference, bool playedFirst) {
        Zeph::Host::EngineHost host(std::unique_ptr<IProcessorFactory>(getFactory()), kRate);
        if (playedFirst) {
            host.SetParameterByName("FX_Enable", 1.0f);
            host.SetParameterByName("FX1_ModuleType", 2.0f / 9.0f);
            host.SetParameterByName("FX1_Bypass", 0.0f);
            host.SetParameterByName("FX1_Delay_Feedback", 0.9f);
            host.NoteOn(60, 127);
            for (int b = 0; b < 200; ++b)
                host.RunBlock();
            host.NoteOff(60);
            host.RunBlock();
        }
        if (reference)
            host.Processor().SetUpProcessing(&kOtherRate);
        for (const auto& [name, normalized] : values) {
            const auto index = host.FindParameter(name);
            EXPECT_TRUE(index.has_value()) << name;
            if (index.has_value())
                host.Processor().SetParameter(*index, normalized);
        }
        host.Processor().SetUpProcessing(&kRate);
        Take take;
        for (const std::uint8_t note : {48, 55, 64})
            host.NoteOn(note, 100);
        const auto record = [&](int blocks) {
            for (int b = 0; b < blocks; ++b) {
                host.RunBlock();
                take.left.insert(take.left.end(), host.Left(), host.Left() + host.Frames());
                take.right.insert(take.right.end(), host.Right(), host.Right() + host.Frames());
            }
        };
        record(600);
        for (const std::uint8_t note : {48, 55, 64})
            host.NoteOff(note);
        record(1200);
        return take;
    };
    for (const bool playedFirst : {false, true}) {
        SCOPED_TRACE(playedFirst ? "a chord played before" : "nothing played before");
        const Take full = play(true, playedFirst);
        const Take second = play(false, playedFirst);
        ASSERT_EQ(full.left.size(), second.left.size());
        EXPECT_GT(Sound::Rms(full.left, 0), 0.01) << "the chord sounds";
        std::size_t differing = 0;
        for (std::size_t n = 0; n < full.left.size(); ++n)
            differing += (full.left[n] != second.left[n] || full.right[n] != second.right[n]) ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

} // namespace
} // namespace ZephTest
