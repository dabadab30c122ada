#pragma once

// The compact envelope editor ("envelopeeditor"): five points on eleven parameters (a start
// level, then four segments of a time and the level they reach, a fixed sustain plateau before
// the last one, and an alternative last time that a switch shows instead). It draws and
// hit-tests its points itself in a normalised model space: straight segments ending in a curved
// release, a glow, a faded fill and round handles. Ctrl or the right button drags five times
// finer. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class EnvelopeEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::size_t kSlotCount = 11;
    static constexpr float kViewXMin = -0.05f;
    static constexpr float kViewXMax = 4.24f;
    static constexpr float kViewYMin = -0.03f;
    static constexpr float kViewYMax = 1.03f;
    static constexpr float kSustainLength = 0.2f;

    struct Attributes
    {
        int mPrecision = 0;
        int mPrecisionFine = 0;
        bool mLastLevelLocked = false;
        juce::Colour mLineColour{0x00000000u};
    };

    static Attributes ReadAttributes(const XmlNode* node, const DeclarativeUI::BuilderContext& context);
    static std::unique_ptr<EnvelopeEditor> Create(XmlNode* node, const std::string& name,
                                                  DeclarativeUI::BuilderContext& context);
    EnvelopeEditor(const std::string& name, const Attributes& attributes,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);
    ~EnvelopeEditor() override;

    // Point i (1 to 5) in model space: x its time position, y its level.
    juce::Point<float> GetModelPoint(int i) const;
    juce::Point<int> ModelToPixel(juce::Point<float> model) const;
    juce::Point<float> PixelToModel(juce::Point<float> mouse) const;
    int GetSelectedPoint() const { return mSelectedPoint; }
    int GetPointSize() const { return mPointSize; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

private:
    bool SelectPointAt(float x, float y);
    void UpdatePoint(int i);
    void RecomputeX();
    float Slot(std::size_t slot);
    void WriteSlot(std::size_t slot, float value);
    std::vector<std::size_t> SlotsOfPoint(int i) const;
    bool EnabledWithParents() const;

    std::vector<std::uint32_t> mParamIds;
    std::array<float, 5> mLevels{};
    std::array<float, 4> mTimes{};
    int mUseAlternativeTime = 0;
    std::array<float, 5> mPointX{};
    int mSelectedPoint = -1;
    float mPressX = 0.0f;
    float mPressY = 0.0f;
    float mStartTime = 0.0f;
    float mStartLevel = 0.0f;
    int mPrecision;
    int mPrecisionNormal;
    int mPrecisionFine;
    int mPointSize = 0;
    juce::Colour mLineColour;
    bool mLastLevelLocked;
};

} // namespace Kestova::JuceKestovaLib
