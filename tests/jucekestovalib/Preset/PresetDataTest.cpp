/*
 * Checks the in-memory preset record: the defaults and equality of its identity, the independence
 * of its copies, the renumbering of mapped parameter ids and the views that tie a slot to an
 * identity. The identity and copy tests start from PopulatedRecord, because a change shows only
 * against a field that already holds something else. The renumbering and slot tests build small
 * presets by hand and capture the log while they run.
 */
#include "PresetTestSupport.h"

#include "support/LogCapture.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/VST3/PresetSlotView.h"

#include <gtest/gtest.h>

using namespace Kestova::JuceKestovaLib;
using namespace PresetTest;
using Kestova::WrapperLib::PresetSlotView;

TEST(PresetDataId, DefaultsAreThoseOfTheRecord)
{
    const PresetDataId id;
    EXPECT_EQ(id.mVariationIndex, -1);
    EXPECT_EQ(id.mInstrumentPart1VariationIdx, -1);
    EXPECT_EQ(id.mInstrumentPart2VariationIdx, -1);
    EXPECT_EQ(id.mLegacyType, "Unknown");
    EXPECT_EQ(id.mFallbackType, "Custom");
    EXPECT_TRUE(id.mName.empty() && id.mPackName.empty() && id.mType.empty() && id.mMetadata.empty());
    EXPECT_EQ(id.mInstrumentId, 0);
    EXPECT_FALSE(id.mIsFactory || id.mIsFavorite || id.mPlaylistPresetMappingInitialized);

    const PresetDataId named("Pack", "Name", "Bass", "Designer");
    EXPECT_EQ(named.mPackName, "Pack");
    EXPECT_EQ(named.mName, "Name");
    EXPECT_EQ(named.mType, "Bass");
    EXPECT_EQ(named.mSoundDesigner, "Designer");
}

TEST(PresetDataId, EqualityComparesWhatUsersSee)
{
    // The "mode" and "reserved byte" cases set their field to 0 and "tag order" swaps two tags, so
    // the populated record must hold non-zero values there and two different tags.
    const PresetDataId base = PopulatedRecord().mId;
    struct Case
    {
        const char* name;
        void (*change)(PresetDataId&);
        bool equal;
    };
    const Case cases[] = {
        {"metadata", [](PresetDataId& id) { id.mMetadata["x"] = "y"; }, true},
        {"reserved ids", [](PresetDataId& id) { id.mReservedIds.push_back(9); }, true},
        {"variation", [](PresetDataId& id) { id.mVariationIndex = 7; }, true},
        {"playlist preset", [](PresetDataId& id) { id.mPlaylistPreset = 9; }, true},
        {"part instrument", [](PresetDataId& id) { id.mInstrumentPart1 = 1; }, true},
        {"tag order", [](PresetDataId& id) { std::swap(id.mTags[0], id.mTags[1]); }, false},
        {"name", [](PresetDataId& id) { id.mName += "x"; }, false},
        {"subtype", [](PresetDataId& id) { id.mSubtype = "Other"; }, false},
        {"characteristics", [](PresetDataId& id) { id.mCharacteristics["Genres"].push_back("Pop"); }, false},
        {"save time", [](PresetDataId& id) { ++id.mTimeLastSave; }, false},
        {"reserved byte", [](PresetDataId& id) { id.mReserved3 = 0; }, false},
        {"mode", [](PresetDataId& id) { id.mMode = 0; }, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so that a difference made by one case cannot decide
        // the result of the next.
        PresetDataId changed = base;
        c.change(changed);
        EXPECT_EQ(changed == base, c.equal) << c.name;
    }
}

TEST(PresetData, CopiesShareNothing)
{
    const PresetData source = PopulatedRecord();
    // The changes below reach into a map, a vector, the nested identity and the children of a
    // part, since a container copied shallowly would show up only at its own level. The source is
    // then compared with a newly built record, not with an earlier copy that might share the same
    // data.
    PresetData copy = source;
    copy.mValues["Cutoff"] = 0.9f;
    copy.mParts[0].mName = "Changed";
    copy.mId.mMetadata["Zz Unknown Entry"] = "changed";
    copy.mPartChildren[1][0].mName = "Changed";
    ExpectSameRecord(source, PopulatedRecord());

    PresetData moved = std::move(copy);
    EXPECT_EQ(moved.mParts[0].mName, "Changed");
    PresetData& self = moved;
    // Self-assignment must keep the contents; an assignment that cleared its target before copying
    // would lose the part.
    moved = self;
    EXPECT_EQ(moved.mParts[0].mName, "Changed");
}

namespace {
// Packs an id as four bytes, lowest first, which is how the mapped string values hold it. Id(150)
// is 96 00 00 00 in hex.
std::string Id(std::uint32_t id)
{
    return std::string{static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
                       static_cast<char>((id >> 16) & 0xFF), static_cast<char>((id >> 24) & 0xFF)};
}
} // namespace

TEST(PresetData, RenumberMappedParameters)
{
    ZephTest::LogCapture log({"preset"});
    PresetData preset;
    // The values sit on both sides of the range 100 to 199, with its first id among them. The
    // __HW_Mapped__ entry holds an id inside the range but must stay, as only the plain __Mapped__
    // prefix counts. The two-byte value needs its explicit length, because a literal would end at
    // the zero byte.
    preset.mStringValues = {{"__Mapped__in", Id(150)},     {"__Mapped__below", Id(99)},  {"__Mapped__above", Id(200)},
                            {"__Mapped__none", Id(0xFFFFFFFFu)}, {"__HW_Mapped__in", Id(150)}, {"__Mapped__first", Id(100)},
                            {"__Mapped__short", std::string("\x96\x00", 2)}, {"__Mapped__empty", ""}};
    // An id in the range becomes its offset from the first id with the top bit set: 150 turns into
    // 50 | 0x80000000, and 100 into 0x80000000 alone.
    preset.RenumberMappedParameters(100, 199);
    EXPECT_EQ(preset.mStringValues.at("__Mapped__in"), Id(50 | 0x80000000u));
    EXPECT_EQ(preset.mStringValues.at("__Mapped__first"), Id(0x80000000u));
    EXPECT_EQ(preset.mStringValues.at("__Mapped__below"), Id(99));
    EXPECT_EQ(preset.mStringValues.at("__Mapped__above"), Id(200));
    EXPECT_EQ(preset.mStringValues.at("__Mapped__none"), Id(0xFFFFFFFFu));
    EXPECT_EQ(preset.mStringValues.at("__HW_Mapped__in"), Id(150));
    // Values too short to hold an id are left alone, with a warning each.
    EXPECT_EQ(preset.mStringValues.at("__Mapped__short"), std::string("\x96\x00", 2));
    EXPECT_EQ(preset.mStringValues.at("__Mapped__empty"), "");
    EXPECT_EQ(log.Count("instead of a 4-byte id"), 2u) << log.All();
}

TEST(PresetSlotView, SlotsAndTheirIdentities)
{
    ZephTest::LogCapture log({"parameters"});
    Kestova::WrapperLib::InstrumentParamDescProxy proxy;
    // Slot 1 gets an instrument and slot 2 stays empty, which the throwing cases below rely on.
    proxy.SetInstrumentIndexForSlot(1, 0);
    PresetData preset;
    preset.mParts.resize(1);

    const PresetSlotView own(proxy, 0, preset);
    EXPECT_EQ(own.mPrefix, "");
    // The addresses are compared because the view must refer to the preset's own identity, not to
    // a copy. Slot 0 is the preset itself; slot 1 maps to mParts[0], one lower.
    EXPECT_EQ(&own.mId, &preset.mId);
    const PresetSlotView part(proxy, 1, preset);
    EXPECT_EQ(part.mPrefix, "_Slot1_");
    EXPECT_EQ(&part.mId, &preset.mParts[0]);
    EXPECT_EQ(&part.mPreset, &preset);

    EXPECT_THROW(PresetSlotView(proxy, 2, preset), std::out_of_range) << "an empty slot";
    EXPECT_THROW(PresetSlotView(proxy, 7, preset), std::out_of_range) << "no such slot";
    // The proxy still has an instrument in slot 1, so here the missing part alone causes the
    // exception.
    preset.mParts.clear();
    EXPECT_THROW(PresetSlotView(proxy, 1, preset), std::out_of_range) << "a slot without its part";
}
