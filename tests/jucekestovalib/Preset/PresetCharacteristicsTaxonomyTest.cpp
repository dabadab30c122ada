// The standard characteristics table: its categories and counts, one category per value, and the
// category a value is filed under.

#include "jucekestovalib/src/Preset/PresetCharacteristicsTaxonomy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;

// A fourth category, a value moved between categories or a value listed twice makes this fail,
// even when the total stays the same.
TEST(PresetCharacteristicsTaxonomy, ThreeCategoriesInKeyOrderWith112ValuesNoneInTwo)
{
    const CharacteristicsTable& table = PresetCharacteristicsTaxonomy();
    std::vector<std::string> categories;
    std::set<std::string> all;
    std::size_t count = 0;
    // The list takes the categories in iteration order, so the comparison below also fixes the
    // order of the keys. The set drops repeats while count does not: a value filed twice would
    // leave the set at 111 against a count of 112.
    for (const auto& [category, values] : table) {
        categories.push_back(category);
        count += values.size();
        all.insert(values.begin(), values.end());
    }
    EXPECT_EQ(categories, (std::vector<std::string>{"Characteristics", "Genres", "Styles"}));
    EXPECT_EQ(table.at("Characteristics").size(), 39u);
    EXPECT_EQ(table.at("Styles").size(), 25u);
    EXPECT_EQ(table.at("Genres").size(), 48u);
    EXPECT_EQ(count, 112u);
    EXPECT_EQ(all.size(), count) << "no value belongs to two categories";
}

TEST(PresetCharacteristicsTaxonomy, ValuesKeepTheirTextAndOrder)
{
    const auto& genres = PresetCharacteristicsTaxonomy().at("Genres");
    // Gives the position of a value, or genres.size() when it is absent. A result below the size
    // therefore means that the value is present.
    const auto at = [&](const std::string& v) { return std::find(genres.begin(), genres.end(), v) - genres.begin(); };
    EXPECT_LT(at("Disco"), at("Detroit")) << "the one exception to the alphabetical order";
    for (const std::string value : {"Drum & Bass", "Soul/R&B", "Hip Hop/Trap", "60s"})
        EXPECT_LT(at(value), static_cast<long>(genres.size())) << value;
    const auto& characteristics = PresetCharacteristicsTaxonomy().at("Characteristics");
    EXPECT_NE(std::find(characteristics.begin(), characteristics.end(), VintageFactoryTag), characteristics.end());
}

TEST(PresetCharacteristicsTaxonomy, AValueIsFiledUnderItsCategoryAndAnUnknownOneUnderCharacteristics)
{
    struct Case
    {
        const char* value;
        const char* category;
    };
    // Matching is case-sensitive: "Ambient" is found under Genres, while "ambient" matches nothing
    // there and falls back to Characteristics.
    for (const Case& c : {Case{"Ambient", "Genres"}, Case{"Warm", "Styles"}, Case{"Granular", "Characteristics"},
                          Case{"Overdrive", "Characteristics"}, Case{"ambient", "Characteristics"}})
        EXPECT_EQ(CategoryOfCharacteristic(c.value), c.category) << c.value;
}

} // namespace
