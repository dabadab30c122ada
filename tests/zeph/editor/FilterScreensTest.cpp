// The filter response screens ("filterscreen_multimode", "filterscreen_comb"): the drawn curve is
// the engine's response at every column (mode, slope, cutoff, Q, mix; the combs' whole-sample
// delay), the level axis puts 0 dB at 4/7 of the height and sends what lies outside (NaN too) off
// the screen, a type picks family and slope, the voice law shows the voice filter's cutoff in Hz;
// a drag changes nothing for 15 pixels, then locks an axis and moves its parameter by 1/750 per
// pixel, clamped; unbound roles fall back to the first parameter; a binding moved to another
// slot's parameters moves the screen with it; the builder refuses a bad
// "with-q", an unknown "cutoff-law" and a screen without parameters.

#include "zeph/src/controller/FilterScreens.h"
#include "zeph/editor/ProductBuilder.h"
#include "zeph/src/controller/ZephUIBuilder.h"
#include "engine/fx/MultiModeFilterResponse.h"
#include "engine/voice/filter/CutoffLaw.h"
#include "engine/voice/filter/SmallSignalResponse.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include "basictools/math/mapping/PotardMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using Kestova::Zeph::CombFilterScreen;
using Kestova::Zeph::IFilterScreen;
using Kestova::Zeph::MultiModeBiquadScreen;
namespace R = Kestova::dsp::FilterResponse;
namespace MT = Kestova::MappingTools;

namespace {

// Parameters with the ranges of the effect slot's filter, normalised values, item counts.
struct Param
{
    // Normalised, 0 to 1. The fixtures fill this struct with braces in member order (value, items,
    // range, hasRange, writes), so moving a member changes what those lists mean.
    float value = 0.0f;
    // Number of choices of a stepped parameter; the continuous ones in these tests leave it at 0.
    std::int32_t items = 0;
    MT::MappedRange range;
    bool hasRange = false;
    std::vector<float> writes;
};

// Stands in for the host's parameter. It points at a Param owned by the generator's map, so the
// generator must outlive the controllers it has handed out, and so the screens too.
class FixtureController : public IParameterController
{
public:
    FixtureController(Param& p, std::uint32_t id, IViewControlled* binding) : mP(&p), mId(id), mBinding(binding) {}
    // The controller of another parameter from now on (a binding moved to another slot).
    void Rebind(Param& p, std::uint32_t id)
    {
        // Pointer and id change together. With just one of them moved, the value would come from
        // one slot while the notification named the other.
        mP = &p;
        mId = id;
    }
    std::uint32_t GetParamId() const override { return mId; }
    float GetValue() const override { return mP->value; }
    float GetDefaultValue() const override { return 0.0f; }
    void SetValue(float value, bool notify) override
    {
        // The value is stored before the binding is told, because the binding reads it back
        // through GetValue while it updates. Without `notify`, or without a binding, the write
        // stays silent.
        mP->value = value;
        mP->writes.push_back(value);
        if (notify && mBinding != nullptr)
            mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mId));
    }
    bool SelectForMidiAssignment(bool, bool) override { return false; }
    std::int32_t GetNbValues() const override { return mP->items; }
    // Answers false and leaves `range` untouched for a parameter that has none, such as the mode,
    // the slope and the mix.
    bool GetMappedRange(MT::MappedRange& range) const override
    {
        if (mP->hasRange)
            range = mP->range;
        return mP->hasRange;
    }

private:
    Param* mP;
    std::uint32_t mId;
    IViewControlled* mBinding;
};

// Owns the parameters and makes a controller for each id a screen asks for. An id not filled in
// beforehand gets a default Param, with value 0 and no range.
class FixtureGenerator : public IParameterControllerGenerator
{
public:
    // A std::map keeps its elements in place when others are added. The controllers hold pointers
    // to them, so a container that moves its elements would leave those dangling.
    std::map<std::uint32_t, Param> params;
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled* binding) override
    {
        return std::make_unique<FixtureController>(params[id], id, binding);
    }
    void ChangeControllerParam(IParameterController& controller, std::uint32_t id) override
    {
        // The cast holds because the controllers a screen gets in these tests all come from
        // CreateParameterController above.
        static_cast<FixtureController&>(controller).Rebind(params[id], id);
    }
    // Sets a value as the host does: the bindings hear of it.
    void Set(IViewControlled& binding, std::uint32_t id, float value)
    {
        // Writes the value directly, not through a controller's SetValue, then names the changed
        // id to the binding. An id the screen is not bound to can be sent as well, which the slot
        // test uses.
        params[id].value = value;
        binding.UpdateViewFromModel(static_cast<std::int32_t>(id));
    }
};

// The ids run from 1 to 5, so neither 0 nor -1 names a parameter here, and the slot test can add
// 10 without meeting an id in use.
enum : std::uint32_t { kFreq = 1, kQ, kMode, kSlope, kWet };

// The effect slot's filter parameters: Freq Exp(6) 20..20000 Hz, Q Exp(5) 0.5..15, five modes,
// three slopes, the mix.
void AddEffectFilter(FixtureGenerator& g)
{
    // With five modes the normalised steps lie 1/4 apart, with three slopes 1/2 apart; the curve
    // test builds its values from these distances. The mix starts at 1, fully wet.
    g.params[kFreq] = {0.5f, 0, {20.0f, 20000.0f, MT::GetPotardMapping(MT::kMappingExponential, 6.0f), false}, true, {}};
    g.params[kQ] = {0.3f, 0, {0.5f, 15.0f, MT::GetPotardMapping(MT::kMappingExponential, 5.0f), false}, true, {}};
    g.params[kMode] = {0.0f, 5, {}, false, {}};
    g.params[kSlope] = {0.0f, 3, {}, false, {}};
    g.params[kWet] = {1.0f, 0, {}, false, {}};
}

// Makes the screen ready to be read: size first, then the layout, then the values. The generator
// is passed by pointer and must outlive the screen.
std::unique_ptr<MultiModeBiquadScreen> EffectScreen(FixtureGenerator& g, int w = 300, int h = 140)
{
    // Ids and role names are parallel lists: the n-th id takes the n-th name. Cutoff and resonance
    // each appear twice, since "Cutoff" and "Cutoff_Cont" are separate roles that share one
    // parameter here.
    auto screen = std::make_unique<MultiModeBiquadScreen>(
        "Screen", &g, std::vector<std::uint32_t>{kFreq, kFreq, kQ, kQ, kMode, kSlope, kWet},
        std::vector<std::string>{"Cutoff", "Cutoff_Cont", "Resonance", "Resonance_Cont", "Family", "Slope", "Wet"},
        true);
    screen->setSize(w, h);
    screen->UpdateLayout();
    screen->UpdateViewFromModel(-1);
    return screen;
}

// The drawn level at column i in dB, back from the curve's y.
double DrawnDb(const IFilterScreen& screen, std::size_t i)
{
    // Undoes LevelToY; y grows with the level. At height 140, y = 80 gives -80 + 80 / 140 * 140 =
    // 0 dB. The result means nothing for a level off the axis, because such points are all drawn
    // at the same place.
    const float y = screen.GetCurve()[i].y;
    return IFilterScreen::kMinDb + y / static_cast<float>(screen.getHeight()) * (IFilterScreen::kMaxDb - IFilterScreen::kMinDb);
}

// Column of the curve nearest to f.
std::size_t ColumnOf(const IFilterScreen& screen, double f)
{
    // The axis covers the three decades from 20 Hz to 20 kHz. With 300 columns, 1000 Hz gives
    // log10(50) / 3 * 300 = 169.9, so column 170. Keep f clearly below 20 kHz: the end of the axis
    // would give an index one past the last column.
    const auto n = static_cast<double>(screen.GetFrequencies().size());
    return static_cast<std::size_t>(std::lround(std::log10(f / 20.0) / 3.0 * n));
}

TEST(FilterScreenAxes, LevelAndFrequencyAxes)
{
    // The axis runs from -80 to 60 dB, 140 dB in all, so at a height of 140 one pixel is one dB
    // and 0 dB lands at 80.
    EXPECT_FLOAT_EQ(IFilterScreen::LevelToY(0.0f, 140.0f), 80.0f) << "0 dB at 4/7 of the height";
    EXPECT_FLOAT_EQ(IFilterScreen::LevelToY(-80.0f, 140.0f), 0.0f);
    EXPECT_FLOAT_EQ(IFilterScreen::LevelToY(60.0f, 140.0f), 140.0f);
    // Levels outside the axis are not clamped to its edge, where they would draw a line along the
    // border. They go 10 pixels beyond it: -10 below, 140 + 10 = 150 above.
    EXPECT_FLOAT_EQ(IFilterScreen::LevelToY(-80.5f, 140.0f), -10.0f) << "below the axis: off the screen";
    EXPECT_FLOAT_EQ(IFilterScreen::LevelToY(61.0f, 140.0f), 150.0f) << "above it: off the top";
    // A NaN fails every ordered comparison, so plain range checks would let it through; it needs a
    // defined place of its own.
    EXPECT_FLOAT_EQ(IFilterScreen::LevelToY(std::nanf(""), 140.0f), -10.0f) << "not a number: below the screen";
    EXPECT_NEAR(IFilterScreen::AxisFrequency(0.0f), 20.0f, 1e-3f);
    // The frequency is 20 * 10^(3x), so one third of the width is one decade: 200 Hz.
    EXPECT_NEAR(IFilterScreen::AxisFrequency(1.0f / 3.0f), 200.0f, 0.05f);
    EXPECT_NEAR(IFilterScreen::AxisFrequency(1.0f), 20000.0f, 1.0f);
    EXPECT_NEAR(IFilterScreen::AxisFrequency(2.0f), 20000.0f, 1.0f) << "clamped";
}

TEST(FilterScreenTypes, TypeGivesFamilyAndSlope)
{
    struct Case { int type; int family; int slope; };
    // Types 1 to 3, 5 to 7, 8 to 10 and 11 to 13 are groups of three slopes for families 0, 1, 2
    // and 3. Types 0 and 4 break the pattern with slope -1, and so does 14, which lies past the
    // last type.
    const Case cases[] = {{0, 3, -1}, {1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, -1}, {5, 1, 0},  {6, 1, 1},  {7, 1, 2},
                          {8, 2, 0},  {9, 2, 1}, {10, 2, 2}, {11, 3, 0}, {12, 3, 1}, {13, 3, 2}, {14, 3, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(MultiModeBiquadScreen::FamilyOfType(c.type), c.family) << "type " << c.type;
        EXPECT_EQ(MultiModeBiquadScreen::SlopeOfType(c.type), c.slope) << "type " << c.type;
    }
}

// The curve at three frequencies (and every column near them) is the engine's closed form for
// the parameters' plain values, through mode, slope and mix changes from the host.
TEST(FilterScreenCurve, IsTheEffectFiltersResponse)
{
    FixtureGenerator g;
    AddEffectFilter(g);
    auto screen = EffectScreen(g);
    struct Case { int mode; int slope; float freq; float q; float wet; };
    // The rows change mode, slope, cutoff and Q together, and the last repeats the first with half
    // the mix, so that the dry part enters the result. One screen serves all rows, so a value left
    // over from the row before would show.
    const Case cases[] = {{0, 1, 0.5f, 0.3f, 1.0f}, {2, 0, 0.6f, 0.5f, 1.0f}, {1, 0, 0.4f, 0.7f, 1.0f},
                          {0, 2, 0.7f, 0.9f, 1.0f}, {0, 1, 0.5f, 0.3f, 0.5f}};
    for (const Case& c : cases) {
        // Mode 2 of five is 2 / 4 = 0.5. The extra 0.01 moves the value off the exact step, so
        // that rounding in the float can't drop it into the mode below.
        g.Set(*screen, kMode, static_cast<float>(c.mode) / 4.0f + 0.01f);
        g.Set(*screen, kSlope, static_cast<float>(c.slope) / 2.0f);
        g.Set(*screen, kFreq, c.freq);
        g.Set(*screen, kQ, c.q);
        g.Set(*screen, kWet, c.wet);
        // Family and slope are asserted first: with the wrong filter chosen, the level checks
        // below would fail without saying why.
        ASSERT_EQ(screen->GetFamily(), c.mode);
        ASSERT_EQ(screen->GetSlope(), c.slope);
        const double fc = g.params[kFreq].range.NormalizedToValue(c.freq);
        const double q = g.params[kQ].range.NormalizedToValue(c.q);
        // The tolerance is relative because the cutoffs are spread over a wide range; a fixed one
        // in Hz would be too loose for the low ones or too tight for the high ones.
        EXPECT_NEAR(screen->CutoffHz(), fc, 1e-3 * fc);
        for (const double f : {250.0, 1000.0, 4000.0}) {
            const std::size_t i = ColumnOf(*screen, f);
            // The expected level is worked out at the column's own frequency, not at f. The
            // nearest column can lie half a step away, and on a steep slope that alone would
            // exceed the tolerance.
            const double column = screen->GetFrequencies()[i];
            // The engine counts slopes from 1 and the screen from 0, hence the + 1.
            const double expected = R::ToDb(R::FilterTransfer(static_cast<std::uint32_t>(c.mode),
                                                              static_cast<std::uint32_t>(c.slope + 1), fc, q, c.wet,
                                                              column, IFilterScreen::kDisplayRate));
            // Below the axis the curve is drawn off the screen and no longer carries its level, so
            // there is nothing to compare.
            if (expected < -80.0)
                continue;
            // One pixel of 140 over 140 dB.
            EXPECT_NEAR(DrawnDb(*screen, i), expected, 0.01) << "mode " << c.mode << " slope " << c.slope << " at " << f;
        }
    }
}

TEST(FilterScreenCurve, OnePoleTypesAndTheVoiceLaw)
{
    FixtureGenerator g;
    AddEffectFilter(g);
    // The same parameter now serves as a type with 14 choices. The screen below gets a "Type" role
    // in place of "Family" and "Slope", and must derive both from it.
    g.params[kMode].items = 14;
    auto screen = std::make_unique<MultiModeBiquadScreen>(
        "Typed", &g, std::vector<std::uint32_t>{kFreq, kQ, kMode},
        std::vector<std::string>{"Cutoff", "Resonance", "Type"}, true);
    screen->setSize(200, 140);
    screen->UpdateLayout();
    for (const int type : {0, 4}) {
        // Aims at the middle of the type's share of the range, for example 4.5 / 14 = 0.32 for
        // type 4, so rounding can't pick a neighbour.
        g.Set(*screen, kMode, (static_cast<float>(type) + 0.5f) / 14.0f);
        ASSERT_EQ(screen->GetType(), type);
        const std::size_t i = ColumnOf(*screen, 2000.0);
        const double w = screen->GetFrequencies()[i] / screen->CutoffHz();
        // One-pole power responses with w as frequency over cutoff: 1 / (1 + w²) for the low-pass,
        // type 0, and w² / (1 + w²) for the high-pass, type 4. At w = 1 both give -3 dB. These are
        // powers, hence 10 times the logarithm.
        const double expected = 10.0 * std::log10((type == 0 ? 1.0 : w * w) / (w * w + 1.0));
        EXPECT_NEAR(DrawnDb(*screen, i), expected, 0.01) << "type " << type;
    }
    // The voice filter: "Filter_Freq" is a percentage; the screen shows the circuits' cutoff law.
    FixtureGenerator v;
    v.params[kFreq] = {0.6f, 0, {0.0f, 100.0f, MT::GetPotardMapping(MT::kMappingLinear, 1.0f), false}, true, {}};
    v.params[kQ] = {0.0f, 0, {0.0f, 100.0f, MT::GetPotardMapping(MT::kMappingLinear, 1.0f), false}, true, {}};
    v.params[kSlope] = {0.0f, 2, {}, false, {}};
    // The last two arguments switch "with-q" off and the voice filter's cutoff law on; the effect
    // screens pass the first as true and leave the second out.
    auto voice = std::make_unique<MultiModeBiquadScreen>(
        "Voice", &v, std::vector<std::uint32_t>{kFreq, kQ, kSlope},
        std::vector<std::string>{"Cutoff", "Resonance", "Slope"}, false, true);
    voice->setSize(300, 140);
    voice->UpdateLayout();
    voice->UpdateViewFromModel(-1);
    for (const float freq : {0.2f, 0.6f, 1.0f})
        for (const float slope : {0.0f, 0.75f}) {
            // Both slopes are tried at each cutoff because the law depends on the slope. With two
            // choices, 0.75 selects the second, matching the `slope > 0.5f` below.
            v.Set(*voice, kFreq, freq);
            v.Set(*voice, kSlope, slope);
            // The law takes the normalised value. The parameter's own range would give 60 for 0.6,
            // a percentage and not a frequency.
            EXPECT_NEAR(voice->CutoffHz(), Kestova::Processor::CutoffLaw::CutoffHz(slope > 0.5f, freq), 1e-3)
                << freq << ", slope " << slope;
        }
    // Without "with-q" the resonance runs the 0.1..15 law: 0 % is Q 0.1, 100 % is 15.
    v.Set(*voice, kQ, 0.0f);
    EXPECT_NEAR(voice->QValue(), 0.1, 1e-4);
    v.Set(*voice, kQ, 1.0f);
    EXPECT_NEAR(voice->QValue(), 15.0, 1e-3);
}

// The voice filter's curve is the circuit's small-signal response at the parameters' normalised
// values and slope, column by column; a screen not told otherwise keeps the linear shape.
TEST(FilterScreenCurve, TheVoiceScreenDrawsTheCircuitsResponse)
{
    namespace S = Kestova::Processor::SmallSignalResponse;
    FixtureGenerator v;
    v.params[kFreq] = {0.6f, 0, {0.0f, 100.0f, MT::GetPotardMapping(MT::kMappingLinear, 1.0f), false}, true, {}};
    v.params[kQ] = {0.15f, 0, {0.0f, 100.0f, MT::GetPotardMapping(MT::kMappingLinear, 1.0f), false}, true, {}};
    v.params[kSlope] = {0.0f, 2, {}, false, {}};
    auto voice = std::make_unique<MultiModeBiquadScreen>(
        "Voice", &v, std::vector<std::uint32_t>{kFreq, kQ, kSlope},
        std::vector<std::string>{"Cutoff", "Resonance", "Slope"}, false, true);
    voice->setSize(300, 140);
    voice->UpdateLayout();
    voice->UpdateViewFromModel(-1);
    struct Case
    {
        float freq, res, slope;
    };
    // Low and high cutoff, then a strong resonance, on the first slope, followed by two settings
    // on the second. This way each of the three values is seen to reach the drawn curve.
    for (const Case& c : {Case{0.3f, 0.15f, 0.0f}, Case{0.9f, 0.15f, 0.0f}, Case{0.6f, 0.7f, 0.0f}, Case{0.6f, 0.15f, 1.0f},
                          Case{0.8f, 0.6f, 1.0f}}) {
        v.Set(*voice, kFreq, c.freq);
        v.Set(*voice, kQ, c.res);
        v.Set(*voice, kSlope, c.slope);
        const std::vector<float>& hz = voice->GetFrequencies();
        std::vector<float> expected(hz.size());
        // The circuit's response gets the same normalised values as the screen, at the screen's
        // own column frequencies. `expected` must be as long as `hz`, since the function writes
        // through the bare pointer.
        S::Magnitudes({c.freq, c.res, c.slope > 0.5f, 0}, IFilterScreen::kDisplayRate, hz.data(), hz.size(),
                      expected.data());
        for (const double f : {100.0, 1000.0, 5000.0}) {
            const std::size_t i = ColumnOf(*voice, f);
            if (expected[i] < IFilterScreen::kMinDb)
                continue; // drawn off the screen
            EXPECT_NEAR(DrawnDb(*voice, i), expected[i], 0.01)
                << "freq " << c.freq << " res " << c.res << " slope " << c.slope << " at " << f << " Hz";
        }
    }
}

TEST(FilterScreenCurve, CombPeaksSitAtTheMultiplesOfItsFrequency)
{
    FixtureGenerator g;
    g.params[kFreq] = {0.5f, 0, {20.0f, 2000.0f, MT::GetPotardMapping(MT::kMappingExponential, 6.0f), false}, true, {}};
    // No range, so the gain comes from the normalised value times 0.99. Even at 1 the feedback
    // stays below 1, which keeps the peak finite.
    g.params[kQ] = {1.0f, 0, {}, false, {}};
    g.params[kMode] = {0.0f, 0, {}, false, {}};
    auto comb = std::make_unique<CombFilterScreen>("Comb", &g, std::vector<std::uint32_t>{kFreq, kFreq, kQ, kQ, kMode},
                                                   std::vector<std::string>{"Freq", "Freq_Cont", "Gain", "Gain_Cont", "FeedFwd"},
                                                   true);
    comb->setSize(600, 140);
    comb->UpdateLayout();
    comb->UpdateViewFromModel(-1);
    const double f = comb->GetCombFrequency();
    ASSERT_NEAR(comb->GetGain(), 0.99f, 1e-6f);
    // The delay is a whole number of samples, so the real comb frequency is the rate divided by
    // the rounded-down delay. If rate / f were 100.7, the delay would be 100 samples and the peaks
    // would sit slightly above f. Despite its name the variable holds Hz.
    const double period = IFilterScreen::kDisplayRate / std::floor(IFilterScreen::kDisplayRate / f);
    // Peaks: the compensation times 1 / (1 - 0.99) at each multiple.
    const double peak = 20.0 * std::log10(R::FeedbackCombCompensation(0.99f) / 0.01);
    for (int k = 1; k <= 3; ++k) {
        std::vector<float> at{static_cast<float>(k * period)};
        std::vector<float> db(1);
        // Asks for the response at one exact frequency. The peaks are so narrow that the nearest
        // column of the curve could miss the top.
        comb->ComputeResponse(at, db);
        EXPECT_NEAR(db[0], peak, 0.01) << "multiple " << k;
        std::vector<float> between{static_cast<float>((k + 0.5) * period)};
        comb->ComputeResponse(between, db);
        // Halfway between peaks the feedback subtracts: 1 / 1.99 is about -6 dB against 40 dB at
        // the peak. The distance is 46 dB, so the limit of 40 leaves some room.
        EXPECT_LT(db[0], peak - 40.0) << "between multiples " << k;
    }
    // Feed-forward: notches at the odd half multiples, down to (1 - g)^2.
    g.Set(*comb, kMode, 1.0f);
    ASSERT_TRUE(comb->IsFeedForward());
    std::vector<float> notch{static_cast<float>(1.5 * period)};
    std::vector<float> db(1);
    comb->ComputeResponse(notch, db);
    // The delayed signal cancels all but 1 - 0.99 = 0.01 of the direct one, which is -40 dB.
    EXPECT_NEAR(db[0], 20.0 * std::log10(1.0 - 0.99), 0.05);
    // No comb frequency yet: not a number, drawn below the screen.
    g.Set(*comb, kFreq, 0.0f);
    FixtureGenerator z;
    // A linear range from 0 to 1 at value 0 gives a comb frequency of 0, for which no delay
    // exists. The whole curve must then lie at -10, the place LevelToY gives a NaN.
    z.params[kFreq] = {0.0f, 0, {0.0f, 1.0f, MT::GetPotardMapping(MT::kMappingLinear, 1.0f), false}, true, {}};
    auto empty = std::make_unique<CombFilterScreen>("Empty", &z, std::vector<std::uint32_t>{kFreq},
                                                    std::vector<std::string>{"Freq"}, false);
    empty->setSize(100, 140);
    empty->UpdateLayout();
    for (const auto& point : empty->GetCurve())
        ASSERT_FLOAT_EQ(point.y, -10.0f);
}

// Drags through the screen's own handlers, as the main mouse source delivers them.
struct Drag
{
    explicit Drag(IFilterScreen& s) : screen(s), events(s) {}
    void From(float x, float y)
    {
        // Starts the gesture and must come before To and Up. The event builder is kept for the
        // whole gesture, so each test gesture gets a Drag of its own.
        events.Down(x, y);
    }
    void To(float x, float y) { events.Drag(x, y); }
    void Up(float x, float y) { events.Up(x, y); }
    IFilterScreen& screen;
    ZephGuiTest::MouseEventBuilder events;
};

TEST(FilterScreenDrag, FifteenPixelsLockThenSevenHundredFiftyCrossTheRange)
{
    FixtureGenerator g;
    AddEffectFilter(g);
    auto screen = EffectScreen(g, 400, 140);
    // The start values are kept, because the checks below measure the change from them: 0.5 for
    // the cutoff and 0.3 for Q.
    const float cutoff = g.params[kFreq].value;
    const float q = g.params[kQ].value;
    Drag d(*screen);
    d.From(100, 70);
    // Ends at x = 115, exactly 15 pixels from the press, the last distance that must not choose an
    // axis.
    for (int x = 101; x <= 115; ++x)
        d.To(static_cast<float>(x), 70);
    EXPECT_FALSE(screen->IsHorizontallyLocked()) << "15 pixels choose nothing";
    EXPECT_EQ(g.params[kFreq].value, cutoff);
    d.To(116, 70);
    EXPECT_TRUE(screen->IsHorizontallyLocked()) << "the 16th locks";
    EXPECT_EQ(g.params[kFreq].value, cutoff) << "counting starts there";
    // From the lock at 116 to 216 are 100 pixels, worth 100 / 750 = 0.133, so the cutoff goes from
    // 0.5 to 0.633. The 16 pixels spent on locking are not added.
    for (int x = 117; x <= 216; ++x)
        d.To(static_cast<float>(x), 70);
    EXPECT_NEAR(g.params[kFreq].value, cutoff + 100.0f / 750.0f, 1e-5f);
    EXPECT_EQ(g.params[kQ].value, q);
    // A diagonal step keeps the horizontal lock; the screen follows the new cutoff.
    d.To(226, 60);
    EXPECT_TRUE(screen->IsHorizontallyLocked());
    EXPECT_NEAR(screen->GetCutoff(), g.params[kFreq].range.NormalizedToValue(g.params[kFreq].value), 1e-3f);
    d.Up(226, 60);
    // Vertical: up raises Q; a vertical lock needs |dx| >= |dy| + 2 to turn.
    Drag v(*screen);
    v.From(200, 100);
    // 16 pixels upwards lock the vertical axis without moving Q. The next step covers 50 pixels
    // and raises it by 50 / 750 = 0.067; y falls while the value rises.
    v.To(200, 84);
    EXPECT_TRUE(screen->IsVerticallyLocked());
    v.To(200, 34);
    EXPECT_NEAR(g.params[kQ].value, q + 50.0f / 750.0f, 1e-5f);
    v.To(201, 33);
    EXPECT_TRUE(screen->IsVerticallyLocked()) << "|dx| = |dy| keeps a vertical lock";
    // From (201, 33) the step is 3 across and 1 up, so |dx| is exactly |dy| + 2, the smallest step
    // that turns the lock.
    v.To(204, 32);
    EXPECT_TRUE(screen->IsHorizontallyLocked()) << "|dx| = |dy| + 2 turns it";
    // 750 pixels and more: the whole range, clamped.
    for (int x = 204; x <= 204 + 800; x += 10)
        v.To(static_cast<float>(x), 32);
    EXPECT_FLOAT_EQ(g.params[kFreq].value, 1.0f);
    v.Up(1004, 32);
}

TEST(FilterScreenDrag, UnboundRolesReadTheFirstParameter)
{
    FixtureGenerator g;
    AddEffectFilter(g);
    // Only the cutoff is bound, so the resonance role that a vertical drag moves falls back to the
    // first parameter in the list, which is the cutoff again.
    auto screen = std::make_unique<MultiModeBiquadScreen>("Cut only", &g, std::vector<std::uint32_t>{kFreq},
                                                          std::vector<std::string>{"Cutoff"}, true);
    screen->setSize(300, 140);
    screen->UpdateLayout();
    const float before = g.params[kFreq].value;
    Drag d(*screen);
    d.From(100, 100);
    // The first 16 pixels go into the lock. The next 20 move the value by 20 / 750 = 0.027, from
    // 0.5 to 0.527.
    d.To(100, 84);
    d.To(100, 64);
    d.Up(100, 64);
    EXPECT_NEAR(g.params[kFreq].value, before + 20.0f / 750.0f, 1e-5f) << "the vertical drag's role is unbound";
}

using ZephTest::ProductBuilder;

// The builder's answers for the two elements, one table: what builds and each refusal's text.
// A slot's block selector moves a screen's binding to the next slot's parameters: the screen
// then draws and drags those, and the first slot's no longer reach it.
TEST(FilterScreenBinding, MovedToAnotherSlotsParametersTheScreensFollowThem)
{
    constexpr std::uint32_t kNext = 10;
    FixtureGenerator g;
    AddEffectFilter(g);
    for (const std::uint32_t id : {kFreq, kQ, kMode, kSlope, kWet})
        g.params[id + kNext] = g.params[id];
    // Cutoff and mode differ from the first slot's copies, so a screen still reading the old slot
    // would give other answers. With five modes, 0.5 is mode 2.
    g.params[kFreq + kNext].value = 0.8f;
    g.params[kMode + kNext].value = 0.5f;
    auto screen = EffectScreen(g);
    // The callback gets a parameter id and answers the distance to add to it. Here that is 10 for
    // each role, so the cutoff moves from id 1 to 11.
    screen->OffsetParamIds([](std::int32_t) { return static_cast<std::int32_t>(kNext); });
    EXPECT_NEAR(screen->GetCutoff(), g.params[kFreq].range.NormalizedToValue(0.8f), 1e-3f);
    EXPECT_EQ(screen->GetFamily(), 2) << "the next slot's band-pass";
    // Changes the old slot's parameter and names its old id to the screen. The cutoff must stay at
    // the next slot's 0.8; the write to kFreq + kNext after it must arrive.
    g.Set(*screen, kFreq, 0.1f);
    EXPECT_NEAR(screen->GetCutoff(), g.params[kFreq].range.NormalizedToValue(0.8f), 1e-3f) << "the first slot's cutoff";
    g.Set(*screen, kFreq + kNext, 0.6f);
    EXPECT_NEAR(screen->GetCutoff(), g.params[kFreq].range.NormalizedToValue(0.6f), 1e-3f);
    // The drag target has to move too; otherwise the screen would draw one slot and change the
    // other.
    EXPECT_EQ(screen->GetHorizontalDragParamId(), static_cast<std::int32_t>(kFreq + kNext));

    // The comb reuses the ids with a narrower range. The screen above is bound to the same
    // parameters, so its checks have to come before this point.
    const MT::MappedRange combRange{20.0f, 2000.0f, MT::GetPotardMapping(MT::kMappingExponential, 6.0f), false};
    g.params[kFreq] = {0.5f, 0, combRange, true, {}};
    g.params[kFreq + kNext] = {0.7f, 0, combRange, true, {}};
    g.params[kQ + kNext].value = 0.6f;
    auto comb = std::make_unique<CombFilterScreen>("Comb", &g, std::vector<std::uint32_t>{kFreq, kFreq, kQ, kQ},
                                                   std::vector<std::string>{"Freq", "Freq_Cont", "Gain", "Gain_Cont"}, true);
    comb->UpdateViewFromModel(-1);
    comb->OffsetParamIds([](std::int32_t) { return static_cast<std::int32_t>(kNext); });
    EXPECT_NEAR(comb->GetCombFrequency(), combRange.NormalizedToValue(0.7f), 1e-3f);
    // A gain without a range is scaled by 0.99, so 0.6 becomes 0.594; the first slot's 0.3 would
    // give 0.297.
    EXPECT_NEAR(comb->GetGain(), 0.99f * 0.6f, 1e-6f);
    g.Set(*comb, kFreq, 0.2f);
    EXPECT_NEAR(comb->GetCombFrequency(), combRange.NormalizedToValue(0.7f), 1e-3f) << "the first slot's comb";
    g.Set(*comb, kFreq + kNext, 0.4f);
    EXPECT_NEAR(comb->GetCombFrequency(), combRange.NormalizedToValue(0.4f), 1e-3f);
    EXPECT_EQ(comb->GetHorizontalDragParamId(), static_cast<std::int32_t>(kFreq + kNext));
    EXPECT_EQ(comb->GetVerticalDragParamId(), static_cast<std::int32_t>(kQ + kNext));
}

TEST(FilterScreenBuilder, BuildsTheTwoElementsAndRefusesBadInput)
{
    struct Case { const char* element; const char* error; bool withQ; };
    // "with-q" takes a number or a constant's name and rounds it: ROUNDSUP, 0.6, counts as 1,
    // while TWO is out of range and "yes" is neither. The last two rows show that an element's
    // name must match in full and in case.
    const Case cases[] = {
        {R"(<filterscreen_multimode title="S" x="0" y="0" w="100" h="50"><multiple_params param="Cutoff" title="Cutoff"/></filterscreen_multimode>)", "", false},
        {R"(<filterscreen_multimode title="S" x="0" y="0" w="100" h="50" with-q="1"><multiple_params param="Cutoff" title="Cutoff"/></filterscreen_multimode>)", "", true},
        {R"(<filterscreen_comb title="S" x="0" y="0" w="100" h="50" with-q="ROUNDSUP"><multiple_params param="Cutoff" title="Freq"/></filterscreen_comb>)", "", true},
        {R"(<filterscreen_comb title="S" x="0" y="0" w="100" h="50" with-q="TWO"><multiple_params param="Cutoff" title="Freq"/></filterscreen_comb>)", "with-q", false},
        {R"(<filterscreen_comb title="S" x="0" y="0" w="100" h="50" with-q="yes"><multiple_params param="Cutoff" title="Freq"/></filterscreen_comb>)", "with-q", false},
        {R"(<filterscreen_multimode title="S" x="0" y="0" w="100" h="50" cutoff-law="bass"><multiple_params param="Cutoff" title="Cutoff"/></filterscreen_multimode>)", "unknown cutoff-law bass", false},
        {R"(<filterscreen_multimode title="S" x="0" y="0" w="100" h="50"/>)", "no param id", false},
        {R"(<filterscreen title="S" x="0" y="0" w="100" h="50"><multiple_params param="Cutoff" title="Cutoff"/></filterscreen>)", "Node not existing filterscreen", false},
        {R"(<FilterScreen_Comb title="S" x="0" y="0" w="100" h="50"><multiple_params param="Cutoff" title="Freq"/></FilterScreen_Comb>)", "Node not existing", false},
    };
    for (const Case& c : cases) {
        // Files, table, root and builder are new for each case, so a component built by one row
        // can't be found by the next.
        BuilderTest::GuiFiles files;
        ParameterTable table;
        BuilderTest::FillParameters(table);
        SmartComponent root("root");
        root.setSize(200, 100);
        // Both constants stand in each file, used or not, so the rows differ in nothing but the
        // element itself.
        const auto path = files.Write("gui.xml", std::string(R"(<rootnode><constants><double name="ROUNDSUP" value="0.6"/><double name="TWO" value="2"/></constants><components x="0" y="0" w="200" h="100">)") + c.element + "</components></rootnode>");
        ProductBuilder builder(table, &root);
        std::string error;
        try {
            // A refusal can arrive in two ways, as false with the text in GetLastError or as an
            // exception. Both end up in `error`, so the table need not say which one applies.
            if (!builder.BuildUI(path, "zeph", false))
                error = builder.GetLastError();
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (*c.error == 0) {
            EXPECT_EQ(error, "") << c.element;
            EXPECT_NE(dynamic_cast<IFilterScreen*>(builder.FindComponent("S")), nullptr) << c.element;
        } else {
            // Matches a part of the text, so the message may carry further details around it. A
            // row that builds without complaint leaves `error` empty and fails here.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.element << ": " << error;
        }
    }
}

} // namespace
