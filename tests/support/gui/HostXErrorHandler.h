#pragma once

// A test that shows a window of the plug-in's JUCE outside an attached view stands in for the host
// whose window it would be: like a host's toolkit it keeps an X error handler of its own while the
// window is on its desktop (the plug-in's own guard is held only while a view is attached to a host
// window, and a server without a window manager lacks atoms JUCE's window asks for). Xlib is
// reached as JUCE reaches it, through the loaded library.

#include <dlfcn.h>

namespace ZephTest {

class HostXErrorHandler
{
public:
    HostXErrorHandler()
    {
        if (void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
            mSet = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"));
        if (mSet != nullptr)
            mPrevious = mSet(&Ignore);
    }
    ~HostXErrorHandler()
    {
        if (mSet != nullptr)
            mSet(mPrevious);
    }
    HostXErrorHandler(const HostXErrorHandler&) = delete;
    HostXErrorHandler& operator=(const HostXErrorHandler&) = delete;

private:
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    static int Ignore(void*, void*) { return 0; }
    SetHandler mSet = nullptr;
    Handler mPrevious = nullptr;
};

} // namespace ZephTest
