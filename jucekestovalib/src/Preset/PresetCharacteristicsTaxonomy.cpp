/*
 * Holds one constant table of preset characteristics grouped by category, and answers from it
 * either with the whole table or with the category of a single value. Both functions only read the
 * table, so they need no lock and no order between them once static data is built.
 */
#include "jucekestovalib/src/Preset/PresetCharacteristicsTaxonomy.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

namespace {

// Made when the module's static data is; every later read sees the finished table.
const CharacteristicsTable kTaxonomy{
    {"Characteristics",
     {"Acoustic", "Additive", "Amp", "Analog", "Arpeggiated", "Chord", "Delay", "Digital", "Distorted", "Dry",
      "Ensemble", "Evolving", "Filtered", "FM", "Gated", "Glide", "Glitch", "Granular", "Hoover", "Leslie",
      "Long Release", "Multi/Split", "Noise", "Processed", "Random", "Reese", "Reverb", "Reversed", "Rise",
      "Sample-based", "Sequence/Loop", "Short", "Slow Attack", "Stab", "Synced", "Transient", "Vibrato",
      "Vintage Factory", "Wah"}},
    {"Styles",
     {"Acid", "Airy", "Atmospheric", "Bizarre", "Bright", "Classic", "Clean", "Complex", "Dark", "Deep", "Dirty",
      "Funky", "Hard", "Harsh", "Huge", "Mellow", "Melodic", "Punchy", "Sad", "Sharp", "Simple", "Soft", "Soundscape",
      "Thin", "Warm"}},
    {"Genres",
     {"60s",         "70s",          "80s",        "90s",         "Ambient",      "Bass Music",  "Berlin",
      "Breakbeat",   "Chiptune",     "Cinematic",  "Disco",       "Detroit",      "Downtempo",   "Drum & Bass",
      "Dub/Reggae",  "Dubstep",      "Electro",    "Experimental", "Footwork",    "Funk",        "Fusion",
      "Future Bass", "Game Audio",   "Grime",      "Hard Techno", "Heavy Metal",  "Hip Hop/Trap", "House",
      "Industrial",  "Indie Dance",  "Jazz/Blues", "Jungle",      "Lofi",         "Minimal",     "Modern",
      "Pop",         "Psytrance",    "Reggaeton",  "Rock",        "Soundtrack",   "Soul/R&B",    "Synthwave",
      "Techno",      "Trance",       "Trip Hop",   "Tropical House", "UK Garage", "World"}},
};

} // namespace

const CharacteristicsTable& PresetCharacteristicsTaxonomy()
{
    return kTaxonomy;
}

// Searches the lists one after another: "Warm" is found under Styles after the Characteristics and
// Genres lists have been passed, while "warm" matches nothing and takes the fallback.
std::string CategoryOfCharacteristic(const std::string& value)
{
    // The map walks its keys alphabetically, so Genres comes before Styles although the
    // initializer names Styles first.
    for (const auto& [category, values] : kTaxonomy)
        if (std::find(values.begin(), values.end(), value) != values.end())
            return category;
    // An unknown or empty value gets a category too, so the result alone does not tell it from a
    // listed characteristic.
    return "Characteristics";
}

} // namespace Kestova::JuceKestovaLib
