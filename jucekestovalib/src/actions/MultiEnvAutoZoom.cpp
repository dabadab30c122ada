/*
 * Build time and use time are split here. Create looks up each named component, refuses any that
 * cannot report a zoom extent, and keeps plain pointers in mOwners. Later, a call on the slot
 * walks those pointers, takes the largest extent and emits it on the signal. The pointers are not
 * owned, so the components must still exist whenever the question is asked.
 */
#include "jucekestovalib/src/actions/MultiEnvAutoZoom.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

constexpr const char* kMultiEnvAutoZoomFile = "jucekestovalib/src/actions/MultiEnvAutoZoom";

} // namespace

MultiEnvAutoZoom::MultiEnvAutoZoom(const std::string& name) : ISmartComponentListener(name)
{
    RegisterSignal<void(double)>("SendLastPtPosition", &mSendLastPtPosition);
    RegisterSlot<void()>("LastPtPositionAsked", [this] { OnLastPtPositionAsked(); });
}

std::unique_ptr<MultiEnvAutoZoom> MultiEnvAutoZoom::Create(XmlNode* node, const std::string& name,
                                                           BuilderContext& context)
{
    auto zoom = std::make_unique<MultiEnvAutoZoom>(name);
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string element(child->name(), child->name_size());
        const XmlAttribute* attribute = child->first_attribute("name");
        if (element != "comp" || attribute == nullptr)
            throw CException("[MultiEnvAutoZoom] Unknown node " + element + ", or missing name attribute", kMultiEnvAutoZoomFile,
                             __LINE__);
        const std::string componentName(attribute->value(), attribute->value_size());
        // The lookup sees only what the context already holds, so an editor must be built before
        // this element is read.
        const auto found = context.mComponents.find(componentName);
        if (found == context.mComponents.end() || found->second == nullptr)
            throw CException("The component " + componentName + " has not been found.", kMultiEnvAutoZoomFile, __LINE__);
        if (dynamic_cast<DraggablePoint::Owner*>(found->second) == nullptr)
            throw CException("[MultiEnvAutoZoom] Node " + element + " is not a DraggablePoint::Owner", kMultiEnvAutoZoomFile,
                             __LINE__);
        zoom->mOwners.push_back(found->second);
    }
    return zoom;
}

void MultiEnvAutoZoom::OnLastPtPositionAsked()
{
    // Starting from zero gives an answer even with no editor listed. Extents of 0.5 and 2.0 answer
    // 2.0.
    float v = 0.0f;
    for (SmartComponent* component : mOwners) {
        // The list stores SmartComponent pointers, so reaching the Owner interface takes a cast
        // across the class hierarchy on each call; Create has already refused components where it
        // fails.
        if (auto* owner = dynamic_cast<DraggablePoint::Owner*>(component))
            v = std::max(v, owner->GetZoomExtent());
    }
    mSendLastPtPosition(static_cast<double>(v));
}

} // namespace Kestova::JuceKestovaLib::Actions
