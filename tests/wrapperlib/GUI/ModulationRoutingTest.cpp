// Modulation routing on the product screen: the source strip's VELOCITY button puts every
// destination knob into its modulation view, bound to velocity's amount for that destination; a
// drag on the cutoff knob's ring sets the engine's velocity-to-cutoff amount (with the knob's value
// at 0.5 the arc sticks where it reaches the top of the range, amount 0.75), and the rendered note
// opens up with velocity as far as that amount says; a second click shows the plain knobs again.

#include "ScreenTestSupport.h"
#include "support/vst3/ProcessingRate.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/sliders/ISlider.h"
#include "jucekestovalib/src/widgets/sliders/ModulationManagerDest.h"
#include "support/SoundAnalysis.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::DeclarativeUI::ISlider;
using Kestova::JuceKestovaLib::DeclarativeUI::ModulationManagerDest;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

using ScreenTest::OnMessageThread;

// A left click in the middle of a button with the pointer over it, as JUCE delivers one.
void ClickRoutingButton(SmartComponent& c)
{
    c.SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder(c).Click(static_cast<float>(c.getWidth()) / 2.0f,
                                            static_cast<float>(c.getHeight()) / 2.0f);
    c.SetForcedHighlight(false);
}

using ZephTest::kRate;
using ZephTest::kBlock;

class ModulationRouting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        bool built = false;
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
            built = screen->Build(*controller,
                                  [&](const std::string& name) { return controller->ResolveParamName(name); },
                                  &controller->Presets(), controller->GetGuiPath(), 0);
        });
        ASSERT_TRUE(built) << screen->GetError();
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
        // The first note after activation does not follow the edits yet: it is not measured.
        Play(100);
    }
    void TearDown() override
    {
        if (controller == nullptr)
            return;
        OnMessageThread([&] { screen.reset(); });
        controller->setProcessing(false);
        controller->setActive(false);
        controller->terminate();
        controller->release();
    }
    SmartComponent& Find(const std::string& name)
    {
        SmartComponent* c = screen->GetBuilder()->FindComponent(name);
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }
    std::uint32_t Id(const std::string& name) { return controller->ResolveParamName(name); }
    float Value(const std::string& name)
    {
        float v = 0.0f;
        OnMessageThread([&] { v = controller->GetParamFloat(Id(name)); });
        return v;
    }
    void Set(const std::string& name, float value)
    {
        OnMessageThread([&] { controller->SetParamValue(10, Id(name), value); });
    }
    // A3 held 0.6 s at `velocity` (1..127) after the pending edits; answers the held part past
    // its attack.
    std::vector<float> Play(int velocity)
    {
        controller->getParamNormalized(0);
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> held;
        const int heldBlocks = static_cast<int>(0.6 * kRate / kBlock);
        const int blocks = heldBlocks + static_cast<int>(2.0 * kRate / kBlock);
        for (int block = 0; block < blocks; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, 57, static_cast<float>(velocity) / 127.0f);
            }
            if (block == heldBlocks)
                data.inputEvents.AddNoteOff(0, 57);
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            if (block < heldBlocks && block * kBlock >= static_cast<int>(0.2 * kRate))
                for (int32 frame = 0; frame < kBlock; ++frame)
                    held.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return held;
    }
    // Share of the energy between 50 Hz and 12 kHz that lies above 1 kHz, in dB.
    static double BrightnessDb(const std::vector<float>& held)
    {
        const ZephTest::Sound::Brightness brightness = ZephTest::Sound::MeasureBrightness(held, kRate);
        EXPECT_GT(brightness.bandEnergy, 1e-9) << "the note sounds";
        return brightness.db;
    }
    // How much brighter velocity 127 plays than velocity 1.
    // The brightness of a note struck at velocity 127 and of one at velocity 1.
    struct Opening
    {
        double hard;
        double soft;
    };
    Opening VelocityOpening() { return {BrightnessDb(Play(127)), BrightnessDb(Play(1))}; }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
};

TEST_F(ModulationRouting, VelocityOnTheCutoffArcSetsTheEngineAmountAndOpensTheFilterWithVelocity)
{
    // A low cutoff leaves room above it for velocity to open the filter into.
    Set("Filter_Res", 0.0f);
    Set("Filter_Freq", 0.2f);
    const Opening neutral = VelocityOpening();
    Set("Filter_Freq", 0.5f);
    ASSERT_FLOAT_EQ(Value("Modulations_Dst9_Src5_Amount"), 0.5f) << "no velocity routing to start with";

    ISlider* knob = nullptr;
    ModulationManagerDest* dest = nullptr;
    juce::Image plain;
    OnMessageThread([&] {
        ClickRoutingButton(Find("Page Filter Tab"));
        knob = dynamic_cast<ISlider*>(&Find("Filter Cutoff"));
        dest = dynamic_cast<ModulationManagerDest*>(knob);
        if (knob != nullptr)
            plain = ZephGuiTest::Snapshot(*knob);
    });
    ASSERT_NE(dest, nullptr) << "the cutoff knob is a modulation destination";
    EXPECT_FALSE(dest->IsModulationShown());

    OnMessageThread([&] { ClickRoutingButton(Find("Mod Source Velocity")); });
    EXPECT_NEAR(Value("ModSrc_Selected"), 5.0f / 10.0f, 1e-6f) << "velocity is the chosen source";
    bool shown = false;
    std::int32_t amountId = -1;
    OnMessageThread([&] {
        shown = dest->IsModulationShown();
        amountId = knob->GetParamIdFromIdx(dest->GetModAmountParamIndex());
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(amountId, static_cast<std::int32_t>(Id("Modulations_Dst9_Src5_Amount")));

    // A drag up the ring (the disk in the middle keeps the cutoff itself): 100 pixels at 1/375
    // each would pass 0.75, where the arc reaches the top of the range and holds.
    OnMessageThread([&] {
        ZephGuiTest::MouseEventBuilder mouse(*knob);
        mouse.Move(36.0f, 4.0f);
        mouse.Down(36.0f, 4.0f);
        mouse.Drag(36.0f, -46.0f);
        mouse.Drag(36.0f, -96.0f);
        mouse.Up(36.0f, -96.0f);
    });
    EXPECT_FLOAT_EQ(Value("Modulations_Dst9_Src5_Amount"), 0.75f);
    EXPECT_FLOAT_EQ(Value("Filter_Freq"), 0.5f) << "the ring edits the amount, not the cutoff";

    juce::Image arc;
    OnMessageThread([&] { arc = ZephGuiTest::Snapshot(*knob); });
    // The arc runs on the ring from the top (the value, 0.5) clockwise to the end of the travel.
    // (The probe's place is given as a share of the knob's size: the ring scales with the knob.)
    const int ringX = arc.getWidth() * 56 / 72;
    const int ringY = arc.getHeight() * 11 / 72;
    EXPECT_TRUE(ZephGuiTest::ProbePixels(arc, {{"arc, right of the top", ringX, ringY, juce::Colour(0xFFFF9F43u), 40}},
                                         "cutoff-arc"));

    Set("Filter_Freq", 0.2f);
    const Opening routed = VelocityOpening();
    EXPECT_GT(routed.hard, neutral.hard + 4.0) << "velocity 127 opens the filter";
    EXPECT_NEAR(routed.soft, neutral.soft, 1.0) << "velocity 1 hardly moves it";
    // Half the amount opens it less.
    Set("Modulations_Dst9_Src5_Amount", 0.625f);
    const Opening half = VelocityOpening();
    EXPECT_GT(half.hard, neutral.hard + 2.0);
    EXPECT_LT(half.hard, routed.hard - 0.3);
    Set("Modulations_Dst9_Src5_Amount", 0.75f);
    Set("Filter_Freq", 0.5f);

    // A second click chooses no source: the knob draws as it did, and a drag moves the cutoff.
    OnMessageThread([&] { ClickRoutingButton(Find("Mod Source Velocity")); });
    EXPECT_FLOAT_EQ(Value("ModSrc_Selected"), 0.0f);
    bool same = false;
    OnMessageThread([&] {
        shown = dest->IsModulationShown();
        const juce::Image again = ZephGuiTest::Snapshot(*knob);
        same = again.getWidth() == plain.getWidth() && again.getHeight() == plain.getHeight();
        for (int y = 0; same && y < again.getHeight(); ++y)
            for (int x = 0; same && x < again.getWidth(); ++x)
                same = again.getPixelAt(x, y) == plain.getPixelAt(x, y);
        if (!same) {
            ZephGuiTest::WritePng(again, ZephGuiTest::ArtifactFolder() / "modulation-unselected.png");
            ZephGuiTest::WritePng(plain, ZephGuiTest::ArtifactFolder() / "modulation-plain.png");
        }
        ZephGuiTest::MouseEventBuilder mouse(*knob);
        mouse.Move(36.0f, 4.0f);
        mouse.Down(36.0f, 4.0f);
        mouse.Drag(36.0f, -46.0f);
        mouse.Up(36.0f, -46.0f);
    });
    EXPECT_FALSE(shown);
    EXPECT_TRUE(same) << "unselected, the knob looks as it did before";
    EXPECT_GT(Value("Filter_Freq"), 0.6f) << "the drag moves the cutoff again";
    EXPECT_FLOAT_EQ(Value("Modulations_Dst9_Src5_Amount"), 0.75f) << "the routing stays";
}

} // namespace
