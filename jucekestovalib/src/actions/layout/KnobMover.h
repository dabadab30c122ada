#pragma once

// A short show or hide animation over a group of knobs that leaves the knobs alone: copies of the
// listed knobs turn from the middle position to the real knobs' positions ("show") or back
// ("hide") while copies of the other listed widgets fade in or out. The copies live in a container
// shown only while the animation runs; one timer tick per step. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class Slider;

namespace DeclarativeUI {
class UIBuilder;
}

// Draws the real knob's own image at a position of its own.
class FakeSlider : public DeclarativeUI::SmartComponent
{
public:
    explicit FakeSlider(Slider* slider);
    ~FakeSlider() override;
    void PaintContent(juce::Graphics& g) override;

    float mTargetPosition = 0.0f;
    float mStartPosition = 1.0f;
    float mPosition = 1.0f;
    juce::Component::SafePointer<Slider> mSlider;
};

// Draws the real component's content in its own bounds.
class FakeComponent : public DeclarativeUI::SmartComponent
{
public:
    explicit FakeComponent(DeclarativeUI::SmartComponent* component);
    ~FakeComponent() override;
    void PaintContent(juce::Graphics& g) override;

    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mComponent;
};

class KnobMover : public DeclarativeUI::ISmartComponentListener,
                  public DeclarativeUI::Slots,
                  public DeclarativeUI::Signals,
                  public juce::Timer
{
public:
    KnobMover(const std::string& name, DeclarativeUI::SmartComponent* container, std::int32_t timeMs,
              std::int32_t steps, const std::string& type);
    ~KnobMover() override;

    static std::unique_ptr<KnobMover> Create(XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);
    void GetComponents(XmlNode* node, DeclarativeUI::UIBuilder& builder);
    void StartAnimation();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

    const std::vector<std::unique_ptr<FakeSlider>>& GetFakeSliders() const { return mFakeSliders; }
    const std::vector<std::unique_ptr<FakeComponent>>& GetFakeComponents() const { return mFakeComponents; }
    int GetPeriodMs() const { return mTimeMs / mStepCount; }

private:
    void DeleteCopies();
    static void FitTo(DeclarativeUI::SmartComponent& copy, const juce::Component* real);

    DeclarativeUI::SmartComponent* mContainer;
    std::int32_t mTimeMs;
    std::int32_t mStepCount;
    std::string mType;
    std::int32_t mStepIndex = 0;
    std::vector<std::unique_ptr<FakeSlider>> mFakeSliders;
    std::vector<std::unique_ptr<FakeComponent>> mFakeComponents;
    DeclarativeUI::Signal<void()> mAnimationEnded;
    DeclarativeUI::Signal<void()> mAnimationLastStep;
};

} // namespace Kestova::JuceKestovaLib
