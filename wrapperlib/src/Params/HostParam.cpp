/*
 * Converts a host parameter's value between the host's normalised number, a plain value and a
 * text, and fills the record the host lists it by. Both text directions go through the number
 * conversions: ToString calls ToPlain and FromString ends in ToNormalized, so a discrete parameter
 * counts in item positions and a continuous one follows its mapping everywhere. Text is UTF-8 on
 * this side and UTF-16 in fixed 128-unit buffers on the host's. HostValueFormat only refers to the
 * parameter's items and mapping, so it must not outlive them.
 */
#include "wrapperlib/src/Params/HostParam.h"

#include "basictools/strings/NumberParse.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace Kestova::WrapperLib {

namespace {

// Length of the SDK's String128 in code units, terminator included: 127 units of text fit.
constexpr std::size_t kStringUnits = 128;

// Ends at the terminator or after maxUnits, whichever comes first, so a buffer without a
// terminator is not read past the limit.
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
    // A text shorter than four characters, such as "s", compares unequal here and is returned
    // unchanged at the end.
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
    // Only the part that fits is tested. An ASCII byte is one UTF-16 unit, so a non-ASCII
    // character after the first 127 bytes would be cut off on the slower path as well.
    if (std::all_of(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(asciiCount),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (std::size_t i = 0; i < asciiCount; ++i)
            destination[i] = static_cast<Steinberg::Vst::TChar>(utf8[i]);
        // Units after the terminator keep their old content; callers that want them zero clear the
        // buffer first, as FillParameterInfo and ToString do.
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

void FillParameterInfo(Steinberg::Vst::ParameterInfo& info, std::uint32_t id, const std::string& title,
                       const std::string& unit, std::int32_t stepCount, double defaultNormalized,
                       std::int32_t flags, std::int32_t unitId)
{
    // Whole, as the SDK copies its record: nothing of the caller's buffer is left past the texts.
    info = {};
    info.id = id;
    CopyToString128(title, info.title);
    // The same text: copied, not converted a second time (a start makes thousands of these).
    std::copy(std::begin(info.title), std::end(info.title), std::begin(info.shortTitle));
    CopyToString128(DisplayedUnit(unit), info.units);
    info.stepCount = stepCount;
    info.defaultNormalizedValue = defaultNormalized;
    info.flags = flags;
    info.unitId = unitId;
}

// A discrete range is split into as many equal parts as there are items, and the value's part is
// its position. With 4 items, 0.5 gives 4 * 0.5 = 2; 1.0 would give 4 and is held at 3, the last
// position.
Steinberg::Vst::ParamValue HostValueFormat::ToPlain(Steinberg::Vst::ParamValue normalized) const
{
    if (discrete) {
        const auto count = static_cast<std::int32_t>(items.size());
        if (count <= 0)
            return 0.0;
        const float scaled = static_cast<float>(count) * static_cast<float>(normalized);
        // NaN or a value far out of range must not reach the float-to-integer conversion.
        if (!(scaled >= 0.0f))
            return 0.0;
        if (scaled >= static_cast<float>(count))
            return count - 1;
        return std::clamp(static_cast<std::int32_t>(scaled), 0, count - 1);
    }
    return mapping.NormalizedToValue(static_cast<float>(normalized));
}

// Divides by the last position, not by the item count as ToPlain multiplies. With 4 items,
// position 2 becomes 2 / 3 = 0.667, and ToPlain turns that into 2.67 and so back into 2.
Steinberg::Vst::ParamValue HostValueFormat::ToNormalized(Steinberg::Vst::ParamValue plainValue) const
{
    if (discrete) {
        const auto lastIndex = static_cast<std::int32_t>(items.size()) - 1;
        const float plain = static_cast<float>(plainValue);
        // One item or none leaves no span to divide by, so the result is 0 before the division is
        // reached.
        if (lastIndex <= 0 || !std::isfinite(plain))
            return 0.0;
        // Keeps the integer conversion within int32, which ends near 2.147e9. The fraction is
        // dropped, so 2.9 counts as position 2, and the result is not held to 0..1: position 5 of
        // 4 items gives 5 / 3.
        const float clampedPlain = std::clamp(plain, -2.0e9f, 2.0e9f);
        return static_cast<float>(static_cast<std::int32_t>(clampedPlain)) / static_cast<float>(lastIndex);
    }
    return mapping.ValueToNormalized(static_cast<float>(plainValue));
}

void HostValueFormat::ToString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const
{
    if (string == nullptr)
        return;
    // The number path below writes no terminator of its own and relies on these zeros; an index
    // without an item leaves the text empty.
    std::memset(string, 0, sizeof(Steinberg::Vst::String128));
    const Steinberg::Vst::ParamValue plain = ToPlain(normalized);
    if (discrete) {
        const auto index = static_cast<std::size_t>(plain);
        if (index < items.size())
            CopyToString128(items[index], string);
        return;
    }
    const float magnitude = std::fabs(static_cast<float>(plain));
    // Fewer decimals as the number grows: 0.5 is shown as 0.500, 2.5 as 2.50, 25 as 25.0 and 250
    // as 250. The choice precedes rounding, so 9.999 becomes 10.00.
    const int decimals = magnitude >= 100.0f ? 0 : magnitude >= 10.0f ? 1 : magnitude >= 1.0f ? 2 : 3;
    char text[kStringUnits * 4];
    // to_chars ignores the locale, so the decimal sign is a point on every system. It writes no
    // terminator either, hence the length taken from its end pointer.
    const auto [end, error] =
        std::to_chars(text, text + sizeof(text) - 1, static_cast<double>(static_cast<float>(plain)),
                      std::chars_format::fixed, decimals);
    const std::size_t length = error == std::errc() ? static_cast<std::size_t>(end - text) : 0;
    for (std::size_t i = 0; i < length && i < kStringUnits - 1; ++i)
        string[i] = static_cast<Steinberg::Vst::TChar>(text[i]);
}

// `normalized` is written only on success; a refused text leaves the caller's value as it was.
bool HostValueFormat::FromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& normalized) const
{
    if (string == nullptr)
        return false;
    const std::u16string text = FromHostString(string, kStringUnits - 1);
    if (!discrete) {
        const std::optional<ScannedNumber> number = ScanDouble(Platform::FromUtf16(text));
        if (!number || !std::isfinite(number->value))
            return false;
        normalized = ToNormalized(number->value);
        return true;
    }
    if (text.empty())
        return false;
    // stepCount is the last position, not the number of items, so both tests below include it.
    // With items "4", "8" and "16", the text "8" matches a name and gives position 1, while "2"
    // matches none and is read as position 2.
    const auto steps = static_cast<std::size_t>(stepCount);
    // An item name wins over its position, even when the name is a number.
    for (std::size_t index = 0; index <= steps && index < items.size(); ++index) {
        if (Platform::ToUtf16(items[index]) == text) {
            normalized = ToNormalized(static_cast<double>(index));
            return true;
        }
    }
    const std::optional<std::int64_t> position = ScanInt64(Platform::FromUtf16(text));
    if (!position || *position < 0 || static_cast<std::uint64_t>(*position) > steps)
        return false;
    normalized = ToNormalized(static_cast<double>(*position));
    return true;
}

} // namespace Kestova::WrapperLib
