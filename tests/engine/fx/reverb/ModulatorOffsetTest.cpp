// The tank's modulator offsets without the library's sine: bit for bit the float the running
// loop used to round from std::sin(phase) x depth, over millions of phases across the whole
// turn, the places where the reduction changes quadrant or the sine crosses zero, the ends of
// the range, phases outside it and depths from zero to far beyond any excursion; and the
// polynomial sine stays far closer to the library's than the rounding check needs.
#include "engine/fx/ReverbPhase.h"

#include "engine/dsp/VectorUnits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Kestova::dsp::reverb::kPhaseWrap;
using Kestova::dsp::reverb::ModulatorOffset;

std::uint32_t Bits(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

float Expected(double phase, double depth)
{
    return static_cast<float>(std::sin(phase) * depth);
}

TEST(ReverbModulatorOffset, EqualsTheLibraryProductBitForBit)
{
    std::mt19937_64 random(20261219);
    std::uniform_real_distribution<double> turn(0.0, kPhaseWrap);
    // Excursions of the tank at its rates (0 to 2 ms at up to 192 kHz), then extremes.
    const std::vector<double> depths = {0.0, 1e-30, 1e-3, 0.8 * 44.1, 0.8 * 48.0, 2.0 * 192.0, 7.3, 1e30};
    std::uint64_t mismatches = 0;
    for (const double depth : depths)
        for (int i = 0; i < 1000000; ++i) {
            const double phase = turn(random);
            mismatches += Bits(ModulatorOffset(phase, depth)) != Bits(Expected(phase, depth));
        }
    EXPECT_EQ(mismatches, 0u);
}

TEST(ReverbModulatorOffset, QuadrantEdgesZerosAndRangeEnds)
{
    std::vector<double> phases = {0.0, std::numeric_limits<double>::denorm_min(), 1e-300, 1e-20, 1e-9,
                                  kPhaseWrap, std::nextafter(kPhaseWrap, 0.0), -0.0};
    // Around every multiple of pi/4 (where the reduction's nearest multiple of pi/2 changes or
    // the sine is zero or one), a thousand neighbouring doubles on each side.
    for (int m = 0; m <= 8; ++m) {
        const double centre = m * std::numbers::pi / 4.0;
        double below = centre;
        double above = centre;
        for (int i = 0; i < 1000; ++i) {
            below = std::nextafter(below, -1.0);
            above = std::nextafter(above, 10.0);
            phases.push_back(below);
            phases.push_back(above);
        }
        for (double offset = 1e-15; offset < 0.1; offset *= 1.7) {
            phases.push_back(centre - offset);
            phases.push_back(centre + offset);
        }
    }
    // Outside the range the library answers.
    for (const double outside : {-1e-300, -0.5, 7.0, 100.0, 1e300, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()})
        phases.push_back(outside);
    for (const double depth : {0.0, 0.5, 38.4, 1e-30, -3.0})
        for (const double phase : phases) {
            const float got = ModulatorOffset(phase, depth);
            const float expected = Expected(phase, depth);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(got)) << "phase " << phase;
            else
                ASSERT_EQ(Bits(got), Bits(expected)) << "phase " << phase << " depth " << depth;
        }
}

TEST(ReverbModulatorOffset, PolynomialSineIsFarInsideTheCheckedMargin)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> turn(0.0, kPhaseWrap);
    double worst = 0.0;
    for (int i = 0; i < 2000000; ++i) {
        const double phase = turn(random);
        const double reference = std::sin(phase);
        const double error = std::fabs(Kestova::dsp::reverb::detail::PhaseSine(phase) - reference);
        worst = std::max(worst, error / std::fabs(reference));
    }
    // ModulatorOffset relies on 2^-40; the kernels hold a few units of the last place.
    EXPECT_LT(worst, 0x1p-49);
}

// The four-wide form for processors with AVX gives the two-wide form's floats, for rows of every
// length and start (so its tail and its fallbacks meet every kind of phase): random turns, the
// quadrant edges, zeros and phases outside the range.
TEST(ReverbModulatorOffset, TheAvxFormGivesTheSameFloats)
{
    if (!Kestova::dsp::UseAvx())
        GTEST_SKIP() << "no AVX on this processor";
    std::mt19937_64 random(31);
    std::uniform_real_distribution<double> turn(0.0, kPhaseWrap);
    std::vector<double> phases;
    for (int i = 0; i < 200000; ++i)
        phases.push_back(turn(random));
    for (int m = 0; m <= 8; ++m) {
        double edge = m * std::numbers::pi / 4.0;
        for (int i = 0; i < 50; ++i)
            phases.push_back(edge = std::nextafter(edge, 10.0));
    }
    for (const double outside : {0.0, -0.0, -0.5, 7.0, kPhaseWrap, 1e300, std::numeric_limits<double>::quiet_NaN()})
        phases.insert(phases.begin() + static_cast<std::ptrdiff_t>(phases.size() / 2), outside);
    std::vector<float> wide(phases.size());
    std::vector<float> narrow(phases.size());
    for (const double depth : {0.0, 38.4, -3.0, 1e30})
        for (std::uint32_t start = 0; start < 5; ++start) {
            const auto n = static_cast<std::uint32_t>(phases.size()) - start;
            Kestova::dsp::reverb::ModulatorOffsetsAvx(phases.data() + start, depth, wide.data(), n);
            Kestova::dsp::reverb::ModulatorOffsets(phases.data() + start, depth, narrow.data(), n);
            for (std::uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(Bits(wide[i]), Bits(narrow[i])) << "phase " << phases[start + i] << " depth " << depth;
        }
}

} // namespace
