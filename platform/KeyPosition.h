#pragma once

// Where a key sits on the keyboard, whatever the layout prints on it: the PC scan code (set 1) of
// its position. On X11 a key's keycode is its evdev code + 8, and for the letter rows the evdev
// codes are the set-1 scan codes (A = 30, Z = 44, X = 45). A toolkit that reports only the
// character a key typed finds the keycode again through the display's keyboard map (the keysym's
// keycode); without a display, the positions of a US layout stand in.

#include <functional>

namespace Kestova::Platform {

inline constexpr int kNoScanCode = -1;

// X11 keycode -> set-1 scan code; kNoScanCode outside the keycodes X11 gives (9 to 255).
int ScanCodeFromX11Keycode(int keycode);

// The set-1 scan code of the key typing `character` on a US layout: the letters (either case),
// digits and the punctuation of the letter rows; kNoScanCode for anything else.
int UsLayoutScanCode(int character);

// The X11 keysym of a character as a toolkit reports it: Latin-1 characters are their own keysym
// (letters as the lower-case one), others 0x01000000 + the code point; 0 for control characters and
// values that are no character.
unsigned long KeysymOfCharacter(int character);

// The scan code of the key that typed `character`. `keysymToKeycode` answers the display's keycode
// for a keysym (0 when no key carries it); empty when there is no display, which falls back to the
// US layout. A keysym that no key carries has no scan code.
int ScanCodeOfCharacter(int character, const std::function<int(unsigned long keysym)>& keysymToKeycode);

} // namespace Kestova::Platform
