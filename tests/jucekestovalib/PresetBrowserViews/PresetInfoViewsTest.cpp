// The info panel's pieces on their own: the summary of several presets (a field they do not share
// is mixed and empty) and the value list whose last item takes a new value.

#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableSmartFilledComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetInfoModel.h"

#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using F = PresetSelectionInfo;

// Every case starts from a fresh summary and merges its values in order, because the outcome
// depends on that order and not just on the set of values.
TEST(PresetSelectionInfo, AFieldTheMergedValuesDoNotShareIsEmptiedAndMarkedMixed)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> values;
        std::string kept;
        bool mixed;
    };
    // The third Pad in "mixed stays mixed" arrives when the field already reads as empty, so the
    // mark alone keeps it from being taken for a first value. The last two cases show the
    // asymmetry: "" then "Keys" keeps "Keys" unmarked, as an empty start counts as nothing merged
    // yet, while "Keys" then "" counts as a difference.
    const Case cases[] = {
        {"one value", {"Pad"}, "Pad", false},
        {"the same twice", {"Pad", "Pad"}, "Pad", false},
        {"two values", {"Pad", "Keys"}, "", true},
        {"mixed stays mixed", {"Pad", "Keys", "Pad"}, "", true},
        {"empty, then a value: not mixed", {"", "Keys"}, "Keys", false},
        {"a value, then empty: mixed", {"Keys", ""}, "", true},
    };
    for (const Case& c : cases) {
        PresetSelectionInfo info;
        for (const std::string& value : c.values)
            info.Merge(F::kComment, value);
        EXPECT_EQ(info.Get(F::kComment), c.kept) << c.name;
        EXPECT_EQ(info.IsMixed(F::kComment), c.mixed) << c.name;
        // mMixed holds one bit per field, at the position of the field's enum value. Comparing the
        // whole word also catches a mark set on some other field.
        EXPECT_EQ(info.mMixed, c.mixed ? 1u << F::kComment : 0u) << c.name << ": only its own bit";
    }
}

TEST(PresetSelectionInfo, ClearEmptiesEveryFieldKeyAndMark)
{
    PresetSelectionInfo info;
    // Two differing names leave a mixed mark behind, so Clear has a bit to reset as well as text.
    info.Merge(F::kName, "A");
    info.Merge(F::kName, "B");
    info.Set(F::kPackName, "Bank");
    info.mKeys = {"1", "2"};
    info.mCharacteristics["Genres"] = {"House"};
    info.mFactory = info.mHidden = true;
    info.Clear();
    // Fields are numbered from 0 up to kFieldCount, so a new one placed below that count is
    // covered here without a change.
    for (int field = 0; field < F::kFieldCount; ++field)
        EXPECT_TRUE(info.Get(static_cast<F::Field>(field)).empty()) << field;
    EXPECT_TRUE(info.mKeys.empty());
    EXPECT_TRUE(info.mCharacteristics.empty());
    EXPECT_FALSE(info.mFactory || info.mHidden);
    EXPECT_EQ(info.mMixed, 0u);
}

SmartFilledComponentAttributes FlowList()
{
    SmartFilledComponentAttributes a;
    a.mItemHeight = 22;
    a.mPadding = 4;
    return a;
}

TEST(EditableSmartFilledComponent, TheEditWidthIsTheNodesOwnLeadingIntegerElse100)
{
    struct Case
    {
        const char* xml;
        int width;
    };
    // Digits are read up to the first other character, so "90px" gives 90. Text with no leading
    // digit and a node without the attribute both fall back to 100.
    for (const Case& c : {Case{"<editablesmartfilledcomponent edit-width=\"140\"/>", 140},
                          Case{"<editablesmartfilledcomponent edit-width=\"90px\"/>", 90},
                          Case{"<editablesmartfilledcomponent edit-width=\"wide\"/>", 100},
                          Case{"<editablesmartfilledcomponent predefined-style=\"s\"/>", 100}}) {
        // rapidxml parses in place and its nodes point into this buffer, so it must be a writable
        // copy that outlives the document.
        std::string text = c.xml;
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        EXPECT_EQ(EditableSmartFilledComponent::ReadEditWidth(document.first_node()), c.width) << c.xml;
    }
}

TEST(EditableSmartFilledComponent, TheLastItemTakesANewValueChosenAndAnEmptiedOneShowsThePlusAgain)
{
    EditableSmartFilledComponent list("Characteristics Set Styles", FlowList(), 120);
    list.setBounds(0, 0, 400, 100);
    list.SetNames({"Warm", "Dark", SimpleFilledComponent::kAddElementText}, false, true);
    list.SetSelectedNames({"Dark"}, false);
    ASSERT_EQ(list.GetActiveCount(), 3u);
    // Position 2 holds the add element, after Warm and Dark.
    EditableButton* add = list.GetItems()[2];

    // Switched on (the user starts typing): as wide as the edit width.
    add->SetToggleState(true);
    EXPECT_EQ(add->getWidth(), static_cast<int>(120 * list.GetScale()));

    // Left with a typed value: it joins the list, chosen, and the add element follows it.
    add->SetText("Glassy");
    // Switching off is what commits the text, so the text has to be set before it.
    add->SetToggleState(false);
    EXPECT_EQ(list.GetNames(), (std::vector<std::string>{"Warm", "Dark", "Glassy", SimpleFilledComponent::kAddElementText}));
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<std::string>{"Dark", "Glassy"}));

    // Emptied and left: " + " again, nothing added.
    add = list.GetItems()[list.GetActiveCount() - 1];
    add->SetToggleState(true);
    add->SetText("");
    add->SetToggleState(false);
    EXPECT_EQ(add->GetText(), SimpleFilledComponent::kAddElementText);
    // Three values and the add element, the same count as before the edit.
    EXPECT_EQ(list.GetNames().size(), 4u);

    // A value already listed is not added twice.
    add->SetToggleState(true);
    add->SetText("Warm");
    add->SetToggleState(false);
    EXPECT_EQ(list.GetNames(), (std::vector<std::string>{"Warm", "Dark", "Glassy", SimpleFilledComponent::kAddElementText}));
}

} // namespace
