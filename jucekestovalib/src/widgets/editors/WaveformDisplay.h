#pragma once

// The waveform display ("waveformdisplay"): one cycle of a basic waveform (sine, triangle, rising
// saw, falling saw, square) across the width, shifted by a phase, as a glowing line over a faint
// fill. It follows a "WaveForm" and a "Phase" parameter (an LFO's, say) and takes no mouse. The
// slot "SetWaveform" (int) chooses the shape by its index instead, the two random shapes too
// (a converter turns an LFO's own list of shapes into these indices). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class WaveformDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Waveform : int
    {
        kSine = 0,
        kTriangle,
        kRisingSaw,
        kFallingSaw,
        kSquare,
        // One cycle of eight held random steps, and the same steps joined smoothly.
        kSampleAndHold,
        kSmoothRandom,
    };

    static std::unique_ptr<WaveformDisplay> Create(XmlNode* node, const std::string& name,
                                                   DeclarativeUI::BuilderContext& context);
    WaveformDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names);
    ~WaveformDisplay() override;

    // The `count` samples of one cycle drawn across `count` pixels; empty for an unknown waveform.
    static std::vector<float> Samples(int waveform, float phase, bool centered, int count);

    int GetWaveform() const { return mWaveform; }
    // An index outside the shapes draws only the axes.
    void SetWaveform(int waveform);
    float GetPhase() const { return mPhase; }
    bool IsCentered() const { return mCentered; }
    // "upward": positive samples draw above the axis (by default they draw below it), so that a
    // rising saw rises on the screen.
    bool IsUpward() const { return mUpward; }
    // The stroke and glow widths at the current height ("stroke-width" and "glow-width", 6 and
    // 32 by default, at the height it was loaded with).
    float StrokeWidth() const;
    float GlowWidth() const;

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

private:
    std::map<std::int32_t, std::string> mParamNames;
    float mPhase = 0.0f;
    int mWaveform = kSine;
    juce::Colour mAxisColour{0xFF000000u};
    juce::Colour mWaveColour{0xFF7F0000u};
    bool mCentered = true;
    bool mUpward = false;
    // At the height the display was loaded with ("stroke-width", "glow-width").
    float mStrokeWidth = 6.0f;
    float mGlowWidth = 32.0f;
    int mReferenceHeight = 0;
};

} // namespace Kestova::JuceKestovaLib
