#include "basictools/archive/PortableBinaryIArchive.h"

#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>
#include <boost/serialization/throw_exception.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

namespace Kestova {

namespace {
constexpr unsigned int kEndianMask = endian_big | endian_little;
// Longest class name a stream may carry, terminator excluded.
constexpr std::size_t kMaxClassNameLength = BOOST_SERIALIZATION_MAX_KEY_SIZE - 1;
// Unseekable streams grow a string by at most this much before the bytes have arrived.
constexpr std::size_t kStringChunk = 64 * 1024;

[[noreturn]] void throwArchive(boost::archive::archive_exception::exception_code code)
{
    boost::serialization::throw_exception(boost::archive::archive_exception(code));
}
} // namespace

portable_binary_iarchive::portable_binary_iarchive(std::istream& is, unsigned int flags)
    : primitive_base_t(*is.rdbuf(), (flags & portable_no_codecvt) != 0), archive_base_t(flags)
{
    init(flags);
}

portable_binary_iarchive::portable_binary_iarchive(std::streambuf& sb, unsigned int flags)
    : primitive_base_t(sb, (flags & portable_no_codecvt) != 0), archive_base_t(flags)
{
    init(flags);
}

void portable_binary_iarchive::init(unsigned int flags)
{
    if ((flags & portable_no_header) == 0) {
        const std::string expected(boost::archive::BOOST_ARCHIVE_SIGNATURE());
        // The length is compared before anything is read, so a mangled length cannot make
        // the reader swallow the rest of the stream.
        const auto length = static_cast<std::uint64_t>(load_integer(sizeof(std::uint64_t)));
        if (length != expected.size())
            throwArchive(boost::archive::archive_exception::invalid_signature);
        std::string signature(expected.size(), '\0');
        load_binary(signature.data(), signature.size());
        if (signature != expected)
            throwArchive(boost::archive::archive_exception::invalid_signature);

        // Only checked: the framework keeps reading with its own library version, which
        // decodes every record this format holds the same way.
        const auto version = load_integer(sizeof(std::uint16_t));
        if (version > static_cast<std::intmax_t>(kPortableArchiveLibraryVersion))
            throwArchive(boost::archive::archive_exception::unsupported_version);
    }
    unsigned char byteOrder = 0;
    load_binary(&byteOrder, 1);
    m_flags = (static_cast<unsigned int>(byteOrder) << CHAR_BIT) & kEndianMask;
}

std::intmax_t portable_binary_iarchive::load_integer(unsigned int width)
{
    signed char countByte = 0;
    load_binary(&countByte, 1);
    if (countByte == 0)
        return 0;
    const bool negative = countByte < 0;
    const unsigned int count = negative ? static_cast<unsigned int>(-static_cast<int>(countByte))
                                        : static_cast<unsigned int>(countByte);
    if (count > width || count > sizeof(std::uint64_t))
        boost::serialization::throw_exception(portable_binary_iarchive_exception());

    unsigned char bytes[8] = {};
    load_binary(bytes, count);
    if ((m_flags & endian_big) != 0)
        std::reverse(bytes, bytes + count);
    std::uint64_t magnitude = 0;
    for (unsigned int i = count; i-- > 0;)
        magnitude = (magnitude << 8) | bytes[i];
    if (negative)
        magnitude = ~magnitude + 1;
    return static_cast<std::intmax_t>(magnitude);
}

std::optional<std::uint64_t> portable_binary_iarchive::bytes_left()
{
    using pos_type = std::streambuf::pos_type;
    using off_type = std::streambuf::off_type;
    const pos_type failed(off_type(-1));
    const pos_type here = m_sb.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here == failed)
        return std::nullopt;
    const pos_type end = m_sb.pubseekoff(0, std::ios_base::end, std::ios_base::in);
    m_sb.pubseekpos(here, std::ios_base::in);
    if (end == failed || end < here)
        return std::nullopt;
    return static_cast<std::uint64_t>(end - here);
}

void portable_binary_iarchive::check_length(std::uint64_t length)
{
    if (const auto left = bytes_left(); left && length > *left)
        throwArchive(boost::archive::archive_exception::input_stream_error);
}

void portable_binary_iarchive::load(std::string& t)
{
    const auto length = static_cast<std::uint64_t>(load_integer(sizeof(std::uint64_t)));
    check_length(length);
    t.clear();
    // Grown as the bytes arrive: a stream that cannot tell its size still cannot make us
    // allocate more than it actually delivers.
    std::uint64_t done = 0;
    while (done < length) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kStringChunk));
        t.resize(static_cast<std::size_t>(done) + chunk);
        load_binary(t.data() + done, chunk);
        done += chunk;
    }
}

void portable_binary_iarchive::load(boost::archive::library_version_type& t)
{
    t = boost::archive::library_version_type(static_cast<std::uint16_t>(load_integer(sizeof(t))));
}

void portable_binary_iarchive::load(boost::archive::version_type& t)
{
    t = boost::archive::version_type(static_cast<std::uint32_t>(load_integer(sizeof(t))));
}

void portable_binary_iarchive::load(boost::archive::class_id_type& t)
{
    // The field is 16 bits wide; a wider value from a corrupt stream is refused, never truncated
    // into some other class's id.
    const std::intmax_t id = load_integer(sizeof(t));
    if (id < std::numeric_limits<std::int16_t>::min() || id > std::numeric_limits<std::int16_t>::max())
        boost::serialization::throw_exception(portable_binary_iarchive_exception());
    t = boost::archive::class_id_type(static_cast<int>(id));
}

void portable_binary_iarchive::load(boost::archive::object_id_type& t)
{
    t = boost::archive::object_id_type(static_cast<unsigned int>(load_integer(sizeof(t))));
}

void portable_binary_iarchive::load(boost::archive::tracking_type& t)
{
    t = boost::archive::tracking_type(load_integer(sizeof(t)) != 0);
}

void portable_binary_iarchive::load(boost::serialization::collection_size_type& t)
{
    const auto count = static_cast<std::uint64_t>(load_integer(sizeof(t)));
    // Every element of the system's collections takes at least one byte.
    check_length(count);
    t = boost::serialization::collection_size_type(static_cast<std::size_t>(count));
}

void portable_binary_iarchive::load(boost::serialization::item_version_type& t)
{
    t = boost::serialization::item_version_type(static_cast<unsigned int>(load_integer(sizeof(t))));
}

void portable_binary_iarchive::load_override(boost::archive::class_name_type& t)
{
    const auto length = static_cast<std::uint64_t>(load_integer(sizeof(std::uint64_t)));
    if (length > kMaxClassNameLength)
        throwArchive(boost::archive::archive_exception::invalid_class_name);
    char* name = t;
    load_binary(name, static_cast<std::size_t>(length));
    name[length] = '\0';
}

} // namespace Kestova

template class boost::archive::basic_binary_iprimitive<Kestova::portable_binary_iarchive, char, std::char_traits<char>>;
template class boost::archive::detail::archive_serializer_map<Kestova::portable_binary_iarchive>;
