#pragma once

// "tuto_focus_component": the overlay a running tutorial lays over the whole editor. It darkens
// everything but the focus area (the step's components, zones, highlighted component and the
// tutorial's own panel), draws a glowing frame around each focused rectangle, and lets the mouse
// through only inside the focus area. The area follows moves and visibility changes of the
// focused components and layout passes. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class UIBuilder;
}

namespace Kestova::JuceKestovaLib {

class ZoomableComponent;

class TutoFocusComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static std::unique_ptr<TutoFocusComponent> Create(const std::string& name, const XmlNode* element,
                                                      DeclarativeUI::UIBuilder& builder);
    TutoFocusComponent(const std::string& name, DeclarativeUI::UIBuilder& builder);
    ~TutoFocusComponent() override;

    // One component framed alone (null: none); clears the extensions and the component list.
    void SetFocusedComponent(DeclarativeUI::SmartComponent* component);
    // Several components, framed together or (split) each on its own, grown by the extensions.
    void SetFocusedComponents(const std::vector<DeclarativeUI::SmartComponent*>& components, bool splitZones, int top,
                              int bottom, int left, int right);
    void UpdateFocusArea();

    const juce::RectangleList<int>& GetFocusRectangles() const { return mFocusRectangles; }
    const juce::RectangleList<int>& GetDimRectangles() const { return mDimRectangles; }
    std::size_t GetOutlineCount() const { return mOutlines.size(); }
    juce::Colour GetFocusColour() const { return mFocusColour; }
    void SetFocusColour(juce::Colour colour) { mFocusColour = colour; }
    // The main viewport ("viewport"): zones scroll with it, its scroll bar takes clicks and the
    // wheel scrolls its content under the overlay. Null: none.
    ZoomableComponent* GetMainViewport() const { return mMainViewport; }
    void SetMainViewport(ZoomableComponent* viewport) { mMainViewport = viewport; }

    // Written by the player before UpdateFocusArea.
    DeclarativeUI::SmartComponent* highlightedComponent = nullptr;
    juce::RectangleList<int> zones;
    float zoneScale = 1.0f;

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void PaintContent(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    void visibilityChanged() override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMoved(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChange(DeclarativeUI::SmartComponent* component, bool wanted) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    static constexpr juce::uint32 kDimColour = 0x7D000000; // black, alpha 125

private:
    juce::Rectangle<int> AreaOf(juce::Component& component) const;
    // The main viewport's visible top, 0 without one.
    int ScrollOffset() const;

    DeclarativeUI::UIBuilder& mBuilder;
    juce::Colour mDimColour{kDimColour};
    juce::Colour mSavedKeyboardColour;
    DeclarativeUI::SmartComponent* mFocusedComponent = nullptr;
    bool mSplitZones = false;
    bool mNeedsUpdate = false;
    std::vector<DeclarativeUI::SmartComponent*> mFocusedComponents;
    juce::RectangleList<int> mFocusRectangles;
    juce::RectangleList<int> mDimRectangles;
    // The rectangles that get a frame, in the order they were added.
    std::vector<juce::Rectangle<int>> mOutlines;
    int mExtendTop = 0, mExtendBottom = 0, mExtendLeft = 0, mExtendRight = 0;
    juce::Colour mFocusColour = juce::Colours::yellow;
    DeclarativeUI::SmartComponent* mKeyboard = nullptr;
    DeclarativeUI::SmartComponent* mTutorialMain = nullptr;
    ZoomableComponent* mMainViewport = nullptr;
};

} // namespace Kestova::JuceKestovaLib
