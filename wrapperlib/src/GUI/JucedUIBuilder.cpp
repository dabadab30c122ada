#include "wrapperlib/src/GUI/JucedUIBuilder.h"

#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/Macros/views/MacroContentPanel.h"
#include "wrapperlib/src/Macros/views/ParamSelector.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <utility>

namespace Kestova::WrapperLib {

namespace {
constexpr std::uint32_t kInternalBit = 0x80000000u;
}

JucedUIBuilder::JucedUIBuilder(IParamManager& manager, NameResolver resolve, IPresetManager* presetManager,
                               JuceKestovaLib::IMidiAssignmentManager* midiManager,
                               JuceKestovaLib::DeclarativeUI::SmartComponent* root, std::int32_t slotIndex)
    : UIBuilder(presetManager, midiManager, root, slotIndex)
    , mManager(manager)
    , mResolve(std::move(resolve))
{
    mHosted = true;
    if (auto* controller = dynamic_cast<BaseController*>(&manager))
        mMappingMgr = controller->GetMacroManager();
}

std::unique_ptr<JuceKestovaLib::DeclarativeUI::SmartComponent> JucedUIBuilder::CreateCustomComponent(
    XmlNode* element, const std::string& name)
{
    const std::string elementName(element->name(), element->name_size());
    if (elementName != "param-selector" && elementName != "macro-content-panel")
        return UIBuilder::CreateCustomComponent(element, name);
    // The component's name is its title with the builder's constants applied.
    std::string componentName = name;
    if (const XmlAttribute* title = element->first_attribute("title"))
        componentName = JuceKestovaLib::DeclarativeUI::ReplaceAliases(std::string(title->value(), title->value_size()),
                                                                      GetContext().mStringConstants);
    if (elementName == "param-selector")
        return ParamSelector::Create(element, componentName, mMappingMgr, GetContext());
    return std::make_unique<MacroContentPanel>(componentName, mMappingMgr);
}

std::unique_ptr<JuceKestovaLib::DeclarativeUI::IParameterController> JucedUIBuilder::CreateParameterController(
    std::uint32_t paramId, JuceKestovaLib::DeclarativeUI::SmartComponent* component,
    JuceKestovaLib::DeclarativeUI::IViewControlled* binding)
{
    return std::make_unique<JucedGuiParamController>(mManager, paramId, component, binding, GetMidiAssignmentManager());
}

void JucedUIBuilder::ChangeControllerParam(JuceKestovaLib::DeclarativeUI::IParameterController& controller,
                                           std::uint32_t newParamId)
{
    if (auto* own = dynamic_cast<JucedGuiParamController*>(&controller))
        own->Rebind(newParamId);
}

std::uint32_t JucedUIBuilder::ResolveParamId(const std::string& componentName, const std::string& parameterText,
                                             bool& internal)
{
    const std::int32_t id = mResolve ? mResolve(parameterText) : -1;
    // -1 is no name; other negative numbers are internal parameters (bit 31).
    if (id == -1)
        return UIBuilder::ResolveParamId(componentName, parameterText, internal);
    const auto resolved = static_cast<std::uint32_t>(id);
    internal = (resolved & kInternalBit) != 0;
    return resolved;
}

} // namespace Kestova::WrapperLib
