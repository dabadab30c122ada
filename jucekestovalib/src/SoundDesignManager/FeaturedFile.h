#pragma once

// The featured-preset file ("presets.featured.xml" when the browser reads it): a "rootnode"
// element with one "item" per preset in featured order, each "path" being
// "/<instrument full name>/Factory|User/<pack>/<name>", relative to the preset folder. Written
// through a temporary file renamed over the old one. Message thread (the browser's database).

#include "jucekestovalib/src/Preset/PresetData.h"

#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class PresetBrowserController;
}

namespace Kestova::JuceKestovaLib::SoundDesignManager::FeaturedFile {

std::string ItemPath(const PresetDataId& identity);

// Appends the presets, in order, to the list the file holds (a new list when it has none or does
// not parse) and writes it. False, with the file untouched, when it cannot be written.
bool Export(const std::string& path, const std::vector<PresetDataId>& presets);

// The presets the file names, in order, each once: an item the database does not know enters as
// "Preset Not Found"; an item outside `root` (the preset folder) is refused (logged). Empty for a
// file that cannot be read.
std::vector<PresetDataId> Import(const std::string& path, PresetBrowserController& browser, const std::string& root);

// Every item the file names, in order and with repeats, the refused ones left out. False (and
// `items` empty) for a file that cannot be read or has an item without its "path".
bool ReadItems(const std::string& path, PresetBrowserController& browser, const std::string& root,
               std::vector<PresetDataId>& items);

} // namespace Kestova::JuceKestovaLib::SoundDesignManager::FeaturedFile
