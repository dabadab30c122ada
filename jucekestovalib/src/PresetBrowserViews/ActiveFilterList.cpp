// The filters in force, kept in step with the browser's filter lists.

#include "jucekestovalib/src/PresetBrowserViews/ActiveFilterList.h"

#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

void ActiveFilterList::Bind(WrapperLib::PluginBrowserController* controller, Sources sources,
                            ActiveFiltersComponent* view)
{
    if (mView != nullptr && mView != view)
        mView->SetActiveFilterList(nullptr);
    mBrowserController = controller;
    mSources = std::move(sources);
    mView = view;
    if (mView != nullptr)
        mView->SetActiveFilterList(this);
}

void ActiveFilterList::Refresh()
{
    if (mBrowserController == nullptr)
        return;
    // An entry's action deselects its value, which ends in another refresh: that one is left to
    // this pass, which runs again once the actions are done.
    if (mRefreshing) {
        mActionRan = true;
        return;
    }
    const juce::ScopedValueSetter<bool> refreshing(mRefreshing, true);
    for (int pass = 0; pass < 4; ++pass) {
        mActionRan = false;
        if (mSources.mTypes != nullptr)
            SyncWithList(*mSources.mTypes, SearchFilterKind::Type);
        for (SimpleFilledComponent* list : mSources.mSubtypes)
            if (list != nullptr)
                SyncWithList(*list, SearchFilterKind::Subtype);
        if (mSources.mVariations != nullptr && mSources.mVariationsEnabled)
            SyncWithList(*mSources.mVariations, SearchFilterKind::Instrument);
        for (SimpleFilledComponent* list : mSources.mCharacteristics)
            if (list != nullptr)
                SyncWithList(*list, SearchFilterKind::Style);
        if (mSources.mBanks != nullptr) {
            SyncWithList(*mSources.mBanks, SearchFilterKind::Bank);
            SyncWithList(*mSources.mBanks, SearchFilterKind::UserBank);
        }
        if (mSources.mDesigners != nullptr)
            SyncWithList(*mSources.mDesigners, SearchFilterKind::Designer);
        if (!mActionRan)
            break;
    }
    Show();
}

void ActiveFilterList::Show()
{
    if (mView == nullptr)
        return;
    std::vector<std::string> names;
    for (const SearchResultItem& entry : mEntries)
        if (IsShown(entry))
            names.push_back(entry.mName);
    mView->SetNames(names, false, true);
}

void ActiveFilterList::SyncWithList(SimpleFilledComponent& list, SearchFilterKind kind)
{
    const std::vector<std::string> selected = list.GetSelectedItems();
    const std::vector<std::string> names = list.GetNames();
    const auto contains = [](const std::vector<std::string>& values, const std::string& value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    };
    std::vector<int> removals;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const SearchResultItem entry = mEntries[i];
        if (entry.mKind != kind || !contains(names, entry.mName))
            continue;
        if (list.IsNameSelected(entry.mName)) {
            if (list.IsNameDisabled(entry.mName)) {
                mActionRan = true;
                entry.Run();
            }
        } else if (!contains(selected, entry.mName)) {
            removals.push_back(static_cast<int>(i));
        } else {
            mActionRan = true;
            entry.Run();
        }
    }
    for (auto it = removals.rbegin(); it != removals.rend(); ++it)
        RemoveAt(*it, false);
    for (const std::string& name : selected) {
        const bool present = std::any_of(mEntries.begin(), mEntries.end(), [&](const SearchResultItem& entry) {
            return entry.mKind == kind && entry.mName == name;
        });
        if (!present) {
            SearchResultItem entry;
            entry.mKind = kind;
            entry.mName = name;
            entry.mController = mBrowserController;
            mEntries.push_back(std::move(entry));
        }
    }
}

void ActiveFilterList::RemoveAt(int index, bool callAction)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mEntries.size())
        return;
    const SearchResultItem entry = mEntries[static_cast<std::size_t>(index)];
    if (callAction)
        entry.Run();
    const auto it = std::find_if(mEntries.begin(), mEntries.end(), [&](const SearchResultItem& e) {
        return e.mKind == entry.mKind && e.mName == entry.mName;
    });
    if (it != mEntries.end()) {
        if (mEntries.size() == 1) {
            mEntries.clear();
            Refresh();
        } else {
            mEntries.erase(it);
        }
    }
    if (callAction && mAfterRemoval)
        mAfterRemoval();
}

int ActiveFilterList::GetEntryIndexOfShown(int shown) const
{
    int seen = 0;
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (IsShown(mEntries[i]) && seen++ == shown)
            return static_cast<int>(i);
    return -1;
}

} // namespace Kestova::JuceKestovaLib
