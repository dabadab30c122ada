// zeph-vst2-host: a VST 2 host on the command line (see docs/test-host.md).
//
//   zeph-vst2-host info   <module> [host options]
//   zeph-vst2-host render <module> <out.wav> [--note N:V:ON:OFF]... [--midi B0:7B:00@S]...
//                         [--param INDEX=X@S]... [--rate R] [--block B] [--seconds S] [host options]
//   (--midi: a raw message of two or three hex bytes at S seconds)
//   zeph-vst2-host chunk  <module> [--load FILE] [--save FILE] [host options]
//   zeph-vst2-host editor <module> --screenshot out.png [--drag X,Y,DY] [--reopen N] [host options]
//
// Host options: --entry VSTPluginMain|main|MAIN, --host-version N, --no-product, --product NAME,
// --vendor-callbacks, --callbacks (print every host callback the effect made, at the end),
// --offline (the host says it renders offline).

#include "Vst2Host.h"
#include "Vst2HostEditor.h"

#include "render/WavFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Zeph::Vst2Host;

namespace {

// The command line as parsed; the defaults hold for options not given. Empty `load`, `save` and
// `screenshot` mean that step is skipped.
struct Arguments
{
    std::string command;
    std::string module;
    std::string output;
    std::string entry = "VSTPluginMain";
    HostOptions host;
    bool printCallbacks = false;
    std::vector<Note> notes;
    std::vector<ParameterMove> moves;
    std::vector<RawMidi> midi;
    double rate = 48000.0;
    int block = 512;
    double seconds = 2.0;
    std::string load;
    std::string save;
    std::string screenshot;
    std::vector<std::array<int, 3>> drags;
    int reopen = 0;
};

int Usage()
{
    std::fprintf(stderr, "usage: zeph-vst2-host info|render|chunk|editor <module> ... (see docs/test-host.md)\n");
    return 2;
}

// False sends main to the usage text. The command's name is not checked here, and an option of
// another command is accepted and has no effect: `info` with --note parses the note and never
// plays it.
bool Parse(int argc, char** argv, Arguments& args)
{
    if (argc < 3)
        return false;
    args.command = argv[1];
    args.module = argv[2];
    int i = 3;
    if (args.command == "render") {
        if (argc < 4)
            return false;
        args.output = argv[i++];
    }
    for (; i < argc; ++i) {
        const std::string option = argv[i];
        // Moves `i` onto the value, so the loop doesn't read it as an option. At the end of the
        // line it gives an empty string, which makes --note, --midi, --param and --drag fail their
        // field counts.
        const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (option == "--entry")
            args.entry = next();
        else if (option == "--host-version")
            args.host.version = std::strtol(next().c_str(), nullptr, 10);
        else if (option == "--no-product")
            args.host.productString = false;
        else if (option == "--product")
            args.host.product = next();
        else if (option == "--vendor-callbacks")
            args.host.vendorCallbacks = true;
        else if (option == "--callbacks")
            args.printCallbacks = true;
        else if (option == "--offline")
            args.host.offline = true;
        else if (option == "--note") {
            Note note;
            // All four fields are needed: 60:100:0:1.5 is pitch 60 at velocity 100 from 0 to 1.5
            // s.
            if (std::sscanf(next().c_str(), "%d:%d:%lf:%lf", &note.pitch, &note.velocity, &note.on, &note.off) != 4)
                return false;
            args.notes.push_back(note);
        } else if (option == "--midi") {
            unsigned b0 = 0, b1 = 0, b2 = 0;
            RawMidi message;
            const std::string value = next();
            if (std::sscanf(value.c_str(), "%x:%x:%x@%lf", &b0, &b1, &b2, &message.at) != 4) {
                b2 = 0;
                if (std::sscanf(value.c_str(), "%x:%x@%lf", &b0, &b1, &message.at) != 3)
                    return false;
            }
            // Checked before the casts, which would cut 1FF to FF. The negated comparison also
            // turns away a time of "nan", which `at < 0.0` would let through.
            if (b0 > 0xFF || b1 > 0xFF || b2 > 0xFF || !(message.at >= 0.0))
                return false;
            message.bytes = {static_cast<std::uint8_t>(b0), static_cast<std::uint8_t>(b1), static_cast<std::uint8_t>(b2)};
            args.midi.push_back(message);
        } else if (option == "--param") {
            ParameterMove move;
            // The time is optional: 3=0.5 reads two fields and leaves `at` at 0, so the move is
            // made before the first block.
            if (std::sscanf(next().c_str(), "%d=%f@%lf", &move.index, &move.value, &move.at) < 2)
                return false;
            args.moves.push_back(move);
        } else if (option == "--rate")
            args.rate = std::strtod(next().c_str(), nullptr);
        else if (option == "--block")
            args.block = std::atoi(next().c_str());
        else if (option == "--seconds")
            args.seconds = std::strtod(next().c_str(), nullptr);
        else if (option == "--load")
            args.load = next();
        else if (option == "--save")
            args.save = next();
        else if (option == "--screenshot")
            args.screenshot = next();
        else if (option == "--drag") {
            std::array<int, 3> drag{};
            if (std::sscanf(next().c_str(), "%d,%d,%d", &drag[0], &drag[1], &drag[2]) != 3)
                return false;
            args.drags.push_back(drag);
        } else if (option == "--reopen")
            args.reopen = std::atoi(next().c_str());
        else
            return false;
    }
    return true;
}

// Prints one line of tab-separated fields for each call. Text follows the four fixed fields only
// for a capability query, and payload bytes only for a vendor call, so lines differ in length.
void PrintCallbacks(const Effect& effect)
{
    for (const Callback& call : effect.Callbacks()) {
        std::printf("callback\t%d\t%d\t%lld\t%g", call.opcode, call.index, static_cast<long long>(call.value),
                    static_cast<double>(call.opt));
        if (!call.text.empty())
            std::printf("\t%s", call.text.c_str());
        for (std::uint8_t byte : call.payload)
            std::printf("\t%02X", byte);
        std::printf("\n");
    }
}

// Works on an effect that was never started: the fields come straight from the record and the rest
// from dispatches made with the mains off. The reference into the record holds only until Close.
int Info(Effect& effect)
{
    const Vst2::Effect& record = *effect.Record();
    std::printf("magic\t%s\n", FourCharText(record.magic).c_str());
    std::printf("unique-id\t%s\t0x%08X\n", FourCharText(record.uniqueId).c_str(), static_cast<unsigned>(record.uniqueId));
    std::printf("flags\t0x%X\tsynth=%d\teditor=%d\tchunks=%d\treplacing=%d\n", static_cast<unsigned>(record.flags),
                (record.flags & Vst2::kFlagIsSynth) != 0, (record.flags & Vst2::kFlagHasEditor) != 0,
                (record.flags & Vst2::kFlagProgramChunks) != 0, (record.flags & Vst2::kFlagCanReplacing) != 0);
    std::printf("programs\t%d\nparameters\t%d\ninputs\t%d\noutputs\t%d\n", record.numPrograms, record.numParams,
                record.numInputs, record.numOutputs);
    std::printf("category\t%lld\n", static_cast<long long>(effect.Dispatch(Vst2::kOpGetPlugCategory)));
    std::printf("name\t%s\n", effect.Text(Vst2::kOpGetEffectName).c_str());
    std::printf("vendor\t%s\n", effect.Text(Vst2::kOpGetVendorString).c_str());
    std::printf("vst-version\t%lld\n", static_cast<long long>(effect.Dispatch(Vst2::kOpGetVstVersion)));
    return 0;
}

// Leaves the effect started, on failure too; main stops it. The file takes the first two channels,
// so an effect with a single output counts as a failed render and outputs past the second are
// dropped.
int Render(Effect& effect, const Arguments& args)
{
    effect.Start(args.rate, args.block);
    std::vector<std::vector<float>> output;
    if (!effect.Render(args.notes, args.moves, args.seconds, output, args.midi) || output.size() < 2) {
        std::fprintf(stderr, "the render failed\n");
        return 1;
    }
    std::string error;
    if (!Zeph::Demo::WriteStereoWav(args.output, output[0], output[1], static_cast<int>(args.rate), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("rendered\t%s\t%zu frames\n", args.output.c_str(), output[0].size());
    return 0;
}

// Loading comes before saving, so with both options the saved chunk is the state after the load. A
// refused load returns before anything is saved.
int Chunk(Effect& effect, const Arguments& args)
{
    if (!args.load.empty()) {
        std::ifstream in(args.load, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool taken = effect.SetChunk(bytes);
        std::printf("loaded\t%s\t%zu bytes\t%s\n", args.load.c_str(), bytes.size(), taken ? "taken" : "refused");
        if (!taken)
            return 1;
    }
    if (!args.save.empty()) {
        const std::vector<std::uint8_t> bytes = effect.GetChunk();
        std::ofstream out(args.save, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::printf("saved\t%s\t%zu bytes\n", args.save.c_str(), bytes.size());
        // The file has been created by now, so an effect that gives no chunk leaves an empty file
        // and exit code 1.
        if (bytes.empty())
            return 1;
    }
    return 0;
}

// Runs reopen + 1 rounds on one effect, each with a new window: --reopen 2 gives rounds 0, 1 and
// 2. Drags happen in round 0 and the screenshot in the last one, so without --reopen a single
// round does both, drags first. An early return closes the window through its destructor.
int Editor(Effect& effect, const Arguments& args)
{
    for (int round = 0; round <= args.reopen; ++round) {
        EditorWindow window;
        std::string error;
        if (!window.Open(effect, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        window.Idle(round == 0 ? 3.0 : 0.2);
        std::printf("editor\t%d\t%d\n", window.Width(), window.Height());
        if (round == 0) {
            for (const auto& drag : args.drags) {
                window.Drag(drag[0], drag[1], drag[2]);
                window.Idle(0.5);
            }
        }
        if (round == args.reopen && !args.screenshot.empty()) {
            int width = 0;
            int height = 0;
            std::vector<std::uint32_t> pixels;
            // A reopened editor may not have drawn its first frame yet on a busy machine: the
            // window shows one colour until it has (at most 5 s more).
            bool captured = window.Capture(width, height, pixels);
            // Ends as soon as one pixel differs from the first or a capture fails. If all 50 waits
            // pass, the one-colour picture is still written.
            for (int wait = 0; wait < 50 && captured && !pixels.empty()
                               && std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p == pixels[0]; });
                 ++wait) {
                window.Idle(0.1);
                captured = window.Capture(width, height, pixels);
            }
            if (!captured || !WritePng(pixels, width, height, args.screenshot)) {
                std::fprintf(stderr, "no screenshot\n");
                return 1;
            }
            std::printf("screenshot\t%s\n", args.screenshot.c_str());
        }
        window.Close();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!Parse(argc, argv, args))
        return Usage();
    // Declared before the effect and so destroyed after it, which keeps the plug-in's code loaded
    // for the effect's destructor.
    Module module;
    if (!module.Open(args.module)) {
        std::fprintf(stderr, "%s\n", module.Error().c_str());
        return 1;
    }
    Vst2::EntryFunction entry = module.Entry(args.entry);
    if (entry == nullptr) {
        std::fprintf(stderr, "the module has no entry %s\n", args.entry.c_str());
        return 1;
    }
    std::string error;
    std::unique_ptr<Effect> effect = Effect::Make(entry, args.host, error);
    if (effect == nullptr) {
        // An effect that was not made has its own exit code, 3, and its reason goes to standard
        // output, so a script can tell it from a failed load (1) or wrong usage (2).
        std::printf("no-effect\t%s\n", error.c_str());
        return 3;
    }
    // An unknown command is noticed only in the last branch below, after the module was loaded and
    // the effect made; the result then stays 2, as Usage returns.
    int result = 2;
    if (args.command == "info")
        result = Info(*effect);
    else if (args.command == "render")
        result = Render(*effect, args);
    else if (args.command == "chunk")
        result = Chunk(*effect, args);
    else if (args.command == "editor")
        result = Editor(*effect, args);
    else
        Usage();
    // Stopping before the printing puts callbacks made during the stop on the list. Those made
    // during kOpClose come too late for it. For commands that never started the effect, Stop does
    // nothing.
    effect->Stop();
    if (args.printCallbacks)
        PrintCallbacks(*effect);
    effect->Close();
    return result;
}
