#pragma once

// A controller double for parameter-model tests: one parameter object per descriptor of the
// registry's slots, the controller's parameter services as the actions use them, and a record
// of every call.

#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ParamsTest {

using namespace Kestova::WrapperLib;

class FakeParameter : public BaseParameter
{
public:
    FakeParameter(std::uint32_t id, const ParamDescriptor& d)
        : BaseParameter(id, d.mDisplayName, d.mDiscrete, d.GetItemTexts(), d.mUnit,
                        d.mDefaultValue.HoldsData() ? 0.0f : d.mDefaultValue.GetFloat())
    {
        mValue = d.mDefaultValue;
    }
    const ParamValue& GetValue() const override { return mValue; }
    void OnValueStored(const ParamValue&, std::int32_t) override {}
};

class FakeController : public IParamActionController
{
public:
    struct Call
    {
        std::string what; // "set", "begin", "end", "undo", "title", "default", "range", "unit", "notice"
        std::int32_t origin;
        std::uint32_t id;
        ParamValue value;
        std::string text;
    };

    explicit FakeController(InstrumentParamDescProxy& registry) : mRegistry(registry)
    {
        for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
            for (std::uint32_t i = 0; i < registry.GetVstParamCount(slot); ++i)
                Add(MakeParamId(slot, i));
            for (std::uint32_t i = 0; i < registry.GetInternalParamCount(slot); ++i)
                Add(MakeParamId(slot, i | kInternalParamBit));
        }
    }

    std::uint32_t Id(const std::string& name, std::int32_t slot = 0) const
    {
        std::uint32_t index = 0;
        if (!mRegistry.GetParamIndexFromName(slot, name, index))
            throw std::invalid_argument("no parameter " + name);
        return MakeParamId(slot, index);
    }
    FakeParameter& Param(const std::string& name, std::int32_t slot = 0) { return *mParams.at(Id(name, slot)); }
    float Float(const std::string& name, std::int32_t slot = 0) { return Param(name, slot).GetValue().GetFloat(); }

    // What the host or the editor does: store and notify with that origin.
    void Change(const std::string& name, float value, std::int32_t origin = 10, std::int32_t slot = 0)
    {
        Param(name, slot).SetValue(ParamValue(value), origin, BaseParameter::kNotifyAlways);
    }

    std::vector<Call> calls;
    bool presetLoading = false;
    bool applyingUndoRedo = false;
    bool guiBeingBuilt[3] = {false, false, false};

    // IParamManager
    std::int32_t RegisterParamListener(std::uint32_t id, IParamListener* listener) override
    {
        GetParam(id).AddListener(listener);
        const std::int32_t controllerId = mNextControllerId;
        mNextControllerId += 2;
        return controllerId;
    }
    void UnregisterParamListener(std::uint32_t id, IParamListener* listener) override { GetParam(id).RemoveListener(listener); }
    ParamInterface& GetParam(std::uint32_t id) override
    {
        const auto found = mParams.find(id);
        if (found == mParams.end())
            throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
        return *found->second;
    }
    bool SetParamValue(std::int32_t origin, std::uint32_t id, const ParamValue& value) override
    {
        calls.push_back({"set", origin, id, value, {}});
        FakeParameter& param = *mParams.at(id);
        if (param.GetValue().HoldsData() != value.HoldsData())
            return false;
        param.SetValue(value, origin,
                       origin == 1 || origin == 4 ? BaseParameter::kNotifyNever : BaseParameter::kNotifyAlways);
        return true;
    }
    void BeginEdit(std::int32_t origin, std::uint32_t id) override { calls.push_back({"begin", origin, id, {}, {}}); }
    void EndEdit(std::int32_t origin, std::uint32_t id) override { calls.push_back({"end", origin, id, {}, {}}); }
    void SetParamTitle(std::uint32_t id, const std::string& title) override { calls.push_back({"title", 0, id, {}, title}); }
    void SetParamDefault(std::uint32_t id, float value) override { calls.push_back({"default", 0, id, value, {}}); }
    void SetParamValueMapping(std::uint32_t id, const Kestova::MappingTools::MappedRange& range) override
    {
        calls.push_back({"range", 0, id, ParamValue(range.maximum), std::to_string(range.minimum)});
    }
    void SetParamUnit(std::uint32_t id, const std::string& unit) override { calls.push_back({"unit", 0, id, {}, unit}); }

    // IParamActionController
    void RecordUndoableParamChange(std::int32_t origin, std::uint32_t id, const ParamValue& value, bool) override
    {
        calls.push_back({"undo", origin, id, value, {}});
    }
    float GetParamFloat(std::uint32_t id) override
    {
        const auto found = mParams.find(id);
        return found == mParams.end() || found->second->GetValue().HoldsData() ? -1.0f : found->second->GetValue().GetFloat();
    }
    void GetParamValueBytes(std::uint32_t id, std::uint64_t& count, const std::uint8_t*& bytes) override
    {
        const auto found = mParams.find(id);
        if (found == mParams.end()) {
            count = 0;
            bytes = nullptr;
            return;
        }
        const ParamValue& value = found->second->GetValue();
        count = value.GetByteCount();
        bytes = value.GetDataBytes();
    }
    InstrumentParamDescProxy& GetParamDescProxy() override { return mRegistry; }
    bool IsPresetLoading() const override { return presetLoading; }
    bool IsSlotGuiBeingBuilt(std::int32_t slot) const override { return guiBeingBuilt[slot]; }
    bool IsApplyingUndoRedo() const override { return applyingUndoRedo; }
    void ShowEditorNotice(const std::string& text) override { calls.push_back({"notice", 0, 0, {}, text}); }

    std::vector<Call> CallsOf(const std::string& what) const
    {
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.what == what)
                found.push_back(call);
        }
        return found;
    }

private:
    void Add(std::uint32_t id) { mParams[id] = std::make_unique<FakeParameter>(id, mRegistry.GetDescriptor(id)); }

    InstrumentParamDescProxy& mRegistry;
    std::map<std::uint32_t, std::unique_ptr<FakeParameter>> mParams;
    std::int32_t mNextControllerId = 10;
};

} // namespace ParamsTest
