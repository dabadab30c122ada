/*
 * Expands the templating elements of a GUI XML subtree while walking it, and hands the ordinary
 * child elements to a callback. Loops and blocks put scoped constants into the caller's
 * ConstantTables, walk their body and then remove them, so the callback finds the current values
 * there. Arrays are first flattened into a list of alias maps with template nodes, whose children
 * go to the callback without further expansion. A mutex-guarded registry, keyed by the tables'
 * address, marks string constants that outlived their loop and may be taken over by the next
 * scope.
 */
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/Log.h"
#include "basictools/log/Timing.h"
#include "basictools/strings/StringUtils.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// The leftover marks of every set of tables (builders on other threads keep their own).
std::mutex gLeftoversMutex;
// The map has no lock of its own: a caller holds gLeftoversMutex for as long as it uses the
// returned reference.
std::map<const ConstantTables*, std::set<std::string>>& Leftovers()
{
    static std::map<const ConstantTables*, std::set<std::string>> marks;
    return marks;
}

// Answers whether `name` was a mark of `tables`, and drops the mark.
bool TakeLeftoverMark(const ConstantTables& tables, const std::string& name)
{
    const std::lock_guard<std::mutex> lock(gLeftoversMutex);
    // find is used rather than operator[] so that asking about tables without marks adds no entry.
    // A mark serves once: asking again for the same name gives false.
    const auto found = Leftovers().find(&tables);
    return found != Leftovers().end() && found->second.erase(name) != 0;
}


constexpr std::string_view kArraysRefused =
    "<array> and <replace> nodes are not supported in this context. Use <for> instead.";
// Loop and series bounds are kept well inside 64 bits so that stepping cannot overflow.
constexpr double kMaxBound = 4503599627370496.0; // 2^52

// Names and values are read with their stored lengths, so nothing here relies on a terminating
// zero. The view points into the document's text and is valid only as long as that is.
std::string_view NameOf(const XmlNode* node)
{
    return {node->name(), node->name_size()};
}

XmlAttribute* AttributeOf(const XmlNode* node, std::string_view name)
{
    return node->first_attribute(name.data(), name.size());
}

std::string ValueOf(const XmlAttribute* attribute)
{
    return {attribute->value(), attribute->value_size()};
}

bool IsElement(const XmlNode* node)
{
    return node->type() == rapidxml::node_element;
}

// "src", "src2", "src3" ...
std::string Numbered(std::string_view base, int k)
{
    std::string name(base);
    if (k > 1)
        name += std::to_string(k);
    return name;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSingleLetter(const std::string& text)
{
    return text.size() == 1 && IsAsciiLetter(text[0]);
}

// Plain range tests keep letter handling independent of the C locale; any other character comes
// back unchanged.
char LowerLetter(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsUpperLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

// An expression over the numeric constants, truncated toward zero.
std::int64_t TruncatedNumber(const std::string& text, const NumericConstants& constants, std::string_view element)
{
    const double value = std::trunc(ArithmeticExpression::evaluate(text, constants));
    // Written as a negated comparison so that NaN is refused too, since every comparison with it
    // is false. The cast below is then within range: 3.7 has become 3 and -3.7 has become -3.
    if (!(std::fabs(value) <= kMaxBound))
        KESTOVA_THROW(std::string(element) + ": value out of range: " + text);
    return static_cast<std::int64_t>(value);
}

bool HasChildNamed(const XmlNode* node, std::string_view name)
{
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (IsElement(child) && NameOf(child) == name)
            return true;
    }
    return false;
}

// A scoped constant must not exist, nor overlap an existing name (alias substitution matches
// names as substrings).
template <typename Table>
void CheckNewConstantName(const std::string& name, const Table& table, std::string_view element, const char* existsTail)
{
    // An empty string is a substring of every name, so it could never live beside another
    // constant.
    if (name.empty())
        KESTOVA_THROW("<" + std::string(element) + ">: constant names must not be empty.");
    std::string existing;
    if (!FindFirstContainedKey(name, table, existing))
        return;
    // The same name gets its own message. The tail tells which table held it: two exclamation
    // marks for the string constants, one for the numeric ones.
    if (existing == name)
        KESTOVA_THROW("<" + std::string(element) + ">: constant " + name + " must not exist" + existsTail);
    KESTOVA_THROW("Conflict in constant names in <" + std::string(element) +
                  "> node (one is a substring of the other): " + name + " vs " + existing + " ");
}

// The whole text as a number, by the locale-independent conversion.
std::optional<double> WholeNumber(const std::string& text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    // from_chars stops at the first character it cannot use. "1.5" is consumed to the end and
    // counts as a number, while "12px" leaves stop short of end and counts as text.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<CTiming> ArrayTimer(const XmlNode* element, const XmlNode* parent, int flags)
{
    if ((flags & kTimeArrays) == 0)
        return std::nullopt;
    const XmlAttribute* title = AttributeOf(element, "title");
    if (title == nullptr)
        return std::nullopt;
    const XmlAttribute* parentTitle = AttributeOf(parent, "title");
    // The timer is constructed inside the optional and returned to a local of the caller, so its
    // lifetime spans the expansion that follows.
    return std::optional<CTiming>(std::in_place,
                                  "Build Array " + ValueOf(title) + " - parent : " +
                                      (parentTitle != nullptr ? ValueOf(parentTitle) : std::string()),
                                  2, CTiming::Milliseconds);
}

// One walk over a subtree. The tables, the callback and the filter's text are held by reference or
// view, so they must outlive the walker. Loops, conditions and blocks call Walk again on their own
// element, which is how nesting works; the scoped constants of the outer levels are still defined
// at that point.
class Walker
{
public:
    Walker(ConstantTables& tables, std::string_view filter, const ChildCallback& callback, int flags)
        : mTables(tables), mFilter(filter), mCallback(callback), mFlags(flags)
    {
    }

    void Walk(XmlNode* node)
    {
        // A direct replace or group child turns the whole node into an array, even without an
        // array element around it. Mixing in a loop is refused because ExpandArray passes children
        // on as they are and would not run the loop.
        if (HasChildNamed(node, "replace") || HasChildNamed(node, "group")) {
            if ((mFlags & kNoArrays) != 0)
                KESTOVA_THROW(std::string(kArraysRefused));
            if (HasChildNamed(node, "for"))
                KESTOVA_THROW("Can't mix <for> and <replace> inside the same node");
            ExpandArray(node);
            return;
        }
        // The next sibling is read after the callback returns, so a callback must leave its child
        // linked in the tree.
        for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
            if (!IsElement(child))
                continue;
            const std::string_view name = NameOf(child);
            if (name == "for") {
                // Not read again, but it must stay a named local: a temporary would be destroyed
                // before the loop is expanded.
                const auto timer = ArrayTimer(child, node, mFlags);
                ExpandLoop(child);
            } else if (name == "if") {
                ExpandCondition(child);
            } else if (name == "with") {
                ExpandBlock(child);
            } else if (name == "array") {
                if ((mFlags & kNoArrays) != 0)
                    KESTOVA_THROW(std::string(kArraysRefused));
                const auto timer = ArrayTimer(child, node, mFlags);
                ExpandArray(child);
            } else if (Passes(name)) {
                mCallback(child);
            }
        }
    }

private:
    bool Passes(std::string_view name) const { return mFilter.empty() || mFilter == name; }
    bool NumericOn() const { return (mFlags & kNumericConstants) != 0; }

    void ExpandCondition(XmlNode* node)
    {
        const XmlAttribute* constant = AttributeOf(node, "constant");
        if (constant == nullptr)
            ThrowRequiredAttribute("constant", "if");
        const std::string text = ReplaceAliases(ValueOf(constant), mTables.mStringConstants);
        // String aliases are substituted into the text first, and the result is evaluated over the
        // numeric constants. Truncation means that 1.5 counts as 1 and 0.9 as 0.
        const double value = std::trunc(ArithmeticExpression::evaluate(text, mTables.mConstants));
        bool walk = false;
        // The attribute's presence alone switches the rule; its value is not read. With it, 3
        // walks the body and -2 skips it. Without it only 0 and 1 are accepted, so 3 throws.
        if (AttributeOf(node, "positive_or_negative") != nullptr) {
            walk = value > 0.0;
        } else if (value == 1.0) {
            walk = true;
        } else if (value != 0.0) {
            KESTOVA_THROW("<if>: constant must evaluate to 0 or 1.");
        }
        if (walk)
            Walk(node);
    }

    void ExpandBlock(XmlNode* node)
    {
        struct Source
        {
            std::string name;
            bool isString;
            std::string text;
            double number;
        };
        // The values are all worked out before any constant is defined, so the text of src2 cannot
        // refer to src. Numbering must have no gap: with src and src3 but no src2, the search ends
        // after src.
        std::vector<Source> sources;
        for (int k = 1;; ++k) {
            const std::string srcName = Numbered("src", k);
            const XmlAttribute* src = AttributeOf(node, srcName);
            if (src == nullptr)
                break;
            const std::string stringName = Numbered("string", k);
            const std::string doubleName = Numbered("double", k);
            const XmlAttribute* text = AttributeOf(node, stringName);
            const XmlAttribute* number = AttributeOf(node, doubleName);
            if (text != nullptr && number != nullptr)
                KESTOVA_THROW("<with>: " + srcName + " can't have both " + stringName + " and " + doubleName + ".");
            if (text == nullptr && number == nullptr)
                KESTOVA_THROW("<with>: " + srcName + " needs " + stringName + " or " + doubleName + ".");
            if (text != nullptr)
                sources.push_back({ValueOf(src), true, ReplaceAliases(ValueOf(text), mTables.mStringConstants), 0.0});
            else
                sources.push_back(
                    {ValueOf(src), false, {}, ArithmeticExpression::evaluate(ValueOf(number), mTables.mConstants)});
        }
        for (const Source& source : sources) {
            if (!source.isString)
                continue;
            // This must come before the name check, which would otherwise refuse a name that is
            // merely left over.
            TakeOverLeftover(source.name);
            CheckNewConstantName(source.name, mTables.mStringConstants, "with", " !!");
            mTables.mStringConstants[source.name] = source.text;
        }
        // Strings and numbers are checked against their own tables only, so one block may define
        // the same name once as a string and once as a double.
        for (const Source& source : sources) {
            if (source.isString)
                continue;
            CheckNewConstantName(source.name, mTables.mConstants, "with", " !");
            mTables.mConstants[source.name] = source.number;
        }
        Walk(node);
        // Each name goes from the table it was put into. The checks above guarantee that it was
        // new there, so no outer constant is lost.
        for (const Source& source : sources) {
            if (source.isString)
                mTables.mStringConstants.erase(source.name);
            else
                mTables.mConstants.erase(source.name);
        }
    }

    // The state of one src of a loop. For letters, from, to and current hold character codes. The
    // step is at least 1 in both directions; descending decides whether it is added or subtracted.
    struct LoopSource
    {
        std::string name;
        bool letters = false;
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::int64_t current = 0;
        std::int64_t step = 1;
        bool started = false;
        bool descending = false;
    };

    // A name the styles' loop left behind is no scoped constant of anyone: the new scope owns it.
    void TakeOverLeftover(const std::string& name)
    {
        // Without a mark the constant belongs to an enclosing scope or to the caller. It stays,
        // and the name check that follows refuses the new one.
        if (TakeLeftoverMark(mTables, name))
            mTables.mStringConstants.erase(name);
    }

    // Mirrors what Advance defines: letters never enter the numeric table, so a numeric constant
    // of that name is left alone. Erasing a missing name does nothing, so a source may be ended
    // twice.
    void EndSource(const LoopSource& source)
    {
        mTables.mStringConstants.erase(source.name);
        if (NumericOn() && !source.letters)
            mTables.mConstants.erase(source.name);
    }

    // Answers false when the source has ended.
    bool Advance(LoopSource& source, bool inclusive)
    {
        // Tested before stepping, so that the end value itself has had its pass. From 1 to 3 gives
        // 1, 2 and 3, and the fourth call ends the source.
        if (source.started && source.current == source.to) {
            EndSource(source);
            return false;
        }
        if (!source.started) {
            source.started = true;
            source.current = source.from;
            // Name checks belong to the first pass only, since later the source would find its own
            // constant and refuse it. As sources start one after another, a src2 that repeats the
            // name of a running src is caught here as well.
            TakeOverLeftover(source.name);
            CheckNewConstantName(source.name, mTables.mStringConstants, "for", " !!");
            if (NumericOn())
                CheckNewConstantName(source.name, mTables.mConstants, "for", " !");
        } else {
            const std::int64_t next = source.descending ? source.current - source.step : source.current + source.step;
            // A series whose steps miss its end stops where it would pass it.
            if (source.descending ? next < source.to : next > source.to) {
                EndSource(source);
                return false;
            }
            source.current = next;
        }
        // Set before the exclusive test below, whose EndSource removes it again if this value
        // turns out to be the excluded end.
        if (NumericOn() && !source.letters)
            mTables.mConstants[source.name] = static_cast<double>(source.current);
        // Exclusive drops only a value equal to the end. From 1 to 3 gives 1 and 2, equal bounds
        // give no pass, and from 1 to 6 in steps of 2 still gives 1, 3 and 5.
        if (!inclusive && source.current == source.to) {
            EndSource(source);
            return false;
        }
        mTables.mStringConstants[source.name] =
            source.letters ? std::string(1, static_cast<char>(source.current)) : std::to_string(source.current);
        return true;
    }

    void ExpandLoop(XmlNode* node)
    {
        std::vector<LoopSource> sources;
        std::int64_t recordedCount = 0;
        for (int k = 1;; ++k) {
            const std::string srcName = Numbered("src", k);
            const XmlAttribute* src = AttributeOf(node, srcName);
            if (src == nullptr)
                break;
            const std::string fromName = Numbered("from", k);
            const std::string toName = Numbered("to", k);
            const XmlAttribute* from = AttributeOf(node, fromName);
            const XmlAttribute* to = AttributeOf(node, toName);
            if (from == nullptr || to == nullptr)
                KESTOVA_THROW("<for>: " + srcName + " needs " + fromName + " and " + toName + ".");
            LoopSource source;
            source.name = ValueOf(src);
            source.step = GetIntAttribute(Numbered("inc", k), node, nullptr, 1, mTables.mConstants);
            // A step of 0 would divide by zero below and never leave the first value. Counting
            // down needs no negative step, because the bounds give the direction.
            if (source.step < 1)
                KESTOVA_THROW("<for>: " + Numbered("inc", k) + " must be at least 1.");
            const std::string fromText = ValueOf(from);
            std::string toText = ValueOf(to);
            // Both ends must be single letters. They are then taken literally, even if a numeric
            // constant has that name; from "1" to "N" is still evaluated as expressions.
            source.letters = IsSingleLetter(fromText) && IsSingleLetter(toText);
            if (source.letters) {
                // The end takes the case of the start, so "A" to "c" runs A, B, C. With the raw
                // codes 65 and 99 it would run through 35 characters, including the punctuation
                // between the two alphabets.
                char last = LowerLetter(toText[0]);
                if (IsUpperLetter(fromText[0]))
                    last = static_cast<char>(last - 'a' + 'A');
                source.from = fromText[0];
                source.to = last;
            } else {
                source.from = TruncatedNumber(fromText, mTables.mConstants, "<for>");
                source.to = TruncatedNumber(toText, mTables.mConstants, "<for>");
            }
            source.descending = source.to < source.from;
            const std::int64_t span = source.descending ? source.from - source.to : source.to - source.from;
            const std::int64_t count = (span + 1) / source.step;
            // The largest number of passes, tested before the first one runs. From 1 to 5 in steps
            // of 2 the span is 4, and 4 / 2 + 1 gives the three passes 1, 3 and 5.
            if (span / source.step + 1 > kMaxLoopPasses)
                KESTOVA_THROW("<for>: " + source.name + " would make more than " + std::to_string(kMaxLoopPasses) +
                              " passes (from " + fromText + " to " + toText + ").");
            if (recordedCount >= 1 && count != recordedCount)
                KESTOVA_THROW("<for>: All src must have the same number of values (" + std::to_string(count) +
                              " values for " + source.name + " conflicts with " + std::to_string(recordedCount) +
                              " for previous srcs.");
            if (recordedCount < 1)
                recordedCount = count;
            sources.push_back(std::move(source));
        }
        // With no source nothing could set ended, and the loop below would run forever.
        if (sources.empty())
            KESTOVA_THROW("<for>: requires at least one src.");

        bool inclusive = true;
        if (const XmlAttribute* attribute = AttributeOf(node, "inclusive"))
            inclusive = xml_tools::GetBoolAttribute(attribute, "inclusive", mTables.mConstants);

        for (;;) {
            bool ended = false;
            // The sources advance in lockstep, and the round is finished even after one has ended.
            // The body runs only when every source has a value, so it never sees a half-defined
            // set.
            for (LoopSource& source : sources) {
                if (!Advance(source, inclusive))
                    ended = true;
            }
            if (ended)
                break;
            Walk(node);
        }
        // Sources that had not ended in the last round leave no constant behind either.
        for (const LoopSource& source : sources)
            EndSource(source);
    }

    void ExpandArray(XmlNode* node)
    {
        // The list is complete before the first callback, so a malformed replace or an excessive
        // count throws before any child of this array is built.
        const ArrayDuplicates duplicates = ReplaceNodeGetListOfAliasMap(node, mTables.mConstants);
        for (const auto& [aliases, templateNode] : duplicates) {
            CheckConstantsDefined(aliases, mTables.mStringConstants);
            if (NumericOn()) {
                for (const auto& [name, value] : aliases) {
                    // Only values that are numbers as a whole become numeric constants; letters
                    // and other text are skipped. Assignment replaces the number that the previous
                    // duplicate stored under the same name.
                    if (const std::optional<double> number = WholeNumber(value))
                        mTables.mConstants[name] = *number;
                }
            }
            for (XmlNode* child = templateNode->first_node(); child != nullptr; child = child->next_sibling()) {
                if (!IsElement(child))
                    continue;
                const std::string_view name = NameOf(child);
                // The replace elements describe the series and are not content. Other children go
                // to the callback directly, so a condition or block inside an array is not
                // expanded here.
                if (name != "replace" && Passes(name))
                    mCallback(child);
            }
        }
    }

    ConstantTables& mTables;
    std::string_view mFilter;
    const ChildCallback& mCallback;
    int mFlags;
};

// The position must lie between 0 and 25. The range checks in AppendSeries see to that.
std::string LetterAt(std::int64_t position, bool upper)
{
    return std::string(1, static_cast<char>((upper ? 'A' : 'a') + position));
}

void LogDuplicate(const char* form, const std::string& src, const std::string& dest)
{
    CLog::LogMessage("gui", LOG_NOTICE, "[XML] Array - Duplicate node - ", form, " - Add one duplicate. Src = ", src,
                     " Dest = ", dest);
}

// Appends the duplicates of one replace element: one for each step of its series, or one for each
// step and item when it has items. A missing from or to counts as 0, so a replace with items alone
// makes a single step.
void AppendSeries(const XmlNode* replace, XmlNode* templateNode, const NumericConstants& constants,
                  ArrayDuplicates& duplicates)
{
    const XmlAttribute* srcAttribute = AttributeOf(replace, "src");
    const std::string src = srcAttribute != nullptr ? ValueOf(srcAttribute) : std::string();
    const XmlAttribute* fromAttribute = AttributeOf(replace, "from");
    const XmlAttribute* toAttribute = AttributeOf(replace, "to");
    const std::string fromText = fromAttribute != nullptr ? ValueOf(fromAttribute) : std::string();
    const std::string toText = toAttribute != nullptr ? ValueOf(toAttribute) : std::string();

    const bool letters =
        fromAttribute != nullptr && toAttribute != nullptr && IsSingleLetter(fromText) && IsSingleLetter(toText);
    const bool upper = letters && IsUpperLetter(fromText[0]);
    std::int64_t from = 0;
    std::int64_t to = 0;
    if (letters) {
        // Letters are handled as positions, not codes: B to E is 1 to 4. The case of from decides
        // the case of the whole series.
        from = LowerLetter(fromText[0]) - 'a';
        to = LowerLetter(toText[0]) - 'a';
    } else {
        if (fromAttribute != nullptr)
            from = TruncatedNumber(fromText, constants, "<replace>");
        if (toAttribute != nullptr)
            to = TruncatedNumber(toText, constants, "<replace>");
    }
    const std::int64_t low = std::min(from, to);
    const std::int64_t high = std::max(from, to);

    struct Further
    {
        std::string name;
        bool letters;
        bool upper;
        std::int64_t offset;
    };
    std::vector<Further> further;
    for (int k = 2;; ++k) {
        const XmlAttribute* name = AttributeOf(replace, Numbered("src", k));
        if (name == nullptr)
            break;
        const XmlAttribute* offsetAttribute = AttributeOf(replace, Numbered("from", k));
        const std::string offsetText = offsetAttribute != nullptr ? ValueOf(offsetAttribute) : std::string();
        if (IsSingleLetter(offsetText)) {
            const std::int64_t position = LowerLetter(offsetText[0]) - 'a';
            // For letters the attribute names the first letter, so the series start is subtracted.
            // With from 1, to 3 and from2 "A" the offset is -1, and the steps 1, 2 and 3 give A, B
            // and C.
            const std::int64_t offset = position - from;
            // Every position of the series must stay a letter (the first test is the documented one).
            if (position + (to - from) >= 26 || low + offset < 0 || high + offset >= 26)
                KESTOVA_THROW("Can't use letters in array node because it would go after Z.");
            further.push_back({ValueOf(name), true, IsUpperLetter(offsetText[0]), offset});
        } else {
            // For numbers the attribute is an offset added to the step, not a start value: from 1
            // to 3 with from2 10 gives 11, 12 and 13.
            const std::int64_t offset =
                offsetAttribute != nullptr ? TruncatedNumber(offsetText, constants, "<replace>") : 0;
            further.push_back({ValueOf(name), false, false, offset});
        }
    }

    std::vector<const XmlNode*> items;
    for (const XmlNode* child = replace->first_node(); child != nullptr; child = child->next_sibling()) {
        if (IsElement(child) && NameOf(child) == "item")
            items.push_back(child);
    }
    // Steps times items, where no item still counts as one: 1 to 4 with three items adds 12. The
    // limit applies to the running total of the whole array and is tested before anything is
    // appended.
    const std::uint64_t added = static_cast<std::uint64_t>(high - low + 1) * std::max<std::size_t>(items.size(), 1);
    if (added > kMaxArrayDuplicates || duplicates.size() + added > kMaxArrayDuplicates)
        KESTOVA_THROW("Array node " + std::string(NameOf(templateNode)) + " would make more than " +
                      std::to_string(kMaxArrayDuplicates) + " duplicates.");

    for (std::int64_t i = low; i <= high; ++i) {
        AliasMap aliases;
        if (!src.empty()) {
            // Keeps the written direction although i counts upwards. From 3 to 1 the sum is 4, so
            // i = 1, 2, 3 gives 3, 2, 1.
            const std::int64_t main = from <= to ? i : from + to - i;
            aliases[src] = letters ? LetterAt(main, upper) : std::to_string(main);
        }
        for (const Further& source : further)
            aliases[source.name] = source.letters ? LetterAt(i + source.offset, source.upper)
                                                  : std::to_string(i + source.offset);
        if (items.empty()) {
            LogDuplicate("No item", src, std::to_string(i));
            duplicates.emplace_back(aliases, templateNode);
            continue;
        }
        // The alias map is new for each step but shared by the items of that step, so an alias
        // stays set until a later item assigns it again.
        for (const XmlNode* item : items) {
            const XmlAttribute* itemSrc = AttributeOf(item, "src");
            if (itemSrc == nullptr)
                ThrowRequiredAttribute("src", "");
            const XmlAttribute* itemDest = AttributeOf(item, "dest");
            if (itemDest == nullptr)
                ThrowRequiredAttribute("dest", "");
            // The destination may use aliases set so far: with src N at 2, a dest of "KnobN"
            // becomes "Knob2". Since C++17 the right side is evaluated before the left, so a new
            // alias is not yet in the map as an empty string. Numbered pairs below can use the
            // earlier ones in the same way.
            aliases[ValueOf(itemSrc)] = ReplaceAliases(ValueOf(itemDest), aliases);
            for (int k = 2;; ++k) {
                const XmlAttribute* pairSrc = AttributeOf(item, Numbered("src", k));
                if (pairSrc == nullptr)
                    break;
                const std::string destName = Numbered("dest", k);
                const XmlAttribute* pairDest = AttributeOf(item, destName);
                if (pairDest == nullptr)
                    ThrowRequiredAttribute(destName, "");
                aliases[ValueOf(pairSrc)] = ReplaceAliases(ValueOf(pairDest), aliases);
            }
            LogDuplicate("Item", ValueOf(itemSrc), ValueOf(itemDest));
            duplicates.emplace_back(aliases, templateNode);
        }
    }
}

} // namespace

ArrayDuplicates ReplaceNodeGetListOfAliasMap(XmlNode* node, const NumericConstants& constants)
{
    // The node itself is the first template and each group adds another, so the node's own
    // duplicates come before those of its groups.
    std::vector<XmlNode*> templates{node};
    bool groupSeen = false;
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (!IsElement(child))
            continue;
        if (NameOf(child) == "group") {
            templates.push_back(child);
            // From the first group on, only groups may follow. Elements in front of it, such as
            // the node's own replace, are accepted.
            groupSeen = true;
        } else if (groupSeen) {
            KESTOVA_THROW("Group failed in " + std::string(NameOf(node)) +
                          ": as soon as there is a group, we cant have different children - move it to a group "
                          "wihtout replace");
        }
    }

    ArrayDuplicates duplicates;
    for (XmlNode* templateNode : templates) {
        bool hasReplace = false;
        for (const XmlNode* child = templateNode->first_node(); child != nullptr; child = child->next_sibling()) {
            if (!IsElement(child) || NameOf(child) != "replace")
                continue;
            hasReplace = true;
            // Several replace elements in one template are appended one after the other, not
            // combined: series of 3 and 2 give 5 duplicates, not 6.
            AppendSeries(child, templateNode, constants, duplicates);
        }
        // An empty alias map keeps a template without replace in the list, so its children are
        // still passed on once.
        if (!hasReplace)
            duplicates.emplace_back(AliasMap{}, templateNode);
    }
    CLog::LogMessage("gui", LOG_NOTICE, "[XML] Array - Duplicate node ", duplicates.size(), " times.");
    return duplicates;
}

// The filter applies to ordinary elements only: loops, conditions, blocks and arrays are expanded
// whatever it says, and it then selects among what they contain. An empty filter lets every
// element through.
void ForEachChildNode(XmlNode* node, ConstantTables& tables, std::string_view filter, const ChildCallback& callback,
                      int flags)
{
    Walker(tables, filter, callback, flags).Walk(node);
}

void ForEachChildNodeWithConstants(XmlNode* node, ConstantTables& tables, const ChildCallback& callback, int flags)
{
    ForEachChildNode(node, tables, {}, callback, flags);
}

// Records the name only; the constant in the tables is not touched. Marking a name twice is the
// same as marking it once, and the next loop or string block that defines the name uses the mark
// up.
void MarkLoopLeftover(const ConstantTables& tables, const std::string& name)
{
    const std::lock_guard<std::mutex> lock(gLeftoversMutex);
    Leftovers()[&tables].insert(name);
}

// The registry knows tables by address alone. Marks that stayed after a set of tables is gone
// would apply to another set later created at the same address.
void ForgetLoopLeftovers(const ConstantTables& tables)
{
    const std::lock_guard<std::mutex> lock(gLeftoversMutex);
    Leftovers().erase(&tables);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
