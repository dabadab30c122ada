/*
 * Draws the ring-shaped knob sliders and tells their centre from their ring under the mouse.
 * SoftKnob holds the geometry, the painting and the hover logic; SoftImageKnob swaps in images for
 * background and centre, and SlidingKnob paints a thumb of fixed length instead of a value arc.
 * Shown values run from 0 to 1 and are turned into angles around 12 o'clock, and PaintArc draws
 * nearly all ring parts from them. ReadViewAttributes fills the members and completes sizes left
 * at 0. After that, mouseMove keeps mHoverZone (0 centre, 1 ring, 2 no distinction), which the
 * painting and OnMouseEvent read.
 */
#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/widgets/sliders/SliderReaders.h"
#include "jucekestovalib/src/widgets/sliders/SliderViews.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

constexpr float kPi = juce::MathConstants<float>::pi;

// Scales the alpha a colour already has, so a translucent colour stays proportionally fainter. The
// result is rounded and capped at 255: alpha 255 with factor 0.1 gives 25.5, stored as 26.
juce::Colour WithAlphaFactor(juce::Colour c, float factor)
{
    return c.withAlpha(static_cast<juce::uint8>(std::min(255.0f, std::round(c.getAlpha() * factor))));
}

// Four widening strokes of falling opacity: a soft halo around the path.
void DrawPathGlow(juce::Graphics& g, const juce::Path& path, float radius, juce::Colour c)
{
    // The strokes are painted widest first and overlap, so the opacity builds up towards the path:
    // for an opaque colour the four alphas add up to about 20 percent at the middle. A stroke's
    // width lies half on each side, so the halo reaches radius / 2 from the path.
    const float widths[4] = {1.0f, 0.8f, 0.65f, 0.4f};
    const float alphas[4] = {0.02f, 0.04f, 0.06f, 0.1f};
    for (int i = 0; i < 4; ++i) {
        g.setColour(WithAlphaFactor(c, alphas[i]));
        g.strokePath(path, juce::PathStrokeType(widths[i] * radius, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

juce::Colour ParseArgb(const std::string& text)
{
    return AttributeValue::ParseUnsigned(text);
}

} // namespace

// ---- Geometry -------------------------------------------------------------------------------------

bool SoftKnob::IsKnobHovered() { return IsHighlighted() || mDragging; }

// Outer ring radius in pixels. The attributes are shares of half the smaller side, halved as whole
// numbers: an 80 by 60 knob with radius 0.9 gives 0.9 * 30 = 27. With the hover animation the
// share glides by mHoverAmount; without it the share jumps as soon as the knob is hovered or
// dragged.
float SoftKnob::Radius()
{
    float r = mRadius;
    if (mHoverAnimation)
        r = mRadius + (mHoverRadius - mRadius) * mHoverAmount;
    else if (IsKnobHovered())
        r = mHoverRadius;
    return r * static_cast<float>(std::min(getHeight() / 2, getWidth() / 2));
}

// The thickness is a share of Radius(), not pixels, so it must be multiplied by Radius() before it
// is used as a stroke width.
float SoftKnob::CurrentRingThickness()
{
    if (mHoverAnimation)
        return mRingThickness + (mHoverRingThickness - mRingThickness) * mHoverAmount;
    return IsKnobHovered() ? mHoverRingThickness : mRingThickness;
}

// Radius of the centre disk as a share of Radius(), chosen between the normal and the hovered size
// in the same way as the ring thickness.
float SoftKnob::CurrentCenterSize()
{
    if (mHoverAnimation)
        return mCenterSize + (mHoverCenterSize - mCenterSize) * mHoverAmount;
    return IsKnobHovered() ? mHoverCenterSize : mCenterSize;
}

// Angles are in radians, 0 at 12 o'clock and growing clockwise, the convention of JUCE's arc
// functions. The cosine is subtracted because y grows downwards.
juce::Point<float> SoftKnob::PointAt(float angle, float distance) const
{
    return {static_cast<float>(getWidth()) * 0.5f + distance * std::sin(angle),
            static_cast<float>(getHeight()) * 0.5f - distance * std::cos(angle)};
}

// Has to run after a change of one of these three colours. The cached flag decides whether
// mouseMove tells centre and ring apart, whether OnMouseEvent redirects to the main parameter and
// how much room PaintRegion has.
void SoftKnob::UpdateHasCenter()
{
    mHasCenter = !IsUnsetColour(mCenterColor) || !IsUnsetColour(mCenterHoverColor) || !IsUnsetColour(mCenterValueColor);
}

void SoftKnob::PaintArc(juce::Graphics& g, float from, float span, juce::Colour colour, float outerScale,
                        float thickness, bool filled, float strokeWidth, float glow, bool clamp)
{
    if (outerScale <= 0.0f || !HasAlpha(colour))
        return;
    // A negative span is turned round so that the start lies below the end: a bipolar value of 0.2
    // arrives as 0.5 with span -0.3 and becomes 0.2 with span 0.3.
    if (span < 0.0f) {
        from += span;
        span = -span;
    }
    // Value 0 maps to -A, 0.5 to 0 (12 o'clock) and 1 to +A, so mAngle is half of the whole sweep.
    const float A = mAngle;
    float a0 = A * (2.0f * from) - A;
    float a1 = A * (2.0f * (from + span)) - A;
    if (clamp) {
        a0 = std::clamp(a0, -A, A);
        a1 = std::clamp(a1, -A, A);
    }
    // Nothing to draw, for example for a value of 0 or a bipolar value exactly at the middle.
    if (a0 == a1)
        return;
    const float r = Radius() * outerScale;
    const bool fullCircle = std::fabs(A - kPi) < 0.001f;
    // On a full circle the ends of the sweep meet, so a wrapping range can cross the seam as one
    // arc; the clamping above is undone for it.
    if (mValueWrap && fullCircle) {
        a0 = A * (2.0f * from) - A;
        a1 = A * (2.0f * (from + span)) - A;
    }
    juce::Path path;
    // The last argument is the inner radius as a share of the outer one, hence the division by
    // outerScale, which the check at the top keeps above 0. A thickness of 0 gives a shape without
    // area, of which only the glow shows.
    path.addPieSegment(static_cast<float>(getWidth()) * 0.5f - r, static_cast<float>(getHeight()) * 0.5f - r, 2 * r,
                       2 * r, a0, a1, 1.0f - thickness / outerScale);
    g.setColour(colour);
    // The glow is given in pixels at the height the slider had when loaded and grows with it: a
    // glow of 4 on a knob now twice as high becomes 8. While no load height is known it is used as
    // it is.
    const float glowSize =
        mHeightAtLoad > 0 ? glow * static_cast<float>(getHeight()) / static_cast<float>(mHeightAtLoad) : glow;
    if (filled) {
        if (glow > 0.0f)
            DrawPathGlow(g, path, glowSize, colour);
        // DrawPathGlow leaves its own faint colour set, so the colour has to be set again before
        // the fill.
        g.setColour(colour);
        g.fillPath(path);
    } else {
        if (glow > 0.0f)
            DrawPathGlow(g, path, glowSize, colour);
        g.setColour(colour);
        g.strokePath(path, juce::PathStrokeType(strokeWidth, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt));
    }
    // With a gap between the ends, the part beyond one end is drawn again from the other: from 0.9
    // with span 0.2 paints 0.9 to 1 above and 0 to 0.1 here. The repeated part is a plain fill
    // without glow.
    if (mValueWrap && !fullCircle && (from < 0.0f || from + span > 1.0f)) {
        if (from >= 0.0f)
            PaintArc(g, 0.0f, from + span - 1.0f, colour, outerScale, thickness, true, 1.0f, 0.0f, true);
        else
            PaintArc(g, 1.0f + from, -from, colour, outerScale, thickness, true, 1.0f, 0.0f, true);
    }
}

// A square centred at 0.8 of the radius, at the value clamped to the sweep. The half size is a
// whole number, so an odd size sits half a pixel off centre: 9 reaches 4 to the left and 5 to the
// right.
juce::Rectangle<float> SoftKnob::GetThumbBounds(float value, std::int32_t size)
{
    const float a = AngleOf(std::clamp(value, 0.0f, 1.0f));
    const juce::Point<float> p = PointAt(a, 0.8f * Radius());
    const auto half = static_cast<float>(size / 2);
    return {p.x - half, p.y - half, static_cast<float>(size), static_cast<float>(size)};
}

// ---- Painting -------------------------------------------------------------------------------------

void SoftKnob::PaintKnobBackground(juce::Graphics& g)
{
    const juce::Image image = GetImage("bg-image");
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat());
}

// The disk is tinted first by the MIDI-learn colour and then by the disabled colour. A transparent
// centre colour skips the disk and its shadow, but the value line is still painted.
void SoftKnob::PaintCenter(juce::Graphics& g, bool hoverLook, bool enabled)
{
    const juce::Colour learn = LearnColour();
    juce::Colour c = hoverLook ? mCenterHoverColor : mCenterColor;
    if (HasAlpha(c)) {
        c = Overlaid(c, learn);
        if (!enabled)
            c = Overlaid(c, GetDisableColour());
        const float o = CurrentCenterSize() * Radius();
        juce::Path disk;
        disk.addEllipse(static_cast<float>(getWidth()) * 0.5f - o, static_cast<float>(getHeight()) * 0.5f - o, 2 * o,
                        2 * o);
        // center-shadow counts in both looks, center-hover-shadow only adds a shadow to the
        // hovered one.
        if (mCenterShadow || (hoverLook && mCenterHoverShadow)) {
            const int s = juce::roundToInt(4.0f * GetScale());
            const juce::DropShadow shadow(hoverLook ? mShadowHoverColor : mShadowColor, s, {s, s});
            // A translucent disk would let its own shadow shine through. The rectangle and the
            // disk together under the even-odd rule leave a hole where the disk is, so the clip
            // keeps the shadow outside it; the saved state ends the clip before the disk is
            // filled.
            if (!c.isOpaque()) {
                juce::Graphics::ScopedSaveState state(g);
                juce::Path outside;
                outside.addRectangle(getLocalBounds().toFloat());
                outside.addPath(disk);
                outside.setUsingNonZeroWinding(false);
                g.reduceClipRegion(outside);
                shadow.drawForPath(g, disk);
            } else {
                shadow.drawForPath(g, disk);
            }
        }
        g.setColour(c);
        g.fillPath(disk);
    }
    PaintCenterValue(g, learn);
}

// Draws the pointer line of the centre. It follows the main parameter, while the ring shows the
// painted one, so the two can differ when the slider has several parameters.
void SoftKnob::PaintCenterValue(juce::Graphics& g, juce::Colour learn)
{
    if (IsUnsetColour(mCenterValueColor))
        return;
    const float v = std::clamp(ShownValueOf(MainParamId()), 0.0f, 1.0f);
    // The line starts 5 percent outside the disk's edge, and its length and thickness are shares
    // of this distance. With radius 50, centre size 0.5, width 0.6 and thickness 0.2 it runs from
    // 26.25 in to 10.5 and is 5.25 pixels thick.
    const float l = 1.05f * CurrentCenterSize() * Radius();
    const float a = AngleOf(v);
    // The plain colour belongs to 0.5 and blends towards the minimum or maximum colour at the
    // ends: 0.75 is halfway to the maximum colour, 0 is the minimum colour itself.
    juce::Colour c = v >= 0.5f ? mCenterValueColor.interpolatedWith(mCenterValueMaxColor, 2.0f * v - 1.0f)
                               : mCenterValueColor.interpolatedWith(mCenterValueMinColor, 1.0f - 2.0f * v);
    // With a transparent line colour the learn colour stands in, so the line still shows up during
    // MIDI learn.
    c = HasAlpha(c) ? Overlaid(c, learn) : learn;
    if (!isEnabled())
        c = Overlaid(c, GetDisableColour());
    g.setColour(c);
    g.drawLine(juce::Line<float>(PointAt(a, l), PointAt(a, (1.0f - mCenterValueWidth) * l)),
               l * mCenterValueThickness);
}

// The order is the stacking: background image, end marks, centre, ring background, border, value
// arc, then one overlay over the whole ring. The value arc is painted after the border and covers
// the border's inner half where they meet.
void SoftKnob::PaintContent(juce::Graphics& g)
{
    const bool enabled = isEnabled();
    const bool hovered = IsKnobHovered();
    const float t = CurrentRingThickness();
    PaintKnobBackground(g);
    if (HasAlpha(mMaxAngleColor)) {
        // Marks at both ends of the sweep. Their inner edge is at 1.15 of the radius whatever the
        // thickness, since the thickness cancels out; with t = 0.4 they reach 1.75. They need a
        // radius attribute below 1 to have room in the component.
        PaintArc(g, 0.0f, 0.016f, mMaxAngleColor, 1.5f * t + 1.15f, 1.5f * t, true, 1.0f, 0.0f, false);
        PaintArc(g, 0.984f, 0.016f, mMaxAngleColor, 1.5f * t + 1.15f, 1.5f * t, true, 1.0f, 0.0f, false);
    }
    // The centre takes its hover look in zones 0 and 2, the border below its hover colour in zones
    // 1 and 2. In zone 2 the knob reacts as one piece.
    PaintCenter(g, enabled && hovered && mHoverZone != 1, enabled);
    const float v = std::clamp(PaintedValue(), 0.0f, 1.0f);
    PaintArc(g, 0.0f, 1.0f, GetBackgroundColour(), 1.0f, t, true, 1.0f, 0.0f, true);
    if (HasBorder()) {
        juce::Colour border = GetBorderColour();
        if (enabled && hovered && mHoverZone != 0 && !IsUnsetColour(mBorderHoverColor))
            border = mBorderHoverColor;
        if (HasAlpha(border))
            PaintArc(g, 0.0f, 1.0f, border, 1.0f, t, false, GetBorderThickness(), 0.0f, true);
    }
    // Display mode 2 leaves out the value arc and keeps the rest of the ring.
    if (mDisplayMode != 2) {
        if (mBipolar)
            PaintArc(g, 0.5f, v - 0.5f, GetForegroundColour(), 1.0f, t, true, 1.0f, 0.0f, true);
        else
            PaintArc(g, 0.0f, v, GetForegroundColour(), 1.0f, t, true, 1.0f, 0.0f, true);
    }
    const juce::Colour learn = LearnColour();
    juce::Colour c = learn;
    // In zone 2 the hover colour lies over the ring in any case, in zone 1 only with
    // hover-color-on-ring, and over the centre (zone 0) not at all.
    if (enabled && hovered && (mHoverZone == 2 || (mHoverZone == 1 && mHoverColorOnRing)))
        c = Overlaid(GetHoverColour(), learn);
    if (!enabled)
        c = HasAlpha(c) ? Overlaid(c, GetDisableColour()) : GetDisableColour();
    // A ring without visible foreground and background gets no overlay, which would otherwise make
    // the hidden ring appear.
    if (HasAlpha(c) && (HasAlpha(GetForegroundColour()) || HasAlpha(GetBackgroundColour())))
        PaintArc(g, 0.0f, 1.0f, c, 1.0f, t, true, 1.0f, 0.0f, true);
}

// Paints a span that starts at a value, such as a range around the knob's position, as a thinner
// band inside the ring. A negative span runs towards 0; bothSides mirrors it around the start.
void SoftKnob::PaintValueRange(juce::Graphics& g, float start, float span, juce::Colour colour, juce::Colour overlay,
                               bool bothSides)
{
    juce::Colour c = Overlaid(colour, overlay);
    if (!isEnabled())
        c = Overlaid(c, GetDisableColour());
    const float glow = isEnabled() && mHoverZone == 1 ? mSpanHoverGlow : mSpanGlow;
    const float t = CurrentRingThickness();
    const float i = mInnerRingThickness;
    // Centres the inner band in the ring: t = 0.4 and i = 0.133 give an outer edge of 0.8665 and
    // an inner one of 0.7335, which leaves 0.1335 on either side.
    const float outer = 1.0f - (t - i) * 0.5f;
    if (span != 0.0f) {
        if (!bothSides) {
            PaintArc(g, start, span, c, outer, i, true, 1.0f, glow, true);
        } else if (span > 0.0f) {
            // Both halves begin 0.0125 away from the start, which leaves a gap at the value
            // itself. Start 0.5 with span 0.2 paints 0.5125 to 0.7 and 0.3 to 0.4875. The minimum
            // of 0.01 keeps very small spans visible.
            const float s = std::max(span - 0.0125f, 0.01f);
            PaintArc(g, start + 0.0125f, s, c, outer, i, true, 1.0f, glow, true);
            PaintArc(g, start - 0.0125f, -s, c, outer, i, true, 1.0f, glow, true);
        } else {
            // The same with the signs turned, so for bothSides a span of -0.2 covers the same
            // parts of the ring as 0.2.
            const float s = std::min(span + 0.0125f, -0.01f);
            PaintArc(g, start - 0.0125f, s, c, outer, i, true, 1.0f, glow, true);
            PaintArc(g, start + 0.0125f, -s, c, outer, i, true, 1.0f, glow, true);
        }
    }
    // Thin lines along the middle of the ring, over the whole sweep except for the gap around the
    // start. They are drawn for a span of 0 too.
    if (mShowSpanOutline) {
        const float r = (1.0f - t * 0.5f) * Radius();
        const auto outline = [&](float from, float to) {
            juce::Path path;
            path.addCentredArc(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f, r, r,
                               0.0f, std::clamp(AngleOf(from), -mAngle, mAngle),
                               std::clamp(AngleOf(to), -mAngle, mAngle), true);
            if (glow > 0.0f)
                DrawPathGlow(g, path, glow, c);
            g.setColour(c);
            g.strokePath(path, juce::PathStrokeType(1.0f));
        };
        // Near an end one of the lines would run backwards, so it is left out: a start of 0.01 has
        // only the line from 0.0225 to 1.
        if (start > 0.0125f)
            outline(0.0f, start - 0.0125f);
        if (start < 0.9875f)
            outline(start + 0.0125f, 1.0f);
    }
}

// Paints a band inside the ring between two values. flags[1] adds the hover glow, flags[0] marks
// both ends outside the ring. Reversed bounds paint nothing.
void SoftKnob::PaintRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay,
                           const bool flags[2])
{
    if (from > to)
        return;
    juce::Colour c = Overlaid(colour, overlay);
    if (!isEnabled())
        c = Overlaid(c, GetDisableColour());
    const float t = CurrentRingThickness();
    if (flags[1]) {
        // Hovered: a glow line inside the ring, (k - q) * R pixels wide whatever the zoom (the arc primitive
        // scales a glow by the height against the height at load, so the size is given back at load height).
        const int half = std::min(getHeight() / 2, getWidth() / 2);
        const float R = Radius();
        const float currentRadius = half > 0 ? R / static_cast<float>(half) : 0.0f;
        // k is the glow's outer edge and q its inner one, both in units of R, with k held at the
        // component's border. For t = 0.2 and a radius share of 0.8, k is 1 / 0.8 = 1.25 instead
        // of 1.4 and q is 0.6, so the glow is centred at 0.925 and 0.65 R wide.
        const float k = currentRadius > 0.0f ? std::min(1.0f / currentRadius, 2.0f * t + 1.0f) : 2.0f * t + 1.0f;
        const float q = 1.0f - 2.0f * t;
        const float heightScale =
            getHeight() > 0 && mHeightAtLoad > 0 ? static_cast<float>(mHeightAtLoad) / static_cast<float>(getHeight())
                                                  : 1.0f;
        // The thickness and stroke width of 0 leave the fill without area; the halo alone is
        // wanted here.
        PaintArc(g, from, to - from, WithAlphaFactor(c, 0.5f), (q + k) * 0.5f, 0.0f, true, 0.0f, (k - q) * R * heightScale, true);
    }
    // f is the free space between ring and centre, or the ring thickness when there is no centre.
    // With t = 0.4 and a centre of 0.54 it is 0.06, so the band runs from 0.58 in to 0.55 and
    // touches neither.
    const float f = mHasCenter ? 1.0f - t - CurrentCenterSize() : t;
    PaintArc(g, from, to - from, c, 1.0f - t - 0.02f, f * 0.5f, true, 1.0f, 0.0f, true);
    // The end marks begin at 1.1 of the radius, which needs space outside the ring. They are not
    // clamped, so a mark at value 0 keeps its full width from -0.01 to 0.01.
    if (flags[0] && mRadius < 1.0f) {
        const float g2 = 0.75f * f;
        PaintArc(g, from - 0.01f, 0.02f, c, g2 + 1.1f, g2, true, 1.0f, 0.0f, false);
        PaintArc(g, to - 0.01f, 0.02f, c, g2 + 1.1f, g2, true, 1.0f, 0.0f, false);
    }
}

// A short stroke across the full ring thickness, 0.015 of the sweep to each side of the value. It
// is clamped to the sweep, so at 0 or 1 only half of it remains. RepaintValueChange repeats this
// shape and has to change with it.
void SoftKnob::PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                                std::int32_t)
{
    const float t = CurrentRingThickness();
    const float r = (1.0f - t * 0.5f) * Radius();
    juce::Path path;
    path.addCentredArc(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f, r, r, 0.0f,
                       std::clamp(mAngle * 2.0f * (value - 0.015f) - mAngle, -mAngle, mAngle),
                       std::clamp(mAngle * 2.0f * (value + 0.015f) - mAngle, -mAngle, mAngle), true);
    juce::Colour c = Overlaid(colour, overlay);
    if (!isEnabled())
        c = Overlaid(c, GetDisableColour());
    g.setColour(c);
    g.strokePath(path, juce::PathStrokeType(t * Radius(), juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

namespace {

// A history age (0..1) as an alpha byte: 255 at 1 or above.
juce::uint8 AgeAlpha(float age)
{
    // Truncating instead of rounding gives steps of nearly equal size: an age of 0.5 becomes 127.
    return static_cast<juce::uint8>(std::min(255.0f, std::clamp(age, 0.0f, 1.0f) * 255.996f));
}

} // namespace

// Shows a recorded range as a ring section that fades towards both ends, with the marker of the
// mean beneath it. With a valid range each call allocates an image as large as the component and
// visits all its pixels, so the cost grows with the knob's area.
void SoftKnob::PaintSecondaryMarker(juce::Graphics& g, const float* range, juce::Colour colour, juce::Colour second,
                                    std::int32_t paramId)
{
    PaintValueMarker(g, range[2], colour, second, paramId);
    // A minimum above the maximum is no range (nothing recorded yet): the mean's marker only.
    if (!(range[0] <= range[1]))
        return;
    const float limit = mAngle;
    const float aV = std::clamp(AngleOf(range[2]), -limit, limit);
    const float aF = std::clamp(AngleOf(range[0]), -limit, limit);
    const float aT = std::clamp(AngleOf(range[1]), -limit, limit);
    const float t = CurrentRingThickness();
    const float radius = Radius();
    // One pixel more than the ring on either side, so that the stroke's smoothed edges also find
    // coloured pixels in the image.
    const float outer = radius + 1.0f;
    const float inner = (1.0f - t) * radius - 1.0f;
    const juce::Colour from = colour.withAlpha(AgeAlpha(range[3]));
    const juce::Colour to = colour.withAlpha(AgeAlpha(range[4]));
    const int w = getWidth();
    const int h = getHeight();
    // An image needs a width and height above 0.
    if (w <= 0 || h <= 0)
        return;
    // The ring's pixels coloured by their angle: from the oldest end's alpha at the minimum, full
    // at the mean, to the other end's alpha at the maximum.
    juce::Image fill(juce::Image::ARGB, w, h, true);
    const float cx = static_cast<float>(w) * 0.5f;
    const float cy = static_cast<float>(h) * 0.5f;
    const float inner2 = inner * inner;
    const float outer2 = outer * outer;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = static_cast<float>(x) - cx;
            // dy points upwards here, so atan2(dx, dy) gives the same clockwise angle from 12
            // o'clock as PointAt, comparable with aF, aV and aT.
            const float dy = cy - static_cast<float>(y);
            const float d2 = dx * dx + dy * dy;
            if (d2 < inner2 || d2 > outer2)
                continue;
            const float a = std::atan2(dx, dy);
            juce::Colour c;
            // The order of the tests also guards the divisions: the first blend is reached only
            // with aF < a < aV and the second only with aV <= a < aT, so neither difference can be
            // 0.
            if (a <= aF)
                c = from;
            else if (a < aV)
                c = from.interpolatedWith(colour, (a - aF) / (aV - aF));
            else if (a < aT)
                c = colour.interpolatedWith(to, (a - aV) / (aT - aV));
            else
                c = to;
            fill.setPixelAt(x, y, c);
        }
    juce::Path arc;
    const float r = (1.0f - t * 0.5f) * radius;
    arc.addCentredArc(cx, cy, r, r, 0.0f, aF, aT, true);
    // The image is anchored at 0, 0 and has the component's size, so its pixels fall exactly on
    // the ring that the stroke uncovers.
    g.setTiledImageFill(fill, 0, 0, 1.0f);
    g.strokePath(arc, juce::PathStrokeType(t * radius, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Invalidates only the places of the old and the new marker. The margin is the whole stroke width
// although the stroke reaches out by half of it, which leaves room for smoothed edges.
void SoftKnob::RepaintValueChange(float oldValue, float newValue)
{
    const float t = CurrentRingThickness();
    const float r = (1.0f - t * 0.5f) * Radius();
    for (const float value : {oldValue, newValue}) {
        juce::Path path;
        path.addCentredArc(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f, r, r, 0.0f,
                           std::clamp(mAngle * 2.0f * (value - 0.015f) - mAngle, -mAngle, mAngle),
                           std::clamp(mAngle * 2.0f * (value + 0.015f) - mAngle, -mAngle, mAngle), true);
        repaint(path.getBounds().expanded(t * Radius()).getSmallestIntegerContainer());
    }
}

// Repaints one rectangle around the old and the new range together, so that the old one is erased
// in the same pass as the new one appears.
void SoftKnob::RepaintSecondaryChange(const float* oldRange, const float* newRange)
{
    const float t = CurrentRingThickness();
    const float R = Radius();
    const float mid = (1.0f - t * 0.5f) * R;
    const float halfWidth = t * R * 0.5f;
    // The ring's area a range covers: its two ends, and the 9, 12 and 3 o'clock points it passes.
    const auto areaOf = [&](const float* range) {
        const float from = range[0], to = range[1];
        juce::Rectangle<float> area = juce::Rectangle<float>(PointAt(AngleOf(from), mid), PointAt(AngleOf(to), mid));
        const float halfPi = kPi * 0.5f;
        // A box around the two ends alone would miss the arc's bulge, so the extreme points
        // between them are added. With mAngle = 2.67 the 9, 12 and 3 o'clock points are the values
        // 0.206, 0.5 and 0.794.
        for (const float value : {(mAngle - halfPi) / (2.0f * mAngle), 0.5f, (mAngle + halfPi) / (2.0f * mAngle)}) {
            if (!(from < value && value < to))
                continue;
            // The point is given a size of one pixel because a JUCE rectangle without area counts
            // as empty and is ignored in a union.
            const juce::Rectangle<float> point(PointAt(AngleOf(value), mid), PointAt(AngleOf(value), mid) + juce::Point<float>(1.0f, 1.0f));
            area = area.isEmpty() ? point : area.getUnion(point);
        }
        // The points lie on the ring's middle line, so half the ring thickness is added, and one
        // pixel for smoothed edges.
        return area.expanded(halfWidth + 1.0f).getSmallestIntegerContainer();
    };
    juce::Rectangle<int> dirty;
    for (const juce::Rectangle<int> area : {areaOf(oldRange), areaOf(newRange)}) {
        if (area.getWidth() < 1 || area.getHeight() < 1)
            continue;
        dirty = dirty.isEmpty() ? area : dirty.getUnion(area);
    }
    if (!dirty.isEmpty())
        repaint(dirty);
}

// ---- Input ----------------------------------------------------------------------------------------

bool SoftKnob::OnMouseEvent(std::int32_t, const juce::MouseEvent&, std::int32_t& paramId)
{
    if (mHasCenter && mHoverZone == 0)
        paramId = MainParamId();
    return false;
}

// Finds out which parameter the pointer would edit and splits the knob into zones only when that
// is not the main one. A knob without a centre keeps its zone.
void SoftKnob::mouseMove(const juce::MouseEvent& e)
{
    ISlider::mouseMove(e);
    if (!mHasCenter)
        return;
    const std::int32_t id0 = MainParamId();
    std::int32_t id = id0;
    const std::int32_t keep = mHoverZone;
    // Zone 2 is set for this query only. With zone 0 still in place OnMouseEvent would answer with
    // the main parameter, and a pointer resting over the centre would be taken for one over an
    // undivided knob.
    mHoverZone = 2;
    OnMouseEvent(kSliderMove, e, id);
    mHoverZone = keep;
    std::int32_t zone = 2;
    if (id == id0) {
        mEditedParamId = id0;
    } else {
        const float R = Radius();
        const float t = CurrentRingThickness();
        const float rc = CurrentCenterSize() * R;
        const float dx = e.position.x - static_cast<float>(getWidth()) * 0.5f;
        const float dy = static_cast<float>(getHeight()) * 0.5f - e.position.y;
        const float d = std::hypot(dx, dy);
        const float alpha = std::atan2(dx, dy);
        // The border between the zones lies halfway between the centre's edge and the ring's inner
        // edge: with R = 50, centre 0.4 and ring 0.4 that is (20 + 30) / 2 = 25 pixels. The gap at
        // the bottom belongs to the centre, apart from 0.1 radians beyond each end of the sweep.
        const bool onRing = d >= (rc + (1.0f - t) * R) * 0.5f && std::fabs(alpha) <= mAngle + 0.1f;
        zone = onRing ? 1 : 0;
        mEditedParamId = onRing ? id : id0;
    }
    // Cursor and painting are touched only when the zone changes, not on each mouse move.
    if (zone != mHoverZone) {
        mHoverZone = zone;
        setMouseCursor(isEnabled() && zone == 1 ? juce::MouseCursor::UpDownResizeCursor
                                                : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void SoftKnob::mouseEnter(const juce::MouseEvent& e)
{
    ISlider::mouseEnter(e);
    // These are the pairs PaintCenter switches between; when they are all equal, entering needs no
    // repaint for the centre's sake.
    if (mHasCenter && (mCenterHoverColor != mCenterColor || mCenterHoverShadow != mCenterShadow ||
                       mShadowHoverColor != mShadowColor))
        repaint();
}

// Back to zone 2, so that the hover glow of a span and the ring's cursor don't outlast the
// pointer.
void SoftKnob::mouseExit(const juce::MouseEvent& e)
{
    ISlider::mouseExit(e);
    if (mHasCenter) {
        mHoverZone = 2;
        setMouseCursor(juce::MouseCursor());
        repaint();
    }
}

// ---- Attributes -----------------------------------------------------------------------------------

void SoftKnob::ReadViewAttributes(XmlNode* node, BuilderContext& context)
{
    const ViewAttributeReader read(node, context);
    mAngle = read.Number("angle", mAngle);
    mRadius = read.Number("radius", mRadius);
    mHoverRadius = read.Number("hover-radius", mRadius);
    mRingThickness = read.Number("ring-thickness", mRingThickness);
    mHoverRingThickness = read.Number("hover-ring-thickness", mRingThickness);
    mInnerRingThickness = read.Number("inner-ring-thickness", mInnerRingThickness);
    mBipolar = read.Flag("bipolar", false);
    mShowSpanOutline = read.Flag("show-span-outline", false);
    mSpanGlow = read.Number("span-glow", 0.0f);
    mSpanHoverGlow = read.Number("span-hover-glow", mSpanGlow);
    mCenterColor = read.Colour("center-color", mCenterColor);
    mCenterHoverColor = read.Colour("center-hover-color", mCenterHoverColor);
    // An element with only a center-color keeps that colour when hovered instead of losing its
    // centre.
    if (IsUnsetColour(mCenterHoverColor))
        mCenterHoverColor = mCenterColor;
    mCenterValueColor = read.Colour("center-value-color", mCenterValueColor);
    mCenterValueMinColor = read.Colour("center-value-min-color", mCenterValueColor);
    mCenterValueMaxColor = read.Colour("center-value-max-color", mCenterValueColor);
    mCenterValueThickness = read.Number("center-value-thickness", mCenterValueThickness);
    mCenterValueWidth = read.Number("center-value-width", mCenterValueWidth);
    mCenterSize = read.Number("center-size", 0.0f);
    // The hover sizes are taken over before the zeros are completed, so a hover centre left at 0
    // is fitted to the hover ring: rings of 0.4 and 0.5 give centres of 0.54 and 0.44.
    mHoverCenterSize = read.Number("hover-center-size", mCenterSize);
    UpdateHasCenter();
    // A size of 0 means automatic. Ring and centre then add up to 0.94, which leaves a gap of 0.06
    // between them: a centre of 0.5 without a ring gets 0.44, and with both at 0 the ring becomes
    // 0.4 and the centre 0.54. Two given sizes stay as they are.
    const auto complete = [](float& centre, float& ring) {
        if (centre == 0.0f) {
            if (ring == 0.0f)
                ring = 0.4f;
            centre = 0.94f - ring;
        } else if (ring == 0.0f) {
            ring = 0.94f - centre;
        }
    };
    complete(mCenterSize, mRingThickness);
    complete(mHoverCenterSize, mHoverRingThickness);
    mCenterShadow = read.Flag("center-shadow", false);
    mCenterHoverShadow = read.Flag("center-hover-shadow", mCenterShadow);
    mShadowColor = read.Colour("shadow-color", mShadowColor);
    mShadowHoverColor = read.Colour("shadow-hover-color", mShadowColor);
    mBorderHoverColor = read.Colour("border-hover-color", mBorderHoverColor);
    mHoverColorOnRing = read.Flag("hover-color-on-ring", mHoverColorOnRing);
    mMaxAngleColor = read.Colour("max-angle-color", mMaxAngleColor);
    mFeaturesInterceptCenter = read.Flag("features-intercept-center", false);

    RegisterSlot<void(const std::string&)>("SetBorderHoverColor", [this](const std::string& text) {
        mBorderHoverColor = ParseArgb(text);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetCenterValueColor", [this](const std::string& text) {
        // All three colours are set, so the line has the new colour at every value and a gradient
        // from the element is dropped.
        mCenterValueColor = mCenterValueMinColor = mCenterValueMaxColor = ParseArgb(text);
        repaint();
    });
    RegisterSlot<void(int)>("ShowSpanOutline", [this](int on) {
        mShowSpanOutline = on != 0;
        repaint();
    });
}

namespace {

// Entry for the colours that decide whether the knob has a centre. A plain colour member entry
// would store the value without the UpdateHasCenter call, and mHasCenter would go stale.
template <typename Holder>
AttributeEntry CentreColourEntry(juce::Colour SoftKnob::*member)
{
    return AttributeEntry{AttributeKind::Colour,
                          AttributeValue(UnsetColour()),
                          [member](const AttributesHolder& h) { return AttributeValue(HolderAs<SoftKnob>(h).*member); },
                          [member](AttributesHolder& h, const AttributeValue& v) {
                              SoftKnob& knob = HolderAs<SoftKnob>(h);
                              knob.*member = v.ToColour();
                              knob.UpdateHasCenter();
                          },
                          {},
                          0};
}

// Extends the slider's table with the knob's run-time attributes. hover-radius,
// hover-ring-thickness and hover-center-size have no entry here, so setting the normal size at run
// time leaves the hovered one as it was read.
AttributeTable MakeSoftKnobTable(const AttributeTable& base)
{
    AttributeTable table("softknob", base);
    // In radians: about 153 degrees to each side of 12 o'clock, a sweep of 306 degrees with a gap
    // of 54 at the bottom.
    table.MakeFloatMemberAttribute<SoftKnob>("angle", &SoftKnob::mAngle, 2.6703539f);
    table.MakeFloatMemberAttribute<SoftKnob>("radius", &SoftKnob::mRadius, 1.0f);
    table.MakeFloatMemberAttribute<SoftKnob>("ring-thickness", &SoftKnob::mRingThickness, 0.4f);
    table.MakeFloatMemberAttribute<SoftKnob>("inner-ring-thickness", &SoftKnob::mInnerRingThickness, 0.133f);
    table.MakeFlagMemberAttribute<SoftKnob>("show-span-outline", &SoftKnob::mShowSpanOutline, false);
    table.MakeFloatMemberAttribute<SoftKnob>("span-glow", &SoftKnob::mSpanGlow, 0.0f);
    table.MakeFloatMemberAttribute<SoftKnob>("span-hover-glow", &SoftKnob::mSpanHoverGlow, 0.0f);
    table.MakeFlagMemberAttribute<SoftKnob>("bipolar", &SoftKnob::mBipolar, false);
    table.MakeFloatMemberAttribute<SoftKnob>("center-size", &SoftKnob::mCenterSize, 0.0f);
    table.Add("center-color", CentreColourEntry<SoftKnob>(&SoftKnob::mCenterColor));
    table.Add("center-hover-color", CentreColourEntry<SoftKnob>(&SoftKnob::mCenterHoverColor));
    table.Add("center-value-color", CentreColourEntry<SoftKnob>(&SoftKnob::mCenterValueColor));
    table.MakeColourMemberAttribute<SoftKnob>("center-value-min-color", &SoftKnob::mCenterValueMinColor);
    table.MakeColourMemberAttribute<SoftKnob>("center-value-max-color", &SoftKnob::mCenterValueMaxColor);
    table.MakeFloatMemberAttribute<SoftKnob>("center-value-thickness", &SoftKnob::mCenterValueThickness, 0.2f);
    table.MakeFloatMemberAttribute<SoftKnob>("center-value-width", &SoftKnob::mCenterValueWidth, 0.6f);
    table.MakeFlagMemberAttribute<SoftKnob>("center-shadow", &SoftKnob::mCenterShadow, false);
    table.MakeFlagMemberAttribute<SoftKnob>("center-hover-shadow", &SoftKnob::mCenterHoverShadow, false);
    table.MakeColourMemberAttribute<SoftKnob>("border-hover-color", &SoftKnob::mBorderHoverColor);
    table.MakeFlagMemberAttribute<SoftKnob>("hover-color-on-ring", &SoftKnob::mHoverColorOnRing, true);
    table.MakeColourMemberAttribute<SoftKnob>("max-angle-color", &SoftKnob::mMaxAngleColor);
    table.MakeColourMemberAttribute<SoftKnob>("shadow-color", &SoftKnob::mShadowColor, juce::Colour(0x90000000u));
    table.MakeColourMemberAttribute<SoftKnob>("shadow-hover-color", &SoftKnob::mShadowHoverColor,
                                              juce::Colour(0x90000000u));
    return table;
}

} // namespace

// The table is built on the first call and shared by all knobs of the type. The base is named
// explicitly because a virtual call would come back to this method while the table is still being
// built.
const AttributeTable& SoftKnob::GetAttributes() const
{
    static const AttributeTable table = MakeSoftKnobTable(ISlider::GetAttributes());
    return table;
}

// ---- SoftImageKnob --------------------------------------------------------------------------------

void SoftImageKnob::PaintKnobBackground(juce::Graphics& g)
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    const juce::Image background = GetImage("bg-image");
    if (background.isValid()) {
        // drawImage uses the opacity of the current colour, so it is reset before the image is
        // drawn.
        g.setOpacity(1.0f);
        g.drawImage(background, area);
        // The last argument fills the image's alpha channel with the current colour, which lays a
        // tint over the image just drawn and leaves its transparent parts untouched.
        if (HasAlpha(mBgImageColor)) {
            g.setColour(mBgImageColor);
            g.drawImage(background, area, juce::RectanglePlacement::stretchToFit, true);
        }
    }
    const juce::Image hover = GetImage("span-hover-image");
    if (mHoverZone == 1 && hover.isValid()) {
        // Without a colour the hover image is drawn as it is. With one it serves only as a stencil
        // and its own colours don't show; a set but fully transparent colour draws nothing.
        if (IsUnsetColour(mSpanHoverImageColor)) {
            g.setOpacity(1.0f);
            g.drawImage(hover, area);
        } else if (HasAlpha(mSpanHoverImageColor)) {
            g.setColour(mSpanHoverImageColor);
            g.drawImage(hover, area, juce::RectanglePlacement::stretchToFit, true);
        }
    }
}

// Draws the centre from an image in place of the disk. The disabled state is not used for the
// image, only for the value line.
void SoftImageKnob::PaintCenter(juce::Graphics& g, bool hoverLook, bool)
{
    const juce::Colour learn = LearnColour();
    const juce::Image centre = GetImage(hoverLook ? "center-hover-image" : "center-image");
    if (centre.isValid()) {
        // The image rectangle is given in pixels at load height and follows the zoom. It is then
        // widened to whole pixels: with s = 1.5 an x of 5 becomes 7.5 and starts at 7.
        const float s =
            mHeightAtLoad > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mHeightAtLoad) : 1.0f;
        const juce::Rectangle<float> area = juce::Rectangle<float>(static_cast<float>(mCenterImageX) * s,
                                                                   static_cast<float>(mCenterImageY) * s,
                                                                   static_cast<float>(mCenterImageW) * s,
                                                                   static_cast<float>(mCenterImageH) * s)
                                                .getSmallestIntegerContainer()
                                                .toFloat();
        g.setOpacity(1.0f);
        g.drawImage(centre, area);
        // In MIDI learn the centre wears the learn colour through the image's own alpha.
        if (HasAlpha(learn)) {
            g.setColour(learn);
            g.drawImage(centre, area, juce::RectanglePlacement::stretchToFit, true);
        }
    }
    PaintCenterValue(g, learn);
}

void SoftImageKnob::ReadViewAttributes(XmlNode* node, BuilderContext& context)
{
    SoftKnob::ReadViewAttributes(node, context);
    const ViewAttributeReader read(node, context);
    const std::string name = getName().toStdString();
    mBgImageColor = read.Colour("bg-image-color", mBgImageColor);
    const std::string centre = read.Text("center-image", {});
    if (!centre.empty() && !AddImage("center-image", centre, true))
        KESTOVA_THROW("Can't find center-image " + centre + " for component " + name);
    const std::string centreHover = read.Text("center-hover-image", {});
    // Three cases: a hover image of its own is loaded; with only a center-image the hover look
    // takes over its file name, so PaintCenter finds an image in both looks; and a given image
    // that can't be loaded ends the building with an exception.
    if (!centreHover.empty() || centre.empty()) {
        if (!AddImage("center-hover-image", centreHover, true))
            KESTOVA_THROW("Can't find center-hover-image " + centreHover + " for component " + name);
    } else {
        SetImageName("center-hover-image", GetImageFileName("center-image"));
    }
    const std::string spanHover = read.Text("span-hover-image", {});
    if (!spanHover.empty() && !AddImage("span-hover-image", spanHover, true))
        KESTOVA_THROW("Can't find span-hover-image " + spanHover + " for component " + name);
    mCenterImageX = read.Integer("center-image-x", 0);
    mCenterImageY = read.Integer("center-image-y", 0);
    // -1 stands for the image's own size, filled in by UpdateAfterChildrenLoading.
    mCenterImageW = read.Integer("center-image-w", -1);
    mCenterImageH = read.Integer("center-image-h", -1);
    mSpanHoverImageColor = read.Colour("span-hover-image-color", mSpanHoverImageColor);
    RegisterSlot<void(const std::string&)>("SetBgImageColor", [this](const std::string& text) {
        mBgImageColor = ParseArgb(text);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetSpanHoverImageColor", [this](const std::string& text) {
        mSpanHoverImageColor = ParseArgb(text);
        // The image is drawn only in zone 1, so in the other zones the new colour can wait for the
        // next paint.
        if (mHoverZone == 1)
            repaint();
    });
}

// Replaces the base method without calling it, so it has to record the load height itself. A width
// or height given in the element is kept; only a -1 is replaced by the image's size.
void SoftImageKnob::UpdateAfterChildrenLoading()
{
    mHeightAtLoad = getHeight();
    const juce::Image centre = GetImage("center-image");
    if (centre.isValid()) {
        if (mCenterImageW == -1)
            mCenterImageW = centre.getWidth();
        if (mCenterImageH == -1)
            mCenterImageH = centre.getHeight();
    }
}

// Goes straight to the ISlider method and repaints in every case: the images can change on hover
// even where the colours SoftKnob compares are equal.
void SoftImageKnob::mouseEnter(const juce::MouseEvent& e)
{
    ISlider::mouseEnter(e);
    repaint();
}

// Resets the zone without asking mHasCenter, which is derived from colours and says nothing about
// a centre made of images.
void SoftImageKnob::mouseExit(const juce::MouseEvent& e)
{
    ISlider::mouseExit(e);
    mHoverZone = 2;
    setMouseCursor(juce::MouseCursor());
    repaint();
}

const AttributeTable& SoftImageKnob::GetAttributes() const
{
    // `this` is captured only to reach the base table. The table is shared by all instances, so
    // its entries must work on the holder passed to them and not on this object.
    static const AttributeTable table = [this] {
        AttributeTable built("softimageknob", SoftKnob::GetAttributes());
        built.MakeStringAttribute<SoftImageKnob>("center-image");
        built.MakeStringAttribute<SoftImageKnob>("center-hover-image");
        built.MakeStringAttribute<SoftImageKnob>("span-hover-image");
        built.MakeColourMemberAttribute<SoftImageKnob>("bg-image-color", &SoftImageKnob::mBgImageColor);
        built.MakeColourMemberAttribute<SoftImageKnob>("span-hover-image-color", &SoftImageKnob::mSpanHoverImageColor);
        // The centre image's rectangle in design pixels (-1: the image's own width or height).
        const auto rectangleEntry = [&built](const std::string& name, std::int32_t SoftImageKnob::*member,
                                             std::int32_t defaultValue) {
            built.Add(name, AttributeEntry{AttributeKind::Int, AttributeValue(defaultValue),
                                           [member](const AttributesHolder& h) {
                                               return AttributeValue(HolderAs<SoftImageKnob>(h).*member);
                                           },
                                           [member](AttributesHolder& h, const AttributeValue& v) {
                                               HolderAs<SoftImageKnob>(h).*member = static_cast<std::int32_t>(v.ToInt32());
                                           },
                                           nullptr, 0});
        };
        rectangleEntry("center-image-x", &SoftImageKnob::mCenterImageX, 0);
        rectangleEntry("center-image-y", &SoftImageKnob::mCenterImageY, 0);
        rectangleEntry("center-image-w", &SoftImageKnob::mCenterImageW, -1);
        rectangleEntry("center-image-h", &SoftImageKnob::mCenterImageH, -1);
        return built;
    }();
    return table;
}

// ---- SlidingKnob ----------------------------------------------------------------------------------

std::int32_t SlidingKnob::ThumbPositionFromText(const std::string& text, const std::string& owner)
{
    if (text == "standard")
        return 0;
    if (text == "centered")
        return 1;
    if (text == "left")
        return 2;
    if (text == "right")
        return 3;
    KESTOVA_THROW(owner + ": thumb-position unknown: '" + text + "'.");
}

void SlidingKnob::ReadViewAttributes(XmlNode* node, BuilderContext& context)
{
    SoftKnob::ReadViewAttributes(node, context);
    // Can be checked only after the base has read the flag. The thumb is placed by the value
    // alone, so there is no arc from the middle to draw.
    if (mBipolar)
        KESTOVA_THROW(getName().toStdString() + ": SlidingKnob can't be bipolar.");
    const ViewAttributeReader read(node, context);
    mThumbAngle = read.Number("thumb-angle", mThumbAngle);
    mThumbPosition = ThumbPositionFromText(read.Text("thumb-position", "standard"), getName().toStdString());
}

void SlidingKnob::PaintContent(juce::Graphics& g)
{
    // The plain ring thickness: a sliding knob keeps its size when hovered and shows no border,
    // background image or overlays besides MIDI learn's.
    const float t = mRingThickness;
    PaintArc(g, 0.0f, 1.0f, GetBackgroundColour(), 1.0f, t, true, 1.0f, 0.0f, true);
    // Not clamped: the arc primitive clamps the thumb's angles to the sweep (or wraps them).
    const float v = PaintedValue();
    // The thumb's length as a share of the sweep.
    const float length = mAngle > 0.0f ? mThumbAngle / (2.0f * mAngle) : 0.0f;
    // Stays at the start of the sweep for a stored position other than 0 to 3.
    float from = 0.0f;
    switch (mThumbPosition) {
    // For a length of 0.1 and a value of 0.2 the four positions start at 0.18, 0.15, 0.1 and 0.2.
    // In the standard one the thumb glides along its own length, from 0 at value 0 to 0.9 at value
    // 1, so it always fits into the sweep; the others can reach past an end.
    case 0: from = v - length * v; break;
    case 1: from = v - length * 0.5f; break;
    case 2: from = v - length; break;
    case 3: from = v; break;
    default: break;
    }
    if (mDisplayMode != 2)
        PaintArc(g, from, length, GetForegroundColour(), 1.0f, t, true, 1.0f, 0.0f, true);
    const juce::Colour learn = LearnColour();
    if (HasAlpha(learn))
        PaintArc(g, 0.0f, 1.0f, learn, 1.0f, t, true, 1.0f, 0.0f, true);
}

const AttributeTable& SlidingKnob::GetAttributes() const
{
    static const AttributeTable table = [this] {
        AttributeTable built("slidingknob", SoftKnob::GetAttributes());
        built.MakeFloatMemberAttribute<SlidingKnob>("thumb-angle", &SlidingKnob::mThumbAngle, 0.15707964f);
        // Built in the argument itself: a moved-from local makes GCC see an unset string.
        built.Add("thumb-position", AttributeEntry{AttributeKind::Int,
                                AttributeValue(std::int32_t{0}),
                                [](const AttributesHolder& h) {
                                    return AttributeValue(HolderAs<SlidingKnob>(h).mThumbPosition);
                                },
                                [](AttributesHolder& h, const AttributeValue& v) {
                                    HolderAs<SlidingKnob>(h).mThumbPosition = static_cast<std::int32_t>(v.ToInt32());
                                },
                                [](const std::string& text, const std::string& owner) {
                                    // Text set at run time goes through the same names as the
                                    // element's attribute, so an unknown name throws here too.
                                    return AttributeValue(SlidingKnob::ThumbPositionFromText(text, owner));
                                },
                                0});
        return built;
    }();
    return table;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
