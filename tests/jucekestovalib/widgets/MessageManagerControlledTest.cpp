// The message manager's parameter-bound form: while a parameter widget is hovered it writes the
// widget's engine index into its request parameter (every 20 ms, here one tick at a time) and
// shows the engine's answer from its reply parameter in the message line: "title: text", an
// incomplete answer (ending with "@") only together with the next hover text, and in text mode 2
// the hover text in brackets after it. Leaving the widget hides the line and stops the requests.

#include "WidgetTestSupport.h"
#include "jucekestovalib/src/DeclarativeUI/IEngineBound.h"
#include "jucekestovalib/src/widgets/MessageManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kestova::JuceKestovaLib::MessageManagerControlled;
using Kestova::JuceKestovaLib::DeclarativeUI::IEngineBound;
using namespace WidgetTest;

constexpr std::uint32_t kRequest = 10;
constexpr std::uint32_t kReply = 11;
constexpr std::uint32_t kControlledCutoff = 20;

// A controller that knows the engine parameter its parameter drives.
class EngineBoundController : public RecordingController, public IEngineBound
{
public:
    EngineBoundController(RecordedParameter& parameter, std::uint32_t id, IViewControlled* binding, std::int32_t engine)
        : RecordingController(parameter, id, binding), mEngine(engine)
    {
    }
    std::int32_t GetEngineBinding() const override { return mEngine; }

private:
    std::int32_t mEngine;
};

// One recorded parameter per id; those of `engineIndex` say which engine parameter they drive.
class RecordingParameters : public IParameterControllerGenerator
{
public:
    std::map<std::uint32_t, RecordedParameter> byId;
    std::map<std::uint32_t, std::int32_t> engineIndex;

    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled* binding) override
    {
        const auto bound = engineIndex.find(id);
        if (bound != engineIndex.end())
            return std::make_unique<EngineBoundController>(byId[id], id, binding, bound->second);
        return std::make_unique<RecordingController>(byId[id], id, binding);
    }
    void ChangeControllerParam(IParameterController&, std::uint32_t) override {}
};

class Knob : public SmartComponent, public IViewControlled
{
public:
    Knob(RecordingParameters& parameters, std::uint32_t id) : SmartComponent("Knob"), IViewControlled(&parameters, id, this) {}
    ~Knob() override { ExpireSlotConnections(); }
    void UpdateViewFromModel(std::int32_t) override {}
};

class EngineText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameters.byId[kReply].dataSize = 64;
        parameters.byId[kControlledCutoff].name = "Cutoff";
        parameters.byId[kControlledCutoff].value = 0.5f;
        parent.setSize(800, 100);
        manager = std::make_unique<MessageManagerControlled>("Message Manager", &parameters,
                                                             std::vector<std::uint32_t>{kRequest, kReply});
        manager->setBounds(0, 0, 400, 20);
        parent.addChildComponent(manager.get());
        manager->UpdateAfterChildrenLoading();
        knob = std::make_unique<Knob>(parameters, kControlledCutoff);
    }
    void TearDown() override
    {
        knob.reset();
        parent.removeChildComponent(manager.get());
        manager.reset();
    }

    void Answer(const std::string& text)
    {
        std::vector<std::uint8_t>& data = parameters.byId[kReply].data;
        data.assign(text.begin(), text.end());
        data.resize(64, 0);
        manager->UpdateViewFromModel(static_cast<std::int32_t>(kReply));
    }
    std::string Line() { return manager->GetMessageLine().GetText(); }

    RecordingParameters parameters;
    SmartComponent parent{"Editor"};
    std::unique_ptr<MessageManagerControlled> manager;
    std::unique_ptr<Knob> knob;
};

TEST_F(EngineText, TheHoveredParametersEngineIndexIsRequestedAndTheAnswerShown)
{
    manager->SetHoveredParam(knob.get());
    EXPECT_EQ(manager->GetStatus(), MessageManagerControlled::kWaiting);
    manager->timerCallback(MessageManagerControlled::kRequestTimer);
    manager->timerCallback(MessageManagerControlled::kRequestTimer);
    EXPECT_EQ(parameters.byId[kRequest].events, (std::vector<std::string>{"set 20", "set 20"}));
    Answer("1.20 kHz");
    EXPECT_TRUE(manager->GetMessageLine().isVisible());
    EXPECT_EQ(Line(), "Cutoff: 1.20 kHz");
    // The same widget again changes nothing; the hover text waits behind the engine's.
    manager->SetHoveredParam(knob.get());
    EXPECT_EQ(manager->GetStatus(), "1.20 kHz");
    manager->SetMessage("Cutoff: 50 %");
    EXPECT_EQ(Line(), "Cutoff: 1.20 kHz");

    manager->SetHoveredParam(nullptr);
    EXPECT_FALSE(manager->GetMessageLine().isVisible());
    manager->timerCallback(MessageManagerControlled::kRequestTimer);
    EXPECT_EQ(parameters.byId[kRequest].events.size(), 2u) << "no request without a hovered widget";
    // Unhovered, the line is the hover text's again.
    manager->SetMessage("Resonance: 10 %");
    EXPECT_EQ(Line(), "Resonance: 10 %");
}

TEST_F(EngineText, AnIncompleteAnswerWaitsForTheHoverTextAndModeTwoBracketsIt)
{
    manager->SetHoveredParam(knob.get());
    Answer("1.20 kHz@");
    EXPECT_FALSE(manager->GetMessageLine().isVisible()) << "nothing yet";
    manager->SetMessage("low-pass");
    EXPECT_EQ(Line(), "1.20 kHz, low-pass");

    manager->SetHoveredParam(nullptr);
    manager->SetTextMode(2);
    manager->SetHoveredParam(knob.get());
    Answer("1.20 kHz");
    manager->SetMessage("Filter_Freq");
    EXPECT_EQ(Line(), "Cutoff: 1.20 kHz [Filter_Freq]");
}

// Text mode 1 (the line reads "name: value"): the line keeps the widget's own hover text whatever
// the engine answers (its text goes to the bubble), and a held notice still wins over it.
TEST_F(EngineText, InModeOneTheLineKeepsTheHoverText)
{
    manager->SetTextMode(1);
    manager->SetHoveredParam(knob.get());
    manager->SetMessage("Cutoff: 50 %");
    EXPECT_EQ(Line(), "Cutoff: 50 %") << "the hover text while the answer is awaited";
    Answer("1234.5 Hz");
    EXPECT_EQ(Line(), "Cutoff: 50 %");
    manager->SetMessage("Cutoff: 51 %");
    EXPECT_EQ(Line(), "Cutoff: 51 %") << "the refreshed hover text after the engine's answer";

    manager->HoldMessage("\"Cutoff\" Undone !");
    Answer("1400.0 Hz");
    manager->SetMessage("Cutoff: 52 %");
    EXPECT_EQ(Line(), "\"Cutoff\" Undone !");
}

// The request carries the engine index the widget's controller names, not the widget's own
// parameter id; a parameter that drives no engine parameter asks nothing.
TEST_F(EngineText, TheRequestNamesTheEngineParameterTheWidgetDrives)
{
    constexpr std::uint32_t kBoundCutoff = 30;
    constexpr std::uint32_t kEditorOnly = 31;
    parameters.engineIndex[kBoundCutoff] = 25;
    parameters.engineIndex[kEditorOnly] = -1;
    Knob bound(parameters, kBoundCutoff);
    Knob editorOnly(parameters, kEditorOnly);

    manager->SetHoveredParam(&bound);
    manager->timerCallback(MessageManagerControlled::kRequestTimer);
    EXPECT_EQ(parameters.byId[kRequest].events, (std::vector<std::string>{"set 25"}));
    manager->SetHoveredParam(nullptr);

    manager->SetHoveredParam(&editorOnly);
    EXPECT_EQ(manager->GetHoveredParam(), nullptr);
    EXPECT_FALSE(manager->isTimerRunning(MessageManagerControlled::kRequestTimer)) << "nothing to ask the engine";
    manager->SetMessage("Editor Page: 2");
    EXPECT_EQ(Line(), "Editor Page: 2");
}

} // namespace

// The popup line of the engine's text is identified by the parameter's own name, whatever title
// the widget shows it under.
TEST_F(EngineText, ThePopupLineIsIdentifiedByTheParametersOwnName)
{
    knob->SetParamTitle("Filter Cutoff");
    manager->SetHoveredParam(knob.get());
    EXPECT_EQ(manager->GetHoveredName(), "Cutoff");
    Answer("1.20 kHz");
    EXPECT_EQ(Line(), "Filter Cutoff: 1.20 kHz");
    manager->SetHoveredParam(nullptr);
    EXPECT_EQ(manager->GetHoveredName(), "");
}
