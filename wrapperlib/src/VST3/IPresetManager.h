#pragma once

// The preset manager as the controller and its audio side use it. The full manager (preset
// files, browser, undo of loads) replaces PresetManager behind this interface.
//
// Threads: message thread, except the hold-state wait of Load, which sleeps on the caller's
// thread while the audio thread releases the slot.

#include "jucekestovalib/src/Preset/IUndoSystem.h"

#include <cstdint>
#include <string>

namespace Kestova::JuceKestovaLib {
class PresetData;
}

namespace Kestova::WrapperLib {

class PresetBrowserController;

class IPresetManager
{
public:
    virtual ~IPresetManager() = default;

    // Applies the record's values to the slot's parameters (by name), then binds the slot's
    // engine parameters and enables the slot. False when nothing could be applied.
    virtual bool Load(const JuceKestovaLib::PresetData& preset, std::int32_t slot) = 0;

    virtual bool IsPresetLoading() const = 0;
    virtual bool IsSlotPresetLoading(std::int32_t slot) const = 0;
    virtual void SetPresetLoading(std::int32_t slot, bool loading) = 0;

    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
    // A parameter edit changed the current preset (part = slot, variation index of the parameter).
    virtual void CurrentPresetChanged(std::int32_t part, std::int32_t variationIndex) = 0;
    virtual void SetCurrentPart(std::int32_t part) = 0;
    virtual std::int32_t GetCurrentPart() const = 0;

    virtual void SetSessionValue(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual std::string GetSessionValue(const std::string& section, const std::string& key) const = 0;
    virtual void AddSessionEvent(const std::string& text) = 0;
    virtual void CountUsage(const std::string& category, const std::string& action) = 0;

    virtual const std::string& GetPresetRootFolder() const = 0;
    virtual void SetPresetRootFolder(const std::string& folder) = 0;
    // Null until a browser controller was handed over.
    virtual PresetBrowserController* GetBrowserController() const = 0;
    virtual void SetHardwareFilterDisplay(std::int32_t item) = 0;

    // ---- Undo of preset loads ---------------------------------------------------------------
    // The controller's edit history; null while the manager has no controller.
    using IUndoSystem = JuceKestovaLib::IUndoSystem;
    virtual IUndoSystem* GetUndoSystem() const = 0;
    // The bracket around a load that makes it one undo step (part 0 = the whole preset); Cancel
    // drops an open bracket without recording it.
    virtual void BeginPresetUndoStep(std::int32_t part) = 0;
    virtual void EndPresetUndoStep() = 0;
    virtual void CancelPresetUndoStep() = 0;
    // The edited preset as the parameters hold it now, with the identity of the last load.
    virtual JuceKestovaLib::PresetData GetCurrentPresetData() const = 0;
};

} // namespace Kestova::WrapperLib
