// The tutorial editor as a tutorial writer meets it: the product's editor (controller initialised
// on the built bundle) shown on the test display with the tutorial-editor marker file in the
// shared data folder, driven with the X server's test pointer and keyboard (XTEST) and read back
// from the screen. The preset toolbar's menu offers "Open Tuto Editor Window " and opens the
// window; its menu's "New" prompts for a name and creates the tutorial in the user's folder; with
// "Component Selection" on, a click on a knob of the running screen names it in the step's
// component list and frames it; with "Zones Selection" on, a drag on the overlay over the running
// screen draws a zone, which "Save Zones" gives the step; a preset is saved for the step; "Save"
// writes them into the file; "Check Spell" finds a slip with the bundle's dictionaries; and "Run
// Tuto" plays the edited tutorial on the running screen: its box shows the step's title and text,
// its overlay darkens all but the zone and the knob, and the step's preset is loaded.

#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/Tutorials/TutoFocusComponent.h"
#include "jucekestovalib/src/Tutorials/TutoTextDisplay.h"
#include "jucekestovalib/src/Tutorials/TutoZoneSelection.h"
#include "jucekestovalib/src/Tutorials/TutorialAction.h"
#include "jucekestovalib/src/Tutorials/editor/TutoEditorWindow.h"
#include "basictools/resources/Resources.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "jucekestovalib/widgets/ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/editor/FactoryBankRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

void PrepareTestDisplay();

namespace tutorial_editor_window_test {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using ZephTest::BundleController;
namespace XWindow = Zeph::HostTool::XWindow;
namespace fs = std::filesystem;

using ZephTest::OnMessageThread;

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Waits until `done` (asked on the message thread) holds; false after about 20 s (or `tries` steps).
bool WaitFor(const std::function<bool()>& done, int tries = 1000)
{
    for (int i = 0; i < tries; ++i) {
        bool met = false;
        OnMessageThread([&] { met = done(); });
        if (met)
            return true;
        Pause();
    }
    return false;
}

// Every mouse event the editor's components receive, as one line each (message thread), so that a
// gesture that went wrong shows what the components saw of it.
class MouseLog : public juce::MouseListener
{
public:
    void mouseDown(const juce::MouseEvent& e) override { Add("down", e); }
    void mouseDrag(const juce::MouseEvent& e) override { Add("drag", e); }
    void mouseUp(const juce::MouseEvent& e) override { Add("up", e); }
    void mouseMove(const juce::MouseEvent& e) override { Add("move", e); }
    void mouseEnter(const juce::MouseEvent& e) override { Add("enter", e); }
    void mouseExit(const juce::MouseEvent& e) override { Add("exit", e); }
    std::string text;

private:
    void Add(const char* what, const juce::MouseEvent& e)
    {
        const juce::Point<int> at = e.getScreenPosition();
        text += std::string(what) + " " + (e.eventComponent != nullptr ? e.eventComponent->getName().toStdString() : "?") +
                " at " + std::to_string(at.x) + "," + std::to_string(at.y) + " buttons " +
                std::to_string(e.mods.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers) + " t " +
                std::to_string(juce::Time::getMillisecondCounter() % 100000) + "\n";
    }
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TutorialEditorWindow : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    void SetUp() override
    {
        PrepareTestDisplay();
        const std::string shared = Kestova::Resources::GetInstance()->GetProgramDataFolder();
        ASSERT_FALSE(shared.empty());
        marker = fs::path(shared) / "Kestova" / "tutoeditormode.txt";
        fs::create_directories(marker.parent_path());
        std::ofstream(marker) << "1";
        ZephTest::CopyFactoryBank(root.Path());
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            ZephTest::OpenBrowserOver(*controller, root.Path());
        });
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        OnMessageThread([&] {
            top = controller->GetViewComp();
            ASSERT_NE(top, nullptr);
            content = dynamic_cast<DeclarativeUI::SmartComponent*>(top->GetContent());
            ASSERT_NE(content, nullptr);
            toolbar = dynamic_cast<BrowserToolbarPreset*>(content->GetChild("Preset Toolbar", true));
            zones = dynamic_cast<TutoZoneSelection*>(content->GetChild("Tuto Zones Selection", true));
            top->setTopLeftPosition(0, 0);
            top->addToDesktop(0);
            top->setVisible(true);
            editorWindow = reinterpret_cast<unsigned long>(top->getPeer()->getNativeHandle());
        });
        ASSERT_NE(toolbar, nullptr);
        ASSERT_NE(zones, nullptr);
        ASSERT_TRUE(XWindow::Open());
        XWindow::ParkPointer();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    void TearDown() override
    {
        XWindow::ParkPointer();
        if (view != nullptr) {
            OnMessageThread([&] {
                if (top != nullptr && top->isOnDesktop())
                    top->removeFromDesktop();
            });
            view->release();
        }
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
        std::error_code error;
        fs::remove(marker, error);
    }

    // Waits until the window's picture shows what `shows` looks for; false after about 10 s.
    bool WaitForPicture(unsigned long window, const std::function<bool(const juce::Image&)>& shows)
    {
        for (int i = 0; i < 500; ++i) {
            const juce::Image now = Screen(window);
            if (now.isValid() && shows(now))
                return true;
            Pause();
        }
        return false;
    }

    juce::Image Screen(unsigned long window)
    {
        return WidgetScreen::Picture(window);
    }
    void Keep(const juce::Image& image, const std::string& name)
    {
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep != '\0')
            ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / (name + ".png"));
    }
    // The window pixel of a point of `target`.
    juce::Point<int> At(juce::Component& target, int dx, int dy)
    {
        juce::Point<int> at;
        OnMessageThread([&] {
            const juce::Point<int> local(dx >= 0 ? dx : target.getWidth() / 2, dy >= 0 ? dy : target.getHeight() / 2);
            at = target.getTopLevelComponent()->getLocalPoint(&target, local);
        });
        return at;
    }
    void Click(unsigned long window, juce::Component& target, int dx = -1, int dy = -1)
    {
        const juce::Point<int> at = At(target, dx, dy);
        ASSERT_TRUE(XWindow::Move(window, at.x, at.y, Pause));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, true, Pause));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, false, Pause));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    void Tap(const std::string& key)
    {
        std::string error;
        ASSERT_TRUE(XWindow::Key(key, XWindow::KeyAction::kTap, Pause, error)) << error;
    }
    static bool MenuShown() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }
    // The text rows of a menu's picture (bands of rows holding bright pixels), top to bottom.
    static std::vector<juce::Range<int>> TextRows(const juce::Image& menu)
    {
        std::vector<juce::Range<int>> rows;
        int start = -1;
        for (int y = 0; y <= menu.getHeight(); ++y) {
            int bright = 0;
            for (int x = 0; y < menu.getHeight() && x < menu.getWidth(); ++x)
                bright += menu.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
            if (bright >= 2 && start < 0)
                start = y;
            if (bright < 2 && start >= 0) {
                if (y - start >= 5)
                    rows.emplace_back(start, y);
                start = -1;
            }
        }
        return rows;
    }
    // Opens the menu with a click on `button` and clicks the item on text row `row` (from the
    // end when negative: -1 the last).
    void ChooseFromMenu(unsigned long window, juce::Component& button, int row)
    {
        Click(window, button);
        ASSERT_TRUE(WaitFor(MenuShown)) << "the menu opened";
        // JUCE's menu takes a release within 250 ms of its window's creation for no choice.
        const auto opened = std::chrono::steady_clock::now();
        unsigned long menuWindow = 0;
        int w = 0;
        OnMessageThread([&] {
            // The menu is the desktop's newest window.
            juce::Desktop& desktop = juce::Desktop::getInstance();
            juce::Component* menu = desktop.getComponent(desktop.getNumComponents() - 1);
            if (menu != nullptr && menu->getPeer() != nullptr) {
                menuWindow = reinterpret_cast<unsigned long>(menu->getPeer()->getNativeHandle());
                w = menu->getWidth();
            }
        });
        ASSERT_NE(menuWindow, 0u);
        // The menu's rows once it is painted: two pictures in a row show the same text rows.
        juce::Image picture;
        std::vector<juce::Range<int>> rows;
        WaitForPicture(menuWindow, [&](const juce::Image& now) {
            std::vector<juce::Range<int>> seen = TextRows(now);
            const bool painted = !seen.empty() && seen == rows;
            picture = now;
            rows = std::move(seen);
            return painted;
        });
        Keep(picture, "tutorial-editor-menu-" + std::to_string(++menus));
        const int index = row < 0 ? static_cast<int>(rows.size()) + row : row;
        ASSERT_TRUE(index >= 0 && index < static_cast<int>(rows.size())) << rows.size() << " rows";
        const int y = rows[static_cast<std::size_t>(index)].getStart() + rows[static_cast<std::size_t>(index)].getLength() / 2;
        ASSERT_TRUE(XWindow::Move(menuWindow, w / 2, y, Pause));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::this_thread::sleep_until(opened + std::chrono::milliseconds(300));
        ASSERT_TRUE(XWindow::Button(menuWindow, 1, w / 2, y, true, Pause));
        ASSERT_TRUE(XWindow::Button(menuWindow, 1, w / 2, y, false, Pause));
        ASSERT_TRUE(WaitFor([] { return !MenuShown(); })) << "the menu closed";
    }

    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    fs::path marker;
    BundleController* controller = nullptr;
    IPlugView* view = nullptr;
    Kestova::WrapperLib::JucedViewComp* top = nullptr;
    DeclarativeUI::SmartComponent* content = nullptr;
    BrowserToolbarPreset* toolbar = nullptr;
    TutoZoneSelection* zones = nullptr;
    unsigned long editorWindow = 0;
    int menus = 0;
};

TEST_F(TutorialEditorWindow, AStepIsWrittenOverTheRunningScreenAndPlayed)
{
    // The preset toolbar's menu: its last item opens the editor.
    // Its items' rows from the end: "Meter Peak Reset", then "Open Tuto Editor Window ".
    ChooseFromMenu(editorWindow, *toolbar->GetSettingsButton(), -2);
    ASSERT_TRUE(WaitFor([&] { return toolbar->GetTutorialEditorWindow() != nullptr; })) << "the editor opened";
    auto* window = dynamic_cast<TutoEditor::TutoEditorWindow*>(toolbar->GetTutorialEditorWindow());
    ASSERT_NE(window, nullptr) << "the tutorials library's editor window";
    TutoEditor::ContentWindow* editor = nullptr;
    unsigned long editorPeer = 0;
    OnMessageThread([&] {
        editor = &window->GetContent();
        EXPECT_EQ(window->getName(), "Tutorial Editor");
        // Moved aside, as a writer would, so that it leaves the screen's left and top free.
        window->setBounds(700, 300, 1200, 880);
        editorPeer = reinterpret_cast<unsigned long>(window->getPeer()->getNativeHandle());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    TutoEditor::TutoEditorToolbar& bar = editor->GetToolbar();
    TutoEditor::TutoStepEditor& step = editor->GetStepEditor();

    // "New", a name, "Save": the tutorial is made in the user's folder and loaded.
    ChooseFromMenu(editorPeer, bar.menuButton, 0);
    ASSERT_TRUE(WaitFor([&] { return bar.titleEditor.isShowing(); })) << "the naming prompt showed";
    // The first click activates the window (X gives it the keyboard a moment later); the field
    // takes the keyboard on a click in the active window.
    Click(editorPeer, bar.titleEditor);
    WaitFor([&] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }, 100);
    if (!WaitFor([&] { return bar.titleEditor.hasKeyboardFocus(true); }, 50))
        Click(editorPeer, bar.titleEditor);
    const bool focused = WaitFor([&] { return bar.titleEditor.hasKeyboardFocus(true); }, 100);
    Keep(Screen(editorPeer), "tutorial-editor-prompt");
    if (focused) {
        std::string error;
        ASSERT_TRUE(XWindow::Type("Hosted Tour", Pause, error)) << error;
    } else {
        // On this X server without a window manager the new window is not given the keyboard
        // (the field's click reaches it, the keys do not): the name is entered as typing would.
        OnMessageThread([&] {
            std::cout << "The name field has no keyboard here (window focused: "
                      << (window->getPeer() != nullptr && window->getPeer()->isFocused()) << "); typed in place.\n";
            bar.titleEditor.insertTextAtCaret("Hosted Tour");
        });
    }
    ASSERT_TRUE(WaitFor([&] { return bar.titleEditor.getText() == "Hosted Tour"; }));
    Click(editorPeer, bar.promptSaveButton);
    TutoEditor::TutoEditorController& tutorials = window->GetController();
    ASSERT_TRUE(WaitFor([&] { return tutorials.tutorialLoaded; })) << "the tutorial was made and loaded";
    std::string file;
    OnMessageThread([&] {
        file = tutorials.GetCurrentFile();
        EXPECT_EQ(bar.nameLabel.getText(), "Hosted Tour");
        EXPECT_EQ(tutorials.steps.size(), 1u);
    });
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::path(file).parent_path().filename(), "tutorials");

    // "Component Selection", then a click on the master volume knob of the running screen.
    Click(editorPeer, step.componentButton);
    ASSERT_TRUE(WaitFor([&] { return tutorials.componentPickMode; }));
    juce::Component* knob = nullptr;
    OnMessageThread([&] { knob = content->GetChild("Master_Volume", true); });
    ASSERT_NE(knob, nullptr);
    Click(editorWindow, *knob);
    ASSERT_TRUE(WaitFor([&] { return step.componentsLabel.getText() == "Components: Master_Volume"; }))
        << step.componentsLabel.getText();
    OnMessageThread([&] {
        EXPECT_EQ(tutorials.GetCurrentStep()->mComponents, std::vector<std::string>{"Master_Volume"});
        EXPECT_EQ(tutorials.GetHighlighted().size(), 1u);
    });
    Click(editorPeer, step.componentButton);
    ASSERT_TRUE(WaitFor([&] { return !tutorials.componentPickMode; }));

    // "Zones Selection": the overlay covers the running screen; a drag draws a zone.
    const juce::Image before = Screen(editorWindow);
    Click(editorPeer, step.zonesButton);
    ASSERT_TRUE(WaitFor([&] { return zones->isShowing(); })) << "the overlay showed";
    // The press goes to the overlay once it is drawn over the screen: its dimming shows first.
    const juce::Point<int> dimmedAt = At(*zones, 150, 500);
    ASSERT_TRUE(WaitForPicture(editorWindow, [&](const juce::Image& now) {
        return now.getPixelAt(dimmedAt.x, dimmedAt.y).getBrightness()
               < before.getPixelAt(dimmedAt.x, dimmedAt.y).getBrightness() * 0.75f;
    })) << "the overlay was drawn";
    const juce::Point<int> from = At(*zones, 300, 200);
    MouseLog mouseLog;
    OnMessageThread([&] { juce::Desktop::getInstance().addGlobalMouseListener(&mouseLog); });
    ASSERT_TRUE(XWindow::Press(editorWindow, 1, from.x, from.y, 180, 120, Pause));
    const bool drew = WaitFor([&] { return zones->zones.getNumRectangles() == 1; }, 200);
    OnMessageThread([&] { juce::Desktop::getInstance().removeGlobalMouseListener(&mouseLog); });
    Keep(Screen(editorWindow), "tutorial-editor-drag");
    std::string under;
    OnMessageThread([&] {
        juce::Component* at = top->getComponentAt(from);
        under = at != nullptr ? at->getName().toStdString() : std::string("none");
        under += " / overlay at " + zones->getScreenBounds().toString().toStdString() + " top at " +
                 top->getScreenBounds().toString().toStdString() + " point " + from.toString().toStdString();
    });
    ASSERT_TRUE(drew) << "the drag drew a zone; under the press: " << under << "; the mouse events:\n" << mouseLog.text;
    juce::Rectangle<int> drawn;
    OnMessageThread([&] { drawn = zones->zones.getRectangle(0); });
    EXPECT_NEAR(drawn.getX(), 300, 2);
    EXPECT_NEAR(drawn.getY(), 200, 2);
    EXPECT_NEAR(drawn.getWidth(), 180, 4);
    EXPECT_NEAR(drawn.getHeight(), 120, 4);
    const juce::Point<int> zoneEdge = At(*zones, 390, 200);
    WaitForPicture(editorWindow, [&](const juce::Image& now) {
        return now.getPixelAt(zoneEdge.x, zoneEdge.y).getRed() > 200;
    });
    const juce::Image overlaid = Screen(editorWindow);
    Keep(overlaid, "tutorial-editor-zone");
    ASSERT_TRUE(overlaid.isValid());
    const juce::Point<int> inside = At(*zones, 390, 260), outside = At(*zones, 150, 500), edge = At(*zones, 390, 200);
    // The zone shows the screen as it is; outside it is darkened; its edge is red.
    EXPECT_GT(overlaid.getPixelAt(edge.x, edge.y).getRed(), 200);
    EXPECT_LT(overlaid.getPixelAt(edge.x, edge.y).getGreen(), 60);
    // Outside: a panel's ground, dimmed by about half; inside: as it was.
    ASSERT_GT(before.getPixelAt(outside.x, outside.y).getBrightness(), 0.04f);
    EXPECT_LT(overlaid.getPixelAt(outside.x, outside.y).getBrightness(),
              before.getPixelAt(outside.x, outside.y).getBrightness() * 0.75f);
    EXPECT_NEAR(overlaid.getPixelAt(inside.x, inside.y).getBrightness(),
                before.getPixelAt(inside.x, inside.y).getBrightness(), 0.05f);
    Click(editorPeer, step.zonesButton);
    ASSERT_TRUE(WaitFor([&] { return !zones->isVisible(); }));
    OnMessageThread([&] { EXPECT_EQ(tutorials.GetCurrentStep()->mZones.size(), 1u); });
    Keep(Screen(editorPeer), "tutorial-editor-window");

    // A preset chosen with the toolbar's next button, then "Save current state as preloaded
    // preset": the sound goes to the step's preset file.
    std::string previousName;
    OnMessageThread([&] { previousName = controller->Presets().GetCurrentPresetId().mName; });
    Click(editorWindow, *toolbar->GetNextButton());
    ASSERT_TRUE(WaitFor([&] {
        const std::string name = controller->Presets().GetCurrentPresetId().mName;
        return !name.empty() && name != previousName;
    })) << "a preset was loaded";
    Click(editorPeer, step.presetButton);
    const fs::path preset = root.Path() / "Zeph V" / "Tutorials" / "Hosted Tour_Step0";
    const bool written = WaitFor([&] { return fs::is_regular_file(preset); }, 500);
    std::string why;
    OnMessageThread([&] { why = tutorials.GetLastError() + " / step preset " + tutorials.GetCurrentStep()->mPresetPath; });
    ASSERT_TRUE(written) << preset << ": " << why;
    OnMessageThread([&] {
        EXPECT_EQ(tutorials.GetCurrentStep()->mPresetPath, "/Zeph V/Tutorials/Hosted Tour_Step0");
        EXPECT_EQ(step.presetLabel.getText(), "Preload preset: /Zeph V/Tutorials/Hosted Tour_Step0");
    });

    // "Save": the component, the zone and the preset are in the file.
    Click(editorPeer, bar.saveButton);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(file).find("<zone") != std::string::npos; })) << ReadFile(file);
    const std::string saved = ReadFile(file);
    EXPECT_NE(saved.find("components=\"Master_Volume\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("preset=\"/Zeph V/Tutorials/Hosted Tour_Step0\""), std::string::npos) << saved;

    // "Add Text", a text with a slip, "Check Spell": the bundle's dictionaries find it.
    Click(editorPeer, step.addTextButton);
    ASSERT_TRUE(WaitFor([&] { return step.GetRows().size() == 1; })) << "a text row was added";
    OnMessageThread([&] { step.GetRows()[0]->textEditor.setText("Teh filter opens.", true); });
    ASSERT_TRUE(WaitFor([&] { return tutorials.GetCurrentStep()->mTexts.at(0).mText == "Teh filter opens."; }));
    Click(editorPeer, step.spellButton);
    ASSERT_TRUE(WaitFor([&] { return step.GetWarningLines().size() == 1; })) << "one warning line";
    OnMessageThread([&] {
        EXPECT_TRUE(step.GetWarningLines()[0]->getText().startsWith("Teh -> ")) << step.GetWarningLines()[0]->getText();
    });
    Keep(Screen(editorPeer), "tutorial-editor-spelling");

    // The step's title, written in its field as the text was.
    OnMessageThread([&] { step.titleEditor.setText("Filter Sweep", true); });
    ASSERT_TRUE(WaitFor([&] { return tutorials.GetCurrentStep()->mTitle == "Filter Sweep"; }));
    OnMessageThread([&] {
        ASSERT_EQ(editor->GetItems().size(), 1u);
        EXPECT_EQ(editor->GetItems()[0]->titleLabel.getText(), "Filter Sweep") << "the step list follows the title";
    });

    // Another preset before the run, so that the step's own file is seen to come in when it plays.
    std::string stepSound;
    OnMessageThread([&] { stepSound = controller->Presets().GetCurrentPresetId().mName; });
    Click(editorWindow, *toolbar->GetNextButton());
    ASSERT_TRUE(WaitFor([&] { return controller->Presets().GetCurrentPresetId().mName != stepSound; }))
        << "another preset was loaded";

    // "Run Tuto" (the menu's last item) plays the edited tutorial on the product screen.
    TutorialAction* player = tutorials.tutorialAction;
    ASSERT_NE(player, nullptr) << "the product screen has its tutorial player";
    TutoFocusComponent* focus = player->GetFocusOverlay();
    ASSERT_NE(focus, nullptr);
    juce::Component* box = nullptr;
    OnMessageThread([&] { box = content->GetChild("Tutorial_Main", true); });
    ASSERT_NE(box, nullptr);
    const auto sum = [](juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
    const auto same = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 4 && std::abs(a.getGreen() - b.getGreen()) <= 4 &&
               std::abs(a.getBlue() - b.getBlue()) <= 4;
    };
    const auto darkened = [&](juce::Colour before, juce::Colour after) {
        return sum(before) > 30 && sum(after) * 10 < sum(before) * 7;
    };
    const juce::Point<int> zoneInside[] = {At(*zones, 390, 260), At(*zones, 320, 220), At(*zones, 460, 300)};
    const juce::Point<int> zoneOutside[] = {At(*zones, 150, 500), At(*zones, 300 - 30, 260), At(*zones, 390, 200 + 120 + 30)};
    const juce::Point<int> knobCentre = At(*knob, -1, -1);
    std::vector<juce::Point<int>> probed(std::begin(zoneInside), std::end(zoneInside));
    probed.insert(probed.end(), std::begin(zoneOutside), std::end(zoneOutside));
    probed.push_back(knobCentre);
    // The screen before the run, once the preset just loaded is drawn: five pictures in a row
    // agree at every probe.
    juce::Image idle;
    int agreeing = 0;
    ASSERT_TRUE(WaitForPicture(editorWindow, [&](const juce::Image& now) {
        const bool agrees = idle.isValid() && std::all_of(probed.begin(), probed.end(), [&](juce::Point<int> p) {
            return same(idle.getPixelAt(p.x, p.y), now.getPixelAt(p.x, p.y));
        });
        agreeing = agrees ? agreeing + 1 : 0;
        idle = now;
        return agreeing >= 4;
    })) << "the screen settled before the run";
    ChooseFromMenu(editorPeer, bar.menuButton, -1);
    ASSERT_TRUE(WaitFor([&] { return player->GetCurrentStep() != nullptr && focus->isShowing() && box->isShowing(); }))
        << "the tutorial started";
    std::vector<std::string> shown;
    std::string title;
    juce::Rectangle<int> knobArea;
    std::vector<juce::Rectangle<int>> textBands;
    OnMessageThread([&] {
        ASSERT_GE(player->GetCurrentTutorialIndex(), 0);
        EXPECT_EQ(player->GetTutorials().at(static_cast<std::size_t>(player->GetCurrentTutorialIndex())).mPath, file);
        const TutorialScreen& screen = player->GetCurrentStep()->mScreen;
        ASSERT_EQ(screen.mZones.size(), 1u);
        EXPECT_EQ(screen.mComponents, "Master_Volume");
        // The focus frames the drawn zone and the picked knob.
        const juce::Rectangle<int> zone = focus->getLocalArea(zones, drawn);
        EXPECT_TRUE(focus->GetFocusRectangles().containsRectangle(zone.reduced(2)))
            << zone.toString() << " in " << focus->GetFocusRectangles().getBounds().toString();
        knobArea = focus->getLocalArea(knob, knob->getLocalBounds());
        EXPECT_TRUE(focus->GetFocusRectangles().containsPoint(knobArea.getCentre())) << knobArea.toString();
        if (auto* label = dynamic_cast<DeclarativeUI::SmartComponent*>(content->GetChild("Tutorial_Title", true)))
            title = label->GetText();
        // The box's texts: the step's title, then its text.
        if (auto* display = player->GetTextDisplay()) {
            for (juce::Component* child : display->getChildren())
                if (auto* paragraph = dynamic_cast<DeclarativeUI::SmartComponent*>(child); paragraph != nullptr && paragraph->isShowing()) {
                    shown.push_back(paragraph->GetText());
                    textBands.push_back(top->getLocalArea(paragraph, paragraph->getLocalBounds()));
                }
        }
        // The step's preset file came in (named from the preset root) instead of the one chosen since.
        EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, preset.filename().string());
    });
    EXPECT_EQ(title, "Hosted Tour");
    EXPECT_EQ(shown, (std::vector<std::string>{"Filter Sweep", "Teh filter opens."}));
    // On screen: the zone and the knob as they were, the rest darkened by about half, the box in
    // its ground with the two paragraphs written on it. The picture is taken once all of it shows
    // (the overlay and the box are drawn after the step starts).
    const juce::Point<int> ground = At(*box, 6, -1);
    const auto writtenPixels = [&](const juce::Image& image, const juce::Rectangle<int>& band) {
        int count = 0;
        for (int y = band.getY(); y < band.getBottom(); ++y)
            for (int x = band.getX(); x < std::min(band.getRight(), 690); ++x)
                count += image.getPixelAt(x, y).getBrightness() > 0.45f ? 1 : 0;
        return count;
    };
    juce::Image run;
    WaitForPicture(editorWindow, [&](const juce::Image& now) {
        run = now;
        for (const juce::Point<int>& p : zoneInside)
            if (!same(idle.getPixelAt(p.x, p.y), now.getPixelAt(p.x, p.y)))
                return false;
        for (const juce::Point<int>& p : zoneOutside)
            if (!darkened(idle.getPixelAt(p.x, p.y), now.getPixelAt(p.x, p.y)))
                return false;
        if (!same(idle.getPixelAt(knobCentre.x, knobCentre.y), now.getPixelAt(knobCentre.x, knobCentre.y)) ||
            (now.getPixelAt(ground.x, ground.y).getARGB() & 0xFFFFFFu) != 0x1A1E23u)
            return false;
        return std::all_of(textBands.begin(), textBands.end(),
                           [&](const juce::Rectangle<int>& band) { return writtenPixels(now, band) > 20; });
    });
    ASSERT_TRUE(run.isValid());
    Keep(run, "tutorial-editor-run");
    for (const juce::Point<int>& p : zoneInside)
        EXPECT_TRUE(same(idle.getPixelAt(p.x, p.y), run.getPixelAt(p.x, p.y)))
            << "inside the zone at " << p.toString() << ": " << idle.getPixelAt(p.x, p.y).toString() << " -> "
            << run.getPixelAt(p.x, p.y).toString();
    for (const juce::Point<int>& p : zoneOutside)
        EXPECT_TRUE(darkened(idle.getPixelAt(p.x, p.y), run.getPixelAt(p.x, p.y)))
            << "outside the zone at " << p.toString() << ": " << idle.getPixelAt(p.x, p.y).toString() << " -> "
            << run.getPixelAt(p.x, p.y).toString();
    EXPECT_TRUE(same(idle.getPixelAt(knobCentre.x, knobCentre.y), run.getPixelAt(knobCentre.x, knobCentre.y)))
        << "the knob at " << knobCentre.toString() << ": " << idle.getPixelAt(knobCentre.x, knobCentre.y).toString()
        << " -> " << run.getPixelAt(knobCentre.x, knobCentre.y).toString();
    EXPECT_EQ(run.getPixelAt(ground.x, ground.y).getARGB() & 0xFFFFFFu, 0x1A1E23u)
        << "the box's ground at " << ground.toString() << ": " << run.getPixelAt(ground.x, ground.y).toString();
    ASSERT_EQ(textBands.size(), 2u);
    for (const juce::Rectangle<int>& band : textBands)
        EXPECT_GT(writtenPixels(run, band), 20) << "text written in " << band.toString();
    if (HasFailure())
        ZephGuiTest::WritePng(run, ZephGuiTest::ArtifactFolder() / "tutorial-editor-run.png");

    // The box's Close ends it: the overlay goes.
    OnMessageThread([&] { player->CloseTutorial(); });
    EXPECT_TRUE(WaitFor([&] { return !focus->isVisible() && !box->isVisible(); }));
}

} // namespace tutorial_editor_window_test
