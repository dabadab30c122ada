#pragma once

// Helpers of the smart-component tests: calling a named slot as a connected signal would, a
// recorder of emitted signals, a recording listener and a fake parameter side for bindings.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace SmartComponentTest {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

// Calls the slot `name` of `component` through its registry, with the slot's own signature.
template <typename Signature, typename... Args>
::testing::AssertionResult CallSlot(Slots& component, const std::string& name, Args&&... args)
{
    SignalSlotEntry entry;
    if (!component.GetSlot(name, entry))
        return ::testing::AssertionFailure() << "no slot " << name;
    if (entry.mType != kSignatureCode<Signature>)
        return ::testing::AssertionFailure() << "slot " << name << " has type " << SignalSlotTypeName(entry.mType);
    boost::any_cast<std::function<Signature>>(entry.mHolder)(std::forward<Args>(args)...);
    return ::testing::AssertionSuccess();
}

// Connects to named signals of components and records each emission as "<name>" or
// "<name> <argument>".
class SignalRecorder : public Slots
{
public:
    std::vector<std::string> events;

    ::testing::AssertionResult Listen(Signals& source, const std::string& signalName)
    {
        SignalSlotEntry entry;
        if (!source.GetSignal(signalName, entry))
            return ::testing::AssertionFailure() << "no signal " << signalName;
        const std::string slotName = "record " + signalName + " " + std::to_string(mCount++);
        switch (entry.mType) {
        case e_void_void: RegisterSlot<void()>(slotName, [this, signalName] { events.push_back(signalName); }); break;
        case e_void_int:
            RegisterSlot<void(int)>(slotName, [this, signalName](int v) {
                events.push_back(signalName + " " + std::to_string(v));
            });
            break;
        case e_void_string:
            RegisterSlot<void(const std::string&)>(slotName, [this, signalName](const std::string& v) {
                events.push_back(signalName + " " + v);
            });
            break;
        default: return ::testing::AssertionFailure() << "unexpected type of " << signalName;
        }
        if (!SignalConnector(&source, this).Connect(signalName, slotName))
            return ::testing::AssertionFailure() << "cannot connect " << signalName;
        return ::testing::AssertionSuccess();
    }

private:
    int mCount = 0;
};

// Records every call it gets as text; its visibility answer can be set.
class RecordingListener : public ISmartComponentListener
{
public:
    explicit RecordingListener(std::string name = "recorder") : ISmartComponentListener(std::move(name)) {}

    std::vector<std::string> calls;
    bool visibilityAnswer = true;

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { calls.push_back("clicked"); }
    void onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent&) override { calls.push_back("double"); }
    void onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) override { calls.push_back("enter"); }
    void onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&) override { calls.push_back("exit"); }
    void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) override { calls.push_back("down"); }
    void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) override { calls.push_back("up"); }
    void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) override { calls.push_back("drag"); }
    void onSmartComponentMouseMove(SmartComponent*, const juce::MouseEvent&) override { calls.push_back("move"); }
    void onSmartComponentResized(SmartComponent*) override { calls.push_back("resized"); }
    void onSmartComponentMoved(SmartComponent*) override { calls.push_back("moved"); }
    bool onSmartComponentVisibilityChange(SmartComponent*, bool wanted) override
    {
        calls.push_back(std::string("visibility ") + (wanted ? "1" : "0"));
        return visibilityAnswer;
    }
    void onSmartComponentShowingChanged(SmartComponent*, bool showing) override
    {
        calls.push_back(std::string("showing ") + (showing ? "1" : "0"));
    }
    void onSmartComponentDeleted(SmartComponent* component) override
    {
        calls.push_back("deleted " + component->getName().toStdString());
    }
};

// ---- A parameter side for bindings -------------------------------------------------------------

// The parameters the fake controllers write: normalised values and defaults by id, and a record
// of every call, in the manner of the controller double of the parameter-model tests.
struct FakeParameterTable
{
    struct Call
    {
        std::string what; // "set", "select", "unselect"
        std::uint32_t id;
        float value;
        bool notify;
    };
    std::map<std::uint32_t, float> values;
    std::map<std::uint32_t, float> defaults;
    std::map<std::uint32_t, std::int32_t> itemCounts;
    std::map<std::uint32_t, std::string> names;
    std::map<std::uint32_t, std::string> descriptions;
    std::vector<Call> calls;

    // "begin 7", "set 7 0.5", "end 7": the order the host would see.
    std::vector<std::string> Gestures() const
    {
        std::vector<std::string> found;
        for (const Call& call : calls) {
            if (call.what == "begin" || call.what == "end")
                found.push_back(call.what + " " + std::to_string(call.id));
            else if (call.what == "set") {
                std::ostringstream text;
                text << "set " << call.id << " " << call.value;
                found.push_back(text.str());
            }
        }
        return found;
    }

    std::vector<Call> CallsOf(const std::string& what) const
    {
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.what == what)
                found.push_back(call);
        }
        return found;
    }
};

class FakeParameterController : public IParameterController
{
public:
    FakeParameterController(FakeParameterTable& table, std::uint32_t id, IViewControlled* binding)
        : mTable(table), mId(id), mBinding(binding)
    {
    }
    std::uint32_t GetParamId() const override { return mId; }
    float GetValue() const override { return mTable.values[mId]; }
    float GetDefaultValue() const override { return mTable.defaults[mId]; }
    void SetValue(float value, bool notify) override
    {
        mTable.values[mId] = value;
        mTable.calls.push_back({"set", mId, value, notify});
        if (notify && mBinding != nullptr)
            mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mId));
    }
    bool SelectForMidiAssignment(bool unselect, bool notify) override
    {
        mTable.calls.push_back({unselect ? "unselect" : "select", mId, 0.0f, notify});
        return true;
    }
    bool BeginGesture() override
    {
        mTable.calls.push_back({"begin", mId, 0.0f, false});
        return true;
    }
    bool EndGesture() override
    {
        mTable.calls.push_back({"end", mId, 0.0f, false});
        return true;
    }
    std::int32_t GetNbValues() const override { return mTable.itemCounts[mId]; }
    const std::string& GetName() const override { return mTable.names[mId]; }
    const std::string& GetTextDesc() const override { return mTable.descriptions[mId]; }
    bool IsMidiAssignable() const override { return true; }
    void Rebind(std::uint32_t id) { mId = id; }

private:
    FakeParameterTable& mTable;
    std::uint32_t mId;
    IViewControlled* mBinding;
};

class FakeGenerator : public IParameterControllerGenerator
{
public:
    explicit FakeGenerator(FakeParameterTable& table) : mTable(table) {}
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled* binding) override
    {
        return std::make_unique<FakeParameterController>(mTable, id, binding);
    }
    void ChangeControllerParam(IParameterController& controller, std::uint32_t id) override
    {
        static_cast<FakeParameterController&>(controller).Rebind(id);
    }

private:
    FakeParameterTable& mTable;
};

// A widget bound to parameters; records the ids it was asked to show.
class BoundComponent : public SmartComponent, public IViewControlled
{
public:
    BoundComponent(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t id)
        : SmartComponent(name), IViewControlled(generator, id, this)
    {
    }
    std::vector<std::int32_t> shown;
    void UpdateViewFromModel(std::int32_t id) override { shown.push_back(id); }
};

} // namespace SmartComponentTest
