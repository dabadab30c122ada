/*
 * Checks how single items, item series and named item lists in a description turn into discrete
 * parameters, with their texts, processor values, defaults and parse errors. A test assembles XML
 * with Description, loads it through the fixture and looks parameters up by name; Load is expected
 * to answer 1 on success and 2 on a parse error. Where a test covers both, the good description is
 * loaded and examined first, because ExpectFailure resets the loaded state and the log.
 */
#include "LoaderTestSupport.h"

using namespace Kestova::WrapperLib;
using LoaderTest::Description;

namespace {

class Items : public LoaderTest::Fixture
{
protected:
    std::vector<std::string> Texts(const std::string& name) { return Named(name).GetItemTexts(); }
    std::vector<std::int32_t> Values(const std::string& name) { return Named(name).GetItemValues(); }

    // Loads `xml`, expecting one parse error containing `message`.
    void ExpectFailure(const std::string& xml, const std::string& message)
    {
        // Clearing the state and the log first makes the count below cover this load alone, so the
        // helper can be called many times in one test.
        Reset();
        log.Clear();
        EXPECT_EQ(Load(xml), 2) << message;
        const auto errors = ParseErrors();
        // An assertion rather than an expectation, because errors[0] is read next. It leaves only
        // this helper, so the calling test goes on with its next case.
        ASSERT_EQ(errors.size(), 1u) << message << "\n" << log.All();
        // The leading " : " pins the start of the message while its end stays open, so a caller
        // may pass just the first part of a long message.
        EXPECT_NE(errors[0].find(" : " + message), std::string::npos) << errors[0];
    }
};

// Without processorvalue attributes the items are numbered from 0, so this list can be merged into
// another and renumbered. kCoded has fixed values and can't.
const std::string kWaves = "<item_list name=\"Waves\"><item text=\"Sine\"/><item text=\"Saw\"/></item_list>";
const std::string kCoded = "<item_list name=\"Coded\"><item text=\"Low\" processorvalue=\"5\"/>"
                           "<item text=\"High\" processorvalue=\"9\"/></item_list>";

} // namespace

TEST_F(Items, NamedListsAreSharedOrRenumbered)
{
    const std::string vst =
        "<param name=\"Wave\"><item_list name=\"Waves\"/></param>"
        "<param name=\"Wave2\"><item_list name=\"Waves\"/></param>"
        "<param name=\"Code\"><item_list name=\"Coded\"/></param>"
        "<param name=\"More\" default_item=\"2\"><item text=\"Off\"/><item_list name=\"Waves\"/></param>";
    ASSERT_EQ(Load(Description(vst, "", kWaves + kCoded)), 1) << log.All();
    // Compares the list pointers, not the contents: a param whose only child is a list reference
    // gets the named list itself.
    EXPECT_EQ(Named("Wave").mItemList, Named("Wave2").mItemList) << "a single reference shares the list";
    EXPECT_EQ(Named("Wave").mDiscrete, 1);
    EXPECT_EQ(Values("Code"), (std::vector<std::int32_t>{5, 9}));
    EXPECT_EQ(Texts("More"), (std::vector<std::string>{"Off", "Sine", "Saw"}));
    // Mixing an own item with a list gives a merged list numbered afresh: Off is 0, and Sine and
    // Saw move from 0 and 1 to 1 and 2.
    EXPECT_EQ(Values("More"), (std::vector<std::int32_t>{0, 1, 2}));
    // default_item is a zero-based index, stored normalized: 2 of three items gives 2 / (3 - 1) =
    // 1.
    EXPECT_EQ(Named("More").mDefaultValue.GetFloat(), 1.0f);
    EXPECT_EQ(Named("Wave").mDefaultValue.GetFloat(), 0.0f) << "items without default_item start at the first";

    ExpectFailure(Description("<param name=\"X\"><item text=\"Off\"/><item_list name=\"Coded\"/></param>", "", kCoded),
                  "Can't use item_list with processor_value attributes when it's not the only node.");
    // No param refers to list A, yet its unknown reference to B still fails the load.
    ExpectFailure(Description("<param name=\"A\"/>", "",
                              "<item_list name=\"A\"><item_list name=\"B\"/></item_list>" + kWaves),
                  "Item List B not existing");
    ExpectFailure(Description("<param name=\"A\"/>", "", kWaves + kWaves), "Duplicated Item List name Waves");
}

TEST_F(Items, ProcessorValuesOfSingleItems)
{
    // A param that isn't transmitted to the processor may leave a processorvalue out. B then gets
    // its index, 1, and one log entry; the same items without that flag fail below. The text of
    // 256 characters is the longest accepted, as 257 is refused further down.
    const std::string vst = "<param name=\"Mixed\" transmittedtoprocessor=\"0\"><item text=\"A\" processorvalue=\"10\"/>"
                            "<item text=\"B\"/></param>"
                            "<param name=\"Whole\"><item text=\"A\" processorvalue=\"3.0\"/></param>"
                            "<param name=\"Long\"><item text=\"" + std::string(256, 'x') + "\"/></param>";
    ASSERT_EQ(Load(Description(vst)), 1) << log.All();
    EXPECT_EQ(Values("Mixed"), (std::vector<std::int32_t>{10, 1}));
    EXPECT_EQ(log.Count("B uses item without specifying the value for the processor"), 1u) << log.All();
    // What counts is the value, not the spelling: "3.0" is whole and becomes 3, while 2.5 and the
    // too large 99999999999 are refused below with the same message.
    EXPECT_EQ(Values("Whole"), (std::vector<std::int32_t>{3}));
    // One explicit value is enough to end automatic numbering for the whole list.
    EXPECT_FALSE(Named("Mixed").mItemList->automaticValues);

    ExpectFailure(Description("<param name=\"Sent\"><item text=\"A\" processorvalue=\"10\"/><item text=\"B\"/></param>"),
                  "Attribute (processorvalue) required not defined");
    ExpectFailure(Description("<param name=\"Half\"><item text=\"A\" processorvalue=\"2.5\"/></param>"),
                  "Half uses a non int discrete value, the items should be mapped to int values for the processor");
    ExpectFailure(Description("<param name=\"Huge\"><item text=\"A\" processorvalue=\"99999999999\"/></param>"),
                  "Huge uses a non int discrete value");
    ExpectFailure(Description("<param name=\"L\"><item text=\"" + std::string(257, 'y') + "\"/></param>"),
                  "Item too long " + std::string(257, 'y'));
    // text is required for a single item only; a series with 'from' can do without it, since its
    // numbers serve as texts.
    ExpectFailure(Description("<param name=\"T\"><item/></param>"), "Attribute (text) required not defined");
}

TEST_F(Items, Series)
{
    // A series runs from 'from' to 'to' with both ends included, or takes nb values spaced by
    // step. The text is put in front of each number.
    const std::string vst =
        "<param name=\"Up\"><item from=\"1\" to=\"4\" text=\"Step \"/></param>"
        "<param name=\"Down\"><item text=\"Off\"/><item from=\"4\" to=\"1\" text=\"Step \"/></param>"
        "<param name=\"Quarters\"><item from=\"0.25\" nb=\"3\" step=\"0.25\"/></param>"
        "<param name=\"Whole\"><item from=\"2\" nb=\"3\" step=\"2\"/></param>"
        "<param name=\"Big\"><item from=\"1000000\" nb=\"2\" step=\"0.5\"/></param>"
        "<param name=\"SameA\"><item from=\"1\" to=\"3\" text=\"V\" first-processor-value=\"10\"/></param>"
        "<param name=\"SameB\"><item from=\"1\" to=\"3\" text=\"V\" first-processor-value=\"20\"/></param>"
        "<param name=\"Empty\"><item from=\"0\" nb=\"0\"/><item text=\"Only\"/></param>"
        "<param name=\"Constant\"><item from=\"1\" to=\"Count\"/></param>";
    ASSERT_EQ(Load(Description(vst, "", "<constants><double name=\"Count\" value=\"3\"/></constants>")), 1) << log.All();
    EXPECT_EQ(Texts("Up"), (std::vector<std::string>{"Step 1", "Step 2", "Step 3", "Step 4"}));
    EXPECT_EQ(Values("Up"), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Texts("Down"), (std::vector<std::string>{"Off", "Step 4", "Step 3", "Step 2", "Step 1"}));
    // Processor values follow the position in the list, so they rise even though the numbers in
    // the texts fall.
    EXPECT_EQ(Values("Down"), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Texts("Quarters"), (std::vector<std::string>{"0.25", "0.5", "0.75"}));
    EXPECT_EQ(Texts("Whole"), (std::vector<std::string>{"2", "4", "6"}));
    // Texts keep six significant digits, so 1000000 and 1000000.5 read the same. Equal texts
    // within a list are accepted.
    EXPECT_EQ(Texts("Big"), (std::vector<std::string>{"1e+06", "1e+06"}));
    // Series with the same range and text share one list, and the first one built decides the
    // values. SameB therefore gets 10 to 12 although it asks for 20.
    EXPECT_EQ(Named("SameA").mItemList, Named("SameB").mItemList) << "the first-processor-value is not part of the key";
    EXPECT_EQ(Values("SameB"), (std::vector<std::int32_t>{10, 11, 12}));
    // A count of zero adds nothing and is no error, whereas a negative count is refused in the
    // next test.
    EXPECT_EQ(Texts("Empty"), (std::vector<std::string>{"Only"}));
    EXPECT_EQ(Texts("Constant"), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(Items, SeriesThatCannotBeBuilt)
{
    struct Case
    {
        const char* item;
        std::string message;
    };
    // Each entry breaks one rule. 'to' includes both ends, so 0 to 2000000000 makes 2000000001
    // items, and an nb of 4000000000 doesn't fit a signed 32-bit integer. In the last entry x
    // names no constant, so the expression itself fails.
    const Case cases[] = {
        {"<item from=\"1\" to=\"3\" nb=\"2\"/>", "S: 'to' and 'nb' are mutually exclusive."},
        {"<item from=\"1\" to=\"3\" step=\"2\"/>", "S: 'to' and 'step' can't be used together. Use 'step' and 'nb' instead."},
        {"<item from=\"1\"/><item text=\"x\"/>", "S: 'from' requires 'to' or 'nb'."},
        {"<item from=\"0\" nb=\"-1\"/>", "S: Bad nb in item series: -1"},
        {"<item from=\"0\" nb=\"4000000000\"/>", "S: Bad nb in item series: 4000000000"},
        {"<item from=\"0\" to=\"2000000000\"/>", "S: item series too long: 2000000001 items"},
        {"<item from=\"x\" to=\"3\"/>", "Unknown character in expression x"},
    };
    for (const Case& c : cases)
        ExpectFailure(Description(std::string("<param name=\"S\">") + c.item + "</param>"), c.message);
}

TEST_F(Items, DefaultItems)
{
    ASSERT_EQ(Load(Description("<param name=\"One\" default_item=\"0\"><item text=\"Only\"/></param>"
                               "<param name=\"Four\" default_item=\"2\"><item from=\"1\" to=\"4\"/></param>"
                               "<param name=\"Override\" default_item=\"2\" defaultvalnorm=\"0.1\"><item from=\"1\" to=\"4\"/></param>")),
              1)
        << log.All();
    // With a single item the divisor, count - 1, would be zero; the expected default is plain 0.
    EXPECT_EQ(Named("One").mDefaultValue.GetFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Named("Four").mDefaultValue.GetFloat(), 2.0f / 3.0f);
    // The reset value follows the default item when the param sets none of its own.
    EXPECT_FLOAT_EQ(Named("Four").mResetValue, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(Named("Override").mDefaultValue.GetFloat(), 0.1f) << "the default attributes come after the items";
    // Valid indexes for four items are 0 to 3, so the item count itself is already out of range.
    ExpectFailure(Description("<param name=\"P\" default_item=\"4\"><item from=\"1\" to=\"4\"/></param>"),
                  "P: default_item 4 invalid. Parameter has 4 discrete values.");
}

TEST_F(Items, VersionedLists)
{
    // A version attribute may name a string constant, here Later, instead of spelling the number
    // out.
    const std::string lists = kWaves + "<item_list name=\"More\"><item text=\"A\"/><item text=\"B\"/><item text=\"C\"/></item_list>"
                              "<constants><string name=\"Later\" value=\"1.10.0\"/></constants>";
    ASSERT_EQ(Load(Description("<param name=\"V\"><item_list name=\"Waves\" version=\"1.2.0\"/>"
                               "<item_list name=\"More\" version=\"Later\"/></param>",
                               "", lists)),
              1)
        << log.All();
    const ParamDescriptor& v = Named("V");
    ASSERT_EQ(v.mVersionedEntries.size(), 2u);
    // Versions compare part by part as numbers, so 1.10.0 comes after 1.2.0. Compared as text the
    // order would be reversed and this description refused.
    EXPECT_EQ(v.mVersionedEntries[1].version, (Version{1, 10, 0}));
    EXPECT_EQ(v.GetItemCount(), 3u) << "the last version's list is current";

    // A version may have two parts. 1.2 followed by 1.1.9 goes backwards, and entries have to be
    // listed in rising order.
    ExpectFailure(Description("<param name=\"V\"><item_list name=\"Waves\" version=\"1.2\"/>"
                              "<item_list name=\"Waves\" version=\"1.1.9\"/></param>",
                              "", kWaves),
                  "Versionned item lists must be ordered by version number");
    ExpectFailure(Description("<param name=\"V\"><item_list name=\"Waves\" version=\"1.2\"/><item text=\"x\"/></param>", "",
                              kWaves),
                  "V: can't have versionned item_list and normal items in the same param.");
    // Versions are accepted on references directly inside a param, not on those within a named
    // list.
    ExpectFailure(Description("<param name=\"A\"/>", "",
                              kWaves + "<item_list name=\"Nested\"><item text=\"a\"/><item_list name=\"Waves\" version=\"1.0.0\"/></item_list>"),
                  "Nested: can't have versionned item_list inside another item_list.");
}

TEST_F(Items, BlockNameLists)
{
    const std::string lists = "<item_list name=\"Names\"><item text=\"Low\"/><item text=\"High\"/></item_list>"
                              "<item_list name=\"Shown\"><item text=\"Low band\"/><item text=\"High band\"/></item_list>";
    ASSERT_EQ(Load(Description("<block name=\"Band\" nbblock=\"2\" name_list=\"Names\" display_name_list=\"Shown\">"
                               "<param name=\"Gain\"/></block>",
                               "", lists)),
              1)
        << log.All();
    // name_list supplies the prefix of the parameter name, joined by an underscore, and
    // display_name_list the visible prefix, joined by a space.
    EXPECT_EQ(Named("High_Gain").mDisplayName, "High band Gain");
    // The list needs one name for each block instance: two names can't serve nbblock 3.
    ExpectFailure(Description("<block name=\"Band\" nbblock=\"3\" name_list=\"Names\"><param name=\"G\"/></block>", "", lists),
                  "item_list Names has 2 values but block Band expects 3");
    ExpectFailure(Description("<block name=\"Band\" nbblock=\"2\" name_list=\"Nothing\"><param name=\"G\"/></block>"),
                  "can't find item_list Nothing for block Band");
}
