#pragma once

// X errors of the editor's own requests are the plug-in's business, never the host's. Xlib has
// one error handler per process, and a host that keeps Xlib's default one is ended by the first
// error of any connection: JUCE's requests on the plug-in's own display connection raise some on
// a server without a window manager (atoms only a window manager makes). The guard handles the
// errors of the plug-in's display (logged, then dropped) and hands every other display's errors
// to the handler that was installed before it.
//
// The guard is in place only while something holds it: the display being opened or closed, and
// each view attached to a host window. When the last hold goes, the plug-in's display is synced
// (its pending errors are still ours) and the handler found is put back, so no handler of the
// module is left for a host that unloads it. A handler the host installed after the guard stays.
//
// Threads: Hold and Release on JUCE's message thread (the sync uses JUCE's connection); the
// handler runs on whichever thread Xlib reports an error on.

namespace Kestova::WrapperLib::XErrorGuard {

// Before JUCE opens its display (the first Desktop use): the guard is held, and errors reported
// on the calling thread until AdoptJuceDisplay count as the plug-in's (the connection being
// opened is read only there). Nothing happens without libX11.
void PrepareForJuceDisplay();
// After: JUCE's display connection is the plug-in's own (a later call names the connection a
// restarted JUCE opened), and the hold of PrepareForJuceDisplay goes.
void AdoptJuceDisplay();
// Before JUCE closes its display: held, so the errors of the closing connection stay ours.
void PrepareForJuceDisplayEnd();
// After: the connection, when JUCE closed it, is forgotten (never synced again), and that hold
// goes.
void ForgetJuceDisplay();

// Counted: each Hold needs its Release.
void Hold();
void Release();

// The handler installed before the guard is put back now, whatever holds it (the module goes),
// unless the host installed one of its own since (that one stays).
void Remove();

// Whether the guard's handler is installed now.
bool IsInstalled();
// Errors of the plug-in's own connection dropped since the module was loaded.
long DroppedErrorCount();

} // namespace Kestova::WrapperLib::XErrorGuard
