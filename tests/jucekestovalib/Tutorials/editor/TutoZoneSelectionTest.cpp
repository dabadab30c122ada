// The zone overlay driven by mouse gestures: drawing, moving, resizing and deleting zones, which
// part of a zone a press takes, the scroll offset of the main viewport, and what is darkened.

#include "jucekestovalib/Tutorials/editor/EditorTestSupport.h"

#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <gtest/gtest.h>

namespace {

using namespace TutoEditorTest;
using Zone = juce::Rectangle<int>;

std::vector<Zone> ZonesOf(const TutoZoneSelection& overlay)
{
    return std::vector<Zone>(overlay.zones.begin(), overlay.zones.end());
}

void DragOn(TutoZoneSelection& overlay, juce::Point<float> from, juce::Point<float> to)
{
    ZephGuiTest::MouseEventBuilder mouse(overlay);
    mouse.Down(from.x, from.y);
    mouse.Drag((from.x + to.x) / 2, (from.y + to.y) / 2);
    mouse.Drag(to.x, to.y);
    mouse.Up(to.x, to.y);
}

TEST(TutoZoneSelection, APressTakesTheFirstPartOfAZoneThatHoldsIt)
{
    struct Case
    {
        Zone zone;
        int scroll, x, y, part;
    };
    const Case cases[] = {
        // 3 pixels inside the right edge of a zone 40 high, at mid height: the inner area wins.
        {{100, 0, 50, 40}, 0, 147, 20, TutoZoneSelection::kMove},
        {{100, 0, 50, 40}, 0, 152, 20, TutoZoneSelection::kRightEdge},
        {{100, 0, 50, 40}, 0, 120, 38, TutoZoneSelection::kBottomEdge},
        {{100, 0, 50, 40}, 0, 120, 2, TutoZoneSelection::kTopEdge},
        {{100, 0, 50, 40}, 0, 97, 20, TutoZoneSelection::kLeftEdge},
        {{100, 0, 50, 40}, 0, 90, 20, TutoZoneSelection::kNone},
        // 8 high: no inner area; the bottom edge is tried before the top edge.
        {{100, 0, 50, 8}, 0, 120, 4, TutoZoneSelection::kBottomEdge},
        // Shown shifted up by the scroll offset.
        {{40, 250, 60, 30}, 200, 60, 65, TutoZoneSelection::kMove},
        {{40, 250, 60, 30}, 200, 60, 265, TutoZoneSelection::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TutoZoneSelection::PartAt(c.zone, c.scroll, c.x, c.y), c.part)
            << c.zone.toString() << " at " << c.x << "," << c.y;
}

TEST(TutoZoneSelection, ZonesAreDrawnMovedResizedAndDeletedByTheMouse)
{
    TutoZoneSelection overlay("Tuto Zones");
    overlay.setSize(400, 300);
    // A drag from lower right to upper left draws the zone between the two points.
    DragOn(overlay, {100, 80}, {40, 50});
    EXPECT_EQ(ZonesOf(overlay), std::vector<Zone>{Zone(40, 50, 60, 30)});
    // A press and release at one place adds nothing.
    ZephGuiTest::MouseEventBuilder(overlay).Click(300, 200);
    EXPECT_EQ(overlay.zones.getNumRectangles(), 1);

    overlay.zones.clear();
    overlay.zones.add(Zone(100, 0, 50, 20));
    // The left edge dragged 80 to the right, past the right edge: the edges swap.
    DragOn(overlay, {97, 10}, {177, 10});
    EXPECT_EQ(ZonesOf(overlay), std::vector<Zone>{Zone(150, 0, 30, 20)});
    // Moved by its inside.
    overlay.zones.clear();
    overlay.zones.add(Zone(100, 100, 50, 40));
    DragOn(overlay, {120, 120}, {150, 90});
    EXPECT_EQ(ZonesOf(overlay), std::vector<Zone>{Zone(130, 70, 50, 40)});
    // The bottom edge dragged up to the top: the zone goes.
    DragOn(overlay, {150, 108}, {150, 68});
    EXPECT_TRUE(overlay.zones.isEmpty());

    // Overlapping zones are stored without overlap, covering both.
    DragOn(overlay, {10, 10}, {60, 60});
    DragOn(overlay, {110, 110}, {40, 40});
    juce::RectangleList<int> expected(Zone(10, 10, 50, 50));
    expected.add(Zone(40, 40, 70, 70));
    for (const Zone& zone : expected)
        EXPECT_TRUE(overlay.zones.containsRectangle(zone)) << zone.toString();
    int covered = 0;
    for (const Zone& zone : overlay.zones)
        covered += zone.getWidth() * zone.getHeight();
    EXPECT_EQ(covered, 50 * 50 + 70 * 70 - 20 * 20) << "both, without overlap";
    for (int i = 0; i < overlay.zones.getNumRectangles(); ++i)
        for (int j = i + 1; j < overlay.zones.getNumRectangles(); ++j)
            EXPECT_FALSE(overlay.zones.getRectangle(i).intersects(overlay.zones.getRectangle(j)));

    // A right click inside a zone offers "Delete"; on free space it offers nothing.
    overlay.zones.clear();
    overlay.zones.add(Zone(200, 200, 60, 60));
    std::vector<std::string> offered;
    TutoZoneSelection::MenuRunnerSlot() = [&](juce::PopupMenu& menu) {
        for (juce::PopupMenu::MenuItemIterator item(menu); item.next();)
            offered.push_back(item.getItem().text.toStdString());
        return 1;
    };
    ZephGuiTest::MouseEventBuilder right(overlay);
    right.Modifiers(juce::ModifierKeys::rightButtonModifier).At(20, 20).DownAt(20, 20);
    overlay.mouseDown(right.Build());
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(overlay.zones.getNumRectangles(), 1);
    right.At(230, 230).DownAt(230, 230);
    overlay.mouseDown(right.Build());
    TutoZoneSelection::MenuRunnerSlot() = nullptr;
    EXPECT_EQ(offered, std::vector<std::string>{"Delete"});
    EXPECT_TRUE(overlay.zones.isEmpty());
}

TEST(TutoZoneSelection, ZonesFollowTheMainViewportsScrollAndTheRestIsDarkened)
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    auto root = std::make_unique<SmartComponent>("View Component");
    root->setSize(400, 300);
    BuilderTest::TestBuilder builder(table, root.get());
    const bool built = builder.BuildUI(files.Write("gui.xml", R"(<rootnode><components x="0" y="0" w="400" h="300">
  <zoomablecomponent title="Main Viewport" x="0" y="0" w="400" h="300" attached_comp="Main Content" zooming="0">
    <smartcomponent title="Main Content" x="0" y="0" w="400" h="300"/>
  </zoomablecomponent>
  <tuto_zones_selection title="Tuto Zones" x="0" y="0" w="400" h="300" viewport="Main Viewport"/>
</components></rootnode>)"),
                                       "", false);
    ASSERT_TRUE(built) << builder.GetLastError();
    auto* overlay = dynamic_cast<TutoZoneSelection*>(builder.FindComponent("Tuto Zones"));
    auto* viewport = dynamic_cast<ZoomableComponent*>(builder.FindComponent("Main Viewport"));
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->GetMainViewport(), viewport);
    builder.FindComponent("Main Content")->setSize(400, 900);
    viewport->GetViewport().setViewPosition(0, 200);
    ASSERT_EQ(overlay->GetScrollOffset(), 200);
    DragOn(*overlay, {100, 50}, {40, 80});
    EXPECT_EQ(ZonesOf(*overlay), std::vector<Zone>{Zone(40, 250, 60, 30)}) << "kept in content coordinates";
    // Darkened: the visible area less the zone, shown in overlay coordinates.
    const juce::RectangleList<int> dim = overlay->GetDimRegion();
    EXPECT_FALSE(dim.containsPoint({60, 65}));
    EXPECT_TRUE(dim.containsPoint({10, 10}));
    EXPECT_TRUE(dim.containsPoint({390, 290}));
    // Pixels: dark outside, the red outline at the zone's shown top edge, clear inside.
    const juce::Image shot = ZephGuiTest::Snapshot(*overlay);
    EXPECT_GT(shot.getPixelAt(10, 10).getAlpha(), 100);
    EXPECT_EQ(shot.getPixelAt(60, 50).getRed(), 255);
    EXPECT_EQ(shot.getPixelAt(60, 65).getAlpha(), 0);

    // A name that no component has stops the build with the overlay's message.
    BuilderTest::GuiFiles other;
    auto root2 = std::make_unique<SmartComponent>("View Component");
    BuilderTest::TestBuilder second(table, root2.get());
    EXPECT_FALSE(second.BuildUI(other.Write("gui.xml", R"(<rootnode><components x="0" y="0" w="100" h="100">
  <tuto_zones_selection title="Tuto Zones" x="0" y="0" w="100" h="100" viewport="Nowhere"/>
</components></rootnode>)"),
                                "", false));
    EXPECT_NE(second.GetLastError().find("Tuto Zones: viewport comp Nowhere not found."), std::string::npos)
        << second.GetLastError();
}

} // namespace
