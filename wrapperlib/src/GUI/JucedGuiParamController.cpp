#include "wrapperlib/src/GUI/JucedGuiParamController.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Kestova::WrapperLib {

namespace {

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
    if (unit.size() >= 11 && unit.compare(5, 5, "prec-") == 0 && unit[10] >= '0' && unit[10] <= '9') {
        secondsDigits = unit[10] - '0';
        if (unit.size() >= 13 && unit[11] == '-' && unit[12] >= '0' && unit[12] <= '9')
            millisecondsDigits = unit[12] - '0';
    }
}

std::string Fixed(double value, int digits, const char* suffix)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", digits, value, suffix);
    return text;
}

} // namespace

JucedGuiParamController::JucedGuiParamController(IParamManager& manager, std::uint32_t paramId,
                                                 JuceKestovaLib::DeclarativeUI::SmartComponent* component,
                                                 JuceKestovaLib::DeclarativeUI::IViewControlled* binding)
    : mManager(manager)
    , mParamId(paramId)
    , mOrigin(manager.RegisterParamListener(paramId, this))
    , mComponent(component)
    , mBinding(binding)
{
}

JucedGuiParamController::~JucedGuiParamController()
{
    mManager.UnregisterParamListener(mParamId, this);
}

void JucedGuiParamController::Rebind(std::uint32_t paramId)
{
    if (paramId == mParamId)
        return;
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
    const auto* parameter = dynamic_cast<const HostParam*>(&mManager.GetParam(mParamId));
    if (parameter == nullptr)
        return false;
    range = parameter->GetValueMapping();
    return true;
}

std::string JucedGuiParamController::GetDisplayName() const
{
    if (const auto* parameter = dynamic_cast<const HostParam*>(&mManager.GetParam(mParamId))) {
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
    const std::uint32_t index = ((paramId & ~kInternalParamBit) % 60000u) | (paramId & kInternalParamBit);
    const bool internal = (index & kInternalParamBit) != 0;
    const std::size_t count = internal ? set->GetInternalParamCount() : set->GetVstParamCount();
    if ((index & ~kInternalParamBit) >= count)
        return nullptr;
    return &set->GetDescriptor(index);
}

} // namespace

bool JucedGuiParamController::IsStorable() const
{
    const ParamDescriptor* d = DescriptorOf(mParamId);
    return d != nullptr && d->HasStorageFlag(kSavedInPreset) && !d->mStream;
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
    if (seconds || milliseconds) {
        int secondsDigits = 3;
        int millisecondsDigits = 0;
        TimePrecisions(unit, secondsDigits, millisecondsDigits);
        const double x = std::strtod(value.c_str(), nullptr);
        if (seconds)
            return x >= 1.0 ? Fixed(x, secondsDigits, "s") : Fixed(x * 1000.0, millisecondsDigits, "ms");
        return x >= 1000.0 ? Fixed(x * 0.001, secondsDigits, "s") : Fixed(x, millisecondsDigits, "ms");
    }
    if (unit.empty())
        return value;
    return value + " " + unit;
}

void JucedGuiParamController::GetValueText(std::string& text) const
{
    const std::vector<std::string> items = GetTextArray();
    const std::int32_t index = GetDiscreteValue();
    const std::string& unit = GetUnit();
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
    mManager.SetParamValue(mOrigin, mParamId, ParamValue(value));
    if (notify && mBinding != nullptr)
        mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mParamId));
}

void JucedGuiParamController::SetData(const std::vector<std::uint8_t>& bytes, bool notify)
{
    ParamValue value;
    value.SetData(bytes.data(), bytes.size());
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
    return {value.GetDataBytes(), value.GetDataBytes() + value.GetByteCount()};
}

bool JucedGuiParamController::SelectForMidiAssignment(bool, bool)
{
    // The learn selection needs the editor's MIDI-learn overlay, which no widget offers yet.
    return false;
}

bool JucedGuiParamController::NotifyTouched(bool, bool)
{
    return mManager.NotifyParamTouched(mParamId);
}

bool JucedGuiParamController::BeginGesture()
{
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
    if (origin == mOrigin || paramId != mParamId || mBinding == nullptr)
        return;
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
    return std::make_unique<JucedGuiParamController>(mManager, paramId, component, binding);
}

void JucedGuiParamControllerFactory::ChangeControllerParam(JuceKestovaLib::DeclarativeUI::IParameterController& controller,
                                                           std::uint32_t newParamId)
{
    if (auto* own = dynamic_cast<JucedGuiParamController*>(&controller))
        own->Rebind(newParamId);
}

} // namespace Kestova::WrapperLib
