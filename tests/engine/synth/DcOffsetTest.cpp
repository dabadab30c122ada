// Where the output's DC offset comes from. A steady note is measured over whole periods at the
// synthesizer's output and through the voice path's modules one by one (oscillator, filter in
// both topologies, output amplifier); each stage's mean is printed against its RMS, so a stage
// that adds DC stands out from the ones that pass it on. Note starts are measured too: every
// note-on resets the voice filter, and a circuit reset to anything but its resting point creeps
// towards it for seconds while the output coupling passes the creep as an offset.

#include "SynthRig.h"

#include "engine/dsp/NoiseWords.h"
#include "engine/voice/filter/Filter.h"
#include "engine/voice/osc/ZephOsc.h"
#include "engine/voice/vca/VCA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace ZephTest {
namespace {

using Kestova::Processor::Filter;
using Kestova::Processor::ZephOsc;

constexpr float kRate = 48000.0f;
// A3: 220 Hz, so one second at 48 kHz holds exactly 220 periods.
constexpr std::uint8_t kNote = 57;
constexpr double kNoteHz = 220.0;

struct Level
{
    double mean;
    double rms;
};

// Mean and RMS over the whole periods that fit in [offset, end) of `x`.
Level MeasureWholePeriods(const Sound::Signal& x, std::size_t offset, double rate = kRate)
{
    const double period = rate / kNoteHz;
    const auto periods = static_cast<std::size_t>(static_cast<double>(x.size() - offset) / period);
    const auto n = static_cast<std::size_t>(std::lround(static_cast<double>(periods) * period));
    double sum = 0.0;
    double squares = 0.0;
    for (std::size_t i = offset; i < offset + n; ++i) {
        sum += x[i];
        squares += static_cast<double>(x[i]) * x[i];
    }
    return {sum / static_cast<double>(n), std::sqrt(squares / static_cast<double>(n))};
}

void Report(const std::string& stage, const Level& level)
{
    std::printf("  %-44s mean % .3e  rms %.3e  mean/rms % .2e\n", stage.c_str(), level.mean, level.rms,
                level.mean / level.rms);
}

// "KeyCV" plain value of a MIDI note: octaves above C1 (note 24) less two, as the synthesizer
// writes it for the oscillator and the filter.
float KeyCVOfNote(double note)
{
    return static_cast<float>(note / 12.0 - 2.0);
}

// The test patch's voice path, module by module: osc 1 saw at full level (osc 2 silent), the
// filter at `freq` with key tracking `keyTrack`, the voice sum times the sustain level into the
// output amplifier.
struct StageSignals
{
    Sound::Signal osc;
    Sound::Signal filter;
    Sound::Signal vca;
};

StageSignals RunVoicePath(bool fourPole, float freq, float res, float keyTrack, double seconds)
{
    Kestova::dsp::NoiseWords words;
    auto osc = std::make_unique<ZephOsc>("Osc");
    osc->SetNoiseWords(&words);
    for (const auto& [param, value] : {std::pair{ZephOsc::kFreq1, 0.5f}, {ZephOsc::kMasterTune, 0.5f},
                                       {ZephOsc::kDetune2, 0.5f}, {ZephOsc::kFenv, 0.5f}, {ZephOsc::kLevel1, 1.0f},
                                       {ZephOsc::kLevel2, 0.0f}, {ZephOsc::kSaw1, 1.0f}})
        osc->SetParameter(param, value);
    osc->SetPlainParameter(ZephOsc::kKeyCV1, KeyCVOfNote(kNote));
    osc->SetPlainParameter(ZephOsc::kKeyCV2, KeyCVOfNote(kNote));
    osc->SetSampleRate(kRate);

    auto filter = std::make_unique<Filter>("Filter");
    filter->SetParameter(Filter::kFreq, freq);
    filter->SetParameter(Filter::kRes, res);
    filter->SetParameter(Filter::k4PoleMode, fourPole ? 1.0f : 0.0f);
    filter->SetParameter(Filter::kKeyTrack, keyTrack);
    filter->SetPlainParameter(Filter::kKeyCV, KeyCVOfNote(kNote));
    filter->SetSampleRate(kRate);

    auto vca = std::make_unique<Kestova::dsp::VCA>("VCA");
    vca->SetSampleRate(kRate);

    Sound::Renderer oscRender(*osc, kRate, ZephOsc::kInputCount, ZephOsc::kOutputCount);
    Sound::Renderer filterRender(*filter, kRate, Filter::kInputCount, Filter::kOutputCount);
    Sound::Renderer vcaRender(*vca, kRate, 1, Kestova::dsp::VCA::kOutputCount);
    const std::uint32_t blocks = Sound::Renderer::BlocksFor(seconds, kRate);
    StageSignals out;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const Sound::Signal o = oscRender.Render(1)[0];
        const Sound::Signal f = filterRender.Render(1, [&](std::uint32_t, std::vector<Sound::Signal>& in) {
            in[0] = o;
        })[0];
        const Sound::Signal v = vcaRender.Render(1, [&](std::uint32_t, std::vector<Sound::Signal>& in) {
            in[0] = f;
        })[0];
        out.osc.insert(out.osc.end(), o.begin(), o.end());
        out.filter.insert(out.filter.end(), f.begin(), f.end());
        out.vca.insert(out.vca.end(), v.begin(), v.end());
    }
    return out;
}

TEST(DcOffset, SteadyNoteAtTheSynthesizerOutput)
{
    SynthRig rig(kRate);
    rig.NoteOn(kNote);
    rig.Blocks(rig.BlocksFor(3.0));
    const std::size_t settled = static_cast<std::size_t>(1.0 * kRate);
    for (const auto& [name, signal] : {std::pair{"left", &rig.recordedLeft}, {"right", &rig.recordedRight}}) {
        const Level level = MeasureWholePeriods(*signal, settled);
        Report(std::string("synth output, steady, ") + name, level);
        // Measured -3.2e-3: the two-pole filter's float residue at its operating point.
        EXPECT_LT(std::abs(level.mean / level.rms), 5e-3) << name << ": mean " << level.mean << ", rms " << level.rms;
    }
}

struct PathCase
{
    const char* name;
    bool fourPole;
    float freq;
    float res;
    float keyTrack;
    double filterBound; // |mean| / rms after the filter, steady
};

constexpr PathCase kPaths[] = {
    // Measured: -3.3e-3, 1.4e-4, -1.2e-3, -6.6e-5.
    {"two-pole, open, key tracked", false, 1.0f, 0.0f, 1.0f, 5e-3},
    {"four-pole, open, key tracked", true, 1.0f, 0.0f, 1.0f, 1e-3},
    {"two-pole, 0.55, res 0.15, half key", false, 0.55f, 0.15f, 0.5f, 5e-3},
    {"four-pole, 0.55, res 0.15, half key", true, 0.55f, 0.15f, 0.5f, 1e-3},
};

TEST(DcOffset, SteadyNoteStageByStage)
{
    for (const PathCase& path : kPaths) {
        const StageSignals s = RunVoicePath(path.fourPole, path.freq, path.res, path.keyTrack, 3.0);
        const std::size_t settled = static_cast<std::size_t>(1.0 * kRate);
        std::printf("%s\n", path.name);
        const Level osc = MeasureWholePeriods(s.osc, settled);
        const Level filter = MeasureWholePeriods(s.filter, settled);
        const Level vca = MeasureWholePeriods(s.vca, settled);
        Report("oscillator", osc);
        Report("filter", filter);
        Report("VCA", vca);
        // The saw carries no DC of its own (measured -2.4e-4 of its RMS).
        EXPECT_LT(std::abs(osc.mean / osc.rms), 1e-3) << path.name << ": oscillator mean " << osc.mean;
        EXPECT_LT(std::abs(filter.mean / filter.rms), path.filterBound) << path.name << ": filter mean " << filter.mean;
        // At voice levels the amplifier works in the symmetric tanh region of its curve: it passes
        // the filter's DC on in proportion and adds none (its asymmetric limiter is far away).
        EXPECT_NEAR(vca.mean / vca.rms, filter.mean / filter.rms, 2e-4) << path.name << ": VCA mean " << vca.mean;
    }
}

// Mean against RMS over the first half second of a note started on a fresh voice.
double OnsetRatio(bool fourPole)
{
    SynthRig rig(kRate);
    rig.Set("Filter_4PoleMode", fourPole ? 1.0f : 0.0f);
    rig.Blocks(4);
    rig.ClearRecordings();
    rig.NoteOn(kNote);
    rig.Blocks(rig.BlocksFor(0.5));
    rig.recordedLeft.resize(static_cast<std::size_t>(0.5 * kRate));
    const Level level = MeasureWholePeriods(rig.recordedLeft, 0);
    Report(fourPole ? "synth output, first 0.5 s, four-pole" : "synth output, first 0.5 s, two-pole", level);
    return level.mean / level.rms;
}

// The filter alone from its reset with silent inputs: the mean of the first 0.5 s is the
// reset's operating-point step as the output coupling lets it through.
double SilentResetMean(bool fourPole)
{
    Filter filter("Filter");
    filter.SetParameter(Filter::kFreq, 0.55f);
    filter.SetParameter(Filter::k4PoleMode, fourPole ? 1.0f : 0.0f);
    filter.SetSampleRate(kRate);
    Sound::Renderer renderer(filter, kRate, Filter::kInputCount, Filter::kOutputCount);
    Sound::Signal out = renderer.Render(Sound::Renderer::BlocksFor(0.5, kRate))[0];
    out.resize(static_cast<std::size_t>(0.5 * kRate));
    double sum = 0.0;
    for (float v : out)
        sum += v;
    const double mean = sum / static_cast<double>(out.size());
    std::printf("  filter from reset, silent, first 0.5 s, %s: mean % .3e\n", fourPole ? "four-pole" : "two-pole", mean);
    return mean;
}

TEST(DcOffset, FourPoleNoteStartCarriesNoOffset)
{
    // Measured 3e-3 of the RMS at the output; 1.2e-5 from the silent filter.
    EXPECT_LT(std::abs(OnsetRatio(true)), 0.01);
    EXPECT_LT(std::abs(SilentResetMean(true)), 1e-4);
}

// Every note start resets the voice filter. The two-pole circuit starts where it comes to rest,
// so the start adds no step of its own. Measured: 0.011 of the RMS over the first 0.5 s at the
// output (0.084 from the circuit's linearised nominal point), most of it the resonance network
// settling under the signal itself (a steady note carries -3.3e-3); 4.3e-5 from the silent
// filter (4.3e-3 from the nominal point).
TEST(DcOffset, TwoPoleNoteStartCarriesNoOffset)
{
    EXPECT_LT(std::abs(OnsetRatio(false)), 0.02);
    EXPECT_LT(std::abs(SilentResetMean(false)), 1e-4);
}

} // namespace
} // namespace ZephTest
