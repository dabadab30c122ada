// The envelope mixer on a parameter model: the diamond's corners, the four corner weights it
// writes for a dragged point (a table), the fine precision, the segment highlight slots and the
// refusal of a short parameter list.

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/editors/EnvelopeMixer.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::EnvelopeMixer;

using ZephGuiTest::MouseEventOn;

// Ids 0 to 9: X0, Y0 ... X4, Y4; 10 to 13 the weights.
struct Mixer
{
    // Declared before the mixer, as is the context, so both are destroyed after it.
    Model model;
    BuilderContext context;
    std::unique_ptr<EnvelopeMixer> mixer;

    // parameters is the number of bindings written into the XML. The model holds all 14 ids
    // regardless, so a small number tests a short list and not unknown names.
    explicit Mixer(int parameters = 14, const std::string& attributes = "compute-coeff=\"1\"")
    {
        // id / 2 is a whole-number division, so X and Y of a pair get the same value and the five
        // points lie on the diagonal: (0, 0), (0.1, 0.1) up to (0.4, 0.4). The weights start at 0.
        for (std::uint32_t id = 0; id < 14; ++id)
            model.Add(id, {"P" + std::to_string(id), 0, id < 10 ? 0.1f * static_cast<float>(id / 2) : 0.0f});
        model.Bind(context);
        std::string xml = "<envelopemixer " + attributes + ">";
        for (int id = 0; id < parameters; ++id)
            xml += "<multiple_params param=\"P" + std::to_string(id) + "\"/>";
        xml += "</envelopemixer>";
        Xml doc(xml);
        mixer = EnvelopeMixer::Create(doc.Root(), "Mixer", context);
        mixer->setBounds(0, 0, 233, 233);
    }
    // Rounded to whole pixels like a real mouse position. One pixel is 1.16 / 232 = 0.005 of the
    // model's range, which is why the drag tests need tolerances.
    juce::Point<float> PixelOf(float x, float y) const { return mixer->ModelToPixel(x, y).toFloat(); }
    // Presses on point n and drags the pointer to the model position (x, y).
    void Drag(int n, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Points count from 1 here while the ids count from 0: point 3 is X2 and Y2, ids 4 and 5.
        // The place is read at the time of the call, so a second drag starts where the first one
        // ended.
        const auto [px, py] = mixer->GetPoint(n);
        const juce::Point<float> down = PixelOf(px, py);
        const juce::Point<float> to = PixelOf(x, y);
        mixer->mouseDown(MouseEventOn(*mixer, down, down, mods));
        // The event carries the press position too, so the distance dragged can be measured from
        // it.
        mixer->mouseDrag(MouseEventOn(*mixer, to, down, mods));
        mixer->mouseUp(MouseEventOn(*mixer, to, down, {}));
    }
};

TEST(EnvelopeMixer, TheSquareIsDrawnAsADiamond)
{
    Mixer m;
    // 233 pixels: a model point maps to ((u + 0.08) / 1.16) x 232 + 0.5.
    const juce::Point<int> left = m.mixer->ModelToPixel(0.0f, 0.0f);
    // Across is (x + y) / 2 and down is (y - x + 1) / 2. For (1, 0) that is 0.5 and 0, so the
    // pixel is 0.58 / 1.16 x 232 = 116 across and 0.08 / 1.16 x 232 = 16 down.
    const juce::Point<int> top = m.mixer->ModelToPixel(1.0f, 0.0f);
    const juce::Point<int> right = m.mixer->ModelToPixel(1.0f, 1.0f);
    const juce::Point<int> bottom = m.mixer->ModelToPixel(0.0f, 1.0f);
    const juce::Point<int> centre = m.mixer->ModelToPixel(0.5f, 0.5f);
    EXPECT_EQ(centre, juce::Point<int>(116, 116));
    EXPECT_EQ(left, juce::Point<int>(16, 116));
    EXPECT_EQ(right, juce::Point<int>(216, 116));
    EXPECT_EQ(top, juce::Point<int>(116, 16));
    EXPECT_EQ(bottom, juce::Point<int>(116, 216));
    // And back.
    const juce::Point<float> back = m.mixer->PixelToModel(216.0f * 233.0f / 232.0f, 116.0f * 233.0f / 232.0f);
    // The way back divides by the full 233 pixels while the way there multiplies by 232; the
    // factor in the call evens this out. 216 / 232 x 1.16 - 0.08 gives 1 across, and 116 gives 0.5
    // down, which is the corner (1, 1).
    EXPECT_NEAR(back.x, 1.0f, 0.01f);
    EXPECT_NEAR(back.y, 1.0f, 0.01f);
}

TEST(EnvelopeMixer, ADraggedPointWritesItsFourCornerWeights)
{
    struct Case
    {
        float x;
        float y;
        std::array<float, 4> weights; // (0,0), (1,0), (1,1), (0,1)
    };
    // Each weight is the product of the nearness to its corner in x and in y: (1 - x)(1 - y), x(1
    // - y), xy and (1 - x)y. For (0.8, 0.1) that is 0.2 x 0.9 = 0.18, 0.8 x 0.9 = 0.72, 0.08 and
    // 0.02.
    const Case cases[] = {
        {1.0f, 0.0f, {0.0f, 1.0f, 0.0f, 0.0f}},       {0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
        {1.0f, 1.0f, {0.0f, 0.0f, 1.0f, 0.0f}},       {0.0f, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f}},
        {0.5f, 0.5f, {0.25f, 0.25f, 0.25f, 0.25f}},   {0.25f, 0.75f, {0.1875f, 0.0625f, 0.1875f, 0.5625f}},
        {0.8f, 0.1f, {0.18f, 0.72f, 0.08f, 0.02f}},
    };
    for (const Case& c : cases) {
        // A new mixer for each row, so point 3 starts from (0.2, 0.2) every time.
        Mixer m;
        m.Drag(3, c.x, c.y);
        const float x = m.model[4].value;
        const float y = m.model[5].value;
        EXPECT_NEAR(x, c.x, 0.015f) << c.x << ", " << c.y;
        EXPECT_NEAR(y, c.y, 0.015f);
        float sum = 0.0f;
        for (std::uint32_t k = 0; k < 4; ++k) {
            // Compared exactly, but with the weights of the point as written, because pixel
            // rounding moves it slightly off the requested place. The table is matched loosely
            // below.
            EXPECT_FLOAT_EQ(m.model[10 + k].value, EnvelopeMixer::CornerWeights(x, y)[k]) << "the written point's weights";
            EXPECT_NEAR(m.model[10 + k].value, c.weights[k], 0.02f) << c.x << ", " << c.y << " weight " << k;
            sum += m.model[10 + k].value;
        }
        // The four products add up to (1 - x + x)(1 - y + y) = 1 wherever the point is.
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(m.model[0].value, 0.0f) << "the other points stay";
    }
}

TEST(EnvelopeMixer, AFineDragMovesFiveTimesSlowerAndTheEdgesClamp)
{
    Mixer m;
    // Point 3 at (0.2, 0.2); towards the top corner: X rises, Y falls.
    m.Drag(3, 0.7f, -0.3f, juce::ModifierKeys::rightButtonModifier);
    // The pointer asks for +0.5 and -0.5, and a fifth of that takes the point from 0.2 to 0.3 and
    // 0.1.
    EXPECT_NEAR(m.model[4].value, 0.3f, 0.01f);
    EXPECT_NEAR(m.model[5].value, 0.1f, 0.01f);
    m.Drag(3, 5.0f, -5.0f);
    EXPECT_FLOAT_EQ(m.model[4].value, 1.0f);
    EXPECT_FLOAT_EQ(m.model[5].value, 0.0f);
    // Away from every point a press holds nothing and writes nothing.
    const int writes = m.model[0].writes + m.model[2].writes;
    // The points now lie at (1, 0) and on the diagonal up to (0.4, 0.4), so none is near this
    // place.
    const juce::Point<float> empty = m.PixelOf(0.9f, 0.9f);
    m.mixer->mouseDown(MouseEventOn(*m.mixer, empty, empty, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(m.mixer->GetSelectedPoint(), -1);
    m.mixer->mouseUp(MouseEventOn(*m.mixer, empty, empty, {}));
    EXPECT_EQ(m.model[0].writes + m.model[2].writes, writes);
}

TEST(EnvelopeMixer, OneSegmentIsHighlightedAtATime)
{
    Mixer m;
    const auto call = [&](const std::string& name) {
        SignalSlotEntry entry;
        // A failed ASSERT leaves only this lambda, and the test itself runs on. The cast below
        // needs the exact function type the slot was stored with, or it throws.
        ASSERT_TRUE(m.mixer->GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void()>>(entry.mHolder)();
    };
    call("segment-4-hl");
    call("segment-2-hl");
    // Both marks are kept although one is drawn: clearing 2 brings 4 back, so a slot must not wipe
    // the other segment's mark. 0 means no segment.
    EXPECT_EQ(m.mixer->DrawnHighlightedSegment(), 2);
    call("segment-2-no-hl");
    EXPECT_EQ(m.mixer->DrawnHighlightedSegment(), 4);
    call("segment-4-no-hl");
    EXPECT_EQ(m.mixer->DrawnHighlightedSegment(), 0);
}

TEST(EnvelopeMixer, RefusesAShortParameterList)
{
    try {
        // Seven bindings cover X0 to X3, with Y3, the eighth, as the first one absent. Without
        // compute-coeff the weights play no part in this refusal.
        Mixer m(7, "");
        FAIL() << "seven parameters were taken";
    } catch (const Kestova::CException& error) {
        EXPECT_NE(std::string(error.what()).find("unable to find parameter attached to Y3"), std::string::npos)
            << error.what();
    }
    // Weights are on by default in this helper, so 10 + 4 are required and 12 is two short.
    EXPECT_THROW(Mixer(12), Kestova::CException) << "the weights need four more";
    EXPECT_NO_THROW(Mixer(10, "")) << "without weights ten are enough";
}

} // namespace
