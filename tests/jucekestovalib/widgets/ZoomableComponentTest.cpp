// The zoomable component, built from GUI XML: its attached child moves into the scrolling view,
// Ctrl-drags zoom it (never below the view's size), plain drags scroll sideways, the zoom
// buttons widen and narrow it, a child dragged at the edges scrolls the view, and "IsScrolling"
// reports the view moving. Its refusals name the missing children.

#include "jucekestovalib/src/widgets/ZoomableComponent.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

// A 200 x 100 zoomable "Z" showing "Content" (400 x 200, with a child "Handle"; larger than its
// parent, so it asks for no bounds check), with zoom buttons.
struct ZoomRig
{
    explicit ZoomRig(const std::string& attributes = R"(attached_comp="Content")", bool buttons = true)
    {
        root.setSize(400, 300);
        const std::string zoomButtons = buttons ? R"(<button title="h_zoom_in" x="170" y="0" w="30" h="20"/>
            <button title="h_zoom_out" x="140" y="0" w="30" h="20"/>)"
                                                : "";
        path = files.Write("gui.xml", R"(<rootnode><components x="0" y="0" w="400" h="300">
          <zoomablecomponent title="Z" x="0" y="0" w="200" h="100" )" + attributes + R"(>
            <smartcomponent title="Content" x="0" y="0" w="400" h="200" bg-color="FF304050" check-bounds="0">
              <smartcomponent title="Handle" x="10" y="10" w="20" h="20"/>
            </smartcomponent>)" + zoomButtons + R"(
          </zoomablecomponent></components></rootnode>)");
        builder = std::make_unique<BuilderTest::TestBuilder>(table, &root);
        built = builder->BuildUI(path, "zeph", false);
        zoom = dynamic_cast<ZoomableComponent*>(builder->FindComponent("Z"));
        if (zoom != nullptr) {
            DeclarativeUI::SignalSlotEntry entry;
            if (zoom->GetSignal("IsScrolling", entry))
                boost::any_cast<DeclarativeUI::Signal<void(int)>*>(entry.mHolder)->connect(
                    [this](int on) { scrolling.push_back(on); });
        }
    }
    SmartComponent* Content() const { return zoom->GetAttached(); }

    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    std::string path;
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    bool built = false;
    ZoomableComponent* zoom = nullptr;
    std::vector<int> scrolling;
};

TEST(ZoomableComponent, TheFactoryPutsTheAttachedChildInTheViewWithTheScrollbarsAsked)
{
    struct Case
    {
        const char* attributes;
        bool vertical;
        bool horizontal;
    };
    const Case cases[] = {
        {R"(attached_comp="Content")", true, true},
        {R"(attached_comp="Content" show-scrollbar="vertical")", true, false},
        {R"(attached_comp="Content" show-scrollbar="horizontal")", false, true},
        {R"(attached_comp="Content" show-scrollbar="0")", false, false},
        {R"(attached_comp="Content" show-scrollbar="1" scrollbar-width="9")", true, true},
    };
    for (const Case& c : cases) {
        ZoomRig editor(c.attributes);
        ASSERT_TRUE(editor.built) << c.attributes << ": " << editor.builder->GetLastError();
        ASSERT_NE(editor.zoom, nullptr);
        EXPECT_EQ(editor.zoom->GetViewport().getViewedComponent(), editor.Content()) << c.attributes;
        EXPECT_EQ(editor.Content()->getParentComponent(), editor.zoom->GetViewport().getViewedComponent()->getParentComponent());
        EXPECT_EQ(editor.zoom->GetViewport().isVerticalScrollBarShown(), c.vertical) << c.attributes;
        EXPECT_EQ(editor.zoom->GetViewport().isHorizontalScrollBarShown(), c.horizontal) << c.attributes;
        EXPECT_EQ(editor.zoom->GetViewport().getBounds(), juce::Rectangle<int>(0, 0, 200, 100)) << c.attributes;
        // The zoom buttons stay over the view.
        const int buttonIndex = editor.zoom->getIndexOfChildComponent(editor.builder->FindComponent("h_zoom_in"));
        EXPECT_GT(buttonIndex, editor.zoom->getIndexOfChildComponent(&editor.zoom->GetViewport())) << c.attributes;
    }
    ZoomRig thick(R"(attached_comp="Content" scrollbar-width="9")");
    EXPECT_EQ(thick.zoom->GetScrollbarThickness(), 9);
}

TEST(ZoomableComponent, RefusalsNameWhatIsMissing)
{
    struct Case
    {
        const char* attributes;
        const char* error;
    };
    const Case cases[] = {
        {"", "Attribute (attached_comp) required not defined"},
        {R"(attached_comp="Nope")", "ZoomableComponent Z : undefined attached_comp Nope"},
        {R"(attached_comp="Content" controller_comp="Nope")", "ZoomableComponent Z : undefined controller_comp Nope"},
        {R"(attached_comp="Content" zooming="yes")", "zooming"},
    };
    for (const Case& c : cases) {
        ZoomRig editor(c.attributes);
        EXPECT_FALSE(editor.built) << c.attributes;
        EXPECT_NE(editor.builder->GetLastError().find(c.error), std::string::npos)
            << c.attributes << ": " << editor.builder->GetLastError();
    }
    ZoomRig controlled(R"(attached_comp="Content" controller_comp="Handle")");
    EXPECT_TRUE(controlled.built) << controlled.builder->GetLastError();
}

// With the button combos, a drag without Ctrl scrolls and never zooms; with Ctrl it widens the
// content around the press, with Ctrl and Shift it heightens it, and dragging the other way
// never makes it smaller than the view.
TEST(ZoomableComponent, CtrlDragsZoomAndPlainDragsScroll)
{
    ZoomRig editor;
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    ZoomableComponent& zoom = *editor.zoom;
    SmartComponent& content = *editor.Content();

    ZephGuiTest::MouseEventBuilder plain(zoom);
    zoom.GetViewport().setViewPosition(50, 0);
    plain.Down(100, 50);
    plain.Drag(80, 30);
    plain.Up(80, 30);
    EXPECT_EQ(content.getWidth(), 400) << "no zoom without Ctrl";
    EXPECT_EQ(content.getHeight(), 200) << "no zoom without Ctrl";
    EXPECT_EQ(zoom.GetViewport().getViewPositionX(), 70) << "dragged 20 pixels left: the view moves right";

    ZephGuiTest::MouseEventBuilder ctrl(zoom);
    ctrl.Modifiers(juce::ModifierKeys::ctrlModifier);
    ctrl.Down(0, 50);
    ctrl.Drag(0, 100); // 50 pixels down: half the view's height
    ctrl.Up(0, 100);
    EXPECT_EQ(content.getWidth(), 600) << "400 x (50 / 100 + 1)";
    EXPECT_EQ(content.getHeight(), 200);

    ZephGuiTest::MouseEventBuilder tall(zoom);
    tall.Modifiers(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    tall.Down(10, 0);
    tall.Drag(10, 100);
    tall.Up(10, 100);
    EXPECT_EQ(content.getHeight(), 300) << "200 x (100 / 200 + 1)";
    EXPECT_EQ(content.getY(), (100 - 300) / 2);
    EXPECT_EQ(content.getWidth(), 600);

    ZephGuiTest::MouseEventBuilder shrink(zoom);
    shrink.Modifiers(juce::ModifierKeys::ctrlModifier);
    shrink.Down(0, 100);
    shrink.Drag(0, -400);
    shrink.Up(0, -400);
    EXPECT_EQ(content.getWidth(), 200) << "never narrower than the view";

    // Ctrl-double-click fits the content to the view.
    zoom.mouseDoubleClick(ZephGuiTest::MouseEventBuilder(zoom).Modifiers(juce::ModifierKeys::ctrlModifier).Clicks(2).Build());
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 200, 100));
}

TEST(ZoomableComponent, ZoomButtonsWidenAndNarrowByATenth)
{
    ZoomRig editor;
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* in = editor.builder->FindComponent("h_zoom_in");
    auto* out = editor.builder->FindComponent("h_zoom_out");
    // (A button counts a release only with the real pointer over it: the click is delivered as
    // the button reports it.)
    const auto click = [&](SmartComponent& button) {
        editor.zoom->onSmartComponentClicked(&button, ZephGuiTest::MouseEventBuilder(button).At(5, 5).Build());
    };
    click(*in);
    EXPECT_EQ(editor.Content()->getWidth(), 440);
    click(*out);
    EXPECT_EQ(editor.Content()->getWidth(), 396);
    for (int i = 0; i < 20; ++i)
        click(*out);
    EXPECT_EQ(editor.Content()->getWidth(), 200) << "never narrower than the view";
}

// A child dragged within 10 pixels of the bottom starts the auto-scroll; a second report there
// stops it, and so does one away from the edges. Each step moves the view by 10 pixels.
TEST(ZoomableComponent, AChildDraggedAtTheEdgeScrollsUntilItLeaves)
{
    ZoomRig editor;
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    ZoomableComponent& zoom = *editor.zoom;
    zoom.ChildDraggedY(95);
    EXPECT_EQ(zoom.GetAutoScrollStep(), 10);
    EXPECT_TRUE(zoom.isTimerRunning(ZoomableComponent::kAutoScrollTimer));
    const int before = zoom.GetViewport().getViewPositionY();
    zoom.timerCallback(ZoomableComponent::kAutoScrollTimer);
    EXPECT_EQ(zoom.GetViewport().getViewPositionY(), before + 10);
    EXPECT_EQ(zoom.getTimerInterval(ZoomableComponent::kAutoScrollTimer), 20) << "then every 20 ms";
    zoom.ChildDraggedY(95);
    EXPECT_EQ(zoom.GetAutoScrollStep(), 0);
    EXPECT_FALSE(zoom.isTimerRunning(ZoomableComponent::kAutoScrollTimer));

    zoom.ChildDraggedY(3);
    EXPECT_EQ(zoom.GetAutoScrollStep(), -10);
    zoom.ChildDraggedY(50);
    EXPECT_EQ(zoom.GetAutoScrollStep(), 0);
    EXPECT_FALSE(zoom.isTimerRunning(ZoomableComponent::kAutoScrollTimer));
}

// Moving the view reports 1 at once and 0 when the quiet timer fires; a visible area of the
// component's full size never reports.
TEST(ZoomableComponent, IsScrollingFollowsTheViewMoving)
{
    ZoomRig editor(R"(attached_comp="Content" show-scrollbar="0")", false);
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    ZoomableComponent& zoom = *editor.zoom;
    editor.scrolling.clear();
    zoom.VisibleAreaChanged({0, 0, 200, 100});
    EXPECT_TRUE(editor.scrolling.empty());

    zoom.ScrollToProportion(2.0, 2.0); // clamped to the far corner
    EXPECT_EQ(zoom.GetViewport().getViewPosition(), juce::Point<int>(200, 100));
    zoom.VisibleAreaChanged({200, 100, 150, 100});
    ASSERT_FALSE(editor.scrolling.empty());
    EXPECT_EQ(editor.scrolling.back(), 1);
    EXPECT_TRUE(zoom.IsScrolling());
    zoom.timerCallback(ZoomableComponent::kScrollingTimer);
    EXPECT_EQ(editor.scrolling.back(), 0);
    EXPECT_FALSE(zoom.IsScrolling());
    EXPECT_FALSE(zoom.isTimerRunning(ZoomableComponent::kScrollingTimer));
}

} // namespace

// With an OpenGL renderer the zoomable clips to itself and renders the attached component at its
// scrolled place: a child of the content shows where the view has moved it, inside the zoomable's
// clip; then the zoomable's own children (the zoom buttons).
TEST(ZoomableComponent, TheOpenGLTreeReachesTheAttachedComponentAtItsScrolledPlace)
{
    ZoomRig editor;
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    RootViewState state;
    state.mOpenGLTarget = &editor.root; // 400 x 300
    std::vector<juce::Rectangle<int>> places, clips;
    state.mOnPushClip = [&](const juce::Rectangle<int>& clip, const juce::Rectangle<int>& place) {
        clips.push_back(clip);
        places.push_back(place);
    };
    editor.root.SetRootViewState(&state);
    for (SmartComponent* c : {static_cast<SmartComponent*>(editor.zoom), editor.Content(),
                              editor.builder->FindComponent("Handle")})
        c->SetRootViewState(&state);
    editor.zoom->GetViewport().setViewPosition(5, 5);
    editor.root.RenderOpenGLTree(0, 0);
    // OpenGL's y runs upwards from the target's bottom (300): the zoomable (0, 0, 200 x 100) as
    // its parent and itself clip it, the content moved by the view (-5, -5, 400 x 200), its handle
    // (10, 10, 20 x 20) moved with it, then the two zoom buttons.
    const std::vector<juce::Rectangle<int>> expected = {{0, 200, 200, 100},  {0, 200, 200, 100},
                                                        {-5, 105, 400, 200}, {5, 275, 20, 20},
                                                        {170, 280, 30, 20},  {140, 280, 30, 20}};
    EXPECT_EQ(places, expected);
    ASSERT_EQ(clips.size(), expected.size());
    EXPECT_EQ(clips[2], juce::Rectangle<int>(0, 200, 200, 100)) << "the content is cut to the view";
    EXPECT_EQ(clips[3], juce::Rectangle<int>(5, 275, 20, 20));
    EXPECT_TRUE(state.IsClipStackEmpty());
    editor.root.SetRootViewState(nullptr);
}
