// The modulation section's rest blocks: with no voice, no write and the last block's context, a
// block steps the three LFOs and the values that follow from them and nothing else. Against the
// same section without its idle shortcuts, through a table of disturbances each followed by a
// still stretch (writes through the section and straight to its members, matrix routes from
// continuous sources, focus and voice changes, a retrigger from outside, every main LFO shape,
// fades, one-shots ending at rest, tempo, transport, song position, shorter blocks and a rate
// change), every value the section hands on and every running value of its LFOs is the same bit
// for bit, after every block.
#include "engine/modulation/ModulationManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Kestova::dsp::IGenerator;
using Kestova::Processor::ModulationManager;
using Kestova::Processor::Modulations;
using Kestova::Processor::VoiceList;
using MainLfo = Kestova::Processor::LFO;
using PlainLfo = Kestova::dsp::LFO;

// These are indices in the section's own numbering, where the matrix's 2000 parameters come first.
// The bases add up: 2000 + 20 = 2020, + 22 = 2042, + 22 = 2064. A parameter added to one LFO
// shifts the bases after it.
constexpr std::uint32_t kMainBase = 2000; // the main LFO's 20 parameters, the vibrato's 22,
constexpr std::uint32_t kVibratoBase = 2020; // the spread LFO's 22, then the 17 own ones
constexpr std::uint32_t kSpreadBase = 2042;
constexpr std::uint32_t kOwnBase = 2064;

// Comparing bits is stricter than ==: 0 and -0 differ, while a NaN matches the same NaN and does
// not fail the test by itself.
bool BitsMatch(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool BitsMatch(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

::testing::AssertionResult SameGenerator(const char* name, const IGenerator& a, const IGenerator& b)
{
    // Besides the first entry of each buffer, this compares the running state. A drift there might
    // not show in the output until many blocks later.
    const struct {
        const char* what;
        bool same;
    } checks[] = {
        {"phase", BitsMatch(a.PhaseBuffer()[0], b.PhaseBuffer()[0])},
        {"trigger", BitsMatch(a.TriggerBuffer()[0], b.TriggerBuffer()[0])},
        {"cycle entry", BitsMatch(a.CycleBuffer()[0], b.CycleBuffer()[0])},
        {"rate entry", BitsMatch(a.RateBuffer()[0], b.RateBuffer()[0])},
        {"cycle counter", BitsMatch(a.GetCycleCounter(), b.GetCycleCounter())},
        {"one-shot done", a.IsOneShotDone() == b.IsOneShotDone()},
        {"reference position", BitsMatch(a.GetReferencePosition(), b.GetReferencePosition())},
        {"position offset", BitsMatch(a.GetPositionOffset(), b.GetPositionOffset())},
    };
    // The first difference ends the check and is named, together with the generator it was found
    // in.
    for (const auto& check : checks)
        if (!check.same)
            return ::testing::AssertionFailure() << name << ": " << check.what;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameRestedSection(ModulationManager& a, ModulationManager& b)
{
    for (std::size_t i = 0; i < a.OutputValues().size(); ++i)
        if (!BitsMatch(a.OutputValues()[i], b.OutputValues()[i]))
            return ::testing::AssertionFailure() << "output value " << i;
    // The main LFO is compared over the full block size, even when the context asks for fewer
    // frames, so entries past a short block must match too.
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t f = 0; f < a.GetBlockSize(); ++f)
            if (!BitsMatch(a.MainLfoOutput(c)[f], b.MainLfoOutput(c)[f]))
                return ::testing::AssertionFailure() << "main LFO channel " << c << " entry " << f;
    if (!BitsMatch(*a.MovementLeft(), *b.MovementLeft()) || !BitsMatch(*a.MovementRight(), *b.MovementRight()))
        return ::testing::AssertionFailure() << "the spread LFO's movement";
    if (!BitsMatch(a.PitchDepth(), b.PitchDepth()) || !BitsMatch(a.LfoDepth(), b.LfoDepth()))
        return ::testing::AssertionFailure() << "the depths";
    // Source 8 is the slot through which the vibrato reaches the matrix. A rest block has to keep
    // it current, or routes from the vibrato would read an old value.
    if (!BitsMatch(a.Matrix().GlobalSourceSlot(8)[0], b.Matrix().GlobalSourceSlot(8)[0]))
        return ::testing::AssertionFailure() << "the vibrato's source slot";
    if (a.MainLfo().GetFadePosition() != b.MainLfo().GetFadePosition() ||
        a.VibratoLfo().GetFadePosition() != b.VibratoLfo().GetFadePosition())
        return ::testing::AssertionFailure() << "a fade position";
    // The generators are held by reference, so the table looks at the sections' live state and
    // copies nothing.
    const struct {
        const char* name;
        const IGenerator& a;
        const IGenerator& b;
    } generators[] = {{"main", a.MainLfo(), b.MainLfo()},
                      {"vibrato", a.VibratoLfo(), b.VibratoLfo()},
                      {"spread", a.SpreadLfo(), b.SpreadLfo()}};
    for (const auto& g : generators)
        if (::testing::AssertionResult same = SameGenerator(g.name, g.a, g.b); !same)
            return same;
    const Modulations& ma = a.Matrix();
    const Modulations& mb = b.Matrix();
    // Readers may skip work while this count stands still, so a shortcut must move it exactly as
    // often as the full section does, even where the values agree.
    if (ma.VoiceRecordChanges() != mb.VoiceRecordChanges())
        return ::testing::AssertionFailure() << "the matrix's record changes";
    // The buffers are compared whole, which takes in the modulated flags beside the values and the
    // records of silent voices.
    for (const auto& [x, y, what] : {std::tuple{&ma.GlobalDestinationBuffer(), &mb.GlobalDestinationBuffer(), "global"},
                                     std::tuple{&ma.VoiceDestinationBuffer(), &mb.VoiceDestinationBuffer(), "voice"}})
        for (std::size_t i = 0; i < x->size(); ++i)
            if (!BitsMatch((*x)[i], (*y)[i]))
                return ::testing::AssertionFailure() << "the matrix's " << what << " destination entry " << i;
    return ::testing::AssertionSuccess();
}

// One complete setup, built twice by the test below so that the two sections share no state.
struct Section
{
    // The sample rate is set here so that both sections are ready before their first block.
    Section()
    {
        manager.SetSampleRate(48000.0f);
    }
    // The list must be declared before the manager, which is given its address: members are built
    // in this order and destroyed in reverse, so the list outlives its user.
    VoiceList voices;
    ModulationManager manager{&voices};
};

// Two sections get the same changes and the same context; one may rest and the other may not.
// After every block the two are compared bit for bit, and the count of rest blocks shows that the
// shortcut was really taken and not merely harmless because unused.
TEST(ModulationManagerRest, RestBlocksChangeNoValueTheSectionHandsOn)
{
    Section fast;
    Section full;
    // This section is the reference: it computes every block in full. The last check of the test
    // confirms that it did not rest once.
    full.manager.SetIdleShortcutsAllowed(false);
    Kestova::dsp::ProcessContext context;
    context.mFrames = fast.manager.GetBlockSize();
    context.mTempo = 120.0f;
    std::uint32_t block = 0;
    // Runs both sections for the given number of blocks and stops at the first difference. The
    // block number counts on over all cases, so it tells the place in the whole sequence.
    auto run = [&](std::uint32_t blocks) -> ::testing::AssertionResult {
        for (; blocks > 0; --blocks, ++block) {
            // Both sections process the block before anything in the context moves on, so they see
            // the same frames, tempo and position.
            for (Section* s : {&fast, &full})
                if (!s->manager.Process(context))
                    return ::testing::AssertionFailure() << "block " << block << " refused";
            if (context.mPlaying)
                context.mSongPosition += context.mTempo / 60.0f * static_cast<float>(context.mFrames) / 48000.0f;
            // Checking after every block, and not only at the end of a stretch, catches a
            // difference that would heal itself later.
            if (::testing::AssertionResult same = SameRestedSection(fast.manager, full.manager); !same)
                return same << " differs at block " << block;
        }
        return ::testing::AssertionSuccess();
    };
    auto set = [&](std::uint32_t index, float normalized) {
        // The inner function copies the index and the value, because it is stored in the table and
        // called long after this call has returned.
        return [=](Section& s) { s.manager.SetParameter(index, normalized); };
    };
    // This is the matrix's own layout with ten sources to a destination: cell(8, 0) is 80 and
    // cell(29, 7) is 297. Amounts start at parameter 0, so the cell number is also the parameter
    // index.
    auto cell = [](std::uint32_t destination, std::uint32_t source) { return destination * 10 + source; };
    // The matrix's amount is -1..1 over 0..1: 0.5 is no route.
    auto route = [&](std::uint32_t destination, std::uint32_t source, float normalized) {
        // The value is normalized: 0.7 is the amount 0.4, and 0.9 is the amount 0.8.
        return set(cell(destination, source), normalized);
    };

    // The cases build on each other: a setting stays in force until a later case changes it, so
    // moving or removing one alters what the following ones test. The first function is applied to
    // both sections and the second to the context they share; an empty one is skipped.
    const struct Case {
        const char* name;
        std::function<void(Section&)> change;
        std::function<void(Kestova::dsp::ProcessContext&)> context;
    } cases[] = {
        {"still", [](Section&) {}, {}},
        {"main LFO in stereo", set(kMainBase + MainLfo::kStereo, 1.0f), {}},
        {"main LFO spread", set(kMainBase + MainLfo::kStereoSpread, 0.3f), {}},
        {"main LFO faster", set(kMainBase + IGenerator::kRateUnSynced, 0.7f), {}},
        {"the volume row on", set(kOwnBase + ModulationManager::kLfoVolumeMod, 1.0f), {}},
        {"the LFO depth glides", set(kOwnBase + ModulationManager::kLfoModulationDepth, 0.8f), {}},
        {"the pitch depth glides", set(kOwnBase + ModulationManager::kFrequencyDepth, 0.3f), {}},
        {"movement amounts", [&](Section& s) {
             // The left and right amounts differ, so a shortcut that mixed up the two sides would
             // show.
             s.manager.SetParameter(kOwnBase + ModulationManager::kMovementAmountLeft, 0.6f);
             s.manager.SetParameter(kOwnBase + ModulationManager::kMovementAmountRight, 0.35f);
         }, {}},
        {"the spread LFO moves", set(kSpreadBase + IGenerator::kRateUnSynced, 0.4f), {}},
        // A stopped LFO holds its values from its second rest block on, unless they carry state.
        {"the spread LFO stopped again", set(kSpreadBase + IGenerator::kRateUnSynced, 0.0f), {}},
        {"the stopped spread LFO smoothed", [](Section& s) { s.manager.SpreadLfo().SetParameter(PlainLfo::kSmooth, 0.3f); }, {}},
        {"unsmoothed, fading in", [](Section& s) {
             s.manager.SpreadLfo().SetParameter(PlainLfo::kSmooth, 0.0f);
             s.manager.SpreadLfo().SetParameter(PlainLfo::kFade, 0.4f);
             // The spread LFO stands still here, and at phase 0 a sine is 0, which would hide the
             // fade. A quarter turn holds it at 1, so its output follows the fade alone.
             s.manager.SpreadLfo().SetParameter(IGenerator::kPhaseInit, 0.25f); // a sine's peak
             // The new start phase and the fade are set first, so that the restart takes both up.
             static_cast<IGenerator&>(s.manager.SpreadLfo()).ResetPhase();
         }, {}},
        {"vibrato waveform", set(kOwnBase + ModulationManager::kVibratoWave, 1.0f), {}},
        {"vibrato into both oscillators", [&](Section& s) {
             // Both oscillator switches go on in one step, so the two sections see a single
             // disturbance and then a still stretch.
             s.manager.SetParameter(kOwnBase + ModulationManager::kVibratoOsc1, 1.0f);
             s.manager.SetParameter(kOwnBase + ModulationManager::kVibratoOsc2, 1.0f);
         }, {}},
        {"main LFO fade", set(kMainBase + MainLfo::kFade, 0.4f), {}},
        {"a retrigger from outside", [](Section& s) { static_cast<IGenerator&>(s.manager.MainLfo()).ResetPhase(); }, {}},
        {"sine-triangle", set(kMainBase + MainLfo::kWaveform, 1.0f / 6.0f), {}},
        {"sine-ramp", set(kMainBase + MainLfo::kWaveform, 2.0f / 6.0f), {}},
        {"bent ramp", set(kMainBase + MainLfo::kWaveform, 3.0f / 6.0f), {}},
        {"rounded square", set(kMainBase + MainLfo::kWaveform, 4.0f / 6.0f), {}},
        {"sample and hold", set(kMainBase + MainLfo::kWaveform, 5.0f / 6.0f), {}},
        {"smoothed random", set(kMainBase + MainLfo::kWaveform, 1.0f), {}},
        {"spread under half with random", set(kMainBase + MainLfo::kStereoSpread, 0.2f), {}},
        {"skewed sine", set(kMainBase + MainLfo::kWaveform, 0.0f), {}},
        {"straight to the main LFO's amplitude", [](Section& s) { s.manager.MainLfo().SetParameter(MainLfo::kAmp, 0.7f); }, {}},
        {"straight to the vibrato's shape", [](Section& s) { s.manager.VibratoLfo().SetPlainParameter(PlainLfo::kWaveform, 0.0f); }, {}},
        {"vibrato fade and stereo", [](Section& s) {
             // These writes go to the LFO itself and not through the section, which must notice
             // them all the same and give up its rest.
             s.manager.VibratoLfo().SetParameter(PlainLfo::kFade, 0.2f);
             s.manager.VibratoLfo().SetParameter(PlainLfo::kStereo, 1.0f);
         }, {}},
        {"vibrato rate-linked smoothing", [](Section& s) {
             s.manager.VibratoLfo().SetParameter(PlainLfo::kSmooth, 0.3f);
             s.manager.VibratoLfo().SetParameter(PlainLfo::kSmoothRateLinked, 1.0f);
         }, {}},
        {"vibrato sample and hold", [](Section& s) { s.manager.VibratoLfo().SetPlainParameter(PlainLfo::kWaveform, 5.0f); }, {}},
        // Function 1 (continuous) into the filter cutoff of the focus voice, released: a matrix
        // pass every block, on records no value here reads.
        {"a continuous route on a released focus voice", [&](Section& s) {
             // The voice is active in the matrix only; the section's voice list stays empty. No
             // voice sounds, so the section may rest while the matrix still recomputes this route
             // in every block.
             s.manager.Matrix().SetVoiceActive(3, true);
             s.manager.Matrix().SetFocusVoice(3);
             // The normalized 0.8 is the amount 0.6 from source 0 into destination 8.
             s.manager.SetParameter(cell(8, 0), 0.8f);
         }, {}},
        {"the function's slot moves", [](Section& s) { s.manager.Matrix().VoiceSourceSlot(3, 0)[0] = 0.4f; }, {}},
        {"the vibrato into the filter cutoff", route(8, 8, 0.9f), {}},
        // Into values the section reads: no rest while the pass recomputes them.
        {"a continuous route into the volume", route(0, 0, 0.7f), {}},
        {"that route gone", route(0, 0, 0.5f), {}},
        {"the mod wheel into the vibrato amplitude", [&](Section& s) {
             // The normalized 0.2 is the amount -0.6, so a higher wheel lowers the vibrato
             // amplitude.
             s.manager.SetParameter(cell(29, 7), 0.2f);
             s.manager.Matrix().GlobalSourceSlot(7)[0] = 0.6f;
             // The wheel is an event source: its new slot value is taken up because it is marked
             // here, after the write. A resting section has to react to this mark.
             s.manager.Matrix().MarkSourcesChanged(1u << 7);
         }, {}},
        {"the mod wheel into the main LFO's spread", [&](Section& s) {
             // The route into the vibrato amplitude from the case before is still in place, so the
             // wheel now drives two destinations.
             s.manager.SetParameter(cell(34, 7), 0.9f);
             s.manager.Matrix().GlobalSourceSlot(7)[0] = 0.25f;
             s.manager.Matrix().MarkSourcesChanged(1u << 7);
         }, {}},
        {"the mod wheel moves", [](Section& s) {
             // Only the source moves here and no parameter is written, so the section has to leave
             // its rest on the matrix's mark alone.
             s.manager.Matrix().GlobalSourceSlot(7)[0] = 0.9f;
             s.manager.Matrix().MarkSourcesChanged(1u << 7);
         }, {}},
        {"another focus voice", [](Section& s) {
             // The new voice is made active before it gets the focus, while voice 3 is still
             // active; the next case stops voice 3 after it has lost the focus.
             s.manager.Matrix().SetVoiceActive(6, true);
             s.manager.Matrix().SetFocusVoice(6);
         }, {}},
        {"the old focus voice stops", [](Section& s) { s.manager.Matrix().SetVoiceActive(3, false); }, {}},
        {"a voice sounds", [](Section& s) { s.voices.Add(6); }, {}},
        {"it stops", [](Section& s) { s.voices.Clear(); }, {}},
        {"tempo", {}, [](Kestova::dsp::ProcessContext& c) { c.mTempo = 93.0f; }},
        {"a tempo not taken", {}, [](Kestova::dsp::ProcessContext& c) { c.mTempo = std::numeric_limits<float>::quiet_NaN(); }},
        {"a song position jump, stopped", {}, [](Kestova::dsp::ProcessContext& c) { c.mSongPosition = 37.0f; }},
        {"a song position before the start", {}, [](Kestova::dsp::ProcessContext& c) { c.mSongPosition = -2.0f; }},
        {"back at the start", {}, [](Kestova::dsp::ProcessContext& c) { c.mSongPosition = 0.0f; }},
        {"the transport runs", {}, [](Kestova::dsp::ProcessContext& c) { c.mPlaying = true; }},
        {"it stops", {}, [](Kestova::dsp::ProcessContext& c) { c.mPlaying = false; }},
        {"shorter blocks", {}, [](Kestova::dsp::ProcessContext& c) { c.mFrames /= 2; }},
        {"full blocks", {}, [](Kestova::dsp::ProcessContext& c) { c.mFrames *= 2; }},
        // One-shots that end at rest: the last step runs in full, then the one-shot holds (and
        // the section runs in full) until it cycles again.
        {"vibrato one-shot", [&](Section& s) {
             s.manager.SetPlainParameter(kVibratoBase + IGenerator::kRateUnSynced, 3.0f);
             // Mode 0 is the one-shot and 0.5 the cycling mode that the next case returns to.
             s.manager.VibratoLfo().SetParameter(IGenerator::kMode, 0.0f);
             // Taking the gate to 0 and then to 1 gives a rising edge whatever it held before, and
             // that edge starts the one-shot.
             s.manager.VibratoLfo().SetParameter(IGenerator::kGateIn, 0.0f);
             s.manager.VibratoLfo().SetParameter(IGenerator::kGateIn, 1.0f);
         }, {}},
        {"vibrato cycles again", [](Section& s) { s.manager.VibratoLfo().SetParameter(IGenerator::kMode, 0.5f); }, {}},
        {"main LFO one-shot", [&](Section& s) {
             s.manager.SetParameter(kMainBase + IGenerator::kMode, 0.0f);
             // One cycle at a rate of 2 lasts 0.5 s, so the one-shot ends within this case's
             // stretch and its end is compared too.
             s.manager.SetPlainParameter(kMainBase + IGenerator::kRateUnSynced, 2.0f); // ends 0.5 s on
             s.manager.MainLfo().SetParameter(IGenerator::kGateIn, 0.0f);
             s.manager.MainLfo().SetParameter(IGenerator::kGateIn, 1.0f);
         }, {}},
        {"main LFO cycles again", set(kMainBase + IGenerator::kMode, 0.5f), {}},
        {"a phase offset", set(kMainBase + IGenerator::kPhaseInit, 0.3f), {}},
        {"key tracking", set(kMainBase + IGenerator::kKbTracking, 1.0f), {}},
        {"no key tracking", set(kMainBase + IGenerator::kKbTracking, 0.0f), {}},
        {"a new rate", [](Section& s) { s.manager.SetSampleRate(44100.0f); },
         [&](Kestova::dsp::ProcessContext& c) { c.mFrames = fast.manager.GetBlockSize(); }},
        {"a reset", [](Section& s) { s.manager.Reset(false); }, {}},
    };
    // The names must match the table's word for word. Renaming a case without changing this list
    // turns its expectation round, from no rest at all to more than 300 rest blocks.
    const std::string kNoRest[] = {"a continuous route into the volume", "a voice sounds",
                                   "a song position before the start", "the transport runs", "key tracking"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.change) {
            // Both sections get the same change between the same two blocks; a change to only one
            // of them would be reported as a fault of the shortcut.
            c.change(fast);
            c.change(full);
        }
        if (c.context)
            c.context(context);
        // The counter runs on through the whole test, so the case's own share is the difference
        // from here.
        const std::uint64_t before = fast.manager.RestBlocks();
        // A difference ends the whole test, since the sections would start every later case from
        // unequal states.
        ASSERT_TRUE(run(1500));
        // Each still stretch rests after its first blocks, but where a voice sounds, the
        // transport runs, the song position is one the LFOs do not keep, the main LFO follows
        // the key or the matrix recomputes a value read here.
        const std::uint64_t rested = fast.manager.RestBlocks() - before;
        // The name is compared as a string, because comparing the two character pointers would
        // test addresses and not text.
        const bool rests = std::find(std::begin(kNoRest), std::end(kNoRest), std::string(c.name)) == std::end(kNoRest);
        if (rests) {
            // With nothing disturbed, fewer than 100 of the 1500 blocks may run in full. The other
            // cases get a low floor, since glides, fades and one-shots must first run out before
            // the section can rest.
            EXPECT_GT(rested, c.name == std::string("still") ? 1400u : 300u);
        } else {
            EXPECT_EQ(rested, 0u);
        }
    }
    // The floor of 300 over the 54 resting cases would add up to only 16200, so this total asks
    // for much more rest than the single checks do.
    EXPECT_GT(fast.manager.RestBlocks(), 40000u);
    // A rest block here would mean that the reference took the same shortcut, and the comparison
    // would then prove nothing.
    EXPECT_EQ(full.manager.RestBlocks(), 0u);
}

} // namespace
