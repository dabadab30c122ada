/*
 * Turns a list of tutorial texts into child components stacked from top to bottom. SetTexts first
 * clears the old children or freezes their layout, then builds and positions the new ones
 * off-screen in a local list, sets the display's height and finally hands the children over. Text
 * is unescaped before it is measured, so that the measured string is the one shown.
 */
#include "jucekestovalib/src/Tutorials/TutoTextDisplay.h"

#include <array>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// The search resumes behind the inserted text, so a replacement is not scanned again. The searched
// string must not be empty, as an empty one matches at every position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

TutoTextDisplay::TutoTextDisplay(const std::string& name, const XmlNode* element, BuilderContext& context)
    : SmartComponent(name), mStyles(ReadTutoTextStyles(element, context, false))
{
}

std::string TutoTextDisplay::UnescapeText(std::string text)
{
    // This pass comes first so that an ampersand made by the next one is not taken for an escape:
    // ";amp;amp" ends as "&amp", while the reverse order would turn it into a blank.
    ReplaceAll(text, "&amp", " ");
    ReplaceAll(text, ";amp;", "&");
    ReplaceAll(text, ";gt;", ">");
    ReplaceAll(text, ";lt;", "<");
    return text;
}

void TutoTextDisplay::SetTexts(const std::vector<TutorialText>& texts, bool append)
{
    // Appending keeps the shown children where they are while the display grows.
    std::vector<std::pair<SmartComponent*, std::int32_t>> heldModes;
    if (append) {
        for (const ChildEntry& entry : GetChildEntries()) {
            if (entry.mChild != nullptr) {
                heldModes.emplace_back(entry.mChild.get(), entry.mChild->GetLayoutMode());
                entry.mChild->SetLayoutMode(kLayoutFixed);
            }
        }
    } else {
        DeleteAllChildren();
    }
    const float scale = GetScale();
    const int width = getWidth();
    // One counter per slot numbers the children, so two texts of a slot get the suffixes "_0" and
    // "_1", or "_0a" and "_1a" when appended.
    std::array<int, 9> counters{};
    float y = append ? static_cast<float>(getHeight()) : 0.0f;
    std::vector<std::unique_ptr<SmartComponent>> made;
    for (const TutorialText& text : texts) {
        // A slot number outside 0 to 8 falls back to slot 2, which keeps the array accesses below
        // in range.
        const std::size_t slot = text.mSlot >= 0 && text.mSlot < 9 ? static_cast<std::size_t>(text.mSlot) : 2;
        const std::string childName = std::string(kTutorialTextSlotNames[slot]) + "_" +
                                      std::to_string(counters[slot]++) + (append ? "a" : "");
        auto child = std::make_unique<SmartComponent>(childName);
        const TutoTextStyle& style = mStyles[slot];
        if (static_cast<std::int32_t>(slot) == kTutorialImageSlot) {
            float height = 0.0f;
            if (child->AddImage("bg-image", "bitmap/tutorials/" + text.mText, false)) {
                const juce::Image image = child->GetImage("bg-image");
                // The image fills the width and keeps its proportions: 800 by 400 at width 600
                // becomes 300 high. An image that can't be loaded leaves a child of height 0.
                if (image.isValid() && image.getWidth() > 0)
                    height = static_cast<float>(image.getHeight()) * static_cast<float>(width) /
                             static_cast<float>(image.getWidth());
            }
            child->setBounds(0, static_cast<int>(y), width, static_cast<int>(height));
            y += height;
        } else {
            const std::string shown = UnescapeText(text.mText);
            child->SetText(shown);
            // Measured as it is drawn: at the style's size in points.
            const juce::Font font = style.mFont.withPointHeight(scale * style.mFontSize);
            const float measured =
                MeasureTutoTextHeight(shown, font, static_cast<float>(width), juce::Justification::horizontallyJustified);
            // The style's vertical margin counts twice, above and below: at scale 1, margin 8 and
            // a measured 50 give a block of 66.
            const int block = static_cast<int>(2.0f * scale * style.mTextY + measured);
            child->setBounds(0, static_cast<int>(y), width, block);
            child->SetFont(font);
            child->UpdateFontHeight(scale * style.mFontSize);
            child->SetJustification(juce::Justification::horizontallyJustified);
            child->SetMultiLine(true);
            child->SetTextColour(style.mTextColour);
            y += static_cast<float>(block);
        }
        made.push_back(std::move(child));
    }
    // The height is set before the new children join, so this resize reaches only those already
    // shown, which are held fixed in append mode. Their own layout modes come back at the end.
    SetHeight(static_cast<int>(y));
    UpdateRelativeBoundsInParent();
    for (std::unique_ptr<SmartComponent>& child : made) {
        child->setVisible(true);
        addAndMakeVisible(*child);
        AddSmartChild(std::move(child));
    }
    for (const auto& [child, mode] : heldModes)
        child->SetLayoutMode(mode);
}

} // namespace Kestova::JuceKestovaLib
