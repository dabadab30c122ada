/*
 * Parses a console line and carries it out, or lists candidates for one of its words.
 * ExecuteCommandLine tokenizes the line, takes out the completion marker, checks the command
 * against the static table and then branches by name. Parameter and preset commands pass their
 * words to the target, while the MIDI commands build a byte vector that SendMidiBytes splits,
 * checks and sends. Results and failures travel back as plain strings, and an empty string from
 * the MIDI path means success.
 */
#include "ipc/src/ConsoleCommands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <string_view>

namespace Kestova::IPC {

namespace {

// Help prints usage, brief and details in that order; argument count errors quote usage too.
// Details bring their own indentation and line ends, and are empty for "help".
struct CommandInfo
{
    std::string usage;
    std::string brief;
    std::string details;
};

// The last line gets its newline too, so callers can append further lines directly.
std::string Lines(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines)
        text += std::string(line) + "\n";
    return text;
}

// The command word is a parameter because set, set1 and set2 share this text and differ only in
// their examples.
std::string SetDetails(const std::string& word)
{
    return Lines({"    By default, sets the mapped value.", "    If the values ends with a 'n', set the normalized value instead.",
                  "    This command accepts as many pairs name/value as you want."})
           + "    Ex: " + word + " Cutoff 1234.5\n" + "    Ex: " + word + " Cutoff 0.5n\n" + "    Ex: " + word
           + " Cutoff 0.5n \"Master Volume\" -6\n";
}

std::string GetDetails(const std::string& word)
{
    return Lines({"    This command accepts as many parameter names as you want.", "    Returns for each parameter on a separated line:",
                  "    name: mapped_value (normalized_value)"})
           + "    Ex: " + word + " Cutoff \n" + "    > Cutoff: 441.00 (0.4321)\n" + "    Ex: " + word + " Cutoff \"Master Volume\"\n"
           + "    > Cutoff: 441.00 (0.4321)\n" + "    > Master Volume: -6 (0.0000)\n";
}

std::string LoadDetails(const std::string& word)
{
    return Lines({"    Usually you can give only the preset name,", "    but for presets that have the same name,",
                  "    you will need to specify the instrument and/or bank."})
           + "    Ex: " + word + " \"Mystic Pluck\" // instrument and bank are deduced\n" + "    Ex: " + word
           + " \"Mystic Pluck\" \"Factory\" \"Zeph V\"\n" + "    Ex: " + word + " \"Mystic Pluck\" \"\" \"Zeph V\" // the bank is deduced\n";
}

// Built once, on first use. The map's sorting gives help and name completion their alphabetical
// order. It also decides which commands exist: ExecuteCommandLine rejects names not found here,
// and treats a known name that none of its branches takes as "cc", so a new entry needs its own
// branch there.
const std::map<std::string, CommandInfo>& Commands()
{
    static const std::map<std::string, CommandInfo> commands = [] {
        std::map<std::string, CommandInfo> table;
        table["help"] = {"help [command] :", "this help. Type 'help <command>' for more info on a specific commmand.", ""};
        table["cc"] = {"cc channel number value [number value ...] :", "send one or more MIDI CCs on a channel.",
                       Lines({"    channel: 0..15, number: 0..127, value: 0..127",
                              "    This command accepts as many pairs number/value as you want.",
                              "    Ex: cc 0 64 127 // activate Sustain", "    Ex: cc 0 74 64 71 0 // sets cc 74 to 64 and cc 71 to 0.",
                              "    Ex: cc 1 74 64 71 0 // same thing on channel 1"})};
        table["note"] = {"note on|off channel note velo [note velo ...] :\nnote off channel all :",
                         "Press or release MIDI notes on a channel.",
                         Lines({"    channel: 0..15, note: 0..127 or A0..C8, velo: 0..127", "    Ex: note on 0 C3 100",
                                "    Ex: note on 0 60 100 // same as above", "    Ex: note on 0 C3 127 E3 127 G3 127",
                                "    Ex: note off 0 C3 0 E3 0 G3 0", "    Ex: note off 0 all // All Notes Off"})};
        table["midi"] = {"midi message :", "Send any kind of MIDI message.",
                         Lines({"    message : any list of hex digits. spaces are removed.",
                                "    See also the 'note' and 'cc' commands for simpler midi messages.",
                                "    Ex: midi 90 3c 40 // note on C3 velo 64", "    Ex: midi b0007f // CC 0 (mod wheel) to 127",
                                "    Ex: midi f0 ... f7 // sysex "})};
        const char* parts[] = {"", "1", "2"};
        const char* setBriefs[] = {"set a parameter's value in the main slot.", "set a parameter's value in Part 1.",
                                   "set a parameter's value in Part 2."};
        const char* getBriefs[] = {"get a parameter's value in the main slot.", "get a parameter's value in Part 1.",
                                   "get a parameter's value in Part 2."};
        const char* loadBriefs[] = {"load a preset in the main slot.", "load a preset in Part 1.", "load a preset in Part 2."};
        // Yields set, set1, set2 and likewise for get and load; SlotOf later reads the slot back
        // from that last digit.
        for (int k = 0; k < 3; ++k) {
            const std::string set = std::string("set") + parts[k];
            const std::string get = std::string("get") + parts[k];
            const std::string load = std::string("load") + parts[k];
            table[set] = {set + " param value [param value ...] :", setBriefs[k], SetDetails(set)};
            table[get] = {get + " param [param ...] :", getBriefs[k], GetDetails(get)};
            table[load] = {load + " preset [bank] [instrument] :", loadBriefs[k], LoadDetails(load)};
        }
        return table;
    }();
    return commands;
}

// Newlines go between items only, so an empty list gives an empty string and the last candidate
// has no line end.
std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k)
        text += (k > 0 ? "\n" : "") + items[k];
    return text;
}

// The size test comes first because std::equal reads as many characters of the text as the prefix
// has. The casts matter because std::tolower is undefined for negative char values, which bytes
// above 0x7F can be.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size()
           && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
                  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
              });
}

// All candidates for an empty prefix or one that matches none; else those it begins.
std::string FilterCandidates(const std::string& prefix, const std::vector<std::string>& candidates)
{
    // Among the channels, "1" keeps 1 and 10 to 15, while "x" matches none and so brings back all
    // sixteen.
    std::vector<std::string> matching;
    for (const std::string& candidate : candidates)
        if (prefix.empty() || StartsWithNoCase(candidate, prefix))
            matching.push_back(candidate);
    return Join(matching.empty() ? candidates : matching);
}

std::vector<std::string> Channels()
{
    std::vector<std::string> channels;
    for (int k = 0; k < 16; ++k)
        channels.push_back(std::to_string(k));
    return channels;
}

// The word must be a key of the table, since at() throws for a missing one; callers pass the
// command after it was found there.
std::string WrongCount(const std::string& word)
{
    return "Error: incorrect number of arguments in command '" + word + "'.\nusage: " + Commands().at(word).usage;
}

// A decimal integer as the standard conversion reads it (blanks and a sign first, digits up to
// the first other character), then 0..min(maximum, 127); false with `error`.
bool ParseRangedInt(const std::string& text, int maximum, int& value, std::string& error)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // At least one digit is required, so "", "-" and "abc" stop here, whereas "64abc" goes on and
    // reads as 64.
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) {
        error = "invalid stoi argument";
        return false;
    }
    long long number = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        number = number * 10 + (text[at] - '0');
        // Testing after each digit keeps the number at INT_MAX or below before the next
        // multiplication, so even a very long digit string cannot overflow long long. The sign is
        // not applied yet, so "-2147483648" is reported as out of range here too.
        if (number > INT_MAX) {
            error = "stoi argument out of range";
            return false;
        }
    }
    if (negative)
        number = -number;
    const int top = std::min(maximum, 127);
    // With a maximum of 15, "15" passes and "16" gives "must be between 0 and 15."; "-1" fails as
    // well, but "-0" is accepted as 0.
    if (number < 0 || number > top) {
        error = "must be between 0 and " + std::to_string(top) + ".";
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// Gives the total length, status byte included, of the message starting at this position. The
// caller must have checked that the byte there is a status byte (0x80 or above). Zero is reserved
// for a SysEx without its end byte, and the length may reach past the vector for other messages,
// which the caller has to test.
std::size_t MessageLength(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    const std::uint8_t status = bytes[at];
    // Note, poly pressure and controller messages (0x80 to 0xBF) and pitch bend (0xE0 to 0xEF)
    // carry two data bytes.
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0))
        return 3;
    // The first test now leaves just 0xC0 to 0xDF, program change and channel pressure, with one
    // data byte.
    if (status < 0xE0 || status == 0xF1 || status == 0xF3)
        return 2;
    if (status == 0xF2)
        return 3;
    // SysEx has no fixed size: F0 7E 01 F7 is found to be 4 bytes long, with the closing F7
    // counted.
    if (status == 0xF0) {
        for (std::size_t end = at + 1; end < bytes.size(); ++end)
            if (bytes[end] == 0xF7)
                return end - at + 1;
        return 0;
    }
    return 1;
}

// Checks and sends one message at a time, so an error in a later message does not take back
// earlier ones: 90 3C 40 B0 sends the note and then reports a length error. Running status is not
// accepted; after 90 3C 40, a following 3E 40 fails for lack of a status byte.
std::string SendMidiBytes(const std::vector<std::uint8_t>& bytes, ConsoleTarget& target)
{
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes[at] < 0x80)
            return "Error: bad midi message : should start with a status byte";
        const std::size_t length = MessageLength(bytes, at);
        if (length == 0)
            return "Error: Unfinished SysEx: missing F7.";
        // Catches fixed-length messages cut short, before the loop below and the target read
        // beyond the vector.
        if (at + length > bytes.size())
            return "Error: bad midi message: length does not match status byte.";
        // Data bytes are below 0x80 (the status byte's table cannot tell otherwise).
        for (std::size_t k = at + 1; k < at + length; ++k)
            if (bytes[k] >= 0x80 && !(bytes[at] == 0xF0 && k + 1 == at + length))
                return "Error: bad midi message: data bytes must be below 0x80.";
        target.SendMidi(bytes.data() + at, length);
        at += length;
    }
    return {};
}

const char* kStandaloneOnly = "Error: midi commands only available in standalone.";

// Expects the hex digits of all words already joined without spaces. The text is taken by value
// because it is lowered in place, so the error messages quote it in lower case.
std::string MidiCommand(std::string text, ConsoleTarget& target)
{
    if (!target.HasStandaloneHost())
        return kStandaloneOnly;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (text.empty())
        return "Error: empty midi message.";
    if (text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return "Error: bad midi message: " + text;
    // Two digits make a byte, so an odd count would leave a half byte at the end.
    if (text.size() % 2 != 0)
        return "Error: bad midi message size (should be even): " + text;
    std::vector<std::uint8_t> bytes;
    // "903c40" becomes 0x90, 0x3C, 0x40. The conversion needs no error check, as the text holds
    // only hex digits and an even number of them.
    for (std::size_t k = 0; k < text.size(); k += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::strtoul(text.substr(k, 2).c_str(), nullptr, 16)));
    return SendMidiBytes(bytes, target);
}

std::string NoteCommand(const std::vector<std::string>& words, ConsoleTarget& target)
{
    if (!target.HasStandaloneHost())
        return kStandaloneOnly;
    const std::string wrong = "Error: incorrect number of arguments in command 'note'.\nusage:\n" + Commands().at("note").usage;
    // Four words are the shortest valid form, "note off 0 all"; forms with note and velocity are
    // counted again further down.
    if (words.size() < 4)
        return wrong;
    std::uint8_t status = 0;
    if (words[1] == "on")
        status = 0x90;
    else if (words[1] == "off")
        status = 0x80;
    else
        return "Error: expected 'on' or 'off' after 'note'";
    int channel = 0;
    std::string error;
    if (!ParseRangedInt(words[2], 15, channel, error))
        return "Error: bad channel: " + error;
    if (words[3] == "all") {
        if (status == 0x90)
            return "Error: can't use 'all' for note on. Only note off.";
        if (words.size() > 4)
            return wrong;
        // Controller 123 with value 0 is the MIDI All Notes Off message; on channel 2 the bytes
        // are B2 7B 00.
        return SendMidiBytes({static_cast<std::uint8_t>(0xB0 + channel), 123, 0}, target);
    }
    // Three leading words plus pairs make an odd count: "note on 0 C3 100" has 5 words, and a
    // second pair makes 7.
    if (words.size() < 5 || words.size() % 2 == 0)
        return wrong;
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 3; k + 1 < words.size(); k += 2) {
        // Names are tried before numbers. The comparison is exact, so "C3" finds 60, while "60"
        // equals no name and is left to the number parser.
        int note = -1;
        for (int n = 0; n < 128 && note < 0; ++n)
            if (MidiNoteName(n) == words[k])
                note = n;
        int velocity = 0;
        // The parser runs on the note only when no name matched, and the message carries the
        // reason of whichever value failed.
        if ((note < 0 && !ParseRangedInt(words[k], 127, note, error)) || !ParseRangedInt(words[k + 1], 127, velocity, error))
            return "Error: bad note/velo : " + error;
        // The bytes are only collected here and sent after the loop, so one bad pair keeps the
        // whole command from sending. The channel is at most 15 and fills just the low half of the
        // status byte: note on for channel 3 is 0x93.
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(status + channel), static_cast<std::uint8_t>(note),
                                   static_cast<std::uint8_t>(velocity)});
    }
    return SendMidiBytes(bytes, target);
}

std::string CcCommand(const std::vector<std::string>& words, ConsoleTarget& target)
{
    if (!target.HasStandaloneHost())
        return kStandaloneOnly;
    // Two leading words plus pairs make an even count, at least 4.
    if (words.size() < 4 || words.size() % 2 != 0)
        return "Error: incorrect number of arguments in command 'cc'.\nusage:\n" + Commands().at("cc").usage;
    int channel = 0;
    std::string error;
    if (!ParseRangedInt(words[1], 15, channel, error))
        return "Error: bad channel: " + error;
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 2; k + 1 < words.size(); k += 2) {
        int number = 0;
        int value = 0;
        if (!ParseRangedInt(words[k], 127, number, error) || !ParseRangedInt(words[k + 1], 127, value, error))
            return "Error: bad cc/value: " + error;
        // "cc 0 74 64 71 0" collects B0 4A 40 and B0 47 00, one full message per pair, and sends
        // them once every pair has parsed.
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(0xB0 + channel), static_cast<std::uint8_t>(number),
                                   static_cast<std::uint8_t>(value)});
    }
    return SendMidiBytes(bytes, target);
}

// The word must not be empty, because back() needs a character; callers pass known set, get or
// load names. "set2" gives 2 and plain "set" gives 0, the main slot.
int SlotOf(const std::string& word)
{
    const char last = word.back();
    return last == '1' ? 1 : last == '2' ? 2 : 0;
}

} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Notes outside 0 to 127 are clamped to the nearest end instead of indexing beyond
// the array.
const std::string& MidiNoteName(int note)
{
    static const std::array<std::string, 128> names = [] {
        static const char* pitches[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        std::array<std::string, 128> table;
        // Note 60 gives "C" and 60 / 12 - 2 = 3, hence "C3"; note 127 gives pitch 7, "G", and
        // octave 8.
        for (int n = 0; n < 128; ++n)
            table[static_cast<std::size_t>(n)] = pitches[n % 12] + std::to_string(n / 12 - 2);
        return table;
    }();
    return names[static_cast<std::size_t>(std::clamp(note, 0, 127))];
}

// Clears the words first, and on failure may leave those read before the bad escape, so callers
// should use them only when this returns true. An empty line succeeds with no words.
bool TokenizeCommandLine(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    words.clear();
    std::string text = line;
    if (text.find_first_not_of(' ') != std::string::npos) {
        // Outer spaces would otherwise produce empty words at either end, as each unquoted space
        // closes a word.
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
    }
    if (text.empty())
        return true;
    std::string word;
    bool quoted = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\\') {
            if (k + 1 == text.size()) {
                error = "cannot end with escape";
                return false;
            }
            // Moving the index on takes the escaped character out of the normal tests, so \" adds
            // a quote without toggling the quoted state, and an escaped space does not end the
            // word.
            const char next = text[++k];
            if (next == 'n')
                word += '\n';
            else if (next == '"' || next == ' ' || next == '\\')
                word += next;
            else {
                error = "unknown escape sequence";
                return false;
            }
        } else if (c == '"') {
            // Quotes change only how spaces are treated and do not end a word: a"b c"d is the
            // single word ab cd.
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // No space follows the last word, so it is added here. It is added even when empty, which lets
    // a final "" count as an argument.
    words.push_back(word);
    return true;
}

std::string CommandHelp(const std::string& command)
{
    const auto& commands = Commands();
    if (command.empty()) {
        std::string text = "Available commands: (type 'help <command>' for more info)\n    ";
        bool first = true;
        // The separator carries the indentation for the next usage line; the first entry takes its
        // indentation from the heading.
        for (const auto& [name, info] : commands) {
            text += (first ? "" : "\n    ") + info.usage + "\n        " + info.brief;
            first = false;
        }
        return text;
    }
    const auto found = commands.find(command);
    if (found == commands.end())
        return "Error: command '" + command + "' not found. Type 'help' for a list of commands.";
    return found->second.usage + "\n    " + found->second.brief + "\n" + found->second.details;
}

// The order of the checks matters: completion of names and help come before the controller test
// and so work without a plug-in, and the branches by prefix rely on the command being known by
// then.
std::string ExecuteCommandLine(const std::string& line, ConsoleTarget& target)
{
    std::vector<std::string> words;
    std::string error;
    if (!TokenizeCommandLine(line, words, error))
        return "Error: " + error;
    if (words.empty())
        return "Error: empty command";
    // The completion marker and the index of the word to complete.
    long complete = -1;
    if (const auto marker = std::find(words.begin(), words.end(), "--complete"); marker != words.end()) {
        // The marker needs a word after it, which also guarantees that the erase of two elements
        // below stays within the vector.
        if (marker + 1 == words.end())
            return "Error: internal autocompletion error.";
        const std::string index = *(marker + 1);
        char* end = nullptr;
        complete = std::strtol(index.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "1x" leaves a remainder and is
        // refused, as is an empty index.
        if (index.empty() || end == nullptr || *end != 0)
            return "Error: internal autocompletion error.";
        words.erase(marker, marker + 2);
        // Tested after the marker and its index are gone. The index may equal the word count,
        // meaning a word not yet begun: "set --complete 1" leaves one word and asks for candidates
        // for an empty second one.
        if (complete < 0 || complete > static_cast<long>(words.size()))
            return "Error: internal autocompletion error.";
    }
    const bool completing = complete >= 0;
    // Words beyond the end read as empty, so the branches below can ask for optional arguments
    // without testing the count.
    const auto wordAt = [&](std::size_t k) { return k < words.size() ? words[k] : std::string(); };
    const std::string command = wordAt(0);
    // Word 0 is a command name, and so is the word after "help"; both are completed from the same
    // table.
    if (completing && (complete == 0 || (command == "help" && complete == 1))) {
        std::vector<std::string> names;
        const std::string prefix = wordAt(static_cast<std::size_t>(complete));
        for (const auto& [name, info] : Commands())
            if (StartsWithNoCase(name, prefix))
                names.push_back(name);
        return Join(names);
    }
    if (command == "help")
        return completing ? std::string() : CommandHelp(wordAt(1));
    const bool known = Commands().count(command) != 0;
    // A completion request gets an empty answer here, because its output is read as candidates and
    // an error text would look like one.
    if (!known)
        return completing ? std::string() : "Error: command '" + command + "' not found. Type 'help' for a list of commands.";
    // Completing "midi" is exempt since its answer is empty and needs nothing from the target.
    if (!target.HasController() && !(command == "midi" && completing))
        return "Error: no access to controller.";
    // Meaningful only while completing, and then at least 1 because index 0 was answered above;
    // the w - 1 below therefore cannot wrap around.
    const auto w = static_cast<std::size_t>(std::max(0L, complete));
    // Testing the prefix is enough: of the known commands, only set, set1 and set2 begin this way.
    if (command.rfind("set", 0) == 0) {
        const int slot = SlotOf(command);
        if (completing) {
            // Names stand at odd positions and values at even ones. In "set Cutoff 0.5 Volume",
            // word 3 completes a name, while word 2 describes the value of the parameter named in
            // word 1.
            if (w % 2 == 1)
                return target.CompleteParamName(slot, wordAt(w));
            return w > words.size() ? std::string() : target.DescribeParamValue(slot, wordAt(w - 1));
        }
        if (words.size() < 3 || words.size() % 2 == 0)
            return WrongCount(command);
        std::string output;
        // Pairs are applied in order and their outputs run together. The loop does not look at the
        // outputs, so a pair that the target answers with an error does not hold back the next.
        for (std::size_t k = 1; k + 1 < words.size(); k += 2)
            output += target.SetParam(slot, words[k], words[k + 1]);
        return output;
    }
    if (command.rfind("get", 0) == 0) {
        const int slot = SlotOf(command);
        if (completing)
            return target.CompleteParamName(slot, wordAt(w));
        if (words.size() < 2)
            return WrongCount(command);
        std::string output;
        for (std::size_t k = 1; k < words.size(); ++k)
            output += target.GetParam(slot, words[k]);
        return output;
    }
    if (command.rfind("load", 0) == 0) {
        if (completing) {
            // The target gets all three words whichever one is being completed, so it has the
            // other two to narrow the candidates with.
            if (w == 1)
                return target.CompletePresetName(wordAt(1), wordAt(2), wordAt(3));
            if (w == 2)
                return target.CompleteBankName(wordAt(1), wordAt(2), wordAt(3));
            if (w == 3)
                return target.CompleteInstrumentName(wordAt(1), wordAt(2), wordAt(3));
            return {};
        }
        if (words.size() < 2 || words.size() > 4)
            return "Error: incorrect number of arguments in command '" + command + "'.\nusage: " + command + " preset [bank] [instrument]";
        // An omitted bank or instrument arrives as an empty string, just like one typed as "".
        return target.LoadPreset(SlotOf(command), wordAt(1), wordAt(2), wordAt(3));
    }
    if (command == "midi") {
        if (completing)
            return {};
        // "midi 90 3c 40" and "midi 903c40" both end up as "903c40", so a byte may even be split
        // between words.
        std::string hex;
        for (std::size_t k = 1; k < words.size(); ++k)
            hex += words[k];
        return MidiCommand(hex, target);
    }
    if (command == "note") {
        if (!completing)
            return NoteCommand(words, target);
        if (w == 1)
            return FilterCandidates(wordAt(1), {"on", "off"});
        return w == 2 ? FilterCandidates(wordAt(2), Channels()) : std::string();
    }
    // cc
    if (!completing)
        return CcCommand(words, target);
    // Only the channel has candidates; controller numbers and values complete to nothing.
    return w == 1 ? FilterCandidates(wordAt(1), Channels()) : std::string();
}

} // namespace Kestova::IPC
