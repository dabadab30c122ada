// The console's command language with a recording target: the tokenizer (quotes, two spaces,
// escapes, a bad escape answered as an error), the argument counts, the exact help texts,
// completion, and the bytes the note, cc and midi commands hand to the stand-alone host.

#include "ipc/src/ConsoleCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Kestova::IPC;

// Stands in for the target that commands act on. Commands that act on a slot leave a line in
// calls, MIDI goes to sent, and the completion queries only echo their arguments, so a test can
// read from the output which query ran and with what.
class RecordingTarget : public ConsoleTarget
{
public:
    bool HasController() const override { return controller; }
    bool HasStandaloneHost() const override { return standalone; }
    // Each call adds its own entry, so comparing sent checks where one message ends and the next
    // begins, as well as the bytes.
    void SendMidi(const std::uint8_t* bytes, std::size_t size) override { sent.emplace_back(bytes, bytes + size); }
    std::string SetParam(int slot, const std::string& name, const std::string& value) override
    {
        // The slot number is part of the record: plain "set" arrives as set0 and "set2" as set2,
        // which is how the tests see that the suffix picked the right slot.
        calls.push_back("set" + std::to_string(slot) + "[" + name + "=" + value + "]");
        // The newline matters because the replies of one command are joined as they are: two pairs
        // in one "set" give "ok\nok\n".
        return "ok\n";
    }
    std::string GetParam(int slot, const std::string& name) override
    {
        calls.push_back("get" + std::to_string(slot) + "[" + name + "]");
        return name + "\n";
    }
    std::string LoadPreset(int slot, const std::string& preset, const std::string& bank, const std::string& instrument) override
    {
        // The bars keep empty arguments visible, so a skipped bank shows as "Mystic Pluck||Zeph V"
        // and cannot be confused with a shifted instrument.
        calls.push_back("load" + std::to_string(slot) + "[" + preset + "|" + bank + "|" + instrument + "]");
        return {};
    }
    // The completion queries are const and record nothing in calls; their return value is the only
    // trace they leave.
    std::string CompleteParamName(int slot, const std::string& prefix) override { return "names" + std::to_string(slot) + ":" + prefix; }
    std::string DescribeParamValue(int slot, const std::string& name) override { return "range" + std::to_string(slot) + ":" + name; }
    std::string CompletePresetName(const std::string& p, const std::string& b, const std::string& i) override
    {
        return "presets:" + p + "|" + b + "|" + i;
    }
    std::string CompleteBankName(const std::string& p, const std::string& b, const std::string& i) override
    {
        return "banks:" + p + "|" + b + "|" + i;
    }
    std::string CompleteInstrumentName(const std::string& p, const std::string& b, const std::string& i) override
    {
        return "instruments:" + p + "|" + b + "|" + i;
    }

    // Both hosts are present by default. A test clears one of these before running a command to
    // see the refusal.
    bool controller = true;
    bool standalone = true;
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<std::string> calls;
};

TEST(ConsoleCommands, TheTokenizerSplitsQuotesSpacesAndEscapes)
{
    struct Case
    {
        std::string line;
        bool ok;
        std::vector<std::string> words;
    };
    // A space ends a word, so two spaces inside a line give an empty word between them. Spaces at
    // the ends of a line that has words add none, yet a line of three spaces alone gives four
    // empty words. An empty pair of quotes is one empty word, while an empty line is no word at
    // all. A backslash keeps a space or a quote in the word and turns n into a newline.
    const std::vector<Case> cases = {
        {"get \"Filter Cutoff\"", true, {"get", "Filter Cutoff"}},
        {"  set  a 1  ", true, {"set", "", "a", "1"}},
        {"a\\ b c", true, {"a b", "c"}},
        {"say \\\"hi\\\" \\\\ x\\ny", true, {"say", "\"hi\"", "\\", "x\ny"}},
        {"\"\"", true, {""}},
        {"", true, {}},
        {"   ", true, {"", "", "", ""}},
        {"bad \\q", false, {}},
        {"ends with \\", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_EQ(TokenizeCommandLine(c.line, words, error), c.ok) << c.line;
        // The words are compared only on success; a failed line has to give a reason, whose exact
        // text is checked below through ExecuteCommandLine.
        if (c.ok)
            EXPECT_EQ(words, c.words) << c.line;
        else
            EXPECT_FALSE(error.empty()) << c.line;
    }
    RecordingTarget target;
    EXPECT_EQ(ExecuteCommandLine("get \\q", target), "Error: unknown escape sequence");
    EXPECT_EQ(ExecuteCommandLine("get x\\", target), "Error: cannot end with escape");
    // A line that fails to split is dropped whole, even though its first word names a valid
    // command.
    EXPECT_TRUE(target.calls.empty());
}

TEST(ConsoleCommands, ArgumentsAreCountedAndDispatchedToTheirSlots)
{
    struct Case
    {
        std::string line;
        std::string output;
        std::vector<std::string> calls;
    };
    const std::string setUsage = "Error: incorrect number of arguments in command 'set'.\nusage: set param value [param value ...] :";
    // The empty words of the tokenizer matter here. Three spaces name a command '' that is not
    // found, whereas an empty line is an empty command. In "set  a 1" the doubled space adds a
    // third argument, which breaks the param/value pairing and gives the usage text. The quoted
    // empty bank in the load2 case holds its place so that "Zeph V" stays the instrument.
    const std::vector<Case> cases = {
        {"", "Error: empty command", {}},
        {"   ", "Error: command '' not found. Type 'help' for a list of commands.", {}},
        {"play", "Error: command 'play' not found. Type 'help' for a list of commands.", {}},
        {"set", setUsage, {}},
        {"set a", setUsage, {}},
        {"set  a 1", setUsage, {}},
        {"set \"Filter Cutoff\" 0.25n Volume 3", "ok\nok\n", {"set0[Filter Cutoff=0.25n]", "set0[Volume=3]"}},
        {"set2 a 1", "ok\n", {"set2[a=1]"}},
        {"get", "Error: incorrect number of arguments in command 'get'.\nusage: get param [param ...] :", {}},
        {"get1 a b", "a\nb\n", {"get1[a]", "get1[b]"}},
        {"load", "Error: incorrect number of arguments in command 'load'.\nusage: load preset [bank] [instrument]", {}},
        {"load a b c d", "Error: incorrect number of arguments in command 'load'.\nusage: load preset [bank] [instrument]", {}},
        {"load2 \"Mystic Pluck\" \"\" \"Zeph V\"", "", {"load2[Mystic Pluck||Zeph V]"}},
    };
    for (const Case& c : cases) {
        // A new target for each case keeps the calls of one line out of the next comparison.
        RecordingTarget target;
        EXPECT_EQ(ExecuteCommandLine(c.line, target), c.output) << c.line;
        EXPECT_EQ(target.calls, c.calls) << c.line;
    }
    RecordingTarget none;
    none.controller = false;
    EXPECT_EQ(ExecuteCommandLine("get a", none), "Error: no access to controller.");
}

TEST(ConsoleCommands, TheHelpTextsAreExact)
{
    RecordingTarget target;
    const std::string general = ExecuteCommandLine("help", target);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // head of the list; the end is checked below, and the entries between are not compared.
    EXPECT_EQ(general.rfind("Available commands: (type 'help <command>' for more info)\n    cc channel number value [number value ...] :\n"
                            "        send one or more MIDI CCs on a channel.\n    get param [param ...] :\n",
                            0),
              0u)
        << general;
    const std::string last = "\n    set2 param value [param value ...] :\n        set a parameter's value in Part 2.";
    // Must stop the test here: with a shorter text the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GT(general.size(), last.size());
    EXPECT_EQ(general.substr(general.size() - last.size()), last) << general;
    EXPECT_EQ(ExecuteCommandLine("help help", target),
              "help [command] :\n    this help. Type 'help <command>' for more info on a specific commmand.\n");
    EXPECT_EQ(ExecuteCommandLine("help cc", target),
              "cc channel number value [number value ...] :\n    send one or more MIDI CCs on a channel.\n"
              "    channel: 0..15, number: 0..127, value: 0..127\n"
              "    This command accepts as many pairs number/value as you want.\n"
              "    Ex: cc 0 64 127 // activate Sustain\n"
              "    Ex: cc 0 74 64 71 0 // sets cc 74 to 64 and cc 71 to 0.\n"
              "    Ex: cc 1 74 64 71 0 // same thing on channel 1\n");
    const std::string note = "note on|off channel note velo [note velo ...] :\nnote off channel all :\n"
                             "    Press or release MIDI notes on a channel.\n    channel: 0..15, note: 0..127 or A0..C8, velo: 0..127\n";
    // Only the opening of this help is compared, so the text after the ranges is free to change
    // without failing here.
    EXPECT_EQ(ExecuteCommandLine("help note", target).substr(0, note.size()), note);
    EXPECT_NE(ExecuteCommandLine("help get2", target).find("    Ex: get2 Cutoff \"Master Volume\"\n"), std::string::npos);
    EXPECT_NE(ExecuteCommandLine("help midi", target).find("    Ex: midi f0 ... f7 // sysex \n"), std::string::npos);
    EXPECT_EQ(ExecuteCommandLine("help nothing", target), "Error: command 'nothing' not found. Type 'help' for a list of commands.");
}

TEST(ConsoleCommands, CompletionOffersCandidatesOnePerLine)
{
    struct Case
    {
        std::string line;
        std::string output;
    };
    // Sorted by name and without a newline at the end; a command added to the console has to be
    // added here too.
    const std::string all = "cc\nget\nget1\nget2\nhelp\nload\nload1\nload2\nmidi\nnote\nset\nset1\nset2";
    // The number after --complete is the index of the word being completed, with the command
    // itself as 0. It may be one past the last word, which completes an empty prefix: "get2
    // --complete 1" asks for names starting with nothing. For "set Cutoff", index 2 is the value,
    // so the range of Cutoff is described instead. Two words with index 5, a negative index, a
    // word or no index all give the internal error. Matching ignores case for "G", and "note x",
    // which fits neither choice, offers both.
    const std::vector<Case> cases = {
        {"s --complete 0", "set\nset1\nset2"},
        {"--complete 0", all},
        {"help --complete 1", all},
        {"help G --complete 1", "get\nget1\nget2"},
        {"cc 1 --complete 1", "1\n10\n11\n12\n13\n14\n15"},
        {"note o --complete 1", "on\noff"},
        {"note x --complete 1", "on\noff"},
        {"note on --complete 2", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15"},
        {"set1 Cut --complete 1", "names1:Cut"},
        {"set Cutoff --complete 2", "range0:Cutoff"},
        {"get2 --complete 1", "names2:"},
        {"load Myst --complete 1", "presets:Myst||"},
        {"load a b --complete 2", "banks:a|b|"},
        {"load a b c --complete 3", "instruments:a|b|c"},
        {"midi 90 --complete 1", ""},
        {"x --complete 1", ""},
        {"set a --complete", "Error: internal autocompletion error."},
        {"set a --complete 5", "Error: internal autocompletion error."},
        {"set a --complete -1", "Error: internal autocompletion error."},
        {"set a --complete one", "Error: internal autocompletion error."},
    };
    for (const Case& c : cases) {
        RecordingTarget target;
        EXPECT_EQ(ExecuteCommandLine(c.line, target), c.output) << c.line;
        // Asking for completion must not set, get or load anything.
        EXPECT_TRUE(target.calls.empty()) << c.line;
    }
}

TEST(ConsoleCommands, NoteCcAndMidiSendTheirBytesOrSayWhyNot)
{
    using Bytes = std::vector<std::vector<std::uint8_t>>;
    struct Case
    {
        std::string line;
        std::string output;
        Bytes sent;
    };
    const std::string noteUsage = "Error: incorrect number of arguments in command 'note'.\nusage:\n"
                                  "note on|off channel note velo [note velo ...] :\nnote off channel all :";
    // The channel goes into the low four bits of the status byte: note off on 15 is 0x80 + 15 =
    // 0x8F. Releasing all notes is controller 123 with value 0. A lower-case "c3" is not taken as
    // a note name and fails as a number. The midi command joins its hex digits before cutting them
    // into messages by status byte, so "b0007f C0 05" is a three-byte message and a two-byte one.
    // Messages go out as they are completed: in "c0 05 90 3c" the program change is already sent
    // when the short note is refused.
    const std::vector<Case> cases = {
        {"note on 0 C3 100", "", {{0x90, 60, 100}}},
        {"note on 0 G8 100", "", {{0x90, 127, 100}}},
        {"note on 0 C-2 1 60 127", "", {{0x90, 0, 1}, {0x90, 60, 127}}},
        {"note off 15 C3 0", "", {{0x8F, 60, 0}}},
        {"note off 3 all", "", {{0xB3, 123, 0}}},
        {"note on 3 all", "Error: can't use 'all' for note on. Only note off.", {}},
        {"note off 3 all x", noteUsage, {}},
        {"note on 0 c3 100", "Error: bad note/velo : invalid stoi argument", {}},
        {"note on 0 C3 128", "Error: bad note/velo : must be between 0 and 127.", {}},
        {"note on 0 C3 100 E3", noteUsage, {}},
        {"note on 16 C3 100", "Error: bad channel: must be between 0 and 15.", {}},
        {"note up 0 C3 100", "Error: expected 'on' or 'off' after 'note'", {}},
        {"note on 0", noteUsage, {}},
        {"cc 0 64 127", "", {{0xB0, 64, 127}}},
        {"cc 1 74 64 71 0", "", {{0xB1, 74, 64}, {0xB1, 71, 0}}},
        {"cc 0 64", "Error: incorrect number of arguments in command 'cc'.\nusage:\ncc channel number value [number value ...] :", {}},
        {"cc 0 64 99999999999", "Error: bad cc/value: stoi argument out of range", {}},
        {"midi 90 3c 40", "", {{0x90, 0x3C, 0x40}}},
        {"midi b0007f C0 05", "", {{0xB0, 0x00, 0x7F}, {0xC0, 0x05}}},
        {"midi f0 7e 01 f7", "", {{0xF0, 0x7E, 0x01, 0xF7}}},
        {"midi f0 7e 7f", "Error: Unfinished SysEx: missing F7.", {}},
        {"midi 3c", "Error: bad midi message : should start with a status byte", {}},
        {"midi 9", "Error: bad midi message size (should be even): 9", {}},
        {"midi 90 3c", "Error: bad midi message: length does not match status byte.", {}},
        {"midi 90 80 40", "Error: bad midi message: data bytes must be below 0x80.", {}},
        {"midi c0 05 90 3c", "Error: bad midi message: length does not match status byte.", {{0xC0, 0x05}}},
        {"midi zz", "Error: bad midi message: zz", {}},
        {"midi", "Error: empty midi message.", {}},
    };
    for (const Case& c : cases) {
        RecordingTarget target;
        EXPECT_EQ(ExecuteCommandLine(c.line, target), c.output) << c.line;
        EXPECT_EQ(target.sent, c.sent) << c.line;
    }
    // Each of these lines is valid and sends bytes in the cases above, so the missing stand-alone
    // host is the only reason left for the refusal.
    for (const char* line : {"note on 0 C3 100", "cc 0 64 127", "midi 90 3c 40"}) {
        RecordingTarget target;
        target.standalone = false;
        EXPECT_EQ(ExecuteCommandLine(line, target), "Error: midi commands only available in standalone.") << line;
        EXPECT_TRUE(target.sent.empty());
    }
    // The octave is the number divided by 12, less 2, and the remainder picks the note: 61 is 5 *
    // 12 + 1, so C# in octave 3, and 127 is 10 * 12 + 7, so G in octave 8.
    EXPECT_EQ(MidiNoteName(0), "C-2");
    EXPECT_EQ(MidiNoteName(24), "C0");
    EXPECT_EQ(MidiNoteName(61), "C#3");
    EXPECT_EQ(MidiNoteName(127), "G8");
}

} // namespace
