// The editor's build binds widgets by parameter name only: a fixture screen built by the product's
// builder on the bundle's controller fails on a name the instrument does not have (a number too),
// naming the name, whether it was asked as an internal parameter, and the widget; a known name
// builds.

#include "ScreenTestSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Steinberg;
using ScreenTest::OnMessageThread;

struct Case
{
    const char* name;
    const char* widget;
    const char* error; // empty: the screen builds
};

TEST(EditorParamNames, AnUnknownNameFailsTheBuildNamingItsWidget)
{
    const Case cases[] = {
        {"a known name", R"(<softknob title="Cut" param="Filter_Freq" x="0" y="0" w="40" h="40"/>)", ""},
        {"an unknown name", R"(<softknob title="Cut" param="No_Such_Param" x="0" y="0" w="40" h="40"/>)",
         "Vst Parameter (name:No_Such_Param,idx:4294967295) not defined for component Cut"},
        {"an unknown internal name",
         R"(<softknob title="Cut" param="No_Such_Param" internal="1" x="0" y="0" w="40" h="40"/>)",
         "Internal Parameter (name:No_Such_Param,idx:4294967295) not defined for component Cut"},
        {"a number is no name", R"(<softknob title="Cut" param="5" x="0" y="0" w="40" h="40"/>)",
         "Vst Parameter (name:5,idx:4294967295) not defined for component Cut"},
    };
    ZephTest::Vst3::HostContext host;
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    ZephTest::ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.Path() / "gui.xml").string();
        ZephTest::WriteFile(path, std::string("<rootnode><components x=\"0\" y=\"0\" w=\"200\" h=\"100\">") + c.widget
                                      + "</components></rootnode>");
        bool built = false;
        std::string error;
        OnMessageThread([&] {
            Kestova::Zeph::ZephEditorScreen screen;
            built = screen.Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                                 &controller->Presets(), path, 0);
            error = screen.GetError();
        });
        if (*c.error == 0) {
            EXPECT_TRUE(built) << error;
        } else {
            EXPECT_FALSE(built);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    controller->terminate();
    controller->release();
}

} // namespace
