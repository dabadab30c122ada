#include "basictools/archive/PortableBinaryOArchive.h"

#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_oprimitive.ipp>

#include <climits>

namespace Kestova {

namespace {
constexpr unsigned int kEndianMask = endian_big | endian_little;
}

portable_binary_oarchive::portable_binary_oarchive(std::ostream& os, unsigned int flags)
    : primitive_base_t(*os.rdbuf(), (flags & portable_no_codecvt) != 0),
      archive_base_t(flags),
      m_flags(flags & kEndianMask)
{
    init(flags);
}

portable_binary_oarchive::portable_binary_oarchive(std::streambuf& sb, unsigned int flags)
    : primitive_base_t(sb, (flags & portable_no_codecvt) != 0), archive_base_t(flags), m_flags(flags & kEndianMask)
{
    init(flags);
}

void portable_binary_oarchive::init(unsigned int flags)
{
    if (m_flags == kEndianMask)
        boost::serialization::throw_exception(portable_binary_oarchive_exception());
    if ((flags & portable_no_header) == 0) {
        const std::string signature(boost::archive::BOOST_ARCHIVE_SIGNATURE());
        *this << signature;
        const boost::archive::library_version_type version(kPortableArchiveLibraryVersion);
        *this << version;
    }
    // One raw byte, not the integer form: readers take it before they know the byte order.
    const auto byteOrder = static_cast<unsigned char>(m_flags >> CHAR_BIT);
    save_binary(&byteOrder, 1);
}

void portable_binary_oarchive::save_integer(std::intmax_t value, unsigned int width)
{
    static_cast<void>(width); // every width shares one form; readers check it against theirs
    if (value == 0) {
        const unsigned char zero = 0;
        save_binary(&zero, 1);
        return;
    }
    const bool negative = value < 0;
    // Magnitude computed in unsigned arithmetic so that INT64_MIN has one.
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (negative)
        magnitude = ~magnitude + 1;

    unsigned char bytes[8];
    int count = 0;
    for (std::uint64_t rest = magnitude; rest != 0; rest >>= 8)
        bytes[count++] = static_cast<unsigned char>(rest & 0xFF);

    const auto countByte = static_cast<unsigned char>(negative ? -count : count);
    save_binary(&countByte, 1);
    if ((m_flags & endian_big) != 0) {
        for (int i = 0; i < count / 2; ++i)
            std::swap(bytes[i], bytes[count - 1 - i]);
    }
    save_binary(bytes, static_cast<std::size_t>(count));
}

} // namespace Kestova

template class boost::archive::basic_binary_oprimitive<Kestova::portable_binary_oarchive, char, std::char_traits<char>>;
template class boost::archive::detail::archive_serializer_map<Kestova::portable_binary_oarchive>;
