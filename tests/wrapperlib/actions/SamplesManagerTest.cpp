// The samples manager on an instrument that declares indexer, sample and processor-path data
// parameters, with real folders and files: every resolution result, the reset of node 0 after a
// preset made on another machine, writes that never come back to the manager, and the
// configuration errors that leave no manager behind.

#include "ParamActionsFixture.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "wrapperlib/src/actions/SamplesManager/SampleFile.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace {

using namespace ActionsTest;
using Kestova::JuceKestovaLib::SampleLoadResult;
using AudioSample = Kestova::JuceKestovaLib::ISamplesManager::AudioSample;
namespace fs = std::filesystem;
namespace Result = Kestova::JuceKestovaLib;

// An instrument that Create accepts; the configuration test uses 51 and 54 as ones it refuses.
constexpr std::uint32_t kSampleInstrument = 15;
// The origin handed to the manager under test. The tests write with 1 and 7, so their writes can
// be told from the manager's.
constexpr std::int32_t kOrigin = 40;

// Declares the parameters that the manager's own XML below refers to by name: two indexers, and
// two samples each paired with a path parameter. Renaming one here without the other makes Create
// throw for an unknown parameter.
const char* kSamplesDescription = R"(<rootnode version="1.0.0">
  <processor instance="Synth" libname="zephProcessor" libpath="x86" libpath64="x64"/>
  <vst><param name="Level"/></vst>
  <internal>
    <param name="Index0" is_file_indexer="1" transmittedtoprocessor="0"/>
    <param name="Index1" is_file_indexer="1" transmittedtoprocessor="0"/>
    <param name="SampleA" is_audio_sample_object="1" transmittedtoprocessor="0"/>
    <param name="PathA" is_audio_sample_path="1"/>
    <param name="SampleB" is_audio_sample_object="1" transmittedtoprocessor="0"/>
    <param name="PathB" is_audio_sample_path="1"/>
    <param name="VST3_CtrlAllSoundsOff"/><param name="VST3_CtrlAllNotesOff"/>
  </internal>
</rootnode>
)";

// The two halves differ on purpose: Index0 lists its extensions and Index1 does not, SampleA has
// an export subfolder and SampleB has none.
const char* kDeclaration = R"(<samplesmanager ignore-export-ext=".tmp">
  <indexer param="Index0" extension=".wav;.aif"/>
  <indexer param="Index1"/>
  <sample param="SampleA" processor_param="PathA" export-subfolder="Drums"/>
  <sample param="SampleB" processor_param="PathB"/>
</samplesmanager>)";

// Records notifications in the order they arrive, so tests can check how many there were and which
// sample came first.
struct Heard : Kestova::JuceKestovaLib::ISamplesManager::IListener
{
    struct Change
    {
        std::uint32_t id;
        SampleLoadResult result;
        std::string path;
    };
    void OnSampleChanged(std::uint32_t id, SampleLoadResult result, const std::string& path) override
    {
        changes.push_back({id, result, path});
    }
    std::vector<Change> changes;
};

// Builds a registry, a controller and a folder of real files for each test, but no manager: tests
// call Make themselves, because some need a failing declaration or a different samples folder.
class SamplesManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The descriptor tables are shared by the whole process, so whatever an earlier test
        // loaded is dropped before this description is read.
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        RegisterSampleParamDefaults();
        ZephTest::WriteFile(folder.Path() / "instrument.xml", kSamplesDescription);
        ContentLoader loader(0, {}, false);
        ASSERT_EQ(loader.Load(folder / "instrument.xml", nullptr), 1) << log.All();
        // Made after the load, so that the descriptions exist when the registry and then the
        // controller are built on them.
        registry = std::make_unique<InstrumentParamDescProxy>();
        controller = std::make_unique<ParamsTest::FakeController>(*registry);
        // Made canonical because the tests compare whole path strings, and the scratch folder may
        // lie behind a link.
        samples = fs::weakly_canonical(folder.Path()).string() + "/Samples";
        // A directory with an accepted extension, to show that the extension alone does not make a
        // sample. It also creates Kits for the files below.
        fs::create_directories(samples + "/Kits/Folder.wav");
        ZephTest::WriteFile(samples + "/Kits/Kick.wav", "RIFF kick");
        ZephTest::WriteFile(samples + "/Kits/Snare.WAV", "RIFF snare");
        ZephTest::WriteFile(samples + "/notes.txt", "text");
        // A plain file that a later test registers as an indexed folder.
        ZephTest::WriteFile(samples + "/AFile", "a file");
        // Beside the samples folder and not in it, for the absolute path and for the one that
        // steps out with "..".
        ZephTest::WriteFile(folder.Path() / "outside.wav", "RIFF outside");
    }
    void TearDown() override
    {
        // The manager goes first: it was given the raw controller pointer and holds a listener in
        // this fixture. The controller then goes before the descriptor tables it was built on.
        manager.reset();
        controller.reset();
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }

    // Stands in for the preset manager by keeping the registered listeners in a set. Nothing here
    // calls them; tests trigger OnCurrentPresetChanged themselves. The lambdas capture the
    // fixture, so the manager must be gone before it.
    PresetListenerHooks Hooks()
    {
        PresetListenerHooks hooks;
        hooks.add = [this](Kestova::WrapperLib::IPresetManager::IListener* l) { presetListeners.insert(l); };
        hooks.remove = [this](Kestova::WrapperLib::IPresetManager::IListener* l) { presetListeners.erase(l); };
        return hooks;
    }
    // The manager of `declaration` for `instrument`; the exception text, or "" when it was made.
    std::string Make(const std::string& declaration = kDeclaration, std::uint32_t instrument = kSampleInstrument,
                     bool withPresets = true)
    {
        // The parser works inside the text it is given and its nodes point into it. Hence the
        // writable copy, and both the text and the document live until Create has returned.
        Kestova::XmlDocument document;
        std::string text = declaration;
        document.parse<0>(text.data());
        try {
            // When Create throws, the assignment does not happen, so `manager` stays null in a
            // test that has made none before.
            manager = SamplesManager::Create(document.first_node(), MakeParamNameResolver(*registry, 0),
                                             controller.get(), withPresets ? Hooks() : PresetListenerHooks(), kOrigin,
                                             instrument, &samples);
        } catch (const std::exception& e) {
            return e.what();
        }
        // Added after creation, so anything reported while the manager is being built is not
        // recorded.
        manager->AddListener(&heard);
        return "";
    }
    std::uint32_t Id(const std::string& name) { return controller->Id(name); }
    std::string Bytes(const std::string& name)
    {
        const ParamValue& value = controller->Param(name).GetValue();
        // Built from the byte count and not up to the first zero, so tests can see whether a
        // stored path carries a terminating zero.
        return std::string(reinterpret_cast<const char*>(value.GetDataBytes()), value.GetByteCount());
    }
    // What the host or a preset load does: the value stored, listeners told with that origin.
    void Store(const std::string& name, const std::string& bytes, std::int32_t origin)
    {
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        // Origin 1 plays the preset load: the value is stored silently, and the manager learns of
        // it when the test calls OnCurrentPresetChanged. Other origins play the host or undo and
        // notify at once.
        controller->Param(name).SetValue(value, origin,
                                         origin == 1 ? BaseParameter::kNotifyNever : BaseParameter::kNotifyAlways);
    }
    // The path is relative to the given node of the given indexer; with node -1 it stands on its
    // own as an absolute path.
    static AudioSample Sample(const std::string& path, std::int32_t indexer, std::int32_t node)
    {
        AudioSample sample;
        sample.SetPath(path);
        sample.mIndexerId = indexer;
        sample.mNodeIndex = node;
        return sample;
    }

    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"description", "internal", "parameters"};
    std::unique_ptr<InstrumentParamDescProxy> registry;
    std::unique_ptr<ParamsTest::FakeController> controller;
    std::unique_ptr<SamplesManager> manager;
    std::set<Kestova::WrapperLib::IPresetManager::IListener*> presetListeners;
    Heard heard;
    std::string samples;
};

} // namespace

TEST_F(SamplesManagerFixture, ConfigurationErrorsLeaveNoManagerBehind)
{
    // Each row breaks one rule and gives a piece of the expected message, which is searched for
    // and not compared whole.
    struct Case
    {
        const char* name;
        std::string declaration;
        std::uint32_t instrument;
        bool presets;
        const char* message;
    } cases[] = {
        {"the product's own instrument", kDeclaration, 51, true, "You need to add the current instrumentId"},
        {"an index above the table", kDeclaration, 54, true, "You need to add the current instrumentId"},
        {"no preset manager", kDeclaration, kSampleInstrument, false, "Preset Manager not initialized"},
        {"no indexer", "<samplesmanager><sample param=\"SampleA\" processor_param=\"PathA\"/></samplesmanager>",
         kSampleInstrument, true, "[SAMPLE MGR] Indexer count insufficient"},
        {"an unknown parameter", "<samplesmanager><indexer param=\"Nope\"/></samplesmanager>", kSampleInstrument, true,
         "[SAMPLES MANAGER] unknown parameter Nope"},
        {"a sample without its path", "<samplesmanager><indexer param=\"Index0\"/><sample param=\"SampleA\"/></samplesmanager>",
         kSampleInstrument, true, "missing param id for sample and/or processor path sample"},
        {"an unknown child", "<samplesmanager><indexer param=\"Index0\"/><samples/></samplesmanager>", kSampleInstrument,
         true, "[SAMPLES MANAGER] unknown tag name samples"},
    };
    for (const Case& c : cases) {
        const std::string failure = Make(c.declaration, c.instrument, c.presets);
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.name << ": " << failure;
        EXPECT_EQ(manager, nullptr) << c.name;
        // A failed creation must not leave its listener with the preset manager, which would later
        // call a destroyed object.
        EXPECT_TRUE(presetListeners.empty()) << c.name;
    }
    // Nothing stayed registered on the parameters: a write reaches no manager.
    Store("SampleA", Sample("Kits/Kick.wav", 0, 0).Save(), 7);
    EXPECT_TRUE(heard.changes.empty());

    ASSERT_EQ(Make("<samplesmanager><indexer param=\"Index0\"/></samplesmanager>"), "");
    // An indexer without an extension attribute accepts ".wav".
    EXPECT_EQ(manager->GetExtensions(), (std::vector<std::string>{".wav"}));
    EXPECT_EQ(presetListeners.count(manager.get()), 1u);
    manager.reset();
    EXPECT_TRUE(presetListeners.empty()) << "the manager leaves the preset manager";
}

TEST_F(SamplesManagerFixture, EveryResolutionResultOnRealFolders)
{
    ASSERT_EQ(Make(), "");
    EXPECT_EQ(manager->GetExtensions(), (std::vector<std::string>{".wav", ".aif"}));
    std::int32_t missing = -1, fileNode = -1, dependent = -1;
    // Adding a path does not check the disk: both a missing folder and a plain file are accepted,
    // and the fault shows when a sample is resolved through them.
    ASSERT_TRUE(manager->AddIndexedPath(0, samples + "/Missing", missing, -1));
    ASSERT_TRUE(manager->AddIndexedPath(0, samples + "/AFile", fileNode, -1));
    // A parent number refers to a node of the parent indexer. Indexer 0 has none, so the node can
    // be stored but a sample using it gives InvalidNodeDependency.
    ASSERT_TRUE(manager->AddIndexedPath(0, "Sub", dependent, 0)) << "a node naming a parent node";
    // The relative path is 230 + 6 = 236 bytes and fits a record. With the samples folder in front
    // it reaches 256 as soon as the scratch path has 11 bytes, since "/Samples/" adds 9.
    const std::string longFolder(230, 'L');
    fs::create_directories(samples + "/" + longFolder);
    ZephTest::WriteFile(samples + "/" + longFolder + "/k.wav", "RIFF");

    struct Case
    {
        const char* name;
        AudioSample sample;
        std::string param;
        SampleLoadResult expected;
    } cases[] = {
        {"a file under the samples folder", Sample("Kits/Kick.wav", 0, 0), "SampleA", Result::Success},
        {"an upper-case extension", Sample("Kits/Snare.WAV", 0, 0), "SampleA", Result::Success},
        {"an absolute file on its own", Sample(fs::weakly_canonical(folder.Path() / "outside.wav").string(), 0, -1),
         "SampleA", Result::Success},
        {"not a sample parameter", Sample("Kits/Kick.wav", 0, 0), "PathA", Result::InternalError},
        {"an unknown indexer", Sample("Kits/Kick.wav", 7, 0), "SampleA", Result::IndexerNotFound},
        {"a node outside the table", Sample("Kits/Kick.wav", 0, 9), "SampleA", Result::PathNotFoundInIndexer},
        {"a missing absolute file", Sample("/no/such/k.wav", 0, -1), "SampleA", Result::PathNotFoundInIndexer},
        {"a folder that is missing", Sample("k.wav", 0, missing), "SampleA", Result::PathDoesNotExist},
        {"a folder that is a file", Sample("k.wav", 0, fileNode), "SampleA", Result::InvalidFolderPathFormat},
        {"a file that is missing", Sample("Kits/None.wav", 0, 0), "SampleB", Result::FileNotFound},
        {"a folder named like a sample", Sample("Kits/Folder.wav", 0, 0), "SampleA", Result::InvalidFilenameFormat},
        {"an extension not accepted", Sample("notes.txt", 0, 0), "SampleA", Result::InvalidFilenameFormat},
        {"a path stepping out of the folder", Sample("../outside.wav", 0, 0), "SampleA", Result::InvalidFilenameFormat},
        {"a node depending on a missing parent indexer", Sample("k.wav", 0, dependent), "SampleA",
         Result::InvalidNodeDependency},
        {"an empty path", Sample("", 0, 0), "SampleB", Result::EmptySample},
        {"a full path of 256 bytes or more", Sample(longFolder + "/k.wav", 0, 0), "SampleA", Result::PathTooLong},
    };
    for (const Case& c : cases) {
        const std::string processor = c.param == "SampleB" ? "PathB" : "PathA";
        // Put there silently beforehand, so a failed resolution has to clear the engine's path;
        // without it, an untouched empty value would look the same.
        Store(processor, "stale", 1);
        std::string full;
        const SampleLoadResult result = manager->ApplySample(c.sample, Id(c.param), true, full);
        EXPECT_EQ(result, c.expected) << c.name << " -> " << full;
        if (c.expected == Result::Success) {
            // Here the engine's path is stored without a terminating zero, unlike after SetSample.
            EXPECT_EQ(Bytes(processor), full) << c.name;
            EXPECT_EQ(AudioSample::Load(Bytes(c.param)).PathText(), c.sample.PathText()) << c.name << ": stored";
        } else if (c.expected != Result::InternalError) {
            EXPECT_EQ(Bytes(processor), "") << c.name << ": the engine keeps no path that does not resolve";
        }
    }
    // ApplySample wrote to both parameters of a pair, and those writes carry notifications of
    // their own; had the manager followed them, they would show up here.
    EXPECT_TRUE(heard.changes.empty()) << "the manager's own writes never come back to it";
}

// "/Dr" is a prefix of "/Drums" as text but not as a folder, so a plain prefix comparison would
// wrongly match "Drums/k.wav" and leave "ums/k.wav".
TEST_F(SamplesManagerFixture, AFolderIsMatchedByWholePathElements)
{
    fs::create_directories(samples + "/Dr");
    fs::create_directories(samples + "/Drums");
    ZephTest::WriteFile(samples + "/Drums/k.wav", "RIFF");
    const std::string other = fs::weakly_canonical(folder.Path()).string() + "/Other";
    fs::create_directories(other);
    std::string saved = samples;
    // The manager is made with another samples folder because that folder becomes node 0. With the
    // usual one, Drums/k.wav would match through node 0 and the test would show nothing.
    samples = other;
    ASSERT_EQ(Make(), "");
    samples = saved;
    std::int32_t node = -1;
    ASSERT_TRUE(manager->AddIndexedPath(0, samples + "/Dr", node, -1));
    std::string found, rest;
    // Neither call should give 5, so the check for -1 proves that a miss resets the output.
    std::int32_t matched = 5;
    EXPECT_FALSE(manager->SplitByIndexedFolder(samples + "/Drums/k.wav", found, rest, matched)) << found << " " << rest;
    EXPECT_EQ(matched, -1);
    EXPECT_EQ(rest, samples + "/Drums/k.wav");
    // The subfolder x was never created: the split works on the text alone. The rest comes back
    // without a leading slash.
    EXPECT_TRUE(manager->SplitByIndexedFolder(samples + "/Dr/x/k.wav", found, rest, matched));
    EXPECT_EQ(found, samples + "/Dr");
    EXPECT_EQ(rest, "x/k.wav");
    EXPECT_EQ(matched, node);
}

TEST_F(SamplesManagerFixture, IndexedPathsAreBoundedAndReusedNotDuplicated)
{
    ASSERT_EQ(Make(), "");
    std::int32_t first = -1, again = -1, other = -1;
    ASSERT_TRUE(manager->AddIndexedPath(1, "Kits", first, 0));
    // The trailing slash is normalised away, so this finds the existing node and does not use up
    // another.
    ASSERT_TRUE(manager->AddIndexedPath(1, "Kits/", again, 0));
    EXPECT_EQ(again, first);
    ASSERT_TRUE(manager->AddIndexedPath(1, "Kits", other, 1));
    EXPECT_NE(other, first) << "the same name under another parent is a node of its own";
    std::int32_t node = -1;
    // Two nodes are taken, for "Kits" under parents 0 and 1. Fourteen more fill the table of 16,
    // so F16 finds no place and its output is set to -1.
    for (int i = 2; i < 16; ++i)
        ASSERT_TRUE(manager->AddIndexedPath(1, "F" + std::to_string(i), node, 0)) << i;
    EXPECT_FALSE(manager->AddIndexedPath(1, "F16", node, 0));
    EXPECT_EQ(node, -1);
    // A node's array has 260 bytes, yet the limit already lies below 259.
    EXPECT_FALSE(manager->AddIndexedPath(0, std::string(259, 'x'), node, -1)) << "259 bytes are refused";
    EXPECT_FALSE(manager->AddIndexedPath(9, "x", node, -1));
    EXPECT_EQ(log.Count("Unable to find indexer with id 9"), 1u);
    // Valid nodes are 0 to 15, so 16 is the first index outside the table.
    EXPECT_FALSE(manager->SetIndexedPath(1, 16, "x", 0));
    // Setting an empty name frees the node, and the count drops from 16 to 15.
    EXPECT_TRUE(manager->SetIndexedPath(1, 3, "", 0));
    EXPECT_EQ(manager->GetIndexer(1)->mCount, 15);
    ASSERT_TRUE(manager->AddIndexedPath(1, "Refill", node, 0));
    EXPECT_EQ(node, 3) << "a cleared node is reused first";
}

TEST_F(SamplesManagerFixture, APresetFromAnotherMachineResolvesAfterNodeZeroIsReset)
{
    ASSERT_EQ(Make(), "");
    // Saved where the samples folder was /home/someone/Kestova/Samples.
    Kestova::WrapperLib::FilePathIndexer stored(0, 16);
    const std::string elsewhere = "/home/someone/Kestova/Samples";
    // No terminator is copied; the name ends because a fresh node is filled with zeros.
    std::memcpy(stored.mNodes[0].mName, elsewhere.data(), elsewhere.size());
    stored.mCount = 1;
    // Written silently, so that nothing is resolved between these three writes. A sample resolved
    // before its indexer had arrived would use the old folders.
    Store("Index0", stored.Save(), 1);
    Store("SampleA", Sample("Kits/Kick.wav", 0, 0).Save(), 1);
    Store("SampleB", Sample("Kits/Gone.wav", 0, 0).Save(), 1);
    // Replaces node 0 with this machine's samples folder and then resolves both samples. That is
    // enough for Kick.wav, because its path is stored relative to node 0.
    manager->OnCurrentPresetChanged();

    // One notification per declared sample, in the order of the declaration, including the one
    // that fails.
    ASSERT_EQ(heard.changes.size(), 2u);
    EXPECT_EQ(heard.changes[0].id, Id("SampleA"));
    EXPECT_EQ(heard.changes[0].result, Result::Success);
    EXPECT_EQ(heard.changes[0].path, samples + "/Kits/Kick.wav");
    EXPECT_EQ(Bytes("PathA"), samples + "/Kits/Kick.wav");
    EXPECT_EQ(heard.changes[1].result, Result::FileNotFound);
    EXPECT_EQ(Bytes("PathB"), "");
    EXPECT_EQ(Kestova::WrapperLib::FilePathIndexer::Load(Bytes("Index0")).NodeName(0), samples)
        << "the indexer chain reaches its parameter before the sample that needs it";

    // A damaged stored indexer is replaced by an empty one whose node 0 is this machine's folder.
    Store("Index0", "garbage", 1);
    heard.changes.clear();
    // SampleA still holds "Kits/Kick.wav" on node 0 from the first load, so it resolves as soon as
    // the fresh indexer has that node.
    manager->OnCurrentPresetChanged();
    ASSERT_EQ(heard.changes.size(), 2u);
    EXPECT_EQ(heard.changes[0].result, Result::Success);
}

TEST_F(SamplesManagerFixture, OutsideWritesAreFollowedAndOwnWritesAreNot)
{
    ASSERT_EQ(Make(), "");
    // An absolute path is split into an indexed folder and the rest, here node 0 of indexer 0 and
    // "Kits/Kick.wav". That keeps the stored sample independent of where the folder lies.
    EXPECT_EQ(manager->SetSample(samples + "/Kits/Kick.wav", Id("SampleA"), true), Result::Success);
    // The caller has the result in hand already, so a change made through the manager is not
    // announced.
    EXPECT_TRUE(heard.changes.empty());
    const AudioSample made = AudioSample::Load(Bytes("SampleA"));
    EXPECT_EQ(made.PathText(), "Kits/Kick.wav");
    EXPECT_EQ(made.mIndexerId, 0);
    EXPECT_EQ(made.mNodeIndex, 0);
    // SetSample stores the engine's path with its terminating zero. It is added as a one-character
    // string because a literal would lose it.
    EXPECT_EQ(Bytes("PathA"), samples + "/Kits/Kick.wav" + std::string(1, '\0'));

    // The host (or undo) writes the sample parameter: resolved and told once.
    Store("SampleA", Sample("Kits/Snare.WAV", 0, 0).Save(), 7);
    ASSERT_EQ(heard.changes.size(), 1u);
    EXPECT_EQ(heard.changes[0].result, Result::Success);
    // A path written while following the sample parameter has no terminating zero, so readers of
    // this parameter must cope with both forms.
    EXPECT_EQ(Bytes("PathA"), samples + "/Kits/Snare.WAV");

    // A relative text for the sample already held: only the completed path is written back.
    controller->calls.clear();
    Store("PathA", "Kits/Snare.WAV", 7);
    // A single write: the path is completed in place and the sample parameter, which already names
    // this file, is not written again. It carries origin 3, which sets it apart from the outside
    // write with origin 7.
    ASSERT_EQ(controller->CallsOf("set").size(), 1u);
    EXPECT_EQ(controller->CallsOf("set")[0].origin, 3);
    EXPECT_EQ(Bytes("PathA"), samples + "/Kits/Snare.WAV" + std::string(1, '\0'));

    // Emptying the engine's path from outside empties the sample too.
    Store("PathA", "", 7);
    // The link works in both directions: an outside write to the path changes the sample, just as
    // a write to the sample changes the path.
    EXPECT_EQ(AudioSample::Load(Bytes("SampleA")).PathText(), "");
    EXPECT_EQ(manager->SetSample("", Id("SampleA"), true), Result::EmptySample);
    EXPECT_EQ(manager->SetPathParam(std::string(260, 'p'), Id("PathB")), Result::PathTooLong);
    EXPECT_EQ(Bytes("PathB"), "");
    // The one change is the outside write to SampleA. The two outside writes to PathA were
    // followed as well but not announced.
    EXPECT_EQ(heard.changes.size(), 1u) << "none of the manager's own writes reached its listeners";
}

namespace {

// Compares over the shorter length, so a cut-off signal could still score high; the test checks
// the sizes separately. Silence gives 0 and not a division by zero.
double CorrelationOf(const std::vector<float>& a, const std::vector<float>& b)
{
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// What an engine reading the processor-path parameter hears: the file's first channel.
std::vector<float> HeardThroughEnginePath(const std::string& enginePath)
{
    Kestova::WrapperLib::SampleFile file;
    std::vector<float> left, right;
    // The stored path may or may not end in a zero, so it is cut at the first one; without any,
    // substr keeps the whole text. For an empty path Open returns true, and it is the read that
    // fails. An empty result therefore stands for both failures.
    if (!file.Open(enginePath.substr(0, enginePath.find('\0'))) || !file.ReadChannels(left, right, 0))
        return {};
    return left;
}

} // namespace

// Takes one sample through its whole journey: set by absolute path, exported in a preset, imported
// under another samples folder and loaded by a second manager. It ends by comparing what an engine
// would read on both sides.
TEST_F(SamplesManagerFixture, ASampleSetByPathPlaysTheSameAfterExportAndImportElsewhere)
{
    // A 0.1 s decaying tone, written as the user's sample.
    std::vector<float> tone(4800);
    // The peak stays below 0.7, so the 24-bit file does not clip, and the decay makes the signal
    // differ along its length.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.7 * std::exp(-static_cast<double>(i) / 1500.0) * std::sin(0.05 * static_cast<double>(i)));
    fs::create_directories(samples + "/Kits");
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = 48000;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* out = sf_open((samples + "/Kits/Tone.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(sf_writef_float(out, tone.data(), static_cast<sf_count_t>(tone.size())), static_cast<sf_count_t>(tone.size()));
    // Has to come before SetSample and the reads, because closing completes the header.
    sf_close(out);

    ASSERT_EQ(Make(), "");
    ASSERT_EQ(manager->SetSample(samples + "/Kits/Tone.wav", Id("SampleA"), true), Result::Success);
    const std::vector<float> here = HeardThroughEnginePath(Bytes("PathA"));
    ASSERT_EQ(here.size(), tone.size());
    EXPECT_GT(CorrelationOf(here, tone), 0.99);

    // The preset as it is saved, exported from here and imported into another data folder.
    Kestova::JuceKestovaLib::PresetData preset;
    // The pack name and type matter beyond this preset: they give the imported file a place of its
    // own, checked further down.
    preset.mId.mInstrumentId = static_cast<std::int32_t>(kSampleInstrument);
    preset.mId.mPackName = "B";
    preset.mId.mName = "Toned";
    preset.mId.mType = "Drums";
    preset.mId.mSubtype = "Kit";
    // The path parameters are left out on purpose: they hold absolute paths of this machine, and
    // the other side has to work them out from the indexers and samples.
    for (const char* name : {"Index0", "Index1", "SampleA", "SampleB"})
        preset.mStringValues[name] = Bytes(name);
    // Tells export and import which of a preset's values are indexers and samples, so both must be
    // given the same configuration.
    const SamplesConfig config = manager->GetExportConfiguration();
    EXPECT_EQ(config.mSampleParams, (std::vector<std::string>{"SampleA", "SampleB"}));
    std::vector<Kestova::JuceKestovaLib::PresetData> presets{preset};
    const fs::path archive = folder.Path() / "export.zip";
    // The callback may change the preset it is handed and lists the files to pack with it; here
    // that is what brings Tone.wav into the archive.
    ASSERT_TRUE(Kestova::JuceKestovaLib::Export(
        archive, presets, [&](Kestova::JuceKestovaLib::PresetData& p, std::vector<Kestova::JuceKestovaLib::FileToExport>& files) {
            PrepareSamplesForExport(p, files, config, samples, "", false);
        }));
    // A new, empty folder. The original file still exists under the first one, so the path check
    // below also proves that the second manager did not fall back to it.
    const std::string elsewhere = fs::weakly_canonical(folder.Path()).string() + "/Elsewhere/Samples";
    fs::create_directories(elsewhere);
    std::vector<Kestova::JuceKestovaLib::PresetData> imported;
    // The mirror of the export: the callback sees each preset from the archive and names where its
    // files are to be written, under the new samples folder.
    ASSERT_TRUE(Kestova::JuceKestovaLib::Import(
        archive, imported, [&](Kestova::JuceKestovaLib::PresetData& p, std::vector<Kestova::JuceKestovaLib::FileToImport>& files) {
            ImportSamplesFromArchive(p, files, config, elsewhere, "");
        }));
    ASSERT_EQ(imported.size(), 1u);
    ASSERT_TRUE(fs::is_regular_file(elsewhere + "/User/Drums/B/Tone.wav"));

    // The other machine's instrument loads it: its manager resolves against its own folder.
    ParamsTest::FakeController other(*registry);
    // The second controller shares the descriptions but has values of its own, so nothing set on
    // the first machine can leak into the result.
    Kestova::XmlDocument document;
    std::string text = kDeclaration;
    document.parse<0>(text.data());
    // Gets its own samples folder and an origin different from the first manager's. The text and
    // document above stay alive while it reads them.
    auto there = SamplesManager::Create(document.first_node(), MakeParamNameResolver(*registry, 0), &other, Hooks(),
                                        kOrigin + 2, kSampleInstrument, &elsewhere);
    for (const auto& [name, bytes] : imported[0].mStringValues) {
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        // Stored silently, so the order in which the map yields its names does not matter:
        // resolution starts with OnCurrentPresetChanged, when both indexers and samples are in
        // place.
        other.Param(name).SetValue(value, 1, BaseParameter::kNotifyNever);
    }
    Heard heardThere;
    there->AddListener(&heardThere);
    there->OnCurrentPresetChanged();
    // Fatal, because the next lines read the first entry.
    ASSERT_FALSE(heardThere.changes.empty());
    EXPECT_EQ(heardThere.changes[0].result, Result::Success);
    EXPECT_EQ(heardThere.changes[0].path, elsewhere + "/User/Drums/B/Tone.wav");
    const ParamValue& path = other.Param("PathA").GetValue();
    const std::vector<float> playedThere =
        HeardThroughEnginePath(std::string(reinterpret_cast<const char*>(path.GetDataBytes()), path.GetByteCount()));
    ASSERT_EQ(playedThere.size(), here.size());
    // Exact equality is possible here because both sides decode the same stored samples. The
    // comparison with `tone` had to allow for the rounding to 24 bits.
    EXPECT_EQ(playedThere, here) << "the same file plays the same";
}
