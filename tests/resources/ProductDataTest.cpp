// The committed description and actions XML: they load, bind to the real engine module without
// a missing name, carry every name the framework requires, and state the engine's own value
// counts; host parameters are readable and internal ones stay away from hosts.
#include "ProductDataSupport.h"

#include "engine/factory/ZephProcessorFactory.h"
#include "productdata/ProductData.h"
#include "wrapperlib/src/actions/ParamActionsReader.h"
#include "wrapperlib/support/FakeController.h"
#include "zeph/src/controller/ZephControllerObjects.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace ProductDataTest {
namespace {

using Description = Fixture;

TEST_F(Description, LoadsWithResultOneAndNoError)
{
    EXPECT_EQ(loadResult, 1) << log.All();
    EXPECT_TRUE(log.Messages("description", "error").empty()) << log.All();
    EXPECT_TRUE(log.Messages("description", "warning").empty()) << log.All();
    EXPECT_EQ(Set().GetGeneratedVersion(), Kestova::Processor::kEngineVersionText);
}

TEST_F(Description, HoldsEveryNameTheFrameworkRequires)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    // The controller's mandatory table (index 6 unassigned), then the series and the two
    // controller parameters the loader checks for the first instrument.
    std::vector<std::string> names{"KeyboardNote1", "NoteColor1", "SlotActive1", "ControllerTabSelect1", "PresetLoading",
                                   "PresetMode", "GUI Size", "Anti-aliasing", "FrameLimiter", "Mono", "MonoInput",
                                   "MonoOutput", "MapAssignModeOn", "MapControllerTab", "Macro Edited", "MacroMinMaxMode",
                                   "CurrentMapAssignTargetParamId", "MacroAssignedParamIdChanged", "FirstPlayableNote",
                                   "MIDITakeOverMode", "MultiCore", "Split Mode", "Split Point", "Bass On/Off",
                                   "Grey Keys", "Lower Split", "Upper Split", "MIDI Mode", "Slot1_LowNote",
                                   "Slot1_HighNote", "Slot1_MidiChannel", "Slot1_Transpose", "Slot1_TransposeOctave",
                                   "Slot2_LowNote", "Slot2_HighNote", "Slot2_MidiChannel", "Slot2_Transpose",
                                   "Slot2_TransposeOctave", "MPE_Enabled", "MPE_GlobalChannel", "MPE_NoteChannelsNb",
                                   "MPE_SlideCC", "MPE_SlideMode", "LatencyUpdated", "Firmware Update",
                                   "VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff", "ControllerTabSelect2",
                                   "ControllerTabSelect3", "SlotActive2"};
    for (int k = 1; k <= 128; ++k) {
        names.push_back("KeyboardNote" + std::to_string(k));
        names.push_back("NoteColor" + std::to_string(k));
    }
    for (const std::string& name : names)
        EXPECT_TRUE(Set().FindParamIndex(name).has_value()) << name;
    // The keyboard parameters must be consecutive for the loader's check, which passed.
    const auto first = Set().FindParamIndex("KeyboardNote1");
    ASSERT_TRUE(first);
    EXPECT_EQ(Set().FindParamIndex("KeyboardNote128"), *first + 127);
}

TEST_F(Description, BindsToTheEngineModuleWithoutAMissingName)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    ASSERT_TRUE(StartEngine());
    EXPECT_FALSE(Logged("not found in the engine")) << log.All();
    EXPECT_FALSE(Logged("Meaning VST not recognized"));
    EXPECT_TRUE(Logged("[XML] Binding between vst3 and engine parameters OK"));
    EXPECT_FALSE(Logged("couldnot map"));
    EXPECT_FALSE(Logged("wrong value to map"));
}

// Every parameter sent to the engine names an engine parameter, and a discrete one lists as many
// items as the engine has values.
TEST_F(Description, NamesAndItemCountsAreTheEnginesOwn)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    const Zeph::ProductData::EngineTable engine;
    std::size_t transmitted = 0;
    const auto check = [&](std::uint32_t index) {
        const ParamDescriptor& desc = Set().GetDescriptor(index);
        if (!desc.mSentToEngine)
            return;
        ++transmitted;
        const Zeph::ProductData::EngineParameter* entry = engine.Find(desc.mEngineParamName);
        ASSERT_NE(entry, nullptr) << desc.mName << " sends to a missing engine parameter " << desc.mEngineParamName;
        if (desc.GetItemCount() == 0)
            return;
        ASSERT_TRUE(entry->hasRecord) << desc.mName;
        const std::size_t values = entry->kind == 17 ? entry->valueCount : entry->kind == 0 ? 2u : 0u;
        EXPECT_EQ(desc.GetItemCount(), values) << desc.mName << " (engine " << entry->name << ", kind " << entry->kind << ")";
    };
    for (std::uint32_t i = 0; i < Set().GetVstParamCount(); ++i)
        check(i);
    for (std::uint32_t i = 0; i < Set().GetInternalParamCount(); ++i)
        check(i | kInternalParamBit);
    EXPECT_GT(transmitted, 800u) << "the engine's amounts and the host parameters";

    struct Case
    {
        const char* name;
        std::size_t items;
    };
    for (const Case& c : {Case{"FX1_ModuleType", 10}, Case{"FX3_ModuleType", 10}, Case{"Polyphony", 10},
                          Case{"PitchBendRange", 9}, Case{"LFO_Waveform", 7}, Case{"FX2_Phaser_NPoles", 6}}) {
        const auto index = Set().FindParamIndex(c.name);
        ASSERT_TRUE(index) << c.name;
        EXPECT_EQ(Set().GetDescriptor(*index).GetItemCount(), c.items) << c.name;
    }
}

// What a host lists: the description's own parameters come first, all automatable, each with a
// display name of words, and a default inside 0..1.
TEST_F(Description, HostParametersAreReadableAndAutomatable)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    const auto firstFramework = Set().FindParamIndex("VST_ProgramChange_0");
    ASSERT_TRUE(firstFramework);
    ASSERT_GT(*firstFramework, 250u) << "the musician's parameters";
    std::set<std::string> displayNames;
    for (std::uint32_t i = 0; i < *firstFramework; ++i) {
        const ParamDescriptor& desc = Set().GetDescriptor(i);
        const bool hostController = desc.mName.rfind("VST3_", 0) == 0;
        // The loader hands the host's own controllers (pitch bend, wheels, pedal) to the host's
        // MIDI mapping instead: no flags, no automation.
        EXPECT_EQ(desc.mHostFlags, hostController ? 0u : kHostCanAutomate) << desc.mName;
        EXPECT_FALSE(desc.mDisplayName.empty()) << desc.mName;
        EXPECT_EQ(desc.mDisplayName.find('_'), std::string::npos) << "no readable name for " << desc.mName;
        EXPECT_TRUE(displayNames.insert(desc.mDisplayName).second) << "display name used twice: " << desc.mDisplayName;
        ASSERT_FALSE(desc.mDefaultValue.HoldsData()) << desc.mName;
        const float value = desc.mDefaultValue.GetFloat();
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << desc.mName << " default " << value;
        EXPECT_TRUE(desc.HasStorageFlag(kSavedInState) && desc.HasStorageFlag(kSavedInPreset)) << desc.mName;
    }
    // A few values as a host shows them: the default in display units.
    struct Case
    {
        const char* name;
        const char* display;
        const char* unit;
        float shown;
    };
    for (const Case& c : {Case{"Filter_Freq", "Filter Cutoff", "%", 60.0f}, Case{"Env2_Attack", "Amp Env Attack", "s", 0.005f},
                          Case{"FX1_Delay_DelayTimeMs", "FX 1 Delay Time", "ms", 375.0f},
                          Case{"Osc_Detune2", "Osc 2 Detune", "ct", 0.0f}}) {
        const auto index = Set().FindParamIndex(c.name);
        ASSERT_TRUE(index) << c.name;
        const ParamDescriptor& desc = Set().GetDescriptor(*index);
        EXPECT_EQ(desc.mDisplayName, c.display);
        EXPECT_EQ(desc.mUnit, c.unit) << c.name;
        EXPECT_NEAR(desc.mValueMapping.NormalizedToValue(desc.mDefaultValue.GetFloat()), c.shown, 1e-3f * (1.0f + c.shown))
            << c.name;
    }
}

// Internal parameters never reach a host; stream parameters are never stored.
TEST_F(Description, InternalAndStreamParametersStayOutOfHostsAndStorage)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    std::size_t stored = 0;
    for (std::uint32_t i = 0; i < Set().GetInternalParamCount(); ++i) {
        const ParamDescriptor& desc = Set().GetDescriptor(i | kInternalParamBit);
        EXPECT_EQ(desc.mHostFlags & kHostCanAutomate, 0u) << desc.mName;
        EXPECT_FALSE(desc.HasStorageFlag(kMidiAssignable)) << desc.mName;
        if (desc.HasStorageFlag(kSavedInPreset))
            ++stored;
    }
    EXPECT_GT(stored, 500u) << "the modulation amounts and the editor's grid travel with a preset";
    for (std::uint32_t i = 0; i < Set().GetVstParamCount(); ++i) {
        const ParamDescriptor& desc = Set().GetDescriptor(i);
        if (desc.mStream) {
            EXPECT_FALSE(desc.HasStorageFlag(kSavedInState | kSavedInPreset | kSavedInPrefFile)) << desc.mName;
        }
    }
    // The keyboard display is written at run time and never saved.
    const auto note = Set().FindParamIndex("KeyboardNote60");
    ASSERT_TRUE(note);
    EXPECT_FALSE(Set().GetDescriptor(*note).HasStorageFlag(kSavedInState | kSavedInPreset | kSavedInPrefFile));
    EXPECT_FALSE(Set().GetDescriptor(*note).mSentToEngine);
}

// The actions file loads against the description, and its matrix manager writes the engine amount
// of the pair a grid cell selects.
TEST_F(Description, ActionsFileLoadsAndRoutesTheModulationGrid)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    ParamsTest::FakeController params(controller.proxy);
    ParamActionsReader reader(params, [&params](const Kestova::XmlNode* element, std::int32_t, auto& constants,
                                                const ParamNameResolver& resolve) {
        return Kestova::Zeph::CreateZephControllerObject(params, element, constants, resolve);
    });
    ParamActionList actions;
    ASSERT_NO_THROW(reader.CreateAndAddAllParamActions(0, CommittedFile("zeph_vst3_actions.xml"), actions)) << log.All();
    EXPECT_EQ(actions.size(), 1u + 1u + 1u + 1u + 1u)
        << "the matrix manager and its initializer, the pan link, the unison/polyphony constraint, the velocity table";

    // Row 1 takes "Velocity" (item 5 of 11), column 1 "Filter Cutoff" (item 9 of 51), the cell
    // +0.5: the engine's velocity-to-cutoff amount becomes (0.5 + 1) / 2.
    params.Change("ModMatrix_Source1", 5.0f / 10.0f);
    params.Change("ModMatrix_Destination1", 9.0f / 50.0f);
    params.Change("ModMatrix_Amount1_1", 0.75f);
    EXPECT_FLOAT_EQ(params.Float("Modulations_Dst9_Src5_Amount"), 0.75f);
    // Another source for the row shows that source's (neutral) amount; velocity's routing stays
    // and takes the first free row.
    params.Change("ModMatrix_Source1", 6.0f / 10.0f);
    EXPECT_FLOAT_EQ(params.Float("ModMatrix_Amount1_1"), 0.5f);
    EXPECT_FLOAT_EQ(params.Float("Modulations_Dst9_Src5_Amount"), 0.75f);
    EXPECT_FLOAT_EQ(params.Float("ModMatrix_Source2"), 5.0f / 10.0f);
    EXPECT_FLOAT_EQ(params.Float("ModMatrix_Amount2_1"), 0.75f);

    // With the link on, the voice pans follow the first one.
    params.Change("Pan_Link", 1.0f);
    params.Change("Pan_Voice1", 0.25f);
    EXPECT_FLOAT_EQ(params.Float("Pan_Voice8"), 0.25f);

    // Eight unison voices (after the first, recording change) lift a 1-voice polyphony to its
    // "8" item; polyphony back to 1 voice takes the unison down to 1 voice.
    params.Change("Polyphony", 0.0f);
    params.Change("UnisonNb", 1.0f);
    params.Change("UnisonNb", 1.0f);
    EXPECT_FLOAT_EQ(params.Float("Polyphony"), 7.0f / 9.0f);
    params.Change("Polyphony", 0.0f);
    EXPECT_FLOAT_EQ(params.Float("UnisonNb"), 0.0f);
}

// The committed files are what the generator writes from the table and this engine.
TEST(ProductDataFiles, AreWhatTheGeneratorWrites)
{
    const Zeph::ProductData::EngineTable engine;
    const Zeph::ProductData::GeneratedFiles files =
        Zeph::ProductData::Generate(CommittedFile("src/zeph_vst3_parameters.txt"), engine);
    EXPECT_EQ(files.description, ZephTest::ReadFile(CommittedFile("zeph_vst3.xml")));
    EXPECT_EQ(files.actions, ZephTest::ReadFile(CommittedFile("zeph_vst3_actions.xml")));
    EXPECT_EQ(files.mapping, ZephTest::ReadFile(CommittedFile("mapping.pref.xml")));
}

// The editor's screen is written from the description by tools/make-gui.py: the committed file is
// what it writes today, and a description without a parameter the screen binds writes nothing.
int RunScreenGenerator(const std::string& arguments)
{
    const std::string script = CommittedFile("../tools/make-gui.py");
    return std::system(("python3 '" + script + "' " + arguments + " >/dev/null 2>&1").c_str());
}

// The factory section presets are written by tools/make-section-presets.py at the positions of
// the section lists the screen's generator writes: the committed files are what it writes today.
TEST(ProductDataFiles, TheFactorySectionPresetsAreWhatTheirGeneratorWrites)
{
    const std::string script = CommittedFile("../tools/make-section-presets.py");
    EXPECT_EQ(std::system(("python3 '" + script + "' --check >/dev/null 2>&1").c_str()), 0)
        << "run tools/make-section-presets.py and commit resources/sections";
}

// The factory demo concert is written by tools/make-demo-concert.py from the factory bank: the
// committed archive is what it writes today (a changed factory preset makes it stale).
TEST(ProductDataFiles, TheDemoConcertIsWhatItsGeneratorWritesFromTheFactoryBank)
{
    const std::string script = CommittedFile("../tools/make-demo-concert.py");
    EXPECT_EQ(std::system(("python3 '" + script + "' --check >/dev/null 2>&1").c_str()), 0)
        << "run tools/make-demo-concert.py and commit resources/projects";
}

// The hardware controllers' description is written by tools/make-controllers.py from the
// description: the committed file is what it writes today, and a description without a
// parameter an action names writes nothing.
TEST(ProductDataFiles, TheControllerDescriptionIsWhatItsGeneratorWritesFromTheDescription)
{
    const std::string script = "python3 '" + CommittedFile("../tools/make-controllers.py") + "' ";
    EXPECT_EQ(std::system((script + "--check >/dev/null 2>&1").c_str()), 0)
        << "run tools/make-controllers.py and commit resources/controllers";

    ZephTest::ScratchFolder scratch;
    std::string description = ZephTest::ReadFile(CommittedFile("zeph_vst3.xml"));
    const std::string resonance = "name=\"Filter_Res\"";
    const std::size_t at = description.find(resonance);
    ASSERT_NE(at, std::string::npos);
    description.replace(at, resonance.size(), "name=\"Filter_Resonance\"");
    ZephTest::WriteFile(scratch.Path() / "renamed.xml", description);
    const std::string out = scratch / "controllers.prefmidi.xml";
    EXPECT_NE(std::system((script + "--description '" + (scratch / "renamed.xml") + "' --out '" + out + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ProductDataFiles, TheEditorScreenIsWhatItsGeneratorWritesFromTheDescription)
{
    EXPECT_EQ(RunScreenGenerator("--check --description '" + CommittedFile("zeph_vst3.xml") + "' --out '"
                                 + CommittedFile("zeph_vst3_gui.xml") + "'"),
              0)
        << "run tools/make-gui.py and commit resources/zeph_vst3_gui.xml";

    ZephTest::ScratchFolder scratch;
    std::string description = ZephTest::ReadFile(CommittedFile("zeph_vst3.xml"));
    const std::string cutoff = "name=\"Filter_Freq\"";
    const std::size_t at = description.find(cutoff);
    ASSERT_NE(at, std::string::npos);
    description.replace(at, cutoff.size(), "name=\"Filter_Frequency\"");
    ZephTest::WriteFile(scratch.Path() / "renamed.xml", description);
    EXPECT_NE(RunScreenGenerator("--description '" + (scratch / "renamed.xml") + "' --out '" + (scratch / "gui.xml") + "'"),
              0);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "gui.xml"));
}

// The bundle carries them where the resource search looks: Contents/resources beside the module's
// Contents/x86_64-linux.
TEST(ProductDataFiles, TheBundleCarriesThemBesideItsModuleFolder)
{
    const std::filesystem::path contents = std::filesystem::path(ZEPH_VST3_BUNDLE) / "Contents";
    ASSERT_TRUE(std::filesystem::exists(contents / "x86_64-linux" / "zephProcessor.so"));
    // The web page widget's page view program runs from beside the module that starts it.
    const std::filesystem::path webview = contents / "x86_64-linux" / "zeph-webview";
    ASSERT_TRUE(std::filesystem::is_regular_file(webview));
    EXPECT_NE(std::filesystem::status(webview).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    for (const char* name : {"zeph_vst3.xml", "zeph_vst3_actions.xml", "mapping.pref.xml", "zeph_vst3_gui.xml", "Zeph V_gui.xml"}) {
        const std::filesystem::path bundled = contents / "resources" / name;
        ASSERT_TRUE(std::filesystem::exists(bundled)) << bundled;
        EXPECT_EQ(ZephTest::ReadFile(bundled), ZephTest::ReadFile(CommittedFile(name))) << name;
    }
    const char* controllers = "controllers/controllers.prefmidi.xml";
    ASSERT_TRUE(std::filesystem::exists(contents / "resources" / controllers));
    EXPECT_EQ(ZephTest::ReadFile(contents / "resources" / controllers), ZephTest::ReadFile(CommittedFile(controllers)));
}

} // namespace
} // namespace ProductDataTest
