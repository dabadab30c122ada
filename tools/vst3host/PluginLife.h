#pragma once

// The life of an instance as a validating host drives it, over and over: created and activated,
// odd block sizes, deactivated, activated again at other rates and block sizes, the editor
// opened and closed (also while active), the state saved, restored, restored from damaged
// copies and saved again, and the instance released.
// Message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

namespace Zeph::HostTool {

// Prints "life\tN" after each round and "lived\tN" at the end; an "error" record and 1 when a
// step fails (an output sample not finite, no editor, an empty state).
int Life(const juce::String& where, int rounds);

} // namespace Zeph::HostTool
