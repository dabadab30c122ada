// Dialog windows over the editor, their modal loop and the OK/Cancel confirmation.

#include "jucekestovalib/src/dialogs/KestovaDialog.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"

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

KestovaDialog::~KestovaDialog()
{
    ExpireSlotConnections();
    // Deleting the window while its modal loop runs ends that loop (JUCE watches the component).
    mWindow.reset();
    if (auto* parent = mPanel.getParentComponent())
        parent->removeChildComponent(&mPanel);
}

void KestovaDialog::SetDescription(const std::string& text, int)
{
    mDescription.setText(Utf8(text), juce::dontSendNotification);
}

void KestovaDialog::ShowError(const std::string& text, bool)
{
    SetDescription(text);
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
    field.mEditor->setText(Utf8(initial), false);
    addAndMakeVisible(*field.mLabel);
    addAndMakeVisible(*field.mEditor);
    mFields.push_back(std::move(field));
    UpdateLayout();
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
    int y = mVerticalMargin;
    mDescription.setBounds(mSideMargin, y, std::max(0, W - 2 * mSideMargin), std::max(0, H - mButtonRowHeight - 2 * y));
    y += 40;
    for (TextField& field : mFields) {
        field.mLabel->setBounds(mSideMargin, y, 90, 24);
        field.mEditor->setBounds(100, y, std::max(0, W - 200), 24);
        y += 24 + mVerticalMargin;
    }
    int x = W - mSideMargin;
    for (auto it = mButtons.rbegin(); it != mButtons.rend(); ++it) {
        if (!it->mButton->isVisible())
            continue;
        x -= 90;
        it->mButton->setBounds(x, H - mButtonRowHeight - mVerticalMargin + 4, 90, mButtonRowHeight - 8);
        x -= mButtonSpacing / 2;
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
    CloseWindow(0);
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
            CloseWindow(static_cast<int>(i) + 1);
        return;
    }
}

// ---- OkCancelDialog ---------------------------------------------------------------------------

OkCancelDialog::OkCancelDialog(const std::string& name, const std::string& message, ButtonCallback onOk,
                               const std::string& okText, const std::string& cancelText)
    : KestovaDialog(name, 420, 160, nullptr, true)
{
    SetDescription(message);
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
    SetDescription(text);
    GetButton(2)->setEnabled(enableOk);
}

bool ValidateEnteredName(const std::string& text, std::size_t maxLength, std::string& error)
{
    if (text.empty()) {
        error = "The name is empty.";
        return false;
    }
    if (text.size() > maxLength) {
        error = "The name is longer than " + std::to_string(maxLength) + " characters.";
        return false;
    }
    if (text.find_first_of("\\/:*?\"<>|") != std::string::npos) {
        error = "The name may not contain \\ / : * ? \" < > |";
        return false;
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib
