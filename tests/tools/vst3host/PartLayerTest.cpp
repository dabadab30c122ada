// A sound with a second part, given to the built plug-in as its own preset archive through JUCE's
// hosting: part 1 holds a second instance of the plug-in's instrument, transposed a fifth up by
// slot 0's part settings, and plays layered with slot 0 (the held A4 sounds with its fifth). The
// same sound without the part plays the A4 alone.

#include "HostRunner.h"
#include "HostTestHelpers.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using namespace ZephTest::Sound;
namespace fs = std::filesystem;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;

using ZephTest::HostChecks::kRate;
using ZephTest::HostChecks::kA4;

constexpr double kFifth = 659.2551138257398; // E5, seven semitones above A4

class JuceHostParts : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    std::string Path(const char* name) const { return Quote((work.Path() / name).string()); }
    std::string Render(const char* wav) const
    {
        return "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Path(wav) + " " + std::to_string(kRate) +
               " 512 1.6 --note 69:100:0.1:1.4 ";
    }

    PresetData ReadArchive(const char* name)
    {
        PresetData preset;
        std::ifstream in(work.Path() / name, std::ios::binary);
        std::string error;
        EXPECT_TRUE(PresetData::TryLoadFromStream(in, preset, error)) << error;
        return preset;
    }
    void WriteArchive(PresetData& preset, const char* name)
    {
        std::ofstream out(work.Path() / name, std::ios::binary | std::ios::trunc);
        preset.SaveToStream(out);
    }

    // The multi sound "Layered": part 1 holds the plug-in's own instrument with slot 0's values.
    static void AddLayerPart(PresetData& preset)
    {
        PresetDataId part = preset.mId;
        part.mName = "Layer";
        part.mInstrumentId = 51;
        preset.mParts = {part};
        const auto values = preset.mValues;
        for (const auto& [name, value] : values)
            preset.mValues["_Slot1_" + name] = value;
        preset.mId.mName = "Layered";
    }

    // The magnitudes at A4 and at its fifth over the held part of the note, left channel.
    std::pair<double, double> Partials(const StereoTake& take)
    {
        const std::size_t offset = static_cast<std::size_t>(0.5 * kRate);
        const std::size_t n = PowerOfTwoAtMost(static_cast<std::size_t>(0.8 * kRate));
        const std::vector<double> window = MakeWindow(Window::BlackmanHarris, n);
        return {DtftMagnitude(take.left, window, offset, kA4, kRate), DtftMagnitude(take.left, window, offset, kFifth, kRate)};
    }
};

TEST_F(JuceHostParts, ASecondPartPlaysLayeredWithSlotZeroAndGoesWithASoundWithoutIt)
{
    const HostRun saving = RunHost(work.Path(), Render("base.wav") + "--save-preset " + Path("base"));
    ASSERT_EQ(saving.status, 0) << saving.output;
    ASSERT_EQ(saving.All("preset-saved").size(), 1u) << saving.output;

    // The multi sound: part 1 holds the plug-in's own instrument with slot 0's values, shifted
    // seven semitones by slot 0's part transposition (-12 .. 12 over 0 .. 1).
    PresetData layered = ReadArchive("base");
    ASSERT_FALSE(layered.mValues.empty());
    AddLayerPart(layered);
    for (const auto& [name, value] : PresetData(layered).mStringValues)
        if (name.rfind("_Slot", 0) != 0)
            layered.mStringValues["_Slot1_" + name] = value;
    layered.mValues["Slot1_Transpose"] = 19.0f / 24.0f;
    WriteArchive(layered, "layered");

    const HostRun both = RunHost(work.Path(), Render("both.wav") + "--load-preset " + Path("layered"));
    ASSERT_EQ(both.status, 0) << both.output;
    ASSERT_EQ(both.All("preset-loaded").size(), 1u) << both.output;
    const StereoTake bothTake = ReadWav((work.Path() / "both.wav").string());
    ASSERT_TRUE(bothTake.ok);

    const StereoTake baseTake = ReadWav((work.Path() / "base.wav").string());
    ASSERT_TRUE(baseTake.ok);
    const auto [baseA4, baseFifth] = Partials(baseTake);
    const auto [bothA4, bothFifth] = Partials(bothTake);
    ASSERT_GT(baseA4, 0.0);
    EXPECT_LT(baseFifth, 0.01 * baseA4) << "slot 0 alone holds no fifth";
    EXPECT_GT(bothA4, 0.5 * baseA4) << "slot 0's A4 still sounds";
    EXPECT_GT(bothFifth, 0.3 * bothA4) << "part 1 sounds its fifth beside slot 0";
    const std::size_t start = static_cast<std::size_t>(0.3 * kRate);
    EXPECT_GT(Rms(bothTake.left, start, static_cast<std::size_t>(kRate)), 1.2 * Rms(baseTake.left, start, static_cast<std::size_t>(kRate)));
    EXPECT_TRUE(Scan(bothTake.left).Clean() && Scan(bothTake.right).Clean());

    // The host's saved state carries the part to a later render.
    const HostRun saved = RunHost(work.Path(), Render("x.wav") + "--load-preset " + Path("layered") + " --save-state " + Path("state"));
    ASSERT_EQ(saved.status, 0) << saved.output;
    const HostRun restored = RunHost(work.Path(), Render("restored.wav") + "--load-state " + Path("state"));
    ASSERT_EQ(restored.status, 0) << restored.output;
    const StereoTake restoredTake = ReadWav((work.Path() / "restored.wav").string());
    ASSERT_TRUE(restoredTake.ok);
    const auto [restoredA4, restoredFifth] = Partials(restoredTake);
    EXPECT_GT(restoredFifth, 0.3 * restoredA4) << "the restored state still has its part";

    // The same sound saved without its part plays slot 0 alone, as the base sound did.
    PresetData single = layered;
    single.mParts.clear();
    single.mId.mName = "Single";
    WriteArchive(single, "single");
    const HostRun alone = RunHost(work.Path(), Render("alone.wav") + "--load-preset " + Path("single"));
    ASSERT_EQ(alone.status, 0) << alone.output;
    const StereoTake aloneTake = ReadWav((work.Path() / "alone.wav").string());
    ASSERT_TRUE(aloneTake.ok);
    const auto [aloneA4, aloneFifth] = Partials(aloneTake);
    EXPECT_LT(aloneFifth, 0.01 * aloneA4) << "no part: no fifth";
    EXPECT_NEAR(aloneA4, baseA4, 0.05 * baseA4);
}

// While the host plays, the sound without the part replaces the layered one: the part's engine
// goes with its sound, and from then on the output is sample for sample that of a render that
// never had the part (the same loads at the same times).
TEST_F(JuceHostParts, ThePartLeavesWhileTheHostPlaysAndSlotZeroPlaysOnAlone)
{
    const HostRun saving = RunHost(work.Path(), Render("base.wav") + "--save-preset " + Path("base"));
    ASSERT_EQ(saving.status, 0) << saving.output;
    PresetData layered = ReadArchive("base");
    AddLayerPart(layered);
    layered.mValues["Slot1_Transpose"] = 19.0f / 24.0f;
    WriteArchive(layered, "layered");
    PresetData single = layered;
    single.mParts.clear();
    single.mId.mName = "Single";
    WriteArchive(single, "single");

    // A note before the change and one after it.
    const std::string play = "render " + Quote(ZEPH_VST3_BUNDLE) + " ";
    const std::string rest = " " + std::to_string(kRate) + " 512 2.4 --note 69:100:0.05:0.45 --note 69:100:1.2:1.8 "
                             "--load-preset-at " + Path("single") + "@0.9 --load-preset ";
    const HostRun changed = RunHost(work.Path(), play + Path("changed.wav") + rest + Path("layered"));
    ASSERT_EQ(changed.status, 0) << changed.output;
    ASSERT_EQ(changed.All("preset-loaded").size(), 2u) << changed.output;
    const HostRun never = RunHost(work.Path(), play + Path("never.wav") + rest + Path("single"));
    ASSERT_EQ(never.status, 0) << never.output;
    const StereoTake withPart = ReadWav((work.Path() / "changed.wav").string());
    const StereoTake without = ReadWav((work.Path() / "never.wav").string());
    ASSERT_TRUE(withPart.ok && without.ok);
    ASSERT_EQ(withPart.left.size(), without.left.size());

    // Before the change the part sounds its fifth; the other render has none.
    const std::size_t n = PowerOfTwoAtMost(static_cast<std::size_t>(0.3 * kRate));
    const std::vector<double> window = MakeWindow(Window::BlackmanHarris, n);
    const auto first = static_cast<std::size_t>(0.1 * kRate);
    const double partFifth = DtftMagnitude(withPart.left, window, first, kFifth, kRate);
    const double partA4 = DtftMagnitude(withPart.left, window, first, kA4, kRate);
    EXPECT_GT(partFifth, 0.3 * partA4) << "the part plays before the change";
    EXPECT_LT(DtftMagnitude(without.left, window, first, kFifth, kRate), 0.01 * partA4);

    // After it, the same samples.
    const auto from = static_cast<std::size_t>(1.0 * kRate);
    double worst = 0.0;
    for (std::size_t i = from; i < withPart.left.size(); ++i)
        worst = std::max({worst, static_cast<double>(std::fabs(withPart.left[i] - without.left[i])),
                          static_cast<double>(std::fabs(withPart.right[i] - without.right[i]))});
    EXPECT_EQ(worst, 0.0) << "slot 0 plays on as if the part had never been there";
    EXPECT_GT(Rms(withPart.left, static_cast<std::size_t>(1.3 * kRate), static_cast<std::size_t>(0.3 * kRate)), 1e-3)
        << "and it does play";
}

// The largest step between two neighbouring samples of the left channel over [first, last).
float LargestStep(const StereoTake& take, std::size_t first, std::size_t last)
{
    float step = 0.0f;
    for (std::size_t i = std::max<std::size_t>(first, 1); i < std::min(last, take.left.size()); ++i)
        step = std::max(step, std::fabs(take.left[i] - take.left[i - 1]));
    return step;
}

// One past the last sample of the left channel over [first, last) louder than `floor` (first when none is).
std::size_t EndAbove(const StereoTake& take, std::size_t first, std::size_t last, double floor)
{
    std::size_t end = first;
    for (std::size_t i = first; i < std::min(last, take.left.size()); ++i)
        if (std::fabs(take.left[i]) > floor)
            end = i + 1;
    return end;
}

// A preset loaded into part 1 while the host plays a note on the layered sound, slot 0 turned
// down by 60 dB so that what ends at the load is the part's voice alone: the voice fades out
// (over its last millisecond it plays at a small fraction of its level, where a cut plays it
// whole up to the last sample, and no step is larger than the note's own), and the fifth it
// played is gone after the load while slot 0's A4 plays on.
TEST_F(JuceHostParts, APresetLoadedIntoAPartWhileItsNoteSoundsEndsTheNoteWithoutAStep)
{
    // A dark sound, whose own steps are small: a voice cut off would step by its level.
    const HostRun saving =
        RunHost(work.Path(), Render("base.wav") + "--param-norm 'Filter Cutoff=0.05' --save-preset " + Path("base"));
    ASSERT_EQ(saving.status, 0) << saving.output;
    PresetData layered = ReadArchive("base");
    AddLayerPart(layered);
    layered.mValues["Slot1_Transpose"] = 19.0f / 24.0f;
    layered.mValues["Master_Volume"] = 0.0f; // slot 0's engine only: the part keeps its own
    WriteArchive(layered, "layered");
    const HostRun stated = RunHost(work.Path(), Render("x.wav") + "--load-preset " + Path("layered") + " --save-state " + Path("state"));
    ASSERT_EQ(stated.status, 0) << stated.output;

    const fs::path run = work.Path() / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    const ZephTest::ScopedEnv runtime("XDG_RUNTIME_DIR", run.string().c_str());
    const HostRun played = RunHost(work.Path(),
                                   "editor " + Quote(ZEPH_VST3_BUNDLE) + " --load-state " + Path("state") + " --record "
                                       + Path("part.wav") + " --midi 0.1:904564 --wait 0.6 --console "
                                       + Quote("load1 \"Supersaw Anthem\"") + " --wait-load 5 --wait 0.6",
                                   ZephTest::HostChecks::kScreen, XServer::kPrivate);
    ASSERT_EQ(played.status, 0) << played.output;
    ASSERT_EQ(played.All("console").size(), 1u) << played.output;
    EXPECT_EQ(played.All("console").front().size(), 2u) << "the part's load answered nothing but success: " << played.output;
    const auto recordedAt = [&](const std::string& stage) -> std::size_t {
        for (const Record& record : played.All("recorded"))
            if (record.size() == 3 && record[1] == stage)
                return static_cast<std::size_t>(std::atoll(record[2].c_str()));
        ADD_FAILURE() << "no recorded frames at " << stage << ":\n" << played.output;
        return 0;
    };
    const std::size_t before = recordedAt("wait1");
    const std::size_t loaded = recordedAt("wait-load1");
    const StereoTake take = ReadWav((work.Path() / "part.wav").string());
    ASSERT_TRUE(take.ok) << played.output;
    ASSERT_GT(before, static_cast<std::size_t>(0.4 * kRate));
    ASSERT_GT(take.left.size(), loaded + static_cast<std::size_t>(0.3 * kRate));

    // The layered note: the part's fifth, and slot 0's quiet A4, before the load.
    const std::size_t n = PowerOfTwoAtMost(static_cast<std::size_t>(0.2 * kRate));
    const std::vector<double> window = MakeWindow(Window::BlackmanHarris, n);
    const std::size_t heldAt = before - n;
    const double fifthBefore = DtftMagnitude(take.left, window, heldAt, kFifth, kRate);
    const double a4Before = DtftMagnitude(take.left, window, heldAt, kA4, kRate);
    ASSERT_GT(fifthBefore, 30.0 * a4Before) << "the part plays its fifth before the load, slot 0 far below it";
    ASSERT_GT(a4Before, 0.0) << "slot 0 sounds";
    const std::size_t ownFrom = before - static_cast<std::size_t>(0.3 * kRate);
    const float own = LargestStep(take, ownFrom, before);
    const double level = Rms(take.left, ownFrom, static_cast<std::size_t>(0.3 * kRate));
    ASSERT_GT(level, 1e-2) << "the part's note sounds before the load";

    // The part's voice ends between the two recorded marks (the recording runs a block or two
    // behind): its last millisecond above 5 % of its level (slot 0 stays below 2 %), against its
    // level, and the steps from 12 ms before that end on (the fade and a little of the note),
    // against the note's own.
    const std::size_t last = loaded + static_cast<std::size_t>(0.1 * kRate);
    const std::size_t end = EndAbove(take, before, last, 0.05 * level);
    const auto ms = static_cast<std::size_t>(0.001 * kRate);
    ASSERT_GT(end, before + ms) << "the part sounds on after the wait";
    ASSERT_LT(end, last - ms) << "the part's voice ends over the load";
    const double ending = Rms(take.left, end - ms, ms) / level;
    const float over = LargestStep(take, end - std::min<std::size_t>(end - before, 12 * ms), last);
    std::printf("  part's level %.5f (largest step %.5f); at its end, over 1 ms: %.4f of the level, largest step %.5f\n",
                level, static_cast<double>(own), ending, static_cast<double>(over));
    EXPECT_LT(ending, 0.3) << "the voice fades before it ends";
    EXPECT_LE(over, 1.1f * own) << "and steps by no more than the note itself";
    const std::size_t afterAt = last;
    EXPECT_LT(DtftMagnitude(take.left, window, afterAt, kFifth, kRate), 0.05 * fifthBefore) << "the part's voice ended";
    EXPECT_GT(DtftMagnitude(take.left, window, afterAt, kA4, kRate), 0.5 * a4Before) << "slot 0 plays on";
}

// EDIT on a part's strip shows the part's own screen over a veil that takes the page's mouse, so
// the main sound's controls cannot be moved while the part is edited: real pointer clicks open
// the parts panel (which covers the oscillators panel whole) and the part's screen, a drag on the
// main sound's Osc 2 Level under the veil gives the host no gesture and no change, and after the
// part's CLOSE the same drag moves it. Another page's tab closes the parts panel.
class HostedParts : public JuceHostParts
{
protected:
    // The host's reading of the dragged parameter at a step ("value <stage> <normalized>").
    static double Number(const HostRun& run, const std::string& stage)
    {
        for (const auto& fields : run.All("value"))
            if (fields.size() >= 3 && fields[1] == stage)
                return std::atof(fields[2].c_str());
        ADD_FAILURE() << "no value at " << stage;
        return -1.0;
    }
};

TEST_F(HostedParts, APartsOwnScreenLiesOverAVeilThatTakesThePagesMouse)
{
    const HostRun saving = RunHost(work.Path(), Render("base.wav") + "--save-preset " + Path("base"));
    ASSERT_EQ(saving.status, 0) << saving.output;
    PresetData layered = ReadArchive("base");
    AddLayerPart(layered);
    WriteArchive(layered, "layered");
    const HostRun stated = RunHost(work.Path(), Render("x.wav") + "--load-preset " + Path("layered") + " --save-state " + Path("state"));
    ASSERT_EQ(stated.status, 0) << stated.output;

    // Osc 2's SAW switch (lit in this sound): the parts panel's second strip lies over it, the
    // part's veil dims it, and it shows lit again after the part's CLOSE.
    const Point osc2Saw{44, 340};
    const Point partCaptionRule{30, 95}; // the part's screen's amber caption rule
    // The first panel's caption rule: the parts panel's amber one while it is open, the FILTER
    // page's teal one once that page's tab has closed the parts panel.
    const Point panelRule{32, 90};
    const std::string lit = "1F4A4A";
    const std::string drag = " --drag 388,371,0,-40"; // the main sound's Osc 2 Level knob
    const HostRun run = RunHost(
        work.Path(),
        "editor " + Quote(ZEPH_VST3_BUNDLE) + " --load-state " + Path("state") + " --drag-param 'Osc 2 Level'" +
            Probe(osc2Saw) + Probe(partCaptionRule) + " --click 764,78 --click 684,120," +
            Quote((ArtifactFolder() / "editor-part-veil.png").string()) + drag + " --click 1264,82" + drag +
            " --click 764,78 --click " + Spot(Header::kFilterTab) +
            Probe(panelRule) + " --final-shot " +
            Quote((ArtifactFolder() / "editor-part-closed.png").string()),
        "-screen 0 1920x1200x24 +extension GLX", XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "open", osc2Saw), lit) << run.output;
    EXPECT_NE(PixelAt(run, "click1", osc2Saw), lit) << "the parts panel covers the oscillators panel whole: " << run.output;
    EXPECT_EQ(PixelAt(run, "click2", partCaptionRule), "FF9F43") << "EDIT shows the part's screen: " << run.output;
    EXPECT_NE(PixelAt(run, "click2", osc2Saw), lit) << "the page under the veil: " << run.output;
    EXPECT_EQ(PixelAt(run, "click3", osc2Saw), lit) << "CLOSE takes the veil away: " << run.output;
    ASSERT_EQ(run.All("gesture").size(), 2u) << run.output;
    EXPECT_EQ(run.All("gesture")[0][1], "0") << "no gesture through the veil";
    EXPECT_NEAR(Number(run, "dragged"), 0.5, 1e-4) << run.output;
    EXPECT_EQ(run.All("gesture")[1][1], "1");
    EXPECT_GT(Number(run, "dragged2"), 0.6) << "the page's knob moves again: " << run.output;
    EXPECT_EQ(PixelAt(run, "click4", panelRule), "FF9F43") << "PARTS opens the parts panel again: " << run.output;
    EXPECT_EQ(PixelAt(run, "click5", panelRule), "3FD0C8") << "another page's tab closes it: " << run.output;
}

// A sound whose routing no grid cell holds (function 3 to the mod envelope's attack, set on a
// ring) shows it in the MOD page's grid as soon as the sound is restored: a free row takes the
// source, a free column the destination, and the cell's bar its amount.
TEST_F(HostedParts, ARoutingTheSoundBringsWithoutACellShowsInTheGrid)
{
    const HostRun saving = RunHost(work.Path(), Render("base.wav") + "--save-preset " + Path("base"));
    ASSERT_EQ(saving.status, 0) << saving.output;
    PresetData hidden = ReadArchive("base");
    for (auto& [name, value] : hidden.mValues)
        if (name.rfind("ModMatrix_", 0) == 0)
            value = name.rfind("ModMatrix_Amount", 0) == 0 ? 0.5f : 0.0f;
    ASSERT_EQ(hidden.mValues.count("Modulations_Dst20_Src3_Amount"), 1u);
    hidden.mValues["Modulations_Dst20_Src3_Amount"] = 0.9f;
    hidden.mId.mName = "Hidden";
    WriteArchive(hidden, "hidden");
    const HostRun stated = RunHost(work.Path(), Render("x.wav") + "--load-preset " + Path("hidden") + " --save-state " + Path("state"));
    ASSERT_EQ(stated.status, 0) << stated.output;

    // The base sound's own velocity routing, no longer in a cell either, takes the first row and
    // column; function 3's takes the second row and column: that cell's bar, right of its middle
    // (+0.8 fills most of its right half).
    const Point firstCell{395, 465};
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --load-state " + Path("state") +
                                    " --click " + Spot(Header::kModTab) + Probe(firstCell) + " --final-shot " +
                                    Quote((ArtifactFolder() / "editor-grid-after-load.png").string()),
                                "-screen 0 1920x1200x24 +extension GLX", XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string cell = PixelAt(run, "click1", firstCell);
    ASSERT_EQ(cell.size(), 6u) << run.output;
    const long rgb = std::strtol(cell.c_str(), nullptr, 16);
    EXPECT_GT((rgb >> 16) & 0xFF, 0x90) << "the cell's violet bar: " << cell << "\n" << run.output;
    EXPECT_GT(rgb & 0xFF, 0xD0) << "the cell's violet bar: " << cell;
}

} // namespace
