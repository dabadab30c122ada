#pragma once

// What the store's page shows of a pack, worked out apart from the drawing so that it can be
// checked on its own: the action button's caption for each pack state (on a tile and on the pack
// page), the price and count texts, the cart's totals, where a pack's picture comes from, and the
// cells of the store's preset list.

#include "jucekestovalib/src/SoundStore/PackRecord.h"
#include "jucekestovalib/src/SoundStore/SoundStoreController.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace Kestova::SoundStore {

// How an action button shows a pack state.
struct ActionLook
{
    std::string caption;
    bool visible = false;
    bool enabled = false;
    // The busy indicator shows in the button's place.
    bool busy = false;
    // The caption the button had stays (the pack page, for states without a caption of their own).
    bool keepCaption = false;
};

ActionLook TileAction(std::int32_t state);

// A tile's download widgets: the download button (on and disabled while the pack downloads, off
// and enabled for a pack owned but not installed) and the installed mark, never both.
struct DownloadLook
{
    bool button = false;
    bool enabled = false;
    bool installedMark = false;
};
DownloadLook TileDownload(bool downloading, bool installed, bool owned);
ActionLook PageAction(std::int32_t state);

// What a tile knows of a pack besides its record.
struct PackStanding
{
    bool installed = false;
    bool owned = false;
    bool pending = false;
};

// The two price texts of a tile: `current` is the price to pay (the one drawn bright), `regular`
// the plain or struck-through one; `struck` says that `regular` is an old price.
struct PriceTexts
{
    std::string current;
    std::string regular;
    bool struck = false;
};

PriceTexts TilePrices(const PackRecord& pack, const PackStanding& standing);
// "12 presets" (no singular form).
std::string TileCountText(std::int32_t presetCount);
// The pack page's price: empty for a pack the user has (installed, owned or pending), "Free" for
// a free one, else the price.
std::string PagePriceText(const PackRecord& pack, const PackStanding& standing);
// "• 1 Sound" after a price, "12 Sounds" without one.
std::string PageCountText(std::int32_t presetCount, bool afterPrice);
// "1 bank", "0 bank", "2 banks".
std::string CartCountText(std::size_t count);
// The cart's total of the packs' price texts: each text read from its first digit (a decimal comma
// read as a point, blanks ignored), the sum rounded to cents, with the currency of the first price
// on its side of the number ("EUR 24.5", "24.5 EUR"); "----" for an empty cart.
std::string CartTotalText(const std::vector<std::string>& prices);

// The pack's picture: the offer label's file when it names one, else "<product id>.png" in the
// pack's icons folder, else that folder's "default.png". Only a regular file that lies inside
// `allowedRoot` (after symbolic links are followed) is answered; the empty path otherwise, and
// the tile then draws its own placeholder.
std::filesystem::path PackIconPath(const PackRecord& pack, const std::filesystem::path& allowedRoot);
// The icons of the instruments a pack is made for ("<instrument id>.png" in the pack's icons
// folder), in the pack's order, under the same rule; an instrument without one gets the empty path.
// An instrument the store leaves out of the icons (`leftOut` true for its id) gets the empty path too.
std::vector<std::filesystem::path> InstrumentIconPaths(const PackRecord& pack, const std::filesystem::path& allowedRoot,
                                                       const std::function<bool(std::int32_t)>& leftOut = {});

// A cell of the store's preset list (column 4 is the pack, not shown); a row or column outside
// the list gives the empty text.
std::string ResultCellText(const std::vector<StoreResultRow>& rows, std::int64_t row, std::int32_t column);
// The column titles, 0 to 3.
const char* ResultColumnTitle(std::int32_t column);
// Each column's share of the list's width.
float ResultColumnWidth(std::int32_t column);

} // namespace Kestova::SoundStore
