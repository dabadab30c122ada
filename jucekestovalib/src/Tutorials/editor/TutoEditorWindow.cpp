/*
 * Builds the tutorial editor's window: the top-level frame, its content, the rows of the step list
 * and the look of the buttons. The window owns a controller and a content component; the content
 * holds the toolbar, the step editor and the row list, and all of them act on that one controller.
 * The content registers as an observer, and each Update throws the rows away and builds new ones
 * from the controller's steps. A row can therefore vanish during its own click, and code that runs
 * after such a call must not touch it. On the way down the content has to go before the
 * controller, because it unregisters itself there.
 */
#include "jucekestovalib/src/Tutorials/editor/TutoEditorWindow.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/Tutorials/TutoZoneSelection.h"
#include "jucekestovalib/src/Tutorials/TutorialAction.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::TutoEditor {

namespace {

constexpr juce::uint32 kContentBackground = 0xFF1B1B20;
constexpr juce::uint32 kItemBackground = 0xFF27272D;
constexpr juce::uint32 kItemSelected = 0xFF007491;
constexpr juce::uint32 kItemHover = 0xFF47474D;
constexpr juce::uint32 kGreen = 0xFF008000;
constexpr juce::uint32 kDarkBlue = 0xFF00008B;
constexpr juce::uint32 kDarkRed = 0xFF8B0000;
// ContentWindow::resized also uses this height as the literal 35.0f when it sizes the whole list,
// so the two must change together or rows get cut off or leave a gap.
constexpr int kItemHeight = 35;

float PerceivedBrightness(juce::Colour colour) { return colour.getPerceivedBrightness(); }

} // namespace

// ---- Look ------------------------------------------------------------------------------------------

TELookAndFeel::TELookAndFeel() : juce::LookAndFeel_V4(juce::LookAndFeel_V4::getDarkColourScheme()) {}

void TELookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                         bool mouseOver, bool down)
{
    // Keyboard focus makes the colour more saturated, and a disabled button is drawn at half
    // opacity.
    juce::Colour base = background.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (down || mouseOver) {
        // The overlay contrasts with the base: black on bright colours, white on dark ones. Its
        // alpha is 51 of 255 (20 %) while pressed and 12 of 255 (about 5 %) on hover.
        const juce::Colour over = PerceivedBrightness(base) >= 0.5f ? juce::Colours::black : juce::Colours::white;
        base = base.overlaidWith(over.withAlpha(down ? juce::uint8(51) : juce::uint8(12)));
    }
    // Inset by half a pixel on each side so that a one-pixel stroke centred on the edge stays
    // inside the button. The max keeps a button of zero size from giving a negative area.
    const juce::Rectangle<float> area(0.5f, 0.5f, std::max(0.0f, static_cast<float>(button.getWidth()) - 1.0f),
                                      std::max(0.0f, static_cast<float>(button.getHeight()) - 1.0f));
    const juce::Colour outline = button.findColour(juce::ComboBox::outlineColourId);
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    // Only a button joined to a neighbour takes the path branch, which rounds the corners on its
    // free side; joined on both sides, it has none rounded. A standalone button gets the plain
    // rectangle below.
    if (left || right) {
        juce::Path shape;
        shape.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), 6.0f, 6.0f, !left, !right,
                                  !left, !right);
        g.setColour(base);
        g.fillPath(shape);
        g.setColour(outline);
        g.strokePath(shape, juce::PathStrokeType(1.0f));
        return;
    }
    g.setColour(base);
    g.fillRect(area);
    g.setColour(outline);
    g.drawRect(area, 1.0f);
}

// ---- Step list rows --------------------------------------------------------------------------------

TutoStepItem::TutoStepItem(TutoEditorController& controller, int position, const std::string& title,
                           std::int32_t number, bool selected)
    : mController(controller), mNumber(number), mSelected(selected)
{
    // `position` is the place shown to the user, counted from 1, while `number` identifies the
    // step. Clicks go by the number, so they still find the right step after a reorder.
    setName("Step " + juce::String(position));
    positionLabel.setText("Step " + juce::String(position) + ": ", juce::dontSendNotification);
    // The cut is made on a juce::String, so it counts characters and can't split a UTF-8 sequence.
    // Line breaks are removed after it and so count towards the 50: a title with two of them near
    // its start shows at most 48 characters.
    std::string shown = juce::String::fromUTF8(title.c_str()).substring(0, 50).toStdString();
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    titleLabel.setText(juce::String::fromUTF8(shown.c_str()), juce::dontSendNotification);
    // The labels let clicks through, so pressing the text selects the step just as pressing the
    // row's background does.
    positionLabel.setInterceptsMouseClicks(false, true);
    titleLabel.setInterceptsMouseClicks(false, true);
    removeButton.setColour(juce::TextButton::buttonColourId, juce::Colour(kDarkRed));
    removeButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(kDarkRed));
    removeButton.setLookAndFeel(&mLookAndFeel);
    for (juce::Component* child : {static_cast<juce::Component*>(&positionLabel), static_cast<juce::Component*>(&titleLabel),
                                   static_cast<juce::Component*>(&removeButton)})
        addAndMakeVisible(child);
    removeButton.addListener(this);
    // The row listens to itself as well as to its remove button, and buttonClicked tells the two
    // apart by pointer.
    addListener(this);
    setClickingTogglesState(true);
}

TutoStepItem::~TutoStepItem() { removeButton.setLookAndFeel(nullptr); }

void TutoStepItem::resized()
{
    const int w = getWidth(), h = getHeight();
    // Centres the 20-pixel children: a 35-pixel row gives (35 - 20) * 0.5 = 7.5, cut to 7.
    const int y = static_cast<int>(static_cast<float>(h - 20) * 0.5f);
    positionLabel.setBounds(20, y, 50, 20);
    titleLabel.setBounds(90, y, std::min(static_cast<int>(static_cast<float>(w) * 0.5f), 400), 20);
    removeButton.setBounds(w - 70, y, 50, 20);
}

void TutoStepItem::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kItemBackground));
    if (mHovered)
        g.fillAll(juce::Colour(kItemHover));
    // Drawn last, as a border, so the selection stays visible over the hover fill.
    if (mSelected) {
        g.setColour(juce::Colour(kItemSelected));
        g.drawRect(getLocalBounds(), 2);
    }
}

void TutoStepItem::mouseEnter(const juce::MouseEvent& event)
{
    juce::ToggleButton::mouseEnter(event);
    mHovered = true;
    repaint();
}

void TutoStepItem::mouseExit(const juce::MouseEvent& event)
{
    juce::ToggleButton::mouseExit(event);
    mHovered = false;
    repaint();
}

void TutoStepItem::buttonClicked(juce::Button* button)
{
    // Taken out of the row first, so the controller can still be reached without reading a member
    // of a deleted row.
    TutoEditorController& controller = mController;
    if (button == &removeButton) {
        // The rebuild that follows deletes this row: nothing of it is touched afterwards.
        controller.DeleteStep(mNumber);
        return;
    }
    // The rebuild that follows deletes this row too (JUCE lets a button go inside its own click).
    const std::int32_t number = mNumber;
    // Looks the step up by number at click time; if it is no longer in the list, the click does
    // nothing.
    const auto found = std::find_if(controller.steps.begin(), controller.steps.end(),
                                    [number](const TutoStep& step) { return step.mNumber == number; });
    if (found != controller.steps.end())
        controller.SelectStep(found);
}

// ---- Content -----------------------------------------------------------------------------------------

ContentWindow::ContentWindow(TutoEditorController& controller)
    : mController(controller), mToolbar(controller, *this), mStepEditor(controller)
{
    stepList.setVisible(true);
    // The false keeps ownership of stepList here; the viewport would otherwise delete a member.
    stepViewport.setViewedComponent(&stepList, false);
    stepViewport.setScrollBarThickness(5);
    for (juce::Component* child : {static_cast<juce::Component*>(&mToolbar), static_cast<juce::Component*>(&mStepEditor),
                                   static_cast<juce::Component*>(&stepViewport), static_cast<juce::Component*>(&newStepButton),
                                   static_cast<juce::Component*>(&moveUpButton),
                                   static_cast<juce::Component*>(&moveDownButton)})
        addAndMakeVisible(child);
    newStepButton.setColour(juce::TextButton::buttonColourId, juce::Colour(kGreen));
    newStepButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(kGreen));
    moveUpButton.setColour(juce::TextButton::buttonColourId, juce::Colour(kDarkBlue));
    moveDownButton.setColour(juce::TextButton::buttonColourId, juce::Colour(kDarkBlue));
    for (juce::TextButton* button : {&newStepButton, &moveUpButton, &moveDownButton}) {
        button->setLookAndFeel(&mLookAndFeel);
        button->addListener(this);
    }
    // From here on the controller holds a raw pointer to this component, which the destructor has
    // to take out again.
    mController.observers.push_back(this);
}

ContentWindow::~ContentWindow()
{
    // Unregistered first, so no notification can reach a half-destroyed component.
    auto& observers = mController.observers;
    observers.erase(std::remove(observers.begin(), observers.end(), this), observers.end());
    for (juce::TextButton* button : {&newStepButton, &moveUpButton, &moveDownButton})
        button->setLookAndFeel(nullptr);
    mItems.clear();
}

void ContentWindow::paint(juce::Graphics& g) { g.fillAll(juce::Colour(kContentBackground)); }

void ContentWindow::resized()
{
    const int w = getWidth(), h = getHeight();
    // Read from the controller on each layout, so the list's height follows the number of steps.
    // With w = 900 and h = 600 the left third is 300 wide: the viewport gets 280 by 540, rows are
    // 240 wide, the three buttons are 80 each at x = 20, 100 and 180, and the step editor fills
    // the 600 to the right.
    mStepCount = static_cast<int>(mController.steps.size());
    mToolbar.setBounds(0, 0, w / 3, 30);
    stepViewport.setBounds(0, 30, w / 3 - 20, h - 60);
    stepList.setBounds(0, 30, w / 3 - 40, static_cast<int>(static_cast<float>(mStepCount) * 35.0f));
    // Bounded by both counts because a layout can run before Update has built rows for the current
    // steps.
    for (int i = 0; i < mStepCount && i < static_cast<int>(mItems.size()); ++i)
        mItems[static_cast<std::size_t>(i)]->setBounds(20, i * kItemHeight, w / 3 - 60, kItemHeight);
    const int button = w / 9 - 20;
    newStepButton.setBounds(20, h - 30, button, 30);
    moveUpButton.setBounds(20 + button, h - 30, button, 30);
    moveDownButton.setBounds(20 + 2 * button, h - 30, button, 30);
    mStepEditor.setBounds(w / 3, 0, static_cast<int>(static_cast<float>(w) * 0.6666667f), h);
}

// Rebuilds the rows from scratch in list order, so every pointer to an old row is invalid
// afterwards. The current step is matched by its number, with -1 standing for no current step.
void ContentWindow::Update()
{
    mItems.clear();
    int position = 1;
    const std::int32_t current = mController.GetCurrentStep() != nullptr ? mController.GetCurrentStep()->mNumber : -1;
    for (const TutoStep& step : mController.steps) {
        auto item = std::make_unique<TutoStepItem>(mController, position++, step.mTitle, step.mNumber,
                                                   step.mNumber == current);
        stepList.addAndMakeVisible(*item);
        mItems.push_back(std::move(item));
    }
    // New rows have no bounds yet and the component's own size hasn't changed, so the layout has
    // to be run by hand.
    resized();
}

// Exchanges two sibling elements; null, identical or unrelated nodes leave the document as it is.
// For children A B C, swapping A and B puts B before A, takes A out and reinserts it before C,
// giving B A C. Without a C, A is appended at the end. The callers pass the earlier sibling first.
void SwapElements(XmlNode* first, XmlNode* second)
{
    XmlNode* parent = first != nullptr ? first->parent() : nullptr;
    if (parent == nullptr || second == nullptr || second->parent() != parent || first == second)
        return;
    // Taken out and put back: rapidxml keeps every sibling link and the parent's ends consistent.
    XmlNode* afterSecond = second->next_sibling();
    parent->remove_node(second);
    parent->insert_node(first, second);
    parent->remove_node(first);
    if (afterSecond != nullptr && afterSecond != first)
        parent->insert_node(afterSecond, first);
    else
        parent->append_node(first);
}

// Moves the current step one place in both the list and the XML document, so that a later save
// writes the steps in the order shown. Moving the first step up or the last one down does nothing.
void ContentWindow::MoveCurrentStep(bool up)
{
    auto& steps = mController.steps;
    if (steps.empty() || mController.currentStep == steps.end())
        return;
    const auto current = mController.currentStep;
    if (up) {
        if (current == steps.begin())
            return;
        const auto previous = std::prev(current);
        SwapElements(previous->mScreen, current->mScreen);
        // splice relinks the node without copying it, so currentStep stays valid and still refers
        // to the moved step. With A B C and B current, this gives B A C.
        steps.splice(previous, steps, current);
    } else {
        const auto next = std::next(current);
        if (next == steps.end())
            return;
        SwapElements(current->mScreen, next->mScreen);
        // Moving down is done by pulling the next step in front of the current one: A B C with B
        // current becomes A C B.
        steps.splice(current, steps, next);
    }
    mController.NotifyObservers();
    mController.RefreshHighlights();
}

void ContentWindow::buttonClicked(juce::Button* button)
{
    if (button == &newStepButton) {
        mController.AddStep();
        Update();
    } else if (button == &moveUpButton) {
        MoveCurrentStep(true);
    } else if (button == &moveDownButton) {
        MoveCurrentStep(false);
    }
}

// ---- Window --------------------------------------------------------------------------------------------

TutoEditorWindow::TutoEditorWindow(WrapperLib::IPresetManager* presetManager, TutorialAction* action,
                                   TutoZoneSelection* zoneSelection, DeclarativeUI::UIBuilder* builder)
    : juce::DocumentWindow("Tutorial Editor", juce::Colour(0xFFF0F0F0u), juce::DocumentWindow::allButtons),
      mController(std::make_unique<TutoEditorController>(presetManager, action, zoneSelection, builder)),
      mContent(std::make_unique<ContentWindow>(*mController))
{
    // The window only refers to the content, which mContent owns; the false means the window isn't
    // resized to fit it.
    setContentNonOwned(mContent.get(), false);
}

TutoEditorWindow::~TutoEditorWindow()
{
    // The content first, then the controller it speaks to.
    clearContentComponent();
    // ContentWindow's destructor still edits the controller's observer list, so the controller
    // must be alive at this point.
    mContent.reset();
    mController.reset();
}

void TutoEditorWindow::closeButtonPressed()
{
    if (mOnClose) {
        // The callback may delete this window: nothing of it is touched afterwards.
        const std::function<void()> onClose = mOnClose;
        // Runs the local copy, so the function object survives even if mOnClose is destroyed with
        // the window during the call.
        onClose();
        return;
    }
    // Without a callback the window is only hidden and keeps its controller and the loaded
    // tutorial.
    setVisible(false);
}

// Finds the tutorial player and the zone overlay by type among the builder's registered actions
// and components, whatever names they are registered under. The first match in iteration order
// wins. Without a builder or a match the pointers stay null, which the controller accepts.
std::unique_ptr<TutoEditorWindow> MakeTutoEditorWindow(WrapperLib::IPresetManager* presetManager,
                                                       DeclarativeUI::UIBuilder* builder)
{
    TutorialAction* action = nullptr;
    TutoZoneSelection* zones = nullptr;
    if (builder != nullptr) {
        for (const auto& [name, listener] : builder->GetContext().mActions)
            if (action == nullptr)
                action = dynamic_cast<TutorialAction*>(listener);
        for (const auto& [name, component] : builder->GetContext().mComponents)
            if (zones == nullptr)
                zones = dynamic_cast<TutoZoneSelection*>(component);
    }
    return std::make_unique<TutoEditorWindow>(presetManager, action, zones, builder);
}

} // namespace Kestova::JuceKestovaLib::TutoEditor
