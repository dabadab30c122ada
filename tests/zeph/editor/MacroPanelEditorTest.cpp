// The macros in the product's editor, on the product controller over the built bundle, driven with
// JUCE mouse and key events: a macro's target selector offers the slots' targets, "-" and
// "Assign"; "Assign" and then a touched knob make the knob Macro 1's first target, which the
// macro knob then moves; the macro panel's ASSIGN does the same, a click on a row selects its
// target, Delete clears the row's mapping and undo gives it back; the curve editor's drag changes
// the curve the macro drives through, as one undo step. And the widgets' edges: the selector's
// arrow, the panel's checks of the widgets it needs. Menus are answered through the widgets' seams.

#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/vst3/ProcessingRate.h"
#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/editors/BasicMultiPointEnvelopEditor.h"
#include "jucekestovalib/src/widgets/sliders/ISlider.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Macros/views/MacroContentPanel.h"
#include "wrapperlib/src/Macros/views/ParamSelector.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "zeph/src/controller/ZephUIBuilder.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using Kestova::WrapperLib::MacroContentPanel;
using Kestova::WrapperLib::ParamMappingMgr;
using Kestova::WrapperLib::ParamSelector;
using Kestova::WrapperLib::ParamSelectorAttributes;
using ZephTest::BundleController;
using ZephTest::EchoingHandler;

using ZephTest::kRate;
using ZephTest::kBlock;

// Scale of the fixture's fake clock: `now` is written as multiples of this constant. Read as one
// millisecond, it makes the clock count in nanoseconds, so a step of 1'000 * kMs is one second.
constexpr std::int64_t kMs = 1'000'000;

using ZephTest::OnMessageThread;

// The texts of a menu's top-level items, in order.
std::vector<std::string> TopLevel(const juce::PopupMenu& menu)
{
    std::vector<std::string> texts;
    // The iterator's recursive flag stays at its default of false, so a submenu such as "Main"
    // counts as one text and the targets inside it are not listed.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        texts.push_back(it.getItem().text.toStdString());
    return texts;
}

// Each test gets its own controller with an open editor view. The helpers look widgets up by
// title, send them synthetic events on the message thread and read the outcome back from the
// controller's parameters, so a test checks the stored state as well as the screen. Time comes
// from `now` alone: a helper that makes a gesture first moves it on, which keeps successive
// gestures apart for the undo system. Menus never open on screen, because a runner installed on
// the widget class answers them.
class MacroEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new BundleController();
        // Installed before initialize, so the undo system is already on the test's time when
        // start-up begins. The callback reads a fixture member, and TearDown releases the
        // controller before that member goes away.
        controller->GetUndoSystem().SetClock([this] { return now.load(); });
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            // Preset root and browser database both lie in the scratch folder, so the tests do not
            // work on the user's own presets.
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
        });
        // The VST3 order matters: the setup is given while the component is inactive, then it is
        // activated, then processing starts. TearDown undoes the last two in reverse.
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
        now += 10'000 * kMs;
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        // The lambda only fetches the pointers and the assertions follow outside it, because a
        // failed ASSERT returns just from the function it stands in, which here would be the
        // lambda and not SetUp.
        OnMessageThread([&] {
            content = dynamic_cast<DeclarativeUI::SmartComponent*>(controller->GetViewComp()->GetContent());
            manager = controller->GetMacroManager();
        });
        ASSERT_NE(content, nullptr);
        ASSERT_NE(manager, nullptr);
        cutoff = Id("Filter_Freq");
        macro1 = Id("__Macro1");
        // The panel shows: its widgets refresh as a user sees them.
        ClickOn("Macros Tab");
    }
    void TearDown() override
    {
        // The runners belong to the widget classes, not to a widget, so one left in place would
        // reach the next test, and the one from AnswerSelector would still point at this fixture.
        // An empty function takes them out.
        ParamSelector::SetMenuRunner({});
        MacroContentPanel::SetMenuRunner({});
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the view may never have
        // been created. It is released first, while the controller behind it is still initialised.
        if (view != nullptr)
            view->release();
        controller->setProcessing(false);
        controller->setActive(false);
        // The handler is a member of the fixture, so the controller has to let go of it before
        // shutting down.
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    // An unknown name records a failure but does not stop the test, and the id returned then means
    // nothing. The same 0 goes into the lookup and into MakeParamId, so both speak of the same
    // slot.
    std::uint32_t Id(const std::string& name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, name, index)) << name;
        return Kestova::WrapperLib::MakeParamId(0, index);
    }
    // Gets the ids of the two assignment parameters from the macro manager instead of a lookup by
    // name. Any other name falls through and returns -1 cast to unsigned, 0xFFFFFFFF, without
    // recording a failure.
    std::uint32_t InternalId(const std::string& name)
    {
        std::int32_t id = -1;
        OnMessageThread([&] {
            if (name == "MapAssignModeOn")
                id = manager->GetMapAssignModeId();
            else if (name == "CurrentMapAssignTargetParamId")
                id = manager->GetCurrentMapAssignTargetId();
        });
        return static_cast<std::uint32_t>(id);
    }
    // Like the other helpers, this writes a local through a reference capture, which relies on
    // OnMessageThread returning only after the lambda has run.
    float Float(std::uint32_t id)
    {
        float value = 0.0f;
        OnMessageThread([&] { value = controller->GetParamFloat(id); });
        return value;
    }
    std::int32_t Mapping(const std::string& name)
    {
        // A mapping is stored as a 32-bit parameter id, with -1 for no target. The start value -7
        // survives only when the parameter holds fewer than four bytes, so a missing value cannot
        // pass for an empty mapping.
        std::int32_t v = -7;
        OnMessageThread([&] {
            const Kestova::WrapperLib::ParamValue& value = controller->GetParam(Id(name)).GetValue();
            if (value.GetByteCount() >= sizeof(v))
                std::memcpy(&v, value.GetDataBytes(), sizeof(v));
        });
        return v;
    }
    template <typename Widget = DeclarativeUI::SmartComponent>
    Widget* Find(const std::string& name)
    {
        Widget* found = nullptr;
        // The cast gives null both for a missing child and for one of another type. The failed
        // expectation does not stop the test, so callers check the pointer before using it.
        OnMessageThread([&] { found = dynamic_cast<Widget*>(content->GetChild(name, true)); });
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void ClickOn(const std::string& name, juce::ModifierKeys mods = {})
    {
        auto* component = Find(name);
        // This leaves only the helper: the failure is recorded and the calling test goes on to its
        // next line.
        ASSERT_NE(component, nullptr);
        now += 1'000 * kMs;
        OnMessageThread([&] {
            component->SetForcedHighlight(true);
            ZephGuiTest::MouseEventBuilder builder(*component);
            builder.Modifiers(mods);
            builder.Click(4, 4);
            component->SetForcedHighlight(false);
        });
    }
    // A knob dragged up by `pixels`: the touch the assignment waits for, and a value change.
    void DragUp(const std::string& name, float pixels)
    {
        auto* knob = Find(name);
        ASSERT_NE(knob, nullptr);
        now += 1'000 * kMs;
        OnMessageThread([&] {
            ZephGuiTest::MouseEventBuilder drag(*knob);
            // Half the width serves for both x and y, so the drag starts at the centre of a square
            // knob. Up means a smaller y, hence the subtraction below.
            const float c = static_cast<float>(knob->getWidth()) / 2.0f;
            drag.Down(c, c);
            // Eight equal moves stand for a real drag: with 12 pixels, each goes 1.5 further up
            // and the last lands exactly where the button is released.
            for (int step = 1; step <= 8; ++step)
                drag.Drag(c, c - pixels * static_cast<float>(step) / 8.0f);
            drag.Up(c, c - pixels);
        });
    }
    // The selector's menu answered with `id`; its top-level items recorded.
    void AnswerSelector(int id)
    {
        // The runner stays in place for every later selector menu until it is replaced or TearDown
        // removes it. `items` is written only when a menu really opens, so a test that compares it
        // should clear it first.
        ParamSelector::SetMenuRunner([this, id](juce::PopupMenu& menu, juce::Component&) {
            items = TopLevel(menu);
            return id;
        });
    }
    std::string TextOf(const std::string& name)
    {
        std::string text;
        auto* component = Find(name);
        // A missing widget also yields an empty text, but Find has recorded a failure by then, so
        // an expectation of "" cannot pass unnoticed.
        OnMessageThread([&] { text = component != nullptr ? component->GetText() : std::string(); });
        return text;
    }
    bool Showing(const std::string& name)
    {
        bool showing = false;
        auto* component = Find(name);
        // isVisible reports the component's own flag and not its parents', so a row counts as
        // showing even while the page around it is hidden.
        OnMessageThread([&] { showing = component != nullptr && component->isVisible(); });
        return showing;
    }

    // The folder, host and handler are used by the controller through paths and pointers. As
    // members they outlast TearDown, where the controller is released.
    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    // Holds the reference that came with `new`, and `view` holds the one from createView; TearDown
    // gives both back. `content` and `manager` are borrowed from the controller and must not be
    // released or used after it.
    BundleController* controller = nullptr;
    IPlugView* view = nullptr;
    DeclarativeUI::SmartComponent* content = nullptr;
    ParamMappingMgr* manager = nullptr;
    std::uint32_t cutoff = 0;
    std::uint32_t macro1 = 0;
    std::vector<std::string> items;
    // Atomic because the undo system may read the clock on the message thread while the test body
    // moves it on.
    std::atomic<std::int64_t> now{1'000'000 * kMs};
};

TEST_F(MacroEditor, TheSelectorsMenuHoldsTheSlotsOfTheSelectedSlotThenMinusAndAssign)
{
    struct Case
    {
        std::uint32_t selectedSlot;
        std::vector<std::string> items;
    };
    // Slot 0 offers every target group, while a part's slot offers "Main" and that part alone:
    // slot 2 lists "Main" and "Part 2" but not "Part 1".
    const Case cases[] = {
        {0, {"Main", "Part 1", "Part 2", "-", "Assign"}},
        {1, {"Main", "Part 1", "-", "Assign"}},
        {2, {"Main", "Part 2", "-", "Assign"}},
    };
    for (const Case& c : cases) {
        OnMessageThread([&] { manager->SetSelectedSlot(c.selectedSlot); });
        // 0 is what JUCE returns for a menu closed without a choice, so the three clicks inspect
        // the menu and must leave the mapping alone.
        AnswerSelector(0);
        // Without this, a menu that failed to open would leave the previous case's list behind and
        // blur the failure.
        items.clear();
        ClickOn("Macro 1 Target Selector");
        EXPECT_EQ(items, c.items) << "selected slot " << c.selectedSlot;
    }
    OnMessageThread([&] { manager->SetSelectedSlot(0); });
    EXPECT_EQ(Mapping("Macro1_Mapped1"), -1) << "a dismissed menu changes nothing";
}

TEST_F(MacroEditor, TheArrowOfA100By24SelectorAndNoneWithoutItsColour)
{
    // The selectors are built, laid out and destroyed inside one lambda because JUCE components
    // belong to the message thread. Their end at its closing brace is what the count after the
    // lambda checks.
    OnMessageThread([&] {
        ParamSelectorAttributes attributes;
        attributes.mSourceName = "__Macro1";
        attributes.mArrowColour = juce::Colour(0xFF3FD0C8u);
        ParamSelector selector("Arrow Test", manager, attributes);
        selector.setSize(100, 24);
        selector.UpdateLayout();
        std::vector<juce::Point<float>> points;
        for (juce::Path::Iterator it(selector.GetArrowPath()); it.next();)
            if (it.elementType != juce::Path::Iterator::closePath)
                points.emplace_back(it.x1, it.y1);
        // A triangle pointing down: the base runs from x 91 to 99, one pixel short of the right
        // edge at 100, and the tip is 4 below it at x 95. Spanning y 10 to 14, it is centred on
        // 12, half of the height 24.
        const std::vector<juce::Point<float>> expected{{91.0f, 10.0f}, {99.0f, 10.0f}, {95.0f, 14.0f}};
        EXPECT_EQ(points, expected);
        EXPECT_EQ(manager->GetSelectorCount(static_cast<std::int32_t>(macro1)), 2u) << "the screen's and this one";

        ParamSelectorAttributes plain;
        plain.mSourceName = "__Macro1";
        ParamSelector without("No Arrow Test", manager, plain);
        without.setSize(100, 24);
        without.UpdateLayout();
        EXPECT_TRUE(without.GetArrowPath().isEmpty());
    });
    EXPECT_EQ(manager->GetSelectorCount(static_cast<std::int32_t>(macro1)), 1u) << "a selector withdraws as it goes";
}

// A selector of a macro itself (mapping index -1) opens no menu: a click makes that macro the one
// the panel edits, switches assignment mode off and asks for the panel.
TEST_F(MacroEditor, AMacrosOwnSelectorChoosesTheEditedMacro)
{
    int opened = 0;
    auto* panel = Find<MacroContentPanel>("Macro Content Panel");
    ASSERT_NE(panel, nullptr);
    OnMessageThread([&] {
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(panel->GetSignal("OpenMacroPanel", entry));
        // The entry holds a pointer to the signal in a boost::any, so the type named here must
        // match exactly; any other signature makes the cast throw.
        boost::any_cast<DeclarativeUI::Signal<void()>*>(entry.mHolder)->connect([&opened] { ++opened; });
        // Assignment mode is switched on first, so that the 0 read after the click proves the
        // click switched it off.
        manager->WriteSystemFloat(manager->GetMapAssignModeId(), 1.0f);
        ParamSelectorAttributes attributes;
        attributes.mSourceName = "__Macro3";
        ParamSelector selector("Macro 3 Itself", manager, attributes);
        selector.setSize(100, 24);
        // Opening a menu at all fails the test here, whatever it would contain.
        ParamSelector::SetMenuRunner([](juce::PopupMenu&, juce::Component&) {
            ADD_FAILURE() << "no menu for a macro's own selector";
            return 0;
        });
        ZephGuiTest::MouseEventBuilder(selector).Click(4, 4);
        // The edited macro's index counts from 0, so "__Macro3" gives 2. In the next check the
        // fallback -1 keeps an unreadable parameter from looking like a mode that is off.
        EXPECT_EQ(manager->GetEditedMacroIndex(), 2);
        EXPECT_EQ(manager->ReadFloatOr(manager->GetMapAssignModeId(), -1.0f), 0.0f);
    });
    EXPECT_EQ(opened, 1);
}

// "Assign" in Macro 1's selector, then the cutoff knob touched: the cutoff is Macro 1's first
// target, the selector and the panel's first row name it, and the macro knob moves the cutoff.
TEST_F(MacroEditor, AssignFromTheSelectorThenATouchedKnobMapsItAndTheMacroKnobMovesIt)
{
    const std::uint32_t mode = InternalId("MapAssignModeOn");
    AnswerSelector(ParamSelector::kAssignId);
    ClickOn("Macro 1 Target Selector");
    EXPECT_EQ(Float(mode), 1.0f) << "assignment mode waits for a touched parameter";
    // Choosing "Assign" only arms the mode; the mapping is written when the knob is touched.
    EXPECT_EQ(Mapping("Macro1_Mapped1"), -1);

    ClickOn("Page Filter Tab");
    DragUp("Filter Cutoff", 12.0f);
    EXPECT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));
    EXPECT_EQ(Float(mode), 0.0f) << "the assignment ends the mode";
    EXPECT_EQ(TextOf("Macro 1 Target Selector"), "Filter Cutoff");
    EXPECT_TRUE(Showing("Macro Container 1"));
    EXPECT_EQ(TextOf("Macro Container 1"), "Filter Cutoff");
    EXPECT_FALSE(Showing("Macro Container 2"));

    // Macro 1's knob moves the cutoff (read back from the controller).
    const float before = Float(cutoff);
    auto* knob = Find<DeclarativeUI::ISlider>("Toolbar_Macros 1 Slider");
    bool enabled = false;
    OnMessageThread([&] { enabled = knob != nullptr && knob->isEnabled(); });
    EXPECT_TRUE(enabled) << "a macro with a target takes the mouse";
    DragUp("Toolbar_Macros 1 Slider", 60.0f);
    // Checked first, so that a macro knob which ignored the drag is told apart from a mapping
    // which does not drive the cutoff.
    EXPECT_GT(Float(macro1), 0.2f);
    EXPECT_GT(Float(cutoff), before + 0.1f) << "Macro 1 at " << Float(macro1);
    // Another macro without a target stays disabled.
    auto* other = Find<DeclarativeUI::ISlider>("Toolbar_Macros 2 Slider");
    OnMessageThread([&] { enabled = other != nullptr && other->isEnabled(); });
    EXPECT_FALSE(enabled);

    // "-" clears the mapping.
    AnswerSelector(ParamSelector::kClearId);
    ClickOn("Macro 1 Target Selector");
    EXPECT_EQ(Mapping("Macro1_Mapped1"), -1);
    EXPECT_EQ(TextOf("Macro 1 Target Selector"), "");
    EXPECT_FALSE(Showing("Macro Container 1"));
}

// The panel's ASSIGN, then a touched knob, makes mapping 1 of the edited macro; a click on its row
// selects the target, a second deselects it; Delete removes the selected row's mapping and undo
// gives it back; Delete with no row selected is not used.
TEST_F(MacroEditor, ThePanelsAssignModeMakesMapping1AndDeleteRemovesItUntilUndo)
{
    const std::uint32_t target = InternalId("CurrentMapAssignTargetParamId");
    ClickOn("Macro Assign");
    ClickOn("Page Filter Tab");
    DragUp("Filter Cutoff", 10.0f);
    ASSERT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));
    EXPECT_EQ(TextOf("Macro Container 1"), "Filter Cutoff");

    auto* panel = Find<MacroContentPanel>("Macro Content Panel");
    ASSERT_NE(panel, nullptr);
    // Starts as true, so the false expected below has to come from keyPressed. The key goes
    // straight to the panel, which makes the test independent of keyboard focus.
    bool used = true;
    OnMessageThread([&] { used = panel->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)); });
    EXPECT_FALSE(used) << "no row selected";
    EXPECT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));

    ClickOn("Macro Container 1");
    // The selected target's id is kept in a float parameter, so it is cast back to an integer
    // before comparing; -1 stands for no selection.
    EXPECT_EQ(static_cast<std::int32_t>(Float(target)), static_cast<std::int32_t>(cutoff));
    ClickOn("Macro Container 1");
    EXPECT_EQ(Float(target), -1.0f) << "a second click deselects";
    // The third click selects the row again, since Delete acts on the selected row only.
    ClickOn("Macro Container 1");

    // The delete edits the preset as a whole: the sound is modified and the views show the whole
    // preset again.
    OnMessageThread([&] {
        // Both values are set to the opposite of what is expected after the delete, unmodified and
        // part 1, so the later checks show that the delete itself changed them.
        controller->Presets().SetModified(false);
        controller->Presets().SetCurrentPart(1);
    });
    OnMessageThread([&] { used = panel->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)); });
    EXPECT_TRUE(used);
    EXPECT_EQ(Mapping("Macro1_Mapped1"), -1);
    EXPECT_FALSE(Showing("Macro Container 1"));
    EXPECT_TRUE(controller->Presets().IsModified());
    EXPECT_EQ(controller->Presets().GetCurrentPart(), 0);

    now += 1'000 * kMs;
    OnMessageThread([&] { controller->GetUndoSystem().Undo(); });
    EXPECT_EQ(Mapping("Macro1_Mapped1"), static_cast<std::int32_t>(cutoff));
    EXPECT_TRUE(Showing("Macro Container 1"));

    // The row's right-click menu deletes too.
    MacroContentPanel::SetMenuRunner([](juce::PopupMenu& menu, juce::Component&) {
        // The mapping deleted here is the one undo has just brought back, so the menu is exercised
        // on a filled row.
        EXPECT_EQ(TopLevel(menu), std::vector<std::string>{"Delete"});
        return MacroContentPanel::kDeleteId;
    });
    ClickOn("Macro Container 1", juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(Mapping("Macro1_Mapped1"), -1);
}

// The first row's curve editor: its end point dragged down halves where Macro 1 at full takes the
// cutoff; the drag is one undo step.
TEST_F(MacroEditor, TheCurveEditorsDragChangesTheMappingAsOneUndoStep)
{
    OnMessageThread([&] {
        // The order matters: the cutoff is put at the bottom, then mapped, and only then is the
        // macro raised, so the change of the macro is what carries the cutoff up. Mapping index 0
        // is the one the parameters call 1.
        controller->SetParamValue(10, cutoff, 0.0f);
        manager->SetMapping(static_cast<std::int32_t>(macro1), static_cast<std::int32_t>(cutoff), 0);
        controller->SetParamValue(10, macro1, 1.0f);
    });
    const float full = Float(cutoff);
    ASSERT_GT(full, 0.9f) << "the default curve takes the cutoff to the top";
    auto* editor = Find<BasicMultiPointEnvelopEditor>("Macro Envelope 1 Editor");
    ASSERT_NE(editor, nullptr);
    const float y2 = Float(Id("Macro1_Curve1_Y2"));
    // Counted after the setup above, so only the drag can add to it.
    const std::int32_t steps = controller->GetUndoSystem().GetSize();
    now += 1'000 * kMs;
    OnMessageThread([&] {
        // Points count from 0 while the parameters count from 1, so point 1 is the one stored in
        // Macro1_Curve1_Y2.
        DraggablePoint* end = editor->GetPoint(1);
        ASSERT_NE(end, nullptr);
        ZephGuiTest::MouseEventBuilder drag(*end);
        const float c = static_cast<float>(end->getWidth()) / 2.0f;
        // Half the editor's height takes a point at the top to about the middle of the range. The
        // checks below ask only for a fall of more than 0.3, which leaves room for margins in the
        // drawing.
        const float half = static_cast<float>(editor->getHeight()) / 2.0f;
        drag.Down(c, c);
        for (int step = 1; step <= 8; ++step)
            drag.Drag(c, c + half * static_cast<float>(step) / 8.0f);
        drag.Up(c, c + half);
    });
    const float moved = Float(Id("Macro1_Curve1_Y2"));
    EXPECT_LT(moved, y2 - 0.3f) << "the end point went down";
    EXPECT_LT(Float(cutoff), full - 0.3f) << "the macro at full now takes the cutoff less far";
    // Macro 1 at 1.0 reads the curve at its end point, so the cutoff should land on the value of
    // Y2 itself.
    EXPECT_NEAR(Float(cutoff), moved, 0.05f);
    // The eight moves between press and release must merge into a single step, which the one Undo
    // below then takes back entirely.
    EXPECT_EQ(controller->GetUndoSystem().GetSize(), steps + 1);
    now += 1'000 * kMs;
    OnMessageThread([&] { controller->GetUndoSystem().Undo(); });
    EXPECT_NEAR(Float(Id("Macro1_Curve1_Y2")), y2, 1e-4f);
}

// GUI XML for the panel's checks: the edited-macro group, `rows` containers, `toolbar` toolbar
// knobs and `info` info knobs.
std::string PanelXml(int rows, int toolbar, int info)
{
    std::string xml = R"(<rootnode><components x="0" y="0" w="900" h="900">
      <smartcomponent title="macroPanel" x="0" y="0" w="100" h="100">
        <softknob title="Macro Selector Knob" param="__Macro1" x="0" y="0" w="40" h="40"/>
        <textbox title="Macro Selector Name" param="Macro1_Name" x="0" y="50" w="90" h="20"/>
      </smartcomponent>)";
    for (int n = 1; n <= toolbar; ++n)
        xml += "<softknob title=\"Toolbar_Macros " + std::to_string(n) + " Slider\" param=\"__Macro" + std::to_string(n)
               + "\" x=\"100\" y=\"" + std::to_string(n * 40) + "\" w=\"30\" h=\"30\"/>";
    for (int n = 1; n <= info; ++n)
        xml += "<softknob title=\"Info Macro " + std::to_string(n) + " Knob\" param=\"__Macro" + std::to_string(n)
               + "\" x=\"140\" y=\"" + std::to_string(n * 40) + "\" w=\"30\" h=\"30\"/>";
    xml += R"(<macro-content-panel title="Test Macro Panel" x="200" y="0" w="700" h="900">)";
    // Rows are 96 high and 100 apart, so eight of them end at y 796, inside the panel's 900.
    for (int i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        xml += "<button title=\"Macro Container " + n + "\" x=\"0\" y=\"" + std::to_string((i - 1) * 100)
               + "\" w=\"300\" h=\"96\">"
               "<softknob title=\"Macro Min " + n + " Knob\" param=\"Macro1_Min" + n + "\" x=\"0\" y=\"0\" w=\"30\" h=\"30\"/>"
               "<softknob title=\"Macro Max " + n + " Knob\" param=\"Macro1_Max" + n + "\" x=\"40\" y=\"0\" w=\"30\" h=\"30\"/>"
               "<multisegment title=\"Macro Envelope " + n + " Editor\" segment-color=\"FFFFFFFF\" x=\"100\" y=\"0\" "
               "w=\"150\" h=\"80\" max-points=\"4\" has-tension=\"0\">";
        // Four X and Y pairs match max-points="4" on the editor; change one together with the
        // other.
        for (int p = 1; p <= 4; ++p)
            xml += "<multiple_params param=\"Macro1_Curve" + n + "_X" + std::to_string(p) + "\" title=\"X\"/>"
                   "<multiple_params param=\"Macro1_Curve" + n + "_Y" + std::to_string(p) + "\" title=\"Y\"/>";
        xml += "<multiple_params param=\"Macro1_Curve" + n + "\" title=\"EnvelopLastActivePointIndex\"/></multisegment>"
               "<softbar title=\"Macro Envelope " + n + " Macro View\" param=\"__Macro1\" x=\"100\" y=\"84\" w=\"150\" "
               "h=\"6\" horizontal=\"1\"/></button>";
    }
    return xml + "</macro-content-panel></components></rootnode>";
}

TEST_F(MacroEditor, ThePanelBuildsOnlyWithEveryWidgetItNeeds)
{
    struct Case
    {
        const char* what;
        int rows;
        int toolbar;
        int info;
        // Part of the message the builder must report. Comparing it keeps a case from passing
        // because the build failed for some unrelated reason.
        const char* error; // "" when it builds
    };
    // The toolbar and info knobs are optional as a pair: 0 with 0 and 8 with 8 build, 4 with 0
    // does not. Containers are not optional, since 7 of them already fail.
    const Case cases[] = {
        {"eight rows, no macro knobs", 8, 0, 0, ""},
        {"eight rows, eight and eight knobs", 8, 8, 8, ""},
        {"container 8 missing", 7, 0, 0, "Error in MacroContentPanel mButton"},
        {"toolbar knobs without info knobs", 8, 4, 0, "Error in MacroContentPanel mMacroBottomSliders and mMacroInfoSliders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuilderTest::GuiFiles files;
        const std::string path = files.Write("gui.xml", PanelXml(c.rows, c.toolbar, c.info));
        OnMessageThread([&] {
            // Declared before the builder, which gets its address, so the tree is still alive when
            // the builder is destroyed.
            DeclarativeUI::SmartComponent tree("Test Root");
            tree.setSize(900, 900);
            Kestova::Zeph::ZephUIBuilder builder(
                *controller,
                [this](const std::string& name) {
                    std::uint32_t index = 0;
                    return controller->GetParamDescProxy().GetParamIndexFromName(0, name, index)
                               ? static_cast<std::int32_t>(Kestova::WrapperLib::MakeParamId(0, index))
                               : -1;
                },
                &controller->Presets(), controller, &tree, 0);
            const bool built = builder.BuildUI(path, "", false);
            if (*c.error == 0) {
                EXPECT_TRUE(built) << builder.GetLastError();
                auto* panel = dynamic_cast<MacroContentPanel*>(builder.FindComponent("Test Macro Panel"));
                // On failure this leaves the lambda only, so the remaining cases still run.
                ASSERT_NE(panel, nullptr);
                EXPECT_TRUE(panel->IsInitialised());
                EXPECT_EQ(panel->GetContainers().size(), 8u);
                EXPECT_EQ(panel->GetBottomSliderCount(), static_cast<std::size_t>(c.toolbar));
            } else {
                EXPECT_FALSE(built);
                EXPECT_NE(builder.GetLastError().find(c.error), std::string::npos) << builder.GetLastError();
            }
        });
    }
}

} // namespace
