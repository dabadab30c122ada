#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {
constexpr const char* kViewControlledFile = "DeclarativeUI/IViewControlled";
}

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, std::uint32_t paramId,
                                 SmartComponent* component)
    : mGenerator(generator), mComponent(component)
{
    InitControllers({paramId});
    if (mComponent != nullptr)
        mComponent->SetSignalSlotDelegate(this);
}

IViewControlled::~IViewControlled()
{
    if (mComponent != nullptr && mComponent->GetSignalSlotDelegate() == this)
        mComponent->SetSignalSlotDelegate(nullptr);
}

std::string IViewControlled::ComponentName() const
{
    return mComponent != nullptr ? mComponent->getName().toStdString() : std::string();
}

void IViewControlled::InitControllers(const std::vector<std::uint32_t>& paramIds)
{
    const std::string name = ComponentName();
    if (mGenerator == nullptr)
        throw CException("Init failed, ParameterController Generator is null for component " + name,
                         kViewControlledFile, __LINE__);
    if (paramIds.empty())
        throw CException("Init failed, no param id defined for component" + name, kViewControlledFile, __LINE__);
    for (std::size_t i = 0; i < paramIds.size(); ++i) {
        ViewControlledEntry entry;
        entry.mSelected = (i == 0);
        entry.mController = mGenerator->CreateParameterController(paramIds[i], mComponent, this);
        entry.mParamId = paramIds[i];
        mEntries.push_back(std::move(entry));
    }
}

std::int32_t IViewControlled::GetParamIdFromIdx(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mEntries.size()) {
        CLog::LogMessage("gui", LOG_ERROR, "Cannot find index ", index, " on the parameter controller list (size:",
                         mEntries.size(), ")");
        return -1;
    }
    return static_cast<std::int32_t>(mEntries[static_cast<std::size_t>(index)].mParamId);
}

std::int32_t IViewControlled::GetParamIdxFromId(std::int32_t paramId) const
{
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        if (static_cast<std::int32_t>(mEntries[i].mParamId) == paramId)
            return static_cast<std::int32_t>(i);
    }
    CLog::LogMessage("gui", LOG_ERROR, "Cannot find param id ", paramId, " on the parameter controller list (size:",
                     mEntries.size(), ")");
    return -1;
}

IParameterController& IViewControlled::GetParameterController(std::int32_t paramId)
{
    if (mCurrentParamIndex != -1)
        paramId = GetParamIdFromIdx(mCurrentParamIndex);
    IParameterController* controller = nullptr;
    for (const ViewControlledEntry& entry : mEntries) {
        if (static_cast<std::int32_t>(entry.mParamId) == paramId) {
            controller = entry.mController.get();
            break;
        }
    }
    if (controller == nullptr && !mEntries.empty())
        controller = mEntries.front().mController.get();
    if (controller == nullptr)
        throw CException("An IViewControlled does not have its IParameterController param_id " +
                             std::to_string(paramId),
                         kViewControlledFile, __LINE__);
    return *controller;
}

float IViewControlled::GetDefaultValue(std::int32_t paramId)
{
    return GetParameterController(paramId).GetDefaultValue();
}

void IViewControlled::SelectParam(std::int32_t index)
{
    for (ViewControlledEntry& entry : mEntries)
        entry.mSelected = false;
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size())
        mEntries[static_cast<std::size_t>(index)].mSelected = true;
    if (mCurrentParamIndex != -1) {
        for (std::size_t i = 0; i < mEntries.size(); ++i) {
            if (mEntries[i].mSelected) {
                mCurrentParamIndex = static_cast<std::int32_t>(i);
                UpdateViewFromModel(static_cast<std::int32_t>(mEntries[i].mParamId));
                break;
            }
        }
    }
    const auto count = static_cast<std::int32_t>(mEntries.size());
    mCurrentParamIndex = index < 0 ? 0 : std::min(index, count);
    UpdateViewFromModel(GetParamIdFromIdx(mCurrentParamIndex));
}

void IViewControlled::SetParamSelected(std::int32_t index, std::int32_t value)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size())
        mEntries[static_cast<std::size_t>(index)].mSelected = value > 0;
    if (mCurrentParamIndex == -1)
        return;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].mSelected) {
            mCurrentParamIndex = static_cast<std::int32_t>(i);
            UpdateViewFromModel(static_cast<std::int32_t>(mEntries[i].mParamId));
            return;
        }
    }
}

void IViewControlled::ChangeParamId(std::int32_t index, std::int32_t newParamId)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mEntries.size())
        return;
    ViewControlledEntry& entry = mEntries[static_cast<std::size_t>(index)];
    entry.mParamId = static_cast<std::uint32_t>(newParamId);
    if (mGenerator != nullptr && entry.mController != nullptr)
        mGenerator->ChangeControllerParam(*entry.mController, entry.mParamId);
}

void IViewControlled::SetValue(float value, bool notify)
{
    for (ViewControlledEntry& entry : mEntries) {
        if (entry.mSelected && entry.mController != nullptr)
            entry.mController->SetValue(value, notify);
    }
}

bool IViewControlled::CreateSignal(SmartComponent* component, const std::string& name)
{
    if (component == nullptr)
        return false;
    if (name == "ParameterValueChanged") {
        mValueChanged = std::make_unique<Signal<void(double)>>();
        component->RegisterSignal(name, mValueChanged.get());
        return true;
    }
    if (name == "ParameterValueChangedWithParamId") {
        mValueChangedWithId = std::make_unique<Signal<void(int, float)>>();
        component->RegisterSignal(name, mValueChangedWithId.get());
        return true;
    }
    if (name == "DiscreteParameterValueChanged") {
        mDiscreteValueChanged = std::make_unique<Signal<void(int)>>();
        component->RegisterSignal(name, mDiscreteValueChanged.get());
        return true;
    }
    return false;
}

bool IViewControlled::CreateSlot(SmartComponent* component, const std::string& name)
{
    if (component == nullptr)
        return false;
    Slots& slots = *component;
    if (name == "SwitchParam")
        slots.RegisterSlot<void(int)>(name, [this](int index) { SelectParam(index); });
    else if (name == "ResetParam")
        slots.RegisterSlot<void(const std::string&)>(name, [this](const std::string&) { SetValue(GetDefaultValue(-1), true); });
    else if (name == "SetParamValue")
        slots.RegisterSlot<void(double)>(name, [this](double value) { SetValue(static_cast<float>(value), true); });
    else if (name == "Parameter_NotifyAll")
        slots.RegisterSlot<void()>(name, [this] {
            for (ViewControlledEntry& entry : mEntries)
                entry.mSelected = true;
        });
    else if (name == "Parameter_NotifyFirst")
        slots.RegisterSlot<void()>(name, [this] {
            for (std::size_t i = 0; i < mEntries.size(); ++i)
                mEntries[i].mSelected = (i == 0);
        });
    else if (name == "Parameter_NotifyIdx")
        slots.RegisterSlot<void(int, int)>(name, [this](int index, int value) { SetParamSelected(index, value); });
    else if (name == "SetParamIdForIndex")
        slots.RegisterSlot<void(int, int)>(name, [this](int index, int paramId) {
            ChangeParamId(index, paramId);
            OnParamIdChanged(index, paramId);
            UpdateViewFromModel(paramId);
        });
    else if (name == "SelectControllerForAssignment")
        slots.RegisterSlot<void()>(name, [this] {
            for (ViewControlledEntry& entry : mEntries) {
                if (entry.mController != nullptr)
                    entry.mController->SelectForMidiAssignment(false, true);
            }
        });
    else if (name == "UnselectControllerForAssignment")
        slots.RegisterSlot<void()>(name, [this] {
            for (ViewControlledEntry& entry : mEntries) {
                if (entry.mController != nullptr)
                    entry.mController->SelectForMidiAssignment(true, true);
            }
        });
    else
        return false;
    return true;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
