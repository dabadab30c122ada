/*
 * Runs table-driven checks on replacing, substituting, splitting, joining, key searching and
 * UTF-8/UTF-16 conversion. The tables hold inputs beside exact expected results, and a loop calls
 * the function and prints the case name on a mismatch. Output arguments are filled with a marker
 * value beforehand, so a case also shows whether the function appends to, overwrites or clears
 * what the caller passed in. Conversion failures and reversed ranges are checked through the
 * exception they raise.
 */
#include "basictools/strings/StlUtils.h"
#include "basictools/strings/StringUtils.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kestova;

namespace {

// Wraps each piece in angle brackets so empty pieces stay visible in a failure message: {"a", ""}
// gives "[<a><>]", while an empty vector gives "[]".
std::string Joined(const std::vector<std::string>& pieces)
{
    std::string out = "[";
    for (const auto& piece : pieces)
        out += "<" + piece + ">";
    return out + "]";
}

} // namespace

TEST(ReplaceAll, Table)
{
    struct Case
    {
        const char* name;
        std::string text, from, to, expected;
        bool replaced;
    };
    // With "a" replaced by "aa", "aaa" must become exactly six letters: the search has to continue
    // behind the inserted text, or it would find its own output again and never end. An empty
    // search text counts as no occurrence.
    const Case cases[] = {
        {"to contains from does not loop", "aaa", "a", "aa", "aaaaaa", true},
        {"no occurrence", "aaa", "b", "x", "aaa", false},
        {"shrinking", "a--b--c", "--", "-", "a-b-c", true},
        {"to empty", "xaxbx", "x", "", "ab", true},
        {"empty text", "", "a", "b", "", false},
        {"empty from replaces nothing", "abc", "", "x", "abc", false},
    };
    for (const Case& c : cases) {
        // The in-place call changes its argument, so it works on a copy; the value-returning
        // variant below then starts from the untouched c.text.
        std::string text = c.text;
        EXPECT_EQ(ReplaceAllInPlace(text, c.from, c.to), c.replaced) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.name;
    }
}

TEST(SubstituteVariables, Table)
{
    const std::map<std::string, std::string> widths{{"W", "100"}, {"WIDTH", "200"}};
    // The empty name is in the map on purpose: it must be skipped, so "never" may not show up in
    // any result.
    const std::map<std::string, std::string> chain{{"A", "B"}, {"B", "final"}, {"", "never"}};
    struct Case
    {
        const char* name;
        const std::map<std::string, std::string>* variables;
        std::string text, expected;
    };
    // A text that equals a key returns its value at once, so "A" gives "B" and not "final".
    // Otherwise the names are replaced in map order: in "WIDTH-W" the shorter "W" goes first and
    // gives "100IDTH-100", after which "WIDTH" no longer occurs. "xA" becomes "xB" and then
    // "xfinal".
    const Case cases[] = {
        {"exact key first", &widths, "WIDTH", "200"},
        {"map order, shorter name first", &widths, "WIDTH-W", "100IDTH-100"},
        {"no match keeps text", &widths, "x+y", "x+y"},
        {"result that is a key resolves once", &chain, "A", "B"},
        {"replacement then key lookup", &chain, "xA", "xfinal"},
        {"empty name ignored", &chain, "z", "z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubstituteVariables(c.text, *c.variables), c.expected) << c.name;
}

TEST(SubstituteVariables, ReplacedResultThatIsAKeyAnswersItsValue)
{
    // Map order A, b, x: "bx" -> "Ax" -> "A", which is a key, so its value answers.
    const std::map<std::string, std::string> variables{{"A", "1"}, {"b", "A"}, {"x", ""}};
    // Here "x" has an empty value, so replacing it deletes the letter; that is what shortens "Ax"
    // to the key "A".
    EXPECT_EQ(SubstituteVariables("bx", variables), "1");
    // Without any replacement the lookup is not repeated.
    EXPECT_EQ(SubstituteVariables("zz", variables), "zz");
}

TEST(SplitString, Table)
{
    // Largest possible count, used where a case wants no limit on the number of pieces.
    constexpr std::size_t all = std::numeric_limits<std::size_t>::max();
    struct Case
    {
        const char* name;
        std::string text, separator;
        bool exact;
        std::size_t maximum;
        std::vector<std::string> expected;
    };
    // In exact mode the whole separator string splits the text, one leading separator is skipped
    // and empty pieces are kept: ",a,,b," gives "a", "", "b", "". Otherwise each separator
    // character splits on its own and empty pieces vanish. The maximum ends the splitting early
    // and drops the remaining text instead of putting it into the last piece, so a maximum of 2
    // gives "a", "".
    const Case cases[] = {
        {"exact keeps empty pieces", ",a,,b,", ",", true, all, {"a", "", "b", ""}},
        {"set drops empty pieces", ",a,,b,", ",", false, all, {"a", "b"}},
        {"exact with maximum 2", ",a,,b,", ",", true, 2, {"a", ""}},
        {"set with maximum 1", ",a,,b,", ",", false, 1, {"a"}},
        {"exact multi-character separator", "x::y::::z", "::", true, all, {"x", "y", "", "z"}},
        {"set of characters", "a b;c;;d", " ;", false, all, {"a", "b", "c", "d"}},
        {"exact without separator", "abc", ",", true, all, {"abc"}},
        {"exact empty text", "", ",", true, all, {""}},
        {"set empty text", "", ",", false, all, {}},
        {"only the first leading separator skipped", ",,a", ",", true, all, {"", "a"}},
        {"maximum 0", "a,b", ",", true, 0, {}},
    };
    for (const Case& c : cases) {
        // The vector starts with one element because SplitString must append to the caller's
        // vector, not clear it; the expected list gets the same first element.
        std::vector<std::string> pieces{"kept"};
        SplitString(c.text, c.separator, c.exact, c.maximum, pieces);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(pieces, expected) << c.name << ": got " << Joined(pieces);
    }
}

TEST(Join, Table)
{
    const std::vector<std::string> xyz{"x", "y", "z"};
    const std::vector<std::string> none;
    EXPECT_EQ(stlutils::join(xyz.begin(), xyz.end(), ", "), "x, y, z");
    // Without a separator argument the pieces are joined by a single space.
    EXPECT_EQ(stlutils::join(xyz.begin(), xyz.end()), "x y z");
    EXPECT_EQ(stlutils::join(none.begin(), none.end(), ", "), "");
    EXPECT_EQ(stlutils::join(xyz.begin(), xyz.begin() + 1, ", "), "x");
    // List iterators cannot be subtracted or compared with less-than, so this case keeps join
    // usable for containers without random access.
    const std::list<std::string> listed{"a", "b"};
    EXPECT_EQ(stlutils::join(listed.begin(), listed.end(), "-"), "a-b");
    const std::string joined = stlutils::join(xyz.begin(), xyz.end(), "--");
    EXPECT_GE(joined.capacity(), joined.size());
}

TEST(Join, EndBeforeBeginThrowsInvalidArgument)
{
    const std::vector<std::string> xyz{"x", "y", "z"};
    // Caught by hand instead of with EXPECT_THROW because the message text is checked too.
    try {
        (void)stlutils::join(xyz.end(), xyz.begin(), ",");
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "stlutils::join : end must be reachable from begin");
    }
}

TEST(FindFirstContainedKey, Table)
{
    const std::map<std::string, int> map{{"alpha", 1}, {"beta", 2}, {"gammaray", 3}};
    struct Case
    {
        const char* name;
        std::string text;
        bool found;
        std::string key;
    };
    // A key matches when it contains the text or the text contains it. An empty text is contained
    // in every key, so the first key, "alpha", answers. "gammaray alpha" contains two keys, and
    // map order decides, not the position in the text.
    const Case cases[] = {
        {"key contains text", "lph", true, "alpha"},
        {"text contains key", "xxbetaxx", true, "beta"},
        {"empty text matches first key", "", true, "alpha"},
        {"no key", "delta", false, ""},
        {"first in map order", "gammaray alpha", true, "alpha"},
    };
    for (const Case& c : cases) {
        // The old content must not survive a miss: for "delta" the key has to come back empty.
        std::string key = "stale";
        EXPECT_EQ(FindFirstContainedKey(c.text, map, key), c.found) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
    }
}

TEST(Utf16Conversion, RoundTrips)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // U+1F3B9 lies above U+FFFF and needs two units: less 0x10000 it is 0xF3B9, whose upper ten
    // bits 0x3C give 0xD83C and lower ten bits 0x3B9 give 0xDFB9.
    const Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"e acute", "\xC3\xA9", u"\u00E9"},
        {"euro", "\xE2\x82\xAC", u"\u20AC"},
        {"above BMP gives surrogate pair", "\xF0\x9F\x8E\xB9", std::u16string{0xD83C, 0xDFB9}},
        {"empty", "", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UTF8ToWString(c.utf8), c.utf16) << c.name;
        EXPECT_EQ(WStringToUTF8(c.utf16), c.utf8) << c.name;
    }
}

TEST(Utf16Conversion, InvalidInputThrowsRangeError)
{
    const std::string badUtf8[] = {
        "\xC3",             // cut short
        "\xFF",             // invalid lead byte
        "\xC0\xAF",         // overlong
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "a\x80"             // stray continuation
    };
    for (const std::string& text : badUtf8) {
        try {
            (void)UTF8ToWString(text);
            ADD_FAILURE() << "no exception for " << testing::PrintToString(text);
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "bad conversion");
        }
    }
    // A high surrogate at the end of the text, a low surrogate with no high one before it, and a
    // high surrogate followed by an ordinary letter.
    const std::u16string badUtf16[] = {std::u16string{0xD800}, std::u16string{0xDC00, u'a'},
                                       std::u16string{0xD800, u'a'}};
    for (const std::u16string& text : badUtf16)
        EXPECT_THROW((void)WStringToUTF8(text), std::range_error) << "unit " << std::hex << int(text[0]);
}
