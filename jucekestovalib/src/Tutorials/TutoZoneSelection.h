#pragma once

// "tuto_zones_selection": the overlay on which a tutorial writer marks rectangular zones of the
// editor for a tutorial step. A drag on free space draws a new zone, a drag inside a zone moves
// it, a drag on one of its edges resizes it, and a right click inside it offers "Delete".
// Everything outside the zones is darkened and each zone is outlined in red. Zones are kept in the
// coordinates of the main viewport's content (y plus its scroll offset), so that they stay on the
// same part of the instrument while the main view scrolls; they never overlap (a
// RectangleList). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <functional>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class UIBuilder;
}

namespace Kestova::JuceKestovaLib {

class ZoomableComponent;

class TutoZoneSelection : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    // The factory entry: "viewport" (in the element or its predefined style) names the zoomable
    // main viewport; an unknown name throws, a component that is no zoomable viewport is logged
    // and the overlay works without one.
    static std::unique_ptr<TutoZoneSelection> Create(const std::string& name, const XmlNode* element,
                                                     DeclarativeUI::UIBuilder& builder);
    explicit TutoZoneSelection(const std::string& name);
    ~TutoZoneSelection() override;

    // Binds the main viewport (null: none) and follows its scrolling.
    void SetMainViewport(ZoomableComponent* viewport);
    ZoomableComponent* GetMainViewport() const { return mMainViewport; }
    // The main viewport's vertical scroll offset while its content exists, else 0.
    int GetScrollOffset() const;

    // The zones, in content coordinates. Whoever replaces them calls Redraw() afterwards.
    juce::RectangleList<int> zones;
    void Redraw();

    enum DragMode
    {
        kNone = 0,
        kMove = 1,
        kRightEdge = 2,
        kBottomEdge = 3,
        kTopEdge = 4,
        kLeftEdge = 5,
    };
    int GetDragMode() const { return mDragMode; }
    // Which part of `zone` (content coordinates) holds the overlay point (x, y), tried in the order
    // inner area, right, bottom, top, left edge; kNone when none does.
    static int PartAt(const juce::Rectangle<int>& zone, int scroll, int x, int y);
    // The rectangles darkened, in overlay coordinates.
    juce::RectangleList<int> GetDimRegion() const;

    // The "Delete" menu's runner: answers the chosen item (0 for none). Tests set it; by default
    // the menu is shown and waited for.
    using MenuRunner = std::function<int(juce::PopupMenu&)>;
    static MenuRunner& MenuRunnerSlot();

    // Every press on the overlay is its own, on its clear zones too.
    bool hitTest(int x, int y) override { return x >= 0 && y >= 0 && x < getWidth() && y < getHeight(); }
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void PaintContent(juce::Graphics& g) override;
    // Painted whole, over the widgets that draw with OpenGL too (a component's software layer
    // otherwise leaves their places open).
    void paint(juce::Graphics& g) override { PaintContent(g); }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}

    static constexpr juce::uint32 kDimColour = 0x7D000000;  // black, alpha 125
    static constexpr juce::uint32 kZoneColour = 0xFFFF0000; // opaque red
    static constexpr int kEdge = 5;

private:
    ZoomableComponent* mMainViewport = nullptr;
    int mStartX = 0, mStartY = 0;
    bool mSelecting = false;
    int mDx = 0, mDy = 0;
    int mActiveZone = -1;
    int mDragMode = kNone;
};

} // namespace Kestova::JuceKestovaLib
