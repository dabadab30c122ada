#include "basictools/perf/PerfLogger.h"

#include <gtest/gtest.h>

#include <bit>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace Kestova;

namespace {

// Captures what the logger prints; safe to read while the worker writes.
class Printed
{
public:
    PerfLogger::OutputSink Sink()
    {
        return [this](const std::string& text) {
            std::lock_guard lock(mMutex);
            mText += text;
        };
    }
    std::string Take()
    {
        std::lock_guard lock(mMutex);
        return std::exchange(mText, {});
    }

private:
    std::mutex mMutex;
    std::string mText;
};

// Makes the next logger with these "PERF_" values, a capture sink and `periodMs` (0: passes
// are run by the test).
void nextLogger(std::map<std::string, std::string> values, Printed& printed, std::int64_t periodMs = 0)
{
    PerfLogger::Settings settings;
    settings.periodMs = periodMs;
    settings.output = printed.Sink();
    settings.lookup = [values = std::move(values)](const std::string& key) {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    PerfLogger::SetNextInstanceSettings(std::move(settings));
}

const std::string kRed = "\033[1;31m";
const std::string kYellow = "\033[1;33m";
const std::string kGreen = "\033[1;32m";
const std::string kReset = "\033[0m";

} // namespace

TEST(PerfLogger, WithoutSettingsNothingIsPrintedAndNoThreadRuns)
{
    Printed printed;
    nextLogger({}, printed, 2000);
    {
        PerfLogger::Ref logger;
        auto measure = logger->AddMeasure({"process"});
        EXPECT_FALSE(logger->enabled);
        EXPECT_FALSE(logger->IsWorkerRunning());
        measure->Record(0, 1000);
        logger->RunPass();
    }
    EXPECT_EQ(printed.Take(), "");
    EXPECT_FALSE(CSingleton<PerfLogger>::HasInstance()) << "the last Ref deletes the logger";
}

TEST(PerfLogger, EnabledLoggerStartsItsWorkerWithTheFirstMeasure)
{
    Printed printed;
    nextLogger({{"PERF_LOGGER", "1"}}, printed, 2000);
    PerfLogger::Ref logger;
    EXPECT_FALSE(logger->IsWorkerRunning());
    auto measure = logger->AddMeasure({"process"});
    EXPECT_TRUE(logger->IsWorkerRunning());
    EXPECT_EQ(logger->PeriodMs(), 2000);
}

TEST(PerfLogger, BudgetLinesShowLoadWithSeverityColour)
{
    struct Case
    {
        const char* name;
        bool colour;
        std::vector<std::int64_t> samples;
        std::string expected;
    };
    const Case cases[] = {
        {"above budget, red", true, {500000, 1500000, 250000},
         kRed + "process" + kReset + "| Avg: 75.0%, Min: 25.0%, Max: " + kRed + "150.0" + kReset + "%. >100%: 1, N: 3.\n"},
        {"colour off", false, {500000, 1500000, 250000},
         "process| Avg: 75.0%, Min: 25.0%, Max: 150.0%. >100%: 1, N: 3.\n"},
        {"exactly the budget is red, not above", true, {1000000},
         kRed + "process" + kReset + "| Avg: 100.0%, Min: 100.0%, Max: " + kRed + "100.0" + kReset + "%. >100%: 0, N: 1.\n"},
        {"yellow from 40 %", true, {400000},
         kYellow + "process" + kReset + "| Avg: 40.0%, Min: 40.0%, Max: " + kYellow + "40.0" + kReset + "%. >100%: 0, N: 1.\n"},
        {"green from 10 %", true, {100000},
         kGreen + "process" + kReset + "| Avg: 10.0%, Min: 10.0%, Max: " + kGreen + "10.0" + kReset + "%. >100%: 0, N: 1.\n"},
        {"no colour below 10 %", true, {50000},
         "process" + kReset + "| Avg:  5.0%, Min:  5.0%, Max:  5.0" + kReset + "%. >100%: 0, N: 1.\n"},
    };
    for (const auto& c : cases) {
        Printed printed;
        nextLogger({{"PERF_LOGGER", "1"}, {"PERF_LOGGER_COLOR", c.colour ? "1" : "0"}}, printed);
        PerfLogger::Ref logger;
        auto measure = logger->AddMeasure({"process", "slot0"});
        measure->SetBudget(0, 1000000);
        for (auto sample : c.samples)
            measure->Record(0, sample);
        logger->RunPass();
        EXPECT_EQ(printed.Take(), c.expected + "\n") << c.name;
    }
}

TEST(PerfLogger, PlainLinesShowIntegerMicrosecondsAlignedOnTheLongestName)
{
    Printed printed;
    nextLogger({{"PERF_LOGGER", "1"}}, printed);
    PerfLogger::Ref logger;
    auto mixer = logger->AddMeasure({"process", "audio wait"});
    auto other = logger->AddMeasure({"gui"});
    mixer->Record(0, 1500);
    mixer->Record(0, 2500);
    other->Record(0, 999);
    logger->RunPass();
    EXPECT_EQ(printed.Take(), "process   | Avg: 2us, Min: 1us, Max: 2us, N: 2.\n"
                              "gui       | Avg: 0us, Min: 0us, Max: 0us, N: 1.\n"
                              "\n");

    logger->RunPass();
    EXPECT_EQ(printed.Take(), "") << "a period without samples prints nothing";

    mixer->Record(1, 7000);
    logger->RunPass();
    EXPECT_EQ(printed.Take(), "audio wait| Avg: 7us, Min: 7us, Max: 7us, N: 1.\n\n") << "banks start afresh";
}

TEST(PerfLogger, BudgetChangesSwitchTheFormOfTheCurrentRecord)
{
    Printed printed;
    nextLogger({{"PERF_LOGGER", "1"}, {"PERF_LOGGER_COLOR", "0"}}, printed);
    PerfLogger::Ref logger;
    auto measure = logger->AddMeasure({"slot1"});
    measure->Record(0, 3000);
    measure->SetBudget(0, 10000); // plain samples so far are dropped
    measure->Record(0, 5000);
    logger->RunPass();
    EXPECT_EQ(printed.Take(), "slot1| Avg: 50.0%, Min: 50.0%, Max: 50.0%. >100%: 0, N: 1.\n\n");
    measure->SetBudget(0, 0);
    measure->Record(0, 4000);
    logger->RunPass();
    EXPECT_EQ(printed.Take(), "slot1| Avg: 4us, Min: 4us, Max: 4us, N: 1.\n\n");
}

TEST(PerfLogger, HistogramSlotsAtTheBounds)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> values;
        std::int64_t budget;
        std::vector<std::int64_t> samples;
        PerfHistogramCounts counts;
    };
    auto settings = [](const char* min, const char* max, const char* bars) {
        return std::map<std::string, std::string>{{"PERF_LOGGER", "1"},        {"PERF_LOGGER_COLOR", "0"},
                                                  {"PERF_HISTO", "process"},  {"PERF_HISTO_MIN", min},
                                                  {"PERF_HISTO_MAX", max},    {"PERF_HISTO_NB_BARS", bars},
                                                  {"PERF_HISTO_CHARSET", "Ascii"}};
    };
    PerfHistogramCounts durations{};
    durations[kPerfSlotBelow] = 1; // 999 ns
    durations[0] = 1;              // 1000 ns
    durations[3] = 1;              // 4999 ns
    durations[kPerfSlotAbove] = 2; // 5000 ns, 1 s
    PerfHistogramCounts ratios{};
    ratios[kPerfSlotBelow] = 1; // 9 %
    ratios[0] = 1;              // 10 %
    ratios[1] = 1;              // 64 %
    ratios[kPerfSlotAbove] = 1; // 110 %
    PerfHistogramCounts many{};
    many[19] = 1; // the last of 20 bars, never beyond
    const Case cases[] = {
        {"duration bounds", settings("1us", "5us", "4"), 0, {999, 1000, 4999, 5000, 1000000000}, durations},
        {"ratio bounds", settings("10%", "110%", "2"), 1000, {90, 100, 640, 1100}, ratios},
        {"50 bars clamped to 20", settings("0ns", "20us", "50"), 0, {19999}, many},
    };
    for (const auto& c : cases) {
        Printed printed;
        nextLogger(c.values, printed);
        PerfLogger::Ref logger;
        auto measure = logger->AddMeasure({"process"});
        measure->SetBudget(0, c.budget);
        for (auto sample : c.samples)
            measure->Record(0, sample);
        logger->RunPass();
        PerfHistogramSettings h = logger->histogram;
        const std::string drawn = DrawPerfHistogram(c.counts, "process", h, c.budget > 0);
        const std::string text = printed.Take();
        ASSERT_FALSE(drawn.empty()) << c.name;
        EXPECT_NE(text.find(drawn), std::string::npos) << c.name << "\n" << text << "\nexpected\n" << drawn;
    }
}

TEST(PerfLogger, ScopedMeasureEndsWhatStartBegan)
{
    Printed printed;
    nextLogger({{"PERF_LOGGER", "1"}}, printed);
    PerfLogger::Ref logger;
    auto measure = logger->AddMeasure({"process"});
    EXPECT_GT(measure->MicrosecondsPerTick(), 0.0);
    {
        measure->Start(0);
        PerfLogger::ScopedMeasure scope(measure.get(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    { PerfLogger::ScopedMeasure nothing(measure.get(), -1); }
    { PerfLogger::ScopedMeasure notStarted(measure.get(), 0); }
    logger->RunPass();
    const std::string text = printed.Take();
    const auto avg = text.find("| Avg: ");
    ASSERT_NE(avg, std::string::npos) << text;
    const long micros = std::stol(text.substr(avg + 7));
    EXPECT_GE(micros, 2500) << text;
    EXPECT_LT(micros, 1000000) << text;
    EXPECT_NE(text.find("N: 1."), std::string::npos) << "only the started scope recorded\n" << text;
}

TEST(PerfLogger, DisabledMeasuresDropRecords)
{
    Printed printed;
    nextLogger({{"PERF_LOGGER", "0"}}, printed);
    PerfLogger::Ref logger;
    auto measure = logger->AddMeasure({"process"});
    EXPECT_FALSE(measure->IsEnabled());
    measure->Start(0);
    { PerfLogger::ScopedMeasure scope(measure.get(), 0); }
    measure->Record(0, 5000);
    measure->Record(7, 5000); // out of range: ignored
    logger->RunPass();
    EXPECT_EQ(printed.Take(), "");
}

// Every plug-in instance makes measures: the tick length is measured once per process, by the
// first enabled measure, and a disabled one never measures it.
TEST(PerfLogger, TheTickLengthIsMeasuredOncePerProcessAndOnlyForEnabledMeasures)
{
    Printed printed;
    nextLogger({{"PERF_LOGGER", "0"}}, printed);
    {
        PerfLogger::Ref logger;
        auto disabled = logger->AddMeasure({"process"});
        EXPECT_EQ(disabled->MicrosecondsPerTick(), 0.001);
    }
    nextLogger({{"PERF_LOGGER", "1"}}, printed);
    PerfLogger::Ref logger;
    auto first = logger->AddMeasure({"process"});
    auto second = logger->AddMeasure({"slot1"});
    EXPECT_GT(first->MicrosecondsPerTick(), 0.0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(second->MicrosecondsPerTick()),
              std::bit_cast<std::uint64_t>(first->MicrosecondsPerTick()));
}

TEST(PerfLogger, ConfigurationErrorsAreWrittenToTheOutput)
{
    Printed printed;
    nextLogger({{"PERF_HISTO", "process"}, {"PERF_HISTO_CHARSET", "x"}}, printed);
    PerfLogger::Ref logger;
    EXPECT_EQ(printed.Take(), "PerfLogger error: unknown PERF_HISTO_CHARSET : x\n"
                              "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n");
}

TEST(PerfLogger, WorkerPrintsWhileAnAudioThreadRecords)
{
    Printed printed;
    nextLogger({{"PERF_LOGGER", "1"}, {"PERF_HISTO", "process"}, {"PERF_HISTO_MIN", "0%"}, {"PERF_HISTO_MAX", "100%"}},
               printed, 5);
    {
        PerfLogger::Ref logger;
        auto measure = logger->AddMeasure({"process", "slot0"});
        ASSERT_TRUE(logger->IsWorkerRunning());
        std::atomic<bool> stop{false};
        std::thread audio([&] {
            std::int64_t i = 0;
            while (!stop.load()) {
                measure->SetBudget(0, 1000000);
                measure->Start(1);
                { PerfLogger::ScopedMeasure scope(measure.get(), 1); }
                measure->Record(0, 100000 + (i++ % 10) * 100000);
                std::this_thread::yield();
            }
        });
        std::string text;
        for (int wait = 0; wait < 2000 && text.find("process:") == std::string::npos; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            text += printed.Take();
        }
        // Another measure comes and goes while the worker runs.
        { auto extra = logger->AddMeasure({"callback"}); }
        stop = true;
        audio.join();
        EXPECT_NE(text.find("| Avg: "), std::string::npos) << text;
        EXPECT_NE(text.find("process:"), std::string::npos) << text;
    }
    EXPECT_FALSE(CSingleton<PerfLogger>::HasInstance());
}
