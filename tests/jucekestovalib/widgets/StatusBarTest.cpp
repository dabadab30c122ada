// Status and progress bars built from GUI XML over a parameter table: the texts they show for the
// progress and status parameters, the hide after "time-to-hide", the drawn bar and arc probed on
// snapshots, and the checks of their parameter bindings.

#include "jucekestovalib/src/widgets/StatusBar.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

// Builds bars from XML with a test builder, then drives them by writing to the parameter table
// that the builder was given. A test builds first, looks up its bars by title, sets the status and
// progress from outside and reads back texts, timers and pixels. The two ids tie these steps
// together: the XML names the parameters, while the tests write through the ids. Two tests also
// drive a bar directly, without any parameter bound to it.
constexpr std::uint32_t kProgressId = 0x80000010u;
constexpr std::uint32_t kStatusId = 0x80000011u;

// Adds one float parameter and one data parameter. The binding checks rely on that difference:
// Status is refused as a first parameter, and a float such as Cutoff as a second.
void FillBarParameters(ParameterTable& table)
{
    table.Add(kProgressId, {"Progress", {}, 0.0f, 0.0f});
    table.Add(kStatusId, {"Status", {}, 0.0f, 0.0f, 64});
}

// Runs the message loop until `done` answers true or five seconds pass; answers `done`.
bool RunBarsUntil(const std::function<bool()>& done)
{
    // The limit is ten seconds on the steady clock, so a change of the system time neither
    // shortens nor stretches the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is asked before the clock, so one that already holds returns without running
    // the loop. Each pass dispatches messages for 10 ms, which is what lets the bars' timers fire
    // on this thread.
    while (!done() && std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    // Asked once more after the loop, so a condition met during the last slice still counts as
    // success.
    return done();
}

// The fixed page that most tests share. All four bars follow Progress; Joined and Apart also bind
// Status and, title and place aside, differ only in concatenate-percent-and-status. The extra text
// lands inside the same components element, so its coordinates are the root's. The area right of
// the arc, from x = 60 and y = 60, is free for elements whose pixels are probed.
std::string BarsXml(const std::string& extra)
{
    return R"(<rootnode><components x="0" y="0" w="200" h="120" bg-color="FF000000">
  <progressbar title="Plain" x="0" y="0" w="200" h="20" param="Progress" time-to-hide="150"
               bg-color="FF202020" fg-color="FF30C060" text-color="FFFFFFFF"/>
  <progressbar title="Joined" x="0" y="20" w="200" h="20" concatenate-percent-and-status="1" time-to-hide="150"
               bg-color="FF202020" fg-color="FF30C060">
    <multiple_params param="Progress"/><multiple_params param="Status"/>
  </progressbar>
  <progressbar title="Apart" x="0" y="40" w="200" h="20" time-to-hide="150" bg-color="FF202020" fg-color="FF30C060">
    <multiple_params param="Progress"/><multiple_params param="Status"/>
  </progressbar>
  <circularstatusbar title="Arc" x="0" y="60" w="60" h="60" radius="20" thickness="6" param="Progress"
                     bg-color="FF202020" fg-color="FFE04040"/>
  )" + extra + R"(
</components></rootnode>)";
}

// The builder is declared last and is therefore destroyed first, while the table and the root it
// was given still exist. Keep that order when adding members.
struct Bars
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    std::unique_ptr<BuilderTest::TestBuilder> builder;

    Bars()
    {
        // Both fills run before the builder is made, so the names used in the XML can be resolved
        // when a page is built. The binding checks also use Cutoff, which FillBarParameters does
        // not add.
        BuilderTest::FillParameters(table);
        FillBarParameters(table);
        // The same size as the page's components element, so a snapshot pixel has the coordinates
        // written in the XML.
        root.setSize(200, 120);
        builder = std::make_unique<BuilderTest::TestBuilder>(table, &root);
    }
    bool Build(const std::string& extra = {})
    {
        return builder->BuildUI(files.Write("bars.xml", BarsXml(extra)), "zeph", false);
    }
    template <typename T>
    T* Find(const char* name)
    {
        // Gives null for a component of another class as well as for a missing one, so a non-null
        // result also proves which class the builder chose.
        return dynamic_cast<T*>(builder->FindComponent(name));
    }
};

} // namespace

TEST(StatusBars, TextsFollowTheProgressAndStatusParameters)
{
    Bars bars;
    ASSERT_TRUE(bars.Build()) << bars.builder->GetLastError();
    auto* plain = bars.Find<StatusBarControlled<ProgressBar>>("Plain");
    auto* joined = bars.Find<StatusBarControlled<ProgressBar>>("Joined");
    auto* apart = bars.Find<StatusBarControlled<ProgressBar>>("Apart");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(joined, nullptr);
    ASSERT_NE(apart, nullptr);
    // A single param attribute binds the progress only, and -1 stands for no status parameter. The
    // ids have their top bit set, so as signed numbers they are negative too: test for -1, not for
    // a value below zero.
    EXPECT_EQ(plain->GetStatusParamId(), -1);
    EXPECT_EQ(joined->GetStatusParamId(), static_cast<std::int32_t>(kStatusId));
    EXPECT_EQ(plain->GetTimeToHide(), 150);

    // A null text means that this bar's text is not checked in that row.
    struct Case
    {
        const char* status;
        float progress;
        const char* plainText;
        const char* joinedText;
        const char* apartText;
        bool hideScheduled; // on the bars that have a status parameter
    };
    // 0.425 is shown as 43%, so the percentage is rounded, not cut off. Strictly between 0 and 1
    // the joined bar puts the status before the percentage and the other one shows the percentage
    // alone; at 0 and 1 both show just the status. Only the end value schedules a hide, even with
    // an empty status.
    const Case cases[] = {
        {"", 0.5f, "50%", "50%", "50%", false},
        {"Indexing presets", 0.5f, "50%", "Indexing presets: 50%", "50%", false},
        {"Indexing presets", 0.425f, "43%", "Indexing presets: 43%", "43%", false},
        {"Done", 1.0f, nullptr, "Done", "Done", true},
        {"Waiting", 0.0f, nullptr, "Waiting", "Waiting", false},
        {"", 1.0f, nullptr, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " at " + std::to_string(c.progress));
        // Hiding each bar first keeps a hide scheduled by one row, such as "Done" at 1.0, from
        // being seen in the next row, which expects none.
        for (IStatusBar* bar : {static_cast<IStatusBar*>(plain), static_cast<IStatusBar*>(joined),
                                static_cast<IStatusBar*>(apart)})
            bar->HideStatus();
        // The status goes in before the progress, so the new text is already there when the
        // progress change arrives.
        bars.table.SetDataFromOutside(kStatusId, c.status);
        bars.table.SetFromOutside(kProgressId, c.progress);
        if (c.plainText != nullptr) {
            EXPECT_EQ(plain->GetText(), c.plainText);
        }
        if (c.joinedText != nullptr) {
            EXPECT_EQ(joined->GetText(), c.joinedText);
        }
        if (c.apartText != nullptr) {
            EXPECT_EQ(apart->GetText(), c.apartText);
        }
        EXPECT_EQ(joined->isTimerRunning(IStatusBar::kHideTimer), c.hideScheduled);
        EXPECT_EQ(apart->isTimerRunning(IStatusBar::kHideTimer), c.hideScheduled);
    }
}

TEST(StatusBars, DoneBarsHideAfterTheirTimeAndNewProgressCancelsTheHide)
{
    Bars bars;
    ASSERT_TRUE(bars.Build()) << bars.builder->GetLastError();
    auto* joined = bars.Find<StatusBarControlled<ProgressBar>>("Joined");
    auto* plain = bars.Find<StatusBarControlled<ProgressBar>>("Plain");
    ASSERT_NE(joined, nullptr);
    bars.table.SetDataFromOutside(kStatusId, "Importing");
    bars.table.SetFromOutside(kProgressId, 0.3f);
    EXPECT_TRUE(joined->IsStatusShown());
    bars.table.SetFromOutside(kProgressId, 1.0f);
    // No messages are dispatched between setting 1.0 and this check, so the 150 ms timer cannot
    // have fired yet, however slow the machine is.
    EXPECT_TRUE(joined->IsStatusShown()) << "the end's text stays a while";
    EXPECT_EQ(joined->GetText(), "Importing");
    // A new run before the hide cancels it.
    bars.table.SetFromOutside(kProgressId, 0.6f);
    EXPECT_FALSE(joined->isTimerRunning(IStatusBar::kHideTimer));
    // Reaching the end again schedules a fresh hide, which the wait below needs because 0.6
    // cancelled the first one.
    bars.table.SetFromOutside(kProgressId, 1.0f);
    EXPECT_TRUE(RunBarsUntil([&] { return !joined->IsStatusShown() && !plain->IsStatusShown(); }));

    const juce::Image image = ZephGuiTest::Snapshot(bars.root);
    // The point lies in the Joined bar, which covers rows 20 to 39. At progress 1.0 a shown bar
    // would be filled there, so the background colour proves that the fill is gone while the
    // component itself is still drawn.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"hidden bar keeps its background", 150, 30, juce::Colour(0xFF202020u)}},
                                         "hidden"));
}

// "time-to-hide": a status bar reads its element's own value only, a progress bar its style's too.
TEST(StatusBars, TheStatusBarsHideTimeIsItsElementsOwnAndTheProgressBarsMayComeFromItsStyle)
{
    Bars bars;
    // The three possible sources have different values: 5000 in the style, 250 on the element and
    // 1000 when neither applies. The number read back therefore tells where it came from, and
    // Styled giving the same 1000 as Default shows that its style was ignored.
    const std::string path = bars.files.Write("hide.xml", R"(<rootnode><predefined-styles>
  <predefined-style title="slow" time-to-hide="5000"/></predefined-styles>
<components x="0" y="0" w="200" h="120">
  <statusbar title="Styled" x="0" y="0" w="200" h="20" param="Progress" predefined-style="slow"/>
  <statusbar title="Own" x="0" y="20" w="200" h="20" param="Progress" predefined-style="slow" time-to-hide="250"/>
  <statusbar title="Default" x="0" y="40" w="200" h="20" param="Progress"/>
  <progressbar title="StyledProgress" x="0" y="60" w="200" h="20" param="Progress" predefined-style="slow"/>
</components></rootnode>)");
    ASSERT_TRUE(bars.builder->BuildUI(path, "zeph", false)) << bars.builder->GetLastError();
    struct Case
    {
        const char* name;
        std::int32_t hide;
    };
    for (const Case& c : {Case{"Styled", 1000}, Case{"Own", 250}, Case{"Default", 1000}}) {
        auto* bar = bars.Find<StatusBarControlled<StatusBar>>(c.name);
        ASSERT_NE(bar, nullptr) << c.name;
        EXPECT_EQ(bar->GetTimeToHide(), c.hide) << c.name;
    }
    auto* progress = bars.Find<StatusBarControlled<ProgressBar>>("StyledProgress");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetTimeToHide(), 5000);
}

TEST(StatusBars, BarAndArcAreDrawnFromTheValue)
{
    Bars bars;
    // This bar has no param, so table changes do not reach it and it stays inactive until the test
    // calls SetProgress. It is also why it is looked up as a plain ProgressBar below.
    ASSERT_TRUE(bars.Build(R"(<progressbar title="Gone" x="100" y="60" w="100" h="20" full-hide="1"
                                  bg-color="FF2040A0" fg-color="FF30C060"/>)"))
        << bars.builder->GetLastError();
    auto* arc = bars.Find<StatusBarControlled<CircularStatusBar>>("Arc");
    auto* gone = bars.Find<ProgressBar>("Gone");
    ASSERT_NE(arc, nullptr);
    ASSERT_NE(gone, nullptr);
    EXPECT_FLOAT_EQ(arc->GetRadius(), 20.0f);
    EXPECT_FLOAT_EQ(arc->GetThickness(), 6.0f);

    bars.table.SetFromOutside(kProgressId, 0.25f);
    EXPECT_EQ(arc->GetText(), "25%") << "the drawable text is set, the arc does not draw it";
    // At 0.25 the 200 pixel bar is filled up to x = 50, hence probes at 45 and 60. The arc runs
    // clockwise from twelve to three; its probe at (44, 76) is 14 right of and 14 above the
    // centre, about 19.8 away, so on the ring and midway along the arc. The inactive full-hide bar
    // leaves the root's black visible, not even its own background.
    juce::Image image = ZephGuiTest::Snapshot(bars.root);
    // The arc's centre is (30, 90) in the root; its ring runs at radius 20.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {
                                             {"bar filled at a tenth", 20, 10, juce::Colour(0xFF30C060u), 8},
                                             {"bar filled at a fifth", 45, 10, juce::Colour(0xFF30C060u), 8},
                                             {"bar empty past a quarter", 60, 10, juce::Colour(0xFF202020u), 8},
                                             {"arc at half past one", 44, 76, juce::Colour(0xFFE04040u), 40},
                                             {"no arc at six", 30, 110, juce::Colour(0xFF202020u), 4},
                                             {"no arc at nine", 10, 90, juce::Colour(0xFF202020u), 4},
                                             {"no arc at the centre", 30, 90, juce::Colour(0xFF202020u), 4},
                                             {"full hide draws nothing", 150, 70, juce::Colour(0xFF000000u), 2},
                                         },
                                         "quarter"));

    bars.table.SetDataFromOutside(kStatusId, "Indexing presets");
    bars.table.SetFromOutside(kProgressId, 0.5f);
    // Half of this bar's 100 pixels, starting at x = 100, fills it to x = 150. The probes at 120
    // and 180 lie on either side of that edge.
    gone->SetProgress(0.5);
    image = ZephGuiTest::Snapshot(bars.root);
    // The picture is written only when the variable's first character is 1; unset or otherwise,
    // the test leaves no file.
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "StatusBars-half.png");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {
                                             {"arc at six", 30, 110, juce::Colour(0xFFE04040u), 40},
                                             {"no arc at nine", 10, 90, juce::Colour(0xFF202020u), 4},
                                             {"active full-hide bar filled", 120, 70, juce::Colour(0xFF30C060u), 8},
                                             {"active full-hide bar background", 180, 70, juce::Colour(0xFF2040A0u), 8},
                                         },
                                         "half"));
}

// A value outside 0 to 1 draws a moving segment instead of a fill. The rows follow a = 1.4 x the
// elapsed part of a 2 s cycle, with the segment from (a - 0.4) x W to a x W, clipped to the bar.
// At 1.999 s, a = 1.3993, so with W = 200 it starts at 199.86 and its end, 279.86, is clipped to
// 200.
TEST(StatusBars, IndeterminateSegmentCrossesTheBarEveryTwoSeconds)
{
    struct Case
    {
        double value;
        std::int64_t ticks; // 100 ns
        float start, end;
    };
    const Case cases[] = {
        {0.5, 0, 0.0f, 100.0f},                        // in range: filled from the left
        {1.5, 0, 0.0f, 0.0f},                          // the cycle starts empty
        {1.5, 10000000, 60.0f, 140.0f},                // 1 s: a = 0.7, a segment of 0.4 x W
        {-1.0, 10000000 + 20000000, 60.0f, 140.0f},    // one cycle later, the same place
        {1.5, 19990000, 199.86f, 200.0f},              // 1.999 s: leaving on the right
    };
    for (const Case& c : cases) {
        // The time is passed in as ticks, so the spans can be checked without waiting. The
        // tolerance of 0.05 is still fine enough to tell 199.86 from 200.
        const auto [start, end] = ProgressBar::FilledSpan(c.value, 200.0f, c.ticks);
        EXPECT_NEAR(start, c.start, 0.05f) << c.value << " at " << c.ticks;
        EXPECT_NEAR(end, c.end, 0.05f) << c.value << " at " << c.ticks;
    }
    ProgressBar bar("Busy");
    bar.setSize(200, 20);
    bar.setVisible(true);
    bar.SetProgress(1.5);
    EXPECT_TRUE(bar.IsStatusShown());
    EXPECT_TRUE(bar.isTimerRunning(IStatusBar::kPollTimer)) << "the animation polls";
    bar.SetProgress(0.5);
    // Going back into range must stop the polling that 1.5 started, or the bar would keep its
    // timer running with nothing to animate.
    EXPECT_FALSE(bar.isTimerRunning(IStatusBar::kPollTimer)) << "an in-range internal value waits for the next call";
}

TEST(StatusBars, BindingsAreChecked)
{
    struct Case
    {
        const char* xml;
        // Matched as a part of the builder's error, so the full message may hold more than this
        // text.
        const char* error; // empty: built
    };
    const Case cases[] = {
        {R"(<progressbar title="X" x="0" y="0" w="10" h="10" param="Status"/>)",
         "StatusBar first param should be a float (Progress)"},
        {R"(<progressbar title="X" x="0" y="0" w="10" h="10"><multiple_params param="Progress"/><multiple_params param="Cutoff"/></progressbar>)",
         "StatusBar second param should be a data parameter"},
        {R"(<statusbar title="X" x="0" y="0" w="10" h="10"><multiple_params param="Progress"/><multiple_params param="Status"/><multiple_params param="Cutoff"/></statusbar>)",
         ""},
        {R"(<circularstatusbar title="X" x="0" y="0" w="10" h="10" thickness="2"/>)", "Attribute (radius) required"},
        {R"(<statusbar title="X" x="0" y="0" w="10" h="10"/>)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new page and builder for each row, so neither the title X nor an earlier error carries
        // over to the next one.
        Bars bars;
        const bool built = bars.Build(c.xml);
        if (*c.error == '\0') {
            ASSERT_TRUE(built) << bars.builder->GetLastError();
            SmartComponent* component = bars.builder->FindComponent("X");
            // With parameters the builder makes the controlled class, without them the plain one.
            // Both rows expected to build are accepted here, and the status id is checked only
            // where the class has one.
            if (auto* bound = dynamic_cast<StatusBarControlled<StatusBar>*>(component))
                EXPECT_EQ(bound->GetStatusParamId(), -1) << "three parameters: no status parameter";
            else
                EXPECT_NE(dynamic_cast<StatusBar*>(component), nullptr);
        } else {
            EXPECT_FALSE(built);
            EXPECT_NE(bars.builder->GetLastError().find(c.error), std::string::npos) << bars.builder->GetLastError();
        }
    }
}

TEST(StatusBars, PlainStatusBarShowsJuceProgressChild)
{
    Bars bars;
    ASSERT_TRUE(bars.Build(R"(<statusbar title="Child" x="0" y="100" w="200" h="20" fg-color="FF30C060"/>)"))
        << bars.builder->GetLastError();
    auto* bar = bars.Find<StatusBar>("Child");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsStatusShown());
    double value = 0.5;
    // The bar gets the address of the value and not a number, so the variable has to outlive the
    // time the bar is shown.
    bar->ShowStatus(&value, false, "Reading");
    ASSERT_TRUE(bar->IsStatusShown());
    // In the status bar's own coordinates, so y is 1 and not 101. Of its 200 x 20 pixels the child
    // leaves one row free at the top, one at the bottom and one column at the right.
    EXPECT_EQ(bar->GetBar()->getBounds(), juce::Rectangle<int>(0, 1, 199, 18));
    EXPECT_EQ(bar->GetBar()->findColour(juce::ProgressBar::foregroundColourId), juce::Colour(0xFF30C060u));
    bar->HideStatus();
    EXPECT_FALSE(bar->IsStatusShown());
    // Hiding takes the child out of the bar rather than just making it invisible, so nothing is
    // left that could still read the local value.
    EXPECT_EQ(bar->getNumChildComponents(), 0);
}
