#pragma once

// "pianoroll": the note grid of a step sequencer, R rows (pitches) by S steps. A note is a run of
// steps in one row whose first cell holds its length; each cell carries two optional values
// (parameter 1 and 2). Each row has its own track length (polyrhythm) and playback position. The
// whole state lives in data parameters: the widget copies them when they change, edits the copy
// and writes it back. This file holds the model: the named parameters and their blocks, the note
// operations, the edit slots and the signals that feed an edit panel. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

struct PianoRollAttributes
{
    bool enableStepEdit = true;
    bool showParamInStep = false;
    bool showSelectedStep = true;
    bool showParam1AsNote = false;
    bool showParam2AsVelocity = false;
    bool colorKeyRows = false;
    float param1Default = 0.0f;
    float param2Default = 0.0f;
    float param1Sensitivity = 0.004f;
    float param2Sensitivity = 0.004f;
    juce::Colour bgDark{0xFF4C4C4Cu};
    juce::Colour bgLight{0xFF545454u};
    juce::Colour inactive{0xFF404040u};
    juce::Colour lines{0xFF404040u};
    juce::Colour steps{0xFF202020u};
    juce::Colour editedNote{0xFFFFFFFFu};
    juce::Colour trackLength{0xFFFFFFFFu};
    juce::Colour playbackLine{0xFFFF4040u};
};

class PianoRoll : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        IsRunning = 0,
        CurrentStep,
        InStep,
        SequencerState,
        Param1State,
        Param2State,
        TrackLength,
        Polyrhythm,
        OnOff,
        RoleCount
    };
    enum class CellValue
    {
        Length,
        Param1,
        Param2
    };
    // R x S floats, row-major.
    struct Grid
    {
        std::vector<float> cells;
        std::int32_t rows = 0;
        std::int32_t steps = 0;
        bool Has(std::int32_t row, std::int32_t step) const { return row >= 0 && row < rows && step >= 0 && step < steps; }
        float& At(std::int32_t row, std::int32_t step) { return cells[static_cast<std::size_t>(row * steps + step)]; }
        float At(std::int32_t row, std::int32_t step) const
        {
            return cells[static_cast<std::size_t>(row * steps + step)];
        }
    };
    struct Cell
    {
        std::int32_t row = -1;
        std::int32_t step = -1;
    };
    enum class DragKind
    {
        None = 0,
        ResizeStart = 1,
        ResizeEnd = 2,
        Move = 3,
        TrackLength = 4,
        FirstParameter = 5,
        SecondParameter = 6
    };

    static const std::vector<std::string>& RoleNames();

    // Throws CException for missing mandatory parameters, blocks of the wrong size, polyrhythm
    // without track lengths, or a name outside the nine.
    PianoRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names, std::int32_t rows,
              std::int32_t steps, bool edit);
    ~PianoRoll() override;

    // Widget factory entry of "pianoroll".
    static std::unique_ptr<PianoRoll> Create(XmlNode* element, const std::string& name,
                                             DeclarativeUI::BuilderContext& context);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintContent(juce::Graphics& g) override;
    // Shown with the usual signals, then the edited note's signals, so that an edit panel shown with
    // the roll starts from the current note.
    void Show(const std::string& text) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // The cell under a point ((-1, -1) for a negative result).
    Cell CellAt(float x, float y) const;
    // Chooses the drag kind from what lies under the point; `shift`: Shift held.
    void UpdateHover(float x, float y, bool shift);
    DragKind GetDragKind() const { return mDragKind; }
    float GetEditedLength() const { return mEditedLengthValue; }
    std::int32_t GetStepOffset() const { return mStepOffset; }
    // The MIDI note name of 0..127 ("C-2" .. "G8").
    static std::string NoteName(int note);
    // Parameter 1's value for a cell as its text shows it: through the parameter's display range
    // and curve (and its inversion), rounded half away from zero. A note reading 0 is not drawn.
    std::int64_t MappedParam1Value(float cellValue) const;

    // Note operations (true: repaint).
    std::int32_t FindNoteStart(std::int32_t row, std::int32_t step) const;
    bool AddNoteAt(std::int32_t row, std::int32_t step);
    bool RemoveNoteAt(std::int32_t row, std::int32_t step);
    bool MoveNoteStart(std::int32_t row, std::int32_t start, std::int32_t newStart);
    bool ResizeNote(std::int32_t row, std::int32_t start, std::int32_t end);
    bool MoveNote(std::int32_t row, std::int32_t step, std::int32_t newRow, std::int32_t newStep, bool copy);
    bool SetTrackLength(std::int32_t row, std::int32_t length);

    void PushStateToParameters();
    void EmitEditedNoteSignals();
    void SetEditedCellValue(CellValue kind, float value);
    void SetParam1Track(double value, std::int32_t row);

    void SetRollAttributes(const PianoRollAttributes& attributes) { mAttributes = attributes; }
    const PianoRollAttributes& GetRollAttributes() const { return mAttributes; }
    void SetPressedNote(Cell note, float length);
    void SetSelected(Cell cell) { mSelected = cell; }
    void SetHovered(Cell cell) { mHovered = cell; }
    Cell GetSelected() const { return mSelected; }
    Cell GetHovered() const { return mHovered; }
    Cell GetPressed() const { return mPressed; }

    std::int32_t GetRows() const { return mRows; }
    std::int32_t GetSteps() const { return mSteps; }
    const Grid& GetNotes() const { return mNotes; }
    const Grid& GetParam1() const { return mParam1; }
    const Grid& GetParam2() const { return mParam2; }
    const std::vector<float>& GetTrackLengths() const { return mTrackLengths; }
    const std::vector<float>& GetCurrentSteps() const { return mCurrentSteps; }
    const std::vector<float>& GetStepFractions() const { return mStepFractions; }
    bool IsOn() const { return mOn; }
    bool IsRunningNow() const { return mRunning; }
    bool IsPolyrhythm() const { return mPolyrhythm; }

    DeclarativeUI::Signal<void(int)> mEditedNoteOn;
    DeclarativeUI::Signal<void(double)> mEditedLength;
    DeclarativeUI::Signal<void(double)> mEditedParam1;
    DeclarativeUI::Signal<void(double)> mEditedParam2;
    DeclarativeUI::Signal<void(const std::string&)> mEditedStepInfo;
    DeclarativeUI::Signal<void(int)> mCurrentStepChanged;

private:
    DeclarativeUI::IParameterController* RoleController(std::size_t role) const;
    bool Bound(std::size_t role) const { return RoleController(role) != nullptr; }
    void SetUpGrid(std::size_t role, Grid& grid);
    void CheckRowBlock(std::size_t role);
    void ResetParamCells(std::int32_t row, std::int32_t step);
    void CopyParamCells(std::int32_t row, std::int32_t from, std::int32_t toRow, std::int32_t to);
    void WriteGrid(std::size_t role, const Grid& grid);
    // Copies at most the local size from a block (the rest stays).
    static void CopyBlock(const std::vector<std::uint8_t>& bytes, std::vector<float>& into);
    void FollowSelection(std::int32_t row, std::int32_t newStep);

    std::int32_t mRows = 0;
    std::int32_t mSteps = 0;
    bool mEdit = false;
    PianoRollAttributes mAttributes;
    Grid mNotes;
    Grid mParam1;
    Grid mParam2;
    std::vector<float> mTrackLengths;
    std::vector<float> mCurrentSteps;
    std::vector<float> mStepFractions;
    bool mOn = true;
    bool mRunning = false;
    bool mPolyrhythm = false;
    Cell mPressed;
    float mPressedLength = 0.0f;
    float mEditedLengthValue = 0.0f;
    std::int32_t mRowOffset = 0;
    std::int32_t mStepOffset = 0;
    Cell mSelected;
    Cell mHovered;
    DragKind mDragKind = DragKind::None;
    juce::Point<int> mPressPoint;
    float mParamStart[2] = {-1.0f, -1.0f};
};

} // namespace Kestova::JuceKestovaLib
