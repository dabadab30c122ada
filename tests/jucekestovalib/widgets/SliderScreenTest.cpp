// Sliders on a test screen built by the real builder, bound to parameters whose value mapping is
// their own (a 20..20000 Hz cutoff on an exponential curve, a 0..100 % level, a 1..10 count),
// shown in a window of the test display and driven with the X server's test pointer and keys
// (XTEST): a number typed into a text slider lands at that plain value and the slider shows it in
// the parameter's units, a stepped fader snaps to the grid of plain values, and "ValueScaledChanged"
// tells the plain value written.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "basictools/math/mapping/PotardMapping.h"
#include "jucekestovalib/src/widgets/sliders/SliderViews.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace slider_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
using Kestova::JuceKestovaLib::DeclarativeUI::ISlider;
namespace XWindow = Zeph::HostTool::XWindow;
namespace MT = Kestova::MappingTools;

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

// Records what "ValueScaledChanged" sends.
class ScaledValues : public Slots
{
public:
    ScaledValues()
    {
        RegisterSlot<void(int, float)>("Scaled", [this](int, float value) { mValues.push_back(value); });
    }
    std::vector<float> mValues;
};

class SliderScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cutoffRange.minimum = 20.0f;
        cutoffRange.maximum = 20000.0f;
        cutoffRange.mapping = MT::GetPotardMapping(MT::kMappingExponential, 6.0f);
        levelRange.minimum = 0.0f;
        levelRange.maximum = 100.0f;
        countRange.minimum = 1.0f;
        countRange.maximum = 10.0f;
        const auto add = [&](std::uint32_t id, const std::string& name, float value, const MT::MappedRange& range) {
            ParameterTable::Parameter p{name, {}, value, value};
            p.mRange = range;
            parameters.Add(id, std::move(p));
        };
        add(1, "Cutoff", cutoffRange.ValueToNormalized(2000.0f), cutoffRange);
        parameters.Find(1)->mUnit = "Hz";
        add(2, "Level", 0.5f, levelRange);
        add(3, "Count", 0.0f, countRange);
        const std::string path = files.Write("slider_page.xml", R"(<rootnode><components x="0" y="0" w="320" h="240"
            bg-color="FF141519" text-color="FFE8E8E8">
          <textslider title="Cutoff Text" param="Cutoff" x="20" y="20" w="120" h="24" fontsize="14"
            text-color="FFE8E8E8" bg-color="FF23272C" display-unit="1"/>
          <textslider title="Level Text" param="Level" x="20" y="60" w="120" h="24" fontsize="14"
            text-color="FFE8E8E8" bg-color="FF23272C"/>
          <softbar type="ghostfader" title="Count Fader" param="Count" x="200" y="20" w="24" h="200"
            bg-color="FF23272C" fg-color="FF3FB6F2" fader-color="FFE8E8E8" fader-size="0.1" unbounded-drag="0"
            steps="4"/>
        </components></rootnode>)");
        ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
        ASSERT_TRUE(SignalConnector(Slider("Cutoff Text"), &scaled).Connect("ValueScaledChanged", "Scaled"));
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override { WidgetScreen::Hide(root); }

    ISlider* Slider(const std::string& name) { return dynamic_cast<ISlider*>(builder.FindComponent(name)); }
    float Value(std::uint32_t id) { return parameters.Find(id)->mValue; }

    // A click on the text slider at window (x, y), `text` typed and Return. The click comes after
    // JUCE's double-click interval (400 ms) since the last one: a double click is a reset.
    void TypeInto(int x, int y, const std::string& text)
    {
        Pump(450);
        ASSERT_TRUE(XWindow::Tap(window, x, y, [] { Pump(30); }));
        std::string error;
        ASSERT_TRUE(XWindow::Type(text, [] { Pump(20); }, error)) << error;
        ASSERT_TRUE(XWindow::Key("Return", XWindow::KeyAction::kTap, [] { Pump(30); }, error)) << error;
        Pump(60);
    }

    MT::MappedRange cutoffRange, levelRange, countRange;
    ParameterTable parameters;
    GuiFiles files;
    ScaledValues scaled;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
    unsigned long window = 0;
};

// A typed number is a plain value of the parameter's own mapping: it lands there (the ends of the
// range hold beyond them), the text shows it, and "ValueScaledChanged" sends it.
TEST_F(SliderScreen, ANumberTypedIntoATextSliderLandsAtThatPlainValueAndIsShownSo)
{
    ASSERT_EQ(Slider("Cutoff Text")->GetText(), "2000 Hz") << "the cutoff's start, in its unit";
    ASSERT_EQ(Slider("Level Text")->GetText(), "50.0");
    const struct
    {
        const char* slider;
        int x, y;
        std::uint32_t id;
        const char* typed;
        float plain;
        const char* shown;
    } cases[] = {
        {"Cutoff Text", 80, 32, 1, "440", 440.0f, "440 Hz"},
        {"Cutoff Text", 80, 32, 1, "20000", 20000.0f, "20000 Hz"},
        {"Cutoff Text", 80, 32, 1, "5", 20.0f, "20.0 Hz"},
        {"Level Text", 80, 72, 2, "25", 25.0f, "25.0"},
    };
    const MT::MappedRange ranges[] = {{}, cutoffRange, levelRange};
    for (const auto& c : cases) {
        TypeInto(c.x, c.y, c.typed);
        const MT::MappedRange& range = ranges[c.id];
        EXPECT_NEAR(range.NormalizedToValue(Value(c.id)), c.plain, c.plain * 1e-4f) << c.slider << " typed " << c.typed;
        EXPECT_EQ(Slider(c.slider)->GetText(), c.shown) << c.slider << " typed " << c.typed;
    }
    std::string sent;
    for (const float value : scaled.mValues)
        sent += std::to_string(value) + " ";
    ASSERT_EQ(scaled.mValues.size(), 3u) << "one plain value per typed cutoff: " << sent;
    EXPECT_NEAR(scaled.mValues[0], 440.0f, 0.05f);
    EXPECT_NEAR(scaled.mValues[1], 20000.0f, 2.0f);
    EXPECT_NEAR(scaled.mValues[2], 20.0f, 0.01f);
}

// Four steps over a 1..10 count: a drag snaps to the plain grid 0, 3, 6, 9 held inside 1..10
// (1, 3, 6, 9), not to quarters of the normalised range (1, 4, 7, 10).
TEST_F(SliderScreen, AStepsFaderSnapsToTheGridOfPlainValues)
{
    std::vector<float> reached;
    int y = 210;
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(XWindow::Button(window, 1, 212, y, true, [] { Pump(30); }));
        y -= 62;
        ASSERT_TRUE(XWindow::Move(window, 212, y, [] { Pump(20); }));
        ASSERT_TRUE(XWindow::Button(window, 1, 212, y, false, [] { Pump(30); }));
        reached.push_back(std::round(countRange.NormalizedToValue(Value(3)) * 1000.0f) / 1000.0f);
    }
    for (const float value : reached) {
        const bool onGrid = value == 1.0f || value == 3.0f || value == 6.0f || value == 9.0f;
        EXPECT_TRUE(onGrid) << value;
    }
    EXPECT_GT(reached.back(), reached.front()) << "the drags moved the count up";
}

} // namespace slider_screen_test
