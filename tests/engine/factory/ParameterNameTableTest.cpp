// The shared name table: every name comes back exactly as it was appended, empty ones and long
// ones included, and an index past the end reads as no name.
#include "engine/factory/ParameterNameTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using Kestova::Processor::ParameterNameTable;

TEST(ParameterNameTable, AnswersEachNameAsAppendedAndNothingPastTheEnd)
{
    const std::string longName(300, 'x'); // longer than the host's record holds: kept whole here
    const std::array<std::string, 5> names = {"Osc_Level", "", "A", longName, "Filter_Cutoff"};
    const ParameterNameTable table(static_cast<std::uint32_t>(names.size()),
                                   [&](std::uint32_t index, std::string& text) { text += names[index]; });
    ASSERT_EQ(table.Count(), names.size());
    for (std::uint32_t index = 0; index < names.size(); ++index)
        EXPECT_EQ(table.Name(index), names[index]) << "index " << index;
    EXPECT_TRUE(table.Name(static_cast<std::uint32_t>(names.size())).empty());
    EXPECT_TRUE(table.Name(0xFFFFFFFFu).empty());

    const ParameterNameTable none(0, [](std::uint32_t, std::string&) {});
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_TRUE(none.Name(0).empty());
}

} // namespace
