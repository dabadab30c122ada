/*
 * Plays a chain of rectangle steps for each component on a JUCE timer. Create reads the steps from
 * XML and stores them through AddSteps. Animate, reached from a slot or from the position
 * parameter, gives each component a running entry and makes the first tick itself. After that
 * timerCallback advances the active entries through TickComponent, which asks StartStep for the
 * next step when the time is up, until none is active and the ended signal fires. mSteps holds the
 * fixed plan and mRunning the live state, both keyed by component pointers the animator does not
 * own.
 */
#include "jucekestovalib/src/actions/layout/MultipleStepComponentAnimator.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/strings/NumberParse.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/AnimationClock.h"
#include "jucekestovalib/src/actions/layout/Easing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// A value between two ends at the eased progress, never past the end it travels to.
int InterpolateValue(const RunningStep& running, int duration, int from, int to, std::int32_t easing)
{
    // A duration of 0 counts as finished, which also avoids dividing by zero. At an eased progress
    // of 0.25, a move from 100 to 300 gives 150.
    const float p = duration == 0 ? 1.0f : std::min(1.0f, static_cast<float>(running.mElapsed / duration));
    const auto v = static_cast<int>(ApplyEasing(p, easing) * static_cast<float>(to - from) + static_cast<float>(from));
    // A curve that overshoots to 1.1 would take 100 to 200 up to 210, which is held at 200. Only
    // the far end is held: a curve that dips below 0 can still go behind the start.
    return to >= from ? std::min(v, to) : std::max(v, to);
}

} // namespace

// mPositionParamId stays -1 here, so no parameter starts the movement; that is left to the slots
// and direct calls of Animate.
MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& name, SmartComponent* root,
                                                             IParameterControllerGenerator* generator,
                                                             std::uint32_t paramId)
    : ISmartComponentListener(name), IViewControlled(generator, paramId, nullptr), mRootComponent(root),
      mDisableParamId(static_cast<std::int32_t>(paramId))
{
    RegisterNames();
}

MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& name, SmartComponent* root,
                                                             IParameterControllerGenerator* generator,
                                                             const std::vector<std::uint32_t>& paramIds,
                                                             const std::vector<std::string>& names)
    : ISmartComponentListener(name), IViewControlled(generator, nullptr, paramIds), mRootComponent(root)
{
    // Stops at the shorter of the two lists. A name with both words counts as the disable
    // parameter, and when two names match the same word the later one wins.
    for (std::size_t i = 0; i < paramIds.size() && i < names.size(); ++i) {
        if (names[i].find("Disable") != std::string::npos)
            mDisableParamId = static_cast<std::int32_t>(paramIds[i]);
        else if (names[i].find("Position") != std::string::npos)
            mPositionParamId = static_cast<std::int32_t>(paramIds[i]);
    }
    RegisterNames();
}

MultipleStepComponentAnimator::~MultipleStepComponentAnimator()
{
    // The slots capture this, so their connections are expired first, while the object is still
    // whole.
    ExpireSlotConnections();
    stopTimer();
}

void MultipleStepComponentAnimator::RegisterNames()
{
    RegisterSignal<void(int)>("mscompanim_isrunning", &mIsRunning);
    RegisterSignal<void()>("mscompanim_ended", &mEnded);
    RegisterSignal<void(int)>("mscompanim_direction", &mDirection);
    // Values above 1 are cut to 1 because StartStep moves forwards only when the direction is
    // exactly 1.
    RegisterSlot<void(int)>("animate", [this](int v) { Animate(std::min(v, 1)); });
    RegisterSlot<void()>("animateVoid", [this] { Animate(1); });
}

std::unique_ptr<MultipleStepComponentAnimator> MultipleStepComponentAnimator::Create(XmlNode* node, UIBuilder& builder,
                                                                                     const std::string& name)
{
    BuilderContext& context = builder.GetContext();
    SmartComponent* root = builder.GetRootComponent();
    // The fractions in the steps are taken of this component's size; without the attribute that is
    // the builder's root.
    if (const XmlAttribute* a = node->first_attribute("component")) {
        root = builder.FindComponent(xml_tools::AttributeText(a));
        if (root == nullptr)
            KESTOVA_THROW("The Animator root component " + xml_tools::AttributeText(a) + " has not been found.");
    }
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::unique_ptr<MultipleStepComponentAnimator> animator;
    // A single parameter with a title also takes the list constructor, where its name decides its
    // role. A single untitled one is the disable parameter.
    if (parameters.mIds.size() > 1 || !parameters.mTitles.empty())
        animator = std::make_unique<MultipleStepComponentAnimator>(name, root, context.mGenerator, parameters.mIds,
                                                                   parameters.mTitles);
    else
        animator = std::make_unique<MultipleStepComponentAnimator>(name, root, context.mGenerator, parameters.mId);
    if (const XmlAttribute* a = node->first_attribute("is-one-way"))
        animator->SetOneWay(xml_tools::GetBoolAttribute(a, xml_tools::NodeName(node), context.mConstants));

    // A missing attribute counts as 0, so a step that leaves out final-width shrinks the component
    // to no width.
    const auto expression = [&](const XmlNode* element, const char* attribute) {
        const XmlAttribute* a = element->first_attribute(attribute);
        return a != nullptr ? static_cast<float>(ArithmeticExpression::evaluate(xml_tools::AttributeText(a), context.mConstants)) : 0.0f;
    };
    for (XmlNode* child = node->first_node("smartcomponent"); child != nullptr;
         child = child->next_sibling("smartcomponent")) {
        const XmlAttribute* title = child->first_attribute("title");
        if (title == nullptr)
            KESTOVA_THROW("Attribute (title) required not defined");
        const std::string componentName = ReplaceAliases(xml_tools::AttributeText(title), context.mStringConstants);
        SmartComponent* component = builder.FindComponent(componentName);
        if (component == nullptr)
            KESTOVA_THROW("[MultipleStepComponentAnimator] Unknown component " + componentName);
        std::vector<AnimationStep> steps;
        for (XmlNode* stepNode = child->first_node("step"); stepNode != nullptr;
             stepNode = stepNode->next_sibling("step")) {
            const XmlAttribute* time = stepNode->first_attribute("time-ms");
            // A step without a time is skipped rather than refused, so the steps after it move up
            // by one and init-step counts only those kept.
            if (time == nullptr)
                continue;
            AnimationStep step;
            step.mDuration = static_cast<float>(LenientDouble(xml_tools::AttributeText(time)));
            if (const XmlAttribute* a = stepNode->first_attribute("easing"))
                step.mEasing = GetEasingType(xml_tools::AttributeText(a));
            // Both lists follow the x, y, width, height order of the step's arrays, so index k
            // fills the matching field.
            const char* initial[4] = {"initial-pos-x", "initial-pos-y", "initial-width", "initial-height"};
            const char* final[4] = {"final-pos-x", "final-pos-y", "final-width", "final-height"};
            for (int k = 0; k < 4; ++k) {
                step.mInitial[k] = expression(stepNode, initial[k]);
                step.mFinal[k] = expression(stepNode, final[k]);
            }
            if (const XmlAttribute* a = stepNode->first_attribute("to-front"))
                step.mToFront = xml_tools::GetBoolAttribute(a, "step");
            if (const XmlAttribute* a = stepNode->first_attribute("draw-as-image"))
                step.mDrawAsImage = xml_tools::GetBoolAttribute(a, "step");
            steps.push_back(step);
        }
        // -1 means the component keeps its own place at load; 0 is the first step.
        int initStep = -1;
        if (const XmlAttribute* a = child->first_attribute("init-step"))
            initStep = static_cast<int>(ArithmeticExpression::evaluate(xml_tools::AttributeText(a), context.mConstants));
        // Without steps a component has nothing to animate: it takes no part.
        if (!steps.empty())
            animator->AddSteps(component, std::move(steps), initStep);
    }
    return animator;
}

// The list must not be empty, since StartComponent and StartStep read its first element unchecked.
// A second call for the same component replaces its steps, but a negative initStep leaves an
// earlier start index in force.
void MultipleStepComponentAnimator::AddSteps(SmartComponent* component, std::vector<AnimationStep> steps, int initStep)
{
    mSteps[component] = std::move(steps);
    if (initStep >= 0)
        mInitSteps[component] = initStep;
}

// Takes pixels. Each rectangle the animator applies goes through here, so the component's bounds
// and those handed to the root stay the same.
void MultipleStepComponentAnimator::Place(SmartComponent* component, int x, int y, int width, int height)
{
    component->setBounds(x, y, width, height);
    component->repaint();
    if (mRootComponent != nullptr)
        mRootComponent->SetChildRelativeBounds(component, x, y, width, height);
}

void MultipleStepComponentAnimator::onGuiLoaded()
{
    if (mRootComponent != nullptr) {
        const auto w = static_cast<float>(mRootComponent->getWidth());
        const auto h = static_cast<float>(mRootComponent->getHeight());
        for (const auto& [component, index] : mInitSteps) {
            const std::vector<AnimationStep>& steps = mSteps[component];
            // AddSteps accepts any index from 0 up, so one past the end is caught here and the
            // component stays where it is.
            if (index >= static_cast<std::int32_t>(steps.size()))
                continue;
            // The start rectangle of the chosen step is used: on an 800 by 600 root, fractions
            // 0.5, 0, 0.25, 1 give x 400, y 0, width 200, height 600.
            const float* r = steps[static_cast<std::size_t>(index)].mInitial;
            Place(component, static_cast<int>(r[0] * w), static_cast<int>(r[1] * h), static_cast<int>(r[2] * w),
                  static_cast<int>(r[3] * h));
        }
    }
    if (mPositionParamId >= 0) {
        const bool wasDisabled = mIsDisabled;
        // Pretending to be disabled makes the first position update jump straight to its end
        // state, so the GUI does not open with a movement. The real setting is put back
        // afterwards.
        mIsDisabled = true;
        UpdateViewFromModel(mPositionParamId);
        mIsDisabled = wasDisabled;
    }
}

float MultipleStepComponentAnimator::ParameterValue(std::int32_t paramId)
{
    for (const ViewControlledEntry& entry : GetEntries()) {
        if (static_cast<std::int32_t>(entry.mParamId) == paramId && entry.mController != nullptr) {
            const float v = entry.mController->GetValue();
            // NaN is tested separately because clamp would let it through: its comparisons with
            // NaN are all false. A parameter without a controller reads as 0.
            return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        }
    }
    return 0.0f;
}

void MultipleStepComponentAnimator::UpdateViewFromModel(std::int32_t paramId)
{
    const float value = ParameterValue(paramId);
    if (paramId == mDisableParamId) {
        mIsDisabled = value > 0.0f;
    } else if (paramId == mPositionParamId) {
        const bool position = value >= 0.5f;
        // Only crossing 0.5 starts a movement: going from 0.6 to 0.9 does nothing. The first
        // update runs even if it equals the default of mLastPosition, so the components get placed
        // once.
        if (position != mLastPosition || mIsFirstUpdate) {
            mLastPosition = position;
            Animate(position ? 1 : 0);
            mIsFirstUpdate = false;
        }
    }
}

void MultipleStepComponentAnimator::Animate(std::int32_t direction)
{
    // The timer is stopped while the entries are set up. The direct timerCallback call at the end
    // makes the first tick without waiting a period, and starts the timer again if there is
    // something to run.
    stopTimer();
    for (auto& [component, steps] : mSteps)
        StartComponent(component, direction);
    mDirection(direction);
    timerCallback();
}

void MultipleStepComponentAnimator::StartComponent(SmartComponent* component, std::int32_t direction)
{
    // In one-way mode a call backwards changes no component, and a forward movement already under
    // way goes on, because Animate ticks it again.
    if (mIsOneWay && direction == 0)
        return;
    const std::vector<AnimationStep>& steps = mSteps[component];
    if (mIsDisabled) {
        // Skips all the steps between: backwards lands on the start of the first step, forwards on
        // the end of the last.
        const AnimationStep& step = direction == 0 ? steps.front() : steps.back();
        const float* r = direction == 0 ? step.mInitial : step.mFinal;
        if (step.mToFront)
            component->toFront(false);
        const auto w = static_cast<float>(mRootComponent->getWidth());
        const auto h = static_cast<float>(mRootComponent->getHeight());
        Place(component, static_cast<int>(r[0] * w), static_cast<int>(r[1] * h), static_cast<int>(r[2] * w),
              static_cast<int>(r[3] * h));
        return;
    }
    if (auto it = mRunning.find(component); it != mRunning.end() && it->second.mActive) {
        RunningStep& running = it->second;
        // Turns round in mid-step from where the component is. With 200 of 600 ms played, the
        // swapped step continues at 400, so 200 ms remain. mStepIndex stays, so StartStep later
        // goes on from this step the other way.
        running.mDirection = 1 - running.mDirection;
        std::swap(running.mFrom, running.mTo);
        running.mElapsed = running.mDuration - running.mElapsed;
        return;
    }
    // The first step's flag decides for the whole chain. StartStep tests the same flag when the
    // chain ends, so the mode is switched off exactly when it was switched on.
    if (steps.front().mDrawAsImage) {
        component->SetSnapshotMode(true);
        component->SetSnapshotRefresh(true);
    }
    // The index passed is one outside the list, so that StartStep's move by one lands on an end:
    // with 3 steps, -1 leads to step 0 and 3 leads to step 2.
    StartStep(component, direction, direction != 0 ? -1 : static_cast<std::int32_t>(steps.size()));
}

// Moves on to the neighbour of index, the step just finished, or closes the chain when there is
// none.
void MultipleStepComponentAnimator::StartStep(SmartComponent* component, std::int32_t direction, std::int32_t index)
{
    const std::vector<AnimationStep>& steps = mSteps[component];
    const std::int32_t next = direction == 1 ? index + 1 : index - 1;
    RunningStep running;
    running.mDirection = direction;
    running.mStepIndex = next;
    if (next < 0 || next >= static_cast<std::int32_t>(steps.size())) {
        std::fill(std::begin(running.mFrom), std::end(running.mFrom), -1.0f);
        std::fill(std::begin(running.mTo), std::end(running.mTo), -1.0f);
        // The finished entry is marked inactive instead of erased, because timerCallback may be
        // looping over mRunning at this moment.
        running.mActive = false;
        mRunning[component] = running;
        if (steps.front().mDrawAsImage) {
            component->SetSnapshotMode(false);
            component->SetSnapshotRefresh(true);
        }
        return;
    }
    const AnimationStep& step = steps[static_cast<std::size_t>(next)];
    // The root's size is read once per step, so a resize during a step counts only from the next
    // one.
    const float size[4] = {static_cast<float>(mRootComponent->getWidth()),
                           static_cast<float>(mRootComponent->getHeight()),
                           static_cast<float>(mRootComponent->getWidth()),
                           static_cast<float>(mRootComponent->getHeight())};
    for (int k = 0; k < 4; ++k) {
        // Backwards swaps the ends: a step from 0.2 to 0.6 on a 1000 pixel wide root runs from 600
        // to 200.
        const float start = direction != 0 ? step.mInitial[k] : step.mFinal[k];
        const float end = direction != 0 ? step.mFinal[k] : step.mInitial[k];
        running.mFrom[k] = start * size[k];
        running.mTo[k] = end * size[k];
    }
    running.mDuration = step.mDuration;
    running.mEasing = step.mEasing;
    running.mActive = true;
    if (step.mToFront)
        component->toFront(false);
    // Overwriting an existing key keeps the loop in timerCallback valid. The new entry has
    // mLastTime 0, so its time starts at the next tick and nothing is carried over from the step
    // before.
    mRunning[component] = running;
}

void MultipleStepComponentAnimator::timerCallback()
{
    // An Animate call made while disabled ends here too: StartComponent has already placed the
    // components, so only the end is reported.
    if (mIsDisabled) {
        stopTimer();
        mIsRunning(0);
        mEnded();
        return;
    }
    if (mRunning.empty())
        return;
    const std::int64_t now = AnimationNowNs();
    for (auto& [component, running] : mRunning) {
        // The first tick of a step sets its clock, so it measures no time and draws the start
        // position.
        if (running.mLastTime == 0)
            running.mLastTime = now;
        if (running.mActive)
            TickComponent(component, running, now);
        startTimer(kPeriodMs);
        // Sent again on each tick, once per entry, so receivers must accept repeats.
        mIsRunning(1);
    }
    // Components with fewer or shorter steps wait here; the end is reported once for all, after
    // the slowest.
    for (const auto& [component, running] : mRunning) {
        if (running.mActive)
            return;
    }
    // Emptied before the signals go out, so a receiver that calls Animate again starts new entries
    // instead of meeting the old ones.
    mRunning.clear();
    stopTimer();
    mIsRunning(0);
    mEnded();
}

void MultipleStepComponentAnimator::TickComponent(SmartComponent* component, RunningStep& running, std::int64_t now)
{
    // Integer division turns nanoseconds into whole milliseconds: 40,900,000 ns adds 40.
    running.mElapsed += static_cast<double>((now - running.mLastTime) / 1000000);
    running.mLastTime = now;
    const auto duration = static_cast<int>(running.mDuration);
    if (running.mFrom[0] != running.mTo[0] || running.mFrom[1] != running.mTo[1]) {
        int values[4];
        for (int k = 0; k < 4; ++k)
            values[k] = InterpolateValue(running, duration, static_cast<int>(running.mFrom[k]),
                                         static_cast<int>(running.mTo[k]), running.mEasing);
        Place(component, values[0], values[1], values[2], values[3]);
    }
    // Runs after the drawing because StartStep overwrites running. A late tick still lands on the
    // end rectangle first, as InterpolateValue caps the progress at 1. A step shorter than 1 ms is
    // truncated to duration 0 and gives way on its first tick.
    if (running.mElapsed > running.mDuration || duration == 0)
        StartStep(component, running.mDirection, running.mStepIndex);
}

} // namespace Kestova::JuceKestovaLib
