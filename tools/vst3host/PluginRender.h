#pragma once

// Finding, creating and playing a VST 3 plug-in through JUCE's hosting: the render runs on its
// own audio thread while the calling (message) thread runs JUCE's dispatch loop, as in a desktop
// host, so the plug-in's timers and run-loop handlers keep working during the render.

#include "HostScore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

namespace Zeph::HostTool {

struct RenderOptions
{
    juce::String where; // a folder to scan or a .vst3 bundle
    std::string wavPath;
    std::string plugin; // class name; empty: the first found
    double rate = 48000.0;
    int block = 512;
    double seconds = 2.0;
    double tempo = 0.0; // beats per minute; 0: the score's or 120
    bool defaultChord = true;
    bool check = false;
    bool requireSound = false;
    bool offline = false; // the host's offline processing (non-realtime), as in a bounce
    std::string loadStatePath; // a state file given to the plug-in before playing
    std::string saveStatePath; // the plug-in's state written after playing
    // The plug-in's own preset archive (its component state, as a .vstpreset carries it): read
    // and given before playing, written after playing.
    std::string loadPresetPath;
    std::string savePresetPath;
    // A preset archive given while playing, once the render reaches `laterPresetSeconds`: the
    // audio thread waits while the host gives it (as a host's own load between blocks).
    std::string laterPresetPath;
    double laterPresetSeconds = 0.0;
    bool compareDisplay = false; // after the state load: JUCE's parameter values against the plug-in's
    std::string learnTitle;      // MIDI learn armed on this parameter before playing
    // Before playing, this pack of the plug-in's sound store is got (its action pressed once the
    // store lists it) and waited for until installed ("store" records).
    std::string storePack;
    double storeTimeoutSeconds = 60.0;
    // After a block carrying a program change or a controller above 0, the render waits until the
    // plug-in told the host its parameter values changed (a preset it loads), as a real-time host
    // lets the plug-in's message thread finish before the next blocks.
    bool waitForLoads = false;
    bool compareDisplayAfter = false; // after playing: JUCE's parameter values against the plug-in's
    // Processing starts this many frames before the song (the transport rolls from that negative
    // project sample); the take and the WAV file begin at the song's start.
    int preRoll = 0;
    // With a range "--pre-roll A-B" the host renders one take per pre-roll A..B, each by a fresh
    // instance, into "<wav stem>-<pre-roll>.wav".
    int preRollLast = -1;
    bool withEditor = false; // the plug-in's editor open in a window while it plays
    // After every block the render waits while the message thread dispatches for about 5 ms and
    // prints a "trace" record per title: the frames rendered so far and the value the plug-in's
    // edit controller holds (so values the engine reported show as they reach it).
    std::vector<std::string> traceTitles;
};

// Every plug-in class in `where`: a .vst3 bundle itself, or the bundles found below a folder.
juce::OwnedArray<juce::PluginDescription> FindPlugins(juce::VST3PluginFormat& format, const juce::String& where);

// The class named `name` (the first one when empty); null with an "error" record otherwise.
const juce::PluginDescription* ChoosePlugin(const juce::OwnedArray<juce::PluginDescription>& found,
                                            const std::string& name);

// A created instance with every bus enabled, prepared for `rate` and blocks up to `block` (in
// offline processing when `offline`); null with an "error" record when creation fails.
std::unique_ptr<juce::AudioPluginInstance> CreatePlugin(juce::VST3PluginFormat& format,
                                                        const juce::PluginDescription& description, double rate,
                                                        int block, bool offline = false);

// Plays `score` through the plug-in, writes the WAV file and prints the render's records
// ("rendered", "peak", "rms", "rtf", the listening checks). Message thread only. Returns the
// program's exit status.
int RenderScore(const RenderOptions& options, const Score& score);

} // namespace Zeph::HostTool
