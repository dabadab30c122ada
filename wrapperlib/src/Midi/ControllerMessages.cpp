/*
 * Turns parameter values into the messages that drive a controller's values, LEDs, display and
 * RPN/NRPN parameters. The handlers share one signature and stand in a table at the end. The value
 * and LED handlers choose items and bytes, then SendItem frames each pair as SysEx; the display
 * handler builds its own frame, and the RPN ones send control changes. All of them end in
 * SendMidiBytes, which logs the bytes when debug logging is on and passes them to the port.
 */
#include "wrapperlib/src/Midi/ControllerMessages.h"

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <sstream>

namespace Kestova::WrapperLib {

namespace {

using Action = OutputMidiManager::ActionDesc;

// The longest message: the display's header, two 16-byte lines and their framing.
constexpr std::size_t kMaxMessageBytes = 46;
constexpr std::size_t kLineBytes = 16;

// Builds a message in a fixed array, without allocating. Bytes beyond the capacity are dropped, so
// a new layout that is longer needs a larger kMaxMessageBytes.
struct MessageBuffer
{
    std::array<std::uint8_t, kMaxMessageBytes> bytes{};
    std::size_t count = 0;

    void Add(std::uint8_t byte)
    {
        if (count < bytes.size())
            bytes[count++] = byte;
    }
    void Send(IMidiOutputPort& output) const { SendMidiBytes(output, bytes.data(), count); }
};

// The byte for "on": the action's own, where 0 counts as set, or 127 when it is negative.
std::int32_t OnValue(const Action& action)
{
    return action.onValue >= 0 ? action.onValue : 127;
}

float FloatOf(const ParamValue& value)
{
    // Data values and NaN count as 0, so the comparisons and scaling that follow work on a number.
    const float v = value.HoldsData() ? 0.0f : value.GetFloat();
    return std::isnan(v) ? 0.0f : v;
}

// trunc(n * v) limited to 0..n - 1.
std::size_t SelectedPosition(std::size_t count, float v)
{
    // With 4 items, 0.5 gives position 2, while 1.0 gives 4 and is limited to 3. Callers index a
    // list with the result, so they rule out an empty list first.
    const double position = std::trunc(static_cast<double>(count) * static_cast<double>(v));
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(position > 0.0))
        return 0;
    return position >= static_cast<double>(count) ? count - 1 : static_cast<std::size_t>(position);
}

std::string JoinItems(const std::vector<std::int32_t>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(items[i]);
    return text;
}

// Selects the fixed bytes SendItem writes around the item and value. The two V1 layouts share one
// header, the other three a longer one.
enum class Layout
{
    kValueV1,
    kLedV1,
    kValueV2,
    kLedV2,
    kLedColor,
};

void SendItem(IMidiOutputPort& output, const OutputMidiManager& manager, Layout layout, std::int32_t item,
              std::int32_t value)
{
    // The manufacturer id follows F0 directly in both forms. Item 5 with value 100 gives 02 02 03
    // 05 64 after the id for kValueV1, and 7F 42 02 00 10 05 64 for kLedV2, then F7.
    const auto& id = manager.GetManufacturerId();
    MessageBuffer message;
    message.Add(0xF0);
    for (std::uint8_t byte : id)
        message.Add(byte);
    const bool version1 = layout == Layout::kValueV1 || layout == Layout::kLedV1;
    if (version1) {
        message.Add(0x02);
        message.Add(layout == Layout::kValueV1 ? 0x02 : 0x08);
        message.Add(0x03);
        // SysEx data bytes must stay below 80, so the top bit is cleared.
        message.Add(static_cast<std::uint8_t>(item & 0x7F));
        message.Add(static_cast<std::uint8_t>(value & 0x7F));
    } else {
        message.Add(0x7F);
        message.Add(0x42);
        message.Add(0x02);
        message.Add(0x00);
        message.Add(layout == Layout::kValueV2 ? 0x00 : layout == Layout::kLedV2 ? 0x10 : 0x11);
        // The loader refuses items beyond 127 for these layouts.
        message.Add(static_cast<std::uint8_t>(item & 0xFF));
        message.Add(static_cast<std::uint8_t>(value & 0x7F));
    }
    message.Add(0xF7);
    message.Send(output);
}

void SetValue(Layout layout, IMidiOutputPort& output, const Action& action, const ParamValue& value,
              const OutputMidiManager& manager)
{
    const float v = FloatOf(value);
    // A non-zero itemId addresses a single item; otherwise the value picks one out of the list.
    if (action.itemId != 0) {
        // A configured onValue is sent whatever the parameter's value is; only a negative one lets
        // the value through.
        std::int32_t byte = action.onValue;
        if (byte < 0) {
            // 0.5 becomes 64, and 1.0 becomes 128, which is limited to 127.
            const double scaled = std::trunc(static_cast<double>(v) * 128.0);
            byte = scaled < 0.0 ? 0 : scaled > 127.0 ? 127 : static_cast<std::int32_t>(scaled);
        }
        KLOG_WHEN_ENABLED("midi", LOG_DEBUG, "SetValue: itemid ", action.itemId, ", value ", byte, " (float val: ", v, ")");
        SendItem(output, manager, layout, action.itemId, byte);
        return;
    }
    if (action.items.empty())
        return;
    KLOG_WHEN_ENABLED("midi", LOG_DEBUG, "SetValue: set itemids [", JoinItems(action.items), "] values to 0.");
    // All items are cleared before one is set; in the other order the selected item would be
    // cleared again. A 0 in the list has no item behind it but keeps its position.
    for (std::int32_t item : action.items)
        if (item != 0)
            SendItem(output, manager, layout, item, 0);
    // For items 11, 12, 13 and a value of 0.5, trunc(1.5) is 1 and item 12 is set. If the position
    // holds 0, all items stay cleared.
    const std::int32_t selected = action.items[SelectedPosition(action.items.size(), v)];
    if (selected != 0) {
        KLOG_WHEN_ENABLED("midi", LOG_DEBUG, "SetValue: set itemid ", selected, " value to ", OnValue(action));
        SendItem(output, manager, layout, selected, OnValue(action));
    }
}

void SetLed(Layout layout, IMidiOutputPort& output, const Action& action, const ParamValue& value,
            const OutputMidiManager& manager)
{
    const float v = FloatOf(value);
    if (action.itemId != 0) {
        // Strictly above one half: 0.5 itself turns the LED off.
        const std::int32_t byte = v > 0.5f ? OnValue(action) : 0;
        KLOG_WHEN_ENABLED("midi", LOG_DEBUG, "SetLed: itemid ", action.itemId, ", LED value ", byte, " (float val: ", v, ")");
        SendItem(output, manager, layout, action.itemId, byte);
        return;
    }
    if (action.items.empty())
        return;
    KLOG_WHEN_ENABLED("midi", LOG_DEBUG, "SetLed: set itemids [", JoinItems(action.items), "] LEDs to 0.");
    // Same order as in SetValue: every LED off first, then the selected one on, so at most one
    // group member stays lit.
    for (std::int32_t item : action.items)
        if (item != 0)
            SendItem(output, manager, layout, item, 0);
    const std::int32_t selected = action.items[SelectedPosition(action.items.size(), v)];
    if (selected != 0) {
        KLOG_WHEN_ENABLED("midi", LOG_DEBUG, "SetLed: set itemid ", selected, " LED to ", OnValue(action));
        SendItem(output, manager, layout, selected, OnValue(action));
    }
}

} // namespace

void SendMidiBytes(IMidiOutputPort& output, const std::uint8_t* bytes, std::size_t count)
{
    // The text is built only when it will be logged, since every message passes through here. The
    // bytes F0 7F appear as "f0 7f ".
    if (CLog::GetInstance()->IsEnabled("midi", LOG_DEBUG)) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += kDigits[bytes[i] >> 4];
            text += kDigits[bytes[i] & 0x0F];
            text += ' ';
        }
        CLog::GetInstance()->Log("midi", LOG_DEBUG, text);
    }
    output.Send(bytes, count);
}

void SendMidiMessage(IMidiOutputPort& output, const juce::MidiMessage& message)
{
    SendMidiBytes(output, message.getRawData(), static_cast<std::size_t>(message.getRawDataSize()));
}

void SetValueV1(IMidiOutputPort& output, const Action& action, const ParamValue& value, const OutputMidiManager& manager)
{
    SetValue(Layout::kValueV1, output, action, value, manager);
}

void SetValueV2(IMidiOutputPort& output, const Action& action, const ParamValue& value, const OutputMidiManager& manager)
{
    SetValue(Layout::kValueV2, output, action, value, manager);
}

void SetLedV1(IMidiOutputPort& output, const Action& action, const ParamValue& value, const OutputMidiManager& manager)
{
    SetLed(Layout::kLedV1, output, action, value, manager);
}

void SetLedV2(IMidiOutputPort& output, const Action& action, const ParamValue& value, const OutputMidiManager& manager)
{
    SetLed(Layout::kLedV2, output, action, value, manager);
}

void SetLedColor(IMidiOutputPort& output, const Action& action, const ParamValue& value, const OutputMidiManager& manager)
{
    const float v = FloatOf(value);
    if (action.itemId != 0) {
        const std::int32_t byte = v > 0.5f ? OnValue(action) : 0;
        KLOG_WHEN_ENABLED("midi", LOG_DEBUG, "SetLedColor: itemid ", action.itemId, ", LED color", byte, " (float val: ", v,
                          ")");
        SendItem(output, manager, Layout::kLedColor, action.itemId, byte);
        return;
    }
    if (action.items.empty())
        return;
    // Unlike SetLed, a list here is not a choice: each item gets the same colour byte and the
    // parameter's value plays no part.
    const std::int32_t byte = OnValue(action);
    KLOG_WHEN_ENABLED("midi", LOG_DEBUG, "SetLed: set itemids [", JoinItems(action.items), "] LEDs color to ", byte);
    for (std::int32_t item : action.items)
        if (item != 0)
            SendItem(output, manager, Layout::kLedColor, item, byte);
}

void DisplayString(IMidiOutputPort& output, const Action&, const ParamValue& value, const OutputMidiManager& manager)
{
    // Shows data values only; a number or an empty text leaves the display as it is.
    if (!value.HoldsData() || value.GetByteCount() == 0)
        return;
    const auto* text = value.GetDataBytes();
    const std::size_t size = static_cast<std::size_t>(value.GetByteCount());
    KLOG_WHEN_ENABLED("midi", LOG_DEBUG, "DisplayString: value ",
                      std::string(reinterpret_cast<const char*>(text), size));

    std::array<std::uint8_t, kLineBytes> line1{};
    std::array<std::uint8_t, kLineBytes> line2{};
    std::size_t position = 0;
    std::size_t length1 = 0;
    while (position < size && length1 < kLineBytes && text[position] != '\n')
        line1[length1++] = text[position++];
    // A line 1 cut at 16 bytes did not end at a line feed: line 2 starts right after it.
    if (length1 < kLineBytes && position < size && text[position] == '\n')
        ++position;
    std::size_t length2 = 0;
    while (position < size && length2 < kLineBytes && text[position] != '\n')
        line2[length2++] = text[position++];
    for (; length2 < kLineBytes; ++length2)
        line2[length2] = ' ';

    // With a three-byte id and two full lines this comes to 1 + 3 + 6 + 16 + 2 + 16 + 2 = 46
    // bytes, exactly the buffer's capacity.
    MessageBuffer message;
    message.Add(0xF0);
    for (std::uint8_t byte : manager.GetManufacturerId())
        message.Add(byte);
    for (std::uint8_t byte : {0x7F, 0x42, 0x04, 0x00, 0x60, 0x01})
        message.Add(byte);
    const auto addLine = [&](const std::array<std::uint8_t, kLineBytes>& line, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            // Clearing the top bit keeps each byte valid inside SysEx. A byte that becomes 0 ends
            // the line early, because 00 is what closes a line in this message.
            const auto byte = static_cast<std::uint8_t>(line[i] & 0x7F);
            if (byte == 0)
                break;
            message.Add(byte);
        }
    };
    // "AB", a line feed and "CD" give 41 42 00 02 43 44, fourteen spaces and 00.
    addLine(line1, length1);
    message.Add(0x00);
    message.Add(0x02);
    addLine(line2, kLineBytes);
    message.Add(0x00);
    message.Add(0xF7);
    message.Send(output);
}

void SendRpnValue(bool nrpn, IMidiOutputPort& output, const Action& action, const ParamValue& value,
                  const OutputMidiManager& manager)
{
    const ParamDescriptor* descriptor = manager.GetDescriptor(action.paramId);
    if (descriptor == nullptr || value.HoldsData())
        return;
    const float v = value.GetFloat();
    // Normalized values only: NaN and anything outside 0..1 send nothing.
    if (!(v >= 0.0f && v <= 1.0f))
        return;
    // The mapping turns the normalized value into the parameter's own; its sign picks the branch
    // below.
    const double c = descriptor->mValueMapping.NormalizedToValue(v);
    // A scale factor of 0 counts as not set and becomes 1.
    const double scale = descriptor->mRpnScaleFactor != 0.0f ? descriptor->mRpnScaleFactor : 1.0;
    const double magnitude = std::trunc(std::fabs(c) * 8192.0 * scale);
    // Keeps the conversion to an integer defined: casting an infinite or far too large double
    // would not be.
    if (!std::isfinite(magnitude) || magnitude > 1.0e9)
        return;
    auto x = static_cast<std::int64_t>(magnitude);
    if (c >= 0.0) {
        // 8192 is the code for the most negative value, so the positive end stops one below: with
        // a scale of 1, 1.0 sends 8191.
        if (x == 8192)
            x = 8191;
        if (x == 4096)
            x = 4095;
    } else {
        // Negative values use 14-bit two's complement: -0.5 at a scale of 1 gives 16384 - 4096 =
        // 12288.
        x = 16384 - x;
        // A magnitude truncated to 0 would give 16384, which needs a 15th bit, so it becomes
        // 16383.
        if (x == 16384)
            x = 16383;
    }
    // Whatever does not fit in 14 bits is not sent at all, rather than sent with its upper bits
    // cut off.
    if (x < 0 || x > 16383)
        return;
    const auto number = static_cast<std::uint32_t>(action.itemId);
    KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "==> MSB : ", (x >> 7) & 0x7F, " LSB : ", x & 0x7F, " / Param : ", action.itemId,
                      " / ValueNorm : ", v, " / Data Sent : ", x);
    const int data = static_cast<int>(x);
    // The parameter number is selected first, low 7 bits then high, because the data entry
    // messages after it apply to the selected parameter. They go on channel 1.
    SendMidiMessage(output, juce::MidiMessage::controllerEvent(1, nrpn ? 0x62 : 0x64, static_cast<int>(number & 0x7F)));
    SendMidiMessage(output, juce::MidiMessage::controllerEvent(1, nrpn ? 0x63 : 0x65, static_cast<int>((number >> 7) & 0x7F)));
    // Low 7 bits first, then the high ones: 12288 is sent as 0 and then 96.
    SendMidiMessage(output, juce::MidiMessage::controllerEvent(1, 0x26, data & 0x7F));
    SendMidiMessage(output, juce::MidiMessage::controllerEvent(1, 0x06, data >> 7));
}

void SendRpn(IMidiOutputPort& output, const Action& action, const ParamValue& value, const OutputMidiManager& manager)
{
    SendRpnValue(false, output, action, value, manager);
}

void SendNrpn(IMidiOutputPort& output, const Action& action, const ParamValue& value, const OutputMidiManager& manager)
{
    SendRpnValue(true, output, action, value, manager);
}

// Handlers are found by position, so an entry cannot be moved or removed without shifting the
// others. Positions 4, 6, 8 and 9 are null, and a caller has to test for that before calling.
const std::array<ActionHandler, 14> kActionHandlers{
    SetValueV1, SetValueV2, SetLedV1, SetLedV2, nullptr, SetLedColor, nullptr, DisplayString,
    nullptr,    nullptr,    SendRpn,  SendRpn,  SendNrpn, SendNrpn,
};

} // namespace Kestova::WrapperLib
