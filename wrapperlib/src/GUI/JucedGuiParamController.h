#pragma once

// The plug-in's view of one parameter for a widget: reads come from the parameter object, writes
// go through the controller's central setter with this object's own listener origin (so they do
// not come back to it), a drag is bracketed by the controller's BeginEdit / EndEdit (the host's
// beginEdit, performEdit..., endEdit), and every change made by anyone else (host automation,
// preset loads, MIDI, other widgets) reaches the binding's UpdateViewFromModel.
//
// With the controller's MIDI-assignment manager, a parameter that takes MIDI learn also follows
// the learn switch, the learn target and the assignment records, and keeps its widget's learn
// marks (MidiAssignable) up to date; a right-button press on its widget offers the learn menu
// (learn, forget the controller, stop learning).
//
// Message thread only. The controller notifies listeners on the message thread: host calls that
// arrive elsewhere are posted there first, and the audio side never calls in.

#include "jucekestovalib/src/DeclarativeUI/IEngineBound.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/ParameterStorage.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class IMidiAssignmentManager;
}

namespace Kestova::WrapperLib {

class ParamMappingMgr;

class JucedGuiParamController : public JuceKestovaLib::DeclarativeUI::IParameterController,
                                public JuceKestovaLib::DeclarativeUI::IParameterStorage,
                                public JuceKestovaLib::DeclarativeUI::IEngineBound,
                                public IParamListener
{
public:
    JucedGuiParamController(IParamManager& manager, std::uint32_t paramId,
                            JuceKestovaLib::DeclarativeUI::SmartComponent* component,
                            JuceKestovaLib::DeclarativeUI::IViewControlled* binding,
                            JuceKestovaLib::IMidiAssignmentManager* midi = nullptr, ParamMappingMgr* macros = nullptr);
    ~JucedGuiParamController() override;
    JucedGuiParamController(const JucedGuiParamController&) = delete;
    JucedGuiParamController& operator=(const JucedGuiParamController&) = delete;

    // ---- IParameterController -------------------------------------------------------------------
    std::uint32_t GetParamId() const override { return mParamId; }
    float GetValue() const override;
    float GetDefaultValue() const override;
    void SetValue(float value, bool notify) override;
    void SetData(const std::vector<std::uint8_t>& bytes, bool notify) override;
    // A parameter whose value is a block of bytes (a region, a stream of values from the engine).
    bool IsData() const override;
    std::size_t GetDataSize() const override;
    std::vector<std::uint8_t> GetData() const override;
    // The data value's bytes as a text (empty for a float value).
    std::string GetStringValue() const override;
    bool SelectForMidiAssignment(bool unselect, bool notify) override;
    bool NotifyTouched(bool rightButton, bool flag) override;
    bool BeginGesture() override;
    bool EndGesture() override;
    bool IsValid() const override;
    std::int32_t GetNbValues() const override;
    const std::string& GetName() const override;
    std::string GetDisplayName() const override;
    std::vector<std::string> GetTextArray() const override;
    // The description's "midiprefixname" (empty without one). The description keeps no text after
    // its "text_desc", so GetTextDescSecond stays the interface's empty text.
    std::string GetMidiPrefixName() const override;
    void GetValueText(std::string& text) const override;
    bool GetMappedRange(MappingTools::MappedRange& range) const override;
    // The description's "mapping-precision" and "mapping-precision-finetune" (-1 when absent).
    bool GetMappedPrecision(std::int32_t& precision, std::int32_t& finePrecision) const override;
    // A host parameter the description lets MIDI learn ("midiassignable").
    bool IsMidiAssignable() const override;
    // A macro source (the description's "mappable").
    bool IsMappable() const;
    // A macro target: automatable by the host and with at most one mapping.
    bool IsMacroTarget() const;
    bool IsMacroAssignable() const override { return IsMappable(); }
    bool IsSecondMacroAssignable() const override { return IsMacroTarget(); }
    // False only for a parameter that is "notsetmodified" and kept neither in the state nor in
    // presets (true without a description).
    bool MarksPresetModified() const override;
    // The record starts from the learn state as it is (an editor opened while learn is on).
    void SetAssignable(JuceKestovaLib::DeclarativeUI::MidiAssignable* assignable) override;

    // ---- IParameterStorage ----------------------------------------------------------------------
    // Kept in presets (the description's "savedinpreset").
    bool IsStorable() const override;
    // The host's bypass switch.
    bool IsBypass() const override;

    // ---- IEngineBound -----------------------------------------------------------------------------
    std::int32_t GetEngineBinding() const override { return mManager.GetEngineBinding(mParamId); }

    // The parameter's unit text (empty when it has none).
    const std::string& GetUnit() const override;

    // ---- IParamListener -------------------------------------------------------------------------
    void OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override;

    // Moves the listener registration to another parameter (the binding was rebound).
    void Rebind(std::uint32_t paramId);
    std::int32_t GetOwnOrigin() const { return mOrigin; }

    // The text a widget shows for a value text `value` of a parameter with unit `unit`: "s-ms"
    // (seconds) and "ms-s" (milliseconds) switch between seconds and milliseconds at one second,
    // with the precisions of an optional "prec-" suffix; any other unit follows after a space.
    static std::string FormatWithUnit(const std::string& value, const std::string& unit);

    // The learn menu's items, in menu order.
    enum LearnMenuItem
    {
        kLearnItem = 1,
        kForgetItem = 2,
        kStopLearnItem = 3
    };
    // What a choice in the learn menu does (the menu's callback).
    void ChooseLearnMenuItem(int item);

private:
    void WatchLearnParams(bool watch);
    // The learn switch, target or assignment records changed: true when `paramId` was one of them.
    bool FollowLearnParam(std::uint32_t paramId, const ParamValue& value);
    void RepaintMarks() const;
    void ShowLearnMenu();
    // With the macro engine, a macro source or target follows the macro assign mode, its target and
    // the macro assignment records (JucedGuiParamControllerMacros.cpp).
    void WatchMacroParams(bool watch);
    // True when `paramId` was one of those (the marks then follow `value`).
    bool FollowMacroParam(std::uint32_t paramId, const ParamValue& value);
    // A MIDI controller moved the binding's macro controller: its selected entries take the value.
    void CopyMacroControllerValue(std::uint32_t paramId, const ParamValue& value, std::int32_t origin);

    IParamManager& mManager;
    std::uint32_t mParamId;
    std::int32_t mOrigin;
    JuceKestovaLib::DeclarativeUI::SmartComponent* mComponent;
    JuceKestovaLib::DeclarativeUI::IViewControlled* mBinding;
    JuceKestovaLib::DeclarativeUI::MidiAssignable* mAssignable = nullptr;
    JuceKestovaLib::IMidiAssignmentManager* mMidi;
    // The learn parameters this object listens to (none without a manager): switch, target, record.
    std::vector<std::uint32_t> mWatched;
    ParamMappingMgr* mMacros;
    std::vector<std::uint32_t> mMacroWatched; // assign mode, its target, the assignment records
};

// Makes the controllers of the widgets an editor binds (the controller's builder hands it to
// every widget factory).
class JucedGuiParamControllerFactory : public JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    explicit JucedGuiParamControllerFactory(IParamManager& manager) : mManager(manager) {}

    std::unique_ptr<JuceKestovaLib::DeclarativeUI::IParameterController> CreateParameterController(
        std::uint32_t paramId, JuceKestovaLib::DeclarativeUI::SmartComponent* component,
        JuceKestovaLib::DeclarativeUI::IViewControlled* binding) override;
    void ChangeControllerParam(JuceKestovaLib::DeclarativeUI::IParameterController& controller,
                               std::uint32_t newParamId) override;

private:
    IParamManager& mManager;
};

} // namespace Kestova::WrapperLib
