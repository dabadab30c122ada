#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

using Kestova::JuceKestovaLib::AttributeEntry;
using Kestova::JuceKestovaLib::AttributeKind;
using Kestova::JuceKestovaLib::AttributesHolder;
using Kestova::JuceKestovaLib::AttributeTable;
using Kestova::JuceKestovaLib::AttributeValue;
using Kestova::JuceKestovaLib::HolderAs;

const std::string kWidgetType = "widget";
const std::string kKnobType = "knob";

// A declared object with one attribute of each accessor form; setters of "x" and "label" count
// their calls.
class HolderWidget : public AttributesHolder
{
public:
    std::string title;
    int x = 0;
    bool enabled = true;
    float alpha = 0.25f;
    juce::Colour fg = juce::Colour(0x00FFFFFFu);
    std::string tooltip;
    std::string label;
    std::map<std::string, std::string> images;
    int xSets = 0;
    int labelSets = 0;

    const AttributeTable& GetAttributes() const override
    {
        static const AttributeTable table = MakeTable();
        return table;
    }

    std::string GetImageFileName(const std::string& role) const
    {
        const auto found = images.find(role);
        return found == images.end() ? std::string() : found->second;
    }
    bool AddImage(const std::string& role, const std::string& file, bool)
    {
        if (file.empty())
            return false;
        images[role] = file;
        return true;
    }

    static AttributeTable MakeTable()
    {
        AttributeTable table("widget");
        table.Add("title", AttributeEntry{AttributeKind::String, AttributeValue(std::string()),
                                          [](const AttributesHolder& h) { return AttributeValue(std::cref(HolderAs<HolderWidget>(h).title)); },
                                          [](AttributesHolder& h, const AttributeValue& v) { HolderAs<HolderWidget>(h).title = static_cast<const std::string&>(v); },
                                          {}, Kestova::JuceKestovaLib::kAttributeNotCopied})
            .Add("x", AttributeEntry{AttributeKind::Int, AttributeValue(std::int64_t{0}),
                                     [](const AttributesHolder& h) { return AttributeValue(std::int64_t{HolderAs<HolderWidget>(h).x}); },
                                     [](AttributesHolder& h, const AttributeValue& v) {
                                         HolderWidget& w = HolderAs<HolderWidget>(h);
                                         const int value = v;
                                         w.x = value;
                                         ++w.xSets;
                                     },
                                     {}, 0})
            .Add("label", AttributeEntry{AttributeKind::String, AttributeValue(std::string()),
                                         [](const AttributesHolder& h) { return AttributeValue(std::cref(HolderAs<HolderWidget>(h).label)); },
                                         [](AttributesHolder& h, const AttributeValue& v) {
                                             HolderWidget& w = HolderAs<HolderWidget>(h);
                                             w.label = static_cast<const std::string&>(v);
                                             ++w.labelSets;
                                         },
                                         {}, 0})
            .MakeFlagMemberAttribute<HolderWidget>("enabled", &HolderWidget::enabled, true)
            .MakeFloatMemberAttribute<HolderWidget>("alpha", &HolderWidget::alpha, 0.25f)
            .MakeColourMemberAttribute<HolderWidget>("fg-color", &HolderWidget::fg)
            .MakeStringMemberAttribute<HolderWidget>("tooltip", &HolderWidget::tooltip)
            .MakeStringAttribute<HolderWidget>("bg-image")
            .MakeAttribute("type", AttributeValue(std::cref(kWidgetType)));
        return table;
    }
};

// A derived class: the base table under its own name, "type" replaced.
class Knob : public HolderWidget
{
public:
    const AttributeTable& GetAttributes() const override
    {
        static const AttributeTable table = [] {
            AttributeTable knob("knob", HolderWidget::MakeTable());
            knob.MakeAttribute("type", AttributeValue(std::cref(kKnobType)));
            return knob;
        }();
        return table;
    }
};

// Another class: "x" of another kind, "label" as an owned text.
class Label : public AttributesHolder
{
public:
    double x = 5.0;
    std::string label = "same";
    std::string tooltip = "from label";

    const AttributeTable& GetAttributes() const override
    {
        static const AttributeTable table = [] {
            AttributeTable t("label");
            t.Add("x", AttributeEntry{AttributeKind::Float, AttributeValue(0.0),
                                      [](const AttributesHolder& h) { return AttributeValue(HolderAs<Label>(h).x); },
                                      [](AttributesHolder& h, const AttributeValue& v) { HolderAs<Label>(h).x = v.ToDouble(); },
                                      {}, 0});
            t.Add("label", AttributeEntry{AttributeKind::String, AttributeValue(std::string()),
                                          [](const AttributesHolder& h) { return AttributeValue(std::string(HolderAs<Label>(h).label)); },
                                          [](AttributesHolder&, const AttributeValue&) {}, {}, 0});
            t.MakeStringMemberAttribute<Label>("tooltip", &Label::tooltip);
            return t;
        }();
        return table;
    }
};

TEST(AttributeTable, CopyBetweenInstancesOfOneClassSkipsTitleAndConstantsAndEqualValues)
{
    HolderWidget source;
    source.title = "Template";
    source.x = 12;
    source.enabled = false;
    source.alpha = 0.5f;
    source.fg = juce::Colour(0xFF102030u);
    source.tooltip = "tip";
    source.label = "text";
    source.images["bg-image"] = "knob.png";

    HolderWidget clone;
    clone.title = "Clone 1";
    clone.label = "text"; // already equal: its setter must not run
    clone.CopyAttributesFrom(source);

    EXPECT_EQ(clone.title, "Clone 1") << "title carries flag 2";
    EXPECT_EQ(clone.x, 12);
    EXPECT_EQ(clone.xSets, 1);
    EXPECT_FALSE(clone.enabled);
    EXPECT_FLOAT_EQ(clone.alpha, 0.5f);
    EXPECT_EQ(clone.fg.getARGB(), 0xFF102030u);
    EXPECT_EQ(clone.tooltip, "tip");
    EXPECT_EQ(clone.labelSets, 0);
    EXPECT_EQ(clone.GetImageFileName("bg-image"), "knob.png");

    HolderWidget second;
    second.x = 12; // the template's "x" already: no bounds change
    second.CopyAttributesFrom(source);
    EXPECT_EQ(second.xSets, 0);
}

TEST(AttributeTable, CopyFromAnotherClassTakesOnlyNamesOfTheSameKind)
{
    Label source;
    HolderWidget destination;
    destination.x = 3;
    destination.label = "same";
    destination.CopyAttributesFrom(source);
    EXPECT_EQ(destination.x, 3) << "Float on one side and Int on the other is skipped";
    EXPECT_EQ(destination.xSets, 0);
    EXPECT_EQ(destination.labelSets, 0) << "an owned text and a reference to an equal text are equal";
    EXPECT_EQ(destination.tooltip, "from label");
    EXPECT_TRUE(destination.enabled) << "absent from the source table";
}

TEST(AttributeTable, DerivedTableCopiesTheBaseUnderItsOwnName)
{
    Knob knob;
    HolderWidget widget;
    EXPECT_EQ(knob.GetAttributes().GetName(), "knob");
    EXPECT_EQ(knob.GetAttributes().GetEntries().size(), widget.GetAttributes().GetEntries().size());
    const AttributeEntry& type = AttributesHolder::GetAttributeAccessor(knob.GetAttributes(), "type");
    EXPECT_EQ(static_cast<const std::string&>(type.getter(knob)), "knob");
    EXPECT_EQ(static_cast<const std::string&>(
                  AttributesHolder::GetAttributeAccessor(widget.GetAttributes(), "type").getter(widget)),
              "widget");
    EXPECT_EQ(&knob.GetAttributes(), &Knob().GetAttributes()) << "one table per class";
}

TEST(AttributeTable, EntryFormsReadAndWrite)
{
    HolderWidget widget;
    const AttributeTable& table = widget.GetAttributes();
    struct Row
    {
        const char* name;
        AttributeKind kind;
        std::uint32_t flags;
    };
    const Row rows[] = {
        {"title", AttributeKind::String, 2}, {"x", AttributeKind::Int, 0},
        {"enabled", AttributeKind::Bool, 0}, {"alpha", AttributeKind::Float, 0},
        {"fg-color", AttributeKind::Colour, 0}, {"tooltip", AttributeKind::String, 0},
        {"bg-image", AttributeKind::String, 4}, {"type", AttributeKind::String, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AttributeEntry& entry = AttributesHolder::GetAttributeAccessor(table, row.name);
        EXPECT_EQ(entry.kind, row.kind);
        EXPECT_EQ(entry.flags, row.flags);
        EXPECT_EQ(Kestova::JuceKestovaLib::KindOf(entry.defaultValue), row.kind);
        EXPECT_FALSE(entry.parser);
    }
    EXPECT_EQ(AttributesHolder::GetAttributeAccessor(table, "fg-color").defaultValue.ToColour().getARGB(), 0x00FFFFFFu);

    const auto set = [&](const char* name, AttributeValue value) {
        AttributesHolder::GetAttributeAccessor(table, name).setter(widget, value);
    };
    set("alpha", 0.75);
    EXPECT_FLOAT_EQ(widget.alpha, 0.75f);
    set("enabled", std::int64_t{0});
    EXPECT_FALSE(widget.enabled);
    set("fg-color", juce::Colour(0xFF00FF00u));
    EXPECT_EQ(widget.fg.getARGB(), 0xFF00FF00u);
    set("tooltip", std::string("hello"));
    EXPECT_EQ(widget.tooltip, "hello");
    set("bg-image", std::string("a.png"));
    EXPECT_EQ(widget.GetImageFileName("bg-image"), "a.png");
    set("bg-image", std::string());
    EXPECT_EQ(widget.GetImageFileName("bg-image"), "a.png") << "an empty file leaves the image list";
    set("type", std::string("other"));
    EXPECT_EQ(static_cast<const std::string&>(AttributesHolder::GetAttributeAccessor(table, "type").getter(widget)),
              "widget")
        << "setting a constant does nothing";

    // A text getter over a member refers to it rather than copying.
    const AttributeValue tooltip = AttributesHolder::GetAttributeAccessor(table, "tooltip").getter(widget);
    EXPECT_EQ(&static_cast<const std::string&>(tooltip), &widget.tooltip);
}

TEST(AttributeTable, RefusalsLeaveTheAttributeUnchanged)
{
    HolderWidget widget;
    widget.x = 4;
    const AttributeTable& table = widget.GetAttributes();
    try {
        AttributesHolder::GetAttributeAccessor(table, "x").setter(widget, std::string("10"));
        ADD_FAILURE() << "a text was accepted for an Int";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "std::string attribute '10' can't implicitly convert to int. Use ToInt()");
    }
    EXPECT_EQ(widget.x, 4);
    try {
        AttributesHolder::GetAttributeAccessor(table, "x").setter(widget, std::int64_t{1} << 40);
        ADD_FAILURE() << "an overflowing int was accepted";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Attribute value '1099511627776' doesn't fit in an int.");
    }
    EXPECT_EQ(widget.x, 4);
    try {
        AttributesHolder::GetAttributeAccessor(table, "nope");
        ADD_FAILURE() << "a missing name was found";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "attribute nope not found.");
    }
    // An accessor given a holder of another class refuses it instead of reading foreign memory.
    Label label;
    EXPECT_THROW(AttributesHolder::GetAttributeAccessor(table, "alpha").getter(label), std::invalid_argument);
}

} // namespace
