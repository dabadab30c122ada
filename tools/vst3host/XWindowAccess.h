#pragma once

// The X server as a test host needs it beyond JUCE: a window's pixels as the server shows them
// (the embedded plug-in's window included) and pointer input through the XTEST extension, so the
// plug-in receives the same events a user's mouse makes. Kept apart from JUCE's headers (Xlib's
// macros clash with them).

#include <cstdint>
#include <functional>
#include <vector>

namespace Zeph::HostTool::XWindow {

// False when no display can be opened.
bool Open();
void Close();

// The window's pixels (0xAARRGGBB, opaque), row by row; false when it cannot be read.
bool Capture(unsigned long window, int& width, int& height, std::vector<std::uint32_t>& pixels);

// Presses the first button at window pixel (x, y), moves down by `dy` pixels (negative: up) in
// steps and releases; `pump` runs between the steps so the event loops see each one. False when
// the XTEST extension is missing.
bool Drag(unsigned long window, int x, int y, int dy, const std::function<void()>& pump);

// Puts the pointer in the screen's top left corner, away from any window: the first frame of a
// window then shows no hover state, wherever the pointer happened to rest.
void ParkPointer();

} // namespace Zeph::HostTool::XWindow
