// The parameter tooltip manager and the message manager's bubble.

#include "jucekestovalib/src/widgets/Tooltip.h"

#include "basictools/log/LogForms.h"
#include "basictools/resources/Paths.h"
#include "jucekestovalib/src/DeclarativeUI/EditorNames.h"
#include "jucekestovalib/src/widgets/Combobox.h"
#include "jucekestovalib/src/widgets/MessageManager.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// ---- TooltipComponent -------------------------------------------------------------------------------

TooltipComponent::TooltipComponent(const std::string& name) : SmartComponent(name)
{
    // The mouse goes through the bubble to whatever lies beneath it, so showing it over a widget
    // does not take the hover or a press away from that widget.
    setInterceptsMouseClicks(false, false);
    // The marker beside "sounddesignmode.txt" makes every bubble name its parameter and raw value.
    std::string programData;
    // Only whether the file opens counts, not what it holds. The test is made once for each
    // bubble, so a marker added later has no effect on bubbles that already exist; without a known
    // folder the mode stays off.
    if (GetKnownFolderPath(KnownFolder::ProgramData, programData))
        mTooltipMode = std::ifstream(programData + "/Kestova/tooltipmode.txt").is_open();
}

// Only notes the target; the bubble itself moves at the next UpdatePosition. A new target also
// gets a fresh choice of side, which ShowLines makes at its next changed text.
void TooltipComponent::SetTarget(juce::Rectangle<int> bounds, juce::Point<int> offset)
{
    mTarget = bounds;
    mOffset = offset;
    mFlipped = false;
    mResetFlip = true;
}

void TooltipComponent::ShowLines(const std::vector<TooltipRecord>& lines)
{
    if (lines.empty())
        return;
    const auto primary = std::find_if(lines.begin(), lines.end(), [](const TooltipRecord& r) { return r.mFlag; });
    const TooltipRecord& line = primary != lines.end() ? *primary : lines.front();
    // The transparent white 0x00FFFFFF stands for "no colour given" and selects the default. This
    // comes before the test for unchanged text, so a line that differs only in its colour still
    // gets it.
    SetTextColour(line.mColour.getARGB() == 0x00FFFFFFu ? mDefaultTextColour : line.mColour);
    std::string text = line.mText;
    // With the marker present, the text "440 Hz" of a parameter named "Cutoff" with the number
    // text "0.62" becomes "440 Hz [Cutoff:0.62]".
    if (mTooltipMode && !line.mNumberText.empty())
        text += " [" + line.mName + ":" + line.mNumberText + "]";
    // The refresh timer brings the same text again and again while a value rests; measuring,
    // placing and repainting are left out then.
    if (text == mCurrentText)
        return;
    mCurrentText = text;
    // Before its first placing the bubble has no height yet: it takes the one its font gives it
    // (as the message manager sizes it), so that its width leaves room for the whole text beside
    // the arrow and the unit at the end is not cut off.
    const float h = getHeight() > 0 ? static_cast<float>(getHeight()) : std::ceil(GetFont().getHeight() * 1.5f);
    const float textWidth = std::ceil(GetFont().getStringWidthFloat(juce::String::fromUTF8(text.c_str())));
    // The box is the text plus 0.7 of the height as margin, but at least twice as wide as high;
    // the last third of the height is the arrow's. With h = 20, a text 60 wide gives max(74, 40) +
    // 6.67, cut to 80, and one 10 wide gives max(24, 40) + 6.67, cut to 46.
    const float width = std::max(textWidth + 0.7f * h, 2.0f * h) + h / 3.0f;
    setSize(static_cast<int>(width), static_cast<int>(h));
    // The side is chosen afresh only once per SetTarget. Later texts for the same target keep a
    // flipped bubble on the left, so it does not jump from side to side as a dragged value grows
    // and shrinks.
    if (mResetFlip) {
        mFlipped = false;
        mResetFlip = false;
    }
    // Must follow setSize and the flip reset, because the position is worked out from the current
    // width and side.
    UpdatePosition();
    const float scale = GetScale();
    mCornerRadius = scale > 0.0f ? 0.15f * h / scale : 0.15f * h;
    SetText(text);
    repaint();
}

void TooltipComponent::UpdatePosition()
{
    const int w = getWidth();
    const int h = getHeight();
    // One unset coordinate is enough to place the bubble beside its target, 5 pixels away and
    // centred on its height.
    if (mOffset.x == kUnsetOffset || mOffset.y == kUnsetOffset) {
        int x = mTarget.getRight() + 5;
        const int centreY = mTarget.getY() + mTarget.getHeight() / 2;
        const juce::Component* parent = getParentComponent();
        // In a parent 300 wide, a target at x = 220 with width 40 puts a bubble 50 wide at 265. It
        // would end at 315, so it goes to the left instead, at 220 - 5 - 50 = 165. Without a
        // parent there is no edge to test against.
        if (mFlipped || (parent != nullptr && parent->getWidth() < x + w)) {
            mFlipped = true;
            x = mTarget.getX() - 5 - w;
        }
        setBounds(x, centreY - h / 2, w, h);
        return;
    }
    // The offset is counted from the target's top left corner in unscaled units: 10 at a scale of
    // 1.5 moves the bubble by 15. No edge is tested here and the arrow's side is left as it is.
    const float scale = GetScale();
    setBounds(mTarget.getX() + static_cast<int>(static_cast<float>(mOffset.x) * scale),
              mTarget.getY() + static_cast<int>(static_cast<float>(mOffset.y) * scale), w, h);
}

void TooltipComponent::PaintContent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // The same third of the height that ShowLines adds to the width; the two must change together
    // or the text loses its room. With h = 30 the tip is at (0, 15) and the arrow's base runs from
    // y = 10 to y = 20 at x = 10.
    const float arrow = h / 3.0f;
    juce::Path shape;
    if (!mFlipped) {
        shape.addTriangle(0.0f, h / 2.0f, arrow, arrow, arrow, h - arrow);
        shape.addRoundedRectangle(arrow, 0.0f, w - arrow, h, mCornerRadius);
    } else {
        shape.addTriangle(w, h / 2.0f, w - arrow, h - arrow, w - arrow, arrow);
        shape.addRoundedRectangle(0.0f, 0.0f, w - arrow, h, mCornerRadius);
    }
    g.setColour(GetBackgroundColour());
    g.fillPath(shape);
    g.setColour(GetTextColour());
    g.setFont(GetFont());
    // The text is centred in the box alone, without the arrow's strip.
    const juce::Rectangle<float> textArea = mFlipped ? juce::Rectangle<float>(0.0f, 0.0f, w - arrow, h)
                                                     : juce::Rectangle<float>(arrow, 0.0f, w - arrow, h);
    g.drawText(juce::String::fromUTF8(mCurrentText.c_str()), textArea, juce::Justification::centred, false);
}

// ---- ParamTooltipManager ------------------------------------------------------------------------------

ParamTooltipManager::ParamTooltipManager(MessageManager* display) : TooltipManager(display) {}

ParamTooltipManager::~ParamTooltipManager()
{
    // With no current component the message line is left alone, as it may hold a message that did
    // not come from here.
    if (mCurrent != nullptr)
        HideTooltip();
}

// Null when there is no display or it is not a MessageManager, so callers must test the result.
MessageManager* ParamTooltipManager::Manager() const
{
    return dynamic_cast<MessageManager*>(mDisplay);
}

std::string ParamTooltipManager::FormatLines(const std::vector<TooltipRecord>& lines, bool titlesOnly)
{
    std::string text;
    for (const TooltipRecord& line : lines) {
        if (!text.empty())
            text += ", ";
        // The lines "Cutoff" with "440 Hz" and "Reso" without a text give "Cutoff: 440 Hz, Reso",
        // or "Cutoff, Reso" with titlesOnly.
        text += line.mText.empty() || titlesOnly ? line.mTitle : line.mTitle + ": " + line.mText;
    }
    return text;
}

void ParamTooltipManager::ShowTooltip(IViewControlled* widget)
{
    MessageManager* manager = Manager();
    if (!mEnabled || manager == nullptr || widget == nullptr || !widget->IsHoverDisplayOn())
        return;
    // The controlled form asks the engine for the hovered parameter's text meanwhile.
    if (auto* controlled = dynamic_cast<MessageManagerControlled*>(manager))
        controlled->SetHoveredParam(widget);
    const std::int32_t mode = manager->GetTextMode();
    const bool popups = manager->GetParamPopupsOn();
    // Mode 1 describes the parameter (its name lines); the value then is the popup's. A widget with
    // nothing to read (a keyboard's keys) has no name lines either.
    widget->GetTooltipTexts(mTextLines);
    if (mode == 1 && !mTextLines.empty())
        widget->GetTooltipNames(mTextLines);
    if (mTextLines.empty()) {
        // Nothing to read (a keyboard's keys): no empty line over the header.
        manager->HideMessage();
        return;
    }
    // In mode 0 with popups on, the message line keeps just the titles, and the values go to the
    // bubble of a widget that has one.
    std::string text = FormatLines(mTextLines, popups && mode == 0);
    // Mode 2 adds the texts of the name lines: "Cutoff: 440 Hz" with the name text "Filter 1"
    // becomes "Cutoff: 440 Hz [Filter 1]", while the controlled form is handed "Filter 1" alone.
    // If no name line has a text, the message stays as formatted above.
    if (mode == 2) {
        widget->GetTooltipNames(mTextLines);
        std::string joined;
        for (const TooltipRecord& line : mTextLines)
            if (!line.mText.empty())
                joined += (joined.empty() ? "" : ", ") + line.mText;
        // The controlled form puts the engine's text in front of it itself.
        if (!joined.empty())
            text = dynamic_cast<MessageManagerControlled*>(manager) != nullptr ? joined : text + " [" + joined + "]";
    }
    manager->SetMessage(text);
    if (popups && widget->HasTooltipPopup()) {
        // Fetched again into a list of its own, because in modes 1 and 2 mTextLines holds the name
        // lines by now.
        widget->GetTooltipTexts(mPopupLines);
        manager->ShowPopup(mPopupLines);
    }
}

// The message is taken back only if a component is current, so a second call does no more than
// stop the timer.
void ParamTooltipManager::HideTooltip()
{
    stopTimer();
    if (mCurrent != nullptr)
        if (MessageManager* manager = Manager()) {
            if (auto* controlled = dynamic_cast<MessageManagerControlled*>(manager))
                controlled->SetHoveredParam(nullptr);
            manager->HideMessage();
        }
    mCurrent = nullptr;
}

void ParamTooltipManager::timerCallback()
{
    if (mCurrent == nullptr)
        return;
    const auto found = mWatched.find(mCurrent);
    if (found == mWatched.end()) {
        const std::string name = mCurrent->getName().toStdString();
        KLOG_AT("gui", LOG_ERROR, "Component " + name + " not found in map, should never happen");
    } else {
        ShowTooltip(found->second);
    }
    // A shown value is refreshed while it is shown (a drag, an automation).
    startTimer(kRefreshMs);
}

// Going through the timer's callback shows the text without a delay and starts the periodic
// refresh as well.
void ParamTooltipManager::ShowNow(SmartComponent* component)
{
    mCurrent = component;
    timerCallback();
}

void ParamTooltipManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (dynamic_cast<Combobox*>(component) != nullptr) {
        // The combobox's own popup takes the place of the tooltip.
        HideTooltip();
        if (MessageManager* manager = Manager()) {
            manager->GetMessageLine().setVisible(false);
            manager->GetMessageLine().repaint();
        }
        mCurrent = nullptr;
        return;
    }
    ShowNow(component);
}

void ParamTooltipManager::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    ShowNow(component);
}

void ParamTooltipManager::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    MessageManager* manager = Manager();
    if (manager != nullptr && manager->GetParamPopupsOn()) {
        // Only a widget that asks for the popup (sliders, by default) gets it.
        const auto found = mWatched.find(component);
        const bool active = found != mWatched.end() && found->second != nullptr && found->second->HasTooltipPopup();
        // Set at every entry, also to false, so that the permission given for the previous widget
        // does not carry over. It and the placing come before ShowNow, which may already hand
        // lines to the popup.
        manager->SetPopupAllowed(active);
        if (active) {
            manager->PlacePopupAt(*component);
            // The bubble's own callback only stops this timer, so the timer running means no more
            // than that the delay is not over.
            manager->GetPopup().startTimer(MessageManager::kPopupDelayMs);
        }
    }
    ShowNow(component);
}

void ParamTooltipManager::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    // If another widget has already become the current one, the late exit of the old one must not
    // hide the new text.
    if (component == mCurrent)
        HideTooltip();
}

void ParamTooltipManager::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    MessageManager* manager = Manager();
    // All events of one press carry the same press time, so a different time marks the first step
    // of a new drag. That step goes past a held message; the later ones respect it.
    const bool firstStep = e.mouseDownTime != mDragPressTime;
    mDragPressTime = e.mouseDownTime;
    if (manager != nullptr && !firstStep && manager->IsHolding())
        return;
    if (manager != nullptr)
        manager->stopTimer(MessageManager::kMessageTimer);
    if (dynamic_cast<MessageManagerControlled*>(manager) != nullptr) {
        ShowForParamWidget(component);
        return;
    }
    // A running timer is left alone: restarting it at each drag step would put off its callback
    // for as long as the mouse keeps moving.
    if (!isTimerRunning()) {
        mCurrent = component;
        startTimer(kRefreshMs);
    }
}

void ParamTooltipManager::onSmartComponentMouseMove(SmartComponent* component, const juce::MouseEvent&)
{
    // Moves only keep a shown text up to date. Once it was hidden, by a click on a combobox for
    // example, moving the mouse does not bring it back.
    if (mCurrent != nullptr && dynamic_cast<MessageManagerControlled*>(Manager()) != nullptr)
        ShowForParamWidget(component);
}

void ParamTooltipManager::ShowForParamWidget(SmartComponent* component)
{
    // A component that is itself a controlled view is used directly; for others the map gives the
    // view they were entered with.
    IViewControlled* widget = dynamic_cast<IViewControlled*>(component);
    if (widget == nullptr) {
        const auto found = mWatched.find(component);
        widget = found != mWatched.end() ? found->second : nullptr;
    }
    if (widget == nullptr || !widget->IsHoverDisplayOn())
        return;
    // Set only after the checks, so a widget that is refused leaves the present one current.
    mCurrent = component;
    ShowTooltip(widget);
}

void ParamTooltipManager::onSmartComponentDeleted(SmartComponent* component)
{
    // The pointer must be dropped before the component is gone, since the next timer callback
    // would look it up and might ask it for its name.
    if (component == mCurrent)
        HideTooltip();
    TooltipManager::onSmartComponentDeleted(component);
}

void WatchParamWidget(TooltipManager<IViewControlled>* manager, SmartComponent& component, IViewControlled& binding)
{
    if (manager != nullptr)
        manager->Watch(&component, &binding);
}

} // namespace Kestova::JuceKestovaLib
