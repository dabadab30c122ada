// The developer toolbar on the product's screen: a GUI XML that declares it ("debugtoolbar")
// gets it over the top of the screen; an Alt-click selects a built widget and shows its bounds
// and parameter; after a move, Save writes the widget's new position into that GUI XML file.
// The product's own screen declares no toolbar.

#include "ScreenTestSupport.h"
#include "support/vst3/BundleController.h"
#include "basictools/xml/XmlTools.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::DebugToolbar;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

using ScreenTest::OnMessageThread;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DeveloperToolbar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
    }
    void TearDown() override
    {
        OnMessageThread([&] { screen.reset(); });
        controller->terminate();
        controller->release();
    }
    bool Build(const std::string& path)
    {
        bool built = false;
        OnMessageThread([&] {
            screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
            built = screen->Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                                  &controller->Presets(), path, 0);
        });
        return built;
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    ZephTest::ScratchFolder work;
};

TEST_F(DeveloperToolbar, TheProductScreenHasNone)
{
    ASSERT_TRUE(Build(controller->GetGuiPath())) << screen->GetError();
    EXPECT_EQ(screen->GetDeveloperToolbar(), nullptr);
}

TEST_F(DeveloperToolbar, AnAltClickedWidgetMovedAndSavedLandsInTheGuiFile)
{
    std::string text = ReadText(controller->GetGuiPath());
    const std::string shared = "<sharedcomponents>";
    const auto at = text.find(shared);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + shared.size(), "\n    <debugtoolbar/>");
    const std::string path = (work.Path() / "gui.xml").string();
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_TRUE(Build(path)) << screen->GetError();

    OnMessageThread([&] {
        DebugToolbar* toolbar = screen->GetDeveloperToolbar();
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(toolbar->getBounds(), juce::Rectangle<int>(0, 0, screen->getWidth(), 60));
        SmartComponent* knob = screen->GetBuilder()->FindComponent("Filter_Res");
        ASSERT_NE(knob, nullptr);
        toolbar->onSmartComponentClicked(
            knob, ZephGuiTest::MouseEventBuilder(*knob).At(5, 5).Modifiers(juce::ModifierKeys::altModifier).Build());
        EXPECT_EQ(toolbar->GetSelectedComponent(), knob);
        EXPECT_EQ(toolbar->GetMover()->FindEditor("title")->GetEditor().getText(), "Filter_Res");
        // (The parameter row names the parameter as the controller's parameter model does.)
        EXPECT_EQ(toolbar->GetParamEditor()->GetCurrentParamName(), "Filter Resonance");
        knob->setTopLeftPosition(knob->getX() + 7, knob->getY());
        const int x = knob->getX();
        SmartComponent* save = toolbar->GetToolButtons()[0].get();
        screen->onSmartComponentClicked(save, ZephGuiTest::MouseEventBuilder(*save).At(5, 5).Build());
        // The element of that title in the rewritten file carries the new x.
        const std::string saved = ReadText(path);
        const auto element = saved.find("title=\"Filter_Res\"");
        ASSERT_NE(element, std::string::npos);
        const std::string line = saved.substr(element, saved.find('>', element) - element);
        EXPECT_NE(line.find("x=\"" + std::to_string(x) + "\""), std::string::npos) << line;
    });
}

} // namespace
