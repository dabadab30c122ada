// The controller description file: its reader with every rule it checks.

#include "wrapperlib/src/Midi/ControllerMessages.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>

namespace Kestova::WrapperLib {

namespace {

// Turns the XML description of MIDI controllers into ControllerDesc records and installs them as
// the live list. LoadControllersFile reads the document and hands its root to LoadMIDIControllers,
// which builds each controller through ParseController, ParseControllerActions and
// ParseActionItems; these throw a CException at the first rule broken. The new list is built
// aside, then swapped in with the worker stopped, because mCurrent and the queued sends point into
// mControllers. ParseControllerNames is a separate, lighter pass that reads names only and changes
// no state.
constexpr const char* kTypeTexts[OutputMidiManager::kActionTypeCount] = {
    "set_value", "set_led", "set_led_color", "lcd", "send_current_values", "rpn", "nrpn"};

// Leading blanks and a sign accepted, conversion stops at the first invalid character; none when
// no digit was read or the number does not fit 32 bits.
std::optional<std::uint32_t> ParseUnsigned(const std::string& text)
{
    // Since strtoull wraps a minus sign, "-1" becomes the largest 64-bit value and is refused by
    // the 32-bit limit below. "12abc" gives 12, and "abc" gives none because end stays at begin.
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno must be cleared first: strtoull sets it on overflow but never resets it, so an older
    // ERANGE would make a good number look too large.
    errno = 0;
    const unsigned long long value = std::strtoull(begin, &end, 10);
    if (end == begin || errno == ERANGE || value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The base follows the prefix: 0x or 0X hexadecimal, a leading 0 octal, else decimal.
std::optional<std::int32_t> ParseSignedAnyBase(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 lets strtoll choose the base: "0x7F" gives 127, "010" gives 8, and "08" gives 0
    // because 8 is no octal digit and the conversion stops there.
    const long long value = std::strtoll(begin, &end, 0);
    if (end == begin || errno == ERANGE || value > std::numeric_limits<std::int32_t>::max()
        || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

const XmlAttribute* Attribute(const XmlNode* node, const char* name)
{
    return xml_tools::FindAttribute(node, name);
}

// The fallback serves only a missing attribute; one that is present goes to GetBoolAttribute,
// whatever its text.
bool BoolAttribute(const XmlNode* node, const char* name, bool fallback)
{
    const XmlAttribute* attribute = Attribute(node, name);
    if (attribute == nullptr)
        return fallback;
    return xml_tools::GetBoolAttribute(attribute, xml_tools::NodeName(node));
}

// Collects the values of an attribute that is repeated on one element, in document order; the
// result is empty when the node lacks it.
std::vector<std::string> AllValues(const XmlNode* node, const char* name)
{
    std::vector<std::string> values;
    for (const XmlAttribute* a = node->first_attribute(name); a != nullptr; a = a->next_attribute(name))
        values.push_back(xml_tools::AttributeText(a));
    return values;
}

// Visits direct children only, in document order. A return inside visit skips just that child,
// while an exception ends the walk and reaches the caller.
template <typename Visit>
void ForEachChild(const XmlNode* node, const char* name, Visit visit)
{
    for (const XmlNode* child = node->first_node(name); child != nullptr; child = child->next_sibling(name))
        visit(child);
}

// Version-2 SysEx messages carry the item as one data byte.
bool IsSysExItemAction(std::uint32_t type, std::uint32_t version)
{
    // The comparison relies on the order of ActionType: set_value, set_led and set_led_color are 0
    // to 2, so a type inserted among them would change which item ids get limited to 127.
    return version == 2 && type <= OutputMidiManager::kSetLedColor;
}

} // namespace

const char* OutputMidiManager::ActionTypeText(std::uint32_t type)
{
    return type < kActionTypeCount ? kTypeTexts[type] : "";
}

std::uint32_t OutputMidiManager::ParseActionType(const XmlNode* node, const ControllerDesc& controller) const
{
    const std::string type = xml_tools::GetRequiredAttribute(node, "type");
    // The position in kTypeTexts is the type itself, so the table must keep the order of the
    // ActionType enum. The match is exact, case included.
    for (std::uint32_t index = 0; index < kActionTypeCount; ++index)
        if (type == kTypeTexts[index])
            return index;
    KESTOVA_THROW(controller.name + ": Unknown midi message type '" + type + "'");
}

std::uint32_t OutputMidiManager::ParseProtocolVersion(const XmlNode* node, std::uint32_t type,
                                                      const ControllerDesc& controller) const
{
    // These three types have a single form: their version is fixed at 1 and a "version" attribute
    // on the node is not even read.
    if (type == kSendCurrentValues || type == kRpn || type == kNrpn)
        return 1;
    const std::string text = xml_tools::GetRequiredAttribute(node, "version");
    const std::optional<std::uint32_t> version = ParseUnsigned(text);
    if (!version)
        KESTOVA_THROW(controller.name + ": Bad version for action node: '" + text + "'");
    // Besides refusing unknown versions, this keeps the table index below in range: version 0 with
    // type 0 would wrap around to a huge index.
    if (*version < 1 || *version > kMaxProtocolVersion)
        KESTOVA_THROW(controller.name + ": Bad version for action node: '" + text + "'. Max version is "
                      + std::to_string(kMaxProtocolVersion));
    // The handler table has two slots per type, one for each protocol version. For lcd (3) in
    // version 2 the index is 3 * 2 + 2 - 1 = 7; an empty slot means that the pair has no encoding.
    if (kActionHandlers[type * 2 + *version - 1] == nullptr)
        KESTOVA_THROW(controller.name + ": Action '" + kTypeTexts[type] + "' not supported by protocol version "
                      + std::to_string(*version));
    return *version;
}

std::uint32_t OutputMidiManager::ParseActionParam(const XmlNode* node, const ControllerDesc& controller,
                                                  const ParamNameResolver& resolver) const
{
    const std::string name = xml_tools::GetRequiredAttribute(node, "param");
    // -1 is the lookup's "unknown"; an internal parameter's id (bit 31 set, the hardware display's
    // among them) reads as another negative number.
    const std::int32_t id = resolver ? resolver(name) : -1;
    // Only -1 is refused, not every negative number, since internal ids are negative here. Letting
    // -1 through would also turn it into 0xFFFFFFFF, which is kNoParam, and the action would pass
    // for an init action. An empty resolver ends here too.
    if (id == -1)
        KESTOVA_THROW(controller.name + ": bad parameter name: " + name);
    return static_cast<std::uint32_t>(id);
}

// Fills in what single and grouped actions have in common: type, version, on value, transmit mode
// and items. The caller must set action.paramId first, because it decides the wording of errors
// and whether the item count is compared with the parameter's.
void OutputMidiManager::ParseActionItems(const XmlNode* node, ActionDesc& action, std::uint32_t type,
                                         std::uint32_t version, const std::string& paramName,
                                         const ControllerDesc& controller) const
{
    const std::string& name = controller.name;
    action.type = type;
    action.version = version;

    if (const XmlAttribute* onValue = Attribute(node, "onvalue")) {
        if (type == kLcd || type == kSendCurrentValues)
            KESTOVA_THROW(name + ": " + kTypeTexts[type] + ": can't have 'onvalue' attribute.");
        const std::string text = xml_tools::AttributeText(onValue);
        const std::optional<std::int32_t> value = ParseSignedAnyBase(text);
        if (!value)
            KESTOVA_THROW(name + ": Bad onvalue: " + text);
        // The lower bound also protects the marker -1, which in ActionDesc means that no on value
        // was given. "0x7F" is accepted as 127, "0x80" is refused as 128.
        if (*value < 0 || *value > 127)
            KESTOVA_THROW(name + ": onvalue must be between 0 and 127.");
        action.onValue = *value;
    }

    const XmlAttribute* fromCC = Attribute(node, "transmitfromcc");
    const XmlAttribute* onlyFromCC = Attribute(node, "onlyfromcc");
    // Both attributes write the same transmitMode field, so giving the two together is refused
    // even when one of them is "0".
    if (fromCC != nullptr && onlyFromCC != nullptr)
        KESTOVA_THROW(name + ": can't have both transmitfromcc and onlyfromcc.");
    // Only the exact text "1" turns a mode on. Any other text, "true" included, gives
    // kTransmitNormal, the same as leaving the attribute out.
    if (fromCC != nullptr)
        action.transmitMode = xml_tools::AttributeText(fromCC) == "1" ? kTransmitFromCC : kTransmitNormal;
    else if (onlyFromCC != nullptr)
        action.transmitMode = xml_tools::AttributeText(onlyFromCC) == "1" ? kTransmitOnlyFromCC : kTransmitNormal;

    const XmlAttribute* itemId = Attribute(node, "itemid");
    const XmlNode* firstItem = node->first_node("item");
    // A display text or a request for all current values addresses no item, so these types end
    // here and skip the item rules below.
    if (type == kLcd || type == kSendCurrentValues) {
        if (itemId != nullptr || firstItem != nullptr)
            KESTOVA_THROW(name + ": " + kTypeTexts[type] + " action can't have an itemid attribute or a list of items.'");
        return;
    }
    const std::string owner = action.paramId != kNoParam ? ": action on param " + paramName : ": action on init ";
    if (itemId != nullptr && firstItem != nullptr)
        KESTOVA_THROW(name + owner + ": can't have an itemid attribute and a list of items'");
    // Reads an id for the single attribute and for list entries alike, so both obey the same
    // limits. The value must fit the signed field it is stored in. With set_led, itemid 200 passes
    // in version 1 and throws in version 2.
    const auto readItem = [&](const XmlAttribute* attribute) {
        const std::string text = xml_tools::AttributeText(attribute);
        const std::optional<std::uint32_t> value = ParseUnsigned(text);
        if (!value || *value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            KESTOVA_THROW(name + ": Bad itemid: " + text);
        // A status byte inside a SysEx message would end it early and start another message.
        if (IsSysExItemAction(type, version) && *value > 127)
            KESTOVA_THROW(name + ": itemid " + text + " is beyond 127: a version 2 message carries it in one data byte.");
        return static_cast<std::int32_t>(*value);
    };
    // A single item id ends the reading: the comparison with the parameter's item count further
    // down concerns lists only.
    if (itemId != nullptr) {
        action.itemId = readItem(itemId);
        return;
    }
    if (firstItem == nullptr)
        KESTOVA_THROW(name + owner + ": must have either an itemid attribute or a list of items'");
    ForEachChild(node, "item", [&](const XmlNode* item) {
        const XmlAttribute* id = Attribute(item, "itemid");
        const XmlAttribute* allOff = Attribute(item, "all_items_off");
        // True when both attributes are missing or both are present, so exactly one of them gets
        // past this test.
        if ((id == nullptr) == (allOff == nullptr))
            KESTOVA_THROW(name + ": must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)");
        if (id != nullptr) {
            const std::int32_t value = readItem(id);
            // Zero is reserved in the list for the all_items_off entry, so a literal 0 would
            // silently change its meaning.
            if (value == 0)
                KESTOVA_THROW(name + ": cannot have itemid=0. You must use all_items_off='1' (all others items are off)");
            action.items.push_back(value);
        } else {
            if (xml_tools::AttributeText(allOff) != "1")
                KESTOVA_THROW(name + ": noitem=1 is the only syntax enabled with attribute all_items_off");
            // The entry keeps its place among the others: items 5, all_items_off and 7 become {5,
            // 0, 7}, which counts as three entries in the comparison below.
            action.items.push_back(0);
        }
    });
    if (action.paramId == kNoParam)
        return;
    const ParamInterface& param = mOwner.GetParam(action.paramId);
    // Parameters of type 0 may have a list of any length. For the others the sizes must agree: a
    // parameter with 4 items and a list of 3 throws.
    if (param.GetType() != 0 && param.GetItemCount() != action.items.size())
        KESTOVA_THROW(name + ": nb items (" + std::to_string(action.items.size()) + ") MUST BE EQUAL to param nb items ("
                      + std::to_string(param.GetItemCount()) + ")");
}

// Reads the elements by kind, not in document order: single "action" nodes come first, then
// "actions" groups, then "flags". An "action" written after a group therefore still stands before
// that group's entries in the controller's lists.
void OutputMidiManager::ParseControllerActions(const XmlNode* node, ControllerDesc& controller,
                                               const ParamNameResolver& resolver) const
{
    const std::string& name = controller.name;
    ForEachChild(node, "action", [&](const XmlNode* element) {
        const std::uint32_t type = ParseActionType(element, controller);
        const std::uint32_t version = ParseProtocolVersion(element, type, controller);
        std::string paramName;
        ActionDesc action;
        // The presence of "init" decides, whatever its value, and it wins over "param": a node
        // with both is an init action and its "param" is not read.
        const bool init = Attribute(element, "init") != nullptr;
        if (init) {
            if (type == kLcd)
                KESTOVA_THROW(name + ": lcd action can't be done at init.");
        } else {
            if (Attribute(element, "param") == nullptr)
                KESTOVA_THROW("  " + name + ": single action node requires \"init\" or \"param\" attribute.\n"
                              "  Did you mean \"actions\" instead of \"action\" ?\n");
            paramName = xml_tools::GetRequiredAttribute(element, "param");
            action.paramId = ParseActionParam(element, controller, resolver);
        }
        ParseActionItems(element, action, type, version, paramName, controller);
        (init ? controller.initActions : controller.paramActions).push_back(std::move(action));
    });
    ForEachChild(node, "actions", [&](const XmlNode* group) {
        // Type and version are read once from the group and shared by its children, which give
        // only their own parameter, items and options.
        const std::uint32_t type = ParseActionType(group, controller);
        const std::uint32_t version = ParseProtocolVersion(group, type, controller);
        if (Attribute(group, "init") != nullptr || Attribute(group, "param") != nullptr)
            KESTOVA_THROW("  " + name + ": actions node can't have \"init\" or \"param\" attribute (must be child nodes).\n"
                          "  Did you mean \"action\" instead of \"actions\" ?\n");
        ForEachChild(group, "param", [&](const XmlNode* element) {
            ActionDesc action;
            action.paramId = ParseActionParam(element, controller, resolver);
            ParseActionItems(element, action, type, version, xml_tools::GetRequiredAttribute(element, "param"),
                             controller);
            controller.paramActions.push_back(std::move(action));
        });
        ForEachChild(group, "init", [&](const XmlNode* element) {
            if (type == kLcd)
                KESTOVA_THROW(name + ": lcd or display_value action can't be done at init.");
            ActionDesc action;
            ParseActionItems(element, action, type, version, std::string(), controller);
            controller.initActions.push_back(std::move(action));
        });
    });
    ForEachChild(node, "flags", [&](const XmlNode* element) {
        if (Attribute(element, "display_values") == nullptr)
            return;
        // Each "flags" element that has the attribute sets or clears the bit, so with several of
        // them the last one decides.
        if (BoolAttribute(element, "display_values", false))
            controller.flags |= kFlagDisplayValues;
        else
            controller.flags &= ~kFlagDisplayValues;
    });
}

OutputMidiManager::ControllerDesc OutputMidiManager::ParseController(const XmlNode* node, const std::string& path,
                                                                     const ParamNameResolver& resolver) const
{
    ControllerDesc controller;
    controller.name = xml_tools::GetRequiredAttribute(node, "name");
    // Called only for its check: it throws when no "midiname" is given, whereas AllValues below
    // would just return an empty list.
    xml_tools::GetRequiredAttribute(node, "midiname");
    controller.substringMatch = BoolAttribute(node, "substr", false);
    controller.outputNames = AllValues(node, "midiname");
    if (Attribute(node, "inputname") != nullptr) {
        if (controller.substringMatch)
            KESTOVA_THROW(path + " : if you're using substr attribute, you can't use inputname.");
        controller.inputNames = AllValues(node, "inputname");
    } else {
        controller.inputNames = controller.outputNames;
    }
    // Two "midiname" with one "inputname" throw here; without any "inputname" the lists are copies
    // and the sizes always agree.
    if (controller.inputNames.size() != controller.outputNames.size())
        KESTOVA_THROW(path + ": " + controller.name
                      + " : there must be as much midi input names as output names.(or don't give any input name to use "
                        "the same as output).");
    controller.openOutput = BoolAttribute(node, "openoutput", true);
    controller.synth = BoolAttribute(node, "synth", false);
    controller.midiForward = BoolAttribute(node, "midiforward", false);
    ParseControllerActions(node, controller, resolver);
    return controller;
}

bool OutputMidiManager::LoadMIDIControllers(const XmlNode* root, const std::string& path,
                                            const ParamNameResolver& resolver)
{
    if (root == nullptr) {
        // The worker stops before the list is cleared, because queued sends hold pointers to its
        // actions. mCurrent moves to the empty controller, a member that outlives the list, so
        // that it doesn't point to a destroyed element.
        StopWorker();
        mCurrent.store(&mEmptyController);
        mControllers.clear();
        ReleaseOutput();
        mCurrentControllerName.clear();
        KLOG_AT("midi", LOG_ERROR, " Error on opening XML file : ", path);
        return false;
    }
    if (root->first_node("controller") == nullptr) {
        StopWorker();
        mCurrent.store(&mEmptyController);
        mControllers.clear();
        ReleaseOutput();
        mCurrentControllerName.clear();
        KLOG_AT("midi", LOG_INFO, path, ": no output midi config.");
        // A document without controllers is a valid configuration, hence true, while a null root
        // gives false. Both leave the list empty and no controller selected.
        return true;
    }
    // Everything is read and checked before the live list changes.
    const XmlNode* defaultNode = root->first_node("defaultcontroller");
    if (defaultNode == nullptr)
        KESTOVA_THROW("Node (defaultcontroller) required not defined ");
    const std::string defaultName = xml_tools::GetRequiredAttribute(defaultNode, "name");
    std::vector<ControllerDesc> controllers;
    // Parsing fills a local list, so an exception from any controller leaves the live list, the
    // selection and the running worker untouched.
    ForEachChild(root, "controller", [&](const XmlNode* node) { controllers.push_back(ParseController(node, path, resolver)); });

    // Senders never see the old list go: the worker stops while it changes.
    const bool working = mWorker.joinable();
    StopWorker();
    mCurrent.store(&mEmptyController);
    mControllers = std::move(controllers);
    ReleaseOutput();
    mCurrentControllerName.clear();
    bool found = false;
    for (const ControllerDesc& controller : mControllers)
        found = found || controller.name == defaultName;
    // A default that no controller describes gets an entry of its own, without devices or actions,
    // so that selecting it finds something: default "A" with only "B" described gives the list B,
    // A. It is added before the selection, as growing the vector afterwards could move the element
    // mCurrent points to.
    if (!found) {
        ControllerDesc named;
        named.name = defaultName;
        named.openOutput = false;
        mControllers.push_back(std::move(named));
    }
    SetCurrentControllerByName(defaultName);
    if (working)
        StartWorker();
    return true;
}

bool OutputMidiManager::LoadControllersFile(const std::string& path, const ParamNameResolver& resolver)
{
    try {
        XmlDocument document;
        std::string text;
        const XmlNode* root = xml_tools::ReadXMLFileRoot(path, document, text, false);
        return LoadMIDIControllers(root, path, resolver);
    } catch (const CException& error) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "Error when parsing xml file: ", error.what());
        // The failed parse left the previous controllers in place; loading a null root removes
        // them, so a bad file does not leave an outdated list active. The bare throw then passes
        // the original exception on to the caller.
        LoadMIDIControllers(nullptr, path, resolver);
        throw;
    }
}

std::vector<std::string> OutputMidiManager::ParseControllerNames(const std::string& path) const
{
    XmlDocument document;
    std::string text;
    const XmlNode* root = xml_tools::ReadXMLFileRoot(path, document, text, false);
    if (root == nullptr) {
        KLOG_AT("midi", LOG_ERROR, " Error on opening XML file : ", path);
        return {};
    }
    if (root->first_node("controller") == nullptr) {
        KLOG_AT("midi", LOG_INFO, path, ": no MIDI controller.");
        return {};
    }
    const XmlNode* defaultNode = root->first_node("defaultcontroller");
    if (defaultNode == nullptr)
        KESTOVA_THROW("Node (defaultcontroller) required not defined ");
    // The default's name leads the result and normally appears again at its own place: controllers
    // A and B with default B give B, A, B. Whether the default is among the controllers is not
    // checked here.
    std::vector<std::string> names{xml_tools::GetRequiredAttribute(defaultNode, "name")};
    ForEachChild(root, "controller", [&](const XmlNode* node) { names.push_back(xml_tools::GetRequiredAttribute(node, "name")); });
    return names;
}

} // namespace Kestova::WrapperLib
