// What a parameter-bound widget shows over its content while the editor is in MIDI-learn or in a
// macro-assignment mode.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {
// Alpha 0x7F is 127 of 255, about half, so the content stays visible under the overlay.
constexpr juce::uint32 kAssignedArgb = 0x7FFF0000u;   // red
constexpr juce::uint32 kAssignableArgb = 0x7F8A2BE2u; // blue-violet
} // namespace

bool MidiAssignable::IsOverlayVisible() const
{
    // The null test has to come first, since both enabled states are read through mParent.
    if (mParent == nullptr || !mParent->isEnabled())
        return false;
    if (const juce::Component* parent = mParent->getParentComponent(); parent != nullptr && !parent->isEnabled())
        return false;
    return mLearnModeShown || mMacroModeShown || mSecondMacroModeShown;
}

juce::Colour MidiAssignable::GetOverlayColour() const
{
    juce::Colour colour(0x00FFFFFFu);
    if (!IsOverlayVisible())
        return colour;
    if (mMacroTarget && (mMacroModeShown || mSecondMacroModeShown))
        colour = juce::Colour((mMacroSelected || mSecondMacroSelected) ? kAssignedArgb : kAssignableArgb);
    // Learn mode comes after the macro modes and overwrites their colour: with both shown, a
    // selected macro target that is also assignable and has mController at -1 ends up blue-violet,
    // not red.
    if (mAssignable && mLearnModeShown)
        colour = juce::Colour(mController != -1 ? kAssignedArgb : kAssignableArgb);
    return colour;
}

// Draws at most the selection outline itself. On true the overlay colour is left set in g for the
// caller to fill with; on false g is untouched.
bool MidiAssignable::PaintOverlay(juce::Graphics& g) const
{
    if (mManager == nullptr || !IsOverlayVisible())
        return false;
    if (mSelectedForLearn || mMacroSelected) {
        g.setColour(juce::Colours::black);
        g.drawRoundedRectangle(1.0f, 1.0f, static_cast<float>(mParent->getWidth() - 2),
                               static_cast<float>(mParent->getHeight() - 2), 1.0f, 2.0f);
    }
    g.setColour(GetOverlayColour());
    return true;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
