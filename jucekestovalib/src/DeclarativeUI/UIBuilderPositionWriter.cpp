// The builder's development tools on its GUI XML files: the position writer, which puts a moved
// component's position back into the file that declares it, and the tutorial check.

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/log/Timing.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/IScreenCheck.h"

#include <string_view>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

std::string_view NameOf(const XmlNode* node)
{
    return {node->name(), node->name_size()};
}

XmlNode* RequiredChild(XmlNode* parent, const char* name)
{
    XmlNode* child = parent->first_node(name);
    if (child == nullptr)
        KESTOVA_THROW(std::string("Node (") + name + ") required not defined ");
    return child;
}

// Rewrites `attribute` with `value` in decimal (its text lives in the document's own memory).
void SetNumber(XmlDocument& document, XmlAttribute* attribute, int value)
{
    const std::string text = std::to_string(value);
    attribute->value(document.allocate_string(text.c_str(), text.size() + 1), text.size());
}

// The right (or bottom) edge of the component's previous sibling among its nearest smart
// ancestor's children; 0 for the first child or without such an ancestor.
int PreviousSiblingEdge(const SmartComponent& component, bool horizontal)
{
    const auto* parent = component.findParentComponentOfClass<SmartComponent>();
    if (parent == nullptr)
        return 0;
    const SmartComponent* previous = nullptr;
    for (const SmartComponent::ChildEntry& entry : parent->GetChildEntries()) {
        if (entry.mChild.get() == &component)
            break;
        previous = entry.mChild.get();
    }
    if (previous == nullptr)
        return 0;
    return horizontal ? previous->getRight() : previous->getBottom();
}

// One axis: the first of the absolute, offset and centre attributes that the element has.
void WriteAxis(XmlDocument& document, XmlNode* element, const SmartComponent& component, bool horizontal, double f)
{
    const int position = horizontal ? component.getX() : component.getY();
    const int size = horizontal ? component.getWidth() : component.getHeight();
    if (XmlAttribute* absolute = element->first_attribute(horizontal ? "x" : "y")) {
        SetNumber(document, absolute, static_cast<int>(position * f));
    } else if (XmlAttribute* offset = element->first_attribute(horizontal ? "offset-x" : "offset-y")) {
        SetNumber(document, offset, static_cast<int>((position - PreviousSiblingEdge(component, horizontal)) * f));
    } else if (XmlAttribute* centre = element->first_attribute(horizontal ? "center-x" : "center-y")) {
        SetNumber(document, centre, static_cast<int>(size * f * 0.5 + position * f));
    }
}

} // namespace

XmlNode* UIBuilder::FindComponentNode(const SmartComponent* component, XmlNode* node)
{
    if (component == nullptr || node == nullptr)
        return nullptr;
    const std::string name = component->getName().toStdString();
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (const XmlAttribute* title = child->first_attribute("title");
            title != nullptr && std::string_view(title->value(), title->value_size()) == name)
            return child;
        if (XmlNode* found = FindComponentNode(component, child))
            return found;
    }
    return nullptr;
}

void UIBuilder::CollectXMLFileComponentFiles(XmlNode* node, std::vector<std::string>& files)
{
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (NameOf(child) != "xmlfile_component") {
            CollectXMLFileComponentFiles(child, files);
            continue;
        }
        const XmlAttribute* file = child->first_attribute("filename");
        if (file == nullptr)
            KESTOVA_THROW("Attribute (filename) required not defined");
        const std::string name(file->value(), file->value_size());
        std::string folder;
        if (Resources::GetInstance()->FindResourceFile(name, folder))
            files.push_back(folder + name);
        else
            KLOG_AT("gui", LOG_ERROR, "Could not get xml file: ", name);
    }
}

bool UIBuilder::SaveComponentBoundsInFile(SmartComponent* component, const std::string& path)
{
    if (component == nullptr)
        return false;
    XmlDocument document;
    std::string text;
    // (The full mode keeps the declaration and the comments for the rewrite.)
    xml_tools::ReadXMLFile(path, document, text, true);
    XmlNode* root = document.first_node("rootnode");
    if (root == nullptr) {
        KLOG_AT("gui", LOG_ERROR, " Error on opening XML document ", path);
        KESTOVA_THROW("Node (rootnode) required not defined ");
    }
    CTiming timing("BuildComponentsNode", LOG_DEBUG);
    XmlNode* components = RequiredChild(root, "components");
    XmlNode* element = FindComponentNode(component, components);
    if (element == nullptr) {
        std::vector<std::string> files;
        CollectXMLFileComponentFiles(components, files);
        for (const std::string& file : files)
            if (SaveComponentBoundsInFile(component, file))
                return true;
        return false;
    }
    double displayScale = 1.0;
    if (mRoot != nullptr)
        if (const juce::Displays::Display* display =
                juce::Desktop::getInstance().getDisplays().getDisplayForPoint(mRoot->getScreenPosition()))
            displayScale = display->scale;
    const double f = mScale > 0.0f ? displayScale / static_cast<double>(mScale) : displayScale;
    WriteAxis(document, element, *component, true, f);
    WriteAxis(document, element, *component, false, f);
    if (!xml_tools::WriteDocumentToFile(path, &document)) {
        KLOG_AT("gui", LOG_ERROR, "Could not write the position of ", component->getName().toStdString(), " into ", path);
        return false;
    }
    return true;
}

void UIBuilder::SaveComponentBoundsInFile(SmartComponent* component)
{
    try {
        if (!SaveComponentBoundsInFile(component, mGuiPath))
            KLOG_AT("gui", LOG_ERROR, "No GUI XML file declares ",
                    component != nullptr ? component->getName().toStdString() : std::string("(none)"));
    } catch (const std::exception& error) {
        KLOG_AT("gui", LOG_ERROR, "Could not save the component's position: ", error.what());
    }
}

bool UIBuilder::CheckTutorialsAreValid()
{
    // Every action that can check itself is asked, whatever its title: the shipped GUI names its
    // tutorial player "Tutorial", and a check bound to one fixed title would check nothing there.
    // Its failure text names the tutorial and then what failed in it.
    for (const auto& [name, listener] : mContext.mActions) {
        auto* check = dynamic_cast<IScreenCheck*>(listener);
        if (check == nullptr)
            continue;
        std::string error = check->CheckAgainstScreen();
        if (!error.empty()) {
            mLastError = std::move(error);
            KLOG_AT("gui", LOG_ERROR, mLastError);
            return false;
        }
    }
    return true;
}

void UIBuilder::ReportComponentClicksTo(ISmartComponentListener* listener)
{
    for (const auto& [name, component] : mContext.mComponents) {
        if (component == nullptr)
            continue;
        if (mClickReportListener != nullptr)
            component->RemoveListener(mClickReportListener);
        if (listener != nullptr)
            component->AddListener(listener);
    }
    mClickReportListener = listener;
}

SmartComponent* UIBuilder::GetSelectedComponent() const
{
    const auto* selector = dynamic_cast<const IComponentSelector*>(mClickReportListener);
    return selector != nullptr ? selector->GetSelectedComponent() : nullptr;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
