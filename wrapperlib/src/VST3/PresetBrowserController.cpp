#include "wrapperlib/src/VST3/PresetBrowserController.h"

#include "wrapperlib/src/VST3/IPresetManager.h"

#include <utility>

namespace Kestova::WrapperLib {

bool PlaylistController::SelectProgramInCurrentBank(std::int32_t)
{
    return false;
}

PresetBrowserController::PresetBrowserController(std::string databasePath, IPresetManager& presetManager,
                                                 std::vector<std::string> instrumentNames)
    : mDatabasePath(std::move(databasePath)), mPresetManager(presetManager), mInstrumentNames(std::move(instrumentNames))
{
}

void PresetBrowserController::CreatePlaylistController()
{
    mPlaylist = std::make_unique<PlaylistController>();
}

void PresetBrowserController::InitFilters(std::int32_t, bool, std::int32_t) {}

} // namespace Kestova::WrapperLib
