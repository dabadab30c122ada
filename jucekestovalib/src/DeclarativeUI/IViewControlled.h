#pragma once

// Binding of a widget to plug-in parameters: one entry per bound parameter, each owning the
// widget's IParameterController for it and the entry's MIDI-learn state, the parameter signals
// and slots the widget offers by name, and the checks that widgets with item lists run at build
// time. IViewControlledWithParamList adds named roles for widgets that bind several parameters.
// Message thread only: UpdateViewFromModel included, nothing here is called from the audio side.

#include "basictools/math/mapping/MappedRange.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class MidiConfigManager;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class SmartComponent;
class IViewControlled;
class IParameterController;

// A component asks this for signal and slot names it does not know itself.
class IRegisterSignalSlotListener
{
public:
    virtual ~IRegisterSignalSlotListener() = default;
    virtual bool CreateSignal(SmartComponent* component, const std::string& name) = 0;
    virtual bool CreateSlot(SmartComponent* component, const std::string& name) = 0;
};

// The MIDI-learn state of one bound parameter, shown over its widget.
class MidiAssignable
{
public:
    virtual ~MidiAssignable() = default;

    // Throws CException "Cannot have a parent null" for a null parent.
    void Init(MidiConfigManager* manager, juce::Component* parent);
    // Binds the record to `controller` (null: every flag false): assignable when a parent is set
    // and the parameter accepts MIDI learn; repaints the parent when it is.
    void SetController(IParameterController* controller);

    bool IsAssignable() const { return mAssignable; }
    bool IsMacroSource() const { return mMacroSource; }
    bool IsMacroTarget() const { return mMacroTarget; }
    juce::Component* GetParent() const { return mParent; }
    MidiConfigManager* GetManager() const { return mManager; }
    std::int32_t GetAssignedController() const { return mController; }
    std::int32_t GetAssignedChannel() const { return mChannel; }
    void SetAssignment(std::int32_t controller, std::int32_t channel)
    {
        mController = controller;
        mChannel = channel;
    }

    // Draws the learn frame when the widget is the current target and sets the graphics' colour to
    // the overlay colour; true when the caller is to fill its whole area with it.
    bool PaintOverlay(juce::Graphics& g) const;
    // Violet for an assignable parameter, red for an assigned or selected one, while a learn or
    // macro mode is shown over an enabled widget; transparent white otherwise.
    juce::Colour GetOverlayColour() const;
    // The widget is enabled (and its parent) and a learn or macro mode is shown.
    bool IsOverlayVisible() const;

    // Marks the parameter controller keeps up to date.
    bool mLearnOn = false;
    bool mSelectedForLearn = false; // the current MIDI-learn target
    bool mLearnModeShown = false;
    bool mMacroModeShown = false;
    bool mSecondMacroModeShown = false;
    bool mMacroSelected = false;       // target of the first macro selection
    bool mSecondMacroSelected = false; // target of the second macro selection

private:
    bool mAssignable = false;
    bool mMacroSource = false;
    bool mMacroTarget = false;
    MidiConfigManager* mManager = nullptr;
    juce::Component* mParent = nullptr;
    std::int32_t mController = -1;
    std::int32_t mChannel = -1;
};

// The widget's view of one parameter (the controller's implementation talks to the parameter
// manager). Values are normalised 0..1. The defaults answer for a continuous parameter without
// description, so that a view of a plain value implements only what it has.
class IParameterController
{
public:
    virtual ~IParameterController() = default;
    virtual std::uint32_t GetParamId() const = 0;
    virtual float GetValue() const = 0;
    virtual float GetDefaultValue() const = 0;
    // With notify the bound view is refreshed through its UpdateViewFromModel.
    virtual void SetValue(float value, bool notify) = 0;
    virtual void SetData(const std::vector<std::uint8_t>& /*bytes*/, bool /*notify*/) {}
    // A data parameter holds a fixed-size byte block instead of a normalised value.
    virtual bool IsData() const { return false; }
    virtual std::size_t GetDataSize() const { return 0; }
    virtual std::vector<std::uint8_t> GetData() const { return {}; }
    // The value's bytes as a text of as many characters (empty when it holds none).
    virtual std::string GetStringValue() const;
    // Hands the parameter to the controller's MIDI-learn selection; the answer is not used here.
    virtual bool SelectForMidiAssignment(bool unselect, bool notify) = 0;

    // A press on the bound widget (before the widget acts on it): the parameter becomes the last
    // touched one. True when MIDI learn takes the press; widgets then leave it to the learn.
    virtual bool NotifyTouched(bool /*rightButton*/, bool /*flag*/) { return false; }

    // A drag or any other run of writes is bracketed by these, as a host expects its edits.
    virtual bool BeginGesture() { return true; }
    virtual bool EndGesture() { return true; }

    virtual bool IsValid() const { return !GetName().empty(); }
    virtual bool HasItemList() const { return GetNbValues() > 0; }
    // 0 for a continuous parameter.
    virtual std::int32_t GetNbValues() const { return 0; }
    // 0 without items, else int(n x value) clamped to 0..n-1.
    virtual std::int32_t GetDiscreteValue() const;
    virtual std::int32_t GetParamIndexTag() const { return -1; }
    virtual const std::string& GetName() const;
    virtual std::string GetDisplayName() const { return GetName(); }
    virtual void GetValueText(std::string& text) const;
    virtual const std::string& GetTextDesc() const;
    // The unit the parameter's plain values are given in (empty when it has none).
    virtual const std::string& GetUnit() const;
    // The text kept after the description text, as it was stored.
    virtual const std::string& GetTextDescSecond() const;
    // The prefix of the names a MIDI assignment list shows for the parameter.
    virtual std::string GetMidiPrefixName() const { return {}; }
    virtual std::vector<std::string> GetTextArray() const { return {}; }
    // A double click may put the parameter back to a default (the declaration's "resetable").
    virtual bool IsResetable() const { return true; }
    virtual bool IsMidiAssignable() const { return false; }
    // A change of the parameter marks the loaded preset modified.
    virtual bool MarksPresetModified() const { return true; }
    // Eligible for the two kinds of macro assignment.
    virtual bool IsMacroAssignable() const { return false; }
    virtual bool IsSecondMacroAssignable() const { return false; }
    // The assignable record of the entry that owns this controller registers itself here.
    virtual void SetAssignable(MidiAssignable* /*assignable*/) {}
    // The parameter's value mapping (range and curve); false when the controller has none (the
    // range is then left as it was: a default one is plain 0..1).
    virtual bool GetMappedRange(MappingTools::MappedRange& /*range*/) const { return false; }
    // The decimals values of that mapping are rounded to and shown with, coarse and fine (-1:
    // none); false when the controller declares none.
    virtual bool GetMappedPrecision(std::int32_t& /*precision*/, std::int32_t& /*finePrecision*/) const
    {
        return false;
    }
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
    // Owned by pointer so that the controller's reference to it survives the vector growing.
    std::unique_ptr<MidiAssignable> mAssignable = std::make_unique<MidiAssignable>();
    std::uint32_t mParamId = 0;
};

// One line of a widget's tooltip.
struct TooltipRecord
{
    std::int32_t mParamId = -1;
    std::string mTitle;
    std::string mText;
    juce::Colour mColour{0x00FFFFFFu};
    bool mFlag = false;
    std::string mNumberText;
    std::string mName;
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
    // Called by the controller with a value notified for display only (a ghost value), and with -1
    // when the MIDI assignment of its parameter changes.
    virtual void OnMidiAssignmentChanged(std::int32_t /*paramId*/, float /*value*/) {}
    virtual void OnParamIdChanged(std::int32_t /*entryIndex*/, std::int32_t /*newParamId*/) {}

    // ---- Reads through controller(id) ("id" accepts -1) ---------------------------------------
    virtual std::int32_t GetParamIndexTag(std::int32_t paramId);
    virtual void GetParamName(std::string& name, std::int32_t paramId);
    virtual void GetParamDisplayName(std::string& name, std::int32_t paramId);
    virtual void GetParamValueText(std::string& text, std::int32_t paramId);
    virtual const std::string& GetParamTextDesc(std::int32_t paramId);
    // The value as a decimal number.
    virtual void GetParamValueAsText(std::string& text, std::int32_t paramId);
    virtual float GetDefaultValue(std::int32_t paramId);
    virtual bool HasItemList(std::int32_t paramId);
    virtual std::int32_t GetNbValues(std::int32_t paramId);
    virtual std::vector<std::string> GetSelectedParamNames();
    virtual std::vector<std::string> GetSelectedValueTexts();
    virtual std::vector<float> GetSelectedValues();
    // The binding's title when set, else the parameter's display name.
    virtual void GetTitle(std::string& title, std::int32_t paramId);
    virtual std::int32_t GetTooltipParamId() { return -1; }
    // The binding's title when set, else the name of the parameter of entry `index` (-1: the
    // current or first one).
    virtual std::string GetDisplayName(std::int32_t index);
    // The parameter the message line describes; all bits set: the main one.
    virtual std::uint32_t GetMessageParamIndex() const { return 0xFFFFFFFFu; }
    // The value lines ("title: value") and the name lines ("title: description") of the widget.
    virtual void GetTooltipTexts(std::vector<TooltipRecord>& records);
    virtual void GetTooltipNames(std::vector<TooltipRecord>& records);
    // The message manager's record of the widget: the parameter GetMessageParamIndex names, the
    // display name as title, that parameter's description as text, the manager's default colour,
    // no flag and no further texts.
    virtual void GetValueMessages(std::vector<TooltipRecord>& messages);
    // The current parameter's controller when one is tracked, else the one of `paramId`, else the
    // first entry's; throws CException when there is none.
    virtual IParameterController& GetParameterController(std::int32_t paramId);

    // ---- Writes ---------------------------------------------------------------------------------
    // Every selected entry.
    virtual void SetData(const std::vector<std::uint8_t>& bytes, bool notify);
    virtual void SetValue(float value, bool notify);
    virtual void SetDataForParam(std::int32_t paramId, const std::vector<std::uint8_t>& bytes, bool notify);
    virtual void SetValueForParam(std::int32_t paramId, float value, bool notify);
    // Item d of n as d / (n - 1); 0 when n - 1 is 0.
    virtual void SetDiscreteValue(std::int32_t paramId, std::int32_t item, bool notify);
    // Every entry, selected or not, to its own default.
    virtual void ResetToDefault(bool notify);
    // A run of writes of every selected entry, bracketed as a host expects an edit.
    void BeginGesture();
    void EndGesture();

    // Appends one entry per id, the first one selected. Throws CException without a generator or
    // without ids.
    void InitControllers(const std::vector<std::uint32_t>& paramIds);
    // Throws CException "Cannot have a parent null" for a null parent.
    void InitMidiAssignables(MidiConfigManager* manager, juce::Component* parent);

    // -1 (logged under "gui") when out of range.
    std::int32_t GetParamIdFromIdx(std::int32_t index) const;
    std::uint32_t GetParamIdFromIdxUnsigned(std::int32_t index) const;
    std::int32_t GetParamIdxFromId(std::int32_t paramId) const;

    void SelectParam(std::int32_t index);
    void SetParamSelected(std::int32_t index, std::int32_t value);
    void ChangeParamId(std::int32_t index, std::int32_t newParamId);
    // Parameter-block selection: each entry i moves by offset(i).
    void OffsetParamIds(const std::function<std::int32_t(std::int32_t)>& offsetOf);
    // The item count; throws CException when the parameter has no items.
    std::int32_t CheckParamIsDiscrete(std::int32_t paramId);
    void CheckDiscreteNbValues(std::int32_t paramId, std::int32_t expected);

    const std::vector<ViewControlledEntry>& GetEntries() const { return mEntries; }
    std::vector<ViewControlledEntry>& GetEntries() { return mEntries; }
    void ClearEntries() { mEntries.clear(); }
    std::int32_t GetCurrentParamIndex() const { return mCurrentParamIndex; }
    void SetCurrentParamIndex(std::int32_t index) { mCurrentParamIndex = index; }
    SmartComponent* GetComponent() const { return mComponent; }
    // From "param-tooltip-name"; shown in place of the parameter's display name.
    void SetParamTitle(const std::string& title) { mTitle = title; }
    // Whether the parameter tooltip's popup shows for this widget ("param-tooltip-popup"; off
    // unless the widget or its element asks for it).
    void SetTooltipPopup(bool on) { mTooltipPopup = on; }
    bool HasTooltipPopup() const { return mTooltipPopup; }
    void SetMacroController(std::unique_ptr<IParameterController> controller) { mMacroController = std::move(controller); }
    IParameterController* GetMacroController() const { return mMacroController.get(); }
    // On by default: the parameter display and the tooltips follow the widget under the mouse and
    // it shows its hover look. A parent that carries a drag away from the pressed widget turns it
    // off until the release.
    void SetHoverDisplay(bool on) { mHoverDisplay = on; }
    bool IsHoverDisplayOn() const { return mHoverDisplay; }

    // Emitted by the widgets that derive from the binding; null until first asked for.
    Signal<void(double)>* GetParameterValueChangedSignal() const { return mValueChanged.get(); }
    Signal<void(int, float)>* GetParameterValueChangedWithParamIdSignal() const { return mValueChangedWithId.get(); }
    Signal<void(int)>* GetDiscreteParameterValueChangedSignal() const { return mDiscreteValueChanged.get(); }

protected:
    // For IViewControlledWithParamList: the entries come from its own list of ids.
    IViewControlled(IParameterControllerGenerator* generator, SmartComponent* component,
                    const std::vector<std::uint32_t>& paramIds);
    std::string ComponentName() const;

private:
    std::unique_ptr<Signal<void(double)>> mValueChanged;
    std::unique_ptr<Signal<void(int, float)>> mValueChangedWithId;
    std::unique_ptr<Signal<void(int)>> mDiscreteValueChanged;
    std::int32_t mCurrentParamIndex = -1;
    std::vector<ViewControlledEntry> mEntries;
    std::unique_ptr<IParameterController> mMacroController;
    std::string mTitle;
    bool mHoverDisplay = true;
    bool mTooltipPopup = false;
    IParameterControllerGenerator* mGenerator;
    SmartComponent* mComponent;
};

// A binding whose parameters play named roles (a cut-off role, a resonance role ...).
class IViewControlledWithParamList : public IViewControlled
{
public:
    // `roleNames`: the widget's own roles (their count must be `roleCount`); `boundIds` and
    // `boundNames`: the parameters the GUI XML binds and the role named for each, in XML order.
    IViewControlledWithParamList(IParameterControllerGenerator* generator, SmartComponent* component,
                                 std::size_t roleCount, const std::vector<std::string>& roleNames,
                                 const std::vector<std::uint32_t>& boundIds, const std::vector<std::string>& boundNames);

    // The role bound to that entry takes the new id; no role bound to it: nothing.
    void OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId) override;

    const std::vector<std::int32_t>& GetRoleIds() const { return mRoleIds; }
    const std::vector<std::uint32_t>& GetRoleEntries() const { return mRoleEntries; }
    // Throws CException "<context>: Missing required parameter <role>." for an unbound role.
    void CheckRequiredParam(const std::string& context, std::size_t role) const;

private:
    std::string OwnerName() const;

    std::vector<std::string> mRoleNames;
    std::vector<std::int32_t> mRoleIds;
    std::vector<std::uint32_t> mRoleEntries;
    // Which roles were bound by the XML: an unbound role also records entry 0, but never follows it.
    std::vector<bool> mRoleBound;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
