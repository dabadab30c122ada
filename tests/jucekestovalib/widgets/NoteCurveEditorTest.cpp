// The note curve editor on a parameter model: the curve block it reads and writes, the 128 note
// values it renders for the engine against the bend formula, damaged blocks, the played-note
// glow and the refusal of a short parameter list.

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/editors/NoteCurveEditor.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::NoteCurveEditor;

// Notes take the ids 0 to 127, so the two block parameters follow directly after them.
constexpr std::uint32_t kNoteCurve = 128;
constexpr std::uint32_t kProcessor = 129;

// The parameter holds the struct's raw bytes, so the test and the editor must share one memory
// layout.
std::vector<std::uint8_t> Block(const NoteCurveEditor::NoteCurveData& data)
{
    std::vector<std::uint8_t> bytes(sizeof data);
    std::memcpy(bytes.data(), &data, sizeof data);
    return bytes;
}

// A V shape when drawn upside down: y is measured from the top, so the middle point at 0.25 is the
// highest. Only the first segment takes the bend.
NoteCurveEditor::NoteCurveData ThreePoints(float bend = 0.0f)
{
    NoteCurveEditor::NoteCurveData data;
    data.count = 3;
    data.x[1] = 0.5f;
    data.x[2] = 1.0f;
    data.y[0] = 0.75f;
    data.y[1] = 0.25f;
    data.y[2] = 0.75f;
    data.curve[0] = bend;
    return data;
}

// 381 pixels wide: note n sits on column 3n; 32-pixel points in 232 pixels: y = 16 + 200 v.
struct NoteEditor
{
    Model model;
    BuilderContext context;
    // Declared last so that it is destroyed first, while the model and context it was built with
    // still exist.
    std::unique_ptr<NoteCurveEditor> editor;

    explicit NoteEditor(const NoteCurveEditor::NoteCurveData& curve, bool send = true)
    {
        for (std::uint32_t n = 0; n < 128; ++n)
            model.Add(n, {"N" + std::to_string(n)});
        model.Add(kNoteCurve, {"Curve", 0, 0.0f, 0.0f, true, Block(curve)});
        // 512 bytes are 128 floats of 4 bytes, one per note.
        model.Add(kProcessor, {"Notes", 0, 0.0f, 0.0f, true, std::vector<std::uint8_t>(512)});
        model.Bind(context);
        std::string xml = std::string("<notecurveeditor segment-color=\"FFFF9F43\" max-points=\"32\" max-tension=\"10\" "
                                      "widgets-scale=\"0.5\" send-to-processor=\"") + (send ? "1" : "0") + "\">";
        // The parameters are listed by position: the 128 notes in order, then the curve, then the
        // note block if it is sent.
        for (int n = 0; n < 128; ++n)
            xml += "<multiple_params param=\"N" + std::to_string(n) + "\"/>";
        xml += "<multiple_params param=\"Curve\"/>";
        if (send)
            xml += "<multiple_params param=\"Notes\"/>";
        xml += "</notecurveeditor>";
        Xml doc(xml);
        editor = NoteCurveEditor::Create(doc.Root(), "Keys", context);
        editor->setBounds(0, 0, 381, 232);
        editor->UpdateAfterChildrenLoading();
    }
    std::vector<float> Notes()
    {
        std::vector<float> values(128);
        std::memcpy(values.data(), model[kProcessor].bytes.data(), 512);
        return values;
    }
    NoteCurveEditor::NoteCurveData Curve()
    {
        NoteCurveEditor::NoteCurveData data;
        std::memcpy(&data, model[kNoteCurve].bytes.data(), sizeof data);
        return data;
    }
};

using ZephGuiTest::MouseEventOn;

// Presses at the centre of a 32-pixel point and moves by the given offset. The press position
// stays the same in all three events, so the offset is the whole distance dragged.
void DragHandle(juce::Component& p, float dx, float dy)
{
    const juce::Point<float> c(16.0f, 16.0f);
    p.mouseDown(MouseEventOn(p, c, c));
    p.mouseDrag(MouseEventOn(p, c + juce::Point<float>(dx, dy), c));
    p.mouseUp(MouseEventOn(p, c + juce::Point<float>(dx, dy), c));
}

TEST(NoteCurveEditor, RendersEachNoteAtTheCurvesHeightThere)
{
    struct Case
    {
        const char* name;
        float bend;
    };
    for (const Case& c : {Case{"straight", 0.0f}, Case{"bent", 4.0f}, Case{"bent back", -6.0f}}) {
        NoteEditor e(ThreePoints(c.bend));
        ASSERT_EQ(e.editor->GetPointCount(), 3);
        DragHandle(*e.editor->GetPoint(1), 0.0f, 0.0f); // writes the blocks without moving anything
        const std::vector<float> notes = e.Notes();
        // The expected corners in pixels. The middle point sits on whole column 190, though 0.5 *
        // 381 is 190.5; y is 16 + 200 * 0.75 = 166 and 16 + 200 * 0.25 = 66.
        const double x0 = 0, y0 = 166, x1 = 190, y1 = 66, x2 = 381, y2 = 166;
        // Notes 63 and 64 lie at columns 189 and 192, on either side of the middle point; 0 and
        // 127 are the two ends.
        for (const int note : {0, 10, 31, 50, 63, 64, 90, 126, 127}) {
            const double px = 3.0 * note;
            double y = 0.0;
            if (px < x1) {
                const double t = (px - x0) / (x1 - x0);
                // Bend 0 needs the straight formula, since the other would divide 0 by 0. For note
                // 31, t = 93 / 190 = 0.489: straight gives y = 117.1, while bend 4 gives 154.7.
                y = c.bend == 0.0f ? y0 + (y1 - y0) * t : y0 + (y1 - y0) * std::expm1(c.bend * t) / std::expm1(c.bend);
            } else {
                y = y1 + (y2 - y1) * (px - x1) / (x2 - x1);
            }
            // The value is a share of the full 232 pixels, not of the 200 a point can travel: the
            // peak at y 66 renders as 0.716, not 0.75.
            EXPECT_NEAR(notes[static_cast<std::size_t>(note)], 1.0 - y / 232.0, 1e-4) << c.name << " note " << note;
        }
    }
}

TEST(NoteCurveEditor, ADragWritesTheWholeCurveBlock)
{
    NoteEditor e(ThreePoints());
    // Moves the point from column 190 to 150 and from y 66 to 116, which is stored as (116 - 16) /
    // 200 = 0.5.
    DragHandle(*e.editor->GetPoint(1), -40.0f, 50.0f);
    const NoteCurveEditor::NoteCurveData written = e.Curve();
    EXPECT_EQ(written.count, 3);
    EXPECT_NEAR(written.x[1], 150.0f / 381.0f, 1e-6f);
    EXPECT_NEAR(written.y[1], (66.0f + 50.0f - 16.0f) / 200.0f, 1e-6f) << "y runs from the top";
    EXPECT_FLOAT_EQ(written.x[2], 1.0f);
    EXPECT_FLOAT_EQ(written.x[3], 0.0f) << "entries past the count are 0";
    // A bent handle writes its bend.
    auto& handle = *e.editor->GetSegment(0);
    const juce::Point<float> mid(handle.getWidth() / 2.0f, handle.getHeight() / 2.0f);
    handle.mouseDown(MouseEventOn(handle, mid, mid));
    handle.mouseDrag(MouseEventOn(handle, mid + juce::Point<float>(0.0f, 50.0f), mid));
    handle.mouseUp(MouseEventOn(handle, mid + juce::Point<float>(0.0f, 50.0f), mid));
    // A 50-pixel drag stores a bend of expm1(1) = 1.718 in size; the sign is left open here.
    EXPECT_NEAR(std::fabs(e.Curve().curve[0]), std::expm1(1.0), 1e-4);
}

TEST(NoteCurveEditor, ADamagedBlockLoadsSafely)
{
    NoteEditor e(ThreePoints());
    NoteCurveEditor::NoteCurveData none = ThreePoints();
    none.count = 0;
    // False does not mean that nothing was loaded: the curve is repaired and then used. Only the
    // short block further down leaves the editor as it was.
    EXPECT_FALSE(e.editor->ConsumeGuiData(Block(none)));
    EXPECT_EQ(e.editor->GetPointCount(), 2) << "a count of 0 loads as two points";

    NoteCurveEditor::NoteCurveData wild = ThreePoints();
    wild.count = 1000;
    wild.y[1] = std::nanf("");
    wild.x[1] = 7.0f;
    EXPECT_FALSE(e.editor->ConsumeGuiData(Block(wild)));
    // The count is cut to max-points, NaN becomes 0 and an x of 7 is limited to 1.
    EXPECT_EQ(e.editor->GetCurve().count, 32);
    EXPECT_FLOAT_EQ(e.editor->GetCurve().y[1], 0.0f);
    EXPECT_FLOAT_EQ(e.editor->GetCurve().x[1], 1.0f);

    // Puts three points back, so the count after the short block shows that the earlier curve was
    // kept.
    EXPECT_TRUE(e.editor->ConsumeGuiData(Block(ThreePoints())));
    EXPECT_FALSE(e.editor->ConsumeGuiData(std::vector<std::uint8_t>(10))) << "a short block is refused";
    EXPECT_EQ(e.editor->GetPointCount(), 3) << "and changes nothing";
}

TEST(NoteCurveEditor, APlayedNoteGlowsAndFades)
{
    NoteEditor e(ThreePoints());
    // Setting the value alone tells the editor nothing; Notify passes the change on.
    e.model[60].value = 1.0f;
    e.model.Notify(60);
    EXPECT_EQ(e.editor->GetNoteActivity(60), 20);
    EXPECT_TRUE(e.editor->isTimerRunning());
    // The ticks are called by hand, so no message loop is needed. Twenty of them use up the
    // activity of 20.
    for (int tick = 0; tick < 20; ++tick)
        e.editor->timerCallback();
    EXPECT_EQ(e.editor->GetNoteActivity(60), 0);
    EXPECT_FALSE(e.editor->isTimerRunning()) << "an idle editor stops its timer";
}

TEST(NoteCurveEditor, NeedsItsParameters)
{
    // The model still has the "Notes" parameter, though the XML does not list it, so its write
    // count can be checked.
    NoteEditor quiet(ThreePoints(), false);
    DragHandle(*quiet.editor->GetPoint(1), 0.0f, 10.0f);
    EXPECT_EQ(quiet.model[kProcessor].writes, 0) << "without send-to-processor no note block is written";

    Model model;
    model.Add(1, {"A"});
    BuilderContext context;
    model.Bind(context);
    Xml doc(R"(<notecurveeditor segment-color="FFFFFFFF" max-points="32"><multiple_params param="A"/></notecurveeditor>)");
    try {
        NoteCurveEditor::Create(doc.Root(), "Keys", context);
        // Reached only if Create does not throw; without it, an accepted short list would pass
        // unnoticed.
        ADD_FAILURE() << "accepted";
    } catch (const Kestova::CException& error) {
        EXPECT_NE(std::string(error.what()).find("Note curve editor - Wrong number of parameters"), std::string::npos);
    }
}

} // namespace
