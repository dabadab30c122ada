/*
 * Checks how a parameter converts between its normalized 0..1 value and its plain value in real
 * units, for plain, discrete and curved kinds. Setting a range or curve fixes the bounds and
 * restarts the value; ToPlain and ToNormalized then convert without going through the stored
 * value. The stored pair is tied together by mSyncState, which names the newer side, and the
 * getters convert only when the side they are asked for is stale. Several tests write these fields
 * directly to set up one state at a time.
 */
#include "engine/framework/ModuleParameter.h"

#include "basictools/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Kestova::dsp::ModuleParameter;

constexpr float kParameterInf = std::numeric_limits<float>::infinity();

TEST(ModuleParameter, DefaultIsPlainZeroToOneOnTheLinearCurve)
{
    ModuleParameter parameter;
    EXPECT_EQ(parameter.mMappingKind, ModuleParameter::kKindPlain);
    // Compared with a fresh lookup of the same three arguments, so equal arguments have to yield
    // equal mappings.
    EXPECT_EQ(parameter.mMapping, Kestova::MappingTools::GetPotardMapping(1, 1.0f, 0.5f));
    EXPECT_EQ(parameter.mRangeMin, 0.0f);
    EXPECT_EQ(parameter.mRangeMax, 1.0f);
    EXPECT_EQ(parameter.mValueCount, 2.0f);
    EXPECT_EQ(parameter.mStep, 1.0f);
    EXPECT_EQ(parameter.mSyncState, ModuleParameter::kInSync);
    EXPECT_TRUE(parameter.mName.empty());
}

TEST(ModuleParameter, DiscreteRangeGivesEachValueAnEqualSlice)
{
    struct Case
    {
        const char* name;
        std::uint32_t count;
        float start;
        float step;
        float normalized;
        float plain;
    };
    // The slot is the whole part of normalized * count, held to 0..count - 1, and the plain value
    // is start + slot * step. For 3 values from 1 by 0.5, 0.7 * 3 = 2.1 picks slot 2, so 1 + 2 *
    // 0.5 = 2. An input of 1.0 would pick slot 5 of 5 without the limit.
    const Case cases[] = {
        {"5 from 0 by 1, 0.1", 5, 0.0f, 1.0f, 0.1f, 0.0f},
        {"5 from 0 by 1, 0.5", 5, 0.0f, 1.0f, 0.5f, 2.0f},
        {"5 from 0 by 1, 0.99", 5, 0.0f, 1.0f, 0.99f, 4.0f},
        {"5 from 0 by 1, 1.0 is the far end, not 5", 5, 0.0f, 1.0f, 1.0f, 4.0f},
        {"5 from 0 by 1, 0.0", 5, 0.0f, 1.0f, 0.0f, 0.0f},
        {"4 from 3 by -1, 0", 4, 3.0f, -1.0f, 0.0f, 3.0f},
        {"4 from 3 by -1, 0.3", 4, 3.0f, -1.0f, 0.3f, 2.0f},
        {"4 from 3 by -1, 1", 4, 3.0f, -1.0f, 1.0f, 0.0f},
        {"3 from 1 by 0.5, 0.7", 3, 1.0f, 0.5f, 0.7f, 2.0f},
        {"NaN is slot 0", 5, 0.0f, 1.0f, std::nanf(""), 0.0f},
        {"+inf is the far end", 5, 0.0f, 1.0f, kParameterInf, 4.0f},
        {"-inf is slot 0", 5, 0.0f, 1.0f, -kParameterInf, 0.0f},
        {"above 1 is the far end", 5, 0.0f, 1.0f, 7.0f, 4.0f},
        {"below 0 is slot 0", 4, 3.0f, -1.0f, -2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        ModuleParameter parameter;
        parameter.SetDiscreteRange(c.count, c.start, c.step);
        EXPECT_EQ(parameter.ToPlain(c.normalized), c.plain) << c.name;
    }
}

TEST(ModuleParameter, DiscreteRangeSetsBoundsAndStartsAtTheLowerBound)
{
    struct Case
    {
        const char* name;
        std::uint32_t count;
        float start;
        float step;
        float lower;
        float upper;
    };
    // The bounds are sorted whatever the direction of the step: 4 values from 3 by -1 end at 3 + 3
    // * -1 = 0, so the lower bound is 0 and the upper one is 3.
    const Case cases[] = {
        {"rising 0..4", 5, 0.0f, 1.0f, 0.0f, 4.0f},
        {"falling from 3", 4, 3.0f, -1.0f, 0.0f, 3.0f},
        {"zero step", 3, 2.0f, 0.0f, 2.0f, 2.0f},
    };
    for (const Case& c : cases) {
        ModuleParameter parameter;
        parameter.mNormalized = 0.6f;
        // A new parameter is already in sync, so without this stale state the check for kInSync
        // below would pass even if SetDiscreteRange left the state alone.
        parameter.mSyncState = ModuleParameter::kPlainNewer;
        parameter.SetDiscreteRange(c.count, c.start, c.step);
        EXPECT_EQ(parameter.mMappingKind, ModuleParameter::kKindDiscrete) << c.name;
        EXPECT_EQ(parameter.mLowerBound, c.lower) << c.name;
        EXPECT_EQ(parameter.mUpperBound, c.upper) << c.name;
        EXPECT_EQ(parameter.mPlain, c.lower) << c.name;
        EXPECT_EQ(parameter.mNormalized, 0.0f) << c.name;
        EXPECT_EQ(parameter.mSyncState, ModuleParameter::kInSync) << c.name;
    }
}

TEST(ModuleParameter, CurvesConvertBothWaysOverTheirRange)
{
    struct Case
    {
        const char* name;
        std::int32_t kind;
        float min;
        float max;
        float argument;
        float normalized;
        float plain;
    };
    // The falling line gives 100 + 0.25 * (0 - 100) = 75, and the polynomial gives 8 * 0.5^2 = 2.
    // The harmonic row yields 0.25 although its range is 100..200, because that curve does not
    // scale its result to the range.
    const Case cases[] = {
        {"linear 0..10 at 0.25", 1, 0.0f, 10.0f, 1.0f, 0.25f, 2.5f},
        {"linear falling 100..0 at 0.25", 1, 100.0f, 0.0f, 1.0f, 0.25f, 75.0f},
        {"exponential 20..20000 at 0", 4, 20.0f, 20000.0f, 4.5f, 0.0f, 20.0f},
        {"exponential 20..20000 at 1", 4, 20.0f, 20000.0f, 4.5f, 1.0f, 20000.0f},
        {"polynomial p=2 0..8 at 0.5", 2, 0.0f, 8.0f, 2.0f, 0.5f, 2.0f},
        {"harmonic h=4 is absolute", 12, 100.0f, 200.0f, 4.0f, 0.0f, 0.25f},
    };
    for (const Case& c : cases) {
        ModuleParameter parameter;
        parameter.Init("P", c.kind, c.min, c.max, c.argument);
        // The tolerance grows with the expected value, about 0.2 at 20000, and the added 1e-6
        // keeps it above zero when the expected value is 0.
        EXPECT_NEAR(parameter.ToPlain(c.normalized), c.plain, std::fabs(c.plain) * 1e-5f + 1e-6f) << c.name;
        EXPECT_NEAR(parameter.ToNormalized(c.plain), c.normalized, 1e-5f) << c.name;
    }
}

TEST(ModuleParameter, InitSetsKindRangeAndValue)
{
    ModuleParameter parameter;
    // Set beforehand to show that Init clears an inversion left from earlier use.
    parameter.mInverted = true;
    parameter.Init("Cutoff", 4, 20.0f, 20000.0f, 4.5f);
    EXPECT_EQ(parameter.mName, "Cutoff");
    EXPECT_EQ(parameter.mMappingKind, 4);
    EXPECT_EQ(parameter.mMapping, Kestova::MappingTools::GetPotardMapping(4, 4.5f, 0.5f));
    EXPECT_EQ(parameter.mLowerBound, 20.0f);
    EXPECT_EQ(parameter.mUpperBound, 20000.0f);
    EXPECT_EQ(parameter.mRangeMin, 20.0f);
    EXPECT_EQ(parameter.mRangeMax, 20000.0f);
    EXPECT_EQ(parameter.mPlain, 20.0f);
    EXPECT_FALSE(parameter.mInverted);

    // A second Init on the same object must replace what the first one set. Kind 0 keeps the
    // requested 2 as its lower bound, yet its mapping range becomes 0..1.
    parameter.Init("Level", 0, 2.0f, 5.0f, 1.0f);
    EXPECT_EQ(parameter.mRangeMin, 0.0f) << "kind 0 maps over 0..1";
    EXPECT_EQ(parameter.mRangeMax, 1.0f);
    EXPECT_EQ(parameter.mLowerBound, 2.0f);
}

TEST(ModuleParameter, InvertedCurveRunsTheOtherWay)
{
    ModuleParameter parameter;
    // Inversion flips the normalized side: 0.2 acts as 1 - 0.2 = 0.8, which is 8 on 0..10, and 8
    // converts back to 0.2.
    parameter.SetMapping(1, 0.0f, 10.0f, 1.0f, 0.5f, true);
    EXPECT_FLOAT_EQ(parameter.ToPlain(0.2f), 8.0f);
    EXPECT_FLOAT_EQ(parameter.ToNormalized(8.0f), 0.2f);
}

TEST(ModuleParameter, ConversionsClampWhatTheyAreGiven)
{
    struct Case
    {
        const char* name;
        float value;
        float normalized; // ToNormalized(value) on linear 20..200
        float plain; // ToPlain(value) on linear 20..200
    };
    // Each value goes through both conversions, once as a plain input and once as a normalized
    // one. So 1000 ends at 1 and at 200, and -5 at 0 and at 20. NaN has no nearest end and is
    // taken as the low one.
    const Case cases[] = {
        {"above the range", 1000.0f, 1.0f, 200.0f},
        {"below the range", -5.0f, 0.0f, 20.0f},
        {"NaN", std::nanf(""), 0.0f, 20.0f},
        {"+inf", kParameterInf, 1.0f, 200.0f},
        {"-inf", -kParameterInf, 0.0f, 20.0f},
    };
    for (const Case& c : cases) {
        ModuleParameter parameter;
        parameter.Init("P", 1, 20.0f, 200.0f, 1.0f);
        EXPECT_EQ(parameter.ToNormalized(c.value), c.normalized) << c.name;
        EXPECT_EQ(parameter.ToPlain(c.value), c.plain) << c.name;
    }
    ModuleParameter empty;
    // With equal ends, a linear conversion would divide 5 - 5 by 5 - 5 and give NaN; the expected
    // answer is 0.
    empty.Init("P", 1, 5.0f, 5.0f, 1.0f);
    EXPECT_EQ(empty.ToNormalized(5.0f), 0.0f) << "empty range";
}

TEST(ModuleParameter, BlockConversionMatchesScalarConversion)
{
    struct Case
    {
        const char* name;
        std::int32_t kind; // 17: discrete 5 from 0 by 1
        float min;
        float max;
        float argument;
        bool inverted;
    };
    const Case cases[] = {
        {"plain", 0, 0.0f, 1.0f, 1.0f, false},
        {"discrete", 17, 0.0f, 0.0f, 0.0f, false},
        {"linear 0..10", 1, 0.0f, 10.0f, 1.0f, false},
        {"exponential inverted", 4, 20.0f, 20000.0f, 4.5f, true},
        {"harmonic absolute", 12, 0.0f, 1.0f, 8.0f, false},
        {"envelope time", 9, 0.0f, 10.0f, 1.0f, false},
    };
    // Eight values make two groups of four floats, each group filling 16 bytes, which is the
    // alignment given to both buffers.
    alignas(16) const float in[8] = {0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f};
    for (const Case& c : cases) {
        ModuleParameter parameter;
        // The discrete kind has to be set through SetDiscreteRange, since SetMapping throws for
        // kind 17. The zeros in its row are therefore unused.
        if (c.kind == ModuleParameter::kKindDiscrete)
            parameter.SetDiscreteRange(5, 0.0f, 1.0f);
        else
            parameter.SetMapping(c.kind, c.min, c.max, c.argument, 0.5f, c.inverted);

        alignas(16) float out[8];
        // The marker lies outside the ranges in the table, so an output that still holds it was
        // not written.
        for (float& value : out)
            value = -123.0f;
        parameter.ToPlainBlock(out, in, 6); // a remainder of 2 is not converted
        for (int i = 0; i < 4; ++i) {
            const float expected = parameter.ToPlain(in[i]);
            // Compared with a tolerance because the block conversion may round differently from
            // the scalar one.
            EXPECT_NEAR(out[i], expected, std::fabs(expected) * 1e-5f + 1e-6f) << c.name << " value " << i;
        }
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(out[i], -123.0f) << c.name << " value " << i << " should be untouched";
    }
}

TEST(ModuleParameter, LazySyncConvertsOnlyTheStaleSide)
{
    ModuleParameter parameter;
    parameter.Init("P", 1, 0.0f, 10.0f, 1.0f);

    // Writing the value and the state by hand stands for a write to the normalized side that has
    // not been converted yet.
    parameter.mNormalized = 0.5f;
    parameter.mSyncState = ModuleParameter::kNormalizedNewer;
    EXPECT_EQ(parameter.mPlain, 0.0f) << "not converted before it is read";
    EXPECT_FLOAT_EQ(parameter.GetPlain(), 5.0f);
    EXPECT_EQ(parameter.mSyncState, ModuleParameter::kInSync);

    parameter.mPlain = 2.0f;
    parameter.mSyncState = ModuleParameter::kPlainNewer;
    EXPECT_EQ(parameter.GetPlain(), 2.0f) << "a newer plain value is used as it is";
    // Reading the side that is already newer converts nothing, so the old 0.5 remains. Only
    // GetNormalized brings it up to date, as 2 / 10 = 0.2, and marks the pair in sync.
    EXPECT_EQ(parameter.mNormalized, 0.5f);
    EXPECT_FLOAT_EQ(parameter.GetNormalized(), 0.2f);
    EXPECT_EQ(parameter.mSyncState, ModuleParameter::kInSync);
}

TEST(ModuleParameter, NormalizedFromAPlainValueStaysInZeroToOne)
{
    struct Case
    {
        const char* name;
        bool discrete;
        float plain;
        float normalized;
    };
    // For a discrete range the result is the slot divided by count - 1, so 3 of 0..4 gives 3 / 4 =
    // 0.75. Plain values beyond the range are held at 0 or 1, also for the plain kind, which
    // otherwise passes them through.
    const Case cases[] = {
        {"discrete 3 of 0..4", true, 3.0f, 0.75f},
        {"discrete beyond the top", true, 9.0f, 1.0f},
        {"plain kind beyond 1", false, 2.0f, 1.0f},
        {"plain kind below 0", false, -1.0f, 0.0f},
        {"plain kind 0.3", false, 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        ModuleParameter parameter;
        if (c.discrete)
            parameter.SetDiscreteRange(5, 0.0f, 1.0f);
        parameter.mPlain = c.plain;
        parameter.mSyncState = ModuleParameter::kPlainNewer;
        EXPECT_EQ(parameter.GetNormalized(), c.normalized) << c.name;
    }
    ModuleParameter falling;
    falling.SetDiscreteRange(4, 3.0f, -1.0f);
    falling.mPlain = 2.0f;
    falling.mSyncState = ModuleParameter::kPlainNewer;
    // On the falling range 3, 2, 1, 0 the value 2 is slot 1 of 0..3, hence 1 / 3. Converting back,
    // 1 / 3 * 4 = 1.33 picks slot 1 again, so the round trip returns 2.
    EXPECT_FLOAT_EQ(falling.GetNormalized(), 1.0f / 3.0f);
    EXPECT_EQ(falling.ToPlain(falling.GetNormalized()), 2.0f) << "round trip";
}

TEST(ModuleParameter, UnknownKindThrowsAndChangesNothing)
{
    ModuleParameter parameter;
    parameter.Init("Keep", 4, 20.0f, 20000.0f, 4.5f);
    try {
        // Kind 17 marks a discrete parameter but names no curve, so SetMapping rejects it like an
        // unknown number.
        parameter.SetMapping(17, 0.0f, 1.0f, 1.0f, 0.5f, false);
        FAIL() << "no exception";
    } catch (const Kestova::CException& e) {
        // A match of rfind at position 0 means the message starts with this text; whatever follows
        // it is free to vary.
        EXPECT_EQ(std::string(e.what()).rfind("Potard Mapping not found.", 0), 0u) << e.what();
    }
    EXPECT_EQ(parameter.mMappingKind, 4);
    EXPECT_EQ(parameter.mUpperBound, 20000.0f);
    EXPECT_THROW(parameter.Init("Bad", -1, 0.0f, 1.0f, 1.0f), Kestova::CException);
    // Init must not store the new name before the mapping has been accepted, or a failed call
    // would leave the parameter half changed.
    EXPECT_EQ(parameter.mName, "Keep");
}

} // namespace
