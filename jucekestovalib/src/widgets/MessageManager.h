#pragma once

// The editor's message area: a one-line message (the child "<name>_Notif", a sibling of the
// manager inside its parent) that shows hover help, parameter values and short notices, and a
// bubble ("<name>_Popup") beside the hovered widget. The tooltip managers feed it. A caller that
// wants a notice to stay (undo and redo) holds it with the message timer: hover messages are then
// ignored until the hold time is over. ParamTextDisplay ("paramtext") shows one parameter's text.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/widgets/Tooltip.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class MessageManager : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::ISmartComponentListener,
                       public juce::MultiTimer
{
public:
    static constexpr int kMessageTimer = 1;
    // How long callers hold a notice (undo and redo).
    static constexpr int kHoldMs = 2000;

    explicit MessageManager(const std::string& name);
    ~MessageManager() override;

    // The shared component "messagemanager"; its attributes are read here.
    static std::unique_ptr<MessageManager> Create(XmlNode* element, const std::string& name,
                                                  DeclarativeUI::BuilderContext& context);

    // Nothing without a parent or while the message timer holds a notice.
    virtual void SetMessage(const std::string& text);
    virtual void ShowPopup(const std::vector<DeclarativeUI::TooltipRecord>& lines);
    // Shows the text whether a notice is held or not.
    void ShowMessageNow(const std::string& text);
    // Keeps `text` for `holdMs` milliseconds whatever the mouse does meanwhile.
    void HoldMessage(const std::string& text, int holdMs = kHoldMs);
    void HideMessage();
    void PlacePopupAt(DeclarativeUI::SmartComponent& component);

    void UpdateAfterChildrenLoading() override;
    void parentHierarchyChanged() override;
    void timerCallback(int timerId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}

    DeclarativeUI::SmartComponent& GetMessageLine() { return mLine; }
    TooltipComponent& GetPopup() { return mPopup; }
    bool IsHolding() { return isTimerRunning(kMessageTimer); }
    bool GetParamPopupsOn() const { return mParamPopups; }
    bool GetTextPopupsOn() const { return mTextPopups; }
    void SetPopupAllowed(bool on) { mPopupAllowed = on; }
    std::int32_t GetTextMode() const { return mTextMode; }
    void SetTextMode(std::int32_t mode) { mTextMode = mode; }
    juce::Colour GetPopupTextColour() const { return mPopupTextColour; }

protected:
    void SetMessageText(const std::string& text);

private:
    float FontHeightForParent() const;

    float mFontRatio = 0.0f;
    DeclarativeUI::SmartComponent mLine;
    TooltipComponent mPopup;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mParent;
    bool mParamPopups = false;
    bool mTextPopups = false;
    bool mPopupAllowed = false;
    std::int32_t mTextMode = 0;
    juce::Colour mPopupBgColour{0xFF000000u};
    juce::Colour mPopupTextColour{0xFFFFFFFFu};
};

class ParamTextDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParamTextDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     std::uint32_t paramId);
    ~ParamTextDisplay() override;
    static std::unique_ptr<ParamTextDisplay> Create(XmlNode* element, const std::string& name,
                                                    DeclarativeUI::BuilderContext& context);
    void UpdateViewFromModel(std::int32_t paramId) override;
};

} // namespace Kestova::JuceKestovaLib
