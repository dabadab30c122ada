// The confirming button: the press opens the message popup, "Ok" replays it.

#include "jucekestovalib/src/widgets/ConfirmationButton.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"

#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

ConfirmationButton::ConfirmationButton(const std::string& name, bool latching, IParameterControllerGenerator* generator,
                                       std::uint32_t paramId)
    : ButtonControlled(name, latching, generator, paramId)
{
}

ConfirmationButton::~ConfirmationButton() = default;

std::unique_ptr<ConfirmationButton> ConfirmationButton::CreateFromXml(XmlNode* element, const std::string& name,
                                                                      BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const ToggleAttributes record = GetToggleAttribute(element, context);
    auto button = std::make_unique<ConfirmationButton>(name, record.mLatching, context.mGenerator, parameters.mId);
    SetToggleAttributes(*button, record);
    if (WantsIcon(element, context))
        SetTextAttributes(*button, GetIconAttribute(element, context));
    button->SetButtonControlledAttributes(element, name, context);
    ApplyParametersAttributes(element, name, context, parameters, *button, true);
    RegisterParamComponent(*button, *button, nullptr, parameters);
    button->SetClickOnMouseDown(true);
    if (const XmlAttribute* info = FindAttribute("info-text", element, style))
        button->mInfoText.assign(info->value(), info->value_size());
    return button;
}

void ConfirmationButton::InitAfterAllGUILoaded()
{
    ButtonControlled::InitAfterAllGUILoaded();
    SmartComponent* root = this;
    for (juce::Component* up = getParentComponent(); up != nullptr; up = up->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(up))
            root = smart;
    mPopup = dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true));
    if (mPopup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

void ConfirmationButton::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    mStoredPress.reset();
    mStoredPress.emplace(e);
    if (mPopup == nullptr)
        return;
    mPopup->Reset();
    mPopup->SetTitle("Warning");
    mPopup->SetMessage(mInfoText);
    juce::Component::SafePointer<ConfirmationButton> self(this);
    mPopup->SetButton(0, "Ok", [self] { return self == nullptr || self->ConfirmClick(); }, true);
    mPopup->SetButton(1, "Cancel", [] { return true; }, true);
    mPopup->Show("");
}

bool ConfirmationButton::ConfirmClick()
{
    if (!mStoredPress)
        return true;
    const juce::MouseEvent press = *mStoredPress;
    juce::Component::SafePointer<ConfirmationButton> self(this);
    // The confirmed press is the one the parameter hears of (the last touched parameter, MIDI
    // learn's target); learn may take it instead of the button.
    const bool learning = isEnabled() && (ReportPress(press) || InLearn());
    if (self == nullptr)
        return true;
    if (isEnabled() && !learning) {
        Button::mouseDown(press);
        if (self != nullptr)
            PushValueToParam();
    }
    if (self != nullptr && isEnabled() && !learning) {
        // The replayed release counts as over the button whatever the pointer does now.
        SetForcedHighlight(true);
        Button::mouseUp(press);
        if (self != nullptr) {
            SetForcedHighlight(false);
            if (!IsLatching())
                PushValueToParam();
        }
    }
    if (self == nullptr)
        return true;
    SmartComponent::mouseUp(press);
    if (self != nullptr)
        mStoredPress.reset();
    return true;
}

} // namespace Kestova::JuceKestovaLib
