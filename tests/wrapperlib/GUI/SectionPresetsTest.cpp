// Section presets and the A/B comparison on the product screen, on the plug-in over the built
// bundle, with a preset root of the test's own (the bundle's factory section presets copied in):
// the effect panel's preset menu saves the shown slot under a name, lists it after the factory
// presets ("Default" first), loads it back so that the note sounds as it did when it was saved
// (also into another slot), deletes it after the confirmation and refuses to delete a factory
// preset; a name that could leave the folder is refused; a function shape load is one undo step;
// the header's A/B switch and copy are one undo step each.

#include "ScreenTestSupport.h"
#include "support/vst3/ProcessingRate.h"
#include "jucekestovalib/src/actions/layout/LocalPresetComboboxBrowser.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "support/TestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::Actions::LocalPresetComboboxBrowser;
using Kestova::JuceKestovaLib::Actions::LocalPresetManager;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;
namespace fs = std::filesystem;

using ScreenTest::OnMessageThread;
using ScreenTest::DifferenceDb;

// Builds an event whose current and press positions are the same point and whose target and
// originator are both `c`, counted as one click without a drag. The left button is held by
// default; callers pass `{}` for enter, release and exit, when no button is down.
juce::MouseEvent PointAt(juce::Component& c, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Point<float> p(x, y);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

// A left click in the middle of a component as JUCE delivers it.
void ClickPresetsButton(SmartComponent& c)
{
    const float x = static_cast<float>(c.getWidth()) / 2.0f;
    const float y = static_cast<float>(c.getHeight()) / 2.0f;
    // No real pointer rests on the component, so the highlight is forced to make it count as
    // hovered, which a button needs to act on the release. It is cleared after the exit so that
    // the component does not stay lit. The tests call this inside OnMessageThread, since it drives
    // JUCE components directly.
    c.SetForcedHighlight(true);
    c.mouseEnter(PointAt(c, x, y, {}));
    c.mouseDown(PointAt(c, x, y));
    c.mouseUp(PointAt(c, x, y, {}));
    c.mouseExit(PointAt(c, x, y, {}));
    c.SetForcedHighlight(false);
}

using ZephTest::kRate;
using ZephTest::kBlock;

// Slot 1: a deep, fed-back chorus at full mix.
const std::vector<std::pair<const char*, float>> kChorusSlot1Values = {
    {"FX1_ModuleType", 3.0f / 9.0f}, {"FX1_Dry_Wet", 1.0f},     {"FX1_Chorus_DryWet", 1.0f}, {"FX1_Chorus_Depth", 0.9f},
    {"FX1_Chorus_Freq", 0.6f},       {"FX1_Chorus_Feedback", 0.7f}, {"FX1_Chorus_Delay", 0.4f},
};

// Gives each test its own preset folder, controller and screen. A test may call Close and Open
// midway to get a fresh instance; the folder, the host and the handler stay the same across that,
// so a preset saved by the first instance can be loaded by the second.
class SectionPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied before Open, so the factory presets are already in the folder when the controller
        // is pointed at it. The tests then write and delete only in this copy, not in the bundle.
        fs::copy(fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Local", root.Path() / "Local",
                 fs::copy_options::recursive);
        Open();
    }
    void TearDown() override
    {
        // The runner is static and outlives the fixture, while the one Choose installs refers to
        // that call's locals. Clearing it here keeps a later test from running a menu through a
        // dead stack frame.
        LocalPresetComboboxBrowser::SetMenuRunner({});
        Close();
    }
    // A fresh instance over the same preset root: renders that are compared start alike (the
    // effects' modulators run from the instance's start).
    void Open()
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        // The result is carried out of the lambda because an ASSERT inside it would return only
        // from the lambda, and Open would go on with a screen that was not built.
        bool built = false;
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            // Set before Build, so that the screen comes up over the test's folder.
            controller->Presets().SetPresetRootFolder(root.Path().string());
            screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
            built = screen->Build(*controller,
                                  [&](const std::string& name) { return controller->ResolveParamName(name); },
                                  &controller->Presets(), controller->GetGuiPath(), 0);
        });
        ASSERT_TRUE(built) << screen->GetError();
        // VST3 fixes this order: the processing setup is given while the component is inactive,
        // then it is activated, then processing starts. Close walks back through the states in
        // reverse.
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
        // A throwaway note: its samples are dropped, so the earliest render a test keeps is the
        // instance's second. Renders compared across two instances therefore start from the same
        // history.
        Play();
    }
    void Close()
    {
        // TearDown runs even when SetUp failed before Open made a controller, so there may be
        // nothing to close.
        if (controller == nullptr)
            return;
        // The screen was built on the controller and holds JUCE components, so it goes first, on
        // the message thread, while the controller is still alive.
        OnMessageThread([&] { screen.reset(); });
        controller->setProcessing(false);
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
        controller = nullptr;
        // The handler outlives the controller. Edits still waiting in it are dropped here;
        // otherwise the next Open's Play would send the old instance's values to the new one.
        handler.Take();
    }
    SmartComponent& Find(const std::string& name)
    {
        SmartComponent* c = screen->GetBuilder()->FindComponent(name);
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }
    LocalPresetComboboxBrowser& Browser(const std::string& section)
    {
        // The section name is the prefix of the component's name: "Effect" finds "Effect Preset
        // Browser", "Function" finds "Function Preset Browser".
        auto* browser = dynamic_cast<LocalPresetComboboxBrowser*>(&Find(section + " Preset Browser"));
        EXPECT_NE(browser, nullptr);
        return *browser;
    }
    LocalPresetManager& Manager(const std::string& section)
    {
        LocalPresetManager* manager = Browser(section).mManager;
        EXPECT_NE(manager, nullptr) << "the manager linked its menu";
        return *manager;
    }
    std::uint32_t Id(const std::string& name) { return controller->ResolveParamName(name); }
    float Value(const std::string& name)
    {
        float v = 0.0f;
        OnMessageThread([&] { v = controller->GetParamFloat(Id(name)); });
        return v;
    }
    // Changes the value on the controller side, so Value can read it back at once. The processor
    // gets it with the first block of the next Play, so a test must set everything before it
    // renders.
    void Set(const std::string& name, float value)
    {
        OnMessageThread([&] { controller->SetParamValue(10, Id(name), value); });
    }
    Kestova::JuceKestovaLib::IUndoSystem& Undo() { return *controller->Presets().GetUndoSystem(); }

    // A press on the section's menu that chooses the entry shown as `text` (on its delete mark
    // with `deleteZone`); answers the entries' texts in menu order.
    std::vector<std::string> Choose(const std::string& section, const std::string& text, bool deleteZone = false)
    {
        std::vector<std::string> entries;
        // Stands in for the popup, which would otherwise wait for a user. It walks the menu the
        // browser has built, records the texts and answers with the chosen id, so the browser's
        // own handling of a choice still runs.
        LocalPresetComboboxBrowser::SetMenuRunner([&](juce::PopupMenu& menu, LocalPresetComboboxBrowser&) {
            LocalPresetComboboxBrowser::MenuChoice choice;
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
                const auto& item = it.getItem();
                // Items with id 0 cannot be chosen, such as separators, and are left out of the
                // returned list.
                if (item.itemID == 0)
                    continue;
                entries.push_back(item.text.toStdString());
                // The first entry with this text wins. When none matches, the id stays 0 and
                // nothing is chosen; tests pass "no such entry" to read the list without changing
                // anything.
                if (item.text.toStdString() == text && choice.mId == 0)
                    choice = {item.itemID, deleteZone};
            }
            return choice;
        });
        OnMessageThread([&] {
            auto& browser = Browser(section);
            browser.mouseDown(PointAt(browser, 10, 10));
        });
        LocalPresetComboboxBrowser::SetMenuRunner({});
        return entries;
    }
    // SAVE AS with `name` typed into the popup's name box and SAVE pressed.
    void SaveAs(const std::string& section, const std::string& name)
    {
        Choose(section, "Save As");
        OnMessageThread([&] {
            auto* box = dynamic_cast<Kestova::JuceKestovaLib::TextBox*>(&Find("Save LocalPreset Name Editor"));
            ASSERT_NE(box, nullptr);
            // Checked before typing, because the name box can be found by name even while its
            // popup is hidden. A failed ASSERT here leaves only the lambda.
            ASSERT_TRUE(Find("LocalPresetSavePopup").isVisible()) << "SAVE AS opens the name box";
            box->SetText(name);
            ClickPresetsButton(Find("LocalPreset Save Buttons Ok"));
        });
    }
    Kestova::JuceKestovaLib::MessagePopup& Popup()
    {
        auto* popup = dynamic_cast<Kestova::JuceKestovaLib::MessagePopup*>(&Find("MessagePopup"));
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
    std::string PopupText()
    {
        std::string text;
        OnMessageThread([&] { text = Popup().GetMessage()->GetText(); });
        return text;
    }
    // Plays A2 for 1 s with the pending edits first and lets it fade for 0.5 s; answers the left
    // channel.
    std::vector<float> Play()
    {
        // The returned value is not needed, the call is: it gives the plug-in a host call in which
        // edits made on the message thread are handed to the handler, where Take finds them below.
        controller->getParamNormalized(0);
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> out;
        // The note is released after two thirds of the blocks, which is 1 s of the 1.5 s. With 90
        // blocks, for example, the note-off goes into block 60.
        const int blocks = static_cast<int>(1.5 * kRate / kBlock);
        for (int block = 0; block < blocks; ++block) {
            // The same event and change lists serve every block. Without clearing them the note-on
            // of block 0 would be sent again with each later block.
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                // The edits and the note-on share offset 0 of the first block, so the note is
                // played with the new settings from its start.
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, 45, 0.9f);
            }
            if (block == 2 * blocks / 3)
                data.inputEvents.AddNoteOff(0, 45);
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            for (int32 frame = 0; frame < kBlock; ++frame)
                out.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return out;
    }

    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    // Created with new in Open and given up through release in Close, as VST3 objects are
    // reference counted; it must not be deleted directly.
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
};

TEST_F(SectionPresets, AnEffectSlotIsSavedListedLoadedBackAsItSoundedAndDeleted)
{
    const fs::path user = root.Path() / "Local" / "Zeph V" / "Effects" / "User";
    Set("FX_Enable", 1.0f);
    for (const auto& [name, value] : kChorusSlot1Values)
        Set(name, value);
    OnMessageThread([&] { ClickPresetsButton(Find("Page Effects Tab")); });
    const std::vector<float> saved = Play();
    SaveAs("Effect", "My Chorus");
    EXPECT_TRUE(fs::is_regular_file(user / "My Chorus.xml"));

    const std::vector<std::string> entries = Choose("Effect", "no such entry");
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries.front(), "Default") << "the factory list starts with Default";
    const auto mine = std::find(entries.begin(), entries.end(), "My Chorus");
    ASSERT_NE(mine, entries.end());
    // The range starts after "Default" and stops before "My Chorus": both stand outside the sorted
    // run, the first by its fixed place at the top, the second because user presets come after the
    // factory ones.
    EXPECT_TRUE(std::is_sorted(entries.begin() + 1, mine)) << "then the factory presets sorted";
    EXPECT_EQ(*(mine + 1), "Save") << "the user presets follow, then Save and Save As";

    // A fresh instance: without the chorus the note differs; the preset loaded brings it back.
    Close();
    Open();
    Set("FX_Enable", 1.0f);
    // Differs from the saved 0.9, so the load has to overwrite the depth as well as the module
    // type for the note to match.
    Set("FX1_Chorus_Depth", 0.1f);
    OnMessageThread([&] { ClickPresetsButton(Find("Page Effects Tab")); });
    // Counted after the edits above, so the difference below belongs to the load alone.
    const std::int32_t steps = Undo().GetSize();
    Choose("Effect", "My Chorus");
    EXPECT_EQ(Undo().GetSize(), steps + 1) << "the load is one undo step";
    EXPECT_EQ(Undo().GetTransactionText(Undo().GetSize()), "Effect Preset My Chorus");
    EXPECT_EQ(Browser("Effect").GetDisplayedName(), "My Chorus");
    std::string shown;
    OnMessageThread([&] { shown = Browser("Effect").GetText(); });
    EXPECT_EQ(shown, "My Chorus") << "the menu shows the loaded preset's name";
    // A lower difference means more alike. Below -60 counts as the same sound, above -20 as
    // clearly another; the wide gap keeps small deviations from deciding the result.
    EXPECT_LT(DifferenceDb(saved, Play()), -60.0) << "the loaded slot sounds as it did when it was saved";
    OnMessageThread([&] { Undo().Undo(); });
    EXPECT_FLOAT_EQ(Value("FX1_ModuleType"), 0.0f);
    EXPECT_GT(DifferenceDb(saved, Play()), -20.0) << "after the undo the chorus is gone again";

    // Into slot 2: the shown slot takes the preset.
    OnMessageThread([&] { ClickPresetsButton(Find("Effect Tab 2")); });
    Choose("Effect", "My Chorus");
    for (const auto& [name, value] : kChorusSlot1Values) {
        // Turns the slot digit, the third character, into 2: "FX1_Chorus_Depth" becomes
        // "FX2_Chorus_Depth". The preset was saved from slot 1, so this shows that its values are
        // not tied to that slot.
        std::string second = name;
        second[2] = '2';
        EXPECT_NEAR(Value(second), value, 1e-5f) << second;
    }

    // Delete asks first; "Ok" removes the file and the entry.
    Choose("Effect", "My Chorus", true);
    EXPECT_EQ(PopupText(), "Are you sure you want to remove this preset ?");
    EXPECT_TRUE(fs::exists(user / "My Chorus.xml")) << "nothing goes before the answer";
    OnMessageThread([&] { ClickPresetsButton(*Popup().GetButton(0)); });
    EXPECT_FALSE(fs::exists(user / "My Chorus.xml"));
    const std::vector<std::string> after = Choose("Effect", "no such entry");
    EXPECT_EQ(std::find(after.begin(), after.end(), "My Chorus"), after.end());

    // A factory preset is not removed: the confirmation turns into the error.
    Choose("Effect", "Default", true);
    OnMessageThread([&] { ClickPresetsButton(*Popup().GetButton(0)); });
    EXPECT_EQ(PopupText(), "Removing factory presets is not allowed.");
    EXPECT_TRUE(fs::exists(root.Path() / "Local" / "Zeph V" / "Effects" / "Factory" / "Default.xml"));
}

TEST_F(SectionPresets, ANameThatCouldLeaveTheFolderIsRefusedAndNothingIsWritten)
{
    OnMessageThread([&] { ClickPresetsButton(Find("Page Effects Tab")); });
    // Three ways out of the User folder: up through "..", down into a subfolder, and an absolute
    // path, which replaces the folder altogether when it is appended to a std::filesystem path.
    for (const std::string name : {"../../Escaped", "sub/Escaped", "/tmp/Escaped"}) {
        SCOPED_TRACE(name);
        SaveAs("Effect", name);
        EXPECT_EQ(PopupText(), "Could not create file.");
    }
    // The whole root is searched, not just User: from Local/Zeph V/Effects/User, "../../Escaped"
    // would land in Local/Zeph V. The absolute name falls outside the root and is checked
    // separately below.
    for (const auto& entry : fs::recursive_directory_iterator(root.Path()))
        EXPECT_EQ(entry.path().string().find("Escaped"), std::string::npos) << entry.path();
    EXPECT_FALSE(fs::exists("/tmp/Escaped.xml"));
}

// A shared preset folder without factory section presets (the user's program data): the
// bundle's factory presets are listed, and saves still go to the shared folder.
TEST_F(SectionPresets, WithoutFactoryPresetsInThePresetFolderTheBundlesAreListed)
{
    // SetUp has already opened an instance over the copied presets, so it is closed, the copy
    // removed and a new instance opened that finds none.
    Close();
    fs::remove_all(root.Path() / "Local");
    Open();
    OnMessageThread([&] { ClickPresetsButton(Find("Page Effects Tab")); });
    LocalPresetManager& manager = Manager("Effect");
    EXPECT_GE(manager.GetFactoryNames().size(), 19u);
    EXPECT_EQ(manager.GetFactoryNames().front(), "Default");
    EXPECT_EQ(fs::path(manager.FactoryFolder()).lexically_normal(),
              (fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Local" / "Zeph V" / "Effects" / "Factory").lexically_normal());
    SaveAs("Effect", "Shared");
    EXPECT_TRUE(fs::is_regular_file(root.Path() / "Local" / "Zeph V" / "Effects" / "User" / "Shared.xml"));
    Choose("Effect", "Plate Small Room");
    EXPECT_NEAR(Value("FX1_ModuleType"), 1.0f / 9.0f, 1e-6f);
}

TEST_F(SectionPresets, EveryFactoryEffectPresetLoadsItsKindIntoTheShownSlot)
{
    OnMessageThread([&] { ClickPresetsButton(Find("Page Effects Tab")); });
    LocalPresetManager* manager = &Manager("Effect");
    const std::vector<std::string> names = manager->GetFactoryNames();
    EXPECT_GE(names.size(), 19u) << "a few presets per effect";
    const std::vector<std::pair<std::string, float>> kinds = {
        {"Plate", 1}, {"Delay", 2}, {"Chorus", 3}, {"Flanger", 4}, {"Phaser", 5},
        {"Overdrive", 6}, {"Compressor", 7}, {"Crusher", 8}, {"Filter", 9}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        bool loaded = false;
        OnMessageThread([&] { loaded = manager->LoadPreset(i, 0); });
        EXPECT_TRUE(loaded) << manager->GetErrorText();
        float kind = 0.0f;
        // A preset's kind is read from the start of its name: "Plate Small Room" begins with
        // "Plate" and expects 1/9. A name that matches no prefix, such as "Default", keeps 0 and
        // expects an empty module type.
        for (const auto& [prefix, k] : kinds)
            if (names[i].rfind(prefix, 0) == 0)
                kind = k / 9.0f;
        EXPECT_NEAR(Value("FX1_ModuleType"), kind, 1e-6f);
    }
}

TEST_F(SectionPresets, AFunctionShapeLoadIsOneUndoStep)
{
    OnMessageThread([&] { ClickPresetsButton(Find("Page Modulation Tab")); });
    // A value that the Square shape does not have (it sets 1.0), so both the load and the undo
    // show up in this point.
    Set("Func1_PointY2", 0.3f);
    const float points = Value("Func1_LastActivePointIndex");
    const std::int32_t steps = Undo().GetSize();
    const auto menuText = [&] {
        std::string text;
        OnMessageThread([&] { text = Find("Function Preset Browser").GetText(); });
        return text;
    };
    const std::string before = menuText();
    Choose("Function", "Square");
    EXPECT_EQ(Undo().GetSize(), steps + 1);
    EXPECT_EQ(Undo().GetTransactionText(Undo().GetSize()), "Function Preset Square");
    // The parameter holds the index of the last point, counted from 0, as a fraction of 15: 3/15
    // is index 3, hence four points.
    EXPECT_NEAR(Value("Func1_LastActivePointIndex"), 3.0f / 15.0f, 1e-6f) << "four points";
    EXPECT_NEAR(Value("Func1_PointY2"), 1.0f, 1e-6f);
    EXPECT_EQ(menuText(), "Square");
    OnMessageThread([&] { Undo().Undo(); });
    EXPECT_NEAR(Value("Func1_PointY2"), 0.3f, 1e-6f) << "one undo takes the whole shape back";
    EXPECT_NEAR(Value("Func1_LastActivePointIndex"), points, 1e-6f);
    EXPECT_EQ(menuText(), before) << "and the menu's name with it";
    OnMessageThread([&] { Undo().Redo(); });
    EXPECT_NEAR(Value("Func1_PointY2"), 1.0f, 1e-6f);
    EXPECT_EQ(menuText(), "Square") << "a redo names the shape again";
}

TEST_F(SectionPresets, TheHeadersABSwitchAndCopyAreOneUndoStepEach)
{
    Set("FX_Enable", 1.0f);
    for (const auto& [name, value] : kChorusSlot1Values)
        Set(name, value);
    // The reference is rendered in an instance of its own, so that it and the render after the
    // switch are both the second note of their instance.
    const std::vector<float> chorus = Play();

    Close();
    Open();
    Set("FX_Enable", 1.0f);
    for (const auto& [name, value] : kChorusSlot1Values)
        Set(name, value);
    std::int32_t steps = Undo().GetSize();
    OnMessageThread([&] { ClickPresetsButton(Find("AB Copy")); });
    EXPECT_EQ(Undo().GetSize(), steps + 1);
    EXPECT_EQ(Undo().GetTransactionText(Undo().GetSize()), "Duplicate A / B");
    // Changes A only, after the copy. B keeps the chorus, so the switch must bring back 3/9 and
    // the undo must return to these two values.
    Set("FX1_ModuleType", 0.0f);
    Set("FX1_Chorus_Depth", 0.1f);
    // Counted anew, so that steps added by the copy or by the edits after it are not charged to
    // the switch.
    steps = Undo().GetSize();
    OnMessageThread([&] { ClickPresetsButton(Find("AB Switch")); });
    EXPECT_EQ(Undo().GetSize(), steps + 1) << "the switch's many values are one step";
    EXPECT_EQ(Undo().GetTransactionText(Undo().GetSize()), "Switch A / B");
    EXPECT_FLOAT_EQ(Value("ABView"), 1.0f) << "the header shows B";
    EXPECT_NEAR(Value("FX1_ModuleType"), 3.0f / 9.0f, 1e-6f);
    EXPECT_LT(DifferenceDb(chorus, Play()), -60.0) << "B is the setting the copy kept";
    OnMessageThread([&] { Undo().Undo(); });
    EXPECT_FLOAT_EQ(Value("FX1_ModuleType"), 0.0f) << "undo switches back";
    EXPECT_NEAR(Value("FX1_Chorus_Depth"), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(Value("ABView"), 0.0f);
    OnMessageThread([&] { Undo().Redo(); });
    EXPECT_NEAR(Value("FX1_ModuleType"), 3.0f / 9.0f, 1e-6f) << "redo switches again";
    EXPECT_FLOAT_EQ(Value("ABView"), 1.0f);
}

} // namespace
