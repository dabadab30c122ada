// The ".info" side file that keeps a factory preset's favourite mark outside its (possibly
// read-only) file, under <root>/FactoryEdit/<instrument>/Factory/<pack>/<name>.info (for a preset
// of a registered read-only factory folder, <root> is the user's preset root).

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"

#include "basictools/log/Log.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

// Writes `bytes` to a new file beside `target`, then renames it over the target, so a reader
// never sees a half-written file and a failed write leaves the old one.
bool WriteFileAtomically(const fs::path& target, const std::string& bytes)
{
    static std::atomic<unsigned> counter{0};
    const fs::path temporary = target.string() + ".tmp" + std::to_string(::getpid()) + "-" +
                               std::to_string(counter.fetch_add(1));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

} // namespace

fs::path GetPresetInfoFilePath(const fs::path& presetFile)
{
    const fs::path d1 = presetFile.parent_path();
    const fs::path d2 = d1.parent_path();
    const fs::path d3 = d2.parent_path();
    fs::path root = d3.parent_path();
    if (!presetFile.has_filename() || !d1.has_filename() || !d2.has_filename() || !d3.has_filename() ||
        !root.has_filename())
        return {};
    // A factory preset read from the bundle keeps its mark under the user's root: the bundle may
    // not be writable, and a copied bundle finds the same marks.
    if (const std::string userRoot = GetUserRootOfFactoryFolder(root.string()); !userRoot.empty())
        root = userRoot;
    return root / "FactoryEdit" / d3.filename() / d2.filename() / d1.filename() /
           (presetFile.filename().string() + ".info");
}

bool ReadPresetInfoFile(const fs::path& presetFile, PresetDataId& identity)
{
    try {
        const fs::path path = GetPresetInfoFilePath(presetFile);
        std::error_code error;
        // A FIFO or device in the side file's place is never opened: it could block forever.
        if (path.empty() || !fs::is_regular_file(path, error))
            return false;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        PresetDataFactoryModified flag;
        LoadFactoryModifiedFromStream(in, flag);
        identity.mIsFavorite = flag.mValue;
        return true;
    } catch (const std::exception& error) {
        CLog::LogMessage("preset", LOG_WARNING, "damaged side file of ", presetFile.string(), ": ", error.what());
        return false;
    }
}

bool WritePresetInfoFile(const fs::path& presetFile, const PresetDataId& identity)
{
    try {
        const fs::path path = GetPresetInfoFilePath(presetFile);
        if (path.empty())
            return false;
        fs::create_directories(path.parent_path());
        std::ostringstream bytes;
        SaveFactoryModifiedToStream(bytes, PresetDataFactoryModified{identity.mIsFavorite});
        return WriteFileAtomically(path, bytes.str());
    } catch (const std::exception& error) {
        CLog::LogMessage("preset", LOG_ERROR, "could not write the side file of ", presetFile.string(), ": ",
                         error.what());
        return false;
    }
}

} // namespace Kestova::JuceKestovaLib
