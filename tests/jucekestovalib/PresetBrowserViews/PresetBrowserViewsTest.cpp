// The preset browser's smaller views on their own: the header's count texts, the search bar's
// typing delay (on a test clock) and the slot drop zone's flash.

#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/PresetBrowserViews/DropPresetComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultListHeader.h"
#include "jucekestovalib/src/PresetBrowserViews/SearchResultDialog.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartSearchBar.h"

#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <variant>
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
    // The lambda captures this, so a sink has to stay at the address it was built at: a copy's
    // slot would still append to the first object's list. The tests keep sinks as locals or behind
    // a unique_ptr.
    TextSink(Signals& source, const std::string& signal)
    {
        RegisterSlot<void(const std::string&)>("Take", [this](const std::string& text) { texts.push_back(text); });
        connected = SignalConnector(&source, this).Connect(signal, "Take");
    }
    std::vector<std::string> texts;
    // Holds what Connect returned. An empty list of texts means "nothing was sent" only when this
    // is true.
    bool connected = false;
};

// The text editor reports changes through its message queue: run it until `done`.
template <typename Condition>
bool RunUntil(Condition done)
{
    // (Up to 10 s: a loaded machine delivers the queue late.)
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the loop is first run, so one that already holds dispatches
    // nothing. The 2 ms slices keep the wait short once the message has arrived.
    while (!done() && std::chrono::steady_clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    // Asked once more after the loop, so a condition that came true in the last slice before the
    // limit still counts.
    return done();
}

// Calls a slot by its registered name, as a signal connection would reach it. It returns false for
// a name the owner does not know.
bool InvokeVoidSlot(Slots& owner, const std::string& name)
{
    SignalSlotEntry entry;
    if (!owner.GetSlot(name, entry))
        return false;
    // The cast needs the exact stored type. A slot registered with another signature makes
    // boost::any_cast throw bad_any_cast, which fails the test instead of returning false.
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
    // Singular or plural goes by the total, and the plural starts at two: 0 gives "0 preset". The
    // bracketed part needs at least two selected, so {1, 12} stays "12 presets". The selection is
    // not limited to the total: {5, 1} still names 5 selected.
    for (const Case& c : {Case{0, 1, "1 preset"}, Case{0, 12, "12 presets"}, Case{3, 12, "12 presets ( 3 selected )"},
                          Case{5, 1, "1 preset ( 5 selected )"}, Case{1, 0, "0 preset"}, Case{1, 12, "12 presets"}})
        EXPECT_EQ(PresetBrowserResultListHeader::CountText(c.selected, c.total), c.text) << c.selected << "/" << c.total;
}

TEST(PresetBrowserResultListHeader, SetResultCountEmitsBothTexts)
{
    ResultListAttributes attributes;
    PresetBrowserResultListHeader header("PRL Header", attributes);
    // The sinks are connected before the count is set, since they record just what is sent while
    // they listen.
    TextSink count(header, "NumSelectedText");
    TextSink results(header, "NumSelectedShowResultsText");
    ASSERT_TRUE(count.connected && results.connected);
    // Both texts arrive inside this call: no message loop runs before the checks. The second text
    // carries the total 12 and leaves the 3 selected out.
    header.SetResultCount(3, 12);
    EXPECT_EQ(count.texts, (std::vector<std::string>{"12 presets ( 3 selected )"}));
    EXPECT_EQ(results.texts, (std::vector<std::string>{"Show results (12)"}));
    ASSERT_EQ(header.GetColumns().size(), 3u);
    EXPECT_EQ(header.GetColumns()[2].mChoices, (std::vector<std::string>{"DESIGNER", "BANK"}));
    // The argument is an index into the third column's choices: 1 picks "BANK" from {"DESIGNER",
    // "BANK"}.
    header.ResetSort(1);
    EXPECT_EQ(header.GetColumns()[2].mTitle, "BANK");
    header.ResetSort(-1);
    EXPECT_EQ(header.GetColumns()[2].mTitle, "BANK") << "-1 keeps the third column's title";
}

// A delay that does not run out by itself: the test calls mExpired when it wants the time to be
// over. Calling it leaves mRunning as it is, and Stop alone clears that flag, so a delay found
// stopped after expiry was stopped by the search bar.
struct TestDelay : ISearchDelay
{
    explicit TestDelay(std::function<void()> expired) : mExpired(std::move(expired)) {}
    void Start(int milliseconds) override
    {
        mRunning = true;
        mMilliseconds = milliseconds;
        // Stop leaves this count alone, so it adds up the restarts over the whole life of the
        // delay.
        ++mStarts;
    }
    void Stop() override { mRunning = false; }
    bool IsRunning() const override { return mRunning; }
    std::function<void()> mExpired;
    bool mRunning = false;
    int mMilliseconds = 0;
    int mStarts = 0;
};

// Gives each test an editable search bar whose delay is a TestDelay, and a sink for the text it
// reports. Typing goes through the real editor and its message queue, while the passing of time is
// left to the test.
class SearchBarDelay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the bar is built, so the bar gets the test delay whenever it asks for
        // one. The factory is shared by all search bars and its lambda holds a pointer to this
        // fixture.
        SmartSearchBar::SetDelayFactory([this](std::function<void()> expired) {
            auto delay = std::make_unique<TestDelay>(std::move(expired));
            // The raw pointer is noted before ownership moves out with the return. It names the
            // delay made last and is valid only as long as that delay's owner keeps it.
            mDelay = delay.get();
            return delay;
        });
        TextBoxAttributes attributes;
        attributes.mEditable = true;
        bar = std::make_unique<SmartSearchBar>("searchbar", attributes);
        sink = std::make_unique<TextSink>(*bar, "SearchChangedString");
    }
    // An empty function removes the lambda that points to this fixture. Left in place, a search
    // bar built by a later test would write mDelay into a destroyed object.
    void TearDown() override { SmartSearchBar::SetDelayFactory({}); }

    TestDelay* mDelay = nullptr;
    std::unique_ptr<SmartSearchBar> bar;
    // Declared after the bar, so it is destroyed first, while the bar it listens to still exists.
    std::unique_ptr<TextSink> sink;
};

TEST_F(SearchBarDelay, ThreeKeysReportTheirTextOnceWhenTheDelayRunsOut)
{
    std::string typed;
    // typed grows "p", "pa", "pad". Waiting for the bar to hold each text lets the editor's queued
    // change arrive before the next key, so that the three changes are handled one by one and the
    // count of starts below is exact.
    for (const char* key : {"p", "a", "d"}) {
        bar->GetEditor().insertTextAtCaret(key);
        typed += key;
        ASSERT_TRUE(RunUntil([&] { return bar->GetText() == typed; }));
    }
    EXPECT_EQ(mDelay->mStarts, 3) << "each key restarts the delay";
    EXPECT_EQ(mDelay->mMilliseconds, 400);
    EXPECT_TRUE(sink->texts.empty());
    // Expiry is what sends the text, and it does so at once: the sink is checked without running
    // the loop. One report holds the whole "pad", not one per key.
    mDelay->mExpired();
    EXPECT_EQ(sink->texts, (std::vector<std::string>{"pad"}));
    EXPECT_FALSE(mDelay->IsRunning());
}

TEST_F(SearchBarDelay, RefusesCharactersOutsideThePresetNameSetAndTextBeyond32)
{
    // The slash, the backslash and the accented letter (two bytes, one character) are dropped one
    // by one while the letters around them go in. A refused character does not reject the rest of
    // the inserted text.
    bar->GetEditor().insertTextAtCaret(juce::String::fromUTF8("a/b\\c\xC3\xA9"));
    EXPECT_EQ(bar->GetEditor().getText().toStdString(), "abc");
    // The limit is on the whole text, not on one insertion: "abc" is already there, so 29 of the
    // 40 letters fit.
    bar->GetEditor().insertTextAtCaret(std::string(40, 'x'));
    EXPECT_EQ(bar->GetEditor().getText().length(), 32);
}

TEST_F(SearchBarDelay, ClearingReportsTheEmptyTextAfterTheDelay)
{
    bar->GetEditor().insertTextAtCaret("it's");
    ASSERT_TRUE(RunUntil([&] { return bar->GetText() == "it's"; }));
    // Reports "it's" first, so the sink's list can show the text before and after clearing as two
    // entries in order.
    mDelay->mExpired();
    ASSERT_TRUE(InvokeVoidSlot(*bar, "ClearSearchBar"));
    // Clearing goes through the same delay as typing: the slot starts it, and the empty text is
    // reported when the delay expires.
    EXPECT_TRUE(mDelay->IsRunning());
    mDelay->mExpired();
    EXPECT_EQ(sink->texts, (std::vector<std::string>{"it's", ""})) << "the quote reaches the listeners unchanged";
}

// "refresh-delay" as the builder reads it from a "smartsearchbar" element: the element's own
// attribute, read as the decimal integer it starts with (a style's is not looked at); the typed
// text then waits that long.
TEST_F(SearchBarDelay, TheBuilderReadsTheElementsRefreshDelayAsTheIntegerItStartsWith)
{
    struct Case
    {
        const char* attributes;
        int delay;
    };
    // The default of 400 stands for a missing attribute only; one that is present without a
    // leading number gives 0. A leading blank or plus sign is accepted and reading stops at the
    // first character that cannot continue the integer: " 120ms" gives 120 and "+75.9" gives 75.
    const Case cases[] = {
        {"", 400},
        {R"(refresh-delay="250")", 250},
        {R"(refresh-delay=" 120ms")", 120},
        {R"(refresh-delay="abc")", 0},
        {R"(refresh-delay="+75.9")", 75},
        {R"(predefined-style="slow")", 400},
        {R"(predefined-style="slow" refresh-delay="30")", 30},
    };
    for (const Case& c : cases) {
        // Everything is made anew for each case, so no component or style carries over. The
        // builder comes last because it refers to the parameters and the root, and so it is
        // destroyed before them.
        BuilderTest::GuiFiles files;
        BuilderTest::ParameterTable parameters;
        SmartComponent root{"Root"};
        BuilderTest::TestBuilder builder{parameters, &root};
        // The style with 900 is in the XML of every case, though just the last two name it. A
        // result of 900 would mean the style had been read.
        const std::string path = files.Write(
            "search.xml",
            std::string(R"(<rootnode><predefined-styles><predefined-style title="slow" refresh-delay="900"/></predefined-styles>)")
                + R"(<components x="0" y="0" w="300" h="40"><smartsearchbar title="Search" x="0" y="0" w="200" h="20" )"
                + c.attributes + "/></components></rootnode>");
        ASSERT_TRUE(builder.BuildUI(path, "", false)) << c.attributes << ": " << builder.GetLastError();
        auto* built = dynamic_cast<SmartSearchBar*>(builder.FindComponent("Search"));
        ASSERT_NE(built, nullptr) << c.attributes;
        EXPECT_EQ(built->GetRefreshDelay(), c.delay) << c.attributes;
        // The fixture's factory is still installed, so the built bar received a test delay too and
        // mDelay now points to that one, not to the delay of the fixture's own bar.
        built->GetEditor().insertTextAtCaret("k");
        ASSERT_TRUE(RunUntil([&] { return built->GetText() == "k"; })) << c.attributes;
        EXPECT_EQ(mDelay->mMilliseconds, c.delay) << c.attributes << ": the typed key waits the bar's delay";
    }
}

TEST(SearchResultDialog, EachKindHasItsLabelTableZoneAndRowWidthAndOthersAreRefused)
{
    struct Case
    {
        int kind;
        const char* label;
        const char* table;
        int zone;
        int perRow;
    };
    // Neither table nor zone identifies a kind: 5 and 6 share "Purchasable_Packs", 4 and 5 share
    // the banks zone, 6 and 7 the store zone. Code that needs the kind has to carry the number
    // itself.
    for (const Case& c : {Case{0, "Instrument", "Variations", kZoneInstrument, 3},
                          Case{1, "Type", "Types_V2", kZoneType, 3}, Case{2, "Subtype", "Subtypes_V2", kZoneSubtype, 3},
                          Case{3, "Style", "Characteristics", kZoneStyle, 3},
                          Case{4, "User Bank", "Packs", kZoneBanks, 2},
                          Case{5, "Bank", "Purchasable_Packs", kZoneBanks, 2},
                          Case{6, "Store (Bank)", "Purchasable_Packs", kZoneSoundStore, 2},
                          Case{7, "Store (Preset)", "Purchasable_Packs_Presets", kZoneSoundStore, 2},
                          Case{8, "Designer", "Sound_Designers", kZoneDesigner, 3}}) {
        EXPECT_EQ(GetSearchFilterLabel(c.kind), c.label);
        EXPECT_EQ(GetSearchFilterTable(c.kind), c.table);
        EXPECT_EQ(GetSearchFilterZone(c.kind), c.zone) << c.label;
        EXPECT_EQ(GetSearchResultsPerRow(c.kind), c.perRow) << c.label;
    }
    // The nearest values outside the valid kinds 0 to 8, one on each side.
    for (int kind : {-1, 9}) {
        try {
            // Written as try and catch to compare the message as well as the type. ADD_FAILURE is
            // reached only if nothing was thrown.
            GetSearchFilterLabel(kind);
            ADD_FAILURE() << kind;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid filter type conversion.");
        }
        // Needs a try block of its own: the first call has thrown by now, and this conversion has
        // a different message.
        try {
            GetSearchFilterTable(kind);
            ADD_FAILURE() << kind;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid filter table conversion.");
        }
    }
}

TEST(SearchResultDialog, TheTypedTextIsBoundAsAPatternAndTheIdsAsNumbers)
{
    // Pasted into the SQL, this text would close a quoted literal and a bracket and add a
    // condition of its own. Bound as a value, it is just characters to match.
    const std::string text = "it's') OR (1=1";
    for (int kind = 0; kind < kSearchFilterKindCount; ++kind) {
        const TypeaheadQuery query = BuildTypeaheadQuery(kind, text, {51, 7}, {1001});
        EXPECT_EQ(query.mSql.find(text), std::string::npos) << "kind " << kind << ": " << query.mSql;
        // Compares the first quote with the start of the first quoted blank. SQL without any quote
        // passes too, as both searches then give npos.
        EXPECT_EQ(query.mSql.find('\''), query.mSql.find("' '")) << "only the blank of REPLACE is quoted";
        // Each question mark takes one value in order, so a count that differs would leave a
        // placeholder unbound or a value without a place.
        const auto placeholders = static_cast<std::size_t>(std::count(query.mSql.begin(), query.mSql.end(), '?'));
        EXPECT_EQ(placeholders, query.mValues.size()) << query.mSql;
        ASSERT_FALSE(query.mValues.empty());
        // For every kind the pattern is the first value, with a percent sign on either side so
        // that it matches anywhere in a name.
        EXPECT_EQ(std::get<std::string>(query.mValues.front()), "%" + text + "%");
    }
    // The list gets one placeholder per id, and the ids follow the pattern in the order given:
    // index 0 is the pattern, index 1 is 51.
    const TypeaheadQuery instruments = BuildTypeaheadQuery(0, "zeph", {51, 7}, {});
    EXPECT_NE(instruments.mSql.find("Variations.instrument_id IN (?,?)"), std::string::npos) << instruments.mSql;
    EXPECT_EQ(std::get<std::int64_t>(instruments.mValues[1]), 51);
    const TypeaheadQuery banks = BuildTypeaheadQuery(5, "x", {}, {1001, 1002});
    EXPECT_EQ(banks.mValues.size(), 5u) << "name, baseline, description and two products";
    EXPECT_NE(banks.mSql.find("Purchasable_Packs.product_id IN (?,?)"), std::string::npos) << banks.mSql;
    // The closing bracket is part of what is looked for. In SQL, AND binds tighter than OR, so an
    // unbracketed list of alternatives before it would have the condition apply to the last one
    // alone.
    EXPECT_NE(BuildTypeaheadQuery(4, "x", {}, {}).mSql.find(") AND factory = 0"), std::string::npos);
}

TEST(DropPresetComponent, AFlashShowsTheDragColourAndFadesOutInTenSteps)
{
    DropPresetComponent zone("Slot 1 Drop", 1, false, juce::Colour(0xC8204080u));
    zone.StartFlash();
    EXPECT_TRUE(zone.isTimerRunning());
    std::vector<int> alphas;
    // The steps are run by hand, with no message loop to add ticks. Twelve is the exact number
    // expected: a fade that ends early gives a shorter list, and one that goes on leaves the timer
    // running for the check below.
    for (int tick = 0; tick < 12 && zone.isTimerRunning(); ++tick) {
        zone.timerCallback();
        alphas.push_back(zone.GetCurrentColour().getAlpha());
    }
    // The colour's alpha 0xC8 is 200, and a tenth of it, 20, goes at each step. The first tick
    // still shows the full 200, the eleventh reaches 0, and the twelfth finds nothing left and
    // stops the timer.
    EXPECT_EQ(alphas, (std::vector<int>{200, 180, 160, 140, 120, 100, 80, 60, 40, 20, 0, 0}));
    EXPECT_FALSE(zone.isTimerRunning());

    DropPresetComponent dragOnly("Slot 2 Drop", 2, true, juce::Colour(0xC8204080u));
    dragOnly.StartFlash();
    EXPECT_FALSE(dragOnly.isTimerRunning()) << "a drag-only zone never flashes";
}

// A component presets are dragged from: `count` presets, the path when there is one.
struct FakePresetSource : juce::Component, IPresetDragSource
{
    explicit FakePresetSource(int presets, std::string file = {}) : count(presets), path(std::move(file)) {}
    // A path is given for a single preset only, so a source of three has a count but an empty
    // path.
    std::string GetDraggedPresetPath() override { return count == 1 ? path : std::string(); }
    std::vector<PresetData> GetDraggedPresets() override { return {}; }
    int GetDraggedPresetCount() override { return count; }
    int count;
    std::string path;
};

// Collects one signal's int values, or counts a signal without values.
struct ViewsIntSink : Slots
{
    // Both slots are registered and withValue picks the one whose signature fits the signal. A
    // signal without a value adds -1 each time, so the list's size is the number of times it was
    // sent.
    ViewsIntSink(Signals& source, const std::string& signal, bool withValue)
    {
        RegisterSlot<void(int)>("Take", [this](int value) { values.push_back(value); });
        RegisterSlot<void()>("Count", [this] { values.push_back(-1); });
        connected = SignalConnector(&source, this).Connect(signal, withValue ? "Take" : "Count");
    }
    std::vector<int> values;
    bool connected = false;
};

// The default position is away from the origin on purpose: in these tests an exit at (0, 0) stands
// for the end of the drag, and any other position for a move onwards.
juce::DragAndDropTarget::SourceDetails DragFrom(juce::Component& source, juce::Point<int> at = {5, 5})
{
    return juce::DragAndDropTarget::SourceDetails(juce::var(IPresetDragSource::kRowDrag), &source, at);
}

TEST(DropPresetComponent, SeveralPresetsAreRefusedByASlotZoneAndOnlyReportedByADragOnlyZone)
{
    FakePresetSource three(3);
    juce::Component notPresets;
    DropPresetComponent zone("Slot 1 Drop", 1, false, juce::Colour(0xC8204080u));
    DropPresetComponent dragOnly("Slot Hint", 2, true, juce::Colour(0xC8204080u));
    // Two different refusals: the first source offers more presets than one slot can take, the
    // second is a plain component that offers none. The drag-only zone refuses just the second.
    EXPECT_FALSE(zone.isInterestedInDragSource(DragFrom(three)));
    EXPECT_FALSE(zone.isInterestedInDragSource(DragFrom(notPresets)));
    EXPECT_FALSE(dragOnly.isInterestedInDragSource(DragFrom(notPresets)));
    ASSERT_TRUE(dragOnly.isInterestedInDragSource(DragFrom(three)));
    ViewsIntSink over(dragOnly, "DragIsOver", true);
    ViewsIntSink slotToLoad(dragOnly, "SlotToLoad", true);
    ASSERT_TRUE(over.connected);
    dragOnly.itemDragEnter(DragFrom(three));
    EXPECT_EQ(over.values, (std::vector<int>{1}));
    dragOnly.itemDropped(DragFrom(three));
    EXPECT_EQ(dragOnly.GetCurrentColour().getARGB(), 0x00FFFFFFu) << "a drag-only zone keeps its colours";

    // A zone without "fg-color" goes back to transparent white when the drag leaves.
    FakePresetSource one(1, "/presets/Warm Strings");
    zone.UpdateAfterChildrenLoading();
    // The handlers are called directly, without a drag container, so the order of enter and exit
    // is the test's to keep.
    zone.itemDragEnter(DragFrom(one));
    EXPECT_EQ(zone.GetCurrentColour().getARGB(), 0xC8204080u);
    zone.itemDragExit(DragFrom(one, {0, 0}));
    EXPECT_EQ(zone.GetCurrentColour().getARGB(), 0x00FFFFFFu);
}

// The zones lie two levels below the outer group, so marking it shows that a zone reaches all the
// groups around it, not just its parent.
TEST(DropPresetComponent, EnclosingGroupsAreMarkedOnTheFirstZoneEnteredAndClearedWhenTheDragEnds)
{
    DropComponentMouseGroup outer("Slots Group");
    DropComponentMouseGroup inner("Slot Row");
    DropPresetComponent first("Slot 1 Drop", 1, false, juce::Colour(0xC8204080u));
    DropPresetComponent second("Slot 2 Drop", 2, false, juce::Colour(0xC8204080u));
    outer.addChildComponent(inner);
    inner.addChildComponent(first);
    inner.addChildComponent(second);
    ViewsIntSink outerEnter(outer, "ItemDragEnterVoid", false);
    ViewsIntSink outerOver(outer, "ItemDragIsOverGroup", true);
    ViewsIntSink innerOver(inner, "ItemDragIsOverGroup", true);
    ViewsIntSink innerExit(inner, "ItemDragExitVoid", false);
    ASSERT_TRUE(outerEnter.connected && outerOver.connected && innerOver.connected && innerExit.connected);

    FakePresetSource one(1, "/presets/Warm Strings");
    first.itemDragEnter(DragFrom(one));
    EXPECT_TRUE(outer.IsDragInside() && inner.IsDragInside());
    first.itemDragExit(DragFrom(one, {12, 7})); // on to the next zone: still inside the groups
    // Both groups are already marked, so entering a second zone sends nothing more from them.
    second.itemDragEnter(DragFrom(one));
    EXPECT_EQ(outerEnter.values.size(), 1u) << "one entry for the whole drag";
    EXPECT_EQ(outerOver.values, (std::vector<int>{1}));
    EXPECT_TRUE(innerExit.values.empty());
    // The exit at (0, 0) clears both groups, where the one at (12, 7) left them marked. Telling
    // the two apart keeps the groups from flickering as the drag crosses from zone to zone.
    second.itemDragExit(DragFrom(one, {0, 0})); // the drag ended
    EXPECT_FALSE(outer.IsDragInside() || inner.IsDragInside());
    EXPECT_EQ(innerOver.values, (std::vector<int>{1, 0}));
    EXPECT_EQ(innerExit.values.size(), 1u);
    EXPECT_EQ(outerOver.values, (std::vector<int>{1, 0}));
    // The children belong to the test, not to the JUCE parents.
    inner.removeAllChildren();
    outer.removeAllChildren();
}

TEST(EditableButton, ALongTextIsShortenedForDisplayAndKeptWhole)
{
    EditableButton button("Bank 1", false);
    button.SetMaxDisplayedCharacters(10);
    button.SetText("ABCDEFGHIJKLMN");
    // The limit of 10 counts the letters kept, not the dots: the first 6 and the last 4 of 14
    // stay, and the shown text is 13 characters long.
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
    // The editor's listener callbacks are called directly, so no key press or real keyboard focus
    // is needed. The lambdas refer to the button, which outlives the table.
    const Ending endings[] = {
        {"return", [&](juce::TextEditor& e) { button.textEditorReturnKeyPressed(e); }, "New"},
        {"escape", [&](juce::TextEditor& e) { button.textEditorEscapeKeyPressed(e); }, "New"},
        {"focus lost", [&](juce::TextEditor& e) { button.textEditorFocusLost(e); }, "New"},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        // Switched on for each ending, so the check after it can see that the ending switched it
        // off.
        button.SetToggleState(true);
        button.ShowEditor();
        ASSERT_TRUE(button.IsEditorShown());
        // The false keeps the editor from sending a change message, so the new text is known to
        // the editor alone until the ending is run.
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
        // No real pointer is over the button, and a click needs one there; the forced highlight
        // takes its place. The click at (30, 12) lies inside the 120 by 24 button.
        button.SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(button).Click(30, 12);
        EXPECT_EQ(button.IsEditorShown(), editable);
    }
}

TEST(EditableButton, AHoverOnlyDeleteMarkStaysHiddenUntilTheMouseComes)
{
    EditableButton button("Bank", false);
    button.setSize(120, 24);
    // Set before the mark is created, so the mark starts out hidden.
    button.SetHoverOnlyDelete(true);
    button.CreateDeleteButton("\xEE\xA4\x85");
    ASSERT_NE(button.GetDeleteButton(), nullptr);
    EXPECT_EQ(button.GetDeleteButton()->getName(), "Bank delete");
    EXPECT_FALSE(button.GetDeleteButton()->isVisible());
    const juce::MouseEvent e = ZephGuiTest::MouseEventBuilder(button).At(10, 10).Build();
    // The group handlers are called directly with a made-up event, so visibility follows these
    // calls and not where the real pointer is.
    button.OnMouseEnterGroup(e);
    EXPECT_TRUE(button.GetDeleteButton()->isVisible());
    button.OnMouseExitGroup(e);
    EXPECT_FALSE(button.GetDeleteButton()->isVisible());
}

} // namespace
