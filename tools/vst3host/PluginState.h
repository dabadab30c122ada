#pragma once

// The plug-in's state through JUCE's hosting (getStateInformation / setStateInformation): a
// round trip that checks every parameter comes back, and the state files that render reads and
// writes.

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace Zeph::HostTool {

struct StateOptions
{
    juce::String where;
    std::string plugin;
    unsigned seed = 1;
    std::string savePath; // the state taken after the seeded values, when set
};

// Sets every automatable parameter to seeded values, takes the state, moves every parameter
// elsewhere and gives the state back; prints "saved", one "mismatch" record per parameter that
// did not come back, "restored <compared> <mismatches>" and "same-state 0|1" (a state read back
// once is taken again byte for byte after it was given back). Message thread only. Returns the exit status (1 on any mismatch).
int StateRoundTrip(const StateOptions& options);

// The instance's state written to / read from a file; false with an "error" record.
bool SaveStateFile(juce::AudioPluginInstance& instance, const std::string& path);
bool LoadStateFile(juce::AudioPluginInstance& instance, const std::string& path);

// The plug-in's own state archive (a preset file) given as its component state, as a host does
// with a .vstpreset's component chunk, and the component state written out as such a file.
bool LoadPresetFile(juce::AudioPluginInstance& instance, const std::string& path);
bool SavePresetFile(juce::AudioPluginInstance& instance, const std::string& path);

} // namespace Zeph::HostTool
