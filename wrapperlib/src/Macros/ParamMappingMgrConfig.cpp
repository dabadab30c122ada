// The mapping configuration file: its element tree walked into mapping families and the
// per-instrument default data. Everything is read into a staging copy that replaces the
// manager's only once the whole file passed.

#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/resources/Resources.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include <fstream>
#include <memory>
#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

// Turns the mapping file into MappingFamily records, one for each `param` element visited, and
// merges default macros and instrument records on the way. LoadConfig drives it: a
// ParamMappingMgrConfigReader copies the manager's present defaults, LoadMappedParams recurses
// through the blocks and composes names, and LoadParam picks the page loader by the kind of child.
// Errors in the main file's tree leave as exceptions, or as a false that LoadConfig turns into
// one, before the manager is touched. After that the results are moved in and RelinkSources runs.
// GetCurrentMappingPage tells which page of a family applies to the current slot.
constexpr const char* kMappingFileName = "/mapping.pref.xml";
// A configuration file is a few kilobytes; the reader keeps the whole text in memory.
constexpr std::uintmax_t kMaxMappingFileBytes = 4u << 20;
// Elements visited in all, blocks repeating their children included: nested blocks multiply, and
// a small file must not keep the loader busy for hours.
constexpr std::size_t kMaxVisitedElements = 200000;

// A missing file and one that cannot be opened give the same answer, so LoadConfig treats both as
// "no mapping file" and not as an error.
bool CanOpen(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.is_open();
}

// For optional attributes: an absent one reads as an empty string, where GetRequiredAttribute is
// used for those the format demands.
std::string Attribute(const XmlNode* node, std::string_view name)
{
    const XmlAttribute* attribute = xml_tools::FindAttribute(node, name);
    return attribute != nullptr ? xml_tools::AttributeText(attribute) : std::string();
}

bool HasChild(const XmlNode* node, std::string_view name)
{
    return static_cast<bool>(xml_tools::FindFirstChildNamed(node, name));
}

// "nbblock" and "id": unsigned decimals as stoul reads them, at most `limit`.
std::uint32_t ReadCount(const XmlNode* node, std::string_view attribute, std::uint64_t limit)
{
    const std::string text = xml_tools::GetRequiredAttribute(node, attribute);
    const std::uint64_t value = StoulLike(text);
    // Checked while the value still has 64 bits, so the narrowing below loses nothing as long as
    // the limit itself fits 32 bits. A value equal to the limit passes.
    if (value > limit)
        KESTOVA_THROW("[XML] Mapping : " + std::string(attribute) + " " + text + " of node "
                      + xml_tools::NodeName(node) + " is above " + std::to_string(limit));
    return static_cast<std::uint32_t>(value);
}

std::int32_t ReadDestSlot(const XmlNode* param)
{
    const std::string text = xml_tools::GetRequiredAttribute(param, "dest_slot");
    // The two words are compared first because the number parser below is meant for digits;
    // whatever is neither word has to parse as a slot number.
    if (text == "current")
        return kDestSlotCurrent;
    if (text == "any")
        return kDestSlotAny;
    const std::int32_t slot = StoiLike(text);
    if (slot < 0 || slot >= static_cast<std::int32_t>(ParamMappingMgr::kSlotCount))
        KESTOVA_THROW("[XML] Mapping : dest_slot " + text + " is not a slot (0 to 2, current or any)");
    return slot;
}

} // namespace

// What one load builds before it replaces the manager's configuration.
class ParamMappingMgrConfigReader
{
public:
    // The default macros and records start as copies of the manager's, while the families start
    // empty. A reload therefore rebuilds the family list from nothing, but default data that the
    // files do not touch keeps its earlier content.
    ParamMappingMgrConfigReader(const ParamMappingMgr& manager, std::int32_t slot0Instrument)
        : defaultMacros(std::make_unique<ParamMappingInstrumentData::DefaultMacroLists>(manager.mDefaultMacros))
        , records(std::make_unique<ParamMappingInstrumentData::Records>(manager.mInstrumentData))
        , mSlot0Instrument(slot0Instrument)
    {
    }

    // Walks one level of the tree and calls itself for blocks. `prefix` is the name composed so
    // far and `blockIndex` the zero-based repetition of the innermost enclosing block; outer
    // indices survive only in the name.
    bool LoadMappedParams(const XmlNode* node, const std::string& prefix, std::int32_t blockIndex, int depth)
    {
        if (depth > MappingLimits::kMaxBlockDepth)
            KESTOVA_THROW("[XML] Mapping : blocks nested deeper than " + std::to_string(MappingLimits::kMaxBlockDepth));
        for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element)
                continue;
            // Counts visits, not distinct elements: a block with nbblock 100 and 3 children adds
            // 300 visits besides its own.
            if (++mVisited > kMaxVisitedElements)
                KESTOVA_THROW("[XML] Mapping : more than " + std::to_string(kMaxVisitedElements)
                              + " elements to read (blocks repeat their children)");
            const std::string name = xml_tools::GetRequiredAttribute(child, "name");
            // Joins the non-empty parts with an underscore, so an unnamed block adds no level to
            // the name: prefix "osc" and name "gain" give "osc_gain", prefix "osc" and an empty
            // name give "osc".
            const std::string composed = prefix.empty() ? name : name.empty() ? prefix : prefix + "_" + name;
            const std::string kind = xml_tools::NodeName(child);
            if (kind == "block") {
                const std::uint32_t count = ReadCount(child, "nbblock", MappingLimits::kMaxBlockCount);
                for (std::uint32_t m = 0; m < count; ++m) {
                    // Numbers in names start at 1 although the index passed down starts at 0.
                    // Block "osc" with nbblock 2 gives "osc1" and "osc2"; with nbblock 1 it stays
                    // "osc", and with 0 its children are not read at all.
                    const std::string suffix = count < 2 ? std::string() : std::to_string(m + 1);
                    if (!LoadMappedParams(child, composed + suffix, static_cast<std::int32_t>(m), depth + 1))
                        return false;
                }
            } else if (kind == "param") {
                if (!LoadParam(child, composed, blockIndex))
                    return false;
            } else if (kind == "defaultmappingmacro") {
                if (!ParamMappingInstrumentData::ReadDefaultMacros(child, *defaultMacros, *records, mSlot0Instrument))
                    return false;
            }
        }
        return true;
    }

    std::vector<MappingFamily> families;
    std::unique_ptr<ParamMappingInstrumentData::DefaultMacroLists> defaultMacros;
    std::unique_ptr<ParamMappingInstrumentData::Records> records;

private:
    bool LoadParam(const XmlNode* param, const std::string& composed, std::int32_t blockIndex)
    {
        const bool instrument = HasChild(param, "instrument");
        const bool slot = HasChild(param, "slot");
        const bool dest = HasChild(param, "dest");
        // The three flags are added up so that both none and more than one are refused; the
        // family's type and page layout below depend on exactly one being set.
        if (static_cast<int>(instrument) + static_cast<int>(slot) + static_cast<int>(dest) != 1) {
            KLOG_AT("parameters", LOG_ERROR,
                    "mapping file: 'param' node must have either 'instrument' or 'slot' or 'default_param_name' as "
                    "children");
            return false;
        }
        if (families.size() >= MappingLimits::kMaxFamilies)
            KESTOVA_THROW("[XML] Mapping : more than " + std::to_string(MappingLimits::kMaxFamilies) + " families");
        MappingFamily family;
        family.name = composed;
        // Without the attribute the family takes part in the default mapping; it has to be
        // switched off explicitly.
        const XmlAttribute* defaultMapping = xml_tools::FindAttribute(param, "default_mapping");
        family.defaultMapping =
            defaultMapping == nullptr || xml_tools::GetBoolAttribute(defaultMapping, xml_tools::NodeName(param));
        // Read before the kind is looked at, so a `dest` family needs a valid dest_slot too,
        // although its value is then replaced by kDestSlotCurrent.
        const std::int32_t destSlot = ReadDestSlot(param);
        for (int k = 0; k < 3; ++k)
            family.slotPrefixes[k] = Attribute(param, "prefix_slot" + std::to_string(k));
        if (dest) {
            family.type = kFamilyDest;
            family.index = blockIndex;
            family.destSlot = kDestSlotCurrent;
        } else {
            family.type = instrument ? kFamilyInstrument : kFamilySlot;
            family.index = -1;
            family.destSlot = destSlot;
        }
        // The family is stored first and its pages are filled in place. The reference holds only
        // until the next push_back, which cannot happen here because the page loaders receive the
        // pages or this one family, not the list.
        families.push_back(std::move(family));
        MappingFamily& added = families.back();
        if (instrument)
            return ParamMappingInstrumentData::ReadInstrumentPages(param, added.pages, *defaultMacros, *records);
        if (slot)
            return LoadSlotPages(param, added);
        added.pages.resize(1);
        return ParamMappingInstrumentData::LoadDefaultParams(param, added.pages[0], (*records)[0]);
    }

    bool LoadSlotPages(const XmlNode* param, MappingFamily& family)
    {
        // The first pass finds the highest id so that the pages are sized once and can then be
        // indexed by id in any file order. Ids 0 and 3 give four pages, with 1 and 2 left as
        // default-constructed ones.
        std::size_t count = 0;
        for (xml_tools::NamedChildCursor c = xml_tools::FindFirstChildNamed(param, "slot"); c; c.Next())
            count = std::max<std::size_t>(count, ReadCount(c.node, "id", MappingLimits::kMaxSlotPageId) + 1u);
        family.pages.resize(count);
        for (xml_tools::NamedChildCursor c = xml_tools::FindFirstChildNamed(param, "slot"); c; c.Next()) {
            const std::uint32_t id = ReadCount(c.node, "id", MappingLimits::kMaxSlotPageId);
            if (!ParamMappingInstrumentData::LoadDefaultParams(c.node, family.pages[id], (*records)[0]))
                return false;
        }
        return true;
    }

    std::int32_t mSlot0Instrument;
    std::size_t mVisited = 0;
};

// Gives each macro parameter of the current slot a family with one blank page, named by
// MacroEntryName like the macro entries themselves. The slot number is clamped so that an
// out-of-range mCurrentSlot still indexes a slot.
void ParamMappingMgr::AppendBuiltInMacroFamilies(std::vector<MappingFamily>& families) const
{
    const SlotMappingData& current = mSlots[std::min(mCurrentSlot, kSlotCount - 1)];
    for (std::size_t k = 0; k < current.macroParams.size(); ++k) {
        MappingFamily family;
        family.name = MacroEntryName(k);
        family.type = kFamilyDest;
        family.pages.resize(1);
        family.defaultMapping = false;
        family.index = static_cast<std::int32_t>(k);
        family.destSlot = kDestSlotAny;
        families.push_back(std::move(family));
    }
}

bool ParamMappingMgr::LoadConfig(const std::string& resourcesFolder)
{
    const std::string folder = resourcesFolder.empty() ? Resources::GetInstance()->GetResourcesFolder() : resourcesFolder;
    const std::string path = folder + kMappingFileName;
    // Having no file is a normal case: the configuration loaded earlier stays, and the
    // per-instrument files are not looked at either.
    if (!CanOpen(path)) {
        KLOG_AT("parameters", LOG_INFO, " No param mapping file : ", path);
        return true;
    }
    const auto readRoot = [](const std::string& file, XmlDocument& document, std::string& text) -> XmlNode* {
        // A FIFO or a device in the file's place is never read; a huge file is refused.
        if (!xml_tools::IsReadableDataFile(file, kMaxMappingFileBytes))
            KESTOVA_THROW("Error on opening mapping XML file : " + file);
        XmlNode* root = xml_tools::ReadXMLFileRoot(file, document, text, false);
        if (root == nullptr)
            KESTOVA_THROW("Error on opening mapping XML file : " + file);
        return root;
    };

    ParamMappingMgrConfigReader reader(*this, mSlots[0].instrument);
    const bool host = JuceKestovaLib::IsHostInstrument(mSlots[0].instrument);
    // A host collects the default macros of the instruments first, so the main file, read into the
    // same reader afterwards, comes last. An instrument without a file is skipped.
    if (host) {
        for (std::int32_t i = 0; i < kMappingInstrumentCount; ++i) {
            const std::string instrumentPath = folder + "/" + JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(i))
                                               + "/resources/" + kMappingFileName;
            if (!CanOpen(instrumentPath))
                continue;
            XmlDocument document;
            std::string text;
            XmlNode* root = readRoot(instrumentPath, document, text);
            const xml_tools::NamedChildCursor macros = xml_tools::FindFirstChildNamed(root, "defaultmappingmacro");
            if (macros)
                ParamMappingInstrumentData::ReadDefaultMacros(macros.node, *reader.defaultMacros, *reader.records, i);
        }
    }
    {
        // The parsed nodes refer to characters in `text`, so the document and its text must both
        // live until the walk is over.
        XmlDocument document;
        std::string text;
        XmlNode* root = readRoot(path, document, text);
        if (!reader.LoadMappedParams(root, std::string(), 0, 0))
            KESTOVA_THROW("Load mapped parameter failed on file : " + path);
    }
    if (!host)
        AppendBuiltInMacroFamilies(reader.families);

    // Nothing above has changed the manager, so an exception up to here leaves the old
    // configuration whole. RelinkSources has to follow the moves to work on the new families.
    mMappingFamilies = std::move(reader.families);
    mDefaultMacros = std::move(*reader.defaultMacros);
    mInstrumentData = std::move(*reader.records);
    RelinkSources();
    const std::int32_t instrument = mSlots[0].instrument;
    KLOG_AT("parameters", LOG_INFO, "Mapping file ", path, ": ", mMappingFamilies.size(), " families, ",
            instrument >= 0 && instrument < kMappingInstrumentCount ? mDefaultMacros[static_cast<std::size_t>(instrument)].size()
                                                                    : 0u,
            " default macros");
    return true;
}

// Maps a family type to an index into its pages: `dest` families have the single page 0, the other
// two follow the current slot's instrument or its number. An unknown type is logged and thrown as
// out_of_range.
std::uint32_t ParamMappingMgr::GetCurrentMappingPage(std::int32_t familyType) const
{
    switch (familyType) {
    case kFamilyDest: return 0;
    case kFamilyInstrument: return static_cast<std::uint32_t>(mSlots.at(mCurrentSlot).instrument);
    case kFamilySlot: return mCurrentSlot;
    default: break;
    }
    KLOG_AT("parameters", LOG_ERROR, "unknown param mapping type", familyType);
    throw std::out_of_range("unknown param mapping type" + std::to_string(familyType));
}

} // namespace Kestova::WrapperLib
