#pragma once

// The ADSR envelope editor ("adsrenvelope"): one delay-attack-decay-sustain-release envelope
// drawn as a poly-line with exponential curves through five points, four of which the user drags
// (point 0 is the start and never moves). A drag writes the envelope's time and level
// parameters, and every change of them, from anyone, moves the points. Several editors may lie
// on top of each other: a status (0 background, 1 faded, 2 highlighted, 3 editable) set through
// the slot "adsrenvelope_status" decides which one takes the mouse. Two feedback parameters of
// the engine show where the running envelope is. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"
#include "jucekestovalib/src/widgets/editors/IMouseBoundsScrollComp.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class ADSREnvelope : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlledWithParamList,
                     public DraggablePoint::Owner,
                     public IMouseBoundsScrollComp
{
public:
    // The parameter roles, in the order of the binding's role slots.
    enum Role : int
    {
        kAttack = 0,
        kDecay,
        kSustain,
        kRelease,
        kDelay,
        kAttackCurve,
        kDecayCurve,
        kReleaseCurve,
        kPeak,
        kInitialPeak,
        kReleaseLevel,
        kFeedbackPhase,
        kFeedbackPosition,
        kEditedPoint,
        kRoleCount
    };
    enum SustainStyle : int
    {
        kSustainNone = 0,
        kSustainImage = 1,
        kSustainLine = 2,
    };
    static constexpr int kPointCount = 5;
    static constexpr float kUnsetOffset = 3.4028235e38f;

    static const std::vector<std::string>& RoleNames();

    static std::unique_ptr<ADSREnvelope> Create(XmlNode* node, const std::string& name,
                                                DeclarativeUI::BuilderContext& context);
    ADSREnvelope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& boundIds, const std::vector<std::string>& boundRoles,
                 bool shiftDragEnabled);
    ~ADSREnvelope() override;

    void SetStatus(int status);
    int GetStatus() const { return mStatus; }
    void SetIndex(std::int32_t index) { mIndex = index; }
    std::int32_t GetIndex() const { return mIndex; }
    void SendLastPointPosition();
    // The new offset of a bound role from its parameter; true when it changed.
    bool ComputeRoleOffset(int role);
    void PlaceForRole(int role, bool onlyThis);
    int ConstrainDragX(int index, int x, bool shiftDrag) const;
    float GetRoleOffset(int role) const { return mRoleOffsets[static_cast<std::size_t>(role)]; }
    bool IsRoleBound(int role) const;
    DraggablePoint& GetPoint(int index) { return *mPoints[static_cast<std::size_t>(index)]; }
    juce::Point<int> Centre(int index) const { return mPoints[static_cast<std::size_t>(index)]->GetCentre(); }
    float GetSustainWidth() const { return mSustainWidth; }
    // The longest length of one time segment, in pixels.
    float SegmentLength() const;
    // With "handle-inset" the curve keeps this far from every edge, so that a handle at an end of
    // its travel (attack 0, sustain 0 or 1, the longest release) draws whole, hovered too; 0
    // without it (the curve then runs from edge to edge, its top half a handle under the edge).
    float Inset() const;
    // Where levels 1 and 0 sit.
    float CurveTop() const;
    float CurveBottom() const;
    // Where the running envelope is drawn; nothing when the engine reports no phase.
    std::optional<juce::Point<float>> PhaseMarkerCentre() const;
    // The drawn envelope: the same path the editor strokes.
    juce::Path BuildCurvePath() const;
    // Appends the exponential curve of amount `c` from the path's end to `to`.
    static void AddCurve(juce::Path& path, juce::Point<float> to, float c);

    void SetUsingRates(bool on) { mUsingRates = on; }
    void SetLinearTime(bool on) { mLinearTime = on; }
    void SetSustainStyle(int style) { mSustainStyle = style; }
    void SetSustainSize(float size) { mSustainSize = size; }
    void SetFakeCurve(float c) { mFakeCurve = c; }

    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    const AttributeTable& GetAttributes() const override;

    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointReleased(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointEntered(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    float GetZoomExtent() override;
    // The message line names what the point under the mouse sets (its time), or what the drag
    // moves most (its time or its level); away from the points, the binding's first parameter.
    void GetTooltipTexts(std::vector<DeclarativeUI::TooltipRecord>& records) override;
    int GetMessagePoint() const { return mMessagePoint; }
    DraggablePoint* GetDraggedComponent(int index) override;

private:
    DeclarativeUI::IParameterController* ControllerOfRole(int role);
    const DeclarativeUI::IParameterController* ControllerOfRole(int role) const;
    std::int32_t IdOfRole(int role) const;
    // Writes a role's parameter and tells whoever listens to "ParameterValueChangedWithParamId".
    void WriteRole(int role, float value, bool refresh);
    int OffsetPixels(int role) const;
    // Where the segment after point `index` (1 to 3) starts: the next point, or for the decay
    // point with a sustain line the plateau's start.
    int NextBoundary(int index) const;
    float CurveAmount(int role, bool fakeWhenUnbound) const;
    // The parameter roles a press on point `index` may write (its gesture brackets them).
    std::vector<int> RolesOfPoint(int index) const;
    juce::Colour CurveColour() const;
    int Segments() const { return mHasDelay ? 4 : 3; }

    int mStatus = 3;
    juce::Colour mDefaultColour{0x4C6551D0u};
    juce::Colour mHighlightColour{0x0000A8FFu};
    bool mDrawGlow = true;
    bool mFillBelow = true;
    bool mPrettyAlpha = true;
    float mFakeCurve = 0.0f;
    std::int32_t mIndex = -1;
    int mReferenceHeight = 1;
    float mAnchorX = 0.0f;
    std::array<float, kRoleCount> mRoleOffsets{};
    std::array<std::unique_ptr<DraggablePoint>, kPointCount> mPoints;
    bool mUsingRates = false;
    bool mLinearTime = true;
    bool mHasDelay = false;
    int mSustainStyle = kSustainNone;
    float mSustainSize = 0.0f;
    float mSustainWidth = 0.0f;
    bool mShiftDragEnabled = false;
    bool mHandleInset = false;
    std::vector<int> mGestureRoles;
    int mMessagePoint = -1;
    int mMessageRole = -1;
    int mPressCentreX = 0;
    int mPressCentreY = 0;
    DeclarativeUI::Signal<void(double)> mSendLastPtPosition;
};

} // namespace Kestova::JuceKestovaLib
