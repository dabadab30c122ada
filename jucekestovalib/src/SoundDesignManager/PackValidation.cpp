// The pack validation driver and the automatic fixes of its findings.

#include "jucekestovalib/src/SoundDesignManager/ControllerSoundDesigner.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetCharacteristicsTaxonomy.h"
#include "jucekestovalib/src/Preset/PresetTaxonomy.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace {

// `to` must not contain `from`, and `from` must not be empty: the search resumes at the replaced
// spot, so either would keep it matching for ever.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on where the replacement ended up, so "(  " shrinks to "(".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to);
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void TrimEnd(std::string& text)
{
    while (!text.empty() && IsSpace(text.back()))
        text.pop_back();
}

void TrimBoth(std::string& text)
{
    TrimEnd(text);
    std::size_t first = 0;
    while (first < text.size() && IsSpace(text[first]))
        ++first;
    text.erase(0, first);
}

// The correction of one code on the preset and whether it passed its check; codes without a
// correction pass.
bool Correct(std::int32_t code, PresetDataId& id)
{
    switch (code) {
    case kCodeCommentCapital:
        if (!id.mComment.empty() && id.mComment[0] >= 'a' && id.mComment[0] <= 'z')
            id.mComment[0] = static_cast<char>(id.mComment[0] - 'a' + 'A');
        return !id.mComment.empty() &&
               ((id.mComment[0] >= 'A' && id.mComment[0] <= 'Z') || (id.mComment[0] >= '0' && id.mComment[0] <= '9'));
    case kCodeCommentEnd:
        // Trailing space goes first so the full stop touches the last word: "Warm pad  " becomes
        // "Warm pad.".
        TrimEnd(id.mComment);
        id.mComment += ".";
        return true;
    case kCodeOpenParenSpace:
        ReplaceAll(id.mName, "( ", "(");
        return id.mName.find("( ") == std::string::npos;
    case kCodeCloseParenSpace:
        ReplaceAll(id.mName, " )", ")");
        return id.mName.find(" )") == std::string::npos;
    case kCodeNameUnderscore:
        std::replace(id.mName.begin(), id.mName.end(), '_', ' ');
        return id.mName.find('_') == std::string::npos;
    case kCodeNameCapitals:
        // The return value of CapitaliseWords only says whether it rewrote the text, so the
        // verdict comes from the same test that raised the finding, here with the name's exempt
        // forms.
        CapitaliseWords(id.mName);
        return !HasLowerCaseWord(id.mName, false);
    case kCodePackUnderscore:
        // An underscore at either end turns into a space that has to be trimmed: "_Soft_Pads"
        // becomes " Soft Pads" and then "Soft Pads".
        std::replace(id.mPackName.begin(), id.mPackName.end(), '_', ' ');
        TrimBoth(id.mPackName);
        return id.mPackName.find('_') == std::string::npos;
    case kCodeFavorite:
        id.mIsFavorite = false;
        return true;
    case kCodePackCapitals:
        CapitaliseWords(id.mPackName);
        return !HasLowerCaseWord(id.mPackName, true);
    default:
        return true;
    }
}

} // namespace

// Reads the presets of the selected pack one by one and gathers findings in mErrors and mWarnings,
// each tagged with the preset's position in the list. FixAll relies on that index to tell presets
// apart, so both reports are emptied before a new list is numbered.
void ControllerSoundDesigner::ValidatePack()
{
    mErrors.Clear();
    mWarnings.Clear();
    const std::string pack = GetSelectedPackName();
    const std::vector<PresetDataId> list = GetPresetsOfSelectedPack();
    SetStatus(kStatusBusy, "Validating Pack " + pack);
    const TypeTable types = TypesToSubtypes();
    const CharacteristicTable characteristics = PresetCharacteristicsTaxonomy();
    // The list itself may have ended early on a cancel (its lookups give up the wait for the lock).
    for (std::size_t i = 0; i <= list.size(); ++i) {
        // The loop runs one pass beyond the last preset just for this test: three presets give
        // four passes, an empty list gives one. A cancel seen here returns before the verdict, and
        // the findings gathered so far stay in the reports.
        if (Cancelled()) {
            mProgress = 1.0;
            SetStatus(kStatusBusy, "Validation cancelled");
            return;
        }
        if (i == list.size())
            break;
        // The lock lasts for one pass, so a thread waiting for mLock gets a chance between two
        // presets instead of after the whole pack.
        const std::lock_guard<std::mutex> guard(mLock);
        const PresetDataId& listed = list[i];
        const auto index = static_cast<std::int32_t>(i);
        ReadPreset preset = ReadListedPreset(listed);
        const std::string place =
            std::string(listed.mIsFactory ? "Factory" : "User") + "/" + listed.mPackName + "/" + listed.mName;
        if (!preset.mRead) {
            const std::string label =
                GetInstrumentFullName(static_cast<unsigned>(preset.mRecord.mId.mInstrumentId)) + "/" + place;
            CLog::LogMessage("preset", LOG_ERROR, "Sound design: the preset cannot be read and is skipped: ", label,
                             " \"", preset.mPath, "\"");
            mErrors.AddIssue(kCodeUnreadable, label, preset.mRecord, index);
            SetStatus(kStatusError, "Can't read " + label);
            continue;
        }
        PresetData& record = preset.mRecord;
        if (mErrors.ReadArchiveVersion(preset.mPath, index) >= 8)
            mErrors.AddIssue(kCodeNewArchive,
                             place + " is saved in a preset format that earlier releases of the instrument and of "
                                     "the host cannot read: convert the bank with the menu's export to the older "
                                     "preset format, then validate the pack again",
                             record, index);
        // The empty type list turns that check off, while the single accepted pack makes a preset
        // whose metadata names another pack an error. Unless it returns early, the call also trims
        // the comment in `record`, which the spelling check then reads.
        CheckPresetMetadata(mErrors, mWarnings, record, {}, types, characteristics, {pack}, index);
        if (mSpellChecker) {
            std::string text = record.mId.mName + ": ";
            std::istringstream words(record.mId.mComment);
            if (FindSpellingErrors(words, *mSpellChecker, text))
                mWarnings.AddIssue(kCodeSpelling, text, record, index);
        }
        mErrors.RunInstrumentRules(mWarnings, record, index);
        // A fix replaces the file the preset was read from, wherever its identity says it lives.
        for (ValidationReport* report : {&mErrors, &mWarnings})
            for (auto& entry : report->Issues())
                for (ValidationIssue& issue : entry.second)
                    if (issue.mIndex == index && !issue.mOriginalPath.empty())
                        issue.mOriginalPath = preset.mPath;
        // The presets share three quarters of the bar: with 30 of them each adds 0.025. The
        // division is never by zero, since reaching this line takes at least one preset.
        AddProgress(mProgress, 0.75 / static_cast<double>(list.size()));
    }
    mProgress = 1.0;
    if (mErrors.Empty() && mWarnings.Empty())
        SetStatus(kStatusDone, pack + " is valid !");
    else
        SetStatus(kStatusBusy, pack + " is not valid");
}

// Works on a copy in up to two saves: a user preset is first stored as a factory one, then the
// correction for the code is applied and stored. If the second step fails, the first one remains,
// on disk and in `issue`.
bool ControllerSoundDesigner::FixIssue(ValidationIssue& issue, bool report)
{
    if (RefuseWhileTaskRuns())
        return false;
    // The issue changes only when its preset was replaced: a refused fix leaves it as it was.
    ValidationIssue fixed = issue;
    PresetDataId& id = fixed.mPreset.mId;
    if (!id.mIsFactory) {
        // Every fix first makes the preset a factory one, saved on its own.
        id.mIsFactory = true;
        fixed.mPath = mErrors.DisplayPath(id);
        // This save reports its outcome only when becoming a factory preset is the whole fix;
        // otherwise reporting is left to the second save.
        if (!ApplyFix(fixed, report && fixed.mCode == kCodeFactory))
            return false;
        // The file has just moved, so the next save must start from the new path; the old one no
        // longer names it.
        fixed.mOriginalPath = fixed.mPath;
        issue = fixed;
        if (fixed.mCode == kCodeFactory)
            return true;
    }
    if (id.mName.empty() || id.mPackName.empty())
        return false;
    if (!Correct(fixed.mCode, id))
        return false;
    fixed.mPath = mErrors.DisplayPath(id);
    if (!ApplyFix(fixed, report))
        return false;
    issue = fixed;
    return true;
}

// Fixes one finding per round and looks the list up afresh each time, because a successful fix
// updates both reports and may leave iterators into them dangling. For the same reason each round
// hands FixIssue a copy of the finding.
std::size_t ControllerSoundDesigner::FixAll(std::int32_t code, bool warnings)
{
    if (RefuseWhileTaskRuns())
        return 0;
    ValidationReport& reportRef = warnings ? mWarnings : mErrors;
    std::set<std::int32_t> tried;
    std::size_t count = 0;
    for (;;) {
        const auto found = reportRef.Issues().find(code);
        if (found == reportRef.Issues().end())
            break;
        const auto next = std::find_if(found->second.begin(), found->second.end(),
                                       [&](const ValidationIssue& issue) { return tried.count(issue.mIndex) == 0; });
        if (next == found->second.end())
            break;
        ValidationIssue issue = *next;
        // Recording the index before the attempt guarantees an end: a failed fix may leave its
        // finding in the report, but that preset is not picked again.
        tried.insert(issue.mIndex);
        count += FixIssue(issue, false) ? 1 : 0;
    }
    // Single fixes do not report their last save, and the total is told once here. With nothing to
    // fix the counts are 0 and 0, which gives the done status.
    SetStatus(count == tried.size() ? kStatusDone : kStatusError,
              "Fixed " + std::to_string(count) + " of " + std::to_string(tried.size()) + " issues");
    NotifyObservers();
    return count;
}

// Sends the preset through ReplacePresets as a batch of one. Both reports are updated after a
// save, since the same preset can have findings in each; a failed save touches neither and leaves
// `issue` unchanged.
bool ControllerSoundDesigner::ApplyFix(ValidationIssue& issue, bool report)
{
    std::vector<PresetReplacement> items(1);
    items[0].mOldPath = issue.mOriginalPath;
    items[0].mRecord = issue.mPreset;
    std::string error;
    const bool saved = ReplacePresets(items, error);
    if (saved) {
        issue.mPath = items[0].mNewPath.generic_string();
        mWarnings.UpdateAfterFix(issue);
        mErrors.UpdateAfterFix(issue);
    }
    if (report) {
        if (saved)
            SetStatus(kStatusDone, "Fixed " + issue.mPreset.mId.mName);
        else
            SetStatus(kStatusError, "Error when trying to fix " + issue.mPreset.mId.mName);
        NotifyObservers();
    }
    return saved;
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
