// Buttons under real JUCE mouse events: toggling, signals, bound writes inside edit gestures,
// circular stepping, icon glyph pixels, and the builder's creation of each element.

#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/ConfirmationButton.h"
#include "jucekestovalib/src/widgets/WindowResizerButton.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/widgets/WidgetTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using WidgetTest::RecordedParameter;
using WidgetTest::RecordingGenerator;

namespace {

// The pointer is over the button: JUCE's own hover test needs a real pointer, so the forced
// highlight stands in for it (a release elsewhere leaves it off).
void Hover(Button& button, bool over)
{
    button.SetForcedHighlight(over);
}

// Finds a signal by name so that a test can connect to it. An unknown name gives a null pointer,
// which the callers here dereference without a check; a signature other than the registered one
// makes any_cast throw. Name and type therefore both have to match the button's registration.
template <typename Signature>
Signal<Signature>* SignalOf(SmartComponent& component, const std::string& name)
{
    SignalSlotEntry entry;
    if (!component.GetSignal(name, entry))
        return nullptr;
    return boost::any_cast<Signal<Signature>*>(entry.mHolder);
}

// Hands over the recorded events and leaves the parameter's list empty, so each comparison sees
// only what happened since the previous Take.
std::vector<std::string> Take(RecordedParameter& parameter)
{
    std::vector<std::string> events;
    events.swap(parameter.events);
    return events;
}

} // namespace

// The order of the signals is part of the expectation: the new state, its inverse, then on or off,
// and the status last. The status also comes when the state is set to what it already is, while
// the other four need a real change.
TEST(Button, LatchingClickFlipsAndEmitsEachSignalOnce)
{
    Button button("B", true);
    button.setSize(60, 30);
    // All five listeners write into one list, which keeps the order between different signals
    // visible; a list for each signal would lose it.
    std::vector<std::string> seen;
    SignalOf<void(int)>(button, "ToggleStateChanged")->connect([&](int v) { seen.push_back("changed " + std::to_string(v)); });
    SignalOf<void(int)>(button, "ToggleStateChangedInverted")->connect([&](int v) { seen.push_back("inverted " + std::to_string(v)); });
    SignalOf<void()>(button, "ToggleOn")->connect([&] { seen.emplace_back("on"); });
    SignalOf<void()>(button, "ToggleOff")->connect([&] { seen.emplace_back("off"); });
    SignalOf<void(int)>(button, "ToggleStatus")->connect([&](int v) { seen.push_back("status " + std::to_string(v)); });
    Hover(button, true);
    ZephGuiTest::MouseEventBuilder mouse(button);
    mouse.Click(10, 10);
    EXPECT_TRUE(button.GetToggleState());
    EXPECT_EQ(seen, (std::vector<std::string>{"changed 1", "inverted 0", "on", "status 1"}));
    seen.clear();
    button.SetToggleState(true); // no change: only the status
    EXPECT_EQ(seen, (std::vector<std::string>{"status 1"}));
    seen.clear();
    mouse.Click(10, 10);
    EXPECT_FALSE(button.GetToggleState());
    EXPECT_EQ(seen, (std::vector<std::string>{"changed 0", "inverted 1", "off", "status 0"}));
}

// The click lies at (100, 100), outside the 60 x 30 button, and the highlight is off. The press
// reaches the button, but a release without the highlight must not switch it.
TEST(Button, ReleaseOutsideWithTheMouseDoesNotToggle)
{
    Button button("B", true);
    button.setSize(60, 30);
    ZephGuiTest::MouseEventBuilder mouse(button);
    Hover(button, false);
    mouse.Click(100, 100);
    EXPECT_FALSE(button.GetToggleState());
}

TEST(Button, ClickFiltersByMouseButton)
{
    struct Case
    {
        const char* name;
        bool rightOnly, leftOnly, rightClick, toggles;
    };
    // Each filter is tried with the button it wants and with the other one, so the four rows show
    // both that it blocks and that it lets through.
    const Case cases[] = {{"right-only, left click", true, false, false, false},
                          {"right-only, right click", true, false, true, true},
                          {"left-only, right click", false, true, true, false},
                          {"left-only, left click", false, true, false, true}};
    for (const Case& c : cases) {
        Button button("B", true);
        button.setSize(60, 30);
        Button::ToggleAttributes record;
        record.mRightClickOnly = c.rightOnly;
        record.mLeftClickOnly = c.leftOnly;
        Button::SetToggleAttributes(button, record);
        Hover(button, true);
        ZephGuiTest::MouseEventBuilder mouse(button);
        if (c.rightClick)
            mouse.Modifiers(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
        // The press and the release are sent as separate calls built from the same position and
        // modifiers, so the release carries the same mouse button as the press.
        mouse.At(5, 5);
        button.mouseDown(mouse.Build());
        button.mouseUp(mouse.Build());
        EXPECT_EQ(button.GetToggleState(), c.toggles) << c.name;
    }
}

TEST(Button, ColourSlotsReadHexAndFallBackToNoColour)
{
    EXPECT_EQ(ColourFromSlotText("FF102030").getARGB(), 0xFF102030u);
    EXPECT_EQ(ColourFromSlotText("not a colour").getARGB(), Button::kNoColour);
    // Ten hex digits do not fit into the 32 bits of an ARGB value. Such text gives the no-colour
    // value, just like text that is no number, instead of a colour cut down from it.
    EXPECT_EQ(ColourFromSlotText("1FFFFFFFFF").getARGB(), Button::kNoColour);
}

TEST(ButtonControlled, MomentaryClickWritesOnThenOffEachInsideAGesture)
{
    RecordedParameter parameter;
    RecordingGenerator generator(parameter);
    ButtonControlled button("Bound", false, &generator, 7);
    Button::ToggleAttributes record;
    record.mLatching = false;
    // With the press trigger on, the on value is written when the mouse goes down and not first on
    // release, which is why the events are checked separately after Down and after Up.
    record.mPressTrigger = true;
    Button::SetToggleAttributes(button, record);
    button.setSize(60, 30);
    button.UpdateAfterChildrenLoading();
    // Drops whatever the set-up recorded, so that the lists below hold only the events of the
    // click.
    Take(parameter);
    Hover(button, true);
    ZephGuiTest::MouseEventBuilder mouse(button);
    mouse.Down(10, 10);
    EXPECT_TRUE(button.GetToggleState());
    // The begin and end around each write form a complete edit gesture. A momentary click makes
    // two of them, one for on and one for off, and does not keep a single gesture open while the
    // button is held.
    EXPECT_EQ(Take(parameter), (std::vector<std::string>{"begin", "set 1", "end"}));
    mouse.Up(10, 10);
    EXPECT_FALSE(button.GetToggleState());
    EXPECT_EQ(Take(parameter), (std::vector<std::string>{"begin", "set 0", "end"}));
}

TEST(ButtonControlled, LatchingFollowsTheParameterAndWritesOnClick)
{
    RecordedParameter parameter;
    RecordingGenerator generator(parameter);
    ButtonControlled button("Bound", true, &generator, 7);
    Button::SetToggleAttributes(button, {});
    button.setSize(60, 30);
    button.UpdateAfterChildrenLoading();
    Hover(button, true);
    ZephGuiTest::MouseEventBuilder mouse(button);
    // One whole click writes once here, unlike the momentary button above: the first turns the
    // parameter on, and the second turns it off again.
    mouse.Click(10, 10);
    EXPECT_EQ(Take(parameter), (std::vector<std::string>{"begin", "set 1", "end"}));
    mouse.Click(10, 10);
    EXPECT_EQ(Take(parameter), (std::vector<std::string>{"begin", "set 0", "end"}));
    // A change from elsewhere: any value above 0 shows on, and nothing is written back.
    parameter.value = 0.3f;
    // This is the path from the parameter to the button. It must not write back, or a change made
    // elsewhere would come back as an edit of its own; the empty event list checks that.
    button.UpdateViewFromModel(-1);
    EXPECT_TRUE(button.GetToggleState());
    EXPECT_TRUE(parameter.events.empty());
}

TEST(CircularButton, StepsThroughAThreeItemParameter)
{
    // `step` is the number of items moved by one click and its direction, `wrap` tells whether the
    // ends join, and `after` holds the expected value after each click in turn.
    struct Case
    {
        const char* name;
        int step;
        bool wrap;
        float start;
        std::vector<float> after;
    };
    // Three items lie at 0, 0.5 and 1, so one step moves the value by 1 / (3 - 1) = 0.5. Forward
    // from 1 wraps to 0, backward from 0 wraps to 1, and without wrapping a click at 1 leaves it
    // at 1.
    const Case cases[] = {{"wrapping forward", 1, true, 0.0f, {0.5f, 1.0f, 0.0f}},
                          {"stopping at the end", 1, false, 0.5f, {1.0f, 1.0f}},
                          {"wrapping backward", -1, true, 0.0f, {1.0f, 0.5f}}};
    for (const Case& c : cases) {
        RecordedParameter parameter;
        parameter.items = 3;
        parameter.value = c.start;
        RecordingGenerator generator(parameter);
        CircularButton button("Cycle", &generator, 3, c.step, c.wrap);
        button.setSize(40, 20);
        ZephGuiTest::MouseEventBuilder mouse(button);
        // One press and release for each expected value. The button itself does not latch: it
        // shows on only while held, and its state says nothing about the item reached.
        for (float expected : c.after) {
            mouse.Down(5, 5);
            EXPECT_TRUE(button.GetToggleState()) << c.name << ": on while pressed";
            mouse.Up(5, 5);
            EXPECT_FALSE(button.GetToggleState()) << c.name;
            EXPECT_FLOAT_EQ(parameter.value, expected) << c.name;
        }
        // Only the first and the last event are compared, because the number of writes in between
        // differs from case to case, as with the click that stays at the end.
        EXPECT_EQ(parameter.events.front(), "begin") << c.name;
        EXPECT_EQ(parameter.events.back(), "end") << c.name;
    }
}

TEST(CircularButton, ContinuousParameterOnlyLogs)
{
    RecordedParameter parameter;
    // The parameter keeps its default item count here, which makes it a continuous one. Stepping
    // needs items to step through, so the button writes a log line and leaves the parameter alone,
    // without even opening a gesture.
    RecordingGenerator generator(parameter);
    CircularButton button("Cycle", &generator, 3, 1, true);
    ZephGuiTest::LogCapture log;
    button.Step();
    EXPECT_TRUE(parameter.events.empty());
    EXPECT_TRUE(log.Contains("Parameter is not discrete for circular button"));
}

TEST(ButtonIcon, GlyphPixelsLandWhereTheFontPutsThem)
{
    // The icon font is loaded by file name through the resources, so the folder that holds it has
    // to be registered before the button looks for it.
    Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
    Button button("Icon", true);
    button.setSize(80, 40);
    button.SetBackgroundColour(juce::Colour(0xFF202428u));
    button.SetTextColour(juce::Colour(0xFFE0E4E8u));
    Button::IconAttributes icon;
    icon.mIconOn = true;
    icon.mIconText = "\xee\xa4\x80"; // U+E900, the filled square: 0.1 .. 0.9 em wide, 0 .. 0.8 em above the baseline
    icon.mIconFontName = "Kestova.ttf";
    icon.mIconFontRatio = 20.0f;
    Button::SetTextAttributes(button, icon);
    button.SetBackgroundColour(juce::Colour(0xFF202428u));
    button.UpdateAfterChildrenLoading();
    // The box is one em wide and centred: a 20-pixel font in an 80-pixel button gives x = (80 -
    // 20) / 2 = 30. The glyph is narrower than its box, by a tenth of an em on each side.
    const juce::Rectangle<float> box = button.GetIconPixelBounds();
    EXPECT_NEAR(box.getWidth(), 20.0f, 1.0f);
    EXPECT_NEAR(box.getX(), 30.0f, 1.0f);
    // A 20-pixel font: the square spans x 32..48; its line is centred, so y 10..26.
    const juce::Image image = ZephGuiTest::Snapshot(button);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"glyph centre", 40, 18, juce::Colour(0xFFE0E4E8u), 24},
                                          {"glyph left edge inside", 34, 12, juce::Colour(0xFFE0E4E8u), 24},
                                          {"left of the glyph", 27, 18, juce::Colour(0xFF202428u), 24},
                                          {"below the baseline", 40, 31, juce::Colour(0xFF202428u), 24}},
                                         "icon"));
}

TEST(ButtonFactory, BuildsEachButtonElement)
{
    using namespace BuilderTest;
    Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
    GuiFiles files;
    ParameterTable table;
    FillParameters(table);
    // The first four elements are valid, and only the last one asks for two filters that exclude
    // each other. One bad element is enough to make the whole build fail, with the reason in
    // GetLastError.
    const std::string path = files.Write("gui.xml", R"(<rootnode><components x="0" y="0" w="200" h="100">
      <button title="Plain" x="0" y="0" w="40" h="20" text="Go" text-active="Stop" bg-active-color="FF3A7BD5"/>
      <icon-button title="Icon" x="40" y="0" w="40" h="20" icon-font="Kestova.ttf" icon-text="x"/>
      <buttoncontrolled title="Bound" param="Cutoff" x="80" y="0" w="40" h="20"/>
      <circularbutton title="Cycle" param="Mode" x="120" y="0" w="40" h="20"/>
      <button title="Bad" x="0" y="40" w="40" h="20" left-click-only="1" right-click-only="1"/>
    </components></rootnode>)");
    SmartComponent root("root");
    TestBuilder builder(table, &root);
    EXPECT_FALSE(builder.BuildUI(path, "zeph", false));
    EXPECT_NE(builder.GetLastError().find("left-click-only and right-click-only"), std::string::npos)
        << builder.GetLastError();

    const std::string good = files.Write("good.xml", R"(<rootnode><components x="0" y="0" w="200" h="100">
      <button title="Plain" x="0" y="0" w="40" h="20" text="Go" text-active="Stop" bg-active-color="FF3A7BD5"/>
      <icon-button title="Icon" x="40" y="0" w="40" h="20" icon-font="Kestova.ttf" icon-text="x"/>
      <buttoncontrolled title="Bound" param="Cutoff" x="80" y="0" w="40" h="20"/>
      <circularbutton title="Cycle" param="Mode" x="120" y="0" w="40" h="20"/>
    </components></rootnode>)");
    // The second build gets a root and a builder of its own, so nothing the refused build may have
    // added can answer the FindComponent calls below.
    SmartComponent root2("root2");
    TestBuilder builder2(table, &root2);
    ASSERT_TRUE(builder2.BuildUI(good, "zeph", false)) << builder2.GetLastError();
    auto* plain = dynamic_cast<Button*>(builder2.FindComponent("Plain"));
    ASSERT_NE(plain, nullptr);
    // The active text and colour belong to the on state. Switching off has to bring back "Go", so
    // the normal text must survive while the active one is shown.
    plain->SetToggleState(true);
    EXPECT_EQ(plain->GetText(), "Stop");
    EXPECT_EQ(plain->GetBackgroundColour().getARGB(), 0xFF3A7BD5u);
    plain->SetToggleState(false);
    EXPECT_EQ(plain->GetText(), "Go");
    EXPECT_NE(dynamic_cast<Button*>(builder2.FindComponent("Icon")), nullptr);
    // "Cutoff" starts at 0.25: the bound button shows on.
    auto* bound = dynamic_cast<ButtonControlled*>(builder2.FindComponent("Bound"));
    ASSERT_NE(bound, nullptr);
    EXPECT_TRUE(bound->GetToggleState());
    EXPECT_NE(dynamic_cast<CircularButton*>(builder2.FindComponent("Cycle")), nullptr);
}

// An explicit icon box excludes the automatic layout's attributes (also those the text does not
// name), and "icon-margin" excludes its two halves: each refused with its own text.
TEST(ButtonFactory, RefusesIconLayoutAttributesThatExcludeEachOther)
{
    using namespace BuilderTest;
    Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
    struct Case
    {
        const char* attributes;
        const char* error;
    };
    // Between them the cases use x, h and w of the explicit box against three different layout
    // attributes, one of them not named in the message, and then the margin against one of its
    // halves. The first three share one text, the last has its own.
    const Case cases[] = {
        {R"(icon-x="2" icon-margin="3")",
         "icon-button: icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon."},
        {R"(icon-h="10" icon-margin-before="3")",
         "icon-button: icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon."},
        {R"(icon-w="8" text-before-icon="1")",
         "icon-button: icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon."},
        {R"(icon-margin="3" icon-margin-after="2")",
         "icon-button: Can't set icon-margin if icon-margin-before or icon-margin-after is set."},
    };
    for (const Case& c : cases) {
        GuiFiles files;
        ParameterTable table;
        // The attributes of the case are spliced into the otherwise valid icon button, so a
        // refusal can come only from their combination.
        const std::string path = files.Write("gui.xml", std::string(R"(<rootnode><components x="0" y="0" w="100" h="40">
      <icon-button title="Icon" x="0" y="0" w="40" h="20" icon-font="Kestova.ttf" icon-text="x" )")
                                                          + c.attributes + R"(/>
    </components></rootnode>)");
        SmartComponent root("root");
        TestBuilder builder(table, &root);
        EXPECT_FALSE(builder.BuildUI(path, "zeph", false)) << c.attributes;
        EXPECT_NE(builder.GetLastError().find(c.error), std::string::npos) << c.attributes << ": " << builder.GetLastError();
    }
}

TEST(ConfirmationButton, OkReplaysThePressAsOnThenOffAndCancelWritesNothing)
{
    using namespace BuilderTest;
    GuiFiles files;
    ParameterTable table;
    FillParameters(table);
    // The popup finds its parts by name. "Buttons 1" is reached as GetButton(0) and confirms;
    // "Buttons 2" is GetButton(1) and cancels.
    const std::string path = files.Write("popup.xml", R"(<rootnode><components x="0" y="0" w="400" h="300">
      <message-popup title="MessagePopup" x="50" y="40" w="300" h="160">
        <button title="MessagePopup Title" x="0" y="0" w="300" h="30"/>
        <label title="MessagePopup Message" x="10" y="40" w="280" h="60"/>
        <button title="MessagePopup Buttons 1" x="210" y="120" w="80" h="28"/>
        <button title="MessagePopup Buttons 2" x="120" y="120" w="80" h="28"/>
      </message-popup>
    </components></rootnode>)");
    SmartComponent root("root");
    root.setSize(400, 300);
    TestBuilder builder(table, &root);
    ASSERT_TRUE(builder.BuildUI(path, "zeph", false)) << builder.GetLastError();
    auto* popup = dynamic_cast<MessagePopup*>(builder.FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);

    RecordedParameter parameter;
    RecordingGenerator generator(parameter);
    // The button is made by hand and bound to the recording parameter, while the popup comes from
    // the builder. Both end up under the same root, where the button looks for the popup.
    ConfirmationButton button("Reset all", false, &generator, 4);
    Button::ToggleAttributes record;
    record.mLatching = false;
    Button::SetToggleAttributes(button, record);
    button.SetClickOnMouseDown(true);
    button.setSize(60, 24);
    root.addAndMakeVisible(button);
    // The popup is looked up here, so the button must already be in the tree that contains it.
    // Without a popup this call throws, as the next test shows.
    button.InitAfterAllGUILoaded();
    button.UpdateAfterChildrenLoading();
    Take(parameter);

    ZephGuiTest::MouseEventBuilder mouse(button);
    mouse.Click(10, 10);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(parameter.events.empty()) << "the press only asks";
    // The popup's click handler is called directly with its own button, which stands for a click
    // on Cancel; `mouse` only supplies an event to pass along.
    popup->onSmartComponentClicked(popup->GetButton(1), mouse.Build()); // Cancel
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(parameter.events.empty());

    mouse.Click(10, 10);
    popup->onSmartComponentClicked(popup->GetButton(0), mouse.Build()); // Ok
    // The button does not latch, so the confirmed press is replayed as a full click: on and off,
    // each in its own gesture. The button is off again afterwards.
    EXPECT_EQ(Take(parameter), (std::vector<std::string>{"begin", "set 1", "end", "begin", "set 0", "end"}));
    EXPECT_FALSE(button.GetToggleState());
    // One entry although the button was clicked twice: the cancelled click is not reported. False
    // stands for a press with the left mouse button, true for one with the right.
    EXPECT_EQ(parameter.touches, std::vector<bool>{false}) << "only the confirmed press is reported";

    // A confirmed right press is reported as one; when MIDI learn takes it, nothing is written.
    parameter.learnTakes = true;
    mouse.Modifiers(juce::ModifierKeys::rightButtonModifier).Click(10, 10);
    popup->onSmartComponentClicked(popup->GetButton(0), mouse.Build()); // Ok
    EXPECT_EQ(parameter.touches, (std::vector<bool>{false, true}));
    EXPECT_TRUE(Take(parameter).empty());
    EXPECT_FALSE(button.GetToggleState());
    // The button is a local object and not owned by the root, so it is taken out of the tree
    // before the two are destroyed.
    root.removeChildComponent(&button);
}

TEST(ConfirmationButton, NeedsTheEditorsMessagePopup)
{
    RecordedParameter parameter;
    RecordingGenerator generator(parameter);
    SmartComponent root("root");
    ConfirmationButton button("Reset all", true, &generator, 4);
    root.addAndMakeVisible(button);
    // The missing popup is reported by an exception, whose text is compared word for word.
    // ADD_FAILURE is reached only if the call returns normally, which makes a silent return fail
    // the test as well.
    try {
        button.InitAfterAllGUILoaded();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Mandatory component MessagePopup not found");
    }
    root.removeChildComponent(&button);
}

TEST(WindowResizerButton, GrowsTheEditorWhileOn)
{
    using namespace BuilderTest;
    GuiFiles files;
    ParameterTable table;
    FillParameters(table);
    // The two deltas have opposite signs, so one button widens the editor and lowers its height in
    // the same switch.
    const std::string path = files.Write("resize.xml", R"(<rootnode><components x="0" y="0" w="400" h="300">
      <windowresizerbutton title="More" x="0" y="0" w="40" h="20" width-resize="120" height-resize="-40"/>
    </components></rootnode>)");
    SmartComponent root("root");
    root.setSize(400, 300);
    TestBuilder builder(table, &root);
    ASSERT_TRUE(builder.BuildUI(path, "zeph", false)) << builder.GetLastError();
    auto* more = dynamic_cast<WindowResizerButton*>(builder.FindComponent("More"));
    ASSERT_NE(more, nullptr);
    // The builder's part ends with BuildUI; the step for a completely loaded GUI is called by the
    // test before the button is first switched.
    more->InitAfterAllGUILoaded();
    const float scale = root.GetScale();
    const juce::Rectangle<int> before = root.getLocalBounds();
    more->SetToggleState(true);
    // The deltas are given in unscaled pixels and grow with the editor's scale. At scale 1 the
    // root goes from 400 x 300 to 520 x 260, and switching off has to return exactly the first
    // bounds.
    EXPECT_EQ(root.getWidth(), static_cast<int>(static_cast<float>(before.getWidth()) + 120.0f * scale));
    EXPECT_EQ(root.getHeight(), static_cast<int>(static_cast<float>(before.getHeight()) - 40.0f * scale));
    more->SetToggleState(false);
    EXPECT_EQ(root.getLocalBounds(), before);
}

// Growing the editor leaves what it shows in place: a panel keeps its bounds, and one below the
// editor's first size shows in the room added.
TEST(WindowResizerButton, KeepsTheContentInPlace)
{
    using namespace BuilderTest;
    GuiFiles files;
    ParameterTable table;
    FillParameters(table);
    // "Below" starts at y 300, just where the first height ends, and so lies wholly outside the
    // editor until the strip adds its 100 pixels. It carries check-bounds="0" because its place is
    // outside on purpose.
    const std::string path = files.Write("resize-keep.xml", R"(<rootnode><components x="0" y="0" w="400" h="300">
      <windowresizerbutton title="Strip" x="0" y="0" w="40" h="20" height-resize="100"/>
      <smartcomponent title="Page" x="10" y="30" w="380" h="260"/>
      <smartcomponent title="Below" x="0" y="300" w="400" h="100" check-bounds="0"/>
    </components></rootnode>)");
    SmartComponent root("root");
    root.setSize(400, 300);
    TestBuilder builder(table, &root);
    ASSERT_TRUE(builder.BuildUI(path, "zeph", false)) << builder.GetLastError();
    auto* strip = dynamic_cast<WindowResizerButton*>(builder.FindComponent("Strip"));
    ASSERT_NE(strip, nullptr);
    strip->InitAfterAllGUILoaded();
    SmartComponent* page = builder.FindComponent("Page");
    SmartComponent* below = builder.FindComponent("Below");
    ASSERT_TRUE(page != nullptr && below != nullptr);
    strip->SetToggleState(true);
    // 300 + 100 = 400, exactly the bottom edge of the panel below. The page must keep its 380 x
    // 260, since a layout that stretched with the root would change it.
    EXPECT_EQ(root.getHeight(), 400);
    EXPECT_EQ(page->getBounds(), juce::Rectangle<int>(10, 30, 380, 260)) << "not stretched";
    EXPECT_EQ(below->getBounds(), juce::Rectangle<int>(0, 300, 400, 100));
    EXPECT_TRUE(root.getLocalBounds().contains(below->getBounds()));
    strip->SetToggleState(false);
    EXPECT_EQ(root.getHeight(), 300);
    EXPECT_EQ(page->getBounds(), juce::Rectangle<int>(10, 30, 380, 260));
}

TEST(ButtonControlled, InvertAndDiscreteOnValueFromXml)
{
    using namespace BuilderTest;
    GuiFiles files;
    ParameterTable table;
    FillParameters(table); // "Cutoff" at 0.25, "Mode" with three items at 0.5
    const std::string path = files.Write("bound.xml", R"(<rootnode><components x="0" y="0" w="200" h="100">
      <buttoncontrolled title="Inverted" param="Cutoff" x="0" y="0" w="40" h="20" invert="1"/>
      <buttoncontrolled title="Third" param="Mode" x="40" y="0" w="40" h="20" state-on-discrete-value="2"/>
    </components></rootnode>)");
    SmartComponent root("root");
    TestBuilder builder(table, &root);
    ASSERT_TRUE(builder.BuildUI(path, "zeph", false)) << builder.GetLastError();
    auto* inverted = dynamic_cast<ButtonControlled*>(builder.FindComponent("Inverted"));
    auto* third = dynamic_cast<ButtonControlled*>(builder.FindComponent("Third"));
    ASSERT_NE(inverted, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(inverted->GetToggleState()) << "a parameter above 0 shows off when inverted";
    // Item 2 of 3 becomes the parameter value 2 / (3 - 1) = 1.0. The parameter stands at 0.5,
    // which is item 1, so the button shows off although the value is above 0: with an on item set,
    // only that item counts.
    EXPECT_FLOAT_EQ(third->GetOnValue(), 1.0f);
    EXPECT_FALSE(third->GetToggleState()) << "item 1 of 3 is not the on item";
    third->SetToggleState(true);
    // Switching on writes the value of the on item, 1.0, into the table.
    EXPECT_FLOAT_EQ(table.Find(3)->mValue, 1.0f);

    // Items count from 0, so a parameter with three of them accepts 0 to 2, and 3 is the first
    // value refused.
    const std::string bad = files.Write("bad.xml", R"(<rootnode><components x="0" y="0" w="200" h="100">
      <buttoncontrolled title="Fourth" param="Mode" x="0" y="0" w="40" h="20" state-on-discrete-value="3"/>
    </components></rootnode>)");
    SmartComponent root2("root2");
    TestBuilder builder2(table, &root2);
    EXPECT_FALSE(builder2.BuildUI(bad, "zeph", false));
    EXPECT_NE(builder2.GetLastError().find("buttoncontrolled Fourth: using state-on-discrete-value=\"3\" but param has 3 discrete values."),
              std::string::npos)
        << builder2.GetLastError();
}

// Each discrete state value on a continuous parameter is refused with its own text (the on text runs
// the name onto the full stop, the off text has a blank before it); a build that records the names it
// read records the element's reset time under the element's name.
TEST(ButtonControlled, DiscreteStatesNeedADiscreteParameterAndTheResetTimeIsRecorded)
{
    using namespace BuilderTest;
    GuiFiles files;
    ParameterTable table;
    FillParameters(table);
    const struct {
        const char* attribute;
        const char* error;
    } cases[] = {
        {"state-on-discrete-value", "buttoncontrolled B: can't use state-on-discrete-value with non-discrete parameter.Cutoff"},
        {"state-off-discrete-value", "buttoncontrolled B: can't use state-off-discrete-value with non-discrete parameter Cutoff"},
    };
    // "Cutoff" is continuous and has no items to choose from. Each attribute is tried alone in a
    // build of its own, so the error found belongs to that attribute.
    for (const auto& c : cases) {
        const std::string path = files.Write("nd.xml", std::string(R"(<rootnode><components x="0" y="0" w="200" h="100">
      <buttoncontrolled title="B" param="Cutoff" x="0" y="0" w="40" h="20" )") + c.attribute + R"(="1"/>
    </components></rootnode>)");
        SmartComponent root("root");
        TestBuilder builder(table, &root);
        EXPECT_FALSE(builder.BuildUI(path, "zeph", false)) << c.attribute;
        EXPECT_NE(builder.GetLastError().find(c.error), std::string::npos) << builder.GetLastError();
    }

    const std::string path = files.Write("reset.xml", R"(<rootnode><components x="0" y="0" w="200" h="100">
      <buttoncontrolled title="Fading" param="Cutoff" x="0" y="0" w="40" h="20" automatic-reset-ms="100"/>
    </components></rootnode>)");
    SmartComponent root("root");
    TestBuilder builder(table, &root);
    // The flag has to be set before BuildUI, because the names are recorded while the elements are
    // read. They end up in a CSV file in the folder that holds the GUI file.
    builder.SetBuildFlags(UIBuilder::kFlagRecordUsedNames);
    ASSERT_TRUE(builder.BuildUI(path, "zeph", false)) << builder.GetLastError();
    std::ifstream csv(files.Path() / "usedcomponents_reset.csv");
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named `text` and not a string with the file's content.
    const std::string text((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    // The comma closes the name's column, so a longer name that merely begins the same way does
    // not count as a match.
    EXPECT_NE(text.find("buttoncontrolled_automatic-reset-ms,"), std::string::npos) << text;
}

// A button switched while it is in no tree yet sizes nothing then; once it is inside one, its retry
// gives the tree the delta of the state current at that moment, once: on then off before it is
// placed shrinks the tree by the delta (off is the state then), on alone grows it.
TEST(WindowResizerButton, ASwitchBeforeItIsPlacedResizesOnceItIsInATree)
{
    // Two rounds with a fresh root and button each: first on then off before the placing, then on
    // alone.
    for (const bool on : {false, true}) {
        SmartComponent root("root");
        root.setSize(400, 300);
        ResizerAttributes resize;
        resize.mHeightDelta = 50;
        WindowResizerButton button("Late", true, resize);
        button.InitAfterAllGUILoaded();
        // The button has no parent yet, so there is nothing to resize. The switch must not get
        // lost, though: it has to take effect after addAndMakeVisible.
        button.SetToggleState(true);
        if (!on)
            button.SetToggleState(false);
        root.addAndMakeVisible(button);
        // The height starts at 300 with a delta of 50. On adds it, for 350; off takes it away, for
        // 250, although the matching growth never took place.
        const int expected = on ? 350 : 250;
        // The retry comes through the message loop, so the loop is run until the height changes in
        // any way, for ten seconds at most. A wrong height also ends the wait and is then caught
        // by the comparison.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (root.getHeight() == 300 && std::chrono::steady_clock::now() < limit)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        // The retry applies the state current then: off takes the delta away (the step is
        // symmetric), on adds it.
        EXPECT_EQ(root.getHeight(), expected) << on;
        // Runs the loop for another 120 milliseconds, so that a second retry would have time to
        // show as a height of 400 or 200.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(120);
        EXPECT_EQ(root.getHeight(), expected) << "once only: " << on;
        root.removeChildComponent(&button);
    }
}

// A button whose image is a vector file: its black shapes are drawn in the button's text colour,
// fitted and centred with their proportions kept; its other colours stay as they are.
TEST(ButtonSvgImage, TheVectorImageIsDrawnInTheTextColourFittedAndCentred)
{
    using namespace BuilderTest;
    // The image is written into a temporary resource folder, which must be registered before the
    // build looks up "vec/dot.svg" relative to it.
    ZephGuiTest::TempResources resources;
    Kestova::Resources::GetInstance()->AddNewResourcesPath(resources.Root().string());
    // A 10 x 10 square: a black disc of radius 4 about the centre, a red corner square.
    resources.AddTextFile("vec/dot.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                         R"(<circle cx="5" cy="5" r="4" fill="#000000"/>)"
                                         R"(<rect x="0" y="0" width="2" height="2" fill="#ff0000"/></svg>)");
    GuiFiles files;
    ParameterTable table;
    const std::string path = files.Write("svg.xml", R"(<rootnode><components x="0" y="0" w="120" h="60" bg-color="FF141519">
      <button title="Dot" x="10" y="10" w="100" h="40" img-off="vec/dot.svg" img-on="vec/dot.svg" text-color="FF20C0A0"/>
    </components></rootnode>)");
    SmartComponent root("root");
    root.setSize(120, 60);
    TestBuilder builder(table, &root);
    ASSERT_TRUE(builder.BuildUI(path, "zeph", false)) << builder.GetLastError();
    auto* dot = dynamic_cast<Button*>(builder.FindComponent("Dot"));
    ASSERT_NE(dot, nullptr);
    dot->setBounds(10, 10, 100, 40);
    // The 10 x 10 drawing is scaled by 40 / 10 = 4, limited by the button's height. The disc then
    // has a radius of 16 around (60, 30), and the red square covers x 40 to 48 and y 10 to 18,
    // which contains the probe at (42, 12) without touching the disc.
    const juce::Image shot = ZephGuiTest::Snapshot(root);
    ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "button-svg.png");
    // The image is 40 x 40 in the middle of the 100 x 40 button (x 40 .. 80): the disc's centre
    // in the text colour, the red corner at its top left, the screen's ground left and right.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot,
                            {{"disc", 60, 30, juce::Colour(0xFF20C0A0u)},
                             {"corner", 42, 12, juce::Colour(0xFFFF0000u)},
                             {"left of the image", 25, 30, juce::Colour(0xFF141519u)},
                             {"right of the image", 95, 30, juce::Colour(0xFF141519u)}},
                            "svg-off"));
    // Black is given back to the drawable: a second look (on) draws the same colours.
    dot->SetToggleState(true);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"disc", 60, 30, juce::Colour(0xFF20C0A0u)}}, "svg-on"));
}

namespace {

// The pixels of `area` in `image` that differ from `ground` by more than 24 in some channel.
struct Ink
{
    // The smallest rectangle around all inked pixels, in image coordinates; it stays empty when
    // nothing in the area differs from the ground.
    juce::Rectangle<int> bounds;
    int left = 0, right = 0, top = 0, bottom = 0; // ink counts of the halves of `bounds`
};

// Measures a drawn shape without knowing its outline: where it lies, how big it is and on which
// side it is heavier. Two passes are needed, because the halves can be split only when the bounds
// are complete.
Ink InkOf(const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground)
{
    const auto inked = [&](int x, int y) {
        const juce::Colour c = image.getPixelAt(x, y);
        return std::abs(c.getRed() - ground.getRed()) > 24 || std::abs(c.getGreen() - ground.getGreen()) > 24 ||
               std::abs(c.getBlue() - ground.getBlue()) > 24;
    };
    Ink ink;
    // The first inked pixel starts the rectangle and the later ones widen it. The second pass then
    // walks only these bounds, so with no ink at all the four counts stay 0.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (inked(x, y))
                ink.bounds = ink.bounds.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                                  : ink.bounds.getUnion({x, y, 1, 1});
    // The centre column counts for the right half and the centre row for the bottom one. A shape
    // 16 wide splits 8 to 8, one 15 wide 7 to 8, so comparisons of the halves need some margin.
    const juce::Point<int> centre = ink.bounds.getCentre();
    for (int y = ink.bounds.getY(); y < ink.bounds.getBottom(); ++y)
        for (int x = ink.bounds.getX(); x < ink.bounds.getRight(); ++x)
            if (inked(x, y)) {
                (x < centre.x ? ink.left : ink.right) += 1;
                (y < centre.y ? ink.top : ink.bottom) += 1;
            }
    return ink;
}

} // namespace

// Icon buttons of a fixture screen built by the real builder: a glyph in an explicit box is centred
// in it; a positive rotation turns the glyph about the box centre and a negative one is not applied;
// the glow fades outwards from the glyph over half the button's height, the glyph itself filled.
TEST(ButtonIcon, TheBoxCentresRotationTurnsAndTheGlowFadesOutwards)
{
    using namespace BuilderTest;
    Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
    GuiFiles files;
    ParameterTable table;
    // U+E900 is a square 0.1 .. 0.9 em wide; U+EA1A a triangle pointing right (0.25 .. 0.85 em).
    const std::string path = files.Write("icons.xml", R"(<rootnode><components x="0" y="0" w="440" h="60" bg-color="FF141519">
      <icon-button title="Boxed" x="10" y="10" w="100" h="40" icon-font="Kestova.ttf" icon-fontsize="20"
                   icon-text="&#xE900;" icon-x="0" bg-color="FF141519" text-color="FFE0E4E8"/>
      <icon-button title="Plain" x="120" y="10" w="60" h="40" icon-font="Kestova.ttf" icon-fontsize="20"
                   icon-text="&#xEA1A;" icon-x="0" bg-color="FF141519" text-color="FFE0E4E8"/>
      <icon-button title="Turned" x="190" y="10" w="60" h="40" icon-font="Kestova.ttf" icon-fontsize="20"
                   icon-text="&#xEA1A;" icon-x="0" icon-rotation="90" bg-color="FF141519" text-color="FFE0E4E8"/>
      <icon-button title="Backwards" x="260" y="10" w="60" h="40" icon-font="Kestova.ttf" icon-fontsize="20"
                   icon-text="&#xEA1A;" icon-x="0" icon-rotation="-90" bg-color="FF141519" text-color="FFE0E4E8"/>
      <icon-button title="Glowing" x="330" y="10" w="100" h="40" icon-font="Kestova.ttf" icon-fontsize="20"
                   icon-text="&#xE900;" icon-x="0" text-glow="1" bg-color="FF141519" text-color="FFE0E4E8"/>
    </components></rootnode>)");
    SmartComponent root("root");
    root.setSize(440, 60);
    TestBuilder builder(table, &root);
    ASSERT_TRUE(builder.BuildUI(path, "zeph", false)) << builder.GetLastError();
    // All five buttons come from a single picture. Each one is measured within its own bounds, so
    // the ink of a neighbour cannot enter its result.
    const juce::Image shot = ZephGuiTest::Snapshot(root);
    ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "button-icon-text.png");
    const juce::Colour ground(0xFF141519u);

    // The 20-pixel square centred in the 100-pixel box: ink from about x 52 to 68 on the screen.
    const Ink boxed = InkOf(shot, {10, 10, 100, 40}, ground);
    // The button spans x 10 to 110, so its middle is at 60. The square is 0.8 em wide, 0.8 x 20 =
    // 16 pixels, and the two pixels allowed cover softened edges.
    EXPECT_NEAR(boxed.bounds.getCentreX(), 60, 2) << boxed.bounds.toString();
    EXPECT_NEAR(boxed.bounds.getWidth(), 16, 2) << boxed.bounds.toString();

    // Pointing right: wider than high at its left; turned by 90 degrees it points down.
    const Ink plain = InkOf(shot, {120, 10, 60, 40}, ground);
    const Ink turned = InkOf(shot, {190, 10, 60, 40}, ground);
    const Ink backwards = InkOf(shot, {260, 10, 60, 40}, ground);
    // Cut halfway between base and tip, a triangle has three quarters of its area on the base
    // side, a ratio of 3 to 1. Asking for more than 1.5 to 1 leaves room for rounding and still
    // tells the directions apart.
    EXPECT_GT(plain.left, plain.right * 3 / 2) << plain.bounds.toString();
    // A quarter turn clockwise moves the wide base from the left to the top. Width and height
    // change places as well, which the next two checks allow one pixel for.
    EXPECT_GT(turned.top, turned.bottom * 3 / 2) << turned.bounds.toString();
    EXPECT_NEAR(turned.bounds.getWidth(), plain.bounds.getHeight(), 1);
    EXPECT_NEAR(turned.bounds.getHeight(), plain.bounds.getWidth(), 1);
    // The button "Backwards" stands 260 - 120 = 140 pixels to the right of "Plain". Moved back by
    // that, its ink has to match exactly, with no tolerance, since both are drawn without
    // rotation.
    EXPECT_EQ(backwards.bounds.translated(-140, 0), plain.bounds) << "a negative angle is not applied";
    EXPECT_EQ(backwards.left, plain.left);

    // The glowing square: filled in the text colour, a faint glow a few pixels out that is fainter
    // further out, and the ground beyond half the height.
    const int cx = 380, cy = boxed.bounds.getCentreY();
    // The glowing button is as large as the boxed one and 330 - 10 = 320 pixels further right, so
    // the square's edge is taken from there. Measuring it in the glowing button would include the
    // glow. getRight lies one past the last column, hence the - 1.
    const int edge = boxed.bounds.getRight() - 1 + 320; // the square's last column in the glowing button
    const auto brightness = [&](int x) { return shot.getPixelAt(x, cy).getPerceivedBrightness(); };
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, {{"glyph", cx, cy, juce::Colour(0xFFE0E4E8u), 8}}, "glow"));
    // 40 pixels high: 21 rings, about 11 % cover 2 pixels out, 5 % at 4 pixels, none past 8.
    EXPECT_GT(brightness(edge + 2), ground.getPerceivedBrightness() + 0.05f);
    // Comparing two distances shows that the glow fades and is not an even band of one brightness
    // around the square.
    EXPECT_GT(brightness(edge + 2), brightness(edge + 4) + 0.02f);
    EXPECT_GT(brightness(edge + 4), ground.getPerceivedBrightness() + 0.015f);
    // Twelve pixels out is well past the glow's reach but still inside the button, which ends at x
    // 430, so the colour found there is the button's own background; the tolerance of 2 lets
    // hardly any remaining glow pass.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, {{"beyond the glow", edge + 12, cy, ground, 2}}, "glow"));
}
