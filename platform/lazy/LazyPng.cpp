// libpng opened with the first PNG image decoded or written (the editor's skin, JUCE's images),
// not with the module. When the library is missing the structures cannot be made, which JUCE and
// the skin decoder take as an image that failed; the other calls need one of those structures.
#include "platform/lazy/LazyCall.h"

#include <png.h>

namespace {
// The functions the stand-ins below forward to, all looked up when the library opens.
struct PngTable
{
    // The number in the soname is libpng's ABI number. The signatures below come from png.h, so
    // the header built against must belong to the same ABI.
    static constexpr char kSoname[] = "libpng16.so.16";
    static constexpr const char* kNames[] = {
        "png_create_info_struct", "png_create_read_struct", "png_create_write_struct",
        "png_destroy_read_struct", "png_destroy_write_struct", "png_get_IHDR", "png_get_io_ptr",
        "png_get_tRNS", "png_get_valid", "png_image_begin_read_from_memory", "png_image_finish_read",
        "png_image_free", "png_read_end", "png_read_image", "png_read_info", "png_set_IHDR",
        "png_set_add_alpha", "png_set_error_fn", "png_set_expand", "png_set_gray_to_rgb",
        "png_set_longjmp_fn", "png_set_packing", "png_set_read_fn", "png_set_sBIT", "png_set_shift",
        "png_set_strip_16", "png_set_write_fn", "png_write_end", "png_write_info", "png_write_rows"};
};
} // namespace

extern "C" {

png_infop png_create_info_struct(png_const_structrp png_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_create_info_struct);
    if (real == nullptr)
        return nullptr;
    return real(png_ptr);
}

// Without the library neither error_fn nor warn_fn is called, so the null return is the only sign
// of failure.
png_structp png_create_read_struct(
    png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn)
{
    ZEPH_LAZY_REAL(PngTable, png_create_read_struct);
    if (real == nullptr)
        return nullptr;
    return real(user_png_ver, error_ptr, error_fn, warn_fn);
}

png_structp png_create_write_struct(
    png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn)
{
    ZEPH_LAZY_REAL(PngTable, png_create_write_struct);
    if (real == nullptr)
        return nullptr;
    return real(user_png_ver, error_ptr, error_fn, warn_fn);
}

// Without the library the caller's pointers are neither freed nor cleared; the create calls gave
// out null, so there is nothing to release.
void png_destroy_read_struct(png_structpp png_ptr_ptr, png_infopp info_ptr_ptr, png_infopp end_info_ptr_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_destroy_read_struct);
    if (real != nullptr)
        real(png_ptr_ptr, info_ptr_ptr, end_info_ptr_ptr);
}

void png_destroy_write_struct(png_structpp png_ptr_ptr, png_infopp info_ptr_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_destroy_write_struct);
    if (real != nullptr)
        real(png_ptr_ptr, info_ptr_ptr);
}

// On 0 none of the output parameters has been written, so a caller must test the result before it
// uses width, height or the rest.
png_uint_32 png_get_IHDR(png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32* width, png_uint_32* height,
    int* bit_depth, int* color_type, int* interlace_method, int* compression_method, int* filter_method)
{
    ZEPH_LAZY_REAL(PngTable, png_get_IHDR);
    if (real == nullptr)
        return 0;
    return real(
        png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method, compression_method, filter_method);
}

// Read and write callbacks use this to get back the io_ptr handed to png_set_read_fn or
// png_set_write_fn.
png_voidp png_get_io_ptr(png_const_structrp png_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_get_io_ptr);
    if (real == nullptr)
        return nullptr;
    return real(png_ptr);
}

// 0 reads as "no transparency chunk", and the three outputs keep whatever the caller had in them.
png_uint_32 png_get_tRNS(
    png_const_structrp png_ptr, png_inforp info_ptr, png_bytep* trans_alpha, int* num_trans, png_color_16p* trans_color)
{
    ZEPH_LAZY_REAL(PngTable, png_get_tRNS);
    if (real == nullptr)
        return 0;
    return real(png_ptr, info_ptr, trans_alpha, num_trans, trans_color);
}

// The real call returns the bits of flag that are set for the image, so 0 means that the chunk
// asked about is absent.
png_uint_32 png_get_valid(png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32 flag)
{
    ZEPH_LAZY_REAL(PngTable, png_get_valid);
    if (real == nullptr)
        return 0;
    return real(png_ptr, info_ptr, flag);
}

// Part of libpng's simplified interface, where the caller owns the png_image and failure is a 0
// result instead of a call to an error function. Without the library image is left untouched, so
// its message field explains nothing.
int png_image_begin_read_from_memory(png_imagep image, png_const_voidp memory, size_t size)
{
    ZEPH_LAZY_REAL(PngTable, png_image_begin_read_from_memory);
    if (real == nullptr)
        return 0;
    return real(image, memory, size);
}

// On the 0 given without the library, buffer and colormap have not been written.
int png_image_finish_read(
    png_imagep image, png_const_colorp background, void* buffer, png_int_32 row_stride, void* colormap)
{
    ZEPH_LAZY_REAL(PngTable, png_image_finish_read);
    if (real == nullptr)
        return 0;
    return real(image, background, buffer, row_stride, colormap);
}

// Without the library nothing was attached to image by the begin call, so doing nothing leaks
// nothing.
void png_image_free(png_imagep image)
{
    ZEPH_LAZY_REAL(PngTable, png_image_free);
    if (real != nullptr)
        real(image);
}

// libpng reports an error by calling the caller's error function, which must not return, so
// control can leave through this frame by a jump. Code put after the real call here, or in the
// other forwarding functions, may never run.
void png_read_end(png_structrp png_ptr, png_inforp info_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_read_end);
    if (real != nullptr)
        real(png_ptr, info_ptr);
}

// The caller supplies one row pointer per image row, each to a buffer large enough for the row
// after all transformations. Without the library the rows stay as they were and no error is
// raised.
void png_read_image(png_structrp png_ptr, png_bytepp image)
{
    ZEPH_LAZY_REAL(PngTable, png_read_image);
    if (real != nullptr)
        real(png_ptr, image);
}

void png_read_info(png_structrp png_ptr, png_inforp info_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_read_info);
    if (real != nullptr)
        real(png_ptr, info_ptr);
}

// On writing this comes before png_write_info, which puts the header out.
void png_set_IHDR(png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height, int bit_depth,
    int color_type, int interlace_method, int compression_method, int filter_method)
{
    ZEPH_LAZY_REAL(PngTable, png_set_IHDR);
    if (real != nullptr)
        real(png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method, compression_method,
            filter_method);
}

void png_set_add_alpha(png_structrp png_ptr, png_uint_32 filler, int flags)
{
    ZEPH_LAZY_REAL(PngTable, png_set_add_alpha);
    if (real != nullptr)
        real(png_ptr, filler, flags);
}

// Replaces the handlers given when the structure was created, so later errors go to the new ones.
void png_set_error_fn(png_structrp png_ptr, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warning_fn)
{
    ZEPH_LAZY_REAL(PngTable, png_set_error_fn);
    if (real != nullptr)
        real(png_ptr, error_ptr, error_fn, warning_fn);
}

// Like the other transformations, this is only recorded here and takes effect as rows are read, so
// it has to be set before the first row.
void png_set_expand(png_structrp png_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_set_expand);
    if (real != nullptr)
        real(png_ptr);
}

void png_set_gray_to_rgb(png_structrp png_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_set_gray_to_rgb);
    if (real != nullptr)
        real(png_ptr);
}

// The png_jmpbuf macro calls this and dereferences the result, so a caller must have checked that
// its create call gave a structure before it uses setjmp.
jmp_buf* png_set_longjmp_fn(png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size)
{
    ZEPH_LAZY_REAL(PngTable, png_set_longjmp_fn);
    if (real == nullptr)
        return nullptr;
    return real(png_ptr, longjmp_fn, jmp_buf_size);
}

// On reading, pixels of less than 8 bits are spread to one per byte: a row of 10 one-bit pixels
// takes 10 bytes instead of 2.
void png_set_packing(png_structrp png_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_set_packing);
    if (real != nullptr)
        real(png_ptr);
}

void png_set_read_fn(png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr read_data_fn)
{
    ZEPH_LAZY_REAL(PngTable, png_set_read_fn);
    if (real != nullptr)
        real(png_ptr, io_ptr, read_data_fn);
}

void png_set_sBIT(png_const_structrp png_ptr, png_inforp info_ptr, png_const_color_8p sig_bit)
{
    ZEPH_LAZY_REAL(PngTable, png_set_sBIT);
    if (real != nullptr)
        real(png_ptr, info_ptr, sig_bit);
}

void png_set_shift(png_structrp png_ptr, png_const_color_8p true_bits)
{
    ZEPH_LAZY_REAL(PngTable, png_set_shift);
    if (real != nullptr)
        real(png_ptr, true_bits);
}

// Drops the low byte of each 16-bit sample, so 0x12FF becomes 0x12, without rounding.
void png_set_strip_16(png_structrp png_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_set_strip_16);
    if (real != nullptr)
        real(png_ptr);
}

// With a null output_flush_fn libpng falls back on its own flush, which treats io_ptr as a FILE*,
// so a caller with another kind of stream must pass a function.
void png_set_write_fn(png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr write_data_fn, png_flush_ptr output_flush_fn)
{
    ZEPH_LAZY_REAL(PngTable, png_set_write_fn);
    if (real != nullptr)
        real(png_ptr, io_ptr, write_data_fn, output_flush_fn);
}

void png_write_end(png_structrp png_ptr, png_inforp info_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_write_end);
    if (real != nullptr)
        real(png_ptr, info_ptr);
}

// Goes after the header and the other image settings and before the first row.
void png_write_info(png_structrp png_ptr, png_const_inforp info_ptr)
{
    ZEPH_LAZY_REAL(PngTable, png_write_info);
    if (real != nullptr)
        real(png_ptr, info_ptr);
}

// row must hold at least num_rows row pointers. Without the library the write callback gets no
// bytes and no error is reported.
void png_write_rows(png_structrp png_ptr, png_bytepp row, png_uint_32 num_rows)
{
    ZEPH_LAZY_REAL(PngTable, png_write_rows);
    if (real != nullptr)
        real(png_ptr, row, num_rows);
}
} // extern "C"
