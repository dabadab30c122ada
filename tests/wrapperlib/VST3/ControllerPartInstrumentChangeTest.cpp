// A part slot changing instrument, on the framework controller whose parts hold an instrument
// with samples: the preset manager hears of it first, while the part's view, instrument and
// samples manager are still the leaving one's, and a multi preset then no longer lists the part
// (its identity, instrument fields and values), while a single keeps all it holds. And the parts'
// samples folders: with the sound store as the browser each part's samples manager takes the
// folder of the store's current product; with the plain browser, or no current product, none
// changes.

#include "ControllerParamsSupport.h"
#include "support/SoundStoreSupport.h"

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <memory>
#include <string>
#include <vector>

namespace part_instrument_change_test {

using namespace ControllerParamsTest;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;
using Kestova::SoundStore::PackRecord;
using Kestova::SoundStore::SoundStoreController;
using Kestova::SoundStore::StoreSettings;
namespace fs = std::filesystem;

constexpr std::int32_t kDrums = 15; // an instrument that may use samples
constexpr std::int32_t kHost = 60;  // the multi-instrument host

// What the slot looked like when the preset manager was told.
struct Told
{
    std::int32_t slot;
    std::string viewInstrument;
    std::string instrument;
    bool hadSamplesManager;
};

class RecordingPresetManager : public PresetManager
{
public:
    explicit RecordingPresetManager(BaseController& controller) : PresetManager(controller), mOwner(controller) {}
    void OnSlotInstrumentChanging(std::int32_t slot) override
    {
        const SlotData& data = mOwner.GetSlot(slot);
        told.push_back({slot, data.mViewInstrumentName, data.mInstrumentName, data.mSamplesManager != nullptr});
        PresetManager::OnSlotInstrumentChanging(slot);
    }
    std::vector<Told> told;

private:
    BaseController& mOwner;
};

std::string Prefix(std::int32_t slot) { return InstrumentParamDescProxy::MakeSlotParamName(slot, ""); }

std::size_t ValuesOf(const PresetData& preset, std::int32_t slot)
{
    std::size_t count = 0;
    for (const auto& [name, value] : preset.mValues)
        count += name.rfind(Prefix(slot), 0) == 0 ? 1 : 0;
    for (const auto& [name, bytes] : preset.mStringValues)
        count += name.rfind(Prefix(slot), 0) == 0 ? 1 : 0;
    return count;
}

// A sound of `instrument` with parts of the drums instrument in both part slots, each with a float
// and a text value, and one value of its own.
PresetData SoundWithParts(std::int32_t instrument, std::int32_t mode)
{
    PresetData preset;
    preset.mId = PresetDataId("Pack", "Layered", "Pad", "Someone");
    preset.mId.mInstrumentId = instrument;
    preset.mId.mMode = mode;
    for (const std::int32_t slot : {1, 2}) {
        PresetDataId part("Kits", "Kit " + std::to_string(slot), "Drums", "Someone");
        part.mInstrumentId = kDrums;
        part.mVariationIndex = 0;
        preset.mParts.push_back(part);
        preset.mPartChildren.push_back({part});
        preset.mValues[Prefix(slot) + "Volume"] = 0.25f * static_cast<float>(slot);
        preset.mStringValues[Prefix(slot) + "SampleA"] = "kick.wav";
    }
    preset.mId.mInstrumentPart1 = preset.mId.mInstrumentPart2 = kDrums;
    preset.mId.mInstrumentPart1VariationIdx = preset.mId.mInstrumentPart2VariationIdx = 0;
    preset.mValues["Volume"] = 0.75f;
    return preset;
}

class PartInstrumentChange : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        controller->Start(false, false);
        // Made before the parts' samples managers, which listen to it.
        auto recording = std::make_unique<RecordingPresetManager>(*controller);
        presets = recording.get();
        controller->mPresetManager = std::move(recording);

        previousResources = Kestova::Resources::GetInstance()->GetResourcesFolder();
        Kestova::Resources::GetInstance()->SetResourcesFolder(scratch.Path().string() + "/");
        GiveBothPartsDrumSamples(kDrums, scratch.Path(), ".wav");
    }
    void TearDown() override
    {
        Kestova::Resources::GetInstance()->SetResourcesFolder(previousResources);
        Fixture::TearDown();
    }

    // The sound store as the preset manager's browser, with one pack in its catalogue.
    SoundStoreController& UseStore()
    {
        StoreSettings settings;
        settings.temporaryBase = scratch.Path() / "User";
        fs::create_directories(scratch.Path() / "Presets");
        auto store = std::make_unique<SoundStoreController>((scratch.Path() / "Presets" / "db.db3").string(), *presets,
                                                            std::vector<std::string>{"Zeph V"}, settings, nullptr,
                                                            std::make_unique<SoundStoreTest::ManualTimers>());
        SoundStoreController& result = *store;
        PackRecord pack;
        pack.productId = 5;
        pack.name = "Night Drive";
        pack.baseline = "a pack";
        pack.description = "about it";
        result.InsertOrUpdatePurchasablePack(pack);
        presets->SetBrowserController(std::move(store));
        return result;
    }
    std::string Folder(std::int32_t slot) { return controller->GetSamplesManager(slot)->GetFactorySamplesFolder(); }

    ZephTest::ScratchFolder scratch;
    std::string previousResources;
    RecordingPresetManager* presets = nullptr;
};

TEST_F(PartInstrumentChange, ThePresetManagerIsToldBeforeThePartsViewGoesAndTheMultiPresetDropsThePart)
{
    presets->GetEditedPreset() = SoundWithParts(BaseController::kProductInstrumentIndex, 0);
    // Without an editor, taking the part's view down forgets which instrument it showed.
    controller->GetSlot(1).mViewInstrumentName = "Drums";

    OnMessageThread([&] { controller->PreloadEngine(1, 0); });
    ASSERT_EQ(presets->told.size(), 1u);
    const Told& told = presets->told[0];
    EXPECT_EQ(told.slot, 1);
    EXPECT_EQ(told.viewInstrument, "Drums") << "told before the part's view was deleted";
    EXPECT_EQ(told.instrument, "Drums") << "told while the leaving instrument is still loaded";
    EXPECT_TRUE(told.hadSamplesManager);
    EXPECT_TRUE(controller->GetSlot(1).mViewInstrumentName.empty()) << "the view went after";
    EXPECT_EQ(controller->GetSlot(1).mInstrumentIndex, 0);

    const PresetData& edited = presets->GetEditedPreset();
    ASSERT_EQ(edited.mParts.size(), 2u);
    EXPECT_TRUE(edited.mParts[0].mName.empty());
    EXPECT_EQ(edited.mParts[0].mInstrumentId, 0);
    EXPECT_TRUE(edited.mPartChildren[0].empty());
    EXPECT_EQ(edited.mId.mInstrumentPart1, 0);
    EXPECT_EQ(edited.mId.mInstrumentPart1VariationIdx, -1);
    EXPECT_EQ(ValuesOf(edited, 1), 0u) << "the leaving part's values are not the sound's any more";
    // The other part and the sound's own values stay.
    EXPECT_EQ(edited.mParts[1].mName, "Kit 2");
    EXPECT_EQ(edited.mId.mInstrumentPart2, kDrums);
    EXPECT_EQ(ValuesOf(edited, 2), 2u);
    EXPECT_FLOAT_EQ(edited.mValues.at("Volume"), 0.75f);
    EXPECT_EQ(edited.mId.mName, "Layered");

    // The same (empty) instrument again changes nothing and tells nobody.
    OnMessageThread([&] { controller->PreloadEngine(1, 0); });
    EXPECT_EQ(presets->told.size(), 1u);
    // Slot 0 is no part: nothing to tell.
    OnMessageThread([&] { controller->PreloadEngine(0, 0); });
    EXPECT_EQ(presets->told.size(), 1u);
}

TEST_F(PartInstrumentChange, OnlyAMultiPresetDropsThePartThatChanges)
{
    struct Case
    {
        const char* name;
        PresetData preset;
        bool dropped;
    };
    PresetData single;
    single.mId = PresetDataId("Pack", "Plain", "Pad", "Someone");
    single.mId.mInstrumentId = BaseController::kProductInstrumentIndex;
    single.mValues["Volume"] = 0.5f;
    // A single of the host is its one part, its values without part prefixes.
    PresetData hostSingle;
    hostSingle.mId = PresetDataId("Pack", "Hosted", "Pad", "Someone");
    hostSingle.mId.mInstrumentId = kHost;
    hostSingle.mParts = {hostSingle.mId};
    hostSingle.mPartChildren.resize(1);
    hostSingle.mValues["Volume"] = 0.5f;
    const std::vector<Case> cases = {
        {"the plug-in's single", single, false},
        {"a single of the host", hostSingle, false},
        {"a multi of the host", SoundWithParts(kHost, 1), true},
        {"the plug-in's sound with parts", SoundWithParts(BaseController::kProductInstrumentIndex, 0), true},
    };
    for (const Case& c : cases) {
        presets->GetEditedPreset() = c.preset;
        OnMessageThread([&] { presets->OnSlotInstrumentChanging(1); });
        const PresetData& edited = presets->GetEditedPreset();
        EXPECT_EQ(edited.mParts.size(), c.preset.mParts.size()) << c.name;
        if (!c.dropped) {
            EXPECT_EQ(edited.mValues, c.preset.mValues) << c.name;
            EXPECT_EQ(edited.mStringValues, c.preset.mStringValues) << c.name;
            if (!c.preset.mParts.empty()) {
                EXPECT_EQ(edited.mParts[0].mName, c.preset.mParts[0].mName) << c.name;
            }
            EXPECT_EQ(edited.mId.mInstrumentPart1, c.preset.mId.mInstrumentPart1) << c.name;
            continue;
        }
        EXPECT_TRUE(edited.mParts[0].mName.empty()) << c.name;
        EXPECT_EQ(edited.mId.mInstrumentPart1, 0) << c.name;
        EXPECT_EQ(ValuesOf(edited, 1), 0u) << c.name;
        EXPECT_EQ(ValuesOf(edited, 2), 2u) << c.name;
        EXPECT_EQ(edited.mParts[1].mName, "Kit 2") << c.name;
    }
}

TEST_F(PartInstrumentChange, ThePartsSamplesFoldersFollowTheStoresCurrentProduct)
{
    const std::string before1 = Folder(1);
    const std::string before2 = Folder(2);

    // The plain browser knows no product: every part keeps its folder.
    presets->SetBrowserController(std::make_unique<PluginBrowserController>(
        (controller->mBrowserFolder.Path() / "db.db3").string(), *presets, std::vector<std::string>{}));
    OnMessageThread([&] { controller->UpdateSampleFolders(); });
    EXPECT_EQ(Folder(1), before1);
    EXPECT_EQ(Folder(2), before2);

    // The store without a current product: still none changes.
    SoundStoreController& store = UseStore();
    OnMessageThread([&] { controller->UpdateSampleFolders(); });
    EXPECT_EQ(Folder(1), before1);

    // Its current product's folder, the instrument's name and "Samples" below it.
    OnMessageThread([&] {
        store.SetStoreOpen(true);
        store.SelectPack("Night Drive");
    });
    ASSERT_EQ(store.GetCurrentPack().name, "Night Drive");
    OnMessageThread([&] { controller->UpdateSampleFolders(); });
    const std::string expected = (store.TemporaryDirectory() / "Night Drive").string() + "/"
                                 + Kestova::JuceKestovaLib::GetInstrumentFullName(kDrums) + "/Samples/";
    EXPECT_FALSE(Kestova::JuceKestovaLib::GetInstrumentFullName(kDrums).empty());
    EXPECT_EQ(Folder(1), expected);
    EXPECT_EQ(Folder(2), expected);
    // The store's pack folder is its own temporary directory, not the plain samples folder.
    EXPECT_NE(expected, before1);
}

} // namespace part_instrument_change_test
