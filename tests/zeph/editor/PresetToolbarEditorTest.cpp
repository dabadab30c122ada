// The preset toolbar in the product's editor header, on the product controller initialised on the
// built bundle, over a copy of the bundle's factory bank: ten quick "next" clicks load only the
// last preset (once, when the step delay runs out); export writes an archive that imports back as
// a new bank; bad archives are refused with a message and change nothing; the save popup refuses
// a 33rd character and asks before overwriting. File dialogs and menus are answered through the
// toolbar's seams, the step delay is run out by the test.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/ZipFile.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserCombobox.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetLoaderComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetPopupMenu.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetSavePopup.h"
#include "jucekestovalib/src/PresetBrowserViews/SimpleBrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/SoundDesignerWindow.h"
#include "jucekestovalib/src/Tutorials/editor/TutoEditorWindow.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "support/HandMadeZip.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "zeph/editor/FactoryBankRoot.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <boost/any.hpp>
#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The test display's window-manager atoms and forgiving X error handler (support/gui).
void PrepareTestDisplay();

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using ZephTest::BundleController;
using ZephTest::EchoingHandler;
namespace fs = std::filesystem;

using ZephTest::OnMessageThread;

// Which presets the manager announced as current, in order.
struct CurrentPresetLog : Kestova::WrapperLib::IPresetManager::IListener
{
    // The log only stores a reference and doesn't register itself. A test adds it with AddListener
    // and must take it off with RemoveListener before the log goes out of scope, or the manager
    // would keep a dangling pointer.
    explicit CurrentPresetLog(Kestova::WrapperLib::IPresetManager& manager) : mManager(manager) {}
    // The name is asked of the manager at the moment of the call, so each entry tells what was
    // current then. One load may leave several entries, so a test should compare the names rather
    // than count them.
    void OnCurrentPresetChanged() override { names.push_back(mManager.GetCurrentPresetId().mName); }
    Kestova::WrapperLib::IPresetManager& mManager;
    std::vector<std::string> names;
};

// Counts a void signal.
struct VoidSink : DeclarativeUI::Slots
{
    // The slot captures this, so a sink has to stay where it was built for as long as a signal is
    // connected to it. Tests connect any argument-free signal to it under the slot name "Void".
    VoidSink() { RegisterSlot<void()>("Void", [this] { ++count; }); }
    int count = 0;
};

// The id of the menu item with this text (sub-menus included); 0 when absent or disabled, as a
// user cannot choose a disabled item.
int IdOfFirstNamed(const juce::PopupMenu& menu, const std::string& text)
{
    // The first item with the text decides: if it is disabled the answer is 0, even when an
    // enabled item with the same text follows. A menu runner that returns 0 chooses nothing, so
    // the result can be handed straight back.
    juce::PopupMenu::MenuItemIterator it(menu, true);
    while (it.next())
        if (it.getItem().text.toStdString() == text)
            return it.getItem().isEnabled ? it.getItem().itemID : 0;
    return 0;
}

// Every id of the items with this text, in menu order.
std::vector<int> IdsOf(const juce::PopupMenu& menu, const std::string& text)
{
    // Unlike IdOfFirstNamed this doesn't look at whether an item is enabled; it only drops items
    // without a number. The order matters to callers, who take front() for the first group listing
    // the text and back() for the last.
    std::vector<int> ids;
    juce::PopupMenu::MenuItemIterator it(menu, true);
    while (it.next())
        if (it.getItem().text.toStdString() == text && it.getItem().itemID != 0)
            ids.push_back(it.getItem().itemID);
    return ids;
}

// Counts the regular files at any depth, to prove that a refused import left nothing on disk.
// rfind(text, 0) != 0 means "does not start with text", so "db.db3" and longer names such as
// "db.db3-journal" are left out: the database may touch them without a preset being written.
std::size_t CountFiles(const fs::path& folder)
{
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("db.db3", 0) != 0)
            ++count;
    return count;
}

// Each test gets a fresh controller, editor view and copy of the factory bank, so it may delete,
// save and import freely. The toolbar's dialogs and menus are answered by static hooks, which
// outlive the fixture unless TearDown clears them. Work on components goes through
// OnMessageThread; timers are fired by hand.
class PresetToolbarEditor : public ::testing::Test
{
protected:
    // Both values are given to setupProcessing and to PlayNote, and the rate also to the
    // brightness measurement. They have to agree, or a note would be rendered and analysed at a
    // rate the processor wasn't set up for.
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    // The order is needed: the bank is copied before the browser opens over the folder, and the
    // browser exists before the view whose toolbar works on it. A failed ASSERT ends SetUp early,
    // but TearDown still runs, which is why it checks the view for null.
    void SetUp() override
    {
        ZephTest::CopyFactoryBank(root.Path());
        controller = MakeController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            browser = ZephTest::OpenBrowserOver(*controller, root.Path());
        });
        ASSERT_NE(browser, nullptr);
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        // An ASSERT inside the lambda leaves only the lambda, not SetUp. The pointers it fills
        // start as null, so the check of toolbar after the call also catches a missing view
        // component or a missing content.
        OnMessageThread([&] {
            auto* top = controller->GetViewComp();
            ASSERT_NE(top, nullptr);
            screen = top;
            content = dynamic_cast<DeclarativeUI::SmartComponent*>(top->GetContent());
            toolbar = dynamic_cast<BrowserToolbarPreset*>(Find("Preset Toolbar"));
            // The tests address presets by their place in the browser's result rows, so the rows
            // are refreshed once here before a test body starts.
            browser->RefreshResults(true, false);
        });
        ASSERT_NE(toolbar, nullptr) << "the header holds the preset toolbar";
        // The hook records what the toolbar asked for and answers with chosenFile as it stands at
        // that moment. A test therefore sets chosenFile before it triggers a dialog; an empty
        // string plays the cancelled dialog.
        BrowserToolbarPreset::SetFileChooser([this](const BrowserToolbarPreset::FileRequest& request) {
            requests.push_back(request);
            return chosenFile;
        });
    }
    // SetUp calls this rather than the constructor, so an override in a derived fixture is
    // reached. The returned object carries one reference, which TearDown gives back with
    // release().
    virtual BundleController* MakeController() { return new BundleController(); }
    void TearDown() override
    {
        // The hooks are static and hold references to the fixture or to locals of the test body,
        // which are already gone when TearDown runs. They are cleared first so that nothing in the
        // shutdown below can call them. The hook of BrowserCombobox isn't in this list: a test
        // that sets it clears it itself.
        BrowserToolbarPreset::SetFileChooser({});
        BrowserToolbarPreset::SetMenuRunner({});
        BrowserToolbarPreset::SetUrlOpener({});
        PresetPopupMenu::SetMenuRunner({});
        // The view goes before the controller it was created from. It is null when SetUp stopped
        // early or when a test released the editor itself.
        if (view != nullptr)
            view->release();
        // This undoes SetUp in reverse: processing off, inactive, handler detached, then terminate
        // and the last reference. The handler is a member of the fixture, so the controller must
        // let go of it before the fixture is destroyed.
        controller->setProcessing(false);
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    // Without a content the answer is null, so SetUp can call this right after its cast. The
    // search doesn't look at visibility: a hidden popup is found as well, and a test that cares
    // has to ask isVisible().
    DeclarativeUI::SmartComponent* Find(const std::string& name)
    {
        return content != nullptr ? content->GetChild(name, true) : nullptr;
    }

    // A click on a button, the pointer over it.
    static void Click(DeclarativeUI::SmartComponent& button)
    {
        // The mouse event is made up, so no real pointer is over the button. The highlight is
        // forced for the length of the click and taken back, so that the button isn't left looking
        // hovered in a later snapshot.
        button.SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(button).Click(4, 4);
        button.SetForcedHighlight(false);
    }

    // Chooses the main menu's item `text` through the settings button.
    void ChooseInMainMenu(const std::string& text)
    {
        // The text is captured by value because the hook stays installed after this method returns
        // and answers later main menus too. Any other kind of menu gets 0. A disabled item also
        // gives 0, so choosing one has the same effect as closing the menu.
        BrowserToolbarPreset::SetMenuRunner([text](juce::PopupMenu& menu, BrowserToolbarPreset&,
                                                   BrowserToolbarPreset::MenuKind kind) {
            return kind == BrowserToolbarPreset::MenuKind::kMain ? IdOfFirstNamed(menu, text) : 0;
        });
        // The menu hook has to be in place before this click, since the click is what opens the
        // menu. The result is judged by the caller, from the popup, the signals or the files.
        OnMessageThread([&] {
            ASSERT_NE(toolbar->GetSettingsButton(), nullptr);
            Click(*toolbar->GetSettingsButton());
        });
    }

    // Reads the label's text even if the popup is hidden, so the title of an earlier message may
    // still be there. The answer is empty when the label isn't found.
    std::string PopupTitle()
    {
        std::string title;
        OnMessageThread([&] {
            if (auto* t = Find("MessagePopup Title"))
                title = t->GetText();
        });
        return title;
    }
    // Same reading as PopupTitle, for the text below it; the two are fetched in separate turns of
    // the message thread.
    std::string PopupMessage()
    {
        std::string message;
        OnMessageThread([&] {
            if (auto* m = Find("MessagePopup Message"))
                message = m->GetText();
        });
        return message;
    }

    // This is the number of all presets the browser knows, not of the rows it lists. The two
    // differ once a filter is on: after an import the list may show only the new bank while this
    // count has grown by the bank's size.
    unsigned PresetCount()
    {
        unsigned count = 0;
        OnMessageThread([&] { count = browser->CountAllPresets(); });
        return count;
    }

    // A row number only has a meaning for the current result list. Filtering, saving or importing
    // can shift the rows, so tests fetch the names they need before such a step. at() throws for a
    // row that doesn't exist instead of reading past the end.
    std::string RowName(int row)
    {
        std::string name;
        OnMessageThread([&] { name = browser->GetModel().mResults.at(static_cast<std::size_t>(row)).mIdentity.mName; });
        return name;
    }

    // Plays A3 for 0.5 s after the pending edits settled; answers the held part.
    std::vector<float> PlayNote()
    {
        return ZephTest::PlayHeldNote(*controller, handler, kRate, kBlock);
    }

    // Share of the energy between 50 Hz and 12 kHz that lies above 1 kHz, in dB.
    static double BrightnessDb(const std::vector<float>& held)
    {
        // A silent note would give a ratio without meaning, so the energy in the band is checked
        // first. It is an EXPECT because a gtest ASSERT can't be used in a function that returns a
        // value.
        const ZephTest::Sound::Brightness brightness = ZephTest::Sound::MeasureBrightness(held, kRate);
        EXPECT_GT(brightness.bandEnergy, 1e-9) << "the note sounds";
        return brightness.db;
    }

    // root holds the copied bank and all that the product writes; outside holds the archives a
    // test hands to the import. Keeping them apart lets CountFiles(root) see only what the import
    // itself wrote. As members, both folders are destroyed after TearDown has released the
    // controller.
    ZephTest::ScratchFolder root;
    ZephTest::ScratchFolder outside;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    // Held by its reference count, not by delete: created in SetUp, released at the end of
    // TearDown. The browser pointer below is borrowed from it and becomes invalid with it.
    BundleController* controller = nullptr;
    Kestova::WrapperLib::PluginBrowserController* browser = nullptr;
    // One owned reference. A test that releases the view to close the editor must set this to
    // null, or TearDown would release it a second time.
    IPlugView* view = nullptr;
    // The components below belong to the view: they are valid only until the view is released, and
    // are used on the message thread.
    juce::Component* screen = nullptr;
    DeclarativeUI::SmartComponent* content = nullptr;
    BrowserToolbarPreset* toolbar = nullptr;
    // The answer for the next file dialog, read when the dialog is asked for. Export and import
    // share it, so a test can export and then import the same file without touching it.
    std::string chosenFile;
    // Each dialog asked for, in order. Nothing clears the list within a test; gtest builds a new
    // fixture for each test, so it starts empty.
    std::vector<BrowserToolbarPreset::FileRequest> requests;
};

// The steps are judged in three ways: the name on the toolbar after each click, the presets the
// manager announced, and the sound, whose brightness is compared with that of the same preset
// loaded directly.
TEST_F(PresetToolbarEditor, TenQuickNextClicksLoadOnlyTheLastPresetOnceTheStepDelayRunsOut)
{
    int rows = 0;
    OnMessageThread([&] {
        rows = static_cast<int>(browser->GetModel().mResults.size());
        ASSERT_TRUE(browser->LoadResultRow(0));
    });
    // Row 10 must exist and must not be the last one, because the next button doesn't move on from
    // the last row. With rows 0 to 11 the tenth click still has a row after it.
    ASSERT_GT(rows, 11) << "the factory bank has enough presets to step through";
    const std::string first = RowName(0);
    const std::string tenth = RowName(10);
    ASSERT_EQ(controller->Presets().GetCurrentPresetId().mName, first);
    PlayNote(); // the first preset's edits reach the engine

    CurrentPresetLog log(controller->Presets());
    // The log is added only after the first preset is loaded and played, so that this load leaves
    // no entry and each name in the log stems from the steps.
    OnMessageThread([&] { controller->Presets().AddListener(&log); });
    // Ten clicks within one turn of the message loop (well inside the 10 ms step delay), then the
    // delay runs out.
    std::vector<std::string> shown;
    // This starts as true and is and-ed after each click, so it stays true only if the timer was
    // running after all ten. loadsBefore starts at 1 for the opposite reason: the expected 0 can
    // only come from the lambda.
    bool waiting = true;
    std::size_t loadsBefore = 1;
    OnMessageThread([&] {
        for (int k = 1; k <= 10; ++k) {
            Click(*toolbar->GetNextButton());
            shown.push_back(toolbar->GetPresetButton()->GetText());
            waiting = waiting && toolbar->isTimerRunning(0);
        }
        loadsBefore = log.names.size();
        EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, first) << "nothing is loaded while stepping";
        // The timer's callback is called by hand for timer 0, the one the steps start. Still
        // inside the same message-thread call, no real timer event can have come between the last
        // click and this one.
        toolbar->timerCallback(0);
    });
    // The clicks count from 1 and the vector from 0: click k = 1 is shown[0] and must show row 1,
    // click 10 is shown[9] and must show row 10.
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(shown.at(static_cast<std::size_t>(k - 1)), RowName(k)) << "the name follows step " << k << " at once";
    EXPECT_TRUE(waiting) << "each step waits for the delay";
    EXPECT_EQ(loadsBefore, 0u) << "no load while the steps come quickly";
    OnMessageThread([&] { controller->Presets().RemoveListener(&log); });
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, tenth);
    ASSERT_FALSE(log.names.empty()) << "the last step loads";
    // Every announced name is compared, not just the last one. If a step in between had been
    // loaded, its name would stand in the log even though the tenth preset is current in the end.
    for (const std::string& name : log.names)
        EXPECT_EQ(name, tenth) << "only the last preset is ever current";
    // Starts as true so that the check passes only on the answer read from the toolbar. A timer
    // still running here would load once more later.
    bool running = true;
    OnMessageThread([&] { running = toolbar->isTimerRunning(0); });
    EXPECT_FALSE(running) << "no queued load is left";
    const double stepped = BrightnessDb(PlayNote());

    // The same preset loaded directly sounds the same.
    OnMessageThread([&] { ASSERT_TRUE(browser->LoadResultRow(0)); });
    // Row 0 is loaded and played again first, so that the direct load of row 10 starts from the
    // same preset in the engine as the stepped load did. Without this the second load would be
    // from row 10 to row 10.
    PlayNote();
    OnMessageThread([&] { ASSERT_TRUE(browser->LoadResultRow(10)); });
    const double direct = BrightnessDb(PlayNote());
    // The brightness of the two notes is compared, not their samples, with half a decibel of room
    // either way.
    EXPECT_NEAR(stepped, direct, 0.5) << "stepped " << stepped << " dB, direct " << direct << " dB";
}

// One file serves both directions: the main menu's export writes chosenFile and the import reads
// it back. The original preset is still in the library, so the import has to find a new place for
// a bank that is already known.
TEST_F(PresetToolbarEditor, ExportWritesAnArchiveThatImportsBackAsANewBankAndTellsTheSuccess)
{
    OnMessageThread([&] { ASSERT_TRUE(browser->LoadResultRow(3)); });
    const std::string name = RowName(3);
    chosenFile = (outside.Path() / "exported.zephpreset").string();
    ChooseInMainMenu("Export Preset...");
    // Exactly one dialog was asked for, a save dialog. The name it proposes contains the preset's
    // name between "_Preset_" and a further underscore.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].mSave);
    EXPECT_NE(requests[0].mInitialFile.find("_Preset_" + name + "_"), std::string::npos) << requests[0].mInitialFile;
    ASSERT_TRUE(fs::exists(chosenFile)) << "export writes the chosen file";

    const unsigned before = PresetCount();
    VoidSink done;
    // Connected before the import starts, because the signal follows the answer to the popup that
    // the import opens. The counter stays 0 until Ok is clicked below.
    OnMessageThread([&] { ASSERT_TRUE(DeclarativeUI::SignalConnector(toolbar, &done).Connect("ImportSuccessful", "Void")); });
    ChooseInMainMenu("Import...");
    EXPECT_EQ(PresetCount(), before + 1) << "the exported preset comes back";
    EXPECT_EQ(PopupTitle(), "Import");
    EXPECT_EQ(PopupMessage(), "Presets imported successfully.");
    // It is stored in a bank of its own (its bank is known already), under its name.
    std::vector<PresetDataId> found;
    // The factory original has the same name and may be listed too, so only rows that aren't
    // factory presets are collected. More than one would mean that the import stored the preset
    // twice.
    OnMessageThread([&] {
        for (const PresetResultRow& row : browser->GetModel().mResults)
            if (row.mIdentity.mName == name && !row.mIdentity.mIsFactory)
                found.push_back(row.mIdentity);
    });
    ASSERT_EQ(found.size(), 1u) << "the browser lists the imported preset";
    EXPECT_NE(found[0].mPackName, "") << "in a user bank";
    OnMessageThread([&] {
        auto* popup = dynamic_cast<MessagePopup*>(Find("MessagePopup"));
        ASSERT_NE(popup, nullptr);
        Click(*popup->GetButton(0));
    });
    EXPECT_EQ(done.count, 1) << "Ok tells ImportSuccessful";
}

// Archives that are not ours or that lead outside the preset folders.
TEST_F(PresetToolbarEditor, BadArchivesAreRefusedWithAMessageAndChangeNothing)
{
    using Kestova::zip::ZipFile;
    // The entries are real presets written by the product's own classes, so each archive can be
    // read. What is wrong is only the path in the entry's name or the bank name stored inside the
    // preset.
    const auto writeZip = [&](const std::string& file, const std::vector<std::pair<std::string, PresetData>>& entries) {
        ZipFile zip;
        for (const auto& [entryName, preset] : entries) {
            std::stringstream stream;
            PresetData copy = preset;
            copy.SaveToStream(stream);
            zip.AddFile(entryName, stream);
        }
        std::ofstream out(outside / file, std::ios::binary);
        zip.Write(out);
    };
    PresetData good;
    good.mId.mName = "Fine";
    good.mId.mPackName = "Pack";
    good.mId.mInstrumentId = 51;
    // Here the entry's name is harmless and the path sits in the preset's own data. The import may
    // build its folder from either source, so both are tried.
    PresetData escaping = good;
    escaping.mId.mPackName = "../../Escaped";
    // A good entry comes before the bad one. The counts below must stay the same all the same,
    // which shows that the archive is refused as a whole and its first preset isn't kept.
    writeZip("dotdot-entry.zephpreset", {{"51\\User\\Pack\\Fine", good}, {"51\\User\\..\\..\\Escaped", good}});
    writeZip("dotdot-pack.zephpreset", {{"51\\User\\x\\Fine", escaping}});
    writeZip("empty.zephpreset", {});
    {
        std::ofstream(outside / "text.zephpreset") << "not an archive at all\n";
    }
    // Two baselines, one from the database and one from the disk: a file left behind without a
    // row, or a row without a file, would each be noticed.
    const unsigned before = PresetCount();
    const std::size_t filesBefore = CountFiles(root.Path());
    // The last name was never written, so it covers a chosen file that can't be opened. The others
    // exist and fail by their contents.
    for (const std::string file :
         {"dotdot-entry.zephpreset", "dotdot-pack.zephpreset", "empty.zephpreset", "text.zephpreset", "missing.zephpreset"}) {
        chosenFile = outside / file;
        // Starts as true, the wrong answer, so that the check can't pass on a value nobody set.
        bool imported = true;
        OnMessageThread([&] { imported = toolbar->Import(toolbar->GetPresetFileFilter()); });
        EXPECT_FALSE(imported) << file;
        EXPECT_EQ(PopupTitle(), "Error") << file;
        EXPECT_EQ(PopupMessage(), "An error occured while importing " + chosenFile) << file;
        EXPECT_EQ(PresetCount(), before) << file << " adds no preset";
        EXPECT_EQ(CountFiles(root.Path()), filesBefore) << file << " writes no file";
    }
    // User banks lie in "<root>/Zeph V/User/<bank>". With the bank "../../Escaped" that path
    // resolves to "<root>/Escaped"; the folder one level higher is checked as well.
    EXPECT_FALSE(fs::exists(root.Path().parent_path() / "Escaped"));
    EXPECT_FALSE(fs::exists(root.Path() / "Escaped"));
    // A cancelled dialog only hides the waiting popup.
    chosenFile.clear();
    // No popup text is checked for the cancelled dialog: the label may still hold the error of the
    // last refused file.
    bool imported = true;
    OnMessageThread([&] { imported = toolbar->Import(toolbar->GetPresetFileFilter()); });
    EXPECT_FALSE(imported);
    EXPECT_EQ(PresetCount(), before);
}

// The popup is taken through its whole life: opened from the menu, its input limits, a first save,
// an overwrite that is cancelled and then accepted, and the refused entries. The steps build on
// one another, since the form is filled from the preset saved before.
TEST_F(PresetToolbarEditor, TheSavePopupRefusesThe33rdCharacterAndAsksBeforeOverwriting)
{
    OnMessageThread([&] { ASSERT_TRUE(browser->LoadResultRow(2)); });
    ChooseInMainMenu("Save Preset As...");
    // The same popup object is used each time it opens, so this pointer stays good for the rest of
    // the test.
    PresetSavePopup* popup = toolbar->GetSavePopup();
    ASSERT_NE(popup, nullptr);
    bool visible = false;
    OnMessageThread([&] { visible = popup->isVisible(); });
    ASSERT_TRUE(visible) << "Save Preset As... opens the popup";
    EXPECT_EQ(popup->GetTitleText(), "Save As");

    OnMessageThread([&] {
        juce::TextEditor& name = popup->GetNameEditor()->GetEditor();
        // setText puts the text in directly, while insertTextAtCaret goes through the editor's
        // input filter as typing does. The limit can therefore only be tested with the inserted
        // characters; k % 26 gives a to z and then a to g, 33 letters in all.
        name.setText("", false);
        for (int k = 0; k < 33; ++k)
            name.insertTextAtCaret(juce::String::charToString(static_cast<juce::juce_wchar>('a' + k % 26)));
        EXPECT_EQ(name.getText().length(), 32) << "the 33rd character is refused";
        name.setText("Toolbar Pad", false);
        // Both characters are refused and the text before them stays, so the name must read as it
        // did.
        name.insertTextAtCaret("/?");
        EXPECT_EQ(name.getText().toStdString(), "Toolbar Pad") << "separators are refused in a name";
        popup->GetPackSelector()->GetTextBox()->GetEditor().setText("Mine", false);
    });
    VoidSink saved;
    OnMessageThread([&] {
        // The signal is connected before Ok is clicked, since a new name is saved within that
        // click.
        ASSERT_TRUE(DeclarativeUI::SignalConnector(toolbar, &saved).Connect("SaveDone", "Void"));
        popup->GetTypeSelector()->GetTextBox()->GetEditor().setText("Pad", false);
        popup->GetAuthorEditor()->GetEditor().setText("Tester", false);
        Click(*popup->GetOkButton());
    });
    EXPECT_EQ(saved.count, 1) << "a new name saves at once";
    // User banks are folders under "Zeph V/User" in the preset root, so saving to the bank "Mine"
    // has to create that folder.
    const fs::path file = root.Path() / "Zeph V" / "User" / "Mine";
    ASSERT_TRUE(fs::exists(file)) << "the bank folder is written";
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, "Toolbar Pad");
    OnMessageThread([&] { visible = popup->isVisible(); });
    EXPECT_FALSE(visible);

    // The same name and bank again: the popup closes and asks first.
    ChooseInMainMenu("Save Preset As...");
    // The form proposes the current preset, which is the one just saved. Clicking Ok without
    // changing a field therefore names a preset that exists.
    OnMessageThread([&] {
        EXPECT_EQ(popup->GetNameEditor()->GetEditor().getText().toStdString(), "Toolbar Pad");
        EXPECT_EQ(popup->GetPackSelector()->GetTextBox()->GetEditor().getText().toStdString(), "Mine");
        Click(*popup->GetOkButton());
        visible = popup->isVisible();
    });
    EXPECT_FALSE(visible) << "the popup gives way to the question";
    EXPECT_EQ(PopupTitle(), "Overwrite existing file ?");
    EXPECT_EQ(saved.count, 1) << "nothing saved before the answer";
    // The pointer is kept for the second question below, which the same message popup shows.
    // Button 0 is Ok and button 1 is Cancel.
    auto* message = dynamic_cast<MessagePopup*>(Find("MessagePopup"));
    ASSERT_NE(message, nullptr);
    OnMessageThread([&] {
        Click(*message->GetButton(1)); // Cancel
        visible = popup->isVisible();
    });
    EXPECT_TRUE(visible) << "Cancel brings the popup back with the entries";
    EXPECT_EQ(saved.count, 1);
    OnMessageThread([&] {
        // The entries must have outlived the hiding of the popup, so that a second Ok asks the
        // same question again instead of complaining about empty fields.
        EXPECT_EQ(popup->GetNameEditor()->GetEditor().getText().toStdString(), "Toolbar Pad");
        Click(*popup->GetOkButton());
    });
    EXPECT_EQ(PopupTitle(), "Overwrite existing file ?");
    OnMessageThread([&] { Click(*message->GetButton(0)); });
    EXPECT_EQ(saved.count, 2) << "Ok overwrites";

    // Missing entries and the reserved bank are told, the popup stays open.
    struct Case
    {
        const char* name;
        const char* author;
        const char* bank;
        const char* type;
        const char* title;
        const char* message;
    };
    // Blanks alone count as missing, as "   " and " " show. One missing field is told as "Author's
    // name is mandatory."; several are joined into one sentence, as in "Author and Type are
    // mandatory". The last row differs: "N " isn't empty, but its trailing blank makes the name
    // refused.
    const Case cases[] = {
        {"   ", "A", "B", "Pad", "Missing information", "Preset Name's name is mandatory."},
        {"N", "", "B", "Pad", "Missing information", "Author's name is mandatory."},
        {"N", "A", " ", "Pad", "Missing information", "Bank's name is mandatory."},
        {"N", "A", "B", "", "Missing information", "Type's name is mandatory."},
        // Every empty field at once, in one message.
        {"N", "", "B", "", "Missing information", "Author and Type are mandatory: fill them in to save."},
        {"", " ", "", "", "Missing information",
         "Preset Name, Author, Bank and Type are mandatory: fill them in to save."},
        {"N", "A", "FACTORY", "Pad", "Reserved bank name", "FACTORY is a reserved bank name"},
        {"N ", "A", "B", "Pad", "Action canceled", "This preset name is not allowed"},
    };
    // Opened once for all the cases. Each refusal must leave the popup open, since the next case
    // fills in the same form.
    ChooseInMainMenu("Save Preset As...");
    for (const Case& c : cases) {
        OnMessageThread([&] {
            // All four fields are set each time, so no case inherits an entry from the one before
            // it.
            popup->GetNameEditor()->GetEditor().setText(c.name, false);
            popup->GetAuthorEditor()->GetEditor().setText(c.author, false);
            popup->GetPackSelector()->GetTextBox()->GetEditor().setText(c.bank, false);
            popup->GetTypeSelector()->GetTextBox()->GetEditor().setText(c.type, false);
            Click(*popup->GetOkButton());
            visible = popup->isVisible();
        });
        EXPECT_TRUE(visible) << c.message;
        EXPECT_EQ(PopupTitle(), c.title) << c.message;
        EXPECT_EQ(PopupMessage(), c.message);
    }
    // Still the two saves from above: none of the eight refused forms was written.
    EXPECT_EQ(saved.count, 2);
}

// Before any preset is loaded the editor shows the initial sound by its name, without the
// modified mark: what initialize wrote itself is no edit. The first edit puts the mark on.
TEST_F(PresetToolbarEditor, AFreshEditorShowsTheInitialSoundUnmarkedUntilTheFirstEdit)
{
    std::string shown;
    OnMessageThread([&] { shown = toolbar->GetPresetButton()->GetText(); });
    EXPECT_EQ(shown, BrowserToolbarPreset::kInitialSoundName);
    OnMessageThread([&] {
        EXPECT_FALSE(controller->Presets().IsModified());
        const std::uint32_t id = controller->ResolveParamName("Filter_Freq");
        // The new value lies on the other side of 0.5, so that it is a real change whatever the
        // initial sound holds: 0.7 becomes 0.2, and 0.3 becomes 0.8. Setting the value it already
        // has might not count as an edit.
        controller->SetParamValue(10, id, Kestova::WrapperLib::ParamValue(controller->GetParamFloat(id) > 0.5f ? 0.2f : 0.8f));
    });
    // The mark isn't set within the call that edits the parameter. Each empty call is one more
    // turn of the message thread, in which a queued message can be delivered before the text is
    // read.
    for (int turn = 0; turn < 3; ++turn)
        OnMessageThread([] {}); // the manager's message to its views
    OnMessageThread([&] { shown = toolbar->GetPresetButton()->GetText(); });
    EXPECT_EQ(shown, std::string(BrowserToolbarPreset::kInitialSoundName) + "*");
}

// Checked on a picture of the editor rather than on the components alone, so that a name which is
// set but hidden, clipped or painted over would be noticed.
TEST_F(PresetToolbarEditor, TheHeaderShowsTheLoadedPresetsNameBetweenTheArrows)
{
    OnMessageThread([&] { ASSERT_TRUE(browser->LoadResultRow(1)); });
    const std::string name = RowName(1);
    juce::Image shot;
    juce::Rectangle<int> nameArea, nextArea;
    OnMessageThread([&] {
        EXPECT_EQ(toolbar->GetPresetButton()->GetText(), name);
        shot = ZephGuiTest::Snapshot(*screen);
        // The snapshot covers the whole screen component, so the bounds of the two buttons are
        // converted from their own coordinates into those of the screen before pixels are read.
        nameArea = screen->getLocalArea(toolbar->GetPresetButton(), toolbar->GetPresetButton()->getLocalBounds());
        nextArea = screen->getLocalArea(toolbar->GetNextButton(), toolbar->GetNextButton()->getLocalBounds());
    });
    // The name in the text colour inside the name field, the field's dark value colour at its
    // left end, and the next button's own background beside it.
    int textPixels = 0;
    // Four pixels are left out at each edge, so that the border of the field can't be counted as
    // text.
    for (int y = nameArea.getY() + 4; y < nameArea.getBottom() - 4; ++y)
        for (int x = nameArea.getX() + 4; x < nameArea.getRight() - 4; ++x) {
            const juce::Colour p = shot.getPixelAt(x, y);
            // A pixel counts as text when red, green and blue are each above 0xC0 (192). The
            // field's own colour, 14 17 1B in hex, is far below that, so an empty field gives no
            // count.
            if (p.getRed() > 0xC0 && p.getGreen() > 0xC0 && p.getBlue() > 0xC0)
                ++textPixels;
        }
    // The streamed text is evaluated only when the check fails, so the picture is written just
    // then and its name stands in the message.
    EXPECT_GT(textPixels, 20) << "the name is drawn; screenshot: "
                              << (ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-toolbar.png")
                                      ? "preset-toolbar.png"
                                      : "not written");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        shot,
        {{"name field", nameArea.getX() + 3, nameArea.getCentreY(), juce::Colour(0xFF14171Bu), 6},
         {"next button", nextArea.getX() + 3, nextArea.getY() + 4, juce::Colour(0xFF252A31u), 6}},
        "preset-toolbar"));
    // With this variable set to a folder, the picture is kept on success too. An empty value
    // counts as not set.
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep != '\0')
        ZephGuiTest::WritePng(shot, fs::path(keep) / "preset-toolbar.png");
}

// Two menus with the same entries are covered: the one behind the toolbar's preset name, and that
// of a loader component made by the test. Both are answered through the hook of PresetPopupMenu.
TEST_F(PresetToolbarEditor, ThePresetsMenuOfTheNameLoadsTheChosenPresetAndFiltersByItsType)
{
    OnMessageThread([&] { ASSERT_TRUE(browser->LoadResultRow(0)); });
    // Name and type of row 5 are read before the choice, because the choice filters the list and
    // row 5 is then another preset or gone.
    const std::string chosen = RowName(5);
    std::string type;
    OnMessageThread([&] { type = browser->GetModel().mResults.at(5).mIdentity.mType; });
    ASSERT_FALSE(type.empty());
    std::vector<int> ids;
    // The preset stands in the menu twice. The second, last number is chosen so that the choice
    // comes from the type's own group, which is what must set the type filter.
    PresetPopupMenu::SetMenuRunner([&](juce::PopupMenu& menu, PresetPopupMenu&) {
        ids = IdsOf(menu, chosen);
        return ids.empty() ? 0 : ids.back(); // the entry under its type, after "All Types"
    });
    OnMessageThread([&] {
        Click(*toolbar->GetPresetButton());
        ASSERT_EQ(ids.size(), 2u) << "the preset is listed under All Types and under its type";
        const PresetPopupMenu& menu = toolbar->GetPresetListMenu();
        EXPECT_EQ(menu.GetFilterCount(), 0) << "the toolbar's menu has no Filter group";
        EXPECT_GT(menu.GetAllTypesCount(), 0);
        // Numbers count from 1 and entries from 0: item 1 is entries[0], item n is entries[n - 1].
        // Zero remains free for "nothing chosen".
        EXPECT_EQ(menu.GetEntries().at(static_cast<std::size_t>(ids.front() - 1)).mIdentity.mName, chosen)
            << "an item's number is its entry's place";
        EXPECT_EQ(browser->GetTypes().GetSelectedItems(), std::vector<std::string>{type}) << "the type filter follows";
        EXPECT_EQ(toolbar->GetPresetButton()->GetText(), chosen);
        // A choice in the menu loads by the same delayed step as the arrow buttons, so the test
        // has to run out timer 0 before the preset is current.
        EXPECT_TRUE(toolbar->isTimerRunning(0));
        toolbar->timerCallback(0);
    });
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, chosen) << "the chosen preset loads";
    for (const PresetResultRow& row : browser->GetModel().mResults)
        EXPECT_EQ(row.mIdentity.mType, type) << row.mIdentity.mName << " is listed under the chosen type only";

    // Built without showing, the pack menu's entries are the database's presets.
    PresetLoaderComponent* loader = nullptr;
    // The loader is a component, so it is both built and destroyed on the message thread: the
    // pointer outlives the lambdas and is reset by hand in the last of them.
    std::unique_ptr<PresetLoaderComponent> owned;
    OnMessageThread([&] {
        owned = std::make_unique<PresetLoaderComponent>("loader", &controller->Presets(), PresetPopupMenu::kAll, true, true);
        loader = owned.get();
        // With false as the second argument the menu is only filled, and -1 tells that nothing was
        // shown or chosen.
        EXPECT_EQ(loader->GetMenu().ShowPopupMenu(PresetPopupMenu::kByPack, false), -1);
        // A preset is entered once for each group it belongs to. The set reduces that to one name
        // per preset, which can be compared with the number of files.
        std::set<std::string> names;
        for (const PresetMenuEntry& entry : loader->GetMenu().GetEntries())
            names.insert(entry.mIdentity.mName);
        EXPECT_TRUE(names.count(chosen)) << "the menu lists the bank's presets";
        // The distance between the folder's iterator and the end iterator is the number of its
        // entries; each preset of the bank is one file there.
        const auto bankSize = static_cast<std::size_t>(std::distance(
            fs::directory_iterator(root.Path() / "Zeph V" / "Factory" / "Essentials"), fs::directory_iterator{}));
        EXPECT_EQ(names.size(), bankSize) << "every preset of the bank, each under its groups";
    });
    // A choice in the loader's menu is told through ComponentChanged with the loader's name.
    struct TextSink : DeclarativeUI::Slots
    {
        // Like VoidSink, but for signals that carry a string. The texts are kept so that the
        // sender's name can be checked.
        TextSink() { RegisterSlot<void(const std::string&)>("Text", [this](const std::string& t) { texts.push_back(t); }); }
        std::vector<std::string> texts;
    } changed;
    PresetPopupMenu::SetMenuRunner([&](juce::PopupMenu& menu, PresetPopupMenu&) { return IdsOf(menu, chosen).front(); });
    OnMessageThread([&] {
        ASSERT_TRUE(DeclarativeUI::SignalConnector(loader, &changed).Connect("ComponentChanged", "Text"));
        // Pressing the mouse button is enough to open the loader's menu; no release is sent. The
        // hook answers within this call, so the loader's text can be checked right after it.
        ZephGuiTest::MouseEventBuilder(*loader).Down(2, 2);
        EXPECT_EQ(loader->GetText(), chosen);
        EXPECT_EQ(loader->GetMenu().mSelectedIdentity.mName, chosen);
        owned.reset();
    });
    EXPECT_EQ(changed.texts, std::vector<std::string>{"loader"});
}

// The same command takes two ways, depending on what is current: a user preset is written at once,
// a factory preset leads to the Save As form. The last part adds a sound that has a part selected.
TEST_F(PresetToolbarEditor, SaveOverwritesAUserPresetAtOnceAndAsksANameForAFactoryPreset)
{
    OnMessageThread([&] { ASSERT_TRUE(browser->LoadResultRow(0)); });
    ASSERT_TRUE(controller->Presets().GetCurrentPresetId().mIsFactory);
    ChooseInMainMenu("Save Preset");
    bool visible = false;
    OnMessageThread([&] { visible = toolbar->GetSavePopup()->isVisible(); });
    // The item is disabled for a factory preset; the slot's save asks for a new name instead.
    EXPECT_FALSE(visible) << "a disabled item is never chosen";
    // The slot is called directly because the menu can't reach it for a factory preset. The slot
    // comes as a boost::any, and the type in the cast has to match the registered one exactly, or
    // any_cast throws.
    OnMessageThread([&] {
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(toolbar->GetSlot("Save", entry));
        boost::any_cast<std::function<void()>>(entry.mHolder)();
        visible = toolbar->GetSavePopup()->isVisible();
    });
    EXPECT_TRUE(visible) << "a factory preset is saved under a new name";
    OnMessageThread([&] {
        PresetSavePopup* popup = toolbar->GetSavePopup();
        popup->GetNameEditor()->GetEditor().setText("My Copy", false);
        popup->GetPackSelector()->GetTextBox()->GetEditor().setText("Mine", false);
        popup->GetTypeSelector()->GetTextBox()->GetEditor().setText("Pad", false);
        popup->GetAuthorEditor()->GetEditor().setText("Tester", false);
        Click(*popup->GetOkButton());
    });
    ASSERT_EQ(controller->Presets().GetCurrentPresetId().mName, "My Copy");
    // Row 0 is compared after the save, so the list must still have the factory preset in its
    // first place.
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mOriginalPresetName, RowName(0))
        << "the copy remembers the factory preset it came from";
    VoidSink saved;
    // Connected only now, so the save that made the copy isn't counted and the next one is the
    // first.
    OnMessageThread([&] { ASSERT_TRUE(DeclarativeUI::SignalConnector(toolbar, &saved).Connect("SaveDone", "Void")); });
    ChooseInMainMenu("Save Preset");
    OnMessageThread([&] { visible = toolbar->GetSavePopup()->isVisible(); });
    EXPECT_FALSE(visible) << "a user preset is saved without asking";
    EXPECT_EQ(saved.count, 1);

    // With a part current (a control drove its parameter), Save keeps the whole sound's name.
    OnMessageThread([&] {
        // The sound gets one part by hand, with a matching list of one empty set of children.
        // Making part 1 current lets GetCurrentPresetId answer with the part, while
        // GetEditedPresetId still names the whole sound.
        controller->Presets().GetEditedPreset().mParts = {PresetDataId("Mine", "Layer", "", "")};
        controller->Presets().GetEditedPreset().mPartChildren.assign(1, {});
        controller->Presets().SetCurrentPart(1, -1);
    });
    ASSERT_EQ(controller->Presets().GetCurrentPresetId().mName, "Layer");
    ChooseInMainMenu("Save Preset");
    EXPECT_EQ(saved.count, 2);
    EXPECT_EQ(controller->Presets().GetEditedPresetId().mName, "My Copy");
    // The wrong behaviour would be a file called "Layer" in some bank, so the whole root is
    // searched, not just the bank of the preset.
    for (const auto& entry : fs::recursive_directory_iterator(root.Path()))
        EXPECT_NE(entry.path().stem().string(), "Layer") << "the part's name names no saved file: " << entry.path();
}

// The extension is compared without regard to case: ".OVPLAYLIST" must be taken for a playlist.
// Both importers give the same error text, so the log category tells which one ran.
TEST_F(PresetToolbarEditor, ACapitalisedPlaylistExtensionGoesToThePlaylistImporter)
{
    // The capture has to exist before the import, with the playlist category switched on, or the
    // message looked for below would not be recorded.
    ZephGuiTest::LogCapture capture("LogInRelease 1\nplaylist debug\npreset debug\n");
    const unsigned before = PresetCount();
    chosenFile = outside / "Songs.OVPLAYLIST";
    // The file exists and is readable, so the refusal comes from its contents and not from a
    // missing file.
    std::ofstream(chosenFile) << "not a playlist archive";
    bool imported = true;
    OnMessageThread([&] { imported = toolbar->Import(toolbar->GetPresetFileFilter()); });
    EXPECT_FALSE(imported);
    EXPECT_EQ(PopupMessage(), "An error occured while importing " + chosenFile);
    EXPECT_TRUE(capture.Contains("An error occured while importing")) << "logged in the playlist category";
    EXPECT_EQ(PresetCount(), before) << "not read as a preset archive";
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().mFilter.find("*.ovplaylist"), std::string::npos) << requests.back().mFilter;
}

// A bank reader for ".syx" files of a made-up format: one patch name a line, each patch with the
// same cutoff; an empty file is no bank.
class LineBankReader : public Kestova::WrapperLib::IBankReader
{
public:
    // Only the file's name is kept here; nothing is opened until Read is called, and the patch
    // count is 0 until then.
    explicit LineBankReader(std::string file) : mFile(std::move(file)) {}
    // Blank lines are skipped, so they take no patch number. A file that can't be opened gives no
    // lines, which makes it fail in the same way as an empty one.
    bool Read() override
    {
        std::ifstream in(mFile);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                mNames.push_back(line);
        return !mNames.empty();
    }
    std::size_t GetPatchCount() const override { return mNames.size(); }
    // at() throws for a patch beyond the count instead of reading past the end of the names.
    std::string GetPatchName(std::size_t patch) const override { return mNames.at(patch); }
    // The patch number is ignored: all patches share this one value, since the test looks at names
    // and files and not at the sound.
    std::map<std::string, float> GetPatchValues(std::size_t) const override { return {{"Filter_Freq", 0.3f}}; }
    std::map<std::string, std::string> GetPatchTexts(std::size_t) const override { return {}; }

private:
    std::string mFile;
    std::vector<std::string> mNames;
};

// Differs from the product's controller only in that it can read banks. Comparing the two fixtures
// shows that the import's offer depends on the controller and not on the toolbar.
class SysexController : public BundleController
{
public:
    // Null means that the file isn't a bank this controller knows. The decision rests on the
    // extension alone, in lower case: "dump.SYX" gets a reader, "dump.txt" gets null, and the file
    // needn't exist.
    std::unique_ptr<Kestova::WrapperLib::IBankReader> CreateBankReader(const std::string& file) const override
    {
        if (LowerCase(fs::path(file).extension().string()) != ".syx")
            return nullptr;
        return std::make_unique<LineBankReader>(file);
    }
    static std::string LowerCase(std::string text)
    {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char with a non-ASCII byte can have.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
};

// Reuses the whole fixture with another controller. SetUp calls MakeController through the virtual
// function, so nothing else has to change.
class SysexToolbarEditor : public PresetToolbarEditor
{
protected:
    BundleController* MakeController() override { return new SysexController(); }
};

// The import offers bank files when the controller reads them: the bank's presets go into the user
// library under the folder's name; a file that converts to nothing is told.
TEST_F(SysexToolbarEditor, ABankFileChosenInTheImportBecomesAUserBank)
{
    // The folder's name matters: the new bank is named after it, so "Vintage" becomes
    // "Vintage_Sysex".
    const fs::path folder = fs::path(outside.Path()) / "Vintage";
    fs::create_directories(folder);
    chosenFile = (folder / "dump.SYX").string();
    // Each line becomes one preset file, numbered by its place: "Warm" gives "01 Warm", and
    // "Bright: Lead" gives "02 Bright Lead" without the colon.
    std::ofstream(chosenFile) << "Warm\nBright: Lead\n";
    bool imported = false;
    OnMessageThread([&] { imported = toolbar->Import(toolbar->GetPresetFileFilter()); });
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().mFilter.find("*.syx"), std::string::npos) << requests.back().mFilter;
    EXPECT_TRUE(imported) << PopupMessage();
    EXPECT_EQ(PopupMessage(), "Presets imported successfully.");
    const fs::path bank = root.Path() / "Zeph V" / "User" / "Vintage_Sysex";
    EXPECT_TRUE(fs::is_regular_file(bank / "01 Warm"));
    EXPECT_TRUE(fs::is_regular_file(bank / "02 Bright Lead"));
    // A successful import is also entered once in the usage statistics, under its own action name.
    EXPECT_EQ(controller->Presets().GetUsageCount("Preset", "Import Sysex"), 1);

    for (const std::string& bad : {(folder / "empty.syx").string(), (folder / "missing.syx").string()}) {
        // Only the first of the two files is created, empty; the other stays missing. Both must
        // end in the same message.
        if (bad.find("empty") != std::string::npos)
            std::ofstream(bad) << "";
        chosenFile = bad;
        OnMessageThread([&] { imported = toolbar->Import(toolbar->GetPresetFileFilter()); });
        EXPECT_FALSE(imported) << bad;
        EXPECT_EQ(PopupMessage(), "The Sysex file could not be converted.") << bad;
    }
    // Both failed imports came from the same folder, so a bank created too early would have been a
    // second "Vintage_Sysex" with a number added.
    EXPECT_FALSE(fs::exists(root.Path() / "Zeph V" / "User" / "Vintage_Sysex_1"));
}

// This product reads no banks: the import does not offer them and refuses one given anyway.
TEST_F(PresetToolbarEditor, TheProductsImportOffersNoBankFiles)
{
    // The file holds a line that LineBankReader would accept, so the refusal isn't due to the
    // contents but to the controller having no reader for it.
    chosenFile = (fs::path(outside.Path()) / "dump.syx").string();
    std::ofstream(chosenFile) << "Warm\n";
    bool imported = true;
    OnMessageThread([&] { imported = toolbar->Import(toolbar->GetPresetFileFilter()); });
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().mFilter.find("*.syx"), std::string::npos) << requests.back().mFilter;
    EXPECT_FALSE(imported);
    EXPECT_EQ(PopupMessage(), "The Sysex file could not be converted.");
}

// The compact toolbar's menu on the product's browser (the toolbar made beside the header's).
TEST_F(PresetToolbarEditor, TheCompactMenuFiltersByOneBankOrOneTypeAndRefusesToDeleteAFactoryPreset)
{
    std::unique_ptr<SimpleBrowserToolbarPreset> simple;
    OnMessageThread([&] {
        // The toolbar takes its options when it is built, so the delete entry has to be switched
        // on before. It is what puts "Delete current" into the list.
        BrowserToolbarPreset::Options options;
        options.mInlineDelete = true;
        simple = std::make_unique<SimpleBrowserToolbarPreset>("Compact Toolbar", controller->Presets(), nullptr, options);
        // addChildComponent adds the toolbar without showing it and doesn't take ownership: the
        // unique_ptr still owns it. Its initialisation comes after it has a parent.
        content->addChildComponent(simple.get());
        simple->InitAfterAllGUILoaded();
        ASSERT_TRUE(browser->LoadResultRow(0));
    });
    std::vector<std::string> banks, types;
    juce::PopupMenu menu;
    // Building the menu also fills the two lists. RunPresetListItem needs the same lists to turn a
    // number back into a bank or type, so menu and lists belong together.
    OnMessageThread([&] { menu = simple->BuildPresetListMenu(banks, types); });
    ASSERT_FALSE(banks.empty());
    ASSERT_GE(types.size(), 2u);
    // The numbers run on through the groups: 1 for all, then the banks from 2, then the types.
    // With one bank the first type is 3, with four banks it is 6.
    EXPECT_EQ(IdOfFirstNamed(menu, "ALL"), 1);
    EXPECT_EQ(IdOfFirstNamed(menu, banks.front()), 2);
    EXPECT_EQ(IdOfFirstNamed(menu, types.front()), 2 + static_cast<int>(banks.size()));
    // A negative number keeps the command out of the range of banks and types, however many of
    // these there are.
    EXPECT_LT(IdOfFirstNamed(menu, "Delete current"), 0);

    // By value: building the menu again refills the lists the text may come from.
    const auto ticked = [&](std::string text) {
        // The tick is read from a menu built anew, because the one kept above shows the state from
        // before the choices.
        juce::PopupMenu built;
        OnMessageThread([&] { built = simple->BuildPresetListMenu(banks, types); });
        juce::PopupMenu::MenuItemIterator it(built, true);
        while (it.next())
            if (it.getItem().text.toStdString() == text)
                return it.getItem().isTicked;
        return false;
    };
    // The size of the unfiltered list, taken before the first filter: the type must make it
    // smaller, and "ALL" must bring back exactly this number.
    const std::size_t all = browser->GetModel().mResults.size();
    OnMessageThread([&] { simple->RunPresetListItem(IdOfFirstNamed(menu, types[1]), banks, types); });
    EXPECT_EQ(simple->GetFilterKind(), SimpleBrowserToolbarPreset::kTypeFilter);
    EXPECT_LT(browser->GetModel().mResults.size(), all);
    EXPECT_TRUE(ticked(types[1]));
    OnMessageThread([&] { simple->RunPresetListItem(IdOfFirstNamed(menu, banks.front()), banks, types); });
    EXPECT_EQ(simple->GetFilterKind(), SimpleBrowserToolbarPreset::kBankFilter);
    EXPECT_TRUE(browser->GetTypes().GetSelectedItems().empty()) << "a bank clears the type";
    EXPECT_FALSE(ticked(types[1]));
    EXPECT_TRUE(ticked(banks.front()));
    OnMessageThread([&] { simple->RunPresetListItem(1, banks, types); });
    EXPECT_EQ(simple->GetFilterKind(), SimpleBrowserToolbarPreset::kNoFilter);
    EXPECT_EQ(browser->GetModel().mResults.size(), all);
    EXPECT_TRUE(ticked("ALL"));

    const unsigned before = PresetCount();
    // The menu isn't opened; the command's number is passed as if it had been chosen. The refusal
    // is told in the popup and the count has to stay.
    OnMessageThread([&] { simple->RunPresetListItem(SimpleBrowserToolbarPreset::kDeleteCurrentId, banks, types); });
    EXPECT_EQ(PopupTitle(), "Delete Presets");
    EXPECT_EQ(PopupMessage(), "You are not allowed to delete the selected preset");
    EXPECT_EQ(PresetCount(), before) << "a factory preset stays";
    // The parent still has a pointer to the toolbar, so it is removed from there before it is
    // destroyed. Both happen on the message thread, before the fixture closes the editor.
    OnMessageThread([&] {
        content->removeChildComponent(simple.get());
        simple.reset();
    });
}

// The file is deleted behind the browser's back, so its row is still in the list and can be
// stepped to. The failure shows up only when the load is tried.
TEST_F(PresetToolbarEditor, AStepToAPresetWhoseFileIsGoneTellsItAndKeepsTheSound)
{
    std::string vanished;
    OnMessageThread([&] {
        ASSERT_TRUE(browser->LoadResultRow(0));
        vanished = browser->GetModel().mResults.at(1).mFilePath;
    });
    // Deleting the file must really succeed, otherwise the step below would simply load the
    // preset.
    ASSERT_TRUE(fs::remove(vanished));
    const std::string first = RowName(0);
    OnMessageThread([&] {
        // The click only starts the delay; it is the callback on the next line that tries to load
        // row 1 and meets the missing file.
        Click(*toolbar->GetNextButton());
        toolbar->timerCallback(0);
    });
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, first) << "the loaded preset stays";
    EXPECT_EQ(PopupTitle(), "Error");
    EXPECT_EQ(PopupMessage(), "The preset can't be found.");

    // A row of the browser's list clicked is told the same way (the browser tells the toolbar).
    OnMessageThread([&] {
        // The first message is closed before the second attempt. Otherwise the popup would still
        // be visible with the same text, and the checks below would prove nothing about the row
        // click.
        if (auto* popup = dynamic_cast<MessagePopup*>(Find("MessagePopup")))
            popup->Hide("");
        browser->OnRowClicked(1);
    });
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, first);
    EXPECT_EQ(PopupMessage(), "The preset can't be found.");
    bool shown = false;
    OnMessageThread([&] { shown = Find("MessagePopup")->isVisible(); });
    EXPECT_TRUE(shown);
}

// The bank is exported through the main menu and then imported while the original is still there.
// The test checks the files of the original, the number of presets and what the browser lists
// afterwards.
TEST_F(PresetToolbarEditor, AUserBankExportsFromTheMainMenuAndImportsBack)
{
    // Two presets of a user bank of the test's own.
    OnMessageThread([&] { ASSERT_TRUE(browser->LoadResultRow(0)); });
    // Both presets are copies of the current sound under a new name. They are saved in reverse
    // alphabetical order.
    for (const char* name : {"Second", "First"}) {
        PresetDataId identity = controller->Presets().GetCurrentPresetId();
        identity.mName = name;
        identity.mPackName = "Own Bank";
        identity.mIsFactory = false;
        bool saved = false;
        OnMessageThread([&] { saved = controller->Presets().SaveCurrentPresetAs(identity, 0, false); });
        ASSERT_TRUE(saved) << name;
    }
    juce::PopupMenu menu;
    // The menu is copied while it is open, so that its numbers can be checked after the click. The
    // hook then chooses the bank's item, which starts the export.
    BrowserToolbarPreset::SetMenuRunner([&](juce::PopupMenu& shown, BrowserToolbarPreset&, BrowserToolbarPreset::MenuKind) {
        menu = shown;
        return IdOfFirstNamed(shown, "Own Bank");
    });
    chosenFile = (outside.Path() / "bank.zephpreset").string();
    const fs::path bankFolder = root.Path() / "Zeph V" / "User" / "Own Bank";
    // The full contents of each file are kept by name, so that a rewritten preset is noticed even
    // if its name and size stay the same.
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(bankFolder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        before[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(before.size(), 2u);
    OnMessageThread([&] { Click(*toolbar->GetSettingsButton()); });
    for (const auto& [name, content] : before) {
        std::ifstream in(bankFolder / name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << name << " is left as it was";
    }
    EXPECT_EQ(IdOfFirstNamed(menu, "Own Bank"), BrowserToolbarPreset::kFirstBank) << "the only user bank is the first bank item";
    // IdOfFirstNamed gives 0 for an item that is absent as well as for one that is disabled;
    // either way the bank can't be chosen.
    EXPECT_EQ(IdOfFirstNamed(menu, "Essentials"), 0) << "factory banks are not offered outside sound design";
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].mTitle.find("/Own Bank"), std::string::npos) << requests[0].mTitle;
    ASSERT_TRUE(fs::exists(chosenFile));

    // Taken after the two saves and the export, so that the growth by 2 comes from the import
    // alone.
    const unsigned count = PresetCount();
    bool imported = false;
    OnMessageThread([&] { imported = toolbar->Import(toolbar->GetPresetFileFilter()); });
    EXPECT_TRUE(imported);
    EXPECT_EQ(PresetCount(), count + 2) << "both presets of the bank come back";
    std::set<std::string> names, banks;
    OnMessageThread([&] {
        for (const PresetResultRow& row : browser->GetModel().mResults) {
            names.insert(row.mIdentity.mName);
            banks.insert(row.mIdentity.mPackName);
        }
    });
    // The set equals these two names exactly, so the list has moved to the imported bank and shows
    // nothing of the factory bank.
    EXPECT_EQ(names, (std::set<std::string>{"First", "Second"})) << "the browser shows the imported bank";
    ASSERT_EQ(banks.size(), 1u);
    // There is one bank in the list and its name isn't the old one: the import gave it a new name
    // and didn't mix its presets into the original.
    EXPECT_NE(*banks.begin(), "Own Bank") << "a bank of its own beside the one it came from";
}

// The popup's answers to a listener of its own, in order.
struct AnswerLog : SavePopupListener
{
    // The identity is kept apart from the text, so that tests can check the bank, type and subtype
    // the form handed over.
    void PopupSaveOk(const PresetDataId& identity) override
    {
        answers.push_back("ok " + identity.mName);
        saved = identity;
    }
    // This comes after an Ok as well, when the popup closes. Ok thus leaves two entries, "ok Name"
    // and "closed", while Escape leaves only "closed".
    void PopupSaveCancel() override { answers.push_back("closed"); }
    std::vector<std::string> answers;
    PresetDataId saved;
};

// The bank and type of the form are the browser's choosers: a bank is chosen from the user banks
// or typed, a type and subtype are chosen from the database's, or a new subtype of a type typed.
TEST_F(PresetToolbarEditor, TheSavePopupsBankAndTypeAreChosenFromTheDatabaseOrTyped)
{
    PresetSavePopup* popup = toolbar->GetSavePopup();
    ASSERT_NE(popup, nullptr);
    AnswerLog log;
    PresetDataId identity;
    std::vector<std::string> banksOffered;
    std::string typeOffered, subtypeOffered;
    OnMessageThread([&] {
        ASSERT_TRUE(browser->LoadResultRow(0));
        identity = controller->Presets().GetCurrentPresetId();
        // A user bank to choose.
        PresetDataId mine = identity;
        mine.mName = "Kept";
        mine.mPackName = "Mine";
        mine.mIsFactory = false;
        // The form offers only banks that exist, so one user bank has to be saved before there is
        // anything to choose in its menu.
        ASSERT_TRUE(controller->Presets().SaveCurrentPresetAs(mine, 0, false));
        // The log takes the place of the toolbar as listener, so Ok reports to the test and no
        // preset is saved by it. ShowSaveAs fills the form and Show opens it.
        popup->ShowSaveAs(identity, &log, 0);
        popup->Show("");
    });
    BrowserCombobox* bank = popup->GetPackSelector();
    BrowserCombobox* type = popup->GetTypeSelector();
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(type, nullptr);
    OnMessageThread([&] {
        EXPECT_TRUE(bank->GetTextBox()->IsEditable()) << "a new bank may be typed";
        EXPECT_FALSE(type->GetTextBox()->IsEditable()) << "the subtype is chosen";
        // The bank menu lists the user banks; "Mine" is chosen with a click on its button.
        BrowserCombobox::SetMenuRunner([&](juce::PopupMenu& menu, BrowserCombobox&) {
            // Only the top level is walked, since the iterator isn't told to enter sub-menus. The
            // texts are collected for the checks after the lambda.
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                banksOffered.push_back(it.getItem().text.toStdString());
            return IdOfFirstNamed(menu, "Mine");
        });
        Click(*bank->GetButton());
        EXPECT_EQ(bank->GetEditorText(), "Mine");
        // The type menu: one submenu per type; the first subtype of the second type is chosen.
        BrowserCombobox::SetMenuRunner([&](juce::PopupMenu& menu, BrowserCombobox&) {
            juce::PopupMenu::MenuItemIterator top(menu);
            int types = 0;
            // Items without a sub-menu are passed over. The first type makes the counter 1 and is
            // skipped; the second makes it 2 and is used. If its first entry is the one for a new
            // subtype, the search goes on to the next type.
            while (top.next()) {
                if (top.getItem().subMenu == nullptr || ++types < 2)
                    continue;
                typeOffered = top.getItem().text.toStdString();
                juce::PopupMenu::MenuItemIterator sub(*top.getItem().subMenu);
                if (sub.next() && sub.getItem().text.toStdString() != BrowserCombobox::kNewSubtypeText) {
                    subtypeOffered = sub.getItem().text.toStdString();
                    return sub.getItem().itemID;
                }
            }
            return 0;
        });
        Click(*type->GetButton());
        popup->GetNameEditor()->GetEditor().setText("Chosen", false);
        Click(*popup->GetOkButton());
    });
    // The hook is static and refers to locals of this test, so it must not outlive them.
    BrowserCombobox::SetMenuRunner({});
    EXPECT_EQ(std::count(banksOffered.begin(), banksOffered.end(), "Mine"), 1);
    EXPECT_EQ(std::count(banksOffered.begin(), banksOffered.end(), "Factory"), 0) << "no factory bank outside sound design";
    ASSERT_FALSE(subtypeOffered.empty()) << "the factory bank's presets give types with subtypes";
    // The front is checked because the closing of the popup adds a second entry after the Ok.
    ASSERT_EQ(log.answers.front(), "ok Chosen");
    EXPECT_EQ(log.saved.mPackName, "Mine");
    EXPECT_EQ(log.saved.mType, typeOffered);
    EXPECT_EQ(log.saved.mSubtype, subtypeOffered);

    // A typed new bank and a new subtype of a type (" + New", then typed).
    log.answers.clear();
    OnMessageThread([&] {
        popup->ShowSaveAs(identity, &log, 0);
        popup->Show("");
        bank->GetTextBox()->GetEditor().setText("Brand New", false);
        BrowserCombobox::SetMenuRunner([&](juce::PopupMenu& menu, BrowserCombobox&) {
            // Looks up the type chosen before and takes the entry for a new subtype in its
            // sub-menu. The type is thereby known from the place in the menu, and only the subtype
            // has to be typed.
            juce::PopupMenu::MenuItemIterator top(menu);
            while (top.next())
                if (top.getItem().text.toStdString() == typeOffered)
                    for (juce::PopupMenu::MenuItemIterator sub(*top.getItem().subMenu); sub.next();)
                        if (sub.getItem().text.toStdString() == BrowserCombobox::kNewSubtypeText)
                            return sub.getItem().itemID;
            return 0;
        });
        Click(*type->GetButton());
        EXPECT_TRUE(type->GetTextBox()->IsEditable()) << "+ New lets the subtype be typed";
        type->GetTextBox()->GetEditor().setText("Fresh Sub", false);
        // setText with false sends no change message, so the typed subtype is handed over
        // explicitly before Ok reads the form.
        type->CommitTypedText();
        popup->GetNameEditor()->GetEditor().setText("Typed", false);
        Click(*popup->GetOkButton());
    });
    BrowserCombobox::SetMenuRunner({});
    ASSERT_FALSE(log.answers.empty());
    EXPECT_EQ(log.answers.front(), "ok Typed");
    EXPECT_EQ(log.saved.mPackName, "Brand New");
    EXPECT_EQ(log.saved.mType, typeOffered) << "the new subtype belongs to the type it was made under";
    EXPECT_EQ(log.saved.mSubtype, "Fresh Sub");
}

// Covers the ways out of the popup: a click beside the form doesn't close it, Return saves and
// closes, and Escape just closes. The order of the listener's calls is checked exactly.
TEST_F(PresetToolbarEditor, TheSavePopupAnswersOkBeforeClosingAndStaysOpenOnAClickBesideIt)
{
    PresetSavePopup* popup = toolbar->GetSavePopup();
    ASSERT_NE(popup, nullptr);
    AnswerLog log;
    PresetDataId identity;
    OnMessageThread([&] {
        ASSERT_TRUE(browser->LoadResultRow(0));
        identity = controller->Presets().GetCurrentPresetId();
        // Any number other than 0 would do; it makes the preset look like an entry of a playlist,
        // which the form must reset.
        identity.mPlaylistPreset = 7;
        popup->ShowSaveAs(identity, &log, 0);
        popup->Show("");
        EXPECT_EQ(popup->GetPresetId().mPlaylistPreset, 0) << "a playlist entry is saved as a plain preset";
        EXPECT_EQ(popup->GetPackSelector()->GetTextBox()->GetEditor().getText().toStdString(), "User")
            << "a factory bank is not proposed outside sound design";
        // The form over the dimmed editor, its fields filled: the name in the text colour.
        const juce::Image shot = ZephGuiTest::Snapshot(*screen);
        const juce::Rectangle<int> name =
            screen->getLocalArea(popup->GetNameEditor(), popup->GetNameEditor()->getLocalBounds());
        int textPixels = 0;
        // Counts bright pixels inside the name field, three pixels away from its edges, to see
        // that the text is really painted.
        for (int y = name.getY() + 3; y < name.getBottom() - 3; ++y)
            for (int x = name.getX() + 3; x < name.getRight() - 3; ++x)
                if (shot.getPixelAt(x, y).getBrightness() > 0.7f)
                    ++textPixels;
        EXPECT_GT(textPixels, 20) << "the proposed name is shown; screenshot: "
                                  << (ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "save-popup.png")
                                          ? "save-popup.png"
                                          : "not written");
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep != '\0')
            ZephGuiTest::WritePng(shot, fs::path(keep) / "save-popup.png");
        // A click on the dimmed editor around the form.
        ZephGuiTest::MouseEventBuilder(popup->GetTransparentPanel()).Click(2, 2);
        EXPECT_TRUE(popup->isVisible()) << "a click beside the form leaves it open";
        // Return in the name field saves.
        juce::TextEditor& nameEditor = popup->GetNameEditor()->GetEditor();
        nameEditor.setText("Fresh Name", false);
        // The handler is called directly, so the test doesn't depend on the field having the
        // keyboard focus.
        popup->GetNameEditor()->textEditorReturnKeyPressed(nameEditor);
    });
    EXPECT_EQ(log.answers, (std::vector<std::string>{"ok Fresh Name", "closed"}));
    // Escape closes it without an answer but the closing.
    log.answers.clear();
    OnMessageThread([&] {
        popup->ShowSaveAs(identity, &log, 0);
        popup->Show("");
        popup->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        EXPECT_FALSE(popup->isVisible());
    });
    EXPECT_EQ(log.answers, std::vector<std::string>{"closed"});
    // The fields are read after the popup was closed with Escape. They still hold what ShowSaveAs
    // filled in, so an untouched form gives back the preset's own type.
    const PresetDataId data = [&] {
        PresetDataId d;
        OnMessageThread([&] { d = popup->GetPresetDataFromFields(); });
        return d;
    }();
    EXPECT_EQ(data.mType, identity.mType) << "an unchanged type field keeps the preset's type";
    EXPECT_FALSE(data.mIsFactory);
    EXPECT_EQ(data.mOriginalPresetName, identity.mName) << "a user copy remembers its factory preset";
}

// Covers the cases in which the next command must do nothing, and a repeated notification that
// arrives between a step and its load and must not put the old name back.
TEST_F(PresetToolbarEditor, StepsThatMustNotMoveAndANameChangeWhileAStepWaits)
{
    OnMessageThread([&] { ASSERT_TRUE(browser->LoadResultRow(0)); });
    const std::string first = RowName(0);
    // The slot takes a number because it can be bound to a parameter: 1.0 is the press, 0.0 the
    // release. Calling it directly allows a release to be sent alone.
    const auto getNext = [&](double value) {
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(toolbar->GetSlot("GetNext", entry));
        boost::any_cast<std::function<void(double)>>(entry.mHolder)(value);
    };
    OnMessageThread([&] {
        getNext(0.0); // a parameter-bound button's release
        EXPECT_FALSE(toolbar->isTimerRunning(0)) << "a release steps nothing";
        EXPECT_EQ(toolbar->GetPresetButton()->GetText(), first);
        // The popup is only made visible, not filled, since the slot looks at nothing but whether
        // it is open. Once it is hidden again, the same call must step.
        toolbar->GetSavePopup()->setVisible(true);
        getNext(1.0);
        EXPECT_FALSE(toolbar->isTimerRunning(0)) << "no step while the save popup is open";
        toolbar->GetSavePopup()->setVisible(false);
        getNext(1.0);
        EXPECT_TRUE(toolbar->isTimerRunning(0));
        // The manager names the current preset again while the step waits for its load.
        controller->Presets().DeliverListenerMessage(Kestova::WrapperLib::IPresetManager::kMessageCurrentPresetIdChanged);
        EXPECT_EQ(toolbar->GetPresetButton()->GetText(), RowName(1)) << "the stepped-to name stays";
        // The toolbar still shows row 1 while the manager has row 0. The callback brings the two
        // together, and the name must not flicker back.
        toolbar->timerCallback(0);
        EXPECT_EQ(toolbar->GetPresetButton()->GetText(), RowName(1));
    });
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, RowName(1));
    // At the last row there is no next (no wrap-around) and the name stays.
    int last = 0;
    OnMessageThread([&] {
        // Taken from the size of the list, so the test works with any number of presets: with 40
        // rows the last is 39.
        last = static_cast<int>(browser->GetModel().mResults.size()) - 1;
        ASSERT_TRUE(browser->LoadResultRow(last));
        Click(*toolbar->GetNextButton());
        EXPECT_FALSE(toolbar->isTimerRunning(0));
    });
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, RowName(last));
    OnMessageThread([&] { EXPECT_EQ(toolbar->GetPresetButton()->GetText(), RowName(last)); });
}

// The menu is opened several times in different states, and its exact items are compared each
// time. The state is built up step by step: factory preset, unsaved concert, saved concert,
// unsaved multi, saved user preset.
TEST_F(PresetToolbarEditor, ThePresetMenuOffersWhatTheCurrentPresetAllowsAndDeletesAUserPresetAfterAsking)
{
    std::vector<std::string> offered;
    std::string choice;
    // The hook notes the texts for any menu but chooses only in the preset menu. It reads choice
    // when it is called, so a test line can change the choice without installing the hook again;
    // an empty choice picks nothing.
    BrowserToolbarPreset::SetMenuRunner([&](juce::PopupMenu& menu, BrowserToolbarPreset&, BrowserToolbarPreset::MenuKind kind) {
        offered.clear();
        juce::PopupMenu::MenuItemIterator it(menu, true);
        while (it.next())
            offered.push_back(it.getItem().text.toStdString());
        return kind == BrowserToolbarPreset::MenuKind::kPreset ? IdOfFirstNamed(menu, choice) : 0;
    });
    const auto openPresetMenu = [&] {
        // The menu is opened through the toolbar's slot. The hook runs within this call, so
        // offered is filled when it returns.
        OnMessageThread([&] {
            DeclarativeUI::SignalSlotEntry entry;
            ASSERT_TRUE(toolbar->GetSlot("PresetInfoMenuClicked", entry));
            boost::any_cast<std::function<void()>>(entry.mHolder)();
        });
    };
    // The songs in a folder and a database of the test's own, not beside the bundle. The folder
    // lies where the product keeps it ("<user root>/User/Playlist"): the concerts go two levels up,
    // which must be the test's own folder too, not the temporary folder every test shares.
    OnMessageThread([&] {
        browser->CreatePlaylistController((root.Path() / "User" / "Playlist").string());
        ASSERT_TRUE(browser->LoadResultRow(0));
    });
    ASSERT_NE(browser->FindPlaylistController(), nullptr);
    // The songs must start empty, so that the playlist found at the end of the list below is the
    // one this test made.
    ASSERT_TRUE(browser->GetPlaylistController()->GetPlaylists().empty());
    openPresetMenu();
    EXPECT_EQ(offered, std::vector<std::string>{"Save As"}) << "a factory preset is neither saved over nor deleted";

    // A song to add to: the current preset goes to its end.
    Kestova::WrapperLib::PlaylistController* songs = browser->GetPlaylistController();
    ASSERT_NE(songs, nullptr);
    OnMessageThread([&] { ASSERT_TRUE(songs->CreateNewPlaylist()); });
    VoidSink added;
    OnMessageThread([&] { ASSERT_TRUE(DeclarativeUI::SignalConnector(toolbar, &added).Connect("PresetAddedToPlaylist", "Void")); });
    choice = "Add Preset To Playlist";
    // Not offered until the songs belong to a saved concert.
    openPresetMenu();
    EXPECT_EQ(offered, std::vector<std::string>{"Save As"}) << "no saved concert is current";
    EXPECT_EQ(added.count, 0);
    // Saving the project gives the songs a concert they belong to. The same menu now has the item,
    // and choice makes the hook take it.
    OnMessageThread([&] { browser->GetProjectManager().SaveProjectAs("Stage"); });
    openPresetMenu();
    EXPECT_EQ(added.count, 1);
    ASSERT_FALSE(songs->GetPlaylists().empty());
    ASSERT_EQ(songs->GetPlaylists().back().mEntries.size(), 1u);
    EXPECT_EQ(songs->GetPlaylists().back().mEntries[0].mName, RowName(0));

    // A user preset of the test's own: Delete Preset asks, Cancel keeps it, Ok removes it.
    PresetDataId identity = controller->Presets().GetCurrentPresetId();
    identity.mName = "Doomed";
    identity.mPackName = "Own Bank";
    identity.mIsFactory = false;
    bool saved = false;
    OnMessageThread([&] { saved = controller->Presets().SaveCurrentPresetAs(identity, 0, true); });
    ASSERT_TRUE(saved);
    std::string path;
    // The path is asked of the browser, not put together by hand, so the test doesn't rely on how
    // files are named.
    OnMessageThread([&] { path = browser->FindPresetFilePath(identity, true); });
    ASSERT_TRUE(fs::exists(path));
    const unsigned before = PresetCount();
    // The same sound just turned into a multi has no file of its own to delete, until it is saved.
    choice.clear();
    // choice is empty by now, so the next opening only lists the items. The sound is still the
    // preset "Doomed", but in a form that has no file yet, and Delete must therefore be missing.
    OnMessageThread([&] { ASSERT_TRUE(controller->Presets().ConvertSingleOnSlot1ToMulti()); });
    openPresetMenu();
    EXPECT_EQ(offered, (std::vector<std::string>{"Save", "Save As", "Add Preset To Playlist"}));
    OnMessageThread([&] { saved = controller->Presets().SaveCurrentPresetAs(identity, 0, true); });
    ASSERT_TRUE(saved);
    choice = "Delete Preset";
    openPresetMenu();
    EXPECT_EQ(offered, (std::vector<std::string>{"Save", "Save As", "Delete Preset", "Add Preset To Playlist"}));
    EXPECT_EQ(PopupTitle(), "Delete Presets");
    EXPECT_EQ(PopupMessage(), "Are you sure you want to delete preset Doomed?");
    // One pointer serves both questions, as the same popup is shown again. Cancel comes first, so
    // the file and the count can be seen unchanged before Ok removes the preset.
    auto* message = dynamic_cast<MessagePopup*>(Find("MessagePopup"));
    ASSERT_NE(message, nullptr);
    OnMessageThread([&] { Click(*message->GetButton(1)); });
    EXPECT_TRUE(fs::exists(path)) << "Cancel keeps the preset";
    EXPECT_EQ(PresetCount(), before);
    openPresetMenu();
    OnMessageThread([&] { Click(*message->GetButton(0)); });
    EXPECT_FALSE(fs::exists(path)) << "Ok removes its file";
    EXPECT_EQ(PresetCount(), before - 1) << "and its row";
}

// The sizes are read from the editor's content after each choice, and the help pages are caught by
// the hook, so no web browser is started.
TEST_F(PresetToolbarEditor, ResizeWindowTakesTheChosenSizeAndHelpOpensTheProductPages)
{
    std::vector<std::string> opened;
    BrowserToolbarPreset::SetUrlOpener([&](const std::string& url) { opened.push_back(url); });
    ChooseInMainMenu("75%");
    int width = 0, height = 0;
    OnMessageThread([&] {
        width = content->getWidth();
        height = content->getHeight();
    });
    // 75 % of the full width of 1320 is 990. Going back to 100 % must give 1320 exactly, so the
    // size is taken from the full size and not from the current one.
    EXPECT_EQ(width, 990) << "the editor takes the 75 % size";
    EXPECT_EQ(height, 645);
    ChooseInMainMenu("100%");
    OnMessageThread([&] { width = content->getWidth(); });
    EXPECT_EQ(width, 1320);
    ChooseInMainMenu("User Manual");
    ChooseInMainMenu("FAQ");
    // The list is compared as a whole: one address for each item, in the order chosen, both asked
    // for with the same product number.
    EXPECT_EQ(opened, (std::vector<std::string>{GetProductResourcesUrl(51), GetProductFaqUrl(51)}));
}

// A multi preset in the menus of a loader of each mode: listed as a preset, as a sub-menu of its
// parts (none for this instrument: a disabled sub-menu without numbers), or left out without a
// number; every item's number names its own entry.
TEST_F(PresetToolbarEditor, ALoadersModeDecidesHowAMultiPresetIsListedAndNumbersStayWithTheirEntries)
{
    OnMessageThread([&] { ASSERT_TRUE(browser->LoadResultRow(0)); });
    // A copy of the current preset's identity with a new name and bank. The mode is set as well,
    // but the saved row comes out as a single, hence the change in the database further down.
    PresetDataId multi = controller->Presets().GetCurrentPresetId();
    multi.mName = "Multi One";
    multi.mPackName = "Own Bank";
    multi.mIsFactory = false;
    multi.mMode = 1;
    bool saved = false;
    OnMessageThread([&] { saved = controller->Presets().SaveCurrentPresetAs(multi, 0, false); });
    ASSERT_TRUE(saved);
    // The row as the browser lists a multi preset (the plug-in's own saves are singles).
    OnMessageThread([&] {
        // The row is changed straight in the browser's database. The result 0 means that the
        // statement ran, and without it each case below would test an ordinary preset.
        ASSERT_EQ(browser->GetModel().GetDatabase().execute("UPDATE Preset_Id SET mode = 1 WHERE name = ?", {std::string("Multi One")}), 0);
    });
    struct Case
    {
        // The first two fields configure the loader, the other three are what its menu must look
        // like.
        std::int32_t mode;
        bool children;
        bool item;        // "Multi One" is in the menu
        bool enabled;     // and can be chosen
        bool numbered;    // and has an entry
    };
    // The three rows are the three ways to list a multi: as a normal item, as a disabled sub-menu,
    // and not at all. Only the first may have an entry, because only there can it be chosen.
    for (const Case c : {Case{PresetPopupMenu::kAll, true, true, true, true},
                         Case{PresetPopupMenu::kSingle, true, true, false, false},
                         Case{PresetPopupMenu::kSingle, false, false, false, false}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.children ? " with parts" : " without parts"));
        OnMessageThread([&] {
            PresetLoaderComponent loader("loader", &controller->Presets(), c.mode, c.children, true);
            // Without the group of the browser's current rows, which lists every row as it is.
            loader.GetMenu().mShowFilterSubmenu = false;
            loader.GetMenu().ShowPopupMenu(PresetPopupMenu::kByPack, false);
            const auto& entries = loader.GetMenu().GetEntries();
            bool item = false, enabled = false;
            juce::PopupMenu::MenuItemIterator it(loader.GetMenu().GetMenu(), true);
            while (it.next()) {
                const juce::PopupMenu::Item& i = it.getItem();
                if (i.text == "Multi One") {
                    item = true;
                    // The same text can stand in several groups, so the flag collects: one enabled
                    // item is enough to make it true.
                    enabled = enabled || i.isEnabled;
                }
                // Headings, separators and items that open a sub-menu lead to no preset and are
                // skipped. For the rest, number n must name entries[n - 1]; an entry left out
                // without its number would shift all items after it.
                if (i.itemID > 0 && i.subMenu == nullptr) {
                    // Checked before the entry is read, since an item number beyond the list would
                    // otherwise read past its end.
                    ASSERT_LE(static_cast<std::size_t>(i.itemID), entries.size());
                    EXPECT_EQ(entries[static_cast<std::size_t>(i.itemID - 1)].mIdentity.mName, i.text.toStdString())
                        << "item " << i.itemID;
                }
            }
            const bool numbered = std::any_of(entries.begin(), entries.end(), [](const PresetMenuEntry& e) {
                return e.mIdentity.mName == "Multi One";
            });
            EXPECT_EQ(item, c.item);
            EXPECT_EQ(enabled, c.enabled);
            EXPECT_EQ(numbered, c.numbered);
        });
    }
}

// The mode is held by the preset manager and by the browser, so it is switched on in both and
// switched off in both at the end. The menus are then compared with what they hide in normal use.
TEST_F(PresetToolbarEditor, InSoundDesignModeFactoryBanksAreOfferedAndAFactoryPresetMayBeDeletedAfterAsking)
{
    // The switch kept in a marker file of the test's own.
    OnMessageThread([&] {
        // The path comes before the switch, so that turning the mode on writes its marker into the
        // test's folder.
        controller->Presets().SetSoundDesignMarkerPath((outside.Path() / "sounddesignmode.txt").string());
        controller->Presets().SetSoundDesignMode(true);
        browser->SetSoundDesignMode(true);
        ASSERT_TRUE(browser->LoadResultRow(0));
    });
    juce::PopupMenu menu;
    BrowserToolbarPreset::SetMenuRunner([&](juce::PopupMenu& shown, BrowserToolbarPreset&, BrowserToolbarPreset::MenuKind) {
        // The menu is only looked at: returning 0 chooses nothing, so no export or save starts.
        menu = shown;
        return 0;
    });
    OnMessageThread([&] { Click(*toolbar->GetSettingsButton()); });
    EXPECT_EQ(IdOfFirstNamed(menu, "Save (SD)"), BrowserToolbarPreset::kSavePreset) << "saving over a factory preset is allowed";
    EXPECT_EQ(IdOfFirstNamed(menu, "Essentials"), BrowserToolbarPreset::kFirstBank) << "the factory bank is offered for export";
    EXPECT_EQ(IdOfFirstNamed(menu, "Open Sound Design Window "), BrowserToolbarPreset::kOpenSoundDesignWindow);

    std::unique_ptr<SimpleBrowserToolbarPreset> simple;
    OnMessageThread([&] {
        BrowserToolbarPreset::Options options;
        options.mInlineDelete = true;
        simple = std::make_unique<SimpleBrowserToolbarPreset>("Compact Toolbar", controller->Presets(), nullptr, options);
        content->addChildComponent(simple.get());
        simple->InitAfterAllGUILoaded();
        // Row 0 is a factory preset. In this mode the question is asked, whereas without it the
        // compact toolbar answers that deleting isn't allowed.
        simple->DeleteCurrentPreset();
    });
    EXPECT_EQ(PopupTitle(), "Delete Presets");
    EXPECT_EQ(PopupMessage(), "Are you sure you want to delete preset " + RowName(0) + "?");
    OnMessageThread([&] {
        auto* message = dynamic_cast<MessagePopup*>(Find("MessagePopup"));
        ASSERT_NE(message, nullptr);
        Click(*message->GetButton(1)); // Cancel keeps it
        content->removeChildComponent(simple.get());
        simple.reset();
        controller->Presets().SetSoundDesignMode(false);
        browser->SetSoundDesignMode(false);
    });
    // The preset's file must still be there after Cancel; in the bank folder it has the preset's
    // name without an extension.
    EXPECT_TRUE(fs::exists(root.Path() / "Zeph V" / "Factory" / "Essentials" / RowName(0)));
}

// A project archive goes to the controller's project importer: without one, or when it refuses the
// file, the error is told and logged and nothing is reported imported.
TEST_F(PresetToolbarEditor, AProjectArchiveGoesToTheControllersProjectImporterAndFailsWithoutOne)
{
    struct Importer : Kestova::WrapperLib::IPresetManager::IProjectImporter
    {
        // Notes the file and gives the prepared answer, so the test sees both that the toolbar
        // called it and how the toolbar reacts to each result.
        bool ImportProject(const std::string& file) override
        {
            files.push_back(file);
            return answer;
        }
        bool answer = false;
        std::vector<std::string> files;
    } importer;
    const unsigned before = PresetCount();
    struct Case
    {
        const char* file;
        bool provided;
        bool answer;
    };
    // No importer, an importer that refuses, and one that accepts. Both project extensions occur,
    // one of them also in capitals, so the choice of the importer can't depend on case.
    for (const Case& c : {Case{"Show.kplst", false, false}, Case{"Show.ovconcert", true, false},
                          Case{"Show.OVCONCERT", true, true}, Case{"Show.kplst", true, true}}) {
        SCOPED_TRACE(c.file);
        ZephGuiTest::LogCapture capture("LogInRelease 1\nplaylist debug\n");
        chosenFile = outside / c.file;
        std::ofstream(chosenFile) << "a project archive";
        importer.answer = c.answer;
        importer.files.clear();
        // Starts as the opposite of the expected answer, so the check below can only pass on what
        // Import returned.
        bool imported = !c.answer;
        OnMessageThread([&] {
            controller->Presets().SetProjectImporter(c.provided ? &importer : nullptr);
            imported = toolbar->Import(toolbar->GetPresetFileFilter());
        });
        EXPECT_EQ(imported, c.answer);
        // The importer must be called exactly once with the full path when there is one. The list
        // is cleared for each case, so no call is carried over.
        EXPECT_EQ(importer.files, c.provided ? std::vector<std::string>{chosenFile} : std::vector<std::string>{});
        if (c.answer) {
            EXPECT_EQ(PopupTitle(), "Import");
            EXPECT_EQ(PopupMessage(), "Presets imported successfully.");
        } else {
            EXPECT_EQ(PopupTitle(), "Error");
            EXPECT_EQ(PopupMessage(), "An error occured while importing " + chosenFile);
            EXPECT_TRUE(capture.Contains("An error occured while importing " + chosenFile));
        }
    }
    // The importer is a local of this test, so the manager has to drop its pointer before the test
    // ends.
    OnMessageThread([&] { controller->Presets().SetProjectImporter(nullptr); });
    EXPECT_EQ(PresetCount(), before) << "a project is never read as a preset archive";
}

// Without an importer set from outside, the toolbar's concert import reaches the browser's own
// concerts: the chosen archive is stored as a concert of that name, and a hostile one is refused.
TEST_F(PresetToolbarEditor, AConcertFileChosenInTheToolbarIsStoredAsAConcert)
{
    // The browser's own controller serves as the importer here, so the whole way from the dialog
    // to the stored concert is covered and nothing is recorded or faked in between.
    OnMessageThread([&] { controller->Presets().SetProjectImporter(controller->Presets().GetBrowserController()); });
    const fs::path stage = outside.Path() / "stage";
    fs::create_directories(stage / "Playlist");
    ZephTest::WriteFile(stage / "Playlist" / "plugin.concert.xml", "<rootnode/>\n");
    // The name inside the archive, "Gig.kplst", differs from that of the file. The concert must be
    // listed as "Friday Gig", so its name comes from the file.
    Kestova::JuceKestovaLib::ProjectManager::WriteFolderArchive("Gig.kplst", stage, outside.Path() / "Friday Gig.ovconcert");
    // The second entry of this archive leads two folders up. It is made by hand so that the
    // entry's name can be set freely.
    ZephTest::WriteHandMadeZip(outside.Path() / "Escape.kplst", {{"Escape.kplst/", ""}, {"../../escaped", "x"}});
    const struct
    {
        const char* file;
        bool stored;
    } cases[] = {{"Friday Gig.ovconcert", true}, {"Escape.kplst", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        chosenFile = outside / c.file;
        bool imported = !c.stored;
        OnMessageThread([&] { imported = toolbar->Import(toolbar->GetPresetFileFilter()); });
        EXPECT_EQ(imported, c.stored);
        EXPECT_EQ(PopupTitle(), c.stored ? "Import" : "Error");
    }
    std::vector<std::string> concerts;
    OnMessageThread([&] { concerts = browser->GetProjectManager().GetProjectList(); });
    EXPECT_NE(std::find(concerts.begin(), concerts.end(), "Friday Gig"), concerts.end());
    EXPECT_EQ(std::find(concerts.begin(), concerts.end(), "Escape"), concerts.end());
    EXPECT_TRUE(fs::exists(browser->GetProjectManager().GetProjectFilePath("Friday Gig")));
    const fs::path projects = browser->GetProjectManager().GetProjectsFolder();
    // From a concert's folder within the projects folder, "../../escaped" ends beside the projects
    // folder. That place and the projects folder itself are both checked.
    EXPECT_FALSE(fs::exists(projects / "escaped"));
    EXPECT_FALSE(fs::exists(projects.parent_path() / "escaped"));
    OnMessageThread([&] { controller->Presets().SetProjectImporter(nullptr); });
}

// The bounds are a pure calculation from the size of the display, so they are checked with two
// sizes and no window.
TEST_F(PresetToolbarEditor, TheToolWindowsTakeTheirPlaceOnTheMainDisplay)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> sound, tutorial;
    };
    // On 1920 x 1080 the sound window is 3/8 of the width (720) and 7/8 of the height (945),
    // centred at x = (1920 - 720) / 2 = 600. Its top is 1/16 of the height, 67.5 rounded to 68.
    // The tutorial window takes 3/4 of the width (1440) and 4/5 of the height (864), so x = 240.
    for (const Case& c : {Case{1920, 1080, {600, 68, 720, 945}, {240, 68, 1440, 864}},
                          Case{1280, 800, {400, 50, 480, 700}, {160, 50, 960, 640}}}) {
        EXPECT_EQ(BrowserToolbarPreset::SoundDesignWindowBounds(c.width, c.height), c.sound) << c.width;
        EXPECT_EQ(BrowserToolbarPreset::TutorialEditorWindowBounds(c.width, c.height), c.tutorial) << c.width;
    }
}

// Both tool windows open from the main menu's items, replace the one opened before, close with
// their close button and with the editor.
TEST_F(PresetToolbarEditor, TheToolWindowsOpenReplaceAndCloseAndGoWithTheEditor)
{
    PrepareTestDisplay();
    // Counts by title among all top-level windows and only those that are on the desktop. A
    // replaced window that was left open would make the count 2.
    const auto windowsNamed = [](const juce::String& title) {
        int count = 0;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (juce::TopLevelWindow* window = juce::TopLevelWindow::getTopLevelWindow(i))
                if (window->getName() == title && window->isOnDesktop())
                    ++count;
        return count;
    };
    OnMessageThread([&] {
        juce::Rectangle<int> display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        // Rounds 0 and 1 end with the close buttons, which also shows that a window can be opened
        // again after it was closed. Round 2 leaves both windows open for the check that they go
        // with the editor.
        for (int round = 0; round < 3; ++round) {
            toolbar->RunMainMenuItem(BrowserToolbarPreset::kOpenSoundDesignWindow, toolbar->GatherMainMenuInputs());
            toolbar->RunMainMenuItem(BrowserToolbarPreset::kOpenSoundDesignWindow, toolbar->GatherMainMenuInputs());
            // Fetched after the second opening, because that one deletes the window of the first.
            auto* sound = toolbar->GetSoundDesignWindow();
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(windowsNamed("Sound Design Manager"), 1) << "a second opening replaces the first";
            EXPECT_TRUE(sound->isVisible());
            EXPECT_TRUE(sound->isAlwaysOnTop()) << "inside a host the window stays in front";
            EXPECT_TRUE(sound->isResizable());
            EXPECT_EQ(sound->getBounds(), BrowserToolbarPreset::SoundDesignWindowBounds(display.getWidth(),
                                                                                        display.getHeight()));
            EXPECT_EQ(sound->GetContent()->GetDisplayWidth(), display.getWidth());
            EXPECT_EQ(sound->getBackgroundColour(), juce::Colour(0xFFF0F0F0u));

            toolbar->RunMainMenuItem(BrowserToolbarPreset::kOpenTutoEditorWindow, toolbar->GatherMainMenuInputs());
            auto* tutorial = dynamic_cast<TutoEditor::TutoEditorWindow*>(toolbar->GetTutorialEditorWindow());
            ASSERT_NE(tutorial, nullptr);
            EXPECT_EQ(windowsNamed("Tutorial Editor"), 1);
            EXPECT_FALSE(tutorial->isAlwaysOnTop());
            EXPECT_EQ(tutorial->getBounds(), BrowserToolbarPreset::TutorialEditorWindowBounds(display.getWidth(),
                                                                                             display.getHeight()));
            EXPECT_EQ(tutorial->GetController().GetBuilder() != nullptr, true);

            if (round < 2) {
                // The close buttons delete them.
                sound->closeButtonPressed();
                tutorial->closeButtonPressed();
                EXPECT_EQ(toolbar->GetSoundDesignWindow(), nullptr);
                EXPECT_EQ(toolbar->GetTutorialEditorWindow(), nullptr);
                EXPECT_EQ(windowsNamed("Sound Design Manager") + windowsNamed("Tutorial Editor"), 0);
            }
        }
        // Shown over the test display: the content paints the window's purpose.
        const juce::Image shot = ZephGuiTest::Snapshot(*toolbar->GetSoundDesignWindow()->GetContent());
        EXPECT_TRUE(shot.isValid());
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep != '\0')
            ZephGuiTest::WritePng(shot, fs::path(keep) / "sound-design-window.png");
    });
    // The editor closes: both windows go with it.
    view->release();
    // The reference was just given back, so the pointer is cleared to keep TearDown from releasing
    // it again. The toolbar and the content went with the view and must not be used from here on.
    view = nullptr;
    OnMessageThread([&] {
        EXPECT_EQ(windowsNamed("Sound Design Manager"), 0);
        EXPECT_EQ(windowsNamed("Tutorial Editor"), 0);
    });
}

} // namespace

namespace {

// A save whose file cannot be written (a file stands where its bank's folder would go) tells the
// user and changes nothing.
TEST_F(PresetToolbarEditor, ASaveThatCannotBeWrittenSaysSoAndChangesNothing)
{
    // The folder is asked of the manager, so that the obstacle lies where the save will really go.
    std::string rootFolder;
    OnMessageThread([&] { rootFolder = controller->Presets().GetPresetRootFolder(); });
    ASSERT_FALSE(rootFolder.empty());
    const fs::path blocker = fs::path(rootFolder) / "Zeph V" / "User" / "Blocked Bank";
    fs::create_directories(blocker.parent_path());
    // A plain file with the name of the bank makes it impossible to create a folder there, which
    // fails on any platform without changing permissions.
    std::ofstream(blocker) << "not a folder";
    const unsigned before = PresetCount();
    OnMessageThread([&] {
        PresetDataId id = controller->Presets().GetCurrentPresetId();
        id.mName = "Nowhere";
        id.mPackName = "Blocked Bank";
        id.mIsFactory = false;
        // The toolbar is called as the popup would call it after Ok. This skips the form and leads
        // straight to the save that has to fail.
        toolbar->PopupSaveOk(id);
    });
    EXPECT_EQ(PopupTitle(), "Error");
    EXPECT_NE(PopupMessage().find("could not be saved"), std::string::npos) << PopupMessage();
    EXPECT_EQ(PresetCount(), before);
    // The obstacle must still be a file: the failed save may neither replace it with a folder nor
    // delete it.
    EXPECT_TRUE(fs::is_regular_file(blocker));
}

} // namespace
