#pragma once

// One bound parameter seen through the plug-in controller's parameter manager: widget reads come
// from the parameter object, widget writes go through the manager's central setter with this
// object's own listener origin (so they do not come back to it), drags are bracketed by the
// manager's BeginEdit / EndEdit (the host's begin, perform, end), and every change made by anyone
// else (host, automation, preset load, MIDI) reaches the binding's UpdateViewFromModel.
//
// Message thread only. The manager notifies listeners on the message thread: changes that come
// from the host's threads or the audio side are posted there by the controller first.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class ParamManagerController : public DeclarativeUI::IParameterController, public WrapperLib::IParamListener
{
public:
    ParamManagerController(WrapperLib::IParamManager& manager, std::uint32_t paramId,
                           DeclarativeUI::SmartComponent* component, DeclarativeUI::IViewControlled* binding);
    ~ParamManagerController() override;
    ParamManagerController(const ParamManagerController&) = delete;
    ParamManagerController& operator=(const ParamManagerController&) = delete;

    // ---- IParameterController -------------------------------------------------------------------
    std::uint32_t GetParamId() const override { return mParamId; }
    float GetValue() const override;
    float GetDefaultValue() const override;
    void SetValue(float value, bool notify) override;
    void SetData(const std::vector<std::uint8_t>& bytes, bool notify) override;
    bool SelectForMidiAssignment(bool unselect, bool notify) override;
    bool BeginGesture() override;
    bool EndGesture() override;
    bool IsValid() const override;
    std::int32_t GetNbValues() const override;
    const std::string& GetName() const override;
    std::vector<std::string> GetTextArray() const override;
    void GetValueText(std::string& text) const override;
    void SetAssignable(DeclarativeUI::MidiAssignable* assignable) override { mAssignable = assignable; }

    // ---- IParamListener -------------------------------------------------------------------------
    void OnParamChanged(std::uint32_t paramId, const WrapperLib::ParamValue& value, std::int32_t origin) override;

    // Moves the listener registration to another parameter (the binding was rebound).
    void Rebind(std::uint32_t paramId);
    std::int32_t GetOwnOrigin() const { return mOrigin; }

private:
    WrapperLib::IParamManager& mManager;
    std::uint32_t mParamId;
    std::int32_t mOrigin;
    DeclarativeUI::SmartComponent* mComponent;
    DeclarativeUI::IViewControlled* mBinding;
    DeclarativeUI::MidiAssignable* mAssignable = nullptr;
};

// Makes ParamManagerControllers for the widgets a builder binds.
class ParamManagerControllerGenerator : public DeclarativeUI::IParameterControllerGenerator
{
public:
    explicit ParamManagerControllerGenerator(WrapperLib::IParamManager& manager) : mManager(manager) {}

    std::unique_ptr<DeclarativeUI::IParameterController> CreateParameterController(
        std::uint32_t paramId, DeclarativeUI::SmartComponent* component,
        DeclarativeUI::IViewControlled* binding) override;
    void ChangeControllerParam(DeclarativeUI::IParameterController& controller, std::uint32_t newParamId) override;

private:
    WrapperLib::IParamManager& mManager;
};

} // namespace Kestova::JuceKestovaLib
