// The product controller's browser on the bundle's factory folder and a preset root of the test's
// own, with no timer tick driven by hand: the filter lists fill themselves once the first pass has
// written its rows, a preset another instance adds appears within the watch's period, and a
// database that cannot be opened still gives a browser that lists the presets and says why.

#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "support/TestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using ZephTest::BundleController;
using Kestova::WrapperLib::JuceMessageThread;
using Kestova::WrapperLib::PluginBrowserController;
using Kestova::WrapperLib::PresetManager;
using Kestova::JuceKestovaLib::NormalizePresetPath;
using Kestova::JuceKestovaLib::PresetBrowserController;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using ZephTest::OnMessageThread;

std::size_t FactoryPresetCount()
{
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZEPH_VST3_BUNDLE) / "Contents/preset/Zeph V/Factory"))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// Polls `ready` on the message thread until it answers true or `limit` has passed; answers the
// time it took, or a negative time when it never did.
double SecondsUntil(const std::function<bool(PluginBrowserController&)>& ready, PresetManager& presets, double limit)
{
    const auto start = Clock::now();
    for (;;) {
        bool done = false;
        OnMessageThread([&] {
            if (PluginBrowserController* browser = presets.GetBrowserController())
                done = ready(*browser);
        });
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (done)
            return elapsed;
        if (elapsed > limit)
            return -1.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

class ZephPresetRoot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);
    }
    void TearDown() override
    {
        controller->terminate();
        controller->release();
    }
    void CreateBrowser(const fs::path& database)
    {
        OnMessageThread([&] {
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->Presets().SetFactoryPresetFolder(
                NormalizePresetPath((fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset").string()));
            controller->CreateBrowserController(database.string(), {"Zeph V"}, false);
        });
    }

    ZephTest::Vst3::HostContext host;
    BundleController* controller = nullptr;
    ZephTest::ScratchFolder root;
};

bool ListsFilled(PluginBrowserController& browser)
{
    return !browser.GetModel().mResults.empty() && !browser.GetPacks().GetValues().empty() &&
           !browser.GetTypes().GetValues().empty() && !browser.GetDesigners().GetValues().empty() &&
           !browser.GetCharacteristics().GetValues().empty();
}

TEST_F(ZephPresetRoot, TheListsFillThemselvesAndAnotherInstancesPresetAppearsWithinTheWatchPeriod)
{
    const fs::path database = root.Path() / "db.db3";
    CreateBrowser(database);
    // The rows and the four lists come together, without any tick driven here.
    const double filled = SecondsUntil(ListsFilled, controller->Presets(), 10.0);
    ASSERT_GE(filled, 0.0) << "the filter lists stayed empty";
    std::size_t rows = 0;
    OnMessageThread([&] { rows = controller->Presets().GetBrowserController()->GetModel().mResults.size(); });
    EXPECT_EQ(rows, FactoryPresetCount());

    // Another instance (its own connection on the same file) adds a preset in a new bank, as its
    // save does.
    {
        PresetBrowserController other(database.string(), {"Zeph V"}, Kestova::JuceKestovaLib::kInstrumentZeph, "");
        PresetDataId id;
        id.mInstrumentId = Kestova::JuceKestovaLib::kInstrumentZeph;
        id.mName = "From The Other Instance";
        id.mPackName = "Other Bank";
        id.mType = "Keys";
        id.mSoundDesigner = "Someone";
        other.AddOrUpdatePreset(id, (root.Path() / "elsewhere").string(), 0, true);
        other.IncrementUpdateCounter();
    }
    const double seen = SecondsUntil(
        [](PluginBrowserController& browser) {
            const auto& banks = browser.GetPacks().GetValues();
            const auto& results = browser.GetModel().mResults;
            return std::find(banks.begin(), banks.end(), "Other Bank") != banks.end() &&
                   std::any_of(results.begin(), results.end(),
                               [](const auto& row) { return row.mIdentity.mName == "From The Other Instance"; });
        },
        controller->Presets(), 8.0);
    EXPECT_GE(seen, 0.0) << "the other instance's preset never appeared";
    EXPECT_LE(seen, 6.0);

    // Two banks added before the next start of the host: both appear.
    for (const char* bank : {"New Bank A", "New Bank B"}) {
        PresetData preset;
        preset.mId.mInstrumentId = Kestova::JuceKestovaLib::kInstrumentZeph;
        preset.mId.mName = std::string("In ") + bank;
        preset.mId.mPackName = bank;
        preset.mId.mType = "Keys";
        const fs::path file = root.Path() / "Zeph V" / "User" / bank / preset.mId.mName;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(PresetData::WritePresetFile(file, preset));
    }
    CreateBrowser(database);
    const double both = SecondsUntil(
        [](PluginBrowserController& browser) {
            const auto& banks = browser.GetPacks().GetValues();
            return std::find(banks.begin(), banks.end(), "New Bank A") != banks.end() &&
                   std::find(banks.begin(), banks.end(), "New Bank B") != banks.end();
        },
        controller->Presets(), 10.0);
    EXPECT_GE(both, 0.0) << "a new bank is missing from the list";
}

TEST_F(ZephPresetRoot, ADatabaseThatCannotBeOpenedStillGivesABrowserThatSaysWhy)
{
    const fs::path database = root.Path() / "db.db3";
    fs::create_directories(database); // a folder where the file should be
    CreateBrowser(database);
    std::string notice;
    std::string standIn;
    OnMessageThread([&] {
        PluginBrowserController* browser = controller->Presets().GetBrowserController();
        ASSERT_NE(browser, nullptr);
        notice = browser->GetDatabaseNotice();
        standIn = browser->GetDatabasePath();
    });
    EXPECT_EQ(notice, "database unavailable");
    EXPECT_NE(standIn, database.string());
    EXPECT_GE(SecondsUntil(ListsFilled, controller->Presets(), 10.0), 0.0);
    // The stand-in goes with the browser; the folder in the file's place is left as it was.
    controller->terminate();
    EXPECT_FALSE(fs::exists(fs::path(standIn).parent_path()));
    EXPECT_TRUE(fs::is_directory(database));
    EXPECT_TRUE(fs::is_empty(database));
    ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);
}

} // namespace
