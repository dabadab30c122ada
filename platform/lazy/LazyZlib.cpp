// zlib opened with the first stream JUCE compresses or expands (its GZIP streams and zip files),
// not with the module: nothing a host's load or scan does compresses. When the library is missing
// a stream cannot be set up, which JUCE takes as a stream that failed; the other calls answer for a
// stream that was never set up, and a checksum is 0.
#include "platform/lazy/LazyCall.h"

#include <zlib.h>

namespace {
// The functions the stand-ins below forward to, all looked up when the library opens.
struct ZlibTable
{
    static constexpr char kSoname[] = "libz.so.1";
    static constexpr const char* kNames[] = {
        "deflateInit2_", "deflate", "deflateParams", "deflateEnd", "inflateInit2_", "inflate", "inflateEnd",
        "crc32"};
};
} // namespace

extern "C" {

int deflateInit2_(z_streamp strm, int level, int method, int windowBits, int memLevel, int strategy,
                  const char* version, int stream_size)
{
    ZEPH_LAZY_REAL(ZlibTable, deflateInit2_);
    return real != nullptr ? real(strm, level, method, windowBits, memLevel, strategy, version, stream_size)
                           : Z_VERSION_ERROR;
}

int deflate(z_streamp strm, int flush)
{
    ZEPH_LAZY_REAL(ZlibTable, deflate);
    return real != nullptr ? real(strm, flush) : Z_STREAM_ERROR;
}

int deflateParams(z_streamp strm, int level, int strategy)
{
    ZEPH_LAZY_REAL(ZlibTable, deflateParams);
    return real != nullptr ? real(strm, level, strategy) : Z_STREAM_ERROR;
}

int deflateEnd(z_streamp strm)
{
    ZEPH_LAZY_REAL(ZlibTable, deflateEnd);
    return real != nullptr ? real(strm) : Z_STREAM_ERROR;
}

int inflateInit2_(z_streamp strm, int windowBits, const char* version, int stream_size)
{
    ZEPH_LAZY_REAL(ZlibTable, inflateInit2_);
    return real != nullptr ? real(strm, windowBits, version, stream_size) : Z_VERSION_ERROR;
}

int inflate(z_streamp strm, int flush)
{
    ZEPH_LAZY_REAL(ZlibTable, inflate);
    return real != nullptr ? real(strm, flush) : Z_STREAM_ERROR;
}

int inflateEnd(z_streamp strm)
{
    ZEPH_LAZY_REAL(ZlibTable, inflateEnd);
    return real != nullptr ? real(strm) : Z_STREAM_ERROR;
}

uLong crc32(uLong crc, const Bytef* buf, uInt len)
{
    ZEPH_LAZY_REAL(ZlibTable, crc32);
    return real != nullptr ? real(crc, buf, len) : 0;
}

} // extern "C"
