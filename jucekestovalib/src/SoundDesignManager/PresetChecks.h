#pragma once

// The template and metadata checks every preset passes whatever its instrument, the spelling
// check of free text, and the word rules the fixes share with them. The checks never write a
// file: they read a working copy and report into the two reports.

#include "jucekestovalib/src/SoundDesignManager/ValidationReport.h"

#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

// What answers whether a word is spelt right (Hunspell in the plug-in, a word list in tests).
class ISpellChecker
{
public:
    virtual ~ISpellChecker() = default;
    virtual bool IsCorrect(const std::string& word) = 0;
    virtual std::vector<std::string> Suggest(const std::string& word) = 0;
};

// The accepted sound-designer names (exact, case-sensitive).
const std::set<std::string>& SoundDesignerNames();
// Words that may begin in lower case in names and pack names, in their fixed order.
const std::vector<std::string>& SmallWords();
bool IsSmallWord(const std::string& word);
// Digits, the apostrophe and the double quote: a word or comment starting with one is exempt
// from the capital rules.
bool IsFreeStart(char c);

// The label of detail texts: "full name/Factory|User/pack/name".
std::string PresetLabel(const PresetDataId& identity);

// True when a word of the name breaks the capital rule (code 5); the pack rule (code 10) with
// `packRule` (no exempt forms there).
bool HasLowerCaseWord(const std::string& text, bool packRule);
// The fixes' capitalisation of words: false, text unchanged, when no word needed it.
bool CapitaliseWords(std::string& text);

using TypeTable = std::map<std::string, std::vector<std::string>>;
using CharacteristicTable = std::map<std::string, std::vector<std::string>>;

// The checks in their fixed order; trims the working copy's comment.
void CheckPresetMetadata(ValidationReport& errors, ValidationReport& warnings, PresetData& preset,
                         const std::vector<std::string>& acceptedTypes, const TypeTable& types,
                         const CharacteristicTable& characteristics, const std::vector<std::string>& acceptedPacks,
                         std::int32_t index);

// Spell-checks each word of the stream (one trailing punctuation character dropped), appending the
// misspelt words and suggestions to `text`; true when one was misspelt.
bool FindSpellingErrors(std::istream& words, ISpellChecker& checker, std::string& text);

// The preset's text entry cut at its first NUL byte; "" when missing.
std::string GetPresetText(const PresetData& preset, const std::string& name);
// The value stored under `name`; 0 when the preset has none (the preset is not changed).
float GetPresetValue(const PresetData& preset, const std::string& name);

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
