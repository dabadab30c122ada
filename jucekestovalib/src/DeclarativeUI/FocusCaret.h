#pragma once

// The text caret of the editor's text fields. JUCE's own caret blinks on a timer from the moment
// its field exists, focused or not, so every field of a closed browser or form kept a timer
// firing. This one blinks only while its field holds the keyboard focus: a field's focus change
// places its caret again, which starts or stops the blink. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Kestova::JuceKestovaLib {

class FocusCaret : public juce::CaretComponent
{
public:
    static constexpr int kBlinkMs = 380;

    explicit FocusCaret(juce::Component* keyFocusOwner);
    ~FocusCaret() override;

    void setCaretPosition(const juce::Rectangle<int>& characterArea) override;

    bool IsBlinking() const { return mBlink.isTimerRunning(); }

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
    BlinkTimer mBlink{*this};
};

} // namespace Kestova::JuceKestovaLib
