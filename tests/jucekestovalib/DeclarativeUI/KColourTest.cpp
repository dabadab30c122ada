/*
 * Pins how colour texts become colours: as literals, through the constants of a builder context,
 * from the shared table of named colours, from skins and from required attributes. Most results
 * are compared as eight hexadecimal digits, so the alpha is always part of the check. The colour
 * table is a single shared instance, so a test that changes one of its entries has to put the old
 * value back. The last test covers a separate, more lenient parser that returns a fallback colour
 * where the first one throws.
 */
#include "DrawableTestSupport.h"

#include "jucekestovalib/src/DeclarativeUI/AttributeValue.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

namespace {

using Kestova::JuceKestovaLib::AttributeValue;
using Kestova::JuceKestovaLib::KColour;
using Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext;
using DeclarativeUITest::MessageOf;
using DeclarativeUITest::ParseXml;

// Pads to eight digits so that a zero alpha stays visible: transparent white reads "00FFFFFF" and
// not "FFFFFF".
std::string Hex(juce::Colour colour)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(colour.getARGB()));
    return text;
}

// The parsed colour as hexadecimal, or the error text.
std::string ParsedOrError(const std::string& text)
{
    try {
        return Hex(KColour::ParseColour(text));
    } catch (const Kestova::CException&) {
        // Parses the text a second time so that MessageOf can extract the message, which relies on
        // the same text failing in the same way twice.
        return MessageOf([&] { KColour::ParseColour(text); });
    } catch (const std::invalid_argument&) {
        // A fixed phrase instead of the exception's own text, so the table pins only the class of
        // this error.
        return "invalid argument";
    }
}

TEST(KColourTest, ParsesLiteralColours)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Six digits get an opaque alpha, while eight bring their own. Names are matched with their
    // case, so "White" fails where "white" works. The length is judged before the digits: "123" is
    // malformed at once, while "zzzzzz" has an accepted length and fails only when no digit can be
    // read.
    const Case cases[] = {
        {"red", "FFFF0000"},
        {"white", "FFFFFFFF"},
        {"White", "Attribute color malformed White"},
        {"27272D", "FF27272D"},
        {"0x27272D", "FF27272D"},
        {"0X27272d", "FF27272D"},
        {"7F000000", "7F000000"},
        {"#27272D", "Attribute color malformed #27272D"},
        {"123", "Attribute color malformed 123"},
        {"", "Attribute color malformed "},
        // Read up to the first non-hexadecimal character: five digits, so the red byte loses its high digit.
        {"27272G", "FF027272"},
        {"zzzzzz", "invalid argument"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsedOrError(c.text), c.expected) << "text \"" << c.text << "\"";
}

TEST(KColourTest, ResolvesConstantsBeforeLiterals)
{
    BuilderContext context;
    // ABCDEF is both a constant and a valid literal. Trying the literal first would give FFABCDEF
    // instead of the green expected below.
    context.mColourConstants = {{"ACCENT", juce::Colour(0xFF112233u)}, {"ABCDEF", juce::Colour(0xFF00FF00u)}};
    // PREFIX is replaced inside a longer text: "PREFIX112233" becomes "80112233", whose eight
    // digits make 80 the alpha.
    context.mStringConstants = {{"THEME", "ACCENT"}, {"BG", "0x445566"}, {"PREFIX", "80"}};
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"ACCENT", "FF112233"},
        {"THEME", "FF112233"},      // a string constant naming a colour constant
        {"ABCDEF", "FF00FF00"},     // the constant wins over the valid hexadecimal text
        {"BG", "FF445566"},         // the literal fails, the substituted text parses
        {"PREFIX112233", "80112233"}, // substitution inside the text
        {"blue", "FF0000FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(KColour::ResolveColour(context, c.text)), c.expected) << c.text;
    EXPECT_EQ(MessageOf([&] { KColour::ResolveColour(context, "nocolor"); }), "Attribute color malformed nocolor");
}

TEST(KColourTest, TableReadsDefaultsAndLogsUnknownIds)
{
    // Has to exist before the lookups, since the log lines they cause are counted at the end.
    ZephGuiTest::LogCapture log;
    EXPECT_EQ(Hex(KColour::GetColour("window-bg")), "FF27272D");
    EXPECT_EQ(Hex(KColour::GetColour("sc-hover")), "00FFFFFF");
    // The popup menus' frame is transparent (no frame) until a skin gives it a colour.
    EXPECT_EQ(Hex(KColour::GetColour("popupmenu-border")), "00000000");
    // Pins the number of entries, so adding or removing a default colour means changing this
    // figure too.
    EXPECT_EQ(KColour::GetInstance()->GetColourTable().size(), 22u);
    // Asks twice to show that an unknown id isn't remembered: both calls return opaque red and
    // both write an error line.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Hex(KColour::GetColour("nope")), "FFFF0000");
    int lines = 0;
    for (const std::string& message : log.Messages())
        if (message.find("[ Kestova::JuceKestovaLib::KColour::GetColour ] Colour nope not found.") != std::string::npos)
            ++lines;
    EXPECT_EQ(lines, 2) << "one error line per call";
}

TEST(KColourTest, SetColourReplacesKnownIdsOnly)
{
    KColour* table = KColour::GetInstance();
    // Saved because the table outlives this test, and the test of the defaults expects the
    // original window-bg.
    const juce::Colour before = KColour::GetColour("window-bg");
    const auto sizeBefore = table->GetColourTable().size();
    EXPECT_EQ(MessageOf([&] { table->SetColour("x", juce::Colours::green); }), "Colour x not defined.");
    // The refused id must not have been inserted on the way to the exception.
    EXPECT_EQ(table->GetColourTable().size(), sizeBefore);
    table->SetColour("window-bg", juce::Colour(0xFF010203u));
    EXPECT_EQ(Hex(KColour::GetColour("window-bg")), "FF010203");
    // Still reached when an expectation above fails, since EXPECT_EQ doesn't end the test. An
    // exception would skip it.
    table->SetColour("window-bg", before);
}

TEST(KColourTest, SkinsCollectStylesAcrossNodes)
{
    auto document = ParseXml(R"(<lookandfeel>
        <skin name="dark"><style name="title" color="FF0000"/><style name="body" color="00FF00"/></skin>
        <skin name="dark"><style name="body" color="0000FF"/></skin>
        <skin name="empty"/>
        <skin name="broken"><style name="ok" color="101010"/><style name="bad"/></skin>
    </lookandfeel>)");
    BuilderContext context;
    KColour* table = KColour::GetInstance();
    for (auto* skin = document->Root()->first_node("skin"); skin != nullptr; skin = skin->next_sibling("skin")) {
        // This skin has a style without a colour, so adding it must throw. The "ok" style before
        // it is kept all the same, as checked below: adding a skin isn't undone on failure.
        if (std::string(skin->first_attribute("name")->value()) == "broken")
            EXPECT_EQ(MessageOf([&] { table->AddSkin(skin, context); }),
                      "Attribute color empty - should be tested before calling function");
        else
            table->AddSkin(skin, context);
    }
    // Two nodes share the name "dark" and are merged: title comes from the first, and body appears
    // in both but is counted once.
    EXPECT_EQ(table->GetSkins().at("dark").size(), 2u);
    EXPECT_EQ(Hex(table->GetSkinColour("dark", "title")), "FFFF0000");
    EXPECT_EQ(Hex(table->GetSkinColour("dark", "body")), "FF0000FF") << "the later entry wins";
    EXPECT_EQ(table->GetSkins().count("empty"), 0u) << "a skin without styles adds nothing";
    EXPECT_EQ(Hex(table->GetSkinColour("broken", "ok")), "FF101010") << "entries before the failing one stay";
    EXPECT_EQ(MessageOf([&] { table->GetSkinColour("never", "title"); }), "This skin doesn't exist");
    EXPECT_EQ(MessageOf([&] { table->GetSkinColour("dark", "caption"); }), "This font style doesn't exist");
}

TEST(KColourTest, RequiredColourAttributeNamesItsContext)
{
    auto document = ParseXml(R"(<root><meter predefined-style="s"/><s fill="blue"/></root>)");
    const auto* meter = document->Root()->first_node("meter");
    const auto* style = document->Root()->first_node("s");
    BuilderContext context;
    // The meter element has no fill of its own, so the value comes from the style node.
    EXPECT_EQ(Hex(KColour::GetRequiredColourAttribute("fill", meter, style, context, "Meter")), "FF0000FF");
    EXPECT_EQ(MessageOf([&] { KColour::GetRequiredColourAttribute("peak", meter, style, context, "Meter"); }),
              "Meter: Attribute (peak) required not defined");
    // An empty context name drops the whole prefix, including the colon.
    EXPECT_EQ(MessageOf([&] { KColour::GetRequiredColourAttribute("peak", meter, style, context, ""); }),
              "Attribute (peak) required not defined");
}

TEST(KColourTest, ParseUnsignedNeverFails)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Unlike ParseColour, six digits get no opaque alpha: "00FF00" stays 0000FF00. Reading stops
    // at the first character that isn't hexadecimal, so "12g4" gives 0x12. Text without digits, or
    // with more than 32 bits such as "1FFFFFFFF", falls back to 00FFFFFF, but a bare "0x" reads as
    // zero.
    const Case cases[] = {
        {"FF00FF00", "FF00FF00"}, {"00FF00", "0000FF00"}, {"zz", "00FFFFFF"},    {"  0x80FF0000", "80FF0000"},
        {"1FFFFFFFF", "00FFFFFF"}, {"", "00FFFFFF"},       {"12g4", "00000012"}, {"0x", "00000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(AttributeValue::ParseUnsigned(c.text)), c.expected) << "text \"" << c.text << "\"";
}

} // namespace
