#pragma once

// The editor's message area: a one-line message (the child "<name>_Notif", a sibling of the
// manager inside its parent) that shows hover help, parameter values and short notices, and a
// bubble ("<name>_Popup") beside the hovered widget. The tooltip managers feed it. A caller that
// wants a notice to stay (undo and redo) holds it with the message timer: hover messages are then
// ignored until the hold time is over. MessageManagerControlled (the same element with a
// "multiple_params" child) also asks the engine for the text of the hovered parameter through two
// parameters of its own and shows the answer. ParamTextDisplay ("paramtext") shows one parameter's
// text. Message thread only.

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
                       public DeclarativeUI::ITooltipLine,
                       public juce::MultiTimer
{
public:
    static constexpr int kMessageTimer = 1;
    // How long callers hold a notice (undo and redo).
    static constexpr int kHoldMs = 2000;
    // How long the pointer rests on a component before its bubble shows.
    static constexpr int kPopupDelayMs = 350;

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
    // A component's "tooltip" text: the line, and the bubble when text popups are on.
    void ShowTooltipText(const std::string& text) override;
    void HideTooltipText() override { HideMessage(); }
    // With text popups on, the bubble waits its delay beside a component whose text it shows.
    void TooltipEntered(DeclarativeUI::SmartComponent& component, bool watched) override;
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
    bool HasParent() const { return mParent != nullptr; }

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
    bool mPopupTextColourGiven = false;
};

// Its entry 0 is the request parameter: while a parameter widget is hovered it is written, every
// 20 ms, with the hovered widget's engine index (the id of its main parameter). Entry 1 is the
// reply, a data parameter holding the engine's text for it: "title: text" in the message line
// (text mode 0), or a popup line when popups are on. An answer ending with "@" is incomplete: it is
// shown only with the next hover text ("E, G"). In text mode 1 ("name: value" hover texts) a
// non-empty answer takes the value's place: "title: text". In text mode 2 the hover text follows
// the engine's in brackets. The widget's engine index comes from its controller (IEngineBound).
class MessageManagerControlled : public MessageManager, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kRequestTimer = 0;
    static constexpr int kRequestMs = 20;
    static constexpr const char* kWaiting = "waitingforengine";

    MessageManagerControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::uint32_t>& paramIds);
    ~MessageManagerControlled() override;

    // The widget under the mouse (null: none).
    void SetHoveredParam(DeclarativeUI::IViewControlled* widget);
    DeclarativeUI::IViewControlled* GetHoveredParam() const { return mHovered; }
    const std::string& GetStatus() const { return mStatus; }
    // The hovered parameter's own name: the identifier of the engine text's popup line.
    const std::string& GetHoveredName() const { return mName; }

    void SetMessage(const std::string& text) override;
    void ShowPopup(const std::vector<DeclarativeUI::TooltipRecord>& lines) override;
    void timerCallback(int timerId) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

private:
    DeclarativeUI::IViewControlled* mHovered = nullptr;
    std::string mTitle;
    std::string mStatus;
    std::string mValueText;
    std::string mName;
    std::int32_t mHoveredEngineIndex = -1;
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
