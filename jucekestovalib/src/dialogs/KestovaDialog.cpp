// Dialog windows over the editor, their modal loop and the OK/Cancel confirmation.

#include "jucekestovalib/src/dialogs/KestovaDialog.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/HeldXEvents.h"
#include "jucekestovalib/src/graphics/KColour.h"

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

// The desktop window that holds a shown dialog (not owning it); Escape hides it, its close button
// hides the dialog.
class KestovaDialog::TempDialog : public juce::DialogWindow
{
public:
    TempDialog(KestovaDialog& dialog, juce::Colour background, bool alwaysOnTop)
        : juce::DialogWindow({}, background, true, true), mDialog(dialog)
    {
        setUsingNativeTitleBar(false);
        setAlwaysOnTop(alwaysOnTop);
    }
    void closeButtonPressed() override { mDialog.Hide({}); }
    // The title from x 6 across the bar less 12 pixels, on the left and without an icon, whatever
    // room the close button takes.
    void paint(juce::Graphics& g) override
    {
        juce::ResizableWindow::paint(g);
        const juce::Rectangle<int> bar = getTitleBarArea();
        g.reduceClipRegion(bar);
        g.setOrigin(bar.getPosition());
        getLookAndFeel().drawDocumentWindowTitleBar(*this, g, bar.getWidth(), bar.getHeight(), 6,
                                                    std::max(bar.getWidth() - 12, 1), nullptr, true);
    }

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
    RegisterSignal("IsVisible", &mVisibleSignal);
    RegisterSignal("IsNotVisible", &mNotVisibleSignal);
    RegisterSignal("ButtonClosePressed", &mClosePressedSignal);
    setBounds(getX(), getY(), width, height);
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
        dialog->SetDarkening(xml_tools::GetBoolAttribute(a, nodeName, context.mConstants));
    if (const XmlAttribute* a = element->first_attribute("modal"))
        dialog->mModal = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
    return dialog;
}

KestovaDialog::~KestovaDialog()
{
    ExpireSlotConnections();
    // Deleting the window while its modal loop runs ends that loop (JUCE watches the component).
    if (mWindow != nullptr) {
        mWindow->removeComponentListener(this);
        mWindow.reset();
    }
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
    entry.mButton->addListener(this);
    addAndMakeVisible(*entry.mButton);
    mButtons.push_back(std::move(entry));
    UpdateLayout();
}

void KestovaDialog::AddTextField(const std::string& inputName, const std::string& label, const std::string& initial,
                                 TextFieldCallback callback)
{
    TextField field{inputName, std::make_unique<juce::Label>(Utf8(inputName), Utf8(label)),
                    std::make_unique<juce::TextEditor>(Utf8(inputName)), std::move(callback)};
    mNameLengthLimit = 32;
    field.mEditor->setInputRestrictions(32);
    field.mEditor->addListener(this);
    field.mEditor->setText(Utf8(initial), true);
    field.mEditor->setSize(getWidth() - 2 * mFieldInset, 25);
    field.mEditor->setSelectAllWhenFocused(true);
    field.mLabel->attachToComponent(field.mEditor.get(), true);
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
    if (found == mValues.end()) {
        KLOG_AT("gui", LOG_ERROR, "Attribute " + inputName + " not found for dialog " + getName().toStdString());
        return {};
    }
    return found->second;
}

void KestovaDialog::CollectValues()
{
    for (const TextField& field : mFields)
        mValues[field.mName] = field.mEditor->getText().toStdString();
}

void KestovaDialog::UpdateAfterChildrenLoading()
{
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (mParent == nullptr && getParentComponent() != nullptr)
        KESTOVA_THROW("The parent component of toplevel " + getName().toStdString() + " should be a smartcomponent");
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
    CentreInParent();
}

void KestovaDialog::CentreInParent()
{
    // While shown, the dialog is its window's content and the window places it (the window itself
    // is centred around the component it belongs to); moving it there would push it under the
    // window's title bar.
    juce::Component* holder = getParentComponent();
    if (holder != nullptr && holder == mWindow.get())
        return;
    // Out of its window the dialog belongs to the component it was declared in.
    if (holder == nullptr)
        holder = mParent;
    juce::Rectangle<int> area;
    if (holder != nullptr) {
        area = holder->getLocalBounds();
    } else {
        const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
        if (const juce::Displays::Display* display = displays.getDisplayForRect(getScreenBounds()))
            area = display->userArea;
        else if (const juce::Displays::Display* primary = displays.getPrimaryDisplay())
            area = primary->userArea;
    }
    setTopLeftPosition(juce::roundToInt(area.getWidth() * 0.5) - getWidth() / 2,
                       juce::roundToInt(area.getHeight() * 0.5) - getHeight() / 2);
}

void KestovaDialog::Show(const std::string&)
{
    if (mModal)
        ShowModal();
    else
        ShowNonModal();
}

void KestovaDialog::OpenWindow(juce::Colour background)
{
    if (mParent != nullptr) {
        mPanel.setSize(mParent->getWidth(), mParent->getHeight());
        // Without "darkening-parent" the panel keeps a smart component's own background.
        if (mDarkeningSet)
            mPanel.SetBackgroundColour(mDarkening ? juce::Colour(0x7F000000u) : juce::Colour(0x00FFFFFFu));
        mPanel.setVisible(true);
        mPanel.toFront(false);
    }
    if (mWindow != nullptr)
        mWindow->removeComponentListener(this);
    mWindow = std::make_unique<TempDialog>(*this, background, mAlwaysOnTop);
    mWindow->addComponentListener(this);
    mWindow->setContentNonOwned(this, true);
    mWindow->setName(Utf8(mTitle));
    mWindow->centreAroundComponent(mRelativeTo, mWindow->getWidth(), mWindow->getHeight());
    mWindow->addToDesktop();
}

void KestovaDialog::DeleteWindow()
{
    mWindow->removeComponentListener(this);
    mWindow->removeFromDesktop();
    mWindow->clearContentComponent();
    mPanel.setVisible(false);
    setVisible(false);
    mWindow.reset();
    mNotVisibleSignal();
}

void KestovaDialog::ShowNonModal()
{
    OpenWindow(KColour::GetColour("window-bg"));
    mWindow->setVisible(true);
    mWindow->toFront(true);
    mWindow->setAlwaysOnTop(true);
    mVisibleSignal();
    if (!mFields.empty())
        grabKeyboardFocus();
}

int KestovaDialog::ShowModal()
{
    OpenWindow(juce::Colour(0xFF27272Du));
    juce::Component::SafePointer<KestovaDialog> self(this);
    juce::Component& window = *mWindow;
    window.enterModalState(true);
    mVisibleSignal();
    if (self == nullptr)
        return 0;
    if (!mFields.empty())
        grabKeyboardFocus();
    // JUCE's modal loop waits on the X socket alone: a release Xlib already holds must still click.
    DeclarativeUI::DispatchHeldXEventsWhileAlive(window);
    const int result = Runner() ? Runner()(window) : window.runModalLoop();
    // The owner (and this dialog with it) may have been deleted while the loop ran.
    if (self == nullptr)
        return 0;
    if (mWindow != nullptr) {
        mWindow->exitModalState(result);
        CollectValues();
        DeleteWindow();
    }
    return result;
}

void KestovaDialog::Hide(const std::string&)
{
    setVisible(false);
    mClosePressedSignal();
    if (mWindow == nullptr)
        return;
    if (mModal) {
        // Ends the running loop, which then takes the window down; a modal loop ended from code answers -1.
        mWindow->exitModalState(-1);
    } else {
        mWindow->setVisible(false); // closes through componentVisibilityChanged
    }
}

void KestovaDialog::componentVisibilityChanged(juce::Component& component)
{
    if (mModal || mWindow == nullptr || &component != mWindow.get() || component.isVisible())
        return;
    CollectValues();
    postMessage(new CloseNonModalMessage());
}

void KestovaDialog::handleMessage(const juce::Message& message)
{
    if (dynamic_cast<const CloseNonModalMessage*>(&message) != nullptr && mWindow != nullptr)
        DeleteWindow();
}

void KestovaDialog::buttonClicked(juce::Button* button)
{
    for (std::size_t i = 0; i < mButtons.size(); ++i) {
        if (mButtons[i].mButton.get() != button)
            continue;
        CollectValues();
        juce::Component::SafePointer<KestovaDialog> self(this);
        const bool close = !mButtons[i].mCallback || mButtons[i].mCallback(this);
        if (self != nullptr && close && mWindow != nullptr)
            mWindow->exitModalState(static_cast<int>(i));
        return;
    }
}

void KestovaDialog::OnTextFieldEvent(juce::TextEditor& editor)
{
    juce::Component::SafePointer<KestovaDialog> self(this);
    for (std::size_t i = 0; i < mFields.size() && self != nullptr; ++i)
        if (mFields[i].mEditor.get() == &editor && mFields[i].mCallback)
            mFields[i].mCallback(this);
}

// ---- OkCancelDialog ---------------------------------------------------------------------------

OkCancelDialog::OkCancelDialog(const std::string& name, const std::string& message, ButtonCallback onOk,
                               const std::string& okText, const std::string& cancelText, ButtonCallback onCheckBox,
                               const std::string& checkBoxText)
    : KestovaDialog(name, 400, 200, nullptr, true)
{
    SetDescription(message, -1);
    AddButton(checkBoxText.empty() ? "Don't show this again" : checkBoxText, std::move(onCheckBox));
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
        [](KestovaDialog*) { return true; }, std::string(), std::string(), [](KestovaDialog*) { return true; });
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
