// The compact preset toolbar.

#include "jucekestovalib/src/PresetBrowserViews/SimpleBrowserToolbarPreset.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <cctype>

namespace Kestova::JuceKestovaLib {

namespace {

// Builds, shows and runs the compact preset menu that narrows the browser's results to one bank,
// to one type or not at all. ShowPresetListMenu has BuildPresetListMenu fill the bank and type
// lists, runs the menu and hands the same lists to RunPresetListItem, which turns the chosen id
// back into a name by its position. The lists must therefore arrive unchanged and in the order the
// menu was built from. mFilterKind remembers which filter the last choice set, and the next menu
// ticks its items by it.
std::string LowerCaseName(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char holding a byte of 0x80 or above can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void SortByLowerCase(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return LowerCaseName(a) < LowerCaseName(b); });
}

std::string FirstOf(const std::vector<std::string>& items) { return items.empty() ? std::string() : items.front(); }

} // namespace

// Item ids run on from the banks to the types: with 3 banks and 2 types, the banks get 2, 3 and 4
// and the types 5 and 6. Id 1 is "ALL", and 0 is left out because JUCE's menus return it when
// nothing is chosen.
juce::PopupMenu SimpleBrowserToolbarPreset::BuildPresetListMenu(std::vector<std::string>& banks,
                                                                std::vector<std::string>& types)
{
    WrapperLib::PluginBrowserController& browser = GetBrowserController();
    banks = browser.GetPackNamesForInstrument(2, 2, kInstrumentZeph);
    SortByLowerCase(banks);
    types = browser.GetTypeNamesForPack(2, "", 2, kInstrumentZeph);
    SortByLowerCase(types);
    const std::string chosenBank = FirstOf(browser.GetPacks().GetSelectedItems());
    const std::string chosenType = FirstOf(browser.GetTypes().GetSelectedItems());
    juce::PopupMenu menu;
    menu.addItem(kAllId, "ALL", true, mFilterKind == kNoFilter || (banks.empty() && types.empty()));
    menu.addSeparator();
    juce::PopupMenu bankMenu;
    for (std::size_t i = 0; i < banks.size(); ++i)
        bankMenu.addItem(2 + static_cast<int>(i), banks[i], true, mFilterKind == kBankFilter && banks[i] == chosenBank);
    menu.addSubMenu("Banks", bankMenu);
    juce::PopupMenu typeMenu;
    for (std::size_t i = 0; i < types.size(); ++i)
        typeMenu.addItem(2 + static_cast<int>(banks.size() + i), types[i], true,
                         mFilterKind == kTypeFilter && types[i] == chosenType);
    menu.addSubMenu("Types", typeMenu);
    if (IsInlineDelete()) {
        menu.addItem(kDeleteCurrentId, "Delete current");
        menu.addSeparator();
    }
    return menu;
}

void SimpleBrowserToolbarPreset::ShowPresetListMenu()
{
    std::vector<std::string> banks, types;
    juce::PopupMenu menu = BuildPresetListMenu(banks, types);
    Button* button = GetPresetButton();
    // The toolbar can be deleted while the menu is open. The safe pointer then turns null, and
    // neither the button nor any member may be touched.
    juce::Component::SafePointer<SimpleBrowserToolbarPreset> self(this);
    if (button != nullptr)
        button->SetToggleState(true);
    const int chosen = RunMenu(menu, MenuKind::kPreset, button);
    if (self == nullptr)
        return;
    if (button != nullptr)
        button->SetToggleState(false);
    if (chosen != 0)
        RunPresetListItem(chosen, banks, types);
}

void SimpleBrowserToolbarPreset::RunPresetListItem(int id, const std::vector<std::string>& banks,
                                                   const std::vector<std::string>& types)
{
    if (id == kDeleteCurrentId)
        return DeleteCurrentPreset();
    WrapperLib::PluginBrowserController& browser = GetBrowserController();
    const int firstType = 2 + static_cast<int>(banks.size());
    // Bank and type exclude each other: choosing one clears the other's selection. An id outside
    // both ranges returns before anything is refreshed.
    if (id == kAllId) {
        browser.GetPacks().SetSelection({}, false);
        browser.GetTypes().SetSelection({}, false);
        mFilterKind = kNoFilter;
    } else if (id >= 2 && id < firstType) {
        browser.GetPacks().SetSelection({banks[static_cast<std::size_t>(id - 2)]}, false);
        browser.GetTypes().SetSelection({}, false);
        mFilterKind = kBankFilter;
    } else if (id >= firstType && id < firstType + static_cast<int>(types.size())) {
        browser.GetPacks().SetSelection({}, false);
        browser.GetTypes().SetSelection({types[static_cast<std::size_t>(id - firstType)]}, false);
        mFilterKind = kTypeFilter;
    } else {
        return;
    }
    browser.GetPacks().RefreshViews();
    browser.GetTypes().RefreshViews();
    browser.RefreshResults(true, true);
    if (mBrowserView != nullptr)
        mBrowserView->FillResultRows();
}

void SimpleBrowserToolbarPreset::DeleteCurrentPreset() { ConfirmAndDeleteShownPreset(); }

} // namespace Kestova::JuceKestovaLib
