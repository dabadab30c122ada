#include "wrapperlib/src/Params/VstParam.h"

#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberParse.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace Kestova::WrapperLib {

namespace {

constexpr std::size_t kStringUnits = 128;

std::u16string FromHostString(const Steinberg::Vst::TChar* text, std::size_t maxUnits)
{
    std::u16string result;
    for (std::size_t i = 0; i < maxUnits && text[i] != 0; ++i)
        result.push_back(static_cast<char16_t>(text[i]));
    return result;
}

} // namespace

std::string DisplayedUnit(const std::string& unit)
{
    if (unit.compare(0, 4, "s-ms") == 0)
        return "s";
    if (unit.compare(0, 4, "ms-s") == 0)
        return "ms";
    return unit;
}

void CopyToString128(const std::string& utf8, Steinberg::Vst::String128 destination)
{
    // Titles and units are nearly always ASCII: widened in place, without a converted copy (a
    // start makes thousands of them).
    const std::size_t asciiCount = std::min(utf8.size(), kStringUnits - 1);
    if (std::all_of(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(asciiCount),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (std::size_t i = 0; i < asciiCount; ++i)
            destination[i] = static_cast<Steinberg::Vst::TChar>(utf8[i]);
        destination[asciiCount] = 0;
        return;
    }
    const std::u16string text = Platform::ToUtf16(utf8);
    std::size_t count = std::min(text.size(), kStringUnits - 1);
    // A high surrogate left alone at the cut would make the rest of the host's text invalid.
    if (count > 0 && count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
        --count;
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = static_cast<Steinberg::Vst::TChar>(text[i]);
    destination[count] = 0;
}

// A parameter block hands out storage aligned like the heap's.
static_assert(alignof(VstParam) <= alignof(std::max_align_t));

VstParam::VstParam(std::uint32_t id, std::uint8_t type, const std::string& title, const std::string& unit,
                   float defaultNormalized, std::int32_t flags, std::vector<std::string> itemNames,
                   std::int32_t unitId, const MappingTools::MappedRange& mapping)
    : BaseParameter(id, title, type, std::move(itemNames), unit, defaultNormalized)
    , mValueMapping(mapping)
{
    SetUpInfo(id, title, unit, defaultNormalized, flags, unitId);
}

VstParam::VstParam(std::uint32_t id, std::uint8_t type, SharedName title, const std::string& unit,
                   float defaultNormalized, std::int32_t flags, SharedItemNames itemNames, std::int32_t unitId,
                   const MappingTools::MappedRange& mapping)
    : BaseParameter(id, title, type, itemNames, unit, defaultNormalized)
    , mValueMapping(mapping)
{
    SetUpInfo(id, title.Get(), unit, defaultNormalized, flags, unitId);
}

void VstParam::SetUpInfo(std::uint32_t id, const std::string& title, const std::string& unit, float defaultNormalized,
                         std::int32_t flags, std::int32_t unitId)
{
    info.id = id;
    CopyToString128(title, info.title);
    // The same text: copied, not converted a second time (a start makes thousands of these).
    std::copy(std::begin(info.title), std::end(info.title), std::begin(info.shortTitle));
    CopyToString128(DisplayedUnit(unit), info.units);
    info.stepCount = std::max<std::int32_t>(static_cast<std::int32_t>(GetItemCount()) - 1, 0);
    info.defaultNormalizedValue = defaultNormalized;
    info.flags = flags;
    info.unitId = unitId;
    precision = 4;
    valueNormalized = std::clamp(static_cast<double>(defaultNormalized), 0.0, 1.0);
    if (std::isnan(defaultNormalized))
        valueNormalized = 0.0;
}

VstParam::~VstParam() = default;

const ParamValue& VstParam::GetValue() const
{
    // Refreshed by every reader, on any thread (the host's, the message thread, the audio
    // thread): the value object's float is one atomic word, so reads and refreshes never race.
    mValue.SetFloat(static_cast<float>(LoadNormalized()));
    return mValue;
}

void VstParam::OnValueStored(const ParamValue& value, std::int32_t controllerId)
{
    const float normalized = value.GetFloat();
    if (std::isnan(normalized)) {
        // A NaN would reach the host and the engine as the parameter's value: keep the last one.
        KLOG_AT("parameters", LOG_ERROR, "NaN value refused for parameter ", GetName());
        return;
    }
    if (static_cast<std::uint32_t>(controllerId) <= 1u)
        StoreNormalized(normalized);
    else
        setNormalized(normalized);
}

bool VstParam::setNormalized(Steinberg::Vst::ParamValue value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == LoadNormalized())
        return false;
    StoreNormalized(value);
    changed();
    return true;
}

void VstParam::SetName(const std::string& name)
{
    const std::string title = name.empty() ? std::string("Undefined") : name;
    BaseParameter::SetName(title);
    CopyToString128(title, info.title);
    // The same text: copied, not converted a second time (a start makes thousands of these).
    std::copy(std::begin(info.title), std::end(info.title), std::begin(info.shortTitle));
}

void VstParam::SetUnitText(const std::string& unit)
{
    SetUnit(unit);
    CopyToString128(DisplayedUnit(unit), info.units);
}

Steinberg::Vst::ParamValue VstParam::toPlain(Steinberg::Vst::ParamValue valueNormalized) const
{
    if (IsDiscrete()) {
        const auto count = static_cast<std::int32_t>(GetItemCount());
        if (count <= 0)
            return 0.0;
        const float scaled = static_cast<float>(count) * static_cast<float>(valueNormalized);
        // NaN or a value far out of range must not reach the float-to-integer conversion.
        if (!(scaled >= 0.0f))
            return 0.0;
        if (scaled >= static_cast<float>(count))
            return count - 1;
        return std::clamp(static_cast<std::int32_t>(scaled), 0, count - 1);
    }
    return mValueMapping.NormalizedToValue(static_cast<float>(valueNormalized));
}

Steinberg::Vst::ParamValue VstParam::toNormalized(Steinberg::Vst::ParamValue plainValue) const
{
    if (IsDiscrete()) {
        const auto lastIndex = static_cast<std::int32_t>(GetItemCount()) - 1;
        const float plain = static_cast<float>(plainValue);
        if (lastIndex <= 0 || !std::isfinite(plain))
            return 0.0;
        const float clampedPlain = std::clamp(plain, -2.0e9f, 2.0e9f);
        return static_cast<float>(static_cast<std::int32_t>(clampedPlain)) / static_cast<float>(lastIndex);
    }
    return mValueMapping.ValueToNormalized(static_cast<float>(plainValue));
}

void VstParam::toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const
{
    if (string == nullptr)
        return;
    std::memset(string, 0, sizeof(Steinberg::Vst::String128));
    const Steinberg::Vst::ParamValue plain = toPlain(valueNormalized);
    if (IsDiscrete()) {
        const auto index = static_cast<std::size_t>(plain);
        if (index < GetItemNames().size())
            CopyToString128(GetItemNames()[index], string);
        return;
    }
    const float magnitude = std::fabs(static_cast<float>(plain));
    const int decimals = magnitude >= 100.0f ? 0 : magnitude >= 10.0f ? 1 : magnitude >= 1.0f ? 2 : 3;
    char text[kStringUnits * 4];
    const auto [end, error] =
        std::to_chars(text, text + sizeof(text) - 1, static_cast<double>(static_cast<float>(plain)),
                      std::chars_format::fixed, decimals);
    const std::size_t length = error == std::errc() ? static_cast<std::size_t>(end - text) : 0;
    for (std::size_t i = 0; i < length && i < kStringUnits - 1; ++i)
        string[i] = static_cast<Steinberg::Vst::TChar>(text[i]);
}

bool VstParam::fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const
{
    if (string == nullptr)
        return false;
    const std::u16string text = FromHostString(string, kStringUnits - 1);
    if (!IsDiscrete()) {
        const std::optional<ScannedNumber> number = ScanDouble(Platform::FromUtf16(text));
        if (!number || !std::isfinite(number->value))
            return false;
        valueNormalized = toNormalized(number->value);
        return true;
    }
    if (text.empty())
        return false;
    const auto stepCount = static_cast<std::size_t>(info.stepCount);
    const auto& items = GetItemNames();
    // An item name wins over its position, even when the name is a number.
    for (std::size_t index = 0; index <= stepCount && index < items.size(); ++index) {
        if (Platform::ToUtf16(items[index]) == text) {
            valueNormalized = toNormalized(static_cast<double>(index));
            return true;
        }
    }
    const std::optional<std::int64_t> position = ScanInt64(Platform::FromUtf16(text));
    if (!position || *position < 0 || static_cast<std::uint64_t>(*position) > stepCount)
        return false;
    valueNormalized = toNormalized(static_cast<double>(*position));
    return true;
}

} // namespace Kestova::WrapperLib
