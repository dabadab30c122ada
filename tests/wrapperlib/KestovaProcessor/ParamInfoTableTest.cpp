// The engine's parameter records by index: sorted whatever the order they come in, the first
// record of an index kept by emplace, replaced through operator[], absent indices not found.

#include "wrapperlib/src/KestovaProcessor/ParamInfoTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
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
    table.assign(7, Named("replaced"));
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

// Names are kept apart from the records: each copy of a table holds its own, a moved table takes
// them along, and a name that fills the engine's whole buffer keeps all its characters.
TEST(ParamInfoTable, NamesOutliveTheTableTheyWereCopiedFrom)
{
    ParamInfo full;
    std::memset(full.mName, 'x', sizeof(full.mName)); // no terminator inside the buffer
    full.mValuesNb = 4;
    full.mDataSize = 12;
    std::unique_ptr<ParamInfoTable> source = std::make_unique<ParamInfoTable>();
    for (int index = 0; index < 600; ++index) // more names than one block holds
        source->emplace(index, Named(("Name" + std::to_string(index)).c_str()));
    source->emplace(600, full);

    ParamInfoTable copy(*source);
    ParamInfoTable assigned;
    assigned.emplace(3, Named("old"));
    assigned = *source;
    source.reset();
    ParamInfoTable moved(std::move(copy));
    for (const ParamInfoTable* table : {&moved, &assigned}) {
        ASSERT_EQ(table->size(), 601u);
        EXPECT_STREQ(table->at(0).mName, "Name0");
        EXPECT_STREQ(table->at(599).mName, "Name599");
        EXPECT_EQ(std::string(table->at(600).mName), std::string(sizeof(full.mName), 'x'));
        EXPECT_EQ(table->at(600).mValuesNb, 4);
        EXPECT_EQ(table->at(600).mDataSize, 12u);
    }
    // The table moved from is empty and takes new records of its own.
    copy.emplace(1, Named("again"));
    EXPECT_STREQ(copy.at(1).mName, "again");
    EXPECT_STREQ(moved.at(1).mName, "Name1");
}

} // namespace
