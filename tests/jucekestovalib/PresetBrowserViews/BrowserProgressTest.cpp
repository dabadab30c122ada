// The browser's progress feed over the database pass's counters and over imports, written to a
// progress and a status parameter and shown by the bar the screen binds to them (built from GUI
// XML over a parameter table): the text reads "Indexing presets: NN%", the sampled values never
// fall while the pass finds more files, the bar hides a second after the end and the feed then
// goes back to idle; the arc hears the pass start and end; an import that stores nothing ends
// as a failure.

#include "jucekestovalib/src/PresetBrowser/Playlists/BrowserProgress.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/widgets/StatusBar.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

// The writer addresses the two parameters by these ids, whereas the XML binds the bar to them by
// the names given in table.Add.
constexpr std::uint32_t kFeedProgressId = 0x80000020u;
constexpr std::uint32_t kFeedStatusId = 0x80000021u;

// The percentage a text ends with ("Indexing presets: 42%" -> 42); -1 without one.
int PercentOf(const std::string& text)
{
    // For "Indexing presets: 42%" the last ": " is at index 16, so the digits start at 18; atoi
    // stops at the percent sign.
    const std::size_t colon = text.rfind(": ");
    if (colon == std::string::npos || text.empty() || text.back() != '%')
        return -1;
    return std::atoi(text.c_str() + colon + 2);
}

// Joins the whole path in one object: counters in state, Sample or the import calls on progress,
// the writer, the parameter table, and the bar that reads it. The lambdas capture this, so a Feed
// must stay where it was built.
struct Feed
{
    PresetIndexState state;
    std::atomic<bool> running{false};
    // A clock moved by hand for the feed's return to idle. The bar's own hide timer does not use
    // it and runs in real time.
    std::uint32_t now = 1000;
    BrowserProgress progress{[this] { return running.load(); }, state};
    // Each write in order, kept beside the table so that tests can also count writes.
    std::vector<std::pair<double, std::string>> written;
    std::vector<bool> heard;

    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    StatusBarControlled<ProgressBar>* bar = nullptr;

    Feed()
    {
        BuilderTest::FillParameters(table);
        // Both parameters must exist before BuildUI, which resolves the names in the XML.
        table.Add(kFeedProgressId, {"Browser Progress", {}, 0.0f, 0.0f});
        table.Add(kFeedStatusId, {"Browser Status", {}, 0.0f, 0.0f, 64});
        root.setSize(240, 20);
        builder = std::make_unique<BuilderTest::TestBuilder>(table, &root);
        const std::string xml = R"(<rootnode><components x="0" y="0" w="240" h="20">
  <progressbar title="Browser Progress" x="0" y="0" w="240" h="20" full-hide="1" time-to-hide="1000"
               concatenate-percent-and-status="1" bg-color="FF202020" fg-color="FF30C060">
    <multiple_params param="Browser Progress"/><multiple_params param="Browser Status"/>
  </progressbar></components></rootnode>)";
        // Stored instead of asserted, since googletest's fatal assertions cannot be used in a
        // constructor; each test checks it before touching the bar.
        built = builder->BuildUI(files.Write("progress.xml", xml), "zeph", false);
        // Not owned here, and null if the component is missing or of another type.
        bar = dynamic_cast<StatusBarControlled<ProgressBar>*>(builder->FindComponent("Browser Progress"));
        progress.SetClock([this] { return now; });
        // As the plug-in's controller writes them: the status, then the fraction.
        progress.SetWriter([this](double value, const std::string& status) {
            written.emplace_back(value, status);
            table.SetDataFromOutside(kFeedStatusId, status);
            table.SetFromOutside(kFeedProgressId, static_cast<float>(value));
        });
        progress.SetIndexingObserver([this](bool indexing) { heard.push_back(indexing); });
    }
    // Members die in reverse order, so written, the table and the bar are gone before progress.
    // Without the writer, a late write cannot reach them.
    ~Feed() { progress.SetWriter({}); }
    bool built = false;
};

} // namespace

TEST(BrowserProgress, IndexingShowsARisingPercentageHidesASecondAfterTheEndAndGoesIdle)
{
    Feed feed;
    ASSERT_TRUE(feed.built) << feed.builder->GetLastError();
    ASSERT_NE(feed.bar, nullptr);
    // With running still false and no earlier pass, a sample must stay silent.
    feed.progress.Sample();
    EXPECT_TRUE(feed.written.empty()) << "nothing runs yet, nothing is written";
    EXPECT_FALSE(feed.bar->IsStatusShown());

    feed.running = true;
    feed.state.mProgressTotal = 500; // the first folder found
    std::vector<int> sampled;
    // 2,000 presets found in four folders while the pass goes: the total grows under the count.
    for (std::uint32_t count = 0; count <= 2000; count += 100) {
        feed.state.mProgressCount = count;
        if (count == 400)
            feed.state.mProgressTotal = 2000;
        feed.progress.Sample();
        ASSERT_TRUE(feed.bar->IsStatusShown());
        // Polls by hand, so the bar picks up the new parameters without the message loop.
        feed.bar->timerCallback(IStatusBar::kPollTimer);
        const std::string text = feed.bar->GetText();
        // rfind with position 0 tests for a prefix: the result is 0 only if the text starts with
        // it.
        ASSERT_EQ(text.rfind(BrowserProgress::kIndexingText, 0), 0u) << text;
        sampled.push_back(PercentOf(text));
    }
    for (std::size_t i = 1; i < sampled.size(); ++i)
        EXPECT_GE(sampled[i], sampled[i - 1]) << "sample " << i << " fell";
    // Rules out a percentage that never falls merely because it never moves.
    EXPECT_GT(sampled.back(), sampled.front());
    EXPECT_LT(sampled.back(), 100) << "a running pass never reads 100%";
    EXPECT_EQ(feed.heard, std::vector<bool>{true}) << "the arc hears the start once";
    const std::size_t writes = feed.written.size();
    feed.progress.Sample();
    EXPECT_EQ(feed.written.size(), writes) << "an unchanged sample writes nothing";

    feed.running = false;
    // Taken before the sample that starts the hide timer, so the measured time can only be longer
    // than the timer's own and the lower bound below holds.
    const auto end = std::chrono::steady_clock::now();
    feed.progress.Sample();
    EXPECT_EQ(feed.heard, (std::vector<bool>{true, false}));
    ASSERT_FALSE(feed.written.empty());
    EXPECT_EQ(feed.written.back(), std::make_pair(1.0, std::string(BrowserProgress::kIndexedText)));
    EXPECT_EQ(feed.bar->GetText(), BrowserProgress::kIndexedText);
    EXPECT_TRUE(feed.bar->isTimerRunning(IStatusBar::kHideTimer));
    // Timers fire only while messages are dispatched, hence the slices of 20 ms. The ten-second
    // limit turns a bar that never hides into a failed check instead of an endless loop.
    while (feed.bar->IsStatusShown() && std::chrono::steady_clock::now() - end < std::chrono::seconds(10))
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_FALSE(feed.bar->IsStatusShown());
    EXPECT_GE(std::chrono::steady_clock::now() - end, std::chrono::milliseconds(BrowserProgress::kTimeToHideMs))
        << "not before its second";
    // The bar is 240 by 20, so the pixel read below lies in its middle.
    const juce::Image image = ZephGuiTest::Snapshot(*feed.bar);
    EXPECT_EQ(image.getPixelAt(120, 10).getAlpha(), 0) << "a hidden full-hide bar draws nothing";

    // Idle again once the bar has had its second, not before.
    feed.now += BrowserProgress::kTimeToHideMs;
    // The hand clock has moved by exactly the hide time, which is not yet enough; the further 400
    // below brings the idle write of 0 and an empty status.
    feed.progress.Sample();
    EXPECT_EQ(feed.written.back().first, 1.0) << "too early for idle";
    feed.now += 400;
    feed.progress.Sample();
    EXPECT_EQ(feed.written.back(), std::make_pair(0.0, std::string()));
    EXPECT_FALSE(feed.bar->IsStatusShown()) << "idle shows nothing";
}

TEST(BrowserProgress, ImportsCountTheirFilesAndAnImportThatStoresNothingEndsAsAFailure)
{
    struct Case
    {
        std::size_t total;
        std::size_t imported;
        std::vector<int> percents; // read after each file before the last
        const char* end;
    };
    // Shares are rounded to the nearest percent: 1 of 3 reads 33 and 2 of 3 reads 67. One stored
    // file out of three is still a success, and a single-file import has no percentage in between.
    const Case cases[] = {
        {3, 3, {33, 67}, BrowserProgress::kImportedText},
        {3, 1, {33, 67}, BrowserProgress::kImportedText},
        {1, 1, {}, BrowserProgress::kImportedText},
        {2, 0, {50}, BrowserProgress::kNothingImportedText},
        {1, 0, {}, BrowserProgress::kNothingImportedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.imported) + " of " + std::to_string(c.total));
        // A new feed per case, so no value, status or timer carries over.
        Feed feed;
        ASSERT_TRUE(feed.built) << feed.builder->GetLastError();
        std::vector<int> percents;
        // done counts finished files and stops at total - 1; the end is reported by FinishImport,
        // which takes the number stored, not the number tried.
        for (std::size_t done = 0; done < c.total; ++done) {
            feed.progress.ShowImport(done, c.total);
            feed.bar->timerCallback(IStatusBar::kPollTimer);
            EXPECT_EQ(feed.bar->GetText().rfind(BrowserProgress::kImportingText, 0), 0u) << feed.bar->GetText();
            // The call before the first file is checked for its prefix alone; the percentages
            // start with the first finished file.
            if (done > 0)
                percents.push_back(PercentOf(feed.bar->GetText()));
        }
        EXPECT_EQ(percents, c.percents);
        feed.progress.FinishImport(c.imported);
        EXPECT_EQ(feed.written.back(), std::make_pair(1.0, std::string(c.end)));
        EXPECT_EQ(feed.bar->GetText(), c.end);
        EXPECT_TRUE(feed.bar->isTimerRunning(IStatusBar::kHideTimer)) << "the end hides after a while";
        EXPECT_TRUE(feed.heard.empty()) << "the arc is the pass's";
    }
}

TEST(BrowserProgress, AnImportDuringAPassLeavesThePassBar)
{
    Feed feed;
    ASSERT_TRUE(feed.built) << feed.builder->GetLastError();
    feed.running = true;
    feed.state.mProgressTotal = 100;
    feed.state.mProgressCount = 40;
    feed.progress.Sample();
    feed.progress.ShowImport(0, 2);
    feed.progress.FinishImport(2);
    // The last write is still the pass's: 40 of 100 gives 0.4. The status holds the bare text, as
    // the percentage is joined to it by the bar.
    EXPECT_EQ(feed.written.back().second, BrowserProgress::kIndexingText);
    EXPECT_DOUBLE_EQ(feed.written.back().first, 0.4);
}
