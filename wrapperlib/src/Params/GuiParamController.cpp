/*
 * Receives one parameter's changes from the manager and sorts them by origin: display-only values
 * go to OnValueDisplayed, other values to OnValueChanged.
 */
#include "wrapperlib/src/Params/GuiParamController.h"

namespace Kestova::WrapperLib {

GuiParamController::GuiParamController(IParamManager& manager, std::uint32_t paramId)
    : mManager(manager)
    , mParamId(paramId)
    , mOwnControllerId(manager.RegisterParamListener(paramId, this))
{
}

GuiParamController::~GuiParamController()
{
    mManager.UnregisterParamListener(mParamId, this);
}

void GuiParamController::OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t controllerId)
{
    // Dropping its own id keeps a change made under that id from echoing back.
    if (controllerId == mOwnControllerId || paramId != mParamId)
        return;
    if (controllerId == kOriginDisplayOnly)
        OnValueDisplayed(value, controllerId);
    else
        OnValueChanged(value, controllerId);
}

void GuiParamController::OnValueDisplayed(const ParamValue&, std::int32_t)
{
}

} // namespace Kestova::WrapperLib
