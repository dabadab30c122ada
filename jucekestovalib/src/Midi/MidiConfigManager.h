#pragma once

// MIDI learn's configurations: the user's list (one current, edited through a working copy),
// the default list of the maker's keyboards (one selected), their XML files, and the lookup of
// which parameter an incoming controller drives.
//
// Threads: everything runs on the message thread except GetAssignmentInfo, takeover bank 1 and
// ResetAllTakeoverStates, which the audio thread calls. The audio thread never reads the
// configurations themselves: every change of the working copy or of the selected default
// configuration is republished into fixed atomic tables (MidiAssignmentLookup) that it reads.

#include "jucekestovalib/src/Midi/MidiAssignmentConfig.h"
#include "jucekestovalib/src/Midi/MidiAssignmentLookup.h"
#include "jucekestovalib/src/Midi/MidiTakeover.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace rapidxml {
template <class Ch> class xml_document;
} // namespace rapidxml

namespace Kestova::JuceKestovaLib {

class MidiConfigManager
{
public:
    using ConfigList = std::vector<MidiAssignmentConfig>;
    // Parameter name -> identifier, -1 when no parameter has that name.
    using ParamNameResolver = std::function<std::int32_t(const std::string&)>;

    static constexpr const char* kDefaultConfigName = "Default";
    static constexpr const char* kEmptyConfigName = "Empty";
    static constexpr std::int32_t kMessageThreadBank = 0;
    static constexpr std::int32_t kAudioThreadBank = 1;

    // Notices to the toolbar and the assignment list, on the message thread.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnMidiConfigChanged() = 0;
        virtual void OnLearnTargetChanged(std::int32_t paramId) = 0; // -1 = none
        // (-1, controller, channel, 0, 0) when an assignment is withdrawn.
        virtual void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                         float min, float max) = 0;
        virtual void OnAssignmentRangeChanged(std::int32_t controller, std::int32_t channel, float min,
                                              float max) = 0;
    };

    MidiConfigManager();
    virtual ~MidiConfigManager();
    MidiConfigManager(const MidiConfigManager&) = delete;
    MidiConfigManager& operator=(const MidiConfigManager&) = delete;

    // Removes a user configuration (later ones move up) and answers the index it had, -1 when
    // none has the name; deleting the current one makes "Empty" current.
    virtual int DeleteConfig(const std::string& name);
    // Clears `config`'s modified flag and stores a copy named `name` (cut to 127 bytes) in
    // `list`, replacing the entry of that name or appending.
    virtual void SaveConfigIn(const std::string& name, MidiAssignmentConfig& config, ConfigList& list);
    virtual void SaveConfig(const std::string& name, MidiAssignmentConfig& config, bool intoDefaults);
    virtual bool ConfigExistsIn(const std::string& name, const ConfigList& list) const;
    virtual bool ConfigExists(const std::string& name) const;
    // The stored configuration, or an empty fallback when the name is not stored.
    virtual const MidiAssignmentConfig& GetConfigIn(const std::string& name, const ConfigList& list) const;
    virtual const MidiAssignmentConfig& GetConfig(const std::string& name) const;
    virtual std::vector<std::string> GetConfigNames() const;
    virtual int GetConfigCount() const;
    // false: the working copy; true: the selected default configuration (or the fallback).
    virtual const MidiAssignmentConfig& GetCurrentConfig(bool fromDefaults) const;
    virtual std::string GetCurrentConfigName() const;
    virtual void LoadConfig(const std::string& name);
    virtual bool SaveMIDIConfigs(const std::string& path);
    // The text SaveMIDIConfigs writes for the configurations as they are now (the working copy
    // stored first, as a save does); empty when it cannot be made.
    std::string MIDIConfigsText();
    virtual bool LoadMIDIConfigs(const std::string& path, bool intoDefaults, const ParamNameResolver& resolver);
    // Without a file of the user's: the user's list and current configuration become what an
    // empty file gives ("Empty", current), so the first learn makes a configuration of its own.
    void StartWithoutUserFile();
    virtual bool LoadUserMIDIConfigs(const std::string& path);
    virtual bool ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name);
    virtual bool ImportMIDIConfigFromFile(const std::string& path);
    virtual void SetDefaultConfig(const std::string& name);
    virtual std::string GetDefaultConfigName() const;
    // Throws CException when the file cannot be loaded.
    virtual bool LoadControllerMIDIConfigs(const std::string& path, const ParamNameResolver& resolver);
    virtual bool DefaultConfigExists(const std::string& name) const;
    virtual void SetAssignmentRelative(bool relative, std::int32_t controller, std::int32_t channel);
    virtual void SetAssignmentRange(float min, float max, std::int32_t controller, std::int32_t channel);
    // MIDI learn: controller 0..129 binds the parameter there, -1 withdraws its binding.
    virtual bool SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel);
    virtual int FindConfigIndex(const std::string& name, const ConfigList& list) const;

    // Called with each change of the working copy; the first change of "Default" or "Empty"
    // turns the working copy into a new user configuration.
    void MarkCurrentConfigModified(bool skip);
    std::string MakeUniqueUserConfigName() const;
    void SaveCurrentConfig();

    bool GetControllerForParam(std::int32_t paramId, std::int32_t& controller, std::int32_t& channel,
                               bool fromDefaults) const;

    // Audio or message thread; no lock, no allocation. With `preferDefaults`, a selected default
    // configuration (unless named "Default" while the working copy has a name) wins for the keys
    // it assigns.
    void GetAssignmentInfo(std::int32_t controller, std::int32_t channel, std::int32_t& paramId, float& min,
                           float& max, bool& relative, std::int32_t& takeoverMode,
                           bool preferDefaults) const noexcept;

    // Any thread: the records are reset by their owner thread before it next uses them.
    void ResetTakeoverState(std::int32_t controller, std::int32_t channel) noexcept;
    void ResetAllTakeoverStates() noexcept;
    // controller + channel × 130; reports out-of-range numbers as assertion failures.
    std::int32_t GetAssignmentIndex(std::int32_t inMidiCC, std::int32_t channel) const;
    // The owner thread's view of one record (pending resets applied); a reset record when the
    // bank or key is out of range.
    MidiTakeoverRecord GetTakeoverRecord(std::int32_t bank, std::int32_t controller, std::int32_t channel) noexcept;

    // 0..2, set by the controller from "MIDITakeOverMode"; values outside read as 0.
    void SetGlobalTakeoverMode(std::int32_t mode) noexcept;
    std::int32_t GetGlobalTakeoverMode() const noexcept;
    // Set by the engine host while the host plays or renders offline; starting resets every record.
    void SetPlaybackActive(bool active) noexcept;
    bool IsPlaybackActive() const noexcept;

    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);
    // Sent by whoever replaced the working copy as a whole (the toolbar after a switch).
    void NotifyMidiConfigChanged();

    const ConfigList& GetUserConfigs() const { return mUserConfigs; }
    const ConfigList& GetDefaultConfigs() const { return mDefaultConfigs; }

protected:
    // The takeover step on the record of (bank, key); IMidiAssignmentManager::ConvertMidiValue.
    bool ConvertWithTakeover(std::int32_t bank, std::int32_t controller, std::int32_t channel, std::int32_t mode,
                             float incoming, float& paramValue) noexcept;

    ConfigList& UserConfigs() { return mUserConfigs; }
    ConfigList& DefaultConfigs() { return mDefaultConfigs; }
    // Rewrites the audio thread's lookup tables from the working copy and the selected default
    // configuration; call after changing either outside this class's operations.
    void PublishAssignments();
    void NotifyLearnTargetChanged(std::int32_t paramId);

    std::set<IListener*> mListeners;

private:
    // The saved file's document: the working copy stored first, as a save does. False when the
    // document cannot be made.
    bool FillConfigsDocument(rapidxml::xml_document<char>& document);
    static void StoreInList(const std::string& name, const MidiAssignmentConfig& config, ConfigList& list);

    MidiAssignmentConfig mFallbackConfig;
    std::string mCurrentConfigName;
    ConfigList mUserConfigs;
    MidiAssignmentConfig mWorkingConfig;
    std::string mDefaultConfigName;
    ConfigList mDefaultConfigs;
    std::atomic<std::int32_t> mGlobalTakeoverMode{0};
    std::atomic<bool> mPlaybackActive{false};
    MidiTakeoverBank mTakeoverBanks[2];
    // [0] with a selected default configuration taking part, [1] the working copy alone.
    MidiAssignmentLookup mLookups[2];
};

} // namespace Kestova::JuceKestovaLib
