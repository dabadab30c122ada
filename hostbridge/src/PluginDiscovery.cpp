/*
 * Builds an ordered list of absolute or user-given paths for the plug-in and picks the first whose
 * module file can be opened. The format decides both folder and file ending, so a VST 2 bridge
 * does not look in the VST 3 folders.
 */
#include "hostbridge/src/HostBridgeConstants.h"
#include "hostbridge/src/HostBridge_Parameters.h"
#include "hostbridge/src/vst3/Vst3Module.h"

#include "basictools/log/Log.h"
#include "platform/ModulePath.h"

#include <cstdlib>
#include <fstream>

namespace Kestova::HostBridge {

namespace {

// "/a/b.so" gives "/a"; a bare name or a file directly under the root gives an empty string, which
// the caller skips.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

std::vector<std::string> PluginCandidates()
{
    // A VST 3 plug-in is a bundle folder; a VST 2 one on Linux is the module file itself.
    const bool vst2 = std::string(PluginFormat()) == "vst";
    const std::string bundle = std::string("/") + kPluginFileBase + (vst2 ? ".so" : ".vst3");
    const std::string folder = vst2 ? "vst" : "vst3";
    std::vector<std::string> candidates;
    // Taken as it stands, with no file name appended, so it must name the plug-in itself.
    if (const char* override = std::getenv(kPluginPathVariable); override != nullptr && *override != 0)
        candidates.emplace_back(override);
    const std::string own = FolderOf(Platform::CurrentModulePath());
    if (!own.empty())
        candidates.push_back(own + bundle);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        candidates.push_back(std::string(home) + "/." + folder + bundle);
    candidates.push_back("/usr/lib/" + folder + bundle);
    candidates.push_back("/usr/local/lib/" + folder + bundle);
    return candidates;
}

std::string FindPlugin(const std::vector<std::string>& candidates)
{
    for (const std::string& candidate : candidates) {
        // The resolved file serves only for the test; the caller gets the candidate, which for VST
        // 3 is the bundle folder.
        const std::string file = ResolveVst3ModuleFile(candidate);
        // Only absolute paths: a relative one would depend on the host's current folder.
        if (!file.empty() && file[0] == '/' && std::ifstream(file, std::ios::binary).is_open())
            return candidate;
        CLog::LogMessage("fakehost", LOG_WARNING, "VST file not found on ", candidate);
    }
    return {};
}

} // namespace Kestova::HostBridge
