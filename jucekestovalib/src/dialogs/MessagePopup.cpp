// The message box: fixed child names, reset, buttons with callbacks and sizing to the message.

#include "jucekestovalib/src/dialogs/MessagePopup.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {
constexpr const char* kInfoGlyph = "\xee\xa4\x8e"; // U+E90E, the information icon of the product's icon font
}

// The text before "MessagePopup" in the name is the prefix of the child names looked up later. A
// popup called "Save MessagePopup" gets the prefix "Save ", space included, and so looks for "Save
// MessagePopup Title". A name that starts with "MessagePopup" gives an empty prefix.
MessagePopup::MessagePopup(const std::string& name) : KTopLevelComponent(name, kDarkeningParent)
{
    const auto at = name.find("MessagePopup");
    if (at == std::string::npos)
        KESTOVA_THROW("Popup title must have the format \"<some optional string> MessagePopup\"");
    mPrefix = name.substr(0, at);
    // Its size follows the editor's scale, not the parent's shape: an editor that grows taller
    // (a strip shown below it) or a resolution row of another aspect leaves the box as declared.
    // The element's own sizing attributes, read after construction, still choose otherwise.
    SetLayoutMode(kLayoutRootScale);
}

MessagePopup::~MessagePopup()
{
    // The buttons are child components that still exist while this body runs, so the popup takes
    // itself off their listener lists before it goes.
    for (Slot& slot : mButtons)
        if (slot.mButton != nullptr)
            slot.mButton->RemoveListener(this);
    if (mCheckbox != nullptr)
        mCheckbox->RemoveListener(this);
}

void MessagePopup::UpdateAfterChildrenLoading()
{
    KTopLevelComponent::UpdateAfterChildrenLoading();
    mTitle = dynamic_cast<Button*>(GetChild(mPrefix + "MessagePopup Title", true));
    mMessage = GetChild(mPrefix + "MessagePopup Message", true);
    // Title and message are mandatory. Separator, check box and buttons may be absent: their
    // pointers stay null, and the other methods skip them.
    if (mTitle == nullptr || mMessage == nullptr)
        KESTOVA_THROW("Missing mandatory button in MessagePopup");
    mSeparator = GetChild(mPrefix + "MessagePopup Separator", true);
    // The height of everything but the message: a box 300 high with a message of 100 gives 200. It
    // must be known before Reset below, which sizes the box from it.
    mFixedHeight = getHeight() - mMessage->getHeight();
    mCheckbox = dynamic_cast<Button*>(GetChild(mPrefix + "MessagePopup Checkbox", true));
    mCheckboxText = GetChild(mPrefix + "MessagePopup Checkbox Text", true);
    // Slots count from 0 but the element names from 1, so slot 0 is "MessagePopup Buttons 1".
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        mButtons[i].mButton =
            dynamic_cast<Button*>(GetChild(mPrefix + "MessagePopup Buttons " + std::to_string(i + 1), true));
    for (Slot& slot : mButtons)
        if (slot.mButton != nullptr)
            slot.mButton->AddListener(this);
    if (mCheckbox != nullptr)
        mCheckbox->AddListener(this);
    Reset();
}

void MessagePopup::Reset()
{
    if (mTitle != nullptr) {
        mTitle->KDrawable::SetText("Info");
        mTitle->SetIconText(kInfoGlyph);
    }
    if (mMessage != nullptr) {
        mMessage->SetMultiLine(true);
        mMessage->SetFitted(false);
        mMessage->KDrawable::SetText("");
        AdjustSizeToMessage("");
    }
    // SetButton shows the button it fills, so the loop that hides the second and third must stay
    // after this one. What remains is a box with a lone "Ok".
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        SetButton(i, i == 0 ? "Ok" : "", [] { return true; }, true);
    mCheckboxPresent = false;
    if (mCheckbox != nullptr)
        mCheckbox->setVisible(false);
    if (mCheckboxText != nullptr) {
        mCheckboxText->setVisible(false);
        mCheckboxText->KDrawable::SetText("");
    }
    mCheckboxCallback = [] { return true; };
    mCheckboxButtons.clear();
    mKeepOpen = false;
    for (std::size_t i = 1; i < mButtons.size(); ++i)
        if (mButtons[i].mButton != nullptr)
            mButtons[i].mButton->Hide("");
}

void MessagePopup::SetTitle(const std::string& text)
{
    if (mTitle != nullptr) {
        mTitle->KDrawable::SetText(text);
        mTitle->UpdateTextLayout();
        mTitle->repaint();
    }
}

void MessagePopup::SetMessage(const std::string& text)
{
    if (mMessage == nullptr)
        return;
    mMessage->SetMultiLine(true);
    mMessage->KDrawable::SetText(text);
    AdjustSizeToMessage(text);
}

void MessagePopup::ReportBuildError(const std::string& title, const std::string& message)
{
    // Reset comes first because it clears the texts, the buttons and mKeepOpen, all of which are
    // set for the report below.
    Reset();
    SetTitle(title);
    SetMessage(message);
    if (Button* first = mButtons[0].mButton)
        first->setVisible(false);
    mKeepOpen = true;
    Show({});
}

void MessagePopup::SetButton(std::size_t index, const std::string& text, std::function<bool()> callback, bool visible)
{
    // An index above 2 throws std::out_of_range. A slot without a button is left alone, and the
    // callback is dropped.
    Slot& slot = mButtons.at(index);
    if (slot.mButton == nullptr)
        return;
    slot.mButton->KDrawable::SetText(text);
    slot.mButton->Show("");
    slot.mButton->setVisible(visible);
    slot.mCallback = std::move(callback);
    // A click on this button closes the popup whatever its callback returns.
    slot.mClose = true;
}

void MessagePopup::SetCheckbox(const std::string& text, std::function<bool()> callback, std::vector<int> buttons)
{
    if (mCheckbox == nullptr || mCheckboxText == nullptr) {
        CLog::LogMessage("gui", LOG_WARNING, "Trying to use a checkbox in a popup that does not have it.");
        return;
    }
    mCheckboxPresent = true;
    mCheckboxText->KDrawable::SetText(text);
    mCheckboxCallback = std::move(callback);
    // These are slot indices from 0; with {0} the check box callback runs for a click on the first
    // button and not for the second. Index 3 stands for a click beside the buttons.
    mCheckboxButtons = std::move(buttons);
    mCheckbox->setVisible(true);
    mCheckboxText->setVisible(true);
    mCheckbox->SetToggleState(false);
}

void MessagePopup::AdjustSizeToMessage(const std::string& text)
{
    if (mMessage == nullptr)
        return;
    // While this is set, UpdateLayout returns at once. A layout run caused by the size changes
    // below would otherwise recompute mFixedHeight from a box that is half resized.
    mResizing = true;
    const juce::Font font = mMessage->GetEffectiveFont();
    // Lays the text out at the message's present width, so the measured height includes the
    // wrapped lines.
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, juce::String::fromUTF8(text.c_str()), 0.0f, 0.0f,
                            static_cast<float>(mMessage->getWidth()), juce::Justification(mMessage->GetJustification()));
    const float textHeight = glyphs.getBoundingBox(0, -1, true).getHeight();
    // The message gets its text height plus 15 % of the fixed height as air. With a fixed height
    // of 200 and a text of 60 it becomes 90, and the box 290.
    const int messageHeight = static_cast<int>(static_cast<float>(mFixedHeight) * 0.15f + textHeight);
    mMessage->setSize(mMessage->getWidth(), messageHeight);
    mMessage->SetFont(font);
    // Taken before setSize changes getHeight(). A button at y 240 in a box 300 high is 60 from the
    // bottom, and goes to y 230 when the box shrinks to 290.
    std::array<int, 3> fromBottom{};
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i].mButton != nullptr)
            fromBottom[i] = getHeight() - mButtons[i].mButton->getY();
    const int height = messageHeight + mFixedHeight;
    setSize(getWidth(), height);
    if (auto* parent = dynamic_cast<SmartComponent*>(getParentComponent()))
        parent->SetChildRelativeBounds(this, getX(), getY(), getWidth(), height);
    UpdateDrawablesBounds();
    for (SmartComponent* child : {static_cast<SmartComponent*>(mTitle), mSeparator, mMessage})
        if (child != nullptr)
            SetChildRelativeBounds(child, child->getX(), child->getY(), child->getWidth(), child->getHeight());
    for (std::size_t i = 0; i < mButtons.size(); ++i) {
        Button* button = mButtons[i].mButton;
        if (button == nullptr)
            continue;
        button->setTopLeftPosition(button->getX(), height - fromBottom[i]);
        SetChildRelativeBounds(button, button->getX(), button->getY(), button->getWidth(), button->getHeight());
    }
    mResizing = false;
    repaint();
}

void MessagePopup::UpdateLayout()
{
    if (mResizing)
        return;
    // The base class lays out first; the fixed height is then read again, so that the next message
    // is sized for the current scale.
    KTopLevelComponent::UpdateLayout();
    if (mMessage != nullptr)
        mFixedHeight = getHeight() - mMessage->getHeight();
}

void MessagePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Preset for a click that hits none of the buttons: it closes the popup unless mKeepOpen is
    // set, and it counts as index 3.
    bool close = !mKeepOpen;
    int index = 3;
    // A callback may delete the popup. The pointer turns null then, and no member may be touched
    // afterwards.
    juce::Component::SafePointer<Component> self(this);
    for (std::size_t i = 0; i < mButtons.size(); ++i) {
        if (mButtons[i].mButton != nullptr && mButtons[i].mButton == component) {
            if (mButtons[i].mCallback)
                mButtons[i].mCallback();
            if (self == nullptr)
                return;
            close = mButtons[i].mClose;
            index = static_cast<int>(i);
            break;
        }
    }
    if (component == mCheckbox)
        return; // toggling the check box is no answer
    // Runs after the button's own callback and before the popup hides, if the box is ticked and
    // the clicked index is listed.
    if (mCheckboxPresent && mCheckbox != nullptr && mCheckbox->GetToggleState() &&
        std::find(mCheckboxButtons.begin(), mCheckboxButtons.end(), index) != mCheckboxButtons.end() && mCheckboxCallback)
        mCheckboxCallback();
    if (close && self != nullptr)
        Hide("");
}

} // namespace Kestova::JuceKestovaLib
