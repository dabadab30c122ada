// The factory bank as the bundle ships it, on the preset side: the database of a first start
// lists every preset with its metadata, a second start opens no preset file, a damaged factory
// file is logged and kept out of the lists, every file survives a read-then-save round trip
// byte for byte, and every characteristic is filed under its category of the standard table.

#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"
#include "jucekestovalib/src/Preset/PresetCharacteristicsTaxonomy.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include "BankFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif
#ifndef ZEPH_FACTORY_BANK
#error "ZEPH_FACTORY_BANK must name the factory bank's source file"
#endif

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Zeph::FactoryBank;
namespace fs = std::filesystem;

constexpr std::int32_t kProduct = 51;

const Bank& TheBank()
{
    static const Bank bank = [] {
        Bank read;
        std::string error;
        if (!ReadBank(ZEPH_FACTORY_BANK, read, error))
            ADD_FAILURE() << error;
        return read;
    }();
    return bank;
}

fs::path ShippedRoot()
{
    return fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset";
}

fs::path ShippedPreset(const BankPreset& preset)
{
    return ShippedRoot() / "Zeph V" / "Factory" / TheBank().pack / preset.name;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shipped factory folder in a preset root of its own, as a first start finds it.
fs::path CopyShippedBank(const ZephTest::ScratchFolder& folder)
{
    const fs::path root = folder.Path() / "preset";
    fs::create_directories(root / "Zeph V");
    fs::copy(ShippedRoot() / "Zeph V" / "Factory", root / "Zeph V" / "Factory", fs::copy_options::recursive);
    return root;
}

std::unique_ptr<PresetBrowserController> Start(const fs::path& root)
{
    auto controller = std::make_unique<PresetBrowserController>((root / "db.db3").string(),
                                                                std::vector<std::string>{"Zeph V"}, kProduct, "");
    controller->InitFilters(false);
    return controller;
}

std::vector<std::string> Sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

TEST(FactoryBank, AFirstStartListsEveryPresetWithItsMetadataAndASecondOpensNoFile)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = CopyShippedBank(folder);
    {
        auto first = Start(root);
        EXPECT_EQ(first->GetState().mPresetFilesRead.load(), TheBank().presets.size());
        EXPECT_EQ(first->CountBrowserPresets(), TheBank().presets.size());
        for (const BankPreset& preset : TheBank().presets) {
            SCOPED_TRACE(preset.name);
            const PresetDataId id =
                first->GetPresetIdFromFilePath((root / "Zeph V" / "Factory" / TheBank().pack / preset.name).string());
            EXPECT_EQ(id.mName, preset.name);
            EXPECT_EQ(id.mPackName, TheBank().pack);
            EXPECT_TRUE(id.mIsFactory);
            EXPECT_EQ(id.mInstrumentId, kProduct);
            EXPECT_EQ(id.mSoundDesigner, TheBank().designer);
            EXPECT_EQ(id.mType, preset.type);
            EXPECT_EQ(id.mSubtype, preset.subtype);
            EXPECT_EQ(id.mComment, preset.comment);
            EXPECT_EQ(Sorted(id.mTags), Sorted(preset.tags));
            auto characteristics = [&](const char* category) {
                const auto found = id.mCharacteristics.find(category);
                return found == id.mCharacteristics.end() ? std::vector<std::string>{} : Sorted(found->second);
            };
            EXPECT_EQ(characteristics("Characteristics"), Sorted(preset.characteristics));
            EXPECT_EQ(characteristics("Genres"), Sorted(preset.genres));
            EXPECT_EQ(characteristics("Styles"), Sorted(preset.styles));
        }
    }
    // The next start finds every file as it was indexed: nothing is opened again.
    auto second = Start(root);
    EXPECT_EQ(second->GetState().mPresetFilesRead.load(), 0u);
    EXPECT_EQ(second->CountBrowserPresets(), TheBank().presets.size());
}

TEST(FactoryBank, ADamagedFactoryFileIsLoggedAndLeftOutOfTheLists)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = CopyShippedBank(folder);
    const BankPreset& victim = TheBank().presets.front();
    const fs::path damaged = root / "Zeph V" / "Factory" / TheBank().pack / victim.name;
    // Cut inside its identity: indexing reads only the identity, so that is what it can find
    // damaged (a file damaged further on is refused when it is loaded).
    const std::string bytes = ReadBytes(damaged);
    const std::string cut = bytes.substr(0, bytes.find(victim.name) + victim.name.size());
    ZephTest::WriteFile(damaged, cut);

    ZephTest::LogCapture log({"preset", "database"});
    auto controller = Start(root);
    EXPECT_GE(log.Count("Invalid preset : could not read data " + NormalizePresetPath(damaged.string())), 1u)
        << log.All();
    EXPECT_EQ(controller->CountBrowserPresets(), TheBank().presets.size() - 1);
    for (const PresetDataId& listed : controller->GetPresetsForMenu(2, kProduct))
        EXPECT_NE(listed.mName, victim.name);
    EXPECT_EQ(ReadBytes(damaged), cut) << "indexing never rewrites a factory file";
    // A second start opens none of the intact files again (the damaged one, without a type,
    // is tried again by the repair of untyped rows, and logged again).
    log.Clear();
    auto again = Start(root);
    const std::size_t retried = log.Count("Invalid preset : could not read data " + NormalizePresetPath(damaged.string()));
    EXPECT_GE(retried, 1u);
    EXPECT_LE(again->GetState().mPresetFilesRead.load(), retried);
    EXPECT_EQ(again->CountBrowserPresets(), TheBank().presets.size() - 1);
}

TEST(FactoryBank, EveryFileSurvivesAReadThenSaveRoundTrip)
{
    for (const BankPreset& preset : TheBank().presets) {
        SCOPED_TRACE(preset.name);
        const std::string bytes = ReadBytes(ShippedPreset(preset));
        ASSERT_FALSE(bytes.empty());
        // As the archive stands, and as a load reads it (with the upgrades of older presets).
        PresetData plain;
        std::istringstream in(bytes);
        plain.LoadFromStream(in);
        std::ostringstream again;
        plain.SaveToStream(again);
        EXPECT_EQ(again.str(), bytes);
        PresetData loaded;
        ASSERT_TRUE(PresetData::ReadPresetFile(ShippedPreset(preset), loaded, true, true));
        std::ostringstream upgraded;
        loaded.SaveToStream(upgraded);
        EXPECT_EQ(upgraded.str(), bytes);
        EXPECT_FALSE(loaded.mValues.empty());
    }
}

// The browser's STYLES, GENRES and CHARACTERISTICS lists show what the presets file under each
// category: a shipped preset's value must sit in the category the standard table gives it (no
// decade among the styles), under its standard spelling, once.
TEST(FactoryBank, EveryCharacteristicIsFiledUnderItsCategoryOfTheStandardTable)
{
    const CharacteristicsTable& table = PresetCharacteristicsTaxonomy();
    const auto check = [&](const std::string& category, const std::vector<std::string>& values) {
        const auto found = table.find(category);
        ASSERT_NE(found, table.end()) << "no such category: " << category;
        EXPECT_EQ(std::set<std::string>(values.begin(), values.end()).size(), values.size()) << category << " twice";
        for (const std::string& value : values) {
            EXPECT_NE(std::find(found->second.begin(), found->second.end(), value), found->second.end())
                << value << " is no standard value of " << category << " (the table files it under "
                << CategoryOfCharacteristic(value) << ")";
        }
    };
    for (const BankPreset& preset : TheBank().presets) {
        SCOPED_TRACE(preset.name);
        check("Characteristics", preset.characteristics);
        check("Genres", preset.genres);
        check("Styles", preset.styles);
        PresetData shipped;
        ASSERT_TRUE(PresetData::ReadPresetFile(ShippedPreset(preset), shipped, true, true));
        for (const auto& [category, values] : shipped.mId.mCharacteristics)
            check(category, values);
    }
}

} // namespace
