#pragma once

// The older curve editors: the basic one, whose points are plain child components placed by
// their top-left corners inside the area that keeps a whole point visible, and the velocity one
// bound to the same parameters as the velocity curve editor but writing them unrounded. A press
// on the empty area adds a point that must be pressed again to be dragged. They draw the curve as
// the basic curve editor does. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class DeprecatedBasicCurveEditor : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kDefaultPointSize = 40;

    class DeprecatedBasicPoint : public DeclarativeUI::SmartComponent
    {
    public:
        DeprecatedBasicPoint(const std::string& name, DeprecatedBasicCurveEditor* editor, int index);
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void PaintContent(juce::Graphics& g) override;

        DeprecatedBasicCurveEditor* mEditor;
        int mIndex;
        juce::Point<int> mPressTopLeft;
        bool mPressed = false;
    };

    DeprecatedBasicCurveEditor(const std::string& name, bool seqXAxisConstraint, bool firstXAxisFixed,
                               bool lastXAxisFixed, int gapSize);
    ~DeprecatedBasicCurveEditor() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;

    virtual void PointDragged(int index, juce::Point<int> position);
    virtual void PointPressed(int index, const juce::MouseEvent& e);
    // Normalised position of the point's top-left corner inside the area that keeps it whole.
    virtual void AddPoint(float u, float v);
    virtual void RemovePoint(int index);
    virtual void RebuildPaths();
    // Bottom-left and top-right.
    virtual void ResetPoints();

    void ConstrainPoint(int index, int x, int y);
    void ConstrainAllPoints();

    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    DeprecatedBasicPoint& GetPoint(int index) { return *mPoints[static_cast<std::size_t>(index)]; }
    juce::Point<int> TopLeft(int index) const { return mPoints[static_cast<std::size_t>(index)]->getPosition(); }
    // The point diameter at the current height.
    int ScaledPointSize() const;
    juce::Point<int> TopLeftOf(float u, float v) const;
    unsigned GetMaxPoints() const { return mMaxPoints; }
    void SetMaxPoints(unsigned count) { mMaxPoints = count; }

    // Set when a press adds a point; whoever loads a stored curve clears it.
    bool mModified = true;

protected:
    void ClearPoints();
    juce::Point<int> CentreOf(int index) const;

    bool mSeqXAxisConstraint;
    bool mFirstXAxisFixed;
    bool mLastXAxisFixed;
    juce::Path mStrokePath;
    juce::Path mFillPath;
    int mReferenceHeight = 0;
    int mPointSize = 0;
    juce::Rectangle<int> mLastBounds;
    int mGapSize;
    std::vector<std::unique_ptr<DeprecatedBasicPoint>> mPoints;
    unsigned mMaxPoints = 32;
};

class DeprecatedVelocityCurveEditor : public DeprecatedBasicCurveEditor,
                                      public DeclarativeUI::IViewControlled,
                                      public juce::Timer
{
public:
    static constexpr int kVelocities = 128;
    static constexpr int kFadeSteps = 20;
    static constexpr int kTickMs = 60;

    // Parameters as the velocity curve editor's: 128 velocity reports, the point count, x and y
    // pairs. Throws CException "Velocity curve editor - Wrong number of curve parameters".
    DeprecatedVelocityCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<std::uint32_t>& paramIds, bool seqXAxisConstraint,
                                  bool firstXAxisFixed, bool lastXAxisFixed, int gapSize);
    ~DeprecatedVelocityCurveEditor() override;

    static std::unique_ptr<DeprecatedVelocityCurveEditor> Create(XmlNode* node, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void PointDragged(int index, juce::Point<int> position) override;
    void PointPressed(int index, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    // (x, y) of each point: x from the left, y from the bottom, fractions of the area that keeps
    // a point whole.
    std::vector<std::pair<float, float>> GetCurvePoints() const;
    // Replaces the points (limited to 0..1); writes no parameter. More than the editor holds:
    // CException "Velocity curve editor - Trying to load too many points", nothing changed.
    void SetCurvePoints(const std::vector<std::pair<float, float>>& points);
    // Writes the count (count / M) and every point, unrounded.
    void PushCurveToParameters();
    int GetVelocityAge(int slot) const { return mVelocityAges[static_cast<std::size_t>(slot)]; }

private:
    DeclarativeUI::IParameterController* ControllerOf(std::uint32_t id);
    float ValueOf(std::uint32_t id);

    std::vector<std::uint32_t> mVelocityParamIds;
    std::uint32_t mPointCountParamId = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mCurvePointParamIds;
    std::array<int, kVelocities> mVelocityAges{};
    std::array<float, kVelocities> mVelocityValues{};
};

} // namespace Kestova::JuceKestovaLib
