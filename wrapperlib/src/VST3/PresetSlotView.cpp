#include "wrapperlib/src/VST3/PresetSlotView.h"

#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

JuceKestovaLib::PresetDataId& SlotIdentity(JuceKestovaLib::PresetData& preset, unsigned slot)
{
    if (slot == 0)
        return preset.mId;
    if (slot > preset.mParts.size())
        throw std::out_of_range("the preset has no part " + std::to_string(slot));
    return preset.mParts[slot - 1];
}

} // namespace

PresetSlotView::PresetSlotView(InstrumentParamDescProxy& proxy, unsigned slot, JuceKestovaLib::PresetData& preset)
    : mProxy(proxy),
      mDescriptor(proxy.GetInstrumentParamDesc(static_cast<std::int32_t>(slot))),
      mPrefix(slot == 0 ? std::string() : InstrumentParamDescProxy::MakeSlotParamName(static_cast<std::int32_t>(slot), "")),
      mSlot(slot),
      mPreset(preset),
      mId(SlotIdentity(preset, slot))
{
}

} // namespace Kestova::WrapperLib
