#pragma once

// Small horizontal sliders that hold a value of their own instead of a parameter binding: dragged
// vertically (100 pixels cover the range), painted as a bar filled from the left. MidiMinMaxSlider
// edits the lower or upper bound of one MIDI controller assignment. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>

namespace Kestova::JuceKestovaLib {
class MidiConfigManager;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class IUncontrolledSlider : public SmartComponent
{
public:
    explicit IUncontrolledSlider(const std::string& name) : SmartComponent(name) {}

    virtual float GetValue() = 0;
    virtual void SetValue(float value) = 0;

    void PaintContent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    float mValue = 0.0f;
    juce::Colour mBarColour{0xFF00FFFFu};
    bool mDragging = false;
    float mStartValue = -1.0f;
    std::int32_t mLastY = 0;
};

class MidiMinMaxSlider : public IUncontrolledSlider
{
public:
    // `which`: 0 edits the minimum, 1 the maximum; any other value shows 0 and never writes.
    MidiMinMaxSlider(const std::string& name, MidiConfigManager* manager, const IParameterController* parameter,
                     std::int32_t controller, std::int32_t channel, std::int32_t which);

    float GetValue() override { return mValue; }
    void SetValue(float value) override;
    // Reads the bound from the manager again.
    void Refresh();
    std::string ValueText() const;

private:
    void ReadBounds(float& min, float& max) const;

    MidiConfigManager* mManager;
    const IParameterController* mParameter;
    std::int32_t mController;
    std::int32_t mChannel;
    std::int32_t mWhich;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
