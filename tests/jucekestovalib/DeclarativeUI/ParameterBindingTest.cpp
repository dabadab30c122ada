// Parameter binding of widgets: entries, the current parameter, discrete writes and checks, the
// parameter slots, edit gestures, rebinding, MIDI-learn records and parameter roles.

#include "SmartComponentTestSupport.h"
#include "XmlFixture.h"
#include "support/gui/GuiTestSupport.h"

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace SmartComponentTest;
using DeclarativeUITest::MessageOf;

// A binding of several parameters at once.
class MultiBound : public SmartComponent, public IViewControlled
{
public:
    // The base constructor already binds the first id, so its entry is cleared before
    // InitControllers binds the whole list. The list must not be empty, because front() on an
    // empty vector is undefined.
    MultiBound(IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids)
        : SmartComponent("Multi"), IViewControlled(generator, ids.front(), this)
    {
        ClearEntries();
        InitControllers(ids);
    }
    // Ids in the order the view was asked to refresh, repeats included, so tests can check both
    // the order and the number of refreshes.
    std::vector<std::int32_t> shown;
    std::vector<std::string> idChanges;
    void UpdateViewFromModel(std::int32_t id) override { shown.push_back(id); }
    void OnParamIdChanged(std::int32_t index, std::int32_t id) override
    {
        idChanges.push_back(std::to_string(index) + "->" + std::to_string(id));
    }
};

// A widget with a fixed list of roles, of which the caller binds some. The names and ids are
// parallel lists: names[i] is the role that receives ids[i], and a role left out of names stays
// unbound.
class RoleWidget : public SmartComponent, public IViewControlledWithParamList
{
public:
    RoleWidget(IParameterControllerGenerator* generator, std::size_t count, const std::vector<std::string>& roles,
               const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names)
        : SmartComponent("Filter Screen"), IViewControlledWithParamList(generator, this, count, roles, ids, names)
    {
    }
    void UpdateViewFromModel(std::int32_t) override {}
};

class ParamBinding : public ::testing::Test
{
protected:
    // Declared before the generator, which is constructed from it. Members are initialised in
    // declaration order, so swapping the two would hand the generator a table that does not exist
    // yet.
    FakeParameterTable table;
    FakeGenerator generator{table};
};

TEST_F(ParamBinding, OneIdGivesOneSelectedEntryWhoseControllerAnswersEveryId)
{
    BoundComponent knob("Knob", &generator, 7);
    ASSERT_EQ(knob.GetEntries().size(), 1u);
    EXPECT_TRUE(knob.GetEntries()[0].mSelected);
    EXPECT_EQ(knob.GetParameterController(-1).GetParamId(), 7u);
    EXPECT_EQ(knob.GetParameterController(12345).GetParamId(), 7u) << "an id no entry has: the first entry";
    knob.ClearEntries();
    // With no entries left there is no first entry to fall back on, so the lookup throws and names
    // the id it was asked for.
    EXPECT_EQ(MessageOf([&] { knob.GetParameterController(-1); }),
              "An IViewControlled does not have its IParameterController param_id -1");
}

TEST_F(ParamBinding, AfterSelectingTheThirdEveryLookupAndWriteGoesToIt)
{
    MultiBound widget(&generator, {10, 11, 12});
    widget.SelectParam(2);
    EXPECT_EQ(widget.GetCurrentParamIndex(), 2);
    // The selection outranks the id: 10 and 11 do have entries of their own, yet they answer with
    // 12 just as the unknown 99 does.
    for (const std::int32_t id : {-1, 10, 11, 12, 99})
        EXPECT_EQ(widget.GetParameterController(id).GetParamId(), 12u) << "id " << id;
    widget.SetValue(0.25f, false);
    // One write although three parameters are bound, because selecting the third leaves the others
    // out of it.
    ASSERT_EQ(table.CallsOf("set").size(), 1u);
    EXPECT_EQ(table.CallsOf("set")[0].id, 12u);
    // A single refresh is recorded for the selection and the non-notifying write together.
    EXPECT_EQ(widget.shown, (std::vector<std::int32_t>{12}));
}

TEST_F(ParamBinding, DiscreteWritesDivideByTheItemCountLessOne)
{
    struct Case
    {
        const char* name;
        std::int32_t items;
        std::int32_t item;
        float expected;
    };
    // The value is item / (items - 1): item 3 of 5 gives 3/4 = 0.75, and item 1 of 2 gives 1/1 =
    // 1. A single item would make the divisor 0, so that case pins the result to 0.
    const Case cases[] = {
        {"third of five", 5, 3, 0.75f},
        {"first of five", 5, 0, 0.0f},
        {"last of five", 5, 4, 1.0f},
        {"only item", 1, 0, 0.0f},
        {"second of two", 2, 1, 1.0f},
    };
    for (const Case& c : cases) {
        // The table is shared by the cases, so earlier calls are dropped to keep the count of one
        // write per case meaningful. The item count is set before the widget is built.
        table.calls.clear();
        table.itemCounts[3] = c.items;
        BoundComponent widget("Switch", &generator, 3);
        widget.SetDiscreteValue(3, c.item, true);
        ASSERT_EQ(table.CallsOf("set").size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(table.CallsOf("set")[0].value, c.expected) << c.name;
        EXPECT_TRUE(table.CallsOf("set")[0].notify) << c.name;
    }
}

TEST_F(ParamBinding, DiscreteChecksNameTheParameterAndTheComponent)
{
    table.names[4] = "Filter Cutoff";
    table.names[5] = "Filter Type";
    // Only parameter 5 gets an item count. Parameter 4 has none, which is what makes it fail the
    // discrete check below, while the check on 5 returns its count of 4.
    table.itemCounts[5] = 4;
    BoundComponent knob("Knob1", &generator, 4);
    BoundComponent selector("TypeSelector", &generator, 5);
    EXPECT_EQ(MessageOf([&] { knob.CheckParamIsDiscrete(4); }),
              "IViewControlled - The parameter Filter Cutoff(attached to Knob1) should be discrete but isn't, maybe "
              "you forgot to assign an item list for this parameter.");
    EXPECT_EQ(selector.CheckParamIsDiscrete(5), 4);
    EXPECT_EQ(MessageOf([&] { selector.CheckDiscreteNbValues(5, 3); }),
              "IViewControlled - The parameter Filter Type(attached to TypeSelector) have 4 discrete values but this "
              "not match to the component nb values (3)");
    EXPECT_EQ(MessageOf([&] { selector.CheckDiscreteNbValues(5, 4); }), "no exception");
}

TEST_F(ParamBinding, ResetParamIgnoresItsTextAndWritesTheCurrentParametersDefault)
{
    table.defaults = {{20, 0.1f}, {21, 0.9f}};
    struct Case
    {
        const char* name;
        std::int32_t current; // -1: no current parameter tracked
        float expected;
    };
    const Case cases[] = {{"no current: the first entry's", -1, 0.1f}, {"current second", 1, 0.9f}};
    for (const Case& c : cases) {
        table.calls.clear();
        // Both entries start out selected after InitControllers, so a reset reaches both of them.
        MultiBound widget(&generator, {20, 21});
        widget.SetCurrentParamIndex(c.current);
        ASSERT_TRUE(CallSlot<void()>(widget, "Parameter_NotifyAll")) << c.name;
        ASSERT_TRUE(CallSlot<void(const std::string&)>(widget, "ResetParam", std::string("ignored"))) << c.name;
        const auto sets = table.CallsOf("set");
        // The count covers both slot calls above. Each entry receives the current parameter's
        // default, not its own: with the second one current, parameter 20 is also set to 0.9
        // although its own default is 0.1.
        ASSERT_EQ(sets.size(), 2u) << c.name << ": every selected entry";
        for (const auto& set : sets)
            EXPECT_FLOAT_EQ(set.value, c.expected) << c.name << " entry " << set.id;
    }
}

TEST_F(ParamBinding, AGestureBracketsEveryWriteOfTheSelectedEntries)
{
    MultiBound widget(&generator, {30, 31});
    widget.BeginGesture();
    widget.SetValue(0.5f, true);
    widget.SetValue(0.6f, true);
    widget.EndGesture();
    // Parameter 31 is bound too but does not appear: SetValue and the gesture act on 30 alone,
    // unlike the ResetParam slot, which writes to both entries. The two writes share one begin and
    // one end.
    EXPECT_EQ(table.Gestures(), (std::vector<std::string>{"begin 30", "set 30 0.5", "set 30 0.6", "end 30"}));
    EXPECT_EQ(widget.shown, (std::vector<std::int32_t>{30, 30})) << "a notifying write refreshes the view";
}

TEST_F(ParamBinding, TitleAndTooltipsComeFromTheCurrentParameter)
{
    table.names[40] = "Attack";
    table.values[40] = 0.5f;
    BoundComponent knob("Knob", &generator, 40);
    std::string title;
    knob.IViewControlled::GetTitle(title, -1);
    EXPECT_EQ(title, "Attack");
    knob.SetParamTitle("Env Attack");
    knob.IViewControlled::GetTitle(title, -1);
    // A title set on the widget replaces the parameter's name as title. The name itself is still
    // reported separately, as mName in the tooltip record below.
    EXPECT_EQ(title, "Env Attack");
    // Starting with three records shows that the call replaces the list instead of appending to it
    // or filling only its first element.
    std::vector<TooltipRecord> records(3);
    knob.GetTooltipTexts(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mParamId, 40);
    EXPECT_EQ(records[0].mTitle, "Env Attack");
    EXPECT_EQ(records[0].mText, "0.5");
    EXPECT_EQ(records[0].mNumberText, "0.5");
    EXPECT_EQ(records[0].mName, "Attack");
    // White with alpha 0, so a fully transparent colour stands for having none.
    EXPECT_EQ(records[0].mColour.getARGB(), 0x00FFFFFFu);

    // The describing record: the tooltip's parameter (none named: -1), the title, the
    // description, no colour, no flag, and neither the value's number nor the name.
    table.descriptions[40] = "How fast the envelope rises";
    knob.GetTooltipNames(records);
    ASSERT_EQ(records.size(), 1u);
    // The value tooltip above carried the real id 40, whereas the describing record keeps -1
    // because the widget names no parameter for it.
    EXPECT_EQ(records[0].mParamId, -1);
    EXPECT_EQ(records[0].mTitle, "Env Attack");
    EXPECT_EQ(records[0].mText, "How fast the envelope rises");
    EXPECT_EQ(records[0].mColour.getARGB(), 0x00FFFFFFu);
    EXPECT_FALSE(records[0].mFlag);
    EXPECT_EQ(records[0].mNumberText, "");
    EXPECT_EQ(records[0].mName, "");
}

TEST_F(ParamBinding, TheDisplayNameIsTheTitleElseTheBoundParametersName)
{
    table.names = {{60, "Cutoff"}, {61, "Resonance"}};
    MultiBound widget(&generator, {60, 61});
    // The argument is an entry index, not a parameter id. -1 falls back to the first entry, and
    // once a title is set it wins whatever the index.
    EXPECT_EQ(widget.GetDisplayName(-1), "Cutoff");
    EXPECT_EQ(widget.GetDisplayName(1), "Resonance");
    widget.SetParamTitle("Filter");
    EXPECT_EQ(widget.GetDisplayName(1), "Filter");
    // This is -1 seen as an unsigned value: the widget names no parameter for its message.
    EXPECT_EQ(widget.GetMessageParamIndex(), 0xFFFFFFFFu);
}

// The message record: the main parameter (or the one the widget names), the display name as
// title, that parameter's description, no colour of its own, no flag and no further texts.
TEST_F(ParamBinding, TheValueMessageDescribesTheParameterTheWidgetNames)
{
    table.names = {{60, "Cutoff"}, {61, "Resonance"}};
    table.descriptions = {{60, "Where the filter starts to cut"}, {61, "The peak at the cutoff"}};
    table.values = {{60, 0.25f}, {61, 0.75f}};
    struct SecondNamed : MultiBound
    {
        using MultiBound::MultiBound;
        // Returns the entry index the test chooses. The starting value equals the base class's
        // answer, so the first half of the test exercises the default and the second half the
        // override.
        std::uint32_t GetMessageParamIndex() const override { return named; }
        std::uint32_t named = 0xFFFFFFFFu;
    };
    SecondNamed widget(&generator, {60, 61});
    std::vector<TooltipRecord> messages(2);
    widget.GetValueMessages(messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].mParamId, -1);
    EXPECT_EQ(messages[0].mTitle, "Cutoff");
    EXPECT_EQ(messages[0].mText, "Where the filter starts to cut");
    EXPECT_EQ(messages[0].mColour.getARGB(), 0x00FFFFFFu);
    EXPECT_FALSE(messages[0].mFlag);
    EXPECT_TRUE(messages[0].mNumberText.empty());
    EXPECT_TRUE(messages[0].mName.empty());

    widget.named = 1;
    widget.SetParamTitle("Filter");
    widget.GetValueMessages(messages);
    ASSERT_EQ(messages.size(), 1u);
    // The record carries the index the widget named, not the parameter's id 61. The description,
    // however, is looked up through that index and is the one of 61.
    EXPECT_EQ(messages[0].mParamId, 1);
    EXPECT_EQ(messages[0].mTitle, "Filter");
    EXPECT_EQ(messages[0].mText, "The peak at the cutoff");
}

TEST(SmartComponentDefaults, ShowAndHideIfPositive)
{
    struct Case
    {
        const char* name;
        bool showIfPositive;
        int value;
        bool visible;
    };
    const Case cases[] = {
        {"show 0 hides", true, 0, false},
        {"show 3 shows", true, 3, true},
        {"hide -1 shows", false, -1, true},
        {"hide 2 hides", false, 2, false},
    };
    for (const Case& c : cases) {
        SmartComponent component("c");
        // Starting from the opposite visibility means that a call which did nothing would fail the
        // case. 0 does not count as positive, and neither does -1.
        component.setVisible(!c.visible);
        if (c.showIfPositive)
            component.ShowIfPositive(c.value);
        else
            component.HideIfPositive(c.value);
        EXPECT_EQ(component.isVisible(), c.visible) << c.name;
    }
}

TEST_F(ParamBinding, OffsettingIdsRebindsEachEntryThenRefreshesInAscendingIdOrder)
{
    MultiBound widget(&generator, {100, 50, 70});
    // The callback gets the entry index and returns the amount to add: 100 + 1000 = 1100, 50 + 10
    // = 60 and 70 + 10 = 80.
    widget.OffsetParamIds([](std::int32_t index) { return index == 0 ? 1000 : 10; });
    EXPECT_EQ(widget.GetParamIdFromIdx(0), 1100);
    EXPECT_EQ(widget.GetParameterController(1100).GetParamId(), 1100u) << "the controller follows";
    // Id changes are reported in entry order, while the refreshes below are sorted by the new ids.
    // The first entry is thus reported first but refreshed last.
    EXPECT_EQ(widget.idChanges, (std::vector<std::string>{"0->1100", "1->60", "2->80"}));
    EXPECT_EQ(widget.shown, (std::vector<std::int32_t>{60, 80, 1100}));
}

TEST_F(ParamBinding, LookupsThatMissLogAndAnswerMinusOne)
{
    // Created before the widget so that the lines of the failing lookups are captured.
    ZephGuiTest::LogCapture log;
    MultiBound widget(&generator, {1, 2});
    EXPECT_EQ(widget.GetParamIdFromIdx(2), -1);
    // In this lookup -1 is simply a miss. It does not mean the first entry, as it does for
    // GetParameterController.
    EXPECT_EQ(widget.GetParamIdFromIdx(-1), -1);
    EXPECT_EQ(widget.GetParamIdxFromId(9), -1);
    EXPECT_TRUE(log.Contains("Cannot find index 2 on the parameter controller list (size:2)"));
    EXPECT_TRUE(log.Contains("Cannot find param id 9 on the parameter controller list (size:2)"));
}

TEST_F(ParamBinding, MidiAssignablesNeedAParentAndFollowTheirController)
{
    BoundComponent knob("Knob", &generator, 8);
    EXPECT_EQ(MessageOf([&] { knob.InitMidiAssignables(nullptr, nullptr); }), "Cannot have a parent null");
    // The second argument is the parent and must be set; the first may be null. The record is read
    // only after this call.
    knob.InitMidiAssignables(nullptr, &knob);
    const MidiAssignable& record = *knob.GetEntries()[0].mAssignable;
    EXPECT_TRUE(record.IsAssignable());
    EXPECT_EQ(record.GetParent(), &knob);
    // -1 for controller and channel means that nothing has been learned yet, although the record
    // is already assignable.
    EXPECT_EQ(record.GetAssignedController(), -1);
    EXPECT_EQ(record.GetAssignedChannel(), -1);
}

TEST_F(ParamBinding, ConstructionErrorsNameWhatIsMissing)
{
    EXPECT_EQ(MessageOf([&] { BoundComponent("Knob", nullptr, 1); }),
              "Init failed, ParameterController Generator is null for component Knob");
    // The widget is first built with a valid id, because an empty list would already break its
    // constructor. The error comes from the second InitControllers call.
    EXPECT_EQ(MessageOf([&] { MultiBound(&generator, {1}).InitControllers({}); }),
              "Init failed, no param id defined for componentMulti");
}

// ---- Roles ---------------------------------------------------------------------------------------

TEST_F(ParamBinding, RolesTakeTheIdsTheXmlBindsInAnyOrder)
{
    // The names pair with the ids by position, so C gets 501 and A gets 502. GetRoleIds answers in
    // role order A, B, C, hence 502, -1, 501.
    RoleWidget widget(&generator, 3, {"A", "B", "C"}, {501, 502}, {"C", "A"});
    EXPECT_EQ(widget.GetRoleIds(), (std::vector<std::int32_t>{502, -1, 501}));
    // The entry index of each role: A was bound second (1) and C first (0). The unbound B also
    // shows 0, so only its id of -1 tells it apart from a role that really uses entry 0.
    EXPECT_EQ(widget.GetRoleEntries(), (std::vector<std::uint32_t>{1, 0, 0}));
    // The number is the role index, so 1 is B, the role nothing was bound to.
    EXPECT_EQ(MessageOf([&] { widget.CheckRequiredParam("Filter Screen", 1); }),
              "Filter Screen: Missing required parameter 1.");

    struct Case
    {
        const char* name;
        std::int32_t entry;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {"entry 1 is role A's", 1, {42, -1, 501}},
        {"no role has entry 5", 5, {42, -1, 501}},
        // Role B is unbound and also records entry 0: only the role the XML bound follows it.
        {"entry 0 is role C's", 0, {42, -1, 43}},
    };
    // The cases run in order on one widget and their results add up. The id moves on only after a
    // case that uses it: 42 goes to A, 43 is offered to entry 5 and ignored, then 43 goes to C.
    std::int32_t id = 42;
    for (const Case& c : cases) {
        widget.OnParamIdChanged(c.entry, id);
        if (c.entry != 5)
            ++id;
        EXPECT_EQ(widget.GetRoleIds(), c.expected) << c.name;
    }
}

TEST_F(ParamBinding, RoleErrorsNameTheWidgetAndTheRole)
{
    // Z is not among the roles the widget declares. In the next check the count says 3 but only
    // two roles are given.
    EXPECT_EQ(MessageOf([&] { RoleWidget(&generator, 2, {"A", "B"}, {1}, {"Z"}); }),
              "Filter Screen : unsupported parameter Z");
    EXPECT_EQ(MessageOf([&] { RoleWidget(&generator, 3, {"A", "B"}, {1}, {"A"}); }),
              "Filter Screen : param count and param name incompatible");
}

} // namespace
