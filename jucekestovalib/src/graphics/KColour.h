#pragma once

// The editor's process-wide table of named colours, the skins' style colours, and the one
// grammar of colour values written in GUI XML (colour constants, string constants, JUCE colour
// names, 6 or 8 hexadecimal digits). Colours are 0xAARRGGBB. Message thread; only the creation
// of the instance is serialised.

#include "basictools/Singleton.h"
#include "basictools/xml/XmlTools.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>
#include <string_view>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class KColour : public CSingleton<KColour>
{
public:
    using StyleTable = std::map<std::string, juce::Colour>;

    KColour();

    // An unknown id is logged ("Colour <id> not found.") and reads as opaque red.
    static juce::Colour GetColour(const std::string& colourId);
    // Replaces an existing id; "Colour <id> not defined." for any other.
    void SetColour(const std::string& colourId, juce::Colour colour);

    // One "skin" node of the look-and-feel section (its "name" already checked by the caller).
    void AddSkin(const XmlNode* skinNode, const DeclarativeUI::BuilderContext& context);
    // "This skin doesn't exist" / "This font style doesn't exist".
    juce::Colour GetSkinColour(const std::string& skinName, const std::string& styleName) const;

    // A literal: a JUCE colour name, or 6 (opaque) or 8 hexadecimal digits with an optional 0x.
    static juce::Colour ParseColour(const std::string& text);
    // A GUI XML value: colour constant, then string constants, then a literal.
    static juce::Colour ResolveColour(const DeclarativeUI::BuilderContext& context, const std::string& text);
    static juce::Colour GetColourFromAttribute(const XmlAttribute* attribute,
                                               const DeclarativeUI::BuilderContext& context);
    static juce::Colour GetRequiredColourAttribute(std::string_view name, const XmlNode* node,
                                                   const XmlNode* styleNode,
                                                   const DeclarativeUI::BuilderContext& context,
                                                   const std::string& contextText);

    const std::map<std::string, juce::Colour>& GetColourTable() const { return mColours; }
    const std::map<std::string, StyleTable>& GetSkins() const { return mSkins; }

private:
    std::map<std::string, juce::Colour> mColours;
    std::map<std::string, StyleTable> mSkins;
};

} // namespace Kestova::JuceKestovaLib
