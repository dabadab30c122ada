#pragma once

// Where the tutorial editor finds tutorial files when it makes the player read them again: the
// user's own (those it writes, in the per-user product folder) first, then those shipped in the
// bundle's resources; a user file of the same name as a shipped one takes its place, as the
// player's own reading does. Message thread.

#include "jucekestovalib/src/Tutorials/TutorialModel.h"

#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::TutorialFolders {

// "<per-user product folder>/gui_xml/tutorials"; empty when there is no per-user folder.
std::string UserTutorialsFolder();

// The tutorial files of both folders: the user's in path order, then the bundle's in path order
// without those whose name the user's folder already gives. Either folder may be empty or missing.
std::vector<TutorialFileEntry> ListTutorialFiles(const std::string& userFolder, const std::string& bundleFolder);

} // namespace Kestova::JuceKestovaLib::TutorialFolders
