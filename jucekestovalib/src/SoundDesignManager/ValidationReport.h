#pragma once

// The store of validation findings: issues by validation code, each with a copy of the preset it
// was found on. The sound design manager keeps two (errors and warnings). Plain data, no locks:
// written by one task at a time (see ControllerSoundDesigner).

#include "jucekestovalib/src/Preset/PresetData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

// Validation codes 0 to 33 (there is no 29) with their texts as the validator shows them; an
// unknown code gives "".
const std::map<std::int32_t, std::string>& PresetValidationMessages();
std::string GetValidationMessage(std::int32_t code);

enum ValidationCode : std::int32_t
{
    kCodeCommentCapital = 0,
    kCodeCommentEnd = 1,
    kCodeOpenParenSpace = 2,
    kCodeCloseParenSpace = 3,
    kCodeNameUnderscore = 4,
    kCodeNameCapitals = 5,
    kCodePackUnderscore = 6,
    kCodeFactory = 7,
    kCodeFavorite = 8,
    kCodeGuideline = 9,
    kCodePackCapitals = 10,
    kCodeCommentLength = 11,
    kCodeNoComment = 12,
    kCodePackLength = 13,
    kCodeType = 14,
    kCodeSubtype = 15,
    kCodeDesigner = 16,
    kCodePack = 17,
    kCodeStyles = 18,
    kCodeInvalidFile = 22,
    kCodeHostMode = 23,
    kCodeNewArchive = 25,
    kCodeBadHeader = 26,
    kCodeUnreadable = 31,
    kCodeSpelling = 32,
};

struct ValidationIssue
{
    // root/instrument full name/Factory|User/pack/name, '/' throughout: where the preset lives
    // (after a fix, where it went).
    std::string mPath;
    // Where the preset was found; the file a fix replaces.
    std::string mOriginalPath;
    std::string mMessage;
    PresetData mPreset;
    std::int32_t mCode = 0;
    // Position of the preset in the validated list; shared by all issues of one preset.
    std::int32_t mIndex = 0;
};

using IssueMap = std::map<std::int32_t, std::vector<ValidationIssue>>;

class ValidationReport
{
public:
    explicit ValidationReport(std::string presetRootFolder = {});

    // "root/full name/Factory|User/pack/name" for the identity, '\' turned into '/'.
    std::string DisplayPath(const PresetDataId& identity) const;

    void AddIssue(std::int32_t code, const std::string& text, const PresetData& preset, std::int32_t index);
    // An issue about a file that could not be read as a preset: no paths, an empty preset.
    void AddFileIssue(std::int32_t code, const std::string& text, std::int32_t index);

    // The digit that follows the archive header's first 31 characters ("22 serialization::archive
    // 10 0 "), adding code 22 (cannot open) or 26 (other header) to this report. -1 when no digit
    // stands there.
    std::int32_t ReadArchiveVersion(const std::string& path, std::int32_t index);

    // Erases the first issue with the issue's index under its code; false when the code has no
    // entry (true, nothing erased, when no issue has that index).
    bool RemoveIssue(const ValidationIssue& issue);
    // After a fix: the fixed issue goes, empty codes go, and the other issues of the same preset
    // take the fixed preset and its new place (under code 9 they keep their own text).
    void UpdateAfterFix(const ValidationIssue& fixed);

    void Clear() { mIssues.clear(); }
    bool Empty() const { return mIssues.empty(); }
    std::size_t Count() const;
    IssueMap GetIssues() const { return mIssues; }
    const IssueMap& Issues() const { return mIssues; }
    IssueMap& Issues() { return mIssues; }
    const std::string& GetPresetRootFolder() const { return mPresetRootFolder; }
    void SetPresetRootFolder(const std::string& root) { mPresetRootFolder = root; }

    // ---- Instrument rule sets (InstrumentRules.cpp) ---------------------------------------------
    // Called on the error report: every rule set, this product's last.
    void RunInstrumentRules(ValidationReport& warnings, PresetData& preset, std::int32_t index);
    // "[instrument] name - message." under code 9, logged on "common" as a warning.
    void AddRuleNote(const PresetData& preset, const std::string& message, std::int32_t index);
    // "[instrument] name (failed). message." under code 9.
    void AddRuleFailure(const PresetData& preset, const std::string& message, std::int32_t index);
    void CheckZephRules(ValidationReport& warnings, PresetData& preset, std::int32_t index);

private:
    IssueMap mIssues;
    std::string mPresetRootFolder;
};

// The multi-instrument host's macro naming rules (notes into `warnings`).
void CheckHostMacroRules(ValidationReport& warnings, const PresetData& preset, std::int32_t index);

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
