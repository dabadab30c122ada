#pragma once

// "zoomablecomponent": shows one of its children (the attached component, "attached_comp") in a
// scrolling view and lets the user zoom it: Ctrl-drag widens it (with Shift: heightens it),
// Ctrl-double-click fits it back, the children "h_zoom_in" / "h_zoom_out" zoom by a tenth. A
// plain drag scrolls sideways; a child dragged near the top or bottom edge ("ChildDraggedY")
// scrolls the view until it leaves the edge. "IsScrolling" (1, then 0 half a second after the
// view last moved) tells overlays the view is moving. Slots "ScrollToTopLeft",
// "ScrollToBottomRight", "ScrollToProportion" (x, y in 0..1). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include <memory>
#include <set>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class Button;

// A JUCE viewport that tells its listeners when the area it shows changes.
class KestovaViewport : public juce::Viewport
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void VisibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) = 0;
    };

    explicit KestovaViewport(const juce::String& name) : juce::Viewport(name) {}
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;

private:
    std::set<IListener*> mListeners;
};

class ZoomableComponent : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public juce::MultiTimer,
                          public KestovaViewport::IListener
{
public:
    enum Timers
    {
        kScrollingTimer = 0,
        kAutoScrollTimer = 1
    };

    explicit ZoomableComponent(const std::string& name);
    ~ZoomableComponent() override;

    // Widget factory entry of "zoomablecomponent".
    static std::unique_ptr<ZoomableComponent> Create(XmlNode* element, const std::string& name,
                                                     DeclarativeUI::BuilderContext& context);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    // The attached component lives inside the viewport, out of reach of the plain walk over the
    // children: it is rendered at its scrolled place, inside this component's clip.
    void RenderOpenGLTree(int offsetX, int offsetY) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void timerCallback(int timerID) override;
    void VisibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;

    // Edge auto-scroll while a child is dragged at `y` (this component's coordinates).
    void ChildDraggedY(int y);
    // Each clamped to 0..1: the view's position as a proportion of how far it can scroll.
    void ScrollToProportion(double x, double y);

    KestovaViewport& GetViewport() { return mViewport; }
    DeclarativeUI::SmartComponent* GetAttached() const { return mAttached; }
    bool IsScrolling() const { return mIsScrolling; }
    int GetAutoScrollStep() const { return mAutoScrollStep; }
    int GetScrollbarThickness() const { return mViewport.getScrollBarThickness(); }

    // The XML's settings (Create writes them; tests may too, before the children are loaded).
    std::string mAttachedName;
    std::string mControllerName;
    bool mZooming = true;
    bool mStretchWidth = false;
    bool mButtonCombos = true;
    bool mScrollXOnDrag = true;
    bool mUseKeyboard = true;
    bool mShowVerticalBar = true;
    bool mShowHorizontalBar = true;
    bool mScrollWithoutBar = true;
    double mScrollbarWidth = 5.0;

    // Applies the scrollbar choices to the viewport.
    void ApplyScrollBars();

private:
    void Zoom(float factor, float offset, int pressX);

    KestovaViewport mViewport{"Viewport"};
    DeclarativeUI::SmartComponent* mAttached = nullptr;
    juce::Component* mController = nullptr;
    Button* mZoomIn = nullptr;
    Button* mZoomOut = nullptr;
    bool mZoomDragActive = false;
    juce::Point<int> mPressScreenPos;
    juce::Point<int> mLastPos{-1, -1};
    int mAutoScrollStep = 0;
    double mAspectRatio = -1.0;
    double mLastAspectRatio = -1.0;
    int mAppliedThickness = -1;
    bool mIsScrolling = false;
    DeclarativeUI::Signal<void(int)> mIsScrollingSignal;
};

} // namespace Kestova::JuceKestovaLib
