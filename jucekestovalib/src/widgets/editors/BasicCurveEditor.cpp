// The basic curve editor: points kept in x order between their neighbours, the polyline (or the
// gapped pieces of it) and the area under it.

#include "jucekestovalib/src/widgets/editors/BasicCurveEditor.h"

#include "jucekestovalib/src/graphics/KLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

namespace {

// True exactly when the attribute reads as the decimal integer 1.
bool BasicCurveEditorOneFlag(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = xml_tools::FindAttribute(node, name);
    return attribute != nullptr && std::atoi(xml_tools::AttributeText(attribute).c_str()) == 1;
}

// A missing attribute gives 0, and so does text that atoi finds no number in. An element without
// "gap-size" therefore gets an unbroken polyline.
int IntegerAttribute(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = xml_tools::FindAttribute(node, name);
    return attribute != nullptr ? std::atoi(xml_tools::AttributeText(attribute).c_str()) : 0;
}

} // namespace

BasicCurveEditor::BasicCurveEditor(const std::string& name, bool seqXAxisConstraint, bool firstXAxisFixed,
                                   bool lastXAxisFixed, int gapSize)
    : SmartComponent(name)
    , mSeqXAxisConstraint(seqXAxisConstraint)
    , mFirstXAxisFixed(firstXAxisFixed)
    , mLastXAxisFixed(lastXAxisFixed)
    , mGapSize(gapSize)
{
}

BasicCurveEditor::~BasicCurveEditor() { ClearPoints(); }

std::unique_ptr<BasicCurveEditor> BasicCurveEditor::Create(const XmlNode* node, const std::string& name)
{
    // The editor is returned without any points. They are made in UpdateAfterChildrenLoading,
    // because their size and limits depend on the editor's bounds.
    auto editor = std::make_unique<BasicCurveEditor>(name, BasicCurveEditorOneFlag(node, "seqxaxisconstraint"),
                                                     BasicCurveEditorOneFlag(node, "firstxaxisfixed"), BasicCurveEditorOneFlag(node, "lastxaxisfixed"),
                                                     IntegerAttribute(node, "gap-size"));
    editor->SetHandleInset(BasicCurveEditorOneFlag(node, "handle-inset"));
    return editor;
}

void BasicCurveEditor::ClearPoints()
{
    // Each component is unparented while it still exists; the deque owns the points and destroys
    // them only at the clear below.
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
}

int BasicCurveEditor::ScaledPointSize() const
{
    // Multiplying before dividing keeps the integer result close: size 50, loaded at height 100
    // and now at 150, gives 75. Until a reference height is recorded, the unscaled size is used.
    return mReferenceHeight > 0 ? mPointSize * getHeight() / mReferenceHeight : mPointSize;
}

int BasicCurveEditor::InsetFor(int pointSize) const
{
    if (!mHandleInset)
        return 0;
    // A hovered dot's diameter and its outline's half, at the reference size, scaled with the point.
    const float scale = static_cast<float>(pointSize) / static_cast<float>(DraggablePoint::kReferenceSize);
    // Rounding up means the margin is never smaller than the scaled radius plus outline. A point
    // exactly kReferenceSize wide has scale 1 and keeps half the hover diameter plus one pixel.
    return static_cast<int>(std::ceil(scale * (DraggablePoint::kHoverDiameter * 0.5f + 1.0f)));
}

int BasicCurveEditor::HandleInset() const
{
    // The first point stands for all of them, since UpdateLayout gives every point the same size.
    // With no points yet, the size the next one would get is used instead.
    return InsetFor(mPoints.empty() ? ScaledPointSize() : mPoints.front()->getWidth());
}

juce::Point<int> BasicCurveEditor::PlaceToPixel(float x, float y) const
{
    const int inset = HandleInset();
    // Pixel y grows downwards, hence 1 - y. In a 200 by 100 editor without inset, the place (0.25,
    // 0.75) becomes pixel (50, 25). Fractions are cut off, so converting there and back can shift
    // a place by part of a pixel.
    return {inset + static_cast<int>(static_cast<float>(getWidth() - 2 * inset) * x),
            inset + static_cast<int>(static_cast<float>(getHeight() - 2 * inset) * (1.0f - y))};
}

std::pair<float, float> BasicCurveEditor::PixelToPlace(juce::Point<int> centre) const
{
    const int inset = HandleInset();
    // At least 1, so that an editor no larger than its two margins does not cause a division by
    // zero.
    const float w = static_cast<float>(std::max(getWidth() - 2 * inset, 1));
    const float h = static_cast<float>(std::max(getHeight() - 2 * inset, 1));
    return {static_cast<float>(centre.x - inset) / w, 1.0f - static_cast<float>(centre.y - inset) / h};
}

void BasicCurveEditor::UpdateAfterChildrenLoading()
{
    // The reference height and the point size must be set before ResetPoints, because AddPoint
    // sizes its points from both. mLastBounds is the baseline the first UpdateLayout scales from.
    mReferenceHeight = getHeight();
    mLastBounds = getBounds();
    const juce::Image image = GetImage("bg-image");
    mPointSize = image.isValid() ? image.getHeight() : kDefaultPointSize;
    ResetPoints();
}

void BasicCurveEditor::ResetPoints()
{
    ClearPoints();
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    // The constraints bring the two provisional positions into range. With both ends fixed and no
    // inset, a 200 by 100 editor ends up with (0, 1) and (200, 0).
    ConstrainAllPoints();
}

// Neither constrains the new point nor rebuilds the paths; callers follow up with
// ConstrainAllPoints, which does both.
int BasicCurveEditor::AddPoint(float x, float y)
{
    const int count = GetPointCount();
    const int d = ScaledPointSize();
    auto point = std::make_unique<DraggablePoint>(getName().toStdString() + std::to_string(count), this, count,
                                                  juce::Point<int>(0, 0));
    point->setSize(d, d);
    point->SetCentre(static_cast<int>(x), static_cast<int>(y));
    point->AddImage("bg-image", GetBackgroundImageName(), false);
    point->AddImage("bg-image-hover", GetImageFileName("bg-image-hover"), false);
    point->setVisible(true);
    addAndMakeVisible(point.get());
    const int tx = static_cast<int>(x);
    // The search stops at the first centre strictly further right, so a point with an equal x goes
    // after the existing one. With centres at 0, 40 and 100, x 40.7 is cut to 40 and the new point
    // takes index 2.
    const auto at = std::find_if(mPoints.begin(), mPoints.end(), [tx](const auto& p) { return p->GetCentre().x > tx; });
    const auto inserted = mPoints.insert(at, std::move(point));
    // Every point's stored index must equal its place in the deque, and an insertion shifts all
    // those behind it.
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->SetIndex(static_cast<int>(i));
    return static_cast<int>(inserted - mPoints.begin());
}

void BasicCurveEditor::RemovePoint(int index)
{
    if (index <= 0 || index >= GetPointCount() - 1)
        return;
    removeChildComponent(mPoints[static_cast<std::size_t>(index)].get());
    mPoints.erase(mPoints.begin() + index);
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->SetIndex(static_cast<int>(i));
    RebuildPaths();
}

void BasicCurveEditor::ConstrainPoint(int index, int x, int y)
{
    const int count = GetPointCount();
    if (index < 0 || index >= count)
        return;
    const int inset = HandleInset();
    const int left = inset;
    // In an editor narrower than its two margins, the right limit collapses onto the left one
    // instead of passing it.
    const int right = std::max(getWidth() - inset, left);
    int lo = left;
    int hi = right;
    if (index == 0) {
        // A fixed end has equal lower and upper limits, so it can move only vertically. A free end
        // may travel as far as its neighbour.
        hi = mFirstXAxisFixed ? left : (count > 1 ? GetPointCentre(1).x : right);
    } else if (index == count - 1) {
        lo = mLastXAxisFixed ? right : GetPointCentre(index - 1).x;
    } else {
        lo = GetPointCentre(index - 1).x;
        hi = GetPointCentre(index + 1).x;
    }
    // Neighbours may share an x but never swap: between centres at 40 and 100, a requested 130
    // becomes 100. This only moves the point; the paths stay stale until RebuildPaths.
    x = std::min(std::max(x, lo), hi);
    y = std::min(std::max(y, inset), std::max(getHeight() - inset, inset));
    mPoints[static_cast<std::size_t>(index)]->SetCentre(x, y);
}

void BasicCurveEditor::ConstrainAllPoints()
{
    for (int i = 0; i < GetPointCount(); ++i) {
        const juce::Point<int> centre = GetPointCentre(i);
        ConstrainPoint(i, centre.x, centre.y);
    }
    RebuildPaths();
}

bool BasicCurveEditor::BuildCurvePaths(const std::vector<juce::Point<int>>& centres, int width, int height, int gap,
                                       juce::Path& stroke, juce::Path& fill)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (gap > 0) {
        // Collected in a local path, so that returning false leaves the caller's stroke and fill
        // untouched.
        juce::Path pieces;
        bool any = false;
        for (std::size_t k = 0; k + 1 < centres.size(); ++k) {
            const float dx = static_cast<float>(centres[k + 1].x - centres[k].x);
            const float dy = static_cast<float>(centres[k + 1].y - centres[k].y);
            const float length = std::sqrt(dx * dx + dy * dy);
            // Coinciding points have no direction, and the divisions below would be by zero.
            if (length == 0.0f)
                continue;
            const float ux = static_cast<float>(gap) * dx / length;
            const float uy = static_cast<float>(gap) * dy / length;
            // Both ends are pulled in along the segment. From (0, 0) to (30, 40) the length is 50,
            // so a gap of 5 gives offsets 3 and 4 and a piece from (3, 4) to (27, 36).
            pieces.startNewSubPath(static_cast<float>(static_cast<int>(static_cast<float>(centres[k].x) + ux)),
                                   static_cast<float>(static_cast<int>(static_cast<float>(centres[k].y) + uy)));
            pieces.lineTo(static_cast<float>(static_cast<int>(static_cast<float>(centres[k + 1].x) - ux)),
                          static_cast<float>(static_cast<int>(static_cast<float>(centres[k + 1].y) - uy)));
            any = true;
        }
        if (!any)
            return false;
        stroke = pieces;
    } else {
        stroke.clear();
        for (std::size_t k = 0; k < centres.size(); ++k) {
            const auto p = centres[k].toFloat();
            if (k == 0)
                stroke.startNewSubPath(p);
            else
                stroke.lineTo(p);
        }
    }
    fill.clear();
    if (!centres.empty()) {
        // The area runs level from the left edge to the first point and from the last point to the
        // right edge. It ignores the gap, so the fill stays continuous under a broken stroke.
        fill.startNewSubPath(0.0f, h);
        fill.lineTo(0.0f, static_cast<float>(centres.front().y));
        for (const auto& c : centres)
            fill.lineTo(c.toFloat());
        fill.lineTo(w, static_cast<float>(centres.back().y));
        fill.lineTo(w, h);
        fill.closeSubPath();
    }
    return true;
}

void BasicCurveEditor::RebuildPaths()
{
    std::vector<juce::Point<int>> centres;
    for (int i = 0; i < GetPointCount(); ++i)
        centres.push_back(GetPointCentre(i));
    // The gap scales with the height: 6 at a reference of 100 becomes 9 at 150. A small gap can be
    // cut to 0 in a shrunken editor, which then draws the unbroken polyline.
    const int gap = mGapSize > 0 && mReferenceHeight > 0
                        ? static_cast<int>(static_cast<float>(mGapSize * getHeight()) / static_cast<float>(mReferenceHeight))
                        : mGapSize;
    // When no piece is left, the previous paths stay in place and no repaint is requested.
    if (!BuildCurvePaths(centres, getWidth(), getHeight(), gap, mStrokePath, mFillPath))
        return;
    repaint();
}

void BasicCurveEditor::PaintCurve(juce::Graphics& g, const juce::Path& stroke, const juce::Path& fill,
                                  juce::Colour colour, float scale, int height)
{
    KLookAndFeel::GetInstance()->StrokePathWithGlow(g, stroke, 3.0f * scale, 30.0f * scale, colour);
    // Half the curve colour's own alpha, so 255 gives 128. The gradient spans the whole editor
    // height, so the tint at a given height does not depend on the curve's shape.
    const int alpha = std::min(255, static_cast<int>(std::lround(colour.getAlpha() * 0.5)));
    const float h = static_cast<float>(height);
    juce::ColourGradient gradient(colour.withAlpha(static_cast<juce::uint8>(0)), 0.0f, h,
                                  colour.withAlpha(static_cast<juce::uint8>(alpha)), 0.0f, 0.0f, false);
    g.setGradientFill(gradient);
    g.fillPath(fill);
}

void BasicCurveEditor::PaintContent(juce::Graphics& g)
{
    const float s = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    PaintCurve(g, mStrokePath, mFillPath, GetForegroundColour(), s, getHeight());
}

void BasicCurveEditor::UpdateLayout()
{
    if (mPoints.empty() || mReferenceHeight <= 0)
        return;
    int e = static_cast<int>(static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight)
                             * static_cast<float>(mPointSize));
    // Odd sizes grow to the next even one, so half the size is a whole pixel: 50 at half the
    // reference height gives 25, then 26.
    if (e % 2 != 0)
        e += e > 0 ? 1 : -1;
    // Each centre keeps its place on the axes, which run inside the inset of the points' size.
    const int oldInset = InsetFor(mPoints.front()->getWidth());
    // Computed from the new size directly, because HandleInset would still read the points' old
    // width here.
    const int newInset = InsetFor(e);
    const float oldWidth = static_cast<float>(std::max(mLastBounds.getWidth() - 2 * oldInset, 1));
    const float oldHeight = static_cast<float>(std::max(mLastBounds.getHeight() - 2 * oldInset, 1));
    const float newWidth = static_cast<float>(getWidth() - 2 * newInset);
    const float newHeight = static_cast<float>(getHeight() - 2 * newInset);
    for (auto& point : mPoints) {
        // Position and width are read before setSize, as the old centre is derived from them.
        // Without insets, a centre at 50 of 200 pixels moves to 75 when the width becomes 300.
        const int oldX = point->getX();
        const int oldY = point->getY();
        const int oldW = point->getWidth();
        point->setSize(e, e);
        const int cx = newInset + static_cast<int>(static_cast<float>(oldX + oldW / 2 - oldInset) / oldWidth * newWidth);
        const int cy = newInset + static_cast<int>(static_cast<float>(oldY + oldW / 2 - oldInset) / oldHeight * newHeight);
        point->SetCentre(cx, cy);
    }
    mLastBounds = getBounds();
    ConstrainAllPoints();
}

void BasicCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (e.mods.isLeftButtonDown() && static_cast<unsigned>(GetPointCount()) < mMaxPoints) {
        mDraggedPointIndex = AddPoint(e.position.x, e.position.y);
        // The press is handed on so that the new point can start its own drag. When the maximum is
        // reached no point is added, and mDraggedPointIndex stays -1.
        GetPoint(mDraggedPointIndex).mouseDown(e);
        ConstrainAllPoints();
    }
}

void BasicCurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // JUCE keeps sending a gesture to the component that was pressed, here the editor, so drags
    // must be passed to the new point by hand. The range check covers gestures that added none.
    if (mDraggedPointIndex >= 0 && mDraggedPointIndex < GetPointCount())
        GetPoint(mDraggedPointIndex).mouseDrag(e);
}

void BasicCurveEditor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    mDraggedPointIndex = -1;
}

void BasicCurveEditor::PointDragged(DraggablePoint& /*point*/, int index, juce::Point<int> position,
                                    const juce::MouseEvent& /*e*/)
{
    if (index > GetPointCount())
        return;
    // Limiting x to the neighbours keeps the deque in x order during a drag, so no renumbering is
    // needed.
    ConstrainPoint(index, position.x, position.y);
    RebuildPaths();
}

void BasicCurveEditor::PointPressed(DraggablePoint& /*point*/, int index, juce::Point<int> /*position*/,
                                    const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && index < GetPointCount()) {
        RemovePoint(index);
        RebuildPaths();
    }
}

} // namespace Kestova::JuceKestovaLib
