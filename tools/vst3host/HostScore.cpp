/*
 * Fills a Score from command-line specs, a MIDI file and a parameter script, and writes the demo
 * phrase out in the same two file formats. The Add and Read functions only append to the sequences
 * they are given, so several sources can be combined, and Finish() has to run after the last of
 * them to put the parameter changes in time order. Each of them answers false with a message in
 * `error`, and what was added before the failure stays in the score. The number parsers and Split
 * are shared, so both ways of giving a parameter obey the same limits.
 */
#include "HostScore.h"

#include "render/DemoPatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Zeph::HostTool {

namespace {

// A whole number in [min, max]; false for anything else.
bool ParseInt(const std::string& text, long min, long max, long& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // `end` stops at the first character that is not part of the number, so "12x" is refused.
    // Empty text needs its own test because `end` then already points at the terminator. `value`
    // is written only on success.
    if (text.empty() || *end != '\0' || parsed < min || parsed > max)
        return false;
    value = parsed;
    return true;
}

// A finite number in [min, max]; false for anything else.
bool ParseDouble(const std::string& text, double min, double max, double& value)
{
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod also reads "nan" and "inf". The range test is written as a negated "inside" because
    // both comparisons are false for NaN, which a plain "outside" test would let through.
    if (text.empty() || *end != '\0' || !(parsed >= min && parsed <= max))
        return false;
    value = parsed;
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::stringstream stream(text);
    std::string field;
    while (std::getline(stream, field, separator))
        fields.push_back(field);
    // getline gives no field after a trailing separator, so the empty one is added by hand: "a:b:"
    // yields "a", "b" and "". This lets a script line end in a tab with an empty text value and
    // still count four fields. Empty text yields no fields.
    if (!text.empty() && text.back() == separator)
        fields.emplace_back();
    return fields;
}

constexpr double kLongestScore = 3600.0; // seconds

} // namespace

void Score::Finish()
{
    midi.sort();
    // Pairing looks for a note-off later in the sequence than its note-on, so it must follow the
    // sort.
    midi.updateMatchedPairs();
    // Stability matters when changes share a time: two settings of one parameter at 0 s keep the
    // order they were added in, so the later one still comes last.
    std::stable_sort(parameters.begin(), parameters.end(),
                     [](const ParameterChange& a, const ParameterChange& b) { return a.seconds < b.seconds; });
}

bool AddNote(Score& score, const std::string& spec, std::string& error)
{
    const std::vector<std::string> fields = Split(spec, ':');
    long note = 0;
    long velocity = 0;
    double start = 0.0;
    double end = 0.0;
    // The fields are parsed only once their count is known to be four, as the short-circuit keeps
    // the indexing in range. "60:100:0.5:1.5" strikes note 60 at 0.5 s and ends it at 1.5 s; equal
    // times are refused.
    if (fields.size() != 4 || !ParseInt(fields[0], 0, 127, note) || !ParseInt(fields[1], 1, 127, velocity)
        || !ParseDouble(fields[2], 0.0, kLongestScore, start) || !ParseDouble(fields[3], 0.0, kLongestScore, end)
        || end <= start) {
        error = "a note is NOTE:VELOCITY:START:END (0-127, 1-127, seconds, END after START), got \"" + spec + "\"";
        return false;
    }
    score.midi.addEvent(juce::MidiMessage::noteOn(1, static_cast<int>(note), static_cast<juce::uint8>(velocity)), start);
    score.midi.addEvent(juce::MidiMessage::noteOff(1, static_cast<int>(note)), end);
    return true;
}

bool AddParameter(Score& score, const std::string& spec, bool normalized, std::string& error)
{
    // The first '=' splits the spec, so a title cannot contain one while a text value can.
    const auto equals = spec.find('=');
    if (equals == std::string::npos || equals == 0) {
        error = "a parameter setting is TITLE=VALUE[@SECONDS], got \"" + spec + "\"";
        return false;
    }
    ParameterChange change;
    change.title = spec.substr(0, equals);
    std::string value = spec.substr(equals + 1);
    // The last '@' starts the time: "Mix=0.5@2" sets 0.5 at 2 s, and without an '@' the change
    // stays at 0 s. A text value that itself contains '@' therefore needs a time after it, since
    // "Name=a@b" would try to read "b" as seconds.
    const auto at = value.rfind('@');
    if (at != std::string::npos) {
        if (!ParseDouble(value.substr(at + 1), 0.0, kLongestScore, change.seconds)) {
            error = "the time after '@' must be seconds from 0, got \"" + spec + "\"";
            return false;
        }
        value.resize(at);
    }
    change.isText = !normalized;
    if (normalized) {
        if (!ParseDouble(value, 0.0, 1.0, change.normalized)) {
            error = "a normalized value lies in 0..1, got \"" + spec + "\"";
            return false;
        }
    } else {
        change.text = value;
    }
    score.parameters.push_back(change);
    return true;
}

bool ReadMidiFile(Score& score, const std::string& path, std::string& error)
{
    juce::FileInputStream stream(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str())));
    juce::MidiFile file;
    if (!stream.openedOk() || !file.readFrom(stream)) {
        error = "cannot read the MIDI file " + path;
        return false;
    }
    juce::MidiMessageSequence tempos;
    file.findAllTempoEvents(tempos);
    if (tempos.getNumEvents() > 0) {
        // Only the first tempo is kept, for example 0.5 s per quarter note gives 120 beats per
        // minute. A file without a tempo event leaves the score's tempo as it was.
        const double secondsPerQuarter = tempos.getEventPointer(0)->message.getTempoSecondsPerQuarterNote();
        if (secondsPerQuarter > 0.0)
            score.tempo = 60.0 / secondsPerQuarter;
    }
    // This applies every tempo change in the file, so the note times stay right even where the
    // tempo differs from the one kept above. It must come before the events are copied, because
    // the score counts in seconds.
    file.convertTimestampTicksToSeconds();
    for (int track = 0; track < file.getNumTracks(); ++track) {
        const juce::MidiMessageSequence& events = *file.getTrack(track);
        for (int i = 0; i < events.getNumEvents(); ++i) {
            const juce::MidiMessage& message = events.getEventPointer(i)->message;
            // Meta events such as tempo and end of track have done their work by now. The tracks
            // merge into one sequence and the messages keep their channels.
            if (!message.isMetaEvent() && !message.isSysEx())
                score.midi.addEvent(message);
        }
    }
    return true;
}

bool ReadParameterScript(Score& score, const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the parameter script " + path;
        return false;
    }
    std::string line;
    // The count advances on skipped lines too, so an error names the line as a text editor shows
    // it.
    for (int number = 1; std::getline(in, line); ++number) {
        // getline leaves the carriage return of a CRLF file in place, where it would end up in the
        // value and make a normalized number fail to parse.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = Split(line, '\t');
        ParameterChange change;
        bool ok = fields.size() == 4 && ParseDouble(fields[0], 0.0, kLongestScore, change.seconds) && !fields[1].empty()
                  && (fields[2] == "text" || fields[2] == "norm");
        if (ok) {
            change.title = fields[1];
            change.isText = fields[2] == "text";
            if (change.isText)
                change.text = fields[3];
            else
                ok = ParseDouble(fields[3], 0.0, 1.0, change.normalized);
        }
        if (!ok) {
            error = path + ":" + std::to_string(number)
                    + ": expected SECONDS<TAB>TITLE<TAB>text|norm<TAB>VALUE (a normalized value in 0..1)";
            return false;
        }
        score.parameters.push_back(change);
    }
    return true;
}

bool WriteDemoScore(const std::string& midiPath, const std::string& scriptPath, double seconds, std::string& error)
{
    using Kind = Demo::PhraseEvent::Kind;
    constexpr int kTicksPerQuarter = 960;
    // At 120 beats per minute this would be 960 * 120 / 60 = 1920 ticks a second.
    const double ticksPerSecond = kTicksPerQuarter * Demo::kDemoTempo / 60.0;

    juce::MidiMessageSequence tempoTrack;
    // The tempo event takes microseconds per quarter note, so 120 beats per minute would be
    // 500000.
    tempoTrack.addEvent(juce::MidiMessage::tempoMetaEvent(static_cast<int>(std::lround(60.0e6 / Demo::kDemoTempo))), 0.0);
    tempoTrack.addEvent(juce::MidiMessage::timeSignatureMetaEvent(4, 4), 0.0);
    juce::MidiMessageSequence notes;
    std::ostringstream script;
    script << "# The demo's patch and phrase automation, by the plug-in's parameter titles.\n";
    // The patch goes in at time 0 ahead of the phrase, so a stable sort keeps it before automation
    // at the same time. Values without a title are left out because ReadParameterScript refuses an
    // empty one.
    for (const Demo::PatchValue& value : Demo::DemoPatch())
        if (!value.title.empty())
            script << "0\t" << value.title << "\tnorm\t" << value.normalized << "\n";
    double last = 0.0;
    for (const Demo::PhraseEvent& event : Demo::DemoPhrase(seconds, Demo::kDemoTempo, Demo::DemoTail(seconds))) {
        // MIDI files store whole ticks, so the notes are rounded here; the script keeps the
        // event's time in seconds.
        const double ticks = std::round(event.seconds * ticksPerSecond);
        last = std::max(last, ticks);
        if (event.kind == Kind::kNoteOn)
            notes.addEvent(juce::MidiMessage::noteOn(1, event.note, event.velocity), ticks);
        else if (event.kind == Kind::kNoteOff)
            notes.addEvent(juce::MidiMessage::noteOff(1, event.note), ticks);
        else if (!event.parameter.title.empty())
            script << event.seconds << "\t" << event.parameter.title << "\tnorm\t" << event.parameter.normalized << "\n";
    }
    // The file lasts the whole render, so a player knows its length.
    const double endTicks = std::max(last, std::round(seconds * ticksPerSecond));
    tempoTrack.addEvent(juce::MidiMessage::endOfTrack(), endTicks);
    notes.addEvent(juce::MidiMessage::endOfTrack(), endTicks);

    juce::MidiFile file;
    file.setTicksPerQuarterNote(kTicksPerQuarter);
    file.addTrack(tempoTrack);
    file.addTrack(notes);
    const juce::File midiFile = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(midiPath.c_str()));
    // The output stream would otherwise append to an existing file.
    midiFile.deleteFile();
    juce::FileOutputStream out(midiFile);
    if (!out.openedOk() || !file.writeTo(out)) {
        error = "cannot write the MIDI file " + midiPath;
        return false;
    }
    std::ofstream scriptOut(scriptPath);
    scriptOut << script.str();
    // A failed open is caught here as well, since writing to a failed stream leaves it failed. The
    // MIDI file has already been written by then and stays.
    if (!scriptOut) {
        error = "cannot write the parameter script " + scriptPath;
        return false;
    }
    return true;
}

} // namespace Zeph::HostTool
