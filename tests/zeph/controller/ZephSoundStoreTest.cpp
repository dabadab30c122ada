// The sound store as the product brings it up: with the user's store settings naming a catalogue
// server (ours, on the loopback address), the product's browser is the store, it lists the served
// packs after start, and getting a free pack installs it into the user's library, where its bank
// is one of the browser's banks.

#include "support/LoopbackHttpServer.h"
#include "support/SoundStoreSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace SoundStoreTest;
using Kestova::WrapperLib::JuceMessageThread;

bool CalledOnMessageThread(const std::function<void()>& call)
{
    return JuceMessageThread::CallOnMessageThread(call);
}

// Asks `probe` on the message thread until it holds (at most `limit`).
bool WaitOnMessageThread(const std::function<bool()>& probe, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool done = false;
        if (!CalledOnMessageThread([&] { done = probe(); }))
            return false;
        if (done)
            return true;
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(ZephSoundStore, TheServedPacksAreListedAtStartAndAFreeOneGotInstallsItsBank)
{
    ZephTest::ScratchFolder served;
    const std::string archive = WriteZip(PackEntries("Loopback Bank"));
    WriteFile(served.Path() / "packs" / "loopback.zip", archive);
    WriteFile(served.Path() / "catalogue.json",
              "{\"packs\": [" +
                  CataloguePackJson(4242, "Loopback Bank", true, "packs/loopback.zip", archive.size(), Sha256(archive)) +
                  ", " + CataloguePackJson(4243, "Paid Bank", false, "packs/paid.zip", 10, std::string(64, 'c')) + "]}");
    ZephTest::LoopbackHttpServer server(served.Path());

    ZephTest::Vst3::HostContext host;
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);
    // The user's store settings, in the user's folder, before anything asks for the browser.
    const fs::path settings = fs::path(controller->GetUserFolder()) / "SoundStore.json";
    WriteFile(settings, "{\"catalogue_url\": \"" + server.Url("catalogue.json") + "\"}");
    SoundStoreController* store = nullptr;
    ASSERT_TRUE(CalledOnMessageThread(
        [&] { store = dynamic_cast<SoundStoreController*>(controller->Presets().GetBrowserController()); }));
    ASSERT_NE(store, nullptr) << "the product's browser is not the store";
    const fs::path library = fs::path(store->GetDatabasePath()).parent_path();

    std::vector<std::string> latest;
    EXPECT_TRUE(WaitOnMessageThread([&] {
        store->RefreshStoreLists();
        latest = store->GetLatestList();
        return latest.size() == 2;
    }));
    EXPECT_EQ(latest, (std::vector<std::string>{"Paid Bank", "Loopback Bank"}));
    EXPECT_EQ(server.RequestCount("catalogue.json"), 1);


    ASSERT_TRUE(CalledOnMessageThread([&] {
        store->SetStoreOpen(true);
        store->SelectPack("Loopback Bank");
        store->OnPackAction("Loopback Bank");
    }));
    EXPECT_TRUE(WaitOnMessageThread([&] { return store->GetPageState() == kPageInstalled; }));
    EXPECT_TRUE(fs::exists(library / "Loopback Bank.json"));
    EXPECT_TRUE(fs::exists(library / "Zeph V" / "User" / "Loopback Bank" / "Bright"));
    std::vector<std::string> banks;
    ASSERT_TRUE(CalledOnMessageThread([&] { banks = store->GetPackNames(2); }));
    EXPECT_NE(std::find(banks.begin(), banks.end(), "Loopback Bank"), banks.end());

    controller->terminate();
    controller->release();
    std::error_code code;
    fs::remove(settings, code);
    fs::remove(library / "Loopback Bank.json", code);
    fs::remove_all(library / "Zeph V" / "User" / "Loopback Bank", code);
}

} // namespace
