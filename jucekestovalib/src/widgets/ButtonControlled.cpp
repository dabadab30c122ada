// Parameter-bound and circular buttons.

#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

std::string ButtonControlledTextOf(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Maps a normalised value onto one of n equal steps by truncation. With n = 4, 0.5 gives 2, while
// 1.0 gives 4 and is clamped to 3. A step j stored as j / (n - 1) comes back as j: step 1 of 4 is
// 0.333, times 4 is 1.33, so 1. A count of zero or less gives 0.
std::int32_t IndexOf(float value, std::int32_t n)
{
    if (n <= 0)
        return 0;
    return std::clamp(static_cast<std::int32_t>(static_cast<float>(n) * value), 0, n - 1);
}

float Clamped01(float value)
{
    // NaN needs its own test: std::clamp would hand it back unchanged, and IndexOf would then cast
    // it to an integer, which is undefined.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// Tells the bound parameter it was pressed (the last touched parameter, which MIDI learn follows);
// true when MIDI learn took the press (its menu, a new learn target).
bool NotifyPress(IViewControlled& binding, const juce::MouseEvent& e)
{
    // The test for entries comes first, so a view without any reports the press as not taken and
    // the button handles it itself.
    return !binding.GetEntries().empty() &&
           binding.GetParameterController(-1).NotifyTouched(e.mods.isRightButtonDown(), false);
}

// The button's look, with the learn or macro overlay over it: the assignment's frame around the
// current target and its colour (assignable, assigned) over the button's image or, without one,
// over the whole button.
void PaintBound(Button& button, IViewControlled& binding, juce::Graphics& g)
{
    const juce::Image image = button.GetStateImage(button.GetToggleState());
    button.DrawStateImage(g, image);
    const auto& entries = binding.GetEntries();
    // When PaintOverlay returns true, the fill or drawImage below uses the brush then current in
    // g. The last argument of drawImage makes the image's alpha a mask for that brush, so the tint
    // follows the image's shape.
    if (!entries.empty() && entries.front().mAssignable != nullptr && entries.front().mAssignable->PaintOverlay(g)) {
        // A missing image has no shape to tint and a fully transparent one would mask everything
        // away, so both fill the whole button instead.
        if (!image.isValid() || IsFullyTransparent(image))
            g.fillAll();
        else
            g.drawImage(image, 0, 0, button.getWidth(), button.getHeight(), 0, 0, image.getWidth(), image.getHeight(),
                        true);
    }
}

} // namespace

// ---- ButtonControlled -------------------------------------------------------------------------

ButtonControlled::ButtonControlled(const std::string& name, bool latching, IParameterControllerGenerator* generator,
                                   std::uint32_t paramId)
    : Button(name, latching), IViewControlled(generator, paramId, this)
{
}

ButtonControlled::~ButtonControlled()
{
    // Slots are disconnected while the members they may use still exist. Clearing the timer's
    // owner as well makes timerCallback return at once.
    ExpireSlotConnections();
    mResetTimer.stopTimer();
    mResetTimer.mOwner = nullptr;
}

std::unique_ptr<ButtonControlled> ButtonControlled::CreateFromXml(XmlNode* element, const std::string& name,
                                                                  BuilderContext& context)
{
    // The parameter attributes and the toggle record are read before the button exists, because
    // its constructor takes the parameter id and the latching flag.
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const ToggleAttributes record = GetToggleAttribute(element, context);
    auto button = std::make_unique<ButtonControlled>(name, record.mLatching, context.mGenerator, parameters.mId);
    SetToggleAttributes(*button, record);
    if (WantsIcon(element, context))
        SetTextAttributes(*button, GetIconAttribute(element, context));
    button->SetButtonControlledAttributes(element, name, context);
    ApplyParametersAttributes(element, name, context, parameters, *button, true);
    // The context carries no parameter tooltip manager of the tooltip type yet.
    RegisterParamComponent(*button, *button, nullptr, parameters);
    return button;
}

void ButtonControlled::SetButtonControlledAttributes(const XmlNode* element, const std::string& name,
                                                     BuilderContext& context)
{
    const std::string nodeName = xml_tools::NodeName(element);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const auto find = [&](std::string_view attribute) { return FindAttribute(attribute, element, style); };
    if (const XmlAttribute* a = find("invert")) {
        mInvert = xml_tools::GetBoolAttribute(a, nodeName);
        // Inversion changes which look the current value stands for, so the view is refreshed at
        // once. The on and off values read further down are taken into account by the refresh in
        // UpdateAfterChildrenLoading.
        UpdateViewFromModel(-1);
    }
    if (const XmlAttribute* a = find("automatic-reset-ms")) {
        // A plain integer in milliseconds, not an expression as for the values below; std::stoi
        // throws on text that does not start with a number. Zero or less makes the button go off
        // at once, without a fade.
        mResetTimer.mResetMs = std::stoi(ButtonControlledTextOf(a));
        if (context.mRecordUsedNames)
            context.mUsedNames.insert(nodeName + "_automatic-reset-ms");
    }
    IParameterController& controller = GetParameterController(-1);
    // The on value's error runs the parameter's name onto the full stop; the off value's puts a blank
    // before it instead.
    const auto readValue = [&](const char* plainName, const char* discreteName, const char* beforeName,
                               float& field) {
        // Each value comes in two exclusive forms: a plain one stored as evaluated, or a step
        // index converted to the normalised range. With neither attribute present the field keeps
        // its value.
        const XmlAttribute* plain = find(plainName);
        const XmlAttribute* discrete = find(discreteName);
        if (plain != nullptr && discrete != nullptr)
            KESTOVA_THROW("buttoncontrolled " + name + ": " + plainName + " and " + discreteName + " are exclusive.");
        if (plain != nullptr)
            field = static_cast<float>(ArithmeticExpression::evaluate(ButtonControlledTextOf(plain), context.mConstants));
        if (discrete != nullptr) {
            const std::int32_t n = controller.GetNbValues();
            if (n <= 0)
                KESTOVA_THROW("buttoncontrolled " + name + ": can't use " + discreteName +
                              " with non-discrete parameter" + beforeName + controller.GetName());
            // The cast drops the fraction before the range check, so 2.7 selects step 2.
            const auto v = static_cast<std::int32_t>(ArithmeticExpression::evaluate(ButtonControlledTextOf(discrete), context.mConstants));
            if (v >= n || v < 0)
                KESTOVA_THROW("buttoncontrolled " + name + ": using " + discreteName + "=\"" + std::to_string(v) +
                              "\" but param has " + std::to_string(n) + " discrete values.");
            // Step 3 of 5 becomes 3 / 4 = 0.75, which IndexOf maps back to 3. A parameter with a
            // single value would divide by zero, so it gets 0.
            field = n - 1 == 0 ? 0.0f : static_cast<float>(v) / static_cast<float>(n - 1);
        }
    };
    readValue("state-on-value", "state-on-discrete-value", ".", mOnValue);
    readValue("state-off-value", "state-off-discrete-value", " ", mOffValue);
    if (const XmlAttribute* a = find("midi-only"))
        mMidiOnly = xml_tools::GetBoolAttribute(a, nodeName);
}

bool ButtonControlled::ReportPress(const juce::MouseEvent& e) { return NotifyPress(*this, e); }

bool ButtonControlled::InLearn()
{
    const auto& entries = GetEntries();
    return !entries.empty() && entries.front().mAssignable != nullptr && entries.front().mAssignable->mLearnOn;
}

// Writes the value of the current look to the parameter, with the on and off values swapped when
// inverted. With an on value of 1 and an off value of 0, an inverted button that is on writes 0.
void ButtonControlled::PushValueToParam()
{
    const bool state = GetToggleState();
    const float plain = state ? mOnValue : mOffValue;
    const float target = mInvert ? (state ? mOffValue : mOnValue) : plain;
    IParameterController& controller = GetParameterController(-1);
    // SetToggleState and the mouse handlers can both call this for one click. Once the parameter
    // holds the target, a further call ends here, without a second gesture or signal.
    if (Clamped01(controller.GetValue()) == target)
        return;
    // In midi-only mode the parameter is left alone, but the signal below is still sent.
    if (!mMidiOnly) {
        controller.BeginGesture();
        SetValue(target, true);
        controller.EndGesture();
    }
    // Listeners get the value before inversion, so it can differ from the one just written to the
    // parameter.
    if (Signal<void(int, float)>* signal = GetParameterValueChangedWithParamIdSignal())
        (*signal)(static_cast<int>(controller.GetParamId()), plain);
}

void ButtonControlled::SetToggleState(bool on)
{
    // The look changes first, because PushValueToParam reads the toggle state. Code that follows
    // the parameter calls SetButtonState instead, which leaves out the write and so avoids a loop.
    Button::SetToggleState(on);
    PushValueToParam();
}

void ButtonControlled::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // The result is kept until the release, so that mouseUp also ignores a press that learn took.
    mTakenByLearn = NotifyPress(*this, e);
    if (mTakenByLearn || InLearn())
        return;
    // Signals sent during the press can lead to the button's deletion, so its members are touched
    // again only after this pointer has been checked.
    juce::Component::SafePointer<Component> self(this);
    Button::mouseDown(e);
    if (self != nullptr && GetClickOnMouseDown())
        PushValueToParam();
}

void ButtonControlled::mouseUp(const juce::MouseEvent& e)
{
    // The exchange stands first so that the flag is cleared on each release, even when the button
    // is disabled or in learn mode by then.
    if (std::exchange(mTakenByLearn, false) || !isEnabled() || InLearn())
        return;
    juce::Component::SafePointer<Component> self(this);
    Button::mouseUp(e);
    // A latching button that clicks on mouse down has already written its value at the press. A
    // momentary one writes here too, since its state may change again on release.
    if (self != nullptr && !(GetClickOnMouseDown() && IsLatching()))
        PushValueToParam();
}

void ButtonControlled::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    UpdateViewFromModel(-1);
}

void ButtonControlled::PaintContent(juce::Graphics& g)
{
    PaintBound(*this, *this, g);
}

// Brings the look in line with the parameter without writing back. Going on is immediate; going
// off runs through the reset timer when a reset time is set.
void ButtonControlled::UpdateViewFromModel(std::int32_t)
{
    IParameterController& controller = GetParameterController(-1);
    const float v = Clamped01(controller.GetValue());
    bool on = v > 0.0f;
    const std::int32_t n = controller.GetNbValues();
    // A discrete parameter counts as on when it sits on the same step as the on value. With 3
    // steps and an on value of 0.5 (step 1), 0.6 is on but 1.0 (step 2) is off. A continuous one
    // is on for anything above 0, whatever the on value.
    if (n > 0)
        on = IndexOf(mOnValue, n) == IndexOf(v, n);
    if (on != GetToggleState())
        if (Signal<void(double)>* signal = GetParameterValueChangedSignal())
            (*signal)(static_cast<double>(v));
    const bool target = mInvert ? !on : on;
    if (target) {
        SetButtonState(true);
        // Stops a fade still running from an earlier off value, which would otherwise switch the
        // button off again.
        mResetTimer.stopTimer();
        return;
    }
    mResetTimer.stopTimer();
    // One step per started 10 ms: a reset time of 250 gives 25 steps and 255 gives 26.
    mResetTimer.mRemainingSteps = static_cast<std::int32_t>(std::ceil(mResetTimer.mResetMs * 0.1));
    // A button already off gets factor 0, so the first tick finds a ratio of 0 and ends the fade.
    mResetTimer.mFadeFactor = GetToggleState() ? 1.0f : 0.0f;
    if (mResetTimer.mResetMs > 0) {
        setAlpha(1.0f);
        mResetTimer.startTimer(std::min(mResetTimer.mResetMs, 10));
    } else {
        SetButtonState(false);
    }
}

void ButtonTimerReset::timerCallback()
{
    if (mOwner == nullptr)
        return;
    // Each tick rearms the timer itself, because the interval can differ from one tick to the
    // next.
    stopTimer();
    const double c = std::ceil(mResetMs * 0.1);
    // With a reset time of 100 and a button that was on, there are 10 steps: the first tick gives
    // 9 / 10 = 0.9, the next 0.8, and the sixth 0.4, which ends the fade.
    const double r = c > 0.0 ? (mRemainingSteps - 1) * mFadeFactor / c : 0.0;
    mOwner->setAlpha(static_cast<float>(std::clamp(std::round(r * 255.0), 0.0, 255.0) / 255.0));
    if (mRemainingSteps > 1) {
        // JUCE refuses an interval below 1 ms: the next tick then follows at once.
        startTimer(std::max(1, std::min(mResetMs - 10 * mRemainingSteps, 10)));
        // Lowered after the interval has been worked out, which therefore uses the count of the
        // current tick.
        --mRemainingSteps;
    }
    // Below half opacity the button takes its off look and full opacity returns. This also cancels
    // the tick that may just have been scheduled.
    if (r < 0.5) {
        stopTimer();
        mOwner->SetButtonState(false);
        mOwner->setAlpha(1.0f);
    }
}

// ---- CircularButton ---------------------------------------------------------------------------

CircularButton::CircularButton(const std::string& name, IParameterControllerGenerator* generator,
                               std::uint32_t paramId, std::int32_t step, bool wrap)
    : Button(name, false), IViewControlled(generator, paramId, this), mStep(step), mWrap(wrap)
{
}

CircularButton::~CircularButton()
{
    ExpireSlotConnections();
}

std::unique_ptr<CircularButton> CircularButton::CreateFromXml(XmlNode* element, const std::string& name,
                                                              BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const ToggleAttributes record = GetToggleAttribute(element, context);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const std::int32_t step = GetIntAttribute("step", element, style, 1, context.mConstants, 2147483647);
    bool wrap = true;
    if (const XmlAttribute* a = FindAttribute("wrap", element, style))
        wrap = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(element), context.mConstants);
    auto button = std::make_unique<CircularButton>(name, context.mGenerator, parameters.mId, step, wrap);
    SetToggleAttributes(*button, record);
    ApplyParametersAttributes(element, name, context, parameters, *button, true);
    // The context carries no parameter tooltip manager of the tooltip type yet.
    RegisterParamComponent(*button, *button, nullptr, parameters);
    return button;
}

// Moves the parameter by mStep from its current step. Unlike PushValueToParam it writes and
// signals even if the value stays the same, as at the end of the range without wrapping.
void CircularButton::Step()
{
    IParameterController& controller = GetParameterController(-1);
    const std::int32_t n = controller.GetNbValues();
    if (n <= 0) {
        CLog::LogMessage("param", LOG_ERROR, "Parameter is not discrete for circular button");
        return;
    }
    // Summed in 64 bits, because a step near the 32-bit limit plus the index would overflow.
    const std::int64_t d = static_cast<std::int64_t>(IndexOf(Clamped01(controller.GetValue()), n)) + mStep;
    std::int64_t j = 0;
    if (mWrap) {
        // The remainder keeps the sign of d in C++. Stepping back from step 0 of 4 gives -1, and
        // adding 4 lands on step 3.
        j = d % n;
        if (j < 0)
            j += n;
    } else {
        j = std::clamp<std::int64_t>(d, 0, n - 1);
    }
    const float value = n - 1 == 0 ? 0.0f : static_cast<float>(j) / static_cast<float>(n - 1);
    controller.BeginGesture();
    SetValue(value, true);
    controller.EndGesture();
    if (Signal<void(int, float)>* signal = GetParameterValueChangedWithParamIdSignal())
        (*signal)(static_cast<int>(controller.GetParamId()), value);
}

void CircularButton::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    mTakenByLearn = NotifyPress(*this, e);
    const auto& entries = GetEntries();
    if (mTakenByLearn ||
        (!entries.empty() && entries.front().mAssignable != nullptr && entries.front().mAssignable->mLearnOn))
        return;
    juce::Component::SafePointer<Component> self(this);
    // Shows the pressed look without touching the parameter; Step alone writes it.
    SetButtonState(true);
    if (self != nullptr && GetClickOnMouseDown())
        Step();
    // Goes straight to SmartComponent, past Button's own press handling. The pointer is checked
    // again because Step sends signals too.
    if (self != nullptr)
        SmartComponent::mouseDown(e);
}

void CircularButton::mouseUp(const juce::MouseEvent& e)
{
    if (std::exchange(mTakenByLearn, false) || !isEnabled())
        return;
    const auto& entries = GetEntries();
    if (!entries.empty() && entries.front().mAssignable != nullptr && entries.front().mAssignable->mLearnOn)
        return;
    juce::Component::SafePointer<Component> self(this);
    SetButtonState(false);
    // The counterpart of the test in mouseDown: a click steps once, either at the press or at the
    // release.
    if (self != nullptr && !GetClickOnMouseDown())
        Step();
    if (self != nullptr)
        SmartComponent::mouseUp(e);
}

void CircularButton::PaintContent(juce::Graphics& g)
{
    PaintBound(*this, *this, g);
}

} // namespace Kestova::JuceKestovaLib
