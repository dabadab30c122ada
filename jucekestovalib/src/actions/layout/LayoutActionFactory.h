#pragma once

// The actions of this folder as the UI builder's action factory makes them from GUI XML elements.

#include "basictools/xml/XmlTools.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class ISmartComponentListener;
class UIBuilder;
} // namespace Kestova::JuceKestovaLib::DeclarativeUI

namespace Kestova::JuceKestovaLib {

// The action of a layout, tabbed-group, positioning or animation element; null for any other
// element name. Build errors throw CException.
std::unique_ptr<DeclarativeUI::ISmartComponentListener> CreateLayoutAction(XmlNode* element,
                                                                           const std::string& elementName,
                                                                           const std::string& actionName,
                                                                           DeclarativeUI::UIBuilder& builder);

} // namespace Kestova::JuceKestovaLib
