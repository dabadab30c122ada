#include "jucekestovalib/src/GuiParam/ParamManagerController.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "wrapperlib/src/Params/BaseParameter.h"

#include <sstream>

namespace Kestova::JuceKestovaLib {

using WrapperLib::ParamValue;

ParamManagerController::ParamManagerController(WrapperLib::IParamManager& manager, std::uint32_t paramId,
                                               DeclarativeUI::SmartComponent* component,
                                               DeclarativeUI::IViewControlled* binding)
    : mManager(manager)
    , mParamId(paramId)
    , mOrigin(manager.RegisterParamListener(paramId, this))
    , mComponent(component)
    , mBinding(binding)
{
}

ParamManagerController::~ParamManagerController()
{
    mManager.UnregisterParamListener(mParamId, this);
}

void ParamManagerController::Rebind(std::uint32_t paramId)
{
    if (paramId == mParamId)
        return;
    mManager.UnregisterParamListener(mParamId, this);
    mParamId = paramId;
    mOrigin = mManager.RegisterParamListener(paramId, this);
}

float ParamManagerController::GetValue() const
{
    return mManager.GetParam(mParamId).GetValue().GetFloat();
}

float ParamManagerController::GetDefaultValue() const
{
    return mManager.GetParam(mParamId).GetDefaultValue();
}

bool ParamManagerController::IsValid() const
{
    return !GetName().empty();
}

std::int32_t ParamManagerController::GetNbValues() const
{
    return static_cast<std::int32_t>(mManager.GetParam(mParamId).GetItemCount());
}

const std::string& ParamManagerController::GetName() const
{
    return mManager.GetParam(mParamId).GetName();
}

std::vector<std::string> ParamManagerController::GetTextArray() const
{
    if (const auto* parameter = dynamic_cast<const WrapperLib::BaseParameter*>(&mManager.GetParam(mParamId)))
        return parameter->GetItemNames();
    return {};
}

void ParamManagerController::GetValueText(std::string& text) const
{
    const std::vector<std::string> items = GetTextArray();
    const std::int32_t index = GetDiscreteValue();
    if (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
        text = items[static_cast<std::size_t>(index)];
        return;
    }
    std::ostringstream number;
    number << GetValue();
    text = number.str();
}

void ParamManagerController::SetValue(float value, bool notify)
{
    KLOG_WHEN_ENABLED("gui", LOG_INFO, "Gui change to ", value, " - update value for parameter ", GetDisplayName(),
                      " id:", mParamId);
    mManager.SetParamValue(mOrigin, mParamId, ParamValue(value));
    if (notify && mBinding != nullptr)
        mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mParamId));
}

void ParamManagerController::SetData(const std::vector<std::uint8_t>& bytes, bool notify)
{
    ParamValue value;
    value.SetData(bytes.data(), bytes.size());
    mManager.SetParamValue(mOrigin, mParamId, value);
    if (notify && mBinding != nullptr)
        mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mParamId));
}

bool ParamManagerController::SelectForMidiAssignment(bool, bool)
{
    // MIDI learn selection comes with the controller's editor bridge; a plain binding has none.
    return false;
}

bool ParamManagerController::BeginGesture()
{
    mManager.BeginEdit(mOrigin, mParamId);
    return true;
}

bool ParamManagerController::EndGesture()
{
    mManager.EndEdit(mOrigin, mParamId);
    return true;
}

void ParamManagerController::OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t origin)
{
    if (origin == mOrigin || paramId != mParamId || mBinding == nullptr)
        return;
    if (origin == WrapperLib::kOriginDisplayOnly) {
        if (!value.HoldsData())
            mBinding->OnMidiAssignmentChanged(static_cast<std::int32_t>(paramId), value.GetFloat());
        return;
    }
    mBinding->UpdateViewFromModel(static_cast<std::int32_t>(paramId));
}

std::unique_ptr<DeclarativeUI::IParameterController> ParamManagerControllerGenerator::CreateParameterController(
    std::uint32_t paramId, DeclarativeUI::SmartComponent* component, DeclarativeUI::IViewControlled* binding)
{
    return std::make_unique<ParamManagerController>(mManager, paramId, component, binding);
}

void ParamManagerControllerGenerator::ChangeControllerParam(DeclarativeUI::IParameterController& controller,
                                                            std::uint32_t newParamId)
{
    if (auto* own = dynamic_cast<ParamManagerController*>(&controller))
        own->Rebind(newParamId);
}

} // namespace Kestova::JuceKestovaLib
