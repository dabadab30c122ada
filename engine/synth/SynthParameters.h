#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Kestova::Processor {

// How one synth-level parameter is built: name, kind, range and value at construction.
struct SynthParameterSpec
{
    enum class Kind : std::uint8_t {
        kPlain, // 0..1, two values
        kDiscrete, // `count` values from `min`, step 1
        kLinear, // min..max
        kExponential, // min..max, curve argument `argument`
        kBipolarExponential, // min..max, curve argument `argument`
    };

    std::string name;
    Kind kind = Kind::kPlain;
    float min = 0.0f;
    float max = 1.0f;
    float argument = 1.0f;
    std::uint32_t count = 2; // kDiscrete
    // The plain value at construction, stored as the newer value; NaN leaves the record at its
    // lower bound (normalized 0), which is where most parameters start.
    float built = kAtLowerBound;

    static constexpr float kAtLowerBound = std::numeric_limits<float>::quiet_NaN();
};

// Engine indices of the synth-level parameters. The first 60 belong to every synthesizer built
// on the tree (host controllers, panic, preset loading, editor visibility, MPE); the 63 after
// them are this product's.
namespace SynthParam {

enum : std::uint32_t {
    kPitchBend = 3071, // "VST3_PitchBend", -1..1
    kModWheel, // "VST3_CtrlModWheel"
    kSustain, // "VST3_CtrlSustainOnOff", linked to the arpeggiator's "Hold"
    kAllNotesOff, // stored only
    kAfterTouch, // "VST3_AfterTouch"
    kPanic,
    kPresetLoading,
    kGuiVisible, // "GUI Visible"
    kMpeEnabled,
    kMpePitchRange, // 2..96 semitones
    kMpeSlideMode, // stored only
    kMpeGlobalBrightness, // stored only
    kMpePitchBend0, // 3083..3098, channels 0..15
    kMpeAftertouch0 = kMpePitchBend0 + 16, // 3099..3114, stored only
    kMpeBrightness0 = kMpeAftertouch0 + 16, // 3115..3130, stored only

    kMasterVolume = 3131, // dB, -60..0
    kChord,
    kMasterTune,
    kPitchBendRange, // 0..8 selects 1, 2, 3, 4, 5, 7, 11, 12, 24 semitones
    kUnisonNb, // 1..8
    kPolyphony, // 0..9
    kArpModeInternal, // 0..5
    kPortamento,
    kPortamentoQuantized,
    kOsc2Detune, // stored only
    kLfoTriWave, // stored only
    kLfoSquareWave, // stored only
    kLfoSawWave, // stored only
    kUnisonOn,
    kAftertouchType, // "Aftertouch Type": 0 channel, 1 polyphonic
    kSpreadMode, // linked to the three spread switches
    kSpreadGlobalAmount, // linked to the modulation manager's spread amount
    kSpreadWithModulation, // written by the block
    kOscSpreadGlobalAmount, // -0.25..0.25
    kFilterSpreadGlobalAmount, // -0.25..0.25
    kArpSeqOn,
    kFunc1Poly, // 3152..3155
    kLegatoModulationsMode = kFunc1Poly + 4,
    kBendOsc2Only,
    kModulationDepth, // linked
    kVolumeMod, // linked
    kSelectedFunc, // 0..3
    kChordKey1, // 3161..3173
    kPanVoice1 = kChordKey1 + 13, // 3174..3181, -1..1
    kVoicePlaying1 = kPanVoice1 + 8, // 3182..3189, written by the synthesizer
    kOutOscSpread = kVoicePlaying1 + 8, // 3190
    kOutFilterSpread,
    kOutLfoSpread,
    kOutLfoValue, // 3193, the main LFO's output -1..1, written every block
    kEnd // 3194
};

} // namespace SynthParam

// The 60 parameters the tree adds for every synthesizer, in index order from 3071.
const std::vector<SynthParameterSpec>& BaseSynthParameters();
// The product's 63, in index order from 3131.
const std::vector<SynthParameterSpec>& ProductSynthParameters();

} // namespace Kestova::Processor
