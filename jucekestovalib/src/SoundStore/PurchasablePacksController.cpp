/*
 * Builds the SQL behind a store list and the conditions drawn from its selection and from a search
 * text. The mode bits decide which conditions, order and limit the list query gets. Values such as
 * pack names and search texts are bound as parameters, while aliases, column names and the order
 * go into the SQL as text and must come from the program. Taking a pack out of the cart is passed
 * on to the store controller, which is known only after the descriptions are loaded.
 */
#include "jucekestovalib/src/SoundStore/PurchasablePacksController.h"

#include "jucekestovalib/src/SoundStore/SoundStoreController.h"
#include "jucekestovalib/src/SoundStore/StoreCatalogue.h"

#include <cstdlib>

namespace Kestova::SoundStore {

using JuceKestovaLib::SqlText;
using JuceKestovaLib::SqlValues;

void PurchasablePacksController::LoadDescriptions(const JuceKestovaLib::FilterDescription& description,
                                                  JuceKestovaLib::PresetBrowserController* owner)
{
    PacksController::LoadDescriptions(description, owner);
    // Stays null when the owner is another kind of controller; DeleteItem then refuses.
    mStore = dynamic_cast<SoundStoreController*>(owner);
}

SqlText PurchasablePacksController::BuildQuery(const SqlText& where, const std::string& alias,
                                               const SqlText& extraColumns) const
{
    SqlText query = "SELECT DISTINCT " + alias + ".name ";
    query += extraColumns;
    query += " FROM " + mDescription.mTable + " " + alias;
    SqlText conditions;
    JuceKestovaLib::AppendSqlCondition(conditions, where);
    // The column is a schema name (checked when the description was loaded); its value is bound.
    if (!mDescription.mConditionColumn.empty())
        JuceKestovaLib::AppendSqlCondition(
            conditions, SqlText(alias + "." + mDescription.mConditionColumn + " = ?",
                                       {JuceKestovaLib::SqlValue(std::int64_t(std::atoll(mDescription.mConditionValue.c_str())))}));
    // Bits are tested in pairs and the first of a pair wins if both are set; with neither, the
    // list is not narrowed on that point.
    if (mMode & kListOwned)
        JuceKestovaLib::AppendSqlCondition(conditions, alias + ".owned = 1");
    else if (mMode & kListNotOwned)
        JuceKestovaLib::AppendSqlCondition(conditions, alias + ".owned = 0");
    // On offer means free for now, discounted, or priced differently from the base price. The
    // other branch is the exact negation for columns that are not NULL.
    if (mMode & kListOnOffer)
        JuceKestovaLib::AppendSqlCondition(conditions, "(" + alias + ".is_currently_free = 1 OR " + alias +
                                                           ".discount <> '' OR " + alias + ".price <> " + alias +
                                                           ".base_price)");
    else if (mMode & kListNotOnOffer)
        JuceKestovaLib::AppendSqlCondition(conditions, "(" + alias + ".is_currently_free = 0 AND " + alias +
                                                           ".discount = '' AND " + alias + ".price = " + alias +
                                                           ".base_price)");
    if (mMode & kListInCart)
        JuceKestovaLib::AppendSqlCondition(conditions, alias + ".in_cart = 1");
    query += conditions;
    // The product id comes last, so it settles ties of `mOrder` and alone puts the highest id
    // first when that is empty.
    query += " ORDER BY " + (mOrder.empty() ? std::string() : mOrder + ", ") + alias + ".product_id DESC";
    // Under equal conditions and order, the two limits split the list without overlap: of 8 packs
    // the first list shows 5 and the second the other 3. SQLite accepts OFFSET only after a LIMIT,
    // and -1 means no limit.
    if (mMode & kListLatest)
        query += " LIMIT 5";
    else if (mMode & kListAllButLatest)
        query += " LIMIT -1 OFFSET 5";
    return query;
}

void PurchasablePacksController::FillFromQuery(const SqlText& query)
{
    // The base's fill: the names of the first column, a selection kept where its name stays.
    SmartFilledController::LoadValues(query);
}

SqlText PurchasablePacksController::BuildFilterClause(const std::string& separator, const std::string& packColumn) const
{
    if (mSelection.empty())
        return {};
    // The parentheses keep the alternatives together when the clause is joined to others. With "
    // OR " as separator, two selected packs give "(p = ? OR p = ?)" for a column p.
    SqlText clause = "(";
    bool first = true;
    for (const std::string& name : mSelection) {
        clause += SqlText((first ? "" : separator) + packColumn + " = ?", {name});
        first = false;
    }
    clause += ")";
    return clause;
}

bool PurchasablePacksController::DeleteItem(const std::string& name)
{
    if (!(mMode & kListInCart) || mStore == nullptr)
        return false;
    // Product id 0 means there is no such pack, so nothing is removed.
    const std::int32_t productId = mStore->GetPackProductId(name);
    if (productId == 0)
        return false;
    mStore->RemoveFromCart({productId});
    return true;
}

StoreSearchClause BuildStoreSearchClause(const std::string& searchText, const std::string& alias)
{
    // The text loses its blanks and case as the columns do; what is left is matched literally.
    std::string compact;
    for (const char c : searchText)
        if (c != ' ')
            compact += c;
    // Without this, the pattern would be "%%" and match every pack that has a name.
    if (compact.empty())
        return {};
    StoreSearchClause clause;
    clause.column = ", CASE";
    static const char* const kFields[] = {"name", "baseline", "sound_designer", "description", "parents"};
    // CASE stops at its first match, so a pack found by both name and description ranks 1. Without
    // an ELSE a pack that matches nowhere gets NULL, which the condition filters out. "My Pack" is
    // bound five times, once per field, as "%MyPack%", and lowered by the query.
    for (int rank = 1; rank <= 5; ++rank)
        clause.column += SqlText(" WHEN REPLACE(LOWER(" + alias + "." + kFields[rank - 1] +
                                     "), ' ', '') LIKE LOWER(?) ESCAPE '\\' THEN " + std::to_string(rank),
                                 {"%" + EscapeLikePattern(compact) + "%"});
    clause.column += " END AS search_found ";
    // Refers to the alias defined in the extra column, so the two parts must be used in the same
    // query.
    clause.condition = "search_found IS NOT NULL";
    return clause;
}

} // namespace Kestova::SoundStore
