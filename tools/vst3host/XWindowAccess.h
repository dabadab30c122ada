#pragma once

// The X server as a test host needs it beyond JUCE: a window's pixels as the server shows them
// (the embedded plug-in's window included) and pointer input through the XTEST extension, so the
// plug-in receives the same events a user's mouse makes. Kept apart from JUCE's headers (Xlib's
// macros clash with them).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zeph::HostTool::XWindow {

// False when no display can be opened. A connection whose server went away is reported on
// stderr and dropped (not an end of the process, as with Xlib's default): the next Open makes a
// new one, and Lost tells whether that happened to the one open now.
bool Open();
void Close();
bool Lost();

// The window's pixels (0xAARRGGBB, opaque), row by row, the part off the screen black; false when
// it cannot be read or lies wholly off the screen.
bool Capture(unsigned long window, int& width, int& height, std::vector<std::uint32_t>& pixels);
// The window's pixel (x, y) as the screen shows it (0xFFRRGGBB; black off the screen): the same
// value its whole capture gives there. False when it cannot be read or lies outside the window.
bool CapturePixel(unsigned long window, int x, int y, std::uint32_t& pixel);
// The whole screen's pixels (menus and other windows over the editor included).
bool CaptureScreen(int& width, int& height, std::vector<std::uint32_t>& pixels);

// Presses the first button at window pixel (x, y), moves down by `dy` pixels (negative: up) in
// steps and releases; `pump` runs between the steps so the event loops see each one. False when
// the XTEST extension is missing.
bool Drag(unsigned long window, int x, int y, int dy, const std::function<void()>& pump);

// Presses `button` (1 left, 2 middle, 3 right) at window pixel (x, y), moves by (dx, dy) in steps
// (none when both are 0) and releases. False when the XTEST extension is missing.
bool Press(unsigned long window, int button, int x, int y, int dx, int dy, const std::function<void()>& pump);

// Moves the pointer to window pixel (x, y), then presses (`down`) or releases `button` there only:
// a press held over several steps, its release anywhere. False when the XTEST extension is missing.
bool Button(unsigned long window, int button, int x, int y, bool down, const std::function<void()>& pump);
// Moves the pointer to window pixel (x, y), then presses and releases the first button there in
// one request batch: the window's client reads both at once, as from a touchpad's tap or when its
// loop lags behind a click. False when the XTEST extension is missing.
bool Tap(unsigned long window, int x, int y, const std::function<void()>& pump);
// Moves the pointer to window pixel (x, y) in steps from where it is (a held button stays held).
bool Move(unsigned long window, int x, int y, const std::function<void()>& pump);

enum class KeyAction
{
    kTap,  // press, then release
    kDown, // press only
    kUp,   // release only
};

// Keys by their X keysym names or keycodes (two or more digits: "38" is the A position) joined by
// '+' ("Control_L+z", "KP_Add", "Return", "50+38"): a tap presses
// them in order and releases them in the reverse order. False with `error` set when a name is no
// keysym, the keyboard map has no key for it, or XTEST is missing.
bool Key(const std::string& keys, KeyAction action, const std::function<void()>& pump, std::string& error);

// Types UTF-8 text key by key as the keyboard map gives each character (Shift where the map puts
// the character on a key's shifted level). False with `error` set at a character no key types.
bool Type(const std::string& text, const std::function<void()>& pump, std::string& error);

// The top-level windows the screen shows now (a menu is one of its own).
std::vector<unsigned long> ShownTopLevels();

// How many windows lie under `window`, at any depth (an OpenGL context adds one of its own).
int CountDescendants(unsigned long window);

// What the server draws into a window (its child windows, the plug-in's, included) while a count
// runs: each drawing request's damaged rectangles as one report each, and the pixels they cover.
// Start answers false without the DAMAGE extension; Poll adds what came since the last call.
struct DamageCount
{
    long reports = 0;
    long long pixels = 0;
};
bool StartDamageCount(unsigned long window);
void PollDamage(DamageCount& count);
void StopDamageCount();

// Returns once the client that drew the window at `window` pixel (x, y) (the embedded editor's)
// has handled the events the server sent it so far and painted what they asked for: it is sent a
// one-pixel expose after them, and a JUCE window paints an expose in the same pass as every repaint
// asked for before it. (x, y) should lie where no menu covers the editor. False when the paint did
// not come within `timeoutMs` (no editor there, or a loop that does not paint it meanwhile).
bool Handled(unsigned long window, int x, int y, int timeoutMs);

// Drops files on window pixel (x, y) as a file manager does, through the X drag-and-drop protocol
// (version 3) from a source window of a connection of its own: the deepest window there that
// takes drops is sent the enter, a position, a second position a pixel to the right (the drag
// moving over the target), then the drop, and the source answers the target's requests for the
// "text/uri-list" data. `hover` runs once the target has answered the second position (the drag
// over it, not dropped yet). `pump` runs while it waits, at most `timeoutMs` for each answer.
struct DropReport
{
    unsigned long target = 0;  // the window sent the drop (0: none takes drops there)
    bool accepted = false;     // the target's last status accepted the drop
    int dataRequests = 0;      // the target's requests for the data, answered
    bool finished = false;     // the target said it is done
};
bool Drop(unsigned long window, int x, int y, const std::vector<std::string>& paths, const std::function<void()>& pump,
          const std::function<void()>& hover, DropReport& report, int timeoutMs = 5000);

// Returns once the server has handled every request sent so far: the events they make are then on
// their way to the windows' clients, ahead of anything those clients ask for later.
void Sync();

// Puts the pointer in the screen's top left corner, away from any window: the first frame of a
// window then shows no hover state, wherever the pointer happened to rest.
void ParkPointer();

} // namespace Zeph::HostTool::XWindow
