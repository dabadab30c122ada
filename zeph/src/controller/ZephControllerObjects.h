#pragma once

// The product's parameter actions by type name, for the actions-file elements the framework does
// not know: "modmatrixinitializer", "polyconstrainer" and "velocitycurve". Message thread.

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"
#include "basictools/xml/XmlTools.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <memory>

namespace Kestova::Zeph {

// The element's name is the type name (compared exactly). Null for a name the product does not
// know; errors of the object's own creation propagate.
std::unique_ptr<WrapperLib::IParamAction> CreateZephControllerObject(
    WrapperLib::IParamActionController& controller, const XmlNode* element,
    const JuceKestovaLib::DeclarativeUI::ConstantTables& constants, const WrapperLib::ParamNameResolver& resolve);

} // namespace Kestova::Zeph
