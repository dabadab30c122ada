#pragma once

// StreamFeedbackTracer ("streamfeedbacktracer"): a scrolling history of fed-back sample streams,
// "nb-seconds-shown" across the width, the newest samples at the right edge: audio streams as a
// filled envelope (each pixel column's positive and negative peaks, shaded from left to right),
// value streams as a thick line, over a baseline in the border colour. Streams are bound as
// "AudioStream<i>" and "ValStream<j>" (audio first), all at one rate. Every 20 ms whole columns of
// new samples are pulled from every stream and the picture scrolls; a pull in which every sample
// of every stream is below -60 dBFS adds nothing, so the picture stands still while the sound is
// silent (and no frame is asked for).

#include "jucekestovalib/src/widgets/instrument/StreamView.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class StreamFeedbackTracer : public StreamView, private juce::Timer
{
public:
    static constexpr float kSilence = 1e-3f;

    StreamFeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::uint32_t>& paramIds, std::uint64_t audioStreams,
                         std::uint64_t valueStreams, float secondsShown);
    ~StreamFeedbackTracer() override;

    static std::unique_ptr<StreamFeedbackTracer> Create(XmlNode* node, const std::string& name,
                                                        DeclarativeUI::BuilderContext& context);
    void ReadAttributes(XmlNode* node, DeclarativeUI::BuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateLayout() override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGL() override;

    // One pull from the bound streams (the timer's work); true when columns were added.
    bool PullStreamSamples();
    // The same from blocks in memory, one per stream (tests).
    bool Append(const std::vector<std::vector<float>>& blocks);
    // Sizes every history for the rate (capacity rate x seconds shown, full of zeros).
    void SetSampleRate(float rate);

    std::uint64_t GetSamplesPerColumn() const;
    std::uint64_t GetPendingColumns() const { return mPending; }
    bool IsPulling() const { return isTimerRunning(); }
    std::uint64_t GetHistoryCapacity() const { return mCapacity; }
    float GetSampleRate() const { return mRate; }
    bool IsBipolar() const { return mBipolar; }
    // Column values of stream i after UpdateColumns: (top, bottom) for audio, (v, v) for values,
    // in stream units (before scaling to pixels).
    const std::vector<std::pair<float, float>>& GetColumns(std::size_t stream) const { return mStreams[stream].columns; }
    // Scrolls by the pending columns and computes the newest ones (what each frame does).
    void UpdateColumns();
    // The history of stream i, oldest first.
    std::vector<float> History(std::size_t stream) const;

private:
    struct StreamState
    {
        ISampleStream* stream = nullptr;
        std::vector<float> ring; // capacity C, head = oldest
        std::uint64_t head = 0;
        juce::Colour colour;
        std::vector<std::pair<float, float>> columns;
    };
    struct Frame
    {
        float width = 0.0f;
        float height = 0.0f;
        // Per audio stream: x, top y, bottom y (y up); per value stream: the line's strip.
        std::vector<std::vector<float>> envelopes;
        std::vector<std::vector<float>> lines;
    };

    void timerCallback() override;
    void ComputeColumn(StreamState& s, bool audio, std::uint64_t column, float perColumn) const;
    float At(const StreamState& s, std::int64_t index) const;
    Frame BuildFrame() const;
    void Publish();

    std::uint64_t mAudioStreams;
    std::uint64_t mValueStreams;
    float mSeconds;
    bool mBipolar = false;
    float mRate = 0.0f;
    std::uint64_t mCapacity = 0;
    std::uint64_t mPending = 0;
    // Silent samples appended since the last sound; once they fill the history it is all flat.
    std::uint64_t mSilentRun = 0;
    std::vector<StreamState> mStreams;
    std::vector<float> mPullBuffer;

    std::mutex mFrameMutex;
    Frame mFrame;
};

} // namespace Kestova::JuceKestovaLib
