/*
 * Carries reads and writes between a widget and its bound parameters through a list of entries,
 * each with a controller, a MIDI-learn record and a selected flag. Single-parameter access
 * resolves in GetParameterController, where a tracked current index overrides the id passed in;
 * SetValue, SetData and the gestures go to the selected entries instead. Construction creates the
 * controllers and then makes the binding the component's signal and slot delegate;
 * InitMidiAssignables has to follow before an entry can be assignable. The role-list subclass
 * keeps a table from role to entry, which OnParamIdChanged updates when an id changes.
 */
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/Midi/MidiConfigManager.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {
constexpr const char* kViewControlledFile = "DeclarativeUI/IViewControlled";
constexpr const char* kParamListFile = "DeclarativeUI/IViewControlledWithParamList";

const std::string& EmptyText()
{
    // The default getters return a const reference, so they need a string that outlives the call;
    // a temporary would dangle.
    static const std::string empty;
    return empty;
}

std::string DecimalText(float value)
{
    // Stream formatting keeps at most six significant digits and drops trailing zeros: 0.5f gives
    // "0.5", 1.0f gives "1" and a third gives "0.333333".
    std::ostringstream text;
    text << value;
    return text.str();
}
} // namespace

// ---- MidiAssignable ----------------------------------------------------------------------------

void MidiAssignable::Init(MidiConfigManager* manager, juce::Component* parent)
{
    // Checked before anything is stored, so a failed call leaves the earlier manager and parent in
    // place.
    if (parent == nullptr)
        throw CException("Cannot have a parent null", "Kestova::JuceKestovaLib::MidiAssignable::Init", __LINE__);
    mManager = manager;
    mParent = parent;
}

void MidiAssignable::SetController(IParameterController* controller)
{
    // Needs Init to have run: without a parent the record stays unassignable, whatever the
    // controller answers.
    mAssignable = mParent != nullptr && controller != nullptr && controller->IsMidiAssignable();
    // Marks left from the previously bound parameter must not carry over, since ChangeParamId
    // calls this again on the same record.
    mMacroSource = false;
    mMacroTarget = false;
    mLearnOn = false;
    mSelectedForLearn = false;
    mMacroSelected = false;
    if (controller == nullptr)
        return;
    // The controller is handed a raw pointer to this record, so the record has to outlive the
    // controller or be replaced there first. The binding's destructor keeps that order.
    controller->SetAssignable(this);
    mMacroSource = controller->IsMacroAssignable();
    mMacroTarget = controller->IsSecondMacroAssignable();
    if (mManager != nullptr) {
        // -1 for both numbers means that no MIDI controller is assigned. When the manager finds
        // none, the pair is written explicitly, which clears the assignment of the parameter that
        // was bound before.
        std::int32_t cc = -1;
        std::int32_t channel = -1;
        if (mManager->GetControllerForParam(static_cast<std::int32_t>(controller->GetParamId()), cc, channel, false))
            SetAssignment(cc, channel);
        else
            SetAssignment(-1, -1);
    }
    if (mAssignable)
        mParent->repaint();
}

// ---- IParameterController defaults -------------------------------------------------------------

std::int32_t IParameterController::GetDiscreteValue() const
{
    const std::int32_t count = GetNbValues();
    if (count < 1)
        return 0;
    // Splits 0..1 into equal bands, one per item. With 4 items, 0.6 gives 2.4 and so item 2, while
    // 1.0 gives 4.0, which is past the last item and is answered with 3 below.
    const float scaled = static_cast<float>(count) * GetValue();
    // A NaN or out-of-range value lands on an end item instead of an undefined conversion.
    if (!(scaled >= 0.0f))
        return 0;
    if (scaled >= static_cast<float>(count))
        return count - 1;
    return std::clamp(static_cast<std::int32_t>(scaled), 0, count - 1);
}

const std::string& IParameterController::GetName() const
{
    return EmptyText();
}

void IParameterController::GetValueText(std::string& text) const
{
    text = DecimalText(GetValue());
}

const std::string& IParameterController::GetTextDesc() const
{
    return EmptyText();
}

const std::string& IParameterController::GetUnit() const
{
    return EmptyText();
}

const std::string& IParameterController::GetTextDescSecond() const
{
    return EmptyText();
}

std::string IParameterController::GetStringValue() const
{
    const std::vector<std::uint8_t> bytes = GetData();
    // Each byte becomes one character, zero bytes included, so the length equals the byte count
    // and the text may contain embedded nulls.
    return std::string(bytes.begin(), bytes.end());
}

// ---- Construction ------------------------------------------------------------------------------

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, std::uint32_t paramId,
                                 SmartComponent* component)
    : IViewControlled(generator, component, std::vector<std::uint32_t>{paramId})
{
}

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, SmartComponent* component,
                                 const std::vector<std::uint32_t>& paramIds)
    : mGenerator(generator), mComponent(component)
{
    // Runs inside the base constructor and passes this binding to the generator, while overrides
    // of the derived widget are not active yet. UpdateViewFromModel is pure virtual, so creating a
    // controller must not call it. The delegate is set afterwards, so that a throw here does not
    // leave the component pointing at a binding that was never completed.
    InitControllers(paramIds);
    if (mComponent != nullptr)
        mComponent->SetSignalSlotDelegate(this);
}

IViewControlled::~IViewControlled()
{
    if (mComponent != nullptr) {
        // The component's parameter slots call into this binding: they stop before it goes (the
        // component itself outlives this part of the widget by a few destructor steps).
        mComponent->ExpireSlotConnections();
        // The component may have been given another delegate since construction; that one must
        // stay registered.
        if (mComponent->GetSignalSlotDelegate() == this)
            mComponent->SetSignalSlotDelegate(nullptr);
    }
    // The resets are done by hand because members are destroyed in reverse order of declaration:
    // mAssignable comes after mController in the entry, so it would otherwise be freed while its
    // controller is still alive.
    mMacroController.reset();
    // Each controller may still point at its entry's assignable record: controllers go first.
    for (ViewControlledEntry& entry : mEntries)
        entry.mController.reset();
    mEntries.clear();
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
    // Repeated ids are not merged: each gets its own entry and controller, and lookups by id then
    // find the first of them. A null controller from the generator is kept as well, which is why
    // the loops over the entries test for it.
    for (std::size_t i = 0; i < paramIds.size(); ++i) {
        ViewControlledEntry entry;
        // The index counts within this call, so a second call on a filled list adds another
        // selected entry instead of moving the selection.
        entry.mSelected = (i == 0);
        entry.mController = mGenerator->CreateParameterController(paramIds[i], mComponent, this);
        entry.mParamId = paramIds[i];
        mEntries.push_back(std::move(entry));
    }
}

void IViewControlled::InitMidiAssignables(MidiConfigManager* manager, juce::Component* parent)
{
    for (ViewControlledEntry& entry : mEntries) {
        // Init comes first because SetController reads both the manager and the parent that it
        // stores.
        entry.mAssignable->Init(manager, parent);
        if (entry.mController != nullptr)
            entry.mAssignable->SetController(entry.mController.get());
    }
}

// ---- Lookups -----------------------------------------------------------------------------------

std::int32_t IViewControlled::GetParamIdFromIdx(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mEntries.size()) {
        CLog::LogMessage("gui", LOG_ERROR, "Cannot find index ", index, " on the parameter controller list (size:",
                         mEntries.size(), ")");
        return -1;
    }
    return static_cast<std::int32_t>(mEntries[static_cast<std::size_t>(index)].mParamId);
}

std::uint32_t IViewControlled::GetParamIdFromIdxUnsigned(std::int32_t index) const
{
    // The -1 of a failed lookup becomes 4294967295 here, so callers must compare with that value
    // and not test for a negative one.
    return static_cast<std::uint32_t>(GetParamIdFromIdx(index));
}

std::int32_t IViewControlled::GetParamIdxFromId(std::int32_t paramId) const
{
    // Returns the position of the first match when an id is bound more than once.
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
    // A tracked index replaces the requested id. With ids 10, 20, 30 and index 1 tracked, asking
    // for 30 yields the controller of 20. The methods taking a paramId that go through here,
    // SetValueForParam and SetDataForParam included, share this behaviour.
    if (mCurrentParamIndex != -1)
        paramId = GetParamIdFromIdx(mCurrentParamIndex);
    IParameterController* controller = nullptr;
    for (const ViewControlledEntry& entry : mEntries) {
        if (static_cast<std::int32_t>(entry.mParamId) == paramId) {
            controller = entry.mController.get();
            break;
        }
    }
    // An unknown id, the usual -1 or a matching entry without a controller falls back to the first
    // entry without any report, so a caller cannot tell a wrong id from a valid one. The exception
    // is left for an empty list or a first entry that has no controller. Its text shows the id
    // after the replacement above.
    if (controller == nullptr && !mEntries.empty())
        controller = mEntries.front().mController.get();
    if (controller == nullptr)
        throw CException("An IViewControlled does not have its IParameterController param_id " +
                             std::to_string(paramId),
                         kViewControlledFile, __LINE__);
    return *controller;
}

std::int32_t IViewControlled::GetParamIndexTag(std::int32_t paramId)
{
    return GetParameterController(paramId).GetParamIndexTag();
}

void IViewControlled::GetParamName(std::string& name, std::int32_t paramId)
{
    name = GetParameterController(paramId).GetName();
}

void IViewControlled::GetParamDisplayName(std::string& name, std::int32_t paramId)
{
    name = GetParameterController(paramId).GetDisplayName();
}

void IViewControlled::GetParamValueText(std::string& text, std::int32_t paramId)
{
    GetParameterController(paramId).GetValueText(text);
}

const std::string& IViewControlled::GetParamTextDesc(std::int32_t paramId)
{
    return GetParameterController(paramId).GetTextDesc();
}

void IViewControlled::GetParamValueAsText(std::string& text, std::int32_t paramId)
{
    // Gives the plain normalised number, such as "0.25", whereas GetParamValueText leaves the
    // wording to the controller.
    text = DecimalText(GetParameterController(paramId).GetValue());
}

float IViewControlled::GetDefaultValue(std::int32_t paramId)
{
    return GetParameterController(paramId).GetDefaultValue();
}

bool IViewControlled::HasItemList(std::int32_t paramId)
{
    return GetParameterController(paramId).HasItemList();
}

std::int32_t IViewControlled::GetNbValues(std::int32_t paramId)
{
    return GetParameterController(paramId).GetNbValues();
}

std::vector<std::string> IViewControlled::GetSelectedParamNames()
{
    // GetSelectedValueTexts and GetSelectedValues skip the same entries as this loop, so the three
    // results line up by position. That position is not an entry index: with entries 0 and 2
    // selected, element 1 belongs to entry 2.
    std::vector<std::string> names;
    for (const ViewControlledEntry& entry : mEntries) {
        if (entry.mSelected && entry.mController != nullptr)
            names.push_back(entry.mController->GetName());
    }
    return names;
}

std::vector<std::string> IViewControlled::GetSelectedValueTexts()
{
    std::vector<std::string> texts;
    for (const ViewControlledEntry& entry : mEntries) {
        if (entry.mSelected && entry.mController != nullptr) {
            std::string text;
            entry.mController->GetValueText(text);
            texts.push_back(std::move(text));
        }
    }
    return texts;
}

std::vector<float> IViewControlled::GetSelectedValues()
{
    std::vector<float> values;
    for (const ViewControlledEntry& entry : mEntries) {
        if (entry.mSelected && entry.mController != nullptr)
            values.push_back(entry.mController->GetValue());
    }
    return values;
}

void IViewControlled::GetTitle(std::string& title, std::int32_t paramId)
{
    if (!mTitle.empty())
        title = mTitle;
    else
        GetParamDisplayName(title, paramId);
}

std::string IViewControlled::GetDisplayName(std::int32_t index)
{
    if (!mTitle.empty())
        return mTitle;
    std::string name;
    // Falls back to the parameter's name, unlike GetTitle, which falls back to its display name.
    // An index outside the list is logged, becomes -1 and so ends at the current or first
    // parameter. While an index is tracked, the tracked parameter is named whatever index is
    // passed.
    GetParamName(name, index < 0 ? -1 : GetParamIdFromIdx(index));
    return name;
}

void IViewControlled::GetTooltipTexts(std::vector<TooltipRecord>& records)
{
    records.clear();
    // The id, number text and name come from the current or first parameter. Only mText goes
    // through GetTooltipParamId, so a widget overriding that method changes the value text alone;
    // with its default of -1 they all describe the same parameter.
    IParameterController& current = GetParameterController(-1);
    TooltipRecord record;
    record.mParamId = static_cast<std::int32_t>(current.GetParamId());
    GetTitle(record.mTitle, -1);
    GetParamValueText(record.mText, GetTooltipParamId());
    record.mNumberText = DecimalText(current.GetValue());
    GetParamName(record.mName, -1);
    records.push_back(std::move(record));
}

void IViewControlled::GetTooltipNames(std::vector<TooltipRecord>& records)
{
    records.clear();
    // The describing record names the tooltip's parameter and has no value or name texts.
    TooltipRecord record;
    // Under the default GetTooltipParamId this stays -1 in the record, although the description
    // below still resolves to the current or first parameter.
    record.mParamId = GetTooltipParamId();
    GetTitle(record.mTitle, -1);
    record.mText = GetParamTextDesc(record.mParamId);
    records.push_back(std::move(record));
}

void IViewControlled::GetValueMessages(std::vector<TooltipRecord>& messages)
{
    messages.clear();
    const std::uint32_t index = GetMessageParamIndex();
    TooltipRecord record;
    // Holds an entry index here, not a parameter id. The default of all bits set turns into -1 and
    // selects the main parameter. With ids 10 and 20 and an override returning 1, the record
    // carries 1 and the text asked for is that of id 20.
    record.mParamId = static_cast<std::int32_t>(index);
    record.mTitle = GetDisplayName(-1);
    const std::int32_t paramId = record.mParamId < 0 ? -1 : GetParamIdFromIdx(record.mParamId);
    record.mText = GetParamTextDesc(paramId);
    messages.push_back(std::move(record));
}

// ---- Writes ------------------------------------------------------------------------------------

void IViewControlled::SetData(const std::vector<std::uint8_t>& bytes, bool notify)
{
    // Selected entries receive the same bytes. With nothing selected the call does nothing.
    for (ViewControlledEntry& entry : mEntries) {
        if (entry.mSelected && entry.mController != nullptr)
            entry.mController->SetData(bytes, notify);
    }
}

void IViewControlled::SetValue(float value, bool notify)
{
    for (ViewControlledEntry& entry : mEntries) {
        if (entry.mSelected && entry.mController != nullptr)
            entry.mController->SetValue(value, notify);
    }
}

void IViewControlled::SetDataForParam(std::int32_t paramId, const std::vector<std::uint8_t>& bytes, bool notify)
{
    GetParameterController(paramId).SetData(bytes, notify);
}

void IViewControlled::SetValueForParam(std::int32_t paramId, float value, bool notify)
{
    GetParameterController(paramId).SetValue(value, notify);
}

void IViewControlled::SetDiscreteValue(std::int32_t paramId, std::int32_t item, bool notify)
{
    const std::int32_t count = GetParameterController(paramId).GetNbValues();
    // The first item maps to 0 and the last to 1, and GetDiscreteValue reverses it: item 2 of 5 is
    // stored as 0.5, which reads back as int(2.5) = 2, and item 4 is stored as 1.0, which is
    // clamped back to 4. A single-item list would divide by zero, hence the fixed 0.
    const float value = count - 1 != 0 ? static_cast<float>(item) / static_cast<float>(count - 1) : 0.0f;
    SetValueForParam(paramId, value, notify);
}

void IViewControlled::ResetToDefault(bool notify)
{
    for (ViewControlledEntry& entry : mEntries) {
        if (entry.mController != nullptr)
            entry.mController->SetValue(entry.mController->GetDefaultValue(), notify);
    }
}

void IViewControlled::BeginGesture()
{
    // The selection is read at the time of the call, here and in EndGesture. It has to stay the
    // same between the two, or a controller gets a begin without its end or the reverse.
    for (ViewControlledEntry& entry : mEntries) {
        if (entry.mSelected && entry.mController != nullptr)
            entry.mController->BeginGesture();
    }
}

void IViewControlled::EndGesture()
{
    for (ViewControlledEntry& entry : mEntries) {
        if (entry.mSelected && entry.mController != nullptr)
            entry.mController->EndGesture();
    }
}

// ---- Selection and rebinding -------------------------------------------------------------------

void IViewControlled::SelectParam(std::int32_t index)
{
    // Clearing first leaves at most one entry selected, so later SetValue calls reach only the
    // chosen parameter. An index outside the list selects nothing.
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
    // From here on mCurrentParamIndex is no longer -1, so access through GetParameterController
    // stops following the id it is given until SetCurrentParamIndex(-1) is called.
    const auto count = static_cast<std::int32_t>(mEntries.size());
    mCurrentParamIndex = index < 0 ? 0 : std::min(index, count);
    UpdateViewFromModel(GetParamIdFromIdx(mCurrentParamIndex));
}

void IViewControlled::SetParamSelected(std::int32_t index, std::int32_t value)
{
    // Only this entry's flag changes, so several entries can be selected together, unlike with
    // SelectParam. Zero and negative values deselect.
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size())
        mEntries[static_cast<std::size_t>(index)].mSelected = value > 0;
    // Without a tracked parameter only the flag matters, and the view is not refreshed.
    if (mCurrentParamIndex == -1)
        return;
    // The lowest selected entry becomes the tracked one, not necessarily the one just changed.
    // With 0 and 2 selected, entry 0 is tracked; deselecting 0 moves the tracking to 2. If none is
    // left selected, the tracked index stays as it was.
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
    // Neither OnParamIdChanged nor UpdateViewFromModel is called from here. The callers do both,
    // so that they can finish changing ids before anything reacts to them.
    entry.mParamId = static_cast<std::uint32_t>(newParamId);
    if (mGenerator != nullptr && entry.mController != nullptr) {
        mGenerator->ChangeControllerParam(*entry.mController, entry.mParamId);
        // Macro eligibility, learn support and the stored MIDI assignment belong to the parameter,
        // so the record is read afresh once the controller has moved to the new id.
        entry.mAssignable->SetController(entry.mController.get());
    }
}

void IViewControlled::OffsetParamIds(const std::function<std::int32_t(std::int32_t)>& offsetOf)
{
    std::vector<std::int32_t> newIds;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        // The callback receives the entry's index, not its id. With ids 10 and 11 and an offset of
        // 100 for both, the new ids are 110 and 111.
        const std::int32_t newId = static_cast<std::int32_t>(mEntries[i].mParamId) + offsetOf(index);
        ChangeParamId(index, newId);
        newIds.push_back(newId);
    }
    // Kept apart from the loop above so that the whole list already holds its new ids when the
    // first notification runs. The views are refreshed last, after roles have been updated too.
    for (std::size_t i = 0; i < newIds.size(); ++i)
        OnParamIdChanged(static_cast<std::int32_t>(i), newIds[i]);
    // Once per entry, in ascending id order.
    std::vector<std::int32_t> ordered = newIds;
    std::sort(ordered.begin(), ordered.end());
    for (const std::int32_t id : ordered)
        UpdateViewFromModel(id);
}

std::int32_t IViewControlled::CheckParamIsDiscrete(std::int32_t paramId)
{
    IParameterController& controller = GetParameterController(paramId);
    const std::int32_t count = controller.GetNbValues();
    // A count of 0 is how a controller reports a continuous parameter.
    if (count == 0) {
        const std::string owner = mComponent != nullptr ? ComponentName() : std::string("None");
        throw CException("IViewControlled - The parameter " + controller.GetName() + "(attached to " + owner +
                             ") should be discrete but isn't, maybe you forgot to assign an item list for this parameter.",
                         kViewControlledFile, __LINE__);
    }
    return count;
}

void IViewControlled::CheckDiscreteNbValues(std::int32_t paramId, std::int32_t expected)
{
    // A continuous parameter already throws here, so the comparison below only sees parameters
    // with items. A widget built for 3 items on a parameter with 4 fails with both numbers in the
    // message.
    const std::int32_t count = CheckParamIsDiscrete(paramId);
    if (count != expected) {
        const std::string owner = mComponent != nullptr ? ComponentName() : std::string("None");
        throw CException("IViewControlled - The parameter " + GetParameterController(paramId).GetName() +
                             "(attached to " + owner + ") have " + std::to_string(count) +
                             " discrete values but this not match to the component nb values (" +
                             std::to_string(expected) + ")",
                         kViewControlledFile, __LINE__);
    }
}

// ---- Signals and slots -------------------------------------------------------------------------

bool IViewControlled::CreateSignal(SmartComponent* component, const std::string& name)
{
    if (component == nullptr)
        return false;
    if (name == "ParameterValueChanged") {
        // The binding owns the signal and the component gets a raw pointer to it. Asking for the
        // same name again replaces the object, so a pointer obtained earlier must not be kept
        // across a second request. The two signals below work the same way.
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
    // The slots registered below capture this binding, which is why the destructor expires the
    // component's slot connections before the entries go.
    Slots& slots = *component;
    // The names differ in reach. SwitchParam changes the selection and the tracked index.
    // ResetParam ignores its text argument and writes the default of the current or first
    // parameter to the selected entries, while ResetToDefault gives each entry its own.
    // SetParamValue writes to the selected entries and notifies.
    if (name == "SwitchParam")
        slots.RegisterSlot<void(int)>(name, [this](int index) { SelectParam(index); });
    else if (name == "ResetParam")
        slots.RegisterSlot<void(const std::string&)>(name, [this](const std::string&) { SetValue(GetDefaultValue(-1), true); });
    else if (name == "SetParamValue")
        slots.RegisterSlot<void(double)>(name, [this](double value) { SetValue(static_cast<float>(value), true); });
    else if (name == "Parameter_NotifyAll")
        slots.RegisterSlot<void()>(name, [this] {
            // Only widens the selection: later writes and gestures reach all entries, but no value
            // is sent, nothing is redrawn and the tracked index stays.
            for (ViewControlledEntry& entry : mEntries)
                entry.mSelected = true;
        });
    else if (name == "Parameter_NotifyFirst")
        slots.RegisterSlot<void()>(name, [this] {
            // Restores the selection that construction sets up, again without touching the tracked
            // index.
            for (std::size_t i = 0; i < mEntries.size(); ++i)
                mEntries[i].mSelected = (i == 0);
        });
    else if (name == "Parameter_NotifyIdx")
        slots.RegisterSlot<void(int, int)>(name, [this](int index, int value) { SetParamSelected(index, value); });
    else if (name == "SetParamIdForIndex")
        slots.RegisterSlot<void(int, int)>(name, [this](int index, int paramId) {
            // The id changes first, then the roles that depend on it, and the view last, so that
            // the refresh finds both up to date.
            ChangeParamId(index, paramId);
            OnParamIdChanged(index, paramId);
            UpdateViewFromModel(paramId);
        });
    else if (name == "SelectControllerForAssignment")
        slots.RegisterSlot<void()>(name, [this] {
            // Covers all entries regardless of their selected flag. The first argument is the
            // unselect flag, so false selects here and the slot below passes true.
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

// ---- IViewControlledWithParamList --------------------------------------------------------------

IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           SmartComponent* component, std::size_t roleCount,
                                                           const std::vector<std::string>& roleNames,
                                                           const std::vector<std::uint32_t>& boundIds,
                                                           const std::vector<std::string>& boundNames)
    : IViewControlled(generator, component, boundIds), mRoleNames(roleNames)
{
    // The base class is complete by now, so a throw from this body runs its destructor, which
    // takes the delegate off the component and releases the controllers.
    if (roleCount != roleNames.size())
        throw CException(OwnerName() + " : param count and param name incompatible", kParamListFile, __LINE__);
    // An unbound role keeps the id -1, which CheckRequiredParam looks for. Its entry number is a
    // plain 0, the same as for a role bound to the first entry, so only mRoleBound tells the two
    // apart.
    mRoleIds.assign(roleCount, -1);
    mRoleEntries.assign(roleCount, 0);
    mRoleBound.assign(roleCount, false);
    for (std::size_t i = 0; i < boundNames.size(); ++i) {
        // An entry bound without a title plays no role.
        if (boundNames[i].empty())
            continue;
        const auto found = std::find(roleNames.begin(), roleNames.end(), boundNames[i]);
        if (found == roleNames.end())
            throw CException(OwnerName() + " : unsupported parameter " + boundNames[i], kParamListFile, __LINE__);
        // The tables are indexed by role, not by binding order. With roles a, b, c, ids 40, 41 and
        // names c, a, the role ids become 41, -1, 40 and the role entries 1, 0, 0. If two bindings
        // name the same role, the later one wins.
        const auto role = static_cast<std::size_t>(found - roleNames.begin());
        // A name without an id (more names than ids) binds nothing rather than reading past the list.
        mRoleIds[role] = i < boundIds.size() ? static_cast<std::int32_t>(boundIds[i]) : -1;
        mRoleEntries[role] = static_cast<std::uint32_t>(i);
        mRoleBound[role] = i < boundIds.size();
    }
}

std::string IViewControlledWithParamList::OwnerName() const
{
    return GetComponent() != nullptr ? ComponentName() : std::string("IViewControlledWithParamList");
}

void IViewControlledWithParamList::OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId)
{
    for (std::size_t role = 0; role < mRoleEntries.size(); ++role) {
        // The bound flag keeps an unbound role, which also records entry 0, from taking over the
        // first entry's id. Stopping at the first hit is enough, since an entry is bound under at
        // most one name.
        if (mRoleBound[role] && static_cast<std::int32_t>(mRoleEntries[role]) == entryIndex) {
            mRoleIds[role] = newParamId;
            return;
        }
    }
}

void IViewControlledWithParamList::CheckRequiredParam(const std::string& context, std::size_t role) const
{
    // A role number past the end counts as missing too, so after this check the role can be used
    // to index GetRoleIds and GetRoleEntries.
    if (role >= mRoleIds.size() || mRoleIds[role] == -1)
        throw CException(context + ": Missing required parameter " + std::to_string(role) + ".", kParamListFile,
                         __LINE__);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
