// The sound design manager's edits of whole packs on copies of a fixture pack: name affixes and
// capitals, macros, the instrument, the parameter filter and its list, the bulk set; each edit
// rewrites every preset or, when one cannot be written, none.

#include "SoundDesignSupport.h"

#include <algorithm>

namespace {

using namespace SoundDesignTest;

// Fixture for whole-pack edits. A test writes a pack with WriteNamed or WritePack, runs one
// designer call, then compares two independent views of the result: the browser's rows through
// RowNames, and the disk through FileNames and Stored. An edit that moved the files but left the
// browser's rows stale, or the other way round, shows up as a difference between them.
class SoundDesignBatch : public DesignFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because Make builds on it. A test that needs another
        // instrument calls Make again with its own arguments, as the multi-part test does.
        DesignFixture::SetUp();
        Make();
    }
    // The pack's presets in the browser (names in its order) and on disk (file names).
    std::vector<std::string> RowNames(const std::string& pack, std::int32_t instrument = kInstrumentZeph)
    {
        std::vector<std::string> names;
        // The browser is queried on the message thread, and the lambda fills a local by reference,
        // so the call has to finish before the names are returned.
        OnMessageThread([&] {
            for (const PresetDataId& id : Browser().GetPresetsOfPackAndType(2, pack, 2, "", instrument))
                names.push_back(id.mName);
        });
        return names;
    }
    std::vector<std::string> FileNames(const std::string& pack, std::int32_t instrument = kInstrumentZeph)
    {
        // Lists the pack's folder rather than looking for known names, so a file left behind under
        // its old name is seen too.
        std::vector<std::string> names;
        std::error_code code;
        PresetDataId id;
        id.mPackName = pack;
        id.mIsFactory = true;
        id.mInstrumentId = instrument;
        // The name only completes the id so that a path can be built; parent_path drops it again
        // and no such preset needs to exist.
        id.mName = "any";
        // With the error code overload a missing folder gives an empty list instead of an
        // exception. The instrument test relies on this when it looks at the folder its presets
        // have left.
        for (const auto& entry : fs::directory_iterator(PathOf(id).parent_path(), code))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted. The sort is by byte value,
        // which puts capitals before small letters: "Big Pad_One" comes before "aBc Def_gHi".
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes one preset per name and selects the pack, which the designer's edits then work on.
    // The macro name and macro amount added here are what the macro reset has to remove and what
    // the bulk set's text cases overwrite.
    void WriteNamed(const std::string& pack, const std::vector<std::string>& names)
    {
        std::vector<PresetData> presets;
        for (const std::string& name : names) {
            PresetData preset = CleanPreset(pack, name);
            preset.mStringValues["__Macro1_Name"] = "Brightness";
            preset.mValues["Macro1_Amount1"] = 0.25f;
            presets.push_back(preset);
        }
        WritePack(presets);
        ASSERT_TRUE(Select(pack));
    }
    // Reads a preset back from its file, not from the browser. The instrument is part of the path,
    // so after an instrument change the new id must be passed. A failed read is reported and
    // yields a default record, on which a later at() throws.
    PresetData Stored(const std::string& pack, const std::string& name, std::int32_t instrument = kInstrumentZeph)
    {
        PresetData preset = CleanPreset(pack, name);
        preset.mId.mInstrumentId = instrument;
        PresetData stored;
        EXPECT_TRUE(PresetData::ReadPresetFile(PathOf(preset.mId), stored, false, true)) << pack << "/" << name;
        return stored;
    }
};

TEST_F(SoundDesignBatch, NameEditsRewriteEveryPresetOfThePack)
{
    const struct
    {
        const char* pack;
        std::vector<std::string> names;
        std::function<void(ControllerSoundDesigner&)> edit;
        std::vector<std::string> expected; // sorted
        const char* status;
    } cases[] = {
        {"Prefix Pack", {"Pad", "Bell"}, [](ControllerSoundDesigner& d) { d.SetAffix(true, true, "Xy"); },
         {"XyBell", "XyPad"}, "Affix Changed"},
        {"Suffix Pack", {"Pad", "Bell"}, [](ControllerSoundDesigner& d) { d.SetAffix(false, true, "Xy"); },
         {"BellXy", "PadXy"}, "Affix Changed"},
        {"Removed Pack", {"My Pad Sound", "Keys"}, [](ControllerSoundDesigner& d) { d.SetAffix(true, false, "Pad"); },
         {"Keys", "My  Sound"}, "Affix Changed"},
        {"Capitals Pack", {"BIG PAD_ONE", "aBC DEF_gHI", "ABC9"}, [](ControllerSoundDesigner& d) { d.FormatNames(); },
         {"Abc9", "Big Pad_One", "aBc Def_gHi"}, "Conversion Done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pack);
        // A pack of its own for each case keeps the files of one edit out of the listing of the
        // next.
        WriteNamed(c.pack, c.names);
        RunTask([&] { c.edit(*designer); });
        EXPECT_EQ(designer->GetStatus().mMessage, c.status);
        EXPECT_EQ(FileNames(c.pack), c.expected);
        std::vector<std::string> rows = RowNames(c.pack);
        // The browser's order need not be the byte order of the expected list, so the rows are
        // sorted before they are compared.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.expected);
        for (const std::string& name : c.expected) {
            const PresetData stored = Stored(c.pack, name);
            // Finding the file under its new name is not enough: the name stored inside must have
            // changed with it, an unrelated value must have survived the rewrite, and the
            // browser's row must point to the new file.
            EXPECT_EQ(stored.mId.mName, name);
            EXPECT_EQ(stored.mValues.at("Filter_Freq"), 0.5f);
            EXPECT_EQ(RowPath(stored.mId), NormalizePresetPath(PathOf(stored.mId).string()));
        }
    }
}

TEST_F(SoundDesignBatch, AnEditThatCannotWriteOnePresetChangesNone)
{
    WriteNamed("Whole Pack", {"Pad", "Bell", "Lead"});
    // The second preset's new place cannot be staged.
    const fs::path blocker = PresetFileBatch::StagingPath(PathOf(CleanPreset("Whole Pack", "LeadXy").mId));
    // A directory that is not empty stands where the staged file would go, so it can neither be
    // opened for writing nor removed by a plain remove.
    fs::create_directories(blocker / "inside");
    // Taken after the blocker is made, so the blocker counts in both digests and only the edit
    // could make them differ.
    const std::string before = SoundStoreTest::TreeDigest(Root(), "db.db3");
    RunTask([&] { designer->SetAffix(false, true, "Xy"); });
    EXPECT_EQ(designer->GetStatus().mLevel, kStatusError);
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix; the rest of the message is left open.
    EXPECT_EQ(designer->GetStatus().mMessage.rfind("No preset changed: ", 0), 0u) << designer->GetStatus().mMessage;
    EXPECT_EQ(SoundStoreTest::TreeDigest(Root(), "db.db3"), before);
    EXPECT_EQ(RowNames("Whole Pack"), (std::vector<std::string>{"Bell", "Lead", "Pad"}));
}

TEST_F(SoundDesignBatch, MacrosInstrumentAndTheInstrumentCheck)
{
    WriteNamed("Macro Pack", {"Pad", "Bell"});
    // The two flags below are read only after this check has run on the selected pack.
    OnMessageThread([&] { designer->CheckInstruments(); });
    EXPECT_TRUE(designer->AllSameInstrument());
    EXPECT_FALSE(designer->SameInstrumentIsMulti());

    OnMessageThread([&] { designer->ResetMacros(); });
    EXPECT_EQ(designer->GetStatus().mMessage, "Reset Macros Done");
    for (const char* name : {"Pad", "Bell"}) {
        const PresetData stored = Stored("Macro Pack", name);
        // The reset erases the macro keys instead of writing default values under them, hence a
        // count of 0. Filter_Freq shows that the other values are kept.
        EXPECT_EQ(stored.mStringValues.count("__Macro1_Name"), 0u) << name;
        EXPECT_EQ(stored.mValues.count("Macro1_Amount1"), 0u) << name;
        EXPECT_EQ(stored.mValues.at("Filter_Freq"), 0.5f) << name;
    }

    constexpr std::int32_t kOther = 28;
    RunTask([&] { designer->SetInstrumentId(kOther); });
    EXPECT_EQ(designer->GetStatus().mMessage,
              "Instrument ID changed to " + GetInstrumentName(kOther) + " - Please reload the bank");
    // The files must have moved, not been copied: the old instrument's folder lists nothing, and
    // both presets are found under the new id, on disk and in the browser.
    EXPECT_TRUE(FileNames("Macro Pack").empty());
    EXPECT_EQ(FileNames("Macro Pack", kOther), (std::vector<std::string>{"Bell", "Pad"}));
    EXPECT_EQ(Stored("Macro Pack", "Pad", kOther).mId.mInstrumentId, kOther);
    EXPECT_EQ(RowNames("Macro Pack", kOther), (std::vector<std::string>{"Bell", "Pad"}));
}

TEST_F(SoundDesignBatch, AMultiPartPresetGoesThroughThePlugInAndLosesTheMacrosOfBothParts)
{
    // A preset of the multi-part host playing this instrument in both parts, with macros in each.
    PresetData multi = CleanPreset("Host Pack", "Two Parts");
    multi.mId.mInstrumentId = kInstrumentHostV5;
    multi.mId.mMode = 1;
    multi.mId.mInstrumentPart1 = kInstrumentZeph;
    multi.mId.mInstrumentPart2 = kInstrumentZeph;
    PresetDataId part1("Host Pack", "Low Part", "Bass", "Kestova"), part2("Host Pack", "High Part", "Lead", "Kestova");
    part1.mInstrumentId = part2.mInstrumentId = kInstrumentZeph;
    multi.mParts = {part1, part2};
    // One entry for each of the two parts, both without children, to match mParts.
    multi.mPartChildren = {{}, {}};
    for (const char* prefix : {"_Slot1_", "_Slot2_"}) {
        // The values of a part carry its slot prefix in the shared maps, so the second part's
        // macro amount is "_Slot2_Macro1_Amount1". A reset that looked only for the bare key would
        // miss both parts.
        multi.mValues[std::string(prefix) + "Filter_Freq"] = 0.3f;
        multi.mValues[std::string(prefix) + "Macro1_Amount1"] = 0.25f;
        multi.mStringValues[std::string(prefix) + "__Macro1_Name"] = "Old Name";
    }
    WritePack({multi});
    // Builds the set-up again for the host instrument, since the one from SetUp is for the single
    // instrument.
    Make({}, kInstrumentHostV5);
    ASSERT_TRUE(Select("Host Pack"));

    PresetDataId before;
    // Kept so that the test can show below that the reset itself loaded the preset, and that it
    // was not the current one already.
    OnMessageThread([&] { before = controller->mPresetManager->GetCurrentPresetId(); });
    OnMessageThread([&] { designer->ResetMacros(); });
    EXPECT_EQ(designer->GetStatus().mMessage, "Reset Macros Done");
    const PresetData stored = Stored("Host Pack", "Two Parts", kInstrumentHostV5);
    for (const char* prefix : {"_Slot1_", "_Slot2_"}) {
        EXPECT_EQ(stored.mValues.count(std::string(prefix) + "Macro1_Amount1"), 0u) << prefix;
        EXPECT_EQ(stored.mStringValues.count(std::string(prefix) + "__Macro1_Name"), 0u) << prefix;
        EXPECT_EQ(stored.mValues.at(std::string(prefix) + "Filter_Freq"), 0.3f) << prefix;
    }
    EXPECT_EQ(stored.mParts.size(), 2u);
    EXPECT_EQ(stored.mId.mInstrumentPart2, kInstrumentZeph);
    // The plug-in played it to give its parts' macros their default names: it plays it now, and
    // what the file keeps is what the plug-in held then.
    PresetDataId after;
    PresetData played;
    // The id and the data are read in one call on the message thread, so they describe the same
    // moment.
    OnMessageThread([&] {
        after = controller->mPresetManager->GetCurrentPresetId();
        controller->mPresetManager->GetCurrentPresetData(played);
    });
    EXPECT_NE(before.mName, "Two Parts");
    EXPECT_EQ(after.mName, "Two Parts");
    EXPECT_EQ(after.mInstrumentId, kInstrumentHostV5);
    EXPECT_EQ(stored.mId.mName, played.mId.mName);
    EXPECT_EQ(stored.mParts.size(), played.mParts.size());
    for (const char* prefix : {"_Slot1_", "_Slot2_"})
        EXPECT_EQ(stored.mValues.at(std::string(prefix) + "Filter_Freq"),
                  played.mValues.at(std::string(prefix) + "Filter_Freq"))
            << prefix;
}

TEST_F(SoundDesignBatch, TheFilterListsTheMatchesInTheResultListAndItsSpreadsheet)
{
    // The comma and the quotes in the pack name put the spreadsheet's quoting of paths to the
    // test.
    const std::string pack = "Filter, \"Pack\"";
    std::vector<PresetData> presets;
    // 0.50001 lies just above 0.5, so the comparison must be exact: "Near" counts as greater than
    // 0.5 and not as equal to it.
    const std::pair<const char*, float> values[] = {{"Low", 0.25f}, {"Mid", 0.5f}, {"Near", 0.50001f}, {"High", 0.75f}};
    for (const auto& [name, value] : values) {
        presets.push_back(CleanPreset(pack, name));
        presets.back().mValues["Filter_Freq"] = value;
    }
    presets.push_back(CleanPreset(pack, "Without"));
    // A preset without the parameter must match nothing, not even "not equal", where a missing
    // value could easily pass for a different one.
    presets.back().mValues.erase("Filter_Freq");
    WritePack(presets);
    ASSERT_TRUE(Select(pack));
    const std::string before = SoundStoreTest::TreeDigest(Root(), "db.db3");
    const fs::path sheet = UserFolder() / "SoundDesign" / "Filter_Freq.csv";
    const auto path = [&](const char* name) { return NormalizePresetPath(PathOf(CleanPreset(pack, name).mId).string()); };

    const struct
    {
        const char* name;
        std::int32_t comparison;
        float value;
        std::vector<const char*> matches; // in list order
        std::string csvValues;            // the values' column, in order
    } cases[] = {
        {"greater", kGreater, 0.5f, {"High", "Near"}, "0.75|0.50001"},
        {"equal", kEqual, 0.5f, {"Mid"}, "0.5"},
        {"not equal on a missing value", kNotEqual, 0.25f, {"High", "Mid", "Near"}, "0.75|0.5|0.50001"},
        {"less or equal", kLessOrEqual, 0.5f, {"Low", "Mid"}, "0.25|0.5"},
        {"unknown comparison", 7, 0.5f, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the sheet of the case before, which would otherwise satisfy the comparison or
        // break the check that no match writes no file.
        fs::remove(sheet);
        RunTask([&] { designer->FilterPresetsByParameter("Filter_Freq", c.comparison, c.value); });
        std::vector<std::string> rows;
        OnMessageThread([&] {
            for (const PresetResultRow& row : Browser().GetModel().mResults)
                rows.push_back(row.mIdentity.mName);
        });
        if (c.matches.empty()) {
            EXPECT_EQ(designer->GetStatus().mMessage, "No preset match");
            EXPECT_FALSE(fs::exists(sheet));
            continue;
        }
        EXPECT_EQ(rows, std::vector<std::string>(c.matches.begin(), c.matches.end()));
        EXPECT_EQ(designer->GetStatus().mMessage,
                  std::to_string(c.matches.size()) + " presets match. See the result list");
        // The sheet is compared byte for byte: lines end in CR LF, the path is always quoted and
        // the number is not.
        std::string expected = "Preset,Value\r\n";
        std::istringstream numbers(c.csvValues);
        std::string number;
        for (const char* name : c.matches) {
            // Takes the next number for this match: "0.75|0.50001" gives 0.75 for "High" and then
            // 0.50001 for "Near", so both lists must keep the same order.
            std::getline(numbers, number, '|');
            std::string quoted = "\"";
            for (const char ch : path(name))
                quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            expected += quoted + "\"," + number + "\r\n";
        }
        EXPECT_EQ(ZephTest::ReadFile(sheet), expected);
    }
    // Filtering only reads, so after all the cases the presets must be unchanged.
    EXPECT_EQ(SoundStoreTest::TreeDigest(Root(), "db.db3"), before);
}

TEST_F(SoundDesignBatch, TheBulkSetWritesEveryPresetOrNone)
{
    const struct
    {
        const char* name;
        const char* parameter;
        const char* value;
        // With create set, the parameter is added to presets that lack it; without it they are
        // skipped. The next field says whether the files are expected to differ afterwards.
        bool create;
        bool changes;
        const char* status;
    } cases[] = {
        {"number", "Filter_Freq", "0.75", false, true, "Filter_Freq  changed to 0.75 for 2 presets"},
        {"out of range", "Filter_Freq", "1.5", false, false, "The value must be between 0 and 1"},
        // Every preset is skipped; the closing line still counts them.
        {"missing, not created", "Resonance Boost", "0.3", false, false,
         "Resonance Boost  changed to 0.3 for 2 presets"},
        {"missing, created", "Resonance Boost", "0.3", true, true, "Resonance Boost  changed to 0.3 for 2 presets"},
        {"text", "__Macro1_Name", "Glow", false, true, "__Macro1_Name  changed to Glow for 2 presets"},
        {"text on a number", "Filter_Freq", "bright", false, false, "Filter_Freq  changed to bright for 2 presets"},
        {"leading blank", "__Macro1_Name", " 0.5", false, true, "__Macro1_Name  changed to  0.5 for 2 presets"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pack = "Bulk Pack " + std::to_string(++round);
        WriteNamed(pack, {"Pad", "Bell"});
        // Taken after the pack is written, so a difference can only come from the bulk set.
        const std::string before = SoundStoreTest::TreeDigest(Root(), "db.db3");
        RunTask([&] { designer->SetParameterOnAllPresets(c.parameter, c.value, c.create); });
        EXPECT_EQ(designer->GetStatus().mMessage, c.status);
        EXPECT_EQ(SoundStoreTest::TreeDigest(Root(), "db.db3") != before, c.changes);
        if (!c.changes)
            continue;
        for (const char* name : {"Pad", "Bell"}) {
            const PresetData stored = Stored(pack, name);
            // The same test as in the designer decides which map holds the result: "0.75" is
            // looked up among the numbers, "Glow" and " 0.5" among the strings.
            if (ControllerSoundDesigner::IsNumber(c.value))
                EXPECT_EQ(stored.mValues.at(c.parameter), std::stof(c.value)) << name;
            else
                EXPECT_EQ(stored.mStringValues.at(c.parameter), c.value) << name;
        }
    }
}

} // namespace
