#pragma once

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// True when JUCE's display connection offers GLX and a double-buffered RGBA framebuffer
// configuration with at least these bits (no multisampling asked). JUCE's OpenGL context on X11
// takes one for granted: without it (libGL missing, or a display without GLX) its render thread
// reads through a null pointer.
bool DisplayOffersOpenGL(int colourBits, int alphaBits, int depthBits, int stencilBits);

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
