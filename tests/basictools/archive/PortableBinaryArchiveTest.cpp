/*
 * Pins the stream format of the portable binary archives byte by byte and checks that the reader
 * takes it back. Expected streams are put together from header() and concat() and compared as hex
 * text, so a mismatch prints readable bytes. Where a test inspects what was written, the writer
 * usually lives in a scope of its own, so that it is finished before the output is read. Damaged
 * streams go through archiveError, which turns the outcome into a string that a table row can
 * name.
 */
#include "basictools/archive/PortableBinaryIArchive.h"
#include "basictools/archive/PortableBinaryOArchive.h"

#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using Kestova::portable_binary_iarchive;
using Kestova::portable_binary_oarchive;

namespace {

using Bytes = std::vector<unsigned char>;

const std::string kSignature = "serialization::archive";

// Builds the 27 bytes that open a stream: 01 16 is the signature's length of 22 as a counted
// integer, then come the 22 characters, 01 0A for version 10 and the byte-order byte. The last is
// appended as a char, because a zero byte inside a literal would end the text there.
Bytes header(unsigned char byteOrder = 0x00)
{
    const std::string text = std::string("\x01\x16") + kSignature + "\x01\x0A" + static_cast<char>(byteOrder);
    return Bytes(text.begin(), text.end());
}

Bytes toBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

std::string toString(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

std::string hex(const Bytes& b)
{
    std::string out;
    // Room for two hex digits, a space and the terminator.
    char cell[4];
    for (unsigned char c : b) {
        std::snprintf(cell, sizeof cell, "%02X ", c);
        out += cell;
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Shape of the samples layer's file index: a versioned record with four counters and a list
// of entries, each an id and a fixed 260-byte path buffer.
struct IndexEntry
{
    std::int32_t id = 0;
    char path[260] = {};

    template <class Archive>
    void serialize(Archive& ar, unsigned int)
    {
        ar & id;
        // The whole buffer goes out raw with no count before it, so an entry always takes 260
        // bytes for the path, however short the text in it is.
        ar & boost::serialization::make_binary_object(path, sizeof path);
    }
};

struct IndexRecord
{
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    std::vector<IndexEntry> entries;

    template <class Archive>
    void serialize(Archive& ar, unsigned int)
    {
        // The order here is the order in the stream; the layout test below breaks if it changes.
        ar & a & b & c & d & entries;
    }
};

struct NamedRecord
{
    std::string name;
    std::uint64_t size = 0;
    std::vector<std::string> tags;

    template <class Archive>
    void serialize(Archive& ar, unsigned int)
    {
        ar & name & size & tags;
    }
};

// Constructing the archive already reads the header, so a case without a read function tests the
// header alone. Only archive_exception is turned into text; another exception type leaves this
// function and fails the test.
std::string archiveError(const Bytes& stream, const std::function<void(portable_binary_iarchive&)>& read = {})
{
    std::istringstream in(toString(stream));
    try {
        portable_binary_iarchive ia(in);
        if (read)
            read(ia);
    } catch (const boost::archive::archive_exception& e) {
        return e.what();
    }
    return "no error";
}

// Hides the value's type behind two closures, so that integers of different widths, bools and
// texts fit in one table.
struct IntegerCase
{
    const char* name;
    std::function<void(portable_binary_oarchive&)> write;
    Bytes bytes;
    std::function<bool(portable_binary_iarchive&)> readsBack;
};

// Both closures hold their own copy of the value, so the writer and the comparison after reading
// work from the same one.
template <typename T>
IntegerCase integerCase(const char* name, T value, Bytes bytes)
{
    return {name, [value](portable_binary_oarchive& oa) { oa << value; }, std::move(bytes),
            [value](portable_binary_iarchive& ia) {
                T read{};
                ia >> read;
                return read == value;
            }};
}

} // namespace

// The first byte is a signed count of magnitude bytes, negative for negative values. 300 is
// 0x012C, so it becomes 02 2C 01 with the low byte first, and -300 becomes FE 2C 01, FE being -2.
// Zero needs only the count 00. The largest uint64 has the same bytes as int64 -1, so the type
// being read decides what FF 01 means.
TEST(PortableBinaryArchive, IntegersTakeACountByteAndTheirMagnitudeBytes)
{
    const IntegerCase cases[] = {
        integerCase<std::int32_t>("int32 5", 5, {0x01, 0x05}),
        integerCase<std::int32_t>("int32 300", 300, {0x02, 0x2C, 0x01}),
        integerCase<std::int32_t>("int32 -300", -300, {0xFE, 0x2C, 0x01}),
        integerCase<std::int32_t>("int32 0", 0, {0x00}),
        integerCase<bool>("bool true", true, {0x01, 0x01}),
        integerCase<bool>("bool false", false, {0x00}),
        integerCase<std::int64_t>("int64 -1", -1, {0xFF, 0x01}),
        integerCase<std::int64_t>("int64 min", std::numeric_limits<std::int64_t>::min(),
                                  {0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}),
        integerCase<std::int64_t>("int64 max", std::numeric_limits<std::int64_t>::max(),
                                  {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
        integerCase<std::uint64_t>("uint64 max", std::numeric_limits<std::uint64_t>::max(), {0xFF, 0x01}),
        integerCase<std::uint8_t>("uint8 255", 255, {0x01, 0xFF}),
        integerCase<std::int16_t>("int16 -32768", -32768, {0xFE, 0x00, 0x80}),
        integerCase<std::uint32_t>("uint32 65536", 65536, {0x03, 0x00, 0x00, 0x01}),
        integerCase<std::string>("text", std::string("ab"), {0x01, 0x02, 'a', 'b'}),
        integerCase<std::string>("empty text", std::string(), {0x00}),
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        {
            portable_binary_oarchive oa(out);
            c.write(oa);
        }
        const Bytes written = toBytes(out.str());
        EXPECT_EQ(hex(written), hex(concat({header(), c.bytes}))) << c.name;

        // Reads the bytes just written, so a writer and reader that agree with each other but not
        // with the table still fail above.
        std::istringstream in(out.str());
        portable_binary_iarchive ia(in);
        EXPECT_TRUE(c.readsBack(ia)) << c.name;
    }
}

TEST(PortableBinaryArchive, HeaderIsSignatureLibraryVersionTenAndByteOrder)
{
    std::ostringstream out;
    { portable_binary_oarchive oa(out); }
    const Bytes written = toBytes(out.str());
    // Two bytes for the length, 22 for the signature, two for the version and one for the byte
    // order.
    ASSERT_EQ(written.size(), 27u);
    EXPECT_EQ(hex(written), hex(header()));
    // Positions 24 and 25 follow the signature: the count byte 1 and then the version itself.
    EXPECT_EQ(written[24], 0x01);
    EXPECT_EQ(written[25], 0x0A) << "library version must stay 10 whatever Boost writes natively";
}

// Leaving out the header drops the signature and version but keeps the byte-order byte, because a
// reader needs it to decode the integers that follow.
TEST(PortableBinaryArchive, HeaderFlagsChangeWhatIsWritten)
{
    struct Case
    {
        const char* name;
        unsigned int flags;
        Bytes expected;
    };
    const Case cases[] = {
        {"no header writes only the byte order", Kestova::portable_no_header, {0x00}},
        {"big endian marks 0x40", Kestova::endian_big, header(0x40)},
        {"little endian marks 0x80", Kestova::endian_little, header(0x80)},
        {"no header big endian", Kestova::portable_no_header | Kestova::endian_big, {0x40}},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        { portable_binary_oarchive oa(out, c.flags); }
        EXPECT_EQ(hex(toBytes(out.str())), hex(c.expected)) << c.name;
    }
}

// Big endian turns round the magnitude bytes only; the count byte stays in front. 300 becomes 02
// 01 2C and -300 becomes FE 01 2C, even though the second value is 64 bits wide. The reader gets
// no flag and has to learn the order from the header.
TEST(PortableBinaryArchive, BigEndianStreamsStoreMostSignificantFirstAndReadBack)
{
    std::ostringstream out;
    {
        portable_binary_oarchive oa(out, Kestova::endian_big);
        oa << std::int32_t(300) << std::int64_t(-300);
    }
    EXPECT_EQ(hex(toBytes(out.str())), hex(concat({header(0x40), {0x02, 0x01, 0x2C, 0xFE, 0x01, 0x2C}})));

    std::istringstream in(out.str());
    portable_binary_iarchive ia(in);
    std::int32_t a = 0;
    std::int64_t b = 0;
    ia >> a >> b;
    EXPECT_EQ(a, 300);
    EXPECT_EQ(b, -300);
}

TEST(PortableBinaryArchive, ByteOrderByteFromAnotherWriterIsHonoured)
{
    // Assembled by hand, so the result does not depend on the writer. Had the reader ignored the
    // 0x40, it would take 01 2C low byte first and return 11265.
    std::istringstream in(toString(concat({header(0x40), {0x02, 0x01, 0x2C}})));
    portable_binary_iarchive ia(in);
    std::int32_t value = 0;
    ia >> value;
    EXPECT_EQ(value, 300);
}

TEST(PortableBinaryArchive, WorkedLayoutOfTheFileIndexIsByteExact)
{
    IndexRecord record;
    record.a = 1;
    record.b = 2;
    record.c = 3;
    record.d = 4;
    IndexEntry entry;
    entry.id = 7;
    // The pattern runs through all byte values, zero among them: at i = 73 it gives 512, which is
    // stored as 0. A path handled as terminated text would stop there and fail the comparison.
    for (int i = 0; i < 260; ++i)
        entry.path[i] = static_cast<char>(i * 7 + 1);
    record.entries.push_back(entry);

    std::ostringstream out;
    {
        portable_binary_oarchive oa(out);
        oa << record;
    }
    Bytes buffer(reinterpret_cast<const unsigned char*>(entry.path), reinterpret_cast<const unsigned char*>(entry.path) + 260);
    const Bytes expected = concat({header(),
                                   {0x00, 0x00},                                     // record preamble
                                   {0x01, 0x01, 0x01, 0x02, 0x01, 0x03, 0x01, 0x04}, // four counters
                                   {0x00, 0x00},                                     // vector preamble
                                   {0x01, 0x01},                                     // one element
                                   {0x00},                                           // item version
                                   {0x00, 0x00},                                     // entry preamble
                                   {0x01, 0x07},
                                   buffer});
    EXPECT_EQ(hex(toBytes(out.str())), hex(expected));

    std::istringstream in(out.str());
    portable_binary_iarchive ia(in);
    IndexRecord back;
    ia >> back;
    EXPECT_EQ(back.a, 1);
    EXPECT_EQ(back.d, 4);
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries[0].id, 7);
    EXPECT_EQ(std::memcmp(back.entries[0].path, entry.path, 260), 0);
}

// Only the first object of a class brings its two preamble bytes. With two entries, the first
// takes 2 + 1 + 260 bytes and the second 3 + 260, where the 3 are its id 300 as 02 2C 01. The
// whole stream comes to 564 bytes.
TEST(PortableBinaryArchive, LaterObjectsOfAClassCarryNoPreamble)
{
    IndexRecord record;
    record.entries.resize(2);
    record.entries[1].id = 300;
    std::ostringstream out;
    {
        portable_binary_oarchive oa(out);
        oa << record;
    }
    const Bytes written = toBytes(out.str());
    // header, 00 00, 4 zeros, 00 00, 01 02, 00, [00 00, 00, 260], [02 2C 01, 260]
    EXPECT_EQ(written.size(), 27u + 2 + 4 + 2 + 2 + 1 + (2 + 1 + 260) + (3 + 260));
}

TEST(PortableBinaryArchive, RecordsWithTextsRoundTrip)
{
    // Picks values at awkward sizes: a name with a two-byte UTF-8 character, a size that does not
    // fit in 32 bits, an empty tag and a tag longer than 64 KiB.
    NamedRecord record{"kick \xC3\xA9.wav", 1ull << 40, {"drums", "", std::string(70000, 'x')}};
    std::ostringstream out;
    {
        portable_binary_oarchive oa(out);
        oa << record;
    }
    std::istringstream in(out.str());
    portable_binary_iarchive ia(in);
    NamedRecord back;
    ia >> back;
    EXPECT_EQ(back.name, record.name);
    EXPECT_EQ(back.size, record.size);
    EXPECT_EQ(back.tags, record.tags);
}

TEST(PortableBinaryArchive, BadStreamsRaiseTheNamedErrors)
{
    Bytes wrongLastChar = header();
    // Position 23 is the last signature character, after two length bytes and 21 others.
    wrongLastChar[23] = 'f';
    Bytes wrongLength = header();
    // Announces 23 characters while 22 follow, which has to be reported as a wrong signature, not
    // as a short stream.
    wrongLength[1] = 0x17;
    Bytes version11 = header();
    version11[25] = 0x0B;
    Bytes noByteOrder = header();
    noByteOrder.pop_back();

    auto readUint8 = [](portable_binary_iarchive& ia) {
        std::uint8_t v = 0;
        ia >> v;
    };
    auto readInt32 = [](portable_binary_iarchive& ia) {
        std::int32_t v = 0;
        ia >> v;
    };
    auto readString = [](portable_binary_iarchive& ia) {
        std::string s;
        ia >> s;
    };
    auto readRecord = [](portable_binary_iarchive& ia) {
        IndexRecord r;
        ia >> r;
    };
    // Reads a bare class id, which an archive normally handles by itself while loading an object.
    auto readClassId = [](portable_binary_iarchive& ia) {
        boost::archive::class_id_type id(0);
        ia >> id;
    };

    struct Case
    {
        const char* name;
        Bytes stream;
        std::function<void(portable_binary_iarchive&)> read;
        std::string error;
    };
    // The rows separate two kinds of failure. A number that is complete but too wide for its
    // target, such as FE 01 01 (-257) into a uint8, cannot be represented; a stream that ends
    // early, or a length it cannot hold, is an input stream error. Class ids must fit in signed 16
    // bits, so 32767 passes and 32768 does not; without that check 65535 would quietly become -1,
    // which is itself an accepted id.
    const Case cases[] = {
        {"signature differs in its last character", wrongLastChar, {}, "invalid signature"},
        {"signature of another length", wrongLength, {}, "invalid signature"},
        {"library version 11", version11, {}, "unsupported version"},
        {"library version 10 accepted", header(), {}, "no error"},
        {"missing byte-order byte", noByteOrder, {}, "input stream error"},
        {"empty stream", {}, {}, "input stream error"},
        {"two-byte value into one byte", concat({header(), {0xFE, 0x01, 0x01}}), readUint8,
         "integer cannot be represented"},
        {"nine-byte count", concat({header(), {0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}}), readInt32,
         "integer cannot be represented"},
        {"count byte -128", concat({header(), {0x80}}), readInt32, "integer cannot be represented"},
        {"magnitude cut short", concat({header(), {0x02, 0x2C}}), readInt32, "input stream error"},
        {"value missing", header(), readInt32, "input stream error"},
        {"text cut short", concat({header(), {0x01, 0x05, 'a', 'b'}}), readString, "input stream error"},
        {"text length of 2^40", concat({header(), {0x06, 0, 0, 0, 0, 0, 1}, {'a'}}), readString,
         "input stream error"},
        {"text length of -1", concat({header(), {0xFF, 0x01}, {'a'}}), readString, "input stream error"},
        {"collection size beyond the stream",
         concat({header(), {0x00, 0x00, 0x01, 0x01, 0x01, 0x02, 0x01, 0x03, 0x01, 0x04, 0x00, 0x00},
                 {0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0x00}}),
         readRecord, "input stream error"},
        {"class id 65535 is wider than its 16 bits", concat({header(), {0x02, 0xFF, 0xFF}}), readClassId,
         "integer cannot be represented"},
        {"class id 32768", concat({header(), {0x02, 0x00, 0x80}}), readClassId, "integer cannot be represented"},
        {"class id -32769", concat({header(), {0xFE, 0x01, 0x80}}), readClassId, "integer cannot be represented"},
        {"class id 32767 accepted", concat({header(), {0x02, 0xFF, 0x7F}}), readClassId, "no error"},
        {"class id -1 accepted", concat({header(), {0xFF, 0x01}}), readClassId, "no error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(archiveError(c.stream, c.read), c.error) << c.name;
}

TEST(PortableBinaryArchive, ValuesReadBeforeAnErrorStayInTheTarget)
{
    // Holds a complete 5 and then a count of two with a single byte after it, so the first read
    // succeeds and the second runs out of data.
    std::istringstream in(toString(concat({header(), {0x01, 0x05, 0x02, 0x2C}})));
    portable_binary_iarchive ia(in);
    std::int32_t first = 0, second = -1;
    ia >> first;
    EXPECT_THROW(ia >> second, boost::archive::archive_exception);
    EXPECT_EQ(first, 5);
}

namespace {
// A pipe-like source: cannot seek, so it cannot tell how much it still holds, and it ends
// long before the length it announces.
class LyingPipe : public std::streambuf
{
public:
    explicit LyingPipe(Bytes data) : mData(std::move(data))
    {
        // The read pointers must refer to mData, which lives as long as the buffer, and not to the
        // parameter, which is already moved from and gone after construction.
        char* begin = reinterpret_cast<char*>(mData.data());
        setg(begin, begin, begin + mData.size());
    }

protected:
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override
    {
        // -1 is how a stream buffer reports that seeking failed, so asking for the position or the
        // remaining size gets no answer.
        return pos_type(off_type(-1));
    }

private:
    Bytes mData;
};
} // namespace

TEST(PortableBinaryArchive, UnseekableStreamWithALyingLengthFailsWithoutAHugeAllocation)
{
    // 2^56 - 1 bytes announced, 3 delivered.
    LyingPipe pipe(concat({header(), {0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {'a', 'b', 'c'}}));
    // The archive is built straight on the buffer, with no istream between them.
    portable_binary_iarchive ia(pipe);
    std::string s;
    try {
        ia >> s;
        FAIL() << "no error";
    } catch (const boost::archive::archive_exception& e) {
        EXPECT_STREQ(e.what(), "input stream error");
    }
    // Allows 128 KiB. The string may grow in steps as data arrives, but a reader that reserved the
    // announced length up front would go far beyond this.
    EXPECT_LE(s.capacity(), 2u * 64 * 1024) << "grew to " << s.capacity();
}

// The conflict is found in the constructor, ahead of the header, so the output stays empty. It is
// raised as the writer's own exception type, and catching that type is part of the check.
TEST(PortableBinaryArchive, WriterWithBothByteOrdersThrowsBeforeWritingAnything)
{
    std::ostringstream out;
    try {
        portable_binary_oarchive oa(out, Kestova::endian_big | Kestova::endian_little);
        FAIL() << "no error";
    } catch (const Kestova::portable_binary_oarchive_exception& e) {
        EXPECT_STREQ(e.what(), "cannot be both big and little endian");
    }
    EXPECT_TRUE(out.str().empty()) << hex(toBytes(out.str()));
}

TEST(PortableBinaryArchive, FullSinkRaisesOutputStreamError)
{
    // Ten bytes cannot hold the 27-byte header, so the constructor itself has to fail.
    char storage[10];
    struct FixedSink : std::streambuf
    {
        // Overflow is not overridden, and the inherited one refuses each character once the ten
        // bytes are used.
        explicit FixedSink(char* p, std::size_t n) { setp(p, p + n); }
    } sink(storage, sizeof storage);
    try {
        portable_binary_oarchive oa(sink);
        FAIL() << "no error";
    } catch (const boost::archive::archive_exception& e) {
        EXPECT_STREQ(e.what(), "output stream error");
    }
}
