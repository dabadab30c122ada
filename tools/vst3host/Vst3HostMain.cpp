// zeph-vst3-host: a small real host on JUCE's own VST 3 hosting, used by the plug-in tests and by
// developers. It scans a folder, instantiates what it finds, plays MIDI through it and writes a
// WAV file.
//
//   zeph-vst3-host scan <folder>                      one line per plug-in class found
//   zeph-vst3-host cycle <folder> <count>              create, play one block and destroy, count times
//   zeph-vst3-host render <folder> <out.wav> [rate] [block] [seconds]
//
// Lines are tab-separated "key<TAB>value..." records so tests can read them.

#include "render/WavFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

juce::OwnedArray<juce::PluginDescription> ScanFolder(juce::VST3PluginFormat& format, const juce::String& folder)
{
    juce::OwnedArray<juce::PluginDescription> found;
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile(folder);
    for (const auto& identifier : format.searchPathsForPlugins(juce::FileSearchPath(root.getFullPathName()), true, false))
        format.findAllTypesForFile(found, identifier);
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> Create(juce::VST3PluginFormat& format, const juce::PluginDescription& description,
                                                  double rate, int block)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription(description, rate, block, error);
    if (instance == nullptr)
        std::printf("error\tcreate\t%s\n", error.toRawUTF8());
    return instance;
}

// Plays a held C major chord (MIDI channel 1) for the first half of the render and lets it ring.
void PlayBlock(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
               juce::int64 position, juce::int64 noteOffAt)
{
    midi.clear();
    const int frames = buffer.getNumSamples();
    if (position == 0)
        for (int note : {60, 64, 67})
            midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
    if (noteOffAt >= position && noteOffAt < position + frames)
        for (int note : {60, 64, 67})
            midi.addEvent(juce::MidiMessage::noteOff(1, note), static_cast<int>(noteOffAt - position));
    buffer.clear();
    instance.processBlock(buffer, midi);
}

int Scan(const juce::String& folder)
{
    juce::VST3PluginFormat format;
    const auto found = ScanFolder(format, folder);
    for (const auto* description : found)
        std::printf("plugin\t%s\t%s\t%d\t%s\t%s\t%s\n", description->name.toRawUTF8(),
                    description->category.toRawUTF8(), description->isInstrument ? 1 : 0,
                    description->manufacturerName.toRawUTF8(), description->version.toRawUTF8(),
                    description->fileOrIdentifier.toRawUTF8());
    std::printf("count\t%d\n", found.size());
    return 0;
}

int Cycle(const juce::String& folder, int count)
{
    juce::VST3PluginFormat format;
    const auto found = ScanFolder(format, folder);
    if (found.isEmpty())
    {
        std::printf("error\tnothing found\n");
        return 1;
    }
    int created = 0;
    for (int round = 0; round < count; ++round)
    {
        auto instance = Create(format, *found[0], 48000.0, 512);
        if (instance == nullptr)
            return 1;
        instance->enableAllBuses();
        instance->prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(std::max(2, instance->getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        PlayBlock(*instance, buffer, midi, 0, 256);
        instance->releaseResources();
        instance.reset();
        ++created;
        std::printf("cycle\t%d\n", created);
    }
    std::printf("created\t%d\n", created);
    return 0;
}

int Render(const juce::String& folder, const std::string& wavPath, double rate, int block, double seconds)
{
    juce::VST3PluginFormat format;
    const auto found = ScanFolder(format, folder);
    if (found.isEmpty())
    {
        std::printf("error\tnothing found\n");
        return 1;
    }
    auto instance = Create(format, *found[0], rate, block);
    if (instance == nullptr)
        return 1;
    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails(rate, block);
    instance->prepareToPlay(rate, block);

    const auto total = static_cast<juce::int64>(std::llround(seconds * rate));
    juce::AudioBuffer<float> buffer(std::max(2, instance->getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    std::vector<float> left;
    std::vector<float> right;
    left.reserve(static_cast<std::size_t>(total));
    right.reserve(static_cast<std::size_t>(total));
    double peak = 0.0;
    double sumSquares = 0.0;
    for (juce::int64 position = 0; position < total; position += block)
    {
        PlayBlock(*instance, buffer, midi, position, total / 2);
        const int frames = static_cast<int>(std::min<juce::int64>(block, total - position));
        for (int i = 0; i < frames; ++i)
        {
            const float l = buffer.getSample(0, i);
            const float r = buffer.getSample(1, i);
            left.push_back(l);
            right.push_back(r);
            peak = std::max({peak, std::abs(static_cast<double>(l)), std::abs(static_cast<double>(r))});
            sumSquares += 0.5 * (static_cast<double>(l) * l + static_cast<double>(r) * r);
        }
    }
    instance->releaseResources();
    instance.reset();

    std::string error;
    if (!Zeph::Demo::WriteStereoWav(wavPath, left, right, static_cast<int>(rate), error))
    {
        std::printf("error\twav\t%s\n", error.c_str());
        return 1;
    }
    const double rms = left.empty() ? 0.0 : std::sqrt(sumSquares / static_cast<double>(left.size()));
    std::printf("rendered\t%zu\t%.0f\npeak\t%.9g\nrms\t%.9g\n", left.size(), rate, peak, rms);
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: zeph-vst3-host scan <folder>\n"
                         "       zeph-vst3-host cycle <folder> <count>\n"
                         "       zeph-vst3-host render <folder> <out.wav> [rate] [block] [seconds]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    // The main thread is JUCE's message thread, as in a desktop host.
    juce::ScopedJuceInitialiser_GUI juce;
    const std::string command = argv[1];
    const juce::String folder = juce::String::fromUTF8(argv[2]);
    int result = 2;
    if (command == "scan")
        result = Scan(folder);
    else if (command == "cycle" && argc >= 4)
        result = Cycle(folder, std::atoi(argv[3]));
    else if (command == "render" && argc >= 4)
        result = Render(folder, argv[3], argc > 4 ? std::atof(argv[4]) : 48000.0, argc > 5 ? std::atoi(argv[5]) : 512,
                        argc > 6 ? std::atof(argv[6]) : 2.0);
    else
        return Usage();
    std::fflush(stdout);
    return result;
}
