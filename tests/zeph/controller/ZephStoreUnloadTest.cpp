// The plug-in unloaded while its sound store downloads a pack: the host terminates and releases
// the instance and unloads the module (ModuleExit, dlclose) while the catalogue server has sent
// half the pack's archive and holds the rest back. The download is stopped before the module
// goes (the server sees its client hang up), no thread of the module is left behind, nothing the
// download posted runs afterwards (the host's run loop served after the unload, the process going
// on), and the store's temporary files are gone. Once with JUCE's own message thread, once with
// a host run loop driving it.

#include "BundleTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/SoundStoreSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"
#include "wrapperlib/src/VST3/ISoundStoreControl.h"

#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Kestova::WrapperLib::ISoundStoreControl;
using ZephTest::BundleCopy;
using ZephTest::LoopbackHttpServer;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::Query;
using ZephTest::Vst3::RunLoop;
namespace fs = std::filesystem;

using ZephTest::kClassId;
using ZephTest::ThreadCount;

// Waits (at most `seconds`) until `done` holds, serving the run loop when there is one.
bool WaitFor(const std::function<bool()>& done, RunLoop* loop, double seconds = 30.0)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        if (loop != nullptr)
            loop->Pump(5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> FilesBelow(const fs::path& folder, const std::string& containing)
{
    std::vector<std::string> found;
    std::error_code code;
    for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
        if (it->path().filename().string().find(containing) != std::string::npos)
            found.push_back(it->path().string());
    return found;
}

TEST(ZephStoreUnload, UnloadingWhileAPackDownloadsStopsTheDownloadBeforeTheModuleGoes)
{
    for (const bool hostLoop : {false, true}) {
        SCOPED_TRACE(hostLoop ? "a host run loop" : "JUCE's own message thread");
        BundleCopy bundle;
        ZephTest::ScratchFolder served;
        // Big enough that the stalled half is well under way (progress shown) and not the end.
        const std::string archive = SoundStoreTest::WriteZip(
            {{"Presets/Unload Bank.json", "{}"}, {"Presets/Zeph V/User/Unload Bank/noise", std::string(4 << 20, 'z')}});
        SoundStoreTest::WriteFile(served.Path() / "unload.zip", archive);
        SoundStoreTest::WriteFile(served.Path() / "catalogue.json",
                            "{\"packs\": [" +
                                SoundStoreTest::CataloguePackJson(77, "Unload Bank", true, "unload.zip", archive.size(),
                                                                  SoundStoreTest::Sha256(archive)) +
                                "]}");
        LoopbackHttpServer server(served.Path());
        server.SetBehaviour("unload.zip", LoopbackHttpServer::Behaviour::Stall);
        SoundStoreTest::WriteFile(bundle.UserFolder() / "SoundStore.json",
                            "{\"catalogue_url\": \"" + server.Url("catalogue.json") + "\"}");
        const int threadsBefore = ThreadCount();

        RunLoop loop;
        HostContext host("Zeph Probe", hostLoop ? &loop : nullptr);
        auto module = std::make_unique<PluginModule>(bundle.Module().string());
        ASSERT_TRUE(module->IsLoaded()) << module->Error();
        IPtr<IComponent> component = module->Create<IComponent>(kClassId);
        ASSERT_TRUE(component);
        ASSERT_EQ(component->initialize(&host), kResultOk);
        IPtr<ISoundStoreControl> store = Query<ISoundStoreControl>(component);
        ASSERT_TRUE(store) << "the plug-in offers no store control";

        int32 state = -1;
        double progress = 0.0;
        ASSERT_TRUE(WaitFor([&] { return store->getStorePackState("Unload Bank", state, progress) == kResultOk; },
                            hostLoop ? &loop : nullptr))
            << "the store never listed the served pack (catalogue asked " << server.RequestCount("catalogue.json")
            << " times)";
        EXPECT_EQ(state, 1) << "a free pack";
        ASSERT_EQ(store->pressStorePackAction("Unload Bank"), kResultOk);
        ASSERT_TRUE(WaitFor(
            [&] {
                return store->getStorePackState("Unload Bank", state, progress) == kResultOk && progress > 0.3 &&
                       server.RequestCount("unload.zip") == 1;
            },
            hostLoop ? &loop : nullptr))
            << "the download never got under way (state " << state << ", progress " << progress << ")";
        EXPECT_LT(progress, 0.9) << "the server holds half back";
        EXPECT_EQ(server.HangUps(), 0);

        // The host goes, the download still running.
        store = nullptr;
        EXPECT_EQ(component->terminate(), kResultOk);
        component = nullptr;
        module.reset();
        // The server's thread sees the hang-up at its next poll (every 10 ms).
        EXPECT_TRUE(WaitFor([&] { return server.HangUps() >= 1; }, hostLoop ? &loop : nullptr, 10.0))
            << "the download was still running when the module went";
        EXPECT_EQ(server.HangUps(), 1);
        // Whatever was posted for the download must find nothing now: the loop is served and the
        // process goes on for a while.
        for (int i = 0; i < 20; ++i)
            hostLoop ? loop.Pump(5) : (std::this_thread::sleep_for(std::chrono::milliseconds(5)), 0);
        EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= threadsBefore; }, nullptr, 10.0))
            << ThreadCount() - threadsBefore << " threads left after the unload";
        EXPECT_EQ(FilesBelow(bundle.DataHome(), ".download-"), std::vector<std::string>{});
        EXPECT_EQ(FilesBelow(bundle.DataHome(), "noise"), std::vector<std::string>{});
    }
}

} // namespace
