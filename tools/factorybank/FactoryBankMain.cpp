// Writes the factory bank: for every preset of the bank file, plays the standard phrase through
// the built plug-in in the test host, sets "Master Volume" so that the phrase lands on the
// bank's loudness (and the hard-struck chord peaks below the ceiling), and writes the preset
// file with its metadata from the state the plug-in gives back.
//
// Usage: zeph-factory-bank [--metadata] BANK BUNDLE OUT_ROOT [NAME...]
//   writes OUT_ROOT/Zeph V/Factory/<pack>/<name>; with names, only those presets. With
//   --metadata, the written files keep their sound and level and take the bank's metadata only.
// Run it through tools/factory-bank, which builds what it needs and gives it a display.

#include "BankFile.h"
#include "BankLevel.h"

#include "jucekestovalib/src/Preset/PresetData.h"

#include <sndfile.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_HOST
#error "ZEPH_VST3_HOST must name the built zeph-vst3-host"
#endif

namespace {

namespace fs = std::filesystem;
using namespace Zeph::FactoryBank;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;

constexpr const char* kInstrumentFolder = "Zeph V";
constexpr std::int32_t kInstrument = 51;
// Written by the plug-in into every state; no part of a preset.
constexpr const char* kStateOnlyKey = "__STATE__RESERVED__MODIFIED";
// How often the check strikes the chord hard: the peak is the loudest strike's.
constexpr int kStrikes = 3;
// The master volume's stored name; its normalized value maps -60 .. 0 dB linearly.
constexpr const char* kVolumeKey = "Master_Volume";

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

struct Take
{
    bool ok = false;
    double peakDb = -200.0;
    double loudnessDb = -200.0;
    std::size_t nonFinite = 0;
    std::string output;
};

double ToDb(double amplitude)
{
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -200.0;
}

// Plays the check sequence (the phrase first, the hard-struck chords last) with the preset's
// settings and `volumeDb`: the loudness is the phrase's, the peak the whole take's.
// With `presetFile` set, the preset file is played instead of the settings.
Take Play(const fs::path& work, const std::string& bundle, const BankPreset& preset, double volumeDb,
          const std::string& saveState, const fs::path& presetFile = {})
{
    const fs::path script = work / "settings.params";
    {
        std::ofstream out(script);
        for (const auto& [title, text] : preset.parameters)
            out << "0\t" << title << "\ttext\t" << text << "\n";
        char volume[32];
        std::snprintf(volume, sizeof(volume), "%.2f", volumeDb);
        out << "0\tMaster Volume\ttext\t" << volume << "\n";
    }
    const fs::path wav = work / "take.wav";
    double a4Start = 0.0, hardStart = 0.0, seconds = 0.0;
    const std::string notes = CheckSequence(preset.tail, kStrikes, a4Start, hardStart, seconds);
    // A scratch data folder: a preset folder of this machine's user must not change the sound.
    std::string command = "ZEPH_PROGRAMDATA=" + Quote((work / "data").string()) + " " + Quote(ZEPH_VST3_HOST) +
                          " render " + Quote(bundle) + " " + Quote(wav.string()) + " " +
                          std::to_string(kRate) + " " + std::to_string(kBlock) + " " + std::to_string(seconds) +
                          " --tempo " + std::to_string(kTempo) + notes;
    if (presetFile.empty())
        command += " --params " + Quote(script.string());
    else
        command += " --load-preset " + Quote(presetFile.string());
    if (!saveState.empty())
        command += " --save-preset " + Quote(saveState);
    command += " 2>&1";
    Take take;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return take;
    char line[4096];
    bool failed = false;
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        const std::string text(line);
        take.output += text;
        if (text.rfind("peak\t", 0) == 0)
            take.peakDb = ToDb(std::atof(text.c_str() + 5));
        else if (text.rfind("nonfinite\t", 0) == 0)
            take.nonFinite = static_cast<std::size_t>(std::atoll(text.c_str() + 10));
        else if (text.rfind("error\t", 0) == 0)
            failed = true;
    }
    const int status = pclose(pipe);
    if (failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return take;

    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 2)
        return take;
    std::vector<float> samples(static_cast<std::size_t>(info.frames) * 2);
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    std::vector<float> left, right;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        left.push_back(samples[i]);
        right.push_back(samples[i + 1]);
    }
    take.loudnessDb = GatedLoudnessDb(left, right, info.samplerate);
    take.ok = true;
    return take;
}

PresetDataId MakeIdentity(const Bank& bank, const BankPreset& preset, const PresetDataId& state)
{
    PresetDataId id;
    id.mName = preset.name;
    id.mPackName = bank.pack;
    id.mInstrumentId = kInstrument;
    id.mInstrumentVersion = state.mInstrumentVersion;
    id.mVariationIndex = state.mVariationIndex;
    id.mSoundDesigner = bank.designer;
    id.mIsFactory = true;
    id.mComment = preset.comment;
    id.mTimeLastSave = bank.saved;
    id.mType = preset.type;
    id.mSubtype = preset.subtype;
    id.mTags = preset.tags;
    std::sort(id.mTags.begin(), id.mTags.end());
    id.mTags.erase(std::unique(id.mTags.begin(), id.mTags.end()), id.mTags.end());
    if (!preset.characteristics.empty())
        id.mCharacteristics["Characteristics"] = preset.characteristics;
    if (!preset.genres.empty())
        id.mCharacteristics["Genres"] = preset.genres;
    if (!preset.styles.empty())
        id.mCharacteristics["Styles"] = preset.styles;
    return id;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the preset and makes its file a fixed point of reading (with the upgrades a load
// applies) and saving again, so that a read-then-save keeps every byte.
bool WriteSettled(const fs::path& path, PresetData preset)
{
    if (!PresetData::WritePresetFile(path, preset))
        return false;
    for (int round = 0; round < 3; ++round) {
        PresetData again;
        if (!PresetData::ReadPresetFile(path, again, false, true))
            return false;
        std::ostringstream saved;
        again.SaveToStream(saved);
        if (saved.str() == ReadBytes(path))
            return true;
        if (!PresetData::WritePresetFile(path, again))
            return false;
    }
    std::cerr << path << ": reading and saving keeps changing the file\n";
    return false;
}

// Rewrites the identity (names, type, characteristics, tags, comment) of the presets already
// written, from the bank: their parameter values, level included, stay as they are.
int RewriteMetadata(const Bank& bank, const fs::path& outRoot, const std::set<std::string>& only)
{
    const fs::path packFolder = outRoot / kInstrumentFolder / "Factory" / bank.pack;
    int failures = 0;
    for (const BankPreset& preset : bank.presets) {
        if (!only.empty() && only.count(preset.name) == 0)
            continue;
        const fs::path file = packFolder / preset.name;
        PresetData record;
        std::ifstream in(file, std::ios::binary);
        std::string error;
        if (!in || !PresetData::TryLoadFromStream(in, record, error)) {
            std::cerr << file << ": cannot be read (" << error << "): render it first\n";
            ++failures;
            continue;
        }
        in.close();
        record.mId = MakeIdentity(bank, preset, record.mId);
        if (!WriteSettled(file, record)) {
            ++failures;
            continue;
        }
        std::printf("%-22s metadata rewritten\n", preset.name.c_str());
    }
    return failures;
}

int Generate(const Bank& bank, const std::string& bundle, const fs::path& outRoot, const std::set<std::string>& only)
{
    const fs::path packFolder = outRoot / kInstrumentFolder / "Factory" / bank.pack;
    fs::create_directories(packFolder);
    const fs::path work = fs::temp_directory_path() / ("zeph-factory-bank." + std::to_string(getpid()));
    fs::create_directories(work);
    int failures = 0;
    std::set<std::string> names;
    for (const BankPreset& preset : bank.presets) {
        names.insert(preset.name);
        if (!only.empty() && only.count(preset.name) == 0)
            continue;
        // The preset as the plug-in gives it back after the settings, at the usual volume.
        const double start = -20.0;
        const fs::path state = work / "state.bin";
        const Take first = Play(work, bundle, preset, start, state.string());
        PresetData record;
        std::ifstream in(state, std::ios::binary);
        std::string error;
        if (!first.ok || !PresetData::TryLoadFromStream(in, record, error)) {
            std::cerr << preset.name << ": the host failed " << error << "\n" << first.output;
            ++failures;
            continue;
        }
        record.mStringValues.erase(kStateOnlyKey);
        record.mId = MakeIdentity(bank, preset, record.mId);
        record.mParts.clear();
        record.mPartChildren.clear();

        // Then the file itself is played, as a user loads it, and its master volume moved until
        // the phrase lands on the target with the hard strikes under the ceiling. The level
        // scales with the master volume, which acts last: one correction mostly suffices.
        const fs::path file = packFolder / preset.name;
        const double headroom = kPeakCeilingDb - 0.5;
        double volume = start;
        bool settled = false;
        Take check;
        for (int round = 0; round < 4 && !settled; ++round) {
            record.mValues[kVolumeKey] = static_cast<float>((volume + 60.0) / 60.0);
            if (!WriteSettled(file, record))
                break;
            check = Play(work, bundle, preset, volume, "", file);
            if (!check.ok || check.nonFinite != 0)
                break;
            // Within the window (with a margin) and under the ceiling; a percussive sound whose
            // peaks stop it short of the target stays where the ceiling puts it.
            settled = std::fabs(check.loudnessDb - kTargetDb) <= kWindowDb - 0.3 && check.peakDb <= headroom + 0.05;
            double next = volume + std::min(kTargetDb - check.loudnessDb, headroom - check.peakDb);
            next = std::round(std::clamp(next, -60.0, 0.0) * 100.0) / 100.0;
            if (std::fabs(next - volume) < 0.3 && settled)
                break;
            if (next == volume)
                break;
            settled = false;
            volume = next;
        }
        std::printf("%-22s volume %6.2f dB  loudness %6.2f dBFS  peak %6.2f dBFS%s\n", preset.name.c_str(), volume,
                    check.loudnessDb, check.peakDb, settled ? "" : "  OUTSIDE THE WINDOW");
        if (!settled)
            ++failures;
    }
    // Presets no longer in the bank leave it.
    if (only.empty())
        for (const auto& entry : fs::directory_iterator(packFolder))
            if (names.count(entry.path().filename().string()) == 0) {
                std::printf("removing %s\n", entry.path().c_str());
                fs::remove_all(entry.path());
            }
    fs::remove_all(work);
    return failures;
}

} // namespace

int main(int argc, char** argv)
{
    const bool metadataOnly = argc > 1 && std::string(argv[1]) == "--metadata";
    if (metadataOnly) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: zeph-factory-bank [--metadata] BANK BUNDLE OUT_ROOT [NAME...]\n");
        return 2;
    }
    Bank bank;
    std::string error;
    if (!ReadBank(argv[1], bank, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::set<std::string> only;
    for (int i = 4; i < argc; ++i)
        only.insert(argv[i]);
    const int failures = metadataOnly ? RewriteMetadata(bank, argv[3], only) : Generate(bank, argv[2], argv[3], only);
    if (failures != 0)
        std::fprintf(stderr, "%d preset(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}
