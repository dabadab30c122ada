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

TEST(PresetRootFolder, ElseTheFolderBesideTheResourcesCreatedWhenMissing)
{
    ZephTest::ScratchFolder scratch;
    Resources resources = MakeResources(scratch);
    resources.SetResourcesFolder(scratch / "bundle/resources/");
    EXPECT_EQ(GetPresetRootFolder(resources), scratch / "bundle/preset");
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "bundle/preset"));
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
