#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Kestova::JuceKestovaLib;
using ZephTest::LogCapture;

namespace {

std::string Int32Bytes(std::int32_t value)
{
    const auto raw = static_cast<std::uint32_t>(value);
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((raw >> (8 * i)) & 0xFFu);
    return bytes;
}

std::int32_t BytesInt32(const std::string& bytes)
{
    std::uint32_t raw = 0;
    for (int i = 3; i >= 0; --i)
        raw = (raw << 8) | static_cast<unsigned char>(bytes.at(static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(raw);
}

// A single preset of this product with a value, a text, two hardware mappings and a part list.
PresetData ZephSingle()
{
    PresetData preset;
    preset.mId = PresetDataId("Pack", "Lead", "Synth Lead", "Me");
    preset.mId.mInstrumentId = kInstrumentZeph;
    preset.mId.mVariationIndex = 3;
    preset.mValues["Filter_Freq"] = 0.25f;
    preset.mStringValues["Osc1_Wave"] = "saw";
    preset.mStringValues["__HW_Mapped__0"] = Int32Bytes(5);
    preset.mStringValues["__HW_Mapped__1"] = Int32Bytes(-1);
    return preset;
}

} // namespace

TEST(PresetSlotConversions, APresetBecomesPartTwoOfAHostPresetAndComesBack)
{
    const PresetData original = ZephSingle();
    PresetData host = original;
    ASSERT_TRUE(host.ConvertPresetToOrvaneSlot(2, 1));
    EXPECT_EQ(host.mId.mInstrumentId, kInstrumentHostV5);
    EXPECT_EQ(host.mId.mMode, 1);
    EXPECT_EQ(host.mId.mInstrumentPart2, kInstrumentZeph);
    EXPECT_EQ(host.mId.mInstrumentPart2VariationIdx, 3);
    EXPECT_EQ(host.mId.mName, "Lead") << "the host preset keeps the converted preset's name";
    ASSERT_EQ(host.mParts.size(), 2u);
    ASSERT_EQ(host.mPartChildren.size(), 2u);
    EXPECT_EQ(host.mParts[0].mInstrumentId, 0) << "part 1 is a default identity";
    EXPECT_EQ(host.mParts[1].mName, "Lead");
    for (const auto& entry : host.mValues)
        EXPECT_EQ(entry.first.rfind("_Slot2_", 0), 0u) << entry.first;
    for (const auto& entry : host.mStringValues)
        EXPECT_EQ(entry.first.rfind("_Slot2_", 0), 0u) << entry.first;
    EXPECT_EQ(BytesInt32(host.mStringValues.at("_Slot2___HW_Mapped__0")), 25) << "part 2 counts its mappings from 20";
    EXPECT_EQ(BytesInt32(host.mStringValues.at("_Slot2___HW_Mapped__1")), -1) << "no mapping stays none";

    host.mValues["__Macro1"] = 0.5f;          // the host's own value
    host.mValues["_Slot1_Filter_Freq"] = 0.9f; // the other part's
    ASSERT_TRUE(host.ConvertOrvaneSlotToPluginSingle(2));
    EXPECT_EQ(host.mValues, original.mValues) << "only part 2's values come back, without their prefix";
    EXPECT_EQ(host.mStringValues, original.mStringValues) << "the mapping is counted from 0 again";
    EXPECT_EQ(host.mId, original.mId);
    EXPECT_TRUE(host.mParts.empty());
    EXPECT_TRUE(host.mPartChildren.empty());
}

TEST(PresetSlotConversions, PartOneMappingsNeverMove)
{
    PresetData host = ZephSingle();
    ASSERT_TRUE(host.ConvertPresetToOrvaneSlot(1, 0));
    EXPECT_EQ(BytesInt32(host.mStringValues.at("_Slot1___HW_Mapped__0")), 5);
    EXPECT_EQ(host.mId.mInstrumentPart1, kInstrumentZeph);
    ASSERT_TRUE(host.ConvertOrvaneSlotToPluginSingle(1));
    EXPECT_EQ(BytesInt32(host.mStringValues.at("__HW_Mapped__0")), 5);
}

TEST(PresetSlotConversions, RemovingAPartKeepsTheOtherPartAndTheHostsOwnValues)
{
    PresetData host = ZephSingle();
    ASSERT_TRUE(host.ConvertPresetToOrvaneSlot(1, 1));
    host.mValues["_Slot2_Filter_Freq"] = 0.7f;
    host.mValues["_Slot10_Filter_Freq"] = 0.6f; // not part 1: the prefix ends with the underscore
    host.mValues["__Macro2"] = 0.1f;
    host.mPartChildren[0].push_back(PresetDataId("P", "Child", "", ""));
    ASSERT_TRUE(host.RemoveSlot(1));
    EXPECT_EQ(host.mId.mInstrumentPart1, 0);
    EXPECT_EQ(host.mId.mInstrumentPart1VariationIdx, -1);
    EXPECT_EQ(host.mParts[0], PresetDataId());
    EXPECT_TRUE(host.mPartChildren[0].empty());
    EXPECT_EQ(host.mValues.count("_Slot1_Filter_Freq"), 0u);
    EXPECT_EQ(host.mValues.at("_Slot2_Filter_Freq"), 0.7f);
    EXPECT_EQ(host.mValues.at("_Slot10_Filter_Freq"), 0.6f);
    EXPECT_EQ(host.mValues.at("__Macro2"), 0.1f);
    EXPECT_TRUE(host.mStringValues.empty());
}

TEST(PresetSlotConversions, RefusalsLeaveThePresetAsItWasAndSayWhy)
{
    PresetData singleHost = ZephSingle();
    ASSERT_TRUE(singleHost.ConvertPresetToOrvaneSlot(1, 0));
    PresetData shortHost = ZephSingle();
    shortHost.mId.mInstrumentId = kInstrumentHostV5;
    shortHost.mId.mMode = 1;
    shortHost.mParts.resize(1);
    // A part read from a file without its children list is taken out with no parts of its own.
    struct Case
    {
        const char* name;
        PresetData preset;
        bool (*call)(PresetData&);
        const char* message;
    };
    const Case cases[] = {
        {"to slot 0", ZephSingle(), [](PresetData& p) { return p.ConvertPresetToOrvaneSlot(0, 0); },
         "Cannot load a preset on slot 0 "},
        {"to slot 3", ZephSingle(), [](PresetData& p) { return p.ConvertPresetToOrvaneSlot(3, 0); },
         "Cannot convert on slot bigger than 2 (orvane slots nb)"},
        {"out of slot 0", singleHost, [](PresetData& p) { return p.ConvertOrvaneSlotToPluginSingle(0); },
         "Cannot convert slot 0 (Not supported) - "},
        {"out of a plug-in preset", ZephSingle(), [](PresetData& p) { return p.ConvertOrvaneSlotToPluginSingle(1); },
         "Can convert ONLY orvane - "},
        {"slot 2 of a single", singleHost, [](PresetData& p) { return p.ConvertOrvaneSlotToPluginSingle(2); },
         "Cannot convert slot 2 as the current slot is a Single - "},
        {"beyond the parts", shortHost, [](PresetData& p) { return p.ConvertOrvaneSlotToPluginSingle(2); },
         "Trying to extract slot 2 to single when preset only has 1 children - "},
        {"remove slot 0", singleHost, [](PresetData& p) { return p.RemoveSlot(0); },
         "This preset is a Single - cannot remove slot - "},
        {"remove from a plug-in preset", ZephSingle(), [](PresetData& p) { return p.RemoveSlot(1); },
         "Can remove slot ONLY on orvane - "},
        {"remove beyond the parts", shortHost, [](PresetData& p) { return p.RemoveSlot(2); },
         "Trying to remove slot 2 when preset only has 1 children - "},
        {"same child", ZephSingle(), [](PresetData& p) { return p.ConvertPresetChildXToChildY(1, 1); },
         "Do not convert when src and dest are identical"},
        {"children of this product", ZephSingle(), [](PresetData& p) { return p.ConvertPresetChildXToChildY(0, 1); },
         "Cannot convert slot when no instrument specified - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log({"preset"});
        PresetData preset = c.preset;
        EXPECT_FALSE(c.call(preset));
        EXPECT_EQ(preset.mValues, c.preset.mValues);
        EXPECT_EQ(preset.mStringValues, c.preset.mStringValues);
        EXPECT_EQ(preset.mId, c.preset.mId);
        EXPECT_EQ(preset.mParts.size(), c.preset.mParts.size());
        bool said = false;
        for (const std::string& line : log.Messages())
            said |= line.find(c.message) != std::string::npos;
        EXPECT_TRUE(said) << c.message;
    }
    PresetData taken = shortHost;
    EXPECT_TRUE(taken.ConvertOrvaneSlotToPluginSingle(1));
    EXPECT_TRUE(taken.mParts.empty());
}

TEST(PresetSlotConversions, NumberedChildrenMoveToAnotherChild)
{
    PresetData patches;
    patches.mId.mInstrumentId = 4; // an instrument whose presets carry numbered patches
    patches.mValues["Patch1_Cutoff"] = 0.3f;
    patches.mValues["Patch2_Cutoff"] = 0.8f;
    patches.mValues["Global"] = 1.0f;
    ASSERT_TRUE(patches.ConvertPresetChildXToChildY(0, 1));
    EXPECT_EQ(patches.mValues, (std::map<std::string, float>{{"Patch2_Cutoff", 0.3f}}));
}

TEST(PresetSlotConversions, MacroResetRemovesOnlyThatPartsMacros)
{
    PresetData host = ZephSingle();
    ASSERT_TRUE(host.ConvertPresetToOrvaneSlot(1, 1));
    host.mValues["_Slot1_Macro3_Amount36"] = 1.0f;
    host.mValues["_Slot1_Macro3_Env2_PointY32"] = 1.0f;
    host.mStringValues["_Slot1___Macro4_Name"] = "Wow";
    host.mValues["_Slot1_Macro3_Amount37"] = 1.0f; // no mapping 37
    host.mValues["Macro3_Amount36"] = 1.0f;
    host.mValues["_Slot2_Macro3_Amount36"] = 1.0f;
    PresetData plain;
    EXPECT_FALSE(plain.ResetMacros(0)) << "nothing to remove";
    ASSERT_TRUE(host.ResetMacros(1));
    EXPECT_EQ(host.mValues.count("_Slot1_Macro3_Amount36"), 0u);
    EXPECT_EQ(host.mValues.count("_Slot1_Macro3_Env2_PointY32"), 0u);
    EXPECT_EQ(host.mStringValues.count("_Slot1___Macro4_Name"), 0u);
    EXPECT_EQ(host.mStringValues.count("_Slot1___HW_Mapped__0"), 0u) << "hardware mappings are macro data";
    EXPECT_EQ(host.mValues.count("_Slot1_Macro3_Amount37"), 1u);
    EXPECT_EQ(host.mValues.count("Macro3_Amount36"), 1u);
    EXPECT_EQ(host.mValues.count("_Slot2_Macro3_Amount36"), 1u);
    EXPECT_EQ(host.mValues.count("_Slot1_Filter_Freq"), 1u);
}

TEST(PresetSlotConversions, PartInstrumentAndVariation)
{
    PresetData host = ZephSingle();
    ASSERT_TRUE(host.ConvertPresetToOrvaneSlot(2, 1));
    host.mParts[0].mVariationIndex = -1;
    EXPECT_EQ(host.GetPartInstrument(0), kInstrumentHostV5);
    EXPECT_EQ(host.GetPartInstrument(2), kInstrumentZeph);
    EXPECT_EQ(host.GetPartVariation(2), 3);
    EXPECT_EQ(host.GetPartVariation(1), 0) << "a part's missing variation counts as 0";
    LogCapture log({"preset"});
    EXPECT_EQ(host.GetPartVariation(3), -1);
    EXPECT_EQ(host.GetPartInstrument(3), 0);
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_NE(log.Messages().front().find("Cannot get instrument on slot 3 - only 2 slots availables"),
              std::string::npos);
}

TEST(PresetDataId, TextForms)
{
    PresetDataId id("Pack", "Lead", "Bass", "Me");
    id.mInstrumentId = kInstrumentZeph;
    id.mSubtype = "Sub";
    AddValueToCharacteristics("Dark", "Timbre", id.mCharacteristics);
    AddValueToCharacteristics("Warm", "Timbre", id.mCharacteristics);
    const std::string instrument = GetInstrumentName(static_cast<unsigned>(kInstrumentZeph));
    EXPECT_EQ(id.ToString(), "Singlep : Lead sd : Me pk : Pack i : " + instrument +
                                 " -1 t : Bass st : Sub m : Single c : [ [Timbre, Dark, Warm] ] (User)");
    id.mMode = 1;
    id.mIsFactory = true;
    id.mCharacteristics.clear();
    EXPECT_EQ(id.ToString(), "Multip : Lead sd : Me pk : Pack i : " + instrument +
                                 " -1 t : Bass st : Sub m : Multi c : [] (Factory)");
    EXPECT_EQ(id.GetDisplayName(), "Lead [Bass][" + instrument + "]");
}
