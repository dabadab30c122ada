// The lane forms of the circuit's nonlinear elements against the scalar ones, bit for bit, at
// every vector width this processor runs. The 512-bit forms skip the rarely taken side of a
// select when no lane needs it, so the cases mix lanes on both sides of every knee with lanes
// that all stay on one side, and include the values where the sides meet, signed zeros, NaN
// and infinities.
#include "engine/dsp/VectorUnits.h"
#include "engine/voice/filter/FilterLanes.h"
#include "engine/voice/filter/FilterNonlinearities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace Lanes = Kestova::Processor::FilterLanes;
namespace Scalar = Kestova::Processor::FilterNonlinearities;

constexpr int kMaxLanes = 32;

std::uint32_t LaneBits(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof(b));
    return b;
}

// Results of one element for every lane: saturators of the three levels, then the diode
// function of the three levels, then Abs.
struct Results
{
    float values[7][kMaxLanes];
};

template <class V, int W>
[[gnu::always_inline]] inline void Compute(const float* in, Results& out)
{
    using P = Lanes::Pack<V, W>;
    const P x = P::Load(in);
    Lanes::Saturate<0>(x).Store(out.values[0]);
    Lanes::Saturate<1>(x).Store(out.values[1]);
    Lanes::Saturate<2>(x).Store(out.values[2]);
    Lanes::Omega<0>(x).Store(out.values[3]);
    Lanes::Omega<1>(x).Store(out.values[4]);
    Lanes::Omega<2>(x).Store(out.values[5]);
    Lanes::Abs(x).Store(out.values[6]);
}

void ComputeSse2(const float* in, Results& out)
{
    Compute<Lanes::Vec4, 2>(in, out);
}

[[gnu::target("avx")]] void ComputeAvx(const float* in, Results& out)
{
    Compute<Lanes::Vec8, 2>(in, out);
}

[[gnu::target("avx512f")]] void ComputeAvx512One(const float* in, Results& out)
{
    Compute<Lanes::Vec16, 1>(in, out);
}

[[gnu::target("avx512f")]] void ComputeAvx512Two(const float* in, Results& out)
{
    Compute<Lanes::Vec16, 2>(in, out);
}

float ScalarResult(int element, float x)
{
    switch (element) {
    case 0: return Scalar::Saturate<0>(x);
    case 1: return Scalar::Saturate<1>(x);
    case 2: return Scalar::Saturate<2>(x);
    case 3: return Scalar::Omega<0>(x);
    case 4: return Scalar::Omega<1>(x);
    case 5: return Scalar::Omega<2>(x);
    default: return Scalar::Abs(x);
    }
}

// Lane sets: each a full set of 32 inputs.
std::vector<std::vector<float>> LaneSets()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The knees and their neighbours: the saturators' 1.395 and 2.1, the diode's -3.3414595 and 8.
    const float edges[] = {1.395f, 2.1f, -3.3414595f, 8.0f, 1.0f};
    std::vector<std::vector<float>> sets;
    // Every lane inside (small values of both signs, zeros): the skipping path.
    std::vector<float> inside;
    for (int l = 0; l < kMaxLanes; ++l)
        inside.push_back(l == 3 ? -0.0f : (l == 4 ? 0.0f : 0.04f * static_cast<float>(l - 16)));
    sets.push_back(inside);
    // The same with one lane beyond a knee, in each position in turn and each sign.
    for (float beyond : {1.5f, -1.5f, 9.0f, 40.0f, -5.0f, 1e30f, -inf, inf, nan, -nan})
        for (int position : {0, 7, 15, 16, 31}) {
            std::vector<float> set = inside;
            set[position] = beyond;
            sets.push_back(set);
        }
    // Each knee and its two neighbouring floats in every lane, with both signs.
    for (const float edge : edges)
        for (const float sign : {1.0f, -1.0f}) {
            std::vector<float> set;
            for (int l = 0; l < kMaxLanes; ++l) {
                const float e = sign * edge;
                set.push_back(l % 3 == 0 ? e : (l % 3 == 1 ? std::nextafter(e, inf) : std::nextafter(e, -inf)));
            }
            sets.push_back(set);
        }
    // A sweep across every region.
    std::vector<float> sweep;
    for (int l = 0; l < kMaxLanes; ++l)
        sweep.push_back(-12.0f + 0.77f * static_cast<float>(l));
    sets.push_back(sweep);
    return sets;
}

struct Width
{
    const char* name;
    int lanes;
    void (*compute)(const float*, Results&);
    bool available;
};

TEST(FilterLanes, NonlinearElementsMatchTheScalarFormsBitForBit)
{
    const Width widths[] = {
        {"SSE2 x 2", 8, &ComputeSse2, true},
        {"AVX x 2", 16, &ComputeAvx, Kestova::dsp::UseAvx()},
        {"AVX-512 x 1", 16, &ComputeAvx512One, Kestova::dsp::UseAvx512()},
        {"AVX-512 x 2", 32, &ComputeAvx512Two, Kestova::dsp::UseAvx512()},
    };
    const auto sets = LaneSets();
    for (const Width& width : widths) {
        if (!width.available) {
            std::printf("not on this processor: %s not tested\n", width.name);
            continue;
        }
        for (std::size_t s = 0; s < sets.size(); ++s) {
            // Narrower forms see the set in windows of their width.
            for (int first = 0; first + width.lanes <= kMaxLanes; first += width.lanes) {
                Results results{};
                width.compute(sets[s].data() + first, results);
                for (int element = 0; element < 7; ++element)
                    for (int l = 0; l < width.lanes; ++l) {
                        const float x = sets[s][first + l];
                        const float expected = ScalarResult(element, x);
                        const float got = results.values[element][l];
                        const bool same = LaneBits(got) == LaneBits(expected) || (std::isnan(got) && std::isnan(expected));
                        EXPECT_TRUE(same) << width.name << ", set " << s << ", element " << element << ", x = " << x
                                          << ": " << got << " against " << expected;
                    }
            }
        }
    }
}

} // namespace
