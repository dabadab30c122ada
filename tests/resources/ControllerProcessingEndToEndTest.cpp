// The controller's audio side with the real engine and the product description: buses, set-up,
// latency and a note played through host blocks of uneven sizes without a process context.
#include "ProductDataSupport.h"

#include "engine/support/SoundKit.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/VST3/ProcessingOwner.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"
#include "wrapperlib/src/VST3/ControllerProcessing.h"
#include "wrapperlib/src/VST3/SingleComponentEffect.h"

#include <base/source/fobject.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace ProductDataTest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class ProcessingEndToEnd : public Fixture
{
protected:
    static constexpr double kRate = 48000.0;

    // The processing object was built on owner, which refers to the fixture's controller, so it
    // goes before the base class takes its own parts down.
    void TearDown() override
    {
        processing.reset();
        Fixture::TearDown();
    }

    // Gives false if the product did not load, if processing cannot be initialised or if slot 0
    // cannot be bound; the later steps are then not tried. The set-up is handed over before
    // activation, the order a VST3 host keeps.
    bool Start()
    {
        if (loadResult != 1)
            return false;
        processing = std::make_unique<ControllerProcessing>(owner);
        processing->SetEngineFolder(std::filesystem::path(ZEPH_ENGINE_MODULE).parent_path().string());
        if (!processing->InitProcessing(*effect) || !processing->BindSlotParameters(0))
            return false;
        // 1024 is the largest block the host may send; it matches the builder's size and the
        // longest entry in the test's list.
        ProcessSetup setup{kRealtime, kSample32, 1024, kRate};
        processing->SetupProcessing(setup, true);
        processing->SetActive(true);
        return true;
    }

    ProcessingTest::ProcessingOwner owner{controller};
    // The false tells IPtr to take over the reference the new object already has instead of adding
    // one.
    IPtr<SingleComponentEffect> effect{new SingleComponentEffect(), false};
    std::unique_ptr<ControllerProcessing> processing;
    ZephTest::Vst3::ProcessDataBuilder host{1024};
};

TEST_F(ProcessingEndToEnd, TheRealEnginePlaysInTuneThroughUnevenBlocksWithoutAProcessContext)
{
    ASSERT_TRUE(Start()) << log.All();
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(effect->getBusCount(kEvent, kInput), 1);

    PlugInHandler* handler = processing->GetPlugInsManager()->GetHandler(0);
    ASSERT_NE(handler, nullptr);
    const auto* v4 = dynamic_cast<Kestova::Processor::IProcessor_V4*>(handler->GetProcessor());
    const Kestova::Processor::ProcessorInfo* info = handler->GetInfo();
    ASSERT_NE(info, nullptr);
    // A processor of version 4 or later that offers the V4 interface reports its own latency;
    // otherwise one engine block is expected.
    const auto expectedLatency = static_cast<std::uint32_t>(
        info->mVersion >= 4 && v4 != nullptr ? const_cast<Kestova::Processor::IProcessor_V4*>(v4)->GetLatency()
                                             : info->mBlockSize);
    EXPECT_GT(expectedLatency, 0u);
    EXPECT_EQ(processing->GetLatencySamples(), expectedLatency);

    // The hold is requested before the first block, so the fade-out and the start of the note fall
    // in the same stretch of output.
    processing->SetHoldState(0, ControllerProcessing::kHoldWaiting);
    // One round of these sizes is 1967 frames, so the 72000 frames of 1.5 s take the list round
    // more than 36 times.
    const std::int32_t sizes[] = {97, 512, 33, 1024, 301};
    std::vector<float> left, right;
    std::size_t blocks = 0;
    bool released = false;
    std::size_t releasedAt = 0;
    while (left.size() < static_cast<std::size_t>(1.5 * kRate)) {
        const std::int32_t frames = sizes[blocks % std::size(sizes)];
        host.inputEvents.Clear();
        if (blocks == 0)
            host.inputEvents.AddNoteOn(0, 60, 1.0f);
        // Filling the outputs with 1.0 beforehand exposes samples that Process did not write; the
        // check after the loop looks for exactly that value.
        host.FillOutputs(1.0f);
        ProcessData& data = host.Block(frames, false);
        ASSERT_EQ(processing->Process(data), kResultOk);
        for (std::int32_t i = 0; i < frames; ++i) {
            left.push_back(host.OutputSample(0, 0, static_cast<std::size_t>(i)));
            right.push_back(host.OutputSample(0, 1, static_cast<std::size_t>(i)));
        }
        // The state is read only after a whole block, so the release can be noticed up to one
        // block late. That is why the upper bound below adds 1024 to the 2400 frames.
        if (!released && processing->GetHoldState(0) == ControllerProcessing::kHoldReleased) {
            released = true;
            releasedAt = left.size();
            // The output faded out while the slot was held; a load would end here, as this one does.
            EXPECT_EQ(left.back(), 0.0f) << "the held output faded out";
            processing->SetHoldState(0, ControllerProcessing::kHoldIdle);
        }
        ++blocks;
    }
    EXPECT_TRUE(released);
    EXPECT_GE(releasedAt, 2400u) << "50 ms at 48 kHz";
    EXPECT_LT(releasedAt, 2400u + 1024u);

    for (const auto* channel : {&left, &right}) {
        EXPECT_TRUE(std::all_of(channel->begin(), channel->end(), [](float v) { return std::isfinite(v); }));
        EXPECT_TRUE(std::none_of(channel->begin(), channel->end(), [](float v) { return v == 1.0f; }))
            << "every sample written";
    }
    double sum = 0.0;
    // The first 12000 frames hold the fade and the return of the sound, so level and pitch are
    // measured after them.
    const auto settled = static_cast<std::size_t>(0.25 * kRate);
    for (std::size_t i = settled; i < left.size(); ++i)
        sum += static_cast<double>(left[i]) * left[i];
    // The tiny addend keeps the logarithm finite for silence, which then reads as -300 dB and
    // fails the check.
    const double rmsDb = 10.0 * std::log10(sum / static_cast<double>(left.size() - settled) + 1e-30);
    EXPECT_GT(rmsDb, -40.0) << "the note sounds";
    const double pitch = ZephTest::Sound::EstimateFrequency(left, kRate, settled, 16384, 100.0, 400.0);
    // The difference is in cents, 1200 to the octave. Middle C, note 60, is 261.6256 Hz, and 10
    // cents there is about 1.5 Hz.
    EXPECT_NEAR(1200.0 * std::log2(pitch / 261.6256), 0.0, 10.0) << pitch << " Hz";

    // The same held note is silenced while the controller is not initialised.
    owner.initialised = false;
    host.inputEvents.Clear();
    // The outputs start at 1.0 again, so the zeros expected below must have been written by
    // Process.
    host.FillOutputs(1.0f);
    ProcessData& data = host.Block(512, false);
    ASSERT_EQ(processing->Process(data), kResultOk);
    for (std::size_t i = 0; i < 512; ++i) {
        ASSERT_EQ(host.OutputSample(0, 0, i), 0.0f) << i;
        ASSERT_EQ(host.OutputSample(0, 1, i), 0.0f) << i;
    }
}

} // namespace
} // namespace ProductDataTest
