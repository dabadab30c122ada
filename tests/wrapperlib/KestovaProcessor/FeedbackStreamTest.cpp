// Feedback streams: buffer sizes per sample rate, the ring's capacity and order across its wrap,
// its overruns counted and the sample after one named,
// and the stream lists of the process-data manager.
#include "support/LogCapture.h"
#include "wrapperlib/src/KestovaProcessor/FeedbackStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using namespace Kestova::WrapperLib;

TEST(FeedbackStream, BufferSizeFollowsTheSampleRate)
{
    struct Case
    {
        const char* name;
        std::vector<float> rates; // applied in order
        bool hasBuffer;
        std::uint64_t capacity;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"44100", {44100.0f}, true, 8821},
        {"48000", {48000.0f}, true, 9601},
        {"96000", {96000.0f}, true, 19201},
        {"rate 0 on a new stream", {0.0f}, false, 0},
        {"NaN", {nan}, false, 0},
        {"negative", {-44100.0f}, false, 0},
        {"infinite", {std::numeric_limits<float>::infinity()}, false, 0},
        {"NaN keeps the last buffer", {44100.0f, nan}, true, 8821},
        {"rate change", {44100.0f, 22050.0f}, true, 4411},
    };
    for (const Case& c : cases) {
        FeedbackStream stream;
        for (float rate : c.rates)
            stream.SetSampleRate(rate);
        ASSERT_EQ(stream.GetBuffer() != nullptr, c.hasBuffer) << c.name;
        if (c.hasBuffer) {
            EXPECT_EQ(stream.GetBuffer()->GetCapacity(), c.capacity) << c.name;
        }
    }
}

TEST(FeedbackStream, SameRateKeepsTheBufferAndItsSamples)
{
    FeedbackStream stream;
    stream.SetSampleRate(44100.0f);
    FeedbackStreamBuffer* buffer = stream.GetBuffer();
    const std::vector<float> samples(100, 0.5f);
    ASSERT_EQ(buffer->Write(samples.data(), samples.size()), 100u);
    stream.SetSampleRate(44100.0f);
    EXPECT_EQ(stream.GetBuffer(), buffer);
    EXPECT_EQ(buffer->Available(), 100u);
    stream.SetSampleRate(48000.0f);
    EXPECT_EQ(stream.GetBuffer()->Available(), 0u) << "a new rate starts empty";
}

TEST(FeedbackStream, BufferHoldsCapacityLessOneInOrderAcrossItsWrap)
{
    FeedbackStreamBuffer buffer(8821);
    std::vector<float> input(10000);
    std::iota(input.begin(), input.end(), 0.0f);
    EXPECT_EQ(buffer.Write(input.data(), input.size()), 8820u) << "one slot stays free";
    EXPECT_EQ(buffer.Write(input.data(), 1), 0u);

    std::vector<float> output(10000, -1.0f);
    EXPECT_EQ(buffer.Read(output.data(), 8000), 8000u);
    EXPECT_EQ(output[7999], 7999.0f);
    // 1000 more wrap around the end of the storage.
    EXPECT_EQ(buffer.Write(input.data() + 8820, 1000), 1000u);
    EXPECT_EQ(buffer.Available(), 1820u);
    EXPECT_EQ(buffer.Read(output.data(), 5000), 1820u);
    for (std::size_t i = 0; i < 1820; ++i)
        ASSERT_EQ(output[i], static_cast<float>(8000 + i)) << i;
    EXPECT_EQ(buffer.Read(output.data(), 5000), 0u);
}

// A write into a full ring drops what does not fit: the drop is counted, and the first sample
// stored after it is named as the gap, at its place in the reader's count, so that a reader can
// tell the stretch it starts from the one before.
TEST(FeedbackStream, AnOverrunIsCountedAndTheFirstSampleAfterItNamed)
{
    FeedbackStreamBuffer buffer(8821);
    std::vector<float> input(10000);
    std::iota(input.begin(), input.end(), 0.0f);
    EXPECT_EQ(buffer.Write(input.data(), 10000), 8820u);
    EXPECT_EQ(buffer.Dropped(), 1180u);
    EXPECT_EQ(buffer.GapPosition(), 0u) << "no sample after the overrun stored yet";
    std::vector<float> output(10000, -1.0f);
    EXPECT_EQ(buffer.Read(output.data(), 8000), 8000u);
    EXPECT_EQ(buffer.ReadPosition(), 8000u);
    EXPECT_EQ(buffer.Write(input.data() + 9000, 10), 10u);
    EXPECT_EQ(buffer.GapPosition(), 8820u);
    EXPECT_EQ(buffer.Read(output.data(), 10000), 830u);
    EXPECT_EQ(output[819], 8819.0f) << "the last sample before the gap";
    EXPECT_EQ(output[820], 9000.0f) << "the sample at the gap's place";
    EXPECT_EQ(buffer.ReadPosition(), 8830u);
    // Writes that fit move neither the gap nor the count.
    EXPECT_EQ(buffer.Write(input.data(), 100), 100u);
    EXPECT_EQ(buffer.GapPosition(), 8820u);
    EXPECT_EQ(buffer.Dropped(), 1180u);
}

TEST(FeedbackStream, ReaderUnderTheLockAndAWriterOnAnotherThread)
{
    FeedbackStream stream;
    stream.SetSampleRate(1000.0f); // 201 samples
    constexpr int kSamples = 200000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        float next = 0.0f;
        while (next < kSamples) {
            next += static_cast<float>(stream.GetBuffer()->Write(&next, 1));
        }
        done = true;
    });
    float expected = 0.0f;
    std::vector<float> chunk(64);
    while (expected < kSamples) {
        stream.Lock();
        const std::uint64_t n = stream.GetBuffer()->Read(chunk.data(), chunk.size());
        stream.Unlock();
        for (std::uint64_t i = 0; i < n; ++i) {
            ASSERT_EQ(chunk[i], expected);
            expected += 1.0f;
        }
    }
    writer.join();
    EXPECT_TRUE(done);
}

// The rate is read on any thread, and a reader holding the lock sees the rate of the ring it
// reads, while another thread replaces the ring for a new rate again and again.
TEST(FeedbackStream, UnderTheLockTheRateAlwaysFitsTheRing)
{
    FeedbackStream stream;
    stream.SetSampleRate(1000.0f);
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; i < 4000; ++i)
            stream.SetSampleRate(i % 2 == 0 ? 2000.0f : 1000.0f);
        done = true;
    });
    int checks = 0;
    float seen = 0.0f;
    while (!done || checks == 0) {
        // Unlocked: one of the two rates, never a torn or other value.
        const float unlocked = stream.GetSampleRate();
        ASSERT_TRUE(unlocked == 1000.0f || unlocked == 2000.0f) << unlocked;
        stream.Lock();
        const float rate = stream.GetSampleRate();
        const std::uint64_t capacity = stream.GetBuffer()->GetCapacity();
        stream.Unlock();
        ASSERT_EQ(capacity, static_cast<std::uint64_t>(rate * 0.2f) + 1) << "rate " << rate;
        seen += rate;
        ++checks;
    }
    changer.join();
    EXPECT_GT(seen, 0.0f);
}

} // namespace
