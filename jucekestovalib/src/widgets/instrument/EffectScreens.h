#pragma once

// Two small displays of the effect slots, drawn with vector graphics:
// - "distortion-screen": the transfer curve of a tanh soft clipper whose drive follows one
//   parameter (1.0 at 0 to 6.0 at 1, through an 11-entry table), over four background quadrants
//   split by a cross of the line's thickness;
// - "reverb-screen": a wire-frame room in oblique projection whose size follows the first
//   parameter and whose fill opacity follows the second.
// Neither takes mouse input of its own. Message thread only.

#include "basictools/xml/XmlTools.h"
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

class DistortionScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    DistortionScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     std::uint32_t paramId);
    static std::unique_ptr<DistortionScreen> Create(XmlNode* element, const std::string& name,
                                                    DeclarativeUI::BuilderContext& context);

    // Drive of a normalised value: 1.0 below 0, 6.0 from 1, the table interpolated between.
    static float Drive(float value);
    // y of the curve (down from the top) at pixel column x of a w x h screen with thickness t.
    static float CurveY(float x, float w, float h, float drive, float thickness);

    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    float GetThickness() const { return mThickness; }
    float GetValue() const { return mValue; }

private:
    float mThickness = 3.0f;
    float mValue = 0.0f;
};

class ReverbScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct Box
    {
        juce::Rectangle<int> back;
        juce::Rectangle<int> front;
    };

    ReverbScreen(const std::string& name, juce::Colour colour, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids);
    // Refuses a binding of fewer than two parameters ("reverb-screen <name> needs a size and a
    // fill parameter").
    static std::unique_ptr<ReverbScreen> Create(XmlNode* element, const std::string& name,
                                                DeclarativeUI::BuilderContext& context);
    static juce::Colour GetReverbScreenAttribute(const XmlNode* element, DeclarativeUI::BuilderContext& context);

    // The back and front faces for a size value u on a w x h screen.
    static Box Geometry(float u, int w, int h);
    // The fill's alpha byte for a fill value q.
    static std::uint8_t FillAlpha(float q);

    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    juce::Colour GetColour() const { return mColour; }
    float GetSize() const { return mSize; }
    float GetFill() const { return mFill; }

private:
    juce::Colour mColour;
    float mSize = 0.0f;
    float mFill = 0.0f;
};

} // namespace Kestova::JuceKestovaLib
