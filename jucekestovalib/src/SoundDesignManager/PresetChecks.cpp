/*
 * Judges a preset's metadata against fixed rules and tables handed in by the caller, and turns
 * breaches into findings in an error and a warning report. The capital rules work on text split at
 * spaces; the test and the correction share the split and the small-word list, so a change to
 * either affects both. The metadata check returns nothing: its results are the findings and the
 * trimmed comment. Spelling is judged word by word through a supplied checker.
 */
#include "jucekestovalib/src/SoundDesignManager/PresetChecks.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace {

// These are ASCII tests that no locale alters; a byte of an accented UTF-8 letter is neither upper
// nor lower, so a word starting with one is not flagged.
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Never yields an empty word, so callers may read word[0] unchecked: "a  b " gives "a" and "b".
// Tabs do not split.
std::vector<std::string> SplitAtSpaces(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The name rule's exempt forms: "wX", "d'", "'9", "(X", "(9".
bool IsExemptNameWord(const std::string& word)
{
    if (word.size() < 2)
        return false;
    const char a = word[0], b = word[1];
    return (a == 'w' && IsUpper(b)) || (a == 'd' && b == '\'') || (a == '\'' && IsDigit(b)) ||
           (a == '(' && (IsUpper(b) || IsDigit(b)));
}

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void Trim(std::string& text)
{
    static const char* const kSpace = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

} // namespace

const std::set<std::string>& SoundDesignerNames()
{
    // Placeholder names: the real list is deployment data kept with the release tools.
    static const std::set<std::string> names{
        "Kestova",       "User",          "Ada Brightwell", "Bram Okonkwo-Lee", "Cleo Marchetti", "Dario Fenwick",
        "Elin Sorvaag",  "Felix Arroway", "Greta Holmqvist", "Hugo Tancredi",  "Iris Valcourt",  "Jonas Pelletier",
        "Kaia Mbeki",    "Lior Castellan", "Mara Quenby",   "Nils Oberhain",   "Odile Ferrant",  "Pavel Ruzhin",
        "Quinn Adebayo", "Rosa Lindqvist", "Soren Maelk",   "Tamsin Grove",    "Ulla Brennick",  "Viktor Amsell",
        "Wren Calloway", "Xavi Montrel",  "Yara Delacort",  "Zeno Farrow",     "Bluefold Audio", "Northgate Sound Lab",
        "Quiet Engine Studio", "Tidewire Sounds",
    };
    return names;
}

const std::vector<std::string>& SmallWords()
{
    // Words are compared whole and by case, so "it)" needs its own entry beside "it": splitting at
    // spaces leaves the bracket on.
    static const std::vector<std::string> words{"and", "to",  "in", "of",  "is",  "as",  "at",  "a",    "an", "it", "of",
                                                "or",  "on",  "the", "&",  "n",   "for", "into", "w",   "with", "m7",
                                                "m9",  "bpm", "la", "du",  "le",  "un",  "les", "des",  "ne", "de", "it)"};
    return words;
}

bool IsSmallWord(const std::string& word) { return Contains(SmallWords(), word); }

bool IsFreeStart(char c) { return IsDigit(c) || c == '\'' || c == '"'; }

std::string PresetLabel(const PresetDataId& identity)
{
    return GetInstrumentFullName(static_cast<unsigned>(identity.mInstrumentId)) + "/" +
           (identity.mIsFactory ? "Factory" : "User") + "/" + identity.mPackName + "/" + identity.mName;
}

bool HasLowerCaseWord(const std::string& text, bool packRule)
{
    for (const std::string& word : SplitAtSpaces(text)) {
        // With packRule off, "Bass wTail" passes as a name thanks to the exempt form; as a pack
        // name it is flagged for "wTail".
        if (IsSmallWord(word) || IsFreeStart(word[0]) || (!packRule && IsExemptNameWord(word)))
            continue;
        if (IsLower(word[0]))
            return true;
    }
    return false;
}

bool CapitaliseWords(std::string& text)
{
    std::vector<std::string> words = SplitAtSpaces(text);
    bool changed = false;
    for (std::string& word : words) {
        if (IsSmallWord(word) || IsDigit(word[0]))
            continue;
        // A bracket is stepped over so the letter behind it is raised: "(soft" becomes "(Soft". A
        // lone "(" keeps position 0, as there is no second character.
        const std::size_t at = word[0] == '(' && word.size() > 1 ? 1 : 0;
        word[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[at])));
        changed = true;
    }
    if (!changed)
        return false;
    // Joining with single spaces also drops leading, trailing and repeated ones: " deep  bass"
    // becomes "Deep Bass".
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    text = joined;
    return true;
}

// Findings are raised in the order of the tests, and a breach does not stop the later ones. Empty
// acceptedTypes or types switch off their test, whereas an empty acceptedPacks rejects every pack.
void CheckPresetMetadata(ValidationReport& errors, ValidationReport& warnings, PresetData& preset,
                         const std::vector<std::string>& acceptedTypes, const TypeTable& types,
                         const CharacteristicTable& characteristics, const std::vector<std::string>& acceptedPacks,
                         std::int32_t index)
{
    PresetDataId& id = preset.mId;
    // Presets of instruments listed in InstrumentUpgrades() skip the whole check, so their comment
    // is not trimmed either.
    if (InstrumentUpgrades().count(id.mInstrumentId) != 0)
        return;
    const std::string label = PresetLabel(id);
    const auto error = [&](std::int32_t code, const std::string& text) { errors.AddIssue(code, text, preset, index); };

    if (!id.mIsFactory)
        error(kCodeFactory, label);
    if (id.mIsFavorite)
        error(kCodeFavorite, label);
    if (id.mInstrumentId == kInstrumentHostV5 && id.mMode == 0)
        error(kCodeHostMode, label);
    if (!acceptedTypes.empty() && !Contains(acceptedTypes, id.mType))
        error(kCodeType, "Invalid Type " + id.mType + " for file " + label);
    if (!types.empty()) {
        const auto type = types.find(id.mType);
        // An empty subtype is accepted for the type "Template" alone; a non-empty one must be
        // listed under its type. An unknown type gets no subtype finding here, as there is no list
        // to compare with.
        if (type == types.end())
            error(kCodeType, "Invalid Type " + id.mType + " for file " + label);
        else if (!(id.mSubtype.empty() ? id.mType == "Template" : Contains(type->second, id.mSubtype)))
            error(kCodeSubtype, "Invalid SubType " + id.mSubtype + " [Type:" + id.mType + "] for file " + label);
    }
    if (SoundDesignerNames().count(id.mSoundDesigner) == 0)
        error(kCodeDesigner, "Invalid Sound Designer " + id.mSoundDesigner + " for file " + label);
    // A preset named "Default" must be a bare template: type "Template", no subtype, no
    // characteristic values. The last test yields one error for each kind that has values.
    if (id.mName == "Default") {
        if (id.mType != "Template")
            error(kCodeType, "Expected Type:Template for file " + label);
        if (!id.mSubtype.empty())
            error(kCodeSubtype, "Expected empty Subtype for file " + label);
        for (const auto& [kind, values] : id.mCharacteristics)
            if (!values.empty())
                error(kCodeStyles, "Expected empty characs for file " + label);
    }
    if (!Contains(acceptedPacks, id.mPackName))
        error(kCodePack, id.mPackName + " for file " + label);
    for (const auto& [kind, values] : id.mCharacteristics) {
        // A kind missing from the table fails for each of its values, while a kind without values
        // passes even when unknown.
        const auto allowed = characteristics.find(kind);
        for (const std::string& value : values)
            if (allowed == characteristics.end() || !Contains(allowed->second, value))
                error(kCodeStyles, kind + "|" + value + " for file " + label);
    }

    // Trimming has to come before the length and last-character tests: "Warm pad. " would
    // otherwise seem to end without a full stop.
    Trim(id.mComment);
    const auto warning = [&](std::int32_t code) { warnings.AddIssue(code, label, preset, index); };
    const std::string& comment = id.mComment;
    // Empty and one-character comments count as missing and get this comment warning alone, which
    // also keeps back() and comment[0] below within bounds. "Fat." goes on to the other branch and
    // earns only the length warning.
    if (comment.size() < 2) {
        warning(kCodeNoComment);
    } else {
        if (comment.size() < 20)
            warning(kCodeCommentLength);
        const char last = comment.back();
        if (last != '.' && last != '?' && last != '!')
            warning(kCodeCommentEnd);
        if (!IsUpper(comment[0]) && !IsFreeStart(comment[0]))
            warning(kCodeCommentCapital);
    }

    const std::string& pack = id.mPackName;
    if (HasLowerCaseWord(pack, true))
        error(kCodePackCapitals, "Pack " + pack + " for file " + label);
    if (pack.find('_') != std::string::npos)
        error(kCodePackUnderscore, pack);
    // The limit counts bytes, so a two-byte UTF-8 letter uses two of the 22; a pack name of
    // exactly 22 passes.
    constexpr std::size_t kPackNameMax = 22;
    if (pack.size() > kPackNameMax)
        error(kCodePackLength, std::to_string(kPackNameMax) + "characters max");

    const std::string& name = id.mName;
    if (name.find("( ") != std::string::npos)
        error(kCodeOpenParenSpace, label);
    if (name.find(" )") != std::string::npos)
        error(kCodeCloseParenSpace, label);
    if (name.find('_') != std::string::npos)
        error(kCodeNameUnderscore, label);
    if (HasLowerCaseWord(name, false))
        error(kCodeNameCapitals, label);
}

bool FindSpellingErrors(std::istream& words, ISpellChecker& checker, std::string& text)
{
    static const std::string kTrailing = "?,;:!+&-;.";
    bool found = false;
    std::string word;
    while (words >> word) {
        // Extraction with >> never gives an empty word, so back() is valid; a lone "-" becomes
        // empty here and is skipped. Just one character goes: "pads.." is checked as "pads.".
        if (kTrailing.find(word.back()) != std::string::npos)
            word.pop_back();
        if (word.empty() || checker.IsCorrect(word))
            continue;
        // For "wrm pda." the added text may read "  wrm -> (warm), pda": two spaces open the list,
        // commas part the later words, and a word without suggestions stands alone.
        text += (found ? ", " : "  ") + word;
        found = true;
        const std::vector<std::string> suggestions = checker.Suggest(word);
        if (!suggestions.empty()) {
            text += " -> (";
            for (std::size_t i = 0; i < suggestions.size(); ++i)
                text += (i == 0 ? "" : ", ") + suggestions[i];
            text += ")";
        }
    }
    return found;
}

std::string GetPresetText(const PresetData& preset, const std::string& name)
{
    const auto found = preset.mStringValues.find(name);
    if (found == preset.mStringValues.end())
        return {};
    // Without a NUL, find gives npos and substr keeps the whole text.
    return found->second.substr(0, found->second.find('\0'));
}

float GetPresetValue(const PresetData& preset, const std::string& name)
{
    const auto found = preset.mValues.find(name);
    return found != preset.mValues.end() ? found->second : 0.0f;
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
