#pragma once

// Changes an X server's keyboard map as a layout switch does (kept apart from the tests: Xlib's
// macros clash with their names).

#include <string>
#include <utility>
#include <vector>

namespace ZephTest::Host {

// Gives each keycode its lower- and upper-case letter (keycode, letter) on the display named
// `display`; false when it cannot be opened.
bool MapLetters(const std::string& display, const std::vector<std::pair<int, char>>& keys);

} // namespace ZephTest::Host
