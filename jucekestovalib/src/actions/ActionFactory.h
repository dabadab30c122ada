#pragma once

// The actions this library builds, made by element name for the UI builder's action factory.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"

#include "basictools/xml/XmlTools.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class UIBuilder;
}

namespace Kestova::JuceKestovaLib::Actions {

// The new action, or null when `elementName` is not one of the actions built here.
std::unique_ptr<DeclarativeUI::ISmartComponentListener> CreateAction(XmlNode* element, const std::string& elementName,
                                                                     const std::string& actionName,
                                                                     DeclarativeUI::UIBuilder& builder);

} // namespace Kestova::JuceKestovaLib::Actions
