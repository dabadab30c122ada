// A curve applied to an owner's [minimum, maximum] range.

#include "basictools/math/mapping/MappedRange.h"
#include "basictools/math/mapping/MappingNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <ostream>
#include <string>

using namespace Kestova::MappingTools;

namespace {

enum class RangeDirection { ToValue, ToNormalized };

// For ToValue the input is a position and the expected number a value of the range; for
// ToNormalized the two swap roles. A tolerance of 0 asks for exact equality, as in the rows that
// clamp.
struct RangeCase
{
    const char* name;
    float minimum;
    float maximum;
    std::int32_t kind;
    float argument1;
    bool reversed;
    RangeDirection direction;
    float input;
    float expected;
    float tolerance;
};

const float kRangeNaN = std::numeric_limits<float>::quiet_NaN();
const float kRangeInf = std::numeric_limits<float>::infinity();

// Minimum may exceed maximum: at 0.25, 100..0 gives 100 + 0.25 * (0 - 100) = 75. With reversed
// set, the position is flipped first, so 0.2 on 0..10 becomes 0.8 and gives 8. Harmonic rows
// return the curve's own value, 4 at the top, and not 20000. NaN ends as position 0 in both
// directions, on a falling range too, and the empty range 5..5 must give 0 where a plain division
// by its width would be 0 / 0.
const RangeCase kRangeCases[] = {
    {"falling 100..0 to value", 100, 0, kMappingLinear, 1, false, RangeDirection::ToValue, 0.25f, 75.0f, 1e-5f},
    {"falling 100..0 from 75", 100, 0, kMappingLinear, 1, false, RangeDirection::ToNormalized, 75.0f, 0.25f, 1e-6f},
    {"falling 100..0 from 150 clamps", 100, 0, kMappingLinear, 1, false, RangeDirection::ToNormalized, 150.0f, 0.0f, 0},
    {"falling 100..0 from -5 clamps", 100, 0, kMappingLinear, 1, false, RangeDirection::ToNormalized, -5.0f, 1.0f, 0},
    {"reversed 0..10 to value", 0, 10, kMappingLinear, 1, true, RangeDirection::ToValue, 0.2f, 8.0f, 1e-5f},
    {"reversed 0..10 from 8", 0, 10, kMappingLinear, 1, true, RangeDirection::ToNormalized, 8.0f, 0.2f, 1e-6f},
    {"negative -12..-2 to value", -12, -2, kMappingLinear, 1, false, RangeDirection::ToValue, 0.5f, -7.0f, 1e-5f},
    {"negative -12..-2 from -4.5", -12, -2, kMappingLinear, 1, false, RangeDirection::ToNormalized, -4.5f, 0.75f, 1e-6f},
    {"exp k4 20..20000 top", 20, 20000, kMappingExponential, 4, false, RangeDirection::ToValue, 1.0f, 20000.0f, 0.05f},
    {"exp k4 20..20000 bottom", 20, 20000, kMappingExponential, 4, false, RangeDirection::ToValue, 0.0f, 20.0f, 1e-4f},
    {"exp k4 20..20000 back", 20, 20000, kMappingExponential, 4, false, RangeDirection::ToNormalized, 20000.0f, 1.0f, 1e-5f},
    {"harmonic ignores range", 20, 20000, kMappingHarmonic, 4, false, RangeDirection::ToValue, 1.0f, 4.0f, 1e-6f},
    {"harmonic ignores range back", 20, 20000, kMappingHarmonic, 4, false, RangeDirection::ToNormalized, 0.25f, 0.0f,
     1e-6f},
    {"position above 1 clamps", 0, 10, kMappingLinear, 1, false, RangeDirection::ToValue, 1.5f, 10.0f, 0},
    {"position NaN is 0", 0, 10, kMappingLinear, 1, false, RangeDirection::ToValue, kRangeNaN, 0.0f, 0},
    {"position +inf is 1", 0, 10, kMappingLinear, 1, false, RangeDirection::ToValue, kRangeInf, 10.0f, 0},
    {"value NaN is 0", 0, 10, kMappingLinear, 1, false, RangeDirection::ToNormalized, kRangeNaN, 0.0f, 0},
    {"value NaN falling is 0", 10, 0, kMappingLinear, 1, false, RangeDirection::ToNormalized, kRangeNaN, 0.0f, 0},
    {"empty range gives 0", 5, 5, kMappingLinear, 1, false, RangeDirection::ToNormalized, 5.0f, 0.0f, 0},
    {"harmonic value NaN", 0, 1, kMappingHarmonic, 4, false, RangeDirection::ToNormalized, kRangeNaN, 0.0f, 0},
    {"harmonic value +inf", 0, 1, kMappingHarmonic, 4, false, RangeDirection::ToNormalized, kRangeInf, 1.0f, 0},
    {"semitone value below 0", 0, 1, kMappingSemiToneToFreq, 440, false, RangeDirection::ToNormalized, -5.0f, 0.0f, 0},
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RangeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class MappedRangeCases : public ::testing::TestWithParam<RangeCase>
{
};

} // namespace

TEST_P(MappedRangeCases, Converts)
{
    const RangeCase& c = GetParam();
    MappedRange range;
    range.minimum = c.minimum;
    range.maximum = c.maximum;
    // Argument 2 keeps its default of 0.5. The curve is shared through the kind cache, so the test
    // must not delete it.
    range.mapping = GetPotardMapping(c.kind, c.argument1);
    range.reversed = c.reversed;
    const float measured =
        c.direction == RangeDirection::ToValue ? range.NormalizedToValue(c.input) : range.ValueToNormalized(c.input);
    EXPECT_NEAR(measured, c.expected, c.tolerance) << c.name << ": input " << c.input << " gives " << measured;
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// Each other character becomes one underscore, so "falling 100..0 to value" turns into
// falling_100__0_to_value. Two row names that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Table, MappedRangeCases, ::testing::ValuesIn(kRangeCases), [](const auto& info) {
    std::string name;
    // The cast to unsigned char matters because std::isalnum is undefined for negative values
    // other than EOF.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(MappedRange, DefaultIsZeroToOneLinearNotReversed)
{
    const MappedRange range;
    EXPECT_EQ(range.minimum, 0.0f);
    EXPECT_EQ(range.maximum, 1.0f);
    // Pointer equality: the default mapping is the cached linear curve itself, not a private copy.
    EXPECT_EQ(range.mapping, GetPotardMapping(kMappingLinear, 1.0f));
    EXPECT_FALSE(range.reversed);
    EXPECT_EQ(range.NormalizedToValue(0.3f), 0.3f);
}

TEST(MappedRange, TableValueAboveEveryEntryGivesOne)
{
    MappedRange range;
    // Table names are shared by the whole process and a second registration of one throws, so this
    // name must stay unique among the tests. The three values sit at positions 0, 0.5 and 1, which
    // puts 0.25 halfway between 10 and 20.
    range.mapping = RegisterTablePotardMapping("range test table", {10.0f, 20.0f, 40.0f});
    EXPECT_EQ(range.ValueToNormalized(50.0f), 1.0f);
    // Values outside the table clamp to its ends: 5 lies below the first entry, 50 above the last.
    EXPECT_EQ(range.ValueToNormalized(5.0f), 0.0f);
    EXPECT_NEAR(range.NormalizedToValue(0.25f), 15.0f, 1e-5f) << "absolute: the range's 0..1 is ignored";
}
