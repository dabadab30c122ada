// The velocity curve editor: the points to and from their parameters, and the fading lines of
// the velocities played.

#include "jucekestovalib/src/widgets/editors/VelocityCurveEditor.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Keeps a curve of draggable points and a set of parameters in step, in both directions, and draws
// a fading line for each velocity received. Parameter changes enter through UpdateViewFromModel,
// which moves or rebuilds points; edits with the mouse first let BasicCurveEditor change the
// points, then PushCurveToParameters writes the whole curve back. Points live as pixel positions,
// so values read from them depend on the editor's size; SetCurvePoints therefore writes the values
// it was given. The velocity lines have their own state, an age and a value per slot, which a
// timer counts down and PaintContent reads.
constexpr const char* kVelocityCurveEditorSource = "jucekestovalib/src/widgets/VelocityCurveEditor";

// Just a number equal to 1 switches a flag on; a missing attribute, or a word such as "true",
// which atoi reads as 0, leaves it off.
bool VelocityCurveEditorOneFlag(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = xml_tools::FindAttribute(node, name);
    return attribute != nullptr && std::atoi(xml_tools::AttributeText(attribute).c_str()) == 1;
}

// Nearest 1/127 step, halves away from zero.
float Step127(float fraction)
{
    // For example 0.5 becomes 63.5, rounds to 64 and returns about 0.504.
    return static_cast<float>(std::round(fraction * 127.0f)) * 0.007874016f;
}

} // namespace

VelocityCurveEditor::VelocityCurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                                         const std::vector<std::uint32_t>& paramIds, bool seqXAxisConstraint,
                                         bool firstXAxisFixed, bool lastXAxisFixed, int gapSize)
    : BasicCurveEditor(name, seqXAxisConstraint, firstXAxisFixed, lastXAxisFixed, gapSize)
    , IViewControlled(generator, this, paramIds)
{
    // The order of the ids carries their meaning: first kVelocities velocity parameters, then the
    // point count, then x and y by turns. The ids after the count must therefore be even in
    // number; ten of them make five pairs, which is also the maximum number of points.
    if (paramIds.size() < static_cast<std::size_t>(kVelocities) + 1 || (paramIds.size() - kVelocities - 1) % 2 != 0)
        throw CException("Velocity curve editor - Wrong number of curve parameters", kVelocityCurveEditorSource, __LINE__);
    mVelocityParamIds.assign(paramIds.begin(), paramIds.begin() + kVelocities);
    mPointCountParamId = paramIds[kVelocities];
    for (std::size_t i = kVelocities + 1; i + 1 < paramIds.size(); i += 2)
        mCurvePointParamIds.emplace_back(paramIds[i], paramIds[i + 1]);
    mMaxPoints = static_cast<unsigned>(mCurvePointParamIds.size());
}

// The timer stops first, so that no callback reaches an editor that is being destroyed.
VelocityCurveEditor::~VelocityCurveEditor() { stopTimer(); }

std::unique_ptr<VelocityCurveEditor> VelocityCurveEditor::Create(XmlNode* node, const std::string& name,
                                                                 BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlAttribute* gap = xml_tools::FindAttribute(node, "gap-size");
    auto editor = std::make_unique<VelocityCurveEditor>(
        name, context.mGenerator, parameters.mIds, VelocityCurveEditorOneFlag(node, "seqxaxisconstraint"), VelocityCurveEditorOneFlag(node, "firstxaxisfixed"),
        VelocityCurveEditorOneFlag(node, "lastxaxisfixed"), gap != nullptr ? std::atoi(xml_tools::AttributeText(gap).c_str()) : 0);
    // Set before the points are first placed in UpdateAfterChildrenLoading; VelocityLineX depends
    // on it as well.
    editor->SetHandleInset(VelocityCurveEditorOneFlag(node, "handle-inset"));
    return editor;
}

// The pointer is borrowed from the entry that owns the controller. It is null when no entry has
// this id, and the callers check for that.
IParameterController* VelocityCurveEditor::ControllerOf(std::uint32_t id)
{
    for (ViewControlledEntry& entry : GetEntries()) {
        if (entry.mParamId == id)
            return entry.mController.get();
    }
    return nullptr;
}

float VelocityCurveEditor::ValueOf(std::uint32_t id)
{
    IParameterController* controller = ControllerOf(id);
    const float value = controller != nullptr ? controller->GetValue() : 0.0f;
    // The finite test has to come before the clamp, which would let NaN through.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

void VelocityCurveEditor::Write(std::uint32_t id, float value)
{
    SetValueForParam(static_cast<std::int32_t>(id), value, false);
}

void VelocityCurveEditor::UpdateAfterChildrenLoading()
{
    BasicCurveEditor::UpdateAfterChildrenLoading();
    // The count goes first because a pair is ignored while its index is not below the number of
    // points. The pairs follow because a count equal to the current one rebuilds nothing, and then
    // they alone bring the points to their stored places.
    UpdateViewFromModel(static_cast<std::int32_t>(mPointCountParamId));
    for (const auto& [x, y] : mCurvePointParamIds) {
        UpdateViewFromModel(static_cast<std::int32_t>(x));
        UpdateViewFromModel(static_cast<std::int32_t>(y));
    }
}

void VelocityCurveEditor::UpdateViewFromModel(std::int32_t paramId)
{
    const auto id = static_cast<std::uint32_t>(paramId);
    const auto velocity = std::find(mVelocityParamIds.begin(), mVelocityParamIds.end(), id);
    if (velocity != mVelocityParamIds.end()) {
        IParameterController* controller = ControllerOf(id);
        const float v = controller != nullptr ? controller->GetValue() : 0.0f;
        // A velocity of 0, NaN or a value above 1 starts no line and leaves a line that is already
        // fading untouched.
        if (!(v > 0.0f && v <= 1.0f))
            return;
        const auto slot = static_cast<std::size_t>(velocity - mVelocityParamIds.begin());
        // A new value in the same slot replaces the old line and starts its fade from the
        // beginning.
        mVelocityAges[slot] = kFadeSteps;
        mVelocityValues[slot] = v;
        startTimer(kTickMs);
        return;
    }
    for (std::size_t t = 0; t < mCurvePointParamIds.size(); ++t) {
        if (mCurvePointParamIds[t].first != id && mCurvePointParamIds[t].second != id)
            continue;
        const int count = GetPointCount();
        // A pair beyond the current points has nothing to move; its value is read when a larger
        // count rebuilds the curve.
        if (static_cast<int>(t) >= count)
            return;
        float x = ValueOf(mCurvePointParamIds[t].first);
        const float y = ValueOf(mCurvePointParamIds[t].second);
        // The curve spans the whole axis: the first point stands at x 0 and the last at 1,
        // whatever their parameters hold.
        if (t == 0)
            x = 0.0f;
        if (static_cast<int>(t) == count - 1)
            x = 1.0f;
        const juce::Point<int> target = PlaceToPixel(x, y);
        // Compared in pixels, so a change too small to move the point does not rebuild the paths.
        if (GetPointCentre(static_cast<int>(t)) == target)
            return;
        GetPoint(static_cast<int>(t)).SetCentre(target);
        RebuildPaths();
        return;
    }
    if (id == mPointCountParamId) {
        IParameterController* controller = ControllerOf(id);
        const int n = controller != nullptr ? controller->GetDiscreteValue() : 0;
        // A curve needs two points, so a smaller count, or a missing controller, which reads as 0,
        // keeps the present curve.
        if (n == GetPointCount() || n < 2)
            return;
        ClearPoints();
        // A count above the number of pairs is cut, since further points would have no parameters
        // to read.
        const int pairs = std::min(n, GetPairCount());
        for (int i = 0; i < pairs; ++i) {
            const auto& [xId, yId] = mCurvePointParamIds[static_cast<std::size_t>(i)];
            const juce::Point<int> at = PlaceToPixel(ValueOf(xId), ValueOf(yId));
            AddPoint(static_cast<float>(at.x), static_cast<float>(at.y));
        }
        ConstrainAllPoints();
    }
}

void VelocityCurveEditor::PushCurveToParameters()
{
    const int pairs = GetPairCount();
    // The count is written as a fraction of the pairs: 3 points with 12 pairs give 0.25. Pairs
    // beyond the current points are not written and keep their old values.
    Write(mPointCountParamId, pairs > 0 ? static_cast<float>(GetPointCount()) / static_cast<float>(pairs) : 0.0f);
    for (int i = 0; i < GetPointCount() && i < pairs; ++i) {
        const auto [x, y] = PixelToPlace(GetPointCentre(i));
        const auto& [xId, yId] = mCurvePointParamIds[static_cast<std::size_t>(i)];
        Write(xId, Step127(x));
        Write(yId, Step127(y));
    }
}

// The values come back from pixel positions, so they can differ slightly from those in the
// parameters, more so in a small editor.
std::vector<std::pair<float, float>> VelocityCurveEditor::GetCurvePoints() const
{
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < GetPointCount(); ++i)
        points.push_back(PixelToPlace(GetPointCentre(i)));
    return points;
}

void VelocityCurveEditor::SetCurvePoints(const std::vector<std::pair<float, float>>& given)
{
    // In x order, as the editor keeps its points, so that pair i is the editor's point i.
    std::vector<std::pair<float, float>> points = given;
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Both checks come before ClearPoints, so a list that is too long throws, and one with fewer
    // than two points returns, with the present curve intact.
    if (points.size() > static_cast<std::size_t>(GetPairCount()))
        throw CException("Velocity curve editor - Trying to load too many points", kVelocityCurveEditorSource, __LINE__);
    if (points.size() < 2)
        return;
    ClearPoints();
    // Limits to 0 to 1; NaN fails the comparison and becomes 0.
    const auto unit = [](float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; };
    for (const auto& [x, y] : points) {
        const juce::Point<int> at = PlaceToPixel(unit(x), unit(y));
        AddPoint(static_cast<float>(at.x), static_cast<float>(at.y));
    }
    ConstrainAllPoints();
    // The stored values themselves, not their pixels: a small editor would move them by a step.
    const int pairs = GetPairCount();
    // The number of pairs cannot be 0 here, as at least two points passed the check against it.
    Write(mPointCountParamId, static_cast<float>(GetPointCount()) / static_cast<float>(pairs));
    for (int i = 0; i < GetPointCount() && i < pairs; ++i) {
        const auto& [xId, yId] = mCurvePointParamIds[static_cast<std::size_t>(i)];
        const auto [x, y] = points[static_cast<std::size_t>(i)];
        // The end points get x 0 and 1 whatever was given: x values of 0.2, 0.5 and 0.9 are
        // written as 0, 64/127 and 1.
        Write(xId, Step127(i == 0 ? 0.0f : i == GetPointCount() - 1 ? 1.0f : unit(x)));
        Write(yId, Step127(unit(y)));
    }
}

void VelocityCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    // The base class acts first, so that the push below writes the curve as it stands after the
    // click.
    BasicCurveEditor::mouseDown(e);
    if (e.mods.isLeftButtonDown()) {
        mModified = true;
        PushCurveToParameters();
    }
}

void VelocityCurveEditor::PointDragged(DraggablePoint& point, int index, juce::Point<int> position,
                                       const juce::MouseEvent& e)
{
    BasicCurveEditor::PointDragged(point, index, position, e);
    mModified = true;
    // Runs on each drag step, so the parameters follow the point during the drag and not just at
    // its end.
    PushCurveToParameters();
}

void VelocityCurveEditor::PointPressed(DraggablePoint& point, int index, juce::Point<int> position,
                                       const juce::MouseEvent& e)
{
    // Presses without the right button stop here and do not reach the base class's handling.
    if (!e.mods.isRightButtonDown())
        return;
    BasicCurveEditor::PointPressed(point, index, position, e);
    mModified = true;
    PushCurveToParameters();
}

void VelocityCurveEditor::timerCallback()
{
    int sum = 0;
    for (int& age : mVelocityAges) {
        if (age <= kFadeSteps)
            age = std::max(age - 1, 0);
        sum += age;
    }
    // The sum is 0 once every slot has faded out. The repaint still follows on this last tick, to
    // clear the last line from the screen.
    if (sum <= 0)
        stopTimer();
    repaint();
}

int VelocityCurveEditor::VelocityLineX(float value) const
{
    // Inside a handle inset the line stands where the curve's axis has that velocity.
    if (HasHandleInset())
        return PlaceToPixel(value, 0.0f).x;
    // Without an inset the axis runs between the centres of points at either edge: with a width of
    // 210 and a point size of 10, the values 0, 0.5 and 1 give x 5, 105 and 205.
    const int d = ScaledPointSize();
    return static_cast<int>(static_cast<float>(getWidth() - d) * value + static_cast<float>(d / 2));
}

void VelocityCurveEditor::PaintContent(juce::Graphics& g)
{
    BasicCurveEditor::PaintContent(g);
    const int count = GetPointCount();
    if (count < 2)
        return;
    const float h = static_cast<float>(getHeight());
    for (int s = 0; s < kVelocities; ++s) {
        const int age = mVelocityAges[static_cast<std::size_t>(s)];
        if (age <= 0)
            continue;
        // The line is opaque down to an age of 20 and then fades evenly: an age of 10 gives an
        // alpha of 0.5.
        g.setColour(juce::Colour(0xFFD3D3D3u).withAlpha(std::min(1.0f, static_cast<float>(age) * 0.05f)));
        const int x = VelocityLineX(mVelocityValues[static_cast<std::size_t>(s)]);
        int k = 0;
        // Finds the segment that holds x, relying on points in x order. The search stops at the
        // last segment, so k + 1 stays a valid index even for a line right of the last point.
        while (k < count - 2 && GetPointCentre(k + 1).x <= x)
            ++k;
        const juce::Point<int> p0 = GetPointCentre(k);
        const juce::Point<int> p1 = GetPointCentre(k + 1);
        // The height on the straight line between the two points: from (100, 80) to (200, 40), x
        // 150 gives y 60. Two points in the same column would divide by zero, so the first one's y
        // is taken.
        const float y = p1.x == p0.x ? static_cast<float>(p0.y)
                                     : static_cast<float>(p0.y) + static_cast<float>(x - p0.x)
                                                                      / static_cast<float>(p1.x - p0.x)
                                                                      * static_cast<float>(p1.y - p0.y);
        // The line reaches from the curve down to the bottom edge; if the curve lies at or below
        // that edge, there is nothing to fill.
        if (y < h)
            g.fillRect(static_cast<float>(x), y, 1.0f, h - y);
    }
}

} // namespace Kestova::JuceKestovaLib
