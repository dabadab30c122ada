/*
 * Picks the class that answers an actions-file element by comparing the element's name with the
 * known type names in turn, then hands the element, the name resolver and the controller to that
 * class's own Create.
 */
#include "zeph/src/controller/ZephControllerObjects.h"

#include "basictools/xml/XmlTools.h"
#include "zeph/src/controller/ModMatrixInitializer.h"
#include "zeph/src/controller/PolyConstrainer.h"
#include "zeph/src/controller/VelocityCurveTable.h"

namespace Kestova::Zeph {

std::unique_ptr<WrapperLib::IParamAction> CreateZephControllerObject(
    WrapperLib::IParamActionController& controller, const XmlNode* element,
    const JuceKestovaLib::DeclarativeUI::ConstantTables& constants, const WrapperLib::ParamNameResolver& resolve)
{
    if (element == nullptr)
        return nullptr;
    const std::string type = xml_tools::NodeName(element);
    // This type is created without the constants table; the two below also receive it.
    if (type == "modmatrixinitializer")
        return ModMatrixInitializer::Create(element, resolve, controller);
    if (type == "polyconstrainer")
        return WrapperLib::Zeph::PolyConstrainer::Create(element, resolve, controller, constants);
    if (type == "velocitycurve")
        return WrapperLib::Zeph::VelocityCurveTable::Create(element, resolve, controller, constants);
    return nullptr;
}

} // namespace Kestova::Zeph
