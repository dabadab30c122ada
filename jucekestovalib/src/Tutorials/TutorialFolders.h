#pragma once

// Where the tutorial files are found, for the player's first reading and for the tutorial editor's
// later ones: the user's own (those the editor writes, in the per-user product folder) first, then
// those shipped in the bundle's resources; a user file of the same name as a shipped one takes its
// place. Message thread.

#include "jucekestovalib/src/Tutorials/TutorialModel.h"

#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::TutorialFolders {

// The tutorial files of both folders: the user's in path order, then the bundle's in path order,
// each name once (the first file that gives it). Either folder may be empty or missing.
std::vector<TutorialFileEntry> ListTutorialFiles(const std::string& userFolder, const std::string& bundleFolder);

} // namespace Kestova::JuceKestovaLib::TutorialFolders
