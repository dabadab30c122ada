// The harmonic histogram: bars from parameters, the mouse tools, restrictions, presets, the
// growing animation, the tooltip and the painting.

#include "jucekestovalib/src/widgets/instrument/Histogram.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Keeps one shown level per bar in mValues and the matching parameter in step with it. Mouse
// events turn into a bar and a value in PointToBar, pass through ApplyTool and end in SetBarValue,
// which respects the locks and writes both the parameter and the level. Changes coming from the
// parameters enter through UpdateViewFromModel, and the presets go through WriteAllParameters.
// While the timer runs, mTargets holds the final levels and mValues the partly grown ones, so
// incoming values are diverted to the targets. Painting and tooltip read the shown levels.
constexpr const char* kHistogramSource = "jucekestovalib/src/widgets/Histogram";

std::string HistogramAttributeText(const XmlNode* element, const char* name, bool& found)
{
    const XmlAttribute* attribute = element->first_attribute(name);
    found = attribute != nullptr;
    // The text is built from the explicit size, so the attribute value need not end in a null.
    // `found` tells an absent attribute from an empty one.
    return found ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// Leading digits as atoi reads them; the fallback when the attribute is absent.
std::int32_t HistogramInteger(const XmlNode* element, const char* name, std::int32_t fallback)
{
    bool found = false;
    const std::string text = HistogramAttributeText(element, name, found);
    // Text without leading digits gives 0, not the fallback: "12px" reads as 12 and "true" as 0.
    return found ? static_cast<std::int32_t>(std::atoi(text.c_str())) : fallback;
}

// Which bars a restriction locks (bar i is harmonic i + 1).
bool LockedUnder(std::int32_t mode, std::size_t bar)
{
    // k is the harmonic number. Modes 3 and 4 halve it until the factor that decides is left.
    std::size_t k = bar + 1;
    switch (mode) {
    case 1:
        return bar % 2 == 1;
    case 2:
        return bar % 2 == 0;
    case 3:
        // Powers of two end at 1 and stay free, so 8 goes 4, 2, 1. Harmonic 12 stops at 3 and is
        // locked.
        while (k % 2 == 0 && k > 1)
            k /= 2;
        return k != 1;
    case 4:
        // Among the odd harmonics 3 alone is free. Even ones are halved while above 3: 12 goes 6,
        // 3 and is free, 8 goes 4, 2 and is locked, 10 goes 5 and is locked.
        if (k % 2 == 1)
            return k != 3;
        while (k > 3 && k % 2 == 0)
            k /= 2;
        return k != 3;
    default:
        return false;
    }
}

} // namespace

Histogram::Histogram(const std::string& name, IParameterControllerGenerator* generator,
                     const std::vector<std::uint32_t>& ids, std::int32_t barCount, bool isSigned, float shift,
                     bool feedbackMode)
    : SmartComponent(name), IViewControlled(generator, this, ids), mSigned(isSigned), mFeedback(feedbackMode),
      mShift(shift), mDefault(isSigned ? 0.5f : 0.0f)
{
    // Testing for values below 1 first keeps a negative count out of the unsigned conversion.
    // Later code relies on at least one bar: SineHarmonics writes v[0] and GetBarArea divides by
    // the bar count.
    if (barCount < 1 || static_cast<std::size_t>(barCount) != ids.size())
        throw CException("Histogram: The number of bars is different from the number of parameters",
                         kHistogramSource, 36);
    const auto n = static_cast<std::size_t>(barCount);
    // The four vectors share one size and are indexed by bar; code that replaces one must keep
    // that length.
    mValues.assign(n, mDefault);
    mSnapshot.assign(n, mDefault);
    mTargets.assign(n, mDefault);
    mLocked.assign(n, false);
    // Needs mLocked at its full size, since it fills the existing entries and adds none.
    SetRestriction(0);
    RegisterSignal<void()>("AnimationTriggered", &mAnimationTriggered);
    RegisterSlot<void(int)>("SwitchTool", [this](int tool) { SetTool(tool); });
    RegisterSlot<void(int)>("SwitchRestriction", [this](int mode) { SetRestriction(mode); });
    RegisterSlot<void()>("Reset", [this] { Reset(); });
    RegisterSlot<void()>("Animate", [this] { Animate(); });
    RegisterSlot<void()>("SineHarmonics", [this] { SineHarmonics(); });
    RegisterSlot<void()>("SawtoothHarmonics", [this] { SawtoothHarmonics(); });
    RegisterSlot<void()>("TriangleHarmonics", [this] { TriangleHarmonics(); });
    RegisterSlot<void()>("SquareHarmonics", [this] { SquareHarmonics(); });
    RegisterSlot<void()>("TrianglePhases", [this] { TrianglePhases(); });
    // The bars start from what their parameters hold, not flat: an editor opened over a sound
    // shows its levels before anything changes.
    for (const std::uint32_t id : ids)
        UpdateViewFromModel(static_cast<std::int32_t>(id));
}

Histogram::~Histogram()
{
    stopTimer();
    // The registered slots capture `this`, so their connections have to end before the members are
    // destroyed.
    ExpireSlotConnections();
}

std::unique_ptr<Histogram> Histogram::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    // The number 1 alone turns a flag on; "true" and 2 both leave it off.
    const bool isSigned = HistogramInteger(element, "signed", 0) == 1;
    const bool feedback = HistogramInteger(element, "feedback-mode", 0) == 1;
    bool found = false;
    const std::string shiftText = HistogramAttributeText(element, "shift", found);
    const float shift = found ? std::stof(shiftText) : 0.0f;
    // Without the attribute 16 bars are assumed, and the constructor then throws unless exactly 16
    // parameter ids were found.
    const std::int32_t bars = HistogramInteger(element, "bars-count", 16);
    auto histogram = std::make_unique<Histogram>(name, context.mGenerator, parameters.mIds, bars, isSigned, shift,
                                                 feedback);
    // `found` is reused here, so the shift has to be evaluated before this call. An empty text is
    // passed on as well, and the tooltip then falls back to "Level".
    const std::string label = HistogramAttributeText(element, "tooltip-text", found);
    if (found)
        histogram->SetTooltipLabel(label);
    RegisterParamComponent(*histogram, *histogram, nullptr, parameters);
    return histogram;
}

// ---- Parameters ------------------------------------------------------------------------------

IParameterController* Histogram::Controller(std::size_t bar) const
{
    const auto& entries = GetEntries();
    // Null both past the last entry and for an entry without a controller, so callers test the
    // result before using it.
    return bar < entries.size() ? entries[bar].mController.get() : nullptr;
}

std::int32_t Histogram::ItemCount(std::size_t bar) const
{
    const IParameterController* controller = Controller(bar);
    return controller != nullptr && controller->HasItemList() ? controller->GetNbValues() : 0;
}

float Histogram::Wrapped(float value, float previous) const
{
    // A remainder of exactly 0 can mean the bottom or the top of the range, and the previous level
    // decides. With shift 0.5, default 0.5 and value 0.5 the sum wraps to 0: a bar that stood at
    // 0.8 shows 1, one that stood at 0.3 shows 0. This keeps a bar held at the top from dropping
    // to the bottom.
    const float shown = std::fmod(mShift + value, 1.0f);
    return shown == 0.0f && previous > mDefault ? 1.0f : shown;
}

void Histogram::SetBarValue(std::size_t bar, float value)
{
    // Locked bars are skipped here rather than in the tools, so a tool can run over a whole range
    // and leave them untouched.
    if (bar >= mValues.size() || mLocked[bar])
        return;
    IParameterController* controller = Controller(bar);
    const std::int32_t items = ItemCount(bar);
    float shown = 0.0f;
    if (items > 0) {
        // The index rotated by half the range; an odd count keeps the same rotation so a value
        // written here reads back the same (below two items everything maps to 0).
        if (items >= 2) {
            // A value of 1 would give an index equal to the item count, hence the clamp: with 4
            // items, 0.3 gives index 1 and 1.0 gives 3.
            const std::int32_t index = std::clamp(static_cast<std::int32_t>(static_cast<float>(items) * value), 0,
                                                  items - 1);
            // Dividing by the count less one puts the last index at 1.0. With 4 items index 1
            // rotates to 3 and is written as 1.0, index 3 rotates to 1 and is written as 1/3.
            shown = static_cast<float>((index + items / 2) % items) / static_cast<float>(items - 1);
        }
        if (controller != nullptr)
            controller->SetValue(shown, true);
    } else {
        // The parameter receives the shifted value, not the one under the pointer: with shift 0.5,
        // a press at 0.7 writes 0.2.
        shown = mShift != 0.0f ? std::fmod(mShift + value, 1.0f) : value;
        if (controller != nullptr)
            controller->SetValue(shown, false);
    }
    // Converts the parameter's value back to what the bar shows, 0.2 to 0.7 in the same example.
    // It must run before mValues[bar] is overwritten, because Wrapped needs the old level.
    if (mShift != 0.0f)
        shown = Wrapped(shown, mValues[bar]);
    mValues[bar] = shown;
}

void Histogram::UpdateViewFromModel(std::int32_t paramId)
{
    // An id that belongs to none of the bars is ignored.
    const std::int32_t index = GetParamIdxFromId(paramId);
    if (index < 0 || static_cast<std::size_t>(index) >= mValues.size())
        return;
    const auto bar = static_cast<std::size_t>(index);
    const IParameterController* controller = Controller(bar);
    const float p = controller != nullptr ? controller->GetValue() : 0.0f;
    const std::int32_t items = ItemCount(bar);
    float shown = p;
    // Discrete parameters are rotated by whole items: with 4 items, 1/3 is index 1, rotates to 3
    // and shows as 1.0. With fewer than two items the divisor would be 0, so those take the branch
    // below.
    if (mShift != 0.0f && items >= 2) {
        const std::int32_t i = std::clamp(static_cast<std::int32_t>(static_cast<float>(items) * p), 0, items - 1);
        shown = static_cast<float>((i + items / 2) % items) / static_cast<float>(items - 1);
    } else if (mShift != 0.0f) {
        shown = Wrapped(p, mValues[bar]);
    }
    // During the animation mValues is recomputed on each tick, so a level written there would be
    // lost. Setting the step to 0 makes the whole graph grow again from the default line towards
    // the updated targets.
    if (isTimerRunning()) {
        mTargets[bar] = shown;
        mAnimationStep = 0;
    } else {
        mValues[bar] = shown;
    }
    repaint();
}

void Histogram::WriteAllParameters(const std::vector<float>& values)
{
    // The values are taken as shown levels and written unchanged, without consulting the locks or
    // the shift. The vector must hold one value per bar, as the presets ensure by sizing theirs
    // from mValues.
    mValues = values;
    for (std::size_t i = 0; i < mValues.size(); ++i)
        if (IParameterController* controller = Controller(i))
            controller->SetValue(mValues[i], true);
    repaint();
}

void Histogram::Reset() { WriteAllParameters(std::vector<float>(mValues.size(), 0.0f)); }

void Histogram::SineHarmonics()
{
    std::vector<float> v(mValues.size(), 0.0f);
    // The first bar exists in any histogram, since the constructor refuses a count below 1.
    v[0] = 1.0f;
    WriteAllParameters(v);
}

void Histogram::SawtoothHarmonics()
{
    std::vector<float> v(mValues.size());
    // Harmonic n gets 1/n: 1, 0.5, 0.333 and so on.
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 1.0f / static_cast<float>(i + 1);
    WriteAllParameters(v);
}

void Histogram::TriangleHarmonics()
{
    std::vector<float> v(mValues.size(), 0.0f);
    // Even indices are the odd harmonics. Their levels fall with the square of the number: 1, 0,
    // 0.111, 0, 0.04.
    for (std::size_t i = 0; i < v.size(); i += 2) {
        const double k = static_cast<double>(i + 1);
        v[i] = static_cast<float>(1.0 / (k * k));
    }
    WriteAllParameters(v);
}

void Histogram::SquareHarmonics()
{
    std::vector<float> v(mValues.size(), 0.0f);
    // Odd harmonics again, but falling as 1/n: 1, 0, 0.333, 0, 0.2.
    for (std::size_t i = 0; i < v.size(); i += 2)
        v[i] = 1.0f / static_cast<float>(i + 1);
    WriteAllParameters(v);
}

void Histogram::TrianglePhases()
{
    std::vector<float> v(mValues.size(), 0.0f);
    // Reaches bars 2, 6, 10, which are harmonics 3, 7, 11: the ones with a negative sign in the
    // sine series of a triangle wave. The others stay at 0.
    for (std::size_t i = 2; i < v.size(); i += 4)
        v[i] = 0.5f;
    WriteAllParameters(v);
}

void Histogram::SetRestriction(std::int32_t mode)
{
    mRestriction = mode;
    // The levels of newly locked bars are kept; the lock just stops later edits in SetBarValue. A
    // mode outside 1 to 4 frees the whole graph.
    for (std::size_t i = 0; i < mLocked.size(); ++i)
        mLocked[i] = LockedUnder(mode, i);
    repaint();
}

// ---- Animation -------------------------------------------------------------------------------

void Histogram::Animate()
{
    // A second start would save the partly grown levels as targets and lose the real ones.
    if (isTimerRunning())
        return;
    // The levels must be saved before the next line flattens them. The parameters are not written,
    // so the animation changes just the picture.
    mTargets = mValues;
    std::fill(mValues.begin(), mValues.end(), mDefault);
    mAnimationStep = 0;
    startTimer(50);
    // Sent after the timer has started, so a listener that asks IsAnimating gets true.
    mAnimationTriggered();
    repaint();
}

void Histogram::timerCallback()
{
    const float t = static_cast<float>(mAnimationStep) * 0.1f;
    // A quartic ease in and out whose halves meet at 0.5 when t is 0.5. At step 10 t is 1 and q is
    // 1, so an unsigned bar ends on its target at the eleventh tick, after about 550 ms.
    const float q = t < 0.5f ? 8.0f * t * t * t * t : 1.0f - 8.0f * std::pow(t - 1.0f, 4.0f);
    bool allReached = true;
    for (std::size_t i = 0; i < mValues.size(); ++i) {
        const float target = mTargets[i];
        if (mSigned && target < 0.5f) {
            // Below the middle the bar moves down and is stopped at its target: for target 0.2 and
            // q 0.5 the formula gives 0.1, which the maximum raises to 0.2.
            mValues[i] = std::max(mDefault - (1.0f - target) * q, target);
            allReached = allReached && mValues[i] <= target;
        } else {
            // Adding the default line lets signed bars start at 0.5 and arrive early: target 0.8
            // at q 0.5 gives 0.9, cut to 0.8. An unsigned bar is at 0.4 by then.
            mValues[i] = std::min(target * q + mDefault, target);
            allReached = allReached && mValues[i] >= target;
        }
    }
    if (allReached) {
        mValues = mTargets;
        stopTimer();
    }
    ++mAnimationStep;
    repaint();
}

// ---- Mouse -----------------------------------------------------------------------------------

std::pair<std::int32_t, float> Histogram::PointToBar(float x, float y) const
{
    const auto bars = static_cast<std::int32_t>(mValues.size());
    const int w = getWidth();
    const int h = getHeight();
    std::int32_t bar = 0;
    // At the right edge the division yields the bar count itself, so it is limited to the last
    // bar. With 16 bars over 320 pixels, x = 50 gives 800 / 320 = 2.
    if (w > 0)
        bar = std::min(bars - 1, static_cast<std::int32_t>(std::clamp(x, 0.0f, static_cast<float>(w))
                                                           * static_cast<float>(bars))
                                     / w);
    // y grows downwards, so the top edge gives 1 and the bottom edge 0. A component without height
    // gives 0 instead of dividing by it.
    const float value = h > 0 ? std::min(1.0f, (static_cast<float>(h) - std::clamp(y, 0.0f, static_cast<float>(h)))
                                                   / static_cast<float>(h))
                              : 0.0f;
    return {std::max(0, bar), value};
}

void Histogram::ApplyTool(float x, float y, const juce::MouseEvent& event)
{
    auto tool = static_cast<HistogramTool>(mTool);
    // The modifiers are read on each call, so the tool can change within one drag. The right
    // button wins over shift, and shift over alt.
    if (tool == HistogramTool::ByModifiers) {
        if (event.mods.isRightButtonDown())
            tool = HistogramTool::ResetToDefault;
        else if (event.mods.isShiftDown())
            tool = HistogramTool::Line;
        else if (event.mods.isAltDown())
            tool = HistogramTool::Scale;
        else
            tool = HistogramTool::Draw;
    }
    const auto [bar, value] = PointToBar(x, y);
    mCurrentBar = bar;
    mCurrentValue = value;
    UpdateTooltip(x);
    // Without an anchor the range shrinks to the bar under the pointer.
    const std::int32_t anchor = mAnchorBar < 0 ? bar : mAnchorBar;
    std::int32_t lo = bar, hi = bar;
    // h belongs to the left end `lo` and f to the right end `hi`. The anchor's value goes to
    // whichever end the anchor is on.
    float h = value, f = value;
    if (bar < anchor) {
        hi = anchor;
        f = mAnchorValue;
    } else if (anchor < bar) {
        lo = anchor;
        h = mAnchorValue;
    }
    const float height = static_cast<float>(std::max(1, getHeight()));
    switch (tool) {
    case HistogramTool::Draw:
        SetBarValue(static_cast<std::size_t>(bar), value);
        break;
    case HistogramTool::Line:
        // A single bar is handled apart because the interpolation would divide by zero. Otherwise,
        // with an anchor at bar 2 and 0.2 and the pointer at bar 6 and 1.0, bar 4 gets 0.2 + 2 *
        // 0.8 / 4 = 0.6.
        if (lo == hi)
            SetBarValue(static_cast<std::size_t>(lo), f);
        else
            for (std::int32_t i = lo; i <= hi; ++i)
                SetBarValue(static_cast<std::size_t>(i),
                            h + static_cast<float>(i - lo) * (f - h) / static_cast<float>(hi - lo));
        break;
    case HistogramTool::ResetToDefault:
        for (std::int32_t i = lo; i <= hi; ++i)
            SetBarValue(static_cast<std::size_t>(i), mDefault);
        break;
    case HistogramTool::Scale:
        if (mDragged) {
            // Moving up by a quarter of the height since the last event gives 1.25, moving down by
            // as much gives 0.75.
            const float factor = (mLastY - y) / height + 1.0f;
            mLastY = y;
            for (std::size_t i = 0; i < mSnapshot.size(); ++i) {
                // Bars resting on the default line stay there, which matters when signed, where
                // scaling 0.5 would lift them off it.
                if (mSnapshot[i] == mDefault)
                    continue;
                // The snapshot is scaled without a limit and clamped just for writing, so bars
                // keep their proportions after hitting the top: 0.8 times 1.5 is held as 1.2 and
                // shown as 1, and a following 0.5 brings it to 0.6.
                mSnapshot[i] *= factor;
                SetBarValue(i, std::clamp(mSnapshot[i], 0.0f, 1.0f));
            }
        } else {
            mLastY = y;
            // The press itself arrives here, before mDragged is set, and records the levels that
            // the drag will scale.
            if (mPressed)
                mSnapshot = mValues;
        }
        break;
    default:
        break;
    }
    repaint();
}

void Histogram::mouseDown(const juce::MouseEvent& event)
{
    mPressed = true;
    const auto [bar, value] = PointToBar(event.position.x, event.position.y);
    // The anchor is set before ApplyTool, so the press edits a single bar and later drags extend
    // from it.
    mAnchorBar = bar;
    mAnchorValue = value;
    ApplyTool(event.position.x, event.position.y, event);
}

void Histogram::mouseDrag(const juce::MouseEvent& event)
{
    // Must precede ApplyTool, where the scale tool uses it to tell a drag from the press.
    mDragged = true;
    if (mPressed)
        ApplyTool(event.position.x, event.position.y, event);
}

void Histogram::mouseUp(const juce::MouseEvent&)
{
    mPressed = false;
    mDragged = false;
    mAnchorBar = mCurrentBar = -1;
}

void Histogram::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    UpdateTooltip(event.position.x);
}

void Histogram::mouseDoubleClick(const juce::MouseEvent& event)
{
    const auto bar = static_cast<std::size_t>(PointToBar(event.position.x, 0.0f).first);
    // mValues is not touched here; the bar follows when the change comes back through
    // UpdateViewFromModel.
    if (IParameterController* controller = Controller(bar))
        controller->SetValue(controller->GetDefaultValue(), true);
}

void Histogram::UpdateTooltip(float x)
{
    const auto bar = static_cast<std::size_t>(PointToBar(x, 0.0f).first);
    const std::string label = mTooltipLabel.empty() ? std::string("Level") : mTooltipLabel;
    std::string valueText;
    const IParameterController* controller = Controller(bar);
    if (controller != nullptr && ItemCount(bar) > 0) {
        const std::vector<std::string> names = controller->GetTextArray();
        const std::int32_t index = controller->GetDiscreteValue();
        if (index >= 0 && static_cast<std::size_t>(index) < names.size())
            valueText = names[static_cast<std::size_t>(index)];
    }
    // Also covers a discrete parameter whose index has no name or an empty one.
    if (valueText.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(GetBarValue(bar)));
        valueText = text;
    }
    SetTooltipText("Harmonic " + std::to_string(bar + 1) + " " + label + ": " + valueText);
}

// ---- Painting --------------------------------------------------------------------------------

juce::Rectangle<int> Histogram::GetBarArea(std::size_t bar) const
{
    const int w = getWidth();
    const int h = getHeight();
    // The slot width stays fractional so that rounding does not add up across the bars. 16 bars
    // over 100 pixels give 6.25: bar 3 starts at 19 + 1 = 20 and is 4 wide, leaving a gap to its
    // neighbours.
    const float bw = static_cast<float>(w) / static_cast<float>(mValues.size());
    const int x = static_cast<int>(std::roundf(static_cast<float>(bar) * bw)) + 1;
    const int barWidth = static_cast<int>(bw - 2.0f);
    const float v = GetBarValue(bar);
    int top = 0, height = 0;
    if (!mSigned) {
        top = std::max(0, static_cast<int>((1.0f - v) * static_cast<float>(h)));
        height = h - top;
    } else if (v >= 0.5f) {
        // c is negative or 0, the distance from the top. With height 200 and level 0.75 it is -50,
        // giving top 51 and height 50; at 0.5 the height is 0.
        const int c = static_cast<int>((v - 1.0f) * static_cast<float>(h));
        top = 1 - c;
        height = h / 2 + c;
    } else {
        top = h / 2;
        height = static_cast<int>((0.5f - v) * static_cast<float>(h));
    }
    return {x, top, barWidth, height};
}

void Histogram::PaintContent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(GetBackgroundColour());
    const juce::Colour fg = GetForegroundColour();
    for (std::size_t i = 0; i < mValues.size(); ++i) {
        const juce::Rectangle<int> bar = GetBarArea(i);
        if (!mFeedback) {
            // The cast selects the 0 to 255 alpha overload; 25 is about a tenth of full opacity.
            g.setColour(fg.withAlpha(static_cast<std::uint8_t>(25)));
            g.fillRect(bar.getX(), 0, bar.getWidth(), h);
        }
        // A bar on its base line gets no marker in feedback mode either.
        if (bar.getHeight() == 0)
            continue;
        g.setColour(mLocked[i] ? fg.withAlpha(static_cast<std::uint8_t>(127)) : fg);
        // The feedback marker is 4 pixels high and sits just beyond the bar's moving end: below it
        // for bars that hang from the middle, above it for the rest.
        if (!mFeedback)
            g.fillRect(bar);
        else if (mSigned && GetBarValue(i) < 0.5f)
            g.fillRect(bar.getX(), bar.getBottom(), bar.getWidth(), 4);
        else
            g.fillRect(bar.getX(), bar.getY() - 4, bar.getWidth(), 4);
    }
    if (!mFeedback && w > 0) {
        g.setColour(fg);
        // Drawn last so the base line stays visible over the bars. The exact comparison works
        // because mDefault is set from the same constant.
        g.fillRect(0, mDefault == 0.5f ? static_cast<int>(static_cast<float>(h) * 0.5f) : h - 1, w, 1);
    }
}

} // namespace Kestova::JuceKestovaLib
