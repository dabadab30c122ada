#pragma once

// The action tests' parameter model whose value writes are undoable changes of a history, as the
// plug-in's controller records a widget's edits (each change is named after its parameter).

#include "jucekestovalib/src/DeclarativeUI/ParameterStorage.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <memory>
#include <map>
#include <set>

namespace ActionTest {

// Writes through these controllers are undoable changes of the history, as the plug-in's
// controller records a widget's edits.
struct RecordingModel : Model
{
    Kestova::JuceKestovaLib::IUndoSystem* undo = nullptr;
    // Parameters kept out of presets, and the bypass switch.
    std::set<std::uint32_t> notStored;
    std::uint32_t bypass = 0xFFFFFFFFu;
    // Item texts of parameters that have their own (else "<name> <index>").
    std::map<std::uint32_t, std::vector<std::string>> texts;
    struct Recording : FakeController, IParameterStorage
    {
        using FakeController::FakeController;
        bool IsStorable() const override { return static_cast<RecordingModel&>(mModel).notStored.count(mId) == 0; }
        bool IsBypass() const override { return static_cast<RecordingModel&>(mModel).bypass == mId; }
        std::vector<std::string> GetTextArray() const override
        {
            auto& m = static_cast<RecordingModel&>(mModel);
            const auto found = m.texts.find(mId);
            return found != m.texts.end() ? found->second : FakeController::GetTextArray();
        }
        void SetValue(float value, bool notify) override
        {
            auto* m = static_cast<RecordingModel*>(&mModel);
            const float before = GetValue();
            FakeController::SetValue(value, notify);
            if (m->undo != nullptr && m->undo->IsEnabled() && !m->undo->IsNavigating()) {
                const std::uint32_t id = mId;
                m->undo->AddLambdaChange([m, id, value] { (*m)[id].value = value; return true; },
                                         [m, id, before] { (*m)[id].value = before; return true; }, (*m)[id].name);
            }
        }
    };
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled* binding) override
    {
        if (params.count(id) == 0)
            return nullptr;
        return std::make_unique<Recording>(*this, id, binding);
    }
};

} // namespace ActionTest
