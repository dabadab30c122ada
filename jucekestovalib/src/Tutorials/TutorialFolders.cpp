/*
 * Merges the tutorial files of two folders into one list: each folder is searched and sorted by
 * itself, and a set of the names already taken decides which files are added.
 */
#include "jucekestovalib/src/Tutorials/TutorialFolders.h"

#include "jucekestovalib/src/Tutorials/TutorialFiles.h"

#include <algorithm>
#include <set>

namespace Kestova::JuceKestovaLib::TutorialFolders {

std::vector<TutorialFileEntry> ListTutorialFiles(const std::string& userFolder, const std::string& bundleFolder)
{
    std::vector<TutorialFileEntry> entries;
    std::set<std::string> names;
    for (const std::string& folder : {userFolder, bundleFolder}) {
        if (folder.empty())
            continue;
        std::vector<TutorialFileEntry> found;
        TutorialFiles::FindTutorialFiles(found, folder);
        // Found in file-system order; listed by path, so that every start shows the same order.
        std::sort(found.begin(), found.end(),
                  [](const TutorialFileEntry& a, const TutorialFileEntry& b) { return a.mPath < b.mPath; });
        // insert() refuses a name already taken: with "Intro" in both folders only the user's path
        // is listed. Two files of one name in subfolders of the same folder are settled likewise,
        // by path order.
        for (TutorialFileEntry& entry : found)
            if (names.insert(entry.mName).second)
                entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace Kestova::JuceKestovaLib::TutorialFolders
