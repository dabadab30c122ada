#pragma once

// "highlightmenu": the button of the sound design tips. A press opens the menu "Sound Design
// Tips": Show Tips, (Advanced) Edit Tips and, after asking, Remove All (the signal "RemoveAll",
// which the GUI XML connects to every container's "RemoveHighlight"). It also drives the hover
// preview: while the pointer rests on its linked button (the "button" attribute) the
// hover-preview parameter is 1. It writes only its three shared parameters. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <functional>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

class MessagePopup;

class HighlightMenu : public Button,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    enum Role : std::size_t
    {
        kOn = 0,
        kEdit = 1,
        kHover = 2,
    };
    enum Item : int
    {
        kShowTips = 1,
        kEditTips = 2,
        kRemoveAll = 3,
    };
    // Shows the menu and answers the chosen item id (0: dismissed). Tests answer for the user.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, juce::Component& at)>;
    static void SetMenuRunner(MenuRunner runner);

    static std::unique_ptr<HighlightMenu> Create(XmlNode* element, const std::string& name,
                                                 DeclarativeUI::BuilderContext& context);
    HighlightMenu(const std::string& name, bool latching, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::uint32_t>& boundIds, const std::vector<std::string>& boundRoles,
                  const std::string& linkedButtonName);
    ~HighlightMenu() override;

    // Finds the linked button (none: no preview) and the view's "MessagePopup" (required).
    void InitAfterAllGUILoaded() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t) override {}

    void ShowMenu();
    void ConfirmRemoveAll();
    DeclarativeUI::SmartComponent* GetLinkedButton() const { return mLinkedButton; }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    float ValueOf(Role role);
    void Write(Role role, float value);

    std::string mLinkedButtonName;
    DeclarativeUI::SmartComponent* mLinkedButton = nullptr;
    juce::Component::SafePointer<MessagePopup> mPopup;
    DeclarativeUI::Signal<void()> mRemoveAll;
};

} // namespace Kestova::JuceKestovaLib
