#pragma once

// The sample reference record that sample parameters store. Only its path setters live here for
// now; the samples layer adds its archive operations.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kestova::JuceKestovaLib {

class ISamplesManager
{
public:
    // Plain record; its layout is part of the stored archive form.
    struct AudioSample
    {
        static constexpr std::size_t kPathCapacity = 256;

        char mPath[kPathCapacity] = {};
        std::int64_t mPathLength = 0; // bytes of mPath in use, at most 255
        std::int32_t mIndexerId = -1;
        std::int32_t mNodeIndex = -1;

        // Stores at most 255 bytes, cut back to the last whole UTF-8 character, zero-terminated
        // and zero-padded. A cut is logged as a warning. The ids are not touched.
        void SetPath(std::string_view path);
        // Same after turning every '\' into '/'; invalid UTF-16 throws std::range_error.
        void SetPathFromWide(std::u16string_view path);
    };
};

} // namespace Kestova::JuceKestovaLib
