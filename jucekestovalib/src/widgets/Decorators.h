#pragma once

// Containers that wrap exactly one child and paint an effect around it, sized relative to their
// own height so the effect scales with the editor: Shadower a soft drop shadow (a switched-on
// button child loses it: a pressed look), Glower a glow along the child's outline.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
}

namespace Kestova::JuceKestovaLib {

class Shadower : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    Shadower(const std::string& name, float offsetX, float offsetY, float radius, float alpha);
    ~Shadower() override;
    static std::unique_ptr<Shadower> Create(const XmlNode* element, const std::string& name,
                                            DeclarativeUI::BuilderContext& context);
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent*) override { repaint(); }
    void onSmartComponentMoved(DeclarativeUI::SmartComponent*) override { repaint(); }
    bool onSmartComponentVisibilityChange(DeclarativeUI::SmartComponent*, bool visible) override;
    bool IsShadowVisible() const { return mShadowVisible; }
    float GetOffsetX() const { return mOffsetX; }
    float GetOffsetY() const { return mOffsetY; }
    float GetRadius() const { return mRadius; }
    float GetAlpha() const { return mAlpha; }

private:
    SmartComponent* mChild = nullptr;
    bool mShadowVisible = true;
    float mOffsetX, mOffsetY, mRadius, mAlpha;
    bool mChildIsButton = false;
};

class Glower : public DeclarativeUI::SmartComponent
{
public:
    Glower(const std::string& name, float thickness, juce::Colour colour);
    static std::unique_ptr<Glower> Create(const XmlNode* element, const std::string& name,
                                          DeclarativeUI::BuilderContext& context);
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;

private:
    float mThickness;
    juce::Colour mColour;
};

} // namespace Kestova::JuceKestovaLib
