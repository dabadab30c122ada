#pragma once

// The curve editor ("curve-editor"): the small curve view with drawing. A tool chosen through
// the "SetActive" slot draws into the curve with the mouse: 0 freehand, 1 line, 2 exponential,
// 3 sine, 4 noise, 5 square, 6 flatten (7: an exponential stroke just released). Line to square
// preview their stroke in a work buffer and commit it at the release; freehand and flatten write
// as they go. "Undo" and "Redo" step through whole curve blocks. While a widget laid over it
// holds the gesture (IDrawableComponent's flag cleared) its drags and releases change nothing.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IDrawableComponent.h"
#include "jucekestovalib/src/widgets/editors/CurveSmallView.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class CurveEditor : public CurveSmallView, public DeclarativeUI::IDrawableComponent
{
public:
    enum Tool : int
    {
        kFreehand = 0,
        kLine = 1,
        kExponential = 2,
        kSine = 3,
        kNoise = 4,
        kSquare = 5,
        kFlatten = 6,
        kAfterExponential = 7,
    };

    struct Attributes
    {
        juce::Colour colour{0xFFFFFFFFu};
        float glowSize = 1.0f;
        float alphaValue = 1.0f;
    };

    static std::unique_ptr<CurveEditor> Create(XmlNode* node, const std::string& name,
                                               DeclarativeUI::BuilderContext& context);
    CurveEditor(const std::string& name, const std::vector<std::uint32_t>& paramIds,
                const std::vector<std::string>& titles, const Attributes& attributes,
                DeclarativeUI::IParameterControllerGenerator* generator);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void SetTool(int tool) { mTool = tool; }
    int GetTool() const { return mTool; }
    void Undo();
    void Redo();
    std::size_t GetUndoDepth() const { return mUndoStack.size(); }
    std::size_t GetRedoDepth() const { return mRedoStack.size(); }
    const std::vector<float>& GetWorkBuffer() const { return mWorkBuffer; }

    // Writes a straight line from (x0, y0) to (x1, y1) (normalised) into `values`.
    void DrawLine(std::vector<float>& values, float x0, float y0, float x1, float y1) const;
    // The normalised position of a mouse pixel.
    juce::Point<float> Normalised(juce::Point<int> pixel) const;

private:
    void ApplyTool(float x, float y);
    void RecordUndoState();
    void RebuildEditorPaths();
    int SampleIndex(float x) const;
    void StoreCurve(const std::vector<float>& curve, bool notify);

    float mGlowSize;
    float mAlphaValue;
    juce::Path mAreaPath;
    juce::Path mSelectionPath;
    int mTool = kFreehand;
    float mExponentCurvature = 1.0f;
    juce::Colour mSelectionColour{0xFFFF00FFu};
    bool mWorkBufferActive = false;
    bool mCommittedDuringDrag = false;
    bool mUndoRedoInProgress = false;
    juce::Point<float> mLastMouse;
    juce::Point<float> mPressPosition;
    std::vector<float> mWorkBuffer;
    std::deque<std::vector<float>> mUndoStack;
    std::deque<std::vector<float>> mRedoStack;
    float mSelection[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // start x, end x, y at start, y at end
    std::int32_t mNoiseSeed = 0;
    bool mInitialised = false;
};

} // namespace Kestova::JuceKestovaLib
