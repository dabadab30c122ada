// The preset browser's info panel in the product's editor, on the product controller initialised
// on the built bundle, over a preset root of the test's own: the factory bank as the bundle ships
// it and two user banks made from copies of it. Clicking a row shows the loaded preset in the
// panel; a name typed there renames the file and keeps the database row's key; the name fields
// refuse a 33rd character and characters a preset name cannot hold; a move of several selected
// presets into a bank that already holds one of them is refused with its message; the bank and
// type choosers offer the database's banks and types.

#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "zeph/editor/EditorTestHelpers.h"
#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserCombobox.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetInfoViewer.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledVariants.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using ZephTest::BundleController;
using ZephTest::EchoingHandler;
namespace fs = std::filesystem;

using ZephTest::OnMessageThread;

// Waits (boundedly) for what the message thread's queue delivers, such as a text editor's Return.
bool Delivered(const std::function<bool()>& holds)
{
    // The steady clock keeps the ten-second limit independent of changes to the system time. Call
    // this from the test's own thread: on the message thread the loop would occupy the very queue
    // whose work it waits for.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Declared outside the loop because the lambda writes it by reference. This relies on
    // OnMessageThread returning after its work has run, as the other helpers do when they read a
    // result right behind the call.
    bool now = false;
    while (std::chrono::steady_clock::now() < limit) {
        OnMessageThread([&] { now = holds(); });
        if (now)
            return true;
    }
    // Running out of time is reported as false and not as a test failure, so that the caller
    // chooses between EXPECT and ASSERT and adds its own message.
    return false;
}

// SetUp puts three presets into this bank (Acid Line, Bell Tone, Glass Air) and one into the other
// (Acid Line). Tests count on this: deleting this bank must take exactly three rows away, and
// moving Acid Line to the other bank must collide.
constexpr const char* kMyBank = "My Bank";
constexpr const char* kOtherBank = "Other Bank";

// googletest builds a new fixture for each test, so every test has its own folder, database,
// controller and open editor, and may rename or delete presets without disturbing the next one.
// SetUp makes the files first, then the controller and its database, then the view, and finally
// opens the browser. Tests act through simulated clicks and keys and then compare the panel, the
// database and the preset files.
class PresetInfoViewerEditor : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    // A fatal failure here makes googletest skip the test body but still run TearDown, which is
    // why the pointers start as null and the view is checked before it is released.
    void SetUp() override
    {
        // The bundle's bank is only the source of a copy. Tests write to presets and delete them,
        // so they must work on the scratch folder and leave the built bundle as it was.
        const fs::path bank = fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V";
        // The recursive option is needed because the presets lie two folders further down, under
        // Factory/Essentials. Without it the copy would stop at the files directly in the top
        // folder.
        fs::copy(bank, root.Path() / "Zeph V", fs::copy_options::recursive);
        // User presets copied from factory ones; "Acid Line" lies in both user banks.
        const fs::path factory = root.Path() / "Zeph V" / "Factory" / "Essentials";
        // The copies keep their factory names, so "Bell Tone" exists in Essentials and in My Bank,
        // and "Acid Line" in three banks. A name alone therefore identifies no preset here; RowOf
        // and UserPath take the bank as well.
        MakeUserPreset(factory / "Acid Line", kMyBank, "Acid Line");
        MakeUserPreset(factory / "Bell Tone", kMyBank, "Bell Tone");
        MakeUserPreset(factory / "Glass Air", kMyBank, "Glass Air");
        MakeUserPreset(factory / "Acid Line", kOtherBank, "Acid Line");
        // Reference-counted: TearDown gives it back with release() and it must not be deleted
        // directly.
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        // The preset root is set before the browser controller is created, and the database is a
        // new file in the scratch folder, so that what the browser lists comes from this test's
        // copies.
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
            browser = controller->Presets().GetBrowserController();
            if (browser != nullptr) {
                // The songs too live in the test's folder: an edit saves them.
                browser->CreatePlaylistController((root.Path() / "User" / "Playlist").string());
                browser->TakeUpDatabaseChanges();
            }
        });
        // Checked out here and not in the lambda: an ASSERT inside a lambda returns from the
        // lambda alone, and SetUp would go on with a null pointer.
        ASSERT_NE(browser, nullptr);
        // VST3 wants the processing setup while the plug-in is inactive, so this comes before
        // setActive(true). The setup asks for real-time use, 32-bit samples, blocks of at most 512
        // samples and 48000 Hz.
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        // The returned view carries a reference that belongs to the fixture. The component
        // pointers collected below point into this view, so none of them may be used once TearDown
        // has released it.
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        OnMessageThread([&] {
            auto* top = controller->GetViewComp();
            ASSERT_NE(top, nullptr);
            // The whole view component serves as the origin for screenshots and area conversions,
            // while its content is the root from which Find looks components up by name.
            screen = top;
            content = dynamic_cast<DeclarativeUI::SmartComponent*>(top->GetContent());
            // A dynamic_cast of null gives null, so an unknown name and a component of another
            // kind both end as a null pointer, which the checks after this block catch.
            browserView = dynamic_cast<PresetBrowser*>(Find("Preset Browser"));
            viewer = dynamic_cast<PresetInfoViewer*>(Find("Preset Info Viewer"));
        });
        ASSERT_NE(browserView, nullptr);
        ASSERT_NE(viewer, nullptr) << "the browser holds the info panel";
        list = browserView->GetResultList();
        ASSERT_NE(list, nullptr);
        // The browser is opened the way a user does it, by its tab; the position is in the tab's
        // own coordinates. The visibility check that follows makes sure later row clicks go to a
        // browser that is shown.
        OnMessageThread([&] {
            auto* button = Find("Presets Tab");
            ASSERT_NE(button, nullptr);
            ZephGuiTest::MouseEventBuilder(*button).Click(20, 10);
        });
        ASSERT_TRUE(browserView->isVisible());
    }
    void TearDown() override
    {
        // The menu runners are set through static functions and so outlive a test, while the
        // lambdas installed by tests capture local variables by reference. Resetting them first
        // keeps a later menu from calling into a finished test.
        BrowserCombobox::SetMenuRunner({});
        SmartFilledBank::SetMenuRunner({});
        // The order mirrors SetUp backwards: the view goes while its controller is still alive,
        // then the controller is deactivated, loses its handler, is terminated and finally
        // released.
        if (view != nullptr)
            view->release();
        controller->setActive(false);
        // The handler is a member of the fixture and dies with it, so the controller has to let go
        // of it before that.
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    // Makes a user preset by reading an existing file, changing its identity and writing it under
    // the User folder. The sound and the remaining details, such as characteristics and tags, stay
    // those of the source. It returns void because the ASSERT macros need a void function.
    void MakeUserPreset(const fs::path& from, const std::string& bank, const std::string& name)
    {
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(from, preset, false, false)) << from;
        // The identity inside the file has to agree with the folder it is written to: not factory,
        // the bank as pack name, the file name as preset name. The factory mark matters most,
        // since the panel refuses to edit factory presets.
        preset.mId.mIsFactory = false;
        preset.mId.mPackName = bank;
        preset.mId.mName = name;
        const fs::path to = root.Path() / "Zeph V" / "User" / bank / name;
        // An existing folder is no error for create_directories, so the second and third preset of
        // a bank pass through here as well.
        fs::create_directories(to.parent_path());
        ASSERT_TRUE(PresetData::WritePresetFile(to, preset)) << to;
    }

    // Builds the same path MakeUserPreset writes to, root/Zeph V/User/bank/name, with no file
    // extension. It does not look at the disk, so tests also use it for files that should not
    // exist.
    fs::path UserPath(const std::string& bank, const std::string& name) const
    {
        return root.Path() / "Zeph V" / "User" / bank / name;
    }

    // Gives null when the view had no content of the expected kind. Component names are the link
    // between these tests and the editor's layout, so renaming a component there shows up here as
    // a null pointer.
    DeclarativeUI::SmartComponent* Find(const std::string& name)
    {
        return content != nullptr ? content->GetChild(name, true) : nullptr;
    }

    // The row of the preset `name` in bank `bank` (the bank column shows the designer, so the
    // controller's records tell the banks apart).
    int RowOf(const std::string& name, const std::string& bank)
    {
        // -1 stands for "no such row". Tests compare with it directly after a deletion, and
        // ClickRow refuses it.
        int row = -1;
        OnMessageThread([&] {
            // The index in mResults is used as the row number in the list, so both must have the
            // same order. Edits can reorder the rows, which is why tests ask for the row again and
            // do not keep an old number.
            const auto& results = browser->GetModel().mResults;
            for (std::size_t i = 0; i < results.size(); ++i)
                if (results[i].mIdentity.mName == name && results[i].mIdentity.mPackName == bank)
                    row = static_cast<int>(i);
        });
        return row;
    }

    // A click on a row (with `modifiers`, such as Ctrl to add it to the selection), decided at
    // once (the list's double-click window is its own timer).
    void ClickRow(int row, juce::ModifierKeys modifiers = {})
    {
        // Catches RowOf's -1 before it becomes a click above the list. The ASSERT ends this helper
        // only; the test itself goes on to its next statement.
        ASSERT_GE(row, 0);
        OnMessageThread([&] {
            // Scrolling must come before the position is read, since the click's height depends on
            // it and a row outside the visible part could not be hit.
            list->ScrollToRow(row);
            const int r = list->GetRowHeight();
            // The middle of the row in the list's own coordinates. With rows 30 high and the list
            // scrolled by 60, row 7 gives 7 * 30 - 60 + 15 = 165.
            const int y = row * r - list->GetScrollPosition() + r / 2;
            // Two ClickRow calls follow each other within milliseconds, for instance when a
            // selection is built. Forgetting the earlier click keeps the second from being taken
            // as half of a double click.
            list->ForgetLastClick();
            ZephGuiTest::MouseEventBuilder(*list).Modifiers(modifiers).Click(40.0f, static_cast<float>(y));
            // Runs the list's timer 0 by hand, in the same turn as the click. The loaded preset
            // and the selection can therefore be checked as soon as this helper returns.
            list->timerCallback(0);
        });
    }

    // A click into a text field, everything in it selected, then `text` typed key by key.
    void TypeInto(TextBox& box, const std::string& text)
    {
        // The text goes in as single key presses so that the field's own filter and length limit
        // see every character; setting the text directly could pass them by. Nothing is committed
        // yet: that takes PressReturn.
        OnMessageThread([&] {
            ZephGuiTest::MouseEventBuilder(box).Click(10.0f, static_cast<float>(box.getHeight() / 2));
            juce::TextEditor& editor = box.GetEditor();
            // Ctrl+A selects the old content, so the first character typed replaces it. An empty
            // text types nothing and therefore leaves the old content in place, selected.
            editor.keyPressed(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 'a'));
            // Decoding the UTF-8 first makes an accented letter one key press. Taken byte by byte,
            // "\xC3\xA9" would arrive as two unrelated characters.
            for (const juce::juce_wchar c : juce::String::fromUTF8(text.c_str()))
                editor.keyPressed(juce::KeyPress(static_cast<int>(c), juce::ModifierKeys(), c));
        });
    }

    // Returns once the key has been handed over, which can be before the edit is applied. Callers
    // wait for the result with Delivered before they look at files or the panel.
    void PressReturn(TextBox& box)
    {
        OnMessageThread([&] { box.GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); });
    }

    // Reads the inner editor, meaning what is being typed, while the box's own GetText() is what
    // tests compare as its stored value. The two may differ until Return or Escape.
    std::string EditorText(TextBox& box)
    {
        std::string text;
        OnMessageThread([&] { text = box.GetEditor().getText().toStdString(); });
        return text;
    }

    // The database key of the preset file at this path, as text. An empty result means that no row
    // was found. Since the search is by path, a rename or move needs the key fetched beforehand
    // and looked up again under the new path.
    std::string KeyOfPath(const fs::path& path)
    {
        std::string key;
        OnMessageThread([&] {
            // The path goes through NormalizePresetPath so that it is spelled as the database
            // stores it, and is bound as a parameter, so quotes in a name need no escaping.
            browser->GetModel().GetDatabase().execute("SELECT key_id FROM Preset_Id WHERE file_path = ?",
                                                      {NormalizePresetPath(path.string())}, key);
        });
        return key;
    }

    // The popup is part of the view's tree even while it is hidden, so whether it is asking
    // something is told by isVisible() and not by the pointer.
    MessagePopup* Popup() { return dynamic_cast<MessagePopup*>(Find("MessagePopup")); }

    // A click with the pointer over the component (a button takes a release only under it).
    void Click(DeclarativeUI::SmartComponent* component)
    {
        // Accepts the result of Find unchecked: a component that was not found fails the test here
        // and is not dereferenced.
        ASSERT_NE(component, nullptr);
        // Some tests call this from inside another OnMessageThread block, for example to press a
        // popup's button, so this call has to work when it is already on the message thread.
        OnMessageThread([&] {
            component->SetForcedHighlight(true);
            ZephGuiTest::MouseEventBuilder(*component).Click(6, 6);
            component->SetForcedHighlight(false);
        });
    }

    // The search ends at GetActiveCount() and not at the length of GetItems(), because only the
    // active items count as offered. Null means the text is not among them, which tests use to
    // show that a bank has left its list.
    static EditableButton* Item(SimpleFilledComponent& list, const std::string& text)
    {
        for (std::size_t i = 0; i < list.GetActiveCount(); ++i)
            if (list.GetItems()[i]->GetText() == text)
                return list.GetItems()[i];
        return nullptr;
    }

    // The editor's list for one category, such as "Styles", or null when the viewer has no
    // category of that name.
    SmartFilledComponent* Set(const std::string& category)
    {
        for (const auto& [name, set] : viewer->GetCharacteristicsSets())
            if (name == category)
                return set;
        return nullptr;
    }

    // Reads the tags from the database and not from the panel, so a test can tell a shown choice
    // from a written one. The names come sorted, ready to be compared with a vector put through
    // std::sort.
    std::vector<std::string> StoredTags(const std::string& key)
    {
        std::vector<std::string> values;
        OnMessageThread([&] {
            browser->GetModel().GetDatabase().execute(
                "SELECT ta.name FROM Tags ta INNER JOIN Preset_Tags pt ON pt.tag_key = ta.key_id WHERE pt.preset_key = ? "
                "ORDER BY ta.name",
                {key}, &CollectAllTexts, &values);
        });
        return values;
    }

    // Works like StoredTags on the characteristics tables. The names of all categories come back
    // in one sorted list without their category, so tests flatten a preset's per-category values
    // before comparing.
    std::vector<std::string> StoredCharacteristics(const std::string& key)
    {
        std::vector<std::string> values;
        OnMessageThread([&] {
            browser->GetModel().GetDatabase().execute(
                "SELECT c.name FROM Characteristics c INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = "
                "c.key_id WHERE pc.preset_key = ? ORDER BY c.name",
                {key}, &CollectAllTexts, &values);
        });
        return values;
    }

    // Members are destroyed in reverse order, so the folder, declared first, goes last, after the
    // host and handler objects.
    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    // The controller and the view hold references that TearDown releases. The other raw pointers
    // here are borrowed from these two and are never released by the fixture.
    BundleController* controller = nullptr;
    Kestova::WrapperLib::PluginBrowserController* browser = nullptr;
    IPlugView* view = nullptr;
    juce::Component* screen = nullptr;
    DeclarativeUI::SmartComponent* content = nullptr;
    PresetBrowser* browserView = nullptr;
    PresetInfoViewer* viewer = nullptr;
    PresetBrowserResultList* list = nullptr;
};

// Walks the panel through three states: nothing loaded, a user preset and a factory preset. What
// may be edited is checked in both forms, as the viewer's CanEdit() and as the enabled state of
// its fields.
TEST_F(PresetInfoViewerEditor, AClickedRowShowsItsPresetAndAFactoryPresetCannotBeEdited)
{
    OnMessageThread([&] {
        EXPECT_TRUE(controller->Presets().GetCurrentPresetId().mName.empty()) << "no preset at start";
        EXPECT_FALSE(viewer->CanEdit()) << "nothing to edit";
        EXPECT_FALSE(viewer->GetNameEditor()->isEnabled());
    });
    // The bank has to be given: the factory bank holds a preset of the same name, which would show
    // the same name in the panel.
    ClickRow(RowOf("Bell Tone", kMyBank));
    ASSERT_EQ(controller->Presets().GetCurrentPresetId().mPackName, kMyBank);
    OnMessageThread([&] {
        EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Bell Tone");
        EXPECT_EQ(viewer->GetPackSelector()->GetTextBox()->GetText(), kMyBank);
        EXPECT_EQ(viewer->GetSoundDesignerEditor()->GetText(),
                  controller->Presets().GetCurrentPresetId().mSoundDesigner);
        EXPECT_TRUE(viewer->CanEdit()) << "a user preset";
        EXPECT_TRUE(viewer->GetNameEditor()->isEnabled());
        // The summary holds one database key per selected preset, so a single click must give
        // exactly one.
        ASSERT_EQ(viewer->GetModel().GetSummary().mKeys.size(), 1u);
        EXPECT_FALSE(viewer->GetModel().GetSummary().mKeys.front().empty()) << "its database key was found";
        // Its characteristics show as chosen chips.
        const auto& id = controller->Presets().GetCurrentPresetId();
        // The loaded preset keeps its values by category while the panel shows one flat row of
        // chips. Both sides are flattened and sorted, so the comparison is about which values are
        // shown and not about their order.
        std::vector<std::string> expected;
        for (const auto& [category, values] : id.mCharacteristics)
            expected.insert(expected.end(), values.begin(), values.end());
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> shown = viewer->GetCharacteristicsView()->GetSelectedItems();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected);
    });

    // The name field reads "Bell Tone" before and after this click, so it is the bank's text that
    // proves the panel has moved on to the other preset.
    ClickRow(RowOf("Bell Tone", "Essentials"));
    OnMessageThread([&] {
        EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Bell Tone");
        EXPECT_EQ(viewer->GetPackSelector()->GetTextBox()->GetText(), "Essentials");
        EXPECT_FALSE(viewer->CanEdit()) << "a factory preset outside sound-design mode";
        EXPECT_FALSE(viewer->GetNameEditor()->isEnabled());
        EXPECT_FALSE(viewer->GetPackSelector()->isEnabled());
    });
}

// A rename has to reach five places: the file's name, the name stored inside the file, the
// database row, the list's row and the loaded preset. Each is checked on its own, since one could
// change without the others.
TEST_F(PresetInfoViewerEditor, ANameTypedInThePanelRenamesTheFileAndKeepsTheRowsKey)
{
    const fs::path before = UserPath(kMyBank, "Glass Air");
    // Fetched before the rename because the lookup goes by path. Afterwards the same key must be
    // found under the new path, which rules out a row that was deleted and inserted afresh under
    // another key.
    const std::string key = KeyOfPath(before);
    ASSERT_FALSE(key.empty());
    ClickRow(RowOf("Glass Air", kMyBank));
    TextBox* name = viewer->GetNameEditor();
    TypeInto(*name, "Glass Air Two");
    EXPECT_EQ(EditorText(*name), "Glass Air Two");
    PressReturn(*name);
    const fs::path after = UserPath(kMyBank, "Glass Air Two");
    // The file is the sign to wait for, as Return is handled later from the message queue. The
    // checks that follow read their results without waiting again.
    EXPECT_TRUE(Delivered([&] { return fs::exists(after); })) << "the file takes the new name";
    EXPECT_FALSE(fs::exists(before)) << "and leaves the old one";
    EXPECT_EQ(KeyOfPath(after), key) << "the database row keeps its key";
    std::string stored;
    // Asks by key this time: the lookup by path proves the file_path column was updated, this one
    // the name column.
    OnMessageThread([&] {
        browser->GetModel().GetDatabase().execute("SELECT name FROM Preset_Id WHERE key_id = ?", {key}, stored);
    });
    EXPECT_EQ(stored, "Glass Air Two");
    // The file is read back because its name on disk says nothing about the name recorded in its
    // contents.
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(after, read, false, false));
    EXPECT_EQ(read.mId.mName, "Glass Air Two") << "the file's own name";
    EXPECT_GE(RowOf("Glass Air Two", kMyBank), 0) << "the rows show the new name";
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, "Glass Air Two") << "the loaded preset follows";
    OnMessageThread([&] { EXPECT_FALSE(Popup()->isVisible()) << "no refusal"; });
    OnMessageThread([&] { EXPECT_FALSE(browser->IsInfoEditing()) << "loads are allowed again once the edit is applied"; });
}

TEST_F(PresetInfoViewerEditor, NameFieldsRefuseA33rdCharacterAndCharactersANameCannotHold)
{
    ClickRow(RowOf("Bell Tone", kMyBank));
    // Forty characters exceed both limits under test: a name keeps 32 of them and a sound designer
    // 21.
    const std::string longName(40, 'a');
    struct Case
    {
        const char* field;
        TextBox* box;
        std::string typed;
        std::string kept;
    };
    // In "Caf\xC3\xA9/Bar:Pad" the accented letter, the slash and the colon are dropped and nine
    // characters remain. A comment may hold a colon, comma or exclamation mark but still loses the
    // accented letter. When adding cases, note that a \x escape runs on through any hex digits
    // after it, so a letter from a to f must not follow it directly.
    const Case cases[] = {
        {"name", viewer->GetNameEditor(), longName, std::string(32, 'a')},
        {"name", viewer->GetNameEditor(), "Caf\xC3\xA9/Bar:Pad", "CafBarPad"},
        {"designer", viewer->GetSoundDesignerEditor(), longName, std::string(21, 'a')},
        {"comment", viewer->GetCommentsEditor(), "Warm, dark: a pad!", "Warm, dark: a pad!"},
        {"comment", viewer->GetCommentsEditor(), "na\xC3\xAFve", "nave"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.box, nullptr) << c.field;
        std::string stored;
        // Taken before typing, as the value Escape must bring back. No case is committed, so each
        // one starts from the preset's unchanged fields.
        OnMessageThread([&] { stored = c.box->GetText(); });
        TypeInto(*c.box, c.typed);
        EXPECT_EQ(EditorText(*c.box), c.kept) << c.field << " typed as " << c.typed;
        OnMessageThread([&] { c.box->GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); });
        // Both the box's value and the inner editor's text must have returned, otherwise typed
        // text could remain visible although nothing was stored.
        EXPECT_TRUE(Delivered([&] {
            return c.box->GetText() == stored && c.box->GetEditor().getText().toStdString() == stored;
        }))
            << c.field << ": Escape shows the stored value again";
    }
    EXPECT_TRUE(fs::exists(UserPath(kMyBank, "Bell Tone"))) << "Escape applies nothing";
}

TEST_F(PresetInfoViewerEditor, NamesThatCannotBeFilesOrLandOnAnotherPresetAreRefusedWithTheirMessage)
{
    ClickRow(RowOf("Bell Tone", kMyBank));
    struct Case
    {
        std::string typed;
        std::string title;
        std::string message;
    };
    // My Bank already holds "Acid Line", so the first case is an exact match. The second differs
    // from it only in case and gets a title of its own. The third would, as a path, mean the
    // parent folder and not a file.
    const Case cases[] = {
        {"Acid Line", "Overwriting", "You are trying to update to an existing preset.\nOperation not permitted."},
        {"acid line", "Overwriting (Case-Sensitive)",
         "You are trying to update to an existing preset.\nOperation not permitted."},
        {"..", "Action canceled", "This preset name is not allowed."},
    };
    for (const Case& c : cases) {
        TextBox* name = viewer->GetNameEditor();
        TypeInto(*name, c.typed);
        PressReturn(*name);
        // An ASSERT, because the checks below read the popup's texts, which mean nothing unless
        // this name was refused.
        ASSERT_TRUE(Delivered([&] { return Popup()->isVisible(); })) << c.typed << " is refused";
        OnMessageThread([&] {
            auto* title = Popup()->GetChild("MessagePopup Title", true);
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->GetText(), c.title) << c.typed;
            EXPECT_EQ(Popup()->GetMessage()->GetText(), c.message) << c.typed;
            EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Bell Tone") << "the panel shows the preset again";
            // Closed by hand before the next case. A popup left open would satisfy the next wait
            // at once, with the old message still in it.
            Popup()->setVisible(false);
        });
        // Both files must survive each refusal: the preset that kept its name and the one it would
        // have replaced.
        EXPECT_TRUE(fs::exists(UserPath(kMyBank, "Bell Tone"))) << c.typed;
        EXPECT_TRUE(fs::exists(UserPath(kMyBank, "Acid Line"))) << c.typed;
    }
}

TEST_F(PresetInfoViewerEditor, MovingASelectionOntoABankThatHoldsOneOfItsNamesIsRefusedWhole)
{
    // A plain click starts the selection and the Ctrl click adds to it. Of these two names Other
    // Bank holds just "Acid Line", so "Bell Tone" could have been moved alone; the test shows that
    // it is not.
    ClickRow(RowOf("Acid Line", kMyBank));
    ClickRow(RowOf("Bell Tone", kMyBank), juce::ModifierKeys::ctrlModifier);
    OnMessageThread([&] {
        ASSERT_EQ(list->GetSelection().size(), 2u);
        const PresetSelectionInfo& shown = viewer->GetModel().GetSummary();
        EXPECT_EQ(shown.mKeys.size(), 2u);
        // The names differ, so the name field is empty and disabled. The bank is the same for
        // both, so it is shown and can still be changed.
        EXPECT_TRUE(shown.IsMixed(PresetSelectionInfo::kName)) << "two names";
        EXPECT_EQ(viewer->GetNameEditor()->GetText(), "");
        EXPECT_FALSE(viewer->GetNameEditor()->isEnabled()) << "a selection is never renamed";
        EXPECT_EQ(viewer->GetPackSelector()->GetTextBox()->GetText(), kMyBank) << "the bank they share";
        EXPECT_TRUE(viewer->GetPackSelector()->isEnabled());
    });

    // The bank chooser's menu lists the user banks, the current one ticked; the other is chosen.
    std::vector<std::string> offered;
    // Filled by the runner while the menu is open and checked afterwards. Entry i of both vectors
    // belongs to the same menu item.
    std::vector<bool> ticked;
    // The runner takes the place of the popup menu on screen: it receives the finished menu and
    // returns the ID of the chosen item. As with JUCE's own menus, 0 means that nothing was
    // chosen.
    BrowserCombobox::SetMenuRunner([&](juce::PopupMenu& menu, BrowserCombobox&) {
        int chosen = 0;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            offered.push_back(it.getItem().text.toStdString());
            ticked.push_back(it.getItem().isTicked);
            // The item is found by its text, so the test does not depend on how the chooser
            // numbers its banks.
            if (it.getItem().text == kOtherBank)
                chosen = it.getItem().itemID;
        }
        return chosen;
    });
    OnMessageThread([&] {
        Button* open = viewer->GetPackSelector()->GetButton();
        ASSERT_NE(open, nullptr);
        // The button takes a release only under the pointer, so the hover state is forced for the
        // length of the click, as in Click().
        open->SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(*open).Click(5, 5);
        open->SetForcedHighlight(false);
    });
    EXPECT_EQ(offered, (std::vector<std::string>{kMyBank, kOtherBank}));
    EXPECT_EQ(ticked, (std::vector<bool>{true, false}));
    ASSERT_TRUE(Delivered([&] { return Popup()->isVisible(); })) << "the move is refused";
    OnMessageThread([&] {
        EXPECT_EQ(Popup()->GetChild("MessagePopup Title", true)->GetText(), "Overwriting");
        EXPECT_EQ(Popup()->GetMessage()->GetText(),
                  "You are trying to move a multiple selection, but one of the preset is already existing.\n"
                  "Operation not permitted.");
        EXPECT_EQ(viewer->GetPackSelector()->GetTextBox()->GetText(), kMyBank) << "the panel shows the bank again";
    });
    for (const char* name : {"Acid Line", "Bell Tone"})
        EXPECT_TRUE(fs::exists(UserPath(kMyBank, name))) << name << " is not moved";
    // This file would exist if the presets had been moved one by one until the collision was met.
    EXPECT_FALSE(fs::exists(UserPath(kOtherBank, "Bell Tone")));
}

TEST_F(PresetInfoViewerEditor, TheTypeChooserOffersEachTypesSubtypesAndANewOneAfterThemAll)
{
    ClickRow(RowOf("Bell Tone", kMyBank));
    // The type menu as the runner saw it: for each type its name and the (ID, text) pairs of its
    // submenu, in menu order.
    std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>> menus;
    std::string wantedType, wantedSubtype;
    BrowserCombobox::SetMenuRunner([&](juce::PopupMenu& menu, BrowserCombobox&) {
        int chosen = 0;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            auto& entry = menus.emplace_back(it.getItem().text.toStdString(),
                                             std::vector<std::pair<int, std::string>>{});
            // A type without a submenu keeps its empty list, which the check after the menu has
            // closed reports under the type's name.
            if (it.getItem().subMenu == nullptr)
                continue;
            for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
                entry.second.emplace_back(sub.getItem().itemID, sub.getItem().text.toStdString());
        }
        // The first subtype of the last type that has one.
        for (auto m = menus.rbegin(); m != menus.rend() && chosen == 0; ++m)
            if (m->second.size() > 1) {
                // More than one entry means there is a real subtype, since each submenu also ends
                // with " + New". Searching from the last type gives an ID that fits only if the
                // numbering runs on over the types and does not restart in each.
                chosen = m->second.front().first;
                wantedType = m->first;
                wantedSubtype = m->second.front().second;
            }
        return chosen;
    });
    const std::string key = KeyOfPath(UserPath(kMyBank, "Bell Tone"));
    OnMessageThread([&] {
        Button* open = viewer->GetTypeSelector()->GetButton();
        ASSERT_NE(open, nullptr);
        open->SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(*open).Click(5, 5);
        open->SetForcedHighlight(false);
    });
    ASSERT_GE(menus.size(), 2u) << "one submenu per type";
    // Subtype ids run from 1 over every type; each type's " + New" follows all of them, in order.
    int next = 1;
    // With two types of 2 and 3 subtypes, the subtypes must be numbered 1, 2 and 3, 4, 5. The loop
    // stops one short of each list's end because the last entry is " + New", whose ID comes later.
    for (const auto& [type, items] : menus) {
        ASSERT_FALSE(items.empty()) << type;
        EXPECT_EQ(items.back().second, BrowserCombobox::kNewSubtypeText) << type;
        for (std::size_t i = 0; i + 1 < items.size(); ++i)
            EXPECT_EQ(items[i].first, next++) << type << " " << items[i].second;
    }
    // Continues with the same counter. In the example of 2 and 3 subtypes, the two " + New" items
    // follow as 6 and 7.
    for (const auto& [type, items] : menus)
        EXPECT_EQ(items.back().first, next++) << type << " + New";

    ASSERT_FALSE(wantedSubtype.empty());
    std::string storedType, storedSubtype;
    // Choosing an item starts an edit that is applied later, so the database is asked again until
    // the subtype arrives. If it never does, the message shows the subtype stored instead.
    ASSERT_TRUE(Delivered([&] {
        browser->GetModel().GetDatabase().execute(
            "SELECT st.name FROM Preset_Id pi INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 WHERE pi.key_id = ?",
            {key}, storedSubtype);
        return storedSubtype == wantedSubtype;
    })) << "the chosen subtype is applied: " << storedSubtype;
    OnMessageThread([&] {
        // The preset's type is a column of its own beside the subtype, so it is read separately: a
        // new subtype under the old type would be an inconsistent row.
        browser->GetModel().GetDatabase().execute(
            "SELECT t.name FROM Preset_Id pi INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 WHERE pi.key_id = ?", {key},
            storedType);
        EXPECT_EQ(viewer->GetTypeSelector()->GetCurrentType(), wantedType);
    });
    EXPECT_EQ(storedType, wantedType);
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(UserPath(kMyBank, "Bell Tone"), read, false, false));
    EXPECT_EQ(read.mId.mSubtype, wantedSubtype) << "the file's subtype";
}

using ZephTest::AreaHolds;

TEST_F(PresetInfoViewerEditor, ThePanelDrawsTheNameAndChosenCharacteristicsSharpAt100And200Percent)
{
    ClickRow(RowOf("Bell Tone", kMyBank));
    // Both areas are in the coordinates of the whole view at 100 percent and are multiplied by the
    // scale for each picture.
    juce::Rectangle<int> nameArea, chipArea;
    juce::Image shots[2];
    OnMessageThread([&] {
        nameArea = screen->getLocalArea(viewer->GetNameEditor(), viewer->GetNameEditor()->getLocalBounds());
        SmartFilledComponent* view = viewer->GetCharacteristicsView();
        ASSERT_GT(view->GetActiveCount(), 0u);
        EditableButton* chip = view->GetItems()[0];
        EXPECT_TRUE(chip->GetToggleState()) << "the preset's characteristics are shown chosen";
        chipArea = screen->getLocalArea(chip, chip->getLocalBounds());
        shots[0] = ZephGuiTest::Snapshot(*screen);
        // The factor makes JUCE draw the components at twice the resolution. An enlarged copy of
        // the first picture would not show whether text and chips are drawn sharp at 200 percent.
        shots[1] = screen->createComponentSnapshot(screen->getLocalBounds(), true, 2.0f);
    });
    ASSERT_FALSE(chipArea.isEmpty());
    const juce::Colour text(0xFFE6E9ECu), teal(0xFF3FD0C8u), face(0xFF1F4A4Au);
    for (int scale = 1; scale <= 2; ++scale) {
        const juce::Image& shot = shots[scale - 1];
        // Multiplying a rectangle scales its position as well as its size: (10, 20, 60, 18)
        // becomes (20, 40, 120, 36), the same part of the larger picture.
        const juce::Rectangle<int> name = nameArea * scale, chip = chipArea * scale;
        const std::string file = "preset-info-viewer-" + std::to_string(scale * 100) + ".png";
        // The picture is written when this lambda runs, and it is called only in failure messages,
        // which googletest evaluates only when an expectation fails. A passing run thus does not
        // write these pictures.
        const auto png = [&] { return ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / file) ? file : "not written"; };
        // The left third is enough, since the text starts at the left, and the trimmed margin
        // keeps the field's border from being counted as text.
        EXPECT_TRUE(AreaHolds(shot, name.withWidth(name.getWidth() / 3).reduced(3 * scale), text, 40))
            << "the name in the name field at " << scale * 100 << " %; " << png();
        // A point three pixels inside the chip's left edge at half height shows the chip's face,
        // beside its name and inside its border.
        EXPECT_TRUE(ZephGuiTest::ProbePixels(
            shot, {{"chosen chip's face", chip.getX() + 3 * scale, chip.getCentreY(), face}},
            "info-viewer-" + std::to_string(scale * 100)));
        EXPECT_TRUE(AreaHolds(shot, chip.reduced(4 * scale), teal, 24))
            << "the chip's name in the active colour at " << scale * 100 << " %; " << png();
    }
}

TEST_F(PresetInfoViewerEditor, TheEditButtonOpensTheCharacteristicsEditorWithTheStandardValues)
{
    ClickRow(RowOf("Bell Tone", kMyBank));
    Click(Find("Preset Characteristics Edit"));
    OnMessageThread([&] {
        auto* panel = Find("Characteristics Panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        for (const auto& [category, set] : viewer->GetCharacteristicsSets()) {
            // More than ten active items means the editor offers a general set of values and not
            // just the few this preset carries.
            EXPECT_GT(set->GetActiveCount(), 10u) << category << " offers the standard values";
            // The item for adding a value is expected last among the active ones, so its index is
            // the active count minus one.
            EXPECT_EQ(set->GetItems()[set->GetActiveCount() - 1]->GetText(), SimpleFilledComponent::kAddElementText)
                << category << " ends with the item that takes a new value";
        }
    });
}

TEST_F(PresetInfoViewerEditor, CharacteristicsChosenInTheEditorAreWrittenToTheRowAndTheFileOnDone)
{
    const fs::path file = UserPath(kMyBank, "Bell Tone");
    const std::string key = KeyOfPath(file);
    ClickRow(RowOf("Bell Tone", kMyBank));
    // The state in the database before the edit. It must not be empty, because its first entry is
    // the one the test takes away.
    const std::vector<std::string> before = StoredCharacteristics(key);
    ASSERT_FALSE(before.empty());
    const std::string dropped = before.front();
    Click(Find("Preset Characteristics Edit"));
    EditableButton* added = nullptr;
    EditableButton* removed = nullptr;
    OnMessageThread([&] {
        ASSERT_TRUE(Find("Characteristics Panel")->isVisible());
        SmartFilledComponent* styles = Set("Styles");
        ASSERT_NE(styles, nullptr);
        added = Item(*styles, "Warm");
        // The stored names come without their category, so each category's list is searched for
        // the value to be dropped.
        for (const auto& [category, set] : viewer->GetCharacteristicsSets())
            if (EditableButton* item = Item(*set, dropped))
                removed = item;
    });
    ASSERT_NE(added, nullptr) << "a standard style no preset carries is offered";
    ASSERT_NE(removed, nullptr);
    // The starting states matter because a click toggles: the same click has to switch "Warm" on
    // and the other value off.
    OnMessageThread([&] {
        EXPECT_FALSE(added->GetToggleState());
        EXPECT_TRUE(removed->GetToggleState()) << "the preset's own values are chosen";
    });
    Click(added);
    Click(removed);
    // The panel already shows the unsaved choice here, while the database must still hold the old
    // one. The two checks together separate the preview from the writing that DONE does.
    OnMessageThread([&] {
        std::vector<std::string> shown = viewer->GetCharacteristicsView()->GetSelectedItems();
        EXPECT_NE(std::find(shown.begin(), shown.end(), "Warm"), shown.end()) << "the panel follows the editor";
        EXPECT_EQ(std::find(shown.begin(), shown.end(), dropped), shown.end());
    });
    EXPECT_EQ(StoredCharacteristics(key), before) << "nothing written before DONE";
    Click(Find("Characteristics Panel Done"));
    std::vector<std::string> expected = before;
    // Removes the first entry, which is the dropped value, and adds "Warm": from {"Bright",
    // "Soft"} the result would be {"Soft", "Warm"}. Sorting again matches the order in which the
    // database lists the names.
    expected.erase(expected.begin());
    expected.push_back("Warm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredCharacteristics(key), expected);
    OnMessageThread([&] { EXPECT_FALSE(Find("Characteristics Panel")->isVisible()); });
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, false, false));
    std::vector<std::string> inFile;
    for (const auto& [category, values] : read.mId.mCharacteristics)
        inFile.insert(inFile.end(), values.begin(), values.end());
    std::sort(inFile.begin(), inFile.end());
    EXPECT_EQ(inFile, expected) << "the file carries them too";
    // The flat comparison above cannot tell categories apart, so this checks that "Warm" was filed
    // under "Styles" and stands there alone.
    EXPECT_EQ(read.mId.mCharacteristics["Styles"], std::vector<std::string>{"Warm"}) << "under its category";
}

TEST_F(PresetInfoViewerEditor, DeleteAsksWithTheCountAndOkRemovesTheFilesWhileAFactoryPresetIsRefused)
{
    // Two presets are selected so that the question has to count them and use the plural; the
    // single preset further down needs the singular.
    ClickRow(RowOf("Acid Line", kMyBank));
    ClickRow(RowOf("Glass Air", kMyBank), juce::ModifierKeys::ctrlModifier);
    Click(Find("Preset Info Delete"));
    OnMessageThread([&] {
        ASSERT_TRUE(Popup()->isVisible());
        EXPECT_EQ(Popup()->GetChild("MessagePopup Title", true)->GetText(), "Delete Presets");
        EXPECT_EQ(Popup()->GetMessage()->GetText(), "Are you sure you want to delete 2 presets ?");
    });
    EXPECT_TRUE(fs::exists(UserPath(kMyBank, "Glass Air"))) << "nothing before the answer";
    // Button 0 confirms. The files are gone as soon as the click returns, so no waiting is needed
    // before the checks.
    Click(Popup()->GetButton(0));
    EXPECT_FALSE(fs::exists(UserPath(kMyBank, "Acid Line")));
    EXPECT_FALSE(fs::exists(UserPath(kMyBank, "Glass Air")));
    EXPECT_TRUE(fs::exists(UserPath(kOtherBank, "Acid Line"))) << "the other bank's copy stays";
    EXPECT_EQ(RowOf("Glass Air", kMyBank), -1) << "the rows follow";

    ClickRow(RowOf("Bell Tone", kMyBank));
    Click(Find("Preset Info Delete"));
    OnMessageThread([&] {
        EXPECT_EQ(Popup()->GetMessage()->GetText(), "Are you sure you want to delete 1 preset ?");
        // Hiding the popup without pressing a button stands for a question left unanswered, which
        // must not delete anything.
        Popup()->setVisible(false);
    });
    EXPECT_TRUE(fs::exists(UserPath(kMyBank, "Bell Tone"))) << "closing the question deletes nothing";

    ClickRow(RowOf("Bell Tone", "Essentials"));
    Click(Find("Preset Info Delete"));
    // For a factory preset the same popup carries a refusal. Its button 0 is pressed all the same,
    // to show that confirming the message does not delete the file.
    OnMessageThread([&] {
        EXPECT_EQ(Popup()->GetMessage()->GetText(), "You are not allowed to delete the selected presets");
        Click(Popup()->GetButton(0));
    });
    EXPECT_TRUE(fs::exists(root.Path() / "Zeph V" / "Factory" / "Essentials" / "Bell Tone"));
}

TEST_F(PresetInfoViewerEditor, TheFavouriteButtonMarksTheLoadedPresetInItsFileAndRow)
{
    const fs::path file = UserPath(kMyBank, "Bell Tone");
    const std::string key = KeyOfPath(file);
    ClickRow(RowOf("Bell Tone", kMyBank));
    Button* favourite = nullptr;
    OnMessageThread([&] { favourite = dynamic_cast<Button*>(Find("Preset Favorite Selector")); });
    ASSERT_NE(favourite, nullptr);
    // One click must reach the file, the database row, the loaded preset and the list's row. All
    // four are checked straight away, with no waiting in between.
    Click(favourite);
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, false, false));
    EXPECT_TRUE(read.mId.mIsFavorite);
    std::string stored;
    OnMessageThread([&] {
        // The column is read as text, so a set mark is the string "1".
        browser->GetModel().GetDatabase().execute("SELECT favorite FROM Preset_Id WHERE key_id = ?", {key}, stored);
    });
    EXPECT_EQ(stored, "1");
    EXPECT_TRUE(controller->Presets().GetCurrentPresetId().mIsFavorite) << "the loaded preset's mark";
    // The list's row shows the heart at once, and loses it with the second click.
    const auto heart = [&] {
        bool on = false;
        // The row is looked up afresh at each call. If it were gone, the -1 would become a huge
        // index and at() would throw, which fails the test and reads no foreign memory.
        OnMessageThread([&] { on = list->GetRowsVector().at(static_cast<std::size_t>(RowOf("Bell Tone", kMyBank))).mFavorite; });
        return on;
    };
    EXPECT_TRUE(heart()) << "the row's heart follows the panel";
    // The same button is a toggle; the second click must clear the mark in the row and in the file
    // again.
    Click(favourite);
    EXPECT_FALSE(heart());
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, false, false));
    EXPECT_FALSE(read.mId.mIsFavorite);
}

// The save-and-next slot (the panel's own next, after its edits are applied) loads the next row
// without the key's one-second wait.
TEST_F(PresetInfoViewerEditor, SaveAndLoadNextLoadsTheNextRowAtOnce)
{
    ClickRow(RowOf("Bell Tone", "Essentials"));
    OnMessageThread([&] {
        // mSelectedRow is where the browser stands now; mHighlightedRow moves ahead of it until
        // the delayed load has taken place.
        const int before = browser->GetModel().mSelectedRow;
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(viewer->GetSlot("SaveAndLoadNextPreset", entry));
        // The slot is stored without its type, and any_cast throws unless the exact function type
        // is named, here one with no arguments and no result.
        boost::any_cast<std::function<void()>>(entry.mHolder)();
        EXPECT_EQ(browser->GetModel().mHighlightedRow, before + 1);
        // Still in the same turn of the message thread as the slot's call, so the timer cannot
        // have fired yet and its period can be read.
        EXPECT_EQ(browser->GetTimerPeriod(1), 10) << "the slot's load waits 10 ms";
    });
    // A period of 0 means the timer is stopped. It has to be waited for outside the block, since
    // the timer needs the message thread free to fire.
    EXPECT_TRUE(Delivered([&] { return browser->GetTimerPeriod(1) == 0; })) << "and then loads";
}

TEST_F(PresetInfoViewerEditor, AFilterColumnShorterThanItsListsScrollsOverExactlyThem)
{
    ZoomableComponent* view = nullptr;
    DeclarativeUI::SmartComponent* column = nullptr;
    DeclarativeUI::SmartComponent* last = nullptr;
    OnMessageThread([&] {
        view = dynamic_cast<ZoomableComponent*>(Find("Browser Filters View"));
        column = Find("Browser Filters");
        last = Find("Characteristics Characteristics Filter");
    });
    ASSERT_NE(view, nullptr) << "the column lies in a scrolling view";
    ASSERT_NE(column, nullptr);
    ASSERT_NE(last, nullptr);
    int listsBottom = 0;
    OnMessageThread([&] {
        // The column is 14 pixels longer than its lists or as high as the view, whichever is more.
        // With the last list ending at 600, a view of 500 gives 614 and a view of 700 gives 700.
        EXPECT_EQ(column->getHeight(), std::max(view->getHeight(), last->getBottom() + 14))
            << "as tall as the view while the lists fit";
        // A view a third as high as the lists need.
        listsBottom = last->getBottom();
        // A third of the needed height makes scrolling necessary whatever the editor's size. With
        // lists ending at 600 the view becomes 200 high.
        view->setSize(view->getWidth(), listsBottom / 3);
    });
    OnMessageThread([&] {
        // The smaller view must not squeeze or move the lists: the last one ends where it did
        // before, and the column keeps its full length.
        EXPECT_EQ(last->getBottom(), listsBottom) << "the lists keep their places";
        EXPECT_EQ(column->getHeight(), listsBottom + 14) << "the column ends under its last list";
        juce::Viewport& viewport = view->GetViewport();
        EXPECT_EQ(viewport.getViewPositionY(), 0);
        // The wheel scrolls the column down to its end, and no further.
        for (int i = 0; i < 40; ++i)
            ZephGuiTest::MouseEventBuilder(viewport).Wheel(20.0f, 20.0f, -1.0f);
        EXPECT_GT(viewport.getViewPositionY(), 0);
        // Forty wheel steps are meant to go well past the end, so this checks where scrolling
        // stops: with a column of 614 and a view of 200, at position 414.
        EXPECT_EQ(viewport.getViewPositionY() + viewport.getViewHeight(), column->getHeight());
        const juce::Rectangle<int> shown = viewport.getViewArea();
        // A point two pixels inside the last list's lower left corner must lie in the visible
        // area, so the list can be reached to its very end.
        EXPECT_TRUE(shown.contains(juce::Point<int>(last->getX() + 2, last->getBottom() - 2)))
            << "the last list's end comes into view";
    });
}

// What one text signal sends.
struct TextSink : DeclarativeUI::Slots
{
    // The slot's lambda keeps a pointer to this object, so a sink has to stay where it was made
    // while a signal is connected to it.
    TextSink() { RegisterSlot<void(const std::string&)>("Text", [this](const std::string& t) { texts.push_back(t); }); }
    std::vector<std::string> texts;
};

TEST_F(PresetInfoViewerEditor, ABanksRightClickMenuDeletesAUserBankAfterAskingAndExportsIt)
{
    // The filter list is cast to the bank list type because the right-click menu, the export
    // signal and the pending bank belong to that type.
    SmartFilledBank* banks = nullptr;
    OnMessageThread([&] { banks = dynamic_cast<SmartFilledBank*>(Find("Packs Filter")); });
    ASSERT_NE(banks, nullptr) << "the banks' list is a bank list";
    TextSink exported;
    ASSERT_TRUE(DeclarativeUI::SignalConnector(banks, &exported).Connect("ExportPack", "Text"));
    std::vector<std::string> offered;
    // The runner captures this by reference, so assigning it before a right click decides which
    // menu item that click chooses: 1 deletes, 2 exports.
    int choice = 0;
    SmartFilledBank::SetMenuRunner([&](juce::PopupMenu& menu, EditableButton&) {
        // Cleared at each opening, so that the vector describes the latest menu and not all menus
        // so far.
        offered.clear();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            offered.push_back(std::to_string(it.getItem().itemID) + " " + it.getItem().text.toStdString());
        return choice;
    });
    // A right click as JUCE delivers it: the released button still flagged on the release.
    const auto rightClick = [&](const std::string& bank) {
        // Press and release are sent separately with the same right-button flag, and the item's
        // hover state is forced in between so that the release counts.
        OnMessageThread([&] {
            EditableButton* item = Item(*banks, bank);
            ASSERT_NE(item, nullptr) << bank;
            item->SetForcedHighlight(true);
            ZephGuiTest::MouseEventBuilder press(*item);
            press.Modifiers(juce::ModifierKeys::rightButtonModifier).At(6, 6);
            item->mouseDown(press.Build());
            item->mouseUp(press.Build());
            item->SetForcedHighlight(false);
        });
    };
    // The number of rows with nothing filtered. It shows first that a right click does not filter
    // the list and later how many rows a deleted bank takes with it.
    const std::size_t all = static_cast<std::size_t>(list->GetNumRows());
    // The export goes through the header's toolbar, which asks where to write the archive.
    std::vector<BrowserToolbarPreset::FileRequest> requests;
    const fs::path archive = root.Path() / "exported.zephpreset";
    // Stands in for the file dialog: it notes what was asked for and answers with a path in the
    // scratch folder, so no window waits for input.
    BrowserToolbarPreset::SetFileChooser([&](const BrowserToolbarPreset::FileRequest& request) {
        requests.push_back(request);
        return archive.string();
    });
    struct ChooserReset
    {
        // The chooser is static and its lambda refers to local variables, while TearDown resets
        // the menu runners only. A destructor does the reset even when an ASSERT leaves the test
        // early, and as it is declared after those variables it runs before they are destroyed.
        ~ChooserReset() { BrowserToolbarPreset::SetFileChooser({}); }
    } chooserReset;

    choice = 2;
    rightClick(kOtherBank);
    EXPECT_EQ(offered, (std::vector<std::string>{"1 Delete bank Other Bank", "2 Export bank Other Bank"}));
    // The signal and the toolbar's file request are checked separately: the first shows that the
    // menu names the right bank, the second that the export really follows from it.
    EXPECT_EQ(exported.texts, std::vector<std::string>{kOtherBank});
    ASSERT_EQ(requests.size(), 1u) << "the toolbar exports the bank";
    EXPECT_TRUE(requests[0].mSave);
    EXPECT_NE(requests[0].mTitle.find(kOtherBank), std::string::npos) << requests[0].mTitle;
    EXPECT_TRUE(fs::exists(archive)) << "the bank's archive is written";
    OnMessageThread([&] { EXPECT_EQ(list->GetNumRows(), static_cast<int>(all)) << "a right click filters nothing"; });

    // The delete item is offered for a factory bank too, and confirmed here; its presets must
    // nevertheless still be on disk afterwards.
    choice = 1;
    rightClick("Essentials");
    EXPECT_EQ(offered, std::vector<std::string>{"1 Delete bank Essentials"}) << "a factory bank is never exported";
    OnMessageThread([&] {
        ASSERT_TRUE(Popup()->isVisible());
        Click(Popup()->GetButton(0));
    });
    EXPECT_TRUE(fs::exists(root.Path() / "Zeph V" / "Factory" / "Essentials" / "Bell Tone"))
        << "the bank controller deletes user banks only";

    rightClick(kMyBank);
    OnMessageThread([&] {
        ASSERT_TRUE(Popup()->isVisible());
        EXPECT_EQ(Popup()->GetChild("MessagePopup Title", true)->GetText(), "Delete");
        EXPECT_EQ(Popup()->GetMessage()->GetText(),
                  "Are you sure you want to delete bank My Bank ? This will delete any presets it contains. This "
                  "process cannot be undone.");
        // The bank waits here between the question and the answer, so it must already be the right
        // one while the popup is open.
        EXPECT_EQ(banks->GetPendingBank(), kMyBank);
        // Button 1 cancels. The bank is then asked about a second time, which also shows that a
        // cancelled question does not block the next one.
        Click(Popup()->GetButton(1));
    });
    EXPECT_TRUE(fs::exists(UserPath(kMyBank, "Bell Tone"))) << "Cancel keeps the bank";
    rightClick(kMyBank);
    OnMessageThread([&] { Click(Popup()->GetButton(0)); });
    for (const char* name : {"Acid Line", "Bell Tone", "Glass Air"})
        EXPECT_FALSE(fs::exists(UserPath(kMyBank, name))) << name;
    EXPECT_TRUE(fs::exists(UserPath(kOtherBank, "Acid Line")));
    OnMessageThread([&] {
        // Three rows fewer, the three presets SetUp put into this bank. The other bank and the
        // factory bank keep theirs.
        EXPECT_EQ(list->GetNumRows(), static_cast<int>(all) - 3) << "its rows go";
        EXPECT_EQ(Item(*banks, kMyBank), nullptr) << "and the bank leaves the list";
    });
}

TEST_F(PresetInfoViewerEditor, ANewSubtypeTypedAfterPlusNewJoinsItsTypeAndAnEmptyOneRestoresThePreviousType)
{
    ClickRow(RowOf("Bell Tone", kMyBank));
    BrowserCombobox* chooser = viewer->GetTypeSelector();
    std::string previous, chosenType;
    // The type to return to. It must not be empty, since it is also what the runner uses to find a
    // type other than the preset's own.
    OnMessageThread([&] { previous = chooser->GetCurrentType(); });
    ASSERT_FALSE(previous.empty());
    // The " + New" of the first type other than the preset's.
    BrowserCombobox::SetMenuRunner([&](juce::PopupMenu& menu, BrowserCombobox&) {
        // Takes the first type that differs from the preset's and returns the ID of its submenu's
        // last item, which is the " + New" entry. The loop just keeps the ID it saw last, so no ID
        // is assumed.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const std::string type = it.getItem().text.toStdString();
            if (type == previous || it.getItem().subMenu == nullptr)
                continue;
            int last = 0;
            for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
                last = sub.getItem().itemID;
            chosenType = type;
            return last;
        }
        return 0;
    });
    struct IntSink : DeclarativeUI::Slots
    {
        IntSink() { RegisterSlot<void(int)>("Int", [this](int v) { values.push_back(v); }); }
        std::vector<int> values;
    } flags;
    // The chooser's signal is recorded beside its visible state, because other components learn
    // through it that the text box can now be typed in.
    ASSERT_TRUE(DeclarativeUI::SignalConnector(chooser, &flags).Connect("TextIsEditable", "Int"));
    const auto openMenu = [&] {
        OnMessageThread([&] {
            Button* open = chooser->GetButton();
            open->SetForcedHighlight(true);
            ZephGuiTest::MouseEventBuilder(*open).Click(5, 5);
            open->SetForcedHighlight(false);
        });
    };
    openMenu();
    ASSERT_FALSE(chosenType.empty());
    OnMessageThread([&] {
        EXPECT_EQ(chooser->GetCurrentType(), chosenType);
        EXPECT_EQ(chooser->GetTextBox()->GetText(), "") << "the new subtype is typed";
        EXPECT_TRUE(chooser->GetTextBox()->IsEditable());
        ASSERT_FALSE(flags.values.empty());
        EXPECT_EQ(flags.values.back(), 1);
    });
    // Nothing typed: the previous type comes back and nothing is written.
    PressReturn(*chooser->GetTextBox());
    ASSERT_TRUE(Delivered([&] { return !chooser->GetTextBox()->IsEditable(); }));
    OnMessageThread([&] { EXPECT_EQ(chooser->GetCurrentType(), previous); });

    // The earlier type is back, so the runner finds the same other type again and the second
    // attempt starts from the same state as the first.
    openMenu();
    TypeInto(*chooser->GetTextBox(), "Glassy Bell");
    PressReturn(*chooser->GetTextBox());
    const std::string key = KeyOfPath(UserPath(kMyBank, "Bell Tone"));
    std::string subtype;
    EXPECT_TRUE(Delivered([&] {
        browser->GetModel().GetDatabase().execute(
            "SELECT st.name FROM Preset_Id pi INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 WHERE pi.key_id = ?",
            {key}, subtype);
        return subtype == "Glassy Bell";
    })) << subtype;
    std::string typeOfNew;
    // Asks for the type through the new subtype's own type_key and not through the preset, which
    // shows where the subtype itself was filed.
    OnMessageThread([&] {
        browser->GetModel().GetDatabase().execute(
            "SELECT t.name FROM Subtypes_V2 st INNER JOIN Types_V2 t ON t.key_id = st.type_key WHERE st.name = ?",
            {std::string("Glassy Bell")}, typeOfNew);
        EXPECT_EQ(chooser->GetCurrentType(), chosenType) << "a typed subtype keeps the new type";
    });
    EXPECT_EQ(typeOfNew, chosenType) << "the new subtype lies under the chosen type";
}

TEST_F(PresetInfoViewerEditor, TheChooserTakesItsTextBoxFromTheFirstChildNamedTextAndRefusesAnotherKind)
{
    OnMessageThread([&] {
        // This chooser is built by hand, outside the editor's tree, so that the names and kinds of
        // its children can be chosen freely.
        BrowserCombobox both("Chooser", controller->Presets(), false);
        // The name contains both "text" and "button", so it could match either search. It must be
        // taken as the text box, leaving the second child to be found as the button.
        both.AddSmartChild(std::make_unique<TextBox>("textbutton", TextBoxAttributes{}));
        both.AddSmartChild(std::make_unique<Button>("the button", false));
        both.UpdateAfterChildrenLoading();
        ASSERT_NE(both.GetTextBox(), nullptr);
        EXPECT_EQ(both.GetTextBox()->getName(), juce::String("textbutton")) << "the text test comes first";
        ASSERT_NE(both.GetButton(), nullptr);
        EXPECT_EQ(both.GetButton()->getName(), juce::String("the button"));

        BrowserCombobox wrong("Chooser 2", controller->Presets(), false);
        // A plain component whose name matches but whose type does not: the chooser must report it
        // when its children are taken up and not carry a null text box along.
        wrong.AddSmartChild(std::make_unique<DeclarativeUI::SmartComponent>("text"));
        // Written as try and catch because the message is checked too. ADD_FAILURE is reached only
        // if nothing was thrown.
        try {
            wrong.UpdateAfterChildrenLoading();
            ADD_FAILURE() << "a text child that is no text box is refused";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "TextBox is nullptr");
        }
        BrowserCombobox button("Chooser 3", controller->Presets(), false);
        button.AddSmartChild(std::make_unique<DeclarativeUI::SmartComponent>("button"));
        // The button search has the same rule: a child with a matching name but of another kind
        // throws.
        EXPECT_THROW(button.UpdateAfterChildrenLoading(), std::runtime_error);
    });
}

TEST_F(PresetInfoViewerEditor, ABankTypedAsFactoryOrAsNoFileNameIsRefusedAndANewBankMovesThePreset)
{
    ClickRow(RowOf("Glass Air", kMyBank));
    BrowserCombobox* chooser = viewer->GetPackSelector();
    // "Factory" is the name of the folder that holds the factory banks, and ".hidden" starts with
    // a dot. Both must be refused with the same message and leave the preset where it is.
    for (const std::string typed : {"Factory", ".hidden"}) {
        TypeInto(*chooser->GetTextBox(), typed);
        PressReturn(*chooser->GetTextBox());
        ASSERT_TRUE(Delivered([&] { return Popup()->isVisible(); })) << typed;
        OnMessageThread([&] {
            EXPECT_EQ(Popup()->GetChild("MessagePopup Title", true)->GetText(), "Action canceled") << typed;
            EXPECT_EQ(Popup()->GetMessage()->GetText(), "This bank name is not allowed.") << typed;
            EXPECT_EQ(chooser->GetTextBox()->GetText(), kMyBank) << "the panel shows the bank again";
            // Closed so that the wait for the next name does not find this popup still visible.
            Popup()->setVisible(false);
        });
    }
    EXPECT_TRUE(fs::exists(UserPath(kMyBank, "Glass Air")));
    OnMessageThread([&] { EXPECT_FALSE(browser->PackNameExists("Factory")) << "no bank was made"; });

    // A new bank: the preset moves into its folder under the same key.
    const std::string key = KeyOfPath(UserPath(kMyBank, "Glass Air"));
    // Typing a name no bank has yet makes the bank and moves the preset in one edit. Its folder
    // did not exist before, so finding the file there covers both.
    TypeInto(*chooser->GetTextBox(), "Fresh Bank");
    PressReturn(*chooser->GetTextBox());
    EXPECT_TRUE(Delivered([&] { return fs::exists(UserPath("Fresh Bank", "Glass Air")); }));
    EXPECT_FALSE(fs::exists(UserPath(kMyBank, "Glass Air")));
    // The key was fetched under the old path and must be found under the new one: a move keeps the
    // database row, as a rename does.
    EXPECT_EQ(KeyOfPath(UserPath("Fresh Bank", "Glass Air")), key);
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mPackName, "Fresh Bank");
}

TEST_F(PresetInfoViewerEditor, InSoundDesignModeFactoryPresetsAreEditableAndItsKeysStepWithoutPilingUpLoads)
{
    ClickRow(RowOf("Bell Tone", "Essentials"));
    // On the message thread.
    const auto press = [&](char c) { return viewer->keyPressed(juce::KeyPress(c, 0, static_cast<juce::juce_wchar>(c))); };
    // The form for the test's own thread: it carries one key press over to the message thread and
    // brings back whether the viewer took it. Code already on that thread uses press directly.
    const auto key = [&](char c) {
        bool taken = false;
        OnMessageThread([&] { taken = press(c); });
        return taken;
    };
    // Outside sound-design mode the key is not taken, so it stays free for whatever else handles
    // keys.
    EXPECT_FALSE(key('d')) << "the shortcuts belong to sound-design mode";
    OnMessageThread([&] {
        EXPECT_FALSE(viewer->CanEdit());
        // The loaded preset has not changed, so only the mode can have made it editable.
        browser->SetSoundDesignMode(true);
        EXPECT_TRUE(viewer->CanEdit()) << "a factory preset in sound-design mode";
    });
    EXPECT_TRUE(key('q'));
    OnMessageThread([&] {
        EXPECT_TRUE(viewer->IsInEditMode()) << "q: the edit mode follows what may be edited";
        EXPECT_TRUE(viewer->GetNameEditor()->isEnabled());
    });
    int before = -1;
    OnMessageThread([&] { before = browser->GetModel().mSelectedRow; });
    ASSERT_GE(before, 0);
    // Both steps in one turn of the message thread, so that the second comes within the load's
    // delay (10 ms) on any machine: no timer can fire between them.
    OnMessageThread([&] {
        EXPECT_TRUE(press('d'));
        EXPECT_TRUE(press('d'));
        // The highlight counts every step, from row 5 to row 7 for instance, although no load is
        // left waiting.
        EXPECT_EQ(browser->GetModel().mHighlightedRow, before + 2) << "two steps";
        EXPECT_EQ(browser->GetTimerPeriod(1), 0) << "the second step within the delay leaves no load pending";
    });
    EXPECT_TRUE(key('z'));
    OnMessageThread([&] { EXPECT_FALSE(viewer->IsInEditMode()) << "z applies and leaves the edit mode"; });
    OnMessageThread([&] { browser->SetSoundDesignMode(false); });
}

// Which presets the manager announced as current ("bank/name"), in order.
struct CurrentPresetNames : Kestova::WrapperLib::IPresetManager::IListener
{
    explicit CurrentPresetNames(Kestova::WrapperLib::IPresetManager& manager) : mManager(manager) {}
    // The bank is part of the text because the same preset name occurs in several banks.
    static std::string Of(const PresetDataId& id) { return id.mPackName + "/" + id.mName; }
    // Called after the manager has changed its preset, so it asks the manager for the current one.
    // Nothing is filtered: a preset loaded twice would appear twice.
    void OnCurrentPresetChanged() override { names.push_back(Of(mManager.GetCurrentPresetId())); }
    Kestova::WrapperLib::IPresetManager& mManager;
    std::vector<std::string> names;
};

// The sound designers' next key highlights the next row at once and loads it only when its
// delay (the load timer, 1000 ms) has run out, once.
TEST_F(PresetInfoViewerEditor, InSoundDesignModeTheNextKeyLoadsTheHighlightedRowOnceItsDelayRanOut)
{
    ClickRow(RowOf("Bell Tone", "Essentials"));
    CurrentPresetNames loads(controller->Presets());
    const auto current = [&] { return CurrentPresetNames::Of(controller->Presets().GetCurrentPresetId()); };
    std::string next;
    OnMessageThread([&] {
        browser->SetSoundDesignMode(true);
        // Added after the click that loaded the first preset, so that load is not in the record
        // and the list starts empty.
        controller->Presets().AddListener(&loads);
        const int before = browser->GetModel().mSelectedRow;
        ASSERT_GE(before, 0);
        // There must be a row after the current one, otherwise the next key would have nothing to
        // step to.
        ASSERT_LT(static_cast<std::size_t>(before + 1), browser->GetModel().mResults.size());
        next = CurrentPresetNames::Of(browser->GetModel().mResults[static_cast<std::size_t>(before + 1)].mIdentity);
        // Were the next row the same preset, the wait below would succeed before anything had been
        // loaded.
        ASSERT_NE(next, "Essentials/Bell Tone");
        ASSERT_TRUE(viewer->keyPressed(juce::KeyPress('d', 0, 'd')));
        EXPECT_EQ(browser->GetModel().mHighlightedRow, before + 1) << "the next row is highlighted at once";
        EXPECT_EQ(current(), "Essentials/Bell Tone") << "and not loaded yet";
        // Checked in the same block as the key press: the timer cannot fire before the block ends,
        // so "highlighted but not loaded" is no matter of speed.
        EXPECT_EQ(browser->GetTimerPeriod(1), 1000) << "its load waits the key's delay";
    });
    ASSERT_FALSE(next.empty());
    EXPECT_TRUE(Delivered([&] { return current() == next; })) << "the highlighted row loads once the delay ran out";
    OnMessageThread([&] {
        // Exactly one entry: a second announcement of the same preset, or a load of another row on
        // the way, would make the list longer.
        EXPECT_EQ(loads.names, std::vector<std::string>{next}) << "one load, of the highlighted row";
        EXPECT_EQ(browser->GetTimerPeriod(1), 0) << "nothing left pending";
        // The listener is a local variable while the manager lives on until TearDown, so it has to
        // be taken off before the test returns.
        controller->Presets().RemoveListener(&loads);
        browser->SetSoundDesignMode(false);
    });
}

TEST_F(PresetInfoViewerEditor, WithSeveralPresetsShownOnlyTheCharacteristicsChangedInTheEditorChangeInEach)
{
    const std::string acid = KeyOfPath(UserPath(kMyBank, "Acid Line"));
    const std::string bell = KeyOfPath(UserPath(kMyBank, "Bell Tone"));
    const std::vector<std::string> acidBefore = StoredCharacteristics(acid);
    const std::vector<std::string> bellBefore = StoredCharacteristics(bell);
    ASSERT_FALSE(bellBefore.empty());
    const std::string dropped = bellBefore.front();
    // The value to be dropped must belong to Bell Tone alone. If Acid Line carried it too,
    // removing it would change both presets and the expected lists below would be wrong.
    ASSERT_EQ(std::find(acidBefore.begin(), acidBefore.end(), dropped), acidBefore.end());
    ClickRow(RowOf("Acid Line", kMyBank));
    ClickRow(RowOf("Bell Tone", kMyBank), juce::ModifierKeys::ctrlModifier);
    Click(Find("Preset Characteristics Edit"));
    EditableButton* added = nullptr;
    EditableButton* removed = nullptr;
    OnMessageThread([&] {
        added = Item(*Set("Styles"), "Warm");
        for (const auto& [category, set] : viewer->GetCharacteristicsSets())
            if (EditableButton* item = Item(*set, dropped))
                removed = item;
    });
    ASSERT_NE(added, nullptr);
    ASSERT_NE(removed, nullptr);
    Click(added);
    Click(removed);
    Click(Find("Characteristics Panel Done"));
    // With {"A", "B"} in Acid Line and {"C", "D"} in Bell Tone, dropping "C" and adding "Warm"
    // must give {"A", "B", "Warm"} and {"D", "Warm"}. If the editor's whole choice were written to
    // both, the two lists would come out equal.
    std::vector<std::string> acidAfter = acidBefore, bellAfter(bellBefore.begin() + 1, bellBefore.end());
    acidAfter.push_back("Warm");
    bellAfter.push_back("Warm");
    std::sort(acidAfter.begin(), acidAfter.end());
    std::sort(bellAfter.begin(), bellAfter.end());
    EXPECT_EQ(StoredCharacteristics(acid), acidAfter) << "each keeps its own and gains only the chosen one";
    EXPECT_EQ(StoredCharacteristics(bell), bellAfter) << "the dropped one goes where it was";
}

TEST_F(PresetInfoViewerEditor, RenamingASongsCopyRenamesItsEntryAndLeavesTheLibrarysPreset)
{
    Kestova::WrapperLib::PlaylistController* playlist = nullptr;
    OnMessageThread([&] {
        playlist = browser->FindPlaylistController();
        ASSERT_NE(playlist, nullptr);
        ASSERT_TRUE(playlist->CreatePlaylist("Live", -1, false));
        // The song is filled from the library's Bell Tone, so the song's copy and the library's
        // preset start with the same name and only their files tell them apart.
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(UserPath(kMyBank, "Bell Tone"), preset, false, false));
        playlist->AddPresetsToPlaylist({preset}, 0, -1);
        ASSERT_TRUE(playlist->SelectItemInSong(0, 0));
    });
    ASSERT_NE(playlist, nullptr);
    std::string copy;
    OnMessageThread([&] {
        // The copy's path is noted before the rename, because the renamed file is expected in the
        // same folder.
        copy = playlist->GetCurrentItem().mFilePath;
        EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, "Bell Tone") << "the song's copy is loaded";
        // Refreshes the panel explicitly, as the preset was loaded through the playlist and not by
        // a click on a row.
        viewer->UpdateInfo();
        EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Bell Tone");
        EXPECT_TRUE(viewer->IsSongCopyShown());
        EXPECT_TRUE(viewer->CanEdit());
        EXPECT_FALSE(viewer->GetPackSelector()->isEnabled()) << "a copy stays in its song's bank";
    });
    ASSERT_FALSE(copy.empty());
    TypeInto(*viewer->GetNameEditor(), "Bell Live");
    PressReturn(*viewer->GetNameEditor());
    // The entry and the file are waited for one after the other, since a rename has to change both
    // and Return is handled from the queue.
    EXPECT_TRUE(Delivered([&] { return playlist->GetCurrentItem().mName == "Bell Live"; })) << "the entry's name";
    EXPECT_TRUE(Delivered([&] { return fs::exists(fs::path(copy).parent_path() / "Bell Live"); })) << "the copy's file";
    EXPECT_TRUE(fs::exists(UserPath(kMyBank, "Bell Tone"))) << "the library's preset is never renamed by song work";
    // No preset of the new name may turn up in the library either, which would mean the edit had
    // gone to the wrong file.
    EXPECT_FALSE(fs::exists(UserPath(kMyBank, "Bell Live")));
}

TEST_F(PresetInfoViewerEditor, ATagChosenInTheEditorIsShownInThePanelAndWrittenOnDone)
{
    const fs::path file = UserPath(kMyBank, "Bell Tone");
    const std::string key = KeyOfPath(file);
    const std::vector<std::string> before = StoredTags(key);
    ClickRow(RowOf("Bell Tone", kMyBank));
    SmartFilledComponent* view = nullptr;
    SmartFilledComponent* set = nullptr;
    OnMessageThread([&] {
        // Two separate lists: the panel's row of tags and the editor's set to choose from. The
        // test clicks in the second and watches the first.
        view = dynamic_cast<SmartFilledComponent*>(Find("preset_viewer_tags"));
        set = dynamic_cast<SmartFilledComponent*>(Find("Tags Set"));
    });
    ASSERT_NE(view, nullptr);
    ASSERT_NE(set, nullptr);
    std::string added;
    OnMessageThread([&] {
        std::vector<std::string> shown = view->GetSelectedItems();
        // Compared without sorting, so the panel must list the tags by name, in the order the
        // query returns them.
        EXPECT_EQ(shown, before) << "the panel shows the preset's tags, chosen";
        // A tag another preset carries.
        for (std::size_t i = 0; i < set->GetActiveCount() && added.empty(); ++i) {
            const std::string tag = set->GetItems()[i]->GetText();
            if (tag != SimpleFilledComponent::kAddElementText && std::find(before.begin(), before.end(), tag) == before.end())
                added = tag;
        }
    });
    ASSERT_FALSE(added.empty());
    Click(Find("Preset Characteristics Edit"));
    EditableButton* item = nullptr;
    OnMessageThread([&] { item = Item(*set, added); });
    // Click checks for null itself, so a tag that is no longer offered fails here.
    Click(item);
    OnMessageThread([&] {
        const std::vector<std::string> shown = view->GetSelectedItems();
        EXPECT_NE(std::find(shown.begin(), shown.end(), added), shown.end()) << "the panel follows the editor";
    });
    Click(Find("Characteristics Panel Done"));
    std::vector<std::string> expected = before;
    expected.push_back(added);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredTags(key), expected);
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, false, false));
    std::vector<std::string> inFile = read.mId.mTags;
    // The order of tags in the file is not what is tested, so both sides are sorted before they
    // are compared.
    std::sort(inFile.begin(), inFile.end());
    EXPECT_EQ(inFile, expected) << "the file carries the tag too";
}

// An editor opened before any activation is a first real use of the plug-in too: the hardware
// controllers' devices are searched then, and the MIDI-out worker runs until terminate.
TEST(EditorBeforeActivation, OpeningTheEditorStartsTheMidiDeviceSearch)
{
    // Looks for the worker from outside, by its thread name: on Linux /proc/self/task has one
    // folder per thread of this process, and its comm file holds the name.
    const auto hasWorker = [] {
        // Threads may end while the folder is being read. With an error code the walk stops
        // quietly and the answer is false, where the other form would throw.
        std::error_code error;
        for (auto entry = fs::directory_iterator("/proc/self/task", error); !error && entry != fs::directory_iterator();
             entry.increment(error)) {
            std::ifstream comm(entry->path() / "comm");
            std::string name;
            // If the thread has gone and its file cannot be read, the name stays empty and simply
            // does not match.
            std::getline(comm, name);
            if (name == "zeph midi out")
                return true;
        }
        return false;
    };
    // Built without the fixture, because its SetUp activates the controller and this test is about
    // an editor opened before that.
    ZephTest::Vst3::HostContext host;
    BundleController* controller = new BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    // Without this check a worker already started by initialize would make the later one pass
    // without the editor having done anything.
    EXPECT_FALSE(hasWorker()) << "initialize started the MIDI-out worker";
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(hasWorker()) << "the editor started the device search";
    // The view is released before terminate, as in the fixture, so that no editor is open when the
    // controller shuts down.
    view->release();
    controller->terminate();
    EXPECT_FALSE(hasWorker()) << "terminate stops the MIDI-out worker";
    controller->release();
}

} // namespace
