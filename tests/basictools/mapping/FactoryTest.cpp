// The kind cache: one shared curve per (kind, argument 1, argument 2), and its failures.

#include "MappingTestCases.h"

#include "basictools/Exception.h"
#include "basictools/math/mapping/PotardMappings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

using namespace Kestova::MappingTools;
using Kestova::CException;

// The checks compare pointers, so they prove that one object is shared, not merely that two curves
// behave alike.
TEST(GetPotardMapping, SameArgumentsGiveTheSameCurve)
{
    EXPECT_EQ(GetPotardMapping(4, 5.0f), GetPotardMapping(4, 5.0f));
    // Leaving out argument 2 gives the same key as passing 0.5, while 0.7 makes another key and so
    // another curve.
    EXPECT_EQ(GetPotardMapping(4, 5.0f), GetPotardMapping(4, 5.0f, 0.5f));
    EXPECT_NE(GetPotardMapping(4, 5.0f), GetPotardMapping(4, 5.0f, 0.7f));
    EXPECT_NE(GetPotardMapping(4, 5.0f), GetPotardMapping(5, 5.0f));
    EXPECT_EQ(GetPotardMapping(15, 0.05f, 200.0f), GetPotardMapping(15, 0.05f, 200.0f));
}

TEST(GetPotardMapping, SignedZeroAndNaNArgumentsFindTheirCurve)
{
    // The two zeros differ in their bits yet compare equal, and NaN is unequal even to itself. A
    // key compared by its bits would split the zeros, and one compared with plain == would never
    // find a stored NaN entry again.
    EXPECT_EQ(GetPotardMapping(2, 0.0f), GetPotardMapping(2, -0.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(GetPotardMapping(2, nan), GetPotardMapping(2, nan));
}

TEST(GetPotardMapping, CreatesTheCurveOfEachKind)
{
    const IPotardMapping* linearZero = GetPotardMapping(0, 3.0f);
    EXPECT_NE(dynamic_cast<const LinearPotardMapping*>(linearZero), nullptr) << "(0, 3) is linear";
    EXPECT_NE(dynamic_cast<const LinearPotardMapping*>(GetPotardMapping(1, 1.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const PolynomialPotardMapping*>(GetPotardMapping(2, 2.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const InvPolynomialPotardMapping*>(GetPotardMapping(3, 2.0f)), nullptr);
    // dynamic_cast also accepts classes derived from its target, so the check above would not
    // notice a centred curve if that class extended InvPolynomialPotardMapping. This check rules
    // it out.
    EXPECT_EQ(dynamic_cast<const BipolarVariableCenterInvPowPotardMapping*>(GetPotardMapping(3, 2.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const ExponentialPotardMapping*>(GetPotardMapping(4, 2.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const BipolarExpPotardMapping*>(GetPotardMapping(5, 2.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const BipolarPolynomialPotardMapping*>(GetPotardMapping(6, 2.0f)), nullptr);
    const auto* centred = dynamic_cast<const BipolarVariableCenterInvPowPotardMapping*>(GetPotardMapping(7, 3.0f, 0.25f));
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->Power(), 3.0f);
    EXPECT_EQ(centred->Center(), 0.25f);
    EXPECT_NE(dynamic_cast<const ExponentialPotardMapping*>(GetPotardMapping(8, 1.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const EnveloppeTimeMapping*>(GetPotardMapping(9, 1.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const MixerTimeMapping*>(GetPotardMapping(10, 1.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const VuMeterMapping*>(GetPotardMapping(11, 1.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const HarmonicMapping*>(GetPotardMapping(12, 4.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const ReversePotardMapping*>(GetPotardMapping(13, 1.0f)), nullptr);
    EXPECT_NE(dynamic_cast<const PiecewiseLinearPotardMapping*>(GetPotardMapping(14, 0.3f)), nullptr);
    EXPECT_NE(dynamic_cast<const InversePotardMapping*>(GetPotardMapping(15, 0.05f, 200.0f)), nullptr);
    const auto* semitones = dynamic_cast<const SemiToneToFreqMapping*>(GetPotardMapping(16, 440.0f));
    ASSERT_NE(semitones, nullptr);
    // The span is argument 2 minus one: 0.5 - 1 = -0.5 here, just as 25 gives 24.
    EXPECT_EQ(semitones->Span(), -0.5f) << "argument 2 left at its default 0.5";
}

struct ErrorCase
{
    const char* name;
    std::int32_t kind;
    float argument1;
    float argument2;
    const char* message;
};

// The bounds 5 and -2 break both range rules and must report the crossing, so the zero check has
// to come before the order check. A bound of exactly 0 counts as crossing, equal bounds are
// refused like falling ones, and a NaN bound must fail the zero check although comparisons with
// NaN are false.
const ErrorCase kErrorCases[] = {
    {"kind 17", 17, 1.0f, 0.5f, "Potard Mapping not found."},
    {"kind -1", -1, 1.0f, 0.5f, "Potard Mapping not found."},
    {"kind far out", 1000000, 1.0f, 0.5f, "Potard Mapping not found."},
    {"inverse crossing 0", 15, -1.0f, 1.0f, "Inverse Mapping range should not cross 0 value"},
    {"inverse touching 0", 15, 0.0f, 1.0f, "Inverse Mapping range should not cross 0 value"},
    {"inverse NaN bound", 15, std::numeric_limits<float>::quiet_NaN(), 1.0f,
     "Inverse Mapping range should not cross 0 value"},
    {"inverse falling", 15, 5.0f, 2.0f, "Max value must be bigger than min value"},
    {"inverse empty", 15, 2.0f, 2.0f, "Max value must be bigger than min value"},
    {"inverse crossing and falling", 15, 5.0f, -2.0f, "Inverse Mapping range should not cross 0 value"},
};

TEST(GetPotardMapping, RejectsUnknownKindsAndBadInverseRanges)
{
    for (const ErrorCase& c : kErrorCases) {
        for (int attempt = 0; attempt < 2; ++attempt) { // a failure caches nothing: it fails again
            try {
                GetPotardMapping(c.kind, c.argument1, c.argument2);
                ADD_FAILURE() << c.name << ": no exception";
            } catch (const CException& e) {
                EXPECT_EQ(ZephTest::MessageOf(e), c.message) << c.name << ": " << e.what();
            }
        }
    }
    // A range wholly below zero is valid as long as it rises, and -5 < -2 does.
    EXPECT_NO_THROW(GetPotardMapping(15, -5.0f, -2.0f));
}

// Hosts create plug-in instances on several threads: every thread must get the same curve for
// the same arguments, and exactly one per key.
TEST(GetPotardMapping, ThreadsRacingForTheSameKeysShareOneCurve)
{
    constexpr int kThreads = 8;
    constexpr int kKeys = 64;
    std::array<std::array<IPotardMapping*, kKeys>, kThreads> seen{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it. seen can be captured by reference
        // because the threads are joined before it goes out of scope, and it needs no lock because
        // each thread writes only its own row.
        threads.emplace_back([t, &seen] {
            for (int k = 0; k < kKeys; ++k) {
                // 7 and 64 share no factor, so k * 7 % 64 reaches each key exactly once and each
                // cell gets written; t * 13 only shifts the start. Thread 1 goes 13, 20, 27 and so
                // on.
                const int key = (k * 7 + t * 13) % kKeys; // each thread in its own order
                // The other tests in this file do not ask for these arguments, so the threads race
                // to create the curves and not just to find them.
                seen[t][key] = GetPotardMapping(kMappingExponential, 100.0f + static_cast<float>(key), 0.25f);
            }
        });
    }
    // Joining makes the threads' writes visible to the reads below. Destroying a std::thread that
    // is still joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    std::set<IPotardMapping*> distinct;
    for (int k = 0; k < kKeys; ++k) {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][k], seen[0][k]) << "key " << k << " thread " << t;
        distinct.insert(seen[0][k]);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kKeys));
}
