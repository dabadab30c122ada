#pragma once

// A test screen built by the real builder, shown as a window of the test display, so that the X
// server's test pointer (XTEST) drives it and its pixels are read back from the screen.

#include "jucekestovalib/src/DeclarativeUI/HeldXEvents.h"
#include "tools/vst3host/XWindowAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace WidgetScreen {

// Each of the loop's runs ends with a turn of JUCE's X connection, as the plug-in's own loop does:
// events Xlib took off the socket during the run would otherwise wait for more bytes, which after a
// test's last event is never.
inline void RunMessageLoop(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    Kestova::JuceKestovaLib::DeclarativeUI::DispatchHeldXEvents();
}

// Puts `root` on the desktop at (40, 40), opens the display and parks the pointer; answers the
// native window, or 0 when there is none.
inline unsigned long Show(juce::Component& root)
{
    root.addToDesktop(0);
    root.setTopLeftPosition(40, 40);
    root.setVisible(true);
    if (!Zeph::HostTool::XWindow::Open())
        return 0;
    Zeph::HostTool::XWindow::ParkPointer();
    RunMessageLoop(200);
    if (root.getPeer() == nullptr)
        return 0;
    return reinterpret_cast<unsigned long>(root.getPeer()->getNativeHandle());
}

inline void Hide(juce::Component& root)
{
    root.removeFromDesktop();
    Zeph::HostTool::XWindow::ParkPointer();
}

// What the screen shows of `window` now; invalid when the capture fails. Any thread: tests whose
// message loop runs on a thread of its own read their windows with it.
inline juce::Image Picture(unsigned long window)
{
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    if (!Zeph::HostTool::XWindow::Capture(window, w, h, pixels))
        return {};
    juce::Image image(juce::Image::ARGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt(x, y, juce::Colour(pixels[static_cast<std::size_t>(y * w + x)]));
    return image;
}

// What the screen shows of `window` after `settleMs` of the message loop (run on this thread).
inline juce::Image Capture(unsigned long window, int settleMs = 60)
{
    RunMessageLoop(settleMs);
    return Picture(window);
}

} // namespace WidgetScreen
