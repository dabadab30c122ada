/*
 * Checks which parameters the content loader adds to an instrument description, at which indices,
 * and with which flags, defaults and item texts. The tests build an XML text, write it to a
 * scratch file, load it and read the shared descriptor sets back through Set() or Named(). A load
 * result of 1 stands for an accepted description and 2 for a rejected one. The sets outlive a
 * loader, so a test that loads the same instrument twice calls Reset() in between. Expected
 * indices are sums: the description's own rows come first, then the reserved groups in a fixed
 * order.
 */
#include "LoaderTestSupport.h"

#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/VST3/HostDetection.h"

using namespace Kestova::WrapperLib;
using LoaderTest::Description;

namespace {

// Adds a load that takes controller names and the orvane switch; the base fixture's Load() fixes
// these at an empty list and false.
class Framework : public LoaderTest::Fixture
{
protected:
    // Ten rows, P0 to P9, take indices 0 to 9, so the first reserved row of a first instrument
    // lands on index 10.
    static std::string TenParams()
    {
        std::string vst;
        for (int i = 0; i < 10; ++i)
            vst += "<param name=\"P" + std::to_string(i) + "\"/>";
        return vst;
    }

    std::int32_t LoadWithControllers(const std::string& xml, std::vector<std::string> controllers, bool orvane = false)
    {
        // The load cache is keyed by path, so every call needs a new name. The "framework" prefix
        // also keeps these files apart from the "description" files that Load() numbers with its
        // own counter.
        const std::string path = Write("framework" + std::to_string(++mCount) + ".xml", xml);
        ContentLoader loader(0, std::move(controllers), orvane);
        return loader.Load(path, nullptr);
    }

    int mCount = 0;
};

} // namespace

TEST_F(Framework, ReservedVstParametersFollowTheDescriptionsOwn)
{
    ASSERT_EQ(Load(Description(TenParams())), 1) << log.All();
    InstrumentParamDesc& set = Set();
    // 80 is 16 program changes, 15 preset rows and 49 MPE rows; 2080 is 130 MIDI CC helpers for
    // each of 16 channels. The total is 2170.
    ASSERT_EQ(set.GetVstParamCount(), 10u + 80u + 2080u);

    for (std::uint32_t c = 0; c < 16; ++c) {
        // Program changes fill indices 10 to 25, one for each channel. Inserting a reserved row
        // before them would shift every index used below.
        const ParamDescriptor& d = set.GetDescriptor(10 + c);
        EXPECT_EQ(d.mName, "VST_ProgramChange_" + std::to_string(c));
        EXPECT_EQ(d.mHostFlags, 0x8000u);
        EXPECT_EQ(d.mVstUnitId, 1);
        EXPECT_EQ(d.mStorageFlags, kIgnoreOnLoad);
        EXPECT_EQ(d.GetItemCount(), 128u);
        EXPECT_EQ(d.GetItemTexts().back(), "127");
        EXPECT_EQ(d.mDefaultValue.GetFloat(), 0.0f);
        EXPECT_FALSE(d.mSentToEngine);
    }
    // 10 + 16 = 26 starts the 15 preset rows, which therefore end at index 40.
    EXPECT_EQ(set.GetDescriptor(26).mName, "Select Preset Timeout");
    EXPECT_EQ(set.GetDescriptor(27).mDisplayName, "Navigate through presets");
    EXPECT_EQ(set.GetDescriptor(27).mStorageFlags, kIgnoreOnLoad | kMidiAssignable);
    EXPECT_EQ(set.GetDescriptor(27).mHostFlags, 2u);
    EXPECT_EQ(set.GetDescriptor(40).mName, "Oct Plus");
    EXPECT_EQ(set.GetDescriptor(37).mDefaultValue.GetFloat(), 0.0f) << "Next Preset";

    // 10 + 16 + 15 = 41 is the first MPE row.
    const ParamDescriptor& bend = set.GetDescriptor(41);
    EXPECT_EQ(bend.mName, "MPE_PitchBend_0");
    EXPECT_EQ(bend.mValueMapping.minimum, -1.0f);
    EXPECT_TRUE(bend.mSentToEngine);
    EXPECT_EQ(bend.mEngineParamName, "MPE_PitchBend_0");
    EXPECT_EQ(bend.mProcessorIndex, 0);
    EXPECT_EQ(bend.mHostFlags, 16u);
    // 41 + 49 - 1 = 89, the last MPE row and the one just before the helpers.
    EXPECT_EQ(set.GetDescriptor(89).mName, "MPE_GlobalBrightness");
    std::uint32_t index = 0;
    // FindMidiMapping returns 0 on a hit and writes the row's index to its last argument. Channels
    // count from zero, -1 reaches the global row, and controller number 128 leads to the
    // aftertouch row.
    EXPECT_EQ(set.FindMidiMapping(15, 74, index), 0);
    EXPECT_EQ(set.GetDescriptor(index).mName, "MPE_Brightness_15");
    EXPECT_EQ(set.FindMidiMapping(-1, 74, index), 0);
    EXPECT_EQ(index, 89u);
    EXPECT_EQ(set.FindMidiMapping(3, 128, index), 0);
    EXPECT_EQ(set.GetDescriptor(index).mName, "MPE_Aftertouch_3");

    EXPECT_EQ(set.GetFirstMIDICCHelperVstIndex(), 90u);
    // The arguments are the first helper's index, then channel and controller, both from zero,
    // while the name shows the channel from one: channel 15 reads "[16]". With 16 x 130 helpers
    // this is the last row, 90 + 2079 = 2169.
    const ParamDescriptor& helper = set.GetDescriptor(MidiCCHelperVstIndex(90, 15, 129));
    EXPECT_EQ(helper.mName, "MIDI CC helper 129 [16]");
    EXPECT_EQ(set.GetDescriptor(90).mName, "MIDI CC helper 0 [1]");
    EXPECT_EQ(helper.mDefaultValue.GetFloat(), -1.0f);
    EXPECT_EQ(helper.mStorageFlags, 0u);
    EXPECT_EQ(helper.mHostFlags, 16u);
}

TEST_F(Framework, InternalParameters)
{
    ASSERT_EQ(Load(Description(TenParams())), 1) << log.All();
    InstrumentParamDesc& set = Set();
    ASSERT_EQ(set.GetInternalParamCount(), 2u + 13u) << "the two mandatory ones and the framework's";
    // Internal indices carry kInternalParamBit and count from zero beneath it. The description's
    // two mandatory parameters hold 0 and 1, so the framework's first one is at 2.
    EXPECT_EQ(set.GetDescriptor(kInternalParamBit | 2).mName, "CPU");
    const ParamDescriptor& channel = Named("MIDI Channel");
    EXPECT_EQ(channel.GetItemCount(), 17u);
    EXPECT_EQ(channel.mStorageFlags, kSavedInState | kSavedInPrefFile);
    EXPECT_EQ(Named("ParamIdMidiAssignmentChanged").mDefaultValue.GetByteCount(), 24u);
    EXPECT_EQ(Named("CurrentParamIdSelectedForMidiCCAssignment").mDefaultValue.GetFloat(), -1.0f);
    // Load() passes no controller names, and the list then holds the single item "None".
    EXPECT_EQ(Named("MIDI Controller").GetItemTexts(), std::vector<std::string>{"None"});
    EXPECT_EQ(Named("MIDI Controller").mHostFlags, 2u);
    EXPECT_TRUE(Named("GUI Visible").mSentToEngine);
    EXPECT_EQ(Named("GUI Visible").mProcessorIndex, 0);
    EXPECT_FALSE(Named("Minimalistic View").mSentToEngine);
    EXPECT_EQ(Named("Minimalistic View").mEngineParamName, "Minimalistic View");

    const ParamDescriptor& host = Named("PluginHostType");
    // A hard assertion, because the lines below index into the item texts and must not run on a
    // shorter list.
    ASSERT_EQ(host.GetItemCount(), 47u);
    EXPECT_EQ(host.GetItemTexts()[kHostKindStudioOne], "Studio One") << "item i is host kind i";
    EXPECT_EQ(host.GetItemTexts()[9], "Kestova Standalone");
    EXPECT_EQ(host.GetItemTexts().back(), "Maschine");
    for (std::int32_t kind = 0; kind < kHostKindCount; ++kind)
        EXPECT_EQ(host.GetItemTexts()[static_cast<std::size_t>(kind)], GetHostTypeDisplayName(kind))
            << "the parameter's items are the detection's display names";

    const ParamDescriptor& soundsOff = Named("VST3_CtrlAllSoundsOff");
    // The mask limits the check to three flags: of these only kIgnoreOnLoad may be set, while
    // other storage flags stay free.
    EXPECT_EQ(soundsOff.mStorageFlags & (kSavedInState | kSavedInPreset | kIgnoreOnLoad), kIgnoreOnLoad);
}

TEST_F(Framework, MappedSlotsAndControllerNames)
{
    ASSERT_EQ(LoadWithControllers(Description(TenParams()), {"Keys 49", "Keys 61"}, true), 1) << log.All();
    // With the orvane switch on, the framework adds 53 internal parameters instead of 13, so 40
    // more.
    EXPECT_EQ(Set().GetInternalParamCount(), 2u + 53u);
    const ParamDescriptor& mapped = Named("__HW_Mapped__19");
    EXPECT_TRUE(mapped.mIsMappingParam);
    EXPECT_EQ(mapped.mDefaultValue.GetByteCount(), 4u);
    EXPECT_EQ(mapped.mDefaultValue.GetDataBytes()[0], 0xFF);
    EXPECT_EQ(Named("MIDI Controller").GetItemTexts(), (std::vector<std::string>{"Keys 49", "Keys 61"}));

    // The description's own root attribute decides.
    Reset();
    const std::string off = Description(TenParams());
    // The switch passed to the loader is still true here, so only the attribute can turn the extra
    // rows off. The ten characters replaced are "<rootnode" and its trailing space; the edit works
    // on a copy, so the position found in `off` stays valid.
    ASSERT_EQ(LoadWithControllers(std::string(off).replace(off.find("<rootnode "), 10, "<rootnode orvane_params=\"0\" "), {},
                                  true),
              1)
        << log.All();
    EXPECT_EQ(Set().GetInternalParamCount(), 2u + 13u);
}

TEST_F(Framework, DescriptionsThatDefineFrameworkNames)
{
    // A clash with a framework name has two outcomes: CPU is accepted and keeps the description's
    // four-byte default, whereas MIDI Controller further down fails the load as a duplicate.
    ASSERT_EQ(Load(Description("<param name=\"A\"/>", "<param name=\"CPU\" datasize=\"4\"/>")), 1) << log.All();
    EXPECT_EQ(Named("CPU").mDefaultValue.GetByteCount(), 4u) << "the description's own definition stays";
    EXPECT_EQ(log.Count("Internal parameter CPU is automatically added on the ContentLoader - please remove it from the param xml file"), 1u);

    Reset();
    EXPECT_EQ(Load(Description("<param name=\"A\"/>", "<param name=\"MIDI Controller\"/>")), 2);
    EXPECT_EQ(log.Count("MIDI Controller: duplicate parameter name."), 1u) << log.All();
}

TEST_F(Framework, MandatoryParameters)
{
    struct Case
    {
        const char* name;
        std::string internal;
        // False removes the standard mandatory pair, so that `internal` alone decides which of the
        // two is present.
        bool withMandatory;
        std::int32_t result;
        // Null means that no error is expected and the log checks are skipped.
        const char* logged;
    };
    std::string keys127, keys128, colours;
    for (int i = 1; i <= 128; ++i) {
        if (i < 128)
            keys127 += "<param name=\"KeyboardNote" + std::to_string(i) + "\"/>";
        keys128 += "<param name=\"KeyboardNote" + std::to_string(i) + "\"/>";
        colours += "<param name=\"NoteColor" + std::to_string(i) + "\"/>";
    }
    // Either all 128 keys or none are accepted. The out-of-order row does define 128 keys, but
    // "Other" stands between 127 and 128, which shows that the count alone is not enough: they
    // must follow each other.
    const Case cases[] = {
        {"complete keyboard", keys128 + colours, true, 1, nullptr},
        {"no keyboard", "", true, 1, nullptr},
        {"127 keys", keys127, true, 2,
         "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard gui automatically"},
        {"keys out of order", keys127 + "<param name=\"Other\"/><param name=\"KeyboardNote128\"/>", true, 2,
         "[XML] One parameter KeyboardNote is defined"},
        {"missing all-sounds-off", "<param name=\"VST3_CtrlAllNotesOff\"/>", false, 2,
         "[XML] Cannot find mandatory parameter VST3_CtrlAllSoundsOff"},
        {"missing all-notes-off", "<param name=\"VST3_CtrlAllSoundsOff\"/>", false, 2,
         "[XML] Cannot find mandatory parameter VST3_CtrlAllNotesOff"},
    };
    for (const Case& c : cases) {
        Reset();
        // Reset() drops the descriptor sets but not the log, and the counts below are per case.
        log.Clear();
        std::string xml = Description("<param name=\"A\"/>", c.internal);
        if (!c.withMandatory)
            xml.replace(xml.find(LoaderTest::kMandatory), LoaderTest::kMandatory.size(), "");
        EXPECT_EQ(Load(xml), c.result) << c.name << "\n" << log.All();
        if (c.logged != nullptr) {
            EXPECT_EQ(log.Messages("description", "error").size(), 1u) << c.name << "\n" << log.All();
            EXPECT_EQ(log.Count(c.logged), 1u) << c.name << "\n" << log.All();
            EXPECT_EQ(log.Count("[XML] CheckKestovaMandatoryParameterDescriptors failed, exit."), 1u) << c.name;
        }
    }

    Reset();
    ASSERT_EQ(Load(Description("<param name=\"A\"/>", "<param name=\"PresetLoading\"/>")), 1);
    // The XML gives PresetLoading no storage attribute, so the flags seen here come from the
    // loader.
    EXPECT_EQ(Named("PresetLoading").mStorageFlags & (kSavedInState | kSavedInPreset | kIgnoreOnLoad), kIgnoreOnLoad);
}

TEST_F(Framework, ASecondInstrumentHasNoHelpersAndNoMandatoryControllers)
{
    ASSERT_EQ(Load(Description("<param name=\"A\"/>")), 1);
    // This part leaves out the mandatory pair on purpose; as instrument 1 it must load without
    // them.
    const std::string part = "<rootnode version=\"1.0.0\"><processor instance=\"Synth\" libname=\"z\" libpath=\"p\" libpath64=\"p\"/>"
                             "<vst><param name=\"B\"/></vst><internal/></rootnode>";
    ASSERT_EQ(Load(part, 1), 1) << log.All();
    // 1 + 80 = 81 rows: the reserved groups are there, but the 2080 helpers belong to the first
    // instrument only.
    EXPECT_EQ(Set(1).GetVstParamCount(), 1u + LoaderTest::kFrameworkVstCount);
    EXPECT_FALSE(Set(1).IsFirstMIDICCHelperVstIndexKnown());
}

TEST_F(Framework, WithoutTheMainProcessorTheReservedRowsStopAfterThePresetRows)
{
    const std::string xml = "<rootnode version=\"1.0.0\">"
                            "<processor instance=\"A\" libname=\"a\" libpath=\"p\" libpath64=\"bin\"/>"
                            "<processor instance=\"B\" libname=\"b\" libpath=\"p\" libpath64=\"bin\"/>"
                            "<vst><param name=\"X\" processor_instance=\"A\"/></vst><internal/></rootnode>";
    EXPECT_EQ(Load(xml), 2);
    ASSERT_EQ(ParseErrors().size(), 1u) << log.All();
    EXPECT_NE(ParseErrors()[0].find("No main processor !"), std::string::npos);
    // The failed load leaves its rows in the set: one of its own, 16 program changes and 15 preset
    // rows, 32 in all. The 49 MPE rows are missing, as are the helpers.
    EXPECT_EQ(Set().GetVstParamCount(), 1u + 31u);
}

TEST_F(Framework, TheSiblingInstrumentNamesTwoPresetRowsUnused)
{
    // The content is an ordinary description, so the file name is what makes the difference.
    // Load() picks its own names, hence the direct use of the loader.
    const std::string path = Write("zeph_lite.xml", Description("<param name=\"A\"/>"));
    ContentLoader loader(0, {}, false);
    ASSERT_EQ(loader.Load(path, nullptr), 1) << log.All();
    EXPECT_FALSE(Set().FindParamIndex("Next Preset"));
    const ParamDescriptor& unused = Named("Unused2");
    EXPECT_EQ(unused.mDisplayName, "Previous Preset") << "the display name of the row before";
    EXPECT_EQ(Named("Unused").mDisplayName, "SendValuesToMIDIController");
    EXPECT_FALSE(unused.HasStorageFlag(kMidiAssignable));
}
