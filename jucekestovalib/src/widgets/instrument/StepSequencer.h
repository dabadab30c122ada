#pragma once

// "step-sequencer": a row of N step sliders (the element's children) edited as one graph with the
// draw, line and erase tools (and a Ctrl drag that lets each step slider drag its own value). It
// draws the columns in groups of four, the axis at half height, a gradient trailing the playing
// step, the current and accented steps' colours, tied ("linked") steps reaching the next one, and
// a veil over the steps past the active count. Its own parameters: the active step count, the
// current step and optionally one link and one accent value per step. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}
class Slider;

struct StepSequencerAttributes
{
    std::int32_t maxStep = 0;
    std::int32_t minStep = 0;
    juce::Colour accent{0u};
    juce::Colour current{0u};
    juce::Colour axis{0u};
    bool link = true;
    bool accentOn = true;
    bool glowOnAxis = false;
    bool drawGradient = true;
    double gradientAlpha = 0.3;
    bool uniformStepsColour = false;
};

class StepSequencer : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    enum class Tool : int
    {
        Draw = 0,
        Line = 1,
        Erase = 2,
        StepDrag = 3
    };

    // Throws CException for fewer than 2 steps or too few link / accent parameters.
    StepSequencer(const std::string& name, const StepSequencerAttributes& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids);
    ~StepSequencer() override;

    static StepSequencerAttributes GetStepSequencerAttribute(XmlNode* element, DeclarativeUI::BuilderContext& context);
    // Widget factory entry of "step-sequencer".
    static std::unique_ptr<StepSequencer> Create(XmlNode* element, const std::string& name,
                                                 DeclarativeUI::BuilderContext& context);

    // Throws CException unless there are exactly N children.
    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void PaintContent(juce::Graphics& g) override;
    void PaintDebugFrame(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    // The step's slider takes the value clamped to 0..1, its edit gesture opened first.
    void SetStepValue(std::size_t step, float value);
    // The first step i below N - 1 with x left of step i + 1's left edge, else N - 1.
    std::size_t GetStepIndexAt(int x) const;
    void ApplyToolAt(int x, int y);
    void ReadParameters();
    void ApplyStepColoursAndLinks();
    // 0, 1 and 2 choose the tool (kept as the saved one); anything else is ignored.
    void SelectCurrentTool(int tool);
    void EraseAll();
    void Randomize();

    Tool GetTool() const { return mTool; }
    std::size_t GetStepCount() const { return mSteps; }
    std::size_t GetCurrentStep() const { return mCurrentStep; }
    std::int64_t GetActiveCount() const { return mActiveCount; }
    float GetLink(std::size_t step) const { return step < mLinks.size() ? mLinks[step] : 0.0f; }
    float GetAccent(std::size_t step) const { return step < mAccents.size() ? mAccents[step] : 0.0f; }
    const StepSequencerAttributes& GetSequencerAttributes() const { return mAttributes; }
    // The trailing gradient's area for the current step (empty without steps).
    juce::Rectangle<int> GetGradientArea() const;
    // The area the veil over the inactive steps covers (empty when every step is active).
    juce::Rectangle<int> GetInactiveArea() const;
    DeclarativeUI::SmartComponent* GetStep(std::size_t step) const;

private:
    Slider* StepSlider(std::size_t step) const;
    void EnableStepSliderDrag(bool on);
    float ValueAtY(int y) const;
    void Refresh();

    StepSequencerAttributes mAttributes;
    std::size_t mSteps = 0;
    std::size_t mLinkStart = 2;
    std::size_t mAccentStart = 2;
    std::vector<float> mLinks;
    std::vector<float> mAccents;
    std::vector<int> mStepWidths;
    std::size_t mCurrentStep = 0;
    std::int64_t mActiveCount = 0;
    Tool mTool = Tool::Draw;
    Tool mSavedTool = Tool::Draw;
    std::size_t mStartStep = 0;
    float mStartValue = 0.0f;
    std::size_t mDragStep = 0;
    juce::Colour mColumn{0u};
    juce::Colour mDefaultStep{0u};
    juce::Colour mInactiveStep{0u};
    // The step sliders whose edit gesture this widget opened, and the slider pressed now.
    std::vector<Slider*> mEdited;
    DeclarativeUI::SmartComponent* mPressed = nullptr;
    bool mChildrenLoaded = false;
    bool mRightPress = false;
};

} // namespace Kestova::JuceKestovaLib
