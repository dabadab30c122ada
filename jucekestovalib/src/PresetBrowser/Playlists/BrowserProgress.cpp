#include "jucekestovalib/src/PresetBrowser/Playlists/BrowserProgress.h"

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

namespace {

// Below 1 while running, so that a bar shows a running percentage until the end, and one that
// reads at most "99%" (a rounded 99.9 % would read "100%" while the work still runs).
constexpr double kProgressLastRunning = 0.99;
// Above 0 from the start, so that a bar shows a running percentage at once.
constexpr double kProgressFirstRunning = 0.001;
// The return to idle waits for the bar's own hide, which its second starts at the end.
constexpr std::uint32_t kProgressIdleAfterMs = BrowserProgress::kTimeToHideMs + 300;

} // namespace

BrowserProgress::BrowserProgress(std::function<bool()> running, const PresetIndexState& state)
    : mRunning(std::move(running)), mState(state)
{
}

BrowserProgress::~BrowserProgress() { stopTimer(); }

void BrowserProgress::SetWriter(Writer writer)
{
    mWriter = std::move(writer);
    if (mWriter)
        startTimer(kSamplePeriodMs);
    else
        stopTimer();
}

std::uint32_t BrowserProgress::Now() const
{
    return mClock ? mClock() : juce::Time::getMillisecondCounter();
}

void BrowserProgress::Publish(double value, const std::string& status)
{
    mValue = value;
    mStatus = status;
    if (value == mWrittenValue && status == mWrittenStatus)
        return;
    mWrittenValue = value;
    mWrittenStatus = status;
    if (mWriter)
        mWriter(value, status);
}

void BrowserProgress::Finish(const char* text)
{
    Publish(1.0, text);
    mIdlePending = true;
    mIdleAt = Now() + kProgressIdleAfterMs;
}

void BrowserProgress::Sample()
{
    const bool running = mRunning();
    if (running) {
        const std::uint32_t total = mState.mProgressTotal.load();
        const std::uint32_t count = mState.mProgressCount.load();
        const double fraction = total > 0 ? static_cast<double>(std::min(count, total)) / total : 0.0;
        const double shown = std::min(kProgressLastRunning, std::max(fraction, kProgressFirstRunning));
        mIdlePending = false;
        if (!mIndexing) {
            mIndexing = true;
            mImporting = false;
            Publish(shown, kIndexingText);
            if (mObserver)
                mObserver(true);
        } else {
            Publish(std::max(mValue, shown), kIndexingText); // never backwards within a pass
        }
        return;
    }
    if (mIndexing) {
        mIndexing = false;
        Finish(kIndexedText);
        if (mObserver)
            mObserver(false);
        return;
    }
    // Unsigned difference: right across the counter's wrap.
    if (mIdlePending && !mImporting && static_cast<std::int32_t>(Now() - mIdleAt) >= 0) {
        mIdlePending = false;
        Publish(0.0, {});
    }
}

void BrowserProgress::ShowImport(std::size_t done, std::size_t total)
{
    if (total == 0 || done >= total || mIndexing)
        return;
    mImporting = true;
    mIdlePending = false;
    const double fraction = static_cast<double>(done) / static_cast<double>(total);
    Publish(std::min(kProgressLastRunning, std::max(fraction, kProgressFirstRunning)), kImportingText);
}

void BrowserProgress::FinishImport(std::size_t imported)
{
    // A pass that runs keeps the bar; the import's own message tells how it went.
    if (mIndexing)
        return;
    mImporting = false;
    Finish(imported > 0 ? kImportedText : kNothingImportedText);
}

} // namespace Kestova::JuceKestovaLib
