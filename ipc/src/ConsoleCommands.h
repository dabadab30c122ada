#pragma once

// The console's command language: one command line in, its output text out (every failure an
// output beginning with "Error: "). The line is split into words (spaces separate, double quotes
// group, backslash escapes \n, \", \  and \\), the first word picks the command, and
// "--complete N" anywhere in the line asks for the candidates of word N instead (one per line).
// The MIDI commands (note, cc, midi) are built here and handed to the target as whole messages;
// what needs the plug-in (parameters, presets) the target answers. Message thread.

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::IPC {

// What the commands act on: the plug-in's controller and the stand-alone host it plays in.
class ConsoleTarget
{
public:
    virtual ~ConsoleTarget() = default;
    virtual bool HasController() const = 0;
    // A stand-alone host listens (MIDI commands work only then).
    virtual bool HasStandaloneHost() const = 0;
    // One whole MIDI message for the stand-alone host.
    virtual void SendMidi(const std::uint8_t* bytes, std::size_t size) = 0;
    // Slot 0 (main), 1 or 2 (parts); each answers its own output text.
    virtual std::string SetParam(int slot, const std::string& name, const std::string& value) = 0;
    virtual std::string GetParam(int slot, const std::string& name) = 0;
    virtual std::string LoadPreset(int slot, const std::string& preset, const std::string& bank, const std::string& instrument) = 0;
    virtual std::string CompleteParamName(int slot, const std::string& prefix) = 0;
    virtual std::string DescribeParamValue(int slot, const std::string& name) = 0;
    virtual std::string CompletePresetName(const std::string& preset, const std::string& bank, const std::string& instrument) = 0;
    virtual std::string CompleteBankName(const std::string& preset, const std::string& bank, const std::string& instrument) = 0;
    virtual std::string CompleteInstrumentName(const std::string& preset, const std::string& bank, const std::string& instrument) = 0;
};

// The words of a line; false with `error` ("unknown escape sequence", "cannot end with escape")
// for a malformed one.
bool TokenizeCommandLine(const std::string& line, std::vector<std::string>& words, std::string& error);

// The output of one command line.
std::string ExecuteCommandLine(const std::string& line, ConsoleTarget& target);

// The general help ("") or one command's.
std::string CommandHelp(const std::string& command);

// "C-2" (0) ... "G8" (127).
const std::string& MidiNoteName(int note);

} // namespace Kestova::IPC
