#pragma once

// The multi preset loader's preset side for the plug-in's own view: voice 0 is slot 0's sound and
// voices 1 and 2 are the layered parts in part slots 1 and 2. A preset chosen for voice 0 loads
// into slot 0 and keeps the parts; one chosen for a part voice loads into its part slot, which
// takes the preset's instrument first, as an undo step of that part ("Part <n> Load : <name>",
// inside the loader's own group step) whose undo gives the part back as it was, empty with its
// engine freed or with the preset it held. The voices' identities are the edited sound's own and
// its parts'.
//
// Threads: message thread only.

#include "jucekestovalib/src/Preset/PresetMultiLoader.h"

#include <cstdint>
#include <vector>

namespace Kestova::WrapperLib {

class PresetManager;

class SlotPartsLoaderHost : public JuceKestovaLib::IMultiLoaderHost
{
public:
    // `voices`: 1 to 3 (slot 0 and up to two parts). The manager is not owned.
    SlotPartsLoaderHost(PresetManager& manager, std::int32_t voices);

    JuceKestovaLib::PresetDataId GetViewIdentity() const override;
    std::vector<JuceKestovaLib::PresetDataId> GetViewChildren() const override;
    std::vector<JuceKestovaLib::PresetDataId>& GetEditedChildren() override;
    bool LoadPresetOnPart(const JuceKestovaLib::PresetDataId& identity, std::int32_t child, std::int32_t voice) override;
    bool CopyPart(std::int32_t from, std::int32_t to) override;
    void SetChildName(const std::string& name, std::int32_t child) override;
    void MarkModified() override;
    std::string GetModifiedMark() const override;
    JuceKestovaLib::IUndoSystem* GetUndoSystem() const override;
    void ResetVoice(std::int32_t voice, const std::string& presetName) override;

private:
    // Slot 0 keeps the parts; a part voice's load is one undo step of its part slot.
    bool LoadIntoVoice(const JuceKestovaLib::PresetData& preset, std::int32_t voice);

    PresetManager& mManager;
    std::int32_t mVoices;
    std::vector<JuceKestovaLib::PresetDataId> mChildren;
};

} // namespace Kestova::WrapperLib
