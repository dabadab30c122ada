// The sections the builder reads before the components: constants, resolutions, predefined
// styles and shared components.

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "basictools/log/Timing.h"
#include "basictools/resources/Resources.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderFiles.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include <chrono>
#include <map>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

constexpr const char* kBlockIdx = "BLOCK_IDX";

const XmlAttribute* Own(const XmlNode* node, const char* name)
{
    return node->first_attribute(name);
}

std::string RequiredOwn(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = Own(node, name);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, {});
    return xml_tools::AttributeText(attribute);
}

bool IgnoreIfExists(const XmlNode* node)
{
    const XmlAttribute* attribute = Own(node, "ignore-if-exists");
    return attribute != nullptr && xml_tools::AttributeText(attribute) == "1";
}

// The first name of `table` (ascending) that contains `name` or is contained in it.
template <typename Table>
const std::string* ConflictingName(const Table& table, const std::string& name)
{
    for (const auto& [existing, value] : table) {
        if (existing.find(name) != std::string::npos || name.find(existing) != std::string::npos)
            return &existing;
    }
    return nullptr;
}

std::string FoundPath(const std::string& fileName)
{
    std::string folder;
    if (fileName.empty() || !Resources::GetInstance()->FindResourceFile(fileName, folder, true))
        return {};
    return folder + fileName;
}

// A deep copy of `source` into `document`, names and values copied into its pool; values pass
// through the aliases when asked.
XmlNode* CloneInto(XmlDocument& document, const XmlNode* source, const StringConstants* aliases)
{
    XmlNode* copy = document.allocate_node(source->type(), document.allocate_string(source->name(), source->name_size()),
                                           nullptr, source->name_size());
    for (const XmlAttribute* a = source->first_attribute(); a != nullptr; a = a->next_attribute()) {
        std::string value = xml_tools::AttributeText(a);
        if (aliases != nullptr)
            value = ReplaceAliases(value, *aliases);
        copy->append_attribute(document.allocate_attribute(document.allocate_string(a->name(), a->name_size()),
                                                           document.allocate_string(value.c_str(), value.size() + 1),
                                                           a->name_size(), value.size()));
    }
    for (const XmlNode* child = source->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element)
            copy->append_node(CloneInto(document, child, aliases));
    }
    return copy;
}

} // namespace

// ---- Constants ------------------------------------------------------------------------------------

void UIBuilder::ResetReservedNumberConstants()
{
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        mContext.mConstants[name] = 0.0;
}

bool UIBuilder::BuildConstantsAndMacrosNode(XmlNode* node, bool mainFile)
{
    const auto start = std::chrono::steady_clock::now();
    struct AddTime
    {
        std::chrono::steady_clock::time_point start;
        std::int32_t& total;
        ~AddTime()
        {
            total += static_cast<std::int32_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
        }
    } addTime{start, mConstantsBuildTime};

    if (mainFile) {
        ResetReservedNumberConstants();
        std::int32_t instruments = 0;
        std::int32_t variations = 0;
        if (mContext.mSlotIndex == 0 && GetPartInstrumentCounts(instruments, variations)) {
            mContext.mConstants.insert_or_assign("INSTRUMENTS_NB", 1 + instruments);
            mContext.mConstants.insert_or_assign("VARIATIONS_NB", variations);
        }
        // Each build of the main file says what holds now (a rebuild keeps the builder's table).
        mContext.mConstants.insert_or_assign("__HOSTED__", mHosted ? 1.0 : 0.0);
        mContext.mConstants.insert_or_assign("SOUND_DESIGN_MODE", IsSoundDesignMode() ? 1.0 : 0.0);
    }
    if (node == nullptr)
        return true;

    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = xml_tools::NodeName(child);
        if (element == "xmlfile") {
            ReadConstantsFile(child);
            continue;
        }
        const std::string name = RequiredOwn(child, "name");
        if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
            KESTOVA_THROW("Constants can't begin with a '-' or a number: " + name);
        const XmlAttribute* value = Own(child, "value");
        const XmlAttribute* param = Own(child, "param");

        if (element == "double") {
            if (mContext.mConstants.count(name) != 0 && IgnoreIfExists(child))
                continue;
            double number = 0.0;
            if (param != nullptr) {
                number = ConstantFromParamNumber(child, name);
            } else {
                if (value == nullptr)
                    ThrowRequiredAttribute("value", {});
                number = ArithmeticExpression::evaluate(xml_tools::AttributeText(value), mContext.mConstants);
            }
            if (const std::string* other = ConflictingName(mContext.mConstants, name))
                KESTOVA_THROW("Conflict in constant names (one is a substring of the other): " + name + " vs " + *other +
                              " ");
            mContext.mConstants[name] = number;
        } else if (element == "color") {
            if (mContext.mColourConstants.count(name) != 0 && IgnoreIfExists(child))
                continue;
            if (const std::string* other = ConflictingName(mContext.mColourConstants, name))
                KESTOVA_THROW("Conflict in color constant names (one is a substring of the other): " + name + " vs " +
                              *other + " ");
            if (value == nullptr)
                ThrowRequiredAttribute("value", {});
            mContext.mColourConstants[name] = KColour::ResolveColour(mContext, xml_tools::AttributeText(value));
        } else if (element == "string") {
            if (mContext.mStringConstants.count(name) != 0 && IgnoreIfExists(child))
                continue;
            if (const std::string* other = ConflictingName(mContext.mStringConstants, name))
                KESTOVA_THROW("Conflict in constant names (one is a substring of the other): " + name + " vs " + *other +
                              " ");
            if (name.find(kBlockIdx) != std::string::npos || std::string(kBlockIdx).find(name) != std::string::npos)
                KESTOVA_THROW("Constant " + name + " conflicts with macro " + kBlockIdx +
                              " reserved by ParamBlockSelector.");
            if (name == "__SKIN__") {
                std::string skin;
                if (value != nullptr) {
                    skin = xml_tools::AttributeText(value);
                } else {
                    if (param == nullptr)
                        KESTOVA_THROW("Constant __SKIN__ needs a value or a param");
                    const ParametersAttributes record = GetParametersAttributes(child, name, mContext, "param");
                    const auto controller = CreateParameterController(record.mId, nullptr, nullptr);
                    if (controller != nullptr)
                        controller->GetValueText(skin);
                }
                mContext.mSkinName = skin;
                KestovaImageManager::GetInstance()->SetSkin(skin);
                CLog::LogMessage("gui", LOG_NOTICE, "[XML] Set Current skin to ", skin);
                continue;
            }
            if (name == "__SIZE__") {
                if (param == nullptr)
                    KESTOVA_THROW("Constant __SIZE__ needs a param");
                const ParametersAttributes record = GetParametersAttributes(child, name, mContext, "param");
                mContext.mSizeParamId = record.mId;
                if (mSizeController == nullptr)
                    mSizeController = CreateParameterController(record.mId, nullptr, nullptr);
                mContext.mSizeText.clear();
                if (mSizeController != nullptr)
                    mSizeController->GetValueText(mContext.mSizeText);
                continue;
            }
            std::string text;
            if (param != nullptr) {
                text = ConstantFromParamText(child, name);
            } else {
                if (value == nullptr)
                    ThrowRequiredAttribute("value", {});
                text = xml_tools::AttributeText(value);
            }
            mContext.mStringConstants[name] = ReplaceAliases(text, mContext.mStringConstants);
        } else {
            KLOG_AT("gui", LOG_ERROR, "[XML] Constants Node not existing ", element, " title = ", name);
            return false;
        }
    }
    return true;
}

const XmlNode* UIBuilder::ConstantValueChild(XmlNode* element, const std::string& name, std::string& parameterName)
{
    const ParametersAttributes record = GetParametersAttributes(element, name, mContext, "param");
    const std::unique_ptr<IParameterController> controller = CreateParameterController(record.mId, nullptr, nullptr);
    const std::int32_t n = controller != nullptr ? controller->GetNbValues() : 0;
    std::int32_t k = 0;
    if (n > 0 && controller != nullptr)
        k = std::clamp(static_cast<std::int32_t>(controller->GetValue() * static_cast<float>(n)), 0, n - 1);
    parameterName = controller != nullptr ? controller->GetName() : record.mName;
    const XmlNode* chosen = nullptr;
    std::int32_t count = 0;
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (Own(child, "val") == nullptr)
            ThrowRequiredAttribute("val", {});
        if (count == k)
            chosen = child;
        ++count;
    }
    if (count != n || chosen == nullptr)
        KESTOVA_THROW("Number of values node of constant " + name + " doesn't match with nb of discrete values of param " +
                      parameterName + " : " + std::to_string(count) + " vs " + std::to_string(n) + " ");
    return chosen;
}

double UIBuilder::ConstantFromParamNumber(XmlNode* element, const std::string& name)
{
    std::string parameterName;
    const XmlNode* chosen = ConstantValueChild(element, name, parameterName);
    return ArithmeticExpression::evaluate(xml_tools::AttributeText(Own(chosen, "val")), mContext.mConstants);
}

std::string UIBuilder::ConstantFromParamText(XmlNode* element, const std::string& name)
{
    std::string parameterName;
    return xml_tools::AttributeText(Own(ConstantValueChild(element, name, parameterName), "val"));
}

UIBuilder::ParsedFile& UIBuilder::ReadIncludedFile(const std::string& fullPath, const std::string& what)
{
    if (mExtraFiles.size() >= kMaxIncludedFiles)
        KESTOVA_THROW(what + ": more than " + std::to_string(kMaxIncludedFiles) + " files read in one build");
    auto file = std::make_unique<ParsedFile>();
    if (!xml_tools::ReadXMLFile(fullPath, file->document, file->text, false) ||
        file->document.first_node("rootnode") == nullptr)
        KESTOVA_THROW("Node (rootnode in file " + fullPath + ") required not defined ");
    mExtraFiles.push_back(std::move(file));
    return *mExtraFiles.back();
}

void UIBuilder::ReadConstantsFile(XmlNode* node)
{
    const std::string fileName = RequiredOwn(node, "filename");
    const std::string fullPath = FoundPath(fileName);
    CLog::LogMessage("gui", LOG_INFO, "Read xmlfilecomponent ", fullPath);
    if (fullPath.empty())
        return;
    IncludeGuard guard(mIncludeStack, fullPath, "Constants file " + fileName);
    ParsedFile& file = ReadIncludedFile(fullPath, "Constants file " + fileName);
    XmlNode* root = file.document.first_node("rootnode");
    BuildConstantsAndMacrosNode(root->first_node("constants"), false);
    // Only a file that lists resolutions replaces the editor's: a constants file read by a file
    // component (after the main resolutions) would otherwise leave the editor without sizes.
    if (XmlNode* resolutions = root->first_node("resolutions"))
        BuildResolutionsNode(resolutions);
}

// ---- Resolutions ----------------------------------------------------------------------------------

bool UIBuilder::BuildResolutionsNode(XmlNode* node)
{
    mResolutions.clear();
    if (node == nullptr)
        return true;
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (xml_tools::NodeName(child) == "xmlfile") {
            ReadConstantsFile(child);
            break;
        }
        Resolution row;
        row.mName = RequiredOwn(child, "name");
        const XmlAttribute* path = Own(child, "path");
        row.mPath = path != nullptr ? xml_tools::AttributeText(path) : row.mName;
        row.mWidth = static_cast<std::int32_t>(
            ConvertAttributeNumber<std::int32_t>(ArithmeticExpression::evaluate(RequiredOwn(child, "w"), mContext.mConstants), "w"));
        row.mHeight = static_cast<std::int32_t>(
            ConvertAttributeNumber<std::int32_t>(ArithmeticExpression::evaluate(RequiredOwn(child, "h"), mContext.mConstants), "h"));
        if (row.mWidth <= 0 || row.mHeight <= 0)
            KESTOVA_THROW("Resolution " + row.mName + " has no area");
        mResolutions.push_back(std::move(row));
    }
    if (mContext.mSizeParamId != kNoParamId) {
        IParameterController* size = SizeController();
        const std::vector<std::string> names = size != nullptr ? size->GetTextArray() : std::vector<std::string>{};
        if (!mResolutions.empty())
            KestovaImageManager::GetInstance()->SetResolution(mResolutions.back().mPath);
        if (names.size() != mResolutions.size())
            KESTOVA_THROW("The resolutions node doesn't match the size parameter: The number of resolutions is not the same.");
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != mResolutions[i].mName)
                KESTOVA_THROW("The resolutions node doesn't match the size parameter: Got \"" + names[i] +
                              "\" in param, \"" + mResolutions[i].mName + "\" in resolution node.");
        }
    }
    return true;
}

// ---- Predefined styles ----------------------------------------------------------------------------

XmlNode* UIBuilder::KeepCopy(const XmlNode* node, bool applyAliases)
{
    if (mClonedDocuments.size() >= kMaxIncludedFiles * 16)
        KESTOVA_THROW("Too many style copies in one build");
    mClonedDocuments.push_back(std::make_unique<XmlDocument>());
    XmlDocument& document = *mClonedDocuments.back();
    XmlNode* copy = CloneInto(document, node, applyAliases ? &mContext.mStringConstants : nullptr);
    document.append_node(copy);
    return copy;
}

bool UIBuilder::BuildPredefinedStylesNode(XmlNode* node)
{
    if (node == nullptr)
        return true;
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = xml_tools::NodeName(child);
        if (element == "predef-xml-file") {
            LoadPredefinedStylesFile(child);
        } else if (element == "predefined-style") {
            AddPredefinedStyle(child);
        } else if (element == "array") {
            BuildPredefinedStylesArray(child);
        } else if (element == "for") {
            BuildPredefinedStylesFor(child);
        } else {
            KESTOVA_THROW("predefined-styles    - Node not existing    " + element);
        }
    }
    return true;
}

void UIBuilder::BuildPredefinedStylesFor(XmlNode* forNode)
{
    // The templating walk of a scratch parent runs the loop; each element a pass yields is copied
    // with that pass's aliases and read as a styles section of its own.
    XmlDocument& scratch = *mClonedDocuments.emplace_back(std::make_unique<XmlDocument>());
    XmlNode* holder = scratch.allocate_node(rapidxml::node_element, "holder");
    holder->append_node(CloneInto(scratch, forNode, nullptr));
    scratch.append_node(holder);
    // The loop's variables ("src", "src2", ...) keep the last pass's values in the string
    // constants for the rest of the file; they are marked so that a later loop of the same name
    // takes them over. The numeric constants of the passes go with the loop.
    std::vector<std::string> variables;
    for (int k = 1;; ++k) {
        const std::string attribute = k == 1 ? std::string("src") : "src" + std::to_string(k);
        const XmlAttribute* source = Own(forNode, attribute.c_str());
        if (source == nullptr)
            break;
        variables.push_back(xml_tools::AttributeText(source));
    }
    std::map<std::string, std::string> lastTexts;
    ForEachChildNode(
        holder, mContext, {},
        [&](XmlNode* element) {
            for (const std::string& name : variables) {
                if (const auto text = mContext.mStringConstants.find(name); text != mContext.mStringConstants.end())
                    lastTexts[name] = text->second;
            }
            XmlDocument& document = *mClonedDocuments.emplace_back(std::make_unique<XmlDocument>());
            XmlNode* wrapper = document.allocate_node(rapidxml::node_element, "predefined-styles");
            wrapper->append_node(CloneInto(document, element, &mContext.mStringConstants));
            document.append_node(wrapper);
            BuildPredefinedStylesNode(wrapper);
        },
        kTemplatingNone);
    for (const auto& [name, text] : lastTexts) {
        mContext.mStringConstants[name] = text;
        MarkLoopLeftover(mContext, name);
    }
}

void UIBuilder::AddPredefinedStyle(XmlNode* node)
{
    const XmlAttribute* titleAttribute = Own(node, "title");
    if (titleAttribute == nullptr)
        ThrowRequiredAttribute("title", {});
    const std::string title = ReplaceAliases(xml_tools::AttributeText(titleAttribute), mContext.mStringConstants);
    std::string name = title;
    XmlNode* style = node;
    if (const std::size_t colon = title.find(':'); colon != std::string::npos) {
        name = title.substr(0, colon);
        const std::string parent = title.substr(colon + 1);
        const auto found = mContext.mStyles.find(parent);
        if (found == mContext.mStyles.end())
            KESTOVA_THROW("Style    " + parent + " not found in predefined styles so " + name + " can't inherits from");
        XmlNode* merged = KeepCopy(found->second, false);
        XmlDocument& document = *mClonedDocuments.back();
        for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
            if (XmlAttribute* same = merged->first_attribute(a->name(), a->name_size()))
                merged->remove_attribute(same);
            const std::string value = xml_tools::AttributeText(a);
            merged->append_attribute(document.allocate_attribute(document.allocate_string(a->name(), a->name_size()),
                                                                 document.allocate_string(value.c_str(), value.size() + 1),
                                                                 a->name_size(), value.size()));
        }
        if (XmlAttribute* ownTitle = merged->first_attribute("title"))
            merged->remove_attribute(ownTitle);
        style = merged;
    }
    if (mContext.mStyles.count(name) != 0)
        KESTOVA_THROW("Style    " + name + " already found    in predefined styles");
    mContext.mStyles[name] = style;
}

void UIBuilder::RemovePredefinedStyle(XmlNode* node)
{
    if (node->first_attribute() == nullptr)
        return;
    const XmlAttribute* titleAttribute = Own(node, "title");
    if (titleAttribute == nullptr)
        ThrowRequiredAttribute("title", {});
    const std::string title = ReplaceAliases(xml_tools::AttributeText(titleAttribute), mContext.mStringConstants);
    mContext.mStyles.erase(title.substr(0, title.find(':')));
}

void UIBuilder::BuildPredefinedStylesArray(XmlNode* node)
{
    const ArrayDuplicates duplicates = ReplaceNodeGetListOfAliasMap(node, mContext.mConstants);
    for (const auto& [aliases, templateNode] : duplicates) {
        CheckConstantsDefined(aliases, mContext.mStringConstants);
        const XmlNode* styles = templateNode->first_node("predefined-styles");
        if (styles == nullptr)
            KESTOVA_THROW("Node (predefined-styles) required not defined ");
        BuildPredefinedStylesNode(KeepCopy(styles, true));
    }
}

void UIBuilder::LoadPredefinedStylesFile(XmlNode* node)
{
    const std::string fileName = RequiredOwn(node, "filename");
    const std::string fullPath = FoundPath(fileName);
    CLog::LogMessage("gui", LOG_INFO, "Read xmlfilecomponent ", fullPath);
    if (fullPath.empty())
        return;
    IncludeGuard guard(mIncludeStack, fullPath, "Styles file " + fileName);
    ParsedFile& file = ReadIncludedFile(fullPath, "Styles file " + fileName);
    BuildPredefinedStylesNode(file.document.first_node("rootnode")->first_node("predefined-styles"));
}

// ---- Shared components ----------------------------------------------------------------------------

void UIBuilder::AttachMessageManager()
{
    // After the components and the actions: a panel that names its parent goes into it now (the
    // parent is one of the components); every panel takes its layout once the root has its size.
    if (mMessageLine == nullptr || mMessageManagerNode == nullptr)
        return;
    XmlNode* node = std::exchange(mMessageManagerNode, nullptr);
    if (const XmlAttribute* attribute = node->first_attribute("parent")) {
        const std::string name = ReplaceAliases(xml_tools::AttributeText(attribute), mContext.mStringConstants);
        SmartComponent* parent = FindComponent(name);
        if (parent == nullptr)
            KESTOVA_THROW("Couldn't find component " + name + " (parent of messagemanager)");
        PlaceMessageManager(*parent);
    }
    SmartComponent::GetSmartComponentAttribute(node, *mMessageLine, mContext);
    mMessageLine->UpdateAfterChildrenLoading();
}

void UIBuilder::PlaceMessageManager(SmartComponent& parent)
{
    parent.addAndMakeVisible(mMessageLine.get());
}

bool UIBuilder::BuildSharedComponentsNode(XmlNode* node)
{
    CTiming timing("Kestova::JuceKestovaLib::DeclarativeUI::UIBuilder::BuildSharedComponentsNode", LOG_NOTICE);
    ClearSharedObjects();
    if (node == nullptr)
        return true;
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = xml_tools::NodeName(child);
        if (mContext.mRecordUsedNames)
            mContext.mUsedNames.insert(element);
        if (element == "text_tooltip") {
            // After a "messagemanager" the text tooltips move to the bubble; the parameter
            // tooltips stay in the panel.
            auto bubble = std::make_unique<TooltipBubble>();
            auto manager = std::make_unique<TextTooltipManager>(bubble.get());
            mTextTooltipManager = std::move(manager);
            mTooltipBubble = std::move(bubble);
            mContext.mTextTooltipManager = mTextTooltipManager.get();
        } else if (element == "messagemanager") {
            if (mTextTooltipManager != nullptr)
                KESTOVA_THROW("Can't have both \"text_tooltip\" and \"messagemanager\".");
            const MessageLineCreator createLine = WidgetFactory::Standard().GetMessageLineCreator();
            if (createLine == nullptr)
                KESTOVA_THROW("No message line is registered for \"messagemanager\".");
            MessageLine line = createLine(child, "Message Manager", mContext);
            mMessageLine = std::move(line.panel);
            mMessageManager = line.manager;
            mParamTooltipManager = std::move(line.parameterTooltips);
            mTextTooltipManager = std::make_unique<TextTooltipManager>(mMessageLine.get());
            mContext.mMessagePanel = mMessageManager;
            mContext.mParamTooltipManager = mParamTooltipManager.get();
            mContext.mTextTooltipManager = mTextTooltipManager.get();
            // Known by name from now on, so that the components and actions can name it.
            const std::string name = mMessageLine->getName().toStdString();
            if (mContext.mComponents.count(name) != 0)
                KESTOVA_THROW("Component " + name + " already found.");
            mContext.mComponents[name] = mMessageLine.get();
            // Without a parent named, the panel lies on the root under every component built
            // after it; a named parent is one of those, so the panel waits for the components.
            mMessageManagerNode = child;
            if (child->first_attribute("parent") == nullptr)
                PlaceMessageManager(*mRoot);
        } else if (element == "debugtoolbar") {
            mDebugToolbar = true;
        } else if (element == "color_selector") {
            mColorSelector = std::make_unique<ColorSelector>(true);
        } else if (element == "predef-xml-file") {
            LoadPredefinedStylesFile(child);
        } else if (element == "predefined-style") {
            AddPredefinedStyle(child);
        } else if (element == "dialog_midi_assign") {
            // Nothing: the MIDI-assignment dialog is made by its own widget.
        } else if (SharedBindingCreator shared = WidgetFactory::Standard().FindShared(element)) {
            bool unused = false;
            const std::string title = child->first_attribute("title") != nullptr
                                          ? std::string(child->first_attribute("title")->value(),
                                                        child->first_attribute("title")->value_size())
                                          : std::string();
            WidgetRequest request{child, element, title, *this, mContext, unused};
            std::unique_ptr<IViewControlled> binding = shared(request);
            mContext.mSharedBindings.push_back(binding.get());
            mSharedBindings.push_back(std::move(binding));
        } else if (element == "multi_sample_memory") {
            KESTOVA_THROW("sharedcomponent multi_sample_memory is not built yet");
        } else if (!BuildCustomSharedComponent(child)) {
            KESTOVA_THROW("sharedcomponent - Node not existing " + element);
        }
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
