// The waveform display: the waveform and phase parameters chosen by name, the shapes it draws
// (centred or not, shifted by the phase) and its line widths at another height.

#include "jucekestovalib/src/widgets/editors/WaveformDisplay.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::WaveformDisplay;

// Builds a waveform display from XML over a fake parameter model, so the tests can drive it as a
// screen would: a parameter value is written and notified, or a slot or setter is called, and the
// result is read back from the getters or from drawn pixels. The curves themselves are tested
// apart from any widget, through the static sample function. Each test makes its own fixture, so
// no waveform, phase or size carries over.
struct Display
{
    // Members are destroyed in reverse order, so the display goes before the context and the model
    // it was built on.
    Model model;
    BuilderContext context;
    std::unique_ptr<WaveformDisplay> display;

    explicit Display(const std::string& attributes = "")
    {
        model.Add(1, {"LFO Shape"});
        model.Add(2, {"LFO Phase"});
        // The context must know the model before Create runs, since the XML names its parameters
        // only by text.
        model.Bind(context);
        Xml doc("<waveformdisplay " + attributes + "><multiple_params param=\"LFO Shape\" title=\"WaveForm\"/>"
                "<multiple_params param=\"LFO Phase\" title=\"Phase\"/></waveformdisplay>");
        display = WaveformDisplay::Create(doc.Root(), "Wave", context);
        display->setBounds(0, 0, 100, 50);
        display->UpdateAfterChildrenLoading();
    }
    // The value is stored before the notification, so a listener that reads the model sees the new
    // one. The tests read the display straight afterwards, so the update has to arrive within this
    // call.
    void Set(std::uint32_t id, float value)
    {
        model[id].value = value;
        model.Notify(id);
    }
};

TEST(WaveformDisplay, TheWaveformParameterChoosesTheShape)
{
    Display d;
    // The five shapes sit a quarter apart on the 0 to 1 range; 0.3 lies between two of them and
    // still gives shape 1.
    const std::pair<float, int> cases[] = {{0.0f, 0}, {0.25f, 1}, {0.3f, 1}, {0.5f, 2}, {0.75f, 3}, {1.0f, 4}};
    for (const auto& [value, waveform] : cases) {
        d.Set(1, value);
        EXPECT_EQ(d.display->GetWaveform(), waveform) << value;
    }
    d.Set(2, 0.25f);
    EXPECT_FLOAT_EQ(d.display->GetPhase(), 0.25f);
}

TEST(WaveformDisplay, Shapes)
{
    // Four samples of one cycle; the phase shifts the shape left, "centered" off by half a cycle.
    struct Case
    {
        const char* name;
        int waveform;
        float phase;
        bool centered;
        std::array<float, 4> samples;
    };
    // Sample i is read at i/4 of the cycle plus the phase. For the sine, phase 0.25 makes sample 0
    // read at a quarter, which is 1; not centred, sample 1 reads at 0.25 + 0.5 = 0.75, which is
    // -1.
    const Case cases[] = {
        {"sine", 0, 0.0f, true, {0.0f, 1.0f, 0.0f, -1.0f}},
        {"sine, not centred: inverted", 0, 0.0f, false, {0.0f, -1.0f, 0.0f, 1.0f}},
        {"sine a quarter on", 0, 0.25f, true, {1.0f, 0.0f, -1.0f, 0.0f}},
        {"triangle", 1, 0.0f, true, {-1.0f, 0.0f, 1.0f, 0.0f}},
        {"triangle, not centred", 1, 0.0f, false, {1.0f, 0.0f, -1.0f, 0.0f}},
        {"rising saw", 2, 0.0f, true, {0.0f, 0.5f, -1.0f, -0.5f}},
        {"falling saw", 3, 0.0f, true, {0.0f, -0.5f, 1.0f, 0.5f}},
        {"square", 4, 0.0f, true, {1.0f, 1.0f, -1.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        const std::vector<float> v = WaveformDisplay::Samples(c.waveform, c.phase, c.centered, 4);
        // Stops the test here on a wrong length, because the loop below indexes four samples.
        ASSERT_EQ(v.size(), 4u) << c.name;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(v[i], c.samples[i], 1e-5f) << c.name << " sample " << i;
    }
    EXPECT_TRUE(WaveformDisplay::Samples(7, 0.0f, true, 4).empty()) << "an unknown waveform draws only the axes";
}

// The random shapes: eight held steps across the cycle, and the same steps joined smoothly
// (through each step's value at its start, never past the extremes); the slot chooses them.
TEST(WaveformDisplay, TheRandomShapesAndTheSlot)
{
    const std::vector<float> held = WaveformDisplay::Samples(WaveformDisplay::kSampleAndHold, 0.0f, true, 64);
    const std::vector<float> smooth = WaveformDisplay::Samples(WaveformDisplay::kSmoothRandom, 0.0f, true, 64);
    ASSERT_EQ(held.size(), 64u);
    ASSERT_EQ(smooth.size(), 64u);
    int changes = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        // 64 samples over eight steps hold each value for 8 samples, so only the 7 inner
        // boundaries count as changes; the first sample has no predecessor.
        if (i > 0 && held[i] != held[i - 1])
            ++changes;
        EXPECT_LE(std::fabs(smooth[i]), 1.0f);
        if (i % 8 == 0) {
            EXPECT_FLOAT_EQ(smooth[i], held[i]) << "the smooth shape passes through step " << i / 8;
        }
    }
    EXPECT_EQ(changes, 7) << "eight steps";
    Display d;
    SignalSlotEntry entry;
    ASSERT_TRUE(d.display->GetSlot("SetWaveform", entry));
    // The cast must name the slot's exact function type, otherwise any_cast throws.
    boost::any_cast<std::function<void(int)>>(entry.mHolder)(WaveformDisplay::kSmoothRandom);
    EXPECT_EQ(d.display->GetWaveform(), WaveformDisplay::kSmoothRandom);
    d.Set(1, 0.25f);
    EXPECT_EQ(d.display->GetWaveform(), WaveformDisplay::kTriangle) << "the parameter still chooses too";
}

TEST(WaveformDisplay, LinesScaleWithTheHeight)
{
    Display d("centered=\"0\" wave-color=\"FF3FD0C8\"");
    EXPECT_FALSE(d.display->IsCentered());
    // The fixture is 50 high: 6 / 50 = 0.12 of the height, and 12 / 100 below is the same share.
    EXPECT_FLOAT_EQ(d.display->StrokeWidth(), 6.0f);
    d.display->setBounds(0, 0, 100, 100);
    EXPECT_FLOAT_EQ(d.display->StrokeWidth(), 12.0f);
    EXPECT_FLOAT_EQ(d.display->GlowWidth(), 64.0f);
    // Widths given as attributes replace the scaled ones: at height 50 the stroke would otherwise
    // be 6.
    Display thin("stroke-width=\"2\" glow-width=\"8\"");
    EXPECT_FLOAT_EQ(thin.display->StrokeWidth(), 2.0f);
    EXPECT_FLOAT_EQ(thin.display->GlowWidth(), 8.0f);
}

// By default a positive sample draws below the axis; "upward" draws it above: the square's first
// half stands at the top, five pixels in.
TEST(WaveformDisplay, UpwardDrawsPositiveSamplesAboveTheAxis)
{
    const juce::Colour wave(0xFF3FD0C8u);
    for (const bool upward : {false, true}) {
        Display d(std::string("wave-color=\"FF3FD0C8\" stroke-width=\"2\" glow-width=\"2\"") +
                  (upward ? " upward=\"1\"" : ""));
        EXPECT_EQ(d.display->IsUpward(), upward);
        d.display->SetWaveform(WaveformDisplay::kSquare);
        const int top = 5;
        const int bottom = 45;
        // x = 25 is the middle of the square's first half on a display 100 wide, clear of the jump
        // at 50.
        EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*d.display),
                                             {{"the first half's line", 25, upward ? top : bottom, wave, 40}},
                                             upward ? "upward" : "downward"));
    }
}

TEST(WaveformDisplay, RefusesListsOfDifferentLengths)
{
    Model model;
    // Two parameter ids come with a single title, so they cannot be paired.
    EXPECT_THROW(WaveformDisplay("W", &model, {1, 2}, {"WaveForm"}), std::runtime_error);
}

} // namespace
