#pragma once

// The basic curve editor ("basiccurveeditor"): a polyline through draggable points, kept in x
// order, drawn with the look-and-feel's glowing stroke over a vertical gradient fill. A left press
// on the empty area adds a point (which the same gesture drags), a right press on a point removes
// it; the first and last points always stay. It binds no parameter: the velocity curve editor
// derives from it. Sizes are given at the height the editor had when loaded and scale with it.
// With "handle-inset" the points' centres keep a hovered point's radius from every edge, so that
// the end points draw whole even in the corners; the curve's axes then run inside that margin.
// Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

class BasicCurveEditor : public DeclarativeUI::SmartComponent, public DraggablePoint::Owner
{
public:
    static constexpr int kDefaultPointSize = 50;
    static constexpr unsigned kDefaultMaxPoints = 32;

    BasicCurveEditor(const std::string& name, bool seqXAxisConstraint, bool firstXAxisFixed, bool lastXAxisFixed,
                     int gapSize);
    ~BasicCurveEditor() override;

    // Reads "seqxaxisconstraint", "firstxaxisfixed", "lastxaxisfixed", "handle-inset" (true
    // exactly for 1) and "gap-size" from the element's own attributes.
    static std::unique_ptr<BasicCurveEditor> Create(const XmlNode* node, const std::string& name);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;

    // Pixel position of the new point's centre; answers its place in x order.
    virtual int AddPoint(float x, float y);
    // The first and the last point stay.
    virtual void RemovePoint(int index);
    virtual void RebuildPaths();
    // Two points, at pixel (0, 1) and (1, 0) before the constraints.
    virtual void ResetPoints();

    // The stroke (one polyline, or with a gap above 0 one piece per segment, `gap` pixels short of
    // each point) and the closed area under it, through the point centres. False, with nothing
    // changed, when a gap leaves no piece. Shared with the older editors.
    static bool BuildCurvePaths(const std::vector<juce::Point<int>>& centres, int width, int height, int gap,
                                juce::Path& stroke, juce::Path& fill);
    // The glowing stroke and the gradient fill under it, sizes scaled by `scale`.
    static void PaintCurve(juce::Graphics& g, const juce::Path& stroke, const juce::Path& fill, juce::Colour colour,
                           float scale, int height);

    // Moves point i's centre to the nearest place between its neighbours and inside the editor.
    void ConstrainPoint(int index, int x, int y);
    void ConstrainAllPoints();

    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;

    // The margin a point's centre keeps from each edge: the outer edge of a hovered point's dot
    // (scaled with the points) with "handle-inset", else 0.
    int HandleInset() const;
    void SetHandleInset(bool inset) { mHandleInset = inset; }
    bool HasHandleInset() const { return mHandleInset; }
    // The pixel centre of the place (x from the left, y from the bottom, 0..1) on the curve's axes,
    // and the place of a pixel centre.
    juce::Point<int> PlaceToPixel(float x, float y) const;
    std::pair<float, float> PixelToPlace(juce::Point<int> centre) const;

    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    DraggablePoint& GetPoint(int index) { return *mPoints[static_cast<std::size_t>(index)]; }
    juce::Point<int> GetPointCentre(int index) const { return mPoints[static_cast<std::size_t>(index)]->GetCentre(); }
    int GetPointSize() const { return mPointSize; }
    int GetReferenceHeight() const { return mReferenceHeight; }
    // The point diameter at the current height.
    int ScaledPointSize() const;
    unsigned GetMaxPoints() const { return mMaxPoints; }
    void SetMaxPoints(unsigned count) { mMaxPoints = count; }
    const juce::Path& GetStrokePath() const { return mStrokePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    bool IsFirstXAxisFixed() const { return mFirstXAxisFixed; }
    bool IsLastXAxisFixed() const { return mLastXAxisFixed; }

protected:
    // Deletes every point (their components go with them).
    void ClearPoints();
    // The handle inset for points `pointSize` pixels across.
    int InsetFor(int pointSize) const;

    bool mSeqXAxisConstraint;
    bool mFirstXAxisFixed;
    bool mLastXAxisFixed;
    juce::Path mStrokePath;
    juce::Path mFillPath;
    int mReferenceHeight = 0;
    int mPointSize = 0;
    juce::Rectangle<int> mLastBounds;
    int mGapSize;
    int mDraggedPointIndex = -1;
    std::deque<std::unique_ptr<DraggablePoint>> mPoints;
    unsigned mMaxPoints = kDefaultMaxPoints;
    bool mHandleInset = false;
};

} // namespace Kestova::JuceKestovaLib
