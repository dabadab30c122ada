#pragma once

// Loads a preset file in two phases: InitPresetToLoad reads and checks the file into a pending
// record (nothing current changes), LoadInitializedPreset applies the pending record through the
// preset manager. A file that cannot be opened, read, upgraded or is too new for this plug-in
// leaves the current sound as it was and says why in the log.
//
// Threads: message thread only.

#include "jucekestovalib/src/Preset/PresetData.h"

#include <cstdint>
#include <string>

namespace Kestova::JuceKestovaLib {

// What the loader needs of the preset manager.
class IPresetLoadTarget
{
public:
    virtual ~IPresetLoadTarget() = default;
    // The bracket that makes a load one undo step; Cancel drops an open bracket unrecorded.
    virtual void BeginPresetUndoStep(std::int32_t slot) = 0;
    virtual void CancelPresetUndoStep() = 0;
    // Applies a checked record to a slot; false when nothing was applied.
    virtual bool Load(const PresetData& preset, std::int32_t slot) = 0;
    virtual void SetModified(bool modified) = 0;
    virtual void NotifyCurrentPresetChanged() = 0;
    // The browser records the file as opened now; may be absent.
    virtual void RecordPresetOpened(const std::string& /*path*/) {}
    // The file of the current preset was renamed or moved: this is its identity now.
    virtual void OnCurrentPresetRenamed(const PresetDataId& /*identity*/) {}
    // The sound being edited, which a part load starts from; none by default (part loads refused).
    virtual const PresetData* GetCurrentPreset() const { return nullptr; }
    // A load into part `part` was prepared: the sound is modified and the views show that part.
    virtual void OnPartPrepared(std::int32_t /*part*/) {}
};

class PresetLoader
{
public:
    enum Result : int
    {
        kPrepared = 0,
        kNotFound = 1,    // the file cannot be opened (main slot)
        kUnreadable = 2,  // not a preset, damaged, or newer than this plug-in
    };

    explicit PresetLoader(IPresetLoadTarget& target) : mTarget(target) {}
    virtual ~PresetLoader() = default;

    // Drops any earlier pending record first. Only the main slot (0) loads files here; a part
    // slot answers kUnreadable. The undo bracket opened here is cancelled again on failure.
    int InitPresetToLoad(std::uint32_t slot, const std::string& path, std::uint32_t browserInstrument, bool checkFile,
                         bool notify);
    // Applies the pending record, then clears it. False when nothing was pending or the manager
    // applied nothing.
    bool LoadInitializedPreset();
    void ClearPendingPreset();

    bool HasPendingPreset() const { return !mPending.mId.mName.empty() && !mPending.mId.mPackName.empty(); }
    const PresetData& GetPendingPreset() const { return mPending; }
    std::uint32_t GetPendingSlot() const { return mPendingSlot; }
    const std::string& GetPendingPath() const { return mPendingPath; }
    IPresetLoadTarget& GetTarget() const { return mTarget; }

    // Parses the major version (the text before the first "."). No "." means no check. False
    // with `error` set when the text before the "." holds no number in range.
    static bool ParseMajorVersion(const std::string& version, bool& checked, long& major, std::string& error);

private:
    IPresetLoadTarget& mTarget;
    PresetData mPending;
    std::uint32_t mPendingSlot = 0;
    std::string mPendingPath;
    bool mNotify = false;
};

} // namespace Kestova::JuceKestovaLib
