// Two test screens shown in a window of the test display and driven with the X server's test
// pointer (XTEST), their pixels read back from the screen:
// - tests/data/screens/widget_slots_page.xml, built by the real builder: a press on a swatch sends
//   its ARGB name through the GUI XML's connections to the spectrum's "SetSpectrumColor" and the
//   preset list header's "SetTitleColor" and "SetTextActiveColor": the curve takes the colour on
//   the screen, the header its two colours; a drag of the range selector's handle laid over a curve editor
//   moves the range and leaves the curve alone, while a drag elsewhere on it draws;
// - a row of vertical bars under a click-and-drag selector: a stroke from the first bar across the
//   row sets each bar to the pointer's height, and once the pointer has left the first bar that
//   bar no longer follows its own drag.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/src/actions/layout/ClickAndDragSelector.h"
#include "jucekestovalib/src/widgets/ResultListHeader.h"
#include "jucekestovalib/src/widgets/Slider.h"
#include "jucekestovalib/src/widgets/instrument/Spectrum.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"
#include "wrapperlib/src/KestovaProcessor/FeedbackStream.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace widget_slots_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;
using Kestova::WrapperLib::FeedbackStream;

constexpr double kPi = 3.14159265358979323846;
constexpr int kCurveSamples = 33;
const juce::Colour kRed(0xFFFF3030u);
const juce::Colour kGreen(0xFF30FF60u);
const juce::Colour kTeal(0xFF3FD0C8u);
const juce::Colour kTealFill(0xFF3FD0C8u);
const juce::Colour kPanel(0xFF1E2026u);

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

bool Near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Pixels of `colour` (within 40 a channel) in the area.
int Count(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom() && y < image.getHeight(); ++y)
        for (int x = area.getX(); x < area.getRight() && x < image.getWidth(); ++x)
            count += Near(image.getPixelAt(x, y), colour, 40) ? 1 : 0;
    return count;
}

void Keep(const juce::Image& image, const char* name)
{
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / name);
}

std::vector<std::uint8_t> Floats(const std::vector<float>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

class WidgetSlotsScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scope.SetSampleRate(44100.0f);
        ISampleStream* stream = &scope;
        std::vector<std::uint8_t> address(8);
        std::memcpy(address.data(), &stream, sizeof(stream));
        parameters.Add(0x80000101u, {"Scope", {}, 0.0f, 0.0f, 8, address});
        start = parameters.Add(0x80000102u, {"Start", {}, 0.25f, 0.25f});
        stop = parameters.Add(0x80000103u, {"Stop", {}, 0.75f, 0.75f});
        shape = parameters.Add(0x80000104u, {"Shape", {}, 0.0f, 0.0f, kCurveSamples * sizeof(float),
                                             Floats(std::vector<float>(kCurveSamples, 0.0f))});
        const std::filesystem::path page =
            std::filesystem::path(ZEPH_SAMPLES_TEST_DATA) / ".." / "screens" / "widget_slots_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        ASSERT_EQ(root.getWidth(), 880);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override { WidgetScreen::Hide(root); }

    juce::Image Screen() { return WidgetScreen::Capture(window); }
    bool Click(int x, int y)
    {
        return XWindow::Button(window, 1, x, y, true, [] { Pump(30); }) &&
               XWindow::Button(window, 1, x, y, false, [] { Pump(30); });
    }
    bool DragBy(int x, int y, int dx, int dy)
    {
        return XWindow::Button(window, 1, x, y, true, [] { Pump(30); }) &&
               XWindow::Move(window, x + dx, y + dy, [] { Pump(20); }) &&
               XWindow::Button(window, 1, x + dx, y + dy, false, [] { Pump(30); });
    }
    std::vector<float> Curve()
    {
        std::vector<float> values(kCurveSamples);
        std::memcpy(values.data(), parameters.Find(shape)->mData.data(), values.size() * sizeof(float));
        return values;
    }
    // A 1 kHz sine into the spectrum's stream until the spectrum shows a curve (bounded).
    bool FeedUntilDrawn(Spectrum& spectrum)
    {
        std::vector<float> sine(4096);
        for (std::size_t i = 0; i < sine.size(); ++i)
            sine[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / 44100.0));
        return ZephGuiTest::PumpUntil([&] {
            scope.GetBuffer()->Write(sine.data(), sine.size());
            return !spectrum.CurvePoints().empty();
        });
    }

    FeedbackStream scope;
    ParameterTable parameters;
    std::uint32_t start = 0, stop = 0, shape = 0;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    unsigned long window = 0;
};

TEST_F(WidgetSlotsScreen, ASwatchPressedSendsItsColourToTheSpectrumAndTheHeaderSlots)
{
    auto* spectrum = dynamic_cast<Spectrum*>(builder.FindComponent("Spectrum"));
    auto* header = dynamic_cast<ResultListHeader*>(builder.FindComponent("Header"));
    ASSERT_NE(spectrum, nullptr);
    ASSERT_NE(header, nullptr);
    // The preset list's header shows no title line (its deriving constructor turns it off), so
    // its two colours are read back from its record rather than from the screen.
    ASSERT_TRUE(FeedUntilDrawn(*spectrum));
    const juce::Rectangle<int> spectrumArea(20, 56, 400, 160);
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    Keep(image, "widget-slots-before.png");
    EXPECT_GT(Count(image, spectrumArea, kTeal), 200) << "the curve in its XML colour";
    EXPECT_EQ(Count(image, spectrumArea, kRed), 0);

    // The red swatch: the spectrum's curve and the header's title turn red.
    ASSERT_TRUE(Click(40, 28));
    EXPECT_EQ(spectrum->GetSpectrumColour(), kRed);
    EXPECT_EQ(header->GetListAttributes().mTitleColour, kRed);
    ASSERT_TRUE(FeedUntilDrawn(*spectrum));
    image = Screen();
    Keep(image, "widget-slots-red.png");
    EXPECT_GT(Count(image, spectrumArea, kRed), 200) << "the curve drawn red";
    EXPECT_LT(Count(image, spectrumArea, kTeal), 20);
    EXPECT_EQ(header->GetListAttributes().mActiveTextColour, juce::Colour(0xFFFFB02Eu)) << "the other slot's colour";

    // The green swatch: the curve turns green, and the subtitle (the active text colour) too.
    ASSERT_TRUE(Click(90, 28));
    EXPECT_EQ(header->GetListAttributes().mActiveTextColour, kGreen);
    ASSERT_TRUE(FeedUntilDrawn(*spectrum));
    image = Screen();
    Keep(image, "widget-slots-green.png");
    EXPECT_GT(Count(image, spectrumArea, kGreen), 200) << "the curve drawn green";
    EXPECT_EQ(header->GetListAttributes().mTitleColour, kRed) << "the title colour stays red";
    if (::testing::Test::HasFailure())
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "widget-slots-failed.png");
}

TEST_F(WidgetSlotsScreen, ARangeHandleDraggedOverACurveEditorLeavesTheCurveAlone)
{
    // The start handle at 0.25 of the 401-pixel child: x = 100, its grab zone in the top 10 rows.
    const int left = 20, top = 240;
    ASSERT_TRUE(DragBy(left + 100, top + 4, 100, 60));
    EXPECT_NEAR(parameters.Find(start)->mValue, 0.5f, 0.01f) << "the handle moved the range start";
    for (const float v : Curve())
        ASSERT_EQ(v, 0.0f) << "the curve editor under the handle drew nothing";

    // A drag on the curve away from the handles draws into it as before.
    ASSERT_TRUE(DragBy(left + 260, top + 40, 60, 0));
    int drawn = 0;
    for (const float v : Curve())
        drawn += std::fabs(v) > 0.1f ? 1 : 0;
    EXPECT_GT(drawn, 2) << "the editor's own drag draws once the handle is released";
    const juce::Image image = Screen();
    Keep(image, "widget-slots-range.png");
    if (::testing::Test::HasFailure())
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "widget-slots-range-failed.png");
}

// ---- A row of bars under a click-and-drag selector -----------------------------------------------

using ActionTest::Model;
using ActionTest::Xml;

class SelectorRowScreen : public ::testing::Test
{
protected:
    static constexpr int kBars = 4, kBarW = 40, kGap = 10, kBarH = 200, kTop = 20, kLeft = 20;

    void SetUp() override
    {
        root.setSize(kLeft * 2 + kBars * (kBarW + kGap), kTop * 2 + kBarH);
        root.SetBackgroundColour(juce::Colour(0xFF141519u));
        parent = std::make_unique<SmartComponent>("Bars");
        parent->setBounds(0, 0, root.getWidth(), root.getHeight());
        root.addAndMakeVisible(parent.get());
        for (std::uint32_t i = 0; i < kBars; ++i)
            model.Add(i + 1, {"Bar" + std::to_string(i + 1), 0, 0.1f});
        model.Bind(context);
        for (int i = 0; i < kBars; ++i) {
            Xml node("<fader param=\"Bar" + std::to_string(i + 1) + "\" style=\"kVerticalBar\"/>");
            auto bar = Slider::Create(node.Root(), "B" + std::to_string(i + 1), context);
            // The colours the builder's common attributes would give.
            bar->SetBackgroundColour(kPanel);
            bar->SetForegroundColour(kTealFill);
            bar->setBounds(kLeft + i * (kBarW + kGap), kTop, kBarW, kBarH);
            bar->SetClickOnMouseDown(true);
            bars.push_back(bar.get());
            parent->addAndMakeVisible(bar.get());
            parent->AddSmartChild(std::move(bar));
        }
        context.mComponents["Bars"] = parent.get();
        Xml selectorNode(R"(<click_and_drag_selector parent-name="Bars"><children component="B1"/>
            <children component="B2"/><children component="B3"/><children component="B4"/></click_and_drag_selector>)");
        selector = Actions::ClickAndDragSelector::Create(selectorNode.Root(), context, "Row");
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override
    {
        WidgetScreen::Hide(root);
        selector.reset();
    }
    int BarX(int i) const { return kLeft + i * (kBarW + kGap) + kBarW / 2; }
    static int BarY(float value) { return kTop + static_cast<int>((1.0f - value) * kBarH); }
    float Value(int i) { return model[static_cast<std::uint32_t>(i + 1)].value; }

    Model model;
    BuilderContext context;
    SmartComponent root{"Root"};
    std::unique_ptr<SmartComponent> parent;
    std::vector<Slider*> bars;
    std::unique_ptr<Actions::ClickAndDragSelector> selector;
    unsigned long window = 0;
};

TEST_F(SelectorRowScreen, AStrokeAcrossTheRowSetsEachBarAndTheFirstStopsFollowingItsOwnDrag)
{
    // Press bar 1 at 0.5 (a bar without a cursor does not jump at its own press), then go right
    // over bars 2 and 3 at 0.3 and 0.7 and on to bar 4 at 0.9.
    const auto pump = [] { Pump(20); };
    ASSERT_TRUE(XWindow::Button(window, 1, BarX(0), BarY(0.5f), true, pump));
    EXPECT_NEAR(Value(0), 0.1f, 1e-6f) << "the press alone leaves bar 1 where it was";
    ASSERT_TRUE(XWindow::Move(window, BarX(1), BarY(0.3f), pump));
    Pump(40);
    EXPECT_NEAR(Value(1), 0.3f, 0.02f) << "bar 2 jumps to the pointer";
    const float first = Value(0);
    ASSERT_TRUE(XWindow::Move(window, BarX(2), BarY(0.7f), pump));
    Pump(40);
    EXPECT_NEAR(Value(2), 0.7f, 0.02f) << "bar 3 jumps to the pointer";
    EXPECT_GT(Value(1), 0.28f) << "bar 2 kept a height the pointer crossed it at";
    EXPECT_LT(Value(1), 0.72f);
    EXPECT_FLOAT_EQ(Value(0), first) << "bar 1 no longer follows its own drag once the pointer left it";
    EXPECT_TRUE(bars[0]->mIsDrivenBySelector);
    ASSERT_TRUE(XWindow::Move(window, BarX(3), BarY(0.9f), pump));
    Pump(40);
    EXPECT_NEAR(Value(3), 0.9f, 0.02f);
    EXPECT_FLOAT_EQ(Value(0), first);
    ASSERT_TRUE(XWindow::Button(window, 1, BarX(3), BarY(0.9f), false, pump));
    Pump(40);
    const juce::Image image = WidgetScreen::Capture(window);
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"bar 3 filled below 0.7", BarX(2), BarY(0.65f), kTealFill, 24},
                                          {"bar 4 empty above 0.9", BarX(3), BarY(0.95f), kPanel, 24},
                                          {"bar 4 filled below 0.9", BarX(3), BarY(0.85f), kTealFill, 24}},
                                         "selector-row"));
    const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS");
    if (keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "selector-row.png");

    // A new press on bar 1 is a gesture of its own again: its drag moves it.
    ASSERT_TRUE(XWindow::Button(window, 1, BarX(0), BarY(0.5f), true, pump));
    EXPECT_FALSE(bars[0]->mIsDrivenBySelector);
    ASSERT_TRUE(XWindow::Move(window, BarX(0), BarY(0.2f), pump));
    ASSERT_TRUE(XWindow::Button(window, 1, BarX(0), BarY(0.2f), false, pump));
    EXPECT_LT(Value(0), 0.45f) << "dragged down within bar 1";
}

} // namespace widget_slots_screen_test
