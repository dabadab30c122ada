#pragma once

// Oscilloscope ("oscilloscope") and OpenGLOscilloscope ("opengl_oscilloscope"): a triggered,
// standing picture of one fed-back audio stream over one common period of the frequencies that
// sound (a data parameter of floats, entries <= 0 ignored; 80 ms at most, 20 ms until known).
// Every 20 ms the view reads the new samples, finds a level crossing near the expected phase,
// resamples one period into one value per pixel column and repaints. The plain view paints the
// wave as a green path with its rate and period as text (a debug look); `OpenGLOscilloscope`
// draws a glowing line through OpenGL (painted in software where no OpenGL frame draws it). "zoom" scales the wave;
// "auto-gain" 1 scales each picture so that its peak fills the height. Silence after silence is
// not drawn again, nor is anything while the view is hidden. A picture is only ever taken from
// samples that follow each other: after the stream overran (the message thread held past the
// ring's 0.2 s) the view starts over from the samples written after the overrun.

#include "jucekestovalib/src/widgets/instrument/StreamView.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <atomic>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class Oscilloscope : public StreamView, private juce::Timer
{
public:
    // Samples below this magnitude draw as a flat line: a buffer of them counts as silence.
    static constexpr float kSilence = 1e-5f;

    Oscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& paramIds);
    ~Oscilloscope() override;

    // "oscilloscope": the stream parameter first, the frequencies parameter second.
    static std::unique_ptr<Oscilloscope> Create(XmlNode* node, const std::string& name,
                                                DeclarativeUI::BuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateLayout() override;
    void ShowingChanged(bool showing) override;
    void PaintContent(juce::Graphics& g) override;

    // One tick as the timer runs it: the stream's new samples read and drawn (tests call it too).
    void Poll();
    // One tick with the samples read (tests feed them here).
    void Tick(const float* samples, std::uint64_t count);
    // Overruns of the stream met by the reads (each drops what was gathered before it).
    std::uint64_t GetResynchronisations() const { return mResynchronisations; }
    void RecomputePeriod();

    float GetPeriod() const { return mPeriod; }
    std::int32_t GetPeriodSamples() const { return mPeriodSamples; }
    float GetSampleRate() const { return mRate; }
    float GetGain() const { return mGain; }
    float GetTrigger() const { return mTrigger; }
    const std::vector<float>& GetDisplay() const { return mDisplay; }
    const std::vector<float>& GetFrequencies() const { return mFrequencies; }
    std::size_t GetBufferSize() const { return mBuffer.size(); }
    bool IsBound() const { return mStream != nullptr; }
    virtual bool IsOpenGLLook() const { return false; }
    void SetSampleRate(float rate);

    // The glow's quad strips of a display (y up from the bottom, as the frame draws them): each
    // strip is two point lists with an alpha at each (the colour is 46FFC6).
    struct Strip
    {
        std::vector<juce::Point<float>> a;
        std::uint8_t alphaA = 0;
        std::vector<juce::Point<float>> b;
        std::uint8_t alphaB = 0;
    };
    static std::vector<Strip> GlowStrips(const std::vector<float>& display, float width, float height, float gain,
                                         float scale);

protected:
    // The parameters of an oscilloscope element (throws CException without both), and its
    // "zoom", "auto-gain" and frame attributes read into a view made from them.
    static std::vector<std::uint32_t> ReadParameterIds(XmlNode* node, const std::string& name,
                                                       DeclarativeUI::BuilderContext& context);
    static void ReadAttributes(XmlNode* node, Oscilloscope& view);
    // A new picture is in the display (message thread), before its repaint is asked for.
    virtual void PictureChanged() {}

private:
    void timerCallback() override;

    class InitTimer : public juce::Timer
    {
    public:
        explicit InitTimer(Oscilloscope& owner) : mOwner(owner) {}
        void timerCallback() override;

    private:
        Oscilloscope& mOwner;
    };

    std::int32_t mStreamId;
    std::int32_t mFrequenciesId;
    ISampleStream* mStream = nullptr;
    InitTimer mInitTimer{*this};
    float mRate = 44100.0f;
    float mPeriod = 0.02f;
    std::int32_t mPeriodSamples = 882;
    std::vector<float> mFrequencies;
    bool mFrequenciesChanged = false;
    std::vector<float> mBuffer;
    std::vector<float> mReadBuffer;
    std::uint64_t mLastRead = 0;
    // The stream's newest overrun already acted on (ISampleStream::GetGapPosition).
    std::uint64_t mSeenGap = 0;
    std::uint64_t mResynchronisations = 0;
    float mTrigger = 0.0f;
    std::uint64_t mPhaseOffset = 0;
    bool mConsumePending = false;
    bool mLastAllZero = false;
    bool mForceRedraw = false;
    float mGain = 1.0f;
    bool mAutoGain = false;
    std::vector<float> mDisplay;
};

// "opengl_oscilloscope": the glowing line drawn through OpenGL. The message thread builds each
// picture's strips and hands them over whole; the OpenGL thread only reads the latest one.
class OpenGLOscilloscope : public Oscilloscope
{
public:
    OpenGLOscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::uint32_t>& paramIds);

    static std::unique_ptr<OpenGLOscilloscope> Create(XmlNode* node, const std::string& name,
                                                      DeclarativeUI::BuilderContext& context);

    bool IsOpenGLLook() const override { return true; }
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGL() override;

    // One picture as drawn: its strips and the size they were made for.
    struct Frame
    {
        std::vector<Strip> strips;
        float width = 0.0f;
        float height = 0.0f;
    };
    std::shared_ptr<const Frame> GetFrame() const { return mFrame.load(); }

protected:
    void PictureChanged() override;

private:
    std::atomic<std::shared_ptr<const Frame>> mFrame;
};

} // namespace Kestova::JuceKestovaLib
