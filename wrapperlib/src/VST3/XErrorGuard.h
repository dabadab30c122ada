#pragma once

// X errors of the editor's own requests are the plug-in's business, never the host's. Xlib has
// one error handler per process, and a host that keeps Xlib's default one is ended by the first
// error of any connection: JUCE's requests on the plug-in's own display connection raise some on
// a server without a window manager (atoms only a window manager makes). The guard handles the
// errors of the plug-in's display (logged, then dropped) and hands every other display's errors
// to the handler that was installed before it.
//
// Threads: Install on JUCE's message thread; the handler runs on whichever thread Xlib reports
// an error on. The guard leaves with the module (or when Remove is called).

namespace Kestova::WrapperLib::XErrorGuard {

// Before JUCE opens its display (the first Desktop use): the guard is installed, and errors
// reported on the calling thread until AdoptJuceDisplay count as the plug-in's (the connection
// being opened is read only there). Nothing happens without libX11.
void PrepareForJuceDisplay();
// After: JUCE's display connection is the plug-in's own (a later call names the connection a
// restarted JUCE opened).
void AdoptJuceDisplay();
// The handler installed before the guard is put back, unless the host installed one of its own
// since (that one stays).
void Remove();
// Errors of the plug-in's own connection dropped since the module was loaded.
long DroppedErrorCount();

} // namespace Kestova::WrapperLib::XErrorGuard
