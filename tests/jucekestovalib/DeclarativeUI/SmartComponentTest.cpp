// The smart component: children and their layout modes, visibility with the listeners' veto,
// mouse events with their listener calls, signals and log lines, rotation and drop shadow seen in
// pixels, alpha, text and the link guard.

#include "SmartComponentTestSupport.h"

#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace SmartComponentTest;
using ZephGuiTest::MouseEventBuilder;
using ZephGuiTest::ProbePixels;

std::unique_ptr<SmartComponent> MakeChild(const std::string& name, juce::Rectangle<int> bounds)
{
    auto child = std::make_unique<SmartComponent>(name);
    child->setBounds(bounds);
    return child;
}

// Adds a child to both lists, as the builder does; answers it.
SmartComponent& AddChild(SmartComponent& parent, const std::string& name, juce::Rectangle<int> bounds)
{
    auto child = MakeChild(name, bounds);
    SmartComponent& ref = *child;
    parent.addAndMakeVisible(ref);
    parent.AddSmartChild(std::move(child));
    return ref;
}

// ---- children and layout -----------------------------------------------------------------------

struct LayoutCase
{
    const char* name;
    std::int32_t mode;
    juce::Rectangle<int> parentBefore;
    juce::Rectangle<int> childBefore;
    float scale;
    float desktopScale;
    juce::Rectangle<int> parentAfter;
    juce::Rectangle<int> expected;
};

class LayoutModes : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(LayoutModes, PlaceTheChildAsTheModeSays)
{
    const LayoutCase& c = GetParam();
    RootViewState root;
    root.mScale = c.scale;
    root.mDesktopScale = c.desktopScale;
    SmartComponent parent("parent");
    parent.SetRootViewState(&root);
    parent.setBounds(c.parentBefore);
    SmartComponent& child = AddChild(parent, "child", c.childBefore);
    child.SetLayoutMode(c.mode);
    parent.setBounds(c.parentAfter);
    EXPECT_EQ(child.getBounds(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    SmartComponent, LayoutModes,
    ::testing::Values(
        // 0.25 x 201 = 50.25 -> truncate(50.75) = 50
        LayoutCase{"relative", 1, {0, 0, 100, 100}, {25, 10, 50, 20}, 1, 1, {0, 0, 201, 100}, {50, 10, 101, 20}},
        LayoutCase{"relative, rounded up", 1, {0, 0, 100, 100}, {25, 10, 50, 20}, 1, 1, {0, 0, 203, 50}, {51, 5, 102, 10}},
        LayoutCase{"fixed", 0, {0, 0, 100, 100}, {25, 10, 50, 20}, 1, 1, {0, 0, 300, 300}, {25, 10, 50, 20}},
        // 1.5 x (10, 7, 20, 5) + 0.5, truncated
        LayoutCase{"root scale", 2, {0, 0, 100, 100}, {10, 7, 20, 5}, 1.5f, 1, {0, 0, 150, 150}, {15, 11, 30, 8}},
        // truncate((2 x 10 + 1) x 0.5) = 10
        LayoutCase{"desktop scale 2", 3, {0, 0, 100, 100}, {10, 4, 30, 8}, 1, 2, {0, 0, 120, 120}, {10, 4, 30, 8}},
        LayoutCase{"desktop scale 3", 3, {0, 0, 100, 100}, {10, 4, 30, 8}, 1, 3, {0, 0, 120, 120}, {15, 6, 45, 12}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(SmartComponentChildren, AParentOfSizeZeroGivesFractionsOfZero)
{
    SmartComponent parent("parent");
    SmartComponent& child = AddChild(parent, "child", {5, 6, 7, 8});
    const SmartComponent::ChildEntry& entry = parent.GetChildEntries().front();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entry.mRelative[i], 0.0) << "fraction " << i;
    parent.setBounds(0, 0, 100, 100); // the relative layout then places the child at the origin, sized 0
    EXPECT_EQ(child.getBounds(), juce::Rectangle<int>(0, 0, 0, 0));
}

TEST(SmartComponentChildren, LookupFindsNestedChildrenAndLogsOneMissAtTheTop)
{
    ZephTest::LogCapture log({"gui"});
    SmartComponent root("root");
    root.setBounds(0, 0, 100, 100);
    SmartComponent& first = AddChild(root, "first", {0, 0, 10, 10});
    SmartComponent& second = AddChild(root, "second", {0, 0, 10, 10});
    AddChild(first, "x", {0, 0, 1, 1});
    SmartComponent& deep = AddChild(second, "deep", {0, 0, 1, 1});
    EXPECT_EQ(root.GetLastAddedChild(), "second");

    EXPECT_EQ(root.GetChild("deep", true), &deep);
    EXPECT_EQ(root.GetChild("second", false), &second);
    EXPECT_TRUE(log.Lines().empty()) << log.All();

    EXPECT_EQ(root.GetChild("deep", false), nullptr);
    EXPECT_EQ(root.GetChild("nowhere", true), nullptr);
    EXPECT_EQ(log.Messages("gui", "info"),
              (std::vector<std::string>{"Child deep not found for component root - recursive search : 0",
                                        "Child nowhere not found for component root - recursive search : 1"}));
}

TEST(SmartComponentChildren, ReleaseHandsTheChildBackAndRemoveDeletesIt)
{
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 50, 50);
    AddChild(parent, "kept", {0, 0, 5, 5});
    SmartComponent& doomed = AddChild(parent, "doomed", {0, 0, 5, 5});
    RecordingListener listener;
    doomed.AddListener(&listener);

    std::unique_ptr<SmartComponent> kept = parent.ReleaseChild("kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getName(), "kept");
    EXPECT_EQ(parent.ReleaseChild("kept"), nullptr);

    parent.RemoveSmartChild(&doomed);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"deleted doomed"});
    EXPECT_TRUE(parent.GetChildEntries().empty());
    EXPECT_EQ(parent.getNumChildComponents(), 1) << "only the released child is still a JUCE child";
}

// ---- visibility --------------------------------------------------------------------------------

struct VetoCase
{
    const char* name;
    std::vector<bool> answers; // one listener per answer
    bool visibleAfterShow;
};

class VisibilityVeto : public ::testing::TestWithParam<VetoCase>
{
};

TEST_P(VisibilityVeto, EveryListenerIsAskedAndShowStillSignals)
{
    const VetoCase& c = GetParam();
    std::vector<std::unique_ptr<RecordingListener>> listeners; // outlive the component, which calls them last
    SmartComponent component("panel");
    component.setSize(10, 10);
    component.juce::Component::setVisible(false);
    for (bool answer : c.answers) {
        listeners.push_back(std::make_unique<RecordingListener>());
        listeners.back()->visibilityAnswer = answer;
        component.AddListener(listeners.back().get());
    }
    SignalRecorder recorder;
    for (const char* name : {"IsVisible", "VisibilityChanged", "SwitchToVisible"})
        ASSERT_TRUE(recorder.Listen(component, name));

    component.Show("ignored");
    EXPECT_EQ(component.isVisible(), c.visibleAfterShow) << c.name;
    EXPECT_TRUE(component.GetWantedVisibility());
    for (const auto& listener : listeners) {
        ASSERT_FALSE(listener->calls.empty()) << c.name;
        EXPECT_EQ(listener->calls.front(), "visibility 1") << c.name;
    }
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"IsVisible", "VisibilityChanged 1", "SwitchToVisible"})) << c.name;
}

INSTANTIATE_TEST_SUITE_P(SmartComponent, VisibilityVeto,
                         ::testing::Values(VetoCase{"no_listener", {}, true}, VetoCase{"all_agree", {true, true}, true},
                                           VetoCase{"one_veto_among_three", {true, false, true}, false},
                                           VetoCase{"all_veto", {false, false}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmartComponentVisibility, ShowAndHideSignalTheSwitchOnlyOnAChange)
{
    SmartComponent component("panel");
    component.setSize(10, 10);
    component.juce::Component::setVisible(true);
    SignalRecorder recorder;
    for (const char* name : {"IsVisible", "IsNotVisible", "VisibilityChanged", "SwitchToVisible", "SwitchToNotVisible"})
        ASSERT_TRUE(recorder.Listen(component, name));
    component.Show({});
    component.Hide({});
    component.Hide({});
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"IsVisible", "VisibilityChanged 1", "IsNotVisible", "VisibilityChanged 0",
                                        "SwitchToNotVisible", "IsNotVisible", "VisibilityChanged 0"}));
}

// ---- mouse -------------------------------------------------------------------------------------

TEST(SmartComponentMouse, ClickComesBeforeDownOrUpAsTheComponentAsks)
{
    for (const bool clickOnDown : {false, true}) {
        RecordingListener listener;
        SmartComponent component("button");
        component.setSize(20, 20);
        component.SetClickOnMouseDown(clickOnDown);
        component.AddListener(&listener);
        MouseEventBuilder(component).Click(5, 5);
        const std::vector<std::string> expected =
            clickOnDown ? std::vector<std::string>{"clicked", "down", "up"} : std::vector<std::string>{"down", "clicked", "up"};
        EXPECT_EQ(listener.calls, expected) << "click on mouse down " << clickOnDown;
    }
}

TEST(SmartComponentMouse, ADisabledComponentStillReportsEnterExitDoubleClickAndDragY)
{
    RecordingListener listener;
    SmartComponent component("button");
    component.setSize(20, 20);
    component.setEnabled(false);
    component.AddListener(&listener);
    SignalRecorder recorder;
    for (const char* name : {"MouseDown", "MouseDownVoid", "MouseUpVoid", "MouseHover", "ComponentDraggedY",
                             "MouseDoubleClickVoid"})
        ASSERT_TRUE(recorder.Listen(component, name));

    MouseEventBuilder mouse(component);
    component.mouseEnter(mouse.At(1, 2).Build());
    mouse.Move(3, 4);
    mouse.Down(5, 6);
    mouse.Drag(7, 9);
    mouse.Up(7, 9);
    component.mouseDoubleClick(mouse.At(7, 9).Build());
    component.mouseExit(mouse.At(30, 30).Build());

    EXPECT_EQ(listener.calls, (std::vector<std::string>{"enter", "double", "exit"}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"MouseHover 1", "MouseDown button", "MouseDownVoid",
                                                         "ComponentDraggedY 9", "MouseUpVoid", "MouseDoubleClickVoid",
                                                         "MouseHover 0"}));
}

TEST(SmartComponentMouse, EventsAreLoggedWithTheComponentsBounds)
{
    ZephTest::LogCapture log({"gui_event"});
    SmartComponent parent("editor");
    parent.setSize(300, 200);
    SmartComponent& child = AddChild(parent, "knob", {10, 20, 40, 30});
    MouseEventBuilder mouse(child);
    mouse.Down(3, 4);
    mouse.Up(3, 4);
    child.SetBuildFlags(1);
    mouse.Down(5, 6);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u) << log.All();
    EXPECT_EQ(lines[0].level, "info");
    EXPECT_EQ(lines[0].message,
              "Down Component knob (x:3,y:4)(w:40,h:30) Parent editor (w:300,h:200) on component knob");
    EXPECT_EQ(lines[1].message, "Up Component knob (x:3,y:4)(w:40,h:30) Parent editor (w:300,h:200) on component knob");
    EXPECT_EQ(lines[2].level, "notice") << "component debugging raises the down line";
    EXPECT_EQ(lines[2].message.rfind("Down Component knob (x:5,y:6)", 0), 0u) << lines[2].message;
}

TEST(SmartComponentListeners, AddAndRemoveAreLoggedAndAListenerIsHeldOnce)
{
    ZephTest::LogCapture log({"gui"});
    RecordingListener listener("tooltips");
    SmartComponent component("w");
    component.setSize(10, 10);
    component.AddListener(&listener);
    component.AddListener(&listener);
    EXPECT_EQ(component.GetListeners().size(), 1u);
    component.RemoveListener(&listener);
    component.RemoveListener(&listener);
    EXPECT_EQ(log.Messages("gui", "debug"),
              (std::vector<std::string>{"Add Listeners for widget w : tooltips", "Add Listeners for widget w : tooltips",
                                        "Remove Listeners for widget w : tooltips"}));
}

// ---- links -------------------------------------------------------------------------------------

class LinkRecorder : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    std::vector<std::string> opened;

protected:
    void OpenLink(const std::string& link) override { opened.push_back(link); }
};

TEST(SmartComponentLink, OnlyWebAndMailLinksAreOpened)
{
    struct Case
    {
        const char* link;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/manual", true}, {"HTTP://example.org", true},  {"mailto:help@example.org", true},
        {"file:///etc/passwd", false},        {"javascript:alert(1)", false}, {"/usr/bin/xterm", false},
        {"smb://host/share", false},          {"https://a\nb", false},
    };
    for (const Case& c : cases) {
        ZephTest::LogCapture log({"gui"});
        LinkRecorder component("logo");
        component.setSize(10, 10);
        component.SetLink(c.link);
        MouseEventBuilder(component).Down(1, 1);
        EXPECT_EQ(component.opened.size(), c.opened ? 1u : 0u) << c.link;
        if (!c.opened) {
            EXPECT_EQ(log.Count("Link refused for component logo"), 1u) << c.link << "\n" << log.All();
        }
    }
}

// ---- pixels ------------------------------------------------------------------------------------

TEST(SmartComponentPixels, RotationTurnsTheChildAboutItsCentre)
{
    const juce::Colour white(0xFFFFFFFFu);
    const juce::Colour blue(0xFF0000FFu);
    SmartComponent parent("parent");
    parent.setSize(100, 100);
    parent.SetBackgroundColour(white);
    SmartComponent& bar = AddChild(parent, "bar", {20, 40, 60, 20});
    bar.SetBackgroundColour(blue);

    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(parent),
                            {{"left end", 25, 50, blue}, {"above the centre", 50, 25, white}}, "unrotated"));
    bar.SetRotation(90.0f);
    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(parent),
                            {{"left end, now outside", 25, 50, white},
                             {"above the centre, now inside", 50, 25, blue},
                             {"below the centre, now inside", 50, 75, blue},
                             {"centre", 50, 50, blue}},
                            "rotated"));
    // The relative layout moves the bar to (40, 40, 120, 20); its own layout turns it about its new
    // centre (100, 50).
    parent.setSize(200, 100);
    EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(40, 40, 120, 20));
    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(parent),
                            {{"above the new centre", 100, 15, blue}, {"old left end", 45, 50, white}},
                            "after layout"));
    bar.SetRotation(0.0f);
    EXPECT_FALSE(bar.isTransformed());
}

// Paints an opaque square inset by 6 pixels: the rim around it shows what is drawn behind.
class InsetCard : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void PaintContent(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::white);
        g.fillRect(getLocalBounds().reduced(6));
    }
};

TEST(SmartComponentPixels, DropShadowDarkensTheRimAroundTheContent)
{
    const juce::Colour white(0xFFFFFFFFu);
    SmartComponent parent("parent");
    parent.setSize(80, 80);
    parent.SetBackgroundColour(white);
    auto owned = std::make_unique<InsetCard>("card");
    InsetCard& card = *owned;
    card.setBounds(20, 20, 40, 40); // content 26..53
    parent.addAndMakeVisible(card);
    parent.AddSmartChild(std::move(owned));

    card.SetDropShadow(true);
    EXPECT_TRUE(card.HasDropShadow());
    const juce::Image shadowed = ZephGuiTest::Snapshot(parent);
    const juce::Colour rim = shadowed.getPixelAt(54, 40);
    EXPECT_LT(rim.getBrightness(), 0.9f) << "one pixel right of the content: " << rim.toDisplayString(true);
    EXPECT_TRUE(ProbePixels(shadowed, {{"far from the card", 5, 5, white}, {"inside the content", 40, 40, white}},
                            "shadowed"));

    card.SetDropShadow(false);
    EXPECT_FALSE(card.HasDropShadow());
    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(parent), {{"rim without shadow", 54, 40, white}}, "plain"));
}

// ---- alpha and text ----------------------------------------------------------------------------

TEST(SmartComponentAlpha, HalfOpacityReachesEveryChildOfTheList)
{
    SmartComponent parent("parent");
    parent.setSize(10, 10);
    SmartComponent& a = AddChild(parent, "a", {0, 0, 1, 1});
    SmartComponent& b = AddChild(a, "b", {0, 0, 1, 1});
    parent.SetAlpha(0.5f, true);
    for (SmartComponent* c : {&parent, &a, &b})
        EXPECT_EQ(juce::roundToInt(c->getAlpha() * 255.0f), 128) << c->getName();
}

TEST(SmartComponentText, ANewTextSignalsAndTheSameTextDoesNothing)
{
    SmartComponent label("label");
    label.setSize(50, 20);
    SignalRecorder recorder;
    ASSERT_TRUE(recorder.Listen(label, "TextChanged"));
    ASSERT_TRUE(recorder.Listen(label, "TextChangedVoid"));
    label.SetText("hello");
    label.SetText("hello");
    EXPECT_EQ(label.GetText(), "hello");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"TextChanged hello", "TextChangedVoid"}));
}

TEST(SmartComponentText, WithoutADisabledColourTheTextKeepsItsColourWhenDisabled)
{
    const juce::Colour green(0xFF00FF00u);
    SmartComponent label("label");
    label.SetTextColour(green);
    EXPECT_EQ(label.GetTextDisableColour(), green);
    label.setEnabled(false);
    EXPECT_EQ(label.GetTextColour(), green);
}

} // namespace
