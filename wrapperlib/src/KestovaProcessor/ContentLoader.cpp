/*
 * Reads one instrument's XML description and fills that instrument's parameter descriptor set.
 * ReadContent drives it in a fixed order: version, processors, constants, item lists, mapping
 * tables, then the parameters, with each step leaving its results in the parsing context or in
 * shared registries for the steps after it. Helpers report bad input by throwing, and ReadContent
 * turns that into a failed result and frees the documents. The processor list is shared by all
 * instruments and filled by instrument 0 alone, so its description has to be read before one that
 * takes its main processor from that list.
 */
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"

#include "basictools/log/LogForms.h"
#include "basictools/log/Timing.h"
#include "basictools/math/mapping/MappingNames.h"
#include "basictools/resources/Resources.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoaderForms.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace Kestova::WrapperLib {

using namespace LoaderForms;

namespace {

// Host controller numbers of the parameters that stand for MIDI controllers.
struct HostController
{
    const char* name;
    std::int32_t number;
};
// ReadParameters binds each pair once all parameters exist. Numbers up to 127 are MIDI controller
// numbers; 128 and 129 lie past that range and are the VST3 SDK's numbers for aftertouch and pitch
// bend.
constexpr HostController kHostControllers[] = {
    {"VST3_PitchBend", 129},          {"VST3_AfterTouch", 128},         {"VST3_CtrlSustainOnOff", 64},
    {"VST3_CtrlSustenutoOnOff", 66},  {"VST3_CtrlSoftPedalOnOff", 67},  {"VST3_CtrlExpression", 11},
    {"VST3_CtrlModWheel", 1},         {"VST3_CtrlBreath", 2},           {"VST3_CtrlAllNotesOff", 123},
    {"VST3_CtrlAllSoundsOff", 120},   {"VST3_CtrlOmniModeOff", 124},    {"VST3_CtrlOmniModeOn", 125},
    {"VST3_CtrlPolyModeOnOff", 126},  {"VST3_CtrlPolyModeOn", 127},
};

// Room left in the arrays for what the framework adds after the description's own parameters.
constexpr std::size_t kFrameworkVstRoomFirst = 2160;
constexpr std::size_t kFrameworkVstRoomOther = 80;
constexpr std::size_t kFrameworkInternalRoom = 53;

const XmlNode* FindRootNode(XmlDocument& document)
{
    // An XML declaration or a comment can stand beside the root at the top level, so the siblings
    // are searched for an element of the right name. Null means there is none, and the caller
    // turns that into a failure.
    for (XmlNode* node = document.first_node(); node != nullptr; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element && NodeName(node) == "rootnode")
            return node;
    }
    return nullptr;
}

// The one child of that name; a second one fails.
const XmlNode* SingleChild(const XmlNode* root, const char* name)
{
    const XmlNode* child = RequiredChild(root, name);
    if (NextSibling(child, name) != nullptr)
        LOADER_FAIL(std::string("Only one ") + name + " node is allowed");
    return child;
}

// Accepts 0 to 127, so ReadContent can cast the part to uint8_t without loss.
void CheckVersionPart(std::int32_t value, const char* part)
{
    if (value > 127)
        throw CException(std::string("Version ") + part + " should be inferior to 127",
                         "Kestova::WrapperLib::ContentLoader::ReadContent", __LINE__);
    if (value < 0)
        throw CException(std::string("Version ") + part + " should not be negative",
                         "Kestova::WrapperLib::ContentLoader::ReadContent", __LINE__);
}

} // namespace

// The 8 is a starting number of hash buckets, not a limit on the item lists.
ContentLoader::ParsingContext::ParsingContext() : itemLists(8)
{
    itemLists.max_load_factor(1.0f);
}

// The orvaneParams argument is only a starting value: an orvane_params attribute on the root node
// replaces it during ReadContent.
ContentLoader::ContentLoader(std::uint32_t instrumentIndex, std::vector<std::string> hardwareControllerNames,
                             bool orvaneParams)
    : mInstrumentIndex(instrumentIndex)
    , mHardwareControllerNames(std::move(hardwareControllerNames))
    , mOrvaneParams(orvaneParams)
{
}

ContentLoader::~ContentLoader() = default;

std::unique_ptr<ContentLoader::ParametersParsingHelper> ContentLoader::CreateParsingHelper(InstrumentParamDesc& set,
                                                                                          bool vstSection,
                                                                                          bool firstInstrument)
{
    return std::make_unique<ParametersParsingHelper>(set, vstSection, firstInstrument);
}

// The argument is ignored. The instrument's set is created even when there is no path, and a
// failed read does not undo what was stored in the set, the processor list or the mapping tables
// before the failure.
std::int32_t ContentLoader::ReadContent(void*)
{
    const CTiming timing("Read Parameter XML", LOG_NOTICE);
    InstrumentParamDesc& set = InstrumentParamDescArray::GetInstance()->GetOrCreate(mInstrumentIndex);
    if (mPath.empty()) {
        KLOG_WHEN_ENABLED("description", LOG_NOTICE, "[XML] File not initialized, unlock and exit.");
        return kFailed;
    }
    KLOG_WHEN_ENABLED("description", LOG_NOTICE, "Parsing processor contents file ", mPath);

    // The order matters: rapidxml nodes point into the text they were parsed from, so the root
    // pointer and the document go before the text. Each exit after the parse has begun runs this,
    // and it may run after the main document is already gone.
    const auto releaseDocuments = [this] {
        mRoot = nullptr;
        mDocument.reset();
        mDocumentText.clear();
        mContext.includedDocuments.clear();
    };
    try {
        mDocument = std::make_unique<XmlDocument>();
        mDocumentText.clear();
        const bool read = xml_tools::ReadXMLFile(mPath, *mDocument, mDocumentText, false);
        const XmlNode* root = read ? FindRootNode(*mDocument) : nullptr;
        if (root == nullptr)
            LOADER_FAIL("Node (rootnode) required not defined ");
        mRoot = const_cast<XmlNode*>(root);

        std::int32_t major = 0, minor = 0, bugfix = 0;
        xml_tools::ReadVersionAttribute(root, major, minor, bugfix);
        CheckVersionPart(major, "major");
        CheckVersionPart(minor, "minor");
        CheckVersionPart(bugfix, "bugfix");
        set.SetVersion(static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor),
                       static_cast<std::uint8_t>(bugfix));
        set.SetGeneratedVersion(TextOr(root, "instrument_version_generated", ""));
        if (const XmlAttribute* orvane = Attr(root, "orvane_params"))
            mOrvaneParams = Flag(orvane, root);

        // With exactly one processor, that one counts as the main one unless its is_main attribute
        // says otherwise. With none or several, singleProcessor is false.
        const XmlNode* firstProcessor = FirstChild(root, "processor");
        const bool singleProcessor = firstProcessor != nullptr && NextSibling(firstProcessor, "processor") == nullptr;
        // The processor list is a singleton in which a repeated instance name is an error, so just
        // one instrument may fill it.
        if (mInstrumentIndex == 0) {
            for (const XmlNode* p = firstProcessor; p != nullptr; p = NextSibling(p, "processor"))
                ReadProcessor(p, singleProcessor);
            // The callback runs after the processors are known but before any constant or
            // parameter is read. An exception from it ends the read as failed.
            if (mProcessorsRead)
                mProcessorsRead();
        }
        // A lone processor names itself. Otherwise the name comes from the shared list, so an
        // instrument above 0 with no processor or several depends on instrument 0 having been
        // read.
        if (singleProcessor)
            mMainInstanceName = Required(firstProcessor, "instance");
        else
            mMainInstanceName = ProcessorDescriptors::GetInstance()->GetMainProcessor().mProcessorInstanceName;

        // Names left from an earlier read would clash with themselves in ParseConstants, which
        // rejects a name it already holds.
        mContext.doubleConstants.clear();
        if (!ParseConstants(root, mContext))
            LOADER_FAIL("[Param XML] Couldn't parse constants node.");

        // ReadParameters dereferences this pointer, so it is set before any step that fills the
        // set.
        mContext.descriptorSet = &set;
        ReadItemListDefinitions(root, mContext, true);
        ReadMappingTables(root);
        ReadParameters();

        // The main document is released before the mandatory check, so that check has to work from
        // the descriptors and not from XML nodes. Included documents stay until releaseDocuments.
        mRoot = nullptr;
        mDocument.reset();
        mDocumentText.clear();
        KLOG_WHEN_ENABLED("description", LOG_INFO, "[XML] Check Internal Params Mandatory.");
        if (!CheckKestovaMandatoryParameterDescriptors()) {
            KLOG_WHEN_ENABLED("description", LOG_NOTICE,
                              "[XML] CheckKestovaMandatoryParameterDescriptors failed, exit.", mPath);
            releaseDocuments();
            return kFailed;
        }
    } catch (const std::exception& e) {
        KLOG_WHEN_ENABLED("description", LOG_ERROR, "[XML] Error on parse file ", mPath, " : ", e.what());
        releaseDocuments();
        return kFailed;
    } catch (...) {
        // Catches what does not derive from std::exception, so that nothing thrown while parsing
        // reaches the caller.
        KLOG_WHEN_ENABLED("description", LOG_ERROR, "[XML] Error on parse file ", mPath);
        releaseDocuments();
        return kFailed;
    }
    releaseDocuments();
    return kRead;
}

void ContentLoader::ReadProcessor(const XmlNode* processor, bool singleProcessor)
{
    const std::string instance = Required(processor, "instance");
    const std::string libName = Required(processor, "libname");
    // Called for its check alone: the value is dropped, and the path is built from libpath64. With
    // libpath64 "C:\Lib" and libname "Synth" it becomes "C:\Lib\Synth.dll".
    Required(processor, "libpath");
    const std::string libPath64 = Required(processor, "libpath64");
    const std::string libraryPath = libPath64 + "\\" + libName + ".dll";
    const XmlAttribute* isMain = Attr(processor, "is_main");
    // An explicit is_main wins in both directions; without it a processor is main only when it is
    // the single one.
    const bool main = isMain != nullptr ? Flag(isMain, processor) : singleProcessor;

    ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    // A repeated instance name fails the whole read, whereas a refusal by AddProcessor is logged
    // and the reading goes on.
    if (processors.HasProcessor(instance))
        LOADER_FAIL("Duplicate processor name " + instance);
    if (!processors.AddProcessor(libraryPath, instance, main)) {
        KLOG_WHEN_ENABLED("description", LOG_ERROR, "processor descriptor could not be added",
                          LogForms::MakeVariable("instance_name", instance));
    }
    KLOG_WHEN_ENABLED("description", LOG_INFO, "Processor : id=", instance, ", name=", libraryPath);
}

// A missing constants section is valid and gives true. An unsupported element gives false, which
// ReadContent turns into a failure; bad names and conflicts throw instead.
bool ContentLoader::ParseConstants(const XmlNode* root, ParsingContext& context)
{
    const XmlNode* constants = FirstChild(root, "constants");
    if (constants == nullptr)
        return true;
    // Comments and other non-element nodes between the constants are passed over.
    for (const XmlNode* child = constants->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name = Required(child, "name");
        if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
            LOADER_FAIL("Constants can't begin with a '-' or a number: " + name);
        const std::string element = NodeName(child);
        const XmlAttribute* ignoreIfExists = Attr(child, "ignore-if-exists");
        // Only the exact text "1" turns this on; any other value counts as absent.
        const bool skipKnown = ignoreIfExists != nullptr && Text(ignoreIfExists) == "1";

        // Expressions match constant names by prefix: no name may contain another.
        const auto checkConflicts = [&](const auto& map) {
            // The test runs in both directions, so "GAIN" and "GAIN_MAX" clash whichever comes
            // first, and a name repeated exactly clashes too. Doubles and strings are checked
            // apart, so one of each may share a name.
            for (const auto& [existing, value] : map) {
                if (existing.find(name) != std::string::npos || name.find(existing) != std::string::npos)
                    LOADER_FAIL("Conflict in constant names (one is a substring of the other): " + name + " vs "
                                + existing + " ");
            }
        };
        if (element == "double") {
            // The test comes before the conflict check, which would reject the known name. The
            // first definition stays, and the new value is not even evaluated.
            if (skipKnown && context.doubleConstants.count(name) != 0)
                continue;
            // The expression sees the constants read so far, so a constant can use only those
            // defined above it. A string constant's value is stored without being evaluated.
            const double value = Expression(Required(child, "value"), context.doubleConstants);
            checkConflicts(context.doubleConstants);
            context.doubleConstants.emplace(name, value);
        } else if (element == "string") {
            if (skipKnown && context.stringConstants.count(name) != 0)
                continue;
            std::string value = Required(child, "value");
            checkConflicts(context.stringConstants);
            context.stringConstants.emplace(name, std::move(value));
        } else {
            KLOG_AT("gui", LOG_ERROR, "[XML] Constants Node not supported in param xml: ", element, " title = ", name);
            return false;
        }
    }
    return true;
}

void ContentLoader::ReadMappingTables(const XmlNode* root)
{
    for (const XmlNode* table = FirstChild(root, "mapping-table"); table != nullptr;
         table = NextSibling(table, "mapping-table")) {
        const std::string name = Required(table, "name");
        const std::string text = Required(table, "values");
        std::vector<float> values;
        std::size_t position = 0;
        // Separators and the f suffix are skipped one character at a time, so "0.5f, 1.0f" gives
        // 0.5 and 1. Separators may repeat or be missing at the end, and an empty text registers
        // an empty table.
        while (position < text.size()) {
            const char c = text[position];
            if (c == 'f' || c == ',' || c == ' ' || c == '\t') {
                ++position;
                continue;
            }
            // The scan starts at the current position and reports how many characters it used,
            // which moves the loop on to the next separator. Text that is no number fails the read
            // and is quoted from that point on.
            const std::optional<ScannedNumber> number = ScanDouble(std::string_view(text).substr(position));
            if (!number)
                LOADER_FAIL("mapping-table '" + name + "': Can't convert value to float: " + text.substr(position));
            values.push_back(static_cast<float>(number->value));
            position += number->length;
        }
        MappingTools::RegisterTablePotardMapping(name, std::move(values));
    }
}

// Needs mRoot, mMainInstanceName and the context's descriptor set, which ReadContent prepares. One
// helper serves both sections, so its state has to be switched between them, and the order of the
// calls sets the order in which parameters are added.
void ContentLoader::ReadParameters()
{
    const XmlNode* vst = SingleChild(mRoot, "vst");
    const XmlNode* internal = SingleChild(mRoot, "internal");
    InstrumentParamDesc& set = *mContext.descriptorSet;
    const bool firstInstrument = mInstrumentIndex == 0;

    std::unique_ptr<ParametersParsingHelper> helper = CreateParsingHelper(set, true, firstInstrument);
    helper->mainInstanceName = mMainInstanceName;
    helper->counts.reserve(100);
    // Both sections are counted before anything is inserted, so that the arrays can be reserved in
    // one go.
    const std::uint64_t vstCount = CountParameters(vst, helper->counts, mContext);
    const std::uint64_t internalCount = CountParameters(internal, helper->counts, mContext);
    // Capacities only: a description that claims more than an array can ever hold is refused
    // later by the id scheme; do not let it reserve absurd amounts now.
    constexpr std::uint64_t kReserveLimit = 1u << 20;
    // A first instrument claiming 5000000 host parameters reserves 1048576 + 2160 = 1050736
    // places, and a later one with 300 reserves 380. The limit bounds the reservation only and
    // does not cut off parameters.
    set.Reserve(std::min(vstCount, kReserveLimit) + (firstInstrument ? kFrameworkVstRoomFirst : kFrameworkVstRoomOther),
                std::min(internalCount, kReserveLimit) + kFrameworkInternalRoom);

    ReadAndInsertParamsTags(vst, mContext, *helper);

    // The list is built only when it will be logged. It runs before the reserved parameters are
    // added, so those are not in it.
    if (firstInstrument && CLog::GetInstance()->IsEnabled("parameters", LOG_INFO)) {
        std::ostringstream list;
        list << "VST Parameters:\n";
        for (std::uint32_t i = 0; i < set.GetVstParamCount(); ++i) {
            const ParamDescriptor& d = set.GetDescriptor(i);
            // The list ends at the first parameter the host cannot automate; later ones are left
            // out even if they can be automated.
            if ((d.mHostFlags & kHostCanAutomate) == 0)
                break;
            list << i << ": " << d.mName << "\n";
        }
        CLog::GetInstance()->Log("parameters", LOG_INFO, list.str());
    }

    KLOG_WHEN_ENABLED("description", LOG_INFO, "[XML] Init Vst Reserved parameters.");
    AddReservedVstParameters(*helper, firstInstrument);
    KLOG_WHEN_ENABLED("description", LOG_INFO, "[XML] Init Vst Reserved parameters done.");

    // Switched only now because the reserved host parameters above still need the helper in its
    // VST state. The framework's internal parameters below rely on the new state.
    helper->vstSection = false;
    helper->allAutomatable = true;
    ReadAndInsertParamsTags(internal, mContext, *helper);
    AddFrameworkInternalParameters(*helper);

    // After the internal section: "VST3_CtrlAllNotesOff" and "VST3_CtrlAllSoundsOff" live there.
    for (const HostController& controller : kHostControllers)
        set.BindVst3Controller(controller.name, controller.number);
}

// Each file is parsed once per read and then served from the context's cache. The returned
// reference points into that cache, so it must not be kept after ReadContent, which clears the
// cache when it finishes.
const ContentLoader::IncludedDocument& ContentLoader::LoadIncludedDocument(const XmlNode* includeElement,
                                                                          ParsingContext& context)
{
    const std::string fileName = Required(includeElement, "filename");
    std::string folder;
    if (!Resources::GetInstance()->FindResourceFile(fileName, folder, true))
        LOADER_FAIL("xml file '" + fileName + "' not found.");
    // The two parts are joined without a separator, so the folder has to end with one.
    const std::string fullPath = folder + fileName;
    std::error_code error;
    // The key is the normalised path, so different spellings of one file share an entry:
    // "C:/Res/x/../lists.xml" and "C:/Res/lists.xml" both give the second form.
    std::string key = std::filesystem::weakly_canonical(std::filesystem::absolute(fullPath), error).string();
    // When the path cannot be normalised the plain path serves as the key; at worst the same file
    // is parsed again under another spelling.
    if (error)
        key = fullPath;
    std::replace(key.begin(), key.end(), '\\', '/');

    auto found = context.includedDocuments.find(key);
    if (found == context.includedDocuments.end()) {
        IncludedDocument included;
        // A file that fails to parse or has no root leaves before the emplace, so the cache holds
        // only usable documents.
        if (!xml_tools::LoadDocumentFromFile(fullPath, included.document))
            LOADER_FAIL("Failed to parse xml file '" + fullPath + "'");
        // The root points into the document, which is held through a pointer, so moving the entry
        // into the cache leaves it valid.
        included.root = included.document->Root();
        included.path = fullPath;
        if (included.root == nullptr)
            LOADER_FAIL("xml file '" + fullPath + "' has no root node.");
        found = context.includedDocuments.emplace(key, std::move(included)).first;
    }
    return found->second;
}

} // namespace Kestova::WrapperLib
