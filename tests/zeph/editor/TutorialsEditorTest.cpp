// The tutorials in the product's editor, on the product controller over the built bundle: every
// tutorial shipped in the bundle steps through the real screen with no component missing (the
// builder's tutorial check), the TUTORIALS list shows them by category, a click on a list button
// starts the tour from its factory preset on its page with its frame, texts and step counter,
// NEXT moves on and the closing step puts the first page back; with an edited sound the user is
// warned first and Cancel starts nothing; a tutorial the user wrote (in the
// per-user folder) comes before the shipped one of its name. The test's per-user folder says the
// welcome offer was made, so the welcome popup stays hidden (but where a test asks for it, with
// the preset manager's withholding flag off and on). A sound design tip made on the screen is
// saved with a user preset and comes back with its load.

#include "support/PluginDataHome.h"
#include "support/MessageThreadCall.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/Tutorials/TutoFocusComponent.h"
#include "jucekestovalib/src/Tutorials/TutoListComponent.h"
#include "jucekestovalib/src/Tutorials/TutoTextDisplay.h"
#include "jucekestovalib/src/Tutorials/TutorialAction.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/HighlightContainer.h"
#include "jucekestovalib/src/widgets/HighlightMenu.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;
using ZephTest::BundleController;
using ZephTest::EchoingHandler;
namespace fs = std::filesystem;

using ZephTest::OnMessageThread;

// SetUp makes the controller and leaves the editor closed. Each test calls Open itself, so a test
// can first write tutorial files or set a preference that the editor build has to find.
class TutorialsEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The new object starts with one reference, which the release at the end of TearDown gives
        // back.
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        // An empty preset root of the test's own: the tours' factory presets come from the bundle.
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            controller->Presets().SetPresetRootFolder(root.Path().string());
            // The browser database goes into the scratch folder too, so no test sees the presets
            // or tags of another one.
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
        });
    }
    void Open()
    {
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        OnMessageThread([&] {
            // The tutorials name their presets by paths such as "Zeph V/Factory/Essentials/Bell
            // Tone". The bundle's preset folder is the one that holds that tree, so the browser
            // has to be pointed at it before a tour starts.
            if (auto* browser = controller->Presets().GetBrowserController())
                browser->SetFactoryFolder((fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset").string());
            screen = dynamic_cast<Kestova::Zeph::ZephEditorScreen*>(controller->GetViewComp()->GetContent());
            // This return leaves just the lambda. The pointers not looked up yet stay null, and
            // the assertions after the call report it.
            if (screen == nullptr || screen->GetBuilder() == nullptr)
                return;
            player = dynamic_cast<TutorialAction*>(screen->GetBuilder()->FindAction("Tutorial"));
            list = dynamic_cast<TutoListComponent*>(screen->GetBuilder()->FindComponent("Tuto_List"));
            overlay = dynamic_cast<TutoFocusComponent*>(screen->GetBuilder()->FindComponent("Tutorial_Focus"));
            display = dynamic_cast<TutoTextDisplay*>(screen->GetBuilder()->FindComponent("Tutorial_TextDisplay"));
        });
        // The assertions stand outside the lambda because a fatal assertion inside it would end
        // the lambda and not Open. The build error comes before the lookups by name, so a screen
        // that failed to build reports its own error text and not merely a missing component.
        ASSERT_NE(screen, nullptr);
        ASSERT_FALSE(screen->HasBuildError()) << screen->GetBuildErrorText();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(overlay, nullptr);
        ASSERT_NE(display, nullptr);
    }
    // Runs after failed tests as well, so the view may still be null. The view goes first, while
    // its controller is alive. Then the handler, a member of this fixture, is detached before the
    // controller is terminated and released.
    void TearDown() override
    {
        if (view != nullptr)
            view->release();
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }
    // A missing name is recorded as a failure that lets the test go on, and null comes back.
    // Showing and TextOf turn that null into false and an empty text. The lookup makes its own
    // message-thread call, so the helpers call it before they open theirs.
    SmartComponent* Find(const std::string& name)
    {
        SmartComponent* found = nullptr;
        OnMessageThread([&] { found = screen->GetChild(name, true); });
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The highlight is forced on just for the length of the click and taken off again, so later
    // checks see the component in its normal state.
    void Click(SmartComponent& target)
    {
        OnMessageThread([&] {
            target.SetForcedHighlight(true);
            ZephGuiTest::MouseEventBuilder(target).Click(4, 4);
            target.SetForcedHighlight(false);
        });
    }
    // Reads the component's own visible flag. JUCE keeps that flag apart from the parents' flags,
    // so a visible child of a hidden parent still counts as showing here.
    bool Showing(const std::string& name)
    {
        bool showing = false;
        SmartComponent* component = Find(name);
        OnMessageThread([&] { showing = component != nullptr && component->isVisible(); });
        return showing;
    }
    std::string TextOf(const std::string& name)
    {
        std::string text;
        SmartComponent* component = Find(name);
        OnMessageThread([&] { text = component != nullptr ? component->GetText() : std::string(); });
        return text;
    }
    // One entry per text on display for the current step, in the order of the display's children.
    // A step with a tip therefore gives two entries, the text first.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        OnMessageThread([&] {
            for (const auto& child : display->GetChildEntries())
                texts.push_back(child.mChild->GetText());
        });
        return texts;
    }
    // Whether the overlay leaves the middle of the named component clear.
    bool Framed(const std::string& name)
    {
        bool framed = false;
        SmartComponent* component = Find(name);
        OnMessageThread([&] {
            // The centre is taken in the component's own coordinates and then converted to the
            // overlay's. A component of 100 by 40 gives the point (50, 20) before the conversion,
            // wherever it sits on the screen.
            const juce::Point<int> middle =
                overlay->getLocalPoint(component, juce::Point<int>(component->getWidth() / 2, component->getHeight() / 2));
            // Both halves are needed: the focus region must contain the point, and the overlay
            // must decline the mouse there, so that a click reaches the component underneath.
            framed = overlay->GetFocusRectangles().containsPoint(middle) && !overlay->hitTest(middle.x, middle.y);
        });
        return framed;
    }

    // Holds the preset root and the browser database of one test. The tip test also searches it
    // for the preset file it saved.
    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    BundleController* controller = nullptr;
    IPlugView* view = nullptr;
    // This pointer and the four below it are borrowed from the open editor. Open fills them,
    // nothing here deletes them, and they must not be used once the view is released.
    Kestova::Zeph::ZephEditorScreen* screen = nullptr;
    TutorialAction* player = nullptr;
    TutoListComponent* list = nullptr;
    TutoFocusComponent* overlay = nullptr;
    TutoTextDisplay* display = nullptr;
};

TEST_F(TutorialsEditor, EveryShippedTutorialStepsThroughTheScreenAndTheListShowsThemByCategory)
{
    Open();
    bool valid = false;
    std::string error;
    OnMessageThread([&] {
        // Walks the tutorials through the real screen, so the state it leaves behind is checked
        // below: no tutorial running and no overlay left showing.
        valid = screen->GetBuilder()->CheckTutorialsAreValid();
        error = screen->GetBuilder()->GetLastError();
    });
    EXPECT_TRUE(valid) << error;
    std::vector<std::string> names;
    std::vector<std::string> categories;
    std::vector<std::string> buttons;
    // Starts at 0, a valid tutorial index, so the expected -1 can come from nowhere but the
    // player.
    int running = 0;
    OnMessageThread([&] {
        names = player->GetTutorialNames();
        categories = list->GetCategories();
        for (Button* button : list->GetTutorialButtons())
            buttons.push_back(button->GetText());
        running = player->GetCurrentTutorialIndex();
    });
    // The names keep their number prefix, which gives the tour its order. The buttons below show
    // the same tutorials without it: "01_Oscillators" becomes "Oscillators", while "Unknown Host"
    // has no prefix to lose.
    EXPECT_EQ(names, (std::vector<std::string>{"01_Oscillators", "02_Filter and Envelopes", "03_Modulation",
                                               "04_Effects", "05_Presets", "Unknown Host"}));
    EXPECT_EQ(categories, (std::vector<std::string>{"Learn The Instrument", "Routing Help"}));
    EXPECT_EQ(buttons, (std::vector<std::string>{"Oscillators", "Filter and Envelopes", "Modulation", "Effects",
                                                 "Presets", "Unknown Host"}))
        << "the tour in its order, then the routing help of a host it does not know";
    EXPECT_EQ(running, -1) << "the check leaves no tutorial running";
    EXPECT_FALSE(Showing("Tutorial_Focus"));
    EXPECT_FALSE(Showing("First Start MessagePopup")) << "the test's per-user folder says the offer was made";
}

TEST_F(TutorialsEditor, AListButtonStartsTheTourFromItsPresetOnItsPageAndNextWalksIt)
{
    Open();
    Button* filterTour = nullptr;
    // The button is found by its text and not by its position, so the test still clicks the right
    // tour if the list is reordered.
    OnMessageThread([&] {
        for (Button* button : list->GetTutorialButtons())
            if (button->GetText() == "Filter and Envelopes")
                filterTour = button;
    });
    ASSERT_NE(filterTour, nullptr);
    Click(*filterTour);
    int running = -1;
    OnMessageThread([&] { running = player->GetCurrentTutorialIndex(); });
    // Index 1 is "02_Filter and Envelopes", the second entry of the player's name list, counted
    // from 0.
    EXPECT_EQ(running, 1);
    EXPECT_EQ(TextOf("Toolbar_Preset_Preset"), "Slow Sweep") << "the tour's factory preset";
    EXPECT_TRUE(Showing("Page Filter")) << "the step's page";
    EXPECT_FALSE(Showing("Page Oscillators"));
    EXPECT_TRUE(Showing("Tutorial_Focus"));
    EXPECT_TRUE(Showing("Tutorial_Main"));
    EXPECT_EQ(TextOf("Tutorial_Title"), "Filter and Envelopes");
    EXPECT_EQ(TextOf("tuto_TextBox_Steps"), "1/3");
    const std::vector<std::string> first = Texts();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0].find("Cutoff sets where it starts to cut"), std::string::npos) << first[0];
    // The pair of checks shows that the overlay has a hole at the right place. An overlay that
    // left the whole screen clear would pass the first check and fail the second.
    EXPECT_TRUE(Framed("Filter"));
    EXPECT_FALSE(Framed("Env2 Group"));

    Click(*Find("tuto_TextBox_Next"));
    EXPECT_EQ(TextOf("tuto_TextBox_Steps"), "2/3");
    // The focus has to move and not grow: the new group is clear, and the frame of the step before
    // is covered again.
    EXPECT_TRUE(Framed("Env2 Group"));
    EXPECT_FALSE(Framed("Env1 Group"));
    EXPECT_FALSE(Framed("Filter"));
    const std::vector<std::string> second = Texts();
    ASSERT_EQ(second.size(), 2u) << "the text and a tip";
    EXPECT_EQ(second[1].rfind("Tip:", 0), 0u);

    Click(*Find("tuto_TextBox_Next"));
    EXPECT_EQ(TextOf("tuto_TextBox_Steps"), "3/3");
    EXPECT_EQ(TextOf("tuto_TextBox_Next"), "Close") << "the last step";
    EXPECT_TRUE(Framed("Env1 Group"));
    EXPECT_FALSE(Framed("Env2 Group"));

    // The third click goes to the same button, which now reads "Close". It ends the tour, so the
    // index returns to -1 and both tutorial panels disappear.
    Click(*Find("tuto_TextBox_Next"));
    OnMessageThread([&] { running = player->GetCurrentTutorialIndex(); });
    EXPECT_EQ(running, -1);
    EXPECT_FALSE(Showing("Tutorial_Focus"));
    EXPECT_FALSE(Showing("Tutorial_Main"));
    EXPECT_TRUE(Showing("Page Oscillators")) << "the closing step's page";
}

// A user who edited the sound is warned before a tutorial loads its preset over it: Cancel starts
// nothing, Ok starts the tutorial.
TEST_F(TutorialsEditor, WithAnEditedSoundTheListWarnsFirstAndCancelStartsNothing)
{
    Open();
    SmartComponent* knob = Find("Osc_Level1");
    ASSERT_NE(knob, nullptr);
    OnMessageThread([&] {
        // The drag goes up from the middle in eight moves of 5 pixels, from c - 5 to c - 40. The
        // button is released at c - 40, where the last move ended, so the release adds no change
        // of its own.
        ZephGuiTest::MouseEventBuilder drag(*knob);
        const float c = static_cast<float>(knob->getWidth()) / 2.0f;
        drag.Down(c, c);
        for (int step = 1; step <= 8; ++step)
            drag.Drag(c, c - 5.0f * static_cast<float>(step));
        drag.Up(c, c - 40.0f);
    });
    bool modified = false;
    Button* tour = nullptr;
    OnMessageThread([&] {
        modified = controller->Presets().IsModified();
        // The first button belongs to tutorial 0, which is why the index expected after Ok is 0.
        tour = list->GetTutorialButtons().front();
    });
    // Without an edited sound there would be nothing to warn about and the click could start the
    // tour at once, so the test stops here if the drag changed nothing.
    ASSERT_TRUE(modified) << "the drag edited the sound";
    ASSERT_NE(tour, nullptr);
    Click(*tour);
    int running = 0;
    OnMessageThread([&] { running = player->GetCurrentTutorialIndex(); });
    EXPECT_EQ(running, -1) << "nothing starts before the user answers";
    EXPECT_TRUE(Showing("MessagePopup"));
    EXPECT_EQ(TextOf("MessagePopup Title"), "Warning");
    EXPECT_NE(TextOf("MessagePopup Message").find("Launching tutorial will override your current preset."),
              std::string::npos);
    EXPECT_EQ(TextOf("MessagePopup Buttons 2"), "Cancel");
    Click(*Find("MessagePopup Buttons 2"));
    OnMessageThread([&] { running = player->GetCurrentTutorialIndex(); });
    EXPECT_EQ(running, -1) << "Cancel starts nothing";
    EXPECT_FALSE(Showing("MessagePopup"));
    EXPECT_FALSE(Showing("Tutorial_Focus"));

    // Cancel left the edited sound as it was, so the same button must bring up the same question a
    // second time.
    Click(*tour);
    EXPECT_EQ(TextOf("MessagePopup Buttons 1"), "Ok");
    Click(*Find("MessagePopup Buttons 1"));
    OnMessageThread([&] { running = player->GetCurrentTutorialIndex(); });
    EXPECT_EQ(running, 0) << "Ok starts it";
    EXPECT_TRUE(Showing("Tutorial_Focus"));
    EXPECT_EQ(TextOf("Toolbar_Preset_Preset"), "Classic Poly Pad");
}

TEST_F(TutorialsEditor, TheUsersOwnTutorialComesBeforeTheShippedOneOfItsName)
{
    const fs::path user = TutorialAction::UserTutorialsFolder();
    // These two assertions protect the remove_all below. The folder must be set and its path must
    // start with the test's own data home, or the cleanup would delete tutorials that belong to
    // the person running the tests.
    ASSERT_FALSE(user.empty());
    ASSERT_EQ(user.string().rfind(ZephTest::ProcessPluginDataHome().ProgramData().string(), 0), 0u)
        << "the test's own per-user folder: " << user;
    fs::create_directories(user);
    // The stream is a temporary that closes at the end of the statement, so each file is complete
    // on disk before the editor opens.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(user / (name + ".xml")) << text;
    };
    // Takes the name of a shipped tutorial but has a single step, so the number of steps tells
    // which of the two the player loaded.
    write("01_Oscillators", R"(<rootnode><loadpreset path="Zeph V/Factory/Essentials/Bell Tone"/>
      <screen title="Mine" cond="next" components="Osc 1 Group"/></rootnode>)");
    // A name that is not shipped, to show that the user's folder adds tutorials as well as
    // replacing them.
    write("06_My Tour", R"(<rootnode><loadpreset path="Zeph V/Factory/Essentials/Bell Tone"/>
      <screen title="Mine too" cond="next" components="Spread"/></rootnode>)");
    Open();
    std::vector<std::string> names;
    // Stays 0 when the tutorial is not found, so the check for one step fails in that case too.
    std::size_t steps = 0;
    std::string folder;
    OnMessageThread([&] {
        names = player->GetTutorialNames();
        const std::int32_t index = player->FindTutorialByName("01_Oscillators");
        if (index >= 0)
            steps = player->GetTutorials()[static_cast<std::size_t>(index)].mSteps.size();
        folder = player->GetTutorialsFolder();
    });
    // The per-user folder belongs to the whole test process. Left in place, "06_My Tour" would
    // turn up in the exact name list that the first test compares.
    fs::remove_all(user);
    EXPECT_EQ(std::count(names.begin(), names.end(), "01_Oscillators"), 1);
    EXPECT_EQ(steps, 1u) << "the user's one-step version, not the shipped four steps";
    EXPECT_NE(std::find(names.begin(), names.end(), "06_My Tour"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "05_Presets"), names.end()) << "the shipped ones beside";
    EXPECT_EQ(fs::path(folder), user) << "tutorials are written into the per-user folder";
}

} // namespace

namespace {

// The first-start offer is withheld while the preset manager says so (the preference then keeps
// asking), and made when it does not (each case with a controller of its own: one editor build
// makes the offer at most once).
class FirstStartOffer : public TutorialsEditor, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FirstStartOffer, IsMadeOnlyWhileThePresetManagerDoesNotWithholdIt)
{
    const bool withheld = GetParam();
    // Both values are set before Open because the offer is made while the editor is built. The
    // preference of 1 asks for the offer, against the shared data home, which says it was already
    // made.
    OnMessageThread([&] {
        controller->Presets().SetPreferenceValue("StartTutoOnLaunch", 1.0f, false);
        controller->Presets().mWithholdFirstStartOffer = withheld;
    });
    Open();
    EXPECT_EQ(Showing("First Start MessagePopup"), !withheld);
    // Starts at -1, which neither case expects, so a preference that cannot be read fails the
    // check below.
    float wanted = -1.0f;
    OnMessageThread([&] { controller->Presets().GetPreferenceValue("StartTutoOnLaunch", wanted); });
    EXPECT_EQ(wanted, withheld ? 1.0f : 0.0f) << "an offer made is not made again";
}

// Bool() runs the test twice, with the offer allowed (false) and withheld (true).
INSTANTIATE_TEST_SUITE_P(TutorialsEditor, FirstStartOffer, ::testing::Bool());

// A sound design tip is part of the sound: made in edit mode on the product's screen, saved with a
// user preset, gone after another preset's load and back when the saved preset loads again.
TEST_F(TutorialsEditor, ATipSavedWithAPresetComesBackWithItsLoad)
{
    Open();
    HighlightContainer* crossMod = nullptr;
    HighlightMenu* menu = nullptr;
    OnMessageThread([&] {
        crossMod = dynamic_cast<HighlightContainer*>(screen->GetBuilder()->FindComponent("Osc_Xmod Tip"));
        menu = dynamic_cast<HighlightMenu*>(screen->GetBuilder()->FindComponent("Tips Menu"));
    });
    ASSERT_NE(crossMod, nullptr);
    ASSERT_NE(menu, nullptr);
    // The replacement runner answers for the user with the edit entry, so no real popup menu opens
    // and waits. The runner is static and would reach other tests, so it is reset right after the
    // click.
    HighlightMenu::SetMenuRunner([](juce::PopupMenu&, juce::Component&) { return int(HighlightMenu::kEditTips); });
    Click(*menu);
    HighlightMenu::SetMenuRunner({});
    HighlightRegion made;
    const fs::path factory = fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V" / "Factory" / "Essentials";
    OnMessageThread([&] {
        ASSERT_TRUE(controller->Presets().GetBrowserController()->LoadPresetFile(0, (factory / "Slow Sweep").string(), true));
        // The edit button appears while the pointer is over the container, so hovering is faked
        // before the click and ended once the tip is made.
        crossMod->SetHovered(true);
        ASSERT_TRUE(crossMod->GetEditButton().isVisible()) << "edit mode, the pointer over the container";
    });
    Click(crossMod->GetEditButton());
    OnMessageThread([&] {
        made = crossMod->GetRegion();
        crossMod->SetHovered(false);
        // Starts from the id of the loaded factory preset and changes the name, the pack and the
        // factory flag, so the sound is saved as a user preset and not under the factory one's
        // identity.
        PresetDataId mine = controller->Presets().GetCurrentPresetId();
        mine.mName = "Tipped";
        mine.mPackName = "Mine";
        mine.mIsFactory = false;
        ASSERT_TRUE(controller->Presets().SaveCurrentPresetAs(mine, 0, false));
    });
    ASSERT_TRUE(made.IsSet()) << "the click made a tip";
    EXPECT_NEAR(made.upper - made.lower, 0.25f, 1e-6f) << "a quarter of the knob's travel";
    std::string file;
    // Searches by file name without extension, so the test does not depend on the folder layout or
    // the file type that the preset manager chooses.
    for (const auto& entry : fs::recursive_directory_iterator(root.Path()))
        if (entry.path().stem() == "Tipped")
            file = entry.path().string();
    ASSERT_FALSE(file.empty()) << "the saved preset's file";
    OnMessageThread([&] {
        // The other preset is loaded in between on purpose. Without it the tip would still be on
        // the screen from the edit, and the last check would pass even if loading restored
        // nothing.
        ASSERT_TRUE(controller->Presets().GetBrowserController()->LoadPresetFile(
            0, (factory / "Classic Poly Pad").string(), true));
        EXPECT_FALSE(crossMod->GetRegion().IsSet()) << "another preset has no tip";
        ASSERT_TRUE(controller->Presets().GetBrowserController()->LoadPresetFile(0, file, true));
        EXPECT_EQ(crossMod->GetRegion(), made) << "the saved tip is back";
        EXPECT_TRUE(crossMod->GetEditButton().GetToggleState());
    });
}

} // namespace
