#include "MidiTestSupport.h"

#include "jucekestovalib/src/Midi/MidiAssignmentConfig.h"

#include <cmath>

using namespace MidiTest;
using Kestova::JuceKestovaLib::kMidiAssignmentController;
using Kestova::JuceKestovaLib::MidiParamAssignmentKey;

namespace {

struct Lookup
{
    std::int32_t paramId = -2;
    float min = -1, max = -1;
    bool relative = false;
    std::int32_t mode = -1;
};

Lookup LookUp(const MidiConfigManager& manager, std::int32_t controller, std::int32_t channel, bool preferDefaults = true)
{
    Lookup l;
    manager.GetAssignmentInfo(controller, channel, l.paramId, l.min, l.max, l.relative, l.mode, preferDefaults);
    return l;
}

class MidiAssignmentTableTest : public ::testing::Test
{
protected:
    std::unique_ptr<TestAssignmentManager> manager = std::make_unique<TestAssignmentManager>();
    RecordingListener listener;
    LogCapture log;

    void SetUp() override { manager->AddListener(&listener); }
};

} // namespace

TEST_F(MidiAssignmentTableTest, LearningAgainMovesTheParameterToTheNewKey)
{
    ASSERT_TRUE(manager->SetMIDICCAssigned(7, 74, 0));
    const MidiAssignmentConfig& working = manager->GetCurrentConfig(false);
    EXPECT_EQ(working.GetControllerTable().count(74), 1u);
    EXPECT_EQ(working.GetParamTable().at(7), (MidiParamAssignmentKey{74, kMidiAssignmentController}));

    ASSERT_TRUE(manager->SetMIDICCAssigned(7, 1, 2));
    EXPECT_EQ(working.GetControllerTable().count(74), 0u) << "key 74 keeps no entry";
    ASSERT_EQ(working.GetControllerTable().count(261), 1u);
    EXPECT_EQ(working.GetControllerTable().at(261).paramId, 7);
    EXPECT_EQ(working.GetParamTable().at(7).key, 261);
    EXPECT_EQ(LookUp(*manager, 74, 0).paramId, -1);
    EXPECT_EQ(LookUp(*manager, 1, 2).paramId, 7);

    std::int32_t controller = 0, channel = 0;
    ASSERT_TRUE(manager->GetControllerForParam(7, controller, channel, false));
    EXPECT_EQ(controller, 1);
    EXPECT_EQ(channel, 2);
}

TEST_F(MidiAssignmentTableTest, AKeyTakenFromAParameterLeavesNoStaleReverseEntry)
{
    MidiAssignmentConfig config;
    config.AssignController(74, 0, 7);
    config.AssignController(74, 0, 8); // the caller did not withdraw 7 first
    config.AssignController(10, 0, 7); // must not take key 74 away from 8
    EXPECT_EQ(config.GetAssignedParamId(74, 0), 8);
    EXPECT_EQ(config.GetAssignedParamId(10, 0), 7);
    EXPECT_EQ(config.GetParamTable().size(), 2u);
}

TEST_F(MidiAssignmentTableTest, KeysAndOutOfRangeLearns)
{
    EXPECT_EQ(manager->GetAssignmentIndex(129, 15), 2079) << "pitch bend on channel 15";
    EXPECT_EQ(manager->GetAssignmentIndex(0, 0), 0);
    EXPECT_EQ(manager->GetAssignmentIndex(128, 1), 258);
    EXPECT_TRUE(log.Problems().empty()) << Describe(log.Problems());

    struct Case
    {
        const char* name;
        std::int32_t controller, channel;
    };
    for (const Case& c : {Case{"controller 130", 130, 0}, Case{"controller -2", -2, 0}, Case{"channel 16", 5, 16},
                          Case{"channel -1", 5, -1}}) {
        log.Clear();
        listener.notices.clear();
        EXPECT_FALSE(manager->SetMIDICCAssigned(7, c.controller, c.channel)) << c.name;
        EXPECT_TRUE(manager->GetCurrentConfig(false).GetControllerTable().empty()) << c.name;
        EXPECT_FALSE(manager->GetCurrentConfig(false).IsModified()) << c.name;
        EXPECT_TRUE(listener.notices.empty()) << c.name;
        const auto problems = log.Problems();
        ASSERT_EQ(problems.size(), 1u) << c.name << "\n" << Describe(problems);
        EXPECT_EQ(problems[0].category, "internal");
        EXPECT_NE(problems[0].message.find("assert fail  => false"), std::string::npos) << problems[0].message;
    }
}

TEST_F(MidiAssignmentTableTest, AssignmentIndexReportsEachOutOfRangeCondition)
{
    struct Case
    {
        std::int32_t controller, channel;
        std::vector<std::string> expressions;
    };
    const Case cases[] = {
        {130, 0, {"inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel"}},
        {0, 16, {"channel < MidiAssignmentConfig::kNbChannels",
                 "result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers"}},
        {-1, 0, {"result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers"}},
    };
    const std::string messages[] = {"out of range CC", "out of range channel", "out of range controller index"};
    for (const Case& c : cases) {
        log.Clear();
        manager->GetAssignmentIndex(c.controller, c.channel);
        const auto problems = log.Problems();
        ASSERT_EQ(problems.size(), c.expressions.size()) << c.controller << "," << c.channel << "\n" << Describe(problems);
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].category, "internal");
            EXPECT_NE(problems[i].message.find("assert fail  => " + c.expressions[i]), std::string::npos)
                << problems[i].message;
            bool hasMessage = false;
            for (const std::string& m : messages)
                hasMessage = hasMessage || problems[i].message.find("\n" + m) != std::string::npos;
            EXPECT_TRUE(hasMessage) << problems[i].message;
        }
    }
}

TEST_F(MidiAssignmentTableTest, WithdrawingNotifiesOnlyWhenSomethingWasAssigned)
{
    EXPECT_FALSE(manager->SetMIDICCAssigned(7, -1, 0));
    EXPECT_TRUE(listener.notices.empty());

    ASSERT_TRUE(manager->SetMIDICCAssigned(7, 74, 3));
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0].kind, "assignment");
    EXPECT_EQ(listener.notices[0].paramId, 7);
    EXPECT_EQ(listener.notices[0].max, 1.0f);

    ASSERT_TRUE(manager->SetMIDICCAssigned(7, -1, 0));
    ASSERT_EQ(listener.notices.size(), 2u);
    const Notice& withdrawn = listener.notices[1];
    EXPECT_EQ(withdrawn.paramId, -1);
    EXPECT_EQ(withdrawn.controller, 74);
    EXPECT_EQ(withdrawn.channel, 3);
    EXPECT_EQ(withdrawn.min, 0.0f);
    EXPECT_EQ(withdrawn.max, 0.0f);
    EXPECT_EQ(LookUp(*manager, 74, 3).paramId, -1);
}

TEST_F(MidiAssignmentTableTest, RangesAreStoredInStepsRoundedHalfAway)
{
    MidiAssignmentConfig config;
    config.AssignController(20, 1, 5);
    config.StoreAssignmentRange(20, 1, 0.5f, 1.0f);
    const auto* entry = config.FindControllerAssignment(20, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->min, 64) << "63.5 rounds away from zero";
    EXPECT_EQ(entry->max, 127);
    EXPECT_NEAR(config.GetAssignmentMin(20, 1), 0.503937f, 1e-6f);

    config.AssignRPNController(300, 2, 6, true, false);
    config.StoreRPNAssignmentRange(300, 2, 0.5f, 1.0f, false);
    const auto* rpn = config.FindRPNAssignment(300, 2, false);
    ASSERT_NE(rpn, nullptr);
    EXPECT_EQ(rpn->min, 8192);
    EXPECT_EQ(rpn->max, 16383);
    EXPECT_TRUE(rpn->sendByAction);

    // Outside 0..1 or NaN must not wrap the 8-bit steps.
    struct Case
    {
        const char* name;
        float min, max;
        int minSteps, maxSteps;
    };
    for (const Case& c : {Case{"min 3, max -2", 3.0f, -2.0f, 127, 0}, Case{"NaN", NAN, NAN, 0, 127},
                          Case{"min above max stays", 0.8f, 0.2f, 102, 25}}) {
        config.StoreAssignmentRange(20, 1, c.min, c.max);
        EXPECT_EQ(entry->min, c.minSteps) << c.name;
        EXPECT_EQ(entry->max, c.maxSteps) << c.name;
    }

    config.StoreAssignmentRange(21, 1, 0.2f, 0.3f);
    EXPECT_EQ(config.FindControllerAssignment(21, 1), nullptr) << "setters never create an entry";
    EXPECT_EQ(config.GetAssignedParamId(21, 1), -1);
    EXPECT_EQ(config.GetAssignmentMin(21, 1), 0.0f);
    EXPECT_EQ(config.GetAssignmentMax(21, 1), 1.0f);
}

TEST_F(MidiAssignmentTableTest, TheRangeSetterPublishesAndNotifies)
{
    ASSERT_TRUE(manager->SetMIDICCAssigned(7, 74, 0));
    listener.notices.clear();
    manager->SetAssignmentRange(0.25f, 0.75f, 74, 0);
    manager->SetAssignmentRelative(true, 74, 0);
    const Lookup l = LookUp(*manager, 74, 0);
    EXPECT_EQ(l.paramId, 7);
    EXPECT_FLOAT_EQ(l.min, 32.0f / 127.0f);
    EXPECT_FLOAT_EQ(l.max, 95.0f / 127.0f);
    EXPECT_TRUE(l.relative);
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0].kind, "range");
    EXPECT_EQ(listener.notices[0].min, 0.25f);

    const Lookup none = LookUp(*manager, 75, 0);
    EXPECT_EQ(none.paramId, -1);
    EXPECT_EQ(none.min, 0.0f);
    EXPECT_EQ(none.max, 1.0f);
    EXPECT_FALSE(none.relative);
    EXPECT_EQ(none.mode, 0);
}

TEST_F(MidiAssignmentTableTest, FirstChangeOfAReservedConfigurationMakesANewUserConfiguration)
{
    MidiAssignmentConfig user1;
    user1.SetName("User1");
    manager->SaveConfig("User1", user1, false);
    MidiAssignmentConfig empty;
    empty.SetName("Empty");
    manager->SaveConfig("Empty", empty, false);
    manager->LoadConfig("Empty");

    ASSERT_TRUE(manager->SetMIDICCAssigned(7, 74, 0));
    EXPECT_EQ(manager->GetCurrentConfigName(), "User2");
    EXPECT_EQ(manager->GetCurrentConfig(false).GetName(), "User2");
    EXPECT_TRUE(manager->GetCurrentConfig(false).IsModified());
    EXPECT_FALSE(manager->ConfigExists("User2")) << "enters the list only when saved";
    EXPECT_TRUE(manager->GetConfig("Empty").GetControllerTable().empty()) << "the stored Empty takes no change";

    manager->SaveCurrentConfig();
    EXPECT_TRUE(manager->ConfigExists("User2"));
    EXPECT_FALSE(manager->GetCurrentConfig(false).IsModified());
    EXPECT_EQ(manager->GetConfig("User2").GetAssignedParamId(74, 0), 7);
    const auto problems = log.Problems();
    ASSERT_EQ(problems.size(), 1u) << Describe(problems);
    EXPECT_EQ(problems[0].message, "Cannot find current midi config in list. A new one will be created.");
}

TEST_F(MidiAssignmentTableTest, LoadConfigResetsTakeoverOnlyWhenTheNameChanges)
{
    MidiAssignmentConfig live;
    live.SetName("Live");
    live.AssignController(74, 0, 7);
    manager->SaveConfig("Live", live, false);
    manager->LoadConfig("Live");
    EXPECT_EQ(LookUp(*manager, 74, 0).paramId, 7);

    float p = 0.5f;
    ASSERT_TRUE(manager->ConvertMidiValue(1, 74, 0, 1, 0.503f, p)); // within 1/128: hooks
    ASSERT_EQ(manager->GetTakeoverRecord(1, 74, 0).hooked, 1);

    manager->LoadConfig("Live");
    EXPECT_EQ(manager->GetTakeoverRecord(1, 74, 0).hooked, 1) << "same name keeps the records";

    manager->LoadConfig("Unknown");
    EXPECT_EQ(manager->GetCurrentConfigName(), "Unknown");
    EXPECT_EQ(manager->GetCurrentConfig(false).GetName(), "Live") << "contents and own name kept";
    EXPECT_EQ(LookUp(*manager, 74, 0).paramId, 7);
    EXPECT_EQ(manager->GetTakeoverRecord(1, 74, 0).hooked, 0);
    EXPECT_EQ(manager->GetTakeoverRecord(0, 74, 0).lastControllerValue, -1.0f);
}

TEST_F(MidiAssignmentTableTest, DeletingTheCurrentConfigurationMakesEmptyCurrent)
{
    for (const char* name : {"Empty", "A", "B"}) {
        MidiAssignmentConfig config;
        config.SetName(name);
        if (std::string(name) == "A")
            config.AssignController(1, 0, 11);
        manager->SaveConfig(name, config, false);
    }
    manager->LoadConfig("A");
    EXPECT_EQ(manager->DeleteConfig("Nope"), -1);
    EXPECT_EQ(manager->GetConfigCount(), 3);
    EXPECT_EQ(manager->DeleteConfig("A"), 1);
    EXPECT_EQ(manager->GetConfigNames(), (std::vector<std::string>{"Empty", "B"}));
    EXPECT_EQ(manager->GetCurrentConfigName(), "Empty");
    EXPECT_EQ(LookUp(*manager, 1, 0).paramId, -1);
    EXPECT_TRUE(manager->GetConfig("Nope").GetName().empty()) << "fallback for an unknown name";
}

// Default list: "Keyboard" assigns 74 and 75; the user's working copy assigns 74 and 1.
TEST_F(MidiAssignmentTableTest, LookupPrecedenceBetweenDefaultAndUserConfigurations)
{
    for (const char* name : {"Keyboard", "Default"}) {
        MidiAssignmentConfig keyboard;
        keyboard.SetName(name);
        keyboard.AssignController(74, 0, 100);
        keyboard.AssignController(75, 0, 101);
        manager->SaveConfig(name, keyboard, true);
    }
    MidiAssignmentConfig live;
    live.SetName("Live");
    live.AssignController(74, 0, 200);
    live.AssignController(1, 0, 201);
    manager->SaveConfig("Live", live, false);

    struct Case
    {
        const char* name;
        const char* defaultConfig;
        const char* userConfig; // loaded as current; "" keeps an unnamed working copy
        bool preferDefaults;
        std::int32_t cc74, cc1, cc75;
    };
    const Case cases[] = {
        {"no default selected", "", "Live", true, 200, 201, -1},
        {"keyboard wins where it assigns", "Keyboard", "Live", true, 100, 201, 101},
        {"keyboard not preferred", "Keyboard", "Live", false, 200, 201, -1},
        {"Default never wins over a named working copy", "Default", "Live", true, 200, 201, -1},
        {"Default wins while the working copy has no name", "Default", "", true, 100, -1, 101},
        {"unknown default name selects none", "Missing", "Live", true, 200, 201, -1},
    };
    for (const Case& c : cases) {
        auto fresh = std::make_unique<TestAssignmentManager>();
        for (const MidiAssignmentConfig& config : manager->GetDefaultConfigs()) {
            MidiAssignmentConfig copy = config;
            fresh->SaveConfig(copy.GetName(), copy, true);
        }
        MidiAssignmentConfig copy = live;
        fresh->SaveConfig("Live", copy, false);
        if (*c.userConfig != '\0')
            fresh->LoadConfig(c.userConfig);
        fresh->SetDefaultConfig(c.defaultConfig);
        EXPECT_EQ(LookUp(*fresh, 74, 0, c.preferDefaults).paramId, c.cc74) << c.name;
        EXPECT_EQ(LookUp(*fresh, 1, 0, c.preferDefaults).paramId, c.cc1) << c.name;
        EXPECT_EQ(LookUp(*fresh, 75, 0, c.preferDefaults).paramId, c.cc75) << c.name;
    }
}

TEST_F(MidiAssignmentTableTest, ControllerNumberingQuestions)
{
    EXPECT_TRUE(manager->IsAftertouchController(128));
    EXPECT_TRUE(manager->IsPitchBendController(129));
    EXPECT_TRUE(manager->CheckAssignmentDimensions(MidiAssignmentConfig::kNbChannels,
                                                   MidiAssignmentConfig::kNbControllersPerChannel));
    manager->SetLearnTarget(42);
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0].kind, "target");
    EXPECT_EQ(listener.notices[0].paramId, 42);
    manager->NotifyMidiConfigChanged();
    ASSERT_EQ(listener.notices.size(), 2u);
    EXPECT_EQ(listener.notices[1].kind, "config");
    manager->RemoveListener(&listener);
    manager->SetLearnTarget(-1);
    EXPECT_EQ(listener.notices.size(), 2u);
}

// One past the last controller (or RPN number) of a channel is out of range: it never reads,
// writes or removes the next channel's first controller, whose key it would otherwise share.
TEST(MidiAssignmentConfigKeys, OnePastAChannelsRangeNeverReachesTheNextChannel)
{
    using Kestova::JuceKestovaLib::MidiAssignmentConfig;
    constexpr std::int32_t kPast = MidiAssignmentConfig::kNbControllersPerChannel;
    constexpr std::int32_t kPastRpn = MidiAssignmentConfig::kNbRPNNumbers;
    EXPECT_EQ(MidiAssignmentConfig::ControllerKey(kPast, 0), -1);
    EXPECT_EQ(MidiAssignmentConfig::ControllerKey(kPast - 1, 0), kPast - 1);
    EXPECT_EQ(MidiAssignmentConfig::ControllerKey(0, MidiAssignmentConfig::kNbChannels), -1);
    EXPECT_EQ(MidiAssignmentConfig::RPNKey(kPastRpn, 2), -1);

    MidiAssignmentConfig config;
    config.AssignController(0, 1, 7);
    config.AssignRPNController(0, 3, 8, false, false);
    EXPECT_EQ(config.GetAssignedParamId(kPast, 0), -1);
    EXPECT_EQ(config.FindRPNAssignment(kPastRpn, 2, false), nullptr);

    config.AssignController(kPast, 0, 9);
    config.StoreAssignmentRange(kPast, 0, 0.25f, 0.5f);
    config.RemoveControllerAssignment(kPast, 0);
    config.RemoveRPNAssignment(kPastRpn, 2, false);
    EXPECT_EQ(config.GetAssignedParamId(0, 1), 7);
    EXPECT_EQ(config.GetAssignmentMin(0, 1), 0.0f);
    EXPECT_EQ(config.GetAssignmentMax(0, 1), 1.0f);
    ASSERT_NE(config.FindRPNAssignment(0, 3, false), nullptr);
    EXPECT_EQ(config.GetControllerTable().size(), 1u);
}
