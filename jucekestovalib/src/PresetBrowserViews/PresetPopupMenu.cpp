// The editor's preset menus.

#include "jucekestovalib/src/PresetBrowserViews/PresetPopupMenu.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "basictools/log/Timing.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/graphics/PopupMenus.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

namespace {

// Builds nested preset menus from the preset database, shows them and turns the chosen item number
// back into a preset. ShowPopupMenu empties the entries and derives the instrument and mode
// filters from the edited slot before it calls the builders, which read those members. The
// builders nest packs over types over presets, and the innermost ones append to the shared
// mEntries as they add items, so the list must not be reordered or trimmed during a build. The
// choice lands in mSelectedIdentity and mSelectedPart, which the next build reads for its ticks.
PresetPopupMenu::MenuRunner& PopupMenuRunner()
{
    static PresetPopupMenu::MenuRunner runner;
    return runner;
}

} // namespace

// The iterator does not descend by itself, hence the recursion. A sub-menu counts by what it holds
// and not by its own enabled flag, so nested empty sub-menus make no menu active. The builders use
// this to leave out branches with nothing to choose.
bool HoldsActiveItem(const juce::PopupMenu& menu)
{
    juce::PopupMenu::MenuItemIterator items(menu);
    while (items.next()) {
        const juce::PopupMenu::Item& item = items.getItem();
        if (item.isSeparator)
            continue;
        if (item.subMenu != nullptr) {
            if (HoldsActiveItem(*item.subMenu))
                return true;
        } else if (item.isEnabled) {
            return true;
        }
    }
    return false;
}

// One runner serves all PresetPopupMenu objects; setting an empty function brings the modal
// display back.
void PresetPopupMenu::SetMenuRunner(MenuRunner runner) { PopupMenuRunner() = std::move(runner); }

// The manager may be null: nothing is registered then, and ShowPopupMenu returns before it builds
// anything.
PresetPopupMenu::PresetPopupMenu(WrapperLib::IPresetManager* manager, std::int32_t mode, bool displayMultiChild)
    : mManager(manager), mMode(mode), mDisplayMultiChild(displayMultiChild)
{
    if (mManager != nullptr)
        mManager->AddListener(this);
}

// The manager is called here, so it has to outlive this menu.
PresetPopupMenu::~PresetPopupMenu()
{
    if (mManager != nullptr)
        mManager->RemoveListener(this);
}

int PresetPopupMenu::ShowPopupMenu(std::int32_t kind, bool show)
{
    mEntries.clear();
    mMenu = juce::PopupMenu();
    if (mManager == nullptr)
        return show ? 0 : -1;
    // The identity the edited slot shows: a part of a host preset, else the edited preset.
    PresetDataId shown = mManager->GetEditedPresetId();
    // Slot n reads parts[n - 1]: with four parts, slot 3 shows parts[2], while slots 0 and 5 keep
    // the host preset's own identity.
    const std::int32_t slot = mManager->GetEditedSlot();
    const auto& parts = mManager->GetEditedParts();
    if (IsHostInstrument(shown.mInstrumentId) && slot >= 1 && static_cast<std::size_t>(slot) <= parts.size())
        shown = parts[static_cast<std::size_t>(slot - 1)];
    const std::int32_t instrument = shown.mInstrumentId;
    // An instrument id of 0 turns into kInstrumentCount as the filter value.
    mInstrumentFilter = instrument == 0 ? static_cast<std::int32_t>(kInstrumentCount) : instrument;
    mModeFilter = instrument == 26 ? 1 : 2;

    if (kind == kByPack)
        mMenu = BuildPackMenu();
    else if (kind == kByType)
        mMenu = BuildTypeMenu("", 2);
    if (!show)
        return -1;

    // Stays 0, the same as a dismissed menu, where no runner is set and modal loops are not
    // permitted.
    int chosen = 0;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> target(mTargetComponent);
    if (PopupMenuRunner()) {
        chosen = PopupMenuRunner()(mMenu, *this);
    } else {
#if JUCE_MODAL_LOOPS_PERMITTED
        juce::PopupMenu::Options options;
        if (mTargetComponent != nullptr)
            options = options.withTargetComponent(mTargetComponent)
                          .withMinimumWidth(mTargetComponent->getWidth())
                          .withMaximumNumColumns(5);
        else
            options = options.withTargetScreenArea(PointArea(
                juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt()));
        chosen = mMenu.showMenu(options);
#endif
    }
    if (chosen <= 0)
        return 0;
    // OnPresetManagerChanged empties mEntries, so if it runs while the menu is open, a choice of
    // item 5 finds a list of size 0 and ends here instead of reading past the end.
    if (static_cast<std::size_t>(chosen) > mEntries.size()) {
        KLOG_AT("gui", LOG_ERROR, "could not find the preset from index ", chosen);
        return 0;
    }
    // A row of the filter sub-menu leaves -1 in mSelectedPart, a preset chosen as a whole leaves
    // 0.
    const PresetMenuEntry& entry = mEntries[static_cast<std::size_t>(chosen - 1)];
    mSelectedIdentity = entry.mIdentity;
    mSelectedPart = entry.mPart;
    CLog::LogMessage("gui", LOG_NOTICE, "presetselected on popupmenu : Name [ ", mSelectedIdentity.mName,
                     " ] - Pack [ ", mSelectedIdentity.mPackName, " ] - Idx [ ", mSelectedPart, " ]");
    return chosen;
}

juce::PopupMenu PresetPopupMenu::BuildPackMenu()
{
    CTiming timing("Popup Menu : Pack", 2);
    WrapperLib::PluginBrowserController& browser = RequireBrowserController(mManager);
    const TextList factoryPacks = browser.GetPackNamesForInstrument(0, mModeFilter, mInstrumentFilter);
    const TextList userPacks = browser.GetPackNamesForInstrument(1, mModeFilter, mInstrumentFilter);
    juce::PopupMenu menu;
    // Selector 2 covers factory and user presets, where 0 and 1 below pick one kind. A preset
    // listed here gets a second entry, with its own number, under its pack.
    juce::PopupMenu all = BuildTypeMenu("", 2);
    if (HoldsActiveItem(all))
        menu.addSubMenu("All Packs", all, true, nullptr, false);
    AddSeparator(menu);
    // A branch that is left out has still pushed its entries, so the numbers of later items stay
    // in step with mEntries. The tick compares mIsFactory too, which keeps a factory pack and a
    // user pack of the same name apart.
    for (const std::string& pack : factoryPacks) {
        juce::PopupMenu sub = BuildTypeMenu(pack, 0);
        if (HoldsActiveItem(sub))
            menu.addSubMenu(pack, sub, true, nullptr,
                            pack == mSelectedIdentity.mPackName && mSelectedIdentity.mIsFactory);
    }
    AddSeparator(menu);
    for (const std::string& pack : userPacks) {
        juce::PopupMenu sub = BuildTypeMenu(pack, 1);
        if (HoldsActiveItem(sub))
            menu.addSubMenu(pack, sub, true, nullptr,
                            pack == mSelectedIdentity.mPackName && !mSelectedIdentity.mIsFactory);
    }
    return menu;
}

juce::PopupMenu PresetPopupMenu::BuildTypeMenu(const std::string& pack, std::int32_t factorySelector)
{
    CTiming timing("Popup Menu : Types", 2);
    WrapperLib::PluginBrowserController& browser = RequireBrowserController(mManager);
    const TextList types = browser.GetTypeNamesForPack(mModeFilter, pack, factorySelector, mInstrumentFilter);
    // With no type selected in the browser, "All Types" carries the tick; otherwise the selected
    // preset's type does.
    const bool typeFilterSet = !browser.GetTypes().GetSelectedItems().empty();
    juce::PopupMenu menu;
    if (mShowFilterSubmenu) {
        juce::PopupMenu filter = BuildFilterMenu();
        if (HoldsActiveItem(filter))
            menu.addSubMenu("Filter", filter, true, nullptr, false);
    }
    // Entries pushed so far, then those the "All Types" branch adds. Opened by type with 3 result
    // rows and 10 single-entry presets, the counts are 3 and 10. Each call overwrites both, so
    // after a pack menu they describe the last type menu built.
    mFilterCount = static_cast<std::int32_t>(mEntries.size());
    juce::PopupMenu all = BuildPresetsMenu(pack, factorySelector, "");
    if (HoldsActiveItem(all))
        menu.addSubMenu("All Types", all, true, nullptr, !typeFilterSet);
    mAllTypesCount = static_cast<std::int32_t>(mEntries.size()) - mFilterCount;
    AddSeparator(menu);
    for (const std::string& type : types) {
        juce::PopupMenu sub = BuildPresetsMenu(pack, factorySelector, type);
        if (HoldsActiveItem(sub))
            menu.addSubMenu(type, sub, true, nullptr, typeFilterSet && type == mSelectedIdentity.mType);
    }
    return menu;
}

juce::PopupMenu PresetPopupMenu::BuildPresetsMenu(const std::string& pack, std::int32_t factorySelector,
                                                  const std::string& type)
{
    WrapperLib::PluginBrowserController& browser = RequireBrowserController(mManager);
    // Any limit on pack, origin or type uses the filtered query; without all three the menu has a
    // query of its own.
    std::vector<PresetDataId> identities =
        !pack.empty() || factorySelector != 2 || !type.empty()
            ? browser.GetPresetsOfPackAndType(mModeFilter, pack, factorySelector, type, mInstrumentFilter)
            : browser.GetPresetsForMenu(mModeFilter, mInstrumentFilter);
    // Hidden presets go before numbering, so unlike nameless ones they take no entry.
    identities.erase(std::remove_if(identities.begin(), identities.end(),
                                    [](const PresetDataId& identity) { return identity.mHideInBrowser != 0; }),
                     identities.end());
    juce::PopupMenu menu;
    AddPresetsToMenu(identities, menu);
    return menu;
}

// Lists the browser's current results. A row without a name gets no item but still an entry, which
// leaves a gap in the item numbers: with rows A, nameless, C the items are 1 and 3.
juce::PopupMenu PresetPopupMenu::BuildFilterMenu()
{
    WrapperLib::PluginBrowserController& browser = RequireBrowserController(mManager);
    juce::PopupMenu menu;
    for (const PresetResultRow& row : browser.GetModel().mResults) {
        if (!row.mIdentity.mName.empty())
            menu.addItem(static_cast<int>(mEntries.size()) + 1, row.mIdentity.mName, true, Ticks(row.mIdentity));
        mEntries.push_back({row.mIdentity, -1});
    }
    return menu;
}

// The factory flag is not compared, so a factory and a user preset that agree in type, name and
// pack are both ticked.
bool PresetPopupMenu::Ticks(const PresetDataId& identity) const
{
    return identity.mType == mSelectedIdentity.mType && identity.mName == mSelectedIdentity.mName &&
           identity.mPackName == mSelectedIdentity.mPackName;
}

void PresetPopupMenu::AddPresetsToMenu(const std::vector<PresetDataId>& identities, juce::PopupMenu& menu)
{
    const std::int32_t partCount = GetInstrumentPartCount(static_cast<unsigned>(mInstrumentFilter));
    // Room for the largest case, every preset split into parts: 200 presets of 4 parts reserve
    // 800. The inner max keeps a part count of 0 from making the product 0.
    if (mEntries.empty())
        mEntries.reserve(std::max<std::size_t>(1, identities.size() * static_cast<std::size_t>(std::max(partCount, 1))));
    for (const PresetDataId& p : identities) {
        if (p.mName.empty()) {
            mEntries.push_back({p, 0});
            continue;
        }
        // Only single mode splits a preset, and only one whose mMode is 1; the others become one
        // plain item for part 0.
        if (mMode != kSingle || p.mMode != 1) {
            menu.addItem(static_cast<int>(mEntries.size()) + 1, p.mName, true, Ticks(p));
            mEntries.push_back({p, 0});
            continue;
        }
        // Skipped without an entry, since no item number has been given out for it.
        if (!mDisplayMultiChild)
            continue;
        juce::PopupMenu parts;
        for (std::int32_t k = 0; k < partCount; ++k) {
            // The entry is pushed first here, so the new size is already the item number: after 10
            // entries, 4 parts become items 11 to 14 for parts 0 to 3. With no parts the sub-menu
            // stays empty and is added disabled.
            mEntries.push_back({p, k});
            parts.addItem(static_cast<int>(mEntries.size()), MakePartName(k, static_cast<unsigned>(mInstrumentFilter)).second,
                          true, p.mName == mSelectedIdentity.mName && k == mSelectedPart);
        }
        menu.addSubMenu(p.mName, parts, HoldsActiveItem(parts), nullptr, p.mName == mSelectedIdentity.mName);
    }
}

} // namespace Kestova::JuceKestovaLib
