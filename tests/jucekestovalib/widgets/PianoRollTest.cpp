// The piano roll's model over a small parameter model with data blocks: the note operations, the
// polyrhythm switch and its write-back, the edit slots and the edited-note signals, and the
// refusals at construction; later blocks of another size and out-of-grid rows never reach past
// the grid.

#include "jucekestovalib/src/widgets/instrument/PianoRoll.h"

#include "basictools/Exception.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace piano_roll_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ActionTest::Model;
using ActionTest::Param;
using ActionTest::Xml;

constexpr std::uint32_t kRunning = 0x92000000u, kStep = 0x92000001u, kInStep = 0x92000002u, kState = 0x92000003u,
                        kP1 = 0x92000004u, kP2 = 0x92000005u, kLength = 0x92000006u, kPoly = 0x92000007u,
                        kOnOff = 0x92000008u;
constexpr int kRows = 4, kSteps = 32;

std::vector<std::uint8_t> Block(const std::vector<float>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::vector<float> Floats(const std::vector<std::uint8_t>& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

class PianoRollModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<float> grid(kRows * kSteps, 0.0f);
        const std::vector<float> rows(kRows, 0.0f);
        mModel.Add(kRunning, {"Running"});
        mModel.Add(kStep, {"Step", 0, 0.0f, 0.0f, true, Block(rows)});
        mModel.Add(kInStep, {"InStep", 0, 0.0f, 0.0f, true, Block(rows)});
        mModel.Add(kState, {"State", 0, 0.0f, 0.0f, true, Block(grid)});
        mModel.Add(kP1, {"P1", 0, 0.0f, 0.0f, true, Block(grid)});
        mModel.Add(kP2, {"P2", 0, 0.0f, 0.0f, true, Block(grid)});
        mModel.Add(kLength, {"Lengths", 0, 0.0f, 0.0f, true, Block(std::vector<float>(kRows, 32.0f))});
        mModel.Add(kPoly, {"Poly", 0, 1.0f});
        mModel.Add(kOnOff, {"On", 0, 1.0f});
        mModel.Bind(mContext);
    }
    // The roll over the named parameters; `skip` leaves a role out, `extra` adds a binding.
    std::unique_ptr<PianoRoll> Make(const std::string& skip = "", const std::string& extra = "")
    {
        const std::pair<const char*, const char*> roles[] = {
            {"Running", "IsRunning"},         {"Step", "PositionPointerCurrentStep"},
            {"InStep", "PositionPointerInStep"}, {"State", "SequencerState"},
            {"P1", "SequencerParam1State"},   {"P2", "SequencerParam2State"},
            {"Lengths", "TrackLength"},       {"Poly", "SequencerPolyrhythm"},
            {"On", "OnOff"}};
        std::string xml = "<pianoroll rows-count=\"4\" steps-count=\"32\" param1-default-val=\"0.5\">";
        for (const auto& [param, role] : roles)
            if (skip != role)
                xml += std::string("<multiple_params param=\"") + param + "\" title=\"" + role + "\"/>";
        xml += extra + "</pianoroll>";
        Xml doc(xml);
        auto roll = PianoRoll::Create(doc.Root(), "Roll", mContext);
        roll->setBounds(0, 0, 320, 80);
        return roll;
    }
    void SetRow(std::uint32_t id, int row, const std::vector<float>& first)
    {
        std::vector<float> cells = Floats(mModel[id].bytes);
        for (std::size_t s = 0; s < first.size(); ++s)
            cells[static_cast<std::size_t>(row * kSteps) + s] = first[s];
        mModel[id].bytes = Block(cells);
        mModel.Notify(id);
    }
    std::vector<float> Row(const PianoRoll::Grid& grid, int row, int count)
    {
        return {grid.cells.begin() + row * kSteps, grid.cells.begin() + row * kSteps + count};
    }

    Model mModel;
    BuilderContext mContext;
};

TEST_F(PianoRollModel, NoteOperations)
{
    auto roll = Make();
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
    EXPECT_FALSE(roll->AddNoteAt(1, kSteps));
    EXPECT_TRUE(roll->RemoveNoteAt(0, 1));
    EXPECT_EQ(Row(roll->GetNotes(), 0, 4), (std::vector<float>{0, 0, 0, 1}));

    // Move: a 4-step note cannot go to S - 2; moved onto a note that starts there, it removes it.
    SetRow(kState, 2, {4, 0, 0, 0, 0, 0, 0, 0, 2});
    SetRow(kP1, 2, {0.9f});
    EXPECT_TRUE(roll->MoveNote(2, 0, 2, kSteps - 2, false));
    EXPECT_EQ(roll->GetNotes().At(2, 0), 4.0f) << "nothing moved";
    EXPECT_TRUE(roll->MoveNote(2, 0, 2, 8, false));
    EXPECT_EQ(Row(roll->GetNotes(), 2, 12), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}));
    for (int s = 8; s < 12; ++s)
        EXPECT_EQ(roll->GetParam1().At(2, s), 0.9f) << "every cell of the moved note, step " << s;
    EXPECT_TRUE(roll->MoveNote(2, 8, 3, 1, true));
    EXPECT_EQ(roll->GetNotes().At(3, 1), 4.0f);
    EXPECT_EQ(roll->GetNotes().At(2, 8), 4.0f) << "a copy leaves the source";
    EXPECT_FALSE(roll->MoveNote(2, 8, 2, 8, false)) << "onto itself";

    // Resize over a later note deletes it and resets its cells.
    SetRow(kState, 1, {2, 0, 0, 0, 1});
    SetRow(kP1, 1, {0.1f, 0.1f, 0.1f, 0.1f, 0.7f});
    EXPECT_TRUE(roll->ResizeNote(1, 0, 5));
    EXPECT_EQ(Row(roll->GetNotes(), 1, 6), (std::vector<float>{6, 0, 0, 0, 0, 0}));
    EXPECT_EQ(roll->GetParam1().At(1, 4), 0.5f);
    EXPECT_FALSE(roll->ResizeNote(1, 3, 2)) << "end before start";

    // The start dragged right shortens the note, dragged left lengthens it; the selection follows.
    roll->SetSelected({1, 0});
    roll->SetHovered({1, 0});
    EXPECT_TRUE(roll->MoveNoteStart(1, 0, 2));
    EXPECT_EQ(Row(roll->GetNotes(), 1, 3), (std::vector<float>{0, 0, 4}));
    EXPECT_EQ(roll->GetSelected().step, 2);
    EXPECT_TRUE(roll->MoveNoteStart(1, 2, 1));
    EXPECT_EQ(Row(roll->GetNotes(), 1, 3), (std::vector<float>{0, 5, 0}));
}

TEST_F(PianoRollModel, PolyrhythmOffGivesEveryRowTheLongestAndWritesItBack)
{
    auto roll = Make();
    mModel[kLength].bytes = Block({16, 12, 7, 16});
    mModel.Notify(kLength);
    EXPECT_TRUE(roll->IsPolyrhythm());
    EXPECT_TRUE(roll->SetTrackLength(2, 9));
    EXPECT_EQ(roll->GetTrackLengths(), (std::vector<float>{16, 12, 9, 16})) << "one row under polyrhythm";
    mModel[kPoly].value = 0.0f;
    mModel.Notify(kPoly);
    EXPECT_EQ(roll->GetTrackLengths(), (std::vector<float>(4, 16.0f)));
    EXPECT_EQ(Floats(mModel[kLength].bytes), (std::vector<float>(4, 16.0f))) << "written back";
    EXPECT_TRUE(roll->SetTrackLength(1, 8));
    EXPECT_EQ(roll->GetTrackLengths(), (std::vector<float>(4, 8.0f))) << "every row without polyrhythm";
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
    boost::any_cast<std::function<void(int, float)>>(slot.mHolder)(0, 0.1f);
    EXPECT_FLOAT_EQ(roll->GetNotes().At(2, 3), 3.2f);
    EXPECT_FLOAT_EQ(Floats(mModel[kState].bytes)[2 * kSteps + 3], 3.2f) << "written to the state";
    EXPECT_EQ(roll->FindNoteStart(2, 5), 3);
    EXPECT_EQ(roll->FindNoteStart(2, 6), -1) << "3.2 counts as 3 steps";
    roll->SetPressedNote({2, 3}, 3.2f);
    roll->EmitEditedNoteSignals();
    EXPECT_EQ(info.back(), "[2,3]");
    EXPECT_EQ(noteOn.back(), 1);
    EXPECT_NEAR(lengths.back(), 0.1, 1e-6);

    ASSERT_TRUE(roll->GetSlot("Param1TrackChanged", slot));
    boost::any_cast<std::function<void(double, int)>>(slot.mHolder)(0.25, 1);
    EXPECT_EQ(Floats(mModel[kP1].bytes)[1 * kSteps + 31], 0.25f);
}

TEST_F(PianoRollModel, RefusalsAndBlocksOfAnotherSize)
{
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        std::string skip;
        std::string message;
    };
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
        SetUp();
        c.setUp();
        try {
            Make(c.skip);
            ADD_FAILURE() << c.what << ": built";
        } catch (const Kestova::CException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
    SetUp();
    try {
        Make("", "<multiple_params param=\"On\" title=\"Tempo\"/>");
        ADD_FAILURE() << "a foreign name was taken";
    } catch (const Kestova::CException& error) {
        EXPECT_NE(std::string(error.what()).find("unsupported parameter Tempo"), std::string::npos) << error.what();
    }

    // A later block of another size: at most the grid is copied, never past it.
    auto roll = Make();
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
    roll->SetParam1Track(0.75, kRows);
    roll->SetParam1Track(0.75, -1);
    EXPECT_EQ(mModel[kP1].bytes, before);
}

} // namespace piano_roll_test
