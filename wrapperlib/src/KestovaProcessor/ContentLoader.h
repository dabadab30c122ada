#pragma once

// Reads one instrument's description XML into the process-wide registries: the instrument's
// descriptor set, the processor table and the named value tables. Run through
// MultiThreadLoader::Load, so a description is read once per process; every defect of the
// document fails the read with one error line and result 2.

#include "basictools/loading/MultiThreadLoader.h"
#include "basictools/math/mapping/MappedRange.h"
#include "basictools/xml/XmlTextDocument.h"
#include "basictools/xml/XmlTools.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kestova::WrapperLib {

// Host kind of the host that treats non-automatable parameters as hidden ones.
constexpr std::int32_t kHostKindStudioOne = 38;

class ContentLoader : public MultiThreadLoader
{
public:
    struct IncludedDocument
    {
        std::unique_ptr<XmlTextDocument> document;
        XmlNode* root = nullptr;
        std::string path;
    };

    struct ParsingContext
    {
        ParsingContext();

        std::unordered_map<std::string, ItemList*> itemLists;
        std::map<std::string, double> doubleConstants;
        std::map<std::string, std::string> stringConstants;
        // Keyed by the canonical absolute path: a file included twice is parsed once.
        std::map<std::string, IncludedDocument> includedDocuments;
        InstrumentParamDesc* descriptorSet = nullptr;
    };

    // Collects the descriptors of the "vst" and "internal" sections into the set.
    class ParametersParsingHelper
    {
    public:
        ParametersParsingHelper(InstrumentParamDesc& set, bool vstSection, bool firstInstrument);
        virtual ~ParametersParsingHelper();
        virtual void OnParamRead(const ParamDescriptor& descriptor, const XmlNode* paramElement);

        void AddParamDescriptor(ParamDescriptor&& descriptor);
        void AddFrameworkDescriptor(ParamDescriptor descriptor, bool markFirstMidiHelper);

        InstrumentParamDesc& set;
        // Parameters one instance of an element holds, from the counting pass.
        std::unordered_map<const XmlNode*, std::uint64_t> counts;
        bool vstSection;
        bool firstInstrument;
        // False once a VST parameter hosts cannot automate was added: the rest must follow it.
        bool allAutomatable = true;
        std::string mainInstanceName;
        // The "0" .. "127" texts the program-change parameters share.
        const ItemList* programChangeItems = nullptr;

    private:
        std::uint32_t Add(ParamDescriptor&& descriptor);
    };

    // What a "param" element's value mapping attributes give.
    struct MappingInfo
    {
        MappingTools::MappedRange range;
        std::int32_t precision = -1;
        std::int32_t precisionFineTune = -1;
    };

    // Names the block context hands to the parameters inside.
    struct BlockContext
    {
        std::string namePrefix;
        std::string displayPrefix;
        std::string enginePrefix;
        bool separator = true;
        bool noEnginePrefix = false;
    };

    ContentLoader(std::uint32_t instrumentIndex, std::vector<std::string> hardwareControllerNames, bool orvaneParams);
    ~ContentLoader() override;

    // The host kind decides how non-automatable parameters are flagged.
    void SetHostKind(std::int32_t hostKind) { mHostKind = hostKind; }
    // Called once the processor table is read in full (the plug-in's own description only), while
    // the parameters are still to be read: the engines can start loading from it. Not called when
    // the table is not read (a failure before it, a description already read by this process).
    void SetProcessorsReadHandler(std::function<void()> handler) { mProcessorsRead = std::move(handler); }

    // 1 when the description was read completely, 2 otherwise; never throws.
    std::int32_t ReadContent(void* context) override;
    virtual std::unique_ptr<ParametersParsingHelper> CreateParsingHelper(InstrumentParamDesc& set, bool vstSection,
                                                                         bool firstInstrument);

    ParsingContext& GetParsingContext() { return mContext; }
    bool GetOrvaneParams() const { return mOrvaneParams; }

    // The pieces of a read, in the order ReadContent runs them; each throws on a defect.
    void ReadProcessor(const XmlNode* processor, bool singleProcessor);
    bool ParseConstants(const XmlNode* root, ParsingContext& context);
    void ReadMappingTables(const XmlNode* root);
    void ReadParameters();
    const IncludedDocument& LoadIncludedDocument(const XmlNode* includeElement, ParsingContext& context);

    // One "param" element into `descriptor`.
    void ReadParam(ParamDescriptor& descriptor, const XmlNode* param, ParsingContext& context, bool vstSection,
                   const BlockContext& block, const std::string& mainInstanceName);
    static std::optional<MappingInfo> ReadMappingAttributes(const XmlNode* element, const std::string& contextName);
    void ReadParamMappings(const XmlNode* param, ParamDescriptor& descriptor, ParsingContext& context);
    static std::int32_t CheckParamId(const XmlNode* element, const std::string& name, std::int32_t runningIndex,
                                     std::int32_t idOffset);

    // Blocks and the walk over a parameter list.
    std::uint64_t CountParameters(const XmlNode* element, std::unordered_map<const XmlNode*, std::uint64_t>& counts,
                                  ParsingContext& context);
    void ReadAndInsertParamsTags(const XmlNode* element, ParsingContext& context, ParametersParsingHelper& helper);
    void ReadAndInsertParamsTags(const XmlNode* element, ParsingContext& context, ParametersParsingHelper& helper,
                                 std::int32_t runningIndex, const BlockContext& block);
    static std::string ResolveBlockIndexPlaceholders(const std::string& text, const std::string& fullName,
                                                     std::int32_t offset);
    std::vector<std::string> GetBlockNameList(const std::string& blockName, std::int32_t blockCount,
                                              const std::string& listName, ParsingContext& context);

    // Item lists.
    void ReadItemListDefinitions(const XmlNode* root, ParsingContext& context, bool clearFirst);
    void ReadParamItems(const XmlNode* param, ParsingContext& context, ParamDescriptor& descriptor, bool transmitted);
    ItemList* ReadUnversionnedItemList(const XmlNode* element, ParsingContext& context, const std::string& ownerName,
                                       bool transmitted);
    ItemList* GetPrecomputedFromToList(ItemList* target, const XmlNode* element, const std::string& ownerName,
                                       ParsingContext& context, std::int32_t& counter);
    void ReadVersionedItemList(ParsingContext& context, ParamDescriptor& descriptor, const XmlNode* element);

    // The parameters the framework adds, and the check that the ones it needs are there.
    static ParamDescriptor MakeProgramChangeDescriptor(ParametersParsingHelper& helper, std::int32_t channel);
    void AddReservedVstParameters(ParametersParsingHelper& helper, bool firstInstrument);
    void AddFrameworkInternalParameters(ParametersParsingHelper& helper);
    bool CheckKestovaMandatoryParameterDescriptors();

    // Serialised defaults of the sample kinds of data parameters; the samples layer installs
    // them (until then such parameters start as empty data).
    using DefaultDataMaker = std::function<ParamValue(std::int32_t maxPathsCount)>;
    static void SetSampleDefaultMakers(DefaultDataMaker fileIndexer, DefaultDataMaker audioSample);

private:
    class IncludeScope
    {
    public:
        IncludeScope(ContentLoader& loader, const IncludedDocument& document);
        ~IncludeScope();

    private:
        ContentLoader& mLoader;
    };

    void ReadBlock(const XmlNode* block, ParsingContext& context, ParametersParsingHelper& helper,
                   std::int32_t& runningIndex, std::int32_t idBase, const BlockContext& outer);
    void ReadIncludedParameters(const XmlNode* include, ParsingContext& context, ParametersParsingHelper& helper,
                                std::int32_t runningIndex);
    void ReadHostFlags(const XmlNode* param, ParamDescriptor& descriptor, bool vstSection, const std::string& name);
    void ReadStorageFlags(const XmlNode* param, ParamDescriptor& descriptor, ParsingContext& context,
                          const std::string& name);
    void ReadDataDefault(const XmlNode* param, ParamDescriptor& descriptor, ParsingContext& context,
                         bool vstSection, const std::string& name);
    void ReadMappingRoles(const XmlNode* param, ParamDescriptor& descriptor, ParsingContext& context,
                          const std::string& name);

    std::uint32_t mInstrumentIndex;
    std::vector<std::string> mHardwareControllerNames;
    bool mOrvaneParams;
    std::int32_t mHostKind = 0;
    std::function<void()> mProcessorsRead;
    ParsingContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    std::string mDocumentText;
    XmlNode* mRoot = nullptr;
    std::string mMainInstanceName;
    // Roots of the included files being read, innermost last.
    std::vector<const XmlNode*> mOpenIncludes;
};

} // namespace Kestova::WrapperLib
