/*
 * Keeps the table of named colours and the skins' style colours, and turns colour text from GUI
 * XML into colours. The constructor fills mColours from the built-in list, SetColour alters
 * entries, and the static GetColour reads them through the shared instance. AddSkin fills mSkins,
 * which GetSkinColour reads. XML values pass through ResolveColour, which tries the context's
 * constants before ParseColour. An unknown colour id falls back to red, whereas unknown skins,
 * unknown styles and malformed values throw.
 */
#include "jucekestovalib/src/graphics/KColour.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <cctype>
#include <stdexcept>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr const char* kSource = "KColour.cpp";

struct BuiltInColour
{
    const char* id;
    std::uint32_t argb;
};

// These ids are the complete key set of mColours, since nothing else inserts into it. A new id
// must be added here before SetColour accepts it.
constexpr BuiltInColour kBuiltInColours[] = {
    {"combobox-text", 0xFFFFFFFFu},
    {"combobox-bg", 0xFF050505u},
    {"popupmenu-bg", 0xFF2E3033u},
    {"popupmenu-active-bg", 0xFF2E3033u},
    {"popupmenu-text", 0xFFBCBCD1u},
    {"popupmenu-active-text", 0xFFF7F5FFu},
    // Transparent: a menu has no frame unless the skin gives it one.
    {"popupmenu-border", 0x00000000u},
    {"scrollbar-bg", 0x00FFFFFFu},
    {"scrollbar-thumb", 0xFF6B6B6Fu},
    {"label-passive", 0xFF7AACDEu},
    {"label-active-blue", 0xFFBFDFFFu},
    {"label-active-orange", 0xFFFF9900u},
    {"bg-darkblue", 0xFF0F1D2Au},
    {"vorel-darkgrey", 0xFF1A1A1Au},
    {"vorel-grey", 0xFFD1D1D1u},
    {"vorel-blue", 0xFF008FF7u},
    {"sc-default-text", 0xFF000000u},
    {"sc-hover", 0x00FFFFFFu},
    {"window-bg", 0xFF27272Du},
    {"window-title-text", 0xFFB3B3B3u},
    {"window-title-text-inactive", 0xFFB3B3B3u},
    {"window-title-bg", 0xFF111015u},
};

std::string AttributeTextOf(const XmlAttribute* attribute)
{
    // The length is passed explicitly so that the result does not depend on a terminating zero
    // after the value.
    return std::string(attribute->value(), attribute->value_size());
}

} // namespace

KColour::KColour()
{
    for (const auto& colour : kBuiltInColours)
        mColours.emplace(colour.id, juce::Colour(colour.argb));
}

juce::Colour KColour::GetColour(const std::string& colourId)
{
    // Static callers read the shared instance, so an earlier SetColour on that instance is visible
    // here.
    const KColour* table = GetInstance();
    const auto found = table->mColours.find(colourId);
    if (found != table->mColours.end())
        return found->second;
    KLOG_WHEN_ENABLED("gui", LOG_ERROR,
                      LogForms::Location{LogForms::SourceFileName(__FILE__), __LINE__,
                                         "Kestova::JuceKestovaLib::KColour::GetColour"},
                      "Colour ", colourId, " not found.");
    return juce::Colour(0xFFFF0000u);
}

void KColour::SetColour(const std::string& colourId, juce::Colour colour)
{
    const auto found = mColours.find(colourId);
    // find rather than operator[], so that a misspelt id is reported instead of quietly becoming a
    // new entry.
    if (found == mColours.end())
        throw CException("Colour " + colourId + " not defined.", "Kestova::JuceKestovaLib::KColour::SetColour",
                         __LINE__);
    found->second = colour;
}

void KColour::AddSkin(const XmlNode* skinNode, const DeclarativeUI::BuilderContext& context)
{
    const XmlAttribute* nameAttribute = xml_tools::FindAttribute(skinNode, "name");
    if (nameAttribute == nullptr)
        throw CException("Attribute (name) required not defined", kSource, __LINE__);
    const std::string skinName = AttributeTextOf(nameAttribute);
    for (const XmlNode* entry = skinNode->first_node("style"); entry != nullptr; entry = entry->next_sibling()) {
        const juce::Colour colour = GetColourFromAttribute(xml_tools::FindAttribute(entry, "color"), context);
        // A style without a name cannot be looked up; refuse it rather than store it under "".
        const XmlAttribute* styleName = xml_tools::FindAttribute(entry, "name");
        if (styleName == nullptr)
            throw CException("Skin " + skinName + ": Attribute (name) required not defined", kSource, __LINE__);
        // Styles are stored one by one: a throw on a later entry leaves the earlier ones in place,
        // and a repeated style name overwrites the colour. A skin without any style node gets no
        // entry, so GetSkinColour reports it as not existing.
        mSkins[skinName][AttributeTextOf(styleName)] = colour;
    }
}

juce::Colour KColour::GetSkinColour(const std::string& skinName, const std::string& styleName) const
{
    const auto skin = mSkins.find(skinName);
    if (skin == mSkins.end() || skin->second.empty())
        throw CException("This skin doesn't exist", kSource, __LINE__);
    const auto style = skin->second.find(styleName);
    if (style == skin->second.end())
        throw CException("This font style doesn't exist", kSource, __LINE__);
    return style->second;
}

juce::Colour KColour::ParseColour(const std::string& text)
{
    // White doubles as the "not found" answer of findColourForName, so a result of white proves
    // nothing and the text "white" gets its own test below.
    const juce::Colour white(0xFFFFFFFFu);
    const juce::Colour named = juce::Colours::findColourForName(juce::String(text), white);
    if (named != white)
        return named;
    if (text == "white")
        return white;
    std::size_t start = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        start = 2;
    // Only the characters after the optional prefix count: "0x1A1A1A" has 8 - 2 = 6 digits. The
    // length also decides below whether the value carries an alpha.
    const std::size_t digits = text.size() - start;
    if (digits != 6 && digits != 8)
        throw CException("Attribute color malformed " + text, kSource, __LINE__);
    // std::stoul reads as far as the characters are hexadecimal digits and throws
    // std::invalid_argument when there is none.
    const unsigned long number = std::stoul(text, nullptr, 16);
    const auto value = static_cast<std::uint32_t>(number);
    // Six digits carry no alpha and are made opaque: "1A1A1A" becomes 0xFF1A1A1A. Eight digits
    // keep theirs, so "801A1A1A" has alpha 0x80.
    if (digits == 6)
        return juce::Colour(0xFF000000u | (value & 0x00FFFFFFu));
    return juce::Colour(value);
}

juce::Colour KColour::ResolveColour(const DeclarativeUI::BuilderContext& context, const std::string& text)
{
    // Constants come before literals, so a colour constant named like a JUCE colour hides that
    // colour. The text as written is looked up first and the text with its string constants
    // replaced second.
    if (const auto constant = context.mColourConstants.find(text); constant != context.mColourConstants.end())
        return constant->second;
    const std::string substituted = DeclarativeUI::ReplaceAliases(text, context.mStringConstants);
    if (const auto constant = context.mColourConstants.find(substituted); constant != context.mColourConstants.end())
        return constant->second;
    // The catch takes in both the CException for a wrong length and the std::invalid_argument from
    // std::stoul. If the substituted text cannot be parsed either, that second exception reaches
    // the caller and carries the substituted text.
    try {
        return ParseColour(text);
    } catch (...) {
        return ParseColour(substituted);
    }
}

juce::Colour KColour::GetColourFromAttribute(const XmlAttribute* attribute,
                                             const DeclarativeUI::BuilderContext& context)
{
    if (attribute == nullptr)
        throw CException("Attribute color empty - should be tested before calling function", kSource, __LINE__);
    return ResolveColour(context, AttributeTextOf(attribute));
}

juce::Colour KColour::GetRequiredColourAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode,
                                                 const DeclarativeUI::BuilderContext& context,
                                                 const std::string& contextText)
{
    const XmlAttribute* attribute = DeclarativeUI::FindAttribute(name, node, styleNode);
    if (attribute == nullptr) {
        // A non-empty contextText is put in front, as in "panel: Attribute (color) required not
        // defined", to tell the reader of the message which element is meant.
        const std::string required = "Attribute (" + std::string(name) + ") required not defined";
        throw CException(contextText.empty() ? required : contextText + ": " + required, kSource, __LINE__);
    }
    return ResolveColour(context, AttributeTextOf(attribute));
}

} // namespace Kestova::JuceKestovaLib
