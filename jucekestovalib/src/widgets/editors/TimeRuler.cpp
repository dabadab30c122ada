// The time ruler: its attributes, the zoom and pan of a drag in the tick band, the zoom slots,
// the layout that keeps the zoom when its parent resizes it, and the numbered ticks.

#include "jucekestovalib/src/widgets/editors/TimeRuler.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/TruncatedInt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Turns drags, slot calls and parent resizes into two values, the zoom and the x offset, and
// paints the ticks near the clip. Every new zoom goes through ApplyZoomFactor, which multiplies
// mZoom, so callers that want an absolute zoom set mZoom to 1 first. The bounds it sets can come
// back as layout and move callbacks; mInZoomUpdate lets UpdateLayout and moved tell these from
// changes made by others. UpdateAfterChildrenLoading must record mBaseWidth before the first zoom.
// A press stores the anchor, the time that stays under the mouse while the width changes.
constexpr const char* kTimeRulerSource = "jucekestovalib/src/widgets/TimeRuler";
// Ascending, and each entry divides the next one. ChooseSteps takes the next entry as the label
// period, so multiples of the period fall exactly on ticks.
constexpr std::array<float, 10> kStepTable = {0.125f, 0.25f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 100.0f, 500.0f, 1000.0f};

std::string TimeRulerText(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

double Evaluate(const XmlAttribute* a, const BuilderContext& context)
{
    return ArithmeticExpression::evaluate(TimeRulerText(a), context.mConstants);
}

bool Flag(const XmlAttribute* a, const XmlNode* node)
{
    return xml_tools::GetBoolAttribute(a, xml_tools::NodeName(node));
}

} // namespace

// Takes the finest step at which a label is narrower than two steps. With a 60 pixel label at 100
// pixels per unit, 0.125 and 0.25 give 25 and 50 and fail, 0.5 gives 100 and fits. The period
// becomes 1, and since 60 exceeds the 50 pixels of one step, the result is sparse: ticks every
// 0.5, labels at whole units.
TimeRuler::Steps TimeRuler::ChooseSteps(float labelWidth, float pixelsPerUnit)
{
    Steps steps;
    for (std::size_t i = 0; i < kStepTable.size(); ++i) {
        if (labelWidth < 2.0f * kStepTable[i] * pixelsPerUnit) {
            steps.mStep = kStepTable[i];
            steps.mPeriod = i + 1 < kStepTable.size() ? kStepTable[i + 1] : kStepTable.back();
            steps.mSparse = labelWidth > steps.mStep * pixelsPerUnit;
            return steps;
        }
    }
    steps.mSparse = labelWidth > pixelsPerUnit;
    return steps;
}

std::string TimeRuler::FormatTimeLabel(float t)
{
    char text[16];
    // Exact float comparisons work here because the fractional steps of the table are binary
    // fractions: 0.5 prints as "0.50", 0.375 as "0.375".
    if (std::floor(t) == t)
        std::snprintf(text, sizeof text, "%.f", static_cast<double>(t));
    else if (std::fmod(t, 0.25f) == 0.0f)
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(t));
    else
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(t));
    return text;
}

float TimeRuler::ReadDefaultZoom(const XmlNode* node, const XmlNode* style, const BuilderContext& context)
{
    const XmlAttribute* a = FindAttribute("default_zoom", node, style);
    return a != nullptr ? static_cast<float>(Evaluate(a, context)) : 1.0f;
}

void TimeRuler::ReadZoomReset(const XmlNode* node, const XmlNode* style, const BuilderContext&)
{
    // "auto_zoom_reset" counts just when "zoom_reset" is present too; alone it is ignored.
    if (const XmlAttribute* a = FindAttribute("zoom_reset", node, style)) {
        mZoomResetOnDoubleClick = Flag(a, node);
        if (const XmlAttribute* automatic = FindAttribute("auto_zoom_reset", node, style))
            mAutoZoomReset = Flag(automatic, node);
    }
}

std::unique_ptr<TimeRuler> TimeRuler::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    const XmlAttribute* maxTime = FindAttribute("max_time", node, style);
    const XmlAttribute* rulerHeight = FindAttribute("ruler_height", node, style);
    if (maxTime == nullptr)
        throw CException("Time Ruler - undefined max time value", kTimeRulerSource, __LINE__);
    if (rulerHeight == nullptr)
        throw CException("Time Ruler - undefined ruler height", kTimeRulerSource, __LINE__);
    // Unlike the other numbers, the maximum time is parsed as a plain number, not as an expression
    // with constants; std::stof throws on text that does not start with one.
    const float time = std::stof(TimeRulerText(maxTime));
    auto ruler = std::make_unique<TimeRuler>(name, time, TruncatedInt(Evaluate(rulerHeight, context)),
                                             ReadDefaultZoom(node, style, context));
    ruler->ReadZoomReset(node, style, context);
    const XmlAttribute* factor = FindAttribute("max-zoom-factor", node, style);
    const XmlAttribute* interval = FindAttribute("min-time-interval", node, style);
    if (factor != nullptr && interval != nullptr)
        throw CException("TimeRuler '" + name + "': max-zoom-factor and min-time-interval are mutually exclusive.",
                         kTimeRulerSource, __LINE__);
    if (factor != nullptr)
        ruler->mMaxZoomFactor = std::max(1, TruncatedInt(Evaluate(factor, context)));
    if (interval != nullptr) {
        ruler->mMinTimeInterval = static_cast<float>(Evaluate(interval, context));
        // The smallest visible interval becomes a zoom limit: a maximum time of 10 and an interval
        // of 0.25 allow a zoom of 40. An interval of 0 or less leaves the default limit in place,
        // and SetMaxValue then leaves it alone too.
        if (ruler->mMinTimeInterval > 0.0f)
            ruler->mMaxZoomFactor = std::max(1, TruncatedInt(ruler->mMaxTime / ruler->mMinTimeInterval));
    }
    if (const XmlAttribute* a = FindAttribute("display-mouse", node, style))
        ruler->mDisplayMouse = Flag(a, node);
    return ruler;
}

TimeRuler::TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom)
    : SmartComponent(name), mMaxTime(maxTime), mRulerHeight(rulerHeight), mDefaultZoom(std::max(defaultZoom, 1.0f))
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    RegisterSignal<void(double, double)>("ZoomChanged", &mZoomChanged);
    RegisterSignal<void()>("AutoZoomReset", &mAutoZoomResetSignal);
    RegisterSlot<void(double)>("SetMaxValue", [this](double v) { SetMaxValue(static_cast<float>(v)); });
    RegisterSlot<void(int)>("SetMaxValueInt", [this](int v) { SetMaxValue(static_cast<float>(v)); });
    // The argument is the fraction of the timeline to show, widened by 5 per cent: 0.5 gives a
    // zoom of about 1.9. A fraction of 1 gives about 0.95, which ApplyZoomFactor raises to 1, and
    // 0 asks for the default zoom.
    RegisterSlot<void(double)>("AutoZoom", [this](double f) {
        ResetZoom(f != 0.0 ? static_cast<float>(1.0 / (f * 1.05)) : 0.0f);
    });
    RegisterSlot<void(double, double)>("NewZoom", [this](double a, double b) { NewZoom(a, b); });
    RegisterSlot<void()>("ResetZoom", [this] { ResetZoom(0.0f); });
}

TimeRuler::~TimeRuler() { ExpireSlotConnections(); }

void TimeRuler::EmitZoomChanged()
{
    const double width = getWidth();
    // At base width 400 and zoom 4 the ruler is 1600 wide; standing at x -400 it sends 0.25 and
    // 0.25, a quarter of the timeline starting a quarter of the way in.
    mZoomChanged(1.0 / static_cast<double>(mZoom), -static_cast<double>(getX()) / width);
}

void TimeRuler::SetMaxValue(float value)
{
    mMaxTime = value;
    // With a minimum interval the zoom limit follows the maximum time. If the current zoom is now
    // above it, a factor of 1 changes nothing but runs the clamp.
    if (mMinTimeInterval > 0.0f) {
        mMaxZoomFactor = std::max(1, TruncatedInt(value / mMinTimeInterval));
        if (static_cast<float>(mMaxZoomFactor) < mZoom)
            ApplyZoomFactor(1.0f);
    }
    repaint();
}

void TimeRuler::ApplyZoomFactor(float factor)
{
    float z = mZoom * factor;
    // Written as a negation so that NaN also ends up at zoom 1.
    if (!(z > 1.0f))
        z = 1.0f;
    mZoom = std::min(z, static_cast<float>(mMaxZoomFactor));
    // Must be set before the bounds change: otherwise UpdateLayout would take the zoomed width for
    // a new base width and zoom again on top of it.
    mInZoomUpdate = true;
    const int w = static_cast<int>(static_cast<float>(mBaseWidth) * mZoom);
    // Keeps the anchored time at the anchor's place in the parent. With base width 400, a ratio of
    // 0.25 and the anchor at 100, zoom 2 gives a width of 800 and x = -(200 - 100) = -100, so the
    // time at 200 still shows at 100. The two clamps keep the ruler covering the whole window,
    // with no gap on the left or right.
    int x = std::min(0, -static_cast<int>(static_cast<float>(w) * mAnchorRatio - static_cast<float>(mAnchorX)));
    x = std::max(x, mBaseWidth - w);
    SetWidth(w);
    setBounds(x, getY(), getWidth(), getHeight());
    mInZoomUpdate = false;
}

void TimeRuler::ResetZoom(float zoom)
{
    if (!(zoom > 0.0f))
        zoom = mDefaultZoom;
    // Starting from 1 makes the following factor the absolute zoom, still held between 1 and the
    // limit.
    mZoom = 1.0f;
    ApplyZoomFactor(zoom);
    setBounds(0, getY(), getWidth(), getHeight());
    mAnchorRatio = 0.0f;
    mAnchorX = 0;
    EmitZoomChanged();
}

// Shows a given window: with base width 400, fractions 0.25 and 0.5 give zoom 4, width 1600 and x
// -800. A start of 0.9 would need -1440 and is held at -1200, where the timeline's end meets the
// window's right edge. A visible fraction of 0 divides to infinity and ends at the zoom limit.
void TimeRuler::NewZoom(double visibleFraction, double startFraction)
{
    mZoom = 1.0f;
    ApplyZoomFactor(1.0f / static_cast<float>(visibleFraction));
    setBounds(0, getY(), getWidth(), getHeight());
    mAnchorRatio = 0.0f;
    mAnchorX = 0;
    const int offset = TruncatedInt(-(static_cast<double>(getWidth()) * startFraction));
    const int x = std::max(std::min(0, offset), mBaseWidth - getWidth());
    setBounds(x, getY(), getWidth(), getHeight());
    mAnchorX += offset;
    repaint();
}

juce::Point<int> TimeRuler::MousePosition(const juce::MouseEvent& e) const
{
    const juce::Point<int> screen = e.getScreenPosition();
    // The ruler slides sideways under the mouse while panning, so a local x would shift with it;
    // the screen x does not. The y can stay local because a drag leaves the ruler's y alone.
    if (mDisplayMouse)
        return {screen.x, e.getPosition().y};
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(screen);
    const int left = display != nullptr ? display->totalArea.getX() : 0;
    const int width = display != nullptr ? display->totalArea.getWidth() : screen.x;
    return {std::clamp(screen.x - left, 0, width), screen.y};
}

void TimeRuler::mouseDown(const juce::MouseEvent& e)
{
    const juce::Point<int> p = e.getPosition();
    if (p.y >= BandHeight())
        return;
    mPressedInBand = true;
    // The anchor is kept twice, as a fraction of the timeline and as a pixel in the parent,
    // because ApplyZoomFactor needs both to hold that time in place.
    mAnchorRatio = getWidth() > 0 ? static_cast<float>(p.x) / static_cast<float>(getWidth()) : 0.0f;
    mAnchorX = p.x + getX();
    const juce::Point<int> at = MousePosition(e);
    mLastMouseX = at.x;
    mLastMouseY = at.y;
    // Kept so that mouseUp can put the cursor back where the unbounded drag began.
    mPressScreenPosition = e.getScreenPosition();
    if (!mDisplayMouse)
        e.source.enableUnboundedMouseMovement(true, false);
}

void TimeRuler::mouseDrag(const juce::MouseEvent& e)
{
    if (!mPressedInBand)
        return;
    const juce::Point<int> at = MousePosition(e);
    const int dx = at.x - mLastMouseX;
    const int dy = at.y - mLastMouseY;
    mLastMouseX = at.x;
    // Each step either pans or zooms, by its larger part; a tie zooms.
    if (std::abs(dx) > std::abs(dy)) {
        const int x = std::max(std::min(0, getX() + dx), mBaseWidth - getWidth());
        setBounds(x, getY(), getWidth(), getHeight());
        mAnchorX += dx;
    } else {
        // mLastMouseY is left alone on this return, so small steps add up. With a band of 20,
        // nothing zooms until the distance reaches 10. A horizontal step also sets mDragStarted
        // and so ends the dead zone.
        if (!mDragStarted && std::abs(dy) < BandHeight() / 2) {
            // Within the dead zone the vertical distance keeps adding up from the press.
            EmitZoomChanged();
            return;
        }
        // The step that leaves the dead zone applies a factor of 1, so the distance gathered so
        // far does not make the zoom jump. After that, 3 pixels down multiply the zoom by 1.03 and
        // 3 up by 0.97.
        ApplyZoomFactor(mDragStarted ? 1.0f + 0.01f * static_cast<float>(dy) : 1.0f);
    }
    mLastMouseY = at.y;
    mDragStarted = true;
    EmitZoomChanged();
}

void TimeRuler::mouseUp(const juce::MouseEvent& e)
{
    const bool wasPressed = mPressedInBand;
    mPressedInBand = false;
    mDragStarted = false;
    // A release counts here just for a press that began in the band, as no other press turned the
    // unbounded movement on.
    if (!mDisplayMouse && wasPressed) {
        e.source.enableUnboundedMouseMovement(false, false);
        juce::Desktop::setMousePosition(mPressScreenPosition);
    }
}

void TimeRuler::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!mZoomResetOnDoubleClick)
        return;
    // In automatic mode the ruler does not pick a zoom itself; it raises the signal and leaves the
    // answer to whoever is connected, for instance through the "AutoZoom" slot.
    if (mAutoZoomReset)
        mAutoZoomResetSignal();
    else
        ResetZoom(0.0f);
    EmitZoomChanged();
}

void TimeRuler::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    const int width = getWidth();
    const int height = getHeight();
    // At an unchanged height, a pass caused by ApplyZoomFactor just records the width, and a pass
    // with the same width has nothing to do.
    if (height == mLastHeight) {
        if (mInZoomUpdate) {
            mLastWidth = width;
            return;
        }
        if (width == mLastWidth)
            return;
    }
    // From here the new width, set from outside, is the width at zoom 1. If base width 400 at zoom
    // 2 is resized to 500, the base becomes 500, an anchor at 100 moves to 125 and the ruler
    // widens to 1000. The last sizes are stored before ApplyZoomFactor so that the pass it causes
    // takes the early return above.
    const float zoom = mZoom;
    mAnchorX = mBaseWidth != 0 ? mAnchorX * width / mBaseWidth : 0;
    mBaseWidth = mLastWidth = width;
    mLastHeight = height;
    mZoom = 1.0f;
    ApplyZoomFactor(zoom);
}

void TimeRuler::moved()
{
    SmartComponent::moved();
    // The width test avoids a division by zero in the start fraction.
    if (!mInZoomUpdate && getWidth() > 0)
        EmitZoomChanged();
}

void TimeRuler::UpdateAfterChildrenLoading()
{
    mBaseWidth = mLastWidth = getWidth();
    mLastHeight = getHeight();
    // The band is kept as a share of the height, so it grows and shrinks with the ruler in later
    // resizes.
    mRulerBandRatio = getHeight() > 0 ? static_cast<float>(mRulerHeight) / static_cast<float>(getHeight()) : 1.0f;
    ResetZoom(0.0f);
}

void TimeRuler::InitAfterAllGUILoaded() { EmitZoomChanged(); }

void TimeRuler::PaintContent(juce::Graphics& g)
{
    const int h = BandHeight();
    const juce::Colour background = GetBackgroundColour();
    if (!IsUnsetColour(background)) {
        g.setColour(background);
        g.fillRect(0, 0, getWidth(), h);
    }
    // Both values would make the scale below useless: 0 divides by zero, and an infinite time
    // leaves no pixels per unit.
    if (mMaxTime == 0.0f || !std::isfinite(mMaxTime))
        return;
    g.setColour(GetForegroundColour());
    const juce::Font font = GetEffectiveFont();
    g.setFont(font);
    const float p = static_cast<float>(getWidth()) / mMaxTime;
    const int q = h / 4;
    const int t = static_cast<int>(font.getHeight() * 1.5f);
    char widest[64];
    // Six decimals make this text longer than the labels, which have at most three, so the
    // measured width leaves room for them.
    std::snprintf(widest, sizeof widest, "%f", static_cast<double>(mMaxTime + 0.25f));
    const float l = std::ceil(font.getStringWidthFloat(widest));
    const Steps steps = ChooseSteps(l, p);
    const juce::Rectangle<int> clip = g.getClipBounds();
    // The range is the clip widened by a label width on both sides, so that labels of ticks just
    // outside it are still drawn in part. At 100 pixels per unit, label width 60 and a clip from
    // 250 to 450, it runs from 1.9 to 5.1; with a period of 1 that becomes 1 to 6, cut at the
    // maximum time.
    const float v = (static_cast<float>(clip.getX()) - l) / p;
    const float r = (static_cast<float>(clip.getX()) - l + std::max(0.0f, static_cast<float>(clip.getWidth()) + 2.0f * l)) / p;
    // Starting on a multiple of the period is what lets the sparse test in the loop find the
    // labelled ticks.
    const float start = std::max(0.0f, v - std::fmod(v, steps.mPeriod));
    const float end = std::min(steps.mPeriod - std::fmod(r, steps.mPeriod) + r, mMaxTime);
    if (start > end)
        return;
    const int minor = static_cast<int>(static_cast<float>(q) * 0.6f);
    const int labelWidth = static_cast<int>(l);
    // Ticks counted, not summed: a sum of steps stops moving once a time dwarfs the step, and a
    // timeline of a huge "max_time" is cut at a tick per pixel of the clip.
    const double tickCount = std::floor((static_cast<double>(end) - start) / steps.mStep);
    const auto ticks = static_cast<long>(std::min(tickCount, static_cast<double>(clip.getWidth()) + 2.0 * l + 2.0));
    for (long k = 0; k <= ticks; ++k) {
        const float time = start + static_cast<float>(k) * steps.mStep;
        const int x = static_cast<int>(time * p);
        int tick = q;
        if (steps.mSparse && std::fmod(time, steps.mPeriod) != 0.0f) {
            tick = minor;
        } else {
            // A label at either end of the timeline keeps inside the ruler instead of half past it.
            int left = x - labelWidth / 2;
            juce::Justification justification = juce::Justification::centred;
            if (left < 0) {
                left = 0;
                justification = juce::Justification::centredLeft;
            } else if (left + labelWidth > getWidth()) {
                left = getWidth() - labelWidth;
                justification = juce::Justification::centredRight;
            }
            g.drawFittedText(FormatTimeLabel(time), left, q, labelWidth, std::min(t, h - q), justification, 1);
        }
        // In a band under 4 pixels high the tick height is 0, and no line is drawn.
        if (tick > 0)
            g.fillRect(x, 0, 1, tick);
    }
}

} // namespace Kestova::JuceKestovaLib
