/*
 * Maps an XML element name to the static creator of one action class and hands that dispatcher to
 * the widget factory as a single function pointer. CreateAction passes on the builder's context
 * and, for the actions that need them, its preset manager or undo system. Names are compared
 * exactly and none occurs twice, so the order of the tests does not matter.
 */
#include "jucekestovalib/src/actions/ActionFactory.h"

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/actions/ExclusiveComboboxValue.h"
#include "jucekestovalib/src/actions/GroupVoiceManager.h"
#include "jucekestovalib/src/actions/CopySelector.h"
#include "jucekestovalib/src/actions/DataDispatcher.h"
#include "jucekestovalib/src/actions/DiscreteConverters.h"
#include "jucekestovalib/src/actions/GroupDispatcher.h"
#include "jucekestovalib/src/actions/ModulationManager.h"
#include "jucekestovalib/src/actions/MouseBoundsScroll.h"
#include "jucekestovalib/src/actions/MouseDispatcher.h"
#include "jucekestovalib/src/actions/ParamBlockModifier.h"
#include "jucekestovalib/src/actions/ParamBlockSelector.h"
#include "jucekestovalib/src/actions/ParamCopier.h"
#include "jucekestovalib/src/actions/ParamMatchShow.h"
#include "jucekestovalib/src/actions/MultiEnvAutoZoom.h"
#include "jucekestovalib/src/actions/ParameterLinks.h"
#include "jucekestovalib/src/actions/ViewLinked.h"
#include "jucekestovalib/src/actions/SignalDispatcher.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

// A builder may have no preset manager, and the actions then get a null undo system; CopySelector
// accepts that and pastes without opening a transaction.
IUndoSystem* UndoOf(const UIBuilder& builder)
{
    WrapperLib::IPresetManager* presets = builder.GetPresetManager();
    return presets != nullptr ? presets->GetUndoSystem() : nullptr;
}

} // namespace

// A new action needs its header and one branch here, since RegisterActionCreators passes this
// whole function. Creators may throw on a bad element, as CopySelector does without parameters, so
// a known name with bad content need not end in null.
std::unique_ptr<ISmartComponentListener> CreateAction(XmlNode* element, const std::string& elementName,
                                                      const std::string& actionName, UIBuilder& builder)
{
    // CopySelector looks up its icons in this context, so the components an action names must be
    // there before the action's element is read.
    BuilderContext& context = builder.GetContext();
    if (elementName == "signal_dispatcher")
        return SignalDispatcher::Create(element, actionName, context);
    if (elementName == "data_dispatcher")
        return DataDispatcher::Create(element, actionName, context);
    // Three element names share one reader, which gets elementName as well because the class alone
    // does not tell them apart.
    if (elementName == "discrete_signal_converter" || elementName == "discrete_constant_converter" ||
        elementName == "discrete_param_converter")
        return DiscreteSignalConverter::Create(element, elementName, actionName, context);
    if (elementName == "exclusive_combobox")
        return ExclusiveComboboxValue::Create(element, actionName, context);
    // Takes the preset manager itself, not just its undo system; it can be null here.
    if (elementName == "groupvoicemanager")
        return GroupVoiceManager::Create(element, actionName, builder.GetPresetManager(), context);
    if (elementName == "group_dispatcher")
        return GroupDispatcher::Create(element, actionName, context);
    if (elementName == "modulationmanager")
        return ModulationManager::Create(element, actionName, context);
    if (elementName == "mouse_dispatcher")
        return MouseDispatcher::Create(element, actionName, context);
    if (elementName == "linkedcompparamdispatcher")
        return LinkedComponentParamDispatcher::Create(element, actionName, context);
    if (elementName == "view_linked_group")
        return ViewLinkedGroup::Create(element, actionName, context);
    // Both names build the same class; the last argument is true only for
    // "view_linked_controlled".
    if (elementName == "view_linked" || elementName == "view_linked_controlled")
        return ViewLinked::CreateVL(element, actionName, context, builder.GetPresetManager(),
                                    elementName == "view_linked_controlled");
    if (elementName == "param_copier")
        return ParamCopier::Create(element, actionName, context, UndoOf(builder));
    if (elementName == "param_block_selector")
        return ParamBlockSelector::Create(element, actionName, context);
    if (elementName == "mouseboundsscroll")
        return MouseBoundsScroll::Create(element, actionName, context);
    if (elementName == "multienvautozoom")
        return MultiEnvAutoZoom::Create(element, actionName, context);
    if (elementName == "copyselector")
        return CopySelector::Create(element, actionName, context, UndoOf(builder));
    if (elementName == "param_block_modifier")
        return ParamBlockModifier::Create(element, actionName, context, UndoOf(builder));
    if (elementName == "param_match_show")
        return ParamMatchShow::Create(element, actionName, context);
    return nullptr;
}

} // namespace Kestova::JuceKestovaLib::Actions

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void RegisterActionCreators(WidgetFactory& factory)
{
    factory.RegisterActions(&Actions::CreateAction);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
