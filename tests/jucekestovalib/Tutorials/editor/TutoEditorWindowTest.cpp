// The tutorial editor's window on a small editor with the real player: the step list mirrors the
// controller, its buttons add and move steps, the step editor edits the current step's texts and
// zones, the toolbar prompts for names and refuses bad ones, and "Run Tuto" plays the edited
// tutorial with the focus on the drawn zone.

#include "jucekestovalib/Tutorials/editor/EditorTestSupport.h"

#include "jucekestovalib/src/Tutorials/editor/TutoEditorWindow.h"

#include <gtest/gtest.h>

namespace {

using namespace TutoEditorTest;
using namespace Kestova::JuceKestovaLib::TutoEditor;
namespace fs = std::filesystem;

template <typename F>
bool WaitFor(F done)
{
    // Up to 10 s: on a loaded machine a posted message or a timer can come late.
    for (int i = 0; i < 2000 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return done();
}

// A click as the button's own (posted) click message gives it.
void Press(juce::Button& button)
{
    bool clicked = false;
    juce::Button::Listener* probe = nullptr;
    struct Probe : juce::Button::Listener
    {
        bool* flag;
        explicit Probe(bool* f) : flag(f) {}
        void buttonClicked(juce::Button*) override { *flag = true; }
    } listener(&clicked);
    probe = &listener;
    juce::Component::SafePointer<juce::Button> alive(&button);
    button.addListener(probe);
    button.triggerClick();
    WaitFor([&] { return clicked || alive == nullptr; });
    if (alive != nullptr)
        button.removeListener(probe);
}

TEST(TutoEditorWindow, TheStepListAndStepEditorFollowTheController)
{
    Editor editor({}, {{"Tour", "<rootnode><screen title=\"First step\" cond=\"next\"><body text=\"One\" style=\"body\"/>"
                                 "<body text=\"Two\" style=\"header\"/></screen><screen title=\"Second\nline\" cond=\"next\"/>"
                                 "</rootnode>"}});
    ASSERT_TRUE(editor.built) << editor.error;
    std::unique_ptr<TutoEditorController> made = editor.MakeController();
    TutoEditorController& controller = *made;
    ContentWindow content(controller);
    content.setSize(900, 600);
    ASSERT_EQ(controller.observers.size(), 2u);
    EXPECT_TRUE(content.GetItems().empty());
    // Layout: three buttons of 80 at x 20, 100, 180 at the bottom; the text list 400 high.
    EXPECT_EQ(content.newStepButton.getBounds(), juce::Rectangle<int>(20, 570, 80, 30));
    EXPECT_EQ(content.moveUpButton.getBounds(), juce::Rectangle<int>(100, 570, 80, 30));
    EXPECT_EQ(content.moveDownButton.getBounds(), juce::Rectangle<int>(180, 570, 80, 30));
    EXPECT_EQ(content.GetStepEditor().textViewport.getBounds(), juce::Rectangle<int>(20, 50, 570, 400));

    controller.LoadTutorial((editor.UserFolder() / "Tour.xml").string());
    ASSERT_EQ(content.GetItems().size(), 2u);
    EXPECT_TRUE(content.GetItems()[0]->IsSelected());
    EXPECT_EQ(content.GetItems()[1]->titleLabel.getText(), "Secondline");
    TutoStepEditor& stepEditor = content.GetStepEditor();
    ASSERT_EQ(stepEditor.GetRows().size(), 2u);
    EXPECT_EQ(stepEditor.GetRows()[1]->slotBox.getText(), "header");
    EXPECT_EQ(stepEditor.titleLabel.getText(), "Step 1 title ");

    // "Add Text": a third row with "header" and an empty text; removing the first renumbers.
    Press(stepEditor.addTextButton);
    ASSERT_EQ(stepEditor.GetRows().size(), 3u);
    EXPECT_EQ(controller.GetCurrentStep()->mTexts.back().mSlot, 1);
    Press(stepEditor.GetRows()[0]->removeButton);
    ASSERT_EQ(stepEditor.GetRows().size(), 2u);
    EXPECT_EQ(stepEditor.GetRows()[0]->textEditor.getText(), "Two");
    stepEditor.GetRows()[1]->textEditor.setText("Typed", true);
    EXPECT_TRUE(WaitFor([&] { return controller.GetCurrentStep()->mTexts[1].mText == "Typed"; }));

    // A click on the second row makes it current; "Move Up" puts it first, in the file too.
    content.GetItems()[1]->triggerClick();
    ASSERT_TRUE(WaitFor([&] { return controller.GetCurrentPosition() == 1; }));
    EXPECT_TRUE(content.GetItems()[1]->IsSelected());
    Press(content.moveUpButton);
    EXPECT_EQ(controller.GetCurrentPosition(), 0);
    Press(content.moveUpButton);
    EXPECT_EQ(controller.GetCurrentPosition(), 0) << "the first stays first";
    Press(content.newStepButton);
    EXPECT_EQ(controller.steps.size(), 3u);
    ASSERT_TRUE(controller.SaveTutorial());
    const std::string saved = ReadFile(editor.UserFolder() / "Tour.xml");
    EXPECT_LT(saved.find("Second"), saved.find("No Title"));
    EXPECT_LT(saved.find("No Title"), saved.find("First step"));

    // "Zones Selection" twice: the overlay shows, then hides and the step keeps the zones.
    Press(stepEditor.zonesButton);
    EXPECT_TRUE(editor.zones->isVisible());
    EXPECT_EQ(stepEditor.zonesButton.getButtonText(), "Save Zones");
    editor.zones->zones.add(juce::Rectangle<int>(10, 20, 30, 40));
    Press(stepEditor.zonesButton);
    EXPECT_FALSE(editor.zones->isVisible());
    EXPECT_EQ(stepEditor.zonesButton.getButtonText(), "Zones Selection");
    EXPECT_EQ(controller.GetCurrentStep()->mZones, (std::vector<juce::Rectangle<int>>{{10, 20, 30, 40}}));
}

TEST(TutoEditorWindow, TheToolbarPromptsForANameRefusesBadOnesAndRunsTheEditedTutorial)
{
    Editor editor;
    ASSERT_TRUE(editor.built) << editor.error;
    std::unique_ptr<TutoEditorController> made = editor.MakeController();
    TutoEditorController& controller = *made;
    ContentWindow content(controller);
    content.setSize(1500, 600);
    TutoEditorToolbar& toolbar = content.GetToolbar();
    toolbar.setSize(1000, 30);
    EXPECT_EQ(toolbar.menuButton.getBounds(), juce::Rectangle<int>(0, 0, 200, 30));
    EXPECT_EQ(toolbar.nameLabel.getBounds(), juce::Rectangle<int>(200, 0, 600, 30));
    EXPECT_EQ(toolbar.saveButton.getBounds(), juce::Rectangle<int>(800, 0, 200, 30));

    // "Run Tuto" without a tutorial does nothing.
    toolbar.RunMenuItem(6);
    EXPECT_EQ(editor.action->GetCurrentTutorialIndex(), -1);

    // "New": the prompt replaces the bar; bad names are refused with a message.
    int shownItems = 0;
    TutoEditorToolbar::MenuRunnerSlot() = [&](juce::PopupMenu& menu, juce::Component&) {
        for (juce::PopupMenu::MenuItemIterator item(menu); item.next();)
            ++shownItems;
        return 1;
    };
    Press(toolbar.menuButton);
    TutoEditorToolbar::MenuRunnerSlot() = nullptr;
    EXPECT_GT(shownItems, 6);
    EXPECT_TRUE(toolbar.titleEditor.isVisible());
    EXPECT_FALSE(toolbar.menuButton.isVisible());
    EXPECT_FALSE(content.GetStepEditor().isVisible());
    for (const char* refused : {"../x", "CON", "a/b"}) {
        toolbar.titleEditor.setText(refused, false);
        Press(toolbar.promptSaveButton);
        EXPECT_TRUE(toolbar.existsLabel.isVisible()) << refused;
        EXPECT_FALSE(toolbar.existsLabel.getText().isEmpty()) << refused;
        EXPECT_TRUE(toolbar.titleEditor.isVisible()) << refused;
    }
    toolbar.titleEditor.setText("My Tour", false);
    Press(toolbar.promptSaveButton);
    EXPECT_FALSE(toolbar.existsLabel.isVisible());
    EXPECT_TRUE(toolbar.menuButton.isVisible());
    EXPECT_EQ(toolbar.nameLabel.getText(), "My Tour");
    ASSERT_TRUE(fs::is_regular_file(editor.UserFolder() / "My Tour.xml"));
    // The same name again: "Name already exists".
    toolbar.RunMenuItem(1);
    Press(toolbar.promptSaveButton);
    EXPECT_EQ(toolbar.existsLabel.getText(), "Name already exists, save under another name.");
    Press(toolbar.cancelButton);

    // The step: the oscillator knob picked, a zone drawn; "Run Tuto" plays it with the focus there.
    Press(content.GetStepEditor().componentButton);
    SmartComponent* osc = editor.Component("Osc Knob");
    controller.onSmartComponentClicked(osc, ZephGuiTest::MouseEventOn(*osc, {5, 5}, {5, 5}));
    EXPECT_EQ(content.GetStepEditor().componentsLabel.getText(), "Components: Osc Knob");
    Press(content.GetStepEditor().zonesButton);
    ZephGuiTest::MouseEventBuilder mouse(*editor.zones);
    mouse.Down(200, 100);
    mouse.Drag(260, 150);
    mouse.Up(260, 150);
    Press(content.GetStepEditor().zonesButton);
    toolbar.RunMenuItem(6);
    EXPECT_EQ(editor.action->GetCurrentTutorialIndex(), controller.currentTutorialIndex);
    ASSERT_NE(editor.action->GetCurrentStep(), nullptr);
    const auto& shown = editor.action->GetCurrentStep()->mScreen;
    EXPECT_EQ(shown.mComponents, "Osc Knob");
    ASSERT_EQ(shown.mZones.size(), 1u);
    EXPECT_EQ(shown.mZones[0].mX, 200);
    EXPECT_EQ(shown.mZones[0].mW, 60);
    ASSERT_NE(editor.focus, nullptr);
    EXPECT_TRUE(editor.focus->GetFocusRectangles().containsPoint({230, 120})) << "the zone is in focus";
    EXPECT_TRUE(editor.focus->GetFocusRectangles().containsPoint({50, 30})) << "the knob is in focus";
    EXPECT_FALSE(editor.focus->GetFocusRectangles().containsPoint({200, 250 - 60}));

    // "Delete", "Yes": the file goes.
    toolbar.RunMenuItem(3);
    EXPECT_TRUE(toolbar.yesButton.isVisible());
    Press(toolbar.yesButton);
    EXPECT_FALSE(fs::exists(editor.UserFolder() / "My Tour.xml"));
    EXPECT_TRUE(toolbar.nameLabel.getText().isEmpty());
}

} // namespace
