/*
 * Turns an index into a typed signal by looking it up in a table of entries read from XML. The
 * index comes from a connected signal, from a fixed constant or from one or two discrete
 * parameters; Convert finds the entry and Emit fires the one signal that fits the table's type.
 * Create builds the converter for the given kind, then connects its input and last its output, an
 * order the constant converter depends on. The parameter converter also works backwards, setting
 * its parameters from an index. Row position is the index everywhere, so entries may not be
 * dropped or reordered.
 */
#include "jucekestovalib/src/actions/DiscreteConverters.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <limits>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

// An absent attribute counts as false.
bool ReadsOne(const XmlAttribute* attribute, const std::string& owner, BuilderContext& context)
{
    return attribute != nullptr && xml_tools::GetBoolAttribute(attribute, owner, context.mConstants);
}

std::int32_t RequiredInt(const char* attribute, XmlNode* node, BuilderContext& context)
{
    return GetRequiredIntAttribute(attribute, node, nullptr, context.mConstants, {});
}

// The kind's prefix of the table errors: the constant converter shares the signal one's.
std::string Prefix(const std::string& kind)
{
    return kind == "discrete_param_converter" ? "[discrete_param_converter] " : "[discrete_signal_converter] ";
}

} // namespace

// All five signals are registered whatever the type, but only the one that GetSignalName returns
// for mType is fired.
DiscreteSignalConverter::DiscreteSignalConverter(const std::string& name, DiscreteValueType type,
                                                 std::vector<DiscreteConverterEntry> table)
    : ISmartComponentListener(name), mType(type), mTable(std::move(table))
{
    RegisterSignal<void(int, int)>("IntIntChanged", &mIntInt);
    RegisterSignal<void(const std::string&, int)>("StringIntChanged", &mStringInt);
    RegisterSignal<void(const std::string&)>("StringChanged", &mString);
    RegisterSignal<void(const std::string&)>("ColorChanged", &mColour);
    RegisterSignal<void(int)>("IntChanged", &mInt);
    RegisterSlot<void(int)>("Convert", [this](int index) { Convert(index); });
    // A signal without an argument carries no index, so every row is sent in table order and the
    // receiver ends up with the last one that is not ignored. An empty table sends nothing.
    RegisterSlot<void()>("ConvertVoid", [this] {
        for (std::size_t i = 0; i < mTable.size(); ++i)
            Convert(static_cast<int>(i));
    });
    // Returns null for an index outside the table, which turns the slot call into a no-op.
    const auto change = [this](int index) -> DiscreteConverterEntry* {
        return index >= 0 && static_cast<std::size_t>(index) < mTable.size() ? &mTable[static_cast<std::size_t>(index)]
                                                                              : nullptr;
    };
    // Replaces the stored value without firing a signal; the new value goes out at the next
    // Convert of that row. A colour is stored as given, not brought into the form the XML reader
    // produces. The two pair types get no such slot.
    if (mType == e_discrete_string || mType == e_discrete_color)
        RegisterSlot<void(const std::string&, int)>("ChangeChildValue", [this, change](const std::string& v, int i) {
            if (DiscreteConverterEntry* entry = change(i))
                (mType == e_discrete_string ? entry->mText : entry->mColour) = v;
        });
    else if (mType == e_discrete_int)
        RegisterSlot<void(int, int)>("ChangeChildValue", [change](int v, int i) {
            if (DiscreteConverterEntry* entry = change(i))
                entry->mInt1 = v;
        });
}

// Must name the signal that Emit fires for the same type, since ConnectOutput connects by this
// name; a mismatch would leave the target connected to a silent signal.
const char* DiscreteSignalConverter::GetSignalName() const
{
    switch (mType) {
    case e_discrete_string: return "StringChanged";
    case e_discrete_color: return "ColorChanged";
    case e_discrete_int: return "IntChanged";
    case e_discrete_string_int: return "StringIntChanged";
    case e_discrete_int_int: return "IntIntChanged";
    }
    return "IntChanged";
}

void DiscreteSignalConverter::Emit(const DiscreteConverterEntry& entry)
{
    switch (mType) {
    case e_discrete_string: mString(entry.mText); break;
    case e_discrete_color: mColour(entry.mColour); break;
    case e_discrete_int: mInt(entry.mInt1); break;
    case e_discrete_string_int: mStringInt(entry.mText, entry.mInt1); break;
    case e_discrete_int_int: mIntInt(entry.mInt1, entry.mInt2); break;
    }
}

void DiscreteSignalConverter::Convert(int index)
{
    // Without a table, a string converter sends the index itself as text, so 7 becomes "7". This
    // comes before the range check, which would reject every index, and lets negative ones through
    // as well.
    if (mTable.empty() && mType == e_discrete_string) {
        mString(std::to_string(index));
        return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= mTable.size())
        return;
    const DiscreteConverterEntry& entry = mTable[static_cast<std::size_t>(index)];
    // An ignored row sends nothing, so the receiver keeps what it was last given.
    if (!entry.mIgnored)
        Emit(entry);
}

bool DiscreteSignalConverter::ConnectInput(Signals& source, const std::string& signalName)
{
    // The signal's own type chooses the slot: no argument leads to ConvertVoid, anything else to
    // Convert. An unregistered signal throws, while a connection that cannot be made is reported
    // by the return value.
    SignalSlotEntry entry;
    if (!source.GetSignal(signalName, entry))
        KESTOVA_THROW("this signal is not registered: " + signalName);
    return SignalConnector(&source, this).Connect(signalName, entry.mType == e_void_void ? "ConvertVoid" : "Convert");
}

bool DiscreteSignalConverter::ConnectOutput(Slots& target, const std::string& slotName)
{
    return SignalConnector(this, &target).Connect(GetSignalName(), slotName);
}

// The constant is sent once the target is connected, since a signal fired earlier would reach
// nobody. SetConstant must therefore be called before this. A further connection sends the value
// again to the targets already connected.
bool DiscreteConstantConverter::ConnectOutput(Slots& target, const std::string& slotName)
{
    const bool connected = DiscreteSignalConverter::ConnectOutput(target, slotName);
    Convert(mConstant);
    return connected;
}

void DiscreteSignalConverter::GetTypeAndChildrenInfo(const std::string& name, const std::string& kind, XmlNode* node,
                                                     BuilderContext& context, DiscreteValueType& type,
                                                     std::vector<DiscreteConverterEntry>& table)
{
    // Rows are appended below, so a table handed in with content would shift every index.
    table.clear();
    const std::optional<std::string> typeText = RawAttribute(node, "type");
    if (!typeText)
        ThrowRequiredAttribute("type", {});
    static const std::pair<const char*, DiscreteValueType> kTypes[] = {
        {"string", e_discrete_string}, {"color", e_discrete_color}, {"int", e_discrete_int},
        {"string_int", e_discrete_string_int}, {"int_int", e_discrete_int_int}};
    bool known = false;
    for (const auto& [text, code] : kTypes) {
        if (*typeText == text) {
            type = code;
            known = true;
        }
    }
    if (!known)
        KESTOVA_THROW(Prefix(kind) + "Unknown type " + *typeText);
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element(child->name(), child->name_size());
        if (element != "child")
            KESTOVA_THROW(Prefix(kind) + "Unknown node " + element);
        DiscreteConverterEntry entry;
        // An ignored row is still stored, to hold its index: with children A, ignored, C, index 2
        // gives C and index 1 gives nothing.
        if (ReadsOne(child->first_attribute("ignore"), name, context)) {
            if (child->first_attribute("string") || child->first_attribute("int") || child->first_attribute("color"))
                KESTOVA_THROW(Prefix(kind) + "ignored child can't have a value." + name);
            entry.mIgnored = true;
            table.push_back(entry);
            continue;
        }
        switch (type) {
        case e_discrete_string: entry.mText = RequiredConstAttribute(child, "string", context); break;
        case e_discrete_color: {
            const XmlAttribute* colour = child->first_attribute("color");
            if (colour == nullptr)
                ThrowRequiredAttribute("color", {});
            // Colours are kept as upper-case hexadecimal text with alpha first, so opaque red is
            // stored as FFFF0000.
            entry.mColour = KColour::GetColourFromAttribute(colour, context).toDisplayString(true).toUpperCase()
                                .toStdString();
            break;
        }
        case e_discrete_int: entry.mInt1 = RequiredInt("int", child, context); break;
        case e_discrete_string_int:
            entry.mText = RequiredConstAttribute(child, "string", context);
            entry.mInt1 = RequiredInt("int", child, context);
            break;
        // The pair type reads "int1" and "int2", not the "int" used by the other types.
        case e_discrete_int_int:
            entry.mInt1 = RequiredInt("int1", child, context);
            entry.mInt2 = RequiredInt("int2", child, context);
            break;
        }
        table.push_back(entry);
    }
}

// Any kind other than the parameter and constant ones yields the plain signal converter. The "src"
// and "dest" connections are optional and handled alike for all kinds; a name that cannot be
// resolved or connected throws, and the converter is destroyed with it.
std::unique_ptr<DiscreteSignalConverter> DiscreteSignalConverter::Create(XmlNode* node, const std::string& kind,
                                                                         const std::string& name,
                                                                         BuilderContext& context)
{
    std::unique_ptr<DiscreteSignalConverter> converter;
    if (kind == "discrete_param_converter") {
        converter = DiscreteParamConverter::Create(context, name, node);
    } else {
        DiscreteValueType type = e_discrete_string;
        std::vector<DiscreteConverterEntry> table;
        GetTypeAndChildrenInfo(name, kind, node, context, type, table);
        if (kind == "discrete_constant_converter") {
            // Taken before the table is moved into the converter, after which its size could no
            // longer be relied on.
            const auto count = static_cast<std::int32_t>(table.size());
            const std::optional<std::string> raw = RawAttribute(node, "constant");
            // Checked separately because the read below has a fallback of 0 and would not report a
            // missing attribute.
            if (!raw)
                ThrowRequiredAttribute("constant", {});
            const std::int32_t constant = GetIntAttribute("constant", node, nullptr, 0, context.mConstants, count);
            // Only the lower end is checked. With 3 rows a constant of 3 passes and Convert then
            // sends nothing.
            if (constant < 0)
                KESTOVA_THROW(name + ": attribute constant must not be negative: " + std::to_string(constant));
            auto constantConverter = std::make_unique<DiscreteConstantConverter>(name, type, std::move(table));
            // Has to precede the output connection below, which sends the constant straight away.
            constantConverter->SetConstant(constant);
            converter = std::move(constantConverter);
        } else {
            converter = std::make_unique<DiscreteSignalConverter>(name, type, std::move(table));
        }
    }
    const std::optional<std::string> src = ConstAttribute(node, "src", context);
    const std::optional<std::string> signal = ConstAttribute(node, "signal", context);
    // The two attributes are valid only together; one alone throws in either case.
    if (src.has_value() != signal.has_value())
        KESTOVA_THROW("[discrete converter] can't have attribute src without attribute signal.");
    if (src) {
        Signals* source = nullptr;
        // A component takes precedence over an action of the same name. The action list is
        // searched only if no component is found or its entry is null.
        if (const auto c = context.mComponents.find(*src); c != context.mComponents.end() && c->second != nullptr)
            source = c->second;
        else if (const auto a = context.mActions.find(*src); a != context.mActions.end())
            source = dynamic_cast<Signals*>(a->second);
        // Also reached when the action exists but has no signals, because the cast then gives
        // null.
        if (source == nullptr)
            KESTOVA_THROW("Connector src (" + *src + ") not found on component or listener");
        if (!converter->ConnectInput(*source, *signal))
            KESTOVA_THROW("Cannot connect signal " + *signal + " from component  (" + *src +
                          ") to discrete converter (" + name + ")");
    }
    const std::optional<std::string> dest = ConstAttribute(node, "dest", context);
    const std::optional<std::string> slot = ConstAttribute(node, "slot", context);
    if (dest.has_value() != slot.has_value())
        KESTOVA_THROW("[discrete converter] can't have attribute dest without attribute slot.");
    // Same lookup as for the source, but the target has to offer slots. It comes last so that the
    // converter is complete when connecting sends a first value.
    if (dest) {
        Slots* target = nullptr;
        if (const auto c = context.mComponents.find(*dest); c != context.mComponents.end() && c->second != nullptr)
            target = c->second;
        else if (const auto a = context.mActions.find(*dest); a != context.mActions.end())
            target = dynamic_cast<Slots*>(a->second);
        if (target == nullptr)
            KESTOVA_THROW("Connector dest (" + *dest + ") not found on component or listener");
        if (!converter->ConnectOutput(*target, *slot))
            KESTOVA_THROW("Cannot connect discrete converter (" + name + ") to slot " + *slot + " for component (" +
                          *dest + ")");
    }
    return converter;
}

// The parameters are bound before the body runs, so their controllers can be asked for step counts
// and names here. At least one id is needed, as entry 0 is used without a check; Create sees to
// that.
DiscreteParamConverter::DiscreteParamConverter(const std::string& name, IParameterControllerGenerator* generator,
                                               const std::vector<std::uint32_t>& ids, DiscreteValueType type,
                                               std::vector<DiscreteConverterEntry> table)
    : ActionBinding(generator, ids), DiscreteSignalConverter(name, type, std::move(table))
{
    for (std::size_t p = 0; p < EntryCount(); ++p) {
        const auto id = static_cast<std::int32_t>(GetEntries()[p].mParamId);
        const std::int32_t count = CheckParamIsDiscrete(id);
        // A table left empty in the XML is filled from the first parameter, one row per step. With
        // 3 steps and the names "Off" and "On" the rows are 0 "Off", 1 "On" and 2 with empty text.
        // The other types need their rows written out.
        if (p == 0 && mTable.empty() && (mType == e_discrete_int || mType == e_discrete_string)) {
            const std::vector<std::string> names = EntryController(0)->GetTextArray();
            for (std::int32_t i = 0; i < count; ++i) {
                DiscreteConverterEntry entry;
                entry.mInt1 = i;
                if (static_cast<std::size_t>(i) < names.size())
                    entry.mText = names[static_cast<std::size_t>(i)];
                mTable.push_back(entry);
            }
        }
        // Runs after the filling, so it sees the final row count, and runs for the second
        // parameter too, because both index the same table.
        CheckDiscreteNbValues(id, static_cast<std::int32_t>(mTable.size()));
    }
    RegisterSlot<void(int)>("SetParamValue", [this](int index) { SetParamIndex(index); });
    const std::int32_t first = EntryController(0)->GetNbValues();
    // One slot without an argument per step of the first parameter, so 3 steps give
    // SetParamValue_0 to SetParamValue_2. The index is captured by value; a reference would
    // outlive the loop variable.
    for (std::int32_t i = 0; i < first; ++i)
        RegisterSlot<void()>("SetParamValue_" + std::to_string(i), [this, i] { SetParamIndex(i); });
    // Sends the current state on request, whether or not parameter changes are signalled.
    RegisterSlot<void()>("ConvertAndSignalParam", [this] { ConvertFromParams(); });
}

void DiscreteParamConverter::UpdateViewFromModel(std::int32_t)
{
    if (mSignalOnParamChanged)
        ConvertFromParams();
}

// Sends the initial state, subject to the same switch as later changes. With two parameters the
// same pair is sent twice, which the receiver must tolerate.
void DiscreteParamConverter::onGuiLoaded()
{
    for (std::size_t p = 0; p < EntryCount(); ++p)
        UpdateViewFromModel(static_cast<std::int32_t>(GetEntries()[p].mParamId));
}

void DiscreteParamConverter::ConvertFromParams()
{
    // With one parameter its step is the row index, and Convert handles range and ignored rows.
    if (EntryCount() == 1) {
        Convert(EntryController(0)->GetDiscreteValue());
        return;
    }
    // Two parameters can be combined only into an integer pair; for other types nothing is sent.
    if (mType != e_discrete_int_int || EntryCount() < 2)
        return;
    const std::int32_t i0 = EntryController(0)->GetDiscreteValue();
    const std::int32_t i1 = EntryController(1)->GetDiscreteValue();
    const auto size = static_cast<std::int32_t>(mTable.size());
    // Both steps index the one table, so both are checked before either row is read.
    if (i0 < 0 || i0 >= size || i1 < 0 || i1 >= size)
        return;
    const DiscreteConverterEntry& a = mTable[static_cast<std::size_t>(i0)];
    const DiscreteConverterEntry& b = mTable[static_cast<std::size_t>(i1)];
    if (a.mIgnored || b.mIgnored)
        return;
    // The first parameter's row supplies the first number and the second parameter's row the
    // second: steps 1 and 2 send mInt1 of row 1 with mInt2 of row 2.
    mIntInt(a.mInt1, b.mInt2);
}

void DiscreteParamConverter::SetParamIndex(int index)
{
    for (std::size_t p = 0; p < EntryCount() && p < 2; ++p) {
        IParameterController* parameter = EntryController(p);
        const std::int32_t n = parameter->GetNbValues();
        // Each parameter is checked against its own step count, so an index that one cannot take
        // still reaches the other.
        if (index < 0 || index >= n)
            continue;
        parameter->SetValue(NormalisedItem(index, n), true);
    }
}

std::unique_ptr<DiscreteParamConverter> DiscreteParamConverter::Create(BuilderContext& context,
                                                                       const std::string& name, XmlNode* node)
{
    std::vector<std::uint32_t> ids = ParameterList(node, name, context, "param");
    if (ids.empty())
        ThrowRequiredAttribute("param", {});
    // Only the first id of the "param" list is used. The list is known not to be empty here, so
    // this never adds a made-up id.
    ids.resize(1);
    if (node->first_attribute("param2") != nullptr) {
        const std::vector<std::uint32_t> second = ParameterList(node, name, context, "param2");
        // An empty "param2" list is no error; the converter then works with one parameter.
        if (!second.empty())
            ids.push_back(second.front());
    }
    DiscreteValueType type = e_discrete_string;
    std::vector<DiscreteConverterEntry> table;
    GetTypeAndChildrenInfo(name, "discrete_param_converter", node, context, type, table);
    auto converter = std::make_unique<DiscreteParamConverter>(name, context.mGenerator, ids, type, std::move(table));
    // Without the attribute the converter keeps the default set in its class.
    if (const XmlAttribute* flag = node->first_attribute("signal_on_param_changed"))
        converter->SetSignalOnParamChanged(xml_tools::GetBoolAttribute(flag, name, context.mConstants));
    return converter;
}

} // namespace Kestova::JuceKestovaLib::Actions
