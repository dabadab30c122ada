#pragma once

// The preset toolbar for editors without the full browser: its preset button opens a compact
// menu that filters the browser's results by one bank or one type (or clears that filter), and,
// with "inline-delete", deletes the current preset after asking. Everything else is the preset
// toolbar's. Message thread only.

#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"

namespace Kestova::JuceKestovaLib {

class SimpleBrowserToolbarPreset : public BrowserToolbarPreset
{
public:
    enum FilterKind : int
    {
        kNoFilter = 0,
        kBankFilter = 1,
        kTypeFilter = 2,
    };
    static constexpr int kAllId = 1;
    static constexpr int kDeleteCurrentId = -2;

    using BrowserToolbarPreset::BrowserToolbarPreset;

    // The compact menu: "ALL", "Banks", "Types" (and "Delete current").
    juce::PopupMenu BuildPresetListMenu(std::vector<std::string>& banks, std::vector<std::string>& types);
    void ShowPresetListMenu() override;
    // Runs an item of the compact menu.
    void RunPresetListItem(int id, const std::vector<std::string>& banks, const std::vector<std::string>& types);
    void DeleteCurrentPreset();
    int GetFilterKind() const { return mFilterKind; }

private:
    int mFilterKind = kNoFilter;
};

} // namespace Kestova::JuceKestovaLib
