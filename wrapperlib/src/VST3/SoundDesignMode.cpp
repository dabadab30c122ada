/*
 * Derives the path of a one-character marker file, reads it into two flag bytes, and replaces it
 * through a temporary file.
 */
#include "wrapperlib/src/VST3/SoundDesignMode.h"

#include "basictools/resources/Resources.h"

#include <filesystem>
#include <fstream>

namespace Kestova::WrapperLib {

std::string GetSoundDesignMarkerPath()
{
    Resources* resources = Resources::GetInstance();
    if (resources == nullptr || resources->GetProgramDataFolder().empty())
        return {};
    return resources->GetProgramDataFolder() + "/Kestova/sounddesignmode.txt";
}

std::uint32_t IsSoundDesignMode(const std::string& markerPath)
{
    // The error code overload reports a failed file query as "not a file" instead of throwing.
    std::error_code error;
    if (markerPath.empty() || !std::filesystem::is_regular_file(markerPath, error))
        return 0;
    std::ifstream marker(markerPath, std::ios::binary);
    char first = 0;
    // An empty file fails the read and counts as on. The result is 1 for a marker starting with
    // '0' and 257 otherwise.
    const bool on = !marker.get(first) || first != '0';
    return 1u | (on ? 1u << 8 : 0u);
}

bool WriteSoundDesignMode(const std::string& markerPath, bool on)
{
    if (markerPath.empty())
        return false;
    const std::string temporary = markerPath + ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream marker(temporary, std::ios::binary | std::ios::trunc);
        if (!marker || !(marker << (on ? '1' : '0')) || !marker.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, markerPath, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace Kestova::WrapperLib
