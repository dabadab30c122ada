#pragma once

// The multi-segment envelope editor of GUI XML ("multisegment"), with which the user draws a
// function generator's curve: the multi-point base bound to one parameter per coordinate. Point
// i's X and Y are list positions 2i and 2i + 1, segment j's curve position 2N + j (with
// "has-tension"); the other roles (number of points, edited point, bipolar, linking, snapping,
// playback phase, randomness ...) are found by words in the titles the GUI XML gives the
// parameters. It adds a snapping grid with magnetism, linked and zeroed ends, a four-state
// display status for stacked editors and a marker that follows the engine's playback position.
// Adding or removing a point is one undo step. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/widgets/editors/IMultiPointEnvelopeEditor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

class IUndoSystem;

class BasicMultiPointEnvelopEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled
{
public:
    // The segment of an editor without tension: it neither draws nor takes the mouse.
    class NotBendableSegment : public BendableSegment
    {
    public:
        using BendableSegment::BendableSegment;
        void mouseEnter(const juce::MouseEvent&) override {}
        void mouseExit(const juce::MouseEvent&) override {}
        void mouseDown(const juce::MouseEvent&) override {}
        void mouseDrag(const juce::MouseEvent&) override {}
        void mouseUp(const juce::MouseEvent&) override {}
        void mouseDoubleClick(const juce::MouseEvent&) override {}
        void PaintContent(juce::Graphics&) override {}
    };

    BasicMultiPointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& paramIds);
    ~BasicMultiPointEnvelopEditor() override;

    // Widget factory entry of "multisegment": the parameter list, construction, then
    // ReadAttributes. `undo` (may be null) takes one step per added or removed point.
    static std::unique_ptr<BasicMultiPointEnvelopEditor> Create(XmlNode* element, const std::string& name,
                                                                DeclarativeUI::BuilderContext& context,
                                                                IUndoSystem* undo);

    void SetUndoSystem(IUndoSystem* undo) { mUndo = undo; }

    // ---- The model ---------------------------------------------------------------------------------
    int GetModelPointCount() override;
    float GetModelPointX(int index) override;
    float GetModelPointY(int index) override;
    float GetModelSegmentCurve(int index) override;
    float GetModelRandomnessX(int index) override;
    float GetModelRandomnessY(int index) override;
    float PixelToX(int x, int segment) override;
    float PixelToY(int y) override;
    int XToPixel(int index) override;
    int YToPixel(int index) override;
    void PushPointToModel(int index) override;
    void PushPointCountToModel() override;
    void PushSegmentCurveToModel(int index) override;
    void PushRandomnessToModel(int index) override;
    void OnPointAdded(int index) override;
    void OnPointRemoved(int index) override;
    void CommitPointAdded(int index) override;
    void CommitPointRemoved(int index) override;
    bool CanRemoveLastPoint() override;
    void MovePoint(int x, int y, int index, bool pushToModel, bool shiftHeld) override;
    void SetBipolar(bool on) override;
    void ReadAttributes(const DeclarativeUI::ParametersAttributes& parameters, XmlNode* node,
                        DeclarativeUI::BuilderContext& context) override;
    void SelectPoint(int index, bool notify) override;
    std::unique_ptr<BendableSegment> CreateSegment(const std::string& name, int index) override;
    int ConstrainX(int index, int x, bool shiftHeld) override;
    int ConstrainY(int index, int y) override;
    void UpdateCurveFromSegment(int index) override;
    void UpdatePointPosition(int index) override;
    void EmitPointMoved(int index) override;
    void PointPressed(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointReleased(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    // A press that adds a point and the drag that follows it are one undo step.
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // The message line tells of the selected point (the hovered or dragged one): its level.
    void GetTooltipTexts(std::vector<DeclarativeUI::TooltipRecord>& records) override;
    void PaintContent(juce::Graphics& g) override;

    virtual float GetXFromParam(std::int32_t paramId);
    virtual float GetYFromParam(std::int32_t paramId);
    virtual void InitParamIndices();
    virtual void SetStatus(int status);
    virtual void SendLastPointPosition();

    void PushEditedPointToModel();
    void PushEditedXToModel();
    void PushEditedYToModel();
    juce::Rectangle<float> GetPhaseMarkerBounds();

    // ---- What tests read ---------------------------------------------------------------------------
    int GetStatus() const { return mStatus; }
    int GetGridColumns() const { return mGridColumns; }
    int GetGridRows() const { return mGridRows; }
    bool IsSnapping() const { return mSnapToGrid; }
    std::int64_t GetPhasePoint() const { return mPhasePoint; }
    float GetPhaseFraction() const { return mPhaseFraction; }
    std::int32_t GetRolePosition(const std::string& role) const;

protected:
    // The parameter id of a list position (-1 when none), its value, its write.
    std::int32_t IdAt(std::int32_t position) const;
    DeclarativeUI::IParameterController* ControllerAt(std::int32_t position) const;
    float ValueAt(std::int32_t position) const;
    void WriteAt(std::int32_t position, float value);
    std::int32_t DiscreteAt(std::int32_t position) const;
    // The discrete write of a count-like role: index / (N - 1).
    float PointIndexValue(int index) const;
    float Snapped(int pixel, int size, int cells) const;
    void Commit(const char* what, int index, bool added);
    bool mPressStepOpen = false; // the step of a press that added a point, open until the release
    // Opens the undo step named after the editor and `what` (" : Adding Point") when there is an
    // undo system that is in no step and not undoing; answers whether it did. EndStep(true)
    // closes it.
    bool BeginStep(const char* what);
    void EndStep(bool began);
    bool IsVisibleOnScreen() { return isShowing(); }

    float mMagnetism = 0.2f;
    std::vector<std::pair<std::int32_t, std::int32_t>> mPointParamIdx;
    std::vector<std::int32_t> mCurveParamIdx;
    std::vector<std::int32_t> mRandomParamIdx;
    std::int32_t mLastActivePointParamIdx = -1;
    std::int32_t mEditedPointParamIdx = -1;
    std::int32_t mEditedXParamIdx = -1;
    std::int32_t mEditedYParamIdx = -1;
    std::int32_t mBipolarParamIdx = -1;
    std::int32_t mAddedPointParamIdx = -1;
    std::int32_t mRemovedPointParamIdx = -1;
    std::int32_t mLinkParamIdx = -1;
    bool mInvertLinkParam = false;
    std::int32_t mSnapParamIdx = -1;
    std::int32_t mPhaseFractionParamIdx = -1;
    std::int32_t mPhasePointParamIdx = -1;
    // Optional: the function's on switch (title "Enabled"); while it is off the phase marker is
    // hidden and the engine's reports of a free-running curve draw nothing.
    std::int32_t mEnabledParamIdx = -1;
    std::int64_t mPhasePoint = 0;
    float mPhaseFraction = 0.0f;
    bool mLinkFirstLast = false;
    bool mZeroFirstLast = false;
    bool mSnapToGrid = false;
    int mGridColumns = -1;
    int mGridRows = -1;
    bool mDisplayGrid = true;
    bool mZeroLastY = false;
    bool mUpdatingParamBlock = false;
    int mIndex = 1;
    int mStatus = 3;
    bool mHasTension = true;
    juce::Colour mSavedSegmentColour{0x00FFFFFFu};
    juce::Colour mDisplayColour{0x00FFFFFFu};
    juce::Colour mHighlightColour{0x00FFFFFFu};
    DeclarativeUI::Signal<void(double)> mSendLastPtPosition;
    IUndoSystem* mUndo = nullptr;
};

} // namespace Kestova::JuceKestovaLib
