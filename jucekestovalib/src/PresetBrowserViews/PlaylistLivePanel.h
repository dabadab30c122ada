#pragma once

// The stage view of the songs ("liveplaylistpanel"): the column of song buttons
// (`PlaylistLiveItem`), which fills the entry column "Live Playlist Component" with the displayed
// song's entry buttons, the current entry lit and the cued one marked. A click on a song shows
// its entries; a click on an entry loads it; Up and Down step through the entries; the concert
// button "Stage Choose Concert Menu Button" opens the concerts menu. What it shows and does is
// the live panel model's; this component keeps the buttons in step with the model, hands it the
// clicks and keys, and offers its texts ("song-name-changed" and the others) and its steps
// ("next-song" and the others) as its own signals and slots. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistLivePanelModel.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistLiveItems.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib {

class ZoomableComponent;

class PlaylistLivePanel : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public WrapperLib::PlaylistController::IView,
                          public PlaylistLiveItemAttributes
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);

    static constexpr const char* kConcertButton = "Stage Choose Concert Menu Button";
    static constexpr const char* kLiveComponent = "Live Playlist Component";
    static constexpr const char* kSongViewport = "Playlist Live Viewport";
    // Shows the concerts menu and answers the chosen id (0: dismissed) at once. Without one the
    // menu opens at the concert button and its choice runs when it closes; tests put their own
    // in place.
    using MenuRunner = std::function<int(juce::PopupMenu& menu)>;
    static void SetMenuRunner(MenuRunner runner);

    PlaylistLivePanel(const std::string& name, WrapperLib::IPresetManager& presetManager);
    ~PlaylistLivePanel() override;

    // The saved concerts, the current one ticked ("ChooseConcert"); a choice other than the
    // current concert switches to it, asking first to save the current one's changes.
    juce::PopupMenu BuildConcertMenu(std::vector<std::string>& names);
    void ShowConcertMenu();
    void ChooseConcert(const std::string& name);

    WrapperLib::PlaylistLivePanelModel& GetModel() { return *mModel; }
    int GetSongItemCount() const { return static_cast<int>(mSongItems.size()); }
    PlaylistLiveItem* GetSongItem(int index) const;
    PlaylistLiveComponent* GetLiveComponent() const { return mLiveComponent; }

    // Finds the song viewport, the entry column and the concert button; throws CException naming
    // the one the editor lacks.
    void InitAfterAllGUILoaded() override;
    void UpdateLayout() override;
    void paintOverChildren(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void ShowingChanged(bool showing) override;

    // ---- ISmartComponentListener: the song, entry and concert buttons ---------------------------
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // ---- PlaylistController::IView: the model has changed (or will once its posted work ran) ----
    void OnControllerGone() override { mPlaylists = nullptr; }
    void OnPlaylistsChanged() override { Refresh(); }
    void OnCurrentItemChanged(std::int32_t) override { Refresh(); }
    void ShowItem(std::int32_t) override;
    void OnItemCued(std::int32_t) override { Refresh(); }

private:
    void Refresh();
    // The buttons brought in line with the model: rebuilt when the songs or the displayed song's
    // entries changed, otherwise only lit, marked and sized again.
    void Sync();
    void RebuildSongItems();
    void ApplyStates();
    void SizeToSongItems();
    void StopListeningToEntries();
    static void ScrollIntoView(ZoomableComponent* viewport, const juce::Component& button);
    // "previous-preset", "next-preset", "previous-song", "next-song".
    void Step(bool back, bool song);

    WrapperLib::PlaylistController* mPlaylists = nullptr;
    WrapperLib::IPresetManager& mPresetManager;
    std::unique_ptr<WrapperLib::PlaylistLivePanelModel> mModel;
    ZoomableComponent* mSongViewport = nullptr;
    DeclarativeUI::SmartComponent* mConcertButton = nullptr;
    PlaylistLiveComponent* mLiveComponent = nullptr;
    std::vector<std::unique_ptr<PlaylistLiveItem>> mSongItems;
    // Set once the editor is built (the item look read, the neighbours found); the buttons wait for it.
    bool mReady = false;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Kestova::JuceKestovaLib
