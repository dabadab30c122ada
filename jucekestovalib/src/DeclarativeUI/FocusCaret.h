#pragma once

// The text caret of the editor's text fields. JUCE's own caret blinks on a timer from the moment
// its field exists, focused or not, so every field of a closed browser or form kept a timer
// firing. This one blinks only while its field holds the keyboard focus: a field's focus change
// places its caret again, which starts or stops the blink. Like a desktop's caret it blinks for
// about ten seconds after the field last moved it (a key, a click, the focus), then rests shown:
// an editor left alone with a focused field repaints nothing. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Kestova::JuceKestovaLib {

class FocusCaret : public juce::CaretComponent
{
public:
    static constexpr int kBlinkMs = 380;
    // Blinks (each a show or a hide) before the caret rests shown.
    static constexpr int kBlinksBeforeRest = 26;

    explicit FocusCaret(juce::Component* keyFocusOwner);
    ~FocusCaret() override;

    void setCaretPosition(const juce::Rectangle<int>& characterArea) override;

    bool IsBlinking() const { return mBlink.isTimerRunning(); }
    // Tests shorten the blinking.
    void SetBlinksBeforeRest(int blinks) { mBlinksBeforeRest = blinks; }

private:
    // Shown while the field has the focus and no modal component blocks it.
    bool ShouldBeShown() const;
    void Blink();

    struct BlinkTimer : juce::Timer
    {
        explicit BlinkTimer(FocusCaret& caret) : mCaret(caret) {}
        void timerCallback() override { mCaret.Blink(); }
        FocusCaret& mCaret;
    };

    juce::Component* mOwner;
    int mBlinksBeforeRest = kBlinksBeforeRest;
    int mBlinksLeft = 0;
    BlinkTimer mBlink{*this};
};

} // namespace Kestova::JuceKestovaLib
