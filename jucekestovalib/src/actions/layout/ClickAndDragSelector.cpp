/*
 * Spreads one mouse gesture over several child controls by listening to their press, drag and
 * release. The press stores a selection value. Every drag event then finds the component under the
 * pointer in the parent's coordinates, sets a button there to the stored state, and, if the press
 * was on a slider, passes the gesture on through HandOver. Sliders entered on the way are
 * collected, and the release is forwarded to them before the gesture state is reset. The two
 * slider classes have separate current and crossed members, served by one template.
 */
#include "jucekestovalib/src/actions/layout/ClickAndDragSelector.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/Slider.h"
#include "jucekestovalib/src/widgets/sliders/ISlider.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <type_traits>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

constexpr const char* kClicked = "Kestova::JuceKestovaLib::ClickAndDragSelector::onSmartComponentClicked";

std::string Number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int Nearest(float v) { return static_cast<int>(std::lround(v)); }

// The sliders' own "driven" state lives with the gesture: a slider handed the press keeps the
// tooltip off while it is driven.
void SetTooltip(juce::Component* c, bool on)
{
    if (auto* slider = dynamic_cast<ISlider*>(c))
        slider->mSliderTooltip = on;
}

} // namespace

std::unique_ptr<ClickAndDragSelector> ClickAndDragSelector::Create(XmlNode* node, BuilderContext& context,
                                                                   const std::string& name)
{
    // The parent has to be registered in the context before this element is read, since it is
    // looked up at once. The raw text is kept for the error message, the alias-expanded one for
    // the search.
    const std::string raw = RequiredRawAttribute(node, "parent-name");
    const std::string parentName = ReplaceAliases(raw, context.mStringConstants);
    const auto found = context.mComponents.find(parentName);
    if (found == context.mComponents.end() || found->second == nullptr)
        KESTOVA_THROW("Parentcomponent " + raw + " not found for ClickAndDragSelector " + name);
    // If a child is refused, the exception destroys this selector, whose destructor unhooks it
    // from the children already added.
    auto selector = std::make_unique<ClickAndDragSelector>(name, found->second);
    ForEachChildNode(
        node, context, "children", [&](XmlNode* child) { selector->AddChild(child, context); }, 0);
    return selector;
}

ClickAndDragSelector::ClickAndDragSelector(const std::string& name, juce::Component* parent)
    : ISmartComponentListener(name), mParent(parent)
{
}

ClickAndDragSelector::~ClickAndDragSelector()
{
    for (SmartComponent* child : mChildren)
        child->RemoveListener(this);
}

void ClickAndDragSelector::AddChild(XmlNode* child, BuilderContext& context)
{
    const std::string name = RequiredConstAttribute(child, "component", context);
    auto* parent = dynamic_cast<SmartComponent*>(mParent);
    // Children are searched through the parent, so a parent that is not a SmartComponent ends in
    // the same "not found" error.
    SmartComponent* component = parent != nullptr ? parent->GetChild(name, true) : nullptr;
    if (component == nullptr)
        KESTOVA_THROW("Child component " + name + " not found for ClickAndDragSelector " + GetListenerName());
    // The click callback must come at the press, because it stores the value that the following
    // drag events use.
    if (!component->GetClickOnMouseDown())
        KESTOVA_THROW("Button " + name + " should be trigonmousedown to be used on ClickAndDragSelector");
    // The pointer stays visible so that it can travel over the neighbouring sliders.
    if (auto* slider = dynamic_cast<Slider*>(component))
        slider->mUnboundedDrag = false;
    if (auto* slider = dynamic_cast<ISlider*>(component))
        slider->mUnboundedDrag = false;
    mChildren.push_back(component);
    component->AddListener(this);
}

// Only a button's state or a slider's first controller is read; a slider without one counts as 0.
// Sliders store their displayed position, so a reversed ISlider at 0.25 gives 0.75.
void ClickAndDragSelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    const char* what = nullptr;
    if (auto* button = dynamic_cast<Button*>(component)) {
        mSelectionValue = button->GetToggleState() ? 1.0f : 0.0f;
        what = "Click on button ";
    } else if (auto* slider = dynamic_cast<Slider*>(component)) {
        // The press starts a gesture of the slider's own until the pointer reaches another one.
        slider->mIsDrivenBySelector = false;
        slider->mJumpOnlyWhenFar = true;
        const auto& entries = slider->GetEntries();
        const float value = !entries.empty() && entries[0].mController != nullptr ? entries[0].mController->GetValue() : 0.0f;
        mSelectionValue = slider->GetDisplayPosition(value);
        what = "Click on slider ";
    } else if (auto* islider = dynamic_cast<ISlider*>(component)) {
        islider->mIsDrivenBySelector = false;
        const auto& entries = islider->GetEntries();
        const float value = !entries.empty() && entries[0].mController != nullptr ? entries[0].mController->GetValue() : 0.0f;
        mSelectionValue = islider->mReverse ? 1.0f - value : value;
        what = "Click on slider ";
    }
    if (what != nullptr)
        CLog::LogMessage("gui", LOG_DEBUG, "ClickAndDragSelector.cpp:", __LINE__, " [ ", kClicked, " ] ", what,
                         component->getName().toStdString(), " on the ClickAndDragSelector : ", Number(mSelectionValue));
}

// Finds the slider that should have the gesture now and presses it at the pointer. The origin is
// the slider that received the real press and keeps receiving the drag events; current is the
// slider that was last given the gesture.
template <typename SliderType>
void ClickAndDragSelector::HandOver(SmartComponent* origin, const juce::MouseEvent& event, juce::Component* under,
                                    SliderType*& current, std::vector<SliderType*>& crossed, bool rowOfSliders,
                                    bool noProjection)
{
    auto* s0 = dynamic_cast<SliderType*>(origin);
    if (s0 == nullptr || mParent == nullptr)
        return;
    SliderType* target = dynamic_cast<SliderType*>(under);
    // Holding shift locks the gesture to the current slider, wherever the pointer goes. Before any
    // slider is current, the one under the pointer is used.
    if (event.mods.isShiftDown()) {
        if (current != nullptr)
            target = current;
    } else if (target == nullptr) {
        // The pointer has strayed off the sliders, so one coordinate is held at the press. For a
        // press at (40, 100) and a pointer at (130, 260), a row is probed at (130, 100) and a
        // column at (40, 260).
        const juce::Point<float> p = mParent->getLocalPoint(origin, event.position);
        const juce::Point<float> d = mParent->getLocalPoint(origin, event.mouseDownPosition);
        juce::Point<int> at(0, 0);
        if (!noProjection)
            at = rowOfSliders ? juce::Point<int>(Nearest(p.x - d.x) + Nearest(d.x), Nearest(d.y))
                              : juce::Point<int>(Nearest(d.x), Nearest(p.y - d.y) + Nearest(d.y));
        target = dynamic_cast<SliderType*>(mParent->getComponentAt(at));
        // A gap between sliders keeps the previous target, so the drag does not break off there.
        if (target == nullptr)
            target = current;
    }
    if (target == nullptr)
        return;
    if (target != s0) {
        mHasLeftOrigin = true;
        // The pressed slider's own drag stops moving it: the selector drives the row from here.
        s0->mIsDrivenBySelector = true;
        SetTooltip(s0, false);
        SetTooltip(target, false);
        s0->mouseExit(event);
    }
    // Until the pointer first leaves the origin, that slider follows its own drag and gets no
    // extra press. Afterwards every drag event presses the target again, including the origin if
    // the pointer comes back to it.
    if (mHasLeftOrigin) {
        if constexpr (std::is_same_v<SliderType, Slider>) {
            target->mIsDrivenBySelector = true;
            target->mJumpOnlyWhenFar = false; // every hand-over press puts the value at the pointer
        } else {
            s0->mIsDrivenBySelector = true;
        }
        // The event carries the origin's coordinates, so it is converted to the target's before
        // being handed over.
        target->mouseDown(event.getEventRelativeTo(target));
        SetTooltip(target, false);
    }
    // The origin is left out because it receives the real release itself. The search keeps a
    // slider visited twice from being released twice.
    if (target != s0 && target != current && std::find(crossed.begin(), crossed.end(), target) == crossed.end())
        crossed.push_back(target);
    current = target;
}

void ClickAndDragSelector::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (mParent == nullptr || component == nullptr)
        return;
    const juce::Point<int> at = mParent->getLocalPoint(component, event.getPosition());
    juce::Component* under = mParent->getComponentAt(at);
    if (auto* button = dynamic_cast<Button*>(under)) {
        // An "on" button stores 1 and paints on; 0 paints off. The button found need not be one of
        // the registered children.
        const bool state = mSelectionValue > 0.0f;
        // Drag events repeat while the pointer rests on one button, so the state is set and sent
        // to the parameter only when it differs.
        if (button->GetToggleState() != state) {
            CLog::LogMessage("gui", LOG_INFO, "Drag on button ", component->getName().toStdString(), "->",
                             button->getName().toStdString(), " on the ClickAndDragSelector : ", Number(mSelectionValue));
            button->SetToggleState(state);
            if (auto* controlled = dynamic_cast<ButtonControlled*>(button))
                controlled->PushValueToParam();
        }
    }
    if (auto* slider = dynamic_cast<Slider*>(component)) {
        const std::int32_t style = slider->GetStyle();
        // Vertical faders stand side by side, so the pointer's x picks the slider. Styles outside
        // both tests are treated as a column, where y picks it.
        const bool row = style == kVerticalFader || style == kVerticalBar || style == kVerticalFaderAndBar ||
                         style == kDraggableIcon;
        const bool none = style == kRotaryKnob || style == kDraggableText;
        HandOver(component, event, under, mCurrentSlider, mCrossedSliders, row, none);
    } else if (auto* islider = dynamic_cast<ISlider*>(component)) {
        HandOver(component, event, under, mCurrentISlider, mCrossedISliders, islider->mHorizontal == 0, false);
    }
}

void ClickAndDragSelector::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    // The selector listens to the sliders it releases below, so a forwarded mouseUp can lead back
    // here; the flag stops that from nesting.
    if (mIsInMouseUp)
        return;
    mIsInMouseUp = true;
    // The list is emptied before the loop, so it is not the one being walked if a release changes
    // the members. The clear is needed because a moved-from vector has no guaranteed content.
    const std::vector<Slider*> sliders = std::move(mCrossedSliders);
    mCrossedSliders.clear();
    for (Slider* slider : sliders)
        slider->mouseUp(event.getEventRelativeTo(slider));
    const std::vector<ISlider*> isliders = std::move(mCrossedISliders);
    mCrossedISliders.clear();
    for (ISlider* slider : isliders) {
        slider->mouseUp(event.getEventRelativeTo(slider));
        slider->mSliderTooltip = true;
    }
    mCurrentSlider = nullptr;
    mCurrentISlider = nullptr;
    mIsInMouseUp = false;
    // -1 marks that no gesture is in progress.
    mSelectionValue = -1.0f;
    mHasLeftOrigin = false;
    SetTooltip(component, true);
}

void ClickAndDragSelector::onSmartComponentDeleted(SmartComponent* deleted)
{
    // The other children still hold this listener: they would call it after it is gone.
    for (SmartComponent* child : mChildren)
        if (child != deleted)
            child->RemoveListener(this);
    // Losing one child retires the whole selector: with mParent null, later drags return at once.
    // The current and crossed pointers are dropped too, as one of them may be the deleted
    // component.
    mChildren.clear();
    mParent = nullptr;
    mCurrentSlider = nullptr;
    mCurrentISlider = nullptr;
    mCrossedSliders.clear();
    mCrossedISliders.clear();
}

} // namespace Kestova::JuceKestovaLib::Actions
