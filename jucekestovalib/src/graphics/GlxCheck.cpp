// Built without the JUCE precompiled header: JUCE declares its X11 display access only when its
// X headers are asked for, before the module is included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekestovalib/src/graphics/GlxCheck.h"

#include <GL/glx.h>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

bool DisplayOffersOpenGL(int colourBits, int alphaBits, int depthBits, int stencilBits)
{
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    int errorBase = 0;
    int eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        return false;
    const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
                              GLX_RED_SIZE, colourBits, GLX_GREEN_SIZE, colourBits, GLX_BLUE_SIZE, colourBits,
                              GLX_ALPHA_SIZE, alphaBits, GLX_DEPTH_SIZE, depthBits, GLX_STENCIL_SIZE, stencilBits,
                              None};
    auto* symbols = juce::X11Symbols::getInstance();
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, symbols->xDefaultScreen(display), attributes, &count);
    if (configs != nullptr)
        symbols->xFree(configs);
    return configs != nullptr && count > 0;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
