// The EQ views' test screen (tests/data/screens/eq_page.xml) built by the real builder, shown in a
// window of the test display and driven with the X server's test pointer (XTEST): a drag of a
// band's point and a right-drag of its Q write the fixture parameters as each view's inverse
// mapping says, and the curve read back from the screen lies where each view's response says.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "basictools/math/mapping/PotardMapping.h"
#include "jucekestovalib/src/widgets/editors/DeprecatedParamEQ.h"
#include "jucekestovalib/src/widgets/editors/MultiBandEQ.h"
#include "jucekestovalib/src/widgets/editors/ParamEQEditor.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace eq_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;
namespace MT = Kestova::MappingTools;

// The three views' places on the page.
constexpr int kParamX = 20, kParamY = 40, kMultiX = 460, kMultiY = 40, kOldX = 20, kOldY = 290;
constexpr int kViewW = 420, kViewH = 200;
const juce::Colour kCurve(0xFF3FD0C8u);
const juce::Colour kAmber(0xFFFFB02Eu);
const juce::Colour kBlue(0xFF8FA8FFu);

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

bool Near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// The mean row of the pixels of `colour` in window column x between rows y0 and y1, leaving out
// the rows next to `skip` (a grid line of the same colour); NaN when the column holds none.
double CurveRow(const juce::Image& image, int x, int y0, int y1, juce::Colour colour, int skip = -100)
{
    constexpr int tolerance = 40;
    double sum = 0.0;
    int count = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.getHeight()); ++y)
        if (std::abs(y - skip) > 1 && Near(image.getPixelAt(x, y), colour, tolerance)) {
            sum += y;
            ++count;
        }
    return count > 0 ? sum / count : std::numeric_limits<double>::quiet_NaN();
}

class EQPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::uint32_t id = 0x80000100u;
        const auto add = [&](const std::string& name, float value, std::vector<std::string> items = {},
                             std::optional<MT::MappedRange> range = std::nullopt) {
            ParameterTable::Parameter p{name, std::move(items), value, value};
            p.mRange = range;
            return parameters.Add(id++, std::move(p));
        };
        const float freqs[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};
        for (int b = 0; b < 5; ++b) {
            const std::string p = "PEQ " + std::to_string(b);
            add(p + " Freq", freqs[b]);
            add(p + " Gain", 0.5f);
            if (b > 0 && b < 4)
                add(p + " Q", 0.2f);
            add(p + " On", 1.0f);
        }
        add("PEQ Band", 0.0f, {"0", "1", "2", "3", "4"});

        freqRange.minimum = 20.0f;
        freqRange.maximum = 20000.0f;
        freqRange.mapping = MT::GetPotardMapping(MT::kMappingExponential, 6.9f);
        gainRange.minimum = -12.0f;
        gainRange.maximum = 12.0f;
        qRange.minimum = 0.3f;
        qRange.maximum = 10.0f;
        const float hz[] = {100.0f, 500.0f, 2000.0f, 8000.0f};
        const float db[] = {3.0f, 6.0f, -6.0f, 2.0f};
        const float q[] = {0.7f, 1.0f, 2.0f};
        for (int b = 1; b <= 4; ++b) {
            const std::string p = "MEQ " + std::to_string(b);
            add(p + " Freq", freqRange.ValueToNormalized(hz[b - 1]), {}, freqRange);
            add(p + " Gain", gainRange.ValueToNormalized(db[b - 1]), {}, gainRange);
            if (b < 4)
                add(p + " Q", qRange.ValueToNormalized(q[b - 1]), {}, qRange);
            add(p + " Active", 1.0f);
        }
        add("MEQ Band", 0.0f, {"1", "2", "3", "4"});

        const float oldFreqs[] = {0.15f, 0.4f, 0.6f, 0.85f};
        for (int b = 1; b <= 4; ++b) {
            const std::string p = "OEQ " + std::to_string(b);
            add(p + " Freq", oldFreqs[b - 1]);
            add(p + " Gain", 0.5f);
            if (b > 1 && b < 4)
                add(p + " Q", 0.3f);
            add(p + " On", 1.0f);
        }
        const std::filesystem::path page =
            std::filesystem::path(ZEPH_SAMPLES_TEST_DATA) / ".." / "screens" / "eq_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        ASSERT_EQ(root.getWidth(), 900);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override { WidgetScreen::Hide(root); }

    juce::Image Screen() { return WidgetScreen::Capture(window); }
    std::uint32_t Id(const std::string& name) { return parameters.FindId(name); }
    float Value(const std::string& name) { return parameters.Find(Id(name))->mValue; }
    void Set(const std::string& name, float value) { ASSERT_TRUE(parameters.SetFromOutside(Id(name), value)) << name; }
    // A press of `button` at window (x, y), a move by (dx, dy) in steps, a release.
    bool DragBy(int button, int x, int y, int dx, int dy)
    {
        return XWindow::Button(window, button, x, y, true, [] { Pump(30); })
               && XWindow::Move(window, x + dx, y + dy, [] { Pump(20); })
               && XWindow::Button(window, button, x + dx, y + dy, false, [] { Pump(30); });
    }
    void Keep(const juce::Image& image, const char* name)
    {
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
            ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / name);
    }

    MT::MappedRange freqRange, gainRange, qRange;
    ParameterTable parameters;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    unsigned long window = 0;
};

TEST_F(EQPage, TheParametricEQsBand2FollowsADragAndARightDragAndItsCurveIsTheModelsResponse)
{
    auto* eq = dynamic_cast<ParamEQ*>(builder.FindComponent("Param EQ"));
    ASSERT_NE(eq, nullptr);
    const juce::Point<int> start = eq->GetPoint(2).GetCentre();
    // Frequency 0.5 is 2018 Hz, gain 0.5 the middle of the usable height.
    EXPECT_EQ(start.x, static_cast<int>(EQ::Model::FrequencyToX(2018.0, kViewW)));
    EXPECT_EQ(start.y, ParamEQ::GainToY(0.5f, kViewH));

    // A drag by (+60, -50): the frequency and gain of the point's new centre, by the inverse mapping.
    ASSERT_TRUE(DragBy(1, kParamX + start.x, kParamY + start.y, 60, -50));
    const juce::Point<int> end = start + juce::Point<int>(60, -50);
    EXPECT_NEAR(Value("PEQ 2 Freq"), eq->GetModel().XToNormFrequency(end.x, 2, kViewW), 1e-5);
    EXPECT_NEAR(Value("PEQ 2 Gain"), ParamEQ::YToGain(end.y, kViewH), 1e-5);
    EXPECT_NEAR(Value("PEQ 2 Q"), 0.2f, 1e-6) << "a left drag leaves the Q alone";
    EXPECT_EQ(eq->GetPoint(2).GetCentre().x, end.x);
    EXPECT_LE(std::abs(eq->GetPoint(2).GetCentre().y - end.y), 1) << "the gain's row";
    EXPECT_NEAR(Value("PEQ Band"), 0.5f, 1e-6) << "the press selects band 2 (of five)";
    EXPECT_TRUE(eq->GetPoint(2).GetRing());

    // A right-drag 40 pixels up raises Q by 40 / (usable height); frequency and gain stay.
    const float freq = Value("PEQ 2 Freq"), gain = Value("PEQ 2 Gain");
    ASSERT_TRUE(DragBy(3, kParamX + end.x, kParamY + end.y, 0, -40));
    EXPECT_NEAR(Value("PEQ 2 Q"), 0.2f + 40.0f / static_cast<float>(kViewH - 1), 1e-5);
    EXPECT_EQ(Value("PEQ 2 Freq"), freq);
    EXPECT_EQ(Value("PEQ 2 Gain"), gain);

    // Three band settings: the drawn curve at ten columns clear of the points lies on the row of
    // the model's total magnitude there.
    struct Setting
    {
        const char* name;
        std::vector<std::pair<const char*, float>> values;
    };
    const Setting settings[] = {
        {"one broad peak", {{"PEQ 1 Gain", 0.8f}, {"PEQ 1 Q", 0.0f}, {"PEQ 2 Gain", 0.5f}}},
        {"shelves and a cut", {{"PEQ 0 Gain", 0.3f}, {"PEQ 3 Gain", 0.25f}, {"PEQ 3 Q", 0.1f}, {"PEQ 4 Gain", 0.65f}}},
        {"a band off", {{"PEQ 0 Gain", 0.65f}, {"PEQ 2 Gain", 0.35f}, {"PEQ 2 Q", 0.3f}, {"PEQ 4 On", 0.0f}}},
    };
    for (const Setting& setting : settings) {
        for (const auto& [name, value] : setting.values)
            Set(name, value);
        const juce::Image image = Screen();
        ASSERT_TRUE(image.isValid());
        std::vector<int> pointColumns;
        for (int b = 0; b < 5; ++b)
            if (eq->GetPoint(b).isVisible())
                pointColumns.push_back(eq->GetPoint(b).GetCentre().x);
        int checked = 0;
        for (int j = 8; j < kViewW - 8 && checked < 10; j += 12) {
            bool clear = true;
            for (const int x : pointColumns)
                clear = clear && std::abs(x - j) > 12;
            if (!clear)
                continue;
            const double f = EQ::kAxisMin
                             * std::pow(10.0, j * std::log10(static_cast<double>(EQ::kAxisSpan)) / (kViewW - 1));
            const double level = 20.0 * std::log10(eq->GetModel().TotalMagnitude(f));
            const double expected = kParamY + EQ::Model::LevelToY(level, kViewH);
            const double drawn = CurveRow(image, kParamX + j, kParamY, kParamY + kViewH, kCurve);
            EXPECT_NEAR(drawn, expected, 2.0) << setting.name << ": " << f << " Hz (" << level << " dB)";
            ++checked;
            j += 24;
        }
        EXPECT_EQ(checked, 10) << setting.name;
        if (HasFailure())
            ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "eq-page-param.png");
    }
    Keep(Screen(), "eq-page.png");
}

// The Part's analogue magnitudes, written out here as the reference for the drawn curve.
double AnalogueMagnitude(Band::BandType type, double hz, double f0, double db, double q)
{
    const double a = std::pow(10.0, db / 40.0);
    const double x = (hz / f0) * (hz / f0);
    const double axq = a * x / (q * q);
    if (type == Band::LowShelf)
        return a * std::sqrt(((a - x) * (a - x) + axq) / ((1 - a * x) * (1 - a * x) + axq));
    if (type == Band::HiShelf)
        return a * std::sqrt(((1 - a * x) * (1 - a * x) + axq) / ((a - x) * (a - x) + axq));
    const double h = x / (q * q), d = (1 - x) * (1 - x);
    return std::sqrt((a * a * h + d) / (h / (a * a) + d));
}

TEST_F(EQPage, TheMultiBandEQsPointMovesItsBandARightDragItsQADoubleClickResetsItsGainAndTheEdgesClamp)
{
    auto* eq = dynamic_cast<MultiBandEQ*>(builder.FindComponent("Multi EQ"));
    ASSERT_NE(eq, nullptr);
    ASSERT_EQ(eq->GetBandCount(), 4u);
    // Band 3 off: its point hides and it leaves the response.
    Set("MEQ 3 Active", 0.0f);
    EXPECT_FALSE(eq->GetPoint(2).isVisible());

    const juce::Point<int> start =
        MultiBandEQ::PointPlace(eq->GetBand(1).GetFrequency(), eq->GetBand(1).GetGain(), kViewW, kViewH);
    ASSERT_EQ(eq->GetPoint(1).GetCentre(), start);
    ASSERT_TRUE(DragBy(1, kMultiX + start.x, kMultiY + start.y, 50, -30));
    const juce::Point<int> end = start + juce::Point<int>(50, -30);
    const float hz = eq->GetColumnFrequencies()[static_cast<std::size_t>(end.x)];
    const float db = std::clamp(-15.0f + 30.0f * (1.0f - static_cast<float>(end.y) / (kViewH - 1)), -12.0f, 12.0f);
    EXPECT_NEAR(Value("MEQ 2 Freq"), freqRange.ValueToNormalized(hz), 1e-5);
    EXPECT_NEAR(Value("MEQ 2 Gain"), gainRange.ValueToNormalized(db), 1e-5);
    EXPECT_NEAR(Value("MEQ Band"), 1.0f / 3.0f, 1e-6) << "the press edits band 2 of four";
    EXPECT_TRUE(eq->GetPoint(1).GetRing());
    EXPECT_FALSE(eq->GetPoint(0).GetRing());

    // The drawn curve an octave above and below the band: the product of the bands' magnitudes.
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    const double f0 = eq->GetBand(1).GetFrequency(), g0 = eq->GetBand(1).GetGain();
    for (const double ratio : {0.5, 2.0}) {
        const double f = f0 * ratio;
        const int column = static_cast<int>(std::lround((kViewW - 1) * (std::log10(f) - 1.0) / 3.4771214));
        const double fc = eq->GetColumnFrequencies()[static_cast<std::size_t>(column)];
        const double m = AnalogueMagnitude(Band::LowShelf, fc, 100.0, 3.0, 0.7)
                         * AnalogueMagnitude(Band::Peak, fc, f0, g0, 1.0)
                         * AnalogueMagnitude(Band::HiShelf, fc, 8000.0, 2.0, 0.7);
        const double level = 20.0 * std::log10(m);
        const double expected = kMultiY + (1.0 - (level + 15.0) / 30.0) * (kViewH - 1);
        EXPECT_NEAR(CurveRow(image, kMultiX + column, kMultiY, kMultiY + kViewH, kAmber), expected, 2.0)
            << fc << " Hz (" << level << " dB)";
    }

    // A right-drag down raises Q (and keeps raising it while the pointer stays below the press);
    // one up lowers it; the frequency and gain stay.
    const float freq = Value("MEQ 2 Freq"), gain = Value("MEQ 2 Gain"), q = Value("MEQ 2 Q");
    const juce::Point<int> at = eq->GetPoint(1).GetCentre();
    ASSERT_TRUE(DragBy(3, kMultiX + at.x, kMultiY + at.y, 0, 25));
    const float raised = Value("MEQ 2 Q");
    EXPECT_GT(raised, q);
    EXPECT_EQ(Value("MEQ 2 Freq"), freq);
    EXPECT_EQ(Value("MEQ 2 Gain"), gain);
    ASSERT_TRUE(DragBy(3, kMultiX + at.x, kMultiY + at.y, 0, -25));
    EXPECT_LT(Value("MEQ 2 Q"), raised);
    EXPECT_NEAR(eq->GetBand(1).GetQ(), qRange.NormalizedToValue(Value("MEQ 2 Q")), 1e-4);

    // A double-click: gain 0 dB, the frequency kept.
    const juce::Point<int> now = eq->GetPoint(1).GetCentre();
    ASSERT_TRUE(XWindow::Tap(window, kMultiX + now.x, kMultiY + now.y, [] { Pump(20); }));
    Pump(60);
    ASSERT_TRUE(XWindow::Tap(window, kMultiX + now.x, kMultiY + now.y, [] { Pump(20); }));
    Pump(100);
    EXPECT_NEAR(Value("MEQ 2 Gain"), gainRange.ValueToNormalized(0.0f), 1e-5);
    EXPECT_NEAR(Value("MEQ 2 Freq"), freq, 1e-5);
    EXPECT_EQ(eq->GetPoint(1).GetCentre().y, MultiBandEQ::PointPlace(eq->GetBand(1).GetFrequency(), 0.0f, kViewW, kViewH).y);
    // Band 4 dragged past the widget's top right corner: the column of 30 kHz and +15 dB, then the
    // parameters' own ends (20 kHz, +12 dB).
    const juce::Point<int> shelf = eq->GetPoint(3).GetCentre();
    ASSERT_TRUE(DragBy(1, kMultiX + shelf.x, kMultiY + shelf.y, kViewW - shelf.x + 12, -shelf.y - 20));
    EXPECT_FLOAT_EQ(Value("MEQ 4 Freq"), 1.0f);
    EXPECT_FLOAT_EQ(Value("MEQ 4 Gain"), 1.0f);
    EXPECT_FLOAT_EQ(eq->GetBand(3).GetFrequency(), 20000.0f);
    EXPECT_FLOAT_EQ(eq->GetBand(3).GetGain(), 12.0f);
    image = Screen();
    if (HasFailure())
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "eq-page-multi.png");
    Keep(image, "eq-page-multi.png");
}

TEST_F(EQPage, TheFourBandEditorsDragsWriteItsParametersAndItsPeaksDrawTheCurrentModelsCurve)
{
    auto* eq = dynamic_cast<DeprecatedParamEQ*>(builder.FindComponent("Four Band EQ"));
    ASSERT_NE(eq, nullptr);
    const int top = eq->Top();
    const int h = eq->PlotHeight();
    ASSERT_EQ(top, 6);
    ASSERT_EQ(h, kViewH - 14 - 6);
    // Every gain at 0.5: a flat line at 0 dB, nothing of the curve above or below it.
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    const float flatRow = eq->LevelToY(0.0);
    for (const juce::Point<float>& p : eq->GetCurvePoints())
        ASSERT_EQ(p.y, flatRow) << "column " << p.x;
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        image,
        {{"no curve 20 px above the line", kOldX + 120, kOldY + static_cast<int>(flatRow) - 20, juce::Colour(0xFF1E2026u), 24},
         {"no curve 20 px below the line", kOldX + 300, kOldY + static_cast<int>(flatRow) + 20, juce::Colour(0xFF1E2026u), 24},
         {"the line at 0 dB", kOldX + 200, kOldY + static_cast<int>(flatRow), kBlue, 40}},
        "eq-page-old-flat"));

    // A left drag of band 2's point by (+40, -30): its frequency and gain by the inverse mapping.
    const juce::Point<int> start = eq->PointCentre(1);
    ASSERT_TRUE(DragBy(1, kOldX + start.x, kOldY + start.y, 40, -30));
    const juce::Point<int> end = start + juce::Point<int>(40, -30);
    EXPECT_NEAR(Value("OEQ 2 Freq"), std::clamp(eq->XToBandNormalized(end.x, 1), 0.0, 1.0), 1e-5);
    EXPECT_NEAR(Value("OEQ 2 Gain"), std::clamp(1.0f - static_cast<float>(end.y - top) / h, 0.0f, 1.0f), 1e-5);
    EXPECT_EQ(eq->GetSelectedBand(), -1) << "the release lets go of the band";

    // A right-drag half the plot height up raises its quality by a half.
    const juce::Point<int> at = eq->PointCentre(1);
    ASSERT_TRUE(DragBy(3, kOldX + at.x, kOldY + at.y, 0, -h / 2));
    EXPECT_NEAR(Value("OEQ 2 Q"), 0.3f + static_cast<float>(h / 2) / h, 1e-5);
    // A right-drag of the low shelf's point changes nothing.
    const float f1 = Value("OEQ 1 Freq"), g1 = Value("OEQ 1 Gain");
    const juce::Point<int> shelf = eq->PointCentre(0);
    ASSERT_TRUE(DragBy(3, kOldX + shelf.x, kOldY + shelf.y, 10, -40));
    EXPECT_EQ(Value("OEQ 1 Freq"), f1);
    EXPECT_EQ(Value("OEQ 1 Gain"), g1);

    // The two peaks drawn as the current EQ model's peaks at the same values (the same design).
    EQ::Model model;
    for (int b = 0; b < EQ::kBands; ++b) {
        EQ::Band& band = model.Bands()[static_cast<std::size_t>(b)];
        band.gain = 0.5f;
        band.on = 1;
    }
    for (int b = 1; b <= 2; ++b) {
        EQ::Band& band = model.Bands()[static_cast<std::size_t>(b)];
        const std::string p = "OEQ " + std::to_string(b + 1);
        band.frequency = Value(p + " Freq");
        band.gain = Value(p + " Gain");
        band.q = Value(p + " Q");
    }
    Set("OEQ 3 Gain", 0.3f);
    model.Bands()[2].gain = 0.3f;
    model.ComputeCoefficients();
    image = Screen();
    const std::vector<int> points{eq->PointCentre(0).x, eq->PointCentre(1).x, eq->PointCentre(2).x, eq->PointCentre(3).x};
    int checked = 0;
    const double span = kViewW - 12 - 35;
    for (int x = 45; x < kViewW - 20 && checked < 10; x += 9) {
        bool clear = true;
        for (const int px : points)
            clear = clear && std::abs(px - x) > 10;
        if (!clear)
            continue;
        const double f = 12.0 * std::pow(10.0, (x - 35) * std::log10(1666.0) / span);
        const double level = 20.0 * std::log10(model.TotalMagnitude(f));
        const double expected = kOldY + eq->LevelToY(level);
        // Where the curve runs along the 0 dB line (of its colour) the two are read together.
        const int line = kOldY + static_cast<int>(flatRow);
        EXPECT_NEAR(CurveRow(image, kOldX + x, kOldY + top + 3, kOldY + top + h - 3, kBlue,
                             std::abs(expected - line) > 3.0 ? line : -100),
                    expected, 2.0)
            << f << " Hz (" << level << " dB)";
        ++checked;
        x += 18;
    }
    EXPECT_EQ(checked, 10);
    if (HasFailure())
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "eq-page-old.png");
    Keep(image, "eq-page-old.png");
}

} // namespace eq_screen_test
