// zeph-bridge-host: plays the bridge module as a host of its format does. It loads the module
// with dlopen, registers it and records its description, instantiates the effect and plays MIDI
// through the native process function, writing what it plays as a WAV file.
//
//   zeph-bridge-host describe <module> [--no-descriptor]   the description calls, one record each
//   zeph-bridge-host params <module>                        the published parameters
//   zeph-bridge-host render <module> <out.wav> [rate] [block] [seconds] [options]
//   zeph-bridge-host editor <module> [options]             the editor in an X11 window (BridgeHostEditor.cpp)
//
// render options: --note N:V:ON:OFF (channel 1, seconds), --midi B0:07:7F@S (a raw message at S
// seconds), --param ID=X[@S] (a host update of a parameter), --bypass 0|1, --save-chunk FILE,
// --load-chunk FILE (the 'Zeph' chunk, before playing).
// The plug-in is found as the bridge finds it: ZEPH_HOSTBRIDGE_PLUGIN names a bundle to use.
// Records are tab-separated "key<TAB>value..." lines. Exit status: 0 done, 1 error, 2 bad usage.

#include "BridgeHost.h"
#include "BridgeHostEditor.h"

#include "render/WavFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Zeph::BridgeHost;

// The pointer belongs to the field's own string, so it holds only while that record lives
// unchanged.
const char* KindName(const FieldRecord& field)
{
    return field.kind.c_str();
}

// Registers the module and prints what was recorded without creating an instance. The records go
// out even when registration fails; only the exit status, 0 for AAX_SUCCESS and 1 otherwise, tells
// the two apart.
int Describe(BridgeModule& module, bool giveDescriptors)
{
    const Description description = module.Register(giveDescriptors);
    std::printf("result\t%d\n", description.result);
    std::printf("manufacturer\t%s\n", description.manufacturer.c_str());
    for (const std::string& package : description.packages)
        std::printf("package\t%s\n", package.c_str());
    std::printf("version\t%u\n", description.packageVersion);
    for (const EffectRecord& effect : description.effects) {
        std::printf("effect\t%s\n", effect.id.c_str());
        for (const std::string& name : effect.names)
            std::printf("name\t%s\n", name.c_str());
        for (std::uint32_t category : effect.categories)
            std::printf("category\t%u\n", category);
        // Factories, and the process function further down, are reported as present (1) or absent
        // (0). The pointers are tested, never called.
        std::printf("factories\t%d\t%d\n", effect.createParameters != nullptr ? 1 : 0, effect.createGUI != nullptr ? 1 : 0);
        for (const ComponentRecord& component : effect.components) {
            for (const FieldRecord& field : component.fields)
                std::printf("field\t%d\t%s\t%lld\t%d\t%s\t%u\n", field.index, KindName(field),
                            static_cast<long long>(field.size), field.type, field.name.c_str(), field.mask);
            for (const auto& [format, name] : component.stems)
                std::printf("stem\t%s\t%d\n", name.c_str(), format);
            for (const auto& [id, value] : component.properties)
                std::printf("property\t%d\t%d\n", id, value);
            std::printf("process\t%d\n", component.process != nullptr ? 1 : 0);
        }
    }
    return description.result == AAX_SUCCESS ? 0 : 1;
}

// Registers the module and creates the first effect it describes. On failure it prints the error
// record itself and returns null, so callers just return 1. The description is filled in the
// caller's object, which both callers declare ahead of the instance so that it outlives it.
std::unique_ptr<BridgeInstance> Instantiate(BridgeModule& module, Description& description, float rate, int block)
{
    description = module.Register();
    if (description.effects.empty()) {
        std::printf("error\tno effect registered (%d)\n", description.result);
        return nullptr;
    }
    BridgeInstance::Options options;
    options.sampleRate = rate;
    options.maxFrames = block;
    std::string error;
    auto instance = BridgeInstance::Create(description.effects[0], options, error);
    if (instance == nullptr)
        std::printf("error\t%s\n", error.c_str());
    return instance;
}

// Lists the parameters of a fresh instance at a fixed 48000 Hz and 256 frames, with nothing played
// or restored first.
int Params(BridgeModule& module)
{
    Description description;
    auto instance = Instantiate(module, description, 48000.0f, 256);
    if (instance == nullptr)
        return 1;
    AAX_IEffectParameters& parameters = instance->Parameters();
    // Starts at 0 so that a call that leaves it unset gives an empty list.
    std::int32_t count = 0;
    parameters.GetNumberOfParameters(&count);
    for (std::int32_t i = 0; i < count; ++i) {
        // Declared inside the loop so that a query that writes nothing prints an empty or zero
        // field, not the previous parameter's answer.
        char id[64] = {};
        char name[256] = {};
        double value = 0.0;
        std::int32_t steps = 0;
        bool automatable = false;
        // The index yields only the ID. Every later query is made by that ID, so this call has to
        // come first.
        parameters.GetParameterIDFromIndex(i, id, sizeof id);
        parameters.GetParameterName(id, name, sizeof name);
        parameters.GetParameterNormalizedValue(id, &value);
        parameters.GetParameterNumberOfSteps(id, &steps);
        parameters.GetParameterIsAutomatable(id, &automatable);
        std::printf("param\t%d\t%s\t%s\t%.6f\t%d\t%d\n", i, id, name, value, steps, automatable ? 1 : 0);
    }
    std::printf("count\t%d\n", count);
    return 0;
}

// A MIDI message with its place in the whole take, counted in samples from the start. The packet's
// own frame stays 0 until Render knows which block the message falls in.
struct TimedMidi
{
    std::int64_t sample;
    MidiPacket packet;
};

// A parameter update due at a sample of the whole take; the value is passed on as a normalized
// one.
struct TimedParam
{
    std::int64_t sample;
    std::string id;
    double value;
};

// Replaces bytes with the file's contents, unconverted. False means the file could not be opened;
// an empty file succeeds with no bytes.
bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Parses the whole command line before creating the instance, so a usage error returns 2 with no
// effect made. State is then applied in a fixed order: chunk, bypass, timed updates. Returns 1
// when a step fails or when the take holds a non-finite sample.
int Render(BridgeModule& module, int argc, char** argv)
{
    const std::string wavPath = argv[3];
    int i = 4;
    double rate = 48000.0;
    int block = 256;
    double seconds = 2.0;
    const char* positional[3] = {nullptr, nullptr, nullptr};
    // Up to three plain arguments are taken, stopping at the first that begins with "--". With
    // "44100 --note ..." only the rate is given, and block and seconds keep 256 and 2.0.
    for (int p = 0; p < 3 && i < argc && std::string(argv[i]).rfind("--", 0) != 0; ++p, ++i)
        positional[p] = argv[i];
    if (positional[0] != nullptr)
        rate = std::atof(positional[0]);
    if (positional[1] != nullptr)
        block = std::atoi(positional[1]);
    if (positional[2] != nullptr)
        seconds = std::atof(positional[2]);
    // The floating-point ranges are tested as "not inside" so that NaN, which fails every
    // comparison, is refused too. Text that is no number reads as 0 and falls outside all three
    // ranges.
    if (!(rate >= 8000.0 && rate <= 384000.0) || block < 1 || block > 65536 || !(seconds > 0.0 && seconds <= 600.0)) {
        std::fprintf(stderr, "zeph-bridge-host: rate 8000-384000 Hz, block 1-65536 frames, seconds up to 600\n");
        return 2;
    }
    std::vector<TimedMidi> midi;
    std::vector<TimedParam> params;
    std::string saveChunk;
    std::string loadChunk;
    std::uint32_t bypass = 0;
    bool bypassSet = false;
    // Options come in pairs, each name followed by its value. A name left without a value ends the
    // loop with i short of argc, which the check after it turns into a usage error.
    for (; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const std::string value = argv[i + 1];
        if (arg == "--note") {
            int note = 0, velocity = 0;
            double on = 0.0, off = 0.0;
            if (std::sscanf(value.c_str(), "%d:%d:%lf:%lf", &note, &velocity, &on, &off) != 4 || note < 0 || note > 127
                || velocity < 1 || velocity > 127 || !(off > on) || on < 0.0)
                return 2;
            // Times become sample positions here: 60:100:0.5:1 at 48000 Hz gives a note-on at
            // 24000 and a note-off at 48000.
            midi.push_back({std::llround(on * rate), {0, {0x90, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)}, 3}});
            midi.push_back({std::llround(off * rate), {0, {0x80, static_cast<std::uint8_t>(note), 64}, 3}});
        } else if (arg == "--midi") {
            unsigned b0 = 0, b1 = 0, b2 = 0;
            double at = 0.0;
            int length = 3;
            // The three-byte form is tried first, then the two-byte one: C0:05@1 stops at the '@'
            // in the first and matches the second with length 2. Both forms need the @ time.
            if (std::sscanf(value.c_str(), "%x:%x:%x@%lf", &b0, &b1, &b2, &at) != 4) {
                if (std::sscanf(value.c_str(), "%x:%x@%lf", &b0, &b1, &at) != 3)
                    return 2;
                length = 2;
                b2 = 0;
            }
            if (b0 > 0xFF || b1 > 0xFF || b2 > 0xFF || at < 0.0)
                return 2;
            midi.push_back({std::llround(at * rate),
                            {0, {static_cast<std::uint8_t>(b0), static_cast<std::uint8_t>(b1), static_cast<std::uint8_t>(b2)},
                             static_cast<std::uint32_t>(length)}});
        } else if (arg == "--param") {
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos)
                return 2;
            const std::size_t at = value.find('@', equals);
            const double x = std::atof(value.substr(equals + 1, at == std::string::npos ? std::string::npos : at - equals - 1).c_str());
            const double when = at == std::string::npos ? 0.0 : std::atof(value.c_str() + at + 1);
            params.push_back({std::llround(when * rate), value.substr(0, equals), x});
        } else if (arg == "--bypass") {
            bypass = value == "1" ? 1 : 0;
            // Remembers that the option was given, since --bypass 0 must still send an update
            // while no option sends none.
            bypassSet = true;
        } else if (arg == "--save-chunk") {
            saveChunk = value;
        } else if (arg == "--load-chunk") {
            loadChunk = value;
        } else {
            std::fprintf(stderr, "zeph-bridge-host: unknown option \"%s\"\n", arg.c_str());
            return 2;
        }
    }
    if (i != argc)
        return 2;
    // The render loop walks both lists once with a moving index, so they must be in time order.
    // The sort is stable to keep command-line order at equal samples: with notes 60:100:0:1 and
    // 60:100:1:2, the first note's release stays ahead of the second's start.
    std::stable_sort(midi.begin(), midi.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.sample < b.sample; });
    std::stable_sort(params.begin(), params.end(), [](const TimedParam& a, const TimedParam& b) { return a.sample < b.sample; });

    Description description;
    auto instance = Instantiate(module, description, static_cast<float>(rate), block);
    if (instance == nullptr)
        return 1;
    if (!loadChunk.empty()) {
        std::vector<unsigned char> chunk;
        if (!ReadFile(loadChunk, chunk)) {
            std::printf("error\tcannot read %s\n", loadChunk.c_str());
            return 1;
        }
        std::printf("load-chunk\t%d\n", instance->RestoreChunk(AAX_FourChar('Z', 'e', 'p', 'h'), chunk));
    }
    // Sent after the chunk is restored, so the option is applied on top of the restored state.
    if (bypassSet)
        instance->Parameters().UpdateParameterNormalizedValue("MasterBypassID", bypass, AAX_eUpdateSource_Parameter);
    instance->Idle(0.0);
    const auto total = static_cast<std::int64_t>(std::llround(seconds * rate));
    struct
    {
        std::vector<float> left;
        std::vector<float> right;
    } take;
    take.left.reserve(static_cast<std::size_t>(total));
    take.right.reserve(static_cast<std::size_t>(total));
    std::size_t nextMidi = 0;
    std::size_t nextParam = 0;
    std::vector<MidiPacket> packets;
    for (std::int64_t position = 0; position < total; position += block) {
        const std::int64_t end = position + block;
        // Updates are applied whole blocks at a time: with 256 frames, one due at sample 300 takes
        // effect before the block that starts at 256.
        for (; nextParam < params.size() && params[nextParam].sample < end; ++nextParam)
            instance->Parameters().UpdateParameterNormalizedValue(params[nextParam].id.c_str(), params[nextParam].value,
                                                                  AAX_eUpdateSource_Parameter);
        packets.clear();
        for (; nextMidi < midi.size() && midi[nextMidi].sample < end; ++nextMidi) {
            MidiPacket packet = midi[nextMidi].packet;
            // MIDI keeps its exact place as an offset into the block: sample 300 in the block that
            // starts at 256 becomes frame 44.
            packet.frame = static_cast<std::uint32_t>(std::max<std::int64_t>(0, midi[nextMidi].sample - position));
            packets.push_back(packet);
        }
        instance->Process(block, packets);
        // The effect is handed a full block each time, but only what fits the requested length is
        // kept. For 96000 samples in blocks of 512, the last block starts at 95744 and gives 256
        // frames.
        const auto frames = static_cast<std::size_t>(std::min<std::int64_t>(block, total - position));
        take.left.insert(take.left.end(), instance->Output(0), instance->Output(0) + frames);
        take.right.insert(take.right.end(), instance->Output(1), instance->Output(1) + frames);
        // Passes the block's duration in milliseconds, about 5.33 for 256 frames at 48000 Hz.
        instance->Idle(1000.0 * block / rate);
    }
    double peak = 0.0;
    double sum = 0.0;
    std::size_t nonFinite = 0;
    for (const auto* channel : {&take.left, &take.right})
        for (float x : *channel) {
            // Non-finite samples are counted but kept out of peak and sum, as a single one would
            // spoil both figures.
            if (!std::isfinite(x)) {
                ++nonFinite;
                continue;
            }
            peak = std::max(peak, static_cast<double>(std::fabs(x)));
            sum += static_cast<double>(x) * x;
        }
    // The mean is taken over both channels together: a steady 0.5 in each gives 0.5. The lower
    // bound of 1 avoids dividing by zero when the length rounds to no samples.
    const double rms = std::sqrt(sum / std::max<std::size_t>(1, 2 * take.left.size()));
    std::printf("rendered\t%zu\t%.0f\t%d\n", take.left.size(), rate, block);
    std::printf("peak\t%.6f\n", peak);
    std::printf("rms\t%.6f\n", rms);
    std::printf("nonfinite\t%zu\n", nonFinite);
    std::printf("latency\t%d\n", instance->Latency());
    if (!saveChunk.empty()) {
        AAX_Result result = 0;
        // Taken after playing, so the chunk holds the state the render ended with.
        const std::vector<unsigned char> chunk = instance->SaveChunk(AAX_FourChar('Z', 'e', 'p', 'h'), result);
        std::ofstream out(saveChunk + ".tmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        // Closed before the stream is tested, because buffered bytes may fail to reach the file
        // only at this point.
        out.close();
        // The rename comes last and only if the chunk and the write succeeded, so a failure leaves
        // an existing file of that name as it was.
        const bool written = result == AAX_SUCCESS && out && std::rename((saveChunk + ".tmp").c_str(), saveChunk.c_str()) == 0;
        std::printf("save-chunk\t%d\t%zu\n", written ? 0 : 1, chunk.size());
    }
    std::string error;
    if (!Zeph::Demo::WriteStereoWav(wavPath, take.left, take.right, static_cast<int>(rate), error)) {
        std::printf("error\twav\t%s\n", error.c_str());
        return 1;
    }
    std::printf("wav\t%s\n", wavPath.c_str());
    // The WAV file is written even when samples were non-finite; the status alone marks the take
    // as bad.
    return nonFinite == 0 ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: zeph-bridge-host describe <module> [--no-descriptor]\n"
                         "       zeph-bridge-host params <module>\n"
                         "       zeph-bridge-host render <module> <out.wav> [rate] [block] [seconds] [options]\n"
                         "       zeph-bridge-host editor <module> [--screenshot F] [--probe X,Y] [--wait S] [--reopen N]\n");
    return 2;
}

} // namespace

// Opens the module, then runs one command on it. The module is a local here, so it outlives the
// instances that Params and Render create and release before they return.
int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    BridgeModule module;
    if (!module.Open(argv[2])) {
        std::printf("error\tmodule\t%s\n", module.Error().c_str());
        return 1;
    }
    // Render reads argv[3], hence its extra argument check; without an output path it falls
    // through to the usage text.
    int result = 2;
    if (command == "describe")
        result = Describe(module, !(argc > 3 && std::string(argv[3]) == "--no-descriptor"));
    else if (command == "params")
        result = Params(module);
    else if (command == "render" && argc >= 4)
        result = Render(module, argc, argv);
    else if (command == "editor")
        result = RunEditor(module, argc, argv);
    else
        return Usage();
    // Flushed while the module is still open, so the records are out before its destructor runs.
    std::fflush(stdout);
    return result;
}
