#pragma once

// The handle of the point editors: a square component that draws a dot (circle or square, an
// optional image, ring and shadow) in a style its owner shares with all of its points, grows
// while the mouse is over it (20 ms ticks) and reports every mouse action to its owner. A point
// never moves itself: the owner decides where it may go and places it with SetCentre. All drawn
// sizes are given for a 26-pixel component and scale with its height. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class DraggablePoint : public DeclarativeUI::SmartComponent, public juce::Timer
{
public:
    static constexpr int kReferenceSize = 26;
    static constexpr float kRestDiameter = 10.4f; // at the reference size
    static constexpr float kHoverDiameter = 15.6f;
    static constexpr float kRingDiameter = 23.4f;
    static constexpr int kHoverTickMs = 20;

    enum PointShape : std::int32_t
    {
        Circle = 0,
        Square = 1,
    };

    struct PointStyle
    {
        PointShape mShape = Circle;
        bool mFilled = false;
        juce::Colour mColour{0xFFFFFFFFu};
        // Transparent white stands for the colour itself.
        juce::Colour mFillColour{0x00FFFFFFu};
        bool mRing = false;
        std::string mImageName;
        bool mDisplayImage = false;
        bool mDisplayOnHoverOnly = false;
        bool mShadow = true;
    };

    // What an editor hears of its points. Positions are point centres in the owner's pixels,
    // already clamped to its size.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void PointDragged(DraggablePoint& point, int index, juce::Point<int> position,
                                  const juce::MouseEvent& e) = 0;
        virtual void PointReleased(DraggablePoint&, int, juce::Point<int>, const juce::MouseEvent&) {}
        virtual void PointPressed(DraggablePoint&, int, juce::Point<int>, const juce::MouseEvent&) {}
        virtual void PointDoubleClicked(DraggablePoint&, int, const juce::MouseEvent&) {}
        virtual void PointEntered(DraggablePoint&, int, const juce::MouseEvent&) {}
        virtual void PointExited(DraggablePoint&, int, const juce::MouseEvent&) {}
        // How much of its width the owner's content uses (the auto-zoom takes the largest).
        virtual float GetZoomExtent() { return 0.0f; }

        PointStyle mPointStyle;
    };

    // Reads the point-style attributes of an editor's element (then of its predefined style) into
    // the owner's style. An absent boolean is false (the shadow too); absent colours stay.
    static void GetDraggablePointAttribute(Owner& owner, const XmlNode* node,
                                           const DeclarativeUI::BuilderContext& context);

    DraggablePoint(const std::string& name, Owner* owner, int index, juce::Point<int> centre);
    ~DraggablePoint() override;

    void SetCentre(int x, int y);
    void SetCentre(juce::Point<int> centre) { SetCentre(centre.x, centre.y); }
    void SetCentreX(int x);
    void SetCentreY(int y);
    juce::Point<int> GetCentre() const { return {getX() + getWidth() / 2, getY() + getWidth() / 2}; }
    void ApplyStyle(const PointStyle& style);

    int GetIndex() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }
    float GetDrawnDiameter() const { return mDiameter; }
    bool GetRing() const { return mStyle.mRing; }
    void SetRing(bool on);
    bool GetDisplayImage() const { return mStyle.mDisplayImage; }
    void SetDisplayImage(bool on);
    juce::Colour GetColour() const { return mStyle.mColour; }
    void SetColour(juce::Colour colour);
    const PointStyle& GetStyle() const { return mStyle; }
    // The press centre the next drag step starts from (the mouse-bounds scroll moves it).
    juce::Point<int> GetPressCentre() const { return mPressCentre; }
    void SetPressCentre(juce::Point<int> centre) { mPressCentre = centre; }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    void timerCallback() override;

private:
    juce::Point<int> Clamped(juce::Point<int> centre) const;
    juce::Point<int> DragCentre(const juce::MouseEvent& e) const;
    float Scale() const { return static_cast<float>(getHeight()) / static_cast<float>(kReferenceSize); }

    Owner* mOwner;
    int mIndex;
    juce::Point<int> mPressCentre;
    float mDiameter = kRestDiameter;
    PointStyle mStyle;
    bool mGrowing = false;
    bool mShrinking = false;
};

} // namespace Kestova::JuceKestovaLib
