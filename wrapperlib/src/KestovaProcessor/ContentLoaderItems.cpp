// Item lists of discrete parameters: named definitions, the items of one element, generated
// series and versioned lists.

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoaderForms.h"

#include <array>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

namespace Kestova::WrapperLib {

using namespace LoaderForms;

namespace {

constexpr std::size_t kMaxItemText = 256;
// No discrete parameter has this many items: a series asking for more is a broken file (and
// would fill the memory).
constexpr std::int64_t kMaxSeriesItems = 65536;

// Throws when the name is missing, so callers use the result without a test. Lists are registered
// in document order, so a definition can refer only to lists that stand before it. The pointer
// leads to the shared list, not to a copy.
ItemList* FindList(ContentLoader::ParsingContext& context, const std::string& name)
{
    const auto found = context.itemLists.find(name);
    if (found == context.itemLists.end())
        LOADER_FAIL("Item List " + name + " not existing");
    return found->second;
}

// The value after the last one in the list, not after the largest: values 0, 5, 2 give 3. An empty
// list has no last value, so the caller says what to use then.
std::int32_t NextValue(const ItemList& list, std::int32_t unchanged)
{
    return list.values.empty() ? unchanged : list.values.back() + 1;
}

std::string FixedSix(double value)
{
    // The longest finite double has 309 digits before the point; a sign, the point and six
    // decimals bring that to 317 characters.
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(text, end) : std::string("nan");
}

// A number as a default-formatted stream writes a float: six significant digits, shortest form.
std::string DefaultFloatText(float value)
{
    std::ostringstream text;
    // A new stream takes the global locale, which could turn 0.5 into "0,5" or group the digits.
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// Infinity equals its own truncation, so the finite test is what keeps it out. Callers convert to
// an integer only after this returned true: 2.0 passes, 2.5 does not.
bool IsWhole(double value)
{
    return std::isfinite(value) && value == std::trunc(value);
}

} // namespace

void ContentLoader::ReadItemListDefinitions(const XmlNode* root, ParsingContext& context, bool clearFirst)
{
    if (clearFirst)
        context.itemLists.clear();
    for (const XmlNode* definition = FirstChild(root, "item_list"); definition != nullptr;
         definition = NextSibling(definition, "item_list")) {
        const std::string name = Required(definition, "name");
        if (context.itemLists.count(name) != 0)
            LOADER_FAIL("Duplicated Item List name " + name);
        // The right side is evaluated first (C++17), so the name is not yet registered while its
        // content is read, and a list that names itself fails in FindList. With `transmitted`
        // false, an item lacking an expected processorvalue is logged but not refused.
        context.itemLists[name] = ReadUnversionnedItemList(definition, context, name, false);
    }
}

// A single child that refers to a list or describes a series yields the shared list of that name
// or key; other content, none included, gets a new list in the descriptor set. Treat the result as
// read-only, since other parameters may hold the same pointer.
ItemList* ContentLoader::ReadUnversionnedItemList(const XmlNode* element, ParsingContext& context,
                                                  const std::string& ownerName, bool transmitted)
{
    std::size_t children = 0;
    const XmlNode* onlyChild = nullptr;
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element) {
            ++children;
            onlyChild = child;
        }
    }
    std::int32_t counter = 0;
    if (children == 1) {
        if (NodeName(onlyChild) == "item_list")
            return FindList(context, Required(onlyChild, "name"));
        if (Attr(onlyChild, "from") != nullptr)
            return GetPrecomputedFromToList(nullptr, onlyChild, ownerName, context, counter);
    }

    ItemList& list = context.descriptorSet->AddItemList();
    list.texts.reserve(children);
    list.values.reserve(children);
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string kind = NodeName(child);
        if (kind == "item_list") {
            if (Attr(child, "version") != nullptr)
                LOADER_FAIL(ownerName + ": can't have versionned item_list inside another item_list.");
            // After the appended items the numbering goes on from their last value: a list ending
            // in 2 makes the next automatic item 3.
            list.Append(*FindList(context, Required(child, "name")));
            counter = NextValue(list, 0);
        } else if (kind == "item" && Attr(child, "from") != nullptr) {
            GetPrecomputedFromToList(&list, child, ownerName, context, counter);
        } else if (kind == "item") {
            const std::string text = Required(child, "text");
            if (text.size() > kMaxItemText)
                LOADER_FAIL("Item too long " + text);
            std::int32_t value = counter;
            if (const XmlAttribute* processorValue = Attr(child, "processorvalue")) {
                list.automaticValues = false;
                const double v = LenientDouble(Text(processorValue));
                // The open bounds admit the doubles that truncate into 32 bits, and NaN fails both
                // comparisons, so the cast below stays defined.
                const bool fits = v > -2147483649.0 && v < 2147483648.0;
                value = fits ? static_cast<std::int32_t>(v) : 0;
                // Compared as floats, so tiny noise is accepted: 3.00000001 becomes 3 and both
                // sides are 3.0f. With 3.5 the cast gives 3, the floats differ and the load fails.
                if (!fits || static_cast<float>(v) != static_cast<float>(value)) {
                    KLOG_WHEN_ENABLED("description", LOG_ERROR, text,
                                      " uses a non int discrete value, the items should be mapped to int values for "
                                      "the processor");
                    throw CException(ownerName + " uses a non int discrete value, the items should be mapped to int "
                                                 "values for the processor",
                                     "Kestova::WrapperLib::ContentLoader::ReadUnversionnedItemList", __LINE__);
                }
            } else if (!list.automaticValues) {
                KLOG_WHEN_ENABLED("description", LOG_ERROR, text,
                                  " uses item without specifying the value for the processor\nIf you prefer to have "
                                  "automatic values use just never set the processor value for any of the items and "
                                  "values will be starting at zero like an enumeration ");
                // The attribute is known to be absent here, so the call is made for its exception
                // alone. A parameter that is not transmitted gets by with the log entry and takes
                // the counter as its value.
                if (transmitted)
                    Required(child, "processorvalue");
            }
            list.texts.push_back(text);
            list.values.push_back(value);
            ++counter;
        }
    }
    return &list;
}

// Generates a series from 'from' with 'to' (whole numbers, up or down, both ends included) or with
// 'nb' and an optional 'step'. With a null `target` the list is looked up under a key built from
// the series, and created when missing; otherwise the items are appended to `target`. `counter`
// comes in as the proposed first value and leaves as the next one to give out.
ItemList* ContentLoader::GetPrecomputedFromToList(ItemList* target, const XmlNode* element,
                                                  const std::string& ownerName, ParsingContext& context,
                                                  std::int32_t& counter)
{
    const XmlAttribute* fromAttribute = Attr(element, "from");
    if (fromAttribute == nullptr)
        LOADER_FAIL("Internal error in GetPrecomputedFromToList.");
    const XmlAttribute* to = Attr(element, "to");
    const XmlAttribute* nb = Attr(element, "nb");
    const XmlAttribute* stepAttribute = Attr(element, "step");
    const auto& constants = context.doubleConstants;

    std::string key;
    std::int32_t fromInt = 0, toInt = 0;
    float from = 0.0f;
    double step = 1.0;
    std::int64_t count = 0;
    if (to != nullptr) {
        if (nb != nullptr)
            LOADER_FAIL(ownerName + ": 'to' and 'nb' are mutually exclusive.");
        if (stepAttribute != nullptr)
            LOADER_FAIL(ownerName + ": 'to' and 'step' can't be used together. Use 'step' and 'nb' instead.");
        fromInt = TruncatedExpression(Text(fromAttribute), constants, ownerName + ": from");
        toInt = TruncatedExpression(Text(to), constants, ownerName + ": to");
        // Widened before subtracting, as the distance between two 32-bit numbers may not fit in 32
        // bits. Both ends count: 3 to 7 and 7 to 3 each give 5.
        count = std::llabs(static_cast<std::int64_t>(toInt) - fromInt) + 1;
        key = "__From" + std::to_string(fromInt) + "_To" + std::to_string(toInt);
    } else if (nb != nullptr) {
        from = static_cast<float>(Expression(Text(fromAttribute), constants));
        const double nbValue = Expression(Text(nb), constants);
        if (stepAttribute != nullptr)
            step = Expression(Text(stepAttribute), constants);
        if (!(nbValue >= 0.0 && nbValue <= static_cast<double>(kMaxSeriesItems)) || !std::isfinite(from)
            || !std::isfinite(step))
            LOADER_FAIL(ownerName + ": Bad nb in item series: " + Text(nb));
        count = static_cast<std::int64_t>(nbValue);
        if (IsWhole(from) && IsWhole(step))
            key = "__From" + std::to_string(static_cast<std::int64_t>(from)) + "_Step"
                  + std::to_string(static_cast<std::int64_t>(step)) + "_Nb" + std::to_string(count);
        else
            key = "__From" + FixedSix(from) + "_Step" + FixedSix(step) + "_Nb" + std::to_string(count);
    }
    // Needed for the 'to' form, as nb was bounded above: 0 to 65535 passes, 0 to 65536 is one too
    // many. It must come before the loops that fill the list.
    if (count > kMaxSeriesItems)
        LOADER_FAIL(ownerName + ": item series too long: " + std::to_string(count) + " items");
    const std::string text = TextOr(element, "text", "");
    if (!text.empty())
        key += "_" + text;

    const auto found = context.itemLists.find(key);
    if (found != context.itemLists.end()) {
        if (target == nullptr) {
            counter = NextValue(*found->second, counter);
            return found->second;
        }
        target->Append(*found->second);
        counter = NextValue(*target, counter);
        return target;
    }
    if (to == nullptr && nb == nullptr)
        LOADER_FAIL(ownerName + ": 'from' requires 'to' or 'nb'.");
    // Only a stand-alone series is registered. One appended to a caller's list is not, because
    // `target` may hold other items as well.
    if (target == nullptr) {
        target = &context.descriptorSet->AddItemList();
        context.itemLists[key] = target;
    }
    const XmlAttribute* firstValue = Attr(element, "first-processor-value");
    std::int32_t value = firstValue != nullptr ? LenientInt(Text(firstValue)) : counter;
    target->texts.reserve(target->texts.size() + static_cast<std::size_t>(count));
    if (to != nullptr) {
        const std::int32_t direction = toInt >= fromInt ? 1 : -1;
        for (std::int64_t j = fromInt;; j += direction) {
            target->texts.push_back(text + std::to_string(j));
            target->values.push_back(value++);
            if (j == toInt)
                break;
        }
    } else {
        // Whole series are printed as integers because a default stream would write 1000000 as
        // 1e+06. In other series the running sum gathers rounding errors, which the six digits of
        // DefaultFloatText hide: 0.30000000000000004 prints as 0.3.
        const bool whole = IsWhole(from) && IsWhole(step);
        double t = from;
        for (std::int64_t i = 0; i < count; ++i, t += step) {
            target->texts.push_back(text + (whole ? std::to_string(static_cast<std::int64_t>(t))
                                                  : DefaultFloatText(static_cast<float>(t))));
            target->values.push_back(value++);
        }
    }
    // Lets the caller number on: with the counter at 4, a newly generated series of three takes 4,
    // 5 and 6 and leaves 7.
    counter = value;
    return target;
}

// ReadParam reaches this through ReadDataDefault, before ReadParamMappings appends to the same
// mVersionedEntries; clearing them any later would drop those mappings.
void ContentLoader::ReadParamItems(const XmlNode* param, ParsingContext& context, ParamDescriptor& d, bool transmitted)
{
    d.mDiscrete = 1;
    d.mItemList = nullptr;
    d.mVersionedEntries.clear();

    bool versioned = false, plain = false;
    for (const XmlNode* child = param->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        // Any element other than a versioned item_list counts as plain, whatever its name, so a
        // mapping child cannot stand beside versioned lists either.
        if (NodeName(child) == "item_list" && Attr(child, "version") != nullptr)
            versioned = true;
        else
            plain = true;
    }
    if (versioned && plain)
        LOADER_FAIL(d.mName + ": can't have versionned item_list and normal items in the same param.");
    if (versioned) {
        for (const XmlNode* child = FirstChild(param, "item_list"); child != nullptr;
             child = NextSibling(child, "item_list"))
            ReadVersionedItemList(context, d, child);
    } else {
        d.mItemList = ReadUnversionnedItemList(param, context, d.mName, transmitted);
    }

    const std::size_t count = d.GetItemCount();
    const XmlAttribute* defaultItem = Attr(param, "default_item");
    if (defaultItem == nullptr || count == 0) {
        d.mDefaultValue.SetFloat(0.0f);
        return;
    }
    const std::int32_t v = LenientInt(Text(defaultItem));
    if (v < 0 || static_cast<std::size_t>(v) >= count)
        LOADER_FAIL(d.mName + ": default_item " + std::to_string(v) + " invalid. Parameter has " + std::to_string(count)
                    + " discrete values.");
    // Positions in the list spread evenly over 0 to 1: default_item 2 of 5 items gives 2 / 4 =
    // 0.5. A single item would divide by zero, so it gets 0. ReadParam can still replace this
    // through defaultvalnorm or defaultvalmapped.
    const float value = count > 1 ? static_cast<float>(v) / static_cast<float>(count - 1) : 0.0f;
    d.mDefaultValue.SetFloat(value);
    d.mResetValue = value;
}

void ContentLoader::ReadVersionedItemList(ParsingContext& context, ParamDescriptor& d, const XmlNode* element)
{
    const ItemList* list = FindList(context, Required(element, "name"));
    std::string versionText = Required(element, "version");
    if (const auto constant = context.stringConstants.find(versionText); constant != context.stringConstants.end())
        versionText = constant->second;
    const Version version = ParseVersion(versionText);
    if (!d.mVersionedEntries.empty()) {
        const Version& last = d.mVersionedEntries.back().version;
        // Only a lower version is refused, so equal neighbours pass.
        if (std::array{version.major, version.minor, version.patch} < std::array{last.major, last.minor, last.patch})
            LOADER_FAIL("Versionned item lists must be ordered by version number");
    }
    d.mVersionedEntries.push_back({version, list, MappingTools::MappedRange()});
    // Overwritten by each call; as the versions ascend, the newest list remains the current one.
    d.mItemList = list;
}

} // namespace Kestova::WrapperLib
