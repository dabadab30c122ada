/*
 * Reads lines and images from short XML elements, draws them into a transparent off-screen image
 * and probes single pixels to see what was painted. A small fixture joins a line with the context
 * and document it was read from, and sets the parent size first because the reader refuses to work
 * without it. Other tests pin the refusal messages, how an image behaves when its file is missing
 * or can't be decoded, and which strings count as integers.
 */
#include "DrawableTestSupport.h"
#include "support/gui/PureColours.h"

#include "jucekestovalib/src/graphics/DrawableShapes.h"

#include <gtest/gtest.h>

namespace {

using Kestova::JuceKestovaLib::DrawableImage;
using Kestova::JuceKestovaLib::DrawableLine;
using Kestova::JuceKestovaLib::IsIntegerString;
using Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext;
using DeclarativeUITest::MessageOf;
using DeclarativeUITest::Painted;
using DeclarativeUITest::ParseXml;
using DeclarativeUITest::Render;
using DeclarativeUITest::SearchedResources;
using ZephGuiTest::ProbePixels;

using ZephTest::kClear;
using ZephTest::kRed;
using ZephTest::kBlue;

// A line read from one element inside a parent of the given size.
struct Line
{
    // Errors from parsing or reading leave the constructor, which the refusal test uses to provoke
    // them with a temporary.
    Line(const std::string& element, int width, int height) : line("line"), document(ParseXml(element))
    {
        // Must be filled before the element is read, since the attributes refer to these names: C
        // feeds the coordinates and ON the straight-line switch.
        context.mConstants = {{"C", 6.45}, {"ON", 1.0}};
        // Has to precede the read: without a parent width the reader throws, as the last check of
        // the refusal test shows.
        line.SetParentSize(width, height);
        DrawableLine::GetDrawableLineAttribute(line, document->Root(), context);
    }
    DrawableLine line;
    BuilderContext context;
    std::unique_ptr<Kestova::XmlTextDocument> document;
};

// Counts pixels whose alpha isn't zero, which works because Render starts from a fully transparent
// image. Zero therefore means that nothing at all was drawn.
int PaintedCount(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += Painted(image, x, y) ? 1 : 0;
    return count;
}

TEST(DrawableLineTest, StraightLineFillsItsRectangleAndFollowsResize)
{
    Line read(R"(<l x1="10" x2="10" y1="0" y2="50" line-thickness="3" straight-line="1" line-color="FFFF0000"/>)", 200,
              100);
    // A thickness of 3 around x = 10 covers columns 9 to 11. The end is exclusive: y2 = 50 makes
    // row 49 the last one painted.
    EXPECT_TRUE(ProbePixels(Render(read.line), {{"left column", 9, 10, kRed},
                                                {"right column", 11, 49, kRed},
                                                {"left of it", 8, 10, kClear},
                                                {"right of it", 12, 10, kClear},
                                                {"below its end", 10, 50, kClear}},
                            "200x100"));
    // Doubling the parent moves the line from x = 10 to x = 20 and its end from 50 to 100, but the
    // thickness stays at 3 pixels, so columns 19 to 21 are painted rather than a band of six.
    read.line.SetParentSize(400, 200);
    EXPECT_TRUE(ProbePixels(Render(read.line), {{"left column", 19, 0, kRed},
                                                {"last row", 21, 99, kRed},
                                                {"left of it", 18, 50, kClear},
                                                {"right of it", 22, 50, kClear},
                                                {"below its end", 20, 100, kClear}},
                            "400x200"));
}

TEST(DrawableLineTest, UpwardsStraightLineDrawsNothingButAPlainLineDoes)
{
    Line straight(R"(<l x1="10" x2="10" y1="50" y2="0" line-thickness="3" straight-line="1" line-color="FFFF0000"/>)",
                  200, 100);
    EXPECT_EQ(PaintedCount(Render(straight.line)), 0);
    Line plain(R"(<l x1="10" x2="10" y1="50" y2="0" line-thickness="3" line-color="FFFF0000"/>)", 200, 100);
    EXPECT_GT(PaintedCount(Render(plain.line)), 100);
}

TEST(DrawableLineTest, PointsAreExpressionsTruncated)
{
    // C * 2 = 12.9 becomes 12: a one-pixel vertical line in column 12 only.
    Line read(R"(<l x1="C * 2" x2="C * 2" y1="0" y2="20" straight-line="ON" line-color="FFFF0000"/>)", 40, 40);
    // Rounding instead of truncating would paint column 13. Probing both neighbours also pins the
    // width to one pixel when no thickness is given.
    EXPECT_TRUE(ProbePixels(Render(read.line), {{"column 12", 12, 10, kRed}, {"column 11", 11, 10, kClear},
                                                {"column 13", 13, 10, kClear}}));
}

TEST(DrawableLineTest, ArrowNeedsBothSizes)
{
    Line onlyWidth(R"(<l x1="0" x2="100" y1="50" y2="50" arrow-width="20" line-color="FFFF0000"/>)", 100, 100);
    EXPECT_FALSE(onlyWidth.line.IsArrow());
    Line arrow(R"(<l x1="0" x2="100" y1="50" y2="50" arrow-width="20" arrow-length="20" line-color="FFFF0000"/>)", 100,
               100);
    EXPECT_TRUE(arrow.line.IsArrow());
    const juce::Image head = Render(arrow.line);
    // With a triangular head 20 long and 20 wide whose tip is at x = 100, the half width at x = 85
    // is 10 * 15 / 20 = 7.5 pixels. Row 44 lies 6 above the line, so it falls inside the head but
    // well outside the shaft.
    EXPECT_TRUE(Painted(head, 85, 44)) << "the arrowhead is wider than the line near the end";
    EXPECT_FALSE(Painted(head, 40, 44)) << "the shaft is one pixel thick";
}

TEST(DrawableLineTest, ReaderRefusals)
{
    // A null message means that some exception is required but its text isn't pinned. The words
    // "true" and "yes" are both refused for straight-line, which takes a number or an expression
    // such as "ON".
    const struct
    {
        const char* element;
        const char* message;
    } cases[] = {
        {R"(<l x1="0" y1="0" y2="1"/>)", "Attribute (x2) required not defined"},
        {R"(<l x1="0" x2="1" y1="0" y2="1" straight-line="true"/>)", nullptr},
        {R"(<l x1="0" x2="1" y1="0" y2="1" straight-line="yes"/>)", nullptr},
    };
    for (const auto& c : cases) {
        const std::string message = MessageOf([&] { Line(c.element, 10, 10); });
        if (c.message != nullptr)
            EXPECT_EQ(message, c.message) << c.element;
        else
            EXPECT_NE(message, "no exception") << c.element;
    }
    EXPECT_TRUE(Line(R"(<l x1="0" x2="1" y1="0" y2="1" straight-line="1"/>)", 10, 10).line.IsStraightLine());

    // Deliberately given no parent size. Setting the points directly and reading them from XML
    // both refuse it, but with different messages, since the reader makes its own check and names
    // the drawable.
    DrawableLine unplaced("free");
    EXPECT_EQ(MessageOf([&] { unplaced.SetRelPoints(0, 1, 0, 1); }),
              "Parent Bounds should be defined before parsing the line");
    auto document = ParseXml(R"(<l x1="0" x2="1" y1="0" y2="1"/>)");
    BuilderContext context;
    EXPECT_EQ(MessageOf([&] { DrawableLine::GetDrawableLineAttribute(unplaced, document->Root(), context); }),
              "Parent Component WIDTH of drawable free is null");
}

TEST(DrawableImageTest, PaintsImageBetweenBackgroundAndBorder)
{
    // Created before the image is read, because its constructor registers the folder in which the
    // relative names are looked up.
    SearchedResources resources;
    resources.AddSolidImage("pics/blue.png", 10, 10, kBlue);
    // The file exists but holds no image. SetImage therefore accepts it below, and the failure
    // only shows when the drawable is painted.
    resources.AddTextFile("pics/garbage.png", "\x89PNG\r\n\x1a\n this is no image at all, just bytes");
    auto document = ParseXml(R"(<img bg-image="pics/blue.png" x="10" y="10" w="20" h="20" bg-color="FFFF0000"
                                     border-color="FF00FF00" border-thickness="2" border-resize="0"/>)");
    BuilderContext context;
    DrawableImage image("picture");
    image.SetParentSize(40, 40);
    DrawableImage::GetDrawableImageAttribute(image, document->Root(), context);
    EXPECT_EQ(image.GetImageName(), resources.Folder() + "pics/blue.png");
    // The rectangle spans 10 to 29 in both directions, so (20, 20) lies in its middle, where red
    // would mean that the background covers the image. At x = 10 the probe hits the 2-pixel
    // border, which has to be drawn last.
    EXPECT_TRUE(ProbePixels(Render(image), {{"image over the background", 20, 20, kBlue},
                                            {"border over the image", 10, 20, juce::Colour(0xFF00FF00u)},
                                            {"outside", 5, 5, kClear}}));

    EXPECT_FALSE(image.SetImage("pics/missing.png"));
    EXPECT_EQ(image.GetImageName(), resources.Folder() + "pics/blue.png") << "a missing image keeps the old one";
    // True means that the file was found, not that it could be decoded. The red probe that follows
    // also shows that the earlier blue image is no longer painted.
    EXPECT_TRUE(image.SetImage("pics/garbage.png"));
    EXPECT_TRUE(ProbePixels(Render(image), {{"background where the image cannot be decoded", 20, 20, kRed}},
                            "garbage"));
    // An empty name succeeds and clears the image, unlike a missing file, which is refused and
    // leaves the name as it was.
    EXPECT_TRUE(image.SetImage(""));
    EXPECT_EQ(image.GetImageName(), "");
}

TEST(DrawableImageTest, ForegroundTintsTheImage)
{
    SearchedResources resources;
    resources.AddSolidImage("pics/black.png", 4, 4, juce::Colours::black);
    auto document = ParseXml(R"(<img bg-image="pics/black.png" fg-color="80FFFFFF"/>)");
    BuilderContext context;
    DrawableImage image("tinted");
    image.SetParentSize(8, 8);
    DrawableImage::GetDrawableImageAttribute(image, document->Root(), context);
    // The tint has alpha 0x80, which is 128 of 255, so white over black gives 255 * 128 / 255 =
    // 128, or 0x80 in each channel.
    EXPECT_TRUE(ProbePixels(Render(image), {{"half white over black", 4, 4, juce::Colour(0xFF808080u), 3}}));
}

TEST(DrawableShapesTest, IntegerStrings)
{
    // One sign may lead, but at least one digit must follow, so "-" and the empty string fail.
    // Blanks and trailing letters aren't skipped.
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {{"+12", true}, {"-3", true}, {"0", true}, {" 12", false}, {"12a", false}, {"", false}, {"-", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsIntegerString(c.text), c.expected) << "\"" << c.text << "\"";
    EXPECT_EQ(Kestova::JuceKestovaLib::LinearMappingName(), "linear");
}

} // namespace
