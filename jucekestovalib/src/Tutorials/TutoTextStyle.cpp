/*
 * Reads the tutorial text styles from XML and measures how tall a wrapped text becomes. Both the
 * tutorial list and the text display fill their style arrays here and size their items with the
 * same measuring function.
 */
#include "jucekestovalib/src/Tutorials/TutoTextStyle.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Tutorials/TutorialModel.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KFont.h"

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

TutoTextStyles ReadTutoTextStyles(const XmlNode* element, BuilderContext& context, bool withTextX)
{
    TutoTextStyles styles;
    if (element == nullptr)
        return styles;
    // The index in the name table is also the index in the result, so the order of the names
    // decides which style a caller gets for a slot number.
    for (std::size_t slot = 0; slot < kTutorialTextSlotNames.size(); ++slot) {
        const std::string tag(kTutorialTextSlotNames[slot]);
        const XmlNode* node = element->first_node(tag.c_str(), tag.size());
        if (node == nullptr)
            continue;
        const XmlNode* style = GetStyleNode(xml_tools::FindAttribute(node, "predefined-style"), context.mStyles,
                                            context.mStringConstants);
        TutoTextStyle& read = styles[slot];
        read.mFont = KFont::GetInstance()->GetFont(
            GetRequiredStringAttribute("font", node, style, context.mStringConstants, ""));
        read.mFontSize = static_cast<float>(GetRequiredIntAttribute("fontsize", node, style, context.mConstants, ""));
        read.mTextColour = KColour::GetRequiredColourAttribute("text-color", node, style, context, "");
        read.mTextY = static_cast<float>(GetRequiredIntAttribute("text-y", node, style, context.mConstants, ""));
        // Read on request only, since the attribute is required once it is asked for. Callers
        // passing false keep an offset of 0.
        if (withTextX)
            read.mTextX = static_cast<float>(GetRequiredIntAttribute("text-x", node, style, context.mConstants, ""));
    }
    return styles;
}

float MeasureTutoTextHeight(const std::string& text, const juce::Font& font, float width,
                            juce::Justification justification)
{
    // Empty text or a width of zero or less takes no space, and no layout is attempted.
    if (text.empty() || width <= 0.0f)
        return 0.0f;
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, juce::String::fromUTF8(text.c_str()), 0.0f, 0.0f, width, justification);
    // The count of -1 takes in all glyphs, and true includes white space. The first baseline lies
    // at y 0, so glyphs reach above it into negative y, but the box's height is unaffected by
    // that.
    return glyphs.getBoundingBox(0, -1, true).getHeight();
}

} // namespace Kestova::JuceKestovaLib
