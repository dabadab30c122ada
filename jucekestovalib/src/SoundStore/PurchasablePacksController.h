#pragma once

// One of the store's five pack lists without its view: the pack names its mode bits select from
// the catalogue (Purchasable_Packs, one instrument), the packs the user selected in it, and the
// condition that limits the store's preset list to the selected packs. Message thread only.

#include "jucekestovalib/src/PresetBrowser/FilterControllers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::SoundStore {

class SoundStoreController;

// Mode bits of a store list.
enum PackListMode : std::int32_t
{
    kListOwned = 0x01,
    kListNotOwned = 0x04,
    kListLatest = 0x08,
    kListAllButLatest = 0x10,
    kListOnOffer = 0x20,
    kListNotOnOffer = 0x40,
    kListInCart = 0x80,
};

class PurchasablePacksController : public JuceKestovaLib::PacksController
{
public:
    PurchasablePacksController(std::int32_t mode, std::string order = {}) : mMode(mode), mOrder(std::move(order)) {}

    // The base's description, then the store controller the list reports to (null for another kind).
    void LoadDescriptions(const JuceKestovaLib::FilterDescription& description,
                          JuceKestovaLib::PresetBrowserController* owner) override;
    SoundStoreController* GetStore() const { return mStore; }

    std::int32_t GetMode() const { return mMode; }
    void SetMode(std::int32_t mode) { mMode = mode; }
    // Sorts before the product id (newest first); " name ASC " for the cart, empty for none.
    const std::string& GetOrder() const { return mOrder; }
    void SetOrder(std::string order) { mOrder = std::move(order); }

    // "SELECT DISTINCT <alias>.name <extra> FROM Purchasable_Packs <alias>" with `where`, the
    // instrument, and the mode's conditions, order and limit.
    JuceKestovaLib::SqlText BuildQuery(const JuceKestovaLib::SqlText& where, const std::string& alias,
                                       const JuceKestovaLib::SqlText& extraColumns) const;
    // The names of the query's first column; names still listed stay selected.
    void FillFromQuery(const JuceKestovaLib::SqlText& query);
    // The store's preset list limited to the selected packs (on the column `packColumn` of the
    // list's query); empty without a selection.
    JuceKestovaLib::SqlText BuildFilterClause(const std::string& separator, const std::string& packColumn) const;
    // Takes the pack out of the cart; false (nothing done) unless this is the cart's list.
    bool DeleteItem(const std::string& name);

private:
    std::int32_t mMode;
    std::string mOrder;
    SoundStoreController* mStore = nullptr;
};

// The ranking of a pack search (name, baseline, designer, description, parents; case and blanks
// ignored): the extra column " search_found" and the condition that keeps only matches.
// Both empty for a text of blanks.
struct StoreSearchClause
{
    JuceKestovaLib::SqlText column;
    JuceKestovaLib::SqlText condition;
};
StoreSearchClause BuildStoreSearchClause(const std::string& searchText, const std::string& alias);

} // namespace Kestova::SoundStore
