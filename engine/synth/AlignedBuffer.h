#pragma once

#include "engine/modulation/AlignedFloats.h"

#include <cstddef>

namespace Kestova::dsp {

// Re-sizes a work buffer to `count` zeros (16-byte aligned storage), releasing capacity the new
// size no longer needs (all of it for 0), and stores the data pointer in `data`. Allocates; for
// rate changes only. Answers true; an allocation failure throws std::bad_alloc.
inline bool ResizeAlignedBuffer(std::size_t count, AlignedFloats& buffer, float*& data)
{
    const std::size_t oldSize = buffer.size();
    buffer.clear();
    buffer.resize(count, 0.0f);
    if (count < oldSize && buffer.capacity() > buffer.size())
        buffer.shrink_to_fit();
    data = buffer.data();
    return true;
}

} // namespace Kestova::dsp
