// The multi-band EQ view and the older four-band editor built from GUI XML over a table of
// parameters: the bands' analogue magnitudes, the grid columns, the points, the slot that
// colours them and every refusal of the multi-band view; the older editor's knob laws, its level
// grid and labels, its flat line and its refusals.

#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "basictools/math/mapping/PotardMapping.h"
#include "jucekestovalib/src/widgets/editors/DeprecatedParamEQ.h"
#include "jucekestovalib/src/widgets/editors/MultiBandEQ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace MT = Kestova::MappingTools;

namespace {

// Sets just the two ends and leaves the other fields of the range at their defaults. The tests use
// the result both to turn a plain value into the normalized one a parameter holds and as the range
// stored with that parameter, so both uses must name the same ends.
MT::MappedRange Range(float lo, float hi)
{
    MT::MappedRange r;
    r.minimum = lo;
    r.maximum = hi;
    return r;
}

// A screen of one multi-band EQ (400 x 150) with the bands written as `bands`.
struct MultiScreen
{
    // The table is filled before the build, since the XML refers to parameters by their names in
    // it. The text in own lands inside the EQ element ahead of the bands, and editedItems sets how
    // many values "Edited" has, whether or not the XML binds it. A refused layout shows as built
    // being false, with the reason in the builder's last error.
    explicit MultiScreen(const std::string& bands, const std::string& own = "", int editedItems = 2)
    {
        const auto add = [&](const std::string& name, float value, std::optional<MT::MappedRange> range,
                             std::vector<std::string> items = {}) {
            ParameterTable::Parameter p{name, std::move(items), value, value};
            p.mRange = range;
            table.Add(next++, std::move(p));
        };
        // Three bands go into the table whatever the XML binds. Band 1 sits at 100 Hz and +6 dB,
        // the others at 1 kHz and -6 dB, each with a Q of 1 and switched on, so the two bands of
        // kTwoBands pull in opposite directions.
        for (int b = 1; b <= 3; ++b) {
            const std::string p = "B" + std::to_string(b);
            add(p + " Freq", Range(20.0f, 20000.0f).ValueToNormalized(b == 1 ? 100.0f : 1000.0f), Range(20.0f, 20000.0f));
            add(p + " Gain", Range(-12.0f, 12.0f).ValueToNormalized(b == 1 ? 6.0f : -6.0f), Range(-12.0f, 12.0f));
            add(p + " Q", Range(0.1f, 10.0f).ValueToNormalized(1.0f), Range(0.1f, 10.0f));
            add(p + " Active", 1.0f, std::nullopt);
        }
        std::vector<std::string> items;
        for (int i = 0; i < editedItems; ++i)
            items.push_back(std::to_string(i));
        // Starts on the first item. With editedItems at 0 the list stays empty, which the view
        // without bands relies on.
        add("Edited", 0.0f, std::nullopt, items);
        const auto path = files.Write("multi.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"400\" h=\"150\">"
                                                   "<multibandeq title=\"EQ\" x=\"0\" y=\"0\" w=\"400\" h=\"150\" "
                                                   "fg-color=\"FFFFB02E\" grid-color=\"FF404040\">"
                                                       + own + bands + "</multibandeq></components></rootnode>");
        built = builder.BuildUI(path, "zeph", false);
        // The cast yields null when no such component was found, so a test must assert built
        // before it touches view.
        view = dynamic_cast<MultiBandEQ*>(builder.FindComponent("EQ"));
    }
    float Value(const std::string& name) { return table.Find(table.FindId(name))->mValue; }

    BuilderTest::GuiFiles files;
    ParameterTable table;
    std::uint32_t next = 10;
    SmartComponent root{"root"};
    // Takes a reference to the table and the address of the root, so both must be declared above
    // it. Members are destroyed in reverse order, which ends the builder before the objects it
    // refers to.
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    MultiBandEQ* view = nullptr;
};

// Writes the role twice: in the parameter's name, which finds it in the table, and alone as the
// title, which tells the band what the parameter is for. Band 2 with the role "Gain" binds the
// parameter "B2 Gain" under the title "Gain".
std::string BandXml(const std::string& type, int b, const std::vector<std::string>& roles)
{
    std::string xml = "<band type=\"" + type + "\">";
    for (const std::string& role : roles)
        xml += "<multiple_params param=\"B" + std::to_string(b) + " " + role + "\" title=\"" + role + "\"/>";
    return xml + "</band>";
}

const std::string kTwoBands = BandXml("LowShelf", 1, {"Freq", "Gain", "Q", "Active"})
                              + BandXml("Peak", 2, {"Freq", "Gain", "Q", "Active"});
// Passed as own, this makes "Edited" the parameter that selects the ringed point. Its number of
// values must equal the number of bands.
const std::string kEqEdited = "<multiple_params param=\"Edited\" title=\"EditedBand\"/>";

} // namespace

// One screen serves the whole test, so the steps depend on their order: band 2 is switched off,
// then on again before its gain is changed and its point checked.
TEST(MultiBandEQView, TheBandsMagnitudesReachTheirGainWhereThePartSaysAndTheProductIsDrawn)
{
    MultiScreen s(kTwoBands, kEqEdited);
    ASSERT_TRUE(s.built) << s.builder.GetLastError();
    ASSERT_EQ(s.view->GetBandCount(), 2u);
    Band& shelf = s.view->GetBand(0);
    Band& peak = s.view->GetBand(1);
    EXPECT_NEAR(shelf.GetFrequency(), 100.0f, 0.01f);
    EXPECT_NEAR(peak.GetGain(), -6.0f, 1e-4f);
    // A shelf reaches its gain far below its frequency and 0 dB far above; a peak at its centre.
    struct Case
    {
        const char* name;
        Band* band;
        float hz;
        float db;
    };
    // MagnitudeAt returns a factor, not decibels, so a factor of about 0.501 stands for the peak's
    // -6 dB. The far frequencies lie at least two decades from the band's own, and the tolerance
    // of 0.05 dB leaves room for what remains of the curve there.
    for (const Case& c : {Case{"shelf far below", &shelf, 1.0f, 6.0f}, Case{"shelf far above", &shelf, 20000.0f, 0.0f},
                          Case{"peak at its centre", &peak, 1000.0f, -6.0f}, Case{"peak far off", &peak, 10.0f, 0.0f}})
        EXPECT_NEAR(20.0f * std::log10(c.band->MagnitudeAt(c.hz)), c.db, 0.05f) << c.name;
    // The drawn row of a column is the product of both bands' magnitudes.
    const std::vector<float>& columns = s.view->GetColumnFrequencies();
    // One column for each pixel of the width. The axis from 10 Hz to 30 kHz reaches past both ends
    // of the Freq range of 20 Hz to 20 kHz.
    ASSERT_EQ(columns.size(), 400u);
    EXPECT_FLOAT_EQ(columns.front(), 10.0f);
    EXPECT_NEAR(columns.back(), 30000.0f, 1.0f);
    for (const std::size_t i : {0u, 100u, 250u, 399u}) {
        const float db = 20.0f * std::log10(shelf.MagnitudeAt(columns[i]) * peak.MagnitudeAt(columns[i]));
        // The height of 150 pixels covers +15 dB at row 0 down to -15 dB at row 149. A level of 6
        // dB gives (1 - 21/30) * 149 = 44.7, and 0 dB gives 74.5.
        EXPECT_NEAR(s.view->GetColumnLevels()[i], (1.0f - (db + 15.0f) / 30.0f) * 149.0f, 1e-3f) << columns[i];
    }
    // A band switched off leaves the product and hides its point.
    s.table.SetFromOutside(s.table.FindId("B2 Active"), 0.0f);
    EXPECT_FALSE(s.view->GetPoint(1).isVisible());
    // With the peak out of the product, the shelf alone sets the row. The same column was checked
    // with both bands above, so a curve that was not recomputed would show here.
    const float db = 20.0f * std::log10(shelf.MagnitudeAt(columns[250]));
    EXPECT_NEAR(s.view->GetColumnLevels()[250], (1.0f - (db + 15.0f) / 30.0f) * 149.0f, 1e-3f);
    // Host changes move the points: 0 dB at 1 kHz sits mid-height.
    s.table.SetFromOutside(s.table.FindId("B2 Active"), 1.0f);
    // The middle of a range from -12 to 12 dB is 0 dB, the gain handed to PointPlace in the next
    // check.
    s.table.SetFromOutside(s.table.FindId("B2 Gain"), 0.5f);
    EXPECT_EQ(s.view->GetPoint(1).GetCentre(), MultiBandEQ::PointPlace(peak.GetFrequency(), 0.0f, 400, 150));
    // Points sit on whole pixels, so the row 74.5 of 0 dB becomes 74.
    EXPECT_EQ(s.view->GetPoint(1).GetCentre().y, 74);
    // The edited band's value circles its point.
    s.table.SetFromOutside(s.table.FindId("Edited"), 1.0f);
    EXPECT_TRUE(s.view->GetPoint(1).GetRing());
    EXPECT_FALSE(s.view->GetPoint(0).GetRing());
}

TEST(MultiBandEQView, GridColumnsFallOnTheTensAndDecadesAndTheSlotColoursThePoints)
{
    // No edited band is bound here, and the view must build without one.
    MultiScreen s(kTwoBands);
    ASSERT_TRUE(s.built) << s.builder.GetLastError();
    const std::vector<float>& f = s.view->GetColumnFrequencies();
    // Decades at 100 Hz, 1 kHz and 10 kHz: the first column at or past each.
    std::vector<float> decades;
    // The view returns column indices, which have to be looked up in the column frequencies to get
    // hertz.
    for (const int c : s.view->GetDecadeColumns())
        decades.push_back(f[static_cast<std::size_t>(c)]);
    ASSERT_EQ(decades.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The exponent starts at 2, so the three rounds compare with 100, 1000 and 10000 Hz. The
        // column just before must still lie below the decade, which proves that the marked one is
        // the first to reach it.
        const float at = std::pow(10.0f, static_cast<float>(i + 2));
        EXPECT_GE(decades[i], at);
        EXPECT_LT(f[static_cast<std::size_t>(s.view->GetDecadeColumns()[i] - 1)], at);
    }
    // Minor columns at 20 .. 90 Hz before the first decade: eight of them.
    int below100 = 0;
    for (const int c : s.view->GetMinorColumns())
        below100 += f[static_cast<std::size_t>(c)] < 100.0f ? 1 : 0;
    EXPECT_EQ(below100, 8);
    // "SetPointsColor": hexadecimal ARGB; a text without a number throws and changes nothing.
    s.view->SetPointsColour("FF00FF00");
    EXPECT_EQ(s.view->GetPoint(0).GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(s.view->GetPoint(1).GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_THROW(s.view->SetPointsColour("green"), std::invalid_argument);
    // Nine hexadecimal digits need 33 bits, one more than an ARGB colour has. FF00FF00 above uses
    // all 32, so it must not be read as a signed 32-bit number.
    EXPECT_THROW(s.view->SetPointsColour("1FFFFFFFF"), std::out_of_range);
    // Still the green set before both throws: a text has to be converted in full before a point is
    // recoloured.
    EXPECT_EQ(s.view->GetPoint(0).GetColour(), juce::Colour(0xFF00FF00u));
}

TEST(MultiBandEQView, RefusalsNameTheirFault)
{
    // The text is searched for as a part of the builder's last error, so a message may say more
    // around it.
    struct Case
    {
        const char* name;
        std::string bands;
        std::string own;
        int items;
        const char* text;
    };
    // Freq and Gain are mandatory, while Q and Active may be left out. The fifth parameter of the
    // first case carries a title that is no role, and the band is refused for the count. In the
    // last case both bands are valid, and only three items against two bands stop the build.
    const Case cases[] = {
        {"five parameters", "<band type=\"Peak\">"
                            "<multiple_params param=\"B1 Freq\" title=\"Freq\"/><multiple_params param=\"B1 Gain\" title=\"Gain\"/>"
                            "<multiple_params param=\"B1 Q\" title=\"Q\"/><multiple_params param=\"B1 Active\" title=\"Active\"/>"
                            "<multiple_params param=\"B2 Q\" title=\"Other\"/></band>",
         "", 2, "[MultiBandEQ] Too many parameters for a band."},
        {"no Freq", BandXml("Peak", 1, {"Gain", "Q"}), "", 2, "[MultiBandEQ] Unable to find mandatory parameter(s) : Freq."},
        {"no Gain", BandXml("Peak", 1, {"Freq", "Q"}), "", 2, "[MultiBandEQ] Unable to find mandatory parameter(s) : Gain."},
        {"unknown type", BandXml("Notch", 1, {"Freq", "Gain"}), "", 2, "[MultiBandEQ] Unknown band type : Notch."},
        {"no type", "<band><multiple_params param=\"B1 Freq\" title=\"Freq\"/></band>", "", 2, "type"},
        {"edited band items", kTwoBands, kEqEdited, 3,
         "multibandeq EQ: the number of bands (2) must match the number of values in the EditedBand param (3)."},
    };
    for (const Case& c : cases) {
        MultiScreen s(c.bands, c.own, c.items);
        EXPECT_FALSE(s.built) << c.name;
        EXPECT_NE(s.builder.GetLastError().find(c.text), std::string::npos) << c.name << ": " << s.builder.GetLastError();
    }
    // A band without a Q role: a right-drag has nothing to move; the band is drawn with Q 0.7.
    MultiScreen noQ(BandXml("HiShelf", 1, {"Freq", "Gain"}), kEqEdited, 1);
    ASSERT_TRUE(noQ.built) << noQ.builder.GetLastError();
    EXPECT_FALSE(noQ.view->GetBand(0).HasRole(Band::Q));
    EXPECT_FLOAT_EQ(noQ.view->GetBand(0).GetQ(), 0.7f);
    // No bands with an edited band of no items: the 0 dB line alone.
    MultiScreen empty("", kEqEdited, 0);
    ASSERT_TRUE(empty.built) << empty.builder.GetLastError();
    for (const float row : empty.view->GetColumnLevels())
        ASSERT_FLOAT_EQ(row, 74.5f);
}

// ---- The older four-band editor ---------------------------------------------------------------------

namespace {

struct OldScreen
{
    // Puts all 14 parameters into the table but binds only the first count of them, so a smaller
    // count leaves the element short while the table stays complete. The text in extra goes into
    // the opening tag as further attributes, and gain is the normalized Gain of all four bands.
    explicit OldScreen(const std::string& extra = "", std::size_t count = 14, float gain = 0.5f)
    {
        std::string children;
        for (int b = 1; b <= 4; ++b) {
            std::vector<std::string> roles{"Freq", "Gain"};
            // Only the two middle bands have a Q, which makes 3 + 4 + 4 + 3 = 14 parameters.
            if (b == 2 || b == 3)
                roles.push_back("Q");
            roles.push_back("On");
            for (const std::string& role : roles) {
                const std::string name = "O" + std::to_string(b) + " " + role;
                // Switches are on, and Freq and Q share one value per band: 0.4 for both in band
                // 2.
                const float value = role == "On" ? 1.0f : role == "Gain" ? gain : 0.2f * static_cast<float>(b);
                table.Add(next++, {name, {}, value, value});
                // The name is pushed after this test, so the size is still the index of the
                // current parameter. A count of 13 stops before index 13, which is "O4 On". The
                // children carry no title, unlike those of BandXml.
                if (names.size() < count)
                    children += "<multiple_params param=\"" + name + "\"/>";
                names.push_back(name);
            }
        }
        const auto path = files.Write("old.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"400\" h=\"200\">"
                                                 "<deprecated-param-eq title=\"EQ\" x=\"0\" y=\"0\" w=\"400\" h=\"200\" "
                                                 "color=\"FF8FA8FF\" "
                                                     + extra + ">" + children
                                                     + "</deprecated-param-eq></components></rootnode>");
        built = builder.BuildUI(path, "zeph", false);
        view = dynamic_cast<DeprecatedParamEQ*>(builder.FindComponent("EQ"));
    }

    BuilderTest::GuiFiles files;
    ParameterTable table;
    std::vector<std::string> names;
    std::uint32_t next = 10;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    DeprecatedParamEQ* view = nullptr;
};

} // namespace

TEST(DeprecatedParamEQ, KnobLawsAndTheFlatLineAtGainOneHalf)
{
    struct GainCase
    {
        float g;
        double db;
    };
    // The law is a straight line in the factor, not in decibels, and bends at one half. Above it
    // the factor is 1 + 18 * (g - 0.5), so 0.6 gives 2.8, or 8.94 dB. Below it the factor is 0.1 +
    // 1.8 * g, so 0.25 gives 0.55, or -5.19 dB. The tolerance covers the two decimals of the
    // table.
    for (const GainCase c : {GainCase{0.0f, -20.0}, GainCase{0.25f, -5.19}, GainCase{0.5f, 0.0}, GainCase{0.6f, 8.94},
                             GainCase{0.75f, 14.81}, GainCase{1.0f, 20.0}})
        EXPECT_NEAR(DeprecatedParamEQ::GainDb(c.g), c.db, 0.006) << c.g;
    // Not a straight line either: the first half of the knob adds 5 to the quality, the next 0.4
    // adds 12.
    for (const auto& [x, q] : std::vector<std::pair<float, double>>{{0.0f, 1.0}, {0.5f, 6.0}, {0.9f, 18.0}})
        EXPECT_NEAR(DeprecatedParamEQ::Quality(x), q, 1e-5) << x;

    OldScreen s;
    ASSERT_TRUE(s.built) << s.builder.GetLastError();
    // Every band at gain 0.5: one row across, the middle of the plot (0 dB).
    const float row = s.view->LevelToY(0.0);
    // Margins of 14 pixels below and 5 above leave 181 of the 200 for 80 dB. The 0 dB row lies 40
    // dB above the bottom: 186 - 90.5 = 95.5.
    EXPECT_FLOAT_EQ(row, 200.0f - 14.0f - 40.0f * (200.0f - 14.0f - 5.0f) / 80.0f);
    // Without this check an empty curve would pass the loop below unseen.
    ASSERT_FALSE(s.view->GetCurvePoints().empty());
    for (const juce::Point<float>& p : s.view->GetCurvePoints())
        ASSERT_FLOAT_EQ(p.y, row);
    for (const double hz : {20.0, 440.0, 5000.0, 18000.0})
        EXPECT_NEAR(s.view->TotalMagnitude(hz), 1.0, 1e-12) << hz;
    // The axis: 12 Hz at the left margin, a peak's quality scaled by 0.9501 (a boost of 6 dB
    // peaks at +6 dB at its centre).
    EXPECT_EQ(s.view->FreqToX(12.0), 35);
    s.table.SetFromOutside(s.table.FindId("O2 Gain"), 0.5f + 1.0f / 18.0f); // factor 2: +6.02 dB
    // Takes the normalized knob value and a band index counted from 0, so index 1 belongs to the
    // "O2" parameters.
    const double centre = s.view->BandFrequency(s.table.Find(s.table.FindId("O2 Freq"))->mValue, 1);
    // The other three bands still stand at 0 dB, so the total level at this frequency is band 2's
    // boost alone.
    EXPECT_NEAR(s.view->Level(centre), 20.0 * std::log10(2.0), 1e-4);
    // A band that is off draws no point, adds nothing and cannot be grabbed.
    s.table.SetFromOutside(s.table.FindId("O2 On"), 0.0f);
    EXPECT_NEAR(s.view->TotalMagnitude(centre), 1.0, 1e-12);
    // PointCentre still gives a place for the band that is off; a hit test at that very place must
    // not return it.
    const juce::Point<int> p = s.view->PointCentre(1);
    EXPECT_NE(s.view->HitTestBand(p.x, p.y), 1);
}

TEST(DeprecatedParamEQ, TheLevelGridOfThreeStepsAndItsLabels)
{
    // Three steps on each side of 0 dB, which gives seven labels.
    OldScreen s("dB-lines=\"3\"");
    ASSERT_TRUE(s.built) << s.builder.GetLastError();
    std::vector<std::string> texts;
    std::vector<std::string> lined;
    for (const DeprecatedParamEQ::GridLabel& label : s.view->DbGrid()) {
        texts.push_back(label.text);
        if (label.line)
            lined.push_back(label.text);
    }
    // The texts climb by 13.3 from -40 and again from 0, so the two halves are not mirror images:
    // -26.7 below, but 26.6 above.
    EXPECT_EQ(texts, (std::vector<std::string>{"-40 db", "-26.7 db", "-13.4 db", "0 db", "13.3 db", "26.6 db", "40 db"}));
    // The outermost labels, -40 and 40, have a text but no line.
    EXPECT_EQ(lined, (std::vector<std::string>{"-26.7 db", "-13.4 db", "0 db", "13.3 db", "26.6 db"}));
    // The frequency labels: 12Hz at the left, 20K at the right, eleven steps between.
    const std::vector<DeprecatedParamEQ::GridLabel> f = s.view->FrequencyGrid();
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f.front().text, "12Hz");
    EXPECT_EQ(f.back().text, "20K");
    EXPECT_FALSE(f.front().line);
    EXPECT_TRUE(f[5].line);
}

TEST(DeprecatedParamEQ, Refusals)
{
    struct Case
    {
        const char* extra;
        std::size_t count;
        const char* text;
    };
    // A count of 13 leaves out the last switch. Either frequency limit alone is refused, and so is
    // a pair whose lower end is 0.
    for (const Case& c : {Case{"", 13, "deprecated-param-eq EQ needs 14 parameters, not 13"},
                          Case{"min-freq=\"20\"", 14, "\"min-freq\" and \"max-freq\" are given together or not at all"},
                          Case{"max-freq=\"20\"", 14, "\"min-freq\" and \"max-freq\" are given together or not at all"},
                          Case{"min-freq=\"0\" max-freq=\"100\"", 14, "the frequency range 0..100 Hz is not a range"},
                          Case{"pin-image=\"no_such_pin.png\"", 14, "Can't find image no_such_pin.png for param-eq"}}) {
        OldScreen s(c.extra, c.count);
        EXPECT_FALSE(s.built) << c.extra;
        EXPECT_NE(s.builder.GetLastError().find(c.text), std::string::npos) << s.builder.GetLastError();
    }
    // Both given: the axis runs between them.
    OldScreen ranged("min-freq=\"20\" max-freq=\"2000\"");
    ASSERT_TRUE(ranged.built) << ranged.builder.GetLastError();
    EXPECT_EQ(ranged.view->FreqToX(20.0), 35);
    // The top of the knob follows max-freq, but its bottom stays at 130.105 Hz although the axis
    // starts at 20 Hz.
    EXPECT_DOUBLE_EQ(ranged.view->NormalizedToFreq(1.0f), 2000.0);
    // The expected value is a float widened to double. Written as a double literal it would differ
    // by more than this comparison allows.
    EXPECT_DOUBLE_EQ(ranged.view->NormalizedToFreq(0.0f), 130.105f);
}

