// The small smart components: the mouse group's one enter and one exit per visit, the drag-hover
// group, the CPU meter's percentage, the About panel's labels and the colour window's list.

#include "SmartComponentTestSupport.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/dialogs/AboutPanel.h"

#include "ZephVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace SmartComponentTest;
using Kestova::JuceKestovaLib::AboutPanel;

juce::MouseEvent EventOn(juce::Component& component, float x, float y)
{
    return ZephGuiTest::MouseEventBuilder(component).At(x, y).Build();
}

TEST(MouseGroup, MovesInsideTheGroupReportNothingAndLeavingReportsOnce)
{
    SmartComponentMouseGroup group("group");
    group.setSize(100, 100);
    SmartComponent child("child");
    child.setBounds(10, 10, 20, 20);
    group.addAndMakeVisible(child);
    SignalRecorder recorder;
    ASSERT_TRUE(recorder.Listen(group, "MouseEnterVoid"));
    ASSERT_TRUE(recorder.Listen(group, "MouseExitVoid"));
    ASSERT_TRUE(recorder.Listen(group, "MouseIsOverGroup"));
    juce::MouseListener& listener = group.GetMouseListener();

    struct Step
    {
        const char* name;
        std::vector<std::pair<juce::Component*, bool>> events; // (where, enter)
        std::vector<std::string> expected;
    };
    const Step steps[] = {
        {"into the group", {{&group, true}}, {"MouseEnterVoid", "MouseIsOverGroup 1"}},
        {"background to child", {{&group, false}, {&child, true}}, {}},
        {"child back to background", {{&child, false}, {&group, true}}, {}},
        {"out of the group", {{&group, false}}, {"MouseExitVoid", "MouseIsOverGroup 0"}},
        {"out again", {{&group, false}}, {}},
    };
    for (const Step& step : steps) {
        recorder.events.clear();
        for (const auto& [where, enter] : step.events) {
            const juce::MouseEvent event = EventOn(*where, 5, 5);
            if (enter)
                listener.mouseEnter(event);
            else
                listener.mouseExit(event);
        }
        group.DeliverPendingReport();
        EXPECT_EQ(recorder.events, step.expected) << step.name;
    }
}

TEST(MouseGroup, AGroupWhoseSignalsWereNeverAskedForReportsWithoutFailing)
{
    SmartComponentMouseGroup group("quiet");
    group.setSize(10, 10);
    group.GetMouseListener().mouseEnter(EventOn(group, 1, 1));
    group.DeliverPendingReport();
    group.InitAfterAllGUILoaded();
    EXPECT_TRUE(group.IsReportedInside());
}

TEST(DropGroup, OnlyAnExitAtTheOriginLeavesTheGroup)
{
    DropComponentMouseGroup group("drop");
    SignalRecorder recorder;
    ASSERT_TRUE(recorder.Listen(group, "ItemDragEnterVoid"));
    ASSERT_TRUE(recorder.Listen(group, "ItemDragExitVoid"));
    ASSERT_TRUE(recorder.Listen(group, "ItemDragIsOverGroup"));
    using Details = juce::DragAndDropTarget::SourceDetails;
    group.itemDragEnter(Details("preset", nullptr, {4, 4}));
    group.itemDragEnter(Details("preset", nullptr, {5, 5}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"ItemDragEnterVoid", "ItemDragIsOverGroup 1"}));
    recorder.events.clear();
    group.itemDragExit(Details("preset", nullptr, {7, 3}));
    EXPECT_TRUE(group.IsDragInside()) << "an exit elsewhere than (0, 0) is no exit";
    EXPECT_TRUE(recorder.events.empty());
    group.itemDragExit(Details("preset", nullptr, {0, 0}));
    EXPECT_FALSE(group.IsDragInside());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"ItemDragExitVoid", "ItemDragIsOverGroup 0"}));
}

TEST(CpuMeter, OnlyANewWholePercentChangesTheText)
{
    FakeParameterTable table;
    FakeGenerator generator(table);
    CpuMeter meter("cpu", &generator, 3);
    meter.SetText("CPU");
    SignalRecorder recorder;
    ASSERT_TRUE(recorder.Listen(meter, "TextChangedVoid"));
    struct Step
    {
        float value;
        const char* text;
        std::size_t changes;
    };
    const Step steps[] = {
        {0.004f, "CPU", 0}, // below one percent: the text the GUI XML gave stays
        {0.421f, "42%", 1},
        {0.4249f, "42%", 1},
        {0.43f, "43%", 2},
    };
    for (const Step& step : steps) {
        table.values[3] = step.value;
        meter.UpdateViewFromModel(3);
        EXPECT_EQ(meter.GetText(), step.text) << step.value;
        EXPECT_EQ(recorder.events.size(), step.changes) << step.value;
    }
}

TEST(AboutPanel, EmptyLabelsGetTheProductsTextsAndAClickOnTheContentHides)
{
    SmartComponent page("page");
    page.setSize(300, 200);
    page.setVisible(true);
    AboutPanel panel("About");
    panel.setSize(100, 100);
    page.addChildComponent(panel);
    auto content = std::make_unique<SmartComponent>("AboutPanel_Content");
    auto version = std::make_unique<SmartComponent>("About_Version");
    auto name = std::make_unique<SmartComponent>("About_Name");
    name->SetText("Custom");
    SmartComponent* contentView = content.get();
    SmartComponent* versionView = version.get();
    SmartComponent* nameView = name.get();
    content->AddSmartChild(std::move(version));
    content->AddSmartChild(std::move(name));
    panel.AddSmartChild(std::move(content));
    panel.UpdateAfterChildrenLoading();
    EXPECT_EQ(versionView->GetText(), ZEPH_PRODUCT_VERSION_TEXT);
    EXPECT_EQ(nameView->GetText(), "Custom") << "a label with its own text keeps it";
    EXPECT_EQ(panel.GetStyle(), 27) << "closes on a click beside it and on Escape, darkens, centres";
    panel.Show({});
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.GetTransparentPanel().isVisible()) << "its cover lies over the page";
    EXPECT_EQ(panel.getPosition(), juce::Point<int>(100, 50)) << "centred in the page";
    panel.onSmartComponentClicked(contentView, EventOn(*contentView, 1, 1));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.GetTransparentPanel().isVisible());
    page.removeChildComponent(&panel);
}

TEST(ColorSelector, KeysStepCyclicallyAndChangesAreSaved)
{
    ZephTest::ScratchFolder folder;
    ColorSelector window(false);
    window.SetOutputFolder(folder.Path().string());
    window.GetColours().push_back({juce::Colour(0xFF00FF00u), "Green"});
    window.GetColours().push_back({juce::Colour(0xFF0000FFu), "Blue"});
    struct Step
    {
        int key;
        std::int32_t index;
        const char* title;
    };
    const Step steps[] = {
        {juce::KeyPress::backspaceKey, 2, "Color Selector : Blue"}, // back from the first: the last
        {juce::KeyPress::spaceKey, 0, "Color Selector : MyColor"},  // on from the last: the first
        {juce::KeyPress::spaceKey, 1, "Color Selector : Green"},
        {'a', 1, "Color Selector : Green"},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(window.keyPressed(juce::KeyPress(step.key)));
        EXPECT_EQ(window.GetCurrentIndex(), step.index);
        EXPECT_EQ(window.getName().toStdString(), step.title);
    }
    SignalRecorder recorder;
    ASSERT_TRUE(recorder.Listen(window, "ColorChanged"));
    window.GetSelector().setCurrentColour(juce::Colour(0x80123456u), juce::dontSendNotification);
    window.changeListenerCallback(nullptr);
    EXPECT_EQ(window.GetColours()[1].colour.getARGB(), 0xFF123456u) << "made opaque";
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"ColorChanged"}));
    std::ifstream saved(folder.Path() / "color.txt");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_EQ(text.str(), "MyColor : ffff0000\nGreen : ff123456\nBlue : ff0000ff\n");
}

// The picker takes the window's width and twice its height, also after the window is resized.
TEST(ColorSelector, ThePickerIsAsWideAsTheWindowAndTwiceAsHigh)
{
    ColorSelector window(false);
    EXPECT_EQ(window.GetSelector().getWidth(), 400);
    EXPECT_EQ(window.GetSelector().getHeight(), 400);
    window.setSize(300, 250);
    EXPECT_EQ(window.GetSelector().getWidth(), 300);
    EXPECT_EQ(window.GetSelector().getHeight(), 500);
    // Resizable through a corner resizer of its own.
    EXPECT_TRUE(window.isResizable());
    bool corner = false;
    for (juce::Component* child : window.getChildren())
        corner = corner || dynamic_cast<juce::ResizableCornerComponent*>(child) != nullptr;
    EXPECT_TRUE(corner) << "the window has a corner resizer";
}

} // namespace
