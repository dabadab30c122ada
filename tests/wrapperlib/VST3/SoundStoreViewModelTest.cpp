// What the store's page shows of a pack, apart from the drawing: the action button of each pack
// state on a tile and on the pack page, prices, counts and the cart's texts, the pictures a pack
// may show (only from inside the shared folder) and how a picture that is not one is refused, and
// the cells of the store's preset list.

#include "jucekestovalib/src/SoundStore/StoreViewModel.h"
#include "jucekestovalib/src/SoundStore/StoreViews.h"

#include "support/LogCapture.h"
#include "support/SoundStoreSupport.h"
#include "support/TestSupport.h"

#include "jucekestovalib/src/Preset/ZipFile.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

namespace {

using namespace Kestova::SoundStore;
namespace fs = std::filesystem;

// Tile and page map the state separately, and the rows show where they part: state 2 is a disabled
// "Owned" on the tile but an enabled "Install" on the page. A change to one mapping does not carry
// over to the other.
TEST(StoreViewModel, EachPackStateHasItsCaptionOnATileAndOnThePackPage)
{
    struct Case
    {
        std::int32_t state;
        const char* tile;
        bool tileVisible, tileEnabled, tileBusy;
        const char* page;
        bool pageVisible, pageEnabled, pageBusy, pageKeeps;
    };
    // States 9 and -1 lie on either side of 0 to 8 and share one fallback: no button on the tile,
    // an enabled page button that keeps its caption. State 5 has the same page look, yet its tile
    // still reads "Owned".
    const Case cases[] = {
        {0, "Add to Cart", true, true, false, "Add to cart", true, true, false, false},
        {1, "Get", true, true, false, "Get", true, true, false, false},
        {2, "Owned", true, false, false, "Install", true, true, false, false},
        {3, "Installed", true, false, false, "Installed", true, false, false, false},
        {4, "", false, false, true, "", false, false, true, false},
        {5, "Owned", true, false, false, "", true, true, false, true},
        {6, "Syncing...", true, false, false, "Syncing...", true, false, false, false},
        {7, "Retry", true, true, false, "Retry", true, true, false, false},
        {8, "In Cart", true, false, false, "In cart", true, false, false, false},
        {9, "", false, false, false, "", true, true, false, true},
        {-1, "", false, false, false, "", true, true, false, true},
    };
    for (const Case& c : cases) {
        const ActionLook tile = TileAction(c.state);
        EXPECT_EQ(tile.caption, c.tile) << c.state;
        EXPECT_EQ(tile.visible, c.tileVisible) << c.state;
        EXPECT_EQ(tile.enabled, c.tileEnabled) << c.state;
        EXPECT_EQ(tile.busy, c.tileBusy) << c.state;
        const ActionLook page = PageAction(c.state);
        EXPECT_EQ(page.caption, c.page) << c.state;
        EXPECT_EQ(page.visible, c.pageVisible) << c.state;
        EXPECT_EQ(page.enabled, c.pageEnabled) << c.state;
        EXPECT_EQ(page.busy, c.pageBusy) << c.state;
        EXPECT_EQ(page.keepCaption, c.pageKeeps) << c.state;
    }
}

// A tile's download widgets: a download under way shows the button on and disabled, whatever else
// holds; an installed pack shows its mark; an owned one the button, enabled; any other neither.
TEST(StoreViewModel, ATilesDownloadWidgetsFollowTheDownloadThenTheInstallThenTheOwnership)
{
    struct Case
    {
        bool downloading, installed, owned;
        bool button, enabled, mark;
    };
    // Rows with several flags set fix the precedence: all three true gives only the disabled
    // button, and installed with owned gives only the mark.
    const Case cases[] = {
        {true, false, true, true, false, false},   {true, true, true, true, false, false},
        {true, false, false, true, false, false},  {false, true, true, false, false, true},
        {false, true, false, false, false, true},  {false, false, true, true, true, false},
        {false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const DownloadLook look = TileDownload(c.downloading, c.installed, c.owned);
        SCOPED_TRACE(std::to_string(c.downloading) + std::to_string(c.installed) + std::to_string(c.owned));
        EXPECT_EQ(look.button, c.button);
        EXPECT_EQ(look.enabled, c.enabled);
        EXPECT_EQ(look.installedMark, c.mark);
    }
}

TEST(StoreViewModel, PricesCountsAndCartTexts)
{
    struct Case
    {
        const char* what;
        bool isFree, currentlyFree;
        const char* price;
        const char* basePrice;
        // Filled by position: the rows installed, owned and pending set the first, second and
        // third flag. Any one of them empties all the price texts, whether the record has a price
        // or is free.
        PackStanding standing;
        const char* current;
        const char* regular;
        bool struck;
        const char* page;
    };
    // Where the two price texts differ, "4,99" against "9,99", the lower goes to current and
    // regular is struck; equal texts leave current empty. A pack free for now strikes its regular
    // price although the texts are equal, while a free pack has "Free" as its regular text, not
    // struck.
    const Case cases[] = {
        {"plain price", false, false, "9,99", "9,99", {}, "", "9,99", false, "9,99"},
        {"discount", false, false, "4,99", "9,99", {}, "4,99", "9,99", true, "4,99"},
        {"free for now", false, true, "9,99", "9,99", {}, "Free", "9,99", true, "Free"},
        {"free", true, false, "", "", {}, "", "Free", false, "Free"},
        {"owned", false, false, "4,99", "9,99", {false, true, false}, "", "", false, ""},
        {"installed", true, false, "", "", {true, false, false}, "", "", false, ""},
        {"pending", false, false, "9,99", "9,99", {false, false, true}, "", "", false, ""},
    };
    for (const Case& c : cases) {
        PackRecord pack;
        pack.productId = 7;
        pack.isFree = c.isFree;
        pack.isCurrentlyFree = c.currentlyFree;
        pack.price = c.price;
        pack.basePrice = c.basePrice;
        const PriceTexts texts = TilePrices(pack, c.standing);
        EXPECT_EQ(texts.current, c.current) << c.what;
        EXPECT_EQ(texts.regular, c.regular) << c.what;
        EXPECT_EQ(texts.struck, c.struck) << c.what;
        EXPECT_EQ(PagePriceText(pack, c.standing), c.page) << c.what;
    }
    EXPECT_EQ(TileCountText(1), "1 presets");
    // The flag puts a bullet and a space in front; the bullet is three bytes in UTF-8, hence the
    // escapes. Counts 0 and 1 both take the singular, as they do in the cart's "bank".
    EXPECT_EQ(PageCountText(1, true), "\xe2\x80\xa2 1 Sound");
    EXPECT_EQ(PageCountText(12, false), "12 Sounds");
    EXPECT_EQ(PageCountText(0, false), "0 Sound");
    EXPECT_EQ(CartCountText(0), "0 bank");
    EXPECT_EQ(CartCountText(1), "1 bank");
    EXPECT_EQ(CartCountText(2), "2 banks");
}

TEST(StoreViewModel, TheCartTotalSumsThePricesWithTheFirstPricesCurrency)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> prices;
        const char* total;
    };
    // The amounts are read out of display texts: "9,99" and "4,99" make 14.98, written with a
    // point whatever the input used. The currency keeps its side and spacing from the first text
    // that has an amount. A whole sum gets no decimals ("12 USD"), and other currencies are added
    // without conversion: 3 GBP and 4 EUR make "7 GBP".
    const Case cases[] = {
        {"an empty cart", {}, "----"},
        {"decimal commas, the sign after", {"9,99 \xe2\x82\xac", "4,99 \xe2\x82\xac"}, "14.98 \xe2\x82\xac"},
        {"the sign before", {"$ 9.99", "$5"}, "$ 14.99"},
        {"halves of a cent round away", {"0.005 EUR", "0.0 EUR"}, "0.01 EUR"},
        {"a text without digits adds nothing", {"12 USD", "Free"}, "12 USD"},
        {"the first row names the currency", {"Free", "3 GBP", "4 EUR"}, "7 GBP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CartTotalText(c.prices), c.total) << c.what;
}

TEST(StoreViewModel, InstrumentIconsLeaveOutTheInstrumentsTheStoreHides)
{
    ZephTest::ScratchFolder folder;
    const fs::path shared = folder.Path() / "Shared";
    PackRecord pack;
    pack.productId = 9;
    pack.name = "Pack";
    pack.iconsFolder = (shared / "Pack").string();
    pack.parents = {{51, "Zeph"}, {172, "Excluded"}, {155, "Hidden"}, {431, "Excluded too"}};
    // Each instrument gets a file, so an empty path in the second call can come only from leftOut
    // and not from an icon that was not found.
    for (const auto& [id, name] : pack.parents)
        SoundStoreTest::WriteFile(shared / "Pack" / (std::to_string(id) + ".png"), "png");
    const std::vector<fs::path> all = InstrumentIconPaths(pack, shared);
    ASSERT_EQ(all.size(), 4u);
    for (const fs::path& icon : all)
        EXPECT_FALSE(icon.empty()) << "every instrument has its file";
    const auto leftOut = [](std::int32_t id) { return id == 172 || id == 431 || id == 155; };
    const std::vector<fs::path> shown = InstrumentIconPaths(pack, shared, leftOut);
    ASSERT_EQ(shown.size(), 4u) << "one place per instrument: the names stay aligned";
    EXPECT_EQ(shown[0].filename(), "51.png");
    EXPECT_TRUE(shown[1].empty());
    EXPECT_TRUE(shown[2].empty());
    EXPECT_TRUE(shown[3].empty());
}

// ASSERT_TRUE leaves only this helper, not the test that called it: when encoding fails no file is
// written and the caller runs on without the picture.
void WritePng(const fs::path& path, int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream out;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    SoundStoreTest::WriteFile(path, std::string(static_cast<const char*>(out.getData()), out.getDataSize()));
}

TEST(StoreViewModel, APackPictureComesOnlyFromInsideTheSharedFolder)
{
    ZephTest::ScratchFolder folder;
    const fs::path shared = folder.Path() / "Shared";
    const fs::path outside = folder.Path() / "Elsewhere";
    WritePng(shared / "Bank" / "12.png", 8, 8);
    WritePng(shared / "Other" / "default.png", 8, 8);
    // This picture exists and bears the product's id, so an empty result for the outside folder
    // means it was refused, not that nothing was there.
    WritePng(outside / "12.png", 8, 8);
    fs::create_directories(shared / "Linked");
    // By its text this path lies inside the shared folder, but its target does not, so comparing
    // path texts alone would let it through.
    fs::create_symlink(outside / "12.png", shared / "Linked" / "12.png");
    struct Case
    {
        const char* what;
        const char* name;
        std::string iconsFolder;
        std::string offerLabel;
        fs::path expected;
    };
    // With no iconsFolder the folder is the one named after the pack; a relative one is taken from
    // shared. Product 12 finds 12.png in Bank, while Other holds only default.png and gives that.
    // The name "X" has no folder, so those rows depend on iconsFolder alone.
    const Case cases[] = {
        {"the pack's own folder", "Bank", "", "", shared / "Bank" / "12.png"},
        {"a folder named by the catalogue", "X", "Other", "", shared / "Other" / "default.png"},
        {"an absolute folder inside", "X", (shared / "Bank").string(), "", shared / "Bank" / "12.png"},
        {"a way out of the folder", "X", "../Elsewhere", "", {}},
        {"an absolute folder outside", "X", outside.string(), "", {}},
        {"a link that leads outside", "X", "Linked", "", {}},
        {"no picture at all", "Nothing", "", "", {}},
        // The offer label is a text to show, never a file name.
        {"an offer label naming a file", "Nothing", "", (outside / "12.png").string(), {}},
    };
    for (const Case& c : cases) {
        PackRecord pack;
        pack.productId = 12;
        pack.name = c.name;
        pack.iconsFolder = c.iconsFolder;
        pack.offerLabel = c.offerLabel;
        EXPECT_EQ(PackIconPath(pack, shared), c.expected) << c.what;
    }

    // The instruments' icons follow the same rule, one per instrument of the pack, in its order.
    WritePng(shared / "Bank" / "51.png", 8, 8);
    WritePng(outside / "7.png", 8, 8);
    fs::create_symlink(outside / "7.png", shared / "Bank" / "7.png");
    PackRecord pack;
    pack.productId = 12;
    pack.name = "Bank";
    pack.parents = {{51, "Zeph V"}, {7, "Linked Out"}, {9, "No Icon"}};
    EXPECT_EQ(InstrumentIconPaths(pack, shared), (std::vector<fs::path>{shared / "Bank" / "51.png", {}, {}}));
    // A refused iconsFolder does not fall back to the pack's own folder: Bank/51.png is still
    // there, yet all three places come back empty.
    pack.iconsFolder = "../Elsewhere";
    EXPECT_EQ(InstrumentIconPaths(pack, shared), (std::vector<fs::path>{{}, {}, {}}));
}

// A PNG's chunks, each (type, content); the file again from them with right CRCs.
std::vector<std::pair<std::string, std::string>> Chunks(const std::string& png)
{
    std::vector<std::pair<std::string, std::string>> chunks;
    // Chunks start after the 8-byte signature, and each takes 12 bytes besides its content:
    // length, type and CRC, four each. A 13-byte header chunk at 8 thus puts the next one at 33.
    // The condition keeps the fixed fields in range; a length beyond the end would be cut short by
    // substr.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // The length is big-endian. Each char goes through uint8_t first, because a signed char of
        // 0x80 or more would otherwise spread its sign into the higher bytes.
        const std::uint32_t length = (static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at + 1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at + 2])) << 8) |
                                     static_cast<std::uint8_t>(png[at + 3]);
        chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

std::string Png(const std::vector<std::pair<std::string, std::string>>& chunks)
{
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xff);
    };
    for (const auto& [type, content] : chunks) {
        put32(static_cast<std::uint32_t>(content.size()));
        out += type + content;
        // The CRC covers type and content but not the length. PNG and zip use the same CRC-32, so
        // the zip helper serves here. Length and CRC follow from the content given, which keeps an
        // altered chunk well formed.
        put32(Kestova::zip::Crc32(type + content));
    }
    return out;
}

TEST(StoreViewModel, APictureThatIsNoneIsLoggedOnceAndGivesNoImage)
{
    ZephTest::ScratchFolder folder;
    WritePng(folder.Path() / "good.png", 16, 8);
    const std::string good = SoundStoreTest::ReadFile(folder.Path() / "good.png");
    const auto chunks = Chunks(good);
    ASSERT_GE(chunks.size(), 3u);
    // The round trip has to hold first: if the helpers damaged the file themselves, the variants
    // below would be refused for the wrong reason.
    ASSERT_EQ(Png(chunks), good) << "the chunks make the file again";
    SoundStoreTest::WriteFile(folder.Path() / "text.png", "this is no picture at all");
    // A PNG header followed by nothing it promises.
    SoundStoreTest::WriteFile(folder.Path() / "cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    WritePng(folder.Path() / "huge.png", 2049, 1);
    // Chunks whose CRCs are right around what is wrong: image data that is not deflated data, one
    // that inflates short, a header that says interlaced, a critical chunk no decoder knows.
    auto variant = [&](const char* name, auto change) {
        auto copy = chunks;
        change(copy);
        SoundStoreTest::WriteFile(folder.Path() / name, Png(copy));
    };
    // The size stays the same and only the bytes change. A zlib stream has 8 in the low four bits
    // of its first byte; 0x5a has ten there, so inflating fails at once.
    variant("garbage-data.png", [](auto& c) {
        for (auto& [type, content] : c)
            if (type == "IDAT")
                content = std::string(content.size(), '\x5a');
    });
    // Png writes the halved length and a matching CRC, so the loss shows only when the data
    // inflates to fewer bytes than the header calls for.
    variant("short-data.png", [](auto& c) {
        for (auto& [type, content] : c)
            if (type == "IDAT")
                content = content.substr(0, content.size() / 2);
    });
    // The first chunk is the 13-byte IHDR, and its last byte, index 12, is the interlace method: 0
    // for none, 1 for Adam7. The pixel data itself stays as it was.
    variant("interlaced.png", [](auto& c) { c[0].second[12] = 1; });
    // The capital first letter makes the type critical, so a decoder may not skip it as it may an
    // ancillary chunk. It goes in second because IHDR has to come first.
    variant("unknown-chunk.png", [](auto& c) { c.insert(c.begin() + 1, {"XXXX", "abc"}); });
    ZephTest::LogCapture log({"gui"});
    const juce::Image image = LoadPackPicture(folder.Path() / "good.png");
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 16);
    EXPECT_EQ(image.getHeight(), 8);
    EXPECT_EQ(image.getPixelAt(3, 3).getARGB(), juce::Colours::red.getARGB());
    for (const char* name : {"text.png", "cut.png", "huge.png", "absent.png", "garbage-data.png", "short-data.png",
                             "interlaced.png", "unknown-chunk.png"}) {
        // The second load is deliberate: it must be refused again without adding a line, so the
        // count stays at 1. The full path is part of the text counted, which keeps the files
        // apart, and a file that does not exist is logged like the others.
        EXPECT_FALSE(LoadPackPicture(folder.Path() / name).isValid()) << name;
        EXPECT_FALSE(LoadPackPicture(folder.Path() / name).isValid()) << name;
        EXPECT_EQ(log.Count((folder.Path() / name).string() + " is not shown"), 1u) << name << "\n" << log.All();
    }
}

TEST(StoreViewModel, PresetListCellsAndColumns)
{
    std::vector<StoreResultRow> rows(1);
    rows[0].name = "Dark";
    rows[0].pack = "Bank";
    rows[0].type = "Pad";
    rows[0].designer = "SD";
    rows[0].instrument = "Zeph V";
    const char* const expected[] = {"Dark", "SD", "Zeph V", "Pad", "Bank", ""};
    for (std::int32_t column = 0; column < 6; ++column)
        EXPECT_EQ(ResultCellText(rows, 0, column), expected[column]) << column;
    for (std::int64_t row : {std::int64_t{-1}, std::int64_t{1}})
        for (std::int32_t column = 0; column < 5; ++column)
            EXPECT_EQ(ResultCellText(rows, row, column), "") << row << " " << column;
    // The widths are shares of the whole list, so changing one means adjusting another to keep the
    // sum at 1. Only columns 0 to 3 count: the pack in column 4 has cell text but an empty title.
    float total = 0.0f;
    for (std::int32_t column = 0; column < 4; ++column)
        total += ResultColumnWidth(column);
    EXPECT_FLOAT_EQ(total, 1.0f);
    EXPECT_STREQ(ResultColumnTitle(0), "Name");
    EXPECT_STREQ(ResultColumnTitle(3), "Type");
    EXPECT_STREQ(ResultColumnTitle(4), "");
}

} // namespace
