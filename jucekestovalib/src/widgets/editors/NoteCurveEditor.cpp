// The note curve editor: the curve block both ways, the 128 rendered note values, the octave
// grid and the played-note glows.

#include "jucekestovalib/src/widgets/editors/NoteCurveEditor.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/Log.h"
#include "basictools/strings/NumberFormat.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Edits a breakpoint curve and keeps its forms in step: the live points, the fixed-size mCurve
// block and, when enabled, one rendered value per note. An incoming block is mended into mCurve by
// TakeBlock, and ConsumeGuiData then rebuilds the points. Edits go the other way: PushAllToModel
// refills mCurve from the points, sends it and renders the note values. Note parameters take a
// separate path, where UpdateViewFromModel lights a glow and timerCallback fades it.
// ReadAttributes must run after construction, since it assigns the parameter ids that
// UpdateViewFromModel compares against.
constexpr const char* kNoteCurveEditorSource = "jucekestovalib/src/widgets/NoteCurveEditor";

// The finite test has to come first, because std::clamp hands NaN back unchanged. Infinities also
// become 0, so +infinity does not end up at 1.
float NoteCurveEditorUnit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

} // namespace

NoteCurveEditor::NoteCurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& paramIds)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, this, paramIds)
{
    mBipolar = true;
    mConstrainedLastPoint = true;
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

NoteCurveEditor::~NoteCurveEditor()
{
    // Stopped while the arrays that timerCallback reads still exist.
    stopTimer();
    ExpireSlotConnections();
}

std::unique_ptr<NoteCurveEditor> NoteCurveEditor::Create(XmlNode* element, const std::string& name,
                                                         BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    // Only an empty list is refused here; the full count depends on send-to-processor and is
    // checked in ReadAttributes.
    if (parameters.mIds.empty())
        throw CException("Note curve editor - Wrong number of parameters", kNoteCurveEditorSource, 383);
    auto editor = std::make_unique<NoteCurveEditor>(name, context.mGenerator, parameters.mIds);
    editor->ReadAttributes(parameters, element, context);
    return editor;
}

void NoteCurveEditor::ReadAttributes(const ParametersAttributes& parameters, XmlNode* node, BuilderContext& context)
{
    IMultiPointEnvelopeEditor::ReadAttributes(parameters, node, context);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    // With no bipolar attribute on the node or its style the curve is bipolar, whatever the base
    // class reading left in the flag.
    if (FindAttribute("bipolar", node, style) == nullptr)
        mBipolar = true;
    // The value may be an expression over the builder's constants. The cast cuts fractions before
    // the comparison, so a result of 0.5 counts as off.
    if (const XmlAttribute* a = FindAttribute("send-to-processor", node, style))
        mSendToProcessor = static_cast<std::int64_t>(ArithmeticExpression::evaluate(
                               std::string(a->value(), a->value_size()), context.mConstants)) > 0;
    // The curve block holds 32 points at most.
    if (mMaxPoints > kMaxCurvePoints)
        throw CException("Note curve editor - max-points above 32", kNoteCurveEditorSource, __LINE__);
    // The parameter order is fixed: 128 notes, then the curve block at index 128, then the
    // rendered block at index 129 if it is sent. That makes 129 or 130 entries; further ones are
    // ignored.
    const std::size_t needed = kNotes + (mSendToProcessor ? 2 : 1);
    if (GetEntries().size() < needed)
        throw CException("Note curve editor - Wrong number of parameters", kNoteCurveEditorSource, 383);
    // Cleared so that a second reading does not append. The position in this list is the note
    // number, which UpdateViewFromModel relies on.
    mNoteParams.clear();
    for (int n = 0; n < kNotes; ++n)
        mNoteParams.push_back(GetEntries()[static_cast<std::size_t>(n)].mParamId);
    mCurveParam = GetEntries()[kNotes].mParamId;
    if (mSendToProcessor)
        mProcessorParam = GetEntries()[kNotes + 1].mParamId;
    // Fills mCurve only; unlike ConsumeGuiData, this does not rebuild the points.
    if (IParameterController* curve = ControllerOf(mCurveParam))
        TakeBlock(curve->GetData());
}

// Returns a borrowed pointer that the entry keeps owning, or null for an id that is not among the
// entries, so callers test it.
IParameterController* NoteCurveEditor::ControllerOf(std::uint32_t id) const
{
    for (const ViewControlledEntry& entry : GetEntries()) {
        if (entry.mParamId == id)
            return entry.mController.get();
    }
    return nullptr;
}

bool NoteCurveEditor::TakeBlock(const std::vector<std::uint8_t>& block)
{
    // A short block leaves mCurve as it was. A longer one is accepted and its extra bytes are
    // ignored.
    if (block.size() < kCurveBytes) {
        if (CLog::GetInstance()->IsEnabled("preset", LOG_ERROR))
            CLog::LogMessage("preset", LOG_ERROR, "Note curve editor : curve block of ", block.size(),
                             " bytes refused (", kCurveBytes, " expected)");
        return false;
    }
    NoteCurveData data;
    // Copied rather than cast, since a byte vector gives no right to read it as a NoteCurveData.
    // The layout adds up to 4 + 128 + 128 + 124 = 384 bytes.
    std::memcpy(&data, block.data(), kCurveBytes);
    bool sound = true;
    // Zero and negative counts land here too. The two points kept are whatever the first two slots
    // hold, once brought into range below.
    if (data.count <= 1) {
        if (CLog::GetInstance()->IsEnabled("preset", LOG_ERROR))
            CLog::LogMessage("preset", LOG_ERROR, "Note curve editor : corrupted preset data");
        data.count = 2;
        sound = false;
    }
    // The inner max keeps the limit at 2 or more, so the count mended above is not cut again.
    const int most = std::min(kMaxCurvePoints, std::max(mMaxPoints, 2));
    if (data.count > most) {
        if (CLog::GetInstance()->IsEnabled("preset", LOG_ERROR))
            CLog::LogMessage("preset", LOG_ERROR, "Note curve editor : ", data.count, " points cut to ", most);
        data.count = most;
        sound = false;
    }
    // Covers all 32 slots, not just those below the count. Values changed here do not alter the
    // returned flag; only the count repairs do.
    for (int i = 0; i < kMaxCurvePoints; ++i) {
        data.x[i] = NoteCurveEditorUnit(data.x[i]);
        data.y[i] = NoteCurveEditorUnit(data.y[i]);
    }
    for (float& c : data.curve)
        c = std::isfinite(c) ? std::clamp(c, -mMaxTension, mMaxTension) : 0.0f;
    mCurve = data;
    return sound;
}

bool NoteCurveEditor::ConsumeGuiData(const std::vector<std::uint8_t>& block)
{
    // The size is tested here as well because false from TakeBlock is ambiguous: a mended block
    // still needs the rebuild below, while a refused one must leave the drawn points alone.
    if (block.size() < kCurveBytes) {
        TakeBlock(block); // logs the refusal
        return false;
    }
    const bool sound = TakeBlock(block);
    RebuildFromModel(false);
    return sound;
}

float NoteCurveEditor::GetModelPointX(int index)
{
    return index >= 0 && index < kMaxCurvePoints ? mCurve.x[index] : 0.0f;
}

float NoteCurveEditor::GetModelPointY(int index)
{
    return index >= 0 && index < kMaxCurvePoints ? mCurve.y[index] : 0.0f;
}

float NoteCurveEditor::GetModelSegmentCurve(int index)
{
    // There are only 31 bends for 32 points. A zero tension would make the division below 0/0.
    if (mMaxTension == 0.0f || index < 0 || index >= kMaxCurvePoints - 1)
        return 0.0f;
    // Maps a bend from -mMaxTension..mMaxTension to 0..1, so a straight segment gives 0.5.
    return (mCurve.curve[index] + mMaxTension) / (2.0f * mMaxTension);
}

float NoteCurveEditor::PixelToX(int x, int)
{
    return getWidth() > 0 ? static_cast<float>(x) / static_cast<float>(getWidth()) : 0.0f;
}

float NoteCurveEditor::PixelToY(int y)
{
    // Vertically the curve is inset by half a point at each end, so that a point at 0 or 1 stays
    // fully visible. With height 210 and point size 10, y = 105 gives 100 / 200 = 0.5, and
    // YToPixel turns 0.5 back into 105.
    const int ps = GetPointSize();
    const int span = getHeight() - ps;
    return span > 0 ? static_cast<float>(y - ps / 2) / static_cast<float>(span) : 0.0f;
}

int NoteCurveEditor::XToPixel(int index)
{
    // Bounded by the live count and read from mX, unlike the GetModel methods, which read the
    // mCurve block.
    if (index < 0 || index >= mCount)
        return 0;
    return static_cast<int>(static_cast<float>(getWidth()) * mX[static_cast<std::size_t>(index)]);
}

int NoteCurveEditor::YToPixel(int index)
{
    if (index < 0 || index >= mCount)
        return 0;
    const int ps = GetPointSize();
    return static_cast<int>(static_cast<float>(ps / 2) +
                            static_cast<float>(getHeight() - ps) * mY[static_cast<std::size_t>(index)]);
}

void NoteCurveEditor::EmitPointMoved(int index)
{
    if (index >= mCount)
        return;
    // A point shapes the segment on its left as well, so the handles are refreshed from index - 1;
    // point 0 has no left neighbour.
    UpdateSegmentHandlesFrom(index > 0 ? index - 1 : 0);
    IMultiPointEnvelopeEditor::EmitPointMoved(index);
}

void NoteCurveEditor::PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e)
{
    IMultiPointEnvelopeEditor::PointDragged(point, index, position, e);
    // Comes after the base class has handled the drag, so the block is built from the resulting
    // positions.
    PushAllToModel(0);
}

NoteCurveEditor::NoteCurveData NoteCurveEditor::BlockFromEditor()
{
    // Slots beyond the count keep their zero initialisers, so no stale points travel in the block.
    NoteCurveData data;
    data.count = mCount;
    for (int i = 0; i < mCount && i < kMaxCurvePoints; ++i) {
        data.x[i] = mX[static_cast<std::size_t>(i)];
        data.y[i] = mY[static_cast<std::size_t>(i)];
    }
    // N points have N - 1 segments, hence the bound on i + 1.
    for (int i = 0; i + 1 < mCount && i < kMaxCurvePoints - 1; ++i)
        data.curve[i] = BendOf(mCurves[static_cast<std::size_t>(i)]);
    return data;
}

void NoteCurveEditor::PushAllToModel(int)
{
    // The index is ignored, as the curve is a single parameter and is sent whole.
    mCurve = BlockFromEditor();
    std::vector<std::uint8_t> bytes(kCurveBytes);
    std::memcpy(bytes.data(), &mCurve, kCurveBytes);
    if (IParameterController* curve = ControllerOf(mCurveParam))
        curve->SetData(bytes, false);
    // Below two points there is no curve to render, and the rendered block is not sent.
    if (mCount < 2 || !mSendToProcessor)
        return;
    const std::array<float, kNotes> values = RenderNoteValues();
    std::vector<std::uint8_t> rendered(kProcessorBytes);
    std::memcpy(rendered.data(), values.data(), kProcessorBytes);
    if (IParameterController* processor = ControllerOf(mProcessorParam))
        processor->SetData(rendered, false);
}

// Each note takes the drawn curve's height at its column (points at their centres). Past the
// last point a note takes the last point's level: the curve ends there, not at the top.
std::array<float, NoteCurveEditor::kNotes> NoteCurveEditor::RenderNoteValues()
{
    // Without two points or a height, every note is 0.
    std::array<float, kNotes> values{};
    const float height = static_cast<float>(getHeight());
    if (mCount < 2 || height <= 0.0f)
        return values;
    // Columns never decrease from one note to the next, so left only moves forward and the points
    // are walked once for all notes.
    int left = 0;
    for (int note = 0; note < kNotes; ++note) {
        // Note 0 falls on column 0 and note 127 on the full width; at width 508, note 64 gives 508
        // * 64 / 127 = 256.
        const int px = static_cast<int>(static_cast<std::int64_t>(getWidth()) * note / (kNotes - 1));
        while (left + 1 < mCount && CentreX(left + 1) <= px)
            ++left;
        float e = 0.0f;
        if (px < CentreX(0)) {
            e = static_cast<float>(CentreY(0));
        } else if (left + 1 >= mCount) {
            e = static_cast<float>(CentreY(mCount - 1));
        } else {
            const float xl = static_cast<float>(CentreX(left));
            const float xr = static_cast<float>(CentreX(left + 1));
            const float yl = static_cast<float>(CentreY(left));
            const float yr = static_cast<float>(CentreY(left + 1));
            const BendableSegment* segment = GetSegment(left);
            const float b = segment != nullptr ? segment->GetBend() : 0.0f;
            const float t = xr > xl ? (static_cast<float>(px) - xl) / (xr - xl) : 1.0f;
            // The bend is an exponential ease: with b = 2, halfway along gives expm1(1) /
            // expm1(2), about 0.27 of the rise. A bend of 0 would be 0/0, so it is drawn as a
            // straight line.
            e = b == 0.0f ? yl + (yr - yl) * t : yl + (yr - yl) * std::expm1(b * t) / std::expm1(b);
        }
        // Pixels count down from the top, so the height is flipped: e = 50 in a height of 200
        // gives 0.75.
        values[static_cast<std::size_t>(note)] = std::clamp(1.0f - e / height, 0.0f, 1.0f);
    }
    return values;
}

void NoteCurveEditor::UpdateViewFromModel(std::int32_t paramId)
{
    const auto id = static_cast<std::uint32_t>(paramId);
    IParameterController* controller = ControllerOf(id);
    if (controller == nullptr)
        return;
    if (id == mCurveParam) {
        ConsumeGuiData(controller->GetData());
        return;
    }
    // The rendered block is this editor's own output, so a change to it has nothing to show.
    if (mSendToProcessor && id == mProcessorParam)
        return;
    const auto found = std::find(mNoteParams.begin(), mNoteParams.end(), id);
    if (found == mNoteParams.end())
        return;
    const auto n = static_cast<std::size_t>(found - mNoteParams.begin());
    const float v = controller->GetValue();
    if (v == 0.0f)
        return; // the glow fades by itself
    mNoteLevel[n] = getHeight() * static_cast<int>(v);
    // A new note restarts the full fade of 20 ticks of 60 ms, about 1.2 seconds.
    mNoteActivity[n] = kActivityTicks;
    // Starting a running timer would reset its countdown, and a dense run of notes could then hold
    // back the fade.
    if (!isTimerRunning())
        startTimer(kTickMs);
    repaint();
}

void NoteCurveEditor::timerCallback()
{
    bool any = false;
    for (int& a : mNoteActivity) {
        if (a <= kActivityTicks && a > 0)
            --a;
        any = any || a > 0;
    }
    if (!any)
        stopTimer();
    // Repaints even on the tick that stops the timer, since that one has to erase the last glow.
    repaint();
}

void NoteCurveEditor::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const int w = getWidth();
    const int h = getHeight();
    // Half the segment colour's opacity, so 255 becomes 128. The cast selects the 8-bit withAlpha
    // overload instead of the 0..1 one.
    const juce::Colour grid = mSegmentColour.withAlpha(
        static_cast<std::uint8_t>(std::min(255, static_cast<int>(std::lround(mSegmentColour.getAlpha() / 2.0)))));
    g.setFont(GetFont().withHeight(0.05f * static_cast<float>(h)));
    for (int k = -2; k <= 8; ++k) {
        // Each label is an octave of 12 notes apart: k = -2 is note 0, k = 3 is note 60 and k = 8
        // is note 120.
        const int n = 12 * (k + 2);
        const int x = static_cast<int>(static_cast<std::int64_t>(w) * n / (kNotes - 1));
        // Note 0 lies on the left edge and gets a label but no dotted line.
        if (n > 0) {
            g.setColour(grid);
            for (int y = 0; y < h; y += 2)
                g.fillRect(x, y, 1, 1);
        }
        g.setColour(GetTextColour());
        const int box = static_cast<int>(0.083 * h);
        g.drawText("C" + std::to_string(k), static_cast<int>(w * 0.01 + x), static_cast<int>(0.87 * h), box, box,
                   juce::Justification::bottomLeft, false);
    }
    for (int n = 0; n < kNotes; ++n) {
        const int a = mNoteActivity[static_cast<std::size_t>(n)];
        if (a <= 0)
            continue;
        const int x = static_cast<int>(static_cast<std::int64_t>(w) * n / (kNotes - 1));
        for (int c = x - 4; c <= x + 4; ++c) {
            const int d = c - x;
            // Opacity falls with the square of both distance and age. A fresh glow (a = 20) is (5
            // * 20)² * 0.0001 = 1 in the middle and 0.04 at four pixels away; at a = 10 the middle
            // is down to 0.25.
            const float alpha = std::clamp(static_cast<float>((5 - std::abs(d)) * a) *
                                               static_cast<float>((5 - std::abs(d)) * a) * 0.0001f,
                                           0.0f, 1.0f);
            const juce::Colour colour = mSegmentColour.withAlpha(alpha);
            const float top = static_cast<float>(h - mNoteLevel[static_cast<std::size_t>(n)]) + 0.5f;
            if (top < static_cast<float>(h)) {
                g.setColour(colour);
                g.fillRect(juce::Rectangle<float>(static_cast<float>(c), top, 1.0f, static_cast<float>(h) - top));
            }
            // Above the note's level the glow thins out to nothing at the top edge.
            if (top > 0.0f) {
                g.setGradientFill(juce::ColourGradient(colour, static_cast<float>(c), top, mSegmentColour.withAlpha(0.0f),
                                                       static_cast<float>(c), 0.0f, false));
                g.fillRect(juce::Rectangle<float>(static_cast<float>(c), 0.0f, 1.0f, top));
            }
        }
    }
    // Drawn last so that the curve lies over the grid and the glows.
    PaintEnvelope(g);
}

} // namespace Kestova::JuceKestovaLib
