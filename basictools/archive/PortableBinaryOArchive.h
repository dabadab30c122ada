#pragma once

// Writing half of the portable binary archive: plugs into Boost.Serialization and turns every
// primitive into the width- and byte-order-independent form (see PortableBinaryArchiveFlags.h).
// Floating-point values are not part of the format and do not compile.

#include "basictools/archive/PortableBinaryArchiveFlags.h"

#include <boost/archive/basic_archive.hpp>
#include <boost/archive/basic_binary_oprimitive.hpp>
#include <boost/archive/detail/common_oarchive.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/string.hpp>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

namespace Kestova {

class portable_binary_oarchive
    : public boost::archive::basic_binary_oprimitive<portable_binary_oarchive, char, std::char_traits<char>>,
      public boost::archive::detail::common_oarchive<portable_binary_oarchive>
{
    using primitive_base_t = boost::archive::basic_binary_oprimitive<portable_binary_oarchive, char, std::char_traits<char>>;
    using archive_base_t = boost::archive::detail::common_oarchive<portable_binary_oarchive>;

    friend archive_base_t;
    friend primitive_base_t;
    friend class boost::archive::detail::interface_oarchive<portable_binary_oarchive>;
    friend class boost::archive::save_access;

public:
    // Throws portable_binary_oarchive_exception before writing anything when `flags` carries
    // both byte orders; otherwise writes the header (or only the byte-order byte).
    portable_binary_oarchive(std::ostream& os, unsigned int flags = 0);
    portable_binary_oarchive(std::streambuf& sb, unsigned int flags = 0);

    // Writes `value` in the integer form with a declared width of `width` bytes (1, 2, 4, 8).
    // Public so that tests and tools can emit single values; records go through operator<<.
    void save_integer(std::intmax_t value, unsigned int width);

protected:
    template <class T>
    void save(const T& t)
    {
        save_integer(static_cast<std::intmax_t>(t), sizeof(T));
    }
    void save(const std::string& t) { primitive_base_t::save(t); }
    void save(const bool t) { save_integer(t ? 1 : 0, sizeof(char)); }
    void save(const float&) = delete;
    void save(const double&) = delete;
    void save(const long double&) = delete;

    template <class T>
    void save_override(const T& t)
    {
        archive_base_t::save_override(t);
    }
    void save_override(const boost::archive::class_name_type& t)
    {
        const std::string name(t);
        *this << name;
    }
    // The optional class id is never part of the stream.
    void save_override(const boost::archive::class_id_optional_type&) {}

private:
    void init(unsigned int flags);

    unsigned int m_flags;
};

} // namespace Kestova

BOOST_SERIALIZATION_REGISTER_ARCHIVE(Kestova::portable_binary_oarchive)
