/*
 * Draws the sound store's screens and turns clicks into calls on a shared SoundStoreController.
 * The controller owns the pack lists, pack states and result rows; the views keep a snapshot for
 * drawing, while captions, prices and cell texts come from StoreViewModel. A pack list builds one
 * tile per name on Refresh, and both it and the pack page show nothing of a pack until that first
 * call. The preset list holds only row numbers into the controller's results, so RowsChanged has
 * to follow each change of those results. Its header shares the column widths and sets the sort
 * order. The creators at the end build these views from GUI elements, or an empty frame where no
 * store is found.
 */
#include "jucekestovalib/src/SoundStore/StoreViews.h"

#include "jucekestovalib/src/SoundStore/SoundStore.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/SoundStore/StoreViewModel.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/widgets/TextBox.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <system_error>

namespace Kestova::SoundStore {

namespace fs = std::filesystem;
using JuceKestovaLib::DeclarativeUI::SmartComponent;

namespace {

// Heights are in pixels that the caller has already scaled; nothing is scaled here.
juce::Font StoreFont(float height, bool bold = false)
{
    return juce::Font("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain);
}

// The shared folder the store's pictures must lie in: beside the preset library.
fs::path SharedFolder(SoundStoreController& store)
{
    return store.Installer().Folders().shared;
}

// Merges the pack state with the store's own records. A pack counts as installed when either
// source says so, and a purchase whose confirmation failed still counts as pending, so the price
// texts treat it like one in progress.
PackStanding StandingOf(SoundStoreController& store, std::int32_t productId, std::int32_t state)
{
    PackStanding standing;
    standing.installed = state == kPackInstalled || store.IsPackInstalled(productId);
    standing.owned = store.IsPackOwned(productId);
    standing.pending = state == kPackPending || state == kPackConfirmFailed;
    return standing;
}

// A disabled button keeps its shape and caption but takes the dim pair of colours. A caption wider
// than the area ends in an ellipsis.
void DrawButton(juce::Graphics& g, juce::Rectangle<int> area, const std::string& caption, bool enabled,
                const StorePalette& palette, float fontHeight)
{
    g.setColour(enabled ? palette.accent : palette.button);
    g.fillRoundedRectangle(area.toFloat(), 4.0f);
    g.setColour(enabled ? palette.buttonText : palette.dim);
    g.setFont(StoreFont(fontHeight, true));
    g.drawText(caption, area, juce::Justification::centred, true);
}

// The fraction is clamped, so a value outside 0 to 1 cannot draw past the track. A track 160 wide
// at 0.4 is filled for 64 pixels; at 0 it still shows 2 pixels, so that a download that has just
// begun is seen.
void DrawProgress(juce::Graphics& g, juce::Rectangle<int> area, double fraction, const StorePalette& palette)
{
    g.setColour(palette.button);
    g.fillRoundedRectangle(area.toFloat(), 2.0f);
    g.setColour(palette.accent);
    const int filled = static_cast<int>(std::lround(area.getWidth() * std::clamp(fraction, 0.0, 1.0)));
    g.fillRoundedRectangle(area.withWidth(std::max(filled, 2)).toFloat(), 2.0f);
}

// The fallback is used only when the element or the attribute is absent; a value that is present
// goes to ResolveColour as it stands. The text is built from pointer and length, so it does not
// rely on a terminating null.
juce::Colour AttributeColour(XmlNode* element, const char* name, JuceKestovaLib::DeclarativeUI::BuilderContext& context,
                             juce::Colour fallback)
{
    const XmlAttribute* attribute = element != nullptr ? element->first_attribute(name) : nullptr;
    if (attribute == nullptr)
        return fallback;
    return JuceKestovaLib::KColour::ResolveColour(context, std::string(attribute->value(), attribute->value_size()));
}

// Starts from the defaults of StorePalette and passes each one as its own fallback, so an element
// needs to name only the colours it changes.
StorePalette ReadPalette(XmlNode* element, JuceKestovaLib::DeclarativeUI::BuilderContext& context)
{
    StorePalette palette;
    palette.tile = AttributeColour(element, "tile-color", context, palette.tile);
    palette.text = AttributeColour(element, "text-color", context, palette.text);
    palette.dim = AttributeColour(element, "dim-color", context, palette.dim);
    palette.accent = AttributeColour(element, "accent-color", context, palette.accent);
    palette.button = AttributeColour(element, "button-color", context, palette.button);
    palette.buttonText = AttributeColour(element, "button-text-color", context, palette.buttonText);
    return palette;
}

// The preset manager's store; null (logged) when its browser is no store: the editor is still
// built, the store's place holds a frame.
SoundStoreController* FindStore(JuceKestovaLib::DeclarativeUI::WidgetRequest& r, const char* widget)
{
    WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
    // These two cases answer null without a log line: a builder with no preset manager, and any
    // slot other than the first. Only a manager whose browser has another type is worth the
    // message below.
    if (manager == nullptr || r.context.mSlotIndex != 0)
        return nullptr;
    auto* store = dynamic_cast<SoundStoreController*>(manager->GetBrowserController());
    if (store == nullptr)
        LogWarning("gui", std::string("Can't use ") + widget + " if there's no SoundStoreController ! (" +
                              r.componentName + " is an empty frame)\n");
    return store;
}

// A picture kept with the path it came from; read again only when the path changes.
void UpdatePicture(const fs::path& path, fs::path& current, juce::Image& picture)
{
    // Updates come often while a pack downloads, and this test spares them the file access. The
    // path is noted before loading, so an image that turns out invalid is kept too and not tried
    // again at every update; the paint methods then draw the placeholder.
    if (path == current)
        return;
    current = path;
    picture = path.empty() ? juce::Image() : LoadPackPicture(path);
}

} // namespace

// Gives a pack without a picture a look that stays the same from run to run: the colours depend
// only on the name's bytes, and up to two initials are written over them.
void DrawPackPlaceholder(juce::Graphics& g, juce::Rectangle<float> area, const std::string& name)
{
    // A 32-bit FNV-1a hash, which relies on unsigned wrap-around. The cast to an unsigned byte
    // keeps the result the same whether char is signed or not.
    std::uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    const float hue = static_cast<float>(hash % 360u) / 360.0f;
    // The second hue is 0.12 further round the colour circle. fmod brings it back below 1: a hue
    // of 0.95 pairs with 0.07.
    g.setGradientFill(juce::ColourGradient(juce::Colour::fromHSV(hue, 0.55f, 0.55f, 1.0f), area.getTopLeft(),
                                           juce::Colour::fromHSV(std::fmod(hue + 0.12f, 1.0f), 0.6f, 0.25f, 1.0f),
                                           area.getBottomRight(), false));
    g.fillRoundedRectangle(area, 4.0f);
    std::string initials;
    bool start = true;
    // Only the first character after a space can become an initial. "Deep Blue Sea" gives "DB",
    // and "(Live) Set" gives "S", because the bracket uses up the first word's turn.
    for (const char c : name) {
        if (c == ' ') {
            start = true;
        } else if (start) {
            if (std::isalnum(static_cast<unsigned char>(c)) != 0 && initials.size() < 2)
                initials += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            start = false;
        }
    }
    g.setColour(juce::Colours::white.withAlpha(0.85f));
    g.setFont(StoreFont(area.getHeight() * 0.38f, true));
    g.drawText(initials, area, juce::Justification::centred, false);
}

// ---- Tiles ---------------------------------------------------------------------------------------

PackTile::PackTile(PurchasablePacksFilter& list, std::string name) : mList(list), mName(std::move(name))
{
    // Update looks the pack up by mName, which is also the key by which the list finds this tile
    // again, so the name stays fixed for the tile's life.
    setName(mName);
    Update();
}

// Takes a fresh snapshot of the pack from the store. paint and mouseUp both work from these
// members, so a click is judged by the state that was drawn. The record has to be read first,
// because its product id is the key for all the other questions.
void PackTile::Update()
{
    SoundStoreController& store = mList.Store();
    mRecord = store.GetPackInfo(mName);
    mState = store.GetPackState(mRecord.productId);
    mDownloading = store.IsDownloadActive(mRecord.productId);
    mProgress = store.GetDownloadProgress(mRecord.productId);
    mInstalled = store.IsPackInstalled(mRecord.productId);
    mOwned = store.IsPackOwned(mRecord.productId);
    UpdatePicture(PackIconPath(mRecord, SharedFolder(store)), mPicturePath, mPicture);
    repaint();
}

// Shared by paint and mouseUp, so the button reacts exactly where it is drawn. A tile of 200 by
// 240 has it at 112, 206 with a size of 80 by 26.
juce::Rectangle<int> PackTile::ActionBounds() const
{
    const int w = getWidth(), h = getHeight();
    const int bw = std::max(40, w * 2 / 5), bh = std::max(16, h / 9);
    return {w - bw - 8, h - bh - 8, bw, bh};
}

// The picture rectangle is worked out here as in paint and PlayBounds; the three must stay alike,
// or the corner mark leaves the picture. At 200 by 240 the area is 122, 14 with 64 by 16.
juce::Rectangle<int> PackTile::DownloadBounds() const
{
    const auto picture = juce::Rectangle<int>(8, 8, getWidth() - 16, getHeight() / 2 - 8);
    return {picture.getRight() - 70, picture.getY() + 6, 64, 16};
}

// A square in the middle of the picture, two fifths of its shorter side: a picture of 184 by 112
// gives a side of 44.
juce::Rectangle<int> PackTile::PlayBounds() const
{
    const auto picture = juce::Rectangle<int>(8, 8, getWidth() - 16, getHeight() / 2 - 8);
    const int side = std::max(12, std::min(picture.getWidth(), picture.getHeight()) * 2 / 5);
    return picture.withSizeKeepingCentre(side, side);
}

// The cart's removal cross in the top right corner. At 200 by 240 it starts at 170, 6 with a side
// of 24 and so overlaps the download corner; mouseUp tests it first for that reason.
juce::Rectangle<int> PackTile::DeleteBounds() const
{
    const int side = std::max(14, getHeight() / 10);
    return {getWidth() - side - 6, 6, side, side};
}

// Paints back to front: background, picture, progress and corner mark, play symbol, texts, prices,
// action and, in a cart, the removal cross on top of the picture.
void PackTile::paint(juce::Graphics& g)
{
    const StorePalette& palette = mList.Palette();
    const float h = static_cast<float>(getHeight());
    g.setColour(mHover ? palette.tile.brighter(0.12f) : palette.tile);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 6.0f);
    // The picture fills the tile's upper half.
    const auto picture = juce::Rectangle<int>(8, 8, getWidth() - 16, getHeight() / 2 - 8);
    if (mPicture.isValid())
        g.drawImage(mPicture, picture.toFloat(), juce::RectanglePlacement::centred);
    else
        DrawPackPlaceholder(g, picture.toFloat(), mName);
    // A fraction strictly between 0 and 1 shows the bar even when no download is active, so one
    // that stopped half way stays visible. An active download shows it from 0 on.
    if (mDownloading || (mProgress > 0.0 && mProgress < 1.0))
        DrawProgress(g, {picture.getX() + 8, picture.getBottom() - 10, picture.getWidth() - 16, 5}, mProgress, palette);
    // The download button while the pack downloads (on, disabled), the installed mark, or the
    // download button of a pack owned but not installed (off, enabled).
    const juce::Rectangle<int> corner = DownloadBounds();
    const DownloadLook download = TileDownload(mDownloading, mInstalled, mOwned);
    g.setFont(StoreFont(10.0f, true));
    if (download.installedMark) {
        g.setColour(palette.accent);
        g.fillRoundedRectangle(corner.toFloat(), 3.0f);
        g.setColour(palette.buttonText);
        g.drawText("INSTALLED", corner, juce::Justification::centred, false);
    } else if (download.button) {
        // Enabled: the accent darkened, so that it never reads as the installed mark.
        g.setColour(download.enabled ? palette.accent.withMultipliedBrightness(0.55f) : palette.button);
        g.fillRoundedRectangle(corner.toFloat(), 3.0f);
        g.setColour(download.enabled ? palette.buttonText : palette.dim);
        g.drawText("DOWNLOAD", corner, juce::Justification::centred, false);
    }
    // The play symbol: a right-pointing triangle, opaque white under the pointer, transparent white
    // (alpha 0) otherwise.
    {
        const auto play = PlayBounds().toFloat();
        // A dark disc under the symbol keeps it readable over the picture's own lettering.
        if (mHover) {
            g.setColour(juce::Colours::black.withAlpha(0.45f));
            g.fillEllipse(play.expanded(play.getWidth() * 0.35f));
        }
        juce::Path triangle;
        triangle.addTriangle(play.getX() + play.getWidth() * 0.15f, play.getY(), play.getX() + play.getWidth() * 0.15f,
                             play.getBottom(), play.getRight() - play.getWidth() * 0.05f, play.getCentreY());
        g.setColour(juce::Colours::white.withAlpha(mHover ? 1.0f : 0.0f));
        g.fillPath(triangle);
    }
    // y walks down the text lines, each a share of the tile's height. At a height of 240 the lines
    // start at 126, 149 and 167 and end at 183, above the action row at 206.
    int y = picture.getBottom() + 6;
    const int textW = getWidth() - 16;
    g.setColour(palette.text);
    g.setFont(StoreFont(std::max(11.0f, h * 0.075f), true));
    g.drawText(mName, 8, y, textW, static_cast<int>(h * 0.09f), juce::Justification::centredLeft, true);
    y += static_cast<int>(h * 0.09f) + 2;
    g.setColour(palette.dim);
    g.setFont(StoreFont(std::max(10.0f, h * 0.06f)));
    g.drawText(mRecord.baseline, 8, y, textW, static_cast<int>(h * 0.07f), juce::Justification::centredLeft, true);
    y += static_cast<int>(h * 0.07f) + 2;
    g.drawText(TileCountText(mRecord.presetCount), 8, y, textW, static_cast<int>(h * 0.07f),
               juce::Justification::centredLeft, true);
    // Prices at the bottom left, the action at the bottom right.
    const juce::Rectangle<int> action = ActionBounds();
    // The regular price comes first and px moves on by its width, so the price to pay stands to
    // its right. Either text may be empty; without a regular price the other starts at the left
    // edge.
    const PriceTexts prices = TilePrices(mRecord, StandingOf(mList.Store(), mRecord.productId, mState));
    const juce::Font priceFont = StoreFont(std::max(11.0f, h * 0.07f), true);
    g.setFont(priceFont);
    int px = 8;
    if (!prices.regular.empty()) {
        g.setColour(prices.struck ? palette.dim : palette.text);
        const int width = priceFont.getStringWidth(prices.regular) + 2;
        g.drawText(prices.regular, px, action.getY(), width, action.getHeight(), juce::Justification::centredLeft, false);
        if (prices.struck)
            g.drawLine(static_cast<float>(px), static_cast<float>(action.getCentreY()), static_cast<float>(px + width),
                       static_cast<float>(action.getCentreY()), 1.0f);
        px += width + 8;
    }
    if (!prices.current.empty()) {
        g.setColour(palette.accent);
        // The width ends where the action button begins, so a long price is shortened instead of
        // running under it.
        g.drawText(prices.current, px, action.getY(), action.getX() - px, action.getHeight(),
                   juce::Justification::centredLeft, true);
    }
    // Busy takes precedence over the button. This ring stands still, because a tile has no timer;
    // only the pack page turns its ring.
    const ActionLook look = TileAction(mState);
    if (look.busy) {
        g.setColour(palette.accent);
        g.drawEllipse(action.withSizeKeepingCentre(action.getHeight(), action.getHeight()).toFloat().reduced(2.0f),
                      2.0f);
    } else if (look.visible) {
        DrawButton(g, action, look.caption, look.enabled, palette, std::max(10.0f, h * 0.06f));
    }
    if (mList.GetKind() == PurchasablePacksFilter::kCart) {
        const auto cross = DeleteBounds().toFloat().reduced(3.0f);
        g.setColour(palette.dim);
        g.drawLine(cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 2.0f);
        g.drawLine(cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), 2.0f);
    }
}

// Tests the areas from the most special to the most general and lets the first hit take the click:
// removal cross, download button, action button, then the tile as a whole.
void PackTile::mouseUp(const juce::MouseEvent& e)
{
    // On release JUCE still reports the button that was held, so this keeps left clicks only. A
    // press that turned into a drag does not count.
    if (!e.mouseWasClicked() || !e.mods.isLeftButtonDown())
        return;
    SoundStoreController& store = mList.Store();
    if (mList.GetKind() == PurchasablePacksFilter::kCart && DeleteBounds().contains(e.getPosition())) {
        // Product id 0 stands for no known pack. The click is still used up, so it does not choose
        // the pack by accident.
        if (mRecord.productId != 0)
            store.RemoveFromCart({mRecord.productId});
        return;
    }
    // Only an enabled download button takes the click. On the installed mark, or while the pack
    // downloads, the click goes on to the tests below and in the end chooses the pack.
    if (TileDownload(mDownloading, mInstalled, mOwned).enabled && DownloadBounds().contains(e.getPosition())) {
        // Installing may rebuild the list (and this tile): the name and the id are kept first.
        const std::string name = mName;
        const std::int32_t productId = mRecord.productId;
        store.InstallPack(productId, name);
        return;
    }
    // The area takes the click even when the button is hidden, busy or disabled, so a click on a
    // button that is out of use does not choose the pack.
    if (ActionBounds().contains(e.getPosition())) {
        const ActionLook look = TileAction(mState);
        if (look.visible && look.enabled) {
            // The controller may rebuild the list (and this tile) while it acts: the name is kept first.
            const std::string name = mName;
            store.OnPackAction(name);
        }
        return;
    }
    // The rest of the tile, the play symbol included, chooses the pack.
    mList.ChoosePack(mName);
}

void PackTile::mouseEnter(const juce::MouseEvent&)
{
    mHover = true;
    repaint();
}

void PackTile::mouseExit(const juce::MouseEvent&)
{
    mHover = false;
    repaint();
}

// ---- Pack lists ----------------------------------------------------------------------------------

std::int32_t PurchasablePacksFilter::ParseListKind(const std::string& text)
{
    // The position in this array is the number answered, so the order must match the list kinds
    // that Refresh switches on. The comparison is exact: "Promos" or an empty text gives -1.
    static const char* const kNames[] = {"promos", "latest", "all", "library", "cart"};
    for (std::int32_t kind = 0; kind < 5; ++kind)
        if (text == kNames[kind])
            return kind;
    return -1;
}

PurchasablePacksFilter::PurchasablePacksFilter(const std::string& name, SoundStoreController& store, std::int32_t kind,
                                               const StorePalette& palette, int tileWidth, int tileHeight)
    : SmartComponent(name), mStore(store), mKind(kind), mPalette(palette), mTileWidth(std::max(40, tileWidth)),
      mTileHeight(std::max(40, tileHeight))
{
}

// Brings the tiles in line with the store's list while keeping those whose pack is still in it. A
// kept tile holds on to its loaded picture and hover state, and the scroll position stays as far
// as Layout allows.
void PurchasablePacksFilter::Refresh()
{
    const std::vector<std::string>* names = nullptr;
    switch (mKind) {
    case kPromos:
        names = &mStore.GetPromosList();
        break;
    case kLatest:
        names = &mStore.GetLatestList();
        break;
    case kAll:
        names = &mStore.GetAllPacksList();
        break;
    case kLibrary:
        names = &mStore.GetLibraryList();
        break;
    default:
        names = &mStore.GetCartList();
        break;
    }
    // A copy: the controller reads its lists again while tiles act.
    const std::vector<std::string> wanted = *names;
    std::vector<std::unique_ptr<PackTile>> tiles;
    for (const std::string& name : wanted) {
        // A tile already taken over leaves a null pointer in mTiles, hence the test before its
        // name is read. A name that occurs twice in the list therefore gets a second tile of its
        // own.
        auto found = std::find_if(mTiles.begin(), mTiles.end(),
                                  [&](const std::unique_ptr<PackTile>& tile) { return tile && tile->GetPackName() == name; });
        if (found != mTiles.end()) {
            tiles.push_back(std::move(*found));
            tiles.back()->Update();
        } else {
            tiles.push_back(std::make_unique<PackTile>(*this, name));
            addAndMakeVisible(*tiles.back());
        }
    }
    // The tiles left in the old vector, whose packs are no longer listed, are destroyed here. Code
    // running inside a tile must not touch its members after a call that can lead to this line.
    mTiles = std::move(tiles);
    Layout();
    repaint();
}

// Updates the tiles in place without adding, removing or moving any, so it suits frequent news
// such as progress. A change of the list itself needs Refresh.
void PurchasablePacksFilter::UpdatePack(std::int32_t productId)
{
    for (const auto& tile : mTiles)
        if (tile->GetProductId() == productId)
            tile->Update();
}

// The list keeps ownership: the pointer is good only until a Refresh drops the tile. Tiles
// scrolled out of view are found as well, and an unknown name gives null.
PackTile* PurchasablePacksFilter::FindTile(const std::string& name) const
{
    for (const auto& tile : mTiles)
        if (tile->GetPackName() == name)
            return tile.get();
    return nullptr;
}

std::vector<std::string> PurchasablePacksFilter::GetNames() const
{
    std::vector<std::string> names;
    for (const auto& tile : mTiles)
        names.push_back(tile->GetPackName());
    return names;
}

// The listener is optional; without one the choice has no effect.
void PurchasablePacksFilter::ChoosePack(const std::string& name)
{
    if (mChosen)
        mChosen(name);
}

// Counts whole tiles across. n tiles need only n - 1 gaps, so one gap is added to the width before
// dividing: with tiles of 200 and gaps of 12, a width of 836 holds 848 / 212 = 4 and 835 holds 3.
// The result is at least 1, which lets callers divide by it.
int PurchasablePacksFilter::TilesPerRow() const
{
    // The cast lets this const method call GetScale. A scale that is not positive is taken as 1
    // here, in VisibleRows and in Layout alike, so that the count and the placing agree.
    const float scale = const_cast<PurchasablePacksFilter*>(this)->GetScale();
    const float s = scale > 0.0f ? scale : 1.0f;
    const int gap = static_cast<int>(std::lround(12 * s));
    return std::max(1, (getWidth() + gap) / (static_cast<int>(std::lround(mTileWidth * s)) + gap));
}

// The same sum for the height. A list too low for one tile still counts one row, and a result of 1
// is what makes it scroll sideways.
int PurchasablePacksFilter::VisibleRows() const
{
    const float scale = const_cast<PurchasablePacksFilter*>(this)->GetScale();
    const float s = scale > 0.0f ? scale : 1.0f;
    const int gap = static_cast<int>(std::lround(12 * s));
    return std::max(1, (getHeight() + gap) / (static_cast<int>(std::lround(mTileHeight * s)) + gap));
}

// Places the tiles from mFirstTile on and hides the others. It is the one place that limits
// mFirstTile, so whatever changes the tile count, the size or the scroll position has to end here.
void PurchasablePacksFilter::Layout()
{
    const float scale = GetScale() > 0.0f ? GetScale() : 1.0f;
    const int gap = static_cast<int>(std::lround(12 * scale));
    const int tw = static_cast<int>(std::lround(mTileWidth * scale));
    const int th = static_cast<int>(std::lround(mTileHeight * scale));
    const int perRow = TilesPerRow();
    // One row of room: the tiles scroll sideways; more rows: they scroll a row at a time.
    const bool sideways = VisibleRows() == 1;
    const std::size_t room = static_cast<std::size_t>(sideways ? perRow : perRow * VisibleRows());
    const std::size_t step = sideways ? 1 : static_cast<std::size_t>(perRow);
    const std::size_t last = mTiles.size() > room ? mTiles.size() - room : 0;
    // The limit is rounded up to a whole step, so rows stay aligned and the last tiles can be
    // reached. Ten tiles in rows of 3 with 2 rows visible: room 6, last 4, limit (4 + 2) / 3 * 3 =
    // 6, which shows tiles 6 to 9. Sideways the step is 1 and the limit is last itself.
    mFirstTile = std::min(mFirstTile, (last + step - 1) / step * step);
    for (std::size_t i = 0; i < mTiles.size(); ++i) {
        if (i < mFirstTile || i >= mFirstTile + room) {
            mTiles[i]->setVisible(false);
            continue;
        }
        // Places are counted from the first visible tile, so with 3 per row the fifth one shown
        // lands in column 1 of row 1.
        const int place = static_cast<int>(i - mFirstTile);
        const int column = place % perRow, row = place / perRow;
        mTiles[i]->setBounds(column * (tw + gap), row * (th + gap), tw, th);
        mTiles[i]->setVisible(true);
    }
}

void PurchasablePacksFilter::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The stronger axis decides, with the horizontal one negated so that a negative delta means
    // forward for both.
    const float delta = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (delta == 0.0f)
        return;
    const std::size_t step = VisibleRows() == 1 ? 1 : static_cast<std::size_t>(TilesPerRow());
    // Moving forward needs no check here, as Layout pulls the value back to its limit. Moving back
    // does: the type is unsigned, and going below 0 would wrap to a huge number.
    if (delta < 0.0f)
        mFirstTile += step;
    else
        mFirstTile = mFirstTile > step ? mFirstTile - step : 0;
    Layout();
}

void PurchasablePacksFilter::resized()
{
    SmartComponent::resized();
    Layout();
}

// ---- The pack page -------------------------------------------------------------------------------

PackInfoViewer::PackInfoViewer(const std::string& name, SoundStoreController& store, const StorePalette& palette)
    : SmartComponent(name), mStore(store), mPalette(palette)
{
    // Both slots lead to the same full Refresh. The number that comes with the first is ignored,
    // because the page asks the store for its current pack.
    RegisterSlot<void(int)>("UpdatePackInfo", [this](int) { Refresh(); });
    RegisterSlot<void()>("PackStateChanged", [this] { Refresh(); });
}

// Copies all that paint needs from the store's current pack, then lets UpdateSpinner decide about
// the timer. The spinner has to come after mBusy and mActionVisible are set, since it reads both.
void PackInfoViewer::Refresh()
{
    mPack = mStore.GetCurrentPack();
    const std::int32_t state = mStore.GetPackState(mPack.productId);
    const ActionLook look = PageAction(state);
    // States without a caption of their own leave the last one in place, so the caption shown can
    // depend on the state before.
    if (!look.keepCaption)
        mCaption = look.caption;
    mActionVisible = look.visible && mPack.productId != 0;
    mActionEnabled = look.enabled;
    mBusy = look.busy;
    mProgress = mStore.GetDownloadProgress(mPack.productId);
    const std::string problem = mPack.productId != 0 ? mStore.GetPackProblem(mPack.productId) : std::string();
    mProblem = problem.empty() ? std::string() : "This pack could not be installed: " + problem + ".";
    UpdatePicture(PackIconPath(mPack, SharedFolder(mStore)), mPicturePath, mPicture);
    const WrapperLib::IPresetManager& manager = mStore.GetPresetManager();
    // An instrument that the manager excludes or hides gets an empty path instead of being left
    // out, which keeps the icons at the same indexes as the pack's parents; paint relies on that.
    const std::vector<fs::path> icons = InstrumentIconPaths(mPack, SharedFolder(mStore), [&manager](std::int32_t id) {
        return manager.IsExcludedInstrumentId(id) || manager.IsHiddenInstrumentId(id);
    });
    // Files are read only when the paths differ from the last ones. An empty path becomes an
    // invalid image, so the indexes still match and paint shows the name alone.
    if (icons != mInstrumentIconPaths) {
        mInstrumentIconPaths = icons;
        mInstrumentIcons.clear();
        for (const fs::path& icon : icons)
            mInstrumentIcons.push_back(icon.empty() ? juce::Image() : LoadPackPicture(icon));
    }
    UpdateSpinner();
    repaint();
}

void PackInfoViewer::UpdateSpinner()
{
    // The ring turns only while it is seen: an idle page asks for no frame.
    if (mBusy && mActionVisible && isShowing()) {
        // A running timer is left alone, because starting it again would begin its interval anew
        // at each Refresh.
        if (!isTimerRunning())
            startTimerHz(25);
    } else {
        stopTimer();
    }
}

void PackInfoViewer::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    UpdateSpinner();
}

void PackInfoViewer::timerCallback()
{
    // JUCE reports visibilityChanged for this component's own flag, not for a parent that is
    // hidden. This test catches that case and ends the timer at the next tick.
    if (!mBusy || !isShowing()) {
        stopTimer();
        return;
    }
    // 0.3 radians at 25 ticks a second make a full turn in about 0.84 seconds. fmod keeps the
    // angle within one turn, so it loses no precision however long the pack stays busy.
    mSpinAngle = std::fmod(mSpinAngle + 0.3f, juce::MathConstants<float>::twoPi);
    repaint(ActionBounds());
}

// Sets the bar directly, without a full Refresh; the next Refresh replaces the value with the
// store's own. It is kept unclamped, since DrawProgress clamps when it draws.
void PackInfoViewer::SetProgress(double fraction)
{
    mProgress = fraction;
    repaint();
}

// Used for drawing, for the timer's repaint and for the click test. At scale 1 it is 228, 182 with
// 120 by 30: right of the picture, with both lower edges at 212.
juce::Rectangle<int> PackInfoViewer::ActionBounds() const
{
    const float scale = const_cast<PackInfoViewer*>(this)->GetScale();
    const int side = static_cast<int>(std::lround(200 * scale));
    return {static_cast<int>(12 * scale) + side + static_cast<int>(16 * scale),
            static_cast<int>(12 * scale) + side - static_cast<int>(30 * scale), static_cast<int>(120 * scale),
            static_cast<int>(30 * scale)};
}

void PackInfoViewer::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    // Product id 0 means that no pack is chosen, and only the component's own frame is shown.
    if (mPack.productId == 0)
        return;
    const float scale = GetScale();
    auto s = [scale](float v) { return static_cast<int>(std::lround(v * scale)); };
    const juce::Rectangle<int> picture(s(12), s(12), s(200), s(200));
    if (mPicture.isValid())
        g.drawImage(mPicture, picture.toFloat(), juce::RectanglePlacement::centred);
    else
        DrawPackPlaceholder(g, picture.toFloat(), mPack.name);
    // Texts take what is left beside the picture. At scale 1 and a width of 600, x is 228 and w is
    // 360.
    const int x = picture.getRight() + s(16), w = getWidth() - x - s(12);
    g.setColour(mPalette.text);
    g.setFont(StoreFont(22.0f * scale, true));
    g.drawText(mPack.name, x, s(12), w, s(30), juce::Justification::centredLeft, true);
    g.setColour(mPalette.dim);
    g.setFont(StoreFont(13.0f * scale));
    g.drawText(mPack.baseline, x, s(44), w, s(20), juce::Justification::centredLeft, true);
    // The instruments, each after its icon when the pack brings one.
    int ix = x;
    // ix moves along the line, and the loop ends once the room is used up, so further instruments
    // are not drawn. The size test covers a pack with more parents than icons.
    for (std::size_t i = 0; i < mPack.parents.size() && ix < x + w; ++i) {
        if (i < mInstrumentIcons.size() && mInstrumentIcons[i].isValid()) {
            g.drawImage(mInstrumentIcons[i], juce::Rectangle<float>(ix, s(64), s(18), s(18)),
                        juce::RectanglePlacement::centred);
            ix += s(22);
        }
        const std::string text = mPack.parents[i].second + (i + 1 < mPack.parents.size() ? "," : "");
        // The width is capped at the room left, so a name that does not fit is cut with an
        // ellipsis at the right margin.
        const int tw = std::min(x + w - ix, g.getCurrentFont().getStringWidth(text) + s(8));
        g.drawText(text, ix, s(64), tw, s(18), juce::Justification::centredLeft, true);
        ix += tw;
    }
    const std::int32_t state = mStore.GetPackState(mPack.productId);
    const std::string price = PagePriceText(mPack, StandingOf(mStore, mPack.productId, state));
    g.setColour(mPalette.accent);
    g.setFont(StoreFont(14.0f * scale, true));
    // With a price the line reads like "Free  • 12 Sounds"; without one, for a pack the user has,
    // it is the count alone.
    g.drawText(price + (price.empty() ? "" : "  ") + PageCountText(mPack.presetCount, !price.empty()), x, s(86), w,
               s(20), juce::Justification::centredLeft, true);
    g.setColour(mPalette.text);
    g.setFont(StoreFont(12.0f * scale));
    g.drawFittedText(mPack.description, juce::Rectangle<int>(x, s(112), w, s(60)), juce::Justification::topLeft, 4);
    const juce::Rectangle<int> action = ActionBounds();
    if (mBusy) {
        // Three quarters of a ring, turning while the pack is busy.
        const juce::Rectangle<float> ring =
            action.withSizeKeepingCentre(action.getHeight(), action.getHeight()).toFloat().reduced(3.0f);
        juce::Path arc;
        // The arc always spans the same three quarters; mSpinAngle is passed as the rotation, so
        // changing it alone turns the ring.
        arc.addCentredArc(ring.getCentreX(), ring.getCentreY(), ring.getWidth() * 0.5f, ring.getHeight() * 0.5f,
                          mSpinAngle, 0.0f, juce::MathConstants<float>::pi * 1.5f, true);
        g.setColour(mPalette.accent);
        g.strokePath(arc, juce::PathStrokeType(2.0f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else if (mActionVisible)
        DrawButton(g, action, mCaption, mActionEnabled, mPalette, 13.0f * scale);
    if (mStore.IsDownloadActive(mPack.productId) || (mProgress > 0.0 && mProgress < 1.0))
        DrawProgress(g, {action.getRight() + s(12), action.getCentreY() - s(3), s(160), s(6)}, mProgress, mPalette);
}

void PackInfoViewer::mouseUp(const juce::MouseEvent& e)
{
    // Requires the same flags that paint draws by, so a hidden or disabled button takes no click.
    if (!e.mouseWasClicked() || mPack.productId == 0 || !mActionVisible || !mActionEnabled ||
        !ActionBounds().contains(e.getPosition()))
        return;
    // The state is asked from the store at the moment of the click. A pack that is owned goes
    // straight to installing; every other state is left to the controller's general action.
    if (mStore.GetPackState(mPack.productId) == kPackOwned)
        mStore.InstallCurrentPack();
    else
        mStore.OnPackAction(mPack.name);
}

// ---- The store's preset list ---------------------------------------------------------------------

StoreResultList::StoreResultList(const std::string& name, SoundStoreController& store, const StorePalette& palette,
                                 int rowHeight)
    : SmartComponent(name), mStore(store), mPalette(palette), mRowHeight(std::max(12, rowHeight))
{
}

// The row height in pixels: 24 at scale 1.5 gives 36. It never falls below 8, and the other
// methods divide by it.
int StoreResultList::RowHeight() const
{
    return std::max(8, static_cast<int>(std::lround(mRowHeight * const_cast<StoreResultList*>(this)->GetScale())));
}

// Has to be called when the store's results are replaced or sorted anew: the members are plain row
// numbers and would otherwise point at different presets. -1 means no row. The listener is not
// told.
void StoreResultList::RowsChanged()
{
    mSelected = -1;
    mCurrent = -1;
    mFirstRow = 0;
    mHovered = -1;
    repaint();
}

// Turns a point into a row number: with mFirstRow 10 and rows 24 high, y = 50 gives 10 + 2 = 12.
// Points beside the list or below its last row give -1, which the callers take as no row.
std::int64_t StoreResultList::RowAt(juce::Point<int> point) const
{
    const int h = RowHeight();
    if (point.y < 0 || point.x < 0 || point.x >= getWidth())
        return -1;
    const std::int64_t row = mFirstRow + point.y / h;
    return row < static_cast<std::int64_t>(mStore.GetResults().size()) ? row : -1;
}

// Scrolls by the least that brings the row into full view and leaves the list alone when it is
// there already. With 10 whole rows visible from row 0, asking for row 12 makes row 3 the first.
void StoreResultList::ShowRow(std::int64_t row)
{
    const int visible = std::max(1, getHeight() / RowHeight());
    const auto count = static_cast<std::int64_t>(mStore.GetResults().size());
    if (row < 0 || row >= count)
        return;
    if (row < mFirstRow)
        mFirstRow = static_cast<int>(row);
    else if (row >= mFirstRow + visible)
        mFirstRow = static_cast<int>(row) - visible + 1;
    repaint();
}

// Moves the cursor and scrolls to it, without playing, selecting or telling the listener. Out of
// range numbers leave the cursor where it was.
void StoreResultList::SetCurrentRow(std::int64_t row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= mStore.GetResults().size())
        return;
    mCurrent = row;
    ShowRow(row);
    repaint();
}

// Moves only the highlight: no scrolling, no playing and no call to the listener.
void StoreResultList::SelectRow(std::int64_t row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= mStore.GetResults().size())
        return;
    mSelected = row;
    repaint();
}

// Unlike ClickRow, it also accepts a row that is not allowed: that row is selected and reported to
// the listener but not played, and the answer is false. An allowed row takes the normal way
// through ClickRow.
bool StoreResultList::TakeRow(std::int64_t row)
{
    const auto& rows = mStore.GetResults();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return false;
    if (rows[static_cast<std::size_t>(row)].allowed)
        return ClickRow(row);
    mSelected = row;
    mCurrent = row;
    repaint();
    if (mRowListener)
        mRowListener(row, true);
    return false;
}

// Selects and plays a row. Rows that are out of range, not allowed or nameless are refused without
// any change. The answer is whether the store played it; the selection and the listener's call
// happen either way.
bool StoreResultList::ClickRow(std::int64_t row)
{
    const auto& rows = mStore.GetResults();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || !rows[static_cast<std::size_t>(row)].allowed ||
        rows[static_cast<std::size_t>(row)].name.empty())
        return false;
    mSelected = row;
    mCurrent = row;
    repaint();
    // The store acts before the listener hears of the row, so the listener finds the result of
    // playing already in place. The flag true marks a taken row; SetHovered passes false.
    const bool played = mStore.PlayResult(static_cast<std::size_t>(row));
    if (mRowListener)
        mRowListener(row, true);
    return played;
}

// Reports only changes, so moving the pointer within one row stays silent. The listener gets -1
// when the pointer leaves the rows, and nothing is repainted, as paint draws no hover.
void StoreResultList::SetHovered(std::int64_t row)
{
    if (row == mHovered)
        return;
    mHovered = row;
    if (mRowListener)
        mRowListener(row, false);
}

void StoreResultList::mouseMove(const juce::MouseEvent& e)
{
    const std::int64_t row = RowAt(e.getPosition());
    SetHovered(row >= 0 && static_cast<std::size_t>(row) < mStore.GetResults().size() ? row : -1);
}

void StoreResultList::mouseExit(const juce::MouseEvent&)
{
    SetHovered(-1);
}

void StoreResultList::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    const int h = RowHeight();
    const float fontHeight = static_cast<float>(h) * 0.5f;
    const auto& rows = mStore.GetResults();
    g.setFont(StoreFont(fontHeight));
    // y advances with the row, and the loop stops at the first row that starts below the edge, so
    // a row cut off by the edge is still drawn. Long result lists thus cost no more than the
    // visible part.
    for (std::int64_t row = mFirstRow, y = 0; row < static_cast<std::int64_t>(rows.size()) && y < getHeight();
         ++row, y += h) {
        const bool allowed = rows[static_cast<std::size_t>(row)].allowed;
        if (row == mSelected) {
            g.setColour(mPalette.button);
            g.fillRect(0, static_cast<int>(y), getWidth(), h);
        }
        if (row == mCurrent && row != mSelected) {
            // The cursor the keyboard moved: a frame until its row plays.
            g.setColour(mPalette.accent.withAlpha(0.6f));
            g.drawRect(0, static_cast<int>(y), getWidth(), h, 1);
        }
        // Not being allowed outweighs the selection: such a row keeps its dim text even when it is
        // highlighted.
        g.setColour(!allowed ? mPalette.dim.withAlpha(0.5f) : row == mSelected ? mPalette.accent : mPalette.text);
        float cx = 0.0f;
        for (std::int32_t column = 0; column < 4; ++column) {
            const float w = ResultColumnWidth(column) * static_cast<float>(getWidth());
            // The first column is moved in by 0.5 percent of the width, as in the header, so
            // titles and cells line up. The 4 pixels taken off keep neighbouring texts apart.
            g.drawText(ResultCellText(rows, row, column), static_cast<int>(cx + (column == 0 ? 0.005f * getWidth() : 0.0f)),
                       static_cast<int>(y), static_cast<int>(w) - 4, h, juce::Justification::centredLeft, true);
            cx += w;
        }
    }
}

// Acts on the press, not the release. A point off the rows arrives as -1, which ClickRow refuses.
void StoreResultList::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        ClickRow(RowAt(e.getPosition()));
}

void StoreResultList::mouseDoubleClick(const juce::MouseEvent& e)
{
    ClickRow(RowAt(e.getPosition()));
}

void StoreResultList::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Counts whole rows only, so the last one can be scrolled fully into view: 30 results with 12
    // visible give a highest first row of 18. A list that fits has 0 and does not move.
    const int visible = std::max(1, getHeight() / RowHeight());
    const int last = std::max(0, static_cast<int>(mStore.GetResults().size()) - visible);
    // One event moves one row, whatever the size of its delta.
    mFirstRow = std::clamp(mFirstRow + (wheel.deltaY < 0 ? 1 : -1), 0, last);
    repaint();
}

// ---- The preset list's header --------------------------------------------------------------------

StoreResultListHeader::StoreResultListHeader(const std::string& name, SoundStoreController& store,
                                             const StorePalette& palette)
    : SmartComponent(name), mStore(store), mPalette(palette)
{
}

// Adds up the column widths until the right edge passes the point. If the first two shares were
// 0.4 and 0.2 of 500 pixels, the edges would be 200 and 300, and x = 250 would be column 1. A
// point beyond the last edge gives -1.
std::int32_t StoreResultListHeader::ColumnAt(juce::Point<int> point) const
{
    if (point.y < 0 || point.y >= getHeight() || point.x < 0)
        return -1;
    float left = 0.0f;
    for (std::int32_t column = 0; column < 4; ++column) {
        left += ResultColumnWidth(column) * static_cast<float>(getWidth());
        if (static_cast<float>(point.x) < left)
            return column;
    }
    return -1;
}

// A new column starts ascending, and clicking the sorted column again turns the order round. The
// store holds both column and direction, so paint reads them there and the header keeps no copy.
void StoreResultListHeader::ClickColumn(std::int32_t column)
{
    if (column < kColumnName || column > kColumnType)
        return;
    const bool ascending = column != mStore.GetResultsOrderColumn() || !mStore.IsResultsOrderAscending();
    mStore.SetResultsOrder(column, ascending);
    repaint();
}

void StoreResultListHeader::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    const int h = getHeight();
    g.setFont(StoreFont(std::max(8.0f, static_cast<float>(h) * 0.5f), true));
    float x = 0.0f;
    for (std::int32_t column = 0; column < 4; ++column) {
        const float w = ResultColumnWidth(column) * static_cast<float>(getWidth());
        const bool sorted = column == mStore.GetResultsOrderColumn();
        g.setColour(sorted ? mPalette.accent : mPalette.dim);
        std::string title = ResultColumnTitle(column);
        // The mark is given as UTF-8 bytes and tells the direction; only the sorted column has
        // one.
        if (sorted)
            title += mStore.IsResultsOrderAscending() ? " \xe2\x96\xb4" : " \xe2\x96\xbe";
        g.drawText(title, static_cast<int>(x + (column == 0 ? 0.005f * getWidth() : 0.0f)), 0, static_cast<int>(w), h,
                   juce::Justification::centredLeft, true);
        x += w;
    }
    g.setColour(mPalette.button);
    // h - 1 is the last pixel row inside the component; at h the line would be clipped away.
    g.drawHorizontalLine(h - 1, 0.0f, static_cast<float>(getWidth()));
}

void StoreResultListHeader::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        ClickColumn(ColumnAt(e.getPosition()));
}

// ---- Creators ------------------------------------------------------------------------------------

namespace {

// The store's frame in a builder without a preset manager (the screen viewer): it takes the
// connections the screen makes to the store and does nothing with them.
class SoundStoreFrame : public SmartComponent
{
public:
    explicit SoundStoreFrame(const std::string& name) : SmartComponent(name)
    {
        // The argument list is part of a slot's registration, hence the three forms: none, a
        // number and a text.
        for (const char* slot : {"Buy", "ShowHomePage", "ShowLibraryPage", "CloseStoreVoid"})
            RegisterSlot<void()>(slot, [] {});
        RegisterSlot<void(int)>("SoundStoreOpened", [](int) {});
        RegisterSlot<void(const std::string&)>("FilterBanks", [](const std::string&) {});
    }
};

} // namespace

// Ties each element name to a function that builds its widget. Each one looks the store up anew
// for its request and hands it over by reference, so the store must outlive the widgets.
void RegisterSoundStoreCreators(JuceKestovaLib::DeclarativeUI::WidgetFactory& factory)
{
    using JuceKestovaLib::DeclarativeUI::WidgetRequest;
    // Without a preset manager (the screen viewer) each is the named frame of its place.
    factory.Register("soundstore", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        SoundStoreController* store = FindStore(r, "SoundStore");
        if (store == nullptr)
            return std::make_unique<SoundStoreFrame>(r.componentName);
        return std::make_unique<SoundStore>(r.componentName, *store);
    });
    factory.Register("purchasablepacksfilter", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        const XmlAttribute* listAttribute = r.element->first_attribute("list");
        // An absent attribute is read as an empty text, which gives -1 and so ends in the same
        // error as a wrong one. The test comes before the store is looked up, so a faulty screen
        // is reported even where only a frame would be built.
        const std::int32_t kind = PurchasablePacksFilter::ParseListKind(
            listAttribute != nullptr ? std::string(listAttribute->value(), listAttribute->value_size()) : "");
        if (kind < 0)
            KESTOVA_THROW("purchasablepacksfilter " + r.componentName +
                          ": attribute list must be promos, latest, all, library or cart");
        const int tileW = JuceKestovaLib::DeclarativeUI::GetIntAttribute("tile-w", r.element, nullptr, 200,
                                                                        r.context.mConstants, 2000);
        const int tileH = JuceKestovaLib::DeclarativeUI::GetIntAttribute("tile-h", r.element, nullptr, 240,
                                                                        r.context.mConstants, 2000);
        SoundStoreController* store = FindStore(r, "PurchasablePacksFilter");
        if (store == nullptr)
            return std::make_unique<SmartComponent>(r.componentName);
        return std::make_unique<PurchasablePacksFilter>(r.componentName, *store, kind, ReadPalette(r.element, r.context),
                                                        tileW, tileH);
    });
    factory.Register("pack-info-viewer", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The store's text styles come from the GUI's constants; a GUI without them builds no page.
        PackInfoViewer::TextStyles styles;
        // The styles are read before the store is looked up, so the constants are needed even
        // where the page ends up as a plain frame.
        for (const char* name : {"STORE_FONT", "STORE_BOLD_FONT"})
            styles.fonts[name] = JuceKestovaLib::DeclarativeUI::GetConstStringAlias(r.context, name);
        for (const char* name : {"STORE_TEXT_COLOR", "STORE_BRIGHT_TEXT_COLOR"})
            styles.colours[name] = JuceKestovaLib::KColour::ResolveColour(r.context, name);
        SoundStoreController* store = FindStore(r, "PackInfoViewer");
        if (store == nullptr)
            return std::make_unique<SmartComponent>(r.componentName);
        auto page = std::make_unique<PackInfoViewer>(r.componentName, *store, ReadPalette(r.element, r.context));
        // The styles are handed over before the page is returned, so no caller gets it without
        // them.
        page->SetTextStyles(std::move(styles));
        return page;
    });
    factory.Register("storeresultlist", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        const int rowH = JuceKestovaLib::DeclarativeUI::GetIntAttribute("row-height", r.element, nullptr, 24,
                                                                       r.context.mConstants, 200);
        SoundStoreController* store = FindStore(r, "StoreResultList");
        if (store == nullptr)
            return std::make_unique<SmartComponent>(r.componentName);
        return std::make_unique<StoreResultList>(r.componentName, *store, ReadPalette(r.element, r.context), rowH);
    });
    factory.Register("storeresultlistheader", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        SoundStoreController* store = FindStore(r, "StoreResultListHeader");
        if (store == nullptr)
            return std::make_unique<SmartComponent>(r.componentName);
        return std::make_unique<StoreResultListHeader>(r.componentName, *store, ReadPalette(r.element, r.context));
    });
}

} // namespace Kestova::SoundStore

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Makes the registration reachable from the DeclarativeUI namespace. The name SoundStore is found
// by looking outward to Kestova, where it is a namespace.
void RegisterSoundStoreViewCreators(WidgetFactory& factory)
{
    SoundStore::RegisterSoundStoreCreators(factory);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
