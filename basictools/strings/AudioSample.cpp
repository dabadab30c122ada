#include "basictools/strings/AudioSample.h"

#include "basictools/log/Log.h"
#include "basictools/strings/StringUtils.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Kestova::JuceKestovaLib {

void ISamplesManager::AudioSample::SetPath(std::string_view path)
{
    std::memset(mPath, 0, sizeof(mPath));
    std::size_t length = std::min(path.size(), kPathCapacity - 1);
    if (length < path.size()) {
        // A byte 10xxxxxx continues a character: step back until the cut lies before a lead byte.
        while (length > 0 && (static_cast<unsigned char>(path[length]) & 0xC0) == 0x80)
            --length;
        CLog::LogMessage("sample", LOG_WARNING, "Sample path longer than ", kPathCapacity - 1,
                         " bytes, cut to ", length, " : ", path);
    }
    std::memcpy(mPath, path.data(), length);
    mPathLength = static_cast<std::int64_t>(length);
}

void ISamplesManager::AudioSample::SetPathFromWide(std::u16string_view path)
{
    std::u16string copy(path);
    std::replace(copy.begin(), copy.end(), u'\\', u'/');
    SetPath(WStringToUTF8(copy));
}

} // namespace Kestova::JuceKestovaLib
