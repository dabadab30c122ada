/*
 * Checks what a VST3 host gets from a VstParam: its info record, the text of a value, the value of
 * a text, and the value kept after writes from different origins. The helpers at the top build a
 * continuous or a discrete parameter and carry text between UTF-8 and the UTF-16 buffers the
 * conversions use, so the tests can compare plain strings. Most tests are tables of cases run
 * against a newly made parameter. The last two cover reads on one thread during writes on another,
 * and parameters placed in the memory block of an arena scope, where the order of scopes, creation
 * and release decides the outcome.
 */
#include "wrapperlib/src/Params/VstParam.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "basictools/strings/StringUtils.h"
#include "platform/Utf16.h"
#include "support/LogCapture.h"
#include "tests/basictools/strings/ScopedCommaLocale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Kestova;
using namespace Kestova::WrapperLib;

namespace {

// Sets just the two ends and leaves the other fields at their defaults. The tests count on that
// being a straight line: with 20..20020, the plain value 10020 sits at 0.5.
MappingTools::MappedRange Linear(float minimum, float maximum)
{
    MappingTools::MappedRange range;
    range.minimum = minimum;
    range.maximum = maximum;
    return range;
}

// FObject-derived: released, never deleted.
struct ParamDeleter
{
    // An FObject starts with one reference, held here by the unique_ptr, so a single release
    // balances the construction.
    void operator()(VstParam* param) const { param->release(); }
};
using ParamPtr = std::unique_ptr<VstParam, ParamDeleter>;

// The empty item list is what makes the parameter continuous. With the default range 0..1, plain
// and normalized values are the same number.
ParamPtr MakeContinuous(const std::string& title = "Cutoff", const std::string& unit = "Hz",
                        MappingTools::MappedRange range = Linear(0.0f, 1.0f), float defaultValue = 0.5f)
{
    return ParamPtr(new VstParam(7, 0, title, unit, defaultValue, 1, {}, 3, range));
}

// The items define the steps: n items give a step count of n - 1, and plain values are item
// positions counted from 0.
ParamPtr MakeDiscrete(std::vector<std::string> items)
{
    return ParamPtr(new VstParam(9, 1, "Wave", "", 0.0f, 1, std::move(items), 0, MappingTools::MappedRange()));
}

// The array parameter is really a pointer, so its length is not known here. The limit of 128 keeps
// the loop inside the buffer even if no terminating zero was written.
std::string Utf8Text(const Steinberg::Vst::String128 text)
{
    std::u16string units;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        units.push_back(static_cast<char16_t>(text[i]));
    return Platform::FromUtf16(units);
}

std::string Shown(const VstParam& param, double normalized)
{
    // Left uninitialised on purpose of the check: the text compared later, with its terminating
    // zero, has to come from toString.
    Steinberg::Vst::String128 text;
    param.toString(normalized, text);
    return Utf8Text(text);
}

std::u16string Host(const std::string& text)
{
    return Platform::ToUtf16(text);
}

bool Parse(const VstParam& param, const std::string& text, double& normalized)
{
    // A named local, because fromString receives a bare pointer into it and the units must live
    // until the call returns.
    const std::u16string units = Host(text);
    return param.fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(units.c_str()), normalized);
}

} // namespace

TEST(VstParam, TitlesAndUnitsTheHostSees)
{
    struct Case
    {
        const char* name;
        std::string title, unit;
        std::string shownTitle, shownUnit;
    };
    // A unit starting with "s-ms" or "ms-s" is shown to the host only up to its dash, while
    // GetUnit still returns the whole text. "s-m" lacks the full prefix and passes unchanged.
    const Case cases[] = {
        {"plain", "Cutoff", "Hz", "Cutoff", "Hz"},
        {"seconds or milliseconds", "Attack", "s-ms", "Attack", "s"},
        {"milliseconds or seconds", "Decay", "ms-s", "Decay", "ms"},
        {"longer text starting s-ms", "Time", "s-ms-extra", "Time", "s"},
        {"s-m is not the shorthand", "Time", "s-m", "Time", "s-m"},
        {"utf-8 title", "Fréquence", "Hz", "Fréquence", "Hz"},
    };
    for (const Case& c : cases) {
        const ParamPtr param = MakeContinuous(c.title, c.unit);
        EXPECT_EQ(Utf8Text(param->getInfo().title), c.shownTitle) << c.name;
        EXPECT_EQ(Utf8Text(param->getInfo().shortTitle), c.shownTitle) << c.name;
        EXPECT_EQ(Utf8Text(param->getInfo().units), c.shownUnit) << c.name;
        EXPECT_EQ(param->GetUnit(), c.unit) << c.name << ": the full unit text stays";
    }

    const ParamPtr renamed = MakeContinuous();
    // An empty name is replaced by a placeholder in the parameter's own name and in both host
    // titles, so the three stay in step.
    renamed->SetName("");
    EXPECT_EQ(renamed->GetName(), "Undefined");
    EXPECT_EQ(Utf8Text(renamed->getInfo().title), "Undefined");
    EXPECT_EQ(Utf8Text(renamed->getInfo().shortTitle), "Undefined");
}

// String128 has room for 128 UTF-16 units and one is the terminating zero, which leaves 127 for
// text.
TEST(VstParam, LongTitlesAreCutTo127UnitsWithoutSplittingACharacter)
{
    const ParamPtr ascii = MakeContinuous(std::string(200, 'a'));
    EXPECT_EQ(Utf8Text(ascii->getInfo().title), std::string(127, 'a'));

    // 126 letters and a character outside the BMP (two UTF-16 units) do not fit: the pair goes.
    const ParamPtr astral = MakeContinuous(std::string(126, 'b') + "\xF0\x9F\x8E\xB9");
    EXPECT_EQ(Utf8Text(astral->getInfo().title), std::string(126, 'b'));

    // Past the 127th unit nothing counts: a non-ASCII tail is cut like any other, one just inside
    // is converted.
    const ParamPtr tail = MakeContinuous(std::string(127, 'c') + "\xC3\xA9zz");
    EXPECT_EQ(Utf8Text(tail->getInfo().title), std::string(127, 'c'));
    // The limit counts UTF-16 units, not UTF-8 bytes: 126 letters plus one accented letter are 128
    // bytes but 127 units, so everything fits.
    const ParamPtr inside = MakeContinuous(std::string(126, 'd') + "\xC3\xA9zz");
    EXPECT_EQ(Utf8Text(inside->getInfo().title), std::string(126, 'd') + "\xC3\xA9");
}

TEST(VstParam, RecordAndStartingValue)
{
    // Each number differs from the others so that a swapped argument shows: id 11, flags 0x8000,
    // unit id 5. Four items give three steps, and the default 1.5 lies outside the range to
    // exercise the clamp.
    const ParamPtr param(new VstParam(11, 1, "Mode", "", 1.5f, 0x8000, {"A", "B", "C", "D"}, 5, {}));
    const Steinberg::Vst::ParameterInfo& info = param->getInfo();
    EXPECT_EQ(info.id, 11u);
    EXPECT_EQ(info.stepCount, 3);
    EXPECT_EQ(info.flags, 0x8000);
    EXPECT_EQ(info.unitId, 5);
    EXPECT_EQ(param->getPrecision(), 4);
    EXPECT_EQ(param->getNormalized(), 1.0) << "the default is clamped into 0..1";
    EXPECT_EQ(param->GetValue().GetFloat(), 1.0f);

    // One item gives 0 steps, the same count as a continuous parameter, so the step count alone
    // does not tell the two kinds apart.
    EXPECT_EQ(MakeDiscrete({"Only"})->getInfo().stepCount, 0);
    EXPECT_EQ(MakeContinuous()->getInfo().stepCount, 0);
}

TEST(VstParam, ContinuousValuesPrintWithDecimalsByMagnitude)
{
    struct Case
    {
        float plain;
        const char* shown;
    };
    // Magnitudes from 100 print no decimals, from 10 one, from 1 two, and below that three; the
    // sign plays no part. The choice is made before rounding: 99.99 is below 100, gets one decimal
    // and so prints as "100.0".
    const Case cases[] = {
        {1234.4f, "1234"}, {100.0f, "100"}, {99.99f, "100.0"}, {12.34f, "12.3"}, {10.0f, "10.0"},
        {2.5f, "2.50"},    {1.0f, "1.00"},  {0.5f, "0.500"},   {-0.25f, "-0.250"}, {-12.5f, "-12.5"},
        {-1500.0f, "-1500"}, {0.0f, "0.000"},
    };
    // A range whose middle is exactly the plain value: 0.5 shows it.
    for (const Case& c : cases) {
        // For example 12.5 gives 0..25 and -12.5 gives -25..0. Zero needs a case of its own, since
        // doubling it would leave a range of no width.
        const MappingTools::MappedRange range =
            c.plain > 0 ? Linear(0.0f, 2 * c.plain) : c.plain < 0 ? Linear(2 * c.plain, 0.0f) : Linear(-1.0f, 1.0f);
        const ParamPtr param = MakeContinuous("Value", "", range);
        // Stops here if the mapping misses the value, as the text check would then be about
        // another number. Exact comparison works because doubling and halving these floats loses
        // nothing.
        ASSERT_EQ(param->toPlain(0.5), c.plain);
        EXPECT_EQ(Shown(*param, 0.5), c.shown) << c.plain;
    }
    MakeContinuous()->toString(0.5, nullptr); // no buffer: nothing happens
}

TEST(VstParam, DiscreteConversions)
{
    const ParamPtr param = MakeDiscrete({"Sine", "Triangle", "Saw", "Square"});
    struct ToPlain
    {
        double normalized;
        double plain;
    };
    // With n items the position is the whole part of normalized * n, held within 0..n - 1. For
    // four items 0.99 gives 3.96, so 3; 0.2499 gives 0.9996, so 0; 1.0 gives 4, which is held at
    // 3. NaN lands on 0.
    for (const ToPlain& c : std::vector<ToPlain>{{1.0, 3}, {0.99, 3}, {0.5, 2}, {0.0, 0}, {0.2499, 0}, {0.25, 1},
                                                  {1.5, 3}, {-0.5, 0}, {std::nan(""), 0}}) {
        EXPECT_EQ(param->toPlain(c.normalized), c.plain) << c.normalized;
    }
    // The way back divides by the step count, not the item count: 2 / 3 = 0.6667. That still
    // returns to the same item, as 0.6667 * 4 = 2.67 truncates to 2.
    EXPECT_NEAR(param->toNormalized(2), 0.6667, 1e-4);
    EXPECT_EQ(param->toNormalized(3.9), 1.0) << "plain values are truncated";
    // A single item has 0 steps, so dividing by the step count would be 0 / 0; the expected answer
    // is a plain 0.
    EXPECT_EQ(MakeDiscrete({"Only"})->toNormalized(0), 0.0);
    EXPECT_EQ(MakeDiscrete({})->toPlain(0.7), 0.0);

    EXPECT_EQ(Shown(*param, 0.5), "Saw");
    EXPECT_EQ(Shown(*param, 1.0), "Square");
    EXPECT_EQ(Shown(*MakeDiscrete({"Only"}), 0.8), "Only");
}

TEST(VstParam, DiscreteTextsToValues)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> items;
        std::string text;
        bool accepted;
        double normalized;
    };
    const std::vector<std::string> waves = {"Sine", "Triangle", "Saw", "Square"};
    const std::vector<std::string> numbers = {"3", "2", "1", "0"};
    // A whole, case-sensitive item name is tried first, and only then a leading whole number taken
    // as a position from 0. In the reversed list "3" names item 0 and gives 0 / 3 = 0, where
    // position 3 would give 1.
    const Case cases[] = {
        {"item name", waves, "Saw", true, 2.0 / 3.0},
        {"position", waves, "3", true, 1.0},
        {"position 0", waves, "0", true, 0.0},
        {"past the last position", waves, "4", false, 0},
        {"negative position", waves, "-1", false, 0},
        {"empty text", waves, "", false, 0},
        {"case differs", waves, "saw", false, 0},
        {"prefix of a name", waves, "Sq", false, 0},
        {"not a number", waves, "x", false, 0},
        {"number then text", waves, "2 steps", true, 2.0 / 3.0},
        {"a name wins over its number", numbers, "3", true, 0.0},
        {"another named number", numbers, "0", true, 1.0},
        {"non-ascii name matches its own text", {"Sägezahn", "Rechteck"}, "Rechteck", true, 1.0},
        {"non-ascii name", {"Sägezahn", "Rechteck"}, "Sägezahn", true, 0.0},
        {"huge number", waves, "99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        const ParamPtr param = MakeDiscrete(c.items);
        // A start value outside 0..1 that no accepted text can produce, so an untouched output is
        // recognisable.
        double normalized = -7.0;
        EXPECT_EQ(Parse(*param, c.text, normalized), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_NEAR(normalized, c.normalized, 1e-6) << c.name;
        } else {
            EXPECT_EQ(normalized, -7.0) << c.name << ": a refused text leaves the output alone";
        }
    }
    double normalized = 0;
    EXPECT_FALSE(MakeDiscrete(waves)->fromString(nullptr, normalized));
}

TEST(VstParam, ContinuousTextsToValues)
{
    const ParamPtr param = MakeContinuous("Cutoff", "Hz", Linear(20.0f, 20020.0f));
    struct Case
    {
        const char* text;
        bool accepted;
        double normalized;
    };
    // The range spans 20000 from 20, so "10020" gives 10000 / 20000 = 0.5. Leading spaces, a plus
    // sign and a trailing unit are accepted, and finite numbers outside the range go to the nearer
    // end. "nan" and "inf" are refused although they are numbers to the C parsing functions.
    const Case cases[] = {
        {"10020", true, 0.5}, {"  10020 Hz", true, 0.5}, {"+20020", true, 1.0}, {"20", true, 0.0},
        {"1e9", true, 1.0},   {"-5", true, 0.0},         {"abc", false, 0},     {"", false, 0},
        {"nan", false, 0},    {"inf", false, 0},         {"--3", false, 0},
    };
    for (const Case& c : cases) {
        double normalized = -7.0;
        EXPECT_EQ(Parse(*param, c.text, normalized), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_NEAR(normalized, c.normalized, 1e-6) << c.text;
        }
    }
}

TEST(VstParam, TextConversionsDoNotFollowTheProcessLocale)
{
    const ParamPtr param = MakeContinuous("Cutoff", "Hz", Linear(0.0f, 10.0f));
    // The reference results have to be gathered before the comma locale is set below, or both
    // sides would be made under the same locale.
    std::vector<std::string> shownInC;
    std::vector<double> parsedInC;
    const std::vector<double> values = {0.0, 0.123, 0.5, 0.987};
    const std::vector<std::string> texts = {"2.5", "7.25 Hz", "0.125"};
    for (double v : values)
        shownInC.push_back(Shown(*param, v));
    for (const auto& t : texts) {
        double normalized = 0;
        ASSERT_TRUE(Parse(*param, t, normalized)) << t;
        parsedInC.push_back(normalized);
    }

    // Stays in force until the test ends. A parser following it would stop at the point in "2.5",
    // read 2 and give 0.2 instead of 0.25.
    const ZephTest::ScopedCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale available";
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(Shown(*param, values[i]), shownInC[i]) << "under " << locale.Name();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        double normalized = 0;
        ASSERT_TRUE(Parse(*param, texts[i], normalized)) << texts[i];
        EXPECT_EQ(normalized, parsedInC[i]) << texts[i] << " under " << locale.Name();
    }
}

TEST(VstParam, OriginsZeroAndOneWriteTheValueDirectly)
{
    struct Case
    {
        std::int32_t origin;
        float stored;
        double normalized;
    };
    // Origins 0 and 1 store the value as given, even outside 0..1, while origin 2 clamps it: 1.5
    // becomes 1 and -0.5 becomes 0. The numbers are exact in binary, so they can be compared for
    // equality.
    const Case cases[] = {
        {0, 1.5f, 1.5}, {1, 1.5f, 1.5}, {1, -0.5f, -0.5}, {2, 1.5f, 1.0}, {2, -0.5f, 0.0}, {12, 0.25f, 0.25},
    };
    for (const Case& c : cases) {
        const ParamPtr param = MakeContinuous();
        param->SetValue(c.stored, c.origin, BaseParameter::kNotifyNever);
        EXPECT_EQ(param->getNormalized(), c.normalized) << "origin " << c.origin << " value " << c.stored;
        EXPECT_EQ(param->GetValue().GetFloat(), static_cast<float>(c.normalized));
    }
}

TEST(VstParam, NaNNeverBecomesTheValue)
{
    // Has to exist before the writes whose messages it counts.
    const ZephTest::LogCapture log({"parameters"});
    for (std::int32_t origin : {0, 1, 2, 12}) {
        const ParamPtr param = MakeContinuous();
        // Differs from the default 0.5, so the check below shows that the previous value was kept
        // and not reset to the default.
        param->SetValue(0.25f, origin, BaseParameter::kNotifyNever);
        param->SetValue(std::numeric_limits<float>::quiet_NaN(), origin, BaseParameter::kNotifyNever);
        EXPECT_EQ(param->getNormalized(), 0.25) << "origin " << origin;
    }
    // One message for each of the four origins: the valid writes log nothing, and the origins that
    // skip the clamp refuse NaN too.
    EXPECT_EQ(log.Count("NaN value refused"), 4u) << log.All();
}

// The host's thread and the message thread read one parameter while the message thread writes
// it: every read (and every copy of what was read) is a value that was written, and a
// ThreadSanitizer build sees no race.
TEST(VstParam, ReadsFromTwoThreadsWhileOneWrites)
{
    const ParamPtr param = MakeContinuous();
    param->SetValue(0.0f, kOriginHostDirectSilent, BaseParameter::kNotifyNever);
    constexpr int kSteps = 256;
    constexpr int kRounds = 200;
    // Accepts just the multiples of 1/256 in 0..1. As 256 is a power of two the product is exact:
    // 0.5 gives 128 and passes, 0.3 gives about 76.8 and fails.
    const auto written = [](float v) {
        const float scaled = v * static_cast<float>(kSteps);
        return v >= 0.0f && v <= 1.0f && scaled == std::floor(scaled);
    };
    std::atomic<bool> done{false};
    // A plain int is enough: the host thread alone changes it, and this thread reads it after
    // join, which orders the two.
    int strayReads = 0;
    std::thread host([&] {
        while (!done.load(std::memory_order_acquire)) {
            // The second read may already see a later write, so the two values are checked
            // separately and not against each other.
            const ParamValue copy = param->GetValue();
            if (!written(param->GetValue().GetFloat()) || !written(copy.GetFloat()))
                ++strayReads;
        }
    });
    int strayWrites = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int step = 0; step <= kSteps; ++step) {
            const float value = static_cast<float>(step) / static_cast<float>(kSteps);
            param->SetValue(value, kOriginHostDirectSilent, BaseParameter::kNotifyNever);
            if (!written(param->GetValue().GetFloat()))
                ++strayWrites;
        }
    }
    // Join must come before the counters are read and before the parameter goes away. Nothing
    // between the thread's start and here may leave the test early, because destroying a joinable
    // thread ends the process.
    done.store(true, std::memory_order_release);
    host.join();
    EXPECT_EQ(strayReads, 0);
    EXPECT_EQ(strayWrites, 0);
    EXPECT_EQ(param->GetValue().GetFloat(), 1.0f);
}

// Parameters made inside a scope share its block; each instance's scope has a block of its own,
// so a value set on one instance's parameter never shows on the other's; the block outlives the
// scope while a parameter made from it lives, and objects past its room or outside a scope come
// from the heap.
TEST(VstParam, ParametersMadeInAScopeComeFromOneBlockPerInstance)
{
    // Declared outside the scopes so that the parameters outlive them.
    std::vector<ParamPtr> first, second;
    {
        const ParamArena::Scope one(VstParam::ArenaBytes(3));
        for (int i = 0; i < 4; ++i) // one more than the room
            first.emplace_back(MakeContinuous("First " + std::to_string(i)));
        {
            // While this inner scope lives, new parameters go to its block; when it ends, the
            // outer scope is in force again.
            const ParamArena::Scope other(VstParam::ArenaBytes(2));
            for (int i = 0; i < 2; ++i)
                second.emplace_back(MakeContinuous("Second " + std::to_string(i)));
        }
        first.emplace_back(MakeContinuous("After the inner scope"));
    }
    const ParamPtr outside = MakeContinuous("Outside");

    EXPECT_TRUE(ParamArena::SameBlock(first[0].get(), first[2].get()));
    EXPECT_FALSE(ParamArena::FromBlock(first[3].get())); // past the room
    EXPECT_FALSE(ParamArena::FromBlock(first[4].get())); // the block is full
    EXPECT_TRUE(ParamArena::SameBlock(second[0].get(), second[1].get()));
    EXPECT_FALSE(ParamArena::SameBlock(first[0].get(), second[0].get()));
    EXPECT_FALSE(ParamArena::FromBlock(outside.get()));

    // Both parameters are the second in their block, so if the two instances shared storage, the
    // second write would show up in the first.
    first[1]->setNormalized(0.75);
    second[1]->setNormalized(0.25);
    EXPECT_EQ(first[1]->LoadNormalized(), 0.75);
    EXPECT_EQ(second[1]->LoadNormalized(), 0.25);
    EXPECT_EQ(Utf8Text(second[1]->getInfo().title), "Second 1");

    // All but the last of a block released: the last one still reads and writes its storage.
    first[0].reset();
    first[1].reset();
    // The scope has ended and the other two parameters of this block are gone, so this one alone
    // keeps the storage alive; first[3] and first[4] never lay in it.
    first[2]->setNormalized(0.5);
    EXPECT_EQ(first[2]->LoadNormalized(), 0.5);
    EXPECT_EQ(Utf8Text(first[2]->getInfo().title), "First 2");
}
