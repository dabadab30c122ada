#pragma once

// The stage view of the songs ("liveplaylistpanel"): a column of large song buttons at the left
// and the displayed song's presets as large buttons at the right, the current preset lit and the
// cued one marked. A click on a song shows its presets; a click on a preset loads it; Up and Down
// step through the presets. What it shows and does is the live panel model's; this component
// draws the model, hands it the clicks and keys, and offers its texts ("song-name-changed" and
// the others) and its steps ("next-song" and the others) as its own signals and slots. Message
// thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistLivePanelModel.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib {

class PlaylistLivePanel : public DeclarativeUI::SmartComponent, public WrapperLib::PlaylistController::IView
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);

    static constexpr const char* kConcertButton = "Stage Choose Concert Menu Button";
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
    // Where the song button `index` and the preset button `index` are drawn (empty when none).
    juce::Rectangle<int> SongButtonBounds(int index) const;
    juce::Rectangle<int> EntryButtonBounds(int index) const;
    void SetColours(juce::Colour button, juce::Colour lit, juce::Colour cued, juce::Colour text, juce::Colour litText);

    void PaintContent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void ShowingChanged(bool showing) override;

    // ---- PlaylistController::IView: the model has changed (or will once its posted work ran) ----
    void OnControllerGone() override { mPlaylists = nullptr; }
    void OnPlaylistsChanged() override { Refresh(); }
    void OnCurrentItemChanged(std::int32_t) override { Refresh(); }
    void ShowItem(std::int32_t) override { Refresh(); }
    void OnItemCued(std::int32_t) override { Refresh(); }

private:
    void Refresh();
    // "previous-preset", "next-preset", "previous-song", "next-song".
    void Step(bool back, bool song);

    WrapperLib::PlaylistController* mPlaylists = nullptr;
    WrapperLib::IPresetManager& mPresetManager;
    std::unique_ptr<WrapperLib::PlaylistLivePanelModel> mModel;
    juce::Colour mButton{0xFF20252Bu}, mLit{0xFF1F8A80u}, mCued{0xFF2C3A40u}, mText{0xFFB8C0C8u},
        mLitText{0xFFFFFFFFu};
    // "item-height": a preset button's height; a song button is two thirds of it (at least 24).
    int mItemHeight = 64;
    // "item-text-x-pos": where a song button's name starts.
    int mTextX = 6;
    int SongHeight() const { return std::max(24, mItemHeight * 2 / 3); }
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Kestova::JuceKestovaLib
