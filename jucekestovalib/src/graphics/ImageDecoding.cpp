/*
 * Turns the bytes of a PNG, JPEG or GIF into a juce::Image. DecodeImageFile loads a file and hands
 * its bytes to DecodeImage, which picks a decoder by the leading signature bytes. That decoder
 * fills an Rgba with straight (not premultiplied) pixels, top row first, and ToJuceImage converts
 * them. Each decoder compares width and height with kMaxSide before it allocates the pixel buffer,
 * and its false becomes a null image. Nothing is kept between calls.
 */
#include "jucekestovalib/src/graphics/ImageDecoding.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace Kestova::JuceKestovaLib::ImageDecoding {

namespace {

// Files larger than this are not skin images.
constexpr juce::int64 kMaxFileBytes = 256 * 1024 * 1024;

struct Rgba
{
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> pixels; // 4 bytes per pixel: R, G, B, A (A = 255 for JPEG)
};

juce::Image ToJuceImage(const Rgba& decoded)
{
    // The last argument leaves the new bitmap uncleared, which is fine because the loops below
    // write every pixel.
    juce::Image image(juce::Image::ARGB, static_cast<int>(decoded.width), static_cast<int>(decoded.height), false);
    const juce::Image::BitmapData target(image, juce::Image::BitmapData::writeOnly);
    const unsigned char* source = decoded.pixels.data();
    for (unsigned y = 0; y < decoded.height; ++y) {
        for (unsigned x = 0; x < decoded.width; ++x, source += 4) {
            // JUCE keeps ARGB bitmaps premultiplied while the decoders deliver straight colour, so
            // each pixel is converted: full red at alpha 128 is stored with roughly half the red.
            // Without this, translucent edges would be drawn too bright.
            juce::PixelARGB pixel;
            pixel.setARGB(source[3], source[0], source[1], source[2]);
            pixel.premultiply();
            *reinterpret_cast<juce::PixelARGB*>(target.getPixelPointer(static_cast<int>(x), static_cast<int>(y))) =
                pixel;
        }
    }
    return image;
}

bool DecodePng(const void* data, std::size_t size, Rgba& out)
{
    png_image image;
    // libpng's simplified reader requires a zeroed structure with the version set before the first
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, data, size) == 0)
        return false;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        // After a successful begin, libpng holds read state that must be freed on every path that
        // does not reach a successful finish, which frees it itself.
        png_image_free(&image);
        return false;
    }
    // Set between begin and finish, this makes libpng convert palette, grey and 16-bit images to
    // 8-bit RGBA. PNG_IMAGE_SIZE depends on it too: a 3 x 2 image needs 3 * 2 * 4 = 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which is the layout ToJuceImage walks through.
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// The manager has to stay the first member: libjpeg only knows a pointer to it, and JpegFatal
// casts that pointer back to the whole structure to find the jump buffer.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so control leaves by a jump back to the setjmp
// in DecodeJpeg.
void JpegFatal(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Replaces libjpeg's default, which prints messages to stderr.
void JpegQuiet(j_common_ptr) {}

// Only C structures and the caller's output live across the jump.
bool DecodeJpegInto(jpeg_decompress_struct& info, const void* data, std::size_t size, Rgba& out)
{
    jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide ||
        info.image_height > kMaxSide)
        return false;
    // Must come after the header is read, which sets a default, and before decompression starts. A
    // colour space libjpeg cannot turn into RGB, such as CMYK, ends in its fatal error and so in
    // the jump.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3)
        return false;
    out.width = info.output_width;
    out.height = info.output_height;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
    std::vector<unsigned char>& row = out.pixels; // rows are decoded in place, then spread to RGBA
    while (info.output_scanline < info.output_height) {
        // Each row has a slot of width * 4 bytes, of which libjpeg fills the first width * 3.
        unsigned char* line = row.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 4;
        JSAMPROW rows[1] = {line};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        // Spread RGB to RGBA from the end so that nothing is overwritten before it is read.
        for (unsigned x = out.width; x-- > 0;) {
            // With width 2, the RGB bytes lie at 0 to 5. Pixel 1 goes first, from 3..5 to 4..6
            // with alpha at 7, then pixel 0 gets its alpha at 3. Within a pixel, blue moves before
            // green and red for the same reason.
            line[x * 4 + 3] = 255;
            line[x * 4 + 2] = line[x * 3 + 2];
            line[x * 4 + 1] = line[x * 3 + 1];
            line[x * 4 + 0] = line[x * 3 + 0];
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool DecodeJpeg(const void* data, std::size_t size, Rgba& out)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFatal;
    errors.manager.output_message = JpegQuiet;
    // Answers 0 when armed and 1 when JpegFatal jumps back. It is armed before
    // jpeg_create_decompress so that a fatal error in any later libjpeg call ends here, where the
    // decoder's memory is released.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    const bool decoded = DecodeJpegInto(info, data, size, out);
    jpeg_destroy_decompress(&info);
    return decoded;
}

struct GifReader
{
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

int ReadGifBytes(GifFileType* gif, GifByteType* target, int wanted)
{
    auto* reader = static_cast<GifReader*>(gif->UserData);
    // position never passes size, so the subtraction cannot wrap. With 10 bytes left and 255
    // wanted, 10 are copied and reported; giflib takes the short count as a read error.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(wanted, 0)), reader->size - reader->position);
    std::memcpy(target, reader->data + reader->position, count);
    reader->position += count;
    return static_cast<int>(count);
}

// The first frame on the logical screen; pixels outside it and transparent ones stay clear.
bool DecodeGif(const void* data, std::size_t size, Rgba& out)
{
    GifReader reader{static_cast<const unsigned char*>(data), size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadGifBytes, &error);
    if (gif == nullptr)
        return false;
    // Every exit after DGifOpen goes through here. The frame and colour map pointers used below
    // belong to gif and end with it, while out holds its own copy of the pixels.
    const auto close = [&gif, &error](bool result) {
        DGifCloseFile(gif, &error);
        return result;
    };
    if (gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > static_cast<int>(kMaxSide) ||
        gif->SHeight > static_cast<int>(kMaxSide))
        return close(false);
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1)
        return close(false);
    const SavedImage& frame = gif->SavedImages[0];
    // A frame's own colour map takes precedence over the one shared by the whole file.
    const ColorMapObject* colours = frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (colours == nullptr || frame.RasterBits == nullptr)
        return close(false);
    GraphicsControlBlock control;
    const int transparent =
        DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK ? control.TransparentColor : NO_TRANSPARENT_COLOR;
    out.width = static_cast<unsigned>(gif->SWidth);
    out.height = static_cast<unsigned>(gif->SHeight);
    // Zero bytes are fully transparent black, so whatever the frame does not cover stays clear.
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    const GifImageDesc& place = frame.ImageDesc;
    for (int y = 0; y < place.Height; ++y) {
        // The frame may reach beyond the logical screen, so each row and column is clipped before
        // it is used as an index into out.
        const int row = place.Top + y;
        if (row < 0 || row >= gif->SHeight)
            continue;
        for (int x = 0; x < place.Width; ++x) {
            const int column = place.Left + x;
            if (column < 0 || column >= gif->SWidth)
                continue;
            const int index = frame.RasterBits[static_cast<std::size_t>(y) * place.Width + x];
            // An index past the end of the colour map leaves its pixel clear instead of reading
            // beyond the map.
            if (index == transparent || index >= colours->ColorCount)
                continue;
            const GifColorType& colour = colours->Colors[index];
            unsigned char* pixel = out.pixels.data() + (static_cast<std::size_t>(row) * out.width + column) * 4;
            pixel[0] = colour.Red;
            pixel[1] = colour.Green;
            pixel[2] = colour.Blue;
            pixel[3] = 255;
        }
    }
    return close(true);
}

} // namespace

// As loosely as JUCE's own format detection, so that nothing PNG- or JPEG-like reaches its loaders.
bool IsPng(const void* data, std::size_t size)
{
    static constexpr unsigned char kSignature[4] = {0x89, 'P', 'N', 'G'};
    return size >= 4 && std::memcmp(data, kSignature, 4) == 0;
}

bool IsJpeg(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

bool IsGif(const void* data, std::size_t size)
{
    // Matches the common start of both GIF87a and GIF89a.
    return size >= 4 && std::memcmp(data, "GIF8", 4) == 0;
}

juce::Image DecodeImage(const void* data, std::size_t size)
{
    // The signature tests read through data, so null has to be turned away first.
    if (data == nullptr || size == 0)
        return {};
    Rgba decoded;
    if (IsPng(data, size))
        return DecodePng(data, size, decoded) ? ToJuceImage(decoded) : juce::Image();
    if (IsJpeg(data, size))
        return DecodeJpeg(data, size, decoded) ? ToJuceImage(decoded) : juce::Image();
    if (IsGif(data, size))
        return DecodeGif(data, size, decoded) ? ToJuceImage(decoded) : juce::Image();
    return {};
}

juce::Image DecodeImageFile(const juce::File& file)
{
    // The size is tested before loading, so an oversized file is never read into memory. Exactly
    // 256 MiB still passes.
    if (!file.existsAsFile() || file.getSize() > kMaxFileBytes)
        return {};
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return {};
    return DecodeImage(bytes.getData(), bytes.getSize());
}

} // namespace Kestova::JuceKestovaLib::ImageDecoding
