// The concerts beside the songs in the product's editor, on the product controller initialised on
// the built bundle, over a preset root and a playlist folder of the test's own: the current
// concert's panel (its shown name, the changes mark, the last-save line, the menu and its switch),
// the name popup's checks and keys, the list of concerts (rows, a click opening through a posted
// call, the right click's two items, the delete question) and presets dragged onto concerts.

#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/Project/ProjectManager.h"
#include "jucekestovalib/src/Project/views/ProjectComponent.h"
#include "jucekestovalib/src/Project/views/ProjectList.h"
#include "jucekestovalib/src/Project/views/ProjectSavePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using Kestova::WrapperLib::PlaylistController;
using ZephTest::BundleController;
using ZephTest::EchoingHandler;
namespace fs = std::filesystem;

using ZephTest::OnMessageThread;

// Waits up to 10 s for what the message thread runs later (a loaded machine runs it late).
bool EventuallyPausing(const std::function<bool()>& holds)
{
    // The limit comes from the steady clock, so setting the system time during a run neither
    // shortens nor stretches the wait.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool now = false;
    while (std::chrono::steady_clock::now() < limit) {
        // The condition is evaluated on the message thread, while the sleep between two tries
        // happens on the calling thread. That gap is what lets posted calls and timers run. Called
        // from inside an OnMessageThread block, this loop would occupy the very thread whose later
        // work it waits for, and would end with false.
        OnMessageThread([&] { now = holds(); });
        if (now)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Running out of time is reported as a plain false, so the caller decides how hard that
    // counts: ASSERT_TRUE where the next steps build on the awaited state, EXPECT_TRUE where they
    // can still say something.
    return false;
}

TEST(ConcertTexts, LongNamesAreCutAndTheLastSaveLineNeedsANumericDate)
{
    const std::string name22(22, 'n');
    // 19 letters and "bcde" make 23 characters, one more than the longest name shown whole. The
    // cut form keeps the first 19 and adds three dots, which is 22 characters again, and the
    // differing tail shows that nothing behind the 19th survives.
    const std::string name23 = std::string(19, 'a') + "bcde";
    struct NameCase
    {
        std::string name;
        bool modified;
        std::string shown;
    };
    // The star is put on after the cut and does not count towards the 22: a changed 22-character
    // name keeps all its letters and shows 23 characters. An empty name gives a lone star here, so
    // a placeholder has to be put in before this function is called.
    for (const NameCase& c : {NameCase{name22, false, name22}, NameCase{name22, true, name22 + "*"},
                              NameCase{name23, false, std::string(19, 'a') + "..."},
                              NameCase{name23, true, std::string(19, 'a') + "...*"}, NameCase{"", true, "*"}})
        EXPECT_EQ(ProjectComponent::ShownName(c.name, c.modified), c.shown) << c.name << " " << c.modified;

    // The date in local time, as the panel writes it.
    const std::time_t when = 1767000000;
    std::tm local{};
    // The expected day goes through the same local-time conversion as the panel's line, so the
    // comparison holds in whatever time zone the test machine is set to.
    localtime_r(&when, &local);
    char day[32] = {};
    std::strftime(day, sizeof(day), "%d/%m/%Y", &local);
    struct DateCase
    {
        const char* date;
        std::string line;
    };
    // A date counts only when the whole text is a number that fits. One trailing letter
    // ("17670x"), a minus sign or 26 digits that overflow a 64-bit integer give an empty line, not
    // a date made from the readable part.
    for (const DateCase& c : {DateCase{"1767000000", std::string("Last updated on ") + day}, DateCase{"", ""},
                              DateCase{"yesterday", ""}, DateCase{"17670x", ""}, DateCase{"-5", ""},
                              DateCase{"99999999999999999999999999", ""}})
        EXPECT_EQ(ProjectComponent::LastSaveLine(c.date), c.line) << c.date;
}

// A builder over the product's preset manager; these screens bind no parameters.
class ConcertsBuilder : public DeclarativeUI::UIBuilder
{
public:
    using UIBuilder::UIBuilder;
    std::unique_ptr<DeclarativeUI::IParameterController> CreateParameterController(std::uint32_t,
                                                                                   DeclarativeUI::SmartComponent*,
                                                                                   DeclarativeUI::IViewControlled*) override
    {
        return nullptr;
    }
    void ChangeControllerParam(DeclarativeUI::IParameterController&, std::uint32_t) override {}
};

// The concert views' screen; the parts named in `without` are left out ("popup", "popup ok",
// "message", "list", "songs", "panel", joined by ",").
std::string ConcertsGui(const std::string& without)
{
    // True when the part stays in the screen. Both texts are wrapped in commas so that whole names
    // are compared: "popup ok" becomes ",popup ok,", which does not contain ",popup,", so leaving
    // out the OK button keeps the popup. An empty `without` becomes ",,", which matches none of
    // the parts.
    const auto has = [&](const std::string& part) { return ("," + without + ",").find("," + part + ",") == std::string::npos; };
    std::string xml = "<rootnode><components x=\"0\" y=\"0\" w=\"640\" h=\"480\">";
    if (has("panel"))
        xml += R"(<project-panel title="Project Main Panel" x="0" y="0" w="300" h="60">
                    <label title="Current Concert Name Display" x="8" y="6" w="200" h="20"/>
                  </project-panel>)";
    if (has("popup")) {
        xml += R"(<project-save-popup title="ProjectSavePopup" x="100" y="100" w="360" h="130" hide="1">
                    <button title="Project Save Title" x="12" y="0" w="336" h="28" text="Concert"/>
                    <textbox title="Project Save Name Editor" x="12" y="44" w="336" h="24" editable="1"/>
                    <button title="Project Save Button Cancel" x="180" y="94" w="80" h="24"/>)";
        // The OK button is nested in the popup's block. "popup" therefore removes it along with
        // the popup, while "popup ok" leaves a popup that has its title, its name editor and
        // Cancel.
        if (has("popup ok"))
            xml += R"(<button title="Project Save Button Ok" x="268" y="94" w="80" h="24"/>)";
        xml += "</project-save-popup>";
    }
    if (has("message"))
        xml += R"(<message-popup title="MessagePopup" x="120" y="120" w="360" h="160" hide="1">
                    <button title="MessagePopup Title" x="0" y="0" w="360" h="30"/>
                    <label title="MessagePopup Message" x="12" y="40" w="336" h="64"/>
                    <button title="MessagePopup Buttons 1" x="268" y="124" w="80" h="24"/>
                    <button title="MessagePopup Buttons 2" x="180" y="124" w="80" h="24"/>
                  </message-popup>)";
    if (has("list"))
        xml += R"(<project-list title="Project List" x="0" y="60" w="300" h="240"/>)";
    // The songs view sits inside a zoomable container whose attached_comp repeats the inner
    // component's title. The two texts have to stay equal when either is renamed.
    if (has("songs"))
        xml += R"(<zoomablecomponent title="Playlist Zoomable" x="300" y="0" w="300" h="400" attached_comp="Playlists Filter"
                      zooming="0" scroll-x-on-drag="0" button-combos="0" use-keyboard="0">
                    <playlistcomponent title="Playlists Filter" x="0" y="0" w="290" h="400"/>
                  </zoomablecomponent>)";
    return xml + "</components></rootnode>";
}

// Each test gets its own folder, controller and open editor with the songs and concerts panels
// showing. The view pointers are looked up by title in SetUp and not owned here; they belong to
// the editor and must not be used after the view is released in TearDown. Controller and views are
// reached through OnMessageThread, apart from the host's own calls such as initialize, setActive
// and createView.
class ConcertsEditor : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    void SetUp() override
    {
        // The bank is copied into the scratch folder and the copy becomes the preset root, so what
        // a test saves, renames or deletes stays out of the built bundle and out of the next test.
        const fs::path bank = fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V";
        fs::copy(bank, root.Path() / "Zeph V", fs::copy_options::recursive);
        // The controller is reference counted: the reference taken here is given back by release()
        // in TearDown, never by delete.
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        // The steps build on one another: the root folder is set before the browser controller is
        // created over it, and the playlist controller is made on that browser. A null browser
        // skips the rest of the block and is reported by the assertion after it.
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
            browser = controller->Presets().GetBrowserController();
            if (browser != nullptr) {
                browser->CreatePlaylistController((root.Path() / "User" / "Playlist").string());
                browser->TakeUpDatabaseChanges();
                // The preference is written before a song receives its first preset, so the drops
                // in the tests run under a known value and not under whatever the default is.
                controller->Presets().SetPreferenceValue(PlaylistComponent::kWarnAboutDuplication, 0.0f, false);
            }
        });
        // Checked out here because a fatal assertion leaves just the function it stands in. Inside
        // the lambda it would end the lambda and SetUp would carry on with a null pointer. The
        // view pointers below are checked outside their block for the same reason.
        ASSERT_NE(browser, nullptr);
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        // A cast gives null both when the title is missing and when the component found has
        // another type, so the assertions below cover a renamed view as well as one built as a
        // plain component.
        OnMessageThread([&] {
            auto* top = controller->GetViewComp();
            ASSERT_NE(top, nullptr);
            content = dynamic_cast<DeclarativeUI::SmartComponent*>(top->GetContent());
            browserView = dynamic_cast<PresetBrowser*>(Find("Preset Browser"));
            songs = dynamic_cast<PlaylistComponent*>(Find("Playlists Filter"));
            panel = dynamic_cast<ProjectComponent*>(Find("Project Main Panel"));
            concerts = dynamic_cast<ProjectList*>(Find("Project List"));
            popup = dynamic_cast<ProjectSavePopup*>(Find("ProjectSavePopup"));
        });
        ASSERT_NE(browserView, nullptr);
        ASSERT_NE(songs, nullptr);
        ASSERT_NE(panel, nullptr) << "the browser holds the concert panel";
        ASSERT_NE(concerts, nullptr) << "the browser holds the concert list";
        ASSERT_NE(popup, nullptr) << "the editor holds the name popup";
        list = browserView->GetResultList();
        ASSERT_NE(list, nullptr);
        // The presets tab is opened first and the songs view after it. The tests count on both
        // panels being open from here on, which the next block verifies before a test body starts.
        Click(Find("Presets Tab"));
        Click(Find("Playlists Open"));
        OnMessageThread([&] {
            ASSERT_TRUE(Find("Playlists Panel")->isVisible());
            ASSERT_TRUE(Find("Concerts Panel")->isVisible()) << "the concerts open with the songs";
            DeclarativeUI::SignalSlotEntry entry;
            ASSERT_TRUE(concerts->GetSignal("ShouldClosePlaylistView", entry));
            // The any_cast has to name exactly the pointer type stored in the entry, otherwise it
            // throws. The slot counts how often the concert list asks for the songs view to be
            // closed, which the delete test compares before and after.
            auto* signal = boost::any_cast<DeclarativeUI::Signal<void()>*>(entry.mHolder);
            closings = signal->connect([this] { ++closeCount; });
        });
    }
    void TearDown() override
    {
        // The menu runner and the file chooser are static and outlive a test, while the lambdas
        // set in the tests capture locals by reference. Left in place, the next test to open a
        // menu would call into variables that no longer exist.
        ProjectComponent::SetMenuRunner({});
        ProjectComponent::SetFileChooser({});
        // The slot captures this fixture, so it is cut off before the view goes; a signal sent
        // while the editor closes then no longer reaches the counter.
        closings.disconnect();
        // TearDown also runs after a fatal failure in SetUp, when the view may not have been
        // created yet.
        if (view != nullptr)
            view->release();
        // The way down mirrors SetUp: processing is switched off, the handler taken away, then
        // terminate and the final release. The handler and the host are members of this fixture
        // and are destroyed after this function, so the controller has to be done with them by
        // now.
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    // Dereferences without a check, so it is valid only once SetUp has created the playlist
    // controller.
    PlaylistController& P() { return *browser->GetPlaylistController(); }
    ProjectManager& Projects() { return browser->GetProjectManager(); }
    // Null for an unknown title and also before SetUp has stored the content, so a wrong title
    // comes out as a failed assertion where the result goes through Click.
    DeclarativeUI::SmartComponent* Find(const std::string& name)
    {
        return content != nullptr ? content->GetChild(name, true) : nullptr;
    }
    MessagePopup* Message() { return dynamic_cast<MessagePopup*>(Find("MessagePopup")); }
    std::string MessageText() { return Find("MessagePopup Message")->GetText(); }

    void Click(juce::Component* component, juce::ModifierKeys modifiers = {})
    {
        // The fatal assertion ends this function alone. A click on a missing component marks the
        // test as failed, but the test body goes on with the next line.
        ASSERT_NE(component, nullptr);
        OnMessageThread([&] {
            // A button takes a click only under the pointer: it is made to look hovered.
            auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(component);
            if (smart != nullptr)
                smart->SetForcedHighlight(true);
            ZephGuiTest::MouseEventBuilder(*component).Modifiers(modifiers).Click(6, 6);
            if (smart != nullptr)
                smart->SetForcedHighlight(false);
        });
    }

    // A right click as the row reports it to the list (the released button in the event).
    void RightClick(DeclarativeUI::SmartComponent& row)
    {
        const juce::Point<float> at(20.0f, 20.0f);
        const auto now = juce::Time::getCurrentTime();
        // Calls the list's handler directly without changing threads, so callers wrap it in
        // OnMessageThread. The row is given as both the event's component and its originator, and
        // one time and one position serve for press and release: a single click without a drag.
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), at,
                                     juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier),
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &row, &row, now,
                                     at, now, 1, false);
        concerts->onSmartComponentClicked(&row, event);
    }

    std::string Factory(const std::string& name) const
    {
        return (root.Path() / "Zeph V" / "Factory" / "Essentials" / name).string();
    }

    int RowOf(const std::string& name)
    {
        // Rows are positions in the browser's current results. The first exact match wins when a
        // name occurs twice, and -1 means the name is not listed, which callers must check before
        // using the row as a drag source.
        int row = -1;
        OnMessageThread([&] {
            const auto& results = browser->GetModel().mResults;
            for (std::size_t i = 0; i < results.size(); ++i)
                if (results[i].mIdentity.mName == name && row < 0)
                    row = static_cast<int>(i);
        });
        return row;
    }

    std::vector<std::string> Listing()
    {
        std::vector<std::string> lines;
        OnMessageThread([&] {
            for (const auto& song : P().GetPlaylists()) {
                // One line per song: the name, a colon, then a space and the name for each entry.
                // "Verse" holding Acid Line reads "Verse: Acid Line" and an empty song reads
                // "Verse:", so one comparison covers songs, entries and their order.
                std::string line = song.mName + ":";
                for (const auto& entry : song.mEntries)
                    line += " " + entry.mName;
                lines.push_back(line);
            }
        });
        return lines;
    }

    // The menu's item ids in order (0 for a separator) and whether item 9 is ticked.
    static std::vector<int> Items(juce::PopupMenu& menu, bool* nineTicked = nullptr)
    {
        std::vector<int> ids;
        juce::PopupMenu::MenuItemIterator it(menu);
        while (it.next()) {
            const juce::PopupMenu::Item& item = it.getItem();
            ids.push_back(item.isSeparator ? 0 : item.itemID);
            // The flag is left untouched when the menu has no such item. Callers therefore start
            // it at the opposite of what they expect, false before expecting a tick and true
            // before expecting none, so that a missing item fails the check.
            if (item.itemID == ProjectComponent::kRevertOnSwitch && nineTicked != nullptr)
                *nineTicked = item.isTicked;
        }
        return ids;
    }

    // Types `name` into the open name popup and confirms with its OK button.
    void Confirm(const std::string& name)
    {
        OnMessageThread([&] {
            ASSERT_TRUE(popup->isVisible());
            // The text is replaced as a whole, so it does not matter what the popup proposed or
            // had selected. The false suppresses the change notification; the name is read when OK
            // is clicked.
            popup->GetNameEditor()->GetEditor().setText(juce::String::fromUTF8(name.c_str()), false);
        });
        Click(popup->GetOkButton());
    }

    // Declared first and so destroyed last of the members, which keeps the folder in place while
    // the others go.
    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    BundleController* controller = nullptr;
    IPlugView* view = nullptr;
    Kestova::WrapperLib::PluginBrowserController* browser = nullptr;
    DeclarativeUI::SmartComponent* content = nullptr;
    PresetBrowser* browserView = nullptr;
    PresetBrowserResultList* list = nullptr;
    PlaylistComponent* songs = nullptr;
    ProjectComponent* panel = nullptr;
    ProjectList* concerts = nullptr;
    ProjectSavePopup* popup = nullptr;
    boost::signals2::connection closings;
    int closeCount = 0;
};

TEST_F(ConcertsEditor, ASongEditBeforeAnyConcertMarksThePlaceholderName)
{
    OnMessageThread([&] {
        ASSERT_TRUE(P().CreatePlaylist("Verse", -1, false));
        const std::string shown = panel->GetNameDisplay()->GetText();
        // ShownName turns an empty name with changes into "*" alone, so the panel has to put in
        // its placeholder before the star is added.
        EXPECT_EQ(shown, std::string(ProjectComponent::kNoConcertName) + "*") << "never a lone star";
    });
}

TEST_F(ConcertsEditor, ThePanelShowsTheConcertItsChangesAndTheMenuFollowsTheAutosaveSwitch)
{
    OnMessageThread([&] {
        EXPECT_EQ(panel->GetNameDisplay()->GetText(), ProjectComponent::kNoConcertName);
        EXPECT_EQ(panel->GetDescription()->GetText(), "") << "no concert, no date";
        ASSERT_TRUE(Projects().NewProject("Friday Gig"));
        // A new concert is current at once and already stored: its name appears without the star,
        // the save button's container is hidden and a date line is there.
        EXPECT_EQ(panel->GetNameDisplay()->GetText(), "Friday Gig");
        EXPECT_FALSE(panel->GetSaveContainer()->isVisible()) << "just saved";
        // rfind with position 0 tests for a prefix only. The day behind it depends on when the
        // test runs and is left out.
        EXPECT_EQ(panel->GetDescription()->GetText().rfind("Last updated on ", 0), 0u)
            << panel->GetDescription()->GetText();
        ASSERT_TRUE(P().CreatePlaylist("Verse", -1, false));
        EXPECT_EQ(panel->GetNameDisplay()->GetText(), "Friday Gig*") << "a song edit marks the concert";
        EXPECT_TRUE(panel->GetSaveContainer()->isVisible());
    });
    // SAVE clears the mark.
    Click(Find("Save Current Project Button"));
    OnMessageThread([&] {
        EXPECT_EQ(panel->GetNameDisplay()->GetText(), "Friday Gig");
        EXPECT_FALSE(panel->GetSaveContainer()->isVisible());
    });

    // Without the preference item 9 is ticked and Update Preset offered; choosing 9 stores 0.
    OnMessageThread([&] {
        juce::PopupMenu menu = panel->BuildConcertMenu();
        bool ticked = false;
        // Item 10 is present just while item 9 is ticked: the list ends in 9, 10 here and in 9
        // alone after the switch below has been chosen.
        EXPECT_EQ(Items(menu, &ticked), (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 9, 10}));
        EXPECT_TRUE(ticked);
    });
    std::vector<std::string> texts;
    // The runner stands in for showing the menu, and its return value counts as the item the user
    // picked. A click on the menu button thus chooses item 9 within the same call, with no menu on
    // screen.
    ProjectComponent::SetMenuRunner([&](juce::PopupMenu& menu, juce::Component* at) {
        juce::PopupMenu::MenuItemIterator it(menu);
        while (it.next())
            texts.push_back(it.getItem().text.toStdString());
        EXPECT_EQ(at, Find("Current Concert Menu Button")) << "the menu hangs at its button";
        return int(ProjectComponent::kRevertOnSwitch);
    });
    Click(Find("Current Concert Menu Button"));
    // The texts are kept in menu order, separators included, so the first six places hold items 1
    // to 6: texts[5] is the text of item 6.
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts[0], "Save Playlist As");
    EXPECT_EQ(texts[1], "Rename Playlist");
    EXPECT_EQ(texts[2], "Revert changes on Playlist");
    EXPECT_EQ(texts[5], "Delete Playlist");
    OnMessageThread([&] {
        // Starting at -1 tells a stored 0 apart from a value that was never written.
        float value = -1.0f;
        EXPECT_TRUE(controller->Presets().GetPreferenceValue(ProjectComponent::kBypassPreference, value));
        EXPECT_EQ(value, 0.0f);
        juce::PopupMenu menu = panel->BuildConcertMenu();
        bool ticked = true;
        EXPECT_EQ(Items(menu, &ticked), (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 9}));
        EXPECT_FALSE(ticked);
    });

    // One preset entry selected: Save Preset As, behind its own separator; a song header: not.
    OnMessageThread([&] { P().DropInConcert({Factory("Acid Line")}, 1, -1); });
    // A new concert comes with one empty "Untitled Song", so "Verse" is song 1 and receives the
    // dropped preset.
    ASSERT_EQ(Listing(), (std::vector<std::string>{"Untitled Song:", "Verse: Acid Line"}));
    // Song headers and entries share one row count: header Untitled Song (0), header Verse (1),
    // entry Acid Line (2). Item 2 below is therefore the preset and item 0 a header.
    OnMessageThread([&] { ASSERT_EQ(songs->GetItemCount(), 3); });
    Click(songs->GetItem(2));
    OnMessageThread([&] {
        juce::PopupMenu menu = panel->BuildConcertMenu();
        EXPECT_EQ(Items(menu), (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 7, 0, 9}));
    });
    Click(songs->GetItem(0));
    OnMessageThread([&] {
        juce::PopupMenu menu = panel->BuildConcertMenu();
        EXPECT_EQ(Items(menu), (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 9}));
    });

    // Long names on the panel itself (22 and 23 characters), saved and then changed.
    struct NameCase
    {
        std::string name;
        std::string shown;
    };
    // The same limit as in ShownName, now through the panel: 22 characters stay whole, while of
    // the 23 in "Twenty Three Characters" the first 19, "Twenty Three Charac", are kept before the
    // dots.
    for (const NameCase& c : {NameCase{"Twenty Two Characters!", "Twenty Two Characters!"},
                              NameCase{"Twenty Three Characters", "Twenty Three Charac..."}}) {
        OnMessageThread([&] {
            ASSERT_TRUE(Projects().SaveProject()) << "no save question before the new one";
            ASSERT_TRUE(Projects().NewProject(c.name));
            EXPECT_EQ(panel->GetNameDisplay()->GetText(), c.shown);
            ASSERT_TRUE(P().CreatePlaylist("Intro", -1, false));
            EXPECT_EQ(panel->GetNameDisplay()->GetText(), c.shown + "*");
            // The buttons follow the name display's right edge.
            EXPECT_EQ(Find("Project Panel Buttons")->getX(), panel->GetNameDisplay()->getRight());
        });
    }
}

TEST_F(ConcertsEditor, NamesAreCheckedAsTheyAreConfirmedAndRenameKeepsOneConcert)
{
    OnMessageThread([&] { ASSERT_TRUE(Projects().NewProject("Friday Gig")); });
    enum class Action { kNew, kRename, kSaveAs };
    struct Case
    {
        Action action;
        std::string name;
        std::string message;
    };
    // Each of these names must be refused and leave the one concert as it was. Names are compared
    // without regard to case, and CON is refused because Windows reserves it as a device name. An
    // empty name gets a different answer by action: "not allowed" for a new concert, "already
    // exists" for a rename.
    const Case cases[] = {
        {Action::kNew, "CON", "This Playlist name is not allowed."},
        {Action::kNew, "friday gig", "This Playlist name already exists."},
        {Action::kNew, "", "This Playlist name is not allowed."},
        {Action::kRename, "", "This Playlist name already exists."},
        {Action::kRename, "FRIDAY GIG", "This Playlist name already exists."},
        {Action::kSaveAs, "Friday Gig", "This Playlist name already exists."},
    };
    for (const Case& c : cases) {
        OnMessageThread([&] {
            // The message left by the previous case is closed first; otherwise the visibility
            // check below could pass on the old one.
            Message()->Hide("");
            if (c.action == Action::kNew)
                panel->ShowNewProjectPopup();
            else if (c.action == Action::kRename)
                panel->ShowRenamePopup();
            else
                panel->ShowSaveAsPopup();
        });
        Confirm(c.name);
        OnMessageThread([&] {
            // A refused name closes the popup too: the user gets the message instead and has to
            // start the action again.
            EXPECT_FALSE(popup->isVisible());
            EXPECT_TRUE(Message()->isVisible()) << c.name;
            EXPECT_EQ(Find("MessagePopup Title")->GetText(), "Action canceled") << c.name;
            EXPECT_EQ(MessageText(), c.message) << c.name;
            EXPECT_EQ(Projects().GetProjectList(), (std::vector<std::string>{"Friday Gig"})) << c.name;
            EXPECT_EQ(Projects().GetCurrentProjectName(), "Friday Gig") << c.name;
        });
    }
    // The titles and proposals the popup opens with.
    OnMessageThread([&] {
        Message()->Hide("");
        panel->ShowSaveAsPopup();
        EXPECT_EQ(popup->GetTitle()->GetText(), "Save As");
        EXPECT_EQ(popup->GetNameEditor()->GetEditor().getText(), "Friday Gig Copy");
        popup->Hide("");
        panel->ShowNewProjectPopup();
        EXPECT_EQ(popup->GetTitle()->GetText(), "New Playlist");
        EXPECT_EQ(popup->GetNameEditor()->GetEditor().getText(), "");
        popup->Hide("");
        panel->ShowRenamePopup();
        EXPECT_EQ(popup->GetTitle()->GetText(), "Rename Playlist");
        EXPECT_EQ(popup->GetNameEditor()->GetEditor().getText(), "Friday Gig");
    });
    // Answers the rename popup that the block above left open as its last step. The click on OK
    // needs its own call, so the opening and the confirming are split; "Sunday" below follows the
    // same pattern.
    Confirm("Saturday Gig");
    OnMessageThread([&] {
        EXPECT_EQ(Projects().GetProjectList(), (std::vector<std::string>{"Saturday Gig"})) << "renamed, not copied";
        EXPECT_EQ(Projects().GetCurrentProjectName(), "Saturday Gig");
        EXPECT_EQ(panel->GetNameDisplay()->GetText(), "Saturday Gig");
        ASSERT_EQ(concerts->GetRowCount(), 1);
        panel->ShowNewProjectPopup();
    });
    Confirm("Sunday");
    OnMessageThread([&] {
        EXPECT_EQ(Projects().GetCurrentProjectName(), "Sunday");
        EXPECT_EQ(Projects().GetProjectList(), (std::vector<std::string>{"Saturday Gig", "Sunday"}));
        // Under a name taken, Save As under the name of a copy finds the next free one.
        EXPECT_TRUE(panel->SaveProjectUnderName("Saturday Gig"));
        // The popup's Save As refused a taken name in the cases above, while the direct call
        // accepts one and numbers the copy: "Saturday Gig" exists, so the result is "Saturday Gig
        // (1)", which also becomes the current concert.
        EXPECT_EQ(Projects().GetCurrentProjectName(), "Saturday Gig (1)");
        Message()->Hide("");
        EXPECT_FALSE(panel->SaveProjectUnderName("AUX"));
        // This text has no full stop at its end, unlike the message the popup path shows for the
        // same reason, so the two cannot be compared with one constant.
        EXPECT_EQ(MessageText(), "This Playlist name is not allowed");
    });
}

TEST_F(ConcertsEditor, ThePopupTakesFortyNameCharactersSelectsItsTextAndAnswersReturnOnly)
{
    std::vector<std::string> confirmed;
    OnMessageThread([&] {
        popup->SetNameAndTitle("Old Name", "");
        EXPECT_EQ(popup->GetTitle()->GetText(), popup->GetDefaultTitle()) << "an empty title: the XML's";
        popup->ShowWithCallback([&](const std::string& name) { confirmed.push_back(name); }, "");
        EXPECT_TRUE(popup->IsFocusPending());
        juce::TextEditor& editor = popup->GetNameEditor()->GetEditor();
        EXPECT_TRUE(editor.getHighlightedRegion().isEmpty()) << "nothing selected before the half second";
    });
    // Half a second after opening the whole proposal is selected.
    EXPECT_TRUE(EventuallyPausing([&] {
        juce::TextEditor& editor = popup->GetNameEditor()->GetEditor();
        // "Old Name" has 8 characters and the range's end is exclusive, so 0 to 8 is the entire
        // text. Waiting for both conditions avoids reading the selection before the focus step has
        // finished.
        return !popup->IsFocusPending() && editor.getHighlightedRegion() == juce::Range<int>(0, 8);
    }));
    OnMessageThread([&] {
        juce::TextEditor& editor = popup->GetNameEditor()->GetEditor();
        // The proposal is still fully selected, so the 41 letters replace its 8 characters instead
        // of joining them, and the count of 40 comes from the length limit alone.
        editor.insertTextAtCaret(juce::String(std::string(41, 'x').c_str()));
        EXPECT_EQ(editor.getText().length(), 40) << "the 41st character is refused";
        editor.setText("Gig", false);
        editor.moveCaretToEnd();
        // The slash and the comma are both refused while typed at the end of an accepted text,
        // which leaves "Gig" as it was.
        editor.insertTextAtCaret("/,");
        EXPECT_EQ(editor.getText(), "Gig");
        // Escape closes without an answer (the editor hands its keys on after the event).
        editor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    });
    EXPECT_TRUE(EventuallyPausing([&] { return !popup->isVisible(); }));
    OnMessageThread([&] {
        EXPECT_TRUE(confirmed.empty());
        juce::TextEditor& editor = popup->GetNameEditor()->GetEditor();
        popup->SetNameAndTitle("", "New Playlist");
        popup->ShowWithCallback([&](const std::string& name) { confirmed.push_back(name); }, "");
        // Typed straight after opening, before the delayed selection. The field was emptied by
        // SetNameAndTitle, so the answer has to be exactly "Encore".
        editor.insertTextAtCaret("Encore");
        editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    });
    EXPECT_TRUE(EventuallyPausing([&] { return !popup->isVisible(); }));
    // One entry proves two things: Escape added none earlier, and Return reported the name once.
    EXPECT_EQ(confirmed, (std::vector<std::string>{"Encore"}));
    // Cancel: no answer either.
    OnMessageThread([&] { popup->ShowWithCallback([&](const std::string& name) { confirmed.push_back(name); }, ""); });
    Click(popup->GetCancelButton());
    OnMessageThread([&] { EXPECT_FALSE(popup->isVisible()); });
    EXPECT_EQ(confirmed.size(), 1u);
}

TEST_F(ConcertsEditor, TheListOpensAConcertByAPostedCallAndItsRowMenuDeletesAfterTheQuestion)
{
    OnMessageThread([&] {
        // Each new concert becomes the current one, so Gamma in row 2 is current after the loop.
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            ASSERT_TRUE(Projects().NewProject(name));
        ASSERT_EQ(concerts->GetRowCount(), 3);
        // The height is cut to a whole number once, after the product of rows, 80 and scale.
        // Cutting per row can differ: at a scale of 0.33 three rows give 79 this way, but 3 times
        // 26, or 78, the other way.
        EXPECT_EQ(concerts->getHeight(), static_cast<int>(3 * 80 * concerts->GetScale()));
        EXPECT_EQ(concerts->GetRow(0)->GetProjectName(), "Alpha");
        EXPECT_TRUE(concerts->GetRow(2)->IsCurrent());
        EXPECT_EQ(concerts->GetRow(2)->GetBackgroundColour(), concerts->GetActiveBackground());
        EXPECT_TRUE(concerts->isVisible());
        EXPECT_TRUE(Find("Create New Project Button")->isEnabled());
    });
    // The click returns before the concert is loaded.
    OnMessageThread([&] {
        // Click and checks share one message-thread call, so a posted load cannot run between
        // them. The list's own index moves to row 0 at once, while the current concert is still
        // Gamma.
        ZephGuiTest::MouseEventBuilder(*concerts->GetRow(0)).Click(20, 20);
        EXPECT_EQ(Projects().GetCurrentProjectName(), "Gamma") << "opened by a posted call";
        EXPECT_EQ(concerts->GetCurrentIndex(), 0);
    });
    EXPECT_TRUE(EventuallyPausing([&] { return Projects().GetCurrentProjectName() == "Alpha"; }));
    OnMessageThread([&] {
        EXPECT_TRUE(concerts->GetRow(0)->IsCurrent());
        EXPECT_FALSE(concerts->GetRow(2)->IsCurrent());
        // The current concert's mark lies beside its row's middle and stays there when placed again.
        DeclarativeUI::SmartComponent* mark = Find("Selected Playlist Button Icon");
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(mark->isVisible());
        const int x = mark->getX();
        // Repeating the call exposes an offset that would be added to the mark's position each
        // time: after three calls x must still be the first value.
        for (int i = 0; i < 3; ++i)
            concerts->HighlightProject("Alpha");
        EXPECT_EQ(mark->getX(), x);
        const juce::Component* row = concerts->GetRow(0);
        // The row's centre is converted into the coordinates of the mark's parent first, since
        // bounds are relative to a component's own parent and cannot be compared across two of
        // them.
        EXPECT_EQ(mark->getBounds().getCentreY(),
                  mark->getParentComponent()->getLocalPoint(row, row->getLocalBounds().getCentre()).y);
    });

    // A right click offers exactly Export and Delete; Delete asks, and Cancel keeps the concert.
    std::vector<std::string> texts;
    // In the row menu 1 is Export and 2 is Delete. The runner captures this variable by reference,
    // so changing it later steers the same runner to another item.
    int answer = 2;
    ProjectComponent::SetMenuRunner([&](juce::PopupMenu& menu, juce::Component*) {
        // Emptied on each opening, so the list holds the latest menu and not a sum of several.
        texts.clear();
        juce::PopupMenu::MenuItemIterator it(menu);
        while (it.next())
            texts.push_back(it.getItem().text.toStdString());
        return answer;
    });
    OnMessageThread([&] { RightClick(*concerts->GetRow(1)); });
    EXPECT_EQ(texts, (std::vector<std::string>{"Export Playlist", "Delete Playlist"}));
    OnMessageThread([&] {
        EXPECT_TRUE(Message()->isVisible());
        EXPECT_EQ(Find("MessagePopup Title")->GetText(), "Warning");
        EXPECT_EQ(MessageText(), "Are you sure you want to delete Playlist \"Beta\" ? This will delete any presets it "
                                 "contains. This process cannot be undone.");
        EXPECT_EQ(Message()->GetButton(0)->GetText(), "Delete");
        EXPECT_EQ(Message()->GetButton(1)->GetText(), "Cancel");
    });
    Click(Message()->GetButton(1));
    OnMessageThread([&] { EXPECT_EQ(Projects().GetProjectList().size(), 3u); });
    OnMessageThread([&] { RightClick(*concerts->GetRow(1)); });
    // Counted before the confirming click. Beta is not the current concert, Alpha is, so its
    // removal must not ask for the songs view to close.
    const int closingsBefore = closeCount;
    Click(Message()->GetButton(0));
    OnMessageThread([&] {
        EXPECT_EQ(Projects().GetProjectList(), (std::vector<std::string>{"Alpha", "Gamma"}));
        EXPECT_EQ(concerts->GetRowCount(), 2);
        EXPECT_EQ(concerts->getHeight(), static_cast<int>(2 * 80 * concerts->GetScale()));
        EXPECT_TRUE(Find("Playlists Panel")->isVisible());
    });
    EXPECT_EQ(closeCount, closingsBefore) << "deleting from the list leaves the songs view open";

    // The row menu's export hands the chosen file to the manager.
    answer = 1;
    // The chosen file name differs from the proposed "Gamma", so finding this file shows that the
    // chooser's answer was used. Its folder is created beforehand. Row 1 is Gamma by now, since
    // Beta is gone.
    const fs::path target = root.Path() / "out" / "Gamma Night.kplst";
    fs::create_directories(target.parent_path());
    std::string proposed;
    ProjectComponent::SetFileChooser([&](const ProjectComponent::FileRequest& request) {
        // Title, proposed file, filter and direction are joined with bars so that a single
        // comparison checks the whole request.
        proposed = request.mTitle + "|" + request.mInitialFile + "|" + request.mFilter + "|" + (request.mSave ? "save" : "open");
        return target.string();
    });
    OnMessageThread([&] { RightClick(*concerts->GetRow(1)); });
    EXPECT_EQ(proposed, "Export Playlist to|Gamma|*.kplst|save");
    EXPECT_TRUE(fs::exists(target));

    // The panel's Delete asks the same and closes the songs view (the current concert goes).
    answer = ProjectComponent::kDelete;
    Click(Find("Current Concert Menu Button"));
    // The panel's menu acts on the current concert, Alpha, although the last right click was on
    // Gamma's row; the name in the question tells the two apart.
    OnMessageThread([&] { EXPECT_NE(MessageText().find("\"Alpha\""), std::string::npos) << MessageText(); });
    Click(Message()->GetButton(0));
    OnMessageThread([&] { EXPECT_EQ(Projects().GetProjectList(), (std::vector<std::string>{"Gamma"})); });
    EXPECT_GT(closeCount, closingsBefore);
}

TEST_F(ConcertsEditor, PresetsDroppedOnConcertsGoToTheirLastSongAndARestingDragOpensAConcert)
{
    const int acid = RowOf("Acid Line");
    const int bell = RowOf("Bell Tone");
    ASSERT_GE(acid, 0);
    ASSERT_GE(bell, 0);
    OnMessageThread([&] {
        // Alpha ends up with three songs, the automatic first one, Verse and Chorus, so Chorus is
        // its last song when presets arrive later. It is saved before Beta is created, which keeps
        // the change of concert free of a save question.
        ASSERT_TRUE(Projects().NewProject("Alpha"));
        ASSERT_TRUE(P().CreatePlaylist("Verse", -1, false));
        ASSERT_TRUE(P().CreatePlaylist("Chorus", -1, false));
        ASSERT_TRUE(Projects().SaveProject());
        ASSERT_TRUE(Projects().NewProject("Beta"));
        // A new concert starts with one empty song: Beta goes without.
        std::vector<std::int32_t> all{0};
        P().DeletePlaylists(all);
        ASSERT_TRUE(Projects().SaveProject());
    });
    ASSERT_EQ(Listing(), std::vector<std::string>{});
    // A row's bounds are relative to the list, which is the coordinate system a drop target
    // expects. The calls below all come from inside an OnMessageThread block, so this relies on
    // that helper running a nested call at once.
    auto centre = [&](int row) {
        juce::Point<int> point;
        OnMessageThread([&] { point = concerts->GetRow(row)->getBounds().getCentre(); });
        return point;
    };
    using Details = juce::DragAndDropTarget::SourceDetails;
    // On the current concert without a song: "Untitled Song" first.
    OnMessageThread([&] {
        // Row 0 is Alpha and row 1 is Beta, the current concert, so this drop needs no loading and
        // takes effect within the block.
        list->SetDraggedRows({acid});
        const Details details(juce::var(IPresetDragSource::kRowDrag), list, centre(1));
        ASSERT_TRUE(concerts->isInterestedInDragSource(details));
        // The same spot with another description and a source that is not the result list must be
        // turned down.
        EXPECT_FALSE(concerts->isInterestedInDragSource(Details(juce::var("x"), Find("Presets Tab"), centre(1))));
        concerts->itemDragEnter(details);
        concerts->itemDragMove(details);
        concerts->itemDropped(details);
    });
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Untitled Song: Acid Line"}));
    OnMessageThread([&] { ASSERT_TRUE(Projects().SaveProject()); });

    // Resting 400 ms over Alpha opens it; the drop there appends to its last song.
    OnMessageThread([&] {
        list->SetDraggedRows({acid, bell});
        const Details details(juce::var(IPresetDragSource::kRowDrag), list, centre(0));
        concerts->itemDragEnter(details);
        concerts->itemDragMove(details);
        // The hovered row is remembered at once but the concert is not changed yet. As this block
        // holds the message thread, the timer cannot fire before the next line is checked.
        EXPECT_EQ(concerts->GetHoverTarget(), std::optional<int>(0));
        EXPECT_EQ(Projects().GetCurrentProjectName(), "Beta") << "opened only once the pointer has rested";
    });
    ASSERT_TRUE(EventuallyPausing([&] { return Projects().GetCurrentProjectName() == "Alpha"; }));
    OnMessageThread([&] {
        EXPECT_EQ(concerts->GetSprungTarget(), std::optional<int>(0));
        // Opening Alpha rebuilds the song rows in the middle of the drag, so the dragged presets
        // have to be fixed before that; a later look-up by row could find something else.
        EXPECT_TRUE(list->mPrepared) << "the dragged presets were kept before the songs were rebuilt";
        // Moving on over the same row does not open it again.
        const Details details(juce::var(IPresetDragSource::kRowDrag), list, centre(0) + juce::Point<int>(3, 2));
        // Three pixels right and two down is still row 0. Since that row has already been opened
        // by resting, no new hover target is set and no second load starts.
        concerts->itemDragMove(details);
        EXPECT_FALSE(concerts->GetHoverTarget().has_value());
        concerts->itemDropped(Details(juce::var(IPresetDragSource::kRowDrag), list, centre(0)));
    });
    // Both presets land in Chorus, the last song, in the order in which the rows were dragged; the
    // other two songs stay empty.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Untitled Song:", "Verse:", "Chorus: Acid Line Bell Tone"}));

    // Dropped at once on another concert: appended once that concert is loaded.
    OnMessageThread([&] {
        ASSERT_TRUE(Projects().SaveProject());
        list->SetDraggedRows({bell});
        const Details details(juce::var(IPresetDragSource::kRowDrag), list, centre(1));
        concerts->itemDragEnter(details);
        concerts->itemDragMove(details);
        concerts->itemDropped(details);
        EXPECT_EQ(Projects().GetCurrentProjectName(), "Alpha") << "the load is posted";
        // The one dragged preset is held by the list until the posted load has made Beta current,
        // and the count must return to 0 once it has been appended.
        EXPECT_EQ(concerts->GetWaitingPresetCount(), 1u);
    });
    ASSERT_TRUE(EventuallyPausing([&] { return Projects().GetCurrentProjectName() == "Beta"; }));
    // Acid Line comes from the first drop, which was saved with Beta, so the new preset is
    // appended behind it.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Untitled Song: Acid Line Bell Tone"}));
    OnMessageThread([&] { EXPECT_EQ(concerts->GetWaitingPresetCount(), 0u); });
}

// The views need one another: a screen without one of them is refused with its reason; the main
// slot's screen gets the views, another slot's plain components without their children.
TEST_F(ConcertsEditor, AScreenWithoutAViewTheConcertsNeedIsRefusedWithItsReason)
{
    struct Case
    {
        const char* without;
        std::string error;
    };
    // The texts are searched for inside the builder's error, so words around them do not matter,
    // but spacing does: the double space before "in" belongs to the message. The last row leaves
    // nothing out and has to build.
    const Case cases[] = {
        {"popup", "Mandatory component ProjectSavePopup not found, projects are disabled."},
        // (the songs view asks for the message popup too, in its own words)
        {"message,songs", "Mandatory component MessagePopup not found  in BrowserToolbarPreset"},
        {"list", "Mandatory component Project List not found  in BrowserToolbarPreset"},
        {"songs", "Mandatory component Playlists Filter not found  in BrowserToolbarPreset"},
        {"popup ok", "Missing mandatory button in ProjectSavePopup"},
        {"panel", "Mandatory component Project Main Panel not found"},
        {"", ""},
    };
    ZephTest::ScratchFolder gui;
    for (const Case& c : cases) {
        for (const int slot : {0, 1}) {
            // Slot 1 is tried with the complete screen alone. The missing parts are a matter of
            // the main slot, the one that gets the real views.
            if (slot == 1 && c.without[0] != 0)
                continue;
            OnMessageThread([&] {
                const fs::path file = gui.Path() / "gui.xml";
                // The stream is a temporary and closes at the end of the statement, so the file is
                // complete before BuildUI reads it. Each round overwrites the one before.
                std::ofstream(file) << ConcertsGui(c.without);
                auto top = std::make_unique<DeclarativeUI::SmartComponent>("root");
                top->setSize(640, 480);
                auto builder = std::make_unique<ConcertsBuilder>(&controller->Presets(), nullptr, top.get(), slot);
                const bool built = builder->BuildUI(file.string(), "", false);
                if (c.error.empty()) {
                    EXPECT_TRUE(built) << builder->GetLastError();
                    DeclarativeUI::SmartComponent* panel = builder->FindComponent("Project Main Panel");
                    ASSERT_NE(panel, nullptr);
                    // The component is found by title in both slots; what differs is its type. In
                    // slot 1 the cast gives null because a plain component stands in its place.
                    EXPECT_EQ(dynamic_cast<ProjectComponent*>(panel) != nullptr, slot == 0) << slot;
                    EXPECT_EQ(dynamic_cast<ProjectSavePopup*>(builder->FindComponent("ProjectSavePopup")) != nullptr,
                              slot == 0)
                        << slot;
                    EXPECT_EQ(panel->GetChild("Current Concert Name Display", true) != nullptr, slot == 0)
                        << "another slot's panel builds none of its children";
                } else {
                    EXPECT_FALSE(built) << c.without;
                    EXPECT_NE(builder->GetLastError().find(c.error), std::string::npos)
                        << c.without << ": " << builder->GetLastError();
                }
                // The builder was given a raw pointer to the top component, so it goes first, and
                // both are destroyed here on the message thread. When an assertion leaves the
                // lambda early, the order of declaration gives the same sequence.
                builder.reset();
                top.reset();
            });
        }
    }
}

} // namespace
