/*
 * Remaps keycodes over a brief X connection; the map is server-wide, so other clients see it.
 */
#include "KeyboardMap.h"

#include <X11/Xlib.h>

#include <cctype>

namespace ZephTest::Host {

bool MapLetters(const std::string& display, const std::vector<std::pair<int, char>>& keys)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    for (const auto& [keycode, letter] : keys) {
        // Latin-1 keysyms equal character codes: 'a' gives 0x61, shifted 0x41.
        KeySym symbols[2] = {static_cast<KeySym>(std::tolower(letter)), static_cast<KeySym>(std::toupper(letter))};
        XChangeKeyboardMapping(connection, keycode, 2, symbols, 1);
    }
    // Waits until the server has processed the queued changes.
    XSync(connection, False);
    XCloseDisplay(connection);
    return true;
}

} // namespace ZephTest::Host
