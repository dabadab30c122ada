// The editor's builds on the product controller initialised on the built bundle: the GUI XML file
// the "Minimalistic View" setting chooses, its write that builds nothing, the rebuild into the
// open view (the small view's tree in place of the full one), the version check's message, the
// sample-rate warning in the editor's message popup, the store's look-ups of the message popup and
// its viewport, the parameter list written to a file, and the
// console's parameter names of a part forgotten when the part changes instrument.

#include "support/LogCapture.h"
#include "support/MessageThreadCall.h"
#include "support/TestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/SoundStore/SoundStore.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "wrapperlib/src/GUI/JucedUIBuilder.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/ControllerConsole.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace Steinberg;
using namespace Kestova::JuceKestovaLib;
using ZephTest::OnMessageThread;
namespace fs = std::filesystem;

// Index that SetUp hands to GetReservedInternalParamId. The tests write through the parameter id
// that comes back, never through this number.
constexpr std::int32_t kMinimalisticView = 14;

// Gives each test an initialised controller with a component handler, but no view. A test that
// needs the editor opens it into `view` itself, and TearDown undoes the steps in reverse: view,
// handler, terminate, release.
class EditorRebuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        // Calls that touch the controller's GUI side go through OnMessageThread, here and in the
        // tests, because JUCE components belong to the message thread.
        OnMessageThread([&] { controller->setComponentHandler(&handler); });
        // The id is looked up once here. The assertion below stops the test before a write could
        // go to kNoParamId.
        small = controller->GetReservedInternalParamId(0, kMinimalisticView);
        ASSERT_NE(small, Kestova::WrapperLib::kNoParamId);
    }
    void TearDown() override
    {
        // Null in the tests that never open an editor. A test that reopens its view must store the
        // new pointer here, since this is the one release the last view gets.
        if (view != nullptr)
            view->release();
        // The setting goes back to off while the handler is still attached, so this write takes
        // the same path as those of the tests. Detaching comes second because `handler` is a
        // member of the fixture and must not be called once that is destroyed.
        OnMessageThread([&] {
            SetSmallView(0.0f);
            controller->setComponentHandler(nullptr);
        });
        // VST3 order: terminate ends the component's life with its host, and release then gives up
        // the reference that `new` created in SetUp. The pointer must not be used afterwards.
        controller->terminate();
        controller->release();
    }
    // Writes the raw normalised value, so a test can reach the steps between off and on.
    // SetMinimalisticView takes a bool and can't express a quarter or a half.
    void SetSmallView(float value)
    {
        controller->SetParamValue(2, small, Kestova::WrapperLib::ParamValue(value));
    }
    // Root of the tree shown now, looked up again at each call because RebuildGUI puts another
    // tree in its place. Don't keep the result, or a child found through it, across a rebuild.
    // Null when the content is not a SmartComponent; GetViewComp() itself must not be null.
    DeclarativeUI::SmartComponent* Content() const
    {
        return dynamic_cast<DeclarativeUI::SmartComponent*>(controller->GetViewComp()->GetContent());
    }

    // `host` and `handler` are plain members, so they outlive the controller: TearDown releases it
    // before the fixture's members are destroyed.
    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::BundleController* controller = nullptr;
    IPlugView* view = nullptr;
    std::uint32_t small = 0;
};

// Checks the choice of file alone; no view is opened. The rows fit a value times four, cut at
// three: 0.5 gives variant 2, while 1.0 would give 4 and stays at variant 3.
TEST_F(EditorRebuild, TheSettingChoosesTheSmallViewFileByItsVariant)
{
    struct Case
    {
        const char* name;
        float value;
        const char* file; // empty: the editor's own
    };
    const Case cases[] = {{"off", 0.0f, ""},
                          {"a quarter: variant 1", 0.25f, "gui_xml/gui-miniview-generated.xml"},
                          {"a half: variant 2", 0.5f, "gui_xml/gui-miniview-2-generated.xml"},
                          {"three quarters: variant 3", 0.75f, "gui_xml/gui-miniview-3-generated.xml"},
                          {"on: clamped to variant 3", 1.0f, "gui_xml/gui-miniview-3-generated.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string chosen;
        // The write and the question share one call on the message thread, so nothing else that
        // runs there can change the setting between them. The answer is carried out in `chosen`
        // and checked afterwards.
        OnMessageThread([&] {
            SetSmallView(c.value);
            chosen = controller->ChooseGuiXml();
        });
        if (*c.file == 0) {
            EXPECT_EQ(chosen, controller->GetGuiPath());
        } else {
            // The chosen path starts with the bundle's own folder, so its tail is what gets
            // compared. The length check must be an ASSERT: with a shorter path the subtraction
            // below would wrap around and substr would throw.
            ASSERT_GE(chosen.size(), std::string(c.file).size());
            EXPECT_EQ(chosen.substr(chosen.size() - std::string(c.file).size()), c.file);
            // A right name is not enough: the file must also exist in the built bundle, otherwise
            // the rebuild would have nothing to load.
            EXPECT_TRUE(fs::is_regular_file(chosen)) << chosen;
        }
    }
}

// Goes from full to small and back in one open view. "Page Oscillators" marks the full tree and
// "Mini Filter Env" the small one, so each check tells which file the shown tree came from.
TEST_F(EditorRebuild, TheWriteBuildsNothingAndTheRebuildShowsTheSmallViewInTheOpenView)
{
    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    // Declared outside the lambda because the host view's size is compared with it after the
    // message-thread call has returned.
    int fullWidth = 0;
    int builds = 0;
    OnMessageThread([&] {
        ASSERT_NE(Content(), nullptr);
        EXPECT_NE(Content()->GetChild("Page Oscillators", true), nullptr);
        fullWidth = controller->GetViewComp()->getWidth();
        // Opening the view has already built the GUI, so the count is taken as a base and the
        // checks below look at the difference.
        builds = controller->GetGuiBuildCount();
        EXPECT_TRUE(controller->SetMinimalisticView(true));
        EXPECT_EQ(controller->GetGuiBuildCount(), builds) << "the write itself builds nothing";
        // The old tree must still stand after the write; the setting takes effect at the next
        // RebuildGUI.
        EXPECT_NE(Content()->GetChild("Page Oscillators", true), nullptr);
        EXPECT_TRUE(controller->RebuildGUI());
        EXPECT_EQ(controller->GetGuiBuildCount(), builds + 1);
        // The content is a new tree now. The assertion guards the look-ups that follow, which
        // dereference it.
        ASSERT_NE(Content(), nullptr);
        EXPECT_EQ(Content()->GetChild("Page Oscillators", true), nullptr) << "the full view is gone";
        EXPECT_NE(Content()->GetChild("Mini Filter Env", true), nullptr) << "variant 3 has the third row";
        EXPECT_LT(controller->GetViewComp()->getWidth(), fullWidth);
        // The way back proves that the rebuild replaces the tree in both directions, and that the
        // full width returns exactly instead of keeping the small view's.
        EXPECT_TRUE(controller->SetMinimalisticView(false));
        EXPECT_TRUE(controller->RebuildGUI());
        EXPECT_NE(Content()->GetChild("Page Oscillators", true), nullptr);
        EXPECT_EQ(controller->GetViewComp()->getWidth(), fullWidth);
    });
    // The size is asked through the host's interface this time. It must agree with the component's
    // width after two rebuilds, as a host lays out its window from this answer.
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), fullWidth) << "the host view follows the new tree";
}

// The fixture has opened no view, so the rebuild must refuse and answer false. The count of 0 also
// shows that initialising the controller builds no GUI.
TEST_F(EditorRebuild, WithoutAHostViewNothingIsRebuilt)
{
    OnMessageThread([&] { EXPECT_FALSE(controller->RebuildGUI()); });
    EXPECT_EQ(controller->GetGuiBuildCount(), 0);
}

TEST_F(EditorRebuild, AnotherResourcesVersionLeavesItsMessageAndTheBuildGoesOn)
{
    EXPECT_EQ(Kestova::WrapperLib::BaseController::GetVersionString(), "1.1.1.1264");
    EXPECT_EQ(controller->GetResourcesVersion(), "1.1.1.1264") << "the bundle's description is ours";
    // Equal versions give an empty text, which is how a caller tells that there is nothing to
    // report.
    EXPECT_TRUE(Kestova::WrapperLib::BaseController::VersionMismatchMessage("1.1.1.1264", "1.1.1.1264").empty());
    // An older version and an empty one. The empty one still counts as a mismatch, and the text
    // then holds "()" where the version would be.
    for (const std::string other : {"1.1.0.900", ""}) {
        SCOPED_TRACE("resources version '" + other + "'");
        const std::string text = Kestova::WrapperLib::BaseController::VersionMismatchMessage("1.1.1.1264", other);
        // rfind with position 0 can match at the very start alone, so this is a prefix test: 0
        // when the text begins so, npos otherwise.
        EXPECT_EQ(text.rfind("The instrument version (1.1.1.1264) does not match its resources version (" + other
                                 + ").\n\nTo resolve this issue:\n",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find("- Make sure the VST paths matches the plugin folder defined in your DAW.\n"),
                  std::string::npos);
    }
    // The builder's message belongs to a built editor. Asking before createView throws, while the
    // same call after it answers an empty text, because the two versions agree.
    EXPECT_THROW(controller->GetUIBuilderMessage(0), std::runtime_error) << "no editor built yet";
    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    OnMessageThread([&] {
        EXPECT_EQ(controller->GetUIBuilderMessage(0), "");
        EXPECT_THROW(controller->GetUIBuilderMessage(1), std::runtime_error) << "an empty part has no builder";
    });
}

TEST_F(EditorRebuild, TheSampleRateWarningShowsInTheMessagePopupAndAgainInANewView)
{
    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    // Looks the popup up through Content() at each call, so the same checks serve the first view
    // and the one opened later. It must run on the message thread.
    const auto popupShows = [&](const char* stage) {
        SCOPED_TRACE(stage);
        auto* popup = dynamic_cast<MessagePopup*>(Content()->GetChild("MessagePopup", true));
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        ASSERT_NE(popup->GetMessage(), nullptr);
        EXPECT_EQ(popup->GetMessage()->KDrawable::GetText(), "This audio engine doesn't support sample rates higher than 96kHz. The sound can be degraded.");
        ASSERT_NE(popup->GetButton(0), nullptr);
        EXPECT_TRUE(popup->GetButton(0)->isVisible());
        EXPECT_EQ(popup->GetButton(0)->KDrawable::GetText(), "Ok");
    };
    OnMessageThread([&] {
        // The flag is read on both sides of the call: showing the warning is also what marks the
        // rate as unsupported.
        EXPECT_TRUE(controller->IsSampleRateSupported());
        controller->ShowSampleRateWarning();
        EXPECT_FALSE(controller->IsSampleRateSupported());
        popupShows("posted");
        auto* popup = dynamic_cast<MessagePopup*>(Content()->GetChild("MessagePopup", true));
        // The popup is hidden before the view closes. Built components can survive into the next
        // host view, so without this the second check could pass on a popup that had merely stayed
        // visible.
        popup->setVisible(false);
    });
    view->release();
    // The new pointer replaces the released one in the member, so TearDown releases the second
    // view and not the first again.
    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    OnMessageThread([&] { popupShows("a new view"); });
}

// The store finds the editor's message box for its controller's messages once the editor is built
// (its pack page holding the store's fonts and colours from the GUI's constants),
// and names the scrolling view of its pack lists that this editor does not have, once per built
// store (a new host view on the same editor finds nothing again).
TEST_F(EditorRebuild, TheStoreKeepsTheEditorsMessagePopupAndNamesTheViewportItLacks)
{
    // A SafePointer turns null when its component is deleted. A raw pointer could match by chance
    // if a new store were allocated at the old one's address.
    juce::Component::SafePointer<juce::Component> first;
    for (const char* stage : {"first view", "a new view"}) {
        SCOPED_TRACE(stage);
        // The capture starts before createView because the message is logged while the editor is
        // built. A fresh one in each pass keeps the first view's warning out of the second view's
        // count.
        ZephTest::LogCapture log({"browser", "gui"});
        if (view != nullptr)
            view->release();
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        bool sameStore = false;
        OnMessageThread([&] {
            auto* store = dynamic_cast<Kestova::SoundStore::SoundStore*>(Content()->GetChild("Sound Store", true));
            ASSERT_NE(store, nullptr);
            // Compared before `first` is filled. In the first pass it is null, which gives false;
            // in the second it still holds the first store, which gives true if that store was
            // kept.
            sameStore = first.getComponent() == store;
            if (first == nullptr)
                first = store;
            auto* popup = dynamic_cast<MessagePopup*>(Content()->GetChild("MessagePopup", true));
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(store->GetMessagePopup(), popup);
            EXPECT_EQ(store->GetBanksViewport(), nullptr);
            // The pack page keeps the store's text styles from the GUI's constants.
            auto* page =
                dynamic_cast<Kestova::SoundStore::PackInfoViewer*>(Content()->GetChild("Pack Info Viewer", true));
            ASSERT_NE(page, nullptr);
            const auto& styles = page->GetTextStyles();
            EXPECT_EQ(styles.fonts, (std::map<std::string, std::string>{{"STORE_BOLD_FONT", "DejaVu Sans Bold"},
                                                                         {"STORE_FONT", "DejaVu Sans"}}));
            // The exact size rules out extra entries, and stopping here keeps the at() calls below
            // from being tried on an incomplete map.
            ASSERT_EQ(styles.colours.size(), 2u);
            EXPECT_EQ(styles.colours.at("STORE_TEXT_COLOR"), juce::Colour(0xFFE6E9ECu));
            EXPECT_EQ(styles.colours.at("STORE_BRIGHT_TEXT_COLOR"), juce::Colour(0xFFFFFFFFu));
        });
        EXPECT_EQ(sameStore, std::string(stage) == "a new view") << "the built store is kept";
        const std::vector<std::string> once{"No ZoomableComponent named 'Sound Banks Viewport' found"};
        // The first pass expects exactly one warning, the second none: the look-up belongs to
        // building the store, not to opening a host view.
        EXPECT_EQ(log.Messages("browser", "warning"), sameStore ? std::vector<std::string>{} : once);
        EXPECT_EQ(log.Count("SoundStore: message popup not found !"), 0u);
    }
}

TEST_F(EditorRebuild, TheParameterListLeavesTheMidiHelpersOutUnlessAsked)
{
    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ZephTest::ScratchFolder folder;
    // Writes the list to a file of its own, reads it back whole and answers the text. The two
    // variants use different names, so neither overwrites the other.
    const auto lines = [&](bool helpers) {
        const fs::path path = folder.Path() / (helpers ? "with.txt" : "without.txt");
        bool written = false;
        // The ASSERT macros return without a value, so they have to sit in this inner void lambda;
        // the outer one returns a string.
        OnMessageThread([&] {
            auto* screen = dynamic_cast<Kestova::Zeph::ZephEditorScreen*>(controller->GetViewComp()->GetContent());
            ASSERT_NE(screen, nullptr);
            ASSERT_NE(screen->GetBuilder(), nullptr);
            written = screen->GetBuilder()->WriteParametersInfo(path.string(), helpers);
        });
        EXPECT_TRUE(written);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string without = lines(false);
    const std::string with = lines(true);
    EXPECT_NE(without.find("Param: Master_Volume"), std::string::npos) << without.substr(0, 400);
    EXPECT_NE(without.find("Param: Minimalistic View"), std::string::npos) << "the internal ones follow";
    EXPECT_NE(without.find(" ---- Off\n"), std::string::npos) << "item names under their parameter";
    EXPECT_EQ(without.find("MIDI CC helper "), std::string::npos);
    EXPECT_NE(with.find("MIDI CC helper "), std::string::npos);
    // Asking for the helpers must add to the list, not swap other lines for them.
    EXPECT_GT(with.size(), without.size());
}

// The main section's "SOUND_DESIGN_MODE" tells the screen whether the preset manager is in
// sound-design mode when the editor is built, also when it is rebuilt in the open view.
TEST_F(EditorRebuild, TheSoundDesignConstantFollowsThePresetManagersModeAtEachBuild)
{
    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    // Reads the constant from the builder of the screen shown now. A missing screen, builder or
    // constant gives -1.0, which can't be mistaken for off (0.0) or on (1.0).
    const auto constant = [&] {
        auto* screen = dynamic_cast<Kestova::Zeph::ZephEditorScreen*>(Content());
        if (screen == nullptr || screen->GetBuilder() == nullptr)
            return -1.0;
        const auto& constants = screen->GetBuilder()->GetContext().mConstants;
        const auto found = constants.find("SOUND_DESIGN_MODE");
        return found == constants.end() ? -1.0 : found->second;
    };
    OnMessageThread([&] {
        EXPECT_EQ(constant(), 0.0) << "a new editor, not in sound-design mode";
        for (const bool soundDesign : {true, false}) {
            // The mode is set before the rebuild because the constant is given its value when the
            // GUI is built. Going to true and then to false shows that it follows both ways.
            controller->GetPresetManager()->SetSoundDesignMode(soundDesign);
            EXPECT_TRUE(controller->RebuildGUI());
            EXPECT_EQ(constant(), soundDesign ? 1.0 : 0.0) << "rebuilt in sound-design mode " << soundDesign;
        }
    });
}

// A controller whose command console the test opens (a stand-alone host would).
class ConsoleController : public ZephTest::BundleController
{
public:
    // Must be called before Console(), which dereferences the pointer. A second call would replace
    // the console made by the first.
    void OpenConsole(const std::string& folder)
    {
        mConsole = std::make_unique<Kestova::WrapperLib::ControllerConsole>(*this, folder);
    }
    Kestova::WrapperLib::ControllerConsole& Console() { return *mConsole; }
};

// Takes part 1 through empty, filled, emptied and filled again, asking for the same completion at
// each step. Names kept from the earlier instrument would show at the third step, where the answer
// must be empty.
TEST(ConsoleNames, APartThatChangesInstrumentIsCompletedWithItsNewNames)
{
    constexpr std::int32_t kZephV = 51;
    ZephTest::Vst3::HostContext host;
    auto* controller = new ConsoleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    ZephTest::ScratchFolder folder;
    std::string filled;
    std::string emptied;
    std::string again;
    OnMessageThread([&] {
        controller->OpenConsole(folder.Path().string());
        EXPECT_EQ(controller->Console().CompleteParamName(1, "Filter_F"), "") << "an empty part has no names";
        controller->PreloadEngine(1, kZephV);
        filled = controller->Console().CompleteParamName(1, "Filter_F");
        // Engine 0 empties the part; the completion after it must equal the answer given before
        // anything was loaded.
        controller->PreloadEngine(1, 0);
        emptied = controller->Console().CompleteParamName(1, "Filter_F");
        controller->PreloadEngine(1, kZephV);
        again = controller->Console().CompleteParamName(1, "Filter_F");
    });
    // A search, not an equality, because "Filter_F" may complete to more than one name. The last
    // answer, however, must equal the first one exactly.
    EXPECT_NE(filled.find("Filter_Freq"), std::string::npos) << filled;
    EXPECT_EQ(emptied, "") << "the names of the instrument the part no longer holds";
    EXPECT_EQ(again, filled);
    controller->terminate();
    controller->release();
}

} // namespace
