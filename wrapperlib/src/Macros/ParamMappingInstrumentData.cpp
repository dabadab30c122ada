/*
 * Turns the XML elements of the mapping configuration into pages of default targets, default
 * macros and per-instrument records. ReadInstrumentPages walks the instruments and hands each one
 * to LoadDefaultParams, then its optional macro block to ReadDefaultMacros, which runs
 * LoadDefaultParams again for each macro's own targets. Conditions and curves are read by
 * ReadTargetCondition and ReadCurveValues, and "for" elements are expanded on the spot by putting
 * each index into the parameter names. Bad input ends in one of three ways: optional elements
 * lacking an attribute are dropped silently, unknown instruments and empty pages are logged and
 * give false, and malformed numbers, ranges or curves throw.
 */
#include "wrapperlib/src/Macros/ParamMappingInstrumentData.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberParse.h"
#include "basictools/strings/StringUtils.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

constexpr const char* kDefaultParamsLocation = "Kestova::WrapperLib::ParamMappingInstrumentData::LoadDefaultParams";
constexpr const char* kForMandatory = "[XML] Mapping : For Node bad formed (from and to are mandatory)";

const XmlAttribute* Attr(const XmlNode* node, std::string_view name)
{
    return xml_tools::FindAttribute(node, name);
}

// A missing attribute reads as empty text, so a caller that must tell "absent" from "present but
// empty" has to test the pointer from Attr first.
std::string Text(const XmlAttribute* attribute)
{
    return attribute != nullptr ? xml_tools::AttributeText(attribute) : std::string();
}

// The length is passed along because rapidxml names are not guaranteed to be zero-terminated.
bool Named(const XmlNode* node, std::string_view name)
{
    return std::string_view(node->name(), node->name_size()) == name;
}

// Visits direct children only, in document order, and skips comments and text nodes. An empty name
// matches every element. The visitor cannot stop the walk, which is why callers that give up early
// keep a flag and return at once for the remaining children.
template <typename Visit>
void ForEachChild(const XmlNode* node, std::string_view name, Visit&& visit)
{
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element && (name.empty() || Named(child, name)))
            visit(child);
    }
}

// std::stof's reading without the locale, and refusing what is not a finite number: a NaN or
// an infinity read from a file would pass every later comparison the wrong way.
float ReadFloat(const XmlAttribute* attribute, const XmlNode* node)
{
    const std::string text = Text(attribute);
    const std::optional<ScannedNumber> scanned = ScanDouble(text);
    if (!scanned)
        throw std::invalid_argument("invalid stof argument");
    if (!std::isfinite(scanned->value))
        KESTOVA_THROW("[Mapping] Attribute " + std::string(attribute->name(), attribute->name_size()) + " of node "
                      + xml_tools::NodeName(node) + " is not a finite number: " + text);
    // Checked while the value is still a double: 1e39 is finite there but beyond the float range,
    // and narrowing such a value is undefined behaviour.
    if (std::fabs(scanned->value) > static_cast<double>(std::numeric_limits<float>::max()))
        throw std::out_of_range("stof argument out of range");
    return static_cast<float>(scanned->value);
}

// An absent attribute leaves the field untouched, so the -1 that means "no test" survives from the
// record's initialiser.
void ReadFloatIfPresent(const XmlNode* node, std::string_view name, float& field)
{
    if (const XmlAttribute* attribute = Attr(node, name))
        field = ReadFloat(attribute, node);
}

// "IDX2" first, then "IDX"; -1 leaves a placeholder as it is.
std::string Substituted(std::string text, std::int32_t idx, std::int32_t idx2)
{
    // The order matters because "IDX" is the beginning of "IDX2". With idx 3 and idx2 7,
    // "P_IDX_IDX2" becomes "P_3_7"; replacing "IDX" first would give "P_3_32" and leave nothing
    // for idx2.
    if (idx2 != -1)
        ReplaceAllInPlace(text, "IDX2", std::to_string(idx2));
    if (idx != -1)
        ReplaceAllInPlace(text, "IDX", std::to_string(idx));
    return text;
}

// Inclusive at both ends. The defaults, 0 to -1, describe an empty range, so a loop over an unread
// range runs zero times.
struct ForRange
{
    std::int32_t from = 0;
    std::int32_t to = -1;
};

// The values of a "for" element; more than the limit would let a small file run the reader for
// hours and fill memory with conditions.
ForRange ReadForRange(const XmlNode* node)
{
    const XmlAttribute* from = Attr(node, "from");
    const XmlAttribute* to = Attr(node, "to");
    if (from == nullptr || to == nullptr)
        KESTOVA_THROW(kForMandatory);
    ForRange range{StoiLike(Text(from)), StoiLike(Text(to))};
    // Counted in 64 bits, since to - from can overflow 32 bits. From 1 to 256 gives 256 and
    // passes, 0 to 256 gives 257 and throws. A range with from above to gives zero or less,
    // passes, and expands to nothing.
    const std::int64_t count = static_cast<std::int64_t>(range.to) - range.from + 1;
    if (count > MappingLimits::kMaxForValues)
        KESTOVA_THROW("[XML] Mapping : For Node from " + std::to_string(range.from) + " to " + std::to_string(range.to)
                      + " runs more than " + std::to_string(MappingLimits::kMaxForValues) + " values");
    return range;
}

// The element-level form: a bad "for" is logged and skipped instead of failing the element.
bool ReadForRangeOrSkip(const XmlNode* node, ForRange& range)
{
    try {
        // The range is assigned only once the whole element has been read, so after a failure the
        // caller's range is still what it was.
        range = ReadForRange(node);
        return true;
    } catch (const std::exception& error) {
        KLOG_AT("parameters", LOG_ERROR, error.what());
        return false;
    }
}

// Computes the second index of a "for" step from the first: with idx2="IDX+4", IDX 3 gives 7.
// Without the attribute the result is -1, the value Substituted takes as "no second index".
std::int32_t EvaluateIdx2(const XmlNode* forNode, std::int32_t idx)
{
    const XmlAttribute* expression = Attr(forNode, "idx2");
    if (expression == nullptr)
        return -1;
    const double value = ArithmeticExpression::evaluate(Text(expression), {{"IDX", static_cast<double>(idx)}});
    // The 1.0e9 bound keeps the cast below within the int32 range. The cast drops the fraction, so
    // 2.5 becomes 2.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e9)
        KESTOVA_THROW("[XML] Mapping : idx2 " + Text(expression) + " gives no usable index for IDX "
                      + std::to_string(idx));
    return static_cast<std::int32_t>(value);
}

// A condition read from `node` over a copy of the target's curve; appended when accepted.
void AppendCondition(const XmlNode* node, const MappingCurveValues& curve, std::int32_t idx, std::int32_t idx2,
                     std::vector<TargetCondition>& conditions)
{
    TargetCondition condition;
    condition.curve = curve;
    if (ParamMappingInstrumentData::ReadTargetCondition(node, condition, idx, idx2))
        conditions.push_back(std::move(condition));
}

// The limit counts steps, not points: 31 steps use 32 points and pass, a 32nd step throws.
void CheckStepCount(const MappingCurveValues& curve)
{
    if (curve.envSteps.size() > MappingLimits::kMaxEnvelopeSteps)
        KESTOVA_THROW("Does not support more than 31 steps (e.g 32 points) on envelopes - you must modify both "
                      "gui-macro.xml and macro-internal-params.xml");
}

} // namespace

// Lays the element's attributes over whatever the curve already holds. A condition that starts
// from a target with min "0.2" keeps it unless it has a min of its own. The texts are stored
// unparsed, since they may be expressions that need the target's current value.
void ParamMappingInstrumentData::ReadCurveValues(const XmlNode* element, MappingCurveValues& curve)
{
    const std::pair<const char*, std::string MappingCurveValues::*> fields[] = {
        {"min", &MappingCurveValues::min},          {"max", &MappingCurveValues::max},
        {"env_ymin", &MappingCurveValues::envYMin}, {"env_ymid", &MappingCurveValues::envYMid},
        {"env_xmid", &MappingCurveValues::envXMid}, {"env_ymax", &MappingCurveValues::envYMax},
    };
    for (const auto& [name, field] : fields) {
        if (const XmlAttribute* attribute = Attr(element, name))
            curve.*field = Text(attribute);
    }
    // Checked at each step: a file with thousands of steps stops at the 32nd.
    for (std::size_t i = 1;; ++i) {
        // Numbering starts at 1 and the first gap ends the list: with env_step1, env_step2 and
        // env_step4, two steps are read. Steps are appended to those already in the curve, and the
        // limit applies to the total.
        const XmlAttribute* step = Attr(element, "env_step" + std::to_string(i));
        if (step == nullptr)
            break;
        curve.envSteps.push_back(Text(step));
        CheckStepCount(curve);
    }
}

// Returns false when the element is no condition at all (no "if" or no "param") or when it tests
// nothing. By then c may be partly filled, so the caller must discard it. A test value that is not
// a usable number throws instead.
bool ParamMappingInstrumentData::ReadTargetCondition(const XmlNode* element, TargetCondition& c, std::int32_t idx,
                                                     std::int32_t idx2)
{
    const XmlAttribute* ifAttribute = Attr(element, "if");
    const XmlAttribute* paramAttribute = Attr(element, "param");
    if (ifAttribute == nullptr || paramAttribute == nullptr)
        return false;
    c.ifParam = Substituted(Text(ifAttribute), idx, idx2);
    c.param = Substituted(Text(paramAttribute), idx, idx2);

    // The first test present is the clause's only one.
    const std::pair<const char*, float TargetCondition::*> tests[] = {
        {"discrete_value", &TargetCondition::discreteValue},
        {"not_discrete_value", &TargetCondition::notDiscreteValue},
        {"value", &TargetCondition::value},
        {"greater_than", &TargetCondition::greaterThan},
        {"less_than", &TargetCondition::lessThan},
    };
    bool tested = false;
    for (const auto& [name, field] : tests) {
        if (const XmlAttribute* attribute = Attr(element, name)) {
            c.*field = ReadFloat(attribute, element);
            tested = true;
            break;
        }
    }
    // Only the presence of the attribute counts; its text is not read. It is considered only when
    // none of the numeric tests above was found.
    if (!tested && Attr(element, "sample_active") != nullptr) {
        c.sampleActive = true;
        tested = true;
    }
    // The literal "1" stands for an alternative that always applies, so it is the one case where a
    // condition may come without a test.
    if (!tested && c.ifParam != "1")
        return false;

    // Display names are stored as written; the index placeholders are replaced in parameter names
    // only.
    c.displayName = Text(Attr(element, "display_name"));
    // Unlike the first clause, the "and" clauses keep every test they find, so several can be set
    // together. The second one is read only when the first exists: and2_if without and_if is
    // ignored.
    if (const XmlAttribute* andIf = Attr(element, "and_if")) {
        c.andIfParam = Substituted(Text(andIf), idx, idx2);
        ReadFloatIfPresent(element, "and_discrete_value", c.andDiscreteValue);
        ReadFloatIfPresent(element, "and_not_discrete_value", c.andNotDiscreteValue);
        ReadFloatIfPresent(element, "and_value", c.andValue);
        ReadFloatIfPresent(element, "and_not_value", c.andNotValue);
        ReadFloatIfPresent(element, "and_greater_than", c.andGreaterThan);
        ReadFloatIfPresent(element, "and_less_than", c.andLessThan);
        if (const XmlAttribute* and2If = Attr(element, "and2_if")) {
            c.and2IfParam = Substituted(Text(and2If), idx, idx2);
            ReadFloatIfPresent(element, "and2_discrete_value", c.and2DiscreteValue);
            ReadFloatIfPresent(element, "and2_not_discrete_value", c.and2NotDiscreteValue);
            ReadFloatIfPresent(element, "and2_value", c.and2Value);
            ReadFloatIfPresent(element, "and2_not_value", c.and2NotValue);
        }
    }
    c.elseParam = Substituted(Text(Attr(element, "else_param")), idx, idx2);
    if (const XmlAttribute* elseDisplay = Attr(element, "else_display_name"))
        c.elseDisplayName = Text(elseDisplay);
    else if (!c.displayName.empty() && !c.elseParam.empty())
        c.elseDisplayName = c.displayName;
    ReadCurveValues(element, c.curve);
    return true;
}

// Fills the page from the "dest" children, then the record from the other children and from the
// finished page. Every list is cleared before it is filled, so a second call with the same page or
// record replaces the content rather than adding to it. The result is false when there is no
// "dest", although the record has been filled by then.
bool ParamMappingInstrumentData::LoadDefaultParams(const XmlNode* element, DefaultTargetPage& page,
                                                   ParamMappingInstrumentData& record)
{
    page.clear();
    ForEachChild(element, "dest", [&](const XmlNode* dest) {
        DefaultTarget target;
        target.name = xml_tools::GetRequiredAttribute(dest, "name");
        if (const XmlAttribute* selectable = Attr(dest, "selectable"))
            target.selectable = xml_tools::GetBoolAttribute(selectable, xml_tools::NodeName(dest));
        target.displayName = Text(Attr(dest, "display_name"));
        ReadCurveValues(dest, target.curve);
        // The "dest" element may carry a condition itself, which then comes first in the list. It
        // starts from an empty curve because ReadTargetCondition reads the same element's curve
        // attributes again: starting from target.curve would append the steps twice, and 20 steps
        // would already break the limit of 31.
        AppendCondition(dest, MappingCurveValues{}, -1, -1, target.conditions);
        // One walk over all children, rather than one for each element name, keeps plain
        // conditions and those expanded from a "for" in document order.
        ForEachChild(dest, "", [&](const XmlNode* child) {
            if (Named(child, "condition")) {
                AppendCondition(child, target.curve, -1, -1, target.conditions);
            } else if (Named(child, "for")) {
                // A bad range throws here and fails the whole load, whereas the element-level
                // "for" loops further down log it and go on.
                const ForRange range = ReadForRange(child);
                // The counter is 64 bits wide so that a range ending at the highest int32 still
                // terminates; a 32-bit counter would overflow on the last increment.
                for (std::int64_t v = range.from; v <= range.to; ++v) {
                    const auto idx = static_cast<std::int32_t>(v);
                    const std::int32_t idx2 = EvaluateIdx2(child, idx);
                    ForEachChild(child, "condition", [&](const XmlNode* condition) {
                        AppendCondition(condition, target.curve, idx, idx2, target.conditions);
                    });
                }
            }
        });
        ForEachChild(dest, "layout", [&](const XmlNode* layout) {
            target.layouts.push_back(
                {xml_tools::GetRequiredAttribute(layout, "name"), xml_tools::GetRequiredAttribute(layout, "param")});
        });
        page.push_back(std::move(target));
    });

    // A stepped (discrete) target may not follow a continuous one.
    bool continuousSeen = false;
    // Stepped, stepped, continuous is accepted; continuous, then stepped throws. A target counts
    // as continuous when it has no steps and a non-empty name. Only the target's own curve is
    // looked at, not those of its conditions.
    for (const DefaultTarget& target : page) {
        if (continuousSeen && !target.curve.envSteps.empty())
            throw CException("[Mapping] Cannot define a discrete parameter after a continuous parameter on mapping",
                             kDefaultParamsLocation, __LINE__);
        if (target.curve.envSteps.empty() && !target.name.empty())
            continuousSeen = true;
    }

    record.followUpRules.clear();
    ForEachChild(element, "link", [&](const XmlNode* link) {
        const XmlAttribute* name = Attr(link, "name");
        const XmlAttribute* linked = Attr(link, "linked_param");
        const XmlAttribute* value = Attr(link, "linked_value");
        // The three attributes are required together; a link lacking one is skipped without a
        // message.
        if (name == nullptr || linked == nullptr || value == nullptr)
            return;
        FollowUpRule rule;
        rule.sourceName = Text(name);
        rule.dest1 = Text(linked);
        rule.value1 = ReadFloat(value, link);
        ReadFloatIfPresent(link, "linked_if_value", rule.condition1);
        const XmlAttribute* linked2 = Attr(link, "linked_param2");
        const XmlAttribute* value2 = Attr(link, "linked_value2");
        // The second destination needs both its parameter and its value. With only one of them,
        // dest2 stays empty and the rule has a single destination.
        if (linked2 != nullptr && value2 != nullptr) {
            rule.dest2 = Text(linked2);
            rule.value2 = ReadFloat(value2, link);
            ReadFloatIfPresent(link, "linked_if_value2", rule.condition2);
        }
        record.followUpRules.push_back(std::move(rule));
    });

    record.nameParamLinks.clear();
    ForEachChild(element, "names", [&](const XmlNode* names) {
        const XmlAttribute* name = Attr(names, "name");
        const XmlAttribute* display = Attr(names, "display_param_name");
        if (name != nullptr && display != nullptr)
            record.nameParamLinks.push_back({Text(name), Text(display)});
    });

    record.displayOverrides.clear();
    // Shared by plain "display" elements, where idx -1 means no index, and by those inside a
    // "for". All four attributes are required, so every override added here has a condition
    // parameter.
    const auto appendDisplay = [&](const XmlNode* display, std::int32_t idx) {
        const XmlAttribute* param = Attr(display, "param");
        const XmlAttribute* shown = Attr(display, "display_name");
        const XmlAttribute* condParam = Attr(display, "cond_param");
        const XmlAttribute* condValue = Attr(display, "cond_discrete_value");
        if (param == nullptr || shown == nullptr || condParam == nullptr || condValue == nullptr)
            return;
        record.displayOverrides.push_back({Substituted(Text(param), idx, -1), Text(shown),
                                           Substituted(Text(condParam), idx, -1), StoiLike(Text(condValue))});
    };
    ForEachChild(element, "display", [&](const XmlNode* display) { appendDisplay(display, -1); });
    ForEachChild(element, "for", [&](const XmlNode* forNode) {
        ForRange range;
        if (!ReadForRangeOrSkip(forNode, range))
            return;
        for (std::int64_t v = range.from; v <= range.to; ++v)
            ForEachChild(forNode, "display",
                         [&](const XmlNode* display) { appendDisplay(display, static_cast<std::int32_t>(v)); });
    });
    // Adds unconditional overrides (empty condParam, item index -1) from the names found in the
    // page, so the page must be complete at this point. They follow the conditional ones in the
    // list, and within a target those of its conditions precede its own.
    for (const DefaultTarget& target : page) {
        for (const TargetCondition& condition : target.conditions) {
            if (!condition.displayName.empty() && !condition.param.empty())
                record.displayOverrides.push_back({condition.param, condition.displayName, "", -1});
            if (!condition.elseDisplayName.empty() && !condition.elseParam.empty())
                record.displayOverrides.push_back({condition.elseParam, condition.elseDisplayName, "", -1});
        }
        if (!target.displayName.empty() && !target.name.empty())
            record.displayOverrides.push_back({target.name, target.displayName, "", -1});
    }

    record.bipolarParams.clear();
    ForEachChild(element, "bipolar", [&](const XmlNode* bipolar) {
        if (const XmlAttribute* name = Attr(bipolar, "name"))
            record.bipolarParams.push_back(Text(name));
    });
    // The same "for" elements are walked a second time, now for their "bipolar" children, so one
    // with a bad range is logged twice.
    ForEachChild(element, "for", [&](const XmlNode* forNode) {
        ForRange range;
        if (!ReadForRangeOrSkip(forNode, range))
            return;
        for (std::int64_t v = range.from; v <= range.to; ++v) {
            ForEachChild(forNode, "bipolar", [&](const XmlNode* bipolar) {
                if (const XmlAttribute* name = Attr(bipolar, "name"))
                    record.bipolarParams.push_back(Substituted(Text(name), static_cast<std::int32_t>(v), -1));
            });
        }
    });
    return !page.empty();
}

// Tries the name first, then the full name. Valid results are 1 to 61; 0 is the failure value,
// which is why a lookup that gives 0 is not accepted as a match either.
std::int32_t ParamMappingInstrumentData::ReadInstrumentIndex(const XmlNode* element)
{
    const std::string name = xml_tools::GetRequiredAttribute(element, "name");
    std::int32_t index = JuceKestovaLib::GetInstrumentIndexFromName(name);
    if (index < 1 || index >= kMappingInstrumentCount)
        index = JuceKestovaLib::GetInstrumentIndexFromFullName(name);
    if (index >= 1 && index < kMappingInstrumentCount)
        return index;
    KLOG_AT("parameters", LOG_ERROR, "[XML] Mapping : bad instrument name found : ", name);
    return 0;
}

bool ParamMappingInstrumentData::ReadInstrumentPages(const XmlNode* param, std::vector<DefaultTargetPage>& pages,
                                                     DefaultMacroLists& macros, Records& records)
{
    // Pages are addressed by instrument index, so the vector needs its full length before the
    // first one is loaded. Page 0 is never filled here, as index 0 means "not found".
    pages.resize(kMappingInstrumentCount);
    bool ok = true;
    ForEachChild(param, "instrument", [&](const XmlNode* instrument) {
        // After the first failure the remaining instruments are passed over. Pages, macros and
        // records loaded up to then stay filled, so a caller that gets false holds partial data.
        if (!ok)
            return;
        const std::int32_t i = ReadInstrumentIndex(instrument);
        if (i == 0) {
            ok = false;
            return;
        }
        const auto at = static_cast<std::size_t>(i);
        if (!LoadDefaultParams(instrument, pages[at], records[at])) {
            KLOG_AT("parameters", LOG_ERROR, "[XML] Mapping : instrument ",
                    JuceKestovaLib::GetInstrumentName(static_cast<unsigned>(i)), " not found.");
            ok = false;
            return;
        }
        // The macro block is optional, and only the first one of an instrument is read.
        const xml_tools::NamedChildCursor macro = xml_tools::FindFirstChildNamed(instrument, "defaultmappingmacro");
        if (macro && !ReadDefaultMacros(macro.node, macros, records, i)) {
            KLOG_AT("parameters", LOG_ERROR, "[XML] Macro Mapping : instrument ",
                    JuceKestovaLib::GetInstrumentName(static_cast<unsigned>(i)), " invalid.");
            ok = false;
        }
    });
    return ok;
}

bool ParamMappingInstrumentData::ReadDefaultMacros(const XmlNode* element, DefaultMacroLists& macros, Records& records,
                                                   std::int32_t instrument)
{
    // Checked before the cast below, which would turn a negative index into a huge one. Index 0 is
    // accepted here, although ReadInstrumentIndex uses it for failure.
    if (instrument < 0 || instrument >= kMappingInstrumentCount)
        throw std::out_of_range("instrument index " + std::to_string(instrument) + " outside 0..61");
    const auto at = static_cast<std::size_t>(instrument);
    macros[at].clear();
    bool ok = true;
    ForEachChild(element, "macro", [&](const XmlNode* node) {
        if (!ok)
            return;
        DefaultMacro macro;
        macro.name = Text(Attr(node, "name"));
        macro.displayParamName = Text(Attr(node, "display_param_name"));
        if (!LoadDefaultParams(node, macro.targets, records[at])) {
            KLOG_AT("parameters", LOG_ERROR, "[XML] Mapping : instrument ",
                    JuceKestovaLib::GetInstrumentName(static_cast<unsigned>(instrument)), " not found.");
            ok = false;
        }
        // Runs for a failed macro too, so when the result is false the last macro in the list is
        // the one without targets.
        macros[at].push_back(std::move(macro));
    });
    return ok;
}

} // namespace Kestova::WrapperLib
