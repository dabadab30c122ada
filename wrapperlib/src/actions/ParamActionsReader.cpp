#include "wrapperlib/src/actions/ParamActionsReader.h"

#include "basictools/log/LogForms.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "wrapperlib/src/actions/ActionForms.h"
#include "wrapperlib/src/actions/ModMatrixManager.h"
#include "wrapperlib/src/actions/ParamInfoModifier.h"
#include "wrapperlib/src/actions/ParamLinked.h"
#include "wrapperlib/src/actions/ParamReseter.h"
#include "wrapperlib/src/actions/XMLDataLoader.h"

#include <algorithm>
#include <filesystem>

namespace Kestova::WrapperLib {

using namespace ActionForms;
namespace DeclarativeUI = JuceKestovaLib::DeclarativeUI;

namespace {

constexpr const char* kParamActionsReaderSource = "wrapperlib/src/VST3/BaseController";
// Includes nest no deeper than this, loops or not.
constexpr std::size_t kMaxIncludeDepth = 16;

struct ActionsDocument
{
    XmlDocument document;
    std::string text;
    XmlNode* root = nullptr;
};

void ReadDocument(const std::string& path, ActionsDocument& file)
{
    if (xml_tools::ReadXMLFile(path, file.document, file.text, false)) {
        for (XmlNode* node = file.document.first_node(); node != nullptr; node = node->next_sibling()) {
            if (node->type() == rapidxml::node_element && NodeName(node) == "rootnode") {
                file.root = node;
                return;
            }
        }
    }
    throw CException("Node (rootnode) required not defined ", kParamActionsReaderSource, __LINE__);
}

std::string CanonicalPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    return error ? path : canonical.string();
}

} // namespace

ParamActionsReader::ParamActionsReader(IParamActionController& controller, ProductActionFactory product,
                                       SlotServiceFactory samplesManager)
    : mController(controller)
    , mProduct(std::move(product))
    , mSamplesManager(std::move(samplesManager))
{
}

std::string ParamActionsReader::FindActionsFile(const std::string& moduleBaseName)
{
    const std::string name = moduleBaseName + "_actions.xml";
    std::string folder;
    if (!Resources::GetInstance()->FindResourceFile(name, folder, false)) {
        KLOG_WHEN_ENABLED("description", LOG_NOTICE, "There's no parameter actions XML.");
        return {};
    }
    return folder + name;
}

void ParamActionsReader::CreateAndAddAllParamActions(std::int32_t slot, const std::string& path,
                                                     ParamActionList& actions)
{
    if (slot < 0 || slot >= kSlotCount) {
        KLOG_WHEN_ENABLED("internal", LOG_ERROR, "Bad slot id ", slot);
        return;
    }
    if (path.empty())
        return;
    try {
        ActionsDocument file;
        ReadDocument(path, file);
        DeclarativeUI::ConstantTables constants;
        mOpenFiles = {CanonicalPath(path)};
        AddParamActionsFromNode(slot, file.root, constants, actions);
        mOpenFiles.clear();
    } catch (const std::exception& e) {
        mOpenFiles.clear();
        KLOG_WHEN_ENABLED("description", LOG_ERROR, "[XML] Error on parse file ", path, " : ", e.what());
        throw;
    } catch (...) {
        mOpenFiles.clear();
        KLOG_WHEN_ENABLED("description", LOG_ERROR, "[XML] Error on parse file ", path);
        throw;
    }
}

void ParamActionsReader::AddParamActionsFromNode(std::int32_t slot, XmlNode* root,
                                                 DeclarativeUI::ConstantTables& constants, ParamActionList& actions)
{
    DeclarativeUI::ForEachChildNodeWithConstants(
        root, constants, [&](XmlNode* element) { CreateParamAction(slot, element, constants, actions); },
        DeclarativeUI::kNoArrays);
}

void ParamActionsReader::CreateParamAction(std::int32_t slot, XmlNode* element,
                                           DeclarativeUI::ConstantTables& constants, ParamActionList& actions)
{
    const std::string name = NodeName(element);
    const ParamNameResolver resolve = MakeParamNameResolver(mController.GetParamDescProxy(), slot);
    if (name == "param_info_modifier") {
        actions.push_back(ParamInfoModifier::Create(element, resolve, mController, constants));
    } else if (name == "param_reseter") {
        actions.push_back(ParamReseter::Create(element, name, resolve, mController, constants));
    } else if (name == "param_linked") {
        // An element may ask for no action; its entry stays in the list all the same.
        actions.push_back(ParamLinked::Create(element, resolve, mController, constants));
    } else if (name == "samplesmanager") {
        if (mSamplesManager)
            mSamplesManager(element, slot);
    } else if (name == "modmatrixmanager") {
        actions.push_back(ModMatrixManager::Create(element, resolve, mController));
    } else if (name == "xml_data_loader") {
        actions.push_back(XMLDataLoader::Create(element, resolve, mController, constants));
    } else if (name == "xmlfile_actions") {
        ReadIncludedFile(slot, element, constants, actions);
    } else {
        std::unique_ptr<IParamAction> action = mProduct ? mProduct(element, slot, constants, resolve) : nullptr;
        if (action == nullptr)
            throw CException("Unknown action: " + name, kParamActionsReaderSource, __LINE__);
        actions.push_back(std::move(action));
    }
}

void ParamActionsReader::ReadIncludedFile(std::int32_t slot, const XmlNode* include,
                                          DeclarativeUI::ConstantTables& constants, ParamActionList& actions)
{
    const std::string fileName = Required(include, "filename", kParamActionsReaderSource, __LINE__);
    std::string folder;
    if (!Resources::GetInstance()->FindResourceFile(fileName, folder, true)) {
        KLOG_WHEN_ENABLED("description", LOG_ERROR, "[XML] Could not get file: ", fileName);
        return;
    }
    const std::string path = folder + fileName;
    const std::string canonical = CanonicalPath(path);
    if (std::find(mOpenFiles.begin(), mOpenFiles.end(), canonical) != mOpenFiles.end())
        throw CException("xml file '" + path + "' includes itself.", kParamActionsReaderSource, __LINE__);
    if (mOpenFiles.size() >= kMaxIncludeDepth)
        throw CException("xml file '" + path + "': includes nested too deep.", kParamActionsReaderSource, __LINE__);

    ActionsDocument file;
    ReadDocument(path, file);
    mOpenFiles.push_back(canonical);
    AddParamActionsFromNode(slot, file.root, constants, actions);
    mOpenFiles.pop_back();
}

} // namespace Kestova::WrapperLib
