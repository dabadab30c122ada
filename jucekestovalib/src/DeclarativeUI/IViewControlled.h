#pragma once

// Binding of a widget to plug-in parameters: one entry per bound parameter, each owning the
// widget's IParameterController for it, and the parameter signals and slots the widget offers by
// name. Message thread only.
//
// This holds what the parameter slots need (selection, writes, defaults, rebinding); MIDI-learn
// state, tooltips and the discrete checks come with the widgets that use them.

#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class SmartComponent;
class IViewControlled;

// A component asks this for signal and slot names it does not know itself.
class IRegisterSignalSlotListener
{
public:
    virtual ~IRegisterSignalSlotListener() = default;
    virtual bool CreateSignal(SmartComponent* component, const std::string& name) = 0;
    virtual bool CreateSlot(SmartComponent* component, const std::string& name) = 0;
};

// The widget's view of one parameter (the controller's implementation talks to the parameter
// manager). Values are normalised 0..1.
class IParameterController
{
public:
    virtual ~IParameterController() = default;
    virtual std::uint32_t GetParamId() const = 0;
    virtual float GetValue() const = 0;
    virtual float GetDefaultValue() const = 0;
    // With notify the bound view is refreshed through its UpdateViewFromModel.
    virtual void SetValue(float value, bool notify) = 0;
    // Hands the parameter to the controller's MIDI-learn selection; the answer is not used here.
    virtual bool SelectForMidiAssignment(bool unselect, bool notify) = 0;
};

// Makes and rebinds parameter controllers (the UI builder).
class IParameterControllerGenerator
{
public:
    virtual ~IParameterControllerGenerator() = default;
    virtual std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t paramId,
                                                                            SmartComponent* component,
                                                                            IViewControlled* binding) = 0;
    virtual void ChangeControllerParam(IParameterController& controller, std::uint32_t newParamId) = 0;
    virtual void DumpParametersInfo() {}
};

struct ViewControlledEntry
{
    bool mSelected = false;
    std::unique_ptr<IParameterController> mController;
    std::uint32_t mParamId = 0;
};

class IViewControlled : public IRegisterSignalSlotListener
{
public:
    // One entry for `paramId`; the component (may be null for a binding without a view) then
    // asks this binding for the names it does not know.
    IViewControlled(IParameterControllerGenerator* generator, std::uint32_t paramId, SmartComponent* component);
    ~IViewControlled() override;
    IViewControlled(const IViewControlled&) = delete;
    IViewControlled& operator=(const IViewControlled&) = delete;

    // The three parameter signals and nine parameter slots, registered on the component.
    bool CreateSignal(SmartComponent* component, const std::string& name) override;
    bool CreateSlot(SmartComponent* component, const std::string& name) override;

    // The widget shows the parameter's current state.
    virtual void UpdateViewFromModel(std::int32_t paramId) = 0;
    virtual void OnParamIdChanged(std::int32_t /*entryIndex*/, std::int32_t /*newParamId*/) {}

    // Appends one entry per id, the first one selected. Throws CException without a generator or
    // without ids.
    void InitControllers(const std::vector<std::uint32_t>& paramIds);

    // -1 (logged under "gui") when out of range.
    std::int32_t GetParamIdFromIdx(std::int32_t index) const;
    std::int32_t GetParamIdxFromId(std::int32_t paramId) const;
    // The current parameter's controller when one is tracked, else the one of `paramId`, else the
    // first entry's; throws CException when there is none.
    IParameterController& GetParameterController(std::int32_t paramId);
    float GetDefaultValue(std::int32_t paramId);

    void SelectParam(std::int32_t index);
    void SetParamSelected(std::int32_t index, std::int32_t value);
    void ChangeParamId(std::int32_t index, std::int32_t newParamId);

    // Every selected entry.
    virtual void SetValue(float value, bool notify);

    const std::vector<ViewControlledEntry>& GetEntries() const { return mEntries; }
    std::int32_t GetCurrentParamIndex() const { return mCurrentParamIndex; }
    void SetCurrentParamIndex(std::int32_t index) { mCurrentParamIndex = index; }
    SmartComponent* GetComponent() const { return mComponent; }

    // Emitted by the widgets that derive from the binding; null until first asked for.
    Signal<void(double)>* GetParameterValueChangedSignal() const { return mValueChanged.get(); }
    Signal<void(int, float)>* GetParameterValueChangedWithParamIdSignal() const { return mValueChangedWithId.get(); }
    Signal<void(int)>* GetDiscreteParameterValueChangedSignal() const { return mDiscreteValueChanged.get(); }

private:
    std::string ComponentName() const;

    std::unique_ptr<Signal<void(double)>> mValueChanged;
    std::unique_ptr<Signal<void(int, float)>> mValueChangedWithId;
    std::unique_ptr<Signal<void(int)>> mDiscreteValueChanged;
    std::int32_t mCurrentParamIndex = -1;
    std::vector<ViewControlledEntry> mEntries;
    IParameterControllerGenerator* mGenerator;
    SmartComponent* mComponent;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
