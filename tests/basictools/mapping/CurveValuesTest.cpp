// Values the curves must produce at their defining points.

#include "basictools/math/mapping/PotardMappings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <limits>

using namespace Kestova::MappingTools;

namespace {

enum class Op { Map, Unmap };

// One row of the table: build the curve from kind and arguments, apply op to input, compare with
// expected.
struct ValueCase
{
    // Also becomes the test's name once other characters are replaced by '_', so two rows must
    // still differ after that replacement.
    const char* name;
    std::int32_t kind;
    // Its role depends on the kind. It is the exponent of the polynomials (0.5 cubed is 0.125),
    // the output at the knee of the piecewise curve, the lower end of the inverse range and the
    // base frequency of the semitone curve. For the harmonic curve, 4 gives outputs from 1/4
    // through 1 to 4.
    float argument1;
    // The centre position of the movable-centre curve, the upper end of the inverse range, or the
    // note count of the semitone curve: 13 notes span 12 semitones, so 440 reaches 880. A count of
    // 0.5 spans -0.5 semitones, and 440 is multiplied by 2^(-0.5/12), about 0.97153.
    float argument2;
    Op op;
    // A position for Map and a curve value for Unmap. In the meter rows the value is the level in
    // dB divided by -60, so -20 dB is written 1/3 and -70 dB is 7/6.
    float input;
    float expected;
    // Zero asks for the exact float, used where the curve must return a clamped end, a centre or a
    // marker unchanged. A NaN result fails under any tolerance.
    float tolerance; // absolute
};

const float kCurveNaN = std::numeric_limits<float>::quiet_NaN();
const float kCurveInf = std::numeric_limits<float>::infinity();

// Some less obvious rows. Bipolar p2 at 0.25 is halfway down the lower half: 0.5 - 0.5 * 0.5^2 =
// 0.375; with p2.5 a negative base would give NaN, so the sign must be handled apart from the
// power. Centred c0.25 at 0.625 is halfway up the upper part: 0.25 + 0.75 * (1 - 0.5^3) = 0.90625.
// The inverse curve averages reciprocals: 2 / (1/0.05 + 1/200) = 0.099975, then scaled to the
// range. Envelope time at 0.975 lies midway between points 19 and 20.
const ValueCase kValueCases[] = {
    {"linear passes x", kMappingLinear, 1, 0.5f, Op::Map, 0.3f, 0.3f, 0},
    {"reverse", kMappingReverse, 1, 0.5f, Op::Map, 0.2f, 0.8f, 1e-7f},
    {"reverse unmap", kMappingReverse, 1, 0.5f, Op::Unmap, 0.8f, 0.2f, 1e-7f},
    {"polynomial p3 half", kMappingPolynomial, 3, 0.5f, Op::Map, 0.5f, 0.125f, 1e-7f},
    {"polynomial p3 unmap", kMappingPolynomial, 3, 0.5f, Op::Unmap, 0.125f, 0.5f, 1e-6f},
    {"invpolynomial p2 half", kMappingInvPolynomial, 2, 0.5f, Op::Map, 0.5f, 0.75f, 1e-7f},
    {"exponential k4.5 at 0", kMappingExponential, 4.5f, 0.5f, Op::Map, 0.0f, 0.0f, 1e-7f},
    {"exponential k4.5 at 1", kMappingExponential, 4.5f, 0.5f, Op::Map, 1.0f, 1.0f, 1e-6f},
    {"kind 8 at half travel", kMappingPotA, 1, 0.5f, Op::Map, 0.5f, 0.0984f, 1e-4f},
    {"kind 8 at 1", kMappingPotA, 1, 0.5f, Op::Map, 1.0f, 1.0f, 1e-6f},
    {"kind 8 at 0", kMappingPotA, 1, 0.5f, Op::Map, 0.0f, 0.0f, 1e-7f},
    {"bipolar exp centre", kMappingBipolarExp, 4.5f, 0.5f, Op::Map, 0.5f, 0.5f, 0},
    {"bipolar exp top", kMappingBipolarExp, 4.5f, 0.5f, Op::Map, 1.0f, 1.0f, 1e-6f},
    {"bipolar exp bottom", kMappingBipolarExp, 4.5f, 0.5f, Op::Map, 0.0f, 0.0f, 1e-6f},
    {"bipolar exp unmap centre", kMappingBipolarExp, 4.5f, 0.5f, Op::Unmap, 0.5f, 0.5f, 0},
    {"bipolar x p2 at 0.25", kMappingBipolarPolynomial, 2, 0.5f, Op::Map, 0.25f, 0.375f, 1e-7f},
    {"bipolar x p2 at 0.75", kMappingBipolarPolynomial, 2, 0.5f, Op::Map, 0.75f, 0.625f, 1e-7f},
    {"bipolar x p2.5 at 0.25 (no NaN)", kMappingBipolarPolynomial, 2.5f, 0.5f, Op::Map, 0.25f,
     0.5f - 0.5f * 0.17677670f, 1e-6f},
    {"bipolar x p2 centre", kMappingBipolarPolynomial, 2, 0.5f, Op::Map, 0.5f, 0.5f, 0},
    {"centred c0.25 at centre", kMappingBipolarVariableCenterInvPow, 3, 0.25f, Op::Map, 0.25f, 0.25f, 1e-7f},
    {"centred c0.25 lower", kMappingBipolarVariableCenterInvPow, 3, 0.25f, Op::Map, 0.125f, 0.03125f, 1e-7f},
    {"centred c0.25 upper", kMappingBipolarVariableCenterInvPow, 3, 0.25f, Op::Map, 0.625f, 0.90625f, 1e-6f},
    {"centred c0.25 at 1", kMappingBipolarVariableCenterInvPow, 3, 0.25f, Op::Map, 1.0f, 1.0f, 1e-6f},
    {"harmonic h4 at 0", kMappingHarmonic, 4, 0.5f, Op::Map, 0.0f, 0.25f, 1e-7f},
    {"harmonic h4 at half", kMappingHarmonic, 4, 0.5f, Op::Map, 0.5f, 1.0f, 0},
    {"harmonic h4 at 1", kMappingHarmonic, 4, 0.5f, Op::Map, 1.0f, 4.0f, 1e-6f},
    {"harmonic h4 unmap 1", kMappingHarmonic, 4, 0.5f, Op::Unmap, 1.0f, 0.5f, 0},
    {"harmonic h4 unmap 0.25", kMappingHarmonic, 4, 0.5f, Op::Unmap, 0.25f, 0.0f, 1e-6f},
    {"harmonic h4 unmap 4", kMappingHarmonic, 4, 0.5f, Op::Unmap, 4.0f, 1.0f, 1e-6f},
    {"harmonic h8 at 0", kMappingHarmonic, 8, 0.5f, Op::Map, 0.0f, 0.125f, 1e-7f},
    {"harmonic h8 at 1", kMappingHarmonic, 8, 0.5f, Op::Map, 1.0f, 8.0f, 1e-6f},
    {"piecewise p0.3 knee", kMappingPiecewiseLinear, 0.3f, 0.5f, Op::Map, 0.75f, 0.3f, 1e-6f},
    {"piecewise p0.3 mid", kMappingPiecewiseLinear, 0.3f, 0.5f, Op::Map, 0.375f, 0.15f, 1e-6f},
    {"piecewise p0.3 top", kMappingPiecewiseLinear, 0.3f, 0.5f, Op::Map, 1.0f, 1.0f, 1e-6f},
    {"piecewise p0.3 unmap knee", kMappingPiecewiseLinear, 0.3f, 0.5f, Op::Unmap, 0.3f, 0.75f, 1e-6f},
    {"piecewise p0.3 unmap clamps high", kMappingPiecewiseLinear, 0.3f, 0.5f, Op::Unmap, 2.0f, 1.0f, 0},
    {"piecewise p0.3 unmap clamps low", kMappingPiecewiseLinear, 0.3f, 0.5f, Op::Unmap, -1.0f, 0.0f, 0},
    {"piecewise p0.3 unmap NaN", kMappingPiecewiseLinear, 0.3f, 0.5f, Op::Unmap, kCurveNaN, 0.0f, 0},
    {"inverse 0.05..200 at 0", kMappingInverse, 0.05f, 200, Op::Map, 0.0f, 1.0f, 1e-6f},
    {"inverse 0.05..200 at 1", kMappingInverse, 0.05f, 200, Op::Map, 1.0f, 0.0f, 1e-6f},
    {"inverse 0.05..200 at half", kMappingInverse, 0.05f, 200, Op::Map, 0.5f, (0.099975f - 0.05f) / 199.95f, 1e-7f},
    {"inverse 0.05..200 unmap 1", kMappingInverse, 0.05f, 200, Op::Unmap, 1.0f, 0.0f, 1e-6f},
    {"inverse -5..-2 at 0", kMappingInverse, -5, -2, Op::Map, 0.0f, 1.0f, 1e-6f},
    {"inverse -5..-2 at 1", kMappingInverse, -5, -2, Op::Map, 1.0f, 0.0f, 1e-6f},
    {"semitones 440 n13 at 0", kMappingSemiToneToFreq, 440, 13, Op::Map, 0.0f, 440.0f, 1e-4f},
    {"semitones 440 n13 octave", kMappingSemiToneToFreq, 440, 13, Op::Map, 1.0f, 880.0f, 1e-3f},
    {"semitones 440 n13 fifth", kMappingSemiToneToFreq, 440, 13, Op::Map, 7.0f / 12.0f, 659.25511f, 1e-3f},
    {"semitones 440 n13 unmap octave", kMappingSemiToneToFreq, 440, 13, Op::Unmap, 880.0f, 1.0f, 1e-6f},
    {"semitones default span -0.5", kMappingSemiToneToFreq, 440, 0.5f, Op::Map, 1.0f, 440.0f * 0.97153194f, 1e-3f},
    {"envelope time half", kMappingEnveloppeTime, 1, 0.5f, Op::Map, 0.5f, 0.037835404f, 1e-9f},
    {"envelope time past 1", kMappingEnveloppeTime, 1, 0.5f, Op::Map, 1.2f, 1.0f, 0},
    {"envelope time below 0", kMappingEnveloppeTime, 1, 0.5f, Op::Map, -0.1f, 0.0f, 0},
    {"envelope time NaN", kMappingEnveloppeTime, 1, 0.5f, Op::Map, kCurveNaN, 0.0f, 0},
    {"envelope time between points", kMappingEnveloppeTime, 1, 0.5f, Op::Map, 0.975f, 0.84289430f, 1e-6f},
    {"envelope time unmap T10", kMappingEnveloppeTime, 1, 0.5f, Op::Unmap, 0.037835404f, 0.5f, 1e-6f},
    {"envelope time unmap 1", kMappingEnveloppeTime, 1, 0.5f, Op::Unmap, 1.0f, 1.0f, 0},
    {"envelope time unmap NaN", kMappingEnveloppeTime, 1, 0.5f, Op::Unmap, kCurveNaN, 0.0f, 0},
    {"mixer time first step", kMappingMixerTime, 1, 0.5f, Op::Map, 1.0f / 9.0f, 0.0014065391f, 1e-8f},
    {"mixer time unmap T1", kMappingMixerTime, 1, 0.5f, Op::Unmap, 0.0014065391f, 0.11111111f, 1e-6f},
    {"mixer time at 1", kMappingMixerTime, 1, 0.5f, Op::Map, 1.0f, 1.0f, 0},
    {"vu full level", kMappingVuMeter, 1, 0.5f, Op::Unmap, 0.0f, 0.0f, 1e-6f},
    {"vu -20 dB joint", kMappingVuMeter, 1, 0.5f, Op::Unmap, 1.0f / 3.0f, 0.5f, 1e-6f},
    {"vu -30 dB", kMappingVuMeter, 1, 0.5f, Op::Unmap, 0.5f, 0.7f, 1e-5f},
    {"vu -40 dB", kMappingVuMeter, 1, 0.5f, Op::Unmap, 2.0f / 3.0f, 0.85f, 1e-5f},
    {"vu -50 dB", kMappingVuMeter, 1, 0.5f, Op::Unmap, 5.0f / 6.0f, 0.925f, 1e-5f},
    {"vu -60 dB", kMappingVuMeter, 1, 0.5f, Op::Unmap, 1.0f, 0.95f, 1e-5f},
    {"vu -70 dB", kMappingVuMeter, 1, 0.5f, Op::Unmap, 7.0f / 6.0f, 1.0f, 1e-5f},
    {"vu far below", kMappingVuMeter, 1, 0.5f, Op::Unmap, 2.0f, 1.0f, 0},
    {"vu NaN is empty", kMappingVuMeter, 1, 0.5f, Op::Unmap, kCurveNaN, 1.0f, 0},
    {"vu over full scale held", kMappingVuMeter, 1, 0.5f, Op::Unmap, -0.1f, 0.0f, 0},
    {"vu -inf held", kMappingVuMeter, 1, 0.5f, Op::Unmap, -kCurveInf, 0.0f, 0},
    {"vu map marker 1", kMappingVuMeter, 1, 0.5f, Op::Map, 1.0f, 1.0f, 0},
    {"vu map marker other", kMappingVuMeter, 1, 0.5f, Op::Map, 0.5f, 0.0f, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValueCase; without it a failing row would be printed as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }

class CurveValues : public ::testing::TestWithParam<ValueCase>
{
};

} // namespace

TEST_P(CurveValues, MatchesDefiningPoint)
{
    const ValueCase& c = GetParam();
    // The pointer comes from the factory and is not deleted here, so it must not be treated as
    // owned by the test.
    const IPotardMapping* curve = GetPotardMapping(c.kind, c.argument1, c.argument2);
    const float measured = c.op == Op::Map ? curve->Map(c.input) : curve->Unmap(c.input);
    EXPECT_NEAR(measured, c.expected, c.tolerance)
        << c.name << ": " << (c.op == Op::Map ? "Map(" : "Unmap(") << c.input << ") = " << measured;
}

INSTANTIATE_TEST_SUITE_P(Table, CurveValues, ::testing::ValuesIn(kValueCases), [](const auto& info) {
    std::string name;
    // GoogleTest accepts only letters, digits and underscores in a parameter name. The cast
    // matters because std::isalnum() is undefined for negative char values.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// The kind-8 law keeps its two stored constants rather than recomputing the scale.
TEST(PotACurve, KeepsStoredCurvatureAndScale)
{
    // The constants are only reachable through the concrete class, so the cast also pins the type
    // that the factory returns for this kind.
    const auto* potA = dynamic_cast<const ExponentialPotardMapping*>(GetPotardMapping(kMappingPotA, 1.0f));
    ASSERT_NE(potA, nullptr);
    // Compared exactly on purpose. Together the two give scale * (e^(curvature * x) - 1), which at
    // x = 0.5 is about 0.0984, the value in the table above.
    EXPECT_EQ(potA->Curvature(), 4.429489f);
    EXPECT_EQ(potA->Scale(), 0.012064393f);
}

TEST(EnvelopeTimeCurve, PassesThroughEveryTablePoint)
{
    const IPotardMapping& curve = *GetPotardMapping(kMappingEnveloppeTime, 1.0f);
    for (std::size_t i = 0; i < kEnveloppeTimeTable.size(); ++i) {
        // The points are 0.05 of travel apart, so index 10 sits at 0.5 and index 20 at 1.
        const float x = static_cast<float>(i) * 0.05f;
        EXPECT_NEAR(curve.Map(x), kEnveloppeTimeTable[i], 2e-6f) << "point " << i;
        // Going back from each entry to its own position requires a strictly rising table: two
        // equal entries could not both return their own x.
        EXPECT_NEAR(curve.Unmap(kEnveloppeTimeTable[i]), x, 1e-5f) << "point " << i;
    }
}

TEST(MixerTimeCurve, PassesThroughEveryTablePoint)
{
    const IPotardMapping& curve = *GetPotardMapping(kMappingMixerTime, 1.0f);
    for (std::size_t i = 0; i < kMixerTimeTable.size(); ++i) {
        // Ten points make nine equal steps: index 1 sits at 1/9 and index 9 at full travel.
        const float x = static_cast<float>(i) / 9.0f;
        EXPECT_NEAR(curve.Map(x), kMixerTimeTable[i], 2e-6f) << "point " << i;
        EXPECT_NEAR(curve.Unmap(kMixerTimeTable[i]), x, 1e-5f) << "point " << i;
    }
}

// Goes through every kind up to kMappingLastKind. Harmonic and semitone must answer true and all
// others false, the time tables included; code that scales a curve's output to a range depends on
// this answer.
TEST(AbsoluteCurves, AreTheRatioFrequencyAndTableOnes)
{
    for (std::int32_t kind = 0; kind <= kMappingLastKind; ++kind) {
        // The arguments have to suit each formula: the inverse curve takes them as the two ends of
        // a range, as in the table above, while the other kinds share one pair.
        const float a = kind == kMappingInverse ? 0.05f : 2.0f;
        const float b = kind == kMappingInverse ? 200.0f : 13.0f;
        const bool absolute = kind == kMappingHarmonic || kind == kMappingSemiToneToFreq;
        EXPECT_EQ(GetPotardMapping(kind, a, b)->IsAbsolute(), absolute) << "kind " << kind;
    }
}
