#pragma once

// An on/off button bound to a parameter that a modulation manager can also use as a destination:
// normally it edits its own parameter; in modulation mode a click toggles the modulation amount
// of the source being edited (a two-valued parameter, entry 1), drawn as a coloured background. An
// optional third entry (four values: off, not assigned and off, not assigned and on, on) says
// that an assigned source drives the button: it then shows the "img-assigned-*" images and is
// disabled outside modulation mode. GUI XML element "modbutton". Message thread only.

#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/sliders/ModulationManagerDest.h"

namespace Kestova::JuceKestovaLib {

class ModulableButton : public ButtonControlled, public DeclarativeUI::ModulationManagerDest
{
public:
    // CException when the amount or the feedback parameter does not have its values.
    ModulableButton(const std::string& name, bool latching, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& paramIds);
    ~ModulableButton() override;

    static std::unique_ptr<ModulableButton> CreateFromXml(XmlNode* element, const std::string& name,
                                                          DeclarativeUI::BuilderContext& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void GetTooltipTexts(std::vector<DeclarativeUI::TooltipRecord>& records) override;

    // ModulationManagerDest
    std::int32_t GetModAmountParamIndex() override { return 1; }
    std::int32_t GetModActivatedParamIndex() override { return -1; }
    std::int32_t GetAssignedParamIndex() override { return -1; }
    void SetDestinationIndex(std::size_t) override {}
    float GetNeutralAmount() override { return 0.0f; }
    void SetModulationShown(bool on) override { SetModulationMode(on); }
    bool IsModulationShown() const override { return mModulationMode; }

    void SetModulationMode(bool on);
    void ToggleModAmount();
    std::int32_t GetFeedbackState() const { return mFeedbackState; }

    juce::Colour mModColour{0xFFE88723u};

private:
    bool AmountOn();
    void UpdateEnablement();

    bool mModulationMode = false;
    bool mHasFeedback = false;
    std::int32_t mFeedbackState = 0;
    // MIDI learn took the last press in modulation mode (a right click's learn menu): its release
    // toggles nothing either.
    bool mTakenByLearn = false;
    DeclarativeUI::Signal<void(int)> mHasModulation;
};

} // namespace Kestova::JuceKestovaLib
