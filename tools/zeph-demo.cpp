// The engine-only demo renderer, a developer tool (the README's demo plays the installed plug-in
// in the test host): loads the built engine module as the plug-in's host does, plays the demo
// phrase through its patch and writes it to a WAV file, then prints level, real-time factor and
// the listening checks.
//
// Usage: zeph-demo [--out FILE] [--seconds S] [--rate HZ] [--module PATH] [--check] [--require-sound]
// Exit status: 0 done (and checks passed with --check), 1 a check failed, 2 bad usage or the
// engine or file could not be used.
#include "enginehost/EngineHost.h"
#include "render/DemoPatch.h"
#include "render/ListenChecks.h"
#include "render/WavFile.h"

#include "basictools/BuildInfo.h"
#include "engine/factory/ModuleEntry.h"
#include "platform/DynamicLibrary.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef ZEPH_ENGINE_MODULE
#error "ZEPH_ENGINE_MODULE must name the built zephProcessor.so"
#endif

namespace {

using namespace Zeph;

constexpr int kExitChecksFailed = 1;
constexpr int kExitUnusable = 2;

struct Options
{
    std::string out = "demo.wav";
    std::string module = ZEPH_ENGINE_MODULE;
    double seconds = 12.0;
    int rate = 44100;
    bool check = false;
    bool requireSound = false;
};

void PrintUsage()
{
    std::fprintf(stderr, "usage: zeph-demo [--out FILE] [--seconds S] [--rate HZ] [--module PATH] [--check] "
                         "[--require-sound]\n"
                         "  --out FILE       WAV file to write (default demo.wav)\n"
                         "  --seconds S      length of the render, 1 to 600 (default 12)\n"
                         "  --rate HZ        sample rate, 8000 to 192000 (default 44100)\n"
                         "  --module PATH    engine module to load (default: the one this build made)\n"
                         "  --check          exit with status 1 when a listening check fails\n"
                         "  --require-sound  with --check, a silent render fails too\n");
}

// Parses a number that must lie in [min, max]; false for anything else (text, NaN, out of range).
bool ParseNumber(const char* text, double min, double max, double& value)
{
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(parsed >= min && parsed <= max))
        return false;
    value = parsed;
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        double number = 0.0;
        if (arg == "--check") {
            options.check = true;
        } else if (arg == "--require-sound") {
            options.requireSound = true;
        } else if (arg == "--out" && hasValue) {
            options.out = argv[++i];
        } else if (arg == "--module" && hasValue) {
            options.module = argv[++i];
        } else if (arg == "--seconds" && hasValue) {
            if (!ParseNumber(argv[++i], 1.0, 600.0, number)) {
                std::fprintf(stderr, "zeph-demo: --seconds wants a number from 1 to 600, got \"%s\"\n", argv[i]);
                return false;
            }
            options.seconds = number;
        } else if (arg == "--rate" && hasValue) {
            if (!ParseNumber(argv[++i], 8000.0, 192000.0, number) || number != std::floor(number)) {
                std::fprintf(stderr, "zeph-demo: --rate wants a whole number from 8000 to 192000, got \"%s\"\n",
                             argv[i]);
                return false;
            }
            options.rate = static_cast<int>(number);
        } else {
            std::fprintf(stderr, "zeph-demo: unknown or incomplete option \"%s\"\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// Resolves a name and queues the write; a name the engine does not know is reported once.
class PatchWriter
{
public:
    explicit PatchWriter(Host::EngineHost& host) : mHost(host) {}

    void Write(const Demo::PatchValue& value)
    {
        const auto index = mHost.FindParameter(value.name);
        if (!index) {
            if (mReported.insert(value.name).second)
                std::fprintf(stderr, "warning: the engine has no parameter \"%s\"; it is left as built\n",
                             value.name.c_str());
            return;
        }
        mHost.SetParameter(*index, value.normalized);
    }

    std::size_t UnknownCount() const { return mReported.size(); }

private:
    Host::EngineHost& mHost;
    std::set<std::string> mReported;
};

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
    double renderSeconds = 0.0; // CPU-side wall time spent in the engine loop
};

Take Render(Host::EngineHost& host, PatchWriter& patch, const Options& options)
{
    using Kind = Demo::PhraseEvent::Kind;
    const auto totalFrames = static_cast<std::size_t>(std::llround(options.seconds * options.rate));
    const std::vector<Demo::PhraseEvent> phrase =
        Demo::DemoPhrase(options.seconds, Demo::kDemoTempo, Demo::DemoTail(options.seconds));

    Take take;
    take.left.reserve(totalFrames);
    take.right.reserve(totalFrames);
    host.SetTempo(static_cast<float>(Demo::kDemoTempo));
    for (const Demo::PatchValue& value : Demo::DemoPatch())
        patch.Write(value);

    const auto frames = static_cast<std::size_t>(host.Frames());
    std::size_t next = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < totalFrames; done += frames) {
        // Events land at the start of the engine block that holds their time (under 1 ms late).
        const double blockEnd = static_cast<double>(done + frames) / options.rate;
        for (; next < phrase.size() && phrase[next].seconds < blockEnd; ++next) {
            const Demo::PhraseEvent& event = phrase[next];
            if (event.kind == Kind::kNoteOn)
                host.NoteOn(event.note, event.velocity);
            else if (event.kind == Kind::kNoteOff)
                host.NoteOff(event.note);
            else
                patch.Write(event.parameter);
        }
        host.RunBlock();
        const std::size_t keep = std::min(frames, totalFrames - done);
        take.left.insert(take.left.end(), host.Left(), host.Left() + keep);
        take.right.insert(take.right.end(), host.Right(), host.Right() + keep);
    }
    take.renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return take;
}

double ToDecibels(double level)
{
    return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return kExitUnusable;
    }
    std::printf("Zeph %s demo: %.1f s at %d Hz\n", Kestova::BuildVersion().c_str(), options.seconds, options.rate);

    // Loaded as the plug-in loads it (RTLD_NOW | RTLD_LOCAL); it must outlive the host below.
    Kestova::Platform::DynamicLibrary module;
    if (!module.Open(options.module)) {
        std::fprintf(stderr, "zeph-demo: cannot load the engine module %s: %s\n", options.module.c_str(),
                     module.LastError().c_str());
        return kExitUnusable;
    }
    const auto getFactory =
        module.SymbolAs<Kestova::Processor::GetProcessorFactoryFunction>(Kestova::Processor::kProcessorFactoryExportName);
    if (getFactory == nullptr) {
        std::fprintf(stderr, "zeph-demo: %s does not export %s: %s\n", options.module.c_str(),
                     Kestova::Processor::kProcessorFactoryExportName, module.LastError().c_str());
        return kExitUnusable;
    }

    Take take;
    std::size_t unknownNames = 0;
    try {
        Host::EngineHost host(std::unique_ptr<Kestova::Processor::IProcessorFactory>(getFactory()),
                              static_cast<float>(options.rate));
        PatchWriter patch(host);
        take = Render(host, patch, options);
        unknownNames = patch.UnknownCount();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zeph-demo: %s\n", error.what());
        return kExitUnusable;
    }

    std::string error;
    if (!Demo::WriteStereoWav(options.out, take.left, take.right, options.rate, error)) {
        std::fprintf(stderr, "zeph-demo: %s\n", error.c_str());
        return kExitUnusable;
    }

    const Demo::TakeMeasures measures = Demo::Measure(take.left, take.right);
    const Demo::CheckResult checks = Demo::RunListenChecks(measures, options.rate);
    const double audioSeconds = static_cast<double>(take.left.size()) / options.rate;
    std::printf("wrote %s: %zu frames, stereo, 24-bit\n", options.out.c_str(), take.left.size());
    std::printf("peak %.4f (%.1f dBFS), RMS %.4f (%.1f dBFS)\n", measures.peak, ToDecibels(measures.peak),
                measures.rms, ToDecibels(measures.rms));
    std::printf("real-time factor %.4f (%.3f s of engine time for %.3f s of audio)\n",
                audioSeconds > 0.0 ? take.renderSeconds / audioSeconds : 0.0, take.renderSeconds, audioSeconds);
    std::printf("largest step %.4f (click bound %.4f), DC %.2e / %.2e (bound %.1e)\n", measures.largestStep,
                Demo::ClickBound(measures.peak, options.rate), measures.mean[0], measures.mean[1], Demo::kDcBound);
    if (unknownNames != 0)
        std::printf("warning: %zu patch parameter names are unknown to this engine (see above)\n", unknownNames);
    if (checks.silent)
        std::printf("silent render: the engine produced no sound (peak below %.0e)\n",
                    static_cast<double>(Demo::kSilencePeak));
    for (const std::string& failure : checks.failures)
        std::printf("check failed: %s\n", failure.c_str());

    bool failed = !checks.failures.empty();
    if (checks.silent && options.requireSound) {
        std::printf("check failed: sound was required\n");
        failed = true;
    }
    if (!failed)
        std::printf(checks.silent ? "listening checks passed on a silent take\n" : "listening checks passed\n");
    return options.check && failed ? kExitChecksFailed : 0;
}
