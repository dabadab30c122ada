#pragma once

// The product's editor builder: the controller layer's builder, which knows every widget of the
// library, extended by the product's own widget elements. An element name that neither the
// library nor this builder knows stops the build with the library's "Node not existing" error.
//
// Message thread only.

#include "wrapperlib/src/GUI/JucedUIBuilder.h"

namespace Kestova::Zeph {

class ZephUIBuilder : public WrapperLib::JucedUIBuilder
{
public:
    using WrapperLib::JucedUIBuilder::JucedUIBuilder;

protected:
    std::unique_ptr<JuceKestovaLib::DeclarativeUI::SmartComponent> CreateCustomComponent(XmlNode* element,
                                                                                         const std::string& name) override;
};

} // namespace Kestova::Zeph
