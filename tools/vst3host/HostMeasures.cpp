#include "HostMeasures.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace Zeph::HostTool {

// Spectral centroid (Hz) of 4096 frames (Hann window); 0 for fewer.
double SpectralCentroid(const std::vector<float>& tail, double rate)
{
    constexpr int kWindow = 4096;
    if (tail.size() < static_cast<std::size_t>(kWindow))
        return 0.0;
    double weighted = 0.0;
    double total = 0.0;
    for (int bin = 1; bin < kWindow / 2; ++bin) {
        double re = 0.0;
        double im = 0.0;
        for (int n = 0; n < kWindow; ++n) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * n / (kWindow - 1));
            const double phase = 2.0 * juce::MathConstants<double>::pi * bin * n / kWindow;
            re += hann * tail[static_cast<std::size_t>(n)] * std::cos(phase);
            im -= hann * tail[static_cast<std::size_t>(n)] * std::sin(phase);
        }
        const double magnitude = std::sqrt(re * re + im * im);
        weighted += magnitude * bin * rate / kWindow;
        total += magnitude;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

// Spectral centroid (Hz) of the last 4096 frames of a held A2, rendered on a thread of its own
// as an audio thread would.
double HeldNoteCentroid(juce::AudioPluginInstance& instance, double rate)
{
    constexpr int kBlock = 512;
    constexpr int kWindow = 4096;
    const int blocks = static_cast<int>(rate * 1.0) / kBlock;
    std::vector<float> tail;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(std::max(2, instance.getTotalNumOutputChannels()), kBlock);
        for (int block = 0; block < blocks + 40; ++block) {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 45, static_cast<juce::uint8>(100)), 0);
            if (block == blocks)
                midi.addEvent(juce::MidiMessage::noteOff(1, 45), 0);
            buffer.clear();
            instance.processBlock(buffer, midi);
            if (block < blocks && block >= blocks - kWindow / kBlock)
                tail.insert(tail.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
        }
    });
    audio.join();
    return SpectralCentroid(tail, rate);
}

// RMS level (dBFS) of the first 0.5 s of a C4 struck at `velocity`, and the spectral centroid of
// its last 4096 frames, rendered on a thread of its own as an audio thread would.
double StruckNoteLevel(juce::AudioPluginInstance& instance, double rate, int velocity, double& centroid)
{
    constexpr int kBlock = 512;
    constexpr int kWindow = 4096;
    std::vector<float> tail;
    const int blocks = static_cast<int>(rate * 0.5) / kBlock;
    double sum = 0.0;
    std::size_t count = 0;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(std::max(2, instance.getTotalNumOutputChannels()), kBlock);
        for (int block = 0; block < blocks + 40; ++block) {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(velocity)), 0);
            if (block == blocks)
                midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
            buffer.clear();
            instance.processBlock(buffer, midi);
            if (block < blocks && block >= blocks - kWindow / kBlock)
                tail.insert(tail.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
            if (block < blocks)
                for (int channel = 0; channel < 2; ++channel)
                    for (int n = 0; n < kBlock; ++n) {
                        const double sample = buffer.getSample(channel, n);
                        sum += sample * sample;
                        ++count;
                    }
        }
    });
    audio.join();
    const double rms = count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
    centroid = SpectralCentroid(tail, rate);
    return rms > 1e-9 ? 20.0 * std::log10(rms) : -180.0;
}

// Whether a library whose file name starts with `prefix` is mapped into the process.
bool LibraryLoaded(const std::string& prefix)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// A number the kernel gives for this process in /proc/self/status ("RssAnon:" in kB, "Threads:"),
// 0 when the field is missing.
long StatusField(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + field.size());
    return 0;
}

// What the process keeps resident of its own memory (anonymous pages: heaps, stacks, a driver's
// buffers), not the pages of its libraries, which a machine short of memory evicts and reads back
// at will. The allocator first gives the free pages of its heaps back (a closed editor's frames and
// its OpenGL context's buffers are freed on other threads' heaps, which otherwise keep them until
// they are reused).
long ResidentKilobytes()
{
    malloc_trim(0);
    return StatusField("RssAnon:");
}

// The process's threads now (an OpenGL driver's among them), as the kernel counts them.
long ThreadCount()
{
    return StatusField("Threads:");
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

} // namespace Zeph::HostTool
