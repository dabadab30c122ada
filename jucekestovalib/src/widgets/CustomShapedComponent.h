#pragma once

// A component whose visible area is a polygon declared point by point in GUI XML ("point"
// children with "x" and "y" in the component's declared pixels): it fills the polygon with its
// background colour, draws its border inside the polygon's edge, its text, and lays its
// foreground colour over it. The polygon follows the component's size; its corners take the
// component's corner size. Mouse input still covers the whole rectangle. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class CustomShapedComponent : public DeclarativeUI::SmartComponent
{
public:
    // Throws CException for a point without "x" or "y" and for fewer than 3 points.
    static std::unique_ptr<CustomShapedComponent> Create(const XmlNode* node, const std::string& name,
                                                         const DeclarativeUI::BuilderContext& context);

    CustomShapedComponent(const std::string& name, std::vector<juce::Point<float>> points);

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void PaintContent(juce::Graphics& g) override;

    const juce::Path& GetUnitShape() const { return mUnitShape; }
    const juce::Path& GetDrawnShape() const { return mDrawnShape; }

private:
    std::vector<juce::Point<float>> mPoints;
    juce::Path mUnitShape;
    juce::Path mDrawnShape;
};

} // namespace Kestova::JuceKestovaLib
