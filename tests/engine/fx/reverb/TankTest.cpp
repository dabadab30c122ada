// The tank's inner workings seen from outside: interpolation types while the size glides, the
// two modulators' phase and rate, and the damping coefficient per rate.
#include "ReverbRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace ZephTest::Reverb;

// Noise through a tank whose size glides from 1.0 to 1.4 after 0.1 s.
std::vector<Signal> GlidingRender(float interpolation)
{
    Rig rig(44100.0f);
    rig.Plain(ReverbTank::kInterpType, interpolation);
    rig.Plain(ReverbTank::kSmoothTimeDelay, 0.3f);
    rig.Start();
    return rig.Render(0.6, Noise{1u << 30}, [&](std::uint32_t block) {
        if (block == 100)
            rig.Plain(ReverbTank::kE_Size, 1.4f);
    });
}

std::size_t Differences(const std::vector<Signal>& a, const std::vector<Signal>& b)
{
    std::size_t count = 0;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < a[c].size(); ++i)
            count += a[c][i] != b[c][i];
    return count;
}

TEST(ReverbTank, InterpolationTypeThreeReadsLikeNone)
{
    const auto none = GlidingRender(0.0f);
    const auto three = GlidingRender(3.0f);
    const auto linear = GlidingRender(1.0f);
    const auto polynomial = GlidingRender(2.0f);
    EXPECT_EQ(Differences(none, three), 0u) << "type 3 against type 0";
    EXPECT_GT(Differences(none, linear), 1000u) << "the glide really reads with the chosen interpolation";
    EXPECT_GT(Differences(linear, polynomial), 1000u);
}

TEST(ReverbTank, InterpolationTypeThreeIsStoredAsNone)
{
    Rig rig(44100.0f);
    rig.Plain(ReverbTank::kInterpType, 3.0f);
    rig.Start();
    rig.Render(0.01, Silence);
    EXPECT_EQ(rig.reverb.GetTank().GetInterpolationType(), 0);
}

TEST(ReverbTank, SecondModulatorStartsOneRadianAheadAndRunsSlower)
{
    struct Case { const char* name; float rate; float hz; float detune; float excursion; };
    const Case cases[] = {{"defaults", 44100.0f, 1.0f, 0.02f, 0.8f},
                          {"half speed, 10 % slower", 48000.0f, 0.5f, 0.1f, 1.0f},
                          {"slow, half speed second", 96000.0f, 0.25f, 0.5f, 0.3f}};
    for (const Case& c : cases) {
        Rig rig(c.rate);
        rig.Plain(ReverbTank::kE_MKFosc, c.hz);
        rig.Plain(ReverbTank::kE_MDFosc, c.detune);
        rig.Plain(ReverbTank::kE_Excursion, c.excursion);
        rig.Start();
        ReverbTank& tank = rig.reverb.GetTank();
        EXPECT_DOUBLE_EQ(tank.GetModulatorPhase(0), 0.0) << c.name;
        EXPECT_DOUBLE_EQ(tank.GetModulatorPhase(1), 1.0) << c.name;

        const float hz = rig.PlainOf(ReverbTank::kE_MKFosc);
        const float detune = rig.PlainOf(ReverbTank::kE_MDFosc);
        const double depth = c.rate * rig.PlainOf(ReverbTank::kE_Excursion) * 0.001;
        const double step = hz * 2.0 * std::numbers::pi / c.rate;
        const std::uint32_t block = tank.GetBlockSize();
        std::uint64_t frame = 0;
        double worst[2] = {0.0, 0.0};
        rig.Render(8.0, Silence, [&](std::uint32_t b) {
            if (b == 0)
                return;
            for (std::uint32_t i = 0; i < block; ++i, ++frame) {
                const double n = static_cast<double>(frame + 1);
                const double expected[2] = {depth * std::sin(n * step),
                                            depth * std::sin(1.0 + n * step * (1.0 - detune))};
                for (int k = 0; k < 2; ++k)
                    worst[k] = std::max(worst[k], std::fabs(tank.GetModulatorSignal(k)[i] - expected[k]));
            }
        });
        EXPECT_LT(worst[0], 1e-3 * depth) << c.name << ": first modulator";
        EXPECT_LT(worst[1], 1e-3 * depth) << c.name << ": second modulator, 1 rad ahead, " << detune << " slower";
    }
}

TEST(ReverbTank, DampingCoefficientEqualsDampingAtTheReferenceRate)
{
    struct Case { const char* name; float rate; float damping; };
    const Case cases[] = {{"reference rate", 29761.0f, 0.3f}, {"reference rate, off", 29761.0f, 0.0f},
                          {"44.1 kHz", 44100.0f, 0.3f}, {"192 kHz", 192000.0f, 0.6f}};
    for (const Case& c : cases) {
        Rig rig(c.rate);
        rig.Plain(ReverbTank::kDamping, c.damping);
        rig.Start();
        rig.Render(0.01, Silence);
        const double d = c.damping;
        const double s = c.rate / 29761.0;
        const double expected = 1.0 - (1.0 - d) / ((1.0 - d) + d * s);
        EXPECT_NEAR(rig.reverb.GetTank().GetDampingInUse(), expected, 1e-6) << c.name;
        if (c.rate == 29761.0f) {
            EXPECT_NEAR(rig.reverb.GetTank().GetDampingInUse(), c.damping, 1e-6) << c.name;
        }
    }
}

TEST(ReverbTank, FreezeStopsTheModulatorsOnWholeSamples)
{
    Rig rig(44100.0f);
    rig.Start();
    ReverbTank& tank = rig.reverb.GetTank();
    rig.Render(0.3, Silence);
    rig.reverb.SetParameter(ReverbTank::kFreeze, 1.0f);
    rig.Render(0.05, Silence);
    const double phase = tank.GetModulatorPhase(0);
    const float held = tank.GetModulatorSignal(0)[0];
    rig.Render(0.1, Silence);
    EXPECT_EQ(tank.GetModulatorPhase(0), phase) << "phases stand still";
    EXPECT_EQ(tank.GetModulatorSignal(0)[tank.GetBlockSize() - 1], held);
    EXPECT_EQ(held, std::round(held)) << "whole samples";
    EXPECT_EQ(tank.GetDampingInUse(), 0.0f);
    EXPECT_TRUE(tank.IsFrozen());
}

} // namespace
