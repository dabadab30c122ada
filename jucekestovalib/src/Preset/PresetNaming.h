#pragma once

// The characters a typed preset name (and the other labels of the preset views) may hold, and
// the rule each restricted text field applies while the user types.

#include <cstddef>
#include <string>
#include <string_view>

namespace Kestova::JuceKestovaLib {

inline constexpr std::string_view PresetNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
inline constexpr std::string_view PresetNameSeparators = ",;:!?=<>#/\\\"";

// The restricted text fields of the preset views.
enum class PresetTextField
{
    PresetName,             // save dialog and info viewer
    PresetNameWithModified, // the info viewer's name followed by "*"
    SoundDesigner,
    Pack,
    Type,
    Comment,
    BrowserCombobox,  // before its owner sets a limit
    FilterValueItem,  // editable items of the filter value lists
    EditableButton,   // renamable buttons and the browser's filter items
    PlaylistEntry,    // 30 or 32 as the creating view gives; 32 here
    SearchBar,
    ProjectName,
};

struct TypedTextRule
{
    std::string mAllowed;
    std::size_t mMaxLength = 0; // characters; 0 = no limit

    // Whether a field holding `current` (UTF-8) takes the typed character (a code point).
    bool Accepts(std::string_view current, char32_t typed) const;
};

TypedTextRule GetTypedTextRule(PresetTextField field);

// Whether every character of `text` is one of `allowed` (the name check of saved
// configurations uses PresetNameCharacters).
bool HoldsOnlyCharacters(std::string_view text, std::string_view allowed);

} // namespace Kestova::JuceKestovaLib
