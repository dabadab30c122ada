// The controller description file: every rule the reader checks, with its message, and what a
// good file loads into.

#include "tests/wrapperlib/Midi/MidiTestSupport.h"

#include "basictools/Exception.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include <gtest/gtest.h>

namespace {

using namespace MidiTest;
using Manager = OutputMidiManager;

// Ids are free choices here: SetUp registers them under the names that the XML bodies use, and the
// good-file test expects them back as `paramId`.
constexpr std::uint32_t kFileCutoff = 3;
// The three items matter: an item list for this parameter must have exactly three entries, so the
// case with two is refused and the good file's 5, off, 7 is accepted.
constexpr std::uint32_t kFileMode = 7; // three items
constexpr std::uint32_t kDisplay = 9;

// Each test gets a fresh manager over fake ports and its own scratch folder. A test writes XML
// with Write or Keyboard, then passes the path to Load when it expects success, or to LoadError
// when it wants the text of the exception.
class ControllerFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These must be in the table before a load, because the loader turns parameter names into
        // ids while it reads the actions.
        params.Add(kFileCutoff, "Cutoff");
        params.Add(kFileMode, "Mode", {"Saw", "Square", "Noise"});
        // The count constructor is needed here: it makes a text of 32 NUL characters, where a
        // literal "\0" would give an empty string. This is the text parameter the display actions
        // refer to.
        params.Add(kDisplay, "Display", {}, Text(std::string(32, '\0')));
    }

    // Wraps `body` in the XML declaration and the root element, so callers pass just the root's
    // children. Nothing in `body` is escaped or checked, which lets the tests write broken files
    // too.
    std::string Write(const std::string& body)
    {
        // The name is fixed, so a second Write in the same test replaces the first file and
        // returns the same path. Load one file before writing the next.
        const std::string path = (folder.Path() / "controllers.prefmidi.xml").string();
        ZephTest::WriteFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>" + body + "</rootnode>\n");
        return path;
    }
    // A file whose default is the one controller "K", with `inside` as its children.
    std::string Keyboard(const std::string& attributes, const std::string& inside)
    {
        // `attributes` follows the midiname value directly, so it must be empty or begin with a
        // space. It may repeat an attribute: ` midiname="Keys 2" inputname="In"` gives the
        // controller two output names and one input name, which is how the mismatch case is made.
        return Write("<defaultcontroller name=\"K\"/><controller name=\"K\" midiname=\"Keys\"" + attributes + ">" + inside
                     + "</controller>");
    }
    // Loads through the same manager every time, so a second call in a test shows how the new file
    // replaces what the first one left. Exceptions pass through to the caller.
    bool Load(const std::string& path)
    {
        // The lambda is the loader's link to the parameter table: it receives the name from a
        // `param` attribute and answers with an id.
        return manager.LoadControllersFile(path, [this](const std::string& name) { return params.Resolve(name); });
    }
    // The message of the exception a load throws ("" when none).
    std::string LoadError(const std::string& path)
    {
        // Load's boolean is dropped here, so an empty result means that nothing was thrown, not
        // that Load returned true. Tests that need success assert Load itself.
        try {
            Load(path);
        } catch (const Kestova::CException& error) {
            // Another exception type is not caught and fails the test through GoogleTest, so a
            // changed exception class does not go unnoticed.
            return error.what();
        }
        return {};
    }

    ZephTest::ScratchFolder folder;
    ParamTable params;
    std::shared_ptr<FakeMidiPorts> ports = std::make_shared<FakeMidiPorts>();
    // Keep this below `params` and `ports`: members are constructed in declaration order and
    // destroyed in reverse, so the table and the ports exist before the manager and outlive it.
    Manager manager{params, ports};
};

// One table drives the rules inside a controller and a second one those of the file around it. A
// new rule in the reader needs just a new row: the XML that breaks it and the start of its
// message.
TEST_F(ControllerFile, EveryBrokenRuleIsRefusedWithItsMessage)
{
    // `attributes` and `inside` go to Keyboard as they are. `message` is compared as a prefix, so
    // it can stop before details that are not worth fixing in a test.
    struct Case
    {
        const char* what;
        std::string attributes; // of the controller "K"
        std::string inside;     // its children
        std::string message;    // what the error starts with
    };
    // Ends with a space and leaves the tag open: a row adds its own attributes and closes the
    // element. With type and version already valid, the row's own mistake is the one reported.
    const std::string set = "<action type=\"set_value\" version=\"2\" ";
    // The leading spaces and the line break belong to the message and are compared character by
    // character.
    const std::string single = "  K: single action node requires \"init\" or \"param\" attribute.\n"
                               "  Did you mean \"actions\" instead of \"action\" ?\n";
    const std::string group = "  K: actions node can't have \"init\" or \"param\" attribute (must be child nodes).\n"
                              "  Did you mean \"action\" instead of \"actions\" ?\n";
    // Limits are tried from both sides where there are two: versions 0 and 3 around the accepted 1
    // and 2, onvalue -1 and 128 around 0 to 127. For version 2 items, 128 is the first value that
    // no longer fits a 7-bit MIDI data byte. Each row should break one rule first, since a load
    // reports the first failure it throws.
    const Case cases[] = {
        {"an action without type", "", "<action version=\"1\" init=\"\" itemid=\"1\"/>",
         "Attribute (type) required not defined"},
        {"an action without version", "", "<action type=\"set_led\" init=\"\" itemid=\"1\"/>",
         "Attribute (version) required not defined"},
        {"a param child without param", "", "<actions type=\"set_led\" version=\"1\"><param itemid=\"1\"/></actions>",
         "Attribute (param) required not defined"},
        {"substr with inputname", " substr=\"1\" inputname=\"In\"", "",
         "PATH : if you're using substr attribute, you can't use inputname."},
        {"fewer input names", " midiname=\"Keys 2\" inputname=\"In\"", "",
         "PATH: K : there must be as much midi input names as output names.(or don't give any input name to use the "
         "same as output)."},
        {"an unknown type", "", "<action type=\"blink\" version=\"1\" init=\"\" itemid=\"1\"/>",
         "K: Unknown midi message type 'blink'"},
        {"a version without digits", "", "<action type=\"set_led\" version=\"two\" init=\"\" itemid=\"1\"/>",
         "K: Bad version for action node: 'two'"},
        {"version 3", "", "<action type=\"set_led\" version=\"3\" init=\"\" itemid=\"1\"/>",
         "K: Bad version for action node: '3'. Max version is 2"},
        {"version 0", "", "<action type=\"set_led\" version=\"0\" init=\"\" itemid=\"1\"/>",
         "K: Bad version for action node: '0'. Max version is 2"},
        {"a colour at version 1", "", "<action type=\"set_led_color\" version=\"1\" init=\"\" itemid=\"1\"/>",
         "K: Action 'set_led_color' not supported by protocol version 1"},
        {"a display at version 1", "", "<action type=\"lcd\" version=\"1\" param=\"Display\"/>",
         "K: Action 'lcd' not supported by protocol version 1"},
        {"an action with neither init nor param", "", set + "itemid=\"1\"/>", single},
        {"a group with init", "", "<actions type=\"set_led\" version=\"1\" init=\"\"/>", group},
        {"a group with param", "", "<actions type=\"set_led\" version=\"1\" param=\"Cutoff\"/>", group},
        {"a display at init", "", "<action type=\"lcd\" version=\"2\" init=\"\"/>", "K: lcd action can't be done at init."},
        {"a display group's init child", "", "<actions type=\"lcd\" version=\"2\"><init/></actions>",
         "K: lcd or display_value action can't be done at init."},
        {"an unknown parameter", "", set + "param=\"Volume\" itemid=\"1\"/>", "K: bad parameter name: Volume"},
        {"onvalue on a display", "", "<action type=\"lcd\" version=\"2\" param=\"Display\" onvalue=\"1\"/>",
         "K: lcd: can't have 'onvalue' attribute."},
        {"onvalue on send_current_values", "", "<action type=\"send_current_values\" init=\"\" onvalue=\"1\"/>",
         "K: send_current_values: can't have 'onvalue' attribute."},
        {"onvalue not a number", "", set + "init=\"\" itemid=\"1\" onvalue=\"high\"/>", "K: Bad onvalue: high"},
        {"onvalue -1", "", set + "init=\"\" itemid=\"1\" onvalue=\"-1\"/>", "K: onvalue must be between 0 and 127."},
        {"onvalue 128", "", set + "init=\"\" itemid=\"1\" onvalue=\"128\"/>", "K: onvalue must be between 0 and 127."},
        {"both transmit modes", "", set + "init=\"\" itemid=\"1\" transmitfromcc=\"1\" onlyfromcc=\"0\"/>",
         "K: can't have both transmitfromcc and onlyfromcc."},
        {"items on a display", "", "<action type=\"lcd\" version=\"2\" param=\"Display\" itemid=\"4\"/>",
         "K: lcd action can't have an itemid attribute or a list of items.'"},
        {"an item list on send_current_values", "", "<action type=\"send_current_values\" init=\"\"><item itemid=\"1\"/></action>",
         "K: send_current_values action can't have an itemid attribute or a list of items.'"},
        {"itemid and items on a parameter", "", set + "param=\"Cutoff\" itemid=\"1\"><item itemid=\"2\"/></action>",
         "K: action on param Cutoff: can't have an itemid attribute and a list of items'"},
        {"itemid and items at init", "", set + "init=\"\" itemid=\"1\"><item itemid=\"2\"/></action>",
         "K: action on init : can't have an itemid attribute and a list of items'"},
        {"no item on a parameter", "", set + "param=\"Cutoff\"/>",
         "K: action on param Cutoff: must have either an itemid attribute or a list of items'"},
        {"no item at init", "", set + "init=\"\"/>", "K: action on init : must have either an itemid attribute or a list of items'"},
        {"an item with both", "", set + "init=\"\"><item itemid=\"2\" all_items_off=\"1\"/></action>",
         "K: must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)"},
        {"an item with neither", "", set + "init=\"\"><item/></action>",
         "K: must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)"},
        {"itemid not a number", "", set + "init=\"\" itemid=\"pad\"/>", "K: Bad itemid: pad"},
        {"an item 0", "", set + "init=\"\"><item itemid=\"0\"/></action>",
         "K: cannot have itemid=0. You must use all_items_off='1' (all others items are off)"},
        {"all_items_off 0", "", set + "init=\"\"><item all_items_off=\"0\"/></action>",
         "K: noitem=1 is the only syntax enabled with attribute all_items_off"},
        {"two items for a three-item parameter", "", set + "param=\"Mode\"><item itemid=\"1\"/><item itemid=\"2\"/></action>",
         "K: nb items (2) MUST BE EQUAL to param nb items (3)"},
        {"a boolean written yes", " synth=\"yes\"", "",
         "Invalid argument for attribute synth in node controller: required 0 or 1 instead of : yes"},
        {"a version-2 item above 127", "", set + "init=\"\" itemid=\"200\"/>",
         "K: itemid 200 is beyond 127: a version 2 message carries it in one data byte."},
        {"a version-2 list item above 127", "", "<action type=\"set_led\" version=\"2\" init=\"\"><item itemid=\"128\"/></action>",
         "K: itemid 128 is beyond 127: a version 2 message carries it in one data byte."},
    };
    // One manager serves all rows, so a refusal must not disturb the next load. These rows start
    // from an empty list; the loss of a controller that was already loaded is tested in
    // ABadFileIsLoggedAndLeavesNoController.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Keyboard(c.attributes, c.inside);
        std::string expected = c.message;
        // Two messages begin with the file's path, which is known only once the scratch folder
        // exists. The rows hold the four-letter placeholder PATH instead, and a row without it is
        // left as it is.
        if (const auto at = expected.find("PATH"); at != std::string::npos)
            expected.replace(at, 4, path);
        const std::string error = LoadError(path);
        // substr cuts at the end of a shorter string, so a short or empty error compares unequal
        // instead of throwing. The whole error is printed on failure, as the prefix alone would
        // hide the rest.
        EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
        EXPECT_TRUE(manager.GetControllers().empty()) << "a refused file leaves no controller";
        // The current name goes back to empty together with the list, so no name is left pointing
        // at a controller that does not exist.
        EXPECT_EQ(manager.GetCurrentControllerName(), "");
    }

    // Rules of the file itself.
    const std::pair<std::string, std::string> files[] = {
        {"<controller name=\"K\" midiname=\"Keys\"/>", "Node (defaultcontroller) required not defined "},
        {"<defaultcontroller/><controller name=\"K\" midiname=\"Keys\"/>", "Attribute (name) required not defined"},
        {"<defaultcontroller name=\"K\"/><controller midiname=\"Keys\"/>", "Attribute (name) required not defined"},
        {"<defaultcontroller name=\"K\"/><controller name=\"K\"/>", "Attribute (midiname) required not defined"},
    };
    // These bodies go through Write rather than Keyboard, because Keyboard always supplies the
    // default, the name and the midiname whose absence is tested here.
    for (const auto& [body, message] : files) {
        SCOPED_TRACE(body);
        const std::string error = LoadError(Write(body));
        EXPECT_EQ(error.substr(0, message.size()), message) << error;
    }
}

// Starts from a loaded controller, so the empty list at the end shows that a failed load removes
// the earlier configuration instead of keeping it.
TEST_F(ControllerFile, ABadFileIsLoggedAndLeavesNoController)
{
    ASSERT_TRUE(Load(Keyboard("", "<action type=\"set_led\" version=\"1\" init=\"\" itemid=\"1\"/>")));
    ASSERT_EQ(manager.GetControllers().size(), 1u);
    // Created after the good load, so the count of two errors below covers the bad load alone.
    ZephTest::LogCapture log({"midi"});
    // This action also lacks an item, yet the unknown type is what gets reported: the type is
    // checked before the items. The file replaces the good one under the same path.
    const std::string path = Keyboard("", "<action type=\"blink\" version=\"1\" init=\"\"/>");
    EXPECT_NE(LoadError(path), "");
    EXPECT_TRUE(manager.GetControllers().empty());
    const std::vector<std::string> errors = log.Messages("midi", "error");
    // One failure gives two entries: first the parser's reason, then the loader's line with its
    // function name and the file's path. ASSERT is needed because both are indexed below.
    ASSERT_EQ(errors.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a starts-with test.
    EXPECT_EQ(errors[0].rfind("Error when parsing xml file: K: Unknown midi message type 'blink'", 0), 0u) << errors[0];
    EXPECT_NE(errors[1].find("LoadMIDIControllers"), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find(" Error on opening XML file : " + path), std::string::npos) << errors[1];

    // An XML syntax error goes the same way.
    EXPECT_NE(LoadError(Write("<controller name=\"K\"")), "");
}

// The file mixes groups, single actions, inits and number formats so that each conversion shows up
// in a field. It also fixes the order of the lists, which later tests and the sending order build
// on.
TEST_F(ControllerFile, AGoodFileLoadsEveryFieldInDocumentOrder)
{
    // The repeated midiname is how this format lists several devices. Standard XML forbids a
    // repeated attribute, so a strict parser could not read these files. The second controller
    // repeats the flags element and names its input separately.
    const std::string path = Write(
        "<defaultcontroller name=\"K\"/>"
        "<controller name=\"K\" midiname=\"Keys A\" midiname=\"Keys B\" openoutput=\"0\" midiforward=\"1\">"
        "<actions type=\"set_led\" version=\"2\">"
        "<init itemid=\"9\"/><param param=\"Cutoff\" itemid=\"4\" onvalue=\"0x7F\" onlyfromcc=\"1\"/></actions>"
        "<action type=\"set_value\" version=\"2abc\" param=\"Mode\"><item itemid=\"5\"/><item all_items_off=\"1\"/>"
        "<item itemid=\"7\"/></action>"
        "<action type=\"nrpn\" init=\"\" param=\"Cutoff\" itemid=\"16389\" transmitfromcc=\"1\"/>"
        "<action type=\"set_value\" version=\"1\" param=\"Cutoff\" itemid=\"0\" onvalue=\"012\"/>"
        "<flags display_values=\"1\"/></controller>"
        "<controller name=\"S\" midiname=\"Synth\" inputname=\"Synth In\" synth=\"1\" substr=\"0\"><flags display_values=\"1\"/>"
        "<flags display_values=\"0\"/></controller>");
    // Fatal on purpose, like the size checks below: the following lines index into the lists.
    ASSERT_TRUE(Load(path));
    const auto& list = manager.GetControllers();
    ASSERT_EQ(list.size(), 2u);
    const Manager::ControllerDesc& k = list[0];
    EXPECT_EQ(k.outputNames, (std::vector<std::string>{"Keys A", "Keys B"}));
    EXPECT_EQ(k.inputNames, k.outputNames) << "input names default to the output names";
    EXPECT_FALSE(k.openOutput);
    EXPECT_TRUE(k.midiForward);
    EXPECT_FALSE(k.synth);
    EXPECT_EQ(k.flags, Manager::kFlagDisplayValues);

    // The "action" elements first, then each group's parameters, then its inits.
    ASSERT_EQ(k.paramActions.size(), 3u);
    // In the file the group with Cutoff's LED stands first, then Mode, then the set_value for
    // Cutoff. The list becomes Mode, set_value, LED, because the group is read after the single
    // actions.
    const Manager::ActionDesc& mode = k.paramActions[0];
    EXPECT_EQ(mode.type, Manager::kSetValue);
    // Digits at the start are enough for a version, while "two" in the refusal table has none and
    // is an error.
    EXPECT_EQ(mode.version, 2u) << "\"2abc\" reads as 2";
    EXPECT_EQ(mode.paramId, kFileMode);
    // `all_items_off` is stored as item 0 in its place among the others, so the selected value
    // still finds the right entry. This is why an item written as 0 is refused in a list.
    EXPECT_EQ(mode.items, (std::vector<std::int32_t>{5, 0, 7}));
    // An action with a list keeps 0 in its single item field.
    EXPECT_EQ(mode.itemId, 0);
    const Manager::ActionDesc& zero = k.paramActions[1];
    EXPECT_EQ(zero.itemId, 0) << "itemid 0 is accepted";
    // "012" is 1 * 8 + 2 = 10, not 12. A file that pads its numbers with zeros therefore gets
    // other values than it seems to ask for.
    EXPECT_EQ(zero.onValue, 10) << "a leading 0 is octal";
    const Manager::ActionDesc& led = k.paramActions[2];
    EXPECT_EQ(led.type, Manager::kSetLed);
    EXPECT_EQ(led.paramId, kFileCutoff);
    EXPECT_EQ(led.itemId, 4);
    EXPECT_EQ(led.onValue, 127) << "0x7F is hexadecimal";
    EXPECT_EQ(led.transmitMode, Manager::kTransmitOnlyFromCC);

    ASSERT_EQ(k.initActions.size(), 2u);
    // This action has both `init` and `param`, but lands in the init list alone, ahead of the
    // group's init with item 9.
    const Manager::ActionDesc& nrpn = k.initActions[0];
    EXPECT_EQ(nrpn.type, Manager::kNrpn) << "init wins over param";
    EXPECT_EQ(nrpn.version, 1u) << "nrpn needs no version";
    EXPECT_EQ(nrpn.paramId, Manager::kNoParam);
    // 16389 is 16384 + 5. The limit of 127 belongs to version 2 messages, so this larger key
    // passes.
    EXPECT_EQ(nrpn.itemId, 16389) << "a MIDI-learn key keeps its channel part";
    EXPECT_EQ(nrpn.transmitMode, Manager::kTransmitFromCC);
    // -1 marks an action without onvalue. The attribute itself can't be -1, as the reader accepts
    // 0 to 127, so the mark never collides with a value from a file.
    EXPECT_EQ(nrpn.onValue, -1);
    EXPECT_EQ(k.initActions[1].itemId, 9);

    const Manager::ControllerDesc& s = list[1];
    EXPECT_EQ(s.inputNames, (std::vector<std::string>{"Synth In"}));
    EXPECT_TRUE(s.synth);
    // The first element sets the bit and the second, with 0, clears it: the elements replace one
    // another and are not combined.
    EXPECT_EQ(s.flags, 0u) << "a later flags element wins";
    // Loading also selects: the default of the file is current without a further call.
    EXPECT_EQ(manager.GetCurrentControllerName(), "K");
}

// The display's parameter is one the host does not see: its id carries the internal bit, which
// makes it negative as the lookup's signed answer. Only -1 means unknown.
TEST_F(ControllerFile, AnActionOnAnInternalParameterLoads)
{
    // 0x8000000C read as a signed 32-bit number is -2147483636. A check for "less than 0" in the
    // loader would refuse this parameter, so the comparison has to be with -1 exactly.
    constexpr std::uint32_t kInternalDisplay = 0x80000000u | 12;
    params.Add(kInternalDisplay, "Internal Display", {}, Text(std::string(32, '\0')));
    ASSERT_TRUE(Load(Keyboard("", "<action type=\"lcd\" version=\"2\" param=\"Internal Display\"/>")));
    ASSERT_EQ(manager.GetControllers().size(), 1u);
    ASSERT_EQ(manager.GetControllers()[0].paramActions.size(), 1u);
    // The id comes back as the same unsigned value, with its top bit intact after the signed
    // lookup.
    EXPECT_EQ(manager.GetControllers()[0].paramActions[0].paramId, kInternalDisplay);
    // The counterpart: a name the table does not hold is still refused, so accepting negative ids
    // has not opened the way for unknown ones.
    const std::string unknown = LoadError(Keyboard("", "<action type=\"lcd\" version=\"2\" param=\"Nothing\"/>"));
    EXPECT_EQ(unknown.rfind("K: bad parameter name: Nothing", 0), 0u) << unknown;
}

// A default that names no controller in the file is not an error. The loader appends an empty
// entry under that name and selects it.
TEST_F(ControllerFile, TheDefaultWithoutControllerIsAddedAndOpensNothing)
{
    // The device of "K" is present, so an output that stays closed below is due to the selection
    // of "Missing", not to a missing device.
    ports->outputs = {"Keys"};
    ASSERT_TRUE(Load(Write("<defaultcontroller name=\"Missing\"/><controller name=\"K\" midiname=\"Keys\">"
                           "<action type=\"set_led\" version=\"1\" init=\"\" itemid=\"1\"/></controller>")));
    ASSERT_EQ(manager.GetControllers().size(), 2u);
    // Added entries come after those of the file, so "K" keeps index 0.
    const Manager::ControllerDesc& added = manager.GetControllers()[1];
    EXPECT_EQ(added.name, "Missing");
    EXPECT_FALSE(added.openOutput);
    EXPECT_TRUE(added.outputNames.empty());
    EXPECT_EQ(manager.GetCurrentControllerName(), "Missing");
    EXPECT_FALSE(manager.HasOutput());
    // The init action belongs to "K", which is not selected, so it is not sent.
    EXPECT_TRUE(ports->Sent().empty());
}

TEST_F(ControllerFile, AFileWithoutControllerNeedsNoDefault)
{
    // Must exist before the load, since the message looked for below is written during it.
    ZephTest::LogCapture log({"midi"});
    const std::string path = Write("<midiconfig name=\"Pad\"/>");
    // No controller means no output configuration, which counts as success. The rule that a
    // default is required applies once a controller is present, as the refusal table shows.
    EXPECT_TRUE(Load(path));
    EXPECT_TRUE(manager.GetControllers().empty());
    EXPECT_EQ(manager.GetCurrentControllerName(), "");
    const std::vector<std::string> info = log.Messages("midi", "info");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].find(path + ": no output midi config."), std::string::npos) << info[0];
    // The names-only reader agrees with the load and gives an empty list.
    EXPECT_TRUE(manager.ParseControllerNames(path).empty());
}

TEST_F(ControllerFile, ControllerNamesListTheDefaultThenEveryController)
{
    // "B" has no midiname, which a full load refuses. Reading the names asks for less, so it can
    // list controllers of a file that does not load.
    const std::string path = Write("<defaultcontroller name=\"A\"/><controller name=\"A\" midiname=\"x\"/>"
                                   "<controller name=\"B\"/>");
    // "A" appears twice, first as the default and then as a controller. Callers must treat entry 0
    // as the default and not as one more controller.
    EXPECT_EQ(manager.ParseControllerNames(path), (std::vector<std::string>{"A", "A", "B"}));
    // A file that does not exist gives an empty list and no exception.
    EXPECT_TRUE(manager.ParseControllerNames((folder.Path() / "none.xml").string()).empty());
}

} // namespace
