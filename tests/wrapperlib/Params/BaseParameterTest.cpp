/*
 * Checks how a parameter stores values and tells its listeners about them. A store goes through
 * SetValue, which runs the OnValueStored hook and then, depending on the notify mode and the
 * changed flag, calls each listener; NotifyListenersWithValue skips the store and only calls the
 * listeners. A small concrete parameter records the hook calls and a recording listener records
 * the notifications, so each test compares the two sides. The later tests let listeners remove
 * themselves or throw in the middle of a notification, which the loop over them has to survive.
 */
#include "wrapperlib/src/Params/BaseParameter.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace Kestova::WrapperLib;

namespace {

// The default of 0.5 matters: it is the value a fresh instance holds, so the cases below that
// store 0.5 are the ones that change nothing.
class CutoffParameter : public BaseParameter
{
public:
    CutoffParameter() : BaseParameter(42, "Cutoff", 0, {}, "Hz", 0.5f) {}
    const ParamValue& GetValue() const override { return mValue; }
    void OnValueStored(const ParamValue& value, std::int32_t controllerId) override
    {
        stored.push_back({value, controllerId});
    }
    std::vector<std::pair<ParamValue, std::int32_t>> stored;
};

struct Heard
{
    std::uint32_t id;
    float value;
    std::int32_t controllerId;
};

class RecordingListener : public IParamListener
{
public:
    void OnParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t controllerId) override
    {
        // Data values are recorded as -1, a number no test here stores as a float.
        heard.push_back({id, value.HoldsData() ? -1.0f : value.GetFloat(), controllerId});
        // Runs after the entry is recorded, so a call still counts when the callback throws or
        // removes the listener.
        if (onChange)
            onChange();
    }
    std::vector<Heard> heard;
    std::function<void()> onChange;
};

// Two calls with the same fill give separate values with equal bytes, which is what the equal data
// case needs.
ParamValue DataValue(std::uint8_t fill)
{
    ParamValue value;
    const std::uint8_t bytes[8] = {fill, fill, fill, fill, fill, fill, fill, fill};
    value.SetData(bytes, sizeof(bytes));
    return value;
}

} // namespace

TEST(BaseParameter, NotifyModesAndTheChangedFlag)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<ParamValue, BaseParameter::NotifyMode>> stores;
        std::size_t notifications;
    };
    // Each case starts at 0.5 with the flag clear. Storing 0.7 silently sets the flag and leaves
    // it set, so storing 0.7 again with kNotifyIfChanged still notifies once. If the first store
    // notifies, it clears the flag and the second finds nothing new. Data is never treated as
    // unchanged, so two equal stores notify twice, and NaN does not count as a change.
    const Case cases[] = {
        {"same float, only if changed", {{0.5f, BaseParameter::kNotifyIfChanged}}, 0},
        {"new float, only if changed", {{0.7f, BaseParameter::kNotifyIfChanged}}, 1},
        {"same float, always", {{0.5f, BaseParameter::kNotifyAlways}}, 1},
        {"new float, never", {{0.7f, BaseParameter::kNotifyNever}}, 0},
        {"changed flag survives a silent store",
         {{0.7f, BaseParameter::kNotifyNever}, {0.7f, BaseParameter::kNotifyIfChanged}}, 1},
        {"notification clears the flag",
         {{0.7f, BaseParameter::kNotifyIfChanged}, {0.7f, BaseParameter::kNotifyIfChanged}}, 1},
        {"equal data still counts as changed",
         {{DataValue(3), BaseParameter::kNotifyIfChanged}, {DataValue(3), BaseParameter::kNotifyIfChanged}}, 2},
        {"NaN compares equal", {{std::numeric_limits<float>::quiet_NaN(), BaseParameter::kNotifyIfChanged}}, 0},
    };
    for (const Case& c : cases) {
        // A new parameter per case, because both the value and the flag carry over from one store
        // to the next.
        CutoffParameter parameter;
        RecordingListener listener;
        parameter.AddListener(&listener);
        for (const auto& [value, mode] : c.stores)
            parameter.SetValue(value, 12, mode);
        EXPECT_EQ(listener.heard.size(), c.notifications) << c.name;
        EXPECT_EQ(parameter.stored.size(), c.stores.size()) << c.name << ": the hook runs on every store";
        for (const Heard& heard : listener.heard) {
            EXPECT_EQ(heard.id, 42u) << c.name;
            EXPECT_EQ(heard.controllerId, 12) << c.name;
        }
    }
}

TEST(BaseParameter, DisplayedValuesReachListenersWithoutBeingStored)
{
    CutoffParameter parameter;
    RecordingListener listener;
    parameter.RegisterListener(&listener);
    // The silent store leaves the changed flag set, so the last check can tell whether the
    // displayed value cleared it.
    parameter.SetValue(0.7f, 2, BaseParameter::kNotifyNever);
    parameter.NotifyListenersWithValue(0.9f, kOriginDisplayOnly);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].value, 0.9f);
    EXPECT_EQ(listener.heard[0].controllerId, kOriginDisplayOnly);
    EXPECT_EQ(parameter.GetValue().GetFloat(), 0.7f);
    EXPECT_TRUE(parameter.IsChanged()) << "a displayed value leaves the changed flag alone";
}

TEST(BaseParameter, ListenersAreASetAndUnknownRemovalsAreLogged)
{
    const ZephTest::LogCapture log({"internal"});
    CutoffParameter parameter;
    RecordingListener a, b;
    parameter.AddListener(&a);
    parameter.AddListener(&a);
    parameter.AddListener(&b);
    // The second AddListener of the same pointer has no effect: three calls leave two listeners,
    // and a notification reaches each once.
    EXPECT_EQ(parameter.GetListenerCount(), 2u);
    parameter.NotifyListeners(20);
    EXPECT_EQ(a.heard.size(), 1u);

    EXPECT_TRUE(parameter.RemoveListener(&a));
    EXPECT_FALSE(parameter.RemoveListener(&a));
    EXPECT_EQ(log.Count("could not find listener to remove "), 1u) << log.All();
    EXPECT_EQ(log.Count("Kestova::WrapperLib::BaseParameter::RemoveListener"), 1u) << log.All();
}

TEST(BaseParameter, AListenerThatLeavesDuringANotificationIsNeverCalledAfterwards)
{
    CutoffParameter parameter;
    RecordingListener first, second;
    parameter.AddListener(&first);
    parameter.AddListener(&second);
    // Whichever is called first removes both: the other must not be called.
    first.onChange = second.onChange = [&] {
        // The removal happens while the parameter is still going through its listeners. The loop
        // must therefore check that a listener is still registered before calling it, as a removed
        // one may already be destroyed.
        parameter.RemoveListener(&first);
        parameter.RemoveListener(&second);
    };
    parameter.NotifyListeners(10);
    // The sum is compared because the test does not rely on which listener is called first.
    EXPECT_EQ(first.heard.size() + second.heard.size(), 1u);
    EXPECT_EQ(parameter.GetListenerCount(), 0u);
}

// A listener that throws is logged; the listeners after it still hear the change and nothing
// leaves the notification (it may run inside JUCE's loop or a host call).
TEST(BaseParameter, AThrowingListenerIsLoggedAndTheOthersStillHear)
{
    ZephTest::LogCapture log{"internal"};
    CutoffParameter param;
    RecordingListener first;
    RecordingListener second;
    RecordingListener third;
    first.onChange = [] { throw std::runtime_error("The preset Browser Controller hasn't been created yet"); };
    // An int is not a std::exception, so a handler for that type alone would let it through.
    second.onChange = [] { throw 7; };
    for (RecordingListener* listener : {&first, &second, &third})
        param.AddListener(listener);
    EXPECT_NO_THROW(param.SetValue(ParamValue(0.25f), 10, BaseParameter::kNotifyAlways));
    EXPECT_NO_THROW(param.NotifyListenersWithValue(ParamValue(0.75f), 6));
    // The throwing listeners also hear both notifications: an exception does not cost a listener
    // its registration. The two calls above cover both ways into the notification, with and
    // without a store.
    for (RecordingListener* listener : {&first, &second, &third})
        ASSERT_EQ(listener->heard.size(), 2u);
    EXPECT_EQ(third.heard[0].value, 0.25f);
    EXPECT_EQ(third.heard[1].value, 0.75f);
    EXPECT_NE(log.All().find("The preset Browser Controller hasn't been created yet"), std::string::npos) << log.All();
}
