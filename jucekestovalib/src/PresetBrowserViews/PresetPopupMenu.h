#pragma once

// The editor's preset menus, built from the preset database: a level per pack, then per preset
// type, then the presets, the selected preset ticked. It remembers the chosen preset (and, for a
// preset of several parts, which part) and the entries behind the item numbers: item n stands
// for entry n - 1, also for entries that have no visible item. The preset loader widget owns one,
// and so does the preset toolbar, which opens it by type at its preset button. Message thread
// only; the database queries run synchronously while the menu is built.

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
class SmartComponent;
}

// One entry behind a menu item: 0 = the preset as a whole (or its first part), n = part n,
// -1 = a row of the browser's current results.
struct PresetMenuEntry
{
    PresetDataId mIdentity;
    std::int32_t mPart = 0;
};

class PresetPopupMenu : public WrapperLib::IPresetManager::IListener
{
public:
    enum Mode : std::int32_t
    {
        kSingle = 0,
        kMulti = 1,
        kAll = 2,
    };
    enum Kind : std::int32_t
    {
        kByPack = 0,
        kByType = 1,
    };

    // Shows a built menu and answers the chosen item (0: dismissed). The default shows it
    // modally at the target component (or the mouse); tests put their own in place.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, PresetPopupMenu& owner)>;
    static void SetMenuRunner(MenuRunner runner);

    PresetPopupMenu(WrapperLib::IPresetManager* manager, std::int32_t mode, bool displayMultiChild);
    ~PresetPopupMenu() override;
    PresetPopupMenu(const PresetPopupMenu&) = delete;
    PresetPopupMenu& operator=(const PresetPopupMenu&) = delete;

    // Builds the menu (by pack or by type over all packs); with `show` displays it and takes the
    // choice. Answers the chosen item, 0 when nothing (or an unknown item) was chosen, -1
    // without `show` (the entries are then filled and the menu kept for GetMenu).
    int ShowPopupMenu(std::int32_t kind, bool show);

    void OnPresetManagerChanged() override { mEntries.clear(); }

    const std::vector<PresetMenuEntry>& GetEntries() const { return mEntries; }
    std::int32_t GetFilterCount() const { return mFilterCount; }
    std::int32_t GetAllTypesCount() const { return mAllTypesCount; }
    std::int32_t GetInstrumentFilter() const { return mInstrumentFilter; }
    std::int32_t GetMode() const { return mMode; }
    bool GetDisplayMultiChild() const { return mDisplayMultiChild; }
    // The menu the last ShowPopupMenu built.
    juce::PopupMenu& GetMenu() { return mMenu; }

    PresetDataId mSelectedIdentity;
    std::int32_t mSelectedPart = 0;
    bool mShowFilterSubmenu = true;
    DeclarativeUI::SmartComponent* mTargetComponent = nullptr;

private:
    juce::PopupMenu BuildPackMenu();
    juce::PopupMenu BuildTypeMenu(const std::string& pack, std::int32_t factorySelector);
    juce::PopupMenu BuildPresetsMenu(const std::string& pack, std::int32_t factorySelector, const std::string& type);
    juce::PopupMenu BuildFilterMenu();
    void AddPresetsToMenu(const std::vector<PresetDataId>& identities, juce::PopupMenu& menu);
    bool Ticks(const PresetDataId& identity) const;

    WrapperLib::IPresetManager* mManager;
    std::int32_t mMode;
    bool mDisplayMultiChild;
    std::int32_t mInstrumentFilter = 60;
    std::int32_t mModeFilter = 2;
    std::vector<PresetMenuEntry> mEntries;
    std::int32_t mFilterCount = 0;
    std::int32_t mAllTypesCount = 0;
    juce::PopupMenu mMenu;
};

// Whether a menu holds an item that can be chosen (an enabled item, or a sub-menu that holds one).
bool HoldsActiveItem(const juce::PopupMenu& menu);

} // namespace Kestova::JuceKestovaLib
