// The standard signals and slots every smart component offers by name, and the parameter slots of
// a bound component reaching its parameter controllers.

#include "SmartComponentTestSupport.h"

#include "basictools/Exception.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace SmartComponentTest;
using ZephGuiTest::ProbePixels;

// ---- registration on demand --------------------------------------------------------------------

TEST(StandardSignals, EveryNameIsCreatedOnceWithItsSignature)
{
    struct Case
    {
        const char* name;
        std::int32_t code;
    };
    const Case signals[] = {
        {"ComponentChanged", 4}, {"MouseDown", 4},       {"MouseDownVoid", 0},      {"MouseUpVoid", 0},
        {"MouseDoubleClickVoid", 0}, {"MouseHover", 1},  {"IsVisible", 0},          {"IsNotVisible", 0},
        {"VisibilityChanged", 1}, {"SwitchToVisible", 0}, {"SwitchToNotVisible", 0}, {"HeightChanged", 1},
        {"WidthChanged", 1},     {"ComponentDraggedY", 1}, {"TextChanged", 4},      {"TextChangedVoid", 0},
        {"NewTooltipMessage", 4},
    };
    ZephTest::LogCapture log({"internal"});
    SmartComponent component("c");
    for (const Case& c : signals) {
        SignalSlotEntry first;
        SignalSlotEntry second;
        ASSERT_TRUE(component.GetSignal(c.name, first)) << c.name;
        ASSERT_TRUE(component.GetSignal(c.name, second)) << c.name;
        EXPECT_EQ(first.mType, c.code) << c.name;
        EXPECT_EQ(first.mHolder.type(), second.mHolder.type()) << c.name;
    }
    // Asking the component directly again keeps the registered object.
    SignalSlotEntry before;
    ASSERT_TRUE(component.GetSignal("MouseHover", before));
    EXPECT_TRUE(component.CreateSignal("MouseHover"));
    SignalSlotEntry after;
    ASSERT_TRUE(component.GetSignal("MouseHover", after));
    EXPECT_EQ(boost::any_cast<Signal<void(int)>*>(before.mHolder), boost::any_cast<Signal<void(int)>*>(after.mHolder));
    EXPECT_TRUE(log.Lines().empty()) << log.All();
}

TEST(StandardSlots, EveryNameIsRegisteredWithItsSignature)
{
    struct Case
    {
        const char* name;
        std::int32_t code;
    };
    const Case slots[] = {
        {"SetSkin", 4},
        {"SetImage", 4},
        {"SetBackgroundImage", 4},
        {"UpdateOnColorChanged", 0},
        {"SetText", 4},
        {"SetTextUpperCase", 4},
        {"SetTextColor", 4},
        {"SetTextDisableColor", 4},
        {"SetBackgroundColor", 4},
        {"SetBorderColor", 4},
        {"DisplayBorder", 1},
        {"SetForegroundColor", 4},
        {"OpenComponent", 4},
        {"CloseComponent", 4},
        {"OpenComponentVoid", 0},
        {"CloseComponentVoid", 0},
        {"OpenOrCloseVoid", 0},
        {"OpenOrClose", 1},
        {"CloseOrOpen", 1},
        {"SetHeight", 1},
        {"SetWidth", 1},
        {"SimulateMouseDown", 0},
        {"SetEnabled", 1},
        {"SetDisabled", 1},
        {"SetEnabledVoid", 0},
        {"SetDisabledVoid", 0},
        {"SetInterceptMouseClick", 1},
        {"SetInterceptMouseClickAllowClickOnChildren", 1},
        {"SetNotInterceptMouseClickAllowClickOnChildren", 1},
        {"SetUnderlined", 1},
    };
    SmartComponent component("c");
    for (const Case& c : slots) {
        SignalSlotEntry entry;
        ASSERT_TRUE(component.GetSlot(c.name, entry)) << c.name;
        EXPECT_EQ(entry.mType, c.code) << c.name;
    }
}

// Records the names it is asked for and knows one of each kind.
class Delegate : public IRegisterSignalSlotListener
{
public:
    std::vector<std::string> asked;
    Signal<void()> extra;
    bool CreateSignal(SmartComponent* component, const std::string& name) override
    {
        asked.push_back("signal " + name);
        if (name != "Extra")
            return false;
        component->RegisterSignal(name, &extra);
        return true;
    }
    bool CreateSlot(SmartComponent* component, const std::string& name) override
    {
        asked.push_back("slot " + name);
        if (name != "Extra")
            return false;
        component->RegisterSlot<void()>(name, [] {});
        return true;
    }
};

TEST(StandardSlots, OtherNamesGoToTheDelegateWhenThereIsOne)
{
    ZephTest::LogCapture log({"internal"});
    SmartComponent component("c");
    SignalSlotEntry entry;
    EXPECT_FALSE(component.GetSlot("Unknown", entry));
    EXPECT_EQ(log.Count("this slot has not been created: Unknown"), 1u);

    Delegate delegate;
    component.SetSignalSlotDelegate(&delegate);
    EXPECT_TRUE(component.GetSlot("Extra", entry));
    EXPECT_TRUE(component.GetSignal("Extra", entry));
    EXPECT_FALSE(component.GetSignal("Other", entry));
    EXPECT_TRUE(component.GetSlot("SetText", entry));
    EXPECT_EQ(delegate.asked, (std::vector<std::string>{"slot Extra", "signal Extra", "signal Other"}));
}

TEST(StandardSlots, OneComponentsSignalDrivesAnothersSlot)
{
    SmartComponent button("button");
    SmartComponent panel("panel");
    button.setSize(10, 10);
    panel.setSize(10, 10);
    panel.juce::Component::setVisible(true);
    ASSERT_TRUE(SignalConnector(&button, &panel).Connect("MouseDownVoid", "OpenOrCloseVoid"));
    ASSERT_TRUE(SignalConnector(&button, &panel).Connect("MouseDown", "SetText"));
    ZephGuiTest::MouseEventBuilder(button).Click(2, 2);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.GetText(), "button");
    ZephGuiTest::MouseEventBuilder(button).Click(2, 2);
    EXPECT_TRUE(panel.isVisible());
}

// ---- visibility slots --------------------------------------------------------------------------

TEST(StandardSlots, OpenAndCloseSlotsShowAndHide)
{
    struct Step
    {
        const char* slot;
        int value; // -100: no argument
        bool visibleAfter;
    };
    const Step steps[] = {
        {"OpenOrClose", 1, true},      {"OpenOrClose", 0, false},      {"OpenOrClose", 7, true},
        {"CloseOrOpen", 1, false},     {"CloseOrOpen", -2, true},      {"OpenOrCloseVoid", -100, false},
        {"OpenOrCloseVoid", -100, true}, {"CloseComponentVoid", -100, false}, {"OpenComponentVoid", -100, true},
    };
    SmartComponent component("panel");
    component.setSize(10, 10);
    SignalRecorder recorder;
    ASSERT_TRUE(recorder.Listen(component, "VisibilityChanged"));
    std::vector<std::string> expected;
    for (const Step& step : steps) {
        if (step.value == -100)
            ASSERT_TRUE(CallSlot<void()>(component, step.slot));
        else
            ASSERT_TRUE(CallSlot<void(int)>(component, step.slot, step.value));
        EXPECT_EQ(component.isVisible(), step.visibleAfter) << step.slot << " " << step.value;
        expected.push_back(std::string("VisibilityChanged ") + (step.visibleAfter ? "1" : "0"));
    }
    EXPECT_EQ(recorder.events, expected);
    ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "CloseComponent", std::string("why")));
    EXPECT_FALSE(component.isVisible());
    ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "OpenComponent", std::string("why")));
    EXPECT_TRUE(component.isVisible());
}

// ---- enablement and mouse ----------------------------------------------------------------------

TEST(StandardSlots, EnablementSlotsFollowTheSignOfTheirValue)
{
    struct Case
    {
        const char* slot;
        int value;
        bool enabledAfter;
    };
    const Case cases[] = {
        {"SetDisabled", 0, true}, {"SetDisabled", 1, false}, {"SetEnabled", -3, false}, {"SetEnabled", 2, true},
        {"SetDisabled", -5, true}, {"SetEnabled", 0, false},
    };
    for (const Case& c : cases) {
        SmartComponent component("c");
        component.setEnabled(!c.enabledAfter);
        ASSERT_TRUE(CallSlot<void(int)>(component, c.slot, c.value));
        EXPECT_EQ(component.isEnabled(), c.enabledAfter) << c.slot << " " << c.value;
    }
    SmartComponent component("c");
    ASSERT_TRUE(CallSlot<void()>(component, "SetDisabledVoid"));
    EXPECT_FALSE(component.isEnabled());
    ASSERT_TRUE(CallSlot<void()>(component, "SetEnabledVoid"));
    EXPECT_TRUE(component.isEnabled());
}

TEST(StandardSlots, InterceptSlotsDecideWhoTakesClicks)
{
    struct Case
    {
        const char* slot;
        int value;
        bool self;
        bool children;
    };
    const Case cases[] = {
        {"SetNotInterceptMouseClickAllowClickOnChildren", -1, false, true},
        {"SetInterceptMouseClickAllowClickOnChildren", -1, false, true},
        {"SetNotInterceptMouseClickAllowClickOnChildren", 0, true, true},
        {"SetInterceptMouseClickAllowClickOnChildren", 0, false, true},
        {"SetInterceptMouseClick", 0, false, false},
        {"SetInterceptMouseClick", 3, true, true},
    };
    for (const Case& c : cases) {
        SmartComponent component("c");
        ASSERT_TRUE(CallSlot<void(int)>(component, c.slot, c.value));
        bool self = false;
        bool children = false;
        component.getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, c.self) << c.slot << " " << c.value;
        EXPECT_EQ(children, c.children) << c.slot << " " << c.value;
    }
}

TEST(StandardSlots, SimulateMouseDownRunsTheRealHandler)
{
    RecordingListener listener;
    SmartComponent component("button");
    component.setSize(10, 10);
    component.AddListener(&listener);
    SignalRecorder recorder;
    ASSERT_TRUE(recorder.Listen(component, "MouseDown"));
    ASSERT_TRUE(CallSlot<void()>(component, "SimulateMouseDown"));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"MouseDown button"});
    EXPECT_EQ(listener.calls, std::vector<std::string>{"down"});
}

// ---- size, text and colours --------------------------------------------------------------------

TEST(StandardSlots, SizeSlotsKeepThePosition)
{
    SmartComponent component("c");
    component.setBounds(3, 4, 10, 20);
    SignalRecorder recorder;
    ASSERT_TRUE(recorder.Listen(component, "HeightChanged"));
    ASSERT_TRUE(recorder.Listen(component, "WidthChanged"));
    ASSERT_TRUE(CallSlot<void(int)>(component, "SetHeight", 50));
    ASSERT_TRUE(CallSlot<void(int)>(component, "SetWidth", 30));
    EXPECT_EQ(component.getBounds(), juce::Rectangle<int>(3, 4, 30, 50));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"HeightChanged 50", "WidthChanged 10", "HeightChanged 50", "WidthChanged 30"}));
}

TEST(StandardSlots, TextSlotsChangeTheTextAndSignal)
{
    SmartComponent label("label");
    label.setSize(60, 20);
    SignalRecorder recorder;
    ASSERT_TRUE(recorder.Listen(label, "TextChanged"));
    ASSERT_TRUE(CallSlot<void(const std::string&)>(label, "SetText", std::string("hello")));
    EXPECT_EQ(label.GetText(), "hello");
    ASSERT_TRUE(CallSlot<void(const std::string&)>(label, "SetTextUpperCase", std::string("abc-1")));
    EXPECT_EQ(label.GetText(), "ABC-1");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"TextChanged hello", "TextChanged ABC-1"}));
}

TEST(StandardSlots, SetTextPaintsTheNewText)
{
    SmartComponent label("label");
    label.setSize(120, 40);
    label.SetBackgroundColour(juce::Colours::white);
    label.SetTextColour(juce::Colours::black);
    const auto darkPixels = [](const juce::Image& image) {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt(x, y).getBrightness() < 0.5f ? 1 : 0;
        return count;
    };
    EXPECT_EQ(darkPixels(ZephGuiTest::Snapshot(label)), 0);
    ASSERT_TRUE(CallSlot<void(const std::string&)>(label, "SetText", std::string("WWW")));
    EXPECT_GT(darkPixels(ZephGuiTest::Snapshot(label)), 20) << "the text should be drawn in black";
}

TEST(StandardSlots, ColourTextIsHexadecimalArgb)
{
    struct Case
    {
        const char* text;
        std::uint32_t argb;
    };
    const Case cases[] = {
        {"FFFF0000", 0xFFFF0000u}, {"ff00ff00", 0xFF00FF00u}, {"0xFF0000FF", 0xFF0000FFu},
        {"FF0000", 0x00FF0000u},   {"red", 0x00FFFFFFu},      {"", 0x00FFFFFFu},
        {"1FFFFFFFF", 0x00FFFFFFu}, {"-1", 0x00FFFFFFu},
    };
    for (const Case& c : cases) {
        SmartComponent component("c");
        ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "SetTextColor", std::string(c.text)));
        EXPECT_EQ(component.GetTextColour().getARGB(), c.argb) << c.text;
        ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "SetBorderColor", std::string(c.text)));
        EXPECT_EQ(component.GetBorderColour().getARGB(), c.argb) << c.text;
        ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "SetForegroundColor", std::string(c.text)));
        EXPECT_EQ(component.GetForegroundColour().getARGB(), c.argb) << c.text;
    }
}

TEST(StandardSlots, DisabledTextColourAppliesOnlyWhileDisabled)
{
    SmartComponent parent("parent");
    auto owned = std::make_unique<SmartComponent>("child");
    SmartComponent& child = *owned;
    parent.addAndMakeVisible(child);
    parent.AddSmartChild(std::move(owned));
    child.SetTextColour(juce::Colour(0xFF112233u));
    ASSERT_TRUE(CallSlot<void(const std::string&)>(child, "SetTextDisableColor", std::string("FF445566")));
    EXPECT_EQ(child.GetTextColour().getARGB(), 0xFF112233u) << "enabled: the enabled colour stays";
    parent.setEnabled(false);
    EXPECT_EQ(child.GetTextColour().getARGB(), 0xFF445566u) << "under a disabled parent";
    ASSERT_TRUE(CallSlot<void(const std::string&)>(child, "SetTextDisableColor", std::string("FF778899")));
    EXPECT_EQ(child.GetTextColour().getARGB(), 0xFF778899u) << "changes at once while disabled";
    parent.setEnabled(true);
    EXPECT_EQ(child.GetTextColour().getARGB(), 0xFF112233u);
}

TEST(StandardSlots, SetBackgroundColorPaintsTheColour)
{
    SmartComponent component("panel");
    component.setSize(40, 30);
    ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "SetBackgroundColor", std::string("FF00FF00")));
    const juce::Colour green(0xFF00FF00u);
    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(component),
                            {{"top left", 1, 1, green}, {"centre", 20, 15, green}, {"bottom right", 38, 28, green}},
                            "green"));
    ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "SetBackgroundColor", std::string("FF0000FF")));
    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(component), {{"centre", 20, 15, juce::Colour(0xFF0000FFu)}}, "blue"));
}

TEST(StandardSlots, DisplayBorderAndUnderlineSetTheirFlags)
{
    SmartComponent component("c");
    component.setSize(40, 20);
    ASSERT_TRUE(CallSlot<void(int)>(component, "DisplayBorder", 1));
    EXPECT_TRUE(component.HasBorder());
    ASSERT_TRUE(CallSlot<void(int)>(component, "DisplayBorder", 0));
    EXPECT_FALSE(component.HasBorder());
    ASSERT_TRUE(CallSlot<void(int)>(component, "SetUnderlined", 1));
    EXPECT_TRUE(component.GetFont().isUnderlined());
    ASSERT_TRUE(CallSlot<void(int)>(component, "SetUnderlined", 0));
    EXPECT_FALSE(component.GetFont().isUnderlined());
}

TEST(StandardSlots, ImageSlotsIgnoreMissingFilesAndAnEmptyBackgroundRemovesIt)
{
    SmartComponent component("c");
    ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "SetImage", std::string()));
    ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "SetImage", std::string("/no/such/image.png")));
    ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "SetBackgroundImage", std::string("/no/such/bg.png")));
    EXPECT_TRUE(component.GetImageRoles().empty());

    ZephGuiTest::TempResources resources;
    const auto path = resources.AddSolidImage("bg.png", 4, 4, juce::Colours::red);
    ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "SetBackgroundImage", path.string()));
    ASSERT_EQ(component.GetImageRoles().size(), 1u);
    EXPECT_EQ(component.GetImageRoles()[0].first, "bg-image");
    ASSERT_TRUE(CallSlot<void(const std::string&)>(component, "SetBackgroundImage", std::string()));
    EXPECT_TRUE(component.GetImageRoles().empty());
}

// ---- parameter slots ---------------------------------------------------------------------------

class ParameterSlots : public ::testing::Test
{
protected:
    ParameterSlots() : generator(table)
    {
        table.defaults = {{10, 0.25f}, {11, 0.5f}, {12, 0.75f}};
        widget = std::make_unique<BoundComponent>("knob", &generator, 10);
        widget->InitControllers({11, 12});
        widget->SetParamSelected(1, 0); // only the first entry selected, as a widget built with three ids
    }

    FakeParameterTable table;
    FakeGenerator generator;
    std::unique_ptr<BoundComponent> widget;
};

TEST_F(ParameterSlots, SetParamValueWritesTheSelectedParametersWithNotify)
{
    ASSERT_TRUE(CallSlot<void(double)>(*widget, "SetParamValue", 0.3));
    ASSERT_EQ(table.CallsOf("set").size(), 1u);
    EXPECT_EQ(table.calls[0].id, 10u);
    EXPECT_FLOAT_EQ(table.calls[0].value, 0.3f);
    EXPECT_TRUE(table.calls[0].notify);
    EXPECT_EQ(widget->shown, std::vector<std::int32_t>{10}) << "the notifying write refreshes the view";

    table.calls.clear();
    ASSERT_TRUE(CallSlot<void()>(*widget, "Parameter_NotifyAll"));
    ASSERT_TRUE(CallSlot<void(double)>(*widget, "SetParamValue", 0.5));
    EXPECT_EQ(table.values, (std::map<std::uint32_t, float>{{10, 0.5f}, {11, 0.5f}, {12, 0.5f}}));

    table.calls.clear();
    ASSERT_TRUE(CallSlot<void()>(*widget, "Parameter_NotifyFirst"));
    ASSERT_TRUE(CallSlot<void(double)>(*widget, "SetParamValue", 0.9));
    ASSERT_EQ(table.calls.size(), 1u);
    EXPECT_EQ(table.calls[0].id, 10u);
}

TEST_F(ParameterSlots, SwitchParamSelectsOneAndRefreshesTheView)
{
    ASSERT_TRUE(CallSlot<void(int)>(*widget, "SwitchParam", 2));
    EXPECT_EQ(widget->GetCurrentParamIndex(), 2);
    EXPECT_EQ(widget->shown.back(), 12);
    EXPECT_EQ(&widget->GetParameterController(10), widget->GetEntries()[2].mController.get())
        << "a tracked current parameter answers for every id";
    ASSERT_TRUE(CallSlot<void(double)>(*widget, "SetParamValue", 0.1));
    ASSERT_EQ(table.CallsOf("set").size(), 1u);
    EXPECT_EQ(table.CallsOf("set")[0].id, 12u);

    // The reset ignores its text and writes the current parameter's default into every selected entry.
    table.calls.clear();
    ASSERT_TRUE(CallSlot<void(const std::string&)>(*widget, "ResetParam", std::string("anything")));
    ASSERT_EQ(table.calls.size(), 1u);
    EXPECT_FLOAT_EQ(table.calls[0].value, 0.75f);
}

TEST_F(ParameterSlots, ResetWithoutACurrentParameterUsesTheFirstDefault)
{
    ASSERT_TRUE(CallSlot<void()>(*widget, "Parameter_NotifyAll"));
    ASSERT_TRUE(CallSlot<void(const std::string&)>(*widget, "ResetParam", std::string()));
    EXPECT_EQ(table.values, (std::map<std::uint32_t, float>{{10, 0.25f}, {11, 0.25f}, {12, 0.25f}}));
}

TEST_F(ParameterSlots, NotifyIdxTogglesOneEntry)
{
    widget->SetCurrentParamIndex(0);
    ASSERT_TRUE(CallSlot<void(int, int)>(*widget, "Parameter_NotifyIdx", 0, 0));
    ASSERT_TRUE(CallSlot<void(int, int)>(*widget, "Parameter_NotifyIdx", 1, 1));
    EXPECT_EQ(widget->GetCurrentParamIndex(), 1);
    EXPECT_EQ(widget->shown, std::vector<std::int32_t>{11});
    ASSERT_TRUE(CallSlot<void(double)>(*widget, "SetParamValue", 0.6));
    ASSERT_EQ(table.CallsOf("set").size(), 1u);
    EXPECT_EQ(table.CallsOf("set")[0].id, 11u);
}

TEST_F(ParameterSlots, SetParamIdForIndexRebindsTheEntry)
{
    ASSERT_TRUE(CallSlot<void(int, int)>(*widget, "SetParamIdForIndex", 1, 40));
    EXPECT_EQ(widget->GetEntries()[1].mParamId, 40u);
    EXPECT_EQ(widget->GetEntries()[1].mController->GetParamId(), 40u);
    EXPECT_EQ(widget->shown, std::vector<std::int32_t>{40});
    ASSERT_TRUE(CallSlot<void(int, int)>(*widget, "SetParamIdForIndex", 9, 41)) << "past the end: nothing";
    EXPECT_EQ(widget->GetEntries().size(), 3u);
}

TEST_F(ParameterSlots, MidiAssignmentSelectionReachesEveryController)
{
    ASSERT_TRUE(CallSlot<void()>(*widget, "SelectControllerForAssignment"));
    ASSERT_TRUE(CallSlot<void()>(*widget, "UnselectControllerForAssignment"));
    std::vector<std::string> seen;
    for (const auto& call : table.calls)
        seen.push_back(call.what + " " + std::to_string(call.id) + (call.notify ? " notify" : ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"select 10 notify", "select 11 notify", "select 12 notify",
                                              "unselect 10 notify", "unselect 11 notify", "unselect 12 notify"}));
}

TEST_F(ParameterSlots, ParameterSignalsAreMadeOnDemand)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(widget->GetSignal("ParameterValueChanged", entry));
    EXPECT_EQ(entry.mType, e_void_double);
    ASSERT_TRUE(widget->GetSignal("ParameterValueChangedWithParamId", entry));
    EXPECT_EQ(entry.mType, e_void_int_float);
    ASSERT_TRUE(widget->GetSignal("DiscreteParameterValueChanged", entry));
    EXPECT_EQ(entry.mType, e_void_int);
    EXPECT_NE(widget->GetParameterValueChangedSignal(), nullptr);
}

TEST(ParameterBinding, ConstructionRefusesAMissingGeneratorOrIds)
{
    EXPECT_THROW(BoundComponent("w", nullptr, 1), Kestova::CException);
    FakeParameterTable table;
    FakeGenerator generator(table);
    BoundComponent widget("w", &generator, 1);
    try {
        widget.InitControllers({});
        FAIL() << "no exception";
    } catch (const Kestova::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Init failed, no param id defined for componentw"), std::string::npos)
            << e.what();
    }
}

} // namespace
