/*
 * Builds the user's tutorial path and merges two folder scans into one list; the empty path
 * returned when there is no absolute product folder makes the merge skip that scan.
 */
#include "jucekestovalib/src/Tutorials/editor/TutorialFolders.h"

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/Tutorials/TutorialFiles.h"

#include <algorithm>
#include <set>

namespace Kestova::JuceKestovaLib::TutorialFolders {

std::string UserTutorialsFolder()
{
    std::string product = Resources::GetInstance()->GetProgramDataFolder().empty()
                              ? std::string()
                              : Resources::GetInstance()->GetProductDataFolder();
    // Trailing slashes go before the check, so "/data/app/" gives "/data/app/gui_xml/tutorials",
    // while "/" alone or a relative path gives an empty result.
    while (!product.empty() && product.back() == '/')
        product.pop_back();
    if (product.empty() || product.front() != '/')
        return {};
    return product + "/gui_xml/tutorials";
}

std::vector<TutorialFileEntry> ListTutorialFiles(const std::string& userFolder, const std::string& bundleFolder)
{
    const auto byPath = [](const TutorialFileEntry& a, const TutorialFileEntry& b) { return a.mPath < b.mPath; };
    std::vector<TutorialFileEntry> entries;
    if (!userFolder.empty())
        TutorialFiles::FindTutorialFiles(entries, userFolder);
    std::sort(entries.begin(), entries.end(), byPath);
    // Only user names enter the set, before shipped entries are appended, so two shipped files
    // sharing a name both stay unless a user file has it too.
    std::set<std::string> names;
    for (const TutorialFileEntry& entry : entries)
        names.insert(entry.mName);
    std::vector<TutorialFileEntry> shipped;
    if (!bundleFolder.empty() && bundleFolder != userFolder)
        TutorialFiles::FindTutorialFiles(shipped, bundleFolder);
    std::sort(shipped.begin(), shipped.end(), byPath);
    for (TutorialFileEntry& entry : shipped)
        if (names.count(entry.mName) == 0)
            entries.push_back(std::move(entry));
    return entries;
}

} // namespace Kestova::JuceKestovaLib::TutorialFolders
