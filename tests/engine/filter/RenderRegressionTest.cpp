// Renders of the filter module in a table of set-ups compared sample for sample with renders
// recorded from the first, straightforward implementation. Speed work on the filter must leave
// its output bit for bit unchanged.
//
// To record the file anew (only after a deliberate change of sound):
//   ZEPH_RECORD_FILTER_RENDERS=1 test_engine_filter --gtest_filter='FilterRenders.*'
#include "FilterRenders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ZephTest;

std::string ReferencePath()
{
    const char* root = std::getenv("ZEPH_TEST_DATA");
    return std::string(root != nullptr ? root : "tests/data") + "/filter/reference-renders.bin";
}

TEST(FilterRenders, MatchTheRecordedRendersBitForBit)
{
    const auto& cases = RenderCases();
    std::vector<std::vector<float>> renders;
    for (const RenderCase& c : cases)
        renders.push_back(RenderLane(c).RenderAlone());

    if (std::getenv("ZEPH_RECORD_FILTER_RENDERS") != nullptr) {
        std::ofstream file(ReferencePath(), std::ios::binary | std::ios::trunc);
        for (const auto& render : renders)
            file.write(reinterpret_cast<const char*>(render.data()), static_cast<std::streamsize>(render.size() * sizeof(float)));
        ASSERT_TRUE(file.good()) << ReferencePath();
        GTEST_SKIP() << "recorded " << ReferencePath();
    }

    std::ifstream file(ReferencePath(), std::ios::binary);
    ASSERT_TRUE(file.good()) << "missing " << ReferencePath();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<float> recorded(renders[i].size());
        file.read(reinterpret_cast<char*>(recorded.data()), static_cast<std::streamsize>(recorded.size() * sizeof(float)));
        ASSERT_TRUE(file.good()) << "the file ends before case " << cases[i].name;
        const Difference d = Compare(renders[i], recorded);
        EXPECT_EQ(d.count, 0u) << cases[i].name << ": first at frame " << d.first << ", largest difference "
                               << d.largest;
    }
    float extra;
    EXPECT_FALSE(file.read(reinterpret_cast<char*>(&extra), sizeof(extra))) << "the file holds more than the cases";
}

// The recorded set-ups carry sound and stay finite, so matching them proves something.
TEST(FilterRenders, CasesProduceSound)
{
    for (const RenderCase& c : RenderCases()) {
        const auto render = RenderLane(c).RenderAlone();
        double energy = 0.0;
        bool finite = true;
        for (std::size_t n = render.size() / 2; n < render.size(); ++n) {
            energy += static_cast<double>(render[n]) * render[n];
            finite = finite && std::isfinite(render[n]);
        }
        const double rms = std::sqrt(energy / static_cast<double>(render.size() / 2));
        EXPECT_GT(rms, 0.01) << c.name;
        EXPECT_TRUE(finite) << c.name;
    }
}

} // namespace
