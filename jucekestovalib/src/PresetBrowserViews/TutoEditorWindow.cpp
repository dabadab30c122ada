// The tutorial editor's window.

#include "jucekestovalib/src/PresetBrowserViews/TutoEditorWindow.h"

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

namespace Kestova::JuceKestovaLib::TutoEditor {

TutoEditorController::TutoEditorController(WrapperLib::IPresetManager& manager, DeclarativeUI::UIBuilder* builder,
                                           DeclarativeUI::SmartComponent* root)
    : ISmartComponentListener("TutoEditorController"), mManager(manager), mBuilder(builder), mRoot(root)
{
}

// Keeps a copy of the component's name, not its pointer, so a later repaint doesn't depend on the
// component still existing.
void TutoEditorController::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    mLastComponent = component->getName().toStdString();
    if (mOnChange)
        mOnChange();
}

// Takes the controller's single mOnChange slot, so one controller serves one content at a time.
ContentWindow::ContentWindow(TutoEditorController& controller) : mController(controller)
{
    setOpaque(true);
    mController.mOnChange = [this] { repaint(); };
}

// Drops the callback that captured this, which means the controller must still be alive here.
ContentWindow::~ContentWindow() { mController.mOnChange = nullptr; }

void ContentWindow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFFF0F0F0u));
    g.setColour(juce::Colour(0xFF202020u));
    g.setFont(juce::Font(16.0f, juce::Font::bold));
    // A 400 x 300 content leaves 368 x 268 at (16, 16): the title takes y 16 to 40, the component
    // line y 48 to 68.
    const juce::Rectangle<int> area = getLocalBounds().reduced(16);
    g.drawText("Tutorial Editor", area.withHeight(24), juce::Justification::centredLeft, true);
    g.setFont(juce::Font(13.0f));
    const std::string& last = mController.GetLastComponentName();
    g.drawText(juce::String::fromUTF8(("Component: " + (last.empty() ? std::string("-") : last)).c_str()),
               area.withTrimmedTop(32).withHeight(20), juce::Justification::centredLeft, true);
}

TutoEditorWindow::TutoEditorWindow(const std::string& title, juce::Colour background, int buttons,
                                   WrapperLib::IPresetManager& manager, DeclarativeUI::UIBuilder* builder,
                                   DeclarativeUI::SmartComponent* root)
    : juce::DocumentWindow(juce::String::fromUTF8(title.c_str()), background, buttons),
      mController(std::make_unique<TutoEditorController>(manager, builder, root))
{
    setContentOwned(new ContentWindow(*mController), false);
}

// Members die before the base class does, so without the explicit clear the base would delete the
// content after mController had gone, and the content's destructor would write to a dead
// controller.
TutoEditorWindow::~TutoEditorWindow()
{
    // The content speaks to the controller: it goes first.
    clearContentComponent();
}

void TutoEditorWindow::closeButtonPressed()
{
    // The callback runs from a local copy, because deleting the window destroys mOnClose while the
    // call is still in progress.
    if (mOnClose) {
        // The callback may delete this window: nothing of it is touched afterwards.
        const std::function<void()> onClose = mOnClose;
        onClose();
        return;
    }
    setVisible(false);
}

} // namespace Kestova::JuceKestovaLib::TutoEditor
