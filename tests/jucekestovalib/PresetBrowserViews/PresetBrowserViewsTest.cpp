// The preset browser's smaller views on their own: the header's count texts, the search bar's
// typing delay (on a test clock) and the slot drop zone's flash.

#include "jucekestovalib/src/PresetBrowserViews/DropPresetComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultListHeader.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartSearchBar.h"

#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

// Collects the texts a component's text signal sends.
struct TextSink : Slots
{
    TextSink(Signals& source, const std::string& signal)
    {
        RegisterSlot<void(const std::string&)>("Take", [this](const std::string& text) { texts.push_back(text); });
        connected = SignalConnector(&source, this).Connect(signal, "Take");
    }
    std::vector<std::string> texts;
    bool connected = false;
};

// The text editor reports changes through its message queue: run it until `done`.
template <typename Condition>
bool RunUntil(Condition done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    return done();
}

bool InvokeVoidSlot(Slots& owner, const std::string& name)
{
    SignalSlotEntry entry;
    if (!owner.GetSlot(name, entry))
        return false;
    boost::any_cast<std::function<void()>>(entry.mHolder)();
    return true;
}

TEST(PresetBrowserResultListHeader, CountTextsNameTheTotalAndASelectionOfMoreThanOne)
{
    struct Case
    {
        int selected;
        int total;
        const char* text;
    };
    for (const Case& c : {Case{0, 1, "1 preset"}, Case{0, 12, "12 presets"}, Case{3, 12, "12 presets ( 3 selected )"},
                          Case{5, 1, "1 preset ( 5 selected )"}, Case{1, 0, "0 preset"}, Case{1, 12, "12 presets"}})
        EXPECT_EQ(PresetBrowserResultListHeader::CountText(c.selected, c.total), c.text) << c.selected << "/" << c.total;
}

TEST(PresetBrowserResultListHeader, SetResultCountEmitsBothTexts)
{
    ResultListAttributes attributes;
    PresetBrowserResultListHeader header("PRL Header", attributes);
    TextSink count(header, "NumSelectedText");
    TextSink results(header, "NumSelectedShowResultsText");
    ASSERT_TRUE(count.connected && results.connected);
    header.SetResultCount(3, 12);
    EXPECT_EQ(count.texts, (std::vector<std::string>{"12 presets ( 3 selected )"}));
    EXPECT_EQ(results.texts, (std::vector<std::string>{"Show results (12)"}));
    ASSERT_EQ(header.GetColumns().size(), 3u);
    EXPECT_EQ(header.GetColumns()[2].mChoices, (std::vector<std::string>{"DESIGNER", "BANK"}));
    header.ResetSort(1);
    EXPECT_EQ(header.GetColumns()[2].mTitle, "BANK");
    header.ResetSort(-1);
    EXPECT_EQ(header.GetColumns()[2].mTitle, "BANK") << "-1 keeps the third column's title";
}

struct TestDelay : ISearchDelay
{
    explicit TestDelay(std::function<void()> expired) : mExpired(std::move(expired)) {}
    void Start(int milliseconds) override
    {
        mRunning = true;
        mMilliseconds = milliseconds;
        ++mStarts;
    }
    void Stop() override { mRunning = false; }
    bool IsRunning() const override { return mRunning; }
    std::function<void()> mExpired;
    bool mRunning = false;
    int mMilliseconds = 0;
    int mStarts = 0;
};

class SearchBarDelay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SmartSearchBar::SetDelayFactory([this](std::function<void()> expired) {
            auto delay = std::make_unique<TestDelay>(std::move(expired));
            mDelay = delay.get();
            return delay;
        });
        TextBoxAttributes attributes;
        attributes.mEditable = true;
        bar = std::make_unique<SmartSearchBar>("searchbar", attributes);
        sink = std::make_unique<TextSink>(*bar, "SearchChangedString");
    }
    void TearDown() override { SmartSearchBar::SetDelayFactory({}); }

    TestDelay* mDelay = nullptr;
    std::unique_ptr<SmartSearchBar> bar;
    std::unique_ptr<TextSink> sink;
};

TEST_F(SearchBarDelay, ThreeKeysReportTheirTextOnceWhenTheDelayRunsOut)
{
    std::string typed;
    for (const char* key : {"p", "a", "d"}) {
        bar->GetEditor().insertTextAtCaret(key);
        typed += key;
        ASSERT_TRUE(RunUntil([&] { return bar->GetText() == typed; }));
    }
    EXPECT_EQ(mDelay->mStarts, 3) << "each key restarts the delay";
    EXPECT_EQ(mDelay->mMilliseconds, 400);
    EXPECT_TRUE(sink->texts.empty());
    mDelay->mExpired();
    EXPECT_EQ(sink->texts, (std::vector<std::string>{"pad"}));
    EXPECT_FALSE(mDelay->IsRunning());
}

TEST_F(SearchBarDelay, RefusesCharactersOutsideThePresetNameSetAndTextBeyond32)
{
    bar->GetEditor().insertTextAtCaret(juce::String::fromUTF8("a/b\\c\xC3\xA9"));
    EXPECT_EQ(bar->GetEditor().getText().toStdString(), "abc");
    bar->GetEditor().insertTextAtCaret(std::string(40, 'x'));
    EXPECT_EQ(bar->GetEditor().getText().length(), 32);
}

TEST_F(SearchBarDelay, ClearingReportsTheEmptyTextAfterTheDelay)
{
    bar->GetEditor().insertTextAtCaret("it's");
    ASSERT_TRUE(RunUntil([&] { return bar->GetText() == "it's"; }));
    mDelay->mExpired();
    ASSERT_TRUE(InvokeVoidSlot(*bar, "ClearSearchBar"));
    EXPECT_TRUE(mDelay->IsRunning());
    mDelay->mExpired();
    EXPECT_EQ(sink->texts, (std::vector<std::string>{"it's", ""})) << "the quote reaches the listeners unchanged";
}

TEST(DropPresetComponent, AFlashShowsTheDragColourAndFadesOutInTenSteps)
{
    DropPresetComponent zone("Slot 1 Drop", 1, false, juce::Colour(0xC8204080u));
    zone.StartFlash();
    EXPECT_TRUE(zone.isTimerRunning());
    std::vector<int> alphas;
    for (int tick = 0; tick < 12 && zone.isTimerRunning(); ++tick) {
        zone.timerCallback();
        alphas.push_back(zone.GetCurrentColour().getAlpha());
    }
    EXPECT_EQ(alphas, (std::vector<int>{200, 180, 160, 140, 120, 100, 80, 60, 40, 20, 0, 0}));
    EXPECT_FALSE(zone.isTimerRunning());

    DropPresetComponent dragOnly("Slot 2 Drop", 2, true, juce::Colour(0xC8204080u));
    dragOnly.StartFlash();
    EXPECT_FALSE(dragOnly.isTimerRunning()) << "a drag-only zone never flashes";
}

TEST(EditableButton, ALongTextIsShortenedForDisplayAndKeptWhole)
{
    EditableButton button("Bank 1", false);
    button.SetMaxDisplayedCharacters(10);
    button.SetText("ABCDEFGHIJKLMN");
    EXPECT_EQ(button.GetShownText(), "ABCDEF...KLMN");
    EXPECT_EQ(button.GetText(), "ABCDEFGHIJKLMN");
    button.SetText("Short");
    EXPECT_EQ(button.GetShownText(), "Short");
}

TEST(EditableButton, ReturnRenamesEscapeAndFocusLossKeepTheNameAndAllLeaveItOff)
{
    EditableButton button("Bank 1", true);
    button.setSize(120, 24);
    button.SetText("Old");
    struct Ending
    {
        const char* name;
        std::function<void(juce::TextEditor&)> end;
        const char* kept;
    };
    const Ending endings[] = {
        {"return", [&](juce::TextEditor& e) { button.textEditorReturnKeyPressed(e); }, "New"},
        {"escape", [&](juce::TextEditor& e) { button.textEditorEscapeKeyPressed(e); }, "New"},
        {"focus lost", [&](juce::TextEditor& e) { button.textEditorFocusLost(e); }, "New"},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        button.SetToggleState(true);
        button.ShowEditor();
        ASSERT_TRUE(button.IsEditorShown());
        button.GetEditor()->GetEditor().setText("New", false);
        ending.end(button.GetEditor()->GetEditor());
        EXPECT_FALSE(button.IsEditorShown());
        EXPECT_EQ(button.GetText(), ending.kept);
        EXPECT_FALSE(button.GetToggleState());
        button.SetText("New");
    }
}

TEST(EditableButton, AClickOpensTheEditorOnlyWhenEditable)
{
    for (const bool editable : {false, true}) {
        EditableButton button("Bank", editable);
        button.setSize(120, 24);
        button.SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(button).Click(30, 12);
        EXPECT_EQ(button.IsEditorShown(), editable);
    }
}

TEST(EditableButton, AHoverOnlyDeleteMarkStaysHiddenUntilTheMouseComes)
{
    EditableButton button("Bank", false);
    button.setSize(120, 24);
    button.SetHoverOnlyDelete(true);
    button.CreateDeleteButton("\xEE\xA4\x85");
    ASSERT_NE(button.GetDeleteButton(), nullptr);
    EXPECT_EQ(button.GetDeleteButton()->getName(), "Bank delete");
    EXPECT_FALSE(button.GetDeleteButton()->isVisible());
    const juce::MouseEvent e = ZephGuiTest::MouseEventBuilder(button).At(10, 10).Build();
    button.OnMouseEnterGroup(e);
    EXPECT_TRUE(button.GetDeleteButton()->isVisible());
    button.OnMouseExitGroup(e);
    EXPECT_FALSE(button.GetDeleteButton()->isVisible());
}

} // namespace
