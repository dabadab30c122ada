/*
 * Shows a five-point envelope and lets the user drag its points, with the times and levels held in
 * parameters that are addressed by slot number. Values travel from the parameters through Slot and
 * UpdatePoint into mTimes and mLevels, RecomputeX adds the times up into point positions, and
 * PaintContent converts those to pixels. A mouse press selects the nearest point and begins a
 * gesture on its parameters, a drag writes the new values and reads them back, and the release
 * ends the gesture. The selected point and the start values taken at the press link these three
 * steps. Create must be given enough bound parameters, or it throws.
 */
#include "jucekestovalib/src/widgets/editors/EnvelopeEditor.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kEnvelopeEditorSource = "jucekestovalib/src/widgets/EnvelopeEditor";
constexpr float kSpanX = 4.29f;
constexpr float kSpanY = 1.06f;
// Compared with a squared distance, so a press counts within 0.1 model units of a point. With the
// spans above that is about 2.3 percent of the width or 9.4 percent of the height.
constexpr float kEnvelopeEditorHitDistanceSquared = 0.01f;

// The length is passed along with the pointer, so the text need not end in a null character. The
// attribute must not be null; the callers test it first.
std::string EnvelopeEditorText(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

// The finite test comes first because std::clamp would let a NaN through.
float EnvelopeEditorUnit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// A zero precision would divide by zero: it reads as the default, one to one.
int EnvelopeEditorUsablePrecision(int precision) { return precision != 0 ? precision : -1; }

} // namespace

EnvelopeEditor::Attributes EnvelopeEditor::ReadAttributes(const XmlNode* node, const BuilderContext& context)
{
    Attributes record;
    // Precisions are negative by default because mouseDrag subtracts the quotient: the two minus
    // signs cancel and the point follows the mouse. Text that is not a number reads as 0 here,
    // which the constructor turns into -1 for both precisions.
    record.mPrecision = -1;
    record.mPrecisionFine = -5;
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("mouse-precision", node, style))
        record.mPrecision = static_cast<int>(std::strtol(EnvelopeEditorText(a).c_str(), nullptr, 10));
    if (const XmlAttribute* a = FindAttribute("mouse-precision-finetune", node, style))
        record.mPrecisionFine = static_cast<int>(std::strtol(EnvelopeEditorText(a).c_str(), nullptr, 10));
    if (const XmlAttribute* a = FindAttribute("y5-locked", node, style))
        record.mLastLevelLocked = xml_tools::ParseBool(EnvelopeEditorText(a), "y5-locked", xml_tools::NodeName(node));
    if (const XmlAttribute* a = FindAttribute("line-color", node, style))
        record.mLineColour = KColour::GetColourFromAttribute(a, context);
    return record;
}

// Parameters beyond the required count are accepted; too few throw before an editor exists.
// Registration comes last because it needs the finished object.
std::unique_ptr<EnvelopeEditor> EnvelopeEditor::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // Every slot is read and written: a shorter binding would leave points without parameters.
    if (parameters.mIds.size() < kSlotCount)
        throw CException("EnvelopeEditor " + name + ": " + std::to_string(kSlotCount) + " parameters expected, " +
                             std::to_string(parameters.mIds.size()) + " bound",
                         kEnvelopeEditorSource, __LINE__);
    auto editor = std::make_unique<EnvelopeEditor>(name, ReadAttributes(node, context), context.mGenerator, parameters.mIds);
    RegisterParamComponent(*editor, *editor, nullptr, parameters);
    return editor;
}

EnvelopeEditor::EnvelopeEditor(const std::string& name, const Attributes& attributes,
                               IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, this, paramIds)
    , mParamIds(paramIds)
    , mPrecision(EnvelopeEditorUsablePrecision(attributes.mPrecision))
    , mPrecisionNormal(EnvelopeEditorUsablePrecision(attributes.mPrecision))
    , mPrecisionFine(EnvelopeEditorUsablePrecision(attributes.mPrecisionFine))
    , mLineColour(attributes.mLineColour)
    , mLastLevelLocked(attributes.mLastLevelLocked)
{
    SetClickOnMouseDown(true);
    // Loads all points from the parameters. UpdatePoint recomputes the positions each time, so
    // they are complete after the fifth call, when every time has been read.
    for (int i = 1; i <= 5; ++i)
        UpdatePoint(i);
    repaint();
}

// The body of a destructor runs before the members are destroyed, so the connections expire while
// the editor's own data still exists.
EnvelopeEditor::~EnvelopeEditor() { ExpireSlotConnections(); }

// A slot without a parameter reads as 0, and other values are brought into the range 0 to 1.
float EnvelopeEditor::Slot(std::size_t slot)
{
    if (slot >= mParamIds.size())
        return 0.0f;
    return EnvelopeEditorUnit(GetParameterController(static_cast<std::int32_t>(mParamIds[slot])).GetValue());
}

void EnvelopeEditor::WriteSlot(std::size_t slot, float value)
{
    if (slot < mParamIds.size())
        SetValueForParam(static_cast<std::int32_t>(mParamIds[slot]), value, false);
}

void EnvelopeEditor::UpdatePoint(int i)
{
    switch (i) {
    case 1:
        mLevels[0] = Slot(0);
        break;
    case 2:
    case 3:
    case 4: {
        // Point 3 gives k = 2, so its time comes from slot 3 into mTimes[1] and its level from
        // slot 4 into mLevels[2]. Point 1 has no time, which is why the times sit one index lower
        // than the levels.
        const auto k = static_cast<std::size_t>(i - 1);
        mTimes[k - 1] = Slot(2 * k - 1);
        mLevels[k] = Slot(2 * k);
        break;
    }
    default:
        // Slot returns 0 to 1 and the cast cuts off the fraction, so the alternative time is
        // chosen at exactly 1; 0.99 still counts as off.
        mUseAlternativeTime = static_cast<int>(Slot(10));
        mTimes[3] = Slot(mUseAlternativeTime != 0 ? 9 : 7);
        mLevels[4] = Slot(8);
        break;
    }
    RecomputeX();
}

// Each time is the distance from the previous point, so a change moves all later points too. Times
// of 0.5, 0.25 and 1 put the first four points at 0, 0.5, 0.75 and 1.75. The last one also gets
// the fixed sustain length added.
void EnvelopeEditor::RecomputeX()
{
    mPointX[0] = 0.0f;
    mPointX[1] = mTimes[0];
    mPointX[2] = mPointX[1] + mTimes[1];
    mPointX[3] = mPointX[2] + mTimes[2];
    mPointX[4] = mPointX[3] + kSustainLength + mTimes[3];
}

// Points are numbered from 1 to 5 and the arrays from 0. The number is not checked, so callers
// must stay in that range.
juce::Point<float> EnvelopeEditor::GetModelPoint(int i) const
{
    return {mPointX[static_cast<std::size_t>(i - 1)], mLevels[static_cast<std::size_t>(i - 1)]};
}

juce::Point<int> EnvelopeEditor::ModelToPixel(juce::Point<float> model) const
{
    // Using the size less one puts the far end of the range on the last pixel: at a width of 430
    // it gives 429.5, cut to 429. Adding 0.5 rounds to the nearest pixel, and y is flipped because
    // pixels count downwards.
    const float w = static_cast<float>(getWidth() - 1);
    const float h = static_cast<float>(getHeight() - 1);
    return {static_cast<int>((model.x - kViewXMin) / kSpanX * w + 0.5f),
            static_cast<int>((kViewYMax - model.y) / kSpanY * h + 0.5f)};
}

juce::Point<float> EnvelopeEditor::PixelToModel(juce::Point<float> mouse) const
{
    // The lower bound of 1 avoids a division by zero before the editor has a size.
    const float w = static_cast<float>(std::max(1, getWidth()));
    const float h = static_cast<float>(std::max(1, getHeight()));
    return {mouse.x / w * kSpanX + kViewXMin, kViewYMax - mouse.y / h * kSpanY};
}

// The order matters: mouseDrag writes the time to the first slot and the level to the second.
// Point 1 has a level alone.
std::vector<std::size_t> EnvelopeEditor::SlotsOfPoint(int i) const
{
    switch (i) {
    case 1:
        return {0};
    case 2:
        return {1, 2};
    case 3:
        return {3, 4};
    case 4:
        return {5, 6};
    case 5:
        return {7, 8};
    default:
        return {};
    }
}

bool EnvelopeEditor::SelectPointAt(float x, float y)
{
    int nearest = 0;
    float best = 0.0f;
    for (int i = 1; i <= 5; ++i) {
        const juce::Point<float> p = GetModelPoint(i);
        const float d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
        // The strict comparison lets the lower-numbered point win when two are equally near, for
        // example when a time is 0 and the levels match.
        if (nearest == 0 || d < best) {
            nearest = i;
            best = d;
        }
    }
    if (best > kEnvelopeEditorHitDistanceSquared) {
        mSelectedPoint = -1;
        return false;
    }
    mSelectedPoint = nearest;
    // mouseUp ends these gestures by asking for the slots of mSelectedPoint again, so the
    // selection must not change during a drag.
    for (const std::size_t slot : SlotsOfPoint(nearest))
        GetParameterController(static_cast<std::int32_t>(mParamIds[slot])).BeginGesture();
    // Drags are measured from these values and the press position, not from the previous event, so
    // rounding does not build up.
    mStartTime = nearest == 1 ? 0.0f : mTimes[static_cast<std::size_t>(nearest - 2)];
    mStartLevel = mLevels[static_cast<std::size_t>(nearest - 1)];
    return true;
}

bool EnvelopeEditor::EnabledWithParents() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent()) {
        if (!c->isEnabled())
            return false;
    }
    return true;
}

void EnvelopeEditor::mouseDown(const juce::MouseEvent& e)
{
    if (!EnabledWithParents())
        return;
    const juce::Point<float> model = PixelToModel(e.position);
    if (SelectPointAt(model.x, model.y)) {
        // Either bit of 0x22 in the modifier flags selects the fine precision. The choice is made
        // at the press and holds for the whole drag.
        mPrecision = (e.mods.getRawFlags() & 0x22) != 0 ? mPrecisionFine : mPrecisionNormal;
        mPressX = model.x;
        mPressY = model.y;
        repaint();
    }
    SmartComponent::mouseDown(e);
}

void EnvelopeEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!EnabledWithParents() || mSelectedPoint < 1)
        return;
    const juce::Point<float> model = PixelToModel(e.position);
    const float precision = static_cast<float>(mPrecision);
    // With a precision of -1, moving 0.5 to the right adds 0.5 to the time; with -5 it adds 0.1.
    const float time = EnvelopeEditorUnit(mStartTime - (model.x - mPressX) / precision);
    float level = EnvelopeEditorUnit(mStartLevel - (model.y - mPressY) / precision);
    // The lock holds the level of the last point, while its time can still be dragged.
    if (mSelectedPoint == 5 && mLastLevelLocked)
        level = mStartLevel;
    const std::vector<std::size_t> slots = SlotsOfPoint(mSelectedPoint);
    if (mSelectedPoint == 1) {
        WriteSlot(0, level);
    } else {
        WriteSlot(slots[0], time);
        WriteSlot(slots[1], level);
    }
    // The point is read back from the parameters instead of taking the values just computed, so
    // the view shows what they now hold.
    UpdatePoint(mSelectedPoint);
    repaint();
    SmartComponent::mouseDrag(e);
}

void EnvelopeEditor::mouseUp(const juce::MouseEvent& e)
{
    if (!EnabledWithParents())
        return;
    if (mSelectedPoint >= 1) {
        for (const std::size_t slot : SlotsOfPoint(mSelectedPoint))
            GetParameterController(static_cast<std::int32_t>(mParamIds[slot])).EndGesture();
        mSelectedPoint = -1;
    }
    SmartComponent::mouseUp(e);
}

// The parameter id is ignored and all points are reloaded, so a call with any id, such as the -1
// from UpdateLayout, refreshes the whole view.
void EnvelopeEditor::UpdateViewFromModel(std::int32_t)
{
    for (int i = 1; i <= 5; ++i)
        UpdatePoint(i);
    repaint();
}

void EnvelopeEditor::UpdateLayout()
{
    // The point diameter is a twentieth of the height, cut to whole pixels: 150 gives 7.
    mPointSize = static_cast<int>(static_cast<float>(getHeight()) * 0.05f);
    UpdateViewFromModel(-1);
}

void EnvelopeEditor::PaintContent(juce::Graphics& g)
{
    // The background and border the element declares.
    SmartComponent::PaintContent(g);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    std::array<juce::Point<float>, 5> pixels;
    for (int i = 1; i <= 5; ++i)
        pixels[static_cast<std::size_t>(i - 1)] = ModelToPixel(GetModelPoint(i)).toFloat();
    juce::Path curve;
    juce::Path fill;
    curve.startNewSubPath(pixels[0]);
    // The fill starts in the bottom left corner, since it needs a closed area, while the curve
    // starts at the first point.
    fill.startNewSubPath(0.0f, h);
    fill.lineTo(0.0f, pixels[0].y);
    for (std::size_t i = 1; i < 4; ++i) {
        curve.lineTo(pixels[i]);
        fill.lineTo(pixels[i]);
    }
    const juce::Point<float> t = pixels[3];
    const juce::Point<float> r = pixels[4];
    // The control point lies 30 percent across and 92 percent of the way to the end level, so the
    // line changes quickly and then flattens. From (100, 20) to (200, 120) it is (130, 112). Curve
    // and fill share it, or their edges would part.
    const juce::Point<float> control(t.x + 0.3f * std::fabs(r.x - t.x), t.y + 0.92f * (r.y - t.y));
    curve.quadraticTo(control, r);
    fill.quadraticTo(control, r);
    // Carries the fill level from the last point to the right edge, even when the release ends
    // earlier.
    fill.lineTo(w, r.y);
    KLookAndFeel::GetInstance()->StrokePathWithGlow(g, curve, 0.007f * h, 0.03f * h, mLineColour);
    fill.lineTo(w, h);
    fill.closeSubPath();
    g.setGradientFill(juce::ColourGradient(mLineColour.withAlpha(static_cast<std::uint8_t>(0x21)), 0.0f, 0.0f,
                                           mLineColour.withAlpha(static_cast<std::uint8_t>(0)), 0.0f, h, false));
    g.fillPath(fill);
    const int c = mPointSize;
    for (const juce::Point<float>& p : pixels) {
        const float x = static_cast<float>(static_cast<int>(p.x) - c / 2);
        const float y = static_cast<float>(static_cast<int>(p.y) - c / 2);
        g.setColour(mLineColour);
        g.drawEllipse(x, y, static_cast<float>(c), static_cast<float>(c), 0.005f * h);
        g.setColour(mLineColour.withAlpha(static_cast<std::uint8_t>(0x7F)));
        // The disc is inset by one pixel on each side so that it sits within the ring.
        g.fillEllipse(x + 1.0f, y + 1.0f, static_cast<float>(c - 2), static_cast<float>(c - 2));
    }
}

} // namespace Kestova::JuceKestovaLib
