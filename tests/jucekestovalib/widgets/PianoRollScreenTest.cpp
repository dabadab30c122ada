// The piano roll's test screen (tests/data/screens/pianoroll_page.xml) built by the real builder,
// shown in a window of the test display and driven with the X server's test pointer (XTEST): a
// click adds a note, its right edge dragged lengthens it, a note of the levels roll shows its
// level through the parameter's display range, and the window's pixels are read back.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/src/widgets/instrument/PianoRoll.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pianoroll_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;

// The roll's place in the page: 12 rows of 20 pixels, 16 steps of 40.
constexpr int kRollX = 20, kRollY = 40, kStepW = 40, kRowH = 20, kSteps = 16, kRows = 12;
const juce::Colour kNote(0xFF3FD0C8u);
const juce::Colour kInactive(0xFF18191Du);

// Runs the message loop for a while, so that pending input events and repaints are handled on this
// thread before a test goes on to read widget state.
void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

// The levels roll's place: 4 rows of 25 pixels, 16 steps of 40; its notes' colour.
constexpr int kLevelsY = 320, kLevelRowH = 25;
const juce::Colour kLevelNote(0xFF3A5FA8u);
// TextPixels looks for this near-white to tell digits from the bar under them; the bar's colour is
// at least 64 away from it in every channel.
const juce::Colour kText(0xFFE8E8E8u);

// A table controller that answers a display range, as the plug-in's parameters do (the table's
// own controllers have none).
class RangedController : public IParameterController
{
public:
    // Takes ownership of the inner controller, which must not be null: the forwarding methods
    // below use it unchecked. Everything but the display range goes straight through to it, so
    // values, data and gestures still end up in the parameter table.
    RangedController(std::unique_ptr<IParameterController> inner, Kestova::MappingTools::MappedRange range)
        : mInner(std::move(inner)), mRange(range)
    {
    }
    std::uint32_t GetParamId() const override { return mInner->GetParamId(); }
    float GetValue() const override { return mInner->GetValue(); }
    float GetDefaultValue() const override { return mInner->GetDefaultValue(); }
    void SetValue(float value, bool notify) override { mInner->SetValue(value, notify); }
    void SetData(const std::vector<std::uint8_t>& bytes, bool notify) override { mInner->SetData(bytes, notify); }
    bool IsData() const override { return mInner->IsData(); }
    std::size_t GetDataSize() const override { return mInner->GetDataSize(); }
    std::vector<std::uint8_t> GetData() const override { return mInner->GetData(); }
    bool SelectForMidiAssignment(bool unselect, bool notify) override
    {
        return mInner->SelectForMidiAssignment(unselect, notify);
    }
    bool NotifyTouched(bool right, bool flag) override { return mInner->NotifyTouched(right, flag); }
    bool BeginGesture() override { return mInner->BeginGesture(); }
    bool EndGesture() override { return mInner->EndGesture(); }
    bool IsValid() const override { return mInner->IsValid(); }
    std::int32_t GetNbValues() const override { return mInner->GetNbValues(); }
    std::int32_t GetDiscreteValue() const override { return mInner->GetDiscreteValue(); }
    const std::string& GetName() const override { return mInner->GetName(); }
    std::string GetDisplayName() const override { return mInner->GetDisplayName(); }
    void GetValueText(std::string& text) const override { mInner->GetValueText(text); }
    const std::string& GetTextDesc() const override { return mInner->GetTextDesc(); }
    std::vector<std::string> GetTextArray() const override { return mInner->GetTextArray(); }
    bool GetMappedRange(Kestova::MappingTools::MappedRange& range) const override
    {
        // Answers from the stored copy without asking the inner controller, and returns true to
        // say that a range exists.
        range = mRange;
        return true;
    }

private:
    std::unique_ptr<IParameterController> mInner;
    Kestova::MappingTools::MappedRange mRange;
};

// The builder of the page, whose "Note Levels" parameter shows 0..100.
class LevelsBuilder : public TestBuilder
{
public:
    using TestBuilder::TestBuilder;
    // Must hold the id of the levels parameter before BuildUI runs, since controllers are matched
    // against it as they are created; one made earlier would stay unwrapped.
    std::uint32_t levels = 0;
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t paramId, SmartComponent* component,
                                                                    IViewControlled* binding) override
    {
        // The base class makes the controller in every case; only the one for the levels parameter
        // is then wrapped, so the other parameters keep controllers without a display range.
        auto controller = TestBuilder::CreateParameterController(paramId, component, binding);
        if (paramId != levels)
            return controller;
        Kestova::MappingTools::MappedRange range;
        // With this range a stored 0.25 is displayed as 25, while the parameter data keeps the
        // 0..1 value.
        range.minimum = 0.0f;
        range.maximum = 100.0f;
        return std::make_unique<RangedController>(std::move(controller), range);
    }
};

// Describes a parameter that carries an array of floats as raw bytes, four per float: 12 rows of
// 16 steps give 192 floats, or 768 bytes. The declared size and the buffer are set together and
// must agree. Zeroed bytes read as 0.0f, so each cell starts out empty.
ParameterTable::Parameter DataParameter(const std::string& name, std::size_t floats)
{
    ParameterTable::Parameter p{name, {}, 0.0f, 0.0f};
    p.mDataSize = floats * 4;
    p.mData.assign(floats * 4, 0);
    return p;
}

class PianoRollPage : public ::testing::Test
{
protected:
    // Fills the parameter table first, then builds the page, then shows it, because the build
    // looks up parameters that must already exist. A failed ASSERT here makes the test framework
    // skip the test body, though TearDown still runs.
    void SetUp() override
    {
        parameters.Add(0x80000100u, {"Running", {}, 0.0f, 0.0f});
        parameters.Add(0x80000101u, DataParameter("Current Steps", kRows));
        parameters.Add(0x80000102u, DataParameter("Step Fractions", kRows));
        notes = parameters.Add(0x80000103u, DataParameter("Notes", kRows * kSteps));
        parameters.Add(0x80000104u, DataParameter("Note Numbers", kRows * kSteps));
        parameters.Add(0x80000105u, DataParameter("Velocities", kRows * kSteps));
        std::vector<std::string> lengths;
        // Counts from 1 so that the entries read "1" to "16", one for each possible length in
        // steps.
        for (int k = 1; k <= kSteps; ++k)
            lengths.push_back(std::to_string(k));
        parameters.Add(0x80000106u, {"Track Lengths", lengths, 1.0f, 1.0f});
        parameters.Add(0x80000107u, {"Sequencer On", {}, 1.0f, 1.0f});
        levelNotes = parameters.Add(0x80000108u, DataParameter("Level Notes", 4 * kSteps));
        // Stored in the builder rather than the fixture, ahead of BuildUI below, so that the
        // controller for this id gets its 0..100 range.
        builder.levels = parameters.Add(0x80000109u, DataParameter("Note Levels", 4 * kSteps));
        const std::filesystem::path page =
            std::filesystem::path(ZEPH_SAMPLES_TEST_DATA) / ".." / "screens" / "pianoroll_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override
    {
        WidgetScreen::Hide(root);
    }
    juce::Image Screen() { return WidgetScreen::Capture(window); }
    float Note(int row, int step)
    {
        // Cells lie row after row, so row 5, step 2 is float 82, at byte 328. The value is the
        // note's length in steps, with 0 for no note. memcpy is used because the storage is a byte
        // vector, not an array of floats.
        const ParameterTable::Parameter* p = parameters.Find(notes);
        float value = 0.0f;
        std::memcpy(&value, p->mData.data() + static_cast<std::size_t>(row * kSteps + step) * 4, 4);
        return value;
    }
    // Coordinates are relative to the window. The callback runs the message loop for 20 ms so that
    // the page can react to the pointer before the next check.
    bool Move(int x, int y) { return XWindow::Move(window, x, y, [] { Pump(20); }); }
    bool Button(int x, int y, bool down) { return XWindow::Button(window, 1, x, y, down, [] { Pump(20); }); }
    static int X(int step) { return kRollX + step * kStepW + kStepW / 2; }
    // Aims 3 pixels below the middle of the row: row 5 covers y 140 to 159, and this gives 153.
    static int Y(int row) { return kRollY + row * kRowH + kRowH / 2 + 3; }

    // Declared before the builder, which keeps a reference to it, so that it is constructed first
    // and destroyed last.
    ParameterTable parameters;
    // The window pixels of a note's bar in the levels roll close to the text colour.
    int TextPixels(const juce::Image& image, int row, int step)
    {
        int count = 0;
        // The 2-pixel inset leaves out the cell's borders. For row 1, step 3 the scan covers x 142
        // to 177 and y 347 to 367.
        for (int y = kLevelsY + row * kLevelRowH + 2; y < kLevelsY + (row + 1) * kLevelRowH - 2; ++y)
            for (int x = kRollX + step * kStepW + 2; x < kRollX + (step + 1) * kStepW - 2; ++x) {
                const juce::Colour c = image.getPixelAt(x, y);
                // A pixel counts only when all three channels are within 40 of the text colour,
                // which admits partly blended glyph edges but not the bar or the background.
                count += std::abs(c.getRed() - kText.getRed()) < 40 && std::abs(c.getGreen() - kText.getGreen()) < 40
                                 && std::abs(c.getBlue() - kText.getBlue()) < 40
                             ? 1
                             : 0;
            }
        return count;
    }
    void SetLevel(int row, int step, float length, float level)
    {
        // Writes the length and the level at the same cell of their two arrays. The bytes are
        // changed behind the controllers' backs, so the bindings have to be notified for the roll
        // to pick up the new values.
        for (const auto& [id, value] : {std::pair{levelNotes, length}, std::pair{builder.levels, level}}) {
            ParameterTable::Parameter* p = parameters.Find(id);
            std::memcpy(p->mData.data() + static_cast<std::size_t>(row * kSteps + step) * 4, &value, 4);
            parameters.NotifyBindings(id);
        }
    }

    std::uint32_t notes = 0, levelNotes = 0;
    SmartComponent root{"Root"};
    // Comes after the table and the root component because it is constructed from both, and is
    // therefore destroyed before them.
    LevelsBuilder builder{parameters, &root};
    unsigned long window = 0;
};

TEST_F(PianoRollPage, AClickAddsANoteAndItsRightEdgeDraggedLengthensIt)
{
    auto* roll = dynamic_cast<PianoRoll*>(builder.FindComponent("Roll"));
    ASSERT_NE(roll, nullptr);
    // The pointer is moved before the press so that the roll sees it hovering over the cell first.
    ASSERT_TRUE(Move(X(2), Y(5)));
    ASSERT_TRUE(Button(X(2), Y(5), true));
    ASSERT_TRUE(Button(X(2), Y(5), false));
    EXPECT_EQ(Note(5, 2), 1.0f) << "a one-step note, written back at the release";
    EXPECT_EQ(roll->GetSelected().row, 5) << "the clicked note is selected (edit on)";

    // The note's right edge (the last third of its step) dragged to step 5: four steps.
    const int edge = kRollX + 3 * kStepW - 5;
    // Step 2 covers x 100 to 139, so x 135 falls in its last third. The drag kind is already
    // chosen by hovering, which is why it is checked before the button goes down.
    ASSERT_TRUE(Move(edge, Y(5)));
    ASSERT_EQ(roll->GetDragKind(), PianoRoll::DragKind::ResizeEnd);
    ASSERT_TRUE(Button(edge, Y(5), true));
    ASSERT_TRUE(Move(X(5), Y(5)));
    ASSERT_TRUE(Button(X(5), Y(5), false));
    // The note keeps its start at step 2 and now ends with step 5, the step under the pointer: 5 -
    // 2 + 1 = 4.
    EXPECT_EQ(Note(5, 2), 4.0f);
    const juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"the note over step 4", X(4), Y(5), kNote, 24},
                                          {"step 7 empty: a black key's light band", X(7), Y(5),
                                           juce::Colour(0xFF24272Du), 6}},
                                         "pianoroll-lengthened"));
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "pianoroll-lengthened.png");
}

// The levels roll writes parameter 1 of each note through its display range (0..100): a clicked
// note takes the default 0.5 and reads "50" in its middle; a note whose level reads 0 is left out.
TEST_F(PianoRollPage, ALevelsNoteShowsItsMappedValueAndANoteReadingZeroIsNotDrawn)
{
    // Middle of the second row: 320 + 25 + 12 = 357.
    const int levelY = kLevelsY + 1 * kLevelRowH + kLevelRowH / 2;
    ASSERT_TRUE(Move(X(3), levelY));
    ASSERT_TRUE(Button(X(3), levelY, true));
    ASSERT_TRUE(Button(X(3), levelY, false));
    // A length of 2 covers steps 6 and 7, so both cells are probed below for bare background.
    SetLevel(2, 6, 2.0f, 0.004f); // 0.4: reads 0
    SetLevel(2, 10, 1.0f, 0.25f);
    const juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    const juce::Colour light(0xFF2C2F36u), dark(0xFF24262Bu);
    // Bars are probed 3 or 4 pixels from their left edge, because the digits in the middle would
    // hide the bar's colour.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        image,
        {{"the clicked note's bar, left of its text", kRollX + 3 * kStepW + 4, levelY, kLevelNote, 12},
         {"the note reading 0 is not drawn", X(6), kLevelsY + 2 * kLevelRowH + kLevelRowH / 2, light, 6},
         {"nor its second step", X(7), kLevelsY + 2 * kLevelRowH + kLevelRowH / 2, light, 6},
         {"the note at 0.25 is drawn", kRollX + 10 * kStepW + 3, kLevelsY + 2 * kLevelRowH + kLevelRowH / 2,
          kLevelNote, 12},
         {"an empty cell", X(0), levelY, dark, 6}},
        "pianoroll-levels"));
    // Counts matching pixels instead of comparing glyph shapes: this shows that text is present,
    // not which digits it has.
    EXPECT_GT(TextPixels(image, 1, 3), 8) << "\"50\" written in the clicked note";
    EXPECT_GT(TextPixels(image, 2, 10), 8) << "\"25\" written in the note at 0.25";
    EXPECT_EQ(TextPixels(image, 1, 0), 0) << "no text on an empty cell";
    // The snapshot is also kept when an earlier check of this test has failed, so that the picture
    // can be inspected without a second run.
    if (HasFailure() || [] {
            const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS");
            return keep != nullptr && *keep == '1';
        }())
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "pianoroll-levels.png");
}

} // namespace pianoroll_screen_test
