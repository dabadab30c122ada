#pragma once

// Hover help of parameter widgets and the message manager's popup bubble. ParamTooltipManager
// watches the parameter widgets the builder hands it and, while the mouse rests on one or drags
// it, puts "title: value" into the message manager's line, refreshed every 50 ms so that a drag
// shows the live value. TooltipComponent is the in-editor bubble with an arrow towards the
// hovered widget. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"

#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class MessageManager;

// The bubble of the message manager: one line of text on a rounded box with an arrow pointing at
// its target, flipped to the target's left when it would leave its parent on the right.
class TooltipComponent : public DeclarativeUI::SmartComponent, public juce::Timer
{
public:
    static constexpr int kUnsetOffset = SmartComponent::kUnsetPopupPosition;

    explicit TooltipComponent(const std::string& name);

    // Shows the first primary line (else the first line); nothing for an empty list.
    void ShowLines(const std::vector<DeclarativeUI::TooltipRecord>& lines);
    // The target's area in this bubble's parent, and its popup offset (unset: beside it).
    void SetTarget(juce::Rectangle<int> bounds, juce::Point<int> offset);
    void UpdatePosition();
    void PaintContent(juce::Graphics& g) override;
    void timerCallback() override { stopTimer(); }

    const std::string& GetShownText() const { return mCurrentText; }
    bool IsFlipped() const { return mFlipped; }
    void SetDefaultTextColour(juce::Colour colour) { mDefaultTextColour = colour; }

private:
    std::string mCurrentText;
    juce::Rectangle<int> mTarget;
    juce::Point<int> mOffset{kUnsetOffset, kUnsetOffset};
    bool mFlipped = false;
    bool mResetFlip = true;
    bool mTooltipMode = false;
    float mCornerRadius = 0.0f;
    juce::Colour mDefaultTextColour{0xFFFFFFFFu};
};

class ParamTooltipManager : public DeclarativeUI::TooltipManager<DeclarativeUI::IViewControlled>
{
public:
    explicit ParamTooltipManager(MessageManager* display);
    // A value still shown in the panel goes with the manager (the panel outlives it).
    ~ParamTooltipManager() override;
    ParamTooltipManager(const ParamTooltipManager&) = delete;
    ParamTooltipManager& operator=(const ParamTooltipManager&) = delete;

    // The formatted lines: "title: text" per line (the title alone for an empty text), joined
    // with ", ".
    static std::string FormatLines(const std::vector<DeclarativeUI::TooltipRecord>& lines, bool titlesOnly);

    void ShowTooltip(DeclarativeUI::IViewControlled* widget) override;
    void HideTooltip() override;
    void timerCallback() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    // A drag shows the dragged value at once (the controlled message line: at every drag and move).
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseMove(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool on) { mEnabled = on; }

private:
    void ShowNow(DeclarativeUI::SmartComponent* component);
    void ShowForParamWidget(DeclarativeUI::SmartComponent* component);
    MessageManager* Manager() const;

    bool mEnabled = true;
    // The press of the drag last seen: a drag's first step ends a notice held from before it, and
    // a notice the drag itself raised (a routing the grid cannot show) stays while it goes on.
    juce::Time mDragPressTime;
    std::vector<DeclarativeUI::TooltipRecord> mTextLines;
    std::vector<DeclarativeUI::TooltipRecord> mPopupLines;
};

// Enters a parameter widget into the manager unless its "param-tooltip" is 0 or less.
void WatchParamWidget(DeclarativeUI::TooltipManager<DeclarativeUI::IViewControlled>* manager,
                      DeclarativeUI::SmartComponent& component, DeclarativeUI::IViewControlled& binding);

} // namespace Kestova::JuceKestovaLib
