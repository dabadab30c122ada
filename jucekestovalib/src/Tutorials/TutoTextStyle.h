#pragma once

// The style of one tutorial text slot (title, headers, bodies, tips, image), read from the slot's
// child element of "tuto-list" or "tuto_text_display". Message thread.

#include "basictools/xml/XmlTools.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
}

namespace Kestova::JuceKestovaLib {

struct TutoTextStyle
{
    juce::Font mFont;
    float mFontSize = 26.0f; // points at scale 1
    juce::Colour mTextColour = juce::Colours::white;
    float mTextY = 8.0f; // pixels at scale 1
    float mTextX = 0.0f;
};

using TutoTextStyles = std::array<TutoTextStyle, 9>;

// For each slot, the first child element named like it ("header", "body", ...): its "font",
// "fontsize", "text-color", "text-y" (and, with `withTextX`, "text-x"), all required, looked up
// on the element and then on its predefined style. A slot without an element keeps the default.
TutoTextStyles ReadTutoTextStyles(const XmlNode* element, DeclarativeUI::BuilderContext& context, bool withTextX);

// Height of the glyphs' bounding box when `text` is laid out at `width`, justified as given.
float MeasureTutoTextHeight(const std::string& text, const juce::Font& font, float width,
                            juce::Justification justification);

} // namespace Kestova::JuceKestovaLib
