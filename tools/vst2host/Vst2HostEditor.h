#pragma once

// The effect's editor in a top-level X11 window of the host's own, as a VST 2 host embeds it:
// the window's id goes to kOpEditOpen, and kOpEditIdle is called while the host waits.

#include "Vst2Host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zeph::Vst2Host {

class EditorWindow
{
public:
    EditorWindow() = default;
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Asks the effect for its rectangle, makes and maps a window of that size and opens the editor
    // in it. False with `error` set on any step that fails.
    bool Open(Effect& effect, std::string& error);
    // Calls kOpEditIdle and serves the window's events for `seconds`.
    void Idle(double seconds);
    bool Capture(int& width, int& height, std::vector<std::uint32_t>& pixels);
    // A pointer drag through the X server (XTEST): press at (x, y), move by `dy`, release.
    bool Drag(int x, int y, int dy);
    // kOpEditClose, then the window goes.
    void Close();
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    Effect* mEffect = nullptr;
    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
    int mWidth = 0;
    int mHeight = 0;
};

// Writes 0xAARRGGBB pixels as a PNG file.
bool WritePng(const std::vector<std::uint32_t>& pixels, int width, int height, const std::string& path);

} // namespace Zeph::Vst2Host
