/*
 * Builds the expected name list as one flat vector of strings, with no engine header involved.
 * Three small helpers do the work: one numbers a stem, one concatenates partial lists, and one
 * adds a block to the result under a prefix. The last function calls them block by block, from the
 * oscillators to the velocity curve, and reuses field lists where blocks share them. Nothing is
 * sorted or checked for duplicates, so a name's position is simply the order in which it was
 * added.
 */
#pragma once

// The engine's 3211 parameter names composed from the published name lists and block layout,
// written out here on their own so that the tree's names are checked against an independent
// derivation rather than against themselves.

#include <string>
#include <vector>

namespace ZephTest {

// Adds to the end of `out` and leaves what is there, so the order of calls is the order of the
// result. An empty prefix adds the names as they stand. `names` must not be `out` itself:
// push_back may reallocate the vector the loop is walking.
inline void Append(std::vector<std::string>& out, const std::string& prefix, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        out.push_back(prefix + name);
}

// Both ends are included, and the suffix follows the number: ("Random", 1, 6, "_Amount") gives
// Random1_Amount to Random6_Amount. Numbers are not zero-padded, and `first` above `last` gives an
// empty list.
inline std::vector<std::string> Numbered(const std::string& stem, int first, int last, const std::string& suffix = "")
{
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n)
        names.push_back(stem + std::to_string(n) + suffix);
    return names;
}

// Keeps the order of the lists and of the names within each, repeats included, which lets a block
// mix literal names with numbered runs.
inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> lists)
{
    std::vector<std::string> all;
    for (const auto& list : lists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

// Returns a freshly built vector on each call. A name's index is the total size of the blocks
// before it, so a name inserted or dropped anywhere shifts every later index.
inline std::vector<std::string> GoldenParameterNames()
{
    // These 13 fields open the LFO, function and arpeggiator blocks alike; a change here resizes
    // all of them, including the LFO inside each effect slot.
    const std::vector<std::string> generator{"Mode",          "MidiSync",       "RateUnSynced",    "RateSynced",
                                             "RateSyncedType", "PhaseInit",     "KbTracking",      "KbTrackingAmount",
                                             "KbTrackingFreq", "GateIn",        "ControlRate",     "SppHardFollow",
                                             "Swing"};
    const std::vector<std::string> mainLfo =
        Join({generator, {"Waveform", "Amp", "Smooth", "Fade", "Stereo", "StereoSpread", "SnHRatio"}});
    // Not an extension of the main LFO's list: SmoothRateLinked sits in the middle, and
    // SnHStereoMode and Unipolar stand in place of SnHRatio.
    const std::vector<std::string> lfo = Join({generator,
                                               {"Waveform", "Amp", "Smooth", "SmoothRateLinked", "Fade", "Stereo",
                                                "StereoSpread", "SnHStereoMode", "Unipolar"}});

    std::vector<std::string> names;
    Append(names, "Osc_",
           {"KeyCV1", "KeyCV2", "Freq1", "Freq2", "PW", "Saw1", "Square1", "Saw2", "Square2", "Level1", "Level2",
            "NoiseLevel", "Sync", "Fenv", "Xmod", "MasterTune", "Detune2", "Unison", "UnisonSpread", "UnisonNb",
            "VoiceIndex", "SpreadAmount1", "SpreadAmount2", "SpreadGlobalAmount", "Spread_Activated"});
    Append(names, "Filter_",
           {"Freq", "Res", "4PoleMode", "KeyTrack", "KeyCV", "OptimLevel", "SpreadAmount1", "SpreadGlobalAmount",
            "Spread_Activated"});
    Append(names, "Env1_",
           {"Volume", "Attack", "Decay", "Sustain", "Release", "ControlRate", "OutState", "OutStatePhase",
            "MidiNoteOn"});
    Append(names, "Env2_", {"Volume", "Attack", "Decay", "Sustain", "Release"});

    // 107 names per function: 13 generator fields, 5 more, 79 numbered ones and 10 at the end.
    // Sixteen points have only 15 tensions, one for each segment between neighbours.
    const std::vector<std::string> function = Join(
        {generator,
         {"LastActivePointIndex", "RandomAmount", "Bipolar", "FeedbackNextPoint", "FeedbackPositionInSegment"},
         Numbered("PointX", 1, 16), Numbered("PointY", 1, 16), Numbered("Tension", 1, 15), Numbered("RandomX", 1, 16),
         Numbered("RandomY", 1, 16),
         {"CntrlSrc", "OutputValue", "Smooth", "Destination", "Amount", "GateOut", "KeyTrig", "Loop", "Enable",
          "RealAmount"}});
    // 48 names come before this, so Func1_Mode is at index 48 and Func2_Mode at 48 + 107 = 155.
    for (int k = 1; k <= 4; ++k)
        Append(names, "Func" + std::to_string(k) + "_", function);

    names.push_back("VoiceKiller_State");
    Append(names, "VCA_Left_", {"Depth", "LFOModBypass"});
    Append(names, "VCA_Right_", {"Depth", "LFOModBypass"});

    // 87 names. Lengths, dividers and current steps run from 1 to 6, but the step fields from
    // Pitch1 on are literal names that exist only with the number 1.
    Append(names, "ArpSeq_",
           Join({generator,
                 {"ArpSeqMode", "ArpMode", "RetriggerMode", "RepeatedKeys", "GateClockOut", "GateStartOut", "Hold", "PitchScale",
                  "PitchScaleTranspose", "UserScale"},
                 Numbered("UserScaleWeight", 1, 12),
                 {"VelocityAmount", "PolyRhythm", "Realign", "RealignFeedback"},
                 Numbered("SeqLength", 1, 6), Numbered("UpdateGUI", 1, 6),
                 {"Randomize", "Apply", "RandomizeRate"},
                 Numbered("Random", 1, 6, "_Amount"),
                 {"RandomFeedback"},
                 Numbered("ClockDivider", 1, 6), Numbered("CurrentStep", 1, 6),
                 {"Pitch1", "PitchDev1", "Octave1", "OctaveDev1", "Velocity1", "VelocityDev1", "TrigProba1",
                  "TrigProbaDev1", "GateLength1", "GateLengthDev1", "Slide1", "SlideDev1", "OctaveRepeat",
                  "ColumnLocked1"}}));

    const char* bands[] = {"_Amount", "_Activated", "_SideChain", "_SideChainAmount"};
    // The band is the outermost loop, so all 500 amounts come first, then all 500 activations, and
    // so on: 2000 names in all. Within a band the source runs fastest. With the block starting at
    // 568, Dst3_Src2_Amount is at 568 + 2 * 10 + 1 = 589 and Dst3_Src2_Activated 500 further on.
    for (const char* band : bands)
        for (int d = 1; d <= 50; ++d)
            for (int s = 1; s <= 10; ++s)
                names.push_back("Modulations_Dst" + std::to_string(d) + "_Src" + std::to_string(s) + band);
    Append(names, "LFO_", mainLfo);
    Append(names, "Vibrato_", lfo);
    Append(names, "LFOSpread_", lfo);
    // The empty prefix matters: names such as LFO_KeyRetrig and Vibrato_Wave look like members of
    // the blocks above but come after all three LFO blocks.
    Append(names, "",
           {"Frequency_Depth", "LFO_Modulation_Depth", "Osc1_FreqMod", "Osc2_FreqMod", "Filter_FreqMod",
            "Osc1_PWMod", "Osc2_PWMod", "LFO_VolumeMod", "Vibrato_Wave", "Vibrato_Osc1", "Vibrato_Osc2",
            "LFO_KeyRetrig", "LFO_Quantize", "Movement_Amount_Left", "Movement_Amount_Right",
            "Movement_Amount_Filter", "Global_Spread_Amount_Internal"});

    const std::vector<std::string> chorus{"DryWet", "Delay",    "Depth",          "Freq",       "Feedback", "FBPolarity",
                                          "StereoMode", "Voices", "LFOShape",     "MidiSync",   "RateSyncedType",
                                          "RateSynced", "LPFfc",  "HPFfc",        "LPFOn",      "HPFOn"};
    // Every slot carries the fields of every effect type, 140 names each, so the same field of the
    // next slot is always 140 further on.
    for (int k = 1; k <= 3; ++k) {
        const std::string slot = "FX" + std::to_string(k) + "_";
        names.push_back(slot + "BypassUselessParam");
        Append(names, slot + "Dattorro_",
               {"Predelay", "E_Id1", "E_Id2", "Decay", "E_Dd1", "E_Dd2", "Damping", "E_Excursion", "E_MKFosc",
                "E_MDFosc", "E_Size", "SmoothTimeDelay", "Freeze", "InterpType", "LPBandWith", "HPBandWith", "Wet",
                "EarlyON", "EarlySize", "EarlyMix", "InvertEarly", "OutputGain", "MSMix", "SmoothTimeDelayCont"});
        Append(names, slot + "Delay_",
               {"DelayTimeMs", "Feedback", "Wet", "HPFreq", "LPFreq", "StereoWidth", "StereoWidthPP", "StereoMode",
                "MidiSync", "RateSyncedType", "DelayTimeSynced", "DelayFineMs", "VibratoMaxAmount"});
        Append(names, slot + "Chorus_", chorus);
        // The flanger holds a whole chorus block under a nested prefix, followed by its own two
        // fields.
        Append(names, slot + "Flanger_Chorus_", chorus);
        Append(names, slot + "Flanger_", {"MinDelay", "DepthFlanger"});
        Append(names, slot + "Phaser_LFO_", lfo);
        Append(names, slot + "Phaser_", {"Gain", "Freq", "NPoles", "Feedback", "LFOAmount", "Stereo", "LFOWaveform"});
        Append(names, slot + "TS808_", {"DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED"});
        Append(names, slot + "Compressor_",
               {"Wet", "InGainCompensated", "InputGain", "OutputGain", "Attack", "Release", "Threshold", "Ratio",
                "KneeWidth", "Makeup", "StereoMode", "RMS", "OutGainReduction", "LevelMeasureSmoothAR",
                "LevelMeasureAtMs", "LevelMeasureReMs"});
        Append(names, slot + "BitCrusher_", {"Wet", "Bitdepth", "Downsample", "InGainCompensated", "StereoBC"});
        Append(names, slot + "MultiModeFilter_", {"Wet", "Mode", "Freq", "Q", "Slope", "CombFreq"});
        // The slot's own controls come last, after all its effects; only BypassUselessParam stands
        // at its head.
        Append(names, slot, {"ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "Dry_Wet"});
    }
    names.push_back("FX_Routing");
    names.push_back("FX_Enable");

    // The MPE runs count from 0 to 15, unlike the other numbered names, which start at 1. "GUI
    // Visible" is spelled with a space.
    Append(names, "",
           Join({{"VST3_PitchBend", "VST3_CtrlModWheel", "VST3_CtrlSustainOnOff", "VST3_CtrlAllNotesOff",
                  "VST3_AfterTouch", "Panic", "PresetLoading", "GUI Visible", "MPE_Enabled", "MPE_PitchRange",
                  "MPE_SlideMode", "MPE_GlobalBrightness"},
                 Numbered("MPE_PitchBend_", 0, 15), Numbered("MPE_Aftertouch_", 0, 15),
                 Numbered("MPE_Brightness_", 0, 15)}));
    // MasterTune and UnisonNb also exist in the oscillator block, where the Osc_ prefix keeps them
    // distinct.
    Append(names, "",
           Join({{"Master_Volume", "Chord", "MasterTune", "PitchBendRange", "UnisonNb", "Polyphony",
                  "ArpSeq_ArpModeInternal", "Portamento", "Portamento_Quantized", "Osc2_Detune", "LFO_TriWave",
                  "LFO_SquareWave", "LFO_SawWave", "UnisonOn", "Aftertouch Type", "Spread_Mode",
                  "Spread_Global_Amount", "Spread_Global_Amount_WithModulation", "Osc_Spread_Global_Amount",
                  "Filter_Spread_Global_Amount", "ArpSeq_On"},
                 Numbered("Func", 1, 4, "_Poly"),
                 {"Legato_Modulations_Mode", "BendOsc2Only", "Modulation_Depth", "VolumeMod", "SelectedFunc"},
                 Numbered("Chord_Key", 1, 13), Numbered("Pan_Voice", 1, 8), Numbered("VoicePlaying", 1, 8),
                 {"OutOscSpread", "OutFilterSpread", "OutLFOSpread", "OutLFOValue"}}));
    names.push_back("ToolTipUpdate");
    names.push_back("ToolTipText");
    names.push_back("OutLevelL");
    names.push_back("OutLevelR");
    // The loop fields share the Func prefix but lie far from the function blocks, grouped by
    // function: Func1's start, end and range, then Func2's.
    for (int k = 1; k <= 4; ++k)
        for (const char* field : {"LoopStart", "LoopEnd", "LoopRange"})
            names.push_back("Func" + std::to_string(k) + "_" + field);
    names.push_back("VelocityCurve");
    return names;
}

} // namespace ZephTest
