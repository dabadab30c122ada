// A test screen of two text boxes (a plain one and one bound to a text parameter), built by the real
// builder, with a result list whose marquee is on below them, shown in a window of the test
// display and driven by the X server's test pointer and keyboard (XTEST): every typed character
// reaches the boxes' listeners as a text change (and the bound box's parameter); a click elsewhere
// ends an edit, validated, and closes the bound box's gesture; Tab moves the keys into the next box;
// a box that cannot be edited shows its disabled colour; the list's
// hovered row whose text overflows scrolls it, while a row whose text fits, and the list without
// the pointer, draw nothing at all; the wheel scrolls a box that shows its scrollbar.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "ScreenWindow.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/widgets/ResultList.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "support/gui/GuiTestSupport.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace text_and_list_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;

constexpr std::uint32_t kLabelId = 0x80000040u;
// The list's place in the screen and its row height.
constexpr int kListX = 20, kListY = 140, kListW = 240, kRowH = 24;

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

// Pixels of two pictures of one size that differ by more than `tolerance` on a channel.
int DifferingPixels(const juce::Image& a, const juce::Image& b, int tolerance)
{
    int n = 0;
    for (int y = 0; y < std::min(a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < std::min(a.getWidth(), b.getWidth()); ++x) {
            const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            n += std::abs(p.getRed() - q.getRed()) > tolerance || std::abs(p.getGreen() - q.getGreen()) > tolerance ||
                 std::abs(p.getBlue() - q.getBlue()) > tolerance;
        }
    return n;
}

template <typename Condition>
bool PumpUntil(Condition done, int seconds = 10)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < limit)
        Pump(10);
    return done();
}

class TextChanges : public DeclarativeUI::ISmartComponentListener
{
public:
    TextChanges() : ISmartComponentListener("TextChanges") {}
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentTextChanged(DeclarativeUI::SmartComponent* component) override
    {
        seen[component->getName().toStdString()].push_back(dynamic_cast<TextBox&>(*component).GetValue());
    }
    void onSmartComponentTextEditFinished(DeclarativeUI::SmartComponent* component, bool validated) override
    {
        finished[component->getName().toStdString()].push_back(validated);
    }
    std::map<std::string, std::vector<std::string>> seen;
    std::map<std::string, std::vector<bool>> finished;
};

class Rows : public ISRows
{
public:
    int GetNumRows() override { return static_cast<int>(texts.size()); }
    std::string GetCellText(int row, int) override
    {
        return row >= 0 && row < GetNumRows() ? texts[static_cast<std::size_t>(row)] : std::string();
    }
    void OnRowsChanged() override {}
    std::vector<std::string> texts{"Short", "Filter Envelope Amount : 12.5 % --> 87.5 % after a long drag"};
};

ResultListAttributes ListAttributes()
{
    ResultListAttributes a;
    a.mFont = "DejaVu Sans";
    a.mFontSize = 14.0f;
    a.mRowHeight = static_cast<float>(kRowH);
    a.mHoverBgColour = juce::Colour(0xFF303A44u);
    a.mActiveBgColour = juce::Colour(0xFF1F4A4Au);
    a.mHoverTextColour = juce::Colours::white;
    a.mActiveTextColour = juce::Colours::white;
    a.mSecondaryTextColour = juce::Colours::grey;
    return a;
}

class MarqueeList : public ResultList
{
public:
    explicit MarqueeList(Rows& rows) : ResultList("History", ListAttributes(), rows)
    {
        mColumns.resize(1);
        mColumns[0].mRelativeWidth = 1.0f;
        mColumns[0].mRelativeMargin = 0.005f;
        mColumns[0].mJustification = 33;
        mDeferredClicks = false;
        mExtraRows = 0;
        mMarqueeEnabled = true;
        SetBackgroundColour(juce::Colour(0xFF1E2026u));
        SetTextColour(juce::Colour(0xFFE8E8E8u));
    }
};

class TextAndListScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameters.Add(kLabelId, {"Label", {}, 0.0f, 0.0f, 32, std::vector<std::uint8_t>(32, 0)});
        const std::string xml = R"(<rootnode><components x="0" y="0" w="480" h="220" bg-color="FF141519">
  <textbox title="Name" x="20" y="20" w="240" h="28" editable="1" bg-color="FF20252B" text-color="FFE8E8E8"/>
  <textbox title="Label" param="Label" x="20" y="70" w="240" h="28" editable="1" bg-color="FF20252B" text-color="FFE8E8E8"/>
  <textbox title="Fixed" x="20" y="104" w="110" h="28" bg-color="FF20252B" disable-color="FF604020" text-color="FFE8E8E8"/>
  <textbox title="Hint" x="150" y="104" w="110" h="28" editable="1" bg-color="FF000000" text-color="FFFFFFFF" fontsize="16" empty-text="MMMM"/>
  <textbox title="Notes" x="300" y="140" w="160" h="64" editable="1" multiline="1" show-scrollbar="1" bg-color="FF20252B" text-color="FFE8E8E8" fontsize="14"/>
</components></rootnode>)";
        ASSERT_TRUE(builder.BuildUI(files.Write("text_and_list.xml", xml), "", false)) << builder.GetLastError();
        list = std::make_unique<MarqueeList>(rows);
        list->setBounds(kListX, kListY, kListW, 2 * kRowH);
        root.addAndMakeVisible(list.get());
        list->UpdateAfterChildrenLoading();
        list->UpdateLayout();
        for (const char* name : {"Name", "Label"})
            builder.FindComponent(name)->AddListener(&changes);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override
    {
        for (const char* name : {"Name", "Label"})
            if (auto* box = builder.FindComponent(name))
                box->RemoveListener(&changes);
        WidgetScreen::Hide(root);
        if (list != nullptr)
            root.removeChildComponent(list.get());
    }
    bool TypeInto(const std::string& box, int x, int y, const std::string& text)
    {
        if (!XWindow::Tap(window, x, y, [] { Pump(20); }))
            return false;
        PumpUntil([&] { return builder.FindComponent(box)->hasKeyboardFocus(true); }, 5);
        std::string error;
        const bool typed = XWindow::Type(text, [] { Pump(20); }, error);
        EXPECT_TRUE(typed) << error;
        return typed;
    }
    // The list's row `row` as the screen shows it now.
    juce::Image Row(int row)
    {
        const juce::Image screen = WidgetScreen::Capture(window);
        return screen.getClippedImage({kListX, kListY + row * kRowH, kListW, kRowH}).createCopy();
    }
    // Drawing requests the window got over `seconds` with the pointer where it is.
    long DamageOver(double seconds)
    {
        if (!XWindow::StartDamageCount(window))
            return -1;
        XWindow::DamageCount count;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Pump(20);
            XWindow::PollDamage(count);
        }
        XWindow::StopDamageCount();
        return count.reports;
    }

    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    Rows rows;
    std::unique_ptr<MarqueeList> list;
    TextChanges changes;
    unsigned long window = 0;
};

TEST_F(TextAndListScreen, TypedKeysReachTheListenersAndAnOverflowingHoveredRowScrollsAlone)
{
    // Each typed character is one change the listeners hear, with the text it made.
    ASSERT_TRUE(TypeInto("Name", 140, 34, "ab"));
    ASSERT_TRUE(PumpUntil([&] { return changes.seen["Name"].size() >= 2; }));
    EXPECT_EQ(changes.seen["Name"], (std::vector<std::string>{"a", "ab"}));
    ASSERT_TRUE(TypeInto("Label", 140, 84, "xy"));
    ASSERT_TRUE(PumpUntil([&] { return changes.seen["Label"].size() >= 2; }));
    EXPECT_EQ(changes.seen["Label"], (std::vector<std::string>{"x", "xy"}));
    const std::vector<std::uint8_t>& label = parameters.Find(kLabelId)->mData;
    ASSERT_GE(label.size(), 3u);
    EXPECT_EQ(std::string(label.begin(), label.begin() + 3), std::string("xy\0", 3)) << "the bound box wrote its parameter";
    // Return ends the edit: no caret blinks on the screen after it.
    std::string keyError;
    ASSERT_TRUE(XWindow::Key("Return", XWindow::KeyAction::kTap, [] { Pump(20); }, keyError)) << keyError;
    // A showing of the parameter's own value is no edit: the listeners hear nothing of it.
    const std::size_t heard = changes.seen["Label"].size();
    parameters.SetDataFromOutside(kLabelId, "zz");
    Pump(100);
    EXPECT_EQ(changes.seen["Label"].size(), heard);

    // The pointer out of the list: nothing draws.
    ASSERT_TRUE(XWindow::Move(window, 280, 200, [] { Pump(20); }));
    Pump(300);
    EXPECT_EQ(DamageOver(1.5), 0) << "the idle screen draws nothing";
    // The short row hovered: it lights once, then nothing more draws.
    ASSERT_TRUE(XWindow::Move(window, kListX + 40, kListY + kRowH / 2, [] { Pump(20); }));
    ASSERT_TRUE(PumpUntil([&] { return list->GetHoveredRow() == 0; }));
    Pump(300);
    EXPECT_EQ(DamageOver(1.5), 0) << "a hovered row whose text fits does not scroll";
    // The long row hovered: after its wait its text scrolls (a later picture of the row differs).
    ASSERT_TRUE(XWindow::Move(window, kListX + 40, kListY + kRowH + kRowH / 2, [] { Pump(20); }));
    ASSERT_TRUE(PumpUntil([&] { return list->GetHoveredRow() == 1; }));
    Pump(100);
    const juce::Image first = Row(1);
    ASSERT_TRUE(first.isValid());
    bool moved = false;
    juce::Image later;
    PumpUntil([&] {
        later = Row(1);
        moved = later.isValid() && DifferingPixels(first, later, 24) > 20;
        return moved;
    });
    EXPECT_TRUE(moved) << "the overflowing text scrolls";
    EXPECT_GT(DamageOver(0.5), 0) << "and keeps drawing while it is hovered";
    // Left again: the text goes back to its start and the screen stands still.
    ASSERT_TRUE(XWindow::Move(window, 280, 200, [] { Pump(20); }));
    ASSERT_TRUE(PumpUntil([&] { return list->GetHoveredRow() == -1; }));
    Pump(300);
    EXPECT_EQ(DamageOver(1.5), 0) << "no scrolling after the pointer left";
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1' && later.isValid()) {
        ZephGuiTest::WritePng(first, ZephGuiTest::ArtifactFolder() / "marquee-start.png");
        ZephGuiTest::WritePng(later, ZephGuiTest::ArtifactFolder() / "marquee-scrolled.png");
    }
}

// A bound box typed into and then left by a click on the screen's ground: the edit is validated
// once and the parameter's gesture opened once and closed once; the plain box is validated the same
// way. Tab from the plain box hands the keys to the next box's editor. The box that cannot be edited
// shows its disabled colour, the editable one its own; the empty box's hint is drawn in its text
// colour, partly transparent.
TEST_F(TextAndListScreen, AClickElsewhereValidatesAndClosesTheGestureAndTabMovesOn)
{
    const juce::Image first = WidgetScreen::Capture(window, 200);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.getPixelAt(30, 108).getARGB() & 0xFFFFFFu, 0x604020u) << "a box that cannot be edited";
    EXPECT_EQ(first.getPixelAt(30, 74).getARGB() & 0xFFFFFFu, 0x20252Bu) << "an editable box";
    // The hint "MMMM" in white at 0xB3 over black: its strokes reach about 179, never full white,
    // and well above a half-transparent grey.
    int brightest = 0;
    for (int y = 104; y < 132; ++y)
        for (int x = 150; x < 260; ++x)
            brightest = std::max(brightest, static_cast<int>(first.getPixelAt(x, y).getRed()));
    EXPECT_GT(brightest, 150) << "the hint follows the text colour";
    EXPECT_LT(brightest, 200) << "partly transparent";

    const ParameterTable::Parameter& label = *parameters.Find(kLabelId);
    ASSERT_TRUE(TypeInto("Label", 140, 84, "ab"));
    ASSERT_TRUE(PumpUntil([&] { return changes.seen["Label"].size() >= 2; }));
    EXPECT_EQ(label.mGestureBegins, 1);
    EXPECT_EQ(label.mGestureEnds, 0) << "the edit is still open";
    // A click on the ground, where nothing takes the keys.
    ASSERT_TRUE(XWindow::Tap(window, 150, 205, [] { Pump(20); }));
    ASSERT_TRUE(PumpUntil([&] { return !changes.finished["Label"].empty(); })) << "the click validated the text";
    EXPECT_EQ(changes.finished["Label"], std::vector<bool>{true});
    EXPECT_EQ(label.mGestureBegins, 1);
    EXPECT_EQ(label.mGestureEnds, 1) << "the host's gesture is closed";
    EXPECT_EQ(std::string(label.mData.begin(), label.mData.begin() + 3), std::string("ab\0", 3));
    auto* box = dynamic_cast<TextBox*>(builder.FindComponent("Label"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsEditing());
    EXPECT_FALSE(box->GetEditor().hasKeyboardFocus(false));

    // The plain box: typed, then Tab: the keys go on to the bound box's editor.
    ASSERT_TRUE(TypeInto("Name", 140, 34, "q"));
    std::string error;
    ASSERT_TRUE(XWindow::Key("Tab", XWindow::KeyAction::kTap, [] { Pump(20); }, error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return box->GetEditor().hasKeyboardFocus(false); })) << "Tab moved into the next box";
    ASSERT_TRUE(XWindow::Type("c", [] { Pump(20); }, error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return changes.seen["Label"].size() >= 3; }));
    EXPECT_EQ(changes.seen["Label"].back(), "abc") << "the caret came in after the last character";
    EXPECT_EQ(label.mGestureBegins, 2);
    // Left by a click on the plain box: it takes the keys, the bound box's edit is validated.
    ASSERT_TRUE(XWindow::Tap(window, 140, 34, [] { Pump(20); }));
    ASSERT_TRUE(PumpUntil([&] { return changes.finished["Label"].size() >= 2; }));
    EXPECT_EQ(label.mGestureEnds, 2);
    ASSERT_TRUE(XWindow::Tap(window, 150, 205, [] { Pump(20); }));
    ASSERT_TRUE(PumpUntil([&] { return !changes.finished["Name"].empty(); }));
    EXPECT_EQ(changes.finished["Name"], std::vector<bool>{true});
    EXPECT_EQ(changes.seen["Name"].back(), "q");
}

// A box of many lines that shows its scrollbar: the wheel over it (the X pointer's wheel buttons)
// scrolls its lines, and back; the editor itself takes no mouse events, so the box hands it the
// wheel.
TEST_F(TextAndListScreen, TheWheelScrollsTheLinesOfABoxThatShowsItsScrollbar)
{
    auto* notes = dynamic_cast<TextBox*>(builder.FindComponent("Notes"));
    ASSERT_NE(notes, nullptr);
    std::string text;
    for (int line = 1; line <= 12; ++line)
        text += "line " + std::to_string(line) + "\n";
    notes->SetText(text);
    const juce::Rectangle<int> area{300, 140, 160, 64};
    const auto shown = [&] { return WidgetScreen::Capture(window, 200).getClippedImage(area).createCopy(); };
    const juce::Image top = shown();
    ASSERT_TRUE(top.isValid());
    const auto wheel = [&](int button) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(XWindow::Button(window, button, 380, 172, true, [] { Pump(20); }));
            ASSERT_TRUE(XWindow::Button(window, button, 380, 172, false, [] { Pump(20); }));
        }
    };
    wheel(5); // down
    juce::Image scrolled;
    ASSERT_TRUE(PumpUntil([&] {
        scrolled = shown();
        return scrolled.isValid() && DifferingPixels(top, scrolled, 40) > 40;
    })) << "the lines scroll under the wheel";
    wheel(4); // back up
    juce::Image back;
    EXPECT_TRUE(PumpUntil([&] {
        back = shown();
        return back.isValid() && DifferingPixels(top, back, 40) == 0;
    })) << "and come back";
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1' && scrolled.isValid()) {
        ZephGuiTest::WritePng(top, ZephGuiTest::ArtifactFolder() / "notes-top.png");
        ZephGuiTest::WritePng(scrolled, ZephGuiTest::ArtifactFolder() / "notes-scrolled.png");
    }
}

} // namespace text_and_list_screen_test
