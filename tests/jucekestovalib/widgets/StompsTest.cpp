// The stomp slots: an effect sits in one slot (choosing another slot's effect swaps the two), the
// empty value takes part in no swap, a load switches no panel button on, the end of a load fills
// empty slots with an effect no slot holds and resets the widgets of the free effects, the panels
// shown follow the selectors; and the refusals of bad elements (stomps and stomp cables).

#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/Stomps.h"

#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

// A bound widget of an effect's panel: it records its resets.
class ResetProbe : public SmartComponent, public IViewControlled
{
public:
    ResetProbe(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t id)
        : SmartComponent(name), IViewControlled(generator, id, this)
    {
    }
    // Left empty because the tests read a reset from the model's value under the bound id, not
    // from this widget.
    void UpdateViewFromModel(std::int32_t) override {}
};

// Three slots (ids 1..3) of `effects` + 1 values each, the start and stop notifications (ids 10,
// 11); effect k's level parameter is id 20 + k (default 0.25) and its power parameter id 30 + k.
class StompRow : public ::testing::Test
{
protected:
    // Builds the model first, then the row, then its panels. `items` gives the starting item of
    // slot ids 1 to 3, and a null `emptyIndex` leaves the attribute out of the element altogether.
    // The row comes back with its children loaded and laid out.
    std::unique_ptr<Stomps> Make(std::vector<int> items, const char* emptyIndex = "0", int effects = 6)
    {
        for (std::uint32_t s = 0; s < 3; ++s)
            model.Add(1 + s, {"Slot" + std::to_string(s + 1), effects + 1, Value(items[s], effects + 1)});
        model.Add(10, {"LoadStart", 2});
        model.Add(11, {"LoadStop", 2});
        // Starts at 0, so the empty value gets a level and a power parameter too, and a test can
        // see whether they are left alone.
        for (int k = 0; k <= effects; ++k) {
            model.Add(static_cast<std::uint32_t>(20 + k), {"Level" + std::to_string(k), 0, 0.25f, 0.25f});
            model.Add(static_cast<std::uint32_t>(30 + k), {"Power" + std::to_string(k), 2});
        }
        // Comes before Create, which gets only the element and the context and has to find the
        // parameters by the names in the XML.
        model.Bind(context);
        std::string element = std::string("<stomps nb-effects=\"3\"") + (emptyIndex != nullptr ? std::string(" empty-index=\"") + emptyIndex + "\"" : "") + ">"
                              "<multiple_params param=\"Slot1\"/><multiple_params param=\"Slot2\"/><multiple_params param=\"Slot3\"/>"
                              "<multiple_params param=\"LoadStart\" title=\"Start Loading Stomps\"/>"
                              "<multiple_params param=\"LoadStop\" title=\"Stop Loading Stomps\"/></stomps>";
        ActionTest::Xml doc(element);
        auto stomps = Stomps::Create(doc.Root(), "Stomps", context);
        stomps->setBounds(0, 0, 600, 100);
        // One panel for each pair of slot and value: with 6 effects that is 3 x 7 = 21. The three
        // panels of effect k share the ids 20 + k and 30 + k, so a reset or a power change shows
        // in the model whichever slot holds the effect.
        for (int slot = 1; slot <= 3; ++slot)
            for (int k = 0; k <= effects; ++k) {
                auto panel = std::make_unique<SmartComponent>("Effect " + std::to_string(k) + " " + std::to_string(slot));
                auto level = std::make_unique<ResetProbe>("Level", &model, static_cast<std::uint32_t>(20 + k));
                auto power = std::make_unique<ButtonControlled>("Power", true, &model, static_cast<std::uint32_t>(30 + k));
                panel->AddSmartChild(std::move(level));
                panel->AddSmartChild(std::move(power));
                // The raw pointer is taken before the move below, which leaves `panel` null.
                stomps->addAndMakeVisible(panel.get());
                stomps->AddSmartChild(std::move(panel));
            }
        // A child that is no effect panel: its name carries no slot number, and loading has to
        // accept it all the same.
        auto other = std::make_unique<SmartComponent>("Cable");
        stomps->addAndMakeVisible(other.get());
        stomps->AddSmartChild(std::move(other));
        stomps->UpdateAfterChildrenLoading();
        stomps->UpdateLayout();
        return stomps;
    }
    // Item to normalised value: item 5 of 7 is 5/6, about 0.833. `items` must be at least 2, or
    // the division is by zero.
    static float Value(int item, int items) { return static_cast<float>(item) / static_cast<float>(items - 1); }
    int Item(std::uint32_t id)
    {
        // Rounds rather than truncates: a stored 5/6 times 6 may land just under 5, and a plain
        // cast would then read item 4.
        return static_cast<int>(std::lround(model[id].value * static_cast<float>(model[id].items - 1)));
    }
    std::vector<int> Items() { return {Item(1), Item(2), Item(3)}; }
    // A user's (or a host's) choice for a slot, told to the row.
    void Choose(Stomps& stomps, std::uint32_t slotId, int item)
    {
        // The new item overwrites the old one before the row is told, so in a swap the row has to
        // know the slot's former effect from its own state.
        model[slotId].value = Value(item, model[slotId].items);
        stomps.UpdateViewFromModel(static_cast<std::int32_t>(slotId));
    }
    void Notify(Stomps& stomps, std::uint32_t id)
    {
        model[id].value = 1.0f;
        stomps.UpdateViewFromModel(static_cast<std::int32_t>(id));
    }

    // Make gives the widgets this object's address; as a fixture member it outlives the rows that
    // tests keep in local variables.
    ActionTest::Model model;
    BuilderContext context;
};

TEST_F(StompRow, AnEffectSitsInOneSlotAndAChoiceSwapsItWithTheSlotThatHeldIt)
{
    struct Case
    {
        const char* name;
        std::vector<int> start;
        // A parameter id from 1 to 3, while the case names count slots from 0: id 3 is "slot 2".
        std::uint32_t slot;
        int choice;
        std::vector<int> end;
    };
    // In the second case id 3 gives up effect 1 and takes 2 from id 1, which receives the 1: {1,
    // 5, 2}. In the fourth, id 2 drops effect 5 for 0; if 0 could be swapped, one of the slots
    // already at 0 would receive the 5.
    const std::vector<Case> cases = {
        {"slot 0 takes slot 1's effect 5: slot 1 gets 2", {2, 5, 1}, 1, 5, {5, 2, 1}},
        {"slot 2 takes slot 0's effect 2", {2, 5, 1}, 3, 2, {1, 5, 2}},
        {"an effect no slot holds: no swap", {2, 5, 1}, 2, 4, {2, 4, 1}},
        {"the empty value is no effect: no swap", {0, 5, 0}, 2, 0, {0, 0, 0}},
        {"choosing empty beside empty slots", {0, 3, 0}, 1, 0, {0, 3, 0}},
    };
    for (const Case& c : cases) {
        // Make adds the same ids again for each case. The previous row is already gone here, since
        // it lives only inside the loop body.
        model.params.clear();
        auto stomps = Make(c.start);
        Choose(*stomps, c.slot, c.choice);
        EXPECT_EQ(Items(), c.end) << c.name;
        // Each slot shows exactly the panel of its effect.
        for (std::size_t slot = 0; slot < 3; ++slot)
            for (std::size_t k = 0; k < stomps->GetPanels(slot).size(); ++k)
                EXPECT_EQ(stomps->GetPanels(slot)[k]->isVisible(), static_cast<int>(k) == c.end[slot])
                    << c.name << ": slot " << slot << " panel " << k;
    }
}

TEST_F(StompRow, AChoiceSwitchesThePanelsButtonOnButNotDuringALoad)
{
    auto stomps = Make({1, 2, 3});
    Choose(*stomps, 2, 4);
    EXPECT_EQ(model[34].value, 1.0f) << "effect 4's power button went on";
    Notify(*stomps, 10);
    EXPECT_TRUE(stomps->IsLoading());
    // Effect 5 is free, so the slots become {5, 4, 3} without a swap.
    Choose(*stomps, 1, 5);
    EXPECT_EQ(model[35].value, 0.0f) << "a load leaves the stored power alone";
    // Effect 4 sits in slot id 2, so the two slots exchange 4 and 5.
    Choose(*stomps, 1, 4);
    EXPECT_EQ(Items(), (std::vector<int>{4, 5, 3})) << "swaps still happen during a load";
    // The single write is the one from the choice made before the load began.
    EXPECT_EQ(model[34].writes, 1) << "the second choice of effect 4 during the load wrote no power";
}

TEST_F(StompRow, TheEndOfALoadFillsEmptySlotsAndResetsTheFreeEffects)
{
    auto stomps = Make({1, 2, 3}, "0", 4);
    Notify(*stomps, 10);
    // Any value other than the default 0.25 would do: it makes a reset visible.
    for (std::uint32_t k = 20; k <= 24; ++k)
        model[k].value = 0.9f;
    // Leaves {1, 2, 0}, so effects 3 and 4 are free when the load ends, and 3 is the lower of
    // them.
    Choose(*stomps, 3, 0);
    Notify(*stomps, 11);
    EXPECT_FALSE(stomps->IsLoading());
    EXPECT_EQ(Items(), (std::vector<int>{1, 2, 3})) << "slot 2 receives effect 3, the first that no slot holds";
    // Checks the raw value as well, because Item rounds and would hide a slightly wrong one. Five
    // values make item 3 equal to 0.75.
    EXPECT_FLOAT_EQ(model[3].value, 3.0f / 4.0f);
    // Effect 3 ends up in a slot and is still reset: what counts is that no slot held it when the
    // load ended.
    EXPECT_EQ(model[23].value, 0.25f) << "effect 3's widgets went to their defaults";
    EXPECT_EQ(model[24].value, 0.25f) << "so did those of effect 4, in no slot";
    EXPECT_EQ(model[21].value, 0.9f) << "effects in a slot keep theirs";
    EXPECT_EQ(model[22].value, 0.9f);
    EXPECT_EQ(model[20].value, 0.9f) << "the empty value is no effect";
    EXPECT_TRUE(stomps->GetPanels(2)[3]->isVisible());
}

TEST_F(StompRow, WithoutAnEmptyIndexTheEndOfALoadOnlyResetsTheFreeEffects)
{
    auto stomps = Make({0, 1, 2}, nullptr, 4);
    EXPECT_EQ(stomps->GetEmptyIndex(), -1);
    for (std::uint32_t k = 20; k <= 24; ++k)
        model[k].value = 0.9f;
    Notify(*stomps, 10);
    Notify(*stomps, 11);
    // The slot at 0 is not refilled, since 0 counts as an effect here. For the same reason level
    // 20 keeps its 0.9 below, and only effects 3 and 4 are free.
    EXPECT_EQ(Items(), (std::vector<int>{0, 1, 2}));
    const std::vector<float> levels = {model[20].value, model[21].value, model[22].value, model[23].value, model[24].value};
    EXPECT_EQ(levels, (std::vector<float>{0.9f, 0.9f, 0.9f, 0.25f, 0.25f}));
    // Effect 0 is an effect like the others here: taking slot 1's 0 swaps.
    Choose(*stomps, 3, 0);
    // Slot id 3 held 2 and takes 0 from slot id 1, which gets the 2.
    EXPECT_EQ(Items(), (std::vector<int>{2, 1, 0}));
}

TEST_F(StompRow, RefusalsOfBadElements)
{
    ActionTest::Model m;
    m.Add(1, {"Slot1", 4});
    m.Add(2, {"Slot2", 4});
    m.Bind(context);
    struct Case
    {
        const char* name;
        const char* element;
        const char* text;
    };
    // The element with 100000 slots also lists too few parameters, yet the bound's message is
    // expected: the bound has to be checked before the parameters are counted.
    const std::vector<Case> cases = {
        {"stomps without a slot count", R"(<stomps><multiple_params param="Slot1"/></stomps>)",
         "Attribute (nb-effects) required not defined"},
        {"more slots than parameters", R"(<stomps nb-effects="3"><multiple_params param="Slot1"/><multiple_params param="Slot2"/></stomps>)",
         "lists 2 parameters for 3 slots"},
        {"a slot count past the bound", R"(<stomps nb-effects="100000"><multiple_params param="Slot1"/></stomps>)",
         "nb-effects must be between 0 and 64"},
        {"a cable without its first slot", R"(<stomp-cable to-slot="2"/>)", "Attribute (from-slot) required not defined"},
        {"a cable without its second slot", R"(<stomp-cable from-slot="1"/>)", "Attribute (to-slot) required not defined"},
    };
    for (const Case& c : cases) {
        ActionTest::Xml doc(c.element);
        // Stays "none" when nothing is thrown, so the search below fails and prints it.
        std::string error = "none";
        try {
            // A test for the start of the string; "<stomp-cable" does not match because of the
            // "s".
            if (std::string(c.element).rfind("<stomps", 0) == 0)
                Stomps::Create(doc.Root(), "Stomps", context);
            else
                StompCable::Create(doc.Root(), "Cable");
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.text), std::string::npos) << c.name << ": " << error;
    }
    ActionTest::Xml cable(R"(<stomp-cable from-slot="1" to-slot="2"/>)");
    const auto made = StompCable::Create(cable.Root(), "Cable");
    EXPECT_EQ(made->GetFromSlot(), 1);
    EXPECT_EQ(made->GetToSlot(), 2);

    // A panel whose name does not end with its slot number.
    ActionTest::Xml row(R"(<stomps nb-effects="2"><multiple_params param="Slot1"/><multiple_params param="Slot2"/></stomps>)");
    // Create accepts the row. The panel's name is refused only once the children are loaded.
    auto stomps = Stomps::Create(row.Root(), "Stomps", context);
    stomps->AddSmartChild(std::make_unique<SmartComponent>("Effect Drive"));
    try {
        stomps->UpdateAfterChildrenLoading();
        // Without this line the test would pass when nothing is thrown.
        ADD_FAILURE() << "a panel without its slot number was taken";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("invalid stoi argument"), std::string::npos) << e.what();
    }
}

} // namespace
