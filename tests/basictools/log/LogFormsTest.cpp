/*
 * Checks the KLOG macros, the CTiming timer and the text helpers behind them. The fixture
 * configures the category levels and sends the log to a LineSink; a test then triggers a form,
 * takes the lines back and splits them with ParseLine into category, level and message. The
 * functions in formstest return the line number of their macro, because the messages carry file,
 * line and qualified function name. The helpers that only work on text are tested without a log.
 */
#include "LogTestSupport.h"

#include "basictools/log/LogForms.h"
#include "basictools/log/Timing.h"

#include <algorithm>
#include <cctype>

using Kestova::CLog;
using LogTest::LineSink;
using LogTest::LogFixture;
using LogTest::ParseLine;
namespace LogForms = Kestova::LogForms;

namespace formstest {

// The names here are part of the expected messages, so renaming the namespace, the type or a
// method breaks the tests.
struct Tracer
{
    int Enter()
    {
        KLOG_IN("init");
        // Gives the line of the macro just above; the two must stay on adjacent lines.
        return __LINE__ - 1;
    }
    // Const on purpose: the logged name has to end at Leave, without the qualifier.
    int Leave(int detail) const
    {
        KLOG_OUT("exit", "detail ", detail);
        return __LINE__ - 1;
    }
};

int locatedWithDumps()
{
    const int inSlotId = 7;
    const std::vector<int> slots{1, 2, 3};
    // KLOG_VAR prints the expression as it is spelled, so the second dump is labelled
    // "slots.size()" and shows 3.
    KLOG_AT("preset", Kestova::LOG_ERROR, "out of range slot id ", KLOG_VAR(inSlotId), KLOG_VAR(slots.size()));
    return __LINE__ - 1;
}

} // namespace formstest

namespace {

// text " : " digits " " unit
bool isTimerMessage(const std::string& message, const std::string& text, const std::string& unit)
{
    const std::string head = text + " : ";
    const std::string tail = " " + unit;
    // The strict size test asks for at least one character between head and tail and keeps the
    // length passed to substr from wrapping around. For "load presets" and "ms" the head has 15
    // characters and the tail 3, so a match needs 19 or more.
    if (message.size() <= head.size() + tail.size() || message.rfind(head, 0) != 0 ||
        message.compare(message.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string digits = message.substr(head.size(), message.size() - head.size() - tail.size());
    // Taken as unsigned char because isdigit is undefined for negative values.
    return std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

class LogFormsTest : public LogFixture
{
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        // The categories the tests expect output from are at debug. gui is at error, which gives
        // the tests a category that refuses warnings and anything lower.
        InitWith("LogInRelease 1\ninit debug\nexit debug\npreset debug\ninternal debug\ntiming debug\n"
                 "gui error\n");
        CLog::GetInstance()->SetOutput(&sink);
    }
    void TearDown() override
    {
        // The log outlives the test while sink is a member of it, so the pointer is withdrawn
        // before the fixture is destroyed.
        CLog::GetInstance()->SetOutput(nullptr);
        LogFixture::TearDown();
    }

    LineSink sink;
};

} // namespace

TEST_F(LogFormsTest, EntryAndExitTraces)
{
    const int inLine = formstest::Tracer{}.Enter();
    const int outLine = formstest::Tracer{}.Leave(5);
    const auto lines = sink.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const auto in = ParseLine(lines[0]);
    EXPECT_EQ(in.category, "init");
    EXPECT_EQ(in.level, "debug");
    // Without message parts the text ends after the bracket and a space.
    EXPECT_EQ(in.message, "In : LogFormsTest.cpp:" + std::to_string(inLine) + " [ formstest::Tracer::Enter ] ");
    const auto out = ParseLine(lines[1]);
    EXPECT_EQ(out.category, "exit");
    EXPECT_EQ(out.message,
              "Out : LogFormsTest.cpp:" + std::to_string(outLine) + " [ formstest::Tracer::Leave ] detail 5");
}

TEST_F(LogFormsTest, LocatedMessageWithVariableDumps)
{
    const int line = formstest::locatedWithDumps();
    // One entry although the text spans three rows: the sink counts messages, not line breaks.
    ASSERT_EQ(sink.Lines().size(), 1u);
    const auto parsed = ParseLine(sink.Lines()[0]);
    EXPECT_EQ(parsed.level, "error");
    EXPECT_EQ(parsed.message, "LogFormsTest.cpp:" + std::to_string(line) +
                                  " [ formstest::locatedWithDumps ] out of range slot id "
                                  "\n[LOG] ## inSlotId = 7\n[LOG] ## slots.size() = 3");
}

TEST_F(LogFormsTest, FailedAssertionLogsAndGoesOn)
{
    bool wentOn = false;
    // A condition that holds writes nothing, so the single line found below belongs to the second
    // assertion.
    KLOG_ASSERT(1 + 1 == 2, "never written");
    KLOG_ASSERT(1 + 1 == 3, "math broke ", 42);
    // Refers to the line directly above; keep them together.
    const int line = __LINE__ - 1;
    wentOn = true;
    EXPECT_TRUE(wentOn);
    ASSERT_EQ(sink.Lines().size(), 1u);
    const auto parsed = ParseLine(sink.Lines()[0]);
    EXPECT_EQ(parsed.category, "internal");
    EXPECT_EQ(parsed.level, "error");
    // The condition appears as written in the source, not as its value.
    EXPECT_EQ(parsed.message,
              "assert fail  => 1 + 1 == 3\nat file : LogFormsTest.cpp +" + std::to_string(line) + "\nmath broke 42");
}

TEST_F(LogFormsTest, ConfigurationPropertyAndTextWithValues)
{
    KLOG_PROPERTY("init", "Audio", "Rate", 48000);
    CLog::LogMessage("preset", Kestova::LOG_ERROR, "This preset [", "p1", "] Had value [", 0.25,
                     "] for parameter [", "Cutoff", "] which does not exist anymore.");
    const auto lines = sink.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(ParseLine(lines[0]).level, "info");
    EXPECT_EQ(ParseLine(lines[0]).message, "[Section] Audio [Property] Rate : 48000");
    EXPECT_EQ(ParseLine(lines[1]).message,
              "This preset [p1] Had value [0.25] for parameter [Cutoff] which does not exist anymore.");
}

TEST_F(LogFormsTest, DisabledFormsEvaluateNoMessagePart)
{
    int evaluations = 0;
    auto counted = [&] { return ++evaluations; };
    // gui lets only error and above through, so warning here, debug for the entry trace and info
    // for the property are all refused. The arguments must then stay unevaluated, which works
    // because the forms test the level before they build the message.
    KLOG_AT("gui", Kestova::LOG_WARNING, "x", counted());
    KLOG_IN("gui", counted());
    KLOG_PROPERTY("gui", "s", "p", counted());
    EXPECT_EQ(evaluations, 0);
    EXPECT_TRUE(sink.Lines().empty());
    // The counterpart: an enabled level evaluates the argument exactly once.
    KLOG_AT("gui", Kestova::LOG_ERROR, "x", counted());
    EXPECT_EQ(evaluations, 1);
}

TEST_F(LogFormsTest, TimerLevelsAndUnits)
{
    struct Case
    {
        const char* name;
        int level;
        Kestova::CTiming::Unit unit;
        const char* expectedLevel; // nullptr: nothing written
        const char* unitText;
    };
    // Timer levels 1, 2 and 3 become info, notice and warning; the values just outside, 0 and 4,
    // and a negative one switch the output off.
    const Case cases[] = {
        {"level 0 disables", 0, Kestova::CTiming::Milliseconds, nullptr, "ms"},
        {"level 1 in ms", 1, Kestova::CTiming::Milliseconds, "info", "ms"},
        {"level 2 in micros", 2, Kestova::CTiming::Microseconds, "notice", "micros"},
        {"level 3 in ms", 3, Kestova::CTiming::Milliseconds, "warning", "ms"},
        {"level 4 disables", 4, Kestova::CTiming::Milliseconds, nullptr, "ms"},
        {"negative level disables", -1, Kestova::CTiming::Microseconds, nullptr, "micros"},
    };
    for (const Case& c : cases) {
        LineSink caseSink;
        CLog::GetInstance()->SetOutput(&caseSink);
        {
            // The timer writes its line when it is destroyed, so the inner block has to end before
            // the output is switched back.
            Kestova::CTiming timing("load presets", c.level, c.unit);
            EXPECT_STREQ(timing.GetUnit(), c.unitText) << c.name;
        }
        // caseSink dies with this round of the loop, so the log is pointed back to sink before any
        // check can leave the round early.
        CLog::GetInstance()->SetOutput(&sink);
        const auto lines = caseSink.Lines();
        if (c.expectedLevel == nullptr) {
            EXPECT_TRUE(lines.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.name;
        const auto parsed = ParseLine(lines[0]);
        EXPECT_EQ(parsed.category, "timing") << c.name;
        EXPECT_EQ(parsed.level, c.expectedLevel) << c.name;
        EXPECT_TRUE(isTimerMessage(parsed.message, "load presets", c.unitText)) << c.name << ": " << parsed.message;
    }
}

TEST_F(LogFormsTest, TimerMeasuresAtLeastTheSleptTime)
{
    // Level 0 suppresses the line, but the elapsed time can still be asked for. 3 ms are 3000
    // microseconds, and only the lower bound is tested because a sleep may last longer.
    Kestova::CTiming timing("sleep", 0, Kestova::CTiming::Microseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_GE(timing.GetElapsed(), 3000);
}

TEST(LogFormsText, SourceFileName)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // The last separator of either kind counts, even when both are mixed; a path ending in one
    // leaves an empty name.
    const Case cases[] = {
        {"a/b/c.cpp", "c.cpp"}, {"a\\b\\c.cpp", "c.cpp"}, {"c.cpp", "c.cpp"},
        {"a/b\\c.cpp", "c.cpp"}, {"a\\b/c.cpp", "c.cpp"}, {"dir/", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(LogForms::SourceFileName(c.path), c.expected) << c.path;
    static_assert(LogForms::SourceFileName("x/y.cpp")[0] == 'y', "usable at compile time");
}

TEST(LogFormsText, QualifiedFunctionName)
{
    struct Case
    {
        const char* pretty;
        const char* expected;
    };
    // Return type, parameters, qualifiers and the "[with ...]" part are removed. The harder inputs
    // have spaces and commas inside template arguments, parentheses nested in a parameter list,
    // and operator(), whose own parentheses belong to the name.
    const Case cases[] = {
        {"void ns::Cls::Method(int) const", "ns::Cls::Method"},
        {"int main()", "main"},
        {"ns::Cls::Cls()", "ns::Cls::Cls"},
        {"std::vector<int, std::allocator<int> > ns::g(std::pair<int, int>)", "ns::g"},
        {"void ns::f(T) [with T = int]", "ns::f"},
        {"void ns::A<T>::run() [with T = float]", "ns::A<T>::run"},
        {"void ns::Cls::operator()(int) &&", "ns::Cls::operator()"},
        {"static void ns::Cls::Make(void (*)(int))", "ns::Cls::Make"},
        {"ns::f()::<lambda(int)>", "ns::f()::<lambda(int)>"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogForms::QualifiedFunctionName(c.pretty), c.expected) << c.pretty;
}
