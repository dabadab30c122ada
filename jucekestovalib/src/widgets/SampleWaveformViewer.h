#pragma once

// "samplewaveformviewer": the waveform of the sample file that one data parameter names. A new
// path is read once (on the message thread, by timer 0) and drawn as a centre line, the curve and
// a soft glow: far out one minimum/maximum column per pixel, zoomed in one point per sample. A
// newly loaded waveform grows in (timer 1, following the editor's animation clock). The "NewZoom"
// slot and the zoom, length and emptiness signals have the sample marker's names and types.
//
// Threads: the display data are computed on the message thread and published as an immutable
// record behind an atomic shared pointer, which RenderOpenGL reads; the grow-in factor is an atomic.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/src/actions/SamplesManager/SampleFile.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class SampleWaveformViewer : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::IViewControlled,
                             public juce::MultiTimer
{
public:
    static constexpr int kGrowInIntervalMs = 33;

    struct DisplayData
    {
        bool mPointMode = false;
        std::vector<juce::Point<float>> mPoints;
        std::vector<float> mTop;
        std::vector<float> mBottom;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
    };

    SampleWaveformViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         std::uint32_t paramId);
    ~SampleWaveformViewer() override;

    static std::unique_ptr<SampleWaveformViewer> Create(XmlNode* node, const std::string& name,
                                                        DeclarativeUI::BuilderContext& context);

    void SetColours(juce::Colour curve, juce::Colour glow);
    const std::vector<float>& GetSamples() const { return mSamples; }
    double GetLength() const { return mLength; }
    double GetZoomStart() const { return mZoomStart; }
    double GetZoomEnd() const { return mZoomEnd; }
    float GetAmplitudeFactor() const { return mAmplitude.load(); }
    float GetGrowPhase() const { return mPhase; }
    const std::string& GetRequestedPath() const { return mRequested; }
    std::shared_ptr<const DisplayData> GetDisplayData() const { return mDisplay.load(); }

    // Slot "NewZoom": the range start .. start + length, kept inside the sample.
    void NewZoom(double length, double start);
    virtual bool OpenSampleFile(const std::string& utf8Path, WrapperLib::SampleFile& reader);
    virtual double ReadSamples(WrapperLib::SampleFile& reader, std::vector<float>& samples);
    virtual bool LoadSample(const std::string& path);
    void ComputeDisplayData();

    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateLayout() override;
    void RenderOpenGL() override;
    void PaintContent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void timerCallback(int timerId) override;

private:
    double LengthInSeconds() const;
    float LineWidth() const;

    WrapperLib::SampleFile mReader;
    std::string mRequested;
    std::string mLoaded;
    std::vector<float> mSamples;
    double mLength = 0.0;
    double mSampleRate = 0.0;
    double mZoomStart = 0.0;
    double mZoomEnd = 1.0;
    float mPhase = 1.0f;
    std::int64_t mGrowStartNs = 0;
    std::atomic<float> mAmplitude{1.0f};
    std::atomic<std::uint32_t> mBackground{0u}; // ARGB, 0: none
    bool mZoomPending = true;
    juce::Colour mCurve{0u};
    juce::Colour mGlow{0u};
    std::atomic<std::shared_ptr<const DisplayData>> mDisplay;
    DeclarativeUI::Signal<void(double, double)> mZoomChanged;
    DeclarativeUI::Signal<void(double)> mLengthChanged;
    DeclarativeUI::Signal<void(int)> mSampleLength;
    DeclarativeUI::Signal<void(int)> mEmptySample;
    DeclarativeUI::Signal<void()> mClickOnEmpty;
};

} // namespace Kestova::JuceKestovaLib
