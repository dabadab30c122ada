#pragma once

// Flags and exceptions shared by the portable binary archive pair. The format keeps integers
// independent of the writer's integer width and byte order: each integral value is a signed
// count byte followed by that many magnitude bytes.

#include <boost/archive/archive_exception.hpp>

namespace Kestova {

// Given at construction of either archive; every archive of the system is made with 0.
enum portable_binary_archive_flags : unsigned int
{
    portable_no_header = 1,   // neither write nor read the signature and library version
    portable_no_codecvt = 2,  // leave the stream buffer's locale alone
    endian_big = 0x4000,
    endian_little = 0x8000,
};

// The Boost.Serialization library version this format is frozen at. The installed Boost
// writes a newer one by itself; streams stay readable by the older format's readers only
// when this exact number is written.
inline constexpr unsigned int kPortableArchiveLibraryVersion = 10;

class portable_binary_iarchive_exception : public boost::archive::archive_exception
{
public:
    enum exception_code
    {
        incompatible_integer_size,
    };

    explicit portable_binary_iarchive_exception(exception_code code = incompatible_integer_size)
        : boost::archive::archive_exception(boost::archive::archive_exception::other_exception), mCode(code)
    {
    }

    const char* what() const noexcept override
    {
        return mCode == incompatible_integer_size ? "integer cannot be represented" : "programmer error";
    }

private:
    exception_code mCode;
};

class portable_binary_oarchive_exception : public boost::archive::archive_exception
{
public:
    enum exception_code
    {
        invalid_flags,
    };

    explicit portable_binary_oarchive_exception(exception_code code = invalid_flags)
        : boost::archive::archive_exception(boost::archive::archive_exception::other_exception), mCode(code)
    {
    }

    const char* what() const noexcept override
    {
        return mCode == invalid_flags ? "cannot be both big and little endian" : "programmer error";
    }

private:
    exception_code mCode;
};

} // namespace Kestova
