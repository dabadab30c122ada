// The product screen's header (the committed GUI XML in the built bundle, on the product controller
// with its engine). The output meters: while a note plays, the engine's output levels reach them
// and their bars light over the track; in the silence after it they fall back to the bare track.
// The message line: the widget under the pointer, or dragged, is named over the logo and tabs (the
// header's description mode; its value is the bubble's), and the line goes when the pointer leaves. Probed in snapshots of the header.

#include "ScreenTestSupport.h"
#include "support/vst3/ProcessingRate.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/MessageManager.h"
#include "jucekestovalib/src/widgets/instrument/VuMeterCompanions.h"
#include "jucekestovalib/src/widgets/instrument/VuMeterViews.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::BrowserToolbarPreset;
using Kestova::JuceKestovaLib::MessageManager;
using Kestova::JuceKestovaLib::VuMeterClip;
using Kestova::JuceKestovaLib::SoftVuMeter;
using Kestova::JuceKestovaLib::VuMeterPeakDisplay;
using Kestova::JuceKestovaLib::DeclarativeUI::IViewControlled;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

using ZephTest::kRate;
using ZephTest::kBlock;

const juce::Colour kMeterTeal(0xFF25807Bu);  // the bars below -18 dBFS
const juce::Colour kTrack(0xFF2E343Cu); // their tracks ("COL_TRACK")
const juce::Colour kLine(0xFF1F4A4Au);  // the message line ("COL_BTNON")
const juce::Colour kHead(0xFF181B20u);  // the header ("COL_HEAD")

using ScreenTest::OnMessageThread;

TEST(OutputMetersThroughController, TheHeadersMetersLightWhileANotePlaysAndFallInTheSilence)
{
    ZephTest::Vst3::HostContext host;
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    SmartComponent* header = nullptr;
    SoftVuMeter* meters[2] = {};
    VuMeterPeakDisplay* readout = nullptr;
    bool built = false;
    OnMessageThread([&] {
        screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
        built = screen->Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                              &controller->Presets(), controller->GetGuiPath(), 0);
        if (!built)
            return;
        header = screen->GetBuilder()->FindComponent("Header");
        meters[0] = dynamic_cast<SoftVuMeter*>(screen->GetBuilder()->FindComponent("Output L Meter"));
        meters[1] = dynamic_cast<SoftVuMeter*>(screen->GetBuilder()->FindComponent("Output R Meter"));
        readout = dynamic_cast<VuMeterPeakDisplay*>(screen->GetBuilder()->FindComponent("Output Peak"));
        // Shown as in a host's window: the meters' timers run only while they show.
        screen->addToDesktop(0);
        screen->setVisible(true);
        // The editor is shown: the engine's outputs for it are delivered.
        controller->SetGUIVisible(true);
    });
    ASSERT_TRUE(built) << screen->GetError();
    ASSERT_NE(header, nullptr);
    ASSERT_NE(meters[0], nullptr);
    ASSERT_NE(meters[1], nullptr);
    ASSERT_NE(readout, nullptr);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
    ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
    ASSERT_EQ(controller->setActive(true), kResultOk);
    ASSERT_EQ(controller->setProcessing(true), kResultOk);

    // Renders `seconds` (A3 held from the first block when `note`), delivering the engine's values
    // after each block as the controller's timer does and running a meter tick for every 40 ms
    // rendered (the meters' own timer adds its ticks in real time).
    ZephTest::Vst3::ProcessDataBuilder data(kBlock);
    double rendered = 0.0;
    double nextTick = 0.0;
    // The largest sample of each channel in the last block rendered (what the engine reports).
    float blockPeak[2] = {};
    // Whether each meter's timer ran just after a delivery while the note played: a level under
    // the shown one starts it, and the meter stops it again once at rest, however soon the real
    // ticks bring it there on a slow machine.
    bool tickedWhilePlaying[2] = {};
    const auto render = [&](double seconds, bool note) {
        for (int block = 0; block < static_cast<int>(seconds * kRate / kBlock); ++block) {
            data.inputEvents.Clear();
            if (note && block == 0)
                data.inputEvents.AddNoteOn(0, 57, 0.9f);
            if (!note && block == 0)
                data.inputEvents.AddNoteOff(0, 57);
            ASSERT_EQ(controller->process(data.Block(kBlock, false, kRate)), kResultOk);
            for (std::size_t c = 0; c < 2; ++c) {
                blockPeak[c] = 0.0f;
                for (std::size_t f = 0; f < static_cast<std::size_t>(kBlock); ++f)
                    blockPeak[c] = std::max(blockPeak[c], std::abs(data.OutputSample(0, c, f)));
            }
            rendered += kBlock / kRate;
            OnMessageThread([&] {
                controller->DeliverEngineParamUpdates();
                for (int m = 0; m < 2 && note; ++m)
                    tickedWhilePlaying[m] = tickedWhilePlaying[m] || meters[m]->isTimerRunning();
                for (; nextTick <= rendered; nextTick += SoftVuMeter::kStepMs / 1000.0)
                    for (SoftVuMeter* meter : meters)
                        meter->Step();
            });
        }
    };
    // A quarter up each bar (its base zone), in the header's coordinates: lit from about -43 dBFS.
    const auto probes = [&](juce::Colour expected) {
        juce::Image image;
        juce::Point<int> at[2];
        OnMessageThread([&] {
            image = ZephGuiTest::Snapshot(*header);
            for (int m = 0; m < 2; ++m) {
                const juce::Rectangle<int> bar = header->getLocalArea(meters[m]->getParentComponent(),
                                                                      meters[m]->getBounds());
                at[m] = {bar.getX() + bar.getWidth() / 5, bar.getBottom() - bar.getHeight() / 4};
            }
        });
        return ZephGuiTest::ProbePixels(image, {{"left bar", at[0].x, at[0].y, expected, 6},
                                                {"right bar", at[1].x, at[1].y, expected, 6}},
                                        expected == kMeterTeal ? "playing" : "silent");
    };

    EXPECT_TRUE(probes(kTrack)) << "nothing plays yet";
    render(0.5, true);
    float levels[2] = {};
    OnMessageThread([&] {
        for (int m = 0; m < 2; ++m)
            levels[m] = meters[m]->GetDisplayed();
    });
    // The meters' scale gives 0.3 at -30 dBFS; the note peaks at about -21 dBFS.
    EXPECT_GT(levels[0], 0.3f);
    EXPECT_GT(levels[1], 0.3f);
    EXPECT_TRUE(probes(kMeterTeal));
    // The readout, once its reset time has passed, shows the louder channel's peak as rendered.
    std::string text;
    OnMessageThread([&] {
        readout->timerCallback();
        text = readout->GetText();
    });
    const double rendered_dB = 20.0 * std::log10(static_cast<double>(std::max(blockPeak[0], blockPeak[1])));
    EXPECT_NEAR(std::atof(text.c_str()), rendered_dB, 0.06) << text;
    EXPECT_NE(text.find(" dB"), std::string::npos) << text;
    EXPECT_TRUE(tickedWhilePlaying[0] && tickedWhilePlaying[1]) << "the meters tick while the note plays";

    render(2.5, false);
    OnMessageThread([&] {
        for (int m = 0; m < 2; ++m)
            levels[m] = meters[m]->GetDisplayed();
    });
    // (The fall's last step may leave a rounding residue, far under a pixel.)
    EXPECT_LT(levels[0], 1e-3f);
    EXPECT_LT(levels[1], 1e-3f);
    EXPECT_TRUE(probes(kTrack)) << "the bars and their peak marks have fallen";
    bool ticking[2] = {};
    OnMessageThread([&] {
        for (int m = 0; m < 2; ++m)
            ticking[m] = meters[m]->isTimerRunning();
    });
    EXPECT_FALSE(ticking[0] || ticking[1]) << "an idle editor's meters stop their timers";

    controller->setProcessing(false);
    controller->setActive(false);
    OnMessageThread([&] {
        controller->SetGUIVisible(false);
        screen.reset();
    });
    controller->terminate();
    controller->release();
}

// The main menu's "Meter Peak Reset" sub-menu (the settings button clicked, the menu answered
// through the toolbar's menu seam): its four settings in mode order with the current one ticked;
// each one chosen sets the header's clip lights and peak readout to its reset (Hold: none).
TEST(MeterPeakResetThroughMainMenu, EachSettingChosenInTheMainMenuSetsTheClipLightsAndReadoutReset)
{
    ZephTest::Vst3::HostContext host;
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    BrowserToolbarPreset* toolbar = nullptr;
    VuMeterClip* clips[2] = {};
    VuMeterPeakDisplay* readout = nullptr;
    bool built = false;
    OnMessageThread([&] {
        screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
        built = screen->Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                              &controller->Presets(), controller->GetGuiPath(), 0);
        if (!built)
            return;
        toolbar = dynamic_cast<BrowserToolbarPreset*>(screen->GetBuilder()->FindComponent("Preset Toolbar"));
        clips[0] = dynamic_cast<VuMeterClip*>(screen->GetBuilder()->FindComponent("Output L Clip"));
        clips[1] = dynamic_cast<VuMeterClip*>(screen->GetBuilder()->FindComponent("Output R Clip"));
        readout = dynamic_cast<VuMeterPeakDisplay*>(screen->GetBuilder()->FindComponent("Output Peak"));
    });
    ASSERT_TRUE(built) << screen->GetError();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(toolbar->GetSettingsButton(), nullptr);
    ASSERT_NE(clips[0], nullptr);
    ASSERT_NE(clips[1], nullptr);
    ASSERT_NE(readout, nullptr);

    struct Setting
    {
        const char* text;
        bool automatic;
        int clipMs;
        int readoutMs;
    };
    // From the default (1.5 s) to each other setting and back; Hold leaves the readout's time.
    const Setting settings[] = {
        {"3 s", true, 3000, 3000}, {"200 ms", true, 200, 0},  {"Hold", false, 0, 0},
        {"1.5 s", true, 1500, 1500}, {"Hold", false, 0, 1500}, {"3 s", true, 3000, 3000},
    };
    std::string current = "1.5 s";
    for (const Setting& setting : settings) {
        std::vector<std::string> offered;
        std::string ticked;
        BrowserToolbarPreset::SetMenuRunner([&](juce::PopupMenu& menu, BrowserToolbarPreset&,
                                                BrowserToolbarPreset::MenuKind kind) {
            if (kind != BrowserToolbarPreset::MenuKind::kMain)
                return 0;
            int chosen = 0;
            for (juce::PopupMenu::MenuItemIterator top(menu); top.next();) {
                const juce::PopupMenu::Item& item = top.getItem();
                if (item.text != "Meter Peak Reset" || item.subMenu == nullptr)
                    continue;
                for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();) {
                    offered.push_back(sub.getItem().text.toStdString());
                    if (sub.getItem().isTicked)
                        ticked += sub.getItem().text.toStdString();
                    if (sub.getItem().text == setting.text)
                        chosen = sub.getItem().itemID;
                }
            }
            return chosen;
        });
        OnMessageThread([&] {
            Kestova::JuceKestovaLib::Button& button = *toolbar->GetSettingsButton();
            button.SetForcedHighlight(true);
            ZephGuiTest::MouseEventBuilder(button).Click(4, 4);
            button.SetForcedHighlight(false);
        });
        EXPECT_EQ(offered, (std::vector<std::string>{"200 ms", "Hold", "1.5 s", "3 s"})) << setting.text;
        EXPECT_EQ(ticked, current) << "the setting in force is ticked";
        OnMessageThread([&] {
            for (VuMeterClip* clip : clips) {
                EXPECT_EQ(clip->IsAutomaticReset(), setting.automatic) << setting.text;
                EXPECT_EQ(clip->GetResetTime(), setting.clipMs) << setting.text;
            }
            EXPECT_EQ(readout->IsAutomaticReset(), setting.automatic && setting.readoutMs != 0) << setting.text;
            EXPECT_EQ(readout->GetResetTime(), setting.readoutMs) << setting.text;
        });
        current = setting.text;
    }
    BrowserToolbarPreset::SetMenuRunner({});
    EXPECT_EQ(BrowserToolbarPreset::SettingValue(0, 4), 0.0f);
    EXPECT_FLOAT_EQ(BrowserToolbarPreset::SettingValue(2, 4), 2.0f / 3.0f);
    EXPECT_EQ(BrowserToolbarPreset::SettingValue(3, 4), 1.0f);
    EXPECT_EQ(BrowserToolbarPreset::SettingValue(0, 1), 0.0f);

    OnMessageThread([&] { screen.reset(); });
    controller->terminate();
    controller->release();
}

// Delivers pointer events to the window of `component` at its point `at` as the windowing system
// does (the display's pointer moves too, which JUCE reads for hovering): a move, or with `press`
// a press there.
void PointerAt(juce::Component& component, juce::Point<int> at, juce::ModifierKeys mods)
{
    juce::ComponentPeer* peer = component.getPeer();
    ASSERT_NE(peer, nullptr);
    const juce::Point<float> position = peer->getComponent().getLocalPoint(&component, at).toFloat();
    juce::Desktop::setMousePosition(peer->localToGlobal(position).roundToInt());
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 20;
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

TEST(MessageLineThroughController, TheWidgetUnderThePointerOrDraggedIsNamedInTheHeader)
{
    ZephTest::Vst3::HostContext host;
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    SmartComponent* header = nullptr;
    SmartComponent* knob = nullptr;
    MessageManager* manager = nullptr;
    bool built = false;
    bool windowed = false;
    OnMessageThread([&] {
        screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
        built = screen->Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                              &controller->Presets(), controller->GetGuiPath(), 0);
        if (!built || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;
        header = screen->GetBuilder()->FindComponent("Header");
        knob = screen->GetBuilder()->FindComponent("Filter Cutoff");
        manager = dynamic_cast<MessageManager*>(screen->GetBuilder()->FindComponent("Message Manager"));
        screen->setTopLeftPosition(0, 0);
        screen->setVisible(true);
        screen->addToDesktop(0);
        windowed = screen->getPeer() != nullptr;
    });
    ASSERT_TRUE(built) << screen->GetError();
    if (!windowed) {
        OnMessageThread([&] { screen.reset(); });
        controller->terminate();
        controller->release();
        GTEST_SKIP() << "no X display";
    }
    ASSERT_NE(header, nullptr);
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(manager, nullptr);

    // The cutoff knob lives on the filter page; the pointer then rests on an empty spot of the header.
    OnMessageThread([&] {
        SmartComponent* tab = screen->GetBuilder()->FindComponent("Page Filter Tab");
        ASSERT_NE(tab, nullptr);
        const juce::Point<int> centre = tab->getLocalBounds().getCentre();
        PointerAt(*tab, centre, {});
        PointerAt(*tab, centre, juce::ModifierKeys::leftButtonModifier);
        PointerAt(*tab, centre, {});
        PointerAt(*header, {170, 50}, {});
    });
    ASSERT_TRUE(knob->isShowing()) << "the filter tab shows the filter page";

    // What the line shows, whether it shows, and its colour at its right end (clear of the text).
    struct Seen
    {
        std::string text;
        bool visible = false;
        juce::Image image;
    };
    const auto look = [&] {
        Seen seen;
        OnMessageThread([&] {
            seen.text = manager->GetMessageLine().GetText();
            seen.visible = manager->GetMessageLine().isVisible();
            // The line lies on the screen over the header: the screen's pixels there.
            seen.image = screen->createComponentSnapshot(screen->getLocalArea(header, header->getLocalBounds()), true,
                                                          1.0f);
        });
        return seen;
    };
    const auto valueText = [&] {
        std::string text;
        OnMessageThread([&] { dynamic_cast<IViewControlled*>(knob)->GetParamValueText(text, -1); });
        return text;
    };
    // The line's right end, under the header's toolbar.
    const juce::Point<int> lineEnd{990, 48};

    const Seen before = look();
    EXPECT_FALSE(before.visible);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(before.image, {{"header", lineEnd.x, lineEnd.y, kHead, 2}}, "no-line"));

    OnMessageThread([&] { PointerAt(*knob, knob->getLocalBounds().getCentre(), {}); });
    const Seen hovered = look();
    EXPECT_TRUE(hovered.visible);
    EXPECT_EQ(hovered.text, "Filter Cutoff");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(hovered.image, {{"line", lineEnd.x, lineEnd.y, kLine, 2}}, "hovered"));

    // A drag up the knob: the line, refreshed every 50 ms, keeps naming it.
    const std::string start = valueText();
    OnMessageThread([&] {
        const juce::Point<int> centre = knob->getLocalBounds().getCentre();
        PointerAt(*knob, centre, juce::ModifierKeys::leftButtonModifier);
        for (int dy = 5; dy <= 30; dy += 5)
            PointerAt(*knob, centre.translated(0, -dy), juce::ModifierKeys::leftButtonModifier);
    });
    const std::string moved = valueText();
    EXPECT_NE(moved, start) << "the drag moved the cutoff";
    std::string shown;
    // (Up to 10 s: on a loaded machine the refresh's timer can come late.)
    OnMessageThread([&] { shown = manager->GetMessageLine().GetText(); });
    EXPECT_EQ(shown, "Filter Cutoff");

    // Released, then the pointer goes to the empty header: the line goes.
    OnMessageThread([&] {
        const juce::Point<int> centre = knob->getLocalBounds().getCentre();
        PointerAt(*knob, centre.translated(0, -30), {});
        PointerAt(*header, {700, 50}, {});
    });
    const Seen left = look();
    EXPECT_FALSE(left.visible);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(left.image, {{"header", lineEnd.x, lineEnd.y, kHead, 2}}, "left"));

    OnMessageThread([&] { screen.reset(); });
    controller->terminate();
    controller->release();
}

} // namespace
