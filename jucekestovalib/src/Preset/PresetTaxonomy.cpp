/*
 * Brings the type, subtype and characteristics of a PresetDataId up to the current taxonomy with
 * the help of lookup tables. UpgradeTypeAndCharacteristics drives this in a fixed order: it
 * refuses an unknown piano variation, derives a missing subtype from the instrument number or from
 * the legacy type and characteristics, renames the type, turns known tags into characteristics,
 * renames the characteristics of factory presets and last files the result by category. The
 * derivation reads the old names, so it has to come before the renames.
 */
#include "jucekestovalib/src/Preset/PresetTaxonomy.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetCharacteristicsTaxonomy.h"
#include "jucekestovalib/src/Preset/PresetData.h"

#include "basictools/log/Log.h"

#include <algorithm>
#include <cctype>

namespace Kestova::JuceKestovaLib {

const std::map<std::string, std::vector<std::string>>& TypesToSubtypes()
{
    // These keys also decide what counts as a known type during the upgrade. "Template" and
    // "Custom" have no subtypes but need their entries, or they could be taken for subtype names
    // there.
    static const std::map<std::string, std::vector<std::string>> table{
        {"Bass", {"Bass Line", "Hard Bass", "Plucked Bass", "Sub Bass"}},
        {"Brass & Winds", {"Orchestral Brass", "Creative Brass", "Wind Ensemble", "Woodwind", "Synth Brass"}},
        {"Keys", {"Classic Synth Keys", "Lofi Keys", "Evolving Keys", "Percussive Keys", "Plucked Keys", "Bells", "Mallets"}},
        {"Synth Lead", {"Solo Lead", "Poly Lead", "Big Lead", "Hard Lead", "Soft Lead", "Percussive Lead", "Plucked Lead",
                        "Dirty Lead"}},
        {"Pad", {"Choir", "Atmosphere", "Classic Synth Pad", "Evolving Pad", "Bright Pad", "Strings Pad"}},
        {"Drums", {"Clap", "Cowbell", "Cymbal", "High Hat", "Kick", "Drum Kit", "Snare", "Tom", "Percussion",
                   "Creative Drums", "Drum Loop"}},
        {"Sound Effects", {"Ambient SFX", "Nature Sounds", "Soundtrack", "Noise", "Creative SFX", "Machines", "Hit",
                           "Sweeps"}},
        {"Sequence", {"Arpeggio", "Rhythmic Sequence", "Noise Sequence", "Melodic Sequence"}},
        {"Strings", {"Bowed Strings", "Plucked Strings", "String Ensemble", "Guitar"}},
        {"Piano", {"Cinematic Piano", "Grand Piano", "Upright Piano", "Creative Piano"}},
        {"Electric Piano", {"Clavinet", "Classic EP", "Creative EP", "Digital Piano"}},
        {"Organ", {"Combo Organ", "Synth Organ", "Tonewheel Organ"}},
        {"Vocal", {"Real Choir", "Synth Choir", "Vocoder"}},
        {"Template", {}},
        {"Custom", {}},
    };
    return table;
}

const std::vector<std::string>& TypeDisplayOrder()
{
    // A map iterates alphabetically, so the menu order needs its own list. "Template" and "Custom"
    // are absent here although TypesToSubtypes knows them; a new type has to be added in both
    // places to be known and listed.
    static const std::vector<std::string> order{"Bass",    "Keys",          "Synth Lead", "Pad",   "Piano",
                                                "Electric Piano", "Organ", "Strings", "Brass & Winds", "Drums",
                                                "Sequence", "Vocal",        "Sound Effects"};
    return order;
}

const TaxonomyMap& LegacyTypeToType()
{
    // The upgrade looks a type up here once and does not follow chains, so no value may itself be
    // a key. "Lead" becomes "Synth Lead", which is no key, and a second upgrade leaves it alone.
    static const TaxonomyMap table{{"Percussive", "Drums"}, {"Percussion", "Drums"}, {"Brass", "Brass & Winds"},
                                   {"Lead", "Synth Lead"},  {"SFX", "Sound Effects"}, {"Guitar", "Keys"}};
    return table;
}

const std::map<std::string, TaxonomyMap>& LegacyCharacteristicToSubtype()
{
    // The outer keys are old type names ("Lead", "SFX") because FirstMatch is given mLegacyType,
    // which the upgrade does not rewrite. For factory presets "Ambient Pad" is only an interim
    // value that the upgrade replaces before it ends.
    static const std::map<std::string, TaxonomyMap> table{
        {"Bass",
         {{"Aggressive", "Hard Bass"}, {"Dark", "Sub Bass"}, {"Digital", "Digital Bass"}, {"Hard", "Hard Bass"},
          {"Quiet", "Sub Bass"}, {"Short", "Plucked Bass"}}},
        {"Lead",
         {{"Aggressive", "Hard Lead"}, {"Ambient", "Soft Lead"}, {"Dark", "Soft Lead"}, {"Ensemble", "Poly Lead"},
          {"Funky", "Solo Lead"}, {"Hard", "Hard Lead"}, {"Quiet", "Soft Lead"}, {"Short", "Plucked Lead"},
          {"Simple", "Solo Lead"}, {"Soft", "Soft Lead"}}},
        {"Pad",
         {{"Acid", "Bright Pad"}, {"Aggressive", "Bright Pad"}, {"Ambient", "Ambient Pad"}, {"Bizarre", "Evolving Pad"},
          {"Bright", "Bright Pad"}, {"Complex", "Evolving Pad"}, {"Dark", "Ambient Pad"}, {"Digital", "Bright Pad"},
          {"Hard", "Bright Pad"}, {"Long", "Ambient Pad"}, {"Quiet", "Ambient Pad"}, {"Simple", "Ambient Pad"},
          {"Soft", "Ambient Pad"}, {"Soundtrack", "Evolving Pad"}}},
        {"SFX", {{"Ambient", "Ambient SFX"}, {"Noise", "Noise"}, {"Soundtrack", "Soundtrack"}}},
        {"Strings", {{"Ensemble", "String Ensemble"}, {"Long", "Bowed Strings"}, {"Short", "Plucked Strings"}}},
    };
    return table;
}

const TaxonomyMap& CharacteristicRenames()
{
    // Applied after the tags are merged, so the keys include spellings that TagToCharacteristic
    // yields: the tag "Trap" gives "Hip Hop / Trap", which becomes "Hip Hop/Trap" here, while the
    // tag "Choir" gives "Synth Choir", which is dropped.
    static const TaxonomyMap table{
        {"Soundscapes", "Soundscape"}, {"Sequence", "Sequence/Loop"}, {"Overdrive", "Distorted"}, {"Pop/Rock", "Pop"},
        {"Hip Hop / Trap", "Hip Hop/Trap"}, {"Aggressive", ""}, {"Arpeggio", ""}, {"Kick", ""}, {"Synth Choir", ""},
        {"Woodwind", ""}, {"Initial", ""}, {"Long", ""}, {"Phase", ""}, {"Quiet", ""},
    };
    return table;
}

const TaxonomyMap& TagToCharacteristic()
{
    // The lambda runs once, on the first call. Most tags keep their name as characteristic and
    // come from the loop; the assignments after it hold those whose name changes.
    static const TaxonomyMap table = [] {
        TaxonomyMap map;
        for (const char* same : {"Chiptune", "Cinematic", "Reversed", "Synthwave", "Techno", "Dubstep", "Experimental",
                                 "Acoustic", "Clean", "Atmospheric", "Berlin", "Detroit", "Filtered", "Harsh", "Kick",
                                 "Lofi", "Punchy", "Random", "Rise", "Sad", "Soundscapes", "60s", "70s", "80s", "90s",
                                 "Bass Music", "Gated", "Glitch", "Hoover", "Melodic", "Minimal", "Modern", "Reese",
                                 "Sharp", "Stab", "Transient", "Industrial"})
            map[same] = same;
        map["Trap"] = "Hip Hop / Trap";
        map["Arp"] = "Arpeggio";
        map["Bladerunner"] = "Soundtrack";
        map["Choir"] = "Synth Choir";
        map["Noisy"] = "Noise";
        map["Saturated"] = "Distorted";
        map["Wind"] = "Woodwind";
        return map;
    }();
    return table;
}

// The browser's vocabulary of characteristics by category.
const CharacteristicsByCategory& CharacteristicCategories()
{
    // Uses the spellings CharacteristicRenames produces, such as "Soundscape" and "Sequence/Loop".
    // "Aggressive", "Arpeggio", "Long" and "Quiet" are listed although factory presets lose them,
    // since other presets keep them.
    static const CharacteristicsByCategory table{
        {"Characteristics",
         {"Acoustic", "Aggressive", "Ambient", "Arpeggio", "Atmospheric", "Bright", "Clean", "Complex", "Dark", "Digital",
          "Distorted", "Ensemble", "Evolving", "Filtered", "Funky", "Gated", "Glitch", "Hard", "Harsh", "Long", "Melodic",
          "Noise", "Punchy", "Quiet", "Random", "Reversed", "Rise", "Sad", "Sequence/Loop", "Sharp", "Short", "Simple",
          "Soft", "Soundscape", "Stab", "Transient"}},
        {"Genres",
         {"Bass Music", "Cinematic", "Detroit", "Dubstep", "Hip Hop/Trap", "Industrial", "Pop", "Soundtrack", "Synthwave",
          "Techno"}},
        {"Styles", {"60s", "70s", "80s", "90s", "Berlin", "Chiptune", "Experimental", "Hoover", "Lofi", "Minimal", "Modern",
                    "Reese"}},
    };
    return table;
}

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The order of the preset's characteristics decides, not that of the table: a "Pad" with "Ambient"
// before "Bright" gives "Ambient Pad", the reverse gives "Bright Pad". The result is empty when
// the type has no table or nothing matches.
std::string FirstMatch(const std::string& legacyType, const std::vector<std::string>& characteristics)
{
    const auto& maps = LegacyCharacteristicToSubtype();
    const auto map = maps.find(legacyType);
    if (map == maps.end())
        return {};
    for (const std::string& characteristic : characteristics) {
        if (const auto found = map->second.find(characteristic); found != map->second.end())
            return found->second;
    }
    return {};
}

std::string Lowered(const std::string& text)
{
    std::string lowered = text;
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the unsigned parameter.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// Has to name the same instruments as the "Piano" case of the switch below; one listed only there
// would skip the variation check.
bool IsPianoRow(std::int32_t instrument)
{
    return instrument == 16 || instrument == 28;
}

} // namespace

// Returns false only for the refused piano variation, and then no member has changed. It covers
// one identity, so a caller that wants all or nothing over several has to work on copies, as
// ApplyCompatibilityUpgrades does.
bool PresetDataId::UpgradeTypeAndCharacteristics()
{
    // The derivation fills in a missing subtype and does not replace one; a preset named "Default"
    // gets none. The type rename, the tags and the filing below apply in either case.
    const bool derives = mSubtype.empty() && mName != "Default";
    // The piano rule names the variation; an index outside the instrument's list is refused
    // before anything changes.
    if (derives && IsPianoRow(mInstrumentId) && mVariationIndex != -1 && FindInstrumentVariation(mInstrumentId) &&
        FindVariationName(mInstrumentId, mVariationIndex) == nullptr) {
        CLog::LogMessage("preset", LOG_ERROR, "preset \"", mName, "\" of instrument ", mInstrumentId,
                         " has no variation ", mVariationIndex, "; its type is not upgraded");
        return false;
    }

    // Has to precede the derivation, which for types such as "Bass" or "Keys" sets just the
    // subtype and relies on a type being in place.
    if (mType.empty())
        mType = mLegacyType;

    if (derives) {
        // Tags are merged further down, so they have no influence on the derived subtype.
        const std::vector<std::string>& characteristics = mLegacyCharacteristics;
        // An instrument with its own case overrides even a type the preset already had; the others
        // go by their legacy type.
        switch (mInstrumentId) {
        case 16:
        case 28:
            mType = "Piano";
            // With -1 no name is looked up: the type becomes "Piano" and the subtype stays empty,
            // as it does for a name other than the two tested.
            if (mVariationIndex != -1) {
                if (const std::string* variation = FindVariationName(mInstrumentId, mVariationIndex)) {
                    if (*variation == "Piano Upright")
                        mSubtype = "Upright Piano";
                    else if (*variation == "Piano Grand")
                        mSubtype = "Grand Piano";
                }
            }
            break;
        case 9:
        case 17:
            mType = "Electric Piano";
            mSubtype = "Classic EP";
            break;
        case 23:
            mType = "Electric Piano";
            mSubtype = "Clavinet";
            break;
        case 18:
        case 38:
            mType = "Organ";
            mSubtype = "Tonewheel Organ";
            break;
        case 11:
        case 14:
            mType = "Organ";
            mSubtype = "Combo Organ";
            break;
        default:
            // Without characteristics no subtype is chosen, even for "Brass" or "Organ", which do
            // not look at their content. A type of "Brass" still becomes "Brass & Winds" in the
            // rename below.
            if (characteristics.empty())
                break;
            if (mLegacyType == "Bass" || mLegacyType == "Lead" || mLegacyType == "Pad" || mLegacyType == "Strings") {
                mSubtype = FirstMatch(mLegacyType, characteristics);
            } else if (mLegacyType == "Brass") {
                mType = "Brass & Winds";
                mSubtype = "Synth Brass";
            } else if (mLegacyType == "Keys") {
                mSubtype = Contains(characteristics, "Funky") ? "Plucked Keys" : "Classic Synth Keys";
            } else if (mLegacyType == "Organ") {
                mSubtype = "Synth Organ";
            } else if (mLegacyType == "Sequence") {
                // The name is tested before the characteristics: "Dark ARP 3" becomes "Arpeggio"
                // even if "Noise" is among them. With neither, the subtype stays empty.
                if (Lowered(mName).find("arp") != std::string::npos)
                    mSubtype = "Arpeggio";
                else if (Contains(characteristics, "Noise"))
                    mSubtype = "Noise Sequence";
            } else if (mLegacyType == "SFX") {
                mType = "Sound Effects";
                mSubtype = FirstMatch(mLegacyType, characteristics);
            }
            break;
        }
        // A type unknown to both tables that differs from the legacy type is read as a subtype:
        // type "Choir" with legacy type "Pad" becomes subtype "Choir" under mFallbackType,
        // replacing what the switch derived. Old names are not renamed yet, so LegacyTypeToType
        // has to be asked too.
        if (mType != mLegacyType && TypesToSubtypes().count(mType) == 0 && LegacyTypeToType().count(mType) == 0) {
            mSubtype = mType;
            mType = mFallbackType;
        }
    }

    if (const auto renamed = LegacyTypeToType().find(mType); renamed != LegacyTypeToType().end())
        mType = renamed->second;

    const auto& tagMap = TagToCharacteristic();
    // The index advances only past tags that stay, because erasing moves the next tag into the
    // current position.
    for (std::size_t i = 0; i < mTags.size();) {
        const auto found = tagMap.find(mTags[i]);
        if (found == tagMap.end()) {
            ++i;
            continue;
        }
        if (!Contains(mLegacyCharacteristics, found->second))
            mLegacyCharacteristics.push_back(found->second);
        mTags.erase(mTags.begin() + static_cast<std::ptrdiff_t>(i));
    }

    if (mIsFactory) {
        // Renaming can create duplicates, for example when "Overdrive" becomes "Distorted" beside
        // an existing "Distorted". std::unique removes only neighbours, so the list has to be
        // sorted first.
        std::vector<std::string> renamed;
        for (const std::string& characteristic : mLegacyCharacteristics) {
            const auto rename = CharacteristicRenames().find(characteristic);
            const std::string name = rename == CharacteristicRenames().end() ? characteristic : rename->second;
            if (!name.empty())
                renamed.push_back(name);
        }
        std::sort(renamed.begin(), renamed.end());
        renamed.erase(std::unique(renamed.begin(), renamed.end()), renamed.end());
        mLegacyCharacteristics = std::move(renamed);
        // A pad with "Ambient" before "Soundtrack" was derived as "Ambient Pad" and ends as
        // "Atmosphere"; without "Soundtrack" it ends as "Classic Synth Pad". Presets that are not
        // factory ones keep "Ambient Pad".
        if (mSubtype == "Ambient Pad")
            mSubtype = Contains(mLegacyCharacteristics, "Soundtrack") ? "Atmosphere" : "Classic Synth Pad";
    }

    // An existing grouping is left as it is, so merged tags reach mCharacteristics only if it was
    // empty. The flat list is kept as well.
    if (mCharacteristics.empty()) {
        // Filed by the standard taxonomy the info viewer offers ("80s" is a genre).
        for (const std::string& characteristic : mLegacyCharacteristics)
            mCharacteristics[CategoryOfCharacteristic(characteristic)].push_back(characteristic);
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib
