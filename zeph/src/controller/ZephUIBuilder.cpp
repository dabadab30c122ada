#include "zeph/src/controller/ZephUIBuilder.h"

namespace Kestova::Zeph {

std::unique_ptr<JuceKestovaLib::DeclarativeUI::SmartComponent> ZephUIBuilder::CreateCustomComponent(XmlNode* element,
                                                                                                    const std::string& name)
{
    // The controller layer's own elements win over the product's.
    return WrapperLib::JucedUIBuilder::CreateCustomComponent(element, name);
}

} // namespace Kestova::Zeph
