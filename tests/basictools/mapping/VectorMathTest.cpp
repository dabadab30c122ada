// The 4-wide exp and log the block forms use, against the C library over their working ranges.

#include "basictools/math/mapping/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Kestova::MappingTools;

namespace {

float Lane0(Vec4::F v) { return _mm_cvtss_f32(v); }

} // namespace

TEST(VectorExp, WithinFewUlpOfStdExp)
{
    float worst = 0.0f;
    float worstAt = 0.0f;
    for (float x = -87.0f; x <= 88.0f; x += 0.01171875f) {
        const double reference = std::exp(static_cast<double>(x));
        const float measured = Lane0(Vec4::Exp(Vec4::Set(x)));
        const float error = static_cast<float>(std::fabs(measured - reference) / reference);
        if (error > worst) {
            worst = error;
            worstAt = x;
        }
    }
    EXPECT_LT(worst, 3.0e-7f) << "worst relative error at x=" << worstAt;
}

TEST(VectorExp, ClampsHugeAndNaNArguments)
{
    EXPECT_TRUE(std::isfinite(Lane0(Vec4::Exp(Vec4::Set(1000.0f)))));
    EXPECT_GE(Lane0(Vec4::Exp(Vec4::Set(-1000.0f))), 0.0f);
    EXPECT_TRUE(std::isfinite(Lane0(Vec4::Exp(Vec4::Set(std::numeric_limits<float>::quiet_NaN())))));
}

TEST(VectorLog, WithinFewUlpOfStdLog)
{
    float worst = 0.0f;
    float worstAt = 0.0f;
    for (float x = 1e-30f; x < 1e30f; x *= 1.0137f) {
        const double reference = std::log(static_cast<double>(x));
        const float measured = Lane0(Vec4::Log(Vec4::Set(x)));
        // Absolute near 1 (where log passes through 0), relative elsewhere.
        const float error =
            static_cast<float>(std::fabs(measured - reference) / std::fmax(1.0, std::fabs(reference)));
        if (error > worst) {
            worst = error;
            worstAt = x;
        }
    }
    EXPECT_LT(worst, 3.0e-7f) << "worst error at x=" << worstAt;
}

TEST(VectorLog, NonPositiveGivesNaN)
{
    for (float x : {0.0f, -1.0f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(Lane0(Vec4::Log(Vec4::Set(x))))) << "x=" << x;
}

TEST(VectorPow, ZeroBaseGivesZero)
{
    EXPECT_EQ(Lane0(Vec4::Pow(Vec4::Set(0.0f), Vec4::Set(2.5f))), 0.0f);
    EXPECT_NEAR(Lane0(Vec4::Pow(Vec4::Set(0.5f), Vec4::Set(2.0f))), 0.25f, 1e-7f);
}
