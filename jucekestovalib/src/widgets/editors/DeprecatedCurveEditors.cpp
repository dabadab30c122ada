// The older curve editors: points by their top-left corners, their constraints and parameters,
// and the velocity lines over the curve.

#include "jucekestovalib/src/widgets/editors/DeprecatedCurveEditors.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/widgets/editors/BasicCurveEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Keeps an ordered row of draggable point components and draws a curve through their centres, with
// fading lines for incoming velocities on top. The points are the only store of the curve: their
// pixel corners are converted to and from fractions of the editor, with y turned over for
// parameters. Mouse events reach a point first, which passes them to the editor by index; the
// editor constrains the point, rebuilds the paths, and the velocity variant then writes the curve
// to its parameters. Changes from the parameters come back through UpdateViewFromModel. Indices
// must match the order from left to right, so insertion and removal renumber the points.
constexpr const char* kDeprecatedCurveEditorsSource = "jucekestovalib/src/widgets/DeprecatedCurveEditors";

// True only when the text parses to the number 1; a missing attribute, "0" and "true" all give
// false.
bool DeprecatedCurveEditorsOneFlag(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = xml_tools::FindAttribute(node, name);
    return attribute != nullptr && std::atoi(xml_tools::AttributeText(attribute).c_str()) == 1;
}

float DeprecatedCurveEditorsUnit(float v)
{
    // The comparison is written so that NaN fails it and becomes 0, which std::clamp would not do.
    return v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
}

} // namespace

// ---- The point ----------------------------------------------------------------------------------

DeprecatedBasicCurveEditor::DeprecatedBasicPoint::DeprecatedBasicPoint(const std::string& name,
                                                                       DeprecatedBasicCurveEditor* editor, int index)
    : SmartComponent(name), mEditor(editor), mIndex(index)
{
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseEnter(const juce::MouseEvent&) { repaint(); }
void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseExit(const juce::MouseEvent&) { repaint(); }

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDown(const juce::MouseEvent& e)
{
    // Drags are measured from this corner, so it has to be taken before the point moves.
    mPressTopLeft = getPosition();
    mEditor->PointPressed(mIndex, e);
    mPressed = true;
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // The offset covers the whole drag since the press, not the last event, so rounding does not
    // add up: a corner at 40 with an offset of 12.6 goes to 53. This clamp only holds the corner
    // within the editor's size; ConstrainPoint narrows it further by point size and neighbours.
    const juce::Point<float> offset = e.position - e.mouseDownPosition;
    const int x = std::clamp(mPressTopLeft.x + juce::roundToInt(offset.x), 0, mEditor->getWidth());
    const int y = std::clamp(mPressTopLeft.y + juce::roundToInt(offset.y), 0, mEditor->getHeight());
    mEditor->PointDragged(mIndex, {x, y});
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseUp(const juce::MouseEvent&) { mPressed = false; }

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::PaintContent(juce::Graphics& g)
{
    // The hover image stands for the pressed state here; if it is missing the point is painted as
    // usual.
    const juce::Image hover = mPressed ? GetImage("bg-image-hover") : juce::Image();
    if (hover.isValid()) {
        g.drawImage(hover, getLocalBounds().toFloat());
        return;
    }
    SmartComponent::PaintContent(g);
}

// ---- The basic editor ---------------------------------------------------------------------------

DeprecatedBasicCurveEditor::DeprecatedBasicCurveEditor(const std::string& name, bool seqXAxisConstraint,
                                                       bool firstXAxisFixed, bool lastXAxisFixed, int gapSize)
    : SmartComponent(name)
    , mSeqXAxisConstraint(seqXAxisConstraint)
    , mFirstXAxisFixed(firstXAxisFixed)
    , mLastXAxisFixed(lastXAxisFixed)
    , mGapSize(gapSize)
{
}

DeprecatedBasicCurveEditor::~DeprecatedBasicCurveEditor() { ClearPoints(); }

// mPoints owns the components while the parent only refers to them, so each is detached before it
// is freed.
void DeprecatedBasicCurveEditor::ClearPoints()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
}

// The point size follows the editor's height: size 10 at a reference height of 200 becomes 15 at
// height 300. Before the load step the reference is 0 and the unscaled size is returned instead of
// dividing by it.
int DeprecatedBasicCurveEditor::ScaledPointSize() const
{
    return mReferenceHeight > 0 ? mPointSize * getHeight() / mReferenceHeight : mPointSize;
}

// Fractions span the editor less one point size, so a point at 1 touches the far edge without
// leaving the editor. With width 210 and size 10, u = 0.5 gives x = 100. v grows downwards.
juce::Point<int> DeprecatedBasicCurveEditor::TopLeftOf(float u, float v) const
{
    const int d = ScaledPointSize();
    return {static_cast<int>(static_cast<float>(getWidth() - d) * u),
            static_cast<int>(static_cast<float>(getHeight() - d) * v)};
}

juce::Point<int> DeprecatedBasicCurveEditor::CentreOf(int index) const
{
    const auto& p = *mPoints[static_cast<std::size_t>(index)];
    return {p.getX() + p.getWidth() / 2, p.getY() + p.getHeight() / 2};
}

void DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading()
{
    // Reference height and point size must be set before ResetPoints, which sizes and places the
    // new points with them.
    mReferenceHeight = getHeight();
    mLastBounds = getBounds();
    const juce::Image image = GetImage("bg-image");
    mPointSize = image.isValid() ? image.getHeight() : kDefaultPointSize;
    ResetPoints();
}

// Starts again with the rising diagonal: one point at the bottom left, one at the top right.
void DeprecatedBasicCurveEditor::ResetPoints()
{
    ClearPoints();
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    ConstrainAllPoints();
}

// Creates a point at the given fractions and inserts it in order of x. It neither constrains the
// point nor rebuilds the paths, so callers do this after their last insertion.
void DeprecatedBasicCurveEditor::AddPoint(float u, float v)
{
    const int count = GetPointCount();
    const int d = ScaledPointSize();
    auto point = std::make_unique<DeprecatedBasicPoint>(getName().toStdString() + std::to_string(count), this, count);
    const juce::Point<int> at = TopLeftOf(u, v);
    point->setBounds(at.x, at.y, d, d);
    point->AddImage("bg-image", GetBackgroundImageName(), false);
    point->AddImage("bg-image-hover", GetImageFileName("bg-image-hover"), false);
    addAndMakeVisible(point.get());
    // The new point goes before the first one strictly to its right, so it follows points with the
    // same x: among corners 0, 50 and 200 a new 50 gets index 2.
    const auto found = std::find_if(mPoints.begin(), mPoints.end(), [&](const auto& p) { return p->getX() > at.x; });
    mPoints.insert(found, std::move(point));
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->mIndex = static_cast<int>(i);
}

void DeprecatedBasicCurveEditor::RemovePoint(int index)
{
    // The two end points cannot be removed, which keeps at least one segment in the curve; indices
    // out of range are ignored by the same test.
    if (index <= 0 || index >= GetPointCount() - 1)
        return;
    removeChildComponent(mPoints[static_cast<std::size_t>(index)].get());
    mPoints.erase(mPoints.begin() + index);
    // Points report their events by index, so those behind the gap must be renumbered.
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->mIndex = static_cast<int>(i);
    RebuildPaths();
}

// Keeps a point between its neighbours' corners, so the order in mPoints survives a drag; sharing
// a neighbour's x is allowed. Between neighbours at 40 and 90 a request for 120 ends at 90. It
// moves the component only and leaves the paths to the caller.
void DeprecatedBasicCurveEditor::ConstrainPoint(int index, int x, int y)
{
    const int count = GetPointCount();
    if (index < 0 || index >= count)
        return;
    const int d = ScaledPointSize();
    int lo = 0;
    int hi = getWidth() - d;
    // The end points have one neighbour each. If its x is fixed the range shrinks to a single
    // value, so the point can move only up and down.
    if (index == 0) {
        hi = mFirstXAxisFixed ? 0 : (count > 1 ? TopLeft(1).x : hi);
    } else if (index == count - 1) {
        lo = mLastXAxisFixed ? getWidth() - d : TopLeft(index - 1).x;
    } else {
        lo = TopLeft(index - 1).x;
        hi = TopLeft(index + 1).x;
    }
    // The upper limit is applied last, so it wins if the limits ever cross.
    x = std::min(std::max(x, lo), hi);
    y = std::min(std::max(y, 0), getHeight() - d);
    mPoints[static_cast<std::size_t>(index)]->setTopLeftPosition(x, y);
}

// Goes from left to right, so each point is held against a left neighbour that is already settled.
// The paths are rebuilt once, after the last move.
void DeprecatedBasicCurveEditor::ConstrainAllPoints()
{
    for (int i = 0; i < GetPointCount(); ++i) {
        const juce::Point<int> at = TopLeft(i);
        ConstrainPoint(i, at.x, at.y);
    }
    RebuildPaths();
}

void DeprecatedBasicCurveEditor::RebuildPaths()
{
    std::vector<juce::Point<int>> centres;
    for (int i = 0; i < GetPointCount(); ++i)
        centres.push_back(CentreOf(i));
    // A positive gap grows with the height like the points do: 4 at a reference of 100 becomes 6
    // at height 150. Zero and negative gaps are passed on as they are.
    const int gap = mGapSize > 0 && mReferenceHeight > 0
                        ? static_cast<int>(static_cast<float>(mGapSize * getHeight()) / static_cast<float>(mReferenceHeight))
                        : mGapSize;
    if (BasicCurveEditor::BuildCurvePaths(centres, getWidth(), getHeight(), gap, mStrokePath, mFillPath))
        repaint();
}

void DeprecatedBasicCurveEditor::PaintContent(juce::Graphics& g)
{
    const float s = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    BasicCurveEditor::PaintCurve(g, mStrokePath, mFillPath, GetForegroundColour(), s, getHeight());
}

void DeprecatedBasicCurveEditor::UpdateLayout()
{
    // A resize before the load step has neither points nor a reference height to work from.
    if (mPoints.empty() || mReferenceHeight <= 0)
        return;
    int e = static_cast<int>(static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight)
                             * static_cast<float>(mPointSize));
    // An odd size goes to the next even one, 9 to 10, so that half of it is a whole pixel and
    // CentreOf is exact.
    if (e % 2 != 0)
        e += e > 0 ? 1 : -1;
    // Positions are scaled from the bounds of the last layout: x = 50 at width 200 becomes 75 at
    // width 300. The lower limit of 1 avoids dividing by zero after an empty layout.
    const float oldWidth = static_cast<float>(std::max(mLastBounds.getWidth(), 1));
    const float oldHeight = static_cast<float>(std::max(mLastBounds.getHeight(), 1));
    for (auto& point : mPoints) {
        point->setTopLeftPosition(static_cast<int>(static_cast<float>(point->getX()) / oldWidth * static_cast<float>(getWidth())),
                                  static_cast<int>(static_cast<float>(point->getY()) / oldHeight * static_cast<float>(getHeight())));
        point->setSize(e, e);
    }
    // Must follow the loop, which still needs the old bounds, and is the base for the next resize.
    mLastBounds = getBounds();
    ConstrainAllPoints();
}

void DeprecatedBasicCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Only the left button adds a point, and only below the maximum; the test for empty protects
    // front() below.
    if (e.mods.isLeftButtonDown() && static_cast<unsigned>(GetPointCount()) < mMaxPoints && !mPoints.empty()) {
        const float s = static_cast<float>(mPoints.front()->getWidth());
        const float w = std::max(static_cast<float>(getWidth()) - s, 1.0f);
        const float h = std::max(static_cast<float>(getHeight()) - s, 1.0f);
        // Turns the press into fractions such that the new point's centre lies under the mouse.
        // With width 210 and size 10 a press at 105 gives 100 / 200 = 0.5, which TopLeftOf puts
        // back at corner 100, centre 105.
        AddPoint((e.position.x - s / 2.0f) / w, (e.position.y - s / 2.0f) / h);
        mModified = true;
        ConstrainAllPoints();
    }
}

void DeprecatedBasicCurveEditor::PointDragged(int index, juce::Point<int> position)
{
    if (index > GetPointCount())
        return;
    ConstrainPoint(index, position.x, position.y);
    RebuildPaths();
}

// A right press deletes the point it hits, except the two ends, which RemovePoint refuses.
void DeprecatedBasicCurveEditor::PointPressed(int index, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && index < GetPointCount()) {
        RemovePoint(index);
        RebuildPaths();
    }
}

// ---- The velocity editor ------------------------------------------------------------------------

DeprecatedVelocityCurveEditor::DeprecatedVelocityCurveEditor(const std::string& name,
                                                             IParameterControllerGenerator* generator,
                                                             const std::vector<std::uint32_t>& paramIds,
                                                             bool seqXAxisConstraint, bool firstXAxisFixed,
                                                             bool lastXAxisFixed, int gapSize)
    : DeprecatedBasicCurveEditor(name, seqXAxisConstraint, firstXAxisFixed, lastXAxisFixed, gapSize)
    , IViewControlled(generator, this, paramIds)
{
    // The ids must come as kVelocities velocities, one point count, then pairs of x and y. The
    // size is checked against the minimum first, so the unsigned subtraction after it cannot wrap.
    if (paramIds.size() < static_cast<std::size_t>(kVelocities) + 1 || (paramIds.size() - kVelocities - 1) % 2 != 0)
        throw CException("Velocity curve editor - Wrong number of curve parameters", kDeprecatedCurveEditorsSource, __LINE__);
    mVelocityParamIds.assign(paramIds.begin(), paramIds.begin() + kVelocities);
    mPointCountParamId = paramIds[kVelocities];
    for (std::size_t i = kVelocities + 1; i + 1 < paramIds.size(); i += 2)
        mCurvePointParamIds.emplace_back(paramIds[i], paramIds[i + 1]);
    // Each point needs its own pair of parameters, so the number of pairs limits the points.
    mMaxPoints = static_cast<unsigned>(mCurvePointParamIds.size());
}

DeprecatedVelocityCurveEditor::~DeprecatedVelocityCurveEditor() { stopTimer(); }

std::unique_ptr<DeprecatedVelocityCurveEditor> DeprecatedVelocityCurveEditor::Create(XmlNode* node,
                                                                                     const std::string& name,
                                                                                     BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlAttribute* gap = xml_tools::FindAttribute(node, "gap-size");
    return std::make_unique<DeprecatedVelocityCurveEditor>(
        name, context.mGenerator, parameters.mIds, DeprecatedCurveEditorsOneFlag(node, "seqxaxisconstraint"),
        DeprecatedCurveEditorsOneFlag(node, "firstxaxisfixed"), DeprecatedCurveEditorsOneFlag(node, "lastxaxisfixed"),
        gap != nullptr ? std::atoi(xml_tools::AttributeText(gap).c_str()) : 0);
}

// Returns null when no entry has this id; the callers then use 0.
IParameterController* DeprecatedVelocityCurveEditor::ControllerOf(std::uint32_t id)
{
    for (ViewControlledEntry& entry : GetEntries()) {
        if (entry.mParamId == id)
            return entry.mController.get();
    }
    return nullptr;
}

float DeprecatedVelocityCurveEditor::ValueOf(std::uint32_t id)
{
    IParameterController* controller = ControllerOf(id);
    return DeprecatedCurveEditorsUnit(controller != nullptr ? controller->GetValue() : 0.0f);
}

void DeprecatedVelocityCurveEditor::UpdateAfterChildrenLoading()
{
    DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading();
    // The count goes first: it creates the points, and position updates for points that do not
    // exist yet are dropped.
    UpdateViewFromModel(static_cast<std::int32_t>(mPointCountParamId));
    for (const auto& [x, y] : mCurvePointParamIds) {
        UpdateViewFromModel(static_cast<std::int32_t>(x));
        UpdateViewFromModel(static_cast<std::int32_t>(y));
    }
}

// Sorts an id into one of three kinds: a velocity starts a fading line, a coordinate moves its
// point, and the count rebuilds the set of points. Other ids do nothing.
void DeprecatedVelocityCurveEditor::UpdateViewFromModel(std::int32_t paramId)
{
    const auto id = static_cast<std::uint32_t>(paramId);
    const auto velocity = std::find(mVelocityParamIds.begin(), mVelocityParamIds.end(), id);
    if (velocity != mVelocityParamIds.end()) {
        IParameterController* controller = ControllerOf(id);
        const float v = controller != nullptr ? controller->GetValue() : 0.0f;
        // Zero, values above 1 and NaN are ignored, so a velocity going back to 0 leaves its line
        // to fade out instead of cutting it off.
        if (!(v > 0.0f && v <= 1.0f))
            return;
        const auto slot = static_cast<std::size_t>(velocity - mVelocityParamIds.begin());
        // A new velocity starts its slot's fade from the full step count, even if an older line is
        // still fading there.
        mVelocityAges[slot] = kFadeSteps;
        mVelocityValues[slot] = v;
        startTimer(kTickMs);
        return;
    }
    for (std::size_t t = 0; t < mCurvePointParamIds.size(); ++t) {
        if (mCurvePointParamIds[t].first != id && mCurvePointParamIds[t].second != id)
            continue;
        if (static_cast<int>(t) >= GetPointCount())
            return;
        // Either coordinate refreshes both. y is turned over because a parameter value of 1 is the
        // top: in an editor of 210 by 110 with size 10, x = 0.5 and y = 0.25 give the corner (100,
        // 75).
        const juce::Point<int> target =
            TopLeftOf(ValueOf(mCurvePointParamIds[t].first), 1.0f - ValueOf(mCurvePointParamIds[t].second));
        // A point already in place needs no move, and leaving here spares the constraining and the
        // new paths.
        if (TopLeft(static_cast<int>(t)) == target)
            return;
        GetPoint(static_cast<int>(t)).setTopLeftPosition(target);
        ConstrainAllPoints();
        return;
    }
    if (id == mPointCountParamId) {
        IParameterController* controller = ControllerOf(id);
        const int n = controller != nullptr ? controller->GetDiscreteValue() : 0;
        // A curve needs its two end points, so smaller counts are ignored, and an unchanged count
        // keeps the present positions.
        if (n == GetPointCount() || n < 2)
            return;
        ResetPoints();
        // The extra points are all stacked in the bottom right corner, behind the existing ones,
        // until their own parameters place them. A count of 4 adds two.
        for (int i = 0; i < n - 2; ++i)
            AddPoint(1.0f, 1.0f);
        RebuildPaths();
    }
}

// The inverse of TopLeftOf with y turned over: corner (100, 75) in an editor of 210 by 110 with
// size 10 reads as (0.5, 0.25). The lower limit of 1 avoids dividing by zero when the editor is no
// larger than a point.
std::vector<std::pair<float, float>> DeprecatedVelocityCurveEditor::GetCurvePoints() const
{
    const int d = ScaledPointSize();
    const float w = static_cast<float>(std::max(getWidth() - d, 1));
    const float h = static_cast<float>(std::max(getHeight() - d, 1));
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < GetPointCount(); ++i) {
        const juce::Point<int> at = TopLeft(i);
        points.emplace_back(static_cast<float>(at.x) / w, 1.0f - static_cast<float>(at.y) / h);
    }
    return points;
}

void DeprecatedVelocityCurveEditor::SetCurvePoints(const std::vector<std::pair<float, float>>& points)
{
    // Checked before anything is cleared, so a list that is too long leaves the present curve as
    // it was.
    if (points.size() > mMaxPoints)
        throw CException("Velocity curve editor - Trying to load too many points", kDeprecatedCurveEditorsSource, __LINE__);
    ClearPoints();
    for (const auto& [x, y] : points)
        AddPoint(DeprecatedCurveEditorsUnit(x), 1.0f - DeprecatedCurveEditorsUnit(y));
    // The points need not come sorted, since AddPoint orders them; constraining then applies the
    // fixed ends and rebuilds the paths. The parameters are not written here.
    ConstrainAllPoints();
}

void DeprecatedVelocityCurveEditor::PushCurveToParameters()
{
    const auto pairs = static_cast<int>(mCurvePointParamIds.size());
    // The count is sent as a fraction of the available pairs: 4 points of 16 give 0.25.
    SetValueForParam(static_cast<std::int32_t>(mPointCountParamId),
                     pairs > 0 ? static_cast<float>(GetPointCount()) / static_cast<float>(pairs) : 0.0f, false);
    const std::vector<std::pair<float, float>> points = GetCurvePoints();
    for (int i = 0; i < GetPointCount() && i < pairs; ++i) {
        const auto& [xId, yId] = mCurvePointParamIds[static_cast<std::size_t>(i)];
        SetValueForParam(static_cast<std::int32_t>(xId), points[static_cast<std::size_t>(i)].first, false);
        SetValueForParam(static_cast<std::int32_t>(yId), points[static_cast<std::size_t>(i)].second, false);
    }
}

void DeprecatedVelocityCurveEditor::PointDragged(int index, juce::Point<int> position)
{
    DeprecatedBasicCurveEditor::PointDragged(index, position);
    // Comes after the base has constrained the point, so the parameters get the position it really
    // took, not the one the mouse asked for.
    PushCurveToParameters();
}

void DeprecatedVelocityCurveEditor::PointPressed(int index, const juce::MouseEvent& e)
{
    DeprecatedBasicCurveEditor::PointPressed(index, e);
    // Removing a point shifts those behind it to other parameter pairs, so the whole curve is
    // written again.
    if (e.mods.isRightButtonDown())
        PushCurveToParameters();
}

void DeprecatedVelocityCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    DeprecatedBasicCurveEditor::mouseDown(e);
    if (e.mods.isLeftButtonDown())
        PushCurveToParameters();
}

// Takes one step off each fading line and stops the timer once all have reached 0. The repaint
// after the stop is still needed to wipe the last line.
void DeprecatedVelocityCurveEditor::timerCallback()
{
    int sum = 0;
    for (int& age : mVelocityAges) {
        if (age <= kFadeSteps)
            age = std::max(age - 1, 0);
        sum += age;
    }
    if (sum <= 0)
        stopTimer();
    repaint();
}

void DeprecatedVelocityCurveEditor::PaintContent(juce::Graphics& g)
{
    DeprecatedBasicCurveEditor::PaintContent(g);
    const int count = GetPointCount();
    // The lines are cut off at the curve, which takes two points to define a segment.
    if (count < 2)
        return;
    const int d = ScaledPointSize();
    const float half = static_cast<float>(d) * 0.5f;
    const float height = static_cast<float>(getHeight());
    for (int s = 0; s < kVelocities; ++s) {
        const int age = mVelocityAges[static_cast<std::size_t>(s)];
        if (age <= 0)
            continue;
        // Full opacity down to age 20, then a linear fade: age 10 gives 0.5.
        g.setColour(juce::Colour(0xFFD3D3D3u).withAlpha(std::min(1.0f, static_cast<float>(age) * 0.05f)));
        // The velocity is placed like a point centre, so it lines up with the curve: width 210,
        // size 10 and velocity 0.5 give x = 105. The inner cast puts it on a whole pixel.
        const float x = static_cast<float>(
            static_cast<int>(static_cast<float>(getWidth() - d) * mVelocityValues[static_cast<std::size_t>(s)]
                             + static_cast<float>(d / 2)));
        int k = 0;
        // Finds the segment that holds x. Stopping at count - 2 keeps point k + 1 valid, and the
        // last segment also takes any x beyond it.
        while (k < count - 2 && static_cast<float>(TopLeft(k + 1).x) + half <= x)
            ++k;
        const float x0 = static_cast<float>(TopLeft(k).x) + half;
        const float y0 = static_cast<float>(TopLeft(k).y) + half;
        const float x1 = static_cast<float>(TopLeft(k + 1).x) + half;
        const float y1 = static_cast<float>(TopLeft(k + 1).y) + half;
        // Linear interpolation between the two centres: from (5, 105) to (205, 5), x = 105 gives y
        // = 55. Points above one another would divide by zero, so the first one's y is used.
        const float y = x1 == x0 ? y0 : y0 + (x - x0) / (x1 - x0) * (y1 - y0);
        // The line runs from the curve down to the bottom edge and is left out when it would have
        // no height.
        if (y < height)
            g.fillRect(x, y, 1.0f, height - y);
    }
}

} // namespace Kestova::JuceKestovaLib
