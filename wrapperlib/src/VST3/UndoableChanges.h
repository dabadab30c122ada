#pragma once

// The steps of the edit history: one parameter edit, one preset load, or a pair of functions.
// A step applies itself (Redo) and reverts itself (Undo); either answers false when it is not
// done yet and is to be called again later. Message thread only.

#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Kestova::WrapperLib {

class BaseController;
class IPresetManager;

class UndoableChange
{
public:
    explicit UndoableChange(std::string description = {}) : mDescription(std::move(description)) {}
    virtual ~UndoableChange() = default;
    UndoableChange(const UndoableChange&) = delete;
    UndoableChange& operator=(const UndoableChange&) = delete;

    virtual bool Redo() = 0;
    virtual bool Undo() = 0;
    // Absorbs a newer change into this one; true when it did (the newer one is then dropped).
    virtual bool TryMerge(const UndoableChange& /*newer*/) { return false; }
    // The change no longer changes anything.
    virtual bool IsNoOp() const { return false; }
    // A preset load: replays across one skip what lies beyond it.
    virtual bool IsPresetLoad() const { return false; }

    const std::string& GetDescription() const { return mDescription; }

protected:
    std::string mDescription;
};

// True when both are floats and equal, or both byte blocks of the same length and bytes.
bool SameParamValue(const ParamValue& a, const ParamValue& b);

// One parameter going from an old to a new value, applied through the controller's setter with
// the controller's own origin (so replaying it records nothing).
class ParameterUndoableChange final : public UndoableChange
{
public:
    ParameterUndoableChange(BaseController& controller, std::uint32_t paramId, const ParamValue& oldValue,
                            const ParamValue& newValue);

    bool Redo() override { return Apply(mNewValue); }
    bool Undo() override { return Apply(mOldValue); }
    // Only a change of the same parameter: its new value becomes this change's new value.
    bool TryMerge(const UndoableChange& newer) override;
    bool IsNoOp() const override { return SameParamValue(mOldValue, mNewValue); }

    std::uint32_t GetParamId() const { return mParamId; }
    const ParamValue& GetOldValue() const { return mOldValue; }
    const ParamValue& GetNewValue() const { return mNewValue; }

private:
    bool Apply(const ParamValue& value);
    void BuildDescription();
    // The value as the user reads it: an item name, three decimals, or the host's text and unit.
    std::string ValueText(const ParamValue& value) const;

    BaseController& mController;
    std::uint32_t mParamId;
    ParamValue mOldValue;
    ParamValue mNewValue;
};

// A step of two functions; an empty function throws std::bad_function_call when replayed.
class LambdaUndoableChange final : public UndoableChange
{
public:
    LambdaUndoableChange(std::function<bool()> redo, std::function<bool()> undo, std::string description)
        : UndoableChange(std::move(description)), mRedo(std::move(redo)), mUndo(std::move(undo))
    {
    }
    bool Redo() override { return mRedo(); }
    bool Undo() override { return mUndo(); }

private:
    std::function<bool()> mRedo;
    std::function<bool()> mUndo;
};

// A whole preset load (or the load of one part): full copies of the preset before and after and
// the playlist entries that were selected.
class PresetUndoableChange final : public UndoableChange
{
public:
    PresetUndoableChange(IPresetManager& presetManager, bool wasModified, JuceKestovaLib::PresetData previous,
                         JuceKestovaLib::PresetData next, std::int32_t part, std::string previousKey,
                         std::string nextKey);

    // Both load their preset and select its playlist entry; both throw std::runtime_error when the
    // preset manager has no browser controller (after the load).
    bool Redo() override;
    bool Undo() override;
    bool IsPresetLoad() const override { return true; }

    std::int32_t GetPart() const { return mPart; }
    const JuceKestovaLib::PresetData& GetPrevious() const { return mPrevious; }
    const JuceKestovaLib::PresetData& GetNext() const { return mNext; }

private:
    void Load(const JuceKestovaLib::PresetData& preset, const std::string& key);

    IPresetManager& mPresetManager;
    bool mWasModified;
    JuceKestovaLib::PresetData mPrevious;
    JuceKestovaLib::PresetData mNext;
    std::int32_t mPart;
    std::string mPreviousKey;
    std::string mNextKey;
};

} // namespace Kestova::WrapperLib
