#pragma once

// FeedbackTracer ("feedbacktracer"): the recent history of a value fed back through one data
// parameter (a modulation source's output), drawn as a curve scrolling from right to left over
// horizontal graduations. Each parameter update brings a block of new samples (floats, or bytes
// read as 0..1); the history keeps the last "feedback-history-size" of them as a polyline whose
// vertices fold consecutive samples that continue the last segment's slope (within 8 % plus
// 0.001, at most 8 samples a vertex). A full history that stays flat is not redrawn.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class FeedbackTracer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct HistoryVertex
    {
        float count = 0.0f; // samples since the previous vertex
        float value = 0.0f;
    };

    FeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::uint32_t paramId);
    ~FeedbackTracer() override;

    static std::unique_ptr<FeedbackTracer> Create(XmlNode* node, const std::string& name,
                                                  DeclarativeUI::BuilderContext& context);

    bool CreateSlot(const std::string& name) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId) override;

    // Appends a block of samples as a parameter update does (the folding, the trimming to the
    // history size and the flatness check); true when it asked for a repaint.
    bool AppendSamples(const std::vector<float>& samples);
    // The samples a data value carries: one per byte (÷ 255) with byte data, else whole floats.
    std::vector<float> SamplesOf(const std::vector<std::uint8_t>& bytes) const;

    void SetHistorySize(std::uint64_t size) { mHistorySize = size; }
    void SetByteData(bool on) { mByteData = on; }
    void SetShown(bool shown);
    void SetBipolar(bool on);

    const std::deque<HistoryVertex>& GetHistory() const { return mHistory; }
    std::uint64_t GetTotal() const { return mTotal; }
    std::uint64_t GetHistorySize() const { return mHistorySize; }
    float GetFlatValue() const { return mFlatValue; }
    bool IsShown() const { return mShown; }
    bool IsBipolar() const { return mBipolar; }
    bool IsByteData() const { return mByteData; }
    juce::Colour GetFeedbackColour() const { return mFeedbackColour; }
    float GetLineThickness() const { return mLineThickness; }
    std::uint64_t GetRepaintCount() const { return mRepaints; }
    // The history as values at each sample position, oldest first (the polyline read back).
    std::vector<float> Expand() const;
    // The curve's points in pixels, as painted.
    std::vector<juce::Point<float>> CurvePoints() const;
    // The plot's height of a value (before the margin): the upper half of the range when unipolar.
    float Y(float value) const;

private:
    void TrimFront(double excess);
    void ClearHistory();
    void Repaint();

    juce::Colour mFeedbackColour{0xFFFF0000u};
    juce::Colour mCentreColour{0x00FFFFFFu};
    juce::Colour mGraduationColour{0x00FFFFFFu};
    float mLineThickness = 1.0f;
    bool mByteData = false;
    std::uint64_t mTotal = 0;
    std::deque<HistoryVertex> mHistory;
    std::uint64_t mHistorySize = 0;
    float mFlatValue = -1.0f;
    bool mPretty = true;
    bool mBipolar = false;
    bool mShown = true;
    bool mWithAlpha = false;
    bool mGraduationGradient = false;
    std::uint64_t mRepaints = 0;
};

} // namespace Kestova::JuceKestovaLib
