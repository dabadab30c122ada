// The module manager: modules placed at their slots' share of the width, unselected ones hidden,
// one slot per module, "ModuleChanged" for every module shown or hidden, incorrect slot values
// logged and ignored, and the refusal of a manager with fewer than two slots.

#include "jucekestovalib/src/widgets/ModuleManager.h"

#include "support/LogCapture.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

class Modules : public ::testing::Test
{
protected:
    // Two slots over three modules (four values each: the modules and the empty index 3).
    std::unique_ptr<ModuleManager> Make(float slot0, float slot1, std::int32_t empty = 3, int values = 4)
    {
        model.Add(1, {"Slot1", values, slot0});
        model.Add(2, {"Slot2", values, slot1});
        auto manager = std::make_unique<ModuleManager>("Modules", &model, std::vector<std::uint32_t>{1, 2}, empty);
        manager->setBounds(0, 0, 400, 100);
        for (int i = 0; i < 3; ++i) {
            auto module = std::make_unique<SmartComponent>("Module " + std::to_string(i));
            module->setBounds(0, 10, 150, 80);
            manager->addAndMakeVisible(module.get());
            manager->AddSmartChild(std::move(module));
        }
        manager->GetModuleChangedSignal().connect([this](int m, int shown) {
            events.push_back(std::to_string(m) + (shown != 0 ? "+" : "-"));
        });
        return manager;
    }
    static float Item(int i) { return static_cast<float>(i) / 3.0f + 0.01f; }

    ActionTest::Model model;
    std::vector<std::string> events;
};

TEST_F(Modules, SlotsPlaceTheirModulesAndAModuleLivesInOneSlot)
{
    auto manager = Make(Item(1), Item(2));
    manager->UpdateAfterChildrenLoading();
    EXPECT_FALSE(manager->GetModule(0)->isVisible());
    EXPECT_EQ(manager->GetModule(1)->getBounds(), juce::Rectangle<int>(0, 10, 150, 80));
    EXPECT_EQ(manager->GetModule(2)->getBounds(), juce::Rectangle<int>(200, 10, 150, 80));
    EXPECT_NE(std::find(events.begin(), events.end(), "0-"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "1+"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "2+"), events.end());
    events.clear();
    manager->InitAfterAllGUILoaded();
    EXPECT_EQ(events, (std::vector<std::string>{"0-", "1+", "2+"}));
    // Slot 2 takes module 1: slot 1 becomes empty, module 2 hides, module 1 moves to the middle.
    events.clear();
    model[2].value = Item(1);
    manager->UpdateViewFromModel(2);
    EXPECT_EQ(model[1].value, 1.5f) << "the empty index 3 over modules 0..2 is written as 3 / 2 (the parameter clamps it)";
    EXPECT_EQ(manager->GetCurrentModule(0), 3);
    EXPECT_FALSE(manager->GetModule(2)->isVisible());
    EXPECT_EQ(manager->GetModule(1)->getX(), 200);
    EXPECT_EQ(events, (std::vector<std::string>{"2-", "1+"}));
}

TEST_F(Modules, IncorrectValuesAreLoggedAndChangeNothing)
{
    // Empty index 0 over three modules: a slot value of 3 is neither a module nor the empty index.
    auto manager = Make(Item(1), Item(2), 0, 4);
    manager->UpdateAfterChildrenLoading();
    const juce::Rectangle<int> before = manager->GetModule(2)->getBounds();
    ZephTest::LogCapture capture({"parameters"});
    model[1].value = Item(3);
    manager->UpdateViewFromModel(1);
    EXPECT_EQ(manager->GetIncorrectValues(), 1);
    EXPECT_EQ(manager->GetCurrentModule(0), 1);
    EXPECT_EQ(manager->GetModule(2)->getBounds(), before);
    manager->UpdateViewFromModel(77);
    EXPECT_EQ(manager->GetIncorrectValues(), 2) << "an id that is no slot";
    const std::vector<std::string> errors = capture.Messages("parameters", "error");
    ASSERT_EQ(errors.size(), 2u) << capture.All();
    const std::regex located(R"(ModuleManager\.cpp:[0-9]+ \[ Kestova::JuceKestovaLib::ModuleManager::UpdateViewFromModel \] )"
                             "Module Manager - Incorrect index value.*");
    for (const std::string& error : errors)
        EXPECT_TRUE(std::regex_match(error, located)) << error;
    EXPECT_THROW(ModuleManager("One", &model, {1}, 0), std::exception);
}

} // namespace
