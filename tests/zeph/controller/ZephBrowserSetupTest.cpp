// The preset browser's set-up from the editor's file: which instruments it browses and where its
// database lies.

#include "basictools/Exception.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "support/TestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "zeph/src/controller/ZephController.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestova::WrapperLib;

// Opens the inherited set-up to the test without initialize(): Prepare supplies the inputs,
// SetupBrowserDatabase does the work, and Browser shows what it left behind.
class SetupController : public Kestova::Zeph::ZephController
{
public:
    // Call this before SetupBrowserDatabase or Browser, since Browser dereferences the manager
    // made here. Each call replaces the manager, so no browser is carried over from an earlier
    // one.
    void Prepare(const std::string& guiPath, const std::string& presetRoot)
    {
        mGUIXML = guiPath;
        mPresetManager = std::make_unique<PresetManager>(*this);
        mPresetManager->SetPresetRootFolder(presetRoot);
    }
    const PluginBrowserController* Browser() const { return mPresetManager->GetBrowserController(); }
};

TEST(BrowserSetup, TheEditorsFileNamesTheBrowsedInstruments)
{
    ZephTest::ScratchFolder scratch;
    const std::string product = Kestova::JuceKestovaLib::GetInstrumentName(51);
    // A full name beside a short one: the expected list holds both exactly as the file spells
    // them, so neither form is converted to the other.
    const std::string otherFull = Kestova::JuceKestovaLib::GetInstrumentFullName(28);
    ASSERT_FALSE(product.empty());
    struct Case
    {
        const char* name;
        std::string content; // empty: no file
        // What SetupBrowserDatabase returns. It is false without a root element or a file, though
        // a browser is made all the same. Not read when an error is expected.
        bool answer;
        std::vector<std::string> names;
        // Part of the expected exception text; when empty, the set-up must return normally.
        std::string error;
    };
    const Case cases[] = {
        {"no database element", "<rootnode/>", true, {product}, ""},
        {"database without instruments", "<rootnode><database/></rootnode>", true, {product}, ""},
        {"short and full names", "<rootnode><database instruments=\"" + product + "," + otherFull + "\"/></rootnode>", true,
         {product, otherFull}, ""},
        {"an unknown name", "<rootnode><database instruments=\"" + product + ",Nobody\"/></rootnode>", false, {},
         "Error: Unknown instrument name 'Nobody' in gui xml. "},
        {"no root element", "<other/>", false, {product}, ""},
        {"no file", "", false, {product}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string gui = scratch / "zeph_vst3_gui.xml";
        // The cases share one folder: without this, "no file" would still find the <other/>
        // written by the case before it.
        std::filesystem::remove(gui);
        if (!c.content.empty())
            ZephTest::WriteFile(gui, c.content);
        // Reference counted, so it is held by a raw pointer and given up through release() at the
        // end of the case.
        auto* controller = new SetupController();
        controller->Prepare(gui, scratch.Path().string());
        if (!c.error.empty())
        {
            try
            {
                controller->SetupBrowserDatabase();
                ADD_FAILURE() << "no exception";
            }
            catch (const Kestova::CException& error)
            {
                EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
            }
            // An unknown name leaves no browser at all, unlike a missing file, which falls back to
            // the product.
            EXPECT_EQ(controller->Browser(), nullptr);
        }
        else
        {
            EXPECT_EQ(controller->SetupBrowserDatabase(), c.answer);
            // Without the file the browser still exists, on the product alone: program changes
            // and hardware browsing need one.
            ASSERT_NE(controller->Browser(), nullptr);
            EXPECT_EQ(controller->Browser()->GetInstrumentNames(), c.names);
            // The database lies directly in the preset root handed to Prepare.
            EXPECT_EQ(controller->Browser()->GetDatabasePath(), (scratch.Path() / "db.db3").string());
            EXPECT_NE(controller->Browser()->FindPlaylistController(), nullptr);
        }
        controller->release();
    }
}

// The database, its songs and the folders' pass wait for the first use of the browser: a host's
// load of the plug-in makes none of them.
TEST(BrowserSetup, AnInitialisedPlugInMakesItsBrowserOnFirstUse)
{
    ZephTest::Vst3::RunLoop loop;
    ZephTest::Vst3::HostContext host("Zeph Test", &loop);
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);
    const PluginBrowserController* first = nullptr;
    ASSERT_TRUE(JuceMessageThread::CallOnMessageThread([&] {
        // Has to come before GetBrowserController, which makes the browser as a side effect.
        EXPECT_FALSE(controller->Presets().HasBrowser());
        first = controller->Presets().GetBrowserController();
        EXPECT_TRUE(controller->Presets().HasBrowser());
        // A second request returns the same object, so the browser is made once.
        EXPECT_EQ(controller->Presets().GetBrowserController(), first);
    }));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->FindPlaylistController(), nullptr);
    controller->terminate();
    controller->release();
}

// A browser given before the first use replaces the deferred one, which is never made.
TEST(BrowserSetup, ABrowserGivenFirstReplacesTheDeferredOne)
{
    ZephTest::ScratchFolder scratch;
    ZephTest::Vst3::RunLoop loop;
    ZephTest::Vst3::HostContext host("Zeph Test", &loop);
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);
    const std::string database = (scratch.Path() / "db.db3").string();
    ASSERT_TRUE(JuceMessageThread::CallOnMessageThread([&] {
        // Nothing may ask for the browser before this call, as asking would already make the
        // deferred one.
        controller->CreateBrowserController(database, {"Zeph V"}, false);
        // A failed ASSERT here leaves only the lambda, so terminate and release below still run.
        ASSERT_NE(controller->Presets().GetBrowserController(), nullptr);
        // The scratch path tells the given browser from the deferred one.
        EXPECT_EQ(controller->Presets().GetBrowserController()->GetDatabasePath(), database);
        controller->Presets().SetBrowserController(nullptr);
        // Were the deferred browser still pending, this request would make it; null shows that it
        // was dropped for good.
        EXPECT_EQ(controller->Presets().GetBrowserController(), nullptr);
    }));
    controller->terminate();
    controller->release();
}

} // namespace
