// The parameter copier: evenly spaced blocks, copy of the selected blocks in selector order,
// paste at the destination or into every selected block, and nothing pasted before a copy.

#include "jucekestovalib/src/actions/ParamCopier.h"
#include "support/LogCapture.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::Actions::ParamCopier;

// Two selectors (ids 1, 2), blocks 100-102 and 108-110 (jump 5), destination 3 of 3 items, and
// a third block 116-118 the copier never reaches.
struct Copier
{
    // Members are destroyed in reverse order, so the copier goes first, while the model and
    // context it was built on still exist.
    Model model;
    BuilderContext context;
    std::unique_ptr<ParamCopier> copier;
    explicit Copier(const std::string& extra = {})
    {
        model.Add(1, {"Sel1", 2});
        model.Add(2, {"Sel2", 2});
        model.Add(3, {"Dest", 3});
        // Each value encodes its id: P100 holds 0.01, P102 0.03, P108 0.09 and P116 0.17, so a
        // pasted value shows which parameter it came from. The shared default of 0.5 matches none
        // of them, which keeps a reset apart from a copy.
        for (std::uint32_t id = 100; id < 120; ++id)
            model.Add(id, {"P" + std::to_string(id), 0, 0.01f * static_cast<float>(id - 99), 0.5f});
        // This is the middle parameter of block 0, so one copied block mixes resetable and
        // non-resetable parameters.
        model[101].resetable = false;
        model.Bind(context);
        // The extra text lands inside the opening tag, so it must be a complete attribute. P100
        // and P102 are the ends of the first block. The jump counts the ids skipped between
        // blocks: after 102 come 103 to 107, so the second block starts at 108.
        Xml doc(R"(<param_copier selectors_count="2" jump="5" )" + extra + R"(>
            <multiple_params param="Sel1"/><multiple_params param="Sel2"/>
            <multiple_params param="P100"/><multiple_params param="P102"/><multiple_params param="Dest"/></param_copier>)");
        copier = ParamCopier::Create(doc.Root(), "Copier", context, nullptr);
    }
    float V(std::uint32_t id) { return model[id].value; }
};

TEST(ParamCopier, BlocksAreEvenlySpacedAndTheBoundListIsSelectorsBlocksDestination)
{
    Copier c;
    std::vector<std::uint32_t> ids;
    for (const auto& e : c.copier->GetEntries())
        ids.push_back(e.mParamId);
    // P101 is named nowhere in the XML; it is filled in between the two ends. The destination is
    // listed last in the XML and stays last here, after the computed second block.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 100, 101, 102, 108, 109, 110, 3}));
}

TEST(ParamCopier, TwoSelectedBlocksPasteInOrderAtTheDestination)
{
    Copier c(R"(not-empty="1")");
    c.model[1].value = 1.0f;
    c.model[2].value = 1.0f;
    c.copier->Copy(false);
    // Two selected blocks of three parameters each.
    EXPECT_EQ(c.copier->GetCount(), 6);
    // Clearing the sources after the copy proves that the paste reads the buffer and not the live
    // values. The loop stops at 110, so 116 keeps its starting value for the last check.
    for (std::uint32_t id = 100; id <= 110; ++id)
        c.model[id].value = 0.0f;
    // The destination was never moved, so the paste starts at block 0 and runs on into block 1,
    // which brings back 0.01 at 100 and 0.11 at 110.
    c.copier->Paste();
    EXPECT_FLOAT_EQ(c.V(100), 0.01f);
    EXPECT_FLOAT_EQ(c.V(110), 0.11f);
    EXPECT_FLOAT_EQ(c.V(116), 0.17f) << "beyond the selectors' blocks";
}

TEST(ParamCopier, PasteInSelectedWritesTheCopiedBlockAndNothingBeforeACopy)
{
    Copier c(R"(paste-in-selected="1")");
    c.model[1].value = 1.0f;
    c.model[2].value = 1.0f;
    // Nothing copied yet: pasting must not write the empty buffer's zeros.
    c.copier->PasteAtIndex(0, true);
    EXPECT_FLOAT_EQ(c.V(100), 0.01f);
    EXPECT_FLOAT_EQ(c.V(108), 0.09f);
    // The write count also rules out a write that happens to store the same value.
    EXPECT_EQ(c.model[100].writes, 0);

    c.model[2].value = 0.0f;
    c.copier->Copy(false); // block 0 only
    // Block 1 is selected again only after the copy, so it is a paste target without being part of
    // the copied data.
    c.model[2].value = 1.0f;
    c.copier->PasteAtIndex(0, true);
    EXPECT_FLOAT_EQ(c.V(108), 0.01f) << "block 0 into the selected block 1";
    EXPECT_FLOAT_EQ(c.V(110), 0.03f);
}

TEST(ParamCopier, CopyAsResetTakesDefaultsOfResetableParametersOnly)
{
    Copier c(R"(not-empty="1")");
    // The block is given by index, so no selector has to be set first. The second argument asks
    // for defaults instead of current values.
    c.copier->CopyAtIndex(0, true, true);
    // Three items stand at 0, 0.5 and 1, so 0.5 is the second one and the paste goes to 108-110.
    c.model[3].value = 0.5f; // destination block 1
    c.copier->Paste();
    EXPECT_FLOAT_EQ(c.V(108), 0.5f);
    // 0.02 is the value of P101; P109 itself started at 0.10, so the parameter was still copied.
    EXPECT_FLOAT_EQ(c.V(109), 0.02f) << "not resetable: its current value";
}

TEST(ParamCopier, DataBlocksAboveTheLimitAreRefusedWithALogLine)
{
    Copier c(R"(is_data="1")");
    c.model[100].data = c.model[101].data = c.model[102].data = true;
    // Only the first parameter of the block is oversized, and its byte count is the number the log
    // line must end with.
    c.model[100].bytes.assign(1281, 1);
    // The capture has to exist before the copy, or the refusal would be logged unseen.
    ZephTest::LogCapture log({"parameters"});
    EXPECT_FALSE(c.copier->CopyAtIndex(0, false, true));
    EXPECT_EQ(log.Count("[Param Copier] : param data is bigger than max allowed : 1281"), 1u);
}

TEST(ParamCopier, AListOfTheWrongSizeIsRefused)
{
    Model model;
    BuilderContext context;
    model.Add(1, {"A"});
    model.Bind(context);
    Xml doc(R"(<param_copier selectors_count="1"><multiple_params param="A"/></param_copier>)");
    try {
        ParamCopier::Create(doc.Root(), "C", context, nullptr);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        // Searching backwards from position 0 makes this a starts-with test: the 1 is the size of
        // the given list, and the text after the bracket is left open.
        EXPECT_EQ(std::string(e.what()).rfind("[ParamCopier] invalid number of parameters :1(", 0), 0u) << e.what();
    }
}

} // namespace
