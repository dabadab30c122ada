// A widget bound to "Filter Cutoff" of the product controller, initialised on the bundle's
// description and engine as a host runs it: the widget's drag reaches the host as one edit
// (begin, performs, end), and values set by the host, or played into the audio side, move the
// widget only on JUCE's message thread.

#include "ScreenTestSupport.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/actions/layout/ABComparison.h"
#include "support/vst3/BundleController.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "basictools/resources/Resources.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using ZephTest::BundleController;

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::DeclarativeUI::IViewControlled;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

// The host's component handler: every edit call, in order.
class RecordingHandler : public ZephTest::Vst3::ComponentHandlerBase
{
public:
    struct Edit
    {
        char what; // 'b' begin, 'p' perform, 'e' end
        Vst::ParamID id;
        double value;
    };
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return Record('b', id, 0.0); }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override { return Record('p', id, value); }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override { return Record('e', id, 0.0); }

    std::vector<Edit> EditsOf(Vst::ParamID id)
    {
        std::lock_guard lock(mutex);
        std::vector<Edit> found;
        for (const Edit& edit : edits) {
            if (edit.id == id)
                found.push_back(edit);
        }
        return found;
    }

private:
    tresult Record(char what, Vst::ParamID id, double value)
    {
        std::lock_guard lock(mutex);
        edits.push_back({what, id, value});
        return kResultOk;
    }
    std::mutex mutex;
    std::vector<Edit> edits;
};

// A knob: a press opens the edit, each drag step writes a value, the release closes it. It
// records what it was asked to show, and on which thread.
class BoundKnob : public SmartComponent, public IViewControlled
{
public:
    BoundKnob(JucedGuiParamControllerFactory& generator, std::uint32_t id)
        : SmartComponent("Cutoff Knob"), IViewControlled(&generator, id, this)
    {
    }
    ~BoundKnob() override = default;

    void Press() { BeginGesture(); }
    void DragTo(float value) { SetValue(value, true); }
    void Release() { EndGesture(); }

    struct Shown
    {
        float value;
        bool onMessageThread;
    };
    std::vector<Shown> shown;

    void UpdateViewFromModel(std::int32_t id) override
    {
        shown.push_back({GetParameterController(id).GetValue(),
                         juce::MessageManager::getInstance()->isThisTheMessageThread()});
    }
};

using ScreenTest::OnMessageThread;

class RealControllerBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] { controller->setComponentHandler(&handler); });
        std::uint32_t index = 0;
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Filter_Freq", index));
        cutoff = MakeParamId(0, index);
        ASSERT_EQ(controller->GetParam(cutoff).GetName(), "Filter Cutoff");
        OnMessageThread([&] {
            generator = std::make_unique<JucedGuiParamControllerFactory>(*controller);
            knob = std::make_unique<BoundKnob>(*generator, cutoff);
        });
    }
    void TearDown() override
    {
        // The widget unregisters from the parameter before the controller goes.
        OnMessageThread([&] {
            knob.reset();
            generator.reset();
            controller->setComponentHandler(nullptr);
        });
        controller->terminate();
        controller->release();
    }

    ZephTest::Vst3::HostContext host;
    RecordingHandler handler;
    BundleController* controller = nullptr;
    std::uint32_t cutoff = 0;
    std::unique_ptr<JucedGuiParamControllerFactory> generator;
    std::unique_ptr<BoundKnob> knob;
};

TEST_F(RealControllerBinding, ADragIsOneHostEditBeginPerformsEnd)
{
    OnMessageThread([&] {
        knob->Press();
        knob->DragTo(0.30f);
        knob->DragTo(0.35f);
        knob->DragTo(0.40f);
        knob->Release();
    });
    // Without a host run loop the plug-in's own thread queues its calls to the host; the host's
    // next call into the controller (here a read, as hosts poll) delivers them on its thread.
    controller->getParamNormalized(cutoff);
    const std::vector<RecordingHandler::Edit> edits = handler.EditsOf(cutoff);
    std::string order;
    for (const auto& edit : edits)
        order.push_back(edit.what);
    EXPECT_EQ(order, "bpppe");
    ASSERT_EQ(edits.size(), 5u);
    EXPECT_NEAR(edits[1].value, 0.30, 1e-6);
    EXPECT_NEAR(edits[2].value, 0.35, 1e-6);
    EXPECT_NEAR(edits[3].value, 0.40, 1e-6);

    float stored = 0.0f;
    OnMessageThread([&] { stored = controller->GetParamFloat(cutoff); });
    EXPECT_FLOAT_EQ(stored, 0.40f);
    // Its own writes refresh it once each (the notify of the write), never a second time through
    // the parameter's listeners.
    ASSERT_EQ(knob->shown.size(), 3u);
    EXPECT_FLOAT_EQ(knob->shown.back().value, 0.40f);
    // The drag is one step of the history.
    std::int32_t steps = 0;
    OnMessageThread([&] { steps = controller->GetUndoSystem().GetSize(); });
    EXPECT_EQ(steps, 1);
}

// A modulation grid's amount is an internal parameter with a display range of its own (-1 .. 1):
// its text reads in that range (the neutral middle "0"), as the message line and the bubble show
// it, not as the stored 0..1 position.
TEST_F(RealControllerBinding, AGridAmountReadsInItsDisplayRangeNotAsItsStoredPosition)
{
    std::uint32_t index = 0;
    ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "ModMatrix_Amount1_2", index));
    const std::uint32_t amount = MakeParamId(0, index);
    struct Case
    {
        float normalized;
        const char* shown;
    };
    const Case cases[] = {{0.5f, "0"}, {1.0f, "1.00"}, {0.75f, "0.500"}, {0.0f, "-1.00"}, {0.55f, "0.100"}};
    OnMessageThread([&] {
        BoundKnob cell(*generator, amount);
        for (const Case& c : cases) {
            cell.DragTo(c.normalized);
            std::string text;
            cell.GetParamValueText(text, -1);
            EXPECT_EQ(text, c.shown) << c.normalized;
        }
    });
}

// A press on the widget makes its parameter the MIDI-learn target while learn is on (and learn
// then takes the press); with learn off the press is the widget's alone.
TEST_F(RealControllerBinding, APressWhileLearnIsOnMakesTheParameterTheLearnTarget)
{
    OnMessageThread([&] {
        const std::int32_t before = controller->GetLearnTarget();
        EXPECT_FALSE(knob->GetParameterController(-1).NotifyTouched(false, false));
        EXPECT_EQ(controller->GetLearnTarget(), before);
        controller->SetMIDILearn(true);
        EXPECT_TRUE(knob->GetParameterController(-1).NotifyTouched(false, false));
        EXPECT_EQ(controller->GetLearnTarget(), static_cast<std::int32_t>(cutoff));
        controller->SetMIDILearn(false);
    });
}

// Makes the knob's controllers with the controller as their MIDI-assignment manager, as the
// editor's builder does.
class LearningFactory : public Kestova::JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    explicit LearningFactory(BundleController& controller) : mController(controller) {}
    std::unique_ptr<Kestova::JuceKestovaLib::DeclarativeUI::IParameterController> CreateParameterController(
        std::uint32_t id, SmartComponent* component, IViewControlled* binding) override
    {
        return std::make_unique<JucedGuiParamController>(mController, id, component, binding, &mController);
    }
    void ChangeControllerParam(Kestova::JuceKestovaLib::DeclarativeUI::IParameterController&, std::uint32_t) override {}

private:
    BundleController& mController;
};

class LearnableKnob : public SmartComponent, public IViewControlled
{
public:
    LearnableKnob(LearningFactory& generator, std::uint32_t id)
        : SmartComponent("Learnable Knob"), IViewControlled(&generator, id, this)
    {
    }
    void UpdateViewFromModel(std::int32_t) override {}
    Kestova::JuceKestovaLib::DeclarativeUI::MidiAssignable& Marks() { return *GetEntries().front().mAssignable; }
    JucedGuiParamController& Controller()
    {
        return dynamic_cast<JucedGuiParamController&>(*GetEntries().front().mController);
    }
};

// The learn marks of a widget follow the controller's learn switch, its learn target and its
// assignment records: learn on shows the overlay, the target gets its frame (a target of
// 4294967296 is none), a learned controller its assignment, and the learn menu's three choices do
// what they say (forgetting also stops waiting for a controller). A wrongly sized assignment record
// is still read.
TEST_F(RealControllerBinding, TheLearnMarksFollowTheLearnStateAndTheMenuChoices)
{
    OnMessageThread([&] {
        LearningFactory factory(*controller);
        LearnableKnob learnable(factory, cutoff);
        learnable.InitMidiAssignables(controller, &learnable);
        auto& marks = learnable.Marks();
        ASSERT_TRUE(marks.IsAssignable());
        EXPECT_FALSE(marks.mLearnModeShown);
        EXPECT_FALSE(marks.IsOverlayVisible());

        controller->SetMIDILearn(true);
        EXPECT_TRUE(marks.mLearnOn);
        EXPECT_TRUE(marks.IsOverlayVisible());
        EXPECT_EQ(marks.GetOverlayColour(), juce::Colour(0x7F8A2BE2u)) << "learnable, no controller";
        controller->SetLearnTarget(static_cast<std::int32_t>(cutoff));
        EXPECT_TRUE(marks.mSelectedForLearn);
        const std::uint32_t targetId = static_cast<std::uint32_t>(controller->GetLearnTargetParamId());
        controller->SetParamValue(0, targetId, ParamValue(4294967296.0f));
        EXPECT_FALSE(marks.mSelectedForLearn) << "4294967296 selects nothing";
        controller->SetLearnTarget(static_cast<std::int32_t>(cutoff));
        EXPECT_TRUE(controller->LearnController(20, 0));
        EXPECT_EQ(marks.GetAssignedController(), 20);
        EXPECT_EQ(marks.GetAssignedChannel(), 0);
        EXPECT_EQ(marks.GetOverlayColour(), juce::Colour(0x7FFF0000u)) << "assigned";

        // A 16-byte record (parameter, controller, channel, one more) is logged and read.
        const std::int32_t shortRecord[4] = {static_cast<std::int32_t>(cutoff), 21, 2, 0};
        ParamValue bytes;
        bytes.SetData(shortRecord, sizeof shortRecord);
        controller->SetParamValue(0, static_cast<std::uint32_t>(controller->GetAssignmentDataParamId()), bytes);
        EXPECT_EQ(marks.GetAssignedController(), 21);
        EXPECT_EQ(marks.GetAssignedChannel(), 2);
        controller->SetMIDICCAssigned(static_cast<std::int32_t>(cutoff), 20, 0);

        learnable.Controller().ChooseLearnMenuItem(JucedGuiParamController::kForgetItem);
        EXPECT_EQ(marks.GetAssignedController(), -1);
        EXPECT_FALSE(marks.mSelectedForLearn) << "no longer the target";
        EXPECT_EQ(controller->GetLearnTarget(), -1);
        EXPECT_TRUE(marks.mLearnOn);

        learnable.Controller().ChooseLearnMenuItem(JucedGuiParamController::kStopLearnItem);
        EXPECT_FALSE(controller->IsMIDILearnOn());
        EXPECT_FALSE(marks.IsOverlayVisible());

        learnable.Controller().ChooseLearnMenuItem(JucedGuiParamController::kLearnItem);
        EXPECT_TRUE(controller->IsMIDILearnOn());
        EXPECT_TRUE(marks.mSelectedForLearn);
        EXPECT_EQ(controller->GetLearnTarget(), static_cast<std::int32_t>(cutoff));
        controller->SetLearnTarget(-1);
        controller->SetMIDILearn(false);
    });
}

TEST_F(RealControllerBinding, AValueTheHostSetsFromItsOwnThreadMovesTheWidgetOnTheMessageThread)
{
    // This test's thread is the host's UI thread: JUCE's message thread is the plug-in's own.
    ASSERT_FALSE(juce::MessageManager::getInstance()->isThisTheMessageThread());
    ASSERT_EQ(controller->setParamNormalized(cutoff, 0.7), kResultOk);
    // Whatever the controller posted runs before this call, which is posted after it.
    std::vector<BoundKnob::Shown> shown;
    OnMessageThread([&] { shown = knob->shown; });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0].value, 0.7f);
    EXPECT_TRUE(shown[0].onMessageThread);
    // The host's own change is not sent back to it as an edit.
    EXPECT_TRUE(handler.EditsOf(cutoff).empty());
}

TEST_F(RealControllerBinding, AutomationPlayedIntoTheAudioSideNeverCallsTheWidgetFromTheAudioThread)
{
    constexpr double kRate = 48000.0;
    constexpr int32 kBlock = 256;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
    ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
    ASSERT_EQ(controller->setActive(true), kResultOk);
    ASSERT_EQ(controller->setProcessing(true), kResultOk);
    std::thread audio([&] {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        for (int block = 0; block < 20; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            data.inputChanges.Set(cutoff, 0, 0.05 * block / 20.0 + 0.1);
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            controller->process(record);
        }
    });
    audio.join();
    controller->setProcessing(false);
    controller->setActive(false);
    std::vector<BoundKnob::Shown> shown;
    OnMessageThread([&] { shown = knob->shown; });
    for (const BoundKnob::Shown& one : shown)
        EXPECT_TRUE(one.onMessageThread) << "a refresh showing " << one.value << " came from another thread";
}

// The text a widget shows for a value text and a unit: time units switch between seconds and
// milliseconds at one second with the precisions of their "prec-" suffix; others follow the value.
struct UnitCase
{
    const char* name;
    const char* value;
    const char* unit;
    const char* shown;
};

class ValueTextWithUnit : public ::testing::TestWithParam<UnitCase>
{
};

TEST_P(ValueTextWithUnit, ShowsTheValueInTheUnitsAWidgetShows)
{
    EXPECT_EQ(JucedGuiParamController::FormatWithUnit(GetParam().value, GetParam().unit), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Units, ValueTextWithUnit,
    ::testing::Values(UnitCase{"SecondsBelowOne", "0.25", "s-ms", "250 ms"},
                      UnitCase{"SecondsAboveOne", "1.5", "s-ms", "1.500 s"},
                      UnitCase{"MillisecondsAboveASecond", "1500", "ms-s", "1.500 s"},
                      UnitCase{"MillisecondsBelowASecond", "12", "ms-s", "12 ms"},
                      UnitCase{"PrecisionsSeconds", "1.5", "s-ms_prec-2-1", "1.50 s"},
                      UnitCase{"PrecisionsMilliseconds", "0.0125", "s-ms_prec-2-1", "12.5 ms"},
                      UnitCase{"PrecisionWithoutSecond", "0.5", "s-ms_prec-2", "500 ms"},
                      UnitCase{"OtherUnit", "440.0", "Hz", "440.0 Hz"},
                      UnitCase{"NoUnit", "0.7", "", "0.7"}),
    [](const auto& info) { return std::string(info.param.name); });

// The A/B comparison of the product screen (its last internal parameter is now the last sound
// design tip, after the output views' stream and frequency parameters and the functions' traces) compares every stored
// internal parameter and none of the views' feeds: a switch never hands a view another stream's
// address or zeros.
TEST_F(RealControllerBinding, TheABComparisonLeavesTheOutputViewsParametersAlone)
{
    InstrumentParamDescProxy& proxy = controller->GetParamDescProxy();
    const auto idOf = [&](const std::string& name) {
        std::uint32_t index = 0;
        EXPECT_TRUE(proxy.GetParamIndexFromName(0, name, index)) << name;
        return MakeParamId(0, index);
    };
    std::vector<std::uint32_t> excluded;
    for (const char* name : {"Output Scope Stream", "Output Spectrum Stream", "Output Trace Stream",
                             "Output Level Stream", "Scope Frequencies", "Func1_OutputTrace", "Func2_OutputTrace",
                             "Func3_OutputTrace", "Func4_OutputTrace"})
        excluded.push_back(idOf(name));
    std::vector<std::uint32_t> compared;
    OnMessageThread([&] {
        Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext context;
        context.mGenerator = generator.get();
        context.mParamIdLookup = [&](const std::string&, const std::string& text, bool& internal) {
            std::uint32_t index = 0;
            if (!proxy.GetParamIndexFromName(0, text, index))
                return 0xFFFFFFFFu;
            internal = (index & kInternalParamBit) != 0;
            return MakeParamId(0, index);
        };
        // As the product screen declares it.
        std::string element =
            R"(<abcomparison title="AB Comparison" param="ABView" last-vst-param="__Macro8" last-internal-param="Tip Env2_Release"/>)";
        element.push_back('\0');
        rapidxml::xml_document<char> doc;
        doc.parse<0>(element.data());
        const auto ab = Kestova::JuceKestovaLib::Actions::ABComparison::Create(doc.first_node(), "AB", context, nullptr);
        for (const auto& entry : ab->GetEntries())
            compared.push_back(entry.mParamId);
    });
    for (const std::uint32_t id : excluded)
        EXPECT_EQ(std::count(compared.begin(), compared.end(), id), 0) << controller->GetParam(id).GetName();
    // Every stored internal parameter before them is still compared.
    std::size_t storedInternal = 0;
    std::size_t comparedInternal = 0;
    const InstrumentParamDesc& set = proxy.GetInstrumentParamDesc(0);
    for (std::uint32_t i = 0; i < set.GetInternalParamCount(); ++i) {
        const ParamDescriptor& d = set.GetDescriptor(i | kInternalParamBit);
        if (!d.HasStorageFlag(kSavedInPreset) || d.mStream)
            continue;
        ++storedInternal;
        comparedInternal += static_cast<std::size_t>(
            std::count(compared.begin(), compared.end(), MakeParamId(0, i | kInternalParamBit)));
    }
    EXPECT_GT(storedInternal, 0u);
    EXPECT_EQ(comparedInternal, storedInternal);
}

} // namespace
