/*
 * Times named entries and prints their statistics at intervals. A Measure turns ticks into
 * nanoseconds and adds each sample to one of two banks of counters without a lock, while the
 * logger's worker clears the idle bank, makes it current and prints the one just left. The
 * counters are updated by separate loads and stores, so a measure needs a single recording thread.
 * Measures read the logger's bank index and hold a Ref to the logger; a handle's remover takes its
 * measure off the list before deleting it, so no pass meets a dead pointer.
 */
#include "basictools/perf/PerfLogger.h"

#include "basictools/resources/Paths.h"
#include "basictools/resources/Resources.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <utility>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Kestova {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr const char* kRed = "\033[1;31m";
constexpr const char* kYellow = "\033[1;33m";
constexpr const char* kGreen = "\033[1;32m";
constexpr const char* kReset = "\033[0m";

std::mutex& nextSettingsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Settings waiting for the next logger to be constructed; read and written under
// nextSettingsMutex.
PerfLogger::Settings& nextSettings()
{
    static PerfLogger::Settings settings;
    return settings;
}

// Single writer: a relaxed load and store, no read-modify-write instruction.
template <typename T>
void add(std::atomic<T>& value, T amount)
{
    value.store(value.load(kRelaxed) + amount, kRelaxed);
}

template <typename T>
void keepMin(std::atomic<T>& value, T candidate)
{
    if (candidate < value.load(kRelaxed))
        value.store(candidate, kRelaxed);
}

template <typename T>
void keepMax(std::atomic<T>& value, T candidate)
{
    if (candidate > value.load(kRelaxed))
        value.store(candidate, kRelaxed);
}

std::string percent(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%4.1f", ratio * 100.0);
    return text;
}

// A name longer than the width is kept whole, which matters when an entry is renamed between the
// width scan and the printing.
std::string padded(const std::string& name, std::size_t width)
{
    return name.size() >= width ? name : name + std::string(width - name.size(), ' ');
}

bool readConfFile(const std::string& path, std::map<std::string, std::string>& values)
{
    std::ifstream file(path);
    if (!file)
        return false;
    values = ParsePerfConfText(file);
    return true;
}
} // namespace

// The unit depends on the platform, so a difference of two readings means nothing until it is
// multiplied by MeasuredMicrosPerTick.
std::uint64_t ReadPerfTicks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// ---- Measure -------------------------------------------------------------------------------

void PerfLogger::Measure::Stats::Reset(bool withBudget)
{
    // Kept with the figures, so that format prints a bank the way it was recorded even if the
    // budget has changed since.
    ratio.store(withBudget, kRelaxed);
    // The minima start at the largest value and the maxima at 0, so the first sample replaces the
    // minimum without a special case.
    minNs.store(std::numeric_limits<std::int64_t>::max(), kRelaxed);
    maxNs.store(0, kRelaxed);
    totalNs.store(0, kRelaxed);
    minRatio.store(std::numeric_limits<double>::max(), kRelaxed);
    maxRatio.store(0, kRelaxed);
    totalRatio.store(0, kRelaxed);
    count.store(0, kRelaxed);
    ratioCount.store(0, kRelaxed);
}

// Microseconds per tick, from 10 ms of the counter against the steady clock, measured once per
// process: every plug-in instance makes measures, and each would otherwise wait the 10 ms.
double PerfLogger::Measure::MeasuredMicrosPerTick()
{
    static const double measured = [] {
        const auto clock0 = std::chrono::steady_clock::now();
        const std::uint64_t ticks0 = ReadPerfTicks();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto clock1 = std::chrono::steady_clock::now();
        const std::uint64_t ticks1 = ReadPerfTicks();
        const double micros = std::chrono::duration<double, std::micro>(clock1 - clock0).count();
        // If 10000 us pass in 20000000 ticks, a tick is 0.0005 us. A counter that did not advance
        // would divide by zero; a tick is then taken as one nanosecond.
        return ticks1 > ticks0 ? micros / static_cast<double>(ticks1 - ticks0) : 0.001;
    }();
    return measured;
}

PerfLogger::Measure::Measure(const std::vector<std::string>& names, const PerfLogger& logger)
    : mEnabled(logger.enabled),
      mBank(&logger.mBank),
      mEntries(names.size()),
      mStats{std::vector<Stats>(names.size()), std::vector<Stats>(names.size())},
      mHistogram(logger.histogram)
{
    // Names come before the resets only by habit of reading; what the resets do need is mEntries
    // at full size, because they look up each entry's budget.
    for (std::size_t i = 0; i < names.size(); ++i)
        mEntries[i].name = names[i];
    resetBank(0);
    resetBank(1);
    // Only a measure that times anything reads the tick length.
    if (mEnabled)
        mMicrosPerTick = MeasuredMicrosPerTick();

    mLoggerRef = std::make_unique<Ref>();
}

PerfLogger::Measure::~Measure() = default;

void PerfLogger::Measure::resetBank(int bank)
{
    auto& stats = mStats[static_cast<std::size_t>(bank)];
    for (std::size_t i = 0; i < stats.size(); ++i)
        stats[i].Reset(mEntries[i].budgetNs.load(kRelaxed) > 0);
    for (auto& count : mCounts[static_cast<std::size_t>(bank)])
        count.store(0, kRelaxed);
}

// A budget above 0 switches the entry from durations to ratios of the budget. The two kinds cannot
// share one set of figures, so crossing that line clears the entry in the current bank; the idle
// bank picks up the new kind when it is reset before the next flip. Going from one positive budget
// to another keeps the samples, each as a ratio of the budget in force when it was recorded.
void PerfLogger::Measure::SetBudget(int entry, std::int64_t budgetNs)
{
    if (!validEntry(entry))
        return;
    Entry& e = mEntries[static_cast<std::size_t>(entry)];
    const bool hadBudget = e.budgetNs.load(kRelaxed) > 0;
    if (hadBudget != (budgetNs > 0))
        mStats[static_cast<std::size_t>(currentBank())][static_cast<std::size_t>(entry)].Reset(budgetNs > 0);
    e.budgetNs.store(budgetNs, kRelaxed);
}

void PerfLogger::Measure::Start(int entry)
{
    if (validEntry(entry))
        mEntries[static_cast<std::size_t>(entry)].startTick = ReadPerfTicks();
}

void PerfLogger::Measure::Record(int entry, std::int64_t ns)
{
    if (!validEntry(entry))
        return;
    Entry& e = mEntries[static_cast<std::size_t>(entry)];
    if (mEnabled) {
        // Read once, so the figures and the histogram slot of one sample land in the same bank
        // even if the worker flips it meanwhile.
        const auto bank = static_cast<std::size_t>(currentBank());
        Stats& s = mStats[bank][static_cast<std::size_t>(entry)];
        const std::int64_t budget = e.budgetNs.load(kRelaxed);
        const bool histogram = mHistogramEnabled && entry == mHistogramEntry;
        int slot = -1;
        // Without a budget, count is the number of samples. With one, count holds only the samples
        // over budget and ratioCount holds the number of samples.
        if (budget <= 0) {
            keepMin(s.minNs, ns);
            keepMax(s.maxNs, ns);
            add(s.totalNs, ns);
            add<std::int64_t>(s.count, 1);
            if (histogram) {
                // The range includes the minimum and excludes the maximum. With bounds of 0 and
                // 1000000 ns and 20 bars, 125000 ns gives slot 2. The divisor is above 0 because
                // configureHistogram forces the bounds apart.
                if (ns < mHistogram.minDuration)
                    slot = kPerfSlotBelow;
                else if (ns >= mHistogram.maxDuration)
                    slot = kPerfSlotAbove;
                else
                    slot = static_cast<int>(static_cast<__int128>(ns - mHistogram.minDuration) * mHistogram.barCount /
                                            (mHistogram.maxDuration - mHistogram.minDuration));
            }
        } else {
            if (ns > budget)
                add<std::int64_t>(s.count, 1);
            const double ratio = static_cast<double>(ns) / static_cast<double>(budget);
            add(s.totalRatio, ratio);
            keepMin(s.minRatio, ratio);
            keepMax(s.maxRatio, ratio);
            add<std::int64_t>(s.ratioCount, 1);
            if (histogram) {
                // Compared at the bounds' own precision, so a sample of exactly 10 % is not
                // below a "10%" bound.
                const auto r = static_cast<float>(ratio);
                if (r < mHistogram.minRatio)
                    slot = kPerfSlotBelow;
                else if (r >= mHistogram.maxRatio)
                    slot = kPerfSlotAbove;
                else
                    slot = static_cast<int>((r - mHistogram.minRatio) * mHistogram.barCount /
                                            (mHistogram.maxRatio - mHistogram.minRatio));
            }
        }
        if (slot >= 0) {
            // Float rounding just under the maximum could give a slot equal to barCount, one past
            // the last bar. The two outlier slots lie above the bars and must not be pulled in.
            if (slot < kPerfSlotAbove)
                slot = std::min(slot, mHistogram.barCount - 1);
            add<std::int32_t>(mCounts[bank][static_cast<std::size_t>(slot)], 1);
        }
    }
    // Cleared even when disabled, so that a second End without a Start finds nothing to record.
    e.startTick = 0;
    e.accumulatedNs = 0;
}

void PerfLogger::Measure::End(int entry)
{
    if (!validEntry(entry))
        return;
    Entry& e = mEntries[static_cast<std::size_t>(entry)];
    if (!mEnabled) {
        e.startTick = 0;
        e.accumulatedNs = 0;
        return;
    }
    // Taken before any other work on the sample, to keep the bookkeeping out of the measured time.
    const std::uint64_t now = ReadPerfTicks();
    // A start tick of 0 means the entry is not running. Time already accumulated still counts as a
    // sample; with none, the call has no effect.
    if (e.startTick == 0) {
        if (e.accumulatedNs != 0)
            Record(entry, e.accumulatedNs);
        return;
    }
    // At 0.0005 us per tick, 30000 ticks are 15 us, or 15000 ns.
    const double elapsedNs = static_cast<double>(now - e.startTick) * mMicrosPerTick * 1000.0;
    Record(entry, e.accumulatedNs + static_cast<std::int64_t>(elapsedNs));
}

// Puts the settings into a form Record can use unchecked: at least one bar, ordered bounds and a
// width above 0. These fields are not atomic, so this must run before the measure records;
// AddMeasure calls it before handing the measure out.
void PerfLogger::Measure::configureHistogram(int entry, const PerfHistogramSettings& settings)
{
    mHistogramEntry = entry;
    mHistogramEnabled = true;
    mHistogram = settings;
    mHistogram.barCount = std::clamp(mHistogram.barCount, 1, PerfHistogramSettings::kMaxBars);
    mHistogram.height = std::max(mHistogram.height, 1);
    if (mHistogram.minRatio > mHistogram.maxRatio)
        std::swap(mHistogram.minRatio, mHistogram.maxRatio);
    else if (mHistogram.minRatio == mHistogram.maxRatio)
        mHistogram.maxRatio = mHistogram.minRatio + 1.0f;
    if (mHistogram.minDuration > mHistogram.maxDuration)
        std::swap(mHistogram.minDuration, mHistogram.maxDuration);
    else if (mHistogram.minDuration == mHistogram.maxDuration)
        mHistogram.maxDuration = mHistogram.minDuration + 1;
    // Clearing the current bank is enough, as the other one is cleared before it becomes current.
    for (auto& count : mCounts[static_cast<std::size_t>(currentBank())])
        count.store(0, kRelaxed);
    // The console already takes UTF-8 here; nothing to switch for the block glyphs.
}

// The measure's mutex guards the names against the worker's printing; recording never reads a name
// and so never waits for it.
void PerfLogger::Measure::Rename(int entry, const std::string& name)
{
    std::lock_guard lock(mMutex);
    if (validEntry(entry))
        mEntries[static_cast<std::size_t>(entry)].name = name;
}

std::string PerfLogger::Measure::GetName(int entry)
{
    std::lock_guard lock(mMutex);
    return validEntry(entry) ? mEntries[static_cast<std::size_t>(entry)].name : std::string();
}

std::size_t PerfLogger::Measure::longestName()
{
    std::lock_guard lock(mMutex);
    std::size_t longest = 0;
    for (const auto& e : mEntries)
        longest = std::max(longest, e.name.size());
    return longest;
}

// Expects the bank that is no longer current. Entries without samples are left out, which also
// keeps the averages from dividing by zero, and the result is empty when nothing was recorded.
std::string PerfLogger::Measure::format(int bank, std::size_t nameWidth, bool colour)
{
    std::lock_guard lock(mMutex);
    const auto b = static_cast<std::size_t>(bank);
    std::string out;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const Stats& s = mStats[b][i];
        const std::string& name = mEntries[i].name;
        if (s.ratio.load(kRelaxed)) {
            const std::int64_t n = s.ratioCount.load(kRelaxed);
            if (n <= 0)
                continue;
            const double maxPercent = s.maxRatio.load(kRelaxed) * 100.0;
            const char* severity = "";
            // The worst sample decides the colour, not the average: a maximum ratio of 0.45 is 45
            // % and gives yellow, and anything under 10 % stays uncoloured.
            if (colour)
                severity = maxPercent >= 100 ? kRed : maxPercent >= 40 ? kYellow : maxPercent >= 10 ? kGreen : "";
            const char* reset = colour ? kReset : "";
            out += severity + padded(name, nameWidth) + reset;
            out += "| Avg: " + percent(s.totalRatio.load(kRelaxed) / static_cast<double>(n));
            out += "%, Min: " + percent(s.minRatio.load(kRelaxed));
            out += "%, Max: " + std::string(severity) + percent(s.maxRatio.load(kRelaxed)) + reset;
            out += "%. >100%: " + std::to_string(s.count.load(kRelaxed)) + ", N: " + std::to_string(n) + ".\n";
        } else {
            const std::int64_t n = s.count.load(kRelaxed);
            if (n <= 0)
                continue;
            out += padded(name, nameWidth);
            // Integer division drops the fraction: 5500 ns over 2 samples is 2750 ns, printed as
            // 2us.
            out += "| Avg: " + std::to_string(s.totalNs.load(kRelaxed) / n / 1000) + "us";
            out += ", Min: " + std::to_string(s.minNs.load(kRelaxed) / 1000) + "us";
            out += ", Max: " + std::to_string(s.maxNs.load(kRelaxed) / 1000) + "us";
            out += ", N: " + std::to_string(n) + ".\n";
        }
    }
    // Adds nothing when all slots are 0, since the drawing is then an empty string.
    if (mHistogramEnabled) {
        PerfHistogramCounts counts{};
        for (std::size_t slot = 0; slot < counts.size(); ++slot)
            counts[slot] = mCounts[b][slot].load(kRelaxed);
        const auto entry = static_cast<std::size_t>(mHistogramEntry);
        out += DrawPerfHistogram(counts, mEntries[entry].name, mHistogram, mStats[b][entry].ratio.load(kRelaxed));
    }
    return out;
}

// ---- PerfLogger ----------------------------------------------------------------------------

void PerfLogger::MeasureRemover::operator()(Measure* measure) const
{
    PerfLogger::RemoveMeasure(measure);
}

void PerfLogger::SetNextInstanceSettings(Settings settings)
{
    std::lock_guard lock(nextSettingsMutex());
    nextSettings() = std::move(settings);
}

// The first file found is used alone; files are not merged. The resource folder comes first, then
// the module's own folder, then the folder two levels above that. When none can be read, the
// lookup is built from an empty map.
PerfConfigLookup PerfLogger::defaultLookup()
{
    std::map<std::string, std::string> values;
    std::string folder;
    if (Resources::GetInstance()->FindResourceFile("log.conf", folder)) {
        readConfFile(folder + "log.conf", values);
    } else {
        const std::string moduleFolder = GetParentDirectory(GetDyLibFullPath());
        if (!readConfFile(moduleFolder + "/log.conf", values))
            readConfFile(GetParentDirectory(GetParentDirectory(moduleFolder)) + "/log.conf", values);
    }
    return MakePerfConfigLookup(std::move(values));
}

PerfLogger::PerfLogger()
{
    Settings settings;
    {
        std::lock_guard lock(nextSettingsMutex());
        // Taken out, not copied: the settings serve one logger, and a later one starts from the
        // defaults unless they are set again.
        settings = std::exchange(nextSettings(), Settings{});
    }
    mPeriodMs = settings.periodMs;
    // The sink must be in place before the configuration is applied, because errors found there
    // are written through it.
    mOutput = settings.output ? std::move(settings.output) : OutputSink([](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    });
    const PerfConfigLookup lookup = settings.lookup ? settings.lookup : defaultLookup();
    mConfigurationErrors = ApplyPerfConfig(*this, lookup);
    if (!mConfigurationErrors.empty())
        write(mConfigurationErrors);
}

PerfLogger::~PerfLogger()
{
    {
        // Set under the mutex the worker waits with; otherwise the flag could change between its
        // check and its sleep, the wake-up would be lost and the join would last a whole period.
        // The lock is released before the join, since a pass under way needs it to finish.
        std::lock_guard lock(mMutex);
        mStop.store(true);
    }
    mWake.notify_all();
    if (mWorker.joinable())
        mWorker.join();
}

void PerfLogger::write(const std::string& text) const
{
    if (mOutput && !text.empty())
        mOutput(text);
}

PerfLogger::MeasureHandle PerfLogger::AddMeasure(std::initializer_list<std::string> names)
{
    return AddMeasure(std::vector<std::string>(names));
}

PerfLogger::MeasureHandle PerfLogger::AddMeasure(const std::vector<std::string>& names)
{
    // Names are matched exactly and the first match wins; -1 leaves the measure without a
    // histogram.
    int histogramEntry = -1;
    if (!histogramEntryName.empty()) {
        const auto found = std::find(names.begin(), names.end(), histogramEntryName);
        if (found != names.end())
            histogramEntry = static_cast<int>(found - names.begin());
    }
    // Made before the lock, as the constructor may sleep while it measures the tick length. The
    // declaration order matters too: if something below throws, the lock is released before the
    // handle runs RemoveMeasure, which takes the same mutex.
    MeasureHandle handle(new Measure(names, *this));
    // On an exception the handle takes the measure out again.
    std::lock_guard lock(mMutex);
    mMeasures.push_back(handle.get());
    // A worker started here blocks on the mutex at its first pass, so it sees the measure only
    // once the histogram is set up.
    if (mMeasures.size() == 1)
        startWorker();
    if (histogramEntry >= 0)
        handle->configureHistogram(histogramEntry, histogram);
    return handle;
}

void PerfLogger::RemoveMeasure(Measure* measure)
{
    if (measure == nullptr)
        return;
    if (PerfLogger* logger = CSingleton<PerfLogger>::HasInstance() ? GetInstance() : nullptr) {
        // Waits for a pass that is formatting, so the worker has finished with the measure before
        // it is deleted.
        std::lock_guard lock(logger->mMutex);
        std::erase(logger->mMeasures, measure);
    }
    // May drop the last Ref and delete the logger: nothing of it is touched afterwards.
    delete measure;
}

void PerfLogger::startWorker()
{
    // Also reached when the list has emptied and filled again; the worker from the first time is
    // still there and is kept.
    if (mWorker.joinable() || !enabled || mPeriodMs <= 0)
        return;
    mStop.store(false);
    mWorker = std::thread([this] { workerLoop(); });
}

bool PerfLogger::IsWorkerRunning() const
{
    std::lock_guard lock(mMutex);
    return mWorker.joinable() && !mStop.load();
}

// The first pass runs at once. The period counts from the end of a pass, and a stop cuts the wait
// short.
void PerfLogger::workerLoop()
{
    while (!mStop.load()) {
        RunPass();
        std::unique_lock lock(mMutex);
        mWake.wait_for(lock, std::chrono::milliseconds(mPeriodMs), [this] { return mStop.load(); });
    }
}

// Two steps with a pause between them, the lock being free during the pause so measures can be
// added or removed.
void PerfLogger::RunPass()
{
    {
        std::lock_guard lock(mMutex);
        // The idle bank was printed by the pass before, so clearing it loses no unprinted figures.
        // It has to be cleared before the flip, or new samples would be wiped; the release store
        // makes the cleared values visible ahead of the new index.
        const int next = 1 - mBank.load();
        for (Measure* m : mMeasures)
            m->resetBank(next);
        mBank.store(next, std::memory_order_release);
    }
    // Records that read the old index just before the flip finish meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::lock_guard lock(mMutex);
    // A measure added during the pause has nothing in this bank and prints no lines.
    const int printed = 1 - mBank.load();
    // One width for all measures, so their columns line up.
    std::size_t width = 0;
    for (Measure* m : mMeasures)
        width = std::max(width, m->longestName());
    std::string text;
    for (Measure* m : mMeasures)
        text += m->format(printed, width, colour);
    if (!text.empty())
        text += "\n";
    // Called with the mutex held: a sink that adds or removes a measure would deadlock.
    write(text);
}

} // namespace Kestova
