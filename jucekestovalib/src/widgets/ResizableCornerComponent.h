#pragma once

// ResizableCornerComponent ("resizablecornercomponent"): a grip in a container's bottom-right
// corner. Dragging it resizes its parent (freely, keeping the parent's aspect ratio, or along one
// side only) between minimum sizes and a maximum height, never taller than the screens leave
// below the parent's top; it follows its parent's corner whenever the parent changes size.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class ResizableCornerComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr std::int32_t kUnlimited = 0x3FFFFFFF;

    // What a resize may give its parent; aspect ratio 0 is free.
    struct SizeConstraint
    {
        std::int32_t minWidth = 0;
        std::int32_t maxWidth = kUnlimited;
        std::int32_t minHeight = 0;
        std::int32_t maxHeight = kUnlimited;
        double aspectRatio = 0.0;
    };

    ResizableCornerComponent(const std::string& name, std::string attachedComponent, bool uniform, bool vertical,
                             bool horizontal, std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxHeight);
    ~ResizableCornerComponent() override;

    static std::unique_ptr<ResizableCornerComponent> Create(XmlNode* node, const std::string& name,
                                                            DeclarativeUI::BuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // The constraint of a resize starting at `parent` (screen position `parentTopOnScreen`), with
    // `screenHeightBelowTop` pixels of screen from the parent's top down, at GUI scale `scale`.
    SizeConstraint MakeConstraint(juce::Rectangle<int> parent, std::int32_t screenHeightBelowTop, float scale) const;
    // The bounds a drag asks for, constrained (the old bounds give the shape the drag left).
    static juce::Rectangle<int> CheckBounds(juce::Rectangle<int> wanted, juce::Rectangle<int> old,
                                            const SizeConstraint& constraint);
    // The screens' user areas' union bottom less `top` (screen coordinates); unlimited without a
    // screen of positive size.
    static std::int32_t ScreenHeightBelow(std::int32_t top);

    const SizeConstraint& GetConstraint() const { return mConstraint; }
    const std::string& GetAttachedComponent() const { return mAttached; }
    bool IsUniform() const { return mUniform; }
    bool IsVertical() const { return mVertical; }
    bool IsHorizontal() const { return mHorizontal; }

private:
    DeclarativeUI::SmartComponent* SmartParent() const;

    std::string mAttached;
    bool mUniform;
    bool mVertical;
    bool mHorizontal;
    std::int32_t mMinWidth;
    std::int32_t mMinHeight;
    std::int32_t mMaxHeight;
    juce::Rectangle<int> mStart;
    SizeConstraint mConstraint;
    DeclarativeUI::SmartComponent* mListenedParent = nullptr;
    juce::Point<int> mGripSize;
};

} // namespace Kestova::JuceKestovaLib
