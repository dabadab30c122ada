// The modulation curve: the three points to and from their parameters, the hit test and the
// Bézier over its two axes.

#include "jucekestovalib/src/widgets/editors/ModulationCurve.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// Reads the three colours from the element and its predefined style. An attribute that is not
// found leaves the default in the returned struct.
ModulationCurve::Attributes ModulationCurve::ReadAttributes(const XmlNode* node, const BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    Attributes attributes;
    if (const XmlAttribute* a = FindAttribute("line-color", node, style))
        attributes.line = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("arrow-color", node, style))
        attributes.arrow = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("background-color", node, style))
        attributes.background = KColour::GetColourFromAttribute(a, context);
    return attributes;
}

// Does not insist on bound parameters: Slot reads an absent one as 0 and Write ignores it, so the
// curve can be built with fewer than four.
std::unique_ptr<ModulationCurve> ModulationCurve::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const Attributes attributes = ReadAttributes(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    return std::make_unique<ModulationCurve>(name, attributes, context.mGenerator, parameters.mIds);
}

ModulationCurve::ModulationCurve(const std::string& name, const Attributes& attributes,
                                 IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, this, paramIds)
    , mParamIds(paramIds)
    , mLineColour(attributes.line)
    , mArrowColour(attributes.arrow)
    , mBackgroundColour(attributes.background)
{
    SetClickOnMouseDown(true);
    // Fetches the starting values, since the point fields are otherwise filled only by model
    // updates and the mouse.
    for (int point = 1; point <= 3; ++point)
        UpdatePoint(point);
    repaint();
}

// Reads a parameter by its place in the list: 0 is the left level, 1 and 2 are the middle point's
// x and y, 3 is the right level. The entry is found by id, so the order of the entries does not
// matter. A missing slot or controller gives 0.
float ModulationCurve::Slot(int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= mParamIds.size())
        return 0.0f;
    for (ViewControlledEntry& entry : GetEntries()) {
        if (entry.mParamId == mParamIds[static_cast<std::size_t>(slot)] && entry.mController != nullptr)
            return entry.mController->GetValue();
    }
    return 0.0f;
}

// Changes the parameter but not the curve's own fields; the mouse handlers call UpdatePoint
// afterwards to read the value back.
void ModulationCurve::Write(int slot, float value)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= mParamIds.size())
        return;
    SetValueForParam(static_cast<std::int32_t>(mParamIds[static_cast<std::size_t>(slot)]), value, false);
}

// Opens or closes the gesture on each parameter of the selected point. The closing call needs the
// same selection as the opening one, which is why mouseUp clears mSelectedPoint only afterwards.
void ModulationCurve::Edit(bool begin)
{
    // Indexed by the point number, so row 0 is a filler, and -1 marks an unused place. The middle
    // point has two parameters and thus opens two gestures.
    static constexpr int kSlots[4][2] = {{-1, -1}, {0, -1}, {1, 2}, {3, -1}};
    if (mSelectedPoint < 1 || mSelectedPoint > 3)
        return;
    for (const int slot : kSlots[mSelectedPoint]) {
        if (slot < 0 || static_cast<std::size_t>(slot) >= mParamIds.size())
            continue;
        for (ViewControlledEntry& entry : GetEntries()) {
            if (entry.mParamId == mParamIds[static_cast<std::size_t>(slot)] && entry.mController != nullptr) {
                if (begin)
                    entry.mController->BeginGesture();
                else
                    entry.mController->EndGesture();
                break;
            }
        }
    }
}

void ModulationCurve::UpdatePoint(int point)
{
    if (point == 1) {
        mLeftLevel = Slot(0);
    } else if (point == 2) {
        mMiddleX = Slot(1);
        mMiddleY = Slot(2);
    } else if (point == 3) {
        mRightLevel = Slot(3);
    }
}

// Reads all three points again whichever parameter changed, so the id is not needed.
void ModulationCurve::UpdateViewFromModel(std::int32_t /*paramId*/)
{
    for (int point = 1; point <= 3; ++point)
        UpdatePoint(point);
    repaint();
}

// Maps the view's left edge to pixel 0 and its right edge to the last pixel, width minus 1. Adding
// 0.5 before the cast rounds to the nearest pixel.
int ModulationCurve::PixelX(float x) const
{
    return static_cast<int>((x - kViewXMin) / kViewXSpan * static_cast<float>(getWidth() - 1) + 0.5f);
}

// The y axis is turned over: kViewYMax is at pixel 0, the top, and smaller values lie further
// down.
int ModulationCurve::PixelY(float y) const
{
    return static_cast<int>((kViewYMax - y) / kViewYSpan * static_cast<float>(getHeight() - 1) + 0.5f);
}

// Turns a mouse position into curve coordinates. A component without width gives 0 instead of
// dividing by zero. The result is not limited to 0 to 1, because the view range is set by its own
// constants.
float ModulationCurve::ModelX(float mouseX) const
{
    return getWidth() > 0 ? mouseX / static_cast<float>(getWidth()) * kViewXSpan + kViewXMin : 0.0f;
}

float ModulationCurve::ModelY(float mouseY) const
{
    return getHeight() > 0 ? kViewYMax - mouseY / static_cast<float>(getHeight()) * kViewYSpan : 0.0f;
}

// Picks the nearest point within the hit distance and, on a hit, opens its gesture, so a
// successful call has to be followed by Edit(false). Distances are in curve units rather than
// pixels. On a tie the earlier point wins, so a middle point lying exactly on the left one cannot
// be grabbed.
bool ModulationCurve::SelectPointAt(float x, float y)
{
    const float points[3][2] = {{0.0f, mLeftLevel}, {mMiddleX, mMiddleY}, {1.0f, mRightLevel}};
    int nearest = 0;
    float best = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float dx = points[i][0] - x;
        const float dy = points[i][1] - y;
        const float d = dx * dx + dy * dy;
        if (i == 0 || d < best) {
            best = d;
            nearest = i;
        }
    }
    // Written as a negation so that a distance that is not a number counts as a miss.
    if (!(best <= kHitDistanceSquared)) {
        mSelectedPoint = -1;
        return false;
    }
    mSelectedPoint = nearest + 1;
    Edit(true);
    // The outer points are fixed at x 0 and x 1; only the middle one takes the mouse's x.
    mStartX = mSelectedPoint == 1 ? 0.0f : mSelectedPoint == 2 ? x : 1.0f;
    mStartY = y;
    return true;
}

bool ModulationCurve::IsEnabledHere() const
{
    return isEnabled(); // JUCE's answer covers the parents
}

void ModulationCurve::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledHere())
        return;
    const float x = ModelX(e.position.x);
    const float y = ModelY(e.position.y);
    if (SelectPointAt(x, y)) {
        mPressX = x;
        mPressY = y;
        // The grabbed point jumps to the mouse at once. The selection has already opened the
        // gesture, so this first write falls inside it.
        if (mSelectedPoint == 1) {
            Write(0, y);
        } else if (mSelectedPoint == 2) {
            Write(1, x);
            Write(2, y);
        } else {
            Write(3, y);
        }
        UpdatePoint(mSelectedPoint);
        repaint();
    }
    SmartComponent::mouseDown(e);
}

void ModulationCurve::mouseDrag(const juce::MouseEvent& e)
{
    if (!IsEnabledHere() || mSelectedPoint < 1)
        return;
    // Adds the travel since the press to the starting value and limits the sum to 0 to 1. A press
    // at y 0.4 dragged to 0.7 gives 0.7, and dragged to 1.2 it stops at 1.
    const float x = std::clamp(mStartX + (ModelX(e.position.x) - mPressX), 0.0f, 1.0f);
    const float y = std::clamp(mStartY + (ModelY(e.position.y) - mPressY), 0.0f, 1.0f);
    if (mSelectedPoint == 1) {
        Write(0, y);
    } else if (mSelectedPoint == 2) {
        Write(1, x);
        Write(2, y);
    } else {
        Write(3, y);
    }
    UpdatePoint(mSelectedPoint);
    repaint();
    SmartComponent::mouseDrag(e);
}

void ModulationCurve::mouseUp(const juce::MouseEvent& e)
{
    if (!IsEnabledHere())
        return;
    mPressX = mPressY = 0.0f;
    if (mSelectedPoint >= 1) {
        Edit(false);
        mSelectedPoint = -1;
    }
    SmartComponent::mouseUp(e);
}

void ModulationCurve::PaintContent(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    g.fillAll(mBackgroundColour);
    g.setColour(mArrowColour);
    // Thickness, arrowheads and dots scale with the height: at 200 pixels the lines are 2 thick,
    // the dots 8 across and the arrowheads 8 wide and 16 long.
    const float thickness = 0.01f * h;
    g.drawArrow(juce::Line<float>(static_cast<float>(PixelX(0.0f)), static_cast<float>(PixelY(0.0f)),
                                  static_cast<float>(PixelX(0.0f)), static_cast<float>(PixelY(1.0f))),
                thickness, 0.04f * h, 0.08f * h);
    g.drawArrow(juce::Line<float>(static_cast<float>(PixelX(0.0f)), static_cast<float>(PixelY(0.5f)),
                                  static_cast<float>(PixelX(1.0f)), static_cast<float>(PixelY(0.5f))),
                thickness, 0.04f * h, 0.08f * h);
    g.setColour(mLineColour);
    const float d = 0.04f * h;
    const auto dot = [&](float x, float y) {
        g.fillEllipse(static_cast<float>(PixelX(x)) - d / 2.0f, static_cast<float>(PixelY(y)) - d / 2.0f, d, d);
    };
    dot(0.0f, mLeftLevel);
    dot(1.0f, mRightLevel);
    dot(mMiddleX, mMiddleY);
    // The path is a member that is reused, so without clearing it the curves of earlier paints
    // would be drawn again.
    mCurvePath.clear();
    mCurvePath.startNewSubPath(static_cast<float>(PixelX(0.0f)), static_cast<float>(PixelY(mLeftLevel)));
    // The middle point is the Bézier's control point: it pulls the curve, which in general does
    // not pass through it. Halfway along, the height is a quarter of each outer level plus half
    // the middle's, so outer levels of 0 and a middle of 1 give 0.5.
    mCurvePath.quadraticTo(static_cast<float>(PixelX(mMiddleX)), static_cast<float>(PixelY(mMiddleY)),
                           static_cast<float>(PixelX(1.0f)), static_cast<float>(PixelY(mRightLevel)));
    g.strokePath(mCurvePath, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Kestova::JuceKestovaLib
