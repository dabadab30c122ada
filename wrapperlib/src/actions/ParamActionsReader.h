#pragma once

// Reads an instrument's actions XML ("<module base name>_actions.xml") into the parameter
// actions of one engine slot. The controller calls it once the slot's parameters exist.

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class ParamActionsReader
{
public:
    // The product's own actions: an action for an element name it knows, null otherwise.
    using ProductActionFactory = std::function<std::unique_ptr<IParamAction>(
        const XmlNode* element, std::int32_t slot, JuceKestovaLib::DeclarativeUI::ConstantTables& constants,
        const ParamNameResolver& resolve)>;
    // Actions that are not kept in the action list ("samplesmanager" takes the slot's own place).
    using SlotServiceFactory = std::function<void(const XmlNode* element, std::int32_t slot)>;

    ParamActionsReader(IParamActionController& controller, ProductActionFactory product = {},
                       SlotServiceFactory samplesManager = {});

    // The full path of "<moduleBaseName>_actions.xml" in the resource folders, or empty (logged).
    static std::string FindActionsFile(const std::string& moduleBaseName);

    // Reads `path` and appends the slot's actions to `actions`. An error is logged as
    // "[XML] Error on parse file <path> : <text>" and passed on; actions created before it stay.
    void CreateAndAddAllParamActions(std::int32_t slot, const std::string& path, ParamActionList& actions);

private:
    void AddParamActionsFromNode(std::int32_t slot, XmlNode* root, JuceKestovaLib::DeclarativeUI::ConstantTables& constants,
                                 ParamActionList& actions);
    void CreateParamAction(std::int32_t slot, XmlNode* element, JuceKestovaLib::DeclarativeUI::ConstantTables& constants,
                           ParamActionList& actions);
    void ReadIncludedFile(std::int32_t slot, const XmlNode* include,
                          JuceKestovaLib::DeclarativeUI::ConstantTables& constants, ParamActionList& actions);

    IParamActionController& mController;
    ProductActionFactory mProduct;
    SlotServiceFactory mSamplesManager;
    // Canonical paths of the files being read, outermost first: a file may not include itself.
    std::vector<std::string> mOpenFiles;
};

} // namespace Kestova::WrapperLib
