#pragma once

// What an object hears about smart components it follows but does not own: mouse events, size,
// position and visibility changes, toggles, the end of text edits and the component's
// destruction. Actions, tooltip managers and debug tools derive from it. Message thread only.

#include <string>

namespace juce {
class MouseEvent;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class SmartComponent;

class ISmartComponentListener
{
public:
    explicit ISmartComponentListener(std::string name) : mListenerName(std::move(name)) {}
    // Does not detach from components: the owner removes the listener, or the component goes
    // first and calls onSmartComponentDeleted.
    virtual ~ISmartComponentListener() = default;

    const std::string& GetListenerName() const { return mListenerName; }

    virtual void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) = 0;
    virtual void onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseMove(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentToggled(SmartComponent*) {}
    // A text box's value changed (typed, pasted, restored by Escape).
    virtual void onSmartComponentTextChanged(SmartComponent*) {}
    virtual void onSmartComponentTextEditCancelled(SmartComponent*) {}
    // accepted: true for Return or a click elsewhere, false for Escape.
    virtual void onSmartComponentTextEditFinished(SmartComponent*, bool /*accepted*/) {}
    virtual void onSmartComponentReturnPressed(SmartComponent*) {}
    virtual void onSmartComponentResized(SmartComponent*) {}
    virtual void onSmartComponentGeometryChanged(SmartComponent*) {}
    virtual void onSmartComponentMoved(SmartComponent*) {}
    // Asked before the component changes visibility; one false answer among the listeners vetoes
    // the change.
    virtual bool onSmartComponentVisibilityChange(SmartComponent*, bool /*wantedVisible*/) { return true; }
    virtual void onSmartComponentShowingChanged(SmartComponent*, bool /*showing*/) {}
    // After this call the listener must not use the component.
    virtual void onSmartComponentDeleted(SmartComponent*) {}
    // Once, after the builder has made the whole editor.
    virtual void onGuiLoaded() {}

private:
    std::string mListenerName;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
