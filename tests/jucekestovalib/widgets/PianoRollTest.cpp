// The piano roll's model over a small parameter model with data blocks: the note operations, the
// polyrhythm switch and its write-back, the edit slots and the edited-note signals, and the
// refusals at construction; later blocks of another size and out-of-grid rows never reach past
// the grid.

#include "jucekestovalib/src/widgets/instrument/PianoRoll.h"

#include "basictools/Exception.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace piano_roll_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ActionTest::Model;
using ActionTest::Param;
using ActionTest::Xml;

// Make() finds these parameters by the names SetUp gives them, while the tests reach their values
// through the ids.
constexpr std::uint32_t kRunning = 0x92000000u, kStep = 0x92000001u, kInStep = 0x92000002u, kState = 0x92000003u,
                        kP1 = 0x92000004u, kP2 = 0x92000005u, kLength = 0x92000006u, kPoly = 0x92000007u,
                        kOnOff = 0x92000008u;
// A grid is row-major: cell = row * kSteps + step, so row 2, step 3 is cell 67. The 128 floats
// take 512 bytes, the size one of the refusals expects. The XML in Make() spells out 4 and 32 and
// its bounds give 10 x 20 pixel cells, so changing these constants means changing those as well.
constexpr int kRows = 4, kSteps = 32;

// Packs floats into the raw bytes of a data block, four per value in the machine's own byte order;
// Floats() is the inverse.
std::vector<std::uint8_t> Block(const std::vector<float>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Copies with memcpy instead of casting the pointer, which keeps alignment and aliasing rules.
// Bytes past the last whole float are dropped.
std::vector<float> Floats(const std::vector<std::uint8_t>& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// Holds the parameter model that the roll reads and writes. A test changes a block's bytes and
// calls Notify to push them into the roll; edits that the roll writes back show up in the same
// bytes. Each test starts from a fresh fixture.
class PianoRollModel : public ::testing::Test
{
protected:
    // The refusal test also calls this by hand to put whole blocks back between its cases, so it
    // has to stay repeatable on the same fixture.
    void SetUp() override
    {
        const std::vector<float> grid(kRows * kSteps, 0.0f);
        // The two position blocks and the track lengths hold one float per row: 4 values, 16
        // bytes.
        const std::vector<float> rows(kRows, 0.0f);
        mModel.Add(kRunning, {"Running"});
        mModel.Add(kStep, {"Step", 0, 0.0f, 0.0f, true, Block(rows)});
        mModel.Add(kInStep, {"InStep", 0, 0.0f, 0.0f, true, Block(rows)});
        mModel.Add(kState, {"State", 0, 0.0f, 0.0f, true, Block(grid)});
        mModel.Add(kP1, {"P1", 0, 0.0f, 0.0f, true, Block(grid)});
        mModel.Add(kP2, {"P2", 0, 0.0f, 0.0f, true, Block(grid)});
        // Every track starts at the full 32 steps and polyrhythm starts on, so a test may give the
        // rows different lengths without switching anything first.
        mModel.Add(kLength, {"Lengths", 0, 0.0f, 0.0f, true, Block(std::vector<float>(kRows, 32.0f))});
        mModel.Add(kPoly, {"Poly", 0, 1.0f});
        mModel.Add(kOnOff, {"On", 0, 1.0f});
        mModel.Bind(mContext);
    }
    // The roll over the named parameters; `skip` leaves a role out, `extra` adds a binding.
    std::unique_ptr<PianoRoll> Make(const std::string& skip = "", const std::string& extra = "")
    {
        // The first name is the model's parameter, the second the role it plays in the roll.
        // `skip` is compared with the role, so leaving out the lengths takes "TrackLength", not
        // "Lengths".
        const std::pair<const char*, const char*> roles[] = {
            {"Running", "IsRunning"},         {"Step", "PositionPointerCurrentStep"},
            {"InStep", "PositionPointerInStep"}, {"State", "SequencerState"},
            {"P1", "SequencerParam1State"},   {"P2", "SequencerParam2State"},
            {"Lengths", "TrackLength"},       {"Poly", "SequencerPolyrhythm"},
            {"On", "OnOff"}};
        // The 0.5 here is the value tests expect in parameter 1's cells after a note is added or a
        // swallowed note is reset.
        std::string xml = "<pianoroll rows-count=\"4\" steps-count=\"32\" param1-default-val=\"0.5\">";
        for (const auto& [param, role] : roles)
            if (skip != role)
                xml += std::string("<multiple_params param=\"") + param + "\" title=\"" + role + "\"/>";
        xml += extra + "</pianoroll>";
        Xml doc(xml);
        auto roll = PianoRoll::Create(doc.Root(), "Roll", mContext);
        // 320 x 80 over 32 steps and 4 rows makes a step 10 pixels wide and a row 20 high; the
        // mouse and drawing tests compute their points from that.
        roll->setBounds(0, 0, 320, 80);
        return roll;
    }
    // Replaces the leading cells of one row and notifies the roll; cells after the given values
    // keep what the block held. The row must be 0..3 and there may be at most 32 values, as
    // nothing here checks the index.
    void SetRow(std::uint32_t id, int row, const std::vector<float>& first)
    {
        // Starts from the parameter's bytes and not from the roll's grid, so the roll receives
        // whatever the parameter holds for all the other cells too.
        std::vector<float> cells = Floats(mModel[id].bytes);
        for (std::size_t s = 0; s < first.size(); ++s)
            cells[static_cast<std::size_t>(row * kSteps) + s] = first[s];
        mModel[id].bytes = Block(cells);
        mModel.Notify(id);
    }
    // Returns the first `count` cells of a row of the roll's own grid, which lets a test compare
    // whole notes including the zeros behind their start.
    std::vector<float> Row(const PianoRoll::Grid& grid, int row, int count)
    {
        return {grid.cells.begin() + row * kSteps, grid.cells.begin() + row * kSteps + count};
    }

    // Declared before the context, so the context is destroyed first; a roll local to a test is
    // gone before either.
    Model mModel;
    BuilderContext mContext;
};

TEST_F(PianoRollModel, NoteOperations)
{
    auto roll = Make();
    // A note's first cell holds its length in steps and the cells it covers after that hold 0.
    // Here one note covers steps 0 and 1 and another only step 3, which is why step 1 finds start
    // 0 and step 2 finds none.
    SetRow(kState, 0, {2, 0, 0, 1});
    struct Find
    {
        int step;
        int start;
    };
    for (const Find f : {Find{0, 0}, Find{1, 0}, Find{2, -1}, Find{3, 3}, Find{4, -1}})
        EXPECT_EQ(roll->FindNoteStart(0, f.step), f.start) << "step " << f.step;
    EXPECT_EQ(roll->FindNoteStart(-1, 0), -1);
    EXPECT_EQ(roll->FindNoteStart(kRows, 0), -1) << "past the grid";

    // Add and remove; a remove from inside a note takes the whole note and resets its cells.
    EXPECT_TRUE(roll->AddNoteAt(1, 5));
    EXPECT_EQ(roll->GetNotes().At(1, 5), 1.0f);
    EXPECT_EQ(roll->GetParam1().At(1, 5), 0.5f) << "the attribute default";
    // Steps run 0..31, so 32 is the first one refused.
    EXPECT_FALSE(roll->AddNoteAt(1, kSteps));
    EXPECT_TRUE(roll->RemoveNoteAt(0, 1));
    EXPECT_EQ(Row(roll->GetNotes(), 0, 4), (std::vector<float>{0, 0, 0, 1}));

    // Move: a 4-step note cannot go to S - 2; moved onto a note that starts there, it removes it.
    SetRow(kState, 2, {4, 0, 0, 0, 0, 0, 0, 0, 2});
    // Only the note's first cell gets 0.9. After the move all four cells must read 0.9, so the
    // value at the start stands for the whole note.
    SetRow(kP1, 2, {0.9f});
    // From step 30 a 4-step note would need steps 30..33. The call still returns true, so the
    // result does not tell whether the note moved; the cell has to be checked.
    EXPECT_TRUE(roll->MoveNote(2, 0, 2, kSteps - 2, false));
    EXPECT_EQ(roll->GetNotes().At(2, 0), 4.0f) << "nothing moved";
    EXPECT_TRUE(roll->MoveNote(2, 0, 2, 8, false));
    EXPECT_EQ(Row(roll->GetNotes(), 2, 12), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}));
    for (int s = 8; s < 12; ++s)
        EXPECT_EQ(roll->GetParam1().At(2, s), 0.9f) << "every cell of the moved note, step " << s;
    // The last argument asks for a copy: the note appears at its new place and the source stays.
    EXPECT_TRUE(roll->MoveNote(2, 8, 3, 1, true));
    EXPECT_EQ(roll->GetNotes().At(3, 1), 4.0f);
    EXPECT_EQ(roll->GetNotes().At(2, 8), 4.0f) << "a copy leaves the source";
    EXPECT_FALSE(roll->MoveNote(2, 8, 2, 8, false)) << "onto itself";

    // Resize over a later note deletes it and resets its cells.
    SetRow(kState, 1, {2, 0, 0, 0, 1});
    SetRow(kP1, 1, {0.1f, 0.1f, 0.1f, 0.1f, 0.7f});
    // The end step is inclusive: 0..5 gives length 6. The note at step 4 falls inside, so its cell
    // becomes 0 and its parameter goes from 0.7 back to the default 0.5.
    EXPECT_TRUE(roll->ResizeNote(1, 0, 5));
    EXPECT_EQ(Row(roll->GetNotes(), 1, 6), (std::vector<float>{6, 0, 0, 0, 0, 0}));
    EXPECT_EQ(roll->GetParam1().At(1, 4), 0.5f);
    EXPECT_FALSE(roll->ResizeNote(1, 3, 2)) << "end before start";

    // The start dragged right shortens the note, dragged left lengthens it; the selection follows.
    roll->SetSelected({1, 0});
    roll->SetHovered({1, 0});
    // The note's end stays put while its start moves. It covers 0..5, so a start at 2 leaves 4
    // steps, and moving the start back to 1 makes 5.
    EXPECT_TRUE(roll->MoveNoteStart(1, 0, 2));
    EXPECT_EQ(Row(roll->GetNotes(), 1, 3), (std::vector<float>{0, 0, 4}));
    EXPECT_EQ(roll->GetSelected().step, 2);
    EXPECT_TRUE(roll->MoveNoteStart(1, 2, 1));
    EXPECT_EQ(Row(roll->GetNotes(), 1, 3), (std::vector<float>{0, 5, 0}));
}

TEST_F(PianoRollModel, PolyrhythmOffGivesEveryRowTheLongestAndWritesItBack)
{
    auto roll = Make();
    // Polyrhythm is still on when these arrive, so the rows keep their own lengths; switched off,
    // they would not stay different.
    mModel[kLength].bytes = Block({16, 12, 7, 16});
    mModel.Notify(kLength);
    EXPECT_TRUE(roll->IsPolyrhythm());
    EXPECT_TRUE(roll->SetTrackLength(2, 9));
    EXPECT_EQ(roll->GetTrackLengths(), (std::vector<float>{16, 12, 9, 16})) << "one row under polyrhythm";
    // The longest of 16, 12, 9 and 16 is taken for every row as soon as the switch goes off, and
    // the parameter's block must follow, not just the roll's copy.
    mModel[kPoly].value = 0.0f;
    mModel.Notify(kPoly);
    EXPECT_EQ(roll->GetTrackLengths(), (std::vector<float>(4, 16.0f)));
    EXPECT_EQ(Floats(mModel[kLength].bytes), (std::vector<float>(4, 16.0f))) << "written back";
    EXPECT_TRUE(roll->SetTrackLength(1, 8));
    EXPECT_EQ(roll->GetTrackLengths(), (std::vector<float>(4, 8.0f))) << "every row without polyrhythm";
    // 32 is the grid's width and the longest track, so 33 is refused.
    EXPECT_FALSE(roll->SetTrackLength(0, kSteps + 1));
}

TEST_F(PianoRollModel, EditSlotsAndSignals)
{
    auto roll = Make();
    std::vector<std::string> info;
    std::vector<int> noteOn;
    std::vector<double> lengths;
    roll->mEditedStepInfo.connect([&](const std::string& text) { info.push_back(text); });
    roll->mEditedNoteOn.connect([&](int on) { noteOn.push_back(on); });
    roll->mEditedLength.connect([&](double l) { lengths.push_back(l); });
    roll->EmitEditedNoteSignals();
    EXPECT_EQ(info, (std::vector<std::string>{"[0,0]"})) << "no pressed note: row 0, step 0";
    EXPECT_EQ(noteOn, (std::vector<int>{0}));

    SetRow(kState, 2, {0, 0, 0, 4});
    roll->SetHovered({2, 3});
    SignalSlotEntry slot;
    ASSERT_TRUE(roll->GetSlot("CurrentEditedLengthChanged", slot));
    // any_cast needs the exact stored type, so the std::function signature must match the slot's
    // or it throws. The length is a fraction of the 32 steps: 0.1 * 32 = 3.2. The edit lands on
    // the hovered note in row 2, although the integer passed is 0.
    boost::any_cast<std::function<void(int, float)>>(slot.mHolder)(0, 0.1f);
    EXPECT_FLOAT_EQ(roll->GetNotes().At(2, 3), 3.2f);
    EXPECT_FLOAT_EQ(Floats(mModel[kState].bytes)[2 * kSteps + 3], 3.2f) << "written to the state";
    EXPECT_EQ(roll->FindNoteStart(2, 5), 3);
    EXPECT_EQ(roll->FindNoteStart(2, 6), -1) << "3.2 counts as 3 steps";
    // The signal turns the length back into a fraction, 3.2 / 32 = 0.1, compared with a tolerance
    // because of float rounding.
    roll->SetPressedNote({2, 3}, 3.2f);
    roll->EmitEditedNoteSignals();
    EXPECT_EQ(info.back(), "[2,3]");
    EXPECT_EQ(noteOn.back(), 1);
    EXPECT_NEAR(lengths.back(), 0.1, 1e-6);
    // Showing the roll hands the current note to whatever shows with it.
    roll->setVisible(false);
    // Counted before Show so that the check proves exactly one more emission, not merely that the
    // last text is right.
    const std::size_t before = info.size();
    roll->Show("");
    EXPECT_TRUE(roll->isVisible());
    ASSERT_EQ(info.size(), before + 1);
    EXPECT_EQ(info.back(), "[2,3]");
    EXPECT_EQ(noteOn.back(), 1);

    ASSERT_TRUE(roll->GetSlot("Param1TrackChanged", slot));
    // This slot takes the value first and the row second. The cell checked is the last of row 1,
    // showing that the value reaches the row's end.
    boost::any_cast<std::function<void(double, int)>>(slot.mHolder)(0.25, 1);
    EXPECT_EQ(Floats(mModel[kP1].bytes)[1 * kSteps + 31], 0.25f);
}

TEST_F(PianoRollModel, RefusalsAndBlocksOfAnotherSize)
{
    // `setUp` alters the model before the roll is built, `skip` names a role to leave out, and
    // `message` is the part of the exception's text that must appear.
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        std::string skip;
        std::string message;
    };
    // The sizes are one float short: 127 * 4 = 508 against 512 for the grid, and 3 * 4 = 12
    // against 16 for the steps. The first message lists the whole mandatory group even though only
    // one role is absent.
    const std::vector<Case> cases = {
        {"no note grid", [] {}, "SequencerState",
         "Piano Roll : unable to find mandatory parameter(s) : IsRunning, PositionPointerCurrentStep, "
         "PositionPointerInStep, SequencerState"},
        {"a 508-byte state", [this] { mModel[kState].bytes.resize(508); }, "",
         "Piano Roll : Parameter SequencerState expected size is 512"},
        {"polyrhythm without lengths", [] {}, "TrackLength", "Piano Roll Polyrhythm : Parameter TrackLength mandatory"},
        {"a short step block", [this] { mModel[kStep].bytes.resize(12); }, "",
         "Piano Roll : Parameter PositionPointerCurrentStep expected size is 16"},
    };
    for (const Case& c : cases) {
        // Restores full blocks, otherwise one case's shortened block could cause the next case's
        // refusal.
        SetUp();
        c.setUp();
        try {
            Make(c.skip);
            ADD_FAILURE() << c.what << ": built";
        } catch (const Kestova::CException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
    // The last case left the step block at 12 bytes; without this the size would be refused and
    // not the foreign name.
    SetUp();
    try {
        // The parameter itself exists; it is the role "Tempo" that the roll does not know.
        Make("", "<multiple_params param=\"On\" title=\"Tempo\"/>");
        ADD_FAILURE() << "a foreign name was taken";
    } catch (const Kestova::CException& error) {
        EXPECT_NE(std::string(error.what()).find("unsupported parameter Tempo"), std::string::npos) << error.what();
    }

    // A later block of another size: at most the grid is copied, never past it.
    auto roll = Make();
    // 192 floats against a grid of 128. The value 3 differs from the initial 0, so copied cells
    // can be told from untouched ones.
    std::vector<float> big(kRows * kSteps + 64, 3.0f);
    mModel[kState].bytes = Block(big);
    mModel.Notify(kState);
    EXPECT_EQ(roll->GetNotes().cells.size(), static_cast<std::size_t>(kRows * kSteps));
    EXPECT_EQ(roll->GetNotes().At(kRows - 1, kSteps - 1), 3.0f);
    mModel[kState].bytes = Block({1, 2});
    mModel.Notify(kState);
    EXPECT_EQ(roll->GetNotes().At(0, 1), 2.0f);
    EXPECT_EQ(roll->GetNotes().At(0, 2), 3.0f) << "the rest of the grid stays";
    // A row outside the grid changes nothing.
    const std::vector<std::uint8_t> before = mModel[kP1].bytes;
    // Row 4 is one past the end and row -1 would index before the block; comparing all the bytes
    // shows that no other row was hit either.
    roll->SetParam1Track(0.75, kRows);
    roll->SetParam1Track(0.75, -1);
    EXPECT_EQ(mModel[kP1].bytes, before);
}

} // namespace piano_roll_test

namespace piano_roll_test {

using ZephGuiTest::MouseEventBuilder;

// Steps of 10 pixels, rows of 20: the middle of cell (row, step) and the left edge of a step.
float CX(int step) { return static_cast<float>(step * 10 + 5); }
// 12 pixels into a 20-pixel row lies below the top quarter (the first 5), where a drag on a note
// would edit its parameter instead of its position or length.
float CY(int row) { return static_cast<float>(row * 20 + 12); }

// The move before a press decides the kind of drag, so each gesture hovers first, and several
// assert the kind before pressing.
TEST_F(PianoRollModel, MouseGesturesEditTheNotesAndWriteThemBack)
{
    auto roll = Make("", "");
    MouseEventBuilder mouse(*roll);
    // Reads the parameter's bytes and not the roll's grid, so each check also covers the
    // write-back.
    const auto state = [this](int row, int step) { return Floats(mModel[kState].bytes)[row * kSteps + step]; };

    // A click on an empty cell adds a one-step note with the default parameter.
    mouse.Move(CX(3), CY(1));
    mouse.Click(CX(3), CY(1));
    EXPECT_EQ(state(1, 3), 1.0f);
    EXPECT_EQ(Floats(mModel[kP1].bytes)[1 * kSteps + 3], 0.5f);

    // The left edge of a 4-step note at step 8 dragged to step 10: a 2-step note at 10; past its
    // last step: a 1-step note on the last step.
    SetRow(kState, 0, {0, 0, 0, 0, 0, 0, 0, 0, 4});
    // x 81 is one pixel into step 8, inside the grip at the note's left edge.
    mouse.Move(81.0f, CY(0));
    ASSERT_EQ(roll->GetDragKind(), PianoRoll::DragKind::ResizeStart);
    mouse.Down(81.0f, CY(0));
    // x 101 is in step 10. The note's last step, 11, stays fixed, which leaves steps 10 and 11.
    mouse.Drag(101.0f, CY(0));
    mouse.Up(101.0f, CY(0));
    EXPECT_EQ(state(0, 8), 0.0f);
    EXPECT_EQ(state(0, 10), 2.0f);
    SetRow(kState, 0, {0, 0, 0, 0, 0, 0, 0, 0, 4});
    mouse.Move(81.0f, CY(0));
    mouse.Down(81.0f, CY(0));
    // x 201 is step 20, far beyond the note's last step, so the start stops at 11 with length 1.
    mouse.Drag(201.0f, CY(0));
    mouse.Up(201.0f, CY(0));
    EXPECT_EQ(state(0, 11), 1.0f);
    EXPECT_EQ(roll->FindNoteStart(0, 8), -1);

    // The right edge of a 3-step note at step 28 dragged past the widget: 4 steps, ending at 31.
    SetRow(kState, 2, std::vector<float>(28, 0.0f));
    std::vector<float> row2(32, 0.0f);
    row2[28] = 3;
    SetRow(kState, 2, row2);
    // The note covers steps 28..30 and ends at x 310, so 309 is its last pixel.
    mouse.Move(309.0f, CY(2));
    ASSERT_EQ(roll->GetDragKind(), PianoRoll::DragKind::ResizeEnd);
    mouse.Down(309.0f, CY(2));
    // x 400 is outside the 320-pixel widget; the end is held at step 31, and 28..31 makes 4 steps.
    mouse.Drag(400.0f, CY(2));
    mouse.Up(400.0f, CY(2));
    EXPECT_EQ(state(2, 28), 4.0f);

    // Alt at the release of a move copies the note; without it the note moves.
    SetRow(kState, 3, {2});
    mouse.Move(CX(0) + 2.0f, CY(3) + 4.0f);
    ASSERT_EQ(roll->GetDragKind(), PianoRoll::DragKind::Move);
    mouse.Down(CX(0) + 2.0f, CY(3) + 4.0f);
    mouse.Drag(CX(5) + 2.0f, CY(3) + 4.0f);
    // Alt goes down only after the drag, which shows that its state at the release decides between
    // copy and move. It is cleared afterwards so the next gesture runs without it.
    mouse.Modifiers(juce::ModifierKeys(juce::ModifierKeys::altModifier));
    mouse.Up(CX(5) + 2.0f, CY(3) + 4.0f);
    mouse.Modifiers(juce::ModifierKeys());
    EXPECT_EQ(state(3, 0), 2.0f) << "the source stays";
    EXPECT_EQ(state(3, 5), 2.0f) << "the copy";

    // The parameter strip (a note's top quarter) dragged up 50 pixels: + 0.2 over the whole note.
    SetRow(kP1, 3, {0.3f, 0.3f});
    // y 62 is 2 pixels into row 3, within the strip.
    mouse.Move(CX(0) + 2.0f, 62.0f);
    ASSERT_EQ(roll->GetDragKind(), PianoRoll::DragKind::FirstParameter);
    mouse.Down(CX(0) + 2.0f, 62.0f);
    // 50 pixels for 0.2 is 0.004 per pixel. The pointer ends in row 0, yet the drag keeps editing
    // the note it was pressed on.
    mouse.Drag(CX(0) + 2.0f, 12.0f);
    mouse.Up(CX(0) + 2.0f, 12.0f);
    EXPECT_NEAR(Floats(mModel[kP1].bytes)[3 * kSteps + 0], 0.5f, 1e-5f);
    EXPECT_NEAR(Floats(mModel[kP1].bytes)[3 * kSteps + 1], 0.5f, 1e-5f);

    // A right click on any step of a note removes the whole note; a right drag every note it crosses.
    const auto right = [&](void (juce::Component::*handler)(const juce::MouseEvent&), float x, float y, float downX) {
        // Built by hand to carry the right button and the original press position. The handlers
        // are virtual, so calling them through juce::Component's member pointers still reaches the
        // roll's overrides.
        const juce::MouseEvent event = MouseEventBuilder(*roll)
                                           .At(x, y)
                                           .DownAt(downX, y)
                                           .Modifiers(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier))
                                           .Dragged(x != downX)
                                           .Build();
        (roll.get()->*handler)(event);
    };
    mouse.Move(CX(1), CY(3));
    right(&juce::Component::mouseDown, CX(1), CY(3), CX(1));
    right(&juce::Component::mouseUp, CX(1), CY(3), CX(1));
    EXPECT_EQ(state(3, 0), 0.0f);
    SetRow(kState, 1, {1, 0, 1, 0, 1});
    mouse.Move(CX(0), CY(1));
    right(&juce::Component::mouseDown, CX(0), CY(1), CX(0));
    // Each drag event lands on one of the remaining notes, at steps 2 and 4; the press already
    // took the one at step 0.
    right(&juce::Component::mouseDrag, CX(2), CY(1), CX(0));
    right(&juce::Component::mouseDrag, CX(4), CY(1), CX(0));
    right(&juce::Component::mouseUp, CX(4), CY(1), CX(0));
    EXPECT_EQ(Row(roll->GetNotes(), 1, 5), (std::vector<float>(5, 0.0f)));
}

TEST_F(PianoRollModel, DrawingNoteNamesAndKeyRows)
{
    // Octaves count from -2, so the number is note / 12 - 2: 60 gives 3, and 127 is 10 * 12 + 7, a
    // G in octave 8.
    EXPECT_EQ(PianoRoll::NoteName(60), "C3");
    // 0.5 * 127 = 63.5, which lround takes up to 64, four semitones above C3.
    EXPECT_EQ(PianoRoll::NoteName(static_cast<int>(std::lround(0.5f * 127.0f))), "E3");
    EXPECT_EQ(PianoRoll::NoteName(0), "C-2");
    EXPECT_EQ(PianoRoll::NoteName(127), "G8");

    auto roll = Make("", "");
    SetRow(kState, 1, {0, 0, 0, 0, 3});
    mModel[kLength].bytes = Block({32, 32, 16, 32});
    mModel.Notify(kLength);
    const juce::Image image = ZephGuiTest::Snapshot(*roll);
    // The components are promoted to int before subtracting, so differences can be negative; 2
    // levels of slack absorb rounding in the drawing.
    const auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2
               && std::abs(a.getBlue() - b.getBlue()) <= 2;
    };
    EXPECT_TRUE(near(image.getPixelAt(55, 30), juce::Colour(0xFF202020u))) << "the note's bar (steps colour)";
    EXPECT_TRUE(near(image.getPixelAt(15, 30), juce::Colour(0xFF4C4C4Cu))) << "the first band, dark";
    EXPECT_TRUE(near(image.getPixelAt(45, 10), juce::Colour(0xFF545454u))) << "the second band, light";
    // Row 2 covers y 40..59 and its track has 16 steps, so it ends at x 160; x 200 is step 20,
    // beyond it.
    EXPECT_TRUE(near(image.getPixelAt(200, 50), juce::Colour(0xFF404040u))) << "past row 2's track end";
    EXPECT_TRUE(near(image.getPixelAt(160, 50), juce::Colour(0xFFFFFFFFu))) << "row 2's track end";
}

// Parameter 1's value as a note shows it: through the parameter's display range (its reversal
// standing for an inverted parameter), rounded half away from zero; signed ranges keep the sign.
TEST_F(PianoRollModel, TheMappedValueOfParameterOneIsTheTextANoteShows)
{
    struct Case
    {
        const char* name;
        float minimum, maximum;
        bool reversed;
        float cell;
        std::int64_t shown;
    };
    // The shown value is minimum + cell * (maximum - minimum), then rounded: -24 + 0.25 * 48 =
    // -12. In the case just below 0, the extra 0.001 brings the value to about -0.55, so float
    // error cannot tip it across the rounding border.
    const Case cases[] = {
        {"a plain 0..1 parameter", 0.0f, 1.0f, false, 0.7f, 1},
        {"a plain 0..1 parameter below half", 0.0f, 1.0f, false, 0.3f, 0},
        {"0..100", 0.0f, 100.0f, false, 0.5f, 50},
        {"0..100 below a half unit", 0.0f, 100.0f, false, 0.004f, 0},
        {"0..100 at 0.257 rounds up", 0.0f, 100.0f, false, 0.257f, 26},
        {"0..100 inverted", 0.0f, 100.0f, true, 0.25f, 75},
        {"-24..24 below the middle", -24.0f, 24.0f, false, 0.25f, -12},
        {"-24..24 half a unit below 0 rounds away", -24.0f, 24.0f, false, 0.5f - 0.5f / 48.0f - 0.001f, -1},
        {"a cell above 1 clamps", 0.0f, 100.0f, false, 3.0f, 100},
        {"a NaN cell reads the minimum", 10.0f, 100.0f, false, std::nanf(""), 10},
    };
    for (const Case& c : cases) {
        // The range is set before Make(), so each roll is built over the range its case describes.
        mModel[kP1].range.minimum = c.minimum;
        mModel[kP1].range.maximum = c.maximum;
        mModel[kP1].range.reversed = c.reversed;
        auto roll = Make();
        EXPECT_EQ(roll->MappedParam1Value(c.cell), c.shown) << c.name;
    }
}

} // namespace piano_roll_test
