#pragma once

// The store's catalogue in the preset database: the three tables Purchasable_Packs,
// Purchasable_Packs_Preview and Purchasable_Packs_Presets, read and written for one instrument.
// Every value from outside is bound to a "?" parameter; search texts go into LIKE patterns with
// "%", "_" and the escape character escaped.

#include "jucekestovalib/src/PresetBrowser/Database.h"
#include "jucekestovalib/src/SoundStore/PackRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::SoundStore {

// `text` with "\", "%" and "_" escaped by "\" (for LIKE ... ESCAPE '\').
std::string EscapeLikePattern(const std::string& text);

class StoreCatalogue
{
public:
    StoreCatalogue(JuceKestovaLib::Database& database, std::int32_t instrumentId)
        : mDatabase(database), mInstrumentId(instrumentId)
    {
    }

    // The row (its flags in_cart and is_new kept when it exists), its preview names for this
    // instrument and its preset names.
    void InsertOrUpdatePack(const PackRecord& record);
    // Updates the row of the product (moving it to this instrument) and its preview names;
    // in_cart, is_new and the preset names stay.
    void UpdatePack(const PackRecord& record);
    // Deletes this instrument's packs whose product id is not listed.
    void DeleteStalePacks(const std::vector<std::int32_t>& keptIds);

    // The fields tiles show (no parents, previews or preset names).
    PackRecord GetPackInfo(const std::string& name);
    // Every field, the parents decoded and the preview names; the last matching row wins.
    PackRecord ReadFullPack(const std::string& name);
    std::string GetPackName(std::int32_t productId);
    std::int32_t GetPackProductId(const std::string& name);
    bool IsPackFree(std::int32_t productId);
    // Free for good or on a free offer now: either way "Get" asks for it, not the cart.
    bool IsPackFreeToGet(std::int32_t productId);
    bool IsPackInCart(std::int32_t productId);
    bool IsPackOwnedInCatalogue(std::int32_t productId);
    void SetPackOwned(std::int32_t productId, bool owned);
    bool HasPackNamed(const std::string& name);
    unsigned CountOfferedPacks();
    std::vector<std::string> GetPresetNames(std::int32_t productId);

    void AddToCart(std::int32_t productId);
    void RemoveFromCart(const std::vector<std::int32_t>& productIds);
    std::vector<std::int32_t> GetCartProductIds();
    // Every instrument's "is_new" cleared.
    void ClearNewFlags();

    std::int32_t GetInstrumentId() const { return mInstrumentId; }

private:
    JuceKestovaLib::Database& mDatabase;
    std::int32_t mInstrumentId;
};

} // namespace Kestova::SoundStore
