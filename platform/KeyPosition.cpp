/*
 * Turns a typed character into the scan code of its key. With a keymap callback the path is
 * character, keysym, X11 keycode, scan code; without one the character is looked up in the US
 * rows.
 */
#include "platform/KeyPosition.h"

#include <array>
#include <string_view>

namespace Kestova::Platform {

namespace {

constexpr int kFirstX11Keycode = 9; // X11 keycodes 0-7 do not exist and 8 is evdev's "reserved"
constexpr int kLastX11Keycode = 255;
constexpr int kX11KeycodeOffset = 8;

// A US layout's rows with the set-1 scan code of their first key.
struct Row
{
    int firstScanCode;
    std::string_view keys;
};
// Keys in a row have consecutive scan codes, so 's', at index 1 of the row starting at 30, gives
// 31.
constexpr std::array<Row, 4> kUsRows{{
    {2, "1234567890-="},
    {16, "qwertyuiop[]"},
    {30, "asdfghjkl;'"},
    {44, "zxcvbnm,./"},
}};

} // namespace

int ScanCodeFromX11Keycode(int keycode)
{
    if (keycode < kFirstX11Keycode || keycode > kLastX11Keycode)
        return kNoScanCode;
    return keycode - kX11KeycodeOffset;
}

int UsLayoutScanCode(int character)
{
    if (character >= 'A' && character <= 'Z')
        character += 'a' - 'A';
    for (const Row& row : kUsRows) {
        const std::size_t at = row.keys.find(static_cast<char>(character));
        // The cast above keeps the low byte alone, so U+0161 would match 'a' (0x61); the range
        // test rejects such hits.
        if (character > 0 && character < 0x80 && at != std::string_view::npos)
            return row.firstScanCode + static_cast<int>(at);
    }
    return kNoScanCode;
}

unsigned long KeysymOfCharacter(int character)
{
    constexpr int kLastUnicode = 0x10FFFF;
    if (character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0) || character > kLastUnicode)
        return 0;
    if (character >= 'A' && character <= 'Z')
        return static_cast<unsigned long>(character + ('a' - 'A'));
    if (character <= 0xFF)
        return static_cast<unsigned long>(character);
    // For example, U+20AC becomes 0x010020AC.
    return 0x01000000UL + static_cast<unsigned long>(character);
}

int ScanCodeOfCharacter(int character, const std::function<int(unsigned long keysym)>& keysymToKeycode)
{
    if (!keysymToKeycode)
        return UsLayoutScanCode(character);
    const unsigned long keysym = KeysymOfCharacter(character);
    if (keysym == 0)
        return kNoScanCode;
    // A callback answer of 0, for a keysym on no key, lies below the first valid keycode and so
    // ends as kNoScanCode.
    return ScanCodeFromX11Keycode(keysymToKeycode(keysym));
}

} // namespace Kestova::Platform
