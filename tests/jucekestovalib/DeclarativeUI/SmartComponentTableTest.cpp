// The run-time attribute table of the smart component: every entry with its kind and default,
// setters that keep the component consistent, refusals, and copying onto a clone.

#include "XmlFixture.h"

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Kestova::JuceKestovaLib;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

TEST(SmartComponentTable, EveryOwnEntryHasItsKindAndDefault)
{
    SmartComponent component("c");
    component.setVisible(true); // as the builder leaves it
    const AttributeTable& table = component.GetAttributes();
    EXPECT_EQ(table.GetName(), "smartcomponent");
    struct Case
    {
        const char* name;
        AttributeKind kind;
        AttributeValue defaultValue;
    };
    const juce::Colour unset(0x00FFFFFFu);
    const Case cases[] = {
        {"title", AttributeKind::String, AttributeValue(std::string())},
        {"x", AttributeKind::Int, AttributeValue(0)},
        {"y", AttributeKind::Int, AttributeValue(0)},
        {"w", AttributeKind::Int, AttributeValue(0)},
        {"h", AttributeKind::Int, AttributeValue(0)},
        {"bg-image", AttributeKind::String, AttributeValue(std::string())},
        {"bg-image-hover", AttributeKind::String, AttributeValue(std::string())},
        {"bg-image-corners", AttributeKind::Bool, AttributeValue(false)},
        {"fg-color", AttributeKind::Colour, AttributeValue(unset)},
        {"hover-color", AttributeKind::Colour, AttributeValue(unset)},
        {"disable", AttributeKind::Bool, AttributeValue(false)},
        {"disable-color", AttributeKind::Colour, AttributeValue(juce::Colour(0xD4555555u))},
        {"bg-disable-color", AttributeKind::Colour, AttributeValue(unset)},
        {"text-disable-color", AttributeKind::Colour, AttributeValue(unset)},
        {"bg-gradient", AttributeKind::Bool, AttributeValue(false)},
        {"fg-gradient", AttributeKind::Bool, AttributeValue(false)},
        {"url", AttributeKind::String, AttributeValue(std::string())},
        {"tooltip", AttributeKind::String, AttributeValue(std::string())},
        {"check-bounds", AttributeKind::Bool, AttributeValue(true)},
        {"should-save-bounds", AttributeKind::Bool, AttributeValue(true)},
        {"alpha-hit-test", AttributeKind::Bool, AttributeValue(true)},
        {"alpha-hit-test-threshold", AttributeKind::Float, AttributeValue(64.0f / 255.0f)},
        {"intercept-mouse", AttributeKind::Bool, AttributeValue(true)},
        {"allow-click-on-children", AttributeKind::Bool, AttributeValue(false)},
        {"hide", AttributeKind::Bool, AttributeValue(false)},
        {"dropshadow", AttributeKind::Bool, AttributeValue(false)},
        {"ellipsize", AttributeKind::Bool, AttributeValue(false)},
        {"is-resizing", AttributeKind::Bool, AttributeValue(true)},
        {"using-scale", AttributeKind::Bool, AttributeValue(false)},
        {"using-desktop-scale", AttributeKind::Bool, AttributeValue(false)},
        {"save-buffer-to-image", AttributeKind::Bool, AttributeValue(false)},
        {"is-opaque", AttributeKind::Bool, AttributeValue(false)},
        {"fit-height-to-text", AttributeKind::Bool, AttributeValue(false)},
        {"fit-width-to-text", AttributeKind::Bool, AttributeValue(false)},
    };
    for (const Case& c : cases) {
        const AttributeEntry* entry = table.Find(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->kind, c.kind) << c.name;
        EXPECT_TRUE(entry->defaultValue.IsEqual(c.defaultValue)) << c.name;
        // A new component reads as its default, except the name it was made with.
        if (std::string(c.name) != "title") {
            EXPECT_TRUE(entry->getter(component).IsEqual(c.defaultValue)) << c.name << " of a new component";
        }
    }
    EXPECT_EQ(table.Find("title")->flags, kAttributeNotCopied);
    EXPECT_EQ(table.Find("bg-image")->flags, kImageAttributeFlags);
    // The drawable's own entries are part of the table, and nothing else is.
    const AttributeTable& drawable = component.KDrawable::GetAttributes();
    std::size_t added = 0;
    for (const Case& c : cases)
        added += drawable.Find(c.name) == nullptr ? 1 : 0;
    for (const auto& [name, entry] : drawable.GetEntries())
        EXPECT_NE(table.Find(name), nullptr) << name;
    EXPECT_EQ(table.GetEntries().size(), drawable.GetEntries().size() + added);
}

TEST(SmartComponentTable, SettersKeepTheSwitchesConsistent)
{
    SmartComponent component("c");
    const AttributeTable& table = component.GetAttributes();
    const auto set = [&](const char* name, AttributeValue value) { table.Find(name)->setter(component, value); };
    const auto get = [&](const char* name) { return table.Find(name)->getter(component); };

    set("fit-height-to-text", AttributeValue(true));
    set("fit-width-to-text", AttributeValue(true));
    EXPECT_TRUE(get("fit-width-to-text").IsEqual(AttributeValue(true)));
    EXPECT_TRUE(get("fit-height-to-text").IsEqual(AttributeValue(false))) << "the width flag clears the height flag";

    set("using-scale", AttributeValue(true));
    set("using-scale", AttributeValue(false));
    EXPECT_EQ(component.GetLayoutMode(), 2) << "false leaves the mode";
    set("is-resizing", AttributeValue(false));
    EXPECT_EQ(component.GetLayoutMode(), 0);

    set("hover-color", AttributeValue(juce::Colour(0x00112233u)));
    EXPECT_EQ(component.GetHoverColour().getARGB(), 0x00112233u);
    EXPECT_FALSE(component.GetRepaintsOnMouseActivity()) << "an invisible hover colour needs no repaint";
    set("hover-color", AttributeValue(juce::Colour(0xFF112233u)));
    EXPECT_TRUE(component.GetRepaintsOnMouseActivity());

    set("intercept-mouse", AttributeValue(false));
    set("allow-click-on-children", AttributeValue(true));
    EXPECT_TRUE(get("intercept-mouse").IsEqual(AttributeValue(false)));
    EXPECT_TRUE(get("allow-click-on-children").IsEqual(AttributeValue(true)));

    component.setBounds(1, 2, 30, 40);
    set("x", AttributeValue(7));
    EXPECT_EQ(component.getBounds(), juce::Rectangle<int>(7, 2, 30, 40));
    EXPECT_NE(DeclarativeUITest::MessageOf([&] { set("x", AttributeValue(std::string("12"))); }), "no exception");
    EXPECT_EQ(component.getBounds(), juce::Rectangle<int>(7, 2, 30, 40)) << "a refused value changes nothing";

    set("title", AttributeValue(std::string("renamed")));
    EXPECT_EQ(component.getName().toStdString(), "renamed");
    EXPECT_EQ(component.GetTitle(), "renamed");
}

TEST(SmartComponentTable, ACloneTakesEveryCopyableAttributeButTheTitle)
{
    SmartComponent source("template");
    source.setBounds(5, 6, 70, 20);
    source.SetForegroundColour(juce::Colour(0x80FF0000u));
    source.SetFitWidthToText(true);
    source.SetTooltipText("tip");
    SmartComponent clone("clone");
    clone.setBounds(5, 0, 10, 10);
    clone.CopyAttributesFrom(source);
    EXPECT_EQ(clone.getBounds(), juce::Rectangle<int>(5, 6, 70, 20));
    EXPECT_EQ(clone.GetForegroundColour().getARGB(), 0x80FF0000u);
    EXPECT_TRUE(clone.GetFitWidthToText());
    EXPECT_EQ(clone.GetTooltipText(), "tip");
    EXPECT_EQ(clone.getName().toStdString(), "clone");
}

} // namespace
