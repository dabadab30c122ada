// A preset manager for the macro tests: it holds an empty edited preset and records the parts
// the mapping manager says an edit reached.
#pragma once

#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace MacrosTest {

class PresetManagerStandIn : public Kestova::WrapperLib::IPresetManager
{
public:
    using PresetData = Kestova::JuceKestovaLib::PresetData;
    using PresetDataId = Kestova::JuceKestovaLib::PresetDataId;

    // Each (part, variation) an edit reached, in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> editedParts;

    // Selecting a part this way leaves no record; only the overload with a variation counts as an
    // edit that reached a part.
    void SetCurrentPart(std::int32_t part) override { mPart = part; }
    // Appends on each call, even when the part is already current, so repeated edits show up as
    // repeated entries. The variation survives only in the record: GetCurrentVariation keeps
    // answering -1.
    void SetCurrentPart(std::int32_t part, std::int32_t variation) override
    {
        editedParts.emplace_back(part, variation);
        mPart = part;
    }
    std::int32_t GetCurrentPart() const override { return mPart; }

    // Refuses each preset and leaves the edited one untouched.
    bool Load(const PresetData&, std::int32_t) override { return false; }
    bool IsRestoringState() const override { return false; }
    // There is no wrapper, browser controller or undo system behind this class, so code run
    // against it has to cope with null from these getters.
    Kestova::WrapperLib::IPresetParamWrapper* GetPresetParamWrapper() const override { return nullptr; }
    // Hands out a copy, while GetEditedPreset gives a reference through which changes reach the
    // held preset.
    void GetCurrentPresetData(PresetData& preset) override { preset = mPreset; }
    Kestova::JuceKestovaLib::SPresetState& GetPresetState() override { return mState; }
    const PresetData& GetEditedPreset() const override { return mPreset; }
    PresetData& GetEditedPreset() override { return mPreset; }
    const PresetDataId& GetEditedPresetId() const override { return mPreset.mId; }
    void SetEditedPresetId(const PresetDataId& identity) override { mPreset.mId = identity; }
    // The parts live inside the edited preset, so replacing them also changes what GetEditedPreset
    // shows, and the other way round.
    const std::vector<PresetDataId>& GetEditedParts() const override { return mPreset.mParts; }
    void SetEditedParts(const std::vector<PresetDataId>& parts) override { mPreset.mParts = parts; }
    const std::vector<std::vector<PresetDataId>>& GetEditedPartChildren() const override { return mPreset.mPartChildren; }
    void SetEditedPartChildren(const std::vector<std::vector<PresetDataId>>& children) override
    {
        mPreset.mPartChildren = children;
    }
    // The current and the edited preset share one identity here. It changes through
    // SetEditedPresetId or the preset itself, while SetCurrentPresetIdentity is ignored.
    const PresetDataId& GetCurrentPresetId() const override { return mPreset.mId; }
    void SetCurrentPresetIdentity(const PresetDataId&) override {}
    std::int32_t GetCurrentVariation() const override { return -1; }
    std::int32_t GetEditedSlot() const override { return 0; }
    void SetEditedSlot(std::int32_t) override {}
    // Loading and modified states are fixed at false, and their setters do nothing, so a test
    // cannot bring the manager into either state.
    bool IsPresetLoading() const override { return false; }
    bool IsSlotPresetLoading(std::int32_t) const override { return false; }
    void SetPresetLoading(std::int32_t, bool) override {}
    bool IsModified() const override { return false; }
    void SetModified(bool) override {}
    void CurrentPresetChanged(std::int32_t, std::int32_t) override {}
    void SetSessionValue(const std::string&, const std::string&, const std::string&) override {}
    std::string GetSessionValue(const std::string&, const std::string&) const override { return {}; }
    void AddSessionEvent(const std::string&) override {}
    void CountUsage(const std::string&, const std::string&) override {}
    const std::string& GetPresetRootFolder() const override { return mRoot; }
    void SetPresetRootFolder(const std::string& folder) override { mRoot = folder; }
    Kestova::WrapperLib::PluginBrowserController* GetBrowserController() const override { return nullptr; }
    void SetHardwareFilterDisplay(std::int32_t) override {}
    // Gives the same list as GetEditedParts, but writable.
    std::vector<PresetDataId>& GetEditedChildren() override { return mPreset.mParts; }
    IUndoSystem* GetUndoSystem() const override { return nullptr; }
    void BeginPresetUndoStep(std::int32_t) override {}
    void EndPresetUndoStep() override {}
    void CancelPresetUndoStep() override {}
    // A copy of the preset as it is at the moment of the call, since no undo step is ever
    // recorded.
    PresetData GetUndoSnapshot() const override { return mPreset; }

private:
    PresetData mPreset;
    Kestova::JuceKestovaLib::SPresetState mState;
    std::string mRoot;
    // Part 0 is current until one of the setters is called.
    std::int32_t mPart = 0;
};

} // namespace MacrosTest
