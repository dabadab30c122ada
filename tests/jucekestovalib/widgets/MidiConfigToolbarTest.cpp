// The MIDI configuration toolbar and the assignment list built from GUI XML by the real builder,
// on a configuration manager that behaves as the controller's: the menu's states, save as with
// reserved, existing and long names, switching (the records it publishes and the tables after),
// both unsaved-changes flows, deleting, import and export through the file seam.

#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"
#include "jucekestovalib/src/Midi/views/KestovaToolbarMidiConfig.h"
#include "jucekestovalib/src/Midi/views/MidiAssignmentResultList.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

// One id ties the pieces together: the manager names it as its data parameter, the parameter table
// lists it and Builder gives it the recording controller. If they differed, the published records
// would not reach the tests.
constexpr std::int32_t kDataParam = 9001;

// Keeps the inherited configuration storage and adds learn state plus the modified mark that the
// toolbar shows as "*".
class ToolbarManager : public IMidiAssignmentManager
{
public:
    bool IsAftertouchController(std::int32_t controller) const override { return controller == 128; }
    bool IsPitchBendController(std::int32_t controller) const override { return controller == 129; }
    bool CheckAssignmentDimensions(std::int32_t channels, std::int32_t controllers) const override
    {
        return channels == 16 && controllers == 130;
    }
    bool IsMIDILearnOn() const override { return learnOn; }
    void SetMIDILearn(bool on) override { learnOn = on; }
    std::int32_t GetLearnTarget() const override { return target; }
    void SetLearnTarget(std::int32_t paramId) override
    {
        target = paramId;
        NotifyLearnTargetChanged(paramId);
    }
    std::int32_t GetMIDILearnParamId() const override { return 9000; }
    std::int32_t GetAssignmentDataParamId() const override { return kDataParam; }
    std::string GetParamName(std::int32_t paramId) const override { return "P" + std::to_string(paramId); }
    // As the controller does: every learn marks the working configuration modified first.
    bool SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel) override
    {
        // The tests use this to get unsaved changes. Store fills a configuration object instead,
        // so what it stores does not pass through here.
        MarkCurrentConfigModified(false);
        return MidiConfigManager::SetMIDICCAssigned(paramId, controller, channel);
    }

    bool learnOn = false;
    std::int32_t target = -1;
};

// The data parameter's writes, as records.
class RecordController : public IParameterController
{
public:
    // Holds a reference to the screen's vector, which therefore has to outlive every controller
    // the builder makes.
    explicit RecordController(std::vector<MidiAssignmentRecord>& records) : mRecords(records) {}
    std::uint32_t GetParamId() const override { return kDataParam; }
    float GetValue() const override { return 0.0f; }
    float GetDefaultValue() const override { return 0.0f; }
    void SetValue(float, bool) override {}
    // Decodes each block written to the data parameter and appends it, in the order of the writes.
    // A block that cannot be decoded fails the test but is still appended, so the count stays at
    // one record per write.
    void SetData(const std::vector<std::uint8_t>& bytes, bool) override
    {
        MidiAssignmentRecord record;
        EXPECT_TRUE(MidiAssignmentRecord::FromBytes(bytes, record)) << "a block of " << bytes.size() << " bytes";
        mRecords.push_back(record);
    }
    bool IsData() const override { return true; }
    bool SelectForMidiAssignment(bool, bool) override { return false; }
    const std::string& GetName() const override { return mName; }

private:
    std::vector<MidiAssignmentRecord>& mRecords;
    std::string mName = "MIDI Assignment";
};

// Diverts a single parameter id to RecordController and leaves all others to the base builder, so
// the rest of the screen gets its usual controllers.
class Builder : public BuilderTest::TestBuilder
{
public:
    Builder(ParameterTable& table, SmartComponent* root, IMidiAssignmentManager* midi,
            std::vector<MidiAssignmentRecord>& records)
        : TestBuilder(table, root, 0, midi), mRecords(records)
    {
    }
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent* component,
                                                                    IViewControlled* binding) override
    {
        // The manager's ids are signed and the builder's unsigned, hence the cast before
        // comparing.
        if (id == static_cast<std::uint32_t>(kDataParam))
            return std::make_unique<RecordController>(mRecords);
        return TestBuilder::CreateParameterController(id, component, binding);
    }

private:
    std::vector<MidiAssignmentRecord>& mRecords;
};

// The titles are lookup keys: Build, Find and Click go by them, and the assignment list refuses to
// start without "Midi Assign From List". Renaming one here means renaming it in the tests. Both
// popups start with hide="1", so a visible popup in a test was opened by the toolbar.
constexpr const char* kScreen = R"(<rootnode><components x="0" y="0" w="600" h="420" bg-color="FF202020">
  <toolbar_midiconfig title="Toolbar MidiConfig" extension="xml" x="300" y="8" w="260" h="24">
    <button title="Toolbar_MidiConfig_ConfigName" x="0" y="0" w="230" h="24"/>
    <button title="Toolbar_MidiConfig_MidiMenu" x="236" y="0" w="24" h="24" text="="/>
  </toolbar_midiconfig>
  <midiassignmentresultlistheader title="Midi Header" x="8" y="40" w="560" h="20" title-color="FFFFFFFF"
      header-color="FFAAAAAA" bar-color="FF333333" font="DejaVu Sans" fontsize-title="12" fontsize="11"
      scrollbar-width="6" row-height="20" bg-hover-color="FF303030" bg-active-color="FF2060C0"
      text-hover-color="FFFFFFFF" text-active-color="FFFFFFFF" text-color-grey="FF808080"/>
  <midiassignmentresultlist title="Midi List" x="8" y="60" w="560" h="200" title-color="FFFFFFFF"
      header-color="FFAAAAAA" bar-color="FF333333" font="DejaVu Sans" fontsize-title="12" fontsize="11"
      scrollbar-width="6" row-height="20" bg-hover-color="FF303030" bg-active-color="FF2060C0"
      text-hover-color="FFFFFFFF" text-active-color="FFFFFFFF" text-color-grey="FF808080" slider-margin="4"
      slider-empty-color="FF101010" slider-fill-color="FF00C0C0" slider-border-color="FF505050"
      slider-border-thickness="1" slider-text-color="FFFFFFFF" slider-background-transparency="0"/>
  <button title="Midi Assign From List" x="8" y="270" w="100" h="24" text="ASSIGN"/>
  <smartcomponent title="MidiSavePopup" x="100" y="100" w="400" h="150" hide="1" bg-color="FF303030">
    <button title="MidiConfig_Save_Title" x="0" y="0" w="400" h="24" text="Save MIDI Config As"/>
    <label title="Save MidiConfig Name Label" x="10" y="30" w="380" h="20" text="Enter a name"/>
    <textbox title="Save MidiConfig Name Editor" x="10" y="60" w="380" h="24" editable="1"/>
    <button title="MidiConfig Save Buttons Ok" x="300" y="110" w="80" h="24" text="SAVE"/>
    <button title="MidiConfig Save Buttons Cancel" x="210" y="110" w="80" h="24" text="CANCEL"/>
    <button title="MidiConfig Save Buttons Discard" x="120" y="110" w="80" h="24" text="DISCARD"/>
  </smartcomponent>
  <message-popup title="MessagePopup" x="100" y="120" w="400" h="160" hide="1" bg-color="FF1C1F24">
    <button title="MessagePopup Title" x="0" y="0" w="400" h="30"/>
    <label title="MessagePopup Message" x="10" y="40" w="380" h="60" fontsize="14"/>
    <button title="MessagePopup Buttons 1" x="310" y="120" w="80" h="28"/>
    <button title="MessagePopup Buttons 2" x="220" y="120" w="80" h="28"/>
    <button title="MessagePopup Buttons 3" x="130" y="120" w="80" h="28"/>
  </message-popup>
</components></rootnode>)";

// A whole screen for one test. The usual order is Store and LoadConfig first, then Build, so that
// the toolbar starts on a known configuration, and changes to the assignments after that.
struct ToolbarScreen
{
    ToolbarScreen()
    {
        BuilderTest::FillParameters(table);
        table.Add(static_cast<std::uint32_t>(kDataParam), {"MIDI Assignment", {}, 0.0f, 0.0f});
        root.setSize(600, 420);
    }
    ~ToolbarScreen()
    {
        // Both runners are static, and their lambdas hold this screen or a test's locals; left in
        // place they would point at objects that are gone.
        KestovaToolbarMidiConfig::SetMenuRunner({});
        KestovaToolbarMidiConfig::SetFileRunner({});
    }
    bool Build()
    {
        const std::string path = files.Write("midi.xml", kScreen);
        // Collects the builder's log so that a failed build reports its reasons with the assertion
        // below.
        ZephTest::LogCapture log({"gui", "xml", "midi"});
        const bool built = builder.BuildUI(path, "zeph", false);
        std::string messages;
        for (const std::string& m : log.Messages())
            messages += m + "\n";
        EXPECT_TRUE(built) << messages;
        if (!built)
            return false;
        // dynamic_cast gives null both for a title that is not found and for a component of
        // another type; the return below turns either into false, which the caller's ASSERT_TRUE
        // catches.
        toolbar = dynamic_cast<KestovaToolbarMidiConfig*>(builder.FindComponent("Toolbar MidiConfig"));
        list = dynamic_cast<MidiAssigmentResultList*>(builder.FindComponent("Midi List"));
        popup = dynamic_cast<MessagePopup*>(builder.FindComponent("MessagePopup"));
        savePopup = builder.FindComponent("MidiSavePopup");
        // Drops whatever was written while the screen was built, so record 0 in a test is the
        // first write caused by the test itself.
        records.clear();
        return toolbar != nullptr && list != nullptr && popup != nullptr && savePopup != nullptr;
    }
    // A stored configuration of (param, controller, channel) assignments, the working one after.
    void Store(const std::string& name, const std::vector<std::array<std::int32_t, 3>>& assignments)
    {
        MidiAssignmentConfig config;
        // The triple starts with the parameter, but AssignController takes it last: {1, 7, 0}
        // becomes AssignController(7, 0, 1), parameter 1 on controller 7 of channel 0.
        for (const auto& a : assignments)
            config.AssignController(a[1], a[2], a[0]);
        config.SetName(name);
        manager.SaveConfig(name, config, false);
    }
    // For titles that kScreen declares: the result is dereferenced straight away.
    SmartComponent& Find(const std::string& name) { return *builder.FindComponent(name); }
    // A button's click as its listener hears it (the screen's own clicks are the hosted tests').
    void Click(const std::string& name)
    {
        SmartComponent& c = Find(name);
        toolbar->onSmartComponentClicked(&c, ZephGuiTest::MouseEventBuilder(c).Build());
    }
    // Opens the menu, records its items and chooses `choice` (0: dismiss).
    void Choose(int choice)
    {
        // Installed before the click below, because the menu runs within that click. The choice is
        // captured by value since the runner stays installed after Choose has returned.
        KestovaToolbarMidiConfig::SetMenuRunner([this, choice](juce::PopupMenu& menu, juce::Component&) {
            items.clear();
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
                const auto& item = it.getItem();
                // An id of 0 belongs to separators, which cannot be chosen and are left out of the
                // record.
                if (item.itemID != 0)
                    items.push_back(item.text.toStdString() + (item.isEnabled ? "" : " (off)") +
                                    (item.isTicked ? " *" : ""));
            }
            return choice;
        });
        Click("Toolbar_MidiConfig_MidiMenu");
    }
    // The menu numbers the stored configurations from kFirstConfig in the order of GetConfigNames,
    // so this index plus kFirstConfig is the item to choose. A name that is not stored gives the
    // number of names, one past the last.
    int ConfigIndex(const std::string& name)
    {
        const auto names = manager.GetConfigNames();
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    std::string PopupMessage() { return popup->GetMessage() != nullptr ? popup->GetMessage()->GetText() : ""; }
    void PressPopupButton(std::size_t index)
    {
        // Goes straight to the popup's own handler, which knows the button by its pointer; the
        // event only has to exist.
        popup->onSmartComponentClicked(popup->GetButton(index), ZephGuiTest::MouseEventBuilder(*popup).Build());
    }
    TextBox& NameEditor() { return *toolbar->GetNameEditor(); }

    // The order of these members matters. The builder takes the table, root, manager and records
    // by address or reference, so it is declared after them: it is built last and destroyed before
    // them.
    BuilderTest::GuiFiles files;
    ParameterTable table;
    ToolbarManager manager;
    std::vector<MidiAssignmentRecord> records;
    SmartComponent root{"root"};
    Builder builder{table, &root, &manager, records};
    // Borrowed from the built screen and null until Build has succeeded.
    KestovaToolbarMidiConfig* toolbar = nullptr;
    MidiAssigmentResultList* list = nullptr;
    MessagePopup* popup = nullptr;
    SmartComponent* savePopup = nullptr;
    std::vector<std::string> items;
};

} // namespace

TEST(MidiConfigToolbar, TheMenuEnablesWhatTheStoredConfigurationsAllow)
{
    struct Case
    {
        const char* what;
        bool stored;
        bool modified;
        std::vector<std::string> items;
        // Last and with a default, so that a case can leave it out; just the reserved-name case
        // sets it.
        const char* current = "Desk";
    };
    // Default can be exported but neither saved nor deleted, and no stored name is ticked for it.
    // A change to Desk enables Save and takes the tick away, as the working state no longer equals
    // the stored one.
    const Case cases[] = {
        {"a reserved name current", true, false,
         {"Save Current Config As... ", "Save Current Config (off)", "Delete Current Config (off)", "Import Config",
          "Export Current Config", "Desk", "Live"},
         "Default"},
        {"nothing stored", false, false,
         {"Save Current Config As... ", "Save Current Config (off)", "Delete Current Config (off)", "Import Config",
          "Export Current Config (off)"}},
        {"Desk current", true, false,
         {"Save Current Config As... ", "Save Current Config (off)", "Delete Current Config", "Import Config",
          "Export Current Config", "Desk *", "Live"}},
        {"Desk modified", true, true,
         {"Save Current Config As... ", "Save Current Config", "Delete Current Config", "Import Config",
          "Export Current Config", "Desk", "Live"}},
    };
    for (const Case& c : cases) {
        ToolbarScreen s;
        if (c.stored) {
            s.Store("Desk", {{1, 7, 0}});
            s.Store("Live", {{2, 74, 0}});
            s.manager.LoadConfig(c.current);
        }
        ASSERT_TRUE(s.Build());
        if (c.modified) {
            // Made after Build, so the toolbar has to pick up the change while it is on screen.
            ASSERT_TRUE(s.manager.SetMIDICCAssigned(3, 20, 0));
        }
        // 0 dismisses the menu, so the items are recorded and nothing is carried out.
        s.Choose(0);
        EXPECT_EQ(s.items, c.items) << c.what;
        // The label is the current name with "*" added for unsaved changes: "Desk", then "Desk*".
        // With nothing stored it is empty.
        EXPECT_EQ(s.Find("Toolbar_MidiConfig_ConfigName").GetText(),
                  std::string(c.stored ? c.current : "") + (c.modified ? "*" : "")) << c.what;
    }
}

TEST(MidiConfigToolbar, SavingAsAReservedNameWarnsAndStoresNothing)
{
    for (const char* reserved : {"Default", "Empty"}) {
        ToolbarScreen s;
        s.Store("Desk", {{1, 7, 0}});
        s.manager.LoadConfig("Desk");
        ASSERT_TRUE(s.Build());
        s.Choose(KestovaToolbarMidiConfig::kSaveAs);
        ASSERT_TRUE(s.savePopup->isVisible());
        EXPECT_EQ(s.NameEditor().GetEditor().getText().toStdString(), "Desk") << "the current name to start from";
        // Discard belongs to the question about unsaved changes; a plain Save As has nothing to
        // throw away.
        EXPECT_FALSE(s.toolbar->GetDiscardButton()->isVisible());
        s.NameEditor().GetEditor().setText(reserved);
        s.Click("MidiConfig Save Buttons Ok");
        EXPECT_FALSE(s.savePopup->isVisible());
        EXPECT_TRUE(s.popup->isVisible()) << reserved;
        EXPECT_EQ(s.PopupMessage(), "This config name is reserved") << reserved;
        // The name is refused before anything is stored, so Desk is still the one entry and still
        // current.
        EXPECT_EQ(s.manager.GetConfigNames(), std::vector<std::string>{"Desk"}) << reserved;
        EXPECT_EQ(s.manager.GetCurrentConfigName(), "Desk");
    }
}

TEST(MidiConfigToolbar, SavingOverAStoredNameAsksFirstAndOverwriteMakesItCurrent)
{
    ToolbarScreen s;
    s.Store("Desk", {{1, 7, 0}});
    s.Store("Live", {{2, 74, 0}});
    s.manager.LoadConfig("Desk");
    ASSERT_TRUE(s.Build());
    s.Choose(KestovaToolbarMidiConfig::kSaveAs);
    s.NameEditor().GetEditor().setText("Live");
    s.Click("MidiConfig Save Buttons Ok");
    EXPECT_EQ(s.PopupMessage(), "This config name is already in use. Overwrite ?");
    EXPECT_EQ(s.manager.GetConfig("Live").GetAssignedParamId(74, 0), 2) << "nothing written before the answer";
    // The answer carries out the save that was held back while the popup was open.
    s.PressPopupButton(0); // Overwrite
    EXPECT_EQ(s.manager.GetCurrentConfigName(), "Live");
    // Live now holds exactly what Desk held: controller 7 has come in and its own 74 is gone, so
    // the old content is replaced and not merged.
    EXPECT_EQ(s.manager.GetConfig("Live").GetAssignedParamId(7, 0), 1);
    EXPECT_EQ(s.manager.GetConfig("Live").GetAssignedParamId(74, 0), -1);
    EXPECT_EQ(s.Find("Toolbar_MidiConfig_ConfigName").GetText(), "Live");
}

TEST(MidiConfigToolbar, ALongNameIsStoredAsItsFirst127BytesOnACharacterBoundary)
{
    std::string accented;
    for (int i = 0; i < 100; ++i)
        accented += "\xC3\xA9"; // 200 bytes of two-byte characters
    // Byte 127 falls in the middle of the 64th accented character, so the cut moves back to the
    // end of the 63rd: 63 * 2 = 126 bytes. Plain letters take one byte each and keep the full 127.
    const struct
    {
        std::string typed;
        std::string stored;
    } cases[] = {{std::string(200, 'a'), std::string(127, 'a')}, {accented, accented.substr(0, 126)}};
    for (const auto& c : cases) {
        ToolbarScreen s;
        ASSERT_TRUE(s.Build());
        s.Choose(KestovaToolbarMidiConfig::kSaveAs);
        // A juce::String made directly from a char pointer expects ASCII; fromUTF8 keeps the
        // accented characters whole.
        s.NameEditor().GetEditor().setText(juce::String::fromUTF8(c.typed.c_str()));
        s.Click("MidiConfig Save Buttons Ok");
        // Nothing was stored before, so the single name is the new one. ASSERT stops the test
        // before [0] could read an empty list.
        ASSERT_EQ(s.manager.GetConfigNames().size(), 1u);
        EXPECT_EQ(s.manager.GetConfigNames()[0], c.stored);
        EXPECT_EQ(s.manager.GetCurrentConfigName(), c.stored);
    }
}

TEST(MidiConfigToolbar, ASwitchPublishesTheWithdrawalsThenTheAssignmentsAndTheTablesFollow)
{
    ToolbarScreen s;
    s.Store("Desk", {{1, 7, 0}});
    s.Store("Live", {{2, 74, 0}, {3, 10, 3}});
    s.manager.LoadConfig("Desk");
    ASSERT_TRUE(s.Build());
    s.Choose(KestovaToolbarMidiConfig::kFirstConfig + s.ConfigIndex("Live"));
    struct Expected
    {
        std::int32_t param, controller, channel;
    };
    // First the withdrawal of Desk's one assignment, then a record with -1 throughout, then Live's
    // assignments. Those go by controller, 10 before 74, whereas the list orders by channel and
    // shows 74 first.
    const Expected expected[] = {{1, -1, -1}, {-1, -1, -1}, {3, 10, 3}, {2, 74, 0}};
    // ASSERT, because the loop below indexes expected by the number of records.
    ASSERT_EQ(s.records.size(), std::size(expected));
    for (std::size_t i = 0; i < s.records.size(); ++i) {
        EXPECT_EQ(s.records[i].mParamId, expected[i].param) << i;
        EXPECT_EQ(s.records[i].mController, expected[i].controller) << i;
        EXPECT_EQ(s.records[i].mChannel, expected[i].channel) << i;
        // Withdrawals carry the full range of 0 to 1 as well, so one check fits all four records.
        EXPECT_FLOAT_EQ(s.records[i].mMin, 0.0f) << i;
        EXPECT_FLOAT_EQ(s.records[i].mMax, 1.0f) << i;
        EXPECT_EQ(s.records[i].mFromDefaults, 0) << i;
    }
    const MidiAssignmentConfig& now = s.manager.GetCurrentConfig(false);
    // Compares each slot of the working configuration with the stored Live, so an assignment left
    // over from Desk would show up at its own controller and channel.
    for (std::int32_t channel = 0; channel < 16; ++channel) {
        for (std::int32_t cc = 0; cc < 130; ++cc) {
            EXPECT_EQ(now.GetAssignedParamId(cc, channel), s.manager.GetConfig("Live").GetAssignedParamId(cc, channel));
        }
    }
    std::int32_t param = -1;
    float min = 0, max = 0;
    bool relative = false;
    std::int32_t takeover = 0;
    // The configuration object was checked above; this call asks for the same facts by controller
    // and channel through the manager's lookup, which has to have changed too.
    s.manager.GetAssignmentInfo(7, 0, param, min, max, relative, takeover, false);
    EXPECT_EQ(param, -1) << "the audio thread's tables no longer hold the old configuration";
    s.manager.GetAssignmentInfo(74, 0, param, min, max, relative, takeover, false);
    EXPECT_EQ(param, 2);
    // The list rebuilt on the notice that closes the switch.
    ASSERT_EQ(s.list->GetNumRows(), 2);
    EXPECT_EQ(s.list->GetCellText(0, 1), "74");
    // Row 1 is parameter 3 on channel 3, shown counting from one.
    EXPECT_EQ(s.list->GetCellText(1, 0), "4");
}

TEST(MidiConfigToolbar, SwitchingFromAModifiedConfigurationOffersSaveOrDiscard)
{
    for (const bool save : {true, false}) {
        ToolbarScreen s;
        s.Store("Desk", {{1, 7, 0}});
        s.Store("Live", {{2, 74, 0}});
        s.manager.LoadConfig("Desk");
        ASSERT_TRUE(s.Build());
        // Changes the working configuration only; the stored Desk stays without controller 20
        // until a save.
        ASSERT_TRUE(s.manager.SetMIDICCAssigned(5, 20, 0));
        s.Choose(KestovaToolbarMidiConfig::kFirstConfig + s.ConfigIndex("Live"));
        EXPECT_EQ(s.manager.GetCurrentConfigName(), "Desk") << "nothing switched before the answer";
        EXPECT_EQ(s.PopupMessage(), "Would you like to save your current MIDI config ?");
        EXPECT_EQ(s.popup->GetButton(1)->GetText(), "Save");
        EXPECT_EQ(s.popup->GetButton(0)->GetText(), "Discard");
        s.PressPopupButton(save ? 1 : 0);
        EXPECT_EQ(s.manager.GetCurrentConfigName(), "Live") << save;
        // Both answers go on to Live. The difference is in the stored Desk: Save writes parameter
        // 5 on controller 20 into it, Discard leaves it as it was.
        EXPECT_EQ(s.manager.GetConfig("Desk").GetAssignedParamId(20, 0), save ? 5 : -1) << save;
    }
}

TEST(MidiConfigToolbar, AReservedWorkingConfigurationAsksForANameAndDiscardStillSwitches)
{
    ToolbarScreen s;
    s.Store("Live", {{2, 74, 0}});
    // No assignment is changed in this test. The reserved name alone is enough to ask, since the
    // working configuration cannot be saved under it.
    s.manager.LoadConfig(MidiConfigManager::kEmptyConfigName);
    ASSERT_TRUE(s.Build());
    int ran = 0;
    // The action to go on with once the question is answered; ran counts how often it is called.
    s.toolbar->ConfirmUnsavedChanges([&] {
        ++ran;
        return true;
    });
    ASSERT_TRUE(s.savePopup->isVisible());
    EXPECT_TRUE(s.toolbar->GetDiscardButton()->isVisible());
    EXPECT_EQ(s.Find("Save MidiConfig Name Label").GetText(), "Enter a name to save the config or discard the changes");
    s.Click("MidiConfig Save Buttons Discard");
    // Discard closes the popup and runs the waiting action once, without storing anything first.
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(s.savePopup->isVisible());
    // Save as afterwards puts the popup's own texts back and hides Discard.
    s.Choose(KestovaToolbarMidiConfig::kSaveAs);
    EXPECT_EQ(s.Find("Save MidiConfig Name Label").GetText(), "Enter a name");
    EXPECT_FALSE(s.toolbar->GetDiscardButton()->isVisible());
    s.Click("MidiConfig Save Buttons Cancel");
    EXPECT_FALSE(s.savePopup->isVisible());
    // Still 1: the action from the earlier question is not run again by cancelling a later Save
    // As.
    EXPECT_EQ(ran, 1);
}

TEST(MidiConfigToolbar, DeletingAsksFirstAndLeavesDefaultCurrent)
{
    ToolbarScreen s;
    s.Store("Desk", {{1, 7, 0}});
    s.manager.LoadConfig("Desk");
    ASSERT_TRUE(s.Build());
    s.Choose(KestovaToolbarMidiConfig::kDelete);
    EXPECT_EQ(s.PopupMessage(), "Are you sure you want to delete this config?");
    EXPECT_EQ(s.manager.GetConfigCount(), 1) << "nothing deleted before the answer";
    // Button 0 confirms the deletion.
    s.PressPopupButton(0);
    EXPECT_EQ(s.manager.GetConfigCount(), 0);
    // Default is current although the count is 0: the reserved configuration is not among the
    // stored ones.
    EXPECT_EQ(s.manager.GetCurrentConfigName(), "Default");
    // Deleting the current configuration switches away from it, so its assignment is withdrawn
    // first: parameter 1 with controller -1. The test asks for at least two records and leaves
    // those after the first open.
    ASSERT_GE(s.records.size(), 2u);
    EXPECT_EQ(s.records[0].mParamId, 1);
    EXPECT_EQ(s.records[0].mController, -1);
}

TEST(MidiConfigToolbar, ExportReplacesAnExistingFileAndImportAddsTheConfiguration)
{
    ZephTest::ScratchFolder folder;
    const std::string path = (folder.Path() / "Stage.xml").string();
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the export has to replace it.
    std::ofstream(path) << "old";
    ToolbarScreen s;
    s.Store("Desk", {{1, 7, 0}});
    s.manager.LoadConfig("Desk");
    ASSERT_TRUE(s.Build());
    std::vector<std::string> asked;
    // One runner answers both dialogs with the same path, so the import reads the file the export
    // has just written. Each request is noted as title, pattern and direction.
    KestovaToolbarMidiConfig::SetFileRunner([&](const KestovaToolbarMidiConfig::FileRequest& request) {
        asked.push_back(request.mTitle + "|" + request.mPattern + (request.mSave ? "|save" : "|open"));
        return path;
    });
    s.Choose(KestovaToolbarMidiConfig::kExport);
    std::stringstream written;
    written << std::ifstream(path).rdbuf();
    // The configuration is called Desk, but the file has to contain "Stage": the exported name
    // follows the chosen file name.
    EXPECT_NE(written.str().find("Stage"), std::string::npos) << written.str();
    // Counts the folder's entries; Stage.xml has to be the single one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary left";
    s.Choose(KestovaToolbarMidiConfig::kImport);
    // The import stores the configuration under "Stage", a name that was not among the stored ones
    // before.
    EXPECT_TRUE(s.manager.ConfigExists("Stage"));
    EXPECT_EQ(asked, (std::vector<std::string>{"Export MIDI Configuration|*.xml|save",
                                               "Import MIDI Configuration File |*.xml|open"}));
}
