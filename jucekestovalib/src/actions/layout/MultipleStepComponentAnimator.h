#pragma once

// Moves and resizes components inside a root component through a fixed sequence of steps,
// forwards or backwards (a panel that slides open in two movements and closes by playing them in
// reverse). Each step has a start and an end rectangle (fractions of the root's size), a duration
// and an easing curve; a 40 ms timer and the animation clock drive it. A bound position parameter
// (0.5 and above: forwards) starts it, a bound disable parameter makes every change instant.
// Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

struct AnimationStep
{
    float mInitial[4] = {0, 0, 0, 0}; // x, y, width, height as fractions of the root's size
    float mFinal[4] = {0, 0, 0, 0};
    float mDuration = 0.0f; // ms
    std::int32_t mEasing = 0;
    bool mDrawAsImage = true;
    bool mToFront = false;
};

struct RunningStep
{
    std::int32_t mStepIndex = 0;
    std::int32_t mDirection = 1;
    float mFrom[4] = {0, 0, 0, 0}; // pixels
    float mTo[4] = {0, 0, 0, 0};
    float mDuration = 0.0f;
    std::int32_t mEasing = 0;
    std::int64_t mLastTime = 0; // animation clock, ns; 0: not ticked yet
    double mElapsed = 0.0;      // ms
    bool mActive = false;
};

class MultipleStepComponentAnimator : public DeclarativeUI::ISmartComponentListener,
                                      public DeclarativeUI::Slots,
                                      public DeclarativeUI::Signals,
                                      public DeclarativeUI::IViewControlled,
                                      public juce::Timer
{
public:
    static constexpr int kPeriodMs = 40;

    // One parameter: the disable parameter.
    MultipleStepComponentAnimator(const std::string& name, DeclarativeUI::SmartComponent* root,
                                  DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    // A list: a name containing "Disable" binds the disable parameter, else "Position" the position.
    MultipleStepComponentAnimator(const std::string& name, DeclarativeUI::SmartComponent* root,
                                  DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<std::uint32_t>& paramIds, const std::vector<std::string>& names);
    ~MultipleStepComponentAnimator() override;

    static std::unique_ptr<MultipleStepComponentAnimator> Create(XmlNode* node, DeclarativeUI::UIBuilder& builder,
                                                                 const std::string& name);

    void AddSteps(DeclarativeUI::SmartComponent* component, std::vector<AnimationStep> steps, int initStep);
    void SetOneWay(bool on) { mIsOneWay = on; }
    void Animate(std::int32_t direction);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onGuiLoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    bool IsDisabled() const { return mIsDisabled; }

private:
    void RegisterNames();
    void StartComponent(DeclarativeUI::SmartComponent* component, std::int32_t direction);
    void StartStep(DeclarativeUI::SmartComponent* component, std::int32_t direction, std::int32_t index);
    void TickComponent(DeclarativeUI::SmartComponent* component, RunningStep& running, std::int64_t now);
    void Place(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height);
    float ParameterValue(std::int32_t paramId);

    DeclarativeUI::SmartComponent* mRootComponent;
    std::int32_t mDisableParamId = -1;
    std::int32_t mPositionParamId = -1;
    bool mIsDisabled = false;
    bool mIsOneWay = false;
    bool mIsFirstUpdate = true;
    bool mLastPosition = false;
    std::map<DeclarativeUI::SmartComponent*, RunningStep> mRunning;
    std::map<DeclarativeUI::SmartComponent*, std::vector<AnimationStep>> mSteps;
    std::map<DeclarativeUI::SmartComponent*, std::int32_t> mInitSteps;
    DeclarativeUI::Signal<void(int)> mIsRunning;
    DeclarativeUI::Signal<void()> mEnded;
    DeclarativeUI::Signal<void(int)> mDirection;
};

} // namespace Kestova::JuceKestovaLib
