/*
 * Keeps and paints a second marker for a value that comes back from a parameter. ReadAttributes
 * finds the parameter and fixes the data window; UpdateViewFromModel then reacts to changes, and
 * Draw paints from what it stored. A history size of 0 selects single-value mode, where only the
 * mean slot of mRange is used; otherwise UpdateHistory condenses the collected values into the
 * whole range. A mean of -1 marks a range that has not been computed. ShowHideFeedback gates both
 * the collecting and the painting of the history.
 */
#include "jucekestovalib/src/widgets/sliders/FeedbackFeature.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/sliders/FeatureSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// NaN counts as unchanged, so a NaN reading neither triggers a repaint nor replaces the stored
// value.
bool SameOrNaN(float a, float b) { return a == b || std::isnan(a) || std::isnan(b); }

} // namespace

// Serves both loading and the run-time attribute. The match is exact, and an unknown word throws
// with the slider's name in the message.
std::int32_t WithFeedback::ParseDataType(const std::string& text, const std::string& sliderName)
{
    if (text == "float")
        return 0;
    if (text == "byte")
        return 1;
    KESTOVA_THROW(sliderName + ": feedback-data-type unknown: " + text);
}

void WithFeedback::ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                                  const ParametersAttributes& params)
{
    ISlider& slider = GetSlider();
    const FeatureReader read(node, context);
    // Passing the member as the default keeps its present value when the attribute is absent.
    mFeedbackColor = read.Colour("feedback-color", mFeedbackColor);
    mOverModulation = read.Flag("feedback-over-modulation", mOverModulation);
    mFeedbackReverse = read.Flag("feedback-reverse", mFeedbackReverse);
    mHideMainValue = read.Flag("feedback-hide-main-param", mHideMainValue);
    // Both indices are -1 when the slider has no such parameter, and later code tests for that
    // before using them.
    mFeedbackIndex = params.HasValue("feedback");
    mAssignedIndex = params.HasValue("assigned");
    mSmoothWindow = static_cast<std::uint32_t>(read.Unsigned("feedback-smooth-window", mSmoothWindow));
    mDataType = ParseDataType(read.Text("feedback-data-type", "float"), sliderName);
    mDataOffset = read.Unsigned("feedback-data-offset", 0);
    // The size check below and ReadWindow work with this copy, not with mDataOffset.
    mActiveDataOffset = mDataOffset;
    mDataSize = read.Unsigned("feedback-data-size", 0);
    // Floats take 4 bytes each. A window of 10 bytes would decode to two floats and drop the last
    // 2 bytes, so it is refused.
    if (mDataType == 0 && mDataSize % 4 != 0)
        KESTOVA_THROW(sliderName + ": feedback-data-size must be a multiple of 4 for float data-type. Got " +
                      std::to_string(mDataSize) + " bytes.");
    mHistorySize = read.Unsigned("feedback-history-size", 0);
    if (mFeedbackIndex != -1) {
        IParameterController& controller = slider.GetParameterController(FeedbackId());
        if (controller.IsData()) {
            const std::uint64_t n = controller.GetData().size();
            // Runs before the defaults are filled in: with no size given, an offset beyond n
            // throws here, before the unsigned n - offset could wrap.
            if (mActiveDataOffset + mDataSize > n)
                KESTOVA_THROW(sliderName + ": bad data size. Param has size " + std::to_string(n) +
                              ", feedback-data-offset is " + std::to_string(mActiveDataOffset) +
                              ", feedback-data-size is " + std::to_string(mDataSize) + "(total: " +
                              std::to_string(mActiveDataOffset + mDataSize) + ").");
            // Zero means "the rest of the block" for both sizes. With n = 64 and an offset of 16,
            // each becomes 48; for float data that is 12 values per window and a history of 48
            // values, thus four windows.
            if (mHistorySize == 0)
                mHistorySize = n - mActiveDataOffset;
            if (mDataSize == 0)
                mDataSize = n - mActiveDataOffset;
        }
    }
    // The -1 entries make Draw fall back to the newest window value until a first history range
    // exists.
    mRange = {-1.0f, -1.0f, -1.0f, 0.0f, 0.0f};
    // Any value above 0 shows the feedback. The slot repaints even when ShowHideFeedback returns
    // early because nothing changed.
    slider.RegisterSlot<void(int)>("ShowHideFeedback", [this](int v) {
        ShowHideFeedback(v > 0);
        GetSlider().repaint();
    });
}

// Needs a valid mFeedbackIndex; the callers in this class check for -1 first.
std::int32_t WithFeedback::FeedbackId() const { return GetSlider().GetParamIdFromIdx(mFeedbackIndex); }

std::vector<float> WithFeedback::ReadWindow()
{
    IParameterController& controller = GetSlider().GetParameterController(FeedbackId());
    std::vector<std::uint8_t> bytes;
    if (controller.IsData()) {
        bytes = controller.GetData();
    } else {
        // The float's raw bytes take the place of a data block, so one decoding path serves both
        // kinds of parameter.
        const float value = controller.GetValue();
        bytes.resize(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
    }
    if (mActiveDataOffset + mDataSize <= bytes.size()) {
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(mActiveDataOffset);
        bytes.assign(begin, begin + static_cast<std::ptrdiff_t>(mDataSize));
    }
    if (mDataType == 0)
        return FloatsOf(bytes);
    std::vector<float> values;
    values.reserve(bytes.size());
    // Scales 0..255 to 0..1; a byte of 128 gives about 0.502.
    for (const std::uint8_t byte : bytes)
        values.push_back(static_cast<float>(byte) * 0.003921569f);
    return values;
}

// The slider's own reversal and the feedback's cancel out when both are set: 0.3 becomes 0.7, then
// 0.3 again.
float WithFeedback::SingleValue()
{
    ISlider& slider = GetSlider();
    float v = slider.GetParameterController(FeedbackId()).GetValue();
    if (slider.mReverse)
        v = 1.0f - v;
    return mFeedbackReverse ? 1.0f - v : v;
}

// Called only with a history size above 0, which the division by limit relies on.
void WithFeedback::UpdateHistory()
{
    const std::vector<float> window = ReadWindow();
    const std::size_t limit = static_cast<std::size_t>(mHistorySize);
    // Only the newest `limit` values are kept, also when one window brings more than that.
    const std::size_t incoming = std::min(window.size(), limit);
    // Makes room by dropping the oldest values. With a limit of 4, three stored values and two
    // incoming, keep is 2, so one is erased and the history is full again. Since incoming never
    // exceeds limit, the subtraction cannot wrap.
    const std::size_t keep = std::min(mHistory.size(), limit - incoming);
    mHistory.erase(mHistory.begin(), mHistory.begin() + static_cast<std::ptrdiff_t>(mHistory.size() - keep));
    mHistory.insert(mHistory.end(), window.end() - static_cast<std::ptrdiff_t>(incoming), window.end());

    FeedbackRange range{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const std::size_t count = mHistory.size();
    if (count > 0) {
        float minimum = 1.0f;
        float maximum = 0.0f;
        // An extreme no value passes (a minimum of 1, a maximum of 0) stays at the oldest slot.
        std::size_t minIndex = 0;
        std::size_t maxIndex = 0;
        // Newest first, so that among equal extremes the newest wins.
        for (std::size_t k = count; k-- > 0;) {
            if (mHistory[k] < minimum) {
                minimum = mHistory[k];
                minIndex = k;
            }
            if (mHistory[k] > maximum) {
                maximum = mHistory[k];
                maxIndex = k;
            }
        }
        // Counts the slots not filled yet, so that positions are measured from the right end. With
        // a limit of 4 and three values, empty is 1: the newest (index 2) lands at (1 + 1 + 2) / 4
        // = 1 and the oldest at 0.5.
        const auto empty = static_cast<float>(static_cast<std::int32_t>(limit) - static_cast<std::int32_t>(count));
        const float step = 1.0f / static_cast<float>(limit);
        float sum = 0.0f;
        // The mean covers the newest mSmoothWindow values, or the whole history when that is 0 or
        // more than are stored. A window of 2 over 0.2, 0.4, 0.6 gives 0.5.
        const std::size_t w = mSmoothWindow != 0 && count >= mSmoothWindow ? mSmoothWindow : count;
        for (std::size_t k = count - w; k < count; ++k)
            sum += mHistory[k];
        range = {minimum, maximum, sum / static_cast<float>(w), (empty + 1.0f + static_cast<float>(minIndex)) * step,
                 (empty + 1.0f + static_cast<float>(maxIndex)) * step};
        // Mirrored, the lowest value becomes the highest: ends and ages swap so the range stays ordered.
        if (mFeedbackReverse)
            range = {1.0f - range[1], 1.0f - range[0], 1.0f - range[2], range[4], range[3]};
    }
    // Comparing bytes avoids repainting an unchanged range, even one holding NaN, which == would
    // always report as different.
    if (std::memcmp(range.data(), mRange.data(), sizeof range) != 0) {
        const FeedbackRange old = mRange;
        mRange = range;
        GetSlider().RepaintSecondaryChange(old.data(), mRange.data());
    }
}

// The two tests are independent, so one parameter may act as both feedback and switch.
void WithFeedback::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    if (mFeedbackIndex != -1 && paramId == FeedbackId()) {
        if (mHistorySize == 0) {
            const float v = SingleValue();
            // In single-value mode mRange[2] remembers the last reported value, which lets the
            // repaint cover the move from old to new.
            if (!SameOrNaN(v, mRange[2])) {
                slider.RepaintValueChange(mRange[2], v);
                mRange[2] = v;
            }
        } else if (mShown) {
            UpdateHistory();
        }
    }
    if (mAssignedIndex != -1 && paramId == slider.GetParamIdFromIdx(mAssignedIndex)) {
        // The slider's reversal applies to the switch too: on a reversed slider 0.8 becomes 0.2
        // and hides the feedback.
        float v = slider.GetParameterController(paramId).GetValue();
        if (slider.mReverse)
            v = 1.0f - v;
        ShowHideFeedback(v > 0.5f);
    }
}

void WithFeedback::Draw(juce::Graphics& g)
{
    if (mFeedbackIndex == -1 || !mShown)
        return;
    ISlider& slider = GetSlider();
    const std::int32_t id = FeedbackId();
    // A disabled slider gets the feedback marker at its own painted value, and the feedback
    // parameter is not read.
    if (!slider.isEnabled()) {
        slider.PaintValueMarker(g, slider.PaintedValue(), mFeedbackColor, UnsetColour(), id);
        return;
    }
    if (mHistorySize == 0) {
        slider.PaintValueMarker(g, SingleValue(), mFeedbackColor, UnsetColour(), id);
        return;
    }
    // The exact comparison works because -1 is assigned literally as the marker.
    if (mRange[2] != -1.0f) {
        slider.PaintSecondaryMarker(g, mRange.data(), mFeedbackColor, UnsetColour(), id);
        return;
    }
    const std::vector<float> window = ReadWindow();
    if (window.empty())
        return;
    const float last = window.back();
    slider.PaintValueMarker(g, mFeedbackReverse ? 1.0f - last : last, mFeedbackColor, UnsetColour(), id);
}

void WithFeedback::ShowHideFeedback(bool show)
{
    if (show == mShown)
        return;
    mShown = show;
    // Old values must not mix with those that arrive after showing again, so the history starts
    // over. Single-value mode keeps its last value.
    if (!show && mHistorySize != 0) {
        mHistory.clear();
        mRange[0] = mRange[1] = mRange[2] = -1.0f;
    }
    ISlider& slider = GetSlider();
    // Without the hide option mDisplayMode is left untouched.
    if (mHideMainValue)
        slider.mDisplayMode = show ? 2 : 0;
    slider.repaint();
}

// The defaults given here repeat the member initialisers, so the two need changing together.
void WithFeedback::AddAttributes(AttributeTable& table)
{
    table.MakeFlagMemberAttribute<WithFeedback>("feedback-hide-main-param", &WithFeedback::mHideMainValue, false);
    table.MakeColourMemberAttribute<WithFeedback>("feedback-color", &WithFeedback::mFeedbackColor,
                                                  juce::Colour(0xFFFF0000u));
    table.MakeFlagMemberAttribute<WithFeedback>("feedback-reverse", &WithFeedback::mFeedbackReverse, false);
    table.Add("feedback-history-size", IntMemberEntry<WithFeedback, std::uint64_t>(&WithFeedback::mHistorySize, 0));
    table.Add("feedback-smooth-window",
              IntMemberEntry<WithFeedback, std::uint32_t>(&WithFeedback::mSmoothWindow, 0));
    AttributeEntry type = IntMemberEntry<WithFeedback, std::int32_t>(&WithFeedback::mDataType, 0);
    // Lets run-time text such as "byte" pass through the same parser as at load, giving 1.
    type.parser = [](const std::string& text, const std::string& owner) {
        return AttributeValue(ParseDataType(text, owner));
    };
    table.Add("feedback-data-type", std::move(type));
    table.Add("feedback-data-offset", IntMemberEntry<WithFeedback, std::uint64_t>(&WithFeedback::mDataOffset, 0));
    table.Add("feedback-data-size", IntMemberEntry<WithFeedback, std::uint64_t>(&WithFeedback::mDataSize, 0));
    table.MakeFlagMemberAttribute<WithFeedback>("feedback-over-modulation", &WithFeedback::mOverModulation, false);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
