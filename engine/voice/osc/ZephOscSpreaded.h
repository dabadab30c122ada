#pragma once

#include "engine/compose/ModuleSpreader.h"
#include "engine/voice/osc/OscGroup.h"
#include "engine/voice/osc/ZephOsc.h"

#include <cstdint>

namespace Kestova::Processor {

// One voice's oscillators: two ZephOsc side by side, "Freq1" and "Freq2" spread symmetrically
// around their common value. 21 inputs (A's 12, B's own pitch and pulse-width inputs 12-15, the
// global-amount modulation 16, the amount modulations 17 and 18, two unread), 5 outputs (A's
// osc 1, osc 2, noise; B's osc 1 and osc 2 at 3 and 4; B writes its noise into output 2 after
// A). Parameters: ZephOsc's 21, then SpreadAmount1, SpreadAmount2, SpreadGlobalAmount,
// Spread_Activated.
class ZephOscSpreaded : public ModuleSpreader<ZephOsc, 4, 2, 2>
{
public:
    static constexpr std::uint32_t kSpreadAmount1 = ZephOsc::kParamCount; // 21
    static constexpr std::uint32_t kSpreadAmount2 = kSpreadAmount1 + 1;
    static constexpr std::uint32_t kSpreadGlobalAmount = kSpreadAmount1 + 2;
    static constexpr std::uint32_t kSpreadActivated = kSpreadAmount1 + 3;
    static constexpr std::uint32_t kParameterCount = kSpreadAmount1 + 4; // 25
    static constexpr std::uint32_t kInputCount = 21;
    static constexpr std::uint32_t kOutputCount = 5;
    static constexpr std::uint32_t kUnisonVoices = 8;

    ZephOscSpreaded();

    // The unison voice index of this voice's two oscillators (0..7), written past any cloner
    // table: both copies and the own record, as a plain value.
    void SetVoiceIndex(std::uint32_t index);

    // Process with each copy's block run through group.Add, in the same order (A, then B when
    // spreading is on) and with the same inputs: the copies the group takes are finished by
    // group.Finish, which must run before their outputs are read.
    bool ProcessInGroup(const dsp::ProcessContext& context, OscGroup& group);
};

} // namespace Kestova::Processor
