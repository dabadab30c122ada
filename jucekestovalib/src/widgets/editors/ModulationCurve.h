#pragma once

// The modulation curve ("modulation-curve"): one quadratic Bézier from a left point through the
// pull of a middle point to a right point, over a vertical axis and a horizontal one at mid
// level. Its four parameters, in binding order: the left level, the middle point's x and level,
// the right level (all normalised). A press near a point makes it jump under the pointer; a drag
// keeps it there, inside 0..1; the end points move only up and down. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class ModulationCurve : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr float kViewXMin = -0.055f;
    static constexpr float kViewXSpan = 1.1f;
    static constexpr float kViewYMax = 1.1f;
    static constexpr float kViewYSpan = 1.2f;
    static constexpr float kHitDistanceSquared = 0.02f;

    struct Attributes
    {
        juce::Colour line{0x00000000u};
        juce::Colour arrow{0x00000000u};
        juce::Colour background{0x00000000u};
    };

    // "line-color", "arrow-color" and "background-color", on the node then on its style.
    static Attributes ReadAttributes(const XmlNode* node, const DeclarativeUI::BuilderContext& context);
    static std::unique_ptr<ModulationCurve> Create(XmlNode* node, const std::string& name,
                                                   DeclarativeUI::BuilderContext& context);

    // An unbound slot reads 0 and is never written.
    ModulationCurve(const std::string& name, const Attributes& attributes,
                    DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // 1 left, 2 middle, 3 right: the point's values from its parameters.
    void UpdatePoint(int point);
    // Holds the nearest point within the hit distance of the model position; false for none.
    bool SelectPointAt(float x, float y);

    // Model to pixels and back, over the view range.
    int PixelX(float x) const;
    int PixelY(float y) const;
    float ModelX(float mouseX) const;
    float ModelY(float mouseY) const;

    float GetLeftLevel() const { return mLeftLevel; }
    float GetMiddleX() const { return mMiddleX; }
    float GetMiddleY() const { return mMiddleY; }
    float GetRightLevel() const { return mRightLevel; }
    int GetSelectedPoint() const { return mSelectedPoint; }
    // The curve as drawn last.
    const juce::Path& GetCurvePath() const { return mCurvePath; }

private:
    float Slot(int slot);
    void Write(int slot, float value);
    void Edit(bool begin);
    bool IsEnabledHere() const;

    std::vector<std::uint32_t> mParamIds;
    float mLeftLevel = 0.0f;
    float mMiddleX = 0.0f;
    float mMiddleY = 0.0f;
    float mRightLevel = 0.0f;
    int mSelectedPoint = -1;
    float mPressX = 0.0f;
    float mPressY = 0.0f;
    float mStartX = 0.0f;
    float mStartY = 0.0f;
    juce::Colour mLineColour;
    juce::Colour mArrowColour;
    juce::Colour mBackgroundColour;
    juce::Path mCurvePath;
};

} // namespace Kestova::JuceKestovaLib
