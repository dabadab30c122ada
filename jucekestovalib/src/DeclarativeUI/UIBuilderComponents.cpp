// The component tree: the walk of the "components" section, the XML-file components that pull in
// further GUI XML files, the registration of every component, and the widget factory.

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "basictools/log/Timing.h"
#include "basictools/resources/Resources.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ElementHash.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderFiles.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
// Every parameter widget shows its value in the message line (the builder wires it up).

#include <array>
#include <chrono>
#include <string_view>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

std::int64_t MicrosecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

// Children that their parent widget reads itself.
constexpr std::array<std::string_view, 7> kPassedOver = {"graphics", "multiple_params", "input-submenu",
                                                         "output-submenu", "submenu", "signals", "point"};

// Generated files that a secondary slot's editor does not read at all.
constexpr std::array<std::string_view, 2> kSkippedInSecondarySlots = {"gui_xml/gui-tuto-instrument-view-generated.xml",
                                                                      "gui_xml/gui-macro-generated.xml"};
// Generated files whose actions a secondary slot's editor does not build.
constexpr std::array<std::string_view, 14> kNoActionsInSecondarySlots = {
    "gui_xml/gui-preset-info-generated.xml",
    "gui_xml/gui-side-panel-generated.xml",
    "gui_xml/gui-about-generated.xml",
    "gui_xml/QW7-tutorial-generated.xml",
    "gui_xml/gui-tuto-generated.xml",
    "gui_xml/gui-preset-save-generated.xml",
    "gui_xml/gui-preset-browser-generated.xml",
    "gui_xml/gui-preset-browser-common-generated.xml",
    "gui_xml/gui-preset-browser-with-info-generated.xml",
    "gui_xml/gui-toolbar-generated.xml",
    "gui_xml/gui-bottom-toolbar-generated.xml",
    "gui_xml/gui-preset-browser-common-overriden.xml",
    "gui_xml/gui-preset-browser-with-info-overriden.xml",
    "gui_xml/gui-preset-info-overriden.xml",
};

template <std::size_t N>
bool IsOneOf(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (const std::string_view candidate : names) {
        if (candidate == name)
            return true;
    }
    return false;
}

// Every element name the widget factory knows. The rows of widgets that this build does not make
// yet answer "not built yet" rather than "Node not existing", so a file written for the whole
// widget set reads as incomplete, not wrong.
constexpr std::array<std::string_view, 168> kWidgetNames = {
    "smartcomponent", "label", "tuto_title", "smartcomponentover", "smartcomponentmousegroup",
    "dropcomponentmousegroup", "aboutpanel", "cpumeter", "toplevel", "window", "message-popup", "dialog",
    "okcanceldialog", "sample-missing-popup", "opengl-smartcomponent", "logger_output", "button", "icon-button",
    "buttoncontrolled", "icon-buttoncontrolled", "circularbutton", "confirmationbutton", "modbutton", "combobox",
    "combobox-custom", "textbox", "spinner", "knob", "fader", "hoverable_knob", "double_knob", "double_fader",
    "keyboard", "soft-keyboard", "led", "vumeter", "statusbar", "circularstatusbar", "progressbar", "ribbon",
    "sclist", "dynalist", "file_navigator", "filedroptarget", "resizablecornercomponent", "zoomablecomponent",
    "velmo-wavedrawer", "undosystemdisplay", "undosystemdisplaylist", "webbrowser", "liveclock", "paramtext",
    "param-label", "custom-shaped-component", "blurable-component", "shadower", "glower", "windowresizerbutton",
    "windowresizerbuttoncontrolled", "envelopeeditor", "multisegment", "loopablemultisegment", "notecurveeditor",
    "modulation-curve", "curve-editor", "curve-small-view", "param-eq", "velocitycurveeditor",
    "browsablevelocityeditor", "basiccurveeditor", "adsrenvelope", "envelopemixer", "graduation", "timeruler",
    "syncedtimeruler", "waveformdisplay", "softvumeter", "imagevumeter", "vumeterclip", "vumeterpeak", "opengl_knob",
    "opengl_oscilloscope", "oscilloscope", "distortion-screen", "reverb-screen", "step-sequencer", "effect-pedals",
    "keyboardselector", "modulemanager", "vocalfilter", "multibandeq", "joystick", "matrixline", "matrixhighlight",
    "stomps", "stomp-cable", "cableinput", "cableoutput", "cablemanager", "stackable_cableinput",
    "stackable_cableoutput", "spectrum", "circular-bands-view", "feedbacktracer", "streamfeedbacktracer",
    "histogram", "pianoroll", "rangeselector", "partialselector", "copyicon", "xyparameterpin",
    "eight-positions-keyboard", "voicemodulator", "msegpresetbrowser", "localpresetcombobrowser",
    "localpresetcombobrowser_controlled", "presetloader", "presetmultiloader", "presetbrowser", "preset-viewer",
    "preset-save-popup", "search-result-dialog", "presetbrowserresultlist", "presetbrowserresultlistheader",
    "browser_toolbar_preset", "simple_browser_toolbar_preset", "browsercombobox", "smartsearchbar",
    "smartsearchbarpresetbrowser", "smartfilledcomponent", "smartfilledicon", "smartfilledtypes",
    "activefilterscomponent", "simplefilledcomponent", "smartfilledwithimage", "smartfilledbank",
    "editablesmartfilledcomponent", "editablebutton", "droppresetcomponent", "filteritem", "playlistcomponent",
    "liveplaylistpanel", "liveplaylistcomponent", "project-list", "project-panel", "project-save-popup",
    "toolbar_midiconfig", "midiassignmentresultlist", "midiassignmentresultlistheader", "sampleloader",
    "samplebrowser", "samplelist", "samplebanklist", "sampleviewer", "samplewaveformviewer", "samplemarker",
    "tuto-list", "tuto_text_display", "tuto_zones_selection", "tuto_focus_component", "highlight_overlay",
    "highlightcontainer", "highlightmenu", "soundstore", "pack-info-viewer", "purchasablepacksfilter",
    "storeresultlist", "storeresultlistheader",
};
constexpr auto kWidgetHashes = SortedHashes(kWidgetNames);
static_assert(AllDistinct(kWidgetHashes), "two widget names share a hash");
static_assert(!ContainsHash(kWidgetHashes, kTextBoxAliasHash), "the text box alias hash names another widget");

[[noreturn]] void ThrowNotBuiltYet(const std::string& kind, const std::string& elementName, const std::string& name)
{
    KESTOVA_THROW("[XML] " + kind + " " + elementName + " (title = " + name + ") is not built yet");
}

} // namespace

// ---- The walk -------------------------------------------------------------------------------------

bool UIBuilder::BuildChildren(XmlNode* node, SmartComponent* parent, int depth)
{
    ForEachChildNode(
        node, mContext, {},
        [&](XmlNode* child) {
            const std::string_view name(child->name(), child->name_size());
            if (name == "components")
                BuildChildren(child, parent, depth);
            else if (name != "params")
                BuildComponentNode(child, parent, depth);
        },
        kNumericConstants | kTimeArrays);
    return true;
}

void UIBuilder::BuildComponentNode(XmlNode* node, SmartComponent* parent, int depth)
{
    const std::string elementName = xml_tools::NodeName(node);
    if (mContext.mRecordUsedNames)
        mContext.mUsedNames.insert(elementName);
    if (IsOneOf(kPassedOver, elementName))
        return;
    if (elementName == "xmlfile_component") {
        BuildXMLFileComponentNode(parent, depth, node);
        return;
    }
    if (depth >= kMaxComponentDepth)
        KESTOVA_THROW("[XML] Components nested deeper than " + std::to_string(kMaxComponentDepth) + " levels (" +
                      elementName + ")");
    if (++mComponentCount > kMaxComponents)
        KESTOVA_THROW("[XML] More than " + std::to_string(kMaxComponents) + " components in one editor");
    auto start = std::chrono::steady_clock::now();
    const XmlAttribute* title = node->first_attribute("title");
    if (title == nullptr)
        KESTOVA_THROW(elementName + ": Attribute (title) required not defined. Parent: " +
                      parent->getName().toStdString());
    const std::string componentName = ReplaceAliases(xml_tools::AttributeText(title), mContext.mStringConstants);
    bool buildChildren = true;
    std::unique_ptr<SmartComponent> widget = CreateComponent(node, elementName, componentName, buildChildren);
    if (widget == nullptr)
        KESTOVA_THROW("[XML] " + std::string(4 * static_cast<std::size_t>(depth), ' ') + "(" + std::to_string(depth) +
                      ") Node not existing " + elementName + " title = " + componentName);
    SmartComponent* built = widget.get();
    RegisterComponent(parent, std::move(widget), node);
    std::int32_t& time = mComponentBuildTimes[elementName];
    time += static_cast<std::int32_t>(MicrosecondsSince(start));
    if (buildChildren)
        BuildChildren(node, built, depth + 1);
    start = std::chrono::steady_clock::now();
    built->UpdateAfterChildrenLoading();
    mComponentBuildTimes[elementName] += static_cast<std::int32_t>(MicrosecondsSince(start));
}

void UIBuilder::RegisterComponent(SmartComponent* parent, std::unique_ptr<SmartComponent> child, XmlNode* element)
{
    SmartComponent* component = child.get();
    component->setVisible(true);
    parent->addChildComponent(component, -1);
    component->AttachToRootView();
    ResetReservedNumberConstants();
    // Until it joins the parent's list the child is owned here: a failing attribute takes it down.
    SmartComponent::GetSmartComponentAttribute(element, *component, mContext);
    if (mTextTooltipManager != nullptr && !component->GetTooltipText().empty())
        mTextTooltipManager->Watch(component, component);
    if (auto* binding = dynamic_cast<IViewControlled*>(component)) {
        // Every parameter widget carries its learn marks (drawn over it in MIDI learn) ...
        binding->InitMidiAssignables(mMidiManager, component);
        // ... and shows its value in the message line unless "param-tooltip" is 0.
        const XmlAttribute* tooltip = element->first_attribute("param-tooltip");
        if (mContext.mParamTooltipManager != nullptr &&
            (tooltip == nullptr || ArithmeticExpression::evaluate(xml_tools::AttributeText(tooltip), mContext.mConstants) > 0.0)) {
            // Whether the panel's popup shows beside it: the widget's own default unless the
            // element says.
            ApplyTooltipPopupAttribute(element, component->getName().toStdString(), mContext, *binding);
            mContext.mParamTooltipManager->Watch(component, binding);
        }
    }
    const std::string name = component->getName().toStdString();
    parent->AddSmartChild(std::move(child));
    // The entry just added (a search by name would cost the whole sibling list per component).
    SmartComponent* registered = component;
    if (mContext.mComponents.count(name) != 0)
        KESTOVA_THROW("Component " + name + " already found.");
    mContext.mComponents[name] = registered;
    // A component built while the debug tools or the tutorial editor listen reports to them too:
    // a file component rebuilt meanwhile would otherwise not report its clicks.
    if (mDebugToolsListener != nullptr)
        registered->AddListener(mDebugToolsListener);
    if (mTutorialEditorListener != nullptr)
        registered->AddListener(mTutorialEditorListener);
    registered->SetBuildFlags(mBuildFlags);
}

void UIBuilder::BuildXMLFileComponentNode(SmartComponent* parent, int depth, XmlNode* node)
{
    const XmlAttribute* title = node->first_attribute("title");
    if (title == nullptr)
        ThrowRequiredAttribute("title", {});
    const std::string name = ReplaceAliases(xml_tools::AttributeText(title), mContext.mStringConstants);
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element)
            KESTOVA_THROW("XML File component " + name + " Should not have children");
    }
    CTiming timing("XML File component " + name, LOG_INFO);
    const XmlAttribute* fileAttribute = node->first_attribute("filename");
    const std::string fileName =
        fileAttribute != nullptr ? ReplaceAliases(xml_tools::AttributeText(fileAttribute), mContext.mStringConstants) : std::string();
    if (mContext.mSlotIndex != 0 && IsOneOf(kSkippedInSecondarySlots, fileName)) {
        parent->AddSmartChild(std::make_unique<SmartComponent>(name));
        return;
    }
    std::string fullPath;
    if (std::string folder; !fileName.empty() && Resources::GetInstance()->FindResourceFile(fileName, folder, true))
        fullPath = folder + fileName;
    if (!fullPath.empty() && KestovaImageManager::GetInstance()->GetCaseCheck())
        KestovaImageManager::GetInstance()->CheckPathCase(fullPath, false);
    CLog::LogMessage("gui", LOG_INFO, "Read xmlfilecomponent ", fullPath);
    if (fullPath.empty())
        KESTOVA_THROW("File \"" + fileName + "\" not found. Absolute path : " + fullPath);
    IncludeGuard guard(mIncludeStack, fullPath, "XML File component " + name);
    ParsedFile& file = ReadIncludedFile(fullPath, "XML File component " + name);
    XmlNode* root = file.document.first_node("rootnode");

    BuildConstantsAndMacrosNode(root->first_node("constants"), false);
    XmlNode* styles = root->first_node("predefined-styles");
    BuildPredefinedStylesNode(styles);
    XmlNode* components = root->first_node("components");
    if (components == nullptr)
        KESTOVA_THROW("Node (components in file " + fullPath + ") required not defined ");
    if (components->first_attribute() != nullptr) {
        auto holder = std::make_unique<SmartComponent>(name);
        SmartComponent* built = holder.get();
        RegisterComponent(parent, std::move(holder), components);
        BuildChildren(components, built, depth);
        built->UpdateAfterChildrenLoading();
    } else {
        BuildChildren(components, parent, depth);
    }
    if (styles != nullptr) {
        ForEachChildNode(
            styles, mContext, {},
            [&](XmlNode* child) {
                const std::string element = xml_tools::NodeName(child);
                if (element == "predefined-style")
                    RemovePredefinedStyle(child);
                else if (element != "predef-xml-file")
                    KESTOVA_THROW("predefined-styles    - Node not existing    " + element);
            },
            kTemplatingNone);
    }
    if (XmlNode* actions = root->first_node("actions")) {
        if (mContext.mSlotIndex != 0 && IsOneOf(kNoActionsInSecondarySlots, fileName))
            parent->AddSmartChild(std::make_unique<SmartComponent>(name));
        else
            BuildActionsNode(actions);
    }
}

// ---- The widget factory ---------------------------------------------------------------------------

bool UIBuilder::CreateSlider(std::unique_ptr<SmartComponent>& slider, XmlNode* element, const std::string& elementName,
                             const std::string& componentName)
{
    const WidgetCreator creator = WidgetFactory::Standard().FindFamily(elementName);
    if (creator == nullptr)
        return false;
    bool readsItsChildren = false;
    WidgetRequest request{element, elementName, componentName, *this, mContext, readsItsChildren};
    slider = creator(request);
    return true;
}

std::unique_ptr<SmartComponent> UIBuilder::CreateComponent(XmlNode* element, const std::string& elementName,
                                                           const std::string& componentName, bool& buildChildren)
{
    if (!elementName.empty()) {
        const std::uint64_t h = ElementNameHash(elementName);
        if (const WidgetCreator creator = WidgetFactory::Standard().Find(h)) {
            WidgetRequest request{element, elementName, componentName, *this, mContext, buildChildren};
            return creator(request);
        }
        if (ContainsHash(kWidgetHashes, h))
            ThrowNotBuiltYet("Widget", elementName, componentName);
    }
    std::unique_ptr<SmartComponent> slider;
    if (CreateSlider(slider, element, elementName, componentName)) {
        buildChildren = false;
        return slider;
    }
    return CreateCustomComponent(element, componentName);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
