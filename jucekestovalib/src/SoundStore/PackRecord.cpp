/*
 * Turns pack descriptions in JSON into records, and pack parents into one line of text and back.
 * Both JSON readers share the same field reading, in which an absent text becomes empty and only a
 * malformed parent throws. The test pack's reader gives up on such an error, whereas the
 * catalogue's reader notes the pack as skipped and goes on with the next. The parents' text is
 * split in two passes, first into pairs and then into id and name, so escapes have to survive
 * until the last step.
 */
#include "jucekestovalib/src/SoundStore/PackRecord.h"

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace Kestova::SoundStore {

namespace pt = boost::property_tree;

namespace {

// Escapes the backslash as well as both separators; otherwise a name ending in a backslash would
// escape the ";" written after it.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text) {
        if (c == '\\' || c == ',' || c == ';')
            out += '\\';
        out += c;
    }
}

// Splits at `separator` where it is not escaped; the pieces keep their escapes.
std::vector<std::string> SplitUnescaped(const std::string& text, char separator)
{
    // Starts with one piece, so the result is never empty and callers may take the first element
    // unchecked; an empty text gives one empty piece.
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The backslash and the character after it are copied as a pair, so an escaped separator
        // is not seen as one. A lone backslash at the very end is kept as an ordinary character.
        if (text[i] == '\\' && i + 1 < text.size()) {
            pieces.back() += text[i];
            pieces.back() += text[++i];
        } else if (text[i] == separator) {
            pieces.emplace_back();
        } else {
            pieces.back() += text[i];
        }
    }
    return pieces;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    // Must run once, after all splitting: unescaping earlier would turn "\," into a separator.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// The property tree keeps JSON values as text, so true, "true", 1 and "1" all count as set;
// anything else, or a missing key, is false.
bool ReadFlag(const pt::ptree& tree, const char* key)
{
    const auto value = tree.get_optional<std::string>(key);
    return value && (*value == "true" || *value == "1");
}

std::string ReadText(const pt::ptree& tree, const char* key)
{
    return tree.get<std::string>(key, "");
}

// A missing list gives no parents, but a single bad element throws ptree_error, which both public
// readers catch.
PackParents ReadParents(const pt::ptree& tree)
{
    PackParents parents;
    const auto list = tree.get_child_optional("parents");
    if (!list)
        return parents;
    for (const auto& [key, element] : *list) {
        const auto name = element.get_optional<std::string>("name");
        const auto id = element.get_optional<std::string>("id");
        std::int32_t value = 0;
        // Converting the number back to text rejects what from_chars lets through: "12x" reads as
        // 12 and "007" as 7, and neither matches its source. A value beyond 32 bits fails in
        // from_chars itself.
        const bool integer = id && !id->empty() &&
                             std::from_chars(id->data(), id->data() + id->size(), value).ec == std::errc() &&
                             std::to_string(value) == *id;
        if (!name || !integer)
            throw pt::ptree_error("a \"parents\" element needs a \"name\" and an integer \"id\"");
        parents.emplace_back(value, *name);
    }
    return parents;
}

std::vector<std::string> ReadNames(const pt::ptree& tree, const char* key)
{
    std::vector<std::string> names;
    if (const auto list = tree.get_child_optional(key))
        for (const auto& [unused, element] : *list)
            names.push_back(element.get_value<std::string>());
    return names;
}

void ReadCommonFields(const pt::ptree& tree, PackRecord& record)
{
    record.baseline = ReadText(tree, "baseline");
    record.description = ReadText(tree, "description");
    record.presetCount = DecimalOrZero(ReadText(tree, "preset_count"));
    record.isFree = ReadFlag(tree, "is_free");
    record.isCurrentlyFree = ReadFlag(tree, "is_currently_free");
    record.price = ReadText(tree, "price");
    record.basePrice = ReadText(tree, "base_price");
    record.offerLabel = ReadText(tree, "offer_label");
    record.discount = ReadText(tree, "discount");
    record.parents = ReadParents(tree);
}

bool IsSha256Text(const std::string& text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

// The whole text must be consumed, so "12x", " 12", an empty text and an overflowing number all
// give 0.
std::int32_t DecimalOrZero(const std::string& text)
{
    std::int32_t value = 0;
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    return code == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string EncodePackParents(const PackParents& parents)
{
    std::string text;
    for (const auto& [id, name] : parents) {
        if (!text.empty())
            text += ';';
        text += std::to_string(id);
        text += ',';
        AppendEscaped(text, name);
    }
    return text;
}

PackParents DecodePackParents(const std::string& text)
{
    PackParents parents;
    // For "1,A\,B;2,C" the first split gives "1,A\,B" and "2,C"; the second cuts the former into
    // "1" and "A\,B", which unescapes to "A,B".
    for (const std::string& piece : SplitUnescaped(text, ';')) {
        if (piece.empty())
            continue;
        const std::vector<std::string> parts = SplitUnescaped(piece, ',');
        // Only the first unescaped "," separates the id; later ones belong to the name.
        std::string name;
        // Unescaped commas are put back between the parts: "3,A,B" gives id 3 and the name "A,B".
        // A piece without a comma leaves the loop unentered and the name empty.
        for (std::size_t i = 1; i < parts.size(); ++i)
            name += (i > 1 ? "," : "") + Unescape(parts[i]);
        parents.emplace_back(DecimalOrZero(parts[0]), name);
    }
    // Stable, so parents with equal names keep the order they have in the text.
    std::stable_sort(parents.begin(), parents.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return parents;
}

bool ReadTestPackDescription(const std::string& path, PackRecord& record, std::string& error)
{
    try {
        pt::ptree tree;
        pt::read_json(path, tree);
        // Filled as a copy, so a parent that throws half way leaves the caller's record untouched.
        // Starting from `record` keeps the fields the file does not supply, such as the product id
        // and name.
        PackRecord read = record;
        ReadCommonFields(tree, read);
        record = std::move(read);
        return true;
    } catch (const pt::ptree_error& failure) {
        error = failure.what();
        return false;
    }
}

// Returning true means only that a "packs" list was found; it may be empty, or all its packs may
// have been skipped.
bool ReadCatalogue(const std::string& text, std::vector<CataloguePack>& packs, std::vector<std::string>& skipped,
                   std::string& error)
{
    packs.clear();
    skipped.clear();
    pt::ptree tree;
    try {
        std::istringstream stream(text);
        pt::read_json(stream, tree);
    } catch (const pt::ptree_error& failure) {
        error = std::string("the catalogue is not JSON: ") + failure.what();
        return false;
    }
    const auto list = tree.get_child_optional("packs");
    if (!list) {
        error = "the catalogue has no \"packs\" list";
        return false;
    }
    for (const auto& [unused, element] : *list) {
        CataloguePack pack;
        PackRecord& record = pack.record;
        try {
            // Id and name are read before the fields that can throw, so the line in `skipped` can
            // name the pack.
            record.productId = DecimalOrZero(ReadText(element, "product_id"));
            record.name = ReadText(element, "name");
            ReadCommonFields(element, record);
        } catch (const pt::ptree_error& failure) {
            skipped.push_back("pack \"" + record.name + "\": " + failure.what());
            continue;
        }
        record.soundDesigner = ReadText(element, "sound_designer");
        record.previewNames = ReadNames(element, "previews");
        record.presetNames = ReadNames(element, "presets");
        record.owned = ReadFlag(element, "owned");
        // The dot is the property tree's path separator: this reads "url" inside the "archive"
        // object.
        pack.archive.url = ReadText(element, "archive.url");
        const std::string size = ReadText(element, "archive.size");
        std::uint64_t bytes = 0;
        const bool sizeRead = !size.empty() &&
                              std::from_chars(size.data(), size.data() + size.size(), bytes).ec == std::errc();
        // Zero stands for a missing or unreadable size and is refused below.
        pack.archive.size = sizeRead ? bytes : 0;
        pack.archive.sha256 = ReadText(element, "archive.sha256");
        // An id that is not a number has become 0 by now and is refused here with the negative
        // ones. The first failing test decides the reason, so a pack gets a single line in
        // `skipped`.
        if (record.productId <= 0 || record.productId == kTestPackProductId)
            skipped.push_back("pack \"" + record.name + "\": the product id is not usable");
        else if (!JuceKestovaLib::IsValidFileName(record.name) || record.name == kTestPackName)
            skipped.push_back("pack \"" + record.name + "\": the name is not a plain file name");
        else if (pack.archive.url.empty() || pack.archive.size == 0 || !IsSha256Text(pack.archive.sha256))
            skipped.push_back("pack \"" + record.name + "\": the archive's address, size or SHA-256 is missing");
        else
            packs.push_back(std::move(pack));
    }
    return true;
}

} // namespace Kestova::SoundStore
