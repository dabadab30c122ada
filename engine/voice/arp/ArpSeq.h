#pragma once

#include "engine/voice/arp/ArpSeqCore.h"

#include <cstdint>

namespace Kestova::dsp {

// The synthesizer's arpeggiator: lanes of `Columns` steps. The engine uses one column.
template <std::uint32_t Columns>
class ArpSeq final : public ArpSeqCore
{
    static_assert(Columns == 1, "the arpeggiator lanes have one column");

public:
    ArpSeq() = default;
};

} // namespace Kestova::dsp
