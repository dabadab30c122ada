/*
 * Builds preset archives by hand, sends records through memory streams and compares them member by
 * member. T frames one text and Archive joins such items into a stream that Load can read, while
 * Save produces the bytes of a record. PopulatedRecord supplies a record with awkward values in
 * its members, so that a loss in saving or loading shows up in ExpectSameRecord, which hands each
 * identity it holds to ExpectSameIdentity. The functions are inline because several test files may
 * include the header.
 */
#pragma once

// Helpers for the preset tests: hand-written archives as lists of items, and a comparison of
// every member of a record (operator== of an identity compares only what users see).

#include "jucekestovalib/src/Preset/PresetData.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

namespace PresetTest {

using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;

// A text item: its byte length, a space, the bytes.
inline std::string T(const std::string& text)
{
    // The length counts bytes, not characters, so the text may itself hold spaces, line feeds or
    // zero bytes. T("a b") gives "3 a b", and T("") gives "0 " with its trailing space.
    return std::to_string(text.size()) + " " + text;
}

// Items joined by single spaces after the archive header, with the closing line feed.
inline std::string Archive(std::initializer_list<std::string> items)
{
    // The header is framed like the items of T: 22 is the byte length of "serialization::archive".
    // Archive({"1", T("ab")}) continues it with " 1 2 ab" and the line feed.
    std::string archive = "22 serialization::archive 10";
    for (const std::string& item : items)
        archive += " " + item;
    return archive + "\n";
}

// The record is passed by value, so whatever SaveToStream does to its object, the caller's record
// stays as it was and can be compared with the reloaded one.
inline std::string Save(PresetData preset)
{
    std::ostringstream out;
    preset.SaveToStream(out);
    return out.str();
}

inline PresetData Load(const std::string& bytes)
{
    // Reads into a newly made record, so nothing from an earlier load can carry over into the
    // comparison.
    std::istringstream in(bytes);
    PresetData preset;
    preset.LoadFromStream(in);
    return preset;
}

// Uses EXPECT throughout, so one run reports all members that differ rather than the first. A
// member added to PresetDataId needs a line here, or its loss in a round trip goes unnoticed.
inline void ExpectSameIdentity(const PresetDataId& a, const PresetDataId& b, const std::string& where)
{
    // Adds `where` to the failures below until the function returns; without it a mismatch in a
    // part or child could not be told from one in the main identity.
    SCOPED_TRACE(where);
    EXPECT_EQ(a.mName, b.mName);
    EXPECT_EQ(a.mPackName, b.mPackName);
    EXPECT_EQ(a.mInstrumentId, b.mInstrumentId);
    EXPECT_EQ(a.mSoundDesigner, b.mSoundDesigner);
    EXPECT_EQ(a.mLegacyType, b.mLegacyType);
    EXPECT_EQ(a.mFallbackType, b.mFallbackType);
    EXPECT_EQ(a.mLegacyCharacteristics, b.mLegacyCharacteristics);
    EXPECT_EQ(a.mIsFactory, b.mIsFactory);
    EXPECT_EQ(a.mIsFavorite, b.mIsFavorite);
    EXPECT_EQ(a.mComment, b.mComment);
    EXPECT_EQ(a.mTimeLastSave, b.mTimeLastSave);
    EXPECT_EQ(a.mInstrumentVersion, b.mInstrumentVersion);
    EXPECT_EQ(a.mVariationIndex, b.mVariationIndex);
    EXPECT_EQ(a.mReserved1, b.mReserved1);
    EXPECT_EQ(a.mReserved2, b.mReserved2);
    EXPECT_EQ(a.mReserved3, b.mReserved3);
    EXPECT_EQ(a.mMode, b.mMode);
    EXPECT_EQ(a.mReservedIds, b.mReservedIds);
    EXPECT_EQ(a.mReservedText, b.mReservedText);
    EXPECT_EQ(a.mMetadata, b.mMetadata);
    EXPECT_EQ(a.mTags, b.mTags);
    EXPECT_EQ(a.mPlaylistPreset, b.mPlaylistPreset);
    EXPECT_EQ(a.mPlaylistPresetMappingInitialized, b.mPlaylistPresetMappingInitialized);
    EXPECT_EQ(a.mOriginalPackName, b.mOriginalPackName);
    EXPECT_EQ(a.mOriginalPresetName, b.mOriginalPresetName);
    EXPECT_EQ(a.mInstrumentPart1, b.mInstrumentPart1);
    EXPECT_EQ(a.mInstrumentPart2, b.mInstrumentPart2);
    EXPECT_EQ(a.mInstrumentPart1VariationIdx, b.mInstrumentPart1VariationIdx);
    EXPECT_EQ(a.mInstrumentPart2VariationIdx, b.mInstrumentPart2VariationIdx);
    EXPECT_EQ(a.mOVVersionFirst, b.mOVVersionFirst);
    EXPECT_EQ(a.mOVVersionLast, b.mOVVersionLast);
    EXPECT_EQ(a.mSubtype, b.mSubtype);
    EXPECT_EQ(a.mType, b.mType);
    EXPECT_EQ(a.mCharacteristics, b.mCharacteristics);
}

inline void ExpectSameRecord(const PresetData& a, const PresetData& b)
{
    EXPECT_EQ(a.mValues, b.mValues);
    EXPECT_EQ(a.mStringValues, b.mStringValues);
    ExpectSameIdentity(a.mId, b.mId, "mId");
    // The sizes are asserted because the loop indexes both vectors by the length of the first. A
    // failed ASSERT leaves this function only; the calling test runs on.
    ASSERT_EQ(a.mParts.size(), b.mParts.size());
    for (std::size_t i = 0; i < a.mParts.size(); ++i)
        ExpectSameIdentity(a.mParts[i], b.mParts[i], "part " + std::to_string(i + 1));
    ASSERT_EQ(a.mPartChildren.size(), b.mPartChildren.size());
    for (std::size_t i = 0; i < a.mPartChildren.size(); ++i) {
        ASSERT_EQ(a.mPartChildren[i].size(), b.mPartChildren[i].size());
        for (std::size_t j = 0; j < a.mPartChildren[i].size(); ++j)
            ExpectSameIdentity(a.mPartChildren[i][j], b.mPartChildren[i][j],
                               "child " + std::to_string(j) + " of part " + std::to_string(i + 1));
    }
}

// A record with every kind of member set: texts with a space, a line feed and a zero byte,
// metadata the record does not know, tags, characteristics, parts and their children.
inline PresetData PopulatedRecord()
{
    PresetData preset;
    PresetDataId& id = preset.mId;
    id.mName = "Warm Pad";
    id.mPackName = "My Pack";
    id.mInstrumentId = 60;
    // The explicit length 3 is needed: built from the literal alone, the string would end at the
    // zero byte and hold just "A".
    id.mSoundDesigner = std::string("A\0B", 3);
    id.mLegacyType = "Pad";
    id.mLegacyCharacteristics = {"Dark", "Long Tail"};
    id.mIsFactory = true;
    id.mIsFavorite = true;
    id.mComment = "line one\nline two";
    id.mTimeLastSave = 1700000000ull;
    id.mInstrumentVersion = "5.1.0";
    id.mVariationIndex = 2;
    id.mReserved1 = 1;
    // 200 and 255 lie above 127, so a byte read back as a signed value would show.
    id.mReserved2 = 200;
    id.mReserved3 = 255;
    id.mMode = 1;
    // Covers a negative number and the largest 32-bit signed one.
    id.mReservedIds = {7, -1, 2147483647};
    id.mReservedText = "kept";
    id.mMetadata["Zz Unknown Entry"] = "passes through";
    id.mTags = {"Airy", "Wide stereo"};
    id.mPlaylistPreset = 3;
    id.mPlaylistPresetMappingInitialized = true;
    id.mOriginalPackName = "Factory Pack";
    id.mOriginalPresetName = "Old Name";
    id.mInstrumentPart1 = 51;
    id.mInstrumentPart2 = 16;
    id.mInstrumentPart1VariationIdx = 0;
    id.mInstrumentPart2VariationIdx = 1;
    id.mOVVersionFirst = "5.0.0";
    id.mOVVersionLast = "5.1.0";
    id.mSubtype = "Evolving Pad";
    id.mType = "Pad";
    // "Styles" is present without values, so an empty category has to survive as well.
    id.mCharacteristics = {{"Characteristics", {"Dark", "Long"}}, {"Genres", {"Techno"}}, {"Styles", {}}};

    PresetDataId part1("Pack A", "Part One", "Bass", "Designer");
    part1.mInstrumentId = 51;
    part1.mTags = {"x"};
    PresetDataId part2("Pack B", "Part Two", "Keys", "");
    part2.mInstrumentId = 16;
    part2.mVariationIndex = 1;
    preset.mParts = {part1, part2};
    PresetDataId child("Child Pack", "Child", "Lead", "");
    // One list of children for each part, in the order of mParts: the first part has none, the
    // second has two equal ones that must not be merged.
    preset.mPartChildren = {{}, {child, child}};

    // The values are compared exactly, so the saved text needs enough digits: with six, 123456.78
    // would come back as 123457.
    preset.mValues = {{"Cutoff", 0.25f}, {"_Slot1_Cutoff", 1.0e-7f}, {"_Slot2_Gain", -3.5f}, {"Big", 123456.78f}};
    // Strings with a zero byte are given their length, 4 and 12 bytes here, so that the part
    // behind the zero is kept.
    preset.mStringValues = {{"Sample Path", "/samples/a b.wav"},
                            {"__Mapped__1", std::string("\x05\x00\x00\x80", 4)},
                            {"Text", std::string("nul\0and\nline", 12)},
                            {"Empty", ""}};
    return preset;
}

} // namespace PresetTest
