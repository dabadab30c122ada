// The developer toolbar: its buttons' places, selection by Alt-click (a plain click selects
// nothing), the bounds fields, Alt-drags and arrow keys kept inside the parent, bounds typed as
// expressions, the parameter row with the first display name recorded kept, saving the names
// into the description (nested block names, through a temporary file, names kept on failure) and
// a selected component that goes away.

#include "jucekestovalib/src/dialogs/DebugToolbar.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "basictools/xml/XmlTools.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

// Counts the clicks the view listener hears.
class ViewListener : public ISmartComponentListener
{
public:
    // The base class is given a name for the listener; the toolbar gets this object as its view in
    // AttachTo.
    ViewListener() : ISmartComponentListener("View") {}
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&) override
    {
        // Keeps the name and not the pointer, so an entry stays readable after its component has
        // been destroyed.
        clicked.push_back(component->getName().toStdString());
    }
    std::vector<std::string> clicked;
};

// A built screen: a 400 x 200 panel holding a 40 x 20 box and a knob bound to "Cutoff".
struct Screen
{
    Screen()
    {
        // The parameters must be in the table before the build, because the knob is bound to
        // "Cutoff" by name.
        BuilderTest::FillParameters(table);
        root.setSize(400, 300);
        // Positions inside the panel count from the panel's corner, so the box can move from 0 to
        // 400 - 40 = 360 across and from 0 to 200 - 20 = 180 down.
        path = files.Write("gui.xml", R"(<rootnode><components x="0" y="0" w="400" h="300">
          <smartcomponent title="Panel" x="0" y="0" w="400" h="200">
            <smartcomponent title="Box" x="50" y="60" w="40" h="20"/>
            <softknob title="Knob" param="Cutoff" x="100" y="60" w="40" h="40"/>
          </smartcomponent></components></rootnode>)");
        builder = std::make_unique<BuilderTest::TestBuilder>(table, &root);
        // The result is stored and not asserted, since a fatal gtest assertion cannot be used in a
        // constructor. Each test that uses the screen checks it first.
        built = builder->BuildUI(path, "zeph", false);
        toolbar.AttachTo(&view);
        // From here on the builder reports component clicks to the toolbar, which is the link that
        // a running program would use.
        builder->ReportComponentClicksTo(&toolbar);
    }
    SmartComponent* Find(const std::string& name) { return builder->FindComponent(name); }
    // Hands the click to the toolbar directly. The Alt modifier is what turns a click into a
    // selection; the position within the component is arbitrary.
    void AltClick(SmartComponent& component)
    {
        toolbar.onSmartComponentClicked(
            &component, ZephGuiTest::MouseEventBuilder(component).At(5, 5).Modifiers(juce::ModifierKeys::altModifier).Build());
    }
    // The field must exist in the row, as the editor is used without a check.
    std::string Field(DebugToolbarComponent& row, const std::string& field)
    {
        return row.FindEditor(field)->GetEditor().getText().toStdString();
    }

    // Declared first and so destroyed last: the files remain in place while the builder and the
    // toolbar still exist.
    BuilderTest::GuiFiles files;
    ParameterTable table;
    // The toolbar outlives the tree that reports to it (as the root view's does).
    ViewListener view;
    DebugToolbar toolbar;
    SmartComponent root{"root"};
    std::string path;
    // Declared after the root and so destroyed before it, because it was built with a pointer to
    // the root.
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    bool built = false;
};

TEST(DebugToolbar, AttachingBuildsSaveAndRebuildAtTheirPlaces)
{
    // A toolbar that is not attached already has its full size but no buttons; these come with
    // AttachTo.
    DebugToolbar detached;
    EXPECT_TRUE(detached.GetToolButtons().empty());
    EXPECT_EQ(detached.getBounds().getWidth(), 1400);
    EXPECT_EQ(detached.getHeight(), 60);

    Screen screen;
    ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
    const auto& buttons = screen.toolbar.GetToolButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->getName(), "Save_Button");
    EXPECT_EQ(buttons[0]->getBounds(), juce::Rectangle<int>(900, 0, 100, 60));
    EXPECT_EQ(buttons[1]->getName(), "Rebuild_Button");
    // The second button starts at 900 + 100 + 2 = 1002, which leaves a gap of two pixels.
    EXPECT_EQ(buttons[1]->getBounds(), juce::Rectangle<int>(1002, 0, 100, 60));
    // Attaching again rebuilds the buttons rather than adding more.
    screen.toolbar.AttachTo(&screen.view);
    EXPECT_EQ(screen.toolbar.GetToolButtons().size(), 2u);
}

TEST(DebugToolbar, AnAltClickSelectsAndFillsTheBoundsAPlainClickDoesNot)
{
    Screen screen;
    ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
    SmartComponent& box = *screen.Find("Box");
    // No modifier is set, so the click belongs to the interface itself and the toolbar must leave
    // it alone.
    screen.toolbar.onSmartComponentClicked(&box, ZephGuiTest::MouseEventBuilder(box).At(5, 5).Build());
    EXPECT_EQ(screen.toolbar.GetSelectedComponent(), nullptr);

    screen.AltClick(box);
    EXPECT_EQ(screen.toolbar.GetSelectedComponent(), &box);
    EXPECT_EQ(screen.builder->GetSelectedComponent(), &box) << "the builder answers the toolbar's selection";
    SmartComponentMover& mover = *screen.toolbar.GetMover();
    EXPECT_EQ(screen.Field(mover, "title"), "Box");
    // The fields show the position within the panel, the same numbers as in the XML, and not the
    // position on screen.
    EXPECT_EQ(screen.Field(mover, "x"), "50");
    EXPECT_EQ(screen.Field(mover, "y"), "60");
    EXPECT_EQ(screen.Field(mover, "w"), "40");
    EXPECT_EQ(screen.Field(mover, "h"), "20");
    EXPECT_EQ(screen.Field(*screen.toolbar.GetParamEditor(), "param"), "") << "the box binds no parameter";
}

TEST(DebugToolbar, DragsAndArrowKeysKeepTheTargetInsideItsParent)
{
    Screen screen;
    ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
    SmartComponent& box = *screen.Find("Box");
    screen.AltClick(box);
    SmartComponentMover& mover = *screen.toolbar.GetMover();
    const juce::ModifierKeys alt = juce::ModifierKeys::altModifier;
    // The press comes before the drag because it fixes where the target started; the drag is then
    // measured from there.
    mover.onSmartComponentMouseDown(&box, ZephGuiTest::MouseEventBuilder(box).At(5, 5).Modifiers(alt).Build());
    mover.onSmartComponentMouseDrag(
        &box, ZephGuiTest::MouseEventBuilder(box).DownAt(5, 5).At(35, 505).Modifiers(alt).Dragged(true).Build());
    // The pointer went 30 to the right, so 50 + 30 = 80. Downwards it went 500, far past the
    // panel, and the box stops at 180.
    EXPECT_EQ(box.getX(), 80);
    EXPECT_EQ(box.getY(), 200 - 20) << "kept at the parent's bottom edge";
    EXPECT_EQ(screen.Field(mover, "y"), "180");
    // A new press is needed because the box has moved. The next drag goes 505 to the left from x =
    // 80 and is held at 0.
    mover.onSmartComponentMouseDown(&box, ZephGuiTest::MouseEventBuilder(box).At(5, 5).Modifiers(alt).Build());
    mover.onSmartComponentMouseDrag(
        &box, ZephGuiTest::MouseEventBuilder(box).DownAt(5, 5).At(-500, 5).Modifiers(alt).Dragged(true).Build());
    EXPECT_EQ(box.getX(), 0);
    // Without Alt a drag moves nothing.
    mover.onSmartComponentMouseDrag(&box, ZephGuiTest::MouseEventBuilder(box).DownAt(5, 5).At(50, 5).Dragged(true).Build());
    EXPECT_EQ(box.getX(), 0);

    // An arrow key moves by one pixel: right from 0 to 1, and up from 180 to 179.
    EXPECT_TRUE(mover.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_TRUE(mover.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(box.getPosition(), juce::Point<int>(1, 179));
    // The first press brings the box to 0 and the second cannot move it further. Both still return
    // true, so a key that hits the edge is not passed on to other components.
    EXPECT_TRUE(mover.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_TRUE(mover.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_EQ(box.getX(), 0) << "never left of the parent";
    // A key that is not an arrow is left for others to handle.
    EXPECT_FALSE(mover.keyPressed(juce::KeyPress('a')));
}

TEST(DebugToolbar, TypedBoundsAreExpressionsAndABadOneChangesNothing)
{
    Screen screen;
    ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
    SmartComponent& box = *screen.Find("Box");
    screen.AltClick(box);
    SmartComponentMover& mover = *screen.toolbar.GetMover();
    // The false argument sets the text without a change message, so the box does not react until
    // Return is pressed.
    mover.FindEditor("x")->GetEditor().setText("10+5", false);
    mover.FindEditor("w")->GetEditor().setText("", false);
    // Return in one field applies the whole row, which is why the emptied width takes effect too:
    // x becomes 10 + 5 = 15 and w becomes 0.
    mover.textEditorReturnKeyPressed(mover.FindEditor("x")->GetEditor());
    EXPECT_EQ(box.getX(), 15);
    EXPECT_EQ(box.getWidth(), 0) << "an empty field is 0";

    // The leading 12 must not be taken on its own: a text that is not an expression as a whole is
    // refused.
    mover.FindEditor("x")->GetEditor().setText("12abc", false);
    mover.textEditorReturnKeyPressed(mover.FindEditor("x")->GetEditor());
    EXPECT_EQ(box.getX(), 15) << "no expression: the target stays";
    // Reading the bad field directly throws, while the Return handler above let nothing out. A
    // name without an editor is no error and gives 0.
    EXPECT_THROW(mover.GetEditorValue("x"), std::exception);
    EXPECT_EQ(mover.GetEditorValue("missing"), 0);
}

TEST(DebugToolbar, TheFirstDisplayNameRecordedIsSavedIntoTheDescriptionByItsFullName)
{
    Screen screen;
    ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
    SmartComponent& knob = *screen.Find("Knob");
    screen.AltClick(knob);
    SmartComponentParamEditor& editor = *screen.toolbar.GetParamEditor();
    EXPECT_EQ(screen.Field(editor, "param"), "Cutoff");
    // The value is shown in its 0..1 form with four decimals.
    EXPECT_EQ(screen.Field(editor, "val"), "0.2500");
    // Names are kept per parameter, and the first one stays: the second call for "Cutoff" changes
    // nothing.
    editor.SetDisplayName("Brightness");
    editor.SetDisplayName("Second Try");
    EXPECT_EQ(editor.GetEditedDisplayNames().at("Cutoff"), "Brightness");
    // Both rows are filled again from the target, which shows that a refresh does not overwrite
    // the unsaved name with the one in use.
    screen.toolbar.GetMover()->UpdateFromTarget();
    editor.UpdateFromTarget();
    EXPECT_EQ(screen.Field(editor, "display_name"), "Brightness") << "the edit shows until saved";

    // A missing description: nothing written, the names kept.
    editor.SetDescriptionPath((screen.files.Path() / "none.xml").string());
    EXPECT_FALSE(editor.SaveDisplayNames());
    EXPECT_EQ(editor.GetEditedDisplayNames().size(), 1u);
    // A description without its sections: refused, the names kept.
    editor.SetDescriptionPath(screen.files.Write("bare.xml", "<rootnode><vst/></rootnode>"));
    EXPECT_FALSE(editor.SaveDisplayNames());
    EXPECT_EQ(editor.GetEditedDisplayNames().size(), 1u);

    // Names nest through blocks: Osc1 > Wave > Shape is "Osc1_Wave_Shape".
    const std::string description = screen.files.Write("desc.xml", R"(<rootnode>
  <vst><param name="Cutoff" display_name="Filter Cutoff"/>
    <block name="Osc1"><block name="Wave"><param name="Shape"/></block></block></vst>
  <internal><param name="Cutoff2"/></internal>
</rootnode>)");
    editor.SetDescriptionPath(description);
    // Record the nested name as the toolbar would for a widget bound to it.
    const_cast<std::map<std::string, std::string>&>(editor.GetEditedDisplayNames()).emplace("Osc1_Wave_Shape", "Wave Shape");
    ASSERT_TRUE(editor.SaveDisplayNames());
    EXPECT_TRUE(editor.GetEditedDisplayNames().empty()) << "a successful save clears the names";
    // The file is read back from disk, so the checks see what was really written and not what the
    // editor holds in memory.
    std::ifstream in(description);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("display_name=\"Brightness\""), std::string::npos) << text.str();
    // The old name must be gone: the attribute is replaced and not added a second time.
    EXPECT_EQ(text.str().find("Filter Cutoff"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("name=\"Shape\" display_name=\"Wave Shape\""), std::string::npos) << text.str();
}

TEST(DebugToolbar, ADeletedSelectionLeavesTheRowsWithoutTarget)
{
    Screen screen;
    ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
    SmartComponent& box = *screen.Find("Box");
    screen.AltClick(box);
    // Reports the deletion by hand while the box still exists; what counts is that the toolbar and
    // both rows drop the pointer.
    screen.toolbar.onSmartComponentDeleted(&box);
    EXPECT_EQ(screen.toolbar.GetSelectedComponent(), nullptr);
    // Without a target the title shows a fixed word and the bounds are empty, not 0, so the row
    // cannot be taken for a component at the origin.
    EXPECT_EQ(screen.Field(*screen.toolbar.GetMover(), "title"), "Undefined");
    EXPECT_EQ(screen.Field(*screen.toolbar.GetMover(), "x"), "");
    EXPECT_EQ(screen.toolbar.GetMover()->GetTarget(), nullptr);
}

} // namespace
