// Renders of the filter module in a table of set-ups compared sample for sample with renders
// recorded from the first, straightforward implementation. Speed work on the filter must leave
// its output bit for bit unchanged.
//
// To record the file anew (only after a deliberate change of sound):
//   ZEPH_RECORD_FILTER_RENDERS=1 test_engine_filter --gtest_filter='FilterRenders.*'
#include "FilterRenders.h"
#include "engine/support/RecordedRenders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ZephTest;


TEST(FilterRenders, MatchTheRecordedRendersBitForBit)
{
    const auto& cases = RenderCases();
    std::vector<std::vector<float>> renders;
    std::vector<std::string> names;
    for (const RenderCase& c : cases) {
        renders.push_back(RenderLane(c).RenderAlone());
        names.emplace_back(c.name);
    }

    const std::string path = TestDataPath("filter/reference-renders.bin");
    const Recording recording = LoadOrRecord(path, "ZEPH_RECORD_FILTER_RENDERS", renders, names);
    if (recording.recorded)
        GTEST_SKIP() << "recorded " << path;
    ASSERT_TRUE(recording.error.empty()) << recording.error;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RenderDifference d = CompareBits(renders[i], recording.renders[i]);
        EXPECT_EQ(d.count, 0u) << cases[i].name << ": first at frame " << d.first << ", largest difference "
                               << d.largest;
    }
    EXPECT_FALSE(recording.trailingData) << "the file holds more than the cases";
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
