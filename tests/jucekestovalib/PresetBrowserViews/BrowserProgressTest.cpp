// The browser's progress feed over the database pass's counters and over imports, shown on a
// drawn progress bar and an arc: the text reads "Indexing presets: NN%", the sampled values never
// fall while the pass finds more files, and the bars hide a second after the end.

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserProgress.h"
#include "jucekestovalib/src/widgets/StatusBar.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Kestova::JuceKestovaLib;

namespace {

// The percentage a text ends with ("Indexing presets: 42%" -> 42); -1 without one.
int PercentOf(const std::string& text)
{
    const std::size_t colon = text.rfind(": ");
    if (colon == std::string::npos || text.empty() || text.back() != '%')
        return -1;
    return std::atoi(text.c_str() + colon + 2);
}

struct Feed
{
    PresetIndexState state;
    std::atomic<bool> running{false};
    ProgressBar bar{"Browser Progress"};
    CircularStatusBar arc{"Browser Indexing"};
    BrowserProgress progress{[this] { return running.load(); }, state};

    Feed()
    {
        bar.setSize(240, 20);
        bar.SetFullHide(true);
        bar.SetConcatenatePercentAndStatus(true);
        bar.setVisible(true);
        arc.setSize(16, 16);
        arc.setVisible(true);
        progress.Attach(&bar, &arc);
    }
    ~Feed() { progress.Detach(); }
};

} // namespace

TEST(BrowserProgress, IndexingShowsARisingPercentageAndHidesASecondAfterTheEnd)
{
    Feed feed;
    EXPECT_FALSE(feed.bar.IsStatusShown()) << "nothing runs yet";
    feed.running = true;
    feed.state.mProgressTotal = 500; // the first folder found
    std::vector<int> sampled;
    // 2,000 presets found in four folders while the pass goes: the total grows under the count.
    for (std::uint32_t count = 0; count <= 2000; count += 100) {
        feed.state.mProgressCount = count;
        if (count == 400)
            feed.state.mProgressTotal = 2000;
        feed.progress.Sample();
        ASSERT_TRUE(feed.bar.IsStatusShown());
        // The bar's own poll takes the value into its text.
        feed.bar.timerCallback(IStatusBar::kPollTimer);
        const std::string text = feed.bar.GetText();
        ASSERT_EQ(text.rfind(BrowserProgress::kIndexingText, 0), 0u) << text;
        sampled.push_back(PercentOf(text));
    }
    for (std::size_t i = 1; i < sampled.size(); ++i)
        EXPECT_GE(sampled[i], sampled[i - 1]) << "sample " << i << " fell";
    EXPECT_GT(sampled.back(), sampled.front());
    EXPECT_LT(sampled.back(), 101);
    EXPECT_TRUE(feed.arc.IsStatusShown()) << "the arc turns while the pass indexes";

    feed.running = false;
    const auto end = std::chrono::steady_clock::now();
    feed.progress.Sample();
    EXPECT_DOUBLE_EQ(feed.progress.GetValue(), 1.0);
    EXPECT_TRUE(feed.bar.isTimerRunning(IStatusBar::kHideTimer));
    while (feed.bar.IsStatusShown() && std::chrono::steady_clock::now() - end < std::chrono::seconds(5))
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_FALSE(feed.bar.IsStatusShown());
    EXPECT_FALSE(feed.arc.IsStatusShown());
    EXPECT_GE(std::chrono::steady_clock::now() - end, std::chrono::milliseconds(BrowserProgress::kTimeToHideMs))
        << "not before its second";
    const juce::Image image = ZephGuiTest::Snapshot(feed.bar);
    EXPECT_EQ(image.getPixelAt(120, 10).getAlpha(), 0) << "a hidden full-hide bar draws nothing";
}

TEST(BrowserProgress, ImportsCountTheirFiles)
{
    Feed feed;
    feed.bar.SetForegroundColour(juce::Colour(0xFF30C060u));
    feed.progress.ShowImport(1, 3);
    feed.bar.timerCallback(IStatusBar::kPollTimer);
    EXPECT_EQ(feed.bar.GetText(), std::string(BrowserProgress::kImportingText) + ": 33%");
    EXPECT_FALSE(feed.arc.IsStatusShown()) << "the arc is the pass's";
    const juce::Image image = ZephGuiTest::Snapshot(feed.bar);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"a third filled", 40, 3, juce::Colour(0xFF30C060u), 4}}, "import"));
    feed.progress.ShowImport(2, 3);
    feed.bar.timerCallback(IStatusBar::kPollTimer);
    EXPECT_EQ(feed.bar.GetText(), std::string(BrowserProgress::kImportingText) + ": 67%");
    feed.progress.ShowImport(3, 3);
    EXPECT_TRUE(feed.bar.isTimerRunning(IStatusBar::kHideTimer)) << "the end hides after a while";
    // A single quick import still shows its end.
    Feed single;
    single.progress.ShowImport(1, 1);
    EXPECT_TRUE(single.bar.IsStatusShown());
    EXPECT_TRUE(single.bar.isTimerRunning(IStatusBar::kHideTimer));
}
