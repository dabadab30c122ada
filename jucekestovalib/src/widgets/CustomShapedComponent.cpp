#include "jucekestovalib/src/widgets/CustomShapedComponent.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

namespace Kestova::JuceKestovaLib {

std::unique_ptr<CustomShapedComponent> CustomShapedComponent::Create(const XmlNode* node, const std::string& name,
                                                                     const DeclarativeUI::BuilderContext& context)
{
    std::vector<juce::Point<float>> points;
    for (const XmlNode* point = node != nullptr ? node->first_node("point") : nullptr; point != nullptr;
         point = point->next_sibling("point")) {
        const std::int32_t x = DeclarativeUI::GetRequiredIntAttribute("x", point, nullptr, context.mConstants, "");
        const std::int32_t y = DeclarativeUI::GetRequiredIntAttribute("y", point, nullptr, context.mConstants, "");
        points.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    if (points.size() < 3)
        throw CException("CustomShapedComponent " + name + " needs at least 3 points to be drawn",
                         "Kestova::JuceKestovaLib::CustomShapedComponent::Create", __LINE__);
    return std::make_unique<CustomShapedComponent>(name, std::move(points));
}

CustomShapedComponent::CustomShapedComponent(const std::string& name, std::vector<juce::Point<float>> points)
    : SmartComponent(name), mPoints(std::move(points))
{
    mUnitShape.setUsingNonZeroWinding(true);
    mDrawnShape.setUsingNonZeroWinding(true);
}

void CustomShapedComponent::UpdateAfterChildrenLoading()
{
    if (mPoints.size() < 3 || getWidth() <= 0 || getHeight() <= 0)
        return;
    // Fractions of the declared size: the shape follows every later size.
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    mUnitShape.clear();
    mUnitShape.startNewSubPath(mPoints[0].x / width, mPoints[0].y / height);
    for (std::size_t i = 1; i < mPoints.size(); ++i)
        mUnitShape.lineTo(mPoints[i].x / width, mPoints[i].y / height);
    mUnitShape.closeSubPath();
    UpdateLayout();
}

void CustomShapedComponent::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    mDrawnShape.clear();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    mDrawnShape = mUnitShape;
    mDrawnShape.applyTransform(
        juce::AffineTransform::scale(static_cast<float>(getWidth()), static_cast<float>(getHeight())));
    const float corner = GetCornerSize();
    if (corner > 0.0f)
        mDrawnShape = mDrawnShape.createPathWithRoundedCorners(corner);
    mDrawnShape.setUsingNonZeroWinding(true);
    repaint();
}

void CustomShapedComponent::PaintContent(juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(mDrawnShape);
    g.setColour(GetBackgroundColour());
    g.fillRect(getLocalBounds());
    float thickness = 0.0f;
    if (HasBorder())
        thickness = std::max(GetBorderThickness(), 0.1f);
    if (thickness > 0.0f) {
        // Twice as thick, half of it clipped away: the border lies inside the edge.
        g.setColour(GetBorderColour());
        g.strokePath(mDrawnShape, juce::PathStrokeType(2.0f * thickness));
    }
    PaintText(g, GetEllipsize());
    g.setColour(GetForegroundColour());
    g.fillRect(getLocalBounds());
}

} // namespace Kestova::JuceKestovaLib
