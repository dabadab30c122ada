// The zoned bar meter and the image meter.

#include "jucekestovalib/src/widgets/instrument/VuMeterViews.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kVuMeterViewsSource = "jucekestovalib/src/widgets/instrument/VuMeterViews";

std::string VuMeterViewsTextOf(const XmlAttribute* attribute)
{
    // The text is taken by pointer and length, so no terminator is relied on.
    return std::string(attribute->value(), attribute->value_size());
}

float Clamped(float v)
{
    // The comparison is false for NaN, which therefore becomes 0 like any negative level.
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

// "vu.png" and 10 give "vu10.png".
std::string StripFrameName(const std::string& file, std::int32_t frame)
{
    // Only the last dot splits the name: "a.b.png" and 3 give "a.b3.png". Without a dot the number
    // goes at the end.
    const std::size_t dot = file.find_last_of('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
    return stem + std::to_string(frame) + extension;
}

// The same part of an image as the rectangle is of the component, at least one pixel.
void DrawPart(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, int w, int h)
{
    // Besides skipping empty areas, this keeps the divisions below away from a zero width or
    // height.
    if (w <= 0 || h <= 0 || area.isEmpty() || !image.isValid())
        return;
    // Multiplying before dividing keeps the integer result close. In a component 100 wide with an
    // image 200 wide, an area at 50 that is 50 wide reads the image from 100 over 200 - 100 = 100
    // pixels.
    const int sx = area.getX() * image.getWidth() / w;
    const int sy = area.getY() * image.getHeight() / h;
    const int sw = std::max(1, area.getWidth() * image.getWidth() / w);
    const int sh = std::max(1, area.getHeight() * image.getHeight() / h);
    g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), sx, sy, sw, sh);
}

// Divides each channel's distance to white by backlight + 1 and keeps the alpha. With a backlight
// of 1 a channel of 55 becomes 255 - 200 / 2 = 155; with 0 the colour is unchanged.
juce::Colour Lightened(juce::Colour colour, float backlight)
{
    const auto channel = [backlight](juce::uint8 c) {
        return static_cast<juce::uint8>(static_cast<int>(255.0f - (255.0f - static_cast<float>(c)) / (backlight + 1.0f)));
    };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

SoftVuMeter::ColourZone ReadZone(const XmlNode* child, IVuMeter& meter, BuilderContext& context)
{
    SoftVuMeter::ColourZone zone;
    zone.mColour = KColour::GetRequiredColourAttribute("color", child, nullptr, context, "");
    const double threshold =
        GetDoubleAttribute("threshold", child, nullptr, 0.0, context.mConstants, std::numeric_limits<double>::max());
    // The threshold is in dB and is turned into a linear level before the meter maps it to a
    // position: 0 dB is 1 and -20 dB is 0.1. A missing threshold counts as 0 dB.
    zone.mPosition = meter.LevelToPosition(static_cast<float>(std::pow(10.0, threshold * 0.05)));
    return zone;
}

} // namespace

// ---- SoftVuMeter ---------------------------------------------------------------------------------

SoftVuMeter::SoftVuMeter(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : IVuMeter(name, generator, paramId)
{
}

std::unique_ptr<SoftVuMeter> SoftVuMeter::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    auto meter = std::make_unique<SoftVuMeter>(name, context.mGenerator, parameters.mId);
    meter->ReadAttributes(element, context);
    return meter;
}

void SoftVuMeter::ReadAttributes(XmlNode* element, BuilderContext& context)
{
    // The base attributes are read first, because ReadZone below places its thresholds with this
    // meter's LevelToPosition.
    IVuMeter::ReadAttributes(element, context);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const auto numberOf = [&](std::string_view attribute, double fallback) {
        return static_cast<float>(GetDoubleAttribute(attribute, element, style, fallback, context.mConstants,
                                                     std::numeric_limits<double>::max()));
    };
    mBacklight = numberOf("backlight", 0.0);
    mGlow = numberOf("glow", 0.0);
    mSeparation = numberOf("separation-thickness", 1.0);
    // The zones come as a whole from the element or from the style, never from both: a single zone
    // on the element hides all those of the style.
    const XmlNode* source = element->first_node("optionnalcolor") != nullptr || style == nullptr ? element : style;
    // Cleared so that a second read replaces the zones instead of adding to them. They keep the
    // order of the XML, and Segments takes that order as rising positions.
    mZones.clear();
    for (const XmlNode* child = source->first_node("optionnalcolor"); child != nullptr;
         child = child->next_sibling("optionnalcolor"))
        mZones.push_back(ReadZone(child, *this, context));
    // The clipping colour picks its source on its own, so an element with its own zones can still
    // take this from the style.
    const XmlNode* clipSource =
        element->first_node("optionnalclippingcolor") != nullptr || style == nullptr ? element : style;
    if (const XmlNode* clip = clipSource->first_node("optionnalclippingcolor")) {
        const ColourZone zone = ReadZone(clip, *this, context);
        mClipColour = zone.mColour;
        mClipPosition = zone.mPosition;
    }
}

bool SoftVuMeter::NeedsRepaint(float oldPosition, float newPosition, bool)
{
    // A fall to zero repaints even when the bar stayed within its first pixel.
    if (newPosition == 0.0f && oldPosition != 0.0f)
        return true;
    const auto length = static_cast<float>(Length());
    // Otherwise the bar must move by a whole pixel. At a length of 200, going from 0.501 to 0.504
    // stays at pixel 100 and is skipped, while 0.504 to 0.506 reaches 101 and repaints. The second
    // test drops rounding noise that happens to cross a pixel boundary.
    return static_cast<int>(length * newPosition) != static_cast<int>(length * oldPosition) &&
           std::abs(newPosition - oldPosition) > 1e-5f;
}

bool SoftVuMeter::IsClipping() const
{
    // Judged by the peak rather than the displayed level, so the clipping colour lasts as long as
    // the peak stays up there. Transparent white stands for no clipping colour.
    return Clamped(mPeak) >= mClipPosition && mClipColour.getARGB() != 0x00FFFFFFu;
}

std::pair<int, int> SoftVuMeter::BarAcross() const
{
    const int across = Across();
    // The glow is the share of the width left free on each side. With a glow of 0.25 and 40 pixels
    // across, the bar is 20 wide and starts at 10. From 0.5 on the size is zero or less and
    // FillAlongLength draws nothing.
    const int size = static_cast<int>((1.0f - 2.0f * mGlow) * static_cast<float>(across));
    return {(across - size) / 2, size};
}

std::vector<SoftVuMeter::Segment> SoftVuMeter::Segments() const
{
    const auto length = static_cast<float>(Length());
    // Each side of a boundary between zones gives up half the separation.
    const float g = mSeparation * 0.5f;
    // When the axis runs against the pixel coordinates, the higher level has the smaller
    // coordinate, so start and end change places below.
    const bool falling = AxisFraction(1.0f) < AxisFraction(0.0f);
    const auto span = [&](float a, float b, bool first, juce::Colour colour) {
        const float gA = first ? 0.0f : g;
        const float pa = length * AxisFraction(a);
        const float pb = length * AxisFraction(b);
        Segment s;
        s.mColour = colour;
        // With a length of 100 and a separation of 2, the first span from 0 to 0.5 on a plain
        // rising axis covers 0 to 49 and a next one up to 0.8 starts at 51. A span shorter than
        // its gaps can end before it starts; FillAlongLength skips it.
        s.mStart = falling ? static_cast<int>(pb + g) : static_cast<int>(pa + gA);
        s.mEnd = falling ? static_cast<int>(pa - gA) : static_cast<int>(pb - g);
        return s;
    };
    const bool clipping = IsClipping();
    const float l = Clamped(mDisplayed);
    const juce::Colour base = clipping ? mClipColour : GetForegroundColour();
    std::vector<Segment> segments;
    // The first segment reaches up to the first zone or to the level, whichever is lower, so the
    // result has at least one segment even at level 0.
    float e = mZones.empty() || l <= mZones[0].mPosition ? l : mZones[0].mPosition;
    segments.push_back(span(0.0f, e, true, base));
    // Each zone's segment runs to the next zone or to the level. With zones at 0.5 and 0.8 and a
    // level of 0.9, the segments are 0 to 0.5, 0.5 to 0.8 and 0.8 to 0.9. While clipping, all of
    // them take the clipping colour.
    for (std::size_t i = 0; i < mZones.size() && e < l; ++i) {
        const bool last = i + 1 >= mZones.size() || l <= mZones[i + 1].mPosition;
        const float end = last ? l : mZones[i + 1].mPosition;
        segments.push_back(span(e, end, false, clipping ? mClipColour : mZones[i].mColour));
        e = end;
        if (last)
            break;
    }
    return segments;
}

SoftVuMeter::Segment SoftVuMeter::PeakCursor() const
{
    const float p = Clamped(mPeak);
    Segment cursor;
    // The cursor shows only while the peak stands above the bar.
    if (!mPeakEnabled || !(p > mDisplayed))
        return cursor;
    cursor.mColour = IsClipping() ? mClipColour : GetForegroundColour();
    for (const ColourZone& zone : mZones)
        if (p > zone.mPosition)
            cursor.mColour = zone.mColour;
    const auto length = static_cast<float>(Length());
    const int thickness = static_cast<int>(length * mCursorFraction);
    // Centres the cursor on the peak. A length of 200 and a cursor fraction of 0.05 give a
    // thickness of 10, so a peak at pixel 100 covers 95 to 105.
    cursor.mStart = static_cast<int>(length * AxisFraction(p)) - thickness / 2;
    cursor.mEnd = cursor.mStart + thickness;
    return cursor;
}

void SoftVuMeter::FillAlongLength(juce::Graphics& g, int start, int end, int acrossStart, int acrossSize,
                                  juce::Colour colour, bool withBacklight) const
{
    // Callers pass empty or reversed spans without checking them first; they end here.
    if (end <= start || acrossSize <= 0)
        return;
    const juce::Rectangle<int> area = mVertical ? juce::Rectangle<int>(acrossStart, start, acrossSize, end - start)
                                                : juce::Rectangle<int>(start, acrossStart, end - start, acrossSize);
    if (withBacklight && mBacklight > 0.0f) {
        const auto a = static_cast<float>(acrossStart);
        const auto b = static_cast<float>(acrossStart + acrossSize);
        // The gradient runs across the bar, not along it: the plain colour at both edges and the
        // lightened one in the middle.
        juce::ColourGradient gradient =
            mVertical ? juce::ColourGradient(colour, a, 0.0f, colour, b, 0.0f, false)
                      : juce::ColourGradient(colour, 0.0f, a, colour, 0.0f, b, false);
        gradient.addColour(0.5, Lightened(colour, mBacklight));
        g.setGradientFill(gradient);
    } else {
        g.setColour(colour);
    }
    g.fillRect(area);
}

void SoftVuMeter::PaintContent(juce::Graphics& g)
{
    CountPaint();
    const auto [offset, size] = BarAcross();
    const int across = Across();
    const std::vector<Segment> segments = Segments();
    // The background fills the whole length but only the bar's share across, leaving the glow
    // margins free.
    FillAlongLength(g, 0, Length(), offset, size, GetBackgroundColour(), false);
    for (const Segment& s : segments) {
        FillAlongLength(g, s.mStart, s.mEnd, offset, size, s.mColour, true);
        if (mGlow > 0.0f && s.mEnd > s.mStart) {
            // The halo has a fifth of the segment's alpha: 255 becomes 51.
            const juce::Colour halo =
                s.mColour.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(s.mColour.getAlpha() * 0.2f))));
            const auto far = static_cast<float>(across);
            juce::ColourGradient gradient = mVertical
                                                ? juce::ColourGradient(juce::Colour(0u), 0.0f, 0.0f, juce::Colour(0u), far, 0.0f, false)
                                                : juce::ColourGradient(juce::Colour(0u), 0.0f, 0.0f, juce::Colour(0u), 0.0f, far, false);
            // The gradient is transparent at the edges of the component and reaches the halo
            // colour at both edges of the bar. With a glow of 0.25 and 40 pixels across, these
            // stops lie at 10 and 30. Clamping keeps them within the 0 to 1 that addColour takes.
            gradient.addColour(std::clamp(static_cast<double>(mGlow), 0.0, 1.0), halo);
            gradient.addColour(std::clamp(1.0 - static_cast<double>(mGlow), 0.0, 1.0), halo);
            g.setGradientFill(gradient);
            g.fillRect(mVertical ? juce::Rectangle<int>(0, s.mStart, across, s.mEnd - s.mStart)
                                 : juce::Rectangle<int>(s.mStart, 0, s.mEnd - s.mStart, across));
        }
    }
    // Drawn last so that the cursor lies over the bar and its halo.
    const Segment cursor = PeakCursor();
    FillAlongLength(g, cursor.mStart, cursor.mEnd, offset, size, cursor.mColour, true);
}

// ---- ImageVuMeter --------------------------------------------------------------------------------

ImageVuMeter::ImageVuMeter(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : IVuMeter(name, generator, paramId)
{
}

std::unique_ptr<ImageVuMeter> ImageVuMeter::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    auto meter = std::make_unique<ImageVuMeter>(name, context.mGenerator, parameters.mId);
    meter->ReadAttributes(element, context);
    return meter;
}

void ImageVuMeter::ReadAttributes(XmlNode* element, BuilderContext& context)
{
    IVuMeter::ReadAttributes(element, context);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const auto textOf = [&](std::string_view attribute) {
        // The element's attribute comes before the style's. When neither has it the text is empty,
        // which SetImages takes as no image named.
        const XmlAttribute* a = FindAttribute(attribute, element, style);
        return a != nullptr ? ReplaceAliases(VuMeterViewsTextOf(a), context.mStringConstants) : std::string();
    };
    const std::int32_t frames = GetIntAttribute("image-nb", element, style, 0, context.mConstants);
    const std::int32_t overlap = GetIntAttribute("peak-image-overlap", element, style, 0, context.mConstants);
    mPeakEnabled = mHoldSteps > 0;
    // SetImages throws when an image cannot be found. The exception leaves through Create, whose
    // unique_ptr frees the meter.
    SetImages(textOf("fg-image"), frames, textOf("peak-image"), overlap);
}

std::int32_t ImageVuMeter::FrameIndexOf(float v) const
{
    if (mFrames <= 0 || !(v > 0.0f))
        return 0;
    // Limiting the level to 2 keeps the cast in range even for an infinite level. With 10 frames,
    // 0.55 gives index 5, and 1.0 gives 10, which the clamp brings back to 9, the last one.
    const float scaled = static_cast<float>(mFrames) * std::min(v, 2.0f);
    return std::clamp(static_cast<std::int32_t>(scaled), 0, mFrames - 1);
}

void ImageVuMeter::SetImages(const std::string& fgImage, std::int32_t frames, std::string peakImage,
                             std::int32_t overlap)
{
    const std::string name = getName().toStdString();
    mFrames = frames;
    if (!fgImage.empty()) {
        const bool found = frames > 1 ? AddImageStrip("fg-image", fgImage) : AddImage("fg-image", fgImage, true);
        if (!found)
            throw CException((frames > 1 ? "Can't find image strip " : "Can't find image ") + fgImage +
                                 " for vumeter " + name,
                             kVuMeterViewsSource, __LINE__);
    }
    // Without a name of its own the peak image is derived from the foreground: the numbered file
    // for a strip, the same file for a single image.
    if (peakImage.empty())
        peakImage = frames > 1 ? StripFrameName(fgImage, frames) : fgImage;
    if (peakImage.empty())
        return;
    // A single image is tried before a strip. Empty mPieces is how PaintContent knows that it has
    // the single image.
    if (AddImage("peak-image", peakImage, false)) {
        mPieces.clear();
        return;
    }
    if (frames > 1 && AddImageStrip("peak-image", peakImage)) {
        // There is one piece fewer than frames, since the lowest frame index shows no peak. Piece
        // j holds strip frame j + 1.
        mPieces.assign(static_cast<std::size_t>(frames - 1), {});
        float total = 0.0f;
        // Laid out from the highest piece down, so that one has offset 0. Each following piece
        // starts the overlap earlier, and the last adds its full size to close the total. Three
        // pieces of 20 with an overlap of 5 get offsets 0, 15 and 30 and a total of 50.
        for (std::int32_t j = frames - 2; j >= 0; --j) {
            PeakPiece& piece = mPieces[static_cast<std::size_t>(j)];
            piece.mImage = KestovaImageManager::GetInstance()->GetImageFromStrip(GetImageFileName("peak-image"),
                                                                                 static_cast<std::uint32_t>(j + 1));
            const float size = !piece.mImage.isValid() ? 0.0f
                               : static_cast<float>(mVertical ? piece.mImage.getHeight() : piece.mImage.getWidth());
            piece.mOffset = total;
            piece.mSize = size;
            total += j > 0 ? size - static_cast<float>(overlap) : size;
        }
        // Turns pixels into shares of the total, so that PaintContent can scale them to any
        // component size. In the example above the offsets become 0, 0.3 and 0.6 and each size
        // 0.4. The test avoids dividing by zero when no piece has a size.
        if (total > 0.0f)
            for (PeakPiece& piece : mPieces) {
                piece.mOffset /= total;
                piece.mSize /= total;
            }
        return;
    }
    throw CException("Can't find image " + peakImage + " for vumeter " + name, kVuMeterViewsSource, __LINE__);
}

bool ImageVuMeter::NeedsRepaint(float oldPosition, float newPosition, bool)
{
    // With a strip the picture changes only with the frame, so movement within one frame is not
    // repainted.
    if (mFrames > 1)
        return FrameIndexOf(newPosition) != FrameIndexOf(oldPosition);
    return std::abs(newPosition - oldPosition) > 1e-5f;
}

void ImageVuMeter::UpdateLevelFrame()
{
    // Strip frames are fetched by a number starting at 1, hence the added one.
    if (mFrames > 1)
        mLevelFrame = FrameIndexOf(mDisplayed) + 1;
}

void ImageVuMeter::UpdatePeakFrame()
{
    // One below the index, so a peak in the lowest frame gives -1. PaintContent adds the one back
    // and draws no peak for 0.
    if (mFrames > 1)
        mPeakFrame = FrameIndexOf(mPeak) - 1;
}

void ImageVuMeter::PaintContent(juce::Graphics& g)
{
    CountPaint();
    const int w = getWidth();
    const int h = getHeight();
    const float o = Clamped(mDisplayed);
    juce::Rectangle<int> area = getLocalBounds();
    // A single image is uncovered in proportion to the level: at a height of 100 and a level of
    // 0.25 the area is the lowest 25 rows, or the top 25 when inverted. A strip frame keeps the
    // whole component as its area.
    if (mFrames <= 1) {
        if (mVertical) {
            const int height = static_cast<int>(static_cast<float>(h) * o);
            area = {0, mInvert ? 0 : h - height, w, height};
        } else {
            const int width = static_cast<int>(static_cast<float>(w) * o);
            area = {mInvert ? w - width : 0, 0, width, h};
        }
    }
    const juce::Image image =
        mFrames > 1 ? KestovaImageManager::GetInstance()->GetImageFromStrip(GetImageFileName("fg-image"),
                                                                            static_cast<std::uint32_t>(mLevelFrame))
                    : GetImage("fg-image");
    if (image.isValid()) {
        SmartComponent::PaintContent(g);
        DrawPart(g, image, area, w, h);
    }
    const float m = Clamped(mPeak);
    if (!mPeakEnabled || !(m > mDisplayed))
        return;
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    const std::int32_t pf = mPeakFrame + 1;
    if (mPieces.empty()) {
        const juce::Image peak = GetImage("peak-image");
        if (!peak.isValid())
            return;
        if (mFrames <= 1) {
            const float length = mVertical ? fh : fw;
            const int thickness = static_cast<int>(length * mCursorFraction);
            juce::Rectangle<int> strip;
            if (mVertical) {
                // At a height of 200, with a peak of 0.75 and a thickness of 10, the strip starts
                // at 50 and hangs below the peak position. Inverted, it is mirrored to 140.
                const int top = static_cast<int>((1.0f - m) * fh);
                strip = {0, mInvert ? h - top - thickness : top, w, thickness};
            } else {
                // Here the strip ends at the peak: at a width of 200 the same peak gives 140 to
                // 150, and inverted 50 to 60.
                const int x = static_cast<int>(fw * m - fw * mCursorFraction);
                strip = {mInvert ? w - x - thickness : x, 0, thickness, h};
            }
            DrawPart(g, peak, strip, w, h);
            return;
        }
        // The peak is drawn only when its frame lies above that of the level, since both may share
        // a frame although the peak is higher.
        if (FrameIndexOf(mDisplayed) >= pf || pf == 0)
            return;
        // The component is divided into one band per frame above the lowest. With 5 frames and a
        // height of 200 a band is 50 high, and frame index 3 starts at 50 from the top; across a
        // width of 200 it starts at 100. A single frame has already returned, so the divisor is
        // not zero.
        const float d = 1.0f / static_cast<float>(mFrames - 1);
        const auto k = static_cast<float>(pf);
        const juce::Rectangle<int> strip =
            mVertical ? juce::Rectangle<int>(0, static_cast<int>(std::ceil((1.0f - k * d) * fh)), w,
                                             static_cast<int>(std::ceil(fh * d)))
                      : juce::Rectangle<int>(static_cast<int>(std::ceil((k - 1.0f) * d * fw)), 0,
                                             static_cast<int>(std::ceil(fw * d)), h);
        DrawPart(g, peak, strip, w, h);
        return;
    }
    // Frame index pf uses piece pf - 1, so index 0 has none. The last test guards against a frame
    // number beyond the pieces loaded.
    if (pf < 1 || FrameIndexOf(mDisplayed) >= pf || static_cast<std::size_t>(pf - 1) >= mPieces.size())
        return;
    const PeakPiece& piece = mPieces[static_cast<std::size_t>(pf - 1)];
    if (!piece.mImage.isValid())
        return;
    // Offsets count from the high end, which is the top of a vertical meter and the right of a
    // horizontal one. At a width of 100, an offset of 0.25 and a size of 0.5 put the piece at 100
    // - 25 - 50 = 25.
    const juce::Rectangle<int> place =
        mVertical ? juce::Rectangle<int>(0, static_cast<int>(fh * piece.mOffset), w,
                                         static_cast<int>(std::ceil(fh * piece.mSize)))
                  : juce::Rectangle<int>(w - static_cast<int>(fw * piece.mOffset) -
                                             static_cast<int>(std::ceil(fw * piece.mSize)),
                                         0, static_cast<int>(std::ceil(fw * piece.mSize)), h);
    g.drawImage(piece.mImage, place.toFloat());
}

} // namespace Kestova::JuceKestovaLib
