/*
 * Holds the user and default configurations, an editable working copy of the current one, and the
 * lookup tables that GetAssignmentInfo reads. Edits change the working copy, mark it modified and
 * publish the tables; they reach the user list when SaveCurrentConfig runs. Code that changes the
 * working copy, the default list or the default name must call PublishAssignments afterwards, or
 * readers keep the old assignments. Choosing another configuration also requests a reset of the
 * takeover records, and listeners to assignment edits are called after publishing.
 */
#include "jucekestovalib/src/Midi/MidiConfigManager.h"

#include "basictools/log/LogForms.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

namespace {

// Configurations with these names are kept from edits: MarkCurrentConfigModified moves the working
// copy to a new user name first.
bool IsReservedName(const std::string& name)
{
    return name == MidiConfigManager::kDefaultConfigName || name == MidiConfigManager::kEmptyConfigName;
}

MidiAssignmentLookupEntry EntryOf(const MidiAssignmentConfig& config, std::int32_t controller,
                                  std::int32_t channel)
{
    MidiAssignmentLookupEntry entry;
    const MidiControllerAssignment* assignment = config.FindControllerAssignment(controller, channel);
    // No assignment and an assignment to -1 give the same default entry, so they pack to the same
    // word.
    if (assignment == nullptr || assignment->paramId == -1)
        return entry;
    entry.paramId = assignment->paramId;
    entry.min = assignment->min;
    entry.max = assignment->max;
    entry.relative = assignment->relative == 1;
    // Pack keeps three bits of the mode, so an unclamped 9 would come back as 1. Clamped, it is 5.
    entry.takeoverMode = static_cast<std::uint8_t>(std::clamp(assignment->takeoverMode, 0, 5));
    return entry;
}

} // namespace

MidiConfigManager::MidiConfigManager() = default;
MidiConfigManager::~MidiConfigManager() = default;

// Linear search by exact name. The first match wins, and -1 stands for none.
int MidiConfigManager::FindConfigIndex(const std::string& name, const ConfigList& list) const
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].GetName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

int MidiConfigManager::DeleteConfig(const std::string& name)
{
    const int index = FindConfigIndex(name, mUserConfigs);
    if (index < 0)
        return -1;
    // The entry goes before the fallback is loaded. Deleting a configuration other than the
    // current one leaves the working copy alone.
    mUserConfigs.erase(mUserConfigs.begin() + index);
    if (name == mCurrentConfigName)
        LoadConfig(kEmptyConfigName);
    return index;
}

// Stores a copy that is named and marked unmodified. An entry of the same name is replaced in
// place and keeps its position; otherwise the copy goes to the end.
void MidiConfigManager::StoreInList(const std::string& name, const MidiAssignmentConfig& config, ConfigList& list)
{
    MidiAssignmentConfig copy = config;
    copy.SetName(name);
    copy.SetModified(false);
    // The comparison uses the copy's name after SetName, so the name as stored decides the match.
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const MidiAssignmentConfig& c) { return c.GetName() == copy.GetName(); });
    if (found != list.end())
        *found = std::move(copy);
    else
        list.push_back(std::move(copy));
}

// Clears the modified mark on the caller's object as well as on the stored copy.
void MidiConfigManager::SaveConfigIn(const std::string& name, MidiAssignmentConfig& config, ConfigList& list)
{
    config.SetModified(false);
    StoreInList(name, config, list);
    // The tables are built from the default list and the working copy, so a change to the user
    // list needs no publishing. The test is by address, so the list passed must be the member
    // itself.
    if (&list == &mDefaultConfigs)
        PublishAssignments();
}

void MidiConfigManager::SaveConfig(const std::string& name, MidiAssignmentConfig& config, bool intoDefaults)
{
    SaveConfigIn(name, config, intoDefaults ? mDefaultConfigs : mUserConfigs);
}

bool MidiConfigManager::ConfigExistsIn(const std::string& name, const ConfigList& list) const
{
    return FindConfigIndex(name, list) != -1;
}

bool MidiConfigManager::ConfigExists(const std::string& name) const
{
    return ConfigExistsIn(name, mUserConfigs);
}

const MidiAssignmentConfig& MidiConfigManager::GetConfigIn(const std::string& name, const ConfigList& list) const
{
    const int index = FindConfigIndex(name, list);
    // The reference points into the list and can dangle once that list changes. An unknown name
    // gives the fallback configuration, so callers always get an object.
    return index >= 0 ? list[static_cast<std::size_t>(index)] : mFallbackConfig;
}

const MidiAssignmentConfig& MidiConfigManager::GetConfig(const std::string& name) const
{
    return GetConfigIn(name, mUserConfigs);
}

std::vector<std::string> MidiConfigManager::GetConfigNames() const
{
    // The names follow the list order, so a position here matches the index DeleteConfig answers.
    std::vector<std::string> names;
    names.reserve(mUserConfigs.size());
    for (const MidiAssignmentConfig& config : mUserConfigs)
        names.push_back(config.GetName());
    return names;
}

int MidiConfigManager::GetConfigCount() const
{
    return static_cast<int>(mUserConfigs.size());
}

const MidiAssignmentConfig& MidiConfigManager::GetCurrentConfig(bool fromDefaults) const
{
    return fromDefaults ? GetConfigIn(mDefaultConfigName, mDefaultConfigs) : mWorkingConfig;
}

std::string MidiConfigManager::GetCurrentConfigName() const
{
    return mCurrentConfigName;
}

// Replaces the working copy with the user configuration of this name, dropping edits that were not
// saved. If there is none, the present content and its modified mark are kept under the new
// current name.
void MidiConfigManager::LoadConfig(const std::string& name)
{
    const int index = FindConfigIndex(name, mUserConfigs);
    MidiAssignmentConfig loaded = index >= 0 ? mUserConfigs[static_cast<std::size_t>(index)] : mWorkingConfig;
    loaded.SetModified(index >= 0 ? false : mWorkingConfig.IsModified());
    // The copies that may throw are made before a member changes, so a failed allocation leaves
    // the current configuration in place.
    std::string newName = name;
    // Loading the same name again keeps the takeover progress of the controllers.
    if (name != mCurrentConfigName)
        ResetAllTakeoverStates();
    mCurrentConfigName.swap(newName);
    mWorkingConfig = std::move(loaded);
    PublishAssignments();
}

void MidiConfigManager::SetDefaultConfig(const std::string& name)
{
    if (name != mDefaultConfigName)
        ResetAllTakeoverStates();
    // A name missing from the default list is stored as empty, so no default is selected.
    mDefaultConfigName = DefaultConfigExists(name) ? name : std::string();
    PublishAssignments();
}

std::string MidiConfigManager::GetDefaultConfigName() const
{
    return mDefaultConfigName;
}

bool MidiConfigManager::DefaultConfigExists(const std::string& name) const
{
    return ConfigExistsIn(name, mDefaultConfigs);
}

bool MidiConfigManager::LoadUserMIDIConfigs(const std::string& path)
{
    return LoadMIDIConfigs(path, false, ParamNameResolver());
}

void MidiConfigManager::SetAssignmentRelative(bool relative, std::int32_t controller, std::int32_t channel)
{
    mWorkingConfig.SetAssignmentFlag(controller, channel, relative);
    // Marking can rename the working copy, and the tables depend on that name, so publishing comes
    // last.
    MarkCurrentConfigModified(false);
    PublishAssignments();
}

void MidiConfigManager::SetAssignmentRange(float min, float max, std::int32_t controller, std::int32_t channel)
{
    mWorkingConfig.StoreAssignmentRange(controller, channel, min, max);
    MarkCurrentConfigModified(false);
    PublishAssignments();
    // Listeners get the floats as passed in, whereas GetAssignmentInfo answers values rebuilt from
    // 8-bit steps.
    for (IListener* listener : mListeners)
        listener->OnAssignmentRangeChanged(controller, channel, min, max);
}

// Assigns a controller to a parameter, or with controller -1 removes the one the parameter has. In
// the second case the channel argument is ignored, since the pair is looked up from the parameter,
// and the result is false if there is none.
bool MidiConfigManager::SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel)
{
    KLOG_WHEN_ENABLED("midi", LOG_INFO, "MidiConfigManager::SetMIDICCAssigned [CC ", controller, ",Ch", channel,
                      "]");
    if (controller == -1) {
        std::int32_t foundController = -1;
        std::int32_t foundChannel = -1;
        if (!GetControllerForParam(paramId, foundController, foundChannel, false))
            return false;
        mWorkingConfig.RemoveControllerAssignment(foundController, foundChannel);
        MarkCurrentConfigModified(false);
        PublishAssignments();
        ResetTakeoverState(foundController, foundChannel);
        // The tables are already published, so a listener that queries the assignment sees the new
        // state. Parameter -1 tells it that the pair was released.
        for (IListener* listener : mListeners)
            listener->OnAssignmentChanged(-1, foundController, foundChannel, 0.0f, 0.0f);
        return true;
    }
    // A channel outside 0..15 would make a key of another channel or none at all.
    if (controller < 0 || controller >= MidiAssignmentConfig::kNbControllersPerChannel || channel < 0 ||
        channel >= MidiAssignmentConfig::kNbChannels) {
        KLOG_ASSERT(false);
        return false;
    }
    mWorkingConfig.AssignController(controller, channel, paramId);
    // A new assignment starts with the full range, whatever the pair had before.
    mWorkingConfig.StoreAssignmentRange(controller, channel, 0.0f, 1.0f);
    MarkCurrentConfigModified(false);
    PublishAssignments();
    ResetTakeoverState(controller, channel);
    for (IListener* listener : mListeners)
        listener->OnAssignmentChanged(paramId, controller, channel, 0.0f, 1.0f);
    return true;
}

void MidiConfigManager::MarkCurrentConfigModified(bool skip)
{
    if (skip)
        return;
    // The first edit under a reserved name continues under a new one such as "User1", leaving the
    // reserved entry in the list as it was. The test must run before the modified mark is set,
    // since it looks for the change from unmodified.
    if (!mWorkingConfig.IsModified() && IsReservedName(mCurrentConfigName)) {
        mCurrentConfigName = MakeUniqueUserConfigName();
        mWorkingConfig.SetName(mCurrentConfigName);
        // The working copy's name takes part in the lookup precedence.
        PublishAssignments();
    }
    mWorkingConfig.SetModified(true);
}

std::string MidiConfigManager::MakeUniqueUserConfigName() const
{
    // The lowest free number is taken: with "User1" and "User3" in the list the answer is "User2".
    for (std::uint64_t n = 1; n <= 4294967294ull; ++n) {
        std::string candidate = "User" + std::to_string(n);
        if (FindConfigIndex(candidate, mUserConfigs) == -1)
            return candidate;
    }
    return std::string();
}

void MidiConfigManager::SaveCurrentConfig()
{
    if (!mWorkingConfig.IsModified())
        return;
    // Cleared before copying, so that the stored entry is unmodified too.
    mWorkingConfig.SetModified(false);
    MidiAssignmentConfig copy = mWorkingConfig;
    const int index = FindConfigIndex(mCurrentConfigName, mUserConfigs);
    if (index >= 0) {
        mUserConfigs[static_cast<std::size_t>(index)] = std::move(copy);
    } else {
        // This is also the path for a name just made by MarkCurrentConfigModified, which is not in
        // the list until its first save.
        mUserConfigs.push_back(std::move(copy));
        KLOG_WHEN_ENABLED("midi", LOG_WARNING, "Cannot find current midi config in list. A new one will be created.");
    }
}

bool MidiConfigManager::GetControllerForParam(std::int32_t paramId, std::int32_t& controller, std::int32_t& channel,
                                              bool fromDefaults) const
{
    const MidiAssignmentConfig::ParamTable& params = GetCurrentConfig(fromDefaults).GetParamTable();
    const auto found = params.find(paramId);
    // A parameter driven by an RPN or NRPN has another kind and counts as not found.
    if (found != params.end() && found->second.kind == kMidiAssignmentController && found->second.key >= 0) {
        // Undoes key = controller + channel * 130 (2080 keys over 16 channels): key 267 gives
        // controller 7 on channel 2.
        controller = found->second.key % MidiAssignmentConfig::kNbControllersPerChannel;
        channel = found->second.key / MidiAssignmentConfig::kNbControllersPerChannel;
        return true;
    }
    controller = -1;
    channel = -1;
    return false;
}

// Rebuilds both tables over all keys; Store leaves unchanged words alone. Each key changes
// atomically but the table as a whole does not, so a reader may see new and old keys side by side
// during the loop.
void MidiConfigManager::PublishAssignments()
{
    const MidiAssignmentConfig& defaults = GetCurrentConfig(true);
    const MidiAssignmentConfig& working = mWorkingConfig;
    // A default configuration needs a name to take part. The one called kDefaultConfigName gives
    // way as soon as the working copy has a name, which is why renaming the working copy calls for
    // publishing.
    const bool defaultsTakePart = !defaults.GetName().empty() &&
                                  (defaults.GetName() != kDefaultConfigName || working.GetName().empty());
    for (std::int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel) {
        for (std::int32_t controller = 0; controller < MidiAssignmentConfig::kNbControllersPerChannel; ++controller) {
            const std::int32_t key = controller + channel * MidiAssignmentConfig::kNbControllersPerChannel;
            const MidiAssignmentLookupEntry fromWorking = EntryOf(working, controller, channel);
            MidiAssignmentLookupEntry preferred = fromWorking;
            if (defaultsTakePart) {
                const MidiAssignmentLookupEntry fromDefaults = EntryOf(defaults, controller, channel);
                // The choice is made key by key. If the defaults give key 267 to parameter 12 and
                // the working copy gives it to 40, table 0 holds 12 and table 1 holds 40; without
                // the default assignment both hold 40.
                if (fromDefaults.paramId != -1)
                    preferred = fromDefaults;
            }
            mLookups[0].Store(key, preferred);
            mLookups[1].Store(key, fromWorking);
        }
    }
}

void MidiConfigManager::GetAssignmentInfo(std::int32_t controller, std::int32_t channel, std::int32_t& paramId,
                                          float& min, float& max, bool& relative, std::int32_t& takeoverMode,
                                          bool preferDefaults) const noexcept
{
    const std::int32_t key = MidiAssignmentConfig::ControllerKey(controller, channel);
    // A negative key stands for a pair out of range and is answered as unassigned, without
    // touching the table.
    const MidiAssignmentLookupEntry entry =
        key >= 0 ? mLookups[preferDefaults ? 0 : 1].Load(key) : MidiAssignmentLookupEntry{};
    if (entry.paramId == -1) {
        paramId = -1;
        min = 0.0f;
        max = 1.0f;
        relative = false;
        takeoverMode = 0;
        return;
    }
    paramId = entry.paramId;
    min = static_cast<float>(entry.min) / MidiAssignmentConfig::kControllerSteps;
    max = static_cast<float>(entry.max) / MidiAssignmentConfig::kControllerSteps;
    relative = entry.relative;
    takeoverMode = entry.takeoverMode;
}

std::int32_t MidiConfigManager::GetAssignmentIndex(std::int32_t inMidiCC, std::int32_t channel) const
{
    KLOG_ASSERT(inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel, "out of range CC");
    KLOG_ASSERT(channel < MidiAssignmentConfig::kNbChannels, "out of range channel");
    const std::int32_t result = inMidiCC + channel * MidiAssignmentConfig::kNbControllersPerChannel;
    KLOG_ASSERT(result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers, "out of range controller index");
    return result;
}

void MidiConfigManager::ResetTakeoverState(std::int32_t controller, std::int32_t channel) noexcept
{
    // The banks are indexed by key alone, so an invalid pair must stop here. Both banks are reset
    // because either may hold progress for this controller.
    const std::int32_t key = MidiAssignmentConfig::ControllerKey(controller, channel);
    if (key < 0)
        return;
    mTakeoverBanks[0].RequestReset(key);
    mTakeoverBanks[1].RequestReset(key);
}

void MidiConfigManager::ResetAllTakeoverStates() noexcept
{
    mTakeoverBanks[0].RequestResetAll();
    mTakeoverBanks[1].RequestResetAll();
}

MidiTakeoverRecord MidiConfigManager::GetTakeoverRecord(std::int32_t bank, std::int32_t controller,
                                                        std::int32_t channel) noexcept
{
    const std::int32_t key = MidiAssignmentConfig::ControllerKey(controller, channel);
    // An invalid bank or pair gives a default record, so the array is not indexed out of bounds.
    if (bank < 0 || bank > 1 || key < 0)
        return MidiTakeoverRecord{};
    return mTakeoverBanks[bank].Acquire(key);
}

bool MidiConfigManager::ConvertWithTakeover(std::int32_t bank, std::int32_t controller, std::int32_t channel,
                                            std::int32_t mode, float incoming, float& paramValue) noexcept
{
    // SetGlobalTakeoverMode stores 0, 1 or 2, so a mode taken from there is not the global one
    // again.
    if (mode == kTakeoverGlobal)
        mode = GetGlobalTakeoverMode();
    // This mode needs no takeover record, so it returns before the bank and the key are checked.
    if (mode == kTakeoverLegacyRelative) {
        paramValue = LegacyRelativeValue(incoming);
        return true;
    }
    // Both numbers come from a helper index below 2080, so this check normally passes; an
    // out-of-range key is reported and no record is touched.
    const bool inRange = controller >= 0 && controller < MidiAssignmentConfig::kNbControllersPerChannel &&
                         channel >= 0 && channel < MidiAssignmentConfig::kNbChannels;
    const std::int32_t key = inRange ? controller + channel * MidiAssignmentConfig::kNbControllersPerChannel
                                     : GetAssignmentIndex(controller, channel);
    if (!inRange || bank < 0 || bank > 1)
        return false;
    return ApplyTakeover(mTakeoverBanks[bank].Acquire(key), mode, incoming, paramValue);
}

void MidiConfigManager::SetGlobalTakeoverMode(std::int32_t mode) noexcept
{
    // Other modes become 0, among them the global mode itself, which would otherwise refer to
    // itself. Relaxed order is enough because no other data is published with this number.
    mGlobalTakeoverMode.store(mode >= 0 && mode <= 2 ? mode : 0, std::memory_order_relaxed);
}

std::int32_t MidiConfigManager::GetGlobalTakeoverMode() const noexcept
{
    return mGlobalTakeoverMode.load(std::memory_order_relaxed);
}

void MidiConfigManager::SetPlaybackActive(bool active) noexcept
{
    // The exchange gives the previous state, so the reset happens on the change from stopped to
    // playing and not on repeated calls with true.
    const bool wasActive = mPlaybackActive.exchange(active, std::memory_order_relaxed);
    if (active && !wasActive)
        ResetAllTakeoverStates();
}

bool MidiConfigManager::IsPlaybackActive() const noexcept
{
    return mPlaybackActive.load(std::memory_order_relaxed);
}

void MidiConfigManager::AddListener(IListener* listener)
{
    // The notifying loops call through the pointers without a test, so null is kept out here. The
    // manager does not own the listeners; each must be removed before it is destroyed.
    if (listener != nullptr)
        mListeners.insert(listener);
}

void MidiConfigManager::RemoveListener(IListener* listener)
{
    // The notifying loops walk the container directly, so a listener must not remove itself from
    // within a callback.
    mListeners.erase(listener);
}

void MidiConfigManager::NotifyMidiConfigChanged()
{
    for (IListener* listener : mListeners)
        listener->OnMidiConfigChanged();
}

void MidiConfigManager::NotifyLearnTargetChanged(std::int32_t paramId)
{
    for (IListener* listener : mListeners)
        listener->OnLearnTargetChanged(paramId);
}

} // namespace Kestova::JuceKestovaLib
