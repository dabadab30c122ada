#pragma once

// The attribute readers the slider views share: each looks in the element, then in its style.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <juce_graphics/juce_graphics.h>

#include <limits>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// How a reader finds the element's style: most readers substitute the string constants in the
// "predefined-style" name; a few take the name as written (a style named through a constant is then
// unknown to them).
enum class StyleName
{
    Substituted,
    AsWritten,
};

class ViewAttributeReader
{
public:
    ViewAttributeReader(const XmlNode* node, const BuilderContext& context,
                        StyleName styleName = StyleName::Substituted)
        : mNode(node), mContext(context),
          mStyle(GetStyleNode(node->first_attribute("predefined-style"), context.mStyles,
                              styleName == StyleName::Substituted ? context.mStringConstants : NoStrings())),
          mOwner(node->name(), node->name_size())
    {
    }

    const XmlAttribute* Find(std::string_view name) const { return FindAttribute(name, mNode, mStyle); }
    float Number(std::string_view name, float absent) const
    {
        const auto value = GetOptionalNumberAttribute(name, mNode, mStyle, mContext.mConstants);
        return value ? static_cast<float>(*value) : absent;
    }
    std::int32_t Integer(std::string_view name, std::int32_t absent) const
    {
        return GetIntAttribute(name, mNode, mStyle, absent, mContext.mConstants);
    }
    bool Flag(std::string_view name, bool absent) const
    {
        const XmlAttribute* a = Find(name);
        return a != nullptr ? xml_tools::GetBoolAttribute(a, mOwner, mContext.mConstants) : absent;
    }
    juce::Colour Colour(std::string_view name, juce::Colour absent) const
    {
        const XmlAttribute* a = Find(name);
        return a != nullptr ? KColour::GetColourFromAttribute(a, mContext) : absent;
    }
    // Constants substituted; `absent` when missing.
    std::string Text(std::string_view name, const std::string& absent) const
    {
        const XmlAttribute* a = Find(name);
        return a != nullptr ? ReplaceAliases(std::string(a->value(), a->value_size()), mContext.mStringConstants)
                            : absent;
    }
    const XmlNode* Style() const { return mStyle; }

private:
    static const StringConstants& NoStrings()
    {
        static const StringConstants none;
        return none;
    }

    const XmlNode* mNode;
    const BuilderContext& mContext;
    const XmlNode* mStyle;
    std::string mOwner;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
