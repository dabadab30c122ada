/*
 * Passes the mouse presses, drags and releases of one mask component on to a list of target
 * components, chosen by mouse button. Create looks up the mask and fills the list through
 * AddTarget; the three mouse handlers then share ForEachOfButton for the choice of targets. Once
 * the mask is deleted the list is empty and nothing more is forwarded.
 */
#include "jucekestovalib/src/actions/MouseDispatcher.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

MouseDispatcher::MouseDispatcher(const std::string& name, SmartComponent* mask)
    : ISmartComponentListener(name), mMask(mask)
{
    if (mMask != nullptr)
        mMask->AddListener(this);
}

MouseDispatcher::~MouseDispatcher()
{
    if (mMask != nullptr)
        mMask->RemoveListener(this);
}

void MouseDispatcher::AddTarget(SmartComponent* component, std::int32_t kind)
{
    mTargets.push_back(Target{component, kind});
}

template <typename Send>
void MouseDispatcher::ForEachOfButton(const juce::MouseEvent& event, Send send)
{
    // A copy: a target's handler may change the list (by deleting the mask).
    const std::vector<Target> targets = mTargets;
    // Kind 0 answers to the right button and kind 1 to the left. The two tests are independent, so
    // with both buttons down the right-button targets are served first, then the left-button ones.
    if (event.mods.isRightButtonDown())
        for (const Target& t : targets)
            if (t.mKind == 0)
                send(*t.mComponent);
    if (event.mods.isLeftButtonDown())
        for (const Target& t : targets)
            if (t.mKind == 1)
                send(*t.mComponent);
}

void MouseDispatcher::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent& event)
{
    ForEachOfButton(event, [&](SmartComponent& target) { target.mouseDown(event); });
}

// In JUCE the modifiers of a mouse-up event still include the released button, so the same button
// test works here as for the press.
void MouseDispatcher::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent& event)
{
    ForEachOfButton(event, [&](SmartComponent& target) { target.mouseUp(event); });
}

void MouseDispatcher::onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent& event)
{
    ForEachOfButton(event, [&](SmartComponent& target) {
        target.toFront(true);
        target.mouseDrag(event);
        // Raising the target may have put it above the mask, so the mask goes back on top to keep
        // receiving presses. The pointer is tested at this point because the target's drag handler
        // may have deleted the mask.
        if (mMask != nullptr)
            mMask->toFront(true);
    });
}

// The component is not compared with mMask, because the mask is the only one this object registers
// with.
void MouseDispatcher::onSmartComponentDeleted(SmartComponent*)
{
    mMask = nullptr;
    mTargets.clear();
}

std::unique_ptr<MouseDispatcher> MouseDispatcher::Create(XmlNode* node, const std::string& name,
                                                         BuilderContext& context)
{
    const std::string maskName = RequiredConstAttribute(node, "mask-name", context);
    const auto mask = context.mComponents.find(maskName);
    if (mask == context.mComponents.end() || mask->second == nullptr)
        KESTOVA_THROW("Maskcomponent " + maskName + " not found for MouseDispatcher " + name);
    // Created before the children are read: if one of them raises an error, the unique_ptr
    // destroys the dispatcher and its destructor unregisters it from the mask.
    auto dispatcher = std::make_unique<MouseDispatcher>(name, mask->second);
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element(child->name(), child->name_size());
        if (element != "smartcomponent")
            KESTOVA_THROW("[MOUSE DISPATCHER] Unknown node " + element);
        const std::string title = RequiredConstAttribute(child, "title", context);
        // The dereference of kind further down relies on the RequiredConstAttribute call not
        // returning when the attribute is missing.
        const std::optional<std::string> kind = RawAttribute(child, "event_type");
        if (!kind)
            RequiredConstAttribute(child, "event_type", context);
        const auto target = context.mComponents.find(title);
        if (target == context.mComponents.end() || target->second == nullptr)
            KESTOVA_THROW("The MouseDispatcher target component " + title + " has not been found.");
        // Only the exact text "right_click" gives kind 0; any other value gives 1, the left
        // button.
        dispatcher->AddTarget(target->second, *kind == "right_click" ? 0 : 1);
    }
    return dispatcher;
}

} // namespace Kestova::JuceKestovaLib::Actions
