// The step sequencer: parameters, tools, mouse handling through the step sliders, painting.

#include "jucekestovalib/src/widgets/instrument/StepSequencer.h"

#include "basictools/Exception.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/widgets/Slider.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kStepSequencerSource = "jucekestovalib/src/widgets/StepSequencer";

// The string is built from pointer and length, so the attribute's value needs no terminating zero.
// The callers then get a terminated copy for atoi and atof.
std::string StepSequencerTextOf(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

} // namespace

// The position in ids decides a parameter's role: 0 is the active count, 1 the current step. With
// links and accents both on, the links follow from 2 and the accents after the links: 16 steps put
// links at 2 to 17 and accents at 18 to 33, so 34 ids are needed. No child exists yet, so only
// numbers are read here; colours and widths wait for UpdateAfterChildrenLoading.
StepSequencer::StepSequencer(const std::string& name, const StepSequencerAttributes& attributes,
                             IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, this, ids), ISmartComponentListener(name),
      mAttributes(attributes)
{
    // This test comes before the cast to size_t, which would turn a negative count into a huge
    // one. It also lets the rest of the class use mSteps - 1 without underflow.
    if (attributes.maxStep < 2)
        throw CException("Invalid number of steps, must be at least 2", kStepSequencerSource, __LINE__);
    mSteps = static_cast<std::size_t>(attributes.maxStep);
    mLinkStart = attributes.link ? 2 : 1;
    mAccentStart = attributes.accentOn ? mSteps + mLinkStart : mLinkStart;
    if (attributes.link && ids.size() < mSteps + mLinkStart)
        throw CException("[StepSequencer] Not enough link parameters given", kStepSequencerSource, __LINE__);
    if (attributes.accentOn && ids.size() < mSteps + mAccentStart)
        throw CException("[StepSequencer] Not enough accent parameters given", kStepSequencerSource, __LINE__);
    // Both vectors get their full size before ReadParameters, which writes them by index and never
    // grows them.
    mLinks.assign(mSteps, 0.0f);
    mAccents.assign(mSteps, 0.0f);
    // Only decides when links and accents are both off; the checks above already demand more than
    // two ids otherwise.
    if (ids.size() < 2)
        throw CException("[StepSequencer] The active count and current step parameters are required", kStepSequencerSource,
                         __LINE__);
    ReadParameters();
    mTool = mSavedTool = Tool::Draw;
    // The slots capture this, so their connections must not outlive the widget; the destructor
    // expires them first.
    RegisterSlot<void(int)>("SelectCurrentTool", [this](int tool) { SelectCurrentTool(tool); });
    RegisterSlot<void()>("EraseAll", [this] { EraseAll(); });
    RegisterSlot<void()>("Randomize", [this] { Randomize(); });
}

StepSequencer::~StepSequencer()
{
    ExpireSlotConnections();
    // Listeners are added only once the child count has been accepted, and mChildrenLoaded records
    // that, so a sequencer that never got that far has nothing to remove.
    for (std::size_t i = 0; mChildrenLoaded && i < GetChildEntries().size(); ++i)
        GetChildEntries()[i].mChild->RemoveListener(this);
}

StepSequencerAttributes StepSequencer::GetStepSequencerAttribute(XmlNode* element, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(element->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const std::string nodeName(element->name(), element->name_size());
    StepSequencerAttributes a;
    // A missing attribute gives 0 as well, so an element without "max-step" is turned down by the
    // constructor's minimum of 2 steps.
    const auto integer = [&](const char* name) {
        const XmlAttribute* found = FindAttribute(name, element, style);
        // Text to int: leading digits, 0 for none.
        return found != nullptr ? static_cast<std::int32_t>(std::atoi(StepSequencerTextOf(found).c_str())) : 0;
    };
    const auto colour = [&](const char* name, juce::Colour fallback) {
        const XmlAttribute* found = FindAttribute(name, element, style);
        return found != nullptr ? KColour::GetColourFromAttribute(found, context) : fallback;
    };
    const auto flag = [&](const char* name, bool fallback) {
        const XmlAttribute* found = FindAttribute(name, element, style);
        return found != nullptr ? xml_tools::GetBoolAttribute(found, nodeName) : fallback;
    };
    a.maxStep = integer("max-step");
    a.minStep = integer("min-step");
    a.accent = colour("accent-color", juce::Colour(0u));
    a.current = colour("current-color", juce::Colour(0u));
    // The axis falls back to the current step's colour, so a.current has to be read before this
    // line.
    a.axis = colour("axis-color", a.current);
    a.link = flag("link", true);
    a.accentOn = flag("accent", true);
    a.glowOnAxis = flag("glow-on-axis", false);
    a.drawGradient = flag("draw-gradient", true);
    // Without a gradient the attribute is not read and the alpha keeps its default of 0.3. Text
    // that is no number gives 0, which makes the gradient fully transparent.
    if (a.drawGradient)
        if (const XmlAttribute* found = FindAttribute("gradient-alpha", element, style))
            a.gradientAlpha = std::atof(StepSequencerTextOf(found).c_str());
    a.uniformStepsColour = flag("uniform-steps-color", false);
    return a;
}

std::unique_ptr<StepSequencer> StepSequencer::Create(XmlNode* element, const std::string& name,
                                                     BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const StepSequencerAttributes attributes = GetStepSequencerAttribute(element, context);
    auto sequencer = std::make_unique<StepSequencer>(name, attributes, context.mGenerator, parameters.mIds);
    RegisterParamComponent(*sequencer, *sequencer, nullptr, parameters);
    return sequencer;
}

// ---- Parameters and children -------------------------------------------------------------------

void StepSequencer::ReadParameters()
{
    const auto& entries = GetEntries();
    // An index past the entries, or an entry without a controller, reads as 0, so the loops below
    // need no checks of their own.
    const auto value = [&](std::size_t index) {
        return index < entries.size() && entries[index].mController != nullptr ? entries[index].mController->GetValue()
                                                                               : 0.0f;
    };
    for (std::size_t i = 0; i < mSteps; ++i) {
        if (mAttributes.link)
            mLinks[i] = value(mLinkStart + i);
        if (mAttributes.accentOn)
            mAccents[i] = value(mAccentStart + i);
    }
    const float c = value(1);
    const auto n = static_cast<std::int64_t>(mSteps);
    // NaN or out of range: the first or last step.
    const double product = static_cast<double>(n) * static_cast<double>(c);
    // The minimum is taken before the cast because converting an infinite or too large double to
    // an integer is undefined. With 16 steps, 0.5 gives step 8, while 1.0 gives 16, which the
    // clamp on the next line brings back to 15.
    const std::int64_t current = product > 0.0 ? static_cast<std::int64_t>(std::min(product, static_cast<double>(n))) : 0;
    mCurrentStep = static_cast<std::size_t>(std::clamp<std::int64_t>(current, 0, std::max<std::int64_t>(n - 1, 0)));
    const float a = value(0);
    const float span = static_cast<float>(mAttributes.maxStep - mAttributes.minStep);
    // Maps 0..1 onto minStep..maxStep, with NaN counted as 0. For 1 to 16 steps, 0.5 gives 0.5 *
    // 15 + 1 = 8.5, which lround takes to 9. The result is not clamped to the step count;
    // GetInactiveArea handles counts outside it.
    const float active = (a == a ? a : 0.0f) * span + static_cast<float>(mAttributes.minStep);
    mActiveCount = static_cast<std::int64_t>(std::lround(active));
}

SmartComponent* StepSequencer::GetStep(std::size_t step) const
{
    const auto& children = GetChildEntries();
    return step < children.size() ? children[step].mChild.get() : nullptr;
}

// Null for a step out of range and also for a child that is no Slider. Such a child is still
// coloured and painted as a step, but the tools pass over it.
Slider* StepSequencer::StepSlider(std::size_t step) const
{
    return dynamic_cast<Slider*>(GetStep(step));
}

// Brings the children in line with the values ReadParameters stored, so it has to run after it.
// Colour and size are set only when they differ, which spares repaints and layout work on the many
// calls made during a drag.
void StepSequencer::ApplyStepColoursAndLinks()
{
    if (!mChildrenLoaded)
        return;
    for (std::size_t i = 0; i < mSteps; ++i) {
        SmartComponent* step = GetStep(i);
        juce::Colour colour = mDefaultStep;
        // The current step wins over an accent: an accented step shows the accent colour again
        // only once the current step has moved on.
        if (i == mCurrentStep)
            colour = mAttributes.current;
        else if (mAttributes.accentOn && mAccents[i] > 0.0f)
            colour = mAttributes.accent;
        if (step->GetForegroundColour() != colour) {
            step->SetForegroundColour(colour);
            step->repaint();
        }
        // The last step has no neighbour to reach, so its link value changes nothing here.
        if (mAttributes.link && i + 1 < mSteps && i < mStepWidths.size()) {
            // A linked step is stretched to the next step's left edge, closing the gap: with steps
            // at x = 0 and 20 that are 18 wide, the first becomes 20 wide. Unlinking takes the
            // width back from mStepWidths, the only record of it.
            const int width = mLinks[i] > 0.0f ? GetStep(i + 1)->getX() - step->getX() : mStepWidths[i];
            if (width != step->getWidth())
                step->setSize(width, step->getHeight());
        }
    }
}

// Takes over the finished children. The first one supplies the column, default and inactive
// colours for the whole row, and these must be read before ApplyStepColoursAndLinks starts to
// recolour the steps.
void StepSequencer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const auto& children = GetChildEntries();
    if (children.size() != mSteps)
        throw CException("Incompatible number of steps and sliders in sequencer", kStepSequencerSource, __LINE__);
    SmartComponent& first = *children.front().mChild;
    mColumn = first.GetBackgroundColour();
    mDefaultStep = first.GetForegroundColour();
    mInactiveStep = first.GetDisableColour();
    mStepWidths.clear();
    for (const ChildEntry& entry : children) {
        entry.mChild->AddListener(this);
        if (auto* slider = dynamic_cast<Slider*>(entry.mChild.get())) {
            // The slider must not drag its own value while a tool writes it. EnableStepSliderDrag
            // flips both flags for the length of a Ctrl drag.
            slider->mDragLocked = true;
            slider->mUnboundedDrag = false;
        }
        if (mAttributes.link)
            mStepWidths.push_back(entry.mChild->getWidth());
    }
    // Must be set before the call below, which returns at once while it is false.
    mChildrenLoaded = true;
    ApplyStepColoursAndLinks();
}

void StepSequencer::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    if (!mChildrenLoaded || !mAttributes.link)
        return;
    // The widths are measured after the base class has laid out the children and before links
    // stretch them again; measured later, a stretched width would be stored as the unlinked one.
    mStepWidths.clear();
    for (const ChildEntry& entry : GetChildEntries())
        mStepWidths.push_back(entry.mChild->getWidth());
    ApplyStepColoursAndLinks();
}

// Any parameter change reads all of them again, so the id is not needed. It may arrive before the
// children are loaded: the values are then kept and UpdateAfterChildrenLoading applies them.
void StepSequencer::UpdateViewFromModel(std::int32_t /*paramId*/)
{
    ReadParameters();
    ApplyStepColoursAndLinks();
    repaint();
}

void StepSequencer::Refresh()
{
    ReadParameters();
    ApplyStepColoursAndLinks();
    repaint();
}

// ---- Values and tools ----------------------------------------------------------------------------

void StepSequencer::SetStepValue(std::size_t step, float value)
{
    Slider* slider = step < mSteps ? StepSlider(step) : nullptr;
    if (slider == nullptr)
        return;
    // A slider enters mEdited at its first edit, so its gesture is opened once however often a
    // drag writes it. The pressed slider is listed too, but without a BeginGesture here, and the
    // release leaves it out when it ends the gestures.
    if (std::find(mEdited.begin(), mEdited.end(), slider) == mEdited.end()) {
        // The pressed slider opened its own gesture in its press.
        if (slider != mPressed)
            slider->GetParameterController(-1).BeginGesture();
        mEdited.push_back(slider);
    }
    // Written as a comparison so that NaN fails it and becomes 0.
    const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    slider->SetValue(clamped, true);
}

// Only left edges count, so a gap belongs to the step on its left and a step stretched by a link
// does not change the result. With left edges 0, 20 and 40, x = 25 gives step 1, x = 100 gives
// step 2 and a negative x gives step 0.
std::size_t StepSequencer::GetStepIndexAt(int x) const
{
    for (std::size_t i = 0; i + 1 < mSteps; ++i)
        if (const SmartComponent* next = GetStep(i + 1); next != nullptr && x < next->getX())
            return i;
    return mSteps > 0 ? mSteps - 1 : 0;
}

// The top edge is 1 and the bottom 0: at a height of 200, y = 50 gives 0.75. A drag beyond the
// widget gives values outside 0..1, which ApplyToolAt clamps; a height of 0 gives 0.
float StepSequencer::ValueAtY(int y) const
{
    const auto h = static_cast<float>(getHeight());
    return h > 0.0f ? (h - static_cast<float>(y)) / h : 0.0f;
}

void StepSequencer::ApplyToolAt(int x, int y)
{
    if (x < 0)
        return;
    const float v = std::clamp(ValueAtY(y), 0.0f, 1.0f);
    switch (mTool) {
    case Tool::Draw:
        SetStepValue(mDragStep, v);
        break;
    case Tool::Erase:
        SetStepValue(mDragStep, 0.5f);
        break;
    // Interpolates between the pressed step and the step under the mouse, ordered so that the
    // unsigned i - lo cannot wrap. From step 2 at 0.2 to step 6 at 1.0, step 4 gets 2 * 0.8 / 4 +
    // 0.2 = 0.6. Steps the drag reached earlier but has since backed away from keep their last
    // value.
    case Tool::Line: {
        const bool startLow = mStartStep <= mDragStep;
        const std::size_t lo = startLow ? mStartStep : mDragStep;
        const std::size_t hi = startLow ? mDragStep : mStartStep;
        const float vLo = startLow ? mStartValue : v;
        const float vHi = startLow ? v : mStartValue;
        // A line of one step would divide by hi - lo = 0, so it takes the mouse value directly.
        if (lo == hi) {
            SetStepValue(lo, v);
            break;
        }
        for (std::size_t i = lo; i <= hi; ++i)
            SetStepValue(i, static_cast<float>(i - lo) * (vHi - vLo) / static_cast<float>(hi - lo) + vLo);
        break;
    }
    // The slider drags its own value in this mode, so nothing is written here.
    case Tool::StepDrag:
        break;
    }
}

void StepSequencer::SelectCurrentTool(int tool)
{
    // StepDrag (3) is left out on purpose of range: it exists only between a Ctrl press and its
    // release. The accepted numbers are cast directly and so depend on the order of the Tool enum.
    if (tool < 0 || tool > 2)
        return;
    mTool = mSavedTool = static_cast<Tool>(tool);
}

void StepSequencer::EraseAll()
{
    for (std::size_t i = 0; i < mSteps; ++i)
        SetStepValue(i, 0.5f);
}

void StepSequencer::Randomize()
{
    for (std::size_t i = 0; i < mSteps; ++i)
        SetStepValue(i, juce::Random::getSystemRandom().nextFloat());
}

void StepSequencer::EnableStepSliderDrag(bool on)
{
    for (std::size_t i = 0; i < mSteps; ++i)
        if (Slider* slider = StepSlider(i)) {
            slider->mDragLocked = !on;
            slider->mUnboundedDrag = on;
        }
}

// ---- Mouse, through the step sliders ---------------------------------------------------------------

void StepSequencer::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == nullptr || component->getParentComponent() != this)
        return;
    // The event position is relative to the pressed step, so the step's own position is added to
    // get sequencer coordinates, which GetStepIndexAt and ValueAtY expect.
    const int x = juce::roundToInt(event.position.x) + component->getX();
    const int y = component->getY() + juce::roundToInt(event.position.y);
    if (x < 0 || y < 0)
        return;
    // Set before ApplyToolAt, because SetStepValue compares against it to decide whether to open a
    // gesture.
    mPressed = component;
    mRightPress = event.mods.isRightButtonDown();
    // Only mTool changes for a right or Ctrl press; mSavedTool keeps the user's choice for the
    // release. Since this test comes first, a right press with Ctrl held erases and does not start
    // a step drag.
    if (mRightPress && mTool == Tool::Draw)
        mTool = Tool::Erase;
    if (event.mods.isCtrlDown() && mTool == Tool::Draw) {
        mTool = Tool::StepDrag;
        EnableStepSliderDrag(true);
    }
    mStartStep = mDragStep = std::min(GetStepIndexAt(x), mSteps - 1);
    mStartValue = ValueAtY(y);
    ApplyToolAt(x, y);
    Refresh();
}

// JUCE keeps sending the drag to the step that was pressed, even with the mouse over another one,
// so the step under the mouse is worked out from x each time.
void StepSequencer::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == nullptr || component->getParentComponent() != this)
        return;
    const int pressX = juce::roundToInt(event.mouseDownPosition.x);
    const int x = juce::roundToInt(event.position.x - event.mouseDownPosition.x) + pressX + component->getX();
    const int y = component->getY() + juce::roundToInt(event.position.y);
    if (x < 0)
        return;
    mDragStep = std::min(GetStepIndexAt(x), mSteps - 1);
    // Once the drag leaves the pressed step, that step no longer stands under the mouse: it loses its
    // hover look and the parameter display until the release.
    if (mDragStep != mStartStep)
        if (auto* slider = dynamic_cast<Slider*>(component); slider != nullptr && slider->IsHoverDisplayOn()) {
            slider->mouseExit(event);
            slider->SetHoverDisplay(false);
            slider->repaint();
        }
    ApplyToolAt(x, y);
    Refresh();
}

void StepSequencer::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    // Has to come before the right button test, so that the sliders are locked again while mTool
    // still says StepDrag.
    if (mTool == Tool::StepDrag) {
        mTool = mSavedTool;
        EnableStepSliderDrag(false);
    }
    // A release of the right button (its press may have turned Draw into Erase) ends the change.
    if (event.mods.isRightButtonDown() || std::exchange(mRightPress, false))
        mTool = mSavedTool;
    if (auto* released = dynamic_cast<Slider*>(component); released != nullptr) {
        released->SetHoverDisplay(true);
        released->repaint();
        // Ends just the gestures SetStepValue opened. The pressed slider began its own, so it is
        // skipped.
        for (Slider* slider : mEdited)
            if (slider != component)
                slider->GetParameterController(-1).EndGesture();
        mEdited.clear();
    }
    mPressed = nullptr;
}

// ---- Painting ------------------------------------------------------------------------------------

void StepSequencer::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (!mChildrenLoaded)
        return;
    juce::Colour group = mColumn;
    juce::Colour previous(0u);
    bool first = true;
    for (std::size_t i = 0; i < mSteps; ++i) {
        if (i % 4 == 0) {
            group = mColumn;
            // Dims a group that would look like the one before it, which makes the groups
            // alternate: steps 0 to 3 keep an alpha of 255, steps 4 to 7 get 153, and steps 8 to
            // 11 differ from that and are full again. The cast selects the 0..255 overload of
            // withAlpha over the 0..1 float one.
            if (!first && group == previous && !mAttributes.uniformStepsColour)
                group = group.withAlpha(static_cast<juce::uint8>(
                    std::min(255, static_cast<int>(std::lround(group.getAlpha() * 0.6)))));
            previous = group;
            first = false;
        }
        g.setColour(group);
        g.fillRect(GetStep(i)->getBounds());
    }
}

juce::Rectangle<int> StepSequencer::GetGradientArea() const
{
    const SmartComponent* step = GetStep(mCurrentStep);
    if (step == nullptr)
        return {};
    const int right = step->getRight();
    // The trail is five step widths long, cut at the left edge for the first five steps. With
    // adjoining steps 20 wide, step 7 ends at 160 and the area is 60 to 160; step 2 gives 0 to 60.
    const int x0 = mCurrentStep > 4 ? right - 5 * step->getWidth() : 0;
    return {x0, 0, right - x0, getHeight()};
}

juce::Rectangle<int> StepSequencer::GetInactiveArea() const
{
    if (!mChildrenLoaded || mActiveCount == static_cast<std::int64_t>(mSteps) || mActiveCount < 0
        || mActiveCount >= static_cast<std::int64_t>(mSteps))
        return {};
    // Steps count from 0, so the active count is also the index of the first inactive step: 12
    // active of 16 veils steps 12 to 15, and 0 veils the whole row.
    const SmartComponent* firstInactive = GetStep(static_cast<std::size_t>(mActiveCount));
    const SmartComponent* last = GetStep(mSteps - 1);
    return juce::Rectangle<int>::leftTopRightBottom(firstInactive->getX(), firstInactive->getY(), last->getRight(),
                                                    last->getBottom());
}

// Draws the axis, the gradient and the veil, not just a frame. The order matters: the veil also
// dims the axis and gradient over inactive steps, and the disabled colour goes over everything.
void StepSequencer::PaintDebugFrame(juce::Graphics& g)
{
    if (!mChildrenLoaded) {
        SmartComponent::PaintDebugFrame(g);
        return;
    }
    g.saveState();
    const int left = GetStep(0)->getX();
    const int right = GetStep(mSteps - 1)->getRight();
    // Limits all drawing below to the span of the steps, so the axis line and the final fillAll
    // can use the full width without spilling past them.
    g.reduceClipRegion(left, 0, right - left, getHeight());
    const float mid = 0.5f * static_cast<float>(getHeight());
    if (mAttributes.glowOnAxis) {
        juce::Path axis;
        axis.startNewSubPath(0.0f, mid);
        axis.lineTo(static_cast<float>(getWidth()), mid);
        if (auto* look = dynamic_cast<KLookAndFeel*>(&getLookAndFeel()))
            look->StrokePathWithGlow(g, axis, 2.0f, 16.0f, mAttributes.axis);
        else {
            g.setColour(mAttributes.axis);
            g.strokePath(axis, juce::PathStrokeType(2.0f));
        }
    } else {
        g.setColour(mAttributes.axis);
        g.drawLine(0.0f, mid, static_cast<float>(getWidth()), mid, 2.0f);
    }
    if (mAttributes.drawGradient) {
        const juce::Rectangle<int> area = GetGradientArea();
        if (!area.isEmpty()) {
            const SmartComponent* step = GetStep(mCurrentStep);
            const auto r = static_cast<float>(step->getRight());
            // Not cut at 0 like the area, so the ramp keeps its slope near the left edge: for step
            // 2 of 20 wide steps it runs from -40 to 60 and is already at 40% of its strength at x
            // = 0.
            const float start = r - 5.0f * static_cast<float>(step->getWidth());
            const double alpha = mAttributes.gradientAlpha;
            // Turns 0..1 into 0..255, with NaN and negatives as 0: the default 0.3 gives 76.8, cut
            // to 76.
            const int a = !(alpha > 0.0) ? 0 : alpha >= 1.0 ? 255 : static_cast<int>(alpha * 255.996);
            juce::ColourGradient gradient(mAttributes.axis.withAlpha(static_cast<juce::uint8>(0)), start, 0.0f,
                                          mAttributes.axis.withAlpha(static_cast<juce::uint8>(a)), r, 0.0f, false);
            g.setGradientFill(gradient);
            g.fillRect(area);
        }
    }
    if (const juce::Rectangle<int> veil = GetInactiveArea(); !veil.isEmpty()) {
        g.setColour(mInactiveStep);
        g.fillRect(veil);
    }
    SmartComponent::PaintDebugFrame(g);
    if (!isEnabled()) {
        g.setColour(GetDisableColour());
        g.fillAll();
    }
    g.restoreState();
}

} // namespace Kestova::JuceKestovaLib
