// The model built from a slot's parameters, the lookups over it, the contributions of mappings
// and the choice of default targets.
#include "MacroTestSupport.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/actions/SamplesManager/ISamplesManager.h"

#include <cstdint>
#include <sys/wait.h>
#include <unistd.h>

namespace MacrosTest {
namespace {

using Model = Fixture;

// Strips the internal-parameter bit from an id and leaves the plain index. The tests store this
// index in the knob mappings, whose target is relative to the current slot, while macro mappings
// store the whole id. The cast comes first so that the mask works on an unsigned value.
std::uint32_t Index(std::int32_t id)
{
    return static_cast<std::uint32_t>(id) & ~kInternalParamBit;
}

TEST_F(Model, SlotEntriesHoldEveryMappingWithItsHelpersAndCurves)
{
    ASSERT_TRUE(Build(kKnobFamily)) << log.All();
    EXPECT_TRUE(log.Messages("parameters", "error").empty()) << log.All();
    const SlotMappingData& slot = manager->GetSlot(0);
    // Four macros and two knobs make the six mappables checked below. The vectors count from 0
    // while the parameter names count from 1, so element 2 is "__Macro3" and "Macro3_Name".
    ASSERT_EQ(slot.macroParams.size(), 4u);
    EXPECT_EQ(slot.macroParams[2], Id("__Macro3"));
    EXPECT_EQ(slot.macroNameParams[2], Id("Macro3_Name"));
    ASSERT_EQ(slot.mappables.size(), 6u);
    const MacroEntry& entry = slot.macros.at("Macro2_Mapped");
    ASSERT_EQ(entry.mappingParams.size(), 6u);
    // The sources run parallel to the mapping parameters. One macro drives all six of its
    // mappings, so its id is repeated six times; in the knob entry below each mapping has a source
    // of its own.
    EXPECT_EQ(entry.sources, std::vector<std::int32_t>(6, Id("__Macro2")));
    EXPECT_EQ(entry.amountParams[5], Id("Macro2_Amount6"));
    EXPECT_EQ(entry.maxValueParams[0], Id("Macro2_Max1"));
    // With four points per curve, the last X parameter of the second envelope is X4 and its first
    // Y parameter is Y1.
    EXPECT_EQ(entry.pointsPerEnvelope, 4);
    ASSERT_EQ(entry.envelopes.size(), 6u);
    EXPECT_EQ(entry.envelopes[1].envParam, Id("Macro2_Curve2"));
    EXPECT_EQ(entry.envelopes[1].pointXParams.back(), Id("Macro2_Curve2_X4"));
    EXPECT_EQ(entry.envelopes[1].pointYParams.front(), Id("Macro2_Curve2_Y1"));
    const MacroEntry& knobs = slot.macros.at("Knob_Mapped");
    EXPECT_EQ(knobs.sources, (std::vector<std::int32_t>{Id("Knob1"), Id("Knob2")}));
    // A mapping parameter belongs to its macro only within the macro's mapping count.
    MappableInfo macro1 = slot.mappables.at(Id("__Macro1"));
    // The macro has six mappings, so the number 6 still belongs to it and 7 does not, although
    // both names start the same way.
    EXPECT_TRUE(manager->MappingParamMatchesSource("Macro1_Mapped6", 0, macro1));
    EXPECT_FALSE(manager->MappingParamMatchesSource("Macro1_Mapped7", 0, macro1));
    EXPECT_EQ(StripTrailingDigits("__HW_Mapped__12"), "__HW_Mapped__");
    // A name made of digits alone comes back unchanged instead of being stripped to an empty
    // string.
    EXPECT_EQ(StripTrailingDigits("2024"), "2024");
}

TEST_F(Model, LookupsAnswerAsTheMappingsSay)
{
    ASSERT_TRUE(Build(kKnobFamily, true)) << log.All();
    const std::int32_t cutoff = Id("Cutoff");
    const std::int32_t macro2 = Id("__Macro2");
    const std::int32_t knob1 = Id("Knob1");
    const std::int32_t knob2 = Id("Knob2");
    // Answers the target of mapping k, counted from 0, or -1 when the manager reports none. The
    // start value of -7 shows up in a comparison if the manager reports success without writing
    // the target. The source's info is read from slot 0 even while slot 1 is current.
    const auto target = [&](std::int32_t source, std::int32_t k) {
        std::int32_t t = -7;
        const MappableInfo* info = &manager->GetSlot(0).mappables.at(source);
        return manager->GetMappingTarget(source, *info, t, k) ? t : -1;
    };

    // "any": the mapping holds a whole id.
    SetData("Macro1_Mapped1", 60005);
    EXPECT_EQ(target(Id("__Macro1"), 0), 60005);
    // "current" in slot 1: the index plus the slot's ids.
    SetData("Knob_Mapped1", 5, 1);
    manager->SetCurrentSlot(1);
    EXPECT_EQ(target(knob1, 0), 60005);
    // The remaining checks read slot 0's mappings, so the current slot has to be put back first.
    manager->SetCurrentSlot(0);

    std::int32_t t = -7;
    EXPECT_FALSE(manager->GetMappingForParam(Id("__Macro1"), t)) << "a macro has no single mapping";
    SetData("Macro2_Mapped2", cutoff);
    SetData("Macro2_Mapped5", cutoff);
    // The result holds one entry per mapping, not per source: mappings 2 and 5 of the same macro
    // both drive the cutoff, so the macro appears twice.
    EXPECT_EQ(manager->GetSourcesMappedTo(cutoff), (std::vector<std::int32_t>{macro2, macro2}));
    EXPECT_TRUE(manager->IsMappedParam(static_cast<std::uint32_t>(cutoff)));
    EXPECT_FALSE(manager->IsMappedParam(static_cast<std::uint32_t>(Id("Res"))));
    EXPECT_TRUE(manager->IsMacroMapped(1));
    EXPECT_FALSE(manager->IsMacroMapped(3));
    EXPECT_TRUE(manager->SourceHasTargets(macro2));
    EXPECT_FALSE(manager->SourceHasTargets(Id("__Macro3"))) << "every mapping empty";
    EXPECT_FALSE(manager->SourceHasTargets(cutoff)) << "not a source";

    // A knob mapped to macro 3 reports the macro's number.
    SetData("Knob_Mapped1", static_cast<std::int32_t>(Index(Id("__Macro3"))));
    std::int32_t position = 0;
    ASSERT_TRUE(manager->GetMacroPosition(knob1, position));
    EXPECT_EQ(position, 3);
    EXPECT_TRUE(manager->SourceTargetsMacro(knob1));
    EXPECT_FALSE(manager->SourceTargetsPlainParam(knob1));

    // Names: a knob is named after what it drives, behind its family's prefix for that slot.
    EXPECT_EQ(manager->GetParamDisplayName(knob2, true), "") << "unmapped";
    SetData("Knob_Mapped2", static_cast<std::int32_t>(Index(cutoff)));
    // The flag asks for the family's prefix, "Live " for slot 0. The knob has no name of its own
    // to show, which is why it answered an empty string while unmapped.
    EXPECT_EQ(manager->GetParamDisplayName(knob2, true), "Live Filter Cutoff");
    EXPECT_EQ(manager->GetParamDisplayName(knob2, false), "Filter Cutoff");
    EXPECT_TRUE(manager->SourceTargetsPlainParam(knob2));
    // A macro goes by its own name, and asking for the prefix adds nothing to it.
    EXPECT_EQ(manager->GetParamDisplayName(Id("__Macro4"), true), "Macro 4");
    std::int32_t found = -1;
    // The lookup by name takes the slot as its last argument and answers the whole id, although
    // the mapping holds only the index.
    ASSERT_TRUE(manager->GetMappingForParamName("Knob2", found, 0));
    EXPECT_EQ(found, cutoff);

    // The edited macro: 4 items.
    SetFloat("Macro Edited", 0.5f);
    EXPECT_EQ(manager->GetEditedMacroIndex(), 2);
    manager->SetEditedMacroIndex(3);
    // Items are counted from 0, so index 3 is the last of four and lands on the top of the
    // normalised range, 1.0.
    EXPECT_EQ(Float("Macro Edited"), 1.0f);
    EXPECT_EQ(params->calls.back().origin, 10);
}

TEST_F(Model, AChainOfSingleMappingsThatClosesIsCut)
{
    ASSERT_TRUE(Build(kKnobFamily)) << log.All();
    // The two knobs now drive each other, so a lookup that simply follows the chain from Knob1 to
    // Knob2 comes back to Knob1 and would never end.
    SetData("Knob_Mapped1", static_cast<std::int32_t>(Index(Id("Knob2"))));
    SetData("Knob_Mapped2", static_cast<std::int32_t>(Index(Id("Knob1"))));
    // Output still buffered at the fork would exist in both processes and could be printed twice,
    // so it is flushed first.
    std::fflush(nullptr);
    // The lookups run in a child process so that endless recursion or a hang cannot take the whole
    // test program down with it.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The parent waits below without a time limit and depends on the child ending, so the
        // child is bounded before the first lookup.
        BoundChildProcess();
        std::int32_t position = 0;
        const bool answered = manager->GetMacroPosition(Id("Knob1"), position);
        const std::string name = manager->GetParamDisplayName(Id("Knob1"), true);
        // Success means that no macro position was found and that the name is still not empty.
        // _exit leaves without running the exit handlers and the flushing of streams that belong
        // to the parent.
        _exit(!answered && !name.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit, so WIFEXITED is tested first.
    // Death by a signal is reported apart from a wrong answer.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << (WIFSIGNALED(status) ? "hung or crashed" : "wrong answer");
}

// Clearing a slot empties the other slots' mappings into it (a macro's whole id names its slot)
// and forgets the slot's own entries without writing them (a terminating controller writes
// nothing into slot 0's mappings).
TEST_F(Model, ClearingASlotEmptiesTheMappingsIntoIt)
{
    ASSERT_TRUE(Build(kKnobFamily, true)) << log.All();
    // The three values cover the three outcomes: 60003 is a whole id within slot 1, "Res" is a
    // whole id within slot 0, and 2 is an index that stays within the knob's own slot.
    SetData("Macro1_Mapped1", 60003);
    SetData("Macro1_Mapped2", Id("Res"));
    SetData("Knob_Mapped1", 2);
    // Reads the stored bytes from the parameter itself and not through the manager. That tells a
    // mapping that was overwritten with -1 from one the manager has merely forgotten.
    const auto raw = [&](const std::string& name) {
        std::int32_t v = 0;
        std::memcpy(&v, params->Param(name).GetValue().GetDataBytes(), sizeof(v));
        return v;
    };
    manager->ClearSlot(1);
    EXPECT_TRUE(manager->GetSlot(1).macros.empty());
    EXPECT_TRUE(manager->GetSlot(1).mappables.empty()) << "a part's sources go with it";
    EXPECT_EQ(raw("Macro1_Mapped1"), -1) << "the mapping into slot 1 is emptied";
    EXPECT_EQ(raw("Macro1_Mapped2"), Id("Res"));
    EXPECT_EQ(raw("Knob_Mapped1"), 2);
    std::int32_t target = 0;
    // The mapping has to resolve before slot 0 is cleared, or the failure expected afterwards
    // would prove nothing.
    ASSERT_TRUE(manager->GetMappingForParam(Id("Knob1"), target));
    manager->ClearSlot(0);
    EXPECT_FALSE(manager->GetMappingForParam(Id("Knob1"), target)) << "slot 0's entries are gone";
    EXPECT_EQ(raw("Knob_Mapped1"), 2) << "its own mappings are not written";
    // The two slots differ here: clearing slot 1 removed its mappables as well, while slot 0 loses
    // its mapping entries and keeps its mappables.
    EXPECT_FALSE(manager->GetSlot(0).mappables.empty()) << "slot 0's sources stay with the configuration";
}

TEST(PresetChecks, MacroAndHardwareMappingsOfAPreset)
{
    Kestova::JuceKestovaLib::PresetData preset;
    // Packs the four bytes of the number into a string, the form in which a preset keeps a
    // mapping. The length is passed explicitly because small numbers contain zero bytes: 12 would
    // otherwise be cut after its first byte on a little-endian machine.
    const auto data = [](std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), sizeof(v)); };
    EXPECT_FALSE(ParamMappingMgr::PresetHasMacroMappings(preset, 8));
    // A stored -1 is an empty mapping, so the mere presence of the entry does not count.
    preset.mStringValues["Macro7_Mapped3"] = data(-1);
    EXPECT_FALSE(ParamMappingMgr::PresetHasMacroMappings(preset, 8));
    preset.mStringValues["Macro7_Mapped3"] = data(12);
    EXPECT_TRUE(ParamMappingMgr::PresetHasMacroMappings(preset, 8));
    // The second argument limits which macros are looked at: with 4, an entry of macro 7 is
    // ignored.
    EXPECT_FALSE(ParamMappingMgr::PresetHasMacroMappings(preset, 4));
    Kestova::JuceKestovaLib::PresetData moved;
    // A stored macro value is enough for a positive answer, even with no mapping in the preset.
    moved.mValues["__Macro2"] = 0.25f;
    EXPECT_TRUE(ParamMappingMgr::PresetHasMacroMappings(moved, 4));

    preset.mStringValues["__HW_Mapped__4"] = data(7);
    // The same entry gives no answer for 0 and a positive one for 1 and 2, so the argument decides
    // whether the hardware entries are considered.
    EXPECT_FALSE(ParamMappingMgr::PresetHasHardwareMappings(preset, 0));
    EXPECT_TRUE(ParamMappingMgr::PresetHasHardwareMappings(preset, 1));
    EXPECT_TRUE(ParamMappingMgr::PresetHasHardwareMappings(preset, 2));
}

TEST_F(Model, ContributionsFollowAmountAndCurve)
{
    ASSERT_TRUE(Build(kKnobFamily)) << log.All();
    const std::int32_t macro = Id("__Macro1");
    std::int32_t mappingParam = -1;
    MappingAmountInfo info;
    ASSERT_TRUE(manager->GetMappingSlotInfo(macro, 0, mappingParam, info));
    EXPECT_EQ(mappingParam, Id("Macro1_Mapped1"));
    EXPECT_EQ(info.amountParam, Id("Macro1_Amount1"));
    EXPECT_EQ(info.curve.pointXParams.size(), 4u);
    // The index counts from 0, so 5 is the last valid mapping of six and 6 is refused.
    EXPECT_FALSE(manager->GetMappingSlotInfo(macro, 6, mappingParam, info)) << "past the mapping count";
    // The info is fetched again because the refused call above was handed the same object and may
    // have changed it.
    ASSERT_TRUE(manager->GetMappingSlotInfo(macro, 0, mappingParam, info));

    struct Case
    {
        const char* what;
        float amount;
        float source;
        std::vector<float> points; // x0 y0 x1 y1 ... (empty: the reset curve)
        float selector;            // the curve parameter: points in use
        const char* target;
        float expected;
    };
    const std::vector<float> peak{0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.2f};
    const std::vector<float> gate{0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f};
    // The amount acts as a factor of 2 * amount - 1: 0.5 gives 0, 1.0 gives 1, 0.0 gives -1 and
    // 0.75 gives 0.5. The peak curve at 0.75 lies halfway between (0.5, 1.0) and (1.0, 0.2), which
    // is 0.6, and the factor 0.5 makes it 0.3. The gate at 0.3 would interpolate to 0.6, but a
    // switch takes the value of the point to its left, 0.0; at 0.6 that point is (0.5, 1.0).
    const Case cases[] = {
        {"amount 0.5 adds nothing", 0.5f, 0.8f, {}, 0.25f, "Res", 0.0f},
        {"full amount, reset curve: the source value", 1.0f, 0.3f, {}, 0.25f, "Res", 0.3f},
        {"zero amount: the source value negated", 0.0f, 0.3f, {}, 0.25f, "Res", -0.3f},
        {"peak at 1.0: the last point", 0.75f, 1.0f, peak, 0.5f, "Res", 0.2f * 0.5f},
        {"peak at 0.75", 0.75f, 0.75f, peak, 0.5f, "Res", 0.6f * 0.5f},
        {"a switch steps below the middle", 1.0f, 0.3f, gate, 0.5f, "Switch", 0.0f},
        {"a switch steps above it", 1.0f, 0.6f, gate, 0.5f, "Switch", 1.0f},
        {"a plain target interpolates", 1.0f, 0.25f, gate, 0.5f, "Res", 0.5f},
    };
    for (const Case& c : cases) {
        // All cases write to the same parameters, so each starts from the reset. Cases without
        // points skip the loop below and keep the curve the reset wrote.
        manager->ResetMappingSlotParams(info);
        for (std::size_t p = 0; p < c.points.size() / 2; ++p) {
            SetFloat("Macro1_Curve1_X" + std::to_string(p + 1), c.points[2 * p]);
            SetFloat("Macro1_Curve1_Y" + std::to_string(p + 1), c.points[2 * p + 1]);
        }
        // The selector is written after the reset, which puts it back to 0.25. The value 0.5
        // brings three points into use, as many as the peak and the gate have.
        SetFloat("Macro1_Curve1", c.selector);
        SetFloat("Macro1_Amount1", c.amount);
        SetFloat("__Macro1", c.source);
        EXPECT_NEAR(manager->GetMappingContribution(info, Id(c.target)), c.expected, 1e-6f) << c.what;
    }
    // The last case left a mapping that contributes 0.5, so the zero here comes from the missing
    // target and not from the settings.
    EXPECT_EQ(manager->GetMappingContribution(info, -1), 0.0f);

    // The reset writes the neutral mapping.
    SetFloat("Macro1_Min1", 0.4f);
    manager->ResetMappingSlotParams(info);
    EXPECT_EQ(Float("Macro1_Amount1"), 1.0f);
    EXPECT_EQ(Float("Macro1_Min1"), 0.0f);
    EXPECT_EQ(Float("Macro1_Max1"), 1.0f);
    EXPECT_EQ(Float("Macro1_Curve1_X2"), 1.0f);
    EXPECT_EQ(Float("Macro1_Curve1"), 0.25f);

    // The records of a target: macro 1 before macro 3.
    SetData("Macro3_Mapped2", Id("Res"));
    SetData("Macro1_Mapped1", Id("Res"));
    std::vector<MappingAmountInfo> records;
    manager->GetAllMappablesAndAmountsForMapped(Id("Res"), records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].source, macro);
    EXPECT_EQ(records[1].source, Id("__Macro3"));
    // The amount belongs to the mapping that hit the target: the second mapping of macro 3 brings
    // its second amount.
    EXPECT_EQ(records[1].amountParam, Id("Macro3_Amount2"));
}

TEST_F(Model, DefaultTargetsFollowTheirConditions)
{
    ASSERT_TRUE(Build(kKnobFamily)) << log.All();
    SetFloat("Wave", 0.6f); // item 2 of 4
    SetFloat("Res", 0.3f);
    DefaultTarget target;
    target.name = "Own";
    // The curve maximum serves as a marker. The target's own curve carries 0.5 and those of the
    // conditions carry 0.9, so the result shows whose curve came along with the name.
    target.curve.max = "0.5";
    const auto condition = [](const std::string& ifParam, const std::string& param) {
        TargetCondition c;
        c.ifParam = ifParam;
        c.param = param;
        c.curve.max = "0.9";
        return c;
    };
    struct Case
    {
        const char* what;
        std::vector<TargetCondition> conditions;
        const char* chosen;
        bool error;
    };
    // The text "1" in place of a parameter name is a test that holds without any lookup, and it
    // logs no error.
    TargetCondition always = condition("1", "Always");
    TargetCondition waveIs2 = condition("Wave", "Two");
    waveIs2.discreteValue = 2.0f;
    TargetCondition waveIs3 = condition("Wave", "Three");
    waveIs3.discreteValue = 3.0f;
    TargetCondition waveIs3Else = waveIs3;
    // An else name ends the search when its test fails: the condition placed after it in the case
    // below would hold, yet "Other" is chosen, together with the failing condition's curve.
    waveIs3Else.elseParam = "Other";
    TargetCondition resAbove = condition("Res", "High");
    // Res is exactly 0.3, so this case fixes that the bound itself counts as greater.
    resAbove.greaterThan = 0.3f;
    TargetCondition resBelowAndWave = condition("Res", "LowWave");
    // Both clauses have to hold. Res at 0.3 is below 0.5, but Wave stands on item 2, which the
    // second clause excludes, so the target's own name remains.
    resBelowAndWave.lessThan = 0.5f;
    resBelowAndWave.andIfParam = "Wave";
    resBelowAndWave.andNotDiscreteValue = 2.0f;
    // No parameter has this name. The search logs an error and falls back to the target's own name
    // without trying the condition that always holds behind it.
    TargetCondition unknown = condition("Nothing", "Lost");
    unknown.value = 1.0f;
    const Case cases[] = {
        {"always", {always}, "Always", false},
        {"a discrete test that holds", {waveIs2}, "Two", false},
        {"a failing test passes to the next", {waveIs3, waveIs2}, "Two", false},
        {"a failing test with else", {waveIs3Else, waveIs2}, "Other", false},
        {"every test fails", {waveIs3}, "Own", false},
        {"greater than holds at the bound", {resAbove}, "High", false},
        {"the second clause fails", {resBelowAndWave}, "Own", false},
        {"an unknown parameter stops the search", {unknown, always}, "Own", true},
    };
    for (const Case& c : cases) {
        // The log is emptied for each case, or the error of one case would count for the following
        // ones.
        log.Clear();
        target.conditions = c.conditions;
        const auto [name, curve] = manager->ResolveDefaultTarget(target, 0);
        EXPECT_EQ(name, c.chosen) << c.what;
        EXPECT_EQ(curve.max, std::string(c.chosen) == "Own" ? "0.5" : "0.9") << c.what;
        EXPECT_EQ(!log.Messages("parameters", "error").empty(), c.error) << c.what;
    }

    // A sample object always holds an archived record; only a record that names a sample counts
    // as a loaded sample.
    TargetCondition sampleLoaded = condition("Sample", "Sampled");
    sampleLoaded.sampleActive = true;
    target.conditions = {sampleLoaded};
    using Sample = Kestova::JuceKestovaLib::ISamplesManager::AudioSample;
    Sample named;
    named.SetPath("Drums/Kick.wav");
    const struct
    {
        const char* what;
        std::string bytes;
        const char* chosen;
    } samples[] = {
        {"the empty record", Sample().Save(), "Own"},
        {"a record naming a sample", named.Save(), "Sampled"},
    };
    for (const auto& c : samples) {
        // Both records are written as raw bytes into the same parameter, so only their content can
        // make the two answers differ.
        SetBytes("Sample", c.bytes);
        EXPECT_EQ(manager->ResolveDefaultTarget(target, 0).first, c.chosen) << c.what;
    }
}

// In assignment mode a control that cannot be a target itself serves its own target; without one
// it takes the first assignable control of the selected slot that has no target yet, and drives it.
class PadModel : public Fixture
{
protected:
    void SetUp() override
    {
        // The flag has to be set before the base class's set-up runs, because the fixture is
        // prepared there.
        withPads = true;
        Fixture::SetUp();
    }
};

TEST_F(PadModel, AControlThatIsNoTargetServesItsTargetOrTakesAFreeControl)
{
    ASSERT_TRUE(Build(R"(<rootnode>
  <param name="Pad_Mapped" dest_slot="current"><dest name="Cutoff"/><dest name="Res"/></param>
</rootnode>)")) << log.All();
    const std::int32_t pad = Id("Pad");
    const std::int32_t padA = Id("PadA");
    const std::int32_t padB = Id("PadB");
    std::int32_t target = -1;
    // The shared variable is put back to -1 on each call, so a failed lookup cannot show the
    // target of an earlier one.
    const auto targetOf = [&](std::int32_t source) {
        target = -1;
        return manager->GetMappingForParam(source, target) ? target : -1;
    };

    // The pad has no target yet, so the call does more than answer: it also stores the mapping to
    // the first free control, as the next check shows.
    EXPECT_EQ(manager->UpdateAssignTarget(pad), padA);
    EXPECT_EQ(targetOf(pad), padA);
    manager->SetMapping(pad, Id("Cutoff"), 0);
    EXPECT_EQ(manager->UpdateAssignTarget(pad), Id("Cutoff"));
    // The first pad has a target of its own: the next free one is taken.
    manager->SetMapping(pad, -1, 0);
    manager->SetMapping(padA, Id("Res"), 0);
    EXPECT_EQ(manager->UpdateAssignTarget(pad), padB);
    EXPECT_EQ(targetOf(pad), padB);
    // None free: nothing changes.
    manager->SetMapping(pad, -1, 0);
    manager->SetMapping(padB, Id("Res"), 0);
    // With -1 no control is named, and the answer serves as the value to compare with. The call
    // for the pad has to answer the same and leave the pad unmapped, since both assignable
    // controls now have targets.
    const std::int32_t before = manager->UpdateAssignTarget(-1);
    EXPECT_EQ(manager->UpdateAssignTarget(pad), before);
    EXPECT_EQ(targetOf(pad), -1);
}

TEST_F(Model, SelectableTargetsComeFromTheFamilyPage)
{
    ASSERT_TRUE(Build(R"(<rootnode><param name="Knob_Mapped" dest_slot="current" prefix_slot0="Live ">
        <dest name="Cutoff"/><dest name="-"/><dest name="Missing"/><dest name="Res" selectable="0"/><dest name="Wave"/>
        </param></rootnode>)"))
        << log.All();
    // Of the five entries two remain, in page order: the dash, the name without a parameter and
    // the entry marked as not selectable are dropped. The plain name and the prefixed text are
    // kept side by side.
    const auto targets = manager->GetSelectableTargets(Id("Knob1"), true);
    std::vector<std::string> shown;
    for (const auto& t : targets)
        shown.push_back(t.name + "=" + t.shown);
    EXPECT_EQ(shown, (std::vector<std::string>{"Cutoff=Live Filter Cutoff", "Wave=Live Wave"}));
}

// A description whose curve parameter offers one point is refused at set-up.
TEST(CurveSetUp, ACurveOfOnePointIsRefused)
{
    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"description", "parameters"};
    // The descriptions live in instances shared by the whole process. They are destroyed here to
    // start empty and again at the end, so that the altered description does not reach other
    // tests.
    InstrumentParamDescArray::DestroyInstance();
    ProcessorDescriptors::DestroyInstance();
    std::string description = Description();
    const std::string curve = "<param name=\"Macro1_Curve1\" default_item=\"1\" is_mapping_amount_env_param=\"1\" mappable_param=\"__Macro1\" mapping_index=\"0\"><item text=\"1\"/><item text=\"2\"/><item text=\"3\"/><item text=\"4\"/></param>";
    // The text has to match the shared description character for character; if that description
    // changes, the assertion below stops the test instead of letting it run with the curve
    // unaltered.
    const auto at = description.find(curve);
    ASSERT_NE(at, std::string::npos);
    description.replace(at, curve.size(),
                        "<param name=\"Macro1_Curve1\" is_mapping_amount_env_param=\"1\" mappable_param=\"__Macro1\" "
                        "mapping_index=\"0\"><item text=\"1\"/></param>");
    ZephTest::WriteFile(folder.Path() / "one.xml", description);
    ContentLoader loader(0, {}, false);
    // Loading accepts the one-point curve, so the refusal tested here can only come from the
    // mapping manager.
    ASSERT_EQ(loader.Load(folder / "one.xml", nullptr), 1) << log.All();
    log.Clear();
    InstrumentParamDescProxy registry;
    ParamsTest::FakeController params(registry);
    ParamMappingMgr manager(&params, nullptr, &registry, nullptr);
    ZephTest::WriteFile(folder.Path() / "mapping.pref.xml", "<rootnode/>");
    // The folder has to be set and its mapping file written before the manager is initialised.
    Kestova::Resources::GetInstance()->SetResourcesFolder(folder.Path().string());
    manager.Init(nullptr, 51);
    // Stays empty when nothing is thrown, in which case the search for the message fails and so
    // does the test.
    std::string error;
    try {
        manager.InitializeSlot(0, 51);
    } catch (const Kestova::CException& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("a macro curve needs at least 2"), std::string::npos) << error << log.All();
    InstrumentParamDescArray::DestroyInstance();
    ProcessorDescriptors::DestroyInstance();
}

} // namespace
} // namespace MacrosTest
