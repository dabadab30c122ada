#pragma once

// The feedback feature: a second marker that shows a value the engine sends back, either one
// parameter value (single-value mode) or the values of a data parameter's window collected into a
// history whose lowest, highest and mean values the view draws as a range. An "assigned"
// parameter above 0.5 shows the feedback, at or below hides it. Message thread only.

#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"

#include <array>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// {minimum, maximum, mean, age of the minimum, age of the maximum}; -1 in the first three: no range.
using FeedbackRange = std::array<float, 5>;

class WithFeedback : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                        const ParametersAttributes& params);
    void UpdateViewFromModel(std::int32_t paramId);
    void Draw(juce::Graphics& g);
    void ShowHideFeedback(bool show);
    static void AddAttributes(AttributeTable& table);
    static std::int32_t ParseDataType(const std::string& text, const std::string& sliderName);

    // The values of the data window as the engine last sent them (float or byte / 255).
    std::vector<float> ReadWindow();
    const FeedbackRange& GetRange() const { return mRange; }
    const std::vector<float>& GetHistory() const { return mHistory; }
    bool IsFeedbackShown() const { return mShown; }

    bool mFeedbackReverse = false;
    bool mHideMainValue = false;
    std::uint32_t mSmoothWindow = 0;
    bool mOverModulation = false;
    std::int32_t mDataType = 0; // 0 float, 1 byte
    std::uint64_t mDataOffset = 0;
    std::uint64_t mActiveDataOffset = 0;
    std::uint64_t mDataSize = 0;
    std::uint64_t mHistorySize = 0;
    juce::Colour mFeedbackColor{0xFFFF0000u};
    bool mShown = true;
    std::int32_t mFeedbackIndex = -1;
    std::int32_t mAssignedIndex = -1;
    FeedbackRange mRange{};
    std::vector<float> mHistory;

protected:
    ~WithFeedback() = default;

private:
    std::int32_t FeedbackId() const;
    float SingleValue();
    void UpdateHistory();
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
