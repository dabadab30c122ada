#pragma once

#include "engine/modulation/PolyModulations.h"

#include <cstdint>

namespace Kestova::Processor {

// The synthesizer's matrix: 10 sources, 50 destinations, 16 voices.
using Modulations = dsp::PolyModulations<10, 50, 16, 0>;

// Source numbers and who writes them.
enum ModulationSource : std::uint32_t {
    kSourceFunction1 = 0, // .. kSourceFunction1 + 3: the voice's function generators, continuous
    kSourceVelocity = 4, // note-on velocity / 127, event
    kSourceKey = 5, // the voice's key, -1..+1, event
    kSourceAftertouch = 6, // event; per voice only with polyphonic aftertouch
    kSourceModWheel = 7, // event, shared
    kSourceVibrato = 8, // the modulation manager's vibrato LFO, continuous, shared
    kSourceEnvelope1 = 9, // the voice's first envelope, continuous
};

// Destination numbers that the modulation manager combines or consumes itself; the others are
// read directly by the module inputs the module tree wires to them.
enum ModulationDestination : std::uint32_t {
    kDestinationVolume = 0,
    kDestinationOsc1Pitch = 3,
    kDestinationOsc2Pitch = 4,
    kDestinationOsc1PulseWidth = 6,
    kDestinationOsc2PulseWidth = 7,
    kDestinationFilterCutoff = 8,
    kDestinationMainLfoRate = 25,
    kDestinationFrequencyDepth = 26,
    kDestinationLfoModulationDepth = 27,
    kDestinationVibratoRate = 28,
    kDestinationVibratoAmp = 29,
    kDestinationFilterSpread = 33,
    kDestinationMainLfoStereoSpread = 34,
    kDestinationBothOscPitch = 49,
};

inline constexpr Modulations::SourceMask kContinuousSources = 0x30F; // 0..3, 8, 9
inline constexpr Modulations::SourceMask kMonoSources = 0x180; // 7, 8
// 0, 1, 23..31, 34, 43..48: evaluated once for the synthesizer.
inline constexpr Modulations::DestinationMask kMonoDestinations = 0x1F804FF800003ull;

// The key source of a voice playing `pitchSemitones` (note plus bend): the pitch rounded and
// clamped to 0..127, its equal-tempered frequency relative to middle C on a 12-per-octave scale
// from -1 (note 0) to +1 (note 120 and above), through a fast logarithm approximation. A
// non-finite pitch reads as note 0.
float KeySourceValue(float pitchSemitones);

// Writes voice v's key source when its value changes, and then reports source 5 as changed.
// Answers whether it wrote. A voice outside the matrix is ignored.
bool WriteKeySource(Modulations& matrix, std::uint32_t v, float pitchSemitones);

} // namespace Kestova::Processor
