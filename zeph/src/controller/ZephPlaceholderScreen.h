#pragma once

// The product's screen until the UI builder makes it from the GUI XML: the skin's dark
// background, the product name and one knob bound to "Filter_Freq" (the filter cutoff) through
// the editor's parameter controllers. ZephController::CreateUIBuilder puts it into the root view;
// the builder's tree takes its place there.
//
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace Kestova::Zeph {

// Geometry the tests probe: the knob's ring (centre, radius of the middle of the ring, ring
// thickness) in the screen's own pixels, and the angles of its sweep (radians, 0 at twelve
// o'clock, clockwise).
struct PlaceholderGeometry
{
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;
    static constexpr int kHeaderHeight = 48;
    static constexpr int kKnobCentreX = 320;
    static constexpr int kKnobCentreY = 190;
    static constexpr float kRingRadius = 48.0f;
    static constexpr float kRingThickness = 10.0f;
    static constexpr float kSweepStart = -2.35619449f; // -0.75 pi
    static constexpr float kSweepLength = 4.71238898f; // 1.5 pi
    static constexpr std::uint32_t kBackground = 0xFF15181Cu;
    static constexpr std::uint32_t kHeader = 0xFF1E2329u;
    static constexpr std::uint32_t kTrack = 0xFF2E343Cu;
    static constexpr std::uint32_t kAccent = 0xFFFF8A3Du;
    static constexpr std::uint32_t kText = 0xFFE6E9ECu;
};

// A rotary control of one parameter: a vertical drag of 200 pixels covers the range, inside one
// host edit gesture; changes made elsewhere redraw it only when the shown value moved.
class PlaceholderKnob : public juce::Component, public JuceKestovaLib::DeclarativeUI::IViewControlled
{
public:
    PlaceholderKnob(JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator& generator, std::uint32_t paramId);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    float GetShownValue() const { return mShown; }
    int GetPaintCount() const { return mPaintCount; }

private:
    float mShown = -1.0f;
    float mDragStartValue = 0.0f;
    bool mDragging = false;
    int mPaintCount = 0;
};

class PlaceholderScreen : public juce::Component
{
public:
    PlaceholderScreen(JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator& generator, std::uint32_t cutoffId);
    void paint(juce::Graphics& g) override;
    PlaceholderKnob& GetKnob() { return *mKnob; }

private:
    std::unique_ptr<PlaceholderKnob> mKnob;
};

} // namespace Kestova::Zeph
