#pragma once

// What the live (stage) playlist panel shows and does, without its widgets: a column of song
// buttons, the entry buttons of the displayed song with the current entry lit and the cued one
// marked, the texts it publishes through its named signals, and its slots, keys and clicks. The
// panel's widgets draw this model and forward their clicks and keys to it.
//
// Threads: message thread only. Switching the displayed song after a selection, or after a click
// on a song, is posted so it runs once the controller's selection has finished.

#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class IPresetManager;

class PlaylistLivePanelModel : public JuceKestovaLib::DeclarativeUI::Signals,
                               public JuceKestovaLib::DeclarativeUI::Slots,
                               public PlaylistController::IView
{
public:
    // How an entry button's background is drawn.
    enum class Background
    {
        Unlit,
        Lit,
        CuedLit,   // the cued entry when lit: the active background colour
        CuedUnlit, // the cued entry when unlit: the hover colour
    };

    struct SongButton
    {
        std::string mName;
        bool mLit = false;
    };

    struct EntryButton
    {
        std::string mName;
        std::int32_t mSong = -1;
        std::int32_t mPosition = 0;
        bool mLit = false;
        Background mBackground = Background::Unlit;
    };

    enum class Key
    {
        Up,
        Down,
        Other,
    };

    using Poster = std::function<void(std::function<void()>)>;

    // Throws std::runtime_error "The preset Browser Controller hasn't been created yet" when
    // the manager has no browser. `post` defers work to the message thread (by default JUCE's
    // message queue). The model registers with the browser's playlist controller as one of its
    // views; it must not outlive that controller (the panel is rebuilt with the editor).
    PlaylistLivePanelModel(IPresetManager& presetManager, Poster post = {});
    ~PlaylistLivePanelModel() override;

    // ---- PlaylistController::IView -------------------------------------------------------------
    void OnControllerGone() override { mPlaylists = nullptr; }
    void OnPlaylistsChanged() override;
    void OnCurrentItemChanged(std::int32_t item) override;
    void ShowItem(std::int32_t item) override;
    void OnItemCued(std::int32_t item) override;

    // ---- Input ---------------------------------------------------------------------------------
    void ClickSong(std::int32_t songButton);
    void ClickEntry(std::int32_t entryButton);
    void PreviousSong();
    void NextSong();
    // Up and Down without modifiers step through the entries; true when the key was used.
    bool KeyPressed(Key key, bool shift, bool ctrl, bool alt);

    // ---- What the panel draws ----------------------------------------------------------------
    std::int32_t GetDisplayedSong() const { return mDisplayedSong; }
    const std::vector<SongButton>& GetSongButtons() const { return mSongButtons; }
    const std::vector<EntryButton>& GetEntryButtons() const { return mEntryButtons; }
    const std::string& GetDisplayedSongName() const { return mDisplayedSongName; }
    // Hidden (one pixel high) when there is no song, resp. no entry in the displayed song.
    bool IsSongColumnVisible() const { return !mSongButtons.empty(); }
    bool IsEntryColumnVisible() const { return !mEntryButtons.empty(); }
    // The buttons the columns were last asked to scroll into sight (-1: none asked).
    std::int32_t GetSongScrollTarget() const { return mSongScrollTarget; }
    std::int32_t GetEntryScrollTarget() const { return mEntryScrollTarget; }

    // The five text signals, as the GUI XML connects them.
    using TextSignal = JuceKestovaLib::DeclarativeUI::Signal<void(const std::string&)>;
    TextSignal mSongNameChanged;
    TextSignal mSongNotesChanged;
    TextSignal mPresetNameChanged;
    TextSignal mPresetCommentsChanged;
    TextSignal mSongPresetNameChanged;

private:
    // (song, position in the song; -1 for a header) of a flat item.
    std::pair<std::int32_t, std::int32_t> SongAndPosition(std::int32_t item) const;
    void SwitchToSong(std::int32_t song);

    IPresetManager& mPresetManager;
    PlaylistController* mPlaylists = nullptr;
    Poster mPost;
    std::int32_t mDisplayedSong = 0;
    std::string mDisplayedSongName;
    std::vector<SongButton> mSongButtons;
    std::vector<EntryButton> mEntryButtons;
    std::int32_t mSongScrollTarget = -1;
    std::int32_t mEntryScrollTarget = -1;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Kestova::WrapperLib
