// Where the output's DC offset comes from. A steady note is measured over whole periods at the
// synthesizer's output and through the voice path's modules one by one (oscillator, filter in
// both topologies, output amplifier); each stage's mean is printed against its RMS, so a stage
// that adds DC stands out from the ones that pass it on. Note starts are measured too: every
// note-on resets the voice filter, and a circuit reset to anything but its resting point creeps
// towards it for seconds while the output coupling passes the creep as an offset.

#include "SynthRig.h"

#include "support/SoundAnalysis.h"

#include "engine/dsp/DcBlocker.h"
#include "engine/dsp/NoiseWords.h"
#include "engine/voice/filter/Filter.h"
#include "engine/voice/filter/FilterCircuit.h"
#include "engine/voice/osc/ZephOsc.h"
#include "engine/voice/vca/VCA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

namespace ZephTest {
namespace {

using Kestova::Processor::Filter;
using Kestova::Processor::ZephOsc;

constexpr float kDcRate = 48000.0f;
// A3: 220 Hz, so one second at 48 kHz holds exactly 220 periods.
constexpr std::uint8_t kNote = 57;
constexpr double kNoteHz = 220.0;

struct Level
{
    double mean;
    double rms;
};

// Mean and RMS over the whole periods that fit in [offset, end) of `x`.
Level MeasureWholePeriods(const Sound::Signal& x, std::size_t offset, double rate = kDcRate)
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
    osc->SetSampleRate(kDcRate);

    auto filter = std::make_unique<Filter>("Filter");
    filter->SetParameter(Filter::kFreq, freq);
    filter->SetParameter(Filter::kRes, res);
    filter->SetParameter(Filter::k4PoleMode, fourPole ? 1.0f : 0.0f);
    filter->SetParameter(Filter::kKeyTrack, keyTrack);
    filter->SetPlainParameter(Filter::kKeyCV, KeyCVOfNote(kNote));
    filter->SetSampleRate(kDcRate);

    auto vca = std::make_unique<Kestova::dsp::VCA>("VCA");
    vca->SetSampleRate(kDcRate);

    Sound::Renderer oscRender(*osc, kDcRate, ZephOsc::kInputCount, ZephOsc::kOutputCount);
    Sound::Renderer filterRender(*filter, kDcRate, Filter::kInputCount, Filter::kOutputCount);
    Sound::Renderer vcaRender(*vca, kDcRate, 1, Kestova::dsp::VCA::kOutputCount);
    const std::uint32_t blocks = Sound::Renderer::BlocksFor(seconds, kDcRate);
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
    SynthRig rig(kDcRate);
    rig.NoteOn(kNote);
    rig.Blocks(rig.BlocksFor(3.0));
    const std::size_t settled = static_cast<std::size_t>(1.0 * kDcRate);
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
        const std::size_t settled = static_cast<std::size_t>(1.0 * kDcRate);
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
    SynthRig rig(kDcRate);
    rig.Set("Filter_4PoleMode", fourPole ? 1.0f : 0.0f);
    rig.Blocks(4);
    rig.ClearRecordings();
    rig.NoteOn(kNote);
    rig.Blocks(rig.BlocksFor(0.5));
    rig.recordedLeft.resize(static_cast<std::size_t>(0.5 * kDcRate));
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
    filter.SetSampleRate(kDcRate);
    Sound::Renderer renderer(filter, kDcRate, Filter::kInputCount, Filter::kOutputCount);
    Sound::Signal out = renderer.Render(Sound::Renderer::BlocksFor(0.5, kDcRate))[0];
    out.resize(static_cast<std::size_t>(0.5 * kDcRate));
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


double Dbfs(double level)
{
    return 20.0 * std::log10(std::max(std::fabs(level), 1e-30));
}

// Held notes of the test patch (loud: a single saw plays at -8.5 dBFS RMS, the chord near 0 dBFS)
// for 3 s: the mean of the whole hold and of every 250 ms window (Hann taper, hop 125 ms) once
// the note start has settled (from 0.5 s) stay under -60 dBFS. (The first windows carry what
// the circuits' operating points move at a note start: measured -61.6 dBFS for the saw, -57.4
// for the pulse at "PW" 0.5, -48.3 for the two-pole chord, -59.0 for the four-pole one.) Measured before the output blocker and the zero-mean
// pulse: -55 dBFS (saw), -53 (triangle), -51 (square), -30 (pulse at "PW" 0.5), -38 (8-saw chord).
TEST(DcOffset, HeldWavesStayUnderMinus60dBFS)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        std::vector<std::uint8_t> notes;
    };
    const std::vector<std::uint8_t> chord{48, 52, 55, 59, 60, 64, 67, 71};
    const Row rows[] = {
        {"saw", {}, {kNote}},
        {"triangle", {{"Osc_Saw1", 0.0f}}, {kNote}},
        {"square", {{"Osc_Saw1", 0.0f}, {"Osc_Square1", 1.0f}}, {kNote}},
        {"pulse, PW 0.5", {{"Osc_Saw1", 0.0f}, {"Osc_Square1", 1.0f}, {"Osc_PW", 0.5f}}, {kNote}},
        {"8-saw chord", {}, chord},
        {"8-saw chord, four-pole", {{"Filter_4PoleMode", 1.0f}}, chord},
    };
    for (const Row& row : rows) {
        SynthRig rig(kDcRate);
        for (const auto& [name, value] : row.settings)
            rig.Set(name, value);
        rig.Blocks(8);
        rig.ClearRecordings();
        for (std::uint8_t note : row.notes)
            rig.NoteOn(note);
        rig.Blocks(rig.BlocksFor(3.0));
        const auto held = static_cast<std::size_t>(3.0 * kDcRate);
        const auto window = static_cast<std::size_t>(0.25 * kDcRate);
        for (const Sound::Signal* channel : {&rig.recordedLeft, &rig.recordedRight}) {
            double sum = 0.0;
            for (std::size_t n = 0; n < held; ++n)
                sum += (*channel)[n];
            double worst = 0.0;
            std::size_t worstAt = 0;
            for (std::size_t at = static_cast<std::size_t>(0.5 * kDcRate); at + window <= held; at += window / 2) {
                const double dc = std::fabs(Sound::DcOffset(*channel, at, window));
                if (dc > worst) {
                    worst = dc;
                    worstAt = at;
                }
            }
            std::printf("  %-24s whole hold %7.1f dBFS, worst window %6.1f dBFS at %.3f s\n", row.name,
                        Dbfs(sum / static_cast<double>(held)), Dbfs(worst), static_cast<double>(worstAt) / kDcRate);
            EXPECT_LT(Dbfs(sum / static_cast<double>(held)), -60.0) << row.name;
            EXPECT_LT(Dbfs(worst), -60.0) << row.name << ", window at " << static_cast<double>(worstAt) / kDcRate << " s";
        }
    }
}

// The voice filter alone, fed a loud saw for 1 s and then nothing: 1 s after its input stops
// its output is under -100 dBFS in both topologies. (Before, the output networks' states sat
// at some volts and stopped a decay once a step fell under their float step: the two-pole one
// held 4.6e-4 for ever, the four-pole one -97.5 dBFS.)
TEST(DcOffset, TheVoiceFilterLetsGoOfItsOffsetWithinASecond)
{
    for (const bool fourPole : {false, true}) {
        Filter filter("Filter");
        filter.SetParameter(Filter::kFreq, 0.7f);
        filter.SetParameter(Filter::kRes, 0.3f);
        filter.SetParameter(Filter::k4PoleMode, fourPole ? 1.0f : 0.0f);
        filter.SetSampleRate(kDcRate);
        Sound::Renderer renderer(filter, kDcRate, Filter::kInputCount, Filter::kOutputCount);
        std::size_t frame = 0;
        const auto stop = static_cast<std::size_t>(kDcRate);
        const Sound::Signal out = renderer.Render(Sound::Renderer::BlocksFor(2.25, kDcRate),
                                                  [&](std::uint32_t, std::vector<Sound::Signal>& in) {
                                                      for (float& x : in[0]) {
                                                          const double phase = std::fmod(frame * kNoteHz / kDcRate, 1.0);
                                                          x = frame < stop ? static_cast<float>(5.0 * (2.0 * phase - 1.0)) : 0.0f;
                                                          ++frame;
                                                      }
                                                  })[0];
        const double playing = Sound::Rms(out, stop / 2, stop / 2);

        float after = 0.0f;
        for (std::size_t n = 2 * stop; n < std::min(out.size(), 2 * stop + stop / 4); ++n)
            after = std::max(after, std::fabs(out[n]));
        std::printf("  %s: playing RMS %.3e, 1 s after the input stopped %.1f dBFS\n", fourPole ? "four-pole" : "two-pole",
                    playing, Dbfs(after));
        EXPECT_GT(playing, 1e-3) << "the filter passed the saw";
        EXPECT_LT(Dbfs(after), -100.0) << (fourPole ? "four-pole" : "two-pole");
    }
}

// What blocks DC on the way to the host leaves a 20 Hz sine within 0.1 dB of a 1 kHz one: the
// two-pole filter's output coupling (as its constants give it at the 4x oversampled rate) and the
// synthesizer's output blocker (run on the sines) together.
TEST(DcOffset, A20HzSineLosesAtMostATenthOfADecibelToTheBlockers)
{
    const double stepRate = 4.0 * kDcRate;
    const auto coupling = Kestova::Processor::FilterCircuit::TwoPoleConstants::ForRate(stepRate);
    const auto couplingGain = [&](double hz) {
        // out = h4 out' + h5 (x - x'): H(z) = h5 (1 - 1/z) / (1 - h4 / z).
        const std::complex<double> z = std::polar(1.0, 2.0 * std::numbers::pi * hz / stepRate);
        return std::abs(static_cast<double>(coupling.h5) * (1.0 - 1.0 / z) / (1.0 - static_cast<double>(coupling.h4) / z));
    };
    const auto blockerGain = [](double hz) {
        Kestova::dsp::DcBlocker blocker;
        blocker.SetSampleRate(kDcRate);
        Sound::Signal x(static_cast<std::size_t>(3.0 * kDcRate));
        for (std::size_t n = 0; n < x.size(); ++n)
            x[n] = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / kDcRate));
        const Sound::Signal in = x;
        blocker.Process(x.data(), static_cast<std::uint32_t>(x.size()));
        const auto n = static_cast<std::size_t>(2.0 * kDcRate); // whole periods, past the start
        return Sound::Rms(x, x.size() - n, n) / Sound::Rms(in, in.size() - n, n);
    };
    const double couplingLoss = 20.0 * std::log10(couplingGain(20.0) / couplingGain(1000.0));
    const double blockerLoss = 20.0 * std::log10(blockerGain(20.0) / blockerGain(1000.0));
    std::printf("  20 Hz against 1 kHz: filter coupling %.3f dB, output blocker %.3f dB\n", couplingLoss, blockerLoss);
    EXPECT_LT(couplingLoss, 0.0);
    EXPECT_LT(blockerLoss, 0.0);
    EXPECT_GT(couplingLoss + blockerLoss, -0.1);
}

} // namespace
} // namespace ZephTest
