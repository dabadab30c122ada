/*
 * Stacks the items of a layout along one axis and slides them to their places with a timer.
 * Restack computes the places and hands each item to a callback, through which AnimatedLayout or
 * ComponentAnimator decides whether it jumps or moves. Moves are queued by AddMove and advanced by
 * timerCallback through StepMove, by elapsed time rather than by counting ticks. A smaller layout
 * size and the hiding of a page are held back while items may still be sliding, and are applied
 * when moves end. The moves refer to items by index, so the item order must not change while any
 * are queued.
 */
#include "jucekestovalib/src/actions/layout/AnimatedLayout.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberParse.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/widgets/AnimationClock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

AnimatedLayoutBase::AnimatedLayoutBase(const std::string& name, LayoutAttribute attribute)
    : Layout(name, std::move(attribute))
{
}

AnimatedLayoutBase::~AnimatedLayoutBase()
{
    // Stopped first, so that no tick can reach the moves and items while they are being destroyed.
    stopTimer();
}

// One duration holds for the whole layout, not for each item: when several children set it, the
// last one wins, and moves already under way take it over as well.
void AnimatedLayoutBase::SetDuration(std::int32_t ms, std::int32_t steps)
{
    mDuration = ms;
    mSteps = steps;
}

void AnimatedLayoutBase::ReadChildren(XmlNode* node, const char* unknownPrefix,
                                      const std::function<void(XmlNode*)>& eachChild)
{
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        // Comments and text between the elements are not children in this sense and are passed
        // over; an element of another name is an error.
        if (child->type() != rapidxml::node_element)
            continue;
        // The length is given because rapidxml names need not end in a zero byte.
        const std::string element(child->name(), child->name_size());
        if (element != "smartcomponent")
            KESTOVA_THROW(std::string(unknownPrefix) + " Unknown node " + element);
        eachChild(child);
    }
}

// Matches by name, not by pointer: of two items with the same name the first is found. Gives -1
// for a component that is not an item.
std::int32_t AnimatedLayoutBase::ItemIndexByName(const SmartComponent* component) const
{
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i].mComponent->getName() == component->getName())
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// The result says whether the visibility may change now. Without a tabbed group the other items
// close up or make room at once; within one, hiding a visible page is refused and left to
// timerCallback.
bool AnimatedLayoutBase::onSmartComponentVisibilityChange(SmartComponent* component, bool visible)
{
    if (!mListenComponents)
        return true;
    if (mTabbedGroup == nullptr) {
        ResizeLayout(component);
        return true;
    }
    // A page leaving stays until its slide is over (the last tick completes the hide).
    return visible || !component->isVisible();
}

void AnimatedLayoutBase::SetLayoutSize(int width, int height)
{
    if (mComponent == nullptr)
        return;
    // Shrinking in either direction stores the whole new size, so that sliding items are not
    // clipped by a smaller parent. Going from 300x100 to 240x120 therefore stays at 300x100 until
    // a move finishes. Growth applies at once, as does any size set during initialisation.
    if (!mInitialising && (width < mComponent->getWidth() || height < mComponent->getHeight())) {
        mPendingWidth = width;
        mPendingHeight = height;
        return;
    }
    mComponent->setBounds(mComponent->getX(), mComponent->getY(), width, height);
}

// `itemIndex` is a position in mItems. The start time is left for the first tick to fill in, so
// time spent before that tick does not count towards the slide.
void AnimatedLayoutBase::AddMove(std::int32_t itemIndex, juce::Point<int> start, juce::Point<int> end)
{
    if (isTimerRunning())
        stopTimer();
    ItemMove move;
    move.mStartX = start.x;
    move.mStartY = start.y;
    move.mEndX = end.x;
    move.mEndY = end.y;
    move.mItemIndex = itemIndex;
    mMoves.push_back(move);
    startTimer(1);
}

// Advances one move to time `now`, given in nanoseconds. A move from 0 to 100 over 200 ms stands
// at 25 once 50 ms have passed.
void AnimatedLayoutBase::StepMove(ItemMove& move, std::int64_t now)
{
    // Resets the move to its finished state, a tick count of -1, instead of erasing it:
    // timerCallback is iterating over the list at this point.
    const auto finish = [&move] { move = ItemMove{-1, -1, -1, -1, -1, -1, 0, 0.0}; };
    if (move.mStartX == move.mEndX && move.mStartY == move.mEndY) {
        finish();
        return;
    }
    // Elapsed time is added up from tick to tick rather than measured from a fixed start, which
    // lets AnimateComponent rewrite it when it turns a move around.
    move.mElapsed += static_cast<double>((now - move.mStartTime) / 1000000);
    move.mStartTime = now;
    // A duration of zero or less puts the item at its end place on the first tick and avoids
    // dividing by zero.
    const double p = mDuration > 0 ? move.mElapsed / mDuration : 1.0;
    const auto along = [p](int start, int end) {
        const int v = static_cast<int>((end - start) * p + start);
        // A late tick can carry p past 1, so the place is held at the end in either direction.
        // From 100 to 40 with p = 1.25 the formula gives 25, and max() brings it back to 40.
        return end >= start ? std::min(v, end) : std::max(v, end);
    };
    const int x = along(move.mStartX, move.mEndX);
    const int y = along(move.mStartY, move.mEndY);
    if (move.mItemIndex >= 0 && move.mItemIndex < static_cast<std::int32_t>(mItems.size())) {
        SmartComponent* component = mItems[static_cast<std::size_t>(move.mItemIndex)].mComponent;
        component->setBounds(x, y, component->getWidth(), component->getHeight());
        component->repaint();
    }
    // A move that has reached exactly the duration runs one more tick; it ends on the first tick
    // beyond it, by which time the clamp has put the item at its end place.
    if (move.mElapsed <= mDuration) {
        ++move.mTicks;
        return;
    }
    // -1 means that no size is waiting.
    if (mPendingWidth != -1 && mPendingHeight != -1 && mComponent != nullptr) {
        mComponent->setBounds(mComponent->getX(), mComponent->getY(), mPendingWidth, mPendingHeight);
        mPendingWidth = mPendingHeight = -1;
    }
    finish();
}

// Finished moves stay in the list until all are done; then the list is cleared, the timer stops
// and the wanted visibility of the items is applied.
void AnimatedLayoutBase::timerCallback()
{
    if (mMoves.empty())
        return;
    // Read once per tick, so moves that began together stay in step.
    const std::int64_t now = AnimationNowNs();
    for (ItemMove& move : mMoves) {
        if (move.mTicks == -1)
            continue;
        // Zero marks a move that has not started; its first tick thus adds no time and draws it at
        // its start place.
        if (move.mStartTime == 0)
            move.mStartTime = now;
        StepMove(move, now);
    }
    for (const ItemMove& move : mMoves) {
        if (move.mTicks != -1)
            return;
    }
    mMoves.clear();
    stopTimer();
    // Hides refused while the moves ran take effect now.
    for (const LayoutItem& item : mItems)
        item.mComponent->juce::Component::setVisible(item.mComponent->GetWantedVisibility());
}

// Works in passes: the parent size, the recorded relative places, the layout's own size, and last
// the actual placing. `mainSize` is the extent along the stacking axis; the other extent is kept.
// `place` receives the target bounds and decides how the item gets there.
void AnimatedLayoutBase::Restack(int mainSize,
                                 const std::function<void(SmartComponent*, int, int, int, int)>& place,
                                 const char* where)
{
    if (mComponent == nullptr)
        return;
    if (mHorizontal)
        mComponent->SetParentSize(mainSize, mComponent->getHeight());
    else
        mComponent->SetParentSize(mComponent->getWidth(), mainSize);
    // The recorded place advances only past a visible "toolbarfile" item; the others are recorded
    // at the running value.
    int recorded = 0;
    for (const LayoutItem& item : mItems) {
        SmartComponent* c = item.mComponent;
        if (mHorizontal)
            mComponent->SetChildRelativeBounds(c, recorded, c->getY(), c->getWidth(), c->getHeight());
        else
            mComponent->SetChildRelativeBounds(c, c->getX(), recorded, c->getWidth(), c->getHeight());
        if (c->GetWantedVisibility() && c->getName() == "toolbarfile")
            recorded += mHorizontal ? c->getWidth() : c->getHeight();
    }
    if (mHorizontal)
        SetLayoutSize(mainSize, mComponent->getHeight());
    else
        SetLayoutSize(mComponent->getWidth(), mainSize);
    // Wanted visibility counts here, not the current one, so an item whose hide was refused
    // already gives up its space. With widths 50, 30 and 70 and the second unwanted, the places
    // are 0, 50 and 50.
    int position = 0;
    for (const LayoutItem& item : mItems) {
        SmartComponent* c = item.mComponent;
        if (mHorizontal)
            place(c, position, c->getY(), c->getWidth(), c->getHeight());
        else
            place(c, c->getX(), position, c->getWidth(), c->getHeight());
        if (c->GetWantedVisibility()) {
            position += mHorizontal ? c->getWidth() : c->getHeight();
            CLog::LogMessage("gui", LOG_ERROR, "[", where, "] ",
                             mHorizontal ? "update width of layout " : "update height of layout ", position,
                             " by adding component ", c->getName().toStdString());
        }
    }
}

// ---- AnimatedLayout ----------------------------------------------------------------------------

std::unique_ptr<AnimatedLayout> AnimatedLayout::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    // The items must exist before the children are read, because a child's timing is taken only if
    // its title matches one of them.
    auto layout = std::make_unique<AnimatedLayout>(name, GetLayoutAttribute(node, builder));
    ReadChildren(node, "[LAYOUT]", [&](XmlNode* child) {
        const XmlAttribute* title = child->first_attribute("title");
        const XmlAttribute* time = child->first_attribute("time-ms");
        const XmlAttribute* steps = child->first_attribute("nb-step");
        // A child lacking any of the three attributes leaves the duration as it is; this is not an
        // error.
        if (title == nullptr || time == nullptr || steps == nullptr)
            return;
        for (const LayoutItem& item : layout->GetItems()) {
            if (item.mComponent->getName().toStdString() == xml_tools::AttributeText(title))
                layout->SetDuration(LenientInt(xml_tools::AttributeText(time)), LenientInt(xml_tools::AttributeText(steps)));
        }
    });
    return layout;
}

// `component` is only checked for null; the whole stack is laid out again whichever item changed.
void AnimatedLayout::ResizeLayout(SmartComponent* component)
{
    if (mComponent == nullptr || component == nullptr)
        return;
    Restack(mHorizontal ? GetPreferredWidth() : GetPreferredHeight(),
            [this](SmartComponent* c, int x, int y, int w, int h) { SetItemBounds(c, x, y, w, h); },
            "Kestova::JuceKestovaLib::AnimatedLayout::ResizeLayout");
}

void AnimatedLayout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    // An item already in place gets no move, so laying out again does not restart the timer for
    // it.
    if (component->getBounds() == juce::Rectangle<int>(x, y, width, height))
        return;
    const std::int32_t index = ItemIndexByName(component);
    // The first item sits at the start of the stack and is placed directly. So are unknown or
    // hidden items, and all items during initialisation, when there is nothing to watch sliding.
    if (index != 0 && index != -1 && component->isVisible() && !mInitialising) {
        const juce::Point<int> from = component->getPosition();
        // The new size applies at once; only the position is animated.
        component->setBounds(from.x, from.y, width, height);
        AddMove(index, from, {x, y});
        return;
    }
    component->setBounds(x, y, width, height);
}

// ---- ComponentAnimator -------------------------------------------------------------------------

ComponentAnimator::ComponentAnimator(const std::string& name, LayoutAttribute attribute)
    : AnimatedLayoutBase(name, std::move(attribute))
{
    // The items' parent places them by the relative bounds the animator records.
    for (LayoutItem& item : mItems)
        item.mComponent->SetLayoutMode(SmartComponent::kLayoutRelative);
    RegisterSlot<void()>("animate", [this] { AnimateLayout(); });
}

std::unique_ptr<ComponentAnimator> ComponentAnimator::Create(XmlNode* node, const std::string& name,
                                                             UIBuilder& builder)
{
    auto animator = std::make_unique<ComponentAnimator>(name, GetLayoutAttribute(node, builder));
    const BuilderContext& context = builder.GetContext();
    ReadChildren(node, "[ComponentAnimator]", [&](XmlNode* child) {
        // A position attribute that is absent counts as 0. The results are fractions of the
        // animator's size, not pixels, as AnimateComponent multiplies them by its width and
        // height.
        const auto expression = [&](const char* attribute) {
            const XmlAttribute* a = child->first_attribute(attribute);
            return a != nullptr ? static_cast<float>(ArithmeticExpression::evaluate(xml_tools::AttributeText(a), context.mConstants))
                                : 0.0f;
        };
        ComponentPositions positions;
        positions.mInitialX = expression("initial-pos-x");
        positions.mFinalX = expression("final-pos-x");
        positions.mInitialY = expression("initial-pos-y");
        positions.mFinalY = expression("final-pos-y");
        const XmlAttribute* title = child->first_attribute("title");
        const XmlAttribute* time = child->first_attribute("time-ms");
        const XmlAttribute* steps = child->first_attribute("nb-step");
        if (title != nullptr && time != nullptr && steps != nullptr)
            animator->SetComponentPositions(xml_tools::AttributeText(title), LenientInt(xml_tools::AttributeText(time)), LenientInt(xml_tools::AttributeText(steps)),
                                            positions);
    });
    return animator;
}

// A name that matches no item changes nothing, not even the duration.
void ComponentAnimator::SetComponentPositions(const std::string& name, std::int32_t duration, std::int32_t steps,
                                              const ComponentPositions& positions)
{
    for (const LayoutItem& item : mItems) {
        if (item.mComponent->getName().toStdString() == name) {
            SetDuration(duration, steps);
            mPositions[name] = positions;
        }
    }
}

// The animator asks for the size it already has: its items move about inside it without making it
// grow or shrink.
int ComponentAnimator::GetPreferredHeight()
{
    return mComponent != nullptr ? mComponent->getHeight() : 0;
}

int ComponentAnimator::GetPreferredWidth()
{
    return mComponent != nullptr ? mComponent->getWidth() : 0;
}

void ComponentAnimator::AnimateLayout()
{
    if (mComponent == nullptr)
        return;
    // Passing the current extent keeps the layout's size, so no shrink is stored for later.
    Restack(mHorizontal ? mComponent->getWidth() : mComponent->getHeight(),
            [this](SmartComponent* c, int x, int y, int w, int h) { AnimateComponent(c, x, y, w, h); },
            "Kestova::JuceKestovaLib::ComponentAnimator::AnimateLayout");
}

// Each call toggles: a running move turns back, and an item at rest heads for the opposite end of
// its configured path.
void ComponentAnimator::AnimateComponent(SmartComponent* component, int x, int y, int width, int height)
{
    const std::int32_t index = ItemIndexByName(component);
    const std::string name = component->getName().toStdString();
    const juce::Point<int> current = component->getPosition();
    component->setBounds(current.x, current.y, width, height);
    for (ItemMove& move : mMoves) {
        if (move.mItemIndex == index && move.mTicks != -1) {
            std::swap(move.mStartX, move.mEndX);
            std::swap(move.mStartY, move.mEndY);
            // Mirroring the time keeps the item where it is when the ends are swapped. At 50 of
            // 200 ms from 0 to 100 it stands at 25; swapped, with 150 ms elapsed, 100 - 100 * 0.75
            // is again 25, and the way back takes the 50 ms already spent.
            move.mElapsed = mDuration - move.mElapsed;
            if (isTimerRunning())
                stopTimer();
            startTimer(1);
            return;
        }
    }
    // Items without configured positions slide from where they are to their place in the stack.
    juce::Point<int> start = current;
    juce::Point<int> end{x, y};
    if (auto it = mPositions.find(name); it != mPositions.end() && mComponent != nullptr) {
        const auto w = static_cast<float>(mComponent->getWidth());
        const auto h = static_cast<float>(mComponent->getHeight());
        const juce::Point<int> initial(static_cast<int>(w * it->second.mInitialX),
                                       static_cast<int>(h * it->second.mInitialY));
        const juce::Point<int> final(static_cast<int>(w * it->second.mFinalX), static_cast<int>(h * it->second.mFinalY));
        // More than 10 pixels off on either axis counts as away from the initial place. In a
        // layout 400 wide with fractions 0 and 0.5, an item at x = 4 goes from 0 to 200, and one
        // at x = 200 goes from 200 to 0.
        const bool away = std::abs(current.x - initial.x) > 10 || std::abs(current.y - initial.y) > 10;
        start = away ? final : initial;
        end = away ? initial : final;
    }
    // Nothing to do when the item is at its target already, so no timer is started.
    if (end == current)
        return;
    AddMove(index, start, end);
}

} // namespace Kestova::JuceKestovaLib
