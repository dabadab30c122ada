/*
 * Keeps the store's packs, with their preview and preset names, in SQL tables and turns rows back
 * into PackRecord values. Values are bound to placeholders rather than pasted into the statements,
 * and results come back as text, which small helpers turn into flags and numbers. Lookups of a
 * single pack's columns are limited to mInstrumentId, while several writes, among them the cart
 * and owned flags, go by product id alone and so reach that product under any instrument. The
 * product id links the three tables, and a record read back with id 0 stands for no pack.
 */
#include "jucekestovalib/src/SoundStore/StoreCatalogue.h"

#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"

namespace Kestova::SoundStore {

using JuceKestovaLib::SqlValue;
using JuceKestovaLib::SqlValues;
using JuceKestovaLib::TextList;

namespace {

SqlValue Int(std::int64_t value)
{
    return SqlValue(value);
}
SqlValue Text(const std::string& value)
{
    return SqlValue(value);
}

// Wrapped in a struct so that a pointer to it can travel through the callback's void pointer;
// CollectRows casts it back to exactly this type.
struct PackRows
{
    std::vector<std::vector<std::string>> rows;
};

// Runs once per result row. A NULL column arrives as a null pointer and is stored as an empty
// string, so later code can index the columns without null checks. Returning 0 lets the query go
// on, as in SQLite's callback convention.
int CollectRows(void* target, int columns, char** texts, char**)
{
    auto& rows = static_cast<PackRows*>(target)->rows;
    rows.emplace_back();
    for (int i = 0; i < columns; ++i)
        rows.back().push_back(texts[i] != nullptr ? texts[i] : "");
    return 0;
}

// Only the exact text 1 counts as true, so an empty result, from a NULL column for instance, reads
// as false.
bool IsOne(const std::string& text)
{
    return text == "1";
}

// The name is appended after the leading values, so it must be the last placeholder of the
// statement. Leading values 7 and 2 with the names A and B run the statement twice, with (7, 2, A)
// and (7, 2, B). An empty list runs nothing.
void InsertNames(JuceKestovaLib::Database& database, const std::string& statement, const SqlValues& leading,
                 const std::vector<std::string>& names)
{
    // One statement per name keeps every name bound; the unique constraints drop repeats.
    for (const std::string& name : names) {
        SqlValues values = leading;
        values.push_back(name);
        database.execute(statement, values);
    }
}

} // namespace

// Makes user text match literally inside a LIKE pattern: 50%_a becomes 50\%\_a. The backslash is
// escaped as well, or one in the text would act on the character after it. SQLite has no default
// escape character, so the statement using the result must say ESCAPE '\'.
std::string EscapeLikePattern(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

// The product and instrument ids are the key, the second list holds the values to store. The cart
// and new flags are not among them, since they do not come from the record.
void StoreCatalogue::InsertOrUpdatePack(const PackRecord& record)
{
    const std::int64_t id = record.productId;
    mDatabase.InsertOrUpdate("Purchasable_Packs", {{"product_id", Int(id)}, {"instrument_id", Int(mInstrumentId)}},
                             {{"name", Text(record.name)},
                              {"buy_url", Text("")},
                              {"baseline", Text(record.baseline)},
                              {"description", Text(record.description)},
                              {"price", Text(record.price)},
                              {"base_price", Text(record.basePrice)},
                              {"is_free", Int(record.isFree ? 1 : 0)},
                              {"is_currently_free", Int(record.isCurrentlyFree ? 1 : 0)},
                              {"offer_label", Text(record.offerLabel)},
                              {"preset_count", Int(record.presetCount)},
                              {"icons_folder", Text(record.iconsFolder)},
                              {"parents", Text(EncodePackParents(record.parents))},
                              {"title_color", Text("")},
                              {"bg_color", Text("")},
                              {"discount", Text(record.discount)},
                              {"owned", Int(record.owned ? 1 : 0)},
                              {"sound_designer", Text(record.soundDesigner)}});
    // The old names are deleted first, because the inserts only add: a name that has left the
    // record would otherwise stay in the table.
    mDatabase.execute("DELETE FROM `Purchasable_Packs_Preview` WHERE product_id = ? AND instrument_id = ?",
                      SqlValues{Int(id), Int(mInstrumentId)});
    InsertNames(mDatabase,
                "INSERT OR IGNORE INTO `Purchasable_Packs_Preview` (product_id, instrument_id, name) VALUES (?, ?, ?)",
                {Int(id), Int(mInstrumentId)}, record.previewNames);
    mDatabase.execute("DELETE FROM `Purchasable_Packs_Presets` WHERE product_id = ?", SqlValues{Int(id)});
    InsertNames(mDatabase, "INSERT OR IGNORE INTO `Purchasable_Packs_Presets` (product_id, name) VALUES (?, ?)",
                {Int(id)}, record.presetNames);
}

// Changes a row that already exists; an UPDATE adds none when the id is missing. The cart and new
// flags keep their values, as the statement does not name them. Unlike InsertOrUpdatePack it
// replaces the preview names but leaves the preset names alone. The product id is bound twice,
// first as a value and last for the WHERE clause.
void StoreCatalogue::UpdatePack(const PackRecord& record)
{
    const std::int64_t id = record.productId;
    mDatabase.execute("UPDATE `Purchasable_Packs` SET product_id = ?, instrument_id = ?, name = ?, baseline = ?, "
                      "description = ?, price = ?, base_price = ?, is_free = ?, is_currently_free = ?, "
                      "offer_label = ?, preset_count = ?, icons_folder = ?, parents = ?, title_color = '', "
                      "bg_color = '', discount = ?, owned = ?, sound_designer = ? WHERE product_id = ?",
                      SqlValues{Int(id), Int(mInstrumentId), Text(record.name), Text(record.baseline),
                                Text(record.description), Text(record.price), Text(record.basePrice),
                                Int(record.isFree ? 1 : 0), Int(record.isCurrentlyFree ? 1 : 0),
                                Text(record.offerLabel), Int(record.presetCount), Text(record.iconsFolder),
                                Text(EncodePackParents(record.parents)), Text(record.discount),
                                Int(record.owned ? 1 : 0), Text(record.soundDesigner), Int(id)});
    mDatabase.execute("DELETE FROM `Purchasable_Packs_Preview` WHERE product_id = ? AND instrument_id = ?",
                      SqlValues{Int(id), Int(mInstrumentId)});
    InsertNames(mDatabase,
                "INSERT OR IGNORE INTO `Purchasable_Packs_Preview` (product_id, instrument_id, name) VALUES (?, ?, ?)",
                {Int(id), Int(mInstrumentId)}, record.previewNames);
}

// Deletes this instrument's packs whose ids are not in the list. With 3 and 8 kept, the statement
// gets two more placeholders and the bound values are the instrument, 3 and 8, in that order. An
// empty list adds no condition, so every pack of the instrument goes; a caller that merely failed
// to get a list must not pass an empty one.
void StoreCatalogue::DeleteStalePacks(const std::vector<std::int32_t>& keptIds)
{
    SqlValues values{Int(mInstrumentId)};
    std::string statement = "DELETE FROM `Purchasable_Packs` WHERE instrument_id = ?";
    if (!keptIds.empty()) {
        statement += " AND product_id NOT IN (" + JuceKestovaLib::SqlPlaceholders(keptIds.size()) + ")";
        for (const std::int32_t id : keptIds)
            values.push_back(Int(id));
    }
    mDatabase.execute(statement, values);
}

// Reads the short form of a pack: description, parents, owned flag, sound designer and name lists
// keep their defaults. With no match the whole record is a default one, and with several matching
// rows the last one wins.
PackRecord StoreCatalogue::GetPackInfo(const std::string& name)
{
    PackRows found;
    mDatabase.execute("SELECT name, price, base_price, is_free, is_currently_free, preset_count, icons_folder, "
                      "product_id, baseline, discount, offer_label FROM `Purchasable_Packs` WHERE name = ? AND "
                      "instrument_id = ?",
                      SqlValues{Text(name), Int(mInstrumentId)}, CollectRows, &found);
    PackRecord record;
    for (const auto& row : found.rows) {
        // The indexes below follow the order of the SELECT list, so a column added or moved there
        // needs the same change here and in this count.
        if (row.size() < 11)
            continue;
        record.name = row[0];
        record.price = row[1];
        record.basePrice = row[2];
        record.isFree = IsOne(row[3]);
        record.isCurrentlyFree = IsOne(row[4]);
        record.presetCount = DecimalOrZero(row[5]);
        record.iconsFolder = row[6];
        record.productId = DecimalOrZero(row[7]);
        record.baseline = row[8];
        record.discount = row[9];
        record.offerLabel = row[10];
    }
    return record;
}

// Reads everything GetPackInfo leaves out as well. Its column order differs from that method's,
// for example is_currently_free is column 10 here and 4 there, so the two mappings cannot be
// exchanged.
PackRecord StoreCatalogue::ReadFullPack(const std::string& name)
{
    PackRows found;
    mDatabase.execute("SELECT name, description, price, base_price, is_free, preset_count, icons_folder, product_id, "
                      "parents, baseline, is_currently_free, offer_label, discount, owned, sound_designer FROM "
                      "`Purchasable_Packs` WHERE name = ? AND instrument_id = ?",
                      SqlValues{Text(name), Int(mInstrumentId)}, CollectRows, &found);
    PackRecord record;
    for (const auto& row : found.rows) {
        if (row.size() < 15)
            continue;
        record.name = row[0];
        record.description = row[1];
        record.price = row[2];
        record.basePrice = row[3];
        record.isFree = IsOne(row[4]);
        record.presetCount = DecimalOrZero(row[5]);
        record.iconsFolder = row[6];
        record.productId = DecimalOrZero(row[7]);
        record.parents = DecodePackParents(row[8]);
        record.baseline = row[9];
        record.isCurrentlyFree = IsOne(row[10]);
        record.offerLabel = row[11];
        record.discount = row[12];
        record.owned = IsOne(row[13]);
        record.soundDesigner = row[14];
    }
    // The name lists hang on the product id, so they are read only once a row has supplied one.
    if (record.productId != 0) {
        TextList previews;
        mDatabase.execute("SELECT DISTINCT name FROM `Purchasable_Packs_Preview` WHERE product_id = ? AND "
                          "instrument_id = ? ORDER BY key_id",
                          SqlValues{Int(record.productId), Int(mInstrumentId)}, JuceKestovaLib::CollectTextList,
                          &previews);
        record.previewNames = previews;
        record.presetNames = GetPresetNames(record.productId);
    }
    return record;
}

std::vector<std::string> StoreCatalogue::GetPresetNames(std::int32_t productId)
{
    TextList names;
    mDatabase.execute("SELECT name FROM `Purchasable_Packs_Presets` WHERE product_id = ? ORDER BY key_id",
                      SqlValues{Int(productId)}, JuceKestovaLib::CollectTextList, &names);
    return names;
}

std::string StoreCatalogue::GetPackName(std::int32_t productId)
{
    std::string name;
    mDatabase.execute("SELECT name FROM `Purchasable_Packs` WHERE product_id = ? AND instrument_id = ?",
                      SqlValues{Int(productId), Int(mInstrumentId)}, name);
    return name;
}

// The column comes back as text and is converted. The controller's OnPackAction treats a result of
// 0 as no such pack and stops.
std::int32_t StoreCatalogue::GetPackProductId(const std::string& name)
{
    std::string id;
    mDatabase.execute("SELECT product_id FROM `Purchasable_Packs` WHERE name = ? AND instrument_id = ?",
                      SqlValues{Text(name), Int(mInstrumentId)}, id);
    return DecimalOrZero(id);
}

bool StoreCatalogue::IsPackFree(std::int32_t productId)
{
    std::string flag;
    mDatabase.execute("SELECT is_free FROM `Purchasable_Packs` WHERE product_id = ? AND instrument_id = ?",
                      SqlValues{Int(productId), Int(mInstrumentId)}, flag);
    return IsOne(flag);
}

// With two arguments SQLite's MAX works within one row instead of over all rows, so flags 0 and 1
// give 1: a pack free for good or just for now passes. If either flag is NULL the result is NULL,
// which reads as false.
bool StoreCatalogue::IsPackFreeToGet(std::int32_t productId)
{
    std::string flag;
    mDatabase.execute("SELECT MAX(is_free, is_currently_free) FROM `Purchasable_Packs` WHERE product_id = ? AND "
                      "instrument_id = ?",
                      SqlValues{Int(productId), Int(mInstrumentId)}, flag);
    return IsOne(flag);
}

bool StoreCatalogue::IsPackInCart(std::int32_t productId)
{
    std::string flag;
    mDatabase.execute("SELECT in_cart FROM `Purchasable_Packs` WHERE product_id = ? AND instrument_id = ?",
                      SqlValues{Int(productId), Int(mInstrumentId)}, flag);
    return IsOne(flag);
}

// Reads the stored flag, whereas the controller's IsPackOwned asks the source. The flag is as
// recent as the last SetPackOwned, InsertOrUpdatePack or UpdatePack; the latter two overwrite it
// from their record.
bool StoreCatalogue::IsPackOwnedInCatalogue(std::int32_t productId)
{
    std::string flag;
    mDatabase.execute("SELECT owned FROM `Purchasable_Packs` WHERE product_id = ? AND instrument_id = ?",
                      SqlValues{Int(productId), Int(mInstrumentId)}, flag);
    return IsOne(flag);
}

void StoreCatalogue::SetPackOwned(std::int32_t productId, bool owned)
{
    mDatabase.execute("UPDATE `Purchasable_Packs` SET owned = ? WHERE product_id = ?",
                      SqlValues{Int(owned ? 1 : 0), Int(productId)});
}

// Looks through all instruments, unlike GetPackProductId, so a name can be found here and still
// give no id there.
bool StoreCatalogue::HasPackNamed(const std::string& name)
{
    std::string found;
    mDatabase.execute("SELECT name FROM `Purchasable_Packs` WHERE name = ?", SqlValues{Text(name)}, found);
    return found == name;
}

// Counts product ids over all instruments, and a pack listed under two of them counts once.
unsigned StoreCatalogue::CountOfferedPacks()
{
    unsigned count = 0;
    mDatabase.execute("SELECT COUNT(DISTINCT pp.product_id) FROM Purchasable_Packs pp", JuceKestovaLib::CollectFirstUnsigned,
                      &count);
    return count;
}

void StoreCatalogue::AddToCart(std::int32_t productId)
{
    mDatabase.execute("UPDATE `Purchasable_Packs` SET in_cart = 1 WHERE product_id = ?", SqlValues{Int(productId)});
}

void StoreCatalogue::RemoveFromCart(const std::vector<std::int32_t>& productIds)
{
    // With no ids there is nothing to take out, so no statement with an empty IN list is built.
    if (productIds.empty())
        return;
    SqlValues values;
    for (const std::int32_t id : productIds)
        values.push_back(Int(id));
    mDatabase.execute("UPDATE `Purchasable_Packs` SET in_cart = 0 WHERE product_id IN (" +
                          JuceKestovaLib::SqlPlaceholders(productIds.size()) + ")",
                      values);
}

// Marks are set by product id alone but read for this instrument only, so a product listed under
// another instrument does not appear in this cart.
std::vector<std::int32_t> StoreCatalogue::GetCartProductIds()
{
    TextList ids;
    mDatabase.execute("SELECT product_id FROM `Purchasable_Packs` WHERE in_cart = 1 AND instrument_id = ?",
                      SqlValues{Int(mInstrumentId)}, JuceKestovaLib::CollectTextList, &ids);
    std::vector<std::int32_t> result;
    for (const std::string& id : ids)
        result.push_back(DecimalOrZero(id));
    return result;
}

// No condition is given, so the flag is cleared for the packs of every instrument at once.
void StoreCatalogue::ClearNewFlags()
{
    mDatabase.execute("UPDATE `Purchasable_Packs` SET is_new=0");
}

} // namespace Kestova::SoundStore
