// The product's macros as the mapping manager builds them from the committed description and
// mapping file: eight macros of eight mappings with their helpers and four-point curves, the
// default macros' targets real parameters, and no consistency error on the way.
#include "ProductDataSupport.h"

#include "basictools/resources/Resources.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/support/FakeController.h"

#include <algorithm>
#include <set>

namespace ProductDataTest {
namespace {

using Macros = Fixture;

TEST_F(Macros, EightMacrosOfEightMappingsWithTheirDefaultTargets)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    ParamsTest::FakeController params(controller.proxy);
    ParamMappingMgr manager(&params, nullptr, &controller.proxy, nullptr);
    Kestova::Resources::GetInstance()->SetResourcesFolder(ZEPH_PRODUCT_DATA_DIR);
    log.Clear();
    ASSERT_TRUE(manager.Init(nullptr, 51)) << log.All();
    ASSERT_TRUE(manager.InitializeSlot(0, 51)) << log.All();
    EXPECT_TRUE(log.Messages("parameters", "error").empty()) << log.All();

    const SlotMappingData& slot = manager.GetSlot(0);
    ASSERT_EQ(slot.macroParams.size(), 8u);
    ASSERT_EQ(slot.mappables.size(), 8u);
    // One family per macro from the file (what its selector offers), then the eight built in.
    ASSERT_EQ(manager.GetMappingFamilies().size(), 16u);
    for (std::size_t k = 0; k < 8; ++k) {
        const std::string name = MacroEntryName(k);
        ASSERT_EQ(slot.macros.count(name), 1u) << name;
        const MacroEntry& entry = slot.macros.at(name);
        EXPECT_EQ(entry.mappingParams.size(), 8u) << name;
        EXPECT_EQ(entry.sources, std::vector<std::int32_t>(8, slot.macroParams[k])) << name;
        for (const auto* list : {&entry.amountParams, &entry.baseValueParams, &entry.totalValueParams,
                                 &entry.minValueParams, &entry.maxValueParams}) {
            EXPECT_EQ(list->size(), 8u) << name;
            EXPECT_EQ(std::count(list->begin(), list->end(), -1), 0) << name;
        }
        EXPECT_EQ(entry.pointsPerEnvelope, 4) << name;
        ASSERT_EQ(entry.envelopes.size(), 8u) << name;
        for (const MacroEnvelope& curve : entry.envelopes) {
            EXPECT_NE(curve.envParam, -1) << name;
            EXPECT_EQ(curve.pointXParams.size(), 4u) << name;
            EXPECT_EQ(curve.pointYParams.size(), 4u) << name;
        }
        EXPECT_NE(slot.macroNameParams[k], -1) << name;
        // The selector's "Main" lists the sound's controls by their display names, in page order.
        const auto offered = manager.GetSelectableTargets(slot.macroParams[k], false);
        ASSERT_EQ(offered.size(), 43u) << name;
        EXPECT_EQ(offered.front().shown, "Master Volume") << name;
        EXPECT_EQ(offered.back().shown, "FX 3 Mix") << name;
        EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [](const auto& t) {
            return t.name == "Filter_Freq" && t.shown == "Filter Cutoff" && t.slot == 0;
        })) << name;
        // Nothing is mapped until a preset or Automap says so.
        std::int32_t target = 0;
        EXPECT_FALSE(manager.GetMappingTarget(slot.macroParams[k], slot.mappables.at(slot.macroParams[k]), target, 0));
        EXPECT_EQ(target, -1) << name;
    }

    // The default macros: the names the editor shows first, each target a host parameter that no
    // other macro takes.
    const auto& defaults = manager.GetDefaultMacros(51);
    std::vector<std::string> names;
    std::set<std::string> targets;
    for (const DefaultMacro& macro : defaults) {
        names.push_back(macro.name);
        EXPECT_FALSE(macro.targets.empty()) << macro.name;
        EXPECT_LE(macro.targets.size(), 8u) << macro.name;
        for (const DefaultTarget& target : macro.targets) {
            EXPECT_TRUE(targets.insert(target.name).second) << target.name;
            const auto index = Set().FindParamIndex(target.name);
            ASSERT_TRUE(index.has_value()) << target.name;
            EXPECT_EQ(*index & kInternalParamBit, 0u) << target.name;
            EXPECT_EQ(manager.ResolveDefaultTarget(target, 0).first, target.name);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Brightness", "Timbre", "Time", "Movement", "Resonance", "Detune", "Glide",
                                               "Width"}));
    EXPECT_TRUE(log.Messages("parameters", "error").empty()) << log.All();
}

// The macros are host parameters after every other one: the host ids of the parameters before
// them stay where they were.
TEST_F(Macros, AreTheLastHostParametersOfTheDescription)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    const auto first = Set().FindParamIndex("__Macro1");
    const auto lastOwn = Set().FindParamIndex("FX3_Phaser_LFO_RateSyncedType");
    ASSERT_TRUE(first && lastOwn);
    EXPECT_EQ(*first, *lastOwn + 1);
    EXPECT_EQ(Set().FindParamIndex("__Macro8"), *first + 7);
}

} // namespace
} // namespace ProductDataTest
