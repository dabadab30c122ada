/*
 * Checks the small side file that keeps the favourite mark of a factory preset apart from the
 * preset itself. Its place is derived from the preset's path alone, and the write and read
 * functions both go through that path. The tests fix the location, the exact bytes, and the
 * behaviour when the file is missing, damaged or cannot be written.
 */
#include "jucekestovalib/src/Preset/PresetData.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Kestova::JuceKestovaLib;
namespace fs = std::filesystem;

TEST(PresetInfoFile, PathLiesUnderFactoryEdit)
{
    // FactoryEdit goes in front of the last four path parts, and .info is appended to the file
    // name. Whatever stands before those parts, absolute or relative, is kept.
    EXPECT_EQ(GetPresetInfoFilePath("/data/Presets/Zeph V/Factory/Pads/Warm Pad"),
              fs::path("/data/Presets/FactoryEdit/Zeph V/Factory/Pads/Warm Pad.info"));
    EXPECT_EQ(GetPresetInfoFilePath("root/Zeph V/Factory/Pads/Warm"), fs::path("root/FactoryEdit/Zeph V/Factory/Pads/Warm.info"));
    // Fewer than four folders above the file: no side file.
    EXPECT_EQ(GetPresetInfoFilePath("/Zeph V/Factory/Pads/Warm"), fs::path());
    EXPECT_EQ(GetPresetInfoFilePath("Factory/Pads/Warm"), fs::path());
}

TEST(PresetInfoFile, FavouriteMarkRoundTripsThroughItsExactBytes)
{
    ZephTest::ScratchFolder scratch;
    const fs::path preset = scratch.Path() / "Presets" / "Zeph V" / "Factory" / "Pads" / "Warm Pad";
    PresetDataId identity;
    identity.mIsFavorite = true;
    ASSERT_TRUE(WritePresetInfoFile(preset, identity));
    const fs::path side = scratch.Path() / "Presets" / "FactoryEdit" / "Zeph V" / "Factory" / "Pads" / "Warm Pad.info";
    // Only the last number changes with the mark, 1 for set and 0 for cleared. Comparing whole
    // bytes catches a format change that a round trip would hide.
    EXPECT_EQ(ZephTest::ReadFile(side), "22 serialization::archive 10 0 7 1\n");

    PresetDataId read;
    ASSERT_TRUE(ReadPresetInfoFile(preset, read));
    EXPECT_TRUE(read.mIsFavorite);

    identity.mIsFavorite = false;
    ASSERT_TRUE(WritePresetInfoFile(preset, identity));
    EXPECT_EQ(ZephTest::ReadFile(side), "22 serialization::archive 10 0 7 0\n");
    ASSERT_TRUE(ReadPresetInfoFile(preset, read));
    EXPECT_FALSE(read.mIsFavorite);
    // Only the side file is in its folder: the temporary file was renamed.
    EXPECT_EQ(std::distance(fs::directory_iterator(side.parent_path()), fs::directory_iterator()), 1);
}

TEST(PresetInfoFile, MissingOrDamagedSideFileLeavesTheIdentity)
{
    ZephTest::ScratchFolder scratch;
    const fs::path preset = scratch.Path() / "R" / "Zeph V" / "Factory" / "Pack" / "Name";
    PresetDataId identity;
    // The mark starts as true, so a failed read that reset it to the default false would be
    // noticed.
    identity.mIsFavorite = true;
    EXPECT_FALSE(ReadPresetInfoFile(preset, identity));
    EXPECT_TRUE(identity.mIsFavorite);

    const fs::path side = GetPresetInfoFilePath(preset);
    fs::create_directories(side.parent_path());
    // The cases are an empty file, a mark that is neither 0 nor 1, text without the header, and a
    // record that ends before the mark.
    for (const char* damaged : {"", "22 serialization::archive 10 0 7 5\n", "garbage", "22 serialization::archive 10 0"}) {
        ZephTest::WriteFile(side, damaged);
        EXPECT_FALSE(ReadPresetInfoFile(preset, identity)) << damaged;
        EXPECT_TRUE(identity.mIsFavorite) << damaged;
    }
}

TEST(PresetInfoFile, UnwritableFolderAnswersFalse)
{
    ZephTest::ScratchFolder scratch;
    // A file where the FactoryEdit folder should be.
    ZephTest::WriteFile(scratch.Path() / "FactoryEdit", "in the way");
    PresetDataId identity;
    EXPECT_FALSE(WritePresetInfoFile(scratch.Path() / "Zeph V" / "Factory" / "Pack" / "Name", identity));
}
