// The built plug-in module under a VST 2 host: loaded with dlopen through each VST 2 entry, as a
// VST 2 host loads it, and driven through the format's dispatcher, process and parameter calls.

#include "Vst2Host.h"
#include "Vst2HostEditor.h"

#include "../vst3host/HostRunner.h"
#include "engine/support/CountingAllocatorHooks.inl"
#include "support/PluginDataHome.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#ifndef ZEPH_VST3_MODULE
#error "ZEPH_VST3_MODULE must name the built plug-in module"
#endif

namespace {

// The editor draws in software in this program (unless the run names the missing libraries
// itself): its pixels are read back from the host's own window, which holds no OpenGL child
// window's pixels.
[[maybe_unused]] const bool kSoftwareDrawing = setenv("ZEPH_UNAVAILABLE_LIBRARIES", "libGL.so.1", 0) == 0;

using namespace Zeph::Vst2Host;

Module& TheModule()
{
    static Module module;
    static const bool opened = module.Open(ZEPH_VST3_MODULE);
    EXPECT_TRUE(opened) << module.Error();
    return module;
}

std::unique_ptr<Effect> MakeEffect(const HostOptions& options = {}, const std::string& entry = "VSTPluginMain")
{
    std::string error;
    auto effect = Effect::Make(TheModule().Entry(entry), options, error);
    EXPECT_NE(effect, nullptr) << error;
    return effect;
}

// ---- Entries and the effect record -------------------------------------------------------------

TEST(Vst2Module, EveryEntryMakesTheSameSynthAndRefusesAVersionZeroHost)
{
    for (const std::string entry : {"VSTPluginMain", "main", "MAIN"}) {
        SCOPED_TRACE(entry);
        ASSERT_NE(TheModule().Entry(entry), nullptr);
        auto effect = MakeEffect({}, entry);
        ASSERT_NE(effect, nullptr);
        const Vst2::Effect& record = *effect->Record();
        EXPECT_EQ(record.magic, Vst2::FourCC('V', 's', 't', 'P'));
        EXPECT_EQ(record.uniqueId, 0x5A657068);
        EXPECT_NE(record.flags & Vst2::kFlagIsSynth, 0);
        EXPECT_NE(record.flags & Vst2::kFlagHasEditor, 0);
        EXPECT_NE(record.flags & Vst2::kFlagProgramChunks, 0);
        EXPECT_NE(record.flags & Vst2::kFlagCanReplacing, 0);
        EXPECT_EQ(record.numPrograms, 128);
        EXPECT_EQ(record.numOutputs, 2);
        EXPECT_GT(record.numParams, 500);
        EXPECT_EQ(effect->Dispatch(Vst2::kOpGetPlugCategory), Vst2::kCategorySynth);
        EXPECT_EQ(effect->Dispatch(Vst2::kOpGetVstVersion), 2400);
        EXPECT_EQ(effect->Text(Vst2::kOpGetEffectName), "Zeph V");
        EXPECT_EQ(effect->Text(Vst2::kOpGetProgramNameIndexed, 0), "ProgramChange1");
        EXPECT_EQ(effect->Text(Vst2::kOpGetProgramNameIndexed, 127), "ProgramChange128");
        // The class id as the format's class-id request answers it.
        char classId[17] = {};
        EXPECT_EQ(effect->Dispatch(Vst2::kOpVendorSpecific, Vst2::FourCC('s', 't', 'C', 'A'), Vst2::FourCC('F', 'U', 'I', 'D'),
                                   classId),
                  1);
        EXPECT_STREQ(classId, "vtsKVASIZephProc");

        HostOptions versionZero;
        versionZero.version = 0;
        std::string error;
        EXPECT_EQ(Effect::Make(TheModule().Entry(entry), versionZero, error), nullptr);
    }
}

// ---- Sound ------------------------------------------------------------------------------------------

struct NoteMeasure
{
    double hz = 0.0;
    double levelDb = -200.0;
};

// The chord's three fundamentals over the held part of a channel.
std::vector<NoteMeasure> MeasureChord(const std::vector<float>& channel, double rate, const std::vector<double>& expected)
{
    const ZephTest::Sound::Signal& signal = channel;
    const auto offset = static_cast<std::size_t>(0.25 * rate);
    const std::size_t n = 32768;
    std::vector<NoteMeasure> found;
    const ZephTest::Sound::Spectrum spectrum = ZephTest::Sound::PowerSpectrum(signal, rate, offset, n);
    for (double hz : expected) {
        NoteMeasure note;
        note.hz = ZephTest::Sound::EstimateFrequency(signal, rate, offset, n, hz * 0.985, hz * 1.015);
        note.levelDb = 10.0 * std::log10(std::max(spectrum.PowerAround(note.hz, 4), 1e-30));
        found.push_back(note);
    }
    return found;
}

TEST(Vst2Module, ChordPlaysAsThroughTheVst3Path)
{
    const double rate = 48000.0;
    const std::vector<Note> chord = {{60, 100, 0.0, 1.5}, {64, 100, 0.0, 1.5}, {67, 100, 0.0, 1.5}};
    auto effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    effect->Start(rate, 512);
    std::vector<std::vector<float>> vst2;
    ASSERT_TRUE(effect->Render(chord, {}, 2.0, vst2));
    ASSERT_EQ(vst2.size(), 2u);

    ZephTest::ScratchFolder folder;
    const auto run = ZephTest::Host::RunHost(folder.Path(), "render " + ZephTest::Host::Quote(ZEPH_VST3_BUNDLE)
                                                                + " chord.wav 48000 512 2 --note 60:100:0:1.5"
                                                                  " --note 64:100:0:1.5 --note 67:100:0:1.5");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto vst3 = ZephTest::Host::ReadWav((folder.Path() / "chord.wav").string());
    ASSERT_TRUE(vst3.ok);
    ASSERT_EQ(vst3.left.size(), vst2[0].size());

    // Sample by sample within the 24-bit file's resolution.
    float worst = 0.0f;
    for (std::size_t i = 0; i < vst3.left.size(); ++i) {
        worst = std::max(worst, std::abs(vst3.left[i] - vst2[0][i]));
        worst = std::max(worst, std::abs(vst3.right[i] - vst2[1][i]));
    }
    EXPECT_LT(worst, 1e-5f);

    // And note by note: each fundamental where the VST 3 path puts it, as loud.
    const std::vector<double> expected = {261.6256, 329.6276, 391.9954};
    const auto ours = MeasureChord(vst2[0], rate, expected);
    const auto theirs = MeasureChord(vst3.left, rate, expected);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(expected[k]);
        EXPECT_NEAR(ZephTest::Sound::Cents(ours[k].hz, expected[k]), 0.0, 5.0); // the note plays
        EXPECT_NEAR(ZephTest::Sound::Cents(ours[k].hz, theirs[k].hz), 0.0, 1.0);
        EXPECT_NEAR(ours[k].levelDb, theirs[k].levelDb, 0.1);
        EXPECT_GT(ours[k].levelDb, -60.0);
    }
    // The release ends in silence.
    const auto tail = static_cast<std::size_t>(1.95 * rate);
    EXPECT_LT(*std::max_element(vst2[0].begin() + static_cast<std::ptrdiff_t>(tail), vst2[0].end()), 0.01f);
}

// Renders of one score in host blocks of these sizes are the same, bit for bit: a block above the
// plug-in's 4096 frames is split into pieces, and the engine's blocks follow the song position
// whatever the host's blocks are.
TEST(Vst2Module, EveryHostBlockSizeRendersTheSameSamples)
{
    const std::vector<Note> score = {{60, 100, 0.0, 0.9}, {64, 90, 0.1234, 1.3}, {67, 110, 0.2871, 0.4444}, {72, 80, 0.6, 1.1}};
    const std::vector<RawMidi> raw = {{{0x90, 48, 100}, 0.35}, {{0x80, 48, 0}, 0.71}};
    const auto render = [&](int block, std::vector<std::vector<float>>& output) {
        auto effect = MakeEffect();
        ASSERT_NE(effect, nullptr);
        effect->Start(48000.0, block);
        ASSERT_TRUE(effect->Render(score, {}, 1.6, output, raw));
        ASSERT_EQ(output.size(), 2u);
    };
    std::vector<std::vector<float>> reference;
    render(512, reference);
    ASSERT_GT(ZephTest::Sound::Rms(reference[0]), 0.001);
    for (const int block : {1, 4096, 4097, 8192, 16384}) {
        SCOPED_TRACE(block);
        std::vector<std::vector<float>> output;
        render(block, output);
        for (std::size_t c = 0; c < 2; ++c) {
            ASSERT_EQ(output[c].size(), reference[c].size());
            std::size_t first = 0;
            while (first < output[c].size() && std::memcmp(&output[c][first], &reference[c][first], sizeof(float)) == 0)
                ++first;
            EXPECT_EQ(first, output[c].size()) << "channel " << c << " differs from frame " << first;
        }
    }
}

// A note-on of velocity 0 ends its note as a note-off does: the two renders are the same, and
// without either the note goes on.
TEST(Vst2Module, ANoteOnOfVelocityZeroEndsItsNote)
{
    const auto render = [](const std::vector<RawMidi>& raw) {
        auto effect = MakeEffect();
        std::vector<std::vector<float>> output;
        if (effect != nullptr) {
            effect->Start(48000.0, 512);
            EXPECT_TRUE(effect->Render({}, {}, 2.5, output, raw));
        }
        return output;
    };
    const RawMidi on{{0x90, 60, 100}, 0.0};
    const auto zeroVelocity = render({on, {{0x90, 60, 0}, 0.5}});
    const auto noteOff = render({on, {{0x80, 60, 0}, 0.5}});
    const auto held = render({on});
    ASSERT_EQ(zeroVelocity.size(), 2u);
    ASSERT_EQ(noteOff.size(), 2u);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(zeroVelocity, noteOff);
    const std::size_t late = static_cast<std::size_t>(2.0 * 48000.0);
    EXPECT_LT(ZephTest::Sound::Rms(zeroVelocity[0], late), 1e-4) << "the note has ended";
    EXPECT_GT(ZephTest::Sound::Rms(held[0], late), 0.001) << "a held note still sounds";
}

// ---- Parameters and chunks --------------------------------------------------------------------------

TEST(Vst2Module, ChunkFromOneInstanceRestoresEveryParameterInAnother)
{
    auto first = MakeEffect();
    ASSERT_NE(first, nullptr);
    const std::int32_t count = first->Record()->numParams;
    // Move every automatable 37th parameter to a value of its own.
    std::vector<std::int32_t> moved;
    for (std::int32_t index = 0; index < count; index += 37) {
        if (first->Dispatch(Vst2::kOpCanBeAutomated, index) != 1)
            continue;
        const float value = 0.1f + 0.8f * static_cast<float>((index * 7) % 11) / 10.0f;
        first->Record()->setParameter(first->Record(), index, value);
        moved.push_back(index);
    }
    ASSERT_GT(moved.size(), 10u);
    std::vector<float> values(static_cast<std::size_t>(count));
    for (std::int32_t index = 0; index < count; ++index)
        values[static_cast<std::size_t>(index)] = first->Record()->getParameter(first->Record(), index);
    const std::vector<std::uint8_t> chunk = first->GetChunk();
    ASSERT_FALSE(chunk.empty());
    first.reset();

    auto second = MakeEffect();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->SetChunk(chunk));
    std::int32_t differing = 0;
    for (std::int32_t index = 0; index < count; ++index) {
        const float restored = second->Record()->getParameter(second->Record(), index);
        if (std::abs(restored - values[static_cast<std::size_t>(index)]) > 1e-6f) {
            ++differing;
            ADD_FAILURE() << "parameter " << index << " (" << second->ParamName(index) << ") restored as " << restored
                          << ", saved as " << values[static_cast<std::size_t>(index)];
            if (differing > 10)
                break;
        }
    }
    // The moved ones did move.
    std::int32_t changed = 0;
    auto fresh = MakeEffect();
    for (std::int32_t index : moved)
        if (std::abs(fresh->Record()->getParameter(fresh->Record(), index) - values[static_cast<std::size_t>(index)]) > 1e-6f)
            ++changed;
    EXPECT_GT(changed, 5);
}

TEST(Vst2Module, ParameterTextsFitTheFormat)
{
    auto effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    const std::int32_t count = effect->Record()->numParams;
    std::int32_t named = 0;
    for (std::int32_t index = 0; index < count; ++index) {
        char label[64];
        std::memset(label, 'x', sizeof label);
        effect->Dispatch(Vst2::kOpGetParamLabel, index, 0, label);
        EXPECT_LE(strnlen(label, sizeof label), 8u) << index;
        if (!effect->ParamName(index).empty())
            ++named;
    }
    EXPECT_EQ(named, count);
    // Display text follows a moved value.
    const std::int32_t index = 0;
    effect->Record()->setParameter(effect->Record(), index, 0.0f);
    const std::string low = effect->ParamDisplay(index);
    effect->Record()->setParameter(effect->Record(), index, 1.0f);
    EXPECT_NE(effect->ParamDisplay(index), low);
}

// A host that calls everything from one thread (an offline render): a value set between two
// blocks reaches both the sound and what getParameter answers.
TEST(Vst2Module, ParameterSetBetweenBlocksOnTheAudioThreadReachesTheController)
{
    auto effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    effect->Start(48000.0, 512);
    std::vector<std::vector<float>> output;
    ASSERT_TRUE(effect->Render({}, {}, 0.05, output));
    Vst2::Effect* record = effect->Record();
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < record->numParams && index < 0; ++i)
        if (effect->ParamName(i) == "Master Volume")
            index = i;
    ASSERT_GE(index, 0);
    const float before = record->getParameter(record, index);
    const float wanted = before > 0.5f ? 0.2f : 0.8f;
    ASSERT_TRUE(effect->Render({{60, 100, 0.0, 0.3}}, {}, 0.4, output));
    const double loudBefore = ZephTest::Sound::Rms(output[0], 2400, 9600);
    ASSERT_TRUE(effect->Render({{60, 100, 0.0, 0.3}}, {{index, wanted, 0.0}}, 0.4, output));
    const double loudAfter = ZephTest::Sound::Rms(output[0], 2400, 9600);
    EXPECT_GT(std::abs(20.0 * std::log10(loudAfter / loudBefore)), 1.0);
    EXPECT_EQ(loudAfter > loudBefore, wanted > before);
    // (Up to 10 s of idle calls for the edit to come back on a loaded machine.)
    for (int i = 0; i < 1000 && std::abs(record->getParameter(record, index) - wanted) > 1e-3f; ++i) {
        effect->Dispatch(Vst2::kOpEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NEAR(record->getParameter(record, index), wanted, 1e-3f);
}

// ---- Bad input ------------------------------------------------------------------------------------

TEST(Vst2Module, BadInputGetsItsStatedAnswerAndChangesNothing)
{
    auto effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    effect->Start(48000.0, 512);
    Vst2::Effect* record = effect->Record();
    const std::vector<std::uint8_t> before = effect->GetChunk();
    ASSERT_FALSE(before.empty());

    std::vector<float> left(8192, 7.0f);
    std::vector<float> right(8192, 7.0f);
    float* halfNull[2] = {left.data(), nullptr};
    const auto untouched = [&] {
        return std::all_of(left.begin(), left.end(), [](float v) { return v == 7.0f; })
               && std::all_of(right.begin(), right.end(), [](float v) { return v == 7.0f; });
    };

    struct Case
    {
        const char* what;
        std::function<std::intptr_t()> call;
        std::intptr_t answer;
    };
    std::vector<std::uint8_t> garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>((i * 131 + 17) & 0xFF);
    const std::vector<Case> cases = {
        {"garbage chunk", [&] { return static_cast<std::intptr_t>(effect->SetChunk(garbage)); }, 0},
        {"truncated chunk",
         [&] { return static_cast<std::intptr_t>(effect->SetChunk({before.begin(), before.begin() + 40})); }, 0},
        {"null chunk", [&] { return effect->Dispatch(Vst2::kOpSetChunk, 0, 100, nullptr); }, 0},
        {"chunk request without pointer", [&] { return effect->Dispatch(Vst2::kOpGetChunk, 0, 0, nullptr); }, 0},
        {"null channel list",
         [&] {
             record->processReplacing(record, nullptr, nullptr, 256);
             return std::intptr_t{0};
         },
         0},
        {"null second channel",
         [&] {
             record->processReplacing(record, nullptr, halfNull, 256);
             return std::intptr_t{0};
         },
         0},
        {"block size 0", [&] { return effect->Dispatch(Vst2::kOpSetBlockSize, 0, 0); }, 0},
        {"negative block size", [&] { return effect->Dispatch(Vst2::kOpSetBlockSize, 0, -512); }, 0},
        {"NaN sample rate",
         [&] { return effect->Dispatch(Vst2::kOpSetSampleRate, 0, 0, nullptr, std::numeric_limits<float>::quiet_NaN()); }, 0},
        {"null events", [&] { return effect->Dispatch(Vst2::kOpProcessEvents, 0, 0, nullptr); }, 0},
        {"parameter name without buffer", [&] { return effect->Dispatch(Vst2::kOpGetParamName, 0, 0, nullptr); }, 0},
        {"parameter name out of range",
         [&] {
             char text[64] = {};
             return effect->Dispatch(Vst2::kOpGetParamName, record->numParams + 5, 0, text);
         },
         0},
        {"program out of range", [&] { return effect->Dispatch(Vst2::kOpSetProgram, 0, 500); }, 0},
        {"capability without text", [&] { return effect->Dispatch(Vst2::kOpCanDo, 0, 0, nullptr); }, 0},
        {"editor without window", [&] { return effect->Dispatch(Vst2::kOpEditOpen, 0, 0, nullptr); }, 0},
        {"NI 12 without pointer", [&] { return effect->Dispatch(Vst2::kOpVendorSpecific, 0x4E49000C, 0, nullptr); }, 0},
        {"NI 13 without pointer", [&] { return effect->Dispatch(Vst2::kOpVendorSpecific, 0x4E49000D, 0, nullptr); }, 0},
        {"NI 28 without pointer", [&] { return effect->Dispatch(Vst2::kOpVendorSpecific, 0x4E49001C, 0, nullptr); }, 0},
        {"NI 32 without pointer", [&] { return effect->Dispatch(Vst2::kOpVendorSpecific, 0x4E490020, 0, nullptr); }, 1},
        {"Ni 12 without pointer", [&] { return effect->Dispatch(Vst2::kOpVendorSpecific, 0x4E69000C, 0, nullptr); }, 1},
        {"ni 13 without pointer", [&] { return effect->Dispatch(Vst2::kOpVendorSpecific, 0x6E69000D, 4, nullptr); }, 0},
        {"ni 32 without pointer", [&] { return effect->Dispatch(Vst2::kOpVendorSpecific, 0x6E690020, 8, nullptr); }, 0},
        {"parameter index -1 and NaN",
         [&] {
             record->setParameter(record, -1, 0.5f);
             record->setParameter(record, record->numParams, 0.5f);
             record->setParameter(record, 0, std::numeric_limits<float>::quiet_NaN());
             return static_cast<std::intptr_t>(record->getParameter(record, -1) == 0.0f ? 0 : 1);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.answer);
        EXPECT_TRUE(untouched());
        EXPECT_EQ(effect->GetChunk(), before);
    }
    // The effect still plays afterwards.
    std::vector<std::vector<float>> output;
    ASSERT_TRUE(effect->Render({{60, 100, 0.0, 0.5}}, {}, 0.5, output));
    EXPECT_GT(ZephTest::Sound::Rms(output[0]), 0.001);
}

// effSetProgram p makes p the current program, under its own name, up to the last of the 128.
TEST(Vst2Module, SetProgramSelectsThatProgramAndItsName)
{
    auto effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    effect->Start(48000.0, 512);
    for (const int program : {0, 5, 99, 100, 126, 127}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(effect->Dispatch(Vst2::kOpSetProgram, 0, program), 1);
        EXPECT_EQ(effect->Dispatch(Vst2::kOpGetProgram), program);
        EXPECT_EQ(effect->Text(Vst2::kOpGetProgramName), "ProgramChange" + std::to_string(program + 1));
    }
    EXPECT_EQ(effect->Dispatch(Vst2::kOpSetProgram, 0, 128), 0);
    EXPECT_EQ(effect->Dispatch(Vst2::kOpGetProgram), 127);
}

// How a program reaches the effect before its note is played.
enum class ProgramBy { kMidi, kSetProgram };

// A held note's level and brightness once program `program` is in, every parameter's value then,
// and the current program with its name. A program given by MIDI (kOpProcessEvents) loads off the
// audio thread while blocks go on: the take waits until the values have left `before` and then
// held still (a generous bound). effSetProgram returns with the program's values in place. No
// program: the effect's own sound, `before` not used.
struct ProgramTake
{
    double levelDb = -200.0;
    double brightnessDb = 0.0;
    std::vector<float> values;
    std::intptr_t current = -1;
    std::string name;
};

ProgramTake PlayProgram(int program, const std::vector<float>& before = {}, ProgramBy by = ProgramBy::kMidi)
{
    ProgramTake take;
    auto effect = MakeEffect();
    if (effect == nullptr)
        return take;
    effect->Start(48000.0, 512);
    Vst2::Effect* record = effect->Record();
    const auto values = [&] {
        std::vector<float> all(static_cast<std::size_t>(record->numParams));
        for (std::int32_t i = 0; i < record->numParams; ++i)
            all[static_cast<std::size_t>(i)] = record->getParameter(record, i);
        return all;
    };
    // The change comes in the first blocks, as a host's change at the start of a song does (the
    // instance's folders' pass is then still indexing the presets).
    std::vector<std::vector<float>> output;
    EXPECT_TRUE(effect->Render({}, {}, 0.02, output));
    const auto moves = [&](const std::vector<float>& now) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < before.size() && i < now.size(); ++i)
            differing += now[i] != before[i] ? 1 : 0;
        return differing >= 5;
    };
    if (program >= 0 && by == ProgramBy::kSetProgram) {
        EXPECT_EQ(effect->Dispatch(Vst2::kOpSetProgram, 0, program), 1);
        EXPECT_TRUE(moves(values())) << "program " << program << " was not in place when effSetProgram returned";
    }
    if (program >= 0 && by == ProgramBy::kMidi) {
        EXPECT_TRUE(effect->Render({}, {}, 0.02, output, {{{0xC0, static_cast<std::uint8_t>(program), 0}, 0.0}}));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<float> last = values();
        int still = 0;
        bool moved = false;
        while (!(moved && still >= 5) && std::chrono::steady_clock::now() < until) {
            effect->Dispatch(Vst2::kOpEditIdle);
            EXPECT_TRUE(effect->Render({}, {}, 0.02, output)); // blocks go on while the load runs
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::vector<float> now = values();
            moved = moves(now);
            still = now == last ? still + 1 : 0;
            last = std::move(now);
        }
        EXPECT_TRUE(moved) << "program " << program << " never changed the parameters";
    }
    take.values = values();
    take.current = effect->Dispatch(Vst2::kOpGetProgram);
    take.name = effect->Text(Vst2::kOpGetProgramName);
    // The values reach the engine in the next blocks; then one held note, measured past its attack.
    EXPECT_TRUE(effect->Render({}, {}, 0.1, output));
    EXPECT_TRUE(effect->Render({{57, 100, 0.0, 1.5}}, {}, 1.5, output));
    if (output.size() != 2)
        return take;
    const ZephTest::Sound::Signal held(output[0].begin() + 9600, output[0].end());
    take.levelDb = ZephTest::Sound::Db(ZephTest::Sound::Rms(held));
    take.brightnessDb = ZephTest::Sound::MeasureBrightness(held, 48000.0).db;
    return take;
}

// How far apart two takes sound: level and brightness differences, in dB, added.
double SoundDistanceDb(const ProgramTake& a, const ProgramTake& b)
{
    return std::abs(a.levelDb - b.levelDb) + std::abs(a.brightnessDb - b.brightnessDb);
}

std::string Describe(const ProgramTake& take)
{
    return std::to_string(take.levelDb) + " dB, brightness " + std::to_string(take.brightnessDb) + " dB";
}

// A MIDI program change p selects program p: effGetProgram answers p under its name, and the note
// after it has program p's sound: the sound effSetProgram p gives, measurably apart for programs 4
// and 5, and neither is the sound the effect plays before any change. Every take is an instance's
// first load, made while its folders' pass may still be indexing the presets (an earlier instance
// dropped mid-pass leaves the index partial: the chunk test's do).
TEST(Vst2Module, AMidiProgramChangePlaysThatProgramsSound)
{
    const ProgramTake unchanged = PlayProgram(-1);
    ASSERT_GT(unchanged.levelDb, -40.0);
    std::vector<ProgramTake> takes;
    for (const int program : {4, 5}) {
        SCOPED_TRACE(program);
        const ProgramTake first = PlayProgram(program, unchanged.values);
        const ProgramTake direct = PlayProgram(program, unchanged.values, ProgramBy::kSetProgram);
        EXPECT_EQ(first.current, program);
        EXPECT_EQ(first.name, "ProgramChange" + std::to_string(program + 1));
        EXPECT_EQ(direct.current, program);
        EXPECT_GT(first.levelDb, -40.0) << "the note sounds";
        EXPECT_LT(SoundDistanceDb(first, direct), 0.5) << Describe(first) << "; by effSetProgram " << Describe(direct);
        EXPECT_GT(SoundDistanceDb(first, unchanged), 3.0) << Describe(first) << "; before any change " << Describe(unchanged);
        takes.push_back(first);
    }
    ASSERT_EQ(takes.size(), 2u);
    EXPECT_GT(SoundDistanceDb(takes[0], takes[1]), 3.0) << "programs 4 and 5: " << Describe(takes[0]) << "; " << Describe(takes[1]);
}

// A host that renders offline and says so (its process level) hears each MIDI program change from
// its own frame on (so in the blocks after the one that carries it), whatever the wall clock did
// meanwhile: a note right
// after program 5 has effSetProgram 5's sound, a note after program 4 effSetProgram 4's, and two
// bounces of the song are the same to the bit. (Before, the loads landed when the message thread
// got to them: every bounce another take.)
TEST(Vst2Module, AnOfflineRenderPlaysEachProgramChangeFromTheNextBlockTheSameEveryTime)
{
    HostOptions options;
    options.offline = true;
    const std::vector<Note> notes = {{57, 100, 0.2, 1.7}, {57, 100, 3.2, 4.7}};
    const std::vector<RawMidi> changes = {{{0xC0, 5, 0}, 0.1}, {{0xC0, 4, 0}, 3.0}};
    std::vector<std::vector<std::vector<float>>> bounces;
    for (int bounce = 0; bounce < 2; ++bounce) {
        auto effect = MakeEffect(options);
        ASSERT_NE(effect, nullptr);
        effect->Start(48000.0, 512);
        std::vector<std::vector<float>> output;
        ASSERT_TRUE(effect->Render(notes, {}, 4.8, output, changes));
        ASSERT_EQ(output.size(), 2u);
        EXPECT_EQ(effect->Dispatch(Vst2::kOpGetProgram), 4);
        bounces.push_back(std::move(output));
    }
    EXPECT_TRUE(bounces[0] == bounces[1]) << "two offline bounces of one song differ";

    const ProgramTake unchanged = PlayProgram(-1);
    const ProgramTake five = PlayProgram(5, unchanged.values, ProgramBy::kSetProgram);
    const ProgramTake four = PlayProgram(4, unchanged.values, ProgramBy::kSetProgram);
    EXPECT_GT(SoundDistanceDb(five, unchanged), 3.0) << Describe(five) << "; before any change " << Describe(unchanged);
    ASSERT_GT(SoundDistanceDb(five, four), 3.0) << Describe(five) << "; " << Describe(four);
    // Each note measured as PlayProgram measures its held note: from 0.2 s after its start to its end.
    const auto measured = [&](double from, double to) {
        ProgramTake take;
        const std::vector<float>& left = bounces[0][0];
        const ZephTest::Sound::Signal held(left.begin() + static_cast<std::ptrdiff_t>(from * 48000.0),
                                           left.begin() + static_cast<std::ptrdiff_t>(to * 48000.0));
        take.levelDb = ZephTest::Sound::Db(ZephTest::Sound::Rms(held));
        take.brightnessDb = ZephTest::Sound::MeasureBrightness(held, 48000.0).db;
        return take;
    };
    const ProgramTake first = measured(0.4, 1.7);
    const ProgramTake second = measured(3.4, 4.7);
    EXPECT_LT(SoundDistanceDb(first, five), 0.5) << "after program 5: " << Describe(first) << "; program 5 " << Describe(five);
    EXPECT_LT(SoundDistanceDb(second, four), 0.5) << "after program 4: " << Describe(second) << "; program 4 " << Describe(four);
}

// Offline, a note at the frame of a program change, in the block that carries it, plays the new
// program from its own frame: the sound of effSetProgram 5. (Before, its first frames played the
// old sound and the load then cut it: silence.)
TEST(Vst2Module, AnOfflineNoteAtAProgramChangePlaysTheNewProgram)
{
    HostOptions options;
    options.offline = true;
    auto effect = MakeEffect(options);
    ASSERT_NE(effect, nullptr);
    effect->Start(48000.0, 512);
    std::vector<std::vector<float>> output;
    ASSERT_TRUE(effect->Render({{57, 100, 0.0, 1.5}}, {}, 1.6, output, {{{0xC0, 5, 0}, 0.0}}));
    ASSERT_EQ(output.size(), 2u);
    const ProgramTake five = PlayProgram(5, PlayProgram(-1).values, ProgramBy::kSetProgram);
    ProgramTake played;
    const ZephTest::Sound::Signal held(output[0].begin() + 9600, output[0].begin() + 72000);
    played.levelDb = ZephTest::Sound::Db(ZephTest::Sound::Rms(held));
    played.brightnessDb = ZephTest::Sound::MeasureBrightness(held, 48000.0).db;
    EXPECT_LT(SoundDistanceDb(played, five), 0.5) << Describe(played) << "; program 5 " << Describe(five);
}

// The blocks that carry program changes (and notes) allocate nothing on the audio thread, the
// plug-in's part counted with the layer's; the load happens elsewhere meanwhile.
TEST(Vst2Module, AProgramChangeBlockAllocatesNothing)
{
    auto effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    effect->Start(48000.0, 256);
    Vst2::Effect* record = effect->Record();
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    for (int block = 0; block < 20; ++block)
        record->processReplacing(record, nullptr, outputs, 256);
    Vst2::MidiEvent messages[2] = {};
    for (Vst2::MidiEvent& message : messages) {
        message.type = Vst2::kEventMidi;
        message.byteSize = sizeof(Vst2::MidiEvent);
    }
    Vst2::Events events{};
    events.numEvents = 2;
    events.events[0] = reinterpret_cast<Vst2::Event*>(&messages[0]);
    events.events[1] = reinterpret_cast<Vst2::Event*>(&messages[1]);
    std::size_t allocations = 0;
    for (int block = 0; block < 40; ++block) {
        const std::array<std::uint8_t, 3> change = {0xC0, static_cast<std::uint8_t>(block % 8), 0};
        const std::array<std::uint8_t, 3> note = {static_cast<std::uint8_t>(block % 2 == 0 ? 0x90 : 0x80), 57, 100};
        for (int i = 0; i < 3; ++i) {
            messages[0].midiData[i] = static_cast<char>(change[static_cast<std::size_t>(i)]);
            messages[1].midiData[i] = static_cast<char>(note[static_cast<std::size_t>(i)]);
        }
        messages[0].deltaFrames = 10;
        messages[1].deltaFrames = 20;
        {
            ZephTest::ScopedAllocationCounter counter;
            if (block % 4 == 0)
                record->dispatcher(record, Vst2::kOpProcessEvents, 0, 0, &events, 0.0f);
            record->processReplacing(record, nullptr, outputs, 256);
            allocations += counter.Count();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(effect->Dispatch(Vst2::kOpGetProgram), 4);
    EXPECT_EQ(effect->Text(Vst2::kOpGetProgramName), "ProgramChange5");
}

// ---- All Notes Off and All Sound Off through the VST 2 host's raw MIDI -----------------------------

// zeph-vst2-host run in `folder` with `arguments`: its exit status, and its output (errors too).
int RunVst2Host(const std::filesystem::path& folder, const std::string& arguments, std::string& output)
{
    const std::string command = "cd '" + folder.string() + "' && '" + ZEPH_VST2_HOST + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    output.clear();
    if (pipe == nullptr)
        return -1;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        output += line;
    return pclose(pipe);
}

// zeph-vst2-host renders held, arpeggiated and pedal-held notes with CC 123 or CC 120 given as
// raw MIDI at 1 s (the first factory sound, its effects off): after All Notes Off the level is
// below -80 dBFS within the sound's amp release plus 50 ms, after All Sound Off within one host
// block and one engine block; the pedal holds its notes until it goes up at 2 s; without a
// message the notes go on.
TEST(Vst2Module, AllNotesOffAndAllSoundOffThroughTheHostsRawMidi)
{
    constexpr double kMessage = 1.0;
    constexpr double kPedalUp = 2.0;
    constexpr int kBlock = 512;
    constexpr double kEngineBlock = 48.0 / 48000.0;
    double release = 0.0;
    {
        auto effect = MakeEffect();
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(effect->ParamName(37), "Amp Env Release");
        release = std::stod(effect->ParamDisplay(37));
        ASSERT_GT(release, 0.0);
        ASSERT_LT(release, 1.0);
    }
    using Ends = ZephTest::Host::NotesEnd;
    using ZephTest::Host::PeakDb;
    struct Case
    {
        const char* what;
        std::string options;
        Ends ends;
    };
    const std::string held = " --note 60:100:0.2:3.8 --note 64:100:0.2:3.8";
    const std::string pedal = " --midi B0:40:7F@0.1 --note 60:100:0.2:0.8 --note 64:100:0.2:0.8 --midi B0:40:00@2.0";
    const std::string arp = " --param 96=1";
    const std::vector<Case> cases = {
        {"held notes", held, Ends::kNever},
        {"held notes, All Notes Off", held + " --midi B0:7B:00@1.0", Ends::kRelease},
        {"held notes, All Sound Off", held + " --midi B0:78:00@1.0", Ends::kAtOnce},
        {"arpeggiated notes", arp + held, Ends::kNever},
        {"arpeggiated notes, All Notes Off", arp + held + " --midi B0:7B:00@1.0", Ends::kRelease},
        {"arpeggiated notes, All Sound Off", arp + held + " --midi B0:78:00@1.0", Ends::kAtOnce},
        {"pedal-held notes, All Notes Off", pedal + " --midi B0:7B:00@1.0", Ends::kPedalUp},
        {"pedal-held notes, All Sound Off", pedal + " --midi B0:78:00@1.0", Ends::kAtOnce},
    };
    ZephTest::ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        ASSERT_EQ(RunVst2Host(folder.Path(), "render '" + std::string(ZEPH_VST3_MODULE) + "' take.wav --block "
                                                 + std::to_string(kBlock) + " --seconds 3" + c.options,
                              output),
                  0)
            << output;
        const auto take = ZephTest::Host::ReadWav((folder.Path() / "take.wav").string());
        ASSERT_TRUE(take.ok) << output;
        EXPECT_GT(PeakDb(take, 0.9, kMessage), -30.0) << "the notes sound before the message";
        if (c.ends == Ends::kPedalUp) {
            EXPECT_GT(PeakDb(take, kMessage + 0.5, kPedalUp), -30.0) << "the pedal holds the notes";
        }
        const double silentFrom = ZephTest::Host::SilentFrom(c.ends, kMessage, release, static_cast<double>(kBlock) / 48000.0,
                                                             kEngineBlock, kPedalUp);
        if (c.ends == Ends::kNever) {
            EXPECT_GT(PeakDb(take, 2.5, 3.0), -30.0) << "the notes go on";
        } else {
            EXPECT_LT(PeakDb(take, silentFrom, 3.0), -80.0) << "silent from " << silentFrom << " s";
        }
    }
}

// ---- The module through a link, as tools/install-plugin puts it in ~/.vst --------------------------

TEST(Vst2Module, LoadedThroughALinkFindsItsResources)
{
    // A host process of its own, so the module is loaded only through the link.
    ZephTest::ScratchFolder folder;
    const std::filesystem::path link = folder.Path() / "zeph_vst3.so";
    std::filesystem::create_symlink(std::filesystem::canonical(ZEPH_VST3_MODULE), link);
    std::string output;
    ASSERT_EQ(RunVst2Host(folder.Path(), "render '" + link.string() + "' note.wav --note 60:100:0:0.5 --seconds 0.6", output),
              0)
        << output;
    const auto take = ZephTest::Host::ReadWav((folder.Path() / "note.wav").string());
    ASSERT_TRUE(take.ok) << output;
    EXPECT_GT(ZephTest::Sound::Rms(take.left), 0.001) << output;
}

// ---- Editor -------------------------------------------------------------------------------------

// The VST 2 host on a virtual X server of its own (pixels are read back, so no other test's
// windows may lie over its window).
ZephTest::Host::HostRun RunVst2Host(const std::filesystem::path& folder, const std::string& arguments)
{
    const std::string command = "cd '" + folder.string() + "' && xvfb-run -a -n " + std::to_string(4100 + ::getpid() % 4000)
                                + " -s '-screen 0 1920x1200x24 +extension GLX -noreset' '" + ZEPH_VST2_HOST + "' "
                                + arguments + " 2>&1";
    ZephTest::Host::HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        run.output += text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        ZephTest::Host::Record record;
        std::size_t start = 0;
        for (std::size_t tab = text.find('\t'); ; tab = text.find('\t', start)) {
            record.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        run.records.push_back(record);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A suite of its own: its drag is a real pointer's, on an X server of the suite's own.
TEST(Vst2ModuleDrag, EditorOpensInTheHostWindowAndAKnobDragAutomates)
{
    ZephTest::ScratchFolder folder;
    // The first OSC page's "Level" knob of oscillator 1, dragged up; then 20 closes and reopens.
    const auto run = RunVst2Host(folder.Path(), "editor " + ZephTest::Host::Quote(ZEPH_VST3_MODULE)
                                                    + " --drag 388,186,-40 --reopen 20 --screenshot editor.png --callbacks");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto opened = run.All("editor");
    ASSERT_EQ(opened.size(), 21u) << run.output;
    EXPECT_EQ(opened[0], (ZephTest::Host::Record{"editor", "1320", "860"}));

    // The gesture: begin, automation, end, all on the knob's parameter, the values rising.
    std::vector<ZephTest::Host::Record> gesture;
    for (const auto& record : run.All("callback"))
        if (record.size() >= 5 && (record[1] == "43" || record[1] == "0" || record[1] == "44"))
            gesture.push_back(record);
    ASSERT_GE(gesture.size(), 3u) << run.output;
    EXPECT_EQ(gesture.front()[1], "43");
    EXPECT_EQ(gesture.back()[1], "44");
    const std::string index = gesture.front()[2];
    double first = -1.0;
    double last = -1.0;
    for (const auto& record : gesture) {
        EXPECT_EQ(record[2], index);
        if (record[1] == "0") {
            last = std::stod(record[4]);
            if (first < 0.0)
                first = last;
        }
    }
    EXPECT_GT(last, first);

    // The screenshot shows the editor: the header's selected tab in the accent colour over a dark
    // panel, and many colours in all.
    const juce::Image shot = juce::ImageFileFormat::loadFrom(juce::File((folder.Path() / "editor.png").string()));
    ASSERT_TRUE(shot.isValid()) << run.output;
    EXPECT_EQ(shot.getWidth(), 1320);
    EXPECT_EQ(shot.getHeight(), 860);
    std::set<juce::uint32> colours;
    for (int y = 0; y < shot.getHeight(); y += 7)
        for (int x = 0; x < shot.getWidth(); x += 7)
            colours.insert(shot.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 50u);
    const juce::Colour panel = shot.getPixelAt(600, 300);
    EXPECT_LT(panel.getBrightness(), 0.3f);
    const juce::Colour tab = shot.getPixelAt(185, 20);
    EXPECT_GT(tab.getGreen(), tab.getRed() + 20) << tab.toString();
    if (HasFailure())
        std::filesystem::copy_file(folder.Path() / "editor.png", std::filesystem::path(ZEPH_TEST_ARTIFACTS) / "vst2-editor.png",
                                   std::filesystem::copy_options::overwrite_existing);
}

// In this process, so a sanitizer build's leak check sees every editor the cycles made.
TEST(Vst2Module, EditorClosesAndReopensTwentyTimes)
{
    auto effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        EditorWindow window;
        std::string error;
        ASSERT_TRUE(window.Open(*effect, error)) << error;
        window.Idle(0.05);
        window.Close();
    }
    // Still a working effect.
    effect->Start(48000.0, 512);
    std::vector<std::vector<float>> output;
    ASSERT_TRUE(effect->Render({{60, 100, 0.0, 0.3}}, {}, 0.3, output));
    EXPECT_GT(ZephTest::Sound::Rms(output[0]), 0.001);
}

} // namespace
