#pragma once

// The product's editor builder: the controller layer's builder, which knows every widget of the
// library, extended by the product's own widget elements. An element name that neither the
// library nor this builder knows stops the build with the library's "Node not existing" error.
//
// Message thread only.

#include "wrapperlib/src/GUI/JucedUIBuilder.h"

namespace Kestova::Zeph {

// The product's own widget for an element the library does not know ("spread-visualizer"), or
// null. `name` is the component's name (its title with the builder's constants applied). Also
// used by the GUI viewer tool, whose builder is not the plug-in's.
std::unique_ptr<JuceKestovaLib::DeclarativeUI::SmartComponent> CreateProductWidget(
    XmlNode* element, const std::string& name, JuceKestovaLib::DeclarativeUI::BuilderContext& context);

// The product's own action for an element the library does not know ("partslotstrip"), or null.
// Also used by the GUI viewer tool.
std::unique_ptr<JuceKestovaLib::DeclarativeUI::ISmartComponentListener> CreateProductAction(
    XmlNode* element, const std::string& name, JuceKestovaLib::DeclarativeUI::UIBuilder& builder);

class ZephUIBuilder : public WrapperLib::JucedUIBuilder
{
public:
    using WrapperLib::JucedUIBuilder::JucedUIBuilder;

protected:
    std::unique_ptr<JuceKestovaLib::DeclarativeUI::SmartComponent> CreateCustomComponent(XmlNode* element,
                                                                                         const std::string& name) override;
    // The product's own actions ("partslotstrip").
    std::unique_ptr<JuceKestovaLib::DeclarativeUI::ISmartComponentListener> CreateCustomAction(
        XmlNode* element, const std::string& name) override;
};

} // namespace Kestova::Zeph
