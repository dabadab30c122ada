// The response screens in the built bundle's editor (zeph-vst3-host editor, real XTEST pointer
// events, window pixels read back): on the EFFECTS page a horizontal drag on slot 1's filter
// screen moves its cutoff by 1/750 of the range per pixel once the first 15 pixels have chosen the
// axis, the note the host plays brightens with it, and the drawn line sits where the engine's
// response puts it, before and after (host automation moves it too); a vertical drag moves Q; the
// Freq x Q pad beside it writes its two parameters where the pointer is. On the FILTER page the
// cutoff pin and a drag on the voice filter's screen move "Filter Cutoff" (clamped at the top)
// and the line redraws. The same pages at 200 % draw the line at twice the place.

#include "HostRunner.h"
#include "support/TestSupport.h"

#include "basictools/math/mapping/MappedRange.h"
#include "engine/fx/MultiModeFilterResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
namespace R = Kestova::dsp::FilterResponse;

const char* const kScreen = "-screen 0 2700x1800x24 +extension GLX";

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
const std::string kEffectsTab = " --click 514,28";
const std::string kFilterTab = " --click 286,28";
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

double Number(const HostRun& run, const std::string& key, const std::string& stage)
{
    for (const Record& record : run.All(key))
        if (record.size() >= 3 && record[1] == stage)
            return std::atof(record[2].c_str());
    return std::nan("");
}

int Channel(const std::string& hex, int index)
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
            near = near && std::abs(Channel(record[4], c) - Channel(colour, c)) <= 0x30;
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

std::string AtPoint(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

class HostedFilterScreens : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    HostRun Editor(const std::string& options)
    {
        return RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " " + options, kScreen, XServer::kPrivate);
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
    const HostRun run = Editor(kFilterTab + " --drag-param 'Filter Cutoff'"
                               + ColumnProbes(kVoiceColumn, kVoiceScreen.y, kVoiceScreen.y + kVoiceScreen.h - 1)
                               + " --drag " + AtPoint(pinX, pinY) + ",40,0"
                               + " --press " + AtPoint(x, y) + " --move " + AtPoint(x + 16, y) + " --move " + AtPoint(x + 116, y)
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
    const HostRun run = Editor("--scale 2 --automate 'FX 1 Type=1.0' --click 1028,56 --wait 0.5 --shot " + Shot("effects-page-200.png")
                               + ColumnProbes(2 * kEffectColumn, 2 * kEffectScreen.y, 2 * (kEffectScreen.y + kEffectScreen.h) - 1)
                               + " --click 572,56," + Shot("filter-page-200.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    // At the default cutoff, twice the 100 % place.
    const double row = LineRow(run, "shot1", 2 * kEffectColumn, "FF9F43");
    const Kestova::MappingTools::MappedRange range{
        20.0f, 20000.0f, Kestova::MappingTools::GetPotardMapping(Kestova::MappingTools::kMappingExponential, 6.0f), false};
    const double defaultCutoff = range.ValueToNormalized(2000.0f);
    EXPECT_NEAR(row, 2.0 * EffectLineRow(defaultCutoff, kEffectColumn), 3.0) << run.output;
}

} // namespace
