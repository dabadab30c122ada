// The circuit's saturators and diode function against their formulas at every approximation
// level, in the scalar form and in the vector lanes the filter group runs.
#include "engine/voice/filter/FilterLanes.h"
#include "engine/voice/filter/FilterNonlinearities.h"

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
