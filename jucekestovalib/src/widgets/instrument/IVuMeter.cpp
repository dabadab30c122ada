// The level meter's mapping and ballistics.

#include "jucekestovalib/src/widgets/instrument/IVuMeter.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Turns a parameter's level into a position and moves a displayed level and an optional peak
// cursor towards it. UpdateViewFromModel maps the value into mTarget, and Step then raises the
// level at once or lets it fall at a steady rate, while the peak first holds and then falls. The
// timer runs while something still has to move and is stopped at rest, so a new value has to start
// it again through StartIfMoving. ReadAttributes supplies the step counts that Fall and the peak
// hold work with.
constexpr const char* kIVuMeterSource = "jucekestovalib/src/widgets/instrument/IVuMeter";
// Positions far above full scale mean nothing on screen; an infinite level stops here.
constexpr float kHighestPosition = 16.0f;

std::string IVuMeterTextOf(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// NaN reads as silence; the rest is kept within what the arithmetic can carry.
float SafePosition(float position)
{
    // The test is negated because comparisons with NaN are false, which sends NaN into this branch
    // along with zero and negative levels.
    if (!(position > 0.0f))
        return 0.0f;
    return std::min(position, kHighestPosition);
}

} // namespace

IVuMeter::IVuMeter(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

IVuMeter::~IVuMeter()
{
    ExpireSlotConnections();
    stopTimer();
}

void IVuMeter::ReadAttributes(XmlNode* element, BuilderContext& context)
{
    // The style name is looked up on the element alone, as there is no style to fall back on yet.
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const std::string nodeName = xml_tools::NodeName(element);
    const auto boolOf = [&](std::string_view attribute, bool fallback) {
        const XmlAttribute* a = FindAttribute(attribute, element, style);
        return a != nullptr ? xml_tools::GetBoolAttribute(a, nodeName, context.mConstants) : fallback;
    };
    const auto numberOf = [&](std::string_view attribute, double fallback) {
        return GetDoubleAttribute(attribute, element, style, fallback, context.mConstants,
                                  std::numeric_limits<double>::max());
    };
    // Steps of 40 ms, truncated; a negative time counts as none.
    const auto stepsOf = [](double ms) {
        const double steps = ms * 0.025;
        // 400 ms gives 10 steps and 39 ms gives none. The upper bound keeps the conversion within
        // 32 bits, and NaN fails the comparison and gives 0.
        return steps >= 1.0 && steps < 2147483647.0 ? static_cast<std::int32_t>(steps) : 0;
    };
    mVertical = !boolOf("horizontal", false);
    mReleaseSteps = stepsOf(numberOf("release-time", 400.0));
    mHoldSteps = stepsOf(numberOf("peak-hold-time", 400.0));
    const double cursor = numberOf("peak-cursor-size", 0.0);
    mCursorSize = cursor > 0.0 && cursor < 2147483647.0 ? static_cast<std::int32_t>(cursor) : 0;
    mInvert = boolOf("invert", false);
    if (const XmlAttribute* mapping = FindAttribute("vu-mapping", element, style)) {
        // Aliases are resolved before the comparison, so a named constant can stand for "ppm" or
        // "param".
        const std::string text = ReplaceAliases(IVuMeterTextOf(mapping), context.mStringConstants);
        if (text == "ppm")
            mMapping = kMappingPpm;
        else if (text == "param")
            mMapping = kMappingParam;
        else
            throw CException("vu-mapping" + std::string("argument for component ") + getName().toStdString() +
                                 "is not a valid vu-meter mapping.",
                             kIVuMeterSource, __LINE__);
    }
    // The cursor needs both a hold time and a size; the default size of 0 leaves it off.
    mPeakEnabled = mHoldSteps > 0 && mCursorSize > 0;
}

float IVuMeter::PpmPosition(float x)
{
    // Below about -70 dB the position is 0. The negated test also keeps zero, negative and NaN
    // input away from the logarithm.
    if (!(x > 0.00031622776f))
        return 0.0f;
    // c is the level in decibels divided by 20. The segments below are straight lines in c that
    // meet at their limits: at 0.1, c is -1 and both neighbours give 0.5. Full scale gives 1, and
    // louder input goes beyond it, so 10 gives 1.5.
    const double c = std::log10(static_cast<double>(x));
    if (x > 0.1f)
        return static_cast<float>(0.5 * c + 1.0);
    if (x > 0.031622775f)
        return static_cast<float>(0.4 * c + 0.9);
    if (x > 0.01f)
        return static_cast<float>(0.3 * c + 0.75);
    if (x > 0.0031622776f)
        return static_cast<float>(0.15 * c + 0.45);
    if (x > 0.001f)
        return static_cast<float>(0.05 * c + 0.2);
    return static_cast<float>(0.1 * c + 0.35);
}

float IVuMeter::LevelToPosition(float value)
{
    if (mMapping == kMappingPpm)
        return PpmPosition(value);
    MappingTools::MappedRange range;
    GetParameterController(-1).GetMappedRange(range);
    const float span = range.maximum - range.minimum;
    // An empty range would divide by zero. Otherwise a real value of 1.5 in a range of 0 to 2
    // gives 0.75.
    if (span == 0.0f)
        return 0.0f;
    return range.NormalizedToValue(value) / span;
}

float IVuMeter::AxisFraction(float v) const
{
    // Vertical fractions count from the top, so a level of 0.75 lies at 0.25 unless inverted.
    if (mVertical)
        return mInvert ? v : 1.0f - v;
    return mInvert ? 1.0f - v : v;
}

float IVuMeter::Fall(float from) const
{
    // Without a release time the level drops straight to the target.
    if (mReleaseSteps <= 0)
        return mTarget;
    const float d = from - 1.0f / static_cast<float>(mReleaseSteps);
    // Full scale takes mReleaseSteps steps, so 10 steps lower the level by 0.1 each. A step that
    // would pass the target lands on it. The limit of 1 brings an overload back to full scale in
    // one step, rather than falling unseen from as high as 16.
    return mTarget <= d ? std::min(d, 1.0f) : mTarget;
}

void IVuMeter::Step()
{
    const float old = mDisplayed;
    // Rises are immediate; just the fall is spread over time.
    mDisplayed = mTarget < mDisplayed ? Fall(mDisplayed) : mTarget;
    UpdateLevelFrame();
    if (isShowing() && NeedsRepaint(old, mDisplayed, false))
        repaint();
    if (!mPeakEnabled) {
        if (IsAtRest())
            stopTimer();
        return;
    }
    const float oldPeak = mPeak;
    // The peak is compared with the target, not with the falling level. With 10 hold steps it
    // stays for ten steps and starts falling on the eleventh; a target at or above it moves it up
    // and restarts the hold.
    if (mPeak > mTarget) {
        if (mHoldCounter >= 1)
            --mHoldCounter;
        else
            mPeak = Fall(mPeak);
    } else {
        mPeak = mTarget;
        mHoldCounter = mHoldSteps;
    }
    UpdatePeakFrame();
    if (isShowing() && NeedsRepaint(oldPeak, mPeak, true))
        repaint();
    if (IsAtRest()) {
        // What the next step would do; then nothing moves until a new value arrives.
        mHoldCounter = mHoldSteps;
        stopTimer();
    }
}

bool IVuMeter::IsAtRest() const
{
    if (mDisplayed != mTarget)
        return false;
    // A peak on the target: the next step would only restart its hold (done when the timer stops).
    return !mPeakEnabled || mPeak == mTarget;
}

void IVuMeter::StartIfMoving()
{
    // With neither a release time nor a peak, a single Step settles the meter and no timer is
    // needed.
    if ((mReleaseSteps > 0 || mPeakEnabled) && !isTimerRunning() && !IsAtRest())
        startTimer(kStepMs);
}

void IVuMeter::UpdateAfterChildrenLoading()
{
    const int length = Length();
    // A meter without length keeps its previous cursor fraction instead of dividing by zero.
    if (length > 0)
        mCursorFraction = static_cast<float>(mCursorSize) / static_cast<float>(length);
    StartIfMoving();
}

void IVuMeter::UpdateViewFromModel(std::int32_t)
{
    mTarget = SafePosition(LevelToPosition(GetParameterController(-1).GetValue()));
    // An idle meter reacts at once instead of waiting for the first tick; a running one picks up
    // the new target on its next tick. Step may stop the timer, so the check for remaining
    // movement comes after it.
    if (!isTimerRunning())
        Step();
    StartIfMoving();
}

void IVuMeter::timerCallback()
{
    if (!isShowing()) {
        // Nobody sees the fall: the meter takes its resting state at once.
        mDisplayed = mTarget;
        // The peak joins the target too, otherwise IsAtRest would be false after the timer has
        // stopped.
        mPeak = mTarget;
        mHoldCounter = mHoldSteps;
        UpdateLevelFrame();
        UpdatePeakFrame();
        stopTimer();
        return;
    }
    Step();
}

} // namespace Kestova::JuceKestovaLib
