#pragma once

// The base of the breakpoint-curve editors: a row of draggable points joined by segments that a
// handle bends, with optional randomness markers. The base keeps the editor's copy of the curve
// (model x and y 0..1, segment curves 0..1 with 0.5 straight, randomness), the point, segment and
// marker components, the mouse interaction (a click adds a point and drags it at once, a right
// press on a point removes it on release, a double click resets its level) and the constraint
// that keeps a point between its neighbours. What the curve means, where it is stored and how
// values map to pixels the derived editor answers. The drawing of the curve, the bend handles
// and the markers are in EnvelopeCurveDrawing.cpp. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"
#include "jucekestovalib/src/widgets/editors/IMouseBoundsScrollComp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
struct ParametersAttributes;
} // namespace DeclarativeUI

class RandomnessMarker;

class IMultiPointEnvelopeEditor : public DeclarativeUI::SmartComponent,
                                  public DraggablePoint::Owner,
                                  public IMouseBoundsScrollComp
{
public:
    // The handle in the middle of a segment: a vertical drag bends the segment (50 pixels per
    // factor e of bend + 1, ten times finer with ctrl or the right button); a double click
    // straightens it.
    class BendableSegment : public DeclarativeUI::SmartComponent
    {
    public:
        static constexpr float kSensitivity = 50.0f;
        static constexpr float kFineSensitivity = 500.0f;

        BendableSegment(const std::string& name, IMultiPointEnvelopeEditor& editor, int index);
        int GetIndex() const { return mIndex; }
        float GetBend() const { return mBend; }
        void SetBend(float bend) { mBend = bend; }

        void mouseEnter(const juce::MouseEvent&) override { repaint(); }
        void mouseExit(const juce::MouseEvent&) override { repaint(); }
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void PaintContent(juce::Graphics& g) override;

    protected:
        IMultiPointEnvelopeEditor& mEditor;

    private:
        int mIndex;
        float mBend = 0.0f;
        float mLastDragOffset = 0.0f;
    };

    // Told of point changes; nothing here registers one.
    class PointListener
    {
    public:
        virtual ~PointListener() = default;
        virtual void PointAdded(int index) = 0;
        virtual bool CanRemovePoint(int index) = 0;
        virtual void PointMoved(DraggablePoint& point, int index) = 0;
    };

    explicit IMultiPointEnvelopeEditor(const std::string& name);
    ~IMultiPointEnvelopeEditor() override;

    // ---- The model: the derived editor's answers -----------------------------------------------
    virtual int GetModelPointCount() = 0;
    virtual float GetModelPointX(int index) = 0;
    virtual float GetModelPointY(int index) = 0;
    virtual float GetModelSegmentCurve(int index) = 0; // 0..1, 0.5 straight
    virtual float GetModelRandomnessX(int) { return 0.0f; }
    virtual float GetModelRandomnessY(int) { return 0.0f; }
    virtual float PixelToX(int x, int segment) = 0;
    virtual float PixelToY(int y) = 0;
    virtual int XToPixel(int index) = 0;
    virtual int YToPixel(int index) = 0;
    virtual void PushPointToModel(int index) = 0;
    virtual void PushPointCountToModel() = 0;
    virtual void PushSegmentCurveToModel(int index) = 0;
    virtual void PushRandomnessToModel(int) {}
    virtual void OnPointAdded(int) {}
    virtual void OnPointRemoved(int) {}
    virtual void CommitPointAdded(int index);
    virtual void CommitPointRemoved(int index);
    virtual bool CanRemoveLastPoint() { return false; }

    // ---- Editing ---------------------------------------------------------------------------------
    // Answers the new point's index, or -1 when the editor is full.
    virtual int AddPoint(int x, int y, float curveBefore, float curveAfter, bool commit);
    virtual void RemovePoint(int index, bool commit);
    virtual void MovePoint(int x, int y, int index, bool pushToModel, bool shiftHeld);
    virtual void RebuildFromModel(bool writeBackLastPoint);
    virtual void SetBipolar(bool on);
    // Reads the base's attributes ("segment-color" and "max-points" are required) and the point
    // style; throws CException.
    virtual void ReadAttributes(const DeclarativeUI::ParametersAttributes& parameters, XmlNode* node,
                                DeclarativeUI::BuilderContext& context);
    virtual void SetPointCount(int count);
    virtual void SelectPoint(int index, bool flag);
    virtual std::unique_ptr<BendableSegment> CreateSegment(const std::string& name, int index);
    virtual int ConstrainX(int index, int x, bool shiftHeld);
    virtual int ConstrainY(int, int y) { return y; }
    virtual void UpdateCurveFromSegment(int index);
    virtual void UpdatePointPosition(int index);
    virtual void UpdatePath();
    virtual void EmitPointMoved(int index);
    virtual void PushAllToModel(int fromIndex);

    void SetEditable(bool on);
    // -1 left of the first point, count - 1 right of the last.
    int FindSegmentAt(int x) const;
    void UpdatePointPositionsFrom(int index);
    void UpdateSegmentHandle(int index);
    void UpdateSegmentHandlesFrom(int index);
    // The part of `path` over the columns x .. x + w of `area`, closed down to the baseline.
    juce::Path BuildClippedPath(juce::Rectangle<int> area, const juce::Path& path, bool bipolar, int height,
                                bool fillBottom) const;
    void PaintEnvelope(juce::Graphics& g);
    int GetPointSize();
    // With "handle-inset" the time axis keeps a chosen handle's ring radius from the left and
    // right edges (the first and last points then draw whole); 0 without it.
    int HandleInset();
    int GetTimeAxisInset() override { return HandleInset(); }
    int GetSegmentHandleWidth();
    int GetSegmentHandleHeight();
    // The segment's bend from its normalised curve, and back.
    float BendOf(float curve) const { return (2.0f * curve - 1.0f) * mMaxTension; }
    float CurveOf(float bend) const;

    // ---- What tests and derived editors read -----------------------------------------------------
    int GetPointCount() const { return mCount; }
    int GetMaxPoints() const { return mMaxPoints; }
    int GetSelectedPoint() const { return mSelected; }
    float GetMaxTension() const { return mMaxTension; }
    float GetX(int index) const { return mX[static_cast<std::size_t>(index)]; }
    float GetY(int index) const { return mY[static_cast<std::size_t>(index)]; }
    float GetCurve(int index) const { return mCurves[static_cast<std::size_t>(index)]; }
    DraggablePoint* GetPoint(int index) const;
    BendableSegment* GetSegment(int index) const;
    // Centre x of point k in editor pixels (integer halving of its width), -1 for no point.
    int CentreX(int index) const;
    int CentreY(int index) const;
    const juce::Path& GetEnvelopePath() const { return mEnvelopePath; }
    juce::Colour GetSegmentColour() const { return mSegmentColour; }
    bool IsBipolar() const { return mBipolar; }
    bool IsEditable() const { return mEditable; }
    bool GetSetValueOnMouseUp() const { return mSetValueOnMouseUp; }
    void AddPointListener(PointListener* listener) { mPointListeners.push_back(listener); }
    // How many times the stored path changed (repaints asked by UpdatePath).
    std::uint64_t GetPathChanges() const { return mPathChanges; }

    // ---- Overrides -----------------------------------------------------------------------------
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    // Follows a time ruler's window (its "ZoomChanged": the visible fraction and where it starts,
    // slot "FollowZoom"): the editor becomes the whole timeline at that zoom, as wide as its
    // parent over the visible fraction, and moves left by the start. With a handle inset the
    // ruler's window is the parent less the inset on each side, and the editor's time axis
    // (inside its inset) stays level with the ruler's.
    void FollowZoom(double visibleFraction, double startFraction);

    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointReleased(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    void PointEntered(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    void PointExited(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    DraggablePoint* GetDraggedComponent(int index) override;

protected:
    // The scale the sizes follow: the root view's times "widgets-scale".
    float SizeScale();
    std::unique_ptr<DraggablePoint> MakePoint(int index);
    std::unique_ptr<RandomnessMarker> MakeMarker(int index);
    void AddSegmentComponent(int index);
    void RemoveAllChildrenObjects();
    void UpdateMarker(int index);

    std::vector<PointListener*> mPointListeners;
    float mMaxTension = 10.0f;
    int mHeightAtLoad = 0;
    int mMinPoints = 2;
    int mMaxPoints = 2;
    float mWidgetsScale = 1.0f;
    bool mHandleInset = false;
    bool mFillBottom = true;
    bool mShowRandomness = false;
    bool mDeleteOnRelease = false;
    std::vector<float> mX;
    std::vector<float> mY;
    std::vector<float> mRandomX;
    std::vector<float> mRandomY;
    std::vector<float> mCurves;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<std::unique_ptr<RandomnessMarker>> mMarkers;
    std::vector<std::unique_ptr<BendableSegment>> mSegments;
    int mCount = 0;
    int mDraggedNewPoint = -1;
    int mSelected = 0;
    int mRemembered = 0;
    bool mConstrainedLastPoint = true;
    juce::Colour mSegmentColour{0x00000000u};
    float mFillAlpha = 0.3f;
    bool mDrawGlow = true;
    bool mDrawAlpha = true;
    bool mPrettyAlpha = false;
    bool mEditable = true;
    bool mBipolar = false;
    bool mSetValueOnMouseUp = false;
    bool mCurvesEnabled = true;
    juce::Path mEnvelopePath;
    std::uint64_t mPathChanges = 0;
    DeclarativeUI::Signal<void(int)> mPointMovedSignal;
};

// A point's randomness, drawn as wedges around it; it takes no clicks.
class RandomnessMarker : public DeclarativeUI::SmartComponent
{
public:
    RandomnessMarker(const std::string& name, int index, juce::Point<int> centre);
    void SetCentre(juce::Point<int> centre);
    void SetHighlighted(bool on);
    void SetColour(juce::Colour colour) { mColour = colour; }
    void SetPointSize(int size) { mPointSize = size; }
    void SetRandomness(float x, float y)
    {
        mRandomX = x;
        mRandomY = y;
    }
    bool IsHighlighted() const { return mHighlighted; }
    void PaintContent(juce::Graphics& g) override;

private:
    int mIndex;
    bool mHighlighted = false;
    juce::Colour mColour{0xFFFFFFFFu};
    int mPointSize = 0;
    float mRandomX = 0.0f;
    float mRandomY = 0.0f;
};

} // namespace Kestova::JuceKestovaLib
