/*
 * Checks how the ProcessorDescriptors table numbers, finds and refuses processors, and what it
 * logs. The table is a single shared instance, so each test starts and ends by destroying it.
 * Failed look-ups still return a reference, to a descriptor with id -1 and an empty name, and the
 * tests tell them apart by that and by the log.
 */
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using Kestova::WrapperLib::ProcessorDescriptors;

namespace {

class Processors : public ::testing::Test
{
protected:
    // Destroyed on both sides of a test: first to drop a table left by other code in the program,
    // then to leave none behind.
    void SetUp() override { ProcessorDescriptors::DestroyInstance(); }
    void TearDown() override { ProcessorDescriptors::DestroyInstance(); }
    static ProcessorDescriptors& Table() { return *ProcessorDescriptors::GetInstance(); }
    ZephTest::LogCapture log{"description"};
};

} // namespace

TEST_F(Processors, IdsFollowTheOrderOfAdding)
{
    ProcessorDescriptors& table = Table();
    EXPECT_TRUE(table.AddProcessor("x64\\a.dll", "A", false));
    EXPECT_TRUE(table.AddProcessor("x64\\b.dll", "B", true));
    EXPECT_TRUE(table.AddProcessor("x64\\c.dll", "C", true));
    EXPECT_EQ(table.GetCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(table.GetProcessor(i).mProcessorId, i);
    // B and C are both added as main; the first one added wins, and the log check at the end shows
    // that the second draws no message.
    EXPECT_EQ(table.GetMainProcessor().mProcessorInstanceName, "B") << "the earlier of two main processors";
    EXPECT_EQ(table.FindProcessor("C").mLibraryPath, "x64\\c.dll");
    EXPECT_EQ(table.Dump(), "ProcessorDescriptor idx0 Type:x64\\a.dll Name:A Id:0\n"
                            "ProcessorDescriptor idx1 Type:x64\\b.dll Name:B Id:1\n"
                            "ProcessorDescriptor idx2 Type:x64\\c.dll Name:C Id:2\n");
    EXPECT_TRUE(log.Messages().empty()) << log.All();
}

TEST_F(Processors, RefusalsAndFailedLookUps)
{
    ProcessorDescriptors& table = Table();
    EXPECT_FALSE(table.AddProcessor("", "A", true));
    EXPECT_FALSE(table.AddProcessor("x64\\a.dll", "", true));
    EXPECT_EQ(table.GetCount(), 0);
    // One message for the empty path and one for the empty name, with the same text. Neither call
    // adds an entry.
    EXPECT_EQ(log.Count("empty id or type of descriptor"), 2u) << log.All();

    // The only entry, and not a main one: index 1 is thus the first out of range, and the main
    // look-up has nothing to find.
    table.AddProcessor("x64\\a.dll", "Synth", false);
    using Lookup = const Kestova::WrapperLib::ProcessorDescriptor& (*)(ProcessorDescriptors&);
    struct Case
    {
        const char* name;
        Lookup lookup;
        const char* logged;
    };
    // The lambdas spell out a reference return type because plain deduction would return a copy,
    // and the lambda would then not convert to Lookup.
    const Case cases[] = {
        {"index -1", [](ProcessorDescriptors& t) -> const auto& { return t.GetProcessor(-1); }, "parameter not found"},
        {"index = count", [](ProcessorDescriptors& t) -> const auto& { return t.GetProcessor(1); }, "parameter not found"},
        {"name differing in case", [](ProcessorDescriptors& t) -> const auto& { return t.FindProcessor("synth"); },
         "ProcessorDescriptors: processor not found: synth"},
        {"no main processor", [](ProcessorDescriptors& t) -> const auto& { return t.GetMainProcessor(); },
         "ProcessorDescriptors: main processor not found."},
    };
    for (const Case& c : cases) {
        // Two cases expect the same text, so without clearing, the second would count 2 messages
        // instead of 1.
        log.Clear();
        const auto& found = c.lookup(table);
        EXPECT_EQ(found.mProcessorId, -1) << c.name;
        EXPECT_TRUE(found.mProcessorInstanceName.empty()) << c.name;
        EXPECT_EQ(log.Count(c.logged), 1u) << c.name << "\n" << log.All();
    }
}
