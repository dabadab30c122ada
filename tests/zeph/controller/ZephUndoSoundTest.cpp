// Undo and redo through the product controller reach the real engine: a note played before an
// edit of "Filter Cutoff", after it, after its undo and after its redo, each measured by how much
// of its energy lies above 1 kHz.

#include "support/MessageThreadCall.h"
#include "basictools/resources/Resources.h"
#include "support/SoundAnalysis.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "support/vst3/BundleController.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using ZephTest::BundleController;
using ZephTest::EchoingHandler;

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::WrapperLib;

constexpr std::int64_t kMs = 1'000'000;

using ZephTest::OnMessageThread;

class ZephUndoSound : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    void SetUp() override
    {
        controller = new BundleController();
        // The history's clock is the test's from the start, so the guards are measured on it.
        controller->GetUndoSystem().SetClock([this] { return now.load(); });
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] { controller->setComponentHandler(&handler); });
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
    }
    void TearDown() override
    {
        controller->setProcessing(false);
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    // Plays A3 for 0.6 s and lets it release for 4 s; answers the held part after 0.25 s.
    std::vector<float> PlayNote()
    {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> held;
        // The host's next call delivers the edits the plug-in's own thread made (this host offers
        // no run loop), on the host's thread; a host reads values while an editor shows.
        controller->getParamNormalized(0);
        const int heldBlocks = static_cast<int>(0.6 * kRate / kBlock);
        const int releaseBlocks = static_cast<int>(4.0 * kRate / kBlock);
        for (int block = 0; block < heldBlocks + releaseBlocks; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, 57, 0.9f);
            }
            if (block == heldBlocks)
                data.inputEvents.AddNoteOff(0, 57);
            ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            if (block < heldBlocks && block * kBlock >= static_cast<int>(0.25 * kRate))
                for (int32 frame = 0; frame < kBlock; ++frame)
                    held.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return held;
    }

    // Share of the energy between 50 Hz and 12 kHz that lies above 1 kHz, in dB.
    static double BrightnessDb(const std::vector<float>& held)
    {
        for (const float sample : held)
            EXPECT_TRUE(std::isfinite(sample));
        const ZephTest::Sound::Brightness brightness = ZephTest::Sound::MeasureBrightness(held, kRate);
        EXPECT_GT(brightness.bandEnergy, 1e-9) << "the note sounds";
        return brightness.db;
    }

    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    BundleController* controller = nullptr;
    std::atomic<std::int64_t> now{1'000'000 * kMs};
};

TEST_F(ZephUndoSound, UndoAndRedoOfTheFilterCutoffBringBackEachSound)
{
    std::uint32_t index = 0;
    ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Filter_Freq", index));
    const std::uint32_t cutoff = MakeParamId(0, index);
    ASSERT_EQ(controller->GetParam(cutoff).GetName(), "Filter Cutoff");
    float original = 0.0f;
    OnMessageThread([&] { original = controller->GetParamFloat(cutoff); });
    ASSERT_GT(original, 0.3f) << "an open filter to close";

    const double before = BrightnessDb(PlayNote());

    // The editor closes the filter, well after the history was started.
    now += 10'000 * kMs;
    OnMessageThread([&] { controller->SetParamValue(10, cutoff, 0.05f); });
    std::int32_t steps = 0;
    OnMessageThread([&] { steps = controller->GetUndoSystem().GetSize(); });
    ASSERT_EQ(steps, 1);
    const double changed = BrightnessDb(PlayNote());

    now += 500 * kMs;
    OnMessageThread([&] { controller->GetUndoSystem().Undo(); });
    float undone = 0.0f;
    OnMessageThread([&] { undone = controller->GetParamFloat(cutoff); });
    EXPECT_FLOAT_EQ(undone, original);
    const double afterUndo = BrightnessDb(PlayNote());

    now += 500 * kMs;
    OnMessageThread([&] { controller->GetUndoSystem().Redo(); });
    const double afterRedo = BrightnessDb(PlayNote());

    // The patch drifts by about 2 dB from one note to the next (the same in every run); the
    // filter moves the measure by more than 10 dB.
    EXPECT_LT(changed, before - 8.0) << "closing the filter darkens the sound";
    EXPECT_NEAR(afterUndo, before, 3.0) << "undo brings the original sound back";
    EXPECT_GT(afterUndo, changed + 8.0);
    EXPECT_NEAR(afterRedo, changed, 3.0) << "redo brings the changed sound back";
    EXPECT_LT(afterRedo, afterUndo - 8.0);
}

} // namespace
