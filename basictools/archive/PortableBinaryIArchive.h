#pragma once

// Reading half of the portable binary archive (see PortableBinaryArchiveFlags.h for the form).
// Lengths and counts read from the stream are checked against the bytes the stream still
// holds, so a corrupt or hostile stream fails with "input stream error" instead of asking
// for gigabytes.

#include "basictools/archive/PortableBinaryArchiveFlags.h"

#include <boost/archive/basic_archive.hpp>
#include <boost/archive/basic_binary_iprimitive.hpp>
#include <boost/archive/detail/common_iarchive.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>

#include <cstdint>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>

namespace Kestova {

class portable_binary_iarchive
    : public boost::archive::basic_binary_iprimitive<portable_binary_iarchive, char, std::char_traits<char>>,
      public boost::archive::detail::common_iarchive<portable_binary_iarchive>
{
    using primitive_base_t = boost::archive::basic_binary_iprimitive<portable_binary_iarchive, char, std::char_traits<char>>;
    using archive_base_t = boost::archive::detail::common_iarchive<portable_binary_iarchive>;

    friend archive_base_t;
    friend primitive_base_t;
    friend class boost::archive::detail::interface_iarchive<portable_binary_iarchive>;
    friend class boost::archive::load_access;

public:
    // Reads and checks the header (or only the byte-order byte with the no-header flag).
    portable_binary_iarchive(std::istream& is, unsigned int flags = 0);
    portable_binary_iarchive(std::streambuf& sb, unsigned int flags = 0);

    // Reads one value in the integer form into a type of `width` bytes; throws
    // portable_binary_iarchive_exception when the stored value needs more bytes than that.
    std::intmax_t load_integer(unsigned int width);

protected:
    template <class T>
    void load(T& t)
    {
        t = static_cast<T>(load_integer(sizeof(T)));
    }
    void load(bool& t) { t = load_integer(sizeof(char)) != 0; }
    void load(std::string& t);
    void load(boost::archive::library_version_type& t);
    void load(boost::archive::version_type& t);
    void load(boost::archive::class_id_type& t);
    void load(boost::archive::object_id_type& t);
    void load(boost::archive::tracking_type& t);
    void load(boost::serialization::collection_size_type& t);
    void load(boost::serialization::item_version_type& t);
    void load(float&) = delete;
    void load(double&) = delete;
    void load(long double&) = delete;

    template <class T>
    void load_override(T& t)
    {
        archive_base_t::load_override(t);
    }
    void load_override(boost::archive::class_name_type& t);
    // The optional class id is never part of the stream.
    void load_override(boost::archive::class_id_optional_type&) {}

private:
    void init(unsigned int flags);

    // Bytes between the read position and the end of a seekable stream; none for a pipe-like one.
    std::optional<std::uint64_t> bytes_left();
    // Throws "input stream error" when a stored length exceeds what the stream can still give.
    void check_length(std::uint64_t length);

    unsigned int m_flags = 0;
};

} // namespace Kestova

BOOST_SERIALIZATION_REGISTER_ARCHIVE(Kestova::portable_binary_iarchive)
