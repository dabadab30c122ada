/*
 * Stands in for the plugin's parameter side so that a widget can be bound without a processor. A
 * test owns a RecordedParameter and hands it to a RecordingGenerator, from which the widget
 * obtains its controller. Gestures and writes then land in the record, where the test reads them
 * back. Controller and generator hold the record by reference, so it must outlive both and the
 * widgets bound through them.
 */
#pragma once

// Helpers of the widget tests: a parameter controller that records every gesture and write in
// order (continuous, discrete or data parameters), and its generator.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"

#include <memory>
#include <string>
#include <vector>

namespace WidgetTest {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

// Works both ways: the test fills in the kind of parameter and its answers, the controller adds
// what happened. Nothing clears the lists between steps.
struct RecordedParameter
{
    std::string name = "Param";
    std::string description;     // the parameter's long description, "" for none
    std::int32_t items = 0;     // 0: continuous
    std::size_t dataSize = 0;   // above 0: a data parameter
    float value = 0.0f;
    std::vector<std::uint8_t> data;
    std::vector<std::string> events; // "begin", "set <value>", "data", "end"
    std::vector<bool> touches;        // each press reported, with its right-button flag
    bool learnTakes = false;          // MIDI learn answers that it takes every reported press
};

class RecordingController : public IParameterController
{
public:
    // The binding may be null; writes are then recorded without a view update.
    RecordingController(RecordedParameter& parameter, std::uint32_t id, IViewControlled* binding)
        : mParameter(parameter), mId(id), mBinding(binding)
    {
    }
    std::uint32_t GetParamId() const override { return mId; }
    float GetValue() const override { return mParameter.value; }
    float GetDefaultValue() const override { return 0.0f; }
    // Stores the value before notifying, so a view that reads GetValue during the update sees the
    // new one. The value is not clamped, and %g shortens the text: 0.5 gives "set 0.5", 1.0 gives
    // "set 1".
    void SetValue(float value, bool notify) override
    {
        mParameter.value = value;
        char text[32];
        std::snprintf(text, sizeof text, "set %g", static_cast<double>(value));
        mParameter.events.emplace_back(text);
        if (notify && mBinding != nullptr)
            mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mId));
    }
    // The event carries no content; the bytes are in data, whose length is not compared with
    // dataSize.
    void SetData(const std::vector<std::uint8_t>& bytes, bool notify) override
    {
        mParameter.data = bytes;
        mParameter.events.emplace_back("data");
        if (notify && mBinding != nullptr)
            mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mId));
    }
    bool IsData() const override { return mParameter.dataSize > 0; }
    std::size_t GetDataSize() const override { return mParameter.dataSize; }
    std::vector<std::uint8_t> GetData() const override { return mParameter.data; }
    bool SelectForMidiAssignment(bool, bool) override { return false; }
    // Presses go to touches and leave events untouched.
    bool NotifyTouched(bool rightButton, bool) override
    {
        mParameter.touches.push_back(rightButton);
        return mParameter.learnTakes;
    }
    bool BeginGesture() override
    {
        mParameter.events.emplace_back("begin");
        return true;
    }
    bool EndGesture() override
    {
        mParameter.events.emplace_back("end");
        return true;
    }
    std::int32_t GetNbValues() const override { return mParameter.items; }
    const std::string& GetName() const override { return mParameter.name; }
    const std::string& GetTextDesc() const override { return mParameter.description; }

private:
    RecordedParameter& mParameter;
    std::uint32_t mId;
    IViewControlled* mBinding;
};

// Controllers from one generator share one record, whatever their id.
class RecordingGenerator : public IParameterControllerGenerator
{
public:
    explicit RecordingGenerator(RecordedParameter& parameter) : mParameter(parameter) {}
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled* binding) override
    {
        return std::make_unique<RecordingController>(mParameter, id, binding);
    }
    void ChangeControllerParam(IParameterController&, std::uint32_t) override {}

private:
    RecordedParameter& mParameter;
};

} // namespace WidgetTest
