// The response screens in the built bundle's editor (zeph-vst3-host editor, real XTEST pointer
// events, window pixels read back): on the EFFECTS page a horizontal drag on slot 1's filter
// screen moves its cutoff by 1/750 of the range per pixel once the first 15 pixels have chosen the
// axis, the note the host plays brightens with it, and the drawn line sits where the engine's
// response puts it, before and after (host automation moves it too); a vertical drag moves Q; the
// Freq x Q pad beside it writes its two parameters where the pointer is. On the FILTER page the
// cutoff pin and a drag on the voice filter's screen move "Filter Cutoff" (clamped at the top)
// and the line redraws. The same pages at 200 % draw the line at twice the place. White noise
// rendered through the bundle's effect filter (low-pass 24 dB, band-pass 12 dB) measures, at
// 250 Hz, 1 kHz and 4 kHz, the response the screen draws for the same settings; through the voice
// filter, the FILTER page's drawn -3 dB point is the one the noise falls through, within 10 %. Drawn
// through OpenGL, both screens' lines glow: the rows just above them take their colour. In the
// comb modes the comb follows its own frequency, not the cutoff (a preset saved without it loads
// the start value, 20 Hz), and the comb screen shown in its place draws its peaks at the
// multiples of the comb frequency the noise measures, after automation and after a drag.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include "basictools/math/mapping/MappedRange.h"
#include "engine/fx/MultiModeFilterResponse.h"
#include "engine/voice/filter/CutoffLaw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <utility>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
namespace R = Kestova::dsp::FilterResponse;

const char* const kScreen2700x1800 = "-screen 0 2700x1800x24 +extension GLX";

// Slot 1's filter screen under the Filter page's cells (tools/makegui/fxscreens.py), its pad to
// the right; the voice filter's screen on the FILTER page with its pin area (the whole cutoff
// range's share of the axis).
struct Box
{
    int x, y, w, h;
};
constexpr Box kEffectScreen{48, 380, 456, 176};
constexpr Box kEffectPad{512, 380, 176, 176};
constexpr Box kVoiceScreen{24, 444, 400, 150};
constexpr int kPinAreaX = kVoiceScreen.x + 23;
constexpr int kPinAreaW = 223;
constexpr int kPin = 14;
const std::string kEffectsTab = ClickAt(Header::kEffectsTab);
using ZephTest::HostChecks::kFilterTabClick;

// The column the tests read: about 8 kHz on the effect screen, 3.6 kHz on the voice screen.
constexpr int kEffectColumn = 443;
constexpr int kVoiceColumn = kVoiceScreen.x + 300;

std::string ColumnProbes(int x, int top, int bottom)
{
    std::string probes;
    for (int y = top; y <= bottom; ++y)
        probes += " --probe " + std::to_string(x) + "," + std::to_string(y);
    return probes;
}

using ZephTest::HostChecks::Number;

int HexChannel(const std::string& hex, int index)
{
    return static_cast<int>(std::strtol(hex.substr(static_cast<std::size_t>(2 * index), 2).c_str(), nullptr, 16));
}

// Mean row of the pixels of column x after `stage` that carry the line colour (each channel within
// 0x30 of it); NaN when none does.
double LineRow(const HostRun& run, const std::string& stage, int x, const std::string& colour)
{
    double sum = 0.0;
    int count = 0;
    for (const Record& record : run.All("pixel")) {
        if (record.size() != 5 || record[1] != stage || record[2] != std::to_string(x) || record[4].size() != 6)
            continue;
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(HexChannel(record[4], c) - HexChannel(colour, c)) <= 0x30;
        if (near) {
            sum += std::atof(record[3].c_str());
            ++count;
        }
    }
    return count > 0 ? sum / count : std::nan("");
}

// Where the effect screen draws its line at window column x for a normalised cutoff: the
// low-pass 12 dB at Q 0.7, fully wet, through the engine's closed form (the screen's own maths
// lives in the plug-in; this is the engine's header and the parameter's Exp(6) law).
double EffectLineRow(double cutoffNormalized, int x)
{
    const Kestova::MappingTools::MappedRange range{
        20.0f, 20000.0f, Kestova::MappingTools::GetPotardMapping(Kestova::MappingTools::kMappingExponential, 6.0f), false};
    const double fc = range.NormalizedToValue(static_cast<float>(cutoffNormalized));
    const double n = 2.0 * kEffectScreen.w;
    const double f = 20.0 * std::pow(1000.0, 2.0 * (x - kEffectScreen.x) / n);
    const double db = R::ToDb(R::FilterTransfer(R::kLowPass, 1, fc, 0.7, 1.0, f, 48000.0));
    const double up = (db + 80.0) / 140.0 * kEffectScreen.h;
    return kEffectScreen.y + kEffectScreen.h - up - 0.5;
}

// The effect screen's column of f Hz (its axis: 20 Hz to 20 kHz over its width), and the
// frequency of a column.
int EffectColumn(double f)
{
    return kEffectScreen.x + static_cast<int>(std::lround(kEffectScreen.w * std::log(f / 20.0) / std::log(1000.0)));
}

double ColumnFrequency(int x)
{
    return 20.0 * std::pow(1000.0, static_cast<double>(x - kEffectScreen.x) / kEffectScreen.w);
}

// The comb frequency's law (20 Hz .. 2 kHz, Exp(6)).
Kestova::MappingTools::MappedRange CombRange()
{
    return {20.0f, 2000.0f, Kestova::MappingTools::GetPotardMapping(Kestova::MappingTools::kMappingExponential, 6.0f), false};
}

// The effect screen's column (fractional) of f Hz, and the frequency at the middle of a column.
double EffectColumnExact(double f)
{
    return kEffectScreen.x + kEffectScreen.w * std::log(f / 20.0) / std::log(1000.0);
}

double ColumnCentreFrequency(double x)
{
    return 20.0 * std::pow(1000.0, (x + 0.5 - kEffectScreen.x) / kEffectScreen.w);
}

// The level (dB) the effect screen's line stands for at a window row.
double RowLevel(double row)
{
    const double up = kEffectScreen.y + kEffectScreen.h - 0.5 - row;
    return up / kEffectScreen.h * 140.0 - 80.0;
}

// The spectrum of `x` in bins of 8192 frames (Hann windows, half overlapping, from `start`) over
// [f (1 - 5 %), f (1 + 5 %)] (two bins either side of f at least): the power of each bin summed
// over the windows.
std::vector<double> BandBins(const std::vector<float>& x, std::size_t start, double f, double rate, int& firstBin)
{
    const std::size_t n = 8192;
    const auto centre = static_cast<int>(std::lround(f * n / rate));
    const int k0 = std::min(static_cast<int>(std::ceil(f * 0.95 * n / rate)), centre - 2);
    const int k1 = std::max(static_cast<int>(std::floor(f * 1.05 * n / rate)), centre + 2);
    firstBin = k0;
    std::vector<double> window(n);
    for (std::size_t i = 0; i < n; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    std::vector<double> power(static_cast<std::size_t>(std::max(k1 - k0 + 1, 0)), 0.0);
    for (std::size_t frame = start; frame + n <= x.size(); frame += n / 2)
        for (int k = k0; k <= k1; ++k) {
            const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * k / static_cast<double>(n));
            std::complex<double> turn = 1.0, sum = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                sum += static_cast<double>(x[frame + i]) * window[i] * turn;
                turn *= step;
            }
            power[static_cast<std::size_t>(k - k0)] += std::norm(sum);
        }
    return power;
}

std::string AtPoint(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

class HostedFilterScreens : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    // Three seconds of one held note of the oscillators' white noise alone (the voice filter wide
    // open), offline at 48 kHz: the engine's noise starts from its fixed seed in every render.
    StereoTake RenderNoise(const std::string& name, const std::string& options, int note = 60)
    {
        const std::string wav = (work.Path() / name).string();
        const HostRun run = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav)
                                                     + " 48000 256 3 --offline --note " + std::to_string(note) + ":100:0:3"
                                                       " --param-norm 'Osc 1 Level=0' --param-norm 'Osc 2 Level=0'"
                                                       " --param-norm 'Noise Level=0.5' --param-norm 'Filter Cutoff=1'"
                                                     + options);
        EXPECT_EQ(run.status, 0) << run.output;
        const StereoTake take = ReadWav(wav);
        EXPECT_TRUE(take.ok) << run.output;
        return take;
    }

    HostRun Editor(const std::string& options)
    {
        return RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " " + options, kScreen2700x1800, XServer::kPrivate);
    }
};

TEST_F(HostedFilterScreens, DraggingTheEffectFilterScreenMovesItsCutoffTheSoundAndTheLine)
{
    const int y = kEffectScreen.y + 36;
    const int x = kEffectScreen.x + 66;
    const HostRun run = Editor(
        kEffectsTab + " --automate 'FX 1 Type=1.0' --automate 'FX 1 Filter Cutoff=0.3' --drag-param 'FX 1 Filter Cutoff'"
        + ColumnProbes(kEffectColumn, kEffectScreen.y, kEffectScreen.y + kEffectScreen.h - 1)
        // 15 pixels choose nothing, the 16th locks the axis, then 100 pixels.
        + " --press " + AtPoint(x, y) + " --move " + AtPoint(x + 15, y) + " --move " + AtPoint(x + 16, y) + " --move "
        + AtPoint(x + 116, y) + " --lift " + AtPoint(x + 116, y)
        // A drag as a hand makes it, in steps: the cutoff rises and the note brightens.
        + " --drag " + AtPoint(x, y) + ",115,0"
        // The pad: the pointer's place is the value (left to right).
        + " --drag " + AtPoint(kEffectPad.x + kEffectPad.w / 2, kEffectPad.y + kEffectPad.h / 2) + ",25,0"
        + " --final-shot " + Shot("effect-filter-screen.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    const double automated = Number(run, "value", "automated");
    ASSERT_NEAR(automated, 0.3, 1e-3) << run.output;
    const double moved = Number(run, "value", "before-drag");
    EXPECT_NEAR(moved, 0.3 + 100.0 / 750.0, 2e-3) << "100 pixels after the lock: " << run.output;
    const double dragged = Number(run, "value", "dragged");
    EXPECT_GT(dragged, moved + 80.0 / 750.0) << run.output;
    EXPECT_LE(dragged, moved + 100.0 / 750.0 + 1e-3) << "the lock's 15 pixels do not count: " << run.output;
    const double before = Number(run, "centroid", "before-drag");
    const double after = Number(run, "centroid", "dragged");
    EXPECT_GT(after, 1.1 * before) << "the spectrum follows the cutoff: " << before << " Hz -> " << after << " Hz";
    // The line where the engine's response is, at the automated cutoff and after the drags.
    const std::string amber = "FF9F43";
    const double atAutomation = LineRow(run, "automated", kEffectColumn, amber);
    EXPECT_NEAR(atAutomation, EffectLineRow(automated, kEffectColumn), 1.5) << run.output;
    const double atDrag = LineRow(run, "dragged", kEffectColumn, amber);
    EXPECT_NEAR(atDrag, EffectLineRow(dragged, kEffectColumn), 1.5) << run.output;
    EXPECT_LT(atDrag, atAutomation - 5.0) << "the line rises with the cutoff";
    // The pad's point 25 pixels right of its middle.
    EXPECT_NEAR(Number(run, "value", "dragged2"), (kEffectPad.w / 2 + 25.0) / kEffectPad.w, 2e-3) << run.output;
}

TEST_F(HostedFilterScreens, AVerticalDragMovesQAndThePadWritesItsSecondParameter)
{
    const int x = kEffectScreen.x + 150;
    const int y = kEffectScreen.y + 70;
    const HostRun run = Editor(kEffectsTab + " --automate 'FX 1 Type=1.0' --automate 'FX 1 Filter Q=0.2' --drag-param 'FX 1 Filter Q'"
                               + " --press " + AtPoint(x, y) + " --move " + AtPoint(x, y - 16) + " --move " + AtPoint(x, y - 66)
                               + " --lift " + AtPoint(x, y - 66)
                               + " --drag " + AtPoint(kEffectPad.x + kEffectPad.w / 2, kEffectPad.y + kEffectPad.h / 2) + ",0,-30");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NEAR(Number(run, "value", "before-drag"), 0.2 + 50.0 / 750.0, 2e-3) << "upward raises Q: " << run.output;
    // The pad's point 30 pixels above its middle: bottom to top.
    EXPECT_NEAR(Number(run, "value", "dragged"), 1.0 - (kEffectPad.h / 2 - 30.0) / kEffectPad.h, 2e-3) << run.output;
}

TEST_F(HostedFilterScreens, OnTheFilterPageThePinAndTheScreenMoveTheCutoff)
{
    // The pin at the defaults (cutoff 60 %, resonance 15 %).
    const int pinX = kPinAreaX + static_cast<int>((kPinAreaW - kPin) * 0.6f) + kPin / 2;
    const int pinY = kVoiceScreen.y + kVoiceScreen.h - static_cast<int>((kVoiceScreen.h - kPin) * 0.15f) - kPin + kPin / 2;
    const int x = kVoiceScreen.x + 280;
    const int y = kVoiceScreen.y + 26;
    const HostRun run = Editor(kFilterTabClick + " --drag-param 'Filter Cutoff'"
                               + ColumnProbes(kVoiceColumn, kVoiceScreen.y, kVoiceScreen.y + kVoiceScreen.h - 1)
                               + " --drag " + AtPoint(pinX, pinY) + ",40,0"
                               + " --press " + AtPoint(x, y) + " --move " + AtPoint(x + 16, y) + " --move " + AtPoint(x + 116, y)
                               // (a hold: the next press at the same point comes too late to make a double click)
                               + " --lift " + AtPoint(x + 116, y) + " --wait 0.3"
                               + " --drag " + AtPoint(x, y) + ",115,0"
                               + " --final-shot " + Shot("voice-filter-screen.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NEAR(Number(run, "value", "before-drag"), 0.6, 1e-3) << run.output;
    const double pinned = (static_cast<int>((kPinAreaW - kPin) * 0.6f) + 40) / static_cast<double>(kPinAreaW - kPin);
    EXPECT_NEAR(Number(run, "value", "dragged"), pinned, 2e-3) << "the pin is where its value is: " << run.output;
    EXPECT_NEAR(Number(run, "value", "before-dragged2"), pinned + 100.0 / 750.0, 2e-3) << run.output;
    EXPECT_NEAR(Number(run, "value", "dragged2"), 1.0, 1e-4) << "clamped at the top: " << run.output;
    const std::string teal = "3FD0C8";
    const double atPin = LineRow(run, "dragged", kVoiceColumn, teal);
    const double atTop = LineRow(run, "dragged2", kVoiceColumn, teal);
    ASSERT_FALSE(std::isnan(atPin)) << run.output;
    EXPECT_LT(atTop, atPin - 3.0) << "the line rises with the cutoff";
}

TEST_F(HostedFilterScreens, TheScreensAtTwoHundredPercent)
{
    // The slot shows its type's page alone: the filter's.
    const Point effectsTab{2 * Header::kEffectsTab.first, 2 * Header::kMidY};
    const Point filterTab{2 * Header::kFilterTab.first, 2 * Header::kMidY};
    const HostRun run = Editor("--scale 2 --automate 'FX 1 Type=1.0' --click " + Spot(effectsTab) + " --wait 0.5 --shot "
                               + Shot("effects-page-200.png")
                               + ColumnProbes(2 * kEffectColumn, 2 * kEffectScreen.y, 2 * (kEffectScreen.y + kEffectScreen.h) - 1)
                               + " --click " + Spot(filterTab) + "," + Shot("filter-page-200.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    // At the default cutoff, twice the 100 % place.
    const double row = LineRow(run, "shot1", 2 * kEffectColumn, "FF9F43");
    const Kestova::MappingTools::MappedRange range{
        20.0f, 20000.0f, Kestova::MappingTools::GetPotardMapping(Kestova::MappingTools::kMappingExponential, 6.0f), false};
    const double defaultCutoff = range.ValueToNormalized(2000.0f);
    EXPECT_NEAR(row, 2.0 * EffectLineRow(defaultCutoff, kEffectColumn), 3.0) << run.output;
}

TEST_F(HostedFilterScreens, WhiteNoiseThroughTheEffectFilterMeasuresTheResponseItsScreenDraws)
{
    namespace MT = Kestova::MappingTools;
    const MT::MappedRange cutoffRange{20.0f, 20000.0f, MT::GetPotardMapping(MT::kMappingExponential, 6.0f), false};
    const MT::MappedRange qRange{0.5f, 15.0f, MT::GetPotardMapping(MT::kMappingExponential, 5.0f), false};
    struct Setting
    {
        const char* name;
        std::uint32_t mode;
        float modeValue;
        std::uint32_t stages;
        float slopeValue;
        float q;
    };
    const StereoTake plain = RenderNoise("plain.wav", " --param-norm 'FX 1 Type=0'");
    ASSERT_TRUE(plain.ok);
    const std::size_t start = 24000; // after the note's attack
    for (const Setting& s : {Setting{"low-pass 24 dB", R::kLowPass, 0.0f, 2, 0.5f, 0.7f},
                             Setting{"band-pass 12 dB", R::kBandPass, 0.5f, 1, 0.0f, 1.5f}}) {
        const float cutoff = cutoffRange.ValueToNormalized(1000.0f);
        const float q = qRange.ValueToNormalized(s.q);
        const double fc = cutoffRange.NormalizedToValue(cutoff);
        const double qc = qRange.NormalizedToValue(q);
        const std::vector<std::pair<std::string, float>> values{{"FX 1 Type", 1.0f},
                                                                {"FX 1 Filter Mode", s.modeValue},
                                                                {"FX 1 Filter Slope", s.slopeValue},
                                                                {"FX 1 Filter Cutoff", cutoff},
                                                                {"FX 1 Filter Q", q}};
        // The same settings as a render's parameters or as the editor's host automation.
        const auto with = [&](const std::string& option) {
            std::string text;
            for (const auto& [title, value] : values)
                text += " " + option + " '" + title + "=" + std::to_string(value) + "'";
            return text;
        };
        const StereoTake filtered = RenderNoise(std::string(s.name) + ".wav", with("--param-norm"));
        ASSERT_TRUE(filtered.ok);
        // The screen's line for the same settings, read at the three columns.
        const int columns[] = {EffectColumn(250.0), EffectColumn(1000.0), EffectColumn(4000.0)};
        std::string probes;
        for (const int x : columns)
            probes += ColumnProbes(x, kEffectScreen.y, kEffectScreen.y + kEffectScreen.h - 1);
        const HostRun editor = Editor(kEffectsTab + with("--automate") + probes);
        ASSERT_EQ(editor.status, 0) << editor.output;
        for (const int x : columns) {
            const double f = ColumnFrequency(x);
            // Measured: the filtered noise's power over the plain noise's, bin by bin around f.
            int k0 = 0;
            const std::vector<double> in = BandBins(plain.left, start, f, 48000.0, k0);
            const std::vector<double> out = BandBins(filtered.left, start, f, 48000.0, k0);
            double inSum = 0.0, outSum = 0.0, expectedSum = 0.0;
            for (std::size_t k = 0; k < in.size(); ++k) {
                const double fk = (k0 + static_cast<double>(k)) * 48000.0 / 8192.0;
                inSum += in[k];
                outSum += out[k];
                expectedSum += in[k] * std::norm(R::FilterTransfer(s.mode, s.stages, fc, qc, 1.0, fk, 48000.0));
            }
            const double measured = 10.0 * std::log10(outSum / inSum);
            const double response = 10.0 * std::log10(expectedSum / inSum);
            const double drawn = RowLevel(LineRow(editor, "automated", x, "FF9F43"));
            EXPECT_NEAR(measured, response, 1.5) << s.name << " at " << f << " Hz";
            // The line stands for the response (one row is 140 / 176 dB).
            EXPECT_NEAR(drawn, R::ToDb(R::FilterTransfer(s.mode, s.stages, fc, qc, 1.0, f, 48000.0)), 1.5 * 140.0 / 176.0)
                << s.name << " at " << f << " Hz: " << editor.output.substr(0, 2000);
            EXPECT_NEAR(measured, drawn, 2.5) << s.name << " at " << f << " Hz, drawn against heard";
        }
    }
}

// The frequency (Hz) where `level(f)` first falls 3 dB below `reference`, walking up from `from`
// in steps of 1/48 octave, the crossing placed between its two steps on the log axis; 0 when it
// never does below `to`.
template <typename Level>
double MinusThreeDb(const Level& level, double reference, double from, double to)
{
    double previousF = from, previous = level(from);
    for (double f = from * std::exp2(1.0 / 48.0); f <= to; f *= std::exp2(1.0 / 48.0)) {
        const double now = level(f);
        if (now <= reference - 3.0) {
            const double t = (previous - (reference - 3.0)) / (previous - now);
            return previousF * std::pow(f / previousF, t);
        }
        previousF = f;
        previous = now;
    }
    return 0.0;
}

// The voice filter against its screen: white noise through the voice filter at a cutoff, over
// the same noise through the filter opened wide (the top cutoff with the key tracking a note five
// octaves up: the control at its cap), so the noise's own colouring cancels; the -3 dB point
// below the level at a low reference frequency, heard and drawn (the line read back column by
// column), at three cutoffs, two resonances and both slopes. The screen draws the knobs' filter:
// no key and no modulation, and the mod envelope, which always drives the cutoff (its sustain of
// 35 % lifts a held note's cutoff 2.6 times), is set to nothing. The cutoff law's Hz with the
// 0.1 .. 15 Q law (the earlier screen) drew the point three to four times too low.
TEST_F(HostedFilterScreens, OnTheFilterPageTheDrawnMinusThreeDbPointIsTheMeasuredOne)
{
    const std::string common = " --param-norm 'FX 1 Type=0' --param-norm 'Mod Env Attack=0' --param-norm 'Mod Env Decay=0'"
                               " --param-norm 'Mod Env Sustain=0'";
    const StereoTake open =
        RenderNoise("open.wav", common + " --param-norm 'Filter Key Track=1' --param-norm 'Filter Resonance=0'", 120);
    ASSERT_TRUE(open.ok);
    struct Setting
    {
        const char* name;
        float cutoff;
        float resonance;
        float slope; // "Filter Slope": 0 two-pole, 1 four-pole
    };
    for (const Setting& s : {Setting{"two-pole 30 %", 0.3f, 0.15f, 0.0f}, Setting{"two-pole 60 %", 0.6f, 0.15f, 0.0f},
                             Setting{"two-pole 90 %", 0.9f, 0.15f, 0.0f}, Setting{"two-pole 60 %, resonance 55 %", 0.6f, 0.55f, 0.0f},
                             Setting{"four-pole 60 %", 0.6f, 0.15f, 1.0f}, Setting{"four-pole 90 %, resonance 40 %", 0.9f, 0.4f, 1.0f}}) {
        const std::vector<std::pair<std::string, float>> values{
            {"Filter Key Track", 0.0f}, {"Filter Cutoff", s.cutoff}, {"Filter Resonance", s.resonance}, {"Filter Slope", s.slope}};
        // The same settings as a render's parameters or as the editor's host automation.
        const auto with = [&](const std::string& option) {
            std::string text;
            for (const auto& [title, value] : values)
                text += " " + option + " '" + title + "=" + std::to_string(value) + "'";
            return text;
        };
        const StereoTake filtered = RenderNoise("voice.wav", common + with("--param-norm"));
        ASSERT_TRUE(filtered.ok) << s.name;
        const auto measured = [&](double f) {
            int k0 = 0;
            const std::vector<double> in = BandBins(open.left, 24000, f, 48000.0, k0);
            const std::vector<double> out = BandBins(filtered.left, 24000, f, 48000.0, k0);
            double inSum = 0.0, outSum = 0.0;
            for (std::size_t k = 0; k < in.size(); ++k) {
                inSum += in[k];
                outSum += out[k];
            }
            return 10.0 * std::log10(outSum / inSum);
        };
        // The law's Hz places the search; the reference is well below the cutoff, above 40 Hz.
        const double fc = Kestova::Processor::CutoffLaw::CutoffHz(s.slope > 0.5f, s.cutoff);
        const double reference = std::max(fc / 6.0, 40.0);
        const double heard = MinusThreeDb(measured, measured(reference), reference, 6.0 * fc);
        ASSERT_GT(heard, 0.0) << s.name << ": the noise never falls 3 dB below its level at " << reference << " Hz";

        // The drawn line from the reference to 6 fc, column by column, in the rows of +16 .. -16 dB.
        const Box& screen = kVoiceScreen;
        const auto row = [&](double db) { return screen.y + screen.h - 0.5 - (db + 80.0) / 140.0 * screen.h; };
        const auto at = [&](double f) { return screen.w * std::log(f / 20.0) / std::log(1000.0) + screen.x; };
        const int first = static_cast<int>(std::floor(at(reference))) - 1;
        const int last = std::min(static_cast<int>(std::ceil(at(6.0 * fc))) + 1, screen.x + screen.w - 1);
        std::string probes;
        for (int x = first; x <= last; ++x)
            for (int y = static_cast<int>(row(16.0)); y <= static_cast<int>(row(-16.0)) + 1; ++y)
                probes += " --probe " + AtPoint(x, y);
        const HostRun editor = Editor(kFilterTabClick + with("--automate") + probes);
        ASSERT_EQ(editor.status, 0) << editor.output.substr(0, 2000);
        // The stage after the last automation (the probes read the window then).
        const std::string stage = "automated";
        const auto drawn = [&](double f) {
            // The line's level at the column of f, linear between the columns either side.
            const double position = at(f);
            const int x0 = std::clamp(static_cast<int>(std::floor(position)), first, last - 1);
            const double t = position - x0;
            const auto level = [&](int x) {
                const double r = LineRow(editor, stage, x, "3FD0C8");
                return (screen.y + screen.h - 0.5 - r) / screen.h * 140.0 - 80.0;
            };
            return (1.0 - t) * level(x0) + t * level(x0 + 1);
        };
        ASSERT_FALSE(std::isnan(drawn(reference))) << s.name << ": no line at " << reference << " Hz: "
                                                   << editor.output.substr(0, 2000);
        const double shown = MinusThreeDb(drawn, drawn(reference), reference, 6.0 * fc);
        ASSERT_GT(shown, 0.0) << s.name << ": " << editor.output.substr(0, 2000);
        EXPECT_NEAR(shown / heard, 1.0, 0.1) << s.name << ": drawn -3 dB at " << shown << " Hz, heard at " << heard
                                            << " Hz (cutoff law " << fc << " Hz)";
    }
}

// The delay (in samples, 1 .. longest) at which `out` correlates best with `in` after lag 0: a
// comb's own delay, since both combs add the input once more that many samples later (the
// feedback comb again at every multiple). Read from `start` on, over `length` samples.
int CombDelay(const std::vector<float>& in, const std::vector<float>& out, std::size_t start, std::size_t length,
              int longest)
{
    int best = 0;
    double bestSum = 0.0;
    for (int lag = 1; lag <= longest; ++lag) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + length && i < out.size(); ++i)
            sum += static_cast<double>(out[i]) * in[i - static_cast<std::size_t>(lag)];
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// The comb frequency (Hz) the noise through slot 1's comb measures: the rate over the comb's delay.
double MeasuredCombFrequency(const StereoTake& plain, const StereoTake& combed)
{
    const int delay = CombDelay(plain.left, combed.left, 48000, 48000, 2600);
    return delay > 0 ? 48000.0 / delay : 0.0;
}

// The columns at which the comb screen's line peaks (its smallest row, the middle of a flat top)
// near each multiple of f up to `highest`: the line read column by column after `stage`.
std::vector<double> DrawnPeakColumns(const HostRun& run, const std::string& stage, double f, double highest)
{
    std::vector<double> peaks;
    for (int k = 1; k * f <= highest; ++k) {
        // Half-way to the neighbouring multiples on either side.
        const double from = EffectColumnExact((k - 0.5) * f), to = EffectColumnExact((k + 0.5) * f);
        double bestRow = 1e9;
        std::vector<int> top;
        for (int x = static_cast<int>(std::ceil(from)); x <= static_cast<int>(std::floor(to)); ++x) {
            const double row = LineRow(run, stage, x, "FF9F43");
            if (std::isnan(row))
                continue;
            if (row < bestRow - 0.25) {
                bestRow = row;
                top = {x};
            } else if (std::abs(row - bestRow) <= 0.25) {
                top.push_back(x);
            }
        }
        double sum = 0.0;
        for (const int x : top)
            sum += x;
        peaks.push_back(top.empty() ? std::nan("") : sum / static_cast<double>(top.size()));
    }
    return peaks;
}

// A preset archive of the plug-in ("<length> <name> <value>" entries after their count) without
// the entries of `names`.
std::string WithoutEntries(std::string text, const std::vector<std::string>& names)
{
    int removed = 0;
    for (const std::string& name : names) {
        const std::string key = " " + std::to_string(name.size()) + " " + name + " ";
        const std::size_t at = text.find(key);
        if (at == std::string::npos)
            continue;
        const std::size_t valueEnd = text.find(' ', at + key.size());
        text.erase(at, valueEnd - at);
        ++removed;
    }
    // The count stands before the first entry, the arpeggiator's "Apply".
    const std::size_t first = text.find(" 0 0 0 12 ArpSeq_Apply ");
    if (first == std::string::npos)
        return text;
    const std::size_t start = text.rfind(' ', first - 1) + 1;
    const int count = std::atoi(text.c_str() + start);
    text.replace(start, first - start, std::to_string(count - removed));
    return text;
}

// In the comb modes the slot's comb follows its own frequency, never the cutoff: the noise through
// the feedback comb is the same sample for sample at two cutoffs, and its delay is the comb
// frequency's (20 Hz when a patch leaves it at its start value, as every patch made before the
// parameter does).
TEST_F(HostedFilterScreens, TheCombFollowsItsOwnFrequencyAndNotTheCutoff)
{
    const std::string comb = " --param-norm 'FX 1 Type=1' --param-norm 'FX 1 Filter Mode=0.75' --param-norm 'FX 1 Filter Q=0.8'";
    const StereoTake plain = RenderNoise("plain.wav", " --param-norm 'FX 1 Type=0'");
    const StereoTake low = RenderNoise("low.wav", comb + " --param-norm 'FX 1 Filter Cutoff=0.3'");
    const StereoTake high = RenderNoise("high.wav", comb + " --param-norm 'FX 1 Filter Cutoff=0.7'");
    ASSERT_TRUE(plain.ok && low.ok && high.ok);
    ASSERT_EQ(low.left.size(), high.left.size());
    EXPECT_TRUE(low.left == high.left && low.right == high.right) << "the cutoff changes nothing in a comb mode";
    EXPECT_NEAR(MeasuredCombFrequency(plain, low), 20.0, 0.01) << "the comb's start value";
    const StereoTake set = RenderNoise("set.wav", comb + " --param-norm 'FX 1 Comb Frequency=0.7'");
    ASSERT_TRUE(set.ok);
    const double expected = 48000.0 / std::floor(48000.0 / CombRange().NormalizedToValue(0.7f));
    EXPECT_NEAR(MeasuredCombFrequency(plain, set), expected, 1e-6) << "the comb frequency sets the delay";

    // A preset made before the parameter (the saved one with its three entries taken out) loaded
    // over a set comb frequency brings back the start value; the saved one keeps its own.
    const std::string saved = (work.Path() / "saved.preset").string();
    const HostRun save = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote((work.Path() / "s.wav").string())
                                                  + " 48000 256 1 --offline --param-norm 'FX 1 Comb Frequency=0.7' --save-preset "
                                                  + Quote(saved));
    ASSERT_EQ(save.status, 0) << save.output;
    std::string text = ZephTest::ReadFile(saved);
    ASSERT_NE(text.find("28 FX1_MultiModeFilter_CombFreq 0.69999999 "), std::string::npos);
    const std::string old = (work.Path() / "old.preset").string();
    ZephTest::WriteFile(old, WithoutEntries(text, {"FX1_MultiModeFilter_CombFreq", "FX2_MultiModeFilter_CombFreq",
                                                   "FX3_MultiModeFilter_CombFreq"}));
    for (const auto& [preset, value] : {std::pair<std::string, std::string>{old, "0"}, {saved, "0.69999999"}}) {
        const std::string after = (work.Path() / "after.preset").string();
        const HostRun load = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote((work.Path() / "l.wav").string())
                                                      + " 48000 256 2 --offline --param-norm 'FX 1 Comb Frequency=0.3' --load-preset-at "
                                                      + Quote(preset + "@1") + " --save-preset " + Quote(after));
        ASSERT_EQ(load.status, 0) << load.output;
        EXPECT_NE(ZephTest::ReadFile(after).find("28 FX1_MultiModeFilter_CombFreq " + value + " "), std::string::npos)
            << preset << " loads the comb frequency at " << value;
    }
}

// With slot 1 in a comb mode its FILTER panel shows the comb's response: the drawn peaks sit at
// the multiples of the comb frequency measured from the noise rendered with the same settings,
// after host automation and after a drag on the screen moved the comb frequency; the
// feed-forward comb's screen shows its own (deeper notches, lower peaks) shape.
TEST_F(HostedFilterScreens, TheCombScreensPeaksSitAtTheMeasuredCombFrequencysMultiples)
{
    const float q = 0.8f;
    const float automated = CombRange().ValueToNormalized(250.0f);
    const std::string settings = " 'FX 1 Type=1' --automate 'FX 1 Filter Mode=0.75' --automate 'FX 1 Filter Q=" + std::to_string(q) + "'";
    // The line's rows over 160 Hz .. 2 kHz, between the peaks' and the troughs' levels.
    const double g = 0.99 * q;
    const double peakDb = R::ToDb(R::CombTransfer(true, 250.0, g, 1.0, 250.0, 48000.0));
    const double troughDb = R::ToDb(R::CombTransfer(true, 250.0, g, 1.0, 375.0, 48000.0));
    const auto rowOf = [](double db) { return kEffectScreen.y + kEffectScreen.h - 0.5 - (db + 80.0) / 140.0 * kEffectScreen.h; };
    const int top = static_cast<int>(rowOf(peakDb)) - 4, bottom = static_cast<int>(rowOf(troughDb)) + 4;
    std::string probes;
    for (int x = EffectColumn(160.0); x <= EffectColumn(2000.0); ++x)
        probes += ColumnProbes(x, top, bottom);
    const int y = kEffectScreen.y + 30, x = kEffectScreen.x + 60;
    const HostRun run = Editor(kEffectsTab + " --automate" + settings + " --automate 'FX 1 Comb Frequency=" + std::to_string(automated)
                               + "' --drag-param 'FX 1 Comb Frequency'" + probes + " --drag " + AtPoint(x, y) + ",75,0"
                               + " --final-shot " + Shot("effect-comb-screen.png"));
    ASSERT_EQ(run.status, 0) << run.output.substr(0, 2000);
    const double atAutomation = Number(run, "value", "automated");
    const double dragged = Number(run, "value", "dragged");
    ASSERT_NEAR(atAutomation, automated, 1e-3) << run.output.substr(0, 2000);
    EXPECT_GT(dragged, atAutomation + 40.0 / 750.0) << "a drag to the right raises the comb frequency";

    const std::string comb = " --param-norm 'FX 1 Type=1' --param-norm 'FX 1 Filter Mode=0.75' --param-norm 'FX 1 Filter Q=" + std::to_string(q) + "'";
    const StereoTake plain = RenderNoise("plain.wav", " --param-norm 'FX 1 Type=0'");
    ASSERT_TRUE(plain.ok);
    for (const auto& [stage, value] : {std::pair<std::string, double>{"automated", atAutomation}, {"dragged", dragged}}) {
        const StereoTake combed = RenderNoise(stage + ".wav", comb + " --param-norm 'FX 1 Comb Frequency=" + std::to_string(value) + "'");
        ASSERT_TRUE(combed.ok);
        const double f = MeasuredCombFrequency(plain, combed);
        ASSERT_GT(f, 100.0) << stage;
        const std::vector<double> peaks = DrawnPeakColumns(run, stage, f, 2000.0);
        ASSERT_GE(peaks.size(), 3u) << stage << ": " << f << " Hz";
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            ASSERT_FALSE(std::isnan(peaks[k])) << stage << ": no line near " << (k + 1) * f << " Hz";
            // A column is 1.5 % of frequency on this axis: within 3 %.
            EXPECT_NEAR(ColumnCentreFrequency(peaks[k]) / ((k + 1) * f), 1.0, 0.03)
                << stage << ": the peak drawn near " << (k + 1) << " x " << f << " Hz";
        }
    }

    // The feed-forward comb: its screen shows in that mode alone, with a peak of 20 log10(1 + g).
    const HostRun forward = Editor(kEffectsTab + " --automate 'FX 1 Type=1' --automate 'FX 1 Filter Q=" + std::to_string(q)
                                   + "' --automate 'FX 1 Comb Frequency=" + std::to_string(automated)
                                   + "' --automate 'FX 1 Filter Mode=1'" + ColumnProbes(EffectColumn(250.0), kEffectScreen.y,
                                                                                          kEffectScreen.y + kEffectScreen.h - 1));
    ASSERT_EQ(forward.status, 0) << forward.output.substr(0, 2000);
    const double f = CombRange().NormalizedToValue(automated);
    const double forwardPeak = R::ToDb(R::CombTransfer(false, f, g, 1.0, 48000.0 / std::floor(48000.0 / f), 48000.0));
    EXPECT_NEAR(RowLevel(LineRow(forward, "automated", EffectColumn(250.0), "FF9F43")), forwardPeak, 2.0)
        << forward.output.substr(0, 2000);

    // Slot 2's panel (the block selector moved the screens to its parameters): its own comb
    // frequency's multiples, slot 1's left at its start value.
    const float second = CombRange().ValueToNormalized(400.0f);
    std::string secondProbes;
    for (int x = EffectColumn(300.0); x <= EffectColumn(1400.0); ++x)
        secondProbes += ColumnProbes(x, top, bottom);
    const HostRun slot2 = Editor(kEffectsTab + " --click 159,152 --automate 'FX 2 Type=1' --automate 'FX 2 Filter Mode=0.75'"
                                 " --automate 'FX 2 Filter Q=" + std::to_string(q) + "' --automate 'FX 2 Comb Frequency="
                                 + std::to_string(second) + "'" + secondProbes);
    ASSERT_EQ(slot2.status, 0) << slot2.output.substr(0, 2000);
    const double f2 = 48000.0 / std::floor(48000.0 / CombRange().NormalizedToValue(second));
    const std::vector<double> peaks2 = DrawnPeakColumns(slot2, "automated", f2, 1400.0);
    ASSERT_EQ(peaks2.size(), 3u);
    for (std::size_t k = 0; k < peaks2.size(); ++k)
        EXPECT_NEAR(ColumnCentreFrequency(peaks2[k]) / ((k + 1) * f2), 1.0, 0.03) << "slot 2: near " << (k + 1) << " x " << f2 << " Hz";
    // The first peak as high as slot 2's feedback makes it (the narrower ones above fall between
    // the curve's points).
    EXPECT_NEAR(RowLevel(LineRow(slot2, "automated", static_cast<int>(std::lround(peaks2[0])), "FF9F43")), peakDb, 2.0)
        << "slot 2's first peak";
}

TEST_F(HostedFilterScreens, ThroughOpenGLBothScreensLinesGlowAndInSoftwareTheyDoNot)
{
    // Each step's probes read a settled frame (the host waits until the editor has drawn since
    // the step and owes no frame, OpenGL's included): no pause stands in for the screen's frame.
    struct Screen
    {
        const char* name;
        std::string steps;
        const char* stage; // the step whose probes read the screen
        int column;
        const char* colour;
    };
    const Screen screens[] = {
        {"the FILTER page's voice screen", kFilterTabClick, "click1", kVoiceColumn, "3FD0C8"},
        {"the EFFECTS page's filter screen", kEffectsTab + " --automate 'FX 1 Type=1.0'", "automated", kEffectScreen.x + 120,
         "FF9F43"},
    };
    for (const Screen& screen : screens) {
        const Box& box = screen.column == kVoiceColumn ? kVoiceScreen : kEffectScreen;
        const std::string steps = screen.steps + ColumnProbes(screen.column, box.y, box.y + box.h - 1);
        const HostRun gl = RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " " + steps, kScreen2700x1800,
                                   XServer::kPrivate, "env ZEPH_UNAVAILABLE_LIBRARIES= ");
        ASSERT_EQ(gl.status, 0) << gl.output.substr(0, 2000);
        const std::vector<Record> drawing = gl.All("drawing");
        ASSERT_FALSE(drawing.empty()) << gl.output.substr(0, 2000);
        if (drawing[0].size() < 2 || drawing[0][1] != "1")
            GTEST_SKIP() << "no OpenGL on this display";
        const HostRun software = Editor(steps);
        ASSERT_EQ(software.status, 0) << software.output.substr(0, 2000);
        const auto settled = [&](const HostRun& run) {
            for (const Record& record : run.All("settle"))
                if (record.size() >= 4 && record[1] == screen.stage)
                    return record[3] == "1";
            return false;
        };
        EXPECT_TRUE(settled(gl)) << screen.name << ": " << gl.output.substr(0, 2000);
        EXPECT_TRUE(settled(software)) << screen.name << ": " << software.output.substr(0, 2000);
        const double glRow = LineRow(gl, screen.stage, screen.column, screen.colour);
        const double softwareRow = LineRow(software, screen.stage, screen.column, screen.colour);
        ASSERT_FALSE(std::isnan(glRow) || std::isnan(softwareRow)) << screen.name << ": " << gl.output.substr(0, 2000);
        EXPECT_NEAR(glRow, softwareRow, 1.5) << screen.name << ": both ways draw the line in one place";
        // Eight and fourteen rows above the line's top: the glow's colour fading out, over the
        // software drawing's bare ground.
        const int top = static_cast<int>(std::floor(glRow)) - 2;
        const auto brightest = [](const std::string& hex) {
            return std::max({HexChannel(hex, 0), HexChannel(hex, 1), HexChannel(hex, 2)});
        };
        const std::string near = PixelAt(gl, screen.stage, {screen.column, top - 8});
        const std::string far = PixelAt(gl, screen.stage, {screen.column, top - 14});
        const std::string bare = PixelAt(software, screen.stage, {screen.column, top - 8});
        ASSERT_NE(near, "missing") << screen.name;
        EXPECT_GE(brightest(near) - brightest(bare), 0x0C) << screen.name << ": " << near << " over " << bare;
        EXPECT_GT(brightest(near), brightest(far)) << screen.name << ": the glow fades, " << near << " then " << far;
        EXPECT_LE(std::abs(brightest(PixelAt(software, screen.stage, {screen.column, top - 14})) - brightest(bare)), 2)
            << screen.name << ": no glow in software";
    }
}

} // namespace
