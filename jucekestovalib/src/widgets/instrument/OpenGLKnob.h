#pragma once

// OpenGLSlider ("opengl_knob"): a Slider whose knob is drawn with OpenGL: a dark ring with a
// lighter gap at the bottom, two end dots, a value arc in the "disc" colour (from the start of the
// range, or from the middle when bipolar) and a short pointer at the value; while its parameter is
// in a MIDI-learn mode its colours lean toward the learn colour and a black frame surrounds it.
// Values, mouse handling and the Slider's own painting are the Slider's. Without an OpenGL
// context the knob paints the same pieces in software.
//
// The render thread reads only a snapshot of atomics (position and colours) that the message
// thread writes on every value change and paint.

#include "jucekestovalib/src/widgets/Slider.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova {

class OpenGLSlider : public JuceKestovaLib::Slider
{
public:
    // One band between two concentric arcs (angles in radians from +x toward +y; on the screen y
    // runs down, so angles grow clockwise).
    struct RingPiece
    {
        int segments = 0;
        float cx = 0.0f, cy = 0.0f;
        float radiusA = 0.0f;
        juce::Colour colourA;
        float radiusB = 0.0f;
        juce::Colour colourB;
        float start = 0.0f;
        float end = 0.0f;
    };
    struct Snapshot
    {
        float position = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        juce::Colour disc;
        juce::Colour highlight{0x00FFFFFFu};
        // What shows behind the knob: the nearest opaque background of its parents (none: the
        // frame's own black).
        juce::Colour backdrop{0u};
        bool bipolar = false;
        bool outline = false;
    };
    static constexpr std::uint32_t kRing = 0xFF252525u;
    static constexpr std::uint32_t kGap = 0xFF373737u;

    OpenGLSlider(const std::string& name, const JuceKestovaLib::SSliderAttribute& record,
                 JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);

    static std::unique_ptr<OpenGLSlider> Create(XmlNode* node, const std::string& name,
                                                JuceKestovaLib::DeclarativeUI::BuilderContext& context);

    // The pieces a frame draws for that snapshot, in drawing order (empty angle ranges left out).
    static std::vector<RingPiece> Pieces(const Snapshot& snapshot);
    // The value angle: 2pi/3 at 0 to 7pi/3 at 1.
    static float ValueAngle(float position);

    void RenderOpenGL() override;
    // The knob changes only with its value, learn state or size, each of which repaints it, and
    // a repaint renders a frame: it asks for no frames of its own (an idle editor draws nothing).
    bool NeedsOpenGLRendering() const override { return false; }
    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintContent(juce::Graphics& g) override;

    // The same pieces painted in software, where no OpenGL context draws the knob.
    static void PaintPieces(juce::Graphics& g, const Snapshot& snapshot);

    Snapshot ReadSnapshot() const;
    // Writes the snapshot from the widget's state (message thread).
    void TakeSnapshot();
    juce::Colour GetDiscColour() const { return mDisc; }
    bool IsBipolar() const { return mBipolar; }

private:
    juce::Colour mDisc{0u};
    bool mBipolar = false;
    std::atomic<float> mPosition{0.0f};
    std::atomic<float> mWidth{0.0f};
    std::atomic<float> mHeight{0.0f};
    std::atomic<std::uint32_t> mHighlight{0x00FFFFFFu};
    std::atomic<std::uint32_t> mBackdrop{0u};
    std::atomic<bool> mOutline{false};
    std::atomic<bool> mPaintedHere{true}; // the component layer paints the knob (the frame leaves it)
};

} // namespace Kestova
