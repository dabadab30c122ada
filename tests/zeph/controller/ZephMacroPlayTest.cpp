// The macros of the product as a host and a user meet them: Macro 1 mapped to the filter cutoff,
// automated by the host inside the audio block, darkens and brightens a held note as far as the
// cutoff itself would; the mapping is one undo step; a preset keeps mappings, amounts, curves and
// names through loading another one; "Automap" gives the mapping file's default macros.

#include "support/MessageThreadCall.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "support/LogCapture.h"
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
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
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

using ZephTest::OnMessageThread;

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

// The curve of a mapping carries Macro 1's position to the cutoff: a rising line moves the cutoff
// evenly, a peak brings it back at both ends, a flat curve holds it, a switch steps it at the
// middle. Each row gives the curve's points (x, y) and the points in use, then the cutoff at macro
// 0, 0.25, 0.5, 0.75 and 1 relative to the cutoff at 0 (in units of the cutoff's own span).
TEST_F(ZephMacros, TheCurveCarriesTheMacroToTheCutoff)
{
    // The cutoff at 0 when mapped: the macro's share is all of it, nothing is clipped.
    OnMessageThread([&] { controller->SetParamValue(10, cutoff, 0.0f); });
    Map(macro1, cutoff, 0);
    struct Case
    {
        const char* what;
        std::vector<float> points;
        float selector; // the curve parameter: 1/3 two points, 2/3 three
        std::vector<float> shape; // cutoff - cutoff(0) at the five positions, as a share of the span
    };
    const Case cases[] = {
        {"a rising line", {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f / 3.0f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"a peak in the middle", {0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f}, 2.0f / 3.0f, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
        {"a flat curve", {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f / 3.0f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"a half line", {0.0f, 0.0f, 1.0f, 0.5f}, 1.0f / 3.0f, {0.0f, 0.125f, 0.25f, 0.375f, 0.5f}},
    };
    // The span: how far the rising line's end moves the cutoff.
    float span = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnMessageThread([&] {
            for (std::size_t p = 0; p < c.points.size() / 2; ++p) {
                controller->SetParamValue(10, Id("Macro1_Curve1_X" + std::to_string(p + 1)), c.points[2 * p]);
                controller->SetParamValue(10, Id("Macro1_Curve1_Y" + std::to_string(p + 1)), c.points[2 * p + 1]);
            }
            controller->SetParamValue(10, Id("Macro1_Curve1"), c.selector);
        });
        std::vector<float> at;
        for (float position : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            OnMessageThread([&] { controller->SetParamValue(10, static_cast<std::uint32_t>(macro1), position); });
            at.push_back(Float(cutoff));
        }
        if (span == 0.0f)
            span = at.back() - at.front();
        ASSERT_GT(span, 0.05f) << "the rising line moves the cutoff";
        for (std::size_t k = 0; k < at.size(); ++k)
            EXPECT_NEAR((at[k] - at[0]) / span, c.shape[k], 0.02f) << "position " << k * 0.25;
    }
}

// The plug-in's state keeps the macros: mappings, curves and names come back after the sound was
// changed. A state whose macro mapping names a parameter no macro may drive (none there, the macro
// itself, a helper of a mapping, a target another macro drives already) loses that mapping alone,
// with a logged error: the other mapping, its curve and the name arrive, and Macro 1 still moves
// the cutoff.
TEST_F(ZephMacros, TheStateKeepsTheMacrosAndABadMappingInItIsDroppedAlone)
{
    Map(macro1, cutoff, 0);
    OnMessageThread([&] {
        controller->SetParamValue(10, Id("Macro1_Curve1_Y2"), 0.6f);
        char name[32] = "Bright";
        Kestova::WrapperLib::ParamValue data;
        data.SetData(name, sizeof(name));
        controller->SetParamValue(10, Id("Macro1_Name"), data);
    });
    const auto saveState = [&] {
        MemoryStream stream;
        EXPECT_EQ(controller->getState(&stream), kResultOk);
        return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
    };
    const auto loadState = [&](std::string bytes) {
        MemoryStream stream(bytes.data(), static_cast<TSize>(bytes.size()));
        const tresult result = controller->setState(&stream);
        saveState(); // served once the state was applied
        OnMessageThread([] {});
        return result;
    };
    const std::string mapped = saveState();

    // Another sound: no mapping, another curve and name.
    Map(macro1, static_cast<std::uint32_t>(-1), 0);
    OnMessageThread([&] { controller->SetParamValue(10, Id("Macro1_Curve1_Y2"), 0.2f); });
    ASSERT_EQ(Mapping("Macro1_Mapped1"), -1);
    ASSERT_EQ(loadState(mapped), kResultOk);
    EXPECT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));
    EXPECT_NEAR(Float(Id("Macro1_Curve1_Y2")), 0.6f, 1e-6f);
    EXPECT_EQ(MacroName(0), "Bright");

    Kestova::JuceKestovaLib::PresetData record;
    {
        std::istringstream in(mapped);
        std::string error;
        ASSERT_TRUE(Kestova::JuceKestovaLib::PresetData::TryLoadFromStream(in, record, error)) << error;
    }
    // (Mappings at their default are left out of a state: a bad one is added.)
    struct Bad
    {
        const char* what;
        const char* mapping;
        std::int32_t target;
    };
    const Bad cases[] = {
        {"no parameter there", "Macro1_Mapped2", 0x0000FFF0},
        {"the macro itself", "Macro1_Mapped2", macro1},
        {"a helper of a mapping", "Macro1_Mapped2", static_cast<std::int32_t>(Id("Macro2_Amount1"))},
        {"another macro", "Macro1_Mapped2", static_cast<std::int32_t>(Id("__Macro2"))},
        {"the cutoff again, from macro 2", "Macro2_Mapped1", static_cast<std::int32_t>(cutoff)},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.what);
        Kestova::JuceKestovaLib::PresetData edited = record;
        std::string bytes(sizeof(std::int32_t), '\0');
        std::memcpy(bytes.data(), &bad.target, sizeof(bad.target));
        edited.mStringValues[bad.mapping] = bytes;
        std::ostringstream out;
        edited.SaveToStream(out);
        Map(macro1, static_cast<std::uint32_t>(-1), 0);
        ZephTest::LogCapture log{"macro", "common"};
        ASSERT_EQ(loadState(out.str()), kResultOk);
        EXPECT_EQ(Mapping(bad.mapping), -1);
        EXPECT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));
        EXPECT_NEAR(Float(Id("Macro1_Curve1_Y2")), 0.6f, 1e-6f);
        EXPECT_EQ(MacroName(0), "Bright");
        const auto errors = log.Messages();
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
            return line.find("dropped") != std::string::npos || line.find("Mapped Param Id not found") != std::string::npos;
        })) << "a logged error";
        // Macro 1 still drives the cutoff.
        OnMessageThread([&] { controller->SetParamValue(10, static_cast<std::uint32_t>(macro1), 0.0f); });
        const float low = Float(cutoff);
        OnMessageThread([&] { controller->SetParamValue(10, static_cast<std::uint32_t>(macro1), 1.0f); });
        EXPECT_GT(Float(cutoff), low + 0.1f);
    }
}

} // namespace ZephMacroPlay
