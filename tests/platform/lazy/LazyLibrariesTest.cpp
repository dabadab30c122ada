// The plug-in module's stand-ins for SQLite, FreeType, libpng and giflib, linked here without those
// libraries (as in the module): every call goes through a stand-in to the library it opens on first use.
#include "platform/lazy/LazyCall.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gif_lib.h>
#include <png.h>
#include <sqlite3.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef ZEPH_TEST_FONT
#error "ZEPH_TEST_FONT must name a TrueType font file"
#endif

// This program is linked with --wrap=dlsym: every lookup the stand-ins' libraries make is counted.
namespace {
std::atomic<int> gLookups{0};
}
extern "C" void* __real_dlsym(void* handle, const char* name);
// With --wrap=dlsym the linker sends this program's references to dlsym here and resolves
// __real_dlsym to the real function. Both need C linkage for the names to match. Lookups made
// inside shared libraries are not redirected, so they do not disturb the count.
extern "C" void* __wrap_dlsym(void* handle, const char* name)
{
    gLookups.fetch_add(1);
    return __real_dlsym(handle, name);
}

namespace {
bool Loaded(const char* soname)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking never
    // loads it. A successful call still adds a reference, which the dlclose gives back.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

// Runs `sql`, one statement, and returns its rows' first columns ("<null>" for a null).
std::vector<std::string> Rows(sqlite3* db, const char* sql, const std::vector<const char*>& texts = {},
                              sqlite3_int64 number = 0)
{
    sqlite3_stmt* statement = nullptr;
    // A failure is returned as a row of text, so a comparison with the expected rows fails and
    // shows SQLite's message. A failed prepare leaves no statement to finalize.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return {std::string("<prepare: ") + sqlite3_errmsg(db) + ">"};
    const int parameters = sqlite3_bind_parameter_count(statement);
    // SQLite numbers parameters from 1. The texts fill the first ones, a non-zero number goes to
    // the last, and the rest become null: two parameters with {"Glass Pad"} and 42 bind the text,
    // then 42; with no arguments both are null. A number of 0 means none was given, so it binds
    // null.
    for (int i = 1; i <= parameters; ++i) {
        if (i <= static_cast<int>(texts.size()))
            sqlite3_bind_text(statement, i, texts[i - 1], -1, SQLITE_TRANSIENT);
        else if (i == parameters && number != 0)
            sqlite3_bind_int64(statement, i, number);
        else
            sqlite3_bind_null(statement, i);
    }
    std::vector<std::string> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        // SQLite converts the value to text, so the integer 42 reads as "42". The pointer is good
        // only until the next step, hence the copy into a string.
        const unsigned char* text = sqlite3_column_text(statement, 0);
        rows.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "<null>");
    }
    // An error part way through is appended after the rows already read, so it cannot pass for a
    // shorter result.
    if (step != SQLITE_DONE)
        rows.push_back(std::string("<step: ") + sqlite3_errmsg(db) + ">");
    sqlite3_reset(statement);
    sqlite3_finalize(statement);
    return rows;
}
} // namespace

TEST(LazyCall, AMissingLibraryGivesNoFunctionAndKeepsGivingNone)
{
    // What a stand-in sees when its library is not installed: it then answers as the library does
    // for a failed call (a null handle, an error code).
    static constexpr char kMissing[] = "libzeph-no-such-library.so.0";
    // The name is a template argument, which is why kMissing has static storage: its address has
    // to be a constant.
    auto& library = Kestova::Platform::Lazy::Library<kMissing>();
    using Abs = int (*)(int);
    // abs exists in the C library, so a lookup that went ahead with a null handle could find it in
    // the program's global scope. A null answer shows that the failed open stopped the lookup. The
    // second call checks that the failure lasts.
    EXPECT_EQ(Kestova::Platform::Lazy::Resolve<Abs>(library, "abs"), nullptr);
    EXPECT_EQ(Kestova::Platform::Lazy::Resolve<Abs>(library, "abs"), nullptr);
    EXPECT_FALSE(library.IsOpen());
    EXPECT_NE(library.Error().find(kMissing), std::string::npos) << library.Error();
    EXPECT_EQ(&Kestova::Platform::Lazy::Library<kMissing>(), &library) << "one library object per name";
}

// Each death test re-runs this program for itself alone: the libraries are opened afresh.
class LazyTableProcess : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A thread of the module may call a library's function for the first time while the module is
// being unloaded, when the loader holds its lock until the module's threads are joined: the first
// call of any stand-in looks up the whole table, and no later call asks the loader again.
TEST_F(LazyTableProcess, TheFirstCallLooksUpEveryFunctionOfItsLibraryAndNoLaterCallAsksTheLoader)
{
    // The counter is read before and after each group of calls and only the difference is judged.
    // The first SQLite call must add at least 18 lookups and the first GL call at least 300; these
    // are lower bounds, so a larger table still passes. The calls that follow in each group must
    // add exactly none. The GL group takes a fresh starting value, because its first call opens
    // another library and looks up another table.
    EXPECT_EXIT(
        {
            int failures = 0;
            const auto check = [&failures](bool held, const std::string& what) {
                if (!held) {
                    std::fprintf(stderr, "failed: %s\n", what.c_str());
                    ++failures;
                }
            };
            int before = gLookups.load();
            sqlite3* db = nullptr;
            check(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK,
                  "SQLite opens");
            const int sqliteLookups = gLookups.load() - before;
            check(sqliteLookups >= 18, "the open looked up every SQLite function: " + std::to_string(sqliteLookups));
            before = gLookups.load();
            check(Rows(db, "SELECT 7") == std::vector<std::string>{"7"}, "a query through the stand-ins");
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            check(sqlite3_get_autocommit(db) == 1, "autocommit");
            check(sqlite3_close_v2(db) == SQLITE_OK, "SQLite closes");
            check(gLookups.load() == before, "later SQLite calls asked the loader " +
                                                 std::to_string(gLookups.load() - before) + " times");

            before = gLookups.load();
            check(glXGetCurrentContext() == nullptr, "no GL context");
            const int glLookups = gLookups.load() - before;
            check(glLookups >= 300, "the first GL call looked up every GL function: " + std::to_string(glLookups));
            before = gLookups.load();
            glGetString(GL_VERSION);
            glGetError();
            glIsEnabled(GL_BLEND);
            check(glXGetProcAddress(reinterpret_cast<const GLubyte*>("glGenVertexArrays")) != nullptr,
                  "libGL's own lookup answers");
            check(gLookups.load() == before, "later GL calls asked the loader " +
                                                 std::to_string(gLookups.load() - before) + " times");
            std::fprintf(stderr, "%d failures\n", failures);
            std::exit(failures);
        },
        ::testing::ExitedWithCode(0), "0 failures");
}

TEST(LazySqlite, OpenedByTheFirstCallAndUsedThroughTheStandIns)
{
    // This holds even when LazyTableProcess has run before, because its SQLite calls are made in
    // the child process.
    ASSERT_FALSE(Loaded("libsqlite3.so.0")) << "this program must not link SQLite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    EXPECT_TRUE(Loaded("libsqlite3.so.0"));
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(sqlite3_busy_timeout(db, 100), SQLITE_OK);
    EXPECT_EQ(sqlite3_get_autocommit(db), 1);

    // An empty result means success here: a failed prepare or step would have come back as a row
    // of text.
    EXPECT_TRUE(Rows(db, "CREATE TABLE presets (name TEXT, size INTEGER)").empty());
    EXPECT_TRUE(Rows(db, "INSERT INTO presets VALUES (?, ?)", {"Glass Pad"}, 42).empty());
    // Without texts or a number both parameters are bound to null, which gives the second row that
    // the next query reads as "<null>".
    EXPECT_TRUE(Rows(db, "INSERT INTO presets VALUES (?, ?)").empty()) << "two nulls";
    EXPECT_EQ(Rows(db, "SELECT name FROM presets ORDER BY rowid"), (std::vector<std::string>{"Glass Pad", "<null>"}));
    EXPECT_EQ(Rows(db, "SELECT size FROM presets WHERE name = ?", {"Glass Pad"}), std::vector<std::string>{"42"});

    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, size FROM presets", -1, &statement, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_column_count(statement), 2);
    // Columns count from 0, unlike the parameters in Rows, so 1 is the second column.
    EXPECT_STREQ(sqlite3_column_name(statement, 1), "size");
    EXPECT_EQ(sqlite3_finalize(statement), SQLITE_OK);

    // SQLite sets the statement to null when it cannot compile the text, so there is nothing to
    // finalize after this.
    EXPECT_NE(sqlite3_prepare_v2(db, "SELEC nothing", -1, &statement, nullptr), SQLITE_OK);
    EXPECT_NE(std::string(sqlite3_errmsg(db)).find("syntax"), std::string::npos) << sqlite3_errmsg(db);
    EXPECT_STREQ(sqlite3_errstr(SQLITE_CANTOPEN), "unable to open database file");
    // An in-memory database has no write-ahead log: the checkpoint answers as SQLite does.
    int frames = -2, done = -2;
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &done);
    EXPECT_EQ(frames, -1);
    EXPECT_EQ(sqlite3_close_v2(db), SQLITE_OK);
}

TEST(LazyFreeType, OpenedByTheFirstCallAndReadsAFont)
{
    ASSERT_FALSE(Loaded("libfreetype.so.6")) << "this program must not link FreeType";
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_TRUE(Loaded("libfreetype.so.6"));
    ASSERT_NE(library, nullptr);

    FT_Face face = nullptr;
    // The failed call has to leave the library usable, since the next line opens a real font with
    // the same handle and the same face variable.
    EXPECT_NE(FT_New_Face(library, "/nonexistent/font.ttf", 0, &face), 0) << "a missing file is FreeType's error";
    ASSERT_EQ(FT_New_Face(library, ZEPH_TEST_FONT, 0, &face), 0) << ZEPH_TEST_FONT;
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    // A font may have no Unicode map, in which case no map may be selected and there is nothing to
    // set again.
    if (face->charmap != nullptr) {
        EXPECT_EQ(FT_Set_Charmap(face, face->charmap), 0);
    }

    FT_UInt glyph = 0;
    int characters = 0;
    // FreeType sets glyph to 0 when the map has no further character, which ends the walk. The
    // limit of 10000 keeps a very large font from slowing the test.
    for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0 && characters < 10000;
         code = FT_Get_Next_Char(face, code, &glyph)) {
        if (characters == 0) {
            EXPECT_EQ(FT_Get_Char_Index(face, code), glyph) << "the first character's glyph";
            // No pixel size has been set for this face, so the outline is loaded in font units.
            // The kerning is asked for unscaled for the same reason.
            EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE), 0);
            FT_Vector kerning{-1, -1};
            // Only the return code is checked, since a font without kerning also succeeds, with a
            // zero vector.
            EXPECT_EQ(FT_Get_Kerning(face, glyph, glyph, FT_KERNING_UNSCALED, &kerning), 0);
        }
        ++characters;
    }
    EXPECT_GT(characters, 0) << "the font maps characters";

    // FreeType reads a memory face from the caller's buffer without copying it, so this vector is
    // declared outside the block that fills it and must stay unchanged until fromMemory is done.
    std::vector<FT_Byte> bytes;
    {
        FILE* file = std::fopen(ZEPH_TEST_FONT, "rb");
        ASSERT_NE(file, nullptr);
        int c = 0;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<FT_Byte>(c));
        std::fclose(file);
    }
    FT_Face fromMemory = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &fromMemory), 0);
    // Both faces come from the same font file, so equal glyph counts show that the memory face was
    // parsed as the file was.
    EXPECT_EQ(fromMemory->num_glyphs, face->num_glyphs);
    EXPECT_EQ(FT_Done_Face(fromMemory), 0);
    EXPECT_EQ(FT_Done_Face(face), 0);
    // The faces are released first because they belong to the library, and closing it would
    // destroy those still open.
    EXPECT_EQ(FT_Done_FreeType(library), 0);
}

namespace {
// Serves as the file for both directions. Writing appends to bytes and leaves read at 0, so the
// object just written can be handed to the reader as it is.
struct PngBytes
{
    std::vector<unsigned char> bytes;
    std::size_t read = 0;
};

void WritePngBytes(png_structp png, png_bytep data, std::size_t length)
{
    // The io pointer is the PngBytes address given to png_set_write_fn or png_set_read_fn, so
    // whatever is passed there must be of this type.
    auto* out = static_cast<PngBytes*>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + length);
}

void ReadPngBytes(png_structp png, png_bytep data, std::size_t length)
{
    // Only the module's own calls have stand-ins: a short file reads as zeros (libpng then fails on
    // its checksum).
    auto* in = static_cast<PngBytes*>(png_get_io_ptr(png));
    // read never passes the size, so the subtraction cannot wrap. With 5 bytes left and 8
    // requested, 5 are copied and 3 are zeroed, and read stops at the end.
    const std::size_t count = std::min(length, in->bytes.size() - in->read);
    std::memcpy(data, in->bytes.data() + in->read, count);
    std::memset(data + count, 0, length - count);
    in->read += count;
}

// Takes the place of libpng's default warning handler, which prints to stderr.
void QuietPng(png_structp, png_const_charp) {}
} // namespace

TEST(LazyPng, OpenedByTheFirstCallAndWritesAndReadsAnImage)
{
    // FreeType brings libpng in itself (when this program runs all its suites at once).
    if (!Loaded("libfreetype.so.6")) {
        ASSERT_FALSE(Loaded("libpng16.so.16")) << "this program must not link libpng";
    }
    // A 3 x 2 grey image, 16 bits per sample, read back as 8-bit RGBA.
    constexpr png_uint_32 kWidth = 3, kHeight = 2;
    // PNG stores 16-bit samples with the high byte first, so the pair 0x80, 0x00 is the sample
    // 0x8000. Each row is therefore 3 * 2 = 6 bytes.
    const unsigned char rows[kHeight][kWidth * 2] = {{0x00, 0x00, 0x80, 0x00, 0xFF, 0xFF}, {0x40, 0x00, 0xC0, 0x00, 0x10, 0x00}};
    PngBytes file;
    {
        // libpng compares this header version with its own and returns null when they do not fit
        // together.
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        ASSERT_NE(png, nullptr);
        EXPECT_TRUE(Loaded("libpng16.so.16"));
        png_infop info = png_create_info_struct(png);
        ASSERT_NE(info, nullptr);
        // libpng leaves a failed call by longjmp, so the return point must be set before the calls
        // that can fail. The branch frees both structs, because the normal clean-up at the end of
        // the block is skipped.
        if (setjmp(png_jmpbuf(png)) != 0) {
            png_destroy_write_struct(&png, &info);
            FAIL() << "libpng failed while writing";
        }
        // The null error function keeps libpng's default handler, which jumps to the point set
        // above; only warnings are replaced.
        png_set_error_fn(png, nullptr, nullptr, QuietPng);
        png_set_write_fn(png, &file, WritePngBytes, nullptr);
        png_set_IHDR(png, info, kWidth, kHeight, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color_8 significant{};
        significant.gray = 16;
        // The significant bits are a chunk ahead of the image data, so they must be set before
        // png_write_info writes those chunks.
        png_set_sBIT(png, info, &significant);
        png_write_info(png, info);
        png_bytep pointers[kHeight] = {const_cast<png_bytep>(rows[0]), const_cast<png_bytep>(rows[1])};
        png_write_rows(png, pointers, kHeight);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
    }
    ASSERT_GT(file.bytes.size(), 8u);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(file.bytes.data(), signature, sizeof(signature)), 0) << "not a PNG signature";

    // The long form, as JUCE reads.
    std::vector<unsigned char> pixels(kWidth * kHeight * 4, 0x55);
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        ASSERT_NE(png, nullptr);
        png_infop info = png_create_info_struct(png);
        ASSERT_NE(info, nullptr);
        // The reader has its own png_struct and so its own jump buffer; the one set while writing
        // went with the write struct.
        if (setjmp(png_jmpbuf(png)) != 0) {
            png_destroy_read_struct(&png, &info, nullptr);
            FAIL() << "libpng failed while reading";
        }
        png_set_read_fn(png, &file, ReadPngBytes);
        png_read_info(png, info);
        png_uint_32 width = 0, height = 0;
        int depth = 0, colour = 0, interlace = 0;
        ASSERT_NE(png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr), 0u);
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        EXPECT_EQ(depth, 16);
        // The file was written without transparency, so both this query and png_get_tRNS below
        // have to answer 0.
        EXPECT_EQ(png_get_valid(png, info, PNG_INFO_tRNS), 0u);
        png_bytep alpha = nullptr;
        int count = -1;
        png_color_16p key = nullptr;
        EXPECT_EQ(png_get_tRNS(png, info, &alpha, &count, &key), 0u) << "no transparency chunk";
        png_color_8 shift{};
        // 16 significant bits in a 16-bit file leave nothing to shift, so the values checked below
        // are unaffected.
        shift.gray = 16;
        png_set_shift(png, &shift);
        png_set_expand(png);
        // Keeps the high byte of each sample, so 0x8000 becomes 0x80. Grey is then copied to three
        // channels and an opaque alpha is added after them, turning 2 bytes a pixel into 4.
        png_set_strip_16(png);
        png_set_packing(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        // Each output row takes 3 * 4 = 12 bytes, so the second row starts at byte 12 of the 24.
        png_bytep pointers[kHeight] = {pixels.data(), pixels.data() + kWidth * 4};
        png_read_image(png, pointers);
        png_read_end(png, info);
        png_destroy_read_struct(&png, &info, nullptr);
    }
    // These are the high bytes of the samples written above, in row order.
    const unsigned char grey[kWidth * kHeight] = {0x00, 0x80, 0xFF, 0x40, 0xC0, 0x10};
    for (std::size_t i = 0; i < kWidth * kHeight; ++i) {
        EXPECT_EQ(pixels[i * 4], grey[i]) << "pixel " << i;
        EXPECT_EQ(pixels[i * 4 + 1], grey[i]) << "pixel " << i;
        EXPECT_EQ(pixels[i * 4 + 3], 0xFF) << "pixel " << i;
    }

    // The simplified form, as the skin decoder reads.
    png_image image;
    // The simplified reader expects a zeroed struct with its version filled in before the first
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, file.bytes.data(), file.bytes.size()), 0) << image.message;
    // Beginning the read fills in the file's own format, so the wanted one is set afterwards, and
    // before PNG_IMAGE_SIZE uses it: 3 * 2 * 1 = 6 bytes.
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> simple(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. No background is needed, because the file has
    // no alpha to remove.
    ASSERT_NE(png_image_finish_read(&image, nullptr, simple.data(), 0, nullptr), 0) << image.message;
    // 16-bit samples are linear to the simplified reader: 8-bit grey comes out sRGB-encoded.
    EXPECT_EQ(simple[0], 0x00);
    EXPECT_EQ(simple[2], 0xFF);
    // 0x8000 is about half of full linear light, which sRGB encodes near 188, well above the 0x80
    // that dropping the low byte gives. Black and white keep their values in both forms.
    EXPECT_GT(simple[1], 0x80);
    EXPECT_LT(simple[1], 0xFF);
    png_image_free(&image);

    // The struct is cleared again so that no state or message from the first read carries over.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    const unsigned char junk[16] = {1, 2, 3};
    EXPECT_EQ(png_image_begin_read_from_memory(&image, junk, sizeof(junk)), 0) << "not a PNG: libpng's own failure";
    png_image_free(&image);
}

namespace {
// A view with a read position; it does not own data, so the array must outlive the decoder.
struct GifBytes
{
    const unsigned char* data;
    std::size_t size;
    std::size_t read;
};

int ReadGifBytes(GifFileType* file, GifByteType* into, int length)
{
    auto* in = static_cast<GifBytes*>(file->UserData);
    // Returns fewer bytes than requested at the end of the data, and giflib takes the short count
    // as a read error. No padding is added here, unlike in ReadPngBytes.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length), in->size - in->read);
    std::memcpy(into, in->data + in->read, count);
    in->read += count;
    return static_cast<int>(count);
}
} // namespace

TEST(LazyGif, OpenedByTheFirstCallAndDecodesAnImage)
{
    ASSERT_FALSE(Loaded("libgif.so.7")) << "this program must not link giflib";
    // One transparent pixel: GIF89a, 1 x 1, two colours, a control block naming colour 0 transparent.
    const unsigned char pixel[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                   0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00,
                                   0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                   0x44, 0x01, 0x00, 0x3B};
    GifBytes in{pixel, sizeof(pixel), 0};
    int error = -1;
    // giflib keeps the first argument as UserData, which is how the callback reaches in. The
    // header is read during this call, so a bad one already fails here.
    GifFileType* gif = DGifOpen(&in, ReadGifBytes, &error);
    ASSERT_NE(gif, nullptr) << "giflib error " << error;
    EXPECT_TRUE(Loaded("libgif.so.7"));
    EXPECT_EQ(gif->SWidth, 1);
    // Opening reads only the header and screen description. ImageCount, SavedImages and the
    // extension blocks can be relied on only after the slurp has succeeded.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 1);
    EXPECT_EQ(gif->SavedImages[0].RasterBits[0], 0);
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &control), GIF_OK);
    EXPECT_EQ(control.TransparentColor, 0);
    EXPECT_EQ(DGifCloseFile(gif, &error), GIF_OK);

    // Only the first 3 bytes are offered, so the callback falls short while giflib is still
    // reading the signature, and the open gives null.
    GifBytes empty{pixel, 3, 0};
    EXPECT_EQ(DGifOpen(&empty, ReadGifBytes, &error), nullptr) << "too short: giflib's own failure";
    EXPECT_NE(error, 0);
}
