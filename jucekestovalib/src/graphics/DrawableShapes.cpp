/*
 * Reads lines and images from XML nodes and paints them in proportion to their parent. A line's
 * pixel positions are stored as fractions of the parent's width and height, and drawing multiplies
 * fractions by the parent size held at that moment, so the parent's bounds must be known before a
 * line is read. Images are kept by name only and fetched from the shared image manager at each
 * paint. Two small helpers for integer text and the linear mapping's name close the file.
 */
#include "jucekestovalib/src/graphics/DrawableShapes.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

namespace {

// The decimal integer at the start of the text (blanks and a sign allowed), 0 without a digit.
long LeadingDecimal(const std::string& text)
{
    // Reading stops at the first character that does not fit: "12px" gives 12, "7.9" gives 7 and
    // "px" gives 0.
    return std::strtol(text.c_str(), nullptr, 10);
}

} // namespace

// ---- DrawableLine -------------------------------------------------------------------------------

DrawableLine::DrawableLine(const std::string& name) : IDrawable(name) {}

// Note the order of the arguments: both x values come first, then both y values. A parent width or
// height of zero throws, since the positions are divided by them.
void DrawableLine::SetRelPoints(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2)
{
    if (mParentWidth == 0 || mParentHeight == 0)
        throw CException("Parent Bounds should be defined before parsing the line",
                         "Kestova::JuceKestovaLib::DrawableLine::SetRelPoints", __LINE__);
    // Divided rather than multiplied by the reciprocal: 10 / 200 then x 200 gives 10 back, where
    // 10 x (1 / 200) x 200 falls just below it and truncates to the pixel before.
    const float W = static_cast<float>(mParentWidth);
    const float H = static_cast<float>(mParentHeight);
    mRelX1 = static_cast<float>(x1) / W;
    mRelX2 = static_cast<float>(x2) / W;
    mRelY1 = static_cast<float>(y1) / H;
    mRelY2 = static_cast<float>(y2) / H;
}

void DrawableLine::GetDrawableLineAttribute(DrawableLine& line, const XmlNode* node,
                                            const DeclarativeUI::BuilderContext& context)
{
    using DeclarativeUI::FindAttribute;
    line.CheckParentBounds();
    const std::string nodeName(node->name(), node->name_size());
    const XmlNode* style = DeclarativeUI::GetStyleNode(FindAttribute("predefined-style", node, nullptr),
                                                       context.mStyles, context.mStringConstants);
    const auto find = [&](std::string_view name) { return FindAttribute(name, node, style); };
    // The two arrays share their index and follow the argument order of SetRelPoints, so they must
    // be changed together. All four attributes are required, and their values are evaluated as
    // expressions with the constants.
    std::int32_t points[4] = {};
    const char* names[4] = {"x1", "x2", "y1", "y2"};
    for (int i = 0; i < 4; ++i) {
        const XmlAttribute* attribute = find(names[i]);
        if (attribute == nullptr)
            throw CException(std::string("Attribute (") + names[i] + ") required not defined",
                             "Kestova::JuceKestovaLib::DrawableLine::GetDrawableLineAttribute", __LINE__);
        points[i] = DeclarativeUI::ConvertAttributeNumber<std::int32_t>(
            ArithmeticExpression::evaluate(xml_tools::AttributeText(attribute), context.mConstants), names[i]);
    }
    line.SetRelPoints(points[0], points[1], points[2], points[3]);
    if (const XmlAttribute* colour = find("line-color"))
        line.mColour = KColour::GetColourFromAttribute(colour, context);
    if (const XmlAttribute* thickness = find("line-thickness")) {
        // atof gives 0 for text that does not start with a number.
        const float value = static_cast<float>(std::atof(xml_tools::AttributeText(thickness).c_str()));
        // "nan" and "inf" read as numbers; a stroke of that width is no line.
        line.mThickness = std::isfinite(value) ? value : 0.0f;
    }
    const XmlAttribute* arrowWidth = find("arrow-width");
    const XmlAttribute* arrowLength = find("arrow-length");
    // The head needs both attributes; one alone leaves a plain line. Width is stored relative to
    // the parent's width and length relative to its height, as Draw multiplies them back: in a
    // parent of 800 x 400, a width of 8 and a length of 12 become 0.01 and 0.03.
    if (arrowWidth != nullptr && arrowLength != nullptr) {
        line.mArrow = true;
        line.mRelArrowWidth = static_cast<float>(LeadingDecimal(xml_tools::AttributeText(arrowWidth))) /
                              static_cast<float>(line.mParentWidth);
        line.mRelArrowLength = static_cast<float>(LeadingDecimal(xml_tools::AttributeText(arrowLength))) /
                               static_cast<float>(line.mParentHeight);
    }
    const XmlAttribute* straight = find("straight-line");
    // Without the attribute the flag is reset to false, not left as it was.
    line.mStraightLine = straight ? xml_tools::GetBoolAttribute(straight, nodeName, context.mConstants) : false;
}

void DrawableLine::Draw(juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState save(g);
    g.setColour(mColour);
    const float W = static_cast<float>(mParentWidth);
    const float H = static_cast<float>(mParentHeight);
    const float x1 = W * mRelX1;
    const float y1 = H * mRelY1;
    const float x2 = W * mRelX2;
    const float y2 = H * mRelY2;
    // Whole pixels for the filled rectangles below, halves rounded away from zero: 1.5 gives 2,
    // 0.4 gives 0.
    const int thickness = static_cast<int>(std::lround(mThickness));
    if (mStraightLine) {
        // The exact comparison works because equal integers were divided and multiplied by the
        // same sizes and so give equal floats.
        if (x1 == x2) {
            // Moved left by the whole part of half the thickness to centre the line: a thickness
            // of 3 at x = 50 fills the columns 49 to 51.
            g.fillRect(static_cast<int>(x1 - std::floor(mThickness / 2.0f)), static_cast<int>(y1), thickness,
                       static_cast<int>(y2 - y1));
            return;
        }
        if (y1 == y2) {
            g.fillRect(static_cast<int>(x1), static_cast<int>(y1 - std::floor(mThickness / 2.0f)),
                       static_cast<int>(x2 - x1), thickness);
            return;
        }
    }
    // Reached by slanted lines and by those not marked straight. Coordinates stay fractional here,
    // and this is the only path that draws an arrowhead.
    const juce::Line<float> segment(x1, y1, x2, y2);
    if (mArrow)
        g.drawArrow(segment, mThickness, W * mRelArrowWidth, H * mRelArrowLength);
    else
        g.drawLine(segment, mThickness);
}

// ---- DrawableImage ------------------------------------------------------------------------------

DrawableImage::DrawableImage(const std::string& name) : KDrawable(name) {}

// An empty name removes the image and counts as success. A name the manager does not find returns
// false and keeps the earlier image; otherwise the full name it reports is stored, which Draw
// later uses as the key.
bool DrawableImage::SetImage(const std::string& name)
{
    if (name.empty()) {
        mImageName.clear();
        return true;
    }
    std::string fullName;
    if (!KestovaImageManager::GetInstance()->CheckImageExists(name, fullName, false, true))
        return false;
    mImageName = fullName;
    return true;
}

void DrawableImage::GetDrawableImageAttribute(DrawableImage& drawable, const XmlNode* node,
                                              const DeclarativeUI::BuilderContext& context)
{
    using DeclarativeUI::FindAttribute;
    // The common attributes are read first, then the two that only images have.
    KDrawable::GetDrawableAttribute(node, drawable, context, false);
    const XmlNode* style = DeclarativeUI::GetStyleNode(FindAttribute("predefined-style", node, nullptr),
                                                       context.mStyles, context.mStringConstants);
    if (const XmlAttribute* image = FindAttribute("bg-image", node, style))
        drawable.SetImage(DeclarativeUI::ReplaceAliases(xml_tools::AttributeText(image), context.mStringConstants));
    if (const XmlAttribute* foreground = FindAttribute("fg-color", node, style))
        drawable.mForegroundColour = KColour::GetColourFromAttribute(foreground, context);
}

// Paints from back to front: background, image, foreground colour, border, text. Changing the
// order would let one layer cover another.
void DrawableImage::Draw(juce::Graphics& g)
{
    PaintBackground(g, false, false, UnsetColour(), false);
    if (!mImageName.empty()) {
        KestovaImageManager* images = KestovaImageManager::GetInstance();
        juce::Image image = images->GetCachedImage(mImageName);
        // One reload is tried when the cache has no valid image. If that fails too, only the image
        // is left out and the other layers are still painted.
        if (!image.isValid()) {
            images->ReloadImage(mImageName);
            image = images->GetCachedImage(mImageName);
        }
        if (image.isValid()) {
            const float W = static_cast<float>(mParentWidth);
            const float H = static_cast<float>(mParentHeight);
            // The casts cut off fractions: half of a parent 101 wide becomes 50.
            const juce::Rectangle<int> destination(static_cast<int>(W * mRelX), static_cast<int>(H * mRelY),
                                                   static_cast<int>(W * mRelWidth), static_cast<int>(H * mRelHeight));
            const float corner = CornerRadiusPixels();
            // Restores the clip at the end of this block, so the rounded corners cut the image but
            // not the layers painted after it.
            juce::Graphics::ScopedSaveState save(g);
            if (corner > 0.0f) {
                juce::Path clip;
                clip.addRoundedRectangle(destination.toFloat(), corner);
                g.reduceClipRegion(clip);
            }
            // The image fills the destination exactly, without keeping its proportions.
            g.drawImage(image, destination.toFloat(), juce::RectanglePlacement::stretchToFit);
        }
    }
    // The background painter is used again with this colour over the image, so a translucent
    // colour tints it and an opaque one hides it.
    if (!IsUnsetColour(mForegroundColour))
        PaintBackground(g, false, false, mForegroundColour, false);
    PaintBorder(g);
    PaintText(g, false);
}

// ---- Small helpers ------------------------------------------------------------------------------

bool IsIntegerString(const std::string& text)
{
    if (text.empty())
        return false;
    const char first = text.front();
    // strtol would skip leading blanks, so the first character is checked here and " 12" is
    // refused.
    if (!(first >= '0' && first <= '9') && first != '-' && first != '+')
        return false;
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 10);
    // The whole text must have been read: "-12" passes, while "12a" and a lone "-" do not. Only
    // the form is tested; digits beyond the range of long still pass.
    return end == text.c_str() + text.size();
}

const std::string& LinearMappingName()
{
    // Built once at the first call, so the returned reference stays valid for later callers.
    static const std::string name = "linear";
    return name;
}

} // namespace Kestova::JuceKestovaLib
