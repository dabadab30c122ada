// Dialog windows over the editor, their modal loop and the OK/Cancel confirmation.

#include "jucekestovalib/src/dialogs/KestovaDialog.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

KestovaDialog::ModalLoopRunner& Runner()
{
    static KestovaDialog::ModalLoopRunner runner;
    return runner;
}

juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

} // namespace

// The desktop window that holds a shown dialog (not owning it); Escape and its close button close it.
class KestovaDialog::TempDialog : public juce::DialogWindow
{
public:
    TempDialog(KestovaDialog& dialog, bool alwaysOnTop)
        : juce::DialogWindow(Utf8(dialog.GetTitle()), juce::Colour(0xFF1C1F24u), true, true), mDialog(dialog)
    {
        setUsingNativeTitleBar(false);
        setContentNonOwned(&dialog, true);
        setAlwaysOnTop(alwaysOnTop);
    }
    void closeButtonPressed() override { mDialog.CloseWindow(0); }

private:
    KestovaDialog& mDialog;
};

juce::DialogWindow* KestovaDialog::GetWindow() const
{
    return mWindow.get();
}

void KestovaDialog::SetModalLoopRunner(ModalLoopRunner runner)
{
    Runner() = std::move(runner);
}

KestovaDialog::KestovaDialog(const std::string& name, int width, int height, juce::Component* relativeTo,
                             bool alwaysOnTop)
    : SmartComponent(name), mTitle(name), mRelativeTo(relativeTo), mPanel(name + "_TransparentPanel"),
      mAlwaysOnTop(alwaysOnTop)
{
    setBounds(getX(), getY(), width, height);
    SetBackgroundColour(juce::Colour(0xFF1C1F24u));
    mDescription.setColour(juce::Label::textColourId, juce::Colour(0xFFD8DCE2u));
    mDescription.setJustificationType(juce::Justification::topLeft);
    addAndMakeVisible(mDescription);
}

std::unique_ptr<KestovaDialog> KestovaDialog::Create(const XmlNode* element, const std::string& name,
                                                     BuilderContext& context, juce::Component* relativeTo)
{
    const XmlAttribute* title = element->first_attribute("window-title");
    if (title == nullptr)
        KESTOVA_THROW("Attribute (window-title) required not defined");
    auto dialog = std::make_unique<KestovaDialog>(name, 0, 0, relativeTo,
                                                  !juce::JUCEApplicationBase::isStandaloneApp());
    dialog->SetTitle(std::string(title->value(), title->value_size()));
    // A plain decimal prefix (as atoi reads it): "12px" is 12, no digits is 0.
    const auto leadingNumber = [](const XmlAttribute* a) {
        return static_cast<int>(std::strtol(std::string(a->value(), a->value_size()).c_str(), nullptr, 10));
    };
    if (const XmlAttribute* a = element->first_attribute("padding-w"))
        dialog->mFieldInset = leadingNumber(a);
    if (const XmlAttribute* a = element->first_attribute("edit-length"))
        dialog->mNameLengthLimit = static_cast<std::size_t>(std::max(0, leadingNumber(a)));
    const std::string nodeName = xml_tools::NodeName(element);
    if (const XmlAttribute* a = element->first_attribute("darkening-parent"))
        dialog->mDarkening = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
    if (const XmlAttribute* a = element->first_attribute("modal"))
        dialog->mModal = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
    return dialog;
}

KestovaDialog::~KestovaDialog()
{
    ExpireSlotConnections();
    // Deleting the window while its modal loop runs ends that loop (JUCE watches the component).
    mWindow.reset();
    if (auto* parent = mPanel.getParentComponent())
        parent->removeChildComponent(&mPanel);
    for (TextField& field : mFields)
        field.mEditor->removeListener(this);
    for (PushButton& button : mButtons)
        button.mButton->removeListener(this);
}

void KestovaDialog::SetDescription(const std::string& text, int height)
{
    mDescription.setText(Utf8(text), juce::dontSendNotification);
    if (text.empty())
        mDescription.setSize(0, 0);
    else
        mDescription.setBounds(mSideMargin, mVerticalMargin, getWidth() - 2 * mSideMargin,
                               height == -1 ? getHeight() - mButtonRowHeight - mVerticalMargin : height);
    UpdateLayout();
}

void KestovaDialog::ShowError(const std::string& text, bool)
{
    SetDescription(text, 30);
    mDescription.setFont(mDescription.getFont().boldened());
    mDescription.setColour(juce::Label::textColourId, juce::Colour(0xFFFF0000u));
    mDescription.setVisible(true);
}

void KestovaDialog::AddButton(const std::string& text, ButtonCallback callback)
{
    PushButton entry{std::make_unique<juce::TextButton>(Utf8(text)), std::move(callback)};
    entry.mButton->setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF2E343Cu));
    entry.mButton->setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFE4E8EEu));
    entry.mButton->addListener(this);
    addAndMakeVisible(*entry.mButton);
    mButtons.push_back(std::move(entry));
    UpdateLayout();
}

void KestovaDialog::AddTextField(const std::string& inputName, const std::string& label, const std::string& initial)
{
    TextField field{inputName, std::make_unique<juce::Label>(Utf8(inputName), Utf8(label)),
                    std::make_unique<juce::TextEditor>(Utf8(inputName))};
    mNameLengthLimit = 32;
    field.mEditor->setInputRestrictions(32);
    field.mEditor->setText(Utf8(initial), false);
    field.mEditor->setSize(getWidth() - 2 * mFieldInset, 25);
    field.mEditor->setSelectAllWhenFocused(true);
    field.mLabel->attachToComponent(field.mEditor.get(), true);
    field.mEditor->addListener(this);
    addAndMakeVisible(*field.mLabel);
    addAndMakeVisible(*field.mEditor);
    mFields.push_back(std::move(field));
    UpdateLayout();
}

std::vector<std::string> KestovaDialog::GetTextFieldNames() const
{
    std::vector<std::string> names;
    for (const TextField& field : mFields)
        names.push_back(field.mName);
    return names;
}

std::string KestovaDialog::GetAttributeValue(const std::string& inputName) const
{
    const auto found = mValues.find(inputName);
    return found == mValues.end() ? std::string() : found->second;
}

void KestovaDialog::CollectValues()
{
    for (const TextField& field : mFields)
        mValues[field.mName] = field.mEditor->getText().toStdString();
}

void KestovaDialog::UpdateAfterChildrenLoading()
{
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (mParent != nullptr) {
        mPanel.setVisible(false);
        mParent->addChildComponent(&mPanel, -1);
        mParent->removeChildComponent(this); // shown in its own window only
    }
    UpdateLayout();
}

void KestovaDialog::UpdateLayout()
{
    const int W = getWidth();
    const int H = getHeight();
    // One right-aligned row; a hidden button keeps its place.
    const int n = static_cast<int>(mButtons.size());
    if (n > 0) {
        const int buttonWidth = (mButtonSpacing + 80) * n > W ? W / n - mButtonSpacing : 80;
        for (int i = 0; i < n; ++i)
            mButtons[static_cast<std::size_t>(i)].mButton->setBounds(
                W - (buttonWidth + mButtonSpacing) * (n - i), H - mButtonRowHeight + mVerticalMargin, buttonWidth,
                mButtonRowHeight - 2 * mVerticalMargin);
    }
    int y = mDescription.getBottom() + mVerticalMargin;
    for (TextField& field : mFields) {
        field.mEditor->setBounds(mFieldInset, y, W - 2 * mFieldInset, field.mEditor->getHeight());
        y += field.mEditor->getHeight() + mVerticalMargin;
    }
}

void KestovaDialog::Show(const std::string& text)
{
    if (mModal)
        ShowModal();
    else
        ShowNonModal();
    (void)text;
}

void KestovaDialog::ShowNonModal()
{
    if (mParent != nullptr) {
        mPanel.setBounds(0, 0, mParent->getWidth(), mParent->getHeight());
        mPanel.SetBackgroundColour(mDarkening ? juce::Colour(0x7F000000u) : juce::Colour(0x00FFFFFFu));
        mPanel.setVisible(true);
        mPanel.toFront(false);
    }
    mWindow = std::make_unique<TempDialog>(*this, mAlwaysOnTop);
    if (mRelativeTo != nullptr)
        mWindow->centreAroundComponent(mRelativeTo, mWindow->getWidth(), mWindow->getHeight());
    mWindow->setVisible(true);
}

int KestovaDialog::ShowModal()
{
    ShowNonModal();
    juce::Component::SafePointer<KestovaDialog> self(this);
    juce::Component& window = *mWindow;
    const int result = Runner() ? Runner()(window) : window.runModalLoop();
    // The owner (and this dialog with it) may have been deleted while the loop ran.
    if (self == nullptr)
        return 0;
    CollectValues();
    if (mWindow != nullptr)
        CloseWindow(result);
    return result;
}

void KestovaDialog::CloseWindow(int result)
{
    mPanel.setVisible(false);
    if (mWindow != nullptr) {
        if (mWindow->isCurrentlyModal(false))
            mWindow->exitModalState(result);
        // Deleted later: this may run inside the window's own callbacks.
        juce::MessageManager::callAsync([window = std::shared_ptr<TempDialog>(mWindow.release())] { (void)window; });
    }
}

void KestovaDialog::Hide(const std::string& text)
{
    // A modal loop ended from code answers -1.
    CloseWindow(-1);
    SmartComponent::Hide(text);
}

void KestovaDialog::buttonClicked(juce::Button* button)
{
    for (std::size_t i = 0; i < mButtons.size(); ++i) {
        if (mButtons[i].mButton.get() != button)
            continue;
        CollectValues();
        juce::Component::SafePointer<KestovaDialog> self(this);
        const bool close = !mButtons[i].mCallback || mButtons[i].mCallback(this);
        if (self != nullptr && close)
            CloseWindow(static_cast<int>(i));
        return;
    }
}

// ---- OkCancelDialog ---------------------------------------------------------------------------

OkCancelDialog::OkCancelDialog(const std::string& name, const std::string& message, ButtonCallback onOk,
                               const std::string& okText, const std::string& cancelText)
    : KestovaDialog(name, 400, 200, nullptr, true)
{
    SetDescription(message, -1);
    AddButton("Don't show this again", [](KestovaDialog*) { return false; });
    GetButton(0)->setVisible(false);
    AddButton(cancelText.empty() ? "Cancel" : cancelText, [](KestovaDialog*) { return true; });
    AddButton(okText.empty() ? "Ok" : okText, std::move(onOk));
}

std::unique_ptr<OkCancelDialog> OkCancelDialog::Create(const XmlNode* element, const std::string& name)
{
    const XmlAttribute* title = element->first_attribute("window-title");
    if (title == nullptr)
        KESTOVA_THROW("Attribute (window-title) required not defined");
    const XmlAttribute* label = element->first_attribute("label");
    auto dialog = std::make_unique<OkCancelDialog>(
        name, label != nullptr ? std::string(label->value(), label->value_size()) : std::string(),
        [](KestovaDialog*) { return true; });
    dialog->SetTitle(std::string(title->value(), title->value_size()));
    return dialog;
}

void OkCancelDialog::ShowError(const std::string& text, bool enableOk)
{
    GetButton(2)->setEnabled(enableOk);
    KestovaDialog::ShowError(text, enableOk);
}

void OkCancelDialog::buttonClicked(juce::Button* button)
{
    if (button == GetButton(2)) {
        // Every typed name must be usable before "Ok" acts; the first bad one stays shown.
        CollectValues();
        for (const std::string& name : GetTextFieldNames()) {
            std::string error;
            if (!ValidateEnteredName(GetAttributeValue(name), GetNameLengthLimit(), error)) {
                ShowError(error, false);
                return;
            }
        }
    }
    KestovaDialog::buttonClicked(button);
}

void OkCancelDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    if (editor.getTotalNumChars() > 0)
        GetButton(2)->setEnabled(true);
}

void OkCancelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (editor.getTotalNumChars() == 0)
        return;
    GetButton(2)->setEnabled(true);
    GetButton(2)->triggerClick();
}

void OkCancelDialog::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    GetButton(1)->triggerClick();
}

bool ValidateEnteredName(const std::string& text, std::size_t maxLength, std::string& error)
{
    static constexpr std::string_view kAllowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    if (text.size() > maxLength) {
        error = "The name's length cannot exceed " + std::to_string(maxLength) + " characters";
        return false;
    }
    if (text.empty()) {
        error = "Please enter a name for this config";
        return false;
    }
    if (text.find_first_not_of(kAllowed) != std::string::npos) {
        error = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
        return false;
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib
