// The macro marks of a widget bound to "Filter Cutoff" (a macro target) of the product controller
// initialised on the bundle: the macro assign mode shows them, the mode's current target and the
// macro assignment records mark the widget, a record for another parameter leaves it alone and a
// wrongly sized record is logged and not read. A widget's macro controller moved by a MIDI
// controller hands its value to the widget's selected entries.

#include "ScreenTestSupport.h"
#include "support/LogCapture.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using ZephTest::BundleController;
using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::DeclarativeUI::IViewControlled;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;
using ScreenTest::OnMessageThread;

class MacroFactory : public Kestova::JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    explicit MacroFactory(BundleController& controller) : mController(controller) {}
    std::unique_ptr<Kestova::JuceKestovaLib::DeclarativeUI::IParameterController> CreateParameterController(
        std::uint32_t id, SmartComponent* component, IViewControlled* binding) override
    {
        return std::make_unique<JucedGuiParamController>(mController, id, component, binding, &mController,
                                                         mController.GetMacroManager());
    }
    void ChangeControllerParam(Kestova::JuceKestovaLib::DeclarativeUI::IParameterController&, std::uint32_t) override {}

private:
    BundleController& mController;
};

class MacroKnob : public SmartComponent, public IViewControlled
{
public:
    MacroKnob(MacroFactory& generator, std::uint32_t id) : SmartComponent("Macro Knob"), IViewControlled(&generator, id, this) {}
    void UpdateViewFromModel(std::int32_t) override {}
    Kestova::JuceKestovaLib::DeclarativeUI::MidiAssignable& Marks() { return *GetEntries().front().mAssignable; }
};

ParamValue Record(std::int32_t id, std::int32_t value, std::size_t bytes = 8)
{
    const std::int32_t fields[2] = {id, value};
    ParamValue data;
    data.SetData(fields, bytes);
    return data;
}

TEST(MacroMarks, TheAssignModeItsTargetAndTheAssignmentRecordsMarkAMacroTarget)
{
    ZephTest::Vst3::HostContext host;
    auto* controller = new BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    OnMessageThread([&] {
        ParamMappingMgr* macros = controller->GetMacroManager();
        ASSERT_NE(macros, nullptr);
        std::uint32_t index = 0;
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Filter_Freq", index));
        const auto cutoff = static_cast<std::int32_t>(MakeParamId(0, index));
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Filter_Res", index));
        const auto resonance = static_cast<std::int32_t>(MakeParamId(0, index));
        const auto mode = static_cast<std::uint32_t>(macros->GetMapAssignModeId());
        const auto target = static_cast<std::uint32_t>(macros->GetCurrentMapAssignTargetId());
        const auto assigned = static_cast<std::uint32_t>(macros->GetMacroAssignedChangedId());
        ASSERT_NE(macros->GetMacroAssignedChangedId(), -1);
        ASSERT_NE(macros->GetMapAssignModeId(), -1);

        MacroFactory factory(*controller);
        MacroKnob knob(factory, static_cast<std::uint32_t>(cutoff));
        knob.InitMidiAssignables(controller, &knob);
        auto& marks = knob.Marks();
        ASSERT_TRUE(marks.IsMacroTarget());
        EXPECT_FALSE(marks.IsOverlayVisible());

        controller->SetParamValue(2, mode, ParamValue(1.0f));
        EXPECT_TRUE(marks.mMacroModeShown);
        EXPECT_TRUE(marks.mSecondMacroModeShown) << "no macro drives it: it may take one";
        EXPECT_TRUE(marks.IsOverlayVisible());

        struct Case
        {
            const char* name;
            std::uint32_t param;
            ParamValue value;
            bool assignedMark;
            bool targetMark;
        };
        const Case cases[] = {
            {"this parameter is the target", target, ParamValue(static_cast<float>(cutoff)), false, true},
            {"another one is", target, ParamValue(static_cast<float>(resonance)), false, false},
            {"a macro assigned to it", assigned, Record(cutoff, 1), true, false},
            {"a record of another parameter leaves it", assigned, Record(resonance, 0), true, false},
            {"a 4-byte record is not read", assigned, Record(-1, 0, 4), true, false},
            {"-1: nothing assigned", assigned, Record(-1, 0), false, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ZephTest::LogCapture log({"gui"});
            controller->SetParamValue(2, c.param, c.value);
            EXPECT_EQ(marks.mMacroSelected, c.assignedMark);
            EXPECT_EQ(marks.mSecondMacroSelected, c.targetMark);
            if (c.param == assigned && c.value.GetByteCount() != 8) {
                EXPECT_EQ(log.Count("MacroAssignedParamIdChanged data value size is wrong for param :"), 1u);
            }
        }

        controller->SetParamValue(2, mode, ParamValue(0.0f));
        EXPECT_FALSE(marks.mMacroModeShown);
        EXPECT_FALSE(marks.mSecondMacroModeShown);
        EXPECT_FALSE(marks.IsOverlayVisible());
    });
    controller->terminate();
    controller->release();
}

// A widget with three entries and a macro controller of its own: a value a MIDI controller gives
// the macro controller's parameter goes to the entries the widget has selected, and only then.
TEST(MacroMarks, AMidiControllersValueOfTheMacroControllerGoesToTheSelectedEntries)
{
    ZephTest::Vst3::HostContext host;
    auto* controller = new BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    OnMessageThread([&] {
        const auto id = [&](const char* name) {
            std::uint32_t index = 0;
            EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, name, index)) << name;
            return MakeParamId(0, index);
        };
        const std::uint32_t entries[] = {id("Osc_Level1"), id("Osc_Level2"), id("Osc_NoiseLevel")};
        const std::uint32_t macro = id("Osc_Saw1");
        const auto value = [&](std::uint32_t param) { return controller->GetParam(param).GetValue().GetFloat(); };

        MacroFactory factory(*controller);
        MacroKnob knob(factory, entries[0]);
        knob.InitControllers({entries[1], entries[2]});
        knob.SetParamSelected(1, 1);
        knob.SetParamSelected(2, 0);
        ASSERT_TRUE(knob.GetEntries()[0].mSelected);
        ASSERT_FALSE(knob.GetEntries()[2].mSelected);
        knob.SetMacroController(factory.CreateParameterController(macro, &knob, &knob));
        for (const std::uint32_t entry : entries)
            ASSERT_TRUE(controller->SetParamValue(2, entry, ParamValue(0.1f)));

        struct Case
        {
            const char* name;
            std::int32_t origin;
            std::uint32_t param;
            float written;
            float selected; // what the two selected entries then hold
        };
        const Case cases[] = {
            {"the host moves the macro controller: nothing copied", 0, macro, 0.2f, 0.1f},
            {"the editor moves it: nothing copied", 2, macro, 0.3f, 0.1f},
            {"a MIDI controller moves it: copied", 5, macro, 0.7f, 0.7f},
            {"a MIDI controller moves an unselected entry: nothing copied", 5, entries[2], 0.9f, 0.7f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(controller->SetParamValue(c.origin, c.param, ParamValue(c.written)));
            EXPECT_FLOAT_EQ(value(entries[0]), c.selected);
            EXPECT_FLOAT_EQ(value(entries[1]), c.selected);
        }
        EXPECT_FLOAT_EQ(value(entries[2]), 0.9f) << "the unselected entry keeps only its own writes";
        EXPECT_FLOAT_EQ(value(macro), 0.7f);
    });
    controller->terminate();
    controller->release();
}

// A widget's selection for assignment answers whether it took it: always in MIDI learn, and outside
// it only for a macro target while the macros' assignment mode is on.
TEST(MacroMarks, OutsideMidiLearnOnlyAMacroTargetTakesTheSelectionWhileTheAssignModeIsOn)
{
    ZephTest::Vst3::HostContext host;
    auto* controller = new BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    OnMessageThread([&] {
        ParamMappingMgr* macros = controller->GetMacroManager();
        ASSERT_NE(macros, nullptr);
        ASSERT_NE(macros->GetMapAssignModeId(), -1);
        std::uint32_t index = 0;
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Filter_Freq", index));
        const std::uint32_t cutoff = MakeParamId(0, index);
        const auto mode = static_cast<std::uint32_t>(macros->GetMapAssignModeId());
        MacroFactory factory(*controller);
        MacroKnob knob(factory, cutoff);
        MacroKnob other(factory, mode);
        const auto target = factory.CreateParameterController(cutoff, &knob, &knob);
        const auto notTarget = factory.CreateParameterController(mode, &other, &other);
        ASSERT_TRUE(static_cast<JucedGuiParamController&>(*target).IsMacroTarget());
        ASSERT_FALSE(static_cast<JucedGuiParamController&>(*notTarget).IsMacroTarget());

        struct Case
        {
            const char* name;
            bool learn;
            float assignMode;
            bool target;
            bool notTarget;
        };
        const Case cases[] = {
            {"neither mode", false, 0.0f, false, false},
            {"the macros' assignment mode", false, 1.0f, true, false},
            {"MIDI learn", true, 0.0f, true, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            controller->SetMIDILearn(c.learn);
            controller->SetParamValue(2, mode, ParamValue(c.assignMode));
            EXPECT_EQ(target->SelectForMidiAssignment(false, false), c.target);
            EXPECT_EQ(notTarget->SelectForMidiAssignment(true, false), c.notTarget);
        }
        controller->SetMIDILearn(false);
    });
    controller->terminate();
    controller->release();
}

} // namespace
