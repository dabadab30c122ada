#pragma once

// "ribbon": a horizontal touch strip on one parameter that rests at 0.5 (a pitch bend). The press
// point becomes the centre, sliding right or left bends toward 1 or 0 (the thumb's whole travel
// either way reaches the end) and the release springs back to 0.5. The thumb picture follows the
// value while it moves and goes one second after the last change; at rest nothing is drawn and
// no timer runs. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "basictools/xml/XmlTools.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class Ribbon : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kThumbShownMs = 1000;

    Ribbon(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~Ribbon() override;

    // Widget factory entry of "ribbon": "image" (the thumb) is required and must exist.
    static std::unique_ptr<Ribbon> Create(XmlNode* element, const std::string& name,
                                          DeclarativeUI::BuilderContext& context);

    bool IsActive() const { return mActive; }
    int GetPressX() const { return mPressX; }
    // The thumb's left edge for the parameter's current value.
    int GetThumbX();

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

private:
    int Travel(); // width less the thumb's
    int Anchor();

    bool mActive = false;
    int mPressX = -1;
};

} // namespace Kestova::JuceKestovaLib
