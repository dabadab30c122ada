// The store against a catalogue server of its own format on the loopback address: the catalogue
// fetched and written, a free pack got, downloaded with progress and installed with its marker
// and presets, a stalled server timed out, and hostile answers (wrong hash, more bytes than
// declared, archive entries that leave the folder, links, a zip bomb, a bad pack name, a file over
// a folder, plain HTTP to another host) each refused with the library untouched and nothing left
// in the temporary folder. Without libcurl the store stays offline.

#include "ControllerParamsSupport.h"
#include "support/SoundStoreSupport.h"

#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

#include "jucekestovalib/src/SoundStore/CatalogueSource.h"
#include "jucekestovalib/src/SoundStore/StoreHttpClient.h"

#include <cstdlib>

namespace {

using namespace SoundStoreTest;
using ZephTest::LoopbackHttpServer;

class StoreDownloadTest : public ControllerParamsTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        controller->Start(false, false);
        fs::create_directories(Library());
        fs::create_directories(Served());
        server = std::make_unique<LoopbackHttpServer>(Served());
    }
    void TearDown() override
    {
        store.reset();
        server.reset();
        Fixture::TearDown();
    }
    fs::path Root() const { return mFolder.Path(); }
    fs::path Library() const { return Root() / "Presets"; }
    fs::path Served() const { return Root() / "served"; }

    // Serves `archive` as pack `name` (product `id`, free) with the given catalogue size and hash.
    void Serve(const std::vector<std::string>& packsJson)
    {
        std::string json = "{\"packs\": [";
        for (std::size_t i = 0; i < packsJson.size(); ++i)
            json += (i ? ", " : "") + packsJson[i];
        WriteFile(Served() / "catalogue.json", json + "]}");
    }
    std::string ServeArchive(const std::string& file, const std::string& bytes)
    {
        WriteFile(Served() / file, bytes);
        return file;
    }

    SoundStoreController& Make(CatalogueSourceSettings settings = {})
    {
        if (settings.catalogueUrl.empty())
            settings.catalogueUrl = server->Url("catalogue.json");
        auto source = std::make_unique<CatalogueSource>(settings, queue.Poster());
        catalogueSource = source.get();
        StoreSettings folders;
        folders.temporaryBase = Root() / "User";
        auto manual = std::make_unique<ManualTimers>();
        timers = manual.get();
        store = std::make_unique<SoundStoreController>((Library() / "db.db3").string(), *controller->mPresetManager,
                                                       std::vector<std::string>{"Zeph V"}, folders, std::move(source),
                                                       std::move(manual));
        return *store;
    }
    // Fetches the catalogue and waits until it is written: exactly the packs `ids`.
    void Fetch(const std::vector<int>& ids)
    {
        store->StartStore();
        std::string expected;
        for (const int id : ids)
            expected += (expected.empty() ? "" : ",") + std::to_string(id);
        ASSERT_TRUE(queue.DrainUntil([&] {
            std::string found;
            store->GetModel().GetDatabase().execute(
                "SELECT group_concat(product_id, ',') FROM (SELECT product_id FROM Purchasable_Packs ORDER BY product_id)",
                found);
            return found == expected;
        })) << catalogueSource->GetLastError();
    }
    // Selects the pack and presses its action until the page settles (installed, or back to 1).
    void GetPack(const std::string& name, const std::function<bool()>& done)
    {
        store->SetStoreOpen(true);
        store->SelectPack(name);
        store->OnPackAction(name);
        ASSERT_TRUE(queue.DrainUntil(done));
    }
    std::vector<std::string> TemporaryLeftovers() const
    {
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(store->TemporaryDirectory()))
            left.push_back(entry.path().string());
        return left;
    }

    ZephTest::ScratchFolder mFolder;
    std::unique_ptr<LoopbackHttpServer> server;
    PostQueue queue;
    CatalogueSource* catalogueSource = nullptr;
    std::unique_ptr<SoundStoreController> store;
    ManualTimers* timers = nullptr;
};

TEST_F(StoreDownloadTest, AFreePackIsFetchedWithProgressAndInstalledIntoTheLibrary)
{
    const std::string archive = WriteZip(PackEntries("Night Drive"));
    ServeArchive("packs/night.zip", archive);
    Serve({CataloguePackJson(7, "Night Drive", true, "packs/night.zip", archive.size(), Sha256(archive)),
           CataloguePackJson(8, "Paid Bank", false, "packs/paid.zip", 10, std::string(64, 'a'))});
    SoundStoreController& s = Make();
    Fetch({7, 8});
    s.RefreshStoreLists();
    EXPECT_EQ(s.GetLatestList(), (std::vector<std::string>{"Paid Bank", "Night Drive"}));
    EXPECT_EQ(s.GetPackState(7), kPackFree);
    EXPECT_EQ(s.GetPackInfo("Night Drive").price, "");
    EXPECT_EQ(s.GetPackInfo("Paid Bank").price, "9,99 \u20ac");

    std::vector<double> progress;
    GetPack("Night Drive", [&] {
        const double now = s.GetDownloadProgress(7);
        if (now > 0 && (progress.empty() || progress.back() != now))
            progress.push_back(now);
        return s.GetPageState() == kPageInstalled || s.GetPackState(7) == kPackInstalled;
    });
    ASSERT_FALSE(progress.empty());
    EXPECT_GT(progress.back(), 0.0);
    EXPECT_LE(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(fs::exists(Library() / "Night Drive.json"));
    EXPECT_TRUE(fs::exists(Library() / "Zeph V" / "User" / "Night Drive" / "Bright"));
    EXPECT_TRUE(fs::exists(Root() / "Shared" / "Night Drive" / "about.txt"));
    EXPECT_TRUE(s.IsPackOwned(7));
    EXPECT_EQ(s.Catalogue().IsPackOwnedInCatalogue(7), true);
    // The presets are the browser's now: shown, from the library, their bank in the bank list.
    std::string count;
    s.GetModel().GetDatabase().execute(
        "SELECT COUNT(*) FROM Preset_Id pi JOIN Packs k ON k.key_id = pi.pack WHERE k.name = 'Night Drive' AND "
        "pi.hide_in_browser = 0",
        count);
    EXPECT_EQ(count, "2");
    const auto banks = s.GetPackNames(2);
    EXPECT_NE(std::find(banks.begin(), banks.end(), "Night Drive"), banks.end());
    // What is left of the download is its emptied folder.
    EXPECT_EQ(TemporaryLeftovers(), (std::vector<std::string>{(s.TemporaryDirectory() / "Night Drive").string()}));
    EXPECT_EQ(s.Checkout().find("not available") != std::string::npos, true);
    EXPECT_EQ(s.GetInstalledProductIds(), (std::vector<std::int64_t>{7})) << "the browser's search counts it installed";

    // The next start: the server forgets that the user got the free pack, and the pack stays
    // installed, before its catalogue comes and after; its action offers nothing to get.
    const int downloads = server->RequestCount("packs/night.zip");
    store.reset();
    SoundStoreController& next = Make();
    next.RefreshStoreLists();
    EXPECT_EQ(next.GetPackInfo("Night Drive").state, kPackInstalled) << "from the database, before the catalogue";
    Fetch({7, 8});
    next.RefreshStoreLists();
    EXPECT_EQ(next.GetPackInfo("Night Drive").state, kPackInstalled) << "after the catalogue";
    EXPECT_TRUE(next.IsPackOwned(7));
    next.OnPackAction("Night Drive");
    EXPECT_FALSE(next.IsDownloadActive(7)) << "the action asks for no download";
    EXPECT_EQ(server->RequestCount("packs/night.zip"), downloads);
}

// A catalogue that comes while a pack's page is shown: the page's record is read anew (price,
// description, free flag) and its tile follows.
TEST_F(StoreDownloadTest, ACatalogueComingWhileAPackIsShownRenewsItsPage)
{
    const std::string paid = CataloguePackJson(8, "Paid Bank", false, "packs/paid.zip", 10, std::string(64, 'a'));
    Serve({paid});
    SoundStoreController& s = Make();
    Fetch({8});
    s.SetStoreOpen(true);
    s.SelectPack("Paid Bank");
    ASSERT_EQ(s.GetCurrentPack().price, "9,99 \u20ac");
    ASSERT_TRUE(queue.DrainUntil([&] { return !s.IsDownloadActive(8); }));
    EXPECT_EQ(s.GetPackState(8), kPackBuyable);

    std::string offer = paid;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"9,99", "4,99"}, {"\"desc\"", "\"now on offer\""},
                                   {"\"is_free\": false", "\"is_free\": true"}}) {
        const std::size_t at = offer.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        offer.replace(at, from.size(), to);
    }
    Serve({offer});
    s.StartStore();
    ASSERT_TRUE(queue.DrainUntil([&] { return s.GetPackInfo("Paid Bank").price == "4,99 \u20ac"; }))
        << catalogueSource->GetLastError();
    EXPECT_EQ(s.GetCurrentPack().productId, 8);
    EXPECT_EQ(s.GetCurrentPack().price, "4,99 \u20ac");
    EXPECT_EQ(s.GetCurrentPack().description, "now on offer");
    EXPECT_TRUE(s.GetCurrentPack().isFree);
    EXPECT_EQ(s.GetPackState(8), kPackFree) << "its tile follows";
}

TEST_F(StoreDownloadTest, AStalledServerTimesOutAndThePageReturnsToShown)
{
    const std::string archive = WriteZip(PackEntries("Slow"));
    ServeArchive("slow.zip", archive + std::string(200000, '\0'));
    server->SetBehaviour("slow.zip", LoopbackHttpServer::Behaviour::Stall);
    Serve({CataloguePackJson(3, "Slow", true, "slow.zip", archive.size() + 200000, std::string(64, '0'))});
    CatalogueSourceSettings settings;
    settings.stallTimeoutMs = 1000;
    settings.downloadTimeoutMs = 3000;
    SoundStoreController& s = Make(settings);
    Fetch({3});
    ZephTest::LogCapture log({"store"});
    s.SetStoreOpen(true);
    // Selecting the pack fetches it for auditioning.
    s.SelectPack("Slow");
    EXPECT_EQ(s.GetPageState(), kPageDownloading);
    ASSERT_TRUE(queue.DrainUntil([&] { return s.GetPageState() == kPageShown; }, 15000));
    EXPECT_EQ(server->RequestCount("slow.zip"), 1);
    EXPECT_FALSE(s.IsDownloadActive(3));
    EXPECT_EQ(log.LevelOf("failed"), "warning");
    EXPECT_TRUE(TemporaryLeftovers().empty());
}

TEST_F(StoreDownloadTest, HostileAnswersAreRefusedAndLeaveTheLibraryAsItWas)
{
    // The user's library already has a folder where one hostile pack puts a file.
    WriteFile(Library() / "Zeph V" / "User" / "Mine" / "Keep", "the user's preset");
    const std::string good = WriteZip(PackEntries("Good"));
    std::string bomb;
    {
        juce::MemoryOutputStream out;
        juce::ZipFile::Builder builder;
        builder.addEntry(new juce::MemoryInputStream(juce::MemoryBlock(20 << 20, true), true), 9, "Presets/zeros",
                         juce::Time());
        builder.addEntry(new juce::MemoryInputStream("{}", 2, false), 9, "Presets/Bomb.json", juce::Time());
        builder.writeToStream(out, nullptr);
        bomb.assign(static_cast<const char*>(out.getData()), out.getDataSize());
    }
    auto with = [&](const std::string& pack, std::vector<ZipEntrySpec> extra) {
        std::vector<ZipEntrySpec> entries = PackEntries(pack);
        entries.insert(entries.end(), extra.begin(), extra.end());
        return WriteZip(entries);
    };
    struct Case
    {
        const char* name;
        std::string pack;
        std::string archive;
        std::string declaredHash; // empty: the archive's own
        LoopbackHttpServer::Behaviour behaviour;
        std::string url; // empty: served from the loopback server
        const char* reason; // in the log line that refuses it
    };
    const Case cases[] = {
        {"hash mismatch", "Hashed", WriteZip(PackEntries("Hashed")), std::string(64, 'b'),
         LoopbackHttpServer::Behaviour::Serve, "", "does not have the SHA-256"},
        {"more bytes than declared", "Longer", WriteZip(PackEntries("Longer")), "",
         LoopbackHttpServer::Behaviour::ExtraBytes, "", "larger than the"},
        {"fewer bytes than declared", "Shorter", WriteZip(PackEntries("Shorter")), "",
         LoopbackHttpServer::Behaviour::Truncate, "", "partial file"},
        {"../ entry", "Climb", with("Climb", {{"Presets/../../../escaped", "x"}}), "",
         LoopbackHttpServer::Behaviour::Serve, "", "climbs out of the folder"},
        {"absolute entry", "Rooted", with("Rooted", {{(Root() / "absolute").string(), "x"}}), "",
         LoopbackHttpServer::Behaviour::Serve, "", "absolute entry name"},
        {"symlink entry", "Linked", with("Linked", {{"Presets/Zeph V/User/Linked/link", "/etc", 0120777}}), "",
         LoopbackHttpServer::Behaviour::Serve, "", "symbolic link entry"},
        {"high-ratio entry", "Bomb", bomb, "", LoopbackHttpServer::Behaviour::Serve, "", "compressed more than"},
        {"file over a folder", "Mine", WriteZip({{"Presets/Mine.json", "{}"}, {"Presets/Zeph V/User/Mine", "a file"}}),
         "", LoopbackHttpServer::Behaviour::Serve, "", "cannot replace it"},
        {"plain HTTP to another host", "Remote", good, "", LoopbackHttpServer::Behaviour::Serve,
         "http://192.0.2.1/remote.zip", "plain HTTP is only allowed"},
    };
    int id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        ++id;
        const std::string file = "hostile" + std::to_string(id) + ".zip";
        ServeArchive(file, c.archive);
        server->SetBehaviour(file, c.behaviour);
        Serve({CataloguePackJson(id, c.pack, true, c.url.empty() ? file : c.url,
                                 c.archive.size(),
                                 c.declaredHash.empty() ? Sha256(c.archive) : c.declaredHash)});
        Make();
        Fetch({id});
        // The database file changes (the hidden rows of an auditioned download); nothing else may.
        const std::string before = TreeDigest(Library(), "db.db3");
        const std::string sharedBefore = TreeDigest(Root() / "Shared");
        ZephTest::LogCapture log({"store", "internal"});
        // Done once the pack is refused: a download that ends before the click's own step runs
        // leaves the install to that step, with nothing active in between.
        GetPack(c.pack, [&] {
            return !store->GetPackProblem(id).empty() && !store->IsDownloadActive(id) &&
                   store->GetPageState() != kPageDownloading;
        });
        EXPECT_NE(store->GetPageState(), kPageInstalled);
        EXPECT_FALSE(fs::exists(Library() / (c.pack + ".json")));
        EXPECT_EQ(TreeDigest(Library(), "db.db3"), before);
        EXPECT_GE(log.Count(c.reason), 1u) << "no line says \"" << c.reason << "\"";
        EXPECT_EQ(server->RequestCount(file), c.url.empty() ? 1 : 0);
        EXPECT_EQ(ReadFile(Library() / "Zeph V" / "User" / "Mine" / "Keep"), "the user's preset");
        EXPECT_EQ(TreeDigest(Root() / "Shared"), sharedBefore);
        EXPECT_TRUE(TemporaryLeftovers().empty()) << TemporaryLeftovers().front();
        EXPECT_FALSE(fs::exists(Root() / "escaped"));
        EXPECT_FALSE(fs::exists(Root() / "absolute"));
    }
}

TEST_F(StoreDownloadTest, CataloguesThatAreNotCataloguesWriteNothing)
{
    const struct
    {
        const char* name;
        std::string text;
        std::size_t packs;
    } cases[] = {
        {"not JSON", "<html>", 0},
        {"no packs list", "{\"items\": []}", 0},
        {"pack name that climbs", "{\"packs\": [" + CataloguePackJson(5, "../x", true, "a.zip", 10, std::string(64, 'a')) + "]}", 0},
        {"pack without a hash", "{\"packs\": [" + CataloguePackJson(5, "Fine", true, "a.zip", 10, "") + "]}", 0},
        {"one good, one bad parents", "{\"packs\": [" + CataloguePackJson(5, "Fine", true, "a.zip", 10, std::string(64, 'a')) +
                                          ", {\"product_id\": 6, \"name\": \"Bad\", \"parents\": [{\"id\": 1}]}]}", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        fs::remove_all(Library());
        fs::create_directories(Library());
        Make();
        ZephTest::LogCapture log({"store"});
        catalogueSource->ApplyCatalogue(c.text);
        std::string count;
        store->GetModel().GetDatabase().execute("SELECT COUNT(*) FROM Purchasable_Packs", count);
        EXPECT_EQ(count, std::to_string(c.packs));
        EXPECT_FALSE(log.Lines().empty());
    }
}

TEST(StoreUrls, OnlyHttpsOrLoopbackHttpWithoutCredentialsIsFetched)
{
    const struct
    {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://store.example.com/catalogue.json", true},
        {"http://127.0.0.1:8080/catalogue.json", true},
        {"http://[::1]:8080/c.json", true},
        {"http://store.example.com/catalogue.json", false},
        {"http://127.0.0.1.example.com/c.json", false},
        {"http://localhost/c.json", false},
        {"https://user:secret@store.example.com/c.json", false},
        {"ftp://127.0.0.1/c.json", false},
        {"file:///etc/passwd", false},
        {"catalogue.json", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(IsAllowedStoreUrl(c.url, why), c.allowed) << c.url << ": " << why;
    }
    EXPECT_EQ(UrlForLog("https://h/c.json?token=abc"), "https://h/c.json");
    EXPECT_EQ(ResolveStoreUrl("http://127.0.0.1:9/store/c.json?x=1", "p/a.zip"), "http://127.0.0.1:9/store/p/a.zip");
    EXPECT_EQ(ResolveStoreUrl("http://127.0.0.1:9/store/c.json", "/a.zip"), "http://127.0.0.1:9/a.zip");
}

TEST_F(StoreDownloadTest, TheTokenGoesInAHeaderAndNeverIntoTheLog)
{
    Serve({});
    CatalogueSourceSettings settings;
    settings.bearerToken = "s3cret-token";
    ZephTest::LogCapture log({"store", "internal", "gui"});
    SoundStoreController& s = Make(settings);
    s.StartStore();
    ASSERT_TRUE(queue.DrainUntil([&] { return server->RequestCount("catalogue.json") == 1; }));
    queue.DrainUntil([] { return false; }, 100);
    EXPECT_EQ(server->LastAuthorization(), "Bearer s3cret-token");
    server->SetBehaviour("catalogue.json", LoopbackHttpServer::Behaviour::NotFound);
    s.StartStore();
    ASSERT_TRUE(queue.DrainUntil([&] { return !catalogueSource->GetLastError().empty(); }));
    for (const std::string& line : log.Messages())
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST(StoreSettingsFile, ATokenOthersMayReadIsRefused)
{
    ZephTest::ScratchFolder folder;
    const fs::path file = folder.Path() / "SoundStore.json";
    WriteFile(file, R"({"catalogue_url": "http://127.0.0.1:1/c.json", "token": "t0k"})");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_EQ(ReadCatalogueSourceSettings(file.string()).bearerToken, "t0k");
    fs::permissions(file, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    ZephTest::LogCapture log({"store"});
    const CatalogueSourceSettings open = ReadCatalogueSourceSettings(file.string());
    EXPECT_EQ(open.bearerToken, "");
    EXPECT_EQ(open.catalogueUrl, "http://127.0.0.1:1/c.json");
    EXPECT_EQ(log.Messages("store", "error").size(), 1u);
    WriteFile(file, R"({"catalogue_url": "http://example.com/c.json"})");
    EXPECT_EQ(ReadCatalogueSourceSettings(file.string()).catalogueUrl, "");
}

TEST(StoreWithoutCurl, TheStoreStaysOfflineWithOneMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A process of its own: the library is looked for once per process.
    EXPECT_EXIT(
        {
            ::setenv("ZEPH_UNAVAILABLE_LIBRARIES", kCurlSoname, 1);
            ZephTest::LogCapture log({"store", "internal"});
            CatalogueSourceSettings settings;
            settings.catalogueUrl = "http://127.0.0.1:1/catalogue.json";
            std::vector<std::function<void()>> posted;
            CatalogueSource source(settings, [&](std::function<void()> job) { posted.push_back(std::move(job)); });
            const bool available = source.IsAvailable() || StoreHttpClient::IsAvailable();
            source.Refresh();
            std::string body;
            HttpRequest request;
            request.url = settings.catalogueUrl;
            const HttpResult result = StoreHttpClient::Get(request, body);
            // One line says the store is offline; the missing library itself is reported once.
            const bool oneMessage = log.Count("The store is offline") == 1 && log.Count("could not give") == 1;
            std::exit(!available && !result.ok && posted.empty() && oneMessage ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
