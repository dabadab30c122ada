// The sample path index and the sample reference record in their stored form: exact bytes, round
// trips, and preset-borne bytes that are damaged or hostile (huge counts, names without their
// zero, truncation), which must load as "no indexer" or the default record without reading past
// what they hold. Also the path functions every comparison of sample paths goes through.

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/actions/SamplesManager/FilePathIndexer.h"
#include "wrapperlib/src/actions/SamplesManager/ISamplesManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

using Kestova::JuceKestovaLib::ISamplesManager;
using Kestova::WrapperLib::CanonicalPath;
using Kestova::WrapperLib::FilePathIndexer;
using Kestova::WrapperLib::NormalisePath;
using AudioSample = Kestova::JuceKestovaLib::ISamplesManager::AudioSample;

// Turns digit pairs into raw bytes, ignoring spaces: "01 0a" gives the two bytes 1 and 10. Zero
// bytes are kept, and a lone last digit is dropped.
std::string Hex(const std::string& digits)
{
    std::string bytes;
    std::string clean;
    for (char c : digits)
        if (c != ' ')
            clean += c;
    for (std::size_t i = 0; i + 1 < clean.size(); i += 2)
        bytes += static_cast<char>(std::stoi(clean.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string Zeros(std::size_t n)
{
    return std::string(n, '\0');
}

// The archive header every stored value starts with: the signature and library version 10.
const std::string kHeader = Hex("01 16") + "serialization::archive" + Hex("01 0a 00");

// Clears the array first, so no tail of a longer earlier name is left in the stored bytes. The
// name must be shorter than the array; its length is not checked here, and the zero after it comes
// from the clearing.
void SetName(FilePathIndexer::PathNode& node, const std::string& name)
{
    std::memset(node.mName, 0, sizeof(node.mName));
    std::memcpy(node.mName, name.data(), name.size());
}

// Three named nodes out of 16, the last one with parent index 1. The mutation test below relies on
// these exact numbers: count 3, id 1, parent 0 and capacity 16 take 2, 2, 1 and 2 stored bytes, so
// changing them moves its offsets.
FilePathIndexer FilledIndexer()
{
    FilePathIndexer indexer(1, 16);
    indexer.mParentId = 0;
    const char* names[] = {"Drums", "Bass", "Keys/Rhodes"};
    for (int i = 0; i < 3; ++i) {
        SetName(indexer.mNodes[static_cast<std::size_t>(i)], names[i]);
        indexer.mNodes[static_cast<std::size_t>(i)].mParentIndex = i == 2 ? 1 : 0;
    }
    indexer.mCount = 3;
    return indexer;
}

// What must hold for whatever Load returns, even from random bytes: a capacity of at least 1,
// exactly that many nodes, a count within them, and a zero inside each name.
bool HoldsInvariants(const FilePathIndexer& indexer)
{
    // The test for a capacity below 1 comes first, so a negative one is never converted to a huge
    // unsigned size.
    if (indexer.mCapacity < 1 || indexer.mNodes.size() != static_cast<std::size_t>(indexer.mCapacity) ||
        indexer.mCount < 0 || indexer.mCount > indexer.mCapacity)
        return false;
    for (const auto& node : indexer.mNodes)
        if (std::memchr(node.mName, 0, sizeof(node.mName)) == nullptr)
            return false;
    return true;
}

// The value Load falls back to: id -1 and 16 free nodes. Searching for the empty name finds the
// first free node, so 0 means that not even the first one is taken.
bool IsNoIndexer(const FilePathIndexer& indexer)
{
    return indexer.mId == -1 && indexer.mCount == 0 && indexer.mCapacity == 16 && indexer.mNodes.size() == 16 &&
           indexer.IndexOf("") == 0;
}

// Compares the whole path array and not just its text, so bytes left behind after the first zero
// count as a difference.
bool IsDefaultRecord(const AudioSample& sample)
{
    const AudioSample fresh;
    return std::memcmp(sample.mPath, fresh.mPath, sizeof(fresh.mPath)) == 0 && sample.mPathLength == 0 &&
           sample.mIndexerId == -1 && sample.mNodeIndex == -1;
}

} // namespace

TEST(SamplePathIndex, DefaultValuesHaveTheirStoredSizesAndComeBack)
{
    const std::string indexer = FilePathIndexer(-1, 16).Save();
    // 27 header bytes, 2 of preamble, 7 for the four numbers, 7 for the node list's preamble,
    // length and versions, then 16 nodes of 262 bytes (2 for parent -1, 260 for the name): 43 +
    // 4192 = 4235.
    EXPECT_EQ(indexer.size(), 4235u);
    EXPECT_EQ(indexer.substr(0, kHeader.size()), kHeader);
    EXPECT_TRUE(IsNoIndexer(FilePathIndexer::Load(indexer)));

    const std::string record = AudioSample().Save();
    EXPECT_EQ(record.size(), 290u);
    // Numbers are stored as a size byte and then the value: 0 is the single byte 00, and -1 is ff
    // 01. The record ends with path length 0 and two ids of -1.
    EXPECT_EQ(record, kHeader + Hex("00 00") + Zeros(256) + Hex("00 ff 01 ff 01"));
    EXPECT_TRUE(IsDefaultRecord(AudioSample::Load(record)));
}

TEST(SamplePathIndex, AFilledIndexerMatchesItsGoldenBytesAndRoundTrips)
{
    FilePathIndexer indexer(0, 2);
    SetName(indexer.mNodes[0], "/S");
    indexer.mCount = 1;
    // preamble; count 1, id 0, parent -1, capacity 2; the node list's preamble, 2 nodes, item
    // version 0; the node's preamble; each node: parent index, 260 name bytes.
    const std::string golden = kHeader + Hex("00 00  01 01  00  ff 01  01 02  00 00  01 02  00  00 00") +
                               Hex("ff 01 2f 53") + Zeros(258) + Hex("ff 01") + Zeros(260);
    // Node 0 is ff 01 for parent -1, 2f 53 for "/S" and 258 zeros to fill the 260 name bytes. The
    // capacity of 2 keeps the expected text short, yet shows that free nodes are stored too.
    EXPECT_EQ(indexer.Save(), golden);

    const FilePathIndexer filled = FilledIndexer();
    const FilePathIndexer back = FilePathIndexer::Load(filled.Save());
    EXPECT_EQ(back.mId, 1);
    EXPECT_EQ(back.mParentId, 0);
    EXPECT_EQ(back.mCount, 3);
    EXPECT_EQ(back.mCapacity, 16);
    EXPECT_EQ(back.NodeName(2), "Keys/Rhodes");
    EXPECT_EQ(back.mNodes[2].mParentIndex, 1);
    // Comparing the bytes covers the free nodes and parent indexes that the checks above skip.
    EXPECT_EQ(back.Save(), filled.Save());

    AudioSample sample;
    sample.SetPath("User/Drums/B/Kick.wav");
    sample.mIndexerId = 0;
    sample.mNodeIndex = 0;
    const AudioSample read = AudioSample::Load(sample.Save());
    EXPECT_EQ(read.PathText(), "User/Drums/B/Kick.wav");
    EXPECT_EQ(read.mPathLength, 21);
    EXPECT_EQ(read.mIndexerId, 0);
    EXPECT_EQ(read.mNodeIndex, 0);
}

TEST(SamplePathIndex, IndexOfFindsNamesAndFreeNodes)
{
    FilePathIndexer indexer = FilledIndexer();
    EXPECT_EQ(indexer.IndexOf("Bass"), 1);
    // An empty name marks a free node, so this search gives the next place to fill: 3, after the
    // three named ones.
    EXPECT_EQ(indexer.IndexOf(""), 3);
    // Longer than a node can hold, so it cannot match.
    EXPECT_EQ(indexer.IndexOf(std::string(261, 'a')), -1);
    for (auto& node : indexer.mNodes)
        SetName(node, "x");
    EXPECT_EQ(indexer.IndexOf(""), -1);
    EXPECT_EQ(FilePathIndexer(0, 4).mNodes.size(), 4u);
    // A capacity of 0 falls back to 16.
    EXPECT_EQ(FilePathIndexer(0, 0).mCapacity, 16);
    // A larger indexer is kept whole and comes back from its bytes whole (the manager still fills
    // at most 16 of its nodes).
    FilePathIndexer large(2, 40);
    EXPECT_EQ(large.mNodes.size(), 40u);
    // The last node is named while the count stays 1: the node list is stored by capacity, and
    // loading does not cut it at the count.
    SetName(large.mNodes[39], "Pads/Last");
    large.mCount = 1;
    const FilePathIndexer back = FilePathIndexer::Load(large.Save());
    EXPECT_EQ(back.mCapacity, 40);
    EXPECT_EQ(back.mNodes.size(), 40u);
    EXPECT_EQ(back.mId, 2);
    EXPECT_EQ(back.NodeName(39), "Pads/Last");
}

TEST(SamplePathIndex, MutatedStoredBytesLoadAsNoIndexerOrTheDefaultRecord)
{
    ZephTest::LogCapture log{"parameters"};
    const std::string indexer = FilledIndexer().Save();
    AudioSample sample;
    sample.SetPath("Drums/Kick.wav");
    sample.mIndexerId = 0;
    sample.mNodeIndex = 0;
    const std::string record = sample.Save();
    // Where the numbers sit: after the header and the preamble.
    const std::size_t numbers = kHeader.size() + 2;
    const std::size_t firstName = indexer.size() - 16 * 262 + 2;
    // Size byte 8 followed by the largest signed 64-bit number in little-endian order.
    const std::string huge = Hex("08 ff ff ff ff ff ff ff 7f");

    // A fixed seed, so a failing round number can be run again with the same bytes.
    std::mt19937 random(12345);
    int refused = 0;
    for (int round = 0; round < 2000; ++round) {
        // Five kinds against two alternating values: as 5 and 2 share no factor, each of the ten
        // pairs comes up 200 times in 2000 rounds.
        const int kind = round % 5;
        std::string bytes = round % 2 == 0 ? indexer : record;
        const bool isIndexer = round % 2 == 0;
        bool mustRefuse = true;
        switch (kind) {
        case 0: // truncated anywhere
            // The remainder is below the old size, so at least one byte is lost each time.
            bytes.resize(random() % bytes.size());
            break;
        case 1: // a huge number in place of count, id, parent id or capacity (or the length)
        {
            // Stored as: count 3 (01 03), id 1 (01 01), parent 0 (00), capacity 16 (01 10); the
            // record's length 14 (01 0e) follows its 256 path bytes.
            const std::size_t offsets[] = {0, 2, 4, 5};
            const std::size_t lengths[] = {2, 2, 1, 2};
            const std::size_t field = isIndexer ? random() % 4 : 0;
            const std::size_t at = isIndexer ? numbers + offsets[field] : numbers + 256;
            // The replacement is 9 bytes long where the old number took 1 or 2, so the text is
            // spliced and the bytes after it stay intact.
            bytes = bytes.substr(0, at) + huge + bytes.substr(at + (isIndexer ? lengths[field] : 2));
            break;
        }
        case 2: // a name without its terminating zero
        {
            const std::size_t at = isIndexer ? firstName + (random() % 16) * 262 : numbers;
            const std::size_t span = isIndexer ? 260 : 256;
            for (std::size_t i = 0; i < span; ++i)
                bytes[at + i] = 'A';
            break;
        }
        case 3: // the node list's length raised past the capacity
            if (isIndexer) {
                // Past the 7 bytes of the four numbers and the list's 2 preamble bytes comes the
                // length, 01 10. Changing its second byte claims 17 to 216 nodes against a
                // capacity of 16.
                const std::size_t at = numbers + 7 + 2;
                bytes[at + 1] = static_cast<char>(17 + random() % 200);
            } else {
                // A record has no list; its length of 14 becomes 255 instead, far past the end of
                // its text.
                bytes = bytes.substr(0, numbers + 256) + Hex("01 ff") + bytes.substr(numbers + 258);
            }
            break;
        default: // random bytes flipped: may still decode, but never into a broken table
            // Four random bytes may hit nothing that matters, so a load that succeeds is accepted
            // here as long as the result keeps its invariants.
            for (int flips = 0; flips < 4; ++flips)
                bytes[random() % bytes.size()] = static_cast<char>(random());
            mustRefuse = false;
            break;
        }
        if (isIndexer) {
            const FilePathIndexer read = FilePathIndexer::Load(bytes);
            ASSERT_TRUE(HoldsInvariants(read)) << "round " << round << " kind " << kind;
            if (mustRefuse) {
                ASSERT_TRUE(IsNoIndexer(read)) << "round " << round << " kind " << kind << " read id " << read.mId;
            }
            refused += IsNoIndexer(read) ? 1 : 0;
        } else {
            const AudioSample read = AudioSample::Load(bytes);
            ASSERT_LE(read.mPathLength, 255);
            ASSERT_GE(read.mPathLength, 0);
            ASSERT_NE(std::memchr(read.mPath, 0, sizeof(read.mPath)), nullptr);
            // The stored length must not reach past the text's terminating zero, or a caller using
            // it would read beyond the text.
            ASSERT_LE(static_cast<std::size_t>(read.mPathLength), read.PathText().size());
            if (mustRefuse) {
                ASSERT_TRUE(IsDefaultRecord(read)) << "round " << round << " kind " << kind;
            }
            refused += IsDefaultRecord(read) ? 1 : 0;
        }
    }
    // Four of the five kinds must be refused, 2000 * 4 / 5 = 1600; the random kind can only add to
    // that.
    EXPECT_GE(refused, 1600);
    EXPECT_GE(log.Count("Unable to deserialize"), static_cast<std::size_t>(refused));
    EXPECT_TRUE(IsNoIndexer(FilePathIndexer::Load("")));
    EXPECT_TRUE(IsDefaultRecord(AudioSample::Load("")));
}

TEST(SamplePathIndex, PathsAreNormalisedLexicallyAndCanonicallyWithSlashes)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/./b/../c", "a/c"},       {"a/b/", "a/b"},         {"../x", "../x"},
        {"C:\\S\\Drums\\..\\Bass\\", "C:/S/Bass"}, {"", ""},   {".", "."},
        {"/a//b/../../..", "/"},      {"/../etc", "/etc"},     {"a/../../b", "../b"},
    };
    // Backslashes count as separators and a trailing slash is dropped. A ".." is kept when nothing
    // is left for it to remove, as in "a/../../b", but vanishes at the root. The empty path stays
    // empty and does not become ".".
    for (const Case& c : cases)
        EXPECT_EQ(NormalisePath(c.in), c.out) << c.in;

    ZephTest::ScratchFolder scratch;
    std::filesystem::create_directories(scratch.Path() / "real");
    std::filesystem::create_directory_symlink(scratch.Path() / "real", scratch.Path() / "link");
    // The expected value is canonical as well, because the scratch folder may itself lie behind a
    // link.
    const std::string real = std::filesystem::canonical(scratch.Path() / "real").string();
    // The link is followed although the rest of the path does not exist: "missing" and ".." cancel
    // out, leaving k.wav directly in the real folder.
    EXPECT_EQ(CanonicalPath((scratch.Path() / "link" / "missing" / ".." / "k.wav").string()), real + "/k.wav");
    // Backslashes have to become slashes before the link is looked up; otherwise this would be one
    // odd file name in the scratch folder.
    EXPECT_EQ(CanonicalPath((scratch.Path() / "link\\sub\\k.wav").string()), real + "/sub/k.wav");
}
