// The whole block path with the real engine: the product description bound to zephProcessor.so,
// host blocks through the process-data manager and the mixer, MIDI from the host's event list.
#include "ProductDataSupport.h"

#include "engine/support/SoundKit.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/KestovaProcessor/IProcessDataController.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace ProductDataTest {
namespace {

class MixerController : public IProcessDataController
{
public:
    explicit MixerController(DefaultsController& base) : mBase(base) {}
    float GetParamFloat(std::uint32_t id, bool& changed) override { return mBase.GetParamFloat(id, changed); }
    void GetParamData(std::uint32_t id, std::uint32_t& size, const void*& data, bool& changed) override
    {
        mBase.GetParamData(id, size, data, changed);
    }
    bool IsSlotGuiVisible(std::int32_t slot) override { return mBase.IsSlotGuiVisible(slot); }
    std::uint32_t GetMandatoryParamId(std::int32_t slot, std::int32_t which) override
    {
        return mBase.GetMandatoryParamId(slot, which);
    }
    InstrumentParamDescProxy& GetParamDescProxy() override { return mBase.proxy; }
    bool SetParamValue(std::int32_t, std::uint32_t, const ParamValue&) override { return true; }
    void DeliverEngineParamUpdates() override {}
    bool IsDeferredDelivery() const override { return true; }
    IParamMappingMgr* GetParamMappingMgr() override { return nullptr; }

private:
    DefaultsController& mBase;
};

struct Render
{
    std::vector<float> left, right;
};

class MixerEndToEnd : public Fixture
{
protected:
    static constexpr float kRate = 44100.0f;

    bool Start()
    {
        if (loadResult != 1 || !StartEngine(kRate))
            return false;
        pdm = std::make_unique<ProcessDataManager>();
        pdm->SetUp(&pdmController);
        pdm->InitParamCache(0);
        mixer = std::make_unique<PlugInsMixer>(pdm.get(), manager.get());
        if (!mixer->SetUpProcessing(kRate))
            return false;
        mixer->SetProcessing(true);
        return true;
    }
    void TearDown() override
    {
        mixer.reset();
        pdm.reset();
        Fixture::TearDown();
    }
    // Sets a parameter in its display units before the engine starts.
    void SetPlain(const char* name, float plain)
    {
        const auto index = Set().FindParamIndex(name);
        ASSERT_TRUE(index) << name;
        const float normalized = Set().GetDescriptor(*index).mValueMapping.ValueToNormalized(plain);
        controller.values[MakeParamId(0, *index)] = ParamValue(normalized);
    }
    void SetItem(const char* name, int item, int count)
    {
        const auto index = Set().FindParamIndex(name);
        ASSERT_TRUE(index) << name;
        const float normalized = (static_cast<float>(item) + 0.5f) / static_cast<float>(count);
        controller.values[MakeParamId(0, *index)] = ParamValue(normalized);
    }
    // Holds `keys` (note-ons at offset 0 of block `noteBlock`, velocity 1) for `seconds`; the
    // render starts at the note.
    Render Play(const std::vector<std::int16_t>& keys, double seconds, std::int32_t blockFrames = 256, int noteBlock = 0)
    {
        Render out;
        ZephTest::Vst3::ProcessDataBuilder host{blockFrames};
        const auto blocks = noteBlock + static_cast<int>(seconds * kRate / blockFrames);
        for (int b = 0; b < blocks; ++b) {
            host.inputEvents.Clear();
            if (b == noteBlock)
                for (std::int16_t key : keys)
                    host.inputEvents.AddNoteOn(0, key, 1.0f);
            host.FillOutputs(1.0f);
            Steinberg::Vst::ProcessData& data = host.Block(blockFrames, false, kRate);
            EXPECT_TRUE(mixer->Process(data, true)) << log.All();
            if (b < noteBlock)
                continue;
            for (std::int32_t i = 0; i < blockFrames; ++i) {
                out.left.push_back(host.OutputSample(0, 0, static_cast<std::size_t>(i)));
                out.right.push_back(host.OutputSample(0, 1, static_cast<std::size_t>(i)));
            }
        }
        return out;
    }
    static std::size_t FirstAbove(const std::vector<float>& s, float threshold)
    {
        const auto at = std::find_if(s.begin(), s.end(), [&](float v) { return std::fabs(v) > threshold; });
        return static_cast<std::size_t>(at - s.begin());
    }

    MixerController pdmController{controller};
    std::unique_ptr<ProcessDataManager> pdm;
    std::unique_ptr<PlugInsMixer> mixer;
};

TEST_F(MixerEndToEnd, ANoteAtOffsetZeroIsSilentForOneEngineBlockThenSoundsInTune)
{
    ASSERT_TRUE(Start()) << log.All();
    const Kestova::Processor::ProcessorInfo* info = manager->GetHandler(0)->GetInfo();
    ASSERT_NE(info, nullptr);
    const auto latency = static_cast<std::size_t>(info->mBlockSize);
    ASSERT_EQ(latency, 44u) << "one engine block at 44.1 kHz";
    auto* v4 = dynamic_cast<Kestova::Processor::IProcessor_V4*>(manager->GetHandler(0)->GetProcessor());
    if (v4 != nullptr) {
        EXPECT_EQ(static_cast<std::size_t>(v4->GetLatency()), latency);
    }

    const Render out = Play({60}, 1.5, 100);
    for (const auto* channel : {&out.left, &out.right}) {
        for (std::size_t i = 0; i < latency; ++i)
            ASSERT_EQ((*channel)[i], 0.0f) << "frame " << i;
        EXPECT_TRUE(std::all_of(channel->begin(), channel->end(), [](float v) { return std::isfinite(v); }));
        // Sound starts within the first engine block after the latency.
        EXPECT_LT(FirstAbove(*channel, 0.0f), 2 * latency);
    }
    const std::size_t settled = static_cast<std::size_t>(0.25 * kRate);
    const double pitch = ZephTest::Sound::EstimateFrequency(out.left, kRate, settled, 16384, 100.0, 400.0);
    EXPECT_NEAR(1200.0 * std::log2(pitch / 261.6256), 0.0, 10.0) << pitch << " Hz";
}

TEST_F(MixerEndToEnd, TheDefaultPatchPlaysAHeldChordAtASensibleLevelWithoutClipping)
{
    ASSERT_TRUE(Start()) << log.All();
    const Render out = Play({48, 55, 60, 64}, 2.0);
    double sum = 0.0;
    float peak = 0.0f;
    const std::size_t from = static_cast<std::size_t>(0.1 * kRate);
    for (const auto* channel : {&out.left, &out.right})
        for (std::size_t i = from; i < channel->size(); ++i) {
            sum += static_cast<double>((*channel)[i]) * (*channel)[i];
            peak = std::max(peak, std::fabs((*channel)[i]));
        }
    const double rmsDb = 10.0 * std::log10(sum / static_cast<double>(2 * (out.left.size() - from)));
    std::printf("  default patch through the mixer, 4-note chord: RMS %.1f dBFS, peak %.1f dBFS\n", rmsDb,
                20.0 * std::log10(peak));
    EXPECT_GT(rmsDb, -30.0);
    EXPECT_LT(rmsDb, -6.0);
    EXPECT_LT(peak, 1.0f) << "no clipping";
}

TEST_F(MixerEndToEnd, AnFx1DelayOf100MsEchoes4410FramesLater)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    // A fully wet delay without repeats: the dry note is gone from the output, its echo starts
    // 100 ms after the note. The note comes after 0.3 s of silence, when every smoother is settled.
    SetItem("FX1_ModuleType", 2, 10);
    SetPlain("FX1_Dry_Wet", 100.0f);
    SetPlain("FX1_Delay_DelayTimeMs", 100.0f);
    SetPlain("FX1_Delay_Feedback", 0.0f);
    SetPlain("FX1_Delay_Wet", 100.0f);
    ASSERT_TRUE(Start()) << log.All();
    const Render wet = Play({60}, 0.5, 256, 52);

    // The same note without the effect, for the onset.
    mixer.reset();
    pdm.reset();
    manager.reset();
    controller.values.clear();
    ASSERT_TRUE(Start()) << log.All();
    const Render dry = Play({60}, 0.5, 256, 52);

    const float threshold = 1e-3f;
    const std::size_t dryOnset = FirstAbove(dry.left, threshold);
    const std::size_t wetOnset = FirstAbove(wet.left, threshold);
    ASSERT_LT(dryOnset, dry.left.size());
    ASSERT_LT(wetOnset, wet.left.size()) << "the echo sounds";
    std::printf("  delay 100 ms: dry onset %zu, echo onset %zu, difference %zd frames\n", dryOnset, wetOnset,
                static_cast<std::ptrdiff_t>(wetOnset - dryOnset));
    EXPECT_NEAR(static_cast<double>(wetOnset) - static_cast<double>(dryOnset), 4410.0, 2.0);
}

// The engine in all three slots: slot 2 on the worker renders exactly what it renders on the
// audio thread.
class MixerEndToEndLayers : public MixerEndToEnd
{
protected:
    void SetUp() override
    {
        MixerEndToEnd::SetUp();
        Reset();
        std::string xml = DescriptionForThisBuild();
        const std::string folderText = std::filesystem::path(ZEPH_ENGINE_MODULE).parent_path().string();
        const std::string from = "libpath64=\"" + folderText + "\"/>";
        const auto at = xml.find(from);
        ASSERT_NE(at, std::string::npos);
        xml.replace(at, from.size(), "libpath64=\"" + folderText + "\" is_main=\"1\"/><processor instance=\"Layer\" "
                                     "libname=\"zephProcessor\" libpath=\"p\" libpath64=\"" + folderText + "\" is_main=\"0\"/>");
        const std::string path = folder / "zeph_vst3_layers.xml";
        ZephTest::WriteFile(path, xml);
        ContentLoader loader(0, {}, false);
        loadResult = loader.Load(path, nullptr);
        for (std::int32_t s = 0; s < 3; ++s)
            controller.proxy.SetInstrumentIndexForSlot(s, 0);
    }
    bool StartLayers(bool processing)
    {
        manager = std::make_unique<PlugInsManager>(std::filesystem::path(ZEPH_ENGINE_MODULE).parent_path().string());
        if (loadResult != 1 || !manager->Init(&controller) || !manager->LoadPlugInsFactories() || manager->GetSlotCount() != 3)
            return false;
        for (std::int32_t s = 0; s < 3; ++s) {
            if ((s > 0 && !manager->InitSlot(0, s, 0)) || !manager->BindParameters(s, 0))
                return false;
        }
        pdm = std::make_unique<ProcessDataManager>();
        pdm->SetUp(&pdmController);
        for (std::uint32_t s = 0; s < 3; ++s)
            pdm->InitParamCache(s);
        mixer = std::make_unique<PlugInsMixer>(pdm.get(), manager.get());
        if (!mixer->SetUpProcessing(kRate))
            return false;
        mixer->SetProcessing(processing);
        return !processing || mixer->IsSlotThreadRunning(2);
    }
    // Slot 2's intermediate left channel and the host's left output for a held chord.
    std::vector<float> RenderLayers()
    {
        std::vector<float> out;
        ZephTest::Vst3::ProcessDataBuilder host{256};
        for (int b = 0; b < 100; ++b) {
            host.inputEvents.Clear();
            if (b == 0)
                for (std::int16_t key : {48, 55, 60, 64})
                    host.inputEvents.AddNoteOn(0, key, 1.0f);
            Steinberg::Vst::ProcessData& data = host.Block(256, false, kRate);
            EXPECT_TRUE(mixer->Process(data, true)) << log.All();
            const float* slot2 = mixer->GetIntermediateBuffer(2, 0);
            out.insert(out.end(), slot2, slot2 + 256);
            for (std::size_t i = 0; i < 256; ++i)
                out.push_back(host.OutputSample(0, 0, i));
        }
        return out;
    }
};

TEST_F(MixerEndToEndLayers, SlotTwoOnTheWorkerRendersBitIdenticallyToTheAudioThread)
{
    ASSERT_TRUE(StartLayers(true)) << log.All();
    const auto parallel = RenderLayers();
    mixer->SetProcessing(false);
    mixer.reset();
    pdm.reset();
    manager.reset();
    ASSERT_TRUE(StartLayers(false)) << log.All();
    const auto serial = RenderLayers();
    ASSERT_EQ(parallel.size(), serial.size());
    std::size_t differing = 0;
    double slot2Energy = 0.0;
    for (std::size_t i = 0; i < serial.size(); ++i) {
        differing += std::memcmp(&parallel[i], &serial[i], sizeof(float)) != 0 ? 1 : 0;
        if ((i / 256) % 2 == 0)
            slot2Energy += std::fabs(serial[i]);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(slot2Energy, 1.0) << "slot 2 plays the chord";
}

} // namespace
} // namespace ProductDataTest
