// One "param" element of the description into one parameter descriptor. The attributes are
// read in a fixed order: a default in mapped units needs the mapping first, and several
// attributes test what earlier ones set.

#include "basictools/log/LogForms.h"
#include "basictools/math/mapping/MappingNames.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoaderForms.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"

#include <array>
#include <cstring>
#include <vector>

namespace Kestova::WrapperLib {

using namespace LoaderForms;

namespace {

// A data parameter larger than this is a broken description, not a real parameter.
constexpr std::int64_t kMaxDataSize = 16 * 1024 * 1024;
constexpr std::size_t kAudioSamplePathBytes = 260;

// Both makers live in function-local statics, built on first use, and are handed out by reference
// so that SetSampleDefaultMakers can replace them. While a maker tests false, ReadParam falls back
// to an empty data block.
ContentLoader::DefaultDataMaker& FileIndexerMaker()
{
    static ContentLoader::DefaultDataMaker maker;
    return maker;
}

ContentLoader::DefaultDataMaker& AudioSampleMaker()
{
    static ContentLoader::DefaultDataMaker maker;
    return maker;
}

// Clears as well as sets, so a description can switch off a flag that was already on.
void SetBit(std::uint32_t& word, std::uint32_t bit, bool on)
{
    word = on ? (word | bit) : (word & ~bit);
}

Version ReadVersionText(const std::string& text, const std::map<std::string, std::string>& stringConstants)
{
    const auto constant = stringConstants.find(text);
    return ParseVersion(constant != stringConstants.end() ? constant->second : text);
}

// Compares major first, then minor, then patch, as numbers: 1.9.5 is less than 1.10.0. Equal
// versions are not less, so an order check built on this accepts repeats.
bool VersionLess(const Version& a, const Version& b)
{
    return std::array{a.major, a.minor, a.patch} < std::array{b.major, b.minor, b.patch};
}

} // namespace

// The makers are shared by the whole process. Set them before reading descriptions, because
// ReadParam calls them at the moment it reads a sample parameter.
void ContentLoader::SetSampleDefaultMakers(DefaultDataMaker fileIndexer, DefaultDataMaker audioSample)
{
    FileIndexerMaker() = std::move(fileIndexer);
    AudioSampleMaker() = std::move(audioSample);
}

// The helpers use `d` as shared working state, so the order of the steps is part of the logic. The
// transmission setting comes before the data default, which tests it; the data default before the
// macro name check; the mapping before the mapped default; the host flags before the storage
// flags. A step that is moved may read a field that is still at its initial value.
void ContentLoader::ReadParam(ParamDescriptor& d, const XmlNode* param, ParsingContext& context, bool vstSection,
                              const BlockContext& block, const std::string& mainInstanceName)
{
    const std::map<std::string, double>& constants = context.doubleConstants;
    const std::string separator = block.separator ? "_" : "";
    // Opened before the first lookup on this element and kept until the function returns, so the
    // helpers called below profit too. Lookups on child elements do not match the summary and take
    // the full search.
    const AttributeSummaryScope summary(param);
    // An absent attribute often leaves its field untouched, so without this reset the values of a
    // previously read parameter would show through.
    d = ParamDescriptor();

    // Names.
    const std::string ownName = Required(param, "name");
    const std::string name = Joined(block.namePrefix, separator, ownName);
    d.mName = name;
    // Without display_name the bare name is used, not the prefixed one, because the display prefix
    // is put in front afterwards.
    std::string display = Attr(param, "display_name") != nullptr
                              ? ResolveBlockIndexPlaceholders(Text(Attr(param, "display_name")), name, 0)
                              : ownName;
    d.mDisplayName = Joined(block.displayPrefix, " ", display);
    if (const XmlAttribute* description = Attr(param, "text_desc"))
        d.mDescription = Text(description);

    // Processor.
    const std::string instance = mainInstanceName.empty() ? Required(param, "processor_instance")
                                                          : TextOr(param, "processor_instance", mainInstanceName);
    const ProcessorDescriptor& processor = ProcessorDescriptors::GetInstance()->FindProcessor(instance);
    if (processor.mProcessorId < 0)
        LOADER_FAIL("Processor name not defined " + instance);
    d.mProcessorIndex = processor.mProcessorId;

    // Engine parameter name.
    const XmlAttribute* transmitted = Attr(param, "transmittedtoprocessor");
    // A false value turns sending off and leaves the engine name empty. This has to be settled
    // before ReadDataDefault, which refuses a variable size for a sent parameter and passes the
    // setting on to the item checks.
    if (transmitted != nullptr && !Flag(transmitted, param)) {
        d.mSentToEngine = false;
    } else {
        const std::string engineName = TextOr(param, "processor_paramname", "SAME_AS_VST_NAME");
        if (engineName == "SAME_AS_VST_NAME") {
            d.mEngineParamName = name;
        } else if (engineName == "DONT_TRANSMIT_TO_ENGINE") {
            KLOG_WHEN_ENABLED("description", LOG_WARNING,
                              "DONT_TRANSMIT_TO_ENGINE doesn't exist anymore - set transmittedtoprocessor to 0 for param ",
                              name);
            d.mSentToEngine = false;
            d.mEngineParamName = engineName;
        } else if (!block.enginePrefix.empty()) {
            d.mEngineParamName = Joined(block.enginePrefix, separator, engineName);
        } else if (!block.noEnginePrefix && !block.namePrefix.empty()) {
            // The block's name prefix stands in for a missing engine prefix unless the block
            // forbids it: name prefix Osc1 and engine name gain give Osc1_gain with the separator
            // on, and plain gain when noEnginePrefix is set.
            d.mEngineParamName = Joined(block.namePrefix, separator, engineName);
        } else {
            d.mEngineParamName = engineName;
        }
    }

    // Decides whether the default is a data block, which the is_macro_name_param check below
    // relies on. A default_item read here can still be overridden by defaultvalnorm or
    // defaultvalmapped.
    ReadDataDefault(param, d, context, vstSection, name);

    if (const XmlAttribute* singleId = Attr(param, "singleid"))
        d.mSingleId = StoiLike(ResolveBlockIndexPlaceholders(Text(singleId), name, -1));

    // MIDI assignment.
    if (!vstSection) {
        // The mere presence of the attribute is refused, even with a false value. Without it the
        // flag is still cleared, since a fresh descriptor may have it on.
        if (Attr(param, "midiassignable") != nullptr)
            LOADER_FAIL("An internal parameter cannot be midiassignable : " + name);
        d.mStorageFlags &= ~kMidiAssignable;
    } else if (const XmlAttribute* assignable = Attr(param, "midiassignable")) {
        SetBit(d.mStorageFlags, kMidiAssignable, Flag(assignable, param));
    }
    if (const XmlAttribute* prefix = Attr(param, "midiprefixname"))
        d.mMidiPrefixName = Text(prefix);

    // Macro mapping.
    if (const XmlAttribute* mappable = Attr(param, "mappable")) {
        d.mMappable = Flag(mappable, param);
        d.mMappingParam = ResolveBlockIndexPlaceholders(Required(param, "mapping_param"), name, 0);
        if (const XmlAttribute* count = Attr(param, "nb_mapping"))
            d.mMappingCount = TruncatedExpression(Text(count), constants, name + ": nb_mapping");
        if (const XmlAttribute* slot = Attr(param, "mapped_slot"))
            d.mMappedSlot = StoiLike(ResolveBlockIndexPlaceholders(Text(slot), name, 0));
    }
    // Any parameter may be chosen as a macro's target unless its description says otherwise.
    const XmlAttribute* assignable = Attr(param, "map_assignable");
    d.mMapAssignable = assignable == nullptr || Flag(assignable, param);

    if (const XmlAttribute* isMapping = Attr(param, "is_mapping_param")) {
        d.mIsMappingParam = Flag(isMapping, param);
        if (d.mIsMappingParam) {
            // Both saved flags are switched on here, but ReadStorageFlags runs later and can
            // switch them off again. The default becomes four bytes holding -1, in place of
            // whatever ReadDataDefault stored.
            d.mStorageFlags |= kSavedInState | kSavedInPreset;
            const std::int32_t none = -1;
            d.mDefaultValue.SetData(&none, sizeof(none));
        }
        d.mMappableParam = ResolveBlockIndexPlaceholders(Required(param, "mappable_param"), name, 0);
    }
    // Comes after is_mapping_param, because it refuses a parameter with both roles, and before
    // is_macro_name_param, which tests mIsMappingAmount.
    ReadMappingRoles(param, d, context, name);

    if (const XmlAttribute* macroName = Attr(param, "is_macro_name_param")) {
        d.mIsMacroName = Flag(macroName, param);
        if (d.mIsMacroName && (d.mIsMappingParam || d.mIsMappingAmount))
            LOADER_FAIL("Param " + name + " can't have is_macro_name_param and is_mapping_param or "
                        "is_mapping_amount_param at the same time.");
        if (!d.mDefaultValue.HoldsData())
            LOADER_FAIL("Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)");
    }

    if (const XmlAttribute* unitId = Attr(param, "vstunitid"))
        d.mVstUnitId = LenientInt(Text(unitId));
    // The part of the sound a parameter belongs to (part loads and copies select by it).
    if (const XmlAttribute* part = Attr(param, "part"))
        d.mPart = LenientInt(Text(part));

    // Must precede the defaults: defaultvalmapped is normalized through the mapping read here.
    // With versioned mappings that is the last one.
    ReadParamMappings(param, d, context);

    // Defaults.
    const XmlAttribute* normalized = Attr(param, "defaultvalnorm");
    const XmlAttribute* mapped = Attr(param, "defaultvalmapped");
    if (normalized != nullptr && mapped != nullptr)
        LOADER_FAIL("Param " + name + ": can't have both defaultvalnorm and defaultvalmapped.");
    // Either form sets the reset value as well, so a reset returns to the default unless
    // resetvalnorm gives another value below.
    if (normalized != nullptr) {
        const auto value = static_cast<float>(LenientDouble(Text(normalized)));
        d.mDefaultValue.SetFloat(value);
        d.mResetValue = value;
    } else if (mapped != nullptr) {
        const float value = d.mValueMapping.ValueToNormalized(static_cast<float>(LenientDouble(Text(mapped))));
        d.mDefaultValue.SetFloat(value);
        d.mResetValue = value;
    }
    if (const XmlAttribute* resetable = Attr(param, "resetable")) {
        d.mResetable = Flag(resetable, param);
        if (const XmlAttribute* resetValue = Attr(param, "resetvalnorm"))
            d.mResetValue = static_cast<float>(LenientDouble(Text(resetValue)));
    }

    // Must come before ReadStorageFlags: ismetervalue takes the saved flags away, and an explicit
    // savedinstate or savedinpreset can then bring them back.
    ReadHostFlags(param, d, vstSection, name);

    if (const XmlAttribute* unit = Attr(param, "unit"))
        d.mUnit = Text(unit) == "noUnit" ? std::string() : Text(unit);

    ReadStorageFlags(param, d, context, name);

    // Kinds of data parameters.
    const auto isSet = [&](const char* attribute) {
        const XmlAttribute* a = Attr(param, attribute);
        return a != nullptr && Flag(a, param);
    };
    if (isSet("is_file_indexer")) {
        const XmlAttribute* maxPaths = Attr(param, "indexer_max_paths_count");
        const std::int32_t count = maxPaths != nullptr ? LenientInt(Text(maxPaths)) : -1;
        d.mDefaultValue = FileIndexerMaker() ? FileIndexerMaker()(count) : ParamValue();
        // Keeps this a data parameter even when no maker is set or the maker's result holds no
        // data.
        if (!d.mDefaultValue.HoldsData())
            d.mDefaultValue.SetData(nullptr, 0);
        d.mStorageFlags |= kIsFileIndexer | kVariableSize;
        // The value has no fixed size, so it may not go to the engine; ReadDataDefault applies the
        // same rule to variablesize.
        if (d.mSentToEngine)
            LOADER_FAIL(name + ": file indexer param MUST have transmittedtoprocessor=\"0\"");
    } else if (isSet("is_audio_sample_object")) {
        d.mDefaultValue = AudioSampleMaker() ? AudioSampleMaker()(-1) : ParamValue();
        if (!d.mDefaultValue.HoldsData())
            d.mDefaultValue.SetData(nullptr, 0);
        d.mStorageFlags |= kIsAudioSampleObject | kVariableSize;
        if (d.mSentToEngine)
            LOADER_FAIL(name + ": audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"");
    } else if (isSet("is_audio_sample_path")) {
        d.mStorageFlags |= kIsAudioSamplePath;
        d.mDefaultValue.SetData(nullptr, kAudioSamplePathBytes);
    }

    if (const XmlAttribute* rpn = Attr(param, "rpnscalefactor")) {
        const auto factor = static_cast<float>(LenientDouble(Text(rpn)));
        if (factor != 0.0f)
            d.mRpnScaleFactor = factor;
    }
}

// Takes the first form that applies: a string, a block of datasize bytes, or a list of items. With
// none of them the default is left alone. The two data forms are refused in the vst section, while
// items are accepted in both.
void ContentLoader::ReadDataDefault(const XmlNode* param, ParamDescriptor& d, ParsingContext& context,
                                    bool vstSection, const std::string& name)
{
    const XmlAttribute* size = Attr(param, "datasize");
    const XmlAttribute* initValue = Attr(param, "datainitval");
    const std::string initType = TextOr(param, "datainittype", "float");

    if (initType == "string") {
        if (vstSection)
            LOADER_FAIL("Param Data not allowed in vst params " + name);
        // The block is as long as the text, without a terminating zero, and datasize is not looked
        // at.
        const std::string text = Required(param, "datainitval", name);
        d.mDefaultValue.SetData(text.data(), text.size());
        return;
    }
    if (size != nullptr) {
        if (vstSection)
            LOADER_FAIL("Param Data not allowed in vst params " + name);
        const double sizeValue = Expression(Text(size), context.doubleConstants);
        // The negated range also refuses NaN, and the limit holds before any memory is taken. A
        // fractional size is truncated: 10.9 gives 10 bytes.
        if (!(sizeValue >= 0.0 && sizeValue <= static_cast<double>(kMaxDataSize)))
            LOADER_FAIL(name + ": datasize out of range: " + Text(size));
        const auto bytes = static_cast<std::size_t>(sizeValue);
        if (const XmlAttribute* variable = Attr(param, "variablesize"); variable != nullptr && Flag(variable, param)) {
            if (d.mSentToEngine)
                LOADER_FAIL(name + ": variablesize param MUST have transmittedtoprocessor=\"0\"");
            d.mStorageFlags |= kVariableSize;
        }
        // Starts as zeros and stays so when datainitval is absent or datainittype is neither float
        // nor byte.
        std::vector<std::uint8_t> block(bytes, 0);
        if (initValue != nullptr && initType == "float") {
            if (bytes % 4 != 0)
                LOADER_FAIL(name + ": When using datainitval, the datasize should be a multiple of 4");
            const auto value = static_cast<float>(LenientDouble(Text(initValue)));
            // Repeats the value through the block: datasize 16 with datainitval 0.5 gives four
            // floats of 0.5. The bytes are copied because the buffer is not a float array, and the
            // multiple-of-4 check keeps the last copy inside it.
            for (std::size_t i = 0; i < bytes; i += 4)
                std::memcpy(block.data() + i, &value, 4);
        } else if (initValue != nullptr && initType == "byte") {
            const std::int32_t value = LenientInt(Text(initValue));
            if (value < 0 || value > 255)
                LOADER_FAIL(name + ": byte datainitval must be between 0 and 255.");
            std::fill(block.begin(), block.end(), static_cast<std::uint8_t>(value));
        }
        d.mDefaultValue.SetData(block.data(), block.size());
        return;
    }
    // Reached only without datasize, so item children of a sized data parameter are not read.
    if (FirstChild(param, "item") != nullptr || FirstChild(param, "item_list") != nullptr)
        ReadParamItems(param, context, d, d.mSentToEngine);
}

void ContentLoader::ReadMappingRoles(const XmlNode* param, ParamDescriptor& d, ParsingContext& context,
                                     const std::string& name)
{
    // Each row ties an attribute to the flag it sets, and the roles all go through the same steps
    // below, so a further role needs just a member and a row.
    const std::pair<const char*, bool ParamDescriptor::*> roles[] = {
        {"is_mapping_amount_param", &ParamDescriptor::mIsMappingAmount},
        {"is_mapping_amount_env_param", &ParamDescriptor::mIsMappingAmountEnv},
        {"is_mapping_basevalue_param", &ParamDescriptor::mIsMappingBaseValue},
        {"is_mapping_totalvalue_param", &ParamDescriptor::mIsMappingTotalValue},
        {"is_mapping_minvalue_param", &ParamDescriptor::mIsMappingMinValue},
        {"is_mapping_maxvalue_param", &ParamDescriptor::mIsMappingMaxValue},
    };
    for (const auto& [attribute, flag] : roles) {
        const XmlAttribute* role = Attr(param, attribute);
        if (role == nullptr)
            continue;
        d.*flag = Flag(role, param);
        // Relies on mIsMappingParam having been read already, hence the order in ReadParam. A role
        // set to false does not clash, yet it still needs mappable_param and mapping_index.
        if (d.*flag && d.mIsMappingParam)
            LOADER_FAIL("Param " + name + " can't have is_mapping_param and " + attribute + " at the same time.");
        d.mMappableParam = ResolveBlockIndexPlaceholders(Required(param, "mappable_param"), name, 0);
        const std::string index = ResolveBlockIndexPlaceholders(Required(param, "mapping_index"), name, 0);
        d.mMappingIndex = TruncatedExpression(index, context.doubleConstants, name + ": mapping_index");
    }
}

// At most one of the listed attributes may be present, and it alone decides the host flags. With
// none, a vst parameter keeps the flags it came with, while an internal one gets 0.
void ContentLoader::ReadHostFlags(const XmlNode* param, ParamDescriptor& d, bool vstSection, const std::string& name)
{
    static constexpr const char* kExclusive[] = {"vstnoflag", "bypass", "automatable", "midicc", "ismetervalue",
                                                 "isprogramchange"};
    int present = 0;
    // Presence is counted, not truth: bypass="1" beside midicc="0" already fails.
    for (const char* attribute : kExclusive)
        present += Attr(param, attribute) != nullptr ? 1 : 0;
    if (present > 1)
        LOADER_FAIL("Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive.");
    if (!vstSection) {
        if (present > 0)
            LOADER_FAIL("Internal parameter " + name + " can't have vst flags.");
        d.mHostFlags = 0;
        return;
    }
    if (const XmlAttribute* a = Attr(param, "vstnoflag")) {
        if (Text(a) != "1")
            LOADER_FAIL("Useless parameters vstnoflag");
        d.mHostFlags = 0;
    } else if (const XmlAttribute* a = Attr(param, "bypass")) {
        if (Text(a) != "1")
            LOADER_FAIL("Useless parameters bypass");
        d.mHostFlags = kHostIsBypass | kHostCanAutomate;
    } else if (const XmlAttribute* a = Attr(param, "automatable")) {
        // The value may be an expression over the number constants, taken here from the member
        // mContext. A nonzero result changes nothing and is only logged. Zero removes just the
        // automation flag for one host kind; for the others kHostIsReadOnly replaces the whole set
        // of flags.
        if (Expression(Text(a), mContext.doubleConstants) != 0.0) {
            KLOG_WHEN_ENABLED("description", LOG_NOTICE, "Useless parameters CanAutomate for param ", name);
        } else if (mHostKind == kHostKindStudioOne) {
            d.mHostFlags &= ~kHostCanAutomate;
        } else {
            d.mHostFlags = kHostIsReadOnly;
        }
    } else if (const XmlAttribute* a = Attr(param, "midicc")) {
        if (Text(a) == "0")
            LOADER_FAIL("Useless parameters IsMidiCCHelper");
        d.mHostFlags = kHostIsHidden;
    } else if (const XmlAttribute* a = Attr(param, "ismetervalue")) {
        if (Text(a) == "0")
            LOADER_FAIL("Useless parameters metervalue");
        d.mHostFlags = kHostMeterValue;
        // Keeps the value out of the state and presets and stops it from marking the preset as
        // modified; the other storage flags stay as they are.
        d.mStorageFlags = (d.mStorageFlags & ~(kSavedInState | kSavedInPreset)) | kNotSetModified;
    } else if (const XmlAttribute* a = Attr(param, "isprogramchange")) {
        if (Flag(a, param))
            d.mHostFlags = kHostIsProgramChange;
    }
}

void ContentLoader::ReadStorageFlags(const XmlNode* param, ParamDescriptor& d, ParsingContext& context,
                                     const std::string& name)
{
    const auto& constants = context.doubleConstants;
    struct StorageAttribute
    {
        const char* name;
        bool orConstant;
        std::uint32_t bit;
    };
    // The order of the rows matters, for the first two can clear the saved flags. With
    // savedinpreffile and savedinstate both 1, the first row clears both saved flags and sets
    // kNotSetModified, then the third sets kSavedInState again. If savedinstate stood first, its
    // flag would be lost.
    static constexpr StorageAttribute kAttributes[] = {
        {"savedinpreffile", true, kSavedInPrefFile},
        {"notsetmodified", true, kNotSetModified},
        {"savedinstate", true, kSavedInState},
        {"savedinpreset", true, kSavedInPreset},
        {"savedinpresetifuserchangemacro", true, kSavedInPresetIfUserChangeMacro},
        {"historyignorefromUI", true, kHistoryIgnoreFromUI},
        {"historyignorefromprocessor", true, kHistoryIgnoreFromProcessor},
        {"ignoreonload", false, kIgnoreOnLoad},
        {"resetonload", false, kResetOnLoad},
    };
    for (const StorageAttribute& attribute : kAttributes) {
        const XmlAttribute* a = Attr(param, attribute.name);
        if (a == nullptr)
            continue;
        const bool on = attribute.orConstant ? FlagOrConstant(a, param, constants) : Flag(a, param);
        SetBit(d.mStorageFlags, attribute.bit, on);
        // The side effects follow only a true value; a false one clears its own bit and does not
        // bring the saved flags back.
        if (on && attribute.bit == kSavedInPrefFile)
            d.mStorageFlags = (d.mStorageFlags & ~(kSavedInState | kSavedInPreset)) | kNotSetModified;
        else if (on && attribute.bit == kNotSetModified)
            d.mStorageFlags &= ~(kSavedInState | kSavedInPreset);
    }

    if (const XmlAttribute* listener = Attr(param, "enginelistener"))
        d.mEngineListener = Flag(listener, param);
    if (const XmlAttribute* mayLose = Attr(param, "can-lose-message-from-processor"))
        d.mMayLoseEngineMessages = Flag(mayLose, param);

    const XmlAttribute* saveLoad = Attr(param, "optimizesaveload");
    const XmlAttribute* save = Attr(param, "optimizesave");
    const XmlAttribute* load = Attr(param, "optimizeload");
    // Tests a flag that the loop above may have set, so it must run after that loop. The presence
    // of the load attribute is enough to fail, even when its value is false.
    const auto refuseWithIgnoreOnLoad = [&] {
        if (d.HasStorageFlag(kIgnoreOnLoad))
            LOADER_FAIL(name + ": Can't have optimizeload and ignoreonload on a parameter.");
    };
    if (saveLoad != nullptr) {
        if (save != nullptr)
            LOADER_FAIL(name + ": Can't have optimizesave if optimizesaveload is present.");
        if (load != nullptr)
            LOADER_FAIL(name + ": Can't have optimizeload if optimizesaveload is present.");
        refuseWithIgnoreOnLoad();
        const bool on = Flag(saveLoad, param);
        SetBit(d.mStorageFlags, kOptimizeSave, on);
        SetBit(d.mStorageFlags, kOptimizeLoad, on);
    } else {
        if (save != nullptr)
            SetBit(d.mStorageFlags, kOptimizeSave, Flag(save, param));
        if (load != nullptr) {
            refuseWithIgnoreOnLoad();
            SetBit(d.mStorageFlags, kOptimizeLoad, Flag(load, param));
        }
    }

    // Comes after the attributes above so that it overrides them. The presence of the attribute
    // makes this a stream and its value is the number, so "0" means stream 0. What ReadParam adds
    // to the flags later concerns only the kind and size of data.
    if (const XmlAttribute* stream = Attr(param, "stream")) {
        d.mStream = true;
        d.mStreamNumber = StoiLike(Text(stream));
        // A stream parameter's value is the address of a buffer of this process: it must never
        // reach a preset, the host's state or the preference file, be reloaded, mark the preset
        // modified or enter the undo history, whatever the description says.
        d.mStorageFlags = (d.mStorageFlags
                           & ~(kSavedInState | kSavedInPreset | kSavedInPrefFile | kSavedInPresetIfUserChangeMacro
                               | kOptimizeLoad | kOptimizeSave | kResetOnLoad | kMidiAssignable))
                          | kIgnoreOnLoad | kNotSetModified | kHistoryIgnoreFromUI | kHistoryIgnoreFromProcessor;
    }
    if (const XmlAttribute* hide = Attr(param, "hide-on-mono"))
        SetBit(d.mStorageFlags, kHideOnMono, Flag(hide, param));
}

// Serves both a param and its mapping children. Returns nullopt when no curve, limit or table is
// given; a precision or a flip on its own does not count as a mapping.
std::optional<ContentLoader::MappingInfo> ContentLoader::ReadMappingAttributes(const XmlNode* element,
                                                                              const std::string& contextName)
{
    const XmlAttribute* curve = Attr(element, "mapping");
    const XmlAttribute* minimum = Attr(element, "mapping-min");
    const XmlAttribute* maximum = Attr(element, "mapping-max");
    const XmlAttribute* table = Attr(element, "mapping-table");
    MappingInfo info;
    // Any one of the three selects the curve form: limits without a curve name mean a linear one,
    // and a lone mapping-min fails for want of mapping-max. An absolute curve does not read the
    // limits at all.
    if (curve != nullptr || minimum != nullptr || maximum != nullptr) {
        if (table != nullptr)
            LOADER_FAIL("mapping-table is not compatible with mapping, mapping-min, and mapping-max.");
        info.range.mapping = MappingTools::GetPotardMappingByName(curve != nullptr ? Text(curve) : "linear");
        if (info.range.mapping->IsAbsolute()) {
            info.range.minimum = 0.0f;
            info.range.maximum = 0.0f;
        } else {
            info.range.minimum = static_cast<float>(LenientDouble(Required(element, "mapping-min", contextName)));
            info.range.maximum = static_cast<float>(LenientDouble(Required(element, "mapping-max", contextName)));
        }
    } else if (table != nullptr) {
        const std::string tableName = Text(table);
        const MappingTools::TablePotardMapping* found = MappingTools::FindTablePotardMapping(tableName);
        if (found == nullptr)
            LOADER_FAIL("mapping-table '" + tableName + "' not found.");
        info.range.mapping = found;
        // The table sets the range by its first and last value, so it must hold at least one.
        info.range.minimum = found->Values().front();
        info.range.maximum = found->Values().back();
    } else {
        return std::nullopt;
    }
    if (const XmlAttribute* precision = Attr(element, "mapping-precision")) {
        info.precision = LenientInt(Text(precision));
        const XmlAttribute* fine = Attr(element, "mapping-precision-finetune");
        const std::int32_t fineValue = fine != nullptr ? LenientInt(Text(fine)) : -1;
        // A fine-tune precision of -1, given or assumed, means there is no separate one, and the
        // normal precision is used: precision 2 alone gives 2 for both. Without mapping-precision
        // the fine-tune attribute is not read.
        info.precisionFineTune = fineValue != -1 ? fineValue : info.precision;
    }
    if (const XmlAttribute* flipped = Attr(element, "mapping-flipped"))
        info.range.reversed = Flag(flipped, element);
    return info;
}

// Accepts either mapping attributes on the param itself or mapping children with one version each,
// not both. With neither, the descriptor keeps the mapping it came with.
void ContentLoader::ReadParamMappings(const XmlNode* param, ParamDescriptor& d, ParsingContext& context)
{
    const std::optional<MappingInfo> own = ReadMappingAttributes(param, d.mName);
    const XmlNode* firstChild = FirstChild(param, "mapping");
    if (own) {
        if (firstChild != nullptr)
            LOADER_FAIL(d.mName + ": can't have <mapping> child node if the param already has mapping attributes");
        d.mValueMapping = own->range;
        d.mMappingPrecision = own->precision;
        d.mMappingPrecisionFineTune = own->precisionFineTune;
        return;
    }
    bool anyChild = false;
    for (const XmlNode* child = firstChild; child != nullptr; child = NextSibling(child, "mapping")) {
        anyChild = true;
        const Version version = ReadVersionText(Required(child, "version", d.mName), context.stringConstants);
        const std::optional<MappingInfo> mapping = ReadMappingAttributes(child, d.mName);
        if (!mapping)
            LOADER_FAIL(d.mName + ": missing mapping info in <mapping> child node.");
        // When ReadParam comes here with mapping children, the vector starts out empty, because
        // ReadParamItems refuses versioned item lists beside any other child element. The versions
        // compared are therefore those of mappings.
        if (!d.mVersionedEntries.empty() && VersionLess(version, d.mVersionedEntries.back().version))
            LOADER_FAIL("Versionned mappings must be ordered by version number");
        d.mVersionedEntries.push_back({version, nullptr, mapping->range});
        // Precision is not kept per version; the last child's stays.
        d.mMappingPrecision = mapping->precision;
        d.mMappingPrecisionFineTune = mapping->precisionFineTune;
    }
    // The entries ascend, so the last one is the newest and becomes the current mapping.
    if (anyChild)
        d.mValueMapping = d.mVersionedEntries.back().valueMapping;
}

// Enforces ids that rise by one without gaps. runningIndex is the last id given out, and the
// result serves as the next runningIndex. With runningIndex 102 and idOffset 100, paramid 3 or
// "next" gives 103, 2 is a duplicate, and 5 leaves 103 missing.
std::int32_t ContentLoader::CheckParamId(const XmlNode* element, const std::string& name, std::int32_t runningIndex,
                                         std::int32_t idOffset)
{
    const std::int32_t expected = runningIndex + 1;
    std::int64_t id = expected;
    if (const XmlAttribute* paramId = Attr(element, "paramid"); paramId != nullptr && Text(paramId) != "next")
        id = static_cast<std::int64_t>(idOffset) + LenientInt(Text(paramId));
    // Only a repeat of the last id gets this message; any other wrong id, a lower one included, is
    // reported below as a missing one.
    if (id == runningIndex)
        LOADER_FAIL("Duplicate param id " + std::to_string(id) + " in " + name);
    if (id != expected)
        LOADER_FAIL("Missing param id " + std::to_string(expected) + " (" + name + " has id " + std::to_string(id) + ")");
    return expected;
}

} // namespace Kestova::WrapperLib
