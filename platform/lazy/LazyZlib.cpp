// zlib opened with the first stream JUCE compresses or expands (its GZIP streams and zip files),
// not with the module: nothing a host's load or scan does compresses. When the library is missing
// a stream cannot be set up, which JUCE takes as a stream that failed; the other calls answer for a
// stream that was never set up, and a checksum is 0.
#include "platform/lazy/LazyCall.h"

#include <zlib.h>

namespace {
constexpr char kZlibSoname[] = "libz.so.1";

Kestova::Platform::LazyLibrary& Zlib()
{
    return Kestova::Platform::Lazy::Library<kZlibSoname>();
}
} // namespace

extern "C" {

int deflateInit2_(z_streamp strm, int level, int method, int windowBits, int memLevel, int strategy,
                  const char* version, int stream_size)
{
    ZEPH_LAZY_REAL(Zlib(), deflateInit2_);
    return real != nullptr ? real(strm, level, method, windowBits, memLevel, strategy, version, stream_size)
                           : Z_VERSION_ERROR;
}

int deflate(z_streamp strm, int flush)
{
    ZEPH_LAZY_REAL(Zlib(), deflate);
    return real != nullptr ? real(strm, flush) : Z_STREAM_ERROR;
}

int deflateParams(z_streamp strm, int level, int strategy)
{
    ZEPH_LAZY_REAL(Zlib(), deflateParams);
    return real != nullptr ? real(strm, level, strategy) : Z_STREAM_ERROR;
}

int deflateEnd(z_streamp strm)
{
    ZEPH_LAZY_REAL(Zlib(), deflateEnd);
    return real != nullptr ? real(strm) : Z_STREAM_ERROR;
}

int inflateInit2_(z_streamp strm, int windowBits, const char* version, int stream_size)
{
    ZEPH_LAZY_REAL(Zlib(), inflateInit2_);
    return real != nullptr ? real(strm, windowBits, version, stream_size) : Z_VERSION_ERROR;
}

int inflate(z_streamp strm, int flush)
{
    ZEPH_LAZY_REAL(Zlib(), inflate);
    return real != nullptr ? real(strm, flush) : Z_STREAM_ERROR;
}

int inflateEnd(z_streamp strm)
{
    ZEPH_LAZY_REAL(Zlib(), inflateEnd);
    return real != nullptr ? real(strm) : Z_STREAM_ERROR;
}

uLong crc32(uLong crc, const Bytef* buf, uInt len)
{
    ZEPH_LAZY_REAL(Zlib(), crc32);
    return real != nullptr ? real(crc, buf, len) : 0;
}

} // extern "C"
