// The effect pedal board: the cables of the chain its selectors make (none occupied, one slot, a
// link over empty slots, the out or direct-out routing), the pedal and effects shown and placed,
// an effect in one slot at most, the log of missing pictures, a board without pedals, and the
// refusals of bad GUI XML.

#include "jucekestovalib/src/widgets/EffectPedals.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

// Routing (id 1, two items), the pedal slot 0 (id 2: none and two pedals) and slots 1..3 (ids 3..5:
// none and three effects).
class PedalBoard : public ::testing::Test
{
protected:
    // The parameters must be in the model before it is bound to the context, and the pictures on
    // disk before a test makes a board.
    void SetUp() override
    {
        // Starts at 1.0, the second item, which routes the chain to the out cable; item 0 routes
        // it to the direct out.
        model.Add(1, {"Routing", 2, 1.0f});
        model.Add(2, {"Pedal", 3});
        for (std::uint32_t id = 3; id <= 5; ++id)
            model.Add(id, {"Slot" + std::to_string(id - 2), 4});
        model.Bind(context);
        // Pictures of distinct sizes, so that a cable's bounds tell which picture it took.
        Picture("in1", 30, 40);
        // The out and direct-out pictures are numbered 1 to 4, and their widths of 41 to 44 and 51
        // to 54 tell them apart.
        for (int k = 1; k <= 4; ++k) {
            Picture("out" + std::to_string(k), 40 + k, 20);
            Picture("direct" + std::to_string(k), 50 + k, 20);
        }
        // Link pictures are numbered by the slots they span, not by where they start: a link from
        // slot 0 to slot 3 takes link3, 300 pixels wide.
        for (int s = 1; s <= 3; ++s)
            Picture("link" + std::to_string(s), 100 * s, 30);
        Picture("nostomp", 300, 20);
        Picture("nostompdirect", 310, 20);
    }
    // Returns nothing because ASSERT_TRUE leaves the function with a bare return. It ends only
    // this call, not the test that led here.
    void Picture(const std::string& name, int width, int height)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        image.clear(image.getBounds(), juce::Colours::orange);
        juce::File file(juce::String(folder / (name + ".png")));
        // A JUCE file stream opened on an existing file writes at its end, so an old picture has
        // to go first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    // Gives a path without number or extension, as the cable attributes expect; "link" stands for
    // link1.png to link3.png.
    std::string Prefix(const std::string& name) const { return folder / name; }
    // Without links the attribute is left out entirely, which is how a test gets a board that
    // lacks those pictures.
    std::string Images(bool withLinks = true) const
    {
        return " cable-in-img-path=\"" + Prefix("in") + "\" cable-out-img-path=\"" + Prefix("out")
               + "\" cable-direct-out-img-path=\"" + Prefix("direct") + "\""
               + (withLinks ? " cable-link-img-path=\"" + Prefix("link") + "\"" : std::string())
               + " cable-nostomp-img-path=\"" + Prefix("nostomp") + "\" cable-nostomp-direct-img-path=\""
               + Prefix("nostompdirect") + "\"";
    }
    // Routing comes first, then the selectors from slot 0 to slot 3.
    static std::string Binding()
    {
        return R"(<multiple_params param="Routing"/><multiple_params param="Pedal"/><multiple_params param="Slot1"/>)"
               R"(<multiple_params param="Slot2"/><multiple_params param="Slot3"/>)";
    }

    // An 800-pixel board of four 200-pixel slots: pedals at (0, 50, 150, 100), effects below them.
    std::unique_ptr<EffectPedals> Make(const std::string& attributes, bool pedals = true)
    {
        ActionTest::Xml doc("<effect-pedals nb-slots=\"4\" slot-width=\"200\" " + attributes + ">" + Binding()
                            + "</effect-pedals>");
        auto board = EffectPedals::Create(doc.Root(), "Board", context);
        board->setBounds(0, 0, 800, 200);
        auto add = [&](const std::string& name, juce::Rectangle<int> bounds) {
            auto child = std::make_unique<SmartComponent>(name);
            child->setBounds(bounds);
            // The raw pointer is handed over before the move on the next line, which gives the
            // ownership to the board and leaves child empty.
            board->addAndMakeVisible(child.get());
            board->AddSmartChild(std::move(child));
        };
        // Index 0 of pedals and effects stands for the empty choice, so three pedals match the
        // three items of "Pedal", and four effects the four items of a slot.
        for (int p = 0; pedals && p < 3; ++p)
            add("Pedal " + std::to_string(p), {0, 50, 150, 100});
        for (int e = 0; e < 4; ++e)
            add("Effect " + std::to_string(e), {0, 60, 140, 90});
        add("Label", {0, 0, 50, 20});
        board->UpdateAfterChildrenLoading();
        board->UpdateLayout();
        return board;
    }
    void Set(EffectPedals& board, std::uint32_t id, int item)
    {
        // Spreads the items evenly over 0 to 1: item 2 of 4 is stored as 2/3. A parameter needs at
        // least two items, or this divides by zero.
        model[id].value = static_cast<float>(item) / static_cast<float>(model[id].items - 1);
        board.UpdateViewFromModel(static_cast<std::int32_t>(id));
    }
    // The reverse of Set. Rounding matters, since 2/3 as a float times 3 may fall just short of 2
    // and would be cut to 1.
    int Item(std::uint32_t id) { return static_cast<int>(std::lround(model[id].value * static_cast<float>(model[id].items - 1))); }

    // Declared first and so destroyed last, after the model and the context.
    ZephTest::ScratchFolder folder;
    ActionTest::Model model;
    BuilderContext context;
};

using PedalNames = std::vector<std::string>;

TEST_F(PedalBoard, TheCablesFollowTheChainOfOccupiedSlots)
{
    auto board = Make(Images());
    struct Case
    {
        const char* name;
        int routing, pedal, slot1, slot2, slot3;
        PedalNames cables;
    };
    // The chain runs from the lowest occupied slot to the highest, with one link between each two
    // neighbours in it. An effect may sit in one slot only, so no case repeats a number among
    // slots 1 to 3.
    const std::vector<Case> cases = {
        {"all empty, out", 1, 0, 0, 0, 0, {"No Stomp Cable"}},
        {"all empty, direct out", 0, 0, 0, 0, 0, {"No Stomp Direct Cable"}},
        {"only slot 2", 1, 0, 0, 2, 0, {"In Cable 2", "Out Cable 2"}},
        {"only slot 2, direct out", 0, 0, 0, 2, 0, {"In Cable 2", "Out Cable 2 (direct)"}},
        {"slots 0 and 3", 1, 1, 0, 0, 3, {"In Cable 0", "Link Cable 0 to 3", "Out Cable 3"}},
        {"every slot", 1, 2, 1, 2, 3, {"In Cable 0", "Link Cable 0 to 1", "Link Cable 1 to 2", "Link Cable 2 to 3", "Out Cable 3"}},
        {"slots 1 and 3, direct", 0, 0, 3, 0, 1, {"In Cable 1", "Link Cable 1 to 3", "Out Cable 3 (direct)"}},
    };
    for (const Case& c : cases) {
        model[1].value = static_cast<float>(c.routing);
        model[2].value = static_cast<float>(c.pedal) / 2.0f;
        model[3].value = static_cast<float>(c.slot1) / 3.0f;
        model[4].value = static_cast<float>(c.slot2) / 3.0f;
        model[5].value = static_cast<float>(c.slot3) / 3.0f;
        // All five values are written first and then refreshed together with -1, so the board does
        // not see a mix of two cases.
        board->UpdateViewFromModel(-1);
        EXPECT_EQ(board->GetShownCables(), c.cables) << c.name;
    }
    // The link over three slots takes the span-3 picture, placed from slot 0's share.
    Set(*board, 2, 1);
    Set(*board, 3, 0);
    Set(*board, 4, 0);
    Set(*board, 5, 3);
    for (int i = 0; i < board->getNumChildComponents(); ++i) {
        const juce::Component* child = board->getChildComponent(i);
        // The pedal's right edge less half a slot, a quarter slot above its top.
        if (child->getName() == "Link Cable 0 to 3") {
            // In numbers: 150 - 100 = 50 across and 50 - 50 = 0 down; the size is that of link3.
            EXPECT_EQ(child->getBounds(), juce::Rectangle<int>(50, 0, 300, 30));
        }
        // A sixth of a slot below the pedal's top, less the picture's height.
        if (child->getName() == "In Cable 0") {
            // A sixth of 200 is 33, so 50 + 33 - 40 = 43.
            EXPECT_EQ(child->getBounds(), juce::Rectangle<int>(0, 43, 30, 40));
        }
    }
}

TEST_F(PedalBoard, PedalAndEffectsShowInTheirSlotsAndAnEffectSitsInOneSlot)
{
    auto board = Make(Images());
    Set(*board, 2, 2);
    Set(*board, 3, 2);
    EXPECT_TRUE(board->GetPedals()[2]->isVisible());
    EXPECT_FALSE(board->GetPedals()[0]->isVisible());
    EXPECT_TRUE(board->GetEffects()[2]->isVisible());
    EXPECT_EQ(board->GetEffects()[2]->getX(), 210) << "slot 1 starts at a quarter of the board";
    EXPECT_EQ(Item(2), 2) << "the pedal's choices are its own: slot 0 may hold index 2 beside slot 1";

    // Slot 3 takes effect 2: slot 1 lets it go.
    Set(*board, 5, 2);
    // Only slot 3 was set, so the board itself must have written item 0 back to the model for slot
    // 1.
    EXPECT_EQ(Item(3), 0);
    // The same 10 pixels past the start of the slot as before: 600 + 10 here, 200 + 10 in slot 1.
    EXPECT_EQ(board->GetEffects()[2]->getX(), 610);
    EXPECT_EQ(board->GetOccupiedSlots(), (std::vector<std::int32_t>{0, 3}));
    // A child that is neither pedal nor effect stays hidden.
    for (int i = 0; i < board->getNumChildComponents(); ++i)
        if (board->getChildComponent(i)->getName() == "Label") {
            // Make added it as visible, so it is the board that hid it.
            EXPECT_FALSE(board->getChildComponent(i)->isVisible());
        }
}

TEST_F(PedalBoard, MissingPicturesAreLoggedAndTheRestOfTheBoardWorks)
{
    {
        // Opened before the board is made, because the messages come while it is being built.
        ZephTest::LogCapture log({"init"});
        auto board = Make(Images(false));
        Set(*board, 3, 1);
        Set(*board, 5, 3);
        EXPECT_EQ(board->GetShownCables(), (PedalNames{"In Cable 1", "Out Cable 3"})) << "no link picture: no link drawn";
        int links = 0;
        for (const std::string& m : log.Messages())
            links += m.find("There is no background image for the link cable") != std::string::npos ? 1 : 0;
        // Each pair of slots with the lower one first counts once: 3 + 2 + 1 = 6, although only
        // the link from 1 to 3 would be needed here.
        EXPECT_EQ(links, 6) << "one per link of four slots";
    }
    {
        ZephTest::LogCapture log({"init"});
        auto board = Make(Images(), false);
        Set(*board, 3, 1);
        EXPECT_TRUE(board->GetShownCables().empty()) << "a board without pedals builds no cable";
        bool logged = false;
        for (const std::string& m : log.Messages())
            logged = logged || m.find("The list of pedals is empty") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

TEST_F(PedalBoard, RefusalsOfBadElements)
{
    struct Case
    {
        const char* name;
        std::string element;
        const char* text;
    };
    // Four selectors are bound, the pedal and three slots; the routing does not count. The "stoi"
    // case looks for the function name within the standard library's own message.
    const std::vector<Case> cases = {
        {"no slot count", R"(<effect-pedals slot-width="200">)", "Attribute (nb-slots) required not defined"},
        {"no slot width", R"(<effect-pedals nb-slots="4">)", "Attribute (slot-width) required not defined"},
        {"a slot count that is no number", R"(<effect-pedals nb-slots="four" slot-width="200">)", "stoi"},
        {"a width with trailing text", R"(<effect-pedals nb-slots="4" slot-width="200px">)", "Unknown character in expression"},
        {"a slot count other than the selectors", R"(<effect-pedals nb-slots="3" slot-width="200">)", "differs from the 4"},
    };
    for (const Case& c : cases) {
        ActionTest::Xml doc(c.element + Binding() + "</effect-pedals>");
        // Stays "none" if nothing is thrown, so a case that is wrongly accepted fails the search
        // below.
        std::string error = "none";
        try {
            EffectPedals::Create(doc.Root(), "Board", context);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.text), std::string::npos) << c.name << ": " << error;
    }
    // Zero slots agree with zero selectors, so the count check alone would not refuse this
    // element.
    ActionTest::Xml one(R"(<effect-pedals nb-slots="0" slot-width="200"><multiple_params param="Routing"/></effect-pedals>)");
    EXPECT_THROW(EffectPedals::Create(one.Root(), "Board", context), std::exception) << "a routing without a slot";
}

} // namespace
