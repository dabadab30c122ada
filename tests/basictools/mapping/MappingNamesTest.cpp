// Mapping texts, named value tables and the logarithmic display range.

#include "MappingTestCases.h"

#include "basictools/Exception.h"
#include "basictools/math/mapping/LogScaleRange.h"
#include "basictools/math/mapping/MappingNames.h"
#include "basictools/math/mapping/PotardMappings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Kestova::MappingTools;
using Kestova::CException;

namespace {

const std::string kArgumentMessageTail =
    " - Expected: Type(Order,Center), where order is a float and type can be X,InvX,Exp,BipolarExp,BipolarX";

// The message repeats the whole text, brackets included, and not just the part that failed to
// parse.
std::string ArgumentMessage(const std::string& text) { return "Not well formed mapping tag " + text + kArgumentMessageTail; }

// What a text resolves to, described by class and parameters.
struct NameCase
{
    const char* text;
    const char* expectedClass;
    float parameter1; // power, curvature, ratio, knee, minimum or base frequency; NaN: none
    float parameter2; // centre, maximum or span; NaN: none
};

// NaN serves as "do not check" and never equals itself, so it has to be detected with std::isnan.
// The tables and default members below use this constant, so it must be defined ahead of them.
const float kNone = std::nanf("");

// Missing arguments default to 1 and 0.5, as "X" and "BipolarVariableCenterInvPow(3)" show.
// Reading stops after the number, so "X(2]" and "X(2.5abc)" are accepted. PotA and MixerTime
// tolerate brackets without a number, whereas linear takes a number and ignores it. The scale of
// an exponential is 1 / (e^k - 1): for k = 1 that is about 0.582, and for PotA's 4.429489 about
// 0.01206. The StToFreq span is argument 2 minus one, so 25 gives 24.
const NameCase kNameCases[] = {
    {"PotA", "Exponential", 4.429489f, 0.012064393f},
    {"PotA(abc)", "Exponential", 4.429489f, 0.012064393f},
    {"EnveloppeTime", "EnveloppeTime", kNone, kNone},
    {"MixerTime(", "MixerTime", kNone, kNone},
    {"VuMeter", "VuMeter", kNone, kNone},
    {"linear", "Linear", kNone, kNone},
    {"linear(3)", "Linear", kNone, kNone},
    {"reverse", "Reverse", kNone, kNone},
    {"X", "Polynomial", 1.0f, kNone},
    {"X(2]", "Polynomial", 2.0f, kNone},
    {"X(2.5abc)", "Polynomial", 2.5f, kNone},
    {"X( 3)", "Polynomial", 3.0f, kNone},
    {"X(+3)", "Polynomial", 3.0f, kNone},
    {"InvX(2)", "InvPolynomial", 2.0f, kNone},
    {"Exp", "Exponential", 1.0f, 1.0f / (2.7182817f - 1.0f)},
    {"Exp(4.5)", "Exponential", 4.5f, kNone},
    {"Exp(-4.5)", "Exponential", -4.5f, kNone},
    {"BipolarExp(3)", "BipolarExp", 3.0f, kNone},
    {"BipolarX(3)", "BipolarPolynomial", 3.0f, kNone},
    {"BipolarVariableCenterInvPow(3,0.25)", "Centred", 3.0f, 0.25f},
    {"BipolarVariableCenterInvPow(3)", "Centred", 3.0f, 0.5f},
    {"Harmonic(8)", "Harmonic", 8.0f, kNone},
    {"PiecewiseLinear(0.3)", "PiecewiseLinear", 0.3f, kNone},
    {"Inverse(0.05,200)", "Inverse", 0.05f, 200.0f},
    {"StToFreq(440,25)", "SemiToneToFreq", 440.0f, 24.0f},
    {"StToFreq(440)", "SemiToneToFreq", 440.0f, -0.5f},
};

// Class name and the two parameters a curve exposes, for comparison with a NameCase.
struct Described
{
    std::string className;
    float parameter1 = kNone;
    float parameter2 = kNone;
};

// dynamic_cast also succeeds for classes derived from its target, so a class that extends another
// must be asked for before it. Keep BipolarExp ahead of Exponential, and Centred ahead of
// InvPolynomial and Polynomial, when adding branches.
Described Describe(const IPotardMapping* curve)
{
    if (auto* c = dynamic_cast<const BipolarExpPotardMapping*>(curve))
        return {"BipolarExp", c->Curvature(), kNone};
    if (auto* c = dynamic_cast<const ExponentialPotardMapping*>(curve))
        return {"Exponential", c->Curvature(), c->Scale()};
    if (auto* c = dynamic_cast<const BipolarVariableCenterInvPowPotardMapping*>(curve))
        return {"Centred", c->Power(), c->Center()};
    if (auto* c = dynamic_cast<const InvPolynomialPotardMapping*>(curve))
        return {"InvPolynomial", c->Power(), kNone};
    if (auto* c = dynamic_cast<const PolynomialPotardMapping*>(curve))
        return {"Polynomial", c->Power(), kNone};
    if (auto* c = dynamic_cast<const BipolarPolynomialPotardMapping*>(curve))
        return {"BipolarPolynomial", c->Power(), kNone};
    if (auto* c = dynamic_cast<const HarmonicMapping*>(curve))
        return {"Harmonic", c->PeakRatio(), kNone};
    if (auto* c = dynamic_cast<const PiecewiseLinearPotardMapping*>(curve))
        return {"PiecewiseLinear", c->Knee(), kNone};
    if (auto* c = dynamic_cast<const InversePotardMapping*>(curve))
        return {"Inverse", c->Minimum(), c->Maximum()};
    if (auto* c = dynamic_cast<const SemiToneToFreqMapping*>(curve))
        return {"SemiToneToFreq", c->BaseFrequency(), c->Span()};
    // Classes without parameters return only a name, and the default members leave both parameters
    // at kNone.
    if (dynamic_cast<const EnveloppeTimeMapping*>(curve))
        return {"EnveloppeTime"};
    if (dynamic_cast<const MixerTimeMapping*>(curve))
        return {"MixerTime"};
    if (dynamic_cast<const VuMeterMapping*>(curve))
        return {"VuMeter"};
    if (dynamic_cast<const LinearPotardMapping*>(curve))
        return {"Linear"};
    if (dynamic_cast<const ReversePotardMapping*>(curve))
        return {"Reverse"};
    // A null curve fails each cast and ends here too, so it shows up as a wrong class name and not
    // as a crash.
    return {"unknown"};
}

// An expected NaN accepts anything, but a measured NaN against a real number fails, because the
// comparison below is then false.
bool SameParameter(float measured, float expected)
{
    if (std::isnan(expected))
        return true;
    // The tolerance is relative above 1 and absolute below it: 440 may be off by 0.00044, while
    // 0.012064393 may be off by 0.000001.
    return std::fabs(measured - expected) <= 1e-6f * std::fmax(1.0f, std::fabs(expected));
}

} // namespace

TEST(GetPotardMappingFromName, ResolvesEveryName)
{
    for (const NameCase& c : kNameCases) {
        const IPotardMapping* curve = nullptr;
        try {
            curve = GetPotardMappingFromName(c.text);
        } catch (const std::exception& e) {
            // The failure is recorded and the loop goes on, so one bad text does not hide the rows
            // after it. The continue keeps the row from being described without a curve.
            ADD_FAILURE() << c.text << ": " << e.what();
            continue;
        }
        const Described d = Describe(curve);
        EXPECT_EQ(d.className, c.expectedClass) << c.text;
        EXPECT_TRUE(SameParameter(d.parameter1, c.parameter1)) << c.text << ": parameter 1 is " << d.parameter1;
        EXPECT_TRUE(SameParameter(d.parameter2, c.parameter2)) << c.text << ": parameter 2 is " << d.parameter2;
    }
}

TEST(GetPotardMappingFromName, TheWholeTextIsTheKey)
{
    EXPECT_EQ(GetPotardMappingFromName("Exp(4.5)"), GetPotardMappingFromName("Exp(4.5)"));
    EXPECT_EQ(GetPotardMappingByName("Exp(4.5)"), GetPotardMappingFromName("Exp(4.5)"));
    // "4.50" and "4.5" are the same number but different texts, so they give two objects. Their
    // curvature is equal, which is why the mapped values can be compared exactly.
    const IPotardMapping* other = GetPotardMappingFromName("Exp(4.50)");
    EXPECT_NE(other, GetPotardMappingFromName("Exp(4.5)"));
    EXPECT_EQ(other->Map(0.3f), GetPotardMappingFromName("Exp(4.5)")->Map(0.3f));
    EXPECT_NE(GetPotardMappingFromName("Inverse(0.05,200)"), GetPotardMapping(kMappingInverse, 0.05f, 200.0f))
        << "the name cache is its own";
}

struct NameErrorCase
{
    const char* text;
    std::string message;
};

// Arguments are read before the name is looked up: "Foo(x)" complains about its argument, "Foo(2)"
// about its name. Names are case-sensitive, so "exp(2)" is unknown. 1e39 overflows a float, whose
// largest value is about 3.4e38. A bare "Inverse" falls back to the defaults 1 and 0.5, which do
// not cross zero but do fall, hence the order message.
TEST(GetPotardMappingFromName, ReportsBadTextsExactly)
{
    const NameErrorCase cases[] = {
        {"Foo", "Potard Mapping not found Foo"},
        {"Foo(2)", "Potard Mapping not found Foo(2)"},
        {"Foo(x)", ArgumentMessage("Foo(x)")},
        {"linear(abc)", ArgumentMessage("linear(abc)")},
        {"reverse(,)", ArgumentMessage("reverse(,)")},
        {"X()", ArgumentMessage("X()")},
        {"X(", ArgumentMessage("X(")},
        {"Exp(1e39)", ArgumentMessage("Exp(1e39)")},
        {"Exp(inf)", ArgumentMessage("Exp(inf)")},
        {"Exp(nan)", ArgumentMessage("Exp(nan)")},
        {"BipolarVariableCenterInvPow(3,)", ArgumentMessage("BipolarVariableCenterInvPow(3,)")},
        {"X(+-2)", ArgumentMessage("X(+-2)")},
        {"exp(2)", "Potard Mapping not found exp(2)"},
        {"Inverse", "Max value must be bigger than min value"},
        {"Inverse(-1,1)", "Inverse Mapping range should not cross 0 value"},
    };
    for (const NameErrorCase& c : cases) {
        for (int attempt = 0; attempt < 2; ++attempt) { // nothing is cached on failure
            try {
                GetPotardMappingFromName(c.text);
                ADD_FAILURE() << c.text << ": no exception";
            } catch (const CException& e) {
                // The messages contain brackets themselves, as in "Foo(2)". MessageOf cuts at the
                // last one only, so these survive as long as the location follows them.
                EXPECT_EQ(ZephTest::MessageOf(e), c.message) << c.text;
            }
        }
    }
}

// A host may run with a locale whose decimal mark is a comma; mapping texts are not localised.
TEST(GetPotardMappingFromName, ReadsNumbersTheSameInAnyLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text behind setlocale's pointer may be overwritten by the next call, so it is copied
    // before the locale is switched.
    const std::string saved = previous ? previous : "C";
    // setlocale returns null and changes nothing when the locale is not installed. The test then
    // still runs, and the failure message says which case applied.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // The text cache would hide a locale problem if "X(2.75)" had been resolved before, so no
    // other test should use this text. A parser that follows the locale would stop at the point
    // and read 2.
    const auto* curve = dynamic_cast<const PolynomialPotardMapping*>(GetPotardMappingFromName("X(2.75)"));
    // The locale belongs to the whole process and is restored before the ASSERT, which would leave
    // the test on failure.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->Power(), 2.75f) << (switched ? "with a decimal-comma locale" : "no such locale here");
}

TEST(RegisterTablePotardMapping, InterpolatesTheValues)
{
    TablePotardMapping* table = RegisterTablePotardMapping("names test 10 20 40", {10.0f, 20.0f, 40.0f});
    ASSERT_EQ(FindTablePotardMapping("names test 10 20 40"), table);
    // The stored vector holds the last value twice, so the last of the three entries also has a
    // right-hand neighbour, equal to itself.
    EXPECT_EQ(table->Values(), (std::vector<float>{10.0f, 20.0f, 40.0f, 40.0f}));
    EXPECT_TRUE(table->IsAbsolute());
    // Three values make two segments, so a position is scaled by 2: 0.75 becomes 1.5, halfway
    // between 20 and 40, which is 30.
    const struct
    {
        float input;
        float map;
    } maps[] = {{0.0f, 10.0f}, {0.25f, 15.0f}, {0.5f, 20.0f}, {1.0f, 40.0f}, {0.75f, 30.0f}};
    for (const auto& m : maps)
        EXPECT_NEAR(table->Map(m.input), m.map, 1e-5f) << "Map(" << m.input << ")";
    // The way back adds the segment index to the fraction within it: 30 is halfway through segment
    // 1, so (1 + 0.5) / 2 = 0.75. Values beyond either end clamp to 0 or 1.
    const struct
    {
        float input;
        float unmap;
    } unmaps[] = {{5.0f, 0.0f}, {10.0f, 0.0f}, {15.0f, 0.25f}, {30.0f, 0.75f}, {40.0f, 1.0f}, {50.0f, 1.0f}};
    for (const auto& u : unmaps)
        EXPECT_NEAR(table->Unmap(u.input), u.unmap, 1e-6f) << "Unmap(" << u.input << ")";
}

TEST(RegisterTablePotardMapping, OneValueTableIsConstant)
{
    TablePotardMapping* table = RegisterTablePotardMapping("names test single", {7.0f});
    for (float x : {0.0f, 0.3f, 1.0f})
        EXPECT_EQ(table->Map(x), 7.0f) << "x=" << x;
    alignas(16) float block[4] = {0.0f, 0.3f, 0.9f, 1.0f};
    // MapBlock works in place: the positions in the block are replaced by their values.
    table->MapBlock(block, 4);
    for (float v : block)
        EXPECT_EQ(v, 7.0f);
    // Every position maps to 7, so the inverse has no single answer; the table's own value gives 0
    // and anything larger, such as 8, gives 1.
    EXPECT_EQ(table->Unmap(7.0f), 0.0f);
    EXPECT_EQ(table->Unmap(8.0f), 1.0f);
}

TEST(RegisterTablePotardMapping, RejectsBadTables)
{
    // Equal neighbours are refused as well as falling ones, since a flat stretch could not be
    // inverted. The NaN row expects the "not finite" message, so an order check alone is not
    // enough: comparisons with NaN are false.
    const struct
    {
        const char* name;
        std::vector<float> values;
        const char* message;
    } cases[] = {
        {"names test empty", {}, "TablePotardMapping: empty table."},
        {"names test repeat", {1.0f, 2.0f, 2.0f}, "TablePotardMapping: table is not striclty increasing."},
        {"names test falling", {3.0f, 2.0f}, "TablePotardMapping: table is not striclty increasing."},
        {"names test NaN", {1.0f, std::nanf(""), 3.0f}, "TablePotardMapping: table value is not finite."},
        {"names test inf", {1.0f, INFINITY}, "TablePotardMapping: table value is not finite."},
    };
    for (const auto& c : cases) {
        try {
            // c is const, so the values are copied first and the copy is moved into the call.
            std::vector<float> values = c.values;
            RegisterTablePotardMapping(c.name, std::move(values));
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const std::invalid_argument& e) {
            // Bad values raise std::invalid_argument, whose text is compared whole, without
            // MessageOf. A name already taken raises CException instead.
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        EXPECT_EQ(FindTablePotardMapping(c.name), nullptr) << c.name << " was registered";
    }
}

TEST(RegisterTablePotardMapping, KeepsTheFirstTableOfAName)
{
    TablePotardMapping* first = RegisterTablePotardMapping("t", {1.0f, 2.0f});
    try {
        RegisterTablePotardMapping("t", {5.0f, 6.0f, 7.0f});
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(ZephTest::MessageOf(e), "TablePotardMapping 't' already exists.");
    }
    EXPECT_EQ(FindTablePotardMapping("t"), first);
    // The first table still ends at 2 and not 7, so the refused call has not altered its values
    // either.
    EXPECT_EQ(first->Map(1.0f), 2.0f);
    EXPECT_EQ(FindTablePotardMapping("never registered"), nullptr);
}

TEST(GetPotardMappingFromName, ThreadsResolvingAndRegisteringAtOnce)
{
    constexpr int kThreads = 6;
    // The vector gets its full size before the threads start, so it is not reallocated under them,
    // and each thread writes only its own element.
    std::vector<const IPotardMapping*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int k = 0; k < 32; ++k) {
                // All threads resolve the same 32 texts, so they compete for the same cache
                // entries while tables are being added.
                GetPotardMappingFromName("Exp(" + std::to_string(k) + ".25)");
                // The thread number keeps the table names apart. A repeated name would throw, and
                // an exception that leaves a thread function ends the program. The values 0 and k
                // + 1 rise strictly even for k = 0.
                RegisterTablePotardMapping("thread " + std::to_string(t) + " table " + std::to_string(k),
                                           {0.0f, static_cast<float>(k + 1)});
            }
            seen[t] = GetPotardMappingFromName("BipolarX(7)");
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    // The last table of the last thread stands in for the rest: it must be found after the race.
    EXPECT_NE(FindTablePotardMapping("thread 5 table 31"), nullptr);
}

TEST(LogScaleRange, SpreadsDecadesEvenly)
{
    // Offset is log10 of the minimum and span is log10(maximum / minimum): log10(20) is about
    // 1.30103, and 20000 / 20 = 1000 gives 3 decades.
    const LogScaleRange filter(20.0f, 20000.0f);
    EXPECT_NEAR(filter.offset, 1.30103f, 1e-5f);
    EXPECT_NEAR(filter.span, 3.0f, 1e-5f);
    const LogScaleRange equaliser(10.0f, 30000.0f);
    EXPECT_NEAR(equaliser.offset, 1.0f, 1e-6f);
    EXPECT_NEAR(equaliser.span, 3.4771214f, 1e-5f);
    // A third of the way is one decade up: 10^(1.30103 + 1) is about 200. Positions beyond 0..1
    // clamp, NaN gives the minimum, and the top must be exactly 20000, without rounding from the
    // power. The other tolerances grow with the size of the value.
    const struct
    {
        float x;
        float value;
        float tolerance;
    } cases[] = {
        {0.0f, 20.0f, 1e-4f}, {1.0f / 3.0f, 200.0f, 1e-2f}, {2.0f / 3.0f, 2000.0f, 0.1f}, {1.0f, 20000.0f, 0},
        {1.5f, 20000.0f, 0},  {-1.0f, 20.0f, 1e-4f},         {std::nanf(""), 20.0f, 1e-4f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(filter.ValueAt(c.x), c.value, c.tolerance) << "ValueAt(" << c.x << ")";
}

TEST(GetPotardMappingFromName, ArgumentsOutsideACurvesDomainAreRefused)
{
    // These texts parse correctly and are refused for their values. A curvature of 0 would make
    // the scale 1 / (e^k - 1) divide by zero. 1e30 still fits a float, unlike 1e39, but e^1e30
    // does not.
    for (const char* text : {"Exp(0)", "BipolarExp(0)", "Harmonic(0)", "X(-2)", "InvX(-2)", "BipolarX(-2)",
                             "BipolarVariableCenterInvPow(0,0.5)", "BipolarVariableCenterInvPow(3,0)",
                             "BipolarVariableCenterInvPow(-1,0.5)", "X(0)", "InvX(0)", "Exp(1e30)"}) {
        // This start value makes a text that throws nothing fail the search below, with a readable
        // reason.
        std::string message = "no exception";
        try {
            GetPotardMappingFromName(text);
        } catch (const std::exception& e) {
            message = ZephTest::MessageOf(e);
        }
        // Only this part of the message is searched for, so the wording after it is free to
        // change.
        EXPECT_NE(message.find(std::string("Mapping tag ") + text + " has arguments outside the curve's domain"),
                  std::string::npos)
            << text << ": " << message;
    }
    // Refusal is not cached as a curve: asking again refuses again.
    EXPECT_ANY_THROW(GetPotardMappingFromName("Exp(0)"));
}
