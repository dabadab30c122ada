/*
 * Turns the playlist controller's state into the live panel's buttons and texts, and turns clicks,
 * keys and slots back into controller selections. OnPlaylistsChanged rebuilds both button lists
 * for mDisplayedSong and then runs OnCurrentItemChanged, which lights the current entry and sends
 * the preset texts. ShowItem and ClickSong change the displayed song through mPost, so that the
 * change can wait until the running call is over. Each use of mPlaylists allows for null, because
 * the controller may be absent from the start or go away before the model.
 */
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistLivePanelModel.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <juce_events/juce_events.h>

#include <stdexcept>

namespace Kestova::WrapperLib {

PlaylistLivePanelModel::PlaylistLivePanelModel(IPresetManager& presetManager, Poster post)
    : mPresetManager(presetManager), mPost(std::move(post))
{
    PluginBrowserController* browser = presetManager.GetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // Null is accepted here, unlike a missing browser: the model then shows no songs and its slots
    // do nothing.
    mPlaylists = browser->FindPlaylistController();
    if (!mPost)
        mPost = [](std::function<void()> work) { juce::MessageManager::callAsync(std::move(work)); };
    RegisterSignal("song-name-changed", &mSongNameChanged);
    RegisterSignal("song-notes-changed", &mSongNotesChanged);
    RegisterSignal("preset-name-changed", &mPresetNameChanged);
    RegisterSignal("preset-comments-changed", &mPresetCommentsChanged);
    RegisterSignal("song-preset-name-changed", &mSongPresetNameChanged);
    // The slots test mPlaylists when they run, not when they are registered, because
    // OnControllerGone can clear it in between.
    RegisterSlot<void()>("previous-preset", [this] {
        if (mPlaylists != nullptr)
            mPlaylists->SelectPreviousItem();
    });
    RegisterSlot<void()>("next-preset", [this] {
        if (mPlaylists != nullptr)
            mPlaylists->SelectNextItem();
    });
    RegisterSlot<void()>("previous-song", [this] { PreviousSong(); });
    RegisterSlot<void()>("next-song", [this] { NextSong(); });
    // Registration comes last, so the signals and slots exist before the controller can call this
    // view.
    if (mPlaylists != nullptr)
        mPlaylists->AddView(this);
}

PlaylistLivePanelModel::~PlaylistLivePanelModel()
{
    ExpireSlotConnections();
    *mAlive = false;
    // OnControllerGone has already cleared the pointer if the controller went first, and then
    // there is nothing to leave.
    if (mPlaylists != nullptr)
        mPlaylists->RemoveView(this);
}

// Walks the songs, each taking one header plus its entries in the flat list. With songs of 2 and 3
// entries, item 5 passes the first song (size 3, so first becomes 3) and gives {1, 5 - 3 - 1} =
// {1, 1}; item 3 is the second header and gives {1, -1}. A negative item yields song 0 with a
// negative position, so callers must test the position too.
std::pair<std::int32_t, std::int32_t> PlaylistLivePanelModel::SongAndPosition(std::int32_t item) const
{
    if (mPlaylists == nullptr || mPlaylists->GetPlaylists().empty())
        return {-1, -1};
    std::int32_t first = 0;
    const auto& songs = mPlaylists->GetPlaylists();
    for (std::size_t s = 0; s < songs.size(); ++s) {
        const auto size = static_cast<std::int32_t>(songs[s].mEntries.size()) + 1;
        if (item < first + size)
            return {static_cast<std::int32_t>(s), item == first ? -1 : item - first - 1};
        first += size;
    }
    // An item past the end falls back to the first position of the last song.
    return {static_cast<std::int32_t>(songs.size()) - 1, 0};
}

void PlaylistLivePanelModel::OnPlaylistsChanged()
{
    mSongButtons.clear();
    mEntryButtons.clear();
    // Stands in for the controller's list when there is no controller, so the code below needs no
    // second path.
    const std::vector<PlaylistController::Playlist> none;
    const auto& songs = mPlaylists != nullptr ? mPlaylists->GetPlaylists() : none;
    for (std::size_t s = 0; s < songs.size(); ++s)
        mSongButtons.push_back({songs[s].mName, static_cast<std::int32_t>(s) == mDisplayedSong});
    // The displayed song may have been deleted since the last rebuild; its texts are then cleared
    // and no entry buttons are made.
    if (mDisplayedSong < 0 || mDisplayedSong >= static_cast<std::int32_t>(songs.size())) {
        mDisplayedSongName.clear();
        mSongNameChanged(std::string());
        mSongNotesChanged(std::string());
    } else {
        const PlaylistController::Playlist& song = songs[static_cast<std::size_t>(mDisplayedSong)];
        mDisplayedSongName = song.mName;
        for (const PlaylistController::PlaylistEntry& entry : song.mEntries)
            if (!entry.mName.empty() && !entry.mFilePath.empty())
                mEntryButtons.push_back({entry.mName, mDisplayedSong, entry.mPosition, false, Background::Unlit});
        mSongNameChanged(song.mName);
        mSongNotesChanged(song.mNotes);
    }
    // The new entry buttons all start unlit, so the current entry has to be marked again.
    OnCurrentItemChanged(mPlaylists != nullptr ? mPlaylists->GetCurrentItemIndex() : -1);
}

// The argument is ignored and the index read from the controller, which lets OnPlaylistsChanged
// call this as a plain refresh.
void PlaylistLivePanelModel::OnCurrentItemChanged(std::int32_t)
{
    const std::int32_t current = mPlaylists != nullptr ? mPlaylists->GetCurrentItemIndex() : -1;
    const std::int32_t song = mPlaylists != nullptr ? mPlaylists->GetSongIndexOfItem(current) : -1;
    // Stays -1 when nothing is current or the current item is a song header, and no button is lit
    // then.
    std::int32_t position = -1;
    if (mPlaylists != nullptr && current >= 0 && current < static_cast<std::int32_t>(mPlaylists->GetItems().size())
        && !mPlaylists->GetItems()[static_cast<std::size_t>(current)].mIsSongHeader)
        position = mPlaylists->GetItems()[static_cast<std::size_t>(current)].mEntry.mPosition;
    std::string name;
    for (EntryButton& button : mEntryButtons) {
        button.mLit = false;
        // A cued background is left alone here; OnItemCued is what moves the cue mark.
        if (button.mBackground == Background::Lit)
            button.mBackground = Background::Unlit;
    }
    if (song == mDisplayedSong && position != -1) {
        // Entry buttons follow the entries' positions (an entry without a name has none).
        if (position < static_cast<std::int32_t>(mEntryButtons.size())) {
            EntryButton& button = mEntryButtons[static_cast<std::size_t>(position)];
            button.mLit = true;
            if (button.mBackground == Background::Unlit)
                button.mBackground = Background::Lit;
        }
        name = mPlaylists->GetCurrentItem().mName;
        mPresetCommentsChanged(mPresetManager.GetEditedPresetId().mComment);
    } else {
        mPresetCommentsChanged(std::string());
    }
    mPresetNameChanged(name);
    const bool valid = mPlaylists != nullptr && mDisplayedSong >= 0
                       && mDisplayedSong < static_cast<std::int32_t>(mPlaylists->GetPlaylists().size());
    // Song "Intro" with preset "Lead" gives "Intro : Lead". The separator is sent even when one or
    // both names are empty.
    mSongPresetNameChanged(
        (valid ? mPlaylists->GetPlaylists()[static_cast<std::size_t>(mDisplayedSong)].mName : std::string()) + " : " + name);
}

void PlaylistLivePanelModel::OnItemCued(std::int32_t item)
{
    const auto [song, position] = SongAndPosition(item);
    // Dropping the old mark first keeps at most one entry cued, and is all that happens when the
    // cue is cleared with -1 or lies in another song.
    for (EntryButton& button : mEntryButtons)
        button.mBackground = button.mLit ? Background::Lit : Background::Unlit;
    if (song == mDisplayedSong && position >= 0 && position < static_cast<std::int32_t>(mEntryButtons.size())) {
        EntryButton& button = mEntryButtons[static_cast<std::size_t>(position)];
        button.mBackground = button.mLit ? Background::CuedLit : Background::CuedUnlit;
    }
}

void PlaylistLivePanelModel::ShowItem(std::int32_t item)
{
    const auto [song, position] = SongAndPosition(item);
    if (song < 0 || song >= static_cast<std::int32_t>(mSongButtons.size()))
        return;
    std::weak_ptr<bool> alive = mAlive;
    // The controller calls this in the middle of a selection, so the rebuild is posted with copies
    // of the indices.
    mPost([this, alive, song = song, position = position] {
        // mAlive dies with the model, so an expired pointer means that this is gone and no member
        // may be touched.
        if (alive.expired())
            return;
        mDisplayedSong = song;
        // Must run before the position is checked below, because it refills mEntryButtons with the
        // new song's entries.
        OnPlaylistsChanged();
        mSongScrollTarget = song;
        mEntryScrollTarget = -1;
        // The first entry is in sight whenever its column is: only later ones scroll.
        if (position >= 1 && position < static_cast<std::int32_t>(mEntryButtons.size()))
            mEntryScrollTarget = position;
    });
}

// Selects the song's first entry unless the current item is already in that song, so returning to
// the playing song does not restart it at its first entry. A song without entries is still
// displayed, though nothing is selected.
void PlaylistLivePanelModel::SwitchToSong(std::int32_t song)
{
    mDisplayedSong = song;
    if (mPlaylists != nullptr && song != mPlaylists->GetSongIndexOfItem(mPlaylists->GetCurrentItemIndex()))
        mPlaylists->SelectItemInSong(song, 0);
    // The selection notifies this view while mEntryButtons still holds the previous song's
    // entries, so the rebuild has to follow it.
    OnPlaylistsChanged();
}

void PlaylistLivePanelModel::ClickSong(std::int32_t songButton)
{
    if (songButton < 0 || songButton >= static_cast<std::int32_t>(mSongButtons.size()))
        return;
    std::weak_ptr<bool> alive = mAlive;
    mPost([this, alive, songButton] {
        if (!alive.expired())
            SwitchToSong(songButton);
    });
}

void PlaylistLivePanelModel::ClickEntry(std::int32_t entryButton)
{
    if (mPlaylists == nullptr || entryButton < 0 || entryButton >= static_cast<std::int32_t>(mEntryButtons.size()))
        return;
    const EntryButton& button = mEntryButtons[static_cast<std::size_t>(entryButton)];
    // The stored position is used, not the button index, because entries without a name or path
    // get no button.
    mPlaylists->SelectItemInSong(button.mSong, button.mPosition);
}

void PlaylistLivePanelModel::PreviousSong()
{
    if (mDisplayedSong > 0)
        SwitchToSong(mDisplayedSong - 1);
}

void PlaylistLivePanelModel::NextSong()
{
    if (mPlaylists != nullptr && mDisplayedSong < static_cast<std::int32_t>(mPlaylists->GetPlaylists().size()) - 1)
        SwitchToSong(mDisplayedSong + 1);
}

// Returns true for Up and Down even at either end of the list, where the selection does not move.
bool PlaylistLivePanelModel::KeyPressed(Key key, bool shift, bool ctrl, bool alt)
{
    if (mPlaylists == nullptr || shift || ctrl || alt || key == Key::Other)
        return false;
    if (key == Key::Up)
        mPlaylists->SelectPreviousItem();
    else
        mPlaylists->SelectNextItem();
    return true;
}

} // namespace Kestova::WrapperLib
