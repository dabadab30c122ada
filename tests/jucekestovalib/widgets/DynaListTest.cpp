// The dynamic list built by the real builder: clones of its template named by their index, the
// slots that resize it, vertical and grid stacking, each clone's own signal wiring, the build
// errors; and on the test display, a clone's button clicked with the X server's test pointer
// hides that clone's label alone, and clones of a shadowed button (one made by a press) draw its shadow.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "ScreenWindow.h"

#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/DynaList.h"
#include "support/gui/GuiTestSupport.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dyna_list_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace XWindow = Zeph::HostTool::XWindow;

// Rows 40 high with a button and a label; the button's press hides the label of its own row.
std::string ListXml(const std::string& listAttributes, int templateWidth = 300)
{
    // The width is a parameter so that the grid test can use cells narrow enough to stand side by
    // side.
    const std::string w = std::to_string(templateWidth);
    // The connection is written with the template's own names. In a clone they carry its index in
    // front, so for clone 2 it joins 2row_button to 2row_label. The list's own template-comp
    // stands before the passed attributes, which matters to a caller that passes a second one.
    return R"(<rootnode><components x="0" y="0" w="400" h="400" bg-color="FF202020">
  <dynalist title="List" x="10" y="10" w="300" h="300" template-comp="row" )" +
           listAttributes + R"(>
    <smartcomponent title="row" x="0" y="0" w=")" + w + R"(" h="40" bg-color="FF303844">
      <button title="row_button" x="4" y="4" w="30" h="32" bg-color="FF2FA09A"/>
      <label title="row_label" x="40" y="4" w="40" h="32" bg-color="FFE0B040"/>
    </smartcomponent>
    <signals><connect src="row_button" signal="MouseDownVoid" dest="row_label" slot="CloseComponentVoid"/></signals>
  </dynalist>
</components></rootnode>)";
}

// Builds a page in its constructor and keeps all that the page needs alive. Fatal assertions can't
// be used in a constructor, so the outcome is left in `built`: a test checks it first, since Names
// and CallSlot use `list` without looking.
struct ListBuild
{
    explicit ListBuild(const std::string& xml)
    {
        BuilderTest::FillParameters(table);
        root.setSize(400, 400);
        built = builder.BuildUI(files.Write("list.xml", xml), "zeph", false);
        // The list stays null when the build failed, and also when "List" is not a DynaList.
        if (built)
            list = dynamic_cast<DynaList*>(builder.FindComponent("List"));
    }
    // The clones' names in index order, so one comparison checks the count, the order and the
    // naming.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list->GetItemCount(); ++i)
            names.push_back(list->GetItem(i)->getName().toStdString());
        return names;
    }
    // Calls a slot by name, as a connection would. Signature must be exactly the type the slot was
    // stored with, void(int) for Resize and void() for EmplaceBack: any_cast throws on any other.
    // A missing slot fails the test but returns only from this function.
    template <typename Signature, typename... Args>
    void CallSlot(const std::string& name, Args... args)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(list->GetSlot(name, entry)) << name;
        boost::any_cast<std::function<Signature>>(entry.mHolder)(args...);
    }
    BuilderTest::GuiFiles files;
    // The table and root stand before the builder that is given them, so they are still there when
    // it is destroyed.
    ParameterTable table;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    // Not owned: it points to a component the builder made.
    DynaList* list = nullptr;
};

// Fires a signal without a window or pointer. The entry holds a pointer to the signal, not a copy
// as with slots, so the call reaches the connections made on the component itself.
void FireVoid(SmartComponent& owner, const std::string& signal)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(owner.GetSignal(signal, entry)) << signal;
    (*boost::any_cast<Signal<void()>*>(entry.mHolder))();
}

TEST(DynaList, ResizeFiveThreeFiveRenamesAndRemakesTheClonesFromTheirIndex)
{
    ListBuild b(ListXml(R"(initial-nb-elem="5" padding="4")"));
    ASSERT_TRUE(b.built) << b.builder.GetLastError();
    ASSERT_NE(b.list, nullptr);
    EXPECT_FALSE(b.list->GetTemplate()->isVisible()) << "the template stays hidden";
    EXPECT_EQ(b.Names(), (std::vector<std::string>{"0row", "1row", "2row", "3row", "4row"}));
    // Rows 40 high with 4 between start at 4, 48, 92, 136 and 180.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.list->GetItem(i)->getY(), 4 + 44 * static_cast<int>(i)) << "stacked with 4 pixels between";
        EXPECT_NE(b.list->GetItem(i)->GetChild(std::to_string(i) + "row_button", true), nullptr);
        EXPECT_NE(b.list->GetItem(i)->GetChild(std::to_string(i) + "row_label", true), nullptr);
    }
    // The gap under the last row counts too: 4 + 5 * 44 = 224.
    EXPECT_EQ(b.list->getHeight(), 4 + 5 * 44);
    // Kept to show that shrinking removes clones from the end and leaves the others as the same
    // objects, not new ones of the same name.
    SmartComponent* kept = b.list->GetItem(2);
    b.CallSlot<void(int)>("Resize", 3);
    EXPECT_EQ(b.Names(), (std::vector<std::string>{"0row", "1row", "2row"}));
    EXPECT_EQ(b.list->GetItem(2), kept);
    EXPECT_EQ(b.builder.FindComponent("List")->GetChild("4row", true), nullptr) << "removed clones are gone";
    EXPECT_EQ(b.list->getHeight(), 4 + 3 * 44);
    // The two new clones are numbered by their place, so 3row and 4row come back and the numbers
    // don't run on to 5.
    b.CallSlot<void(int)>("Resize", 5);
    EXPECT_EQ(b.Names(), (std::vector<std::string>{"0row", "1row", "2row", "3row", "4row"}));
    EXPECT_EQ(b.list->GetItem(4)->getY(), 4 + 4 * 44);
    b.CallSlot<void()>("EmplaceBack");
    EXPECT_EQ(b.Names().back(), "5row");
    // Six clones are left after EmplaceBack, so the seventh call meets an empty list.
    for (int i = 0; i < 7; ++i)
        b.CallSlot<void()>("DeleteBack"); // one more than there are: the last does nothing but restack
    EXPECT_EQ(b.list->GetItemCount(), 0u);
    EXPECT_EQ(b.list->getHeight(), 4) << "an empty list is one gap high";
}

TEST(DynaList, EachClonesSignalReachesTheSlotInsideItsOwnClone)
{
    ListBuild b(ListXml(R"(initial-nb-elem="3")"));
    ASSERT_TRUE(b.built) << b.builder.GetLastError();
    // The press of the last clone alone. Had the connections been shared between clones, another
    // row's label would be hidden too.
    FireVoid(*b.list->GetItem(2)->GetChild("2row_button", true), "MouseDownVoid");
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.list->GetItem(i)->GetChild(std::to_string(i) + "row_label", true)->isVisible(), i != 2);
    }
}

TEST(DynaList, TheGridWrapsAtTheRightEdgeAndHiddenItemsTakeNoCell)
{
    // Cells 90 wide with 4 between: three fit in 300 (4, 98, 192), the fourth wraps.
    ListBuild b(ListXml(R"(display="grid" initial-nb-elem="5" padding="4")", 90));
    ASSERT_TRUE(b.built) << b.builder.GetLastError();
    // A fourth cell in the first row would start at 286 and end at 376, past 300, so it goes to
    // column 4 of the next row, at 4 + 40 + 4 = 48.
    const std::vector<juce::Point<int>> expected = {{4, 4}, {98, 4}, {192, 4}, {4, 48}, {98, 48}};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(b.list->GetItem(i)->getPosition(), expected[i]) << i;
    // The second row's top is at 48: a gap, that offset and the row's height give 92, the same as
    // 4 + 2 * 44.
    EXPECT_EQ(b.list->getHeight(), 4 + 48 + 40);
    b.list->GetItem(1)->setVisible(false);
    // Lays the items out again after the change of visibility. Items 0, 2 and 3 now fill the first
    // row, and item 4 moves to the start of the second.
    b.list->Restack(0);
    EXPECT_EQ(b.list->GetItem(2)->getPosition(), juce::Point<int>(98, 4)) << "the hidden item's cell is taken";
    EXPECT_EQ(b.list->GetItem(4)->getPosition(), juce::Point<int>(4, 48));

    // No padding is given here, so the second row touches the first and starts at 40.
    ListBuild other(ListXml(R"(display="diagonal" initial-nb-elem="2")", 90));
    ASSERT_TRUE(other.built) << other.builder.GetLastError();
    EXPECT_EQ(other.list->GetItem(1)->getPosition(), juce::Point<int>(0, 40)) << "any other display is vertical";
    // Without initial-nb-elem no clone is made, so only the padding of 6 is left to give the
    // height.
    ListBuild none(ListXml(R"(padding="6")"));
    ASSERT_TRUE(none.built) << none.builder.GetLastError();
    none.list->UpdateLayout();
    EXPECT_EQ(none.list->getHeight(), 6) << "no clones: one gap high";
}

TEST(DynaList, AMissingTemplateOrConnectionEndFailsTheBuild)
{
    // One broken page and a part of the message it must leave in GetLastError.
    struct Case
    {
        const char* name;
        std::string xml;
        std::string error;
    };
    // The 16 characters are the whole src="row_button". Only the connection has a src, so the
    // button itself keeps its title and just the link is broken.
    std::string badSource = ListXml(R"(initial-nb-elem="1")");
    badSource.replace(badSource.find("src=\"row_button\""), 16, "src=\"row_knob\"");
    std::string noSlot = ListXml(R"(initial-nb-elem="1")");
    // Cuts 26 characters, the space before the attribute included, which leaves valid XML with no
    // slot.
    noSlot.replace(noSlot.find(" slot=\"CloseComponentVoid\""), 26, "");
    // Each page asks for one clone: the source is looked up under the clone's name, which is why
    // the second message says 0row_knob and not row_knob.
    const Case cases[] = {
        {"a template that is not a child", ListXml(R"(initial-nb-elem="1" template-comp="nope")"),
         "List: can't find template_comp 'nope'. Must be a direct child of List."},
        {"a connection from nothing in the clone", badSource, "List: can't find signal src 0row_knob"},
        {"a connection without its slot", noSlot, "slot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, since the cases are const. Only the first case holds "nope"; from it the 19
        // characters of template-comp="row" are cut, and the other two pass unchanged.
        std::string xml = c.xml;
        // The first template-comp wins in the attribute lookup: drop the default one.
        if (const auto second = xml.find("template-comp=\"nope\""); second != std::string::npos)
            xml.replace(xml.find("template-comp=\"row\""), 19, "");
        ListBuild b(xml);
        EXPECT_FALSE(b.built);
        EXPECT_NE(b.builder.GetLastError().find(c.error), std::string::npos) << b.builder.GetLastError();
    }
}

// Keeps a screen's picture when asked (ZEPH_KEEP_SNAPSHOTS=1), to look at.
void Keep(const juce::Image& image, const std::string& name)
{
    // The null test comes first because getenv returns null for a variable that is not set.
    // Without a leading 1 nothing is written.
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / (name + ".png"));
}

// ---- On the test display -------------------------------------------------------------------

TEST(DynaListScreen, ClickingAClonesButtonHidesItsOwnLabelOnTheScreen)
{
    ListBuild b(ListXml(R"(initial-nb-elem="5" padding="4")"));
    ASSERT_TRUE(b.built) << b.builder.GetLastError();
    const unsigned long window = WidgetScreen::Show(b.root);
    ASSERT_NE(window, 0u) << "the screen has no window";
    // Handed to the pointer calls so that the message loop runs and the window can take the events
    // they send.
    const auto pump = [] { WidgetScreen::RunMessageLoop(20); };
    // Row i's label middle and button middle, in the window (the list at 10, 10).
    const auto label = [](int i) { return juce::Point<int>(10 + 60, 10 + 4 + 44 * i + 20); };
    // The button covers x 4 to 34 and y 4 to 36 in its row, so its middle is (19, 20). For row 2
    // that is (29, 122) in the window.
    const auto button = [](int i) { return juce::Point<int>(10 + 19, 10 + 4 + 44 * i + 20); };
    // The colours given in ListXml for the labels, the rows and the page behind them.
    const juce::Colour yellow(0xFFE0B040u), rowBg(0xFF303844u), rootBg(0xFF202020u);
    juce::Image image;
    // Drawing happens some time after Show, so captures are repeated, 50 at most, until the last
    // row's label appears. If it never does, the last picture goes to the probe below, which
    // reports the failure.
    for (int i = 0; i < 50; ++i) {
        image = WidgetScreen::Capture(window);
        if (image.isValid() && image.getPixelAt(label(4).x, label(4).y).getARGB() == yellow.getARGB())
            break;
    }
    ASSERT_TRUE(ZephGuiTest::ProbePixels(image, {{"the fifth row's label", label(4).x, label(4).y, yellow, 24}},
                                         "dynalist-shown"));
    // A middle row, so that it has a neighbour on each side whose label must stay.
    const juce::Point<int> at = button(2);
    ASSERT_TRUE(XWindow::Move(window, at.x, at.y, pump));
    ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, true, pump));
    ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, false, pump));
    WidgetScreen::RunMessageLoop(100);
    // Takes the fifth row away after the click. The list is then 4 + 4 * 44 = 180 high and ends at
    // window row 190, so the probe of that row's label, at row 210, finds the page's background.
    b.CallSlot<void(int)>("Resize", 4);
    // Waits for the repaint in the same way, this time until the clicked row shows its own
    // background where the label was.
    for (int i = 0; i < 50; ++i) {
        image = WidgetScreen::Capture(window);
        if (image.isValid() && image.getPixelAt(label(2).x, label(2).y).getARGB() == rowBg.getARGB())
            break;
    }
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"the clicked row's label hidden", label(2).x, label(2).y, rowBg, 24},
                                          {"the row above keeps its label", label(1).x, label(1).y, yellow, 24},
                                          {"the row below keeps its label", label(3).x, label(3).y, yellow, 24},
                                          {"the fifth row resized away", label(4).x, label(4).y, rootBg, 24}},
                                         "dynalist-clicked"));
    Keep(image, "dynalist-clicked");
    // The root is taken off the display here, before the end of the test destroys it with b.
    WidgetScreen::Hide(b.root);
    XWindow::ParkPointer();
}

// A template row holding a shadowed button: every clone draws the template's shadow, at its
// offset and size, under its own button; also a clone made by a real press on the list's "+".
TEST(DynaListScreen, ClonesOfAShadowedButtonDrawTheTemplatesShadow)
{
    // The shadower, 64 by 32, is larger than its button, 40 by 20, to leave room for the shadow:
    // moved by 8 and blurred by 2 it ends at 50 across and 30 down.
    ListBuild b(R"(<rootnode><components x="0" y="0" w="400" h="400" bg-color="FF202020">
  <dynalist title="List" x="10" y="10" w="300" h="300" template-comp="row" initial-nb-elem="1">
    <smartcomponent title="row" x="0" y="0" w="300" h="40" bg-color="FF303844">
      <shadower title="row_shadow" x="4" y="4" w="64" h="32" off-x="8" off-y="8" radius="2" alpha="1">
        <button title="row_button" x="0" y="0" w="40" h="20" bg-color="FF2FA09A"/>
      </shadower>
    </smartcomponent>
  </dynalist>
  <button title="Add" x="340" y="20" w="40" h="30" bg-color="FFE0B040"/>
</components></rootnode>)");
    ASSERT_TRUE(b.built) << b.builder.GetLastError();
    // Connected in code, as the Add button stands outside the list. Its press then makes a clone
    // through the same slot that CallSlot uses elsewhere.
    ASSERT_TRUE(SignalConnector(b.builder.FindComponent("Add"), b.list).Connect("MouseDownVoid", "EmplaceBack"));
    const unsigned long window = WidgetScreen::Show(b.root);
    ASSERT_NE(window, 0u) << "the screen has no window";
    const auto pump = [] { WidgetScreen::RunMessageLoop(20); };
    // In clone i (the list at 10, 10; rows 40 high; the shadower at 4, 4 in its row): beside the
    // button's right edge (x 40) inside the shadow (x 8..48, y 8..28, 2 px blur), and the button.
    const auto shadow = [](int i) { return juce::Point<int>(10 + 4 + 44, 10 + 40 * i + 4 + 14); };
    // A point inside the button, 20 across and 4 down from the shadower's corner. For clone 1 it
    // is (34, 58), and the shadow's point is (58, 68).
    const auto face = [](int i) { return juce::Point<int>(10 + 4 + 20, 10 + 40 * i + 4 + 4); };
    const juce::Colour black(0xFF000000u), teal(0xFF2FA09Au), rowBg(0xFF303844u);
    // The middle of the Add button, which covers x 340 to 380 and y 20 to 50.
    const juce::Point<int> add(345 + 15, 20 + 15);
    ASSERT_TRUE(XWindow::Move(window, add.x, add.y, pump));
    ASSERT_TRUE(XWindow::Button(window, 1, add.x, add.y, true, pump));
    ASSERT_TRUE(XWindow::Button(window, 1, add.x, add.y, false, pump));
    // The clone is made while the message loop runs, so the count is waited for before any picture
    // is taken.
    ASSERT_TRUE(ZephGuiTest::PumpUntil([&] { return b.list->GetItemCount() == 2; }, 20)) << "the press made no clone";
    juce::Image image;
    // The clone exists by now but may not be drawn yet, so captures go on until its button shows.
    for (int i = 0; i < 50; ++i) {
        image = WidgetScreen::Capture(window);
        if (image.isValid() && image.getPixelAt(face(1).x, face(1).y).getARGB() == teal.getARGB())
            break;
    }
    // The last probe lies 12 pixels further right, at 56 in the shadower: past the shadow's
    // blurred end at 50 but inside the shadower's 64, so it shows that the shadow has the right
    // width and does not fill the whole component.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"the first clone's button", face(0).x, face(0).y, teal, 24},
                                          {"the first clone's shadow", shadow(0).x, shadow(0).y, black, 24},
                                          {"the pressed clone's button", face(1).x, face(1).y, teal, 24},
                                          {"the pressed clone's shadow", shadow(1).x, shadow(1).y, black, 24},
                                          {"no shadow beyond it", shadow(1).x + 12, shadow(1).y, rowBg, 24}},
                                         "dynalist-shadows"));
    Keep(image, "dynalist-shadows");
    WidgetScreen::Hide(b.root);
    XWindow::ParkPointer();
}

} // namespace dyna_list_test
