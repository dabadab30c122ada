#pragma once

// The store's page in the editor: pack lists of tiles ("purchasablepacksfilter"), the pack page
// ("pack-info-viewer") and the store's preset list ("storeresultlist") with its column header above it
// ("storeresultlistheader"), all held by the store's top widget ("soundstore", SoundStore.h). Every widget draws
// itself and turns pointer events into controller calls; what it shows of a pack comes from
// StoreViewModel. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/SoundStore/SoundStoreController.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class WidgetFactory;
}

namespace Kestova::SoundStore {

// Colours of the store's widgets (from their GUI XML attributes).
struct StorePalette
{
    juce::Colour tile{0xff24282du}, text{0xffe8eaedu}, dim{0xff8a9099u}, accent{0xff2ec4b6u},
        button{0xff33383fu}, buttonText{0xff101214u};
};

// A pack's picture from a PNG file of at most 4 MB and 2048 pixels a side, checked whole before it
// is decoded (PackPicture.cpp). A file that is not one logs one line (once per path) and gives a
// null image; the caller draws its placeholder.
juce::Image LoadPackPicture(const std::filesystem::path& path);
// The picture drawn for a pack without one: a gradient of the name's own hue and its initials.
void DrawPackPlaceholder(juce::Graphics& g, juce::Rectangle<float> area, const std::string& name);

class PurchasablePacksFilter;

// One pack in a list: picture, name, preset count, prices, baseline, the action button (its caption
// following the pack's state), the download's progress and the installed mark.
class PackTile : public juce::Component
{
public:
    PackTile(PurchasablePacksFilter& list, std::string name);
    const std::string& GetPackName() const { return mName; }
    // Reads the pack again (record, state, progress).
    void Update();
    // The action button's and the cart's remove button's places, in the tile; the download button
    // and the installed mark share the picture's top right corner.
    juce::Rectangle<int> ActionBounds() const;
    juce::Rectangle<int> DeleteBounds() const;
    juce::Rectangle<int> DownloadBounds() const;
    // The play symbol's square, centred on the picture; the symbol shows while the pointer is over
    // the tile (opaque white) and is fully transparent otherwise.
    juce::Rectangle<int> PlayBounds() const;
    std::int32_t GetProductId() const { return mRecord.productId; }
    const PackRecord& GetRecord() const { return mRecord; }
    std::int32_t GetState() const { return mState; }
    double GetProgress() const { return mProgress; }

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

private:
    PurchasablePacksFilter& mList;
    std::string mName;
    PackRecord mRecord;
    std::int32_t mState = -1;
    double mProgress = 0.0;
    bool mDownloading = false;
    bool mInstalled = false;
    bool mOwned = false;
    bool mHover = false;
    juce::Image mPicture;
    std::filesystem::path mPicturePath;
};

// One of the store's pack lists, as a grid of tiles.
class PurchasablePacksFilter : public JuceKestovaLib::DeclarativeUI::SmartComponent
{
public:
    enum ListKind : std::int32_t
    {
        kPromos = 0,
        kLatest = 1,
        kAll = 2,
        kLibrary = 3,
        kCart = 4,
    };
    // "promos", "latest", "all", "library" or "cart"; -1 for any other text.
    static std::int32_t ParseListKind(const std::string& text);

    PurchasablePacksFilter(const std::string& name, SoundStoreController& store, std::int32_t kind,
                           const StorePalette& palette, int tileWidth, int tileHeight);

    // The controller's names for this list; tiles made, kept or dropped to match.
    void Refresh();
    void UpdatePack(std::int32_t productId);
    PackTile* FindTile(const std::string& name) const;
    std::vector<std::string> GetNames() const;
    std::int32_t GetKind() const { return mKind; }
    SoundStoreController& Store() const { return mStore; }
    const StorePalette& Palette() const { return mPalette; }
    // A tile's body was clicked (the store view shows that pack's page).
    void SetPackChosenHandler(std::function<void(const std::string&)> handler) { mChosen = std::move(handler); }
    void ChoosePack(const std::string& name);
    // The first tile shown (the wheel moves the tiles a row or a column at a time).
    std::size_t GetFirstTile() const { return mFirstTile; }

    void resized() override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void Layout();
    // Tiles a row and rows the list has room for.
    int TilesPerRow() const;
    int VisibleRows() const;

    SoundStoreController& mStore;
    std::int32_t mKind;
    StorePalette mPalette;
    int mTileWidth, mTileHeight;
    std::vector<std::unique_ptr<PackTile>> mTiles;
    std::size_t mFirstTile = 0;
    std::function<void(const std::string&)> mChosen;
};

// The pack page: the current pack of the store in full, with its action button and progress.
class PackInfoViewer : public JuceKestovaLib::DeclarativeUI::SmartComponent, private juce::Timer
{
public:
    PackInfoViewer(const std::string& name, SoundStoreController& store, const StorePalette& palette);
    // The store's fonts ("STORE_FONT", "STORE_BOLD_FONT") and colours ("STORE_TEXT_COLOR",
    // "STORE_BRIGHT_TEXT_COLOR") as the GUI's constants give them, kept with the page for styled texts.
    struct TextStyles
    {
        std::map<std::string, std::string> fonts;
        std::map<std::string, juce::Colour> colours;
    };
    void SetTextStyles(TextStyles styles) { mStyles = std::move(styles); }
    const TextStyles& GetTextStyles() const { return mStyles; }
    // Reads the controller's current pack again.
    void Refresh();
    juce::Rectangle<int> ActionBounds() const;
    const std::string& GetCaption() const { return mCaption; }
    // Why the pack could not be installed, as the line beside its action says it (empty: none).
    const std::string& GetProblemText() const { return mProblem; }
    void SetProgress(double fraction);

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    // Whether the busy ring turns (only while the page shows a busy pack).
    bool IsSpinning() const { return isTimerRunning(); }

private:
    void timerCallback() override;
    void UpdateSpinner();
    SoundStoreController& mStore;
    StorePalette mPalette;
    TextStyles mStyles;
    PackRecord mPack;
    // The instruments' icons, one per instrument of the pack (invalid where it has none).
    std::vector<juce::Image> mInstrumentIcons;
    std::vector<std::filesystem::path> mInstrumentIconPaths;
    float mSpinAngle = 0.0f;
    std::string mCaption;
    std::string mProblem;
    bool mActionVisible = false, mActionEnabled = false, mBusy = false;
    double mProgress = 0.0;
    juce::Image mPicture;
    std::filesystem::path mPicturePath;
};

// The presets of the current pack in four columns (their titles are the header's), rows that may
// not be played drawn dimmed and deaf to clicks, a click or a double click on a row playing its
// preset.
class StoreResultList : public JuceKestovaLib::DeclarativeUI::SmartComponent
{
public:
    StoreResultList(const std::string& name, SoundStoreController& store, const StorePalette& palette, int rowHeight);
    // The rows changed: scroll and selection go back to the top.
    void RowsChanged();
    std::int64_t GetSelectedRow() const { return mSelected; }
    // The keyboard's cursor (next/previous step it; -1: none). A click moves it too.
    std::int64_t GetCurrentRow() const { return mCurrent; }
    void SetCurrentRow(std::int64_t row);
    // The row becomes the selected one without being played.
    void SelectRow(std::int64_t row);
    // The row under a point of the list, -1 for none.
    std::int64_t RowAt(juce::Point<int> point) const;
    // Scrolls so that the row is in view.
    void ShowRow(std::int64_t row);
    // Selects the row; a row that may be played is played. False for a row that may not.
    bool ClickRow(std::int64_t row);
    // The store takes the row (its first, or one it points at): it becomes the selection and its
    // comment shows whether or not it may be played; only a row that may be is played.
    bool TakeRow(std::int64_t row);
    // Told of the row under the pointer (-1 when it leaves the rows) and of a row clicked.
    void SetRowListener(std::function<void(std::int64_t hovered, bool clicked)> listener)
    {
        mRowListener = std::move(listener);
    }
    std::int64_t GetHoveredRow() const { return mHovered; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

private:
    int RowHeight() const;
    void SetHovered(std::int64_t row);
    SoundStoreController& mStore;
    std::function<void(std::int64_t, bool)> mRowListener;
    std::int64_t mHovered = -1;
    StorePalette mPalette;
    int mRowHeight;
    std::int64_t mSelected = -1;
    std::int64_t mCurrent = -1;
    int mFirstRow = 0;
};

// The titles of the preset list's four columns, above the list: a click on a title sorts the rows
// by that column, a second click on the sort column turns the order. The sort column's title is
// marked with the order's arrow.
class StoreResultListHeader : public JuceKestovaLib::DeclarativeUI::SmartComponent
{
public:
    StoreResultListHeader(const std::string& name, SoundStoreController& store, const StorePalette& palette);
    // The column under a point of the header, -1 for none.
    std::int32_t ColumnAt(juce::Point<int> point) const;
    // Sort by `column`: ascending, or the other way round when it is the sort column already.
    void ClickColumn(std::int32_t column);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

private:
    SoundStoreController& mStore;
    StorePalette mPalette;
};

void RegisterSoundStoreCreators(JuceKestovaLib::DeclarativeUI::WidgetFactory& factory);

} // namespace Kestova::SoundStore
