#pragma once

// The time ruler ("timeruler"): the zoomable time axis above the point editors. Its own width is
// the whole timeline at the current zoom; zooming widens it and scrolling moves it sideways in
// its parent, which clips it to the visible window. A vertical drag in its tick band zooms (one
// per cent per pixel), a horizontal one pans. Every change of the window is told through
// "ZoomChanged" (visible fraction, start fraction); slots "AutoZoom", "NewZoom", "ResetZoom",
// "SetMaxValue" and "SetMaxValueInt" command it. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

class TimeRuler : public DeclarativeUI::SmartComponent
{
public:
    // The tick step and label period for labels `labelWidth` wide at `pixelsPerUnit`; sparse:
    // only ticks at multiples of the period carry a label.
    struct Steps
    {
        float mStep = 1.0f;
        float mPeriod = 1.0f;
        bool mSparse = false;
    };
    static Steps ChooseSteps(float labelWidth, float pixelsPerUnit);
    // "3" for whole numbers, "2.50" for quarters, "0.125" otherwise.
    static std::string FormatTimeLabel(float t);

    static std::unique_ptr<TimeRuler> Create(XmlNode* node, const std::string& name,
                                             DeclarativeUI::BuilderContext& context);
    TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom);
    ~TimeRuler() override;

    void SetMaxValue(float value);
    // A zoom that is not above 0 means the default zoom; the window then starts at time 0.
    void ResetZoom(float zoom);
    void ApplyZoomFactor(float factor);
    void NewZoom(double visibleFraction, double startFraction);

    float GetZoom() const { return mZoom; }
    float GetMaxTime() const { return mMaxTime; }
    int GetMaxZoomFactor() const { return mMaxZoomFactor; }
    void SetMaxZoomFactor(int factor) { mMaxZoomFactor = factor; }
    float GetDefaultZoom() const { return mDefaultZoom; }
    void SetZoomReset(bool onDoubleClick, bool automatic)
    {
        mZoomResetOnDoubleClick = onDoubleClick;
        mAutoZoomReset = automatic;
    }
    // The width at zoom 1, and the zoom anchor in the parent's pixels: the auto-scroll action pans
    // the ruler as a drag does and moves the anchor with it.
    int GetBaseWidth() const { return mBaseWidth; }
    int GetAnchorX() const { return mAnchorX; }
    void SetAnchorX(int x) { mAnchorX = x; }
    int BandHeight() const { return static_cast<int>(static_cast<float>(getHeight()) * mRulerBandRatio); }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    // A move by anyone else (the mouse-bounds scroll pans it so) is a change of the window too:
    // it is told, so that what follows the ruler moves with it.
    void moved() override;

protected:
    void EmitZoomChanged();
    // The x and y a mouse step is measured in (screen or display-relative, see the press).
    juce::Point<int> MousePosition(const juce::MouseEvent& e) const;
    // Reads the attributes both rulers share ("default_zoom", "zoom_reset", "auto_zoom_reset").
    static float ReadDefaultZoom(const XmlNode* node, const XmlNode* style, const DeclarativeUI::BuilderContext& context);
    void ReadZoomReset(const XmlNode* node, const XmlNode* style, const DeclarativeUI::BuilderContext& context);

    float mMaxTime;
    float mRulerBandRatio = 1.0f;
    int mRulerHeight;
    int mBaseWidth = 0;
    float mZoom = 1.0f;
    float mAnchorRatio = 0.0f;
    int mAnchorX = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    bool mDragStarted = false;
    int mLastHeight = 0;
    int mLastWidth = 0;
    bool mPressedInBand = false;
    bool mZoomResetOnDoubleClick = false;
    bool mAutoZoomReset = false;
    float mDefaultZoom;
    int mMaxZoomFactor = 256;
    float mMinTimeInterval = -1.0f;
    bool mDisplayMouse = true;
    bool mInZoomUpdate = false;
    juce::Point<int> mPressScreenPosition;
    DeclarativeUI::Signal<void(double, double)> mZoomChanged;
    DeclarativeUI::Signal<void()> mAutoZoomResetSignal;
};

} // namespace Kestova::JuceKestovaLib
