// The macros of the product as a host and a user meet them: Macro 1 mapped to the filter cutoff,
// automated by the host inside the audio block, darkens and brightens a held note as far as the
// cutoff itself would; the mapping is one undo step; a preset keeps mappings, amounts, curves and
// names through loading another one; "Automap" gives the mapping file's default macros.

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "support/vst3/BundleController.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZephMacroPlay {

using ZephTest::BundleController;
using ZephTest::EchoingHandler;

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::PresetDataId;
using Kestova::JuceKestovaLib::PresetLoader;

constexpr std::int64_t kMs = 1'000'000;

void OnMessageThread(const std::function<void()>& call)
{
    ASSERT_TRUE(JuceMessageThread::CallOnMessageThread(call));
}

class ZephMacros : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    void SetUp() override
    {
        controller = new BundleController();
        controller->GetUndoSystem().SetClock([this] { return now.load(); });
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
        });
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
        cutoff = Id("Filter_Freq");
        macro1 = static_cast<std::int32_t>(Id("__Macro1"));
        now += 10'000 * kMs;
    }
    void TearDown() override
    {
        controller->setProcessing(false);
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    std::uint32_t Id(const std::string& name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, name, index)) << name;
        return MakeParamId(0, index);
    }
    float Float(std::uint32_t id)
    {
        float value = 0.0f;
        OnMessageThread([&] { value = controller->GetParamFloat(id); });
        return value;
    }
    std::int32_t Mapping(const std::string& name)
    {
        std::int32_t v = -7;
        OnMessageThread([&] {
            const Kestova::WrapperLib::ParamValue& value = controller->GetParam(Id(name)).GetValue();
            if (value.GetByteCount() >= sizeof(v))
                std::memcpy(&v, value.GetDataBytes(), sizeof(v));
        });
        return v;
    }
    std::string MacroName(std::size_t macro)
    {
        std::string name;
        OnMessageThread([&] { name = controller->GetMacroManager()->GetSlot(0).macroNames.at(macro); });
        return name;
    }
    void Map(std::int32_t source, std::uint32_t target, std::int32_t index)
    {
        now += 1'000 * kMs;
        OnMessageThread(
            [&] { controller->GetMacroManager()->SetMapping(source, static_cast<std::int32_t>(target), index); });
    }
    std::int32_t UndoSteps()
    {
        std::int32_t steps = 0;
        OnMessageThread([&] { steps = controller->GetUndoSystem().GetSize(); });
        return steps;
    }

    // Plays A3 with the host's automation `changes` (id, value) at the start of the first block;
    // answers the share in dB of the held part's energy above 1 kHz.
    double Brightness(const std::vector<std::pair<std::uint32_t, double>>& changes)
    {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> held;
        controller->getParamNormalized(0);
        const int settleBlocks = static_cast<int>(0.2 * kRate / kBlock);
        const int heldBlocks = settleBlocks + static_cast<int>(0.5 * kRate / kBlock);
        const int releaseBlocks = static_cast<int>(3.0 * kRate / kBlock);
        for (int block = 0; block < heldBlocks + releaseBlocks; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                for (const auto& [id, value] : changes)
                    data.inputChanges.Set(id, 0, value);
            }
            if (block == settleBlocks)
                data.inputEvents.AddNoteOn(0, 57, 0.9f);
            if (block == heldBlocks)
                data.inputEvents.AddNoteOff(0, 57);
            ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            if (block < heldBlocks && (block - settleBlocks) * kBlock >= static_cast<int>(0.2 * kRate))
                for (int32 frame = 0; frame < kBlock; ++frame)
                    held.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        const ZephTest::Sound::Spectrum density = ZephTest::Sound::WelchDensity(held, kRate, 4096);
        double high = 0.0;
        double all = 0.0;
        for (std::size_t k = density.BinOf(50.0); k <= density.BinOf(12000.0); ++k) {
            all += density.power[k];
            if (k >= density.BinOf(1000.0))
                high += density.power[k];
        }
        EXPECT_GT(all, 1e-9) << "the note sounds";
        return 10.0 * std::log10((high + 1e-30) / (all + 1e-30));
    }

    bool Save(const std::string& name)
    {
        bool saved = false;
        OnMessageThread([&] {
            PresetDataId id;
            id.mName = name;
            id.mPackName = "Pack";
            id.mInstrumentId = 51;
            saved = controller->Presets().SaveCurrentPresetAs(id, 0, false);
        });
        return saved;
    }
    void LoadPreset(const std::string& name)
    {
        int result = -1;
        OnMessageThread([&] { result = controller->Presets().LoadPresetFromFile("Zeph V/User/Pack/" + name); });
        ASSERT_EQ(result, PresetLoader::kPrepared) << name;
        // The load's end reaches the macro model through the controller's messages.
        OnMessageThread([] {});
    }

    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    BundleController* controller = nullptr;
    std::uint32_t cutoff = 0;
    std::int32_t macro1 = -1;
    std::atomic<std::int64_t> now{1'000'000 * kMs};
};

TEST_F(ZephMacros, HostAutomationOfMacro1MovesTheCutoffInsideTheAudioBlock)
{
    ASSERT_EQ(Mapping("Macro1_Mapped1"), -1) << "the initial sound has empty macros";
    Map(macro1, cutoff, 0);
    ASSERT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));
    const float before = Float(cutoff);
    // The host automates Macro 1 only: the processor computes the cutoff from the mapping. Each
    // sound is played beside the one with the cutoff itself where the mapping puts it (base 0,
    // amount 1): one note of the patch differs from the next by up to 3.5 dB, so each sound is
    // the mean of three.
    const auto macro = static_cast<std::uint32_t>(macro1);
    const auto mean = [&](std::uint32_t id, double value) {
        double sum = 0.0;
        for (int n = 0; n < 3; ++n)
            sum += Brightness({{id, value}});
        return sum / 3.0;
    };
    double byMacro[2] = {};
    double byCutoff[2] = {};
    const double values[2] = {0.0, 1.0};
    for (int i = 0; i < 2; ++i) {
        byMacro[i] = mean(macro, values[i]);
        byCutoff[i] = mean(cutoff, values[i]);
        std::printf("brightness at %.1f: by Macro 1 %.2f dB, by the cutoff %.2f dB\n", values[i], byMacro[i], byCutoff[i]);
        EXPECT_NEAR(byMacro[i], byCutoff[i], 3.0) << values[i];
    }
    EXPECT_FLOAT_EQ(Float(cutoff), before) << "the message thread was not asked";
    EXPECT_GT(byMacro[1], byMacro[0] + 10.0) << "Macro 1 opens the filter";

    // The host's value for the controller follows the same mapping on the message thread.
    controller->setParamNormalized(macro, 0.25);
    OnMessageThread([] {});
    EXPECT_NEAR(Float(cutoff), 0.25f, 1e-5f);
}

TEST_F(ZephMacros, AMappingIsOneUndoStepAndSettingItAgainIsNone)
{
    const std::int32_t steps = UndoSteps();
    Map(macro1, cutoff, 0);
    ASSERT_EQ(UndoSteps(), steps + 1);
    Map(macro1, cutoff, 0);
    EXPECT_EQ(UndoSteps(), steps + 1) << "the same target again";

    now += 1'000 * kMs;
    OnMessageThread([&] { controller->GetUndoSystem().Undo(); });
    EXPECT_EQ(Mapping("Macro1_Mapped1"), -1);
    now += 1'000 * kMs;
    OnMessageThread([&] { controller->GetUndoSystem().Redo(); });
    EXPECT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));
}

TEST_F(ZephMacros, APresetKeepsMappingsAmountsCurvesAndNames)
{
    ASSERT_TRUE(Save("Plain"));
    Map(macro1, cutoff, 0);
    Map(macro1, Id("Filter_Res"), 1);
    Map(static_cast<std::int32_t>(Id("__Macro2")), Id("Osc_PW"), 0);
    OnMessageThread([&] {
        controller->SetParamValue(10, Id("Macro1_Amount2"), 0.7f);
        controller->SetParamValue(10, Id("Macro1_Curve1_Y2"), 0.6f);
        char name[32] = "Pad";
        Kestova::WrapperLib::ParamValue data;
        data.SetData(name, sizeof(name));
        controller->SetParamValue(10, Id("Macro1_Name"), data);
    });
    EXPECT_EQ(MacroName(0), "Pad");
    ASSERT_TRUE(Save("Mapped"));

    LoadPreset("Plain");
    EXPECT_EQ(Mapping("Macro1_Mapped1"), -1);
    EXPECT_EQ(Mapping("Macro1_Mapped2"), -1);
    EXPECT_EQ(Mapping("Macro2_Mapped1"), -1);
    EXPECT_EQ(MacroName(0), "");

    LoadPreset("Mapped");
    EXPECT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));
    EXPECT_EQ(Mapping("Macro1_Mapped2"), static_cast<std::int32_t>(Id("Filter_Res")));
    EXPECT_EQ(Mapping("Macro2_Mapped1"), static_cast<std::int32_t>(Id("Osc_PW")));
    EXPECT_NEAR(Float(Id("Macro1_Amount2")), 0.7f, 1e-6f);
    EXPECT_NEAR(Float(Id("Macro1_Curve1_Y2")), 0.6f, 1e-6f);
    EXPECT_EQ(MacroName(0), "Pad");
    bool mapped = false;
    OnMessageThread([&] { mapped = controller->GetMacroManager()->IsMacroMapped(1); });
    EXPECT_TRUE(mapped);
}

TEST_F(ZephMacros, AssignmentModeGivesTheTouchedParameterToTheEditedMacro)
{
    const std::uint32_t mode = Id("MapAssignModeOn");
    bool taken = false;
    OnMessageThread([&] { taken = controller->NotifyParamTouched(cutoff); });
    EXPECT_FALSE(taken) << "outside assignment mode a touch assigns nothing";
    EXPECT_EQ(Mapping("Macro1_Mapped1"), -1);

    OnMessageThread([&] {
        controller->SetParamValue(10, mode, 1.0f);
        taken = controller->NotifyParamTouched(cutoff);
    });
    EXPECT_TRUE(taken);
    EXPECT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));
    // The next touch fills the next mapping; the macro itself is no target.
    OnMessageThread([&] {
        controller->NotifyParamTouched(Id("Filter_Res"));
        controller->NotifyParamTouched(static_cast<std::uint32_t>(macro1));
    });
    EXPECT_EQ(Mapping("Macro1_Mapped2"), static_cast<std::int32_t>(Id("Filter_Res")));
    EXPECT_EQ(Mapping("Macro1_Mapped3"), -1);
}

TEST_F(ZephMacros, AutomapGivesTheMappingFilesDefaultMacros)
{
    const float before = Float(cutoff);
    OnMessageThread([&] { controller->AutomapMacros(); });
    EXPECT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));
    EXPECT_EQ(Mapping("Macro1_Mapped2"), static_cast<std::int32_t>(Id("Osc_NoiseLevel")));
    EXPECT_EQ(Mapping("Macro5_Mapped1"), static_cast<std::int32_t>(Id("Filter_Res")));
    EXPECT_EQ(MacroName(0), "Brightness");
    EXPECT_EQ(MacroName(7), "Width");
    // The macro is placed where its curve gives the cutoff its value: the sound stays.
    EXPECT_NEAR(Float(cutoff), before, 1e-4f);
}

} // namespace ZephMacroPlay
