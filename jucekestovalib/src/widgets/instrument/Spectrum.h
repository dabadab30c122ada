#pragma once

// Spectrum ("spectrum"): a live spectrum analyser of one fed-back audio stream. Every 10 ms it
// drains the stream, cuts it into Hann-windowed frames (window "window-size-samples", hop
// "hop-size-ms") and keeps the newest frame's magnitudes; it draws a grid (a line every 12 dB,
// frequency lines on a logarithmic or linear axis) and the spectrum as a thick curve with one point
// per pixel column, with OpenGL, and paints the frequency and dB labels over it as text. The dB
// range is fixed ("min-db", "max-db") or follows the signal ("db-auto-scale"; a click empties it).
// A frame below -100 dBFS is silence: no curve, and no repaint once the curve is gone.

#include "jucekestovalib/src/widgets/instrument/StreamAnalysis.h"
#include "jucekestovalib/src/widgets/instrument/StreamView.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class Spectrum : public StreamView, private juce::Timer
{
public:
    static constexpr float kEmptyMin = 3.4028235e38f;
    static constexpr float kEmptyMax = -3.4028235e38f;

    Spectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~Spectrum() override;

    static std::unique_ptr<Spectrum> Create(XmlNode* node, const std::string& name,
                                            DeclarativeUI::BuilderContext& context);
    void ReadAttributes(XmlNode* node, DeclarativeUI::BuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateLayout() override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGL() override;
    void mouseDown(const juce::MouseEvent& e) override;

    // One analysis pass, as the timer runs it; true when a frame was analysed.
    bool AnalyseStream();

    // What grid and labels show, from the widget's state (top, bottom dB).
    std::pair<float, float> DisplayedRange() const;
    // Grid lines of the current state in widget pixels (x from the left, y from the top): each
    // with its rectangle and whether it is a highlighted (decade) line.
    struct Line
    {
        juce::Rectangle<float> area;
        bool highlight = false;
    };
    std::vector<Line> GridLines(float fontHeight) const;
    struct Label
    {
        juce::Rectangle<int> box;
        std::string text;
        bool rightAligned = false;
    };
    std::vector<Label> Labels(float fontHeight) const;
    // The curve's points for the newest frame, one per column at its middle (x = c + 0.5; y from
    // the top, in pixels); empty without signal.
    std::vector<juce::Point<float>> CurvePoints();
    // The column (0-based) frequency f falls in.
    float ColumnOf(float frequency) const;

    const StreamAnalysis::SpectrumAnalyser& GetAnalyser() const { return mAnalyser; }
    StreamAnalysis::SpectrumAnalyser& GetAnalyser() { return mAnalyser; }
    void SetSampleRate(float rate);
    float GetSampleRate() const { return mRate; }
    bool IsLogarithmic() const { return mLogarithmic; }
    std::uint64_t GetWindowSize() const { return mWindowSize; }
    float GetHopMs() const { return mHopMs; }
    bool IsAutoScale() const { return mAutoScale; }
    float GetMinDb() const { return mMinDb; }
    float GetMaxDb() const { return mMaxDb; }
    bool IsBound() const { return mStream != nullptr; }
    juce::Colour GetSpectrumColour() const { return mSpectrumColour; }

private:
    void timerCallback() override;
    void Publish();

    std::int32_t mParamId;
    ISampleStream* mStream = nullptr;
    StreamAnalysis::SpectrumAnalyser mAnalyser;
    StreamAnalysis::LogAxis mAxis;
    std::uint64_t mWindowSize = 16384;
    float mHopMs = -1.0f;
    float mRate = 0.0f;
    bool mLogarithmic = true;
    bool mAutoScale = false;
    float mMinDb = -160.0f;
    float mMaxDb = 0.0f;
    bool mShownSignal = false;
    std::vector<float> mColumns;
    std::vector<float> mReadBuffer;
    juce::Colour mSpectrumColour{0xFFFFE4C4u};
    juce::Colour mGridColour{0xFF4F4F4Fu};
    juce::Colour mHighlightColour{0xFF717171u};

    // The render thread's copy.
    struct Frame
    {
        float width = 0.0f;
        float height = 0.0f;
        std::vector<Line> lines;
        std::vector<float> curve; // triangle strip, y up
        juce::Colour colour;      // the curve's colour when the frame was made
    };
    std::mutex mFrameMutex;
    Frame mFrame;
};

} // namespace Kestova::JuceKestovaLib
