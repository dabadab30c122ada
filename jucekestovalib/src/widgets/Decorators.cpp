// Shadow and glow around one wrapped child.

#include "jucekestovalib/src/widgets/Decorators.h"

#include "jucekestovalib/src/graphics/KLookAndFeel.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {
constexpr float kLargest = std::numeric_limits<float>::max();

const XmlNode* DecoratorsStyleOf(const XmlNode* element, BuilderContext& context)
{
    return GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
}

SmartComponent* OnlyChild(SmartComponent& owner, const char* kind)
{
    if (owner.GetChildEntries().size() != 1)
        KESTOVA_THROW(std::string(kind) + " component " + owner.getName().toStdString() + " must have only one child.");
    return owner.GetChildEntries().front().mChild.get();
}
} // namespace

Shadower::Shadower(const std::string& name, float offsetX, float offsetY, float radius, float alpha)
    : SmartComponent(name), ISmartComponentListener(name), mOffsetX(offsetX), mOffsetY(offsetY), mRadius(radius),
      mAlpha(alpha)
{
}

Shadower::~Shadower()
{
    if (mChild != nullptr)
        mChild->RemoveListener(this);
}

std::unique_ptr<Shadower> Shadower::Create(const XmlNode* element, const std::string& name, BuilderContext& context)
{
    const XmlNode* style = DecoratorsStyleOf(element, context);
    const float radius = GetFloatAttribute("radius", element, style, 4.0f, context.mConstants, kLargest);
    const float offX = GetFloatAttribute("off-x", element, style, 2.0f, context.mConstants, kLargest);
    const float offY = GetFloatAttribute("off-y", element, style, 2.0f, context.mConstants, kLargest);
    const float alpha = GetFloatAttribute("alpha", element, style, 0.4f, context.mConstants, kLargest);
    return std::make_unique<Shadower>(name, offX, offY, radius, alpha);
}

void Shadower::UpdateAfterChildrenLoading()
{
    const float h = static_cast<float>(getHeight());
    if (h > 0.0f) {
        mRadius /= h;
        mOffsetX /= h;
        mOffsetY /= h;
    }
    mChild = OnlyChild(*this, "Shadower");
    mChildIsButton = dynamic_cast<Button*>(mChild) != nullptr;
    mChild->AddListener(this);
}

void Shadower::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (!mShadowVisible || mChild == nullptr)
        return;
    const float h = static_cast<float>(getHeight());
    const juce::DropShadow shadow(juce::Colours::black.withAlpha(mAlpha), static_cast<int>(h * mRadius),
                                  {static_cast<int>(h * mOffsetX), static_cast<int>(h * mOffsetY)});
    shadow.drawForRectangle(g, mChild->getBounds());
}

void Shadower::onSmartComponentToggled(SmartComponent* component)
{
    if (!mChildIsButton)
        return;
    if (auto* button = dynamic_cast<Button*>(component))
        mShadowVisible = !button->GetToggleState();
    repaint();
}

bool Shadower::onSmartComponentVisibilityChange(SmartComponent*, bool visible)
{
    mShadowVisible = visible;
    repaint();
    return true;
}

Glower::Glower(const std::string& name, float thickness, juce::Colour colour)
    : SmartComponent(name), mThickness(thickness), mColour(colour)
{
}

std::unique_ptr<Glower> Glower::Create(const XmlNode* element, const std::string& name, BuilderContext& context)
{
    const XmlNode* style = DecoratorsStyleOf(element, context);
    const float thickness = static_cast<float>(
        GetRequiredDoubleAttribute("glow-thickness", element, style, context.mConstants, name, kLargest));
    const juce::Colour colour = KColour::GetRequiredColourAttribute("glow-color", element, style, context, name);
    return std::make_unique<Glower>(name, thickness, colour);
}

void Glower::UpdateAfterChildrenLoading()
{
    const float h = static_cast<float>(getHeight());
    if (h > 0.0f)
        mThickness /= h;
    OnlyChild(*this, "Glower");
}

void Glower::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (GetChildEntries().empty())
        return;
    const SmartComponent& child = *GetChildEntries().front().mChild;
    const juce::Rectangle<float> bounds = child.getBounds().toFloat();
    juce::Path outline;
    const int flags = child.GetCornerFlags();
    if (flags != 0) {
        const float corner = child.GetCornerSize();
        const bool top = (flags & 1) != 0, left = (flags & 4) != 0, bottom = (flags & 2) != 0, right = (flags & 8) != 0;
        outline.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), corner, corner,
                                    top || left, top || right, bottom || left, bottom || right);
    } else {
        outline.addRectangle(bounds);
    }
    // The skin's glow (faint wide strokes, then the 1-pixel line), its radius kept to the
    // glower's height.
    const float radius = static_cast<float>(getHeight()) * mThickness;
    KLookAndFeel::GetInstance()->StrokePathWithGlow(g, outline, 1.0f, radius, mColour);
}

} // namespace Kestova::JuceKestovaLib
