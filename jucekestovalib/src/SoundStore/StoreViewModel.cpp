/*
 * Turns pack records, pack states and search rows into the captions, flags, prices and icon paths
 * that the store shows. The functions keep no state and work from their arguments; only the icon
 * functions reach further, into the file system. TileAction and PageAction map the same states to
 * different looks, while TilePrices and PagePriceText both show no price for a pack that is
 * installed, owned or pending. PackIconPath and InstrumentIconPaths go through FindPackFile, which
 * confines their results to one root folder.
 */
#include "jucekestovalib/src/SoundStore/StoreViewModel.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <system_error>

namespace Kestova::SoundStore {

namespace fs = std::filesystem;

namespace {

ActionLook Shown(const char* caption, bool enabled)
{
    ActionLook look;
    look.caption = caption;
    look.visible = true;
    look.enabled = enabled;
    return look;
}

// Compares whole path elements, so "/packs2" is not inside "/packs". Nothing resolves ".." here:
// both paths must be canonical already.
bool IsInside(const fs::path& path, const fs::path& root)
{
    auto element = path.begin();
    for (auto part = root.begin(); part != root.end(); ++part, ++element) {
        if (part->empty())
            continue;
        if (element == path.end() || *element != *part)
            return false;
    }
    return true;
}

} // namespace

ActionLook TileAction(std::int32_t state)
{
    switch (state) {
    case kPackBuyable:
        return Shown("Add to Cart", true);
    case kPackFree:
        return Shown("Get", true);
    // Disabled here because TileDownload supplies a tile's download button; on the page the same
    // state gives an enabled "Install".
    case kPackOwned:
        return Shown("Owned", false);
    case kPackInstalled:
        return Shown("Installed", false);
    case kPackBusy: {
        ActionLook look;
        look.busy = true;
        return look;
    }
    case kPackTransferring:
        return Shown("Owned", false);
    case kPackPending:
        return Shown("Syncing...", false);
    case kPackConfirmFailed:
        return Shown("Retry", true);
    case kPackInCart:
        return Shown("In Cart", false);
    default:
        return {};
    }
}

DownloadLook TileDownload(bool downloading, bool installed, bool owned)
{
    DownloadLook look;
    // The order sets the priority: a running download hides the installed mark, and installed wins
    // over owned. Only the owned case enables the button.
    if (downloading) {
        look.button = true;
    } else if (installed) {
        look.installedMark = true;
    } else if (owned) {
        look.button = true;
        look.enabled = true;
    }
    return look;
}

ActionLook PageAction(std::int32_t state)
{
    switch (state) {
    case kPackBuyable:
        return Shown("Add to cart", true);
    case kPackFree:
        return Shown("Get", true);
    case kPackOwned:
        return Shown("Install", true);
    case kPackInstalled:
        return Shown("Installed", false);
    case kPackBusy: {
        ActionLook look;
        look.busy = true;
        return look;
    }
    case kPackPending:
        return Shown("Syncing...", false);
    case kPackConfirmFailed:
        return Shown("Retry", true);
    case kPackInCart:
        return Shown("In cart", false);
    // States without a case of their own, kPackTransferring among them, set keepCaption, so the
    // empty caption is not meant to be shown.
    default: {
        ActionLook look = Shown("", true);
        look.keepCaption = true;
        return look;
    }
    }
}

PriceTexts TilePrices(const PackRecord& pack, const PackStanding& standing)
{
    PriceTexts texts;
    if (standing.installed || standing.owned || standing.pending)
        return texts;
    if (pack.isFree) {
        texts.regular = "Free";
        return texts;
    }
    // Prices are compared as text. Equal ones show a single price; "7.99" against a base of "9.99"
    // shows 7.99 with 9.99 struck, and a pack on a free offer shows "Free" beside its base price.
    if (!pack.isCurrentlyFree && pack.price == pack.basePrice) {
        texts.regular = pack.price;
        return texts;
    }
    texts.current = pack.isCurrentlyFree ? std::string("Free") : pack.price;
    texts.regular = pack.basePrice;
    // Without a base price there is no text to strike through.
    texts.struck = !pack.basePrice.empty();
    return texts;
}

std::string TileCountText(std::int32_t presetCount)
{
    return std::to_string(presetCount) + " presets";
}

std::string PagePriceText(const PackRecord& pack, const PackStanding& standing)
{
    if (standing.installed || standing.owned || standing.pending)
        return {};
    if (pack.isFree || pack.isCurrentlyFree)
        return "Free";
    return pack.price;
}

std::string PageCountText(std::int32_t presetCount, bool afterPrice)
{
    // Zero counts as singular: 0 gives "0 Sound", 1 "1 Sound" and 2 "2 Sounds". CartCountText
    // follows the same rule.
    return std::string(afterPrice ? "\xe2\x80\xa2 " : "") + std::to_string(presetCount) + " Sound" +
           (presetCount < 2 ? "" : "s");
}

std::string CartCountText(std::size_t count)
{
    return std::to_string(count) + (count < 2 ? " bank" : " banks");
}

// Adds up price texts and takes the currency, with its side, from the first price holding a digit.
// "$10.00" and "$5.50" give "$ 15.5"; "9.99EUR" and "5,00EUR" give "14.99 EUR".
std::string CartTotalText(const std::vector<std::string>& prices)
{
    if (prices.empty())
        return "----";
    double total = 0.0;
    bool currencyKnown = false;
    bool currencyBefore = false;
    std::string currency;
    for (const std::string& price : prices) {
        std::string text;
        for (const char c : price)
            if (c != ' ')
                text += c == ',' ? '.' : c;
        // Spaces are gone and commas are dots by now, since from_chars reads only a dot as the
        // decimal point. A text without digits adds nothing and does not settle the currency.
        const std::size_t digit = text.find_first_of("0123456789");
        if (digit == std::string::npos)
            continue;
        // A plain decimal number (no exponent: "9.99EUR" is 9.99 and the currency).
        double value = 0.0;
        const char* begin = text.data() + digit;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
        if (error != std::errc())
            value = 0.0;
        total += value;
        if (currencyKnown)
            continue;
        currencyKnown = true;
        if (digit != 0) {
            currency = text.substr(0, digit);
            currencyBefore = true;
        } else {
            // When the number comes first, the currency is whatever follows the point where
            // parsing stopped.
            currency = std::string(error == std::errc() ? stop : begin, end);
        }
    }
    // Rounds to whole cents to remove the drift of adding binary fractions. The classic locale
    // below keeps the dot whatever global locale the host has set.
    total = std::round(total * 100.0) * 0.01;
    std::ostringstream shown;
    shown.imbue(std::locale::classic());
    shown << static_cast<float>(total);
    return currencyBefore ? currency + " " + shown.str() : shown.str() + " " + currency;
}

namespace {

// The first of `files` in the pack's icons folder that is a regular file inside `allowedRoot`.
fs::path FindPackFile(const PackRecord& pack, const fs::path& allowedRoot, const std::vector<std::string>& files)
{
    if (allowedRoot.empty() || pack.productId == 0)
        return {};
    std::error_code code;
    const fs::path root = fs::weakly_canonical(allowedRoot, code);
    if (code)
        return {};
    // A folder named by the catalogue is taken under the shared folder; without one, the pack's own
    // folder there (an installed pack brings its pictures with it).
    fs::path folder = pack.iconsFolder.empty() ? fs::path(pack.name) : fs::path(pack.iconsFolder);
    // An absolute folder is kept as it is, but its files must still pass the IsInside test below.
    if (folder.is_relative())
        folder = allowedRoot / folder;
    for (const std::string& file : files) {
        // Resolves ".." and symbolic links before the test, so a folder such as "../other" is
        // judged by where it really leads. Files are tried in the order given, and a failing one
        // just passes the turn to the next.
        const fs::path candidate = fs::weakly_canonical(folder / file, code);
        if (code)
            continue;
        if (IsInside(candidate, root) && fs::is_regular_file(candidate, code))
            return candidate;
    }
    return {};
}

} // namespace

fs::path PackIconPath(const PackRecord& pack, const fs::path& allowedRoot)
{
    // The pack's own picture comes first and default.png is the fallback; instrument icons have no
    // such fallback.
    return FindPackFile(pack, allowedRoot, {std::to_string(pack.productId) + ".png", "default.png"});
}

std::vector<fs::path> InstrumentIconPaths(const PackRecord& pack, const fs::path& allowedRoot,
                                          const std::function<bool(std::int32_t)>& leftOut)
{
    std::vector<fs::path> icons;
    // Every parent yields one entry, an empty path when it is left out or has no file, so
    // positions match pack.parents. An empty leftOut function leaves nobody out.
    for (const auto& [id, name] : pack.parents)
        icons.push_back(leftOut && leftOut(id) ? fs::path()
                                               : FindPackFile(pack, allowedRoot, {std::to_string(id) + ".png"}));
    return icons;
}

std::string ResultCellText(const std::vector<StoreResultRow>& rows, std::int64_t row, std::int32_t column)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return {};
    const StoreResultRow& r = rows[static_cast<std::size_t>(row)];
    switch (column) {
    case kColumnName:
        return r.name;
    case kColumnDesigner:
        return r.designer;
    case kColumnInstrument:
        return r.instrument;
    case kColumnType:
        return r.type;
    // This column has text but neither title nor width: ResultColumnTitle and ResultColumnWidth
    // cover 0 to 3 only.
    case 4:
        return r.pack;
    default:
        return {};
    }
}

const char* ResultColumnTitle(std::int32_t column)
{
    static const char* const kTitles[] = {"Name", "Designer", "Instrument", "Type"};
    return column >= 0 && column < 4 ? kTitles[column] : "";
}

float ResultColumnWidth(std::int32_t column)
{
    // Shares of the full width, which add up to 1; a change to one needs a matching change in the
    // others.
    static const float kWidths[] = {0.28f, 0.24f, 0.24f, 0.24f};
    return column >= 0 && column < 4 ? kWidths[column] : 0.0f;
}

} // namespace Kestova::SoundStore
