/*
 * Feeds drawables with GUI XML attributes or direct setter calls, then checks the outcome by
 * rendering into small images and probing or counting pixels. A Read parses one element, gives the
 * drawable its parent size and then applies the attributes, so a test can render the drawable or
 * query it through the getters of its attribute table. Other tests call the static parsers, the
 * setters or the table without XML. Errors are mostly compared by their exact text, where "no
 * exception" is what MessageOf reports for a call that returned normally.
 */
#include "DrawableTestSupport.h"
#include "support/gui/PureColours.h"

#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KDrawable.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

using Kestova::JuceKestovaLib::AttributeValue;
using Kestova::JuceKestovaLib::KColour;
using Kestova::JuceKestovaLib::KDrawable;
using Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext;
using DeclarativeUITest::MessageOf;
using DeclarativeUITest::ParseXml;
using DeclarativeUITest::Render;
using ZephGuiTest::ProbePixels;

using ZephTest::kClear;

// Written alpha first, so this is the opaque colour the XML below spells as FF336699.
const juce::Colour kBg(0xFF336699u);
using ZephTest::kRed;
using ZephTest::kBlue;
using ZephTest::kGreen;

// A drawable read from one GUI XML element inside a parent of the given size.
struct Read
{
    // The title ends up in some error messages, which is why the expected texts below name "face".
    // The own flag goes to GetDrawableAttribute unchanged; false is passed just for the <g>
    // element whose x, y, w and h place the drawable inside its parent.
    Read(const std::string& element, int width, int height, bool own = true, std::string title = "face")
        : drawable(title), document(ParseXml(element))
    {
        // The size has to come before the attributes: setting relative bounds on a drawable
        // without a parent size throws, as the "fresh" case further down shows.
        drawable.SetParentSize(width, height);
        // A malformed attribute throws from here and so out of the constructor, which the failure
        // tests rely on.
        KDrawable::GetDrawableAttribute(document->Root(), drawable, context, own);
    }
    // Reads through the attribute table instead of the drawable's own getters. Find's result is
    // dereferenced unchecked, so the name has to be one the table holds.
    AttributeValue Get(const std::string& name) const { return drawable.GetAttributes().Find(name)->getter(drawable); }

    KDrawable drawable;
    BuilderContext context;
    std::unique_ptr<Kestova::XmlTextDocument> document;
};

// Counts pixels in a column range that are darker than mid grey and opaque enough to be text.
int DarkPixelsIn(const juce::Image& image, int fromX, int toX)
{
    // Scans the full height, with fromX included and toX excluded, so 0 to 50 and 50 to 100 split
    // a 100 pixel wide image without overlap.
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = fromX; x < toX; ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            // Alpha has to be tested as well: an unpainted pixel is transparent black with
            // brightness 0 and would otherwise count as dark text.
            if (c.getAlpha() > 128 && c.getBrightness() < 0.5f)
                ++count;
        }
    return count;
}

TEST(KDrawableTest, BackgroundCornerAndBorder)
{
    // The 4 pixel border lies within the bounds: rows 1 and 58 of the 60 are red, while row 8
    // already shows the background. With a corner radius of 20 the arc's centre is at (20, 20),
    // about 26 pixels from pixel (1, 1), so that pixel stays clear.
    Read read(R"(<c bg-color="FF336699" rounded-corners-size="20" border-color="FFFF0000" border-thickness="4"/>)", 100,
              60);
    const juce::Image image = Render(read.drawable);
    EXPECT_TRUE(ProbePixels(image, {
                                       {"centre", 50, 30, kBg},
                                       {"inside the border", 50, 8, kBg},
                                       {"rounded corner", 1, 1, kClear},
                                       {"top border", 50, 1, kRed},
                                       {"left border", 2, 30, kRed},
                                       {"bottom border", 50, 58, kRed},
                                   }));
    EXPECT_EQ(read.drawable.GetCornerFlags(), KDrawable::kCornerAll) << "a size alone rounds all four corners";
    EXPECT_FLOAT_EQ(read.Get("border-thickness"), 4.0f);
    EXPECT_FLOAT_EQ(read.Get("rounded-corners-size"), 20.0f);
}

TEST(KDrawableTest, DashedBorders)
{
    // Counts border pixels along the top edge, away from the corners.
    const auto topEdge = [](const char* dash) {
        // The dash length is spliced into the XML as text, so each call parses and renders a new
        // drawable that differs from the others in this attribute alone.
        Read read(std::string(R"(<c border-color="FFFF0000" border-thickness="2" border-resize="0" border-dash-length=")") +
                      dash + "\"/>",
                  100, 20);
        const juce::Image image = Render(read.drawable);
        int painted = 0;
        // Row 0 lies within the 2 pixel border, and columns 10 to 89 give 80 samples, so an
        // unbroken edge counts exactly 80.
        for (int x = 10; x < 90; ++x)
            painted += image.getPixelAt(x, 0).getAlpha() > 128 ? 1 : 0;
        return painted;
    };
    EXPECT_EQ(topEdge("-1"), 80) << "solid";
    // The exact number depends on where dashes start and how their ends are smoothed, so the test
    // brackets it: above 20 proves there are dashes, below 70 proves there are gaps.
    const int dashed = topEdge("8");
    EXPECT_GT(dashed, 20);
    EXPECT_LT(dashed, 70) << "gaps between the dashes";
    // Zero is not another way to ask for a solid line, as -1 is: it leaves the edge unpainted.
    EXPECT_EQ(topEdge("0"), 0) << "dashes of length 0";
}

TEST(KDrawableTest, TabShapeAndSquareCorners)
{
    // The flag "t" rounds the top pair of corners and leaves the bottom pair square. Pixel (1, 1)
    // is about 19 pixels from the arc's centre at (15, 15), beyond the radius of 15.
    Read tab(R"(<c bg-color="FF336699" rounded-corners="t" rounded-corners-size="15" border-bottom="0"/>)", 60, 40);
    EXPECT_TRUE(ProbePixels(Render(tab.drawable), {
                                                      {"top-left corner", 1, 1, kClear},
                                                      {"top-right corner", 58, 1, kClear},
                                                      {"bottom-left square", 1, 38, kBg},
                                                      {"bottom-right square", 58, 38, kBg},
                                                  },
                            "tab"));
    // Without any corner attribute the fill reaches the outermost pixels, 0 and 19 of 20.
    Read square(R"(<c bg-color="FF336699"/>)", 20, 20);
    EXPECT_TRUE(ProbePixels(Render(square.drawable), {{"corner", 0, 0, kBg}, {"far corner", 19, 19, kBg}}, "square"));
    // An opaque outline colour is given on purpose: the background's alpha of 0 has to suppress it
    // too. The scan covers all 400 pixels, and ASSERT ends the test at the first painted one
    // instead of reporting each.
    Read transparent(R"(<c bg-color="00336699" grad-outline-color="FFFF0000" rounded-corners="1"/>)", 20, 20);
    const juce::Image nothing = Render(transparent.drawable);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(nothing.getPixelAt(x, y).getAlpha(), 0) << "alpha 0 draws nothing, not even the outline";
}

// The direction names the edge where the gradient colour is strongest, and the size is the share
// of the drawable it covers. With 0.5 of 100 pixels and "down", row 99 is blue and the blend has
// ended by row 50, so row 30 is plain red; "up" mirrors this with row 0 blue and row 70 red.
TEST(KDrawableTest, GradientFollowsItsDirection)
{
    struct Case
    {
        const char* direction;
        int gradientX, gradientY; // where the gradient colour shows
        int plainX, plainY;       // where the background colour shows
    };
    const Case cases[] = {
        {"up", 50, 0, 50, 70},
        {"down", 50, 99, 50, 30},
        {"left", 0, 50, 70, 50},
        {"right", 99, 50, 30, 50},
    };
    for (const Case& c : cases) {
        Read read(std::string(R"(<c bg-color="FFFF0000" gradient-color="FF0000FF" gradient-size="0.5" gradient-direction=")") +
                      c.direction + "\"/>",
                  100, 100);
        juce::Image image(juce::Image::ARGB, 100, 100, true);
        {
            // The Graphics object lives in its own block so that painting is finished before the
            // pixels are probed.
            juce::Graphics g(image);
            read.drawable.PaintBackground(g, false, false, Kestova::JuceKestovaLib::UnsetColour(), true);
        }
        EXPECT_TRUE(ProbePixels(image, {{"gradient colour at its start", c.gradientX, c.gradientY, kBlue, 12},
                                        {"background beyond the gradient size", c.plainX, c.plainY, kRed, 2}},
                                c.direction))
            << c.direction;
    }
    Read absent(R"(<c bg-color="FFFF0000"/>)", 10, 10);
    // A missing attribute means downwards, whereas a present but unknown word is an error. The
    // words are case-sensitive, so "Down" throws.
    EXPECT_EQ(absent.drawable.GetGradientDirection(), KDrawable::kGradientDown);
    EXPECT_THROW(Read(R"(<c gradient-direction="Down"/>)", 10, 10), std::invalid_argument);
}

TEST(KDrawableTest, RelativeBoundsFollowAParentResize)
{
    // In the 100 x 100 parent the drawable covers columns 10 to 39 and rows 10 to 29, so (45, 15)
    // and (15, 35) fall just outside.
    Read read(R"(<g x="10" y="10" w="30" h="20" bg-color="FF00FF00"/>)", 100, 100, false);
    EXPECT_TRUE(ProbePixels(Render(read.drawable),
                            {{"inside", 15, 15, kGreen}, {"right of it", 45, 15, kClear}, {"below it", 15, 35, kClear}},
                            "100x100"));
    // No attribute is read again; the new parent size alone moves and scales the drawable.
    // Doubling it gives columns 20 to 79 and rows 20 to 59, hence (78, 58) is still inside while
    // (85, 25) and (25, 62) are not.
    read.drawable.SetParentSize(200, 200);
    EXPECT_TRUE(ProbePixels(Render(read.drawable), {{"inside, scaled", 25, 25, kGreen},
                                                    {"far corner, scaled", 78, 58, kGreen},
                                                    {"right of it", 85, 25, kClear},
                                                    {"below it", 25, 62, kClear}},
                            "200x200"));
}

TEST(KDrawableTest, TextStaysInsideItsBox)
{
    // The text box is the right half of the 100 pixel wide drawable, so dark pixels left of column
    // 50 would mean text escaping its box.
    Read read(R"(<c text="MMMM" text-x="50" text-w="50" fontsize="18" text-color="FF000000"/>)", 100, 40);
    const juce::Image image = Render(read.drawable);
    EXPECT_EQ(DarkPixelsIn(image, 0, 50), 0) << "no text left of the box";
    EXPECT_GT(DarkPixelsIn(image, 50, 100), 20) << "text inside the box";
    EXPECT_EQ(read.Get("text-x").ToInt32(), 50);

    // The font follows the drawable's height.
    const float before = read.drawable.GetFontSize();
    // The font size is compared with the value read before the resize: 40 to 80 pixels of height
    // must double it.
    read.drawable.SetParentSize(200, 80);
    EXPECT_NEAR(read.drawable.GetFontSize(), 2.0f * before, 0.01f);
}

TEST(KDrawableTest, ParsesJustificationCornersAndDirections)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Turns both outcomes into text, the flags as a decimal number or the exception's message, so
    // one table can hold good and bad input. After a throw the static parser runs a second time
    // inside MessageOf to fetch the message.
    const auto justify = [](const char* text) {
        try {
            return std::to_string(KDrawable::GetJustificationFromAttribute(text, "lbl"));
        } catch (...) {
            return MessageOf([&] { KDrawable::GetJustificationFromAttribute(text, "lbl"); });
        }
    };
    // The numbers are JUCE justification flags: left 1, right 2, centred 4, top 8, bottom 16,
    // vertically centred 32, justified 64. A missing vertical letter means vertically centred, so
    // "l" is 1 + 32 = 33 and "j" is 64 + 32 = 96, while "TR" is 8 + 2 = 10, in either case.
    // Numeric text is taken as the flags themselves, hexadecimal included. Two letters of the same
    // axis and three letters each get their own message.
    const Case justifications[] = {
        {"36", "36"}, {"l", "33"}, {"TR", "10"}, {"c", "36"}, {"j", "96"}, {"0", "0"}, {"0x11", "17"},
        {"lr", "2 horizontal flags in justification type for drawable lbl: \"lr\"."},
        {"tb", "2 vertical flags in justification type for drawable lbl: \"tb\"."},
        {"lrt", "Bad justification type for drawable lbl: \"lrt\"."},
        {"x", "Unknown justification flag 'x' for drawable lbl: \"x\"."},
    };
    for (const Case& c : justifications)
        EXPECT_EQ(justify(c.text), c.expected) << "justification " << c.text;

    // Works like justify above, with the name "panel" expected in the messages.
    const auto corners = [](const char* text) {
        try {
            return std::to_string(KDrawable::GetCornerFromAttribute(text, "panel"));
        } catch (...) {
            return MessageOf([&] { KDrawable::GetCornerFromAttribute(text, "panel"); });
        }
    };
    // Unlike justification, a number is not a bit mask here: 1 turns on all four corners (15),
    // while 0, 2 and 0x1f give none. Letters combine as bits, so "t" is 1 and "tl" is 5, and "a"
    // is the same 15 as the number 1. Three letters are refused even though each is known.
    const Case cornerCases[] = {
        {"1", "15"}, {"0", "0"}, {"2", "0"}, {"0x1f", "0"}, {"T", "1"}, {"tl", "5"}, {"a", "15"},
        {"tlr", "Bad corner flag for drawable panel: \"tlr\"."},
        {"x", "Unknown Corner flag 'x' for drawable panel: \"x\"."},
    };
    for (const Case& c : cornerCases)
        EXPECT_EQ(corners(c.text), c.expected) << "corners " << c.text;

    EXPECT_EQ(KDrawable::GetGradientDirectionFromAttribute("right", "g"), 3);
    // Caught by type, so the test pins std::invalid_argument as well as the text; ADD_FAILURE
    // covers a call that returns normally.
    try {
        KDrawable::GetGradientDirectionFromAttribute("Down", "g");
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "g: string Down doesn't represent a gradient direction.");
    }
}

TEST(KDrawableTest, AttributeReadingEdgeCases)
{
    {
        Read read(R"(<c border-color="FF00FF00"/>)", 80, 20);
        EXPECT_TRUE(read.drawable.HasBorder());
        EXPECT_FLOAT_EQ(read.Get("border-thickness"), 1.0f) << "a border colour alone gives one pixel";
    }
    {
        // The reverse of the case above: a thickness without a colour makes a border too.
        Read read(R"(<c border-thickness="3" border-resize="0"/>)", 80, 20);
        EXPECT_TRUE(read.drawable.HasBorder());
        EXPECT_FLOAT_EQ(read.Get("border-thickness"), 3.0f);
    }
    {
        // Three lenient readings at once: uppercase is switched on by being present, even as "0";
        // an inner-shadow that is no number reads as 0 instead of throwing; and text-rotate is
        // given in degrees but kept in radians, so 90 becomes about 1.5708.
        Read read(R"(<c uppercase="0" text="volume" inner-shadow="glow" text-rotate="90"/>)", 80, 20);
        EXPECT_TRUE(read.Get("uppercase").ToBool()) << "presence counts";
        EXPECT_EQ(read.Get("inner-shadow").ToInt32(), 0);
        EXPECT_FLOAT_EQ(read.drawable.GetTextRotation(), 90.0f * 0.017453294f);
    }
    {
        // Both flags end up false although text-fitted asks for 1, because the mere presence of
        // text-multiline hides it. With both at "1" the element is refused instead, as the failure
        // table below shows.
        Read read(R"(<c text-multiline="0" text-fitted="1"/>)", 80, 20);
        EXPECT_FALSE(read.drawable.IsMultiLine());
        EXPECT_FALSE(read.drawable.IsFitted()) << "text-fitted is not read when text-multiline is present";
    }
    {
        // Pixel positions are cut down, not rounded: 10.7 reads back as 10.
        Read read(R"(<c text-x="10.7"/>)", 80, 20);
        EXPECT_EQ(read.Get("text-x").ToInt32(), 10);
    }
    {
        // Reverses the order Read uses: the setter runs while no parent size is known.
        KDrawable late("late");
        late.SetTextX(10);
        late.SetParentSize(80, 20);
        EXPECT_EQ(late.GetTextX(), 10) << "pixels stored before the parent size are converted once it arrives";
    }
    {
        // Resizing is on by default, and a lone "0" does not switch it off.
        Read read(R"(<c resize-font="0"/>)", 80, 20);
        EXPECT_TRUE(read.Get("resize-font").ToBool()) << "resize-font alone is ignored";
    }
    // The expected texts show which name each message carries: the drawable's title "face" in the
    // component messages, but the element's tag "c" in the corner message. Numeric attributes are
    // evaluated as expressions, so "1 / 0" yields infinity, which is refused by range before it
    // can become a pixel position or font size.
    const struct
    {
        const char* element;
        const char* message;
    } failures[] = {
        {R"(<c text-multiline="1" text-fitted="1"/>)", "Component: face, text-multiline and text-fitted are exclusive."},
        {R"(<c text-rotate="90" text-rotate-style="Left"/>)", "Component: face, text-rotate-style expected string value left."},
        {R"(<c rounded-corners="tlr"/>)", "Bad corner flag for drawable c: \"tlr\"."},
        {R"(<c bg-color="White"/>)", "Attribute color malformed White"},
        {R"(<c fontsize="1 / 0"/>)", "attribute fontsize out of range: inf"},
        {R"(<c text-x="1 / 0"/>)", "attribute text-x out of range: inf"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(MessageOf([&] { Read(f.element, 80, 20); }), f.message) << f.element;

    // Just an exact 0 counts as a missing side, so a width of -5 passes the check. Each message
    // names the side that is 0.
    KDrawable noParent("orphan");
    noParent.SetParentSize(0, 50);
    EXPECT_EQ(MessageOf([&] { noParent.CheckParentBounds(); }), "Parent Component WIDTH of drawable orphan is null");
    noParent.SetParentSize(50, 0);
    EXPECT_EQ(MessageOf([&] { noParent.CheckParentBounds(); }), "Parent Component HEIGHT of drawable orphan is null");
    noParent.SetParentSize(-5, 50);
    EXPECT_EQ(MessageOf([&] { noParent.CheckParentBounds(); }), "no exception");
    // No parent size was ever set here, which SetRelBounds refuses with a message of its own.
    KDrawable fresh("fresh");
    EXPECT_EQ(MessageOf([&] { fresh.SetRelBounds(0, 0, 10, 10); }),
              "Parent Bounds should be defined before parsing the line");
}

TEST(KDrawableTest, SkinStyleSetsTextColour)
{
    auto skin = ParseXml(R"(<skin name="zeph46"><style name="caption" color="FF00FF00"/></skin>)");
    BuilderContext context;
    // The skin goes into the shared KColour instance and has to be there before the element is
    // read. This test does not remove it again, so its name should stay distinct from skins in
    // other tests.
    KColour::GetInstance()->AddSkin(skin->Root(), context);
    auto element = ParseXml(R"(<c text-color-style="caption"/>)");
    KDrawable drawable("styled");
    drawable.SetParentSize(10, 10);
    // The element names a style but no skin: "caption" is looked up in the skin the context names,
    // so this has to be set before the attributes are read.
    context.mSkinName = "zeph46";
    KDrawable::GetDrawableAttribute(element->Root(), drawable, context, true);
    EXPECT_EQ(drawable.GetTextColour(), kGreen);
    EXPECT_EQ(MessageOf([&] { drawable.SetSkin("absent-skin"); }), "This skin doesn't exist");
}

TEST(KDrawableTest, AttributeTableHasItsFortyTwoNames)
{
    KDrawable drawable("t");
    const auto& table = drawable.GetAttributes();
    EXPECT_EQ(table.GetName(), "drawable");
    // The complete list of attribute names. Adding or removing an attribute means changing this
    // set and the count below together.
    const std::set<std::string> expected = {
        "title", "bg-color", "gradient-direction", "grad-down", "gradient-color", "gradient-size",
        "grad-outline-color", "grad-vertical-outline", "grad-invert-hover", "border", "border-color",
        "border-thickness", "border-dash-length", "border-bottom", "border-offset", "rounded-corners",
        "rounded-corners-size", "inner-shadow-radius", "inner-shadow", "text", "text-x", "text-y", "text-w", "text-h",
        "text-color", "text-color-style", "text-justify", "text-display", "text-rotate", "text-rotate-style",
        "text-multiline", "text-fitted", "fitted-max-lines", "fitted-horizontal-squeeze", "text-glow", "fontsize",
        "font", "bold", "italic", "underline", "resize-font", "uppercase"};
    std::set<std::string> names;
    for (const auto& [name, entry] : table.GetEntries())
        names.insert(name);
    EXPECT_EQ(names, expected);
    // A set swallows duplicates, so the number of entries is checked on the table itself.
    EXPECT_EQ(table.GetEntries().size(), 42u);
    EXPECT_EQ(table.Find("title")->flags, Kestova::JuceKestovaLib::kAttributeNotCopied);
}

TEST(KDrawableTest, AttributeTableAccessors)
{
    KDrawable drawable("t");
    drawable.SetParentSize(100, 50);
    const auto& table = drawable.GetAttributes();
    // The two helpers bypass XML parsing and call an entry's setter and getter on the same
    // drawable, so the steps below build on each other and their order matters.
    const auto set = [&](const char* name, AttributeValue value) { table.Find(name)->setter(drawable, value); };
    const auto get = [&](const char* name) { return table.Find(name)->getter(drawable); };

    set("text-multiline", true);
    set("text-fitted", true);
    // Through the setters the last true wins: switching text-fitted on clears text-multiline, and
    // the other way round. XML asking for both is an error instead.
    EXPECT_FALSE(get("text-multiline").ToBool());
    set("text-multiline", true);
    EXPECT_FALSE(get("text-fitted").ToBool());
    set("text-fitted", false);
    EXPECT_TRUE(get("text-multiline").ToBool()) << "false leaves the other flag alone";

    set("title", get("title"));
    // A getter's result can be handed straight back to the setter.
    EXPECT_EQ(drawable.GetTitle(), "t");
    set("border-dash-length", -5.0);
    // A negative length is normalised, so -5 reads back as -1, the value that draws a solid
    // border.
    EXPECT_FLOAT_EQ(get("border-dash-length"), -1.0f);
    set("border-dash-length", 10.0);
    EXPECT_FLOAT_EQ(get("border-dash-length"), 10.0f);
    EXPECT_THROW(set("border", std::string("yes")), std::invalid_argument);

    // Bold and italic are derived from the font's style name: "Bold Oblique" counts as both, and
    // "Book", the family's regular style, is not italic.
    drawable.SetFont(juce::Font("DejaVu Sans", "Bold Oblique", 14.0f));
    EXPECT_TRUE(get("italic").ToBool());
    EXPECT_TRUE(get("bold").ToBool());
    drawable.SetFont(juce::Font("DejaVu Sans", "Book", 14.0f));
    EXPECT_FALSE(get("italic").ToBool());
    set("bold", true);
    EXPECT_TRUE(get("bold").ToBool());
    set("fontsize", 20.0);
    EXPECT_NEAR(get("fontsize").ToFloat(), 20.0f, 0.01f);
}

TEST(KDrawableTest, CopyKeepsEveryField)
{
    // Background, text and corners are set explicitly, so a copy that fell back to defaults for
    // one of them would differ.
    Read read(R"(<c bg-color="FF336699" text="copy" border-color="FFFF0000" rounded-corners="t"/>)", 40, 20);
    KDrawable copy(read.drawable);
    EXPECT_EQ(copy.GetBackgroundColour(), kBg);
    EXPECT_EQ(copy.GetText(), "copy");
    EXPECT_EQ(copy.GetCornerFlags(), KDrawable::kCornerTop);
    EXPECT_EQ(copy.GetFont(), read.drawable.GetFont());
}

TEST(KDrawableTest, MultilineEllipsisAndUpperCase)
{
    KDrawable drawable("lines");
    drawable.SetParentSize(120, 31);
    // These 26 pairs make 77 characters, more than fits into a box 120 pixels wide and 31 high, so
    // the text has to be cut.
    drawable.SetText("aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz");
    auto [layout, dy] = drawable.LayoutMultilineText(drawable.GetText(), 0, 0, 120, 31, true);
    juce::String shown;
    // The layout holds positioned glyphs and not a string, so the visible text is rebuilt from
    // their characters. The ellipsis shows up as three separate full stops.
    for (int i = 0; i < layout.getNumGlyphs(); ++i)
        shown += juce::String::charToString(layout.getGlyph(i).getCharacter());
    EXPECT_TRUE(shown.endsWith("...")) << shown;
    EXPECT_TRUE(shown.startsWith("aa bb")) << shown;
    EXPECT_LT(shown.length(), static_cast<int>(drawable.GetText().size()));
    // The returned dy is the shift that brings the first glyph's top to the requested y, 0 here: a
    // top at 3.5 would give -3.5.
    EXPECT_FLOAT_EQ(dy, -layout.getGlyph(0).getTop()) << "the block's top sits at y";

    // Upper case changes ASCII letters only.
    drawable.SetText("volume \xc3\xa9");
    drawable.SetTextColour(juce::Colours::black);
    drawable.GetAttributes().Find("uppercase")->setter(drawable, true);
    KDrawable upper("upper");
    upper.SetParentSize(120, 31);
    upper.SetText("VOLUME \xc3\xa9");
    upper.SetTextColour(juce::Colours::black);
    const juce::Image a = Render(drawable);
    const juce::Image b = Render(upper);
    // One drawable gets lower case text plus the uppercase attribute, the other the expected
    // result typed out. Size and colour are the same, so not one of the 3720 pixels may differ.
    int differences = 0;
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 120; ++x)
            differences += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differences, 0);
}

} // namespace
