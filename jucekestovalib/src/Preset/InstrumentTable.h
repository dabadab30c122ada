#pragma once

// The built-in table of the maker's instruments. Row numbers are stored in preset identities,
// host part fields and the preset database, so they never change. All tables are built on
// first use and read-only afterwards: every lookup is safe on any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

struct InstrumentInfo
{
    std::string mDisplayName;
    std::int32_t mMajorVersion = 0;
    std::string mIdentifier;
    std::int32_t mCategory = 0; // 0 effects/tools/empty, 1 synths, 2 pianos and EPs, 3 organs, 4 host
    std::string mVersionSuffix;
    std::string mPageName;
};

struct InstrumentVariation
{
    std::string mParameterName;
    std::vector<std::string> mNames; // in index order
    bool mListedSeparately = false;  // each variation is its own entry of instrument lists
};

inline constexpr unsigned kInstrumentCount = 62;
inline constexpr std::int32_t kInstrumentNone = 0;
inline constexpr std::int32_t kInstrumentHostV4 = 1;
inline constexpr std::int32_t kInstrumentTwoPart = 50;
inline constexpr std::int32_t kInstrumentZeph = 51;
inline constexpr std::int32_t kInstrumentHostV5 = 60;

const std::vector<InstrumentInfo>& InstrumentTable();
const std::map<std::int32_t, InstrumentVariation>& InstrumentVariations();
// Superseded instrument index -> superseding index.
const std::map<std::int32_t, std::int32_t>& InstrumentUpgrades();

std::string GetInstrumentName(unsigned index);
std::string GetInstrumentSuffix(unsigned index);
std::string GetInstrumentColumn4(unsigned index); // the product page name
std::int32_t GetInstrumentMajorVersion(unsigned index);
std::int32_t GetInstrumentCategory(unsigned index);
std::string GetInstrumentFullName(unsigned index);
std::int32_t GetInstrumentIndexFromName(const std::string& name);
std::int32_t GetInstrumentIndexFromFullName(const std::string& fullName);
std::int32_t GetInstrumentPartCount(unsigned index);
bool IsHostInstrument(std::int32_t index); // rows 1, 50 and 60

// The instrument's variation entry, or null.
const InstrumentVariation* FindInstrumentVariation(std::int32_t instrument);
// The name of variation `variationIndex` of the instrument; null when the instrument has no
// variations or the index names none of them.
const std::string* FindVariationName(std::int32_t instrument, std::int32_t variationIndex);

// Entries of an instrument list (instrument indexes as decimal texts, plus the empty row) when
// instruments listed by variation take one entry per variation. A text that is not a decimal
// number gives no answer, with an error logged.
std::optional<std::size_t> CountInstrumentEntries(const std::vector<std::string>& list);
// (entries before `instrument`, its label) in the same list; (0, "") when the list lacks it.
std::optional<std::pair<std::size_t, std::string>> LocateInstrumentEntry(const std::vector<std::string>& list,
                                                                         std::int32_t instrument);

} // namespace Kestova::JuceKestovaLib
