/*
 * Checks the link between a GUI control and one parameter: which changes reach the control and
 * when it stops listening. The controller registers itself with the manager on construction and
 * gets back an id that marks its own edits. Each change then arrives through OnParamChanged with
 * the id of its source, and is dropped, passed to OnValueChanged or passed to OnValueDisplayed
 * accordingly. A fake manager connects the controllers to real parameters, and the tests store
 * values on those parameters directly.
 */
#include "wrapperlib/src/Params/GuiParamController.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Kestova::WrapperLib;

namespace {

class IdParameter : public BaseParameter
{
public:
    explicit IdParameter(std::uint32_t id) : BaseParameter(id, "P", 0, {}, "", 0.0f) {}
    const ParamValue& GetValue() const override { return mValue; }
    void OnValueStored(const ParamValue&, std::int32_t) override {}
};

// Hands out ids as the controller does: 10, 12, 14, ...
class FakeManager : public IParamManager
{
public:
    // Every registration gets its own id, even for the same parameter, since the id tells two
    // controls of one parameter apart. A parameter missing from the map makes at() throw.
    std::int32_t RegisterParamListener(std::uint32_t paramId, IParamListener* listener) override
    {
        params.at(paramId)->RegisterListener(listener);
        const std::int32_t id = next;
        next += 2;
        return id;
    }
    void UnregisterParamListener(std::uint32_t paramId, IParamListener* listener) override
    {
        params.at(paramId)->UnregisterListener(listener);
    }
    ParamInterface& GetParam(std::uint32_t paramId) override { return *params.at(paramId); }
    bool SetParamValue(std::int32_t, std::uint32_t, const ParamValue&) override { return false; }
    void BeginEdit(std::int32_t, std::uint32_t) override {}
    void EndEdit(std::int32_t, std::uint32_t) override {}
    void SetParamTitle(std::uint32_t, const std::string&) override {}
    void SetParamDefault(std::uint32_t, float) override {}
    void SetParamValueMapping(std::uint32_t, const Kestova::MappingTools::MappedRange&) override {}
    void SetParamUnit(std::uint32_t, const std::string&) override {}
    // The pointers are not owned. The parameters must outlive the controllers, whose destruction
    // comes back here to unregister.
    std::map<std::uint32_t, IdParameter*> params;
    std::int32_t next = 10;
};

class Bridge : public GuiParamController
{
public:
    Bridge(IParamManager& manager, std::uint32_t id) : GuiParamController(manager, id) {}
    void OnValueChanged(const ParamValue& value, std::int32_t controllerId) override
    {
        changed.push_back({value.GetFloat(), controllerId});
    }
    void OnValueDisplayed(const ParamValue& value, std::int32_t controllerId) override
    {
        displayed.push_back({value.GetFloat(), controllerId});
    }
    std::vector<std::pair<float, std::int32_t>> changed, displayed;
};

} // namespace

TEST(GuiParamController, HearsOnlyOtherSourcesOfItsOwnParameter)
{
    // Declared before the controllers, and so destroyed after them: their unregistering still
    // finds the manager and the parameters alive.
    IdParameter cutoff(1), resonance(2);
    FakeManager manager;
    manager.params = {{1, &cutoff}, {2, &resonance}};
    Bridge knob(manager, 1);
    Bridge other(manager, 1);
    EXPECT_EQ(knob.GetOwnControllerId(), 10);
    EXPECT_EQ(other.GetOwnControllerId(), 12);

    // Carries the id of knob, 10, so knob ignores it while other, with id 12, hears it. The next
    // store is the reverse, and the engine's reaches both.
    cutoff.SetValue(0.3f, knob.GetOwnControllerId(), BaseParameter::kNotifyAlways); // its own edit
    cutoff.SetValue(0.4f, other.GetOwnControllerId(), BaseParameter::kNotifyAlways);
    cutoff.SetValue(0.5f, kOriginEngine, BaseParameter::kNotifyAlways);
    cutoff.NotifyListenersWithValue(0.6f, kOriginDisplayOnly);
    // Calls the listener method directly because knob is registered with parameter 1 only; the
    // parameter id has to be checked as well as the source.
    knob.OnParamChanged(2, 0.9f, kOriginEngine); // another parameter's change

    EXPECT_EQ(knob.changed, (std::vector<std::pair<float, std::int32_t>>{{0.4f, 12}, {0.5f, kOriginEngine}}));
    // A value sent for display only goes to OnValueDisplayed and must not turn up among the
    // changes.
    EXPECT_EQ(knob.displayed, (std::vector<std::pair<float, std::int32_t>>{{0.6f, kOriginDisplayOnly}}));
    EXPECT_EQ(other.changed.size(), 2u) << "0.3 from the knob and 0.5 from the engine";
}

TEST(GuiParamController, LeavesItsParameterWhenDestroyed)
{
    IdParameter cutoff(1);
    FakeManager manager;
    manager.params = {{1, &cutoff}};
    {
        // The inner block ends the life of the controller while the parameter lives on, so the
        // count can be read before and after.
        Bridge knob(manager, 1);
        EXPECT_EQ(cutoff.GetListenerCount(), 1u);
    }
    EXPECT_EQ(cutoff.GetListenerCount(), 0u);
    cutoff.SetValue(0.2f, kOriginEngine, BaseParameter::kNotifyAlways); // no dangling listener
}
