/*
 * Builds small descriptor sets and checks how one 32-bit index reaches either of a set's two
 * arrays: the internal bit picks the array and the other bits give the position. Adding a
 * descriptor returns this index, and controller numbers, MIDI mappings and engine bindings are
 * later attached by name or by index and looked up again. A miss gives a default descriptor, an
 * empty result, a status of 1 or an exception, depending on the call, and several misses are also
 * logged. The last tests turn to the process-wide array, which makes sets on demand and may be
 * asked from several threads.
 */
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "DescriptorTestSupport.h"
#include "basictools/Exception.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Kestova::WrapperLib;
using ParamsTest::Fill;
using ParamsTest::Named;

namespace {

// The tests of the process-wide array expect it to start with a count of 0 and clear nothing
// themselves, so they depend on the base fixture for that.
class Descriptors : public ParamsTest::FreshDescriptorSets
{
};

} // namespace

// A description makes thousands of descriptors; the texts most leave empty take one pointer.
TEST(SparseText, EmptyUntilSetAndCopiedWhole)
{
    static_assert(sizeof(SparseText) == sizeof(void*));
    SparseText text;
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.str(), "");
    EXPECT_EQ(text, "");
    text = std::string("Brightness");
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.size(), 10u);
    // The copy must hold text of its own: the next assignment changes the source and may not reach
    // it.
    SparseText copy = text;
    text = "Other";
    EXPECT_EQ(copy, "Brightness");
    EXPECT_EQ(text, "Other");
    // Assigning an empty string brings back the empty state, the same as a text never set.
    text = "";
    EXPECT_TRUE(text.empty());
    // Read before copy is moved from below, since the reference may point at the text that the
    // move takes away.
    const std::string& asString = copy;
    EXPECT_EQ(asString, "Brightness");
    const SparseText moved = std::move(copy);
    EXPECT_EQ(moved, "Brightness");
}

TEST_F(Descriptors, ANewDescriptorHasTheDocumentedDefaults)
{
    const ParamDescriptor d;
    EXPECT_EQ(d.mDefaultValue.GetFloat(), 0.5f);
    EXPECT_EQ(d.mResetValue, 0.5f);
    EXPECT_EQ(d.mStorageFlags, 0x10003u);
    EXPECT_EQ(d.mHostFlags, 1u);
    EXPECT_EQ(d.mMappingCount, 1);
    EXPECT_EQ(d.mMappedSlot, -1);
    // Stays -1 until SetDescriptorPlugInsBinding stores an engine index.
    EXPECT_EQ(d.mEngineBinding, -1);
    EXPECT_EQ(d.mProcessorIndex, -1);
    EXPECT_EQ(d.mMasterParamId, -1);
    EXPECT_TRUE(d.mSentToEngine);
    EXPECT_EQ(d.mRpnScaleFactor, 1.0f);
    EXPECT_EQ(d.mValueMapping.minimum, 0.0f);
    EXPECT_EQ(d.mValueMapping.maximum, 1.0f);
    EXPECT_EQ(d.mMappingPrecision, -1);
    EXPECT_EQ(d.GetItemCount(), 0u);
    EXPECT_TRUE(d.GetItemTexts().empty());
}

TEST_F(Descriptors, IndicesSelectTheirArrayAndMissesAnswerTheDefault)
{
    ZephTest::LogCapture log({"internal"});
    InstrumentParamDesc set;
    Fill(set, 3, 2);
    struct Case
    {
        std::uint32_t index;
        const char* name; // empty: the default descriptor
        const char* logged;
    };
    // Takes the last valid position and the first one beyond it in each array. 0x7FFFFFFF has
    // every bit except the internal one, so it is the largest index that still means a VST
    // parameter.
    const Case cases[] = {
        {0, "V0", nullptr},
        {2, "V2", nullptr},
        {kInternalParamBit, "I0", nullptr},
        {kInternalParamBit | 1, "I1", nullptr},
        {3, "", "out of range vst param id "},
        {kInternalParamBit | 2, "", "out of range internal param idx "},
        {0x7FFFFFFF, "", "out of range vst param id "},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the single message counted below comes from this lookup.
        log.Clear();
        const ParamDescriptor& d = std::as_const(set).GetDescriptor(c.index);
        EXPECT_EQ(d.mName, c.name) << c.index;
        if (c.logged == nullptr) {
            EXPECT_TRUE(log.Messages().empty()) << c.index << log.All();
            continue;
        }
        // Compares addresses: a miss hands out the set's one default descriptor, not a copy with
        // equal fields.
        EXPECT_EQ(&d, &set.GetDefaultDescriptor());
        ASSERT_EQ(log.Messages().size(), 1u) << c.index << log.All();
        EXPECT_NE(log.Messages()[0].find(c.logged), std::string::npos) << log.All();
        // The message has to give the size of the array the index pointed into, so the internal
        // bit decides which text is expected.
        EXPECT_NE(log.Messages()[0].find(c.index & kInternalParamBit ? "[LOG] ## mInternalParamDescriptors.size() = 2"
                                                                     : "[LOG] ## mVstParamDescriptors.size() = 3"),
                  std::string::npos)
            << log.All();
    }
    // Unlike GetDescriptor, this lookup throws on a miss; 3 is the first position beyond the three
    // VST descriptors.
    EXPECT_THROW(set.GetDescriptorForKestovaMandatoryParameter(3), Kestova::CException);
    EXPECT_EQ(set.GetDescriptorForKestovaMandatoryParameter(kInternalParamBit | 1).mName, "I1");
}

TEST_F(Descriptors, NamesAreUniqueAcrossBothArrays)
{
    InstrumentParamDesc set;
    EXPECT_EQ(set.AddDescriptor(Named("Cutoff"), false), 0u);
    // Position 0 in the internal array, so the index is the internal bit alone.
    EXPECT_EQ(set.AddDescriptor(Named("Hidden"), true), kInternalParamBit);
    try {
        set.AddDescriptor(Named("Hidden"), false);
        FAIL() << "a VST name an internal parameter uses must throw";
    } catch (const Kestova::CException& e) {
        // rfind with start 0 can match only at the beginning, so this checks the prefix and leaves
        // the rest of the message free.
        EXPECT_EQ(std::string(e.what()).rfind("Hidden: duplicate parameter name.", 0), 0u) << e.what();
    }
    EXPECT_EQ(set.GetVstParamCount(), 1u) << "the refused descriptor is not added";
    EXPECT_EQ(set.FindParamIndex("Hidden"), kInternalParamBit);
    // 0 is the index of the first VST parameter, so a miss is an empty result and not a number.
    EXPECT_FALSE(set.FindParamIndex("Nothing"));
    EXPECT_EQ(set.GetDescriptor(0).mDisplayName, "Cutoff") << "the display name defaults to the name";
}

TEST_F(Descriptors, ParseVersionReadsThreeNumbers)
{
    struct Case
    {
        const char* text;
        Version version;
    };
    // A missing or unreadable part reads as 0 without stopping the parts after it ("x.2" gives 0,
    // 2, 0), a sign is kept, and whatever follows the third number is ignored.
    const Case cases[] = {
        {"1.2.3", {1, 2, 3}}, {"1.2", {1, 2, 0}}, {"4", {4, 0, 0}}, {"", {0, 0, 0}},
        {"1..5", {1, 0, 5}},  {"x.2", {0, 2, 0}}, {"10.20.30.40", {10, 20, 30}}, {"-1.2", {-1, 2, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseVersion(c.text), c.version) << c.text;
}

TEST_F(Descriptors, HostControllerNumbersAndMidiMappings)
{
    ZephTest::LogCapture log({"midi"});
    InstrumentParamDesc set;
    set.AddDescriptor(Named("VST3_CtrlModWheel"), false);
    set.AddDescriptor(Named("Other"), false);
    set.AddDescriptor(Named("Internal"), true);

    set.BindVst3Controller("VST3_CtrlModWheel", 1);
    set.BindVst3Controller("VST3_CtrlModWheel", 74); // a second number for the same parameter
    set.BindVst3Controller("Internal", 2);
    set.BindVst3Controller("Unknown", 3);

    // Binding a controller takes the host flag and the MIDI assignable flag away from a VST
    // parameter; the internal one bound above keeps both.
    EXPECT_EQ(set.GetDescriptor(0).mHostFlags, 0u);
    EXPECT_FALSE(set.GetDescriptor(0).HasStorageFlag(kMidiAssignable));
    EXPECT_EQ(set.GetDescriptor(kInternalParamBit).mHostFlags, 1u) << "internal parameters keep their flags";
    EXPECT_TRUE(set.GetDescriptor(kInternalParamBit).HasStorageFlag(kMidiAssignable));

    std::int32_t number = -1;
    // The return value is a status, 0 for found and 1 for not found; the answer itself comes
    // through the second argument.
    EXPECT_EQ(set.GetVst3ControllerForVstIndex(0, number), 0);
    EXPECT_EQ(number, 1) << "the smallest controller number";
    // 99 is no index in this set, so the check below proves that the lookup wrote its result.
    std::uint32_t index = 99;
    EXPECT_EQ(set.FindVst3Controller(2, index), 0);
    EXPECT_EQ(index, kInternalParamBit);
    EXPECT_EQ(set.FindVst3Controller(3, index), 1);
    EXPECT_EQ(set.GetVst3ControllerForVstIndex(1, number), 1);
    EXPECT_EQ(log.Count("cannot found steinberg id for parameter1"), 1u) << log.All();

    // Channel -1 is stored as a key like the others and does not stand for every channel: the
    // lookup of channel 4 below misses although -1 is mapped to the same controller.
    set.AddMidiMapping("Other", -1, 7);
    set.AddMidiMapping("Other", 3, 7);
    // No parameter has this name, so nothing is stored and the lookup of controller 8 fails.
    set.AddMidiMapping("Unknown", 3, 8);
    EXPECT_EQ(set.FindMidiMapping(3, 7, index), 0);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(set.FindMidiMapping(-1, 7, index), 0);
    EXPECT_EQ(set.FindMidiMapping(4, 7, index), 1) << "channel and controller must both match";
    EXPECT_EQ(set.FindMidiMapping(3, 8, index), 1);
}

TEST_F(Descriptors, EngineBindingsAndTheirRefusals)
{
    ZephTest::LogCapture log({"parameters"});
    InstrumentParamDesc set;
    Fill(set, 2, 1);
    EXPECT_TRUE(set.SetDescriptorPlugInsBinding(1, 40));
    EXPECT_TRUE(set.SetDescriptorPlugInsBinding(kInternalParamBit, 41));
    EXPECT_EQ(set.GetDescriptor(1).mEngineBinding, 40);
    EXPECT_EQ(set.FindParamIndexFromEngineIndex(41), kInternalParamBit);
    // Position 2, and position 1 of the internal array, are the first ones beyond the filled
    // sizes. A refusal stores nothing, so engine index 42 is not found afterwards.
    EXPECT_FALSE(set.SetDescriptorPlugInsBinding(2, 42));
    EXPECT_FALSE(set.SetDescriptorPlugInsBinding(kInternalParamBit | 1, 43));
    EXPECT_FALSE(set.FindParamIndexFromEngineIndex(42));
    EXPECT_EQ(log.Count("out of range vst param index "), 1u) << log.All();
    EXPECT_EQ(log.Count("out of range internal param index "), 1u) << log.All();

    EXPECT_TRUE(set.SetShouldBeSentToEngine(0));
    // A descriptor starts with this flag set; the call above clears it.
    EXPECT_FALSE(set.GetDescriptor(0).mSentToEngine);
    EXPECT_FALSE(set.SetShouldBeSentToEngine(5));
}

TEST_F(Descriptors, TheFirstMidiHelperIndexAssertsUntilKnown)
{
    ZephTest::LogCapture log({"internal"});
    InstrumentParamDesc set;
    // The failed assertion does not stop the call: it logs two lines and still returns
    // kUnknownIndex.
    EXPECT_EQ(set.GetFirstMIDICCHelperVstIndex(), InstrumentParamDesc::kUnknownIndex);
    EXPECT_EQ(log.Count("assert fail  => mFirstMIDIHelper != static_cast<uint32_t>(~0)"), 1u) << log.All();
    EXPECT_EQ(log.Count("First midi helper index is not initialized "), 1u) << log.All();
    set.SetFirstMIDICCHelperVstIndex(90);
    EXPECT_EQ(set.GetFirstMIDICCHelperVstIndex(), 90u);
}

TEST_F(Descriptors, TheProcessWideArray)
{
    InstrumentParamDescArray& array = *InstrumentParamDescArray::GetInstance();
    EXPECT_EQ(array.GetCount(), 0u);
    // Asking for index 2 in an empty array extends it to three entries, the highest index plus
    // one.
    InstrumentParamDesc& third = array.GetOrCreate(2);
    EXPECT_EQ(array.GetCount(), 3u);
    EXPECT_EQ(array.GetInstrumentParamDesc(2), &third);
    EXPECT_EQ(array.GetInstrumentParamDesc(0), nullptr) << "entry 0 exists but is not handed out";
    EXPECT_NE(array.At(0), nullptr);
    EXPECT_EQ(array.GetInstrumentParamDesc(3), nullptr);
    // A repeated request returns the same object, so references handed out earlier stay valid.
    EXPECT_EQ(&array.GetOrCreate(2), &third);

    ItemList& list = third.AddItemList();
    list.texts = {"a", "b"};
    ParamDescriptor withItems = Named("Mode");
    // The descriptor only points to the list, so the list is made by the set that will hold the
    // descriptor.
    withItems.mItemList = &list;
    withItems.mDiscrete = 1;
    third.AddDescriptor(withItems, false);
    EXPECT_EQ(third.GetDescriptor(0).GetItemCount(), 2u);
}

// Instances made at once on several host threads each ask for their instrument's set: they all
// get the one set, none made twice, and an index beyond the table is refused.
TEST_F(Descriptors, SetsAskedForFromManyThreadsAtOnceAreMadeOnce)
{
    InstrumentParamDescArray& array = *InstrumentParamDescArray::GetInstance();
    constexpr int kThreads = 8;
    constexpr std::size_t kIndexes = 52; // the product's own index is 51
    // Each thread writes to a row of its own, so the results need no lock.
    std::array<std::array<InstrumentParamDesc*, kIndexes>, kThreads> seen{};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds each thread until all eight have started, so that their requests overlap.
            while (ready.load() < kThreads) {
            }
            // 7 and 52 share no factor, so the steps of 7 visit every index once; thread 1, for
            // example, asks for 13, 20, 27 and so on.
            for (std::size_t k = 0; k < kIndexes; ++k) {
                // Each thread walks the indexes in its own order.
                const std::size_t index = (k * 7 + static_cast<std::size_t>(t) * 13) % kIndexes;
                seen[static_cast<std::size_t>(t)][index] = &array.GetOrCreate(index);
            }
        });
    }
    // Joining comes before the checks, which read what the threads wrote.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(array.GetCount(), kIndexes);
    for (std::size_t index = 0; index < kIndexes; ++index)
        for (int t = 0; t < kThreads; ++t)
            ASSERT_EQ(seen[static_cast<std::size_t>(t)][index], array.At(index)) << "index " << index << ", thread " << t;
    // kMaxSets is the first index beyond the table: creating there throws, while At merely answers
    // null.
    EXPECT_THROW(array.GetOrCreate(InstrumentParamDescArray::kMaxSets), std::out_of_range);
    EXPECT_EQ(array.At(InstrumentParamDescArray::kMaxSets), nullptr);
}
