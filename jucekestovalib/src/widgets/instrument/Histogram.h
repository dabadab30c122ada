#pragma once

// "histogram": an editable bar graph, one bar per parameter, bar i standing for harmonic i + 1.
// The mouse edits the bars with one of four tools (draw, line, reset to the default line, scale;
// or chosen per edit from the modifier keys), a restriction locks every bar outside a subset of
// harmonics (odd, even, octaves, octaves of the third), and named slots load the harmonic series
// of the classic waveforms. Bars grow from the bottom, or up and down from the middle when signed;
// a shift wraps the shown value around 1; the feedback mode draws markers instead of bars. An
// animation grows the bars from the default line to their values. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

enum class HistogramTool : std::int32_t
{
    Draw = 0,
    Line = 1,
    ResetToDefault = 2,
    Scale = 3,
    ByModifiers = 4
};

enum class HistogramRestriction : std::int32_t
{
    None = 0,
    OddHarmonics = 1,
    EvenHarmonics = 2,
    OctaveHarmonics = 3,
    ThirdHarmonicOctaves = 4
};

class Histogram : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    // Throws CException when the bar count differs from the number of ids (or is below 1).
    Histogram(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<std::uint32_t>& ids, std::int32_t barCount, bool isSigned, float shift,
              bool feedbackMode);
    ~Histogram() override;

    // Widget factory entry of "histogram"; a "shift" that is no number throws the decimal
    // conversion's std::invalid_argument (std::out_of_range past the float range).
    static std::unique_ptr<Histogram> Create(XmlNode* element, const std::string& name,
                                             DeclarativeUI::BuilderContext& context);

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    void SetTool(std::int32_t tool) { mTool = tool; }
    std::int32_t GetTool() const { return mTool; }
    void SetRestriction(std::int32_t mode);
    std::int32_t GetRestriction() const { return mRestriction; }
    bool IsLocked(std::size_t bar) const { return bar < mLocked.size() && mLocked[bar]; }
    void SetTooltipLabel(const std::string& label) { mTooltipLabel = label; }

    // The presets and the reset: the shown values written as they stand, then every parameter.
    void Reset();
    void SineHarmonics();
    void SawtoothHarmonics();
    void TriangleHarmonics();
    void SquareHarmonics();
    void TrianglePhases();
    void Animate();
    bool IsAnimating() const { return isTimerRunning(); }

    std::size_t GetBarCount() const { return mValues.size(); }
    float GetBarValue(std::size_t bar) const { return bar < mValues.size() ? mValues[bar] : 0.0f; }
    float GetDefaultLevel() const { return mDefault; }
    bool IsSigned() const { return mSigned; }
    // The bar under (x, y) and the value the height gives.
    std::pair<std::int32_t, float> PointToBar(float x, float y) const;
    // Bar i's drawn rectangle (its slot when the bar has no height), component coordinates.
    juce::Rectangle<int> GetBarArea(std::size_t bar) const;
    void UpdateTooltip(float x);

    DeclarativeUI::Signal<void()> mAnimationTriggered;

private:
    void ApplyTool(float x, float y, const juce::MouseEvent& event);
    void SetBarValue(std::size_t bar, float value);
    void WriteAllParameters(const std::vector<float>& values);
    DeclarativeUI::IParameterController* Controller(std::size_t bar) const;
    // The item count of a bar's parameter when it has items, else 0.
    std::int32_t ItemCount(std::size_t bar) const;
    float Wrapped(float value, float previous) const;

    bool mSigned = false;
    bool mFeedback = false;
    float mShift = 0.0f;
    float mDefault = 0.0f;
    std::vector<float> mValues;
    std::vector<float> mSnapshot;
    std::vector<float> mTargets;
    std::vector<bool> mLocked;
    std::int32_t mRestriction = 0;
    std::int32_t mTool = 0;
    bool mPressed = false;
    bool mDragged = false;
    std::int32_t mAnchorBar = -1;
    float mAnchorValue = 0.0f;
    std::int32_t mCurrentBar = -1;
    float mCurrentValue = 0.0f;
    float mLastY = 0.0f;
    std::int32_t mAnimationStep = 0;
    std::string mTooltipLabel;
};

} // namespace Kestova::JuceKestovaLib
