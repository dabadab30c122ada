// The host's echo of a value a learned controller drove on the audio thread is skipped once, in
// the order the values were handed over; the host's own values of the parameter still play.

#include "wrapperlib/src/KestovaProcessor/HostEchoFilter.h"

#include <gtest/gtest.h>

namespace {

using Kestova::WrapperLib::HostEchoFilter;

TEST(HostEchoFilter, AnEchoIsSkippedOnceAndTheHostsOwnValuesPlay)
{
    HostEchoFilter filter;
    ASSERT_TRUE(filter.Expect(7, 0.25f));
    EXPECT_FALSE(filter.IsEcho(7, 0.25f)) << "not taken before the block begins";
    filter.BeginBlock();
    EXPECT_FALSE(filter.IsEcho(8, 0.25f)) << "another parameter";
    EXPECT_FALSE(filter.IsEcho(7, 0.5f)) << "a value of the host's own";
    EXPECT_TRUE(filter.IsEcho(7, 0.25f));
    EXPECT_FALSE(filter.IsEcho(7, 0.25f)) << "the same value again is the host's";
}

TEST(HostEchoFilter, ALaterEchoForgetsTheEarlierValuesOfItsParameter)
{
    HostEchoFilter filter;
    filter.Expect(7, 0.1f);
    filter.Expect(9, 0.3f);
    filter.Expect(7, 0.2f);
    filter.BeginBlock();
    // The host answered with the latest value only: the older one is no echo any more.
    EXPECT_TRUE(filter.IsEcho(7, 0.2f));
    EXPECT_FALSE(filter.IsEcho(7, 0.1f));
    EXPECT_TRUE(filter.IsEcho(9, 0.3f));
}

TEST(HostEchoFilter, ValuesTheHostNeverSendsBackAreForgottenAndTheTableStaysBounded)
{
    HostEchoFilter filter;
    filter.Expect(7, 0.25f);
    // The block that takes it, then that many more.
    for (std::uint32_t block = 0; block <= HostEchoFilter::kMaxAgeBlocks; ++block)
        filter.BeginBlock();
    EXPECT_FALSE(filter.IsEcho(7, 0.25f)) << "forgotten after " << HostEchoFilter::kMaxAgeBlocks << " blocks";
    // More expectations than the table holds: the oldest go first.
    for (std::uint32_t id = 0; id < HostEchoFilter::kPendingCount + 4; ++id)
        filter.Expect(id, 0.5f);
    filter.BeginBlock();
    EXPECT_FALSE(filter.IsEcho(0, 0.5f));
    EXPECT_TRUE(filter.IsEcho(HostEchoFilter::kPendingCount + 3, 0.5f));
}

} // namespace
