// The sample reference record: its path setters and its portable binary archive.

#include "wrapperlib/src/actions/SamplesManager/ISamplesManager.h"

#include "basictools/archive/PortableBinaryIArchive.h"
#include "basictools/archive/PortableBinaryOArchive.h"
#include "basictools/log/Log.h"
#include "basictools/strings/StringUtils.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>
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

std::string ISamplesManager::AudioSample::PathText() const
{
    const void* end = std::memchr(mPath, 0, sizeof(mPath));
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - mPath) : sizeof(mPath);
    return std::string(mPath, length);
}

std::string ISamplesManager::AudioSample::Save() const
{
    std::ostringstream stream(std::ios::binary);
    {
        portable_binary_oarchive archive(stream);
        archive.save_integer(0, 1); // the record's class preamble: tracking flag and class version
        archive.save_integer(0, 4);
        archive.save_binary(mPath, sizeof(mPath));
        archive.save_integer(mPathLength, 8);
        archive.save_integer(mIndexerId, 4);
        archive.save_integer(mNodeIndex, 4);
    }
    return stream.str();
}

ISamplesManager::AudioSample ISamplesManager::AudioSample::Load(std::string_view bytes)
{
    // Read into a staging record: a record that does not decode whole gives the default one.
    AudioSample read;
    try {
        std::istringstream stream(std::string(bytes), std::ios::binary);
        portable_binary_iarchive archive(stream);
        archive.load_integer(1);
        archive.load_integer(4);
        archive.load_binary(read.mPath, sizeof(read.mPath));
        read.mPathLength = static_cast<std::int64_t>(archive.load_integer(8));
        read.mIndexerId = static_cast<std::int32_t>(archive.load_integer(4));
        read.mNodeIndex = static_cast<std::int32_t>(archive.load_integer(4));
        const void* end = std::memchr(read.mPath, 0, sizeof(read.mPath));
        if (end == nullptr)
            throw std::runtime_error("the path has no terminating zero");
        const auto used = static_cast<std::int64_t>(static_cast<const char*>(end) - read.mPath);
        if (read.mPathLength < 0 || read.mPathLength > static_cast<std::int64_t>(kPathCapacity - 1) || used > 255)
            throw std::runtime_error("path length " + std::to_string(read.mPathLength) + " out of range");
        if (read.mPathLength > used)
            throw std::runtime_error("path length " + std::to_string(read.mPathLength) + " beyond the path's " +
                                     std::to_string(used) + " bytes");
        // Bytes after the terminating zero carry nothing: keep the record in its canonical form.
        std::memset(read.mPath + used, 0, sizeof(read.mPath) - static_cast<std::size_t>(used));
        return read;
    } catch (const boost::archive::archive_exception& error) {
        CLog::LogMessage("parameters", LOG_ERROR,
                         "[AudioSample]: Unable to deserialize audio sample data, boost exception: ", error.what());
    } catch (const std::exception& error) {
        CLog::LogMessage("parameters", LOG_ERROR, "[AudioSample]: Unable to deserialize audio sample data with error : ",
                         error.what());
    } catch (...) {
        CLog::LogMessage("parameters", LOG_ERROR, "[AudioSample]: Unable to deserialize audio sample data");
    }
    return AudioSample();
}

} // namespace Kestova::JuceKestovaLib
