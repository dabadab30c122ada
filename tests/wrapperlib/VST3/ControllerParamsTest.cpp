// The controller's parameter side on a small description of its own: what the host is shown,
// the host's edge values, program changes, the central setter's origin rules, listeners,
// metadata changes and the reserved tables.

#include "ControllerParamsSupport.h"

#include "wrapperlib/src/VST3/ControllerConsole.h"

#include "wrapperlib/src/VST3/ParamObjectFactory.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

using namespace ControllerParamsTest;
using namespace Steinberg;

// Checks how a controller passes parameter values between three parties: the host, seen through
// the recorded handler edits; the editor, seen through Recorder calls; and the engine, seen
// through log lines because none is attached. Each test starts from descriptors that are turned
// into parameters for slots 0 and 1, and then drives the controller on the message thread through
// helpers that wait for the result. Tests that need presets, undo or forwarding call Start first,
// and its flag decides whether changes are forwarded as in a running plug-in. Recorders live on
// the test's stack, so they are unregistered before they go out of scope.
constexpr std::int32_t kSlot1Instrument = 7;

// The order in which SetUp adds descriptors fixes the ids the tests rely on, because in slot 0 a
// host parameter's id is its index. The seven named ones are 0 to 6, program changes 7 to 22,
// keyboard notes 23 to 150 and MIDI CC helpers 151 to 2230. Inserting a descriptor shifts all that
// follow and changes the counts the tests expect.
class ControllerParams : public Fixture
{
protected:
    void SetUp() override
    {
        // The base makes the controller and clears the shared descriptor arrays, so it has to run
        // before the first descriptor is added.
        Fixture::SetUp();
        InstrumentParamDesc& set = Descriptors(0);
        Vst("Cutoff");
        Vst("Wave", {"Sine", "Saw", "Square"});
        // The unit text holds more than the unit: the host is shown just the part before the first
        // dash, so "s-ms" reads as "s" and "ms-s prec-1" as "ms".
        Vst("Attack").mUnit = "s-ms";
        Vst("Release").mUnit = "ms-s prec-1";
        // This flag makes the parameter go to the host where others do not: with origins 0 and 1,
        // and before the controller is initialised.
        Vst("Forced").mStorageFlags |= kIsAudioSamplePath;
        // Assigned rather than or-ed, so this is the sole storage flag. The tests use it for a
        // parameter whose edits neither mark the preset modified nor open an undo gesture.
        Vst("Quiet").mStorageFlags = kNotSetModified;
        Vst("VST3_CtrlAllSoundsOff").mDefaultValue.SetFloat(0.0f);
        // 128 items give the host a step count of 127, one less than the number of items, so
        // program p sits at p / 127.
        std::vector<std::string> programs;
        for (int i = 0; i < 128; ++i)
            programs.push_back(std::to_string(i));
        for (int channel = 0; channel < 16; ++channel) {
            ParamDescriptor& d = Vst("VST_ProgramChange_" + std::to_string(channel), programs);
            // The host flag replaces the usual automation flag: the host is told this is a program
            // change and not that it can be automated.
            d.mHostFlags = kHostIsProgramChange;
            d.mDefaultValue.SetFloat(0.0f);
        }
        for (int note = 1; note <= 128; ++note)
            Vst("KeyboardNote" + std::to_string(note)).mDefaultValue.SetFloat(0.0f);
        // Channel is the outer loop, so a helper's id is the first helper's id + channel index *
        // 130 + controller number. Controller 1 on channel 3 is 151 + 2 * 130 + 1 = 412. Swapping
        // the loops would break that arithmetic, which MidiCCHelperVstIndex depends on.
        for (int channel = 1; channel <= 16; ++channel) {
            for (int n = 0; n < 130; ++n) {
                ParamDescriptor& d = Vst("MIDI CC helper " + std::to_string(n) + " [" + std::to_string(channel) + "]");
                d.mHostFlags = kHostIsHidden;
                // A default of -1 lies outside the normalized range; the host is nevertheless
                // shown 0 as both default and current value.
                d.mDefaultValue.SetFloat(-1.0f);
                // The count has just grown by this helper, so count - 1 is its own index: 152 - 1
                // = 151. It must be taken on the very first pass, before further helpers are
                // added.
                if (channel == 1 && n == 0)
                    set.SetFirstMIDICCHelperVstIndex(static_cast<std::uint32_t>(set.GetVstParamCount() - 1));
            }
        }
        // "All" plus sixteen channels makes 17 items, so item k has the normalized value k / 16: 0
        // is all channels, 0.25 is channel 4 and 0.5 is channel 8.
        std::vector<std::string> channels = {"All"};
        for (int i = 1; i <= 16; ++i)
            channels.push_back(std::to_string(i));
        Internal("MIDI Channel", channels).mDefaultValue.SetFloat(0.0f);
        Internal("CPU").mStorageFlags = kNotSetModified;
        // A data parameter of 16 bytes without a variable size: shorter blocks are accepted,
        // longer ones refused. "Var" below differs just in the flag that lets it take more than
        // its 16 bytes.
        Internal("Block").mDefaultValue.SetData(nullptr, 16);
        ParamDescriptor& variable = Internal("Var");
        variable.mDefaultValue.SetData(nullptr, 16);
        variable.mStorageFlags |= kVariableSize;
        ParamDescriptor& stream = Internal("Stream");
        stream.mDefaultValue.SetData(nullptr, 8);
        stream.mStream = true;
        // The history flags keep a stream out of undo, so an editor gesture on it opens nothing in
        // the undo system although the host still hears of it.
        stream.mStorageFlags = kIgnoreOnLoad | kNotSetModified | kHistoryIgnoreFromUI | kHistoryIgnoreFromProcessor;
        Internal("Saved");

        // The part has a "Cutoff" as well, so tests can check that equal names in different slots
        // are different parameters. This one never appears in the host's list, even though it is
        // added as non-internal.
        InstrumentParamDesc& part = Descriptors(kSlot1Instrument);
        ParamDescriptor cutoff;
        cutoff.mName = "Cutoff";
        part.AddDescriptor(cutoff, false);
        ParamDescriptor level;
        level.mName = "Level";
        part.AddDescriptor(level, true);
        ParamDescriptor knob;
        knob.mName = "Knob";
        // Being mappable is what separates Knob from the part's Cutoff in the macro source test,
        // where both are reported as having targets.
        knob.mMappable = true;
        part.AddDescriptor(knob, false);

        // Parameters are created from the descriptors, so this comes after all of them are
        // complete. Both results are checked outside the lambda, and a failed assertion here keeps
        // the test body from running.
        OnMessageThread([&] {
            created0 = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex);
            created1 = controller->CreateAndAddAllParameters(1, kSlot1Instrument);
        });
        ASSERT_TRUE(created0 && created1);
    }

    // Shares its name with the SDK's Vst namespace. That works because a name in front of :: is
    // looked up among namespaces and types and not functions, so Vst::ParameterInfo inside the
    // tests still means the SDK's type.
    ParamDescriptor& Vst(const std::string& name, std::vector<std::string> items = {})
    {
        return Add(name, std::move(items), false);
    }
    ParamDescriptor& Internal(const std::string& name, std::vector<std::string> items = {})
    {
        return Add(name, std::move(items), true);
    }

    // Makes the host's call on the message thread and waits for it, then flushes the calls queued
    // for the handler. The result starts as an error, so a call that never ran cannot look like a
    // success.
    tresult SetNormalized(std::uint32_t id, double value)
    {
        tresult result = kInternalError;
        OnMessageThread([&] { result = controller->setParamNormalized(id, value); });
        return result;
    }
    // Sends a value with the given origin, which decides who is told of it. Capturing by reference
    // is fine since the call has finished before this returns; use SetParamValue directly to test
    // posting from another thread.
    bool Change(std::int32_t origin, std::uint32_t id, const ParamValue& value)
    {
        bool result = false;
        OnMessageThread([&] { result = controller->SetParamValue(origin, id, value); });
        return result;
    }
    // Returns the origin the controller hands to this listener. The controller is given a plain
    // pointer, so each registered recorder needs a matching Unlisten while it is still alive.
    std::int32_t Listen(std::uint32_t id, Recorder& recorder)
    {
        std::int32_t origin = 0;
        OnMessageThread([&] { origin = controller->AddParamListener(id, &recorder); });
        return origin;
    }
    void Unlisten(std::uint32_t id, Recorder& recorder)
    {
        OnMessageThread([&] { controller->RemoveParamListener(id, &recorder); });
    }
    // The MIDI input channel filter: item k listens to channel k only, item 0 to all.
    void SetMidiChannelItem(int item)
    {
        // Origin 2 is the controller's own, so moving the filter does not set off the silencing of
        // notes that an editor's change of channel causes. Item 4 is sent as 4 / 16 = 0.25.
        ASSERT_TRUE(Change(2, Id("MIDI Channel"), ParamValue(static_cast<float>(item) / 16.0f)));
    }

    // Set on the message thread and read after the wait. They start false so that a lambda that
    // did not run fails the assertion in SetUp.
    bool created0 = false;
    bool created1 = false;
};

TEST_F(ControllerParams, HostSeesSlotZeroVstParametersWithTheirInfo)
{
    const int32 count = controller->getParameterCount();
    EXPECT_EQ(static_cast<std::size_t>(count), Descriptors(0).GetVstParamCount());
    // 7 named, 16 program changes, 128 notes and 16 * 130 = 2080 helpers, 2231 in all. The
    // internal parameters and those of slot 1 are not in the sum.
    EXPECT_EQ(count, 7 + 16 + 128 + 2080);

    struct Case
    {
        std::string name;
        std::string units;
        int32 stepCount;
        int32 flags;
        double defaultValue;
    };
    // Three items give a step count of 2, and a parameter without items has 0, which means
    // continuous. The helpers' stored default of -1 is expected as 0 here.
    const Case cases[] = {
        {"Cutoff", "", 0, Vst::ParameterInfo::kCanAutomate, 0.5},
        {"Wave", "", 2, Vst::ParameterInfo::kCanAutomate, 0.5},
        {"Attack", "s", 0, Vst::ParameterInfo::kCanAutomate, 0.5},
        {"Release", "ms", 0, Vst::ParameterInfo::kCanAutomate, 0.5},
        {"VST_ProgramChange_0", "", 127, Vst::ParameterInfo::kIsProgramChange, 0.0},
        {"VST_ProgramChange_15", "", 127, Vst::ParameterInfo::kIsProgramChange, 0.0},
        {"MIDI CC helper 0 [1]", "", 0, Vst::ParameterInfo::kIsHidden, 0.0},
        {"MIDI CC helper 129 [16]", "", 0, Vst::ParameterInfo::kIsHidden, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t id = Id(c.name);
        Vst::ParameterInfo info{};
        // The id is passed where the host passes a list index; the two agree for slot 0, and the
        // check of info.id below proves it for each case.
        ASSERT_EQ(controller->getParameterInfo(static_cast<int32>(id), info), kResultOk);
        EXPECT_EQ(info.id, id);
        EXPECT_EQ(Text(info.title), c.name);
        EXPECT_EQ(Text(info.units), c.units);
        EXPECT_EQ(info.stepCount, c.stepCount);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, c.defaultValue);
        EXPECT_DOUBLE_EQ(controller->getParamNormalized(id), c.defaultValue);
    }
    // Internal parameters and the parameters of part slots never reach the host's list.
    Vst::ParameterInfo info{};
    // Valid indices end at count - 1, so count itself is the first one that must be refused.
    EXPECT_EQ(controller->getParameterInfo(count, info), kResultFalse) << "an index past the list";
    EXPECT_EQ(controller->getParameterInfo(-1, info), kResultFalse);
    EXPECT_EQ(controller->Container().getParameter(Id("MIDI Channel")), nullptr);
    EXPECT_EQ(controller->Container().getParameter(Id("Cutoff", 1)), nullptr);
}

// Slot 0's parameters are found by index, and always the container's own objects: after the
// slot is made again, and never once the container is emptied. The helpers, which the container
// does not hold, are the controller's own objects throughout.
TEST_F(ControllerParams, SlotZeroLookupsFindTheContainersObjects)
{
    const std::uint32_t ids[] = {Id("Cutoff"), Id("VST_ProgramChange_15")};
    const std::uint32_t helperId = Id("MIDI CC helper 129 [16]");
    const auto find = [&](std::uint32_t id) {
        BaseParameter* found = nullptr;
        OnMessageThread([&] { found = controller->FindBaseParameter(id); });
        return found;
    };
    // Compares by pointer, not by value: the lookup must give the very object the container holds.
    // A stale pointer kept from before the slot was rebuilt would fail here. For the helper it
    // checks the opposite, that the container has nothing under the id.
    const auto same = [&](const char* when) {
        for (const std::uint32_t id : ids) {
            SCOPED_TRACE(std::string(when) + " " + std::to_string(id));
            BaseParameter* found = find(id);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found, dynamic_cast<BaseParameter*>(controller->Container().getParameter(id)));
            EXPECT_EQ(found->GetId(), id);
        }
        SCOPED_TRACE(when);
        auto* helper = dynamic_cast<MidiHelperParam*>(find(helperId));
        ASSERT_NE(helper, nullptr);
        EXPECT_EQ(helper, controller->FindHelperParam(helperId));
        EXPECT_EQ(helper->GetId(), helperId);
        EXPECT_EQ(controller->Container().getParameter(helperId), nullptr);
    };
    same("first made");
    bool created = false;
    OnMessageThread([&] { created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex); });
    ASSERT_TRUE(created);
    same("made again");
    // Making the slot again puts new parameters in place, with values from the descriptor
    // defaults.
    EXPECT_EQ(Float(Id("Cutoff")), 0.5f);

    OnMessageThread([&] { controller->Container().removeAll(); });
    for (const std::uint32_t id : ids) {
        // Starts as a non-null marker that is never dereferenced, so the null checked below must
        // have been written by the lookup. The find lambda starts from null and could not show
        // that.
        BaseParameter* found = reinterpret_cast<BaseParameter*>(1);
        OnMessageThread([&] { found = controller->FindBaseParameter(id); });
        EXPECT_EQ(found, nullptr) << id;
    }
    EXPECT_EQ(find(helperId), controller->FindHelperParam(helperId));
}

// The helpers are listed where their descriptors sit and answered by the controller, as the
// container would answer SDK parameters made from the same descriptors.
TEST_F(ControllerParams, TheHelpersAreListedButNotHeldByTheContainer)
{
    const std::uint32_t first = Id("MIDI CC helper 0 [1]");
    EXPECT_EQ(controller->Container().getParameterCount(), 7 + 16 + 128);
    EXPECT_EQ(controller->getParameterCount(), 7 + 16 + 128 + 2080);
    // The edges of the numbering: first helper, second, last of channel 1, first of channel 2, and
    // last of all. 2079 splits into 15 * 130 + 129, hence controller 129 on channel 16.
    for (std::uint32_t offset : {0u, 1u, 129u, 130u, 2079u}) {
        SCOPED_TRACE(offset);
        const std::uint32_t id = first + offset;
        EXPECT_EQ(controller->Container().getParameter(id), nullptr);
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(static_cast<int32>(id), info), kResultTrue);
        EXPECT_EQ(info.id, id);
        EXPECT_EQ(Text(info.title), "MIDI CC helper " + std::to_string(offset % 130) + " [" + std::to_string(offset / 130 + 1) + "]");
        EXPECT_EQ(Text(info.shortTitle), Text(info.title));

        // The same answers as an SDK parameter of the same descriptor.
        const ParamDescriptor& d = Descriptors(0).GetDescriptor(id);
        // The new object already carries one reference, and false tells the pointer to take that
        // over instead of adding another. With true the object would outlive the loop pass and
        // leak.
        const Steinberg::IPtr<VstParam> reference(MakeVstParam(id, d), false);
        const Vst::ParameterInfo& expected = reference->getInfo();
        // A byte comparison also covers the characters behind each text's terminator, which is why
        // info is zeroed before the call.
        EXPECT_EQ(std::memcmp(&info, &expected, sizeof(info)), 0) << "every field, the texts' tails too";
        for (double value : {0.0, 0.3, 1.0}) {
            Vst::String128 text{};
            Vst::String128 expectedText{};
            ASSERT_EQ(controller->getParamStringByValue(id, value, text), kResultTrue);
            reference->toString(value, expectedText);
            EXPECT_EQ(Text(text), Text(expectedText));
            Vst::ParamValue parsed = -1.0;
            Vst::ParamValue expectedParsed = -1.0;
            // The two interfaces report success differently, one as a result code and one as a
            // bool, so the code is reduced to a bool first. Both outputs start at -1, so a text
            // that neither can parse also compares equal.
            EXPECT_EQ(controller->getParamValueByString(id, text, parsed) == kResultTrue,
                      reference->fromString(text, expectedParsed));
            EXPECT_EQ(parsed, expectedParsed);
            EXPECT_EQ(controller->normalizedParamToPlain(id, value), reference->toPlain(value));
            EXPECT_EQ(controller->plainParamToNormalized(id, value), reference->toNormalized(value));
        }
    }
    // An unknown id keeps the SDK's answers.
    Vst::String128 text{};
    // One past the last helper, id 2231, belongs to no parameter. A conversion for such an id
    // hands the value back unchanged, while a text request is refused.
    EXPECT_EQ(controller->getParamStringByValue(first + 2080, 0.5, text), kResultFalse);
    EXPECT_EQ(controller->normalizedParamToPlain(first + 2080, 0.25), 0.25);
}

TEST_F(ControllerParams, SetParamNormalizedEdgeValues)
{
    const std::uint32_t cutoff = Id("Cutoff");
    const std::uint32_t channel = Id("MIDI Channel");
    struct Case
    {
        const char* what;
        std::uint32_t id;
        double value;
        tresult result;
        float stored;    // the parameter's value afterwards
        std::size_t notes; // listener notifications
    };
    // Not a number needs its own case because every ordered comparison with it is false: a check
    // written as "below 0 or above 1" would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases share one controller and run in order, so each stored value builds on the one
    // before: 0.5 until "a new value", then 0.25, 0 and 1. The internal id shows the order of the
    // checks: a value equal to the held one is answered as success even for a parameter the host
    // may not set.
    const Case cases[] = {
        {"minus one is accepted and ignored", cutoff, -1.0, kResultOk, 0.5f, 0},
        {"just above one", cutoff, 1.0000001, kResultFalse, 0.5f, 0},
        {"below zero", cutoff, -0.5, kResultFalse, 0.5f, 0},
        {"not a number", cutoff, nan, kResultFalse, 0.5f, 0},
        {"infinity", cutoff, std::numeric_limits<double>::infinity(), kResultFalse, 0.5f, 0},
        {"the value it holds", cutoff, 0.5, kResultOk, 0.5f, 0},
        {"a new value", cutoff, 0.25, kResultOk, 0.25f, 1},
        {"zero", cutoff, 0.0, kResultOk, 0.0f, 1},
        {"one", cutoff, 1.0, kResultOk, 1.0f, 1},
        {"internal id", channel, 0.5, kResultFalse, 0.0f, 0},
        {"internal id at its own value", channel, 0.0, kResultOk, 0.0f, 0},
        {"unknown id", 7000, 0.5, kResultFalse, -1.0f, 0},
        {"part slot id", Id("Cutoff", 1), 0.25, kResultFalse, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        // Listening to an unknown id would register nothing useful, so the recorder is left out
        // and has to stay empty. Reading such an id gives -1, the stored value the table expects.
        const bool known = c.id != 7000;
        if (known)
            Listen(c.id, recorder);
        EXPECT_EQ(SetNormalized(c.id, c.value), c.result);
        EXPECT_EQ(Float(c.id), c.stored);
        EXPECT_EQ(recorder.calls.size(), c.notes);
        for (const auto& call : recorder.calls)
            EXPECT_EQ(call.origin, 0) << "the host's own change carries origin 0";
        if (known)
            Unlisten(c.id, recorder);
    }
    // The host's own changes are never sent back to it.
    EXPECT_EQ(handler.Performs(cutoff), 0u);
}

TEST_F(ControllerParams, MidiControllerHelpers)
{
    const std::uint32_t first = Id("MIDI CC helper 0 [1]");
    // The channel argument counts from zero, so 2 means the helper named "[3]". The log texts
    // below use the same zero-based channel.
    const std::uint32_t modWheelChannel3 = MidiCCHelperVstIndex(first, 2, 1);
    const std::uint32_t brightnessChannel3 = MidiCCHelperVstIndex(first, 2, 74);
    EXPECT_EQ(modWheelChannel3, Id("MIDI CC helper 1 [3]"));

    // A controller moved through its helper: the helper keeps the value and nothing else changes.
    EXPECT_EQ(SetNormalized(modWheelChannel3, 0.75), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(modWheelChannel3), 0.75);
    EXPECT_EQ(LogCount("MidiAssignment Parameter: midi cc 1 chan 2 val 0.75"), 1u);
    EXPECT_EQ(Float(Id("Cutoff")), 0.5f);

    // A parameter assigned to controller 74 on channel 3, automated by the host: the helper of
    // that controller is set to -1 first, then the parameter takes the host's value.
    const std::uint32_t cutoff = Id("Cutoff");
    bool assigned = false;
    OnMessageThread([&] { assigned = controller->SetMIDICCAssigned(static_cast<std::int32_t>(cutoff), 74, 2); });
    ASSERT_TRUE(assigned);
    EXPECT_EQ(SetNormalized(cutoff, 0.25), kResultOk);
    EXPECT_EQ(Float(cutoff), 0.25f);
    // -1 marks the helper as holding no controller position. It can be read back here, whereas a
    // host that sends -1 through setParamNormalized is answered with success and ignored.
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(brightnessChannel3), -1.0);
    EXPECT_EQ(LogCount("Unassigned param id " + std::to_string(cutoff) + " cc 74 chan 2"), 1u);
}

TEST_F(ControllerParams, GetParamNormalizedAnswersZeroForWhatTheHostCannotSee)
{
    // Moved away from its default so that an answer of 1 is a value really read, not a fallback.
    ASSERT_EQ(SetNormalized(Id("Wave"), 1.0), kResultOk);
    struct Case { const char* what; std::uint32_t id; double expected; };
    const Case cases[] = {
        {"a host parameter", Id("Wave"), 1.0},
        {"an internal id", Id("MIDI Channel"), 0.0},
        {"an unknown id", 7000, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller->getParamNormalized(c.id), c.expected) << c.what;
    // The MIDI Channel parameter holds 0 anyway, so its answer alone would not show a refusal. The
    // log line does.
    EXPECT_GE(LogCount("This id is Not a vst ParamId"), 1u);
}

TEST_F(ControllerParams, ProgramChangeFollowsTheMidiChannelFilter)
{
    // The preset manager that Start makes is needed here: its usage count is how the test sees
    // that a preset was selected.
    controller->Start(false);
    // The fourth program-change parameter is MIDI channel index 3.
    const std::uint32_t fourth = Id("VST_ProgramChange_3");
    EXPECT_EQ(fourth, Id("VST_ProgramChange_0") + 3);
    struct Case { int item; bool taken; };
    // Items count channels from 1 and the parameter names from 0, so the parameter ending in 3
    // answers to item 4. Items 3 and 5 are its neighbours and catch a shift by one in either
    // direction.
    const Case cases[] = {{0, true}, {4, true}, {3, false}, {5, false}, {16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SetMidiChannelItem(c.item);
        OnMessageThread([&] { controller->setParamNormalized(fourth, 0.0); }); // back to the default
        // Read after the reset to 0, so whatever the reset itself counts stays out of the
        // difference. The reset is needed because a change that fell through leaves 0.5, and
        // sending the held value again would be answered early.
        const std::int32_t before = controller->mPresetManager->GetUsageCount("Preset", "CC Program Change");
        EXPECT_EQ(SetNormalized(fourth, 0.5), kResultOk);
        const std::int32_t after = controller->mPresetManager->GetUsageCount("Preset", "CC Program Change");
        EXPECT_EQ(after - before, c.taken ? 1 : 0);
        // A taken program change selects a preset; one that falls through is an ordinary value.
        EXPECT_EQ(Float(fourth), c.taken ? 0.0f : 0.5f);
    }
}

TEST_F(ControllerParams, ProgramChangeWithoutBrowserIsRefused)
{
    controller->Start(false, false);
    // Everything but the browser is in place, so the refusal comes from the missing browser and
    // not from a missing preset manager.
    EXPECT_EQ(SetNormalized(Id("VST_ProgramChange_0"), 0.5), kResultFalse);
    EXPECT_EQ(LogCount("The preset Browser Controller hasn't been created yet"), 1u);
}

TEST_F(ControllerParams, PresetLoadingRefusesHostValues)
{
    controller->Start(false);
    // The loading state is set and cleared on the message thread, around a host value that arrives
    // in between. That value is dropped, not kept for later, so the default is still there
    // afterwards.
    OnMessageThread([&] { controller->mPresetManager->SetPresetLoading(0, true); });
    EXPECT_EQ(SetNormalized(Id("Cutoff"), 0.25), kResultFalse);
    OnMessageThread([&] { controller->mPresetManager->SetPresetLoading(0, false); });
    EXPECT_EQ(Float(Id("Cutoff")), 0.5f);
    EXPECT_EQ(LogCount("Preset is loading : do not process host event."), 1u);
}

TEST_F(ControllerParams, ListenerOriginsAreHandedOutTenTwelveFourteen)
{
    Recorder a;
    Recorder b;
    Recorder c;
    const std::uint32_t cutoff = Id("Cutoff");
    // One counter serves all parameters and goes up by two for each registration, whichever
    // parameter it is for. The values continue from 12 to 14 when the parameter changes.
    EXPECT_EQ(Listen(cutoff, a), 10);
    EXPECT_EQ(Listen(cutoff, b), 12);
    EXPECT_EQ(Listen(Id("Block"), c), 14);
    // An unknown id still consumes an origin.
    Recorder nobody;
    EXPECT_EQ(Listen(7000, nobody), 16);

    // 12 is the origin given to b. Listeners receive the sender's origin with the value, so one
    // can tell a change made under its own origin from another's.
    ASSERT_TRUE(Change(12, cutoff, 0.75f));
    ASSERT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(a.calls[0].origin, 12);
    EXPECT_EQ(a.calls[0].value.GetFloat(), 0.75f);
    Unlisten(cutoff, a);
    OnMessageThread([&] { controller->MoveParamListener(&b, cutoff, Id("Wave")); });
    // Nobody listens to Cutoff any more, since a was removed and b moved to Wave, so a's count
    // stays at 1 and b's last call is Wave's.
    ASSERT_TRUE(Change(2, cutoff, 0.5f));
    ASSERT_TRUE(Change(2, Id("Wave"), 1.0f));
    EXPECT_EQ(a.calls.size(), 1u);
    ASSERT_EQ(b.calls.size(), 2u);
    EXPECT_EQ(b.calls[1].id, Id("Wave"));
    Unlisten(Id("Wave"), b);
    Unlisten(Id("Block"), c);
}

// Which way each origin sends a change: the host (performEdit; for a learned controller's and the
// macro manager's, a gesture once the call returned), the engine queue (here without an engine,
// so the attempt is logged), the listeners.
TEST_F(ControllerParams, OriginsDecideWhereAChangeGoes)
{
    // Initialised, since otherwise changes other than those of forced parameters would not be
    // forwarded and the columns for host and engine could not be told apart.
    controller->Start(true);
    const std::uint32_t cutoff = Id("Cutoff");
    const std::uint32_t block = Id("Block");
    const std::uint32_t part = Id("Cutoff", 1);
    const std::uint32_t forced = Id("Forced");
    struct Case
    {
        std::int32_t origin;
        std::uint32_t id;
        bool toHost;
        bool toEngine;
        bool notified;
        bool result;
    };
    // A host parameter of slot 0 goes to the handler and never to the engine queue, while part and
    // internal parameters go to the queue instead. Origin 1 and origin 4 store without telling
    // listeners, and origin 6 tells them but answers false. "Forced" goes to the host even for
    // origins 0 and 1.
    const Case cases[] = {
        {0, cutoff, false, false, true, true},   {1, cutoff, false, false, false, true},
        {2, cutoff, true, false, true, true},    {3, cutoff, false, false, true, true},
        {4, cutoff, false, false, false, true},  {5, cutoff, false, false, true, true},
        {6, cutoff, false, false, true, false},  {7, cutoff, false, false, true, true},
        {8, cutoff, false, false, true, true},   {9, cutoff, true, false, true, true},
        {10, cutoff, true, false, true, true},   {24, cutoff, true, false, true, true},
        {2, part, false, true, true, true},      {0, part, false, false, true, true},
        {10, part, false, true, true, true},     {2, block, false, true, true, true},
        {3, block, false, false, true, true},    {0, forced, true, false, true, true},
        {1, forced, true, false, false, true},   {6, forced, false, false, true, false},
    };
    // Rounds alternate, 0.4 first and then 0.2. Round 8 (origin 7) sends the 0.2 Cutoff already
    // holds from round 6, as origin 6 stores nothing in between, and the listener is still
    // expected to hear it: equality does not suppress notifications here.
    const float values[] = {0.2f, 0.4f};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("origin " + std::to_string(c.origin) + " id " + std::to_string(c.id));
        Recorder recorder;
        Listen(c.id, recorder);
        const std::size_t performs = handler.Performs(c.id);
        // The log keeps growing through the test, so each round compares with the count taken
        // before its own change.
        const std::size_t pushes = LogCount("could not process internal paramdata (id:" + std::to_string(c.id) + ")");
        const bool data = (c.id & kInternalParamBit) != 0;
        ParamValue value(values[++round % 2]);
        if (data) {
            // The round number is the first byte and the rest are zero, so each block that is sent
            // differs from the ones before it.
            const std::uint8_t bytes[16] = {static_cast<std::uint8_t>(round)};
            value.SetData(bytes, sizeof(bytes));
        }
        EXPECT_EQ(Change(c.origin, c.id, value), c.result);
        // What the change posted for the host has reached it.
        OnMessageThread([] {});
        // toHost covers the direct performEdit. A change from origin 5 or 8 arrives as a later
        // gesture that contains one performEdit too, so both kinds count as one.
        const bool gesture = c.id == cutoff && (c.origin == 5 || c.origin == 8);
        EXPECT_EQ(handler.Performs(c.id) - performs, c.toHost || gesture ? 1u : 0u);
        EXPECT_EQ(LogCount("could not process internal paramdata (id:" + std::to_string(c.id) + ")") - pushes,
                  c.toEngine ? 1u : 0u);
        EXPECT_EQ(recorder.calls.size(), c.notified ? 1u : 0u);
        if (!recorder.calls.empty()) {
            EXPECT_EQ(recorder.calls[0].origin, c.origin);
        }
        Unlisten(c.id, recorder);
    }
}

// A learned controller (origin 5) and the macro manager (origin 8) move a host parameter: the
// host gets one gesture with the value the parameter holds once the call returned, several
// moves before it one gesture; its echo changes nothing; a load and a host change of its own
// (whose follow-ups reach the host by a restart) send no gesture; the engine gets nothing more.
TEST_F(ControllerParams, ALearnedControllerOrAMacroWriteReachesTheHostAsOneGesture)
{
    controller->Start(true);
    const std::uint32_t cutoff = Id("Cutoff");
    // Joins the kinds of Cutoff's edits from a given position on, so one complete gesture reads
    // "bpe" and two would read "bpebpe".
    const auto gestures = [&](std::size_t from) {
        std::string text;
        for (std::size_t k = from; k < handler.edits.size(); ++k)
            if (handler.edits[k].id == cutoff)
                text += handler.edits[k].what;
        return text;
    };
    for (const std::int32_t origin : {5, 8}) {
        SCOPED_TRACE("origin " + std::to_string(origin));
        const std::size_t before = handler.edits.size();
        // Both moves are made within one message-thread call, so the posted gesture cannot run
        // between them. It then carries the second value, 0.6 or 0.7, and the first one never
        // reaches the host.
        OnMessageThread([&] {
            controller->SetParamValue(origin, cutoff, ParamValue(0.3f));
            controller->SetParamValue(origin, cutoff, ParamValue(origin == 5 ? 0.6f : 0.7f));
        });
        OnMessageThread([] {});
        EXPECT_EQ(gestures(before), "bpe");
        // Guards the index below: the edit at before + 1 is the perform, between the begin and the
        // end.
        ASSERT_GE(handler.edits.size(), before + 2);
        EXPECT_FLOAT_EQ(static_cast<float>(handler.edits[before + 1].value), origin == 5 ? 0.6f : 0.7f);
        EXPECT_EQ(LogCount("could not process internal paramdata (id:" + std::to_string(cutoff) + ")"), 0u);
    }
    // The host's echo of the value it was sent.
    Recorder recorder;
    Listen(cutoff, recorder);
    // The parameter holds 0.7 as a float, which is not the same number as the double 0.7. For the
    // echo to count as unchanged, the match must be no finer than float precision.
    EXPECT_EQ(SetNormalized(cutoff, 0.7), kResultOk);
    EXPECT_TRUE(recorder.calls.empty());
    Unlisten(cutoff, recorder);

    std::size_t before = handler.edits.size();
    OnMessageThread([&] { controller->mPresetManager->SetPresetLoading(0, true); });
    Change(8, cutoff, 0.2f);
    OnMessageThread([&] { controller->mPresetManager->SetPresetLoading(0, false); });
    OnMessageThread([] {});
    EXPECT_EQ(gestures(before), "") << "a load's values";
    // A gesture waiting when a load begins carries no value of the sound the load replaces.
    OnMessageThread([&] {
        // Both steps sit in one call so that the load begins after the gesture is waiting but
        // before it can be delivered. Split into two calls, the gesture would already have gone
        // out.
        controller->SetParamValue(5, cutoff, ParamValue(0.25f));
        controller->mPresetManager->SetPresetLoading(0, true);
    });
    OnMessageThread([&] { controller->mPresetManager->SetPresetLoading(0, false); });
    OnMessageThread([] {});
    EXPECT_EQ(gestures(before), "") << "a gesture delivered during a load";
    before = handler.edits.size();
    // A part's parameter and an internal one with the same origin: neither is in the host's list,
    // so no edit of any id may be recorded.
    Change(5, Id("Cutoff", 1), 0.4f);
    Change(5, Id("CPU"), 0.4f);
    OnMessageThread([] {});
    EXPECT_EQ(handler.edits.size(), before) << "only the host's own parameters";
}

// The console's `set` reaches the host as one whole gesture, as a knob's move does.
TEST_F(ControllerParams, TheConsolesSetIsOneGestureForTheHost)
{
    controller->Start(true);
    const std::uint32_t cutoff = Id("Cutoff");
    ZephTest::ScratchFolder folder;
    std::string answer;
    const std::size_t before = handler.edits.size();
    OnMessageThread([&] {
        // Built inside the lambda so that the console is created, used and destroyed on the
        // message thread. The folder is declared outside and outlives it.
        ControllerConsole console(*controller, folder.Path().string());
        answer = console.SetParam(0, "Cutoff", "0.25n");
    });
    OnMessageThread([] {});
    EXPECT_NE(answer.find("0.25"), std::string::npos) << answer;
    std::string gesture;
    for (std::size_t k = before; k < handler.edits.size(); ++k)
        if (handler.edits[k].id == cutoff)
            gesture += handler.edits[k].what;
    EXPECT_EQ(gesture, "bpe") << answer;
    EXPECT_FLOAT_EQ(Float(cutoff), 0.25f);
}

TEST_F(ControllerParams, NothingIsForwardedBeforeInitialisationExceptForcedParameters)
{
    controller->Start(false);
    // Cutoff, the part's Cutoff and Forced get the same value. Change still answers true, so a
    // true result says the value was taken, not that anyone was told.
    ASSERT_TRUE(Change(2, Id("Cutoff"), 0.1f));
    ASSERT_TRUE(Change(10, Id("Cutoff", 1), 0.1f));
    ASSERT_TRUE(Change(2, Id("Forced"), 0.1f));
    EXPECT_EQ(handler.Performs(Id("Cutoff")), 0u);
    EXPECT_EQ(LogCount("could not process internal paramdata"), 0u);
    EXPECT_EQ(handler.Performs(Id("Forced")), 1u);
}

// A part's macro source that drives targets: the editor's move (a listener's origin) reaches the
// part's engine through the macro engine only; the controller's own move, and a source without
// targets, go to the engine as before.
TEST_F(ControllerParams, AnEditorMoveOfAPartsMacroSourceWithTargetsIsNotPushed)
{
    controller->Start(true);
    const std::uint32_t knob = Id("Knob", 1);
    const std::uint32_t cutoff = Id("Cutoff", 1);
    bool targets = true;
    // Reports the part's Cutoff as a source with targets too, so the last case shows that the
    // descriptor's mappable flag is needed as well. The lambda reads the targets variable by
    // reference, which lets each case switch it.
    controller->macroSourceWithTargets = [&](std::uint32_t id) { return targets && (id == knob || id == cutoff); };
    struct Case
    {
        std::int32_t origin;
        std::uint32_t id;
        bool withTargets;
        bool pushed;
    };
    const Case cases[] = {
        {10, knob, true, false}, {24, knob, true, false}, {2, knob, true, true},  {9, knob, true, true},
        {10, knob, false, true}, {10, cutoff, true, true} /* not "mappable" */,
    };
    float value = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE("origin " + std::to_string(c.origin) + " id " + std::to_string(c.id));
        targets = c.withTargets;
        Recorder recorder;
        Listen(c.id, recorder);
        const std::string pushLine = "could not process internal paramdata (id:" + std::to_string(c.id) + ")";
        const std::size_t pushes = LogCount(pushLine);
        // Six steps from 0.1 reach about 0.7, so each case sends a new value that stays within
        // range.
        value += 0.1f;
        EXPECT_TRUE(Change(c.origin, c.id, ParamValue(value)));
        EXPECT_EQ(LogCount(pushLine) - pushes, c.pushed ? 1u : 0u);
        EXPECT_EQ(recorder.calls.size(), 1u) << "the listeners hear of it either way";
        Unlisten(c.id, recorder);
    }
}

TEST_F(ControllerParams, HostRefusingAnEditKeepsTheNewValue)
{
    controller->Start(true);
    // The handler still records the edit and then returns kResultFalse. The controller logs that
    // and does not roll the value back.
    handler.refuse = true;
    ASSERT_TRUE(Change(10, Id("Cutoff"), 0.3f));
    EXPECT_EQ(Float(Id("Cutoff")), 0.3f);
    EXPECT_EQ(LogCount("could not send vst param perform edit : id " + std::to_string(Id("Cutoff"))), 1u);
}

TEST_F(ControllerParams, NotifyOnlyOriginLeavesTheValueAndAnswersFalse)
{
    controller->Start(true);
    Recorder recorder;
    Listen(Id("Cutoff"), recorder);
    // False is this origin's normal answer and not a failure: the listener gets 0.9 while the
    // parameter stays at 0.5.
    EXPECT_FALSE(Change(6, Id("Cutoff"), 0.9f));
    EXPECT_EQ(Float(Id("Cutoff")), 0.5f);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].value.GetFloat(), 0.9f);
    EXPECT_EQ(recorder.calls[0].origin, 6);
    Unlisten(Id("Cutoff"), recorder);
}

TEST_F(ControllerParams, ValuesOfTheWrongKindOrSizeAreRefusedBeforeAnythingHappens)
{
    controller->Start(true);
    const auto bytes = [](std::size_t count, std::uint8_t fill) {
        ParamValue value;
        const std::vector<std::uint8_t> block(count, fill);
        value.SetData(block.data(), block.size());
        return value;
    };
    struct Case
    {
        const char* what;
        std::string name;
        ParamValue value;
        bool accepted;
    };
    // Four bytes are exactly the size of a float and are refused all the same, so the kind of
    // value is checked and not just its length. The accepted sizes show the limit: up to 16 bytes
    // for Block, and 20 for Var although it was declared with 16.
    const Case cases[] = {
        {"float into a data parameter", "Block", ParamValue(0.5f), false},
        {"bytes into a float parameter", "Cutoff", bytes(4, 1), false},
        {"20 bytes into 16", "Block", bytes(20, 2), false},
        {"16 bytes into 16", "Block", bytes(16, 3), true},
        {"8 bytes into 16", "Block", bytes(8, 4), true},
        {"20 bytes into a variable size", "Var", bytes(20, 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        const std::uint32_t id = Id(c.name);
        Listen(id, recorder);
        // Cleared for each case, so the modified state below can come from this one change alone.
        OnMessageThread([&] { controller->mPresetManager->SetModified(false); });
        EXPECT_EQ(Change(10, id, c.value), c.accepted);
        EXPECT_EQ(recorder.calls.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(controller->mPresetManager->IsModified(), c.accepted) << "a refused value marks nothing";
        if (c.accepted) {
            const std::uint8_t* stored = nullptr;
            std::uint64_t count = 0;
            OnMessageThread([&] { controller->GetParamValueBytes(id, count, stored); });
            // The parameter reports the length of what was written, not its declared size: after 8
            // bytes into Block the count is 8, not 16.
            EXPECT_EQ(count, c.value.GetByteCount());
        }
        Unlisten(id, recorder);
    }
    EXPECT_EQ(Float(Id("Cutoff")), 0.5f);
}

TEST_F(ControllerParams, EditsMarkThePresetModifiedOnlyWhenTheyMay)
{
    controller->Start(true);
    struct Case
    {
        const char* what;
        std::int32_t origin;
        std::string name;
        float value;
        bool marks;
    };
    // Origin 6 marks the preset although it stores nothing, and origins 1 and 3 do not although
    // they store. Whether a change marks the preset thus depends on origin, value and flags
    // together, not on whether the stored value moved.
    const Case cases[] = {
        {"editor change", 10, "Cutoff", 0.3f, true},
        {"host change", 0, "Wave", 1.0f, true},
        {"equal value", 10, "Cutoff", 0.5f, false},
        {"engine output", 3, "Cutoff", 0.3f, false},
        {"silent store", 1, "Cutoff", 0.3f, false},
        {"not-set-modified parameter", 10, "Quiet", 0.3f, false},
        {"notification only", 6, "Cutoff", 0.3f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnMessageThread([&] {
            // Origin 1 stores without marking or notifying, which gives each case a start at 0.5.
            // The flag is cleared after it, so the order would hold even if the store did mark.
            controller->SetParamValue(1, Id(c.name), ParamValue(0.5f));
            controller->mPresetManager->SetModified(false);
        });
        Change(c.origin, Id(c.name), c.value);
        EXPECT_EQ(controller->mPresetManager->IsModified(), c.marks);
    }
    // While the macro engine makes its first pass nothing marks the preset.
    OnMessageThread([&] { controller->mPresetManager->SetModified(false); });
    controller->mDontMarkModified = true;
    // The same origin and parameter marked the preset in the first case, so the flag set above is
    // the one thing that can hold it back here.
    Change(10, Id("Cutoff"), 0.9f);
    controller->mDontMarkModified = false;
    EXPECT_FALSE(controller->mPresetManager->IsModified());
}

TEST_F(ControllerParams, EditGesturesOpenOnlyForUndoableEdits)
{
    controller->Start(true);
    struct Case { const char* what; std::int32_t origin; std::string name; bool opens; };
    const Case cases[] = {
        {"editor edit", 10, "Cutoff", true},
        {"host's own", 0, "Cutoff", false},
        {"controller's own", 2, "Cutoff", false},
        {"stream parameter", 10, "Stream", false},
        {"not saved in presets", 10, "Quiet", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t id = Id(c.name);
        const auto edits = handler.edits.size();
        OnMessageThread([&] { controller->BeginEdit(c.origin, id); });
        // The undo system is asked between begin and end, while the gesture is open. Afterwards it
        // must be closed for each case, including those that never opened one.
        EXPECT_EQ(controller->GetUndoSystem().IsInGesture(id), c.opens);
        OnMessageThread([&] { controller->EndEdit(c.origin, id); });
        EXPECT_FALSE(controller->GetUndoSystem().IsInGesture(id));
        // One begin and one end, with no perform since no value was set. This holds for the
        // internal Stream parameter too, which the host's list does not contain.
        EXPECT_EQ(handler.edits.size() - edits, 2u) << "the host always hears the gesture";
    }
}

TEST_F(ControllerParams, NewMidiChannelFromTheEditorSilencesWhatSounds)
{
    controller->Start(true);
    const std::uint32_t firstNote = Id("KeyboardNote1");
    // Numbering starts at KeyboardNote1, so the offset 60 is KeyboardNote61 and 127 is
    // KeyboardNote128, the last. Two notes are held, one of them at the end of the range, so a
    // loop that stops early is noticed.
    ASSERT_TRUE(Change(2, firstNote + 60, 1.0f));
    ASSERT_TRUE(Change(2, firstNote + 127, 0.5f));
    Recorder soundsOff;
    // Registered after the notes were turned on, so the recorders see what the channel change
    // causes and nothing earlier.
    Listen(Id("VST3_CtrlAllSoundsOff"), soundsOff);
    Recorder note;
    Listen(firstNote + 60, note);

    // The controller's own channel change does not count as the editor's.
    ASSERT_TRUE(Change(2, Id("MIDI Channel"), 0.25f));
    EXPECT_TRUE(soundsOff.calls.empty());

    ASSERT_TRUE(Change(10, Id("MIDI Channel"), 0.5f));
    // The silencing is a pulse: 1 followed by 0, which returns the parameter to rest so that the
    // next one is a change again. Both the pulse and the note releases carry the controller's
    // origin 2, although the editor's origin 10 started them.
    ASSERT_EQ(soundsOff.calls.size(), 2u);
    EXPECT_EQ(soundsOff.calls[0].value.GetFloat(), 1.0f);
    EXPECT_EQ(soundsOff.calls[1].value.GetFloat(), 0.0f);
    EXPECT_EQ(soundsOff.calls[0].origin, 2);
    EXPECT_EQ(Float(firstNote + 60), 0.0f);
    EXPECT_EQ(Float(firstNote + 127), 0.0f);
    ASSERT_EQ(note.calls.size(), 1u);
    EXPECT_EQ(note.calls[0].origin, 2);
    Unlisten(Id("VST3_CtrlAllSoundsOff"), soundsOff);
    Unlisten(firstNote + 60, note);
}

TEST_F(ControllerParams, CallsFromOtherThreadsArePostedInOrder)
{
    controller->Start(true);
    ASSERT_FALSE(BaseController::IsOnMessageThread());
    // Called directly and not through Change, which would move the work to the message thread and
    // leave nothing to post. True comes back before the change has been applied there.
    EXPECT_TRUE(controller->SetParamValue(10, Id("Cutoff"), 0.125f));
    EXPECT_TRUE(controller->SetParamValue(10, Id("Cutoff"), 0.875f));
    OnMessageThread([] {}); // the queue is served in posting order
    EXPECT_EQ(Float(Id("Cutoff")), 0.875f);
}

// A Linux host calls from its own UI thread until it lends JUCE its run loop: the host reads its
// value back at once, and the rest of the change follows on the message thread.
TEST_F(ControllerParams, HostValuesFromAnotherThreadAreReadBackAtOnceAndAppliedInOrder)
{
    controller->Start(true);
    const std::uint32_t cutoff = Id("Cutoff");
    Recorder recorder;
    Listen(cutoff, recorder);
    ASSERT_FALSE(BaseController::IsOnMessageThread());
    // 0.625 is 5/8 and exact as a float, so reading it back as a double can be compared without
    // rounding.
    EXPECT_EQ(controller->setParamNormalized(cutoff, 0.625), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(cutoff), 0.625);
    OnMessageThread([] {});
    // The value was already readable before the message thread ran, yet the listener must still
    // hear of it, and just once. Storing early must not make the later step look like a change to
    // the same value.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].origin, 0);
    EXPECT_EQ(recorder.calls[0].value.GetFloat(), 0.625f);
    EXPECT_EQ(handler.Performs(cutoff), 0u);
    Unlisten(cutoff, recorder);
}

TEST_F(ControllerParams, MetadataChangesReachTheHostAndTheDescriptor)
{
    controller->Start(true);
    const std::uint32_t cutoff = Id("Cutoff");
    std::int32_t renamed = -1;
    std::int32_t same = -1;
    std::int32_t unknown = -1;
    OnMessageThread([&] {
        renamed = controller->RenameParam(cutoff, "Brightness");
        same = controller->RenameParam(cutoff, "Brightness");
        unknown = controller->RenameParam(7000, "Nothing");
        controller->SetParamUnit(cutoff, "ms-s");
        controller->SetParamDefault(cutoff, 0.125f);
    });
    EXPECT_EQ(renamed, kResultOk);
    // kResultOk is 0, the same number as the answers for an unchanged title and for an unknown id,
    // so the return value does not tell them apart. The restart count does: one for all five
    // calls, and for titles only.
    EXPECT_EQ(same, 0);
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(handler.restarts, std::vector<int32>{Vst::kParamTitlesChanged});
    const Vst::ParameterInfo info = controller->Container().getParameter(cutoff)->getInfo();
    EXPECT_EQ(Text(info.title), "Brightness");
    // The host's copy has the short unit, while the descriptor keeps the whole text "ms-s".
    EXPECT_EQ(Text(info.units), "ms");
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.125);
    EXPECT_EQ(controller->GetParamDescProxy().GetDescriptor(cutoff).mUnit, "ms-s");

    // An internal parameter is renamed without asking the host to restart.
    OnMessageThread([&] { renamed = controller->RenameParam(Id("CPU"), "Load"); });
    // A rename that needs no word to the host answers 1, and the restart list stays at the one
    // entry from before.
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(handler.restarts.size(), 1u);
}

// A parameter named after what it drives (a hardware control mapped to a macro) gets its own
// title back when it drives nothing named any more (an empty title).
TEST_F(ControllerParams, AnEmptyTitleGivesTheParameterItsOwnTitleBack)
{
    controller->Start(true);
    const std::uint32_t cutoff = Id("Cutoff");
    const std::string own = Text(controller->Container().getParameter(cutoff)->getInfo().title);
    // Two titles in a row, so that going back to the previous one ("Macro 1") would not pass for
    // restoring the parameter's own.
    OnMessageThread([&] {
        controller->SetParamTitle(cutoff, "Macro 1");
        controller->SetParamTitle(cutoff, "Pad");
    });
    EXPECT_EQ(Text(controller->Container().getParameter(cutoff)->getInfo().title), "Pad");
    OnMessageThread([&] { controller->SetParamTitle(cutoff, ""); });
    EXPECT_EQ(Text(controller->Container().getParameter(cutoff)->getInfo().title), own);
    // Never renamed: an empty title changes nothing.
    const std::uint32_t resonance = Id("Wave");
    // The id in "resonance" is that of Wave, which has not been retitled in this test.
    const std::string resonanceTitle = Text(controller->Container().getParameter(resonance)->getInfo().title);
    OnMessageThread([&] { controller->SetParamTitle(resonance, ""); });
    EXPECT_EQ(Text(controller->Container().getParameter(resonance)->getInfo().title), resonanceTitle);
}

TEST_F(ControllerParams, ReservedTablesAreBoundByName)
{
    struct Case { const char* what; std::uint32_t got; std::uint32_t expected; };
    // These calls take the slot first and the table index second. A missing name, an index past
    // the table and a slot that does not exist all give kNoParamId, so a caller cannot tell from
    // the answer which it was.
    const Case cases[] = {
        {"program change", controller->GetReservedVstParamId(0, 3), Id("VST_ProgramChange_0")},
        {"MIDI Channel", controller->GetReservedInternalParamId(0, 5), Id("MIDI Channel")},
        {"CPU", controller->GetReservedInternalParamId(0, 6), Id("CPU")},
        {"KeyboardNote1", controller->GetMandatoryParamId(0, 0), Id("KeyboardNote1")},
        {"absent GUI Size", controller->GetMandatoryParamId(0, 7), kNoParamId},
        {"index out of range", controller->GetReservedVstParamId(0, 20), kNoParamId},
        {"slot out of range", controller->GetReservedInternalParamId(3, 5), kNoParamId},
        {"part slot without the name", controller->GetReservedInternalParamId(1, 5), kNoParamId},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    // The argument order is the reverse of the id lookups above: index first, slot second. With
    // both as plain integers, a swap compiles and asks about another parameter.
    EXPECT_TRUE(controller->HasReservedVstParam(3, 0));
    EXPECT_FALSE(controller->HasReservedVstParam(5, 0));
    EXPECT_FALSE(controller->HasReservedVstParam(20, 0));
    EXPECT_TRUE(controller->HasReservedInternalParam(5, 0));
    EXPECT_FALSE(controller->HasReservedInternalParam(5, 1));
    EXPECT_FALSE(controller->HasReservedInternalParam(-1, 0));

    ParamInterface* channel = nullptr;
    OnMessageThread([&] { channel = controller->GetReservedInternalParam(5, 0); });
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetName(), "MIDI Channel");
    std::string vstError;
    std::string internalError;
    // A non-null marker that is never dereferenced, so that the null below is proved to be the
    // answer for an absent mandatory parameter. The two reserved lookups throw in the same
    // situation.
    ParamInterface* mandatory = reinterpret_cast<ParamInterface*>(1);
    // The exceptions are caught inside the lambda and kept as texts, so none of them leaves the
    // call that runs on the message thread.
    OnMessageThread([&] {
        try {
            controller->GetReservedVstParam(5, 0);
        } catch (const std::out_of_range& error) {
            vstError = error.what();
        }
        try {
            controller->GetReservedInternalParam(10, 0);
        } catch (const std::out_of_range& error) {
            internalError = error.what();
        }
        mandatory = controller->GetMandatoryParam(7, 0);
    });
    EXPECT_EQ(vstError, "ParamInterface for reserved vst Browse Preset not found");
    EXPECT_EQ(internalError, "ParamInterface for reserved internal index 10 not found");
    EXPECT_EQ(mandatory, nullptr);
    // 45 and 15 are the last entries of tables with 46 and 16 names. 20 is one past the end of the
    // host table and gives an empty text.
    EXPECT_STREQ(BaseController::GetMandatoryParamName(45), "Firmware Update");
    EXPECT_STREQ(BaseController::GetReservedInternalParamName(15), "PluginHostType");
    EXPECT_STREQ(BaseController::GetReservedVstParamName(20), "");
}

TEST_F(ControllerParams, EmptyAndBadSlots)
{
    bool bad = true;
    bool emptied = false;
    // Each flag starts at the opposite of what is expected. Slot 3 does not exist and is refused
    // with a log line, while instrument 0 for slot 1 is valid and means a slot without parameters.
    OnMessageThread([&] {
        bad = controller->CreateAndAddAllParameters(3, 0);
        emptied = controller->CreateAndAddAllParameters(1, 0);
    });
    EXPECT_FALSE(bad);
    EXPECT_EQ(LogCount("Bad slot id 3"), 1u);
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(controller->mSlots[1].mVstParameters.empty());
    EXPECT_TRUE(controller->mSlots[1].mInternalParameters.empty());
    std::size_t unset = 0;
    for (std::int32_t i = 0; i < 46; ++i)
        unset += controller->GetMandatoryParamId(1, i) == kNoParamId ? 1 : 0;
    for (std::int32_t i = 0; i < 20; ++i)
        unset += controller->GetReservedVstParamId(1, i) == kNoParamId ? 1 : 0;
    for (std::int32_t i = 0; i < 16; ++i)
        unset += controller->GetReservedInternalParamId(1, i) == kNoParamId ? 1 : 0;
    // 46 mandatory, 20 reserved host and 16 reserved internal entries make 82: emptying a slot has
    // to unbind every one, or a stale id would stay reachable by index.
    EXPECT_EQ(unset, 82u);
    EXPECT_EQ(controller->getParameterCount(), static_cast<int32>(Descriptors(0).GetVstParamCount())) << "slot 0 untouched";
}

TEST_F(ControllerParams, UnknownIdsAreLoggedAndThrownWhereTheInterfaceSaysSo)
{
    std::string error;
    bool set = true;
    OnMessageThread([&] {
        // GetParam has no value to report a missing parameter with, so it throws. SetParamValue
        // answers false, and GetParamFloat gives -1 and clears its flag.
        try {
            controller->GetParam(7000);
        } catch (const std::out_of_range& e) {
            error = e.what();
        }
        set = controller->SetParamValue(10, 7000, ParamValue(0.5f));
    });
    EXPECT_EQ(error, "ParamInterface 7000 not found");
    EXPECT_FALSE(set);
    // Both failing calls above log the error, hence at least two lines.
    EXPECT_GE(LogCount("Error on read parameters "), 2u);
    EXPECT_GE(LogCount("[LOG] ## inParamId = 7000"), 1u);
    // Starts true so that the false checked below must have been written by the call.
    bool changed = true;
    EXPECT_EQ(controller->GetParamFloat(7000, changed), -1.0f);
    EXPECT_FALSE(changed);
}

} // namespace
