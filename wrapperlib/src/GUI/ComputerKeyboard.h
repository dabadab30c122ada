#pragma once

// The computer's keyboard as a small music keyboard, in the maker's stand-alone host only: fifteen
// key positions of the letter rows (by their PC scan codes, so the same physical keys play the same
// notes whatever the layout) play two octaves of notes from C3, the Z and X positions shift them
// by octaves (-3 to +2), and presses and releases become the controller's keyboard-note changes.
// The editor view owns one and feeds it its key, key-state and focus events; on its own it
// releases keys that went up (at a 50 ms check, so that an auto-repeat's release-and-press pair
// keeps the note), keys that went up while a menu or dialog took the key events, and every held
// key when a popup menu takes the focus, so that no note stays held.
//
// The keyboard is active when the host is the stand-alone one, the product is an instrument and
// none of Shift, Ctrl or Alt is held (the toolkit's current modifiers); while it is not active
// every operation does nothing and every key is passed on. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace Kestova::WrapperLib {

class ComputerKeyboard : private juce::Timer
{
public:
    static constexpr int kReleaseCheckMs = 50;
    static constexpr int kLowestOctave = -3;
    static constexpr int kHighestOctave = 2;
    static constexpr int kOctaveDownScanCode = 44; // the Z position
    static constexpr int kOctaveUpScanCode = 45;   // the X position
    static constexpr int kKeyCount = 15;

    // Presses (`on`) or releases note `note` (0-127).
    using PlayNote = std::function<void(int note, bool on)>;

    // What the keyboard asks the toolkit; every member is set.
    struct Toolkit
    {
        std::function<bool(int keyCode)> isKeyDown;
        std::function<bool()> modifierHeld; // Shift, Ctrl or Alt
        // The modal components now (a menu or dialog that took the key events), the topmost first.
        std::function<std::vector<juce::Component*>()> modalComponents;
        // The scan code of the key that made this key event, -1 when it has none.
        std::function<int(const juce::KeyPress&)> scanCode;
    };
    // JUCE's own answers: key states, modifiers and modal components from JUCE, scan codes through
    // the keyboard map of JUCE's X display (a US layout without one).
    static Toolkit JuceToolkit();

    // Registers the focus listener and starts the release check (both only where the keyboard can
    // play: the stand-alone host and an instrument). Message thread.
    ComputerKeyboard(bool standaloneHost, bool instrument, PlayNote play, Toolkit toolkit = JuceToolkit());
    // Unregisters and stops; held notes are not released here (the view's focus loss does it).
    ~ComputerKeyboard() override;
    ComputerKeyboard(const ComputerKeyboard&) = delete;
    ComputerKeyboard& operator=(const ComputerKeyboard&) = delete;

    bool IsActive() const;
    int GetOctave() const { return mOctave; }

    // A key event no widget used: answers whether the keyboard used it.
    bool KeyPressed(const juce::KeyPress& key);
    // An octave key or a note key by scan code; `keyCode` is the toolkit's, to ask later whether
    // the key is still down. Answers consumed.
    bool KeyDown(int scanCode, int keyCode);
    // Note off for every held key the toolkit no longer reports down.
    void ReleaseReleasedKeys();
    // A key went up (the toolkit's key-state event): held keys the toolkit still reports up at the
    // next 50 ms check go up then. The X server's auto-repeat sends a release before each repeated
    // press, and on a busy machine the toolkit may take that release for a real one before the
    // press has come: the held note must neither stop nor strike again.
    void KeyWentUp();
    // The check's part for KeyWentUp: releases what is still up since the last key-up.
    void ReleasePendingKeys();
    // Note off for every held key.
    void ReleaseAllKeys();
    // The 50 ms check: while a modal component has the key events, released keys are released; a
    // popup menu among them releases every held key (JUCE's menus never take the keyboard focus,
    // so the focus listener alone does not see them open).
    void CheckModalState();
    // The toolkit's focus went to `focused` (null: nothing has it).
    void FocusChanged(juce::Component* focused);

    // Whether the component belongs to one of JUCE's popup menus: its top-level component is a
    // temporary desktop window that JUCE's menus name "menu".
    static bool IsPopupMenuComponent(const juce::Component* component);

private:
    class GlobalMouseHandler;
    struct Key
    {
        int scanCode;
        int note;
        bool held = false;
        int keyCode = -1;
    };

    void timerCallback() override;
    void Release(Key& key);

    PlayNote mPlay;
    Toolkit mToolkit;
    bool mEnabledInHost;
    bool mInstrument;
    int mOctave = 0;
    bool mReleasePending = false;
    std::array<Key, kKeyCount> mKeys;
    std::unique_ptr<GlobalMouseHandler> mFocusListener;
};

} // namespace Kestova::WrapperLib
