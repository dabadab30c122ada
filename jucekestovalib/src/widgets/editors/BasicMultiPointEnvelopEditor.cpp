// The multi-segment envelope editor: its parameter roles, the model binding both ways, the grid
// and snapping, linked and zeroed ends, the display status and the playback-phase marker.

#include "jucekestovalib/src/widgets/editors/BasicMultiPointEnvelopEditor.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/strings/NumberFormat.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kBasicMultiPointEnvelopEditorSource = "jucekestovalib/src/widgets/BasicMultiPointEnvelopEditor";

// Substring match, so a title may carry more text around the role words, while a role compared
// with == must match whole.
bool Contains(const std::string& name, const char* word) { return name.find(word) != std::string::npos; }

// "RandX12" gives 12; a rest that is no decimal number is the element's error.
int NumberAfter(const std::string& name, std::size_t prefix)
{
    // The caller has already matched a five-letter prefix, so substr starts inside the name or
    // exactly at its end.
    const std::string rest = name.substr(prefix);
    // The digits are checked by hand because std::stoi would accept "12abc" as 12. Nine digits at
    // most give 999999999, which fits a 32-bit int, so stoi cannot overflow. A bare "RandX" leaves
    // an empty rest and throws too.
    if (rest.empty() || rest.size() > 9 || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw CException("Multi-segment editor: bad randomness parameter name " + name, kBasicMultiPointEnvelopEditorSource, __LINE__);
    return std::stoi(rest);
}

} // namespace

// Registers the named slots and the signal through which other elements drive this editor. The
// slots capture this, so the destructor has to cut them off before the members go.
BasicMultiPointEnvelopEditor::BasicMultiPointEnvelopEditor(const std::string& name,
                                                           IParameterControllerGenerator* generator,
                                                           const std::vector<std::uint32_t>& paramIds)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, this, paramIds)
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    RegisterSlot<void(int)>("ShowRandom", [this](int v) {
        const bool on = v != 0;
        if (on != mShowRandomness) {
            mShowRandomness = on;
            RebuildFromModel(false);
        }
    });
    RegisterSignal<void(double)>("SendLastPtPosition", &mSendLastPtPosition);
    RegisterSlot<void()>("LastPtPositionAsked", [this] { SendLastPointPosition(); });
    RegisterSlot<void(int, int)>("Status", [this](int index, int status) {
        // The message counts editors from 0 while mIndex starts at 1: a Status for index 0 reaches
        // the editor whose mIndex is 1, and the others ignore it.
        if (mIndex == index + 1)
            SetStatus(status);
    });
    RegisterSlot<void(double, double)>("SetGridSize", [this](double x, double) {
        // Turns a 0 to 1 value into three steps: 0.2 gives 0.6, step 0, 128 columns; 0.5 gives
        // 1.5, step 1, 64 columns; 1.0 gives 3, clamped to step 2, 32 columns. The second argument
        // is ignored, so the rows stay as they are.
        const int step = std::clamp(static_cast<int>(static_cast<float>(x) * 3.0f), 0, 2);
        mGridColumns = step == 0 ? 128 : (step == 1 ? 64 : 32);
    });
    RegisterSlot<void()>("ResetEditedPoint", [this] { SelectPoint(0, true); });
    // While this is set, UpdateViewFromModel does not copy the selected point's new values into
    // the Edited X and Edited Y parameters.
    RegisterSlot<void(int)>("UpdatingParamBlock", [this](int v) { mUpdatingParamBlock = v > 0; });
    // Starts in the editable state until a Status message says otherwise. ReadAttributes applies
    // the status again once the colours are known.
    SetStatus(3);
}

// The body of a destructor runs before the members are destroyed, so no slot can be called on a
// half-destroyed editor.
BasicMultiPointEnvelopEditor::~BasicMultiPointEnvelopEditor() { ExpireSlotConnections(); }

// Builds the editor in two stages: the constructor binds the parameter ids in the order of the
// element, then ReadAttributes gives each position its meaning. It throws if nothing is bound or
// if the second stage rejects the list, and the unique_ptr then frees the editor.
std::unique_ptr<BasicMultiPointEnvelopEditor> BasicMultiPointEnvelopEditor::Create(XmlNode* element,
                                                                                   const std::string& name,
                                                                                   BuilderContext& context,
                                                                                   IUndoSystem* undo)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    if (parameters.mIds.empty())
        throw CException("Multi-segment editor " + name + ": no parameter bound", kBasicMultiPointEnvelopEditorSource, __LINE__);
    auto editor = std::make_unique<BasicMultiPointEnvelopEditor>(name, context.mGenerator, parameters.mIds);
    editor->SetUndoSystem(undo);
    editor->ReadAttributes(parameters, element, context);
    return editor;
}

// ---- Parameters by position ----------------------------------------------------------------------

std::int32_t BasicMultiPointEnvelopEditor::IdAt(std::int32_t position) const
{
    // A position is an index into the bound entries, not a parameter id. Keep the two apart: the
    // mapping tables and the role members hold positions, while UpdateViewFromModel receives an
    // id.
    if (position < 0 || static_cast<std::size_t>(position) >= GetEntries().size())
        return -1;
    return static_cast<std::int32_t>(GetEntries()[static_cast<std::size_t>(position)].mParamId);
}

// The other position helpers rest on this check. A role without a parameter holds -1, gets a null
// controller here, and so reads as 0 and swallows writes; callers need no test of their own for
// optional roles.
IParameterController* BasicMultiPointEnvelopEditor::ControllerAt(std::int32_t position) const
{
    if (position < 0 || static_cast<std::size_t>(position) >= GetEntries().size())
        return nullptr;
    return GetEntries()[static_cast<std::size_t>(position)].mController.get();
}

float BasicMultiPointEnvelopEditor::ValueAt(std::int32_t position) const
{
    const IParameterController* c = ControllerAt(position);
    return c != nullptr ? c->GetValue() : 0.0f;
}

// Writing to an unbound role does nothing, which lets the push methods list their optional
// parameters without conditions.
void BasicMultiPointEnvelopEditor::WriteAt(std::int32_t position, float value)
{
    if (IParameterController* c = ControllerAt(position))
        c->SetValue(value, false);
}

std::int32_t BasicMultiPointEnvelopEditor::DiscreteAt(std::int32_t position) const
{
    const IParameterController* c = ControllerAt(position);
    return c != nullptr ? c->GetDiscreteValue() : 0;
}

// Spreads the point indexes evenly over 0 to 1: with 16 points, index 3 gives 3 / 15 = 0.2. The
// test avoids a division by zero when there is a single point.
float BasicMultiPointEnvelopEditor::PointIndexValue(int index) const
{
    return mMaxPoints > 1 ? static_cast<float>(index) / static_cast<float>(mMaxPoints - 1) : 0.0f;
}

// Takes exact role names, unlike the looser title match in ReadAttributes, and answers -1 both for
// a role without a parameter and for a name it does not list, such as "Edited X".
std::int32_t BasicMultiPointEnvelopEditor::GetRolePosition(const std::string& role) const
{
    if (role == "EnvelopLastActivePointIndex")
        return mLastActivePointParamIdx;
    if (role == "Edited Point")
        return mEditedPointParamIdx;
    if (role == "Bipolar")
        return mBipolarParamIdx;
    if (role == "Feedback Current Phase")
        return mPhaseFractionParamIdx;
    if (role == "Current Phase Position")
        return mPhasePointParamIdx;
    if (role == "Snap To Grid")
        return mSnapParamIdx;
    return -1;
}

// ---- Attributes ------------------------------------------------------------------------------------

void BasicMultiPointEnvelopEditor::ReadAttributes(const ParametersAttributes& parameters, XmlNode* node,
                                                  BuilderContext& context)
{
    // The base reads its attributes before anything here uses mMaxPoints or saves mSegmentColour.
    IMultiPointEnvelopeEditor::ReadAttributes(parameters, node, context);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    const std::string nodeName = xml_tools::NodeName(node);
    const auto find = [&](std::string_view name) { return FindAttribute(name, node, style); };
    const auto boolOf = [&](std::string_view name, bool fallback) {
        const XmlAttribute* a = find(name);
        return a != nullptr ? xml_tools::GetBoolAttribute(a, nodeName) : fallback;
    };
    const std::size_t count = GetEntries().size();
    // The roles are found by the titles; a list whose titles do not follow it one to one (an
    // untitled entry keeps its place with an empty title) cannot be read.
    if (parameters.mTitles.size() != count
        || std::any_of(parameters.mTitles.begin(), parameters.mTitles.end(), [](const std::string& t) { return t.empty(); }))
        throw CException("Multi-segment editor " + getName().toStdString() +
                             ": every bound parameter needs a title (" + std::to_string(parameters.mTitles.size()) +
                             " titles for " + std::to_string(count) + " parameters)",
                         kBasicMultiPointEnvelopEditorSource, __LINE__);
    const int n = mMaxPoints;
    // The first matching branch takes the title, and a later title for the same role replaces an
    // earlier one. Titles that match nothing are accepted silently, because points and curves are
    // found by their position and not by name.
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = parameters.mTitles[i];
        const auto p = static_cast<std::int32_t>(i);
        if (name == "EnvelopLastActivePointIndex") {
            mLastActivePointParamIdx = p;
        } else if (Contains(name, "Edited Point")) {
            mEditedPointParamIdx = p;
        } else if (Contains(name, "Edited X")) {
            mEditedXParamIdx = p;
        } else if (Contains(name, "Edited Y")) {
            mEditedYParamIdx = p;
        } else if (Contains(name, "Feedback Current Phase")) {
            mPhaseFractionParamIdx = p;
        } else if (Contains(name, "Current Phase Position")) {
            mPhasePointParamIdx = p;
        } else if (Contains(name, "Bipolar")) {
            mBipolarParamIdx = p;
        } else if (Contains(name, "Added Point")) {
            mAddedPointParamIdx = p;
        } else if (Contains(name, "Removed Point")) {
            mRemovedPointParamIdx = p;
        } else if (Contains(name, "LinkFirstAndLast")) {
            mLinkParamIdx = p;
        } else if (Contains(name, "Snap To Grid")) {
            mSnapParamIdx = p;
            // A snap parameter makes the grid size mandatory, since the grid is read from the
            // element further down just when this role is bound.
            if (find("grid-size") == nullptr)
                throw CException("Attribute (grid-size) required not defined", kBasicMultiPointEnvelopEditorSource, __LINE__);
        } else if (name == "Enabled") {
            mEnabledParamIdx = p;
        } else if (name.rfind("RandX", 0) == 0 || name.rfind("RandY", 0) == 0) {
            // The table is made at the first random title and holds two slots per point, X then Y,
            // with -1 for unbound. Without such titles it stays empty, which the randomness
            // getters and PushRandomnessToModel treat as no randomness.
            if (mRandomParamIdx.empty())
                mRandomParamIdx.assign(static_cast<std::size_t>(2 * n), -1);
            // Point numbers in titles start at 1: "RandY3" goes to slot 2 * 2 + 1 = 5, "RandX1" to
            // slot 0. A number outside 1 to n is skipped without an error.
            const int k = NumberAfter(name, 5);
            if (k >= 1 && k <= n)
                mRandomParamIdx[static_cast<std::size_t>(2 * (k - 1) + (name[4] == 'Y' ? 1 : 0))] = p;
        }
    }
    mIndex = static_cast<int>(GetFloatAttribute("index", node, style, 1.0f, context.mConstants));
    mHasTension = boolOf("has-tension", true);
    mCurvesEnabled = mHasTension;
    if (const XmlAttribute* a = find("display-color"))
        mDisplayColour = KColour::GetColourFromAttribute(a, context);
    else
        mDisplayColour = juce::Colour(0x00000000u);
    if (const XmlAttribute* a = find("hl-color"))
        mHighlightColour = KColour::GetColourFromAttribute(a, context);
    else
        mHighlightColour = juce::Colour(0x00000000u);
    // SetStatus overwrites mSegmentColour for each known status, so the configured colour is kept
    // here for status 3 to restore. This must come before the SetStatus call at the end.
    mSavedSegmentColour = mSegmentColour;
    mLinkFirstLast = boolOf("link-first-last", false);
    mZeroFirstLast = boolOf("zero-first-last", false);
    mZeroLastY = boolOf("zero-last-y", false);
    mShowRandomness = boolOf("show-random", false);
    mDisplayGrid = boolOf("display-grid", true);
    // The reach of a grid line as a fraction of a cell. Above 0.5 has no meaning, because no
    // position is farther than half a cell from its nearest line; a value out of range is dropped
    // and the member keeps what it had.
    const float magnetism = GetFloatAttribute("magnetism", node, style, 0.2f, context.mConstants);
    if (magnetism >= 0.0f && magnetism <= 0.5f)
        mMagnetism = magnetism;
    // The grid is read from the element just when snapping is bound. A missing grid-size-y gives
    // -1, which the drawing and ConstrainY both take as no rows.
    if (mSnapParamIdx >= 0) {
        mGridColumns = GetIntAttribute("grid-size", node, style, -1, context.mConstants);
        mGridRows = GetIntAttribute("grid-size-y", node, style, -1, context.mConstants);
    }
    if (const XmlAttribute* a = find("invert-link-param"))
        mInvertLinkParam = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
    // Must follow the reading of has-tension, which decides whether curve positions exist.
    InitParamIndices();
    // Two coordinates per point, plus one curve per segment with tension: 16 points need 32 + 15 =
    // 47 parameters, or 32 without tension. A shorter list would leave some of the fixed positions
    // without a controller.
    const std::size_t needed = static_cast<std::size_t>(2 * n + (mHasTension ? n - 1 : 0));
    if (count < needed)
        throw CException("Multi-segment editor " + getName().toStdString() + ": " + std::to_string(needed) +
                             " point parameters needed, " + std::to_string(count) + " bound",
                         kBasicMultiPointEnvelopEditorSource, __LINE__);
    // This role cannot be optional: unbound it would read as 0, and GetModelPointCount would
    // report a single point forever.
    if (mLastActivePointParamIdx < 0)
        throw CException("Multi-segment editor " + getName().toStdString() +
                             ": Missing required parameter EnvelopLastActivePointIndex",
                         kBasicMultiPointEnvelopEditorSource, __LINE__);
    // Applies the current status again, now that the display, highlight and saved colours have
    // been read.
    SetStatus(mStatus);
}

// Lays down the fixed order of the bound list: X and Y of each point in turn, then the curves.
// With 4 points, positions 0 to 7 are the coordinates and 8 to 10 the curves. UpdateViewFromModel
// decodes positions with the same arithmetic, so both have to change together.
void BasicMultiPointEnvelopEditor::InitParamIndices()
{
    if (mMaxPoints < 2)
        throw std::logic_error("BasicMultiPointEnvelopEditor needs at least 2 points");
    mPointParamIdx.clear();
    for (int i = 0; i < mMaxPoints; ++i)
        mPointParamIdx.emplace_back(2 * i, 2 * i + 1);
    mCurveParamIdx.clear();
    if (mHasTension) {
        // One curve fewer than points, as a curve belongs to the segment between two neighbours.
        for (int j = 0; j + 1 < mMaxPoints; ++j)
            mCurveParamIdx.push_back(2 * mMaxPoints + j);
    }
}

// ---- The model -----------------------------------------------------------------------------------

int BasicMultiPointEnvelopEditor::GetModelPointCount() { return DiscreteAt(mLastActivePointParamIdx) + 1; }

float BasicMultiPointEnvelopEditor::GetModelPointX(int index) { return ValueAt(2 * index); }

float BasicMultiPointEnvelopEditor::GetModelPointY(int index) { return ValueAt(2 * index + 1); }

// Falls back to the middle value 0.5, not to the 0 that ValueAt would give, when the editor has no
// tension or the segment has no curve parameter.
float BasicMultiPointEnvelopEditor::GetModelSegmentCurve(int index)
{
    if (!mHasTension || index < 0 || index >= static_cast<int>(mCurveParamIdx.size()))
        return 0.5f;
    return ValueAt(mCurveParamIdx[static_cast<std::size_t>(index)]);
}

float BasicMultiPointEnvelopEditor::GetModelRandomnessX(int index)
{
    // A negative index becomes a huge unsigned number here and fails the size test below, as does
    // any index while the table is empty; both give 0.
    const auto k = static_cast<std::size_t>(2 * index);
    return k < mRandomParamIdx.size() && mRandomParamIdx[k] >= 0 ? ValueAt(mRandomParamIdx[k]) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetModelRandomnessY(int index)
{
    const auto k = static_cast<std::size_t>(2 * index + 1);
    return k < mRandomParamIdx.size() && mRandomParamIdx[k] >= 0 ? ValueAt(mRandomParamIdx[k]) : 0.0f;
}

// Converts a pixel to grid units, not back to pixels, and pulls it onto a line that lies closer
// than mMagnetism. With size 640, 32 cells and magnetism 0.2, pixel 58 is 2.9 and becomes 3, while
// pixel 52 is 2.6 and stays 2.6. Callers divide by the cell count to get a fraction.
float BasicMultiPointEnvelopEditor::Snapped(int pixel, int size, int cells) const
{
    if (size <= 0 || cells <= 0)
        return 0.0f;
    const float u = static_cast<float>(pixel) / static_cast<float>(size) * static_cast<float>(cells);
    const float r = std::round(u);
    return std::fabs(r - u) < mMagnetism ? r : u;
}

float BasicMultiPointEnvelopEditor::PixelToX(int x, int)
{
    // The inset is a margin on both sides that does not belong to the 0 to 1 range, so it is taken
    // off the width twice and off the position once.
    const int inset = HandleInset();
    const int w = getWidth() - 2 * inset;
    if (w <= 0)
        return 0.0f;
    x -= inset;
    if (mSnapToGrid && mGridColumns > 0)
        return Snapped(x, w, mGridColumns) / static_cast<float>(mGridColumns);
    const float t = static_cast<float>(x) / static_cast<float>(w);
    // With a margin the pointer can be over the editor yet outside the range, so the free position
    // is clamped; without one it is returned as computed.
    return inset > 0 ? std::clamp(t, 0.0f, 1.0f) : t;
}

float BasicMultiPointEnvelopEditor::PixelToY(int y)
{
    // Pixels grow downwards and values upwards, and half a point is left free at the top and
    // bottom so that handles at 0 and 1 fit. With height 110 and point size 10, y = 5 gives 1 and
    // y = 105 gives 0.
    const int p = GetPointSize();
    const int span = getHeight() - p;
    if (span <= 0)
        return 0.0f;
    return 1.0f - static_cast<float>(y - p / 2) / static_cast<float>(span);
}

// Works from the cached mX, not from the model, so the cache must be updated before a handle is
// placed. With width 220, inset 10 and X 0.5 the result is 10 + 100 = 110.
int BasicMultiPointEnvelopEditor::XToPixel(int index)
{
    if (index < 0 || index >= mMaxPoints)
        return 0;
    const int inset = HandleInset();
    return inset + static_cast<int>(static_cast<float>(getWidth() - 2 * inset) * mX[static_cast<std::size_t>(index)]);
}

int BasicMultiPointEnvelopEditor::YToPixel(int index)
{
    if (index < 0 || index >= mMaxPoints)
        return 0;
    // The inverse of PixelToY up to truncation: with height 110, point size 10 and a value of 0.25
    // this gives 5 + 75 = 80, and PixelToY(80) gives 0.25 again. Change the two together.
    const int p = GetPointSize();
    return static_cast<int>(static_cast<float>(p / 2) +
                            (1.0f - mY[static_cast<std::size_t>(index)]) * static_cast<float>(getHeight() - p));
}

// Sends the cached coordinates to the point's own parameters. An index without mapped parameters
// is ignored.
void BasicMultiPointEnvelopEditor::PushPointToModel(int index)
{
    if (index < 0 || index >= static_cast<int>(mPointParamIdx.size()))
        return;
    const auto k = static_cast<std::size_t>(index);
    WriteAt(mPointParamIdx[k].first, mX[k]);
    WriteAt(mPointParamIdx[k].second, mY[k]);
    // The Edited X and Y parameters mirror the selected point, so they have to follow whenever
    // that point is pushed.
    if (index == mSelected) {
        WriteAt(mEditedXParamIdx, mX[k]);
        WriteAt(mEditedYParamIdx, mY[k]);
    }
}

void BasicMultiPointEnvelopEditor::PushPointCountToModel()
{
    // The model holds the index of the last active point, not the count: 5 of 16 points are stored
    // as 4 / 15. GetModelPointCount adds the one back.
    WriteAt(mLastActivePointParamIdx, PointIndexValue(mCount - 1));
}

void BasicMultiPointEnvelopEditor::PushSegmentCurveToModel(int index)
{
    const BendableSegment* segment = GetSegment(index);
    if (segment == nullptr)
        return;
    // The cache takes the curve value converted from the segment's bend even when there is no
    // curve parameter to write it to.
    mCurves[static_cast<std::size_t>(index)] = CurveOf(segment->GetBend());
    if (mHasTension && index < static_cast<int>(mCurveParamIdx.size()))
        WriteAt(mCurveParamIdx[static_cast<std::size_t>(index)], mCurves[static_cast<std::size_t>(index)]);
}

void BasicMultiPointEnvelopEditor::PushRandomnessToModel(int index)
{
    const auto k = static_cast<std::size_t>(2 * index);
    // Both slots of the point must exist. This also covers the empty table of an editor without
    // random parameters, and a single unbound slot is left to WriteAt, which ignores -1.
    if (index < 0 || k + 1 >= mRandomParamIdx.size())
        return;
    WriteAt(mRandomParamIdx[k], mRandomX[static_cast<std::size_t>(index)]);
    WriteAt(mRandomParamIdx[k + 1], mRandomY[static_cast<std::size_t>(index)]);
}

// Sends the index plus one, so the first point is not reported as 0: with 16 points, index 2 is
// sent as 3 / 15 = 0.2. OnPointRemoved does the same.
void BasicMultiPointEnvelopEditor::OnPointAdded(int index) { WriteAt(mAddedPointParamIdx, PointIndexValue(index + 1)); }

void BasicMultiPointEnvelopEditor::OnPointRemoved(int index)
{
    WriteAt(mRemovedPointParamIdx, PointIndexValue(index + 1));
}

// Opens an undo step unless there is no undo system, a transaction is already open, or the undo
// system is navigating. The result tells whether this call opened it and must be handed to
// EndStep, so that a nested call does not close a step that belongs to its caller.
bool BasicMultiPointEnvelopEditor::BeginStep(const char* what)
{
    const bool group = mUndo != nullptr && !mUndo->IsInTransaction() && !mUndo->IsNavigating();
    if (group)
        mUndo->BeginTransaction(getName().toStdString() + what, false);
    return group;
}

void BasicMultiPointEnvelopEditor::EndStep(bool began)
{
    if (began && mUndo != nullptr)
        mUndo->EndTransaction(false);
}

void BasicMultiPointEnvelopEditor::Commit(const char* what, int index, bool added)
{
    // During a press that adds a point, mouseDown has already opened the step. BeginStep then
    // returns false, EndStep does nothing, and the addition stays in the same step as the drag
    // that follows.
    const bool group = BeginStep(what);
    if (added)
        IMultiPointEnvelopeEditor::CommitPointAdded(index);
    else
        IMultiPointEnvelopeEditor::CommitPointRemoved(index);
    // The next change (the drag that follows a click) opens a step of its own.
    EndStep(group);
}

void BasicMultiPointEnvelopEditor::mouseDown(const juce::MouseEvent& e)
{
    // The same test as the press's own: only a press that will add a point opens a step.
    const bool adds = e.mods.isLeftButtonDown() && mEditable && mCount < mMaxPoints;
    // The step must be open before the base handles the press, so that the new point is recorded
    // inside it. If a second press arrives while a step is open, this is false, and the "or" below
    // keeps the earlier flag so that mouseUp still closes the step.
    const bool began = adds && BeginStep(" : Adding Point");
    IMultiPointEnvelopeEditor::mouseDown(e);
    // Only a press that added a point keeps its step open for the drag.
    if (mDraggedNewPoint >= 0)
        mPressStepOpen = mPressStepOpen || began;
    else
        EndStep(began);
}

void BasicMultiPointEnvelopEditor::mouseUp(const juce::MouseEvent& e)
{
    // The base finishes the drag first, so changes made on release still belong to the open step.
    IMultiPointEnvelopeEditor::mouseUp(e);
    EndStep(mPressStepOpen);
    // Cleared so that a later release without an added point does not end a transaction it did not
    // open.
    mPressStepOpen = false;
}

void BasicMultiPointEnvelopEditor::CommitPointAdded(int index) { Commit(" : Adding Point", index, true); }

void BasicMultiPointEnvelopEditor::CommitPointRemoved(int index) { Commit(" : Removing Point", index, false); }

// The last point stays when a rule is tied to it: a constrained position, a link to the first
// point or a zeroed level. Removing it would make an ordinary point the end of the envelope, with
// values that need not obey that rule.
bool BasicMultiPointEnvelopEditor::CanRemoveLastPoint()
{
    return !(mConstrainedLastPoint || mLinkFirstLast || mZeroFirstLast || mZeroLastY);
}

// ---- Editing -------------------------------------------------------------------------------------

void BasicMultiPointEnvelopEditor::MovePoint(int x, int y, int index, bool pushToModel, bool shiftHeld)
{
    const int last = mCount - 1;
    // With zeroed ends the first and last point do not move at all, neither in X nor in Y.
    if (mZeroFirstLast && (index == 0 || index == last))
        return;
    IMultiPointEnvelopeEditor::MovePoint(x, y, index, pushToModel, shiftHeld);
    // After the base has moved the point, the opposite end takes over its Y; its X is left alone.
    // With a single point both ends are the same, hence the test on last.
    if (mLinkFirstLast && last > 0) {
        if (index == last) {
            mY[0] = mY[static_cast<std::size_t>(last)];
            WriteAt(mPointParamIdx[0].second, mY[0]);
            UpdatePointPosition(0);
        } else if (index == 0) {
            mY[static_cast<std::size_t>(last)] = mY[0];
            WriteAt(mPointParamIdx[static_cast<std::size_t>(last)].second, mY[0]);
            UpdatePointPosition(last);
        }
    }
    // The last point may still move in X here; its level alone is forced back to 0, in the cache,
    // in the model and on screen.
    if (mZeroLastY && index == last && last >= 0) {
        mY[static_cast<std::size_t>(last)] = 0.0f;
        WriteAt(mPointParamIdx[static_cast<std::size_t>(last)].second, 0.0f);
        UpdatePointPosition(last);
    }
}

void BasicMultiPointEnvelopEditor::SetBipolar(bool on)
{
    if (on != mBipolar) {
        mBipolar = on;
        UpdatePath();
    }
    // This runs even if the flag did not change, so the call also puts zeroed ends back in place.
    // The rest level is 0.5 in bipolar mode and 0 otherwise.
    if (mZeroFirstLast && mCount > 0) {
        for (const int k : {0, mCount - 1}) {
            mY[static_cast<std::size_t>(k)] = mBipolar ? 0.5f : 0.0f;
            PushPointToModel(k);
            UpdatePointPosition(k);
            EmitPointMoved(k);
        }
    }
}

// An index out of range leaves the selection as it is, but the pushes below still run and report
// the point that remains selected. An editor not visible on screen leaves the Edited X and Y
// parameters alone.
void BasicMultiPointEnvelopEditor::SelectPoint(int index, bool notify)
{
    if (index >= 0 && index < mCount)
        IMultiPointEnvelopeEditor::SelectPoint(index, notify);
    if (notify)
        PushEditedPointToModel();
    if (IsVisibleOnScreen()) {
        PushEditedXToModel();
        PushEditedYToModel();
    }
}

std::unique_ptr<IMultiPointEnvelopeEditor::BendableSegment> BasicMultiPointEnvelopEditor::CreateSegment(
    const std::string& name, int index)
{
    if (mHasTension)
        return std::make_unique<BendableSegment>(name, *this, index);
    auto segment = std::make_unique<NotBendableSegment>(name, *this, index);
    // Without tension a segment has nothing to drag, so clicks on it and its children pass through
    // to what lies behind.
    segment->setInterceptsMouseClicks(false, false);
    return segment;
}

int BasicMultiPointEnvelopEditor::ConstrainX(int index, int x, bool shiftHeld)
{
    const int inset = HandleInset();
    const int w = getWidth() - 2 * inset;
    if (mSnapToGrid && mGridColumns > 0)
        x = inset + static_cast<int>(static_cast<float>(w) * Snapped(x - inset, w, mGridColumns) /
                                     static_cast<float>(mGridColumns));
    return IMultiPointEnvelopeEditor::ConstrainX(index, x, shiftHeld);
}

int BasicMultiPointEnvelopEditor::ConstrainY(int, int y)
{
    // No rows, or snapping switched off, leaves the pixel unchanged.
    if (!mSnapToGrid || mGridRows <= 0)
        return y;
    const int h = getHeight();
    return static_cast<int>(static_cast<float>(h) * Snapped(y, h, mGridRows) / static_cast<float>(mGridRows));
}

void BasicMultiPointEnvelopEditor::UpdateCurveFromSegment(int index)
{
    IMultiPointEnvelopeEditor::UpdateCurveFromSegment(index);
    // Bending a segment selects the point at its start, which has the same index, and reports that
    // selection to the model.
    mRemembered = index;
    SelectPoint(index, true);
}

void BasicMultiPointEnvelopEditor::UpdatePointPosition(int index)
{
    IMultiPointEnvelopeEditor::UpdatePointPosition(index);
    // With fewer than two points there is no segment, and the modulo below would divide by zero.
    if (mCount < 2 || index < 0 || index >= mCount)
        return;
    const int segments = mCount - 1;
    // Wraps in both directions; the extra addition is needed because % keeps the sign in C++. With
    // 5 points and 4 segments, point 0 refreshes segments 3 and 0, and point 4 also refreshes 3
    // and 0, so moving either end updates both outer segments.
    const auto mod = [segments](int v) { return ((v % segments) + segments) % segments; };
    UpdateSegmentHandle(mod(index - 1));
    UpdateSegmentHandle(mod(index));
}

// Points beyond the active count emit nothing.
void BasicMultiPointEnvelopEditor::EmitPointMoved(int index)
{
    if (index <= mCount - 1)
        IMultiPointEnvelopeEditor::EmitPointMoved(index);
}

// A drag is one gesture for the host on the point's two parameters.
void BasicMultiPointEnvelopEditor::PointPressed(DraggablePoint& point, int index, juce::Point<int> position,
                                                const juce::MouseEvent& e)
{
    IMultiPointEnvelopeEditor::PointPressed(point, index, position, e);
    if (index >= 0 && index < static_cast<int>(mPointParamIdx.size())) {
        // Each BeginGesture needs its EndGesture in PointReleased, which finds the controllers
        // through the same index.
        for (const std::int32_t p : {mPointParamIdx[static_cast<std::size_t>(index)].first,
                                     mPointParamIdx[static_cast<std::size_t>(index)].second}) {
            if (IParameterController* c = ControllerAt(p))
                c->BeginGesture();
        }
    }
}

void BasicMultiPointEnvelopEditor::PointReleased(DraggablePoint& point, int index, juce::Point<int> position,
                                                 const juce::MouseEvent& e)
{
    // The controllers are looked up before the base handles the release and the gestures ended
    // after it, so values written during the release still fall inside them.
    std::vector<IParameterController*> gestures;
    if (index >= 0 && index < static_cast<int>(mPointParamIdx.size())) {
        gestures = {ControllerAt(mPointParamIdx[static_cast<std::size_t>(index)].first),
                    ControllerAt(mPointParamIdx[static_cast<std::size_t>(index)].second)};
    }
    IMultiPointEnvelopeEditor::PointReleased(point, index, position, e);
    for (IParameterController* c : gestures) {
        if (c != nullptr)
            c->EndGesture();
    }
}

// Puts the point's level back to rest and keeps its X. With linked ends, a double click on one end
// resets the other as well.
void BasicMultiPointEnvelopEditor::PointDoubleClicked(DraggablePoint&, int index, const juce::MouseEvent&)
{
    if (index < 0 || index >= mCount)
        return;
    const float level = mBipolar ? 0.5f : 0.0f;
    // The cache has to be set first, because the push and the new handle position are both taken
    // from mY.
    const auto reset = [&](int k) {
        mY[static_cast<std::size_t>(k)] = level;
        PushPointToModel(k);
        UpdatePointPosition(k);
        EmitPointMoved(k);
    };
    reset(index);
    if (mLinkFirstLast && mCount > 1 && (index == 0 || index == mCount - 1))
        reset(index == 0 ? mCount - 1 : 0);
}

// Decides how the editor shows and whether it reacts: status 0 sends it to the back in a faint
// highlight colour, 1 and 2 show it without editing, and 3 makes it the editable one. Any other
// value counts as visible but not editable and keeps the colours as they were.
void BasicMultiPointEnvelopEditor::SetStatus(int status)
{
    mStatus = status;
    if (status != 0)
        toFront(false);
    else
        toBack();
    SetEditable(status == 3);
    mDrawGlow = status == 3;
    mDrawAlpha = status != 0;
    switch (status) {
    case 0:
        // The cast selects the JUCE overload that takes 0 to 255 rather than the one taking a
        // float fraction; 0x33 is 51 of 255, or 20 percent.
        mSegmentColour = mHighlightColour.withAlpha(static_cast<std::uint8_t>(0x33));
        break;
    case 1:
        mSegmentColour = mDisplayColour;
        mFillAlpha = 0.2f;
        break;
    case 2:
        mSegmentColour = mHighlightColour;
        mFillAlpha = 0.2f;
        break;
    case 3:
        mSegmentColour = mSavedSegmentColour;
        mFillAlpha = 0.1f;
        // On becoming editable, the editor puts its own selected point into the Edited X and Y
        // parameters.
        PushEditedXToModel();
        PushEditedYToModel();
        break;
    default:
        break;
    }
    // Outside status 3 neither the editor nor its handles take clicks, so they reach whatever lies
    // underneath.
    setInterceptsMouseClicks(status == 3, status == 3);
    repaint();
}

void BasicMultiPointEnvelopEditor::SendLastPointPosition()
{
    // The width test also guards the division below. Nothing is sent in status 0 or 1, so a
    // listener that asks may get no answer.
    if ((mStatus != 2 && mStatus != 3) || !isVisible() || getWidth() <= 0 || mCount == 0)
        return;
    const DraggablePoint* last = GetPoint(mCount - 1);
    if (last == nullptr)
        return;
    // Sends the right edge of the last handle, not its centre, as a fraction of the width: 330 of
    // 660 pixels is sent as 0.5.
    mSendLastPtPosition(static_cast<double>(last->getRight()) / static_cast<double>(getWidth()));
}

// ---- Edited point roles ----------------------------------------------------------------------------

void BasicMultiPointEnvelopEditor::PushEditedPointToModel()
{
    IParameterController* c = ControllerAt(mEditedPointParamIdx);
    if (c == nullptr)
        return;
    // Scales by the parameter's own number of values rather than by mMaxPoints: with 16 values,
    // point 3 becomes 3 / 15 = 0.2. A parameter with a single value gets 0 instead of a division
    // by zero.
    const std::int32_t n = c->GetNbValues();
    const float v = n > 1 ? static_cast<float>(mSelected) / static_cast<float>(n - 1) : 0.0f;
    if (v != c->GetValue())
        c->SetValue(v, false);
    // The signal goes out even if the parameter already had the value, but not when no Edited
    // Point parameter is bound.
    if (Signal<void(int)>* signal = GetDiscreteParameterValueChangedSignal())
        (*signal)(mSelected);
}

void BasicMultiPointEnvelopEditor::PushEditedXToModel()
{
    // The arrays are empty until the attributes have been read, and SetStatus can arrive here
    // before that.
    if (mSelected >= 0 && mSelected < mMaxPoints && !mX.empty())
        WriteAt(mEditedXParamIdx, mX[static_cast<std::size_t>(mSelected)]);
}

void BasicMultiPointEnvelopEditor::PushEditedYToModel()
{
    if (mSelected >= 0 && mSelected < mMaxPoints && !mY.empty())
        WriteAt(mEditedYParamIdx, mY[static_cast<std::size_t>(mSelected)]);
}

// Takes a parameter id, unlike ValueAt, so callers holding a position must go through IdAt first.
float BasicMultiPointEnvelopEditor::GetXFromParam(std::int32_t paramId) { return GetParameterController(paramId).GetValue(); }

float BasicMultiPointEnvelopEditor::GetYFromParam(std::int32_t paramId) { return GetParameterController(paramId).GetValue(); }

// ---- Model to view ----------------------------------------------------------------------------------

void BasicMultiPointEnvelopEditor::UpdateViewFromModel(std::int32_t paramId)
{
    if (mX.empty())
        return; // not read yet
    // The notification carries an id, while everything below works by position. An id that is not
    // bound here is ignored.
    std::int32_t position = -1;
    for (std::size_t i = 0; i < GetEntries().size(); ++i) {
        if (static_cast<std::int32_t>(GetEntries()[i].mParamId) == paramId) {
            position = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (position < 0)
        return;
    // Title-based roles are tested before the positional curve and point ranges, and the random
    // parameters come last. Keep that order: the range tests look at the number alone.
    const auto is = [&](std::int32_t role) { return role >= 0 && role == position; };
    const int last = mCount - 1;
    if (is(mLastActivePointParamIdx)) {
        SetPointCount(GetModelPointCount());
        repaint();
    } else if (is(mEditedPointParamIdx)) {
        std::int32_t k = DiscreteAt(position);
        if (k >= 0 && k < mCount) {
            // The model already holds this index, so the selection is taken over without reporting
            // it back.
            SelectPoint(k, false);
            mRemembered = k;
        } else {
            // An index past the active points steps back by one: with 5 points, 5 becomes 4. A
            // larger one, say 9, becomes 8, which SelectPoint still refuses, so the selection
            // stays. The push below then writes the actual selection over the invalid value.
            k = k < 2 ? 0 : k - 1;
            SelectPoint(k, false);
            if (k >= 0 && k < mCount)
                mRemembered = k;
            PushEditedPointToModel();
        }
    } else if (is(mEditedXParamIdx)) {
        if (!IsVisibleOnScreen() || mCount == 0)
            return;
        const int k = mSelected;
        float v = ValueAt(position);
        // The first point is pinned to 0 and a constrained last one to 1. Others stay between
        // their neighbours: between 0.25 and 0.5, a value of 0.7 becomes 0.5. std::clamp requires
        // its lower bound not to exceed the upper, so this relies on mX being in ascending order.
        if (k == 0)
            v = 0.0f;
        else if (k == last && mConstrainedLastPoint)
            v = 1.0f;
        else
            v = std::clamp(v, mX[static_cast<std::size_t>(k - 1)], k == last ? 1.0f : mX[static_cast<std::size_t>(k + 1)]);
        // The cache comes first since the handle is placed from it; the limited value then goes to
        // the point's own X parameter.
        mX[static_cast<std::size_t>(k)] = v;
        UpdatePointPosition(k);
        EmitPointMoved(k);
        WriteAt(mPointParamIdx[static_cast<std::size_t>(k)].first, v);
    } else if (is(mEditedYParamIdx)) {
        if (!IsVisibleOnScreen() || mCount == 0)
            return;
        const int k = mSelected;
        float v = ValueAt(position);
        // Zeroed ends ignore the incoming level and keep their rest level.
        if (mZeroFirstLast && (k == 0 || k == last))
            v = mBipolar ? 0.5f : 0.0f;
        mY[static_cast<std::size_t>(k)] = v;
        UpdatePointPosition(k);
        EmitPointMoved(k);
        WriteAt(mPointParamIdx[static_cast<std::size_t>(k)].second, v);
    } else if (is(mPhaseFractionParamIdx) || is(mPhasePointParamIdx)) {
        // The marker's place is taken before and after the change so that both the old and the new
        // spot are repainted; empty bounds mean that it was or is hidden.
        const juce::Rectangle<float> before = GetPhaseMarkerBounds();
        if (is(mPhaseFractionParamIdx))
            mPhaseFraction = ValueAt(position);
        else
            mPhasePoint = DiscreteAt(position);
        const juce::Rectangle<float> after = GetPhaseMarkerBounds();
        if (after == before)
            return; // an engine report that did not move the marker draws nothing
        if (!before.isEmpty())
            repaint(before.getSmallestIntegerContainer());
        if (!after.isEmpty())
            repaint(after.getSmallestIntegerContainer());
    } else if (is(mEnabledParamIdx)) {
        repaint(); // the marker shows or goes
    } else if (is(mBipolarParamIdx)) {
        SetBipolar(ValueAt(position) > 0.0f);
    } else if (is(mLinkParamIdx)) {
        const float v = ValueAt(position);
        // With the inverted parameter, 0 means linked and anything above means free.
        const bool on = mInvertLinkParam ? v <= 0.0f : v > 0.0f;
        // Only the change from free to linked copies values, from the first point to the last: Y
        // and Y randomness, not X. The flag is set after this block because the test needs its old
        // state.
        if (on && !mLinkFirstLast && last > 0) {
            const auto l = static_cast<std::size_t>(last);
            if (mRandomY[l] != mRandomY[0]) {
                mRandomY[l] = mRandomY[0];
                PushRandomnessToModel(last);
            }
            if (mY[l] != mY[0]) {
                mY[l] = mY[0];
                PushPointToModel(last);
                UpdatePointPosition(last);
                EmitPointMoved(last);
            }
        }
        mLinkFirstLast = on;
    } else if (is(mSnapParamIdx)) {
        mSnapToGrid = ValueAt(position) > 0.0f;
        repaint();
    } else if (mHasTension && position >= 2 * mMaxPoints && position < 2 * mMaxPoints + mMaxPoints - 1) {
        // With 16 points this range is 32 to 46, and position 34 is segment 2. Curves of segments
        // beyond the active points do not touch the view.
        const int j = position - 2 * mMaxPoints;
        if (j < mCount - 1) {
            const float value = ValueAt(position);
            mCurves[static_cast<std::size_t>(j)] = value;
            // The drawn bend is limited to the allowed tension, while mCurves keeps the value as
            // it came from the model.
            if (BendableSegment* segment = GetSegment(j))
                segment->SetBend(std::clamp(BendOf(value), -mMaxTension, mMaxTension));
            UpdateSegmentHandle(j);
            UpdatePath();
        }
    } else if (position < 2 * mMaxPoints) {
        // Even positions are X and odd ones Y: position 7 is the Y of point 3. Both coordinates
        // are read again whichever of them changed.
        const int k = position / 2;
        if (k >= mCount)
            return;
        const auto a = static_cast<std::size_t>(k);
        const bool isY = position % 2 == 1;
        mX[a] = GetXFromParam(IdAt(2 * k));
        mY[a] = ValueAt(2 * k + 1);
        // A point may not lie left of the one before it when the last point is constrained; its X
        // is raised to the neighbour's and the correction written back.
        if (mConstrainedLastPoint && k > 0 && mX[a - 1] > mX[a]) {
            mX[a] = mX[a - 1];
            WriteAt(2 * k, mX[a]);
        }
        // The test for a non-zero value keeps the correction from repeating when its own write is
        // reported back.
        if (mZeroLastY && k == last && mY[a] != 0.0f) {
            mY[a] = 0.0f;
            WriteAt(2 * k + 1, 0.0f);
        }
        if (mLinkFirstLast && isY && last > 0 && (k == 0 || k == last)) {
            const int other = k == 0 ? last : 0;
            // Copying just when the values differ stops the linked ends from answering each other
            // endlessly: a report for the other end finds both equal.
            if (mY[static_cast<std::size_t>(other)] != mY[a]) {
                mY[static_cast<std::size_t>(other)] = mY[a];
                PushPointToModel(other);
                UpdatePointPosition(other);
                EmitPointMoved(other);
            }
        }
        UpdatePointPosition(k);
        EmitPointMoved(k);
        // Only the axis that changed is mirrored into the Edited parameters, and only if they
        // differ. During a block update the mirroring is held back altogether.
        if (!mUpdatingParamBlock && k == mSelected) {
            if (!isY && mEditedXParamIdx >= 0 && ValueAt(mEditedXParamIdx) != mX[a])
                WriteAt(mEditedXParamIdx, mX[a]);
            if (isY && mEditedYParamIdx >= 0 && ValueAt(mEditedYParamIdx) != mY[a])
                WriteAt(mEditedYParamIdx, mY[a]);
        }
        repaint();
    } else {
        for (std::size_t r = 0; r < mRandomParamIdx.size(); ++r) {
            // Unbound slots hold -1 and cannot match, as the position is at least 0 here. Slot 5,
            // for example, is point 2 and, being odd, its Y.
            if (mRandomParamIdx[r] != position)
                continue;
            const int k = static_cast<int>(r / 2);
            if (k >= mCount)
                return;
            const auto a = static_cast<std::size_t>(k);
            if (r % 2 == 0) {
                mRandomX[a] = GetModelRandomnessX(k);
                // The first point and a constrained last one have a fixed X, so their X randomness
                // is forced to 0 and the model corrected.
                if (k == 0 || (k == last && mConstrainedLastPoint)) {
                    mRandomX[a] = 0.0f;
                    PushRandomnessToModel(k);
                }
            } else {
                mRandomY[a] = GetModelRandomnessY(k);
                // Linked ends share their Y randomness, again copied just when it differs.
                if (mLinkFirstLast && last > 0 && (k == 0 || k == last)) {
                    const int other = k == 0 ? last : 0;
                    if (mRandomY[static_cast<std::size_t>(other)] != mRandomY[a]) {
                        mRandomY[static_cast<std::size_t>(other)] = mRandomY[a];
                        PushRandomnessToModel(other);
                        UpdatePointPosition(other);
                    }
                }
            }
            UpdatePointPosition(k);
            return;
        }
    }
}

void BasicMultiPointEnvelopEditor::GetTooltipTexts(std::vector<TooltipRecord>& records)
{
    // The tooltip describes the level of the selected point. Without a controller for it, the
    // general tooltip of the bound parameters is used.
    const std::int32_t position = mSelected >= 0 && mSelected < static_cast<int>(mPointParamIdx.size())
                                      ? mPointParamIdx[static_cast<std::size_t>(mSelected)].second
                                      : -1;
    IParameterController* level = ControllerAt(position);
    if (level == nullptr) {
        IViewControlled::GetTooltipTexts(records);
        return;
    }
    // The caller's list is replaced by a single record, not extended.
    records.clear();
    TooltipRecord record;
    record.mParamId = static_cast<std::int32_t>(level->GetParamId());
    record.mTitle = level->GetDisplayName();
    level->GetValueText(record.mText);
    record.mNumberText = FloatToString(level->GetValue(), -1);
    record.mName = level->GetName();
    records.push_back(std::move(record));
}

// ---- Drawing -------------------------------------------------------------------------------------

juce::Rectangle<float> BasicMultiPointEnvelopEditor::GetPhaseMarkerBounds()
{
    // mPhasePoint is the index of the point at the end of the segment being played, so 0 and
    // anything from mCount on mean no marker. The Enabled parameter hides the marker just when it
    // is bound and at 0.
    if (mPhasePoint <= 0 || mPhasePoint >= mCount || (mEnabledParamIdx >= 0 && ValueAt(mEnabledParamIdx) <= 0.0f))
        return {};
    const int q = static_cast<int>(mPhasePoint);
    const juce::Point<int> pc(CentreX(q - 1), CentreY(q - 1));
    const juce::Point<int> qc(CentreX(q), CentreY(q));
    // The fraction runs linearly in X: between centres at 100 and 200, 0.25 gives 125.
    const float x = static_cast<float>(qc.x - pc.x) * mPhaseFraction + static_cast<float>(pc.x);
    float y = static_cast<float>(qc.y);
    // On the end point, or on a vertical segment, the end point's own Y is used, since there is no
    // width to interpolate over. The start point is likewise taken directly, and the bent curve is
    // evaluated just for positions in between.
    if (qc.x != pc.x && static_cast<float>(qc.x) != x) {
        const BendableSegment* segment = GetSegment(q - 1);
        const float bend = std::clamp(segment != nullptr ? segment->GetBend() : 0.0f, -mMaxTension, mMaxTension);
        y = static_cast<float>(pc.x) == x
                ? static_cast<float>(pc.y)
                : ExpInterpolate(static_cast<float>(pc.x), static_cast<float>(pc.y), static_cast<float>(qc.x),
                                 static_cast<float>(qc.y), x, bend);
    }
    const DraggablePoint* first = GetPoint(0);
    // The marker is 0.4 of a handle's width, so 10 pixels give 4. Without a first point the size
    // is 0, which makes the bounds empty and hides it.
    const float s = first != nullptr ? static_cast<float>(first->getWidth()) * 0.4f : 0.0f;
    return {x - s / 2.0f, y - s / 2.0f, s, s};
}

void BasicMultiPointEnvelopEditor::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g); // the background
    const int w = getWidth();
    const int h = getHeight();
    const juce::Colour border = GetBorderColour();
    const auto lines = [&](int cells, bool columns) {
        if (cells <= 0 || !mDisplayGrid)
            return;
        // Grid lines are stronger while snapping is on: with an opaque border colour their alpha
        // is 51 instead of 20.
        const float f = mSnapToGrid ? 0.2f : 0.08f;
        const int a = std::min(static_cast<int>(std::lround(border.getAlpha() * f)), 255);
        for (int i = 1; i <= cells; ++i) {
            // Every fourth line is drawn 2.8 times stronger, except the closing one: an alpha of
            // 51 becomes 143. The cap keeps the value within the byte it is cast to.
            const int alpha = i % 4 == 0 && i != cells ? std::min(static_cast<int>(std::lround(a * 2.8)), 255) : a;
            g.setColour(border.withAlpha(static_cast<std::uint8_t>(alpha)));
            if (columns && h > 0)
                g.fillRect(static_cast<int>(static_cast<std::int64_t>(i) * w / cells), 0, 1, h);
            else if (!columns && w > 0)
                g.fillRect(0, static_cast<int>(static_cast<std::int64_t>(i) * h / cells), w, 1);
        }
    };
    lines(mGridColumns, true);
    lines(mGridRows, false);
    // Drawn after the grid so that the envelope covers the lines, and before the marker so that
    // the marker stays on top.
    PaintEnvelope(g);
    const juce::Rectangle<float> marker = GetPhaseMarkerBounds();
    if (!marker.isEmpty()) {
        // Opaque while editable, otherwise 102 of 255, which is 40 percent.
        g.setColour(mSegmentColour.withAlpha(static_cast<std::uint8_t>(mDrawGlow ? 255 : 102)));
        g.fillEllipse(marker);
    }
}

} // namespace Kestova::JuceKestovaLib
