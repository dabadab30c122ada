// The preset toolbar's main menu on its own: the item ids that follow from the banks offered for
// export and the builder's resolutions, and what the flags leave out.

#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetPopupMenu.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetSavePopup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using Toolbar = BrowserToolbarPreset;

// The defaults matter: FlagsLeaveOutTheirItems also creates entries from a text alone, which then
// have id 0.
struct Item
{
    int id = 0;
    bool enabled = true;
    bool ticked = false;
};

// Every item with an id, sub-menus included, by text.
std::map<std::string, Item> ItemsByText(const juce::PopupMenu& menu)
{
    std::map<std::string, Item> items;
    // The second argument makes the iterator descend into sub-menus; TopLevel passes false to stay
    // on the first level.
    juce::PopupMenu::MenuItemIterator it(menu, true);
    while (it.next()) {
        const juce::PopupMenu::Item& item = it.getItem();
        // Separators and sub-menu headings have id 0 and are skipped. The text is the key, so of
        // two items with the same text the later one wins.
        if (item.itemID != 0)
            items[item.text.toStdString()] = {item.itemID, item.isEnabled, item.isTicked};
    }
    return items;
}

// The texts of the top level, separators as "-".
std::vector<std::string> TopLevel(const juce::PopupMenu& menu)
{
    std::vector<std::string> texts;
    juce::PopupMenu::MenuItemIterator it(menu, false);
    while (it.next())
        texts.push_back(it.getItem().isSeparator ? "-" : it.getItem().text.toStdString());
    return texts;
}

TEST(BrowserToolbarMainMenu, ThreeBanksAndTwoResolutionsNumberTheHelpPagesAndTheCustomItems)
{
    Toolbar::MainMenuInputs inputs;
    // The lists shift the ids behind them: three banks take 17 to 19, two resolutions 20 and 21,
    // the help pages 22 and 23, which leaves 24 as the first free id.
    inputs.mBanks = {"Alpha", "beta", "Gamma"};
    inputs.mResolutions = {"75%", "100%"};
    inputs.mCurrentResolution = "100%";
    inputs.mNewPresetAvailable = true;
    inputs.mAudioSettings = true;
    inputs.mSoundDesignAvailable = true;
    inputs.mSoundDesignMode = true;
    inputs.mTutorialEditor = true;
    const std::map<std::string, Item> items = ItemsByText(Toolbar::BuildMainMenu(inputs));
    // The texts are compared whole, including the trailing space some of them carry.
    const std::vector<std::pair<std::string, int>> table = {
        {"Save (SD)", 1},
        {"Save Preset As...", 2},
        {"New Preset...", 3},
        {"Import...", 4},
        {"Export Preset...", 5},
        {"Audio Midi Settings", 6},
        {"About", 7},
        {"Tutorials", 9},
        {"Sound Designer Mode ", 11},
        {"Open Sound Design Window ", 12},
        {"Open Tuto Editor Window ", 13},
        {"Zoom In (Ctrl + Num+)", 15},
        {"Zoom Out (Ctrl + Num-)", 16},
        {"Alpha", 17},
        {"beta", 18},
        {"Gamma", 19},
        {"75%", 20},
        {"100%", 21},
        {"User Manual", 22},
        {"FAQ", 23},
    };
    for (const auto& [text, id] : table) {
        // Must be fatal, because at() below throws for a missing text.
        ASSERT_EQ(items.count(text), 1u) << text;
        EXPECT_EQ(items.at(text).id, id) << text;
    }
    // Together with the loop this makes the table exact: an item added to the menu fails here
    // until it is listed.
    EXPECT_EQ(items.size(), table.size()) << "no item beyond the table";
    EXPECT_EQ(Toolbar::FirstCustomId(inputs), 24) << "a derived toolbar's items start after the FAQ";
    EXPECT_TRUE(items.at("100%").ticked) << "the builder's resolution is ticked";
    EXPECT_FALSE(items.at("75%").ticked);
    EXPECT_TRUE(items.at("Sound Designer Mode ").ticked);
}

TEST(BrowserToolbarMainMenu, FlagsLeaveOutTheirItems)
{
    struct Case
    {
        const char* what;
        Toolbar::MainMenuInputs inputs;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    Toolbar::MainMenuInputs noSave;
    noSave.mEnableSave = false;
    noSave.mNewPresetAvailable = true;
    // Left at its defaults, which offer saving and import but none of the optional items.
    Toolbar::MainMenuInputs plain;
    // Not in the table below, since its items are present but disabled; it is checked after the
    // loop.
    Toolbar::MainMenuInputs factory;
    factory.mCurrentIsFactory = true;
    const std::vector<Case> cases = {
        {"save off", noSave, {"New Preset...", "Resize Window"}, {"Save Preset", "Import...", "Export"}},
        {"plain", plain, {"Save Preset", "Import...", "Tutorials", "About"},
         {"New Preset...", "Sound Designer Mode ", "Open Tuto Editor Window ", "Audio Midi Settings"}},
    };
    for (const Case& c : cases) {
        const juce::PopupMenu menu = Toolbar::BuildMainMenu(c.inputs);
        const std::vector<std::string> top = TopLevel(menu);
        std::map<std::string, Item> items = ItemsByText(menu);
        // Entries without an id, such as sub-menu headings, are missing from ItemsByText. The bare
        // operator[] adds their texts with a default Item and leaves existing ones as they are, so
        // the checks below cover both kinds.
        for (const std::string& text : top)
            items[text];
        for (const std::string& text : c.present)
            EXPECT_EQ(items.count(text), 1u) << c.what << ": " << text;
        for (const std::string& text : c.absent)
            EXPECT_EQ(items.count(text), 0u) << c.what << ": " << text;
    }
    EXPECT_EQ(TopLevel(Toolbar::BuildMainMenu(noSave)).at(0), "New Preset...");
    // Index 1 is the separator, which TopLevel keeps as "-".
    EXPECT_EQ(TopLevel(Toolbar::BuildMainMenu(noSave)).at(2), "Resize Window") << "after the separator";
    // A factory preset cannot be saved over outside sound design; without banks there is
    // nothing to export as a bank.
    const juce::PopupMenu menu = Toolbar::BuildMainMenu(factory);
    // The item stays in the menu and is only greyed out; at() would throw if it were gone.
    EXPECT_FALSE(ItemsByText(menu).at("Save Preset").enabled);
    juce::PopupMenu::MenuItemIterator it(menu, true);
    // Proves that the entry was met at all; without it the loop would pass on a menu lacking
    // "Export Bank". ItemsByText cannot serve here, as it drops entries without an id.
    bool bankEntry = false;
    while (it.next())
        if (it.getItem().text == "Export Bank") {
            bankEntry = true;
            EXPECT_FALSE(it.getItem().isEnabled) << "no user bank: Export Bank is disabled";
        }
    EXPECT_TRUE(bankEntry);
}

TEST(PresetPopupMenu, AMenuWithOnlyDisabledItemsOrSeparatorsHoldsNoActiveItem)
{
    // The base case: nothing in the menu means nothing active.
    juce::PopupMenu empty;
    EXPECT_FALSE(HoldsActiveItem(empty));
    juce::PopupMenu disabled;
    disabled.addItem(1, "a", false);
    disabled.addSeparator();
    EXPECT_FALSE(HoldsActiveItem(disabled));
    juce::PopupMenu nested;
    // The heading leads only to disabled items, so the answer has to come from looking inside it.
    nested.addSubMenu("sub", disabled);
    EXPECT_FALSE(HoldsActiveItem(nested)) << "a sub-menu of disabled items is not active";
    juce::PopupMenu active;
    active.addItem(2, "b");
    // One enabled item at any side is enough, even though the disabled sub-menu is still there
    // next to it.
    nested.addSubMenu("sub2", active);
    EXPECT_TRUE(HoldsActiveItem(nested));
}

} // namespace
