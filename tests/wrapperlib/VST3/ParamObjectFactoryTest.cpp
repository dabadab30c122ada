/*
 * Checks how parameter objects for the host and for the plug-in itself are built from a
 * ParamDescriptor. The fixture replaces the singleton descriptor registry before each test and
 * destroys it afterwards, and the item lists that descriptors point to live in that registry. Each
 * test builds descriptors through the fixture's helper, passes them to MakeVstParam or
 * MakeInternalParam and reads the result back. Host parameters are raw pointers that the test must
 * release, while the internal ones are held by the returned object.
 */
#include "wrapperlib/src/VST3/ParamObjectFactory.h"

#include "platform/Utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Kestova::WrapperLib;

// The array parameter is really a pointer and carries no length, so the bound of 128 is spelled
// out. Reading stops at the first zero or after 128 units, so a text that fills the whole buffer
// without a terminator is still read within bounds.
std::string Text(const Steinberg::Vst::String128 text)
{
    std::u16string units;
    for (std::size_t i = 0; i < 128 && text[i] != 0; ++i)
        units.push_back(static_cast<char16_t>(text[i]));
    return Kestova::Platform::FromUtf16(units);
}

class ParamObjectFactory : public ::testing::Test
{
protected:
    void TearDown() override { InstrumentParamDescArray::DestroyInstance(); }

    ParamDescriptor Descriptor(const std::string& name, const std::string& unit, std::vector<std::string> items,
                               float defaultValue, std::uint32_t hostFlags)
    {
        ParamDescriptor d;
        d.mName = name;
        d.mDisplayName = name.empty() ? "" : name + " (shown)";
        d.mUnit = unit;
        if (!items.empty()) {
            // The list belongs to the registry's set and the descriptor only keeps its address.
            // Several descriptors may be built before the first is used, so adding a list must not
            // move the earlier ones, and no descriptor may be used for its items after TearDown.
            ItemList& list = set.AddItemList();
            list.texts = std::move(items);
            d.mItemList = &list;
            d.mDiscrete = 1;
        }
        d.mDefaultValue.SetFloat(defaultValue);
        d.mHostFlags = hostFlags;
        d.mVstUnitId = 1;
        return d;
    }

    // A registry of its own for each test, made before the member that points into it.
    static InstrumentParamDesc& FreshSet()
    {
        InstrumentParamDescArray::DestroyInstance();
        return InstrumentParamDescArray::GetInstance()->GetOrCreate(0);
    }

    // GoogleTest constructs a new fixture for each test, so this initializer runs each time and no
    // item lists carry over from the test before.
    InstrumentParamDesc& set = FreshSet();
};

TEST_F(ParamObjectFactory, HostInfoFollowsTheDescriptor)
{
    struct Case
    {
        ParamDescriptor descriptor;
        std::string title;
        std::string units;
        std::int32_t stepCount;
        double defaultValue;
    };
    // The unit shown is the part before the first dash: "s-ms" gives "s" and "ms-s prec-2" gives
    // "ms". The step count is the number of items less one, so three items give 2 and a single
    // item gives 0. Defaults are clamped to 0..1: -1 becomes 0 and 2 becomes 1. With neither name
    // nor display name the title is "Undefined".
    Case cases[] = {
        {Descriptor("Attack", "s-ms", {}, 0.25f, kHostCanAutomate), "Attack (shown)", "s", 0, 0.25},
        {Descriptor("Delay", "ms-s prec-2", {}, 0.5f, kHostCanAutomate), "Delay (shown)", "ms", 0, 0.5},
        {Descriptor("Time", "ms", {}, 0.5f, kHostCanAutomate), "Time (shown)", "ms", 0, 0.5},
        {Descriptor("Wave", "", {"Sine", "Saw", "Square"}, 0.5f, kHostCanAutomate), "Wave (shown)", "", 2, 0.5},
        {Descriptor("One", "", {"Only"}, 0.0f, kHostCanAutomate), "One (shown)", "", 0, 0.0},
        {Descriptor("VST_ProgramChange_3", "", {"0", "1"}, 0.0f, kHostIsProgramChange), "VST_ProgramChange_3 (shown)",
         "", 1, 0.0},
        {Descriptor("MIDI CC helper 1 [1]", "", {}, -1.0f, kHostIsHidden), "MIDI CC helper 1 [1] (shown)", "", 0, 0.0},
        {Descriptor("Above", "", {}, 2.0f, kHostCanAutomate), "Above (shown)", "", 0, 1.0},
        {Descriptor("", "", {}, 0.5f, kHostCanAutomate), "Undefined", "", 0, 0.5},
    };
    cases[0].descriptor.mDisplayName = ""; // falls back to the name
    cases[0].title = "Attack";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.descriptor.mName);
        VstParam* param = MakeVstParam(600 + static_cast<std::uint32_t>(i), c.descriptor);
        // This refers to data inside the parameter, so it must not be read after the release at
        // the end of the loop body.
        const Steinberg::Vst::ParameterInfo& info = param->getInfo();
        EXPECT_EQ(info.id, 600u + i);
        EXPECT_EQ(Text(info.title), c.title);
        EXPECT_EQ(Text(info.shortTitle), c.title);
        EXPECT_EQ(Text(info.units), c.units);
        EXPECT_EQ(info.stepCount, c.stepCount);
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, c.defaultValue);
        EXPECT_DOUBLE_EQ(param->getNormalized(), c.defaultValue);
        EXPECT_EQ(static_cast<std::uint32_t>(info.flags), c.descriptor.mHostFlags);
        EXPECT_EQ(info.unitId, 1);
        param->release();
    }
}

TEST_F(ParamObjectFactory, InternalParamTakesACopyOfTheDefault)
{
    ParamDescriptor data = Descriptor("Block", "", {}, 0.0f, 0);
    const std::uint8_t bytes[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    data.mDefaultValue.SetData(bytes, sizeof(bytes));
    const auto block = MakeInternalParam(0x80000004u, data);
    EXPECT_EQ(block->GetId(), 0x80000004u);
    // A fatal check, as is the size check after it: the byte access below is only valid when the
    // value holds data of 24 bytes.
    ASSERT_TRUE(block->GetValue().HoldsData());
    ASSERT_EQ(block->GetValue().GetByteCount(), 24u);
    EXPECT_EQ(block->GetValue().GetDataBytes()[23], 24);
    // Different addresses show that the bytes were copied and not merely pointed to.
    EXPECT_NE(block->GetValue().GetDataBytes(), data.mDefaultValue.GetDataBytes());

    const ParamDescriptor channelDescriptor = Descriptor("MIDI Channel", "", {"All", "1", "2"}, 0.0f, 0);
    const auto channel = MakeInternalParam(0x80000001u, channelDescriptor);
    EXPECT_EQ(channel->GetItemCount(), 3u);
    EXPECT_EQ(channel->GetValue().GetFloat(), 0.0f);
    EXPECT_EQ(channel->GetName(), "MIDI Channel (shown)");
}

// The parameters of two instances read one title and one item list, the descriptor set's, in
// place; what one instance changes (value, name) stays its own and never reaches the descriptor.
TEST_F(ParamObjectFactory, InstancesShareTheItemNamesAndKeepTheirOwnValues)
{
    const ParamDescriptor wave = Descriptor("Wave", "", {"Sine", "Saw", "Square"}, 0.0f, kHostCanAutomate);
    VstParam* mine = MakeVstParam(700, wave);
    VstParam* theirs = MakeVstParam(700, wave);
    const auto internalMine = MakeInternalParam(0x80000002u, wave);
    const auto internalTheirs = MakeInternalParam(0x80000002u, wave);
    // Comparing addresses proves sharing, since equal texts would also pass if each parameter held
    // its own copy.
    EXPECT_EQ(&mine->GetItemNames(), &wave.GetItemTexts());
    EXPECT_EQ(&theirs->GetItemNames(), &wave.GetItemTexts());
    EXPECT_EQ(&internalMine->GetItemNames(), &internalTheirs->GetItemNames());
    EXPECT_EQ(internalMine->GetItemCount(), 3u);

    // Has to come before the renames below, because a renamed parameter no longer reads the
    // descriptor's title.
    EXPECT_EQ(&mine->GetName(), &wave.mDisplayName);
    EXPECT_EQ(&internalTheirs->GetName(), &wave.mDisplayName);

    mine->setNormalized(1.0);
    mine->SetName("Wave (renamed)");
    internalMine->SetName("Wave (internal)");
    internalMine->SetValue(ParamValue(1.0f), kOriginAction, BaseParameter::kNotifyNever);
    EXPECT_EQ(theirs->getNormalized(), 0.0);
    EXPECT_EQ(theirs->GetName(), "Wave (shown)");
    EXPECT_EQ(Text(theirs->getInfo().title), "Wave (shown)");
    EXPECT_EQ(internalTheirs->GetValue().GetFloat(), 0.0f);
    EXPECT_EQ(internalTheirs->GetName(), "Wave (shown)");
    EXPECT_EQ(mine->GetName(), "Wave (renamed)");
    EXPECT_EQ(Text(mine->getInfo().title), "Wave (renamed)");
    EXPECT_EQ(internalMine->GetName(), "Wave (internal)");
    EXPECT_EQ(wave.mDisplayName, "Wave (shown)");
    Steinberg::Vst::String128 shown{};
    // With three items the normalized value 1.0 maps to index 2, the last one, whatever the
    // parameter's own value is, which is still 0 here.
    theirs->toString(1.0, shown);
    EXPECT_EQ(Text(shown), "Square");
    EXPECT_EQ(wave.GetItemTexts(), (std::vector<std::string>{"Sine", "Saw", "Square"}));
    mine->release();
    theirs->release();
}

// A descriptor without items shares the one empty list.
TEST_F(ParamObjectFactory, ParametersWithoutItemsHaveNone)
{
    const ParamDescriptor cutoff = Descriptor("Cutoff", "Hz", {}, 0.5f, kHostCanAutomate);
    VstParam* plain = MakeVstParam(701, cutoff);
    EXPECT_EQ(plain->GetItemCount(), 0u);
    // Without items the count must not become 0 - 1; a step count of 0 tells a VST3 host that the
    // parameter is continuous.
    EXPECT_EQ(plain->getInfo().stepCount, 0);
    plain->release();
}

} // namespace
