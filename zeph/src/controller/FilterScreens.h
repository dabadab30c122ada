#pragma once

// The filter response screens: the magnitude response of a filter drawn as a curve over a
// logarithmic frequency axis (20 Hz to 20 kHz, -80 dB to +60 dB, 0 dB at 4/7 of the height), with
// a translucent fill under it and shaded edges. A horizontal drag moves the cutoff (or comb
// frequency), a vertical drag the resonance (or comb feedback): the first 15 pixels of travel
// choose the axis, then 750 pixels cross the whole range. Drawn through OpenGL in the root view's
// frame when it has a context (the line with a glow: the line alone in a frame buffer, blurred
// along y into a second and along x onto the screen), painted in software otherwise; a parameter change or a layout
// repaints it, nothing else does (an idle screen asks for no frames).
//
// The curves are the engine's own maths (engine/fx/MultiModeFilterResponse.h): the effect
// filter's stages as it runs them at 48 kHz, with its level compensation and dry/wet mix, and
// its combs a whole number of samples long. With "cutoff-law" = "voice" the screen shows the
// voice filter: the cutoff is the normalised "Cutoff" through the circuits' cutoff law
// (engine/voice/filter/CutoffLaw.h, no key offset) for CutoffHz, and the curve is the circuit's
// own small-signal response (engine/voice/filter/SmallSignalResponse.h): the engine's filter run
// at the normalised "Cutoff" and "Resonance" with the two-pole (slope 0) or four-pole (slope 1)
// circuit, on the message thread when one of them changes (about 2 ms), cached.
//
// Parameters are bound by the titles of the element's entries (see the role lists); a role left
// unbound reads the first bound parameter. Message thread, but for RenderOpenGL, which reads only
// the curve published under a spin lock.

#include "basictools/math/mapping/MappedRange.h"
#include "engine/voice/filter/SmallSignalResponse.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace juce {
class OpenGLFrameBuffer;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct RootViewState;
}

namespace Kestova::Zeph {

class IFilterScreen : public JuceKestovaLib::DeclarativeUI::SmartComponent,
                      public JuceKestovaLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr float kMinDb = -80.0f;
    static constexpr float kMaxDb = 60.0f;
    static constexpr int kDragLock = 15;
    static constexpr float kDragScale = 0.0013333333f; // 1 / 750 pixels
    // Display sample rate of the effect filter's curve (the engine's default rate).
    static constexpr double kDisplayRate = 48000.0;

    IFilterScreen(const std::string& name, JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::string>& roles, const std::vector<std::uint32_t>& ids,
                  const std::vector<std::string>& titles);
    ~IFilterScreen() override;

    // dB of the response at each frequency (Hz); `db` has the frequencies' length.
    virtual void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& db) const = 0;
    // Takes a changed parameter of the screen's own roles; sets `rebuild` when its state moved.
    virtual void UpdateFilterParam(std::int32_t paramId, bool& rebuild) = 0;
    virtual std::int32_t GetHorizontalDragParamId() const { return mCutoffCont; }
    virtual std::int32_t GetVerticalDragParamId() const { return mResonanceCont; }

    // Frequency of the axis position x in [0, 1] (clamped): 20 x 1000^x Hz.
    static float AxisFrequency(float x);
    // y of a dB value, upward from the bottom; -10 below -80 dB (NaN too), height + 10 above +60.
    static float LevelToY(float db, float height);

    void UpdateViewFromModel(std::int32_t paramId) override;
    // A binding moved to other parameters (a slot's block selector): the roles take the new ids.
    void OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId) override;
    void UpdateLayout() override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGL() override;
    void OpenGLContextClosing() override;
    bool NeedsOpenGLRendering() const override { return false; }
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    float GetCutoff() const { return mCutoff; }
    float GetResonance() const { return mResonance; }
    const std::vector<float>& GetFrequencies() const { return mFrequencies; }
    // The curve's points: x in [0, 2 x width), y upward in pixels (see LevelToY).
    std::vector<juce::Point<float>> GetCurve() const;
    bool IsHorizontallyLocked() const { return mLockH; }
    bool IsVerticallyLocked() const { return mLockV; }
    // Where the curve crosses the pixel column x (component pixels, y downward); NaN when none.
    float CurveYAtColumn(int x) const;

protected:
    // Copies the binding's role ids into the screen's own (at construction and after a move).
    virtual void ReadRoleIds();
    // The mapped range of the first bound of the two ids (the first entry when neither is).
    MappingTools::MappedRange RangeOf(std::int32_t preferred, std::int32_t fallback);
    float NormalizedOf(std::int32_t paramId);
    std::int32_t DiscreteOf(std::int32_t paramId);
    void Rebuild();

    std::int32_t mCutoffId = -1, mCutoffCont = -1, mResonanceId = -1, mResonanceCont = -1;
    float mCutoff = 1.0f;
    float mResonance = 1.0f;
    MappingTools::MappedRange mCutoffRange;
    MappingTools::MappedRange mResonanceRange;

private:
    std::vector<float> mFrequencies;
    std::vector<juce::Point<float>> mPoints; // message thread copy
    mutable juce::SpinLock mCurveLock;
    std::vector<juce::Point<float>> mPublished; // read by the render thread
    float mPublishedHeight = 0.0f;
    float mPublishedScale = 1.0f;
    juce::Colour mLineColour;
    juce::Colour mZeroColour;
    juce::Colour mBackdrop;
    bool mPaintedHere = true; // the component layer paints the screen (the frame leaves it)
    // The line drawn by `drawLine` into the first buffer, blurred along y into the second: its
    // texture, 0 when a buffer or the blur program is missing (render thread).
    unsigned int RenderGlow(JuceKestovaLib::DeclarativeUI::RootViewState& root, juce::Colour line, float w, float h,
                            float scale, const std::function<void()>& drawLine);
    // The glow's two passes (render thread): the line alone, then blurred along y; a layout asks
    // the next frame to make them again at the new size.
    std::unique_ptr<juce::OpenGLFrameBuffer> mGlowLine, mGlowBlurred;
    std::atomic<bool> mGlowStale{false};
    int mLastX = 0, mLastY = 0;
    bool mLockH = false, mLockV = false;
    juce::Point<int> mPressScreen;
};

// "filterscreen_multimode": low-pass, high-pass, band-pass and notch of one to three stages, and
// the one-pole low-pass and high-pass.
class MultiModeBiquadScreen : public IFilterScreen
{
public:
    MultiModeBiquadScreen(const std::string& name, JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles, bool withQ,
                          bool voiceLaw = false);

    // Family (0 low-pass, 1 high-pass, 2 band-pass, 3 notch) of a filter type; slope index, or -1
    // when the type leaves it as it is.
    static std::int32_t FamilyOfType(std::int32_t type);
    static std::int32_t SlopeOfType(std::int32_t type);
    // The default Q law of a resonance without "with-q": 0.1 to 15, exponential (5).
    static const MappingTools::MappedRange& QRange();

    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& db) const override;
    void UpdateFilterParam(std::int32_t paramId, bool& rebuild) override;

    std::int32_t GetType() const { return mType; }
    std::int32_t GetFamily() const { return mFamily; }
    std::int32_t GetSlope() const { return mSlope; }
    // The cutoff the curve is drawn at, in Hz.
    double CutoffHz() const;
    double QValue() const;

protected:
    void ReadRoleIds() override;

private:
    std::int32_t mTypeId = -1, mFamilyId = -1, mSlopeId = -1, mWetId = -1;
    std::int32_t mType = 1;
    std::int32_t mFamily = 0;
    std::int32_t mSlope = 0;
    float mWet = 1.0f;
    bool mWithQ = false;
    bool mVoiceLaw = false;
    // The voice filter's last curve and what it was computed for (message thread).
    mutable Processor::SmallSignalResponse::Settings mVoiceCached{-1.0f, -1.0f, false, 0};
    mutable std::vector<float> mVoiceCachedFrequencies;
    mutable std::vector<float> mVoiceCachedDb;
};

// "filterscreen_comb": a feedback or feed-forward comb of the effect filter.
class CombFilterScreen : public IFilterScreen
{
public:
    CombFilterScreen(const std::string& name, JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles, bool withQ);

    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& db) const override;
    void UpdateFilterParam(std::int32_t paramId, bool& rebuild) override;
    std::int32_t GetHorizontalDragParamId() const override { return mFreqCont; }
    std::int32_t GetVerticalDragParamId() const override { return mGainCont; }

    float GetCombFrequency() const { return mFreq; }
    float GetGain() const { return mGain; }
    bool IsFeedForward() const { return mFeedForward; }

protected:
    void ReadRoleIds() override;

private:
    std::int32_t mFreqId = -1, mFreqCont = -1, mGainId = -1, mGainCont = -1, mFeedFwdId = -1;
    float mFreq = 0.0f;
    float mGain = 0.0f;
    MappingTools::MappedRange mFreqRange;
    MappingTools::MappedRange mGainRange;
    bool mWithQ = false;
    bool mFeedForward = false;
};

// The builder's two elements: "filterscreen_comb" and "filterscreen_multimode" with the entries of
// "param" and the optional "with-q" (0, 1 or a numeric constant that rounds to one of them), and
// for the multimode screen the optional "cutoff-law" ("voice"). Null for any other element name.
std::unique_ptr<JuceKestovaLib::DeclarativeUI::SmartComponent> CreateFilterScreen(
    XmlNode* element, const std::string& name, JuceKestovaLib::DeclarativeUI::BuilderContext& context);

} // namespace Kestova::Zeph
