/*
 * Joins one widget to one parameter and keeps the widget's MIDI learn and macro marks in step.
 * Reads look the parameter up by its current id at the time of the call, or take its description
 * through DescriptorOf. Writes and drags go to the manager tagged with the origin received at
 * registration. Changes come back through OnParamChanged, which first offers them to the learn and
 * macro followers, then drops this object's own, and hands the rest to the binding. The
 * constructor registers before it adds the learn and macro watches, and the destructor undoes
 * these steps in reverse.
 */
#include "wrapperlib/src/GUI/JucedGuiParamController.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace Kestova::WrapperLib {

namespace {

// Gives GetUnit something to return by reference when there is no unit: a static lives until the
// program ends, where a local string would leave the caller with a dangling reference.
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

// Precisions of a time unit: "s-ms_prec-P1-P2" (characters 5..9 "prec-", digit P1 at 10, '-' at
// 11, digit P2 at 12); 3 and 0 without.
void TimePrecisions(const std::string& unit, int& secondsDigits, int& millisecondsDigits)
{
    secondsDigits = 3;
    millisecondsDigits = 0;
    // The size test comes first because compare(5, ...) throws on a text shorter than five
    // characters and unit[10] needs eleven. For example "s-ms_prec-2-1" gives 2 decimals for
    // seconds and 1 for milliseconds, while "s-ms_prec-2" gives 2 and keeps 0.
    if (unit.size() >= 11 && unit.compare(5, 5, "prec-") == 0 && unit[10] >= '0' && unit[10] <= '9') {
        secondsDigits = unit[10] - '0';
        if (unit.size() >= 13 && unit[11] == '-' && unit[12] >= '0' && unit[12] <= '9')
            millisecondsDigits = unit[12] - '0';
    }
}

std::string Fixed(double value, int digits, const char* suffix)
{
    char text[64];
    // snprintf cuts the text at 63 characters and still terminates it, so a huge value cannot run
    // past the buffer.
    std::snprintf(text, sizeof text, "%.*f %s", digits, value, suffix);
    return text;
}

} // namespace

JucedGuiParamController::JucedGuiParamController(IParamManager& manager, std::uint32_t paramId,
                                                 JuceKestovaLib::DeclarativeUI::SmartComponent* component,
                                                 JuceKestovaLib::DeclarativeUI::IViewControlled* binding,
                                                 JuceKestovaLib::IMidiAssignmentManager* midi, ParamMappingMgr* macros)
    : mManager(manager)
    , mParamId(paramId)
    , mOrigin(manager.RegisterParamListener(paramId, this))
    , mComponent(component)
    , mBinding(binding)
    , mMidi(midi)
    , mMacros(macros)
{
    // Runs in the body, once the members are set: the watches depend on mParamId, mMidi and the
    // mWatched list.
    WatchLearnParams(true);
    WatchMacroParams(true);
}

JucedGuiParamController::~JucedGuiParamController()
{
    WatchMacroParams(false);
    WatchLearnParams(false);
    mManager.UnregisterParamListener(mParamId, this);
}

void JucedGuiParamController::WatchLearnParams(bool watch)
{
    // Removal walks the stored ids instead of asking the MIDI manager again, so exactly what was
    // added is removed, even if Rebind has since moved this object to a parameter with other
    // flags.
    if (!watch) {
        for (const std::uint32_t id : mWatched)
            mManager.GetParam(id).RemoveListener(this);
        mWatched.clear();
        return;
    }
    // Without a manager or for a parameter that takes no learn, mWatched stays empty.
    // FollowLearnParam and SetAssignable read that emptiness as "no learn marks here".
    if (mMidi == nullptr || !IsMidiAssignable())
        return;
    for (const std::int32_t id :
         {mMidi->GetMIDILearnParamId(), mMidi->GetLearnTargetParamId(), mMidi->GetAssignmentDataParamId()}) {
        // An id of -1 means the learn parameter does not exist. It is skipped before the cast,
        // which would turn it into 4294967295.
        if (id == -1)
            continue;
        mManager.GetParam(static_cast<std::uint32_t>(id)).AddListener(this);
        mWatched.push_back(static_cast<std::uint32_t>(id));
    }
}

void JucedGuiParamController::Rebind(std::uint32_t paramId)
{
    // Rebinding to the same id keeps the registration and its origin as they are.
    if (paramId == mParamId)
        return;
    // The old registration has to go while mParamId still holds the old id. The origin is then
    // replaced too, because SetValue, SetData and the gestures send it and OnParamChanged compares
    // against it to recognise this object's own writes.
    mManager.UnregisterParamListener(mParamId, this);
    mParamId = paramId;
    mOrigin = mManager.RegisterParamListener(paramId, this);
}

float JucedGuiParamController::GetValue() const
{
    return mManager.GetParam(mParamId).GetValue().GetFloat();
}

float JucedGuiParamController::GetDefaultValue() const
{
    return mManager.GetParam(mParamId).GetDefaultValue();
}

bool JucedGuiParamController::IsValid() const
{
    // A parameter with an empty name counts as not valid.
    return !GetName().empty();
}

std::int32_t JucedGuiParamController::GetNbValues() const
{
    return static_cast<std::int32_t>(mManager.GetParam(mParamId).GetItemCount());
}

const std::string& JucedGuiParamController::GetName() const
{
    return mManager.GetParam(mParamId).GetName();
}

bool JucedGuiParamController::GetMappedRange(MappingTools::MappedRange& range) const
{
    // A parameter that is not a HostParam has no mapping to give here: the result is false and the
    // caller's range stays untouched.
    const auto* parameter = dynamic_cast<const HostParam*>(&mManager.GetParam(mParamId));
    if (parameter == nullptr)
        return false;
    range = parameter->GetValueMapping();
    return true;
}

std::string JucedGuiParamController::GetDisplayName() const
{
    if (const auto* parameter = dynamic_cast<const HostParam*>(&mManager.GetParam(mParamId))) {
        // Zeroed first, so a title that is not filled in reads as an empty string and the plain
        // name is used instead.
        Steinberg::Vst::ParameterInfo info{};
        parameter->FillHostInfo(info);
        const juce::String title(juce::CharPointer_UTF16(
            reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.title)));
        if (title.isNotEmpty())
            return title.toStdString();
    }
    return GetName();
}

namespace {

// The descriptor of the product's parameter, whatever slot the id addresses; null when none.
const ParamDescriptor* DescriptorOf(std::uint32_t paramId)
{
    InstrumentParamDesc* set = InstrumentParamDescArray::GetInstance()->At(0);
    if (set == nullptr)
        return nullptr;
    // Folds the id into the first block of 60000 and keeps the internal bit apart, so that the bit
    // does not disturb the remainder. Without that bit, ids 5, 60005 and 120005 all give index 5
    // and share one descriptor.
    const std::uint32_t index = ((paramId & ~kInternalParamBit) % 60000u) | (paramId & kInternalParamBit);
    const bool internal = (index & kInternalParamBit) != 0;
    const std::size_t count = internal ? set->GetInternalParamCount() : set->GetVstParamCount();
    // Host and internal parameters are counted separately, so the position without the bit is
    // checked against the count of its own kind. The lookup below still gets the index with the
    // bit, which tells the two kinds apart.
    if ((index & ~kInternalParamBit) >= count)
        return nullptr;
    return &set->GetDescriptor(index);
}

} // namespace

bool JucedGuiParamController::GetMappedPrecision(std::int32_t& precision, std::int32_t& finePrecision) const
{
    const ParamDescriptor* d = DescriptorOf(mParamId);
    // Without a descriptor both outputs keep whatever the caller put in them, so the result must
    // be checked before they are used.
    if (d == nullptr)
        return false;
    precision = d->mMappingPrecision;
    finePrecision = d->mMappingPrecisionFineTune;
    return true;
}

bool JucedGuiParamController::IsStorable() const
{
    const ParamDescriptor* d = DescriptorOf(mParamId);
    // The preset flag alone is not enough: a parameter marked as a stream is refused even when it
    // is flagged as saved in presets.
    return d != nullptr && d->HasStorageFlag(kSavedInPreset) && !d->mStream;
}

bool JucedGuiParamController::IsMidiAssignable() const
{
    if ((mParamId & kInternalParamBit) != 0)
        return false;
    const ParamDescriptor* d = DescriptorOf(mParamId);
    return d != nullptr && d->HasStorageFlag(kMidiAssignable);
}

bool JucedGuiParamController::IsMappable() const
{
    const ParamDescriptor* d = DescriptorOf(mParamId);
    return d != nullptr && d->mMappable;
}

bool JucedGuiParamController::IsMacroTarget() const
{
    if ((mParamId & kInternalParamBit) != 0)
        return false;
    const ParamDescriptor* d = DescriptorOf(mParamId);
    if (d == nullptr)
        return false;
    // Automatable parameters with no mapping or one are accepted at once. The others can still
    // qualify below: with mMapAssignable set, three mappings and mMappable off, the result is
    // true, but with mMappable on the same parameter is refused.
    if ((d->mHostFlags & kHostCanAutomate) != 0 && d->mMappingCount <= 1)
        return true;
    // A parameter the assignment mode takes when it is touched (the controller's rule) shows that it
    // can be taken, as the automatable ones do.
    const std::int32_t mode = mMacros != nullptr ? mMacros->GetMapAssignModeId() : -1;
    // The last test keeps the switch of the assign mode from being a target of that mode. Without
    // a macro manager the mode id is -1, so the test has nothing to exclude.
    return d->mMapAssignable && !(d->mMappable && d->mMappingCount > 1) && static_cast<std::int32_t>(mParamId) != mode;
}

bool JucedGuiParamController::MarksPresetModified() const
{
    const ParamDescriptor* d = DescriptorOf(mParamId);
    return d == nullptr || !d->HasStorageFlag(kNotSetModified) || d->HasStorageFlag(kSavedInState)
           || d->HasStorageFlag(kSavedInPreset);
}

std::string JucedGuiParamController::GetMidiPrefixName() const
{
    const ParamDescriptor* d = DescriptorOf(mParamId);
    return d != nullptr ? d->mMidiPrefixName.str() : std::string();
}

bool JucedGuiParamController::IsBypass() const
{
    const ParamDescriptor* d = DescriptorOf(mParamId);
    return d != nullptr && (d->mHostFlags & kHostIsBypass) != 0;
}

const std::string& JucedGuiParamController::GetUnit() const
{
    if (const auto* parameter = dynamic_cast<const BaseParameter*>(&mManager.GetParam(mParamId)))
        return parameter->GetUnit();
    return EmptyText();
}

std::vector<std::string> JucedGuiParamController::GetTextArray() const
{
    if (const auto* parameter = dynamic_cast<const BaseParameter*>(&mManager.GetParam(mParamId)))
        return parameter->GetItemNames();
    return {};
}

std::string JucedGuiParamController::FormatWithUnit(const std::string& value, const std::string& unit)
{
    const bool seconds = unit.rfind("s-ms", 0) == 0;
    const bool milliseconds = unit.rfind("ms-s", 0) == 0;
    // The unit's prefix names the scale of the incoming number and the switch point follows from
    // it. With "s-ms", 0.25 becomes "250 ms" and 1.5 becomes "1.500 s"; with "ms-s", 1500 becomes
    // "1.500 s" and 20 stays "20 ms".
    if (seconds || milliseconds) {
        int secondsDigits = 3;
        int millisecondsDigits = 0;
        TimePrecisions(unit, secondsDigits, millisecondsDigits);
        // strtod reads the leading number and ignores what follows it. A text that does not start
        // with a number gives 0 and is shown as "0 ms".
        const double x = std::strtod(value.c_str(), nullptr);
        if (seconds)
            return x >= 1.0 ? Fixed(x, secondsDigits, "s") : Fixed(x * 1000.0, millisecondsDigits, "ms");
        return x >= 1000.0 ? Fixed(x * 0.001, secondsDigits, "s") : Fixed(x, millisecondsDigits, "ms");
    }
    if (unit.empty())
        return value;
    return value + " " + unit;
}

// Tries four sources in order: the item name at the discrete index, the host parameter's own
// format, the descriptor's display range, and last the bare stored number. The latter three pass
// through FormatWithUnit, so their text has to start with the number when the unit is a time unit.
void JucedGuiParamController::GetValueText(std::string& text) const
{
    const std::vector<std::string> items = GetTextArray();
    const std::int32_t index = GetDiscreteValue();
    const std::string& unit = GetUnit();
    // The sign is tested before the cast, since a negative index would become a huge size. An
    // index beyond the names, or an empty list, falls through to the numeric forms.
    if (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
        text = items[static_cast<std::size_t>(index)];
        if (!unit.empty())
            text += " " + unit;
        return;
    }
    std::string value;
    if (const auto* parameter = dynamic_cast<const HostParam*>(&mManager.GetParam(mParamId))) {
        Steinberg::Vst::String128 shown{};
        parameter->GetValueFormat().ToString(static_cast<Steinberg::Vst::ParamValue>(GetValue()), shown);
        value = juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(shown)))
                    .toStdString();
    } else if (const ParamDescriptor* d = DescriptorOf(mParamId);
               d != nullptr && (d->mValueMapping.minimum != 0.0f || d->mValueMapping.maximum != 1.0f)) {
        // An internal parameter with a display range of its own (a grid's amount in per cent)
        // reads in that range with a host parameter's decimals, not as its stored 0..1 position;
        // its neutral middle reads "0".
        const float plain = d->mValueMapping.NormalizedToValue(GetValue());
        const float magnitude = std::fabs(plain);
        // Fewer decimals as the number grows, about three significant digits from 1 up to 1000:
        // 123.4 reads "123", 45.67 reads "45.7", 3.14159 reads "3.14" and 0.5 reads "0.500".
        const int decimals = magnitude >= 100.0f ? 0 : magnitude >= 10.0f ? 1 : magnitude >= 1.0f ? 2 : 3;
        char number[32];
        std::snprintf(number, sizeof number, "%.*f", decimals, static_cast<double>(plain));
        // Below 0.0005 the three decimals would round to "0.000", or to "-0.000" for a tiny
        // negative value, so a plain "0" replaces them.
        value = magnitude < 0.0005f ? std::string("0") : std::string(number);
    } else {
        std::ostringstream number;
        number << GetValue();
        value = number.str();
    }
    text = FormatWithUnit(value, unit);
}

void JucedGuiParamController::SetValue(float value, bool notify)
{
    KLOG_WHEN_ENABLED("gui", LOG_INFO, "Gui change to ", value, " - update value for parameter ", GetDisplayName(),
                      " id:", mParamId);
    // OnParamChanged drops changes that carry mOrigin, so this write does not refresh the widget
    // by itself. A caller that needs the view to follow passes notify, and the binding is updated
    // directly below, after the new value is in place.
    mManager.SetParamValue(mOrigin, mParamId, ParamValue(value));
    if (notify && mBinding != nullptr)
        mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mParamId));
}

void JucedGuiParamController::SetData(const std::vector<std::uint8_t>& bytes, bool notify)
{
    ParamValue value;
    value.SetData(bytes.data(), bytes.size());
    // Sent with the same origin as a float write, so here too the widget is refreshed only through
    // notify.
    mManager.SetParamValue(mOrigin, mParamId, value);
    if (notify && mBinding != nullptr)
        mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mParamId));
}

bool JucedGuiParamController::IsData() const { return mManager.GetParam(mParamId).GetValue().HoldsData(); }

std::size_t JucedGuiParamController::GetDataSize() const
{
    const ParamValue& value = mManager.GetParam(mParamId).GetValue();
    return value.HoldsData() ? static_cast<std::size_t>(value.GetByteCount()) : 0;
}

std::vector<std::uint8_t> JucedGuiParamController::GetData() const
{
    const ParamValue& value = mManager.GetParam(mParamId).GetValue();
    if (!value.HoldsData() || value.GetDataBytes() == nullptr)
        return {};
    // Copies the bytes, so the result stays usable after the parameter takes a new value.
    return {value.GetDataBytes(), value.GetDataBytes() + value.GetByteCount()};
}

std::string JucedGuiParamController::GetStringValue() const
{
    const ParamValue& value = mManager.GetParam(mParamId).GetValue();
    if (!value.HoldsData() || value.GetDataBytes() == nullptr)
        return {};
    // Built with an explicit length: the data needs no terminating zero, and zero bytes inside it
    // are kept.
    return std::string(reinterpret_cast<const char*>(value.GetDataBytes()), static_cast<std::size_t>(value.GetByteCount()));
}

bool JucedGuiParamController::SelectForMidiAssignment(bool unselect, bool toggle)
{
    if (mMidi == nullptr)
        return false;
    const IParameterController* macro = mBinding != nullptr ? mBinding->GetMacroController() : nullptr;
    // When the binding has a macro controller, that controller's parameter is selected in place of
    // this one, so the learned MIDI controller will belong to the macro.
    const std::uint32_t id = macro != nullptr ? macro->GetParamId() : mParamId;
    mMidi->SetLastSelectedParameterId(static_cast<std::int32_t>(id), unselect, toggle);
    if (mMidi->IsMIDILearnOn())
        return true;
    // Outside MIDI learn a macro target still counts as selected while the macros' assignment mode is on.
    return mMacros != nullptr && IsMacroTarget() && mMacros->IsMappingInProgress();
}

bool JucedGuiParamController::NotifyTouched(bool rightButton, bool)
{
    // A right press that opens the menu ends here and is not reported to the manager as a touch.
    // If one of the conditions fails, a right press is reported like a left one.
    if (rightButton && mMidi != nullptr && mComponent != nullptr && IsMidiAssignable()) {
        ShowLearnMenu();
        return true;
    }
    return mManager.NotifyParamTouched(mParamId);
}

// Reads mMidi and mComponent without testing them; NotifyTouched has checked both before it calls
// this.
void JucedGuiParamController::ShowLearnMenu()
{
    const bool learning = mMidi->IsMIDILearnOn();
    const bool target = learning && mMidi->GetLearnTarget() == static_cast<std::int32_t>(mParamId);
    std::int32_t cc = -1;
    std::int32_t channel = -1;
    // Counts as assigned only with a controller number of 0 or more. Otherwise the forget item
    // stays in the menu but is disabled and names no controller.
    const bool assigned = mMidi->GetControllerForParam(static_cast<std::int32_t>(mParamId), cc, channel, false) && cc >= 0;
    juce::PopupMenu menu;
    menu.addItem(kLearnItem, "MIDI Learn", true, target);
    menu.addItem(kForgetItem,
                 assigned ? "Forget MIDI CC " + juce::String(cc) + " (channel " + juce::String(channel + 1) + ")"
                          : juce::String("Forget MIDI CC"),
                 assigned);
    if (learning)
        menu.addItem(kStopLearnItem, "Stop MIDI Learn");
    // The widget owns this object: while it lives, so does the menu's receiver.
    juce::Component::SafePointer<juce::Component> widget(mComponent);
    // The menu returns at once and the choice arrives later, when the widget may be gone. The
    // captured pointer turns null in that case, and it is tested before this object is touched.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(mComponent), [this, widget](int item) {
        if (widget != nullptr)
            ChooseLearnMenuItem(item);
    });
}

// Works on the parameter bound at the time of the choice, not at the time the menu opened. A
// dismissed menu reports 0, which falls to the default case and changes nothing.
void JucedGuiParamController::ChooseLearnMenuItem(int item)
{
    if (mMidi == nullptr)
        return;
    const auto id = static_cast<std::int32_t>(mParamId);
    switch (item) {
    case kLearnItem:
        // Learn is switched on first, so that the selection that follows is made with learn
        // already running. If it is on already, it is left alone and just the selection moves.
        if (!mMidi->IsMIDILearnOn())
            mMidi->SetMIDILearn(true);
        mMidi->SetLastSelectedParameterId(id, false, false);
        break;
    case kForgetItem:
        // Forgotten, and no longer waiting for a controller either.
        if (mMidi->IsMIDILearnOn() && mMidi->GetLearnTarget() == id)
            mMidi->SetLearnTarget(-1);
        mMidi->SetMIDICCAssigned(id, -1, -1);
        break;
    case kStopLearnItem:
        mMidi->SetLearnTarget(-1);
        mMidi->SetMIDILearn(false);
        break;
    default:
        break;
    }
}

void JucedGuiParamController::SetAssignable(JuceKestovaLib::DeclarativeUI::MidiAssignable* assignable)
{
    // Stored before the tests below, so a parameter without learn watches also keeps its record.
    // The pointer is used on later changes, so the record has to outlive this object or be
    // detached by passing null.
    mAssignable = assignable;
    if (mAssignable == nullptr || mMidi == nullptr || mWatched.empty())
        return;
    mAssignable->mLearnOn = mMidi->IsMIDILearnOn();
    mAssignable->mLearnModeShown = mAssignable->mLearnOn;
    mAssignable->mSelectedForLearn =
        mAssignable->mLearnOn && mMidi->GetLearnTarget() == static_cast<std::int32_t>(mParamId);
}

void JucedGuiParamController::RepaintMarks() const
{
    if (mAssignable != nullptr && mAssignable->GetParent() != nullptr)
        mAssignable->GetParent()->repaint();
}

// Returns true when the change was about learning, which ends its handling in OnParamChanged, even
// if no mark had to move.
bool JucedGuiParamController::FollowLearnParam(std::uint32_t paramId, const ParamValue& value)
{
    // A widget bound to a learn parameter itself gets false here, so its value reaches the view
    // like that of other parameters. A non-empty mWatched also guarantees that mMidi is set for
    // the lines below.
    if (mWatched.empty() || paramId == mParamId)
        return false;
    const auto id = static_cast<std::int32_t>(paramId);
    if (id != mMidi->GetMIDILearnParamId() && id != mMidi->GetLearnTargetParamId() &&
        id != mMidi->GetAssignmentDataParamId())
        return false;
    // With no record there is nothing to mark, but the change is still reported as handled.
    if (mAssignable == nullptr)
        return true;
    // The macro that moves this parameter next, when a macro mapping drives it.
    const auto own = static_cast<std::int32_t>(mParamId);
    std::int32_t source = -1;
    const bool mapped = mMacros != nullptr && IsMappable() && mMacros->GetMappingForParam(own, source);
    if (id == mMidi->GetLearnTargetParamId()) {
        if (!mAssignable->IsAssignable() && !mAssignable->IsMacroSource())
            return true;
        const float target = value.HoldsData() ? -1.0f : value.GetFloat();
        // The id travels as a float. 4294967295, the unsigned form of -1, has no exact float and
        // rounds to 4294967296, so that value is read back as "no target".
        const std::int64_t t = target == 4294967296.0f ? -1 : static_cast<std::int64_t>(target);
        bool selected = t == own;
        // In the macros' assign mode the learn selection is a macro's: a widget shows it when
        // the selected macro drives its parameter (a macro-driven parameter only while it is the
        // one being assigned).
        const std::int32_t assignMode = mMacros != nullptr ? mMacros->GetMapAssignModeId() : -1;
        if (assignMode != -1 && mMacros->ReadFloatOr(assignMode, 0.0f) > 0.0f) {
            const std::int32_t currentId = mMacros->GetCurrentMapAssignTargetId();
            const auto current =
                currentId != -1 ? static_cast<std::int32_t>(mMacros->ReadFloatOr(currentId, -1.0f)) : -1;
            // Example: macro 7 is selected and drives parameter 12, so t and source are both 7. If
            // IsMappedParam holds for 12, its widget is marked only while 12 is the current assign
            // target; if it does not hold, the widget is marked in either case.
            selected = mapped && source == t && !(mMacros->IsMappedParam(mParamId) && own != current);
        }
        // Repaints only on a real change, since each watching widget is told of a new target and
        // few of them change their mark.
        if (selected != mAssignable->mSelectedForLearn) {
            mAssignable->mSelectedForLearn = selected;
            RepaintMarks();
        }
        return true;
    }
    if (!mAssignable->IsAssignable())
        return true;
    if (id == mMidi->GetMIDILearnParamId()) {
        const bool on = !value.HoldsData() && value.GetFloat() > 0.0f;
        mAssignable->mLearnOn = on;
        mAssignable->mLearnModeShown = on;
        // Switching learn off also clears the selection. Switching it on leaves the selection
        // alone, as that follows the target parameter.
        if (!on)
            mAssignable->mSelectedForLearn = false;
        RepaintMarks();
    } else {
        constexpr std::size_t kRecordSize = 24;
        const std::size_t size = value.HoldsData() ? static_cast<std::size_t>(value.GetByteCount()) : 0;
        // A wrong size is logged but does not stop the update by itself. The code below needs the
        // first three 32-bit fields: a record of 16 bytes is logged and applied, one of 8 bytes is
        // logged and dropped.
        if (size != kRecordSize)
            CLog::LogMessage("gui", LOG_ERROR, "ParamIdMidiAssignmentChanged data value size is wrong for param :",
                             mParamId, ", is ", size, " should be :", kRecordSize);
        if (size < 3 * sizeof(std::int32_t) || value.GetDataBytes() == nullptr)
            return true;
        std::int32_t fields[3];
        // Copied out because the byte buffer need not be aligned for 32-bit reads.
        std::memcpy(fields, value.GetDataBytes(), sizeof fields);
        const IParameterController* macro = mBinding != nullptr ? mBinding->GetMacroController() : nullptr;
        // This parameter's, its macro controller's or, for a macro-driven one, its macro's.
        if (fields[0] != own && fields[0] != -1 &&
            (macro == nullptr || fields[0] != static_cast<std::int32_t>(macro->GetParamId())) &&
            !(mapped && fields[0] == source))
            return true;
        // Reached when the record names this parameter or one of its macros, or when its id is -1,
        // which matches whichever widget receives it.
        mAssignable->SetAssignment(fields[1], fields[2]);
        RepaintMarks();
        // Passes this parameter's id even if the record named a macro, since the binding is
        // notified on behalf of its own parameter.
        if (mBinding != nullptr)
            mBinding->OnMidiAssignmentChanged(own, -1.0f);
    }
    return true;
}

bool JucedGuiParamController::BeginGesture()
{
    // Uses the same origin and id as SetValue, so the edits of a drag belong to this gesture.
    // EndGesture must follow while the same parameter is bound.
    mManager.BeginEdit(mOrigin, mParamId);
    return true;
}

bool JucedGuiParamController::EndGesture()
{
    mManager.EndEdit(mOrigin, mParamId);
    return true;
}

void JucedGuiParamController::OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t origin)
{
    // Display-only changes skip both followers, so they cannot move the learn or macro marks.
    if (origin != kOriginDisplayOnly && FollowLearnParam(paramId, value))
        return;
    if (origin != kOriginDisplayOnly && FollowMacroParam(paramId, value))
        return;
    // Comes before the filter below, because the filter lets through nothing but this parameter's
    // id and the macro controller's value arrives under another one.
    CopyMacroControllerValue(paramId, value, origin);
    if (origin == mOrigin || paramId != mParamId || mBinding == nullptr)
        return;
    // A display-only change goes to the binding as a number and does not make the view reread the
    // model. One that carries data has no such number and is ignored.
    if (origin == kOriginDisplayOnly) {
        if (!value.HoldsData())
            mBinding->OnMidiAssignmentChanged(static_cast<std::int32_t>(paramId), value.GetFloat());
        return;
    }
    mBinding->UpdateViewFromModel(static_cast<std::int32_t>(paramId));
}

std::unique_ptr<JuceKestovaLib::DeclarativeUI::IParameterController> JucedGuiParamControllerFactory::
    CreateParameterController(std::uint32_t paramId, JuceKestovaLib::DeclarativeUI::SmartComponent* component,
                              JuceKestovaLib::DeclarativeUI::IViewControlled* binding)
{
    // The MIDI and macro managers keep their null defaults, so controllers made here watch no
    // learn parameters, offer no learn menu and return false from SelectForMidiAssignment.
    return std::make_unique<JucedGuiParamController>(mManager, paramId, component, binding);
}

void JucedGuiParamControllerFactory::ChangeControllerParam(JuceKestovaLib::DeclarativeUI::IParameterController& controller,
                                                           std::uint32_t newParamId)
{
    // A controller of another class is left unchanged, since Rebind exists only on this one.
    if (auto* own = dynamic_cast<JucedGuiParamController*>(&controller))
        own->Rebind(newParamId);
}

} // namespace Kestova::WrapperLib
