#pragma once

// One slot of a preset as the parameter conversion sees it: slot 0 is the preset itself, slot
// n its part n. Throws std::out_of_range (from the proxy) for an empty slot, and for a slot
// without its part identity.

#include "jucekestovalib/src/Preset/PresetData.h"

#include <string>

namespace Kestova::WrapperLib {

class InstrumentParamDescProxy;
class InstrumentParamDesc;

class PresetSlotView
{
public:
    PresetSlotView(InstrumentParamDescProxy& proxy, unsigned slot, JuceKestovaLib::PresetData& preset);

    InstrumentParamDescProxy& mProxy;
    InstrumentParamDesc& mDescriptor;
    std::string mPrefix; // "" for slot 0, "_Slot<n>_" for slot n
    unsigned mSlot;
    JuceKestovaLib::PresetData& mPreset;
    JuceKestovaLib::PresetDataId& mId;
};

} // namespace Kestova::WrapperLib
