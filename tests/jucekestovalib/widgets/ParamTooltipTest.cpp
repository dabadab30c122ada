// What the parameter tooltip manager writes into the message line for a hovered knob, by the
// message manager's text mode: mode 0 "title: value", mode 1 the knob's name lines ("title:
// description", the title alone without one), mode 2 the value lines with the descriptions in
// brackets (the controlled form takes the descriptions alone and puts the engine's text before
// them). And the popup bubble: the marker file "tooltipmode.txt" in the data folder makes it add
// " [identifier:raw value]" to its line.

#include "WidgetTestSupport.h"
#include "jucekestovalib/src/widgets/MessageManager.h"
#include "support/gui/GuiTestSupport.h"
#include "jucekestovalib/src/widgets/Tooltip.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kestova::JuceKestovaLib::MessageManager;
using Kestova::JuceKestovaLib::MessageManagerControlled;
using Kestova::JuceKestovaLib::ParamTooltipManager;
using Kestova::JuceKestovaLib::TooltipComponent;
using Kestova::JuceKestovaLib::DeclarativeUI::TooltipRecord;
using namespace WidgetTest;

constexpr std::uint32_t kCutoff = 20;

class Parameters : public IParameterControllerGenerator
{
public:
    std::map<std::uint32_t, RecordedParameter> byId;
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled* binding) override
    {
        return std::make_unique<RecordingController>(byId[id], id, binding);
    }
    void ChangeControllerParam(IParameterController&, std::uint32_t) override {}
};

class Knob : public SmartComponent, public IViewControlled
{
public:
    Knob(Parameters& parameters, std::uint32_t id) : SmartComponent("Knob"), IViewControlled(&parameters, id, this) {}
    ~Knob() override { ExpireSlotConnections(); }
    void UpdateViewFromModel(std::int32_t) override {}
};

struct Case
{
    const char* name;
    std::int32_t mode;
    const char* description;
    const char* line;
};

TEST(ParamTooltip, TheLineByTextMode)
{
    const Case cases[] = {
        {"mode 0: the value", 0, "Low-pass corner", "Cutoff: 0.5"},
        {"mode 1: the description", 1, "Low-pass corner", "Cutoff: Low-pass corner"},
        {"mode 1 without a description: the title", 1, "", "Cutoff"},
        {"mode 2: the value, the description in brackets", 2, "Low-pass corner", "Cutoff: 0.5 [Low-pass corner]"},
        {"mode 2 without a description: the value alone", 2, "", "Cutoff: 0.5"},
    };
    for (const Case& c : cases) {
        Parameters parameters;
        parameters.byId[kCutoff].name = "Cutoff";
        parameters.byId[kCutoff].description = c.description;
        parameters.byId[kCutoff].value = 0.5f;
        SmartComponent parent("Editor");
        parent.setSize(800, 100);
        MessageManager manager("Message Manager");
        manager.setBounds(0, 0, 400, 20);
        parent.addChildComponent(&manager);
        manager.UpdateAfterChildrenLoading();
        manager.SetTextMode(c.mode);
        Knob knob(parameters, kCutoff);
        ParamTooltipManager tooltips(&manager);
        tooltips.Watch(&knob, &knob);
        tooltips.ShowTooltip(&knob);
        EXPECT_EQ(manager.GetMessageLine().GetText(), c.line) << c.name;
        parent.removeChildComponent(&manager);
    }
}

// The controlled form in mode 2 receives the descriptions alone and shows "title: engine text
// [descriptions]" once the engine has answered.
TEST(ParamTooltip, ModeTwoOnTheControlledFormBracketsTheDescriptionAfterTheEngineText)
{
    constexpr std::uint32_t kRequest = 10;
    constexpr std::uint32_t kReply = 11;
    Parameters parameters;
    parameters.byId[kReply].dataSize = 64;
    parameters.byId[kCutoff].name = "Cutoff";
    parameters.byId[kCutoff].description = "Low-pass corner";
    SmartComponent parent("Editor");
    parent.setSize(800, 100);
    MessageManagerControlled manager("Message Manager", &parameters, {kRequest, kReply});
    manager.setBounds(0, 0, 400, 20);
    parent.addChildComponent(&manager);
    manager.UpdateAfterChildrenLoading();
    manager.SetTextMode(2);
    Knob knob(parameters, kCutoff);
    ParamTooltipManager tooltips(&manager);
    tooltips.Watch(&knob, &knob);
    tooltips.ShowTooltip(&knob);
    const std::string answer = "1.20 kHz";
    parameters.byId[kReply].data.assign(answer.begin(), answer.end());
    parameters.byId[kReply].data.resize(64, 0);
    manager.UpdateViewFromModel(static_cast<std::int32_t>(kReply));
    tooltips.ShowTooltip(&knob);
    EXPECT_EQ(manager.GetMessageLine().GetText(), "Cutoff: 1.20 kHz [Low-pass corner]");
    manager.SetHoveredParam(nullptr);
    parent.removeChildComponent(&manager);
}

TEST(ParamTooltip, TheMarkerFileAddsTheIdentifierAndRawValueToTheBubble)
{
    TooltipRecord line;
    line.mTitle = "Cutoff";
    line.mText = "1.20 kHz";
    line.mName = "Filter_Freq";
    line.mNumberText = "0.500000";
    ZephTest::ScratchFolder scratch;
    ZephTest::ScopedEnv programData("ZEPH_PROGRAMDATA", scratch.Path().c_str());
    {
        TooltipComponent bubble("Popup");
        bubble.setSize(10, 18);
        bubble.ShowLines({line});
        EXPECT_EQ(bubble.GetShownText(), "1.20 kHz") << "without the marker";
    }
    std::filesystem::create_directories(scratch.Path() / "Kestova");
    std::ofstream(scratch.Path() / "Kestova" / "tooltipmode.txt") << "";
    TooltipComponent bubble("Popup");
    bubble.setSize(10, 18);
    bubble.ShowLines({line});
    EXPECT_EQ(bubble.GetShownText(), "1.20 kHz [Filter_Freq:0.500000]");
    line.mNumberText.clear();
    bubble.ShowLines({line});
    EXPECT_EQ(bubble.GetShownText(), "1.20 kHz") << "a line without a raw value has no suffix";
}

} // namespace

// A drag on a parameter widget under the controlled message line shows that widget at once (the
// line asks the engine for its text), in place of a held notice, and a move after it shows it again.
TEST(ParamTooltip, ADragShowsTheDraggedValueAtOnceOnTheControlledLine)
{
    constexpr std::uint32_t kRequest = 10;
    constexpr std::uint32_t kReply = 11;
    Parameters parameters;
    parameters.byId[kReply].dataSize = 64;
    parameters.byId[kCutoff].name = "Cutoff";
    parameters.byId[kCutoff].value = 0.5f;
    SmartComponent parent("Editor");
    parent.setSize(800, 100);
    MessageManagerControlled manager("Message Manager", &parameters, {kRequest, kReply});
    manager.setBounds(0, 0, 400, 20);
    parent.addChildComponent(&manager);
    manager.UpdateAfterChildrenLoading();
    manager.SetTextMode(0);
    Knob knob(parameters, kCutoff);
    knob.setBounds(0, 30, 40, 40);
    parent.addChildComponent(&knob);
    ParamTooltipManager tooltips(&manager);
    tooltips.Watch(&knob, &knob);
    manager.startTimer(MessageManager::kMessageTimer, 60000); // a notice held
    ZephGuiTest::MouseEventBuilder mouse(knob);
    mouse.Down(10, 10);
    mouse.Drag(10, 20);
    EXPECT_FALSE(manager.isTimerRunning(MessageManager::kMessageTimer)) << "the drag ends the held notice";
    EXPECT_EQ(manager.GetHoveredParam(), &knob);
    EXPECT_EQ(tooltips.GetCurrent(), &knob) << "shown at once, not at the manager's next tick";
    EXPECT_FALSE(tooltips.isTimerRunning());
    mouse.Up(10, 20);
    manager.SetHoveredParam(nullptr);
    mouse.Move(12, 20);
    EXPECT_EQ(manager.GetHoveredParam(), &knob) << "a move shows it again";
    manager.SetHoveredParam(nullptr);
    parent.removeChildComponent(&knob);
    parent.removeChildComponent(&manager);
}
