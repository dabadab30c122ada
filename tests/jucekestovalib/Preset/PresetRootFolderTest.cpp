#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"

#include "basictools/resources/Resources.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Kestova;
using namespace Kestova::JuceKestovaLib;
namespace fs = std::filesystem;

namespace {
Resources MakeResources(const ZephTest::ScratchFolder& scratch)
{
    const std::string module = scratch / "bundle/zeph_vst3.so";
    return Resources({module, scratch / "programdata", true, ""}, [](std::int32_t, const std::string&) {});
}
} // namespace

TEST(PresetRootFolder, TheProgramDataFolderWhenItExists)
{
    ZephTest::ScratchFolder scratch;
    fs::create_directories(scratch.Path() / "programdata/Kestova/Presets");
    Resources resources = MakeResources(scratch);
    resources.SetResourcesFolder(scratch / "bundle/resources/");
    EXPECT_EQ(GetPresetRootFolder(resources), scratch / "programdata/Kestova/Presets");
    EXPECT_FALSE(fs::exists(scratch.Path() / "bundle/preset"));
}

TEST(PresetRootFolder, ANewUsersRootIsMadeOnFirstStartAndTheBundleIsLeftAlone)
{
    ZephTest::ScratchFolder scratch;
    fs::create_directories(scratch.Path() / "bundle/resources");
    Resources resources = MakeResources(scratch);
    resources.SetResourcesFolder(scratch / "bundle/resources/");
    EXPECT_EQ(GetPresetRootFolder(resources), scratch / "programdata/Kestova/Presets");
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "programdata/Kestova/Presets"));
    EXPECT_FALSE(fs::exists(scratch.Path() / "bundle/preset"));
}

TEST(PresetRootFolder, OnlyWithoutAPerUserDataFolderIsTheBundlesFolderTheRoot)
{
    ZephTest::ScratchFolder scratch;
    Resources resources({scratch / "bundle/zeph_vst3.so", "", false, ""}, [](std::int32_t, const std::string&) {});
    resources.SetResourcesFolder(scratch / "bundle/resources/");
    EXPECT_EQ(GetPresetRootFolder(resources), scratch / "bundle/preset");
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "bundle/preset"));
    // It is then no factory folder beside itself.
    EXPECT_EQ(GetFactoryPresetFolder(resources, scratch / "bundle/preset"), "");
}

TEST(PresetRootFolder, TheBundlesPresetFolderIsTheFactoryFolderAndItsSideFilesGoToTheUsersRoot)
{
    ZephTest::ScratchFolder scratch;
    Resources resources = MakeResources(scratch);
    resources.SetResourcesFolder(scratch / "bundle/resources/");
    const std::string user = GetPresetRootFolder(resources);
    EXPECT_EQ(GetFactoryPresetFolder(resources, user), "") << "no preset folder in the bundle";
    fs::create_directories(scratch.Path() / "bundle/preset");
    const std::string factory = GetFactoryPresetFolder(resources, user);
    EXPECT_EQ(factory, fs::canonical(scratch.Path() / "bundle/preset").string());

    const fs::path preset = fs::path(factory) / "Zeph V/Factory/Pack/Name";
    EXPECT_EQ(GetPresetInfoFilePath(preset), fs::path(factory) / "FactoryEdit/Zeph V/Factory/Pack/Name.info");
    RegisterFactoryPresetFolder(factory, user);
    EXPECT_EQ(GetPresetInfoFilePath(preset), fs::path(user) / "FactoryEdit/Zeph V/Factory/Pack/Name.info");
    // A preset of the user's own root keeps its side file beside it.
    EXPECT_EQ(GetPresetInfoFilePath(fs::path(user) / "Zeph V/Factory/Pack/Name"),
              fs::path(user) / "FactoryEdit/Zeph V/Factory/Pack/Name.info");
}

TEST(PresetRootFolder, WithoutAResourcesFolderTheProgramDataFolderIsCreated)
{
    ZephTest::ScratchFolder scratch;
    Resources resources = MakeResources(scratch);
    EXPECT_EQ(GetPresetRootFolder(resources), scratch / "programdata/Kestova/Presets");
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "programdata/Kestova/Presets"));
}

TEST(PresetRootFolder, ThePerUserFolderOfTheProcess)
{
    ZephTest::ScratchFolder scratch;
    ZephTest::ScopedEnv programData("ZEPH_PROGRAMDATA", scratch.Path().c_str());
    Resources::DestroyInstance();
    EXPECT_EQ(GetPresetRootFolder(), scratch / "Kestova/Presets");
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "Kestova/Presets"));
    Resources::DestroyInstance();
}

TEST(PresetRootFolder, PartNames)
{
    struct Case
    {
        std::int32_t part;
        unsigned instrument;
        const char* prefix;
        const char* display;
    };
    const Case cases[] = {{0, 26, "Voice0_", "Voice 1"}, {11, 13, "Voice11_", "Voice 12"}, {0, 7, "PROG0_", "Upper"},
                          {1, 7, "PROG1_", "Lower"},     {3, 7, "PROG3_", "Lower"},       {0, 60, "", ""},
                          {2, 60, "_Slot2_", "Part 2"},  {1, 1, "_Slot1_", "Part 1"},     {1, 50, "_Slot1_", "Part 1"},
                          {0, 4, "Patch0_", "Patch 1"},  {1, 51, "", ""},                 {5, 0, "", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(MakePartName(c.part, c.instrument), std::make_pair(std::string(c.prefix), std::string(c.display)))
            << c.part << " of " << c.instrument;
    }
}

TEST(PresetRootFolder, ProductPages)
{
    EXPECT_TRUE(GetProductResourcesUrl(51).ends_with("/zeph-v/resources"));
    EXPECT_TRUE(GetProductFaqUrl(51).ends_with("/zeph-v/faq"));
    EXPECT_TRUE(GetProductFaqUrl(62).ends_with("/products//faq"));
}
