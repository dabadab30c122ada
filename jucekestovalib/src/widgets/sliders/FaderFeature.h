#pragma once

// The fader feature: a cap drawn at the slider's thumb (an image, or a rectangle, circle or
// moustache box filled with a colour, with an optional glow, inner shadow and value text), a press
// beside the cap that moves the value there ("jump-to-mouse"), and, on vertical faders of
// parameters with value names, a drag step that lets the full height cover half the range.
// Sizes in XML are design pixels, scaled by the slider's height over its height at load.
// Message thread only.

#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class WithFader : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context);
    static void AddAttributes(AttributeTable& table);
    void Draw(juce::Graphics& g);
    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId);
    float GetSensitivity(const juce::MouseEvent& e, std::int32_t paramId);
    static std::int32_t GetShapeFromName(const std::string& text, const std::string& sliderName);

    std::int32_t mShape = 0; // 0 rectangle, 1 circle, 2 moustache box
    float mFaderSize = 0.0f;
    float mMoustacheBoxExternalSize = 0.0f;
    juce::Colour mFaderColor{0x00000000u};
    bool mGlow = false;
    float mGlowSize = 17.0f;
    float mInnerShadowRadius = 0.0f;
    float mCornersSize = 0.0f;
    bool mJumpToMouse = true;
    bool mFaderWithText = false;

protected:
    ~WithFader() = default;

private:
    float Scale();
    // The cap length in pixels and its rectangle at the painted value.
    std::int32_t CapLength();
    void DrawShape(juce::Graphics& g, juce::Rectangle<float> cap, juce::Colour learn);
    void PaintDisabledOverlay(juce::Graphics& g, juce::Rectangle<float> area);
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
