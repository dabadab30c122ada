#pragma once

// Replaces a set of preset files, all or nothing: every changed preset is first written beside
// its target under a temporary name and read back; only when all of them are in place are they
// renamed over their targets (moved presets' old files leave last), and a failure at any step
// puts every file back as it was. The database rows follow once the files are settled.
//
// Message thread (or a task holding the message-manager lock): it uses the browser controller.

#include "jucekestovalib/src/Preset/PresetData.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class PresetBrowserController;
}

namespace Kestova::JuceKestovaLib::SoundDesignManager {

struct PresetReplacement
{
    std::filesystem::path mOldPath; // the file the preset is in now
    PresetData mRecord;             // the changed preset
    std::filesystem::path mNewPath; // where it goes (set by PresetFileBatch::Replace)
};

class PresetFileBatch
{
public:
    // root/instrument full name/Factory|User/pack/name.
    static std::filesystem::path PresetPath(const std::filesystem::path& root, const PresetDataId& identity);
    // The temporary name a preset is written under before it takes its place.
    static std::filesystem::path StagingPath(const std::filesystem::path& target);

    // Writes every record under `root`, replacing its old file. False, with `error` saying why and
    // no file changed, when a name is not a file name, two records or another preset's file would
    // share a place, or a file cannot be written. With a browser, the rows of the old files go and
    // the new files get theirs; a folder left empty by a move goes too.
    static bool Replace(std::vector<PresetReplacement>& items, const std::filesystem::path& root,
                        PresetBrowserController* browser, std::string& error);
};

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
