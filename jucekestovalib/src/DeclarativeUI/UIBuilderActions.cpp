// The actions section: the action factory, and the "connect" and "multi_connect" elements that
// join named signals to named slots of components and actions.

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberParse.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ElementHash.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include <array>
#include <chrono>
#include <string_view>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// Every element name the action factory knows; those the actions library does not build yet answer
// "not built yet".
constexpr std::array<std::string_view, 42> kActionNames = {
    "mouse_dispatcher", "signal_dispatcher", "data_dispatcher", "group_dispatcher", "linkedcompparamdispatcher",
    "groupvoicemanager", "param_copier", "exclusive_combobox", "view_linked", "view_linked_controlled",
    "view_linked_group", "modulationmanager", "param_block_selector", "param_block_modifier", "mouseboundsscroll",
    "multienvautozoom", "copyselector", "discrete_signal_converter", "discrete_constant_converter",
    "discrete_param_converter", "positionner", "relative-positionner", "layout", "animated-layout", "animation",
    "knob-mover", "component-animator", "component-flasher", "function-generator", "multicomponentlistener",
    "click_and_drag_selector", "tabbed_group", "resizable_tabbed_group", "sliding_tabbed_group", "env_tabbed_group",
    "envelopepanelmanager", "msegpanelmanager", "localpresetmanager", "abcomparison", "unisonpolyconstrainer",
    "tuto_action", "param_match_show",
};
// The multiple-step component animator, known by its hash.
constexpr std::uint64_t kMultipleStepAnimatorHash = 0x5605117D5C6DEE2Dull;
constexpr auto kActionHashes = SortedHashes(kActionNames);
static_assert(AllDistinct(kActionHashes), "two action names share a hash");
static_assert(ElementNameHash("ms-component-animator") == kMultipleStepAnimatorHash);

// Components that only the main editor has: connections from them are not made in a secondary
// slot's editor.
constexpr std::array<std::string_view, 4> kMainSlotOnly = {"Smart_preset_browser", "Toolbar_Preset_Lib",
                                                           "Toolbar_MidiConfig_AssignOn", "Tutorial"};

bool IsMainSlotOnly(const std::string& name)
{
    for (const std::string_view candidate : kMainSlotOnly) {
        if (candidate == name)
            return true;
    }
    return false;
}

// "subname": a decimal integer prefix above 0.
bool SubnameOn(const XmlAttribute* attribute)
{
    return attribute != nullptr && LenientInt(xml_tools::AttributeText(attribute)) > 0;
}

} // namespace

std::unique_ptr<ISmartComponentListener> UIBuilder::CreateAction(XmlNode* element, const std::string& elementName,
                                                                 const std::string& actionName)
{
    for (const ActionCreator creator : WidgetFactory::Standard().ActionCreators()) {
        if (std::unique_ptr<ISmartComponentListener> action = creator(element, elementName, actionName, *this))
            return action;
    }
    if (!elementName.empty()) {
        const std::uint64_t h = ElementNameHash(elementName);
        if (ContainsHash(kActionHashes, h) || h == kMultipleStepAnimatorHash)
            KESTOVA_THROW("[XML] Action " + elementName + " (title = " + actionName + ") is not built yet");
    }
    return CreateCustomAction(element, actionName);
}

bool UIBuilder::BuildActionsNode(XmlNode* node)
{
    bool result = true;
    mLayoutList.clear();
    ForEachChildNodeWithConstants(
        node, mContext,
        [&](XmlNode* child) {
            std::string elementName(child->name(), child->name_size());
            if (elementName == "actions") {
                BuildActionsNode(child);
                return;
            }
            if (mContext.mRecordUsedNames)
                mContext.mUsedNames.insert(elementName);
            const auto start = std::chrono::steady_clock::now();
            const XmlAttribute* title = child->first_attribute("title");
            if (title == nullptr)
                ThrowRequiredAttribute("title", {});
            const std::string actionName = ReplaceAliases(xml_tools::AttributeText(title), mContext.mStringConstants);
            CLog::LogMessage("gui", LOG_NOTICE, "[XML] Add actions ", elementName, " (", actionName, ")");
            std::unique_ptr<ISmartComponentListener> action;
            if (elementName == "connect") {
                result = BuildConnectNode(child) && result;
            } else if (elementName == "multi_connect") {
                result = BuildMultiConnectNode(child) && result;
            } else {
                action = CreateAction(child, elementName, actionName);
                if (action == nullptr && elementName != "tuto_action")
                    KESTOVA_THROW("Actions - Node not existing " + elementName + " title = " + actionName);
            }
            mActionBuildTimes[elementName] += static_cast<std::int32_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                    .count());
            if (mContext.mComponents.count(actionName) != 0)
                KESTOVA_THROW("Name already used for component " + actionName + ".");
            if (mContext.mActions.count(actionName) != 0)
                KESTOVA_THROW("ComponentListener " + actionName + " already found.");
            if (action != nullptr) {
                mContext.mActions[actionName] = action.get();
                mOwnedActions[actionName] = std::move(action);
            }
        },
        kNumericConstants);
    return result;
}

Signals* UIBuilder::FindSignalsOwner(const std::string& name) const
{
    if (SmartComponent* component = FindComponent(name))
        return component;
    return dynamic_cast<Signals*>(FindAction(name));
}

Slots* UIBuilder::FindSlotsOwner(const std::string& name) const
{
    if (SmartComponent* component = FindComponent(name))
        return component;
    return dynamic_cast<Slots*>(FindAction(name));
}

bool UIBuilder::BuildConnectNode(XmlNode* node)
{
    const XmlAttribute* srcAttribute = node->first_attribute("src");
    if (srcAttribute == nullptr)
        ThrowRequiredAttribute("src", {});
    const std::string source = ReplaceAliases(xml_tools::AttributeText(srcAttribute), mContext.mStringConstants);
    Signals* signals = FindSignalsOwner(source);
    if (mContext.mSlotIndex != 0 && IsMainSlotOnly(source))
        return true;
    if (signals == nullptr)
        KESTOVA_THROW("Connector src (" + source + ") not found on component or listener");
    const auto required = [&](const char* name) {
        const XmlAttribute* attribute = node->first_attribute(name);
        if (attribute == nullptr)
            ThrowRequiredAttribute(name, {});
        return ReplaceAliases(xml_tools::AttributeText(attribute), mContext.mStringConstants);
    };
    const std::string signal = required("signal");
    const std::string slot = required("slot");
    const std::string destination = required("dest");
    const bool subname = SubnameOn(node->first_attribute("subname"));

    if (destination == "*" || subname) {
        const bool all = destination == "*";
        for (const auto& [name, component] : mContext.mComponents) {
            if (component == nullptr || (!all && name.find(destination) == std::string::npos))
                continue;
            if (!SignalConnector(signals, component).Connect(signal, slot))
                KESTOVA_THROW("Cannot connect signal " + signal + " from component  (" + source + ") to slot " + slot +
                              " for component (" + name + ")");
        }
        for (const auto& [name, action] : mContext.mActions) {
            auto* slots = dynamic_cast<Slots*>(action);
            SignalSlotEntry entry;
            if (slots == nullptr || (!all && name.find(destination) == std::string::npos) || !slots->GetSlot(slot, entry))
                continue;
            SignalConnector(signals, slots).Connect(signal, slot);
        }
        return true;
    }
    Slots* slots = FindSlotsOwner(destination);
    if (slots == nullptr)
        KESTOVA_THROW("Component dest (" + destination + ") not found on component or listener");
    if (!SignalConnector(signals, slots).Connect(signal, slot))
        KESTOVA_THROW("Cannot connect signal " + signal + " from component  (" + source + ") to slot " + slot +
                      " for component (" + destination + ")");
    return true;
}

bool UIBuilder::BuildMultiConnectNode(XmlNode* node)
{
    const auto required = [&](const char* name) {
        const XmlAttribute* attribute = node->first_attribute(name);
        if (attribute == nullptr)
            ThrowRequiredAttribute(name, {});
        return ReplaceAliases(xml_tools::AttributeText(attribute), mContext.mStringConstants);
    };
    const std::string signal = required("signal");
    const std::string slot = required("slot");
    bool selfConnection = true;
    if (const XmlAttribute* self = node->first_attribute("self_connection"))
        selfConnection = xml_tools::GetBoolAttribute(self, "multi_connect", mContext.mConstants);

    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name(child->name(), child->name_size());
        const XmlAttribute* attribute = child->first_attribute("name");
        if ((name != "src" && name != "dest") || attribute == nullptr)
            KESTOVA_THROW("[multi_connect] Unknown node " + name + ", or missing name attribute");
        (name == "src" ? sources : destinations)
            .push_back(ReplaceAliases(xml_tools::AttributeText(attribute), mContext.mStringConstants));
    }
    if (sources.empty() || destinations.empty())
        KESTOVA_THROW("[multi_connect] Missing sources or destinations");
    for (const std::string& source : sources) {
        for (const std::string& destination : destinations) {
            if (!selfConnection && source == destination)
                continue;
            Signals* signals = FindSignalsOwner(source);
            if (mContext.mSlotIndex != 0 && IsMainSlotOnly(source))
                return true;
            if (signals == nullptr)
                KESTOVA_THROW("[multi_connect] Connector src (" + source + ") not found on component or listener");
            Slots* slots = FindSlotsOwner(destination);
            if (slots == nullptr)
                KESTOVA_THROW("[multi_connect] Component dest (" + destination + ") not found on component or listener");
            if (!SignalConnector(signals, slots).Connect(signal, slot))
                KESTOVA_THROW("[multi_connect] Cannot connect signal " + signal + " from component  (" + source +
                              ") to slot " + slot + " for component (" + destination + ")");
        }
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
