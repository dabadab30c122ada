// The shared routines: fast base-2 exponential and the oversampling decimator rows.
#include "../support/SoundKit.h"

#include "engine/dsp/Decimator.h"
#include "engine/dsp/FastExp2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace {

using Kestova::dsp::FastExp2;

TEST(FastExp2, ErrsByAtMost1Point06Cents)
{
    double worstCents = 0.0;
    for (int i = -40000; i <= 40000; ++i) {
        const float e = static_cast<float>(i) * 0.00025f;
        const double cents = 1200.0 * std::log2(FastExp2(e) / std::exp2(static_cast<double>(e)));
        worstCents = std::max(worstCents, std::fabs(cents));
    }
    EXPECT_LE(worstCents, 1.07);
    EXPECT_GE(worstCents, 1.0); // the cubic's known error, not a different routine
}

TEST(FastExp2, EdgeValues)
{
    struct Row
    {
        const char* name;
        float e;
        float expected;
    };
    const Row rows[] = {
        {"integer 3", 3.0f, 8.0f},
        {"integer -1", -1.0f, 0.5f},
        {"zero", 0.0f, 1.0f},
        {"smallest normal", -126.0f, std::numeric_limits<float>::min()},
        {"below -126", -126.5f, 0.0f},
        {"far below", -1e30f, 0.0f},
        {"minus infinity", -std::numeric_limits<float>::infinity(), 0.0f},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FastExp2(row.e), row.expected) << row.name;
    for (float huge : {127.0f, 127.9999f, 1e6f, std::numeric_limits<float>::infinity()}) {
        EXPECT_TRUE(std::isfinite(FastExp2(huge))) << huge;
        EXPECT_GE(FastExp2(huge), 1e38f) << huge;
    }
    EXPECT_NEAR(FastExp2(-0.5f), 0.70710678f, 0.70710678f * 0.00062f); // floor, not truncation
}

TEST(Decimator, RowsExistForFactorsTwoToEight)
{
    EXPECT_EQ(Kestova::dsp::GetDecimatorCoefficients(0), nullptr);
    EXPECT_EQ(Kestova::dsp::GetDecimatorCoefficients(1), nullptr);
    EXPECT_EQ(Kestova::dsp::GetDecimatorCoefficients(9), nullptr);
    for (std::uint32_t factor = 2; factor <= 8; ++factor)
        EXPECT_NE(Kestova::dsp::GetDecimatorCoefficients(factor), nullptr) << factor;
}

// Magnitude response from the impulse response of each row, run in single precision at the
// oversampled rate. The rows are flat within 0.1 dB to 0.39 of the output rate and lose at
// most 0.16 dB at 0.4 (rows 6 to 8 droop most); they are 80 dB down from 0.552 of the output
// rate (row 2 reaches -79.8 dB at exactly 0.55) up to the oversampled Nyquist frequency.
TEST(Decimator, PassBandFlatAndStopBandNearMinus80dB)
{
    constexpr std::size_t kLength = 1u << 16;
    std::printf("factor  pass band to 0.4 fs (dB)   stop band from 0.55 fs (dB)\n");
    for (std::uint32_t factor = 2; factor <= 8; ++factor) {
        const auto& row = *Kestova::dsp::GetDecimatorCoefficients(factor);
        Kestova::dsp::DecimatorState state;
        std::vector<std::complex<double>> response(kLength);
        for (std::size_t i = 0; i < kLength; ++i)
            response[i] = Kestova::dsp::Decimate(row, state, i == 0 ? 1.0f : 0.0f);
        ZephTest::Sound::Fft(response);
        // Bin k is k / kLength of the oversampled rate, k x factor / kLength of the output rate.
        double flatLow = 1000.0; // to 0.39
        double passLow = 1000.0; // to 0.4
        double passHigh = -1000.0;
        double stopWorst = -1000.0; // from 0.55
        double stopWorstPast552 = -1000.0;
        for (std::size_t k = 0; k <= kLength / 2; ++k) {
            const double ofOutputRate = static_cast<double>(k) * factor / kLength;
            const double db = 20.0 * std::log10(std::abs(response[k]) + 1e-30);
            if (ofOutputRate <= 0.39)
                flatLow = std::min(flatLow, db);
            if (ofOutputRate <= 0.4) {
                passLow = std::min(passLow, db);
                passHigh = std::max(passHigh, db);
            } else if (ofOutputRate >= 0.55) {
                stopWorst = std::max(stopWorst, db);
                if (ofOutputRate >= 0.552)
                    stopWorstPast552 = std::max(stopWorstPast552, db);
            }
        }
        std::printf("%-7u %+.4f .. %+.4f            %.2f\n", factor, passLow, passHigh, stopWorst);
        EXPECT_GE(flatLow, -0.1) << "factor " << factor;
        EXPECT_GE(passLow, -0.16) << "factor " << factor;
        EXPECT_LE(passHigh, 0.1) << "factor " << factor;
        EXPECT_LE(stopWorst, -79.5) << "factor " << factor;
        EXPECT_LE(stopWorstPast552, -80.0) << "factor " << factor;
    }
}

// The block routines give the per-sample routine's results bit for bit, for every row, block
// lengths around the cascade's depth of eight sections, and states carried from block to
// block (one channel and two channels).
TEST(Decimator, BlockRoutinesMatchThePerSampleRoutineExactly)
{
    const std::uint32_t lengths[] = {0, 1, 3, 7, 8, 9, 15, 96, 257};
    std::mt19937 random(77);
    std::uniform_real_distribution<float> wide(-9.0f, 9.0f);
    for (std::uint32_t factor = 2; factor <= 8; ++factor) {
        const auto& row = *Kestova::dsp::GetDecimatorCoefficients(factor);
        Kestova::dsp::DecimatorState single, first, second, reference1, reference2;
        for (int round = 0; round < 3; ++round) {
            for (std::uint32_t length : lengths) {
                std::vector<float> a(length), b(length);
                for (std::uint32_t i = 0; i < length; ++i) {
                    a[i] = wide(random);
                    b[i] = (i % 13 == 0) ? 0.0f : wide(random);
                }
                std::vector<float> expectA(a), expectB(b), alone(a), pairA(a), pairB(b);
                for (std::uint32_t i = 0; i < length; ++i) {
                    expectA[i] = Kestova::dsp::Decimate(row, reference1, a[i]);
                    expectB[i] = Kestova::dsp::Decimate(row, reference2, b[i]);
                }
                Kestova::dsp::DecimateBlock(row, single, alone.data(), length);
                Kestova::dsp::DecimateBlock(row, first, pairA.data(), second, pairB.data(), length);
                // The per-sample reference ran channel a once; the single-channel state follows it too.
                for (std::uint32_t i = 0; i < length; ++i) {
                    ASSERT_EQ(std::memcmp(&pairA[i], &expectA[i], sizeof(float)), 0)
                        << "factor " << factor << ", length " << length << ", sample " << i << ": " << pairA[i]
                        << " instead of " << expectA[i];
                    ASSERT_EQ(std::memcmp(&pairB[i], &expectB[i], sizeof(float)), 0)
                        << "factor " << factor << ", length " << length << ", sample " << i;
                    ASSERT_EQ(std::memcmp(&alone[i], &expectA[i], sizeof(float)), 0)
                        << "factor " << factor << ", length " << length << ", sample " << i;
                }
            }
        }
        EXPECT_EQ(std::memcmp(&first, &reference1, sizeof(first)), 0) << "factor " << factor;
        EXPECT_EQ(std::memcmp(&second, &reference2, sizeof(second)), 0) << "factor " << factor;
        EXPECT_EQ(std::memcmp(&single, &reference1, sizeof(single)), 0) << "factor " << factor;
    }
}

} // namespace
