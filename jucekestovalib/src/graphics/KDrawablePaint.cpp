// Painting of a KDrawable with juce::Graphics. All geometry comes from the stored fractions at
// paint time; nothing is cached between paints.

#include "jucekestovalib/src/graphics/KDrawable.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Kestova::JuceKestovaLib {

namespace {

// Shortest dash the border stroke uses, in pixels.
constexpr float kMinimumDash = 0.1f;

// Corner rule: a corner is rounded when one of its two sides is flagged.
void AddRoundedShape(juce::Path& path, float x, float y, float width, float height, float cornerSize,
                     std::int32_t flags)
{
    // The bits name sides: 1 top, 2 bottom, 4 left, 8 right. The masks follow JUCE's argument
    // order, top left (1|4), top right (1|8), bottom left (2|4), bottom right (2|8). Flags of 1
    // thus round both top corners and leave the bottom ones square, and 1|4 leaves only the bottom
    // right square.
    path.addRoundedRectangle(x, y, width, height, cornerSize, cornerSize, (flags & 5) != 0, (flags & 9) != 0,
                             (flags & 6) != 0, (flags & 10) != 0);
}

// The tab shape: rounded top corners, open along the bottom.
void AddTabShape(juce::Path& path, float x, float y, float width, float height, float radius)
{
    // The radius is limited per axis so that opposite curves cannot overlap: a radius of 10 in a
    // shape 40 wide and 12 high gives rx 10 and ry 6, an elliptical corner.
    const float rx = std::min(width / 2.0f, radius);
    const float ry = std::min(height / 2.0f, radius);
    path.startNewSubPath(x, y + height);
    path.lineTo(x, y + ry);
    // The control points lie 0.45 of the radius from the corner, hence 0.55 from the ends of the
    // curve, which is close to the 0.552 that makes a cubic approximate a quarter circle.
    path.cubicTo(x, y + 0.45f * ry, x + 0.45f * rx, y, x + rx, y);
    path.lineTo(x + width - rx, y);
    path.cubicTo(x + width - 0.45f * rx, y, x + width, y + 0.45f * ry, x + width, y + ry);
    // The path is deliberately not closed: a fill closes it implicitly along the bottom, while a
    // stroke leaves that edge undrawn.
    path.lineTo(x + width, y + height);
}

// The number of distinct line tops of a layout.
int CountLines(juce::GlyphArrangement& glyphs)
{
    // Tops are cut to whole pixels before they are compared, so 10.2 and 10.7 count as one line.
    // An empty layout gives 0.
    std::set<int> tops;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        tops.insert(static_cast<int>(glyphs.getGlyph(i).getTop()));
    return static_cast<int>(tops.size());
}

// The products are truncated, not rounded: 100 times 0.6666667 becomes 66. The factor must stay
// between 0 and 1, as a product above 255 does not fit the byte it is cast to. The alpha of the
// input colour is ignored.
juce::Colour Scaled(juce::Colour colour, float factor, juce::uint8 alpha)
{
    return juce::Colour(static_cast<juce::uint8>(static_cast<float>(colour.getRed()) * factor),
                        static_cast<juce::uint8>(static_cast<float>(colour.getGreen()) * factor),
                        static_cast<juce::uint8>(static_cast<float>(colour.getBlue()) * factor), alpha);
}

// Strokes of decreasing width whose alphas add up to a Gaussian fall-off over `spread` pixels.
void StrokeFalloff(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float spread, float baseThickness)
{
    // The spread must be positive and finite, because it is a divisor below and is converted to an
    // integer here. Callers check this. A spread under 1 gives n = 0 and a single stroke of the
    // base thickness.
    const int n = static_cast<int>(spread);
    const float q = 2.0f / spread;
    float previous = 0.0f;
    // Runs from the widest stroke to the narrowest, so each stroke is painted over the middle of
    // the earlier ones and the colour builds up towards the path.
    for (int e = n; e >= 0; --e) {
        const float f = std::exp(-(q * static_cast<float>(e)) * (q * static_cast<float>(e)));
        // The coverage to add so that, on top of what is already there, the total becomes f:
        // previous + (1 - previous) * share = f. For a spread of 2, f takes the values 0.018,
        // 0.368 and 1, and the shares are 0.018, 0.356 and 1. The test avoids a division by zero
        // if previous has reached 1.
        const float share = previous < 1.0f ? (f - previous) / (1.0f - previous) : 0.0f;
        const int alpha = std::min(255, static_cast<int>(std::lround(static_cast<float>(colour.getAlpha()) * share)));
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(std::max(alpha, 0))));
        g.strokePath(path, juce::PathStrokeType(static_cast<float>(e) + baseThickness, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
        previous = f;
    }
}

} // namespace

// The strokes are centred on the path and would spill to both sides; clipping to the path keeps
// just the inner half, which makes the shadow an inner one.
void DrawInnerShadow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float depth, float thickness)
{
    // Written as a negated comparison so that NaN is rejected as well as zero and negative depths.
    if (!(depth > 0.0f) || !std::isfinite(depth))
        return;
    // The saved state confines the clip and the colours to this function; the caller goes on to
    // stroke the border, half of which would otherwise be clipped away.
    juce::Graphics::ScopedSaveState save(g);
    g.reduceClipRegion(path);
    StrokeFalloff(g, path, colour, depth, thickness);
}

// The order is the stacking: the border covers the edge of the background and the text lies on
// top. The arguments select the plain look, with the drawable's own colour, no gradient, and
// neither pressed nor hovered.
void KDrawable::Draw(juce::Graphics& g)
{
    PaintBackground(g, false, false, UnsetColour(), false);
    PaintBorder(g);
    PaintText(g, false);
}

void KDrawable::PaintBackground(juce::Graphics& g, bool down, bool hovered, juce::Colour overrideColour, bool gradient)
{
    const juce::Colour c = IsUnsetColour(overrideColour) ? mBgColour : overrideColour;
    // A fully transparent colour ends the whole background step, so the gradient outline further
    // down is not drawn either.
    if (c.getAlpha() == 0)
        return;
    juce::Graphics::ScopedSaveState save(g);
    const float r = CornerRadiusPixels();
    const float W = static_cast<float>(mParentWidth);
    const float H = static_cast<float>(mParentHeight);
    const float Wd = GetPixelWidth();
    const float Hd = GetPixelHeight();

    if (!gradient) {
        g.setColour(c);
    } else {
        // The share of the drawable that the colour change spans. With Hd = 40 and s = 0.5,
        // kGradientUp runs from y 0 to 20 and kGradientDown from y 40 back to 20; past the second
        // point the end colour continues.
        const float s = mGradientSize;
        juce::Point<float> p1;
        juce::Point<float> p2;
        switch (mGradientDirection) {
        case kGradientUp: p1 = {0.0f, 0.0f}; p2 = {0.0f, Hd * s}; break;
        case kGradientDown: p1 = {0.0f, Hd}; p2 = {0.0f, (1.0f - s) * Hd}; break;
        case kGradientLeft: p1 = {0.0f, 0.0f}; p2 = {Wd * s, 0.0f}; break;
        case kGradientRight: p1 = {Wd, 0.0f}; p2 = {(1.0f - s) * Wd, 0.0f}; break;
        // An unlisted direction leaves both points at the origin.
        default: break;
        }
        if (mGradientInvertOnHover && hovered)
            std::swap(p1, p2);
        // Without a gradient colour, both ends are derived from c, 10 percent brighter and 10
        // percent darker, so an override colour shapes the gradient too.
        const bool ownGradient = IsUnsetColour(mGradientColour);
        const juce::Colour start = ownGradient ? c.withMultipliedBrightness(1.1f) : mGradientColour;
        const juce::Colour end = ownGradient ? c.withMultipliedBrightness(0.9f) : mBgColour;
        g.setGradientFill(juce::ColourGradient(start, p1, end, p2, false));
    }

    // Snapped to physical pixels, inset by the border offset (physical pixels).
    const float k = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float A = mBorderOffset;
    // The left edge in physical pixels, still with its fraction. The fraction cut off in the next
    // line is needed again for the width.
    const float u = W * mRelX * k;
    const float v = std::trunc(u);
    const float w0 = std::trunc(H * mRelY * k);
    const float x = (A + v) / k;
    const float y = (A + w0) / k;
    // Adding the cut fraction back keeps the right edge from moving left with the snapped origin.
    // With k = 1, no offset, a left edge at 10.3 and a width of 20, the origin is 10 and the width
    // ceil(20.3) = 21, so the exact right edge at 30.3 is still covered.
    const float width = std::ceil(Wd * k + (u - v) - 2.0f * A) / k;
    const float height = std::ceil(H * mRelY * k - w0 + Hd * k - 2.0f * A) / k;

    // Square shapes need no path and stop here. The outline below is therefore drawn only when at
    // least one corner flag is set.
    if (mCornerFlags == 0) {
        g.fillRect(juce::Rectangle<float>(x, y, width, height));
        return;
    }
    juce::Path shape;
    if (mBorderBottom) {
        // A visible border is stroked around a centre line of radius r, so its outer edge curves
        // with r plus half the thickness. Rounding the fill by the full thickness keeps its
        // corners from showing outside the border.
        const float cs = r + (mBorder && mBorderColour.getAlpha() != 0 ? BorderThicknessPixels() : 0.0f);
        AddRoundedShape(shape, x, y, width, height, cs, mCornerFlags);
    } else {
        AddTabShape(shape, x, y, width, height, r);
    }
    g.fillPath(shape);

    if (!IsUnsetColour(mOutlineColour) || mVerticalOutline) {
        // The vertical style derives its light colour from the background and ignores the outline
        // colour. The dark partner is the light colour at 0.4 of its brightness in both styles.
        const juce::Colour light = mVerticalOutline ? mBgColour.withMultipliedBrightness(1.3f) : mOutlineColour;
        DrawGradientOutline(g, 0.0f, 0.0f, width, height, r, light, light.withMultipliedBrightness(0.4f),
                            mGradientWhenDown || down);
    }
}

void KDrawable::PaintBorder(juce::Graphics& g)
{
    if (!mBorder)
        return;
    // The empty rectangle makes the callee use the drawable's own pixel bounds.
    DrawRoundedRectangle(g, mBorderColour, BorderThicknessPixels(), {});
}

void KDrawable::DrawRoundedRectangle(juce::Graphics& g, juce::Colour colour, float T, juce::Rectangle<float> rect)
{
    if (rect.getWidth() <= 0.0f || rect.getHeight() <= 0.0f)
        rect = GetPixelBounds();
    juce::Graphics::ScopedSaveState save(g);
    const float r = CornerRadiusPixels();
    g.setColour(colour);

    // The stroke is centred on the path, so the path is inset by half the thickness. A rectangle
    // 100 wide with T = 4 gets a path from 2 to 98, and the stroke covers exactly 0 to 100. If the
    // border is thicker than the rectangle, the size below stops at 0 instead of turning negative.
    const float x = rect.getX() + T / 2.0f;
    const float y = rect.getY() + T / 2.0f;
    const float w = std::max(rect.getWidth() - T, 0.0f);
    const float h = std::max(rect.getHeight() - T, 0.0f);
    juce::Path shape;
    if (mCornerFlags == 0)
        shape.addRectangle(x, y, w, h);
    else if (mBorderBottom)
        AddRoundedShape(shape, x, y, w, h, r, mCornerFlags);
    else
        AddTabShape(shape, x, y, w, h, r);

    // The inner shadow is painted before the border line, so that the line covers the shadow's
    // outer edge.
    if (mBorder) {
        const float s = BorderThicknessPixels() * mInnerShadowDepth;
        if (s > 0.0f) {
            switch (mInnerShadowMode) {
            case kShadowDownPos: DrawInnerShadow(g, shape, juce::Colour(0x4C000000u), s, T); break;
            case kShadowBacklight: DrawInnerShadow(g, shape, Scaled(mBgColour, 0.8f, 76), s, T); break;
            case kShadowLinearBacklight: {
                const juce::Colour B = Scaled(mBgColour, 0.6666667f, 102);
                // The same colour at zero alpha, so the gradient fades by alpha alone and does not
                // shift in hue on the way.
                const juce::Colour F = B.withAlpha(juce::uint8(0));
                const float X = rect.getX();
                const float Y = rect.getY();
                const float Wr = rect.getWidth();
                const float Hr = rect.getHeight();
                // Each side of the shadow is a trapezoid, long at the outer edge and shorter by s
                // at both inner ends. Neighbours meet along the corner diagonals, so the
                // translucent colour is not laid down twice there.
                const auto quad = [](juce::Point<float> a, juce::Point<float> b, juce::Point<float> c,
                                     juce::Point<float> d) {
                    juce::Path p;
                    p.startNewSubPath(a);
                    p.lineTo(b);
                    p.lineTo(c);
                    p.lineTo(d);
                    p.closeSubPath();
                    return p;
                };
                // One gradient serves both the top and the bottom strip. With Hr = 100 and s = 10
                // the stops are B at 0, clear at 0.1, clear at 0.9 and B at 1. The limits keep the
                // stops within JUCE's 0 to 1 range when s exceeds the height.
                juce::ColourGradient vertical(B, X, Y, B, X, Y + Hr, false);
                vertical.addColour(std::min(s / Hr, 1.0f), F);
                vertical.addColour(1.0f - std::min(s / Hr, 1.0f), F);
                g.setGradientFill(vertical);
                g.fillPath(quad({X, Y}, {X + Wr, Y}, {X + Wr - s, Y + s}, {X + s, Y + s}));
                g.fillPath(quad({X, Y + Hr}, {X + Wr, Y + Hr}, {X + Wr - s, Y + Hr - s}, {X + s, Y + Hr - s}));
                // The same scheme turned sideways for the left and right strips, with the stops
                // measured against the width.
                juce::ColourGradient horizontal(B, X, Y, B, X + Wr, Y, false);
                horizontal.addColour(std::clamp(s / Wr, 0.0f, 1.0f), F);
                horizontal.addColour(std::clamp(1.0f - s / Wr, 0.0f, 1.0f), F);
                g.setGradientFill(horizontal);
                g.fillPath(quad({X, Y}, {X, Y + Hr}, {X + s, Y + Hr - s}, {X + s, Y + s}));
                g.fillPath(quad({X + Wr, Y}, {X + Wr, Y + Hr}, {X + Wr - s, Y + Hr - s}, {X + Wr - s, Y + s}));
                break;
            }
            // An unlisted mode draws no shadow; the border line still follows.
            default: break;
            }
        }
    }

    // Set again because the linear backlight leaves its gradient as the current fill.
    g.setColour(colour);
    if (mDashLength >= 0.0f) {
        // With a known parent size the length is a fraction of the drawable's pixel width: 0.05 of
        // 200 pixels gives 10. Otherwise the number is taken as pixels.
        const float dash = mParentWidth > 0 && mRelWidth > 0.0f ? GetPixelWidth() * mDashLength : mDashLength;
        if (dash >= 0.0f) {
            // Dashes of length 0 draw nothing; JUCE's dasher would loop forever on them, and
            // dashes far below a pixel would only multiply its segments.
            if (!(dash > 0.0f))
                return;
            // Dash and gap are equally long, and neither falls below the minimum.
            const float pattern[] = {std::max(dash, kMinimumDash), std::max(dash, kMinimumDash)};
            juce::Path dashed;
            juce::PathStrokeType(T).createDashedStroke(dashed, shape, pattern, 2);
            shape = dashed;
        }
    }
    g.strokePath(shape, juce::PathStrokeType(T, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Draws a raised edge from two colours: c1 along the top and right, c2 along the bottom and left,
// blending in the two corners between. Pressed exchanges them so the shape looks sunk. The
// vertical style instead shades from top to bottom, with a third colour on the sides.
void KDrawable::DrawGradientOutline(juce::Graphics& g, float x, float y, float w, float h, float cs,
                                    juce::Colour c1, juce::Colour c2, bool pressed)
{
    const juce::Colour e = pressed ? c2 : c1;
    const juce::Colour f = pressed ? c1 : c2;
    // The vertical style is one pixel wide whatever the border says; the other follows the border
    // and is 0 when there is none.
    const float t = mVerticalOutline ? 1.0f : (!mBorder ? 0.0f : BorderThicknessPixels());
    // The corner radius on the stroke's centre line, limited so that two corners fit on each side.
    // For h = 20, w = 100, cs = 12 and t = 2 it is min(9, 49, 11) = 9.
    const float r = std::min({(h - t) / 2.0f, (w - t) / 2.0f, cs - t / 2.0f});
    const float k = 0.45f * r;
    const float L = x + t / 2.0f;
    const float T = y + t / 2.0f;
    const float R = x + w - t / 2.0f;
    const float B = y + h - t / 2.0f;
    // Butt caps end each stroke exactly at its end point, so the separately drawn pieces meet
    // without overlapping.
    const juce::PathStrokeType stroke(t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto strokeIn = [&](const juce::Path& path, juce::Colour colour) {
        g.setColour(colour);
        g.strokePath(path, stroke);
    };
    // The gradient runs between the same two points as the arc it colours, so each end matches the
    // colour of the straight piece it joins.
    const auto strokeGradient = [&](const juce::Path& path, juce::Point<float> from, juce::Colour fromColour,
                                    juce::Point<float> to, juce::Colour toColour) {
        g.setGradientFill(juce::ColourGradient(fromColour, from, toColour, to, false));
        g.strokePath(path, stroke);
    };
    const auto line = [](float x1, float y1, float x2, float y2) {
        juce::Path p;
        p.startNewSubPath(x1, y1);
        p.lineTo(x2, y2);
        return p;
    };
    const auto arc = [](juce::Point<float> from, juce::Point<float> c1p, juce::Point<float> c2p,
                        juce::Point<float> to) {
        juce::Path p;
        p.startNewSubPath(from);
        p.cubicTo(c1p, c2p, to);
        return p;
    };

    if (mVerticalOutline) {
        // The side colour is taken from c2, not from the swapped pair, so pressing changes the top
        // and bottom but not the sides. 0xCC is 80 percent opacity.
        const juce::Colour S = c2.withAlpha(juce::uint8(0xCC));
        strokeIn(line(L + r, T, R - r, T), e);
        strokeIn(line(L + r, B, R - r, B), f);
        strokeGradient(arc({R - r, T}, {R - k, T}, {R, T + k}, {R, T + r}), {R - r, T}, e, {R, T + r}, S);
        strokeGradient(arc({L + r, T}, {L + k, T}, {L, T + k}, {L, T + r}), {L + r, T}, e, {L, T + r}, S);
        strokeIn(line(R, T + r, R, B - r), S);
        strokeIn(line(L, T + r, L, B - r), S);
        strokeGradient(arc({R, B - r}, {R, B - k}, {R - k, B}, {R - r, B}), {R, B - r}, S, {R - r, B}, f);
        strokeGradient(arc({L, B - r}, {L, B - k}, {L + k, B}, {L + r, B}), {L, B - r}, S, {L + r, B}, f);
        return;
    }

    // The outline is split where the colour changes. p1 is the top edge, top right corner and
    // right edge; p3 is the bottom edge, bottom left corner and left edge; p2 and p4 are the
    // corners that blend from one to the other.
    juce::Path p1;
    p1.startNewSubPath(L + r, T);
    p1.lineTo(R - r, T);
    p1.cubicTo(R - k, T, R, T + k, R, T + r);
    p1.lineTo(R, B - r);
    const juce::Path p2 = arc({R, B - r}, {R, B - k}, {R - k, B}, {R - r, B});
    juce::Path p3;
    p3.startNewSubPath(R - r, B);
    p3.lineTo(L + r, B);
    p3.cubicTo(L + k, B, L, B - k, L, B - r);
    p3.lineTo(L, T + r);
    const juce::Path p4 = arc({L, T + r}, {L, T + k}, {L + k, T}, {L + r, T});

    if (pressed) {
        // A closed sliver about one pixel wide along the inside of p1. Only its shadow is painted,
        // shifted one pixel left and down into the shape, and it comes before the strokes so that
        // they cover its edge.
        juce::Path shadow;
        shadow.startNewSubPath(L + r + 1.0f, T);
        shadow.lineTo(R - r, T);
        shadow.cubicTo(R - k, T, R, T + k, R, T + r);
        shadow.lineTo(R, B - r - 1.0f);
        shadow.lineTo(R - 1.0f, B - r + 2.0f);
        shadow.lineTo(R - 1.0f, T + r + 1.0f);
        shadow.cubicTo(R - k - 1.0f, T + 1.0f, R - 1.0f, T + k + 1.0f, R - r - 1.0f, T + 1.0f);
        shadow.lineTo(L + r - 2.0f, T + 1.0f);
        shadow.closeSubPath();
        juce::DropShadow(juce::Colour(0x7F000000u), 2, {-1, 1}).drawForPath(g, shadow);
    }
    strokeIn(p1, e);
    strokeGradient(p2, {R, B - r}, e, {R - r, B}, f);
    strokeIn(p3, f);
    strokeGradient(p4, {L, T + r}, f, {L + r, T}, e);
}

// One of four ways of drawing is chosen, in this order: multi-line, fitted, glow, plain. Colour,
// upper-casing, text box and rotation are prepared first and apply to all four.
void KDrawable::PaintText(juce::Graphics& g, bool ellipsis)
{
    if (mText.empty() || !mTextDisplay)
        return;
    juce::Graphics::ScopedSaveState save(g);
    const juce::Font font = GetEffectiveFont();
    g.setColour(mTextColour);
    g.setFont(font);

    std::string text = mText;
    // Only ASCII letters change. The bytes of longer UTF-8 sequences are all outside a to z, so
    // accented characters stay intact but are not upper-cased.
    if (mUpperCase == 1)
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    const juce::String shown = juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));

    const juce::Rectangle<int> box = TextBox();
    const int x = box.getX();
    const int y = box.getY();
    const int width = box.getWidth();
    const int height = box.getHeight();

    if (mTextRotation != 0.0f) {
        const float px = mRotationPivot == 1 ? static_cast<float>(x) : static_cast<float>(x + width / 2);
        const float py = mRotationPivot == 1 ? static_cast<float>(y) : static_cast<float>(y + height / 2);
        g.addTransform(juce::AffineTransform::rotation(mTextRotation, px, py));
    }

    const juce::Justification justification(mJustification);
    if (mMultiLine) {
        // The multi-line layout is built from the UTF-8 text and not yet at its final height; dy
        // moves it there while drawing.
        auto [layout, dy] = LayoutMultilineText(text, x, y, width, height, ellipsis);
        layout.draw(g, juce::AffineTransform::translation(0.0f, dy));
    } else if (mFitted) {
        juce::Font fitted = font;
        juce::GlyphArrangement layout;
        layout.addFittedText(fitted, shown, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                             static_cast<float>(height), justification, mFittedMaxLines, mFittedMinHorizontalScale);
        // Shrinks the font by 0.1 per pass until the lines fit. The lower bound of 8 guarantees an
        // end even if they never do: from 14 it takes about 60 passes.
        while (CountLines(layout) > mFittedMaxLines && fitted.getHeight() > 8.0f) {
            fitted.setHeight(std::clamp(fitted.getHeight() - 0.1f, 0.1f, 10000.0f));
            // addFittedText appends to the arrangement, so the previous attempt has to be removed
            // first.
            layout.clear();
            layout.addFittedText(fitted, shown, static_cast<float>(x), static_cast<float>(y),
                                 static_cast<float>(width), static_cast<float>(height), justification,
                                 mFittedMaxLines, mFittedMinHorizontalScale);
        }
        layout.draw(g);
    } else if (mTextGlow && mTextColour.getAlpha() != 0) {
        juce::GlyphArrangement layout;
        layout.addFittedText(font, shown, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                             static_cast<float>(height), justification, mFittedMaxLines, mFittedMinHorizontalScale);
        juce::Path glyphs;
        layout.createPath(glyphs);
        // The glow reaches as far as half the box height. The test that follows is needed because
        // StrokeFalloff divides by this value.
        const float half = static_cast<float>(height) * 0.5f;
        if (half > 0.0f)
            StrokeFalloff(g, glyphs, mTextColour.withAlpha(juce::uint8(17)), half, 1.0f);
        // StrokeFalloff ends with its own faint colour set, so the text colour must be restored
        // before the glyphs are filled.
        g.setColour(mTextColour);
        g.fillPath(glyphs);
    } else {
        g.drawText(shown, juce::Rectangle<int>(x, y, width, height), justification, ellipsis);
    }
}

// The position is in fractions of the parent and the size in fractions of the drawable. A size of
// 0 or less means the rest of the drawable after the text offset. With a parent 400 wide, mRelX
// 0.25, mTextBoxX 0.125 and a drawable 200 wide, x is 150 and the width 200 - 50 = 150; with
// mTextBoxWidth 0.5 it is 100. Fractions of a pixel are cut off.
juce::Rectangle<int> KDrawable::TextBox() const
{
    const float W = static_cast<float>(mParentWidth);
    const float H = static_cast<float>(mParentHeight);
    const float Wd = GetPixelWidth();
    const float Hd = GetPixelHeight();
    const int x = static_cast<int>((mTextBoxX + mRelX) * W);
    const int y = static_cast<int>((mTextBoxY + mRelY) * H);
    const int width = static_cast<int>(mTextBoxWidth > 0.0f ? mTextBoxWidth * Wd : Wd - W * mTextBoxX);
    const int height = static_cast<int>(mTextBoxHeight > 0.0f ? mTextBoxHeight * Hd : Hd - H * mTextBoxY);
    return {x, y, width, height};
}

// Lays the text out from a baseline of 0 and returns the vertical shift separately. Both callers
// must add dy: PaintText when drawing, GetTextBounds to its result.
std::pair<juce::GlyphArrangement, float> KDrawable::LayoutMultilineText(const std::string& text, int x, int y,
                                                                        int width, int height, bool ellipsis) const
{
    const juce::Font font = GetEffectiveFont();
    juce::GlyphArrangement layout;
    layout.addJustifiedText(font, juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size())),
                            static_cast<float>(x), 0.0f, static_cast<float>(width), juce::Justification(mJustification));

    if (ellipsis && layout.getNumGlyphs() > 0) {
        // The box bottom expressed in the layout's own coordinates, counted from the top of the
        // first glyph, because dy is not known yet.
        const float limit = layout.getGlyph(0).getTop() + static_cast<float>(height);
        int firstBelow = -1;
        for (int i = 0; i < layout.getNumGlyphs(); ++i) {
            if (layout.getGlyph(i).getBottom() > limit) {
                firstBelow = i;
                break;
            }
        }
        // Nothing is cut when all glyphs fit (-1) or when even the first one does not (0).
        if (firstBelow > 0) {
            const float dotsWidth = std::ceil(font.getStringWidthFloat("..."));
            // The rightmost position where text may end and still leave room for the dots: x = 10,
            // width 100 and dots of 12 give 98.
            const float xe = static_cast<float>(x + width) - dotsWidth;
            int last = firstBelow - 1;
            bool room = true;
            if (!(layout.getGlyph(last).getRight() < xe)) {
                room = false;
                // Walks back to a space that ends before the limit and cuts in front of it, so
                // that no word is split. The search may continue into earlier lines. If no such
                // space exists, the layout stays uncut.
                for (int j = firstBelow - 1; j >= 0; --j) {
                    const juce::PositionedGlyph& glyph = layout.getGlyph(j);
                    if (glyph.isWhitespace() && glyph.getRight() < xe) {
                        last = j - 1;
                        room = true;
                        break;
                    }
                }
            }
            // A space at index 0 or 1 sets last to -1 or 0; this test then leaves the text as it
            // is and prevents an invalid glyph index.
            if (room && last > 0) {
                const juce::PositionedGlyph& anchor = layout.getGlyph(last);
                // Copied out before the removal, since anchor refers to an element of the array
                // that is about to be changed.
                const float anchorRight = anchor.getRight();
                const float anchorBaseline = anchor.getBaselineY();
                // A count of -1 removes everything up to the end, including the lines below.
                layout.removeRangeOfGlyphs(last + 1, -1);
                // The huge width limit keeps JUCE from curtailing the dots themselves; their room
                // has already been reserved.
                layout.addCurtailedLineOfText(font, "...", anchorRight, anchorBaseline, 1.0e10f, false);
            }
        }
    }

    // Starting from an empty rectangle is fine, as JUCE's getUnion returns the other operand when
    // one is empty, so the origin does not stretch the bounds.
    juce::Rectangle<float> bounds;
    for (int i = 0; i < layout.getNumGlyphs(); ++i) {
        const juce::PositionedGlyph& glyph = layout.getGlyph(i);
        bounds = bounds.getUnion(juce::Rectangle<float>(glyph.getLeft(), glyph.getTop(), glyph.getRight() - glyph.getLeft(),
                                                        glyph.getBottom() - glyph.getTop()));
    }
    // Moves the top of the text to y, which already settles top alignment. Spare height is then
    // added in full for bottom and by half for centred: with height 50 and text 31 tall that is 19
    // or 9. Text taller than the box makes it negative, so centred text overflows at both ends.
    float dy = static_cast<float>(y) - bounds.getY();
    const int boundsHeight = static_cast<int>(bounds.getHeight());
    if ((mJustification & juce::Justification::bottom) != 0)
        dy += static_cast<float>(height - boundsHeight);
    else if ((mJustification & juce::Justification::verticallyCentred) != 0)
        dy += static_cast<float>((height - boundsHeight) / 2);
    return {std::move(layout), dy};
}

// Measures the stored text with the multi-line layout whatever mode is set, without ellipsis,
// upper-casing or rotation. Empty text gives an empty rectangle.
juce::Rectangle<float> KDrawable::GetTextBounds(int /*unused*/) const
{
    const juce::Rectangle<int> box = TextBox();
    auto [layout, dy] = LayoutMultilineText(mText, box.getX(), box.getY(), box.getWidth(), box.getHeight(), false);
    juce::Rectangle<float> bounds;
    for (int i = 0; i < layout.getNumGlyphs(); ++i) {
        const juce::PositionedGlyph& glyph = layout.getGlyph(i);
        bounds = bounds.getUnion(juce::Rectangle<float>(glyph.getLeft(), glyph.getTop(), glyph.getRight() - glyph.getLeft(),
                                                        glyph.getBottom() - glyph.getTop()));
    }
    return bounds.withY(bounds.getY() + dy);
}

} // namespace Kestova::JuceKestovaLib
