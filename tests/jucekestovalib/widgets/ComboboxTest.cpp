// Comboboxes, the custom-popup combobox, the message line fed by the parameter tooltips, the undo
// buttons and the VU meter, each built from GUI XML by the builder on a table of parameters; the
// popup menu is answered through the combobox's menu seam.

#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/Combobox.h"
#include "jucekestovalib/src/widgets/ComboboxCustom.h"
#include "jucekestovalib/src/widgets/ConfirmationButton.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/MessageManager.h"
#include "jucekestovalib/src/widgets/VuMeter.h"
#include "basictools/Exception.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

// A built editor of one fixture file.
struct ComboRig
{
    // Both arguments are raw XML: components goes into the positioned components element, shared
    // into the sharedcomponents element ahead of it. The shared part may be left empty, as most
    // tests do.
    explicit ComboRig(const std::string& components, const std::string& shared = {})
    {
        using namespace BuilderTest;
        // An empty text list makes a continuous parameter and the first number is its starting
        // value, so Cutoff starts at 0.25. Tests refer to these four by id, so changing an id, a
        // text or a starting value changes their expected numbers.
        table.Add(1, {"Cutoff", {}, 0.25f, 0.5f});
        // A discrete parameter holds index / (count - 1). With three texts the values are 0, 0.5
        // and 1, so 0.5 is "Square"; the five texts of Wave below step by 0.25.
        table.Add(2, {"Mode", {"Saw", "Square", "Sine"}, 0.5f, 0.0f});
        table.Add(3, {"Wave", {"Sawtooth", "Pulse", "Triangle", "Noise", "Sample"}, 0.0f, 0.0f});
        table.Add(4, {"Level", {}, 0.0f, 0.0f});
        root.setSize(400, 300);
        path = files.Write("gui.xml", "<rootnode><sharedcomponents>" + shared +
                                          "</sharedcomponents><components x=\"0\" y=\"0\" w=\"400\" h=\"300\">" +
                                          components + "</components></rootnode>");
        builder = std::make_unique<BuilderTest::TestBuilder>(table, &root);
        // The result is kept rather than asserted, because some tests expect the build to fail and
        // then read the builder's last error from the same rig.
        built = builder->BuildUI(path, "zeph", false);
    }
    template <typename T>
    T* Find(const std::string& name)
    {
        // Gives null when the component found is not a T, so a wrong widget type shows up in the
        // same way as a null from the lookup.
        return dynamic_cast<T*>(builder->FindComponent(name));
    }
    // The looked-up entry is dereferenced without a check: pass only ids added in the constructor,
    // 1 to 4.
    float Value(std::uint32_t id) { return table.Find(id)->mValue; }

    // Declaration order matters: members are destroyed in reverse, so the builder goes first,
    // while the root and the table it was given still exist.
    BuilderTest::GuiFiles files;
    Kestova::JuceKestovaLib::DeclarativeUI::ParameterTable table;
    SmartComponent root{"root"};
    std::string path;
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    bool built = false;
};

// Answers every popup with `id` and records the item texts the menu offered.
struct MenuAnswer
{
    // The id counts displayed entries from 1. The optional callback stands for whatever happens in
    // the program while the menu is open.
    explicit MenuAnswer(int id, std::function<void()> during = {}) : mId(id), mDuring(std::move(during))
    {
        // The runner is shared by all comboboxes and captures this object, so a MenuAnswer must
        // stay in place and alive for as long as a popup may open.
        Combobox::SetMenuRunner([this](juce::PopupMenu& menu, Combobox&) {
            // The true makes the iterator descend into submenus, so their entries are recorded in
            // the same flat list as the top level.
            for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();) {
                const juce::PopupMenu::Item& item = it.getItem();
                // Entries without a positive id cannot be chosen, so they are left out. A ticked
                // second entry is recorded as "2*:Square", an unticked one as "1:Saw".
                if (item.itemID > 0)
                    offered.push_back(std::to_string(item.itemID) + (item.isTicked ? "*" : "") + ":" +
                                      item.text.toStdString());
            }
            // Runs after the items are recorded and before the answer is returned, so the combobox
            // gets its answer only once the side effect has happened.
            if (mDuring)
                mDuring();
            return mId;
        });
    }
    // Resets to an empty runner instead of restoring an earlier one, so two answers must not
    // overlap in time. Tests that need two put each in its own block.
    ~MenuAnswer() { Combobox::SetMenuRunner({}); }
    std::vector<std::string> offered;
    int mId;
    std::function<void()> mDuring;
};

void Press(juce::Component& c)
{
    // Sends only the button-down: the widgets tested here react to the press, and no release
    // follows.
    ZephGuiTest::MouseEventBuilder(c).Down(5, 5);
}

} // namespace

// Follows one choice from end to end: the value picks the shown text, the press opens the menu
// with that entry ticked, and the answer is written back as a parameter value and shown.
TEST(Combobox, ShowsTheCurrentItemAndWritesTheChosenOne)
{
    ComboRig editor(R"(<combobox title="Osc" param="Mode" x="10" y="10" w="100" h="20"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* box = editor.Find<Combobox>("Osc");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetText(), "Square"); // 0.5 of three items
    // Id 3 is the third entry, index 2 of three, which is written as 2 / 2 = 1.0.
    MenuAnswer answer(3);
    Press(*box);
    // The tick is on "Square" because the texts are recorded before the answer takes effect.
    EXPECT_EQ(answer.offered, (std::vector<std::string>{"1:Saw", "2*:Square", "3:Sine"}));
    EXPECT_FLOAT_EQ(editor.Value(2), 1.0f);
    EXPECT_EQ(box->GetText(), "Sine");
}

// A chosen menu id goes through the display table to a parameter index and from there to a value:
// written = displayToParam[chosenId - 1] / 4 for the five entries of Wave.
TEST(Combobox, DisplayOrderExclusionsAndSubmenusMapPositionsToValues)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        const char* children;
        // Always as long as the parameter's text list; positions that show nothing hold -1 at the
        // end.
        std::vector<std::int32_t> displayToParam;
        // Counts the entries outside any submenu. In the last case it is 3, although five entries
        // are displayed.
        std::uint64_t topLevel;
        // Ids run on from the top level into the submenu: with three top-level entries, the
        // submenu's second one has id 5, position 4, index 4, value 1.0. With "Pulse" and "Noise"
        // excluded, id 3 is position 2, which is also index 4.
        int chosenId;
        float written;
    } cases[] = {
        {"identity", "", "", {0, 1, 2, 3, 4}, 5, 2, 0.25f},
        {"display order 2_0 (doubled and trailing underscores dropped)", R"(display-order="2__0_")", "",
         {2, 0, -1, -1, -1}, 2, 1, 0.5f},
        {"exclusions", R"(exclude-elements="Pulse,Noise")", "", {0, 2, 4, -1, -1}, 3, 3, 1.0f},
        {"submenu after the top level", R"(display-order="0_1_2")",
         R"(<submenu title="More" display-order="3_4"/>)", {0, 1, 2, 3, 4}, 3, 5, 1.0f},
    };
    for (const Case& c : cases) {
        // The attributes are spliced into the opening tag and the children go between the tags, so
        // one template serves both kinds of case.
        ComboRig editor(std::string(R"(<combobox title="W" param="Wave" x="0" y="0" w="80" h="20" )") + c.attributes +
                      ">" + c.children + "</combobox>");
        ASSERT_TRUE(editor.built) << c.name << ": " << editor.builder->GetLastError();
        auto* box = editor.Find<Combobox>("W");
        EXPECT_EQ(box->GetDisplayToParam(), c.displayToParam) << c.name;
        EXPECT_EQ(box->GetTopLevelCount(), c.topLevel) << c.name;
        MenuAnswer answer(c.chosenId);
        // Opens the menu directly, without a mouse event, since only the mapping is of interest
        // here.
        box->ShowDropDown();
        EXPECT_FLOAT_EQ(editor.Value(3), c.written) << c.name;
    }
}

// Each bad attribute must make the whole build fail and leave a message that names the cause.
// Names are compared exactly after the split at commas: in "Noise, Pulse" the space stays with the
// second name, so ' Pulse' is not found.
TEST(Combobox, RefusesMalformedOrders)
{
    struct Case
    {
        const char* attributes;
        // Matched as a part of the builder's last error, so text around it may change without
        // breaking the test.
        const char* error;
    } cases[] = {
        {R"(display-order="0_1_2_0_1_2")", "not well formed (idxVstX_idxVstY_...)"},
        {R"(display-order="7")", "out of order for indexParam 7"},
        {R"(display-order="1" exclude-elements="Noise")", "display-order and exclude-elements are not compatible"},
        {R"(exclude-elements="Noise, Pulse")", "exclude-elements: ' Pulse' not found in text array."},
        {R"(disable-elements="Organ")", "disable-elements: 'Organ' not found in text array."},
        {R"(display-drop-down="1")", "Attribute (drop-down-color) required not defined"},
    };
    for (const Case& c : cases) {
        ComboRig editor(std::string(R"(<combobox title="W" param="Wave" x="0" y="0" w="80" h="20" )") + c.attributes +
                      "/>");
        EXPECT_FALSE(editor.built) << c.attributes;
        EXPECT_NE(editor.builder->GetLastError().find(c.error), std::string::npos)
            << c.attributes << ": " << editor.builder->GetLastError();
    }
    // Cutoff has no list of texts, so there is nothing a combobox could offer, and the build is
    // refused even though the attributes are otherwise in order.
    ComboRig continuous(R"(<combobox title="C" param="Cutoff" x="0" y="0" w="80" h="20"/>)");
    EXPECT_FALSE(continuous.built);
    EXPECT_NE(continuous.builder->GetLastError().find("should be discrete"), std::string::npos)
        << continuous.builder->GetLastError();
}

// With the order "2_0", position 0 is Triangle (value 0.5) and position 1 is Sawtooth (value 0).
// Stepping goes through these positions and not through the five parameter indices.
TEST(Combobox, NextAndPreviousWrapOverTheDisplayedEntries)
{
    ComboRig editor(R"(<combobox title="W" param="Wave" x="0" y="0" w="80" h="20" display-order="2_0" nb-char-max="3"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* box = editor.Find<Combobox>("W");
    // "Sawtooth" (value 0) is position 1 and shows its first three bytes.
    EXPECT_EQ(box->GetText(), "Saw");
    SignalSlotEntry next;
    SignalSlotEntry previous;
    // The steps are reached by slot name, as a signal connection from the XML would reach them.
    // Renaming a slot breaks this lookup.
    ASSERT_TRUE(box->GetSlot("SetNextItem", next));
    ASSERT_TRUE(box->GetSlot("SetPreviousItem", previous));
    // The cast needs the exact stored type, std::function<void()>; with another signature it
    // throws boost::bad_any_cast.
    const auto call = [](SignalSlotEntry& slot) { boost::any_cast<std::function<void()>>(slot.mHolder)(); };
    call(next); // position 1 -> 0: "Triangle"
    EXPECT_FLOAT_EQ(editor.Value(3), 0.5f);
    EXPECT_EQ(box->GetText(), "Tri");
    call(next); // wraps to position 1
    EXPECT_FLOAT_EQ(editor.Value(3), 0.0f);
    // From position 1, the first call moves to 0 (Triangle, 0.5) and the second wraps back to 1
    // (Sawtooth, 0).
    call(previous);
    call(previous); // 1 -> 0 -> 1
    EXPECT_FLOAT_EQ(editor.Value(3), 0.0f);
    // A value that is not displayed (Pulse) shows no entry; next then takes position 0.
    box->SetValueIndex(1);
    // Pulse is index 1, which "2_0" does not list, so both the position and the displayed
    // parameter index are -1. One step forward from -1 gives position 0.
    EXPECT_EQ(box->GetDisplayValue(), -1);
    EXPECT_EQ(box->GetParamIdxDisplayed(), -1);
    call(next);
    EXPECT_FLOAT_EQ(editor.Value(3), 0.5f);
}

// The combobox is destroyed while its own ShowDropDown is still on the stack. After the menu
// returns, it must notice this before it touches its members or the parameter.
TEST(Combobox, DeletedWhileItsPopupRunsWritesNothing)
{
    auto editor = std::make_unique<ComboRig>(R"(<combobox title="Osc" param="Mode" x="10" y="10" w="100" h="20"/>)");
    ASSERT_TRUE(editor->built) << editor->builder->GetLastError();
    // The table belongs to the rig and not to the component tree, so it outlives the deletion and
    // can still be read afterwards.
    Kestova::JuceKestovaLib::DeclarativeUI::ParameterTable* table = &editor->table;
    // The host closes the editor while the menu waits: the whole component tree goes.
    MenuAnswer answer(3, [&] { editor->root.DeleteAllChildren(); });
    editor->Find<Combobox>("Osc")->ShowDropDown();
    // Had the answer been applied, id 3 would have written 1.0; the starting value 0.5 shows that
    // it was dropped.
    EXPECT_FLOAT_EQ(table->Find(2)->mValue, 0.5f);
}

TEST(Combobox, ArrowGlyphIsDrawnInTheRightSquare)
{
    // The resources path is added before the rig is built, so that it is known when the combobox
    // is created and drawn.
    Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
    ComboRig editor(R"(<combobox title="Osc" param="Mode" x="0" y="0" w="120" h="24" bg-color="FF202020"
                      text-color="FFFFFFFF" display-drop-down="1" drop-down-color="FF30C0FF"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* box = editor.Find<Combobox>("Osc");
    const juce::Image image = ZephGuiTest::Snapshot(*box);
    // Some arrow pixel in the right-hand square, none of its colour in the left half.
    int arrowRight = 0;
    int arrowLeft = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            // The thresholds single out the arrow colour FF30C0FF (red 48, blue 255). White text
            // fails on red and the background 202020 fails on blue. The dividing column 96 is the
            // width 120 less the height 24.
            const bool arrow = c.getBlue() > 150 && c.getRed() < 120;
            (x >= 96 ? arrowRight : arrowLeft) += arrow ? 1 : 0;
        }
    // A minimum rather than an exact count, because the number of pixels that pass the thresholds
    // depends on how the glyph's edges are smoothed.
    EXPECT_GT(arrowRight, 3);
    EXPECT_EQ(arrowLeft, 0);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"background", 2, 2, juce::Colour(0xFF202020u)}}, "combobox"));
}

// Records what "TextChanged" sends.
class TextsHeard : public Slots
{
public:
    // The slot must have the signature the signal sends, one const std::string&. The lambda
    // captures this object, so it has to stay where it was constructed.
    TextsHeard() { RegisterSlot<void(const std::string&)>("Heard", [this](const std::string& t) { texts.push_back(t); }); }
    std::vector<std::string> texts;
};

// "TextChanged" carries the chosen entry (cut to "nb-char-max") at every update, also while the box
// shows its "default-text"; a plain box hears its shown text from the drawable, then the entry.
TEST(Combobox, EveryUpdateTellsTheEntryTextAlsoUnderTheDefaultText)
{
    ComboRig editor(R"(<combobox title="Fixed" param="Wave" x="10" y="10" w="100" h="20" default-text="Pick"
                                 nb-char-max="3"/>
                       <combobox title="Plain" param="Mode" x="10" y="40" w="100" h="20"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* fixed = editor.Find<Combobox>("Fixed");
    auto* plain = editor.Find<Combobox>("Plain");
    // One listener for each box, so the texts of the two cannot mix.
    TextsHeard fixedHeard, plainHeard;
    // Connected after the build, so what is sent while the boxes are built and first filled is not
    // counted below.
    ASSERT_TRUE(SignalConnector(fixed, &fixedHeard).Connect("TextChanged", "Heard"));
    ASSERT_TRUE(SignalConnector(plain, &plainHeard).Connect("TextChanged", "Heard"));
    {
        MenuAnswer answer(3); // Triangle
        Press(*fixed);
    }
    // The press refreshes the box before the menu opens too: each refresh tells its entry.
    EXPECT_EQ(fixed->GetText(), "Pick");
    // Must be an ASSERT: back() on an empty vector is undefined, so the test has to stop here.
    ASSERT_FALSE(fixedHeard.texts.empty());
    // Index 2 of Wave is "Triangle", cut to three bytes by nb-char-max. The box itself goes on
    // showing "Pick".
    EXPECT_EQ(fixedHeard.texts.back(), "Tri");
    EXPECT_EQ(std::count(fixedHeard.texts.begin(), fixedHeard.texts.end(), "Pick"), 1) << "the drawable's one change";
    {
        // The first answer went out of scope with its block and cleared the runner, so this one is
        // the only one installed.
        MenuAnswer answer(1); // Saw
        Press(*plain);
    }
    EXPECT_EQ(plain->GetText(), "Saw");
    // Needed before end() - 2 is formed below, which would point before the start of a shorter
    // list.
    ASSERT_GE(plainHeard.texts.size(), 2u);
    // One choice is heard twice with the same text: first from the drawable whose text changed,
    // then as the entry from the update. Only the last two are compared, as the refresh on the
    // press may have sent others.
    EXPECT_EQ(std::vector<std::string>(plainHeard.texts.end() - 2, plainHeard.texts.end()),
              (std::vector<std::string>{"Saw", "Saw"}));
}

// With "text-x", the text of a box with its arrow ends where the arrow's square starts: its width
// counts from the text's own left edge.
TEST(Combobox, TheTextBesideTheArrowStartsAtItsTextXAndStopsAtTheArrow)
{
    Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
    ComboRig editor(R"(<combobox title="Osc" param="Wave" x="0" y="0" w="80" h="24" bg-color="FF202020"
                      text-color="FFFFFFFF" text-x="20" fontsize="16" display-drop-down="1" drop-down-color="FF30C0FF"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* box = editor.Find<Combobox>("Osc");
    // Box width 80, less the 12 of the arrow's square, less the text-x of 20, leaves 48. Without
    // taking off text-x, the text would run 20 pixels too far to the right.
    EXPECT_EQ(box->GetTextW(), 80 - 12 - 20);
    const juce::Image image = ZephGuiTest::Snapshot(*box);
    int textBeside = 0, textOver = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            // Only near-white pixels count as text; the arrow colour has red 48 and is not
            // mistaken for it. The arrow's square starts at 80 - 12 = 68, the column that splits
            // the two counts.
            if (c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150)
                (x >= 68 ? textOver : textBeside) += 1;
        }
    EXPECT_GT(textBeside, 20);
    EXPECT_EQ(textOver, 0) << "the text runs under the arrow";
    // The picture is written only on failure, to show how far the text ran.
    if (textOver != 0)
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "combobox-text-x.png");
}

// The panel is an ordinary component, hidden at first and declared before the combobox that names
// it. Its buttons are tied to the parameter's entries by their titles: panel title, "_Item" and a
// number from 1.
TEST(ComboboxCustom, ItemClickWritesAndThePanelHidesAfterTheCloseTimer)
{
    ComboRig editor(R"(
      <smartcomponent title="Panel" x="100" y="100" w="90" h="60" visible="0">
        <button title="Panel_Item1" x="0" y="0" w="90" h="20"/>
        <button title="Panel_Item2" x="0" y="20" w="90" h="20"/>
        <button title="Panel_Item3" x="0" y="40" w="90" h="20"/>
      </smartcomponent>
      <combobox-custom title="Pick" param="Mode" x="100" y="200" w="90" h="20" custom-comp="Panel"
                       custom-comp-placement="BO" close-timer="20"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* pick = editor.Find<ComboboxCustom>("Pick");
    auto* panel = editor.Find<SmartComponent>("Panel");
    Press(*pick);
    EXPECT_TRUE(pick->IsOpen());
    // The panel is declared at y 100 but opens at 220: the combobox's y of 200 plus its height of
    // 20. Both are 90 wide, so centring leaves x at 100.
    EXPECT_TRUE(panel->isVisible());
    // Below the combobox, horizontally centred on it.
    EXPECT_EQ(panel->getPosition(), juce::Point<int>(100, 220));
    // Mode is at 0.5, index 1, so the second item is the one toggled on when the panel opens.
    EXPECT_TRUE(editor.Find<Button>("Panel_Item2")->GetToggleState());
    // The click is handed straight to the combobox's callback. Item 3 is index 2 of three, so 1.0
    // is written.
    pick->onSmartComponentClicked(editor.Find<Button>("Panel_Item3"), ZephGuiTest::MouseEventBuilder(*pick).Build());
    EXPECT_FLOAT_EQ(editor.Value(2), 1.0f);
    // A choice does not hide the panel at once: hiding is left to the 20 ms close timer, which can
    // fire only while the message loop runs.
    EXPECT_TRUE(panel->isVisible());
    // Runs the loop in slices of 10 ms and leaves as soon as the panel is hidden, so the limit of
    // 10 s costs time only on failure.
    for (int waited = 0; waited < 10000 && panel->isVisible(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_FALSE(panel->isVisible());
}

// A press is reported to the parameter with its right-button flag before anything else; when MIDI
// learn answers that it takes it, the panel stays shut.
TEST(ComboboxCustom, APressIsReportedAndLearnsAnswerKeepsThePanelShut)
{
    ComboRig editor(R"(
      <smartcomponent title="Panel" x="100" y="100" w="90" h="60" visible="0">
        <button title="Panel_Item1" x="0" y="0" w="90" h="20"/>
        <button title="Panel_Item2" x="0" y="20" w="90" h="20"/>
        <button title="Panel_Item3" x="0" y="40" w="90" h="20"/>
      </smartcomponent>
      <combobox-custom title="Pick" param="Mode" x="100" y="200" w="90" h="20" custom-comp="Panel"
                       custom-comp-placement="BO"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* pick = editor.Find<ComboboxCustom>("Pick");
    auto& mode = *editor.table.Find(2);
    mode.mLearnTakesPresses = true;
    ZephGuiTest::MouseEventBuilder(*pick).Modifiers(juce::ModifierKeys::rightButtonModifier).Down(5, 5);
    // One entry for each reported press, true for the right button. The press is recorded even
    // though learn took it and nothing opened.
    EXPECT_EQ(mode.mTouches, std::vector<bool>{true});
    EXPECT_FALSE(pick->IsOpen());
    mode.mLearnTakesPresses = false;
    // The same widget with learn off: the left press adds false to the list, and now the panel
    // opens.
    Press(*pick);
    EXPECT_EQ(mode.mTouches, (std::vector<bool>{true, false}));
    EXPECT_TRUE(pick->IsOpen());
}

// On a screen driven by the X server's test pointer: a press on a custom combobox, and the press a
// confirmation button replays once "Ok" is clicked, reach their parameter with the right-button
// flag first; when MIDI learn answers that it takes the press, the panel stays shut and the
// confirmed press writes nothing.
TEST(ParameterPressScreen, APressOnACustomComboboxOrAConfirmedButtonIsReportedAndLearnDecides)
{
    namespace XWindow = Zeph::HostTool::XWindow;
    ComboRig editor(R"(
      <smartcomponent title="Panel" x="20" y="40" w="90" h="60" visible="0">
        <button title="Panel_Item1" x="0" y="0" w="90" h="20"/>
        <button title="Panel_Item2" x="0" y="20" w="90" h="20"/>
        <button title="Panel_Item3" x="0" y="40" w="90" h="20"/>
      </smartcomponent>
      <combobox-custom title="Pick" param="Mode" x="20" y="20" w="90" h="20" custom-comp="Panel"
                       custom-comp-placement="BO" bg-color="FF30343A"/>
      <confirmationbutton title="Reset" param="Cutoff" x="200" y="20" w="60" h="24" info-text="Sure?"
                          bg-color="FF30343A"/>
      <message-popup title="MessagePopup" x="50" y="130" w="300" h="160" bg-color="FF202428">
        <button title="MessagePopup Title" x="0" y="0" w="300" h="30"/>
        <label title="MessagePopup Message" x="10" y="40" w="280" h="60"/>
        <button title="MessagePopup Buttons 1" x="210" y="120" w="80" h="28" bg-color="FF30343A"/>
        <button title="MessagePopup Buttons 2" x="120" y="120" w="80" h="28" bg-color="FF30343A"/>
      </message-popup>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* pick = editor.Find<ComboboxCustom>("Pick");
    auto* popup = editor.Find<SmartComponent>("MessagePopup");
    ASSERT_NE(pick, nullptr);
    ASSERT_NE(popup, nullptr);
    // The root needs a real window, since the pointer events below are addressed to it by its id.
    const unsigned long window = WidgetScreen::Show(editor.root);
    ASSERT_NE(window, 0u) << "the screen has no window";
    // Passed to every pointer call so that the message loop gets 30 ms to deliver the event before
    // the test looks at the result.
    const auto pump = [] { WidgetScreen::RunMessageLoop(30); };
    // Button 3 is the right button in X. The ASSERTs inside leave only this lambda and not the
    // test, so a failed click is recorded and the test goes on.
    const auto rightClick = [&](int x, int y) {
        ASSERT_TRUE(XWindow::Button(window, 3, x, y, true, pump));
        ASSERT_TRUE(XWindow::Button(window, 3, x, y, false, pump));
    };
    auto& mode = *editor.table.Find(2);
    auto& cutoff = *editor.table.Find(1);

    // The button only asks; "Ok" (the popup's first button) replays it.
    ASSERT_TRUE(XWindow::Tap(window, 230, 32, pump));
    ASSERT_TRUE(popup->isVisible()) << "the question shows";
    auto* question = dynamic_cast<MessagePopup*>(popup);
    ASSERT_NE(question, nullptr);
    juce::Component* ok = question->GetButton(0);
    ASSERT_NE(ok, nullptr);
    // The pointer works in window coordinates, so the button's own bounds are converted to the
    // root's. The point is used again for the second question, which must therefore open in the
    // same place.
    const juce::Point<int> okAt = editor.root.getLocalArea(ok, ok->getLocalBounds()).getCentre();
    EXPECT_TRUE(cutoff.mTouches.empty()) << "the press itself is not reported";
    // Counted before "Ok" is tapped, so an increase can come only from the replayed press.
    const int beginsBefore = cutoff.mGestureBegins;
    ASSERT_TRUE(XWindow::Tap(window, okAt.x, okAt.y, pump));
    EXPECT_EQ(cutoff.mTouches, std::vector<bool>{false});
    EXPECT_GT(cutoff.mGestureBegins, beginsBefore) << "the confirmed press wrote";

    cutoff.mLearnTakesPresses = true;
    const float value = cutoff.mValue;
    const int begins = cutoff.mGestureBegins;
    // The question opens for a right press too, even with learn on: learn is asked only when the
    // press is replayed.
    rightClick(230, 32);
    ASSERT_TRUE(popup->isVisible());
    // "Ok" is tapped with the left button, yet the flag reported below is true: the replay carries
    // the button of the original press and not that of the confirmation.
    ASSERT_TRUE(XWindow::Tap(window, okAt.x, okAt.y, pump));
    EXPECT_EQ(cutoff.mTouches, (std::vector<bool>{false, true}));
    // No gesture may begin, which is stricter than the value check below: a write of the same
    // value would pass that one.
    EXPECT_EQ(cutoff.mGestureBegins, begins) << "learn took the confirmed press";
    EXPECT_FLOAT_EQ(cutoff.mValue, value);

    mode.mLearnTakesPresses = true;
    // The point (60, 30) lies inside the custom combobox, which covers 20 to 110 by 20 to 40.
    rightClick(60, 30);
    EXPECT_EQ(mode.mTouches, std::vector<bool>{true});
    EXPECT_FALSE(pick->IsOpen()) << "learn took the press";
    mode.mLearnTakesPresses = false;
    ASSERT_TRUE(XWindow::Tap(window, 60, 30, pump));
    EXPECT_EQ(mode.mTouches, (std::vector<bool>{true, false}));
    EXPECT_TRUE(pick->IsOpen());

    // Takes the root off the screen before the rig destroys it and its children at the end of the
    // test.
    WidgetScreen::Hide(editor.root);
}

// The value is the sum of a vertical and a horizontal code, and "C" adds nothing: "BOC" gives 3
// and "CLO" gives 8. "RO" adds 32, so "TORO" is 1 + 32 = 33 and "BXRO" is 4 + 32 = 36.
TEST(ComboboxCustom, PlacementCodes)
{
    struct Case
    {
        const char* text;
        std::int32_t bits;
    } cases[] = {{"0", 128}, {"TORO", 33}, {"BOC", 3}, {"CLO", 8}, {"C", 0}, {"CC", 0}, {"LR", 16}, {"BXRO", 4 + 32}};
    for (const Case& c : cases)
        EXPECT_EQ(ComboboxCustom::ParsePlacement(c.text), c.bits) << c.text;
    // Empty text, an unknown code, half a code and a leftover letter after a whole code must all
    // throw rather than yield a partial placement.
    for (const char* bad : {"", "X1", "T", "TOB"})
        EXPECT_THROW(ComboboxCustom::ParsePlacement(bad), Kestova::CException) << bad;
}

// One message line goes through its three sources in turn: hovering, dragging and a held notice.
// Each part must leave the line free for the next, which is why the drag is released and the mouse
// leaves the knob before the notice is set.
TEST(MessageManager, HoverAndDragPutTitleAndValueIntoTheLine)
{
    ComboRig editor(R"(<combobox title="Osc" param="Mode" x="10" y="10" w="100" h="20"/>
                     <softknob title="Knob" param="Cutoff" x="10" y="60" w="40" h="40" unbounded-drag="0"/>)",
                  R"(<messagemanager title="M" x="10" y="270" w="300" h="20" text-color="FFFFFFFF" bg-color="FF000000"
                                     popup-active="0"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    // The manager is found under the fixed name "Message Manager" and not under its XML title "M";
    // the line's name is built from the same fixed name.
    auto* manager = editor.Find<MessageManager>("Message Manager");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetMessageLine().getName(), "Message Manager_Notif");
    auto* box = editor.Find<Combobox>("Osc");
    ZephGuiTest::MouseEventBuilder(*box).Move(5, 5);
    // Enter and exit are called by hand, since the test has no real pointer crossing the widget's
    // border.
    box->mouseEnter(ZephGuiTest::MouseEventBuilder(*box).At(5, 5).Build());
    EXPECT_TRUE(manager->GetMessageLine().isVisible());
    EXPECT_EQ(manager->GetMessageLine().GetText(), "Mode: Square");
    box->mouseExit(ZephGuiTest::MouseEventBuilder(*box).At(5, 5).Build());
    EXPECT_FALSE(manager->GetMessageLine().isVisible());

    // A drag of the knob shows the live value, refreshed on the 50 ms tick.
    auto* knob = editor.Find<SmartComponent>("Knob");
    ASSERT_NE(knob, nullptr);
    ZephGuiTest::MouseEventBuilder drag(*knob);
    drag.Down(20, 30);
    // Dragging up by 20 pixels raises the value, which is why it is later expected above its start
    // of 0.25.
    drag.Drag(20, 10);
    // Up to 10 s for the tick: on a loaded machine its timer can come late.
    for (int waited = 0; waited < 10000 && manager->GetMessageLine().GetText().rfind("Cutoff: ", 0) != 0; waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    const std::string dragged = manager->GetMessageLine().GetText();
    EXPECT_EQ(dragged.rfind("Cutoff: ", 0), 0u) << dragged;
    std::string valueText;
    // The knob is asked for its own value text, so the comparison does not depend on how the
    // number is formatted.
    dynamic_cast<IViewControlled*>(knob)->GetParamValueText(valueText, -1);
    EXPECT_EQ(dragged, "Cutoff: " + valueText);
    EXPECT_GT(editor.Value(1), 0.25f);
    drag.Up(20, 10);
    knob->mouseExit(drag.At(20, 10).Build());

    // A held notice (undo) stays while the mouse moves over another widget.
    manager->HoldMessage("\"Mode\" Undone !", 300);
    box->mouseEnter(ZephGuiTest::MouseEventBuilder(*box).At(5, 5).Build());
    EXPECT_EQ(manager->GetMessageLine().GetText(), "\"Mode\" Undone !");
    // Leaving the combobox hid the line earlier in this test; while a notice is held, the same
    // event must not.
    box->mouseExit(ZephGuiTest::MouseEventBuilder(*box).At(5, 5).Build());
    EXPECT_TRUE(manager->GetMessageLine().isVisible());

    const juce::Image image = ZephGuiTest::Snapshot(editor.root);
    // Two pixels inside the corner of the line, which starts at (10, 270).
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"line background", 12, 272, juce::Colour(0xFF000000u)}}, "message"));
}

// The value bubble's text takes the element's own text colour unless "popup-text-color" names
// another.
TEST(MessageManager, TheBubbleTextColourDefaultsToTheElementsTextColour)
{
    const struct Case
    {
        const char* extra;
        juce::uint32 expected;
    } cases[] = {{"", 0xFF30C0FFu}, {R"(popup-text-color="FFFF8000")", 0xFFFF8000u}};
    for (const Case& c : cases) {
        // The components part holds only a small placeholder; the manager under test is a shared
        // component and goes in as the second argument.
        ComboRig editor(R"(<smartcomponent title="A" x="0" y="0" w="10" h="10"/>)",
                        std::string(R"(<messagemanager title="M" x="10" y="270" w="300" h="20" text-color="FF30C0FF" )") +
                            c.extra + "/>");
        ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
        auto* manager = editor.Find<MessageManager>("Message Manager");
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetPopupTextColour().getARGB(), c.expected) << c.extra;
    }
}

// The two are refused as a pair by the build itself, so an editor never gets both.
TEST(MessageManager, CannotShareTheEditorWithTheTextTooltip)
{
    ComboRig editor(R"(<smartcomponent title="A" x="0" y="0" w="10" h="10"/>)", R"(<text_tooltip/><messagemanager/>)");
    EXPECT_FALSE(editor.built);
    EXPECT_NE(editor.builder->GetLastError().find("Can't have both \"text_tooltip\" and \"messagemanager\"."),
              std::string::npos)
        << editor.builder->GetLastError();
}

// Every tick takes off a tenth of the level last reached, so even the first reading is 0.9 of the
// curve: amplitude 0.1 gives 0.5 on the curve and 0.45 on the meter.
TEST(VuMeter, LevelFollowsTheAmplitudeAndFallsLinearlyToZero)
{
    // A sine of amplitude a: the meter reads the dB curve of a at once, then falls over
    // "time-to-zero" (400 ms, 10 ticks of 40 ms) once the sound stops.
    ComboRig editor(R"(<vumeter title="Vu" param="Level" x="0" y="0" w="20" h="100" bg-color="FFFF0000"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* meter = editor.Find<VuMeter>("Vu");
    // From here on only the explicit UpdateMeter calls advance the meter, so the number of ticks
    // does not depend on timing.
    meter->stopTimer();
    const struct
    {
        float amplitude;
        int ticks;
        float expected;
    } table[] = {
        {1.0f, 1, 1.0f * 0.9f},
        {0.5f, 1, (0.5f * std::log10(0.5f) + 1.0f) * 0.9f},
        {0.1f, 1, 0.5f * 0.9f},
        {0.01f, 1, 0.15f * 0.9f},
    };
    for (const auto& row : table) {
        editor.table.Find(4)->mValue = 0.0f;
        // Twenty silent ticks are twice the full fall of ten, so each row starts from zero
        // whatever the row before it left.
        for (int i = 0; i < 20; ++i)
            meter->UpdateMeter();
        ASSERT_NEAR(meter->GetLevel(), 0.0f, 1e-6f);
        editor.table.Find(4)->mValue = row.amplitude;
        for (int i = 0; i < row.ticks; ++i)
            meter->UpdateMeter();
        EXPECT_NEAR(meter->GetLevel(), row.expected, 1e-4f) << "amplitude " << row.amplitude;
    }
    // -20 dBFS held, then silence: the level falls by 0.5 / 10 per tick and is 0 after 10 ticks.
    editor.table.Find(4)->mValue = 0.1f;
    meter->UpdateMeter();
    editor.table.Find(4)->mValue = 0.0f;
    // The level stands at 0.45 after the tick with sound, and each silent tick takes off 0.5 / 10
    // = 0.05.
    const float expectedAfter[] = {0.4f, 0.35f, 0.3f, 0.25f, 0.2f};
    for (const float expected : expectedAfter) {
        meter->UpdateMeter();
        EXPECT_NEAR(meter->GetLevel(), expected, 1e-4f);
    }
    // Four ticks bring 0.2 down to 0; the fifth checks that the level stays at zero and does not
    // go below it.
    for (int i = 0; i < 5; ++i)
        meter->UpdateMeter();
    EXPECT_NEAR(meter->GetLevel(), 0.0f, 1e-6f);

    // The bar is drawn from the bottom: at 0 dBFS after one tick (0.9) the top tenth stays empty.
    editor.table.Find(4)->mValue = 1.0f;
    meter->UpdateMeter();
    // A level of 0.9 on a height of 100 fills the rows from 10 down, so row 12 is inside the bar
    // and row 5 is above it, where nothing is painted.
    const juce::Image image = ZephGuiTest::Snapshot(*meter);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"bar bottom", 10, 95, juce::Colour(0xFFFF0000u)},
                                          {"bar top", 10, 12, juce::Colour(0xFFFF0000u)},
                                          {"above the bar", 10, 5, juce::Colour(0x00000000u)}},
                                         "vumeter"));
}

// The peak mark has its own clock: it stays for time-show-peak, 200 ms or 5 ticks of 40 ms, and
// only then falls.
TEST(VuMeter, PeakHoldsThenFalls)
{
    ComboRig editor(R"(<vumeter title="Vu" param="Level" x="0" y="0" w="20" h="100" show-peak="1"
                      time-show-peak="200" time-to-zero="400" go-back-to-zero="0"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* meter = editor.Find<VuMeter>("Vu");
    meter->stopTimer();
    editor.table.Find(4)->mValue = 1.0f;
    meter->UpdateViewFromModel(4);
    // Unlike the level, the peak takes the full curve value, without the first tick's tenth taken
    // off.
    EXPECT_NEAR(meter->GetPeak(), 1.0f, 1e-6f);
    editor.table.Find(4)->mValue = 0.0f;
    meter->UpdateViewFromModel(4);
    // Held for 200 ms (5 ticks, the two refreshes included) after the peak, then falling.
    for (int i = 0; i < 2; ++i)
        meter->UpdateMeter();
    EXPECT_NEAR(meter->GetPeak(), 1.0f, 1e-6f);
    // The two refreshes and two ticks before this make four; this fifth tick ends the hold, so the
    // mark must already be lower.
    meter->UpdateMeter();
    EXPECT_LT(meter->GetPeak(), 1.0f);
    for (int i = 0; i < 20; ++i)
        meter->UpdateMeter();
    EXPECT_LT(meter->GetPeak(), 0.05f);
}

// The same sequence runs on a plain meter and on one with a peak mark, since the timer may stop
// only when both the bar and the mark are at rest.
TEST(VuMeter, ItsTickStopsInSilenceAndStartsAgainWithTheFirstLevel)
{
    // An open editor in silence runs no meter timer; the first level above zero starts it and
    // the bar still falls tick by tick (the peak mark too) before it stops again.
    const char* meters[] = {
        R"(<vumeter title="Vu" param="Level" x="0" y="0" w="20" h="100" bg-color="FFFF0000"/>)",
        R"(<vumeter title="Vu" param="Level" x="0" y="0" w="20" h="100" bg-color="FFFF0000" show-peak="1"
            time-show-peak="200" time-to-zero="400"/>)",
    };
    for (const char* xml : meters) {
        ComboRig editor(xml);
        ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
        auto* meter = editor.Find<VuMeter>("Vu");
        SCOPED_TRACE(xml);
        EXPECT_FALSE(meter->isTimerRunning()) << "built in silence";

        editor.table.Find(4)->mValue = 0.5f;
        meter->UpdateViewFromModel(4);
        EXPECT_TRUE(meter->isTimerRunning()) << "a level wakes it";
        // Amplitude 0.5 gives about 0.764 after one tick, so the refresh has already moved the bar
        // and not just started the timer.
        EXPECT_GT(meter->GetLevel(), 0.5f);
        meter->UpdateMeter();
        EXPECT_TRUE(meter->isTimerRunning()) << "a steady level keeps it";

        editor.table.Find(4)->mValue = 0.0f;
        meter->UpdateViewFromModel(4);
        int ticks = 0;
        // The limit of 100 ends the loop if the timer never stops; the check after it then fails.
        for (; ticks < 100 && meter->isTimerRunning(); ++ticks) {
            // The sum covers both falls at once: while the mark is held the bar still falls, so
            // the total must not grow.
            const float before = meter->GetLevel() + meter->GetPeak();
            meter->UpdateMeter();
            if (meter->isTimerRunning()) {
                EXPECT_LE(meter->GetLevel() + meter->GetPeak(), before) << "tick " << ticks;
            }
        }
        EXPECT_FALSE(meter->isTimerRunning()) << "at rest after the fall";
        EXPECT_GE(ticks, 5) << "the bar fell over its ticks rather than at once";
        EXPECT_NEAR(meter->GetLevel(), 0.0f, 1e-5f);
        EXPECT_NEAR(meter->GetPeak(), 0.0f, 1e-5f);

        // A refresh in silence keeps it asleep; the next note wakes it again.
        meter->UpdateViewFromModel(4);
        EXPECT_FALSE(meter->isTimerRunning());
        // A second wake-up, at a low level, shows that having stopped once does not keep the timer
        // from starting again.
        editor.table.Find(4)->mValue = 0.05f;
        meter->UpdateViewFromModel(4);
        EXPECT_TRUE(meter->isTimerRunning());
    }
}

// Nothing is painted until the first update from the model, although Cutoff already stands at
// 0.25.
TEST(Led, OpacityFollowsTheParameter)
{
    ComboRig editor(R"(<led title="L" param="Cutoff" x="0" y="0" w="40" h="40" bg-color="FF000000" fg-color="FF00FF00"/>)");
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    auto* led = editor.Find<Led>("L");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*led), {{"nothing before a value", 20, 20, juce::Colour(0u)}},
                                         "led-empty"));
    editor.table.Find(1)->mValue = 1.0f;
    led->UpdateViewFromModel(1);
    // At value 1 the centre shows the foreground colour undimmed, while three pixels from the top
    // edge the background ring still shows.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*led),
                                         {{"lit centre", 20, 20, juce::Colour(0xFF00FF00u)},
                                          {"dark ring", 20, 3, juce::Colour(0xFF000000u)}},
                                         "led-on"));
}

// Its panel must be built before it: declared first of all, nothing has reached the root yet and
// the error says to move the panel out; declared after another component, a missing panel is
// simply not found.
TEST(ComboboxCustom, APanelNotYetBuiltIsRefusedWithWhereToDeclareIt)
{
    // The other tests declare the panel before its combobox; here the two strings are joined the
    // other way round, so the combobox is built while its panel does not exist yet.
    const std::string panel = R"(<smartcomponent title="Panel" x="100" y="100" w="90" h="60" visible="0">
        <button title="Panel_Item1" x="0" y="0" w="90" h="20"/></smartcomponent>)";
    const std::string pick = R"(<combobox-custom title="Pick" param="Mode" x="100" y="200" w="90" h="20" custom-comp="Panel"/>)";
    struct Case
    {
        const char* name;
        // A std::string and not a const char*, because the XML is joined at run time and the case
        // has to own the result.
        std::string components;
        const char* error;
    };
    const Case cases[] = {
        {"the first component of all", pick + panel,
         "The RootComponent has not yet loaded its children so the custom component Panel cannot be found. \n"
         "Please move the custom component definition outside of this component"},
        {"after another component", R"(<button title="Other" x="0" y="0" w="20" h="20"/>)" + pick + panel,
         "The custom component Panel has not been found."},
    };
    for (const Case& c : cases) {
        ComboRig editor(c.components);
        EXPECT_FALSE(editor.built) << c.name;
        EXPECT_NE(editor.builder->GetLastError().find(c.error), std::string::npos)
            << c.name << ": " << editor.builder->GetLastError();
    }
}
