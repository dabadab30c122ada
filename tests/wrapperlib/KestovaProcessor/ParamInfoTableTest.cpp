// The engine's parameter records by index: sorted whatever the order they come in, the first
// record of an index kept by emplace, replaced through operator[], absent indices not found.

#include "wrapperlib/src/KestovaProcessor/ParamInfoTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using Kestova::Processor::ParamInfo;
using Kestova::WrapperLib::ParamInfoTable;

ParamInfo Named(const char* name)
{
    ParamInfo info;
    std::strncpy(info.mName, name, sizeof(info.mName) - 1);
    return info;
}

TEST(ParamInfoTable, KeepsIndicesSortedAndTheFirstRecordOfEach)
{
    ParamInfoTable table;
    for (const int index : {4, 9, 2, 7, 0})
        EXPECT_TRUE(table.emplace(index, Named(("P" + std::to_string(index)).c_str())).second) << index;
    EXPECT_FALSE(table.emplace(7, Named("again")).second);
    std::vector<int> order;
    for (const auto& entry : table)
        order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 7, 9}));
    EXPECT_STREQ(table.at(7).mName, "P7");
    table[7] = Named("replaced");
    EXPECT_STREQ(table.find(7)->second.mName, "replaced");
    table[5].mValuesNb = 3; // made empty, then written
    EXPECT_EQ(table.size(), 6u);
    EXPECT_EQ(table.at(5).mValuesNb, 3);
    EXPECT_STREQ(table.at(5).mName, "");
    for (const int missing : {-1, 1, 3, 8, 10})
        EXPECT_EQ(table.find(missing), table.end()) << missing;
    EXPECT_THROW((void)table.at(1), std::out_of_range);
    table.clear();
    EXPECT_TRUE(table.empty());
}

} // namespace
