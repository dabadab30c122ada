// The resting tank's modulator phases: n steps taken at once against n single steps, bit for bit,
// over increments that round the same way in every step, exactly halfway increments (whose
// rounding follows the phase's last bit), runs that cross binades and the wrap at 2 pi; with the
// steps kept from call to call too.
#include "engine/fx/ReverbPhase.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Kestova::dsp::reverb::AdvancePhase;
using Kestova::dsp::reverb::kPhaseWrap;
using Kestova::dsp::reverb::PhaseRun;
using Kestova::dsp::reverb::WrapPhase;

double StepByStep(double phase, double increment, std::uint32_t n)
{
    for (std::uint32_t i = 0; i < n; ++i)
        phase = WrapPhase(phase + increment);
    return phase;
}

TEST(ReverbPhaseStep, ManyStepsAtOnceEqualSingleSteps)
{
    const double ulpOfOne = std::ldexp(1.0, -52);
    const std::vector<double> increments = {
        kPhaseWrap * 0.5 / 48000.0, kPhaseWrap * 1.37 / 44100.0, kPhaseWrap * 2.9 / 96000.0,
        kPhaseWrap * 0.11 / 22050.0, 0.3, 2.5, 7.0, 13.0,
        1.5 * ulpOfOne, // halfway between two multiples of the ulp in [1, 2)
        2.5 * ulpOfOne, 0.25 * ulpOfOne, // never moves a phase above 1
        3.0 * ulpOfOne, 0.5 * ulpOfOne, 1e-300, 0.0, -0.01};
    const std::vector<double> phases = {0.0,  1e-300, 1e-9, 0.1,  0.5, 1.0 - 1e-12, 1.0, std::nextafter(2.0, 0.0),
                                        2.0, 3.9, 4.0, kPhaseWrap - 1e-9, std::nextafter(kPhaseWrap, 0.0), 5.5,
                                        kPhaseWrap, 20.0, -0.5};
    const std::vector<std::uint32_t> counts = {0, 1, 2, 3, 7, 44, 48, 96, 100, 1000, 100000};
    for (const double increment : increments)
        for (const double phase : phases)
            for (const std::uint32_t n : counts) {
                const double expected = StepByStep(phase, increment, n);
                const double got = AdvancePhase(phase, increment, n);
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
                    << "phase " << phase << " increment " << increment << " steps " << n;
            }
}

// A long rest as the tank takes it, a block at a time, from a phase the running loop left.
TEST(ReverbPhaseStep, LongRestBlockByBlock)
{
    for (const double increment : {kPhaseWrap * 0.5 / 48000.0, kPhaseWrap * 1.1 / 44100.0, kPhaseWrap * 3.0 / 22050.0}) {
        double fast = 0.123456789;
        double slow = fast;
        for (std::uint32_t block = 0; block < 200000; ++block) {
            const std::uint32_t n = 44 + block % 5;
            fast = AdvancePhase(fast, increment, n);
            slow = StepByStep(slow, increment, n);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(slow)) << "block " << block;
        }
    }
}

// The steps kept between calls (a resting tank's): blocks of one length, then of changing
// lengths, increments that change in between, phases put anywhere, a halfway increment; each
// call against single steps and against a call that keeps nothing.
TEST(ReverbPhaseStep, KeptStepsEqualSingleSteps)
{
    const double ulpOfOne = std::ldexp(1.0, -52);
    for (const double increment : {kPhaseWrap * 0.5 / 48000.0, kPhaseWrap * 1.1 / 44100.0, kPhaseWrap * 7.0 / 22050.0,
                                   0.3, 1.5 * ulpOfOne, 0.25 * ulpOfOne, 0.0}) {
        PhaseRun known;
        double kept = 0.001;
        double slow = kept;
        for (std::uint32_t block = 0; block < 60000; ++block) {
            std::uint32_t n = 48;
            if (block > 30000)
                n = block % 7 == 0 ? 24 + block % 50 : 48;
            double step = increment;
            if (block % 9973 == 0 && block > 0) {
                // Somewhere else: another binade, the wrap's edge, above 2 pi, zero, negative.
                const double places[] = {5e-7, std::nextafter(kPhaseWrap, 0.0), 7.0, 0.0, -0.25, 3.99999};
                kept = slow = places[(block / 9973) % 6];
            }
            if (block % 7919 == 0)
                step = increment * 1.25; // one block at another rate, then back
            const double fresh = AdvancePhase(kept, step, n);
            kept = AdvancePhase(kept, step, n, known);
            slow = StepByStep(slow, step, n);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(kept), std::bit_cast<std::uint64_t>(slow))
                << "increment " << increment << " block " << block;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(kept), std::bit_cast<std::uint64_t>(fresh));
        }
    }
}

} // namespace
