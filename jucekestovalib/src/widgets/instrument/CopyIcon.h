#pragma once

// "copyicon": a small numbered icon standing for one partial of a partial selector. It follows
// that partial's status through its slot "UpdateStatus" (item, status), the signature of the
// selector's "PartialSelect_ItemStatus", and a copy selector clicks it: the selector sets its
// copy mode and text and starts its colour animation (three cycles of 26 ticks at 20 ms). It is
// drawn as a filled circle under its text, or, with "sc-style", as a plain smart component.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "basictools/xml/XmlTools.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class CopyIcon : public DeclarativeUI::SmartComponent, public juce::Timer
{
public:
    // The partial selector's item statuses.
    enum Status : std::int32_t { kDefault = 0, kSelected = 1, kHovered = 2, kActive = 3 };
    static constexpr int kTickMs = 20;
    static constexpr int kTicksPerCycle = 26; // 0, 0.04 ... 1.0
    static constexpr int kCycles = 3;

    struct Colours
    {
        juce::Colour text{0u}; // "default-color"
        juce::Colour selectedText{0u}; // "selected-color"
        juce::Colour activeText{0u}; // "active-color"
        juce::Colour circle{0u}; // "default-circle-color"
        juce::Colour activeCircle{0u}; // "active-circle-color", darkened
    };

    CopyIcon(const std::string& name, int number, bool hover, bool showOnCopy);
    ~CopyIcon() override;

    // Widget factory entry of "copyicon".
    static std::unique_ptr<CopyIcon> Create(XmlNode* element, const std::string& name,
                                            DeclarativeUI::BuilderContext& context);
    // Red, green and blue x 0.7692308, truncated; alpha kept.
    static juce::Colour Darkened(juce::Colour colour);

    void SetColours(const Colours& colours);
    void SetScStyle(bool on) { mScStyle = on; }

    // Slot "UpdateStatus": only the icon whose number is item + 1 takes it.
    void UpdateStatus(int item, int status);
    // 0 idle, 1 copying.
    void SetCopyMode(int mode) { mCopyMode = mode; }
    void StartCopyAnimation();
    void ApplyStatusColours();

    int GetNumber() const { return mNumber; }
    int GetStatus() const { return mStatus; }
    int GetCopyMode() const { return mCopyMode; }
    bool GetShowOnCopy() const { return mShowOnCopy; }
    bool IsAnimating() const { return isTimerRunning(); }
    juce::Colour GetCircleColour() const { return mCircleColour; }
    juce::Colour GetCurrentTextColour() const { return mTextColourNow; }

    void PaintContent(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void timerCallback() override;

private:
    void ApplyColours(juce::Colour text, juce::Colour circle);

    int mNumber;
    bool mHover;
    bool mShowOnCopy;
    bool mScStyle = false;
    Colours mColours;
    int mStatus = kDefault;
    int mCopyMode = 0;
    bool mAnimating = false;
    int mTick = 0;
    int mCycle = 0;
    juce::Colour mTextColourNow{0u};
    juce::Colour mCircleColour{0u};
};

} // namespace Kestova::JuceKestovaLib
