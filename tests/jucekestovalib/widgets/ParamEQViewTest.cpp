// The parametric EQ view built from GUI XML over a table of 19 parameters: a drag of band 2's
// point writes its frequency and gain by the axis' inverse mapping, a right-drag its Q (a shelf's
// right-drag writes nothing), a double-click its gain back to 0 dB; the drawn curve follows the
// band model's total magnitude; the default grid, the selection parameter and the refusals.

#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/src/widgets/editors/ParamEQEditor.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

// Band 0: F G On; bands 1..3: F G Q On; band 4: F G On; then the selected band.
std::vector<std::string> EqNames()
{
    std::vector<std::string> names;
    for (int b = 0; b < 5; ++b) {
        const std::string p = "EQ" + std::to_string(b);
        names.push_back(p + " Freq");
        names.push_back(p + " Gain");
        if (b > 0 && b < 4)
            names.push_back(p + " Q");
        names.push_back(p + " On");
    }
    names.push_back("EQ Band");
    return names;
}

struct EQScreen
{
    // `frequencyRange`: the plain range every frequency parameter answers, when it has one.
    explicit EQScreen(std::size_t count = 19, const std::string& extra = "",
                      std::optional<Kestova::MappingTools::MappedRange> frequencyRange = std::nullopt)
    {
        const std::vector<std::string> names = EqNames();
        std::string children;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool selection = i == names.size() - 1;
            const bool on = names[i].ends_with(" On");
            ids.push_back(table.Add(static_cast<std::uint32_t>(100 + i),
                                    {names[i], selection ? std::vector<std::string>{"0", "1", "2", "3", "4"}
                                                         : std::vector<std::string>{},
                                     on ? 1.0f : (selection ? 0.0f : 0.5f), on ? 1.0f : 0.5f}));
            if (names[i].ends_with(" Freq"))
                table.Find(ids.back())->mRange = frequencyRange;
            if (i < count)
                children += "<multiple_params param=\"" + names[i] + "\"/>";
        }
        root.setSize(400, 200);
        const auto path = files.Write("eq.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"400\" h=\"200\">"
                                                "<param-eq title=\"EQ\" x=\"0\" y=\"0\" w=\"400\" h=\"200\" color=\"FF3FD0C8\" "
                                                    + extra + ">" + children
                                                    + "</param-eq></components></rootnode>");
        built = builder.BuildUI(path, "zeph", false);
        view = dynamic_cast<ParamEQ*>(builder.FindComponent("EQ"));
    }
    float Value(std::size_t index) { return table.Find(ids[index])->mValue; }

    BuilderTest::GuiFiles files;
    ParameterTable table;
    std::vector<std::uint32_t> ids;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    ParamEQ* view = nullptr;
};

TEST(ParamEQView, ADragOfBand2WritesFrequencyAndGainAndARightDragItsQ)
{
    EQScreen s;
    ASSERT_TRUE(s.built) << s.builder.GetLastError();
    ASSERT_NE(s.view, nullptr);
    DraggablePoint& point = s.view->GetPoint(2);
    const juce::Point<int> centre = point.GetCentre();
    // Frequency 0.5 of band 2 (2018 Hz), gain 0.5: the middle of the usable height.
    EXPECT_EQ(centre.x, static_cast<int>(EQ::Model::FrequencyToX(2018.0, 400)));
    EXPECT_EQ(centre.y, ParamEQ::GainToY(0.5f, 200));
    EXPECT_EQ(centre.y, 100);

    ZephGuiTest::MouseEventBuilder mouse(point);
    const float half = static_cast<float>(point.getWidth()) / 2.0f;
    mouse.Down(half, half);
    EXPECT_EQ(s.view->GetSelectedBand(), 2);
    EXPECT_FLOAT_EQ(s.Value(18), 0.5f) << "the selection parameter: band 2 of five";
    mouse.Drag(half + 40.0f, half - 30.0f);
    mouse.Up(half + 40.0f, half - 30.0f);
    const int x = centre.x + 40;
    const int y = centre.y - 30;
    EXPECT_NEAR(s.Value(7), static_cast<float>(s.view->GetModel().XToNormFrequency(x, 2, 400)), 1e-6f)
        << "the frequency by the axis' inverse mapping";
    EXPECT_NEAR(s.Value(8), 1.0f - static_cast<float>(y - 1) / 199.0f, 1e-6f) << "the gain";
    EXPECT_GT(s.Value(7), 0.5f);
    EXPECT_GT(s.Value(8), 0.5f);
    EXPECT_FLOAT_EQ(s.Value(9), 0.5f) << "Q untouched by a left drag";
    // The point follows its parameters (the frequency's table inverse within a pixel).
    EXPECT_NEAR(s.view->GetPoint(2).GetCentre().x, x, 1);
    EXPECT_NEAR(s.view->GetPoint(2).GetCentre().y, y, 1);

    // Right-drag 50 pixels up: Q rises by 50 / 199; frequency and gain stay.
    const float frequency = s.Value(7);
    const float gain = s.Value(8);
    ZephGuiTest::MouseEventBuilder right(point);
    right.Modifiers(juce::ModifierKeys::rightButtonModifier);
    right.Down(half, half);
    right.Modifiers(juce::ModifierKeys::rightButtonModifier);
    right.Drag(half, half - 50.0f);
    EXPECT_NEAR(s.Value(9), 0.5f + 50.0f / 199.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s.Value(7), frequency);
    EXPECT_FLOAT_EQ(s.Value(8), gain);

    // A shelf's right-drag writes nothing.
    DraggablePoint& shelf = s.view->GetPoint(0);
    const float shelfFrequency = s.Value(0);
    const float shelfGain = s.Value(1);
    ZephGuiTest::MouseEventBuilder shelfRight(shelf);
    shelfRight.Modifiers(juce::ModifierKeys::rightButtonModifier);
    shelfRight.Down(half, half);
    shelfRight.Modifiers(juce::ModifierKeys::rightButtonModifier);
    shelfRight.Drag(half + 20.0f, half - 50.0f);
    EXPECT_FLOAT_EQ(s.Value(0), shelfFrequency);
    EXPECT_FLOAT_EQ(s.Value(1), shelfGain);

    // A double-click puts band 2's gain back at 0 dB.
    s.view->PointDoubleClicked(point, 2, ZephGuiTest::MouseEventOn(point, {half, half}, {half, half},
                                                                   juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ(s.Value(8), 0.5f);
}

TEST(ParamEQView, TheDrawnCurveIsTheBandModelsTotalMagnitude)
{
    struct Setting
    {
        float gain1, q1, frequency2, gain2, gain4;
    };
    for (const Setting setting : {Setting{0.8f, 0.5f, 0.5f, 0.3f, 0.5f}, Setting{0.5f, 0.2f, 0.3f, 0.9f, 0.7f},
                                  Setting{0.2f, 0.4f, 0.8f, 0.5f, 0.3f}}) {
        EQScreen s;
        ASSERT_TRUE(s.built) << s.builder.GetLastError();
        s.table.SetFromOutside(s.ids[4], setting.gain1);
        s.table.SetFromOutside(s.ids[5], setting.q1);
        s.table.SetFromOutside(s.ids[7], setting.frequency2);
        s.table.SetFromOutside(s.ids[8], setting.gain2);
        s.table.SetFromOutside(s.ids[16], setting.gain4);
        const EQ::Model& model = s.view->GetModel();
        EXPECT_FLOAT_EQ(model.Bands()[1].gain, setting.gain1);
        const auto& points = s.view->GetCurvePoints();
        ASSERT_GT(points.size(), 300u);
        for (int k = 0; k < 10; ++k) {
            const std::size_t i = 10 + static_cast<std::size_t>(k) * (points.size() - 20) / 9;
            const double x = points[i].x;
            const double f = EQ::kAxisMin * std::pow(10.0, x * std::log10(1666.0) / 399.0);
            const float expected = EQ::Model::LevelToY(20.0 * std::log10(model.TotalMagnitude(f)), 200);
            // The drawn line is the five-column average of the per-column levels.
            EXPECT_NEAR(points[i].y, expected, 1.5f) << "at " << f << " Hz";
        }
    }
    // Flat at the middle when every band is at 0 dB.
    EQScreen flat;
    ASSERT_TRUE(flat.built);
    for (const auto& p : flat.view->GetCurvePoints())
        ASSERT_NEAR(p.y, 100.5f, 1e-3f);
}

TEST(ParamEQView, DefaultGridSelectionAndOffBands)
{
    EQScreen s;
    ASSERT_TRUE(s.built) << s.builder.GetLastError();
    EXPECT_EQ(s.view->GainLineRows(), (std::vector<int>{100, 150, 50})) << "0 dB, then -15 and +15 dB";
    const juce::Font font(12.0f);
    const auto labels = s.view->FrequencyLabels(font);
    ASSERT_EQ(labels.size(), 2u) << "freq-lines 1: the two ends only";
    EXPECT_EQ(labels[0].text, "12Hz");
    EXPECT_FALSE(labels[0].line);
    EXPECT_EQ(labels[1].text, "20K");
    // The selection parameter's 0.75 selects band 3, whose point is circled.
    s.table.SetFromOutside(s.ids[18], 0.75f);
    EXPECT_EQ(s.view->GetSelectedBand(), 3);
    EXPECT_TRUE(s.view->GetPoint(3).GetRing());
    EXPECT_FALSE(s.view->GetPoint(0).GetRing());
    // A band switched off hides its point.
    s.table.SetFromOutside(s.ids[10], 0.0f);
    EXPECT_FALSE(s.view->GetPoint(2).isVisible());
    EXPECT_TRUE(s.view->GetPoint(1).isVisible());

    // Without the 19th parameter a press selects nothing.
    EQScreen plain(18);
    ASSERT_TRUE(plain.built) << plain.builder.GetLastError();
    EXPECT_FALSE(plain.view->HasSelectionParameter());
    ZephGuiTest::MouseEventBuilder mouse(plain.view->GetPoint(2));
    mouse.Down(3.0f, 3.0f);
    EXPECT_FALSE(plain.view->GetPoint(2).GetRing());
    EXPECT_FLOAT_EQ(plain.Value(18), 0.0f);
}

// A frequency parameter whose range is the plain 0..1 keeps the band's own range (band 0's 20 Hz to
// 20 kHz); a range in Hz replaces it.
TEST(ParamEQView, APlainZeroToOneRangeIsNoFrequencyRange)
{
    Kestova::MappingTools::MappedRange plain;
    EQScreen unit(19, "", plain);
    ASSERT_TRUE(unit.built) << unit.builder.GetLastError();
    ASSERT_NE(unit.view, nullptr);
    EXPECT_EQ(unit.view->GetModel().Bands()[0].rangeMin, 20.0f);
    EXPECT_EQ(unit.view->GetModel().Bands()[0].rangeMax, 20000.0f);
    Kestova::MappingTools::MappedRange hertz;
    hertz.minimum = 30.0f;
    hertz.maximum = 18000.0f;
    EQScreen mapped(19, "", hertz);
    ASSERT_TRUE(mapped.built) << mapped.builder.GetLastError();
    EXPECT_EQ(mapped.view->GetModel().Bands()[0].rangeMin, 30.0f);
    EXPECT_EQ(mapped.view->GetModel().Bands()[2].rangeMax, 18000.0f);
}

TEST(ParamEQView, Refusals)
{
    struct Case
    {
        std::size_t count;
        const char* extra;
        const char* text;
    };
    for (const Case c : {Case{17, "", "needs 18 parameters"}, Case{19, "freq-lines=\"0\"", "mNumGridLines must be greater than 0."},
                         Case{19, "pin-image=\"no_such_pin.png\"", "Can't find image no_such_pin.png for param-eq"}}) {
        EQScreen s(c.count, c.extra);
        EXPECT_FALSE(s.built) << c.text;
        EXPECT_NE(s.builder.GetLastError().find(c.text), std::string::npos) << s.builder.GetLastError();
    }
    // dB-lines 0 draws no gain line rather than dividing by it.
    EQScreen none(19, "dB-lines=\"0\"");
    ASSERT_TRUE(none.built) << none.builder.GetLastError();
    EXPECT_TRUE(none.view->GainLineRows().empty());
}

} // namespace
