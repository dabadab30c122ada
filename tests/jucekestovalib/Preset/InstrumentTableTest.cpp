#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kestova::JuceKestovaLib;

TEST(InstrumentTable, RowsAndTheirFixedRoles)
{
    ASSERT_EQ(InstrumentTable().size(), 62u);
    EXPECT_EQ(GetInstrumentName(51), "Zeph");
    EXPECT_EQ(GetInstrumentSuffix(51), " V");
    EXPECT_EQ(GetInstrumentColumn4(51), "zeph-v");
    EXPECT_EQ(GetInstrumentCategory(51), 1);
    EXPECT_EQ(GetInstrumentCategory(1), 4);
    EXPECT_EQ(GetInstrumentCategory(60), 4);
    for (unsigned piano : {16u, 28u, 9u, 17u, 23u})
        EXPECT_EQ(GetInstrumentCategory(piano), 2) << piano;
    for (unsigned organ : {11u, 14u, 18u, 38u})
        EXPECT_EQ(GetInstrumentCategory(organ), 3) << organ;
    EXPECT_EQ(GetInstrumentName(62), "");
    EXPECT_EQ(GetInstrumentMajorVersion(62), 0);
    EXPECT_EQ(GetInstrumentCategory(1000), 0);
    EXPECT_EQ(InstrumentVariations().size(), 19u);
    EXPECT_EQ(InstrumentUpgrades(), (std::map<std::int32_t, std::int32_t>{{1, 60}, {7, 58}, {16, 28}, {17, 59}, {18, 38}}));
}

TEST(InstrumentTable, FullNamesAndLookups)
{
    EXPECT_EQ(GetInstrumentFullName(51), "Zeph V");
    EXPECT_EQ(GetInstrumentFullName(1), "Orvane 4");
    EXPECT_EQ(GetInstrumentFullName(60), "Orvane V");
    EXPECT_EQ(GetInstrumentFullName(0), "");
    EXPECT_EQ(GetInstrumentFullName(62), "");
    // Rows 15 and 22 never carry their major version.
    EXPECT_EQ(GetInstrumentFullName(15), GetInstrumentName(15) + GetInstrumentSuffix(15));
    EXPECT_EQ(GetInstrumentFullName(22), GetInstrumentName(22) + GetInstrumentSuffix(22));
    EXPECT_EQ(GetInstrumentFullName(28), GetInstrumentName(28) + " V2");

    EXPECT_EQ(GetInstrumentIndexFromName("Orvane"), 1);
    EXPECT_EQ(GetInstrumentIndexFromName("Zeph"), 51);
    EXPECT_EQ(GetInstrumentIndexFromName("No Such"), 0);
    EXPECT_EQ(GetInstrumentIndexFromFullName(GetInstrumentFullName(60)), 60);
    EXPECT_EQ(GetInstrumentIndexFromFullName("Zeph V"), 51);
    EXPECT_EQ(GetInstrumentIndexFromFullName(""), 0);
    // Every full name leads back to its own row.
    for (unsigned i = 1; i < kInstrumentCount; ++i)
        EXPECT_EQ(GetInstrumentIndexFromFullName(GetInstrumentFullName(i)), static_cast<std::int32_t>(i)) << i;
}

TEST(InstrumentTable, PartCounts)
{
    const std::pair<unsigned, std::int32_t> cases[] = {{51, 0}, {60, 2}, {1, 2}, {7, 2}, {50, 2}, {13, 12},
                                                       {26, 10}, {4, 0},  {0, 0}, {62, 0}};
    for (const auto& [instrument, parts] : cases)
        EXPECT_EQ(GetInstrumentPartCount(instrument), parts) << instrument;
}

TEST(InstrumentTable, VariationFromTheParameterValue)
{
    struct Case
    {
        std::int32_t instrument;
        float value;
        std::int32_t variation;
    };
    const Case cases[] = {{16, 0.5f, 1}, {16, 1.0f, 1}, {16, -0.3f, 0}, {16, 0.49f, 0}, {28, 0.99f, 1},
                          {16, std::nanf(""), 0}, {51, 0.7f, 0}};
    for (const Case& c : cases) {
        PresetData preset;
        preset.mId.mInstrumentId = c.instrument;
        preset.mValues["Mic Setup Type"] = c.value;
        EXPECT_TRUE(preset.UpdateVariationFromParameters());
        EXPECT_EQ(preset.mId.mVariationIndex, c.variation) << c.instrument << " " << c.value;
    }
    PresetData missing;
    missing.mId.mInstrumentId = 16;
    missing.mId.mVariationIndex = 1;
    EXPECT_FALSE(missing.UpdateVariationFromParameters());
    EXPECT_EQ(missing.mId.mVariationIndex, 0);

    // Row 7's variation also sets the multi mode.
    const InstrumentVariation* dual = FindInstrumentVariation(7);
    ASSERT_NE(dual, nullptr);
    PresetData split;
    split.mId.mInstrumentId = 7;
    split.mValues[dual->mParameterName] = 0.5f;
    EXPECT_TRUE(split.UpdateVariationFromParameters());
    EXPECT_EQ(split.mId.mVariationIndex, 1);
    EXPECT_EQ(split.mId.mMode, 1);
}

TEST(InstrumentTable, VariationNamesAreLookedUpWithinTheirList)
{
    EXPECT_EQ(*FindVariationName(16, 1), "Piano Grand");
    EXPECT_EQ(FindVariationName(16, 2), nullptr);
    EXPECT_EQ(FindVariationName(16, -1), nullptr);
    EXPECT_EQ(FindVariationName(51, 0), nullptr);
}

TEST(InstrumentTable, EntriesOfInstrumentLists)
{
    EXPECT_EQ(CountInstrumentEntries({"51"}), 2u);
    EXPECT_EQ(LocateInstrumentEntry({"51"}, 51), std::make_pair(std::size_t{1}, std::string("Zeph")));
    // The pianos are listed once per variation.
    EXPECT_EQ(CountInstrumentEntries({"16", "51", " 51", "60abc"}), 1u + 2u + 1u + 1u);
    EXPECT_EQ(LocateInstrumentEntry({"51", "16"}, 16), std::make_pair(std::size_t{1}, std::string("Piano Upright")));
    EXPECT_EQ(LocateInstrumentEntry({"51", "16"}, 51), std::make_pair(std::size_t{3}, std::string("Zeph")));
    EXPECT_EQ(LocateInstrumentEntry({"51"}, 60), std::make_pair(std::size_t{0}, std::string()));
}

TEST(InstrumentTable, ANonNumericListEntryIsAnErrorNotAnException)
{
    ZephTest::LogCapture log({"preset"});
    for (const std::vector<std::string>& list : {std::vector<std::string>{"51", "Zeph"},
                                                 std::vector<std::string>{""},
                                                 std::vector<std::string>{"99999999999"}}) {
        EXPECT_EQ(CountInstrumentEntries(list), std::nullopt);
        EXPECT_EQ(LocateInstrumentEntry(list, 51), std::nullopt);
    }
    EXPECT_EQ(log.Count("is not an instrument index"), 6u) << log.All();
}
