#pragma once

// The pieces of the stage view: the look both of its columns give their buttons
// (`PlaylistLiveItemAttributes`), the song button (`PlaylistLiveItem`), the entry button
// (`PresetLiveComponent`) and the entry column of the displayed song (`PlaylistLiveComponent`,
// "liveplaylistcomponent"), which the stage panel finds by name and fills. Message thread only.

#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class ZoomableComponent;

class PlaylistLiveItemAttributes
{
public:
    // Absent colours and numbers keep their values; a number that is not one is logged and kept.
    void ReadAttributes(const XmlNode* element, DeclarativeUI::BuilderContext& context);
    // The item look on one button at the editor's scale: state text colours, hover colour, lit
    // background, text at the left and vertically centred after the scaled text offset.
    void ApplyTo(Button& button, float scale) const;
    // One button's height in pixels at that scale.
    int ItemHeight(float scale) const { return static_cast<int>(scale * static_cast<float>(mItemHeight)); }

    juce::Colour mTextColourActive{0u}, mTextColourInactive{0u}, mBackgroundActive{0u}, mHoverColour{0u};
    // "button-color": the unlit face of the buttons (transparent by default).
    juce::Colour mButtonColour{0u};
    std::int32_t mItemHeight = 60;
    std::int32_t mTextX = 0;
};

// A song button of the stage panel: a button without behaviour of its own.
class PlaylistLiveItem : public Button
{
public:
    explicit PlaylistLiveItem(const std::string& name) : Button(name, false) {}
};

// An entry button of the stage view's entry column: loads its entry when clicked (the panel does).
class PresetLiveComponent : public Button
{
public:
    PresetLiveComponent(const std::string& name, std::int32_t song, std::int32_t position)
        : Button(name, false), mSong(song), mPosition(position)
    {
    }
    std::int32_t GetSong() const { return mSong; }
    std::int32_t GetPosition() const { return mPosition; }

private:
    std::int32_t mSong;
    std::int32_t mPosition;
};

class PlaylistLiveComponent : public DeclarativeUI::SmartComponent, public PlaylistLiveItemAttributes
{
public:
    static std::unique_ptr<PlaylistLiveComponent> Create(XmlNode* element, const std::string& name,
                                                         DeclarativeUI::BuilderContext& context);

    static constexpr const char* kViewportName = "Playlist Content Viewport";

    explicit PlaylistLiveComponent(const std::string& name);
    ~PlaylistLiveComponent() override;

    // Finds the scrolling view around the column; throws CException when the editor has none.
    void InitAfterAllGUILoaded() override;
    void UpdateLayout() override;
    void paintOverChildren(juce::Graphics& g) override;

    // One button per entry with a name and a file (their positions still count), all unlit.
    void SetSong(const std::string& name, std::int32_t index,
                 const std::vector<WrapperLib::PlaylistController::PlaylistEntry>& entries);

    const std::string& GetSongName() const { return mSongName; }
    std::int32_t GetSongIndex() const { return mSongIndex; }
    int GetEntryButtonCount() const { return static_cast<int>(mButtons.size()); }
    PresetLiveComponent* GetEntryButton(int index) const;
    ZoomableComponent* GetViewport() const { return mViewport; }

private:
    // The stacked buttons' height, or 1 pixel and hidden without any.
    void SizeToButtons();

    std::string mSongName;
    std::int32_t mSongIndex = -1;
    std::vector<WrapperLib::PlaylistController::PlaylistEntry> mEntries;
    std::vector<std::unique_ptr<PresetLiveComponent>> mButtons;
    ZoomableComponent* mViewport = nullptr;
};

// Lays the column's `buttons` out stacked from y 0 across its width, one item height each at the
// editor's scale, with the font at 0.44 of that height; then sizes the column to them, or to 1
// pixel across its parent and hidden without any.
template <typename ButtonList>
void LayOutLiveColumn(DeclarativeUI::SmartComponent& column, const ButtonList& buttons,
                      const PlaylistLiveItemAttributes& look)
{
    const float scale = column.GetScale();
    const int height = look.ItemHeight(scale);
    juce::Font sized = column.GetFont();
    sized.setHeight(static_cast<float>(height) * 0.44f);
    int y = 0;
    for (const auto& button : buttons) {
        button->setBounds(0, y, column.getWidth(), height);
        button->SetFont(sized);
        button->SetTextX(static_cast<std::int32_t>(static_cast<float>(look.mTextX) * scale));
        button->UpdateLayout();
        y += height;
    }
    if (y > 0) {
        if (column.getHeight() != y)
            column.setSize(column.getWidth(), y);
        if (!column.isVisible())
            column.setVisible(true);
    } else {
        const juce::Component* parent = column.getParentComponent();
        const int width = parent != nullptr ? parent->getWidth() : column.getWidth();
        if (column.getHeight() != 1 || column.getWidth() != width)
            column.setSize(width, 1);
        // Setting the visibility tells the column's listeners even when it does not change.
        if (column.isVisible())
            column.setVisible(false);
    }
    column.repaint();
}

// A hairline in `colour` under every button but the last, so that stacked unlit buttons read apart.
template <typename ButtonList>
void PaintLiveSeparators(juce::Graphics& g, const ButtonList& buttons, juce::Colour colour)
{
    g.setColour(colour);
    for (std::size_t i = 0; i + 1 < buttons.size(); ++i)
        g.fillRect(buttons[i]->getX(), buttons[i]->getBottom() - 1, buttons[i]->getWidth(), 1);
}

} // namespace Kestova::JuceKestovaLib
