#include "zeph/src/controller/ZephPlaceholderScreen.h"

#include <algorithm>
#include <cmath>

namespace Kestova::Zeph {

using G = PlaceholderGeometry;

namespace {
constexpr int kKnobBox = 140;
constexpr int kLabelHeight = 44;
constexpr float kDragPixelsForRange = 200.0f;
} // namespace

PlaceholderKnob::PlaceholderKnob(JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator& generator,
                                 std::uint32_t paramId)
    : juce::Component("Filter Cutoff")
    , IViewControlled(&generator, paramId, nullptr)
{
    setSize(kKnobBox, kKnobBox + kLabelHeight);
    UpdateViewFromModel(static_cast<std::int32_t>(paramId));
}

void PlaceholderKnob::UpdateViewFromModel(std::int32_t)
{
    const float value = std::clamp(GetParameterController(-1).GetValue(), 0.0f, 1.0f);
    // An unchanged value draws nothing: an idle editor costs no painting.
    if (value == mShown)
        return;
    mShown = value;
    repaint();
}

void PlaceholderKnob::paint(juce::Graphics& g)
{
    ++mPaintCount;
    const float cx = static_cast<float>(getWidth()) * 0.5f;
    const float cy = static_cast<float>(kKnobBox) * 0.5f;
    const float value = std::clamp(mShown, 0.0f, 1.0f);

    juce::Path track;
    track.addCentredArc(cx, cy, G::kRingRadius, G::kRingRadius, 0.0f, G::kSweepStart, G::kSweepStart + G::kSweepLength,
                        true);
    const juce::PathStrokeType ring(G::kRingThickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    g.setColour(juce::Colour(G::kTrack));
    g.strokePath(track, ring);

    const float end = G::kSweepStart + G::kSweepLength * value;
    if (value > 0.0f) {
        juce::Path arc;
        arc.addCentredArc(cx, cy, G::kRingRadius, G::kRingRadius, 0.0f, G::kSweepStart, end, true);
        g.setColour(juce::Colour(G::kAccent));
        g.strokePath(arc, ring);
    }

    const float body = G::kRingRadius - G::kRingThickness;
    g.setColour(juce::Colour(0xFF252A31u));
    g.fillEllipse(cx - body, cy - body, body * 2.0f, body * 2.0f);
    g.setColour(juce::Colour(G::kText));
    const float inner = body * 0.25f;
    const float outer = body * 0.85f;
    g.drawLine(cx + inner * std::sin(end), cy - inner * std::cos(end), cx + outer * std::sin(end),
               cy - outer * std::cos(end), 3.0f);

    std::string text;
    GetParamValueText(text, -1);
    g.setFont(juce::Font(14.0f, juce::Font::bold));
    g.drawText("CUTOFF", 0, kKnobBox, getWidth(), 20, juce::Justification::centred);
    g.setColour(juce::Colour(G::kText).withAlpha(0.7f));
    g.setFont(13.0f);
    g.drawText(juce::String::fromUTF8(text.c_str()), 0, kKnobBox + 20, getWidth(), 20, juce::Justification::centred);
}

void PlaceholderKnob::mouseDown(const juce::MouseEvent&)
{
    mDragging = true;
    mDragStartValue = std::clamp(mShown, 0.0f, 1.0f);
    BeginGesture();
}

void PlaceholderKnob::mouseDrag(const juce::MouseEvent& event)
{
    if (!mDragging)
        return;
    const float value =
        std::clamp(mDragStartValue - static_cast<float>(event.getDistanceFromDragStartY()) / kDragPixelsForRange, 0.0f, 1.0f);
    if (value == mShown)
        return;
    SetValue(value, false);
    mShown = value;
    repaint();
}

void PlaceholderKnob::mouseUp(const juce::MouseEvent&)
{
    if (!mDragging)
        return;
    mDragging = false;
    EndGesture();
}

PlaceholderScreen::PlaceholderScreen(JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator& generator,
                                     std::uint32_t cutoffId)
    : juce::Component("ZephPlaceholderScreen")
{
    setOpaque(true);
    setSize(G::kWidth, G::kHeight);
    mKnob = std::make_unique<PlaceholderKnob>(generator, cutoffId);
    addAndMakeVisible(*mKnob);
    mKnob->setTopLeftPosition(G::kKnobCentreX - kKnobBox / 2, G::kKnobCentreY - kKnobBox / 2);
}

void PlaceholderScreen::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(G::kBackground));
    g.setColour(juce::Colour(G::kHeader));
    g.fillRect(0, 0, getWidth(), G::kHeaderHeight);
    g.setColour(juce::Colour(G::kText));
    g.setFont(juce::Font(22.0f, juce::Font::bold));
    g.drawText("Zeph V", 16, 0, 200, G::kHeaderHeight, juce::Justification::centredLeft);
    g.setColour(juce::Colour(G::kText).withAlpha(0.5f));
    g.setFont(13.0f);
    g.drawText("Filter", 0, G::kHeaderHeight + 12, getWidth(), 18, juce::Justification::centred);
}

} // namespace Kestova::Zeph
