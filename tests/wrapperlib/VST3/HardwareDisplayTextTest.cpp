/*
 * Checks how a title and a value become the two lines of a hardware display. Fixed tables pin the
 * exact output at the lengths where it changes, first with plain letters, then with multi-byte
 * characters and broken UTF-8 lying across the limits. A sweep over growing texts then checks the
 * general rules without listed outputs, and the cutting function is called directly for very small
 * limits.
 */
#include "wrapperlib/src/VST3/HardwareDisplayText.h"

#include <gtest/gtest.h>

#include <utf8.h>

#include <algorithm>
#include <string>

using namespace Kestova::WrapperLib;

namespace {

struct DisplayCase
{
    std::string title;
    std::string value;
    std::string expected;
    const char* why;
};

} // namespace

TEST(HardwareDisplayText, TitleAndValueBecomeTwoLines)
{
    // A colon follows a title of up to 14 bytes, none a longer one. The value's limit is one below
    // the title's because the space before it takes a byte of the line: 1 + 15 = 16.
    const DisplayCase cases[] = {
        {"Cutoff", "1.2 kHz", "Cutoff:\n 1.2 kHz", "a short title gets a colon"},
        {"", "", ":\n ", "empty title and value"},
        {"12345678901234", "v", "12345678901234:\n v", "14 bytes: still a colon, 15 bytes in all"},
        {"123456789012345", "v", "123456789012345\n v", "15 bytes: whole, no colon"},
        {"1234567890123456", "v", "1234567890123456\n v", "16 bytes: whole, no colon"},
        {"12345678901234567890", "v", "1234567890123456\n v", "20 bytes cut to 16"},
        {"T", "123456789012345", "T:\n 123456789012345", "a 15-byte value stays whole"},
        {"T", "1234567890123456", "T:\n 123456789012345", "16 bytes cut to 15"},
        {"T", "12345678901234567890", "T:\n 123456789012345", "20 bytes cut to 15"},
        {"Preset Category Name", "Electric Pianos & Keys", "Preset Category \n Electric Pianos", "both cut"},
        {"a\nb", "c", "a\nb:\n c", "control characters pass through"},
    };
    for (const DisplayCase& c : cases)
        EXPECT_EQ(FormatHardwareDisplayText(c.title, c.value), c.expected) << c.why;
}

// Lengths count bytes; a cut steps back to the start of the character it would split.
TEST(HardwareDisplayText, CutsNeverSplitACharacter)
{
    // Held as separate strings and joined with +, since a hex escape takes in every hex digit
    // after it: \xA9 followed by b in one literal would be read as a single escape.
    const std::string e = "\xC3\xA9";         // 2 bytes
    const std::string euro = "\xE2\x82\xAC";  // 3 bytes
    const std::string clef = "\xF0\x9D\x84\x9E"; // 4 bytes
    // The colon goes by the title's length before the cut: 14 letters and a 3-byte sign are 17
    // bytes, the cut steps back to 14, and still no colon follows, unlike a title that has 14
    // bytes to begin with.
    const DisplayCase cases[] = {
        {"Caf" + e, "Pr" + e + "sence", "Caf" + e + ":\n Pr" + e + "sence", "short texts, 2-byte letters kept"},
        {std::string(13, 'a') + e, "v", std::string(13, 'a') + e + "\n v", "15 bytes (13 + 2): no colon"},
        {std::string(12, 'a') + e, "v", std::string(12, 'a') + e + ":\n v", "14 bytes (12 + 2): colon"},
        {std::string(15, 'a') + e, "v", std::string(15, 'a') + "\n v", "a 2-byte letter across byte 16 goes"},
        {std::string(14, 'a') + e + "b", "v", std::string(14, 'a') + e + "\n v", "a 2-byte letter ending at 16 stays"},
        {std::string(14, 'a') + euro, "v", std::string(14, 'a') + "\n v", "a 3-byte sign across byte 16 goes"},
        {std::string(13, 'a') + euro + "zz", "v", std::string(13, 'a') + euro + "\n v", "a 3-byte sign ending at 16"},
        {"T", std::string(14, '1') + e, "T:\n " + std::string(14, '1'), "a 2-byte letter across value byte 15"},
        {"T", std::string(12, '1') + euro + "9", "T:\n " + std::string(12, '1') + euro, "3-byte sign ends at 15"},
        {"T", std::string(12, '1') + clef, "T:\n " + std::string(12, '1'), "a 4-byte character across 15"},
        {"T", clef + clef + clef + clef, "T:\n " + clef + clef + clef, "only whole 4-byte characters"},
        {euro + euro + euro + euro + euro + euro, "v", euro + euro + euro + euro + euro + "\n v",
         "18 bytes of 3-byte signs cut to 15"},
    };
    for (const DisplayCase& c : cases) {
        const std::string text = FormatHardwareDisplayText(c.title, c.value);
        EXPECT_EQ(text, c.expected) << c.why;
        EXPECT_TRUE(utf8::is_valid(text.begin(), text.end())) << c.why;
    }
}

TEST(HardwareDisplayText, BrokenUtf8IsRepairedNotPassedOn)
{
    // U+FFFD takes 3 bytes, so a repair can lengthen a text and has to come before the cut.
    // Fifteen letters and one stray byte are 16 bytes and would fit as they are; repaired they are
    // 18, the cut at 16 falls inside the replacement, and 15 letters stay.
    const std::string replacement = "\xEF\xBF\xBD";
    const struct
    {
        std::string title;
        std::string value;
        std::string expected;
        const char* why;
    } cases[] = {
        {"Bad\xFF", "x\xC3", "Bad" + replacement + ":\n x" + replacement, "stray and truncated bytes"},
        {std::string(15, 'a') + "\x80", "v", std::string(15, 'a') + "\n v", "a lone continuation byte at 16"},
        {"T", std::string(14, '1') + "\xE2\x82", "T:\n " + std::string(14, '1'), "a cut-off sequence at the end"},
    };
    for (const auto& c : cases) {
        const std::string text = FormatHardwareDisplayText(c.title, c.value);
        EXPECT_EQ(text, c.expected) << c.why;
        EXPECT_TRUE(utf8::is_valid(text.begin(), text.end())) << c.why;
    }
}

TEST(HardwareDisplayText, EveryLineFitsTheDisplay)
{
    // Titles and values of every length from 0 to 40 bytes, of 1-, 2- and 3-byte characters.
    const std::string units[] = {"x", "\xC3\xA9", "\xE2\x82\xAC"};
    for (const std::string& unit : units) {
        std::string text;
        while (text.size() <= 40) {
            const std::string shown = FormatHardwareDisplayText(text, text);
            const auto split = shown.find("\n ");
            // Ends the test when there is no separator: npos + 2 would wrap round to 1 and the
            // second line would be taken from the wrong place.
            ASSERT_NE(split, std::string::npos);
            const std::string first = shown.substr(0, split);
            const std::string second = shown.substr(split + 2);
            EXPECT_LE(first.size(), kDisplayLineBytes) << text;
            // The 1 is the leading space, which belongs to the line but was skipped when second
            // was taken.
            EXPECT_LE(second.size() + 1, kDisplayLineBytes) << text;
            // Nothing is cut that fits, and what is kept is a prefix.
            EXPECT_EQ(text.rfind(second, 0), 0u) << text;
            if (text.size() <= kDisplayValueBytes) {
                EXPECT_EQ(second, text);
            }
            // A cut removes less than one character.
            EXPECT_GT(second.size() + unit.size(), std::min(text.size(), kDisplayValueBytes)) << text;
            text += unit;
        }
    }
    // Limits smaller than the first character leave nothing, while a limit equal to its size keeps
    // it whole.
    EXPECT_EQ(CutToUtf8Bytes("abc", 0), "");
    EXPECT_EQ(CutToUtf8Bytes("\xC3\xA9", 1), "");
    EXPECT_EQ(CutToUtf8Bytes("\xC3\xA9", 2), "\xC3\xA9");
}
