#pragma once

// What the test host plays: MIDI messages and parameter changes on a time line in seconds, read
// from the command line (notes, parameter settings), a standard MIDI file or a parameter script,
// and the demo phrase written out as a MIDI file and a parameter script.
//
// Single-threaded: built on JUCE's message thread before rendering starts.

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <string>
#include <vector>

namespace Zeph::HostTool {

// A change of the parameter whose host title is `title`: its display text converted by the
// plug-in itself, or a normalized value as the host automates it.
struct ParameterChange
{
    double seconds = 0.0;
    std::string title;
    bool isText = false;
    std::string text; // isText
    double normalized = 0.0; // !isText
};

struct Score
{
    juce::MidiMessageSequence midi; // timestamps in seconds
    std::vector<ParameterChange> parameters; // sorted by time once Finish() ran
    std::optional<double> tempo; // beats per minute, from the MIDI file or --tempo

    // Sorts the parameter changes by time (stable) and matches the MIDI note-offs.
    void Finish();
};

// "NOTE:VELOCITY:START:END" (MIDI note 0-127, velocity 1-127, seconds, END > START); the note
// goes on MIDI channel 1. False with `error` set for anything else.
bool AddNote(Score& score, const std::string& spec, std::string& error);

// "TITLE=VALUE[@SECONDS]": VALUE is display text (`normalized` false) or a value in 0..1.
bool AddParameter(Score& score, const std::string& spec, bool normalized, std::string& error);

// Every channel message of every track and the first tempo of a standard MIDI file.
bool ReadMidiFile(Score& score, const std::string& path, std::string& error);

// Lines "SECONDS<TAB>TITLE<TAB>text|norm<TAB>VALUE"; blank lines and lines starting with '#' are
// skipped.
bool ReadParameterScript(Score& score, const std::string& path, std::string& error);

// The demo's phrase as a type-1 MIDI file (its tempo in the first track) and its patch and
// phrase automation as a parameter script, addressed by host title.
bool WriteDemoScore(const std::string& midiPath, const std::string& scriptPath, double seconds, std::string& error);

} // namespace Zeph::HostTool
