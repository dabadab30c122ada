#include "jucekestovalib/src/Preset/PresetNaming.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kestova::JuceKestovaLib;

TEST(PresetNaming, Constants)
{
    EXPECT_EQ(PresetNameCharacters.size(), 74u);
    EXPECT_EQ(PresetNameSeparators, ",;:!?=<>#/\\\"");
    EXPECT_TRUE(HoldsOnlyCharacters("My Pack (2) [v1] & Co's", PresetNameCharacters));
    EXPECT_FALSE(HoldsOnlyCharacters("a/b", PresetNameCharacters));
    EXPECT_FALSE(HoldsOnlyCharacters("Caf\xC3\xA9", PresetNameCharacters));
}

TEST(PresetNaming, RestrictedFieldsWhileTyping)
{
    struct Case
    {
        const char* name;
        PresetTextField field;
        std::string current;
        char32_t typed;
        bool accepted;
    };
    const std::string name32(32, 'a');
    const Case cases[] = {
        {"comma into a name", PresetTextField::PresetName, "Name", U',', false},
        {"comma into a comment", PresetTextField::Comment, "Text", U',', true},
        {"33rd character of a name", PresetTextField::PresetName, name32, U'b', false},
        {"32nd character of a name", PresetTextField::PresetName, std::string(31, 'a'), U'b', true},
        {"modified mark after 32", PresetTextField::PresetNameWithModified, name32, U'*', true},
        {"modified mark in a name", PresetTextField::PresetName, "x", U'*', false},
        {"accented letter", PresetTextField::Comment, "", U'\u00e9', false},
        {"accented letter in a search", PresetTextField::SearchBar, "", U'\u00e9', false},
        {"22nd designer character", PresetTextField::SoundDesigner, std::string(21, 'a'), U'a', false},
        {"no limit", PresetTextField::BrowserCombobox, std::string(500, 'a'), U'a', true},
        {"41st project character", PresetTextField::ProjectName, std::string(40, 'a'), U'a', false},
        {"counted in characters", PresetTextField::FilterValueItem, "aaaaaaaaaaaaaaa\xC3\xA9" /* 15 + one two-byte character */, U'a', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTypedTextRule(c.field).Accepts(c.current, c.typed), c.accepted) << c.name;
}
