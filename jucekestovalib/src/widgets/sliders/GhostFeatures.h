#pragma once

// Two small features of the ghost and stepped types. Message thread only.

#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// The ghost: a faint range from the shown value to a value the parameter's bridge notified with
// the ghost origin (mGhostValue of the slider; below 0: none).
class WithGhost : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context);
    void Draw(juce::Graphics& g);
    void SetGhostValue(std::int32_t paramId, float value);
    static void AddAttributes(AttributeTable& table);

    juce::Colour mGhostColor{0x3FFFFFFFu};

protected:
    ~WithGhost() = default;
};

// Stepped drags: the dragged value is rounded to a grid of "steps" values over the parameter's
// own range, counted from 0 in its units (below 2 steps: free).
class WithDiscretization : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context);
    DeltaResult ApplyDelta(float start, float delta, std::int32_t paramId);
    static void AddAttributes(AttributeTable& table);

    std::int32_t mNbDiscretizationSteps = -1;

protected:
    ~WithDiscretization() = default;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
