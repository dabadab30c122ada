/*
 * Answers the controller's browser calls without a preset database: browsing and filter calls
 * return empty results, and many do no more than raise a counter in mCalls. The playlist side
 * keeps a current bank, but selecting a program in it answers false. The playlist controller does
 * not exist until CreatePlaylistController has run.
 */
#include "wrapperlib/src/VST3/PresetBrowserController.h"

#include "wrapperlib/src/VST3/HardwareDisplayText.h"
#include "wrapperlib/src/VST3/IPresetManager.h"

#include <utility>

namespace Kestova::WrapperLib {

bool PlaylistController::SelectProgramInCurrentBank(std::int32_t)
{
    return false;
}

void PlaylistController::SetCurrentBank(std::int32_t bank)
{
    // A bank outside 0 to mBankCount - 1 leaves the current one in place; with a count of 0 each
    // call is ignored.
    if (bank >= 0 && bank < mBankCount)
        mCurrentBank = bank;
}

std::string PresetDisplayInfo::GetHardwareDisplayText() const
{
    if (mName.empty() && mBank.empty())
        return {};
    // A modified preset named "Pad" is passed on as "Pad*"; mName itself is unchanged.
    return FormatHardwareDisplayText(mBank, mModified ? mName + "*" : mName);
}

// The preset manager is kept by reference and must outlive this object.
PresetBrowserController::PresetBrowserController(std::string databasePath, IPresetManager& presetManager,
                                                 std::vector<std::string> instrumentNames)
    : mDatabasePath(std::move(databasePath)), mPresetManager(presetManager), mInstrumentNames(std::move(instrumentNames))
{
}

void PresetBrowserController::CreatePlaylistController()
{
    // A second call destroys the first controller, so a pointer from GetPlaylistController must be
    // fetched again.
    mPlaylist = std::make_unique<PlaylistController>();
}

void PresetBrowserController::InitFilters(std::int32_t, bool, std::int32_t) {}

PresetIdentity PresetBrowserController::BrowsePresets(std::int32_t)
{
    ++mCalls.mBrowsePresets;
    return {};
}

std::string PresetBrowserController::GetPresetDisplayText(const PresetIdentity& preset) const
{
    return "Preset:\n" + preset.mName;
}

std::string PresetBrowserController::GetCurrentPresetDisplayText()
{
    ++mCalls.mCurrentPresetText;
    return "Preset:\n";
}

void PresetBrowserController::LoadSelectedPreset()
{
    ++mCalls.mLoadSelectedPreset;
}

PresetDisplayInfo PresetBrowserController::BrowseFilters(std::int32_t)
{
    ++mCalls.mBrowseFilters;
    return {};
}

PresetDisplayInfo PresetBrowserController::ValidateFilter(bool)
{
    ++mCalls.mValidateFilter;
    return {};
}

PresetDisplayInfo PresetBrowserController::GetCurrentFilterEntry() const
{
    return {};
}

bool PresetBrowserController::SelectMultiFilter(bool)
{
    return false;
}

void PresetBrowserController::SelectHardwareFilter(std::int32_t, std::int32_t snapshot)
{
    ++mCalls.mSelectHardwareFilter;
    mCalls.mLastHardwareSnapshot = snapshot;
}

void PresetBrowserController::SelectPreviousPreset(bool)
{
    ++mCalls.mSelectPrevious;
}

void PresetBrowserController::SelectNextPreset(bool)
{
    ++mCalls.mSelectNext;
}

void PresetBrowserController::ClearFilters(bool)
{
    ++mCalls.mClearFilters;
}

std::pair<std::string, std::string> PresetBrowserController::ActivateFilterPreset()
{
    return {};
}

PresetDisplayInfo PresetBrowserController::ActivateFilterCategory()
{
    return {};
}

void PresetBrowserController::ToggleTimer(std::int32_t, std::int32_t)
{
    ++mCalls.mTimerToggles;
    // Flips the state whatever the arguments say, so two calls in a row leave it as it was.
    mTimerRunning = !mTimerRunning;
}

} // namespace Kestova::WrapperLib
