#pragma once

// The filters in force in the preset browser, in the order they were chosen: one entry per
// selected value of the browser's filter lists (a bank appears twice, as a bank and as a user
// bank; the second is kept but never shown). It follows the lists' selections and shows its
// entries as the chips of the active filters view; removing an entry deselects its value.
// Message thread only.

#include "jucekestovalib/src/PresetBrowserViews/SearchResultDialog.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

class ActiveFiltersComponent;
class SimpleFilledComponent;

class ActiveFilterList
{
public:
    // The lists it follows, each with the kind of its entries; a null list is skipped.
    struct Sources
    {
        SimpleFilledComponent* mTypes = nullptr;
        std::vector<SimpleFilledComponent*> mSubtypes;
        SimpleFilledComponent* mVariations = nullptr;
        bool mVariationsEnabled = false;
        std::vector<SimpleFilledComponent*> mCharacteristics;
        SimpleFilledComponent* mBanks = nullptr;
        SimpleFilledComponent* mDesigners = nullptr;
    };

    void Bind(WrapperLib::PluginBrowserController* controller, Sources sources, ActiveFiltersComponent* view);
    // Runs after a removal changed the filters (the browser shows the new rows).
    void SetAfterRemoval(std::function<void()> afterRemoval) { mAfterRemoval = std::move(afterRemoval); }

    void Refresh();
    void SyncWithList(SimpleFilledComponent& list, SearchFilterKind kind);
    void RemoveAt(int index, bool callAction);
    void Clear() { mEntries.clear(); }

    const std::vector<SearchResultItem>& GetEntries() const { return mEntries; }
    // The index among all entries of the `shown`-th shown one; -1 when there is none.
    int GetEntryIndexOfShown(int shown) const;
    static bool IsShown(const SearchResultItem& entry) { return entry.mKind != SearchFilterKind::UserBank; }

private:
    void Show();

    std::vector<SearchResultItem> mEntries;
    WrapperLib::PluginBrowserController* mBrowserController = nullptr;
    Sources mSources;
    ActiveFiltersComponent* mView = nullptr;
    std::function<void()> mAfterRemoval;
    bool mRefreshing = false;
    bool mActionRan = false;
};

} // namespace Kestova::JuceKestovaLib
