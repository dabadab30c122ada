#pragma once

// Small widgets of the slider family: ParamLabel shows a parameter's value as a whole number on a
// scale from "min-val" to "max-val", followed by a unit; Spinner turns its drawable text (an icon
// glyph) once per "period" while it spins and is visible. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

class ParamLabel : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParamLabel(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~ParamLabel() override;
    // "param-label"; CException when "min-val" or "max-val" is missing.
    static std::unique_ptr<ParamLabel> Create(XmlNode* node, const std::string& name,
                                              DeclarativeUI::BuilderContext& context);
    void UpdateViewFromModel(std::int32_t paramId) override;

    std::string mUnit;
    std::int32_t mMinimum = 0;
    std::int32_t mMaximum = 0;
};

class Spinner : public DeclarativeUI::SmartComponent, private juce::Timer
{
public:
    // `period`: seconds per turn.
    Spinner(const std::string& name, double period);
    ~Spinner() override;
    // "spinner"; CException when "period" is missing or not an expression.
    static std::unique_ptr<Spinner> Create(XmlNode* node, const std::string& name,
                                           DeclarativeUI::BuilderContext& context);
    void SetSpinning(bool spinning);
    bool IsSpinning() const { return mSpinning; }
    bool IsTurning() const { return isTimerRunning(); }
    float GetAngle() const { return mTextRotation; }
    // Seconds per turn, from the step.
    double GetPeriod() const { return 40.0 * juce::MathConstants<double>::pi / (1000.0 * mStep); }
    void visibilityChanged() override;
    // One 20 ms step (the timer's callback).
    void Step();

private:
    void timerCallback() override { Step(); }

    bool mSpinning = true;
    double mStep = 0.0; // radians per 20 ms tick
};

} // namespace Kestova::JuceKestovaLib
