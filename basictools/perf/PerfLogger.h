#pragma once

// Optional timing instrument for the audio path. Code registers a measure (named entries),
// marks an entry's start with the processor's time-stamp counter and records the elapsed time
// when it ends; a worker thread prints, once per period, each entry's average, minimum and
// maximum (or its load against a budget) and an optional histogram of one entry.
//
// Threads: Start, Record, SetBudget and ScopedMeasure run on the audio thread and take no
// lock: they write only the current bank of their own measure (relaxed atomics, plain moves
// on x86). The worker flips the bank index under the logger's mutex, waits 1 ms for records
// in flight, then reads the other bank under each measure's mutex. Lock order: the logger's
// mutex, then a measure's.

#include "basictools/Singleton.h"
#include "basictools/perf/PerfHistogram.h"
#include "basictools/perf/PerfLoggerConf.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kestova {

// The processor's time-stamp counter (a steady nanosecond clock where there is none).
std::uint64_t ReadPerfTicks();

class PerfLogger : public CRefCountedSingleton<PerfLogger>, public CSingleton<PerfLogger>, public PerfLoggerConf
{
public:
    using Ref = CRefCountedSingleton<PerfLogger>::Ref;

    // Where printed text goes: standard output by default (the log file when the log
    // redirected it).
    using OutputSink = std::function<void(const std::string& text)>;

    // What the next logger is made with; tests set it before the first Ref. Empty members
    // mean the defaults: a 2000 ms period, standard output, environment then log.conf.
    struct Settings
    {
        std::int64_t periodMs = 2000; // 0: no worker thread, passes are run by hand
        OutputSink output;
        PerfConfigLookup lookup;
    };
    static void SetNextInstanceSettings(Settings settings);

    class Measure
    {
    public:
        ~Measure();
        Measure(const Measure&) = delete;
        Measure& operator=(const Measure&) = delete;

        // Budget in ns; 0 or less shows plain times instead of a load.
        void SetBudget(int entry, std::int64_t budgetNs);
        // The entry's printed name from the next pass on (under the measure's mutex).
        void Rename(int entry, const std::string& name);
        std::string GetName(int entry);
        void Start(int entry);
        void Record(int entry, std::int64_t ns);

        // Called by ScopedMeasure: the time since Start() plus what was accumulated.
        void End(int entry);

        bool IsEnabled() const { return mEnabled; }
        // The tick length an enabled measure times with; a disabled one keeps 0.001 and never
        // waits for the measurement.
        double MicrosecondsPerTick() const { return mMicrosPerTick; }

    private:
        friend class PerfLogger;
        static double MeasuredMicrosPerTick();

        struct Entry
        {
            std::string name;
            std::uint64_t startTick = 0;    // 0: not running
            std::int64_t accumulatedNs = 0;
            std::atomic<std::int64_t> budgetNs{0};
        };

        // One entry's statistics in one bank; single writer per bank at a time.
        struct Stats
        {
            std::atomic<bool> ratio{false};
            std::atomic<std::int64_t> minNs{0}, maxNs{0}, totalNs{0};
            std::atomic<double> minRatio{0}, maxRatio{0}, totalRatio{0};
            std::atomic<std::int64_t> count{0};      // samples, or samples above the budget
            std::atomic<std::int64_t> ratioCount{0}; // samples, with a budget

            void Reset(bool withBudget);
        };

        using Counts = std::array<std::atomic<std::int32_t>, kPerfSlotCount>;

        Measure(const std::vector<std::string>& names, const PerfLogger& logger);

        int currentBank() const { return mBank->load(std::memory_order_acquire); }
        bool validEntry(int entry) const { return entry >= 0 && static_cast<std::size_t>(entry) < mEntries.size(); }
        void resetBank(int bank);
        void configureHistogram(int entry, const PerfHistogramSettings& settings);
        std::size_t longestName();
        // Lines of one bank; empty when no entry has samples.
        std::string format(int bank, std::size_t nameWidth, bool colour);

        bool mEnabled;
        const std::atomic<int>* mBank;
        std::unique_ptr<Ref> mLoggerRef;
        std::vector<Entry> mEntries; // sized once; never moved
        std::array<std::vector<Stats>, 2> mStats;
        std::array<Counts, 2> mCounts{};
        int mHistogramEntry = -1;
        bool mHistogramEnabled = false;
        PerfHistogramSettings mHistogram;
        double mMicrosPerTick = 0.001;
        std::mutex mMutex;
    };

    // Ends an entry when the scope closes; entry -1 (or no measure) does nothing.
    class ScopedMeasure
    {
    public:
        ScopedMeasure(Measure* measure, int entry) : mMeasure(entry >= 0 ? measure : nullptr), mEntry(entry) {}
        ~ScopedMeasure()
        {
            if (mMeasure != nullptr)
                mMeasure->End(mEntry);
        }
        ScopedMeasure(const ScopedMeasure&) = delete;
        ScopedMeasure& operator=(const ScopedMeasure&) = delete;

    private:
        Measure* mMeasure;
        int mEntry;
    };

    struct MeasureRemover
    {
        void operator()(Measure* measure) const;
    };
    using MeasureHandle = std::unique_ptr<Measure, MeasureRemover>;

    ~PerfLogger() override;

    MeasureHandle AddMeasure(std::initializer_list<std::string> names);
    MeasureHandle AddMeasure(const std::vector<std::string>& names);
    static void RemoveMeasure(Measure* measure);

    // One worker pass without the period's sleep: flip the banks, wait for records in flight,
    // print. The worker calls it; with a period of 0 tests call it themselves.
    void RunPass();

    bool IsWorkerRunning() const;
    std::int64_t PeriodMs() const { return mPeriodMs; }

    // Error lines written while applying the configuration (also sent to the output).
    const std::string& ConfigurationErrors() const { return mConfigurationErrors; }

private:
    friend class CSingleton<PerfLogger>;
    PerfLogger();

    static PerfConfigLookup defaultLookup();
    void startWorker();
    void workerLoop();
    void write(const std::string& text) const;

    std::int64_t mPeriodMs = 2000;
    OutputSink mOutput;
    std::string mConfigurationErrors;
    std::thread mWorker;
    std::atomic<bool> mStop{false};
    std::atomic<int> mBank{0};
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::vector<Measure*> mMeasures;
};

} // namespace Kestova
