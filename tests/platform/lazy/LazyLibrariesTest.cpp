// The plug-in module's stand-ins for SQLite and FreeType, linked here without either library (as in
// the module): every call goes through a stand-in to the library it opens on first use.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sqlite3.h>

#include <string>
#include <vector>

#ifndef ZEPH_TEST_FONT
#error "ZEPH_TEST_FONT must name a TrueType font file"
#endif

namespace {
bool Loaded(const char* soname)
{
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
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return {std::string("<prepare: ") + sqlite3_errmsg(db) + ">"};
    const int parameters = sqlite3_bind_parameter_count(statement);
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
        const unsigned char* text = sqlite3_column_text(statement, 0);
        rows.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "<null>");
    }
    if (step != SQLITE_DONE)
        rows.push_back(std::string("<step: ") + sqlite3_errmsg(db) + ">");
    sqlite3_reset(statement);
    sqlite3_finalize(statement);
    return rows;
}
} // namespace

TEST(LazySqlite, OpenedByTheFirstCallAndUsedThroughTheStandIns)
{
    ASSERT_FALSE(Loaded("libsqlite3.so.0")) << "this program must not link SQLite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    EXPECT_TRUE(Loaded("libsqlite3.so.0"));
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(sqlite3_busy_timeout(db, 100), SQLITE_OK);
    EXPECT_EQ(sqlite3_get_autocommit(db), 1);

    EXPECT_TRUE(Rows(db, "CREATE TABLE presets (name TEXT, size INTEGER)").empty());
    EXPECT_TRUE(Rows(db, "INSERT INTO presets VALUES (?, ?)", {"Glass Pad"}, 42).empty());
    EXPECT_TRUE(Rows(db, "INSERT INTO presets VALUES (?, ?)").empty()) << "two nulls";
    EXPECT_EQ(Rows(db, "SELECT name FROM presets ORDER BY rowid"), (std::vector<std::string>{"Glass Pad", "<null>"}));
    EXPECT_EQ(Rows(db, "SELECT size FROM presets WHERE name = ?", {"Glass Pad"}), std::vector<std::string>{"42"});

    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, size FROM presets", -1, &statement, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_column_count(statement), 2);
    EXPECT_STREQ(sqlite3_column_name(statement, 1), "size");
    EXPECT_EQ(sqlite3_finalize(statement), SQLITE_OK);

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
    EXPECT_NE(FT_New_Face(library, "/nonexistent/font.ttf", 0, &face), 0) << "a missing file is FreeType's error";
    ASSERT_EQ(FT_New_Face(library, ZEPH_TEST_FONT, 0, &face), 0) << ZEPH_TEST_FONT;
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    if (face->charmap != nullptr) {
        EXPECT_EQ(FT_Set_Charmap(face, face->charmap), 0);
    }

    FT_UInt glyph = 0;
    int characters = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0 && characters < 10000;
         code = FT_Get_Next_Char(face, code, &glyph)) {
        if (characters == 0) {
            EXPECT_EQ(FT_Get_Char_Index(face, code), glyph) << "the first character's glyph";
            EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE), 0);
            FT_Vector kerning{-1, -1};
            EXPECT_EQ(FT_Get_Kerning(face, glyph, glyph, FT_KERNING_UNSCALED, &kerning), 0);
        }
        ++characters;
    }
    EXPECT_GT(characters, 0) << "the font maps characters";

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
    EXPECT_EQ(fromMemory->num_glyphs, face->num_glyphs);
    EXPECT_EQ(FT_Done_Face(fromMemory), 0);
    EXPECT_EQ(FT_Done_Face(face), 0);
    EXPECT_EQ(FT_Done_FreeType(library), 0);
}
