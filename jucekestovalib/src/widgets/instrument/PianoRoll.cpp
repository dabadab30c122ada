// The piano roll's model: the nine named parameters and their blocks, the note operations, the
// write-back of the local copy, the edit slots and the edited-note signals, the hover test and
// the mouse gestures, and the drawing.

#include "jucekestovalib/src/widgets/instrument/PianoRoll.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Passed with __LINE__ to the CException throws below as the source location.
constexpr const char* kPianoRollSource = "jucekestovalib/src/widgets/PianoRoll";

// Copies the floats as they lie in memory, without any conversion, so 128 cells become 512 bytes.
// CopyBlock reads blocks back under the same layout, and the two must stay in step.
std::vector<std::uint8_t> BytesOf(const std::vector<float>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
    // An empty vector may hand out a null data pointer, which memcpy must not receive even for a
    // size of zero.
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Drops the fraction of a stored length: 2.9 covers 2 whole steps, and anything below 1 counts as
// 0.
std::int32_t Count(float length) { return static_cast<std::int32_t>(length); }

} // namespace

// The position in this list is the role number: RoleController, the size errors and the start-up
// loop in the constructor index by it. Reordering the names therefore changes which parameter
// feeds which role, and also the order in which the roles are first read.
const std::vector<std::string>& PianoRoll::RoleNames()
{
    static const std::vector<std::string> names{"IsRunning",           "PositionPointerCurrentStep",
                                                "PositionPointerInStep", "SequencerState",
                                                "SequencerParam1State", "SequencerParam2State",
                                                "TrackLength",          "SequencerPolyrhythm",
                                                "OnOff"};
    return names;
}

// Checks the bound parameters before anything uses their blocks, and throws CException on a
// missing mandatory role or a wrong block size. Negative row or step counts become 0, which leaves
// an empty grid that the drawing, hover and write-back code each test for.
PianoRoll::PianoRoll(const std::string& name, IParameterControllerGenerator* generator,
                     const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names, std::int32_t rows,
                     std::int32_t steps, bool edit)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, RoleCount, RoleNames(), ids, names),
      mRows(std::max(0, rows)), mSteps(std::max(0, steps)), mEdit(edit)
{
    // These four must be tested before the SetUpGrid calls, because SetUpGrid dereferences the
    // controller and RoleController returns null for an unbound role.
    if (!Bound(IsRunning) || !Bound(CurrentStep) || !Bound(InStep) || !Bound(SequencerState))
        throw CException("Piano Roll : unable to find mandatory parameter(s) : IsRunning, PositionPointerCurrentStep, "
                         "PositionPointerInStep, SequencerState",
                         kPianoRollSource, __LINE__);
    SetUpGrid(SequencerState, mNotes);
    if (Bound(Param1State))
        SetUpGrid(Param1State, mParam1);
    if (Bound(Param2State))
        SetUpGrid(Param2State, mParam2);
    // With polyrhythm bound, the rows have their own length and position, so these three
    // parameters must be blocks of one float per row: 16 bytes for 4 rows. Without it, a single
    // value shared by the rows is accepted too.
    if (Bound(Polyrhythm)) {
        if (!Bound(TrackLength))
            throw CException("Piano Roll Polyrhythm : Parameter TrackLength mandatory", kPianoRollSource, __LINE__);
        CheckRowBlock(TrackLength);
        CheckRowBlock(CurrentStep);
        CheckRowBlock(InStep);
    }
    const auto r = static_cast<std::size_t>(mRows);
    // Until a parameter says otherwise, rows run over the full step count. The position starts at
    // -1, which is no step, so a first reported step 0 differs from it and is announced.
    mTrackLengths.assign(r, static_cast<float>(mSteps));
    mCurrentSteps.assign(r, -1.0f);
    mStepFractions.assign(r, 0.0f);
    RegisterSignal<void(int)>("CurrentEditedNoteOn", &mEditedNoteOn);
    RegisterSignal<void(double)>("CurrentEditedLength", &mEditedLength);
    RegisterSignal<void(double)>("CurrentEditedParam1", &mEditedParam1);
    RegisterSignal<void(double)>("CurrentEditedParam2", &mEditedParam2);
    RegisterSignal<void(const std::string&)>("CurrentEditedStepInfo", &mEditedStepInfo);
    RegisterSignal<void(int)>("CurrentStepChanged", &mCurrentStepChanged);
    // The three edit slots ignore their int argument. SetEditedCellValue picks the cell from the
    // selection or the hover instead.
    RegisterSlot<void(int, float)>("CurrentEditedLengthChanged",
                                   [this](int, float value) { SetEditedCellValue(CellValue::Length, value); });
    RegisterSlot<void(int, float)>("CurrentEditedParam1Changed",
                                   [this](int, float value) { SetEditedCellValue(CellValue::Param1, value); });
    RegisterSlot<void(int, float)>("CurrentEditedParam2Changed",
                                   [this](int, float value) { SetEditedCellValue(CellValue::Param2, value); });
    RegisterSlot<void(double, int)>("Param1TrackChanged", [this](double value, int row) { SetParam1Track(value, row); });
    // The copy starts from what the parameters hold (an editor opened over a running pattern
    // shows it before anything changes).
    for (std::size_t role = 0; role < RoleCount; ++role)
        if (Bound(role))
            UpdateViewFromModel(GetRoleIds()[role]);
}

// Runs ahead of the destruction of the members, which matters because the registered slot lambdas
// capture this.
PianoRoll::~PianoRoll() { ExpireSlotConnections(); }

// Builds the roll from an XML element: parameters first, then the grid size needed by the
// constructor, then the look and the drag settings. The constructor's CException passes through to
// the caller when the bound blocks do not fit rows-count and steps-count.
std::unique_ptr<PianoRoll> PianoRoll::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const XmlNode* style =
        GetStyleNode(element->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    // Built with an explicit size, so the name need not end in a terminator. The attribute values
    // below are read the same way.
    const std::string nodeName(element->name(), element->name_size());
    const auto text = [&](const char* attribute, bool& found) {
        const XmlAttribute* a = FindAttribute(attribute, element, style);
        found = a != nullptr;
        return found ? std::string(a->value(), a->value_size()) : std::string();
    };
    // The fallback serves for an absent attribute. One that is present but holds no number gives
    // 0, since that is what atoi returns; the float reader behaves alike through atof.
    const auto integer = [&](const char* attribute, std::int32_t fallback) {
        bool found = false;
        const std::string t = text(attribute, found);
        return found ? static_cast<std::int32_t>(std::atoi(t.c_str())) : fallback;
    };
    const auto flag = [&](const char* attribute, bool fallback) {
        const XmlAttribute* a = FindAttribute(attribute, element, style);
        return a != nullptr ? xml_tools::GetBoolAttribute(a, nodeName) : fallback;
    };
    const auto number = [&](const char* attribute, float fallback) {
        bool found = false;
        const std::string t = text(attribute, found);
        return found ? static_cast<float>(std::atof(t.c_str())) : fallback;
    };
    const auto colour = [&](const char* attribute, juce::Colour fallback) {
        bool found = false;
        const std::string t = text(attribute, found);
        return found ? KColour::ParseColour(t) : fallback;
    };
    auto roll = std::make_unique<PianoRoll>(name, context.mGenerator, parameters.mIds, parameters.mTitles,
                                            integer("rows-count", 4), integer("steps-count", 32), flag("edit", false));
    // The default-constructed attributes double as the colour fallbacks, so a colour missing from
    // the XML keeps the value it already has here.
    PianoRollAttributes a;
    a.bgDark = colour("bg-dark", a.bgDark);
    a.bgLight = colour("bg-light", a.bgLight);
    a.inactive = colour("col-inactive-color", a.inactive);
    a.lines = colour("lines-color", a.lines);
    a.steps = colour("steps-color", a.steps);
    a.editedNote = colour("edited-note-color", a.editedNote);
    a.trackLength = colour("track-length-color", a.trackLength);
    a.playbackLine = colour("playback-line-color", a.playbackLine);
    a.enableStepEdit = flag("enable-step-edit", true);
    a.showParamInStep = flag("show-param-in-step", false);
    a.showSelectedStep = flag("show-selected-step", true);
    a.showParam1AsNote = flag("show-param1-as-note", false);
    a.showParam2AsVelocity = flag("show-param2-as-velocity", false);
    a.colorKeyRows = flag("color-key-rows", false);
    a.param1Default = number("param1-default-val", 0.0f);
    a.param2Default = number("param2-default-val", 0.0f);
    // Parameter change per pixel of vertical drag. At 0.004 a drag of 250 pixels crosses the whole
    // 0 to 1 range.
    a.param1Sensitivity = number("param1-sensitivity", 0.004f);
    a.param2Sensitivity = number("param2-sensitivity", 0.004f);
    roll->SetRollAttributes(a);
    RegisterParamComponent(*roll, *roll, nullptr, parameters);
    return roll;
}

// ---- Parameters ------------------------------------------------------------------------------

IParameterController* PianoRoll::RoleController(std::size_t role) const
{
    if (role >= GetRoleIds().size() || GetRoleIds()[role] == -1)
        return nullptr;
    const std::size_t entry = GetRoleEntries()[role];
    return entry < GetEntries().size() ? GetEntries()[entry].mController.get() : nullptr;
}

// Gives the grid its dimensions and zeroed cells once the parameter's block is known to fit. The
// size must match exactly: 4 rows of 32 steps need 4 * 32 * 4 = 512 bytes. The role must be bound,
// since its controller is used without a null test.
void PianoRoll::SetUpGrid(std::size_t role, Grid& grid)
{
    const std::size_t expected = static_cast<std::size_t>(mRows) * static_cast<std::size_t>(mSteps) * sizeof(float);
    if (RoleController(role)->GetDataSize() != expected)
        throw CException("Piano Roll : Parameter " + RoleNames()[role] + " expected size is " + std::to_string(expected),
                         kPianoRollSource, __LINE__);
    grid.rows = mRows;
    grid.steps = mSteps;
    grid.cells.assign(static_cast<std::size_t>(mRows) * static_cast<std::size_t>(mSteps), 0.0f);
}

// Requires one float per row in the role's block. Like SetUpGrid it needs a bound role, which the
// constructor makes sure of before calling.
void PianoRoll::CheckRowBlock(std::size_t role)
{
    const std::size_t expected = static_cast<std::size_t>(mRows) * sizeof(float);
    if (RoleController(role)->GetDataSize() != expected)
        throw CException("Piano Roll : Parameter " + RoleNames()[role] + " expected size is " + std::to_string(expected),
                         kPianoRollSource, __LINE__);
}

// Copies no more than both sides can hold. A short block changes just the leading cells and leaves
// the rest as they were, a long one is cut off, and the target keeps its size, on which the grid
// indexing depends.
void PianoRoll::CopyBlock(const std::vector<std::uint8_t>& bytes, std::vector<float>& into)
{
    const std::size_t size = std::min(bytes.size(), into.size() * sizeof(float));
    if (size > 0)
        std::memcpy(into.data(), bytes.data(), size);
}

// Carries one parameter into the local copy, and is also how the constructor loads the initial
// state. An id that matches no bound role is ignored. The position roles return early when nothing
// moved, which saves a repaint during playback.
void PianoRoll::UpdateViewFromModel(std::int32_t paramId)
{
    std::size_t role = RoleCount;
    // Unbound roles hold -1, so they are skipped explicitly; otherwise a paramId of -1 would match
    // the first of them. If one parameter serves two roles, the first role takes the update.
    for (std::size_t r = 0; r < RoleCount; ++r)
        if (GetRoleIds()[r] != -1 && GetRoleIds()[r] == paramId) {
            role = r;
            break;
        }
    IParameterController* controller = role < RoleCount ? RoleController(role) : nullptr;
    if (controller == nullptr)
        return;
    // A role may be backed by a data block or by a single value. The value is read just for the
    // latter, and the block cases below fetch their data themselves.
    const bool data = controller->IsData();
    const float value = data ? 0.0f : controller->GetValue();
    switch (role) {
    case OnOff:
        mOn = value >= 0.5f;
        break;
    case IsRunning:
        mRunning = value >= 0.5f;
        break;
    case Polyrhythm:
        mPolyrhythm = value >= 0.5f;
        // Leaving polyrhythm brings the rows back to one common length, the longest: 16, 12, 8 and
        // 8 become 16 four times. The empty test is needed because max_element has nothing to
        // point to when there are no rows.
        if (!mPolyrhythm && !mTrackLengths.empty()) {
            const float longest = *std::max_element(mTrackLengths.begin(), mTrackLengths.end());
            std::fill(mTrackLengths.begin(), mTrackLengths.end(), longest);
        }
        // Sends the levelled lengths back together with the grids. In the constructor's loop this
        // role comes after the grids and the track lengths, so the local copy is already loaded;
        // reading it earlier would write the initial zeros over the pattern.
        PushStateToParameters();
        break;
    case CurrentStep:
        if (data) {
            std::vector<float> steps = mCurrentSteps;
            CopyBlock(controller->GetData(), steps);
            if (steps == mCurrentSteps)
                return;
            mCurrentSteps = steps;
            // Listeners receive a single step number, so with a block it is the one of row 0 that
            // is reported, even when another row caused the change.
            mCurrentStepChanged(mCurrentSteps.empty() ? -1 : static_cast<int>(mCurrentSteps[0]));
        } else {
            // The normalized position is spread over the step indices 0 to mSteps - 1: with 32
            // steps, 5/31 gives step 5. The rows then share it.
            const float v = value * static_cast<float>(mSteps - 1);
            if (std::all_of(mCurrentSteps.begin(), mCurrentSteps.end(), [v](float s) { return s == v; }))
                return;
            std::fill(mCurrentSteps.begin(), mCurrentSteps.end(), v);
            mCurrentStepChanged(static_cast<int>(v));
        }
        break;
    case InStep:
        if (data) {
            std::vector<float> fractions = mStepFractions;
            CopyBlock(controller->GetData(), fractions);
            if (fractions == mStepFractions)
                return;
            mStepFractions = fractions;
        } else {
            if (std::all_of(mStepFractions.begin(), mStepFractions.end(), [value](float s) { return s == value; }))
                return;
            std::fill(mStepFractions.begin(), mStepFractions.end(), value);
        }
        break;
    case SequencerState:
        CopyBlock(controller->GetData(), mNotes.cells);
        // A new pattern makes the pressed cell and its offsets stale. Clearing them removes the
        // edit outline and stops a pending release from applying the old drag to different notes.
        mPressed = {};
        mRowOffset = mStepOffset = 0;
        mPressedLength = mEditedLengthValue = 0.0f;
        break;
    case Param1State:
        CopyBlock(controller->GetData(), mParam1.cells);
        break;
    case Param2State:
        CopyBlock(controller->GetData(), mParam2.cells);
        break;
    case TrackLength:
        if (data)
            CopyBlock(controller->GetData(), mTrackLengths);
        else
            std::fill(mTrackLengths.begin(), mTrackLengths.end(),
                      static_cast<float>(controller->GetDiscreteValue() + 1));
        break;
    default:
        return;
    }
    repaint();
}

// Sends the whole grid as one block. A role without a controller is skipped silently, so callers
// may pass optional roles without testing them.
void PianoRoll::WriteGrid(std::size_t role, const Grid& grid)
{
    if (IParameterController* controller = RoleController(role))
        controller->SetData(BytesOf(grid.cells), false);
}

// Writes the three grids and the track lengths from the local copy. The mouse gestures change just
// that copy and rely on this call at release to reach the parameters.
void PianoRoll::PushStateToParameters()
{
    // Besides having nothing to write, an empty grid may have no rows, and mTrackLengths[0] below
    // needs at least one.
    if (mRows * mSteps == 0)
        return;
    WriteGrid(SequencerState, mNotes);
    WriteGrid(Param1State, mParam1);
    WriteGrid(Param2State, mParam2);
    if (IParameterController* lengths = RoleController(TrackLength)) {
        if (lengths->IsData())
            lengths->SetData(BytesOf(mTrackLengths), false);
        else
            lengths->SetValue(mSteps == 1 ? 0.0f : (mTrackLengths[0] - 1.0f) / static_cast<float>(mSteps - 1), false);
    }
}

// ---- Edit panel ------------------------------------------------------------------------------

void PianoRoll::SetPressedNote(Cell note, float length)
{
    mPressed = note;
    mPressedLength = mEditedLengthValue = length;
    mRowOffset = mStepOffset = 0;
}

// Repeats the edited-note signals after the base call, so that listeners get the current cell
// without waiting for a mouse event.
void PianoRoll::Show(const std::string& text)
{
    SmartComponent::Show(text);
    EmitEditedNoteSignals();
}

// Reports the cell where the pressed note would land, that is the pressed cell plus the drag
// offsets. The values come from the stored grid and not from the length being dragged. An empty
// cell sends its step info and a note-on of 0 but no length or parameters, so listeners keep the
// last ones they received.
void PianoRoll::EmitEditedNoteSignals()
{
    if (mRows == 0 || mSteps == 0) {
        mEditedNoteOn(0);
        return;
    }
    // Offsets can point past the edge during a drag, and At needs a valid cell. In a grid of 4
    // rows, row 3 with an offset of 2 is reported as row 3.
    const std::int32_t row = std::clamp(mPressed.row + mRowOffset, 0, mRows - 1);
    const std::int32_t step = std::clamp(mPressed.step + mStepOffset, 0, mSteps - 1);
    mEditedStepInfo("[" + std::to_string(row) + "," + std::to_string(step) + "]");
    const float length = mNotes.At(row, step);
    if (length > 0.0f) {
        mEditedNoteOn(1);
        // The length goes out as a fraction of the pattern: 8 of 32 steps is 0.25.
        // SetEditedCellValue multiplies by the step count again.
        mEditedLength(static_cast<double>(length) / static_cast<double>(mSteps));
        if (Bound(Param1State))
            mEditedParam1(static_cast<double>(mParam1.At(row, step)));
        if (Bound(Param2State))
            mEditedParam2(static_cast<double>(mParam2.At(row, step)));
    } else {
        mEditedNoteOn(0);
    }
}

// Applies a value from the edit slots to one cell and writes that grid out at once, unlike the
// mouse gestures, which wait for the release. A target outside the grid or an unbound parameter
// changes nothing.
void PianoRoll::SetEditedCellValue(CellValue kind, float value)
{
    // The selected note takes precedence; the hovered cell is the target just when nothing is
    // selected.
    const Cell target = mSelected.row >= 0 && mSelected.step >= 0 ? mSelected : mHovered;
    if (!mNotes.Has(target.row, target.step))
        return;
    switch (kind) {
    case CellValue::Length:
        mNotes.At(target.row, target.step) = value * static_cast<float>(mSteps);
        // The outline is drawn from these lengths and not from the grid, so they must follow the
        // new value.
        mPressedLength = mEditedLengthValue = value * static_cast<float>(mSteps);
        WriteGrid(SequencerState, mNotes);
        break;
    case CellValue::Param1:
        if (!Bound(Param1State))
            return;
        mParam1.At(target.row, target.step) = value;
        WriteGrid(Param1State, mParam1);
        break;
    case CellValue::Param2:
        if (!Bound(Param2State))
            return;
        mParam2.At(target.row, target.step) = value;
        WriteGrid(Param2State, mParam2);
        break;
    }
    repaint();
}

// Gives one value to the whole row, including steps without a note, and writes the grid out once
// at the end. An unbound parameter or a row outside the grid is ignored.
void PianoRoll::SetParam1Track(double value, std::int32_t row)
{
    if (!Bound(Param1State) || row < 0 || row >= mRows)
        return;
    for (std::int32_t s = 0; s < mSteps; ++s)
        mParam1.At(row, s) = static_cast<float>(value);
    WriteGrid(Param1State, mParam1);
}

// ---- Note operations -------------------------------------------------------------------------

std::int32_t PianoRoll::FindNoteStart(std::int32_t row, std::int32_t step) const
{
    if (!mNotes.Has(row, step))
        return -1;
    // Walks back to the nearest start whose length reaches this step. A note of length 4 at step 8
    // is found from step 11, since 4 > 3, but not from step 12, since 4 > 4 fails. A nearer note
    // that is too short does not end the search.
    for (std::int32_t n = step; n >= 0; --n) {
        const std::int32_t length = Count(mNotes.At(row, n));
        if (length != 0 && length > step - n)
            return n;
    }
    return -1;
}

// Puts the bound parameters of one cell back to their configured defaults. Cells that lose or gain
// a note go through here, so that no old value shows up with a later note.
void PianoRoll::ResetParamCells(std::int32_t row, std::int32_t step)
{
    if (Bound(Param1State) && mParam1.Has(row, step))
        mParam1.At(row, step) = mAttributes.param1Default;
    if (Bound(Param2State) && mParam2.Has(row, step))
        mParam2.At(row, step) = mAttributes.param2Default;
}

// Carries a cell's parameters along with its note. MoveNoteStart must call it before resetting the
// old cells, which include the source.
void PianoRoll::CopyParamCells(std::int32_t row, std::int32_t from, std::int32_t toRow, std::int32_t to)
{
    if (Bound(Param1State) && mParam1.Has(row, from) && mParam1.Has(toRow, to))
        mParam1.At(toRow, to) = mParam1.At(row, from);
    if (Bound(Param2State) && mParam2.Has(row, from) && mParam2.Has(toRow, to))
        mParam2.At(toRow, to) = mParam2.At(row, from);
}

// Adds a note of one step with default parameters. The result tells whether the cell lies in the
// grid, not whether anything changed: a step already covered by a note also returns true and stays
// as it is.
bool PianoRoll::AddNoteAt(std::int32_t row, std::int32_t step)
{
    if (!mNotes.Has(row, step))
        return false;
    if (FindNoteStart(row, step) >= 0)
        return true;
    mNotes.At(row, step) = 1.0f;
    ResetParamCells(row, step);
    mPressedLength = mEditedLengthValue = 1.0f;
    return true;
}

bool PianoRoll::RemoveNoteAt(std::int32_t row, std::int32_t step)
{
    if (!mNotes.Has(row, step))
        return false;
    const std::int32_t start = FindNoteStart(row, step);
    if (start < 0)
        return true;
    // Without step editing the note itself stays, and the removal just puts its first cell's
    // parameters back to their defaults.
    if (mAttributes.enableStepEdit)
        mNotes.At(row, start) = 0.0f;
    ResetParamCells(row, start);
    return true;
}

// Keeps the selection on a note that has moved, provided the hovered note was the selected one.
// The comparison must come before mHovered is overwritten.
void PianoRoll::FollowSelection(std::int32_t row, std::int32_t newStep)
{
    if (mHovered.row == mSelected.row && mHovered.step == mSelected.step)
        mSelected = {row, newStep};
    mHovered = {row, newStep};
}

// Moves the left edge while the right edge stays put. A note of length 4 at step 8 covers 8 to 11:
// moved to 10 it has length 2, moved to 6 it has length 6, and both still end at 11.
bool PianoRoll::MoveNoteStart(std::int32_t row, std::int32_t start, std::int32_t newStart)
{
    if (!mNotes.Has(row, start) || !mNotes.Has(row, newStart) || start == newStart || FindNoteStart(row, start) < 0)
        return false;
    const float length = mNotes.At(row, start);
    const auto d = static_cast<float>(std::abs(newStart - start));
    if (newStart > start) {
        // A start moved past the end would leave no length. The note then stays unchanged, yet the
        // call returns true because its arguments were valid.
        if (!(length - d > 0.0f))
            return true;
        mNotes.At(row, newStart) = length - d;
        CopyParamCells(row, start, row, newStart);
        for (std::int32_t s = start; s < newStart; ++s) {
            mNotes.At(row, s) = 0.0f;
            ResetParamCells(row, s);
        }
    } else {
        if (!(length + d > 0.0f))
            return true;
        mNotes.At(row, newStart) = length + d;
        CopyParamCells(row, start, row, newStart);
        // Clears the old start together with the steps in between, so notes that began there are
        // absorbed by the longer one. Going from 8 to 6 clears 7 and 8.
        for (std::int32_t s = newStart + 1; s <= start; ++s) {
            mNotes.At(row, s) = 0.0f;
            ResetParamCells(row, s);
        }
    }
    FollowSelection(row, newStart);
    return true;
}

// Sets the right edge, with end as the last covered step: start 8 and end 14 give length 7. Notes
// that begin between the two are erased, since the longer note now covers them. Cells after end
// are left alone when the note shrinks.
bool PianoRoll::ResizeNote(std::int32_t row, std::int32_t start, std::int32_t end)
{
    if (!mNotes.Has(row, start) || !mNotes.Has(row, end) || end < start || FindNoteStart(row, start) < 0)
        return false;
    for (std::int32_t s = start + 1; s <= end; ++s) {
        mNotes.At(row, s) = 0.0f;
        ResetParamCells(row, s);
    }
    mNotes.At(row, start) = static_cast<float>(end - start + 1);
    return true;
}

// Moves or copies a note with its length and parameters, replacing what it lands on. False means
// that a cell is outside the grid or the target equals the source. True can also mean that nothing
// was done, because there is no note or it would not fit.
bool PianoRoll::MoveNote(std::int32_t row, std::int32_t step, std::int32_t newRow, std::int32_t newStep, bool copy)
{
    if (!mNotes.Has(row, step) || !mNotes.Has(newRow, newStep) || (row == newRow && step == newStep))
        return false;
    if (FindNoteStart(row, step) < 0)
        return true;
    const float value = mNotes.At(row, step);
    const std::int32_t length = Count(value);
    // The whole note must fit in the row. With 32 steps, length 3 fits at step 29, where it ends
    // on 31, but not at step 30.
    if (newStep + length - 1 > mSteps - 1)
        return true;
    const std::int32_t covering = FindNoteStart(newRow, newStep);
    // A note lying across the target step is removed entirely rather than shortened. The moved
    // note itself is exempt, as it may overlap its own new place when shifted by less than its
    // length.
    if (covering >= 0 && !(newRow == row && covering == step))
        mNotes.At(newRow, covering) = 0.0f;
    // Read before any cell is written, because the target range can include the source cell.
    const float p1 = Bound(Param1State) ? mParam1.At(row, step) : 0.0f;
    const float p2 = Bound(Param2State) ? mParam2.At(row, step) : 0.0f;
    mNotes.At(newRow, newStep) = value;
    if (!copy)
        mNotes.At(row, step) = 0.0f;
    // Spreads the two parameters over the steps the note covers and removes other notes that start
    // inside it. The first step is spared, since it holds the new length.
    for (std::int32_t s = newStep; s < newStep + length && s < mSteps; ++s) {
        if (Bound(Param1State))
            mParam1.At(newRow, s) = p1;
        if (Bound(Param2State))
            mParam2.At(newRow, s) = p2;
        if (s > newStep)
            mNotes.At(newRow, s) = 0.0f;
    }
    FollowSelection(newRow, newStep);
    return true;
}

// Accepts 0 to mSteps, where 0 makes the whole row inactive. Without polyrhythm the length goes to
// all rows, which keeps them equal. This changes the local copy alone; mouseUp sends it on.
bool PianoRoll::SetTrackLength(std::int32_t row, std::int32_t length)
{
    if (row < 0 || row >= mRows || length < 0 || length > mSteps)
        return false;
    if (mPolyrhythm)
        mTrackLengths[static_cast<std::size_t>(row)] = static_cast<float>(length);
    else
        std::fill(mTrackLengths.begin(), mTrackLengths.end(), static_cast<float>(length));
    KLOG_AT("gui", LOG_DEBUG, "[PianoRoll Row " + std::to_string(row) + "]: Moving Track Length to " +
                                  std::to_string(length));
    return true;
}

// ---- Mouse -----------------------------------------------------------------------------------

PianoRoll::Cell PianoRoll::CellAt(float x, float y) const
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return {};
    const auto row = static_cast<std::int32_t>(y / static_cast<float>(getHeight()) * static_cast<float>(mRows));
    const auto step = static_cast<std::int32_t>(x / static_cast<float>(getWidth()) * static_cast<float>(mSteps));
    // The casts round toward zero, so x = -0.5 would pass for step 0. Hence the coordinates are
    // tested as well as the indices.
    if (row < 0 || step < 0 || x < 0.0f || y < 0.0f)
        return {};
    return {row, step};
}

// Decides what a drag from this point would do and stores it in mDragKind, which mouseDrag and
// mouseUp then act on. Over a note, the hovered cell becomes the note's start, whichever of its
// steps is under the pointer.
void PianoRoll::UpdateHover(float x, float y, bool shift)
{
    if (mRows == 0 || mSteps == 0)
        return;
    const Cell cell = CellAt(x, y);
    const std::int32_t n = FindNoteStart(cell.row, cell.step);
    mHovered = n >= 0 ? Cell{cell.row, n} : cell;
    const float g = static_cast<float>(getWidth()) / static_cast<float>(mSteps);
    const float e = static_cast<float>(getHeight()) / static_cast<float>(mRows);
    if (Bound(TrackLength) && cell.row >= 0 && cell.row < mRows) {
        const float t = mTrackLengths[static_cast<std::size_t>(cell.row)];
        // The handle reaches a third of a step to both sides of the length line: for length 8 and
        // steps 30 pixels wide, that is x between 230 and 250. It is tested ahead of the notes, so
        // it can be grabbed where a note lies over it.
        if (t * g - g / 3.0f < x && x < (t + 1.0f / 3.0f) * g) {
            mDragKind = DragKind::TrackLength;
            return;
        }
    }
    if (n < 0) {
        mDragKind = DragKind::None;
        return;
    }
    const bool p1 = Bound(Param1State);
    const bool p2 = Bound(Param2State);
    // Without step editing a note cannot be moved or resized, so its whole area serves for
    // dragging a parameter.
    if (!mAttributes.enableStepEdit) {
        mDragKind = p2 && shift ? DragKind::SecondParameter : p1 ? DragKind::FirstParameter : DragKind::None;
        return;
    }
    // The last covered step: start 8 and length 4 give 11. With steps 30 pixels wide, the outer
    // thirds 240 to 250 and 350 to 360 resize the note. A one-step note has both zones in its
    // single cell.
    const std::int32_t last = static_cast<std::int32_t>(static_cast<float>(n) + mNotes.At(cell.row, n) - 1.0f);
    const float right = static_cast<float>(last) * g + g;
    const float rowTop = static_cast<float>(cell.row) * e;
    if (cell.step == n && static_cast<float>(n) * g < x && x < static_cast<float>(n) * g + g / 3.0f)
        mDragKind = DragKind::ResizeStart;
    else if (cell.step == last && right - g / 3.0f < x && x < right)
        mDragKind = DragKind::ResizeEnd;
    else if (rowTop <= y && y < rowTop + e / 4.0f && (p1 || p2))
        // Only the second grid bound and no Shift: a move, as over the rest of the note.
        mDragKind = p2 && shift ? DragKind::SecondParameter : p1 ? DragKind::FirstParameter : DragKind::Move;
    else
        mDragKind = DragKind::Move;
}

// Updates the hover and shows the matching cursor. As mouseDown does not test the position again,
// the kind found by the last move is what the next drag uses.
void PianoRoll::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    const Cell before = mHovered;
    UpdateHover(event.position.x, event.position.y, juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown());
    switch (mDragKind) {
    case DragKind::None:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    case DragKind::ResizeStart:
        setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor);
        break;
    case DragKind::ResizeEnd:
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
        break;
    case DragKind::Move:
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
        break;
    case DragKind::TrackLength:
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
        break;
    case DragKind::FirstParameter:
    case DragKind::SecondParameter:
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        break;
    }
    // Signals go out when the pointer reaches another note or cell, not at each pixel, and empty
    // cells without a handle stay silent.
    if (mDragKind != DragKind::None && (before.row != mHovered.row || before.step != mHovered.step))
        EmitEditedNoteSignals();
}

// Records the pressed cell and its length as the reference for the drag. The old press is cleared
// first, so that a press outside the grid leaves an empty cell, which the note operations reject
// at release.
void PianoRoll::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    SetPressedNote({}, 0.0f);
    mPressPoint = event.getPosition();
    const Cell cell = CellAt(event.position.x, event.position.y);
    if (!mNotes.Has(cell.row, cell.step))
        return;
    const std::int32_t n = FindNoteStart(cell.row, cell.step);
    // A press in the middle of a note refers to its start, because that cell holds the length and
    // the note operations expect it.
    mPressed = n >= 0 ? Cell{cell.row, n} : cell;
    mPressedLength = mEditedLengthValue = mNotes.At(mPressed.row, mPressed.step);
}

// Turns the pointer position into offsets and a preview length for the resize and move drags, and
// leaves the notes untouched until mouseUp. Parameter and track-length drags do change the local
// copy as they go.
void PianoRoll::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    const Cell cell = CellAt(event.position.x, event.position.y);
    // A parameter drag depends on vertical distance alone, so it may continue above or left of the
    // component, where there is no cell.
    const bool parameterDrag = mDragKind == DragKind::FirstParameter || mDragKind == DragKind::SecondParameter;
    if (cell.row < 0 && !parameterDrag)
        return;
    bool changed = false;
    if (event.mods.isLeftButtonDown()) {
        // Dragging something other than the selected note drops the selection, which also keeps
        // FollowSelection from moving it.
        if (mSelected.row != mHovered.row || mSelected.step != mHovered.step)
            mSelected = {};
        const std::int32_t l0 = static_cast<std::int32_t>(mPressedLength);
        switch (mDragKind) {
        case DragKind::ResizeStart: {
            std::int32_t d = cell.step - mPressed.step;
            const float h = mPressedLength - static_cast<float>(d);
            // Stops the start at the last step of the note. With length 4 at step 8 and the
            // pointer on step 13, d is 5 and h is -1, so d becomes 3 and the preview is one step
            // long at 11.
            if (h < 1.0f)
                d = l0 - 1;
            mStepOffset = d;
            mEditedLengthValue = std::max(1.0f, h);
            changed = true;
            break;
        }
        case DragKind::ResizeEnd: {
            // Makes the step under the pointer the last one: length 4 at step 8 with the pointer
            // on 14 gives d = 3 and length 7. The second bound stops at the end of the row; with
            // 32 steps d is at most 20, which gives length 24.
            const std::int32_t d = std::min(cell.step - l0 - mPressed.step + 1, mSteps - mPressed.step - l0);
            mEditedLengthValue = std::max(1.0f, mPressedLength + static_cast<float>(d));
            changed = true;
            break;
        }
        case DragKind::Move: {
            // The offset is counted from the cell that was pressed and not from the note's start,
            // so a note grabbed in its middle does not jump to the pointer.
            const Cell press = CellAt(static_cast<float>(mPressPoint.x), static_cast<float>(mPressPoint.y));
            mRowOffset = cell.row - press.row;
            // Keeps the whole note inside the row: with 32 steps, length 4 at step 8 may shift by
            // -8 to 20.
            mStepOffset = std::clamp(cell.step - press.step, -mPressed.step,
                                     static_cast<std::int32_t>(static_cast<float>(mSteps)
                                                               - (static_cast<float>(mPressed.step) + mPressedLength)));
            changed = true;
            break;
        }
        case DragKind::TrackLength:
            if (cell.row >= 0 && getWidth() > 0) {
                // Adding half a step before the cast picks the nearest step boundary. At width 320
                // with 32 steps, x = 124 gives length 12 and x = 125 gives 13.
                const auto b = static_cast<std::int32_t>(
                    (static_cast<float>(getWidth() / std::max(1, mSteps)) * 0.5f + event.position.x)
                    / static_cast<float>(getWidth()) * static_cast<float>(mSteps));
                if (b >= 0)
                    changed = SetTrackLength(mPressed.row, b);
            }
            break;
        case DragKind::FirstParameter:
        case DragKind::SecondParameter:
            if (mNotes.Has(mPressed.row, mPressed.step)) {
                const int which = mDragKind == DragKind::FirstParameter ? 0 : 1;
                Grid& grid = which == 0 ? mParam1 : mParam2;
                if (!grid.Has(mPressed.row, mPressed.step))
                    break;
                // A negative value marks a start not yet taken. The first drag event stores the
                // cell's value, and later ones measure from it, so the change follows the total
                // distance and does not pile up. mouseUp sets the marker again.
                if (mParamStart[which] < 0.0f)
                    mParamStart[which] = grid.At(mPressed.row, mPressed.step);
                const float sensitivity = which == 0 ? mAttributes.param1Sensitivity : mAttributes.param2Sensitivity;
                const int dy = event.getPosition().y - mPressPoint.y;
                // The y axis points down, so dragging up raises the value: 50 pixels up at 0.004
                // turns 0.3 into 0.5.
                const float v = std::clamp(mParamStart[which] - static_cast<float>(dy) * sensitivity, 0.0f, 1.0f);
                const std::int32_t length = static_cast<std::int32_t>(mNotes.At(mPressed.row, mPressed.step));
                // The value goes to all steps the note covers, limited to the end of the row in
                // case the stored length runs beyond it.
                for (std::int32_t s = mPressed.step; s < mPressed.step + length && s < mSteps; ++s)
                    grid.At(mPressed.row, s) = v;
                changed = true;
            }
            break;
        case DragKind::None:
            break;
        }
        EmitEditedNoteSignals();
    } else if (event.mods.isRightButtonDown()) {
        // Dragging with the right button held works as an eraser over the notes it crosses.
        changed = RemoveNoteAt(cell.row, cell.step);
    }
    if (changed)
        repaint();
}

// Ends the gesture in a fixed order: the resize or move is applied to the grid, then the button's
// own action, then the local copy goes to the parameters and the signals are sent. mDragKind must
// keep its value until the last of these has used it.
void PianoRoll::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    bool changed = false;
    switch (mDragKind) {
    case DragKind::ResizeStart:
        changed = MoveNoteStart(mPressed.row, mPressed.step, mPressed.step + mStepOffset);
        break;
    case DragKind::ResizeEnd:
        changed = ResizeNote(mPressed.row, mPressed.step,
                             mPressed.step + static_cast<std::int32_t>(mEditedLengthValue) - 1);
        break;
    case DragKind::Move:
        // The row is limited to the last one here, because the drag offset is not limited
        // downwards. Holding Alt at release leaves the original in place and makes a copy.
        changed = MoveNote(mPressed.row, mPressed.step, std::min(mRows - 1, mPressed.row + mRowOffset),
                           mPressed.step + mStepOffset, event.mods.isAltDown());
        break;
    default:
        break;
    }
    // A release that reports no button at all is treated as one of the left button.
    const bool left = event.mods.isLeftButtonDown() || (!event.mods.isRightButtonDown() && !event.mods.isAnyMouseButtonDown());
    if (left && !event.mods.isRightButtonDown()) {
        // A note is added just when the gesture had no other meaning, so finishing a move, a
        // resize or a parameter drag does not create one.
        if (mAttributes.enableStepEdit && mDragKind == DragKind::None)
            changed = AddNoteAt(mPressed.row, mPressed.step) || changed;
        if (mEdit) {
            const std::int32_t n = FindNoteStart(mPressed.row, mPressed.step);
            mSelected = n >= 0 ? Cell{mPressed.row, n} : Cell{};
            changed = true;
        }
    } else if (mAttributes.enableStepEdit) {
        changed = RemoveNoteAt(mPressed.row, mPressed.step) || changed;
        mSelected = {};
        mPressed = {};
    }
    if (!mAttributes.showSelectedStep)
        mPressed = {};
    mHovered = {};
    mParamStart[0] = mParamStart[1] = -1.0f;
    PushStateToParameters();
    EmitEditedNoteSignals();
    if (changed || !mAttributes.enableStepEdit)
        repaint();
    mDragKind = DragKind::None;
}

// Note 60 gives C3, 0 gives C-2 and 127 gives G8. Numbers outside 0 to 127 are clamped first,
// which also keeps the table index from going negative.
std::string PianoRoll::NoteName(int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    note = std::clamp(note, 0, 127);
    return std::string(names[note % 12]) + std::to_string(note / 12 - 2);
}

std::int64_t PianoRoll::MappedParam1Value(float cellValue) const
{
    MappingTools::MappedRange range;
    if (const IParameterController* controller = RoleController(Param1State))
        controller->GetMappedRange(range);
    // The range's reversal stands for an inverted parameter; a NaN cell reads as 0.
    const float value = range.NormalizedToValue(cellValue);
    if (!std::isfinite(value))
        return 0;
    // The limit keeps the rounded result within 64 bits, as llround has no defined result for a
    // value that does not fit.
    return std::llround(std::clamp(value, -1.0e15f, 1.0e15f));
}

// ---- Painting --------------------------------------------------------------------------------

void PianoRoll::PaintContent(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (mRows <= 0 || mSteps <= 0)
        return;
    const float gw = w / static_cast<float>(mSteps);
    const float e = h / static_cast<float>(mRows);
    // Shades the background in groups of four steps: 32 steps give 8 bands. With fewer than four
    // steps there is no band, and the loop below paints nothing.
    const std::int32_t bands = mSteps / 4;
    for (std::int32_t r = 0; r < mRows; ++r) {
        // Rows run from high to low like a keyboard turned on its side: row 0 is pitch 11, a B,
        // row 1 is A# and row 11 is C. The pattern repeats every 12 rows.
        const int pitch = 11 - (r % 12);
        const bool black = mAttributes.colorKeyRows && (pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10);
        for (std::int32_t d = 0; d < bands; ++d) {
            juce::Colour c = d % 2 == 0 ? mAttributes.bgDark : mAttributes.bgLight;
            if (black)
                c = juce::Colour(static_cast<std::uint8_t>(c.getRed() * 0.8333333f),
                                 static_cast<std::uint8_t>(c.getGreen() * 0.8333333f),
                                 static_cast<std::uint8_t>(c.getBlue() * 0.8333333f), c.getAlpha());
            g.setColour(c);
            const float x0 = w / static_cast<float>(bands) * static_cast<float>(d);
            g.fillRect(juce::Rectangle<float>(x0, static_cast<float>(r) * e, w / static_cast<float>(bands), e));
        }
    }
    g.setColour(mAttributes.lines);
    if (h > 0.0f)
        for (std::int32_t i = 0; i < mSteps; ++i)
            g.fillRect(static_cast<int>(w / static_cast<float>(mSteps) * static_cast<float>(i) + 0.5f), 0, 1, getHeight());
    if (w > 0.0f)
        for (std::int32_t i = 0; i < mRows; ++i)
            g.fillRect(0, static_cast<int>(h / static_cast<float>(mRows) * static_cast<float>(i) + 0.5f), getWidth(), 1);
    for (std::int32_t r = 0; r < mRows; ++r)
        for (std::int32_t s = 0; s < mSteps; ++s) {
            const float length = mNotes.At(r, s);
            if (!(length > 0.0f))
                continue;
            // Stays fully opaque unless the block below reads the second parameter, so the
            // velocity display takes effect together with the parameter display.
            float alpha = 1.0f;
            std::string text;
            juce::Justification justification = juce::Justification::centred;
            if (mAttributes.showParamInStep && Bound(Param1State)) {
                if (mAttributes.showParam1AsNote) {
                    text = NoteName(static_cast<int>(std::lround(mParam1.At(r, s) * 127.0f)));
                    justification = juce::Justification::topLeft;
                } else {
                    const std::int64_t shown = MappedParam1Value(mParam1.At(r, s));
                    // A note whose value reads 0 is left out of the drawing.
                    if (shown == 0)
                        continue;
                    text = std::to_string(shown);
                }
                if (Bound(Param2State))
                    alpha = mParam2.At(r, s);
            }
            juce::Colour fill = mAttributes.steps;
            // Limits the value and scales it to a byte, so 0.5 gives 127. The cast also selects
            // the byte version of withAlpha and not the one that takes a fraction.
            if (mAttributes.showParam2AsVelocity)
                fill = fill.withAlpha(static_cast<std::uint8_t>(
                    alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : static_cast<int>(alpha * 255.996f)));
            g.setColour(fill);
            // Bars are slightly smaller than their cells so that neighbours stay apart: length 2
            // at 10 pixels per step is 19.5 pixels wide.
            const juce::Rectangle<float> bar(gw * static_cast<float>(s), e * static_cast<float>(r) + 0.025f * e,
                                             (length - 0.05f) * gw, 0.95f * e);
            g.fillRect(bar);
            if (!text.empty()) {
                g.setColour(GetTextColour());
                g.setFont(GetEffectiveFont());
                const juce::Rectangle<int> box(static_cast<int>(bar.getX() + 0.1f * gw), static_cast<int>(bar.getY()),
                                               static_cast<int>(0.8f * bar.getWidth()),
                                               static_cast<int>(bar.getHeight()));
                g.drawText(text, box, justification, true);
            }
        }
    // Shows where the dragged note would land and how long it would be, while the grid still holds
    // the old note. The length comes from mEditedLengthValue and the position from the drag
    // offsets, clamped as in EmitEditedNoteSignals.
    if (mAttributes.enableStepEdit && mEditedLengthValue > 0.0f && mPressed.row >= 0) {
        const std::int32_t r = std::clamp(mPressed.row + mRowOffset, 0, mRows - 1);
        const std::int32_t c = std::clamp(mPressed.step + mStepOffset, 0, mSteps - 1);
        g.setColour(mAttributes.editedNote);
        g.drawRect(juce::Rectangle<float>(gw * static_cast<float>(c), e * static_cast<float>(r) + 0.025f * e,
                                          (mEditedLengthValue - 0.05f) * gw, 0.95f * e),
                   1.0f);
    }
    for (std::int32_t i = 0; i < mRows; ++i) {
        const int y0 = static_cast<int>(static_cast<float>(i) * e);
        const int y1 = static_cast<int>(static_cast<float>(i + 1) * e);
        int x = static_cast<int>(gw * mTrackLengths[static_cast<std::size_t>(i)]);
        // A full-length track ends exactly at the right edge, one pixel outside the component.
        // Drawing it one pixel earlier keeps the line visible, and the inactive part then has
        // width 0.
        if (x == getWidth())
            x -= 1;
        if (y0 < y1) {
            g.setColour(mAttributes.trackLength);
            g.fillRect(x, y0, 1, y1 - y0);
        }
        g.setColour(mAttributes.inactive);
        g.fillRect(x + 1, y0, getWidth() - x - 1, y1 - y0);
        if (mRunning) {
            // Adds the step's position and the part of it already played: step 5 with fraction 0.5
            // at 10 pixels per step gives 50 + 5 = 55. A row still at the initial step -1 lands
            // left of the visible area.
            const int px = static_cast<int>(w / static_cast<float>(mSteps) * mCurrentSteps[static_cast<std::size_t>(i)] + 0.5f)
                           + static_cast<int>(gw * mStepFractions[static_cast<std::size_t>(i)]);
            g.setColour(mAttributes.playbackLine);
            g.fillRect(px, y0, 1, y1 - y0);
        }
    }
    // Switched off, the whole roll is overlaid with the inactive colour, so this must remain the
    // last thing painted.
    if (!mOn)
        g.fillAll(mAttributes.inactive);
}

} // namespace Kestova::JuceKestovaLib
