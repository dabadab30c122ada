/*
 * Picks the character set and length limit for each restricted text field, tests a typed character
 * against such a rule, and checks whole texts against a character set.
 */
#include "jucekestovalib/src/Preset/PresetNaming.h"

namespace Kestova::JuceKestovaLib {

namespace {

// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes have the form 10xxxxxx, so "é" (two bytes) counts once and limits are
        // in characters.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

} // namespace

bool TypedTextRule::Accepts(std::string_view current, char32_t typed) const
{
    // The range test comes first because narrowing a larger code point to char could turn it into
    // an allowed letter: U+0141 would become 0x41, "A".
    if (typed >= 0x80 || mAllowed.find(static_cast<char>(typed)) == std::string::npos)
        return false;
    return mMaxLength == 0 || CharacterCount(current) < mMaxLength;
}

TypedTextRule GetTypedTextRule(PresetTextField field)
{
    const std::string names(PresetNameCharacters);
    switch (field) {
    case PresetTextField::PresetName:
        return {names, 32};
    case PresetTextField::PresetNameWithModified:
        // One more than PresetName, leaving room for the mark after a full 32-character name.
        return {names + "*", 33};
    case PresetTextField::SoundDesigner:
        return {names, 21};
    case PresetTextField::Pack:
        return {names, 22};
    case PresetTextField::Type:
        return {names, 20};
    case PresetTextField::Comment:
        return {names + std::string(PresetNameSeparators), 250};
    case PresetTextField::BrowserCombobox:
        return {names, 0};
    case PresetTextField::FilterValueItem:
        return {names, 16};
    case PresetTextField::EditableButton:
    case PresetTextField::PlaylistEntry:
    case PresetTextField::SearchBar:
        return {names, 32};
    case PresetTextField::ProjectName:
        return {names, 40};
    }
    return {names, 0};
}

// Compares byte by byte, so an ASCII set refuses accented text; empty text passes.
bool HoldsOnlyCharacters(std::string_view text, std::string_view allowed)
{
    for (const char c : text) {
        if (allowed.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib
