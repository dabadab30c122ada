#pragma once

// A parameter-bound button whose press asks first: it opens the editor's message popup with a
// warning and "Ok" / "Cancel"; only "Ok" replays the stored press as a complete press and release.

#include "jucekestovalib/src/widgets/ButtonControlled.h"

#include <optional>

namespace Kestova::JuceKestovaLib {

class MessagePopup;

class ConfirmationButton : public ButtonControlled
{
public:
    ConfirmationButton(const std::string& name, bool latching, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::uint32_t paramId);
    ~ConfirmationButton() override;

    // Widget factory entry of "confirmationbutton".
    static std::unique_ptr<ConfirmationButton> CreateFromXml(XmlNode* element, const std::string& name,
                                                             DeclarativeUI::BuilderContext& context);
    // Finds the editor's "MessagePopup"; throws "Mandatory component MessagePopup not found".
    void InitAfterAllGUILoaded() override;
    void mouseDown(const juce::MouseEvent& e) override;
    bool ConfirmClick();

    const std::string& GetInfoText() const { return mInfoText; }
    void SetPopup(MessagePopup* popup) { mPopup = popup; }

private:
    juce::Component::SafePointer<MessagePopup> mPopup;
    std::string mInfoText;
    std::optional<juce::MouseEvent> mStoredPress;
};

} // namespace Kestova::JuceKestovaLib
