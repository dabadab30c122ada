#pragma once

// The multi-segment editor with a loop ("loopablemultisegment"): two points of the curve are its
// loop start and its loop end (the sustain point), both parameters ("Loop Start", "Sustain
// Point", found by title like the other roles). While "Display Sust Point" is on, two pins stand
// on those points and drag from point to point, and the span between them is shaded; while it is
// off only the sustain point is marked (it draws the point image) and a double click on a point
// makes it the sustain point. The loop indices follow points added and removed. Message thread.

#include "jucekestovalib/src/widgets/editors/BasicMultiPointEnvelopEditor.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class LoopableMultipointEnvelopEditor : public BasicMultiPointEnvelopEditor
{
public:
    // A loop marker: dragged, it moves to the point nearest its would-be edge.
    class LooperPin : public DeclarativeUI::SmartComponent
    {
    public:
        LooperPin(const std::string& name, int index, LoopableMultipointEnvelopEditor& editor);
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;

    private:
        int mPinIndex;
        LoopableMultipointEnvelopEditor& mEditor;
        int mPressX = 0;
        int mPressY = 0;
    };

    LoopableMultipointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                    const std::vector<std::uint32_t>& paramIds);
    ~LoopableMultipointEnvelopEditor() override;

    static std::unique_ptr<LoopableMultipointEnvelopEditor> Create(XmlNode* element, const std::string& name,
                                                                   DeclarativeUI::BuilderContext& context,
                                                                   IUndoSystem* undo);

    void UpdateAfterChildrenLoading() override;
    void PaintDebugFrame(juce::Graphics& g) override;
    void UpdateLayout() override;
    int AddPoint(int x, int y, float curveBefore, float curveAfter, bool commit) override;
    void RemovePoint(int index, bool commit) override;
    void ReadAttributes(const DeclarativeUI::ParametersAttributes& parameters, XmlNode* node,
                        DeclarativeUI::BuilderContext& context) override;
    void SetPointCount(int count) override;
    void EmitPointMoved(int index) override;
    void SetStatus(int status) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    virtual void LoopEndChanged();
    virtual void SetSustainPoint(int index, bool notify);
    void SetLoopShown(bool on);
    void MovePin(int pin, juce::Point<int> position);
    void PlacePin(int pin);

    int GetLoopStart() const { return mLoopPoints[0]; }
    int GetLoopEnd() const { return mLoopPoints[1]; }
    bool IsLoopShown() const { return mLoopShown; }
    bool SustainNeedsLoop() const { return mSustainNeedsLoop; }
    LooperPin& GetPin(int pin) { return *mPins[static_cast<std::size_t>(pin)]; }
    int GetDraggedPin() const { return mDraggedPin; }
    void SetDraggedPin(int pin) { mDraggedPin = pin; }

private:
    int AddPointAndFollow(int x, int y, float curveBefore, float curveAfter, bool commit);
    void RemovePointAndFollow(int index, bool commit);
    int LoopCentre(int index) const { return index >= 0 && index < mCount ? CentreX(index) : -1; }
    void WriteLoopStart() { WriteAt(mLoopStartPos, PointIndexValue(mLoopPoints[0])); }
    void WriteSustain(int index) { WriteAt(mSustainPos, PointIndexValue(index)); }
    void TakeSegmentColour(DraggablePoint& point);

    std::array<std::unique_ptr<LooperPin>, 2> mPins;
    int mDraggedPin = -1;
    // List positions of the three loop parameters (they survive a block switch).
    std::int32_t mLoopStartPos = -1;
    std::int32_t mSustainPos = -1;
    std::int32_t mDisplaySustPos = -1;
    std::array<int, 2> mLoopPoints{0, 1};
    bool mLoopShown = false;
    // "sustain-needs-loop": the sustain point counts only with the loop shown (a function whose
    // engine ignores its loop end while the range is off): without it no point is marked and a
    // double click makes none the sustain point.
    bool mSustainNeedsLoop = false;
    bool mSupportEmptyLoop = false;
    float mPinSize = 0.07f;
    juce::Colour mPinColour{0x00000000u};
    juce::Colour mLoopColour{0x00000000u};
};

} // namespace Kestova::JuceKestovaLib
