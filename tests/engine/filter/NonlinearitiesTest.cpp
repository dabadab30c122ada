// The circuit's saturators and diode function against their formulas at every approximation
// level, in the scalar form and in the vector lanes the filter group runs.
#include "engine/voice/filter/FilterLanes.h"
#include "engine/voice/filter/FilterNonlinearities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

namespace Scalar = Kestova::Processor::FilterNonlinearities;
namespace Lanes = Kestova::Processor::FilterLanes;

double Sign(double x)
{
    return x < 0.0 ? -1.0 : (x > 0.0 ? 1.0 : 0.0);
}

double SaturatorFormula(int level, double x)
{
    const double a = std::fabs(x);
    if (level == 0)
        return a <= 1.395 ? x - 0.22682866 * x * a - 0.025534883 * x * x * x
                          : Sign(x) * (1.0 - 0.061421216 / (a - 0.8642894));
    if (level == 1)
        return a <= 2.1 ? x - 0.27210885 * x * a + 0.01079797 * x * x * x : Sign(x);
    return std::fmax(-1.0, std::fmin(x, 1.0));
}

// ln from the unbiased base-2 exponent e and the mantissa m in [1, 2), as the formula gives it.
double LogFormula(float x)
{
    int e = 0;
    const double m = 2.0 * std::frexp(static_cast<double>(x), &e); // frexp gives [0.5, 1)
    return 0.6931472 * (((0.16404256 * m - 1.0988653) * m + 3.148298) * m + (e - 1) - 2.2134752);
}

double OmegaFormula(int level, float x)
{
    if (level != 0)
        return std::fmax(x, 0.0);
    if (x < -3.3414595f)
        return 0.0;
    if (x >= 8.0f)
        return x - LogFormula(x);
    return ((0.047759313 - 0.0013142931 * x) * x + 0.36319527) * x + 0.63131833;
}

std::vector<float> Arguments()
{
    std::vector<float> xs;
    for (float x = -12.0f; x <= 40.0f; x += 0.0137f)
        xs.push_back(x);
    // The knees and their neighbours.
    for (const float knee : {1.395f, 2.1f, 1.0f, -3.3414595f, 8.0f, 0.0f})
        for (const float x : {knee, -knee, std::nextafter(knee, -100.0f), std::nextafter(knee, 100.0f)})
            xs.push_back(x);
    for (const float x : {1e3f, 1e6f, 3e38f})
        xs.push_back(x);
    while (xs.size() % 4 != 0)
        xs.push_back(0.5f);
    return xs;
}

template <int Level>
void CheckLevel()
{
    using P = Lanes::Pack<Lanes::Vec4, 1>;
    const std::vector<float> xs = Arguments();
    for (std::size_t i = 0; i < xs.size(); i += 4) {
        float saturated[4], omega[4];
        Lanes::Saturate<Level>(P::Load(&xs[i])).Store(saturated);
        Lanes::Omega<Level>(P::Load(&xs[i])).Store(omega);
        for (std::size_t l = 0; l < 4; ++l) {
            const float x = xs[i + l];
            const double s = SaturatorFormula(Level, x);
            const double w = OmegaFormula(Level, x);
            const double sTolerance = 2e-6 * std::fmax(1.0, std::fabs(s));
            const double wTolerance = 2e-6 * std::fmax(1.0, std::fabs(w));
            ASSERT_NEAR(Scalar::Saturate<Level>(x), s, sTolerance) << "level " << Level << " x " << x;
            ASSERT_NEAR(saturated[l], s, sTolerance) << "lanes, level " << Level << " x " << x;
            ASSERT_NEAR(Scalar::Omega<Level>(x), w, wTolerance) << "level " << Level << " x " << x;
            ASSERT_NEAR(omega[l], w, wTolerance) << "lanes, level " << Level << " x " << x;
            ASSERT_LE(std::fabs(Scalar::Saturate<Level>(x)), 1.0f) << "level " << Level << " x " << x;
        }
    }
}

TEST(FilterNonlinearities, SaturatorsAndDiodeFollowTheirFormulas)
{
    CheckLevel<0>();
    CheckLevel<1>();
    CheckLevel<2>();
}

TEST(FilterNonlinearities, SaturatorsAreOddAndMeetTheirTailsAtTheKnee)
{
    for (const float x : {0.1f, 0.7f, 1.3f, 2.0f, 5.0f}) {
        EXPECT_EQ(Scalar::Saturate<0>(-x), -Scalar::Saturate<0>(x)) << x;
        EXPECT_EQ(Scalar::Saturate<1>(-x), -Scalar::Saturate<1>(x)) << x;
    }
    // Level 0: polynomial and rational tail agree at 1.395; level 1 reaches exactly 1 at 2.1.
    EXPECT_NEAR(SaturatorFormula(0, std::nextafter(1.395f, 0.0f)), SaturatorFormula(0, std::nextafter(1.395f, 2.0f)),
                1e-5);
    EXPECT_NEAR(Scalar::Saturate<1>(2.1f), 1.0f, 1e-6);
    // The diode function is continuous at its upper knee and solves w + ln w = x there.
    EXPECT_NEAR(OmegaFormula(0, std::nextafter(8.0f, 0.0f)), OmegaFormula(0, 8.0f), 0.01);
    const double w = Scalar::Omega<0>(20.0f);
    EXPECT_NEAR(w + std::log(w), 20.0, 0.2); // x - ln x is the first term of its asymptote
}

float FromBits(std::uint32_t bits)
{
    float x;
    std::memcpy(&x, &bits, sizeof(x));
    return x;
}

std::uint32_t SampleBits(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits;
}

// The level-0 saturator below its knee as the polynomial of |x| given the sign of x afterwards.
float SaturateFromMagnitude(float x)
{
    const float a = std::fabs(x);
    const float y = a - 0.22682866f * a * a - 0.025534883f * a * a * a;
    return x < 0.0f ? -y : y;
}

// Each float of the binades [2^low, 2^high) of both signs, then one bit pattern in 4099 over
// all of them (every exponent, subnormals, infinities, NaNs).
template <class Check>
void ForFloats(int low, int high, const Check& check)
{
    for (std::uint32_t bits = static_cast<std::uint32_t>(low + 127) << 23;
         bits < static_cast<std::uint32_t>(high + 127) << 23; ++bits) {
        check(FromBits(bits));
        check(FromBits(bits | 0x80000000u));
    }
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099)
        check(FromBits(static_cast<std::uint32_t>(bits)));
}

// Below the knee the saturator takes x as it is: the bits of the polynomial of |x| with the sign
// of x (-0 gives +0 both ways).
TEST(FilterNonlinearities, SaturatorBelowTheKneeIsThePolynomialOfTheMagnitude)
{
    std::uint64_t differences = 0;
    ForFloats(-2, 1, [&](float x) {
        if (std::fabs(x) <= 1.395f)
            differences += SampleBits(Scalar::Saturate<0>(x)) != SampleBits(SaturateFromMagnitude(x));
    });
    EXPECT_EQ(differences, 0u);
    EXPECT_EQ(SampleBits(Scalar::Saturate<0>(-0.0f)), SampleBits(0.0f));
    EXPECT_EQ(SampleBits(Scalar::Saturate<0>(1.395f)), SampleBits(SaturateFromMagnitude(1.395f)));
    EXPECT_EQ(SampleBits(Scalar::Saturate<0>(-1.395f)), SampleBits(SaturateFromMagnitude(-1.395f)));
}

// The fused form of x / 6 (one multiply, one fused multiply-add) against the division, bit for
// bit, NaN's bits included; around 2^-120, below which the division takes over, too.
TEST(FilterNonlinearities, FusedSixthIsTheDivision)
{
    if (!__builtin_cpu_supports("avx") || !__builtin_cpu_supports("fma"))
        GTEST_SKIP() << "this processor has no FMA";
    std::uint64_t differences = 0;
    const auto check = [&](float x) { differences += SampleBits(Scalar::Sixth<true>(x)) != SampleBits(x / 6.0f); };
    ForFloats(-1, 3, check);
    ForFloats(-122, -119, check);
    for (const float x : {0.0f, -0.0f, 1e-45f, 0x1.fffffep127f, -0x1.fffffep127f, INFINITY, -INFINITY, NAN, -NAN})
        check(x);
    EXPECT_EQ(differences, 0u);
    EXPECT_EQ(Scalar::Sixth<true>(-69.5f), -69.5f / 6.0f);
    EXPECT_EQ(SampleBits(Scalar::Sixth<false>(7.0f)), SampleBits(7.0f / 6.0f));
}

} // namespace
