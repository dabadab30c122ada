/*
 * Shows an effect's editor in an X11 window and serves both while time passes. Open keeps the
 * effect and the display connection that Idle and Close then work with, and Drag calls back into
 * Idle so that the editor keeps running during the pointer's movement. The effect is not owned and
 * has to outlive the window, because the destructor's Close still dispatches to it.
 */
#include "Vst2HostEditor.h"

#include "../vst3host/XWindowAccess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace Zeph::Vst2Host {

namespace {

Display* AsDisplay(void* display)
{
    return static_cast<Display*>(display);
}

} // namespace

EditorWindow::~EditorWindow()
{
    Close();
}

bool EditorWindow::Open(Effect& effect, std::string& error)
{
    if ((effect.Record()->flags & Vst2::kFlagHasEditor) == 0) {
        error = "the effect has no editor";
        return false;
    }
    Vst2::Rect* rect = nullptr;
    if (effect.Dispatch(Vst2::kOpEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) {
        error = "the effect gave no editor rectangle";
        return false;
    }
    mWidth = rect->right - rect->left;
    mHeight = rect->bottom - rect->top;
    if (mWidth <= 0 || mHeight <= 0) {
        error = "the editor rectangle is empty";
        return false;
    }
    if (!HostTool::XWindow::Open()) {
        error = "no X display";
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "no X display";
        return false;
    }
    mDisplay = display;
    const int screen = DefaultScreen(display);
    mWindow = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(mWidth),
                                  static_cast<unsigned>(mHeight), 0, BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, mWindow, "Zeph VST 2 editor");
    XSelectInput(display, mWindow, StructureNotifyMask | ExposureMask);
    XMapWindow(display, mWindow);
    // The plug-in may reach the window over its own connection, so the server must have handled
    // its creation before the id is passed on.
    XSync(display, False);
    // Wait until the window is mapped before the plug-in embeds into it.
    for (int i = 0; i < 200; ++i) {
        XEvent event;
        // Takes only MapNotify from the queue and leaves other events for Idle. After 200 waits of
        // 5 ms, about a second, the editor is opened regardless.
        if (XCheckTypedWindowEvent(display, mWindow, MapNotify, &event))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mEffect = &effect;
    if (effect.Dispatch(Vst2::kOpEditOpen, 0, 0, reinterpret_cast<void*>(mWindow)) == 0) {
        error = "the effect did not open its editor";
        // Cleared so that Close removes the window without sending kOpEditClose for an editor that
        // never opened.
        mEffect = nullptr;
        Close();
        return false;
    }
    return true;
}

void EditorWindow::Idle(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The test comes last, so even 0 seconds gives the editor one idle call.
    do {
        if (mEffect != nullptr)
            mEffect->Dispatch(Vst2::kOpEditIdle);
        if (mDisplay != nullptr) {
            Display* display = AsDisplay(mDisplay);
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                // Follows resizes, so Width and Height give the current size, not the one first
                // asked for.
                if (event.type == ConfigureNotify && event.xconfigure.window == mWindow) {
                    mWidth = event.xconfigure.width;
                    mHeight = event.xconfigure.height;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
}

bool EditorWindow::Capture(int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    return mWindow != 0 && HostTool::XWindow::Capture(mWindow, width, height, pixels);
}

bool EditorWindow::Drag(int x, int y, int dy)
{
    return mWindow != 0 && HostTool::XWindow::Drag(mWindow, x, y, dy, [this] { Idle(0.03); });
}

void EditorWindow::Close()
{
    // The editor closes while its parent window still exists; destroying the parent first would
    // take embedded child windows with it.
    if (mEffect != nullptr) {
        mEffect->Dispatch(Vst2::kOpEditClose);
        mEffect = nullptr;
    }
    if (mDisplay != nullptr) {
        Display* display = AsDisplay(mDisplay);
        if (mWindow != 0)
            XDestroyWindow(display, mWindow);
        XCloseDisplay(display);
        mDisplay = nullptr;
        mWindow = 0;
    }
}

} // namespace Zeph::Vst2Host
