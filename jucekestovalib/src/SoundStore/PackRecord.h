#pragma once

// One pack of the store's catalogue, the encoding of its "parents" column, and the two JSON
// descriptions the store reads: the catalogue a store server serves and the local test pack.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::SoundStore {

inline constexpr std::int32_t kTestPackProductId = 100000;
inline constexpr char kTestPackName[] = "Test Pack";

using PackParents = std::vector<std::pair<std::int32_t, std::string>>;

// Product id 0 means "no pack".
struct PackRecord
{
    std::int32_t productId = 0;
    std::string name;
    std::string price;
    std::string basePrice;
    bool isFree = false;
    bool isCurrentlyFree = false;
    std::string discount;
    std::int32_t presetCount = 0;
    std::string iconsFolder;
    std::string baseline;
    std::string offerLabel;
    std::int32_t state = 0;
    PackParents parents;
    std::string soundDesigner;
    std::string description;
    std::vector<std::string> previewNames;
    std::vector<std::string> presetNames;
    bool owned = false;
};

// Where a pack's archive is fetched from and what it must be.
struct PackArchive
{
    std::string url;
    std::uint64_t size = 0;
    std::string sha256; // 64 lower-case hexadecimal digits
};

struct CataloguePack
{
    PackRecord record;
    PackArchive archive;
};

// "id,name" pairs joined by ";"; a "\", "," or ";" inside a name is written with a "\" before it.
std::string EncodePackParents(const PackParents& parents);
// Split at unescaped ";" and ","; empty pieces are skipped, a piece without a name gives an empty
// name, a non-numeric id gives 0; sorted by name (byte order).
PackParents DecodePackParents(const std::string& text);
// The integer value of a decimal text, 0 when it is not one.
std::int32_t DecimalOrZero(const std::string& text);

// Reads the test pack's description (a JSON file) into `record` (product id, name and icons
// folder are set by the caller). False with `error` (the parser's message) when the file cannot
// be opened, is not JSON, or a "parents" element lacks its name or an integer id.
bool ReadTestPackDescription(const std::string& path, PackRecord& record, std::string& error);

// Reads a store server's catalogue (JSON text). Packs whose name is not a plain file name, whose
// product id is not positive or is the test pack's, or whose archive is not described are left
// out, each with a line in `skipped`. False with `error` when the text is not a catalogue at all.
bool ReadCatalogue(const std::string& text, std::vector<CataloguePack>& packs, std::vector<std::string>& skipped,
                   std::string& error);

} // namespace Kestova::SoundStore
