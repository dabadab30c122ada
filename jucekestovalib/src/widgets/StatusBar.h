#pragma once

// Status and progress bars: they show how far a long operation has come, with a status text, and
// hide themselves a while after it ends. StatusBar shows JUCE's own progress bar as a child; the
// polling bars watch a progress value and draw it themselves, ProgressBar as a horizontal bar and
// CircularStatusBar as an arc. Code feeds them with SetProgress; GUI XML binds them to a progress
// parameter (normalised) and optionally a status parameter (a data parameter holding a text)
// through StatusBarControlled. The value scale: 0 < v < 1 running, v >= 1 done, v <= 0 idle; a
// value outside 0..1 given directly to a polling bar shows an indeterminate animation. Message
// thread only; whoever passes a progress pointer keeps the value alive.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class IStatusBar : public DeclarativeUI::SmartComponent, public juce::MultiTimer
{
public:
    enum TimerId : int
    {
        kHideTimer = 0,
        kPollTimer = 1,
    };

    explicit IStatusBar(const std::string& name);
    ~IStatusBar() override;

    // Stores the value as the internal progress value and shows it without percentage or text.
    void SetProgress(double value);
    virtual void HideStatus();
    virtual bool IsStatusShown() const = 0;
    virtual void ShowStatus(double* progress, bool showPercentage, const std::string& text) = 0;

    void timerCallback(int timerId) override;
    // The drawable background only.
    void PaintContent(juce::Graphics& g) override;

    double* GetInternalProgress() { return &mInternalProgress; }
    const std::string& GetStatusText() const { return mStatusText; }
    void SetStatusText(const std::string& text) { mStatusText = text; }

protected:
    // One poll of the progress value (timer 1); nothing here.
    virtual void Poll() {}

    double mInternalProgress = 0.0;
    std::string mStatusText;
};

class StatusBar : public IStatusBar
{
public:
    explicit StatusBar(const std::string& name);
    ~StatusBar() override;
    void ShowStatus(double* progress, bool showPercentage, const std::string& text) override;
    void HideStatus() override;
    bool IsStatusShown() const override { return mBar != nullptr; }
    juce::ProgressBar* GetBar() const { return mBar.get(); }

private:
    std::unique_ptr<juce::ProgressBar> mBar;
};

class IPollingStatusBar : public IStatusBar
{
public:
    static constexpr int kPollingPeriodMs = 100;

    explicit IPollingStatusBar(const std::string& name);
    void ShowStatus(double* progress, bool showPercentage, const std::string& text) override;
    void HideStatus() override;
    bool IsStatusShown() const override { return mActive; }
    void visibilityChanged() override;

    void SetConcatenatePercentAndStatus(bool on) { mConcatenate = on; }
    bool GetConcatenatePercentAndStatus() const { return mConcatenate; }
    const double* GetProgressPointer() const { return mProgress; }
    // "NN%" of a value in 0..1, halves rounded away from zero.
    static std::string PercentText(double value);

protected:
    void Poll() override;
    // The value the bar draws: the watched one, 0 without a pointer.
    double CurrentValue() const { return mProgress != nullptr ? *mProgress : 0.0; }
    bool IsActive() const { return mActive; }

private:
    double* mProgress = nullptr;
    double mLastValue = 0.0;
    bool mActive = false;
    bool mShowPercentage = false;
    bool mConcatenate = false;
    std::string mPrefix; // the status text and ": " when concatenating, else empty
};

class ProgressBar : public IPollingStatusBar
{
public:
    explicit ProgressBar(const std::string& name) : IPollingStatusBar(name) {}
    // "progressbar"; plain or bound to parameters.
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* node, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    void PaintContent(juce::Graphics& g) override;
    void SetFullHide(bool on) { mFullHide = on; }
    bool GetFullHide() const { return mFullHide; }
    // The filled span [start, end) in pixels for a value, over a width; a value outside 0..1
    // gives the indeterminate segment at `ticks` (100 ns units).
    static std::pair<float, float> FilledSpan(double value, float width, std::int64_t ticks);

private:
    bool mFullHide = false;
};

class CircularStatusBar : public IPollingStatusBar
{
public:
    explicit CircularStatusBar(const std::string& name) : IPollingStatusBar(name) {}
    // "circularstatusbar"; "radius" and "thickness" are required.
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* node, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    void PaintContent(juce::Graphics& g) override;
    void SetRadius(float radius) { mRadius = radius; }
    void SetThickness(float thickness) { mThickness = thickness; }
    float GetRadius() const { return mRadius; }
    float GetThickness() const { return mThickness; }

private:
    float mRadius = 0.0f;    // unscaled pixels
    float mThickness = 1.0f; // unscaled pixels
};

// A bar bound to a progress parameter and optionally a status parameter (the second of exactly
// two ids). Throws std::runtime_error when the first is a data parameter or the second is not.
template <typename T>
class StatusBarControlled : public T, public DeclarativeUI::IViewControlled
{
public:
    StatusBarControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::uint32_t>& paramIds, std::int32_t timeToHide);
    ~StatusBarControlled() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    std::int32_t GetTimeToHide() const { return mTimeToHide; }
    std::int32_t GetProgressParamId() const { return mProgressParamId; }
    std::int32_t GetStatusParamId() const { return mStatusParamId; }

private:
    std::int32_t mProgressParamId = -1;
    std::int32_t mStatusParamId = -1;
    std::int32_t mTimeToHide = 1000;
};

extern template class StatusBarControlled<StatusBar>;
extern template class StatusBarControlled<ProgressBar>;
extern template class StatusBarControlled<CircularStatusBar>;

// "statusbar": a plain StatusBar without "param", else a bound one.
std::unique_ptr<DeclarativeUI::SmartComponent> CreateStatusBar(XmlNode* node, const std::string& name,
                                                               DeclarativeUI::BuilderContext& context);

} // namespace Kestova::JuceKestovaLib
