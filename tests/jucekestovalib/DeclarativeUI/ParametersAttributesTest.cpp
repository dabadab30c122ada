// The parameter binding written on a widget element, read through a builder's context: aliases
// before the lookup, the internal flag, "multi-param" patterns and their bounds, explicit list
// entries with their titles, the main parameter against the list, and the tooltip options.

#include "BuilderTestSupport.h"

#include "XmlFixture.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"

#include <gtest/gtest.h>

namespace {

using namespace BuilderTest;

// Each test parses a small element and has GetParametersAttributes turn it into a record, using
// the context of a builder that knows a few parameters and string constants. The constants are
// substituted into the text before a name is looked up. Reading can also change the context, since
// the multi-parameter form leaves its index behind. Build flags and constants stay on the builder,
// so later reads in the same test see them.
class ParameterAttributes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillParameters(parameters);
        for (int i = 1; i <= 3; ++i)
            parameters.Add(10 + i, {"Osc " + std::to_string(i) + " Level", {}, 0.0f, 0.0f});
        builder.GetContext().mStringConstants["PARAM_NAME"] = "Cutoff";
        builder.GetContext().mStringConstants["PARAM_IDX"] = "0";
    }

    ParametersAttributes Read(const std::string& element)
    {
        // The document is a member so that the node stays alive during the read. The next call
        // destroys it.
        document = DeclarativeUITest::ParseXml(element);
        return GetParametersAttributes(document->Root(), "W", builder.GetContext(), "param");
    }

    ParameterTable parameters;
    // Declared before the builder, which is given its address.
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
    std::unique_ptr<Kestova::XmlTextDocument> document;
};

TEST_F(ParameterAttributes, AliasesResolveBeforeTheLookup)
{
    const ParametersAttributes record = Read(R"(<w param="PARAM_NAME"/>)");
    EXPECT_EQ(record.mName, "Cutoff");
    EXPECT_EQ(record.mId, 1u);
    EXPECT_TRUE(record.mIds.empty());
}

TEST_F(ParameterAttributes, AnInternalParameterCarriesBit31)
{
    const ParametersAttributes record = Read(R"(<w param="Hidden"/>)");
    // Bit 31 on top of id 4.
    EXPECT_EQ(record.mId, 0x80000004u);
    EXPECT_TRUE(record.mInternal);
}

TEST_F(ParameterAttributes, MultiParamYieldsOneEntryPerIndexAndTheFirstAsMain)
{
    const ParametersAttributes record = Read(R"(<w multi-param="Osc PARAM_IDX Level" param-idx-min="1" param-idx-max="3"/>)");
    EXPECT_EQ(record.mIds, (std::vector<std::uint32_t>{11, 12, 13}));
    EXPECT_EQ(record.mTitles, (std::vector<std::string>{"Osc 1 Level", "Osc 2 Level", "Osc 3 Level"}));
    EXPECT_EQ(record.mId, 11u);
    // The loop leaves its last index, 3, in the context in place of the initial "0".
    EXPECT_EQ(builder.GetContext().mStringConstants.at("PARAM_IDX"), "3");
    EXPECT_EQ(builder.GetContext().mConstants.at("PARAM_MAX"), 3.0);

    EXPECT_TRUE(Read(R"(<w multi-param="Osc PARAM_IDX Level" param-idx-min="3" param-idx-max="1"/>)").mIds.empty());
}

TEST_F(ParameterAttributes, ListEntriesWithTitlesAndAMainParameterOutsideTheList)
{
    const ParametersAttributes record = Read(R"(<w param="Mode">
        <multiple_params param="Cutoff" title="cut"/>
        <params><multiple_params param="Osc 2 Level"/></params>
        <multiple_params param="Hidden" title="hid"/></w>)");
    EXPECT_EQ(record.mId, 3u);
    EXPECT_EQ(record.mIds, (std::vector<std::uint32_t>{1, 12, 0x80000004u}));
    // An entry without a title keeps its place with an empty one: a title's position is its entry's.
    EXPECT_EQ(record.mTitles, (std::vector<std::string>{"cut", "", "hid"}));
    // A position that also indexes mIds: 2 leads to the hidden parameter.
    EXPECT_EQ(record.HasValue("hid"), 2);
    EXPECT_EQ(record.HasValue("none"), -1);
}

TEST_F(ParameterAttributes, TooltipOptionsFromTheElement)
{
    ParametersAttributes record = Read(R"(<w param="Cutoff" param-tooltip="0" param-tooltip-popup="1"/>)");
    EXPECT_FALSE(record.mShowTooltip);
    EXPECT_EQ(record.mTooltipPopup, 1);
    record = Read(R"(<w param="Cutoff"/>)");
    EXPECT_TRUE(record.mShowTooltip);
    // 2 is the value when the attribute is absent.
    EXPECT_EQ(record.mTooltipPopup, 2);
}

TEST_F(ParameterAttributes, UnknownNamesAreNumbersOrNothingUnlessStrict)
{
    EXPECT_EQ(Read(R"(<w param="42"/>)").mId, 42u);
    EXPECT_EQ(Read(R"(<w param="Nope"/>)").mId, kNoParamId);
    // Set last because the flag stays on.
    builder.SetBuildFlags(UIBuilder::kFlagStrictParamLookup);
    EXPECT_EQ(DeclarativeUITest::MessageOf([&] { Read(R"(<w param="Nope"/>)"); }), "Param id not found Nope");
}

} // namespace
