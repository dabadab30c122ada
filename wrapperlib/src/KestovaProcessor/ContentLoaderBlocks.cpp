// The walk over the description's parameter lists: blocks repeated into instances with derived
// names, included parameter files, the advance count, and the helper that adds descriptors.

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoaderForms.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <algorithm>
#include <stdexcept>

namespace Kestova::WrapperLib {

using namespace LoaderForms;

namespace {

// Compares plain char values, so the result does not depend on the locale and a negative char is
// simply not a digit, whereas std::isdigit has undefined behaviour for such values.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "Bad nbblock in block <name>: <n>" for a negative count.
std::int32_t BlockCount(const XmlNode* block, const std::map<std::string, double>& constants)
{
    const std::string name = TextOr(block, "name", "");
    // The count may be an expression over the constants, so those have to be parsed before a block
    // is counted or read. Zero passes the check below; such a block adds nothing to the count and
    // creates no instances.
    const std::int32_t count = TruncatedExpression(Required(block, "nbblock"), constants, "nbblock in block " + name);
    // More instances than a slot has parameter ids can only be a broken file (and would keep
    // the reader busy for ever).
    if (count < 0 || static_cast<std::uint32_t>(count) > kParamIdsPerSlot)
        LOADER_FAIL("Bad nbblock in block " + name + ": " + std::to_string(count));
    return count;
}

} // namespace

// A file that includes itself, directly or through others, would be walked for ever; a chain
// of distinct files nests no deeper than the actions reader allows either.
ContentLoader::IncludeScope::IncludeScope(ContentLoader& loader, const IncludedDocument& document)
    : mLoader(loader)
{
    constexpr std::size_t kMaxIncludeDepth = 16;
    const auto& open = loader.mOpenIncludes;
    // Comparing root pointers is enough to recognise a file, because a document is kept once per
    // canonical path in the parsing context. The same file may still be included twice side by
    // side, since the first scope has closed by then.
    if (std::find(open.begin(), open.end(), document.root) != open.end())
        LOADER_FAIL("xml file '" + document.path + "' includes itself.");
    if (open.size() >= kMaxIncludeDepth)
        LOADER_FAIL("xml file '" + document.path + "': includes nested too deep.");
    // The push comes last: when a check above throws, the constructor has not finished, the
    // destructor does not run, and the list must still be as it was.
    loader.mOpenIncludes.push_back(document.root);
}

ContentLoader::IncludeScope::~IncludeScope()
{
    // Removes the innermost entry without looking at it, which relies on scopes closing in reverse
    // order of opening. Keep them as local variables, as both callers do.
    mLoader.mOpenIncludes.pop_back();
}

// Keeps a reference to the descriptor set, which must outlive the helper. The counts start empty;
// a block not counted beforehand is counted when ReadBlock reaches it.
ContentLoader::ParametersParsingHelper::ParametersParsingHelper(InstrumentParamDesc& descriptorSet, bool vst,
                                                                bool first)
    : set(descriptorSet)
    , vstSection(vst)
    , firstInstrument(first)
{
    counts.max_load_factor(1.0f);
}

ContentLoader::ParametersParsingHelper::~ParametersParsingHelper() = default;

// Hook for derived helpers, empty here. It runs after the id check and before the descriptor is
// moved into the set, so an override still sees it whole, but Add has not yet filled in an empty
// display name.
void ContentLoader::ParametersParsingHelper::OnParamRead(const ParamDescriptor&, const XmlNode*)
{
}

std::uint32_t ContentLoader::ParametersParsingHelper::Add(ParamDescriptor&& descriptor)
{
    if (descriptor.mDisplayName.empty())
        descriptor.mDisplayName = descriptor.mName;
    if (vstSection) {
        // Hosts list parameters in index order: every automatable one comes first.
        const bool canAutomate = (descriptor.mHostFlags & kHostCanAutomate) != 0;
        // Two automatable parameters followed by a non-automatable one are accepted; a further
        // automatable one then fails before it reaches the set. Framework parameters pass through
        // here too, so the same order binds them. The internal section has no such rule.
        if (!allAutomatable && canAutomate)
            LOADER_FAIL("Parameter " + descriptor.mName
                        + " can't be automatable because the previous parameter  is non automatable.");
        if (!canAutomate)
            allAutomatable = false;
    }
    return set.AddDescriptor(std::move(descriptor), !vstSection);
}

void ContentLoader::ParametersParsingHelper::AddParamDescriptor(ParamDescriptor&& descriptor)
{
    Add(std::move(descriptor));
}

void ContentLoader::ParametersParsingHelper::AddFrameworkDescriptor(ParamDescriptor descriptor,
                                                                    bool markFirstMidiHelper)
{
    // The count is taken before the insertion, so it is the zero-based position of the descriptor
    // about to be added: with 12 VST parameters present, 12 is recorded. Once a first index is
    // known, later calls leave it alone.
    const auto vstCount = static_cast<std::uint32_t>(set.GetVstParamCount());
    Add(std::move(descriptor));
    if (markFirstMidiHelper && vstSection && !set.IsFirstMIDICCHelperVstIndexKnown())
        set.SetFirstMIDICCHelperVstIndex(vstCount);
}

// Counts depth first what one instance of the element holds, and records a result for each nested
// block as well. A block with nbblock 3 that holds 2 parameters and an inner block of 4 instances
// with 5 each counts 2 + 20 = 22 for itself and adds 66 to its parent.
std::uint64_t ContentLoader::CountParameters(const XmlNode* element,
                                             std::unordered_map<const XmlNode*, std::uint64_t>& counts,
                                             ParsingContext& context)
{
    // Each section's parameters must fit the ids of one slot; stopping at that bound also keeps
    // the count from overflowing.
    const auto checked = [&](std::uint64_t value) {
        if (value >= kParamIdsPerSlot)
            LOADER_FAIL("Too many parameters under " + NodeName(element) + ": more than "
                        + std::to_string(kParamIdsPerSlot - 1));
        return value;
    };
    std::uint64_t count = 0;
    for (const XmlNode* block = FirstChild(element, "block"); block != nullptr; block = NextSibling(block, "block")) {
        const std::int32_t instances = BlockCount(block, context.doubleConstants);
        const std::uint64_t inner = CountParameters(block, counts, context);
        // The product is checked before it is added. Both factors are bounded by the ids of a
        // slot, so neither the multiplication nor the sum can wrap around in 64 bits.
        count = checked(count + checked(static_cast<std::uint64_t>(instances) * inner));
    }
    for (const XmlNode* param = FirstChild(element, "param"); param != nullptr; param = NextSibling(param, "param"))
        count = checked(count + 1);
    for (const XmlNode* include = FirstChild(element, "xmlfile_parameters"); include != nullptr;
         include = NextSibling(include, "xmlfile_parameters")) {
        const IncludedDocument& document = LoadIncludedDocument(include, context);
        const IncludeScope scope(*this, document);
        // Blocks in the included file may use its constants in nbblock, so these are parsed before
        // its parameters are counted.
        if (!ParseConstants(document.root, context))
            LOADER_FAIL("[Param XML] Couldn't parse constants node.");
        count = checked(count + CountParameters(document.root, counts, context));
    }
    counts[element] = count;
    return count;
}

void ContentLoader::ReadAndInsertParamsTags(const XmlNode* element, ParsingContext& context,
                                            ParametersParsingHelper& helper)
{
    // Starting from -1 makes the first id base 0, and the default block context adds no prefixes.
    ReadAndInsertParamsTags(element, context, helper, -1, BlockContext{});
}

// Walks the children in document order, since the position of a parameter or block decides its
// running index. Definition elements are skipped here because they are read separately, and an
// unknown element fails the read, so a misspelt tag cannot silently drop parameters.
void ContentLoader::ReadAndInsertParamsTags(const XmlNode* element, ParsingContext& context,
                                            ParametersParsingHelper& helper, std::int32_t runningIndex,
                                            const BlockContext& block)
{
    KLOG_WHEN_ENABLED("description", LOG_INFO, "ReadAndInsertParamsTags ", NodeName(element),
                      ", inBlockNodeName:", block.namePrefix);
    // Fixed for the whole list, while runningIndex moves on with each parameter and block.
    const std::int32_t idBase = runningIndex + 1;
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        // Text and comments between elements are nodes as well and carry no parameters.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name = NodeName(child);
        if (name == "param") {
            ParamDescriptor descriptor;
            ReadParam(descriptor, child, context, helper.vstSection, block, helper.mainInstanceName);
            if (descriptor.mName == "PluginEnabled")
                KLOG_WHEN_ENABLED("description", LOG_WARNING,
                                  "Deprecated mandatory parameter PluginEnabled found in xml parameters file, "
                                  "consider removing it.");
            // The id check and the hook both need the descriptor, so they come before the move
            // that hands it over.
            runningIndex = CheckParamId(child, descriptor.mName, runningIndex, idBase);
            helper.OnParamRead(descriptor, child);
            helper.AddParamDescriptor(std::move(descriptor));
        } else if (name == "block") {
            ReadBlock(child, context, helper, runningIndex, idBase, block);
        } else if (name == "xmlfile_parameters") {
            ReadIncludedParameters(child, context, helper, runningIndex);
        } else if (name != "constants" && name != "item_list" && name != "mapping-table") {
            LOADER_FAIL("Node not enabled " + name + " under parent " + NodeName(element));
        }
    }
}

void ContentLoader::ReadIncludedParameters(const XmlNode* include, ParsingContext& context,
                                           ParametersParsingHelper& helper, std::int32_t runningIndex)
{
    const IncludedDocument& document = LoadIncludedDocument(include, context);
    const IncludeScope scope(*this, document);
    if (!ParseConstants(document.root, context))
        LOADER_FAIL("[Param XML] Couldn't parse constants node.");
    // Constants, item lists and mapping tables are read before the parameters that may refer to
    // them. Passing false for clearFirst asks for the lists already defined by the enclosing
    // documents to be kept.
    ReadItemListDefinitions(document.root, context, false);
    ReadMappingTables(document.root);
    ReadAndInsertParamsTags(document.root, context, helper, runningIndex, BlockContext{});
}

// Reads the block's children once per instance, each time with different prefixes and a running
// index moved past the previous instance. The caller's index is advanced through the reference, so
// what follows the block continues after its last instance.
void ContentLoader::ReadBlock(const XmlNode* block, ParsingContext& context, ParametersParsingHelper& helper,
                              std::int32_t& runningIndex, std::int32_t idBase, const BlockContext& outer)
{
    const std::string name = Required(block, "name");
    const XmlAttribute* displayName = Attr(block, "display_name");
    // The returned index is dropped: the block element itself takes up no parameter index, only
    // its contents do.
    CheckParamId(block, name, runningIndex, idBase);

    const std::int32_t count = BlockCount(block, context.doubleConstants);
    const std::uint64_t firstBlock = Attr(block, "firstblock") != nullptr ? StoulLike(Text(Attr(block, "firstblock"))) : 1;
    const XmlAttribute* underscore = Attr(block, "underscore");
    // Applies to names nested inside this block. How this block's own name is joined to its parent
    // is decided by the parent's separator.
    const bool separator = underscore == nullptr || Flag(underscore, block);
    const XmlAttribute* noPrefix = Attr(block, "block_procname_no_prefix");
    const bool noEnginePrefix = noPrefix != nullptr && Flag(noPrefix, block);
    const std::string procName = TextOr(block, "block_procname", "");

    std::vector<std::string> nameList, displayNameList;
    if (const XmlAttribute* list = Attr(block, "name_list"))
        nameList = GetBlockNameList(name, count, Text(list), context);
    if (const XmlAttribute* list = Attr(block, "display_name_list"))
        displayNameList = GetBlockNameList(name, count, Text(list), context);

    const auto found = helper.counts.find(block);
    // The stride between instances has to equal the number of parameters the walk creates per
    // instance, or later running indexes would be off.
    const std::uint64_t perInstance =
        found != helper.counts.end() ? found->second : CountParameters(block, helper.counts, context);

    for (std::int32_t m = 0; m < count; ++m) {
        // A single instance gets no number, whatever firstblock says. With nbblock 3 and
        // firstblock 5 the numbers are 5, 6 and 7, while k, used in the attribute names, still
        // runs 1, 2, 3.
        const std::string number = count == 1 ? std::string() : std::to_string(firstBlock + static_cast<std::uint64_t>(m));
        const std::string k = std::to_string(m + 1);

        std::string instanceName;
        // An attribute such as block2_name wins over the name list, which wins over the block name
        // plus number.
        if (const XmlAttribute* own = Attr(block, ("block" + k + "_name").c_str()))
            instanceName = Text(own);
        else if (!nameList.empty())
            instanceName = nameList[static_cast<std::size_t>(m)];
        else
            instanceName = name + number;

        BlockContext inner;
        // Instance Osc1 inside Layer2 becomes Layer2_Osc1, or Layer2Osc1 when the outer block
        // turned the separator off.
        inner.namePrefix = outer.namePrefix.empty()
                               ? instanceName
                               : outer.namePrefix + (outer.separator ? "_" : "") + instanceName;

        std::string instanceDisplay;
        if (const XmlAttribute* own = Attr(block, ("block" + k + "_displayname").c_str())) {
            // Placeholders are looked up in the full prefixed name, so a text can also use the
            // index of an enclosing block. Texts from a display name list are taken as they stand.
            instanceDisplay = ResolveBlockIndexPlaceholders(Text(own), inner.namePrefix, 0);
        } else if (!displayNameList.empty()) {
            instanceDisplay = displayNameList[static_cast<std::size_t>(m)];
        } else if (displayName != nullptr) {
            instanceDisplay = ResolveBlockIndexPlaceholders(Text(displayName), inner.namePrefix, 0);
            if (!instanceDisplay.empty())
                instanceDisplay += number;
        } else {
            instanceDisplay = instanceName;
        }
        inner.displayPrefix = outer.displayPrefix.empty()
                                  ? instanceDisplay
                                  : outer.displayPrefix + (outer.separator ? " " : "") + instanceDisplay;

        // The engine prefix is built from block_procname, independently of the parameter name:
        // outer prefix Synth1 and block_procname Osc give Synth1_Osc1 for the first of several
        // instances.
        if (!outer.enginePrefix.empty())
            inner.enginePrefix = outer.enginePrefix + (outer.separator ? "_" : "");
        if (!procName.empty())
            inner.enginePrefix += procName + number;
        inner.separator = separator;
        inner.noEnginePrefix = noEnginePrefix;

        ReadAndInsertParamsTags(block, context, helper, runningIndex, inner);
        // Advanced after the instance is read: entering at 4 with 3 parameters per instance, the
        // first instance starts from 4 with id base 5, the second from 7 with id base 8.
        runningIndex += static_cast<std::int32_t>(perInstance);
    }
}

// Replaces each IDX_ marker and the block name after it by that block's index in fullName, plus
// offset. For fullName Layer2_Osc3, the text "Env IDX_Osc" becomes "Env 3" with offset 0 and "Env
// 4" with offset 1.
std::string ContentLoader::ResolveBlockIndexPlaceholders(const std::string& text, const std::string& fullName,
                                                         std::int32_t offset)
{
    static const std::string kMarker = "IDX_";
    std::string result = text;
    std::size_t position = 0;
    while ((position = result.find(kMarker, position)) != std::string::npos) {
        const std::size_t nameStart = position + kMarker.size();
        std::size_t nameEnd = result.find_first_of("_ ", nameStart);
        const std::size_t nextMarker = result.find(kMarker, nameStart);
        // A marker may follow directly without a delimiter: in IDX_LayerIDX_Osc the first name has
        // to end before the second marker, giving Layer and not LayerIDX.
        if (nextMarker != std::string::npos && (nameEnd == std::string::npos || nextMarker < nameEnd))
            nameEnd = nextMarker;
        if (nameEnd == std::string::npos)
            nameEnd = result.size();
        const std::string blockName = result.substr(nameStart, nameEnd - nameStart);
        if (blockName.empty())
            LOADER_FAIL("Empty block name in '" + text + "' for parameter " + fullName);

        // The first occurrence followed by a digit, or ending the name.
        std::size_t occurrence = fullName.find(blockName);
        // In Oscillator_Osc3 the name Osc first matches at the start, where an i follows, so the
        // search moves on to the match before the 3. A match need not begin a word: Osc is also
        // found in SubOsc2.
        while (occurrence != std::string::npos) {
            const std::size_t after = occurrence + blockName.size();
            if (after == fullName.size() || IsDigit(fullName[after]))
                break;
            occurrence = fullName.find(blockName, occurrence + 1);
        }
        if (occurrence == std::string::npos)
            LOADER_FAIL("Couldn't find idx in block " + blockName + " for parameter " + fullName);
        std::size_t digitsEnd = occurrence + blockName.size();
        while (digitsEnd < fullName.size() && IsDigit(fullName[digitsEnd]))
            ++digitsEnd;
        const std::string digits = fullName.substr(occurrence + blockName.size(), digitsEnd - occurrence - blockName.size());
        std::int32_t index = 0;
        try {
            // A match that ends the name has no index, as with a single unnumbered instance, and
            // is reported through the same error as digits that cannot be converted.
            if (digits.empty())
                throw std::invalid_argument("no digits");
            index = StoiLike(digits);
        } catch (const std::exception&) {
            LOADER_FAIL("Bad block index for parameter " + fullName + ": " + digits);
        }
        // Added in 64 bits, so a large index plus the offset cannot overflow.
        const std::string replacement = std::to_string(static_cast<std::int64_t>(index) + offset);
        result.replace(position, nameEnd - position, replacement);
        // Continues behind the inserted digits, so they are not scanned again.
        position += replacement.size();
    }
    return result;
}

std::vector<std::string> ContentLoader::GetBlockNameList(const std::string& blockName, std::int32_t blockCount,
                                                         const std::string& listName, ParsingContext& context)
{
    const auto found = context.itemLists.find(listName);
    if (found == context.itemLists.end() || found->second == nullptr)
        LOADER_FAIL("can't find item_list " + listName + " for block " + blockName);
    const std::vector<std::string>& texts = found->second->texts;
    // ReadBlock indexes the returned names by instance without a further check, so the sizes must
    // match exactly, even if single instances override their name by attribute.
    if (texts.size() != static_cast<std::size_t>(blockCount))
        LOADER_FAIL("item_list " + listName + " has " + std::to_string(texts.size()) + " values but block " + blockName
                    + " expects " + std::to_string(blockCount));
    return texts;
}

} // namespace Kestova::WrapperLib
