#pragma once

// The note curve editor ("notecurveeditor"): a breakpoint curve of up to 32 bendable points over
// the 128 MIDI notes, drawn over an octave grid labelled "C-2" to "C8", with the notes being
// played shown as fading glows (60 ms ticks). The whole curve is one data parameter (the 384-byte
// NoteCurveData block); with "send-to-processor" the editor also renders the curve into 128
// values, one per note, for the engine (a 512-byte block). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/widgets/editors/IMultiPointEnvelopeEditor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class NoteCurveEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kNotes = 128;
    static constexpr int kMaxCurvePoints = 32;
    static constexpr std::size_t kCurveBytes = 384;
    static constexpr std::size_t kProcessorBytes = 512;
    static constexpr int kActivityTicks = 20;
    static constexpr int kTickMs = 60;

    // Little-endian on the platforms the plug-in runs on; y runs from 0 at the top to 1 at the
    // bottom, each curve is a segment's bend.
    struct NoteCurveData
    {
        std::int32_t count = 0;
        float x[kMaxCurvePoints] = {};
        float y[kMaxCurvePoints] = {};
        float curve[kMaxCurvePoints - 1] = {};
    };
    static_assert(sizeof(NoteCurveData) == kCurveBytes);

    NoteCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& paramIds);
    ~NoteCurveEditor() override;

    static std::unique_ptr<NoteCurveEditor> Create(XmlNode* element, const std::string& name,
                                                   DeclarativeUI::BuilderContext& context);

    // Takes a curve block; false (and logged) when it was damaged: a short block is refused,
    // a count below 2 becomes 2, a count above the editor's points is cut, values out of range
    // are brought into range.
    bool ConsumeGuiData(const std::vector<std::uint8_t>& block);
    // The 128 note values of the curve as drawn now (1 at the top, 0 at the bottom).
    std::array<float, kNotes> RenderNoteValues();
    const NoteCurveData& GetCurve() const { return mCurve; }
    int GetNoteActivity(int note) const { return mNoteActivity[static_cast<std::size_t>(note)]; }

    int GetModelPointCount() override { return mCurve.count; }
    float GetModelPointX(int index) override;
    float GetModelPointY(int index) override;
    float GetModelSegmentCurve(int index) override;
    float PixelToX(int x, int segment) override;
    float PixelToY(int y) override;
    int XToPixel(int index) override;
    int YToPixel(int index) override;
    void PushPointToModel(int) override { PushAllToModel(0); }
    void PushPointCountToModel() override {}
    void PushSegmentCurveToModel(int) override { PushAllToModel(0); }
    void ReadAttributes(const DeclarativeUI::ParametersAttributes& parameters, XmlNode* node,
                        DeclarativeUI::BuilderContext& context) override;
    void EmitPointMoved(int index) override;
    void PushAllToModel(int fromIndex) override;
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintContent(juce::Graphics& g) override;
    void timerCallback() override;

private:
    DeclarativeUI::IParameterController* ControllerOf(std::uint32_t id) const;
    // The curve block from the editor's points, segments and count.
    NoteCurveData BlockFromEditor();
    // Copies a checked block into the curve; false when it had to be mended.
    bool TakeBlock(const std::vector<std::uint8_t>& block);

    NoteCurveData mCurve;
    std::vector<std::uint32_t> mNoteParams;
    std::uint32_t mCurveParam = 0;
    std::uint32_t mProcessorParam = 0;
    std::array<int, kNotes> mNoteActivity{};
    std::array<int, kNotes> mNoteLevel{};
    bool mSendToProcessor = true;
};

} // namespace Kestova::JuceKestovaLib
