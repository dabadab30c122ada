// How a multi-point editor draws its curve: the path through the point centres (bent segments
// sampled once per pixel column with the exponential shape), the clipped path for a partly
// visible editor, the glowing stroke and the fill, the bend handles and the randomness markers.

#include "basictools/strings/NumberFormat.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/widgets/editors/IMultiPointEnvelopeEditor.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// UpdatePath draws a bend smaller than this, in either direction, as one straight line instead of
// sampling it column by column.
constexpr float kStraightBend = 0.0001f;

// Turns an opacity of 0 to 1 into a byte. The two early returns keep the cast within range, and
// the factor just below 256 gives the 256 byte values nearly equal shares: 0.5 gives 127.998,
// which is cut to 127, and a value just under 1 still gives 255.
std::uint8_t AlphaByte(float a)
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(a * 255.996f);
}

} // namespace

// ---- The path ---------------------------------------------------------------------------------------

void IMultiPointEnvelopeEditor::UpdatePath()
{
    // With no points the previous path stays in mEnvelopePath; it is not cleared. PaintEnvelope
    // makes its own check of mCount before it draws.
    if (mCount == 0 || mPoints.empty())
        return;
    const int half = GetPointSize() / 2;
    const float height = static_cast<float>(getHeight());
    // The level the fill is closed against. With a height of 200 and a point size of 10 it is 100
    // for a bipolar editor, 200 when the fill reaches the bottom, and otherwise 195, the centre
    // height of a point resting on the lower edge.
    const float yb = mBipolar ? height / 2.0f : (mFillBottom ? height : height - static_cast<float>(half));
    juce::Path path;
    // The path starts 5 pixels left of the component and ends 5 pixels right of it, so that at
    // normal scale the vertical closing lines are stroked out of sight.
    path.startNewSubPath(-5.0f, yb);
    path.lineTo(-5.0f, static_cast<float>(CentreY(0)));
    path.lineTo(static_cast<float>(CentreX(0)), static_cast<float>(CentreY(0)));
    int last = 0;
    // Both limits are checked because a segment needs a point at each end, and mCount may differ
    // from the number of point components.
    for (int i = 0; i + 1 < mCount && i + 1 < static_cast<int>(mPoints.size()); ++i) {
        const float x0 = static_cast<float>(CentreX(i));
        const float y0 = static_cast<float>(CentreY(i));
        const float x1 = static_cast<float>(CentreX(i + 1));
        const float y1 = static_cast<float>(CentreY(i + 1));
        const BendableSegment* segment = GetSegment(i);
        // The handle's own bend wins over the stored curve, so the path follows the handle where
        // one exists. The clamp covers stored curves beyond the allowed tension.
        const float b =
            std::clamp(segment != nullptr ? segment->GetBend() : BendOf(mCurves[static_cast<std::size_t>(i)]),
                       -mMaxTension, mMaxTension);
        // A negative centre ends the curve early. The variable last still names the last point
        // reached, and the tail below runs level from that point to the right edge.
        if (x0 < 0.0f || x1 < 0.0f)
            break;
        // Points sharing one x need no sampling and are joined by a vertical line. Otherwise the
        // loop takes one sample per pixel: x0 = 10 and x1 = 13 give three.
        if (x0 != x1 && std::fabs(b) >= kStraightBend) {
            for (float x = x0; x < x1; x += 1.0f)
                path.lineTo(x + 1.0f, ExpInterpolate(x0, y0, x1, y1, x, b));
        }
        // Drawn for straight and bent segments alike, so each segment ends exactly on its point
        // whatever the last sample was.
        path.lineTo(x1, y1);
        last = i + 1;
    }
    path.lineTo(static_cast<float>(getWidth()) + 5.0f, static_cast<float>(CentreY(last)));
    path.lineTo(static_cast<float>(getWidth()) + 5.0f, yb);
    // An unchanged path causes neither a repaint nor a step of mPathChanges, so this method can be
    // called freely, as UpdateSegmentHandle does on every drag step.
    if (path == mEnvelopePath)
        return;
    mEnvelopePath = path;
    ++mPathChanges;
    repaint();
}

// Puts the handle halfway along its segment, at the height of the curve there, and then rebuilds
// the path. The bend comes from mCurves, not from the handle, whose own bend is overwritten near
// the end. A handle that has just changed its bend must therefore get it into mCurves first, which
// is why its mouse methods call UpdateCurveFromSegment before this.
void IMultiPointEnvelopeEditor::UpdateSegmentHandle(int index)
{
    // Segment i joins points i and i + 1, so with four points the valid indices are 0 to 2.
    if (index < 0 || index + 1 >= mCount) {
        std::cout << "out of bounds dragging" << std::endl;
        return;
    }
    BendableSegment* segment = GetSegment(index);
    if (segment == nullptr || index + 1 >= static_cast<int>(mPoints.size()))
        return;
    const float b = BendOf(mCurves[static_cast<std::size_t>(index)]);
    const float x0 = static_cast<float>(CentreX(index));
    const float y0 = static_cast<float>(CentreY(index));
    const float x1 = static_cast<float>(CentreX(index + 1));
    const float y1 = static_cast<float>(CentreY(index + 1));
    const float mid = (x0 + x1) / 2.0f;
    const float y = b != 0.0f ? ExpInterpolate(x0, y0, x1, y1, mid, b) : (y0 + y1) / 2.0f;
    const int left = static_cast<int>(mid - static_cast<float>(GetSegmentHandleWidth()) * 0.5f);
    const int top = static_cast<int>(y - static_cast<float>(GetSegmentHandleHeight()) * 0.5f);
    segment->setTopLeftPosition(left, top);
    // The bend must be set before UpdatePath, which prefers the handle's value to the one in
    // mCurves.
    segment->SetBend(std::clamp(b, -mMaxTension, mMaxTension));
    UpdatePath();
}

// Copies the part of the path that lies between the left and right edges of the area, cutting
// lines where they cross an edge. The top and bottom of the area are not used. It relies on the
// points running from left to right, as UpdatePath lays them out, because the first point beyond
// the right edge ends the walk.
juce::Path IMultiPointEnvelopeEditor::BuildClippedPath(juce::Rectangle<int> area, const juce::Path& path, bool bipolar,
                                                       int height, bool fillBottom) const
{
    const float x = static_cast<float>(area.getX());
    const float right = static_cast<float>(area.getRight());
    const int half = const_cast<IMultiPointEnvelopeEditor*>(this)->GetPointSize() / 2;
    const float baseline = bipolar ? static_cast<float>(height) / 2.0f
                                   : static_cast<float>(fillBottom ? height : height - half);
    juce::Path out;
    out.startNewSubPath(bipolar ? x - 5.0f : -5.0f, baseline);
    bool open = true;
    float lx = 0.0f;
    float ly = 0.0f;
    // Height at which the line from the last point to (ax, ay) crosses a vertical edge. From (90,
    // 40) to (110, 60) with the edge at 100 it is 40 + 20 * 10 / 20 = 50. Equal x values return
    // early, since the division would be by zero.
    const auto at = [&](float ax, float ay, float edge) {
        return lx == ax ? ly : ly + (ay - ly) * (edge - lx) / (ax - lx);
    };
    juce::Path::Iterator it(path);
    // A break inside the switch leaves just the switch, so this flag is what stops the loop.
    bool ended = false;
    while (!ended && it.next()) {
        switch (it.elementType) {
        case juce::Path::Iterator::startNewSubPath:
            if (it.x1 > right) {
                ended = true;
                break;
            }
            if (it.x1 >= x) {
                out.startNewSubPath(it.x1, it.y1);
                open = true;
            }
            lx = it.x1;
            ly = it.y1;
            break;
        case juce::Path::Iterator::lineTo:
            if (it.x1 > right) {
                if (open) {
                    // A single line may span the whole area, and then it has to be cut at the left
                    // edge as well as at the right one.
                    if (lx < x)
                        out.lineTo(x, at(it.x1, it.y1, x));
                    out.lineTo(right, at(it.x1, it.y1, right));
                    // The height at the right edge is kept in ly so that the tail after the loop
                    // goes on level from there.
                    ly = at(it.x1, it.y1, right);
                }
                ended = true;
                break;
            }
            // A line ending left of the area adds nothing, but its end is still remembered below
            // as the start of the next one. The crossing height has to be worked out before lx and
            // ly are replaced.
            if (it.x1 >= x) {
                const float ey = at(it.x1, it.y1, x);
                if (!open) {
                    out.startNewSubPath(x, ey);
                    open = true;
                } else if (lx < x) {
                    out.lineTo(x, ey);
                }
                out.lineTo(it.x1, it.y1);
            }
            lx = it.x1;
            ly = it.y1;
            break;
        case juce::Path::Iterator::closePath:
            out.closeSubPath();
            open = false;
            break;
        default:
            break; // curve elements are not part of an envelope path
        }
    }
    if (!open)
        return out;
    out.lineTo(right + 5.0f, ly);
    out.lineTo(right + 5.0f, baseline);
    return out;
}

void IMultiPointEnvelopeEditor::PaintEnvelope(juce::Graphics& g)
{
    if (mCount == 0)
        return;
    // Line widths follow the height of the editor: loaded at 200 pixels and now 300 high, r is
    // 1.5, the stroke 4.5 pixels and the glow 36.
    const float r = mHeightAtLoad > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mHeightAtLoad) : 1.0f;
    if (mBipolar && getWidth() > 0) {
        g.setColour(mPrettyAlpha ? GetBorderColour().withAlpha(static_cast<std::uint8_t>(0x33)) : mSegmentColour);
        g.fillRect(0, getHeight() / 2, getWidth(), 1);
    }
    // The clip is widened by the reach of the stroke or glow, because a curve lying just outside
    // the clip can still colour pixels inside it.
    const float grow = mDrawGlow ? 24.0f * r : 3.0f * r;
    const int g2 = static_cast<int>(std::ceil(grow));
    const juce::Rectangle<int> clip = g.getClipBounds();
    const juce::Rectangle<int> visible(clip.getX() - g2, clip.getY() - g2, std::max(0, clip.getWidth() + 2 * g2),
                                       std::max(0, clip.getHeight() + 2 * g2));
    // With r = 1 the glow widens the clip by 24 pixels, which takes in the path's 5 pixel overhang
    // at the sides. Without glow it is widened by 3, so a clipped copy is drawn even when the clip
    // is the whole component.
    const juce::Rectangle<int> bounds = mEnvelopePath.getBounds().getSmallestIntegerContainer();
    const juce::Path path = visible.contains(bounds)
                                ? mEnvelopePath
                                : BuildClippedPath(visible, mEnvelopePath, mBipolar, getHeight(), mFillBottom);
    if (mDrawGlow) {
        KLookAndFeel::GetInstance()->StrokePathWithGlow(g, path, 3.0f * r, 24.0f * r, mSegmentColour);
    } else {
        g.setColour(mSegmentColour);
        g.strokePath(path, juce::PathStrokeType(3.0f * r, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (mDrawAlpha) {
        const juce::Colour fill = mSegmentColour.withAlpha(AlphaByte(mFillAlpha));
        if (!mPrettyAlpha) {
            g.setColour(fill);
        } else if (mBipolar) {
            // The fill colour stands at both the top and the bottom and fades to nothing at the
            // middle line, from which a bipolar curve departs.
            juce::ColourGradient gradient(fill, 0.0f, 0.0f, fill, 0.0f, static_cast<float>(getHeight()), false);
            gradient.addColour(0.5, mSegmentColour.withAlpha(static_cast<std::uint8_t>(0)));
            g.setGradientFill(gradient);
        } else {
            g.setGradientFill(juce::ColourGradient(fill, 0.0f, 0.0f, mSegmentColour.withAlpha(static_cast<std::uint8_t>(0)),
                                                   0.0f, static_cast<float>(getHeight()) * 0.9f, false));
        }
        g.fillPath(path);
    }
}

// ---- The bend handle ------------------------------------------------------------------------------

IMultiPointEnvelopeEditor::BendableSegment::BendableSegment(const std::string& name, IMultiPointEnvelopeEditor& editor,
                                                            int index)
    : SmartComponent(name), mEditor(editor), mIndex(index)
{
    setSize(26, 38);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    juce::MouseInputSource source = e.source;
    source.enableUnboundedMouseMovement(true);
    // mouseDrag works with the change since the previous event, so each press has to start again
    // from zero.
    mLastDragOffset = 0.0f;
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const float d = static_cast<float>(juce::roundToInt(e.position.y - e.mouseDownPosition.y));
    // Just the step since the last event is applied, because mBend already holds the earlier ones.
    // Pressing or releasing Ctrl during a drag thus changes the speed from there on without making
    // the bend jump.
    const float p = mLastDragOffset;
    mLastDragOffset = d;
    const float sensitivity = e.mods.isCtrlDown() || e.mods.isRightButtonDown() ? kFineSensitivity : kSensitivity;
    const DraggablePoint* left = mEditor.GetPoint(mIndex);
    const DraggablePoint* right = mEditor.GetPoint(mIndex + 1);
    const int yl = left != nullptr ? left->getY() : 0;
    const int yr = right != nullptr ? right->getY() : 0;
    // The sign turns with the slope of the segment: when the left point is higher on screen,
    // dragging down lowers the bend, otherwise it raises it. A missing neighbour counts as y = 0.
    const float g = yl < yr ? (d - p) / sensitivity : (p - d) / sensitivity;
    // The bend moves in a logarithmic domain through 0: b + 1 (or 1 - b) scales by e^-g (e^g).
    const float b = mBend;
    // From b = 1 a step of g = 0.5 gives 2 * e^-0.5 - 1, about 0.21; from b = -1 it gives 1 - 2 *
    // e^0.5, about -2.30. Choosing the branch by sign keeps the argument of log1p at zero or
    // above.
    const float next = b >= 0.0f ? std::expm1(std::log1p(b) - g) : -std::expm1(std::log1p(-b) + g);
    const float t = mEditor.GetMaxTension();
    mBend = std::clamp(next, -t, t);
    mEditor.UpdateCurveFromSegment(mIndex);
    mEditor.UpdateSegmentHandle(mIndex);
    // The model is written either on each drag step or once in mouseUp, depending on this setting.
    if (!mEditor.GetSetValueOnMouseUp())
        mEditor.PushSegmentCurveToModel(mIndex);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    juce::MouseInputSource source = e.source;
    source.enableUnboundedMouseMovement(false);
    // Unbounded movement can leave the pointer far from the handle, so it is put back on the
    // handle's centre.
    source.setScreenPosition(getScreenBounds().getCentre().toFloat());
    if (mEditor.GetSetValueOnMouseUp())
        mEditor.PushSegmentCurveToModel(mIndex);
}

// Makes the segment straight again. The model is written at once, whatever GetSetValueOnMouseUp
// says.
void IMultiPointEnvelopeEditor::BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    mBend = 0.0f;
    mEditor.UpdateCurveFromSegment(mIndex);
    mEditor.UpdateSegmentHandle(mIndex);
    mEditor.PushSegmentCurveToModel(mIndex);
    mEditor.UpdatePath();
}

void IMultiPointEnvelopeEditor::BendableSegment::PaintContent(juce::Graphics& g)
{
    juce::Colour c = mEditor.GetSegmentColour();
    if (!isMouseOverOrDragging())
        c = c.withAlpha(static_cast<std::uint8_t>(127));
    // Moves a channel two sevenths of the way to white: 115 becomes 255 - 140 * 5 / 7 = 155, and
    // 255 stays as it is.
    const auto lighten = [](std::uint8_t v) { return static_cast<std::uint8_t>(255 - (255 - v) * 5 / 7); };
    const juce::Colour fill(lighten(c.getRed()), lighten(c.getGreen()), lighten(c.getBlue()), c.getAlpha());
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // The gap between the two arrows. At the constructor's size of 26 by 38 it is 8 pixels, which
    // leaves 15 for each arrow.
    const float m = w * 0.30769232f;
    const float o = (h - m) / 2.0f;
    juce::Path arrows;
    arrows.addTriangle(w / 2.0f, 0.0f, 0.8f * w, o, 0.2f * w, o);
    arrows.addTriangle(0.2f * w, o + m, 0.8f * w, o + m, w / 2.0f, h);
    g.setColour(fill);
    g.fillPath(arrows);
}

// ---- The randomness marker ------------------------------------------------------------------------

RandomnessMarker::RandomnessMarker(const std::string& name, int index, juce::Point<int> centre)
    : SmartComponent(name), mIndex(index)
{
    // Clicks pass through the marker to whatever lies beneath it.
    setInterceptsMouseClicks(false, false);
    SetCentre(centre);
}

void RandomnessMarker::SetCentre(juce::Point<int> centre)
{
    // The position is worked out from the present size, so after a resize SetCentre has to be
    // called again to keep the marker centred.
    setTopLeftPosition(centre.x - getWidth() / 2, centre.y - getHeight() / 2);
}

void RandomnessMarker::SetHighlighted(bool on)
{
    if (mHighlighted == on)
        return;
    mHighlighted = on;
    repaint();
}

void RandomnessMarker::PaintContent(juce::Graphics& g)
{
    if (mRandomX == 0.0f && mRandomY == 0.0f)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float ps = static_cast<float>(mPointSize);
    const juce::Colour colour = mColour.withAlpha(mHighlighted ? 0.5f : 0.3f);
    const juce::Point<float> centre(w / 2.0f, h / 2.0f);
    // Fills a shape running from the tip to an arc of the point's circle, then turns the same
    // shape about the centre and fills it again, so one call marks both directions of an axis.
    const auto wedge = [&](juce::Point<float> tip, float fromDeg, float toDeg, float turn) {
        juce::Path p;
        p.startNewSubPath(tip);
        p.addCentredArc(centre.x, centre.y, ps / 2.0f, ps / 2.0f, 0.0f, juce::degreesToRadians(fromDeg),
                        juce::degreesToRadians(toDeg), false);
        p.closeSubPath();
        g.setGradientFill(juce::ColourGradient(colour, centre, colour.withAlpha(0.0f), tip, false));
        g.fillPath(p);
        p.applyTransform(juce::AffineTransform::rotation(turn, centre.x, centre.y));
        g.fillPath(p);
    };
    // A wedge is drawn when the spread is larger than the point itself. With h = 100 and mRandomY
    // = 0.5 the tip is at y = 25, and the turned copy reaches 75.
    if (h * mRandomY > ps)
        wedge({w / 2.0f, (h - h * mRandomY) / 2.0f}, -45.0f, 45.0f, juce::MathConstants<float>::pi);
    if (w * mRandomX > ps)
        wedge({(w - w * mRandomX) / 2.0f, h / 2.0f}, -135.0f, -45.0f, juce::MathConstants<float>::pi);
}

} // namespace Kestova::JuceKestovaLib
