/*
 * Checks how PresetDataId::UpgradeTypeAndCharacteristics turns an identity's legacy type, legacy
 * characteristics, tags, instrument number and variation into mType, mSubtype and grouped
 * mCharacteristics. Small helpers build the identities on copies and can be nested inside a table
 * row; the tests then upgrade them in place and compare the members. An identity that the upgrade
 * refuses has to come back unchanged, which is compared through PresetTest::ExpectSameIdentity.
 * The last test pins the sizes of the lookup tables behind the upgrade and checks that the
 * displayed types have an entry in the subtype table.
 */
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetTaxonomy.h"

#include "PresetTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Kestova::JuceKestovaLib;

namespace {

// One row: `in` is upgraded on a copy, `type` and `subtype` are what mType and mSubtype must hold
// afterwards, and `name` only labels a failure.
struct Case
{
    const char* name;
    PresetDataId in;
    std::string type;
    std::string subtype;
};

PresetDataId Identity(const char* name, std::int32_t instrument, const char* legacyType,
                      std::vector<std::string> characteristics, bool factory = false)
{
    // Members not set here, mType and mVariationIndex among them, keep the defaults of
    // PresetDataId; a row that needs them wraps the result in WithType or WithVariation.
    PresetDataId id;
    id.mName = name;
    id.mInstrumentId = instrument;
    id.mLegacyType = legacyType;
    id.mLegacyCharacteristics = std::move(characteristics);
    id.mIsFactory = factory;
    return id;
}

// Takes the identity by value, so it can wrap the temporary that Identity returns and leaves a
// caller's own object alone.
PresetDataId WithVariation(PresetDataId id, std::int32_t variation)
{
    id.mVariationIndex = variation;
    return id;
}

PresetDataId WithType(PresetDataId id, const char* type)
{
    id.mType = type;
    return id;
}

} // namespace

TEST(PresetTaxonomy, TypeAndSubtypeDerivations)
{
    // Several rows fix which input wins. The name "Big ARP line" gives Arpeggio although the
    // characteristic "Noise" alone would give Noise Sequence. Instruments 17 and 23 give Electric
    // Piano in spite of the legacy type "Keys", which gives Keys for instrument 51. A stored type
    // that no table knows, "Wobble", moves to the subtype while the type becomes "Custom".
    const Case cases[] = {
        {"Default keeps an empty subtype", Identity("Default", 51, "Lead", {"Hard"}), "Synth Lead", ""},
        {"brass without characteristics", Identity("B", 51, "Brass", {}), "Brass & Winds", ""},
        {"brass with one characteristic", Identity("B", 51, "Brass", {"Anything"}), "Brass & Winds", "Synth Brass"},
        {"keys, funky", Identity("K", 51, "Keys", {"Dark", "Funky"}), "Keys", "Plucked Keys"},
        {"keys", Identity("K", 51, "Keys", {"Dark"}), "Keys", "Classic Synth Keys"},
        {"bass, first characteristic held", Identity("B", 51, "Bass", {"Long", "Quiet", "Aggressive"}), "Bass", "Sub Bass"},
        {"bass, digital", Identity("B", 51, "Bass", {"Digital"}), "Bass", "Digital Bass"},
        {"lead", Identity("L", 51, "Lead", {"Funky"}), "Synth Lead", "Solo Lead"},
        {"pad", Identity("P", 51, "Pad", {"Complex"}), "Pad", "Evolving Pad"},
        {"organ", Identity("O", 51, "Organ", {"x"}), "Organ", "Synth Organ"},
        {"sequence named ARP", Identity("Big ARP line", 51, "Sequence", {"Noise"}), "Sequence", "Arpeggio"},
        {"sequence with noise", Identity("Line", 51, "Sequence", {"Noise"}), "Sequence", "Noise Sequence"},
        {"sequence without", Identity("Line", 51, "Sequence", {"Dark"}), "Sequence", ""},
        {"sfx", Identity("S", 51, "SFX", {"Soundtrack"}), "Sound Effects", "Soundtrack"},
        {"strings", Identity("S", 51, "Strings", {"Short"}), "Strings", "Plucked Strings"},
        {"unknown legacy type", Identity("U", 51, "Unknown", {"Dark"}), "Unknown", ""},
        {"stored type of no taxonomy", WithType(Identity("U", 51, "Lead", {}), "Wobble"), "Custom", "Wobble"},
        {"piano upright", WithVariation(Identity("P", 16, "Unknown", {}), 0), "Piano", "Upright Piano"},
        {"piano grand", WithVariation(Identity("P", 28, "Unknown", {}), 1), "Piano", "Grand Piano"},
        {"piano without variation", Identity("P", 16, "Unknown", {}), "Piano", ""},
        {"electric piano", Identity("E", 17, "Keys", {}), "Electric Piano", "Classic EP"},
        {"clavinet", Identity("C", 23, "Keys", {}), "Electric Piano", "Clavinet"},
        {"tonewheel organ", Identity("O", 38, "Unknown", {}), "Organ", "Tonewheel Organ"},
        {"combo organ", Identity("O", 11, "Unknown", {}), "Organ", "Combo Organ"},
    };
    for (const Case& c : cases) {
        PresetDataId id = c.in;
        EXPECT_TRUE(id.UpgradeTypeAndCharacteristics()) << c.name;
        EXPECT_EQ(id.mType, c.type) << c.name;
        EXPECT_EQ(id.mSubtype, c.subtype) << c.name;
        // Upgrading twice must equal upgrading once, since an identity may already carry a new
        // type. After the first run the "Wobble" row holds Custom/Wobble, and a second run must
        // not push "Custom" into the subtype.
        PresetDataId again = id;
        EXPECT_TRUE(again.UpgradeTypeAndCharacteristics());
        PresetTest::ExpectSameIdentity(again, id, std::string("second upgrade of ") + c.name);
    }
}

TEST(PresetTaxonomy, TagsBecomeCharacteristicsAndFactoryRenamesApply)
{
    // "Trap" and "Arp" leave the tags and become characteristics, while "Mine" is no known tag and
    // stays. "Arp" stands for "Arpeggio", which is there already and must not appear twice, so
    // only "Hip Hop / Trap" is appended.
    PresetDataId user = Identity("T", 51, "Lead", {"Arpeggio"});
    user.mTags = {"Trap", "Mine", "Arp"};
    user.UpgradeTypeAndCharacteristics();
    EXPECT_EQ(user.mTags, (std::vector<std::string>{"Mine"}));
    EXPECT_EQ(user.mLegacyCharacteristics, (std::vector<std::string>{"Arpeggio", "Hip Hop / Trap"}));

    // The same input with the factory flag: the characteristic renames now apply as well, so "Hip
    // Hop / Trap" ends as "Hip Hop/Trap" and "Arpeggio" drops out. The grouping must use the
    // renamed value.
    PresetDataId factory = Identity("T", 51, "Lead", {"Arpeggio"}, true);
    factory.mTags = {"Trap", "Mine", "Arp"};
    factory.UpgradeTypeAndCharacteristics();
    EXPECT_EQ(factory.mLegacyCharacteristics, (std::vector<std::string>{"Hip Hop/Trap"}));
    EXPECT_EQ(factory.mCharacteristics, (CharacteristicsByCategory{{"Genres", {"Hip Hop/Trap"}}}));

    // The factory flag also changes the subtype. With "Ambient" and "Soundtrack" a factory pad
    // becomes Atmosphere, with "Ambient" alone it falls to Classic Synth Pad, and a user pad with
    // both becomes Ambient Pad.
    PresetDataId pad = Identity("P", 51, "Pad", {"Ambient", "Soundtrack"}, true);
    pad.UpgradeTypeAndCharacteristics();
    EXPECT_EQ(pad.mSubtype, "Atmosphere");
    PresetDataId plainPad = Identity("P", 51, "Pad", {"Ambient"}, true);
    plainPad.UpgradeTypeAndCharacteristics();
    EXPECT_EQ(plainPad.mSubtype, "Classic Synth Pad");
    PresetDataId userPad = Identity("P", 51, "Pad", {"Ambient", "Soundtrack"});
    userPad.UpgradeTypeAndCharacteristics();
    EXPECT_EQ(userPad.mSubtype, "Ambient Pad");
}

TEST(PresetTaxonomy, CharacteristicsAreGroupedByCategory)
{
    // Filed by the standard taxonomy: "80s" and "Ambient" are genres, "Dark" a style, a value of
    // no list goes under "Characteristics".
    PresetDataId id = Identity("G", 51, "Unknown", {"Techno", "Not Listed", "80s", "Dark", "Ambient", "Reese"});
    id.UpgradeTypeAndCharacteristics();
    // Within a category the values keep their input order: "Techno", "80s", "Ambient" were first,
    // third and fifth in the list.
    EXPECT_EQ(id.mCharacteristics, (CharacteristicsByCategory{{"Characteristics", {"Not Listed", "Reese"}},
                                                              {"Genres", {"Techno", "80s", "Ambient"}},
                                                              {"Styles", {"Dark"}}}));
    // Groups that exist already are kept as they are: "Techno" is not filed beside "Mine".
    PresetDataId grouped = Identity("G", 51, "Unknown", {"Techno"});
    grouped.mCharacteristics = {{"Mine", {"x"}}};
    grouped.UpgradeTypeAndCharacteristics();
    EXPECT_EQ(grouped.mCharacteristics, (CharacteristicsByCategory{{"Mine", {"x"}}}));
}

TEST(PresetTaxonomy, AVariationOutsideThePianoListIsRefusedWithoutChange)
{
    ZephTest::LogCapture log({"preset"});
    // The rows above use variations 0 and 1 for the pianos; 5 is outside the list for instrument
    // 16.
    PresetDataId bad = WithVariation(Identity("P", 16, "Lead", {}), 5);
    // A successful upgrade would turn this tag into a characteristic, so finding it still in mTags
    // shows that a refusal leaves no half-done work.
    bad.mTags = {"Trap"};
    const PresetDataId before = bad;
    EXPECT_FALSE(bad.UpgradeTypeAndCharacteristics());
    PresetTest::ExpectSameIdentity(bad, before, "refused identity");
    EXPECT_EQ(log.Count("has no variation 5"), 1u) << log.All();
}

TEST(PresetTaxonomy, TablesForTheBrowser)
{
    // With 15 types in the subtype table and 13 in the display order, at least two types have no
    // place in that order. The loop below checks the other direction, that a displayed type can be
    // looked up. Adding a table entry means changing the matching count here.
    EXPECT_EQ(TypesToSubtypes().size(), 15u);
    EXPECT_EQ(TypeDisplayOrder().size(), 13u);
    EXPECT_EQ(TypesToSubtypes().at("Drums").size(), 11u);
    EXPECT_EQ(TagToCharacteristic().size(), 44u);
    EXPECT_EQ(CharacteristicRenames().size(), 14u);
    EXPECT_EQ(LegacyCharacteristicToSubtype().at("Pad").size(), 14u);
    for (const std::string& type : TypeDisplayOrder())
        EXPECT_EQ(TypesToSubtypes().count(type), 1u) << type;
}
