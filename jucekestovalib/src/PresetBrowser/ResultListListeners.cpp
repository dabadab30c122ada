// What the result list and its header tell the browser controller: row clicks, favourite marks,
// the third column's type, the sort order, favourites first and the featured order.

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

namespace Kestova::JuceKestovaLib {

namespace {

constexpr char kColumn2TypePreference[] = "Pref_presetbrowserresultlist_column2_type";
constexpr char kFavoritesPreference[] = "Pref_presetbrowserresultlist_favorites";
constexpr char kFeaturedPreference[] = "Pref_presetbrowserresultlist_featured";

constexpr std::int32_t kSortName = 1;
constexpr std::int32_t kSortFeatured = 6;

bool IsThirdColumnKind(std::int32_t kind)
{
    return kind == 3 || kind == 4 || kind == 5;
}

} // namespace

std::int32_t PresetBrowserController::SortKindOfColumn(std::int32_t column, std::int32_t columnType)
{
    if (column == 0)
        return kSortName;
    if (column == 1)
        return 2;
    switch (columnType) {
    case 0:
        return 3;
    case 1:
        return 5;
    case 2:
        return 4;
    default:
        return 0;
    }
}

void PresetBrowserController::SetSearchText(const std::string& text)
{
    mRequest.mSearchText = text;
    OnUsage("Filter Search", text);
}

void PresetBrowserController::OnRowClicked(std::int32_t row)
{
    LoadResultRow(row);
    OnUsage("Preset", "Clicked");
    OnUsage("Preset", "[Clicked] " + mModel.mCurrentPreset.GetDisplayName());
}

bool PresetBrowserController::OnFavoriteClicked(std::int32_t row, bool liked)
{
    if (row < 0 || static_cast<std::size_t>(row) >= mModel.mResults.size())
        return false;
    const std::string key = std::to_string(mModel.mResults[static_cast<std::size_t>(row)].mKey);
    // The row, then the file (or a factory preset's side file): a mark that could not be
    // written is taken back from the row.
    if (!SetFavorites({key}, liked))
        return false;
    if (row == mModel.mSelectedRow)
        OnCurrentPresetFavorite(liked);
    // Shuffled rows keep their order unless the list shows only the liked ones.
    if (!mShuffle || mRequest.mFavoritesOnly)
        RefreshResults(true, true);
    return true;
}

void PresetBrowserController::OnColumnTypeChanged(std::int32_t column, std::int32_t columnType, bool refresh)
{
    if (column != 2)
        return;
    OnControllerValue(kColumn2TypePreference, static_cast<float>(columnType));
    const std::int32_t kind = SortKindOfColumn(2, columnType);
    if (IsThirdColumnKind(mRequest.mSortKind))
        mRequest.mSortKind = kind;
    else if (IsThirdColumnKind(mRequest.mSecondSortKind))
        mRequest.mSecondSortKind = kind;
    RefreshResults(refresh, true);
}

void PresetBrowserController::OnSortChanged(std::int32_t column, std::int32_t columnType, bool ascending)
{
    const std::int32_t kind = SortKindOfColumn(column, columnType);
    const bool primaryIsName = mRequest.mSortKind == kSortName || mRequest.mSortKind == kSortFeatured;
    if ((column == 0) != primaryIsName) {
        mRequest.mSecondSortKind = mRequest.mSortKind;
        mRequest.mSecondSortDescending = mRequest.mSortDescending;
    }
    mRequest.mSortKind = kind;
    mRequest.mSortDescending = !ascending;
    // The header switches its featured button off itself, which reaches OnFeaturedOrderChanged.
    RefreshResults(true, true);
}

void PresetBrowserController::OnFavoritesFirstChanged(bool on, bool refresh)
{
    mRequest.mFavoritesFirst = on;
    RefreshResults(refresh, true);
    if (on && mBrowserView != nullptr)
        mBrowserView->ScrollResultsToTop();
    OnControllerValue(kFavoritesPreference, on ? 1.0f : 0.0f);
}

void PresetBrowserController::OnFeaturedOrderChanged(bool on, bool refresh)
{
    if (on && mBrowserView != nullptr)
        mBrowserView->ResetResultSort(-1);
    if (on && mRequest.mSortKind != kSortName && mRequest.mSortKind != kSortFeatured) {
        mRequest.mSecondSortKind = mRequest.mSortKind;
        mRequest.mSecondSortDescending = mRequest.mSortDescending;
        mRequest.mSortKind = kSortName;
        mRequest.mSortDescending = false;
    }
    mRequest.mFeaturedOrder = on;
    RefreshResults(refresh, true);
    if (on && mBrowserView != nullptr)
        mBrowserView->ScrollResultsToTop();
    OnControllerValue(kFeaturedPreference, on ? 1.0f : 0.0f);
}

} // namespace Kestova::JuceKestovaLib
