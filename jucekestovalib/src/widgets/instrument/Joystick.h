#pragma once

// "joystick": a two-axis stick on an X and a Y parameter (the first two bound), drawn from a strip
// of frames that form a square grid of stick positions (top row: high Y). A drag moves both values
// from where they were at the press, 250 pixels per full range (4000 with Ctrl or the right button);
// one edit gesture per axis runs from press to release. A double click centres the stick. The
// rotated mode turns both the frame choice and the drag by 45 degrees. Message thread only.

#include "basictools/math/mapping/MappedRange.h"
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

struct JoystickAttributes
{
    std::string image;
    std::int32_t frames = 0;
    MappingTools::MappedRange xRange;
    MappingTools::MappedRange yRange;
    bool hasMapping = false;
    std::int32_t precision = -1;
    bool rotate = false;
};

class Joystick : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr float kAngle = 0.785379f;
    static constexpr int kSensitivity = 250;
    static constexpr int kFineSensitivity = 4000;

    Joystick(const std::string& name, const JoystickAttributes& attributes,
             DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);

    // Widget factory entry of "joystick".
    static std::unique_ptr<Joystick> Create(XmlNode* element, const std::string& name,
                                            DeclarativeUI::BuilderContext& context);
    // The attribute record; throws the "required not defined" texts for a frame count that neither
    // the image name nor "image-nb" gives, and for a mapping without its minimum or maximum.
    static JoystickAttributes GetJoystickAttribute(const XmlNode* element, DeclarativeUI::BuilderContext& context);
    // Frame count from a strip name such as "stick_25.png"; -1 when the name carries none.
    static std::int32_t FramesFromName(const std::string& image);

    // 1-based frame of the grid for the values (x, y) (the normal mode reads the parameters).
    std::int32_t GetFrameIndex(float x, float y) const;
    std::int32_t GetCurrentFrame() const { return mFrame; }
    std::int32_t GetFrameCount() const { return mFrames; }
    float GetX() const;
    float GetY() const;
    // The drag's offset in pixels turned as the mode says (normal: dy becomes 1 - dy).
    virtual void TransformDelta(float& dx, float& dy) const;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void PaintContent(juce::Graphics& g) override;
    // The size a w or h of 0 or less leaves open comes from the current frame of the role's strip
    // (the strip's files are numbered, so the base's plain file name finds nothing).
    void SetSizeFromImage(const std::string& role);
    void UpdateViewFromModel(std::int32_t paramId) override;
    void GetParamValueText(std::string& text, std::int32_t paramId) override;
    void GetTooltipTexts(std::vector<DeclarativeUI::TooltipRecord>& records) override;

private:
    bool Usable() const; // enabled, parent enabled, two axes bound
    bool InAssignMode() const;
    DeclarativeUI::IParameterController& Axis(std::size_t index) const;

    std::int32_t mFrames = 0;
    float mStartX = 0.5f;
    float mStartY = 0.5f;
    std::int32_t mFrame = 1;
    MappingTools::MappedRange mXRange;
    MappingTools::MappedRange mYRange;
    std::int32_t mDecimals = -1;
    bool mRotate = false;
};

} // namespace Kestova::JuceKestovaLib
