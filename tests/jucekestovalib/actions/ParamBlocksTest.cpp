// Parameter blocks: the selector moves its targets' bindings by whole blocks, each entry by the
// size of its own range; the modifier resets, copies, moves and swaps blocks with its ignore lists;
// both refuse declarations that would bind nonsense.

#include "jucekestovalib/src/actions/ParamBlockModifier.h"
#include "jucekestovalib/src/actions/ParamBlockSelector.h"
#include "support/LogCapture.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::Actions::ActionBinding;
using Kestova::JuceKestovaLib::Actions::ParamBlockModifier;
using Kestova::JuceKestovaLib::Actions::ParamBlockSelector;

// Three sections: "Sec<k>_X", "Sec<k>_Y" (range 1, size 2 from id 100) and "Sec<k>_Z" (range 2,
// size 1 from id 200); a selection parameter of 4 items (with "none" first) at id 1.
struct Blocks
{
    Model model;
    BuilderContext context;
    Blocks()
    {
        // Item 0 is none, so items 1 to 3 select blocks 0 to 2.
        model.Add(1, {"Select", 4});
        for (std::uint32_t k = 1; k <= 3; ++k) {
            // X gets the even ids 100, 102 and 104 and Y the odd ones between, so the step from
            // one section's X to the next is 2. The values differ by section to show where a value
            // came from, and 0.5 is what a reset gives.
            model.Add(100 + 2 * (k - 1), {"Sec" + std::to_string(k) + "_X", 0, 0.1f * k, 0.5f});
            // The last argument makes the Y of section 2, id 103, the only one of these that a
            // reset leaves alone.
            model.Add(101 + 2 * (k - 1), {"Sec" + std::to_string(k) + "_Y", 0, 0.2f * k, 0.5f, false, {}, k != 2});
            // Z carries bytes instead of a number, one per section, so a moved block can be
            // recognised by its byte.
            model.Add(200 + (k - 1), {"Sec" + std::to_string(k) + "_Z", 0, 0.0f, 0.0f, true, {std::uint8_t(k)}});
        }
        // Lies outside both ranges; the selector's error test binds a target to it.
        model.Add(7, {"Sec1_Other"});
        model.Bind(context);
    }
};

// A target that exposes the ids it is currently bound to.
struct View : ActionBinding
{
    using ActionBinding::ActionBinding;
    std::vector<std::int32_t> updates;
    void UpdateViewFromModel(std::int32_t id) override { updates.push_back(id); }
    std::vector<std::uint32_t> Ids() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& e : GetEntries())
            ids.push_back(e.mParamId);
        return ids;
    }
};

TEST(ParamBlockSelector, SelectingABlockMovesEachEntryByItsRangeSizeAndBack)
{
    Blocks b;
    Xml doc(R"(<param_block_selector param="Select" block-start-param="SecBLOCK_IDX_X" block-start-param="SecBLOCK_IDX_Z"
               param-first-item-none="1" max-block="3"/>)");
    auto selector = ParamBlockSelector::Create(doc.Root(), "Sel", b.context);
    // Ids 101 and 200 are the Y and Z of section 1, so both entries start in block 0 but in ranges
    // of different size.
    View view(&b.model, {101, 200});
    selector->AddTarget("V", view);
    std::vector<std::string> signals;
    struct Sink : Slots
    {
        std::vector<std::string>* out;
        explicit Sink(std::vector<std::string>* o) : out(o)
        {
            RegisterSlot<void(int)>("u", [this](int v) { out->push_back("updating" + std::to_string(v)); });
            RegisterSlot<void()>("d", [this] { out->push_back("updated"); });
        }
    } sink(&signals);
    // Both signals write to the same list, so their order relative to each other can be checked.
    ASSERT_TRUE(SignalConnector(selector.get(), &sink).Connect("BlockUpdating", "u"));
    ASSERT_TRUE(SignalConnector(selector.get(), &sink).Connect("BlockUpdated", "d"));

    const auto select = [&](int item) {
        // Puts the value in the middle of the item's quarter, away from the borders between items:
        // item 3 gives 3.5 / 4 = 0.875.
        b.model[1].value = (item + 0.5f) / 4.0f;
        b.model.Notify(1);
    };
    select(3); // block 2
    // Two blocks further on, the entry in the X range moves by 2 x 2, from 101 to 105, and the one
    // in the Z range by 2 x 1, from 200 to 202.
    EXPECT_EQ(view.Ids(), (std::vector<std::uint32_t>{105, 202}));
    // The order matters to listeners: the start is announced, then the end, and "BlockUpdated"
    // comes after both.
    EXPECT_EQ(signals, (std::vector<std::string>{"updating1", "updating0", "updated"}));
    EXPECT_FLOAT_EQ(view.GetEntries()[0].mController->GetValue(), 0.6f) << "the controller reads the new block";
    select(0); // "none": nothing
    select(3); // the current block: nothing
    // Still three signals: neither selecting none nor selecting the current block again sends
    // anything.
    EXPECT_EQ(signals.size(), 3u);
    // Goes straight from block 2 back to block 0, so the shift has to count from the current
    // block: 105 - 4 = 101.
    select(1);
    EXPECT_EQ(view.Ids(), (std::vector<std::uint32_t>{101, 200}));
}

TEST(ParamBlockSelector, BuildErrors)
{
    // Without start-value the first section is 1, as the range from Sec1_X to Sec2_X in the last
    // message shows. A range needs the next section's start as its end, so start-value="3" fails
    // because the model has no Sec4_X.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<param_block_selector param="Select"/>)", "Sel: param_block_selector needs at least one block-start-param attribute."},
        {R"(<param_block_selector param="Select" block-start-param="Sec1_X"/>)",
         "Sel: block-start-param attribute MUST contain the BLOCK_IDX macro."},
        {R"(<param_block_selector param="Select" block-start-param="SecBLOCK_IDX_BLOCK_IDX"/>)",
         "Sel: block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE."},
        {R"(<param_block_selector param="Select" block-start-param="SecBLOCK_IDX_X" start-value="9"/>)",
         "Sel: start-value 9 is out of range"},
        {R"(<param_block_selector param="Select" block-start-param="SecBLOCK_IDX_X" start-value="3"/>)",
         "Sel: bad parameter. 'Sec3_X' is greater than 'Sec4_X'"},
        {R"(<param_block_selector param="Select" block-start-param="SecBLOCK_IDX_X"><smartcomponent title="Nope"/></param_block_selector>)",
         "Sel: smartcomponent Nope not found."},
        {R"(<param_block_selector param="Select" block-start-param="SecBLOCK_IDX_X"><action title="Other"/></param_block_selector>)",
         "ParamBlockSelector 'Sel': Bad parameter in target \"Other\":\n  Got param Sec1_Other (id 7).\n  But expected a param between Sec1_X (id 100) and Sec2_X (id 102).\n  You might want to add \"Other\" to the exclude list"},
    };
    for (const auto& [xml, message] : cases) {
        Blocks b;
        // Needs both bases: the listener base lets it be registered as an action, and the View
        // base makes it a target with a bound parameter, id 7. It is registered in each case but
        // named only in the last one.
        struct OtherAction : ISmartComponentListener, View
        {
            explicit OtherAction(Model* m) : ISmartComponentListener("Other"), View(m, {7}) {}
            void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
        } other(&b.model);
        b.context.mActions["Other"] = &other;
        Xml doc(xml);
        try {
            ParamBlockSelector::Create(doc.Root(), "Sel", b.context);
            ADD_FAILURE() << xml;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    Blocks b;
    // A string constant with the same name as the macro is refused.
    b.context.mStringConstants["BLOCK_IDX"] = "x";
    Xml doc(R"(<param_block_selector param="Select" block-start-param="SecBLOCK_IDX_X"/>)");
    EXPECT_THROW(ParamBlockSelector::Create(doc.Root(), "Sel", b.context), std::exception);
}

// Builds a modifier over both ranges, so a block is two parameters from the X range and one from
// the Z range. maxBlock is a count: 3 allows the indexes 0 to 2.
std::unique_ptr<ParamBlockModifier> Modifier(Blocks& b, const std::string& children = {}, int maxBlock = 3)
{
    Xml doc(R"(<param_block_modifier block-start-param="SecBLOCK_IDX_X" block-start-param="SecBLOCK_IDX_Z" max-block=")" +
            std::to_string(maxBlock) + "\">" + children + "</param_block_modifier>");
    return ParamBlockModifier::Create(doc.Root(), "Mod", b.context, nullptr);
}

TEST(ParamBlockModifier, CopyMoveSwapAndResetFollowTheIgnoreLists)
{
    Blocks b;
    // The two lists are separate: copying skips the Y of every block, and swapping skips the X.
    auto m = Modifier(b, R"(<copy_ignore block-start-param="SecBLOCK_IDX_X"><multiple_params param="SecBLOCK_IDX_Y"/></copy_ignore>
                            <swap_ignore block-start-param="SecBLOCK_IDX_X"><multiple_params param="SecBLOCK_IDX_X"/></swap_ignore>)");
    // Copies id 100 to 104 and the bytes of 200 to 202, while 105 keeps its own 0.6.
    m->CopyPasteBlock(0, 2);
    EXPECT_FLOAT_EQ(b.model[104].value, 0.1f);
    EXPECT_FLOAT_EQ(b.model[105].value, 0.6f) << "copy-ignored";
    EXPECT_EQ(b.model[202].bytes, (std::vector<std::uint8_t>{1}));

    // Now Y takes part and X does not: ids 101 and 103 exchange 0.2 and 0.4, and the Z bytes
    // change places.
    m->SwapBlock(0, 1);
    EXPECT_FLOAT_EQ(b.model[100].value, 0.1f) << "swap-ignored";
    EXPECT_FLOAT_EQ(b.model[101].value, 0.4f);
    EXPECT_FLOAT_EQ(b.model[103].value, 0.2f);
    EXPECT_EQ(b.model[200].bytes, (std::vector<std::uint8_t>{2}));
    EXPECT_EQ(b.model[201].bytes, (std::vector<std::uint8_t>{1}));

    // A copy followed by a reset of the source. Id 102 goes to its default 0.5, the bytes of 201
    // are emptied, and id 103 keeps the 0.2 it got from the swap.
    m->CutPasteBlock(1, 2);
    EXPECT_FLOAT_EQ(b.model[102].value, 0.5f) << "the source is reset";
    EXPECT_FLOAT_EQ(b.model[103].value, 0.2f) << "not resetable";
    EXPECT_TRUE(b.model[201].bytes.empty());
    EXPECT_EQ(b.model[202].bytes, (std::vector<std::uint8_t>{1}));

    // Capturing starts here, so only the two refused calls below are counted.
    ZephTest::LogCapture log({"gui"});
    m->CopyPasteBlock(2, 2);
    // Three blocks end at index 2, so 3 is refused. The range message speaks of a reset even when
    // the call is a swap.
    m->SwapBlock(0, 3);
    EXPECT_EQ(log.Count("inSrcIdx: 2must be different than inDestIdx:2"), 1u);
    EXPECT_EQ(log.Count("Trying to reset slot: 3 whereas mMaxIndex=2"), 1u);
}

TEST(ParamBlockModifier, NoBlocksMeansEveryCallIsRefused)
{
    Blocks b;
    // A count of 0 is accepted when building and gives a highest index of -1, so even block 0 is
    // out of range.
    auto m = Modifier(b, {}, 0);
    ZephTest::LogCapture log({"gui"});
    m->ResetBlock(0);
    EXPECT_EQ(log.Count("Trying to reset slot: 0 whereas mMaxIndex=-1"), 1u);
}

TEST(ParamBlockModifier, BuildErrors)
{
    // Unlike the selector, the modifier requires max-block. The last case multiplies it by the
    // block size, 100000 x 2 = 200000, and is refused when built rather than when a block is first
    // used.
    const std::pair<std::string, std::string> cases[] = {
        // The next section's name does not resolve: the block would be about 2^32 parameters.
        {R"(<param_block_modifier block-start-param="SecBLOCK_IDX_Y" start-value="3" max-block="2"/>)",
         "Mod: bad parameter. 'Sec3_Y' is greater than 'Sec4_Y'"},
        {R"(<param_block_modifier block-start-param="SecBLOCK_IDX_X"/>)", "Attribute (max-block) required not defined"},
        {R"(<param_block_modifier block-start-param="SecBLOCK_IDX_X" max-block="2"><copy_ignore block-start-param="Q"><multiple_params param="Sec1_X"/></copy_ignore></param_block_modifier>)",
         "Q is not a valid param name"},
        {R"(<param_block_modifier block-start-param="SecBLOCK_IDX_X" max-block="2"><copy_ignore block-start-param="SecBLOCK_IDX_X"/></param_block_modifier>)",
         "No parameters found to add to the list of parameters to ignore"},
        {R"(<param_block_modifier block-start-param="SecBLOCK_IDX_X" max-block="100000"/>)",
         "Mod: max-block x block size binds 200000 parameters"},
    };
    for (const auto& [xml, message] : cases) {
        Blocks b;
        Xml doc(xml);
        try {
            ParamBlockModifier::Create(doc.Root(), "Mod", b.context, nullptr);
            ADD_FAILURE() << xml;
        } catch (const std::exception& e) {
            // Looks for the message as a part of the full text, so whatever surrounds it may
            // change.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

} // namespace
