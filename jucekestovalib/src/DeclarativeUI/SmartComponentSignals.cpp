// The standard signals and slots of a smart component, registered when first asked for by name.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponentStandardSignals.h"

#include <cctype>
#include <functional>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// ---- Standard signals --------------------------------------------------------------------------

bool SmartComponent::CreateSignal(const std::string& name)
{
    // mSignals is dereferenced without a test, so it has to be set before the first call.
    StandardSignals& s = *mSignals;
    // A name asked for again keeps the object already registered under it.
    const auto make = [&]<typename Signature>(std::unique_ptr<Signal<Signature>>& field) {
        // The field being null is the whole record of whether the signal exists yet. The field
        // keeps ownership and RegisterSignal gets a bare pointer, so the field must not be reset
        // while that registration is in use.
        if (field == nullptr) {
            field = std::make_unique<Signal<Signature>>();
            RegisterSignal(name, field.get());
        }
        // True means the name is known, whether or not this call made the signal.
        return true;
    };
    // The field passed in fixes the signature, since make deduces it from the unique_ptr type. A
    // new standard signal needs both a field in StandardSignals and a line here.
    if (name == "ComponentChanged") return make(s.componentChanged);
    if (name == "MouseDown") return make(s.mouseDown);
    if (name == "MouseDownVoid") return make(s.mouseDownVoid);
    if (name == "MouseUpVoid") return make(s.mouseUpVoid);
    if (name == "MouseDoubleClickVoid") return make(s.mouseDoubleClickVoid);
    if (name == "MouseHover") return make(s.mouseHover);
    if (name == "IsVisible") return make(s.isVisible);
    if (name == "IsNotVisible") return make(s.isNotVisible);
    if (name == "VisibilityChanged") return make(s.visibilityChanged);
    if (name == "SwitchToVisible") return make(s.switchToVisible);
    if (name == "SwitchToNotVisible") return make(s.switchToNotVisible);
    if (name == "HeightChanged") return make(s.heightChanged);
    if (name == "WidthChanged") return make(s.widthChanged);
    if (name == "ComponentDraggedY") return make(s.componentDraggedY);
    if (name == "TextChanged") return make(s.textChanged);
    if (name == "TextChangedVoid") return make(s.textChangedVoid);
    if (name == "NewTooltipMessage") return make(s.newTooltipMessage);
    // Reached only by names that matched nothing above, so a delegate can add names but can't take
    // over a standard one. Without a delegate an unknown name gives false.
    return mSignalSlotDelegate != nullptr && mSignalSlotDelegate->CreateSignal(this, name);
}

// ---- Standard slots ----------------------------------------------------------------------------

// Colour texts are hexadecimal ARGB; an unreadable one gives the unset colour.
bool SmartComponent::CreateSlot(const std::string& name)
{
    using Text = const std::string&;
    // Wraps the lambda in the std::function type the slot is registered with. The slot lambdas
    // capture this, so they must not run once the component is gone; name is needed only during
    // this call.
    const auto textSlot = [&](auto call) {
        RegisterSlot<void(const std::string&)>(name, std::function<void(const std::string&)>(std::move(call)));
        return true;
    };
    // Serves switches as well as sizes: the standard signals carry text, an int or nothing, so on
    // and off travel as numbers.
    const auto intSlot = [&](auto call) {
        RegisterSlot<void(int)>(name, std::function<void(int)>(std::move(call)));
        return true;
    };
    const auto voidSlot = [&](auto call) {
        RegisterSlot<void()>(name, std::function<void()>(std::move(call)));
        return true;
    };

    if (name == "SetSkin")
        return textSlot([this](Text skin) { ChangeSkin(skin); });
    // The strip and the background use separate keys, "image" and "bg-image", so clearing the
    // background below names only its own entry.
    if (name == "SetImage")
        return textSlot([this](Text file) { AddImageStrip("image", file); });
    if (name == "SetBackgroundImage")
        return textSlot([this](Text file) {
            // An empty text clears the background. The repaint follows in both cases.
            if (file.empty())
                RemoveImage("bg-image");
            else
                AddImage("bg-image", file, true);
            repaint();
        });
    if (name == "UpdateOnColorChanged")
        return voidSlot([this] { UpdateOnColorChanged(); });
    if (name == "SetText")
        return textSlot([this](Text text) {
            SetText(text);
            repaint();
        });
    if (name == "SetTextUpperCase")
        return textSlot([this](Text text) {
            std::string upper = text;
            // The cast is needed because toupper is undefined for negative values, which a plain
            // char can hold for bytes above 127. The mapping goes byte by byte and keeps the
            // length: "Gain 2" becomes "GAIN 2".
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            SetText(upper);
            repaint();
        });
    if (name == "SetTextColor")
        return textSlot([this](Text text) {
            SetTextColour(AttributeValue::ParseUnsigned(text));
            repaint();
        });
    if (name == "SetTextDisableColor")
        return textSlot([this](Text text) {
            SetTextDisableColour(AttributeValue::ParseUnsigned(text));
            repaint();
        });
    if (name == "SetBackgroundColor")
        return textSlot([this](Text text) {
            SetBackgroundColour(AttributeValue::ParseUnsigned(text));
            repaint();
        });
    if (name == "SetBorderColor")
        return textSlot([this](Text text) {
            SetBorderColour(AttributeValue::ParseUnsigned(text));
            repaint();
        });
    if (name == "DisplayBorder")
        return intSlot([this](int value) {
            // Positive numbers turn the border on; 0 and negatives turn it off.
            mBorder = value > 0;
            repaint();
        });
    if (name == "SetForegroundColor")
        return textSlot([this](Text text) {
            // Written straight to the member with no setter in between, so the slot asks for the
            // repaint itself.
            mForegroundColour = AttributeValue::ParseUnsigned(text);
            repaint();
        });
    if (name == "OpenComponent")
        return textSlot([this](Text text) { Show(text); });
    if (name == "CloseComponent")
        return textSlot([this](Text text) { Hide(text); });
    // A void signal has no text to hand over, so Show gets a default-constructed argument;
    // CloseComponentVoid does the same with Hide.
    if (name == "OpenComponentVoid")
        return voidSlot([this] { Show({}); });
    if (name == "CloseComponentVoid")
        return voidSlot([this] { Hide({}); });
    // Visibility is read when the slot runs, not when it is registered: a visible component passes
    // 1 and a hidden one 0 into the call that CloseOrOpen makes with its signal's value.
    if (name == "OpenOrCloseVoid")
        return voidSlot([this] { HideIfPositive(isVisible() ? 1 : 0); });
    if (name == "OpenOrClose")
        return intSlot([this](int value) { ShowIfPositive(value); });
    if (name == "CloseOrOpen")
        return intSlot([this](int value) { HideIfPositive(value); });
    if (name == "SetHeight")
        return intSlot([this](int value) { SetHeight(value); });
    if (name == "SetWidth")
        return intSlot([this](int value) { SetWidth(value); });
    if (name == "SimulateMouseDown")
        return voidSlot([this] {
            // Builds a press by hand: position at the origin, no modifier or button flags, zero
            // clicks, default times, and this component as both target and originator. A mouseDown
            // override that tests for the left button or the click count won't see a real click's
            // values.
            const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
            const juce::MouseEvent event(source, {}, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation,
                                         juce::MouseInputSource::defaultRotation,
                                         juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                         this, this, juce::Time(), {}, juce::Time(), 0, false);
            // A direct call, past JUCE's own dispatch, so mouse listeners attached to the
            // component are not told by JUCE.
            mouseDown(event);
        });
    if (name == "SetEnabled")
        return intSlot([this](int value) { setEnabled(value > 0); });
    // The exact complement of SetEnabled: 1 disables here and enables there, while 0 and -1 enable
    // here and disable there.
    if (name == "SetDisabled")
        return intSlot([this](int value) { setEnabled(value <= 0); });
    if (name == "SetEnabledVoid")
        return voidSlot([this] { setEnabled(true); });
    if (name == "SetDisabledVoid")
        return voidSlot([this] { setEnabled(false); });
    // The second argument covers the children, so 0 makes the component and everything inside it
    // ignore the mouse.
    if (name == "SetInterceptMouseClick")
        return intSlot([this](int value) { setInterceptsMouseClicks(value > 0, value > 0); });
    // Children stay clickable whatever the value; only the component's own area is switched.
    if (name == "SetInterceptMouseClickAllowClickOnChildren")
        return intSlot([this](int value) { setInterceptsMouseClicks(value > 0, true); });
    // Tests for exactly 0, not for "not positive": 0 turns interception on, while 1 and -1 both
    // turn it off.
    if (name == "SetNotInterceptMouseClickAllowClickOnChildren")
        return intSlot([this](int value) { setInterceptsMouseClicks(value == 0, true); });
    if (name == "SetUnderlined")
        return intSlot([this](int value) {
            // Works on a local copy of the font in effect, so its face and height carry over and
            // the underline reaches the component only through SetFont.
            juce::Font font = GetEffectiveFont();
            font.setUnderline(value > 0);
            SetFont(font);
            repaint();
        });
    return mSignalSlotDelegate != nullptr && mSignalSlotDelegate->CreateSlot(this, name);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
