/*
 * Keeps a row of voices, each with a preset identity and a group, in step with the preset the host
 * is showing. A change of the current preset refills the voices from the host's children, rebuilds
 * the groups from equal preset names and sends the state out through the signals. Edits go the
 * other way: they change voices and loaders, and most then copy the identities back to the host
 * and send the state. The host and the loaders are held by reference and plain pointer, so they
 * must outlive this object. Edits that can be undone are recorded in the host's history.
 */
#include "jucekestovalib/src/Preset/PresetMultiLoader.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include <algorithm>
#include <utility>

namespace Kestova::JuceKestovaLib {

namespace {

void Notice(const std::string& text)
{
    CLog::LogMessage("gui", LOG_NOTICE, "PresetMultiLoaderComponent : " + text);
}

// One step of the history for every change recorded while it lives, however far apart they come;
// none is opened inside another or while the history replays.
class StepScope
{
public:
    // Whether a step is opened is decided once, here. With no history, during a replay or inside
    // another transaction the pointer stays null, and the destructor then leaves the outer
    // transaction alone.
    StepScope(IUndoSystem* undo, const std::string& name)
        : mUndo(undo != nullptr && !undo->IsNavigating() && !undo->IsInTransaction() ? undo : nullptr)
    {
        if (mUndo != nullptr)
            mUndo->BeginTransaction(name, true);
    }
    ~StepScope()
    {
        if (mUndo != nullptr)
            mUndo->EndTransaction(false);
    }
    // A copy would end the same transaction a second time.
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    IUndoSystem* mUndo;
};

} // namespace

// Voice numbers are positions in `voices`. mAlive is a token owned by this object: weak pointers
// to it kept in history steps expire when the object goes, which is how those steps notice.
PresetMultiLoader::PresetMultiLoader(IMultiLoaderHost& host, std::vector<IMultiLoaderVoice*> voices, Signals signals)
    : mHost(host), mSignals(std::move(signals)), mAlive(std::make_shared<char>(0))
{
    for (std::size_t i = 0; i < voices.size(); ++i)
    {
        Voice voice;
        voice.index = static_cast<std::int32_t>(i);
        voice.loader = voices[i];
        mVoices.push_back(voice);
    }
}

// A loader without a single button cannot be switched off, so it counts as enabled, and so does an
// entry that has no loader.
bool PresetMultiLoader::IsEnabled(const Voice& entry)
{
    return entry.loader == nullptr || !entry.loader->HasSingleButton() || entry.loader->IsSingleOn();
}

// Asks the loader for its selection rather than using the identity stored in the voice. A voice
// number out of range gives an empty identity.
PresetDataId PresetMultiLoader::GetVoiceIdentity(std::int32_t voice) const
{
    if (voice < 0 || voice >= static_cast<std::int32_t>(mVoices.size()))
        return {};
    return mVoices[static_cast<std::size_t>(voice)].loader->GetSelectedIdentity();
}

void PresetMultiLoader::OnCurrentPresetChanged()
{
    const PresetDataId view = mHost.GetViewIdentity();
    Notice("the current preset has changed " + view.ToString());
    const std::vector<PresetDataId> children = mHost.GetViewChildren();
    for (Voice& voice : mVoices)
    {
        const auto k = static_cast<std::size_t>(voice.index);
        // A voice beyond the children, as with a preset that has none, shows the whole viewed
        // preset.
        voice.identity = k < children.size() ? children[k] : view;
        IMultiLoaderVoice& loader = *voice.loader;
        loader.SetSelectedIdentity(voice.identity);
        if (loader.DisplaysNames())
            loader.SetText(voice.identity.mName);
        // True exactly when the present state is the wrong one, so the loader is only touched on a
        // real change.
        if (loader.IsLoaderEnabled() == children.empty())
            loader.SetLoaderEnabled(!children.empty());
        loader.ShowControls(!children.empty());
    }
    RebuildGroups();
    SendState();
}

// Group ids are handed out in order of first appearance. In a multi whose voices hold A, B, A, C
// the groups become 0, 1, 0, 2, shown as 1, 2, 1, 3; outside a multi all voices share group 0. The
// current group falls back to the first voice's, or -1 without voices.
void PresetMultiLoader::RebuildGroups()
{
    mCurrentGroup = -1;
    std::vector<std::size_t> seen; // positions in mVoices of each group's first voice
    const bool multi = mHost.GetViewIdentity().mMode != 0;
    for (std::size_t v = 0; v < mVoices.size(); ++v)
    {
        Voice& voice = mVoices[v];
        if (!multi)
            voice.group = 0;
        else
        {
            // Starts as a new group and is replaced when an earlier group's first voice has the
            // same preset name. A voice without a group component skips the search and opens its
            // own group.
            std::int32_t group = static_cast<std::int32_t>(seen.size());
            if (voice.loader->HasGroupComponent())
                for (std::size_t s = 0; s < seen.size(); ++s)
                    if (mVoices[seen[s]].identity.mName == voice.identity.mName)
                    {
                        group = static_cast<std::int32_t>(s);
                        break;
                    }
            if (group == static_cast<std::int32_t>(seen.size()))
                seen.push_back(v);
            voice.group = group;
        }
        if (voice.loader->HasGroupComponent())
            voice.loader->SetGroupText(std::to_string(voice.group + 1));
    }
    if (!mVoices.empty())
        mCurrentGroup = mVoices.front().group;
}

// Builds one entry per possible group, indexed by group id; there can be no more groups than
// voices. An unused id keeps index and group -1, which callers test for. An entry copies the
// group's first voice, but its loader may be another's: if voice 0 is off and voice 2 of the same
// group is on, the entry has index 0 and voice 2's loader.
std::vector<PresetMultiLoader::Voice> PresetMultiLoader::GetGroups() const
{
    std::vector<Voice> entries(mVoices.size());
    for (const Voice& voice : mVoices)
    {
        if (voice.group < 0 || voice.group >= static_cast<std::int32_t>(entries.size()))
            continue;
        Voice& entry = entries[static_cast<std::size_t>(voice.group)];
        if (entry.index == -1)
            entry = voice;
        else if (voice.loader->HasSingleButton() && voice.loader->IsSingleOn())
            entry.loader = voice.loader; // the group is enabled through this voice's single button
    }
    return entries;
}

// Item ids count from 1 while `freeIndex` counts from 0 and is -1 when no group is free. Four
// voices in groups 0, 1, 0, 2 give items 1, 2 and 3, and freeIndex 3.
std::vector<std::pair<std::int32_t, std::string>> PresetMultiLoader::GetGroupMenuItems(std::int32_t& freeIndex) const
{
    std::vector<std::pair<std::int32_t, std::string>> items;
    freeIndex = -1;
    const std::vector<Voice> entries = GetGroups();
    for (std::size_t j = 0; j < entries.size(); ++j)
    {
        if (entries[j].group == -1)
        {
            if (freeIndex < 0)
                freeIndex = static_cast<std::int32_t>(j);
            continue;
        }
        items.emplace_back(static_cast<std::int32_t>(j) + 1,
                           "G" + std::to_string(j + 1) + ": " + entries[j].identity.mName);
    }
    return items;
}

// Moves the current group to the next (positive) or previous (negative) enabled group, wrapping
// round. Zero keeps the current group if it is still enabled and otherwise searches forward.
void PresetMultiLoader::EditGroup(std::int32_t direction)
{
    const std::vector<Voice> entries = GetGroups();
    const auto count = static_cast<std::int32_t>(entries.size());
    const std::int32_t c = mCurrentGroup;
    const bool present = c >= 0 && c < count && entries[static_cast<std::size_t>(c)].index != -1;
    // The current group is no candidate, so finding nothing can be told apart from finding itself.
    const auto candidate = [&](std::int32_t j) {
        const Voice& entry = entries[static_cast<std::size_t>(j)];
        return entry.group != -1 && entry.group != c && IsEnabled(entry);
    };
    if (direction == 0)
    {
        if (present && IsEnabled(entries[static_cast<std::size_t>(c)]))
        {
            SendState();
            return;
        }
        Notice("No enabled voice with current group id - we have to change the active one's");
        direction = 1;
    }
    std::int32_t chosen = -1;
    if (direction > 0)
    {
        // With four groups and current group 2 this loop tries 3 and the next one tries 0 and 1.
        // If the current group has no voice, this loop already covers all entries and the second
        // is skipped.
        for (std::int32_t j = present ? c + 1 : 0; j < count && chosen < 0; ++j)
            if (candidate(j))
                chosen = j;
        for (std::int32_t j = 0; present && j < count && chosen < 0; ++j)
            if (candidate(j))
                chosen = j;
    }
    else
    {
        // The mirror image: from current group 1 of four it tries 0, then the second loop tries 3
        // and 2.
        for (std::int32_t j = present ? c - 1 : count - 1; j >= 0 && chosen < 0; --j)
            if (candidate(j))
                chosen = j;
        for (std::int32_t j = count - 1; present && j > c && chosen < 0; --j)
            if (candidate(j))
                chosen = j;
    }
    if (chosen < 0)
    {
        if (!present)
        {
            Notice("No free group - dont change the active one's");
            return;
        }
        // With no other enabled group the current one stays, even if it is disabled, and the state
        // is sent again.
        chosen = c;
    }
    mCurrentGroup = entries[static_cast<std::size_t>(chosen)].group;
    SendState();
}

void PresetMultiLoader::SendState()
{
    Notice("send single state changed ");
    const bool multi = mHost.GetViewIdentity().mMode != 0;
    if (mSignals.childrenStateChanged)
        for (const Voice& voice : mVoices)
            mSignals.childrenStateChanged(voice.index, multi ? (voice.group == mCurrentGroup ? 1 : 0)
                                                             : (voice.index == 0 ? 1 : 0));
    for (const Voice& voice : mVoices)
    {
        if (voice.group != mCurrentGroup)
            continue;
        if (mSignals.currentGroupPresetName)
            mSignals.currentGroupPresetName(voice.identity.mName + mHost.GetModifiedMark());
        if (mSignals.currentGroupId)
            mSignals.currentGroupId(std::to_string(voice.group + 1));
        // The voices of a group stand for one preset, so the first one found supplies the name and
        // group number.
        break;
    }
}

// Takes the preset and part selected in the named loader and puts them on every voice of that
// loader's group. The selection must therefore be set in the loader before the call.
void PresetMultiLoader::LoadOntoGroup(const std::string& loaderName)
{
    const auto found = std::find_if(mVoices.begin(), mVoices.end(),
                                    [&](const Voice& voice) { return voice.loader->GetLoaderName() == loaderName; });
    if (found == mVoices.end())
        return;
    const std::int32_t group = found->group;
    // Copied before the loop, which changes the selection of the loaders, this one included.
    const PresetDataId preset = found->loader->GetSelectedIdentity();
    const std::int32_t part = found->loader->GetSelectedPart();
    // Part -1 stands for the complete multi; a single part of a multi may be loaded.
    if (preset.mMode == 1 && part == -1)
    {
        CLog::LogMessage("gui", LOG_ERROR, "Cannot copy a complete multi into a part of a multi");
        return;
    }
    IUndoSystem* undo = mHost.GetUndoSystem();
    // Inside a caller's transaction the loads join that step, and it is left for the caller to
    // end.
    const bool transaction = undo != nullptr && !undo->IsInTransaction();
    if (transaction)
        undo->BeginTransaction("Group " + std::to_string(group + 1) + " Load : " + preset.mName, true);
    for (Voice& voice : mVoices)
    {
        if (voice.group != group)
            continue;
        mHost.LoadPresetOnPart(preset, part, voice.index);
        voice.loader->SetSelectedIdentity(preset);
        if (voice.loader->DisplaysNames())
            voice.loader->SetText(preset.mName);
        voice.identity = preset;
    }
    SyncVoicesToManager();
    SendState();
    if (transaction)
        undo->EndTransaction(false);
}

// Copies the voices' identities over the host's edited children, up to the shorter of the two
// lists, and marks the preset modified. Call it after the voices have their new identities, or the
// old ones are written back.
void PresetMultiLoader::SyncVoicesToManager()
{
    std::vector<PresetDataId>& children = mHost.GetEditedChildren();
    for (std::size_t i = 0; i < mVoices.size() && i < children.size(); ++i)
        children[i] = mVoices[i].identity;
    mHost.MarkModified();
}

// Moves a voice to another group. A group that has voices passes its first voice's preset on to
// the moved one; an empty group lets the voice keep its preset, renamed if the name clashes.
void PresetMultiLoader::AssignVoiceToGroup(std::int32_t voice, std::int32_t group)
{
    const auto count = static_cast<std::int32_t>(mVoices.size());
    if (voice < 0 || voice >= count || group < 0 || group >= count)
        return;
    // Taken before the move, so that an empty target still looks empty and is not represented by
    // the moved voice itself.
    const std::vector<Voice> entries = GetGroups();
    Voice& moved = mVoices[static_cast<std::size_t>(voice)];
    const std::int32_t old = moved.group;
    const std::string step = "Assign Voice " + std::to_string(voice + 1) + " to Group : " + std::to_string(old + 1)
                             + " --> " + std::to_string(group + 1);
    IUndoSystem* undo = mHost.GetUndoSystem();
    // The copied values are recorded when the copy ends, on a busy machine later than the merge
    // window after the move's own change: they still belong to the move's step.
    const StepScope scope(undo, step);
    if (undo != nullptr)
    {
        // The history may outlive the widget: a step of a widget that is gone does nothing.
        const std::weak_ptr<char> alive = mAlive;
        // Undo and redo both come back through this method, with the old or the new group. The
        // token is tested before `this` is used.
        const auto assign = [this, alive, voice](std::int32_t to) {
            if (!alive.expired())
                AssignVoiceToGroup(voice, to);
            return true;
        };
        undo->AddLambdaChange([assign, group] { return assign(group); }, [assign, old] { return assign(old); }, step);
    }
    const Voice& target = entries[static_cast<std::size_t>(group)];
    Notice("Assign Voice to group " + std::to_string(target.group) + " not yet assigned");
    moved.group = group;
    if (moved.loader->HasGroupComponent())
        moved.loader->SetGroupText(std::to_string(group + 1));

    if (target.index == -1)
    {
        // The name as it was before an earlier move gave it a suffix: that name still clashes.
        std::string& name = moved.identity.mName;
        const bool suffixed = moved.suffixLength > 0 && static_cast<std::size_t>(moved.suffixLength) <= name.size();
        const std::string base = suffixed ? name.substr(0, name.size() - static_cast<std::size_t>(moved.suffixLength)) : name;
        // RebuildGroups puts equal names into one group, so a name also used in another group
        // would join the two at the next rebuild.
        const bool clash = std::any_of(mVoices.begin(), mVoices.end(), [&](const Voice& other) {
            return other.index != voice && (other.identity.mName == name || other.identity.mName == base)
                   && other.group != group;
        });
        if (!clash)
            return;
        // Starting from the base keeps suffixes from piling up: "Lead" moved to group 3 becomes
        // "Lead (3)" with suffix length 4, and a later clash in group 2 gives "Lead (2)", not
        // "Lead (3) (2)". The number is the group id counted from 0.
        name = base;
        const std::string suffix = " (" + std::to_string(group) + ")";
        name += suffix;
        moved.suffixLength = static_cast<std::int32_t>(suffix.size());
        Notice("Update Preset Name on voice " + std::to_string(moved.index) + " to " + name);
        moved.loader->SetPreset(moved.identity, false);
        SyncVoicesToManager();
        return;
    }
    const std::int32_t source = target.index;
    Notice("Copy voice " + std::to_string(source) + " to " + std::to_string(voice) + " onto group "
           + std::to_string(target.group));
    const PresetDataId identity = mVoices[static_cast<std::size_t>(source)].identity;
    moved.loader->SetPreset(identity, false);
    moved.identity = identity;
    SyncVoicesToManager();
    SendState();
    mHost.CopyPart(source, voice);
}

// Loads the entry before or after the selected one onto the voice's whole group. There is no
// wrapping: at either end, or when the selection is not in the list, nothing happens.
void PresetMultiLoader::StepVoice(std::int32_t voice, std::int32_t direction)
{
    if (voice < 0 || voice >= static_cast<std::int32_t>(mVoices.size()) || direction == 0)
        return;
    IMultiLoaderVoice& loader = *mVoices[static_cast<std::size_t>(voice)].loader;
    const std::vector<MultiLoaderEntry> entries = loader.GetEntries();
    const PresetDataId selected = loader.GetSelectedIdentity();
    const bool wholeMulti = loader.IsSingleMode() && selected.mMode == 1;
    const std::int32_t lastPart = GetInstrumentPartCount(static_cast<unsigned>(std::max(loader.GetInstrumentFilter(), 0)));
    std::int32_t at = -1;
    for (std::size_t i = 0; i < entries.size() && at < 0; ++i)
    {
        if (!(entries[i].identity == selected))
            continue;
        // A multi preset's parts are stepped over as a whole: from its first part back, from its
        // last part on.
        if (wholeMulti && (direction < 0 ? entries[i].part != 0 : entries[i].part + 1 != lastPart))
            continue;
        at = static_cast<std::int32_t>(i);
    }
    const std::int32_t next = at + (direction < 0 ? -1 : 1);
    if (at < 0 || next < 0 || next >= static_cast<std::int32_t>(entries.size()))
        return;
    const PresetDataId& identity = entries[static_cast<std::size_t>(next)].identity;
    // LoadOntoGroup reads the selection back from the loader, so identity and part are set first.
    // Part 0 also avoids the -1 with which it would refuse a multi.
    loader.SetSelectedIdentity(identity);
    loader.SetSelectedPart(0);
    loader.SetPreset(identity, false);
    LoadOntoGroup(loader.GetLoaderName());
}

void PresetMultiLoader::OnVoiceModified(std::int32_t voice)
{
    if (voice < 0 || voice >= static_cast<std::int32_t>(mVoices.size()))
        return;
    const Voice& modified = mVoices[static_cast<std::size_t>(voice)];
    const std::string mark = mHost.GetModifiedMark();
    const std::string text = modified.loader->GetText();
    // Read before the names are refreshed below, since that may change the text. Only a mark of
    // one character is recognised.
    const bool marked = mark.size() == 1 && !text.empty() && text.back() == mark[0];
    for (const Voice& other : mVoices)
        if (other.index == voice || other.group == modified.group)
            other.loader->UpdateDisplayedName();
    // Once the mark is showing, further changes do not send the name again.
    if (!marked && modified.group == mCurrentGroup && mSignals.currentGroupPresetName)
        mSignals.currentGroupPresetName(modified.identity.mName + mark);
}

// Renames the preset on every voice of the group that `voice` belongs to, so the group keeps one
// common name.
void PresetMultiLoader::SetSingleName(const std::string& name, std::int32_t voice)
{
    if (voice < 0 || voice >= static_cast<std::int32_t>(mVoices.size()))
        return;
    const std::int32_t group = mVoices[static_cast<std::size_t>(voice)].group;
    for (Voice& each : mVoices)
    {
        if (each.group != group)
            continue;
        const PresetDataId old = GetVoiceIdentity(each.index);
        IUndoSystem* undo = mHost.GetUndoSystem();
        // A replay records nothing new, and a name that stays the same leaves no empty step.
        if (undo != nullptr && !undo->IsNavigating() && old.mName != name)
        {
            const std::weak_ptr<char> alive = mAlive;
            const auto rename = [this, alive, voice](const std::string& to) {
                if (!alive.expired())
                    SetSingleName(to, voice);
                return true;
            };
            const std::string before = old.mName;
            undo->AddLambdaChange([rename, name] { return rename(name); }, [rename, before] { return rename(before); },
                                  "Single " + std::to_string(voice + 1) + " rename : " + before + " --> " + name);
        }
        mHost.SetChildName(name, each.index);
        // Read back after the rename, so the loader gets the child as the host now holds it.
        const std::vector<PresetDataId> children = mHost.GetViewChildren();
        if (each.index < static_cast<std::int32_t>(children.size()))
        {
            each.loader->SetPreset(children[static_cast<std::size_t>(each.index)], false);
            each.loader->UpdateDisplayedName();
        }
    }
}

// Clears the loader's selection, then has the host reset the voice. The answer is true in all
// cases, also for a voice number out of range.
bool PresetMultiLoader::ResetVoice(std::int32_t voice, const std::string& presetName)
{
    if (voice < 0 || voice >= static_cast<std::int32_t>(mVoices.size()))
        return true;
    Voice& reset = mVoices[static_cast<std::size_t>(voice)];
    reset.loader->SetSelectedIdentity(PresetDataId());
    if (reset.loader->DisplaysNames())
        reset.loader->SetText(std::string());
    mHost.ResetVoice(voice, presetName);
    if (!presetName.empty())
    {
        // The child is fetched only after the host's reset; it also becomes the voice's identity,
        // which the sync below writes to the host.
        const std::vector<PresetDataId> children = mHost.GetViewChildren();
        if (voice < static_cast<std::int32_t>(children.size()))
        {
            reset.loader->SetPreset(children[static_cast<std::size_t>(voice)], false);
            reset.identity = children[static_cast<std::size_t>(voice)];
        }
    }
    if (mSignals.singleWasReset)
        mSignals.singleWasReset(voice);
    SyncVoicesToManager();
    SendState();
    return true;
}

} // namespace Kestova::JuceKestovaLib
