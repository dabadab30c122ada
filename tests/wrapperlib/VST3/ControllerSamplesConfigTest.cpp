// The controller's samples declarations: the slot's own from its actions file, and the lookup
// for any instrument kind that the preset archive hooks use (a holding slot first, else that
// instrument's actions file), with every failure answering false and changing nothing.

#include "ControllerParamsSupport.h"

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

namespace {

using namespace ControllerParamsTest;

constexpr std::int32_t kDualSynth = 7;
constexpr std::int32_t kElectricPiano = 9;

const char* kDeclaration = "<samplesmanager ignore-export-ext=\".tmp;.bak;\" ignore-export-folders=\";cache\" "
                           "full-inapp-export=\"2\">"
                           "<indexer param=\"Index\" extension=\".wav;.aif\"/>"
                           "<sample param=\"SampleA\" processor_param=\"PathA\" export-subfolder=\"A\"/>"
                           "<sample param=\"SampleB\" processor_param=\"PathB\"/>"
                           "</samplesmanager>";

class SamplesDeclarations : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        previousResources = Kestova::Resources::GetInstance()->GetResourcesFolder();
        Kestova::Resources::GetInstance()->SetResourcesFolder(scratch.Path().string() + "/");
        InstrumentParamDesc& main = Descriptors(0);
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
        Kestova::Resources::GetInstance()->SetResourcesFolder(previousResources);
        Fixture::TearDown();
    }

    // `content` as the children of "rootnode" of instrument `kind`'s actions file.
    void WriteInstrumentActions(std::int32_t kind, const std::string& content)
    {
        ZephTest::WriteFile(scratch.Path() / (Kestova::JuceKestovaLib::GetInstrumentFullName(kind) + "_actions.xml"),
                            content);
    }
    // Reads `content` as slot 0's actions file; the exception text, or "".
    std::string ReadSlotActions(const std::string& content)
    {
        ZephTest::WriteFile(scratch.Path() / "main_actions.xml", "<rootnode>" + content + "</rootnode>");
        std::string failure;
        OnMessageThread([&] {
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

    static void ExpectDeclared(const SamplesConfig& config)
    {
        EXPECT_EQ(config.mIndexerParams, (std::vector<std::string>{"Index"}));
        EXPECT_EQ(config.mExtensions, (std::vector<std::string>{".wav", ".aif"}));
        EXPECT_EQ(config.mSampleParams, (std::vector<std::string>{"SampleA", "SampleB"}));
        EXPECT_EQ(config.mProcessorParams, (std::vector<std::string>{"PathA", "PathB"}));
        EXPECT_EQ(config.mExportSubfolders, (std::vector<std::string>{"A", ""}));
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
    EXPECT_FALSE(Lookup(BaseController::kProductInstrumentIndex, config));

    ASSERT_EQ(ReadSlotActions(kDeclaration), "");
    EXPECT_TRUE(controller->GetSlot(0).mParamActions.empty()) << "a declaration is no action";
    ASSERT_TRUE(Lookup(BaseController::kProductInstrumentIndex, config));
    ExpectDeclared(config);
    // The slot keeps its own; a second lookup answers the same.
    SamplesConfig again;
    ASSERT_TRUE(Lookup(BaseController::kProductInstrumentIndex, again));
    EXPECT_EQ(again.mSampleParams, config.mSampleParams);

    // A second declaration replaces the first.
    ASSERT_EQ(ReadSlotActions("<samplesmanager><indexer param=\"Index\"/></samplesmanager>"), "");
    ASSERT_TRUE(Lookup(BaseController::kProductInstrumentIndex, config));
    EXPECT_TRUE(config.mSampleParams.empty());
}

TEST_F(SamplesDeclarations, ASlotDeclarationNamingAnUnknownParameterIsRefused)
{
    const std::string failure =
        ReadSlotActions("<samplesmanager><sample param=\"SampleA\" processor_param=\"PathC\"/></samplesmanager>");
    EXPECT_NE(failure.find("[SAMPLES MANAGER] unknown parameter PathC"), std::string::npos) << failure;
    SamplesConfig config;
    EXPECT_FALSE(Lookup(BaseController::kProductInstrumentIndex, config));
}

TEST_F(SamplesDeclarations, AKindHeldByASlotUsesThatSlotAndReadsNoFile)
{
    WriteInstrumentActions(kDualSynth, std::string("<rootnode>") + kDeclaration + "</rootnode>");
    OnMessageThread([&] { controller->GetSlot(2).mInstrumentIndex = kDualSynth; });
    SamplesConfig config;
    EXPECT_FALSE(Lookup(kDualSynth, config)) << "slot 2 holds the kind without a declaration";

    OnMessageThread([&] {
        auto held = std::make_unique<SamplesConfig>();
        held->mSampleParams = {"Held"};
        controller->GetSlot(2).mSamplesConfig = std::move(held);
    });
    ASSERT_TRUE(Lookup(kDualSynth, config));
    EXPECT_EQ(config.mSampleParams, (std::vector<std::string>{"Held"}));
}

TEST_F(SamplesDeclarations, AnyOtherKindReadsItsActionsFile)
{
    WriteInstrumentActions(kDualSynth, std::string("<rootnode><param_linked/>") + kDeclaration + "</rootnode>");
    SamplesConfig config;
    ASSERT_TRUE(Lookup(kDualSynth, config));
    ExpectDeclared(config);

    struct Case { const char* name; std::string content; const char* logged; };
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
    const std::string path =
        (scratch.Path() / (Kestova::JuceKestovaLib::GetInstrumentFullName(kElectricPiano) + "_actions.xml")).string();
    for (const Case& c : cases) {
        descriptionLog.Clear();
        std::filesystem::remove(path);
        if (!c.content.empty())
            WriteInstrumentActions(kElectricPiano, c.content);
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

TEST_F(SamplesDeclarations, ThePresetArchiveHooksCallTheSamplesRoutineOnlyWithADeclaration)
{
    WriteInstrumentActions(kDualSynth, std::string("<rootnode>") + kDeclaration + "</rootnode>");
    std::vector<std::string> calls;
    const auto routine = [&](const char* what) {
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
    SamplesConfig& alias = target;
    target = std::move(alias);
    EXPECT_EQ(target.mIndexerParams, (std::vector<std::string>{"i"})) << "moving into itself keeps everything";
    const SamplesConfig copy = target.Clone();
    EXPECT_EQ(copy.mProcessorParams, target.mProcessorParams);
    EXPECT_FALSE(target.IsEmpty());
}

// A part slot reads "<instrument>_actions.xml" from the resource folders; without one it simply
// has no actions.
TEST_F(SamplesDeclarations, APartSlotReadsTheActionsFileNamedAfterItsInstrument)
{
    InstrumentParamDesc& keys = Descriptors(kDualSynth);
    for (const char* name : {"Index", "SampleA", "PathA"}) {
        ParamDescriptor d;
        d.mName = name;
        keys.AddDescriptor(d, false);
    }
    bool created = false;
    OnMessageThread([&] {
        SlotData& part = controller->GetSlot(1);
        part.mInstrumentIndex = kDualSynth;
        part.mInstrumentName = "Keys";
        created = controller->CreateAndAddAllParameters(1, kDualSynth);
    });
    ASSERT_TRUE(created);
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
    EXPECT_EQ(controller->GetSamplesManager(0), nullptr);
    EXPECT_EQ(descriptionLog.Count("uses no samples manager"), 1u) << descriptionLog.All();

    constexpr std::int32_t kDrums = 15;
    InstrumentParamDesc& drums = Descriptors(kDrums);
    for (const char* name : {"Index", "SampleA", "PathA"}) {
        ParamDescriptor d;
        d.mName = name;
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
    for (int load = 0; load < 2; ++load) {
        OnMessageThread([&] { controller->CreateAndAddAllParamActions(1, "Drums"); });
        ASSERT_NE(controller->GetSamplesManager(1), nullptr) << load;
        origins.push_back(controller->GetSamplesManager(1)->GetOriginId());
    }
    EXPECT_EQ(origins, (std::vector<std::int32_t>{10, 12})) << "a second declaration makes a new manager";
    OnMessageThread([&] {
        std::uint32_t index = 0;
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(1, "PathA", index));
        SamplesManager& manager = *controller->GetSamplesManager(1);
        EXPECT_EQ(manager.SetPathParam(std::string(300, 'p'), MakeParamId(1, index)), Kestova::JuceKestovaLib::PathTooLong);
    });
    OnMessageThread([&] { controller->PreloadEngine(1, 0); });
    EXPECT_EQ(controller->GetSamplesManager(1), nullptr) << "an emptied slot deletes its manager";
}
