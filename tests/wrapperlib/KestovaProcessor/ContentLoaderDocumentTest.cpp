#include "LoaderTestSupport.h"

#include "basictools/resources/Resources.h"

#include <cstring>
#include <filesystem>

using namespace Kestova::WrapperLib;
using LoaderTest::Description;

namespace {

class Loader : public LoaderTest::Fixture
{
};

const std::string kParam = "<param name=\"A\"/>";

} // namespace

// Every defect fails the whole read: result 2 and exactly one parse-error line naming it.
TEST_F(Loader, BrokenDocumentsFailWithOneErrorLine)
{
    struct Case
    {
        const char* name;
        std::string xml;
        std::string message;
    };
    const Case cases[] = {
        {"version part above 127", Description(kParam, "", "", "1.128.0"), "Version minor should be inferior to 127"},
        {"version with one dot", Description(kParam, "", "", "1.2"), "Version without 2 . : 1.2"},
        {"no vst", "<rootnode version=\"1.0.0\"><processor instance=\"S\" libname=\"l\" libpath=\"p\" libpath64=\"p\"/>"
                   "<internal/></rootnode>",
         "Node (vst) required not defined "},
        {"two internal", Description(kParam, "</internal><internal>"), "Only one internal node is allowed"},
        {"no rootnode", "<other version=\"1.0.0\"/>", "Node (rootnode) required not defined "},
        {"constant names contain each other",
         Description(kParam, "", "<constants><double name=\"A\" value=\"1\"/><double name=\"AB\" value=\"2\"/></constants>"),
         "Conflict in constant names (one is a substring of the other): AB vs A "},
        {"constant starting with a digit",
         Description(kParam, "", "<constants><double name=\"1x\" value=\"1\"/></constants>"),
         "Constants can't begin with a '-' or a number: 1x"},
        {"constant starting with '-'",
         Description(kParam, "", "<constants><string name=\"-x\" value=\"1\"/></constants>"),
         "Constants can't begin with a '-' or a number: -x"},
        {"unknown constant kind", Description(kParam, "", "<constants><int name=\"N\" value=\"1\"/></constants>"),
         "[Param XML] Couldn't parse constants node."},
        {"constant defined twice",
         Description(kParam, "", "<constants><double name=\"N\" value=\"1\"/><double name=\"N\" value=\"2\" ignore-if-exists=\"yes\"/></constants>"),
         "Conflict in constant names (one is a substring of the other): N vs N "},
        {"bad expression", Description(kParam, "", "<constants><double name=\"N\" value=\"2+\"/></constants>"),
         "Unexpected end of expression 2+"},
        {"table value not a number", Description(kParam, "", "<mapping-table name=\"BadTable1\" values=\"0, 1, x\"/>"),
         "mapping-table 'BadTable1': Can't convert value to float: x"},
        {"table not increasing", Description(kParam, "", "<mapping-table name=\"BadTable2\" values=\"1, 0\"/>"),
         "TablePotardMapping: table is not striclty increasing."},
        {"table name taken",
         Description(kParam, "", "<mapping-table name=\"TwiceTable\" values=\"0,1\"/><mapping-table name=\"TwiceTable\" values=\"0,2\"/>"),
         "TablePotardMapping 'TwiceTable' already exists."},
        {"processor named twice",
         Description(kParam, "", "<processor instance=\"Synth\" libname=\"b\" libpath=\"p\" libpath64=\"p\" is_main=\"0\"/>"),
         "Duplicate processor name Synth"},
        {"processor without libpath64",
         "<rootnode version=\"1.0.0\"><processor instance=\"S\" libname=\"l\" libpath=\"p\"/><vst/><internal/></rootnode>",
         "Attribute (libpath64) required not defined"},
        {"unknown processor", Description("<param name=\"A\" processor_instance=\"Other\"/>"),
         "Processor name not defined Other"},
        {"param without name", Description("<param display_name=\"A\"/>"), "Attribute (name) required not defined"},
        {"data in vst", Description("<param name=\"Data\" datasize=\"4\"/>"), "Param Data not allowed in vst params Data"},
        {"string data in vst", Description("<param name=\"Data\" datainittype=\"string\" datainitval=\"x\"/>"),
         "Param Data not allowed in vst params Data"},
        {"float data size not a multiple of 4", Description(kParam, "<param name=\"D\" datasize=\"10\" datainitval=\"1.5\"/>"),
         "D: When using datainitval, the datasize should be a multiple of 4"},
        {"byte data out of range",
         Description(kParam, "<param name=\"D\" datasize=\"4\" datainittype=\"byte\" datainitval=\"300\"/>"),
         "D: byte datainitval must be between 0 and 255."},
        {"huge data size", Description(kParam, "<param name=\"D\" datasize=\"1000000000000\"/>"), "D: datasize out of range: 1000000000000"},
        {"negative data size", Description(kParam, "<param name=\"D\" datasize=\"-4\"/>"), "D: datasize out of range: -4"},
        {"variable size sent to the engine",
         Description(kParam, "<param name=\"D\" datasize=\"4\" variablesize=\"1\"/>"),
         "D: variablesize param MUST have transmittedtoprocessor=\"0\""},
        {"host flags together", Description("<param name=\"A\" bypass=\"1\" automatable=\"1\"/>"),
         "Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive."},
        {"bypass 0", Description("<param name=\"A\" bypass=\"0\"/>"), "Useless parameters bypass"},
        {"vstnoflag 0", Description("<param name=\"A\" vstnoflag=\"0\"/>"), "Useless parameters vstnoflag"},
        {"midicc 0", Description("<param name=\"A\" midicc=\"0\"/>"), "Useless parameters IsMidiCCHelper"},
        {"meter 0", Description("<param name=\"A\" ismetervalue=\"0\"/>"), "Useless parameters metervalue"},
        {"host flag on internal", Description(kParam, "<param name=\"I\" automatable=\"1\"/>"),
         "Internal parameter I can't have vst flags."},
        {"midiassignable on internal", Description(kParam, "<param name=\"I\" midiassignable=\"0\"/>"),
         "An internal parameter cannot be midiassignable : I"},
        {"missing id", Description("<param name=\"A\" paramid=\"0\"/><param name=\"B\" paramid=\"2\"/>"),
         "Missing param id 1 (B has id 2)"},
        {"duplicate id", Description("<param name=\"A\" paramid=\"0\"/><param name=\"B\" paramid=\"0\"/>"),
         "Duplicate param id 0 in B"},
        {"both defaults", Description("<param name=\"X\" defaultvalnorm=\"0.1\" defaultvalmapped=\"3\"/>"),
         "Param X: can't have both defaultvalnorm and defaultvalmapped."},
        {"duplicate name", Description("<param name=\"A\"/><param name=\"A\"/>"), "A: duplicate parameter name."},
        {"name used by vst and internal", Description(kParam, kParam), "A: duplicate parameter name."},
        {"flag not 0 or 1", Description("<param name=\"A\" savedinstate=\"yes\"/>"), "Invalid argument for attribute savedinstate"},
        {"mapping max missing", Description("<param name=\"F\" mapping=\"linear\" mapping-min=\"20\"/>"),
         "F: Attribute (mapping-max) required not defined"},
        {"table and range", Description("<param name=\"F\" mapping-table=\"T\" mapping-min=\"20\"/>"),
         "mapping-table is not compatible with mapping, mapping-min, and mapping-max."},
        {"unknown table", Description("<param name=\"F\" mapping-table=\"NoSuchTable\"/>"),
         "mapping-table 'NoSuchTable' not found."},
        {"unknown curve", Description("<param name=\"F\" mapping=\"Wobbly\" mapping-min=\"0\" mapping-max=\"1\"/>"),
         "Potard Mapping not found Wobbly"},
        {"mapping attributes and children",
         Description("<param name=\"F\" mapping-min=\"0\" mapping-max=\"1\"><mapping version=\"1.0.0\" mapping-min=\"0\" mapping-max=\"2\"/></param>"),
         "F: can't have <mapping> child node if the param already has mapping attributes"},
        {"versioned mappings out of order",
         Description("<param name=\"F\"><mapping version=\"1.2.0\" mapping-min=\"0\" mapping-max=\"2\"/>"
                     "<mapping version=\"1.0.0\" mapping-min=\"0\" mapping-max=\"3\"/></param>"),
         "Versionned mappings must be ordered by version number"},
        {"mapping child without mapping", Description("<param name=\"F\"><mapping version=\"1.0.0\"/></param>"),
         "F: missing mapping info in <mapping> child node."},
        {"optimizesaveload and optimizesave", Description("<param name=\"A\" optimizesaveload=\"1\" optimizesave=\"1\"/>"),
         "A: Can't have optimizesave if optimizesaveload is present."},
        {"optimizeload with ignoreonload", Description("<param name=\"A\" ignoreonload=\"1\" optimizeload=\"1\"/>"),
         "A: Can't have optimizeload and ignoreonload on a parameter."},
        {"mappable without mapping_param", Description("<param name=\"A\" mappable=\"1\"/>"),
         "Attribute (mapping_param) required not defined"},
        {"macro name not data", Description("<param name=\"A\" is_macro_name_param=\"0\"/>"),
         "Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)"},
        {"mapping role on a mapping parameter",
         Description(kParam, "<param name=\"M\" is_mapping_param=\"1\" mappable_param=\"A\" is_mapping_amount_param=\"1\" mapping_index=\"0\"/>"),
         "Param M can't have is_mapping_param and is_mapping_amount_param at the same time."},
        {"singleid not a number", Description("<param name=\"A\" singleid=\"x\"/>"), "invalid stoi argument"},
        {"automatable after non automatable", Description("<param name=\"A\" automatable=\"0\"/><param name=\"B\"/>"),
         "Parameter B can't be automatable because the previous parameter  is non automatable."},
        {"unknown element in a list", Description("<group/>"), "Node not enabled group under parent vst"},
        {"negative block count", Description("<block name=\"Osc\" nbblock=\"-1\"><param name=\"F\"/></block>"),
         "Bad nbblock in block Osc: -1"},
        {"absurd block count", Description("<block name=\"Osc\" nbblock=\"1000000000\"><param name=\"F\"/></block>"),
         "Bad nbblock in block Osc: 1000000000"},
        {"block count beyond 32 bits", Description("<block name=\"Osc\" nbblock=\"99999999999\"><param name=\"F\"/></block>"),
         "nbblock in block Osc: value out of range: 99999999999"},
        {"nested blocks beyond a slot",
         Description("<block name=\"A\" nbblock=\"300\"><block name=\"B\" nbblock=\"300\"><param name=\"F\"/></block></block>"),
         "Too many parameters under vst: more than 59999"},
        {"block without nbblock", Description("<block name=\"Osc\"><param name=\"F\"/></block>"),
         "Attribute (nbblock) required not defined"},
        {"placeholder without a block index",
         Description("<block name=\"Osc\" nbblock=\"1\"><param name=\"\" display_name=\"x IDX_Osc\"/></block>"),
         "Bad block index for parameter Osc: "},
        {"placeholder of an unknown block",
         Description("<block name=\"Osc\" nbblock=\"2\"><param name=\"F\" display_name=\"x IDX_Env\"/></block>"),
         "Couldn't find idx in block Env for parameter Osc1_F"},
        {"missing include", Description("<xmlfile_parameters filename=\"/no/such/file.xml\"/>"),
         "xml file '/no/such/file.xml' not found."},
    };
    for (const Case& c : cases) {
        Reset();
        log.Clear();
        EXPECT_EQ(Load(c.xml), 2) << c.name;
        const auto errors = ParseErrors();
        ASSERT_EQ(errors.size(), 1u) << c.name << "\n" << log.All();
        EXPECT_NE(errors[0].find(" : " + c.message), std::string::npos) << c.name << "\n" << errors[0];
    }
}

TEST_F(Loader, VersionsUpTo127AreStored)
{
    ASSERT_EQ(Load(Description(kParam, "", "", "1.2.127")), 1) << log.All();
    EXPECT_EQ(Set().GetVersion(), (std::array<std::uint8_t, 3>{1, 2, 127}));
    Reset();
    ASSERT_EQ(Load(Description(kParam, "", "", "127.0.3")), 1) << log.All();
    EXPECT_EQ(Set().GetVersion(), (std::array<std::uint8_t, 3>{127, 0, 3}));
    Reset();
    EXPECT_EQ(Load(Description(kParam, "", "", "-1.0.0")), 2);
}

TEST_F(Loader, ProcessorsAndTheMainInstance)
{
    const std::string two = "<rootnode version=\"1.0.0\" instrument_version_generated=\"gen 7\">"
                            "<processor instance=\"Main\" libname=\"zephProcessor\" libpath=\"p\" libpath64=\"bin\" is_main=\"1\"/>"
                            "<processor instance=\"Fx\" libname=\"fx\" libpath=\"p\" libpath64=\"bin\"/>"
                            "<vst><param name=\"A\"/><param name=\"B\" processor_instance=\"Fx\"/></vst><internal>"
                            + LoaderTest::kMandatory + "</internal></rootnode>";
    ASSERT_EQ(Load(two), 1) << log.All();
    ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    ASSERT_EQ(processors.GetCount(), 2);
    EXPECT_EQ(processors.GetProcessor(0).mLibraryPath, "bin\\zephProcessor.dll") << "kept as composed";
    EXPECT_EQ(processors.GetProcessor(0).mIsMain, 1);
    EXPECT_EQ(processors.GetProcessor(1).mIsMain, 0);
    EXPECT_EQ(Named("A").mProcessorIndex, 0);
    EXPECT_EQ(Named("B").mProcessorIndex, 1);
    EXPECT_EQ(Set().GetGeneratedVersion(), "gen 7");
    EXPECT_EQ(log.Count("Processor : id=Main, name=bin\\zephProcessor.dll"), 1u) << log.All();

    // Another instrument's description registers no processor and finds them by name.
    const std::string part = "<rootnode version=\"1.0.0\">"
                             "<processor instance=\"Main\" libname=\"zephProcessor\" libpath=\"p\" libpath64=\"bin\"/>"
                             "<vst><param name=\"P\"/></vst><internal/></rootnode>";
    ASSERT_EQ(Load(part, 1), 1) << log.All();
    EXPECT_EQ(processors.GetCount(), 2);
    EXPECT_EQ(Named("P", 1).mProcessorIndex, 0);
}

TEST_F(Loader, TwoProcessorsWithoutAMainOneLeaveParametersWithoutAProcessor)
{
    const std::string xml = "<rootnode version=\"1.0.0\">"
                            "<processor instance=\"A\" libname=\"a\" libpath=\"p\" libpath64=\"bin\"/>"
                            "<processor instance=\"B\" libname=\"b\" libpath=\"p\" libpath64=\"bin\"/>"
                            "<vst><param name=\"X\"/></vst><internal/></rootnode>";
    EXPECT_EQ(Load(xml), 2);
    EXPECT_EQ(log.Count("ProcessorDescriptors: main processor not found."), 1u) << log.All();
    ASSERT_EQ(ParseErrors().size(), 1u);
    EXPECT_NE(ParseErrors()[0].find("Attribute (processor_instance) required not defined"), std::string::npos);
}

TEST_F(Loader, ConstantsAndValueTables)
{
    const std::string extra = "<constants><double name=\"Three\" value=\"3\"/><double name=\"Six\" value=\"Three*2\"/>"
                              "<double name=\"Three\" ignore-if-exists=\"1\"/><string name=\"Ver\" value=\"1.2.0\"/>"
                              "<double name=\"On\" value=\"1\"/></constants>"
                              "<mapping-table name=\"GoodTable\" values=\"0f, 0.25f,0.5, 1\"/>";
    const std::string vst = "<param name=\"T\" mapping-table=\"GoodTable\"/>"
                            "<param name=\"V\"><mapping version=\"1.0.0\" mapping-min=\"0\" mapping-max=\"10\"/>"
                            "<mapping version=\"Ver\" mapping-min=\"0\" mapping-max=\"Six\"/></param>"
                            "<param name=\"S\" savedinpreffile=\"On\"/>";
    const std::string internal = "<param name=\"D\" datasize=\"Six+2\"/>";
    ASSERT_EQ(Load(Description(vst, internal, extra)), 1) << log.All();
    const auto* table = Kestova::MappingTools::FindTablePotardMapping("GoodTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Values(), (std::vector<float>{0.0f, 0.25f, 0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(Named("T").mValueMapping.mapping, table);
    EXPECT_EQ(Named("T").mValueMapping.maximum, 1.0f);

    const ParamDescriptor& v = Named("V");
    ASSERT_EQ(v.mVersionedEntries.size(), 2u);
    EXPECT_EQ(v.mVersionedEntries[1].version, (Version{1, 2, 0})) << "the string constant names the version";
    EXPECT_EQ(v.mValueMapping.maximum, 0.0f) << "a number attribute does not read constants (\"Six\" is text)";
    EXPECT_EQ(Named("S").mStorageFlags & 0xF, 0xCu) << "flag-or-constant";
    EXPECT_EQ(Named("D").mDefaultValue.GetByteCount(), 8u) << "datasize is an expression";
}

TEST_F(Loader, ParameterAttributes)
{
    const std::string vst =
        "<param name=\"Cutoff\" display_name=\"Filter Cutoff\" unit=\"Hz\" mapping=\"linear\" mapping-min=\"20\" "
        "mapping-max=\"20000\" defaultvalmapped=\"440\" mapping-precision=\"2\" vstunitid=\"3\" text_desc=\"Brightness\"/>"
        "<param name=\"Norm\" defaultvalnorm=\"0.25\" resetable=\"1\" resetvalnorm=\"0.75\" processor_paramname=\"Engine_Norm\"/>"
        "<param name=\"Stored\" savedinpreffile=\"1\" savedinstate=\"1\" unit=\"noUnit\"/>"
        "<param name=\"Old\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" midiassignable=\"0\"/>"
        "<param name=\"Helper\" midicc=\"x\" transmittedtoprocessor=\"0\"/>"
        "<param name=\"Meter\" ismetervalue=\"1\"/>"
        "<param name=\"Prog\" isprogramchange=\"1\"/>"
        "<param name=\"Locked\" automatable=\"0\" part=\"2\"/>";
    const std::string internal =
        "<param name=\"Floats\" datasize=\"8\" datainitval=\"1.5\"/>"
        "<param name=\"Bytes\" datasize=\"3\" datainittype=\"byte\" datainitval=\"7\"/>"
        "<param name=\"Zeros\" datasize=\"5\"/>"
        "<param name=\"Text\" datainittype=\"string\" datainitval=\"hello\"/>"
        "<param name=\"Opt\" optimizesaveload=\"1\" hide-on-mono=\"1\" enginelistener=\"1\"/>"
        "<param name=\"Map\" mappable=\"1\" mapping_param=\"Mapping\" singleid=\"12\"/>"
        "<param name=\"Path\" is_audio_sample_path=\"1\"/>";
    ASSERT_EQ(Load(Description(vst, internal)), 1) << log.All();

    const ParamDescriptor& cutoff = Named("Cutoff");
    EXPECT_FLOAT_EQ(cutoff.mDefaultValue.GetFloat(), 420.0f / 19980.0f);
    EXPECT_FLOAT_EQ(cutoff.mResetValue, 420.0f / 19980.0f);
    EXPECT_EQ(cutoff.mDisplayName, "Filter Cutoff");
    EXPECT_EQ(cutoff.mEngineParamName, "Cutoff");
    EXPECT_EQ(cutoff.mMappingPrecision, 2);
    EXPECT_EQ(cutoff.mMappingPrecisionFineTune, 2);
    EXPECT_EQ(cutoff.mVstUnitId, 3);
    EXPECT_EQ(cutoff.mDescription, "Brightness");
    EXPECT_EQ(cutoff.mStorageFlags, 0x10003u);
    EXPECT_EQ(cutoff.mHostFlags, 1u);

    const ParamDescriptor& norm = Named("Norm");
    EXPECT_EQ(norm.mDefaultValue.GetFloat(), 0.25f);
    EXPECT_TRUE(norm.mResetable);
    EXPECT_EQ(norm.mResetValue, 0.75f);
    EXPECT_EQ(norm.mEngineParamName, "Engine_Norm");

    EXPECT_EQ(Named("Stored").mStorageFlags, 0x1000Du) << "bits 0, 2, 3 and the MIDI-assignable bit";
    EXPECT_EQ(Named("Stored").mUnit, "");
    EXPECT_EQ(Named("Helper").mHostFlags, 16u);
    EXPECT_FALSE(Named("Helper").mSentToEngine);
    EXPECT_TRUE(Named("Helper").mEngineParamName.empty());
    EXPECT_FALSE(Named("Old").mSentToEngine);
    EXPECT_EQ(Named("Old").mEngineParamName, "DONT_TRANSMIT_TO_ENGINE");
    EXPECT_FALSE(Named("Old").HasStorageFlag(kMidiAssignable));
    EXPECT_EQ(log.Count("DONT_TRANSMIT_TO_ENGINE doesn't exist anymore - set transmittedtoprocessor to 0 for param Old"), 1u);
    EXPECT_EQ(Named("Meter").mHostFlags, 0x22u);
    EXPECT_EQ(Named("Meter").mStorageFlags, 0x10008u);
    EXPECT_EQ(Named("Prog").mHostFlags, 0x8000u);
    EXPECT_EQ(Named("Locked").mHostFlags, 2u);
    EXPECT_EQ(Named("Locked").mPart, 2);
    EXPECT_EQ(cutoff.mPart, 0) << "without the attribute: the whole sound";

    const ParamValue& floats = Named("Floats").mDefaultValue;
    ASSERT_EQ(floats.GetByteCount(), 8u);
    float two[2];
    std::memcpy(two, floats.GetDataBytes(), 8);
    EXPECT_EQ(two[0], 1.5f);
    EXPECT_EQ(two[1], 1.5f);
    const ParamValue& bytes = Named("Bytes").mDefaultValue;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.GetDataBytes(), bytes.GetDataBytes() + 3), (std::vector<std::uint8_t>{7, 7, 7}));
    const ParamValue& zeros = Named("Zeros").mDefaultValue;
    EXPECT_EQ(std::vector<std::uint8_t>(zeros.GetDataBytes(), zeros.GetDataBytes() + 5), std::vector<std::uint8_t>(5, 0));
    const ParamValue& text = Named("Text").mDefaultValue;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.GetDataBytes()), text.GetByteCount()), "hello");

    const ParamDescriptor& opt = Named("Opt");
    EXPECT_TRUE(opt.HasStorageFlag(kOptimizeSave) && opt.HasStorageFlag(kOptimizeLoad));
    EXPECT_TRUE(opt.HasStorageFlag(kHideOnMono));
    EXPECT_FALSE(opt.HasStorageFlag(kMidiAssignable)) << "internal parameters are never MIDI-assignable";
    EXPECT_FALSE(opt.mStream);
    EXPECT_TRUE(opt.mEngineListener);
    EXPECT_EQ(opt.mHostFlags, 0u);

    const ParamDescriptor& map = Named("Map");
    EXPECT_TRUE(map.mMappable);
    EXPECT_TRUE(map.mMapAssignable);
    EXPECT_EQ(map.mMappingCount, 1);
    EXPECT_EQ(map.mMappingParam, "Mapping");
    EXPECT_EQ(map.mSingleId, 12);
    EXPECT_EQ(Named("Path").mDefaultValue.GetByteCount(), 260u);
    EXPECT_TRUE(Named("Path").HasStorageFlag(kIsAudioSamplePath));
}

TEST_F(Loader, AHostThatHidesNonAutomatableParametersGetsNoFlags)
{
    ASSERT_EQ(Load(Description("<param name=\"Locked\" automatable=\"0\"/>"), 0, kHostKindStudioOne), 1) << log.All();
    EXPECT_EQ(Named("Locked").mHostFlags, 0u);
    Reset();
    ASSERT_EQ(Load(Description("<param name=\"Open\" automatable=\"1\"/>")), 1);
    EXPECT_EQ(Named("Open").mHostFlags, 1u);
    EXPECT_EQ(log.Count("Useless parameters CanAutomate for param Open"), 1u);
}

TEST_F(Loader, HostControllerParametersAreBoundAndLeaveTheHostsLanes)
{
    ASSERT_EQ(Load(Description("<param name=\"A\"/><param name=\"VST3_CtrlModWheel\"/><param name=\"VST3_PitchBend\"/>")), 1)
        << log.All();
    std::uint32_t index = 0;
    EXPECT_EQ(Set().FindVst3Controller(1, index), 0);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(Set().FindVst3Controller(129, index), 0);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(Named("VST3_PitchBend").mHostFlags, 0u);
    EXPECT_FALSE(Named("VST3_PitchBend").HasStorageFlag(kMidiAssignable));
}

TEST_F(Loader, ParamIdsCountWithinTheirList)
{
    ASSERT_EQ(Load(Description("<param name=\"A\" paramid=\"0\"/><param name=\"B\" paramid=\"1\"/>"
                               "<param name=\"C\" paramid=\"next\"/><param name=\"D\" paramid=\"3\"/>"
                               "<block name=\"Osc\" nbblock=\"2\" paramid=\"4\"><param name=\"F\" paramid=\"0\"/>"
                               "<param name=\"G\" paramid=\"1\"/></block><param name=\"E\" paramid=\"8\"/>")),
              1)
        << log.All();
    EXPECT_EQ(Set().FindParamIndex("E"), 8u);
}

TEST_F(Loader, EachPathIsReadOncePerProcess)
{
    const std::string path = Write("once.xml", Description(kParam));
    ContentLoader first(0, {}, false);
    ASSERT_EQ(first.Load(path, nullptr), 1);
    std::filesystem::remove(path);
    ContentLoader second(0, {}, false);
    EXPECT_EQ(second.Load(path, nullptr), 1) << "answered from the cache, the file is not read again";
    EXPECT_EQ(Set().GetVstParamCount(), 1u + LoaderTest::kFirstInstrumentVstCount);

    const std::string broken = Write("broken.xml", Description("<param/>"));
    ContentLoader third(0, {}, false);
    EXPECT_EQ(third.Load(broken, nullptr), 2);
    Write("broken.xml", Description("<param name=\"Fixed\"/>"));
    ContentLoader fourth(0, {}, false);
    EXPECT_EQ(fourth.Load(broken, nullptr), 2) << "a failed path stays failed";
    EXPECT_FALSE(Set().FindParamIndex("Fixed"));

    ContentLoader empty(0, {}, false);
    EXPECT_EQ(empty.ReadContent(nullptr), 2);
    EXPECT_EQ(log.Count("[XML] File not initialized, unlock and exit."), 1u) << log.All();
}

TEST_F(Loader, AFailedReadKeepsWhatItHadAdded)
{
    EXPECT_EQ(Load(Description("<param name=\"A\"/><param name=\"B\"/><param name=\"A\"/>")), 2);
    EXPECT_EQ(Set().GetVstParamCount(), 2u);
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->GetCount(), 1);
}

TEST_F(Loader, IncludedFiles)
{
    const std::string included = Write("osc.xml", "<?xml version=\"1.0\"?><params><constants>"
                                                  "<double name=\"Voices\" value=\"2\" ignore-if-exists=\"1\"/></constants>"
                                                  "<param name=\"Inc\"/><block name=\"Osc\" nbblock=\"Voices\">"
                                                  "<param name=\"Level\"/></block></params>");
    const std::string vst = "<param name=\"Before\"/><xmlfile_parameters filename=\"" + included
                            + "\"/><param name=\"After\" paramid=\"1\"/>";
    ASSERT_EQ(Load(Description(vst)), 1) << log.All();
    EXPECT_EQ(Set().GetVstParamCount(), 5u + LoaderTest::kFirstInstrumentVstCount);
    EXPECT_EQ(Set().FindParamIndex("Osc2_Level"), 3u);
    EXPECT_EQ(Set().FindParamIndex("After"), 4u);

    // Found through the resource folders as well.
    Kestova::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string() + "/");
    Reset();
    ASSERT_EQ(Load(Description("<xmlfile_parameters filename=\"osc.xml\"/>")), 1) << log.All();

    Reset();
    const std::string empty = Write("empty.xml", "");
    EXPECT_EQ(Load(Description("<xmlfile_parameters filename=\"" + empty + "\"/>")), 2);
    EXPECT_EQ(log.Count("Failed to parse xml file '" + empty + "'"), 1u) << log.All();

    Reset();
    const std::string loop = folder / "loop.xml";
    Write("loop.xml", "<params><param name=\"L\"/><xmlfile_parameters filename=\"" + loop + "\"/></params>");
    log.Clear();
    EXPECT_EQ(Load(Description("<xmlfile_parameters filename=\"" + loop + "\"/>")), 2);
    EXPECT_EQ(log.Count("includes itself."), 1u) << log.All();

    // A chain of distinct files: ten levels load, forty are refused before the stack suffers.
    const auto chain = [&](const std::string& stem, int length) {
        for (int i = 0; i < length; ++i) {
            const std::string next = i + 1 < length ? "<xmlfile_parameters filename=\"" + (folder / (stem + std::to_string(i + 1) + ".xml")) + "\"/>"
                                                    : "<param name=\"" + stem + "Last\"/>";
            Write(stem + std::to_string(i) + ".xml", "<params>" + next + "</params>");
        }
        return "<xmlfile_parameters filename=\"" + (folder / (stem + "0.xml")) + "\"/>";
    };
    Reset();
    EXPECT_EQ(Load(Description(chain("short", 10))), 1) << log.All();
    Reset();
    log.Clear();
    EXPECT_EQ(Load(Description(chain("deep", 40))), 2);
    EXPECT_EQ(log.Count("includes nested too deep."), 1u) << log.All();
}

// A stream parameter carries a buffer address of this process: whatever the description asks,
// it is never saved, reloaded, marked as a preset change or recorded for undo.
TEST_F(Loader, StreamParametersAreNeverSavedOrUndoable)
{
    const std::string internal =
        "<param name=\"Plain\" stream=\"1\"/>"
        "<param name=\"Asking\" stream=\"2\" savedinstate=\"1\" savedinpreset=\"1\" savedinpreffile=\"1\" "
        "optimizesaveload=\"1\" resetonload=\"1\" historyignorefromUI=\"0\" historyignorefromprocessor=\"0\"/>"
        "<param name=\"Ordinary\" savedinstate=\"1\"/>";
    ASSERT_EQ(Load(Description("", internal)), 1) << log.All();
    const std::uint32_t never = kSavedInState | kSavedInPreset | kSavedInPrefFile | kSavedInPresetIfUserChangeMacro
                                | kOptimizeLoad | kOptimizeSave | kResetOnLoad | kMidiAssignable;
    const std::uint32_t always = kIgnoreOnLoad | kNotSetModified | kHistoryIgnoreFromUI | kHistoryIgnoreFromProcessor;
    for (const char* name : {"Plain", "Asking"}) {
        const ParamDescriptor& d = Named(name);
        EXPECT_TRUE(d.mStream) << name;
        EXPECT_EQ(d.mStorageFlags & never, 0u) << name;
        EXPECT_EQ(d.mStorageFlags & always, always) << name;
    }
    EXPECT_EQ(Named("Asking").mStreamNumber, 2);
    EXPECT_TRUE(Named("Ordinary").HasStorageFlag(kSavedInState));
    EXPECT_FALSE(Named("Ordinary").HasStorageFlag(kIgnoreOnLoad));
}

// The processors-read handler runs once the whole processor table is there and before any
// parameter is read (the engines start loading from it meanwhile); never for another instrument's
// description, a read that fails before the table, or a description already read.
TEST_F(Loader, TheProcessorsReadHandlerRunsBetweenTheTableAndTheParameters)
{
    const std::string two = "<rootnode version=\"1.0.0\">"
                            "<processor instance=\"Main\" libname=\"zephProcessor\" libpath=\"p\" libpath64=\"bin\" is_main=\"1\"/>"
                            "<processor instance=\"Fx\" libname=\"fx\" libpath=\"p\" libpath64=\"bin\"/>"
                            "<vst><param name=\"A\"/></vst><internal>" + LoaderTest::kMandatory + "</internal></rootnode>";
    struct Seen
    {
        int calls = 0;
        std::int32_t processors = -1;
        std::size_t parameters = 0;
    };
    const auto loadWith = [&](const std::string& path, std::uint32_t instrument, Seen& seen) {
        ContentLoader loader(instrument, {}, false);
        loader.SetProcessorsReadHandler([&] {
            ++seen.calls;
            seen.processors = ProcessorDescriptors::GetInstance()->GetCount();
            const InstrumentParamDesc* set = InstrumentParamDescArray::GetInstance()->At(instrument);
            seen.parameters = set != nullptr ? set->GetVstParamCount() + set->GetInternalParamCount() : 0;
        });
        return loader.Load(path, nullptr);
    };
    const std::string path = Write("handler.xml", two);
    Seen first;
    ASSERT_EQ(loadWith(path, 0, first), 1) << log.All();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.processors, 2);
    EXPECT_EQ(first.parameters, 0u);

    Seen again;
    EXPECT_EQ(loadWith(path, 0, again), 1);
    EXPECT_EQ(again.calls, 0) << "a description read before is answered from the cache";

    Seen part;
    loadWith(Write("part.xml", Description(kParam)), 1, part);
    EXPECT_EQ(part.calls, 0) << "another instrument's description reads no processor";

    Seen broken;
    EXPECT_EQ(loadWith(Write("broken-version.xml", Description(kParam, "", "", "1.2")), 0, broken), 2);
    EXPECT_EQ(broken.calls, 0);
}
