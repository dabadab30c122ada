#include "basictools/strings/MappingEntryMatch.h"

#include <gtest/gtest.h>

using namespace Kestova;

TEST(MatchesMappingEntry, Table)
{
    constexpr std::int32_t current = 4;
    struct Case
    {
        const char* name;
        MappingEntryKey entry;
        const char* parameter;
        std::int32_t slot;
        bool expected;
    };
    const Case cases[] = {
        {"family start", {"Cutoff1", 3, -1}, "Cutoff1", current, true},
        {"family middle", {"Cutoff1", 3, -1}, "Cutoff2", current, true},
        {"leading zero in number", {"Cutoff1", 3, -1}, "Cutoff03", current, true},
        {"family end", {"Cutoff1", 3, -1}, "Cutoff3", current, true},
        {"below start", {"Cutoff1", 3, -1}, "Cutoff0", current, false},
        {"past end", {"Cutoff1", 3, -1}, "Cutoff4", current, false},
        {"other prefix", {"Cutoff1", 3, -1}, "Reso2", current, false},
        {"count 1 exact", {"Cutoff1", 1, -1}, "Cutoff1", current, true},
        {"count 1 no family", {"Cutoff1", 1, -1}, "Cutoff2", current, false},
        {"other slot", {"Cutoff1", 3, 1}, "Cutoff1", 2, false},
        {"explicit slot", {"Cutoff1", 3, 2}, "Cutoff2", 2, true},
        {"current slot differs", {"Cutoff1", 3, -1}, "Cutoff1", current + 1, false},
        {"no digits is number 0", {"Level", 2, -1}, "Level", current, true},
        {"Level0", {"Level", 2, -1}, "Level0", current, true},
        {"Level1", {"Level", 2, -1}, "Level1", current, true},
        {"Level2", {"Level", 2, -1}, "Level2", current, false},
        {"prefix ends at last non-digit", {"A1B2", 2, -1}, "A1B3", current, true},
        {"different inner digits", {"A1B2", 2, -1}, "A2B2", current, false},
        {"huge number saturates, no overflow", {"X1", 5, -1}, "X99999999999999999999", current, false},
        {"empty names", {"", 2, -1}, "", current, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMappingEntry(c.entry, c.parameter, c.slot, current), c.expected)
            << c.name << ": entry " << c.entry.name << " x" << c.entry.count << " parameter " << c.parameter;
}
