/*
 * Holds a drawable's geometry, font, text, border and corner settings and fills them from GUI XML.
 * Lengths are kept as fractions so that they follow a resize: the box and the text box relate to
 * the parent, corner size, dash length and a resizable border to the drawable's own width, the
 * font to its height. Values set while the parent size is 0 stay in pixels until SetParentSize
 * sees the size become positive. GetDrawableAttribute needs the parent size first and sets the
 * bounds before the rest, because later conversions divide by the resulting width.
 */
#include "jucekestovalib/src/graphics/KDrawable.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr const char* kGetDrawableAttribute = "Kestova::JuceKestovaLib::KDrawable::GetDrawableAttribute";
// One degree in radians as single precision (bits 3C8EFA36).
constexpr float kDegreesToRadians = 0.017453294f;

// mFontRatio is built from this value and turned back with withPointHeight, so both directions
// must use points. Using JUCE's pixel height on one side would change the size of the text.
float PointsOf(const juce::Font& font)
{
    return font.getHeightInPoints();
}

// An integer read from the start of the text as strtol does with base 0 (blanks, sign, 0x, octal).
// Answers whether any digit was read.
bool ReadLeadingInteger(const std::string& text, long& number)
{
    // Text after the number is ignored: "12ab" reads as 12, "0x24" as 36 and "010" as 8. Without
    // digits, as in "lt", end stays at start and the answer is false, which sends the callers on
    // to their letter flags.
    const char* start = text.c_str();
    char* end = nullptr;
    number = std::strtol(start, &end, 0);
    return end != start;
}

// The full stop is part of the result because the messages built here end with the quoted text.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\".";
}

} // namespace

// ---- IDrawable ----------------------------------------------------------------------------------

void IDrawable::SetParentSize(std::int32_t width, std::int32_t height)
{
    mParentWidth = width;
    mParentHeight = height;
}

// Both sizes later serve as divisors, so 0 is reported by name before any attribute is read. The
// width is tested first, so a drawable with neither size reports the width.
void IDrawable::CheckParentBounds() const
{
    constexpr const char* kLocation = "Kestova::JuceKestovaLib::IDrawable::CheckParentBounds";
    if (mParentWidth == 0)
        throw CException("Parent Component WIDTH of drawable " + mTitle + " is null", kLocation, __LINE__);
    if (mParentHeight == 0)
        throw CException("Parent Component HEIGHT of drawable " + mTitle + " is null", kLocation, __LINE__);
}

// ---- KDrawable: fields and geometry ------------------------------------------------------------

KDrawable::KDrawable(const std::string& title)
    : IDrawable(title), mTextColour(KColour::GetColour("sc-default-text"))
{
}

// Takes the new size and, when a side goes from 0 to a positive size, turns the pixel values
// waiting for that side into fractions. Later resizes leave the fractions alone, which is what
// makes the drawable scale.
void KDrawable::SetParentSize(std::int32_t width, std::int32_t height)
{
    const std::int32_t previousWidth = mParentWidth;
    const std::int32_t previousHeight = mParentHeight;
    mParentWidth = width;
    mParentHeight = height;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);

    // A negative ratio means that none has been worked out yet. A 12 point font in a drawable half
    // as high as a 100 pixel parent gives 12 / 50 = 0.24.
    if (mFontRatio < 0.0f && width >= 1 && height >= 1 && mRelHeight > 0.0f)
        mFontRatio = PointsOf(mFont) / (h * mRelHeight);

    // Tied to the step away from 0 because the fields hold pixels only until then; converting on
    // each resize would divide fractions again. The previous sizes are saved at the top since the
    // members are overwritten before this test.
    if (width >= 1 && previousWidth == 0) {
        const float pixelWidth = w * mRelWidth;
        if (pixelWidth > 0.0f) {
            // Divides by the drawable's own width, not the parent's: a corner of 6 pixels in a
            // drawable 300 wide becomes 0.02. The tests for positive values also leave a negative
            // dash length untouched.
            if (mCornerSize > 0.0f)
                mCornerSize /= pixelWidth;
            if (mDashLength > 0.0f)
                mDashLength /= pixelWidth;
            // With mBorderResize off the thickness remains a pixel value for good.
            if (mBorderThickness > 0.0f && mBorderResize)
                mBorderThickness /= pixelWidth;
        }
        // The text box relates to the parent's width, unlike the corner size. Fractions of a pixel
        // are dropped first, so 20.7 in a parent 200 wide becomes 20 / 200 = 0.1.
        if (mTextBoxX > 0.0f)
            mTextBoxX = std::trunc(mTextBoxX) / w;
        if (mTextBoxWidth > 0.0f)
            mTextBoxWidth = std::trunc(mTextBoxWidth) / w;
    }
    if (height >= 1 && previousHeight == 0) {
        if (mTextBoxY > 0.0f)
            mTextBoxY = std::trunc(mTextBoxY) / h;
        if (mTextBoxHeight > 0.0f)
            mTextBoxHeight = std::trunc(mTextBoxHeight) / h;
    }
}

// Places the drawable in parent pixels. The font is related anew to the given height, so its text
// returns to the point size of mFont, whatever size an earlier resize had scaled it to.
void KDrawable::SetRelBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (mParentWidth == 0 || mParentHeight == 0)
        throw CException("Parent Bounds should be defined before parsing the line",
                         "Kestova::JuceKestovaLib::KDrawable::SetRelBounds", __LINE__);
    const float W = static_cast<float>(mParentWidth);
    const float H = static_cast<float>(mParentHeight);
    // Saved before it is overwritten, because rescaling the corner size and dash length needs the
    // old width as well as the new one.
    const float previousRelWidth = mRelWidth;
    mRelX = static_cast<float>(x) / W;
    mRelY = static_cast<float>(y) / H;
    mRelWidth = width == mParentWidth ? 1.0f : static_cast<float>(width) / W;
    mRelHeight = height == mParentHeight ? 1.0f : static_cast<float>(height) / H;
    // A zero-sized rectangle has no height to relate the font to; the ratio stays as it was.
    if (height != 0)
        mFontRatio = PointsOf(mFont) / static_cast<float>(height);
    // Corner size and dash length keep their pixel values.
    if (previousRelWidth > 0.0f) {
        // A corner of 0.1 in a drawable 100 pixels wide is 10 pixels. If the width shrinks from
        // half of the parent to a quarter, 0.1 * 0.5 / 0.25 = 0.2, and 0.2 of 50 pixels is 10
        // again. A new width of 0 skips the step, which would divide by zero.
        if (mRelWidth > 0.0f) {
            mCornerSize *= previousRelWidth / mRelWidth;
            mDashLength *= previousRelWidth / mRelWidth;
        }
    } else if (width != 0) {
        // Without an earlier width the two values are taken as pixels and become fractions of the
        // new width, so 10 pixels in a width of 50 give 0.2.
        mCornerSize /= static_cast<float>(width);
        mDashLength /= static_cast<float>(width);
    }
}

juce::Rectangle<float> KDrawable::GetPixelBounds() const
{
    return {static_cast<float>(mParentWidth) * mRelX, static_cast<float>(mParentHeight) * mRelY, GetPixelWidth(),
            GetPixelHeight()};
}

juce::Font KDrawable::GetEffectiveFont() const
{
    // Scales the font with the drawable: a ratio of 0.24 gives 12 points at a height of 50 and 24
    // points at 100. With resizing off, or while the ratio is still negative, mFont is used
    // unchanged.
    if (mResizeFont && mFontRatio >= 0.0f)
        return mFont.withPointHeight(GetPixelHeight() * mFontRatio);
    return mFont;
}

float KDrawable::GetFontSize() const
{
    return PointsOf(GetEffectiveFont());
}

void KDrawable::UpdateFontHeight(float points)
{
    // Starts from the effective font and goes through SetFont, so the ratio is worked out again
    // and the requested points hold for the present height.
    SetFont(GetEffectiveFont().withPointHeight(points));
}

void KDrawable::SetFontByName(const std::string& name)
{
    // Read before the font is replaced, since it depends on the current mFont and ratio. The new
    // typeface thus appears at the size now on screen, not at the size stored with the named font.
    const float points = GetFontSize();
    SetFont(KFont::GetInstance()->GetFont(name).withPointHeight(points));
}

void KDrawable::SetText(const std::string& text)
{
    mText = text;
}

void KDrawable::SetTextColour(juce::Colour colour)
{
    mTextColour = colour;
}

const std::string& KDrawable::GetText() const
{
    return mText;
}

void KDrawable::SetFont(const juce::Font& font)
{
    mFont = font;
    // The ratio is refreshed only when there is a height to divide by. Otherwise the old one
    // stays, and a ratio that is still negative is worked out in SetParentSize.
    const float pixelHeight = static_cast<float>(mParentHeight) * mRelHeight;
    if (mParentHeight >= 1 && pixelHeight > 0.0f)
        mFontRatio = PointsOf(mFont) / pixelHeight;
}

void KDrawable::SetSkin(const std::string& skinName)
{
    // Without a style name the drawable does not depend on the skin and keeps its colour. With
    // one, an unknown skin or style makes GetSkinColour throw, and the old colour stays.
    if (mTextColourStyle.empty())
        return;
    SetTextColour(KColour::GetInstance()->GetSkinColour(skinName, mTextColourStyle));
}

// ---- Pixel-valued accessors ---------------------------------------------------------------------

float KDrawable::BorderThicknessPixels() const
{
    // A resizable border never gets thinner than 0.1 pixel: 0.01 gives 2 pixels at a width of 200,
    // but at a width of 5 the 0.05 is raised to 0.1. A thickness of exactly 0 is left out of this,
    // so it stays 0.
    if (mBorderResize && mBorderThickness != 0.0f)
        return std::max(GetPixelWidth() * mBorderThickness, 0.1f);
    return mBorderThickness;
}

float KDrawable::CornerRadiusPixels() const
{
    // The condition must match the one in SetCornerSize: it decides whether the field holds a
    // fraction or pixels, and a mismatch would hand out a fraction as a pixel radius.
    if (mParentWidth > 0 && mRelWidth > 0.0f)
        return GetPixelWidth() * mCornerSize;
    return mCornerSize;
}

float KDrawable::GetBorderThickness() const
{
    return BorderThicknessPixels();
}

void KDrawable::SetBorderThickness(float pixels)
{
    const float pixelWidth = GetPixelWidth();
    // Inverse of BorderThicknessPixels. Without a width to divide by, the pixels are stored as
    // they are and left for SetParentSize to convert.
    mBorderThickness = mBorderResize && pixelWidth != 0.0f ? pixels / pixelWidth : pixels;
}

float KDrawable::GetDashLength() const
{
    // The sign alone is the marker. SetRelBounds scales this field without testing it, so a stored
    // -1 may have become -0.02; callers still get exactly -1.
    if (mDashLength < 0.0f)
        return -1.0f;
    return mParentWidth > 0 && mRelWidth > 0.0f ? GetPixelWidth() * mDashLength : mDashLength;
}

void KDrawable::SetDashLength(float pixels)
{
    // Any negative input is stored as the one value -1 and never divided by the width.
    if (pixels < 0.0f) {
        mDashLength = -1.0f;
        return;
    }
    mDashLength = mParentWidth > 0 && mRelWidth > 0.0f ? pixels / GetPixelWidth() : pixels;
}

float KDrawable::GetCornerSize() const
{
    return CornerRadiusPixels();
}

void KDrawable::SetCornerSize(float pixels)
{
    // While the width is unknown the pixels are kept; SetParentSize or SetRelBounds turns them
    // into a fraction later.
    mCornerSize = mParentWidth > 0 && mRelWidth > 0.0f ? pixels / GetPixelWidth() : pixels;
}

std::int32_t KDrawable::GetTextX() const
{
    // The cast cuts towards zero: 0.25 of a parent 150 wide is 37.5 and reads as 37. While the
    // parent width is 0 the answer is 0, even if pixels are already stored.
    return static_cast<std::int32_t>(static_cast<float>(mParentWidth) * mTextBoxX);
}
void KDrawable::SetTextX(std::int32_t pixels)
{
    // Stores a fraction of the parent width, or the bare pixels when that width is not known yet;
    // SetParentSize converts positive ones once it is.
    mTextBoxX = mParentWidth > 0 ? static_cast<float>(pixels) / static_cast<float>(mParentWidth)
                                 : static_cast<float>(pixels);
}
std::int32_t KDrawable::GetTextY() const
{
    return static_cast<std::int32_t>(static_cast<float>(mParentHeight) * mTextBoxY);
}
// The vertical fields wait for the parent height instead, so one axis can already be a fraction
// while the other still holds pixels.
void KDrawable::SetTextY(std::int32_t pixels)
{
    mTextBoxY = mParentHeight > 0 ? static_cast<float>(pixels) / static_cast<float>(mParentHeight)
                                  : static_cast<float>(pixels);
}
std::int32_t KDrawable::GetTextW() const
{
    return static_cast<std::int32_t>(static_cast<float>(mParentWidth) * mTextBoxWidth);
}
void KDrawable::SetTextW(std::int32_t pixels)
{
    // The text box is measured against the parent's width, not the drawable's, so it does not
    // change when SetRelBounds alters the drawable's size.
    mTextBoxWidth = mParentWidth > 0 ? static_cast<float>(pixels) / static_cast<float>(mParentWidth)
                                     : static_cast<float>(pixels);
}
std::int32_t KDrawable::GetTextH() const
{
    return static_cast<std::int32_t>(static_cast<float>(mParentHeight) * mTextBoxHeight);
}
void KDrawable::SetTextH(std::int32_t pixels)
{
    mTextBoxHeight = mParentHeight > 0 ? static_cast<float>(pixels) / static_cast<float>(mParentHeight)
                                       : static_cast<float>(pixels);
}

// Turning this on turns fitted text off, and SetFitted does the reverse, so the two are not both
// left on by these setters. Turning one off does not turn the other on.
void KDrawable::SetMultiLine(bool on)
{
    mMultiLine = on;
    if (on)
        mFitted = false;
}

void KDrawable::SetFitted(bool on)
{
    mFitted = on;
    if (on)
        mMultiLine = false;
}

// ---- Attribute grammars -------------------------------------------------------------------------

std::int32_t KDrawable::GetJustificationFromAttribute(const std::string& text, const std::string& title)
{
    constexpr const char* kLocation = "Kestova::JuceKestovaLib::KDrawable::GetJustificationFromAttribute";
    long number = 0;
    // A number is taken over as raw juce::Justification flags without a range check, so "36" and
    // "0x24" mean the same. Letters are looked at only when the text does not start with a number.
    if (ReadLeadingInteger(text, number))
        return static_cast<std::int32_t>(number);
    if (text.empty() || text.size() > 2)
        throw CException("Bad justification type for drawable " + title + ": " + Quoted(text), kLocation, __LINE__);
    // Each axis gathers its own flag, and an axis without a letter is centred. "lt" gives left |
    // top = 1 | 8 = 9, and "r" gives right | verticallyCentred = 2 | 32 = 34. The order of the
    // letters and their case do not matter.
    std::int32_t horizontal = 0;
    std::int32_t vertical = 0;
    int horizontalCount = 0;
    int verticalCount = 0;
    for (const char c : text) {
        switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'l': horizontal |= juce::Justification::left; ++horizontalCount; break;
        case 'r': horizontal |= juce::Justification::right; ++horizontalCount; break;
        case 'j': horizontal |= juce::Justification::horizontallyJustified; ++horizontalCount; break;
        case 't': vertical |= juce::Justification::top; ++verticalCount; break;
        case 'b': vertical |= juce::Justification::bottom; ++verticalCount; break;
        // Sets nothing, because centring is what an axis falls back to: "c" gives 4 | 32 = 36 and
        // "cl" gives 1 | 32 = 33.
        case 'c': break;
        default:
            throw CException(std::string("Unknown justification flag '") + c + "' for drawable " + title + ": " +
                                 Quoted(text),
                             kLocation, __LINE__);
        }
    }
    // Letters are counted instead of looking at the flags, so that a repeated "ll" is refused just
    // as "lr" is.
    if (horizontalCount > 1)
        throw CException("2 horizontal flags in justification type for drawable " + title + ": " + Quoted(text),
                         kLocation, __LINE__);
    if (verticalCount > 1)
        throw CException("2 vertical flags in justification type for drawable " + title + ": " + Quoted(text),
                         kLocation, __LINE__);
    if (horizontalCount == 0)
        horizontal = juce::Justification::horizontallyCentred;
    if (verticalCount == 0)
        vertical = juce::Justification::verticallyCentred;
    return horizontal | vertical;
}

std::int32_t KDrawable::GetCornerFromAttribute(const std::string& text, const std::string& nodeName)
{
    constexpr const char* kLocation = "Kestova::JuceKestovaLib::KDrawable::GetCornerFromAttribute";
    long number = 0;
    // As a number the attribute is a plain switch: 1 rounds all corners and any other number
    // rounds none.
    if (ReadLeadingInteger(text, number))
        return number == 1 ? kCornerAll : 0;
    if (text.empty() || text.size() > 2)
        throw CException("Bad corner flag for drawable " + nodeName + ": " + Quoted(text), kLocation, __LINE__);
    std::int32_t flags = 0;
    for (const char c : text) {
        switch (std::tolower(static_cast<unsigned char>(c))) {
        // Letters are simply combined, so "tl" is kCornerTop | kCornerLeft. A repeated letter
        // changes nothing, and unlike in the justification text it is not an error.
        case 't': flags |= kCornerTop; break;
        case 'b': flags |= kCornerBottom; break;
        case 'l': flags |= kCornerLeft; break;
        case 'r': flags |= kCornerRight; break;
        case 'a': flags |= kCornerAll; break;
        default:
            throw CException(std::string("Unknown Corner flag '") + c + "' for drawable " + nodeName + ": " +
                                 Quoted(text),
                             kLocation, __LINE__);
        }
    }
    return flags;
}

// The four words must match exactly, in lower case. Anything else, the empty text included, throws
// std::invalid_argument and not the CException of the other grammars, so a caller catching one
// type misses the other.
std::int32_t KDrawable::GetGradientDirectionFromAttribute(const std::string& text, const std::string& title)
{
    if (text == "up")
        return kGradientUp;
    if (text == "down")
        return kGradientDown;
    if (text == "left")
        return kGradientLeft;
    if (text == "right")
        return kGradientRight;
    throw std::invalid_argument(title + ": string " + text + " doesn't represent a gradient direction.");
}

void SetBold(juce::Font& font, bool bold, const std::string& componentName)
{
    const juce::StringArray styles = juce::Font::findAllTypefaceStyles(font.getTypefaceName());
    // The second argument makes the comparison ignore case, so a style listed as "Bold" counts. A
    // typeface without such a style throws only when bold is asked for; a request to remove bold
    // then leaves the font as it is.
    if (styles.contains("bold", true)) {
        font.setBold(bold);
        return;
    }
    if (bold)
        throw CException("Component: " + componentName + ", bold type not available for the following font : " +
                             font.getTypefaceName().toStdString() + juce::Font::getDefaultStyle().toStdString() +
                             " Available: [" + styles.joinIntoString(", ").toStdString() + "]",
                         "Kestova::JuceKestovaLib::SetBold", __LINE__);
}

// ---- Reading GUI XML ----------------------------------------------------------------------------

void KDrawable::GetDrawableAttribute(const XmlNode* node, KDrawable& drawable,
                                     const DeclarativeUI::BuilderContext& context, bool own)
{
    using DeclarativeUI::FindAttribute;
    // Comes before everything else because the bounds and most sizes below are divided by the
    // parent size.
    drawable.CheckParentBounds();
    const std::string nodeName(node->name(), node->name_size());
    // The style node is a second source for attributes: find below looks at the element and at its
    // predefined style, so everything read through it may come from either.
    const XmlNode* style =
        DeclarativeUI::GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles,
                                    context.mStringConstants);
    const auto find = [&](std::string_view name) { return FindAttribute(name, node, style); };
    const auto evaluate = [&](const XmlAttribute* attribute) {
        return ArithmeticExpression::evaluate(xml_tools::AttributeText(attribute), context.mConstants);
    };
    // Whole-number attributes are expressions as well, worked out with the context's constants and
    // then converted to 32 bits under the attribute's name.
    const auto evaluateInt = [&](const XmlAttribute* attribute, std::string_view name) {
        return DeclarativeUI::ConvertAttributeNumber<std::int32_t>(evaluate(attribute), name);
    };
    // Sizes that are not finite numbers (a division by zero, an overflow) would poison painting.
    const auto evaluateFloat = [&](const XmlAttribute* attribute, std::string_view name) {
        const float value = DeclarativeUI::ConvertAttributeNumber<float>(evaluate(attribute), name);
        if (!std::isfinite(value))
            DeclarativeUI::ThrowOutOfRange(name, static_cast<double>(value));
        return value;
    };
    const auto flag = [&](const XmlAttribute* attribute) { return xml_tools::GetBoolAttribute(attribute, nodeName); };
    const auto colour = [&](const XmlAttribute* attribute) { return KColour::GetColourFromAttribute(attribute, context); };
    const std::string& title = drawable.mTitle;
    const float W = static_cast<float>(drawable.mParentWidth);
    const float H = static_cast<float>(drawable.mParentHeight);

    // Bounds.
    if (own) {
        // For the element's own drawable, x, y, w and h are not read here, and the drawable fills
        // the whole parent.
        drawable.SetRelBounds(0, 0, drawable.mParentWidth, drawable.mParentHeight);
    } else {
        const XmlAttribute* x = find("x");
        const XmlAttribute* y = find("y");
        const XmlAttribute* w = find("w");
        const XmlAttribute* h = find("h");
        // Missing attributes stand for the parent's origin and full size, so an element without
        // any of the four covers its parent.
        drawable.SetRelBounds(x ? evaluateInt(x, "x") : 0, y ? evaluateInt(y, "y") : 0,
                              w ? evaluateInt(w, "w") : drawable.mParentWidth,
                              h ? evaluateInt(h, "h") : drawable.mParentHeight);
    }
    // Has to follow SetRelBounds, which sets mRelWidth. It can still be 0 for a drawable with w =
    // 0, which is why the divisions below test it.
    const float pixelWidth = W * drawable.mRelWidth;

    if (const XmlAttribute* bg = find("bg-color"))
        drawable.mBgColour = colour(bg);

    // Gradient: absent attributes reset their fields.
    {
        const XmlAttribute* direction = find("gradient-direction");
        const XmlAttribute* down = find("grad-down");
        const XmlAttribute* gradientColour = find("gradient-color");
        const XmlAttribute* size = find("gradient-size");
        const XmlAttribute* outline = find("grad-outline-color");
        const XmlAttribute* vertical = find("grad-vertical-outline");
        const XmlAttribute* invert = find("grad-invert-hover");
        // The gradient values are read into locals before any field is written, so a malformed
        // attribute throws while the drawable still has its former gradient as a whole.
        const bool downValue = down ? flag(down) : false;
        const juce::Colour gradientValue = gradientColour ? colour(gradientColour) : UnsetColour();
        const juce::Colour outlineValue = outline ? colour(outline) : UnsetColour();
        const bool verticalValue = vertical ? flag(vertical) : false;
        const float sizeValue = size ? evaluateFloat(size, "gradient-size") : 0.0f;
        const bool invertValue = invert ? flag(invert) : false;
        const std::int32_t directionValue =
            direction ? GetGradientDirectionFromAttribute(xml_tools::AttributeText(direction), title) : kGradientDown;
        // The context is const to this method, yet the attribute names are noted in its
        // mUsedNames. The caller's object must therefore not itself be declared const when
        // recording is on.
        if (context.mRecordUsedNames) {
            auto& used = const_cast<DeclarativeUI::BuilderContext&>(context).mUsedNames;
            if (gradientColour)
                used.insert("gradient-color");
            if (outline)
                used.insert("grad-outline-color");
        }
        drawable.mGradientWhenDown = downValue;
        drawable.mGradientColour = gradientValue;
        drawable.mOutlineColour = outlineValue;
        drawable.mVerticalOutline = verticalValue;
        drawable.mGradientSize = sizeValue;
        drawable.mGradientInvertOnHover = invertValue;
        drawable.mGradientDirection = directionValue;
    }

    if (const XmlAttribute* text = find("text")) {
        drawable.SetText(DeclarativeUI::ReplaceAliases(xml_tools::AttributeText(text), context.mStringConstants));
        // The same value that the letter "c" gives: centred on both axes, 4 | 32.
        drawable.mJustification = 36;
    }
    if (find("uppercase") != nullptr)
        drawable.mUpperCase = 1;
    // Unlike most fields, this one is reset when its attribute is absent, so a second reading
    // without text-justify returns to centred text.
    if (const XmlAttribute* justify = find("text-justify"))
        drawable.mJustification = GetJustificationFromAttribute(xml_tools::AttributeText(justify), title);
    else
        drawable.mJustification = 36;

    // Text box: fractions of the parent size, or pixels while that size is unknown.
    const auto textBox = [&](std::string_view name, float parentSize, float& field) {
        // An absent attribute leaves the field alone. A text-x of 20 in a parent 200 wide is
        // stored as 0.1.
        if (const XmlAttribute* attribute = find(name)) {
            const float pixels = static_cast<float>(evaluateInt(attribute, name));
            field = parentSize < 1.0f ? pixels : pixels / parentSize;
        }
    };
    textBox("text-x", W, drawable.mTextBoxX);
    textBox("text-y", H, drawable.mTextBoxY);
    textBox("text-w", W, drawable.mTextBoxWidth);
    textBox("text-h", H, drawable.mTextBoxHeight);

    // Font.
    {
        const XmlAttribute* fontName = find("font");
        const XmlAttribute* fontSize = find("fontsize");
        const XmlAttribute* bold = find("bold");
        const XmlAttribute* italic = find("italic");
        const XmlAttribute* underline = find("underline");
        // Any one of these attributes builds a new font from the named one or from JUCE's default,
        // not from the drawable's present font. An element with nothing but bold thus gets the
        // default typeface and size in bold. With none of them, the present font stays.
        if (fontName || fontSize || bold || italic || underline) {
            juce::Font font = fontName ? KFont::GetInstance()->GetFont(
                                             DeclarativeUI::ReplaceAliases(xml_tools::AttributeText(fontName), context.mStringConstants))
                                       : juce::Font();
            if (fontSize) {
                const float points = evaluateFloat(fontSize, "fontsize");
                font = font.withPointHeight(points);
            }
            if (bold && flag(bold)) {
                // Checked before setBold so that a typeface without a bold style is reported
                // together with the styles it has. bold="false" does not come here and needs no
                // such style.
                const juce::StringArray styles = juce::Font::findAllTypefaceStyles(font.getTypefaceName());
                if (!styles.contains("bold", true))
                    throw CException("Component: " + title + ", bold type not available for the following font : " +
                                         font.getTypefaceName().toStdString() +
                                         juce::Font::getDefaultStyle().toStdString() + " Available: [" +
                                         styles.joinIntoString(", ").toStdString() + "]",
                                     kGetDrawableAttribute, __LINE__);
                font.setBold(true);
            }
            if (italic)
                font.setItalic(flag(italic));
            if (underline)
                font.setUnderline(flag(underline));
            // Read only inside this block, so resize-font has no effect on an element without one
            // of the five font attributes.
            if (const XmlAttribute* resize = find("resize-font"))
                drawable.mResizeFont = flag(resize);
            // Set last, when size and style are final. The bounds are already known, so SetFont
            // can relate the point size to the drawable's real height.
            drawable.SetFont(font);
        }
    }

    if (const XmlAttribute* textColour = find("text-color"))
        drawable.SetTextColour(colour(textColour));
    if (const XmlAttribute* textStyle = find("text-color-style")) {
        drawable.mTextColourStyle = xml_tools::AttributeText(textStyle);
        // Runs after text-color, so the style's colour wins when both are given. The style name is
        // kept so that a later SetSkin can look up the colour in another skin.
        drawable.SetSkin(context.mSkinName);
    }
    if (const XmlAttribute* display = find("text-display"))
        drawable.mTextDisplay = flag(display);
    if (const XmlAttribute* rotate = find("text-rotate")) {
        const XmlAttribute* rotateStyle = find("text-rotate-style");
        if (rotateStyle != nullptr && xml_tools::AttributeText(rotateStyle) != "left")
            throw CException("Component: " + title + ", text-rotate-style expected string value left.",
                             kGetDrawableAttribute, __LINE__);
        // Read as a plain number, not as an expression with constants: "90" gives 90 *
        // 0.017453294, about 1.5708 radians. Text without a leading number reads as 0.
        const float degrees = static_cast<float>(std::strtod(xml_tools::AttributeText(rotate).c_str(), nullptr));
        // "inf" and "nan" read as numbers too; a rotation that is not finite would poison the transform.
        drawable.mTextRotation = std::isfinite(degrees) ? degrees * kDegreesToRadians : 0.0f;
        drawable.mRotationPivot = rotateStyle != nullptr ? 1 : 0;
    }

    // Multi-line and fitted text exclude each other.
    {
        const XmlAttribute* multiline = find("text-multiline");
        const XmlAttribute* fitted = find("text-fitted");
        // Refused only when both are true.
        if (multiline && fitted && flag(multiline) && flag(fitted))
            throw CException("Component: " + title + ", text-multiline and text-fitted are exclusive.",
                             kGetDrawableAttribute, __LINE__);
        if (multiline) {
            drawable.SetMultiLine(flag(multiline));
        } else if (fitted) {
            // Starts from the current count, so a missing or negative fitted-max-lines keeps it.
            // The flag is evaluated before the count is stored, and a bad flag therefore changes
            // neither.
            std::int32_t maxLines = drawable.mFittedMaxLines;
            if (const XmlAttribute* lines = find("fitted-max-lines"))
                maxLines = evaluateInt(lines, "fitted-max-lines");
            const bool fittedValue = flag(fitted);
            if (maxLines >= 0)
                drawable.mFittedMaxLines = maxLines;
            drawable.SetFitted(fittedValue);
            if (const XmlAttribute* squeeze = find("fitted-horizontal-squeeze"))
                drawable.mFittedMinHorizontalScale = evaluateFloat(squeeze, "fitted-horizontal-squeeze");
        }
    }

    if (const XmlAttribute* glow = find("text-glow"))
        drawable.mTextGlow = flag(glow);
    if (const XmlAttribute* border = find("border"))
        drawable.mBorder = flag(border);
    if (const XmlAttribute* borderColour = find("border-color")) {
        // Naming a border colour turns the border on by itself, even after border="false", because
        // it is read later.
        drawable.mBorder = true;
        drawable.mBorderColour = colour(borderColour);
    }

    {
        const XmlAttribute* resize = find("border-resize");
        const bool resizeValue = resize ? xml_tools::GetBoolAttribute(resize, nodeName, context.mConstants) : true;
        // A change of mode converts the stored thickness so that it keeps its look. At a width of
        // 200, 0.01 becomes 2 pixels when resizing is turned off, and 2 pixels become 0.01 when it
        // is turned on. An absent attribute means on.
        if (resizeValue != drawable.mBorderResize) {
            if (drawable.mBorderResize)
                drawable.mBorderThickness = std::max(pixelWidth * drawable.mBorderThickness, 0.1f);
            if (resizeValue && pixelWidth != 0.0f)
                drawable.mBorderThickness /= pixelWidth;
            drawable.mBorderResize = resizeValue;
        }
    }
    // Pixels per fraction of the drawable's width, where the thickness is kept as a fraction.
    const bool thicknessAsFraction = drawable.mBorderResize && pixelWidth != 0.0f;
    if (const XmlAttribute* thickness = find("border-thickness")) {
        // Giving a thickness switches the border on, just as a colour does.
        drawable.mBorder = true;
        const float pixels = evaluateFloat(thickness, "border-thickness");
        drawable.mBorderThickness = thicknessAsFraction ? pixels / pixelWidth : pixels;
    } else if (drawable.mBorder) {
        // A border without a thickness is reset to 1 pixel on each reading, whatever was stored:
        // at a width of 200 the fraction is 1 / 200 = 0.005.
        drawable.mBorderThickness = thicknessAsFraction ? 1.0f / pixelWidth : 1.0f;
    }
    // The same test the dash and corner accessors use to tell fractions from pixels, so what is
    // stored here reads back as the pixels given.
    const bool widthKnown = W > 0.0f && drawable.mRelWidth > 0.0f;
    if (const XmlAttribute* dash = find("border-dash-length")) {
        const float pixels = evaluateFloat(dash, "border-dash-length");
        drawable.mDashLength = pixels < 0.0f ? -1.0f : (widthKnown ? pixels / pixelWidth : pixels);
    }
    if (const XmlAttribute* offset = find("border-offset"))
        drawable.mBorderOffset = evaluateFloat(offset, "border-offset");
    if (const XmlAttribute* radius = find("inner-shadow-radius"))
        drawable.mInnerShadowDepth = evaluateFloat(radius, "inner-shadow-radius");
    if (const XmlAttribute* shadow = find("inner-shadow")) {
        const std::string mode = xml_tools::AttributeText(shadow);
        // Any text other than the two named modes, the empty one included, selects kShadowDownPos.
        drawable.mInnerShadowMode = mode == "backlight"          ? kShadowBacklight
                                    : mode == "linear-backlight" ? kShadowLinearBacklight
                                                                 : kShadowDownPos;
    }
    const XmlAttribute* corners = find("rounded-corners");
    if (corners != nullptr)
        drawable.mCornerFlags = GetCornerFromAttribute(
            DeclarativeUI::ReplaceAliases(xml_tools::AttributeText(corners), context.mStringConstants), nodeName);
    if (const XmlAttribute* cornerSize = find("rounded-corners-size")) {
        // A size given without rounded-corners rounds all corners. When both are given, the flags
        // read above stay in force.
        if (corners == nullptr)
            drawable.mCornerFlags = kCornerAll;
        const float pixels = evaluateFloat(cornerSize, "rounded-corners-size");
        drawable.mCornerSize = widthKnown ? pixels / pixelWidth : pixels;
    }
    const XmlAttribute* bottom = find("border-bottom");
    // Reset to true when absent, so leaving out the bottom edge has to be requested on each
    // reading.
    drawable.mBorderBottom = bottom ? flag(bottom) : true;
}

} // namespace Kestova::JuceKestovaLib
