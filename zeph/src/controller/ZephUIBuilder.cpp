#include "zeph/src/controller/ZephUIBuilder.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "zeph/src/controller/CopyFunctionComponent.h"
#include "zeph/src/controller/FilterScreens.h"
#include "zeph/src/controller/PartSlotStrip.h"
#include "zeph/src/controller/SpreadVisualizer.h"

namespace Kestova::Zeph {

std::unique_ptr<JuceKestovaLib::DeclarativeUI::SmartComponent> ZephUIBuilder::CreateCustomComponent(XmlNode* element,
                                                                                                    const std::string& name)
{
    // The controller layer's own elements win over the product's.
    if (auto component = WrapperLib::JucedUIBuilder::CreateCustomComponent(element, name))
        return component;
    const XmlAttribute* title = element->first_attribute("title");
    if (title == nullptr)
        throw CException("Attribute (title) required not defined", "zeph/src/controller/ZephUIBuilder", __LINE__);
    const std::string componentName = JuceKestovaLib::DeclarativeUI::ReplaceAliases(
        std::string(title->value(), title->value_size()), GetContext().mStringConstants);
    return CreateProductWidget(element, componentName, GetContext());
}

std::unique_ptr<JuceKestovaLib::DeclarativeUI::ISmartComponentListener> ZephUIBuilder::CreateCustomAction(
    XmlNode* element, const std::string& name)
{
    if (auto action = WrapperLib::JucedUIBuilder::CreateCustomAction(element, name))
        return action;
    return CreateProductAction(element, name, *this);
}

std::unique_ptr<JuceKestovaLib::DeclarativeUI::ISmartComponentListener> CreateProductAction(
    XmlNode* element, const std::string& name, JuceKestovaLib::DeclarativeUI::UIBuilder& builder)
{
    if (std::string(element->name(), element->name_size()) == "partslotstrip")
        return PartSlotStrip::Create(element, name, builder);
    return nullptr;
}

std::unique_ptr<JuceKestovaLib::DeclarativeUI::SmartComponent> CreateProductWidget(
    XmlNode* element, const std::string& name, JuceKestovaLib::DeclarativeUI::BuilderContext& context)
{
    // Names compare exactly: another letter case is no product element.
    const std::string elementName(element->name(), element->name_size());
    if (elementName == "spread-visualizer")
        return SpreadVisualizer::Create(element, name, context);
    if (elementName == "copyfunctioncomp")
        return CopyFunctionComponent::Create(element, name, context);
    return CreateFilterScreen(element, name, context);
}

} // namespace Kestova::Zeph
