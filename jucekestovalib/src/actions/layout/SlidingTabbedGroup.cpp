// The resizable tabbed groups (a base widget fitted around the shown page) and the sliding one.

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/actions/layout/Easing.h"
#include "jucekestovalib/src/actions/layout/TabbedGroup.h"
#include "jucekestovalib/src/widgets/BlurableComponent.h"

#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Lets a numeric attribute hold an expression over the builder's constants. The cast cuts a
// fractional result towards zero, so 7.9 becomes 7.
std::int32_t Expression(const XmlAttribute* attribute, const BuilderContext& context)
{
    return static_cast<std::int32_t>(ArithmeticExpression::evaluate(xml_tools::AttributeText(attribute), context.mConstants));
}

} // namespace

// ---- ResizableTabbedGroupBase ------------------------------------------------------------------

void ResizableTabbedGroupBase::SetBaseComponent(SmartComponent* widget, std::int32_t width, std::int32_t height)
{
    mBase = widget;
    if (widget == nullptr)
        return;
    // A width or height of zero or less means the size the widget has now: passing 0 for a widget
    // 300 wide stores 300. The value is a snapshot and does not follow later resizes of the base.
    mBaseWidth = width > 0 ? width : widget->getWidth();
    mBaseHeight = height > 0 ? height : widget->getHeight();
}

// Fits the base around the shown widget. Bit 1 of mResizeFlags covers the width and bit 2 the
// height, so 3 adapts both and 0 keeps the current size. On an adapted axis the base size is added
// to the widget's: a page 200 wide with mBaseWidth 20 gives a base 220 wide. A null widget counts
// as size zero, which leaves just the base size.
void ResizableTabbedGroupBase::ResizeBase(SmartComponent* shown)
{
    mShown = shown;
    if (mBase == nullptr)
        return;
    const int width = (mResizeFlags & 1) != 0 ? (shown != nullptr ? shown->getWidth() + mBaseWidth : mBaseWidth)
                                              : mBase->getWidth();
    const int height = (mResizeFlags & 2) != 0 ? (shown != nullptr ? shown->getHeight() : 0) + mBaseHeight
                                               : mBase->getHeight();
    mBase->setBounds(mBase->getX(), mBase->getY(), width, height);
}

// Each attribute is optional, and an absent one leaves its field at the value it already had.
void ResizableTabbedGroupBase::ReadResizeAttributes(const XmlNode* node, UIBuilder& builder)
{
    const BuilderContext& context = builder.GetContext();
    if (const XmlAttribute* a = node->first_attribute("base-component"))
        mBase = builder.FindComponent(xml_tools::AttributeText(a));
    if (const XmlAttribute* a = node->first_attribute("base-w"))
        mBaseWidth = Expression(a, context);
    if (const XmlAttribute* a = node->first_attribute("base-h"))
        mBaseHeight = Expression(a, context);
    if (const XmlAttribute* a = node->first_attribute("resize-flags"))
        mResizeFlags = Expression(a, context);
}

// ---- ResizableTabbedGroup ----------------------------------------------------------------------

void ResizableTabbedGroup::SetBaseComponent(SmartComponent* widget, std::int32_t width, std::int32_t height)
{
    ResizableTabbedGroupBase::SetBaseComponent(widget, width, height);
    if (widget != nullptr)
        widget->AddListener(this);
}

void ResizableTabbedGroup::ReadAttributes(const XmlNode* node, const std::string& name, UIBuilder& builder)
{
    TabbedGroup::ReadAttributes(node, name, builder);
    ReadResizeAttributes(node, builder);
}

void ResizableTabbedGroup::SelectPage(std::int32_t index, bool byClick)
{
    TabbedGroup::SelectPage(index, byClick);
    // A single connection is left to SetSinglePageOn, which does its own resize. With more than
    // one, the base call has already thrown on an index out of range, so the lookup is within
    // bounds.
    if (mConnections.size() > 1)
        ResizeBase(mConnections[static_cast<std::size_t>(index)].mPage);
}

void ResizableTabbedGroup::SetSinglePageOn(bool on)
{
    TabbedGroup::SetSinglePageOn(on);
    // The off state without an off widget passes null, and the adapted axes then shrink to the
    // base size alone.
    ResizeBase(on ? (mConnections.empty() ? nullptr : mConnections[0].mPage) : mOffComponent);
}

namespace {
// The off widget is tested first, then the pages in connection order. The result is null when
// nothing is visible.
SmartComponent* ShownWidget(const std::vector<TabbedGroup::Connection>& connections, SmartComponent* off)
{
    if (off != nullptr && off->isVisible())
        return off;
    for (const TabbedGroup::Connection& c : connections) {
        if (c.mPage != nullptr && c.mPage->isVisible())
            return c.mPage;
    }
    return nullptr;
}
} // namespace

void ResizableTabbedGroup::onSmartComponentResized(SmartComponent* component)
{
    SmartComponent* shown = ShownWidget(mConnections, mOffComponent);
    // Buttons and hidden pages report their resizes here as well. Only the widget on show may
    // change the base, otherwise a hidden page laid out in the background would alter it.
    if (shown != nullptr && shown == component)
        ResizeBase(shown);
}

void ResizableTabbedGroup::onSmartComponentDeleted(SmartComponent* component)
{
    // Losing the base only ends the resizing. Passing this event on would make the base class
    // forget every connection, although the pages still exist.
    if (component == mBase) {
        mBase = nullptr;
        return;
    }
    TabbedGroup::onSmartComponentDeleted(component);
}

// ---- ResizableTabbedGroupControlled ------------------------------------------------------------

void ResizableTabbedGroupControlled::SetBaseComponent(SmartComponent* widget, std::int32_t width,
                                                      std::int32_t height)
{
    ResizableTabbedGroupBase::SetBaseComponent(widget, width, height);
    if (widget != nullptr)
        widget->AddListener(this);
}

void ResizableTabbedGroupControlled::UpdateViewFromModel(std::int32_t paramId)
{
    TabbedGroupControlled::UpdateViewFromModel(paramId);
    const std::int32_t index = GetCurrentIndex();
    // One connection stands for two parameter values: index 0 is the off widget and any other
    // index is the page.
    if (mConnections.size() == 1)
        ResizeBase(index == 0 ? mOffComponent : mConnections[0].mPage);
    else if (index >= 0 && index < static_cast<std::int32_t>(mConnections.size()))
        ResizeBase(mConnections[static_cast<std::size_t>(index)].mPage);
}

void ResizableTabbedGroupControlled::onSmartComponentResized(SmartComponent* component)
{
    SmartComponent* shown = ShownWidget(mConnections, mOffComponent);
    if (shown != nullptr && shown == component)
        ResizeBase(shown);
}

void ResizableTabbedGroupControlled::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mBase) {
        mBase = nullptr;
        return;
    }
    TabbedGroupControlled::onSmartComponentDeleted(component);
}

// ---- SlidingTabbedGroupControlled --------------------------------------------------------------

SlidingTabbedGroupControlled::~SlidingTabbedGroupControlled()
{
    // timerCallback uses the members of this class, so the timer has to stop before they are
    // destroyed; the timer's own destructor would run too late for that.
    stopTimer();
}

void SlidingTabbedGroupControlled::ReadAttributes(const XmlNode* node, const std::string& name, UIBuilder& builder)
{
    TabbedGroupControlled::ReadAttributes(node, name, builder);
    const BuilderContext& context = builder.GetContext();
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("circular-order", node, style))
        mCircular = Expression(a, context) != 0;
    if (const XmlAttribute* a = FindAttribute("horizontal-sliding", node, style))
        mHorizontal = Expression(a, context) != 0;
    // mSteps is derived from mDuration and has to change together with it. The division is cut to
    // whole ticks: with a period of 20 ms, a slide of 250 ms would get 12 steps.
    if (const XmlAttribute* a = FindAttribute("time-ms", node, style)) {
        mDuration = Expression(a, context);
        mSteps = static_cast<std::int32_t>(static_cast<double>(mDuration) / kPeriodMs);
    }
    if (const XmlAttribute* a = FindAttribute("easing", node, style))
        mEasing = GetEasingType(xml_tools::AttributeText(a));
}

// Gives null both for an index out of range and for a connection without a page, so callers need a
// single test. The index can fall out of range during a slide, when a deleted widget has emptied
// mConnections.
SmartComponent* SlidingTabbedGroupControlled::PageAt(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(mConnections.size()))
        return nullptr;
    return mConnections[static_cast<std::size_t>(index)].mPage;
}

void SlidingTabbedGroupControlled::UpdateViewFromModel(std::int32_t)
{
    // The arguments are placeholders, as SelectPage rereads the index from the parameter. The call
    // must not go to the parent's SelectPage, which calls UpdateViewFromModel and would recurse
    // without end.
    SelectPage(0, false);
}

void SlidingTabbedGroupControlled::SelectPage(std::int32_t, bool)
{
    const std::int32_t c = GetCurrentIndex();
    const bool running = isTimerRunning();
    // Nothing moves when a running slide already heads for this index or the group already rests
    // on it. The group still counts as started, so the next change is animated.
    if ((running && c == mTo) || (!running && c == mFrom)) {
        mStarted = true;
        return;
    }
    // A new target during a slide turns the old target into the starting page. If 0 is sliding to
    // 1 and the index becomes 2, the slide continues from 1 to 2 and page 0 loses its blur.
    if (running) {
        ResetSlideBlur(PageAt(mFrom));
        mFrom = mTo;
    }
    mTo = c;
    const auto n = static_cast<std::int32_t>(mConnections.size());
    // Also keeps the modulo below from dividing by zero: with no connections n is 0 and this test
    // is true for any index.
    if (c < 0 || c >= n || mFrom < 0 || mFrom >= n)
        return;
    for (std::int32_t i = 0; i < n; ++i) {
        SmartComponent* page = PageAt(i);
        if (page == nullptr)
            continue;
        // Only the starting page stays visible for now. The target is shown by timerCallback once
        // it has been placed beside it.
        if (i == mFrom)
            page->Show({});
        else if (page->isVisible())
            page->Hide({});
    }
    mStep = 0;
    if (mCircular) {
        // Takes the shorter way round. With 5 pages, going from 0 to 4 gives d = 4 against n - d =
        // 1, so the slide runs towards lower indices. From 4 to 0 the remainder -4 is brought to 1
        // and the slide runs upwards. A tie, such as 2 of 4, also runs upwards.
        const std::int32_t d = ((mTo - mFrom) % n + n) % n;
        mTowardsLower = d > n - d;
    } else {
        mTowardsLower = mFrom > mTo;
    }
    // The timer is still ticking, and resetting mStep was enough to restart the slide.
    if (running)
        return;
    if (mStarted) {
        mPreviousProgress = mTowardsLower ? 0.0f : 1.0f;
        startTimer(kPeriodMs);
        return;
    }
    // The first selection jumps straight to its page without a slide, and mFrom then matches mTo
    // as it does after a finished slide.
    mStarted = true;
    for (std::int32_t i = 0; i < n; ++i) {
        if (SmartComponent* page = PageAt(i)) {
            if (i == mTo)
                page->Show({});
            else
                page->Hide({});
        }
    }
    mFrom = mTo;
}

void SlidingTabbedGroupControlled::timerCallback()
{
    ++mStep;
    SmartComponent* a = PageAt(mFrom);
    if (a == nullptr) {
        // Also a slide whose pages went away while it ran.
        stopTimer();
        return;
    }
    const int w = a->getWidth();
    const int h = a->getHeight();
    SmartComponent* b = PageAt(mTo);
    // Steps 1 to mSteps - 1 move the pages, step mSteps hides the old page, and the tick after
    // that stops the timer and settles the new one.
    if (mStep < mSteps) {
        const float p = ApplyEasing(static_cast<float>(mStep) / static_cast<float>(mSteps), mEasing);
        const auto fw = static_cast<float>(w);
        const auto fh = static_cast<float>(h);
        const int l = mTowardsLower ? static_cast<int>(fw * p) : static_cast<int>(fw - fw * p);
        const int o = mTowardsLower ? static_cast<int>(fh * p) : static_cast<int>(fh - fh * p);
        // Without a target page only the movement is skipped. Ticks go on, so the steps below
        // still hide the old page and stop the timer.
        if (b == nullptr)
            return;
        // The blur follows the progress made since the last tick, so with easing the faster parts
        // of the slide are blurred more.
        const float delta = std::abs(p - mPreviousProgress);
        mPreviousProgress = p;
        SetSlideBlur(a, delta);
        SetSlideBlur(b, delta);
        // The two pages move edge to edge, offset by the old page's size. With w = 400 and p =
        // 0.25, a slide towards lower indices puts the old page at 100 and the new one at -300;
        // the other way they are at -100 and 300.
        if (mHorizontal) {
            a->setBounds(mTowardsLower ? l : l - w, 0, w, h);
            b->setBounds(mTowardsLower ? l - w : l, 0, b->getWidth(), b->getHeight());
        } else {
            a->setBounds(0, mTowardsLower ? o : o - h, w, h);
            b->setBounds(0, mTowardsLower ? o - h : o, b->getWidth(), b->getHeight());
        }
        // Showing comes after placing, so a page does not flash up at its previous position.
        if (!a->isVisible())
            a->Show({});
        if (!b->isVisible())
            b->Show({});
    }
    if (mStep == mSteps) {
        ResetSlideBlur(a);
        ResetSlideBlur(b);
        mSwitchVisible(mFrom);
        mChangeFinishedForComponent(mFrom);
        a->Hide({});
    }
    if (mStep > mSteps) {
        stopTimer();
        if (b != nullptr) {
            // The last moving step stops short of the end, at step mSteps - 1, so the new page is
            // put exactly at the origin here.
            b->setBounds(0, 0, b->getWidth(), b->getHeight());
            b->repaint();
        }
        // The state is settled before the signal goes out: a handler that selects another page
        // finds the timer stopped and mFrom on the page now shown.
        mFrom = mTo;
        mChangeFinished();
    }
}

void SlidingTabbedGroupControlled::SetSlideBlur(SmartComponent* page, float delta)
{
    // Pages that are not a BlurableComponent slide without blur. A null page ends here too,
    // because dynamic_cast of a null pointer gives null; ResetSlideBlur relies on the same when it
    // is handed an unchecked PageAt result.
    auto* blurable = dynamic_cast<BlurableComponent*>(page);
    if (blurable == nullptr)
        return;
    blurable->SetBlur(delta, mHorizontal);
}

void SlidingTabbedGroupControlled::ResetSlideBlur(SmartComponent* page)
{
    if (auto* blurable = dynamic_cast<BlurableComponent*>(page))
        blurable->StopBlur();
}

} // namespace Kestova::JuceKestovaLib
