// The curve editor on a parameter model: what each tool writes at the release, the freehand and
// flatten strokes that write as they go, and undo and redo of whole curve blocks.

#include "jucekestovalib/src/widgets/editors/CurveEditor.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::CurveEditor;

constexpr std::uint32_t kCurveId = 1;
constexpr int kCurveSamples = 33; // centre index 16

std::vector<std::uint8_t> CurveBytes(const std::vector<float>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

using ZephGuiTest::MouseEventOn;

// 200 x 100 pixels: pixel x = (x + 1) x 100, y = (1 - y) x 50.
struct CurveRig
{
    Model model;
    BuilderContext context;
    std::unique_ptr<CurveEditor> editor;

    CurveRig()
    {
        model.Add(kCurveId, {"Shape", 0, 0.0f, 0.0f, true, CurveBytes(std::vector<float>(kCurveSamples, 0.25f))});
        model.Bind(context);
        Xml doc(R"(<curve-editor color="FF3FD0C8"><multiple_params param="Shape" title="Curve"/></curve-editor>)");
        editor = CurveEditor::Create(doc.Root(), "Shape Editor", context);
        editor->setBounds(0, 0, 200, 100);
        editor->UpdateAfterChildrenLoading();
        editor->UpdateViewFromModel(-1);
    }
    static juce::Point<float> Pixel(float x, float y) { return {(x + 1.0f) * 100.0f, (1.0f - y) * 50.0f}; }
    void Stroke(int tool, juce::Point<float> from, juce::Point<float> to, int steps = 1)
    {
        editor->SetTool(tool);
        const juce::Point<float> a = Pixel(from.x, from.y);
        const juce::Point<float> b = Pixel(to.x, to.y);
        editor->mouseDown(MouseEventOn(*editor, a, a));
        for (int s = 1; s <= steps; ++s)
            editor->mouseDrag(MouseEventOn(*editor, a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps)), a));
        editor->mouseUp(MouseEventOn(*editor, b, a));
    }
    std::vector<float> Curve()
    {
        std::vector<float> values(kCurveSamples);
        std::memcpy(values.data(), model[kCurveId].bytes.data(), kCurveSamples * sizeof(float));
        return values;
    }
};

TEST(CurveEditor, ALineAcrossCopiesEverySampleButTheFirst)
{
    CurveRig e;
    e.Stroke(CurveEditor::kLine, {-1.0f, -1.0f}, {1.0f, 1.0f});
    const std::vector<float> curve = e.Curve();
    EXPECT_FLOAT_EQ(curve[0], 0.25f) << "the first sample of the span keeps its value";
    EXPECT_NEAR(curve[16], 0.0f, 1e-5f);
    EXPECT_NEAR(curve[32], 1.0f, 1e-5f);
    EXPECT_NEAR(curve[8], -0.5f, 1e-5f);
}

TEST(CurveEditor, ToolsOnASpan)
{
    struct Case
    {
        const char* name;
        int tool;
        float x0, x1, y;
        int sample;
        float expected;
    };
    const Case cases[] = {
        {"square: low half", CurveEditor::kSquare, 0.0f, 1.0f, 0.8f, 20, -0.8f},
        {"square: high half", CurveEditor::kSquare, 0.0f, 1.0f, 0.8f, 30, 0.8f},
        {"sine: a quarter period up", CurveEditor::kSine, 0.0f, 1.0f, 0.5f, 20, 0.5f},
        {"sine: half way down to 0", CurveEditor::kSine, 0.0f, 1.0f, 0.5f, 24, 0.0f},
        {"exponential: the end at full", CurveEditor::kExponential, 0.0f, 1.0f, 0.6f, 32, 0.6f},
        {"sine over one sample writes 0", CurveEditor::kSine, 0.5f, 0.52f, 0.5f, 24, 0.25f},
    };
    for (const Case& c : cases) {
        CurveRig e;
        e.Stroke(c.tool, {c.x0, 0.0f}, {c.x1, c.y});
        EXPECT_NEAR(e.Curve()[static_cast<std::size_t>(c.sample)], c.expected, 1e-4f) << c.name;
    }
    CurveRig one;
    one.editor->SetTool(CurveEditor::kSine);
    const auto a = CurveRig::Pixel(0.5f, 0.0f);
    const auto b = CurveRig::Pixel(0.52f, 0.5f);
    one.editor->mouseDown(MouseEventOn(*one.editor, a, a));
    one.editor->mouseDrag(MouseEventOn(*one.editor, b, a));
    EXPECT_FLOAT_EQ(one.editor->GetWorkBuffer()[24], 0.0f) << "the single sample of the span holds sin(0)";
}

TEST(CurveEditor, UndoAndRedoStepThroughWholeCurves)
{
    CurveRig e;
    const std::vector<float> loaded = e.Curve();
    e.editor->Undo();
    EXPECT_EQ(e.Curve(), loaded) << "one state: nothing to undo";
    EXPECT_EQ(e.editor->GetUndoDepth(), 1u);
    e.Stroke(CurveEditor::kSquare, {-1.0f, 0.0f}, {1.0f, 0.5f});
    const std::vector<float> edited = e.Curve();
    ASSERT_NE(edited, loaded);
    e.editor->Undo();
    EXPECT_EQ(e.Curve(), loaded);
    e.editor->Redo();
    EXPECT_EQ(e.Curve(), edited);
    const std::size_t depth = e.editor->GetUndoDepth();
    e.editor->Redo();
    EXPECT_EQ(e.Curve(), edited) << "the same state once more";
    EXPECT_EQ(e.editor->GetUndoDepth(), depth + 1) << "and pushed again";
}

TEST(CurveEditor, FreehandRecordsOnceAtTheReleaseFlattenAtEveryStep)
{
    CurveRig e;
    const std::size_t start = e.editor->GetUndoDepth();
    e.Stroke(CurveEditor::kFreehand, {-0.5f, 0.8f}, {0.5f, -0.8f}, 4);
    EXPECT_EQ(e.editor->GetUndoDepth(), start + 1);
    EXPECT_NEAR(e.Curve()[16], 0.0f, 0.05f) << "the stroke went through the middle";
    CurveRig f;
    const std::size_t before = f.editor->GetUndoDepth();
    f.Stroke(CurveEditor::kFlatten, {-1.0f, 0.0f}, {1.0f, 0.0f}, 4);
    EXPECT_EQ(f.editor->GetUndoDepth(), before + 4) << "one state per drag step";
    for (float v : f.Curve())
        EXPECT_FLOAT_EQ(v, 0.0f);
}

// Mid-stroke the curve shows a break over the span, where the magenta preview runs.
TEST(CurveEditor, AStrokeInProgressIsPreviewedInItsOwnColour)
{
    CurveRig e;
    e.editor->SetTool(CurveEditor::kLine);
    const auto a = CurveRig::Pixel(-0.5f, -0.8f);
    const auto b = CurveRig::Pixel(0.5f, 0.8f);
    e.editor->mouseDown(MouseEventOn(*e.editor, a, a));
    e.editor->mouseDrag(MouseEventOn(*e.editor, b, a));
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xFF14171Bu));
        e.editor->PaintContent(g);
    }
    // The preview crosses the middle at x = 0 (pixel 100, row 50) in magenta; the curve itself
    // (0.25: row 37) stays teal left of the span.
    // The brightest pixel near a point (the polyline runs through the samples, 6 pixels apart).
    const auto brightest = [&](int x, int y) {
        juce::Colour best;
        for (int dx = -4; dx <= 4; ++dx)
            for (int dy = -4; dy <= 4; ++dy) {
                const juce::Colour c = image.getPixelAt(x + dx, y + dy);
                if (c.getBrightness() > best.getBrightness())
                    best = c;
            }
        return best;
    };
    const juce::Colour preview = brightest(100, 50);
    const juce::Colour curve = brightest(20, 37);
    const bool drawn = preview.getRed() > 150 && preview.getBlue() > 150 && preview.getGreen() < 150
                       && curve.getGreen() > 150 && curve.getRed() < 150;
    if (!drawn || std::getenv("ZEPH_KEEP_PNG") != nullptr) {
        const juce::File file(juce::String(::testing::TempDir()) + "curve-editor.png");
        juce::FileOutputStream out(file);
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
        std::printf("  kept %s\n", file.getFullPathName().toRawUTF8());
    }
    EXPECT_TRUE(drawn) << preview.toString() << " " << curve.toString();
    e.editor->mouseUp(MouseEventOn(*e.editor, b, a));
}

} // namespace
