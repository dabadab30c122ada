// libjpeg opened with the first JPEG image decoded or written (JUCE's image formats and the skin
// decoder), not with the module: the product's skin has no JPEG image.
//
// When the library is missing a JPEG object is still "made": the caller's error manager and client
// data are kept, as libjpeg keeps them, and the object gets a memory manager of this file's own,
// because JUCE fills in a source manager from it before anything can fail. Every later decoding
// call then reports an error through the caller's error_exit, as libjpeg does, so the caller gives
// up on the image (the skin decoder jumps out; JUCE's loader sees its failure flag). JUCE's writer
// has no failure flag to set (its error_exit would write through a null pointer), so encoding
// calls do nothing.
#include "platform/lazy/LazyCall.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace {
// The functions the stand-ins below forward to, all looked up when the library opens.
struct JpegTable
{
    static constexpr char kSoname[] = "libjpeg.so.62";
    static constexpr const char* kNames[] = {
        "jpeg_std_error", "jpeg_CreateDecompress", "jpeg_CreateCompress", "jpeg_destroy_decompress",
        "jpeg_destroy_compress", "jpeg_mem_src", "jpeg_read_header", "jpeg_calc_output_dimensions",
        "jpeg_start_decompress", "jpeg_read_scanlines", "jpeg_finish_decompress", "jpeg_resync_to_restart",
        "jpeg_set_defaults", "jpeg_set_quality", "jpeg_start_compress", "jpeg_write_scanlines",
        "jpeg_finish_compress"};
};

// The memory manager of an object made without the library: a few small blocks, freed with it.
struct FailedMemory
{
    jpeg_memory_mgr manager;
    void* blocks[4];
};

void* FailedAlloc(j_common_ptr info, int, std::size_t bytes)
{
    auto* memory = reinterpret_cast<FailedMemory*>(info->mem);
    for (void*& block : memory->blocks)
        if (block == nullptr)
            return block = std::calloc(1, bytes);
    return nullptr;
}

JSAMPARRAY FailedSampleArray(j_common_ptr, int, JDIMENSION, JDIMENSION)
{
    return nullptr;
}

void FailedFreePool(j_common_ptr info, int)
{
    auto* memory = reinterpret_cast<FailedMemory*>(info->mem);
    for (void*& block : memory->blocks) {
        std::free(block);
        block = nullptr;
    }
}

void FailedSelfDestruct(j_common_ptr info)
{
    FailedFreePool(info, JPOOL_PERMANENT);
    std::free(info->mem);
    info->mem = nullptr;
}

// What jpeg_Create* leaves without the library: the object cleared but for the caller's error
// manager and client data, with a memory manager that can hand out the source manager.
template <typename Object>
void MakeWithoutLibrary(Object* info, std::size_t size)
{
    if (info == nullptr || size != sizeof(Object))
        return;
    jpeg_error_mgr* errors = info->err;
    void* client = info->client_data;
    std::memset(static_cast<void*>(info), 0, sizeof(Object));
    info->err = errors;
    info->client_data = client;
    auto* memory = static_cast<FailedMemory*>(std::calloc(1, sizeof(FailedMemory)));
    if (memory == nullptr)
        return;
    memory->manager.alloc_small = FailedAlloc;
    memory->manager.alloc_large = FailedAlloc;
    memory->manager.alloc_sarray = FailedSampleArray;
    memory->manager.free_pool = FailedFreePool;
    memory->manager.self_destruct = FailedSelfDestruct;
    info->mem = &memory->manager;
}

template <typename Object>
void DestroyWithoutLibrary(Object* info)
{
    if (info != nullptr && info->mem != nullptr && info->mem->self_destruct == FailedSelfDestruct)
        FailedSelfDestruct(reinterpret_cast<j_common_ptr>(info));
}

// A decoding call without the library: an error, reported as libjpeg reports one.
void DecodingFailed(j_decompress_ptr info)
{
    if (info != nullptr && info->err != nullptr && info->err->error_exit != nullptr)
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
}

void Quiet(j_common_ptr) {}
void QuietLevel(j_common_ptr, int) {}
void QuietFormat(j_common_ptr, char* buffer)
{
    if (buffer != nullptr)
        std::snprintf(buffer, JMSG_LENGTH_MAX, "the JPEG library could not be loaded");
}
} // namespace

extern "C" {

struct jpeg_error_mgr* jpeg_std_error(struct jpeg_error_mgr* err)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_std_error);
    if (real != nullptr)
        return real(err);
    std::memset(err, 0, sizeof(*err));
    err->error_exit = Quiet;
    err->emit_message = QuietLevel;
    err->output_message = Quiet;
    err->format_message = QuietFormat;
    err->reset_error_mgr = Quiet;
    return err;
}

void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t structsize)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_CreateDecompress);
    if (real != nullptr)
        return real(cinfo, version, structsize);
    MakeWithoutLibrary(cinfo, structsize);
}

void jpeg_CreateCompress(j_compress_ptr cinfo, int version, size_t structsize)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_CreateCompress);
    if (real != nullptr)
        return real(cinfo, version, structsize);
    MakeWithoutLibrary(cinfo, structsize);
}

void jpeg_destroy_decompress(j_decompress_ptr cinfo)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_destroy_decompress);
    if (real != nullptr)
        return real(cinfo);
    DestroyWithoutLibrary(cinfo);
}

void jpeg_destroy_compress(j_compress_ptr cinfo)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_destroy_compress);
    if (real != nullptr)
        return real(cinfo);
    DestroyWithoutLibrary(cinfo);
}

void jpeg_mem_src(j_decompress_ptr cinfo, const unsigned char* inbuffer, unsigned long insize)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_mem_src);
    if (real != nullptr)
        return real(cinfo, inbuffer, insize);
    DecodingFailed(cinfo);
}

int jpeg_read_header(j_decompress_ptr cinfo, boolean require_image)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_read_header);
    if (real != nullptr)
        return real(cinfo, require_image);
    DecodingFailed(cinfo);
    return JPEG_SUSPENDED;
}

void jpeg_calc_output_dimensions(j_decompress_ptr cinfo)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_calc_output_dimensions);
    if (real != nullptr)
        return real(cinfo);
    DecodingFailed(cinfo);
}

boolean jpeg_start_decompress(j_decompress_ptr cinfo)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_start_decompress);
    if (real != nullptr)
        return real(cinfo);
    DecodingFailed(cinfo);
    return FALSE;
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_read_scanlines);
    if (real != nullptr)
        return real(cinfo, scanlines, max_lines);
    DecodingFailed(cinfo);
    return 0;
}

boolean jpeg_finish_decompress(j_decompress_ptr cinfo)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_finish_decompress);
    if (real != nullptr)
        return real(cinfo);
    DecodingFailed(cinfo);
    return FALSE;
}

boolean jpeg_resync_to_restart(j_decompress_ptr cinfo, int desired)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_resync_to_restart);
    if (real != nullptr)
        return real(cinfo, desired);
    DecodingFailed(cinfo);
    return FALSE;
}

void jpeg_set_defaults(j_compress_ptr cinfo)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_set_defaults);
    if (real != nullptr)
        real(cinfo);
}

void jpeg_set_quality(j_compress_ptr cinfo, int quality, boolean force_baseline)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_set_quality);
    if (real != nullptr)
        real(cinfo, quality, force_baseline);
}

void jpeg_start_compress(j_compress_ptr cinfo, boolean write_all_tables)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_start_compress);
    if (real != nullptr)
        real(cinfo, write_all_tables);
}

JDIMENSION jpeg_write_scanlines(j_compress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION num_lines)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_write_scanlines);
    return real != nullptr ? real(cinfo, scanlines, num_lines) : 0;
}

void jpeg_finish_compress(j_compress_ptr cinfo)
{
    ZEPH_LAZY_REAL(JpegTable, jpeg_finish_compress);
    if (real != nullptr)
        real(cinfo);
}

} // extern "C"
