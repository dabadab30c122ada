// FreeType opened with the first font JUCE lays out (the editor), not with the module: it brings
// its own image and compression libraries in, and most loads of the plug-in never draw text. Each
// function answers as FreeType does for a failed call when the library is missing; JUCE then has
// no library handle and no faces, and draws no glyphs.
#include "platform/lazy/LazyCall.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {
// The functions the stand-ins below forward to, all looked up when the library opens.
struct FreeTypeTable
{
    static constexpr char kSoname[] = "libfreetype.so.6";
    static constexpr const char* kNames[] = {
        "FT_Init_FreeType", "FT_Done_FreeType", "FT_New_Face", "FT_New_Memory_Face", "FT_Done_Face",
        "FT_Select_Charmap", "FT_Set_Charmap", "FT_Get_Char_Index", "FT_Get_First_Char", "FT_Get_Next_Char",
        "FT_Get_Kerning", "FT_Load_Glyph"};
};
} // namespace

extern "C" {

FT_Error FT_Init_FreeType(FT_Library* library)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_Init_FreeType);
    if (real != nullptr)
        return real(library);
    if (library != nullptr)
        *library = nullptr;
    return FT_Err_Cannot_Open_Resource;
}

FT_Error FT_Done_FreeType(FT_Library library)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_Done_FreeType);
    return real != nullptr ? real(library) : FT_Err_Invalid_Library_Handle;
}

FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_New_Face);
    if (real != nullptr)
        return real(library, path, index, face);
    if (face != nullptr)
        *face = nullptr;
    return FT_Err_Invalid_Library_Handle;
}

FT_Error FT_New_Memory_Face(FT_Library library, const FT_Byte* data, FT_Long size, FT_Long index, FT_Face* face)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_New_Memory_Face);
    if (real != nullptr)
        return real(library, data, size, index, face);
    if (face != nullptr)
        *face = nullptr;
    return FT_Err_Invalid_Library_Handle;
}

FT_Error FT_Done_Face(FT_Face face)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_Done_Face);
    return real != nullptr ? real(face) : FT_Err_Invalid_Face_Handle;
}

FT_Error FT_Select_Charmap(FT_Face face, FT_Encoding encoding)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_Select_Charmap);
    return real != nullptr ? real(face, encoding) : FT_Err_Invalid_Face_Handle;
}

FT_Error FT_Set_Charmap(FT_Face face, FT_CharMap charmap)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_Set_Charmap);
    return real != nullptr ? real(face, charmap) : FT_Err_Invalid_Face_Handle;
}

FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong code)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_Get_Char_Index);
    return real != nullptr ? real(face, code) : 0;
}

FT_ULong FT_Get_First_Char(FT_Face face, FT_UInt* glyph)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_Get_First_Char);
    if (real != nullptr)
        return real(face, glyph);
    if (glyph != nullptr)
        *glyph = 0;
    return 0;
}

FT_ULong FT_Get_Next_Char(FT_Face face, FT_ULong code, FT_UInt* glyph)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_Get_Next_Char);
    if (real != nullptr)
        return real(face, code, glyph);
    if (glyph != nullptr)
        *glyph = 0;
    return 0;
}

FT_Error FT_Get_Kerning(FT_Face face, FT_UInt left, FT_UInt right, FT_UInt mode, FT_Vector* kerning)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_Get_Kerning);
    if (real != nullptr)
        return real(face, left, right, mode, kerning);
    if (kerning != nullptr)
        *kerning = FT_Vector{0, 0};
    return FT_Err_Invalid_Face_Handle;
}

FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph, FT_Int32 flags)
{
    ZEPH_LAZY_REAL(FreeTypeTable, FT_Load_Glyph);
    return real != nullptr ? real(face, glyph, flags) : FT_Err_Invalid_Face_Handle;
}

} // extern "C"
