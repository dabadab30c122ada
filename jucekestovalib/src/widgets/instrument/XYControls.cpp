/*
 * Keeps two on-screen controls and a pair of parameters in step, as a point in a plane. Both
 * controls are built from a list of at least two parameter ids and use entries 0 and 1 as
 * horizontal and vertical value. A drag turns pixels into values in [0, 1], writes both, then runs
 * the same refresh that reads the model back, so the display follows what the parameters hold. The
 * pad keeps its vertical value in screen direction and flips it at each read and write. The pin
 * keeps the parameter's own direction and flips only when converting to or from pixels.
 */
#include "jucekestovalib/src/widgets/instrument/XYControls.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kXYControlsSource = "jucekestovalib/src/widgets/instrument/XYControls";

// Drops placeholder ids before counting, so an element naming two parameters of which one is
// unresolved throws. Order is kept and surplus ids are returned too, although the drawing and
// dragging code uses just the first two.
std::vector<std::uint32_t> TwoIds(XmlNode* element, const std::string& name, BuilderContext& context,
                                  const std::string& kind)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids;
    for (const std::uint32_t id : parameters.mIds)
        if (id != kNoParamId)
            ids.push_back(id);
    if (ids.size() < 2)
        throw CException(kind + " " + name + " needs two parameters", kXYControlsSource, __LINE__);
    return ids;
}

// Does no bounds check: callers first test that GetEntries() holds at least two.
IParameterController& Entry(const IViewControlled& binding, std::size_t index)
{
    return *binding.GetEntries()[index].mController;
}

} // namespace

// ---- VocalFilterComponentXY ---------------------------------------------------------------------

VocalFilterComponentXY::VocalFilterComponentXY(const std::string& name, const std::vector<std::uint32_t>& ids,
                                               IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, ids.front(), this)
{
    // The first id goes to the base class and the others follow here; the rest of the class relies
    // on that order for entries 0 and 1. The list must not be empty, which TwoIds ensures for
    // Create.
    InitControllers(std::vector<std::uint32_t>(ids.begin() + 1, ids.end()));
    RegisterSlot<void()>("initcurrentxy", [this] { InitCurrentXY(); });
}

std::unique_ptr<VocalFilterComponentXY> VocalFilterComponentXY::Create(XmlNode* element, const std::string& name,
                                                                       BuilderContext& context)
{
    return std::make_unique<VocalFilterComponentXY>(name, TwoIds(element, name, context, "vocalfilter"),
                                                    context.mGenerator);
}

// Compares squared distances and takes a root just for points outside. On a 200 x 50 pad the
// centre is (100, 25) and the squared radius 100 * 25 = 2500, so a drag to (200, 25) has d2 =
// 10000, m = 0.5 and lands on (150, 25).
juce::Point<float> VocalFilterComponentXY::ConstrainToCircle(float px, float py, float w, float h)
{
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;
    const float d2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
    const float r2 = cx * cy;
    if (d2 > r2) {
        const float m = 1.0f / std::sqrt(d2 / r2);
        px = m * (px - cx) + cx;
        py = m * (py - cy) + cy;
    }
    return {px, py};
}

void VocalFilterComponentXY::InitCurrentXY()
{
    // The exact comparison works because 0.5 has an exact float form. A pad whose parameters both
    // read 0.5 counts as untouched as well.
    if (mX != 0.5f || mY != 0.5f || GetEntries().size() < 2)
        return;
    // Set here too because the refresh below returns early while the pad is not showing.
    mX = mY = 0.6f;
    Entry(*this, 0).SetValue(0.6f, false);
    Entry(*this, 1).SetValue(1.0f - 0.6f, false);
    UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::mouseDown(const juce::MouseEvent& event)
{
    mDragging = true;
    SmartComponent::mouseDown(event);
}

void VocalFilterComponentXY::mouseUp(const juce::MouseEvent& event)
{
    mDragging = false;
    SmartComponent::mouseUp(event);
}

void VocalFilterComponentXY::mouseDrag(const juce::MouseEvent& event)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // The size test also protects the divisions by w and h below.
    if (!mDragging || !(w > 0.0f) || !(h > 0.0f) || GetEntries().size() < 2)
        return;
    const juce::Point<float> p = ConstrainToCircle(static_cast<float>(event.x), static_cast<float>(event.y), w, h);
    // On a pad wider than tall the circle reaches past the short sides: the values stay in range.
    const float x = std::clamp(p.x / w, 0.0f, 1.0f);
    // For instance, a drag to (100, 100) on a 200 x 50 pad is pulled to y = 75, which gives 1.5
    // and is clamped to 1.
    const float y = std::clamp(p.y / h, 0.0f, 1.0f);
    Entry(*this, 0).SetValue(x, false);
    Entry(*this, 1).SetValue(1.0f - y, false);
    UpdateViewFromModel(-1);
    SmartComponent::mouseDrag(event);
}

void VocalFilterComponentXY::visibilityChanged()
{
    // Refreshes are ignored while the pad is hidden, so the values are read again once it shows.
    if (isShowing())
        UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
}

void VocalFilterComponentXY::UpdateLayout()
{
    const double w = getWidth();
    const double h = getHeight();
    for (const ChildEntry& entry : GetChildEntries()) {
        if (entry.mChild == nullptr)
            continue;
        // Adding 0.5 before the cast rounds to the nearest pixel: half of 101 gives 51.
        entry.mChild->setSize(static_cast<int>(w * entry.mRelative[2] + 0.5), static_cast<int>(h * entry.mRelative[3] + 0.5));
    }
    UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::ResetToDefault(bool notify)
{
    IViewControlled::ResetToDefault(notify);
    // Children that are null or not bound to parameters fail the cast and are skipped.
    for (const ChildEntry& entry : GetChildEntries())
        if (auto* bound = dynamic_cast<IViewControlled*>(entry.mChild.get()))
            bound->ResetToDefault(notify);
}

void VocalFilterComponentXY::UpdateViewFromModel(std::int32_t)
{
    if (!isShowing() || GetEntries().size() < 2)
        return;
    mX = Entry(*this, 0).GetValue();
    mY = 1.0f - Entry(*this, 1).GetValue();
    repaint();
}

void VocalFilterComponentXY::PaintContent(juce::Graphics& g)
{
    // The pad's ground in its background colour, corners rounded by a twentieth of its side.
    const int w = getWidth();
    const int h = getHeight();
    // A pad loaded at height 0 draws at its own scale.
    const float scale = mReferenceHeight > 0 ? static_cast<float>(h) / static_cast<float>(mReferenceHeight) : 1.0f;
    const float e = 24.0f * scale;
    const float thickness = 2.0f * scale;
    const auto cx = static_cast<float>(w / 2);
    const auto cy = static_cast<float>(h / 2);
    // The dot's top-left corner travels the pad's size less the dot's diameter, so the whole dot
    // stays inside at 0 and 1. On a 200 x 200 pad at scale 1, mX = 1 and mY = 0.5 give a corner at
    // (176, 88), a dot centre at (188, 100) and a circle radius of 88.
    const float fx = (static_cast<float>(w) - e) * mX;
    const float fy = (static_cast<float>(h) - e) * mY;
    const float r = std::hypot(fx + e / 2.0f - cx, fy + e / 2.0f - cy);
    if (GetBackgroundColour().getAlpha() != 0) {
        g.setColour(GetBackgroundColour());
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 0.05f * static_cast<float>(std::min(w, h)));
    }
    const juce::Colour fg = GetForegroundColour();
    g.setColour(fg.withAlpha(static_cast<std::uint8_t>(0x33)));
    g.fillEllipse(cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour(fg);
    g.drawEllipse(cx - r, cy - r, 2.0f * r, 2.0f * r, thickness);
    g.setColour(fg.withAlpha(static_cast<std::uint8_t>(0xCC)));
    g.fillEllipse(fx, fy, e, e);
}

// ---- XYParameterPin -----------------------------------------------------------------------------

void XYParameterPinTimer::timerCallback()
{
    // Progress comes from the clock, not from counting ticks, so late callbacks do not lengthen a
    // glide.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               mPin.mStartTime);
    mPin.GlideStep(elapsed.count());
}

XYParameterPin::XYParameterPin(const std::string& name, const std::vector<std::uint32_t>& ids,
                               IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, ids.front(), this)
{
    InitControllers(std::vector<std::uint32_t>(ids.begin() + 1, ids.end()));
}

XYParameterPin::~XYParameterPin()
{
    // The timer is declared before the fields its callback uses and would otherwise be destroyed
    // after them; ending it here stops callbacks first.
    mTimer.reset();
}

std::unique_ptr<XYParameterPin> XYParameterPin::Create(XmlNode* element, const std::string& name,
                                                       BuilderContext& context)
{
    auto pin = std::make_unique<XYParameterPin>(name, TwoIds(element, name, context, "xyparameterpin"),
                                                context.mGenerator);
    const XmlNode* style = GetStyleNode(element->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    // Without this attribute no timer is created, and every move is a jump.
    if (const XmlAttribute* time = FindAttribute("time-ms", element, style))
        pin->SetGlideTime(std::stoi(std::string(time->value(), time->value_size())));
    return pin;
}

void XYParameterPin::SetGlideTime(int milliseconds)
{
    // A negative time is no glide.
    mDuration = std::max(milliseconds, 0);
    if (mTimer == nullptr)
        mTimer = std::make_unique<XYParameterPinTimer>(*this);
}

// Vertical values count from the bottom. A 20 x 20 pin in a 200 x 100 parent at (0.5, 0.25) gets x
// = 180 * 0.5 = 90 and y = 100 - 20 - 20 = 60.
juce::Point<int> XYParameterPin::Target(float x, float y, int pw, int ph, int w, int h)
{
    return {static_cast<int>(static_cast<float>(pw - w) * x), ph - static_cast<int>(static_cast<float>(ph - h) * y) - h};
}

void XYParameterPin::UpdatePosition(bool animate)
{
    if (GetEntries().size() < 2)
        return;
    mValueX = Entry(*this, 0).GetValue();
    mValueY = Entry(*this, 1).GetValue();
    const juce::Component* parent = getParentComponent();
    mTarget = parent != nullptr ? Target(mValueX, mValueY, parent->getWidth(), parent->getHeight(), getWidth(), getHeight())
                                : juce::Point<int>();
    // The first placement jumps, since the pin has no meaningful earlier position to glide from.
    const bool glide = mDuration > 0 && animate && mPlaced && mTimer != nullptr;
    mPlaced = true;
    if (!glide) {
        // A glide left running would move the pin off the place set below at its next tick.
        if (mTimer != nullptr)
            mTimer->stopTimer();
        setTopLeftPosition(mTarget);
        return;
    }
    // Starting from the current position lets a new value arriving in mid-glide redirect the pin
    // without a visible jump.
    mStart = getPosition();
    mStartTime = std::chrono::steady_clock::now();
    mTimer->stopTimer();
    mTimer->startTimer(kGlidePeriodMs);
}

void XYParameterPin::GlideStep(std::int64_t elapsedMs)
{
    const float t = mDuration > 0 ? static_cast<float>(elapsedMs) / static_cast<float>(mDuration) : 1.0f;
    // The last step sets the exact target, however late it comes. Before that the position is a
    // linear blend: from 0 to 90, 150 ms into 300 ms gives 45.
    if (t >= 1.0f) {
        setTopLeftPosition(mTarget);
        if (mTimer != nullptr)
            mTimer->stopTimer();
        return;
    }
    setTopLeftPosition(static_cast<int>(static_cast<float>(mStart.x) * (1.0f - t) + static_cast<float>(mTarget.x) * t),
                       static_cast<int>(static_cast<float>(mStart.y) * (1.0f - t) + static_cast<float>(mTarget.y) * t));
}

void XYParameterPin::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void XYParameterPin::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void XYParameterPin::mouseDown(const juce::MouseEvent& event)
{
    mPressPosition = getPosition();
    SmartComponent::mouseDown(event);
}

void XYParameterPin::mouseDrag(const juce::MouseEvent& event)
{
    if (GetEntries().size() < 2)
        return;
    // Measured from the position at the press instead of adding up steps, so pixel rounding does
    // not accumulate.
    const juce::Point<int> moved = mPressPosition + event.getOffsetFromDragStart();
    if (const juce::Component* parent = getParentComponent()) {
        const int spanX = parent->getWidth() - getWidth();
        const int spanY = parent->getHeight() - getHeight();
        // Reverses Target: with a span of 180, a left edge at 90 gives 0.5. A pin that fills its
        // parent has no room to move, and the test avoids dividing by zero.
        const float x = spanX > 0 ? static_cast<float>(moved.x) / static_cast<float>(spanX) : 0.0f;
        const float y = spanY > 0 ? static_cast<float>(moved.y) / static_cast<float>(spanY) : 0.0f;
        mValueX = std::clamp(x, 0.0f, 1.0f);
        mValueY = 1.0f - std::clamp(y, 0.0f, 1.0f);
    }
    Entry(*this, 0).SetValue(mValueX, false);
    Entry(*this, 1).SetValue(mValueY, false);
    // Jumps, ending any running glide, so the pin stays with the mouse.
    UpdatePosition(false);
    SmartComponent::mouseDrag(event);
}

void XYParameterPin::parentSizeChanged()
{
    // The same values mean other pixels in a resized parent, so the pin is placed again at once.
    UpdatePosition(false);
}

void XYParameterPin::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    UpdatePosition(false);
}

void XYParameterPin::UpdateViewFromModel(std::int32_t)
{
    UpdatePosition(true);
}

} // namespace Kestova::JuceKestovaLib
