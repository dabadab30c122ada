#pragma once

// Buttons bound to a parameter: ButtonControlled writes one value when it turns on and another
// when it turns off (each write one edit gesture) and follows the parameter when it changes
// elsewhere, optionally fading before it switches off; CircularButton steps a discrete parameter
// to its next item on each click. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/widgets/Button.h"

namespace Kestova::JuceKestovaLib {

class ButtonControlled;

// Fades its button out over the reset time, then switches it off.
class ButtonTimerReset : public juce::Timer
{
public:
    explicit ButtonTimerReset(ButtonControlled* owner) : mOwner(owner) {}
    void timerCallback() override;

    ButtonControlled* mOwner;
    std::int32_t mResetMs = 0;
    std::int32_t mRemainingSteps = 0;
    float mFadeFactor = 0.0f;
};

class ButtonControlled : public Button, public DeclarativeUI::IViewControlled
{
public:
    ButtonControlled(const std::string& name, bool latching, DeclarativeUI::IParameterControllerGenerator* generator,
                     std::uint32_t paramId);
    ~ButtonControlled() override;

    // Widget factory entry of "buttoncontrolled" and "icon-buttoncontrolled".
    static std::unique_ptr<ButtonControlled> CreateFromXml(XmlNode* element, const std::string& name,
                                                           DeclarativeUI::BuilderContext& context);
    void SetButtonControlledAttributes(const XmlNode* element, const std::string& name,
                                       DeclarativeUI::BuilderContext& context);
    void PushValueToParam();

    void SetToggleState(bool on) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // The button's entries under the name "buttoncontrolled".
    const AttributeTable& GetAttributes() const override;

    float GetOnValue() const { return mOnValue; }
    // The value an action gives the button when it decides what "on" writes (a source selector).
    void SetOnValue(float value) { mOnValue = value; }
    float GetOffValue() const { return mOffValue; }
    bool IsResetTimerRunning() const { return mResetTimer.isTimerRunning(); }

protected:
    // The default entry's MIDI learn takes the click.
    bool InLearn();
    // Tells the bound parameter it was pressed (with the press's right-button flag); true when
    // MIDI learn took the press.
    bool ReportPress(const juce::MouseEvent& e);

private:
    friend class ButtonTimerReset;

    bool mInvert = false;
    float mOnValue = 1.0f;
    float mOffValue = 0.0f;
    bool mMidiOnly = false;
    // The press went to MIDI learn (its menu or a new target): the release does nothing either.
    bool mTakenByLearn = false;
    ButtonTimerReset mResetTimer{this};
};

class CircularButton : public Button, public DeclarativeUI::IViewControlled
{
public:
    CircularButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::uint32_t paramId, std::int32_t step, bool wrap);
    ~CircularButton() override;

    // Widget factory entry of "circularbutton".
    static std::unique_ptr<CircularButton> CreateFromXml(XmlNode* element, const std::string& name,
                                                         DeclarativeUI::BuilderContext& context);
    void Step();
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    // The look follows the press only, never the parameter.
    void UpdateViewFromModel(std::int32_t) override {}

private:
    std::int32_t mStep;
    bool mWrap;
    bool mTakenByLearn = false;
};

} // namespace Kestova::JuceKestovaLib
