// The concert name popup.

#include "jucekestovalib/src/Project/views/ProjectSavePopup.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/Preset/PresetNaming.h"
#include "jucekestovalib/src/Project/views/ProjectComponent.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"

#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Darkens the editor under it and opens centred; Escape reaches it through the name editor.
constexpr std::uint8_t kPopupStyle = KTopLevelComponent::kDarkeningParent | KTopLevelComponent::kCenterOnOpening;

} // namespace

// Only the top-level attributes are read here; the name editor, buttons and title stay null until
// UpdateAfterChildrenLoading looks them up.
std::unique_ptr<SmartComponent> ProjectSavePopup::Create(XmlNode* element, const std::string& name,
                                                         BuilderContext& context)
{
    auto popup = std::make_unique<ProjectSavePopup>(name);
    popup->ReadTopLevelAttributes(element, name, context);
    return popup;
}

ProjectSavePopup::ProjectSavePopup(const std::string& name) : KTopLevelComponent(name, kPopupStyle) {}

ProjectSavePopup::~ProjectSavePopup()
{
    // The focus timer stops first because its callback works on the name editor.
    stopTimer();
    // The editor and buttons are our children and go after this part of us.
    if (mNameEditor != nullptr)
        mNameEditor->RemoveListener(this);
    // A button pointer is null when the children were never loaded or its lookup failed.
    for (Button* button : {mCancelButton, mOkButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

void ProjectSavePopup::UpdateAfterChildrenLoading()
{
    KTopLevelComponent::UpdateAfterChildrenLoading();
    mNameEditor = dynamic_cast<JuceKestovaLib::TextBox*>(GetChild("Project Save Name Editor", true));
    mCancelButton = dynamic_cast<Button*>(GetChild("Project Save Button Cancel", true));
    mOkButton = dynamic_cast<Button*>(GetChild("Project Save Button Ok", true));
    mTitle = dynamic_cast<Button*>(GetChild("Project Save Title", true));
    if (mNameEditor == nullptr || mCancelButton == nullptr || mOkButton == nullptr || mTitle == nullptr)
        KESTOVA_THROW("Missing mandatory button in ProjectSavePopup");
    // The title from the XML is saved before SetNameAndTitle can overwrite it, so that an empty
    // title can bring it back later.
    mDefaultTitle = mTitle->GetText();
    mNameEditor->SetInputRestriction(kNameLength, std::string(PresetNameCharacters));
    mNameEditor->AddListener(this);
    mCancelButton->AddListener(this);
    mOkButton->AddListener(this);
}

void ProjectSavePopup::InitAfterAllGUILoaded()
{
    SmartComponent* root = GetTreeRoot();
    mPanel = root != nullptr ? dynamic_cast<ProjectComponent*>(root->GetChild(ProjectComponent::kName, true)) : nullptr;
    if (mPanel == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + ProjectComponent::kName + " not found");
}

void ProjectSavePopup::SetNameAndTitle(const std::string& name, const std::string& title)
{
    if (mNameEditor != nullptr) {
        mNameEditor->SetText(name);
        // Confirm reads the name from this inner JUCE editor, so the text is set here too; false
        // keeps the call from sending a text-change message.
        mNameEditor->GetEditor().setText(juce::String::fromUTF8(name.c_str()), false);
        mNameEditor->GetEditor().moveCaretToEnd();
    }
    if (mTitle != nullptr)
        mTitle->SetText(title.empty() ? mDefaultTitle : title);
}

// Each opening replaces the stored callback and restarts the countdown to timerCallback. Hide
// leaves the callback stored, so it is the next opening that overwrites it.
void ProjectSavePopup::ShowWithCallback(NameCallback callback, const std::string& text)
{
    KTopLevelComponent::Show(text);
    mCallback = std::move(callback);
    startTimer(kFocusDelayMs);
}

void ProjectSavePopup::Hide(const std::string& text)
{
    // Without this, a popup closed within the focus delay would still run timerCallback and its
    // focus handling after closing.
    stopTimer();
    GetTransparentPanel().setVisible(false);
    setAlwaysOnTop(false);
    KTopLevelComponent::Hide(text);
}

void ProjectSavePopup::timerCallback()
{
    // A juce::Timer repeats until it is stopped, so stopping it here gives one run per opening.
    stopTimer();
    if (mNameEditor == nullptr)
        return;
    mNameEditor->OnFocusChange(true);
    juce::TextEditor& editor = mNameEditor->GetEditor();
    // JUCE expects a component to be on screen when it grabs the keyboard focus.
    if (editor.isShowing() && editor.getWantsKeyboardFocus())
        editor.grabKeyboardFocus();
    // Putting the caret at 0 and then moving it to the end with selection on marks the whole text.
    editor.setCaretPosition(0);
    editor.moveCaretToEnd(true);
}

void ProjectSavePopup::Confirm()
{
    // The callback may destroy this popup; the SafePointer then turns null and Hide is skipped.
    // With no callback stored, confirming just closes.
    juce::Component::SafePointer<ProjectSavePopup> self(this);
    const std::string name = mNameEditor != nullptr ? mNameEditor->GetEditor().getText().toStdString() : std::string();
    // A copy: the callback may replace the stored one.
    NameCallback callback = mCallback;
    if (callback)
        callback(name);
    if (self != nullptr)
        Hide("");
}

void ProjectSavePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == mCancelButton)
        Hide("");
    else if (component == mOkButton)
        Confirm();
}

void ProjectSavePopup::onSmartComponentTextEditFinished(SmartComponent* component, bool accepted)
{
    // An edit can also end once the popup is hidden; that must neither run the callback nor hide
    // it again.
    if (component != mNameEditor || !isVisible())
        return;
    if (accepted)
        Confirm();
    else
        Hide("");
}

} // namespace Kestova::JuceKestovaLib
