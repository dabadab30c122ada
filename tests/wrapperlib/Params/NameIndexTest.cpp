// Parameter names to indexes: every lookup answers what a map of strings answers
// (the first index of a repeated name stays, absent names are not found), across growth, for
// names that differ only in their last byte or length, and in a copy that outlives its source.

#include "wrapperlib/src/Params/NameIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Kestova::WrapperLib::NameIndex;

// Names shaped like an engine's: sections, numbers, a few repeats and near-twins.
std::vector<std::string> EngineLikeNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("Osc" + std::to_string(i % 7) + "_Param" + std::to_string(i));
        if (i % 97 == 0)
            names.push_back("Osc" + std::to_string(i % 7) + "_Param" + std::to_string(i)); // a repeat
        if (i % 131 == 0)
            names.push_back("Osc" + std::to_string(i % 7) + "_Param" + std::to_string(i) + "x");
    }
    names.push_back("");
    names.push_back(std::string("Nul\0Inside", 10));
    return names;
}

TEST(NameIndex, AnswersWhatAMapOfStringsAnswers)
{
    for (const bool reserved : {false, true}) {
        const std::vector<std::string> names = EngineLikeNames(3700);
        NameIndex index;
        if (reserved)
            index.reserve(names.size());
        std::unordered_map<std::string, std::int32_t> reference;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto added = reference.try_emplace(names[i], static_cast<std::int32_t>(i)).second;
            const auto [entry, indexAdded] = index.try_emplace(names[i], static_cast<std::int32_t>(i));
            ASSERT_EQ(indexAdded, added) << names[i];
            EXPECT_EQ(index.Name(*entry), names[i]);
            EXPECT_EQ(entry->second, reference.at(names[i]));
        }
        ASSERT_EQ(index.size(), reference.size());
        for (const auto& [name, engineIndex] : reference) {
            const auto found = index.find(name);
            ASSERT_NE(found, index.end()) << name;
            EXPECT_EQ(found->second, engineIndex) << name;
            EXPECT_EQ(index.at(name), engineIndex);
            EXPECT_EQ(index.count(name), 1u);
        }
        for (const std::string absent : {"Osc0_Param", "Osc1_Param1y", "osc0_param0", "Osc0_Param0 ", "Z"}) {
            EXPECT_EQ(index.find(absent), index.end()) << absent;
            EXPECT_EQ(index.count(absent), 0u);
            EXPECT_THROW((void)index.at(absent), std::out_of_range);
        }
    }
}

TEST(NameIndex, AnEmptyIndexFindsNothing)
{
    const NameIndex index;
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.find("Cutoff"), index.end());
    EXPECT_EQ(index.find(""), index.end());
    EXPECT_THROW((void)index.at("Cutoff"), std::out_of_range);
}

TEST(NameIndex, ACopyKeepsItsNamesAfterTheSourceGoes)
{
    auto source = std::make_unique<NameIndex>();
    for (int i = 0; i < 100; ++i)
        source->try_emplace("Env" + std::to_string(i) + "_Attack_Time_Of_A_Long_Name", i);
    const NameIndex copy = *source;
    source.reset();
    for (int i = 0; i < 100; ++i) {
        const auto found = copy.find("Env" + std::to_string(i) + "_Attack_Time_Of_A_Long_Name");
        ASSERT_NE(found, copy.end());
        EXPECT_EQ(found->second, i);
        EXPECT_EQ(copy.Name(*found), "Env" + std::to_string(i) + "_Attack_Time_Of_A_Long_Name");
    }
}

} // namespace
