// The product screen's section tabs on the product controller (the committed GUI XML in the
// built bundle, built as the editor does): a click on a tab, delivered as JUCE mouse events, shows
// that page alone (its panels' accent rules on a snapshot) and writes the "Editor Page" parameter;
// the parameter changed by the controller shows its page; a new editor opens on the page the
// parameter holds.

#include "ScreenTestSupport.h"
#include "support/vst3/BundleController.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;
using ZephGuiTest::PixelProbe;

using ScreenTest::OnMessageThread;

// A left click in the middle of the component as JUCE delivers it (the pointer counts as over it).
void ClickPageButton(SmartComponent& component)
{
    const juce::Point<float> at(static_cast<float>(component.getWidth()) / 2.0f,
                                static_cast<float>(component.getHeight()) / 2.0f);
    const auto event = [&](juce::ModifierKeys mods) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &component, &component, juce::Time::getCurrentTime(), at,
                                juce::Time::getCurrentTime(), 1, false);
    };
    component.SetForcedHighlight(true);
    component.mouseEnter(event({}));
    component.mouseDown(event(juce::ModifierKeys::leftButtonModifier));
    component.mouseUp(event({}));
    component.mouseExit(event({}));
    component.SetForcedHighlight(false);
}

const char* const kPages[] = {"Oscillators", "Filter", "Modulation", "Arpeggiator", "Effects"};
const juce::Colour kTeal(0xFF3FD0C8u);
const juce::Colour kViolet(0xFFB38CFFu);
const juce::Colour kAmber(0xFFFF9F43u);
const juce::Colour kLitTab(0xFF1F4A4Au);

// The pixels that tell each page apart at 100 %: its tab lit, and one accent rule only it shows.
::testing::AssertionResult ShowsPage(juce::Component& screen, int page, const std::string& label)
{
    const juce::Image image = ZephGuiTest::Snapshot(screen);
    // 4 pixels inside the tab (64 wide, 4 apart, from x 176: tools/makegui/skin.py).
    const int tabX = 180 + page * 68;
    switch (page) {
    case 0:
        return ZephGuiTest::ProbePixels(image, {{"osc tab lit", tabX, 20, kLitTab}, {"spread rule", 840, 90, kViolet},
                                                {"oscillators rule", 32, 90, kTeal}}, label);
    case 1:
        return ZephGuiTest::ProbePixels(image, {{"filter tab lit", tabX, 20, kLitTab},
                                                {"envelopes rule", 464, 90, kTeal}}, label);
    case 2:
        return ZephGuiTest::ProbePixels(image, {{"mod tab lit", tabX, 20, kLitTab},
                                                {"matrix rule", 32, 360, kViolet}}, label);
    case 3:
        return ZephGuiTest::ProbePixels(image, {{"arp tab lit", tabX, 20, kLitTab},
                                                {"arpeggiator rule", 32, 90, kTeal},
                                                {"user scale rule", 684, 458, kViolet}}, label);
    default:
        return ZephGuiTest::ProbePixels(image, {{"effects tab lit", tabX, 20, kLitTab},
                                                {"effect slots rule", 32, 134, kAmber}}, label);
    }
}

class EditorPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        page = static_cast<std::uint32_t>(controller->ResolveParamName("Editor Page"));
        OnMessageThread([&] { controller->setComponentHandler(&handler); });
        Open();
    }
    void TearDown() override
    {
        OnMessageThread([&] {
            screen.reset();
            controller->setComponentHandler(nullptr);
        });
        controller->terminate();
        controller->release();
    }

    void Open()
    {
        OnMessageThread([&] {
            screen.reset();
            screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
            built = screen->Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                                  &controller->Presets(), controller->GetGuiPath(), 0);
        });
        ASSERT_TRUE(built) << screen->GetError();
    }

    // Which pages are visible, as their indices ("2": the modulation page alone).
    std::string Shown()
    {
        std::string text;
        OnMessageThread([&] {
            for (int i = 0; i < 5; ++i) {
                if (screen->GetBuilder()->FindComponent(std::string("Page ") + kPages[i])->isVisible())
                    text += std::to_string(i);
            }
        });
        return text;
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    std::uint32_t page = 0;
    bool built = false;
};

TEST_F(EditorPages, AClickOnATabShowsItsPageAloneAndTheParameterFollows)
{
    EXPECT_EQ(Shown(), "0");
    EXPECT_FLOAT_EQ(controller->GetParamFloat(page), 0.0f);
    OnMessageThread([&] { EXPECT_TRUE(ShowsPage(*screen, 0, "opened")); });
    for (const int i : {3, 1, 4, 2, 0}) {
        OnMessageThread([&] { ClickPageButton(*screen->GetBuilder()->FindComponent(std::string("Page ") + kPages[i] + " Tab")); });
        EXPECT_EQ(Shown(), std::to_string(i)) << kPages[i];
        EXPECT_FLOAT_EQ(controller->GetParamFloat(page), static_cast<float>(i) / 4.0f) << kPages[i];
        OnMessageThread([&] { EXPECT_TRUE(ShowsPage(*screen, i, std::string("clicked-") + kPages[i])); });
    }
}

TEST_F(EditorPages, TheParameterChoosesThePageAndANewEditorOpensOnIt)
{
    OnMessageThread([&] { controller->SetParamValue(kChangeFromController, page, ParamValue(0.5f)); });
    EXPECT_EQ(Shown(), "2");
    OnMessageThread([&] { EXPECT_TRUE(ShowsPage(*screen, 2, "set-by-controller")); });
    Open();
    EXPECT_EQ(Shown(), "2");
    OnMessageThread([&] { EXPECT_TRUE(ShowsPage(*screen, 2, "reopened")); });
}

} // namespace
