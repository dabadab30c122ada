#pragma once

// The X input focus for the plug-in's own window. JUCE's hosting embeds the editor's window in one
// of its own and hands the focus on only to clients that speak the XEmbed protocol; the plug-in's
// window does not, so the host gives it the focus itself, as a click into it would. Kept apart from
// JUCE's headers (Xlib's macros clash with them). Message thread.

namespace Zeph::Standalone {

// Gives the focus to the first mapped window two levels below `topWindow` (JUCE's embedding
// window's client). False when there is no display or no such window yet.
bool FocusEmbeddedEditor(unsigned long topWindow);

} // namespace Zeph::Standalone
