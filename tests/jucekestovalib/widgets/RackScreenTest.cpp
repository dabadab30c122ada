// The rack test screen (tests/data/rack/rack_page.xml, its pictures drawn by zeph-rack-images)
// built by the real builder, shown in a window of the test display and driven with the X server's
// test pointer (XTEST): the pedal board's cables follow the slots its tabs choose, the stomp row
// swaps effects and fills its empty slot at the end of a load, and the module manager places the
// modules its tabs choose and tells which it shows. Pixels are read back from the screen.

#include "../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/CableManager.h"
#include "jucekestovalib/src/widgets/CableRope.h"
#include "jucekestovalib/src/widgets/EffectPedals.h"
#include "jucekestovalib/src/widgets/ModuleManager.h"
#include "jucekestovalib/src/widgets/Stomps.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace rack_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

const juce::Colour kPanel(0xFF1A1E23u);
const juce::Colour kChain(0xFF3FD0C8u);
const juce::Colour kDirect(0xFFFFB02Eu);
// The board's and the stomp row's places in the page.
constexpr int kBoardX = 20, kBoardY = 40, kStompsX = 20, kStompsY = 444, kModulesX = 430, kModulesY = 306;

using RackNames = std::vector<std::string>;

class RackPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture parameters, as rack_parameters.xml declares them.
        const auto add = [&](const std::string& name, std::vector<std::string> items, float value) {
            parameters.Add({name, std::move(items), value, value});
        };
        add("Pedal Routing", {"Direct", "Out"}, 1.0f);
        add("Pedal Slot 0", {"None", "Boost", "Fuzz"}, 0.0f);
        for (int i = 1; i <= 3; ++i)
            add("Pedal Slot " + std::to_string(i), {"None", "Chorus", "Delay", "Reverb"}, 0.0f);
        const std::vector<std::string> stomps = {"Empty", "Drive", "Echo", "Phaser"};
        for (int i = 1; i <= 3; ++i)
            add("Stomp Slot " + std::to_string(i), stomps, static_cast<float>(i) / 3.0f);
        for (const char* effect : {"Drive On", "Echo On", "Phaser On"})
            add(effect, {"Off", "On"}, 0.0f);
        add("Drive Amount", {}, 0.5f);
        add("Echo Time", {}, 0.25f);
        add("Phaser Rate", {}, 0.4f);
        add("Stomps Load Start", {"Off", "On"}, 0.0f);
        add("Stomps Load Stop", {"Off", "On"}, 0.0f);
        add("Module Slot 1", {"LFO", "ENV", "SEQ", "Empty"}, 0.0f);
        add("Module Slot 2", {"LFO", "ENV", "SEQ", "Empty"}, 2.0f / 3.0f);
        add("Patch Row 1", {"None", "LFO", "ENV", "Velocity"}, 0.0f);
        add("Patch Row 2", {"None", "LFO", "ENV", "Velocity"}, 0.0f);
        add("PresetLoading", {"Off", "On"}, 0.0f);
        Kestova::Resources::GetInstance()->AddNewResourcesPath(ZEPH_RACK_IMAGES);
        const std::filesystem::path page = std::filesystem::path(ZEPH_RACK_TEST_DATA) / "rack_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        ASSERT_EQ(root.getWidth(), 860);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override
    {
        WidgetScreen::Hide(root);
    }
    juce::Image Screen() { return WidgetScreen::Capture(window, 80); }
    template <typename T>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(builder.FindComponent(name));
    }
    // Runs the message loop until `done` holds, for 10 s at most (a loaded machine delivers the
    // pointer's events late: 3 s were seen to run out); false when it never did.
    static bool WaitFor(const std::function<bool()>& done)
    {
        for (int waited = 0; waited < 10000; waited += 20) {
            if (done())
                return true;
            Pump(20);
        }
        return done();
    }
    // A click of the real pointer in the middle of the named tab, waited for until the tab's
    // parameter holds the tab's value.
    void Click(const std::string& name)
    {
        auto* tab = dynamic_cast<ButtonControlled*>(builder.FindComponent(name));
        ASSERT_NE(tab, nullptr) << name;
        const juce::Point<int> at = root.getLocalArea(tab, tab->getLocalBounds()).getCentre();
        ASSERT_TRUE(XWindow::Press(window, 1, at.x, at.y, 0, 0, [] { Pump(20); })) << name;
        EXPECT_TRUE(WaitFor([&] { return tab->GetParameterController(-1).GetValue() == tab->GetOnValue(); }))
            << "the click on " << name << " never arrived";
        Pump(40);
    }
    juce::Point<int> Centre(const std::string& name)
    {
        SmartComponent* component = builder.FindComponent(name);
        return component == nullptr ? juce::Point<int>{-1, -1}
                                    : root.getLocalArea(component, component->getLocalBounds()).getCentre();
    }
    // A left-button drag of the real pointer from one window pixel to another, in steps.
    void Drag(juce::Point<int> from, juce::Point<int> to)
    {
        ASSERT_TRUE(XWindow::Button(window, 1, from.x, from.y, true, [] { Pump(30); }));
        ASSERT_TRUE(XWindow::Move(window, (from.x + to.x) / 2, (from.y + to.y) / 2, [] { Pump(30); }));
        ASSERT_TRUE(XWindow::Move(window, to.x, to.y, [] { Pump(30); }));
        ASSERT_TRUE(XWindow::Button(window, 1, to.x, to.y, false, [] { Pump(30); }));
        Pump(100);
    }
    // The same drag, waited for until `done` holds.
    void DragUntil(juce::Point<int> from, juce::Point<int> to, const std::function<bool()>& done)
    {
        Drag(from, to);
        EXPECT_TRUE(WaitFor(done)) << "the drag's result never came";
    }
    int Item(const std::string& name)
    {
        const ParameterTable::Parameter* p = parameters.Find(parameters.FindId(name));
        return p == nullptr ? -1 : static_cast<int>(std::lround(p->mValue * static_cast<float>(p->mItems.size() - 1)));
    }
    float Value(const std::string& name) { return parameters.Find(parameters.FindId(name))->mValue; }
    void SetFromOutside(const std::string& name, float value) { parameters.SetFromOutside(parameters.FindId(name), value); }

    ParameterTable parameters;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    unsigned long window = 0;
};

// Xlib takes events off the socket whenever JUCE waits for a reply (here: where the pointer is);
// the loop, which dispatches the connection only when its socket has bytes, still hands them on.
TEST_F(RackPage, PointerEventsXlibTookOffTheSocketOutsideTheLoopStillReachTheTab)
{
    auto* tab = Find<ButtonControlled>("Pedal Slot 2 Delay");
    ASSERT_NE(tab, nullptr);
    const juce::Point<int> at = Centre("Pedal Slot 2 Delay");
    ASSERT_TRUE(XWindow::Move(window, at.x, at.y, [] {}));
    // The server has taken the moves (a read of the screen waits for it) and sent their events,
    // which the reply to the pointer's query follows.
    std::uint32_t pixel = 0;
    ASSERT_TRUE(XWindow::CapturePixel(window, 0, 0, pixel));
    juce::Desktop::getMousePosition();
    EXPECT_TRUE(WaitFor([&] { return tab->IsHighlighted(); })) << "the pointer's moves never arrived";
}

TEST_F(RackPage, ThePedalBoardsCablesFollowTheSlotsItsTabsChoose)
{
    auto* board = Find<EffectPedals>("Pedal Board");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetShownCables(), (RackNames{"No Stomp Cable"})) << "all slots empty, routed out";
    // Rope points of the pictures (tools/rackimages): each picture's rope midpoint, in the page.
    // The out and no-stomp cables stretch their pictures by 20 x 10 pixels.
    const juce::Point<int> noStomp{kBoardX + 594 + 90 * 200 / 180, kBoardY + 88 + 19 * 50 / 40};
    const juce::Point<int> in2{kBoardX + 400 + 37, kBoardY + 10 + 54};
    const juce::Point<int> out{kBoardX + 80 + 581 * 720 / 700, kBoardY + 22 + 35 * 106 / 96};
    const juce::Point<int> direct{kBoardX + 80 + 581 * 720 / 700, kBoardY + 22 + 48 * 106 / 96};
    const juce::Point<int> link03{kBoardX + 80 + 317, kBoardY + 50 + 15};
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"no-stomp cable", noStomp.x, noStomp.y, kChain, 48},
                                          {"no out cable", out.x, out.y, kPanel, 24}},
                                         "pedals-empty"));

    Click("Pedal Slot 2 Delay");
    EXPECT_EQ(Item("Pedal Slot 2"), 2);
    EXPECT_EQ(board->GetShownCables(), (RackNames{"In Cable 2", "Out Cable 2"}));
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"in cable of slot 2", in2.x, in2.y, kChain, 48},
                                          {"out cable of slot 2", out.x, out.y, kChain, 48},
                                          {"no-stomp cable gone", noStomp.x, noStomp.y, kPanel, 24}},
                                         "pedals-slot2"));
    Click("Pedal Routing Direct");
    EXPECT_EQ(board->GetShownCables(), (RackNames{"In Cable 2", "Out Cable 2 (direct)"}));
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"direct out cable", direct.x, direct.y, kDirect, 48},
                                          {"out cable gone", out.x, out.y, kPanel, 24}},
                                         "pedals-slot2-direct"));
    Click("Pedal Routing Out");

    // Slots 0 and 3: the link over three slots.
    Click("Pedal Slot 2 None");
    Click("Pedal Slot 0 Boost");
    Click("Pedal Slot 3 Reverb");
    EXPECT_EQ(board->GetShownCables(), (RackNames{"In Cable 0", "Link Cable 0 to 3", "Out Cable 3"}));
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"link over three slots", link03.x, link03.y, kChain, 48},
                                          {"in cable of slot 2 gone", kBoardX + 432, kBoardY + 30, kPanel, 24},
                                          {"boost pedal in slot 0", kBoardX + 40, kBoardY + 190, juce::Colour(0xFFD04848u), 8},
                                          {"reverb in slot 3", kBoardX + 630, kBoardY + 190, juce::Colour(0xFFC08A30u), 8}},
                                         "pedals-slots-0-3"));

    // An effect sits in one slot: slot 2 takes slot 1's chorus and slot 1 lets it go.
    Click("Pedal Slot 1 Chorus");
    EXPECT_EQ(Item("Pedal Slot 1"), 1);
    Click("Pedal Slot 2 Chorus");
    EXPECT_EQ(Item("Pedal Slot 2"), 1);
    EXPECT_EQ(Item("Pedal Slot 1"), 0);
    EXPECT_TRUE(Find<ButtonControlled>("Pedal Slot 1 None")->GetToggleState()) << "slot 1's tabs follow";
    EXPECT_EQ(Find<SmartComponent>("Effect Chorus")->getX(), 410);
    // The pedal's choices are its own: slot 0 takes index 1 beside slot 2's index 1.
    Click("Pedal Slot 0 Fuzz");
    Click("Pedal Slot 0 Boost");
    EXPECT_EQ(Item("Pedal Slot 2"), 1);
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"chorus in slot 2", kBoardX + 430, kBoardY + 190, juce::Colour(0xFF3F8FD0u), 8},
                                          {"slot 1 empty", kBoardX + 230, kBoardY + 190, kPanel, 8}},
                                         "pedals-exclusive"));
}

TEST_F(RackPage, TheStompRowSwapsEffectsAndTheEndOfALoadFillsItsEmptySlot)
{
    auto* stomps = Find<Stomps>("Stomps");
    ASSERT_NE(stomps, nullptr);
    EXPECT_EQ(stomps->GetStartLoadingId(), static_cast<std::int32_t>(parameters.FindId("Stomps Load Start")));
    // A point of each slot's panel clear of its label, knob and switch, in the page.
    const auto slot = [](int s) { return juce::Point<int>{kStompsX + 10 + s * 200 + 170, kStompsY + 10 + 100}; };
    const juce::Colour drive(0xFF8A3030u), echo(0xFF2F6A48u), phaser(0xFF4A3F8Au);
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"drive in slot 1", slot(0).x, slot(0).y, drive, 8},
                                          {"echo in slot 2", slot(1).x, slot(1).y, echo, 8},
                                          {"phaser in slot 3", slot(2).x, slot(2).y, phaser, 8},
                                          {"cable from slot 1 to 2", kStompsX + 200, kStompsY + 47, kChain, 48}},
                                         "stomps-start"));

    Click("Stomp Slot 1 Echo");
    EXPECT_EQ(Item("Stomp Slot 1"), 2);
    EXPECT_EQ(Item("Stomp Slot 2"), 1) << "slot 2 takes the drive slot 1 had";
    EXPECT_EQ(Value("Echo On"), 1.0f) << "the chosen effect's switch went on";
    EXPECT_TRUE(Find<ButtonControlled>("Stomp Slot 2 Drive")->GetToggleState()) << "slot 2's tabs follow the swap";
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"echo in slot 1", slot(0).x, slot(0).y, echo, 8},
                                          {"drive in slot 2", slot(1).x, slot(1).y, drive, 8}},
                                         "stomps-swapped"));
    Click("Stomp Slot 3 Empty");
    EXPECT_EQ(Item("Stomp Slot 3"), 0);
    EXPECT_EQ(Item("Stomp Slot 1"), 2) << "the empty value swaps with nobody";

    // A load as a host delivers it: the start, the sound's values, the stop.
    SetFromOutside("Stomps Load Start", 1.0f);
    EXPECT_TRUE(stomps->IsLoading());
    SetFromOutside("Stomp Slot 1", 1.0f / 3.0f);
    SetFromOutside("Stomp Slot 2", 2.0f / 3.0f);
    SetFromOutside("Stomp Slot 3", 0.0f);
    SetFromOutside("Phaser Rate", 0.9f);
    SetFromOutside("Drive Amount", 0.8f);
    SetFromOutside("Drive On", 0.0f);
    SetFromOutside("Stomps Load Stop", 1.0f);
    EXPECT_FALSE(stomps->IsLoading());
    EXPECT_EQ(Item("Stomp Slot 3"), 3) << "the empty slot receives the phaser, which no slot held";
    EXPECT_FLOAT_EQ(Value("Phaser Rate"), 0.4f) << "the phaser's widgets went to their defaults";
    EXPECT_FLOAT_EQ(Value("Drive Amount"), 0.8f) << "an effect in a slot keeps its settings";
    EXPECT_EQ(Value("Drive On"), 0.0f) << "a load switches no effect on";
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"drive in slot 1", slot(0).x, slot(0).y, drive, 8},
                                          {"echo in slot 2", slot(1).x, slot(1).y, echo, 8},
                                          {"phaser in slot 3", slot(2).x, slot(2).y, phaser, 8}},
                                         "stomps-loaded"));
}

TEST_F(RackPage, TheModuleManagerPlacesTheModulesItsTabsChooseAndTellsWhichItShows)
{
    auto* modules = Find<ModuleManager>("Modules");
    ASSERT_NE(modules, nullptr);
    std::vector<std::string> events;
    modules->GetModuleChangedSignal().connect(
        [&](int m, int shown) { events.push_back(std::to_string(m) + (shown != 0 ? "+" : "-")); });
    const juce::Colour lfo(0xFF3F8FD0u), env(0xFF48A860u), seq(0xFFC08A30u);
    const juce::Point<int> slot1{kModulesX + 12, kModulesY + 40}, slot2{kModulesX + 212, kModulesY + 40};
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"LFO in slot 1", slot1.x, slot1.y, lfo, 8}, {"SEQ in slot 2", slot2.x, slot2.y, seq, 8}},
                                         "modules-start"));

    // Slot 2 takes the LFO: slot 1 empties, the SEQ hides, the LFO moves to the second half.
    Click("Module Slot 2 Lfo");
    EXPECT_EQ(Item("Module Slot 2"), 0);
    EXPECT_EQ(Item("Module Slot 1"), 3) << "slot 1 written with the empty value";
    EXPECT_EQ(events, (RackNames{"2-", "0+"}));
    EXPECT_EQ(modules->GetModule(0)->getX(), 200);
    EXPECT_FALSE(modules->GetModule(2)->isVisible());
    EXPECT_TRUE(Find<ButtonControlled>("Module Slot 1 Empty")->GetToggleState());
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"slot 1 empty", slot1.x, slot1.y, kPanel, 8}, {"LFO in slot 2", slot2.x, slot2.y, lfo, 8}},
                                         "modules-moved"));
    events.clear();
    Click("Module Slot 1 Env");
    EXPECT_EQ(Item("Module Slot 1"), 1);
    EXPECT_EQ(events, (RackNames{"1+", "0+"})) << "every module shown is told again";
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"ENV in slot 1", slot1.x, slot1.y, env, 8}, {"LFO in slot 2", slot2.x, slot2.y, lfo, 8}},
                                         "modules-both"));
}

TEST_F(RackPage, APatchCableDraggedBetweenJacksConnectsAndADropOutsideAJackConnectsNothing)
{
    auto* bay = Find<CableManager>("Patch");
    ASSERT_NE(bay, nullptr);
    // A rope pixel in the teal of the first two sources: green and blue high, red low.
    const auto teal = [](juce::Colour c) {
        return c.getGreen() > 120 && c.getBlue() > 120 && c.getGreen() > c.getRed() + 30;
    };
    // The hanging rope's middle point, in the page.
    const auto ropeMiddle = [&](std::size_t row) {
        const auto& point = bay->GetCable(row).GetPoints()[20];
        return root.getLocalPoint(bay, juce::Point<int>(static_cast<int>(point.x), static_cast<int>(point.y)));
    };
    // The ENV source to row 2.
    DragUntil(Centre("Patch Out 3"), Centre("Patch In 2"), [&] { return Item("Patch Row 2") == 2; });
    EXPECT_EQ(Item("Patch Row 2"), 2);
    EXPECT_EQ(Item("Patch Row 1"), 0);
    Pump(1500); // the rope settles
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    const juce::Point<int> middle = ropeMiddle(1);
    const juce::Point<int> chord = (Centre("Patch Out 3") + Centre("Patch In 2")) / 2;
    EXPECT_GT(middle.y, chord.y + 4) << "the rope hangs below its chord";
    EXPECT_TRUE(teal(image.getPixelAt(middle.x, middle.y))) << image.getPixelAt(middle.x, middle.y).toDisplayString(true);

    // From LFO to the panel's empty middle: nothing connects, row 2 keeps its source.
    const juce::Point<int> nowhere = root.getLocalPoint(bay, juce::Point<int>(90, 190));
    const juce::Point<int> lfo = Centre("Patch Out 2");
    ASSERT_TRUE(XWindow::Button(window, 1, lfo.x, lfo.y, true, [] { Pump(30); }));
    ASSERT_TRUE(XWindow::Move(window, nowhere.x, nowhere.y, [] { Pump(30); }));
    EXPECT_TRUE(WaitFor([&] { return bay->GetDragState() != CableManager::kNone; })) << "the drag never began";
    ASSERT_TRUE(XWindow::Button(window, 1, nowhere.x, nowhere.y, false, [] { Pump(30); }));
    EXPECT_TRUE(WaitFor([&] { return bay->GetDragState() == CableManager::kNone; })) << "the drop never came";
    EXPECT_EQ(Item("Patch Row 1"), 0);
    EXPECT_EQ(Item("Patch Row 2"), 2);
    // Row 2's cable picked up at its jack and dropped on row 1: the routing moves.
    DragUntil(Centre("Patch In 2"), Centre("Patch In 1"), [&] { return Item("Patch Row 1") == 2; });
    EXPECT_EQ(Item("Patch Row 1"), 2);
    EXPECT_EQ(Item("Patch Row 2"), 0);
    // Picked up again and dropped nowhere: removed.
    DragUntil(Centre("Patch In 1"), nowhere, [&] { return Item("Patch Row 1") == 0; });
    EXPECT_EQ(Item("Patch Row 1"), 0);
    Pump(300);
    image = Screen();
    EXPECT_FALSE(teal(image.getPixelAt(middle.x, middle.y))) << "no rope left: " << image.getPixelAt(middle.x, middle.y).toDisplayString(true);
}

} // namespace rack_screen_test
