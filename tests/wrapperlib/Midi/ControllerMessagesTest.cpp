// The bytes each action sends, captured at a fake output, and a selection sending the controller's
// init actions.

#include "tests/wrapperlib/Midi/MidiTestSupport.h"

#include "support/TestSupport.h"
#include "wrapperlib/src/Midi/ControllerMessages.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace {

using namespace MidiTest;
using Manager = OutputMidiManager;

// Joins bytes with spaces and messages with " | ", so a whole sequence compares as one readable
// string: two messages become "B0 62 05 | B0 63 00". No messages give "".
std::string Hex(const std::vector<Bytes>& messages)
{
    std::ostringstream out;
    for (std::size_t m = 0; m < messages.size(); ++m) {
        out << (m == 0 ? "" : " | ");
        // setw holds for the next output only and is repeated for each byte, or 05 would print as
        // 5. The cast makes the stream print a number instead of a character.
        for (std::size_t i = 0; i < messages[m].size(); ++i)
            out << (i == 0 ? "" : " ") << std::uppercase << std::hex << std::setw(2) << std::setfill('0')
                << static_cast<int>(messages[m][i]);
    }
    return out.str();
}

// Puts a space before each byte, so "B" becomes " 42" and the result can be appended directly to a
// prefix that ends without a space.
std::string Ascii(const std::string& text)
{
    std::string hex;
    // unsigned char keeps bytes from 0x80 up positive; a signed char would be widened to a
    // negative int and print as FFFFFF...
    for (unsigned char c : text) {
        std::ostringstream out;
        out << " " << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c);
        hex += out.str();
    }
    return hex;
}

// Builds by hand what the file loader would produce, without the loader's checks. That lets the
// cases try combinations a file can't contain, such as item 0 without a list. `onValue` -1 means
// none was given.
Manager::ActionDesc Action(std::uint32_t type, std::uint32_t version, std::int32_t item, std::vector<std::int32_t> items = {},
                           std::int32_t onValue = -1)
{
    Manager::ActionDesc action;
    action.type = type;
    action.version = version;
    // 3 is the id for which the fixture's lookup has a descriptor. The RPN and NRPN encodings
    // depend on it.
    action.paramId = 3;
    action.itemId = item;
    action.items = std::move(items);
    action.onValue = onValue;
    return action;
}

// Calls the encoding functions directly on a fake output. Neither a file nor the sending queue
// takes part, so the bytes can be read as soon as a call returns.
class ControllerMessages : public ::testing::Test
{
protected:
    ControllerMessages()
    {
        // Answers null for ids other than 3, which the last check of the RPN test uses. The lambda
        // reads the fixture's descriptor at call time, so a test may change its range between
        // sends.
        manager.SetDescriptorLookup([this](std::uint32_t id) { return id == 3 ? &descriptor : nullptr; });
        output.ports = ports.get();
    }
    std::string Send(const Manager::ActionDesc& action, const ParamValue& value)
    {
        ports->Clear();
        // The table has two slots per type, version 1 first: type 3 at version 2 is 3 * 2 + 2 - 1
        // = 7. The version must be 1 or 2, as another value would reach a neighbouring type's
        // slot.
        const ActionHandler handler = kActionHandlers[action.type * 2 + action.version - 1];
        // An empty slot is a type the version does not support. The text tells it apart from "",
        // which means that a handler ran and sent nothing.
        if (handler == nullptr)
            return "no handler";
        handler(output, action, value, manager);
        return Hex(ports->SentBytes());
    }

    ParamTable params;
    std::shared_ptr<FakeMidiPorts> ports = std::make_shared<FakeMidiPorts>();
    Manager manager{params, ports};
    FakeMidiPorts::Output output;
    ParamDescriptor descriptor;
};

// Expected strings are complete messages from F0 to F7, the start and end of a MIDI SysEx. The
// named prefixes keep the part that varies, item and value, visible in each row.
TEST_F(ControllerMessages, EachEncodingSendsItsExactBytes)
{
    const std::string v1 = "F0 7D 5A 50 02 02 03 ";
    const std::string v2 = "F0 7D 5A 50 7F 42 02 00 00 ";
    const std::string led = "F0 7D 5A 50 7F 42 02 00 10 ";
    const std::string color = "F0 7D 5A 50 7F 42 02 00 11 ";
    // Unlike the others this prefix has no space at its end, because Ascii begins with one.
    const std::string display = "F0 7D 5A 50 7F 42 04 00 60 01";
    struct Case
    {
        const char* what;
        Manager::ActionDesc action;
        ParamValue value;
        std::string bytes;
    };
    // At version 1, 0.5 sends 0x40 = 64 and 1.0 stops at 0x7F, while 0x8C keeps its low seven
    // bits, 0x0C. A version 2 list first turns off its items and then lights the selected one: 0.5
    // of {5, 6, 7} lights 6. Entry 0 stands for no item, so {0, 9} at 0.2 only turns 9 off. A
    // single LED lights above 0.5, not at it.
    const Case cases[] = {
        {"SetValueV1 at 0.5", Action(Manager::kSetValue, 1, 12), 0.5f, v1 + "0C 40 F7"},
        {"SetValueV1 at 1.0", Action(Manager::kSetValue, 1, 12), 1.0f, v1 + "0C 7F F7"},
        {"SetValueV1 with onvalue 100", Action(Manager::kSetValue, 1, 12, {}, 100), 0.2f, v1 + "0C 64 F7"},
        {"SetValueV1 masks to 7 bits", Action(Manager::kSetValue, 1, 0x8C), 0.0f, v1 + "0C 00 F7"},
        {"SetLedV1", Action(Manager::kSetLed, 1, 3), 1.0f, "F0 7D 5A 50 02 08 03 03 7F F7"},
        {"a list at 0.5", Action(Manager::kSetValue, 2, 0, {5, 6, 7}), 0.5f,
         v2 + "05 00 F7 | " + v2 + "06 00 F7 | " + v2 + "07 00 F7 | " + v2 + "06 7F F7"},
        {"a list at 1.0", Action(Manager::kSetValue, 2, 0, {5, 6, 7}, 90), 1.0f,
         v2 + "05 00 F7 | " + v2 + "06 00 F7 | " + v2 + "07 00 F7 | " + v2 + "07 5A F7"},
        {"a list whose entry 0 is selected", Action(Manager::kSetValue, 2, 0, {0, 9}), 0.2f, v2 + "09 00 F7"},
        {"SetLedV2 at 0.5", Action(Manager::kSetLed, 2, 8, {}, 33), 0.5f, led + "08 00 F7"},
        {"SetLedV2 at 0.51", Action(Manager::kSetLed, 2, 8, {}, 33), 0.51f, led + "08 21 F7"},
        {"an LED list", Action(Manager::kSetLed, 2, 0, {1, 2}), 0.9f, led + "01 00 F7 | " + led + "02 00 F7 | " + led + "02 7F F7"},
        {"SetLedColor on a list at 0", Action(Manager::kSetLedColor, 2, 0, {3, 4}, 5), 0.0f,
         color + "03 05 F7 | " + color + "04 05 F7"},
        {"SetLedColor on one item", Action(Manager::kSetLedColor, 2, 3, {}, 5), 0.4f, color + "03 00 F7"},
        {"an item 0 without list", Action(Manager::kSetValue, 2, 0), 1.0f, ""},
        {"the display, padded", Action(Manager::kLcd, 2, 0), Text("Cutoff:\n1200 Hz"),
         display + Ascii("Cutoff:") + " 00 02" + Ascii("1200 Hz         ") + " 00 F7"},
        {"the display, 20 bytes", Action(Manager::kLcd, 2, 0), Text("ABCDEFGHIJKLMNOPQRST"),
         display + Ascii("ABCDEFGHIJKLMNOP") + " 00 02" + Ascii("QRST            ") + " 00 F7"},
        {"the display stops a line at a NUL", Action(Manager::kLcd, 2, 0), Text(std::string("Pad\0x\nB", 7)),
         display + Ascii("Pad") + " 00 02" + Ascii("B               ") + " 00 F7"},
        {"the display ignores a float", Action(Manager::kLcd, 2, 0), 0.5f, ""},
        {"no colour at version 1", Action(Manager::kSetLedColor, 1, 3), 1.0f, "no handler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Send(c.action, c.value), c.bytes);
    }
    // The 46 bytes are 10 of prefix, 16 characters, 2 between the lines, 16 characters and 2 at
    // the end. In hex with single spaces that is 46 * 3 - 1 = 137 characters.
    EXPECT_EQ(Send(Action(Manager::kLcd, 2, 0), Text("ABCDEFGHIJKLMNOPQRST")).size(), 46u * 3 - 1)
        << "the longest message";
}

// Both kinds send number LSB, number MSB, value LSB, value MSB, as control changes with status B0.
// The parameter's range comes from the descriptor, so the test sets it before each send.
TEST_F(ControllerMessages, RpnAndNrpnSendFourControlChangesOnChannelOne)
{
    struct Case
    {
        const char* what;
        Manager::ActionDesc action;
        float maximum; // of the parameter's plain range
        float value;
        std::string bytes;
    };
    // The bytes are 7-bit halves. 300 is 2 * 128 + 44, hence 2C and 02; its value bytes 19 and 13
    // make 19 * 128 + 25 = 2457. A full value gives 63 * 128 + 127 = 8191. The 16384 in the NRPN
    // key does not reach the bytes, which carry just 5. A value that can't be encoded sends
    // nothing at all, rather than a clipped one.
    const Case cases[] = {
        {"NRPN 16384 + 5 at 0.25", Action(Manager::kNrpn, 1, 16384 + 5), 1.0f, 0.25f, "B0 62 05 | B0 63 00 | B0 26 00 | B0 06 10"},
        {"RPN 300 at 0.3", Action(Manager::kRpn, 1, 300), 1.0f, 0.3f, "B0 64 2C | B0 65 02 | B0 26 19 | B0 06 13"},
        {"a full value keeps 14 bits", Action(Manager::kRpn, 1, 1), 1.0f, 1.0f, "B0 64 01 | B0 65 00 | B0 26 7F | B0 06 3F"},
        {"an encoding of 16384 sends nothing", Action(Manager::kRpn, 1, 1), 2.0f, 1.0f, ""},
        {"beyond the normalized range", Action(Manager::kNrpn, 1, 1), 1.0f, 1.5f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        descriptor.mValueMapping.minimum = 0.0f;
        descriptor.mValueMapping.maximum = c.maximum;
        EXPECT_EQ(Send(c.action, c.value), c.bytes);
    }
    // JUCE's generator makes the same sequence (its channel part taken away).
    descriptor.mValueMapping.maximum = 1.0f;
    const std::string ours = Send(Action(Manager::kNrpn, 1, 16384 + 5), 0.25f);
    std::vector<Bytes> juceBytes;
    // 2048 is what the bytes 00 and 10 of the first case stand for: 16 * 128 + 0. The arguments
    // are channel 1, parameter 5, the value, NRPN, and 14-bit values.
    for (const auto metadata : juce::MidiRPNGenerator::generate(1, 5, 2048, true, true)) {
        const auto message = metadata.getMessage();
        // Copies the bytes, because `message` and its data end with the loop pass.
        juceBytes.emplace_back(message.getRawData(), message.getRawData() + message.getRawDataSize());
    }
    EXPECT_EQ(ours, Hex(juceBytes));
    // Without a descriptor nothing is sent.
    Manager::ActionDesc unknown = Action(Manager::kRpn, 1, 1);
    // The lookup answers null for 4, so the handler has no range to encode with.
    unknown.paramId = 4;
    EXPECT_EQ(Send(unknown, 0.5f), "");
}

// Goes through the manager from file to device: loading, finding a device, opening it and sending
// the init actions. Listening is never started, so these sends do not depend on it.
TEST_F(ControllerMessages, SelectingAKeyboardOpensItsDeviceAndSendsItsInitActions)
{
    ZephTest::ScratchFolder folder;
    const std::string path = (folder.Path() / "controllers.prefmidi.xml").string();
    // "Off" is the default and its device is absent, so nothing is open after the load and the
    // later selection of "K" is what opens the output.
    ZephTest::WriteFile(path, "<rootnode><defaultcontroller name=\"Off\"/><controller name=\"Off\" midiname=\"None\"/>"
                              "<controller name=\"K\" midiname=\"Keys\" midiname=\"Keys mk2\">"
                              "<action type=\"set_led\" version=\"1\" init=\"\" itemid=\"1\"/>"
                              "<action type=\"set_value\" version=\"2\" init=\"\"><item itemid=\"5\"/><item itemid=\"6\"/></action>"
                              "<action type=\"set_led\" version=\"2\" init=\"\" itemid=\"2\" onvalue=\"0\"/>"
                              "</controller></rootnode>");
    // The second entry merely begins with a wanted name. It stands before the exact one, so a
    // match by prefix would open index 1 instead of 2.
    ports->outputs = {"Other", "Keys mk2 MIDI 1", "Keys mk2"};
    // The file has init actions only and names no parameter, so a lookup that knows nothing is
    // enough.
    ASSERT_TRUE(manager.LoadControllersFile(path, [](const std::string&) { return -1; }));
    EXPECT_EQ(manager.GetCurrentControllerName(), "Off");
    EXPECT_FALSE(manager.HasOutput()) << "its device is not there";
    // Looks through the loaded controllers for one whose device is present. It reports the name
    // and leaves the selection to the caller.
    EXPECT_EQ(manager.FindControllerDevices(), "K");

    manager.SetCurrentControllerByName("K");
    EXPECT_TRUE(manager.HasOutput());
    EXPECT_EQ(manager.GetCurrentOutputDeviceName(), "Keys mk2") << "the first listed device that equals a name";
    EXPECT_EQ(ports->opened, (std::vector<std::size_t>{2}));
    const std::string v2 = "F0 7D 5A 50 7F 42 02 00 00 ";
    // An init action has no parameter value and is sent as if fully on: the list lights its last
    // item, 6, with 7F. The LED with onvalue 0 sends 00, so 0 is a real value and not taken for a
    // missing one. The messages are there as soon as the selection returns.
    EXPECT_EQ(Hex(ports->SentBytes()), "F0 7D 5A 50 02 08 03 01 7F F7 | " + v2 + "05 00 F7 | " + v2 + "06 00 F7 | " + v2
                                           + "06 7F F7 | F0 7D 5A 50 7F 42 02 00 10 02 00 F7");

    // Another controller releases the output; a name the file does not know opens nothing.
    manager.SetCurrentControllerByName("Elsewhere");
    EXPECT_EQ(manager.GetCurrentControllerName(), "Elsewhere");
    EXPECT_FALSE(manager.HasOutput());
    EXPECT_EQ(manager.GetCurrentOutputDeviceName(), "");
}

} // namespace
