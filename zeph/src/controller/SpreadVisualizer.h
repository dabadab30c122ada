#pragma once

// "spread-visualizer": the synth's three unison-spread amounts at a glance. One horizontal track
// per section (oscillators on top, filter in the middle, LFO at the bottom), two dots that move
// apart from the centre as the spread grows and a translucent bar between them. It reads its
// values at every paint and repaints whenever one of its parameters changes; no mouse behaviour.
//
// Its parameters are the element's entries titled "OscSpread", "LFOSpread" and "FilterSpread",
// painted by their position in the element (first: top track, second: bottom, third: middle).
//
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "basictools/xml/XmlTools.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::Zeph {

class SpreadVisualizer : public JuceKestovaLib::DeclarativeUI::SmartComponent,
                         public JuceKestovaLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr std::uint32_t kTrackColour = 0xFF2F2E2Du;
    static constexpr std::uint32_t kSpanColour = 0x3F6CE8FDu;
    static constexpr std::uint32_t kDotColour = 0xFF6CE8FDu;
    static constexpr std::uint32_t kLabelColour = 0xE6FFFFFFu;

    SpreadVisualizer(const std::string& name, JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles);

    // The widget factory's entry: the element's parameter entries with the builder's generator.
    static std::unique_ptr<SpreadVisualizer> Create(XmlNode* element, const std::string& name,
                                                    JuceKestovaLib::DeclarativeUI::BuilderContext& context);

    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // Where the dots of a track sit for a value v (0..1) on a component `width` wide: the right
    // and the left dot's centres (v = 0.5: both on the centre; below 0.5 they cross over).
    static std::pair<int, int> DotPositions(float value, int width);
};

} // namespace Kestova::Zeph
