// The display text of a moved control: what the keyboard's two lines and the editor's line show
// for each kind of parameter, and when the refreshes come (JUCE's message loop and timers).

#include "wrapperlib/src/Midi/OutputHWDisplay.h"

#include "support/LogCapture.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>

namespace {

using namespace Kestova::WrapperLib;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kDisplayCutoff = 10;
constexpr std::uint32_t kAttack = 11;
constexpr std::uint32_t kWave = 12;
constexpr std::uint32_t kHidden = 13;
constexpr std::uint32_t kLongName = 14;
constexpr std::uint32_t kMacro = 15;
constexpr std::uint32_t kEmptyMacro = 16;
constexpr std::uint32_t kPartCutoff = 60000 + 10;
constexpr std::uint32_t kTooltipUpdate = 0x80000000u + 60000 + 500;
constexpr std::uint32_t kTooltipText = 0x80000000u + 60000 + 501;

struct Param
{
    std::string name;
    ParamDescriptor descriptor;
    std::vector<std::string> items;
    std::int32_t target = -1; // a macro source's mapping
    std::string sourceName;
};

class FakeHost : public IHardwareDisplayHost
{
public:
    FakeHost()
    {
        Add(kDisplayCutoff, "Cutoff");
        mParams[kDisplayCutoff].descriptor.mValueMapping = {20.0f, 20000.0f};
        mParams[kDisplayCutoff].descriptor.mUnit = "Hz";
        mParams[kDisplayCutoff].descriptor.mMappingPrecision = 1;
        Add(kAttack, "Attack");
        mParams[kAttack].descriptor.mUnit = "s-ms";
        mParams[kAttack].descriptor.mMappingPrecision = 2;
        Add(kWave, "Wave");
        mParams[kWave].items = {"Sine", "Triangle", "Saw", "Square"};
        mParams[kWave].descriptor.mDiscrete = 1;
        Add(kHidden, "Hidden");
        mParams[kHidden].descriptor.mHostFlags = 0;
        Add(kLongName, std::string("Oscillator\0 Two Fine Tune", 25));
        mParams[kLongName].descriptor.mUnit = "ms-s";
        mParams[kLongName].descriptor.mMappingPrecision = 0;
        Add(kMacro, "Macro 1");
        mParams[kMacro].descriptor.mMappable = true;
        mParams[kMacro].target = kAttack;
        mParams[kMacro].sourceName = "Knob A";
        Add(kEmptyMacro, "Macro 2");
        mParams[kEmptyMacro].descriptor.mMappable = true;
        mParams[kEmptyMacro].sourceName = "Knob B";
        Add(kPartCutoff, "Cutoff");
        mParams[kPartCutoff].descriptor.mEngineBinding = 42;
    }
    void Add(std::uint32_t id, const std::string& name)
    {
        mParams[id].name = name;
        mParams[id].descriptor.mName = name;
    }

    void SetHardwareDisplayText(const std::string& text) override
    {
        sent.push_back(text);
        sentAt.push_back(Clock::now());
    }
    void SetEditorDisplayText(const std::string& text) override { editor = text; }
    const ParamDescriptor* GetDisplayDescriptor(std::uint32_t id) const override
    {
        const auto found = mParams.find(id);
        return found == mParams.end() ? nullptr : &found->second.descriptor;
    }
    std::string GetDisplayParamName(std::uint32_t id) const override
    {
        const auto found = mParams.find(id);
        return found == mParams.end() ? "" : found->second.name;
    }
    std::vector<std::string> GetDisplayItemNames(std::uint32_t id) const override { return mParams.at(id).items; }
    std::string GetSourceDisplayName(std::uint32_t id) const override { return mParams.at(id).sourceName; }
    bool GetSourceTarget(std::uint32_t id, std::int32_t& target) const override
    {
        target = mParams.at(id).target;
        return target >= 0;
    }
    std::int32_t GetDisplayParamSlot(std::uint32_t id) const override
    {
        return static_cast<std::int32_t>((id & 0x7FFFFFFFu) / 60000);
    }
    std::int64_t FindSlotParamId(std::int32_t slot, const std::string& name) const override
    {
        if (slot != 1)
            return -1;
        return name == "TOOLTIP_UPDATE" ? kTooltipUpdate : name == "TOOLTIP_TEXT" ? kTooltipText : -1;
    }
    void SetDisplayParamValue(std::int32_t origin, std::uint32_t id, const ParamValue& value) override
    {
        set.push_back({origin, id, value.GetFloat()});
    }
    std::string GetDataParamText(std::uint32_t id) const override { return id == kTooltipText ? engineText : ""; }
    std::string GetPresetHardwareText() const override
    {
        if (!hasBrowser)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        return "Preset:\nWarm Pad";
    }

    struct Set
    {
        std::int32_t origin;
        std::uint32_t id;
        float value;
    };
    std::vector<std::string> sent;
    std::vector<Clock::time_point> sentAt;
    std::vector<Set> set;
    std::string editor = "untouched";
    std::string engineText = std::string("1200.0 Hz\0\0\0", 12);
    bool hasBrowser = false;

private:
    std::map<std::uint32_t, Param> mParams;
};

class OutputHWDisplayTest : public ::testing::Test
{
protected:
    void RunFor(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }
    // (10 s by default: a loaded machine runs the display's timers late.)
    bool RunUntil(const std::function<bool()>& done, int milliseconds = 10000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done() && Clock::now() < end)
            RunFor(5);
        return done();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    FakeHost host;
    OutputHWDisplay display{host};
};

TEST_F(OutputHWDisplayTest, WhatEachKindOfParameterShows)
{
    struct Case
    {
        std::uint32_t id;
        float value;
        const char* keyboard;
        const char* editor;
    };
    const std::vector<Case> cases{
        {kDisplayCutoff, 0.0f, "Cutoff:\n20.0 Hz", "Cutoff 20.0 Hz"},
        {kAttack, 0.25f, "Attack:\n0.25 s", "Attack 0.25 s"},
        {kWave, 1.0f, "Wave:\nSquare", "Wave Square"},
        {kWave, 0.26f, "Wave:\nTriangle", "Wave Triangle"},
        {kWave, 0.0f, "Wave:\nSine", "Wave Sine"},
        {kLongName, 1.0f, "Oscillator Two F:\n1 ms", "Oscillator Two Fine Tune 1 ms"},
        {kMacro, 0.5f, "Knob A:\n0.50 s", "Knob A 0.50 s"},
        {kEmptyMacro, 0.5f, "Unassigned", "Knob B Unassigned"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.keyboard);
        host.sent.clear();
        display.UpdateParamDisplay(test.id, test.value);
        EXPECT_EQ(display.GetDisplayText(), test.keyboard);
        ASSERT_TRUE(RunUntil([&] { return !host.sent.empty(); }));
        EXPECT_EQ(host.sent.front(), test.keyboard);
        EXPECT_EQ(host.editor, test.editor);
    }
}

TEST_F(OutputHWDisplayTest, TheEngineComposesTheValueTextOfAPartsParameter)
{
    display.UpdateParamDisplay(kPartCutoff, 0.5f);
    ASSERT_EQ(host.set.size(), 1u);
    EXPECT_EQ(host.set[0].id, kTooltipUpdate);
    EXPECT_EQ(host.set[0].origin, kOriginAction);
    EXPECT_EQ(host.set[0].value, 42.0f) << "the parameter's engine index";
    EXPECT_EQ(display.GetDisplayText(), "Cutoff:\n") << "until the engine answers";
    ASSERT_TRUE(RunUntil([&] { return !host.sent.empty(); }));
    EXPECT_EQ(host.sent.front(), "Cutoff:\n1200.0 Hz");
    EXPECT_EQ(host.editor, "Cutoff 1200.0 Hz");
    // Read once per display, not at each refresh.
    ASSERT_TRUE(RunUntil([&] { return host.sent.size() == 2; }));
    EXPECT_EQ(host.sent.back(), "Cutoff:\n1200.0 Hz");
}

TEST_F(OutputHWDisplayTest, AParameterTheHostCannotAutomateShowsNothing)
{
    display.UpdateParamDisplay(kHidden, 0.5f);
    EXPECT_FALSE(display.IsRefreshing(OutputHWDisplay::kRefreshTimer));
    RunFor(150);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.editor, "untouched");
}

TEST_F(OutputHWDisplayTest, AMovingControlRefreshesAtMostEveryTenthOfASecondThenOnceMore)
{
    const auto start = Clock::now();
    Clock::time_point lastMove;
    while (Clock::now() - start < std::chrono::milliseconds(400)) {
        RunFor(10);
        display.UpdateParamDisplay(kDisplayCutoff, 0.5f);
        lastMove = Clock::now();
    }
    const std::size_t whileMoving = host.sent.size();
    // 400 ms of movement: four or five refreshes, however the timers fall.
    EXPECT_GE(whileMoving, 2u);
    EXPECT_LE(whileMoving, 5u);
    for (std::size_t i = 1; i < host.sent.size(); ++i)
        EXPECT_GE(host.sentAt[i] - host.sentAt[i - 1], std::chrono::milliseconds(80));
    ASSERT_TRUE(RunUntil([&] { return host.sent.size() == whileMoving + 2; }));
    // The first refresh after the last move, then the last one half a second after it (JUCE's
    // timers may fire a few milliseconds early).
    EXPECT_GE(host.sentAt.back() - lastMove, std::chrono::milliseconds(450));
    RunFor(700);
    EXPECT_EQ(host.sent.size(), whileMoving + 2) << "nothing after the last refresh";
}

TEST_F(OutputHWDisplayTest, ThePresetTextWithAndWithoutABrowser)
{
    ZephTest::LogCapture log({"midi"});
    display.ShowPresetTextAfter(1);
    ASSERT_TRUE(RunUntil([&] { return host.editor.empty(); }));
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(log.Count("The preset Browser Controller hasn't been created yet"), 1u);

    host.hasBrowser = true;
    host.editor = "x";
    display.ShowPresetTextAfter(1);
    ASSERT_TRUE(RunUntil([&] { return host.editor.empty(); }));
    EXPECT_EQ(host.sent, std::vector<std::string>{"Preset:\nWarm Pad"});

    // A parameter display stops the preset text.
    host.sent.clear();
    display.ShowPresetTextAfter(50);
    display.UpdateParamDisplay(kWave, 0.0f);
    // The refresh, then the one half a second later; a preset text would have come between.
    RunUntil([&] { return host.sent.size() >= 2; });
    EXPECT_EQ(host.sent, (std::vector<std::string>{"Wave:\nSine", "Wave:\nSine"}));
}

TEST_F(OutputHWDisplayTest, UnitsAndNumbers)
{
    EXPECT_EQ(OutputHWDisplay::FormatValue(0.25f, 2, "s-ms"), "0.25 s");
    EXPECT_EQ(OutputHWDisplay::FormatValue(250.0f, 0, "ms-s"), "250 ms");
    EXPECT_EQ(OutputHWDisplay::FormatValue(1200.0f, 1, "Hz"), "1200.0 Hz");
    EXPECT_EQ(OutputHWDisplay::FormatValue(-3.0f, 1, ""), "-3.0");
}

} // namespace
