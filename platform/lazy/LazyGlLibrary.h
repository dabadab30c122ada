#pragma once

#include "platform/lazy/LazyCall.h"

namespace Kestova::Platform::Lazy {

// The library the GL and GLX stand-ins forward to: "libGL.so.1", or the library that the
// environment variable ZEPH_GL_LIBRARY names by its file name alone (a name with a separator or
// ".." is refused and logged). Naming one that is not installed shows what a machine without libGL
// gets: every GL call answers as a failed one and the editor draws without OpenGL.
// Never destroyed: JUCE releases its context from static destructors.
LazyLibrary& GlLibrary();

// The name GlLibrary() opens, chosen once.
const char* GlLibraryName();

} // namespace Kestova::Platform::Lazy
