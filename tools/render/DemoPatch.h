#pragma once

// The demo's musical patch and phrase, addressed by parameter name only: the renderer resolves
// each name through the processor's parameter infos, so the patch survives any re-indexing.

#include <cstdint>
#include <string>
#include <vector>

namespace Zeph::Demo {

// One parameter write, normalized 0..1 as the host sends it. `name` is the engine's name;
// `title` is what the plug-in shows hosts for the same parameter (the plug-in's normalized value
// is the engine's), empty where the plug-in keeps the parameter from hosts.
struct PatchValue
{
    std::string name;
    float normalized = 0.0f;
    std::string title;
};

// The phrase's tempo in beats per minute (the arpeggiator follows it).
inline constexpr double kDemoTempo = 110.0;

// The note-free tail at the end of a render of `seconds`: effects ring out, releases end.
inline double DemoTail(double seconds)
{
    return seconds / 4.0 < 2.0 ? seconds / 4.0 : 2.0;
}

// What the phrase does at one point in time.
struct PhraseEvent
{
    enum class Kind : std::uint8_t { kNoteOn, kNoteOff, kParameter };

    double seconds = 0.0; // from the start of the render
    Kind kind = Kind::kNoteOn;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    PatchValue parameter; // kParameter only
};

// Warm two-saw pad/bass patch spread in stereo, through a low-pass, a delay and a plate reverb.
const std::vector<PatchValue>& DemoPatch();

// Chords, a bass line and an arpeggiated bar, repeated to fill `seconds` and sorted by time.
// Every note that starts also stops; the last `tail` seconds hold no notes so the effects ring
// out and the release ends inside the file.
std::vector<PhraseEvent> DemoPhrase(double seconds, double beatsPerMinute, double tail);

} // namespace Zeph::Demo
