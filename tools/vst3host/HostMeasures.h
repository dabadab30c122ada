#pragma once

// What the editor's steps measure of the plug-in's sound and of the host's own process: a note's
// spectral centroid and level rendered on a thread of its own, the libraries mapped, the memory
// and threads the kernel counts, the CPU time used.

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace Zeph::HostTool {

// Spectral centroid (Hz) of 4096 frames (Hann window); 0 for fewer.
double SpectralCentroid(const std::vector<float>& tail, double rate);
// Spectral centroid (Hz) of the last 4096 frames of a held A2, rendered on a thread of its own
// as an audio thread would.
double HeldNoteCentroid(juce::AudioPluginInstance& instance, double rate);
// RMS level (dBFS) of the first 0.5 s of a C4 struck at `velocity`, and the spectral centroid of
// its last 4096 frames, rendered on a thread of its own as an audio thread would.
double StruckNoteLevel(juce::AudioPluginInstance& instance, double rate, int velocity, double& centroid);
// Whether a library whose file name starts with `prefix` is mapped into the process.
bool LibraryLoaded(const std::string& prefix);
// A number the kernel gives for this process in /proc/self/status ("RssAnon:" in kB, "Threads:"),
// 0 when the field is missing.
long StatusField(const std::string& field);
// The process's own resident memory (anonymous pages), after the allocator gave its free pages back.
long ResidentKilobytes();
// The process's threads now (an OpenGL driver's among them), as the kernel counts them.
long ThreadCount();
// User and system CPU time of the process so far.
double ProcessCpuSeconds();

} // namespace Zeph::HostTool
