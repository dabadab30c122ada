#include "DemoPatch.h"

#include <algorithm>
#include <array>

namespace Zeph::Demo {

namespace {

// Normalized value of step `k` of a discrete parameter with `count` evenly spaced steps.
constexpr float Step(int k, int count)
{
    return static_cast<float>(k) / static_cast<float>(count - 1);
}

// Normalized value of `decibels` on a linear dB parameter spanning min..max dB.
constexpr float Decibels(float decibels, float min, float max)
{
    return (decibels - min) / (max - min);
}

// Effect slot members in ModuleType order: off, plate reverb, delay, chorus, flanger, phaser,
// overdrive, compressor, bit crusher, multimode filter.
constexpr int kFxMemberCount = 10;
constexpr int kFxPlateReverb = 1;
constexpr int kFxDelay = 2;

} // namespace

const std::vector<PatchValue>& DemoPatch()
{
    static const std::vector<PatchValue> patch{
        // Entries without a title are the engine's alone: the plug-in keeps them from hosts.
        // Not loading a preset: parameter writes take effect at once.
        {"PresetLoading", 0.0f, ""},
        // -14 dB master (range -60..0 dB) leaves headroom for a four-note chord plus bass, with
        // the plug-in's default velocity route (up to 6 dB louder at full velocity).
        {"Master_Volume", Decibels(-14.0f, -60.0f, 0.0f), "Master Volume"},
        // Centre of the tune range: concert pitch.
        {"MasterTune", 0.5f, "Master Tune"},
        // Pitch bend at rest (-1..1 maps to 0..1).
        {"VST3_PitchBend", 0.5f, ""},
        // Largest polyphony step (10 steps): chords, bass and delay tails never steal voices.
        {"Polyphony", Step(9, 10), "Polyphony"},

        // Oscillator 1: sawtooth at the centre of its frequency range (no transposition), level 0.7.
        {"Osc_Freq1", 0.5f, "Osc 1 Coarse"},
        {"Osc_Saw1", 1.0f, "Osc 1 Saw"},
        {"Osc_Square1", 0.0f, "Osc 1 Pulse"},
        {"Osc_Level1", 0.7f, "Osc 1 Level"},
        // Oscillator 2: a second saw, slightly detuned above centre for width, a little quieter.
        {"Osc_Freq2", 0.5f, "Osc 2 Coarse"},
        {"Osc_Saw2", 1.0f, "Osc 2 Saw"},
        {"Osc_Square2", 0.0f, "Osc 2 Pulse"},
        {"Osc_Level2", 0.5f, "Osc 2 Level"},
        {"Osc_Detune2", 0.53f, "Osc 2 Detune"},
        {"Osc_NoiseLevel", 0.0f, "Noise Level"},
        // Spread mode: each voice runs two oscillator/filter copies set apart by the spread amounts
        // and sent left and right; half the global amount gives a wide but solid stereo image
        // (left/right correlation about 0.8 over the phrase, against 0.996 without spread).
        {"Spread_Mode", 1.0f, "Stereo Spread"},
        {"Spread_Global_Amount", 0.5f, "Spread Amount"},

        // Low-pass a little above the middle of its range, gentle resonance, half key tracking so
        // the bass stays round and the chords stay open; 2-pole mode (step 0 of 2).
        {"Filter_Freq", 0.55f, "Filter Cutoff"},
        {"Filter_Res", 0.15f, "Filter Resonance"},
        {"Filter_KeyTrack", 0.5f, "Filter Key Track"},
        {"Filter_4PoleMode", Step(0, 2), "Filter Slope"},

        // Amplifier envelope (Env1): short attack and release, so note starts and ends are
        // ramps rather than steps; sustain at 0.75 of the peak.
        {"Env1_Attack", 0.08f, "Mod Env Attack"},
        {"Env1_Decay", 0.4f, "Mod Env Decay"},
        {"Env1_Sustain", 0.75f, "Mod Env Sustain"},
        {"Env1_Release", 0.3f, "Mod Env Release"},
        // Filter envelope (Env2): a quick pluck that opens the filter then settles at 0.35.
        {"Env2_Attack", 0.03f, "Amp Env Attack"},
        {"Env2_Decay", 0.35f, "Amp Env Decay"},
        {"Env2_Sustain", 0.35f, "Amp Env Sustain"},
        {"Env2_Release", 0.3f, "Amp Env Release"},

        // Arpeggiator settings; it is switched on and off by the phrase ("ArpSeq_On").
        // Arpeggiator mode (step 0 of 2, not sequencer), pattern "up" (step 1 of 7), synced to
        // the host tempo at the middle of the synced-rate range.
        {"ArpSeq_ArpSeqMode", Step(0, 2), ""},
        {"ArpSeq_ArpMode", Step(1, 7), ""},
        {"ArpSeq_MidiSync", 1.0f, "Arp Sync"},
        {"ArpSeq_RateSynced", 0.5f, "Arp Rate"},
        {"ArpSeq_On", Step(0, 2), "Arpeggiator"},

        // Effect rack on, serial routing (step 0 of 2): slot 1 a delay timed in milliseconds, slot 2 a plate
        // reverb, each fully mixed in by its slot and setting its own wet level.
        {"FX_Enable", 1.0f, "Effects"},
        {"FX_Routing", Step(0, 2), "Effects Routing"},
        {"FX1_ModuleType", Step(kFxDelay, kFxMemberCount), "FX 1 Type"},
        {"FX1_Bypass", 0.0f, "FX 1 Bypass"},
        {"FX1_Dry_Wet", 1.0f, "FX 1 Mix"},
        // Delay: about a third of its time range, moderate feedback (repeats fade in a few
        // echoes), a quarter wet.
        {"FX1_Delay_DelayTimeMs", 0.3f, "FX 1 Delay Time"},
        {"FX1_Delay_Feedback", 0.35f, "FX 1 Delay Feedback"},
        {"FX1_Delay_Wet", 0.25f, "FX 1 Delay Wet"},
        {"FX2_ModuleType", Step(kFxPlateReverb, kFxMemberCount), "FX 2 Type"},
        {"FX2_Bypass", 0.0f, "FX 2 Bypass"},
        {"FX2_Dry_Wet", 1.0f, "FX 2 Mix"},
        // Plate: medium-long decay, some damping, 30 % wet.
        {"FX2_Dattorro_Decay", 0.6f, "FX 2 Reverb Decay"},
        {"FX2_Dattorro_Damping", 0.4f, "FX 2 Reverb Damping"},
        {"FX2_Dattorro_Wet", 0.3f, "FX 2 Reverb Wet"},
        {"FX3_ModuleType", Step(0, kFxMemberCount), "FX 3 Type"},
    };
    return patch;
}

std::vector<PhraseEvent> DemoPhrase(double seconds, double beatsPerMinute, double tail)
{
    struct Chord
    {
        std::uint8_t bass;
        std::array<std::uint8_t, 3> upper;
    };
    // A minor, F major, C major, G major: bass roots between C2 and A2, so root and fifth stay
    // below the chord tones (G3 and up) and a key is never held twice.
    static constexpr std::array<Chord, 4> kProgression{{{45, {57, 60, 64}}, // Am
                                                        {41, {57, 60, 65}}, // F
                                                        {36, {55, 60, 64}}, // C
                                                        {43, {55, 59, 62}}}}; // G

    const double beat = 60.0 / beatsPerMinute;
    const double bar = 4.0 * beat;
    const double lastNoteEnd = seconds - tail;
    std::vector<PhraseEvent> events;

    auto note = [&](double start, double length, std::uint8_t key, std::uint8_t velocity) {
        if (start + length > lastNoteEnd)
            return;
        events.push_back({start, PhraseEvent::Kind::kNoteOn, key, velocity, {}});
        events.push_back({start + length, PhraseEvent::Kind::kNoteOff, key, 0, {}});
    };
    auto parameter = [&](double at, const char* name, const char* title, float value) {
        events.push_back({at, PhraseEvent::Kind::kParameter, 0, 0, {name, value, title}});
    };

    for (int barIndex = 0; (barIndex + 1) * bar <= lastNoteEnd + 1e-9; ++barIndex) {
        const double start = barIndex * bar;
        const Chord& chord = kProgression[static_cast<std::size_t>(barIndex) % kProgression.size()];
        // Every fourth bar the chord is held through the arpeggiator; otherwise chords and bass.
        if (barIndex % 4 == 3) {
            parameter(start, "ArpSeq_On", "Arpeggiator", 1.0f);
            for (std::uint8_t key : chord.upper)
                note(start, 3.75 * beat, key, 96);
            parameter(start + 3.9 * beat, "ArpSeq_On", "Arpeggiator", 0.0f);
            continue;
        }
        for (std::uint8_t key : chord.upper)
            note(start, 3.5 * beat, key, 80);
        note(start, 0.9 * beat, chord.bass, 100);
        note(start + 1.5 * beat, 0.4 * beat, chord.bass, 84);
        note(start + 2.0 * beat, 0.9 * beat, static_cast<std::uint8_t>(chord.bass + 7), 92); // the fifth
        note(start + 3.0 * beat, 0.9 * beat, chord.bass, 96);
    }
    // Note-offs sort before note-ons at the same time so a repeated key is released first.
    std::stable_sort(events.begin(), events.end(), [](const PhraseEvent& a, const PhraseEvent& b) {
        if (a.seconds != b.seconds)
            return a.seconds < b.seconds;
        return a.kind == PhraseEvent::Kind::kNoteOff && b.kind != PhraseEvent::Kind::kNoteOff;
    });
    return events;
}

} // namespace Zeph::Demo
