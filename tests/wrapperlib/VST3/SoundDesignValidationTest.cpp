// The sound design manager's pack validation on a fixture pack with planted defects (the codes in
// the right report, the rule notes, a clean preset giving nothing), the archive header reader,
// the fixes (file and row replaced, the preset's other issues following it, a failed save keeping
// everything as it was) and the single background task with its cancel.

#include "SoundDesignSupport.h"

#include "jucekestovalib/src/SoundDesignManager/SpellChecker.h"

#include <juce_events/juce_events.h>

#include <future>

namespace {

using namespace SoundDesignTest;

// The name has to pass the pack name rules itself, since findings on a pack's name are filed under
// a preset's index and would show up among the planted ones.
constexpr char kPack[] = "Night Drive";

// "E7" for code 7 in the errors, "W0" for code 0 in the warnings.
std::multiset<std::string> FindingsOf(ControllerSoundDesigner& designer, const std::string& name,
                                      const std::vector<PresetDataId>& list)
{
    // A multiset, because one preset can get the same code several times: "Rule Breaker" has E9
    // three times.
    std::multiset<std::string> found;
    // An issue is matched through its index, so the list must have the order the validation worked
    // in. A negative index turns into a huge unsigned number and is skipped by the bounds check.
    for (const auto& [prefix, report] : {std::pair<std::string, ValidationReport*>{"E", &designer.GetErrors()},
                                         std::pair<std::string, ValidationReport*>{"W", &designer.GetWarnings()}})
        for (const auto& [code, issues] : report->Issues())
            for (const ValidationIssue& issue : issues)
                if (static_cast<std::size_t>(issue.mIndex) < list.size() && list[issue.mIndex].mName == name)
                    found.insert(prefix + std::to_string(code));
    return found;
}

// Gives the first match or null. The pointer leads into the report's own list, so copy the issue
// before a fix changes that list.
const ValidationIssue* FindIssue(ValidationReport& report, std::int32_t code, const std::string& name)
{
    const auto found = report.Issues().find(code);
    if (found == report.Issues().end())
        return nullptr;
    for (const ValidationIssue& issue : found->second)
        if (issue.mPreset.mId.mName == name)
            return &issue;
    return nullptr;
}

// Leaves Make to the tests, which choose their own misspelt words and instrument.
class SoundDesignValidation : public DesignFixture
{
protected:
    // The planted defects, one preset each (the list order is the browser's: by lower-cased name).
    std::vector<PresetData> DefectPack()
    {
        std::vector<PresetData> presets;
        // Starts from a clean preset, so whatever is reported comes from the planted change. An
        // empty plant means that the name is the defect, that the file is altered later, or that
        // nothing is wrong.
        const auto add = [&](const std::string& name, const std::function<void(PresetData&)>& plant) {
            PresetData preset = CleanPreset(kPack, name);
            plant(preset);
            presets.push_back(preset);
        };
        add("Clean Pad", [](PresetData&) {});
        add("User Lead", [](PresetData& p) { p.mId.mIsFactory = false; });
        add("Fav Bass", [](PresetData& p) { p.mId.mIsFavorite = true; });
        // The text also lacks a capital and a full stop, yet W12 is the only code expected for it.
        add("Tiny Comment", [](PresetData& p) { p.mId.mComment = " x "; });
        add("Lazy Comment", [](PresetData& p) { p.mId.mComment = "warm pad"; });
        // One name with four defects, giving E2 to E5: a lower-case first word, a space after the
        // opening parenthesis, one before the closing parenthesis, and an underscore.
        add("deep ( Pad )_X", [](PresetData&) {});
        // The subtype stays "Evolving Pad", which does not belong to this type, but only E14 is
        // expected and no E15 beside it.
        add("Odd Type", [](PresetData& p) { p.mId.mType = "Nonsense"; });
        add("Odd Subtype", [](PresetData& p) { p.mId.mSubtype = "Nope"; });
        add("Ghost Writer", [](PresetData& p) { p.mId.mSoundDesigner = "Nobody Known"; });
        // "Dark" is a known style, so the message must name only the second entry.
        add("Odd Styles", [](PresetData& p) { p.mId.mCharacteristics["Styles"] = {"Dark", "Not A Style"}; });
        // Written clean here; WriteDefectPack changes the bytes of its header after indexing.
        add("Odd Header", [](PresetData&) {});
        add("Spell Pad", [](PresetData& p) { p.mId.mComment = "A lush padd with slow movment."; });
        add("Rule Breaker", [](PresetData& p) {
            // Covers Dst5 too, which CleanPreset sets to 0.75. With 0.5 in all fifty slots the
            // modwheel counts as not assigned.
            for (int d = 1; d <= 50; ++d)
                p.mValues["Modulations_Dst" + std::to_string(d) + "_Src8_Amount"] = 0.5f;
            // Slot 2 breaks two rules at once, no effect selected and bypassed, and both are
            // reported.
            p.mValues["FX2_ModuleType"] = 0.0f;
            p.mValues["FX2_Bypass"] = 1.0f;
            // The warning reads these two values as poly = 1 and Uni = 3, and it comes although
            // UnisonOn is still 0.
            p.mValues["Polyphony"] = 0.0f;
            p.mValues["UnisonNb"] = 0.25f;
        });
        // Has neither subtype nor styles nor values and must still give no finding, unlike a named
        // preset.
        add("Default", [](PresetData& p) {
            p.mId.mType = "Template";
            p.mId.mSubtype.clear();
            p.mId.mCharacteristics.clear();
            p.mValues.clear(); // would break every rule of a named preset
        });
        add("Broken", [](PresetData&) {});
        // The favourite flag gives E8, which shows that the checks go on after the version has
        // been flagged with E25.
        add("New Format", [](PresetData& p) { p.mId.mIsFavorite = true; });
        return presets;
    }
    void WriteDefectPack()
    {
        std::vector<PresetData> presets = DefectPack();
        // Written where the pack's folder says, but the archive names another pack.
        PresetData other = CleanPreset("Old Pack", "Old Pack Preset");
        const fs::path otherPath = PathOf(CleanPreset(kPack, "Old Pack Preset").mId);
        // Comes before WritePack, whose indexing then picks this file up together with the sixteen
        // others.
        ASSERT_TRUE(PresetData::WritePresetFile(otherPath, other));
        WritePack(presets);
        // After indexing: a header the reader still takes but that is not the expected one, and a
        // file that is no preset any more.
        const fs::path odd = PathOf(CleanPreset(kPack, "Odd Header").mId);
        std::string bytes = ZephTest::ReadFile(odd);
        // Makes sure that the offset used next is right: "22 serialization::archive" takes up the
        // indexes 0 to 24, so the space is doubled at 25.
        ASSERT_EQ(bytes.rfind("22 serialization::archive 10 ", 0), 0u) << bytes.substr(0, 40);
        bytes.insert(25, " ");
        ZephTest::WriteFile(odd, bytes);
        // The row is already indexed, so the preset stays in the pack's list and the validation
        // meets a file it cannot read.
        ZephTest::WriteFile(PathOf(CleanPreset(kPack, "Broken").mId), "22 serialization::archive 10 0 5 garbage");
        // A preset of a later archive version: flagged, and still checked like the others.
        const fs::path newer = PathOf(CleanPreset(kPack, "New Format").mId);
        bytes = ZephTest::ReadFile(newer);
        ASSERT_EQ(bytes.rfind("22 serialization::archive 10 0 ", 0), 0u) << bytes.substr(0, 40);
        // The prefix checked above is 31 characters long, so index 31 is the first digit of the
        // archive version.
        bytes[31] = '9';
        ZephTest::WriteFile(newer, bytes);
    }
    // The findings are looked up by position in this list, so it has to give the same presets in
    // the same order as the designer's own list.
    std::vector<PresetDataId> List()
    {
        std::vector<PresetDataId> list;
        OnMessageThread([&] { list = Browser().GetPresetsOfPackAndType(2, kPack, 2, "", kInstrumentZeph); });
        return list;
    }
};

TEST_F(SoundDesignValidation, APlantedDefectGivesItsCodesInItsReport)
{
    // "movment" has no suggestions and must appear in the message without an arrow or parentheses.
    Make({{"padd", {"pad", "paddy"}}, {"movment", {}}});
    WriteDefectPack();
    ASSERT_TRUE(Select(kPack));
    RunTask([&] { designer->ValidatePack(); });
    const std::vector<PresetDataId> list = List();
    // Sixteen presets from DefectPack and the one from "Old Pack"; the broken file still counts
    // because its row remains.
    ASSERT_EQ(list.size(), 17u);

    const struct
    {
        const char* preset;
        std::multiset<std::string> codes;
    } cases[] = {
        {"Clean Pad", {}},
        {"User Lead", {"E7"}},
        {"Fav Bass", {"E8"}},
        {"Tiny Comment", {"W12"}},
        {"Lazy Comment", {"W0", "W1", "W11"}},
        {"deep ( Pad )_X", {"E2", "E3", "E4", "E5"}},
        {"Odd Type", {"E14"}},
        {"Odd Subtype", {"E15"}},
        {"Ghost Writer", {"E16"}},
        {"Old Pack Preset", {"E17"}},
        {"Odd Styles", {"E18"}},
        {"Odd Header", {"E26"}},
        {"Spell Pad", {"W32"}},
        {"Rule Breaker", {"E9", "E9", "E9", "W9"}},
        {"Default", {}},
        {"Broken", {"E31"}},
        {"New Format", {"E25", "E8"}},
    };
    // The whole multiset is compared, so an extra code fails the test just as a missing one does.
    for (const auto& c : cases)
        EXPECT_EQ(FindingsOf(*designer, c.preset, list), c.codes) << c.preset;

    // A missing issue becomes "(none)", so the comparison fails with readable text and no null
    // pointer is followed.
    const auto text = [&](ValidationReport& report, std::int32_t code, const std::string& name) {
        const ValidationIssue* issue = FindIssue(report, code, name);
        return issue != nullptr ? issue->mMessage : std::string("(none)");
    };
    EXPECT_EQ(text(designer->GetWarnings(), kCodeSpelling, "Spell Pad"), "Spell Pad:   padd -> (pad, paddy), movment");
    // Both the pack and the path in the message come from what the archive says, although the file
    // lies in the "Night Drive" folder.
    EXPECT_EQ(text(designer->GetErrors(), kCodePack, "Old Pack Preset"),
              "Old Pack for file Zeph V/Factory/Old Pack/Old Pack Preset");
    EXPECT_EQ(text(designer->GetErrors(), kCodeStyles, "Odd Styles"),
              "Styles|Not A Style for file Zeph V/Factory/Night Drive/Odd Styles");
    // The same code serves both reports: broken rules go to the errors, advice like this to the
    // warnings.
    EXPECT_EQ(text(designer->GetWarnings(), kCodeGuideline, "Rule Breaker"),
              "[Zeph] Rule Breaker - Uni = 3 and poly = 1. You should consider changing the poly to 3.");
    std::vector<std::string> failures;
    for (const ValidationIssue& issue : designer->GetErrors().Issues().at(kCodeGuideline))
        failures.push_back(issue.mMessage);
    // Compared as a vector, so the order of the rules matters too.
    EXPECT_EQ(failures, (std::vector<std::string>{"[Zeph] Rule Breaker (failed). : Modwheel is not assigned.",
                                                  "[Zeph] Rule Breaker (failed). : No FX is selected on slot 2.",
                                                  "[Zeph] Rule Breaker (failed). : FX 2 is bypassed."}));
    // The count is asked first because at() throws for a code without findings; this way the
    // ASSERT below reports it.
    const ValidationIssue* header = designer->GetErrors().Issues().count(kCodeBadHeader) != 0
                                        ? &designer->GetErrors().Issues().at(kCodeBadHeader).front()
                                        : nullptr;
    ASSERT_NE(header, nullptr);
    // The two spaces after "archive" are the planted change, shown as read from the file.
    EXPECT_NE(header->mMessage.find(" : 22 serialization::archive  10 0"), std::string::npos) << header->mMessage;
    EXPECT_EQ(designer->GetStatus().mMessage, std::string(kPack) + " is not valid");
    EXPECT_DOUBLE_EQ(designer->GetProgress(), 1.0);
}

TEST_F(SoundDesignValidation, PackNameRulesAndACleanPackIsValid)
{
    Make();
    // The longest name that passes has 21 characters; the two that get E13 have 23 and 24. "Songs
    // of the Night" shows that small words may stay in lower case, while "Dark pads" gets E10.
    const struct
    {
        const char* pack;
        std::multiset<std::string> codes;
        const char* status;
    } cases[] = {
        {"Clean Night", {}, "Clean Night is valid !"},
        {"Songs of the Night", {}, "Songs of the Night is valid !"},
        {"Exactly Twenty Two Ch", {}, "Exactly Twenty Two Ch is valid !"},
        {"dark_pads of a long trip", {"E6", "E10", "E13"}, "dark_pads of a long trip is not valid"},
        {"Dark Pads for A Trip Ok", {"E13"}, "Dark Pads for A Trip Ok is not valid"},
        {"Dark pads", {"E10"}, "Dark pads is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pack);
        // The preset is clean, so the codes can only come from the pack's name. Earlier packs stay
        // on disk, and the designer is used again for the next one.
        WritePack({CleanPreset(c.pack, "Clean Pad")});
        ASSERT_TRUE(Select(c.pack));
        RunTask([&] { designer->ValidatePack(); });
        std::vector<PresetDataId> list;
        OnMessageThread([&] { list = Browser().GetPresetsOfPackAndType(2, c.pack, 2, "", kInstrumentZeph); });
        // The pack's findings carry the index of its single preset. Their equality with the case
        // also shows that a new validation drops the findings of the previous pack.
        EXPECT_EQ(FindingsOf(*designer, "Clean Pad", list), c.codes);
        EXPECT_EQ(designer->GetStatus().mMessage, c.status);
    }
}

TEST_F(SoundDesignValidation, AHostPresetOfOnePartInSingleModeIsFlagged)
{
    // The multi-part host's designer lists the pack's presets of every instrument.
    Make({}, kInstrumentHostV5);
    std::vector<PresetData> presets;
    // The two host presets have the same first part and differ only in mode and name: 0 is
    // flagged, 1 is not.
    for (const auto& [name, mode] : {std::pair<const char*, std::int32_t>{"Host Single", 0}, {"Host Multi", 1}}) {
        PresetData preset = CleanPreset("Host Pack", name);
        preset.mId.mInstrumentId = kInstrumentHostV5;
        preset.mId.mMode = mode;
        preset.mId.mInstrumentPart1 = kInstrumentZeph;
        presets.push_back(preset);
    }
    // A preset of another instrument in the same pack, which the host rule must leave alone.
    presets.push_back(CleanPreset("Host Pack", "Zeph Single"));
    WritePack(presets);
    ASSERT_TRUE(Select("Host Pack"));
    RunTask([&] { designer->ValidatePack(); });
    const ValidationIssue* single = FindIssue(designer->GetErrors(), kCodeHostMode, "Host Single");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(FindIssue(designer->GetErrors(), kCodeHostMode, "Host Multi"), nullptr);
    EXPECT_EQ(FindIssue(designer->GetErrors(), kCodeHostMode, "Zeph Single"), nullptr);
    EXPECT_EQ(designer->GetErrors().Issues().at(kCodeHostMode).size(), 1u);
}

TEST(SoundDesignHeader, TheArchiveVersionReaderTakesShortAndOddHeaders)
{
    ZephTest::ScratchFolder scratch;
    // The expected header is the 31 characters "22 serialization::archive 10 0 " and the version
    // digit follows as the 32nd. In "30th differs" the header is wrong but the version is still
    // read as 5. "early line feed" ends after 30 characters and is reported; "31 characters" has
    // the full header and no digit, so it gives -1 without an issue.
    const struct
    {
        const char* name;
        std::string bytes;
        bool exists;
        std::int32_t version;
        std::int32_t code; // -1: no issue
        const char* shown;
    } cases[] = {
        {"missing", "", false, -1, kCodeInvalidFile, ""},
        {"expected", "22 serialization::archive 10 0 5 7 0 0\n", true, 5, -1, ""},
        {"version 7", "22 serialization::archive 10 0 7 1\n", true, 7, -1, ""},
        {"30th differs", "22 serialization::archive 10 1 5 0\n", true, 5, kCodeBadHeader,
         " : 22 serialization::archive 10 1 5"},
        {"short", "22 serialization", true, -1, kCodeBadHeader, " : 22 serialization"},
        {"empty", "", true, -1, kCodeBadHeader, " : "},
        {"early line feed", "22 serialization::archive 10 0\n5 7", true, -1, kCodeBadHeader,
         " : 22 serialization::archive 10 0"},
        {"31 characters", "22 serialization::archive 10 0 ", true, -1, -1, ""},
        {"not a digit", "22 serialization::archive 10 0 x", true, -1, -1, ""},
        {"binary", std::string("\x01\xff\x00\x80", 4), true, -1, kCodeBadHeader, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = scratch.Path() / c.name;
        // A missing file and an empty one are different cases: the first gives kCodeInvalidFile,
        // the second kCodeBadHeader.
        if (c.exists)
            ZephTest::WriteFile(file, c.bytes);
        // A new report for each case, so that Count covers this one read.
        ValidationReport report("/root");
        EXPECT_EQ(report.ReadArchiveVersion(file.string(), 3), c.version);
        // An empty report does not mean that a version was read: two of these cases answer -1
        // without an issue.
        if (c.code < 0) {
            EXPECT_TRUE(report.Empty());
            continue;
        }
        ASSERT_EQ(report.Count(), 1u);
        const ValidationIssue& issue = report.Issues().at(c.code).front();
        // The 3 handed to the reader comes back as the issue's index, which ties the finding to
        // its place in the list.
        EXPECT_EQ(issue.mIndex, 3);
        EXPECT_TRUE(issue.mPath.empty());
        // The binary case has no expected text; only its code and index are checked.
        if (c.shown != nullptr) {
            EXPECT_EQ(issue.mMessage, file.string() + c.shown);
        }
    }
}

TEST(SoundDesignChecks, CapitalisationAndIsNumber)
{
    // Small words such as "of", "the" and "and" keep their lower case, even at the start. Runs of
    // spaces shrink to one and the ends are trimmed, which also counts as a change. An underscore
    // does not begin a new word, so "night_drive" becomes "Night_drive".
    const struct
    {
        const char* text;
        bool changed;
        const char* result;
    } words[] = {
        {"big pad (dark) of doom", true, "Big Pad (Dark) of Doom"},
        {"of the", false, "of the"},
        {"  two   spaces ", true, "Two Spaces"},
        {"9lives and ( x", true, "9lives and ( X"},
        {"night_drive", true, "Night_drive"},
    };
    for (const auto& w : words) {
        std::string text = w.text;
        EXPECT_EQ(CapitaliseWords(text), w.changed) << w.text;
        EXPECT_EQ(text, w.result) << w.text;
    }
    // The whole text must be the number: a space on either side is refused, while an exponent is
    // accepted.
    const struct
    {
        const char* text;
        bool number;
    } numbers[] = {{"0.75", true}, {"1", true}, {" 0.3", false}, {"0.3 ", false}, {"abc", false}, {"", false}, {"1e-2", true}};
    for (const auto& n : numbers)
        EXPECT_EQ(ControllerSoundDesigner::IsNumber(n.text), n.number) << "'" << n.text << "'";
}

TEST(SoundDesignSpelling, HunspellFlagsMisspeltWordsAndTakesTheMakersWords)
{
    const std::string aff = "/usr/share/hunspell/en_US.aff", dic = "/usr/share/hunspell/en_US.dic";
    if (!fs::exists(aff) || !fs::exists(dic))
        GTEST_SKIP() << "no US English dictionary here (hunspell-en-us)";
    ZephTest::ScratchFolder scratch;
    const fs::path words = scratch.Path() / "en_US_kestova.dic";
    // A Hunspell word list begins with the number of its entries, here 2.
    ZephTest::WriteFile(words, "2\nZeph\nKestova\n");
    // Without the main dictionary Create gives null, even though the other two files are there.
    EXPECT_EQ(HunspellChecker::Create(aff, (scratch.Path() / "none.dic").string(), words.string()), nullptr);
    auto checker = HunspellChecker::Create(aff, dic, words.string());
    ASSERT_NE(checker, nullptr);
    std::string text = "Pad: ";
    std::istringstream comment("A lush padd with slow movment, made by Kestova for Zeph.");
    EXPECT_TRUE(FindSpellingErrors(comment, *checker, text));
    // The text is appended to: the first space after the colon belongs to "Pad: ", the other two
    // come with the first word. The suggestions are not compared in full, since they depend on the
    // installed dictionary.
    EXPECT_EQ(text.rfind("Pad:   padd -> (", 0), 0u) << text;
    const std::size_t second = text.find("), movment -> (");
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.find("movement", second), std::string::npos) << text;
    EXPECT_EQ(text.find("Zeph"), std::string::npos) << text;
    EXPECT_EQ(text.find("Kestova"), std::string::npos) << text;
    std::string clean = "Pad: ";
    std::istringstream right("A warm pad with slow movement.");
    // With nothing misspelt the answer is false and the text stays as it was.
    EXPECT_FALSE(FindSpellingErrors(right, *checker, clean));
    EXPECT_EQ(clean, "Pad: ");
}

// Every test here starts from a pack that has already been written, selected and validated, so the
// reports are filled.
class SoundDesignFixes : public SoundDesignValidation
{
protected:
    void SetUp() override
    {
        SoundDesignValidation::SetUp();
        Make();
        std::vector<PresetData> presets;
        const auto add = [&](const std::string& name, const std::function<void(PresetData&)>& plant) {
            PresetData preset = CleanPreset(kPack, name);
            plant(preset);
            presets.push_back(preset);
        };
        add("Pad ( Warm)", [](PresetData&) {});
        add("big pad (dark) of doom", [](PresetData&) {});
        add("Fav Bass", [](PresetData& p) { p.mId.mIsFavorite = true; });
        add("Fav Keys", [](PresetData& p) { p.mId.mIsFavorite = true; });
        // Two trailing spaces and no full stop: the fix has to trim the comment before it adds the
        // stop.
        add("No Stop", [](PresetData& p) { p.mId.mComment = "Warm and evolving pad sound  "; });
        add("User Lead", [](PresetData& p) { p.mId.mIsFactory = false; });
        // Three defects on one preset, so that fixing the underscore leaves a comment warning
        // which has to follow the renamed file.
        add("Pad_Two", [](PresetData& p) {
            p.mId.mIsFactory = false;
            p.mId.mComment = "warm pad";
        });
        WritePack(presets);
        ASSERT_TRUE(Select(kPack));
        RunTask([&] { designer->ValidatePack(); });
    }
    // Returns a copy, which stays valid when a fix removes the issue from the report. An ASSERT
    // cannot be used in a function that returns a value, so a missing issue is recorded and an
    // empty one returned.
    ValidationIssue Issue(ValidationReport& report, std::int32_t code, const std::string& name)
    {
        const ValidationIssue* issue = FindIssue(report, code, name);
        EXPECT_NE(issue, nullptr) << code << " " << name;
        return issue != nullptr ? *issue : ValidationIssue();
    }
    bool Fix(ValidationIssue& issue, bool report = true)
    {
        bool fixed = false;
        OnMessageThread([&] { fixed = designer->FixIssue(issue, report); });
        return fixed;
    }
};

TEST_F(SoundDesignFixes, AFixReplacesFileAndRowAndTheOtherIssuesFollow)
{
    // A preset moves when its name or its factory flag changes, because both are part of its path.
    // Favourite flag and comment are not, so those fixes rewrite the file in place.
    const struct
    {
        const char* preset;
        std::int32_t code;
        bool warning;
        const char* name;
        const char* comment; // null: unchanged
        bool moved;
    } cases[] = {
        {"Pad ( Warm)", kCodeOpenParenSpace, false, "Pad (Warm)", nullptr, true},
        {"big pad (dark) of doom", kCodeNameCapitals, false, "Big Pad (Dark) of Doom", nullptr, true},
        {"Fav Bass", kCodeFavorite, false, "Fav Bass", nullptr, false},
        {"No Stop", kCodeCommentEnd, true, "No Stop", "Warm and evolving pad sound.", false},
        {"User Lead", kCodeFactory, false, "User Lead", nullptr, true},
        {"Pad_Two", kCodeNameUnderscore, false, "Pad Two", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        ValidationReport& report = c.warning ? designer->GetWarnings() : designer->GetErrors();
        ValidationIssue issue = Issue(report, c.code, c.preset);
        // Taken before the fix, which updates the issue it is given.
        const fs::path oldPath = issue.mOriginalPath;
        const PresetDataId oldId = issue.mPreset.mId;
        ASSERT_TRUE(fs::is_regular_file(oldPath));
        ASSERT_TRUE(Fix(issue));
        EXPECT_EQ(designer->GetStatus().mMessage, std::string("Fixed ") + c.name);

        PresetDataId expected = oldId;
        expected.mName = c.name;
        // Holds for "Pad_Two" as well: it is a user preset, and fixing its underscore also makes
        // it a factory preset.
        expected.mIsFactory = true;
        expected.mIsFavorite = false;
        if (c.comment != nullptr)
            expected.mComment = c.comment;
        const fs::path newPath = PathOf(expected);
        EXPECT_EQ(issue.mPath, newPath.generic_string());
        PresetData stored;
        // Read back from disk, so that the file is checked and not only the issue in memory.
        ASSERT_TRUE(PresetData::ReadPresetFile(newPath, stored, false, true));
        EXPECT_EQ(stored.mId.mName, c.name);
        EXPECT_TRUE(stored.mId.mIsFactory);
        EXPECT_FALSE(stored.mId.mIsFavorite);
        EXPECT_EQ(stored.mId.mComment, expected.mComment);
        // For a fix in place the old path is also the new one and must still exist.
        EXPECT_EQ(fs::exists(oldPath), !c.moved);
        EXPECT_EQ(RowPath(expected), NormalizePresetPath(newPath.string()));
        if (c.moved) {
            EXPECT_EQ(RowPath(oldId), "");
        }
        EXPECT_EQ(FindIssue(report, c.code, c.preset), nullptr);
        // Whatever else was found on this preset now points at its new file.
        for (ValidationReport* other : {&designer->GetErrors(), &designer->GetWarnings()})
            for (const auto& [code, issues] : other->Issues())
                for (const ValidationIssue& rest : issues)
                    if (rest.mIndex == issue.mIndex) {
                        // The index stays the same through a rename, so it still finds the
                        // preset's other issues when the name no longer does.
                        EXPECT_EQ(rest.mOriginalPath, newPath.generic_string()) << code;
                        EXPECT_EQ(rest.mPreset.mId.mName, c.name) << code;
                    }
    }
    // "Pad_Two" also had a lower-case comment: that warning now names the renamed factory preset.
    const ValidationIssue* capital = FindIssue(designer->GetWarnings(), kCodeCommentCapital, "Pad Two");
    ASSERT_NE(capital, nullptr);
    // Copied because the fix removes the issue that capital points to.
    ValidationIssue follow = *capital;
    ASSERT_TRUE(Fix(follow));
    PresetData stored;
    ASSERT_TRUE(PresetData::ReadPresetFile(PathOf(follow.mPreset.mId), stored, false, true));
    // A fix mends only its own code: the capital is there now, the full stop is still missing.
    EXPECT_EQ(stored.mId.mComment, "Warm pad");
}

TEST_F(SoundDesignFixes, AFailedSaveKeepsFileAndRowAndSaysSo)
{
    const struct
    {
        const char* preset;
        std::int32_t code;
        const char* blockedName; // the place whose staging name is taken by a folder
    } cases[] = {
        {"Fav Bass", kCodeFavorite, "Fav Bass"},
        {"Pad ( Warm)", kCodeOpenParenSpace, "Pad (Warm)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        ValidationIssue issue = Issue(designer->GetErrors(), c.code, c.preset);
        const fs::path path = issue.mOriginalPath;
        const std::string before = ZephTest::ReadFile(path);
        const std::string tree = SoundStoreTest::TreeDigest(Root(), "db.db3");
        // In the second case this is the staging name of the new place, not of the file as it is
        // now called.
        const fs::path blocker = PresetFileBatch::StagingPath(PathOf(CleanPreset(kPack, c.blockedName).mId));
        // The inner folder keeps the blocker from being empty, so a plain remove cannot clear it
        // away.
        fs::create_directories(blocker / "inside");
        // Two digests: this one shows that the failed fix changed nothing in the tree, the earlier
        // one that nothing is left once the blocker is gone.
        const std::string treeBlocked = SoundStoreTest::TreeDigest(Root(), "db.db3");
        // FixIssue takes the issue by reference, so the comparison needs the state from before the
        // call.
        const ValidationIssue copy = issue;
        EXPECT_FALSE(Fix(issue));
        EXPECT_EQ(designer->GetStatus().mLevel, kStatusError);
        // The message names the preset as the fix would have made it.
        EXPECT_EQ(designer->GetStatus().mMessage, std::string("Error when trying to fix ") + c.blockedName);
        EXPECT_EQ(ZephTest::ReadFile(path), before);
        EXPECT_EQ(SoundStoreTest::TreeDigest(Root(), "db.db3"), treeBlocked);
        EXPECT_EQ(RowPath(copy.mPreset.mId), NormalizePresetPath(path.string()));
        EXPECT_EQ(issue.mPath, copy.mPath);
        // The issue stays in the report and can be fixed later.
        EXPECT_NE(FindIssue(designer->GetErrors(), c.code, c.preset), nullptr);
        fs::remove_all(blocker);
        EXPECT_EQ(SoundStoreTest::TreeDigest(Root(), "db.db3"), tree);
    }
}

TEST_F(SoundDesignFixes, FixAllWorksOnACodeAndAFixIsRefusedWhileATaskRuns)
{
    std::size_t fixed = 0;
    OnMessageThread([&] { fixed = designer->FixAll(kCodeFavorite, false); });
    // "Fav Bass" and "Fav Keys"; the code's entry then disappears from the map altogether.
    EXPECT_EQ(fixed, 2u);
    EXPECT_EQ(designer->GetErrors().Issues().count(kCodeFavorite), 0u);
    for (const char* name : {"Fav Bass", "Fav Keys"}) {
        PresetData stored;
        ASSERT_TRUE(PresetData::ReadPresetFile(PathOf(CleanPreset(kPack, name).mId), stored, false, true)) << name;
        EXPECT_FALSE(stored.mId.mIsFavorite) << name;
    }

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The task does nothing but wait for the promise, so it is certainly still unfinished when the
    // fix is tried.
    OnMessageThread([&] { designer->RunTask([released] { released.wait(); }, true); });
    ValidationIssue issue = Issue(designer->GetErrors(), kCodeOpenParenSpace, "Pad ( Warm)");
    // Starts as true, so that the false below can only come from FixIssue.
    bool answer = true;
    OnMessageThread([&] { answer = designer->FixIssue(issue, true); });
    EXPECT_FALSE(answer);
    EXPECT_EQ(designer->GetStatus().mMessage, "A task is running. Wait or cancel it");
    EXPECT_TRUE(fs::exists(issue.mOriginalPath));
    // Has to come before WaitForTaskEnd, which would otherwise poll until its limit.
    release.set_value();
    WaitForTaskEnd();
}

TEST_F(SoundDesignValidation, TasksRunOneAtATimeAndACancelStopsHalfWay)
{
    Make();
    std::vector<PresetData> presets;
    for (const char* name : {"A One", "B Two", "C Three", "D Four", "E Five"})
        presets.push_back(CleanPreset(kPack, name));
    presets[0].mId.mIsFavorite = true;
    // Only the third preset has the word "gated", so the worker stops there with two presets done.
    // The favourite flag on the fourth would give E8 if the validation went on.
    presets[2].mId.mComment = "A slow gated pad for long chords.";
    presets[3].mId.mIsFavorite = true;
    WritePack(presets);
    ASSERT_TRUE(Select(kPack));
    // Closed before the task starts, or the worker could already be past the word.
    spell->CloseGateAt("gated");
    OnMessageThread([&] { designer->RunTask([&] { designer->ValidatePack(); }, true); });
    ASSERT_TRUE(spell->WaitUntilReached());
    EXPECT_EQ(designer->GetTaskState(), TaskRunning);
    bool ran = false;
    // The second task is refused and not queued: ran is still false after the first one has ended.
    OnMessageThread([&] { designer->RunTask([&] { ran = true; }, true); });
    EXPECT_EQ(designer->GetStatus().mMessage, "A task is running. Wait or cancel it");
    EXPECT_EQ(designer->GetStatus().mLevel, kStatusBusy);
    // Checking the presets takes up the first 0.75 of the progress; two of five done gives 0.3.
    EXPECT_EQ(designer->GetProgress(), 0.75 * 2 / 5);
    // The cancel is set while the worker is held at the gate. Opening first would let it reach the
    // fourth preset before the request.
    OnMessageThread([&] { designer->RequestCancel(); });
    spell->Open();
    WaitForTaskEnd();
    EXPECT_FALSE(ran);
    EXPECT_EQ(designer->GetStatus().mMessage, "Validation cancelled");
    EXPECT_DOUBLE_EQ(designer->GetProgress(), 1.0);
    // The first preset's finding is kept, the fourth was never read.
    const std::vector<PresetDataId> list = List();
    EXPECT_EQ(FindingsOf(*designer, "A One", list), (std::multiset<std::string>{"E8"}));
    EXPECT_TRUE(FindingsOf(*designer, "D Four", list).empty());

    // The next task starts once the end was acknowledged.
    RunTask([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(SoundDesignValidation, ObserversHearOnTheMessageThreadInRegistrationOrder)
{
    // Both recorders write to one log, so it shows the order between observers as well as the
    // order of events.
    struct Recorder : ObserverSoundDesigner
    {
        Recorder(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
        void OnPackLoaded() override { Note("pack"); }
        void OnStateChanged(std::int32_t& mode) override { Note("state " + std::to_string(mode)); }
        void Note(const std::string& what)
        {
            // A call from another thread gets a suffix and so fails the comparison of the log.
            const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            mLog.push_back(mName + " " + what + (onMessageThread ? "" : " (elsewhere)"));
        }
        std::vector<std::string>& mLog;
        std::string mName;
    };
    Make();
    WritePack({CleanPreset(kPack, "Clean Pad")});
    std::vector<std::string> log;
    Recorder tab(log, "tab"), bar(log, "bar");
    designer->AddObserver(&tab);
    designer->AddObserver(&bar);
    designer->SetMode(3);
    ASSERT_TRUE(Select(kPack));
    // Both observers hear of the pack before either hears of the state; the 3 is the mode set
    // above.
    EXPECT_EQ(log, (std::vector<std::string>{"tab pack", "bar pack", "tab state 3", "bar state 3"}));
    log.clear();
    // A task's start, a notification reached on the worker (an empty list) and the end.
    OnMessageThread([&] { designer->LoadPack("Nothing Here"); });
    // Drops what this selection itself has logged, so that only the task's notifications are
    // compared.
    log.clear();
    RunTask([&] { designer->GetPresetsOfSelectedPack(); });
    OnMessageThread([] {}); // what the worker posted has been delivered
    EXPECT_EQ(log, (std::vector<std::string>{"tab state 3", "bar state 3", "tab state 3", "bar state 3", "tab state 3",
                                             "bar state 3"}));
    EXPECT_EQ(designer->GetStatus().mMessage, "No Preset in bank Nothing Here");
}

TEST_F(SoundDesignValidation, AThrowingTaskStillEnds)
{
    Make();
    RunTask([] { throw std::runtime_error("The preset Browser Controller hasn't been created yet"); });
    // RunTask has already seen TaskFinished and acknowledged it, so a task that throws goes
    // through the same states as one that returns.
    EXPECT_EQ(designer->GetTaskState(), TaskIdle);
    EXPECT_EQ(designer->GetStatus().mLevel, kStatusError);
    EXPECT_EQ(designer->GetStatus().mMessage, "Task failed: The preset Browser Controller hasn't been created yet");
}

TEST_F(SoundDesignValidation, ClosingDuringATaskThatWaitsForTheMessageThreadJoinsAtOnce)
{
    Make();
    WritePack({CleanPreset(kPack, "Clean Pad")});
    ASSERT_TRUE(Select(kPack));
    // The message thread is busy until the test lets it go; the task waits for it.
    MessageThreadHold hold;
    // The task holds the manager itself, as the window's tasks do, not the test's owning pointer.
    ControllerSoundDesigner* manager = designer.get();
    // Called directly from the test's thread, because OnMessageThread would wait for the thread
    // being held.
    manager->RunTask([manager] { manager->ValidatePack(); }, true);
    // Gives the worker time to reach its wait for the message thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The designer is destroyed on another thread, so that a join that hangs shows up as a timeout
    // and does not block the test.
    auto closed = std::async(std::launch::async, [&] { designer.reset(); });
    // Measured before the release: true means that the join ended while the message thread was
    // still busy.
    const bool joined = closed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Released before the wait below, so that a destructor still stuck can finish and the test can
    // end with a failed check.
    hold.Release();
    closed.wait();
    EXPECT_TRUE(joined);
}

} // namespace
