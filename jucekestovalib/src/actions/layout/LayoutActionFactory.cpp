#include "jucekestovalib/src/actions/layout/LayoutActionFactory.h"

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/actions/layout/AnimatedLayout.h"
#include "jucekestovalib/src/actions/layout/Animation.h"
#include "jucekestovalib/src/actions/layout/ComponentFlasher.h"
#include "jucekestovalib/src/actions/layout/KnobMover.h"
#include "jucekestovalib/src/actions/layout/Layout.h"
#include "jucekestovalib/src/actions/layout/MultipleStepComponentAnimator.h"
#include "jucekestovalib/src/actions/layout/Positionner.h"
#include "jucekestovalib/src/actions/layout/TabbedGroup.h"

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

std::unique_ptr<ISmartComponentListener> CreateLayoutAction(XmlNode* element, const std::string& elementName,
                                                            const std::string& actionName, UIBuilder& builder)
{
    if (elementName == "tabbed_group" || elementName == "resizable_tabbed_group" ||
        elementName == "sliding_tabbed_group")
        return TabbedGroup::Create(element, elementName, actionName, builder);
    if (elementName == "positionner")
        return Positionner::Create(element, actionName, builder);
    if (elementName == "relative-positionner")
        return RelativePositionner::Create(element, actionName, builder);
    if (elementName == "multicomponentlistener")
        return MultiComponentListener::Create(element, actionName, builder);
    if (elementName == "layout")
        return std::make_unique<Layout>(actionName, Layout::GetLayoutAttribute(element, builder));
    if (elementName == "animated-layout")
        return AnimatedLayout::Create(element, actionName, builder);
    if (elementName == "component-animator")
        return ComponentAnimator::Create(element, actionName, builder);
    if (elementName == "animation")
        return Animation::Create(element, actionName, builder);
    if (elementName == "knob-mover")
        return KnobMover::Create(element, actionName, builder);
    if (elementName == "component-flasher")
        return ComponentFlasher::Create(element, builder, actionName);
    if (elementName == "ms-component-animator")
        return MultipleStepComponentAnimator::Create(element, builder, actionName);
    return nullptr;
}

} // namespace Kestova::JuceKestovaLib
