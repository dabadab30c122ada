#pragma once

// Two widgets that edit a pair of parameters as a point in a plane; the first parameter runs
// left to right, the second bottom to top.
// - "vocalfilter" (VocalFilterComponentXY): a pad drawing its point as a dot with a circle around
//   the pad's centre through it; a drag keeps the point inside the circle of radius
//   sqrt(half width x half height) and writes both parameters, each clamped to [0, 1].
// - "xyparameterpin" (XYParameterPin): the component itself is the handle, placed inside its
//   parent where its two parameters say; dragging it writes them, and a change from elsewhere
//   glides it there over "time-ms" milliseconds (absent, 0 or negative: it jumps).
// Message thread only (the glide timer too).

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
namespace DeclarativeUI {
struct BuilderContext;
}

class VocalFilterComponentXY : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    VocalFilterComponentXY(const std::string& name, const std::vector<std::uint32_t>& ids,
                           DeclarativeUI::IParameterControllerGenerator* generator);
    // Needs two parameters ("vocalfilter <name> needs two parameters").
    static std::unique_ptr<VocalFilterComponentXY> Create(XmlNode* element, const std::string& name,
                                                          DeclarativeUI::BuilderContext& context);

    // The point a drag to (px, py) on a w x h pad gives, pulled onto the circle when outside it.
    static juce::Point<float> ConstrainToCircle(float px, float py, float w, float h);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    // Every child keeps its place and takes its recorded share of the pad's size; then a refresh.
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // The pad's own parameters, then every parameter-bound child's.
    void ResetToDefault(bool notify) override;
    // "initcurrentxy": an untouched pad (0.5, 0.5) moves to (0.6, 0.6 down).
    void InitCurrentXY();

    float GetPointX() const { return mX; }
    float GetPointY() const { return mY; }

private:
    float mX = 0.5f;
    float mY = 0.5f; // screen orientation: grows downward
    bool mDragging = false;
    int mReferenceHeight = 0;
};

class XYParameterPin;

class XYParameterPinTimer : public juce::Timer
{
public:
    explicit XYParameterPinTimer(XYParameterPin& pin) : mPin(pin) {}
    ~XYParameterPinTimer() override { stopTimer(); }
    void timerCallback() override;

private:
    XYParameterPin& mPin;
};

class XYParameterPin : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kGlidePeriodMs = 20;

    XYParameterPin(const std::string& name, const std::vector<std::uint32_t>& ids,
                   DeclarativeUI::IParameterControllerGenerator* generator);
    ~XYParameterPin() override;
    // Needs two parameters; "time-ms" a decimal integer (std::stoi's errors otherwise).
    static std::unique_ptr<XYParameterPin> Create(XmlNode* element, const std::string& name,
                                                  DeclarativeUI::BuilderContext& context);

    // The pin's place for values (x, y) in a parent of pw x ph, the pin being w x h.
    static juce::Point<int> Target(float x, float y, int pw, int ph, int w, int h);

    void SetGlideTime(int milliseconds);
    int GetGlideTime() const { return mDuration; }
    bool IsGliding() const { return mTimer != nullptr && mTimer->isTimerRunning(); }
    // One glide step at `elapsedMs` since its start (the timer's callback with its own clock).
    void GlideStep(std::int64_t elapsedMs);
    void UpdatePosition(bool animate);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void parentSizeChanged() override;
    void UpdateLayout() override;
    bool GetShouldSaveBounds() override { return false; }
    void UpdateViewFromModel(std::int32_t paramId) override;

    float GetX() const { return mValueX; }
    float GetY() const { return mValueY; }

private:
    friend class XYParameterPinTimer;
    std::unique_ptr<XYParameterPinTimer> mTimer;
    float mValueX = 0.0f;
    float mValueY = 0.0f;
    int mDuration = 0;
    juce::Point<int> mStart;
    juce::Point<int> mTarget;
    bool mPlaced = false;
    std::chrono::steady_clock::time_point mStartTime;
    juce::Point<int> mPressPosition;
};

} // namespace Kestova::JuceKestovaLib
