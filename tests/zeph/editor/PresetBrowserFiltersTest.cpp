// The preset browser's filter lists and active filters in the product's editor: a bank, a type or a
// characteristic chosen filters the rows, each choice shows its chip, and the chips take them back.

#include "zeph/editor/PresetBrowserEditorFixture.h"

namespace {

// ---- The filter lists and the active filters ----------------------------------------------------

// The same bank with three of its pads moved into a second factory bank, "Night Pads" (the bank's
// name is a length-prefixed text of the preset file: both names are ten characters long).
class PresetBrowserFilters : public PresetBrowserEditor
{
protected:
    static constexpr const char* kSecondBank = "Night Pads";
    inline static const std::vector<std::string> kMoved = {"Warm Strings", "Glass Air", "Slow Sweep"};

    void PrepareBank(const fs::path& instrument) override
    {
        const fs::path from = instrument / "Factory" / "Essentials";
        const fs::path to = instrument / "Factory" / kSecondBank;
        fs::create_directories(to);
        for (const std::string& name : kMoved) {
            std::string bytes = ZephTest::ReadFile(from / name);
            const std::size_t at = bytes.find(" 10 Essentials ");
            ASSERT_NE(at, std::string::npos) << name;
            bytes.replace(at, 15, std::string(" 10 ") + kSecondBank + " ");
            ZephTest::WriteFile(to / name, bytes);
            fs::remove(from / name);
        }
    }

    SmartFilledComponent* List(const std::string& name) { return dynamic_cast<SmartFilledComponent*>(Find(name)); }

    static EditableButton* Item(SimpleFilledComponent& list, const std::string& text)
    {
        for (std::size_t i = 0; i < list.GetActiveCount(); ++i)
            if (list.GetItems()[i]->GetText() == text && list.GetItems()[i]->isVisible())
                return list.GetItems()[i];
        return nullptr;
    }

    // The texts of the visible filter chips (without the last one, which clears them all).
    std::vector<std::string> Chips()
    {
        std::vector<std::string> chips;
        OnMessageThread([&] {
            auto* active = dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters"));
            ASSERT_NE(active, nullptr);
            for (std::size_t i = 0; i < active->GetActiveCount(); ++i)
                if (active->GetItems()[i]->isVisible() && !active->IsLastElementItem(active->GetItems()[i]))
                    chips.push_back(active->GetItems()[i]->GetText());
        });
        return chips;
    }

    // A click with the pointer over the button (a button takes a release only under the pointer).
    void Click(DeclarativeUI::SmartComponent* component)
    {
        ASSERT_NE(component, nullptr);
        OnMessageThread([&] {
            component->SetForcedHighlight(true);
            ZephGuiTest::MouseEventBuilder(*component).Click(8, 8);
            component->SetForcedHighlight(false);
        });
    }
};

TEST_F(PresetBrowserFilters, ABankClickFiltersTheRowsAndItsChipBringsThemBack)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    SmartFilledComponent* banks = List("Packs Filter");
    SmartFilledComponent* types = List("Types Filter");
    ASSERT_NE(banks, nullptr);
    ASSERT_NE(types, nullptr);
    EditableButton* second = nullptr;
    OnMessageThread([&] {
        ASSERT_EQ(banks->GetController(), &browser->GetPacks()) << "the browser binds its bank list";
        EXPECT_NE(Item(*banks, "Essentials"), nullptr);
        second = Item(*banks, kSecondBank);
    });
    ASSERT_NE(second, nullptr) << "both banks are listed";
    EXPECT_TRUE(Chips().empty()) << "no filter is active yet";

    Click(second);
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    std::vector<std::string> moved = kMoved;
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(names, moved) << "the bank's presets only";
    EXPECT_EQ(Chips(), std::vector<std::string>{kSecondBank}) << "the bank shows as an active filter";
    OnMessageThread([&] {
        EXPECT_TRUE(second->GetToggleState()) << "the bank is shown chosen";
        // A bank is both a bank and a user bank filter; only one chip shows.
        const auto& entries = view_->GetActiveFilters().GetEntries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].mKind, SearchFilterKind::Bank);
        EXPECT_EQ(entries[1].mKind, SearchFilterKind::UserBank);
    });

    // The types that the bank does not hold are dimmed and refuse clicks; its pads are not.
    juce::Image shot;
    juce::Rectangle<int> pad, bass;
    EditableButton* bassItem = nullptr;
    OnMessageThread([&] {
        EditableButton* padItem = Item(*types, "Pad");
        bassItem = Item(*types, "Bass");
        ASSERT_NE(padItem, nullptr);
        ASSERT_NE(bassItem, nullptr);
        EXPECT_TRUE(padItem->isEnabled());
        EXPECT_FALSE(bassItem->isEnabled()) << "no Bass preset in the bank";
        pad = screen->getLocalArea(padItem, padItem->getLocalBounds());
        bass = screen->getLocalArea(bassItem, bassItem->getLocalBounds());
        shot = ZephGuiTest::Snapshot(*screen);
    });
    ASSERT_NE(bassItem, nullptr);
    const juce::Colour label(0xFFB9C2CCu);
    // Written only when a check fails (the stream after a check runs only then).
    const auto png = [&shot] {
        return ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-browser-filters.png")
                   ? "preset-browser-filters.png"
                   : "not written";
    };
    EXPECT_TRUE(AreaHolds(shot, pad.reduced(3), label, 24)) << "an available type in the label colour; " << png();
    EXPECT_FALSE(AreaHolds(shot, bass.reduced(3), label, 40)) << "an unavailable type is dimmed; " << png();
    EXPECT_TRUE(AreaHolds(shot, bass.reduced(3), juce::Colour(0xFF252A31u).interpolatedWith(label, 0.4f), 24))
        << "its name still shows, faintly; " << png();
    Click(bassItem);
    EXPECT_EQ(Names().size(), moved.size()) << "a click on a dimmed value changes nothing";

    // The chip removes its filter: every row comes back, and the chip goes.
    EditableButton* chip = nullptr;
    OnMessageThread([&] { chip = Item(*dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters")), kSecondBank); });
    Click(chip);
    EXPECT_EQ(Names().size(), all) << "every preset again";
    EXPECT_TRUE(Chips().empty());
    OnMessageThread([&] {
        EXPECT_FALSE(second->GetToggleState());
        EXPECT_TRUE(view_->GetActiveFilters().GetEntries().empty());
        EXPECT_TRUE(bassItem->isEnabled()) << "every type leads to presets again";
    });
}

// The browser set up in filter mode; a click on a type (a list that keeps one value) closes the
// hover panel over the presets, and the stepping back to filter mode is the browser's slot.
TEST_F(PresetBrowserFilters, AClickOnAValueOfAOneValueListClosesTheHoverPanel)
{
    OpenBrowser();
    EXPECT_EQ(controller->Presets().GetBrowserModeParameter(), 1.0f) << "the built browser is in filter mode";
    SmartFilledComponent* types = List("Types Filter");
    ASSERT_NE(types, nullptr);
    DeclarativeUI::SmartComponent* panel = Find("Filter Hover Panel");
    ASSERT_NE(panel, nullptr);
    EditableButton* keys = nullptr;
    OnMessageThread([&] {
        const juce::Point<int> origin = view_->localPointToGlobal(juce::Point<int>());
        view_->ShowFilterHoverPanel(&browser->GetTypes(), origin.x + 400, origin.y + 300, "Keys", "", "");
        EXPECT_TRUE(panel->isVisible());
        keys = Item(*types, "Keys");
    });
    ASSERT_NE(keys, nullptr);
    Click(keys);
    OnMessageThread([&] {
        EXPECT_FALSE(panel->isVisible()) << "the choice is made: the panel goes";
        EXPECT_EQ(browser->GetTypes().GetSelection(), (std::set<std::string>{"Keys"}));
        // Back from the keyboard's tree browsing to the filters.
        browser->GoBack();
        ASSERT_TRUE(browser->IsHardwareBrowsing());
        ASSERT_TRUE(InvokeVoidSlot(*view_, "SwitchToFilterModePreset"));
        EXPECT_FALSE(browser->IsHardwareBrowsing());
    });
}

// The keyboard's tree browsing: entering a type leaves the panels open; reaching a subtype (a
// leaf of the tree) hides the hover panel and tells the screen to close its filter panels.
TEST_F(PresetBrowserFilters, ALeafReachedInTheKeyboardsTreeClosesTheFilterPanels)
{
    OpenBrowser();
    DeclarativeUI::SmartComponent* panel = Find("Filter Hover Panel");
    ASSERT_NE(panel, nullptr);
    SignalSink closed;
    OnMessageThread([&] {
        ASSERT_TRUE(closed.Listen(*view_, "CloseFilterPanels", "Void"));
        const juce::Point<int> origin = view_->localPointToGlobal(juce::Point<int>());
        view_->ShowFilterHoverPanel(&browser->GetTypes(), origin.x + 400, origin.y + 300, "Keys", "", "");
        ASSERT_TRUE(panel->isVisible());
        // The encoder's first turn starts at the first type, entering it shows its subtypes.
        browser->StepPreset(1);
        ASSERT_NE(browser->GetCurrentNode(), nullptr);
        browser->EnterSelectedNode();
        const ExploreNode* type = browser->GetCurrentNode();
        ASSERT_NE(type, nullptr);
        ASSERT_EQ(type->mKind, ExploreNode::kType);
        ASSERT_FALSE(type->mChildren.empty()) << type->mName << ": the factory bank's types have subtypes";
        EXPECT_TRUE(panel->isVisible()) << "a type with subtypes is not a leaf";
        EXPECT_EQ(closed.count, 0);
        browser->EnterSelectedNode();
        ASSERT_NE(browser->GetCurrentNode(), nullptr);
        EXPECT_TRUE(browser->GetCurrentNode()->mChildren.empty()) << "a subtype";
        EXPECT_FALSE(panel->isVisible()) << "the leaf hides the hover panel";
        EXPECT_EQ(closed.count, 1) << "and closes the filter panels once";
    });
}

TEST_F(PresetBrowserFilters, TwoChosenValuesShowTwoChipsAndRemovingOneKeepsTheOther)
{
    OpenBrowser();
    SmartFilledComponent* banks = List("Packs Filter");
    SmartFilledComponent* types = List("Types Filter");
    ASSERT_NE(banks, nullptr);
    ASSERT_NE(types, nullptr);
    EditableButton* essentials = nullptr;
    EditableButton* keys = nullptr;
    OnMessageThread([&] {
        essentials = Item(*banks, "Essentials");
        keys = Item(*types, "Keys");
    });
    Click(essentials);
    Click(keys);
    EXPECT_EQ(Chips(), (std::vector<std::string>{"Essentials", "Keys"})) << "in the order they were chosen";
    const std::vector<std::string> keysRows = Names();
    EXPECT_EQ(keysRows.size(), 7u) << "the bank's keys";

    // The bank's chip goes; the type stays chosen and filters alone.
    EditableButton* chip = nullptr;
    OnMessageThread([&] { chip = Item(*dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters")), "Essentials"); });
    Click(chip);
    EXPECT_EQ(Chips(), std::vector<std::string>{"Keys"});
    OnMessageThread([&] {
        EXPECT_FALSE(essentials->GetToggleState());
        EXPECT_TRUE(keys->GetToggleState());
    });
    EXPECT_EQ(Names().size(), 7u) << "the keys of every bank (the second bank has none)";
}

TEST_F(PresetBrowserFilters, ATypeChosenInTheSearchPopupShowsItsChipAndBothStaySharpAt200Percent)
{
    OpenBrowser();
    Search("pad");
    OnMessageThread([&] {
        SearchResultDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        for (SearchResultComponent* item : dialog->GetItems())
            if (item->GetItem().mKind == SearchFilterKind::Type && item->GetItem().mName == "Pad") {
                ZephGuiTest::MouseEventBuilder(*item).Click(10, 10);
                break;
            }
    });
    EXPECT_EQ(Chips(), std::vector<std::string>{"Pad"}) << "the popup's choice is an active filter too";
    juce::Image shot;
    juce::Rectangle<int> chip, pad;
    OnMessageThread([&] {
        SmartFilledComponent* types = List("Types Filter");
        ASSERT_NE(types, nullptr);
        EditableButton* padItem = Item(*types, "Pad");
        EditableButton* chipItem = Item(*dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters")), "Pad");
        ASSERT_NE(padItem, nullptr);
        ASSERT_NE(chipItem, nullptr);
        EXPECT_TRUE(padItem->GetToggleState()) << "and chosen in its list";
        pad = screen->getLocalArea(padItem, padItem->getLocalBounds());
        chip = screen->getLocalArea(chipItem, chipItem->getLocalBounds());
        shot = screen->createComponentSnapshot(screen->getLocalBounds(), true, 2.0f);
    });
    ASSERT_FALSE(chip.isEmpty());
    const auto doubled = [](juce::Rectangle<int> r) { return r * 2; };
    const auto png = [&shot] {
        return ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-browser-filters-200.png")
                   ? "preset-browser-filters-200.png"
                   : "not written";
    };
    const juce::Colour teal(0xFF3FD0C8u);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        shot,
        {{"chip face", doubled(chip).getX() + 6, doubled(chip).getCentreY(), juce::Colour(0xFF1F4A4Au)},
         {"chosen type's face", doubled(pad).getX() + 6, doubled(pad).getCentreY(), juce::Colour(0xFF1F4A4Au)}},
        "filters-200"));
    EXPECT_TRUE(AreaHolds(shot, doubled(chip).reduced(8), teal, 24)) << "the chip's name at 200 %; " << png();
    EXPECT_TRUE(AreaHolds(shot, doubled(pad).reduced(8), teal, 24)) << "the chosen type's name at 200 %; " << png();
}

TEST_F(PresetBrowserFilters, WhenTheColumnGrowsEachListStillStartsBelowTheOneBefore)
{
    OpenBrowser();
    // "My Banks Filter" lists no bank of the user's yet: it and its caption take no room.
    const std::vector<std::string> names = {"Packs Filter",
                                            "Types Filter",
                                            "Designers Filter",
                                            "Characteristics Styles Filter",
                                            "Characteristics Genres Filter",
                                            "Characteristics Characteristics Filter"};
    OnMessageThread([&] {
        ASSERT_NE(Find("My Banks Filter"), nullptr);
        EXPECT_FALSE(Find("My Banks Filter")->isVisible());
        EXPECT_FALSE(Find("My Banks Filter Caption")->isVisible());
    });
    const auto check = [&](const char* when) {
        OnMessageThread([&] {
            int bottom = 0;
            for (const std::string& name : names) {
                DeclarativeUI::SmartComponent* caption = Find(name + " Caption");
                DeclarativeUI::SmartComponent* list = Find(name);
                ASSERT_NE(caption, nullptr);
                ASSERT_NE(list, nullptr);
                EXPECT_TRUE(list->isVisible() && caption->isVisible()) << name << " " << when;
                EXPECT_GE(caption->getY(), bottom) << name << " " << when;
                EXPECT_GE(list->getY(), caption->getBottom()) << name << " " << when;
                bottom = list->getBottom();
            }
        });
    };
    check("at first");
    // The column half as wide again (its height kept): every list scales its chips with its width
    // and lays them out anew, taller than its place in the GUI XML.
    OnMessageThread([&] {
        DeclarativeUI::SmartComponent* column = Find("Browser Filters");
        ASSERT_NE(column, nullptr);
        column->setSize(column->getWidth() * 3 / 2, column->getHeight());
    });
    check("wider");
}

TEST_F(PresetBrowserFilters, TheLastChipClearsEveryFilterAndShowsOnlyWhileOneIsActive)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    EditableButton* clear = nullptr;
    OnMessageThread([&] {
        auto* active = dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters"));
        ASSERT_NE(active, nullptr);
        ASSERT_GE(active->GetItems().size(), 1u);
        clear = active->GetItems()[0];
        EXPECT_EQ(clear->GetText(), "CLEAR ALL");
        EXPECT_FALSE(clear->isVisible()) << "hidden while no filter is active";
    });
    EditableButton* night = nullptr;
    EditableButton* pad = nullptr;
    OnMessageThread([&] {
        night = Item(*List("Packs Filter"), kSecondBank);
        pad = Item(*List("Types Filter"), "Pad");
    });
    Click(night);
    Click(pad);
    EXPECT_EQ(Chips(), (std::vector<std::string>{kSecondBank, "Pad"}));
    OnMessageThread([&] {
        auto* active = dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters"));
        clear = active->GetItems()[active->GetActiveCount() - 1];
        EXPECT_EQ(clear->GetText(), "CLEAR ALL");
        EXPECT_TRUE(clear->isVisible()) << "shown after the filter chips";
        EXPECT_EQ(clear->GetDeleteButton(), nullptr) << "the last chip carries no cross";
    });
    // One filter taken off: the final chip now reuses the item that was the type's chip, and
    // loses its cross.
    Click(pad);
    EXPECT_EQ(Chips(), (std::vector<std::string>{kSecondBank}));
    OnMessageThread([&] {
        auto* active = dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters"));
        clear = active->GetItems()[active->GetActiveCount() - 1];
        EXPECT_EQ(clear->GetText(), "CLEAR ALL");
        EXPECT_TRUE(clear->isVisible());
        EXPECT_EQ(clear->GetDeleteButton(), nullptr) << "no cross left from the chip it reuses";
        EXPECT_NE(active->GetItems()[0]->GetDeleteButton(), nullptr) << "the bank's chip keeps its own";
    });
    Click(pad);
    EXPECT_EQ(Chips(), (std::vector<std::string>{kSecondBank, "Pad"}));
    OnMessageThread([&] {
        auto* active = dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters"));
        clear = active->GetItems()[active->GetActiveCount() - 1];
        EXPECT_NE(active->GetItems()[1]->GetDeleteButton(), nullptr) << "a value's chip gets its cross back";
    });
    Click(clear);
    EXPECT_TRUE(Chips().empty());
    EXPECT_EQ(Names().size(), all);
    OnMessageThread([&] { EXPECT_FALSE(clear->isVisible()) << "alone again, hidden again"; });
    OnMessageThread([&] {
        EXPECT_TRUE(browser->GetPacks().GetSelection().empty());
        EXPECT_TRUE(browser->GetTypes().GetSelection().empty());
        EXPECT_FALSE(pad->GetToggleState());
    });
}

// One list per characteristic kind: each shows its kind's names and nothing else, in the
// column's order STYLES, GENRES, CHARACTERISTICS; a genre's click keeps the presets of that genre
// (as the database has them), shows its chip, and dims the styles no such preset has.
TEST_F(PresetBrowserFilters, EachCharacteristicKindHasItsListAndAGenresClickFiltersTheRows)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    const std::vector<std::string> kinds = {"Styles", "Genres", "Characteristics"};
    std::string genre;
    OnMessageThread([&] {
        FilterCharacteristicsController& characteristics = browser->GetCharacteristics();
        std::size_t shown = 0;
        for (const std::string& kind : kinds) {
            SmartFilledComponent* kindList = List("Characteristics " + kind + " Filter");
            ASSERT_NE(kindList, nullptr) << kind;
            EXPECT_EQ(kindList->GetController(), &characteristics) << kind;
            EXPECT_EQ(characteristics.GetKindView(kind), kindList) << kind;
            const TextList expected = characteristics.GetKindValues(kind);
            EXPECT_FALSE(expected.empty()) << "the factory bank has " << kind;
            EXPECT_EQ(kindList->GetNames(), expected) << kind;
            for (const std::string& name : expected)
                EXPECT_NE(Item(*kindList, name), nullptr) << kind << ": " << name;
            shown += expected.size();
        }
        EXPECT_EQ(shown, characteristics.GetValues().size()) << "every characteristic in one list";
        genre = characteristics.GetKindValues("Genres").front();
    });
    std::string counted;
    OnMessageThread([&] {
        browser->GetModel().GetDatabase().execute(
            "SELECT COUNT(DISTINCT pc.preset_key) FROM Preset_Characteristics pc JOIN Characteristics c ON "
            "c.key_id = pc.characteristic_key WHERE c.name = ?",
            {genre}, counted);
    });
    ASSERT_GT(std::atoi(counted.c_str()), 0);
    ASSERT_LT(static_cast<std::size_t>(std::atoi(counted.c_str())), all) << "a genre of some presets only";

    EditableButton* item = nullptr;
    OnMessageThread([&] { item = Item(*List("Characteristics Genres Filter"), genre); });
    Click(item);
    EXPECT_EQ(Names().size(), static_cast<std::size_t>(std::atoi(counted.c_str()))) << genre;
    EXPECT_EQ(Chips(), std::vector<std::string>{genre});
    OnMessageThread([&] {
        EXPECT_TRUE(item->GetToggleState());
        // The styles of the genre's presets stay offered, the others are dimmed.
        SmartFilledComponent* styles = List("Characteristics Styles Filter");
        int offered = 0, dimmed = 0;
        for (const std::string& style : browser->GetCharacteristics().GetKindValues("Styles")) {
            EditableButton* chip = Item(*styles, style);
            ASSERT_NE(chip, nullptr) << style;
            (chip->isEnabled() ? offered : dimmed) += 1;
            EXPECT_EQ(chip->isEnabled(), browser->GetCharacteristics().IsAvailable(style)) << style;
        }
        EXPECT_GT(dimmed, 0) << "some style no preset of the genre has";
    });
    Click(item);
    EXPECT_EQ(Names().size(), all) << "a second click takes the genre back";
    EXPECT_TRUE(Chips().empty());
}

// The user's banks have a list of their own under the banks, shown once there is one: a bank
// saved into by the user appears there (the factory banks do not), and its click lists the bank's
// presets and shows it chosen in the banks' list too; a click there on another bank takes the
// choice from the user's list.
TEST_F(PresetBrowserFilters, MyBanksListsTheUsersBanksAndItsClickChoosesTheBank)
{
    OpenBrowser();
    SmartFilledComponent* mine = List("My Banks Filter");
    ASSERT_NE(mine, nullptr);
    OnMessageThread([&] {
        EXPECT_EQ(mine->GetController(), &browser->GetUserBanks());
        EXPECT_TRUE(mine->GetNames().empty());
        EXPECT_FALSE(mine->isVisible()) << "no bank of the user's yet";
        ASSERT_TRUE(browser->LoadResultRow(0));
        PresetDataId kept = controller->Presets().GetCurrentPresetId();
        kept.mName = "Kept";
        kept.mPackName = "Mine";
        kept.mIsFactory = false;
        ASSERT_TRUE(controller->Presets().SaveCurrentPresetAs(kept, 0, false));
    });
    OnMessageThread([&] {
        EXPECT_EQ(mine->GetNames(), std::vector<std::string>{"Mine"}) << "the user's bank alone";
        EXPECT_TRUE(mine->isVisible());
        EXPECT_TRUE(Find("My Banks Filter Caption")->isVisible());
        EXPECT_GE(mine->getY(), Find("My Banks Filter Caption")->getBottom());
        EXPECT_GE(Find("Types Filter Caption")->getY(), mine->getBottom()) << "the lists below make room";
        EXPECT_NE(Item(*List("Packs Filter"), "Mine"), nullptr) << "and among every bank";
    });
    EditableButton* item = nullptr;
    OnMessageThread([&] { item = Item(*mine, "Mine"); });
    ASSERT_NE(item, nullptr);
    Click(item);
    EXPECT_EQ(Names(), std::vector<std::string>{"Kept"});
    OnMessageThread([&] {
        EXPECT_EQ(browser->GetPacks().GetSelectedItems(), std::vector<std::string>{"Mine"});
        EXPECT_TRUE(item->GetToggleState());
        EditableButton* bank = Item(*List("Packs Filter"), "Mine");
        ASSERT_NE(bank, nullptr);
        EXPECT_TRUE(bank->GetToggleState()) << "chosen in the banks' list too";
    });
    EXPECT_EQ(Chips(), std::vector<std::string>{"Mine"});
    EditableButton* essentials = nullptr;
    OnMessageThread([&] { essentials = Item(*List("Packs Filter"), "Essentials"); });
    Click(essentials);
    OnMessageThread([&] {
        EXPECT_EQ(browser->GetPacks().GetSelectedItems(), std::vector<std::string>{"Essentials"});
        EXPECT_TRUE(browser->GetUserBanks().GetSelection().empty());
        EXPECT_FALSE(item->GetToggleState()) << "the user's list follows the banks' choice";
    });
}

// The controller keyboard's encoder browsing the types marks the type it is on in the column's
// types list and scrolls the column (a view too low for its lists, scrolled to its end) so that
// the type is wholly in sight; the next step marks the next type.
TEST_F(PresetBrowserFilters, TheEncodersTypeIsMarkedInTheColumnAndScrolledIntoSight)
{
    OpenBrowser();
    ZoomableComponent* filterView = nullptr;
    SmartFilledComponent* types = nullptr;
    OnMessageThread([&] {
        filterView = dynamic_cast<ZoomableComponent*>(Find("Browser Filters View"));
        types = List("Types Filter");
        ASSERT_NE(filterView, nullptr);
        ASSERT_NE(types, nullptr);
        filterView->setSize(filterView->getWidth(), 60);
    });
    ASSERT_NE(filterView, nullptr);
    ASSERT_NE(types, nullptr);
    const auto inSight = [&](std::size_t index) {
        bool seen = false;
        OnMessageThread([&] {
            juce::Viewport& viewport = filterView->GetViewport();
            juce::Component* content = viewport.getViewedComponent();
            ASSERT_NE(content, nullptr);
            ASSERT_LT(index, types->GetActiveCount());
            EditableButton* item = types->GetItems()[index];
            seen = viewport.getViewArea().contains(content->getLocalArea(item, item->getLocalBounds()));
        });
        return seen;
    };
    OnMessageThread([&] { filterView->GetViewport().setViewPosition(0, 100000); });
    ASSERT_FALSE(inSight(0)) << "the column scrolled past the types";
    std::vector<std::string> shown;
    OnMessageThread([&] {
        shown = types->GetNames();
        const auto info = browser->BrowseFilters(1);
        EXPECT_EQ(info.mHeading, "Types");
        EXPECT_EQ(info.mName, shown.front());
        EXPECT_EQ(browser->GetTypes().GetCurrentIndex(), 0);
    });
    EXPECT_TRUE(inSight(0)) << "scrolled to the encoder's type";
    OnMessageThread([&] {
        const juce::Colour marked = types->GetItemBackground(0, false);
        EXPECT_NE(marked, types->GetItemBackground(1, false)) << "the encoder's type is marked";
        browser->BrowseFilters(1);
        EXPECT_EQ(browser->GetTypes().GetCurrentIndex(), 1);
        EXPECT_EQ(types->GetItemBackground(1, false), marked) << "the mark moves with the encoder";
        EXPECT_NE(types->GetItemBackground(0, false), marked);
        // The whole hover look follows: the marked type's text takes the hover colour, the one
        // before gives it back.
        EditableButton* now = types->GetItems()[1];
        EditableButton* before = types->GetItems()[0];
        ASSERT_NE(now->GetHoverTextColour().getARGB(), before->GetEnabledTextColour().getARGB());
        EXPECT_EQ(now->GetEnabledTextColour(), now->GetHoverTextColour()) << "the encoder's type in the hover text colour";
        EXPECT_NE(before->GetEnabledTextColour(), before->GetHoverTextColour());
        filterView->GetViewport().setViewPosition(0, 100000);
        browser->BrowseFilters(1);
    });
    EXPECT_TRUE(inSight(2));
}

// EXPLORE opens its panel over the rows: the types, sound designers and banks again (second views
// of the column's filters, with the same values); a type's click there filters the rows by it,
// closes the panel and shows the choice in the column and as a chip; CLOSE closes it untouched.
TEST_F(PresetBrowserFilters, TheExplorePanelShowsTheFiltersAgainAndAChoiceThereFiltersTheRows)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    DeclarativeUI::SmartComponent* panel = nullptr;
    OnMessageThread([&] {
        panel = Find("Explore Panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->isVisible());
    });
    ASSERT_NE(panel, nullptr);
    Click(Find("Explore Button"));
    EditableButton* pad = nullptr;
    OnMessageThread([&] {
        EXPECT_TRUE(panel->isVisible()) << "EXPLORE opens the panel";
        const std::vector<std::pair<std::string, std::string>> pairs = {
            {"Explore Panel Types Filter", "Types Filter"},
            {"Explore Panel Designers Filter", "Designers Filter"},
            {"Explore Panel Banks Filter", "Packs Filter"}};
        for (const auto& [second, first] : pairs) {
            SmartFilledComponent* explore = List(second);
            ASSERT_NE(explore, nullptr) << second;
            EXPECT_EQ(explore->GetController(), List(first)->GetController()) << second;
            EXPECT_FALSE(explore->GetNames().empty()) << second;
            EXPECT_EQ(explore->GetNames(), List(first)->GetNames()) << second;
        }
        pad = Item(*List("Explore Panel Types Filter"), "Pad");
    });
    ASSERT_NE(pad, nullptr);
    Click(pad);
    std::size_t pads = 0;
    OnMessageThread([&] {
        EXPECT_FALSE(panel->isVisible()) << "the choice closes the panel";
        EXPECT_EQ(browser->GetTypes().GetSelectedItems(), std::vector<std::string>{"Pad"});
        EditableButton* inColumn = Item(*List("Types Filter"), "Pad");
        ASSERT_NE(inColumn, nullptr);
        EXPECT_TRUE(inColumn->GetToggleState()) << "shown chosen in the column";
        for (const PresetResultRow& row : browser->GetModel().mResults)
            pads += row.mIdentity.mType == "Pad" ? 1 : 0;
    });
    const std::size_t shown = Names().size();
    EXPECT_GT(shown, 0u);
    EXPECT_LT(shown, all);
    EXPECT_EQ(pads, shown) << "the pads alone";
    EXPECT_EQ(Chips(), std::vector<std::string>{"Pad"});
    Click(Find("Explore Button"));
    Click(Find("Explore Panel Close"));
    OnMessageThread([&] { EXPECT_FALSE(panel->isVisible()); });
    EXPECT_EQ(Names().size(), shown) << "closed without a choice: the rows stay";
}

} // namespace
