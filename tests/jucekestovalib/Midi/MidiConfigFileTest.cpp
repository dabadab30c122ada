#include "MidiTestSupport.h"

#include "basictools/Exception.h"
#include "basictools/strings/ScopedCommaLocale.h"

#include <filesystem>
#include <sys/stat.h>

using namespace MidiTest;

namespace {

const std::string kReader = "Kestova::JuceKestovaLib::GetMidiConfigsFromXmlDocument";
const std::string kLoad = "Kestova::JuceKestovaLib::MidiConfigManager::LoadMIDIConfigs";
const std::string kSave = "Kestova::JuceKestovaLib::MidiConfigManager::SaveMIDIConfigs";
const std::string kExport = "Kestova::JuceKestovaLib::MidiConfigManager::ExportCurrentMIDIConfigOnFile";
const std::string kImport = "Kestova::JuceKestovaLib::MidiConfigManager::ImportMIDIConfigFromFile";

std::string UserFile(const std::string& configs, const std::string& current = "Live")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<defaultmidiconfig name=\"" + current + "\"/>\n" +
           configs + "</rootnode>\n";
}

class MidiConfigFileTest : public ::testing::Test
{
protected:
    std::unique_ptr<TestAssignmentManager> manager = std::make_unique<TestAssignmentManager>();
    ZephTest::ScratchFolder scratch;
    LogCapture log;

    std::string Write(const std::string& name, const std::string& text)
    {
        ZephTest::WriteFile(scratch.Path() / name, text);
        return scratch / name;
    }

    // The one problem line logged here, which must come from `function` in `category`. The XML
    // writer's own line on the cause ("common") is left out.
    void ExpectOneProblem(const std::string& what, const std::string& category, const std::string& function,
                          const std::string& text)
    {
        std::vector<LogEntry> problems;
        for (const LogEntry& entry : log.Problems()) {
            if (entry.category != "common")
                problems.push_back(entry);
        }
        ASSERT_EQ(problems.size(), 1u) << what << "\n" << Describe(problems);
        EXPECT_EQ(problems[0].category, category) << what;
        EXPECT_EQ(problems[0].level, "error") << what;
        const std::string expected = "MidiConfigFiles.cpp:";
        EXPECT_EQ(problems[0].message.rfind(expected, 0), 0u) << what << ": " << problems[0].message;
        const std::string located = " [ " + function + " ] " + text;
        EXPECT_NE(problems[0].message.find(located), std::string::npos)
            << what << "\n  expected: ..." << located << "\n  logged:   " << problems[0].message;
    }
};

} // namespace

TEST_F(MidiConfigFileTest, SavedConfigurationsLoadBackIdentical)
{
    // Every 7-bit step as a minimum and as a maximum: "%f" prints s/127 rounded to six decimals.
    MidiAssignmentConfig steps;
    steps.SetName("Steps");
    for (std::int32_t s = 0; s <= 127; ++s) {
        steps.AssignController(s, 0, 1000 + s);
        steps.StoreAssignmentRange(s, 0, s / 127.0f, 1.0f);
        steps.AssignController(s, 1, 2000 + s);
        steps.StoreAssignmentRange(s, 1, 0.0f, s / 127.0f);
        steps.SetAssignmentFlag(s, 1, s % 2 == 0);
    }
    steps.AssignController(128, 15, 3000); // aftertouch
    steps.AssignController(129, 15, 3001); // pitch bend: key 2079
    manager->SaveConfig("Steps", steps, false);

    MidiAssignmentConfig live;
    live.SetName("Live \xC3\xA9t\xC3\xA9 <&\"'>");
    live.AssignController(74, 0, 12);
    manager->SaveConfig(live.GetName(), live, false);
    manager->LoadConfig("Steps");
    manager->SetMIDICCAssigned(77, 7, 9); // unsaved change, saved by SaveMIDIConfigs
    manager->SetAssignmentRange(0.3f, 0.6f, 7, 9);

    const std::string path = scratch / "plugin.prefmidi.xml";
    ASSERT_TRUE(manager->SaveMIDIConfigs(path));

    auto loaded = std::make_unique<TestAssignmentManager>();
    ASSERT_TRUE(loaded->LoadUserMIDIConfigs(path)) << Describe(log.Problems());
    EXPECT_TRUE(log.Problems().empty()) << Describe(log.Problems());

    // The file adds "Empty"; everything else matches entry for entry.
    ASSERT_EQ(loaded->GetConfigCount(), 3);
    EXPECT_EQ(loaded->GetConfigNames().back(), "Empty");
    for (const MidiAssignmentConfig& saved : manager->GetUserConfigs()) {
        ASSERT_TRUE(loaded->ConfigExists(saved.GetName())) << saved.GetName();
        EXPECT_TRUE(loaded->GetConfig(saved.GetName()) == saved) << saved.GetName() << " differs after the round trip";
    }
    EXPECT_EQ(loaded->GetCurrentConfigName(), "Steps");
    EXPECT_TRUE(loaded->GetCurrentConfig(false) == manager->GetCurrentConfig(false));
    const auto* entry = loaded->GetConfig("Steps").FindControllerAssignment(7, 9);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->min, 38); // 0.3 × 127 = 38.1
    EXPECT_EQ(entry->max, 76); // 0.6 × 127 = 76.2
}

TEST_F(MidiConfigFileTest, TheWriterPutsTheAttributesInTheirOrder)
{
    MidiAssignmentConfig live;
    live.SetName("Live");
    live.AssignController(74, 0, 12);
    live.AssignController(3, 1, 13);
    live.StoreAssignmentRange(3, 1, 0.0f, 64.0f / 127.0f);
    live.AssignRPNController(5, 0, 14, true, true); // not written
    manager->SaveConfig("Live", live, false);
    manager->LoadConfig("Live");
    const std::string path = scratch / "out.xml";
    ASSERT_TRUE(manager->SaveMIDIConfigs(path));
    const std::string text = ZephTest::ReadFile(path);
    EXPECT_NE(text.find("<defaultmidiconfig name=\"Live\""), std::string::npos) << text;
    const std::size_t first = text.find(
        "<assignment controller=\"74\" channel=\"0\" paramid=\"12\" min=\"0.000000\" max=\"1.000000\" isrelative=\"0\"");
    const std::size_t second = text.find(
        "<assignment controller=\"3\" channel=\"1\" paramid=\"13\" min=\"0.000000\" max=\"0.503937\" isrelative=\"0\"");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second) << "channel 0 before channel 1";
    EXPECT_EQ(text.find("nrpn"), std::string::npos) << "RPN and NRPN assignments are not written";
}

TEST_F(MidiConfigFileTest, SavingReplacesTheFileByRenameAndLeavesNoTemporary)
{
    const std::string path = scratch / "plugin.prefmidi.xml";
    ZephTest::WriteFile(path, "old content");
    // A second name of the old file: a save that rewrote the file in place would change it too.
    const std::string oldLink = scratch / "old-link.xml";
    std::filesystem::create_hard_link(path, oldLink);

    manager->SetMIDICCAssigned(5, 1, 0);
    ASSERT_TRUE(manager->SaveMIDIConfigs(path));
    EXPECT_EQ(ZephTest::ReadFile(oldLink), "old content");
    EXPECT_NE(ZephTest::ReadFile(path).find("<rootnode>"), std::string::npos);
    for (const auto& item : std::filesystem::directory_iterator(scratch.Path())) {
        const std::string name = item.path().filename().string();
        EXPECT_TRUE(name == "plugin.prefmidi.xml" || name == "old-link.xml" || name == "log.conf")
            << "left behind: " << name;
    }

    ASSERT_TRUE(manager->ExportCurrentMIDIConfigOnFile(oldLink, "Mine"));
    EXPECT_NE(ZephTest::ReadFile(oldLink).find("name=\"Mine\""), std::string::npos);
}

TEST_F(MidiConfigFileTest, ADamagedFileLeavesTheTablesAsTheyWereAndLogsOneLine)
{
    MidiAssignmentConfig live;
    live.SetName("Live");
    live.AssignController(74, 0, 12);
    manager->SaveConfig("Live", live, false);
    manager->LoadConfig("Live");
    MidiAssignmentConfig keyboard;
    keyboard.SetName("Keys");
    keyboard.AssignController(1, 0, 40);
    manager->SaveConfig("Keys", keyboard, true);
    manager->SetDefaultConfig("Keys");

    struct Case
    {
        const char* name;
        std::string text;
        std::string logged;
    };
    const Case cases[] = {
        {"cut short", UserFile("<midiconfig name=\"New\"><assignment controller=\"1\" channel=\"0\" paramid=\"9\"/>")
                          .substr(0, 120),
         "[XML] Error on parse midi config file "},
        {"no defaultmidiconfig",
         "<rootnode><midiconfig name=\"New\"><assignment controller=\"2\" channel=\"0\" paramid=\"9\"/></midiconfig>"
         "<midiconfig name=\"Live\"/></rootnode>",
         "[XML] Error on parse midi config file "},
        {"defaultmidiconfig without name",
         "<rootnode><defaultmidiconfig/><midiconfig name=\"Live\"/></rootnode>",
         "[XML] Error on parse midi config file "},
    };
    for (const Case& c : cases) {
        for (bool intoDefaults : {false, true}) {
            log.Clear();
            const auto usersBefore = manager->GetUserConfigs();
            const auto defaultsBefore = manager->GetDefaultConfigs();
            const MidiAssignmentConfig workingBefore = manager->GetCurrentConfig(false);
            const std::string path = Write("damaged.xml", c.text);
            EXPECT_FALSE(manager->LoadMIDIConfigs(path, intoDefaults, {})) << c.name;
            EXPECT_TRUE(manager->GetUserConfigs() == usersBefore) << c.name;
            EXPECT_TRUE(manager->GetDefaultConfigs() == defaultsBefore) << c.name;
            EXPECT_TRUE(manager->GetCurrentConfig(false) == workingBefore) << c.name;
            EXPECT_EQ(manager->GetCurrentConfigName(), "Live") << c.name;
            EXPECT_EQ(manager->GetDefaultConfigName(), "Keys") << c.name;
            const auto entries = log.Entries();
            ASSERT_EQ(entries.size(), 1u) << c.name << "\n" << Describe(entries);
            EXPECT_EQ(entries[0].message.find('\n'), std::string::npos) << "one line: " << entries[0].message;
            EXPECT_NE(entries[0].message.find(c.logged + path + " : "), std::string::npos) << entries[0].message;
        }
    }
}

TEST_F(MidiConfigFileTest, EveryFailureRowLogsItsMessage)
{
    const std::string assignment = "<assignment controller=\"74\" channel=\"0\" paramid=\"12\"/>";
    struct Case
    {
        const char* name;
        std::string text;          // empty: the path does not exist
        bool controllerFile;       // read with a resolver through LoadControllerMIDIConfigs
        bool loads;
        std::string category, function, message; // message after the location
        bool otherAssignmentKept;  // the configuration's valid assignment survives the skip
    };
    const std::string missing = scratch / "missing.xml";
    const Case cases[] = {
        {"param and paramid", UserFile("<midiconfig name=\"Live\"><assignment controller=\"1\" channel=\"0\" "
                                       "param=\"Cutoff\" paramid=\"3\"/>" + assignment + "</midiconfig>"),
         false, true, "midi", kReader, " Can't have both 'param' and 'paramid' attributes.", true},
        {"param without resolver", UserFile("<midiconfig name=\"Live\"><assignment controller=\"1\" channel=\"0\" "
                                            "param=\"Cutoff\"/>" + assignment + "</midiconfig>"),
         false, true, "midi", kReader, "Can't use a param name in that context. Please use paramid instead.", true},
        {"resolver answers -1", UserFile("<midiconfig name=\"Live\"><assignment controller=\"1\" channel=\"0\" "
                                         "param=\"Nothing\"/>" + assignment + "</midiconfig>"),
         true, true, "midi", kReader, "Can't load param name Nothing", true},
        {"takeover with a capital", UserFile("<midiconfig name=\"Live\"><assignment controller=\"1\" channel=\"0\" "
                                             "paramid=\"3\" takeover=\"Hook\"/>" + assignment + "</midiconfig>"),
         false, true, "midi", kReader, " Unknown takeover mode : Hook", true},
        {"controller and nrpn", UserFile("<midiconfig name=\"Live\"><assignment controller=\"1\" nrpn=\"5\" "
                                         "channel=\"0\" paramid=\"3\"/>" + assignment + "</midiconfig>"),
         false, true, "midi", kReader, " Error : We cannot have CC and RPN/NRPN assigned to the same param", true},
        {"missing channel", UserFile("<midiconfig name=\"Live\"><assignment controller=\"1\" paramid=\"3\"/>" +
                                     assignment + "</midiconfig>"),
         false, true, "midi", kReader,
         " Invalid assignment skipped : controller 1, rpn -1, nrpn -1, channel -1, paramid 3", true},
        {"controller 200", UserFile("<midiconfig name=\"Live\"><assignment controller=\"200\" channel=\"0\" "
                                    "paramid=\"3\"/>" + assignment + "</midiconfig>"),
         false, true, "midi", kReader,
         " Invalid assignment skipped : controller 200, rpn -1, nrpn -1, channel 0, paramid 3", true},
        {"file missing", "", false, false, "midi", kLoad,
         " Error on opening XML file : filename_plug_prefmidi = " + missing, false},
        {"no rootnode", "<other><defaultmidiconfig name=\"Live\"/></other>", false, false, "midi", kLoad,
         " Error on opening XML file : filename_plug_prefmidi = ", false},
        {"no defaultmidiconfig", "<rootnode><midiconfig name=\"Live\">" + assignment + "</midiconfig></rootnode>",
         false, false, "description", kLoad, "[XML] Error on parse midi config file ", false},
    };
    for (const Case& c : cases) {
        log.Clear();
        manager = std::make_unique<TestAssignmentManager>();
        const std::string path = c.text.empty() ? missing : Write("case.xml", c.text);
        bool loaded = false;
        if (c.controllerFile) {
            const auto resolver = [](const std::string& name) { return name == "Cutoff" ? 3 : -1; };
            loaded = manager->LoadMIDIConfigs(path, true, resolver);
        } else {
            loaded = manager->LoadUserMIDIConfigs(path);
        }
        EXPECT_EQ(loaded, c.loads) << c.name;
        ExpectOneProblem(c.name, c.category, c.function, c.message);
        if (c.otherAssignmentKept) {
            const MidiAssignmentConfig& config =
                c.controllerFile ? manager->GetConfigIn("Live", manager->GetDefaultConfigs()) : manager->GetConfig("Live");
            EXPECT_EQ(config.GetAssignedParamId(74, 0), 12) << c.name;
            EXPECT_EQ(config.GetControllerTable().size(), 1u) << c.name << ": the bad assignment is skipped";
            EXPECT_EQ(config.GetParamTable().size(), 1u) << c.name;
        }
    }
}

TEST_F(MidiConfigFileTest, WriteAndImportFailuresLogTheirMessages)
{
    const std::string noFolder = scratch / "no/such/folder/plugin.prefmidi.xml";
    EXPECT_FALSE(manager->SaveMIDIConfigs(noFolder));
    ExpectOneProblem("save", "midi", kSave, " Failed to save midi config pref on file " + noFolder);

    log.Clear();
    EXPECT_FALSE(manager->ExportCurrentMIDIConfigOnFile(noFolder, "Mine"));
    ExpectOneProblem("export", "midi", kExport, " Failed to save midi config pref on file " + noFolder);

    log.Clear();
    EXPECT_FALSE(manager->ImportMIDIConfigFromFile(noFolder));
    ExpectOneProblem("import missing", "midi", kImport, " Error on opening XML file : filename_plug_prefmidi = " + noFolder);

    log.Clear();
    const std::string broken = Write("broken.xml", "<rootnode><midiconfig name=\"A\"></rootnode>");
    EXPECT_FALSE(manager->ImportMIDIConfigFromFile(broken));
    ExpectOneProblem("import damaged", "description", kImport, "[XML] Error on parse midi config file " + broken + " : ");
    EXPECT_EQ(manager->GetConfigCount(), 0);

    log.Clear();
    const std::string controllerPath = scratch / "controllers.prefmidi.xml";
    try {
        manager->LoadControllerMIDIConfigs(controllerPath, {});
        ADD_FAILURE() << "a controller file that does not load throws";
    } catch (const Kestova::CException& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Failed to load controller MIDI Config on file " + controllerPath, 0), 0u)
            << error.what();
    }
}

TEST_F(MidiConfigFileTest, ImportNamesNeverReplaceAUserConfiguration)
{
    const std::string file = Write("live.xml", "<rootnode><midiconfig name=\"Live\">"
                                               "<assignment controller=\"1\" channel=\"0\" paramid=\"5\"/>"
                                               "</midiconfig><midiconfig name=\"Empty\"/></rootnode>");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(manager->ImportMIDIConfigFromFile(file));
    EXPECT_EQ(manager->GetConfigNames(),
              (std::vector<std::string>{"Live", "Empty", "Live_1", "Empty_1", "Live_1_1", "Empty_1_1"}));
    EXPECT_EQ(manager->GetConfig("Live_1_1").GetAssignedParamId(1, 0), 5);
    EXPECT_EQ(manager->GetCurrentConfigName(), "") << "import changes no current configuration";

    // A long name reaches 100 bytes: the next copy is numbered, the earlier one stays.
    const std::string longName(98, 'x');
    const std::string longFile = Write("long.xml", "<rootnode><midiconfig name=\"" + longName +
                                                       "\"><assignment controller=\"2\" channel=\"0\" paramid=\"6\"/>"
                                                       "</midiconfig></rootnode>");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(manager->ImportMIDIConfigFromFile(longFile));
    EXPECT_TRUE(manager->ConfigExists(longName));
    EXPECT_TRUE(manager->ConfigExists(longName + "_1"));
    EXPECT_TRUE(manager->ConfigExists(longName + "_1_2"));
    EXPECT_EQ(manager->GetConfigCount(), 9);
}

TEST_F(MidiConfigFileTest, ExportWritesTheWorkingCopyAndImportAddsIt)
{
    manager->SetMIDICCAssigned(8, 20, 3); // unsaved change of an unnamed working copy
    const std::string path = scratch / "export.xml";
    ASSERT_TRUE(manager->ExportCurrentMIDIConfigOnFile(path, "Shared"));
    const std::string text = ZephTest::ReadFile(path);
    EXPECT_EQ(text.find("defaultmidiconfig"), std::string::npos);
    EXPECT_NE(text.find("<midiconfig name=\"Shared\""), std::string::npos) << text;

    auto other = std::make_unique<TestAssignmentManager>();
    ASSERT_TRUE(other->ImportMIDIConfigFromFile(path));
    EXPECT_EQ(other->GetConfigNames(), std::vector<std::string>{"Shared"});
    EXPECT_EQ(other->GetConfig("Shared").GetAssignedParamId(20, 3), 8);
}

TEST_F(MidiConfigFileTest, UserFileEdgeCases)
{
    // Reserved names already stored are not replaced; other names are.
    MidiAssignmentConfig empty;
    empty.SetName("Empty");
    empty.AssignController(9, 0, 99);
    manager->SaveConfig("Empty", empty, false);
    MidiAssignmentConfig live;
    live.SetName("Live");
    manager->SaveConfig("Live", live, false);

    const std::string file = Write(
        "user.xml",
        UserFile("<midiconfig name=\"Empty\"/>"
                 "<midiconfig name=\"Live\"><assignment controller=\"3\" channel=\"0\" paramid=\"4\" min=\"-0.2\" "
                 "max=\"1.5\"/><assignment controller=\"4\" channel=\"0\" paramid=\"5\" min=\"0.8\" max=\"0.503937\" "
                 "isrelative=\"1\"/><assignment controller=\"5\" channel=\"0\" paramid=\"6\" min=\"nan\" "
                 "max=\"3junk\" takeover=\"scale\"/></midiconfig>",
                 "Elsewhere"));
    ASSERT_TRUE(manager->LoadUserMIDIConfigs(file)) << Describe(log.Problems());
    EXPECT_EQ(manager->GetConfig("Empty").GetAssignedParamId(9, 0), 99);
    const MidiAssignmentConfig& loaded = manager->GetConfig("Live");
    const auto* clamped = loaded.FindControllerAssignment(3, 0);
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(clamped->min, 0);
    EXPECT_EQ(clamped->max, 127);
    const auto* reversed = loaded.FindControllerAssignment(4, 0);
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->min, 102) << "a min above max stays as read";
    EXPECT_EQ(reversed->max, 64) << "0.503937 × 127 rounds to 64";
    EXPECT_EQ(reversed->relative, 1);
    const auto* odd = loaded.FindControllerAssignment(5, 0);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->min, 0) << "text that is not a number reads as 0";
    EXPECT_EQ(odd->max, 127);
    EXPECT_EQ(odd->takeoverMode, 2);

    // A current name not in the file becomes current; the working copy keeps its contents.
    EXPECT_EQ(manager->GetCurrentConfigName(), "Elsewhere");
    EXPECT_TRUE(manager->GetCurrentConfig(false).GetControllerTable().empty());

    // Empty "name" makes "Empty" current when "Empty" had to be created.
    auto fresh = std::make_unique<TestAssignmentManager>();
    ASSERT_TRUE(fresh->LoadUserMIDIConfigs(Write("blank.xml", UserFile("", ""))));
    EXPECT_EQ(fresh->GetConfigNames(), std::vector<std::string>{"Empty"});
    EXPECT_EQ(fresh->GetCurrentConfigName(), "Empty");
}

TEST_F(MidiConfigFileTest, ControllerFileFillsTheDefaultListWithRPNs)
{
    const std::string file = Write(
        "controllers.prefmidi.xml",
        "<rootnode><defaultmidiconfig name=\"Keys\"/><midiconfig name=\"Keys\">"
        "<assignment controller=\"74\" channel=\"0\" param=\"Cutoff\" takeover=\"hook\"/>"
        "<assignment rpn=\"300\" channel=\"1\" paramid=\"7\" min=\"0.5\" sendrpnbyaction=\"1\"/>"
        "<assignment rpn=\"2\" nrpn=\"16383\" channel=\"15\" paramid=\"8\"/>"
        "<assignment nrpn=\"16384\" channel=\"0\" paramid=\"9\"/>"
        "</midiconfig></rootnode>");
    const auto resolver = [](const std::string& name) { return name == "Cutoff" ? 3 : -1; };
    ASSERT_TRUE(manager->LoadControllerMIDIConfigs(file, resolver));
    EXPECT_EQ(manager->GetDefaultConfigName(), "Keys");
    const MidiAssignmentConfig& keys = manager->GetCurrentConfig(true);
    EXPECT_EQ(keys.GetAssignmentTakeoverMode(74, 0), 1);
    const auto* rpn = keys.FindRPNAssignment(300, 1, false);
    ASSERT_NE(rpn, nullptr);
    EXPECT_EQ(rpn->min, 8192);
    EXPECT_TRUE(rpn->sendByAction);
    ASSERT_NE(keys.FindRPNAssignment(16383, 15, true), nullptr) << "nrpn replaces rpn";
    EXPECT_EQ(keys.GetRPNTable(true).size(), 1u) << "NRPN 16384 is out of range and skipped";
    std::int32_t controller = 0, channel = 0;
    EXPECT_FALSE(manager->GetControllerForParam(7, controller, channel, true)) << "an RPN is no controller";
    EXPECT_EQ(controller, -1);
    EXPECT_TRUE(manager->ConfigExists("Empty")) << "every successful load leaves Empty in the user list";

    std::int32_t param = 0, mode = 0;
    float min = 0, max = 0;
    bool relative = true;
    manager->GetAssignmentInfo(74, 0, param, min, max, relative, mode, true);
    EXPECT_EQ(param, 3);
    EXPECT_EQ(mode, 1);
}

TEST_F(MidiConfigFileTest, NamesStayWritableUTF8)
{
    // 126 ASCII bytes and a two-byte character: the cut at 127 bytes drops the whole character.
    const std::string longName = std::string(126, 'a') + "\xC3\xA9" + "tail";
    const std::string broken = "Bad\xC3(\xFF";
    const std::string file = Write("names.xml", UserFile("<midiconfig name=\"" + longName + "\"/><midiconfig name=\"" +
                                                          broken + "\"/>", "Empty"));
    ASSERT_TRUE(manager->LoadUserMIDIConfigs(file));
    const auto names = manager->GetConfigNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], std::string(126, 'a'));
    EXPECT_EQ(names[1], "Bad\xEF\xBF\xBD(\xEF\xBF\xBD") << "broken sequences become U+FFFD";

    // Every configuration can still be saved.
    const std::string path = scratch / "saved.xml";
    ASSERT_TRUE(manager->SaveMIDIConfigs(path)) << Describe(log.Problems());
    auto loaded = std::make_unique<TestAssignmentManager>();
    ASSERT_TRUE(loaded->LoadUserMIDIConfigs(path));
    EXPECT_EQ(loaded->GetConfigNames(), names);
}

TEST_F(MidiConfigFileTest, NumbersIgnoreACommaLocale)
{
    MidiAssignmentConfig live;
    live.SetName("Live");
    live.AssignController(3, 1, 13);
    live.StoreAssignmentRange(3, 1, 10.0f / 127.0f, 64.0f / 127.0f);
    manager->SaveConfig("Live", live, false);
    const std::string path = scratch / "comma.xml";
    auto loaded = std::make_unique<TestAssignmentManager>();
    {
        ZephTest::ScopedCommaLocale comma;
        if (!comma.Active())
            GTEST_SKIP() << "no comma locale available";
        ASSERT_TRUE(manager->SaveMIDIConfigs(path));
        ASSERT_TRUE(loaded->LoadUserMIDIConfigs(path));
    }
    EXPECT_NE(ZephTest::ReadFile(path).find("min=\"0.078740\" max=\"0.503937\""), std::string::npos);
    EXPECT_TRUE(loaded->GetConfig("Live") == manager->GetConfig("Live"));
}
