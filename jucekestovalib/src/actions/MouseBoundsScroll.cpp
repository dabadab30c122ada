/*
 * Keeps a dragged point inside the visible window of a zoomed ruler by shifting the ruler under
 * it. Create resolves the two components by name, the constructor registers as a listener on the
 * editor, and a drag notification starts a timer that runs until mouse up or the editor's
 * deletion. A timerCallback first replays the last drag with the amount stored in mScrollAmount,
 * then computes a new amount and moves the ruler, so the point catches up one callback after the
 * ruler.
 */
#include "jucekestovalib/src/actions/MouseBoundsScroll.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"
#include "jucekestovalib/src/widgets/editors/IMouseBoundsScrollComp.h"
#include "jucekestovalib/src/widgets/editors/TimeRuler.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

constexpr const char* kMouseBoundsScrollFile = "jucekestovalib/src/actions/MouseBoundsScroll";

// Takes the length from the attribute, as a rapidxml value need not be zero-terminated.
std::string Text(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

} // namespace

std::unique_ptr<MouseBoundsScroll> MouseBoundsScroll::Create(XmlNode* node, const std::string& name,
                                                             BuilderContext& context)
{
    const XmlAttribute* draggedAttribute = xml_tools::FindAttribute(node, "dragged-comp");
    if (draggedAttribute == nullptr)
        throw CException("Attribute (dragged-comp) required not defined", kMouseBoundsScrollFile, __LINE__);
    const XmlAttribute* rulerAttribute = xml_tools::FindAttribute(node, "time-ruler");
    if (rulerAttribute == nullptr)
        throw CException("Attribute (time-ruler) required not defined", kMouseBoundsScrollFile, __LINE__);
    const std::string draggedName = ReplaceAliases(Text(draggedAttribute), context.mStringConstants);
    const std::string rulerName = ReplaceAliases(Text(rulerAttribute), context.mStringConstants);
    // Both components are looked up by their alias-expanded names, so they must already be
    // registered in the context when this runs.
    const auto dragged = context.mComponents.find(draggedName);
    if (dragged == context.mComponents.end() || dragged->second == nullptr)
        throw CException("Dragged Comp " + draggedName + " not found for MouseBoundsScroll " + name, kMouseBoundsScrollFile,
                         __LINE__);
    if (dynamic_cast<IMouseBoundsScrollComp*>(dragged->second) == nullptr)
        throw CException("Dragged Comp " + draggedName + " is not a IMouseDragAutoComp ", kMouseBoundsScrollFile, __LINE__);
    const auto ruler = context.mComponents.find(rulerName);
    if (ruler == context.mComponents.end() || ruler->second == nullptr)
        throw CException("TimeRuler " + rulerName + " not found for MouseBoundsScroll " + name, kMouseBoundsScrollFile, __LINE__);
    auto* timeRuler = dynamic_cast<TimeRuler*>(ruler->second);
    if (timeRuler == nullptr)
        throw CException("TimerRuler " + Text(rulerAttribute) + " is not a TimeRuler ", kMouseBoundsScrollFile, __LINE__);
    return std::make_unique<MouseBoundsScroll>(name, timeRuler, dragged->second);
}

MouseBoundsScroll::MouseBoundsScroll(const std::string& name, TimeRuler* ruler, SmartComponent* dragged)
    : ISmartComponentListener(name)
    , mRuler(ruler)
    , mDraggedParts(dynamic_cast<IMouseBoundsScrollComp*>(dragged))
    , mDragged(dragged)
{
    // Both checks come before AddListener: a constructor that throws runs no destructor, so an
    // earlier registration would leave the editor with a dangling listener.
    if (mDragged == nullptr || mDraggedParts == nullptr)
        throw CException("Dragged Comp  is NULL ", kMouseBoundsScrollFile, __LINE__);
    if (mRuler == nullptr)
        throw CException("TimeRuler is NULL " + name, kMouseBoundsScrollFile, __LINE__);
    mDragged->AddListener(this);
}

MouseBoundsScroll::~MouseBoundsScroll()
{
    if (mDragged != nullptr)
        mDragged->RemoveListener(this);
    stopTimer();
}

int MouseBoundsScroll::ComputeScrollAmount() const
{
    if (mRuler == nullptr || mDraggedParts == nullptr)
        return 0;
    const int x = mRuler->getX();
    const int w = mRuler->getWidth();
    const int v = mRuler->GetBaseWidth();
    const DraggablePoint* point = mDraggedParts->GetDraggedComponent(mDraggedParts->GetDraggedPointIndex());
    // The point's place on the ruler's window. An editor whose time axis starts inside its edge
    // (a handle inset) has room for the drawn dot there: the zone starts at the axis' ends, or
    // half a dot inside them when the inset is narrower.
    const int inset = mDraggedParts->GetTimeAxisInset();
    const int dot = point != nullptr ? static_cast<int>(point->GetDrawnDiameter() * 0.5f) : 0;
    // Half the dot counts only as far as it exceeds the inset: a dot radius of 5 gives m = 5 with
    // inset 0, and m = 0 with inset 8.
    const int m = std::max(dot - inset, 0);
    const int pos = mDraggedParts->GetDraggedPointX() - inset + x;
    int a = 0;
    // With v = 400, x = -200, m = 5 and inset 0, a point at 610 has pos 410, past 395, so a = -15
    // and the ruler goes left; a point at 203 has pos 3 and gives a = 2.
    if (pos < m)
        a = m - pos;
    else if (pos > v - m)
        a = (v - m) - pos;
    // Limits the move so that no gap opens at either end. With x = -10, a = 25 becomes 10; with v
    // = 400, w = 1000 and x = -590, a = -25 becomes -10, which puts the ruler at its leftmost
    // place, -600.
    if (x + a > 0)
        a = -x;
    else if (v - (x + a) > w)
        a = v - w - x;
    return a;
}

void MouseBoundsScroll::onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&)
{
    if (mDragged == nullptr || mRuler == nullptr)
        return;
    // The replay in timerCallback can come back here as another drag notification; the flag stops
    // it from recursing.
    if (!mInCallback)
        timerCallback();
    // A running timer is left alone, since startTimer would restart its countdown and steady
    // dragging could keep putting off the tick.
    if (isTimerRunning())
        return;
    mScrollAmount = ComputeScrollAmount();
    startTimer(kTickMs);
}

void MouseBoundsScroll::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) { stopTimer(); }

void MouseBoundsScroll::onSmartComponentDeleted(SmartComponent* component)
{
    if (component != mDragged)
        return;
    // Both pointers refer to the same object, so they are cleared together; the destructor then
    // skips RemoveListener on the deleted editor.
    mDragged = nullptr;
    mDraggedParts = nullptr;
    stopTimer();
}

void MouseBoundsScroll::timerCallback()
{
    if (mDragged == nullptr || mDraggedParts == nullptr || mRuler == nullptr)
        return;
    mInCallback = true;
    const int index = mDraggedParts->GetDraggedPointIndex();
    const juce::MouseEvent* last = mDraggedParts->GetLastDrag();
    // Index -1 stands for no dragged point and leaves point null, which skips the replay.
    DraggablePoint* point = index != -1 ? mDraggedParts->GetDraggedComponent(index) : nullptr;
    if (mScrollAmount != 0 && last != nullptr && point != nullptr) {
        // An amount of -15 raises the press centre's x by 15, the distance the axis slid left
        // beneath a mouse that may not have moved.
        const juce::Point<int> press = point->GetPressCentre();
        point->SetPressCentre({press.x - mScrollAmount, press.y});
        // The replay may store a new event: keep a copy of the one replayed.
        const juce::MouseEvent replay = *last;
        point->mouseDrag(replay);
    }
    // Computed after the replay, which may have moved the point. The result is kept for the replay
    // of the next callback.
    mScrollAmount = ComputeScrollAmount();
    if (mScrollAmount != 0) {
        const int x = mRuler->getX();
        // Holds the ruler between v - w and 0: with a base width of 400, a width of 1000 and x =
        // -200, an amount of -15 gives max(-600, -215) = -215.
        const int next = std::max(mRuler->GetBaseWidth() - mRuler->getWidth(), std::min(x + mScrollAmount, 0));
        mRuler->setBounds(next, mRuler->getY(), mRuler->getWidth(), mRuler->getHeight());
        mRuler->SetAnchorX(mRuler->GetAnchorX() + mScrollAmount);
    }
    mInCallback = false;
}

} // namespace Kestova::JuceKestovaLib::Actions
