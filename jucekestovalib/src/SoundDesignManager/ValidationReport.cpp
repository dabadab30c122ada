/*
 * Keeps findings in a map from validation code to a list of issues, each with its own preset data.
 * The Add methods append to the list of their code, and an equal index on issues under different
 * codes ties them to one preset. After a fix, UpdateAfterFix takes the solved issue out through
 * RemoveIssue, then carries the preset's new state and place over to the issues that share its
 * index. ReadArchiveVersion checks the start of a file and records what it finds in the same map.
 */
#include "jucekestovalib/src/SoundDesignManager/ValidationReport.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include <algorithm>
#include <fstream>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::map<std::int32_t, std::string>& PresetValidationMessages()
{
    // The texts are shown as they stand, spelling included: sound designers know them so.
    static const std::map<std::int32_t, std::string> messages{
        {0, "Comment shoud start with a capital letter "},
        {1, "Comment shoud finish with '.'"},
        {2, "[Preset] invalid [( ] instead of [(]"},
        {3, "[Preset] invalid [ )] instead of [)]"},
        {4, "[Preset] name should not contain _"},
        {5, "[Preset] All word should start with a capital letter"},
        {6, "Pack name should not contain _"},
        {7, "Invalid Factory for file"},
        {8, "Invalid Favorite for file"},
        {9, "Guideline"},
        {10, "All pack word should start with a capital letter"},
        {11, "Comment must have at least 20 characters"},
        {12, "No comments"},
        {13, "Pack name length should be"},
        {14, "Invalid Type"},
        {15, "Invalid Subtype"},
        {16, "Invalid Sound Designer"},
        {17, "Invalid Pack"},
        {18, "Invalid Styles"},
        {19, "Invalid Genres"},
        {20, "Invalid Characteristics"},
        {21, "Invalid Instrument"},
        {22, "Invalid file"},
        {23, "Invalid Mode for Orvane preset file"},
        {24, "Invalid Variation"},
        {25, "Preset file too recent for older versions"},
        {26, "Invalid Header Boost for file"},
        {27, "Invalid Tags"},
        {28, "Duplicated preset name"},
        {30, "Invalid effect slots"},
        {31, "Can't read preset file"},
        {32, "Preset's comment may contain spell errors"},
        {33, "Invalid sample reference"},
    };
    return messages;
}

std::string GetValidationMessage(std::int32_t code)
{
    const auto& messages = PresetValidationMessages();
    const auto found = messages.find(code);
    return found != messages.end() ? found->second : std::string();
}

ValidationReport::ValidationReport(std::string presetRootFolder) : mPresetRootFolder(std::move(presetRootFolder)) {}

// With root "C:\Presets", full name "Synth", a user preset "Soft" in pack "Pads" gives
// "C:/Presets/Synth/User/Pads/Soft". The replacement runs over the whole string, so a backslash
// inside a pack or preset name turns too.
std::string ValidationReport::DisplayPath(const PresetDataId& identity) const
{
    std::string path = mPresetRootFolder + "/" + GetInstrumentFullName(static_cast<unsigned>(identity.mInstrumentId)) +
                       "/" + (identity.mIsFactory ? "Factory" : "User") + "/" + identity.mPackName + "/" +
                       identity.mName;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void ValidationReport::AddIssue(std::int32_t code, const std::string& text, const PresetData& preset,
                                std::int32_t index)
{
    ValidationIssue issue;
    issue.mPath = DisplayPath(preset.mId);
    // Equal for a new finding; UpdateAfterFix later sets the two separately.
    issue.mOriginalPath = issue.mPath;
    issue.mMessage = text;
    issue.mPreset = preset;
    issue.mCode = code;
    issue.mIndex = index;
    mIssues[code].push_back(std::move(issue));
}

void ValidationReport::AddFileIssue(std::int32_t code, const std::string& text, std::int32_t index)
{
    ValidationIssue issue;
    issue.mMessage = text;
    issue.mCode = code;
    issue.mIndex = index;
    mIssues[code].push_back(std::move(issue));
}

std::int32_t ValidationReport::ReadArchiveVersion(const std::string& path, std::int32_t index)
{
    static const std::string expected = "22 serialization::archive 10 0 5";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // Returns at once, so a file that cannot be opened gets code 22 but not code 26 as well.
        AddFileIssue(kCodeInvalidFile, path, index);
        return -1;
    }
    std::string header;
    char c = 0;
    // The size is tested before the read, so at most 32 characters are taken; a newline or the end
    // of the file stops it sooner.
    while (header.size() < expected.size() && file.get(c) && c != '\n')
        header.push_back(c);
    constexpr std::size_t kCompared = 31;
    if (header.size() < kCompared || header.compare(0, kCompared, expected, 0, kCompared) != 0)
        AddFileIssue(kCodeBadHeader, path + " : " + header, index);
    // Judged apart from the comparison above: "22 serialization::archive 10 0 5" has its digit at
    // position 31 and gives 5, while a header of 31 characters or fewer gives -1.
    if (header.size() <= kCompared || header[kCompared] < '0' || header[kCompared] > '9')
        return -1;
    return header[kCompared] - '0';
}

// May leave an empty list under the code; UpdateAfterFix sweeps those out.
bool ValidationReport::RemoveIssue(const ValidationIssue& issue)
{
    const auto found = mIssues.find(issue.mCode);
    if (found == mIssues.end())
        return false;
    auto& list = found->second;
    const auto same = std::find_if(list.begin(), list.end(),
                                   [&](const ValidationIssue& other) { return other.mIndex == issue.mIndex; });
    if (same != list.end())
        list.erase(same);
    return true;
}

// The argument must not refer to an issue inside this report: RemoveIssue may erase that element,
// and it is still read afterwards.
void ValidationReport::UpdateAfterFix(const ValidationIssue& fixed)
{
    if (RemoveIssue(fixed)) {
        for (auto it = mIssues.begin(); it != mIssues.end();)
            it = it->second.empty() ? mIssues.erase(it) : std::next(it);
    }
    // Issues of the same preset under the fixed code follow too: their file moved all the same.
    for (auto& [code, list] : mIssues) {
        for (ValidationIssue& other : list) {
            if (other.mIndex != fixed.mIndex)
                continue;
            // Saved first, because the assignment below overwrites every field of the issue.
            const std::string message = other.mMessage;
            const std::int32_t ownCode = other.mCode;
            other = fixed;
            other.mCode = ownCode;
            // The next fix of this preset must start from the file the last one left, not from the
            // place where validation found it.
            other.mOriginalPath = fixed.mPath;
            if (ownCode == kCodeGuideline)
                other.mMessage = message;
        }
    }
}

// Counts findings, not presets: one preset with issues under three codes adds three.
std::size_t ValidationReport::Count() const
{
    std::size_t count = 0;
    for (const auto& entry : mIssues)
        count += entry.second.size();
    return count;
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
