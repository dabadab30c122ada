// The multi-point editor base: the model copy, the point, segment and marker components, adding,
// removing, moving and constraining points, and the mouse interaction.

#include "jucekestovalib/src/widgets/editors/IMultiPointEnvelopeEditor.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Keeps an editable breakpoint curve in parallel arrays (positions, randomness, segment curves)
// beside matching rows of point, marker and segment components, and carries changes between them,
// the mouse and the derived editor's model. ReadAttributes has to run first because it sizes the
// arrays; UpdateAfterChildrenLoading then builds the components through RebuildFromModel. A drag
// arrives at PointDragged, passes through MovePoint and ConstrainX into the arrays, and goes on to
// UpdatePointPosition for the pixels and to PushPointToModel for storage. Array entry i belongs to
// component i, with mCount points and mCount - 1 segments, so adding or removing a point shifts
// array values while components come and go at the end of their rows.
constexpr const char* kIMultiPointEnvelopeEditorSource = "jucekestovalib/src/widgets/IMultiPointEnvelopeEditor";

// A malformed number in a plain decimal attribute is the attribute's error, not a crash.
float PlainFloat(const XmlAttribute* attribute, float fallback)
{
    if (attribute == nullptr)
        return fallback;
    const std::string text = xml_tools::AttributeText(attribute);
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // An unmoved end pointer means no number was found. Trailing text is accepted, so "12px" reads
    // as 12, while "inf", "nan" and values too large for a float fail the finite test and throw.
    if (end == text.c_str() || !std::isfinite(value))
        KESTOVA_THROW("Attribute (" + std::string(attribute->name(), attribute->name_size()) + ") is not a number: " +
                      text);
    return value;
}

} // namespace

IMultiPointEnvelopeEditor::IMultiPointEnvelopeEditor(const std::string& name) : SmartComponent(name)
{
    RegisterSignal<void(int)>("PointMoved", &mPointMovedSignal);
    // The slot captures this, which is why the destructor expires the slot connections before it
    // tears anything down.
    RegisterSlot<void(double, double)>("FollowZoom", [this](double visible, double start) { FollowZoom(visible, start); });
}

void IMultiPointEnvelopeEditor::FollowZoom(double visibleFraction, double startFraction)
{
    const juce::Component* parent = getParentComponent();
    // The negated comparisons also reject NaN, which a plain "<= 0" test would let through to the
    // division below.
    if (parent == nullptr || !(visibleFraction > 0.0) || !(visibleFraction <= 1.0) || !std::isfinite(startFraction))
        return;
    const int inset = HandleInset();
    const int window = parent->getWidth();
    // The inset is taken off before the division and added back after it, so zooming stretches the
    // time axis and not the margins. With a parent of 500, an inset of 10 and a visible fraction
    // of 0.25 the axis is 480 / 0.25 = 1920 and the editor 1940 wide.
    const int axis = juce::roundToInt(static_cast<double>(window - 2 * inset) / visibleFraction);
    if (axis <= 0)
        return;
    const int w = axis + 2 * inset;
    // The lower limit stops the right edge of the editor from coming inside the parent's. In the
    // example of 1920 a start of 0.5 gives -960, while 0.9 gives -1728 and is held at 500 - 1940 =
    // -1440.
    const int x = std::clamp(-juce::roundToInt(startFraction * static_cast<double>(axis)), window - w, 0);
    if (w != getWidth() || x != getX())
        setBounds(x, getY(), w, getHeight());
}

IMultiPointEnvelopeEditor::~IMultiPointEnvelopeEditor()
{
    ExpireSlotConnections();
    RemoveAllChildrenObjects();
}

float IMultiPointEnvelopeEditor::SizeScale() { return GetScale() * mWidgetsScale; }
int IMultiPointEnvelopeEditor::GetPointSize() { return static_cast<int>(SizeScale() * 64.0f); }

int IMultiPointEnvelopeEditor::HandleInset()
{
    if (!mHandleInset)
        return 0;
    // The outer edge of the ring a chosen point wears (wider than a hovered dot) and its outline,
    // at the reference size, scaled with the point.
    const float scale = static_cast<float>(GetPointSize()) / static_cast<float>(DraggablePoint::kReferenceSize);
    // Rounded up, so that a fraction of a pixel of the ring is not cut off at the edge.
    return static_cast<int>(std::ceil(scale * (DraggablePoint::kRingDiameter * 0.5f + 2.0f / 3.0f)));
}
int IMultiPointEnvelopeEditor::GetSegmentHandleWidth() { return static_cast<int>(SizeScale() * 26.0f); }
int IMultiPointEnvelopeEditor::GetSegmentHandleHeight() { return static_cast<int>(SizeScale() * 38.0f); }

float IMultiPointEnvelopeEditor::CurveOf(float bend) const
{
    // The inverse of BendOf: with a tension limit of 10 a bend of 5 gives 15 / 20 = 0.75, and
    // BendOf(0.75) gives 5 again. The test keeps a limit of 0 from dividing by zero.
    return mMaxTension == 0.0f ? 0.0f : (bend + mMaxTension) / (2.0f * mMaxTension);
}

DraggablePoint* IMultiPointEnvelopeEditor::GetPoint(int index) const
{
    // Null for an index out of range; SelectPoint, CentreX and the mouse forwarding rely on that
    // instead of checking the index themselves.
    return index >= 0 && index < static_cast<int>(mPoints.size()) ? mPoints[static_cast<std::size_t>(index)].get()
                                                                     : nullptr;
}

IMultiPointEnvelopeEditor::BendableSegment* IMultiPointEnvelopeEditor::GetSegment(int index) const
{
    return index >= 0 && index < static_cast<int>(mSegments.size()) ? mSegments[static_cast<std::size_t>(index)].get()
                                                                       : nullptr;
}

int IMultiPointEnvelopeEditor::CentreX(int index) const
{
    const DraggablePoint* p = GetPoint(index);
    return p == nullptr ? -1 : p->getX() + p->getWidth() / 2;
}

int IMultiPointEnvelopeEditor::CentreY(int index) const
{
    const DraggablePoint* p = GetPoint(index);
    // Half the width stands in for half the height, which holds because MakePoint and UpdateLayout
    // make the points square.
    return p == nullptr ? -1 : p->getY() + p->getWidth() / 2;
}

DraggablePoint* IMultiPointEnvelopeEditor::GetDraggedComponent(int index)
{
    // Point 0 is left out because ConstrainX pins it to the start of the time axis.
    return index > 0 && index < static_cast<int>(mPoints.size()) ? GetPoint(index) : nullptr;
}

// ---- Attributes ------------------------------------------------------------------------------------

void IMultiPointEnvelopeEditor::ReadAttributes(const ParametersAttributes&, XmlNode* node, BuilderContext& context)
{
    DraggablePoint::GetDraggablePointAttribute(*this, node, context);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    const std::string nodeName = xml_tools::NodeName(node);
    // Each lookup is given both the node and its predefined style; "segment-color" and
    // "max-points" throw when the lookup finds nothing.
    const auto find = [&](std::string_view name) { return FindAttribute(name, node, style); };
    const auto boolOf = [&](std::string_view name, bool fallback) {
        const XmlAttribute* a = find(name);
        return a != nullptr ? xml_tools::GetBoolAttribute(a, nodeName) : fallback;
    };
    const XmlAttribute* colour = find("segment-color");
    if (colour == nullptr)
        throw CException("Attribute (segment-color) required not defined", kIMultiPointEnvelopeEditorSource, 1316);
    mSegmentColour = KColour::GetColourFromAttribute(colour, context);
    const XmlAttribute* maxPoints = find("max-points");
    if (maxPoints == nullptr)
        throw CException("Attribute (max-points) required not defined", kIMultiPointEnvelopeEditorSource, 1320);
    // The limit may be an expression over the builder's constants. The range test is written so
    // that NaN fails it too, and the cast below drops any fraction, so 8.9 allows 8 points.
    const double points = ArithmeticExpression::evaluate(xml_tools::AttributeText(maxPoints), context.mConstants);
    // The model arrays are sized by it: a wild value must not allocate millions of points.
    if (!(points >= 1.0 && points <= 1024.0))
        throw CException("Attribute (max-points) out of range: " + xml_tools::AttributeText(maxPoints), kIMultiPointEnvelopeEditorSource, 1320);
    mMaxPoints = static_cast<int>(points);
    if (const XmlAttribute* a = find("min-points"))
        mMinPoints = std::clamp(static_cast<int>(PlainFloat(a, 2.0f)), 1, mMaxPoints);
    mMaxTension = std::fabs(PlainFloat(find("max-tension"), 10.0f));
    mConstrainedLastPoint = boolOf("constrained-last-point", true);
    // "pretty-alpha" counts only when "draw-alpha" is given as well; otherwise both keep their
    // defaults.
    if (find("draw-alpha") != nullptr) {
        mDrawAlpha = boolOf("draw-alpha", true);
        mPrettyAlpha = boolOf("pretty-alpha", false);
    }
    mDrawGlow = boolOf("draw-glow", true);
    mFillBottom = boolOf("fill-bottom", true);
    mBipolar = boolOf("bipolar", false);
    mWidgetsScale = std::clamp(PlainFloat(find("widgets-scale"), 1.0f), 0.05f, 20.0f);
    mHandleInset = boolOf("handle-inset", false);
    if (const XmlAttribute* a = find("set-value-on-mouse-up"))
        mSetValueOnMouseUp = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
    // The arrays get their full size once and are not resized when points come and go; mCount
    // tells how much of them is in use. N points have N - 1 segments, hence the shorter mCurves,
    // which starts out straight.
    const auto size = static_cast<std::size_t>(mMaxPoints);
    mX.assign(size, 0.0f);
    mY.assign(size, 0.0f);
    mRandomX.assign(size, 0.0f);
    mRandomY.assign(size, 0.0f);
    mCurves.assign(size > 0 ? size - 1 : 0, 0.5f);
}

// ---- Components ------------------------------------------------------------------------------------

std::unique_ptr<DraggablePoint> IMultiPointEnvelopeEditor::MakePoint(int index)
{
    auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(index), this, index, juce::Point<int>());
    const int ps = GetPointSize();
    point->setSize(ps, ps);
    point->UpdateLayout();
    point->setEnabled(mEditable);
    // addChildComponent leaves the visible flag as it is, so an editor that is not editable gets
    // its points hidden. The returned pointer is the owner; the parent only refers to the
    // component.
    point->setVisible(mEditable);
    addChildComponent(*point);
    return point;
}

std::unique_ptr<RandomnessMarker> IMultiPointEnvelopeEditor::MakeMarker(int index)
{
    auto marker = std::make_unique<RandomnessMarker>("RandMarker " + std::to_string(index), index, juce::Point<int>());
    marker->setSize(getWidth() / 4, getHeight() / 2);
    marker->SetColour(mSegmentColour);
    marker->SetPointSize(GetPointSize());
    addAndMakeVisible(*marker);
    return marker;
}

void IMultiPointEnvelopeEditor::AddSegmentComponent(int index)
{
    std::unique_ptr<BendableSegment> segment = CreateSegment("Segment " + std::to_string(index), index);
    segment->setSize(GetSegmentHandleWidth(), GetSegmentHandleHeight());
    segment->setEnabled(mEditable);
    segment->setVisible(mEditable);
    addChildComponent(*segment);
    // Sent behind its siblings so that a point overlapping a bend handle is drawn over it and gets
    // the mouse first.
    segment->toBack();
    mSegments.push_back(std::move(segment));
}

void IMultiPointEnvelopeEditor::RemoveAllChildrenObjects()
{
    // The components leave the parent before the vectors that own them are cleared.
    for (auto& p : mPoints)
        removeChildComponent(p.get());
    for (auto& m : mMarkers)
        removeChildComponent(m.get());
    for (auto& s : mSegments)
        removeChildComponent(s.get());
    mPoints.clear();
    mMarkers.clear();
    mSegments.clear();
}

std::unique_ptr<IMultiPointEnvelopeEditor::BendableSegment> IMultiPointEnvelopeEditor::CreateSegment(
    const std::string& name, int index)
{
    return std::make_unique<BendableSegment>(name, *this, index);
}

void IMultiPointEnvelopeEditor::UpdateMarker(int index)
{
    // Does nothing while randomness is off or the marker does not exist, so callers may call it
    // for any point without a test of their own.
    if (!mShowRandomness || index < 0 || index >= static_cast<int>(mMarkers.size()))
        return;
    RandomnessMarker& marker = *mMarkers[static_cast<std::size_t>(index)];
    marker.SetRandomness(mRandomX[static_cast<std::size_t>(index)], mRandomY[static_cast<std::size_t>(index)]);
    marker.repaint();
}

// ---- Building from the model -----------------------------------------------------------------------

void IMultiPointEnvelopeEditor::UpdateAfterChildrenLoading()
{
    // The rebuild on load is told not to write the held last point back, so opening an editor does
    // not by itself push that point to the model.
    mHeightAtLoad = getHeight();
    RebuildFromModel(false);
}

void IMultiPointEnvelopeEditor::RebuildFromModel(bool writeBackLastPoint)
{
    if (mX.empty())
        return; // the attributes were never read
    // The model's count is first raised to the minimum and then capped at the maximum, so the cap
    // wins. A model with 0 points and a minimum of 2 still gives two points, whose values are
    // asked from the model like the others.
    mCount = std::clamp(std::max(GetModelPointCount(), mMinPoints), 0, mMaxPoints);
    RemoveAllChildrenObjects();
    const int w = getWidth();
    const int h = getHeight();
    for (int i = 0; i < mCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        mPoints.push_back(MakePoint(i));
        if (mShowRandomness) {
            mMarkers.push_back(MakeMarker(i));
            mRandomX[k] = GetModelRandomnessX(i);
            mRandomY[k] = GetModelRandomnessY(i);
            UpdateMarker(i);
        }
        const float previousX = mX[k];
        mY[k] = GetModelPointY(i);
        const bool heldLast = mConstrainedLastPoint && i == mCount - 1;
        // A constrained last point sits at 1.0 whatever the model answers; with writeBackLastPoint
        // the model is told so further down.
        mX[k] = heldLast ? 1.0f : GetModelPointX(i);
        const int inset = HandleInset();
        const int px = heldLast ? w - inset
                                : inset + static_cast<int>(previousX * static_cast<float>(w - 2 * inset));
        // Only a provisional place: the loop over UpdatePointPosition at the end sets the final
        // centre, once all points and curves are loaded.
        mPoints.back()->SetCentre(px, static_cast<int>(16.0f + (1.0f - mY[k]) * static_cast<float>(h - 32)));
    }
    for (int i = 0; i + 1 < mCount; ++i) {
        AddSegmentComponent(i);
        mCurves[static_cast<std::size_t>(i)] = GetModelSegmentCurve(i);
    }
    if (writeBackLastPoint && mConstrainedLastPoint && mCount > 0)
        PushPointToModel(mCount - 1);
    SelectPoint(0, true);
    for (int i = 0; i < mCount; ++i)
        UpdatePointPosition(i);
    for (int i = 0; i + 1 < mCount; ++i)
        UpdateSegmentHandle(i);
}

void IMultiPointEnvelopeEditor::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g); // the background
    PaintEnvelope(g);
}

void IMultiPointEnvelopeEditor::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    const int ps = GetPointSize();
    for (auto& p : mPoints) {
        // Resizing keeps the top left corner and so moves the centre: going from 64 to 128 pixels
        // shifts it by 32. The positions are therefore worked out again after all sizes are set.
        p->setBounds(p->getX(), p->getY(), ps, ps);
        p->UpdateLayout();
    }
    for (auto& s : mSegments)
        s->setSize(GetSegmentHandleWidth(), GetSegmentHandleHeight());
    for (auto& m : mMarkers) {
        m->setSize(getWidth() / 4, getHeight() / 2);
        m->SetPointSize(ps);
        m->repaint();
    }
    for (int i = 0; i < mCount; ++i)
        UpdatePointPosition(i);
    for (int i = 0; i + 1 < mCount; ++i)
        UpdateSegmentHandle(i);
}

void IMultiPointEnvelopeEditor::UpdatePointPosition(int index)
{
    if (index < 0 || index > mCount - 1 || index >= static_cast<int>(mPoints.size()))
        return;
    // Pixels are derived from the arrays here and not the other way round. The first point and a
    // constrained last point are pinned to the ends of the time axis, so their x does not depend
    // on XToPixel. Signal, listeners, marker and path all follow after the centre is set, so they
    // see the new place.
    const int y = YToPixel(index);
    int x = 0;
    if (index == 0)
        x = HandleInset();
    else if (index == mCount - 1 && mConstrainedLastPoint)
        x = getWidth() - HandleInset();
    else
        x = XToPixel(index);
    DraggablePoint& point = *mPoints[static_cast<std::size_t>(index)];
    point.SetCentre(x, y);
    mPointMovedSignal(index);
    for (PointListener* listener : mPointListeners)
        listener->PointMoved(point, index);
    if (mShowRandomness && index < static_cast<int>(mMarkers.size())) {
        mMarkers[static_cast<std::size_t>(index)]->SetCentre({x, y});
        UpdateMarker(index);
    }
    UpdatePath();
}

void IMultiPointEnvelopeEditor::UpdatePointPositionsFrom(int index)
{
    for (int i = std::max(index, 0); i < mCount; ++i)
        UpdatePointPosition(i);
}

void IMultiPointEnvelopeEditor::UpdateSegmentHandlesFrom(int index)
{
    if (index < 0 || index + 1 >= mCount)
        return;
    const int segments = mCount - 1;
    // The loop runs one step past the last segment and the remainder wraps it to 0, so the first
    // handle is refreshed as well. With 5 points and index 2 the order is 2, 3, 0.
    for (int i = index; i <= segments; ++i)
        UpdateSegmentHandle(i % segments);
}

void IMultiPointEnvelopeEditor::EmitPointMoved(int index) { mPointMovedSignal(index); }

void IMultiPointEnvelopeEditor::PushAllToModel(int fromIndex)
{
    for (int i = std::max(fromIndex, 0); i <= mCount - 2; ++i) {
        PushPointToModel(i);
        PushSegmentCurveToModel(i);
        PushRandomnessToModel(i);
    }
    // The last point starts no segment, so it is pushed apart from the loop and without a curve.
    // It goes out even when fromIndex lies past the end, as after removing the last point.
    if (mCount > 0) {
        PushPointToModel(mCount - 1);
        PushRandomnessToModel(mCount - 1);
    }
}

void IMultiPointEnvelopeEditor::CommitPointAdded(int index)
{
    // The derived editor's hook comes first, then the count, then the values from the new index
    // on, so the model hears of its new size before it receives entries for it. CommitPointRemoved
    // keeps the same order.
    OnPointAdded(index);
    PushPointCountToModel();
    PushAllToModel(index);
}

void IMultiPointEnvelopeEditor::CommitPointRemoved(int index)
{
    OnPointRemoved(index);
    PushPointCountToModel();
    PushAllToModel(index);
}

void IMultiPointEnvelopeEditor::UpdateCurveFromSegment(int index)
{
    // The segment check also guards the array access, since a segment exists only for an index
    // that has a curve entry.
    if (BendableSegment* segment = GetSegment(index))
        mCurves[static_cast<std::size_t>(index)] = CurveOf(segment->GetBend());
}

void IMultiPointEnvelopeEditor::SetBipolar(bool on)
{
    if (on == mBipolar)
        return;
    mBipolar = on;
    UpdatePath();
}

// ---- Editing ----------------------------------------------------------------------------------------

int IMultiPointEnvelopeEditor::FindSegmentAt(int x) const
{
    // Works on the component centres, which must be up to date. With centres at 10, 50 and 90 an x
    // of 60 gives 1, 5 gives -1, and exactly 50 gives 1, the segment to its right.
    for (int i = 0; i < mCount; ++i) {
        if (x < CentreX(i))
            return i - 1;
    }
    return mCount - 1;
}

int IMultiPointEnvelopeEditor::ConstrainX(int index, int x, bool shiftHeld)
{
    const int inset = HandleInset();
    const int w = getWidth() - inset;
    if (index < 1)
        return inset;
    int bound = 0;
    if (index == mCount - 1) {
        if (mConstrainedLastPoint)
            return w;
        bound = w;
    } else if (shiftHeld) {
        // With shift the following points move along, so the limit is the end of the axis instead
        // of the next point. Once the last point already stands at that end there is no room to
        // push, and the next point is the limit again.
        bound = CentreX(mCount - 1) == w ? CentreX(index + 1) : w;
    } else {
        bound = CentreX(index + 1);
    }
    if (x >= bound)
        return bound;
    // Neighbours may share a pixel but not cross. Between neighbours at 40 and 90 an x of 120
    // gives 90, 20 gives 40, and 60 stays.
    return std::max(x, CentreX(index - 1));
}

void IMultiPointEnvelopeEditor::MovePoint(int x, int y, int index, bool pushToModel, bool shiftHeld)
{
    if (index < 0 || index >= mCount)
        return;
    // Pushing the following points needs a last point that can move, so shift is ignored while it
    // is constrained.
    const bool shift = shiftHeld && !mConstrainedLastPoint;
    const auto k = static_cast<std::size_t>(index);
    const int cx = ConstrainX(index, x, shift);
    const float old = mX[k];
    const float m = PixelToX(cx, index - 1);
    // A pixel converted back to a model value can land slightly below the left neighbour's stored
    // value; the maximum keeps the array from running backwards there.
    mX[k] = index == 0 ? m : std::max(m, mX[k - 1]);
    const float delta = m - old;
    mY[k] = std::clamp(PixelToY(ConstrainY(index, y)), 0.0f, 1.0f);
    UpdatePointPosition(index);
    EmitPointMoved(index);
    // The centres compared here include the move just made by UpdatePointPosition. A point pressed
    // against its left neighbour does not drag the others along.
    if (shift && index > 0 && CentreX(index - 1) < CentreX(index)) {
        for (int i = index + 1; i < mCount; ++i) {
            const auto j = static_cast<std::size_t>(i);
            // The followers shift by the same amount, each kept between the one before it and 1.0.
            // Moving a point from 0.30 to 0.40 takes followers at 0.50 and 0.95 to 0.60 and 1.0,
            // so the spacing shrinks at the end. Going left to right matters, as each limit uses
            // the value just updated.
            mX[j] = std::clamp(mX[j] + delta, mX[j - 1], 1.0f);
            PushPointToModel(i);
            EmitPointMoved(i);
        }
        UpdatePointPositionsFrom(index);
        UpdateSegmentHandlesFrom(index);
    }
    if (pushToModel)
        PushPointToModel(index);
}

int IMultiPointEnvelopeEditor::AddPoint(int x, int y, float curveBefore, float curveAfter, bool commit)
{
    if (mCount >= mMaxPoints)
        return -1;
    // Looked up before the new component joins the row, because its centre is not set yet and
    // would confuse the search.
    const int s = FindSegmentAt(x);
    const int r = s + 1;
    ++mCount;
    // The new component goes to the end of the row even when the point belongs in the middle. The
    // values shift instead, so each component keeps the index it was made with.
    mPoints.push_back(MakePoint(mCount - 1));
    mPoints.back()->setVisible(mEditable);
    if (mShowRandomness)
        mMarkers.push_back(MakeMarker(mCount - 1));
    if (mCount >= 2)
        AddSegmentComponent(mCount - 2);
    if (r < mCount - 1) {
        // Runs downwards so that no value is overwritten before it has been copied. Inserting at r
        // = 2 among 4 points copies entry 3 to 4, then 2 to 3. Curves c0, c1, c2 become c0, c1,
        // c1, c2, and the two in the middle are then replaced by curveBefore and curveAfter.
        for (int j = mCount - 2; j >= r; --j) {
            const auto a = static_cast<std::size_t>(j);
            mX[a + 1] = mX[a];
            mY[a + 1] = mY[a];
            mRandomX[a + 1] = mRandomX[a];
            mRandomY[a + 1] = mRandomY[a];
            // At j = 0 there is no curve to the left, and a - 1 would wrap round as an unsigned
            // index.
            if (j >= 1 && a < mCurves.size())
                mCurves[a] = mCurvesEnabled ? mCurves[a - 1] : 0.5f;
        }
    }
    const auto rk = static_cast<std::size_t>(r);
    mX[rk] = PixelToX(x, s);
    mY[rk] = std::clamp(PixelToY(y), 0.0f, 1.0f);
    mRandomX[rk] = 0.0f;
    mRandomY[rk] = 0.0f;
    UpdateMarker(r);
    // A point left of the first has no segment before it (s is -1), and a point in the last array
    // slot has none after it; both tests keep the write inside mCurves.
    if (s >= 0 && s < mMaxPoints - 1)
        mCurves[static_cast<std::size_t>(s)] = curveBefore;
    if (r < mMaxPoints - 1)
        mCurves[rk] = curveAfter;
    for (PointListener* listener : mPointListeners)
        listener->PointAdded(r);
    // Starts one point before the new one, because the segment that ends at the new point has
    // changed its shape too.
    UpdatePointPositionsFrom(std::max(s, 0));
    UpdateSegmentHandlesFrom(std::max(s, 0));
    if (commit)
        CommitPointAdded(r);
    return r;
}

void IMultiPointEnvelopeEditor::RemovePoint(int index, bool commit)
{
    if (mCount <= mMinPoints || index < 0 || index > mCount - 1)
        return;
    if (index == mCount - 1 && (mConstrainedLastPoint || !CanRemoveLastPoint()))
        return;
    // All listeners are asked before anything changes, so a refusal leaves the arrays and
    // components as they were.
    for (PointListener* listener : mPointListeners) {
        if (!listener->CanRemovePoint(index))
            return;
    }
    for (int j = index; j <= mCount - 2; ++j) {
        const auto a = static_cast<std::size_t>(j);
        mX[a] = mX[a + 1];
        mY[a] = mY[a + 1];
        mRandomX[a] = mRandomX[a + 1];
        mRandomY[a] = mRandomY[a + 1];
    }
    // The segment that began at the removed point disappears, and the one before it now reaches to
    // the next point. Removing point 2 of 5 turns curves c0, c1, c2, c3 into c0, c1, c3.
    for (int i = index; i <= mCount - 3; ++i)
        mCurves[static_cast<std::size_t>(i)] = mCurves[static_cast<std::size_t>(i) + 1];
    // The values have already moved down, so the spare component is the last one, whichever point
    // was removed.
    removeChildComponent(mPoints.back().get());
    mPoints.pop_back();
    if (!mSegments.empty()) {
        removeChildComponent(mSegments.back().get());
        mSegments.pop_back();
    }
    if (mShowRandomness && !mMarkers.empty()) {
        removeChildComponent(mMarkers.back().get());
        mMarkers.pop_back();
    }
    --mCount;
    // Both indices could now lie past the end of the row, so they fall back to the first point.
    if (mSelected >= mCount)
        mSelected = 0;
    if (mRemembered >= mCount)
        mRemembered = 0;
    if (index > 0) {
        UpdatePointPositionsFrom(index - 1);
        UpdateSegmentHandlesFrom(index - 1);
    }
    UpdatePath();
    if (commit)
        CommitPointRemoved(index);
}

void IMultiPointEnvelopeEditor::SetPointCount(int n)
{
    n = std::clamp(n, 0, mMaxPoints);
    if (n == mCount || mX.empty())
        return;
    const int half = GetPointSize() / 2;
    const int inset = HandleInset();
    const int w = getWidth();
    const int h = getHeight();
    const auto pixelY = [&](float y) { return static_cast<int>((1.0f - y) * static_cast<float>(h - 2 * half)) + half; };
    if (n > mCount) {
        float before = mCount > 0 ? GetModelSegmentCurve(mCount - 1) : 0.5f;
        for (int o = mCount; o < n; ++o) {
            const float after = o < mMaxPoints - 1 ? GetModelSegmentCurve(o) : 0.5f;
            // Not committed, since the values come from the model and must not be written back
            // halfway through. AddPoint picks the slot from the pixel x, so the order and rounding
            // here are settled by the reload below.
            AddPoint(inset + static_cast<int>(GetModelPointX(o) * static_cast<float>(w - 2 * inset)), pixelY(GetModelPointY(o)), before,
                     after, false);
            before = after;
        }
    } else {
        // Starts at the last point but one and goes down, so the end point survives: from 6 points
        // to 3 it removes 4, 3 and 2. RemovePoint may refuse, so the count can stay above n, and
        // the reload below goes by mCount.
        for (int removals = mCount - n, i = mCount - 2; removals > 0 && i >= 0; --removals, --i)
            RemovePoint(i, false);
    }
    for (int i = 0; i < mCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        mX[k] = GetModelPointX(i);
        mY[k] = GetModelPointY(i);
        mRandomX[k] = GetModelRandomnessX(i);
        mRandomY[k] = GetModelRandomnessY(i);
        UpdateMarker(i);
        mPoints[k]->SetCentre(static_cast<int>(mX[k] * static_cast<float>(w)), pixelY(mY[k]));
    }
    for (int i = 0; i + 1 < mCount; ++i)
        mCurves[static_cast<std::size_t>(i)] = GetModelSegmentCurve(i);
    for (int i = 0; i < mCount; ++i)
        UpdatePointPosition(i);
    for (int i = 0; i + 1 < mCount; ++i)
        UpdateSegmentHandle(i);
}

void IMultiPointEnvelopeEditor::SelectPoint(int index, bool)
{
    if (index < 0 || index >= mCount)
        return;
    // The old ring is cleared before the new one is set, so selecting the point that is already
    // selected leaves its ring on. The old point may be gone after a rebuild, hence the null
    // check.
    if (DraggablePoint* previous = GetPoint(mSelected)) {
        previous->SetRing(false);
        if (mShowRandomness && mSelected < static_cast<int>(mMarkers.size()))
            mMarkers[static_cast<std::size_t>(mSelected)]->SetHighlighted(false);
    }
    mSelected = index;
    if (DraggablePoint* point = GetPoint(index)) {
        point->SetRing(true);
        if (mShowRandomness && index < static_cast<int>(mMarkers.size()))
            mMarkers[static_cast<std::size_t>(index)]->SetHighlighted(true);
    }
}

void IMultiPointEnvelopeEditor::SetEditable(bool on)
{
    mEditable = on;
    for (auto& p : mPoints) {
        p->setEnabled(on);
        p->setVisible(on);
    }
    for (auto& s : mSegments) {
        s->setEnabled(on);
        s->setVisible(on);
    }
    for (auto& m : mMarkers) {
        m->setEnabled(on);
        m->setVisible(on);
    }
}

// ---- Mouse ------------------------------------------------------------------------------------------

void IMultiPointEnvelopeEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!mEditable || !e.mods.isLeftButtonDown() || mCount >= mMaxPoints)
        return;
    const int x = e.getPosition().x;
    const int s = FindSegmentAt(x);
    // The part left of the click keeps the bend of the segment it splits; the part to the right
    // starts straight.
    const float before = s >= 0 && s < mCount - 1 ? mCurves[static_cast<std::size_t>(s)] : 0.5f;
    const int r = AddPoint(x, e.getPosition().y, before, 0.5f, true);
    mDraggedNewPoint = r;
    if (DraggablePoint* point = GetPoint(r)) {
        SelectPoint(r, true);
        // The press landed on the editor, so JUCE keeps sending the drag and release of this
        // gesture here and not to the new point. mouseDrag and mouseUp pass them on through
        // mDraggedNewPoint, in the point's own coordinates.
        point->mouseDown(e.getEventRelativeTo(point));
    }
}

void IMultiPointEnvelopeEditor::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (DraggablePoint* point = mDraggedNewPoint >= 0 ? GetPoint(mDraggedNewPoint) : nullptr)
        point->mouseDrag(e.getEventRelativeTo(point));
}

void IMultiPointEnvelopeEditor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (!mEditable)
        return;
    if (DraggablePoint* point = mDraggedNewPoint >= 0 ? GetPoint(mDraggedNewPoint) : nullptr)
        point->mouseUp(e.getEventRelativeTo(point));
    mDraggedNewPoint = -1;
}

void IMultiPointEnvelopeEditor::PointPressed(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // Leaving a point selects mRemembered again. Entering point 4 with point 2 selected remembers
    // 2, so the ring returns to 2 on exit; a press replaces that with 4, and the ring then stays
    // there.
    mRemembered = index;
    if (index > 0 && index < mCount && e.mods.isRightButtonDown())
        mDeleteOnRelease = true;
}

void IMultiPointEnvelopeEditor::PointDragged(DraggablePoint&, int index, juce::Point<int> position,
                                            const juce::MouseEvent& e)
{
    MovePoint(position.x, position.y, index, !mSetValueOnMouseUp, e.mods.isShiftDown());
    // Taken after the move, so the recorded x is the constrained place of the point and not the
    // raw mouse position.
    SetLastDrag(XToPixel(index), index, e);
    // Iterates over a copy, so a callback that adds or removes listeners does not disturb the
    // loop.
    const std::set<ISmartComponentListener*> listeners = GetListeners();
    for (ISmartComponentListener* listener : listeners)
        listener->onSmartComponentMouseDrag(this, e);
}

void IMultiPointEnvelopeEditor::PointReleased(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // The held-back value has to go out before a removal, because afterwards the index may stand
    // for the next point.
    if (mSetValueOnMouseUp)
        PushPointToModel(index);
    if (mDeleteOnRelease) {
        mDeleteOnRelease = false;
        RemovePoint(index, true);
    }
    const std::set<ISmartComponentListener*> listeners = GetListeners();
    for (ISmartComponentListener* listener : listeners)
        listener->onSmartComponentMouseUp(this, e);
}

void IMultiPointEnvelopeEditor::PointDoubleClicked(DraggablePoint&, int index, const juce::MouseEvent&)
{
    if (index < 0 || index >= mCount)
        return;
    // The resting level is the middle for a bipolar curve and the bottom otherwise. It is pushed
    // at once, even when drags wait for the mouse release.
    mY[static_cast<std::size_t>(index)] = mBipolar ? 0.5f : 0.0f;
    PushPointToModel(index);
    UpdatePointPosition(index);
    EmitPointMoved(index);
}

void IMultiPointEnvelopeEditor::PointEntered(DraggablePoint&, int index, const juce::MouseEvent&)
{
    mRemembered = mSelected;
    SelectPoint(index, true);
}

void IMultiPointEnvelopeEditor::PointExited(DraggablePoint&, int, const juce::MouseEvent&)
{
    SelectPoint(mRemembered, true);
}

} // namespace Kestova::JuceKestovaLib
