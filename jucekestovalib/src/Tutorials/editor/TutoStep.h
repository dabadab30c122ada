#pragma once

// The tutorial editor's record of one step: what the editor's views change of one "screen"
// element of a tutorial file. ReadFromScreen builds it from the element, WriteToScreen puts it
// back just before the file is written, CreateWithScreen makes a new step with a new element and
// SetPreset records a step preset. Only the attributes and children named here are rewritten;
// everything else of the element and of the file passes through as it was read. Zones are kept in
// GUI pixels at the current GUI scale (that of the zone overlay), the file holds them at scale 1.
// Message thread only; the document owns the element and outlives the record.

#include "basictools/xml/XmlTools.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::TutoEditor {

struct TutoStepText
{
    std::string mText; // UTF-8, as stored in the attribute
    std::int32_t mSlot = 2;
};

// The slot of a "style" name ("title" 0 ... "image" 8); std::out_of_range
// "invalid unordered_map<K, T> key" for any other name.
std::int32_t SlotFromStyleName(const std::string& name);
// The "style" name of a slot; the same error outside 0 to 8.
const std::string& StyleNameOfSlot(std::int32_t slot);

// Splits at every ';', keeping empty pieces ("" gives one empty name).
std::vector<std::string> SplitNames(const std::string& text);
// Joins with ';', leaving out empty names.
std::string JoinNames(const std::vector<std::string>& names);

struct TutoStep
{
    std::int32_t mNumber = 0;
    std::vector<std::string> mComponents;
    std::vector<std::string> mListeners;
    XmlNode* mScreen = nullptr;
    std::vector<TutoStepText> mTexts;
    // The GUI scale at this moment (the zone overlay's); 1 when unset.
    std::function<float()> mScale;
    std::vector<juce::Rectangle<int>> mZones;
    std::string mTitle;
    std::string mPresetPath;

    float Scale() const;

    // Removes a legacy "text" attribute from the element (it becomes the first text). Throws
    // std::out_of_range for an unknown "style", std::invalid_argument "invalid stoi argument" or
    // std::out_of_range "stoi argument out of range" for a zone value; the record then holds what
    // was read before.
    static TutoStep ReadFromScreen(std::int32_t number, XmlNode* screen, std::function<float()> scale);
    // A step titled "No Title" with a new "screen" element (cond "next", empty components, the
    // title) allocated in the document and not yet placed in it.
    static TutoStep CreateWithScreen(std::int32_t number, XmlDocument& document, std::function<float()> scale);
    // Components, listeners, texts and zones into the element; new strings and nodes come from
    // the document. A slot outside 0 to 8 throws std::out_of_range.
    static void WriteToScreen(TutoStep& step, XmlDocument& document);
    static void SetPreset(TutoStep& step, const std::string& path, XmlDocument& document);
};

} // namespace Kestova::JuceKestovaLib::TutoEditor
