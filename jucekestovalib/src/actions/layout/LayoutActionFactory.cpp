/*
 * Turns element names into layout actions and preset browser widgets. RegisterLayoutActionCreators
 * hands the factory one function for the actions and one shared creator, under three names, for
 * the widgets. Both creation functions compare the element name with the names they know, pass the
 * element and what they need from the builder to the matching class, and return null for a name
 * they don't know. Ownership of the new object goes to the caller.
 */
#include "jucekestovalib/src/actions/layout/LayoutActionFactory.h"

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/actions/layout/ABComparison.h"
#include "jucekestovalib/src/actions/layout/AnimatedLayout.h"
#include "jucekestovalib/src/actions/layout/Animation.h"
#include "jucekestovalib/src/actions/layout/ClickAndDragSelector.h"
#include "jucekestovalib/src/actions/layout/ComponentFlasher.h"
#include "jucekestovalib/src/actions/layout/FunctionGenerator.h"
#include "jucekestovalib/src/actions/layout/KnobMover.h"
#include "jucekestovalib/src/actions/layout/Layout.h"
#include "jucekestovalib/src/actions/layout/LocalPresetComboboxBrowser.h"
#include "jucekestovalib/src/actions/layout/LocalPresetManager.h"
#include "jucekestovalib/src/actions/layout/MsegPresetBrowser.h"
#include "jucekestovalib/src/actions/layout/MultipleStepComponentAnimator.h"
#include "jucekestovalib/src/actions/layout/PanelManagers.h"
#include "jucekestovalib/src/actions/layout/Positionner.h"
#include "jucekestovalib/src/actions/layout/TabbedGroup.h"
#include "jucekestovalib/src/actions/layout/UnisonPolyConstrainer.h"

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
using namespace Actions;

namespace {

// The result is null when the builder has no preset manager, so whatever receives it must be ready
// to work without undo.
IUndoSystem* UndoOf(const UIBuilder& builder)
{
    WrapperLib::IPresetManager* presets = builder.GetPresetManager();
    return presets != nullptr ? presets->GetUndoSystem() : nullptr;
}

} // namespace

std::unique_ptr<ISmartComponentListener> CreateLayoutAction(XmlNode* element, const std::string& elementName,
                                                            const std::string& actionName, UIBuilder& builder)
{
    // One class serves three element names, so the name is passed along to tell it which kind of
    // group is asked for.
    if (elementName == "tabbed_group" || elementName == "resizable_tabbed_group" ||
        elementName == "sliding_tabbed_group")
        return TabbedGroup::Create(element, elementName, actionName, builder);
    if (elementName == "positionner")
        return Positionner::Create(element, actionName, builder);
    if (elementName == "relative-positionner")
        return RelativePositionner::Create(element, actionName, builder);
    if (elementName == "multicomponentlistener")
        return MultiComponentListener::Create(element, actionName, builder);
    if (elementName == "layout" || elementName == "animated-layout") {
        std::unique_ptr<ISmartComponentListener> layout;
        if (elementName == "layout")
            layout = std::make_unique<Layout>(actionName, Layout::GetLayoutAttribute(element, builder));
        else
            layout = AnimatedLayout::Create(element, actionName, builder);
        // The builder's list gets a plain pointer while ownership goes back to the caller, so the
        // pointer is good only as long as the caller keeps the action. Both kinds of layout have
        // to pass through here; one returned directly would be missing from the list.
        builder.AddToLayoutList(layout.get());
        return layout;
    }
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
    BuilderContext& context = builder.GetContext();
    // The preset manager is passed on as it is and may be null, as UndoOf's own test allows for.
    if (elementName == "localpresetmanager")
        return LocalPresetManager::Create(element, actionName, context, builder.GetPresetManager());
    if (elementName == "abcomparison")
        return ABComparison::Create(element, actionName, context, UndoOf(builder));
    // The same class handles both panel kinds; the last argument is true for "msegpanelmanager"
    // and false for "envelopepanelmanager".
    if (elementName == "envelopepanelmanager" || elementName == "msegpanelmanager")
        return EnvelopePanelManager::Create(element, actionName, context, builder.GetRootComponent(),
                                            elementName == "msegpanelmanager");
    if (elementName == "env_tabbed_group")
        return EnvelopeTabbedGroup::Create(element, actionName, context, builder.GetRootComponent());
    if (elementName == "function-generator")
        return FunctionGenerator::Create(element, actionName, context);
    if (elementName == "click_and_drag_selector")
        return ClickAndDragSelector::Create(element, context, actionName);
    if (elementName == "unisonpolyconstrainer")
        return UnisonPolyConstrainer::Create(element, actionName, context);
    // Null means that the name is none of those above, not that creation failed. A new action
    // needs a branch before this line.
    return nullptr;
}

std::unique_ptr<SmartComponent> CreateSectionPresetWidget(XmlNode* element, const std::string& elementName,
                                                          const std::string& componentName, UIBuilder& builder)
{
    BuilderContext& context = builder.GetContext();
    if (elementName == "localpresetcombobrowser")
        return LocalPresetComboboxBrowser::Create(element, componentName, context);
    if (elementName == "localpresetcombobrowser_controlled")
        return LocalPresetComboboxBrowserControlled::Create(element, componentName, context);
    if (elementName == "msegpresetbrowser") {
        // The undo system isn't among the arguments of Create, so it is set on the finished
        // browser before the browser is handed over. It may be null.
        auto browser = MsegPresetBrowser::Create(element, componentName, context);
        browser->SetUndoSystem(UndoOf(builder));
        return browser;
    }
    return nullptr;
}


} // namespace Kestova::JuceKestovaLib

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void RegisterLayoutActionCreators(WidgetFactory& factory)
{
    factory.RegisterActions(&CreateLayoutAction);
    // The combo browsers read their child elements themselves; the envelope preset browser's
    // children are built as usual.
    const WidgetCreator sectionPreset = [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The flag is written on every request, so a creator shared by three names still gives
        // each its own answer: true for "msegpresetbrowser", false for the two combo browsers.
        r.buildChildren = r.elementName == "msegpresetbrowser";
        return CreateSectionPresetWidget(r.element, r.elementName, r.componentName, r.builder);
    };
    // Each name registered here must also be matched in CreateSectionPresetWidget, letter for
    // letter; otherwise the creator is called and returns null. The action function, by contrast,
    // is registered without names and sorts them out itself.
    factory.Register("localpresetcombobrowser", sectionPreset);
    factory.Register("localpresetcombobrowser_controlled", sectionPreset);
    factory.Register("msegpresetbrowser", sectionPreset);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
