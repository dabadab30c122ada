/*
 * Checks how an AudioSample stores a path in its fixed 256-byte buffer: the length kept, where an
 * over-long UTF-8 path is cut, and the zeros that follow it. The other tests pin the default
 * record and the conversion from UTF-16.
 */
#include "wrapperlib/src/actions/SamplesManager/ISamplesManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

using Kestova::JuceKestovaLib::ISamplesManager;

namespace {

std::size_t ZeroBytesAfter(const ISamplesManager::AudioSample& sample, std::size_t from)
{
    std::size_t zeros = 0;
    for (std::size_t i = from; i < sizeof(sample.mPath); ++i)
        zeros += sample.mPath[i] == 0 ? 1 : 0;
    return zeros;
}

} // namespace

TEST(AudioSampleSetPath, Table)
{
    // With 254 'a' before it the path has 256 bytes; a cut at 255 would keep only the first of
    // these two, so the expected length is 254.
    const std::string e = "\xC3\xA9"; // two bytes
    struct Case
    {
        const char* name;
        std::string path;
        std::size_t expectedLength;
    };
    const Case cases[] = {
        {"short", "/samples/kick.wav", 17},
        {"empty", "", 0},
        {"exactly 255", std::string(255, 'a'), 255},
        {"256 ascii cut to 255", std::string(256, 'a'), 255},
        {"cut inside a 2-byte character steps back", std::string(254, 'a') + e, 254},
        {"2-byte character ending at 255 kept", std::string(253, 'a') + e + "b", 255},
        {"cut inside a 4-byte character", std::string(253, 'a') + "\xF0\x9F\x8E\xB9", 253},
    };
    for (const Case& c : cases) {
        ISamplesManager::AudioSample sample;
        // Filling the buffer with 'x' first makes stale bytes visible: the zero count below is
        // right only if SetPath clears the whole tail.
        std::memset(sample.mPath, 'x', sizeof(sample.mPath));
        // A value other than the default -1 shows that SetPath leaves this field alone.
        sample.mIndexerId = 7;
        sample.SetPath(c.path);
        EXPECT_EQ(sample.mPathLength, static_cast<std::int64_t>(c.expectedLength)) << c.name;
        EXPECT_EQ(std::memcmp(sample.mPath, c.path.data(), c.expectedLength), 0) << c.name;
        EXPECT_EQ(ZeroBytesAfter(sample, c.expectedLength), sizeof(sample.mPath) - c.expectedLength) << c.name;
        EXPECT_EQ(sample.mIndexerId, 7) << c.name;
    }
}

TEST(AudioSampleSetPath, DefaultRecord)
{
    const ISamplesManager::AudioSample sample;
    EXPECT_EQ(sample.mPathLength, 0);
    EXPECT_EQ(sample.mIndexerId, -1);
    EXPECT_EQ(sample.mNodeIndex, -1);
    EXPECT_EQ(ZeroBytesAfter(sample, 0), 256u);
    // The length must start right after the 256 path bytes, with no gap.
    EXPECT_EQ(offsetof(ISamplesManager::AudioSample, mPathLength), 256u);
}

TEST(AudioSampleSetPath, WideFormTurnsBackslashesAndConverts)
{
    ISamplesManager::AudioSample sample;
    sample.SetPathFromWide(u"C:\\Samples\\caf\u00E9.wav");
    EXPECT_STREQ(sample.mPath, "C:/Samples/caf\xC3\xA9.wav");
    // Counts bytes, not characters: 19 characters, with the accented one taking two bytes.
    EXPECT_EQ(sample.mPathLength, 20);
    // A high surrogate without its partner has no UTF-8 form, so the conversion must throw.
    EXPECT_THROW(sample.SetPathFromWide(std::u16string{0xD800}), std::range_error);
}
