// The data dispatcher's packing in both directions, the signal dispatcher's routings and build
// errors, and the discrete converters' tables, over a small parameter model.

#include "jucekestovalib/src/actions/DataDispatcher.h"
#include "jucekestovalib/src/actions/DiscreteConverters.h"
#include "jucekestovalib/src/actions/SignalDispatcher.h"
#include "support/LogCapture.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::Actions::DataDispatcher;
using Kestova::JuceKestovaLib::Actions::DiscreteSignalConverter;
using Kestova::JuceKestovaLib::Actions::SignalDispatcher;

// Takes the bytes as they lie in memory, so the expected value follows the host's byte order and
// matches a float block only if the dispatcher packs floats the same way. The copy assumes a
// 4-byte float.
std::vector<std::uint8_t> FloatBytes(float v)
{
    std::vector<std::uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// In the block tests Main is the parent that is cut into blocks; A, B and C are followed through
// their value and Raw through its bytes. The tests pass these ids to UpdateViewFromModel as plain
// numbers, so an id changed here must change there too.
struct Fixture
{
    Model model;
    BuilderContext context;
    Fixture()
    {
        model.Add(10, {"Main", 0, 0.0f, 0.0f, true});
        model.Add(11, {"A"});
        model.Add(12, {"B"});
        model.Add(13, {"Raw", 0, 0.0f, 0.0f, true});
        model.Add(14, {"C"});
        model.Bind(context);
    }
    // The parsed document dies when Make returns, so the dispatcher must have taken what it needs
    // from the XML by then. A failed build leaves Make as an exception, which BuildErrors relies
    // on.
    std::unique_ptr<DataDispatcher> Make(const std::string& xml)
    {
        Xml doc(xml);
        return DataDispatcher::Create(doc.Root(), "D", context);
    }
};

// Offsets and sizes the dispatch reads; the rebuild must write each block back at the same place.
struct BlockLayout
{
    // Only the data_block elements; the test wraps them in the data_dispatcher element.
    const char* blocks;
    // Sum of the block sizes with the skipped bytes included: 1 + 4 + 3 + 2 + 1 = 11 for the first
    // layout.
    std::size_t mainSize;
    std::vector<std::size_t> offsets; // of A (1 byte), B (float), Raw (3 bytes), C (1 byte)
};

// Each layout makes a round trip: the children are packed into Main, their slots are checked, then
// the children are wiped and filled again from Main. Both directions must therefore agree on the
// offsets.
TEST(DataDispatcher, RebuildPacksEveryBlockWhereTheDispatchReadsIt)
{
    // The second layout shows that offsets follow the XML order: B takes 0 to 3, A 4, C 5 and Raw
    // 6 to 8. Listed as A, B, Raw, C that is {4, 0, 6, 5}, and 9 bytes in total. B gives no
    // block_size and takes the 4 bytes of its float.
    const BlockLayout layouts[] = {
        {R"(<data_block forward_to="A" block_size="1"/><data_block forward_to="B"/>
            <data_block forward_to="Raw" block_size="3"/><data_block skip="2"/>
            <data_block forward_to="C" block_size="1"/>)",
         11, {0, 1, 5, 10}},
        {R"(<data_block forward_to="B"/><data_block forward_to="A" block_size="1"/>
            <data_block forward_to="C" block_size="1"/><data_block forward_to="Raw" block_size="3"/>)",
         9, {4, 0, 6, 5}},
    };
    for (const BlockLayout& layout : layouts) {
        Fixture f;
        // With build_data_when_children_changed set, a change in a child is written back into
        // Main; both tests of the rebuild need it.
        auto d = f.Make(std::string(R"(<data_dispatcher param="Main" build_data_when_children_changed="1">)") +
                        layout.blocks + "</data_dispatcher>");
        // Main already has its final size and is filled with a value that no checked slot expects.
        // A slot the rebuild left alone would fail, and the zero that pads Raw must really have
        // been written.
        f.model[10].bytes.assign(layout.mainSize, 0xEE);
        // A one-byte block holds the value scaled to 0..255, so 51 / 255 is packed as 51 and the
        // 1.0 in C as 255.
        f.model[11].value = 51.0f / 255.0f;
        // A float block carries the value unscaled. 0.625 is exact in binary, so comparing its
        // bytes is not disturbed by rounding.
        f.model[12].value = 0.625f;
        f.model[13].bytes = {7, 8}; // shorter than its 3-byte slot
        f.model[14].value = 1.0f;
        // Only C is reported as changed, yet all four slots are checked: one child's change packs
        // the other children's current values too.
        d->UpdateViewFromModel(14);
        const std::vector<std::uint8_t>& main = f.model[10].bytes;
        ASSERT_EQ(main.size(), layout.mainSize) << layout.blocks;
        EXPECT_EQ(main[layout.offsets[0]], 51) << layout.blocks;
        EXPECT_EQ(std::vector<std::uint8_t>(main.begin() + static_cast<long>(layout.offsets[1]),
                                            main.begin() + static_cast<long>(layout.offsets[1]) + 4),
                  FloatBytes(0.625f))
            << layout.blocks;
        EXPECT_EQ(std::vector<std::uint8_t>(main.begin() + static_cast<long>(layout.offsets[2]),
                                            main.begin() + static_cast<long>(layout.offsets[2]) + 3),
                  (std::vector<std::uint8_t>{7, 8, 0}))
            << "a short raw block is padded with zeros: " << layout.blocks;
        EXPECT_EQ(main[layout.offsets[3]], 255) << layout.blocks;

        // The dispatch reads back what the rebuild wrote.
        f.model[11].value = f.model[12].value = f.model[14].value = 0.0f;
        // With the children reset, what they hold afterwards can only come from Main. Raw returns
        // with 3 bytes, not its first 2, because the dispatch reads the whole slot, padding
        // included.
        f.model[13].bytes.clear();
        // Given the parent's id instead of a child's, the same method works the other way and
        // hands Main's blocks to the children.
        d->UpdateViewFromModel(10);
        EXPECT_NEAR(f.model[11].value, 51.0f / 255.0f, 1e-6f);
        EXPECT_FLOAT_EQ(f.model[12].value, 0.625f);
        EXPECT_EQ(f.model[13].bytes, (std::vector<std::uint8_t>{7, 8, 0}));
        EXPECT_FLOAT_EQ(f.model[14].value, 1.0f);
    }
}

// Main is longer than the 4 bytes the blocks cover. Bytes 0 and 1 are skipped and stay 1, 2; Raw's
// first two bytes fill 2 and 3; the last byte lies after the final block and stays 5. A rebuild
// thus edits Main in place and does not shrink it.
TEST(DataDispatcher, SkipBlocksKeepTheirBytesAndALongRawBlockIsCutToItsSlot)
{
    Fixture f;
    auto d = f.Make(R"(<data_dispatcher param="Main" build_data_when_children_changed="1">
        <data_block skip="2"/><data_block forward_to="Raw" block_size="2"/></data_dispatcher>)");
    f.model[10].bytes = {1, 2, 3, 4, 5};
    f.model[13].bytes = {9, 9, 9, 9};
    d->UpdateViewFromModel(13);
    EXPECT_EQ(f.model[10].bytes, (std::vector<std::uint8_t>{1, 2, 9, 9, 5}));
}

// B takes bytes 0 to 3 and the skip 4 to 7, so A needs byte 8. With 9 bytes it gets 255, which
// reads as 1.0. With 8 bytes A keeps its 0.5 and one message is logged, while B, which comes
// before the gap, is still updated.
TEST(DataDispatcher, DispatchStopsAtTheFirstBlockBeyondTheData)
{
    for (const std::size_t size : {9u, 8u}) {
        Fixture f;
        // Created inside the loop, so each size counts its own messages from zero.
        ZephTest::LogCapture log({"parameters"});
        auto d = f.Make(R"(<data_dispatcher param="Main"><data_block forward_to="B"/><data_block skip="4"/>
            <data_block forward_to="A" block_size="1"/></data_dispatcher>)");
        f.model[10].bytes = FloatBytes(0.25f);
        // Keeps the float's four bytes in front and pads with zeros up to the size under test.
        f.model[10].bytes.resize(size, 0);
        if (size == 9)
            f.model[10].bytes[8] = 255;
        f.model[11].value = 0.5f;
        d->UpdateViewFromModel(10);
        EXPECT_FLOAT_EQ(f.model[12].value, 0.25f);
        EXPECT_FLOAT_EQ(f.model[11].value, size == 9 ? 1.0f : 0.5f);
        EXPECT_EQ(log.Count("Data Dispatcher : there is more target blocks than available data !"), size == 9 ? 0u : 1u);
    }
}

// Three dispatchers are driven one by one. The first copies A's value to B; the second must leave
// B alone because its condition fails; the third works on step indexes instead of values.
TEST(DataDispatcher, ForwardCopiesValueOrStepWithOffsetUnderTheCondition)
{
    Fixture f;
    // Added after the fixture has bound the model to the context; the dispatcher built further
    // down still finds both by name.
    f.model.Add(20, {"Step", 5, 0.0f});
    f.model.Add(21, {"Source", 3, 0.5f});
    auto plain = f.Make(R"(<data_dispatcher param="A" forward_to="B"/>)");
    f.model[11].value = 0.25f;
    f.model[12].value = 0.5f;
    plain->UpdateViewFromModel(11);
    EXPECT_FLOAT_EQ(f.model[12].value, 0.25f);
    // B holds 0.25 at this point, not 0.7, so the condition fails. A moves to 0.9 first, so that a
    // copy made in spite of the condition would show.
    auto guarded = f.Make(R"(<data_dispatcher param="A" forward_to="B" if_dest_equals="0.7"/>)");
    f.model[11].value = 0.9f;
    guarded->UpdateViewFromModel(11);
    EXPECT_FLOAT_EQ(f.model[12].value, 0.25f);
    // Source at 0.5 with 3 steps is index 1. The offset makes it 3, and index 3 of 5 steps is 3 /
    // 4 = 0.75.
    auto stepped = f.Make(R"(<data_dispatcher param="Source" forward_to="Step" dest_offset="2"/>)");
    stepped->UpdateViewFromModel(21);
    EXPECT_FLOAT_EQ(f.model[20].value, 0.75f) << "index 1 + 2 of 5 steps";
}

// The expected texts are searched for inside the exception's message, so they may be just a part
// of it. Reaching ADD_FAILURE means that the build accepted the bad XML.
TEST(DataDispatcher, BuildErrors)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"(<data_dispatcher param="Main"><block/></data_dispatcher>)", "[DATA DISPATCHER] Unknown node block"},
        {R"(<data_dispatcher param="Main"><data_block/></data_dispatcher>)", "No parameter attribute for node data_block"},
        {R"(<data_dispatcher param="A"/>)", "No parameter attribute for node data_dispatcher"},
        {R"(<data_dispatcher param="A" forward_to="Nope"/>)", "Param id not found Nope"},
        {R"(<data_dispatcher param="A" forward_to="B" dest_offset="x"/>)", "dest_offset is not a number: x"},
    };
    for (const auto& [xml, message] : cases) {
        Fixture f;
        try {
            f.Make(xml);
            ADD_FAILURE() << xml;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// A slot owner that records what reaches it.
struct Recorder : Slots
{
    // One entry per call, in order of arrival: the slot's name followed by its arguments, such as
    // "i3" or "ii1,2".
    std::vector<std::string> calls;
    // The slots capture this, so a recorder must stay where it was constructed for as long as
    // anything can call them.
    Recorder()
    {
        RegisterSlot<void()>("v", [this] { calls.push_back("v"); });
        RegisterSlot<void(int)>("i", [this](int a) { calls.push_back("i" + std::to_string(a)); });
        RegisterSlot<void(int, int)>("ii", [this](int a, int b) {
            calls.push_back("ii" + std::to_string(a) + "," + std::to_string(b));
        });
        RegisterSlot<void(const std::string&)>("s", [this](const std::string& s) { calls.push_back("s" + s); });
    }
};

struct DispatcherFixture
{
    BuilderContext context;
    Recorder target;
    std::unique_ptr<SignalDispatcher> Make(const std::string& xml)
    {
        context.mActions["T"] = nullptr;
        Xml doc(xml);
        return SignalDispatcher::Create(doc.Root(), "SD", context);
    }
    // Sig must be the slot's exact signature: the any_cast throws on any other function type, even
    // one whose arguments would convert. The assertion ends only this helper when the slot is
    // missing, not the calling test, which goes on to its next line.
    template <typename Sig, typename... A>
    void Call(SignalDispatcher& d, const std::string& slot, A... a)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(d.GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<Sig>>(entry.mHolder)(a...);
    }
};

// The incoming index picks an entry of the argument list and that entry is sent on as an int: 0
// sends 3 and 2 sends 12. Index 1 finds the underscore and sends nothing, without a message.
TEST(SignalDispatcher, ReindexLooksTheValueUpAndSkipsUnderscore)
{
    DispatcherFixture f;
    auto d = std::make_unique<SignalDispatcher>("SD", "ReindexVoid", 0, std::vector<std::string>{"3", "_", "12"});
    d->AddTarget(&f.target, "T", "i");
    // The slots are set up last, once the targets are known; the tests that build a dispatcher by
    // hand keep this order.
    d->InitSlots();
    ZephTest::LogCapture log({"gui"});
    for (int index : {0, 1, 2, 3, -1})
        f.Call<void(int)>(*d, "ReindexVoid", index);
    EXPECT_EQ(f.target.calls, (std::vector<std::string>{"i3", "i12"}));
    EXPECT_EQ(log.Count("Index 3 out of range for SignalDispatcher SD in Reindex mode."), 1u);
    // The -1 is reported as a 64-bit unsigned number, so a negative index falls under the same
    // out-of-range case as one that is too large.
    EXPECT_EQ(log.Count("Index 18446744073709551615 out of range"), 1u);
}

// Two inputs, both false until set. And_0 makes them 1, 0 and the first result, 0, is sent
// although nothing changed before it. And_1 turns the result to 1; its repeat changes nothing and
// sends nothing. AndNot_1 stores the inverse of its argument, so a 1 clears that input and 0 is
// sent.
TEST(SignalDispatcher, AndEmitsOnFirstEvaluationThenOnlyOnChange)
{
    DispatcherFixture f;
    auto d = std::make_unique<SignalDispatcher>("SD", "And", 2, std::vector<std::string>{});
    d->AddTarget(&f.target, "T", "i");
    d->InitSlots();
    f.Call<void(int)>(*d, "And_0", 1);
    f.Call<void(int)>(*d, "And_1", 1);
    f.Call<void(int)>(*d, "And_1", 1);
    f.Call<void(int)>(*d, "AndNot_1", 1);
    EXPECT_EQ(f.target.calls, (std::vector<std::string>{"i0", "i1", "i0"}));
}

// The first argument is the value and the second the target's index. The null target still takes
// up index 0, so the recorder is reached at 1: 7 vanishes silently, 8 arrives, and 9 is logged
// because there is no index 2.
TEST(SignalDispatcher, TransfertReachesTheIndexedTargetAndPlaceholdersDoNothing)
{
    DispatcherFixture f;
    auto d = std::make_unique<SignalDispatcher>("SD", "TransfertIntToChildren", 0, std::vector<std::string>{});
    d->AddTarget(nullptr, "", "");
    d->AddTarget(&f.target, "T", "i");
    d->InitSlots();
    ZephTest::LogCapture log({"gui"});
    f.Call<void(int, int)>(*d, "TransfertIntToChildren", 7, 0);
    f.Call<void(int, int)>(*d, "TransfertIntToChildren", 8, 1);
    f.Call<void(int, int)>(*d, "TransfertIntToChildren", 9, 2);
    EXPECT_EQ(f.target.calls, (std::vector<std::string>{"i8"}));
    EXPECT_EQ(log.Count("The SignalDispatcher SD doesnt have children index 2"), 1u);
}

TEST(SignalDispatcher, BuildErrors)
{
    // The arguments are split at the comma without trimming, so "3, 4" fails on " 4" with its
    // leading space. A target without a title is refused here only because it has a slot
    // attribute.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<signal_dispatcher/>)", "Attribute (slot_transfered) required not defined"},
        {R"(<signal_dispatcher slot_transfered="andvoid"/>)", "The SignalDispatcher SD cannot handle slot andvoid"},
        {R"(<signal_dispatcher slot_transfered="Void_AddIdx" nb-generated-slots="-3"/>)",
         "SignalDispatcher SD: 'nb-generated-slots' must not be negative (got -3)"},
        {R"(<signal_dispatcher slot_transfered="ReindexVoid" arguments="3, 4"><target title="T" slot="i"/></signal_dispatcher>)",
         "SignalDispatcher SD: bad argument \" 4\"  for ReindexVoid. Expected integer or \"_\"."},
        {R"(<signal_dispatcher slot_transfered="And"><target title="T" slot="i"/></signal_dispatcher>)",
         "SignalDispatcher SD: slot And requires a 'nb-generated-slots' attribute"},
        {R"(<signal_dispatcher slot_transfered="SignalAllInt"><target title="T" slot="v"/></signal_dispatcher>)",
         "The SignalDispatcher SD should connect to a slot void(int) for component T"},
        {R"(<signal_dispatcher slot_transfered="SignalAllInt"><target title="T" slot="zz"/></signal_dispatcher>)",
         "The SignalDispatcher SD cannot connect to unknown slot zz for component T"},
        {R"(<signal_dispatcher slot_transfered="DropInt"/>)",
         "The SignalDispatcher SD must have exactly one child for slot DropInt"},
        {R"(<signal_dispatcher slot_transfered="SignalAllVoid"><other/></signal_dispatcher>)",
         "[SIGNAL DISPATCHER] Unknown node other"},
        {R"(<signal_dispatcher slot_transfered="SignalAllVoid"><target slot="v"/></signal_dispatcher>)",
         "SignalDispatcher : a child with no title can't have any attributes"},
        {R"(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="Q" slot="v"/></signal_dispatcher>)",
         "The SignalDispatcher target component Q has not been found."},
    };
    for (const auto& [xml, message] : cases) {
        DispatcherFixture f;
        // The target is an action of the build.
        struct TargetAction : ISmartComponentListener, Recorder
        {
            // Being both an action and a Recorder, it can be registered under the title T and
            // still offer the slots v, i, ii and s. The cases naming "v" and "zz" thus fail over
            // the slot and not over a missing target.
            TargetAction() : ISmartComponentListener("T") {}
            void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
        } action;
        // Must be in place before Create, which looks targets up by title; the case with Q fails
        // because only T is registered.
        f.context.mActions["T"] = &action;
        Xml doc(xml);
        try {
            SignalDispatcher::Create(doc.Root(), "SD", f.context);
            ADD_FAILURE() << xml;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).find(message) != std::string::npos, true) << e.what();
        }
    }
}

TEST(DiscreteConverters, TablesEmitTheirTypedValues)
{
    Model model;
    BuilderContext context;
    model.Add(1, {"First", 3, 0.5f});
    model.Add(2, {"Second", 3, 1.0f});
    model.Bind(context);
    // The three converters share this sink, so the single comparison at the end also checks their
    // order. It is declared outside their blocks and outlives them.
    struct Sink : Slots
    {
        std::vector<std::string> got;
        Sink()
        {
            RegisterSlot<void(const std::string&)>("s", [this](const std::string& s) { got.push_back(s); });
            RegisterSlot<void(int, int)>("ii", [this](int a, int b) {
                got.push_back(std::to_string(a) + "," + std::to_string(b));
            });
        }
    } sink;
    {
        // Without any child there is no table, and the index itself is sent as text, negative
        // values included.
        Xml doc(R"(<discrete_signal_converter type="string"/>)");
        auto c = DiscreteSignalConverter::Create(doc.Root(), "discrete_signal_converter", "C", context);
        ASSERT_TRUE(c->ConnectOutput(sink, "s"));
        c->Convert(3);
        c->Convert(-1);
    }
    {
        // Index 0 sends its child's colour. Index 1 is ignored and index 2 lies beyond the table;
        // neither sends anything.
        Xml doc(R"(<discrete_signal_converter type="color"><child color="FF00FF00"/><child ignore="1"/></discrete_signal_converter>)");
        auto c = DiscreteSignalConverter::Create(doc.Root(), "discrete_signal_converter", "C", context);
        ASSERT_TRUE(c->ConnectOutput(sink, "s"));
        c->Convert(0);
        c->Convert(1);
        c->Convert(2);
    }
    {
        // Each parameter picks its own row: First at 0.5 of 3 steps is index 1 and gives int1 =
        // 11, Second at 1.0 is index 2 and gives int2 = 22. The expected list holds this pair
        // twice.
        Xml doc(R"(<discrete_param_converter type="int_int" param="First" param2="Second">
            <child int1="10" int2="20"/><child int1="11" int2="21"/><child int1="12" int2="22"/></discrete_param_converter>)");
        auto c = DiscreteSignalConverter::Create(doc.Root(), "discrete_param_converter", "C", context);
        ASSERT_TRUE(c->ConnectOutput(sink, "ii"));
        c->onGuiLoaded();
    }
    EXPECT_EQ(sink.got, (std::vector<std::string>{"3", "-1", "FF00FF00", "11,22", "11,22"}));
}

TEST(DiscreteConverters, BuildErrors)
{
    // The last two cases depend on the model below: Cont is declared without steps, and Three has
    // 3 values against a single child.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<discrete_signal_converter/>)", "Attribute (type) required not defined"},
        {R"(<discrete_signal_converter type="float"/>)", "[discrete_signal_converter] Unknown type float"},
        {R"(<discrete_signal_converter type="int"><item/></discrete_signal_converter>)",
         "[discrete_signal_converter] Unknown node item"},
        {R"(<discrete_signal_converter type="int"><child ignore="1" int="2"/></discrete_signal_converter>)",
         "[discrete_signal_converter] ignored child can't have a value.C"},
        {R"(<discrete_constant_converter type="int" constant="2"><child int="1"/></discrete_constant_converter>)",
         "attribute constant too big: 2 (max 1)"},
        {R"(<discrete_signal_converter type="int" src="X"/>)",
         "[discrete converter] can't have attribute src without attribute signal."},
        {R"(<discrete_param_converter type="int" param="Cont"><child int="1"/></discrete_param_converter>)",
         "should be discrete but isn't"},
        {R"(<discrete_param_converter type="int" param="Three"><child int="1"/></discrete_param_converter>)",
         "have 3 discrete values but this not match to the component nb values (1)"},
    };
    for (const auto& [xml, message] : cases) {
        Model model;
        BuilderContext context;
        model.Add(1, {"Cont"});
        model.Add(2, {"Three", 3});
        model.Bind(context);
        Xml doc(xml);
        // The kind comes from the element's own name, so one loop can build signal, constant and
        // param converters.
        const std::string kind = doc.Root()->name();
        try {
            DiscreteSignalConverter::Create(doc.Root(), kind, "C", context);
            ADD_FAILURE() << xml;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

} // namespace
