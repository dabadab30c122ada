#pragma once

// The actions of this folder as the UI builder's action factory makes them from GUI XML elements.

#include "basictools/xml/XmlTools.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class ISmartComponentListener;
class SmartComponent;
class UIBuilder;
} // namespace Kestova::JuceKestovaLib::DeclarativeUI

namespace Kestova::JuceKestovaLib {

// The action of a layout, tabbed-group, positioning, animation, panel-manager, local-preset or
// comparison element; null for any other element name. Build errors throw CException.
std::unique_ptr<DeclarativeUI::ISmartComponentListener> CreateLayoutAction(XmlNode* element,
                                                                           const std::string& elementName,
                                                                           const std::string& actionName,
                                                                           DeclarativeUI::UIBuilder& builder);

// The section-preset widgets ("localpresetcombobrowser", "localpresetcombobrowser_controlled",
// "msegpresetbrowser"), or null for another element name.
std::unique_ptr<DeclarativeUI::SmartComponent> CreateSectionPresetWidget(XmlNode* element, const std::string& elementName,
                                                                         const std::string& componentName,
                                                                         DeclarativeUI::UIBuilder& builder);

} // namespace Kestova::JuceKestovaLib
