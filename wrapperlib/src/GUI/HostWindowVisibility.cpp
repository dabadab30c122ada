// JUCE declares its X11 display access only when its X headers are asked for (this file is
// built without a precompiled header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "wrapperlib/src/GUI/HostWindowVisibility.h"

#include <cstdint>

namespace Kestova::WrapperLib {

namespace {

// The window's parent, or 0 at the root (or when the server cannot tell).
::Window ParentOf(::Display* display, ::Window window)
{
    const juce::X11Symbols& x = *juce::X11Symbols::getInstance();
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (x.xQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        x.xFree(children);
    return parent == root ? 0 : parent;
}

// Whether the window's "_NET_WM_STATE" lists "_NET_WM_STATE_HIDDEN".
bool IsHiddenByWindowManager(::Display* display, ::Window window, ::Atom state, ::Atom hidden)
{
    const juce::X11Symbols& x = *juce::X11Symbols::getInstance();
    ::Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (x.xGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &items, &after, &data)
            != Success
        || data == nullptr)
        return false;
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const ::Atom*>(data);
        for (unsigned long i = 0; i < items && !found; ++i)
            found = atoms[i] == hidden;
    }
    x.xFree(data);
    return found;
}

} // namespace

bool IsHostWindowVisible(void* window)
{
    if (window == nullptr)
        return false;
    juce::XWindowSystem* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return true;
    const juce::X11Symbols& x = *juce::X11Symbols::getInstance();
    const auto handle = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(window));
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes{};
    if (x.xGetWindowAttributes(display, handle, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    // The window manager marks the state on the top-level client window: the host's window or
    // one of its ancestors below the root.
    const ::Atom state = x.xInternAtom(display, "_NET_WM_STATE", True);
    const ::Atom hidden = x.xInternAtom(display, "_NET_WM_STATE_HIDDEN", True);
    if (state == None || hidden == None)
        return true;
    for (::Window w = handle; w != 0; w = ParentOf(display, w)) {
        if (IsHiddenByWindowManager(display, w, state, hidden))
            return false;
    }
    return true;
}

} // namespace Kestova::WrapperLib
