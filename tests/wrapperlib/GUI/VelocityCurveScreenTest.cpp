// The velocity curve on the product screen, with the plug-in processing: a point added with the
// mouse writes the curve's parameters, the controller rebuilds the engine's velocity table from
// them, and a key struck at velocity 64 then plays at the curve's level there: exactly as a key
// struck at the velocity whose straight-line level that is.

#include "ScreenTestSupport.h"
#include "support/vst3/ProcessingRate.h"
#include "jucekestovalib/src/widgets/editors/BrowsableVelocityEditor.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveEditor.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveMenu.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::VelocityCurveEditor;

using ScreenTest::DifferenceDb;
using ScreenTest::BuildShownScreen;
using ScreenTest::CloseShownScreen;
using ScreenTest::OnMessageThread;
using ScreenTest::StartPlaying;

using ZephGuiTest::MouseEventOn;

using ZephTest::kRate;
using ZephTest::kBlock;

double RmsDb(const std::vector<float>& x, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return 10.0 * std::log10(sum / static_cast<double>(x.size() - from) + 1e-30);
}

class VelocityCurveScreen : public ::testing::Test
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    void Open()
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_TRUE(BuildShownScreen(*controller, handler, screen));
        OnMessageThread([&] { editor = dynamic_cast<VelocityCurveEditor*>(screen->GetBuilder()->FindComponent("Velocity Curves Editor")); });
        ASSERT_NE(editor, nullptr) << "the voices panel holds the velocity curve";
        StartPlaying(*controller, kRate, kBlock);
    }
    void Close()
    {
        editor = nullptr;
        CloseShownScreen(controller, screen);
    }

    float Value(const std::string& name)
    {
        float v = 0.0f;
        OnMessageThread([&] { v = controller->GetParamFloat(controller->ResolveParamName(name)); });
        return v;
    }
    // The 128 levels the controller last gave the engine.
    std::vector<float> Table()
    {
        std::vector<float> levels(128, -1.0f);
        OnMessageThread([&] {
            const ParamValue& value = controller->GetParam(controller->ResolveParamName("VelocityCurve")).GetValue();
            if (value.HoldsData() && value.GetByteCount() == 516) // the levels, then the mark
                std::memcpy(levels.data(), value.GetDataBytes(), 512);
        });
        return levels;
    }

    // A left press on the editor at pixel (x, y) and its release there.
    // The pixel nearest the place (x from the left, y from the bottom, 0..1) on the curve's axes,
    // which run inside the handles' inset.
    juce::Point<int> PixelAt(double x, double y)
    {
        juce::Point<int> at;
        OnMessageThread([&] {
            const int inset = editor->HandleInset();
            at = {inset + static_cast<int>((editor->getWidth() - 2 * inset) * x + 0.5),
                  inset + static_cast<int>((editor->getHeight() - 2 * inset) * (1.0 - y) + 0.5)};
        });
        return at;
    }
    // A press at velocity 64 and level 32: a knee.
    void PressKnee()
    {
        const juce::Point<int> at = PixelAt(64.0 / 127.0, 32.0 / 127.0);
        Press(at.x, at.y);
    }
    void Press(int x, int y)
    {
        OnMessageThread([&] {
            const juce::Point<float> at(static_cast<float>(x), static_cast<float>(y));
            editor->mouseDown(MouseEventOn(*editor, at, at, juce::ModifierKeys::leftButtonModifier));
            editor->mouseUp(MouseEventOn(*editor, at, at, {}));
        });
    }

    // Plays A3 struck at `velocity` for 1 s with the pending edits first; answers the left channel.
    std::vector<float> Play(int velocity)
    {
        std::vector<float> out;
        controller->getParamNormalized(0);
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        const int blocks = static_cast<int>(1.0 * kRate / kBlock);
        for (int block = 0; block < blocks; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, 57, (static_cast<float>(velocity) + 0.5f) / 127.0f);
            }
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            for (int32 frame = 0; frame < kBlock; ++frame)
                out.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return out;
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    VelocityCurveEditor* editor = nullptr;
};

TEST_F(VelocityCurveScreen, StartsAsTheStraightResponseWithEightPointsAtMost)
{
    OnMessageThread([&] {
        ASSERT_EQ(editor->GetPointCount(), 2);
        // The end points in the corners of the axes, inside the handles' inset.
        const int inset = editor->HandleInset();
        EXPECT_EQ(inset, 17) << "a hovered 50-pixel handle's radius";
        EXPECT_EQ(editor->GetPointCentre(0), juce::Point<int>(inset, editor->getHeight() - inset));
        EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(editor->getWidth() - inset, inset));
        EXPECT_EQ(editor->GetPairCount(), 8);
    });
    const std::vector<float> table = Table();
    for (int v : {0, 1, 64, 127})
        EXPECT_NEAR(table[static_cast<std::size_t>(v)], v / 127.0f, 1e-6f) << v;
}

TEST_F(VelocityCurveScreen, AKneeAddedWithTheMouseMakesVelocity64PlayAtTheCurvesLevel)
{
    // The new point at x = 64/127 and y = 32/127 of the editor: velocity 64 at the level a
    // straight response gives velocity 32.
    PressKnee();
    OnMessageThread([&] { ASSERT_EQ(editor->GetPointCount(), 3); });
    EXPECT_NEAR(Value("VelCurve_PointCount"), 3.0f / 8.0f, 1e-6f);
    EXPECT_NEAR(Value("VelCurve_X2"), 64.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(Value("VelCurve_Y2"), 32.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(Value("VelCurve_X3"), 1.0f, 1e-6f);
    const std::vector<float> table = Table();
    EXPECT_NEAR(table[64], 32.0f / 127.0f, 1e-6f) << "the engine's table has the curve's level at 64";
    EXPECT_NEAR(table[127], 1.0f, 1e-6f);
    EXPECT_NEAR(table[32], 16.0f / 127.0f, 1e-6f) << "halfway up the first segment";
    const std::vector<float> curved = Play(64);

    // A fresh instance with the straight response: velocity 32 plays the same note.
    Close();
    Open();
    const std::vector<float> straight32 = Play(32);
    EXPECT_LT(DifferenceDb(curved, straight32), -60.0) << "velocity 64 on the curve sounds as velocity 32 on the line";
    const std::size_t settled = static_cast<std::size_t>(0.5 * kRate);
    EXPECT_NEAR(RmsDb(curved, settled), RmsDb(straight32, settled), 0.05);

    // And velocity 64 on the straight response is louder.
    Close();
    Open();
    const std::vector<float> straight64 = Play(64);
    EXPECT_GT(RmsDb(straight64, settled), RmsDb(curved, settled) + 1.0)
        << RmsDb(straight64, settled) << " against " << RmsDb(curved, settled);
}

// The curve is part of the host's saved state: a new instance given the state plays with it.
TEST_F(VelocityCurveScreen, TheCurveComesBackWithTheHostsSavedState)
{
    PressKnee();
    ASSERT_NEAR(Table()[64], 32.0f / 127.0f, 1e-6f);
    Steinberg::MemoryStream saved;
    ASSERT_EQ(controller->getState(&saved), kResultOk);
    const std::string bytes(saved.getData(), static_cast<std::size_t>(saved.getSize()));
    const std::vector<float> curved = Play(64);

    Close();
    Open();
    ASSERT_NEAR(Table()[64], 64.0f / 127.0f, 1e-6f) << "a new instance starts straight";
    Steinberg::MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<Steinberg::TSize>(bytes.size()));
    ASSERT_EQ(controller->setState(&stream), kResultOk);
    Steinberg::MemoryStream again;
    controller->getState(&again); // served once the state is in place
    for (int turn = 0; turn < 3; ++turn)
        OnMessageThread([] {}); // what the load left for the message thread
    EXPECT_NEAR(Value("VelCurve_Y2"), 32.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(Table()[64], 32.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(Value("VelCurve_PointCount"), 3.0f / 8.0f, 1e-6f);
    OnMessageThread([&] { EXPECT_EQ(editor->GetPointCount(), 3); });
    const std::vector<float> restored = Play(64);
    EXPECT_LT(DifferenceDb(curved, restored), -60.0) << "the restored curve plays as the saved one";
}

// The curve's points are internal parameters kept with the host's project only: a state given
// back to the same instance after the curve changed puts the saved curve on the screen again.
TEST_F(VelocityCurveScreen, AStateLoadPutsTheSavedCurveBackOnTheScreen)
{
    PressKnee();
    OnMessageThread([&] { ASSERT_EQ(editor->GetPointCount(), 3); });
    Steinberg::MemoryStream saved;
    ASSERT_EQ(controller->getState(&saved), kResultOk);
    const std::string bytes(saved.getData(), static_cast<std::size_t>(saved.getSize()));
    // The straight line again, as a host's automation or another view would set it.
    OnMessageThread([&] {
        controller->SetParamValue(10, controller->ResolveParamName("VelCurve_PointCount"), ParamValue(2.0f / 8.0f));
    });
    OnMessageThread([&] { ASSERT_EQ(editor->GetPointCount(), 2); });

    Steinberg::MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<Steinberg::TSize>(bytes.size()));
    ASSERT_EQ(controller->setState(&stream), kResultOk);
    Steinberg::MemoryStream again;
    controller->getState(&again); // served once the state is in place
    for (int turn = 0; turn < 3; ++turn)
        OnMessageThread([] {}); // what the load left for the message thread
    EXPECT_NEAR(Value("VelCurve_PointCount"), 3.0f / 8.0f, 1e-6f) << "the state holds the curve";
    OnMessageThread([&] { EXPECT_EQ(editor->GetPointCount(), 3) << "and the screen shows it"; });
    EXPECT_NEAR(Table()[64], 32.0f / 127.0f, 1e-6f) << "the engine plays it";
}

// The CURVES button's menu lists the factory curves shipped in the bundle; choosing one loads it
// into the editor and the engine's table follows.
TEST_F(VelocityCurveScreen, AFactoryCurveChosenFromTheMenuReachesTheEngine)
{
    using Kestova::JuceKestovaLib::BrowsableVelocityEditor;
    using Kestova::JuceKestovaLib::VelocityCurveMenu;
    int chosen = 0;
    OnMessageThread([&] {
        auto* browser = dynamic_cast<BrowsableVelocityEditor*>(screen->GetBuilder()->FindComponent("Velocity Curves"));
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(browser->GetEditor(), editor);
        browser->ScanCurves();
        for (std::size_t i = 0; i < browser->GetCurves().size(); ++i)
            if (browser->GetCurves()[i].name == "Soft" && !browser->GetCurves()[i].user)
                chosen = static_cast<int>(i) + 1;
        ASSERT_GT(chosen, 0) << "the bundle ships the factory curves";
        VelocityCurveMenu::SetRunner([&](VelocityCurveMenu&, juce::Component*) { return chosen; });
        auto* button = screen->GetBuilder()->FindComponent("Velocity Curves List Button");
        ASSERT_NE(button, nullptr);
        const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {4.0f, 4.0f},
                                     juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, button,
                                     button, juce::Time::getCurrentTime(), {4.0f, 4.0f}, juce::Time::getCurrentTime(),
                                     1, false);
        browser->onSmartComponentClicked(button, click);
        VelocityCurveMenu::SetRunner({});
        EXPECT_EQ(browser->GetCurrentName(), "Soft");
        EXPECT_EQ(editor->GetPointCount(), 4);
    });
    // Soft: (0, 0), (0.25, 0.45), (0.6, 0.8), (1, 1), in steps of 1/127.
    const float level64 = (57.0f + 32.0f / 44.0f * 45.0f) / 127.0f;
    EXPECT_NEAR(Table()[64], level64, 1e-5f);
}

} // namespace
