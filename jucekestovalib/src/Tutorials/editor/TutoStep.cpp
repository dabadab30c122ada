/*
 * Converts a tutorial file's "screen" element into a TutoStep record and back. Reading copies
 * names, texts and zones out of the XML tree and scales the zones to GUI pixels; writing drops the
 * element's "body" and "zone" children and builds them again from the record, dividing by the
 * scale in force at that moment. Both directions share one slot table and the split and join
 * helpers. Text put into the tree is first copied into the document's memory pool, because
 * rapidxml nodes hold pointers and not copies. WriteToScreen leaves title and preset alone, so
 * code that changes those must update the attribute itself, as SetPreset does.
 */
#include "jucekestovalib/src/Tutorials/editor/TutoStep.h"

#include "jucekestovalib/src/Tutorials/TutorialModel.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Kestova::JuceKestovaLib::TutoEditor {

namespace {

constexpr const char* kBadKey = "invalid unordered_map<K, T> key";

XmlAttribute* ScreenAttribute(XmlNode* node, const char* name) { return node->first_attribute(name); }

std::string ValueOf(const XmlAttribute* attribute)
{
    // A missing attribute reads as an empty string, so callers that must tell "absent" from
    // "empty" test the pointer first.
    return attribute == nullptr ? std::string() : std::string(attribute->value(), attribute->value_size());
}

const char* Keep(XmlDocument& document, const std::string& text)
{
    // The extra byte copies the terminator. The copy lives as long as the document's pool, so the
    // caller's string may go away at once.
    return document.allocate_string(text.c_str(), text.size() + 1);
}

XmlAttribute* NewAttribute(XmlDocument& document, const char* name, const std::string& value)
{
    // The name size 0 makes rapidxml measure the name. An empty value also passes 0 and is
    // measured, which works because Keep copied the terminator.
    return document.allocate_attribute(Keep(document, name), Keep(document, value), 0, value.size());
}

void SetValue(XmlDocument& document, XmlAttribute* attribute, const std::string& value)
{
    attribute->value(Keep(document, value), value.size());
}

// The standard library's string-to-int reading, with its two error texts.
std::int32_t ReadInt(const std::string& text)
{
    std::size_t used = 0;
    long long value = 0;
    try {
        // Parsing stops at the first character that is not a digit, so "12px" gives 12; text
        // without a leading number throws.
        value = std::stoll(text, &used, 10);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
    // A 64-bit read accepts more than the result can hold: "3000000000" passes stoll and is
    // refused here.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("stoi argument out of range");
    return static_cast<std::int32_t>(value);
}

void RemoveChildrenNamed(XmlNode* screen, const char* name)
{
    for (XmlNode* child = screen->first_node(name); child != nullptr;) {
        // Fetched before the removal, since an unlinked node no longer leads to its siblings.
        XmlNode* next = child->next_sibling(name);
        screen->remove_node(child);
        child = next;
    }
}

// Writes the joined names into `name`: the existing attribute takes them even when empty; a new
// one, only when not empty, goes before "text" (or last).
void WriteNames(XmlDocument& document, XmlNode* screen, const char* name, const std::vector<std::string>& names)
{
    const std::string joined = JoinNames(names);
    if (XmlAttribute* existing = ScreenAttribute(screen, name)) {
        // Emptying the attribute in place is how removing the last name reaches the file; it also
        // keeps the attribute's position.
        SetValue(document, existing, joined);
        return;
    }
    if (joined.empty())
        return;
    XmlAttribute* added = NewAttribute(document, name, joined);
    if (XmlAttribute* text = ScreenAttribute(screen, "text"))
        screen->insert_attribute(text, added);
    else
        screen->append_attribute(added);
}

} // namespace

std::int32_t SlotFromStyleName(const std::string& name)
{
    // A slot number is simply the index in kTutorialTextSlotNames, so reordering that table
    // changes the meaning of stored slots.
    for (std::size_t slot = 0; slot < kTutorialTextSlotNames.size(); ++slot)
        if (kTutorialTextSlotNames[slot] == name)
            return static_cast<std::int32_t>(slot);
    throw std::out_of_range(kBadKey);
}

const std::string& StyleNameOfSlot(std::int32_t slot)
{
    // Built once, on the first call, so that the returned reference stays valid after the function
    // ends.
    static const std::vector<std::string> names(kTutorialTextSlotNames.begin(), kTutorialTextSlotNames.end());
    if (slot < 0 || slot >= static_cast<std::int32_t>(names.size()))
        throw std::out_of_range(kBadKey);
    return names[static_cast<std::size_t>(slot)];
}

std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(';', start);
        // "a;;b" gives "a", "" and "b"; a trailing separator, as in "a;", gives a last empty name.
        names.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return names;
        start = at + 1;
    }
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        // Testing the result and not the loop position avoids stray separators: "", "a", "", "b"
        // joins to "a;b".
        if (!joined.empty())
            joined += ';';
        joined += name;
    }
    return joined;
}

float TutoStep::Scale() const
{
    // WriteToScreen divides by this value, so an unset function and a zero, negative, infinite or
    // NaN scale all count as 1.
    const float scale = mScale ? mScale() : 1.0f;
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

TutoStep TutoStep::ReadFromScreen(std::int32_t number, XmlNode* screen, std::function<float()> scale)
{
    TutoStep step;
    step.mNumber = number;
    step.mScreen = screen;
    step.mScale = std::move(scale);
    if (screen == nullptr)
        return step;
    if (const XmlAttribute* listeners = ScreenAttribute(screen, "listeners"))
        step.mListeners = SplitNames(ValueOf(listeners));
    if (const XmlAttribute* components = ScreenAttribute(screen, "components"))
        step.mComponents = SplitNames(ValueOf(components));
    // Read after the two newer attributes because it replaces one of them. With focus="a;b", a
    // missing "cond" makes a and b the components, while cond="next" makes them the listeners.
    if (const XmlAttribute* focus = ScreenAttribute(screen, "focus")) {
        const XmlAttribute* cond = ScreenAttribute(screen, "cond");
        if (cond == nullptr)
            step.mComponents = SplitNames(ValueOf(focus));
        else if (cond->value_size() > 0)
            step.mListeners = SplitNames(ValueOf(focus));
    }
    if (XmlAttribute* legacy = ScreenAttribute(screen, "text")) {
        // Taken before the "body" children so that it comes first. WriteToScreen later stores it
        // as an ordinary "body" child.
        step.mTexts.push_back({ValueOf(legacy), 2});
        screen->remove_attribute(legacy);
    }
    step.mTitle = ValueOf(ScreenAttribute(screen, "title"));
    step.mPresetPath = ValueOf(ScreenAttribute(screen, "preset"));
    for (XmlNode* body = screen->first_node("body"); body != nullptr; body = body->next_sibling("body")) {
        const XmlAttribute* text = ScreenAttribute(body, "text");
        const XmlAttribute* style = ScreenAttribute(body, "style");
        if (text == nullptr || style == nullptr)
            continue;
        step.mTexts.push_back({ValueOf(text), SlotFromStyleName(ValueOf(style))});
    }
    std::vector<juce::Rectangle<int>> zones;
    for (XmlNode* zone = screen->first_node("zone"); zone != nullptr; zone = zone->next_sibling("zone")) {
        const XmlAttribute* x = ScreenAttribute(zone, "x");
        const XmlAttribute* y = ScreenAttribute(zone, "y");
        const XmlAttribute* w = ScreenAttribute(zone, "w");
        const XmlAttribute* h = ScreenAttribute(zone, "h");
        if (x == nullptr || y == nullptr || w == nullptr || h == nullptr)
            continue;
        const std::int32_t zx = ReadInt(ValueOf(x)), zy = ReadInt(ValueOf(y)), zw = ReadInt(ValueOf(w)), zh = ReadInt(ValueOf(h));
        step.mZones.emplace_back(zx, zy, zw, zh);
    }
    // To GUI pixels: the smallest integer rectangle holding the scaled one.
    const float s = step.Scale();
    // Edges are rounded outwards. At scale 1.5, x 3 and width 5 give the edges 4.5 and 12, so the
    // zone starts at 4 and is 8 wide.
    for (juce::Rectangle<int>& zone : step.mZones) {
        const float left = static_cast<float>(zone.getX()) * s, top = static_cast<float>(zone.getY()) * s;
        const float right = left + static_cast<float>(zone.getWidth()) * s;
        const float bottom = top + static_cast<float>(zone.getHeight()) * s;
        const int l = static_cast<int>(std::floor(left)), t = static_cast<int>(std::floor(top));
        zone = juce::Rectangle<int>(l, t, static_cast<int>(std::ceil(right)) - l, static_cast<int>(std::ceil(bottom)) - t);
    }
    return step;
}

TutoStep TutoStep::CreateWithScreen(std::int32_t number, XmlDocument& document, std::function<float()> scale)
{
    TutoStep step;
    step.mNumber = number;
    step.mScale = std::move(scale);
    step.mTitle = "No Title";
    step.mScreen = document.allocate_node(rapidxml::node_element, Keep(document, "screen"));
    step.mScreen->append_attribute(NewAttribute(document, "cond", "next"));
    // Present although empty, so that WriteNames later fills it in place, ahead of the title.
    step.mScreen->append_attribute(NewAttribute(document, "components", ""));
    step.mScreen->append_attribute(NewAttribute(document, "title", step.mTitle));
    return step;
}

void TutoStep::WriteToScreen(TutoStep& step, XmlDocument& document)
{
    XmlNode* screen = step.mScreen;
    if (screen == nullptr)
        return;
    // Its names already sit in the components or listeners; if it stayed, the next read would let
    // it override them.
    if (XmlAttribute* focus = ScreenAttribute(screen, "focus"))
        screen->remove_attribute(focus);
    WriteNames(document, screen, "components", step.mComponents);
    WriteNames(document, screen, "listeners", step.mListeners);
    RemoveChildrenNamed(screen, "body");
    for (const TutoStepText& text : step.mTexts) {
        const std::string& style = StyleNameOfSlot(text.mSlot);
        XmlNode* body = document.allocate_node(rapidxml::node_element, Keep(document, "body"));
        body->append_attribute(NewAttribute(document, "text", text.mText));
        body->append_attribute(NewAttribute(document, "style", style));
        screen->append_node(body);
    }
    RemoveChildrenNamed(screen, "zone");
    // Relies on the zones being in pixels of the scale returned now, not of the one used when they
    // were read.
    const float inverse = 1.0f / step.Scale();
    for (const juce::Rectangle<int>& zone : step.mZones) {
        XmlNode* node = document.allocate_node(rapidxml::node_element, Keep(document, "zone"));
        const int values[] = {zone.getX(), zone.getY(), zone.getWidth(), zone.getHeight()};
        const char* names[] = {"x", "y", "w", "h"};
        for (int i = 0; i < 4; ++i) {
            // Cuts towards zero: at scale 2, pixel 31 becomes 15.5 and is stored as 15.
            const auto value = static_cast<long long>(std::trunc(static_cast<float>(values[i]) * inverse));
            node->append_attribute(NewAttribute(document, names[i], std::to_string(value)));
        }
        screen->append_node(node);
    }
}

void TutoStep::SetPreset(TutoStep& step, const std::string& path, XmlDocument& document)
{
    if (step.mScreen == nullptr)
        return;
    step.mPresetPath = path;
    // An empty path clears an existing attribute but does not create a new one.
    if (XmlAttribute* preset = ScreenAttribute(step.mScreen, "preset"))
        SetValue(document, preset, path);
    else if (!path.empty())
        step.mScreen->append_attribute(NewAttribute(document, "preset", path));
}

} // namespace Kestova::JuceKestovaLib::TutoEditor
