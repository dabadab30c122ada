// The built plug-in reads its macro mapping file from the bundle: eight macros with their
// default macros and no consistency error; a broken file is logged and the plug-in still starts
// with its eight macros.
#include "BundleTestSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ZephTest::BundleCopy;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::Query;

struct Started
{
    std::string log;
    std::vector<std::string> macroTitles;
    bool initialised = false;
};

// One session with the parameters category logged to standard output; `mappingFile` (when
// given) replaces the bundle's.
Started Start(const std::string& mappingFile)
{
    BundleCopy bundle("LogInRelease 1\nparameters info\n");
    if (!mappingFile.empty())
        ZephTest::WriteFile(bundle.Contents() / "resources" / "mapping.pref.xml", mappingFile);
    Started started;
    testing::internal::CaptureStdout();
    {
        PluginModule module(bundle.Module().string());
        HostContext host;
        IPtr<IComponent> component = module.IsLoaded() ? module.Create<IComponent>("vtsKVASIZephProc") : nullptr;
        started.initialised = component && component->initialize(&host) == kResultOk;
        if (started.initialised) {
            auto controller = Query<IEditController>(component);
            for (int32 index = 0; controller && index < controller->getParameterCount(); ++index) {
                ParameterInfo info{};
                controller->getParameterInfo(index, info);
                const std::string title = ZephTest::HostText(info.title);
                if (title.rfind("Macro ", 0) == 0)
                    started.macroTitles.push_back(title);
            }
            component->terminate();
        }
    }
    started.log = testing::internal::GetCapturedStdout();
    return started;
}

TEST(ZephMacroFile, TheBundlesFileGivesTheEightMacrosTheirDefaults)
{
    const Started started = Start("");
    ASSERT_TRUE(started.initialised) << started.log;
    EXPECT_EQ(started.macroTitles, (std::vector<std::string>{"Macro 1", "Macro 2", "Macro 3", "Macro 4", "Macro 5",
                                                             "Macro 6", "Macro 7", "Macro 8"}));
    // Eight families that say what each macro offers, then the eight built in.
    EXPECT_NE(started.log.find("/mapping.pref.xml: 16 families, 8 default macros"), std::string::npos) << started.log;
    for (const char* fault : {"refused", "Couldn't find parameter", "These numbers should be equal",
                              "macro parameters defined in the XML", "No param mapping file", "are left out"})
        EXPECT_EQ(started.log.find(fault), std::string::npos) << fault << "\n" << started.log;
}

TEST(ZephMacroFile, ABrokenFileIsLoggedAndThePluginStarts)
{
    const Started started = Start("<rootnode><block name=\"b\" nbblock=\"99999\"><param name=\"p\"/></block></rootnode>");
    ASSERT_TRUE(started.initialised) << started.log;
    EXPECT_EQ(started.macroTitles.size(), 8u);
    EXPECT_NE(started.log.find("The mapping file was refused, the macros have no default targets"), std::string::npos)
        << started.log;
    EXPECT_NE(started.log.find("nbblock 99999 of node block is above 64"), std::string::npos) << started.log;
}

} // namespace
