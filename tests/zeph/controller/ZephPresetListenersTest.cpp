// What the preset manager's listeners hear, on the product controller with the bundle's
// description: a load, a Save As that makes the saved preset current, the first edit after a load
// (the modified mark), a rename of the current preset's file; each once per listener, in the
// order the views need, with the manager's current identity already in place. Messages posted
// from another thread arrive later on the message thread; a failing or leaving listener does not
// keep the others from hearing.

#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "support/vst3/BundleController.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using ZephTest::BundleController;
using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::PresetDataId;
using Kestova::JuceKestovaLib::PresetInfoEdit;
using Kestova::JuceKestovaLib::PresetLoader;
namespace fs = std::filesystem;

using ZephTest::OnMessageThread;

// Writes down what it hears as "changed:<current name>", "refresh", "manager" and
// "id:<name>/<part>/<variation>", and whether it heard it on the message thread.
class Recorder : public IPresetManager::IListener
{
public:
    explicit Recorder(IPresetManager& manager) : mManager(manager) {}

    void OnPresetManagerChanged() override { Hear("manager"); }
    void OnCurrentPresetChanged() override { Hear("changed:" + mManager.GetCurrentPresetId().mName); }
    void OnPresetRefresh() override { Hear("refresh"); }
    void OnCurrentPresetIdChanged(const PresetDataId& identity, std::int32_t part, std::int32_t variation) override
    {
        Hear("id:" + identity.mName + "/" + std::to_string(part) + "/" + std::to_string(variation));
    }

    std::vector<std::string> heard;
    bool offMessageThread = false;
    std::function<void()> onHear;

private:
    void Hear(const std::string& what)
    {
        heard.push_back(what);
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages == nullptr || !messages->isThisTheMessageThread())
            offMessageThread = true;
        if (onHear)
            onHear();
    }

    IPresetManager& mManager;
};

// The product controller counting what its own preset-manager hook hears, and where.
class ListeningController : public BundleController
{
public:
    void OnCurrentPresetChanged() override
    {
        BundleController::OnCurrentPresetChanged();
        ++changes;
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages == nullptr || !messages->isThisTheMessageThread())
            offMessageThread = true;
    }
    int changes = 0;
    bool offMessageThread = false;
};

class ZephPresetListeners : public ::testing::Test
{
protected:
    void SetUp() override
    {
        listening = new ListeningController();
        controller = listening;
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
            std::uint32_t index = 0;
            ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Filter_Freq", index));
            cutoff = MakeParamId(0, index);
            PresetDataId id;
            id.mPackName = "Pack";
            id.mInstrumentId = 51;
            for (const char* name : {"First", "Second"}) {
                id.mName = name;
                ASSERT_TRUE(controller->Presets().SaveCurrentPresetAs(id, 0, false));
            }
            recorder = std::make_unique<Recorder>(controller->Presets());
            controller->Presets().AddListener(recorder.get());
            // A second registration changes nothing: each listener hears once.
            controller->Presets().AddListener(recorder.get());
        });
    }
    void TearDown() override
    {
        OnMessageThread([&] { controller->Presets().RemoveListener(recorder.get()); });
        controller->terminate();
        controller->release();
    }

    // Runs `call` on the message thread and answers what the recorder heard meanwhile.
    std::vector<std::string> Hear(const std::function<void()>& call)
    {
        std::vector<std::string> heard;
        OnMessageThread([&] {
            recorder->heard.clear();
            call();
            heard = recorder->heard;
        });
        return heard;
    }

    int Load(const std::string& name)
    {
        return controller->Presets().LoadPresetFromFile("Zeph V/User/Pack/" + name);
    }

    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    BundleController* controller = nullptr;
    ListeningController* listening = nullptr;
    std::uint32_t cutoff = 0;
    std::unique_ptr<Recorder> recorder;
};

using Heard = std::vector<std::string>;

TEST_F(ZephPresetListeners, ALoadTellsTheChangeTheEndOfTheLoadAndTheFileThatCameIn)
{
    int result = -1;
    const Heard heard = Hear([&] { result = Load("Second"); });
    ASSERT_EQ(result, PresetLoader::kPrepared);
    // The edited preset changed (the current identity already the loaded one), the values are
    // all in place, and the browser's load announces the file.
    EXPECT_EQ(heard, (Heard{"changed:Second", "refresh", "changed:Second"}));
    EXPECT_FALSE(recorder->offMessageThread);

    // A load that does not happen tells nobody anything.
    EXPECT_EQ(Hear([&] { result = Load("Missing"); }), Heard{});
    EXPECT_EQ(result, PresetLoader::kNotFound);

    // A listener that left hears nothing more.
    OnMessageThread([&] { controller->Presets().RemoveListener(recorder.get()); });
    EXPECT_EQ(Hear([&] { Load("First"); }), Heard{});
}

TEST_F(ZephPresetListeners, SaveAsTellsOnlyWhenTheSavedPresetBecomesCurrent)
{
    PresetDataId id;
    id.mPackName = "Pack";
    id.mInstrumentId = 51;
    id.mName = "Aside";
    EXPECT_EQ(Hear([&] { ASSERT_TRUE(controller->Presets().SaveCurrentPresetAs(id, 0, false)); }), Heard{});
    id.mName = "Made Current";
    EXPECT_EQ(Hear([&] { ASSERT_TRUE(controller->Presets().SaveCurrentPresetAs(id, 0, true)); }),
              Heard{"changed:Made Current"});
}

TEST_F(ZephPresetListeners, TheFirstEditAfterALoadPutsTheModifiedMarkOn)
{
    Hear([&] { Load("First"); });
    bool modified = false;
    const Heard first = Hear([&] {
        controller->SetParamValue(10, cutoff, 0.1f);
        modified = controller->Presets().IsModified();
    });
    EXPECT_TRUE(modified);
    EXPECT_EQ(first, Heard{"id:First/0/-1"});
    // Further edits show nothing new: no message per knob step.
    EXPECT_EQ(Hear([&] { controller->SetParamValue(10, cutoff, 0.2f); }), Heard{});
    // The next load clears the mark, and the first edit after it tells again.
    Hear([&] { Load("Second"); });
    EXPECT_EQ(Hear([&] { controller->SetParamValue(10, cutoff, 0.3f); }), Heard{"id:Second/0/-1"});
}

TEST_F(ZephPresetListeners, RenamingTheCurrentPresetsFileRenamesTheCurrentPreset)
{
    Hear([&] { Load("First"); });
    Heard heard;
    OnMessageThread([&] {
        PluginBrowserController& browser = *controller->Presets().GetBrowserController();
        browser.RefreshResults(true, false);
        std::string key;
        for (const auto& row : browser.GetModel().mResults)
            if (row.mIdentity.mName == "First")
                key = std::to_string(row.mKey);
        ASSERT_FALSE(key.empty());
        PresetInfoEdit rename;
        rename.mName = "Renamed";
        recorder->heard.clear();
        ASSERT_TRUE(browser.updatePreset(rename, key, false, false, false));
        heard = recorder->heard;
    });
    EXPECT_EQ(heard, Heard{"changed:Renamed"});
    std::string edited;
    OnMessageThread([&] { edited = controller->Presets().GetEditedPresetId().mName; });
    EXPECT_EQ(edited, "Renamed");

    // A save of the current sound under its (new) name writes the renamed file, and no file under
    // the old name comes back.
    OnMessageThread([&] {
        ASSERT_TRUE(controller->Presets().SaveCurrentPresetAs(controller->Presets().GetEditedPresetId(), 0, false));
    });
    EXPECT_TRUE(fs::is_regular_file(root.Path() / "Zeph V" / "User" / "Pack" / "Renamed"));
    EXPECT_FALSE(fs::exists(root.Path() / "Zeph V" / "User" / "Pack" / "First"));
}

TEST_F(ZephPresetListeners, MessagesFromAnotherThreadArriveLaterOnTheMessageThread)
{
    Hear([&] { Load("Second"); });
    OnMessageThread([&] { recorder->heard.clear(); });
    IPresetManager& manager = controller->Presets();
    manager.PostMessageToListeners(IPresetManager::kMessagePresetManagerChanged);
    manager.PostMessageToListeners(3); // no such message: nobody hears it
    manager.PostMessageToListeners(IPresetManager::kMessageCurrentPresetChanged);
    // The message thread takes its queue in order: by the end of this call both were delivered.
    Heard heard;
    OnMessageThread([&] { heard = recorder->heard; });
    EXPECT_EQ(heard, (Heard{"manager", "changed:Second"}));
    EXPECT_FALSE(recorder->offMessageThread);
}

// The controller listens to its preset manager from initialisation on: a load made on the
// message thread and a change posted from another thread reach its hook, always on the message
// thread, once each.
TEST_F(ZephPresetListeners, TheControllerHearsEachChangeOfTheCurrentPresetOnTheMessageThread)
{
    int before = 0;
    OnMessageThread([&] { before = listening->changes; });
    Heard heard = Hear([&] { Load("Second"); });
    int afterLoad = 0;
    OnMessageThread([&] { afterLoad = listening->changes; });
    // As often as any other listener is told.
    EXPECT_EQ(afterLoad - before, static_cast<int>(std::count(heard.begin(), heard.end(), "changed:Second")));
    EXPECT_GT(afterLoad, before);
    controller->Presets().PostMessageToListeners(IPresetManager::kMessageCurrentPresetChanged);
    int afterPost = 0;
    OnMessageThread([&] { afterPost = listening->changes; });
    EXPECT_EQ(afterPost, afterLoad + 1);
    EXPECT_FALSE(listening->offMessageThread);
}

TEST_F(ZephPresetListeners, AFailingOrLeavingListenerDoesNotSilenceTheOthers)
{
    IPresetManager& manager = controller->Presets();
    Recorder leaving(manager);
    Recorder failing(manager);
    leaving.onHear = [&] { manager.RemoveListener(&leaving); };
    failing.onHear = [] { throw std::runtime_error("a view failed"); };
    OnMessageThread([&] {
        manager.AddListener(&leaving);
        manager.AddListener(&failing);
    });
    Heard heard;
    OnMessageThread([&] {
        recorder->heard.clear();
        manager.PostMessageToListeners(IPresetManager::kMessageCurrentPresetChanged);
        manager.PostMessageToListeners(IPresetManager::kMessageCurrentPresetChanged);
        heard = recorder->heard;
        manager.RemoveListener(&failing);
    });
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(leaving.heard.size(), 1u) << "it left after the first";
    EXPECT_EQ(failing.heard.size(), 2u);
}

} // namespace
