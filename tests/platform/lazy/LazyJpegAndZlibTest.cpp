// The plug-in module's stand-ins for libjpeg and zlib, linked here without those libraries as in
// the module; without libjpeg (in a process of its own), decoding fails through the caller's
// error handler and nothing else happens.
#include "platform/lazy/LazyCall.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {
constexpr int kWidth = 16;
constexpr int kHeight = 8;

// The encoder's output, grown as the library fills it.
struct Destination
{
    // The callbacks below cast c->dest straight back to Destination, which works only while this
    // member stays first.
    jpeg_destination_mgr manager{};
    std::vector<unsigned char> bytes;
    std::size_t used = 0;
};

// Adds 4096 bytes and points libjpeg at the new tail. The first call gives size 4096 with all of
// it free; the second gives size 8192, used 4096 and 4096 free. resize may move the storage, so
// next_output_byte is taken from data() afresh each time.
void Grow(Destination& destination)
{
    destination.used = destination.bytes.size();
    destination.bytes.resize(destination.bytes.size() + 4096);
    destination.manager.next_output_byte = destination.bytes.data() + destination.used;
    destination.manager.free_in_buffer = destination.bytes.size() - destination.used;
}

std::vector<unsigned char> EncodeGradient()
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager goes in before the create call, which already reports its own errors
    // through info.err.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    Destination destination;
    destination.manager.init_destination = [](j_compress_ptr c) { Grow(*reinterpret_cast<Destination*>(c->dest)); };
    // libjpeg calls this when the buffer is full and expects the whole buffer to be taken,
    // whatever free_in_buffer says. Nothing is flushed here: the filled bytes stay in the vector
    // and a new tail is added. Returning FALSE would suspend the encoder instead.
    destination.manager.empty_output_buffer = [](j_compress_ptr c) -> boolean {
        auto& d = *reinterpret_cast<Destination*>(c->dest);
        d.used = d.bytes.size();
        Grow(d);
        return TRUE;
    };
    // Cuts off the part of the last 4096-byte step that was never written: with 3400 bytes free in
    // a 4096-byte vector, 696 remain.
    destination.manager.term_destination = [](j_compress_ptr c) {
        auto& d = *reinterpret_cast<Destination*>(c->dest);
        d.bytes.resize(d.bytes.size() - d.manager.free_in_buffer);
    };
    info.dest = &destination.manager;
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are derived from in_color_space, so that must be set first. They also reset the
    // quantisation tables, so the quality has to follow them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(kWidth * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Red climbs from 0 to 15 * 16 = 240 across the row while blue falls from 255 to 15,
            // and green stays at 128. Every row is the same, so a decoder can be checked on the
            // first one alone.
            row[x * 3] = static_cast<unsigned char>(x * 16);
            row[x * 3 + 1] = 128;
            row[x * 3 + 2] = static_cast<unsigned char>(255 - x * 16);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the remaining data and calls term_destination, so the vector has its final
    // length only after this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return destination.bytes;
}

// Pairs the error manager with the place to jump to. The handler gets only c->err and casts it
// back to Jump, so manager must stay the first member.
struct Jump
{
    jpeg_error_mgr manager;
    std::jmp_buf where;
};

// The threadsafe style runs the test program again for the child, so the child does not inherit a
// libjpeg that another test in this process has already opened.
class LazyJpegProcess : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
} // namespace

TEST(LazyJpeg, EncodesAndDecodesAnImageThroughTheStandIns)
{
    const std::vector<unsigned char> jpeg = EncodeGradient();
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    // Reading the header picks a default output colour space, so the choice of RGB comes after it
    // and before the dimensions are calculated and decoding starts.
    info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&info);
    ASSERT_TRUE(jpeg_start_decompress(&info));
    EXPECT_EQ(info.output_width, static_cast<JDIMENSION>(kWidth));
    EXPECT_EQ(info.output_height, static_cast<JDIMENSION>(kHeight));
    std::vector<unsigned char> row(kWidth * 3);
    JSAMPROW rows[1] = {row.data()};
    ASSERT_EQ(jpeg_read_scanlines(&info, rows, 1), 1u);
    // JPEG is lossy, so the samples are compared within 12 levels. The last pixel has x = 15,
    // which gives red 240 and blue 255 - 240 = 15.
    EXPECT_NEAR(row[0], 0, 12);
    EXPECT_NEAR(row[1], 128, 12);
    EXPECT_NEAR(row[(kWidth - 1) * 3], 240, 12);
    EXPECT_NEAR(row[(kWidth - 1) * 3 + 2], 15, 12);
    // The remaining rows must be read even though nobody looks at them: finishing early is an
    // error to libjpeg, and the standard error_exit ends the process.
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, rows, 1);
    EXPECT_TRUE(jpeg_finish_decompress(&info));
    jpeg_destroy_decompress(&info);
}

// The calls JUCE's loader, the skin decoder and an encoder make, without libjpeg: the number of
// expectations that did not hold.
static int FailuresWithoutLibJpeg()
{
    // This has to precede the first jpeg call in the process, since that call is what opens the
    // library.
    setenv("ZEPH_UNAVAILABLE_LIBRARIES", "libjpeg.so.62", 1);
    int failures = 0;
    const auto check = [&failures](bool held, const char* what) {
        if (!held) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    // JUCE's loader: its own error manager and a failure flag in the client data; it fills in
    // a source manager from the object's memory manager before the first call that can fail.
    {
        jpeg_decompress_struct info;
        // With each byte set to 0xAB no pointer in the struct is null by luck, so the steps below
        // depend on jpeg_create_decompress setting mem itself.
        std::memset(static_cast<void*>(&info), 0xAB, sizeof(info)); // left as the stack had it
        jpeg_error_mgr errors{};
        errors.error_exit = [](j_common_ptr c) { *static_cast<bool*>(c->client_data) = true; };
        info.err = &errors;
        // client_data still holds the fill pattern here and the handler writes through it, so
        // creating the object must succeed without reporting an error.
        jpeg_create_decompress(&info);
        check(info.mem != nullptr, "a memory manager");
        auto* source = static_cast<jpeg_source_mgr*>(
            info.mem->alloc_small(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
        check(source != nullptr, "room for the source manager");
        info.src = source;
        bool failed = false;
        info.client_data = &failed;
        if (source != nullptr)
            source->resync_to_restart = jpeg_resync_to_restart;
        jpeg_read_header(&info, TRUE);
        check(failed, "the header's read reported an error");
        jpeg_destroy_decompress(&info);
        check(info.mem == nullptr, "the memory manager went with the object");
    }
    // The skin decoder: jpeg_std_error, then its error_exit jumps out.
    {
        jpeg_decompress_struct info{};
        Jump errors;
        info.err = jpeg_std_error(&errors.manager);
        check(errors.manager.format_message != nullptr, "the standard handlers are filled in");
        // Installed after jpeg_std_error, which fills in an error_exit of its own and would
        // overwrite this one.
        errors.manager.error_exit = [](j_common_ptr c) {
            std::longjmp(reinterpret_cast<Jump*>(c->err)->where, 1);
        };
        bool jumped = false;
        // setjmp gives 0 when first called and 1 when longjmp lands here, so the decoding calls
        // run once and the destroy below is reached on both paths.
        if (setjmp(errors.where) != 0) {
            jumped = true;
        } else {
            jpeg_create_decompress(&info);
            const unsigned char bytes[4] = {0xFF, 0xD8, 0xFF, 0xD9};
            jpeg_mem_src(&info, bytes, sizeof(bytes));
            jpeg_read_header(&info, TRUE);
        }
        jpeg_destroy_decompress(&info);
        check(jumped, "the decoder jumped out at its first call");
    }
    // An encoder gets nothing written and no error (JUCE's has no failure flag to set).
    {
        jpeg_compress_struct info{};
        jpeg_create_compress(&info);
        jpeg_error_mgr errors{};
        info.err = &errors;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        unsigned char row[3] = {};
        JSAMPROW rows[1] = {row};
        check(jpeg_write_scanlines(&info, rows, 1) == 0, "no line written");
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
    }
    std::fprintf(stderr, "%d failures\n", failures);
    return failures;
}

TEST_F(LazyJpegProcess, WithoutTheLibraryDecodingFailsThroughTheCallersErrorExit)
{
    // The failure count becomes the exit code, so a failed check, a crash or a missing last line
    // each fail the test.
    EXPECT_EXIT(std::exit(FailuresWithoutLibJpeg()), ::testing::ExitedWithCode(0), "0 failures");
}

TEST(LazyZlib, CompressesExpandsAndChecksumsThroughTheStandIns)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "the same line again and again " + std::to_string(i % 7) + "\n";
    z_stream out{};
    // 15 is the largest window, 32 KB, and adding 16 asks zlib for a gzip wrapper. inflateInit2
    // below has to be given the same form.
    ASSERT_EQ(deflateInit2(&out, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // No input has been supplied yet, so changing the level has nothing to flush and needs no
    // output buffer.
    ASSERT_EQ(deflateParams(&out, Z_BEST_SPEED, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<unsigned char> packed(text.size() + 64);
    out.next_in = reinterpret_cast<Bytef*>(text.data());
    out.avail_in = static_cast<uInt>(text.size());
    out.next_out = packed.data();
    out.avail_out = static_cast<uInt>(packed.size());
    // The whole input is present and the output has 64 bytes to spare beyond its size, so a single
    // call must reach the end of the stream.
    ASSERT_EQ(deflate(&out, Z_FINISH), Z_STREAM_END);
    packed.resize(out.total_out);
    EXPECT_EQ(deflateEnd(&out), Z_OK);
    // Each line is 32 bytes, so the text is 6400 bytes and the packed form must stay under 1600.
    // Only seven different lines occur, which makes that easy.
    EXPECT_LT(packed.size(), text.size() / 4);

    z_stream in{};
    ASSERT_EQ(inflateInit2(&in, 15 + 16), Z_OK);
    std::string unpacked(text.size(), '\0');
    in.next_in = packed.data();
    in.avail_in = static_cast<uInt>(packed.size());
    in.next_out = reinterpret_cast<Bytef*>(unpacked.data());
    in.avail_out = static_cast<uInt>(unpacked.size());
    // The output buffer is exactly as long as the text, so Z_STREAM_END also shows that nothing
    // was left over and that the gzip trailer matched.
    EXPECT_EQ(inflate(&in, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(inflateEnd(&in), Z_OK);
    EXPECT_EQ(unpacked, text);

    const char check[] = "123456789";
    // This is the usual check value for CRC-32 over these nine digits; the length 9 leaves out the
    // terminating zero.
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(check), 9), 0xCBF43926u);
}
