/*
 * Turns the counters of a running pass, or the file counts of an import, into one value that both
 * status bars read through a pointer. Sample starts the bars on the first running tick, raises the
 * value on later ones and calls Finish on the first tick that finds the pass over. ShowImport
 * writes the same value, so it stands aside while mIndexing is set.
 */
#include "jucekestovalib/src/PresetBrowserViews/BrowserProgress.h"

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/widgets/StatusBar.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

namespace {

// Below 1 while running, so that a bar shows a running percentage until the end.
constexpr double kLastRunningValue = 0.999;

} // namespace

BrowserProgress::BrowserProgress(std::function<bool()> running, const PresetIndexState& state)
    : mRunning(std::move(running)), mState(state)
{
}

BrowserProgress::~BrowserProgress() { stopTimer(); }

void BrowserProgress::Attach(IStatusBar* bar, IStatusBar* indexing)
{
    mBar = bar;
    mIndexingBar = indexing;
    if (mBar != nullptr || mIndexingBar != nullptr)
        startTimer(kSamplePeriodMs);
}

void BrowserProgress::Detach()
{
    stopTimer();
    // The bars were given the address of mValue, so they are told to hide before the pointers to
    // them are dropped.
    if (mBar != nullptr)
        mBar->HideStatus();
    if (mIndexingBar != nullptr)
        mIndexingBar->HideStatus();
    mBar = nullptr;
    mIndexingBar = nullptr;
}

void BrowserProgress::Show(const char* text)
{
    // A polling bar watches the value through the pointer: one call starts it.
    if (mBar != nullptr)
        mBar->ShowStatus(&mValue, true, text);
    if (mIndexingBar != nullptr && mIndexing)
        mIndexingBar->ShowStatus(&mValue, true, {});
}

void BrowserProgress::Finish()
{
    mValue = 1.0;
    for (IStatusBar* bar : {mBar, mIndexingBar}) {
        if (bar == nullptr || !bar->IsStatusShown())
            continue;
        bar->repaint();
        bar->startTimer(IStatusBar::kHideTimer, kTimeToHideMs);
    }
}

void BrowserProgress::Sample()
{
    const bool running = mRunning();
    if (running) {
        const std::uint32_t total = mState.mProgressTotal.load();
        const std::uint32_t count = mState.mProgressCount.load();
        // A total of 0 gives 0 instead of a division by zero; 30 of 120 gives 0.25.
        const double fraction = total > 0 ? static_cast<double>(std::min(count, total)) / total : 0.0;
        const double shown = std::min(kLastRunningValue, std::max(fraction, 0.001));
        if (!mIndexing) {
            mIndexing = true;
            mValue = shown;
            Show(kIndexingText);
        } else {
            // 50 of 100 followed by 60 of 200 stays at 0.5.
            mValue = std::max(mValue, shown); // never backwards within a pass
        }
    } else if (mIndexing) {
        mIndexing = false;
        Finish();
    }
}

void BrowserProgress::ShowImport(std::size_t done, std::size_t total)
{
    if (total == 0 || mIndexing)
        return;
    const double fraction = static_cast<double>(std::min(done, total)) / static_cast<double>(total);
    if (done >= total) {
        // Finish skips a bar that is not shown, so an import whose first report is already
        // complete is shown here first.
        if (mBar != nullptr && !mBar->IsStatusShown()) {
            mValue = kLastRunningValue;
            Show(kImportingText);
        }
        Finish();
        return;
    }
    mValue = std::max(fraction, 0.001);
    Show(kImportingText);
}

} // namespace Kestova::JuceKestovaLib
