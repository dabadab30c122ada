// The controller's samples declarations: the slot's own from its actions file, and the lookup
// for any instrument kind that the preset archive hooks use (a holding slot first, else that
// instrument's actions file), with every failure answering false and changing nothing.

#include "ControllerParamsSupport.h"

#include "fixtures/SampleStandInEngine.h"

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <cmath>
#include <filesystem>

namespace {

using namespace ControllerParamsTest;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;
using Kestova::JuceKestovaLib::SampleLoadResult;

// WriteFile after making the folders above the file.
void WriteFileMakingFolders(const std::filesystem::path& path, const std::string& content)
{
    // Folders that exist already are no error, so several files can be written below one tree in
    // any order.
    std::filesystem::create_directories(path.parent_path());
    ZephTest::WriteFile(path, content);
}

constexpr std::int32_t kDualSynth = 7;
constexpr std::int32_t kElectricPiano = 9;

// The odd spots are deliberate input for ExpectDeclared: a separator at the end of one list, one
// at the start of another, a flag given as 2, and a second sample without a subfolder.
const char* kDeclaration = "<samplesmanager ignore-export-ext=\".tmp;.bak;\" ignore-export-folders=\";cache\" "
                           "full-inapp-export=\"2\">"
                           "<indexer param=\"Index\" extension=\".wav;.aif\"/>"
                           "<sample param=\"SampleA\" processor_param=\"PathA\" export-subfolder=\"A\"/>"
                           "<sample param=\"SampleB\" processor_param=\"PathB\"/>"
                           "</samplesmanager>";

// Slot 0 gets the five parameters that kDeclaration names, and the resources folder is a scratch
// folder, so an actions file exists for an instrument just when a test writes one.
class SamplesDeclarations : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Resources is one instance shared by the whole process. Its folder is remembered here and
        // put back in TearDown, or later tests would look for their files in a deleted scratch
        // folder.
        previousResources = Kestova::Resources::GetInstance()->GetResourcesFolder();
        Kestova::Resources::GetInstance()->SetResourcesFolder(scratch.Path().string() + "/");
        InstrumentParamDesc& main = Descriptors(0);
        // The names must be in place before a declaration is read for the slot, since a
        // declaration that names an unknown parameter is refused.
        for (const char* name : {"Index", "SampleA", "PathA", "SampleB", "PathB"}) {
            ParamDescriptor d;
            d.mName = name;
            main.AddDescriptor(d, false);
        }
        controller->Start(false);
        bool created = false;
        OnMessageThread([&] { created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex); });
        ASSERT_TRUE(created);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a failed SetUp too, so the shared folder is restored in
        // that case as well.
        Kestova::Resources::GetInstance()->SetResourcesFolder(previousResources);
        Fixture::TearDown();
    }

    // `content` as the children of "rootnode" of instrument `kind`'s actions file.
    void WriteInstrumentActions(std::int32_t kind, const std::string& content)
    {
        // The content goes to the file as it stands, so callers pass the root element with it.
        // This is what lets the tests write a wrong root or broken XML.
        ZephTest::WriteFile(scratch.Path() / (Kestova::JuceKestovaLib::GetInstrumentFullName(kind) + "_actions.xml"),
                            content);
    }
    // Reads `content` as slot 0's actions file; the exception text, or "".
    std::string ReadSlotActions(const std::string& content)
    {
        // Here the root element is added around the content, unlike in WriteInstrumentActions, so
        // callers pass the bare children.
        ZephTest::WriteFile(scratch.Path() / "main_actions.xml", "<rootnode>" + content + "</rootnode>");
        std::string failure;
        OnMessageThread([&] {
            // The exception is caught on the message thread, inside the lambda, and its text is
            // copied out before the exception object ends. An empty text therefore means the file
            // was accepted.
            try {
                controller->ReadParamActionsFile(0, (scratch.Path() / "main_actions.xml").string());
            } catch (const std::exception& e) {
                failure = e.what();
            }
        });
        return failure;
    }
    bool Lookup(std::int32_t kind, SamplesConfig& config)
    {
        bool found = false;
        OnMessageThread([&] { found = controller->GetSamplesConfigForInstrument(kind, config); });
        return found;
    }

    // The three sample lists run in parallel: position 0 is SampleA, PathA and subfolder "A",
    // position 1 is SampleB, PathB and no subfolder.
    static void ExpectDeclared(const SamplesConfig& config)
    {
        EXPECT_EQ(config.mIndexerParams, (std::vector<std::string>{"Index"}));
        EXPECT_EQ(config.mExtensions, (std::vector<std::string>{".wav", ".aif"}));
        EXPECT_EQ(config.mSampleParams, (std::vector<std::string>{"SampleA", "SampleB"}));
        EXPECT_EQ(config.mProcessorParams, (std::vector<std::string>{"PathA", "PathB"}));
        // SampleB's missing subfolder is kept as an empty entry; dropping it would break the match
        // by position with the other two lists.
        EXPECT_EQ(config.mExportSubfolders, (std::vector<std::string>{"A", ""}));
        // The separator that ends ".tmp;.bak;" adds no entry, while the one that begins ";cache"
        // gives an empty first entry in the next list.
        EXPECT_EQ(config.mIgnoreExportExtensions, (std::vector<std::string>{".tmp", ".bak"}));
        EXPECT_EQ(config.mIgnoreExportFolders, (std::vector<std::string>{"", "cache"}));
        EXPECT_TRUE(config.mFullInAppExport);
    }

    ZephTest::ScratchFolder scratch;
    ZephTest::LogCapture descriptionLog{"description"};
    std::string previousResources;
};

} // namespace

TEST_F(SamplesDeclarations, TheProductsKindAnswersWithSlotZerosDeclarationOnly)
{
    // A file under the product's own name never answers for it.
    WriteInstrumentActions(BaseController::kProductInstrumentIndex, std::string("<rootnode>") + kDeclaration + "</rootnode>");
    SamplesConfig config;
    // The valid file written above is on disk at this point, so false shows that it was not
    // consulted.
    EXPECT_FALSE(Lookup(BaseController::kProductInstrumentIndex, config));

    ASSERT_EQ(ReadSlotActions(kDeclaration), "");
    EXPECT_TRUE(controller->GetSlot(0).mParamActions.empty()) << "a declaration is no action";
    ASSERT_TRUE(Lookup(BaseController::kProductInstrumentIndex, config));
    ExpectDeclared(config);
    // The slot keeps its own; a second lookup answers the same.
    SamplesConfig again;
    // The second answer is equal to the first, so a lookup hands out a copy and leaves the slot's
    // record in place.
    ASSERT_TRUE(Lookup(BaseController::kProductInstrumentIndex, again));
    EXPECT_EQ(again.mSampleParams, config.mSampleParams);

    // A second declaration replaces the first.
    ASSERT_EQ(ReadSlotActions("<samplesmanager><indexer param=\"Index\"/></samplesmanager>"), "");
    // The record passed in still holds the first declaration's samples. Finding the list empty
    // shows that a successful lookup replaces the whole record and does not merge into it.
    ASSERT_TRUE(Lookup(BaseController::kProductInstrumentIndex, config));
    EXPECT_TRUE(config.mSampleParams.empty());
}

TEST_F(SamplesDeclarations, ASlotDeclarationNamingAnUnknownParameterIsRefused)
{
    // SampleA is one of the five known names and PathC is not, so the message must name PathC. The
    // half-read declaration must not stay in the slot, which the lookup below confirms.
    const std::string failure =
        ReadSlotActions("<samplesmanager><sample param=\"SampleA\" processor_param=\"PathC\"/></samplesmanager>");
    EXPECT_NE(failure.find("[SAMPLES MANAGER] unknown parameter PathC"), std::string::npos) << failure;
    SamplesConfig config;
    EXPECT_FALSE(Lookup(BaseController::kProductInstrumentIndex, config));
}

TEST_F(SamplesDeclarations, AKindHeldByASlotUsesThatSlotAndReadsNoFile)
{
    WriteInstrumentActions(kDualSynth, std::string("<rootnode>") + kDeclaration + "</rootnode>");
    // The kind's index alone makes the slot its holder; no parameters or engine are needed for the
    // lookup to choose it. The complete file on disk is then passed over, even though the slot has
    // nothing to answer with.
    OnMessageThread([&] { controller->GetSlot(2).mInstrumentIndex = kDualSynth; });
    SamplesConfig config;
    EXPECT_FALSE(Lookup(kDualSynth, config)) << "slot 2 holds the kind without a declaration";

    OnMessageThread([&] {
        auto held = std::make_unique<SamplesConfig>();
        // "Held" appears in no file here, so an answer with that name can come from the slot
        // alone.
        held->mSampleParams = {"Held"};
        controller->GetSlot(2).mSamplesConfig = std::move(held);
    });
    ASSERT_TRUE(Lookup(kDualSynth, config));
    EXPECT_EQ(config.mSampleParams, (std::vector<std::string>{"Held"}));
}

TEST_F(SamplesDeclarations, AnyOtherKindReadsItsActionsFile)
{
    // No slot holds this kind now, so the file is read. The <param_linked/> ahead of the
    // declaration shows that other elements before it are stepped over.
    WriteInstrumentActions(kDualSynth, std::string("<rootnode><param_linked/>") + kDeclaration + "</rootnode>");
    SamplesConfig config;
    ASSERT_TRUE(Lookup(kDualSynth, config));
    ExpectDeclared(config);

    struct Case { const char* name; std::string content; const char* logged; };
    // A null third field means the lookup fails without logging an error: having no file, no
    // declaration or another root is a normal answer. Otherwise the field is the text expected
    // right after the path in the log; for broken XML it ends at the separator, leaving the
    // parser's wording open.
    const Case cases[] = {
        {"no file", "", nullptr},
        {"no samplesmanager", "<rootnode><param_linked/></rootnode>", nullptr},
        {"another top-level name", std::string("<root>") + kDeclaration + "</root>", nullptr},
        {"broken XML", "<rootnode><samplesmanager", " : "},
        {"unknown child", "<rootnode><samplesmanager><loop param=\"x\"/></samplesmanager></rootnode>",
         " : [SAMPLES MANAGER] unknown tag name loop"},
        {"sample without its path", "<rootnode><samplesmanager><sample param=\"x\"/></samplesmanager></rootnode>",
         " : [SAMPLES MANAGER] missing param id for sample and/or processor path sample"},
    };
    // Built like the name in WriteInstrumentActions, because the log line is matched with this
    // exact path in it.
    const std::string path =
        (scratch.Path() / (Kestova::JuceKestovaLib::GetInstrumentFullName(kElectricPiano) + "_actions.xml")).string();
    for (const Case& c : cases) {
        descriptionLog.Clear();
        // Each case starts without the file of the one before; remove reports a missing file
        // through its result and does not throw. With empty content nothing is written, which is
        // the "no file" case.
        std::filesystem::remove(path);
        if (!c.content.empty())
            WriteInstrumentActions(kElectricPiano, c.content);
        // The record goes in with a marker, so a failing lookup that cleared or partly filled it
        // would show.
        SamplesConfig kept;
        kept.mSampleParams = {"Before"};
        EXPECT_FALSE(Lookup(kElectricPiano, kept)) << c.name;
        EXPECT_EQ(kept.mSampleParams, (std::vector<std::string>{"Before"})) << c.name << ": the record is untouched";
        if (c.logged != nullptr)
            EXPECT_EQ(descriptionLog.Count("[XML] Error on parse file " + path + c.logged), 1u)
                << c.name << "\n" << descriptionLog.All();
        else
            EXPECT_EQ(descriptionLog.Count("[XML] Error on parse file"), 0u) << c.name;
    }
    EXPECT_FALSE(Lookup(0, config)) << "kind 0 is no instrument";
    EXPECT_FALSE(Lookup(-5, config));
}

// Three kinds, three outcomes: the product has no declaration in slot 0, kDualSynth has one in its
// file, and kElectricPiano has neither slot nor file. The hook's result and the recorded calls
// must agree on which of them ran.
TEST_F(SamplesDeclarations, ThePresetArchiveHooksCallTheSamplesRoutineOnlyWithADeclaration)
{
    WriteInstrumentActions(kDualSynth, std::string("<rootnode>") + kDeclaration + "</rootnode>");
    std::vector<std::string> calls;
    const auto routine = [&](const char* what) {
        // The label is captured by value because the outer lambda's parameter is gone once it
        // returns, while the hook calls the inner one later. The list is captured by reference so
        // that the calls land in the test's own vector.
        return [&calls, what](const SamplesConfig& config) {
            calls.push_back(std::string(what) + ":" + (config.mSampleParams.empty() ? "" : config.mSampleParams[0]));
        };
    };
    OnMessageThread([&] {
        EXPECT_FALSE(controller->ExportPresetSamples(BaseController::kProductInstrumentIndex, routine("export")));
        EXPECT_TRUE(controller->ImportPresetSamples(kDualSynth, routine("import")));
        EXPECT_FALSE(controller->ImportPresetSamples(kElectricPiano, routine("import")));
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"import:SampleA"}));
}

TEST(SamplesConfigRecord, MovesLeaveTheSourceEmpty)
{
    // The eight fields that ExpectDeclared checks are filled here, so the moves below have a value
    // to carry in each of them.
    SamplesConfig source;
    source.mIndexerParams = {"i"};
    source.mExtensions = {".wav"};
    source.mSampleParams = {"s"};
    source.mProcessorParams = {"p"};
    source.mIgnoreExportExtensions = {".x"};
    source.mIgnoreExportFolders = {"f"};
    source.mExportSubfolders = {"sub"};
    source.mFullInAppExport = true;
    SamplesConfig target;
    target = std::move(source);
    EXPECT_TRUE(source.IsEmpty()); // NOLINT: the moved-from state is what is tested
    EXPECT_EQ(target.mExportSubfolders, (std::vector<std::string>{"sub"}));
    EXPECT_TRUE(target.mFullInAppExport);
    // Through the reference, source and target are one object. An assignment that empties its
    // source after taking the contents would lose them here unless it recognises itself.
    SamplesConfig& alias = target;
    target = std::move(alias);
    EXPECT_EQ(target.mIndexerParams, (std::vector<std::string>{"i"})) << "moving into itself keeps everything";
    // Clone, unlike a move, leaves its source filled; the last check of this test depends on that.
    const SamplesConfig copy = target.Clone();
    EXPECT_EQ(copy.mProcessorParams, target.mProcessorParams);
    EXPECT_FALSE(target.IsEmpty());
}

// A part slot reads "<instrument>_actions.xml" from the resource folders; without one it simply
// has no actions.
TEST_F(SamplesDeclarations, APartSlotReadsTheActionsFileNamedAfterItsInstrument)
{
    // Descriptors belong to the instrument kind, not to the slot, so they are added under
    // kDualSynth before slot 1 builds its parameters from them.
    InstrumentParamDesc& keys = Descriptors(kDualSynth);
    for (const char* name : {"Index", "SampleA", "PathA"}) {
        ParamDescriptor d;
        d.mName = name;
        keys.AddDescriptor(d, false);
    }
    bool created = false;
    OnMessageThread([&] {
        // The slot needs both fields: the index lets the lookup find it as the holder of the kind,
        // and the name is the one its actions file is called by.
        SlotData& part = controller->GetSlot(1);
        part.mInstrumentIndex = kDualSynth;
        part.mInstrumentName = "Keys";
        created = controller->CreateAndAddAllParameters(1, kDualSynth);
    });
    ASSERT_TRUE(created);
    // Messages from building the parameters are dropped, so the checks below judge the load
    // without an actions file alone.
    descriptionLog.Clear();
    OnMessageThread([&] { controller->CreateAndAddAllParamActions(1, "Keys"); });
    EXPECT_TRUE(controller->GetSlot(1).mParamActions.empty());
    EXPECT_EQ(controller->GetSlot(1).mSamplesConfig, nullptr);
    EXPECT_TRUE(descriptionLog.Messages("description", "error").empty()) << descriptionLog.All();
    EXPECT_TRUE(descriptionLog.Messages("description", "warning").empty()) << "a part without an actions file is no fault";

    ZephTest::WriteFile(scratch.Path() / "Keys_actions.xml",
                        "<rootnode><samplesmanager><indexer param=\"Index\"/>"
                        "<sample param=\"SampleA\" processor_param=\"PathA\"/></samplesmanager>"
                        "<param_linked><param name=\"SampleA\"/><param name=\"PathA\"/></param_linked></rootnode>");
    OnMessageThread([&] { controller->CreateAndAddAllParamActions(1, "Keys"); });
    // The file has two elements under its root but gives one action, the param_linked; the
    // declaration goes to the slot's own record instead.
    EXPECT_EQ(controller->GetSlot(1).mParamActions.size(), 1u);
    SamplesConfig config;
    ASSERT_TRUE(Lookup(kDualSynth, config)) << "the slot holding the kind answers";
    EXPECT_EQ(config.mSampleParams, (std::vector<std::string>{"SampleA"}));
}

// An instrument that may use samples gets a samples manager from its declaration, with origins
// of its own; the product's own instrument keeps the declaration for its archives and gets none.
TEST_F(SamplesDeclarations, AnInstrumentThatUsesSamplesGetsAManagerAndTheProductNone)
{
    ASSERT_EQ(ReadSlotActions(kDeclaration), "");
    // Slot 0 has just accepted the declaration, so the missing manager is a matter of the
    // instrument and not of a failed read. The log must say so once.
    EXPECT_EQ(controller->GetSamplesManager(0), nullptr);
    EXPECT_EQ(descriptionLog.Count("uses no samples manager"), 1u) << descriptionLog.All();

    constexpr std::int32_t kDrums = 15;
    InstrumentParamDesc& drums = Descriptors(kDrums);
    for (const char* name : {"Index", "SampleA", "PathA"}) {
        ParamDescriptor d;
        d.mName = name;
        // These parameters carry data of varying length, such as a path, so the default is an
        // empty data value and the flag marks the size as variable.
        d.mDefaultValue.SetData(nullptr, 0);
        d.mStorageFlags |= kVariableSize;
        drums.AddDescriptor(d, false);
    }
    bool created = false;
    OnMessageThread([&] {
        SlotData& part = controller->GetSlot(1);
        part.mInstrumentIndex = kDrums;
        part.mInstrumentName = "Drums";
        created = controller->CreateAndAddAllParameters(1, kDrums);
    });
    ASSERT_TRUE(created);
    ZephTest::WriteFile(scratch.Path() / "Drums_actions.xml",
                        "<rootnode><samplesmanager><indexer param=\"Index\"/>"
                        "<sample param=\"SampleA\" processor_param=\"PathA\"/></samplesmanager></rootnode>");
    std::vector<std::int32_t> origins;
    // The same file is read twice. Ids of 10 and then 12 show that the second read built a manager
    // of its own instead of keeping the first, so a pointer taken before a reload must not be used
    // after it.
    for (int load = 0; load < 2; ++load) {
        OnMessageThread([&] { controller->CreateAndAddAllParamActions(1, "Drums"); });
        ASSERT_NE(controller->GetSamplesManager(1), nullptr) << load;
        origins.push_back(controller->GetSamplesManager(1)->GetOriginId());
    }
    EXPECT_EQ(origins, (std::vector<std::int32_t>{10, 12})) << "a second declaration makes a new manager";
    OnMessageThread([&] {
        std::uint32_t index = 0;
        // A name gives an index within the slot; MakeParamId joins it with the slot number into
        // the id the manager expects. If the name is not found, ASSERT leaves the lambda before
        // the manager is used.
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(1, "PathA", index));
        SamplesManager& manager = *controller->GetSamplesManager(1);
        // 300 characters exceed what a path parameter accepts, and the manager answers with an
        // error code for it.
        EXPECT_EQ(manager.SetPathParam(std::string(300, 'p'), MakeParamId(1, index)), Kestova::JuceKestovaLib::PathTooLong);
    });
    // Kind 0 stands for no instrument, so this empties the part. Pointers obtained from
    // GetSamplesManager(1) are dead afterwards.
    OnMessageThread([&] { controller->PreloadEngine(1, 0); });
    EXPECT_EQ(controller->GetSamplesManager(1), nullptr) << "an emptied slot deletes its manager";
}

// A sound's own sample and its layered part's (kept under the part's "_Slot1_" names) both travel
// through the preset manager's export archive, each from and to the samples folder of its own
// instrument; the stored names of the part's values stay as they are.
TEST_F(SamplesDeclarations, APartsSamplesTravelUnderThePartsNamesFromAndToItsInstrumentsFolder)
{
    ASSERT_EQ(ReadSlotActions(kDeclaration), "");
    constexpr std::int32_t kDrums = 15;
    // No slot holds this kind during the test, so both export and import take the part's
    // declaration from this file, while the sound's own comes from slot 0.
    WriteInstrumentActions(kDrums, "<rootnode><samplesmanager><indexer param=\"Index\"/>"
                                   "<sample param=\"SampleA\" processor_param=\"PathA\" export-subfolder=\"Drums\"/>"
                                   "</samplesmanager></rootnode>");
    const std::filesystem::path machines = std::filesystem::weakly_canonical(scratch.Path()) / "machines";
    // Mirrors the layout below a data folder: for machine "A" and a kind it gives
    // machines/A/Kestova/Samples/ followed by the instrument's full name. ZEPH_PROGRAMDATA is
    // later pointed at machines/A, which stands in for a computer.
    const auto samples = [&](const std::string& machine, std::int32_t kind) {
        return machines / machine / "Kestova" / "Samples" / Kestova::JuceKestovaLib::GetInstrumentFullName(kind);
    };
    const auto reference = [](const std::string& path) {
        Kestova::JuceKestovaLib::ISamplesManager::AudioSample sample;
        sample.SetPath(path);
        sample.mIndexerId = 0;
        sample.mNodeIndex = 0;
        return sample.Save();
    };
    const auto referencePath = [](const PresetData& preset, const std::string& key) {
        const auto value = preset.mStringValues.find(key);
        return value == preset.mStringValues.end()
                   ? std::string("<none>")
                   : Kestova::JuceKestovaLib::ISamplesManager::AudioSample::Load(value->second).PathText();
    };
    WriteFileMakingFolders(samples("A", BaseController::kProductInstrumentIndex) / "Pads" / "Pad.wav", "the pad");
    WriteFileMakingFolders(samples("A", kDrums) / "Kits" / "Kick.wav", "the kick");
    // The sentinels make machine B's samples folders exist before the import; machine C further
    // down covers the case where they do not.
    WriteFileMakingFolders(samples("B", BaseController::kProductInstrumentIndex) / "sentinel.wav", "b");
    WriteFileMakingFolders(samples("B", kDrums) / "sentinel.wav", "b");

    PresetData sound;
    sound.mId.mName = "Layered";
    // The pack name becomes a folder of the exported path, which is User, subfolder, pack, file
    // name. Pads/Pad.wav with subfolder "A" and pack "B" turns into User/A/B/Pad.wav; these
    // letters have nothing to do with the machines.
    sound.mId.mPackName = "B";
    sound.mId.mInstrumentId = BaseController::kProductInstrumentIndex;
    PresetDataId part;
    part.mName = "Kit";
    part.mPackName = "B";
    part.mInstrumentId = kDrums;
    sound.mParts = {part};
    sound.mStringValues["SampleA"] = reference("Pads/Pad.wav");
    // The key's prefix ties the value to slot 1, filled by the first entry of mParts. Without that
    // entry there would be no instrument to tell which folder "Kits/Kick.wav" is relative to.
    sound.mStringValues["_Slot1_SampleA"] = reference("Kits/Kick.wav");
    const std::filesystem::path archive = machines / "export.zip";
    {
        const ZephTest::ScopedEnv machineA("ZEPH_PROGRAMDATA", (machines / "A").c_str());
        // Export rewrites the sample references in the list it is given, as the checks below show,
        // so it works on a copy and the sound keeps its original paths.
        std::vector<PresetData> presets{sound};
        bool exported = false;
        OnMessageThread([&] { exported = controller->mPresetManager->ExportPresets(archive.string(), presets); });
        ASSERT_TRUE(exported);
        EXPECT_EQ(referencePath(presets[0], "SampleA"), "User/A/B/Pad.wav");
        EXPECT_EQ(referencePath(presets[0], "_Slot1_SampleA"), "User/Drums/B/Kick.wav");
    }
    const ZephTest::ScopedEnv machineB("ZEPH_PROGRAMDATA", (machines / "B").c_str());
    std::vector<PresetData> imported;
    std::string error;
    bool read = false;
    OnMessageThread([&] { read = controller->mPresetManager->ReadExportArchive(archive.string(), imported, error); });
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(ZephTest::ReadFile(samples("B", BaseController::kProductInstrumentIndex) / "User/A/B/Pad.wav"), "the pad");
    EXPECT_EQ(ZephTest::ReadFile(samples("B", kDrums) / "User/Drums/B/Kick.wav"), "the kick");
    // Both files land under User, so a mix-up of the two instruments would show just in the folder
    // above it; this looks for the pad in the wrong one.
    EXPECT_FALSE(std::filesystem::exists(samples("B", kDrums) / "User/A/B/Pad.wav")) << "each file in its instrument's folder";
    EXPECT_EQ(referencePath(imported[0], "SampleA"), "User/A/B/Pad.wav");
    EXPECT_EQ(referencePath(imported[0], "_Slot1_SampleA"), "User/Drums/B/Kick.wav");

    // Machine C has no samples folder at all yet: the import makes each instrument's own in the
    // data folder and places the samples there.
    const ZephTest::ScopedEnv machineC("ZEPH_PROGRAMDATA", (machines / "C").c_str());
    ASSERT_FALSE(std::filesystem::exists(machines / "C"));
    // The results of machine B's import are wiped first, or they could satisfy the checks that
    // follow without a second import.
    imported.clear();
    read = false;
    OnMessageThread([&] { read = controller->mPresetManager->ReadExportArchive(archive.string(), imported, error); });
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(ZephTest::ReadFile(samples("C", BaseController::kProductInstrumentIndex) / "User/A/B/Pad.wav"), "the pad");
    EXPECT_EQ(ZephTest::ReadFile(samples("C", kDrums) / "User/Drums/B/Kick.wav"), "the kick");
    EXPECT_EQ(referencePath(imported[0], "SampleA"), "User/A/B/Pad.wav");
    EXPECT_EQ(referencePath(imported[0], "_Slot1_SampleA"), "User/Drums/B/Kick.wav");
}

namespace {

// The committed stand-in instrument, installed under the name of kind 15 in the test's resources.
constexpr std::int32_t kStandIn = 15;

// The tone tests/data/samples/make-tone.py writes into tone.wav.
std::vector<float> StandInTone()
{
    std::vector<float> tone(4800);
    // 4800 samples are 0.1 s at 48 kHz. The envelope falls by a factor e every 1200 samples, from
    // 0.5 at the start to about 0.18 at sample 1200 and 0.009 at the end.
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = static_cast<float>(0.5 * std::exp(-static_cast<double>(n) / 1200.0) *
                                     std::sin(2.0 * M_PI * 440.0 * static_cast<double>(n) / 48000.0));
    return tone;
}

// Compares shape and not loudness: {1, 2} against {2, 4} gives 10 / sqrt(5 * 20) = 1. Lists of
// different length give 0, so callers must bring both to one length first.
double StandInCorrelation(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    // A silent list has zero energy; answering 0 avoids a division by zero, whose NaN would make
    // the failure harder to read.
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

} // namespace

// The stand-in instrument as part 1: its sample set by path reaches the engine's path parameter,
// and the stand-in's engine, given that parameter, plays the file. The sound saved, exported, and loaded
// on a machine with another data folder points the part's engine at that machine's copy, which
// plays the same.
TEST_F(SamplesDeclarations, TheStandInsSampleSetByPathPlaysTheSameAfterExportAndImportElsewhere)
{
    const std::string name = Kestova::JuceKestovaLib::GetInstrumentFullName(kStandIn);
    const std::filesystem::path data = ZEPH_SAMPLES_TEST_DATA;
    std::filesystem::copy_file(data / "instrument.xml", scratch.Path() / (name + ".xml"));
    std::filesystem::copy_file(data / "instrument_actions.xml", scratch.Path() / (name + "_actions.xml"));
    // Links in the scratch path are resolved up front, because the full paths below are compared
    // as text. The weak form accepts the parts that do not exist yet.
    const std::filesystem::path machines = std::filesystem::weakly_canonical(scratch.Path()) / "machines";
    const auto samples = [&](const std::string& machine) { return machines / machine / "Kestova" / "Samples" / name; };
    std::filesystem::create_directories(samples("A") / "Kits");
    std::filesystem::copy_file(data / "tone.wav", samples("A") / "Kits" / "Tone.wav");
    WriteFileMakingFolders(samples("B") / "sentinel.wav", "b");

    // Works once part 1 has its instrument, as the names are looked up in that slot. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    const auto id = [&](const char* param) {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(1, param, index)) << param;
        return MakeParamId(1, index);
    };
    // The engine path parameter's text, and what the stand-in's engine plays for a note with
    // that parameter's bytes: 6,400 frames in blocks of 64, left output.
    const auto heard = [&] {
        std::uint64_t count = 0;
        const std::uint8_t* bytes = nullptr;
        controller->GetParamValueBytes(id("SamplePath"), count, bytes);
        // The bytes belong to the controller, so they are copied at once; a null pointer is read
        // as length 0.
        const std::string value(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(bytes != nullptr ? count : 0));
        ZephTest::FakeEngineSettings settings;
        settings.record = false;
        constexpr std::uint32_t kEnginePathIndex = 2;
        // A fresh engine for every call keeps sound left over from one run out of the next, which
        // the exact comparison at the end relies on.
        ZephTest::SampleStandInEngine engine(settings, kEnginePathIndex);
        engine.SetParameterData(kEnginePathIndex, value.data(), value.size());
        Kestova::Processor::KestovaMIDIPacket note;
        // 0x90 is a MIDI note-on on the first channel, here for key 60 with velocity 100.
        note.mStatus = 0x90;
        note.mData1 = 60;
        note.mData2 = 100;
        engine.PushMidiEvent(&note);
        std::vector<float> left(6400), right(6400);
        // 100 blocks of 64 frames fill the 6400 exactly. The length must stay a multiple of 64, or
        // the last block would write past the end of both buffers.
        for (std::size_t at = 0; at < left.size(); at += 64) {
            float* outputs[] = {left.data() + at, right.data() + at};
            Kestova::Processor::KestovaProcessData block;
            block.mOutputs = outputs;
            block.mOutputsNb = 2;
            block.mFrames = 64;
            engine.ProcessV4(&block);
        }
        // The parameter's data may carry a terminating zero, so the path is cut at the first one;
        // without one, find gives npos and the whole value is kept.
        return std::make_pair(value.substr(0, value.find('\0')), left);
    };

    ZephTest::LogCapture partLog{"process", "param", "preset"};
    // The sound's main processor, which the part plays on.
    ASSERT_TRUE(ProcessorDescriptors::GetInstance()->AddProcessor("x86_64-linux\\zephProcessor.dll", "Zeph", true));
    std::vector<float> here;
    PresetData sound;
    {
        // Must be set before the part is loaded, since the part's manager takes its samples folder
        // from this data folder, as the check on GetFactorySamplesFolder shows.
        const ZephTest::ScopedEnv machineA("ZEPH_PROGRAMDATA", (machines / "A").c_str());
        OnMessageThread([&] { controller->PreloadEngine(1, kStandIn); });
        ASSERT_EQ(controller->GetSlot(1).mInstrumentIndex, kStandIn) << partLog.All() << descriptionLog.All();
        ASSERT_NE(controller->GetSamplesManager(1), nullptr) << descriptionLog.All();
        EXPECT_EQ(controller->GetSamplesManager(1)->GetFactorySamplesFolder(), samples("A").string());
        SampleLoadResult set = Kestova::JuceKestovaLib::InternalError;
        OnMessageThread([&] {
            // The sample is set on "Sample", while heard() reads "SamplePath": the manager has to
            // pass the path on from the one to the other for the engine to find the file.
            set = controller->GetSamplesManager(1)->SetSample((samples("A") / "Kits" / "Tone.wav").string(), id("Sample"), true);
        });
        ASSERT_EQ(set, Kestova::JuceKestovaLib::Success);
        const auto [path, left] = heard();
        EXPECT_EQ(path, (samples("A") / "Kits" / "Tone.wav").string());
        here = left;
        std::vector<float> tone = StandInTone();
        // The tone has 4800 values and the recording 6400, and StandInCorrelation answers 0 for
        // unequal lengths, so 1600 zeros are added.
        tone.resize(here.size(), 0.0f); // the sample ends, the engine plays silence after it
        EXPECT_GT(StandInCorrelation(here, tone), 0.99);

        // The sound as the preset manager records it, with the part it holds.
        OnMessageThread([&] { sound = controller->mPresetManager->GetUndoSnapshot(); });
        // The snapshot supplies the values, and the test adds the identity of the sound and its
        // part. The pack name "Mine" returns below as a folder on machine B.
        sound.mId.mName = "Toned";
        sound.mId.mPackName = "Mine";
        sound.mId.mInstrumentId = BaseController::kProductInstrumentIndex;
        PresetDataId part;
        part.mName = "Kit";
        part.mPackName = "Mine";
        part.mInstrumentId = kStandIn;
        sound.mParts = {part};
        // Without this value the archive would have no sample of the part to carry, and the later
        // checks would fail far from the cause.
        ASSERT_EQ(sound.mStringValues.count("_Slot1_Sample"), 1u);
        std::vector<PresetData> presets{sound};
        bool exported = false;
        OnMessageThread([&] { exported = controller->mPresetManager->ExportPresets((machines / "export.zip").string(), presets); });
        ASSERT_TRUE(exported);
    }

    // Machine B: the part leaves, the archive comes in, and the sound is loaded from it.
    const ZephTest::ScopedEnv machineB("ZEPH_PROGRAMDATA", (machines / "B").c_str());
    // Emptying the part deletes the manager that was built with machine A's folder, so loading the
    // sound has to make a new one, which then picks up machine B's.
    OnMessageThread([&] { controller->PreloadEngine(1, 0); });
    std::vector<PresetData> imported;
    std::string error;
    bool read = false;
    OnMessageThread([&] { read = controller->mPresetManager->ReadExportArchive((machines / "export.zip").string(), imported, error); });
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(samples("B") / "User" / "Drums" / "Mine" / "Tone.wav"));
    bool loaded = false;
    OnMessageThread([&] { loaded = controller->mPresetManager->Load(imported[0], 0); });
    ASSERT_TRUE(loaded);
    ASSERT_NE(controller->GetSamplesManager(1), nullptr);
    EXPECT_EQ(controller->GetSamplesManager(1)->GetFactorySamplesFolder(), samples("B").string());
    const auto [path, there] = heard();
    EXPECT_EQ(path, (samples("B") / "User" / "Drums" / "Mine" / "Tone.wav").string());
    // Two engines of the same kind play the same bytes, so the output must match exactly; a
    // correlation would let a slightly altered copy pass.
    EXPECT_EQ(there, here) << "the copy on machine B plays the same";
}

// A part's description read for its slot leaves none of its parameters MIDI-assignable: the
// description's own default makes every VST parameter assignable.
TEST_F(SamplesDeclarations, APartsDescriptionReadForItsSlotOffersNoParameterToMidiLearn)
{
    const std::string name = Kestova::JuceKestovaLib::GetInstrumentFullName(kStandIn);
    const std::filesystem::path data = ZEPH_SAMPLES_TEST_DATA;
    std::filesystem::copy_file(data / "instrument.xml", scratch.Path() / (name + ".xml"));
    ASSERT_TRUE(ProcessorDescriptors::GetInstance()->AddProcessor("x86_64-linux\\zephProcessor.dll", "Zeph", true));
    OnMessageThread([&] { controller->PreloadEngine(1, kStandIn); });
    ASSERT_EQ(controller->GetSlot(1).mInstrumentIndex, kStandIn) << descriptionLog.All();
    // The set is found by instrument kind, and it is the one that loading the part into its slot
    // has filled.
    const InstrumentParamDesc* set = InstrumentParamDescArray::GetInstance()->At(static_cast<std::size_t>(kStandIn));
    ASSERT_NE(set, nullptr);
    // With no parameters the loop below would pass without checking anything.
    ASSERT_GT(set->GetVstParamCount(), 0u);
    for (std::uint32_t i = 0; i < set->GetVstParamCount(); ++i)
        EXPECT_FALSE(set->GetDescriptor(i).HasStorageFlag(kMidiAssignable)) << set->GetDescriptor(i).mName;
    // Internal parameters are numbered from 0 again and told apart by the extra bit: number 3 is
    // addressed as 3 with kInternalParamBit set.
    for (std::uint32_t i = 0; i < set->GetInternalParamCount(); ++i)
        EXPECT_FALSE(set->GetDescriptor(i | kInternalParamBit).HasStorageFlag(kMidiAssignable));
    EXPECT_TRUE(set->GetDescriptor(0).HasStorageFlag(kSavedInPreset)) << "the other flags stay";
}
