// The preset browser in the product's editor, on the product controller initialised on the built
// bundle, over a copy of the bundle's factory bank: the header's PRESETS button opens it over the
// page with one row per preset; a click on a row loads that preset (the rendered note changes); the
// name column's sort button reverses the order; "pad" typed into the search filters the rows once
// the search delay has run out; the star marks the preset a favourite in its file and the
// database; HOME keeps the header's sort unless "My Presets" was on.

#include "zeph/editor/PresetBrowserEditorFixture.h"

#include "jucekestovalib/src/PresetBrowserViews/BrowserCombobox.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetInfoViewer.h"
#include "jucekestovalib/src/widgets/ResultListHeader.h"
#include "jucekestovalib/src/widgets/TextBox.h"

namespace {

// The load is judged by sound as well as by name: the same note is rendered before and after the
// click and its share of energy above 1 kHz compared. A click that changed the current preset's
// name but not the engine's sound would fail at the 3 dB check.
TEST_F(PresetBrowserEditor, OpensOverThePageWithARowPerFactoryPresetAndAClickLoadsTheRowsPreset)
{
    // Measured before the click, because PlayNote renders whatever preset the controller holds at
    // that moment.
    const double before = BrightnessDb(PlayNote());
    OpenBrowser();
    const std::vector<std::string> names = Names();
    // The expected row count comes from the entries of the copied folder, so it follows the bank
    // when presets are added. Anything else put into that folder would be counted as a preset too.
    const std::size_t bankSize = static_cast<std::size_t>(std::distance(
        fs::directory_iterator(root.Path() / "Zeph V" / "Factory" / "Essentials"), fs::directory_iterator{}));
    ASSERT_EQ(names.size(), bankSize) << "one row per preset of the bank";

    // A dark, slow pad: its row is clicked and its sound replaces the start-up sound.
    const int row = RowOf("Warm Strings");
    // RowOf answers -1 for a name that is not listed, and ClickRow would turn that into a point
    // above the list.
    ASSERT_GE(row, 0);
    // x = 40 lies over the name, well away from the star square at the right end, where a click
    // marks a favourite instead of loading.
    ClickRow(row, 40);
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, "Warm Strings");
    const double after = BrightnessDb(PlayNote());
    // The change may go either way, so its size is compared and not its sign.
    EXPECT_GT(std::fabs(after - before), 3.0) << "brightness " << before << " dB -> " << after << " dB";

    juce::Image shot;
    juce::Rectangle<int> listArea;
    int rowHeight = 0;
    // The picture and the geometry are taken in one call on the message thread, so no layout
    // change can fall between them and shift the probed points.
    OnMessageThread([&] {
        shot = ZephGuiTest::Snapshot(*screen);
        // The list's bounds are converted to the coordinates of `screen`, which are the pixel
        // coordinates of the snapshot.
        listArea = screen->getLocalArea(list, list->getLocalBounds());
        rowHeight = list->GetRowHeight();
    });
    ASSERT_GT(rowHeight, 0);
    // The row's offset in the list less the scroll gives its place in the picture. With rows 20
    // high, row 30 and a scroll of 400, the middle is 600 - 400 + 10 = 210 pixels below the list's
    // top.
    const int selectedY = listArea.getY() + (row * rowHeight - list->GetScrollPosition()) + rowHeight / 2;
    // The loaded preset's row is selected (the active background at its right end, beside the
    // star square), the rows above it show their names in the list's text colour, and the page
    // under the browser is covered by the browser's panel.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        shot,
        {{"selected row", listArea.getRight() - 3 * rowHeight, selectedY, juce::Colour(0xFF1F4A4Au)},
         {"browser panel over the page", listArea.getX() + 200, listArea.getY() - 40, juce::Colour(0xFF1A1E23u)}},
        "browser"));
    const int topRows = std::min(4, static_cast<int>(names.size()));
    // `k` counts rows as seen from the top of the list, so the first visible row is added to get
    // the list's own row number. The selected row is passed over because the colour expected here
    // is that of unselected rows.
    for (int k = 0; k < topRows; ++k) {
        // The cell is inset by 3 pixels above and below, so that ink of a neighbouring row is not
        // taken for this one's name.
        const juce::Rectangle<int> cell(listArea.getX() + 30, listArea.getY() + k * rowHeight + 3, 200, rowHeight - 6);
        if (k + list->GetFirstVisibleRow() == row)
            continue;
        // The streamed text is evaluated only when the check fails, so the PNG is written just for
        // a failing row.
        EXPECT_TRUE(AreaHolds(shot, cell, juce::Colour(0xFFB9C2CCu), 24))
            << "row " << k << " shows its name; screenshot: "
            << (ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-browser-rows.png")
                    ? "preset-browser-rows.png"
                    : "not written");
    }
}

// The test depends on the list opening sorted by name, ascending. The click then lands on the
// column that already sorts, which turns the order round instead of choosing a new column.
TEST_F(PresetBrowserEditor, TheNameSortButtonReversesTheRows)
{
    OpenBrowser();
    const std::vector<std::string> before = Names();
    // A list of no rows or one row equals its own reverse, and the last check would pass without
    // any sorting.
    ASSERT_GT(before.size(), 2u);
    std::vector<std::string> lowered(before.size());
    // Names are lowered before is_sorted, since a plain comparison puts capitals first: "Zed"
    // would come before "acid".
    std::transform(before.begin(), before.end(), lowered.begin(), Lower);
    EXPECT_TRUE(std::is_sorted(lowered.begin(), lowered.end())) << "by name at first";
    OnMessageThread([&] {
        auto* sort = Find("PRL Header Sort Button 1");
        ASSERT_NE(sort, nullptr);
        sort->SetForcedHighlight(true); // the pointer is over it
        ZephGuiTest::MouseEventBuilder(*sort).Click(5, 5);
    });
    std::vector<std::string> after = Names();
    // Turning the new order round must give the old one exactly, which checks the place of each
    // row and not just the ends.
    std::reverse(after.begin(), after.end());
    EXPECT_EQ(after, before) << "the second click on the sort column reverses it";
}

// HOME keeps a sort the user chose on the header (the rows stay in its order and the header shows
// it); only leaving "My Presets" gives the header its name order back.
TEST_F(PresetBrowserEditor, HomeKeepsTheHeadersSortUnlessMyPresetsWasOn)
{
    OpenBrowser();
    ResultListHeader* header = nullptr;
    OnMessageThread([&] {
        header = dynamic_cast<ResultListHeader*>(Find("PRL Header"));
        ASSERT_NE(header, nullptr);
        auto* sort = Find("PRL Header Sort Button 2");
        ASSERT_NE(sort, nullptr);
        sort->SetForcedHighlight(true); // the pointer is over it
        ZephGuiTest::MouseEventBuilder(*sort).Click(5, 5);
    });
    // A fatal ASSERT inside a lambda leaves only the lambda, so the pointer is checked again here,
    // where a failure ends the test before `header` is used.
    ASSERT_NE(header, nullptr);
    const std::vector<std::string> byType = Names();
    // The header counts columns from 0 while the buttons' names count from 1: button 2 gives
    // column 1, and the name column is 0.
    OnMessageThread([&] { ASSERT_EQ(header->GetSortColumn(), 1u) << "the type column sorts"; });
    // InvokeVoidSlot looks the slot up by name and answers false when there is none, so a renamed
    // slot fails here instead of being passed over.
    OnMessageThread([&] { ASSERT_TRUE(InvokeVoidSlot(*view_, "SetHomeMode")); });
    EXPECT_EQ(Names(), byType) << "the rows keep the type order";
    // The order of the steps matters. HOME is tried first with "My Presets" never entered, and the
    // sort must survive; then "My Presets" is entered and left. The other way round, the sort
    // would already be reset and the first case could not be seen.
    OnMessageThread([&] {
        EXPECT_EQ(header->GetSortColumn(), 1u) << "and the header still shows it";
        ASSERT_TRUE(InvokeVoidSlot(*view_, "SetUserPresetsMode"));
        ASSERT_TRUE(InvokeVoidSlot(*view_, "SetHomeMode"));
        EXPECT_EQ(header->GetSortColumn(), 0u) << "leaving My Presets resets the header";
    });
}

TEST_F(PresetBrowserEditor, PadTypedInTheSearchFiltersTheRowsOnlyOnceTheDelayRunsOut)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    SmartSearchBar* bar = view_->GetSearchBar();
    ASSERT_NE(bar, nullptr);
    // Each round adds one character and waits until the bar knows of it, so the delay is started
    // the way typing starts it and not by one pasted word.
    for (const std::string typed : {"p", "pa", "pad"}) {
        // Only the last character is inserted, since the earlier ones are in the editor already:
        // for "pa" that is "a".
        OnMessageThread([&] { bar->GetEditor().insertTextAtCaret(typed.substr(typed.size() - 1)); });
        // The editor reports the change through the message thread's queue.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string text;
        // Each pass is a separate call, which leaves the message thread free in between to deliver
        // the queued change. One long call that waited inside would hold up the very message it
        // waits for. The limit of 10 seconds turns a lost message into a failure at the next check
        // instead of a hang.
        while (text != typed && std::chrono::steady_clock::now() < limit)
            OnMessageThread([&] { text = bar->GetText(); });
        ASSERT_EQ(text, typed);
    }
    ManualDelay* delay = ManualDelay::Running();
    ASSERT_NE(delay, nullptr) << "the bar's delay runs while the user types";
    // ManualDelay only records the time it is asked for and never waits, so 400 is the value the
    // bar passed to Start.
    EXPECT_EQ(delay->mMilliseconds, 400);
    // Read before RunOut, because after it the filter has been applied and the check would mean
    // nothing.
    EXPECT_EQ(Names().size(), all) << "nothing filtered while the user types";
    OnMessageThread([&] { delay->RunOut(); });
    const std::vector<std::string> names = Names();
    EXPECT_LT(names.size(), all);
    // With no rows left, the loop below would check nothing and still pass.
    ASSERT_FALSE(names.empty());
    OnMessageThread([&] {
        for (int row = 0; row < list->GetNumRows(); ++row) {
            // The match may lie in the name (column 0) or the type (column 1), so both are
            // searched. The space between them stops a false match across the join, such as a name
            // ending in "p" followed by a type starting with "ad".
            const std::string text = Lower(list->GetCellText(row, 0) + " " + list->GetCellText(row, 1));
            EXPECT_NE(text.find("pad"), std::string::npos) << text;
        }
    });
}

// CLEAR after a search: every row is back at once (no search delay to wait for) and the bar is
// empty (where the keys go is checked in the hosted editor).
TEST_F(PresetBrowserEditor, TheClearButtonBringsEveryRowBackAndGivesTheListTheKeys)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    Search("pad");
    // The ASSERTs in Search return from Search alone. This check carries such a failure over to
    // the test, which would otherwise go on with an unfiltered list.
    ASSERT_FALSE(HasFatalFailure());
    // Proves that the search took rows away, without which the full count after CLEAR would say
    // nothing.
    ASSERT_LT(Names().size(), all);
    DeclarativeUI::SmartComponent* clear = nullptr;
    OnMessageThread([&] { clear = Find("clear_searchbar_button"); });
    ASSERT_NE(clear, nullptr);
    OnMessageThread([&] {
        // The highlight stands for the pointer being over the button while it is clicked. It is
        // taken back afterwards so that the button does not stay in its hovered state.
        clear->SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(*clear).Click(8, 8);
        clear->SetForcedHighlight(false);
    });
    // Counted straight after the click, with no RunOut in between: if CLEAR waited for the search
    // delay, the filtered rows would still be listed here.
    EXPECT_EQ(Names().size(), all);
    OnMessageThread([&] { EXPECT_EQ(view_->GetSearchBar()->GetText(), ""); });
}

TEST_F(PresetBrowserEditor, TheStarMarksTheFavouriteInTheFileAndTheDatabase)
{
    OpenBrowser();
    const int row = RowOf("Acid Line");
    ASSERT_GE(row, 0);
    int width = 0;
    int rowHeight = 0;
    OnMessageThread([&] {
        width = list->getWidth();
        rowHeight = list->GetRowHeight();
    });
    // The star sits in a square as wide as the row is high at the list's right end, so half a row
    // height from the edge is its middle. For a list 600 wide with rows 24 high that is x = 588.
    ClickRow(row, width - rowHeight / 2);
    bool listed = false;
    OnMessageThread([&] {
        // The row number from before the click is used again, so this also relies on a new
        // favourite not moving its row.
        listed = list->GetRowsVector()[static_cast<std::size_t>(row)].mFavorite;
        EXPECT_TRUE(list->GetSelection().empty()) << "the star does not select";
    });
    EXPECT_TRUE(listed);
    EXPECT_NE(controller->Presets().GetCurrentPresetId().mName, "Acid Line") << "the star does not load";

    const fs::path file = root.Path() / "Zeph V" / "Factory" / "Essentials" / "Acid Line";
    PresetData read;
    // The preset is read back from disk, which shows that the mark reached the file and not just
    // the row in memory.
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, false, false));
    EXPECT_TRUE(read.mId.mIsFavorite) << "the file's mark";
    unsigned favourites = 0;
    OnMessageThread([&] {
        favourites = static_cast<unsigned>(
            browser->QueryInt("SELECT COUNT(*) FROM Preset_Id WHERE favorite = 1 AND name = 'Acid Line'"));
    });
    // The count has to be exactly 1: 0 would mean that the table missed the mark, and 2 that the
    // preset is listed twice.
    EXPECT_EQ(favourites, 1u) << "the database's mark";

    // ClickRow makes the list forget the click before, so this is a second single click and not
    // the end of a double click.
    ClickRow(row, width - rowHeight / 2);
    // Read again from disk, because `read` still holds the state after the first click.
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, false, false));
    EXPECT_FALSE(read.mId.mIsFavorite) << "a second click takes the mark back";
}

TEST_F(PresetBrowserEditor, TheFirstSearchOpensThePopupUnderTheBarSizedFromItsZones)
{
    OpenBrowser();
    // A type that no preset has: the Type filter does not list it, so the popup does not either.
    Insert("INSERT INTO Types_V2 (name) VALUES (?)", "Padded Unused");
    // Both sides of the case are made sure of first: "Pad" is offered by the Type filter and the
    // inserted type is not. Both names contain "pa", so the text alone cannot be what keeps the
    // second out of the popup.
    OnMessageThread([&] {
        const auto& offered = browser->GetTypes().GetValues();
        ASSERT_NE(std::find(offered.begin(), offered.end(), "Pad"), offered.end());
        ASSERT_EQ(std::find(offered.begin(), offered.end(), "Padded Unused"), offered.end());
    });
    Search("pa");
    SearchResultDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr) << "the bar moved the popup to the root";
    const std::vector<std::string> types = ZoneNames(kZoneType);
    EXPECT_NE(std::find(types.begin(), types.end(), "Pad"), types.end()) << "the listed type shows";
    EXPECT_EQ(std::find(types.begin(), types.end(), "Padded Unused"), types.end()) << "an unlisted type does not";

    juce::Image shot;
    juce::Rectangle<int> chip;
    OnMessageThread([&] {
        ASSERT_TRUE(dialog->IsShown() && dialog->isVisible());
        // The popup is a child of the editor's content and not of the bar. JUCE clips a child to
        // its parent, so inside the bar nothing below the bar's edge would be drawn.
        EXPECT_EQ(dialog->getParentComponent(), static_cast<juce::Component*>(content));
        const int zoneHeight = dialog->GetZone(kZoneInstrument)->getHeight();
        EXPECT_EQ(zoneHeight, 70) << "the zone's own height, before any earlier search";
        // Must be above 0, because with no zones the height check below would accept an empty
        // popup of height 0.
        EXPECT_GT(dialog->GetZonesShown(), 0);
        // Each shown zone takes its own height plus 20: three zones of 70 give 3 * 90 = 270.
        EXPECT_EQ(dialog->getHeight(), (zoneHeight + 20) * dialog->GetZonesShown());
        EXPECT_EQ(dialog->getWidth(), 560);
        SmartSearchBar* bar = view_->GetSearchBar();
        // The bar's corner is converted to the content's coordinates, since the popup's position
        // is relative to its parent, the content.
        const juce::Point<int> under = content->getLocalPoint(bar, juce::Point<int>(0, bar->getHeight()));
        EXPECT_EQ(dialog->getPosition(), under) << "the popup hangs from the bar's bottom-left corner";
        // Name and kind are compared together, as a result of another kind could have the same
        // name. If none fits, `chip` stays empty and the check after the snapshot stops the test.
        for (SearchResultComponent* item : dialog->GetItems())
            if (item->GetItem().mName == "Pad" && item->GetItem().mKind == SearchFilterKind::Type)
                chip = screen->getLocalArea(item, item->getLocalBounds());
        shot = ZephGuiTest::Snapshot(*screen);
    });
    ASSERT_FALSE(chip.isEmpty());
    // The chip's face in the item colour, its name in the label colour, over the browser.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        shot, {{"type chip", chip.getX() + 12, chip.getCentreY(), juce::Colour(0xFF252A31u)}}, "typeahead"));
    // The chip is reduced by 4 pixels on each side, so that its border and what lies behind it do
    // not count as the name.
    EXPECT_TRUE(AreaHolds(shot, chip.reduced(4), juce::Colour(0xFFB9C2CCu), 40))
        << "the chip shows its name; screenshot: "
        << (ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-browser-typeahead.png")
                ? "preset-browser-typeahead.png"
                : "not written");

    // With an empty text Search types nothing: its SetText("") is the only change, and that alone
    // has to start the delay which is then run out. Search fails if no delay is running.
    Search("");
    OnMessageThread([&] { EXPECT_FALSE(dialog->isVisible()) << "an empty search closes the popup"; });
}

TEST_F(PresetBrowserEditor, AQuoteInTheSearchMatchesNamesWithAQuoteAndCannotChangeTheLookup)
{
    OpenBrowser();
    // The name goes in through the `?` placeholder, so its quote is plain data and needs no
    // doubling.
    Insert("INSERT INTO Sound_Designers (name) VALUES (?)", "O'Pad Studio");
    Search("o'pad");
    // The whole list is compared, so the quote must narrow the result to this one designer. The
    // typed text is in lower case, which shows that the lookup ignores case.
    EXPECT_EQ(ZoneNames(kZoneDesigner), (std::vector<std::string>{"O'Pad Studio"}));
    // Presets are counted before and after the odd texts below, to show that looking them up
    // removes no rows.
    unsigned before = 0;
    OnMessageThread([&] { before = browser->CountAllPresets(); });
    OnMessageThread([&] {
        SearchResultDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        // These texts hold quotes that would end an SQL string if they were pasted into a
        // statement, and two also hold wildcards or a comment mark. Taken as plain text they match
        // no name, so the popup has no items and stays closed.
        for (const char* hostile : {"x') OR 1=1 OR ('", "'; DROP TABLE Preset_Id; --", "%') OR ('%"}) {
            // ShowResults is called directly, without the bar and its delay, so the outcome can be
            // checked within the same call.
            dialog->ShowResults(hostile, 0, 0, 320);
            EXPECT_TRUE(dialog->GetItems().empty()) << hostile;
            EXPECT_FALSE(dialog->IsShown()) << hostile;
        }
    });
    unsigned after = 0;
    OnMessageThread([&] { after = browser->CountAllPresets(); });
    EXPECT_EQ(after, before);
    // Guards the comparison above, which would also hold if both counts were 0.
    EXPECT_GT(after, 0u);
    Search("pad");
    EXPECT_FALSE(ZoneNames(kZoneType).empty()) << "the lookups still work";

    // The compact view leaves the sound-store and designer zones out, whatever they find.
    OnMessageThread([&] {
        SearchResultDialog* dialog = Dialog();
        dialog->SetCompactView(true);
        // The same text found a designer earlier in this test, so the zone being hidden now comes
        // from the compact view and not from a lookup without results.
        dialog->ShowResults("o'pad", 0, 0, 320);
        EXPECT_FALSE(dialog->GetZone(kZoneDesigner)->isVisible());
        dialog->SetCompactView(false);
    });
    // Turning the compact view off does not look the text up again, so the items are still those
    // of the last ShowResults. None in this zone means that the designer was left out of the
    // results and not merely hidden.
    EXPECT_TRUE(ZoneNames(kZoneDesigner).empty());
}

TEST_F(PresetBrowserEditor, ArrowKeysMoveThroughTheResultsAndUpFromTheFirstZoneReturnsToTheText)
{
    OpenBrowser();
    // "e" is in four type names: the fourth lies beyond the popup's width.
    Search("e");
    SmartSearchBarPresetBrowser* bar = dynamic_cast<SmartSearchBarPresetBrowser*>(view_->GetSearchBar());
    ASSERT_NE(bar, nullptr);
    SearchResultDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_GE(ZoneNames(kZoneType).size(), 4u);
    // The answer is keyPressed's own: true when the bar used the key, false when the key is left
    // to others, such as the text editor's caret.
    const auto press = [&](int key) {
        bool consumed = false;
        OnMessageThread([&] { consumed = bar->keyPressed(juce::KeyPress(key)); });
        return consumed;
    };
    int highlighted = 0;
    // The index is read anew at each call, because a key press can move the highlight or clear it,
    // which gives -1.
    const auto current = [&] {
        OnMessageThread([&] { highlighted = dialog->GetHighlightedIndex(); });
        return highlighted;
    };
    EXPECT_FALSE(press(juce::KeyPress::rightKey)) << "nothing highlighted: the caret moves";
    EXPECT_TRUE(press(juce::KeyPress::downKey));
    EXPECT_EQ(current(), 0) << "Down highlights the first result";
    int firstZone = -1;
    // The first zone is taken from the first result instead of being fixed, since it depends on
    // which zones found something for "e".
    OnMessageThread([&] { firstZone = dialog->GetItemZone(0); });
    EXPECT_TRUE(press(juce::KeyPress::downKey));
    int secondZone = -1;
    OnMessageThread([&] { secondZone = dialog->GetItemZone(dialog->GetHighlightedIndex()); });
    // The zone is compared and not the index: Down has to leave the zone, where stepping to the
    // next result could stay in it.
    EXPECT_GT(secondZone, firstZone) << "Down goes to the next zone";
    EXPECT_TRUE(press(juce::KeyPress::upKey));
    EXPECT_EQ(current(), 0) << "Up goes back to the first result of the zone before";
    EXPECT_TRUE(press(juce::KeyPress::upKey));
    EXPECT_EQ(current(), -1) << "Up from the first zone leaves the results";
    OnMessageThread([&] { EXPECT_TRUE(bar->IsEditing()) << "and the text edits again"; });

    // The third and fourth types: the fourth does not fit, Right and Left pass over it.
    std::vector<int> typeItems;
    int count = 0;
    OnMessageThread([&] {
        count = static_cast<int>(dialog->GetItems().size());
        // Collects positions in the popup's full item list, which is what SetHighlightedIndex
        // takes. If the first type were item 5, the third would be item 7.
        for (int i = 0; i < count; ++i)
            if (dialog->GetItemZone(i) == kZoneType)
                typeItems.push_back(i);
    });
    ASSERT_GE(typeItems.size(), 4u);
    const int third = typeItems[2];
    const int fourth = typeItems[3];
    // Without a result after the hidden one, Right would have nowhere to go and the skip could not
    // be seen.
    ASSERT_LT(fourth + 1, count) << "a result follows the one beyond the width";
    OnMessageThread([&] {
        const SearchResultComponent& beyond = *dialog->GetItems()[static_cast<std::size_t>(fourth)];
        // The result's right edge lies beyond the popup's width, which is why it is hidden
        // although it is still in the item list. The arrow keys therefore have to test for
        // visibility and cannot simply add or subtract 1.
        EXPECT_GT(beyond.getX() + beyond.getWidth(), dialog->getWidth());
        EXPECT_FALSE(beyond.isVisible());
        dialog->SetHighlightedIndex(third);
    });
    EXPECT_TRUE(press(juce::KeyPress::rightKey));
    // With four types found, the item after the fourth is no longer a type, so Right also crosses
    // the end of the zone here.
    EXPECT_EQ(current(), fourth + 1) << "Right skips the result beyond the width";
    EXPECT_TRUE(press(juce::KeyPress::leftKey));
    EXPECT_EQ(current(), third) << "Left skips it too";
}

TEST_F(PresetBrowserEditor, AClickOnATypeResultFiltersTheRowsByThatTypeAndASecondTakesItBack)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    // Searches afresh at each use, because choosing a result closes the popup and empties the bar.
    const auto clickType = [&](const std::string& name) {
        Search("pad");
        OnMessageThread([&] {
            SearchResultDialog* dialog = Dialog();
            ASSERT_NE(dialog, nullptr);
            SearchResultComponent* chip = nullptr;
            for (SearchResultComponent* item : dialog->GetItems())
                if (item->GetItem().mKind == SearchFilterKind::Type && item->GetItem().mName == name)
                    chip = item;
            ASSERT_NE(chip, nullptr);
            // The checks after the click run in the same call on the message thread, so the popup
            // has to close and the bar to empty during the click itself, not through a later
            // message.
            ZephGuiTest::MouseEventBuilder(*chip).Click(10, 10);
            EXPECT_FALSE(dialog->isVisible()) << "a chosen result closes the popup";
            EXPECT_EQ(view_->GetSearchBar()->GetText(), "") << "and empties the search at once";
        });
    };
    clickType("Pad");
    OnMessageThread([&] { EXPECT_EQ(browser->GetTypes().GetSelection(), (std::set<std::string>{"Pad"})); });
    const std::vector<std::string> pads = Names();
    // The number belongs to the copied bank: adding or removing a pad there changes it here and in
    // the hover panel test.
    EXPECT_EQ(pads.size(), 7u) << "the bank's seven pads";
    OnMessageThread([&] {
        // The filter goes by type alone. A preset with "pad" in its name but another type would be
        // found by the text search and must not be listed here.
        for (const PresetResultRow& row : browser->GetModel().mResults)
            EXPECT_EQ(row.mIdentity.mType, "Pad") << row.mIdentity.mName;
    });
    // While the filter holds it, the type's chip shows its name in the active colour.
    Search("pad");
    OnMessageThread([&] {
        // Goes through the items of each zone, so it also shows that a result of another kind
        // keeps the normal colour even if it is called "Pad".
        for (SearchResultComponent* item : Dialog()->GetItems())
            EXPECT_EQ(item->GetTextColour().getARGB(),
                      item->GetItem().mKind == SearchFilterKind::Type && item->GetItem().mName == "Pad" ? 0xFF3FD0C8u
                                                                                                      : 0xFFB9C2CCu)
                << item->GetItem().mName;
    });
    // The popup must still offer the type while the filter holds it, otherwise there would be no
    // chip to click it off with.
    clickType("Pad");
    OnMessageThread([&] { EXPECT_TRUE(browser->GetTypes().GetSelection().empty()); });
    EXPECT_EQ(Names().size(), all) << "the second click takes the filter back";
}

TEST_F(PresetBrowserEditor, ARowDraggedOutOfTheListIsOfferedToASlotDropZoneAndLoadsNothingByItself)
{
    OpenBrowser();
    const int row = RowOf("Warm Strings");
    ASSERT_GE(row, 0);
    const std::string before = controller->Presets().GetCurrentPresetId().mName;
    // One sink for each signal, as a sink keeps its counts and values without noting which signal
    // sent them.
    SignalSink started, startedList, dropped, slot;
    // The zone is not placed in the editor; the test calls its drag methods itself, in the order
    // in which a drag would.
    DropPresetComponent zone("Slot 1 Drop", 1, false, juce::Colour(0xC83FD0C8u));
    OnMessageThread([&] {
        ASSERT_TRUE(started.Listen(*list, "StartDraggingPreset", "Void"));
        ASSERT_TRUE(startedList.Listen(*list, "StartDraggingPresetList", "Int"));
        ASSERT_TRUE(dropped.Listen(*list, "PresetDropped", "Void"));
        ASSERT_TRUE(slot.Listen(zone, "SlotToLoad", "TextInt"));
        list->ScrollToRow(row);
        const int r = list->GetRowHeight();
        // The middle of the row in list coordinates, with the scroll taken off, as in ClickRow.
        const float y = static_cast<float>(row * r - list->GetScrollPosition() + r / 2);
        ZephGuiTest::MouseEventBuilder press(*list);
        press.Down(40, y);
        press.Drag(42, y + 3);
        EXPECT_FALSE(list->IsDragging()) << "3 pixels are not a drag yet";
        // Along the row: the row under the pointer is the one the drag takes.
        press.Drag(52, y + 2);
        ASSERT_TRUE(list->IsDragging());
        EXPECT_EQ(list->DraggedCount(), 1);
        EXPECT_EQ(list->GetDraggedRows(), (std::vector<int>{row})) << "the pressed row is the dragged one";
        EXPECT_EQ(fs::path(list->GetDraggedPresetPath()).filename(), "Warm Strings");
        EXPECT_EQ(started.count, 1) << "a single preset: the slot zones flash";
        EXPECT_EQ(startedList.ints, (std::vector<int>{1}));

        // The details carry just the row-drag mark and the list, so the path the zone reports
        // later has to be asked of the list as the source of the drag.
        const juce::DragAndDropTarget::SourceDetails details(juce::var(IPresetDragSource::kRowDrag), list, {5, 5});
        ASSERT_TRUE(zone.isInterestedInDragSource(details));
        zone.itemDragEnter(details);
        EXPECT_EQ(zone.GetCurrentColour().getARGB(), 0xC83FD0C8u) << "the zone shows the drag colour";
        // The drop comes before the button is released, because the release ends the drag and the
        // list has to know its dragged rows while the zone asks.
        zone.itemDropped(details);
        press.Up(52, y + 2);
        EXPECT_FALSE(list->IsDragging());
    });
    ASSERT_EQ(slot.texts.size(), 1u);
    EXPECT_EQ(fs::path(slot.texts.front()).filename(), "Warm Strings");
    // This 1 is the number given to the zone's constructor. The 1 that `startedList` received is a
    // count of rows.
    EXPECT_EQ(slot.ints, (std::vector<int>{1}));
    EXPECT_EQ(dropped.count, 1);
    // Runs out the list's double-click window. Had the release been taken for a click, it would be
    // decided here and load the row, so this has to come before the last check.
    OnMessageThread([&] { list->timerCallback(0); });
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, before) << "the end of a drag is not a click";
}

// The selection a drag carries: Ctrl adds the row under the pointer, Shift extends to it, a plain
// drag of an unselected row takes that row alone, a selected row takes the whole selection (sorted);
// the selection shown stays as it was. More than 128 rows start no drag at all.
TEST_F(PresetBrowserEditor, ADragCarriesTheSelectionItsModifiersMakeAndRefusesMoreThan128Rows)
{
    OpenBrowser();
    int count = 0;
    OnMessageThread([&] { count = list->GetNumRows(); });
    // The cases use rows up to 9, and the padding further down divides by the number of rows,
    // which must not be 0.
    ASSERT_GE(count, 12) << "the bank lists enough rows for the cases";
    struct Case
    {
        const char* what;
        std::vector<int> selected;
        int row;
        juce::ModifierKeys::Flags mods;
        std::vector<int> dragged; // empty: no drag starts
        std::vector<int> after;   // the selection once the drag started
    };
    std::vector<int> many;
    // Rows 0 to 128 make 129, one more than a drag may carry.
    for (int i = 0; i < 129; ++i)
        many.push_back(i);
    // Some selections are given out of order to tell the two results apart: dragging row 7 of {7,
    // 2} carries {2, 7}, sorted, while the list still shows {7, 2}. Ctrl on row 6 with {9, 3}
    // carries {3, 6, 9} and leaves the selection at two rows.
    std::vector<Case> cases = {
        {"a plain drag of an unselected row", {5, 2}, 8, juce::ModifierKeys::noModifiers, {8}, {5, 2}},
        {"a plain drag of a selected row", {7, 2}, 7, juce::ModifierKeys::noModifiers, {2, 7}, {7, 2}},
        {"Ctrl adds the row", {9, 3}, 6, juce::ModifierKeys::ctrlModifier, {3, 6, 9}, {9, 3}},
        {"Shift extends to the row", {2}, 5, juce::ModifierKeys::shiftModifier, {2, 3, 4, 5}, {2}},
    };
    SignalSink startedList;
    OnMessageThread([&] { ASSERT_TRUE(startedList.Listen(*list, "StartDraggingPresetList", "Int")); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sink collects across the cases, so it is emptied to leave just this drag's message.
        startedList.ints.clear();
        OnMessageThread([&] {
            list->SetSelectedRows(c.selected, false);
            list->ScrollToRow(c.row);
            const int r = list->GetRowHeight();
            const float y = static_cast<float>(c.row * r - list->GetScrollPosition() + r / 2);
            ZephGuiTest::MouseEventBuilder press(*list);
            // Set before the press, so that both the press and the move carry the modifier.
            press.Modifiers(juce::ModifierKeys(c.mods));
            press.Down(40, y);
            press.Drag(50, y + 1);
            EXPECT_TRUE(list->IsDragging()) << "the gesture is a drag either way";
            // The signal carries the number of dragged rows and not their indices: Shift from row
            // 2 to row 5 sends 4.
            EXPECT_EQ(startedList.ints, c.dragged.empty() ? std::vector<int>{}
                                                          : std::vector<int>{static_cast<int>(c.dragged.size())});
            if (!c.dragged.empty()) {
                EXPECT_EQ(list->GetDraggedRows(), c.dragged);
            }
            EXPECT_EQ(list->GetSelection(), c.after);
            press.Up(50, y + 1);
            EXPECT_FALSE(list->IsDragging());
            // Settles whatever click the gesture left pending, so that it cannot fire during the
            // next case.
            list->timerCallback(0);
        });
    }
    // 129 selected rows (the list's model padded with copies of its rows): the drag is refused.
    startedList.ints.clear();
    OnMessageThread([&] {
        // This is the list's own vector and not a copy, so the rows added below become rows of the
        // list.
        std::vector<SBrowserRow>& rows = list->GetRowsVector();
        // A real copy, needed twice: as the source of the padding, which stays valid when `rows`
        // grows and moves its storage, and to put the list back at the end.
        const std::vector<SBrowserRow> kept = rows;
        // Fills up to 140 rows, so that each index of the selection exists. The copies go round:
        // with 30 kept rows, row 30 repeats row 0 and row 31 repeats row 1.
        while (rows.size() < 140)
            rows.push_back(kept[rows.size() % kept.size()]);
        // The vector was changed behind the list's back, so the list is told before rows are
        // selected or scrolled to.
        list->OnRowsChanged();
        list->SetSelectedRows(many, false);
        // Row 4 is part of the selection, so a plain drag from it stands for the whole selection.
        // From an unselected row it would carry that row alone and never reach the limit.
        list->ScrollToRow(4);
        const int r = list->GetRowHeight();
        const float y = static_cast<float>(4 * r - list->GetScrollPosition() + r / 2);
        ZephGuiTest::MouseEventBuilder press(*list);
        press.Down(40, y);
        press.Drag(50, y + 1);
        EXPECT_TRUE(startedList.ints.empty()) << "no drag of 129 rows";
        EXPECT_EQ(list->GetSelection(), many);
        press.Up(50, y + 1);
        EXPECT_FALSE(list->IsDragging());
        // And 128 are dragged.
        many.pop_back();
        // The selection is now rows 0 to 127, the largest that may be dragged. The row has not
        // moved, so the same `y` is used again.
        list->SetSelectedRows(many, false);
        press.Down(40, y);
        press.Drag(50, y + 1);
        EXPECT_EQ(startedList.ints, std::vector<int>{128});
        press.Up(50, y + 1);
        // The real rows are put back and announced before the timer runs, so a click still pending
        // is decided on the bank's own rows.
        rows = kept;
        list->OnRowsChanged();
        list->timerCallback(0);
    });
}

TEST_F(PresetBrowserEditor, TheFilterHoverPanelStaysInsideTheViewAndSelectsItsValue)
{
    OpenBrowser();
    DeclarativeUI::SmartComponent* panel = Find("Filter Hover Panel");
    ASSERT_NE(panel, nullptr);
    OnMessageThread([&] {
        // ShowFilterHoverPanel takes global coordinates, while the cases are written in the view's
        // own, so the view's origin is added to each point.
        const juce::Point<int> origin = view_->localPointToGlobal(juce::Point<int>());
        const int w = panel->getWidth();
        const int h = panel->getHeight();
        struct Case
        {
            const char* name;
            juce::Point<int> at; // in the view
            juce::Point<int> expected;
        };
        // The panel is centred on the pointer across and starts a quarter of its height above it,
        // then is pushed back inside the view. For a panel of 200 x 120, the middle case gives
        // (300, 270), while the corner at (10, 5) would give (-90, -25) and is held at (0, 0).
        for (const Case& c : {Case{"middle", {400, 300}, {400 - w / 2, 300 - h / 4}},
                              Case{"left and top edges", {10, 5}, {0, 0}},
                              Case{"right and bottom edges", {view_->getWidth() - 5, view_->getHeight() - 5},
                                   {view_->getWidth() - w, view_->getHeight() - h}}}) {
            view_->ShowFilterHoverPanel(&browser->GetTypes(), origin.x + c.at.x, origin.y + c.at.y, "Pad",
                                        "Slow, wide sounds", "");
            EXPECT_TRUE(panel->isVisible()) << c.name;
            EXPECT_EQ(panel->getPosition(), c.expected) << c.name;
        }
        // Title and text are those of the last call in the loop; the calls differ in position
        // alone.
        EXPECT_EQ(Find("Filter Hover Title")->GetText(), "Pad");
        EXPECT_EQ(Find("Filter Hover Text")->GetText(), "Slow, wide sounds");
        // The slot takes no argument, so the value it selects has to be the one remembered from
        // the last ShowFilterHoverPanel.
        ASSERT_TRUE(InvokeVoidSlot(*view_, "SelectHoveredFilter"));
        EXPECT_EQ(browser->GetTypes().GetSelection(), (std::set<std::string>{"Pad"}));
    });
    EXPECT_EQ(Names().size(), 7u) << "the rows follow the hovered value";
    OnMessageThread([&] {
        ASSERT_TRUE(InvokeVoidSlot(*view_, "SetHomeMode"));
        EXPECT_FALSE(panel->isVisible()) << "a mode change hides the panel";
        EXPECT_EQ(view_->GetHoveredFilter(), &browser->GetTypes()) << "and keeps what was hovered";
    });
}

TEST_F(PresetBrowserEditor, AtTwiceTheSizeThePopupIsDrawnWithItsNamesReadable)
{
    // A host's 200 % scales the whole editor by a transform: the popup is drawn at twice the
    // pixels, with the same layout.
    OpenBrowser();
    Search("pa");
    SearchResultDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    juce::Image shot;
    juce::Rectangle<int> chip;
    OnMessageThread([&] {
        ASSERT_TRUE(dialog->IsShown());
        for (SearchResultComponent* item : dialog->GetItems())
            if (item->GetItem().mName == "Pad" && item->GetItem().mKind == SearchFilterKind::Type)
                chip = screen->getLocalArea(item, item->getLocalBounds());
        // The scale of 2 enlarges the drawing and not the layout: component coordinates stay as
        // they were while the picture has twice the pixels each way.
        shot = screen->createComponentSnapshot(screen->getLocalBounds(), true, 2.0f);
    });
    ASSERT_FALSE(chip.isEmpty());
    // Checked before any pixel is probed, since the doubled coordinates below fit just this scale.
    ASSERT_EQ(shot.getWidth(), 2 * screen->getWidth());
    // Carries the chip over from component coordinates to picture pixels: (100, 50) with a size of
    // 80 x 24 becomes (200, 100) with 160 x 48.
    const juce::Rectangle<int> doubled(chip.getX() * 2, chip.getY() * 2, chip.getWidth() * 2, chip.getHeight() * 2);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        shot, {{"type chip at 200 %", doubled.getX() + 20, doubled.getCentreY(), juce::Colour(0xFF252A31u)}},
        "typeahead-200"));
    EXPECT_TRUE(AreaHolds(shot, doubled.reduced(8), juce::Colour(0xFFB9C2CCu), 24))
        << "the chip's name at 200 %; screenshot: "
        << (ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-browser-typeahead-200.png")
                ? "preset-browser-typeahead-200.png"
                : "not written");
}

TEST_F(PresetBrowserEditor, TheBarsKeysWithThePopupOpenAndThePopupClosesWithTheBrowser)
{
    OpenBrowser();
    auto* bar = dynamic_cast<SmartSearchBarPresetBrowser*>(view_->GetSearchBar());
    ASSERT_NE(bar, nullptr);
    // Taken before the first search moves the popup to the editor's root. The move keeps the same
    // object, so this pointer serves all the cases.
    SearchResultDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        // What keyPressed has to answer; false leaves the key to the next handler, such as the
        // caret or the editor's own shortcuts.
        bool consumed;
        bool shownAfter;
    };
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    for (const Case& c :
         {Case{"Return with nothing highlighted applies nothing", juce::KeyPress(juce::KeyPress::returnKey), true, true},
          Case{"Left with nothing highlighted moves the caret", juce::KeyPress(juce::KeyPress::leftKey), false, true},
          Case{"Ctrl+Tab is the editor's", juce::KeyPress(juce::KeyPress::tabKey, ctrl, 0), false, true},
          Case{"Escape closes the popup", juce::KeyPress(juce::KeyPress::escapeKey), true, false},
          Case{"Tab hands the keyboard to the list", juce::KeyPress(juce::KeyPress::tabKey), true, false}}) {
        // Opens the popup again for each case, as Escape and Tab close it. The cases therefore do
        // not depend on their order.
        Search("pad");
        OnMessageThread([&] {
            ASSERT_TRUE(dialog->IsShown()) << c.name;
            EXPECT_EQ(bar->keyPressed(c.key), c.consumed) << c.name;
            EXPECT_EQ(dialog->IsShown(), c.shownAfter) << c.name;
            // With nothing highlighted no key may choose a result, Return included, even though
            // "Pad" is among those shown.
            EXPECT_TRUE(browser->GetTypes().GetSelection().empty()) << c.name;
        });
    }
    Search("pad");
    OnMessageThread([&] {
        // The listener's method is called directly, so the check does not depend on the window
        // really holding the keyboard.
        bar->textEditorFocusLost(bar->GetEditor());
        EXPECT_FALSE(dialog->isVisible()) << "the bar losing the keyboard closes the popup";
    });
    Search("pad");
    OnMessageThread([&] {
        ASSERT_TRUE(dialog->isVisible());
        auto* close = Find("Preset Browser Close");
        ASSERT_NE(close, nullptr);
        // The popup hangs from the editor's root and not from the browser, so hiding the browser
        // does not hide it by itself: closing has to do both.
        ZephGuiTest::MouseEventBuilder(*close).Click(10, 10);
        EXPECT_FALSE(view_->isVisible());
        EXPECT_FALSE(dialog->isVisible()) << "the popup does not stay over the page";
    });
}

// While a playlist entry is the current sound and the browser's playlist view shows, the arrow
// keys that reach the browser step through the playlist's entries (each loaded: the editor's
// preset follows); with the view hidden they are left to the browser's other keys, and the list's
// own arrow keys still step its rows.
TEST_F(PresetBrowserEditor, WhileAPlaylistPlaysTheArrowKeysThatReachTheBrowserStepIt)
{
    OpenBrowser();
    // The names are compared with the model's first three results further down, so the list and
    // the model must have the same order.
    const std::vector<std::string> names = Names();
    ASSERT_GE(names.size(), 3u);
    juce::Component playlistView;
    std::vector<std::string> paths;
    OnMessageThread([&] {
        Kestova::WrapperLib::PlaylistController* playlists = browser->FindPlaylistController();
        ASSERT_NE(playlists, nullptr);
        for (int row = 0; row < 3; ++row)
            paths.push_back(browser->GetModel().mResults[static_cast<std::size_t>(row)].mFilePath);
        ASSERT_TRUE(playlists->CreatePlaylist("Set", -1, false));
        // The new playlist is the last one, so its index is the number of playlists less 1.
        playlists->DropInConcert(paths, static_cast<std::int32_t>(playlists->GetPlaylists().size()) - 1, -1);
        ASSERT_TRUE(playlists->SelectItemByProgramChange(0));
        // The product's screen has no playlist view yet: one of the test's own, where the browser
        // finds its view.
        playlistView.setName("Playlists Filter");
        view_->addAndMakeVisible(playlistView);
        // The browser is given a question to ask and not a fixed answer, so hiding the view later
        // changes what the arrow keys do without another call.
        browser->SetPlaylistView([&playlistView] { return playlistView.isVisible(); });
    });
    const auto press = [&](int key) {
        bool consumed = false;
        OnMessageThread([&] { consumed = view_->keyPressed(juce::KeyPress(key)); });
        return consumed;
    };
    const auto loaded = [&] {
        std::string name;
        OnMessageThread([&] { name = controller->Presets().GetCurrentPresetId().mName; });
        return name;
    };
    const auto entry = [&] {
        std::string name;
        OnMessageThread([&] { name = browser->GetPlaylistController()->GetCurrentItem().mName; });
        return name;
    };
    EXPECT_EQ(loaded(), names[0]) << "the first entry plays";
    EXPECT_TRUE(press(juce::KeyPress::downKey));
    // The playlist's position and the loaded preset are checked separately, since the position
    // could move on without the sound following.
    EXPECT_EQ(entry(), names[1]);
    EXPECT_EQ(loaded(), names[1]) << "Down loads the next entry";
    EXPECT_TRUE(press(juce::KeyPress::downKey));
    EXPECT_EQ(loaded(), names[2]);
    EXPECT_TRUE(press(juce::KeyPress::upKey));
    EXPECT_EQ(loaded(), names[1]) << "Up the one before";
    EXPECT_FALSE(press(juce::KeyPress::leftKey)) << "other keys are not the playlist's";
    EXPECT_EQ(loaded(), names[1]);
    // Nothing else changes here: the entry stays current, so the refused key below is due to the
    // hidden view alone.
    OnMessageThread([&] { playlistView.setVisible(false); });
    EXPECT_FALSE(press(juce::KeyPress::downKey)) << "the playlist hidden: not its key";
    EXPECT_EQ(loaded(), names[1]);
    OnMessageThread([&] {
        // The function given to the browser refers to the local `playlistView`, so it is taken
        // back, and the view removed, before that local goes out of scope.
        browser->SetPlaylistView({});
        view_->removeChildComponent(&playlistView);
    });
}

// The views wired to the browser's "NewPresetToDisplay" hear of every preset that becomes current,
// a step of the toolbar's NEXT included (the list's selection then moves without a click), and
// always with ("", 0). A library row the browser selects for the loaded preset ends a song's
// current entry, without saving the library's sound into the entry.
TEST_F(PresetBrowserEditor, ALoadTellsThePresetToDisplayAndAListedRowEndsTheSongsEntry)
{
    OpenBrowser();
    ASSERT_GE(Names().size(), 3u);
    // Keeps text and number together as one pair per message, where SignalSink would store them in
    // two separate lists.
    struct Told : DeclarativeUI::Slots
    {
        Told()
        {
            RegisterSlot<void(const std::string&, int)>(
                "Shown", [this](const std::string& text, int value) { calls.emplace_back(text, value); });
        }
        std::vector<std::pair<std::string, int>> calls;
    } told;
    auto* toolbar = dynamic_cast<BrowserToolbarPreset*>(Find("Preset Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    OnMessageThread([&] {
        // Connected before the first load, whose message would otherwise be missed.
        ASSERT_TRUE(DeclarativeUI::SignalConnector(view_, &told).Connect("NewPresetToDisplay", "Shown"));
        ASSERT_TRUE(browser->LoadResultRow(0));
    });
    // Remembers how many messages the row's load brought, so that growth after it belongs to NEXT.
    // How many messages one load sends is left open.
    const std::size_t afterRowLoad = told.calls.size();
    EXPECT_GE(afterRowLoad, 1u) << "the loaded row is told";
    OnMessageThread([&] {
        auto* next = toolbar->GetNextButton();
        ASSERT_NE(next, nullptr);
        next->SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(*next).Click(4, 4);
        next->SetForcedHighlight(false);
        toolbar->timerCallback(0); // the step's delay runs out
    });
    // Row 0 was loaded, so one step of NEXT must end on row 1.
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, Names()[1]);
    EXPECT_GT(told.calls.size(), afterRowLoad) << "the preset stepped to is told";
    for (const auto& [text, value] : told.calls)
        EXPECT_TRUE(text.empty() && value == 0) << "told (\"" << text << "\", " << value << ")";

    // A song whose entry is current while the library's own preset plays (the entry chosen
    // without loading it): the browser selecting the loaded preset's row ends the entry.
    Kestova::WrapperLib::PlaylistController* songs = nullptr;
    std::string entryCopy;
    OnMessageThread([&] {
        songs = browser->FindPlaylistController();
        ASSERT_NE(songs, nullptr);
        ASSERT_TRUE(songs->CreatePlaylist("Entry Ends", -1, true));
        songs->DropInConcert({browser->GetModel().mResults[0].mFilePath},
                             static_cast<std::int32_t>(songs->GetPlaylists().size()) - 1, -1);
        // The new song ends the item list with its header and its single entry. With 6 items the
        // header is item 4 and the entry item 5.
        const std::int32_t header = static_cast<std::int32_t>(songs->GetItems().size()) - 2;
        ASSERT_TRUE(songs->SelectItem(header + 1, true, true));
        entryCopy = songs->GetCurrentItem().mFilePath;
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(entryCopy.empty());
    // Size and content of the entry's file are noted before the entry ends, to be compared once
    // the slot has run.
    const auto copyBefore = fs::file_size(entryCopy);
    const std::string copyText = ZephTest::ReadFile(entryCopy);
    OnMessageThread([&] {
        EXPECT_NE(songs->GetCurrentItemIndex(), -1);
        // Set before the slot runs: with the sound marked as edited, an end of the entry that
        // saved the current sound would write it into the entry's file and show up below.
        controller->Presets().SetModified(true); // unsaved edits of the library's sound
        DeclarativeUI::SignalSlotEntry slot;
        ASSERT_TRUE(view_->GetSlot("ScrollToCurrentPresetOnResultList", slot));
        boost::any_cast<std::function<void()>>(slot.mHolder)();
        EXPECT_EQ(songs->GetCurrentItemIndex(), -1) << "the listed row is no song's entry";
        // The row of the loaded preset, which NEXT had moved to row 1.
        EXPECT_EQ(list->GetSelection(), std::vector<int>{1});
    });
    EXPECT_EQ(fs::file_size(entryCopy), copyBefore);
    EXPECT_EQ(ZephTest::ReadFile(entryCopy), copyText) << "the entry's copy keeps its own sound";
}

// The info panel's bank and type show their text once, at the left of their field: the rest of
// the field is its plain background (the chooser itself draws no second, centred copy).
TEST_F(PresetBrowserEditor, TheInfoPanelsBankAndTypeShowTheirTextOnce)
{
    OpenBrowser();
    // Loads a preset first, so that the panel has a bank and a type to show.
    ClickRow(RowOf("Warm Strings"), 40);
    auto* viewer = dynamic_cast<PresetInfoViewer*>(Find("Preset Info Viewer"));
    ASSERT_NE(viewer, nullptr);
    juce::Image shot;
    std::vector<juce::Rectangle<int>> fields;
    OnMessageThread([&] {
        for (BrowserCombobox* chooser : {viewer->GetPackSelector(), viewer->GetTypeSelector()}) {
            ASSERT_NE(chooser, nullptr);
            ASSERT_NE(chooser->GetTextBox(), nullptr);
            EXPECT_FALSE(chooser->GetText().empty()) << "the chooser keeps its text";
            // The text box's area is used and not the chooser's, so that other parts of the
            // chooser do not count as ink.
            fields.push_back(screen->getLocalArea(chooser->GetTextBox(), chooser->GetTextBox()->getLocalBounds()));
        }
        shot = ZephGuiTest::Snapshot(*screen);
    });
    // The largest difference of the three colour channels: (10, 20, 30) against (12, 25, 29) gives
    // 5. Alpha is left out.
    const auto distance = [](juce::Colour a, juce::Colour b) {
        return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                         std::abs(a.getBlue() - b.getBlue())});
    };
    for (const juce::Rectangle<int>& field : fields) {
        // The background is sampled near the right end at half height, where the field should be
        // plain, so no colour of the design is fixed here.
        const juce::Colour background = shot.getPixelAt(field.getRight() - 4, field.getCentreY());
        int textInk = 0;
        int strayInk = 0;
        int strayest = 0;
        // A margin of 4 pixels on each side keeps the field's frame out of the count.
        for (int y = field.getY() + 4; y < field.getBottom() - 4; ++y)
            for (int x = field.getX() + 4; x < field.getRight() - 4; ++x) {
                const int d = distance(shot.getPixelAt(x, y), background);
                // A difference of up to 3 still counts as background, so slight shading is not
                // taken for text.
                const bool ink = d > 3;
                // The left two fifths may hold the text: in a field 200 wide, the first 80 pixels.
                // A second, centred copy would lie around pixel 100 and be counted as stray. The
                // preset's bank and type names must be short enough to end within that part.
                if (x < field.getX() + field.getWidth() * 2 / 5) {
                    textInk += ink ? 1 : 0;
                } else {
                    strayInk += ink ? 1 : 0;
                    // Follows each distance, also those too small to count as ink, so a failure
                    // message can tell faint shading from real text.
                    strayest = std::max(strayest, d);
                }
            }
        EXPECT_GT(textInk, 20) << "the field's own text at its left";
        EXPECT_EQ(strayInk, 0) << "nothing else in the field (colour distance up to " << strayest << "); screenshot: "
                               << (ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "info-panel-fields.png")
                                       ? "info-panel-fields.png"
                                       : "not written");
    }
}

} // namespace
