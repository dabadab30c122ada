// What the arpeggiator writes into its lanes reaches the product controller of the built bundle,
// as an editor reads it: a pitch of 1 that the Major scale moves is 0 in the controller, and the
// deviations it draws every step at a randomise rate follow the engine's draws without becoming
// steps of the undo history; the pitch the scale moved belongs to the scale change's step.
// The engine's reports reach the controller on its timer, some milliseconds after the block that
// wrote them: every read of a written value first waits for the report.

#include "support/MessageThreadCall.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using ZephTest::BundleController;
using ZephTest::EchoingHandler;
using ZephTest::OnMessageThread;

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::WrapperLib;

constexpr std::int64_t kMs = 1'000'000;

class ZephArpWriteBack : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    void SetUp() override
    {
        controller = new BundleController();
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

    ParamID Id(const std::string& engineName)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, engineName, index)) << engineName;
        return MakeParamId(0, index);
    }
    float Held(ParamID id)
    {
        float value = -1.0f;
        OnMessageThread([&] { value = controller->GetParamFloat(id); });
        return value;
    }
    // An editor's edit (origin 10), later than anything before it on the history's clock.
    void Edit(const std::string& engineName, float normalized)
    {
        now += 1'000 * kMs;
        const ParamID id = Id(engineName);
        OnMessageThread([&] { controller->SetParamValue(10, id, normalized); });
    }
    std::int32_t HistorySize()
    {
        std::int32_t size = 0;
        OnMessageThread([&] { size = controller->GetUndoSystem().GetSize(); });
        return size;
    }
    // One block with the edits the controller sent the host since the last one (a host's next
    // call also delivers what the plug-in's own thread queued for it).
    void Block(bool noteOn = false)
    {
        controller->getParamNormalized(0);
        data.inputEvents.Clear();
        data.inputChanges.Clear();
        for (const auto& [id, value] : handler.Take())
            data.inputChanges.Set(id, 0, value);
        if (noteOn)
            data.inputEvents.AddNoteOn(0, 60, 0.8f);
        ProcessData& record = data.Block(kBlock, false, kRate);
        record.inputParameterChanges = &data.inputChanges;
        EXPECT_EQ(controller->process(record), kResultOk);
    }
    // Plays blocks until `done` holds on the message thread, at most 10 s of waiting (the
    // controller's timer takes the engine's reports from the audio side; a loaded machine runs it late).
    bool PlayUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            Block();
            bool reached = false;
            OnMessageThread([&] { reached = done(); });
            if (reached)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    BundleController* controller = nullptr;
    ZephTest::Vst3::ProcessDataBuilder data{kBlock};
    std::atomic<std::int64_t> now{1'000'000 * kMs};
};

TEST_F(ZephArpWriteBack, APitchTheScaleMovesAndTheDrawnDeviationsReachTheController)
{
    const ParamID pitch = Id("ArpSeq_Pitch1");
    const ParamID deviation = Id("ArpSeq_PitchDev1");
    // Pitch 1 of the twelve as the engine reports it (item / 11); the edit below gives it as the
    // middle of its twelfth.
    constexpr float kPitchOne = 1.0f / 11.0f;
    const auto holdsPitchOne = [&] { return std::abs(controller->GetParamFloat(pitch) - kPitchOne) < 1e-6f; };
    Edit("ArpSeq_On", 1.0f);
    Edit("ArpSeq_MidiSync", 0.0f);
    Edit("ArpSeq_RateUnSynced", 1.0f);
    Edit("ArpSeq_Pitch1", 1.5f / 12.0f);
    Block(true);
    // The first block builds the scale and writes the pitch back quantised: the controller holds
    // the engine's value once the report is in, before the scale's step records it as the old one.
    ASSERT_TRUE(PlayUntil(holdsPitchOne)) << "the controller still holds " << Held(pitch);

    const std::int32_t before = HistorySize();
    Edit("ArpSeq_PitchScale", 1.5f / 15.0f); // Major: 1 goes down to 0
    EXPECT_TRUE(PlayUntil([&] { return controller->GetParamFloat(pitch) < 1.0f / 12.0f; }))
        << "the controller still holds " << Held(pitch);
    EXPECT_EQ(HistorySize(), before + 1) << "the pitch the scale moved is part of the scale's step";
    now += 1'000 * kMs;
    OnMessageThread([&] { controller->GetUndoSystem().Undo(); });
    EXPECT_NEAR(Held(pitch), kPitchOne, 1e-6f) << "undo gives the pitch back with the scale";
    EXPECT_NEAR(Held(Id("ArpSeq_PitchScale")), 0.0f, 1e-6f);
    OnMessageThread([&] { controller->GetUndoSystem().Redo(); });
    EXPECT_TRUE(PlayUntil([&] { return controller->GetParamFloat(pitch) < 1.0f / 12.0f; }));

    // Every step a new deviation: the controller follows the draws, the history stays.
    Edit("ArpSeq_Random1_Amount", 1.0f);
    Edit("ArpSeq_RandomizeRate", 5.5f / 9.0f);
    ASSERT_TRUE(PlayUntil([&] { return true; }));
    const std::int32_t settled = HistorySize();
    std::set<float> seen;
    EXPECT_TRUE(PlayUntil([&] {
        seen.insert(controller->GetParamFloat(deviation));
        now += 500 * kMs; // no two draws fall into one step's window
        return seen.size() >= 6;
    })) << seen.size() << " deviations seen";
    EXPECT_EQ(HistorySize(), settled) << "the engine's draws are no steps of the history";
}

} // namespace
