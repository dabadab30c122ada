// The store's catalogue in the preset database: records written and read back with awkward
// names, the "parents" text, stale packs and the local test pack, descriptions that fail, the
// store's visibility of auditioned presets, the search ranking, and the state machine of the pack
// page on a fake data source with timers on a manual clock.

#include "ControllerParamsSupport.h"
#include "support/SoundStoreSupport.h"

#include "support/LogCapture.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"
#include "jucekestovalib/src/PresetBrowserViews/SearchResultDialog.h"

namespace {

using namespace SoundStoreTest;
using Kestova::JuceKestovaLib::Database;

class FakeSource final : public IStoreDataSource
{
public:
    void Attach(SoundStoreController& controller) override { mController = &controller; }
    bool IsAvailable() const override { return true; }
    void Refresh() override {}
    bool IsPackOwned(std::int32_t id) const override { return owned.count(id) != 0; }
    bool RequestFreePack(std::int32_t id) override
    {
        freeRequests.push_back(id);
        return acceptFree;
    }
    bool RequestDownload(std::int32_t id, const std::string&, const fs::path& target) override
    {
        downloadRequests.push_back(id);
        lastTarget = target;
        return acceptDownloads;
    }
    std::vector<std::int32_t> ConfirmPending(const std::set<std::int32_t>& pending, bool& isBusy) override
    {
        ++confirmCalls;
        isBusy = busy;
        std::vector<std::int32_t> confirmed;
        for (const std::int32_t id : pending)
            if (confirm.count(id) != 0)
                confirmed.push_back(id);
        return confirmed;
    }
    std::string Checkout(const std::vector<std::int32_t>&) override { return "no shop"; }
    CatalogueStatus GetCatalogueStatus() const override { return status; }

    // What a finished download leaves: the pack's folder layout in the download folder.
    void WriteDownload(const std::string& pack) const
    {
        // Never a relative path: a download that was not asked for has no folder.
        if (lastTarget.empty() || pack.empty()) {
            ADD_FAILURE() << "no download folder for \"" << pack << "\"";
            return;
        }
        for (const ZipEntrySpec& entry : PackEntries(pack))
            WriteFile(lastTarget / entry.name, entry.content);
    }

    std::set<std::int32_t> owned, confirm;
    bool acceptDownloads = true, acceptFree = true, busy = false;
    CatalogueStatus status = CatalogueStatus::kReady;
    std::vector<std::int32_t> downloadRequests, freeRequests;
    int confirmCalls = 0;
    fs::path lastTarget;
    SoundStoreController* mController = nullptr;
};

class StoreCatalogueTest : public ControllerParamsTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        controller->Start(false, false);
        fs::create_directories(Library());
    }
    void TearDown() override
    {
        store.reset();
        Fixture::TearDown();
    }
    fs::path Root() const { return mFolder.Path(); }
    fs::path Library() const { return Root() / "Presets"; }
    fs::path Shared() const { return Root() / "Shared"; }
    SoundStoreController& Make(std::unique_ptr<IStoreDataSource> source = {})
    {
        StoreSettings settings;
        settings.temporaryBase = Root() / "User";
        settings.samplesFolder = Root() / "Samples";
        auto manual = std::make_unique<ManualTimers>();
        timers = manual.get();
        store = std::make_unique<SoundStoreController>((Library() / "db.db3").string(), *controller->mPresetManager,
                                                       std::vector<std::string>{"Zeph V"}, settings, std::move(source),
                                                       std::move(manual));
        return *store;
    }
    FakeSource& MakeWithFake()
    {
        auto fake = std::make_unique<FakeSource>();
        FakeSource& result = *fake;
        Make(std::move(fake));
        return result;
    }
    std::string Query(const std::string& sql)
    {
        std::string text;
        store->GetModel().GetDatabase().execute(sql, text);
        return text;
    }
    static PackRecord Record(std::int32_t id, const std::string& name)
    {
        PackRecord record;
        record.productId = id;
        record.name = name;
        record.baseline = "line of " + name;
        record.description = "about " + name;
        record.price = "9,99 \u20ac";
        record.basePrice = "12,99 \u20ac";
        record.presetCount = 12;
        record.parents = {{51, "Zeph V"}, {60, "A, B; C"}};
        record.soundDesigner = "D'Arcy";
        record.previewNames = {"P1", name, "P1"};
        record.presetNames = {"Q1", name};
        return record;
    }

    ZephTest::ScratchFolder mFolder;
    std::unique_ptr<SoundStoreController> store;
    ManualTimers* timers = nullptr;
};

TEST(StoreParents, EncodedTextsDecodeToTheSortedPairs)
{
    const struct
    {
        const char* name;
        PackParents parents;
        const char* encoded;
    } cases[] = {
        {"plain", {{51, "Zeph V"}}, "51,Zeph V"},
        {"comma and semicolon", {{3, "a,b"}, {4, "c;d"}}, "3,a\\,b;4,c\\;d"},
        {"backslash", {{5, "x\\y"}}, "5,x\\\\y"},
        {"non-ASCII", {{7, "\xc3\xa9t\xc3\xa9"}}, "7,\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodePackParents(c.parents), c.encoded) << c.name;
        PackParents sorted = c.parents;
        std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.second < b.second; });
        EXPECT_EQ(DecodePackParents(c.encoded), sorted) << c.name;
    }
    // Empty pieces are skipped, a piece without a name has an empty one, the names sort the pairs.
    EXPECT_EQ(DecodePackParents("9,Zed;;12;4,Alpha;x,Beta"),
              (PackParents{{12, ""}, {4, "Alpha"}, {0, "Beta"}, {9, "Zed"}}));
}

TEST_F(StoreCatalogueTest, RecordsWithAwkwardTextsRoundTripAndKeepTheirCartFlag)
{
    SoundStoreController& s = Make();
    const char* names[] = {"O'Brien's Keys", "100% Pads", "snake_case", "A, B", "semi;colon", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"};
    std::int32_t id = 10;
    for (const char* name : names) {
        const PackRecord record = Record(++id, name);
        s.InsertOrUpdatePurchasablePack(record);
        PackRecord read = s.Catalogue().ReadFullPack(name);
        EXPECT_EQ(read.productId, id) << name;
        EXPECT_EQ(read.name, record.name);
        EXPECT_EQ(read.soundDesigner, "D'Arcy");
        EXPECT_EQ(read.price, record.price);
        EXPECT_EQ(read.parents, (PackParents{{60, "A, B; C"}, {51, "Zeph V"}})) << name;
        EXPECT_EQ(read.previewNames, (std::vector<std::string>{"P1", name})) << name;
        EXPECT_EQ(read.presetNames, (std::vector<std::string>{"Q1", name})) << name;
        EXPECT_EQ(s.GetPackProductId(name), id);
        EXPECT_EQ(s.GetPurchasablePackNames(id), name);
    }
    // The names do not act as patterns: "%" and "_" match themselves only.
    EXPECT_EQ(s.GetPackProductId("100_ Pads"), 0);
    EXPECT_EQ(s.GetPackProductId("snake%case"), 0);

    s.AddToCart(11);
    EXPECT_EQ(Query("SELECT is_new FROM Purchasable_Packs WHERE product_id = 11"), "1");
    PackRecord changed = Record(11, names[0]);
    changed.description = "new text";
    changed.previewNames.clear();
    s.InsertOrUpdatePurchasablePack(changed);
    EXPECT_TRUE(s.Catalogue().IsPackInCart(11));
    EXPECT_EQ(s.Catalogue().ReadFullPack(names[0]).description, "new text");
    EXPECT_TRUE(s.Catalogue().ReadFullPack(names[0]).previewNames.empty());
    EXPECT_EQ(s.GetCartProductIds(), (std::vector<std::int32_t>{11}));
    EXPECT_EQ(s.GetCartList(), (std::vector<std::string>{names[0]}));

    // Stale packs go; the test pack comes back from its description at once.
    WriteFile(Shared() / "Test Pack" / "properties.json",
              R"({"baseline": "preview", "preset_count": "not a number", "is_free": 1,
                  "parents": [{"name": "Zeph V", "id": 51}]})");
    s.DeleteStalePurchasablePacks({12, 13});
    EXPECT_EQ(Query("SELECT group_concat(product_id, ',') FROM (SELECT product_id FROM Purchasable_Packs ORDER BY "
                    "product_id)"),
              "12,13,100000");
    const PackRecord test = s.Catalogue().ReadFullPack("Test Pack");
    EXPECT_EQ(test.baseline, "preview");
    EXPECT_EQ(test.presetCount, 0);
    EXPECT_TRUE(test.isFree);
    EXPECT_EQ(test.parents, (PackParents{{51, "Zeph V"}}));
    s.DeleteStalePurchasablePacks({});
    EXPECT_EQ(Query("SELECT group_concat(product_id, ',') FROM Purchasable_Packs"), "100000");
}

TEST_F(StoreCatalogueTest, ABadTestPackDescriptionIsLoggedAndWritesNothing)
{
    SoundStoreController& s = Make();
    const fs::path description = Shared() / "Test Pack" / "properties.json";
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"not JSON", "{\"baseline\": "},
        {"parent without an id", R"({"parents": [{"name": "Zeph V"}]})"},
        {"parent without a name", R"({"parents": [{"id": 51}]})"},
        {"id that is no integer", R"({"parents": [{"name": "Zeph V", "id": "5x"}]})"},
    };
    for (const auto& c : cases) {
        WriteFile(description, c.text);
        ZephTest::LogCapture log({"gui"});
        s.LoadTestPack();
        const std::vector<std::string> errors = log.Messages("gui", "error");
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].rfind("Failed to read " + description.string() + ": ", 0), 0u) << c.name << ": " << errors[0];
        EXPECT_EQ(Query("SELECT COUNT(*) FROM Purchasable_Packs"), "0") << c.name;
    }
}

TEST_F(StoreCatalogueTest, AuditionedPresetsAreHiddenInTheBrowserAndShownInTheStore)
{
    SoundStoreController& s = Make();
    WriteFile(Shared() / "Test Pack" / "properties.json", R"({"description": "try it"})");
    for (const char* name : {"Bright", "Dark"})
        WriteFile(Shared() / "Test Pack" / "Presets" / "Zeph V" / "User" / "Test Pack" / name,
                  PresetBytes("Test Pack", name));
    s.LoadTestPack();
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Preset_Id WHERE hide_in_browser = 1"), "2");
    // The plain browser's visibility condition leaves them out.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Preset_Id pi WHERE " + s.GetVisibilityCondition(false)), "0");

    s.SetStoreOpen(true);
    s.SelectPack("Test Pack");
    ASSERT_EQ(s.GetResults().size(), 2u);
    EXPECT_EQ(s.GetResults()[0].name, "Bright");
    EXPECT_TRUE(s.GetResults()[0].hiddenInBrowser);
    EXPECT_EQ(s.GetResults()[0].filePath.rfind(fs::weakly_canonical(s.TemporaryDirectory()).string() + "/", 0), 0u);
    // Closed, the store widens nothing: the same query shows no hidden preset.
    s.SetStoreOpen(false);
    timers->Advance(s, 20);
    EXPECT_FALSE(s.IsStoreOpen());
    s.SetStoreOpen(true);
    s.SelectPack("Test Pack");
    EXPECT_EQ(s.GetResults().size(), 2u);
}

TEST_F(StoreCatalogueTest, SearchRanksNameBeforeBaselineDesignerDescriptionAndParents)
{
    SoundStoreController& s = Make();
    const struct
    {
        std::int32_t id;
        const char* name;
        const char* baseline;
        const char* designer;
        const char* description;
        const char* parent;
    } packs[] = {
        {1, "Other", "x", "x", "x", "Organ Works"},      // rank 5
        {2, "Keys", "x", "x", "warm organ pads", "P"},  // rank 4
        {3, "Pads", "x", "Big Organ Co", "x", "P"},     // rank 3
        {4, "Leads", "an ORGAN line", "x", "x", "P"},    // rank 2
        {5, "Vintage Organs", "x", "x", "x", "P"},        // rank 1
        {6, "Unrelated", "x", "x", "x", "P"},             // no rank
        {7, "50% Off_Now", "x", "x", "x", "P"},           // wildcards in a name
    };
    for (const auto& p : packs) {
        PackRecord record;
        record.productId = p.id;
        record.name = p.name;
        record.baseline = p.baseline;
        record.soundDesigner = p.designer;
        record.description = p.description;
        record.parents = {{51, p.parent}};
        s.InsertOrUpdatePurchasablePack(record);
    }
    const struct
    {
        const char* search;
        std::vector<std::string> expected;
    } cases[] = {
        {" OrGan ", {"Vintage Organs", "Leads", "Pads", "Keys", "Other"}},
        {"vintageorg", {"Vintage Organs"}},
        {"50%", {"50% Off_Now"}},
        {"o_f", {}},
        {"%", {"50% Off_Now"}},
        {"_", {"50% Off_Now"}},
        {"it's", {}},
    };
    for (const auto& c : cases) {
        s.SetSearchText(c.search);
        s.RefreshStoreLists();
        EXPECT_EQ(s.GetAllPacksList(), c.expected) << "search \"" << c.search << "\"";
    }
    // Without a search, the five newest packs form the latest list, the others the all-packs list.
    s.SetSearchText("");
    s.RefreshStoreLists();
    EXPECT_EQ(s.GetLatestList(), (std::vector<std::string>{"50% Off_Now", "Unrelated", "Vintage Organs", "Leads", "Pads"}));
    EXPECT_EQ(s.GetAllPacksList(), (std::vector<std::string>{"Keys", "Other"}));
}

// ---- The pack page's state machine ----------------------------------------------------------------

TEST_F(StoreCatalogueTest, PageStatesFollowTheTransitionTable)
{
    enum Pack : std::int32_t { kPaid = 1, kFree = 2 };
    struct Case
    {
        const char* name;
        Pack pack;
        std::function<void(SoundStoreController&, FakeSource&, ManualTimers&)> steps;
        std::int32_t page;
        std::int32_t tile;
        std::size_t downloadRequests;
    };
    auto finish = [](bool ok) {
        return [ok](SoundStoreController& s, FakeSource& f, ManualTimers&) {
            if (ok)
                f.WriteDownload(s.GetCurrentPack().name);
            s.OnDownloadFinished(s.GetCurrentPack().productId, ok);
        };
    };
    const Case cases[] = {
        {"selected, not downloaded: the download is asked for and accepted", kPaid,
         [](SoundStoreController&, FakeSource&, ManualTimers&) {}, kPageDownloading, kPackBuyable, 1},
        {"download refused: asked again once after 500 ms, then abandoned", kPaid,
         [](SoundStoreController& s, FakeSource& f, ManualTimers& t) {
             f.acceptDownloads = false;
             s.SelectPack("");
             s.SelectPack("Paid");
             EXPECT_EQ(t.Period(kTimerRetryDownload), 500);
             t.Advance(s, 500);
             EXPECT_FALSE(t.IsRunning(kTimerRetryDownload));
             EXPECT_FALSE(s.IsDownloadActive(kPaid));
         },
         kPageShown, kPackBuyable, 3},
        {"downloaded, not owned, not free: must be bought", kPaid, finish(true), kPageMustBuy, kPackBuyable, 1},
        {"downloaded, not owned, free: can be got", kFree, finish(true), kPageFree, kPackFree, 1},
        {"download failed: back to the shown page", kPaid, finish(false), kPageShown, kPackBuyable, 1},
        {"downloaded and owned: to be installed", kPaid,
         [&](SoundStoreController& s, FakeSource& f, ManualTimers& t) {
             f.owned.insert(kPaid);
             finish(true)(s, f, t);
         },
         kPageToInstall, kPackOwned, 1},
        {"page 4 and then owned: the next step moves to 7, the action installs", kPaid,
         [&](SoundStoreController& s, FakeSource& f, ManualTimers& t) {
             finish(true)(s, f, t);
             EXPECT_EQ(s.GetPageState(), kPageMustBuy);
             f.owned.insert(kPaid);
             s.AdvanceCurrentPack();
             EXPECT_EQ(s.GetPageState(), kPageToInstall);
             s.InstallCurrentPack();
         },
         kPageInstalled, kPackInstalled, 1},
        {"selection cleared: no current pack", kPaid,
         [](SoundStoreController& s, FakeSource&, ManualTimers&) { s.SelectPack(""); }, kPageNone, kPackBuyable, 1},
        {"free pack's action: asked for and busy until owned", kFree,
         [&](SoundStoreController& s, FakeSource& f, ManualTimers& t) {
             finish(true)(s, f, t);
             s.SelectPack("");
             s.OnPackAction("Free");
             EXPECT_EQ(f.freeRequests, (std::vector<std::int32_t>{kFree}));
         },
         kPageNone, kPackBusy, 1},
        {"paid pack's action: into the cart; again: nothing more", kPaid,
         [&](SoundStoreController& s, FakeSource&, ManualTimers&) {
             s.SelectPack("");
             s.OnPackAction("Paid");
             s.OnPackAction("Paid");
             EXPECT_EQ(s.GetCartProductIds(), (std::vector<std::int32_t>{kPaid}));
         },
         kPageNone, kPackInCart, 1},
    };
    for (const Case& c : cases) {
        store.reset();
        fs::remove_all(Library());
        fs::create_directories(Library());
        FakeSource& fake = MakeWithFake();
        SoundStoreController& s = *store;
        PackRecord paid;
        paid.productId = kPaid;
        paid.name = "Paid";
        PackRecord free = paid;
        free.productId = kFree;
        free.name = "Free";
        free.isFree = true;
        s.InsertOrUpdatePurchasablePack(paid);
        s.InsertOrUpdatePurchasablePack(free);
        s.SetStoreOpen(true);
        s.SelectPack(c.pack == kPaid ? "Paid" : "Free");
        c.steps(s, fake, *timers);
        EXPECT_EQ(s.GetPageState(), c.page) << c.name;
        EXPECT_EQ(s.GetPackState(c.pack), c.tile) << c.name;
        EXPECT_EQ(fake.downloadRequests.size(), c.downloadRequests) << c.name;
        if (c.page == kPageInstalled) {
            EXPECT_TRUE(fs::exists(Library() / "Paid.json")) << c.name;
        }
    }
}

TEST_F(StoreCatalogueTest, PendingProductsAreConfirmedFiveTimesTwoSecondsApartAndInstalledFiftyMsApart)
{
    FakeSource& fake = MakeWithFake();
    SoundStoreController& s = *store;
    for (std::int32_t id : {1, 2}) {
        PackRecord record;
        record.productId = id;
        record.name = "Pack " + std::to_string(id);
        s.InsertOrUpdatePurchasablePack(record);
    }
    s.SetStoreOpen(true);
    s.AddPendingProduct(1);
    EXPECT_EQ(s.GetPackState(1), kPackPending);
    EXPECT_EQ(timers->Period(kTimerConfirm), 2000);
    timers->Advance(s, 5 * 2000);
    EXPECT_EQ(fake.confirmCalls, 5);
    EXPECT_EQ(s.GetPackState(1), kPackConfirmFailed);
    EXPECT_FALSE(timers->IsRunning(kTimerConfirm));
    // Retry after the attempts ran out starts five new ones; this time the purchase is confirmed.
    s.OnPackAction("Pack 1");
    EXPECT_EQ(s.GetPackState(1), kPackPending);
    fake.confirm = {1};
    fake.owned = {1, 2};
    timers->Advance(s, 2000);
    EXPECT_EQ(fake.confirmCalls, 6);
    EXPECT_EQ(timers->Period(kTimerInstallQueue), 50);

    // Two owned packs that finished downloading (not on the page) install one per tick.
    fake.owned = {1, 2};
    for (std::int32_t id : {1, 2}) {
        fake.lastTarget = s.TemporaryDirectory() / ("Pack " + std::to_string(id));
        fake.WriteDownload("Pack " + std::to_string(id));
    }
    s.OnDownloadFinished(2, true);
    timers->Advance(s, 50);
    EXPECT_TRUE(fs::exists(Library() / "Pack 1.json"));
    EXPECT_FALSE(fs::exists(Library() / "Pack 2.json"));
    timers->Advance(s, 50);
    EXPECT_TRUE(fs::exists(Library() / "Pack 2.json"));
    EXPECT_FALSE(timers->IsRunning(kTimerInstallQueue));
    EXPECT_EQ(s.GetPackState(1), kPackInstalled);
    EXPECT_EQ(s.GetPackState(2), kPackInstalled);
}


// The closed store takes no pack; a download of a pack the user does not own stays auditionable
// and is not installed; choosing the shown pack again only refreshes its presets (no usage
// counted, no page loaded again); with no test pack description the catalogue stays as the
// source wrote it; a close undone by an open within 20 ms keeps the store open and its pack shown.
TEST_F(StoreCatalogueTest, TheShownPackChosenAgainOnlyRefreshesItsPresetsAndAQuickReopenKeepsTheStoreOpen)
{
    FakeSource& fake = MakeWithFake();
    SoundStoreController& s = *store;
    s.InsertOrUpdatePurchasablePack(Record(1, "Paid"));
    s.InsertOrUpdatePurchasablePack(Record(2, "Other"));
    const auto catalogue = [&] {
        return Query("SELECT group_concat(product_id || ':' || name || ':' || description, ',') FROM (SELECT * FROM "
                     "Purchasable_Packs ORDER BY product_id)");
    };
    const std::string written = catalogue();
    ASSERT_EQ(written, "1:Paid:about Paid,2:Other:about Other");
    auto& manager = *controller->mPresetManager;
    // Closed, the store takes no pack: no page, no download, no usage.
    s.SelectPack("Paid");
    EXPECT_EQ(s.GetCurrentPack().productId, 0);
    EXPECT_EQ(s.GetPageState(), kPageNone);
    EXPECT_TRUE(fake.downloadRequests.empty());
    EXPECT_EQ(manager.GetUsageCount("Store", "Paid"), 0);
    s.SetStoreOpen(true);

    s.SelectPack("Paid");
    EXPECT_EQ(manager.GetUsageCount("Store", "Paid"), 1);
    ASSERT_EQ(s.GetPageState(), kPageDownloading);
    fake.WriteDownload("Paid");
    s.OnDownloadFinished(1, true);
    EXPECT_EQ(s.GetPageState(), kPageMustBuy);
    ASSERT_EQ(s.GetResults().size(), 2u) << "the downloaded presets are listed";
    EXPECT_TRUE(s.GetResults()[0].hiddenInBrowser);
    EXPECT_TRUE(s.GetResults()[0].allowed);
    timers->Advance(s, 1000);
    EXPECT_FALSE(fs::exists(Library() / "Paid.json")) << "a pack not owned is not installed";
    EXPECT_FALSE(timers->IsRunning(kTimerInstallQueue));
    EXPECT_EQ(s.GetPackState(1), kPackBuyable);

    s.SelectPack("Paid");
    EXPECT_EQ(manager.GetUsageCount("Store", "Paid"), 1) << "the same pack again counts nothing";
    EXPECT_EQ(s.GetPageState(), kPageMustBuy) << "its page is not loaded again";
    EXPECT_EQ(fake.downloadRequests, (std::vector<std::int32_t>{1}));
    ASSERT_EQ(s.GetResults().size(), 2u);

    // Another pack reads the test pack's description again: there is none, nothing changes.
    s.SelectPack("Other");
    EXPECT_EQ(manager.GetUsageCount("Store", "Other"), 1);
    EXPECT_EQ(catalogue(), written);

    s.SetStoreOpen(false);
    timers->Advance(s, 10);
    s.SetStoreOpen(true);
    timers->Advance(s, 30);
    EXPECT_TRUE(s.IsStoreOpen()) << "the close was undone";
    EXPECT_EQ(s.GetCurrentPack().name, "Other");
    s.SetStoreOpen(false);
    timers->Advance(s, 20);
    EXPECT_FALSE(s.IsStoreOpen());
    EXPECT_EQ(s.GetCurrentPack().productId, 0);
}
} // namespace

namespace {

// The lists' mode bits over one catalogue: owned or not, on offer or not, newest five or the
// rest, in the cart.
TEST_F(StoreCatalogueTest, ModeBitsChooseTheListsPacks)
{
    MakeWithFake();
    SoundStoreController& s = *store;
    struct Pack
    {
        std::int32_t id;
        const char* name;
        bool owned;
        const char* price;
        const char* basePrice;
        const char* discount;
        bool currentlyFree;
        bool inCart;
    };
    const Pack packs[] = {
        {1, "A", true, "9", "9", "", false, false},  {2, "B", false, "9", "9", "10%", false, false},
        {3, "C", false, "9", "9", "", true, false},  {4, "D", false, "5", "9", "", false, false},
        {5, "E", true, "9", "9", "", false, true},   {6, "F", false, "9", "9", "", false, true},
        {7, "G", false, "9", "9", "", false, false},
    };
    for (const Pack& p : packs) {
        PackRecord record = Record(p.id, p.name);
        record.owned = p.owned;
        record.price = p.price;
        record.basePrice = p.basePrice;
        record.discount = p.discount;
        record.isCurrentlyFree = p.currentlyFree;
        s.InsertOrUpdatePurchasablePack(record);
        if (p.inCart)
            s.Catalogue().AddToCart(p.id);
    }
    using Names = std::vector<std::string>;
    const std::pair<std::int32_t, Names> cases[] = {
        {0x00, {"G", "F", "E", "D", "C", "B", "A"}},
        {0x01, {"E", "A"}},
        {0x04, {"G", "F", "D", "C", "B"}},
        {0x08, {"G", "F", "E", "D", "C"}},
        {0x10, {"B", "A"}},
        {0x20, {"D", "C", "B"}},
        {0x40, {"G", "F", "E", "A"}},
        {0x80, {"E", "F"}},
        {0x01 | 0x04, {"E", "A"}},
        {0x20 | 0x40, {"D", "C", "B"}},
        {0x08 | 0x10, {"G", "F", "E", "D", "C"}},
        {0x01 | 0x20, {}},
        {0x04 | 0x20, {"D", "C", "B"}},
        {0x04 | 0x08, {"G", "F", "D", "C", "B"}},
        {0x40 | 0x10, {}},
        {0x04 | 0x80, {"F"}},
        {0x01 | 0x40 | 0x80, {"E"}},
    };
    for (const auto& [mode, expected] : cases) {
        // A list of that mode, described as the store's own (the cart's names sorted by name).
        PurchasablePacksController list(mode, mode & kListInCart ? " name ASC " : "");
        list.LoadDescriptions(s.AllPacksList().GetDescription(), &s);
        EXPECT_EQ(list.GetStore(), &s);
        list.FillFromQuery(list.BuildQuery({}, "pp", {}));
        EXPECT_EQ(list.GetValues(), expected) << "mode 0x" << std::hex << mode;
    }
    // The store's own lists use them so.
    s.RefreshStoreLists();
    EXPECT_EQ(s.GetLibraryList(), (Names{"E", "A"}));
    EXPECT_EQ(s.GetLatestList(), (Names{"G", "F", "E", "D", "C"}));
    EXPECT_EQ(s.GetAllPacksList(), (Names{"B", "A"}));
    EXPECT_EQ(s.GetPromosList(), (Names{"D", "C", "B"}));
    EXPECT_EQ(s.GetCartList(), (Names{"E", "F"}));

    // A selection stays while its pack is still listed, and goes with it.
    s.LatestList().SetSelection({"D"}, false);
    s.RefreshStoreLists();
    EXPECT_EQ(s.LatestList().GetSelectedItems(), (Names{"D"}));
    s.Catalogue().DeleteStalePacks({1, 2, 3, 5, 6, 7});
    s.RefreshStoreLists();
    EXPECT_TRUE(s.LatestList().GetSelectedItems().empty());
    // Only the cart's list takes a pack out of the cart.
    EXPECT_FALSE(s.LatestList().DeleteItem("F"));
    EXPECT_EQ(s.GetCartList(), (Names{"E", "F"}));
    EXPECT_TRUE(s.CartList().DeleteItem("F"));
    EXPECT_EQ(s.GetCartList(), (Names{"E"}));
    EXPECT_FALSE(s.CartList().DeleteItem("no such pack"));
}

// Packs the database kept from an earlier visit, before the catalogue comes: a free one shows as
// free, its GET waits for the catalogue and is asked again once it came; one the catalogue never
// brings is told as not got. The page's line follows the catalogue's status.
TEST_F(StoreCatalogueTest, BeforeTheCatalogueComesAFreePackIsFreeAndItsGetWaits)
{
    FakeSource& source = MakeWithFake();
    SoundStoreController& s = *store;
    PackRecord free = Record(4242, "Free Pack");
    free.isFree = true;
    s.Catalogue().InsertOrUpdatePack(free);
    s.Catalogue().InsertOrUpdatePack(Record(4243, "Paid Pack"));
    source.status = CatalogueStatus::kFetching;
    s.RefreshStoreLists();
    EXPECT_EQ(s.GetPackInfo("Free Pack").state, kPackFree) << "no state published yet: worked out from the row";
    EXPECT_EQ(s.GetPackInfo("Paid Pack").state, kPackBuyable);
    EXPECT_EQ(s.GetCatalogueStatusText(),
              "Fetching the store's catalogue: the packs of your last visit are shown until it arrives.");

    // The source cannot give the pack yet: the GET waits, busy, with nothing to tell.
    source.acceptFree = false;
    s.OnPackAction("Free Pack");
    EXPECT_EQ(source.freeRequests, (std::vector<std::int32_t>{4242}));
    EXPECT_EQ(s.GetPackState(4242), kPackBusy);
    EXPECT_EQ(s.GetPackProblem(4242), "");
    source.acceptFree = true;
    source.status = CatalogueStatus::kReady;
    s.NotifyCatalogueStatusChanged();
    EXPECT_EQ(source.freeRequests, (std::vector<std::int32_t>{4242, 4242})) << "asked again once the catalogue came";
    EXPECT_EQ(s.GetPackState(4242), kPackBusy);
    EXPECT_EQ(s.GetCatalogueStatusText(), "") << "the catalogue's packs are shown";

    // A GET that waits for a catalogue that then fails is told on its page.
    source.acceptFree = false;
    source.status = CatalogueStatus::kFetching;
    s.OnPackAction("Free Pack");
    source.status = CatalogueStatus::kUnreachable;
    s.NotifyCatalogueStatusChanged();
    EXPECT_EQ(s.GetPackProblem(4242), "the store's server could not be reached");
    EXPECT_EQ(s.GetPackState(4242), kPackFree);
    EXPECT_EQ(s.GetCatalogueStatusText(),
              "The store's server could not be reached: the packs of your last visit are shown, and none can be got "
              "until it answers. Check the internet connection; the store tries again each time it is opened.");
    source.status = CatalogueStatus::kNoCatalogue;
    EXPECT_EQ(s.GetCatalogueStatusText(),
              "No store server is set up on this computer, so the store has no catalogue of packs to show.");
}

// A chosen pack becomes the selection of the list that holds it, and that list's filter is what
// limits the preset list: a name with a quote stays one bound value.
TEST_F(StoreCatalogueTest, AChosenPackIsItsListsSelectionAndFiltersThePresetList)
{
    MakeWithFake();
    SoundStoreController& s = *store;
    for (std::int32_t id = 1; id <= 7; ++id)
        s.InsertOrUpdatePurchasablePack(Record(id, "Pack " + std::to_string(id)));
    s.InsertOrUpdatePurchasablePack(Record(8, "Bob's Pack"));
    PackRecord owned = Record(9, "Owned");
    owned.owned = true;
    s.InsertOrUpdatePurchasablePack(owned);
    s.SetStoreOpen(true);
    using Names = std::vector<std::string>;
    EXPECT_TRUE(s.CurrentList().BuildFilterClause(" OR ", "k.name").empty()) << "no selection, no filter";
    s.SelectPack("Bob's Pack");
    EXPECT_EQ(&s.CurrentList(), &s.LatestList());
    EXPECT_EQ(s.LatestList().GetSelectedItems(), (Names{"Bob's Pack"}));
    const Kestova::JuceKestovaLib::SqlText clause = s.CurrentList().BuildFilterClause(" OR ", "k.name");
    EXPECT_EQ(clause.mText, "(k.name = ?)");
    ASSERT_EQ(clause.mValues.size(), 1u);
    EXPECT_EQ(std::get<std::string>(clause.mValues[0]), "Bob's Pack");
    // Another list's pack moves the selection there; the first list's goes.
    s.SelectPack("Pack 1");
    EXPECT_EQ(&s.CurrentList(), &s.AllPacksList());
    EXPECT_TRUE(s.LatestList().GetSelectedItems().empty());
    EXPECT_EQ(s.AllPacksList().GetSelectedItems(), (Names{"Pack 1"}));
    EXPECT_EQ(s.GetCurrentPack().name, "Pack 1");
    s.SelectPack("");
    EXPECT_TRUE(s.AllPacksList().GetSelectedItems().empty());
    EXPECT_TRUE(s.GetResults().empty());
}

// The store's preset list: its rows sorted by each column both ways, each row with its designer,
// type and instrument, allowed as an instrument this plug-in loads.
TEST_F(StoreCatalogueTest, ThePresetListSortsByEachColumnAndPlaysOnlyAllowedRows)
{
    SoundStoreController& s = Make();
    WriteFile(Shared() / "Test Pack" / "properties.json", R"({"description": "try it"})");
    struct Preset
    {
        const char* name;
        const char* designer;
        const char* type;
        std::int32_t instrument;
    };
    const Preset presets[] = {{"Alpha", "Zed", "Pad", 51}, {"beta", "Amy", "Lead", 51}, {"Gamma", "Moe", "Bass", 51}};
    for (const Preset& p : presets) {
        Kestova::JuceKestovaLib::PresetData preset;
        preset.mId.mName = p.name;
        preset.mId.mPackName = "Test Pack";
        preset.mId.mInstrumentId = p.instrument;
        preset.mId.mSoundDesigner = p.designer;
        preset.mId.mType = p.type;
        preset.mId.mIsFactory = false;
        const fs::path path = Shared() / "Test Pack" / "Presets" / "Zeph V" / "User" / "Test Pack" / p.name;
        fs::create_directories(path.parent_path());
        Kestova::JuceKestovaLib::PresetData::WritePresetFile(path, preset);
    }
    s.LoadTestPack();
    s.SetStoreOpen(true);
    s.SelectPack("Test Pack");
    ASSERT_EQ(s.GetResults().size(), 3u);
    auto names = [&] {
        std::vector<std::string> out;
        for (const StoreResultRow& row : s.GetResults())
            out.push_back(row.name);
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(), (Names{"Alpha", "beta", "Gamma"})) << "by name, ignoring case";
    const std::tuple<std::int32_t, bool, Names> orders[] = {
        {kColumnName, false, {"Gamma", "beta", "Alpha"}},
        {kColumnDesigner, true, {"beta", "Gamma", "Alpha"}},
        {kColumnDesigner, false, {"Alpha", "Gamma", "beta"}},
        // "Lead" is filed as the type "Synth Lead".
        {kColumnType, true, {"Gamma", "Alpha", "beta"}},
        {kColumnType, false, {"beta", "Alpha", "Gamma"}},
        // One instrument: the name decides.
        {kColumnInstrument, true, {"Alpha", "beta", "Gamma"}},
        {kColumnName, true, {"Alpha", "beta", "Gamma"}},
    };
    for (const auto& [column, ascending, expected] : orders) {
        s.SetResultsOrder(column, ascending);
        EXPECT_EQ(names(), expected) << column << (ascending ? " up" : " down");
    }
    for (const StoreResultRow& row : s.GetResults()) {
        EXPECT_TRUE(row.allowed) << row.name;
        EXPECT_EQ(row.pack, "Test Pack");
        EXPECT_EQ(row.instrument, Kestova::JuceKestovaLib::GetInstrumentName(51));
    }
    EXPECT_EQ(s.GetResults()[1].designer, "Amy");
    EXPECT_EQ(s.GetResults()[1].type, "Synth Lead");
}

} // namespace

namespace {

// What the store's page is told, as a view would take it.
struct RecordingView final : IStoreView
{
    void OnStoreListsChanged() override { signals.push_back("lists"); }
    void HideStoreLists() override { signals.push_back("lists hidden"); }
    void OnPackStateChanged(std::int32_t, std::int32_t) override {}
    void OnDownloadProgress(std::int32_t, double) override {}
    void OnCurrentPackChanged() override {}
    void ClearResults() override { events.push_back("clear"); }
    void SelectFirstResult() override { events.push_back("first"); }
    void SelectPresetByName(const std::string& name) override { events.push_back("preset " + name); }
    void OpenStore() override { events.push_back("open"); }
    void OnStoreInitializing(bool on) override { signals.push_back(std::string("initializing ") + (on ? "1" : "0")); }
    void OnPackDownloading(bool on) override { signals.push_back(std::string("downloading ") + (on ? "1" : "0")); }
    // The signals told since the last call that begin with the prefix; all are forgotten.
    std::vector<std::string> Take(const std::string& prefix)
    {
        std::vector<std::string> taken;
        for (const std::string& signal : signals)
            if (signal.rfind(prefix, 0) == 0)
                taken.push_back(signal);
        signals.clear();
        return taken;
    }
    std::vector<std::string> events, signals;
};

// The browser's search and the store: a pack whose presets the library holds is "installed" (its
// name answers the Bank kind, not the store's), one that the library lacks answers the store's
// kinds; choosing it opens the store on it, a store preset opens its pack and points at the
// preset. Without a store page nothing opens.
// The store's page counts as open only while a store view shows it and until it closes: the
// browser beside it lists the library (its store library mode) otherwise.
TEST_F(StoreCatalogueTest, TheStorePageIsOpenOnlyWhileAViewShowsIt)
{
    MakeWithFake();
    SoundStoreController& s = *store;
    EXPECT_FALSE(s.IsStorePageOpen());
    s.SetStoreOpen(true);
    EXPECT_FALSE(s.IsStorePageOpen()) << "no view shows the page";
    RecordingView view;
    s.SetStoreView(&view);
    EXPECT_TRUE(s.IsStorePageOpen());
    s.SetStoreOpen(false);
    timers->Advance(s, 20);
    EXPECT_FALSE(s.IsStorePageOpen()) << "closed";
    s.SetStoreView(nullptr);
}

// The view hears while the store has no catalogue (opened with none: 1; a pack written: 0) and
// when the current pack's download begins and ends: the end is the check after the download
// (downloaded to anything, or a failed download back to the shown page), not the download alone.
TEST_F(StoreCatalogueTest, TheViewHearsTheCataloguesArrivalAndTheCurrentPacksDownloadBeginAndEnd)
{
    FakeSource& fake = MakeWithFake();
    SoundStoreController& s = *store;
    RecordingView view;
    s.SetStoreView(&view);
    s.SetStoreOpen(true);
    EXPECT_EQ(view.Take("initializing"), (std::vector<std::string>{"initializing 1"})) << "no pack yet";
    s.InsertOrUpdatePurchasablePack(Record(1, "Paid"));
    EXPECT_EQ(view.Take("initializing"), (std::vector<std::string>{"initializing 0"}));
    s.SetStoreOpen(false);
    timers->Advance(s, 20);
    s.SetStoreOpen(true);
    EXPECT_EQ(view.Take("initializing"), (std::vector<std::string>{"initializing 0"})) << "opened with a catalogue";

    s.SelectPack("Paid");
    ASSERT_EQ(s.GetPageState(), kPageDownloading);
    EXPECT_EQ(view.Take("downloading"), (std::vector<std::string>{"downloading 1"}));
    fake.WriteDownload("Paid");
    s.OnDownloadFinished(1, true);
    EXPECT_EQ(s.GetPageState(), kPageMustBuy);
    EXPECT_EQ(view.Take("downloading"), (std::vector<std::string>{"downloading 0"})) << "checked: once";

    // Another pack whose download fails: back to the shown page, the end told once.
    s.InsertOrUpdatePurchasablePack(Record(2, "Other"));
    s.SelectPack("");
    EXPECT_TRUE(view.Take("downloading").empty()) << "leaving a checked pack tells nothing";
    s.SelectPack("Other");
    ASSERT_EQ(s.GetPageState(), kPageDownloading);
    EXPECT_EQ(view.Take("downloading"), (std::vector<std::string>{"downloading 1"}));
    s.OnDownloadFinished(2, false);
    EXPECT_EQ(s.GetPageState(), kPageShown);
    EXPECT_EQ(view.Take("downloading"), (std::vector<std::string>{"downloading 0"})) << "failed";
    s.SetStoreView(nullptr);
}

// While the preset library is checked (the check holds the database) the lists are not read and
// the view shows none; once it has ended they are read and shown again.
TEST_F(StoreCatalogueTest, WhileThePresetLibraryIsCheckedTheViewShowsNoListUntilTheyAreRead)
{
    MakeWithFake();
    SoundStoreController& s = *store;
    s.InsertOrUpdatePurchasablePack(Record(1, "Paid"));
    RecordingView view;
    s.SetStoreView(&view);
    s.SetStoreOpen(true);
    ASSERT_EQ(view.Take("lists"), (std::vector<std::string>{"lists"}));
    s.GetState().mBackgroundCheckRunning = true;
    s.RefreshStoreLists();
    EXPECT_EQ(view.Take("lists"), (std::vector<std::string>{"lists hidden"}));
    s.GetState().mBackgroundCheckRunning = false;
    s.RefreshStoreLists();
    EXPECT_EQ(view.Take("lists"), (std::vector<std::string>{"lists"}));
    s.SetStoreView(nullptr);
}

TEST_F(StoreCatalogueTest, TheBrowsersSearchFindsStorePacksAndOpensTheStoreOnThem)
{
    MakeWithFake();
    SoundStoreController& s = *store;
    s.InsertOrUpdatePurchasablePack(Record(1, "Installed Pack"));
    PackRecord shelf = Record(2, "Shelf Pack");
    shelf.presetNames = {"Glass Choir"};
    s.InsertOrUpdatePurchasablePack(shelf);
    auto& database = s.GetModel().GetDatabase();
    // The library holds a shown preset of "Installed Pack" and only an auditioned one of "Shelf Pack".
    ASSERT_EQ(database.execute("INSERT INTO Packs (key_id, name, factory) VALUES (901, 'Installed Pack', 0), "
                               "(902, 'Shelf Pack', 0)"),
              0);
    ASSERT_EQ(database.execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                               "time_last_save, hide_in_browser) VALUES ('In', 51, 0, 901, '/in', '0', 0), "
                               "('Tried', 51, 0, 902, '/tried', '0', 1)"),
              0);
    const std::vector<std::int64_t> installed = s.GetInstalledProductIds();
    EXPECT_EQ(installed, (std::vector<std::int64_t>{1}));
    const auto names = [&](int kind, const std::string& text) {
        const Kestova::JuceKestovaLib::TypeaheadQuery query =
            Kestova::JuceKestovaLib::BuildTypeaheadQuery(kind, text, {51}, installed);
        Kestova::JuceKestovaLib::TextList found;
        EXPECT_EQ(database.execute(query.mSql, query.mValues, Kestova::JuceKestovaLib::CollectTextList, &found), 0)
            << query.mSql;
        return found;
    };
    using Names = Kestova::JuceKestovaLib::TextList;
    EXPECT_EQ(names(5, "pack"), (Names{"Installed Pack"})) << "Bank: the installed store pack";
    EXPECT_EQ(names(6, "shelf"), (Names{"Shelf Pack"})) << "Store (Bank)";
    EXPECT_TRUE(names(6, "installed").empty()) << "an installed pack is no store result";
    EXPECT_EQ(names(7, "glass"), (Names{"Glass Choir"})) << "Store (Preset)";
    EXPECT_EQ(s.FindPackOfStorePreset("Glass Choir"), "Shelf Pack");
    EXPECT_EQ(s.FindPackOfStorePreset("Nothing"), "");

    // No store page: nothing opens, nothing is chosen.
    s.SelectPackByName("Shelf Pack");
    EXPECT_EQ(s.GetCurrentPack().productId, 0);
    RecordingView view;
    s.SetStoreView(&view);
    s.SetStoreOpen(true);
    s.SelectPackByName("Shelf Pack");
    EXPECT_EQ(s.GetCurrentPack().name, "Shelf Pack");
    EXPECT_EQ(view.events, (std::vector<std::string>{"open", "clear", "first"}));
    view.events.clear();
    s.SelectStorePreset("Glass Choir");
    EXPECT_EQ(view.events, (std::vector<std::string>{"open", "clear", "first", "preset Glass Choir"}))
        << "the same pack again: the list is reset and pointed at the preset";
    s.SetStoreView(nullptr);
}

// The cart's count and total: the two packs' prices summed with their currency, "----" empty.
TEST_F(StoreCatalogueTest, TheCartShowsItsPacksTotalWithItsCurrency)
{
    MakeWithFake();
    SoundStoreController& s = *store;
    s.InsertOrUpdatePurchasablePack(Record(1, "One"));
    PackRecord two = Record(2, "Two");
    two.price = "5,50 \u20ac";
    s.InsertOrUpdatePurchasablePack(two);
    s.RefreshStoreLists();
    EXPECT_EQ(s.GetCartCount(), 0u);
    EXPECT_EQ(s.GetCartTotalText(), "----");
    s.AddToCart(1);
    s.AddToCart(2);
    EXPECT_EQ(s.GetCartCount(), 2u);
    EXPECT_EQ(s.GetCartTotalText(), "15.49 \u20ac");
    s.RemoveFromCart({1, 2});
    EXPECT_EQ(s.GetCartTotalText(), "----");
}

} // namespace
