#pragma once

// VoiceModulator ("voicemodulator"): a row of lights, its children in declaration order, each
// lit in the "active-color" while a parameter reports activity for it and dark again 300 ms after
// the last report, counted from no earlier than the first frame that showed it lit (a frame late on
// a busy machine never swallows a short note's light). With a list of parameters each one belongs
// to one child and a value of exactly 1 lights it; with a single parameter its value selects the
// one child lit. Nothing happens while the widget is not showing. Message thread only (its paint
// also on the OpenGL thread while that holds the message thread).
//
// LiveClock ("liveclock"): the value of one parameter as the hand of a clock (0..1 is one turn
// clockwise from 12 o'clock) with a fading trail over its last 16 positions; it repaints on each
// change of its parameter and has no timer of its own.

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

class VoiceModulator : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kLightMs = 300;

    // One light per parameter of the list.
    VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<std::uint32_t>& paramIds);
    // One parameter choosing the light.
    VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~VoiceModulator() override;

    static std::unique_ptr<VoiceModulator> Create(XmlNode* element, const std::string& name,
                                                  DeclarativeUI::BuilderContext& context);

    void Highlight(std::int32_t child);
    void ClearHighlights();

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;
    void paintOverChildren(juce::Graphics& g) override;

    bool IsLit(std::int32_t child) const;
    // Whether a frame has painted the child since it was last lit (kept after it goes dark).
    bool WasShownLit(std::int32_t child) const;
    std::int32_t GetCurrentChild() const { return mCurrent; }
    bool IsOnePerChild() const { return mOnePerChild; }
    juce::Colour mActiveColour{0u};

private:
    void Unlight(std::int32_t child);
    DeclarativeUI::SmartComponent* ChildAt(std::int32_t child) const;

    juce::Colour mSavedColour{0x00FFFFFFu};
    std::uint32_t mFirstId = 0;
    bool mOnePerChild = false;
    std::int32_t mCurrent = -1;
    std::vector<bool> mLit;
    std::vector<bool> mShown;
    // A light was lit that no frame has painted yet: the dark timer waits for that frame.
    bool mAwaitingFrame = false;
};

class LiveClock : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::size_t kHistory = 16;

    LiveClock(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~LiveClock() override;

    static std::unique_ptr<LiveClock> Create(XmlNode* element, const std::string& name,
                                             DeclarativeUI::BuilderContext& context);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintContent(juce::Graphics& g) override;
    const AttributeTable& GetAttributes() const override;

    // Newest first, radians.
    const std::deque<float>& GetHistory() const { return mHistory; }
    std::int64_t GetPaintCount() const { return mPaintCount; }

private:
    std::deque<float> mHistory;
    std::int64_t mPaintCount = 0;
};

} // namespace Kestova::JuceKestovaLib
