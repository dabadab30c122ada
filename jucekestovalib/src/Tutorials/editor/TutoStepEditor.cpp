// The step editor (the right two thirds of the tutorial editor) and its text rows.

#include "jucekestovalib/src/Tutorials/TutoZoneSelection.h"
#include "jucekestovalib/src/Tutorials/editor/TutoEditorWindow.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib::TutoEditor {

namespace {

constexpr juce::uint32 kEditorBackground = 0xFF27272D;
constexpr juce::uint32 kAddGreen = 0xFF008000;
constexpr juce::uint32 kPickBlue = 0xFF00008B;
constexpr juce::uint32 kRemoveRed = 0xFF8B0000;
// The slot items (id = slot): "title" (0) and "image" (8) have none.
constexpr const char* kSlotItems[] = {"header", "body", "header2", "body2", "header3", "body3", "tips"};

std::string WithoutLineBreaks(std::string text)
{
    // The characters are dropped without a space in their place: "Step\r\nOne" becomes "StepOne".
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    return text;
}

int TextWidth(const juce::Label& label)
{
    // Rounded up so that a fraction of a pixel does not cut the last letter.
    return static_cast<int>(std::ceil(label.getFont().getStringWidthFloat(label.getText())));
}

} // namespace

// ---- One text of the step --------------------------------------------------------------------------

SubstepComponent::SubstepComponent(int index, TutoEditorController& controller)
    : mController(controller), mIndex(index)
{
    setName("Substep " + juce::String(index));
    textEditor.setMultiLine(true, true);
    textEditor.setReturnKeyStartsNewLine(true);
    // Ids start at 1 because a JUCE combo box uses 0 for "nothing selected"; this also makes the
    // id equal to the slot, so no conversion is needed when reading or storing it.
    for (int i = 0; i < 7; ++i)
        slotBox.addItem(kSlotItems[i], i + 1);
    slotBox.setSelectedId(1, juce::dontSendNotification);
    removeButton.setColour(juce::TextButton::buttonColourId, juce::Colour(kRemoveRed));
    removeButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(kRemoveRed));
    removeButton.setLookAndFeel(&mLookAndFeel);
    addAndMakeVisible(textEditor);
    addAndMakeVisible(slotBox);
    addAndMakeVisible(removeButton);
    // Listeners are added last, after the controls have their initial state, so that the set-up
    // above does not reach the step's texts.
    textEditor.addListener(this);
    slotBox.addListener(this);
    removeButton.addListener(this);
}

// mLookAndFeel is declared after the button and therefore destroyed before it, so the button must
// let go of it here.
SubstepComponent::~SubstepComponent() { removeButton.setLookAndFeel(nullptr); }

// Checked at the start of every edit callback, since those dereference the current step, which may
// be null.
bool SubstepComponent::EditsAllowed() const { return mController.tutorialLoaded && mController.GetCurrentStep() != nullptr; }

void SubstepComponent::resized()
{
    // For a row 800 wide, the text takes 0 to 600, the slot box 600 to 700 and the Remove button
    // 750 to 800. The two controls are half the row's height and centred vertically.
    const int w = getWidth(), h = getHeight();
    textEditor.setBounds(0, 0, 6 * w / 8, h);
    slotBox.setBounds(6 * w / 8, h / 4, w / 8, h / 2);
    removeButton.setBounds(15 * w / 16, h / 4, w / 16, h / 2);
}

void SubstepComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    if (!EditsAllowed())
        return;
    auto& texts = mController.GetCurrentStep()->mTexts;
    // mIndex is the text's position when the row was built. The range check covers a row that is
    // still alive after the list became shorter. Only the record changes here; the element gets
    // the text in WriteToScreen.
    if (mIndex >= 0 && mIndex < static_cast<int>(texts.size()))
        texts[static_cast<std::size_t>(mIndex)].mText = editor.getText().toStdString();
}

void SubstepComponent::comboBoxChanged(juce::ComboBox* box)
{
    // Id 0 is what Update selects for a slot without an item, such as 0 or 8. Ignoring it keeps
    // that text's slot until the user picks another.
    if (!EditsAllowed() || box->getSelectedId() == 0)
        return;
    auto& texts = mController.GetCurrentStep()->mTexts;
    if (mIndex >= 0 && mIndex < static_cast<int>(texts.size()))
        texts[static_cast<std::size_t>(mIndex)].mSlot = box->getSelectedId();
}

void SubstepComponent::buttonClicked(juce::Button* button)
{
    if (button != &removeButton || !EditsAllowed())
        return;
    auto& texts = mController.GetCurrentStep()->mTexts;
    if (mIndex >= 0 && mIndex < static_cast<int>(texts.size()))
        texts.erase(texts.begin() + mIndex);
    // The rows are rebuilt with new indices: this one goes.
    TutoEditorController& controller = mController;
    // The text must be erased before this call, because the rebuild reads mTexts.
    // TutoStepEditor::Update then clears mRows, which deletes this object, so nothing after this
    // point may touch a member; hence the local reference.
    controller.NotifyObservers();
    controller.RefreshHighlights();
}

// ---- The step editor --------------------------------------------------------------------------------

TutoStepEditor::TutoStepEditor(TutoEditorController& controller) : mController(controller)
{
    titleEditor.setMultiLine(false);
    // Passing false leaves ownership with this class: the viewed component is a member, and the
    // viewport must not delete it.
    textViewport.setViewedComponent(&textList, false);
    textViewport.setScrollBarThickness(5);
    warningViewport.setViewedComponent(&warningList, false);
    warningViewport.setScrollBarThickness(4);
    warningViewport.setScrollBarsShown(true, false);
    addTextButton.setColour(juce::TextButton::buttonColourId, juce::Colour(kAddGreen));
    addTextButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(kAddGreen));
    addTextButton.setLookAndFeel(&mLookAndFeel);
    for (juce::TextButton* button : {&componentButton, &zonesButton}) {
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(kPickBlue));
        button->setLookAndFeel(&mLookAndFeel);
        // JUCE flips the toggle state before it calls the listeners, so buttonClicked sees the new
        // state of the zones button.
        button->setClickingTogglesState(true);
    }
    componentsLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&titleLabel, &titleEditor, &presetLabel, &presetButton, &textViewport,
                                                 &addTextButton, &warningViewport, &warningsLabel, &componentButton,
                                                 &zonesButton, &spellButton, &componentsLabel})
        addAndMakeVisible(child);
    for (juce::TextButton* button : {&addTextButton, &presetButton, &componentButton, &zonesButton, &spellButton})
        button->addListener(this);
    titleEditor.addListener(this);
    // The controller keeps a plain pointer, so the destructor has to take it out again.
    mController.observers.push_back(this);
}

TutoStepEditor::~TutoStepEditor()
{
    auto& observers = mController.observers;
    observers.erase(std::remove(observers.begin(), observers.end(), this), observers.end());
    // Only the buttons that were given mLookAndFeel need the reset; the preset and spell buttons
    // keep the inherited look.
    for (juce::TextButton* button : {&addTextButton, &componentButton, &zonesButton})
        button->setLookAndFeel(nullptr);
    mRows.clear();
    mWarnings.clear();
}

bool TutoStepEditor::EditsAllowed() const { return mController.tutorialLoaded && mController.GetCurrentStep() != nullptr; }

void TutoStepEditor::paint(juce::Graphics& g) { g.fillAll(juce::Colour(kEditorBackground)); }

void TutoStepEditor::resized()
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    // An integer division, so the bottom buttons have a whole-pixel width: 640 gives 106.
    const float B = static_cast<float>(getWidth() / 6);
    const int titleWidth = TextWidth(titleLabel) + 10;
    titleLabel.setBounds(10, 0, titleWidth, 30);
    titleEditor.setBounds(titleWidth + 20, 0, 250, 30);
    presetLabel.setBounds(static_cast<int>((W - 250.0f) * 0.5f), 0, 250, 30);
    presetButton.setBounds(static_cast<int>(W - 250.0f), 0, 250, 30);
    componentsLabel.setBounds(10, 30, static_cast<int>(W) - 20, 20);
    // Leaves room below the texts for warnings and buttons. With a height of 600 the list is 400
    // high and ends at S = 450; the warnings label starts at 460, the warnings run from 480 to
    // 560, and the buttons start at 570.
    const int listHeight = static_cast<int>(static_cast<double>(H) * 5.0 / 6.0 - 100.0);
    textViewport.setBounds(20, 50, static_cast<int>(W - 30.0f), listHeight);
    // Each row takes 65 pixels, 60 for itself and 5 as a gap, so three texts make a list 195 high.
    // The viewport scrolls by this height, so it must follow the number of rows.
    textList.setBounds(20, 50, static_cast<int>(W - 40.0f), 65 * static_cast<int>(mRows.size()));
    for (std::size_t i = 0; i < mRows.size(); ++i)
        mRows[i]->setBounds(0, static_cast<int>(i) * 65, static_cast<int>(W - 40.0f), 60);
    const int S = 50 + listHeight;
    const int labelWidth = TextWidth(warningsLabel);
    warningsLabel.setBounds(0, S + 10, labelWidth, 20);
    spellButton.setBounds(labelWidth + 10, S + 10, labelWidth, 20);
    warningViewport.setBounds(0, S + 10 + warningsLabel.getHeight(), static_cast<int>(W - 20.0f),
                              static_cast<int>(H) - S - 70);
    warningList.setBounds(0, warningViewport.getY(), static_cast<int>(W), 16 * static_cast<int>(mWarnings.size()));
    for (std::size_t j = 0; j < mWarnings.size(); ++j)
        mWarnings[j]->setBounds(0, static_cast<int>(j) * 16, static_cast<int>(W - 40.0f), 16);
    addTextButton.setBounds(0, static_cast<int>(H - 30.0f), static_cast<int>(B), 30);
    componentButton.setBounds(static_cast<int>(W - 2.0f * B), static_cast<int>(H - 30.0f), static_cast<int>(B), 30);
    zonesButton.setBounds(static_cast<int>(W - B), static_cast<int>(H - 30.0f), static_cast<int>(B), 30);
}

void TutoStepEditor::Update()
{
    // Rows are rebuilt and not patched, because each one holds a fixed index that goes stale when
    // a text is added or removed. Without a current step the list stays empty.
    mRows.clear();
    TutoStep* step = mController.GetCurrentStep();
    if (step != nullptr) {
        for (std::size_t i = 0; i < step->mTexts.size(); ++i) {
            auto row = std::make_unique<SubstepComponent>(static_cast<int>(i), mController);
            const TutoStepText entry = step->mTexts[i];
            // Passing false sends no change message, so filling the row does not write the text
            // back into the step.
            row->textEditor.setText(juce::String::fromUTF8(entry.mText.c_str()), false);
            if (entry.mSlot >= 1 && entry.mSlot <= 7)
                row->slotBox.setSelectedId(entry.mSlot, juce::dontSendNotification);
            else
                row->slotBox.setSelectedId(0, juce::dontSendNotification);
            row->setSize(getWidth(), 60);
            textList.addAndMakeVisible(*row);
            mRows.push_back(std::move(row));
        }
    }
    resized();
    // Shown through the change callback, as typing would: the step's title loses its line breaks.
    titleEditor.setText(juce::String::fromUTF8(WithoutLineBreaks(step != nullptr ? step->mTitle : "").c_str()), true);
    // Positions count from 0 and the label from 1; without a step it shows 1.
    titleLabel.setText("Step " + juce::String(step != nullptr ? mController.GetCurrentPosition() + 1 : 1) + " title ",
                       juce::dontSendNotification);
    presetLabel.setText(step != nullptr && !step->mPresetPath.empty()
                            ? juce::String::fromUTF8(("Preload preset: " + step->mPresetPath).c_str())
                            : juce::String(),
                        juce::dontSendNotification);
    const std::string components = step != nullptr ? JoinNames(step->mComponents) : std::string();
    const std::string listeners = step != nullptr ? JoinNames(step->mListeners) : std::string();
    // Listeners appear only when there are some: components a and b with listener c read
    // "Components: a;b   Listeners: c".
    componentsLabel.setText(juce::String::fromUTF8(("Components: " + components +
                                                    (listeners.empty() ? "" : "   Listeners: " + listeners))
                                                       .c_str()),
                            juce::dontSendNotification);
    // Laid out again because the title label's new text changes its width, and the title editor is
    // placed after it.
    resized();
}

void TutoStepEditor::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor != &titleEditor || !EditsAllowed())
        return;
    TutoStep& step = *mController.GetCurrentStep();
    step.mTitle = editor.getText().toStdString();
    if (step.mScreen != nullptr)
        if (XmlAttribute* title = step.mScreen->first_attribute("title")) {
            // WriteToScreen does not write the title, so the element is updated here as the user
            // types. The value has to be a copy in the document's pool: the element keeps the
            // pointer, and the buffer of mTitle may change with the next key.
            XmlDocument& document = mController.GetDocument();
            title->value(document.allocate_string(step.mTitle.c_str(), step.mTitle.size() + 1), step.mTitle.size());
        }
    // The step list names the step by its title as it is typed.
    if (auto* content = findParentComponentOfClass<ContentWindow>())
        for (const std::unique_ptr<TutoStepItem>& item : content->GetItems())
            if (item->GetNumber() == step.mNumber)
                item->titleLabel.setText(editor.getText(), juce::dontSendNotification);
}

void TutoStepEditor::buttonClicked(juce::Button* button)
{
    if (button == &addTextButton) {
        if (EditsAllowed()) {
            // Slot 1 is "header", the first item of the slot box. The text is added before the
            // observers are told, since they rebuild from the step.
            mController.GetCurrentStep()->mTexts.push_back({"", 1});
            mController.NotifyObservers();
            mController.RefreshHighlights();
        }
        Update();
    } else if (button == &presetButton) {
        mController.SaveStepPreset();
        // Refreshes the preset label from the step's current path.
        Update();
    } else if (button == &componentButton) {
        mController.componentPickMode = !mController.componentPickMode;
    } else if (button == &zonesButton) {
        TutoZoneSelection* overlay = mController.zoneSelection;
        // On means that drawing starts, off that the result is stored. Without an overlay only the
        // caption changes.
        if (zonesButton.getToggleState()) {
            if (overlay != nullptr) {
                overlay->setVisible(true);
                // Passing false raises the overlay without taking the keyboard focus.
                overlay->toFront(false);
            }
            zonesButton.setButtonText("Save Zones");
        } else {
            if (overlay != nullptr) {
                overlay->setVisible(false);
                // The step that is current at this second click receives the zones. They replace
                // its whole list, so a zone deleted in the overlay also leaves the step, and they
                // are taken over in GUI pixels without conversion.
                if (TutoStep* step = mController.GetCurrentStep())
                    step->mZones.assign(overlay->zones.begin(), overlay->zones.end());
            }
            zonesButton.setButtonText("Zones Selection");
        }
    } else if (button == &spellButton) {
        // Emptied first so that lines from an earlier check do not show up again. The check runs
        // over the text in the rows; the step's title is not part of it.
        mController.spellWarnings.clear();
        for (const auto& row : mRows)
            mController.CheckSpelling(row->textEditor.getText().toStdString());
        // Destroying the labels also removes them from warningList. Update does not touch them, so
        // the warnings stay on show until the next check.
        mWarnings.clear();
        for (const std::string& line : mController.spellWarnings) {
            auto label = std::make_unique<juce::Label>();
            label->setText(juce::String::fromUTF8(line.c_str()), juce::dontSendNotification);
            label->setFont(juce::Font(16.0f));
            warningList.addAndMakeVisible(*label);
            mWarnings.push_back(std::move(label));
        }
        // The new labels have no bounds yet; this places them 16 pixels apart and sets the list's
        // height to match.
        resized();
        repaint();
    }
}

} // namespace Kestova::JuceKestovaLib::TutoEditor
