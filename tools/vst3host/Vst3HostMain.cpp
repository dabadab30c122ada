// zeph-vst3-host: a small real host on JUCE's own VST 3 hosting, used by the plug-in tests, the
// README's demo and developers. It scans a folder, instantiates what it finds, plays MIDI through
// it with parameter automation and writes a WAV file.
//
//   zeph-vst3-host scan <folder>                  one line per plug-in class found
//   zeph-vst3-host cycle <folder> <count>          create, play one block and destroy, count times
//   zeph-vst3-host render <where> <out.wav> [rate] [block] [seconds] [options]
//   zeph-vst3-host params <where>                  every parameter: index, title, value, text
//   zeph-vst3-host state <where> [options]          state round trip through the host's state calls
//   zeph-vst3-host write-demo <out.mid> <out.params> [seconds]
//   zeph-vst3-host editor <where> [--screenshot out.png] [--scale S] [options]
//
// <where> is a folder to scan or a .vst3 bundle. Lines are tab-separated "key<TAB>value..." records
// so tests can read them. Exit status: 0 done, 1 an error or a failed listening check, 2 bad usage.

#include "HostScore.h"
#include "PluginEditor.h"
#include "PluginLife.h"
#include "PluginRender.h"
#include "PluginState.h"

#include "render/DemoPatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Zeph::HostTool;

int Scan(const juce::String& folder)
{
    juce::VST3PluginFormat format;
    const auto found = FindPlugins(format, folder);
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
    const auto found = FindPlugins(format, folder);
    if (found.isEmpty()) {
        std::printf("error\tnothing found\n");
        return 1;
    }
    int created = 0;
    for (int round = 0; round < count; ++round) {
        auto instance = CreatePlugin(format, *found[0], 48000.0, 512);
        if (instance == nullptr)
            return 1;
        juce::AudioBuffer<float> buffer(std::max(2, instance->getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        buffer.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
        midi.addEvent(juce::MidiMessage::noteOff(1, 60), 256);
        instance->processBlock(buffer, midi);
        instance->releaseResources();
        instance.reset();
        ++created;
        std::printf("cycle\t%d\n", created);
    }
    std::printf("created\t%d\n", created);
    return 0;
}

int Params(const juce::String& where, const std::string& pluginName)
{
    juce::VST3PluginFormat format;
    const juce::PluginDescription* description = nullptr;
    const auto found = FindPlugins(format, where);
    description = ChoosePlugin(found, pluginName);
    if (description == nullptr)
        return 1;
    auto instance = CreatePlugin(format, *description, 48000.0, 512);
    if (instance == nullptr)
        return 1;
    const auto& parameters = instance->getParameters();
    for (int index = 0; index < parameters.size(); ++index) {
        const auto* parameter = parameters[index];
        std::printf("param\t%d\t%s\t%.6f\t%s\n", index, parameter->getName(256).toRawUTF8(),
                    static_cast<double>(parameter->getValue()), parameter->getCurrentValueAsText().toRawUTF8());
    }
    std::printf("count\t%d\n", parameters.size());
    instance->releaseResources();
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: zeph-vst3-host scan <folder>\n"
                 "       zeph-vst3-host cycle <folder> <count>\n"
                 "       zeph-vst3-host life <folder|bundle.vst3> <rounds>\n"
                 "       zeph-vst3-host render <folder|bundle.vst3> <out.wav> [rate] [block] [seconds] [options]\n"
                 "       zeph-vst3-host params <folder|bundle.vst3> [--plugin NAME]\n"
                 "       zeph-vst3-host state <folder|bundle.vst3> [--plugin NAME] [--seed N] [--save FILE]\n"
                 "       zeph-vst3-host write-demo <out.mid> <out.params> [seconds]\n"
                 "       zeph-vst3-host editor <folder|bundle.vst3> [--screenshot out.png] [--scale S] [options]\n"
                 "render options (without notes or a MIDI file it plays a C major chord for half the render):\n"
                 "  --note N:V:ON:OFF       a note on MIDI channel 1: number, velocity 1-127, start and end in s\n"
                 "  --midi FILE             the channel messages of a standard MIDI file (and its first tempo)\n"
                 "  --param TITLE=TEXT[@S]  set a parameter from its display text at S seconds (default 0)\n"
                 "  --param-norm TITLE=X[@S] the same with a normalized value in 0..1\n"
                 "  --params FILE           a parameter script: SECONDS<TAB>TITLE<TAB>text|norm<TAB>VALUE lines\n"
                 "  --tempo BPM             the host's tempo (default 120, or the MIDI file's)\n"
                 "  --plugin NAME           the plug-in class to play (default: the first found)\n"
                 "  --check                 run the listening checks; exit 1 when one fails\n"
                 "  --require-sound         with --check, a silent render fails too\n"
                 "  --offline               bounce as a host does offline (the plug-in runs in its offline mode)\n"
                 "  --pre-roll N            start processing N frames before the song (the transport rolls\n"
                 "                          from project sample -N); the take begins at the song's start;\n"
                 "                          A-B renders one take per pre-roll, each by a fresh instance,\n"
                 "                          into <out stem>-<pre-roll>.wav\n"
                 "  --load-state FILE       give the plug-in this state (from --save-state or state --save) first\n"
                 "  --save-state FILE       write the plug-in's state after playing\n"
                 "  --load-preset FILE      give the plug-in this preset file (its own archive) as its state first\n"
                 "  --save-preset FILE      write the plug-in's state as its own preset archive after playing\n"
                 "  --load-preset-at FILE@S give the plug-in this preset file as its state once the render\n"
                 "                          reaches S seconds (the render waits for it)\n"
                 "  --compare-display       after the state load, list parameters whose shown value differs\n"
                 "                          from the plug-in's own (\"display\" records)\n"
                 "  --wait-loads            after a block with a program change or a controller above 0, wait\n"
                 "                          until the plug-in told the host its values changed (\"load\" records)\n"
                 "  --compare-display-after after playing, list parameters whose shown value differs\n"
                 "  --store-get PACK        before playing, get the sound store's pack PACK (as its tile's\n"
                 "                          button does) and wait until it is installed (\"store\" records)\n"
                 "  --learn TITLE           arm the plug-in's MIDI learn on this parameter before playing;\n"
                 "                          the first controllers learned are waited for (\"learn\" records)\n"
                 "  --editor                play with the plug-in's editor open in a window (from before the\n"
                 "                          first block to after the last)\n"
                 "  --trace TITLE           after every block a \"trace\" record: the frames rendered and the\n"
                 "                          value the plug-in's controller holds (repeatable; slows the render)\n"
                 "editor options (the editor opens in a top-level window; records as in tools/vst3host/PluginEditor.h):\n"
                 "  --screenshot FILE       the window's pixels after the first frame, as PNG\n"
                 "  --final-shot FILE       the window's pixels after the last stage\n"
                 "  --scale S               the editor's content scale (1 = 100 %%)\n"
                 "  --probe X,Y             print the window pixel after each stage (repeatable)\n"
                 "  the steps below run in the order given, after the first frame; each waits until the window\n"
                 "  changes and settles (at most the change timeout) and prints the probes:\n"
                 "  --click X,Y[,FILE]      a left click at window pixel (X, Y) (FILE: the window's pixels after\n"
                 "                          it, as PNG)\n"
                 "  --right-click X,Y[,FILE] the same with the right button\n"
                 "  --drag X,Y,DX,DY        a left-button drag from window pixel (X, Y) by (DX, DY) pixels\n"
                 "  --drag X,Y,DY           the same, straight down by DY pixels (negative: up)\n"
                 "  --key KEYS[:down|:up]   keys by X keysym name or keycode (two or more digits), '+'\n"
                 "                          between keys held together (Control_L+z, Control_L+Shift_L+z,\n"
                 "                          KP_Add, Return, 50+38); pressed and\n"
                 "                          released, or only pressed, or only released\n"
                 "  --type TEXT             the text typed key by key\n"
                 "  --midi SECONDS:HEX      a MIDI message (B0074F; several joined by +, in one block) into the plug-in SECONDS after the step\n"
                 "                          before (the plug-in then plays in real time until the last step);\n"
                 "                          its probes read the window 150 ms after the message\n"
                 "  --automate TITLE=X      host automation of a parameter to normalized X (the last one is\n"
                 "                          reported)\n"
                 "  --report TITLE          print the parameter's value now (\"report\", n, title, normalized,\n"
                 "                          text)\n"
                 "  --opengl-state          after a settled frame, print the editor's OpenGL context (\"opengl\",\n"
                 "                          stage, samples, swap interval; \"software\" without one)\n"
                 "  --text NAME             print what the editor's widget NAME shows (\"text\", stage, name,\n"
                 "                          text with line breaks as \\n; an error when there is no such widget)\n"
                 "  --wait-text S:NAME=TEXT until the editor's widget NAME shows TEXT, at most S seconds\n"
                 "                          (\"wait-text\": stage, ms, met, the text last shown)\n"
                 "  --wait-text-change S:NAME  until NAME shows a text other than the one the last text or\n"
                 "                          wait-text record of it read (with none, any but an empty one),\n"
                 "                          at most S seconds (a \"wait-text\" record)\n"
                 "  --wait-held S:TITLE=X   until the plug-in's edit controller holds normalized X for the\n"
                 "                          parameter (TITLE!=X: any other value), at most S seconds\n"
                 "                          (\"held\": stage, ms, met, the value last held), then a settled frame\n"
                 "  --wait S                the message loop runs S seconds\n"
                 "  --wait-pixel X,Y,RRGGBB,TOL,S[,FILE]  until the window pixel at X,Y is within TOL of the\n"
                 "                          colour on each channel, at most S seconds (\"wait-pixel\": stage, ms,\n"
                 "                          met, colour); FILE keeps the window's pixels it ended with\n"
                 "  --wait-newer X,Y,W,H,N,S  until N pixels of that area differ (by more than 12 on a\n"
                 "                          channel) from the frame the step before ended on, at most S seconds (\"newer\": stage, ms, met, n)\n"
                 "  --idle-step S           the same, measured: the process's CPU and the drawing the\n"
                 "                          window got meanwhile (\"idle-step\" record)\n"
                 "  --wait-still S[,Q]      until the window got no drawing for Q seconds (0.8 unless given),\n"
                 "                          at most S seconds (\"still\": stage, ms, met, damage reports)\n"
                 "  --wait-window S         until one more top-level window (a menu) shows than when the\n"
                 "                          editor opened, at most S seconds: a click right after it lands\n"
                 "                          as soon as the window shows\n"
                 "  --wait-load S           until the plug-in reports a load (a preset's, a state's: the host\n"
                 "                          is asked to read every value again) since the step before began,\n"
                 "                          at most S seconds (\"load\": stage, ms, met), then a settled frame\n"
                 "  --shot FILE             the window's pixels now, as PNG\n"
                 "  --screen-shot FILE      the screen's pixels now (menus over the editor too), as PNG; its\n"
                 "                          probes read screen pixels\n"
                 "  --level VELOCITY        render a C4 struck at VELOCITY now and print its level\n"
                 "  --press X,Y / --lift X,Y  the left button pressed and held, released (anywhere)\n"
                 "  --move X,Y              the pointer moved there (a held button stays held)\n"
                 "  --tap X,Y               a left click whose press and release reach the window together\n"
                 "  --drop X,Y,PATH[;PATH]  the files dropped at (X, Y) through the X drag-and-drop protocol\n"
                 "                          (a touchpad's tap, or a click on a loop that lags behind)\n"
                 "  --record FILE           play live from the first step to the last; its output as WAV\n"
                 "  --console LINE          the command LINE sent to the plug-in's console, the host announced\n"
                 "                          as its stand-alone host first (\"console\": stage, reply; then\n"
                 "                          \"console-gesture\": stage, title, begins, performs, ends)\n"
                 "  --host-edits FILE       the values the host took meanwhile, as a --params script timed\n"
                 "                          by the live block each reached\n"
                 "  --settle-timeout S      how long a step waits for a settled frame (default 10; the older\n"
                 "                          name --change-timeout is the same)\n"
                 "  --settle-quiet S        the quiet span that settles a frame (default 0.15)\n"
                 "  --message-timeout S     how long a step waits for the message thread (default 30): then\n"
                 "                          a \"timeout\" record naming the step and exit status 4\n"
                 "  --drag-param TITLE      the parameter whose gestures (and, first drag, sound) drags report\n"
                 "  --watch-param TITLE     print the parameter's value after the editor opens and after each\n"
                 "                          step (\"param\" records; repeatable; --watch is the same)\n"
                 "  --load-state FILE       give the plug-in this state before its editor opens\n"
                 "  --set-state FILE        a step: give the plug-in this state now, its editor open (as a\n"
                 "                          host restoring a project does)\n"
                 "  --save-state FILE       write the plug-in's state after the last step\n"
                 "  --reopen N              close and reopen the editor N times\n"
                 "  --reference window      time an empty host window's first frame too\n"
                 "  --release open          at the end release the plug-in with its editor still open (the\n"
                 "                          window is kept) and list what is left in the host's event loop\n"
                 "  --idle S                the process's CPU while the open editor idles S seconds\n"
                 "  --plugin NAME           the plug-in class (default: the first found)\n"
                 "any command:\n"
                 "  --host-name NAME        the name the host gives the plug-in as its own (default: the\n"
                 "                          program's file name)\n");
    return 2;
}

// Parses `render`'s arguments after <where> and <out.wav>; false (message printed) on bad usage.
bool ParseRender(int argc, char** argv, RenderOptions& options, Score& score)
{
    int i = 4;
    // The positional rate, block and seconds come first and are optional.
    const char* positional[3] = {nullptr, nullptr, nullptr};
    for (int p = 0; p < 3 && i < argc && std::string(argv[i]).rfind("--", 0) != 0; ++p, ++i)
        positional[p] = argv[i];
    if (positional[0] != nullptr)
        options.rate = std::atof(positional[0]);
    if (positional[1] != nullptr)
        options.block = std::atoi(positional[1]);
    if (positional[2] != nullptr)
        options.seconds = std::atof(positional[2]);
    if (!(options.rate >= 8000.0 && options.rate <= 384000.0) || options.block < 1 || options.block > 65536
        || !(options.seconds > 0.0 && options.seconds <= 3600.0)) {
        std::fprintf(stderr, "zeph-vst3-host: rate 8000-384000 Hz, block 1-65536 frames, seconds up to 3600\n");
        return false;
    }
    std::string error;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (arg == "--check") {
            options.check = true;
        } else if (arg == "--require-sound") {
            options.requireSound = true;
        } else if (arg == "--offline") {
            options.offline = true;
        } else if (arg == "--note" && hasValue) {
            ok = AddNote(score, argv[++i], error);
            options.defaultChord = false;
        } else if (arg == "--midi" && hasValue) {
            ok = ReadMidiFile(score, argv[++i], error);
            options.defaultChord = false;
        } else if (arg == "--param" && hasValue) {
            ok = AddParameter(score, argv[++i], false, error);
        } else if (arg == "--param-norm" && hasValue) {
            ok = AddParameter(score, argv[++i], true, error);
        } else if (arg == "--params" && hasValue) {
            ok = ReadParameterScript(score, argv[++i], error);
        } else if (arg == "--tempo" && hasValue) {
            const double tempo = std::atof(argv[++i]);
            ok = tempo >= 10.0 && tempo <= 999.0;
            error = "the tempo lies in 10..999 beats per minute";
            options.tempo = tempo;
        } else if (arg == "--pre-roll" && hasValue) {
            int first = 0;
            int last = -1;
            const int read = std::sscanf(argv[++i], "%d-%d", &first, &last);
            ok = read >= 1 && first >= 0 && first <= 1 << 20 && (read == 1 || (last >= first && last - first < 1024));
            error = "--pre-roll takes N or A-B frames (0 to 1048576, at most 1024 takes)";
            options.preRoll = first;
            options.preRollLast = read == 2 ? last : -1;
        } else if (arg == "--plugin" && hasValue) {
            options.plugin = argv[++i];
        } else if (arg == "--load-state" && hasValue) {
            options.loadStatePath = argv[++i];
        } else if (arg == "--load-preset" && hasValue) {
            options.loadPresetPath = argv[++i];
        } else if (arg == "--load-preset-at" && hasValue) {
            const std::string value = argv[++i];
            const std::size_t at = value.rfind('@');
            options.laterPresetPath = at == std::string::npos ? std::string() : value.substr(0, at);
            options.laterPresetSeconds = at == std::string::npos ? -1.0 : std::atof(value.c_str() + at + 1);
            ok = !options.laterPresetPath.empty() && options.laterPresetSeconds >= 0.0;
            error = "--load-preset-at takes FILE@SECONDS";
        } else if (arg == "--save-preset" && hasValue) {
            options.savePresetPath = argv[++i];
        } else if (arg == "--save-state" && hasValue) {
            options.saveStatePath = argv[++i];
        } else if (arg == "--compare-display") {
            options.compareDisplay = true;
        } else if (arg == "--wait-loads") {
            options.waitForLoads = true;
        } else if (arg == "--store-get" && hasValue) {
            options.storePack = argv[++i];
        } else if (arg == "--compare-display-after") {
            options.compareDisplayAfter = true;
        } else if (arg == "--learn" && hasValue) {
            options.learnTitle = argv[++i];
        } else if (arg == "--trace" && hasValue) {
            options.traceTitles.push_back(argv[++i]);
        } else if (arg == "--editor") {
            options.withEditor = true;
        } else {
            ok = false;
            error = "unknown or incomplete option \"" + arg + "\"";
        }
        if (!ok) {
            std::fprintf(stderr, "zeph-vst3-host: %s\n", error.c_str());
            return false;
        }
    }
    if (options.defaultChord)
        for (int note : {60, 64, 67})
            AddNote(score, std::to_string(note) + ":100:0:" + std::to_string(options.seconds / 2.0), error);
    if (options.tempo <= 0.0)
        options.tempo = score.tempo.value_or(120.0);
    score.Finish();
    return true;
}

// Parses `editor`'s arguments after <where>; false on bad usage.
bool ParseEditor(int argc, char** argv, EditorOptions& options)
{
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--opengl-state") { // takes no value
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kOpenGLState;
            options.steps.push_back(step);
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (arg == "--screenshot") {
            options.screenshotPath = value;
        } else if (arg == "--final-shot") {
            options.finalShotPath = value;
        } else if (arg == "--scale") {
            options.scale = static_cast<float>(std::atof(value.c_str()));
            if (!(options.scale >= 0.25f && options.scale <= 4.0f))
                return false;
        } else if (arg == "--probe") {
            int x = 0;
            int y = 0;
            if (std::sscanf(value.c_str(), "%d,%d", &x, &y) != 2)
                return false;
            options.probes.emplace_back(x, y);
        } else if (arg == "--click" || arg == "--right-click") {
            EditorOptions::Step step;
            step.kind = arg == "--click" ? EditorOptions::Step::Kind::kClick : EditorOptions::Step::Kind::kRightClick;
            int used = 0;
            if (std::sscanf(value.c_str(), "%d,%d%n", &step.x, &step.y, &used) != 2)
                return false;
            if (value[static_cast<std::size_t>(used)] == ',')
                step.shotPath = value.substr(static_cast<std::size_t>(used) + 1);
            else if (value[static_cast<std::size_t>(used)] != 0)
                return false;
            options.steps.push_back(step);
        } else if (arg == "--press" || arg == "--lift" || arg == "--move" || arg == "--tap") {
            EditorOptions::Step step;
            step.kind = arg == "--press"     ? EditorOptions::Step::Kind::kPress
                        : arg == "--lift"    ? EditorOptions::Step::Kind::kRelease
                        : arg == "--tap"     ? EditorOptions::Step::Kind::kTap
                                             : EditorOptions::Step::Kind::kMove;
            int used = 0;
            if (std::sscanf(value.c_str(), "%d,%d%n", &step.x, &step.y, &used) != 2 || value[static_cast<std::size_t>(used)] != 0)
                return false;
            options.steps.push_back(step);
        } else if (arg == "--drop") {
            // X,Y,PATH[;PATH...]
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kDrop;
            int used = 0;
            if (std::sscanf(value.c_str(), "%d,%d,%n", &step.x, &step.y, &used) != 2 || used == 0)
                return false;
            std::stringstream list(value.substr(static_cast<std::size_t>(used)));
            for (std::string path; std::getline(list, path, ';');)
                if (!path.empty())
                    step.paths.push_back(path);
            if (step.paths.empty())
                return false;
            options.steps.push_back(step);
        } else if (arg == "--record") {
            options.recordPath = value;
        } else if (arg == "--host-edits") {
            options.hostEditsPath = value;
        } else if (arg == "--automate") {
            const auto equals = value.rfind('=');
            if (equals == std::string::npos)
                return false;
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kAutomate;
            step.text = value.substr(0, equals);
            step.value = static_cast<float>(std::atof(value.c_str() + equals + 1));
            options.steps.push_back(step);
        } else if (arg == "--set-state") {
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kSetState;
            step.shotPath = value;
            options.steps.push_back(step);
        } else if (arg == "--console") {
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kConsole;
            step.text = value;
            options.steps.push_back(step);
        } else if (arg == "--report" || arg == "--text") {
            EditorOptions::Step step;
            step.kind = arg == "--report" ? EditorOptions::Step::Kind::kReport : EditorOptions::Step::Kind::kText;
            step.text = value;
            options.steps.push_back(step);
        } else if (arg == "--wait-text-change") {
            // SECONDS:NAME
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kWaitText;
            const auto colon = value.find(':');
            if (colon == std::string::npos || colon + 1 == value.size())
                return false;
            char* end = nullptr;
            step.delay = std::strtod(value.c_str(), &end);
            if (end != value.c_str() + colon || !(step.delay >= 0.0 && step.delay <= 600.0))
                return false;
            step.text = value.substr(colon + 1);
            options.steps.push_back(step);
        } else if (arg == "--wait-text") {
            // SECONDS:NAME=TEXT
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kWaitText;
            const auto colon = value.find(':');
            const auto equals = value.find('=', colon == std::string::npos ? 0 : colon);
            if (colon == std::string::npos || equals == std::string::npos || equals == colon + 1)
                return false;
            char* end = nullptr;
            step.delay = std::strtod(value.c_str(), &end);
            if (end != value.c_str() + colon || !(step.delay >= 0.0 && step.delay <= 600.0))
                return false;
            step.text = value.substr(colon + 1, equals - colon - 1);
            step.paths = {value.substr(equals + 1)};
            options.steps.push_back(step);
        } else if (arg == "--wait-held") {
            // SECONDS:TITLE=X or SECONDS:TITLE!=X
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kWaitHeld;
            const auto colon = value.find(':');
            const auto equals = value.rfind('=');
            if (colon == std::string::npos || equals == std::string::npos || equals <= colon + 1)
                return false;
            char* end = nullptr;
            step.delay = std::strtod(value.c_str(), &end);
            if (end != value.c_str() + colon || !(step.delay >= 0.0 && step.delay <= 600.0))
                return false;
            const bool other = value[equals - 1] == '!';
            step.keyAction = other ? 1 : 0;
            step.text = value.substr(colon + 1, equals - colon - 1 - (other ? 1 : 0));
            const double held = std::strtod(value.c_str() + equals + 1, &end);
            if (step.text.empty() || end == value.c_str() + equals + 1 || *end != 0 || !(held >= 0.0 && held <= 1.0))
                return false;
            step.value = static_cast<float>(held);
            options.steps.push_back(step);
        } else if (arg == "--drag") {
            // X,Y,DX,DY, or X,Y,DY for a vertical drag.
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kDrag;
            int a = 0;
            int b = 0;
            int c = 0;
            int d = 0;
            int used = 0;
            const int read = std::sscanf(value.c_str(), "%d,%d,%d%n,%d%n", &a, &b, &c, &used, &d, &used);
            if ((read != 3 && read != 4) || value[static_cast<std::size_t>(used)] != 0)
                return false;
            step.x = a;
            step.y = b;
            step.dx = read == 4 ? c : 0;
            step.dy = read == 4 ? d : c;
            options.steps.push_back(step);
        } else if (arg == "--key") {
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kKey;
            step.text = value;
            for (const auto& [suffix, action] : {std::pair<std::string, int>{":down", 1}, {":up", 2}})
                if (value.size() > suffix.size() && value.compare(value.size() - suffix.size(), suffix.size(), suffix) == 0) {
                    step.text = value.substr(0, value.size() - suffix.size());
                    step.keyAction = action;
                }
            options.steps.push_back(step);
        } else if (arg == "--type") {
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kType;
            step.text = value;
            options.steps.push_back(step);
        } else if (arg == "--midi") {
            // SECONDS:HEX, the hex bytes optionally separated by spaces or commas; several
            // messages joined by '+' reach one block together (a chord struck at once).
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kMidi;
            const auto colon = value.find(':');
            if (colon == std::string::npos)
                return false;
            char* end = nullptr;
            step.delay = std::strtod(value.c_str(), &end);
            if (end != value.c_str() + colon || !(step.delay >= 0.0 && step.delay <= 600.0))
                return false;
            std::string rest = value.substr(colon + 1) + "+";
            for (std::size_t plus; (plus = rest.find('+')) != std::string::npos; rest.erase(0, plus + 1)) {
                std::string digits;
                for (char c : rest.substr(0, plus))
                    if (c != ' ' && c != ',')
                        digits += c;
                if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 6
                    || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                    return false;
                std::vector<unsigned char> message;
                for (std::size_t k = 0; k < digits.size(); k += 2)
                    message.push_back(static_cast<unsigned char>(std::stoi(digits.substr(k, 2), nullptr, 16)));
                // A status byte first, data bytes under 0x80 after it.
                if (message[0] < 0x80
                    || std::any_of(message.begin() + 1, message.end(), [](unsigned char b) { return b >= 0x80; }))
                    return false;
                step.bytes.insert(step.bytes.end(), message.begin(), message.end());
                step.messageSizes.push_back(message.size());
            }
            if (step.messageSizes.size() > 16)
                return false;
            options.steps.push_back(step);
        } else if (arg == "--wait-pixel") {
            // X,Y,RRGGBB,TOLERANCE,SECONDS[,FILE]
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kWaitPixel;
            char colour[7] = {};
            int used = 0;
            if (std::sscanf(value.c_str(), "%d,%d,%6[0-9A-Fa-f],%d,%lf%n", &step.x, &step.y, colour, &step.velocity,
                            &step.delay, &used) != 5
                || (value[static_cast<std::size_t>(used)] != 0 && value[static_cast<std::size_t>(used)] != ',')
                || std::string(colour).size() != 6 || step.velocity < 0 || step.velocity > 255
                || !(step.delay >= 0.0 && step.delay <= 600.0))
                return false;
            if (value[static_cast<std::size_t>(used)] == ',')
                step.shotPath = value.substr(static_cast<std::size_t>(used) + 1);
            step.text = colour;
            options.steps.push_back(step);
        } else if (arg == "--wait-newer") {
            // X,Y,W,H,PIXELS,SECONDS
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kWaitNewer;
            int used = 0;
            if (std::sscanf(value.c_str(), "%d,%d,%d,%d,%d,%lf%n", &step.x, &step.y, &step.dx, &step.dy, &step.velocity,
                            &step.delay, &used) != 6
                || value[static_cast<std::size_t>(used)] != 0 || step.x < 0 || step.y < 0 || step.dx < 1 || step.dy < 1
                || step.velocity < 1 || step.velocity > step.dx * step.dy || !(step.delay >= 0.0 && step.delay <= 600.0))
                return false;
            options.steps.push_back(step);
        } else if (arg == "--wait" || arg == "--wait-window" || arg == "--idle-step" || arg == "--wait-load"
                   || arg == "--wait-still") {
            EditorOptions::Step step;
            step.kind = arg == "--wait"         ? EditorOptions::Step::Kind::kWait
                        : arg == "--idle-step"  ? EditorOptions::Step::Kind::kIdle
                        : arg == "--wait-load"  ? EditorOptions::Step::Kind::kWaitLoad
                        : arg == "--wait-still" ? EditorOptions::Step::Kind::kWaitStill
                                                : EditorOptions::Step::Kind::kWaitWindow;
            step.delay = std::atof(value.c_str());
            if (!(step.delay >= 0.0 && step.delay <= 600.0))
                return false;
            if (step.kind == EditorOptions::Step::Kind::kWaitStill) {
                // The quiet spell, after a comma (0.8 s unless given).
                const std::size_t comma = value.find(',');
                step.value = comma == std::string::npos ? 0.8f : static_cast<float>(std::atof(value.c_str() + comma + 1));
                if (!(step.value >= 0.05f && step.value <= 60.0f))
                    return false;
            }
            options.steps.push_back(step);
        } else if (arg == "--level") {
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kLevel;
            step.velocity = std::atoi(value.c_str());
            if (step.velocity < 1 || step.velocity > 127)
                return false;
            options.steps.push_back(step);
        } else if (arg == "--reopen-editor") {
            EditorOptions::Step step;
            step.kind = EditorOptions::Step::Kind::kReopenEditor;
            step.delay = std::atof(value.c_str());
            if (!(step.delay > 0.0 && step.delay <= 60.0))
                return false;
            options.steps.push_back(step);
        } else if (arg == "--shot" || arg == "--screen-shot") {
            EditorOptions::Step step;
            step.kind = arg == "--shot" ? EditorOptions::Step::Kind::kShot : EditorOptions::Step::Kind::kScreenShot;
            step.shotPath = value;
            options.steps.push_back(step);
        } else if (arg == "--change-timeout" || arg == "--settle-timeout") {
            options.settleTimeoutSeconds = std::atof(value.c_str());
            if (!(options.settleTimeoutSeconds >= 0.0 && options.settleTimeoutSeconds <= 60.0))
                return false;
        } else if (arg == "--settle-quiet") {
            options.settleQuietSeconds = std::atof(value.c_str());
            if (!(options.settleQuietSeconds >= 0.0 && options.settleQuietSeconds <= 5.0))
                return false;
        } else if (arg == "--message-timeout") {
            options.messageTimeoutSeconds = std::atof(value.c_str());
            if (!(options.messageTimeoutSeconds > 0.0 && options.messageTimeoutSeconds <= 600.0))
                return false;
        } else if (arg == "--drag-param") {
            options.dragTitle = value;
        } else if (arg == "--watch-param" || arg == "--watch") {
            options.watchTitles.push_back(value);
        } else if (arg == "--load-state") {
            options.loadStatePath = value;
        } else if (arg == "--save-state") {
            options.saveStatePath = value;
        } else if (arg == "--reopen") {
            options.reopen = std::atoi(value.c_str());
        } else if (arg == "--reference" && value == "window") {
            options.reference = true;
        } else if (arg == "--release" && value == "open") {
            options.releaseWithEditorOpen = true;
        } else if (arg == "--idle") {
            options.idleSeconds = std::atof(value.c_str());
        } else if (arg == "--plugin") {
            options.plugin = value;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

// JUCE's VST 3 hosting gives the plug-in the program's file name (its first argument, without
// the extension) as the host's name: a host that should name itself otherwise runs itself again
// under that name. False (message printed) on bad usage; returns only when no new name is asked.
bool RunUnderHostName(int argc, char** argv)
{
    std::vector<char*> arguments;
    std::string name;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string(argv[i]) == "--host-name" && i + 1 < argc) {
            name = argv[++i];
            continue;
        }
        arguments.push_back(argv[i]);
    }
    if (name.empty())
        return true;
    if (name.find('/') != std::string::npos || name.size() > 120) {
        std::fprintf(stderr, "zeph-vst3-host: a host name has no '/' and at most 120 bytes\n");
        return false;
    }
    // The extension is what JUCE takes off again, so that a name with dots keeps them all.
    std::string program = name + ".host";
    arguments[0] = program.data();
    arguments.push_back(nullptr);
    std::fflush(stdout);
    execv("/proc/self/exe", arguments.data());
    std::fprintf(stderr, "zeph-vst3-host: cannot run again as \"%s\"\n", name.c_str());
    return false;
}

int main(int argc, char** argv)
{
    // A line at a time, also into a pipe: a run stopped from outside keeps the records it printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!RunUnderHostName(argc, argv))
        return 2;
    if (argc < 3)
        return Usage();
    // The main thread is JUCE's message thread, as in a desktop host.
    juce::ScopedJuceInitialiser_GUI juce;
    const std::string command = argv[1];
    const juce::String where = juce::String::fromUTF8(argv[2]);
    int result = 2;
    if (command == "scan") {
        result = Scan(where);
    } else if (command == "cycle" && argc >= 4) {
        result = Cycle(where, std::atoi(argv[3]));
    } else if (command == "life" && argc >= 4) {
        result = Life(where, std::clamp(std::atoi(argv[3]), 1, 1000));
    } else if (command == "params") {
        result = Params(where, argc >= 5 && std::string(argv[3]) == "--plugin" ? argv[4] : "");
    } else if (command == "state") {
        StateOptions options;
        options.where = where;
        for (int i = 3; i + 1 < argc; i += 2) {
            const std::string arg = argv[i];
            if (arg == "--plugin")
                options.plugin = argv[i + 1];
            else if (arg == "--seed")
                options.seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
            else if (arg == "--save")
                options.savePath = argv[i + 1];
            else
                return Usage();
        }
        if (argc % 2 == 0)
            return Usage();
        result = StateRoundTrip(options);
    } else if (command == "render" && argc >= 4) {
        RenderOptions options;
        options.where = where;
        options.wavPath = argv[3];
        Score score;
        if (!ParseRender(argc, argv, options, score))
            return Usage();
        if (options.preRollLast < 0) {
            result = RenderScore(options, score);
        } else {
            const std::string wav = options.wavPath;
            const std::size_t dot = wav.rfind('.');
            const std::string stem = dot == std::string::npos ? wav : wav.substr(0, dot);
            result = 0;
            for (int frames = options.preRoll; frames <= options.preRollLast; ++frames) {
                RenderOptions take = options;
                take.preRoll = frames;
                take.wavPath = stem + "-" + std::to_string(frames) + ".wav";
                result = std::max(result, RenderScore(take, score));
            }
        }
    } else if (command == "editor") {
        EditorOptions options;
        options.where = where;
        if (!ParseEditor(argc, argv, options))
            return Usage();
        result = RunEditor(options);
    } else if (command == "write-demo" && argc >= 4) {
        const double seconds = argc > 4 ? std::atof(argv[4]) : 12.0;
        if (!(seconds >= 1.0 && seconds <= 600.0)) {
            std::fprintf(stderr, "zeph-vst3-host: the demo lasts 1 to 600 seconds\n");
            return Usage();
        }
        std::string error;
        result = WriteDemoScore(argv[2], argv[3], seconds, error) ? 0 : 1;
        if (result != 0)
            std::printf("error\tscore\t%s\n", error.c_str());
        else
            std::printf("score\t%s\t%s\t%.3f\t%.1f\n", argv[2], argv[3], seconds, Zeph::Demo::kDemoTempo);
    } else {
        return Usage();
    }
    std::fflush(stdout);
    return result;
}
