// The curve editor: the drawing tools, the preview of a stroke, the commit at the release and
// the undo and redo of whole curve blocks.

#include "jucekestovalib/src/widgets/editors/CurveEditor.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Turns mouse strokes into a curve of float samples kept in one parameter block. A press sets the
// anchor, each drag updates the selection and runs the active tool, and the release stores the
// result and records an undo state. Freehand and flatten write into the stored curve while
// dragging; the other tools fill mWorkBuffer, which is shown as a preview and merged at the
// release. Positions run from -1 to 1 on both axes, and SampleIndex maps x to a sample. Flags
// shared with UpdateViewFromModel keep refreshes during some strokes, undo and redo from being
// recorded as new states.
float RoundHalfAway(float v)
{
    return std::round(v);
}

} // namespace

std::unique_ptr<CurveEditor> CurveEditor::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    Attributes attributes;
    attributes.colour = GetCurveSmallViewAttribute(node, context).mColour;
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    // A missing attribute keeps the default from Attributes, while text that is not a number
    // becomes 0 through atof.
    if (const XmlAttribute* a = FindAttribute("glow-size", node, style))
        attributes.glowSize = static_cast<float>(std::atof(xml_tools::AttributeText(a).c_str()));
    if (const XmlAttribute* a = FindAttribute("alpha-value", node, style))
        attributes.alphaValue = static_cast<float>(std::atof(xml_tools::AttributeText(a).c_str()));
    return std::make_unique<CurveEditor>(name, parameters.mIds, parameters.mTitles, attributes, context.mGenerator);
}

CurveEditor::CurveEditor(const std::string& name, const std::vector<std::uint32_t>& paramIds,
                         const std::vector<std::string>& titles, const Attributes& attributes,
                         IParameterControllerGenerator* generator)
    : CurveSmallView(name, paramIds, titles, attributes.colour, generator)
    , mGlowSize(attributes.glowSize)
    , mAlphaValue(attributes.alphaValue)
{
    RegisterSlot<void(int)>("SetActive", [this](int tool) { mTool = tool; });
    RegisterSlot<void()>("Undo", [this] { Undo(); });
    RegisterSlot<void()>("Redo", [this] { Redo(); });
}

void CurveEditor::UpdateAfterChildrenLoading()
{
    CurveSmallView::UpdateAfterChildrenLoading();
    // UpdateLayout does no curve work until this is set, after the base class has finished its own
    // loading.
    mInitialised = true;
}

// Maps pixels to -1..1 with y pointing up: in a 200 x 100 widget, pixel (50, 25) becomes (-0.5,
// 0.5). Positions outside the widget are clamped to its edge, and a size of zero counts as 1 to
// avoid dividing by zero.
juce::Point<float> CurveEditor::Normalised(juce::Point<int> pixel) const
{
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    return {std::clamp(2.0f * static_cast<float>(pixel.x) / w - 1.0f, -1.0f, 1.0f),
            std::clamp(1.0f - 2.0f * static_cast<float>(pixel.y) / h, -1.0f, 1.0f)};
}

// Rounds to the nearest sample: with mCentreIndex 64, x = -1 gives 0, x = 0 gives 64 and x = 1
// gives 128. The result is not limited to the sample count, so callers must bound it.
int CurveEditor::SampleIndex(float x) const
{
    return static_cast<int>(RoundHalfAway((x + 1.0f) * mCentreIndex));
}

// Writes the samples as raw float bytes in the machine's own layout. Strokes pass notify as false;
// Undo and Redo pass true.
void CurveEditor::StoreCurve(const std::vector<float>& curve, bool notify)
{
    std::vector<std::uint8_t> bytes(curve.size() * sizeof(float));
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!bytes.empty())
        std::memcpy(bytes.data(), curve.data(), bytes.size());
    SetDataForParam(static_cast<std::int32_t>(mCurveParamId), bytes, notify);
}

// Writes a straight line into the samples between two points, in either drawing direction. Points
// with the same x change nothing, so a purely vertical move leaves the curve alone.
void CurveEditor::DrawLine(std::vector<float>& values, float x0, float y0, float x1, float y1) const
{
    if (x0 == x1)
        return;
    const float xl = std::min(x0, x1);
    const float yl = x0 < x1 ? y0 : y1;
    const float xr = std::max(x0, x1);
    const float yr = x0 < x1 ? y1 : y0;
    // The distance in samples, which gives the change per sample: with mCentreIndex 4, a line from
    // (-1, 0) to (0, 1) spans 4 samples, steps by 0.25 and writes 0, 0.25, 0.5, 0.75, 1.
    const float span = (xr + 1.0f) * mCentreIndex - (xl + 1.0f) * mCentreIndex;
    const float step = span != 0.0f ? (yr - yl) / span : 0.0f;
    float v = yl;
    // Stops at the last element; for an empty vector this is -1 and the loop does not run.
    const int last = std::min(SampleIndex(xr), static_cast<int>(values.size()) - 1);
    for (int i = std::max(SampleIndex(xl), 0); i <= last; ++i) {
        values[static_cast<std::size_t>(i)] = v;
        v += step;
    }
}

void CurveEditor::ApplyTool(float x, float y)
{
    // The preview buffer must match the sample count before a tool indexes it; added samples start
    // at 0.
    if (static_cast<int>(mWorkBuffer.size()) != mSampleCount)
        mWorkBuffer.resize(static_cast<std::size_t>(std::max(mSampleCount, 0)), 0.0f);
    const int n = static_cast<int>(mWorkBuffer.size());
    // Both ends are clamped into the buffer. For an empty buffer they become 0, and the loops' own
    // test against n then stops any write.
    const int i0 = std::clamp(SampleIndex(mSelection[0]), 0, std::max(n - 1, 0));
    const int i1 = std::clamp(SampleIndex(mSelection[1]), 0, std::max(n - 1, 0));
    // A curve normalised to run from 0 at i0 to the full amplitude at i1: with curvature 1 and
    // amplitude 1 the midpoint is 0.39 / 0.63, about 0.62. A one-sample selection gives 0, as the
    // division by i1 - i0 would fail, and a curvature of 0 would make the denominator 0.
    const auto exponential = [&](float curvature, float amplitude) {
        mWorkBufferActive = true;
        for (int i = i0; i <= i1 && i < n; ++i) {
            mWorkBuffer[static_cast<std::size_t>(i)] =
                i1 == i0 ? 0.0f
                         : static_cast<float>((1.0 - std::exp(curvature * static_cast<double>(i0 - i) / (i1 - i0)))
                                              / (1.0 - std::exp(-static_cast<double>(curvature))))
                               * amplitude;
        }
    };
    switch (mTool) {
        case kFreehand: {
            // The stroke goes into the stored curve itself, so the selection is emptied; otherwise
            // mouseUp would copy mWorkBuffer over it.
            mSelection[0] = mSelection[1] = 0.0f;
            std::vector<float> curve = CurveSamples();
            DrawLine(curve, mLastMouse.x, mLastMouse.y, x, y);
            mLastMouse = {x, y};
            StoreCurve(curve, false);
            // Keeps the refresh after each mouse move from recording a state; mouseUp records the
            // finished stroke.
            mCommittedDuringDrag = true;
            break;
        }
        case kLine:
            mWorkBufferActive = true;
            DrawLine(mWorkBuffer, mSelection[0], mSelection[2], mSelection[1], mSelection[3]);
            break;
        case kExponential:
            exponential(mExponentCurvature, y);
            break;
        case kSine: {
            mWorkBufferActive = true;
            // One full period fits the selection: with i0 = 10 and i1 = 50 a quarter period is 10
            // samples, so sample 20 reaches y.
            const double step = i1 > i0 ? 2.0 * std::numbers::pi / (i1 - i0) : 0.0;
            double phase = 0.0;
            for (int i = i0; i <= i1 && i < n; ++i) {
                mWorkBuffer[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(phase)) * y;
                phase += step;
            }
            break;
        }
        case kNoise: {
            mWorkBufferActive = true;
            // Noise is added to the stored curve, which this tool leaves unchanged until the
            // release, so it does not pile up from one mouse move to the next.
            const std::vector<float> curve = CurveSamples();
            for (int i = i0; i <= i1 && i < n && i < static_cast<int>(curve.size()); ++i) {
                // The signed 32-bit seed times 1e-10 lies within about 0.215 of zero, so y scales
                // the noise up to that share.
                mWorkBuffer[static_cast<std::size_t>(i)] =
                    static_cast<float>(mNoiseSeed) * 1e-10f * y + curve[static_cast<std::size_t>(i)];
                // Multiplied as unsigned because wrapping is defined there, while signed overflow
                // is not.
                mNoiseSeed = static_cast<std::int32_t>(static_cast<std::uint32_t>(mNoiseSeed) * 196314165u + 907633515u);
            }
            break;
        }
        case kSquare:
            mWorkBufferActive = true;
            // The first half gets -y and the rest y: for samples 10 to 20 the change comes at 15.
            for (int i = i0; i <= i1 && i < n; ++i)
                mWorkBuffer[static_cast<std::size_t>(i)] =
                    static_cast<float>(i) >= static_cast<float>(i0) + static_cast<float>(i1 - i0) * 0.5f ? y : -y;
            break;
        case kFlatten: {
            mSelection[0] = mSelection[1] = 0.0f;
            std::vector<float> curve = CurveSamples();
            // Like freehand, but the line lies at 0 whatever the mouse's height.
            DrawLine(curve, mLastMouse.x, 0.0f, x, 0.0f);
            mLastMouse = {x, y};
            // The stored block cannot be written in place (the controller hands out copies): the
            // zeros are stored unnotified, which leaves the block as an in-place write would.
            StoreCurve(curve, false);
            break;
        }
        case kAfterExponential:
            exponential(std::max((y + 1.0f) * 12.5f, 0.001f), mSelection[3]);
            break;
        default:
            break;
    }
}

void CurveEditor::mouseDown(const juce::MouseEvent& e)
{
    mLastMouse = mPressPosition = Normalised(e.getPosition());
    // The release of an exponential stroke leaves the tool in this follow-up state; a new press
    // begins another exponential stroke.
    if (mTool == kAfterExponential)
        mTool = kExponential;
    if (IParameterController* curve = ControllerOf(mCurveParamId))
        curve->BeginGesture();
}

void CurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!IsCurveParamDataValid() || !IsDrawable())
        return;
    const juce::Point<float> at = Normalised(e.getPosition());
    // Keeps mSelection ordered left to right, x in 0 and 1 and the matching y in 2 and 3. A press
    // at x = 0.5 dragged to -0.25 gives -0.25 to 0.5, with the y values swapped along.
    if (at.x < mPressPosition.x) {
        mSelection[0] = at.x;
        mSelection[1] = mPressPosition.x;
        mSelection[2] = at.y;
        mSelection[3] = mPressPosition.y;
    } else {
        mSelection[0] = mPressPosition.x;
        mSelection[1] = at.x;
        mSelection[2] = mPressPosition.y;
        mSelection[3] = at.y;
    }
    ApplyTool(at.x, at.y);
    // Strokes are stored without notification, so the view is refreshed by hand, after the tool
    // has run.
    UpdateViewFromModel(-1);
    repaint();
}

void CurveEditor::mouseUp(const juce::MouseEvent& /*e*/)
{
    if (!IsDrawable()) {
        // The gesture the press opened still closes at the host.
        if (IParameterController* controller = ControllerOf(mCurveParamId))
            controller->EndGesture();
        return;
    }
    if (!IsCurveParamDataValid())
        return;
    std::vector<float> curve = CurveSamples();
    const int n = static_cast<int>(curve.size());
    const int i0 = SampleIndex(mSelection[0]);
    // Bounded by the shorter of the curve and the work buffer, as both are indexed.
    const int i1 = std::min(SampleIndex(mSelection[1]), std::min(n, static_cast<int>(mWorkBuffer.size())) - 1);
    // The sample at i0 keeps its stored value, matching the preview, which draws the buffer from
    // the one after it: a selection of samples 10 to 14 copies 11 to 14. An empty selection copies
    // nothing.
    for (int i = std::max(i0 + 1, 0); i <= i1; ++i)
        curve[static_cast<std::size_t>(i)] = mWorkBuffer[static_cast<std::size_t>(i)];
    if (mTool == kExponential)
        mTool = kAfterExponential;
    mSelection[0] = mSelection[1] = 0.0f;
    mPressPosition = {0.0f, 0.0f};
    mWorkBufferActive = false;
    StoreCurve(curve, false);
    // Must follow StoreCurve, because it reads the curve back from the parameter.
    RecordUndoState();
    mCommittedDuringDrag = false;
    if (IParameterController* controller = ControllerOf(mCurveParamId))
        controller->EndGesture();
}

void CurveEditor::UpdateViewFromModel(std::int32_t /*paramId*/)
{
    UpdateQuantization();
    if (mCurveParamId != kUnbound)
        RebuildEditorPaths();
    UpdateRemanence();
    // Changes that arrive from outside a stroke become undo states too; RecordUndoState drops
    // those that changed nothing.
    if (!mCommittedDuringDrag && !mUndoRedoInProgress)
        RecordUndoState();
    // The flag covers one refresh, after which changes are recorded again.
    mUndoRedoInProgress = false;
    repaint();
}

void CurveEditor::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    if (!mInitialised)
        return;
    UpdateQuantization();
    UpdateRemanence();
    // The paths hold pixel positions, so a new size makes them stale.
    RebuildEditorPaths();
}

// Builds the drawing in three parts: the stored curve up to the selection, the selection from
// mWorkBuffer, and the stored curve after it. The area path runs through all three, while the
// curve path is broken at the selection so that it can be stroked in another colour.
void CurveEditor::RebuildEditorPaths()
{
    mCurvePath.clear();
    mAreaPath.clear();
    mSelectionPath.clear();
    if (!IsCurveParamDataValid())
        return;
    const std::vector<float> curve = CurveSamples();
    const int n = static_cast<int>(curve.size());
    // The buffer is given the curve's length so that the same display index can be used on both.
    mWorkBuffer.resize(static_cast<std::size_t>(n), 0.0f);
    const int j = SampleIndex(mSelection[0]);
    const int i = SampleIndex(mSelection[1]);
    // Pixels per sample: a width of 256 with 128 samples gives 2.
    const float m = static_cast<float>(getWidth()) / static_cast<float>(n);
    const float mid = static_cast<float>(getHeight() / 2);
    const auto shown = [&](const std::vector<float>& values, int k) {
        return RowOf(values[static_cast<std::size_t>(DisplayIndex(k))]);
    };
    float lastY = RowOf(curve[0]);
    mCurvePath.startNewSubPath(0.0f, lastY);
    mAreaPath.startNewSubPath(0.0f, mid);
    for (int k = 0; k <= j && k < n; ++k) {
        lastY = shown(curve, k);
        mCurvePath.lineTo(static_cast<float>(k) * m, lastY);
        mAreaPath.lineTo(static_cast<float>(k) * m, lastY);
    }
    // Starts at the last height drawn, so the selection joins the curve before it.
    mSelectionPath.startNewSubPath(static_cast<float>(j) * m, lastY);
    if (mWorkBufferActive || mTool == kAfterExponential) {
        for (int k = j + 1; k <= i && k >= 0 && k < n; ++k) {
            lastY = shown(mWorkBuffer, k);
            mSelectionPath.lineTo(static_cast<float>(k) * m, lastY);
            mAreaPath.lineTo(static_cast<float>(k) * m, lastY);
        }
    }
    mCurvePath.startNewSubPath(static_cast<float>(i) * m, lastY);
    for (int k = i + 1; k > 0 && k < n; ++k) {
        lastY = shown(curve, k);
        mCurvePath.lineTo(static_cast<float>(k) * m, lastY);
        mAreaPath.lineTo(static_cast<float>(k) * m, lastY);
    }
    // Ends on the middle line where the area began, so the fill lies between the curve and that
    // line.
    mAreaPath.lineTo(static_cast<float>(getWidth()), mid);
}

void CurveEditor::RecordUndoState()
{
    if (!IsCurveParamDataValid())
        return;
    std::vector<float> state = CurveSamples();
    // Refreshes during a preview leave the stored curve as it was; this test keeps them from
    // adding equal states and from clearing the redo stack.
    if (!mUndoStack.empty() && mUndoStack.back() == state)
        return;
    mUndoStack.push_back(state);
    mRedoStack.clear();
    mRedoStack.push_back(std::move(state));
}

void CurveEditor::Undo()
{
    // The top state is the current curve, so a second one below it is needed to go back to.
    if (mUndoStack.size() < 2)
        return;
    // Set before the notifying store, so that a refresh it causes does not record the restored
    // curve as a new edit.
    mUndoRedoInProgress = true;
    std::vector<float> removed = std::move(mUndoStack.back());
    mUndoStack.pop_back();
    // Copied, as the state stays on the stack as the new current one: from A, B, C an undo leaves
    // A, B and stores B.
    const std::vector<float> state = mUndoStack.back();
    mRedoStack.push_back(std::move(removed));
    StoreCurve(state, true);
}

void CurveEditor::Redo()
{
    if (mRedoStack.empty())
        return;
    mUndoRedoInProgress = true;
    std::vector<float> state = std::move(mRedoStack.back());
    mRedoStack.pop_back();
    mUndoStack.push_back(state);
    StoreCurve(state, true);
}

void CurveEditor::PaintContent(juce::Graphics& g)
{
    // Line widths follow the widget's height: at twice mReferenceHeight the 3-pixel stroke becomes
    // 6. Without a reference height the scale is 1.
    const float s = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    const float glow = mGlowSize * 50.0f * s;
    if (isEnabled()) {
        KLookAndFeel& look = *KLookAndFeel::GetInstance();
        look.StrokePathWithGlow(g, mCurvePath, 3.0f * s, glow, mColour);
        g.setColour(mColour.withAlpha(mAlphaValue * 0.3f));
        g.fillPath(mAreaPath);
        look.StrokePathWithGlow(g, mSelectionPath, 3.0f * s, glow, mSelectionColour);
        g.setColour(mLightColour);
        g.fillPath(mRemanenceDots);
        look.StrokePathWithGlow(g, mRemanenceDots, 3.0f * s, glow, mLightColour);
        // Each trail is fainter than the one before: 255, 204, 163, 130 and so on.
        int alpha = 255;
        for (const juce::Path& trail : mRemanenceTrails) {
            g.setColour(mLightColour.withAlpha(static_cast<juce::uint8>(alpha)));
            g.strokePath(trail, juce::PathStrokeType(6.0f * s));
            alpha = std::min(255, static_cast<int>(std::lround(alpha * 0.8)));
        }
        return;
    }
    // A disabled editor shows just the curve and its area, at an alpha of 12 out of 255, without
    // glow, selection or remanence.
    g.setColour(mColour.withAlpha(static_cast<juce::uint8>(12)));
    g.strokePath(mCurvePath, juce::PathStrokeType(6.0f * s));
    g.fillPath(mAreaPath);
}

} // namespace Kestova::JuceKestovaLib
