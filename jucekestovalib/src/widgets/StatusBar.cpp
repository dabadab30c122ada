/*
 * Shows, polls and draws the progress of an operation, and builds the bars from GUI XML. Progress
 * reaches a bar as a pointer to a double: SetProgress and StatusBarControlled::UpdateViewFromModel
 * both hand the address of mInternalProgress to the virtual ShowStatus. StatusBar wraps that
 * double in a JUCE child component, while the polling bars keep the pointer, compare its value on
 * a timer and repaint on a change. One timerCallback serves two timers, one that ends the display
 * and one that polls. The XML functions first read a BarBinding, from which MakeBar builds a plain
 * bar or a bound one.
 */
#include "jucekestovalib/src/widgets/StatusBar.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Both ends count as in range. NaN fails both comparisons, so it is treated like any value outside
// 0..1.
bool InRange(double value)
{
    return value >= 0.0 && value <= 1.0;
}

// Ticks of 100 ns of the steady clock.
std::int64_t TickCount100ns()
{
    using namespace std::chrono;
    // The steady clock never runs backwards, so the animation does not jump when the system time
    // is changed.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

// The text of a data parameter: its bytes up to the first zero byte.
std::string DataText(const IParameterController& controller)
{
    const std::vector<std::uint8_t> bytes = controller.GetData();
    // Without a zero byte, find returns the end and the whole buffer becomes the text; empty data
    // gives an empty string.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

} // namespace

// ---- IStatusBar -----------------------------------------------------------------------------------

IStatusBar::IStatusBar(const std::string& name) : SmartComponent(name) {}

IStatusBar::~IStatusBar()
{
    stopTimer(kHideTimer);
    stopTimer(kPollTimer);
}

// The value is copied into a member, so the pointer handed to ShowStatus stays valid as long as
// the bar itself. The polling bars also recognise this address and can then do without their poll
// timer.
void IStatusBar::SetProgress(double value)
{
    mInternalProgress = value;
    ShowStatus(&mInternalProgress, false, {});
}

void IStatusBar::HideStatus()
{
    // JUCE timers repeat until stopped; without this the hide callback would come again after each
    // interval.
    stopTimer(kHideTimer);
}

void IStatusBar::timerCallback(int timerId)
{
    if (timerId == kHideTimer) {
        HideStatus();
        // What was drawn goes with the status (the polling bars do not repaint when hidden).
        repaint();
    } else if (timerId == kPollTimer) {
        Poll();
    }
}

void IStatusBar::PaintContent(juce::Graphics& g)
{
    PaintBackground(g, false, false, UnsetColour(), GetBackgroundGradient());
}

// ---- StatusBar ------------------------------------------------------------------------------------

StatusBar::StatusBar(const std::string& name) : IStatusBar(name) {}

StatusBar::~StatusBar()
{
    // The child is detached while this component is still whole; mBar itself is destroyed after
    // this body.
    if (mBar != nullptr)
        removeChildComponent(mBar.get());
}

// Each call builds a new child, because a juce::ProgressBar is tied at construction to the double
// it displays. A null progress therefore just removes the bar and leaves the status not shown.
void StatusBar::ShowStatus(double* progress, bool showPercentage, const std::string& text)
{
    // A countdown left from an earlier status would otherwise remove the new bar too early.
    stopTimer(kHideTimer);
    if (mBar != nullptr) {
        removeChildComponent(mBar.get());
        mBar.reset();
    }
    if (progress == nullptr)
        return;
    // The JUCE bar keeps a reference to the double, not a copy, and reads it on its own timer.
    mBar = std::make_unique<juce::ProgressBar>(*progress);
    const juce::Colour foreground = GetForegroundColour();
    if (!IsUnsetColour(foreground))
        mBar->setColour(juce::ProgressBar::foregroundColourId, foreground);
    mBar->setPercentageDisplay(showPercentage);
    // The text is used only when the percentage is off; with the percentage on, it is dropped.
    if (!showPercentage)
        mBar->setTextToDisplay(juce::String::fromUTF8(text.c_str()));
    // Leaves one pixel free at the top, bottom and right: a 200 x 20 component gets a bar of 199 x
    // 18 at (0, 1).
    mBar->setBounds(0, 1, getWidth() - 1, getHeight() - 2);
    addAndMakeVisible(mBar.get());
}

void StatusBar::HideStatus()
{
    stopTimer(kHideTimer);
    if (mBar != nullptr) {
        removeChildComponent(mBar.get());
        mBar.reset();
    }
}

// ---- IPollingStatusBar ----------------------------------------------------------------------------

IPollingStatusBar::IPollingStatusBar(const std::string& name) : IStatusBar(name) {}

// Rounds before the cast, which would otherwise cut the fraction off: 0.125 gives 12.5, then 13
// and "13%". Call it with a value that passed InRange, as the callers here do; the cast is not
// defined for NaN or huge values.
std::string IPollingStatusBar::PercentText(double value)
{
    return std::to_string(static_cast<long long>(std::round(value * 100.0))) + "%";
}

void IPollingStatusBar::ShowStatus(double* progress, bool showPercentage, const std::string& text)
{
    stopTimer(kHideTimer);
    stopTimer(kPollTimer);
    mProgress = progress;
    mActive = progress != nullptr;
    // Must follow the assignment of mProgress, which CurrentValue reads. Poll compares against
    // this value, so the first poll repaints only for a real change or for the animation.
    mLastValue = CurrentValue();
    mShowPercentage = showPercentage;
    const bool inRange = InRange(mLastValue);
    // With text "Loading" and value 0.42, concatenating gives "Loading: 42%", otherwise just
    // "42%". The prefix is kept so that Poll can rebuild the text without the caller. A value out
    // of range shows the prefix alone.
    if (showPercentage) {
        // An empty status puts nothing in front (no stray ": ").
        mPrefix = mConcatenate && !text.empty() ? text + ": " : std::string();
        SetText(inRange ? mPrefix + PercentText(mLastValue) : mPrefix);
    } else {
        mPrefix.clear();
        SetText(text);
    }
    if (isVisible()) {
        // An internal value in range needs no polling, since SetProgress comes through here and
        // repaints. A foreign pointer can change unnoticed, and an internal value out of range
        // needs the ticks for its animation, so both are polled. A hidden bar starts no timer;
        // visibilityChanged does that later.
        if (mActive && !(progress == &mInternalProgress && inRange))
            startTimer(kPollTimer, kPollingPeriodMs);
        repaint();
    }
}

// mProgress keeps its address, so it is mActive that tells painting and visibilityChanged that
// nothing is shown. Zeroing the internal value makes a later refresh of a bound bar see it as idle
// instead of done.
void IPollingStatusBar::HideStatus()
{
    stopTimer(kHideTimer);
    mActive = false;
    mInternalProgress = 0.0;
    stopTimer(kPollTimer);
}

// Polls any active bar that becomes visible, even one on its internal value. A bound bar stores
// new progress while hidden without calling ShowStatus, and the next poll then picks up the
// difference.
void IPollingStatusBar::visibilityChanged()
{
    IStatusBar::visibilityChanged();
    if (isVisible() && mActive)
        startTimer(kPollTimer, kPollingPeriodMs);
    else
        stopTimer(kPollTimer);
}

void IPollingStatusBar::Poll()
{
    if (mProgress != nullptr && *mProgress != mLastValue) {
        mLastValue = *mProgress;
        if (mShowPercentage && InRange(mLastValue))
            SetText(mPrefix + PercentText(mLastValue));
        repaint();
    } else if (!InRange(mLastValue)) {
        // The value has not changed here, but the segment's position comes from the clock, so it
        // moves only if every poll repaints.
        repaint(); // the indeterminate animation
    }
}

// ---- ProgressBar ----------------------------------------------------------------------------------

std::pair<float, float> ProgressBar::FilledSpan(double value, float width, std::int64_t ticks)
{
    double a = value;
    float start = 0.0f;
    // In range the span simply starts at 0: value 0.25 over width 200 gives 0 to 50. Out of range,
    // the time replaces the value. One second into the cycle, ms is 1000 and a is 0.7, so the
    // segment runs from 60 to 140. It is up to 0.4 of the width long, grows from the left edge and
    // slides out at the right.
    if (!InRange(a)) {
        const std::int64_t ms = (ticks % 20000000) / 10000; // a 2-second cycle
        a = static_cast<double>(ms) * 0.0007;
        start = std::max(0.0f, static_cast<float>((a - 0.4) * width));
    }
    // The cap matters for the animation, where a reaches almost 1.4 at the end of the cycle.
    const float end = std::min(width, static_cast<float>(width * a));
    return {start, end};
}

void ProgressBar::PaintContent(juce::Graphics& g)
{
    // Full hide leaves out the background too; otherwise an inactive bar still shows its
    // background.
    if (mFullHide && !IsActive())
        return;
    IStatusBar::PaintContent(g);
    if (GetProgressPointer() == nullptr || !IsActive())
        return;
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const auto [start, end] = FilledSpan(CurrentValue(), W, TickCount100ns());
    {
        // Limits the rounded clip to this block, so that the text painted afterwards is not cut at
        // the corners.
        juce::Graphics::ScopedSaveState save(g);
        const std::int32_t flags = GetCornerFlags();
        if (flags != 0) {
            const float r = GetCornerSize();
            juce::Path clip;
            // Each bit rounds the two corners of one side: 1 top, 2 bottom, 4 left, 8 right. Flags
            // of 1 thus round top left and top right, because 5 and 9 both contain that bit.
            clip.addRoundedRectangle(0.0f, 0.0f, W, H, r, r, (flags & 5) != 0, (flags & 9) != 0, (flags & 6) != 0,
                                     (flags & 10) != 0);
            g.reduceClipRegion(clip);
        }
        if (end > start) {
            g.setColour(GetForegroundColour());
            g.fillRect(juce::Rectangle<float>(start, 0.0f, end - start, H));
        }
    }
    PaintText(g, GetEllipsize());
}

// ---- CircularStatusBar ----------------------------------------------------------------------------

void CircularStatusBar::PaintContent(juce::Graphics& g)
{
    IStatusBar::PaintContent(g);
    if (GetProgressPointer() == nullptr || !IsActive())
        return;
    const double value = CurrentValue();
    // Text and arc exclude each other: an out-of-range value has no angle to draw, so only the
    // text appears.
    if (!InRange(value)) {
        PaintText(g, GetEllipsize());
        return;
    }
    const float s = GetScale();
    const float r = mRadius * s;
    juce::Path arc;
    // JUCE measures angles clockwise from twelve o'clock, so 0.25 ends at three o'clock and 1.0
    // closes the circle.
    arc.addCentredArc(static_cast<float>(getWidth()) / 2.0f, static_cast<float>(getHeight()) / 2.0f, r, r, 0.0f,
                      0.0f, static_cast<float>(value * 2.0 * juce::MathConstants<double>::pi), true);
    g.setColour(GetForegroundColour());
    // The stroke is centred on the radius, half its thickness on either side. Butt ends add no
    // length, so the arc matches the value exactly.
    g.strokePath(arc, juce::PathStrokeType(mThickness * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---- StatusBarControlled --------------------------------------------------------------------------

template <typename T>
StatusBarControlled<T>::StatusBarControlled(const std::string& name, IParameterControllerGenerator* generator,
                                            const std::vector<std::uint32_t>& paramIds, std::int32_t timeToHide)
    : T(name), IViewControlled(generator, this, paramIds), mTimeToHide(timeToHide)
{
    const std::vector<ViewControlledEntry>& entries = GetEntries();
    // An empty binding is refused with the same error, which lets UpdateViewFromModel use the
    // front entry unchecked.
    if (entries.empty() || entries.front().mController->IsData())
        throw std::runtime_error("StatusBar first param should be a float (Progress)");
    mProgressParamId = static_cast<std::int32_t>(entries.front().mParamId);
    // With any count other than two, mStatusParamId stays -1 and no status text is read.
    if (entries.size() == 2) {
        if (!entries[1].mController->IsData())
            throw std::runtime_error("StatusBar second param should be a data parameter (Status text)");
        mStatusParamId = static_cast<std::int32_t>(entries[1].mParamId);
    }
}

// Ends the connections while T and this class's UpdateViewFromModel are still there to be called.
template <typename T>
StatusBarControlled<T>::~StatusBarControlled()
{
    this->ExpireSlotConnections();
}

template <typename T>
void StatusBarControlled<T>::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == mProgressParamId)
        this->mInternalProgress = GetEntries().front().mController->GetValue();
    else if (mStatusParamId != -1 && paramId == mStatusParamId)
        this->mStatusText = DataText(*GetEntries()[1].mController);
    // The values above are stored even when hidden, so a later update works with current ones.
    if (!this->isVisible())
        return;
    const double v = this->mInternalProgress;
    const bool running = v > 0.0 && v < 1.0;
    if (!this->mStatusText.empty() && !running) {
        this->ShowStatus(&this->mInternalProgress, false, this->mStatusText);
        // ShowStatus has just stopped the hide timer, so each update in this state restarts the
        // full delay.
        if (v >= 1.0 && !this->isTimerRunning(IStatusBar::kHideTimer)) {
            this->repaint();
            this->startTimer(IStatusBar::kHideTimer, mTimeToHide);
        }
    } else if (running) {
        this->ShowStatus(&this->mInternalProgress, true, this->mStatusText);
    } else if (!this->isTimerRunning(IStatusBar::kHideTimer)) {
        this->repaint();
        this->startTimer(IStatusBar::kHideTimer, mTimeToHide);
    }
    this->repaint();
}

// The member templates are defined only in this file and the header declares these instantiations
// extern. A new bar type needs a line in both places.
template class StatusBarControlled<StatusBar>;
template class StatusBarControlled<ProgressBar>;
template class StatusBarControlled<CircularStatusBar>;

// ---- Creation from GUI XML ------------------------------------------------------------------------

namespace {

struct BarBinding
{
    ParametersAttributes record;
    std::vector<std::uint32_t> ids;
    std::int32_t timeToHide = 1000;
    const XmlNode* style = nullptr;
};

// `styledHideTime`: whether a style's "time-to-hide" counts (the status bar reads its element's
// own only).
BarBinding ReadBinding(XmlNode* node, const std::string& name, BuilderContext& context, bool styledHideTime = true)
{
    BarBinding binding;
    binding.style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    binding.record = GetParametersAttributes(node, name, context, "param");
    binding.ids = binding.record.mIds;
    // A single parameter comes as mId with an empty list; it becomes a list of one, so that "ids
    // is empty" alone means unbound.
    if (binding.ids.empty() && binding.record.mId != kNoParamId)
        binding.ids.push_back(binding.record.mId);
    if (!binding.ids.empty())
        binding.timeToHide =
            GetIntAttribute("time-to-hide", node, styledHideTime ? binding.style : nullptr, 1000, context.mConstants);
    return binding;
}

// `configure` takes a Plain&, which fits both results because StatusBarControlled<Plain> derives
// from Plain. It runs before this function returns, so callers may capture their locals by
// reference.
template <typename Plain>
std::unique_ptr<SmartComponent> MakeBar(XmlNode* node, const std::string& name, BuilderContext& context,
                                        const BarBinding& binding, const std::function<void(Plain&)>& configure)
{
    if (binding.ids.empty()) {
        auto bar = std::make_unique<Plain>(name);
        configure(*bar);
        return bar;
    }
    auto bar = std::make_unique<StatusBarControlled<Plain>>(name, context.mGenerator, binding.ids, binding.timeToHide);
    configure(*bar);
    ApplyParametersAttributes(node, name, context, binding.record, *bar, false);
    RegisterParamComponent(*bar, *bar, nullptr, binding.record);
    return bar;
}

bool ReadBool(const char* attribute, XmlNode* node, const XmlNode* style, BuilderContext& context, bool fallback)
{
    if (const XmlAttribute* a = FindAttribute(attribute, node, style))
        return xml_tools::GetBoolAttribute(a, attribute, context.mConstants);
    return fallback;
}

} // namespace

std::unique_ptr<SmartComponent> CreateStatusBar(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const BarBinding binding = ReadBinding(node, name, context, false);
    // Nothing to configure: StatusBar has no XML settings of its own.
    return MakeBar<StatusBar>(node, name, context, binding, [](StatusBar&) {});
}

std::unique_ptr<SmartComponent> ProgressBar::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const BarBinding binding = ReadBinding(node, name, context);
    const bool fullHide = ReadBool("full-hide", node, binding.style, context, false);
    const bool concatenate = ReadBool("concatenate-percent-and-status", node, binding.style, context, false);
    return MakeBar<ProgressBar>(node, name, context, binding, [&](ProgressBar& bar) {
        bar.SetFullHide(fullHide);
        bar.SetConcatenatePercentAndStatus(concatenate);
    });
}

std::unique_ptr<SmartComponent> CircularStatusBar::Create(XmlNode* node, const std::string& name,
                                                          BuilderContext& context)
{
    const BarBinding binding = ReadBinding(node, name, context);
    // The largest float serves as the maximum, so in practice neither size has an upper limit.
    const float maximum = std::numeric_limits<float>::max();
    const float radius =
        UIBuilderUtils::GetFloatAttributeWithMax("radius", node, binding.style, context.mConstants, name, maximum);
    const float thickness =
        UIBuilderUtils::GetFloatAttributeWithMax("thickness", node, binding.style, context.mConstants, name, maximum);
    return MakeBar<CircularStatusBar>(node, name, context, binding, [&](CircularStatusBar& bar) {
        bar.SetRadius(radius);
        bar.SetThickness(thickness);
    });
}

} // namespace Kestova::JuceKestovaLib
