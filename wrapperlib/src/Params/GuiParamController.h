#pragma once

#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <cstdint>

namespace Kestova::WrapperLib {

// Base of the editor's bridge to one parameter: it hears every change of that parameter made by
// someone else, and values that are only shown (origin 6) separately.
class GuiParamController : public IParamListener
{
public:
    ~GuiParamController() override;

    void OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t controllerId) override;
    virtual void OnValueChanged(const ParamValue& value, std::int32_t controllerId) = 0;
    virtual void OnValueDisplayed(const ParamValue& value, std::int32_t controllerId);

    std::uint32_t GetParamId() const { return mParamId; }
    std::int32_t GetOwnControllerId() const { return mOwnControllerId; }

protected:
    GuiParamController(IParamManager& manager, std::uint32_t paramId);

    IParamManager& mManager;

private:
    std::uint32_t mParamId;
    std::int32_t mOwnControllerId;
};

} // namespace Kestova::WrapperLib
