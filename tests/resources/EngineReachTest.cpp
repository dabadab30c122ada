// The engine's parameter table walked beside the description: every engine parameter a musician
// can set is a host parameter (automatable, saved in presets and state), and every other one is
// bound by the description (editor state, what the engine reports) or has a stated reason for
// staying unbound. The test names each engine parameter that falls in none of these.
#include "ProductDataSupport.h"

#include <map>
#include "support/Regex.h"
#include <vector>

namespace ProductDataTest {
namespace {

using EngineReach = Fixture;

struct Unbound
{
    const char* pattern; // the whole engine name
    const char* reason;
};

// Engine parameters no descriptor binds, by why no musician sets them directly.
const std::vector<Unbound>& UnboundByReason()
{
    static const std::vector<Unbound> table{
        // Written by the synthesizer or the voice for each note, or linked to a product control.
        {R"(Osc_KeyCV\d|Filter_KeyCV|Osc_VoiceIndex|Osc_UnisonNb|Osc_MasterTune|Env\d_MidiNoteOn|VoiceKiller_State)",
         "written by the synthesizer for each voice"},
        {R"(Osc_Unison)", "follows Unison (UnisonOn)"},
        {R"(Osc_Spread_Activated|Filter_Spread_Activated|LFO_Stereo)", "follows Stereo Spread (Spread_Mode)"},
        {R"(Osc_SpreadAmount\d|Osc_SpreadGlobalAmount|Filter_SpreadGlobalAmount|Global_Spread_Amount_Internal)",
         "follows the spread amounts"},
        {R"(LFO_Modulation_Depth|VCA_(Left|Right)_Depth)", "follows LFO Depth (Modulation_Depth)"},
        {R"(LFO_VolumeMod|VCA_(Left|Right)_LFOModBypass)", "follows LFO to Volume (VolumeMod)"},
        {R"(Func\d_Mode|Func\d_SppHardFollow)", "follows the function's Loop and Key Trigger switches"},
        {R"(Func\d_GateIn|ArpSeq_GateIn|LFO_GateIn|Vibrato_GateIn|LFOSpread_GateIn|FX\d_Phaser_LFO_GateIn)",
         "the key gate the voice writes"},
        {R"(ArpSeq_ArpSeqMode)", "follows Arpeggiator (ArpSeq_On)"},
        {R"(ArpSeq_ArpMode)", "follows Arp Mode (ArpSeq_ArpModeInternal)"},
        {R"(ArpSeq_Mode|ArpSeq_SppHardFollow)", "the arpeggiator clock's mode, fixed by the synthesizer"},
        {R"(LFO_TriWave|LFO_SquareWave|LFO_SawWave|Osc2_Detune|Chord)", "stored only: the engine reads none of them"},
        // One value only: nothing to choose.
        {R"(ArpSeq_SeqLength\d|ArpSeq_CurrentStep\d)", "one value: each lane has one step"},
        // Per-block processing switches.
        {R"(Func\d_ControlRate|Env\d_ControlRate|ArpSeq_ControlRate|LFO_ControlRate|Vibrato_ControlRate|LFOSpread_ControlRate|FX\d_Phaser_LFO_ControlRate|Filter_OptimLevel)",
         "processing rate the engine fixes"},
        {R"(Env\d_Volume)", "fixed envelope scale"},
        // The matrix manager writes the switch and side-chain of every cell from the amounts.
        {R"(Modulations_Dst\d+_Src\d+_(Activated|SideChain|SideChainAmount))", "written by the matrix manager"},
        {R"(Func\d_(CntrlSrc|Destination|RandomAmount|RandomX\d+|RandomY\d+))",
         "stored only: the function generator reads none of them"},
        // Voicing of modules this product does not offer as controls (its screens have none).
        {R"(Func\d_(KbTracking|KbTrackingAmount|KbTrackingFreq))", "function key tracking: not offered"},
        {R"(ArpSeq_(PhaseInit|KbTracking|KbTrackingAmount|KbTrackingFreq))", "arpeggiator clock voicing: not offered"},
        {R"(LFO_(Mode|RateSyncedType|PhaseInit|KbTracking|KbTrackingAmount|KbTrackingFreq|SppHardFollow|Swing|Amp|Smooth|StereoSpread|SnHRatio|Quantize))",
         "LFO voicing beyond the product's LFO controls: not offered"},
        {R"(Vibrato_(Mode|MidiSync|RateSynced|RateSyncedType|PhaseInit|KbTracking|KbTrackingAmount|KbTrackingFreq|SppHardFollow|Swing|Waveform|Amp|Smooth|SmoothRateLinked|Fade|Stereo|StereoSpread|SnHStereoMode|Unipolar))",
         "vibrato voicing beyond the product's vibrato controls: not offered"},
        {R"(LFOSpread_(Mode|MidiSync|RateUnSynced|RateSynced|RateSyncedType|PhaseInit|KbTracking|KbTrackingAmount|KbTrackingFreq|SppHardFollow|Swing|Waveform|Amp|Smooth|SmoothRateLinked|Fade|Stereo|StereoSpread|SnHStereoMode|Unipolar))",
         "the spread LFO, voiced by the engine: not offered"},
        {R"(Movement_Amount_(Left|Right|Filter))", "movement amounts: not offered"},
        {R"(Aftertouch Type|Chord_Key\d+)", "editor selections of screens the product does not have"},
        {R"(FX\d_(BypassUselessParam|CopyOnBypass|CrossfadeOnBypass))", "the rack's bypass handling, fixed"},
        {R"(FX\d_Dattorro_(E_Id\d|E_Dd\d|E_Excursion|E_MKFosc|E_MDFosc|SmoothTimeDelay|SmoothTimeDelayCont|InterpType|EarlyON|EarlySize|EarlyMix|InvertEarly|MSMix))",
         "reverb voicing: not offered"},
        {R"(FX\d_Delay_(StereoWidth|StereoWidthPP|RateSyncedType|DelayFineMs|VibratoMaxAmount))", "delay voicing: not offered"},
        {R"(FX\d_Chorus_(FBPolarity|StereoMode|LFOShape|MidiSync|RateSyncedType|RateSynced|LPFfc|HPFfc|LPFOn|HPFOn)|FX\d_Flanger_Chorus_(FBPolarity|StereoMode|Voices|LFOShape|MidiSync|RateSyncedType|RateSynced|LPFfc|HPFfc|LPFOn|HPFOn|Delay|Depth))",
         "chorus and flanger voicing beyond their controls: not offered"},
        {R"(FX\d_Phaser_LFO_(Mode|PhaseInit|KbTracking|KbTrackingAmount|KbTrackingFreq|SppHardFollow|Swing|Waveform|Amp|Smooth|SmoothRateLinked|Fade|Stereo|StereoSpread|SnHStereoMode|Unipolar)|FX\d_Phaser_Stereo)",
         "phaser LFO voicing beyond its controls: not offered"},
        {R"(FX\d_(TS808_Stereo|TS808_InGainCompensated|Compressor_InGainCompensated|BitCrusher_InGainCompensated|BitCrusher_StereoBC))",
         "effect gain staging and stereo handling, fixed"},
        {R"(FX\d_Compressor_(StereoMode|RMS|LevelMeasureSmoothAR|LevelMeasureAtMs|LevelMeasureReMs))",
         "compressor detector voicing: not offered"},
    };
    return table;
}

TEST_F(EngineReach, EveryEngineParameterIsAHostParameterOrBoundOrExplained)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    const Zeph::ProductData::EngineTable engine;
    // The description's own host parameters come before the framework's (program change,
    // preset browsing, MPE controllers, MIDI helpers), which hosts never automate.
    const auto firstFramework = Set().FindParamIndex("VST_ProgramChange_0");
    ASSERT_TRUE(firstFramework);
    struct Binding
    {
        const ParamDescriptor* descriptor = nullptr;
        bool host = false;
    };
    std::map<std::string, Binding> bound;
    const auto add = [&](std::uint32_t index, bool host) {
        const ParamDescriptor& desc = Set().GetDescriptor(index);
        if (desc.mSentToEngine)
            bound.try_emplace(desc.mEngineParamName, Binding{&desc, host});
    };
    for (std::uint32_t i = 0; i < Set().GetVstParamCount(); ++i)
        add(i, i < *firstFramework);
    for (std::uint32_t i = 0; i < Set().GetInternalParamCount(); ++i)
        add(i | kInternalParamBit, false);

    std::vector<std::regex> patterns;
    for (const Unbound& u : UnboundByReason())
        patterns.emplace_back(u.pattern);
    std::map<std::string, int> seenNames;
    std::size_t hostBound = 0;
    for (const auto& p : engine.Parameters()) {
        // A name given twice binds its first index only: the second is unreachable.
        EXPECT_EQ(++seenNames[p.name], 1) << "engine parameter " << p.index << " repeats the name '" << p.name
                                          << "' and cannot be reached";
        const auto found = bound.find(p.name);
        if (found != bound.end()) {
            const ParamDescriptor& desc = *found->second.descriptor;
            if (found->second.host) {
                ++hostBound;
                if (desc.mName.rfind("VST3_", 0) != 0) {
                    EXPECT_NE(desc.mHostFlags & kHostCanAutomate, 0u) << desc.mName;
                    EXPECT_TRUE(desc.HasStorageFlag(kSavedInState) && desc.HasStorageFlag(kSavedInPreset)) << desc.mName;
                }
            }
            continue;
        }
        bool explained = false;
        for (const std::regex& pattern : patterns)
            explained = explained || std::regex_match(p.name, pattern);
        EXPECT_TRUE(explained) << "engine parameter " << p.index << " '" << p.name
                               << "' is neither a host parameter, nor bound by the description, nor explained";
    }
    EXPECT_GT(hostBound, 500u);

    // What the issue named: function points and modes, lanes, phaser synced rate, reports.
    for (const char* name : {"Func1_PointX1", "Func4_PointY16", "Func3_Tension15", "Func2_LastActivePointIndex",
                             "ArpSeq_ClockDivider6", "ArpSeq_Pitch1", "ArpSeq_Velocity1", "ArpSeq_RetriggerMode",
                             "ArpSeq_RepeatedKeys", "FX2_Phaser_LFO_RateSynced", "FX3_Phaser_LFO_MidiSync"}) {
        const auto found = bound.find(name);
        ASSERT_NE(found, bound.end()) << name;
        EXPECT_TRUE(found->second.host) << name << " is a host parameter";
    }
    for (const char* name : {"VoicePlaying8", "OutLFOSpread", "Func4_OutputValue", "FX1_Compressor_OutGainReduction",
                             "ToolTipUpdate", "ToolTipText"}) {
        const auto found = bound.find(name);
        ASSERT_NE(found, bound.end()) << name;
        EXPECT_FALSE(found->second.descriptor->HasStorageFlag(kSavedInState | kSavedInPreset)) << name;
    }
}

// A pattern that explains a parameter the description binds is stale: the reason no longer holds.
TEST_F(EngineReach, NoReasonCoversABoundParameter)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    for (const Unbound& u : UnboundByReason()) {
        const std::regex pattern(u.pattern);
        for (std::uint32_t i = 0; i < Set().GetVstParamCount(); ++i) {
            const ParamDescriptor& desc = Set().GetDescriptor(i);
            if (desc.mSentToEngine) {
                EXPECT_FALSE(std::regex_match(desc.mEngineParamName, pattern)) << u.pattern << " covers " << desc.mName;
            }
        }
    }
}

} // namespace
} // namespace ProductDataTest
