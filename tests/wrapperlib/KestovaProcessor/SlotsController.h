/*
 * Answers parameter reads from a table keyed by parameter id, falling back to the default the
 * proxy's descriptor gives for that id.
 */
#pragma once

// The controller's side of the engine slots: values come from a table a test fills, or else from
// the descriptors' defaults.

#include "wrapperlib/src/KestovaProcessor/IParametersModifier.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <array>
#include <atomic>
#include <map>

namespace SlotsControllerTest {

using namespace Kestova::WrapperLib;

class FakeController : public IParametersModifier
{
public:
    float GetParamFloat(std::uint32_t paramId, bool& changed) override
    {
        const auto found = values.find(paramId);
        // True means the table has an entry, even one equal to the default, and it stays true on
        // later reads until that entry is erased.
        changed = found != values.end();
        return changed ? found->second.GetFloat() : proxy.GetDescriptor(paramId).mDefaultValue.GetFloat();
    }
    void GetParamData(std::uint32_t paramId, std::uint32_t& size, const void*& data, bool& changed) override
    {
        const auto found = values.find(paramId);
        changed = found != values.end();
        // Bound by reference because a local copy would end with this call, while the caller still
        // has to read through data.
        const ParamValue& value = changed ? found->second : proxy.GetDescriptor(paramId).mDefaultValue;
        size = static_cast<std::uint32_t>(value.GetByteCount());
        data = value.GetDataBytes();
    }
    // The slot indexes the array unchecked, so it must be 0 to 2.
    bool IsSlotGuiVisible(std::int32_t slot) override { return guiVisible[static_cast<std::size_t>(slot)].load(); }
    std::uint32_t GetMandatoryParamId(std::int32_t slot, std::int32_t which) override
    {
        if (which != kMandatoryPresetLoading)
            return kNoParamId;
        std::uint32_t index = 0;
        // The lookup fills index, which counts only when it succeeds.
        return proxy.GetParamIndexFromName(slot, "PresetLoading", index) ? MakeParamId(slot, index) : kNoParamId;
    }
    InstrumentParamDescProxy& GetParamDescProxy() override { return proxy; }

    std::map<std::uint32_t, ParamValue> values;
    // Every slot starts hidden; being atomic, a flag may change while another thread reads it,
    // unlike the entries in values.
    std::array<std::atomic<bool>, 3> guiVisible{};
    InstrumentParamDescProxy proxy;
};

} // namespace SlotsControllerTest
