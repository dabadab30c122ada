// The text caret that blinks only in the focused field.

#include "jucekestovalib/src/DeclarativeUI/FocusCaret.h"

namespace Kestova::JuceKestovaLib {

FocusCaret::FocusCaret(juce::Component* keyFocusOwner) : juce::CaretComponent(keyFocusOwner), mOwner(keyFocusOwner)
{
}

FocusCaret::~FocusCaret()
{
    mBlink.stopTimer();
}

bool FocusCaret::ShouldBeShown() const
{
    return mOwner == nullptr || (mOwner->hasKeyboardFocus(false) && !mOwner->isCurrentlyBlockedByAnotherModalComponent());
}

void FocusCaret::setCaretPosition(const juce::Rectangle<int>& characterArea)
{
    // JUCE's version (re)starts its blink timer here whatever the focus: not called.
    const bool shown = ShouldBeShown();
    setVisible(shown);
    setBounds(characterArea.withWidth(2));
    if (shown) {
        mBlinksLeft = mBlinksBeforeRest;
        mBlink.startTimer(kBlinkMs);
    }
    else
        mBlink.stopTimer();
}

void FocusCaret::Blink()
{
    if (mOwner != nullptr && !mOwner->hasKeyboardFocus(false)) {
        // The focus went without the field placing its caret again.
        setVisible(false);
        mBlink.stopTimer();
        return;
    }
    // A modal component over the field hides the caret until it goes.
    if (--mBlinksLeft <= 0) {
        setVisible(ShouldBeShown());
        mBlink.stopTimer();
        return;
    }
    setVisible(ShouldBeShown() && !isVisible());
}

} // namespace Kestova::JuceKestovaLib
